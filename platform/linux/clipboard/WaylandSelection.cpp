#include "WaylandSelection.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#include "ClipboardBounds.h"
#include "PrintableName.h"
#include "SelectionTargets.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace Platform {
namespace {

struct Disconnect {
  void operator()(wl_display* display) const { wl_display_disconnect(display); }
};

// A paste under way: what is left to write to the reader's descriptor, and
// until when.
struct Paste {
  int fd;
  std::string_view left;
  std::chrono::steady_clock::time_point deadline;
};

struct Session {
  wl_seat* seat = nullptr;
  zwlr_data_control_manager_v1* manager = nullptr;
  const std::string* text = nullptr;
  std::list<Paste> pastes;
  bool cancelled = false;  // another client's selection replaced ours
  bool finished = false;   // the seat's device is gone
};

// Writes what the reader takes now; true when the paste is over: all
// written, the reader gone, or its time up. The descriptor is then closed.
bool WriteSome(Paste& paste) {
  while (!paste.left.empty()) {
    ssize_t n = ::write(paste.fd, paste.left.data(), paste.left.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && std::chrono::steady_clock::now() < paste.deadline) return false;
    if (n <= 0) break;
    paste.left.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(paste.fd);
  return true;
}

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto& session = *static_cast<Session*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && session.seat == nullptr)
    session.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0 && session.manager == nullptr)
    session.manager = static_cast<zwlr_data_control_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener RegistryListener = {Global, GlobalRemove};

// A paste: written without blocking, as far as the reader takes it now; the
// rest as the reader takes more, beside the other pastes, until its bound.
void Send(void* data, zwlr_data_control_source_v1*, const char* mime, int32_t fd) {
  auto& session = *static_cast<Session*>(data);
  std::string_view bytes = std::string_view(mime) == PasswordHintTarget ? PasswordHintValue : *session.text;
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  Paste paste{fd, bytes, std::chrono::steady_clock::now() + ClipboardBounds::WaylandPaste};
  if (!WriteSome(paste)) session.pastes.push_back(paste);
}
void Cancelled(void* data, zwlr_data_control_source_v1*) { static_cast<Session*>(data)->cancelled = true; }
const zwlr_data_control_source_v1_listener SourceListener = {Send, Cancelled};

// Other clients' offers are of no use to us.
void DataOffer(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {}
void Selection(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
  if (offer != nullptr) zwlr_data_control_offer_v1_destroy(offer);
}
void Finished(void* data, zwlr_data_control_device_v1*) { static_cast<Session*>(data)->finished = true; }
const zwlr_data_control_device_v1_listener DeviceListener = {DataOffer, Selection, Finished, Selection};

// Waits for the compositor's next events or for a reader to take more, at
// most until the nearest paste's bound; then dispatches and writes. False
// once the connection to the compositor is lost.
bool ServeOnce(wl_display* d, Session& session, bool withCompositor) {
  std::vector<pollfd> ready;
  if (withCompositor) {
    while (wl_display_prepare_read(d) != 0) {
      if (wl_display_dispatch_pending(d) < 0) return false;
    }
    if (session.cancelled || session.finished) {
      wl_display_cancel_read(d);
      return true;
    }
    if (wl_display_flush(d) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(d);
      return false;
    }
    ready.push_back({wl_display_get_fd(d), POLLIN, 0});
  }
  auto now = std::chrono::steady_clock::now();
  auto nearest = std::chrono::steady_clock::time_point::max();
  for (const Paste& paste : session.pastes) {
    ready.push_back({paste.fd, POLLOUT, 0});
    if (paste.deadline < nearest) nearest = paste.deadline;
  }
  int timeout = -1;
  if (!session.pastes.empty())
    timeout =
        static_cast<int>(std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(nearest - now).count()));
  int polled = ::poll(ready.data(), ready.size(), timeout);
  bool connected = true;
  if (withCompositor) {
    if (polled > 0 && (ready[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0)
      connected = wl_display_read_events(d) >= 0 && wl_display_dispatch_pending(d) >= 0;
    else
      wl_display_cancel_read(d);
  }
  // Every paste, ready or not: one past its bound ends here.
  for (auto paste = session.pastes.begin(); paste != session.pastes.end();)
    paste = WriteSome(*paste) ? session.pastes.erase(paste) : std::next(paste);
  return connected;
}

}  // namespace

void ServeWaylandClipboard(const std::string& text, SelectionReport& report) {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  std::unique_ptr<wl_display, Disconnect> display(wl_display_connect(nullptr));
  if (!display) {
    int error = errno;
    report.Send(SelectionStart::Unreachable, "cannot connect to the Wayland display " + PrintableName(name) + " (" +
                                                 std::generic_category().message(error) + ")");
    return;
  }
  wl_display* d = display.get();
  Session session;
  session.text = &text;
  wl_registry* registry = wl_display_get_registry(d);
  wl_registry_add_listener(registry, &RegistryListener, &session);
  if (wl_display_roundtrip(d) < 0) {
    report.Send(SelectionStart::Failed, "the Wayland compositor closed the connection");
    return;
  }
  if (session.manager == nullptr || session.seat == nullptr) {
    report.Send(SelectionStart::Unsupported, "the Wayland compositor offers no data-control");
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
  if (wl_display_roundtrip(d) < 0) {
    report.Send(SelectionStart::Failed, "the Wayland compositor refused the selection");
    return;
  }
  // Set, even if another client replaced it already.
  if (!report.Send(SelectionStart::Serving)) return;
  bool connected = true;
  while (connected && !session.cancelled && !session.finished) connected = ServeOnce(d, session, true);
  // The pastes asked for before the end are written out all the same.
  while (!session.pastes.empty()) ServeOnce(d, session, false);
}

}  // namespace Platform
