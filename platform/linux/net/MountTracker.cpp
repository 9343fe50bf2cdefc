/*
 * Asks gvfsd's mount tracker, over the session bus, for the session's mounts and keeps only SMB
 * share mounts that have no port. It also reports whether gvfsd offers an smb-share mount type.
 * ListShareMounts first checks whether gvfsd already owns its bus name, then asks. If gvfsd was
 * not running, asking starts it, so the tracker is polled until two asks in a row give the same
 * nonzero count, or until Bounds::Reregister runs out.
 */
#include "MountTracker.h"

#include <optional>
#include <string>
#include <thread>

#include "Bounds.h"
#include "SessionBus.h"

namespace LinuxNet {
namespace {

constexpr const char* Gvfsd = "org.gtk.vfs.Daemon";
constexpr const char* TrackerPath = "/org/gtk/vfs/mounttracker";
constexpr const char* Tracker = "org.gtk.vfs.MountTracker";

// Nullopt when the key is missing or its value is not a bytestring; otherwise the bytes are copied
// into a std::string.
std::optional<std::string> SpecValue(GVariant* items, const char* key) {
  g_autoptr(GVariant) value = g_variant_lookup_value(items, key, G_VARIANT_TYPE_BYTESTRING);
  if (!value) return std::nullopt;
  return g_variant_get_bytestring(value);
}

// One mount of ListMounts2, (sossssssbay(aya{sv})ay): its fields by name.
std::optional<ShareMount> ShareMountOf(GVariant* mount) {
  const char* busName = nullptr;
  const char* fusePath = nullptr;
  g_autoptr(GVariant) spec = nullptr;
  // The & and ^& formats borrow: busName and fusePath point into `mount` and are valid only while
  // the caller holds it.
  g_variant_get(mount, "(&s&o&s&s&s&s&s&sb^&ay@(aya{sv})^&ay)", &busName, /* object path */ nullptr,
                /* display name */ nullptr, /* stable name */ nullptr, /* content types */ nullptr,
                /* icon */ nullptr, /* symbolic icon */ nullptr, /* filename encoding */ nullptr,
                /* user visible */ nullptr, &fusePath, &spec, /* default location */ nullptr);
  g_autoptr(GVariant) items = nullptr;
  g_variant_get(spec, "(^&ay@a{sv})", /* mount prefix */ nullptr, &items);
  std::optional<std::string> type = SpecValue(items, "type");
  std::optional<std::string> server = SpecValue(items, "server");
  std::optional<std::string> share = SpecValue(items, "share");
  // An absent type compares unequal to "smb-share", so mounts without one are dropped too.
  if (type != "smb-share" || !server || !share || SpecValue(items, "port")) return std::nullopt;
  return ShareMount{*server, *share, SpecValue(items, "user"), SpecValue(items, "domain"), fusePath, busName};
}

SessionMounts AskMountTracker(Session& session) {
  SessionMounts mounts;
  g_autoptr(GVariant) reply = nullptr;
  mounts.error = CallBus(session, Gvfsd, TrackerPath, Tracker, "ListMounts2", g_variant_new("(b)", FALSE),
                         G_VARIANT_TYPE("(a(sossssssbay(aya{sv})ay))"), &reply);
  // On error, shares stays empty.
  if (mounts.error) return mounts;
  g_autoptr(GVariant) list = g_variant_get_child_value(reply, 0);
  for (gsize k = 0; k < g_variant_n_children(list); ++k) {
    g_autoptr(GVariant) mount = g_variant_get_child_value(list, k);
    if (std::optional<ShareMount> share = ShareMountOf(mount)) mounts.shares.push_back(std::move(*share));
  }
  return mounts;
}

}  // namespace

SessionMounts ListShareMounts(Session& session) {
  SessionMounts mounts;
  if ((mounts.error = ConnectBus(session))) return mounts;
  bool running = false;
  // Asked before ListMounts2, because that call itself starts gvfsd and would hide whether it was
  // already running.
  if ((mounts.error = NameHasOwner(session, Gvfsd, running))) return mounts;
  mounts = AskMountTracker(session);
  if (running || mounts.error) return mounts;
  // A gvfsd we just started: backends that outlived the previous one
  // register their mounts with it a moment later.
  std::size_t seen = mounts.shares.size();
  // Each round sleeps first. With asks giving 0, then 2, then 2 shares, the third ask settles. If
  // every ask gives 0, the loop runs to the bound and returns the empty list.
  for (std::chrono::milliseconds waited{0}; waited < Bounds::Reregister; waited += Bounds::ReregisterPoll) {
    std::this_thread::sleep_for(Bounds::ReregisterPoll);
    SessionMounts again = AskMountTracker(session);
    // A failure during the wait discards the shares already seen.
    if (again.error) return again;
    bool settled = !again.shares.empty() && again.shares.size() == seen;
    seen = again.shares.size();
    mounts = std::move(again);
    if (settled) break;
  }
  return mounts;
}

// Any bus failure gives Unknown. Missing only when the list arrived without an smb-share entry.
SmbBackend FindSmbBackend(Session& session) {
  if (ConnectBus(session)) return SmbBackend::Unknown;
  g_autoptr(GVariant) reply = nullptr;
  if (CallBus(session, Gvfsd, TrackerPath, Tracker, "ListMountableInfo", nullptr, G_VARIANT_TYPE("(a(ssasib))"),
              &reply))
    return SmbBackend::Unknown;
  g_autoptr(GVariant) types = g_variant_get_child_value(reply, 0);
  for (gsize k = 0; k < g_variant_n_children(types); ++k) {
    const char* type = nullptr;
    g_variant_get_child(types, k, "(&s&s@asib)", &type, nullptr, nullptr, nullptr, nullptr);
    if (g_strcmp0(type, "smb-share") == 0) return SmbBackend::Present;
  }
  return SmbBackend::Missing;
}

}  // namespace LinuxNet
