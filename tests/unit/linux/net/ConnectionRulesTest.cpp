/*
 * Tests the rules in ConnectionRules.h that decide whether a share may be connected. SameUser
 * compares a mount's user and domain with a requested Identity, and CheckServer applies that
 * comparison to the mounts on one server. MountsOf selects a share's mounts, and MountUri writes
 * an smb URI for a mount. The default domain reaches these rules as a DefaultDomain callable, and
 * Workgroup counts its calls to show when it is needed.
 */
#include <gtest/gtest.h>

#include "ConnectionRules.h"

using namespace LinuxNet;

namespace {

ShareMount Mounted(std::string server, std::string share, std::optional<std::string> user,
                   std::optional<std::string> domain = std::nullopt) {
  // The two trailing empty strings fill ShareMount's remaining fields, which these tests leave
  // empty.
  return {std::move(server), std::move(share), std::move(user), std::move(domain), "", ""};
}
// The default domain, counting how often it was needed.
struct Workgroup {
  int asked = 0;
  // The returned callable captures this, so each Workgroup must outlive every call of it. In the
  // loop below, one Workgroup lives through both checks of a case.
  DefaultDomain Get() {
    return [this] {
      ++asked;
      return std::string("WORKGROUP");
    };
  }
};
// Identity's fields in order, as the tests read them: the anonymous flag, the user and the domain.
Identity Named(std::string user, std::string domain = "") { return {false, std::move(user), std::move(domain)}; }
Identity Anonymous() { return {true, "", ""}; }

TEST(SameUser, NamesWithoutCaseAndAMissingDomainIsTheDefaultOne) {
  struct Case {
    ShareMount mount;
    Identity identity;
    bool same;
  };
  // Trace: a mount by alice with no domain against Named("alice","WORKGROUP") takes the default
  // WORKGROUP and matches, with names and domains compared without case. Against "OTHER" it fails
  // because the default is WORKGROUP. An anonymous identity matches only a mount with no user.
  for (const Case& c : std::vector<Case>{{Mounted("h", "s", "alice"), Named("ALICE"), true},
                                         {Mounted("h", "s", "alice"), Named("alice", "WORKGROUP"), true},
                                         {Mounted("h", "s", "alice"), Named("alice", "workgroup"), true},
                                         {Mounted("h", "s", "alice", "WORKGROUP"), Named("alice"), true},
                                         {Mounted("h", "s", "alice", "WORKGROUP"), Named("alice", "workgroup"), true},
                                         {Mounted("h", "s", "alice", "WORKGROUP"), Named("alice", "OTHER"), false},
                                         {Mounted("h", "s", "alice"), Named("alice", "OTHER"), false},
                                         {Mounted("h", "s", "alice", "OTHER"), Named("alice"), false},
                                         {Mounted("h", "s", "alice", "OTHER"), Named("ALICE", "other"), true},
                                         {Mounted("h", "s", "alice"), Named("bob"), false},
                                         {Mounted("h", "s", "alice"), Anonymous(), false},
                                         {Mounted("h", "s", std::nullopt), Named("alice"), false},
                                         {Mounted("h", "s", std::nullopt), Anonymous(), true}}) {
    Workgroup workgroup;
    EXPECT_EQ(SameUser(c.mount, c.identity, workgroup.Get()), c.same)
        << c.mount.user.value_or("(none)") << "\\" << c.mount.domain.value_or("") << " / " << c.identity.user << "\\"
        << c.identity.domain;
    // Both ways round: the answer never depends on which came first.
    if (c.mount.user && !c.identity.anonymous) {
      // Swaps the two sides. The identity becomes the mount and the mount becomes the identity,
      // with an empty domain turned into nullopt so the missing-domain rule applies the same way.
      ShareMount other = Mounted("h", "s", c.identity.user,
                                 c.identity.domain.empty() ? std::nullopt : std::optional(c.identity.domain));
      Identity first = Named(*c.mount.user, c.mount.domain.value_or(""));
      EXPECT_EQ(SameUser(other, first, workgroup.Get()), c.same) << c.identity.user << " first";
    }
  }
}

TEST(SameUser, AsksTheDefaultDomainOnlyWhenOneSideHasNone) {
  Workgroup workgroup;
  EXPECT_TRUE(SameUser(Mounted("h", "s", "alice"), Named("alice"), workgroup.Get()));
  EXPECT_FALSE(SameUser(Mounted("h", "s", "alice", "A"), Named("alice", "B"), workgroup.Get()));
  EXPECT_FALSE(SameUser(Mounted("h", "s", "alice"), Named("bob", "B"), workgroup.Get()));
  // The default domain is never asked for in these three calls: one with both domains missing, one
  // with both given, and one whose names differ.
  EXPECT_EQ(workgroup.asked, 0);
  // Unknown, a missing domain matches no named one.
  EXPECT_FALSE(SameUser(Mounted("h", "s", "alice"), Named("alice", "WORKGROUP"), [] { return std::string(); }));
}

TEST(CheckServer, OneUserPerServer) {
  std::vector<ShareMount> mounts = {Mounted("127.0.0.1", "docs", "alice"),
                                    Mounted("127.0.0.2", "public", std::nullopt)};
  struct Case {
    std::string server, share;
    Identity identity;
    ServerState state;
  };
  for (const Case& c : std::vector<Case>{{"127.0.0.1", "docs", Named("alice"), ServerState::Connected},
                                         {"127.0.0.1", "DOCS", Named("Alice"), ServerState::Connected},
                                         {"127.0.0.1", "other", Named("alice"), ServerState::Free},
                                         {"127.0.0.1", "docs", Named("bob"), ServerState::OtherUser},
                                         {"127.0.0.1", "other", Named("bob"), ServerState::OtherUser},
                                         {"127.0.0.1", "other", Named("alice", "OTHER"), ServerState::OtherUser},
                                         {"127.0.0.1", "docs", Named("ALICE", "WORKGROUP"), ServerState::Connected},
                                         {"127.0.0.1", "docs", Anonymous(), ServerState::OtherUser},
                                         {"127.0.0.2", "public", Anonymous(), ServerState::Connected},
                                         {"127.0.0.2", "docs", Named("alice"), ServerState::OtherUser},
                                         {"127.0.0.3", "docs", Named("bob"), ServerState::Free}})
    EXPECT_EQ(CheckServer(mounts, c.server, c.share, c.identity, Workgroup().Get()), c.state)
        << c.server << "\\" << c.share;
  // An empty mount list leaves every server Free.
  EXPECT_EQ(CheckServer({}, "127.0.0.1", "docs", Named("alice"), Workgroup().Get()), ServerState::Free);
}

TEST(MountsOf, EveryMountOfTheShareWhoeverMountedIt) {
  std::vector<ShareMount> mounts = {Mounted("127.0.0.1", "docs", "alice"), Mounted("127.0.0.1", "Docs", std::nullopt),
                                    Mounted("127.0.0.1", "docs2", "alice"), Mounted("127.0.0.2", "docs", "alice")};
  // "DOCS" matches both "docs" and "Docs". "docs2" and the same share on another server are left
  // out, and the input order is kept.
  std::vector<ShareMount> found = MountsOf(mounts, "127.0.0.1", "DOCS");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].user, "alice");
  EXPECT_EQ(found[1].user, std::nullopt);
  EXPECT_TRUE(MountsOf(mounts, "127.0.0.3", "docs").empty());
}

TEST(MountUri, NamesTheMountWithItsOwnUser) {
  // The domain comes before the user, separated by ';', and the space in the share name becomes
  // %20. A mount with no user has no userinfo.
  EXPECT_EQ(MountUri(Mounted("127.0.0.1", "my docs", "alice", "WORKGROUP")),
            "smb://WORKGROUP;alice@127.0.0.1/my%20docs");
  EXPECT_EQ(MountUri(Mounted("127.0.0.1", "public", std::nullopt)), "smb://127.0.0.1/public");
}

}  // namespace
