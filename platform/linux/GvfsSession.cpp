/*
 * Works the user's GVfs session through GIO and D-Bus: reads SMB share mounts from gvfsd's mount
 * tracker, mounts a share, unmounts the mount enclosing a URI, and asks whether a location is a
 * folder. Mount and unmount are asynchronous and go through RunToCompletion, which runs a private
 * main context until their callback fills in a Pending. Failures keep only their GError's domain
 * and code.
 */
#include "GvfsSession.h"

#include <gio/gio.h>

namespace LinuxNet {
namespace {

GioError ErrorOf(const GError* error) { return {error->domain, error->code}; }

// A missing key, or one that is not a bytestring, gives nullopt; the bytes are copied into the
// std::string before the GVariant is freed.
std::optional<std::string> SpecValue(GVariant* items, const char* key) {
  g_autoptr(GVariant) value = g_variant_lookup_value(items, key, G_VARIANT_TYPE_BYTESTRING);
  if (!value) return std::nullopt;
  return g_variant_get_bytestring(value);
}

// An asynchronous GIO call's outcome, filled in by its callback.
struct Pending {
  bool done = false;
  GError* error = nullptr;
};

// Starts a call on a private main context of this thread and runs that
// context until the call's callback has come: the call blocks, as the
// Win32 functions do, and no other source of the process can run meanwhile.
template <typename Start>
GioResult RunToCompletion(Start start) {
  // A fresh context pushed as thread default receives the started call's callback instead of the
  // global default context.
  g_autoptr(GMainContext) context = g_main_context_new();
  g_main_context_push_thread_default(context);
  Pending pending;
  // start must pass &pending to the call as its user data, and its callback must set done, or the
  // loop below never ends.
  start(&pending);
  while (!pending.done) g_main_context_iteration(context, TRUE);
  g_main_context_pop_thread_default(context);
  // Takes ownership: the GError is freed on return, after ErrorOf has copied its domain and code.
  g_autoptr(GError) error = pending.error;
  if (error) return ErrorOf(error);
  return std::nullopt;
}

struct Answers {
  const Identity* identity;
  const std::string* password;
  int questions = 0;
};

void OnAskPassword(GMountOperation* operation, const char*, const char*, const char* defaultDomain,
                   GAskPasswordFlags flags, gpointer data) {
  auto* answers = static_cast<Answers*>(data);
  // A second question means the first answer was refused: with a wrong password gvfsd asks again,
  // questions becomes 2 and the mount is aborted rather than retried.
  if (++answers->questions > 1) {
    g_mount_operation_reply(operation, G_MOUNT_OPERATION_ABORTED);
    return;
  }
  const Identity& identity = *answers->identity;
  g_mount_operation_set_password_save(operation, G_PASSWORD_SAVE_NEVER);
  // Anonymous only where the backend offers it; otherwise an anonymous identity gives an empty
  // user name with the password.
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

std::vector<ShareMount> ShareMountsOf(GVariant* reply) {
  std::vector<ShareMount> shares;
  g_autoptr(GVariant) mounts = g_variant_get_child_value(reply, 0);
  for (gsize k = 0; k < g_variant_n_children(mounts); ++k) {
    g_autoptr(GVariant) mount = g_variant_get_child_value(mounts, k);
    // In a ListMounts2 tuple, index 10 is the mount spec (aya{sv}), whose child 1 is the key
    // dictionary, and index 9 is an ay.
    g_autoptr(GVariant) spec = g_variant_get_child_value(mount, 10);
    g_autoptr(GVariant) items = g_variant_get_child_value(spec, 1);
    std::optional<std::string> type = SpecValue(items, "type");
    std::optional<std::string> server = SpecValue(items, "server");
    std::optional<std::string> share = SpecValue(items, "share");
    // A missing type compares unequal to "smb-share", so mounts without one are skipped like those
    // of other types.
    if (type != "smb-share" || !server || !share || SpecValue(items, "port")) continue;
    g_autoptr(GVariant) fuse = g_variant_get_child_value(mount, 9);
    shares.push_back({*server, *share, SpecValue(items, "user"), SpecValue(items, "domain"),
                      g_variant_get_bytestring(fuse)});
  }
  return shares;
}

}  // namespace

SessionMounts ListShareMounts() {
  SessionMounts session;
  g_autoptr(GError) error = nullptr;
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    session.error = ErrorOf(error);
    return session;
  }
  // The mount tracker is gvfsd's own record; asking it also starts gvfsd.
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      bus, "org.gtk.vfs.Daemon", "/org/gtk/vfs/mounttracker", "org.gtk.vfs.MountTracker",
      "ListMounts2", g_variant_new("(b)", FALSE), G_VARIANT_TYPE("(a(sossssssbay(aya{sv})ay))"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  // With a reply type given, GDBus also fails a reply of any other signature, so ShareMountsOf
  // sees only the expected layout.
  if (!reply) {
    session.error = ErrorOf(error);
    return session;
  }
  session.shares = ShareMountsOf(reply);
  return session;
}

GioResult MountShare(const std::string& uri, const Identity& identity, const std::string& password) {
  g_autoptr(GFile) file = g_file_new_for_uri(uri.c_str());
  g_autoptr(GMountOperation) operation = g_mount_operation_new();
  // The callbacks use answers and password on this frame; RunToCompletion does not return before
  // the mount's callback has run.
  Answers answers{&identity, &password};
  g_signal_connect(operation, "ask-password", G_CALLBACK(OnAskPassword), &answers);
  g_signal_connect(operation, "ask-question", G_CALLBACK(OnAskQuestion), nullptr);
  return RunToCompletion([&](Pending* pending) {
    g_file_mount_enclosing_volume(
        file, G_MOUNT_MOUNT_NONE, operation, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* p = static_cast<Pending*>(data);
          g_file_mount_enclosing_volume_finish(G_FILE(source), result, &p->error);
          p->done = true;
        },
        pending);
  });
}

GioResult UnmountShare(const std::string& uri, bool force) {
  g_autoptr(GFile) file = g_file_new_for_uri(uri.c_str());
  g_autoptr(GError) error = nullptr;
  g_autoptr(GMount) mount = g_file_find_enclosing_mount(file, nullptr, &error);
  // With no mount enclosing the URI, the lookup error is returned and no unmount starts.
  if (!mount) return ErrorOf(error);
  // No mount operation: GVfs then answers "busy" instead of asking which
  // programs to stop.
  return RunToCompletion([&](Pending* pending) {
    g_mount_unmount_with_operation(
        mount, force ? G_MOUNT_UNMOUNT_FORCE : G_MOUNT_UNMOUNT_NONE, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* p = static_cast<Pending*>(data);
          g_mount_unmount_with_operation_finish(G_MOUNT(source), result, &p->error);
          p->done = true;
        },
        pending);
  });
}

std::optional<bool> IsDirectory(const std::string& uri) {
  g_autoptr(GFile) file = g_file_new_for_uri(uri.c_str());
  g_autoptr(GError) error = nullptr;
  g_autoptr(GFileInfo) info =
      g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_TYPE, G_FILE_QUERY_INFO_NONE, nullptr, &error);
  if (!info) return std::nullopt;
  // G_FILE_QUERY_INFO_NONE follows symbolic links, so a link to a folder counts as one.
  return g_file_info_get_file_type(info) == G_FILE_TYPE_DIRECTORY;
}

}  // namespace LinuxNet
