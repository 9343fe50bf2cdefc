// Waiting for a child process to end, with a bound.
#pragma once

#include <sys/types.h>

#include <chrono>

namespace Platform {

// True, with its wait status, when the child pid ended within bound; false
// when it still runs (it is left running). Waits on a pidfd, not a sleep loop.
// Throws std::system_error naming the call that failed.
bool WaitForChild(pid_t pid, std::chrono::milliseconds bound, int& status);

// Ends the child (and its process group when it leads one) and reaps it.
void EndChild(pid_t pid);

}  // namespace Platform
