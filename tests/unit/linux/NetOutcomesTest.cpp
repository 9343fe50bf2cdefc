/*
 * Tests LinuxNet's Classify and OutcomeTable. Classify maps a failure at one Stage of connecting
 * or disconnecting a share, with its code, to the Windows result of the same meaning. It can also
 * answer AskShareProbe or AskServerProbe, leaving the decision to the next probe. The second test
 * requires each stage and code pair at most once and no row after its stage's AnyCode catch-all.
 * It also requires a meaning text on each row and a catch-all for the four stages that take
 * outside codes.
 */
#include "NetOutcomes.h"  // before GLib, whose TRUE and FALSE are macros

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <set>

using namespace LinuxNet;

namespace {

TEST(NetOutcomes, EachOutcomeHasTheWindowsCodeOfTheSameMeaning) {
  struct Case { Stage stage; int code; DWORD result; };
  // A chain example: a mount failing with G_IO_ERROR_FAILED asks for the share probe. That probe's
  // ENOENT asks for the server probe, and there any code other than ENOENT or ECONNREFUSED gives
  // 67.
  for (const Case& c : std::vector<Case>{
           {Stage::Request, Done, 0},
           {Stage::Request, NoRecord, 87},
           {Stage::Request, OtherResourceType, 66},
           {Stage::Request, LocalDeviceName, 1200},
           {Stage::Request, NoServerName, 53},
           {Stage::Request, NotAShareName, 67},
           {Stage::Request, ConnectedWithSameUser, 0},
           {Stage::Request, ConnectedWithOtherUser, 1219},
           {Stage::Request, NotAShareRoot, 2250},
           {Stage::Request, NoSuchConnection, 2250},
           {Stage::Request, FilesOpenOnShare, 2401},
           {Stage::Session, NoSessionBus, 1222},
           {Stage::Mount, G_IO_ERROR_ALREADY_MOUNTED, 0},
           {Stage::Mount, G_IO_ERROR_FAILED_HANDLED, 1326},
           {Stage::Mount, G_IO_ERROR_PERMISSION_DENIED, 1326},
           {Stage::Mount, G_IO_ERROR_NOT_FOUND, 67},
           {Stage::Mount, G_IO_ERROR_HOST_NOT_FOUND, 53},
           {Stage::Mount, G_IO_ERROR_CONNECTION_REFUSED, 53},
           {Stage::Mount, G_IO_ERROR_TIMED_OUT, 53},
           {Stage::Mount, G_IO_ERROR_CANCELLED, 1223},
           {Stage::Mount, G_IO_ERROR_FAILED, AskShareProbe},
           {Stage::Mount, G_IO_ERROR_NOT_SUPPORTED, AskShareProbe},
           {Stage::Mount, 12345, AskShareProbe},
           {Stage::ShareProbe, 0, 1222},
           {Stage::ShareProbe, EACCES, 1326},
           {Stage::ShareProbe, EPERM, 1326},
           {Stage::ShareProbe, ENOENT, AskServerProbe},
           {Stage::ShareProbe, ECONNREFUSED, 53},
           {Stage::ShareProbe, ETIMEDOUT, 53},
           {Stage::ShareProbe, EINVAL, 53},
           {Stage::ShareProbe, EIO, 59},
           {Stage::ServerProbe, ENOENT, 53},
           {Stage::ServerProbe, ECONNREFUSED, 53},
           {Stage::ServerProbe, 0, 67},
           {Stage::ServerProbe, EACCES, 67},
           {Stage::Unmount, G_IO_ERROR_BUSY, 2401},
           {Stage::Unmount, G_IO_ERROR_NOT_MOUNTED, 2250},
           {Stage::Unmount, G_IO_ERROR_FAILED, 59}})
    EXPECT_EQ(Classify(c.stage, c.code), c.result) << static_cast<int>(c.stage) << " " << c.code;
}

TEST(NetOutcomes, EveryStageEndsInACatchAllAndNoRowIsShadowed) {
  std::set<std::pair<int, int>> seen;
  // The set fills in table order. A specific row placed after its stage's catch-all could never be
  // reached, and it is flagged because the catch-all pair is already recorded.
  for (const Outcome& row : OutcomeTable()) {
    EXPECT_TRUE(seen.insert({static_cast<int>(row.stage), row.code}).second)
        << "repeated row " << row.meaning;
    EXPECT_FALSE(seen.contains({static_cast<int>(row.stage), AnyCode}) && row.code != AnyCode)
        << "after the catch-all: " << row.meaning;
    EXPECT_STRNE(row.meaning, "");
  }
  // Request and Session are left out: their codes are the program's own, all named by rows.
  for (Stage stage : {Stage::Mount, Stage::ShareProbe, Stage::ServerProbe, Stage::Unmount})
    EXPECT_TRUE(seen.contains({static_cast<int>(stage), AnyCode})) << static_cast<int>(stage);
}

}  // namespace
