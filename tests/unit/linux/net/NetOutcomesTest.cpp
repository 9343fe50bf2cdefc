#include "NetOutcomes.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <tuple>

using namespace LinuxNet;

namespace {

constexpr std::optional<DWORD> None = std::nullopt;

TEST(NetOutcomes, EachOutcomeHasTheWindowsCodeOfTheSameMeaning) {
  struct Case {
    Stage stage;
    Domain domain;
    int code;
    std::optional<DWORD> result;
  };
  for (const Case& c : std::vector<Case>{{Stage::Request, Domain::Own, Done, 0},
                                         {Stage::Request, Domain::Own, NoRecord, 87},
                                         {Stage::Request, Domain::Own, OtherResourceType, 66},
                                         {Stage::Request, Domain::Own, LocalDeviceName, 1200},
                                         {Stage::Request, Domain::Own, NoServerName, 53},
                                         {Stage::Request, Domain::Own, NotAShareName, 67},
                                         {Stage::Request, Domain::Own, ConnectedWithSameUser, 0},
                                         {Stage::Request, Domain::Own, ConnectedWithOtherUser, 1219},
                                         {Stage::Request, Domain::Own, NotAShareRoot, 2250},
                                         {Stage::Request, Domain::Own, NoSuchConnection, 2250},
                                         {Stage::Request, Domain::Own, FilesOpenOnShare, 2401},
                                         {Stage::Request, Domain::Own, UnusableUserName, 1326},
                                         {Stage::Session, Domain::Own, SessionBusy, 170},
                                         {Stage::Session, Domain::Own, NoSessionBus, 1222},
                                         {Stage::Session, Domain::Own, NoProbeLibrary, 59},
                                         {Stage::Mount, Domain::GioIo, G_IO_ERROR_ALREADY_MOUNTED, 0},
                                         {Stage::Mount, Domain::GioIo, G_IO_ERROR_FAILED_HANDLED, 1326},
                                         {Stage::Mount, Domain::GioIo, G_IO_ERROR_PERMISSION_DENIED, 1326},
                                         {Stage::Mount, Domain::GioIo, G_IO_ERROR_NOT_FOUND, 67},
                                         {Stage::Mount, Domain::GioIo, G_IO_ERROR_HOST_NOT_FOUND, 53},
                                         {Stage::Mount, Domain::GioIo, G_IO_ERROR_CONNECTION_REFUSED, 53},
                                         {Stage::Mount, Domain::GioIo, G_IO_ERROR_TIMED_OUT, None},
                                         {Stage::Mount, Domain::GioIo, G_IO_ERROR_CANCELLED, 1223},
                                         {Stage::Mount, Domain::GioIo, G_IO_ERROR_FAILED, None},
                                         {Stage::Mount, Domain::GioIo, G_IO_ERROR_NOT_SUPPORTED, None},
                                         {Stage::Mount, Domain::GioIo, 12345, None},
                                         {Stage::Mount, Domain::DBus, G_DBUS_ERROR_SERVICE_UNKNOWN, 1222},
                                         {Stage::Mount, Domain::DBus, G_DBUS_ERROR_NO_REPLY, 59},
                                         {Stage::Mount, Domain::Other, 0, 59},
                                         {Stage::ShareProbe, Domain::Errno, 0, 59},
                                         {Stage::ShareProbe, Domain::Errno, EACCES, 1326},
                                         {Stage::ShareProbe, Domain::Errno, EPERM, 1326},
                                         {Stage::ShareProbe, Domain::Errno, ECONNREFUSED, 53},
                                         {Stage::ShareProbe, Domain::Errno, ETIMEDOUT, 53},
                                         {Stage::ShareProbe, Domain::Errno, EINVAL, 53},
                                         {Stage::ShareProbe, Domain::Errno, EIO, 59},
                                         {Stage::ServerProbe, Domain::Errno, ENOENT, 53},
                                         {Stage::ServerProbe, Domain::Errno, ECONNREFUSED, 53},
                                         {Stage::ServerProbe, Domain::Errno, 0, 67},
                                         {Stage::ServerProbe, Domain::Errno, EACCES, 67},
                                         {Stage::Unmount, Domain::GioIo, G_IO_ERROR_BUSY, 2401},
                                         {Stage::Unmount, Domain::GioIo, G_IO_ERROR_NOT_MOUNTED, 2250},
                                         {Stage::Unmount, Domain::GioIo, G_IO_ERROR_FAILED, 59},
                                         {Stage::Unmount, Domain::DBus, G_DBUS_ERROR_UNKNOWN_OBJECT, 2250},
                                         {Stage::Unmount, Domain::DBus, G_DBUS_ERROR_SERVICE_UNKNOWN, 1222},
                                         {Stage::Unmount, Domain::DBus, G_DBUS_ERROR_NO_REPLY, 59},
                                         {Stage::Unmount, Domain::Other, 3, 59},
                                         {Stage::Mount, Domain::Errno, EACCES, None}})
    EXPECT_EQ(Classify(c.stage, c.domain, c.code), c.result)
        << static_cast<int>(c.stage) << " " << static_cast<int>(c.domain) << " " << c.code;
}

TEST(NetOutcomes, GErrorDomainsAreToldApartByQuark) {
  EXPECT_EQ(DomainOf(G_IO_ERROR), Domain::GioIo);
  EXPECT_EQ(DomainOf(G_DBUS_ERROR), Domain::DBus);
  EXPECT_EQ(DomainOf(G_FILE_ERROR), Domain::Other);
}

TEST(NetOutcomes, EveryStageEndsInACatchAllAndNoRowIsShadowed) {
  std::set<std::tuple<int, int, int>> seen;
  for (const Outcome& row : OutcomeTable()) {
    auto key = [&](int code) { return std::tuple(static_cast<int>(row.stage), static_cast<int>(row.domain), code); };
    EXPECT_TRUE(seen.insert(key(row.code)).second) << "repeated row " << row.meaning;
    EXPECT_FALSE(seen.contains(key(AnyCode)) && row.code != AnyCode) << "after the catch-all: " << row.meaning;
    EXPECT_STRNE(row.meaning, "");
  }
  auto has = [&](Stage stage, Domain domain) {
    return seen.contains({static_cast<int>(stage), static_cast<int>(domain), AnyCode});
  };
  for (Stage stage : {Stage::ShareProbe, Stage::ServerProbe}) EXPECT_TRUE(has(stage, Domain::Errno));
  for (Domain domain : {Domain::GioIo, Domain::DBus, Domain::Other}) EXPECT_TRUE(has(Stage::Unmount, domain));
  // A mount failure no row names is what the probe looks into.
  EXPECT_FALSE(has(Stage::Mount, Domain::GioIo));
  for (Domain domain : {Domain::DBus, Domain::Other}) EXPECT_TRUE(has(Stage::Mount, domain));
  for (int outcome = Done; outcome <= NoProbeLibrary; ++outcome)
    EXPECT_TRUE(seen.contains({static_cast<int>(Stage::Request), static_cast<int>(Domain::Own), outcome}) ||
                seen.contains({static_cast<int>(Stage::Session), static_cast<int>(Domain::Own), outcome}))
        << outcome;
}

}  // namespace
