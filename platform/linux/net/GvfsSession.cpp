#include "GvfsSession.h"

#include <gio/gio.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace LinuxNet {
namespace {

GioError ErrorOf(const GError* error) { return {error->domain, error->code}; }
GioError TimedOut() { return {G_IO_ERROR, G_IO_ERROR_TIMED_OUT}; }

// Set when the bus or gvfsd did not answer within its bound: the session is
// not asked again in this run.
std::optional<GioError> stalled;

std::optional<std::string> SpecValue(GVariant* items, const char* key) {
  g_autoptr(GVariant) value = g_variant_lookup_value(items, key, G_VARIANT_TYPE_BYTESTRING);
  if (!value) return std::nullopt;
  return g_variant_get_bytestring(value);
}

// An asynchronous GIO call's outcome, filled in by its callback.
struct Pending {
  bool done = false;
  GError* error = nullptr;
  gpointer object = nullptr;  // the call's result, when it is an object
};

// Calls that did not end even when cancelled keep their Pending here.
std::vector<Pending*> leftBehind;

gboolean SetFlag(gpointer flag) {
  *static_cast<bool*>(flag) = true;
  return G_SOURCE_REMOVE;
}

// Runs the context until the flag is set or the time has passed.
void IterateFor(GMainContext* context, const bool& done, std::chrono::milliseconds time) {
  bool expired = false;
  g_autoptr(GSource) timer = g_timeout_source_new(static_cast<guint>(time.count()));
  g_source_set_callback(timer, SetFlag, &expired, nullptr);
  g_source_attach(timer, context);
  while (!done && !expired) g_main_context_iteration(context, TRUE);
  g_source_destroy(timer);
}

// Starts a call on a main context private to this layer and runs that
// context until the call's callback has come or the bound has passed: the
// call blocks, as the Win32 functions do, and no other source of the
// process can run meanwhile. When the bound passes the call is cancelled;
// one that does not even end then is left behind. A call to the bus or to
// gvfsd that runs out stalls the session for the run; one that waits on a
// server does not.
enum class Waits { OnSession, OnServer };

template <typename Start>
GioResult RunBounded(Waits waits, std::chrono::milliseconds bound, Start start, gpointer* object = nullptr) {
  if (stalled) return stalled;
  auto ranOut = [&] {
    if (waits == Waits::OnSession) stalled = TimedOut();
    return TimedOut();
  };
  // One context for every call of the run: GVfs keeps its connections to
  // the backends, and they deliver to the context they were made on.
  static GMainContext* const context = g_main_context_new();  // held for the run
  g_main_context_push_thread_default(context);
  g_autoptr(GCancellable) cancellable = g_cancellable_new();
  auto* pending = new Pending;
  start(pending, cancellable);
  IterateFor(context, pending->done, bound);
  bool late = !pending->done;
  if (late) {
    g_cancellable_cancel(cancellable);
    IterateFor(context, pending->done, std::chrono::milliseconds(500));
  }
  g_main_context_pop_thread_default(context);
  if (!pending->done) {
    leftBehind.push_back(pending);  // its callback may still come
    return ranOut();
  }
  g_autoptr(GError) error = pending->error;
  gpointer result = pending->object;
  delete pending;
  if (late) {
    g_autoptr(GObject) unused = static_cast<GObject*>(result);
    return ranOut();
  }
  if (object) *object = result;
  if (error) return ErrorOf(error);
  return std::nullopt;
}

// The session bus of the run, connected once. g_bus_get_sync has no
// bound: a bus that accepts and never answers would hold it for ever.
GDBusConnection* sessionBus = nullptr;  // held for the run

GioResult ConnectBus() {
  if (sessionBus) return std::nullopt;
  gpointer bus = nullptr;
  GioResult error = RunBounded(
      Waits::OnSession, SessionBounds::BusConnect,
      [](Pending* pending, GCancellable* cancellable) {
        g_bus_get(G_BUS_TYPE_SESSION, cancellable,
                  [](GObject*, GAsyncResult* result, gpointer data) {
                    auto* p = static_cast<Pending*>(data);
                    p->object = g_bus_get_finish(result, &p->error);
                    p->done = true;
                  },
                  pending);
      },
      &bus);
  if (!error) sessionBus = G_DBUS_CONNECTION(bus);
  return error;
}

// A call to the bus whose timeout is ours; a timeout holds for the run.
GioResult CallBus(const char* name, const char* path, const char* interface, const char* method,
                  GVariant* parameters, const GVariantType* replyType, GVariant** reply) {
  if (stalled) return stalled;
  g_autoptr(GError) error = nullptr;
  *reply = g_dbus_connection_call_sync(sessionBus, name, path, interface, method, parameters, replyType,
                                       G_DBUS_CALL_FLAGS_NONE, static_cast<int>(SessionBounds::BusCall.count()),
                                       nullptr, &error);
  if (*reply) return std::nullopt;
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) return stalled = TimedOut();
  return ErrorOf(error);
}

GioResult GvfsdRuns(bool& runs) {
  g_autoptr(GVariant) reply = nullptr;
  GioResult error = CallBus("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                            "NameHasOwner", g_variant_new("(s)", "org.gtk.vfs.Daemon"), G_VARIANT_TYPE("(b)"),
                            &reply);
  if (!error) g_variant_get(reply, "(b)", &runs);
  return error;
}

std::vector<ShareMount> ShareMountsOf(GVariant* reply) {
  std::vector<ShareMount> shares;
  g_autoptr(GVariant) mounts = g_variant_get_child_value(reply, 0);
  for (gsize k = 0; k < g_variant_n_children(mounts); ++k) {
    g_autoptr(GVariant) mount = g_variant_get_child_value(mounts, k);
    g_autoptr(GVariant) spec = g_variant_get_child_value(mount, 10);
    g_autoptr(GVariant) items = g_variant_get_child_value(spec, 1);
    std::optional<std::string> type = SpecValue(items, "type");
    std::optional<std::string> server = SpecValue(items, "server");
    std::optional<std::string> share = SpecValue(items, "share");
    if (type != "smb-share" || !server || !share || SpecValue(items, "port")) continue;
    g_autoptr(GVariant) fuse = g_variant_get_child_value(mount, 9);
    shares.push_back({*server, *share, SpecValue(items, "user"), SpecValue(items, "domain"),
                      g_variant_get_bytestring(fuse)});
  }
  return shares;
}

// The mount tracker is gvfsd's own record; asking it also starts gvfsd.
SessionMounts AskMountTracker() {
  SessionMounts session;
  g_autoptr(GVariant) reply = nullptr;
  session.error = CallBus("org.gtk.vfs.Daemon", "/org/gtk/vfs/mounttracker", "org.gtk.vfs.MountTracker",
                          "ListMounts2", g_variant_new("(b)", FALSE),
                          G_VARIANT_TYPE("(a(sossssssbay(aya{sv})ay))"), &reply);
  if (!session.error) session.shares = ShareMountsOf(reply);
  return session;
}

// Runs call, cancelling the cancellable if it has not returned by the bound.
template <typename Call>
auto CancelledAfter(std::chrono::milliseconds bound, GCancellable* cancellable, Call call) {
  std::mutex mutex;
  std::condition_variable returned;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (!returned.wait_for(lock, bound, [&] { return done; })) g_cancellable_cancel(cancellable);
  });
  auto result = call();
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  returned.notify_one();
  watchdog.join();
  return result;
}

void Sleep(std::chrono::milliseconds time) { g_usleep(static_cast<gulong>(time.count()) * 1000); }

struct Answers {
  const Identity* identity;
  const std::string* password;
  int questions = 0;
};

void OnAskPassword(GMountOperation* operation, const char*, const char*, const char* defaultDomain,
                   GAskPasswordFlags flags, gpointer data) {
  auto* answers = static_cast<Answers*>(data);
  if (++answers->questions > 1) {
    g_mount_operation_reply(operation, G_MOUNT_OPERATION_ABORTED);
    return;
  }
  const Identity& identity = *answers->identity;
  g_mount_operation_set_password_save(operation, G_PASSWORD_SAVE_NEVER);
  if (identity.anonymous && (flags & G_ASK_PASSWORD_ANONYMOUS_SUPPORTED)) {
    g_mount_operation_set_anonymous(operation, TRUE);
  } else {
    g_mount_operation_set_username(operation, identity.anonymous ? "" : identity.user.c_str());
    g_mount_operation_set_domain(operation,
                                 identity.domain.empty() ? defaultDomain : identity.domain.c_str());
    g_mount_operation_set_password(operation, answers->password->c_str());
  }
  g_mount_operation_reply(operation, G_MOUNT_OPERATION_HANDLED);
}

void OnAskQuestion(GMountOperation* operation, const char*, const char**, gpointer) {
  g_mount_operation_reply(operation, G_MOUNT_OPERATION_ABORTED);
}

}  // namespace

SessionMounts ListShareMounts() {
  SessionMounts session;
  if ((session.error = ConnectBus())) return session;
  bool running = false;
  if ((session.error = GvfsdRuns(running))) return session;
  session = AskMountTracker();
  if (running || session.error) return session;
  // A gvfsd we just started: backends that outlived the previous one
  // register their mounts with it a moment later.
  using namespace std::chrono;
  constexpr milliseconds step{100};
  std::size_t seen = session.shares.size();
  for (milliseconds waited{0}; waited < SessionBounds::Reregister; waited += step) {
    Sleep(step);
    SessionMounts again = AskMountTracker();
    if (again.error) return again;
    bool settled = !again.shares.empty() && again.shares.size() == seen;
    seen = again.shares.size();
    session = std::move(again);
    if (settled) break;
  }
  return session;
}

GioResult MountShare(const std::string& uri, const Identity& identity, const std::string& password) {
  g_autoptr(GFile) file = g_file_new_for_uri(uri.c_str());
  g_autoptr(GMountOperation) operation = g_mount_operation_new();
  Answers answers{&identity, &password};
  g_signal_connect(operation, "ask-password", G_CALLBACK(OnAskPassword), &answers);
  g_signal_connect(operation, "ask-question", G_CALLBACK(OnAskQuestion), nullptr);
  GioResult result = RunBounded(Waits::OnServer, SessionBounds::Mount, [&](Pending* pending, GCancellable* cancellable) {
    g_file_mount_enclosing_volume(
        file, G_MOUNT_MOUNT_NONE, operation, cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* p = static_cast<Pending*>(data);
          g_file_mount_enclosing_volume_finish(G_FILE(source), result, &p->error);
          p->done = true;
        },
        pending);
  });
  // A call left behind may still ask; it must not read what is gone.
  g_signal_handlers_disconnect_by_data(operation, &answers);
  return result;
}

GioResult UnmountShare(const std::string& uri, bool force) {
  g_autoptr(GFile) file = g_file_new_for_uri(uri.c_str());
  gpointer found = nullptr;
  GioResult error = RunBounded(
      Waits::OnSession, SessionBounds::BusCall,
      [&](Pending* pending, GCancellable* cancellable) {
        g_file_find_enclosing_mount_async(
            file, G_PRIORITY_DEFAULT, cancellable,
            [](GObject* source, GAsyncResult* result, gpointer data) {
              auto* p = static_cast<Pending*>(data);
              p->object = g_file_find_enclosing_mount_finish(G_FILE(source), result, &p->error);
              p->done = true;
            },
            pending);
      },
      &found);
  if (error) return error;
  g_autoptr(GMount) mount = G_MOUNT(found);
  // No mount operation: GVfs then answers "busy" instead of asking which
  // programs to stop.
  return RunBounded(Waits::OnServer, SessionBounds::Unmount, [&](Pending* pending, GCancellable* cancellable) {
    g_mount_unmount_with_operation(
        mount, force ? G_MOUNT_UNMOUNT_FORCE : G_MOUNT_UNMOUNT_NONE, nullptr, cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* p = static_cast<Pending*>(data);
          g_mount_unmount_with_operation_finish(G_MOUNT(source), result, &p->error);
          p->done = true;
        },
        pending);
  });
}

std::optional<bool> IsDirectory(const std::string& uri) {
  if (stalled) return std::nullopt;
  g_autoptr(GFile) file = g_file_new_for_uri(uri.c_str());
  g_autoptr(GCancellable) cancellable = g_cancellable_new();
  g_autoptr(GError) error = nullptr;
  // The synchronous call, cancelled from a watchdog at the bound: GVfs's
  // asynchronous query answers only the first time on a context it did
  // not make.
  g_autoptr(GFileInfo) info = CancelledAfter(SessionBounds::Query, cancellable, [&] {
    return g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_TYPE, G_FILE_QUERY_INFO_NONE, cancellable, &error);
  });
  if (!info) return std::nullopt;
  return g_file_info_get_file_type(info) == G_FILE_TYPE_DIRECTORY;
}

}  // namespace LinuxNet
