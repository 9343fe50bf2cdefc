// The child process that serves a selection after the program ends, as
// xclip and wl-copy do: started with fork, it tells its parent once whether
// it holds the selection, then serves it on its own.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

namespace Platform {

enum class SelectionStart {
  Serving,       // it holds the selection and serves it
  NoConnection,  // the session's display could not be reached at all
  Failed,        // reached, but the selection could not be taken
};

struct SelectionAnswer {
  SelectionStart start = SelectionStart::Failed;
  std::string reason;  // for Failed and NoConnection
};

// The child's one message to its parent; sending closes the channel.
class SelectionReport {
 public:
  SelectionReport(int fd, pid_t parent) : fd_(fd), parent_(parent) {}
  // False when the parent is gone (the run was interrupted): the child then
  // gives up the selection instead of serving it.
  bool Send(SelectionStart start, const std::string& reason = {});

 private:
  int fd_;
  pid_t parent_;
};

// Runs serve in a child that holds no descriptor of ours (its standard
// streams are /dev/null), sits in a session of its own with SIGHUP ignored,
// and ends when serve returns. Returns the child's answer; one that does
// not come within bound ends the child, and throws, naming what.
SelectionAnswer StartSelectionChild(const std::function<void(SelectionReport&)>& serve, std::chrono::milliseconds bound,
                                    const std::string& what);

}  // namespace Platform
