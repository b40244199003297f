#include "platform/childprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/filewrite.h"

extern char** environ;

namespace kalvar {

namespace {

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> list;
  for (std::string& text : texts) list.push_back(text.data());
  list.push_back(nullptr);
  return list;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, Options options) {
  int heard[2];
  if (::pipe2(heard, O_CLOEXEC) != 0) return;
  int given[2] = {-1, -1};
  if (options.input && ::pipe2(given, O_CLOEXEC) != 0) {
    ::close(heard[0]);
    ::close(heard[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.input) posix_spawn_file_actions_adddup2(&actions, given[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, heard[1], options.channel);
  if (options.outputToError)
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  if (options.closeOthers) posix_spawn_file_actions_addclosefrom_np(&actions, options.channel + 1);
  auto argv = pointers(options.arguments);
  auto envp = pointers(options.environment);
  pid_t child = -1;
  const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(),
                                    options.environment.empty() ? environ : envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(heard[1]);
  if (options.input) ::close(given[0]);
  if (spawned != 0) {
    ::close(heard[0]);
    if (options.input) ::close(given[1]);
    return;
  }
  pid_ = child;
  started_ = true;
  channel_ = heard[0];
  if (options.input) {
    // A child that ends before reading it makes this write fail (EPIPE, the signal ignored by
    // the caller or not): its ending tells the rest.
    writeAll(given[1], *options.input);
    ::close(given[1]);
  }
}

ChildProcess::~ChildProcess() {
  kill();
  if (channel_ >= 0) ::close(channel_);
}

ChildProcess::Event ChildProcess::read(std::string& into, Clock::time_point deadline, int wake) {
  for (;;) {
    if (channel_ < 0) return Event::ended;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return Event::timedOut;
    pollfd fds[2] = {{channel_, POLLIN, 0}, {wake, POLLIN, 0}};
    const int ready = ::poll(fds, wake >= 0 ? 2 : 1, static_cast<int>(left));
    if (ready < 0 && errno != EINTR) return Event::ended;
    if (ready <= 0) continue;
    if (wake >= 0 && fds[1].revents) return Event::woken;
    char buffer[65536];
    const ssize_t got = ::read(channel_, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
      return Event::data;
    }
    if (got < 0 && errno == EINTR) continue;
    ::close(channel_);
    channel_ = -1;
    return Event::ended;
  }
}

int ChildProcess::reap() {
  if (pid_ <= 0) return status_;
  while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return status_;
}

int ChildProcess::kill() {
  if (pid_ > 0) ::kill(pid_, SIGKILL);
  return reap();
}

}  // namespace kalvar
