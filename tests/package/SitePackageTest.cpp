// A site's own package, built with codec constants the build once refused
// (an even multiplier and addend): its program encodes with them, a reader
// built with the same settings decodes that, a default build does not.
#include <gtest/gtest.h>

#include "PasswordText.h"
#include "RunProcess.h"
#include "TestFolder.h"
#include "TestText.h"

using namespace ProcessTest;

namespace {

const std::string Program = SITE_PACKAGE_ROOT "/usr/bin/condivo";

std::string EncodeWithTheSitesProgram(const std::string& password) {
  std::string bin = MakeTestFolder();
  WriteClipboardStandIn(bin, "xclip");
  Options options;
  // A display nothing listens on: the text goes to the helper stand-in.
  options.environment = {{"PATH", bin}, {"DISPLAY", ":4711"}, {"WAYLAND_DISPLAY", std::nullopt}};
  Outcome outcome = ProcessTest::Run({Program, "-p", password}, options);
  std::string encoded = ReadFile(bin + "/xclip.stdin");
  RemoveTestFolder(bin);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, TestText::CrLfLines({"Password codificata:  " + encoded, "Copiata negli appunti."}));
  return encoded;
}

TEST(SitePackage, ItsEncodingsDecodeWithTheSitesSettingsOnly) {
  for (const std::string& password :
       std::vector<std::string>{"s3cret", "x", "a longer pass phrase, with spaces", std::string(255, 'z')}) {
    std::string encoded = EncodeWithTheSitesProgram(password);
    EXPECT_EQ(encoded.size(), 2 * (password.size() + 2)) << encoded;
    Outcome decoded = ProcessTest::Run({SITE_DECODER, encoded});
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_EQ(decoded.out, password) << encoded;
    std::u16string byDefaultBuild = Condivo::DecodePassword(TestText::Ascii(encoded));
    EXPECT_NE(byDefaultBuild, TestText::Ascii(password)) << encoded;
  }
}

}  // namespace
