// A child process and the pipes to it: a program started afresh (never a bare fork: the parent
// may have threads), given text on its standard input, heard on a descriptor of its own, and
// killed and reaped when it is dropped.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace kalvar {

class ChildProcess {
 public:
  using Clock = std::chrono::steady_clock;

  struct Options {
    std::vector<std::string> arguments;    // argv, the program's own name first
    std::vector<std::string> environment;  // "NAME=value" each; the parent's own when empty
    // Written to its standard input, which is then closed; standard input is the parent's when
    // none.
    std::optional<std::string> input;
    int channel = 3;  // the child's descriptor that the parent hears
    // The child's standard output goes to the parent's standard error: what it prints there is
    // kept out of what the parent writes.
    bool outputToError = false;
    // Every descriptor above channel is closed in the child.
    bool closeOthers = false;
  };

  ChildProcess(const std::string& program, Options options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Whether it was started, whether or not it has ended since.
  bool started() const { return started_; }

  enum class Event {
    data,      // bytes were appended
    ended,     // the channel is closed: the child has ended, or closed it
    timedOut,  // the deadline came first
    woken,     // wake became readable
  };
  // Appends what the child writes on its channel to into, waiting for it until deadline; wake is
  // a descriptor whose readability ends the wait (-1 for none).
  Event read(std::string& into, Clock::time_point deadline, int wake = -1);

  // Waits for the child's end; its wait status.
  int reap();
  // Ends it with SIGKILL and reaps it; its wait status.
  int kill();

 private:
  pid_t pid_ = -1;
  bool started_ = false;
  int channel_ = -1;
  int status_ = 0;
};

}  // namespace kalvar
