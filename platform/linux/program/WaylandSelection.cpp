/*
 * Serves the clipboard on Wayland through wlr data-control. A registry roundtrip binds a seat and
 * the manager, then a source offering the text types and the password hint is set as the seat's
 * selection. A second roundtrip follows, and only then is Serving reported. The listeners share
 * one Session: Send answers each paste, while Cancelled and Finished set the flags that end the
 * dispatch loop. Each error path reports once and returns, and Disconnect closes the display.
 */
#include "WaylandSelection.h"

#include <fcntl.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "SelectionTargets.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace Platform {
namespace {

struct Disconnect {
  void operator()(wl_display* display) const { wl_display_disconnect(display); }
};

// Every listener reaches this through its data pointer; it lives on ServeWaylandClipboard's stack
// and text points at that function's argument, so both outlive the dispatch loop.
struct Session {
  wl_seat* seat = nullptr;
  zwlr_data_control_manager_v1* manager = nullptr;
  const std::string* text = nullptr;
  bool cancelled = false;  // another client's selection replaced ours
  bool finished = false;   // the seat's device is gone
};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto& session = *static_cast<Session*>(data);
  // Only the first seat and the first manager announced are bound, at version 1; later ones are
  // skipped.
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && session.seat == nullptr)
    session.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0 && session.manager == nullptr)
    session.manager = static_cast<zwlr_data_control_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener RegistryListener = {Global, GlobalRemove};

// A paste: the bytes go to the reader's descriptor at once or not at all,
// so a reader that never reads cannot stall the others.
void Send(void* data, zwlr_data_control_source_v1*, const char* mime, int32_t fd) {
  auto& session = *static_cast<Session*>(data);
  // A request for the password-hint type gets the hint value; every other type gets the text
  // itself.
  std::string_view bytes = std::string_view(mime) == PasswordHintTarget ? PasswordHintValue : *session.text;
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    // A full pipe (EAGAIN on the non-blocking descriptor) or an error stops the write and drops
    // the rest, instead of blocking the loop.
    if (n <= 0) break;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(fd);
}
void Cancelled(void* data, zwlr_data_control_source_v1*) { static_cast<Session*>(data)->cancelled = true; }
const zwlr_data_control_source_v1_listener SourceListener = {Send, Cancelled};

// Other clients' offers are of no use to us.
void DataOffer(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {}
void Selection(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
  if (offer != nullptr) zwlr_data_control_offer_v1_destroy(offer);
}
void Finished(void* data, zwlr_data_control_device_v1*) { static_cast<Session*>(data)->finished = true; }
// Selection also takes the primary-selection event; each foreign offer is destroyed at once.
const zwlr_data_control_device_v1_listener DeviceListener = {DataOffer, Selection, Finished, Selection};

}  // namespace

void ServeWaylandClipboard(const std::string& text, SelectionReport& report) {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  std::unique_ptr<wl_display, Disconnect> display(wl_display_connect(nullptr));
  if (!display) {
    report.Send(SelectionStart::NoConnection,
                std::string("cannot connect to the Wayland display ") + (name ? name : ""));
    return;
  }
  wl_display* d = display.get();
  Session session;
  session.text = &text;
  wl_registry* registry = wl_display_get_registry(d);
  wl_registry_add_listener(registry, &RegistryListener, &session);
  // This roundtrip makes the compositor announce its globals, so Global has run for them before
  // the checks below.
  if (wl_display_roundtrip(d) < 0) {
    report.Send(SelectionStart::Failed, "the Wayland compositor closed the connection");
    return;
  }
  if (session.manager == nullptr || session.seat == nullptr) {
    report.Send(SelectionStart::NoConnection, "the Wayland compositor offers no data-control");
    return;
  }
  zwlr_data_control_source_v1* source = zwlr_data_control_manager_v1_create_data_source(session.manager);
  zwlr_data_control_source_v1_add_listener(source, &SourceListener, &session);
  for (std::string_view mime :
       {PlainTextMime, PlainTextShortMime, Utf8TextTarget, Latin1TextTarget, AnyTextTarget, PasswordHintTarget})
    zwlr_data_control_source_v1_offer(source, std::string(mime).c_str());
  zwlr_data_control_device_v1* device = zwlr_data_control_manager_v1_get_data_device(session.manager, session.seat);
  zwlr_data_control_device_v1_add_listener(device, &DeviceListener, &session);
  zwlr_data_control_device_v1_set_selection(device, source);
  // The second roundtrip sends the set-selection request and waits for the compositor; a negative
  // result means the connection failed.
  if (wl_display_roundtrip(d) < 0) {
    report.Send(SelectionStart::Failed, "the Wayland compositor refused the selection");
    return;
  }
  // Set, even if another client replaced it already.
  if (!report.Send(SelectionStart::Serving)) return;
  while (!session.cancelled && !session.finished && wl_display_dispatch(d) >= 0) {
  }
}

}  // namespace Platform
