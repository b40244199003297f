#include "report/supervisor.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/connectionstring.h"
#include "core/messages.h"
#include "platform/childprocess.h"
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

// One child process of this program (--child and arguments), the connection string on its
// standard input, its messages as JSON lines on childChannel; a child left behind is killed and
// reaped.
class Child {
 public:
  enum class Event { message, ended, timedOut, interrupted };

  Child(const std::string& program, const std::vector<std::string>& arguments,
        const std::string& input)
      : process_(program, options(program, arguments, input)) {}

  bool started() const { return process_.started(); }

  // The next event; a child that could not be started has ended.
  Event nextEvent(Json& message, Clock::time_point deadline) {
    return started() ? next(message, deadline) : Event::ended;
  }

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
      if (closed_) return Event::ended;
      switch (process_.read(pending_, deadline, interruptPipe[0])) {
        case ChildProcess::Event::timedOut:
          return Event::timedOut;
        case ChildProcess::Event::ended:
          closed_ = true;  // the lines it wrote before are told first
          break;
        case ChildProcess::Event::data:
        case ChildProcess::Event::woken:
          break;
      }
    }
  }

  // Waits for the child's end (its pipe is closed); the wait status.
  int reap() { return process_.reap(); }
  int kill() { return process_.kill(); }

 private:
  static ChildProcess::Options options(const std::string& program,
                                       const std::vector<std::string>& arguments,
                                       const std::string& input) {
    ChildProcess::Options options;
    options.arguments = {program, "--child"};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    // The string goes through the pipe, never into the arguments the process list shows.
    options.input = input + "\n";
    options.channel = childChannel;
    // A driver's chatter on stdout must not go into the report.
    options.outputToError = true;
    options.closeOthers = true;
    return options;
  }

  ChildProcess process_;
  std::string pending_;
  bool closed_ = false;
};

std::string text(const Json& message, const char* key) {
  const auto found = message.find(key);
  return found != message.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// What a child's message is, as its "m" names it (report/child.h).
enum class Kind {
  other,
  call,
  connected,
  environment,
  connectFailed,
  done,
  record,
  begin,
  result,
  stepStarted,
  stepEnded,
  report
};

Kind kindOf(const Json& message) {
  // Looked up in a table, not compared word by word inline: the compiler turns an inline
  // comparison into immediates such as "ment", which lintian takes for a misspelling.
  static constexpr std::pair<std::string_view, Kind> kinds[] = {
      {"call", Kind::call},
      {"connected", Kind::connected},
      {"environment", Kind::environment},
      {"connectFailed", Kind::connectFailed},
      {"done", Kind::done},
      {"record", Kind::record},
      {"begin", Kind::begin},
      {"result", Kind::result},
      {"stepStarted", Kind::stepStarted},
      {"stepEnded", Kind::stepEnded},
      {"report", Kind::report},
  };
  const std::string name = text(message, "m");
  for (const auto& [word, kind] : kinds)
    if (word == name) return kind;
  return Kind::other;
}

std::string inCall(const std::string& call) {
  const std::string function = functionOf(call);
  return function.empty() ? std::string() : " in " + function;
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string noAnswer(int seconds, const std::string& call) {
  return "no answer in " + std::to_string(seconds) + " s" + inCall(call);
}

class SourceRunner {
 public:
  SourceRunner(const std::string& program, const std::string& connectionString,
               const SourcePlan& plan, const RunLimits& limits)
      : program_(program), connectionString_(connectionString), plan_(plan), limits_(limits) {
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
      // A check whose child died could not drop what it made.
      if (going && stranded_) going = dropLeftovers();
      run_.complete = going;
    }
    return std::move(run_);
  }

 private:
  bool connect() {
    Child child(program_, {"environment"}, connectionString_);
    const auto deadline = Clock::now() + std::chrono::seconds(limits_.checkTimeout);
    std::string call;
    bool haveEnvironment = false;
    Json message;
    for (;;) {
      const Child::Event event = child.nextEvent(message, deadline);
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
      const Kind kind = kindOf(message);
      if (kind == Kind::call) {
        call = text(message, "text");
      } else if (kind == Kind::connected) {
        run_.connected = true;
        recordMachine(run_.environment);
      } else if (kind == Kind::environment) {
        run_.environment = environmentFromJson(message.value("environment", Json::object()));
        haveEnvironment = true;
      } else if (kind == Kind::connectFailed) {
        run_.connectDiagnostic = diagnosticFromJson(message.value("diagnostic", Json(nullptr)));
        run_.connectNote = text(message, "note");
      } else if (kind == Kind::done) {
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
      Child child(
          program_,
          {"group", group.name, std::to_string(next), picked, std::to_string(limits_.checkTimeout)},
          connectionString_);
      auto deadline = Clock::now() + std::chrono::seconds(limits_.checkTimeout);
      std::optional<std::size_t> current;  // the check in progress
      CheckResult progress;                // its records as they came
      Clock::time_point began;             // when it began
      std::string call;                    // the last call announced
      bool answered = true;                // whether a record came after it
      bool connected = false;
      bool done = false;
      Json message;
      while (!done) {
        const Child::Event event = child.nextEvent(message, deadline);
        if (event == Child::Event::interrupted) {
          child.kill();
          return false;
        }
        if (event == Child::Event::timedOut || event == Child::Event::ended) {
          const bool hung = event == Child::Event::timedOut;
          const int status = hung ? child.kill() : child.reap();
          stranded_ = stranded_ || (child.started() && connected);
          const std::string what = !child.started() ? "the child process could not be started"
                                   : hung           ? noAnswer(limits_.checkTimeout, call)
                                                    : endingText(status) + inCall(call);
          if (current) {
            // The calls that answered keep their answers; only the one in progress has none.
            if (!answered) progress.calls.push_back({call, false, std::nullopt, {}});
            progress.verdict = Verdict::fault;
            progress.evidence = what;
            progress.seconds = secondsSince(began);
            if (!child.started()) progress.verdict = Verdict::error;
            run_.checks.push_back(std::move(progress));
            next = *current + 1;
          } else if (!connected) {
            run_.groupConnectRefused = true;
            failRest(group, next, "the group's connect: " + what);
            next = group.checks.size();
          } else {
            // Between checks or in the disconnect after the last: nothing to lay it at.
            next = group.checks.size();
          }
          break;
        }
        const Kind kind = kindOf(message);
        if (kind == Kind::call) {
          call = text(message, "text");
          answered = false;
          // The limit is for one call that gives no answer: a check making many is going on.
          deadline = Clock::now() + std::chrono::seconds(limits_.checkTimeout);
        } else if (kind == Kind::record) {
          if (current) progress.calls.push_back(callFromJson(message.value("record", Json())));
          answered = true;
        } else if (kind == Kind::connected) {
          connected = true;
        } else if (kind == Kind::connectFailed) {
          const auto diagnostic = diagnosticFromJson(message.value("diagnostic", Json(nullptr)));
          std::string why = text(message, "note");
          if (diagnostic)
            why = (diagnostic->state.empty() ? "" : "[" + diagnostic->state + "] ") +
                  diagnostic->message;
          run_.groupConnectRefused = true;
          failRest(group, next, "the group's connect failed: " + why);
          next = group.checks.size();
        } else if (kind == Kind::begin) {
          const auto given = message.find("index");
          const std::size_t index = given != message.end() && given->is_number_unsigned()
                                        ? given->get<std::size_t>()
                                        : group.checks.size();
          if (index >= group.checks.size()) continue;
          current = index;
          progress = placeholder(group, index);
          began = Clock::now();
          if (plan_.checkStarted) plan_.checkStarted(progress.id);
          call.clear();
          answered = true;
          deadline = Clock::now() + std::chrono::seconds(limits_.checkTimeout);
        } else if (kind == Kind::result) {
          CheckResult result = checkFromJson(message.value("check", Json::object()));
          if (current) {
            result.calls = std::move(progress.calls);
            result.seconds = secondsSince(began);
          }
          run_.checks.push_back(std::move(result));
          if (current) next = *current + 1;
          current.reset();
          call.clear();
          answered = true;
          deadline = Clock::now() + std::chrono::seconds(limits_.checkTimeout);
        } else if (kind == Kind::done) {
          child.reap();
          next = group.checks.size();
          done = true;
        }
      }
    }
    return true;
  }

  // The checks' scratch objects that crashed or hung checks left, dropped by a child of their
  // own, told nothing and reported nowhere; false when interrupted.
  bool dropLeftovers() {
    Child child(program_, {"cleanup"}, connectionString_);
    const auto deadline = Clock::now() + std::chrono::seconds(limits_.checkTimeout);
    Json message;
    for (;;) {
      const Child::Event event = child.nextEvent(message, deadline);
      if (event == Child::Event::interrupted) {
        child.kill();
        return false;
      }
      if (event == Child::Event::timedOut) {
        child.kill();
        return true;
      }
      if (event == Child::Event::ended) {
        child.reap();
        return true;
      }
    }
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
      const Child::Event event = child.nextEvent(message, deadline);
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
      const Kind kind = kindOf(message);
      if (kind == Kind::stepStarted) {
        Step step;
        step.id = text(message, "id");
        step.operation = text(message, "label");
        for (const Step& known : ended)
          if (known.id == step.id) step = known;
        started = step;
        // The connect is limited as the checks' connects are; a step may take long.
        limit = step.id == "connect" ? limits_.checkTimeout : limits_.stepTimeout;
        deadline = Clock::now() + std::chrono::seconds(limit);
      } else if (kind == Kind::stepEnded) {
        Step step = stepFromJson(message.value("step", Json::object()));
        bool replaced = false;
        for (Step& known : ended)
          if (known.id == step.id) {
            known = step;
            replaced = true;
          }
        if (!replaced) ended.push_back(step);
        started.reset();
      } else if (kind == Kind::report) {
        reported = true;
        run_.timing = sourceReportFromJson(message.value("report", Json::object()));
        run_.timing.connectionString = run_.connectionString;
      } else if (kind == Kind::done) {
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
      step->note = why;
    } else {
      // Between steps: nothing to lay it at but the process.
      Step step;
      step.id = "timingProcess";
      step.operation = "kalvar-report";
      step.qualifier = "the timed steps' process, after the last step shown";
      step.kind = StepKind::text;
      step.outcome = Outcome::failed;
      step.note = why;
      timing.steps.push_back(std::move(step));
    }
    timing.driverName = run_.environment.driverName;
    timing.driverVersion = run_.environment.driverVersion;
  }

  std::string program_;
  std::string connectionString_;
  SourcePlan plan_;
  RunLimits limits_;
  SourceRun run_;
  // A check's child ended before the check did, or a group's child before its disconnect.
  bool stranded_ = false;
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
