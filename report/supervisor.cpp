#include "report/supervisor.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include "core/connectionstring.h"
#include "core/messages.h"
#include "report/child.h"
#include "report/environment.h"
#include "report/wire.h"

namespace kalvar::report {

namespace {

using Clock = std::chrono::steady_clock;
using conformance::CheckResult;
using conformance::Verdict;

volatile std::sig_atomic_t interruptSignal = 0;
int interruptPipe[2] = {-1, -1};

void onInterrupt(int signal) {
  interruptSignal = signal;
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = write(interruptPipe[1], &byte, 1);
}

// One child process, its pipe, and its end: a child left behind is killed and reaped.
class Child {
 public:
  enum class Event { message, ended, timedOut, interrupted };

  Child(const std::string& program, const std::vector<std::string>& arguments,
        const std::string& input) {
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return;
    if (pipe2(out, O_CLOEXEC) != 0) {
      close(in[0]);
      close(in[1]);
      return;
    }
    std::vector<std::string> all{program, "--child"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      // Only async-signal-safe calls from here to exec. A driver's chatter on stdout must not
      // go into the report: the child's stdout is the parent's stderr.
      dup2(in[0], 0);
      dup2(out[1], childChannel);
      dup2(2, 1);
      close_range(childChannel + 1, ~0U, 0);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    out_ = out[0];
    if (pid_ < 0) {
      close(in[1]);
      return;
    }
    started_ = true;
    // The string goes through the pipe; a child that dies before reading it gets EPIPE, which
    // is ignored: its ending tells the rest.
    const std::string line = input + "\n";
    std::size_t done = 0;
    while (done < line.size()) {
      const ssize_t written = write(in[1], line.data() + done, line.size() - done);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) break;
      done += static_cast<std::size_t>(written);
    }
    close(in[1]);
  }

  ~Child() {
    kill();
    if (out_ >= 0) close(out_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return started_; }

  // The next message, waiting until deadline at most.
  Event next(Json& message, Clock::time_point deadline) {
    for (;;) {
      const auto newline = pending_.find('\n');
      if (newline != std::string::npos) {
        message = Json::parse(pending_.substr(0, newline), nullptr, false);
        pending_.erase(0, newline + 1);
        if (message.is_discarded() || !message.is_object()) continue;
        return Event::message;
      }
      if (interruptSignal) return Event::interrupted;
      if (out_ < 0) return Event::ended;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return Event::timedOut;
      pollfd fds[2] = {{out_, POLLIN, 0}, {interruptPipe[0], POLLIN, 0}};
      const int ready = poll(fds, interruptPipe[0] >= 0 ? 2 : 1, static_cast<int>(left));
      if (ready < 0 && errno != EINTR) return Event::ended;
      if (ready <= 0) continue;
      if (fds[0].revents) {
        char buffer[65536];
        const ssize_t got = read(out_, buffer, sizeof buffer);
        if (got > 0) {
          pending_.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
          close(out_);
          out_ = -1;
        }
      }
    }
  }

  // Waits for the child's end (its pipe is closed); the wait status.
  int reap() {
    if (pid_ <= 0) return status_;
    while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status_;
  }

  int kill() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    return reap();
  }

 private:
  pid_t pid_ = -1;
  bool started_ = false;
  int out_ = -1;
  int status_ = 0;
  std::string pending_;
};

std::string text(const Json& message, const char* key) {
  const auto found = message.find(key);
  return found != message.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::string inCall(const std::string& call) {
  const std::string function = functionOf(call);
  return function.empty() ? std::string() : " in " + function;
}

std::string noAnswer(int seconds, const std::string& call) {
  return "no answer in " + std::to_string(seconds) + " s" + inCall(call);
}

class SourceRunner {
 public:
  SourceRunner(const std::string& program, const std::string& connectionString,
               const SourcePlan& plan, const RunLimits& limits)
      : program_(program), connectionString_(connectionString), plan_(plan), limits_(limits) {
    for (const auto& attribute : parseConnectionString(connectionString))
      if (isPasswordKeyword(attribute.keyword) && !attribute.value.empty())
        passwords_.push_back(attribute.value);
    run_.connectionString = maskPasswords(connectionString);
  }

  SourceRun run() {
    const bool connected = connect();
    if (!connected && plan_.timing) {
      // The timing table shows the connect that failed, as the window's log would.
      Step step;
      step.id = "connect";
      step.operation = opConnect;
      step.outcome = Outcome::failed;
      step.diagnostic = run_.connectDiagnostic;
      step.note = run_.connectDiagnostic ? std::string() : run_.connectFailure();
      run_.timing.connectionString = run_.connectionString;
      run_.timing.steps.push_back(std::move(step));
    }
    if (connected) {
      // The timed steps first: they find the data source as the user left it (test tables of
      // an earlier run, which they drop), and time the driver before the checks have worked it.
      bool going = !plan_.timing || runTiming();
      for (const conformance::CheckGroup& group : plan_.groups)
        if (going) going = runGroup(group);
      run_.complete = going;
    }
    return std::move(run_);
  }

 private:
  std::string clean(const std::string& value) const { return withoutPasswords(value, passwords_); }

  bool connect() {
    Child child(program_, {"environment"}, connectionString_);
    const auto deadline = Clock::now() + std::chrono::seconds(limits_.checkTimeout);
    std::string call;
    bool haveEnvironment = false;
    Json message;
    for (;;) {
      const Child::Event event =
          child.started() ? child.next(message, deadline) : Child::Event::ended;
      if (event == Child::Event::interrupted) {
        child.kill();
        run_.connectNote = "the run was interrupted while connecting";
        return false;
      }
      if (event == Child::Event::timedOut) {
        child.kill();
        if (run_.connected) {
          // Connected, and then no answer to the facts asked: the checks may still run.
          if (!haveEnvironment)
            run_.environment.driverLibraryNote =
                "the environment is not known: " + noAnswer(limits_.checkTimeout, call);
          return true;
        }
        run_.connectNote = noAnswer(limits_.checkTimeout, call);
        run_.complete = true;
        return false;
      }
      if (event == Child::Event::ended) {
        const int status = child.reap();
        if (!run_.connected && run_.connectNote.empty() && !run_.connectDiagnostic)
          run_.connectNote = child.started() ? endingText(status) + inCall(call)
                                             : "the child process could not be started";
        if (run_.connected && !haveEnvironment)
          run_.environment.driverLibraryNote =
              "the environment is not known: its child " + endingText(status) + inCall(call);
        run_.complete = true;
        return run_.connected;
      }
      const std::string kind = text(message, "m");
      if (kind == "call") {
        call = text(message, "text");
      } else if (kind == "connected") {
        run_.connected = true;
        recordMachine(run_.environment);
      } else if (kind == "environment") {
        run_.environment = environmentFromJson(message.value("environment", Json::object()));
        haveEnvironment = true;
      } else if (kind == "connectFailed") {
        run_.connectDiagnostic = diagnosticFromJson(message.value("diagnostic", Json(nullptr)));
        if (run_.connectDiagnostic)
          run_.connectDiagnostic->message = clean(run_.connectDiagnostic->message);
        run_.connectNote = clean(text(message, "note"));
      } else if (kind == "done") {
        child.reap();
        run_.complete = true;
        return run_.connected;
      }
    }
  }

  CheckResult placeholder(const conformance::CheckGroup& group, std::size_t index) const {
    CheckResult result;
    result.id = std::string(group.name) + "." + group.checks[index].name;
    result.group = group.name;
    result.rule = group.checks[index].rule;
    return result;
  }

  // Every check of the group from first on gets the verdict error for why.
  void failRest(const conformance::CheckGroup& group, std::size_t first, const std::string& why) {
    for (std::size_t index = first; index < group.checks.size(); ++index) {
      CheckResult result = placeholder(group, index);
      result.verdict = Verdict::error;
      result.evidence = why;
      run_.checks.push_back(std::move(result));
    }
  }

  // A new child from the check after one that took its child down; false when interrupted.
  bool runGroup(const conformance::CheckGroup& group) {
    std::size_t next = 0;
    while (next < group.checks.size()) {
      // The child finds the group by its name and the checks picked by theirs.
      std::string picked;
      for (const conformance::Check& check : group.checks)
        picked += (picked.empty() ? "" : ",") + std::string(check.name);
      Child child(program_, {"group", group.name, std::to_string(next), picked}, connectionString_);
      auto deadline = Clock::now() + std::chrono::seconds(limits_.checkTimeout);
      std::optional<std::size_t> current;  // the check in progress
      CheckResult progress;                // its calls as announced
      std::string call;
      bool connected = false;
      bool done = false;
      Json message;
      while (!done) {
        const Child::Event event =
            child.started() ? child.next(message, deadline) : Child::Event::ended;
        if (event == Child::Event::interrupted) {
          child.kill();
          return false;
        }
        if (event == Child::Event::timedOut || event == Child::Event::ended) {
          const bool hung = event == Child::Event::timedOut;
          const int status = hung ? child.kill() : child.reap();
          const std::string what = !child.started() ? "the child process could not be started"
                                   : hung           ? noAnswer(limits_.checkTimeout, call)
                                                    : endingText(status) + inCall(call);
          if (current) {
            progress.verdict = Verdict::fault;
            progress.evidence = clean(what);
            if (!child.started()) progress.verdict = Verdict::error;
            run_.checks.push_back(std::move(progress));
            next = *current + 1;
          } else if (!connected) {
            failRest(group, next, "the group's connect: " + clean(what));
            next = group.checks.size();
          } else {
            // Between checks or in the disconnect after the last: nothing to lay it at.
            next = group.checks.size();
          }
          break;
        }
        const std::string kind = text(message, "m");
        if (kind == "call") {
          call = text(message, "text");
          if (current) progress.calls.push_back(clean(call) + " -> (no answer)");
        } else if (kind == "connected") {
          connected = true;
        } else if (kind == "connectFailed") {
          const auto diagnostic = diagnosticFromJson(message.value("diagnostic", Json(nullptr)));
          std::string why = text(message, "note");
          if (diagnostic)
            why = (diagnostic->state.empty() ? "" : "[" + diagnostic->state + "] ") +
                  diagnostic->message;
          failRest(group, next, "the group's connect failed: " + clean(why));
          next = group.checks.size();
        } else if (kind == "begin") {
          const std::size_t index = message.value("index", group.checks.size());
          if (index >= group.checks.size()) continue;
          current = index;
          progress = placeholder(group, index);
          if (plan_.checkStarted) plan_.checkStarted(progress.id);
          call.clear();
          deadline = Clock::now() + std::chrono::seconds(limits_.checkTimeout);
        } else if (kind == "result") {
          CheckResult result = checkFromJson(message.value("check", Json::object()));
          result.evidence = clean(result.evidence);
          for (std::string& line : result.calls) line = clean(line);
          run_.checks.push_back(std::move(result));
          if (current) next = *current + 1;
          current.reset();
          call.clear();
          deadline = Clock::now() + std::chrono::seconds(limits_.checkTimeout);
        } else if (kind == "done") {
          child.reap();
          next = group.checks.size();
          done = true;
        }
      }
    }
    return true;
  }

  bool runTiming() {
    run_.timingRan = true;
    Child child(program_, {"timing", std::to_string(plan_.rounds)}, connectionString_);
    auto deadline = Clock::now() + std::chrono::seconds(limits_.checkTimeout);
    std::vector<Step> ended;  // the steps as each last ended, kept should the child die
    std::optional<Step> started;
    int limit = limits_.checkTimeout;
    bool reported = false;
    Json message;
    for (;;) {
      const Child::Event event =
          child.started() ? child.next(message, deadline) : Child::Event::ended;
      if (event == Child::Event::interrupted) {
        child.kill();
        if (!reported) run_.timing = SourceReport();
        keepSteps(ended, started, "the run was interrupted in this step");
        return false;
      }
      if (event == Child::Event::timedOut || event == Child::Event::ended) {
        const bool hung = event == Child::Event::timedOut;
        const int status = hung ? child.kill() : child.reap();
        std::string what = !child.started() ? "the child process could not be started"
                           : hung           ? "no answer in " + std::to_string(limit) + " s"
                                            : endingText(status);
        if (reported)
          started.reset();  // after its report: in the disconnect or the end of the process
        else
          run_.timing = SourceReport();
        keepSteps(ended, started, what);
        return true;
      }
      const std::string kind = text(message, "m");
      if (kind == "stepStarted") {
        Step step;
        step.id = text(message, "id");
        step.operation = text(message, "label");
        for (const Step& known : ended)
          if (known.id == step.id) step = known;
        started = step;
        // The connect is limited as the checks' connects are; a step may take long.
        limit = step.id == "connect" ? limits_.checkTimeout : limits_.stepTimeout;
        deadline = Clock::now() + std::chrono::seconds(limit);
      } else if (kind == "stepEnded") {
        Step step = stepFromJson(message.value("step", Json::object()));
        bool replaced = false;
        for (Step& known : ended)
          if (known.id == step.id) {
            known = step;
            replaced = true;
          }
        if (!replaced) ended.push_back(step);
        started.reset();
      } else if (kind == "report") {
        reported = true;
        run_.timing = sourceReportFromJson(message.value("report", Json::object()));
        run_.timing.connectionString = run_.connectionString;
      } else if (kind == "done") {
        child.reap();
        return true;
      }
    }
  }

  // The steps that ended (unless the child's report came), and the one in progress failed for
  // why: what a child that did not finish leaves.
  void keepSteps(const std::vector<Step>& ended, const std::optional<Step>& started,
                 const std::string& why) {
    SourceReport& timing = run_.timing;
    if (timing.steps.empty()) {
      timing.connectionString = run_.connectionString;
      timing.connected = true;
      for (const Step& step : ended) timing.steps.push_back(step);
    }
    if (started) {
      Step* step = nullptr;
      for (Step& known : timing.steps)
        if (known.id == started->id) step = &known;
      if (!step) {
        timing.steps.push_back(*started);
        step = &timing.steps.back();
      }
      step->outcome = Outcome::failed;
      step->diagnostic.reset();
      step->note = clean(why);
    } else {
      // Between steps: nothing to lay it at but the process.
      Step step;
      step.id = "timingProcess";
      step.operation = "kalvar-report";
      step.qualifier = "the timed steps' process, after the last step shown";
      step.kind = StepKind::text;
      step.outcome = Outcome::failed;
      step.note = clean(why);
      timing.steps.push_back(std::move(step));
    }
    timing.driverName = run_.environment.driverName;
    timing.driverVersion = run_.environment.driverVersion;
  }

  std::string program_;
  std::string connectionString_;
  SourcePlan plan_;
  RunLimits limits_;
  std::vector<std::string> passwords_;
  SourceRun run_;
};

}  // namespace

void installInterruptHandlers() {
  if (interruptPipe[0] < 0 && pipe2(interruptPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    interruptPipe[0] = interruptPipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A child that dies before reading its connection string must not take the parent along.
  std::signal(SIGPIPE, SIG_IGN);
}

int interruptedBy() { return interruptSignal; }

std::string endingText(int waitStatus) {
  if (WIFSIGNALED(waitStatus)) {
    const int signal = WTERMSIG(waitStatus);
    const char* name = sigabbrev_np(signal);
    return std::string("crashed (") +
           (name ? std::string("SIG") + name : "signal " + std::to_string(signal)) + ")";
  }
  if (WIFEXITED(waitStatus)) return "exited with status " + std::to_string(WEXITSTATUS(waitStatus));
  return "ended";
}

std::string functionOf(const std::string& call) {
  // An ODBC call by its function's name; anything else announced (an operation of the window's
  // communicator, which makes many calls) by its whole first line.
  if (call.starts_with("SQL")) return call.substr(0, call.find_first_of("( "));
  return call.substr(0, call.find('\n'));
}

SourceRun runSource(const std::string& program, const std::string& connectionString,
                    const SourcePlan& plan, const RunLimits& limits) {
  return SourceRunner(program, connectionString, plan, limits).run();
}

}  // namespace kalvar::report
