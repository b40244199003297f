// The platform's child process: what it is given arrives, what it writes on its channel is heard
// until it ends, a deadline or a wake ends the wait, and one left running is killed and reaped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "platform/childprocess.h"

namespace kalvar {
namespace {

ChildProcess::Options shell(const std::string& script) {
  ChildProcess::Options options;
  options.arguments = {"sh", "-c", script};
  return options;
}

// Everything the child writes until its channel closes.
std::string heardToTheEnd(ChildProcess& child) {
  std::string heard;
  const auto deadline = ChildProcess::Clock::now() + std::chrono::seconds(60);
  while (child.read(heard, deadline) == ChildProcess::Event::data) {
  }
  return heard;
}

TEST(ChildProcess, HearsWhatItIsGivenBackOnItsChannelAndItsEnd) {
  ChildProcess::Options options = shell("cat >&3; echo done >&3; echo chatter; exit 7");
  options.input = "the connection string\n";
  options.outputToError = true;
  ChildProcess child("/bin/sh", options);
  ASSERT_TRUE(child.started());
  EXPECT_EQ(heardToTheEnd(child), "the connection string\ndone\n");
  const int status = child.reap();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_TRUE(child.started()) << "a child that has ended was still started";
}

TEST(ChildProcess, ADescriptorOfTheParentsIsClosedInTheChildOnRequest) {
  // A descriptor left open across exec, as a driver's socket may be.
  const int kept = fcntl(STDERR_FILENO, F_DUPFD, 20);
  ASSERT_GE(kept, 20);
  for (const bool closeOthers : {false, true}) {
    ChildProcess::Options options = shell("if [ -e /proc/self/fd/" + std::to_string(kept) +
                                          " ]; then echo open >&3; " + "else echo closed >&3; fi");
    options.closeOthers = closeOthers;
    ChildProcess child("/bin/sh", options);
    EXPECT_EQ(heardToTheEnd(child), closeOthers ? "closed\n" : "open\n");
  }
  close(kept);
}

TEST(ChildProcess, ADeadlineOrAWakeEndsTheWaitAndADroppedChildIsKilled) {
  pid_t pid = 0;
  {
    ChildProcess child("/bin/sh", shell("echo $$ >&3; exec sleep 600"));
    std::string heard;
    EXPECT_EQ(child.read(heard, ChildProcess::Clock::now() + std::chrono::seconds(60)),
              ChildProcess::Event::data);
    pid = std::stoi(heard);
    // It writes nothing more: the deadline ends the wait, and so does a readable wake.
    EXPECT_EQ(child.read(heard, ChildProcess::Clock::now() + std::chrono::milliseconds(100)),
              ChildProcess::Event::timedOut);
    int wake[2];
    ASSERT_EQ(pipe(wake), 0);
    ASSERT_EQ(write(wake[1], "x", 1), 1);
    EXPECT_EQ(child.read(heard, ChildProcess::Clock::now() + std::chrono::seconds(60), wake[0]),
              ChildProcess::Event::woken);
    close(wake[0]);
    close(wake[1]);
    ASSERT_EQ(kill(pid, 0), 0);
  }
  EXPECT_NE(kill(pid, 0), 0) << "the dropped child " << pid << " is still there";

  // A program that cannot be run is refused by posix_spawn, or (as POSIX allows, and as under
  // valgrind, which runs it as fork and exec) started and ended at once with status 127.
  ChildProcess missing("/nonexistent/program", shell(""));
  EXPECT_EQ(heardToTheEnd(missing), "");
  if (missing.started()) {
    const int status = missing.reap();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 127) << status;
  }
}

}  // namespace
}  // namespace kalvar
