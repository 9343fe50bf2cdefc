// The serving child's one message to its parent: whether it holds the
// selection. Used on both sides of the clipboard module.
#pragma once

#include <sys/types.h>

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
  // For the clipboard module, which answers through a report of its own.
  int fd() const { return fd_; }
  pid_t parent() const { return parent_; }

 private:
  int fd_;
  pid_t parent_;
};

}  // namespace Platform
