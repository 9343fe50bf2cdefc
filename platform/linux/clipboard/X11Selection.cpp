#include "X11Selection.h"

#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>  // xcb_poll_for_reply

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "ClipboardBounds.h"
#include "PrintableName.h"
#include "SelectionTargets.h"

namespace Platform {
namespace {

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

struct CloseConnection {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

struct Atoms {
  xcb_atom_t clipboard, targets, timestamp, multiple, atomPair, utf8, plain, plainShort, text, hint;
};

Atoms InternAtoms(xcb_connection_t* c) {
  const std::string_view names[] = {"CLIPBOARD",   "TARGETS",         "TIMESTAMP",   "MULTIPLE",
                                    "ATOM_PAIR",   Utf8TextTarget,    PlainTextMime, PlainTextShortMime,
                                    AnyTextTarget, PasswordHintTarget};
  xcb_intern_atom_cookie_t cookies[std::size(names)];
  for (std::size_t i = 0; i < std::size(names); ++i)
    cookies[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(names[i].size()), names[i].data());
  xcb_atom_t atoms[std::size(names)];
  for (std::size_t i = 0; i < std::size(names); ++i) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], nullptr));
    atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }
  return {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5], atoms[6], atoms[7], atoms[8], atoms[9]};
}

// The server's time now, as ICCCM asks owners to use: a zero-length change
// of a property on our own window, read back from its PropertyNotify. Asked
// for before the atoms, so that their round trip brings it too.
void AskServerTime(xcb_connection_t* c, xcb_window_t window) {
  xcb_change_property(c, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
}

// Puts the answer for one target on the requestor's property; false when
// the target is not one we offer.
bool AnswerTarget(xcb_connection_t* c, const Atoms& atoms, xcb_window_t requestor, xcb_atom_t target,
                  xcb_atom_t property, xcb_timestamp_t owned, const std::string& text) {
  auto put = [&](xcb_atom_t type, uint8_t format, uint32_t count, const void* data) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, type, format, count, data);
    return true;
  };
  if (target == atoms.targets) {
    const xcb_atom_t offered[] = {atoms.targets,    atoms.timestamp, atoms.multiple, atoms.utf8, atoms.plain,
                                  atoms.plainShort, XCB_ATOM_STRING, atoms.text,     atoms.hint};
    return put(XCB_ATOM_ATOM, 32, std::size(offered), offered);
  }
  if (target == atoms.timestamp) return put(XCB_ATOM_INTEGER, 32, 1, &owned);
  auto size = static_cast<uint32_t>(text.size());
  if (target == atoms.utf8 || target == atoms.plain || target == atoms.plainShort)
    return put(target, 8, size, text.data());
  if (target == XCB_ATOM_STRING || target == atoms.text) return put(XCB_ATOM_STRING, 8, size, text.data());
  if (target == atoms.hint)
    return put(atoms.hint, 8, static_cast<uint32_t>(PasswordHintValue.size()), PasswordHintValue.data());
  return false;
}

// MULTIPLE, as ICCCM asks owners to serve it: the requestor's property
// lists (target, property) pairs; each is answered on its property, and a
// pair whose target we do not offer gets None in place of its property.
bool AnswerMultiple(xcb_connection_t* c, const Atoms& atoms, xcb_window_t requestor, xcb_atom_t property,
                    xcb_timestamp_t owned, const std::string& text) {
  Reply<xcb_get_property_reply_t> pairs(xcb_get_property_reply(
      c, xcb_get_property(c, 0, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x10000), nullptr));
  if (!pairs || pairs->format != 32) return false;
  auto* atomList = static_cast<xcb_atom_t*>(xcb_get_property_value(pairs.get()));
  std::vector<xcb_atom_t> list(atomList, atomList + xcb_get_property_value_length(pairs.get()) / 4);
  bool refused = false;
  for (std::size_t i = 0; i + 1 < list.size(); i += 2) {
    if (list[i + 1] == XCB_ATOM_NONE) continue;
    bool offered = list[i] != atoms.multiple && AnswerTarget(c, atoms, requestor, list[i], list[i + 1], owned, text);
    if (!offered) {
      list[i + 1] = XCB_ATOM_NONE;
      refused = true;
    }
  }
  if (refused)
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, pairs->type, 32,
                        static_cast<uint32_t>(list.size()), list.data());
  return true;
}

bool Answer(xcb_connection_t* c, const Atoms& atoms, const xcb_selection_request_event_t& request, xcb_atom_t property,
            xcb_timestamp_t owned, const std::string& text) {
  if (request.target == atoms.multiple)
    return request.property != XCB_ATOM_NONE && AnswerMultiple(c, atoms, request.requestor, property, owned, text);
  return AnswerTarget(c, atoms, request.requestor, request.target, property, owned, text);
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
  std::memcpy(wire, &notify, sizeof notify < sizeof wire ? sizeof notify : sizeof wire);
  xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, wire);
  xcb_flush(c);
}

// The time AskServerTime asked for. A request that comes meanwhile was
// sent to an ownership another client has taken since: it is refused.
xcb_timestamp_t ServerTime(xcb_connection_t* c) {
  xcb_flush(c);
  while (Reply<xcb_generic_event_t> event{xcb_wait_for_event(c)}) {
    uint8_t type = event->response_type & 0x7f;
    if (type == XCB_PROPERTY_NOTIFY) return reinterpret_cast<xcb_property_notify_event_t*>(event.get())->time;
    if (type == XCB_SELECTION_REQUEST)
      Notify(c, *reinterpret_cast<xcb_selection_request_event_t*>(event.get()), XCB_ATOM_NONE);
  }
  return XCB_CURRENT_TIME;
}

enum class Taken { Ours, KeptByAnother, ConnectionLost };

// CLIPBOARD taken at the server's time now, with AskServerTime already
// sent. Another client that takes it at the same moment with a later time
// keeps it: the server ignores our older one. Asked again with a fresh
// time until the server names our window as the owner, or the bound runs
// out; whatever it held meanwhile is not ours to serve.
Taken TakeSelection(xcb_connection_t* c, xcb_window_t window, xcb_atom_t selection, xcb_timestamp_t& owned) {
  auto deadline = std::chrono::steady_clock::now() + ClipboardBounds::X11SelectionTaken;
  for (;;) {
    owned = ServerTime(c);
    xcb_set_selection_owner(c, window, selection, owned);
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    if (!owner || xcb_connection_has_error(c)) return Taken::ConnectionLost;
    if (owner->owner == window) return Taken::Ours;
    if (std::chrono::steady_clock::now() >= deadline) return Taken::KeptByAnother;
    std::this_thread::sleep_for(ClipboardBounds::X11SelectionRetryPause);
    AskServerTime(c, window);
  }
}

// Once the server has answered a request sent after them, it has taken in
// our last answers; disconnecting sooner may leave them unread, and their
// readers waiting for ever.
void LetTheServerTakeInTheLastAnswers(xcb_connection_t* c) {
  xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(c);
  xcb_flush(c);
  auto deadline = std::chrono::steady_clock::now() + ClipboardBounds::X11LastAnswers;
  while (!xcb_connection_has_error(c)) {
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (xcb_poll_for_reply(c, cookie.sequence, &reply, &error)) {
      std::free(reply);
      std::free(error);
      return;
    }
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    pollfd ready{xcb_get_file_descriptor(c), POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return;
    // Reads what came; the events are of no use any more.
    while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
    }
  }
}

// Why xcb_connect gave no connection, by its code; for a failed connect,
// the system's errno it left.
std::string WhyNotOpened(int error, int connectErrno) {
  switch (error) {
    case XCB_CONN_CLOSED_PARSE_ERR: return "not a display name";
    case XCB_CONN_CLOSED_INVALID_SCREEN: return "the display has no such screen";
    case XCB_CONN_ERROR:
      if (connectErrno != 0) return std::generic_category().message(connectErrno);
      return "the connection failed, or the X server refused it";
    default: return "libxcb error " + std::to_string(error);
  }
}

}  // namespace

void ServeX11Clipboard(const std::string& text, SelectionReport& report) {
  const char* display = std::getenv("DISPLAY");
  int screenNumber = 0;
  errno = 0;
  std::unique_ptr<xcb_connection_t, CloseConnection> connection(xcb_connect(nullptr, &screenNumber));
  int connectErrno = errno;
  xcb_connection_t* c = connection.get();
  if (int error = xcb_connection_has_error(c)) {
    report.Send(SelectionStart::Unreachable,
                "cannot open the X display " + PrintableName(display) + " (" + WhyNotOpened(error, connectErrno) + ")");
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
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &eventMask);
  AskServerTime(c, window);
  Atoms atoms = InternAtoms(c);
  xcb_timestamp_t owned = XCB_CURRENT_TIME;
  switch (TakeSelection(c, window, atoms.clipboard, owned)) {
    case Taken::Ours: break;
    case Taken::KeptByAnother:
      report.Send(SelectionStart::Failed, "another program kept the clipboard: the X display " +
                                              PrintableName(display) + " gave it to another client at each try for " +
                                              std::to_string(ClipboardBounds::X11SelectionTaken.count() / 1000) + " s");
      return;
    case Taken::ConnectionLost: report.Send(SelectionStart::Failed, "the X server closed the connection"); return;
  }
  if (!report.Send(SelectionStart::Serving)) return;

  // Until another client owns it, or the server goes (no event then). The
  // requests the server sent us before it took the selection away come
  // before the SelectionClear: each is answered.
  while (Reply<xcb_generic_event_t> event{xcb_wait_for_event(c)}) {
    uint8_t type = event->response_type & 0x7f;
    if (type == XCB_SELECTION_CLEAR) {
      if (reinterpret_cast<xcb_selection_clear_event_t*>(event.get())->selection != atoms.clipboard) continue;
      LetTheServerTakeInTheLastAnswers(c);
      return;
    }
    if (type != XCB_SELECTION_REQUEST) continue;
    const auto& request = *reinterpret_cast<xcb_selection_request_event_t*>(event.get());
    // Old clients name no property: the target is then the property.
    xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
    bool current = request.time == XCB_CURRENT_TIME || request.time >= owned;
    bool answered = request.selection == atoms.clipboard && current && Answer(c, atoms, request, property, owned, text);
    Notify(c, request, answered ? property : xcb_atom_t{XCB_ATOM_NONE});
  }
}

}  // namespace Platform
