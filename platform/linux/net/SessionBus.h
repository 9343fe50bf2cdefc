// The session's bus connection and the bus's own calls: whether a name has
// an owner, the process behind a connection, asking for a name and giving
// it back. Every call is bounded (Bounds::BusConnect, Bounds::BusCall); one
// that runs out stalls the session for the run.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <optional>
#include <string>

#include "GioError.h"
#include "Session.h"

namespace LinuxNet {

// Connects the session to its bus the first time; later calls answer at once.
GioError ConnectBus(Session& session);

// A method call on the connected bus, its timeout ours; reply is set when
// the call succeeds.
GioError CallBus(Session& session, const char* name, const char* path, const char* interface, const char* method,
                 GVariant* parameters, const GVariantType* replyType, GVariant** reply);

// Whether a well-known name has an owner now.
GioError NameHasOwner(Session& session, const char* name, bool& owned);

// The process behind a connection of the session bus (a mount's backend is
// the bus name the mount list gives); nullopt when the bus cannot tell, or
// when the bus is not shown to number processes as this process's /proc
// does (a bus in another PID namespace).
std::optional<int> ConnectionPid(Session& session, const std::string& busName);

// A well-known name of the session bus, asked for in the queue and waited
// for up to wait; the bus gives it back when the process ends, however it
// ends. No other user can connect to a user's session bus.
enum class NameRequest { Owned, Busy, NoBus };
NameRequest OwnName(Session& session, const std::string& name, std::chrono::milliseconds wait);
void DisownName(Session& session, const std::string& name);

}  // namespace LinuxNet
