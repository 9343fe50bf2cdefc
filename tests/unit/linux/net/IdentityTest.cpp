#include <gtest/gtest.h>

#include "Identity.h"

using namespace LinuxNet;

namespace {

TEST(SplitUserName, WindowsForms) {
  struct Case {
    std::u16string user, password;
    bool anonymous;
    std::string name, domain;
  };
  // The last '@' separates the domain, while a backslash takes precedence and leaves the rest
  // whole ("DOM\a@b" gives user "a@b"). An empty user with an empty password is anonymous. An
  // empty user with a password takes the login name passed as the third argument.
  for (const Case& c : std::vector<Case>{{u"alice", u"pw", false, "alice", ""},
                                         {u"WORKGROUP\\alice", u"pw", false, "alice", "WORKGROUP"},
                                         {u"alice@example.com", u"pw", false, "alice", "example.com"},
                                         {u"a@b@example.com", u"pw", false, "a@b", "example.com"},
                                         {u"DOM\\a@b", u"pw", false, "a@b", "DOM"},
                                         {u"\\alice", u"pw", false, "alice", ""},
                                         {u"alice@", u"", false, "alice", ""},
                                         {u"", u"", true, "", ""},
                                         {u"", u"pw", false, "login", ""},
                                         {u"DOM\\", u"pw", false, "login", "DOM"},
                                         {u"caff\xE8", u"", false, "caff\xC3\xA8", ""}}) {
    Identity identity = SplitUserName(c.user, c.password, "login");
    EXPECT_EQ(identity.anonymous, c.anonymous) << identity.user;
    EXPECT_EQ(identity.user, c.name);
    EXPECT_EQ(identity.domain, c.domain);
  }
}

TEST(IsSendable, UserAndDomainMustBeText) {
  EXPECT_TRUE(IsSendable({false, "alice", "WORKGROUP"}));
  EXPECT_TRUE(IsSendable({false, "caff\xC3\xA8", ""}));
  EXPECT_TRUE(IsSendable({true, "", ""}));
  EXPECT_FALSE(IsSendable({false,
                           "ali\xFF"
                           "ce",
                           ""}));
  EXPECT_FALSE(IsSendable({false, "alice", "WORK\xFF"}));
  // A newline makes the identity unsendable even though it is valid UTF-8.
  EXPECT_FALSE(IsSendable({false, "ali\nce", ""}));
}

TEST(UserInfo, DomainAndUserEscapedOrNothingWhenAnonymous) {
  EXPECT_EQ(UserInfo({false, "alice", ""}), "alice");
  EXPECT_EQ(UserInfo({false, "alice", "WORKGROUP"}), "WORKGROUP;alice");
  // ';' becomes %3B and '@' becomes %40 in both parts, so the separators the URI itself uses stay
  // unambiguous.
  EXPECT_EQ(UserInfo({false, "a;b@c", "d;e"}), "d%3Be;a%3Bb%40c");
  EXPECT_EQ(UserInfo({true, "", ""}), "");
}

}  // namespace
