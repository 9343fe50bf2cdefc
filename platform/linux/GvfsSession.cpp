#include "GvfsSession.h"

#include <gio/gio.h>

namespace LinuxNet {
namespace {

GioAnswer AnswerOf(GError* error) {
  GioAnswer answer;
  answer.ok = error == nullptr;
  if (error) {
    answer.ioError = error->domain == G_IO_ERROR;
    answer.code = error->code;
    g_error_free(error);
  }
  return answer;
}

std::optional<std::string> SpecValue(GVariant* items, const char* key) {
  GVariant* value = g_variant_lookup_value(items, key, G_VARIANT_TYPE_BYTESTRING);
  if (!value) return std::nullopt;
  std::string text = g_variant_get_bytestring(value);
  g_variant_unref(value);
  return text;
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
GioAnswer RunToCompletion(Start start) {
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  Pending pending;
  start(&pending);
  while (!pending.done) g_main_context_iteration(context, TRUE);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return AnswerOf(pending.error);
}

struct Answers {
  const Identity* identity;
  const std::string* password;
  int questions = 0;
};

void OnAskPassword(GMountOperation* operation, const char*, const char*, const char* defaultDomain, GAskPasswordFlags flags, gpointer data) {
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
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    g_error_free(error);
    return session;
  }
  g_autoptr(GDBusConnection) ownedBus = bus;
  // The mount tracker is gvfsd's own record; asking it also starts gvfsd.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.gtk.vfs.Daemon", "/org/gtk/vfs/mounttracker", "org.gtk.vfs.MountTracker",
      "ListMounts2", g_variant_new("(b)", FALSE), G_VARIANT_TYPE("(a(sossssssbay(aya{sv})ay))"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (!reply) {
    g_error_free(error);
    return session;
  }
  session.reachable = true;
  GVariant* mounts = g_variant_get_child_value(reply, 0);
  for (gsize k = 0; k < g_variant_n_children(mounts); ++k) {
    GVariant* mount = g_variant_get_child_value(mounts, k);
    GVariant* spec = g_variant_get_child_value(mount, 10);
    GVariant* items = g_variant_get_child_value(spec, 1);
    std::optional<std::string> type = SpecValue(items, "type");
    std::optional<std::string> server = SpecValue(items, "server");
    std::optional<std::string> share = SpecValue(items, "share");
    if (type == "smb-share" && server && share && !SpecValue(items, "port")) {
      GVariant* fuse = g_variant_get_child_value(mount, 9);
      session.shares.push_back({*server, *share, SpecValue(items, "user"), SpecValue(items, "domain"),
                                g_variant_get_bytestring(fuse)});
      g_variant_unref(fuse);
    }
    g_variant_unref(items);
    g_variant_unref(spec);
    g_variant_unref(mount);
  }
  g_variant_unref(mounts);
  g_variant_unref(reply);
  return session;
}

std::vector<ShareMount> MountsOf(const SessionMounts& session, std::string_view server,
                                 std::string_view share) {
  std::vector<ShareMount> found;
  for (const ShareMount& mount : session.shares)
    if (SameName(mount.server, server) && SameName(mount.share, share)) found.push_back(mount);
  return found;
}

std::string MountUri(const ShareMount& mount) {
  Identity identity;
  identity.anonymous = !mount.user;
  identity.user = mount.user.value_or("");
  identity.domain = mount.domain.value_or("");
  return ShareUri(mount.server, mount.share, identity);
}

bool SameUser(const ShareMount& mount, const Identity& identity) {
  if (!mount.user || identity.anonymous) return !mount.user && identity.anonymous;
  if (!SameName(*mount.user, identity.user)) return false;
  // A name without a domain is the default domain's: it matches any.
  return !mount.domain || identity.domain.empty() || SameName(*mount.domain, identity.domain);
}

GioAnswer MountShare(const std::string& uri, const Identity& identity, const std::string& password) {
  g_autoptr(GFile) file = g_file_new_for_uri(uri.c_str());
  g_autoptr(GMountOperation) operation = g_mount_operation_new();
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

GioAnswer UnmountShare(const std::string& uri, bool force) {
  g_autoptr(GFile) file = g_file_new_for_uri(uri.c_str());
  GError* error = nullptr;
  g_autoptr(GMount) mount = g_file_find_enclosing_mount(file, nullptr, &error);
  if (!mount) return AnswerOf(error);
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
  GError* error = nullptr;
  g_autoptr(GFileInfo) info =
      g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_TYPE, G_FILE_QUERY_INFO_NONE, nullptr, &error);
  if (!info) {
    g_error_free(error);
    return std::nullopt;
  }
  return g_file_info_get_file_type(info) == G_FILE_TYPE_DIRECTORY;
}

}  // namespace LinuxNet
