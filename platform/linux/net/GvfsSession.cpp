#include "GvfsSession.h"

#include <gio/gio.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "Owned.h"

namespace LinuxNet {
namespace {

// The answers of org.freedesktop.DBus.RequestName.
constexpr guint32 DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER = 1;
constexpr guint32 DBUS_REQUEST_NAME_REPLY_ALREADY_OWNER = 4;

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

using OwnedError = Owned<GError, g_error_free>;
using OwnedObject = Owned<GObject, g_object_unref>;

// An asynchronous GIO call's outcome, filled in by its callback.
struct Pending {
  bool done = false;
  OwnedError error;
  OwnedObject object;  // the call's result, when it is an object
  void Finish(gpointer result, GError* failure) {
    object.reset(static_cast<GObject*>(result));
    error.reset(failure);
    done = true;
  }
};

// Calls that did not end even when cancelled keep their Pending here: their
// callback may still come.
std::vector<std::unique_ptr<Pending>> leftBehind;

gboolean SetFlag(gpointer flag) {
  *static_cast<bool*>(flag) = true;
  return G_SOURCE_REMOVE;
}

// One context for every call of the run: GVfs keeps its connections to
// the backends, and they deliver to the context they were made on.
GMainContext* Context() {
  static const Owned<GMainContext, g_main_context_unref> context{g_main_context_new()};
  return context.get();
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
GioResult RunBounded(Waits waits, std::chrono::milliseconds bound, Start start, OwnedObject* object = nullptr) {
  if (stalled) return stalled;
  auto ranOut = [&] {
    if (waits == Waits::OnSession) stalled = TimedOut();
    return TimedOut();
  };
  GMainContext* context = Context();
  g_main_context_push_thread_default(context);
  g_autoptr(GCancellable) cancellable = g_cancellable_new();
  auto pending = std::make_unique<Pending>();
  start(pending.get(), cancellable);
  IterateFor(context, pending->done, bound);
  bool late = !pending->done;
  if (late) {
    g_cancellable_cancel(cancellable);
    IterateFor(context, pending->done, std::chrono::milliseconds(500));
  }
  g_main_context_pop_thread_default(context);
  if (!pending->done) {
    leftBehind.push_back(std::move(pending));
    return ranOut();
  }
  if (late) return ranOut();
  if (object) *object = std::move(pending->object);
  if (pending->error) return ErrorOf(pending->error.get());
  return std::nullopt;
}

// The session bus of the run, connected once. g_bus_get_sync has no
// bound: a bus that accepts and never answers would hold it for ever.
Owned<GDBusConnection, g_object_unref> sessionBus;

GioResult ConnectBus() {
  if (sessionBus) return std::nullopt;
  OwnedObject bus;
  GioResult error = RunBounded(
      Waits::OnSession, SessionBounds::BusConnect,
      [](Pending* pending, GCancellable* cancellable) {
        g_bus_get(
            G_BUS_TYPE_SESSION, cancellable,
            [](GObject*, GAsyncResult* result, gpointer data) {
              GError* failure = nullptr;
              gpointer connection = g_bus_get_finish(result, &failure);
              static_cast<Pending*>(data)->Finish(connection, failure);
            },
            pending);
      },
      &bus);
  if (error) return error;
  sessionBus.reset(G_DBUS_CONNECTION(bus.release()));
  // A bus that goes away is an outcome to report, not a reason for GLib to
  // end the process with SIGTERM, as it does for the shared connection.
  g_dbus_connection_set_exit_on_close(sessionBus.get(), FALSE);
  return std::nullopt;
}

// A call to the bus whose timeout is ours; a timeout holds for the run.
GioResult CallBus(const char* name, const char* path, const char* interface, const char* method, GVariant* parameters,
                  const GVariantType* replyType, GVariant** reply) {
  if (stalled) return stalled;
  g_autoptr(GError) error = nullptr;
  *reply = g_dbus_connection_call_sync(sessionBus.get(), name, path, interface, method, parameters, replyType,
                                       G_DBUS_CALL_FLAGS_NONE, static_cast<int>(SessionBounds::BusCall.count()),
                                       nullptr, &error);
  if (*reply) return std::nullopt;
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) return stalled = TimedOut();
  return ErrorOf(error);
}

GioResult GvfsdRuns(bool& runs) {
  g_autoptr(GVariant) reply = nullptr;
  GioResult error = CallBus("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                            g_variant_new("(s)", "org.gtk.vfs.Daemon"), G_VARIANT_TYPE("(b)"), &reply);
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
    g_autoptr(GVariant) backend = g_variant_get_child_value(mount, 0);
    shares.push_back({*server, *share, SpecValue(items, "user"), SpecValue(items, "domain"),
                      g_variant_get_bytestring(fuse), g_variant_get_string(backend, nullptr)});
  }
  return shares;
}

// The mount tracker is gvfsd's own record; asking it also starts gvfsd.
SessionMounts AskMountTracker() {
  SessionMounts session;
  g_autoptr(GVariant) reply = nullptr;
  session.error = CallBus("org.gtk.vfs.Daemon", "/org/gtk/vfs/mounttracker", "org.gtk.vfs.MountTracker", "ListMounts2",
                          g_variant_new("(b)", FALSE), G_VARIANT_TYPE("(a(sossssssbay(aya{sv})ay))"), &reply);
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
    g_mount_operation_set_domain(operation, identity.domain.empty() ? defaultDomain : identity.domain.c_str());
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
  GioResult result =
      RunBounded(Waits::OnServer, SessionBounds::Mount, [&](Pending* pending, GCancellable* cancellable) {
        g_file_mount_enclosing_volume(
            file, G_MOUNT_MOUNT_NONE, operation, cancellable,
            [](GObject* source, GAsyncResult* result, gpointer data) {
              GError* failure = nullptr;
              g_file_mount_enclosing_volume_finish(G_FILE(source), result, &failure);
              static_cast<Pending*>(data)->Finish(nullptr, failure);
            },
            pending);
      });
  // A call left behind may still ask; it must not read what is gone.
  g_signal_handlers_disconnect_by_data(operation, &answers);
  return result;
}

GioResult UnmountShare(const std::string& uri, bool force) {
  g_autoptr(GFile) file = g_file_new_for_uri(uri.c_str());
  OwnedObject found;
  GioResult error = RunBounded(
      Waits::OnSession, SessionBounds::BusCall,
      [&](Pending* pending, GCancellable* cancellable) {
        g_file_find_enclosing_mount_async(
            file, G_PRIORITY_DEFAULT, cancellable,
            [](GObject* source, GAsyncResult* result, gpointer data) {
              GError* failure = nullptr;
              GMount* mount = g_file_find_enclosing_mount_finish(G_FILE(source), result, &failure);
              static_cast<Pending*>(data)->Finish(mount, failure);
            },
            pending);
      },
      &found);
  if (error) return error;
  g_autoptr(GMount) mount = G_MOUNT(found.release());
  // No mount operation: GVfs then answers "busy" instead of asking which
  // programs to stop.
  return RunBounded(Waits::OnServer, SessionBounds::Unmount, [&](Pending* pending, GCancellable* cancellable) {
    g_mount_unmount_with_operation(
        mount, force ? G_MOUNT_UNMOUNT_FORCE : G_MOUNT_UNMOUNT_NONE, nullptr, cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          GError* failure = nullptr;
          g_mount_unmount_with_operation_finish(G_MOUNT(source), result, &failure);
          static_cast<Pending*>(data)->Finish(nullptr, failure);
        },
        pending);
  });
}

std::optional<int> ConnectionPid(const std::string& busName) {
  if (ConnectBus()) return std::nullopt;
  g_autoptr(GVariant) reply = nullptr;
  if (CallBus("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionUnixProcessID",
              g_variant_new("(s)", busName.c_str()), G_VARIANT_TYPE("(u)"), &reply))
    return std::nullopt;
  guint32 pid = 0;
  g_variant_get(reply, "(u)", &pid);
  return static_cast<int>(pid);
}

std::optional<bool> CanMountShares() {
  if (ConnectBus()) return std::nullopt;
  g_autoptr(GVariant) reply = nullptr;
  if (CallBus("org.gtk.vfs.Daemon", "/org/gtk/vfs/mounttracker", "org.gtk.vfs.MountTracker", "ListMountableInfo",
              nullptr, G_VARIANT_TYPE("(a(ssasib))"), &reply))
    return std::nullopt;
  g_autoptr(GVariant) types = g_variant_get_child_value(reply, 0);
  for (gsize k = 0; k < g_variant_n_children(types); ++k) {
    const char* type = nullptr;
    g_variant_get_child(types, k, "(&s&s@asib)", &type, nullptr, nullptr, nullptr, nullptr);
    if (g_strcmp0(type, "smb-share") == 0) return true;
  }
  return false;
}

// A signal subscription, ended with its owner.
class Subscription {
 public:
  Subscription(GDBusConnection* bus, guint id) : bus_(bus), id_(id) {}
  ~Subscription() { g_dbus_connection_signal_unsubscribe(bus_, id_); }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;

 private:
  GDBusConnection* bus_;
  guint id_;
};

NameRequest OwnName(const std::string& name, std::chrono::milliseconds wait) {
  if (ConnectBus()) return NameRequest::NoBus;
  // Subscribed first, on our context: the name may come to us as soon as
  // the request is queued.
  bool acquired = false;
  GMainContext* context = Context();
  g_main_context_push_thread_default(context);
  Subscription subscription(sessionBus.get(),
                            g_dbus_connection_signal_subscribe(
                                sessionBus.get(), "org.freedesktop.DBus", "org.freedesktop.DBus", "NameAcquired",
                                "/org/freedesktop/DBus", name.c_str(), G_DBUS_SIGNAL_FLAGS_NONE,
                                [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
                                   gpointer flag) { *static_cast<bool*>(flag) = true; },
                                &acquired, nullptr));
  g_main_context_pop_thread_default(context);
  g_autoptr(GVariant) reply = nullptr;
  // Flags 0: queued behind the owner, never taking it from one.
  if (CallBus("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
              g_variant_new("(su)", name.c_str(), 0u), G_VARIANT_TYPE("(u)"), &reply))
    return NameRequest::NoBus;
  guint32 answer = 0;
  g_variant_get(reply, "(u)", &answer);
  if (answer == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER || answer == DBUS_REQUEST_NAME_REPLY_ALREADY_OWNER)
    return NameRequest::Owned;
  g_main_context_push_thread_default(context);
  IterateFor(context, acquired, wait);
  g_main_context_pop_thread_default(context);
  if (acquired) return NameRequest::Owned;
  // Out of the queue again; a name that came at the last moment goes back
  // with it.
  DisownName(name);
  return NameRequest::Busy;
}

void DisownName(const std::string& name) {
  if (!sessionBus) return;
  g_autoptr(GVariant) reply = nullptr;
  CallBus("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
          g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(u)"), &reply);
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
