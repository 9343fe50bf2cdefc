/*
 * Owns the run's main context from construction, and keeps left-behind calls alive until
 * SessionEnd deletes the session.
 */
#include "Session.h"

#include "BoundedCall.h"
#include "NetCalls.h"

namespace LinuxNet {

Session::Session() : context_(g_main_context_new()) {}
Session::~Session() = default;

void Session::LeaveBehind(std::unique_ptr<PendingCall> call) { leftBehind_.push_back(std::move(call)); }

RunSession StartSession() { return RunSession(new Session()); }
void SessionEnd::operator()(Session* session) const { delete session; }

}  // namespace LinuxNet
