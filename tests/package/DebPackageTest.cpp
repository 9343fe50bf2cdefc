// The .deb as a user gets it: made by CPack from this build, unpacked with
// dpkg -x into PACKAGE_DIR/root (unpack-package.sh, the fixture that runs
// first), its program run from there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "ExpectedUsage.h"
#include "Lintian.h"
#include "PasswordText.h"
#include "RunProcess.h"
#include "TestFolder.h"
#include "TestText.h"

using namespace ProcessTest;

namespace {

// Package is read by dpkg-deb directly, while Program and ManPage lie under the unpacked Root, so
// those tests use the unpacked tree.
const std::string Package = PACKAGE_DIR "/package.deb";
const std::string Root = PACKAGE_DIR "/root";
const std::string Program = Root + "/usr/bin/condivo";
const std::string ManPage = Root + "/usr/share/man/man1/condivo.1.gz";

// C.UTF-8 keeps the tools' output in one untranslated locale, MANWIDTH 80 fixes man's line width,
// and the 120 s timeout bounds slow tools such as man.
Outcome Tool(const std::vector<std::string>& argv) {
  Options options;
  options.environment = {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}, {"MANWIDTH", "80"}};
  options.timeout = std::chrono::seconds(120);
  return ProcessTest::Run(argv, options);
}

// Only trailing newlines are removed: dpkg-deb ends each field with one, and a multi-line
// Description keeps the newlines inside it.
std::string WithoutNewlines(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// A failing dpkg-deb is recorded as a test failure, but whatever it printed is still returned, so
// the comparison that follows fails as well.
std::string Field(const std::string& name) {
  Outcome outcome = Tool({"/usr/bin/dpkg-deb", "--field", Package, name});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  return WithoutNewlines(outcome.out);
}

TEST(DebPackage, ControlFieldsSayWhatItIsAndWhatItNeeds) {
  struct Case {
    std::string field, value;
  };
  // Architecture is compared with what dpkg reports on this machine, so the check passes on
  // whatever architecture the package was built for.
  for (const Case& c :
       std::vector<Case>{{"Package", "condivo"},
                         {"Version", CONDIVO_VERSION},
                         {"Section", "net"},
                         {"Priority", "optional"},
                         {"Architecture", WithoutNewlines(Tool({"/usr/bin/dpkg", "--print-architecture"}).out)},
                         // libsmbclient, loaded on the failure path, comes with gvfs-backends.
                         {"Recommends", "gvfs-backends, gvfs-fuse, wl-clipboard"},
                         {"Suggests", "xclip | xsel"}}) {
    EXPECT_EQ(Field(c.field), c.value) << c.field;
  }
  // Checks only that Maintainer carries an address in angle brackets, not which address.
  EXPECT_NE(Field("Maintainer").find('<'), std::string::npos);
  std::string description = Field("Description");
  EXPECT_TRUE(description.starts_with("connect to shared folders with an encoded password\n")) << description;
  EXPECT_NE(description.find("GVfs"), std::string::npos);
}

TEST(DebPackage, DependsIsComputedFromTheLinkedLibraries) {
  std::string depends = Field("Depends");
  // What the binary links, each with the version its symbols need; nothing
  // it only loads at run time.
  for (const char* library :
       {"libc6 (>= ", "libglib2.0-0 (>= ", "libstdc++6 (>= ", "libxcb1", "libwayland-client0 (>= "})
    EXPECT_NE(depends.find(library), std::string::npos) << library << " in: " << depends;
  // Tools and libraries the program finds only at run time must not be in Depends, or installing
  // the package would pull them in.
  for (const char* loaded : {"libsmbclient", "gvfs", "xclip", "wl-clipboard"})
    EXPECT_EQ(depends.find(loaded), std::string::npos) << loaded << " in: " << depends;
}

TEST(DebPackage, HoldsTheProgramItsConnectionLayerItsManualAndItsDocumentsOwnedByRoot) {
  // Each line of dpkg-deb --contents is read as six whitespace-separated fields (mode,
  // owner/group, size, date, time, path), so a path holding a space would be cut at that space.
  Outcome listing = Tool({"/usr/bin/dpkg-deb", "--contents", Package});
  ASSERT_EQ(listing.status, 0) << listing.err;
  std::set<std::string> files;
  std::istringstream lines(listing.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string mode, owner, size, date, time, path;
    fields >> mode >> owner >> size >> date >> time >> path;
    EXPECT_EQ(owner, "root/root") << line;
    // Directories are checked for their mode only and kept out of the set, so the set comparison
    // below covers files alone.
    if (mode.starts_with('d')) {
      EXPECT_EQ(mode, "drwxr-xr-x") << line;
      continue;
    }
    files.insert(path);
    // Only the program and these two modules may be executable; NET_MODULE_INSTALLED is in the
    // file set but not in this list, so it must be -rw-r--r--.
    bool program = path == "./usr/bin/condivo" || path == "./usr/" CLIPBOARD_MODULE_INSTALLED ||  // condivo-clipboard
                   path == "./usr/" FOLDER_PROBE_INSTALLED;
    EXPECT_EQ(mode, program ? "-rwxr-xr-x" : "-rw-r--r--") << line;
  }
  // The set must match exactly, so a file added to or dropped from the package fails here until
  // the list is changed too.
  EXPECT_EQ(files, (std::set<std::string>{
                       "./usr/bin/condivo", "./usr/" NET_MODULE_INSTALLED, "./usr/" CLIPBOARD_MODULE_INSTALLED,
                       "./usr/" FOLDER_PROBE_INSTALLED, "./usr/share/man/man1/condivo.1.gz",
                       "./usr/share/doc/condivo/README.md", "./usr/share/doc/condivo/copyright",
                       "./usr/share/doc/condivo/changelog.gz", "./usr/share/doc/condivo/docs/linux.md",
                       "./usr/share/doc/condivo/docs/windows.md", "./usr/share/doc/condivo/docs/developing.md"}));
}

// The README and the platform notes it ships with link each other: every
// relative link of theirs finds its file in the package.
TEST(DebPackage, TheLinksOfItsDocumentsFindTheirFiles) {
  const std::filesystem::path docs = Root + "/usr/share/doc/condivo";
  int links = 0;
  for (const char* document : {"README.md", "docs/linux.md", "docs/windows.md"}) {
    const std::filesystem::path path = docs / document;
    const std::string text = ReadFile(path);
    ASSERT_FALSE(text.empty()) << path;
    // Every "](" starts a Markdown link target, which ends at ")" or "#" so a fragment is dropped:
    // "[x](docs/linux.md#clip)" gives docs/linux.md, and "[x](#top)" gives an empty target and is
    // skipped.
    for (std::size_t at = text.find("]("); at != std::string::npos; at = text.find("](", at + 2)) {
      std::size_t end = text.find_first_of(")#", at + 2);
      ASSERT_NE(end, std::string::npos) << document;
      std::string target = text.substr(at + 2, end - at - 2);
      if (target.empty() || target.starts_with("https://") || target.starts_with("http://")) continue;
      ++links;
      // weakly_canonical resolves ".." segments, so a link that leaves the documents folder fails
      // the starts_with check below even if its file exists.
      std::filesystem::path file = std::filesystem::weakly_canonical(path.parent_path() / target);
      EXPECT_TRUE(std::filesystem::is_regular_file(file)) << document << " links " << target;
      EXPECT_TRUE(file.string().starts_with(docs.string() + "/")) << document << " links " << target;
    }
  }
  // More than 10 relative links must have been checked, so a scan that found almost none cannot
  // pass.
  EXPECT_GT(links, 10);
}

TEST(DebPackage, ProgramIsStripped) {
  Outcome sections = Tool({"/usr/bin/readelf", "--section-headers", "--wide", Program});
  ASSERT_EQ(sections.status, 0) << sections.err;
  // Neither a .symtab section nor any .debug_ section may be present in the section header list.
  EXPECT_EQ(sections.out.find(".symtab"), std::string::npos);
  EXPECT_EQ(sections.out.find(".debug_"), std::string::npos);
}

TEST(DebPackage, InstalledProgramPrintsTheUsage) {
  // The usage is expected as CRLF lines, and both no arguments and an unknown option must print
  // exactly it and exit with status 0.
  const std::string usage = TestText::CrLfLines({std::begin(ExpectedUsageLines), std::end(ExpectedUsageLines)});
  for (std::vector<std::string> argv : {std::vector<std::string>{Program}, {Program, "-x"}}) {
    Outcome outcome = Tool(argv);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, usage) << argv.size();
    EXPECT_EQ(outcome.err, "");
  }
}

// With no session bus a loaded layer answers ERROR_NO_NETWORK; a layer not
// found would be an unhandled failure with status 1.
TEST(DebPackage, InstalledProgramLoadsItsConnectionLayer) {
  Options options;
  // The bus address points at a path that does not exist, so the loaded layer cannot reach a
  // session bus.
  options.environment = {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" PACKAGE_DIR "/no-such-bus"}};
  Outcome outcome = ProcessTest::Run({Program, "-d", "\\\\127.0.0.1\\docs"}, options);
  EXPECT_EQ(outcome.out, TestText::CrLfLines({"ERROR_NO_NETWORK"})) << outcome.err;
  EXPECT_EQ(outcome.status, 0);
}

TEST(DebPackage, InstalledProgramEncodesThroughTheSessionsClipboardHelper) {
  struct Case {
    std::optional<std::string> wayland, display;
    std::string helper;
  };
  // Displays nothing listens on: the program falls back to the helper.
  for (const Case& c :
       std::vector<Case>{{std::nullopt, ":4711", "xclip"}, {"wayland-none-4711", std::nullopt, "wl-copy"}}) {
    std::string bin = MakeTestFolder();
    // PATH holds only the test folder, so the only helper the program can find is the one written
    // there, and the test reads what was handed to it from <helper>.stdin.
    WriteClipboardStandIn(bin, c.helper);
    Options options;
    // Each case sets one of DISPLAY and WAYLAND_DISPLAY and passes nullopt for the other, which
    // picks the helper the program turns to.
    options.environment = {{"PATH", bin}, {"DISPLAY", c.display}, {"WAYLAND_DISPLAY", c.wayland}};
    Outcome outcome = ProcessTest::Run({Program, "-p", "s3cret"}, options);
    std::string handed = ReadFile(bin + "/" + c.helper + ".stdin");
    // The folder is removed before the asserts, so a failed ASSERT does not leave it behind.
    RemoveTestFolder(bin);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // The password printed must be the very text handed to the helper.
    EXPECT_EQ(outcome.out, TestText::CrLfLines({"Password codificata:  " + handed, "Copiata negli appunti."}));
    // Encoded with this build's settings: this build's codec reads it back.
    EXPECT_EQ(Condivo::DecodePassword(TestText::Ascii(handed)), u"s3cret") << handed;
  }
}

TEST(DebPackage, ManualPageRendersWithoutWarnings) {
  // The page is built together with the package, so a missing file points at the tool that builds
  // it.
  ASSERT_TRUE(std::filesystem::exists(ManPage)) << "is scdoc installed?";
  // --warnings makes man report rendering warnings on standard error, which must stay empty.
  Outcome man = Tool({"/usr/bin/man", "--warnings", "--local-file", ManPage});
  EXPECT_EQ(man.status, 0);
  EXPECT_EQ(man.err, "");
  // Every level, style included: scdoc's own output is not clean there.
  Outcome lint = Tool({"/usr/bin/mandoc", "-T", "lint", ManPage});
  EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
  EXPECT_EQ(lint.out + lint.err, "");
  for (const char* section :
       {"SYNOPSIS", "COMMANDS", "MESSAGES", "ERROR NAMES", "ERRORS ON STANDARD ERROR", "EXIT STATUS", "ENVIRONMENT",
        "TROUBLESHOOTING", "CLIPBOARD ON LINUX", "CONNECTIONS ON LINUX", "BUILD SETTINGS",
        "WHAT THE ENCODING PROTECTS AGAINST", "EXAMPLES"}) {
    // Headings are searched as whole lines between newlines, so a section name that only appears
    // inside running text does not count.
    std::string heading = "\n";
    heading.append(section).append("\n");
    EXPECT_NE(man.out.find(heading), std::string::npos) << section;
  }
}

TEST(DebPackage, ManualPageExplainsEveryErrorNameTheProgramPrints) {
  Outcome man = Tool({"/usr/bin/man", "--local-file", ManPage});
  ASSERT_EQ(man.status, 0) << man.err;
  // Hyphenation may split a long name across lines, filling may break a
  // long line anywhere: compare without either.
  std::string text = TestText::RenderedManualText(man.out);
  // Each error name found missing from the rendered text is reported on its own line, and the test
  // goes on checking the rest.
  for (const std::string& name : TestText::ErrorNamesNotIn(text)) ADD_FAILURE() << "not explained: " << name;
  for (const char* message : {"Password codificata:", "Copiata negli appunti.", "Connesso a", "gia' esistente.",
                              "gia' presente.", "Non e' stato indicato il nome host", "Disconnesso da",
                              "Non c'era connessione presente per", "Errore non specificato durante Condivo.",
                              // and on standard error
                              "Clipboard unavailable: ", "Cannot write to standard output: ",
                              "Network layer unavailable: ", "Range check error: cipher key checksum exceeds 65535",
                              "Warning: the encoded password keeps only the low 8 bits of each character; changed: "})
    EXPECT_NE(text.find(message), std::string::npos) << message;
}

// The words of a POSIX shell line with single quotes only, as the
// examples write them; nullopt when a quote is left open.
std::optional<std::vector<std::string>> ShellWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  // inWord is kept apart from word.empty() so that '' still yields an empty argument: "condivo -p
  // ''" gives three words, the last one empty. Double quotes and backslashes are kept as ordinary
  // characters.
  bool inWord = false, quoted = false;
  for (char c : line) {
    if (c == '\'') {
      quoted = !quoted;
      inWord = true;
    } else if (c == ' ' && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (quoted) return std::nullopt;
  if (inWord) words.push_back(word);
  return words;
}

// Pasted from the page as man shows it, at any width, each example is one
// whole command: all its arguments on the line, and the line under it is
// what the program prints, not the rest of the command.
TEST(DebPackage, ManualPageExamplesAreWholeLinesAtAnyWidth) {
  // Number of arguments each option takes after it.
  const std::map<std::string, std::size_t> arguments = {{"-p", 1}, {"-c", 3}, {"-d", 1}};
  for (const char* width : {"80", "60", "40"}) {
    Options options;
    options.environment = {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}, {"MANWIDTH", width}};
    Outcome man = ProcessTest::Run({"/usr/bin/man", "--local-file", ManPage}, options);
    ASSERT_EQ(man.status, 0) << man.err;
    std::vector<std::string> lines;
    std::istringstream rendered(man.out);
    for (std::string line; std::getline(rendered, line);) {
      // man indents example lines, so leading spaces are removed before the "$ condivo" test.
      line.erase(0, line.find_first_not_of(' '));
      lines.push_back(line);
    }
    int examples = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (!lines[i].starts_with("$ condivo")) continue;
      ++examples;
      SCOPED_TRACE(std::string("width ") + width + ": " + lines[i]);
      // substr(2) drops "$ ", so words[0] is condivo and words[1] is the option.
      std::optional<std::vector<std::string>> words = ShellWords(lines[i].substr(2));
      ASSERT_TRUE(words.has_value()) << "a quote left open";
      ASSERT_GE(words->size(), 2u);
      ASSERT_EQ(arguments.count((*words)[1]), 1u);
      // For example a -c example must have 2 + 3 = 5 words; a command wrapped onto the next line
      // has fewer.
      EXPECT_EQ(words->size(), 2 + arguments.at((*words)[1]));
      ASSERT_LT(i + 1, lines.size());
      const std::string& next = lines[i + 1];
      // The line below an example must be program output, not the continuation of a command that
      // wrapped.
      EXPECT_TRUE(next.starts_with("Password codificata:  ") || next.starts_with("Connesso a  ") ||
                  next.starts_with("Disconnesso da  "))
          << next;
    }
    // Exactly three examples at each width, so one that disappeared or was split into two "$
    // condivo" lines shows up here.
    EXPECT_EQ(examples, 3) << width;
  }
}

TEST(DebPackage, LintianFindsNoErrorOrWarning) {
  // --fail-on makes lintian's status nonzero on errors and warnings; the line scan also reports
  // any E: or W: tag lintian prints.
  Outcome lintian = PackageTest::Lintian({"--fail-on", "error,warning", Package}, std::chrono::seconds(120));
  EXPECT_EQ(lintian.status, 0) << lintian.out << lintian.err;
  std::istringstream lines(lintian.out);
  for (std::string line; std::getline(lines, line);)
    EXPECT_FALSE(line.starts_with("E: ") || line.starts_with("W: ")) << line;
}

}  // namespace
