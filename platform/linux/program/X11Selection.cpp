/*
 * Serves one text on the X11 CLIPBOARD selection through libxcb. ServeX11Clipboard connects,
 * creates a hidden window, interns every atom it needs, reads a server timestamp with ServerTime,
 * takes the selection with it and checks that it really owns it before reporting Serving. It then
 * waits on events: each SelectionRequest is answered by Answer, which writes the requestor's
 * property, and then Notify, which sends the reply event. The loop ends on a SelectionClear for
 * CLIPBOARD or when the connection gives no more events.
 */
#include "X11Selection.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "SelectionTargets.h"

namespace Platform {
namespace {

// Replies and events from xcb are malloc'd memory, so they are released with free.
struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

struct CloseConnection {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

// Field order must match the names array in InternAtoms, which fills these fields by position.
struct Atoms {
  xcb_atom_t clipboard, targets, timestamp, utf8, plain, plainShort, text, hint;
};

Atoms InternAtoms(xcb_connection_t* c) {
  const std::string_view names[] = {"CLIPBOARD",   "TARGETS",          "TIMESTAMP",   Utf8TextTarget,
                                    PlainTextMime, PlainTextShortMime, AnyTextTarget, PasswordHintTarget};
  // All intern requests go out before any reply is awaited, so the eight lookups cost one round
  // trip.
  xcb_intern_atom_cookie_t cookies[std::size(names)];
  for (std::size_t i = 0; i < std::size(names); ++i)
    cookies[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(names[i].size()), names[i].data());
  xcb_atom_t atoms[std::size(names)];
  for (std::size_t i = 0; i < std::size(names); ++i) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], nullptr));
    // An atom the server refused to intern is left as NONE rather than failing the start.
    atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }
  return {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5], atoms[6], atoms[7]};
}

// The server's time now, as ICCCM asks owners to use: a zero-length change
// of a property on our own window, read back from its PropertyNotify.
xcb_timestamp_t ServerTime(xcb_connection_t* c, xcb_window_t window) {
  // Appending zero bytes leaves the property unchanged but still makes the server send a
  // PropertyNotify carrying its current time. The window selected PropertyChange when it was
  // created, or no event would come.
  xcb_change_property(c, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
  xcb_flush(c);
  while (Reply<xcb_generic_event_t> event{xcb_wait_for_event(c)}) {
    // Masking with 0x7f drops the bit that marks events delivered by SendEvent.
    if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
      return reinterpret_cast<xcb_property_notify_event_t*>(event.get())->time;
  }
  return XCB_CURRENT_TIME;
}

// Puts the answer to one request on the requestor's property; false when
// the target is not one we offer.
bool Answer(xcb_connection_t* c, const Atoms& atoms, const xcb_selection_request_event_t& request, xcb_atom_t property,
            xcb_timestamp_t owned, const std::string& text) {
  xcb_atom_t target = request.target;
  // The helper always returns true, so each offered target can return its result directly.
  auto put = [&](xcb_atom_t type, uint8_t format, uint32_t count, const void* data) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, type, format, count, data);
    return true;
  };
  if (target == atoms.targets) {
    const xcb_atom_t offered[] = {atoms.targets,    atoms.timestamp, atoms.utf8, atoms.plain,
                                  atoms.plainShort, XCB_ATOM_STRING, atoms.text, atoms.hint};
    return put(XCB_ATOM_ATOM, 32, std::size(offered), offered);
  }
  // TIMESTAMP answers with the time the selection was taken, as a single 32-bit value.
  if (target == atoms.timestamp) return put(XCB_ATOM_INTEGER, 32, 1, &owned);
  auto size = static_cast<uint32_t>(text.size());
  if (target == atoms.utf8 || target == atoms.plain || target == atoms.plainShort)
    return put(target, 8, size, text.data());
  // STRING and TEXT get the same bytes as the UTF-8 targets, typed STRING and not converted.
  if (target == XCB_ATOM_STRING || target == atoms.text) return put(XCB_ATOM_STRING, 8, size, text.data());
  // The hint target always carries PasswordHintValue, whatever the text is.
  if (target == atoms.hint)
    return put(atoms.hint, 8, static_cast<uint32_t>(PasswordHintValue.size()), PasswordHintValue.data());
  return false;
}

void Notify(xcb_connection_t* c, const xcb_selection_request_event_t& request, xcb_atom_t property) {
  xcb_selection_notify_event_t notify{};
  notify.response_type = XCB_SELECTION_NOTIFY;
  notify.time = request.time;
  notify.requestor = request.requestor;
  notify.selection = request.selection;
  notify.target = request.target;
  notify.property = property;
  // X events are 32 bytes on the wire, whatever the struct's size.
  char wire[32] = {};
  // At most 32 bytes are copied, and the rest of the wire buffer stays zero.
  std::memcpy(wire, &notify, sizeof notify < sizeof wire ? sizeof notify : sizeof wire);
  // The event goes to the requestor window's owner only (no propagation, empty mask).
  xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, wire);
  xcb_flush(c);
}

}  // namespace

void ServeX11Clipboard(const std::string& text, SelectionReport& report) {
  const char* display = std::getenv("DISPLAY");
  int screenNumber = 0;
  // xcb_connect with a null name reads DISPLAY itself and stores the default screen's index in
  // screenNumber.
  std::unique_ptr<xcb_connection_t, CloseConnection> connection(xcb_connect(nullptr, &screenNumber));
  xcb_connection_t* c = connection.get();
  // xcb_connect always returns a connection object, so failure shows only through this error
  // check.
  if (xcb_connection_has_error(c)) {
    report.Send(SelectionStart::NoConnection, std::string("cannot open the X display ") + (display ? display : ""));
    return;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) {
    report.Send(SelectionStart::Failed, "the X display has no screen " + std::to_string(screenNumber));
    return;
  }
  xcb_window_t window = xcb_generate_id(c);
  const uint32_t eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  // A 1x1 input-only window that is never mapped, used only as the selection owner and as the
  // target of ServerTime's property change.
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &eventMask);
  Atoms atoms = InternAtoms(c);
  xcb_timestamp_t owned = ServerTime(c, window);
  xcb_set_selection_owner(c, window, atoms.clipboard, owned);
  // SetSelectionOwner has no reply, so the owner is read back. This both confirms ownership and
  // finds out whether the connection still works.
  Reply<xcb_get_selection_owner_reply_t> owner(
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atoms.clipboard), nullptr));
  if (!owner || owner->owner != window) {
    report.Send(SelectionStart::Failed, xcb_connection_has_error(c) ? "the X server closed the connection"
                                                                    : "the X server did not give us the clipboard");
    return;
  }
  // A false from Send stops here without serving any requests.
  if (!report.Send(SelectionStart::Serving)) return;

  // Until another client owns it, or the server goes (no event then).
  while (Reply<xcb_generic_event_t> event{xcb_wait_for_event(c)}) {
    uint8_t type = event->response_type & 0x7f;
    if (type == XCB_SELECTION_CLEAR) {
      if (reinterpret_cast<xcb_selection_clear_event_t*>(event.get())->selection == atoms.clipboard) return;
      continue;
    }
    if (type != XCB_SELECTION_REQUEST) continue;
    const auto& request = *reinterpret_cast<xcb_selection_request_event_t*>(event.get());
    // Old clients name no property: the target is then the property.
    xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
    // Requests stamped before ownership are refused. With owned = 1000, a request at 900 is
    // refused, while one at 1000 or at CurrentTime (0) is accepted.
    bool current = request.time == XCB_CURRENT_TIME || request.time >= owned;
    bool answered = request.selection == atoms.clipboard && current && Answer(c, atoms, request, property, owned, text);
    // Every request gets a SelectionNotify. A refused request gets it with property NONE.
    Notify(c, request, answered ? property : xcb_atom_t{XCB_ATOM_NONE});
  }
}

}  // namespace Platform
