// A Wayland compositor with a seat and nothing else, as GNOME's is to the
// clipboard: no data-control. It serves on a thread of the test, on a
// socket in a folder of the test's.
#pragma once

#include <string>
#include <thread>

struct wl_display;
struct wl_event_source;

namespace ProcessTest {

class BareCompositor {
 public:
  explicit BareCompositor(const std::string& folder);
  ~BareCompositor();
  BareCompositor(const BareCompositor&) = delete;
  BareCompositor& operator=(const BareCompositor&) = delete;

  std::string socket;  // the WAYLAND_DISPLAY to use (a path); empty when it could not start

 private:
  wl_display* display_ = nullptr;
  wl_event_source* stopSource_ = nullptr;
  int stopFd_ = -1;
  std::thread loop_;
};

}  // namespace ProcessTest
