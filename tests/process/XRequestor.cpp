/*
 * Wraps one libxcb connection and a 1x1 input-only window that acts as a selection requestor. The
 * constructor connects and makes the window. Ask sends ConvertSelection of CLIPBOARD onto a
 * property of that window, Answer waits for the SelectionNotify, and Property reads what the owner
 * wrote there. SetAtoms writes an atom list on the window, and TakeClipboard makes the window the
 * CLIPBOARD owner. Each request whose effect the caller depends on ends with Sync, a round trip. A
 * failed connection leaves connection_ null, which connected() reports.
 */
#include "XRequestor.h"

#include <poll.h>

#include <cstdlib>
#include <cstring>

namespace ProcessTest {

XRequestor::XRequestor(const std::string& display) {
  connection_ = xcb_connect(display.c_str(), nullptr);
  // xcb_connect returns a connection object even on error, and that object must still be
  // disconnected. Nulling it lets connected() report the failure and keeps the destructor from
  // disconnecting again.
  if (xcb_connection_has_error(connection_)) {
    xcb_disconnect(connection_);
    connection_ = nullptr;
    return;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
  window_ = xcb_generate_id(connection_);
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  // After this round trip the window exists on the server before any Ask or SetAtoms names it.
  Sync();
}

XRequestor::~XRequestor() {
  if (connection_ != nullptr) xcb_disconnect(connection_);
}

void XRequestor::Sync() {
  // GetInputFocus has a reply, and the server handles one connection's requests in order, so once
  // the reply arrives every earlier request has been processed. The reply itself is thrown away.
  std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

xcb_atom_t XRequestor::Atom(const std::string& name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
  // With only_if_exists 0 the name is created if it is new. A failed request gives XCB_ATOM_NONE
  // instead of an error.
  xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

void XRequestor::Ask(xcb_atom_t target, xcb_atom_t property) {
  xcb_convert_selection(connection_, window_, Atom("CLIPBOARD"), target, property, XCB_CURRENT_TIME);
  Sync();
}

std::optional<xcb_atom_t> XRequestor::Answer(std::chrono::milliseconds bound) {
  auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      // The 0x7f mask drops the bit set on events delivered by SendEvent, which is how a selection
      // owner sends SelectionNotify. Events of any other type are freed and dropped.
      bool notify = (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY;
      xcb_atom_t property = reinterpret_cast<xcb_selection_notify_event_t*>(event)->property;
      std::free(event);
      if (notify) return property;
    }
    // Rounding up means a remainder of 0.3 ms is waited as 1 ms instead of ending the wait early.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || xcb_connection_has_error(connection_)) return std::nullopt;
    pollfd ready{xcb_get_file_descriptor(connection_), POLLIN, 0};
    poll(&ready, 1, static_cast<int>(left.count()));
  }
}

std::pair<std::string, xcb_atom_t> XRequestor::Property(xcb_atom_t property) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, window_, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 24), nullptr);
  if (reply == nullptr) return {};
  std::string bytes(static_cast<const char*>(xcb_get_property_value(reply)),
                    static_cast<std::size_t>(xcb_get_property_value_length(reply)));  // in bytes
  std::pair<std::string, xcb_atom_t> result{bytes, reply->type};
  std::free(reply);
  return result;
}

void XRequestor::SetAtoms(xcb_atom_t property, xcb_atom_t type, const std::vector<xcb_atom_t>& atoms) {
  // With format 32 the count is the number of atoms, not bytes. Replace mode overwrites any
  // earlier value.
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, property, type, 32,
                      static_cast<uint32_t>(atoms.size()), atoms.data());
  Sync();
}

void XRequestor::TakeClipboard() {
  // The previous owner receives SelectionClear. Sync guarantees the server has made the switch
  // before the caller checks how the previous owner reacts.
  xcb_set_selection_owner(connection_, window_, Atom("CLIPBOARD"), XCB_CURRENT_TIME);
  Sync();
}

}  // namespace ProcessTest
