/*
 * Checks the helpers that build and vet SMB addresses. They escape single components and assemble
 * server, share and path URIs with optional user info. They also parse UNC paths given as UTF-16
 * and run the name checks and case-blind comparisons used on hosts and shares. Each test feeds
 * literal inputs and compares against expected strings or flags, so the tables themselves state
 * the rules a change must keep.
 */
#include <gtest/gtest.h>

#include "Identity.h"
#include "SmbAddress.h"

using namespace LinuxNet;

namespace {

// Builds an Identity from its three fields in order; the leading flag is false here and true in
// Anonymous, whose user and domain stay empty.
Identity Named(std::string user, std::string domain = "") { return {false, std::move(user), std::move(domain)}; }
Identity Anonymous() { return {true, "", ""}; }

TEST(EscapeComponent, KeepsOnlyUnreservedBytes) {
  struct Case {
    std::string in, out;
  };
  // Every byte outside letters, digits and - . _ ~ becomes '%' plus two upper-case hex digits, one
  // byte at a time. So a two-byte UTF-8 character gives two escapes, '%' itself becomes %25 so an
  // existing escape is not kept, and an embedded zero byte is escaped instead of ending the
  // string.
  for (const Case& c : std::vector<Case>{{"", ""},
                                         {"127.0.0.1", "127.0.0.1"},
                                         {"Az09-._~", "Az09-._~"},
                                         {"alice@127.0.0.1", "alice%40127.0.0.1"},
                                         {"127.0.0.1:4445", "127.0.0.1%3A4445"},
                                         {"docs?x", "docs%3Fx"},
                                         {"docs#y", "docs%23y"},
                                         {"do%63s", "do%2563s"},
                                         {"my docs", "my%20docs"},
                                         {"a/b", "a%2Fb"},
                                         {"a;b,c=d&e+f", "a%3Bb%2Cc%3Dd%26e%2Bf"},
                                         {"[::1]", "%5B%3A%3A1%5D"},
                                         {"caff\xC3\xA8", "caff%C3%A8"},
                                         {"\x80\xFF", "%80%FF"},
                                         {std::string("a\0b", 3), "a%00b"}})
    EXPECT_EQ(EscapeComponent(c.in), c.out) << c.in;
}

TEST(ShareUri, PutsTheUserInfoBeforeTheServer) {
  EXPECT_EQ(ShareUri("127.0.0.1", "docs"), "smb://127.0.0.1/docs");
  // A user-info string passed directly is placed before the server as given, joined by '@', with
  // its ';' left raw; ServerUri below escapes its host as one component.
  EXPECT_EQ(ShareUri("127.0.0.1", "docs", "WORKGROUP;alice"), "smb://WORKGROUP;alice@127.0.0.1/docs");
  EXPECT_EQ(ServerUri("127.0.0.1"), "smb://127.0.0.1/");
  EXPECT_EQ(ServerUri("a/b@c"), "smb://a%2Fb%40c/");
}

TEST(ShareUri, HostilePartsStayInTheComponentTheyWereWrittenIn) {
  // UserInfo escapes domain and user separately and joins them with a raw ';', domain first. Host
  // and share are each escaped whole, so '/', '..', '?' and '#' in the share cannot start a new
  // segment, query or fragment.
  EXPECT_EQ(ShareUri("alice@evil:139", "docs/../x?y#z", UserInfo(Named("a;b@c", "d;e"))),
            "smb://d%3Be;a%3Bb%40c@alice%40evil%3A139/docs%2F..%2Fx%3Fy%23z");
  EXPECT_EQ(ShareUri("127.0.0.1", "docs", UserInfo(Named("alice"))), "smb://alice@127.0.0.1/docs");
  // A named user with no domain gives just the user, with no ';'; an anonymous identity gives no
  // user info, so no '@' appears.
  EXPECT_EQ(ShareUri("127.0.0.1", "docs", UserInfo(Anonymous())), "smb://127.0.0.1/docs");
}

TEST(PathUri, EscapesEachComponentBelowTheShare) {
  // An empty list returns the base unchanged, with no trailing slash; otherwise each element is
  // escaped and appended after its own '/'.
  EXPECT_EQ(PathUri("smb://h/s", {}), "smb://h/s");
  EXPECT_EQ(PathUri("smb://h/s", {"a b", "c?d", "e/f"}), "smb://h/s/a%20b/c%3Fd/e%2Ff");
}

TEST(ParseUnc, SplitsAtBackslashesOnly) {
  struct Case {
    std::u16string in;
    std::string server, share;
    std::vector<std::string> rest;
    bool exactRoot;
  };
  // Only backslashes split, so forward slashes stay inside server and share. exactRoot holds only
  // for two backslashes, a server and a share with nothing after; a trailing backslash or missing
  // share clears it. In rest, '.' and empty segments drop out, and '..' removes the previous one
  // but never climbs above the share.
  for (const Case& c : std::vector<Case>{{u"\\\\server\\share", "server", "share", {}, true},
                                         {u"\\\\server", "server", "", {}, false},
                                         {u"\\\\", "", "", {}, false},
                                         {u"\\\\server\\share\\", "server", "share", {}, false},
                                         {u"\\\\server\\share\\a\\b", "server", "share", {"a", "b"}, false},
                                         {u"\\\\s\\sh\\a\\.\\\\b\\..\\c", "s", "sh", {"a", "c"}, false},
                                         {u"\\\\s\\sh\\..\\..\\x", "s", "sh", {"x"}, false},
                                         {u"\\\\s/t\\sh/x", "s/t", "sh/x", {}, true},
                                         {u"\\\\\\share", "", "share", {}, true},
                                         {u"\\\\caff\xE8\\d", "caff\xC3\xA8", "d", {}, true}}) {
    std::optional<UncPath> path = ParseUnc(c.in);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->server, c.server);
    EXPECT_EQ(path->share, c.share);
    EXPECT_EQ(path->rest, c.rest);
    EXPECT_EQ(path->exactRoot, c.exactRoot);
  }
  // Anything not starting with two backslashes is rejected, including forward-slash forms, drive
  // paths and a single leading backslash.
  for (std::u16string notUnc : {u"", u"\\", u"\\server\\share", u"//server/share", u"C:\\dir", u"server\\share"})
    EXPECT_FALSE(ParseUnc(notUnc)) << std::string(notUnc.begin(), notUnc.end());
}

TEST(IsNonDotName, RefusesEmptyAndDotNames) {
  EXPECT_TRUE(IsNonDotName("docs"));
  // Three dots is an ordinary name; only the empty string and exactly '.' or '..' are refused.
  EXPECT_TRUE(IsNonDotName("..."));
  EXPECT_FALSE(IsNonDotName(""));
  EXPECT_FALSE(IsNonDotName("."));
  EXPECT_FALSE(IsNonDotName(".."));
}

TEST(IsHostName, OnlyWhatAWindowsHostCanBeCalled) {
  // Letters, digits, '-', '.', '_' and valid non-ASCII text pass. Empty and dot names fail, as do
  // punctuation that could carry a port, user, suffix, escape or path, blanks and controls, and
  // malformed or truncated UTF-8.
  for (std::string name : {"127.0.0.1", "server", "my-server.example.com", "SRV_01", "caff\xC3\xA8", "\xE6\x9D\xB1"})
    EXPECT_TRUE(IsHostName(name)) << name;
  for (std::string name :
       {"",    ".",   "..",    "127.0.0.1#20", "host#00",       "alice@host", "host:445",    "host%2F",
        "a;b", "a b", "a\tb",  "[::1]",        "a/b",           "a?b",        "a=b",         "a,b",
        "a+b", "a~b", "a\x7F", "a\xC2\x85",    "127.0.0.1\xFF", "\xC3",       "\xED\xA0\x80"})
    EXPECT_FALSE(IsHostName(name)) << name;
}

TEST(IsShareName, AnyTextButBrokenUtf8AndControls) {
  // Unlike hosts, shares allow spaces, '$', '?', '#' and valid non-ASCII text; dot names, control
  // characters and invalid or truncated UTF-8 are refused.
  for (std::string name : {"docs", "my docs", "admin$", "docs?x", "docs#y", "caff\xC3\xA8", "..."})
    EXPECT_TRUE(IsShareName(name)) << name;
  for (std::string name : {"", ".", "..",
                           "do\xFF"
                           "cs",
                           "do\ncs", "\x01", "\xC3"})
    EXPECT_FALSE(IsShareName(name)) << name;
}

TEST(SameName, IgnoresCaseAsWindowsDoes) {
  EXPECT_TRUE(SameName("Docs", "dOCS"));
  EXPECT_TRUE(SameName("CAFF\xC3\x88", "caff\xC3\xA8"));  // È and è
  EXPECT_FALSE(SameName("docs", "docs2"));
  EXPECT_FALSE(SameName("docs", "doc"));
  EXPECT_TRUE(SameName("A\x80", "a\x80"));  // not UTF-8: ASCII folding only
  // Each character on its own, as the server maps it: no folding that
  // turns one character into two, or a sign into a letter.
  EXPECT_FALSE(
      SameName("stra\xC3\x9F"
               "e",
               "strasse"));                           // ß
  EXPECT_FALSE(SameName("doc\xE2\x84\xAA", "dock"));  // KELVIN SIGN
  // NameKey upper-cases character by character, non-ASCII letters included, as the È/è pair above
  // shows.
  EXPECT_EQ(NameKey("Caff\xC3\xA8"), "CAFF\xC3\x88");
}

TEST(ReachesItself, NoCharacterThatTurnsIntoAsciiOnTheWay) {
  // A name passes when none of its characters can turn into ASCII on the way; in the list below
  // only the angstrom sign passes, as the expected value on each check spells out.
  for (std::string name : {"docs", "caff\xC3\xA8", "\xE6\x9D\xB1", "\xD0\x94\xD0\xBE\xD0\xBA", "my docs", "admin$"})
    EXPECT_TRUE(ReachesItself(name)) << name;
  for (std::string name : {"doc\xE2\x84\xAA",  // U+212A KELVIN SIGN: k
                           "doc\xC5\xBF",      // U+017F LONG S: s
                           "\xC4\xB0pc$",      // U+0130: i and a combining dot
                           "publ\xC4\xB1"
                           "c",                // U+0131: upper case I
                           "doc\xEF\xBD\x93",  // U+FF53 FULLWIDTH s
                           "\xEF\xBC\x91"
                           "27",  // U+FF11 FULLWIDTH 1
                           "stra\xC3\x9F"
                           "e",  // ß: ss
                           "a\xE2\x84\x80"
                           "c",              // U+2100: a/c
                           "\xEF\xAC\x80",   // U+FB00 ff ligature
                           "\xE2\x85\xA0",   // U+2160 ROMAN NUMERAL ONE: I
                           "x\xC2\xA0y",     // NO-BREAK SPACE: a blank
                           "\xE2\x84\xAB"})  // U+212B ANGSTROM SIGN folds to å? no: stays non-ASCII
    EXPECT_EQ(ReachesItself(name), std::string(name) == "\xE2\x84\xAB") << name;
  // Invalid UTF-8 fails too, and both name checks refuse such characters, here a Kelvin sign in a
  // share and a fullwidth digit in a host.
  EXPECT_FALSE(
      ReachesItself("do\xFF"
                    "cs"));
  EXPECT_FALSE(IsShareName("doc\xE2\x84\xAA"));
  EXPECT_FALSE(
      IsHostName("\xEF\xBC\x91"
                 "27.0.0.1"));
}

TEST(IsDiskShareName, IpcInAnyCaseIsNot) {
  // Only IPC$ is excluded, compared without case; the name without '$' and other dollar shares
  // count as disk shares.
  EXPECT_FALSE(IsDiskShareName("IPC$"));
  EXPECT_FALSE(IsDiskShareName("ipc$"));
  EXPECT_TRUE(IsDiskShareName("IPC"));
  EXPECT_TRUE(IsDiskShareName("admin$"));
}

}  // namespace
