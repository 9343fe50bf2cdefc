// Whose numbers a pid is in. The session bus gives a connection's pid as
// the bus daemon sees it, in the daemon's PID namespace; here it is only
// read where /proc numbers processes the same way, or it could name any
// process of ours.
#pragma once

namespace LinuxNet {

// Whether the bus at the other end of a connected unix socket numbers
// processes as this process's /proc does: /proc is our PID namespace's,
// and the process it calls busPid (the bus's own word for itself) is in
// that namespace and holds the socket's other end. The kernel's record of
// the peer cannot say it alone: it names the process that listened, which
// a daemon that forks has left. False when any of it cannot be shown.
bool BusNumbersAsWeDo(int socket, int busPid);

}  // namespace LinuxNet
