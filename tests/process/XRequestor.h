// An X client of the test's own, over libxcb, for what xclip cannot do:
// ask for a selection and read the answer later, ask for MULTIPLE, take
// CLIPBOARD without serving it.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ProcessTest {

class XRequestor {
 public:
  explicit XRequestor(const std::string& display);
  ~XRequestor();
  XRequestor(const XRequestor&) = delete;
  XRequestor& operator=(const XRequestor&) = delete;

  bool connected() const { return connection_ != nullptr; }
  xcb_atom_t Atom(const std::string& name);

  // Sends ConvertSelection of CLIPBOARD to target on property, and waits
  // until the server has taken it in (the owner has its request then).
  void Ask(xcb_atom_t target, xcb_atom_t property);
  // The SelectionNotify's property, within bound; nullopt when none came.
  std::optional<xcb_atom_t> Answer(std::chrono::milliseconds bound);
  // The property's bytes on our window (8 or 32 bits each), and its type.
  std::pair<std::string, xcb_atom_t> Property(xcb_atom_t property);
  void SetAtoms(xcb_atom_t property, xcb_atom_t type, const std::vector<xcb_atom_t>& atoms);
  // Makes us the owner of CLIPBOARD, taken in by the server on return.
  void TakeClipboard();

 private:
  void Sync();
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t window_ = 0;
};

}  // namespace ProcessTest
