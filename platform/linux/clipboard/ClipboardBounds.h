// Every bound on what the clipboard waits for, in one place. docs/linux.md's
// table of bounds is checked against Documented below by a unit test.
#pragma once

#include <chrono>

#include "DocumentedBound.h"

namespace Platform::ClipboardBounds {

using std::chrono::milliseconds;

// From the start of the serving process to its word that it holds the
// selection: loading, a connect, a few round trips to the display server.
inline constexpr milliseconds SelectionAnswer{3000};
// The helpers hand the selection to a child of their own and exit at once.
inline constexpr milliseconds Helper{5000};
// A serving process that answered it does not serve, to end.
inline constexpr milliseconds AnsweredProcessEnd{1000};
// One Wayland paste, from its request to its last byte: a reader that
// stops reading is dropped then, and the other pastes go on meanwhile.
inline constexpr milliseconds WaylandPaste{5000};
// The X server, to take in the last answers before the serving process
// disconnects.
inline constexpr milliseconds X11LastAnswers{1000};
// Another X client taking the selection at the moment we ask for it keeps
// it (its time is later): asked again with a fresh time, a pause between
// tries, until this runs out. Well inside SelectionAnswer, so that the run
// hears why. 30 runs started at once took it within a few tries.
inline constexpr milliseconds X11SelectionTaken{2000};
inline constexpr milliseconds X11SelectionRetryPause{10};

// Each bound above by the wait docs/linux.md's table names it with.
using Platform::DocumentedBound;
inline constexpr DocumentedBound Documented[] = {
    {"the clipboard helper (`-p`)", Helper},
    {"the X display or Wayland compositor handing the selection to the serving process (`-p`)", SelectionAnswer},
    {"a serving process that does not serve, to end (`-p`)", AnsweredProcessEnd},
    {"one Wayland paste, to its last byte (the serving process)", WaylandPaste},
    {"the X server taking in the last answers, when another client copied (the serving process)", X11LastAnswers},
    {"the X selection, asked for again while other clients take it at the same moment (the serving process)",
     X11SelectionTaken},
};

}  // namespace Platform::ClipboardBounds
