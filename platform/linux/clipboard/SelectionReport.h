// The serving child's one message to its parent: whether it holds the
// selection. Used on both sides: the run and condivo-clipboard.
#pragma once

#include <sys/types.h>

#include <string>

namespace Platform {

enum class SelectionStart : char {
  Serving,      // it holds the selection and serves it
  Unreachable,  // no display server answers to the session's name
  Unsupported,  // reached, but it offers no way for us to serve it
  Failed,       // reached, but the selection could not be taken
};

struct SelectionAnswer {
  SelectionStart start = SelectionStart::Failed;
  std::string reason;  // for all but Serving
};

// The child's one message to its parent; sending closes the channel.
class SelectionReport {
 public:
  SelectionReport(int fd, pid_t parent) : fd_(fd), parent_(parent) {}
  SelectionReport(const SelectionReport&) = delete;
  SelectionReport& operator=(const SelectionReport&) = delete;
  // False when the parent is gone (the run was interrupted): the child then
  // gives up the selection instead of serving it.
  bool Send(SelectionStart start, const std::string& reason = {});

 private:
  int fd_;
  pid_t parent_;
};

}  // namespace Platform
