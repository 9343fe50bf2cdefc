// The .deb built with the README's hardening recipe (the first of the two
// builds reproducible-package.sh compared): lintian finds every hardening
// flag in the program and in its connection layer, where in the default
// package it reports them missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "Lintian.h"
#include "RunProcess.h"

using namespace ProcessTest;

namespace {

const std::string Build = HARDENED_BUILD "/build";
const std::string Program = "usr/bin/condivo";
const std::string Module = "usr/" NET_MODULE_INSTALLED;
const std::string ClipboardModule = "usr/" CLIPBOARD_MODULE_INSTALLED;

std::string HardenedPackage() {
  for (const auto& entry : std::filesystem::directory_iterator(HARDENED_BUILD "/package"))
    if (entry.path().extension() == ".deb") return entry.path();
  ADD_FAILURE() << "no .deb in " HARDENED_BUILD "/package";
  return {};
}

// Each hardening tag lintian gives, as "tag [file]".
std::set<std::string> HardeningTags(const std::string& package) {
  Outcome lintian = PackageTest::Lintian({"-I", "--pedantic", package}, std::chrono::seconds(300));
  EXPECT_EQ(lintian.status, 0) << lintian.out << lintian.err;
  std::set<std::string> tags;
  std::istringstream lines(lintian.out);
  for (std::string line; std::getline(lines, line);) {
    std::size_t tag = line.find(" hardening-");
    if (tag != std::string::npos) tags.insert(line.substr(tag + 1));
  }
  return tags;
}

TEST(HardenedPackage, LintianFindsNoHardeningTagInEitherBinary) {
  EXPECT_EQ(HardeningTags(HardenedPackage()), std::set<std::string>{});
}

// The same check sees what a build without the recipe lacks, in both.
TEST(HardenedPackage, LintianReportsTheDefaultBuildUnhardened) {
  std::set<std::string> tags = HardeningTags(DEFAULT_PACKAGE);
  for (const std::string& file : {Program, Module, ClipboardModule})
    EXPECT_TRUE(tags.contains("hardening-no-bindnow [" + file + "]")) << file;
}

// lintian cannot see fortification in the connection layer and
// condivo-clipboard, whose checked calls are none of those it counts (the
// package overrides that one tag): every object of the binaries was
// compiled with it, and linked with immediate binding.
TEST(HardenedPackage, EveryObjectOfBothBinariesIsBuiltWithTheRecipesFlags) {
  for (const char* target : {"condivo", "CondivoNetModule", "CondivoClipboardServer"}) {
    Outcome commands = ProcessTest::Run({"/usr/bin/ninja", "-C", Build, "-t", "commands", target});
    ASSERT_EQ(commands.status, 0) << commands.err;
    int compiled = 0, linked = 0;
    std::istringstream lines(commands.out);
    for (std::string line; std::getline(lines, line);) {
      if (line.find("/c++ ") == std::string::npos) continue;  // archives, copies
      if (line.find(" -c ") != std::string::npos) {
        ++compiled;
        EXPECT_NE(line.find("-D_FORTIFY_SOURCE=2"), std::string::npos) << line;
        EXPECT_NE(line.find("-fstack-protector-strong"), std::string::npos) << line;
      } else {
        ++linked;
        EXPECT_NE(line.find("-Wl,-z,now"), std::string::npos) << line;
      }
    }
    EXPECT_GT(compiled, 3) << target;
    EXPECT_GT(linked, 0) << target;
  }
}

}  // namespace
