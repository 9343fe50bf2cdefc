// The processes that serve a selection for the program after it ended,
// found by what they run and by their environment (the display they serve),
// so that tests running beside each other see only their own.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace ProcessTest {

// How long a test waits for a serving process to end, or for the one it
// took over from to end. Ending is all these tests assert: the process
// ends as soon as its selection or its display goes, and this leaves room
// for a loaded machine (a sanitizer build beside it) while one that keeps
// serving still fails.
inline constexpr std::chrono::seconds ServingEndBound{10};

// Live processes (not zombies) whose program is `program` and whose
// environment holds the entry `variable` (NAME=value).
std::vector<pid_t> ServingChildren(const std::string& program, const std::string& variable);

// The one that serves now, once the one it took over from has ended (it
// answers its last pastes first): waits until exactly one runs, at most
// bound, and returns those that run then.
std::vector<pid_t> TheServingChild(const std::string& program, const std::string& variable,
                                   std::chrono::milliseconds bound = ServingEndBound);

// Waits until none of them runs, at most bound; true when none does.
bool NoneRunsWithin(const std::string& program, const std::string& variable,
                    std::chrono::milliseconds bound = ServingEndBound);

}  // namespace ProcessTest
