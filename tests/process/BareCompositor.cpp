/*
 * Runs a Wayland display whose only global is a seat, listening on a socket bound in the given
 * folder and served by wl_display_run on a thread of its own. The destructor stops that loop by
 * writing to an eventfd the loop watches; its handler terminates the display, and only after the
 * join is anything removed or destroyed.
 */
#include "BareCompositor.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-server.h>

namespace ProcessTest {
namespace {

void BindSeat(wl_client* client, void*, uint32_t version, uint32_t id) {
  // No request handlers are set on the resource: the seat is announced and nothing more.
  wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
}

int Stop(int, uint32_t, void* data) {
  // Runs on the loop thread and makes wl_display_run return, so the destructor's join can finish.
  wl_display_terminate(static_cast<wl_display*>(data));
  return 0;
}

}  // namespace

BareCompositor::BareCompositor(const std::string& folder) {
  display_ = wl_display_create();
  if (display_ == nullptr) return;
  wl_global_create(display_, &wl_seat_interface, 1, nullptr, BindSeat);
  int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = folder + "/wayland-bare";
  // The zeroed address keeps its last byte as the terminator, so a path that is too long is cut
  // short.
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  if (::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listening, 8) != 0 ||
      wl_display_add_socket_fd(display_, listening) != 0) {
    ::close(listening);
    return;
  }
  stopFd_ = ::eventfd(0, EFD_CLOEXEC);
  stopSource_ = wl_event_loop_add_fd(wl_display_get_event_loop(display_), stopFd_, WL_EVENT_READABLE, Stop, display_);
  // Reached only when binding and listening succeeded; callers take an empty socket to mean not
  // started.
  socket = path;
  loop_ = std::thread([display = display_] { wl_display_run(display); });
}

BareCompositor::~BareCompositor() {
  if (loop_.joinable()) {
    uint64_t one = 1;
    // An eventfd write of 8 bytes does not fail short of overflow.
    [[maybe_unused]] ssize_t written = ::write(stopFd_, &one, sizeof one);
    loop_.join();
  }
  if (stopSource_ != nullptr) wl_event_source_remove(stopSource_);
  if (display_ != nullptr) wl_display_destroy(display_);
  if (stopFd_ >= 0) ::close(stopFd_);
}

}  // namespace ProcessTest
