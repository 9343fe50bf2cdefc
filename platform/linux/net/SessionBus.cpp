#include "SessionBus.h"

#include "BoundedCall.h"
#include "Bounds.h"
#include "NetOutcomes.h"
#include "PidNamespace.h"

namespace LinuxNet {
namespace {

constexpr const char* Bus = "org.freedesktop.DBus";
constexpr const char* BusPath = "/org/freedesktop/DBus";

// The answers of org.freedesktop.DBus.RequestName.
constexpr guint32 DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER = 1;
constexpr guint32 DBUS_REQUEST_NAME_REPLY_ALREADY_OWNER = 4;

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

}  // namespace

// g_bus_get_sync has no bound: a bus that accepts and never answers would
// hold it for ever.
GioError ConnectBus(Session& session) {
  if (session.Bus()) return {};
  OwnedObject bus;
  GioError error = RunBounded(
      session, Waits::OnSession, Bounds::BusConnect,
      [](PendingCall* pending, GCancellable* cancellable) {
        g_bus_get(
            G_BUS_TYPE_SESSION, cancellable,
            [](GObject*, GAsyncResult* result, gpointer data) {
              GError* failure = nullptr;
              gpointer connection = g_bus_get_finish(result, &failure);
              static_cast<PendingCall*>(data)->Finish(connection, failure);
            },
            pending);
      },
      &bus);
  if (error) return error;
  session.SetBus(G_DBUS_CONNECTION(bus.release()));
  // A bus that goes away is an outcome to report, not a reason for GLib to
  // end the process with SIGTERM, as it does for the shared connection.
  g_dbus_connection_set_exit_on_close(session.Bus(), FALSE);
  return {};
}

GioError CallBus(Session& session, const char* name, const char* path, const char* interface, const char* method,
                 GVariant* parameters, const GVariantType* replyType, GVariant** reply) {
  if (session.Stalled()) return session.Stalled();
  g_autoptr(GError) error = nullptr;
  *reply =
      g_dbus_connection_call_sync(session.Bus(), name, path, interface, method, parameters, replyType,
                                  G_DBUS_CALL_FLAGS_NONE, static_cast<int>(Bounds::BusCall.count()), nullptr, &error);
  if (*reply) return {};
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
    session.Stall(TimedOut());
    return session.Stalled();
  }
  ThrowIfShortage(ErrorOf(error));
  return ErrorOf(error);
}

GioError NameHasOwner(Session& session, const char* name, bool& owned) {
  g_autoptr(GVariant) reply = nullptr;
  GioError error =
      CallBus(session, Bus, BusPath, Bus, "NameHasOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), &reply);
  gboolean answer = FALSE;
  if (!error) g_variant_get(reply, "(b)", &answer);
  owned = answer;
  return error;
}

// The pid the bus gives for a connection, in the bus's own numbers.
std::optional<int> BusPid(Session& session, const char* busName) {
  g_autoptr(GVariant) reply = nullptr;
  if (CallBus(session, Bus, BusPath, Bus, "GetConnectionUnixProcessID", g_variant_new("(s)", busName),
              G_VARIANT_TYPE("(u)"), &reply))
    return std::nullopt;
  guint32 pid = 0;
  g_variant_get(reply, "(u)", &pid);
  if (pid == 0 || pid > static_cast<guint32>(G_MAXINT)) return std::nullopt;
  return static_cast<int>(pid);
}

std::optional<int> ConnectionPid(Session& session, const std::string& busName) {
  if (ConnectBus(session)) return std::nullopt;
  GIOStream* stream = g_dbus_connection_get_stream(session.Bus());
  std::optional<int> bus = BusPid(session, Bus);
  if (!bus || !G_IS_SOCKET_CONNECTION(stream) ||
      !BusNumbersAsWeDo(g_socket_get_fd(g_socket_connection_get_socket(G_SOCKET_CONNECTION(stream))), *bus))
    return std::nullopt;
  return BusPid(session, busName.c_str());
}

NameRequest OwnName(Session& session, const std::string& name, std::chrono::milliseconds wait) {
  if (ConnectBus(session)) return NameRequest::NoBus;
  // Subscribed first, on our context: the name may come to us as soon as
  // the request is queued.
  bool acquired = false;
  g_main_context_push_thread_default(session.Context());
  Subscription subscription(
      session.Bus(), g_dbus_connection_signal_subscribe(
                         session.Bus(), Bus, Bus, "NameAcquired", BusPath, name.c_str(), G_DBUS_SIGNAL_FLAGS_NONE,
                         [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
                            gpointer flag) { *static_cast<bool*>(flag) = true; },
                         &acquired, nullptr));
  g_main_context_pop_thread_default(session.Context());
  g_autoptr(GVariant) reply = nullptr;
  // Flags 0: queued behind the owner, never taking it from one.
  if (CallBus(session, Bus, BusPath, Bus, "RequestName", g_variant_new("(su)", name.c_str(), 0u), G_VARIANT_TYPE("(u)"),
              &reply))
    return NameRequest::NoBus;
  guint32 answer = 0;
  g_variant_get(reply, "(u)", &answer);
  if (answer == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER || answer == DBUS_REQUEST_NAME_REPLY_ALREADY_OWNER)
    return NameRequest::Owned;
  WaitOnContext(session, acquired, wait);
  if (acquired) return NameRequest::Owned;
  // Out of the queue again; a name that came at the last moment goes back
  // with it.
  DisownName(session, name);
  return NameRequest::Busy;
}

void DisownName(Session& session, const std::string& name) {
  if (!session.Bus()) return;
  g_autoptr(GVariant) reply = nullptr;
  CallBus(session, Bus, BusPath, Bus, "ReleaseName", g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(u)"), &reply);
}

}  // namespace LinuxNet
