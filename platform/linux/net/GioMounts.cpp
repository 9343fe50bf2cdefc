/*
 * Wraps GIO's asynchronous mount, find-enclosing-mount and unmount calls in RunBounded, each
 * callback handing its outcome to the PendingCall. The blocking attribute query runs through
 * RunCancelledAfter instead. An unmount takes two bounded steps: finding the mount, waiting on the
 * session, then unmounting it, waiting on the server. GioHasGvfs and RequireRoom tell a GIO
 * without GVfs from one whose client could not start for want of descriptors, memory or a thread.
 */
#include "GioMounts.h"

#include <fcntl.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "BoundedCall.h"
#include "Bounds.h"
#include "MemoryReserve.h"
#include "NetOutcomes.h"
#include "Owned.h"
#include "PasswordAnswers.h"

namespace LinuxNet {

GioError MountShare(Session& session, const std::string& uri, const Identity& identity, const std::string& password,
                    bool* asked) {
  g_autoptr(GFile) file = g_file_new_for_uri(uri.c_str());
  g_autoptr(GMountOperation) operation = g_mount_operation_new();
  PasswordAnswers answers(operation, identity, password);
  // Bounded as a wait on the server, so a mount that runs out does not stall the session; asked is
  // read after the wait, whatever its outcome.
  GioError error =
      RunBounded(session, Waits::OnServer, Bounds::Mount, [&](PendingCall* pending, GCancellable* cancellable) {
        g_file_mount_enclosing_volume(
            file, G_MOUNT_MOUNT_NONE, operation, cancellable,
            [](GObject* source, GAsyncResult* result, gpointer data) {
              GError* failure = nullptr;
              g_file_mount_enclosing_volume_finish(G_FILE(source), result, &failure);
              // A mount yields no object, so only its GError is kept.
              static_cast<PendingCall*>(data)->Finish(nullptr, failure);
            },
            pending);
      });
  if (asked) *asked = answers.Asked();
  return error;
}

GioError UnmountShare(Session& session, const std::string& uri, bool force) {
  g_autoptr(GFile) file = g_file_new_for_uri(uri.c_str());
  OwnedObject found;
  GioError error = RunBounded(
      session, Waits::OnSession, Bounds::BusCall,
      [&](PendingCall* pending, GCancellable* cancellable) {
        g_file_find_enclosing_mount_async(
            file, G_PRIORITY_DEFAULT, cancellable,
            [](GObject* source, GAsyncResult* result, gpointer data) {
              GError* failure = nullptr;
              GMount* mount = g_file_find_enclosing_mount_finish(G_FILE(source), result, &failure);
              static_cast<PendingCall*>(data)->Finish(mount, failure);
            },
            pending);
      },
      &found);
  // A mount that cannot be found, or a search that timed out, ends here before any unmount is
  // tried.
  if (error) return error;
  // found owned the GMount; releasing it hands that reference to g_autoptr, which unrefs it once
  // when the function returns.
  g_autoptr(GMount) mount = G_MOUNT(found.release());
  // No mount operation: GVfs then answers "busy" instead of asking which
  // programs to stop.
  return RunBounded(session, Waits::OnServer, Bounds::Unmount, [&](PendingCall* pending, GCancellable* cancellable) {
    g_mount_unmount_with_operation(
        mount, force ? G_MOUNT_UNMOUNT_FORCE : G_MOUNT_UNMOUNT_NONE, nullptr, cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          GError* failure = nullptr;
          g_mount_unmount_with_operation_finish(G_MOUNT(source), result, &failure);
          static_cast<PendingCall*>(data)->Finish(nullptr, failure);
        },
        pending);
  });
}

bool GioHasGvfs() {
  for (const gchar* const* scheme = g_vfs_get_supported_uri_schemes(g_vfs_get_default()); scheme && *scheme; ++scheme)
    if (g_strcmp0(*scheme, "smb") == 0) return true;
  // With no smb scheme, RequireRoom throws if a shortage might explain the fallback, so false is
  // returned only when there was room.
  RequireRoom();
  return false;
}

// A bus socket, GLib's wake-ups, a module mapped and a thread, with some
// to spare.
void RequireRoom() {
  // Sixteen descriptors are held open together, all closed when room goes out of scope; any open
  // that fails throws its errno.
  UniqueFd room[16];
  for (UniqueFd& fd : room) {
    fd.reset(open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) throw std::system_error(errno, std::generic_category());
  }
  if (!MemoryReserve(Bounds::GvfsClientMemory).Held()) throw std::system_error(ENOMEM, std::generic_category());
  // Starting and joining an empty thread shows a thread can be made now; std::thread throws
  // std::system_error when it cannot.
  std::thread([] {}).join();
}

PathKind FindPathKind(Session& session, const std::string& uri) {
  if (session.Stalled()) return PathKind::Unreadable;
  g_autoptr(GFile) file = g_file_new_for_uri(uri.c_str());
  g_autoptr(GCancellable) cancellable = g_cancellable_new();
  g_autoptr(GError) error = nullptr;
  g_autoptr(GFileInfo) info = nullptr;
  // The synchronous call, cancelled from a watchdog at the bound: GVfs's
  // asynchronous query answers only the first time on a context it did
  // not make.
  RunCancelledAfter(Bounds::Query, cancellable, [&] {
    info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_TYPE, G_FILE_QUERY_INFO_NONE, cancellable, &error);
  });
  // Only a failed query's error goes to ThrowIfShortage; whatever that does not throw, such as a
  // cancel at the bound, ends as Unreadable.
  if (!info && error) ThrowIfShortage(ErrorOf(error));
  if (!info) return PathKind::Unreadable;
  return g_file_info_get_file_type(info) == G_FILE_TYPE_DIRECTORY ? PathKind::Directory : PathKind::Other;
}

}  // namespace LinuxNet
