// kalvar-report over check groups of the tests' own, which crash, hang, throw and fault on
// purpose in the battery's own code: what the framework does with each, whatever the driver.
// A check that hangs does so only on a database whose file name holds "hang", so that one data
// source of a run can hang while the others go on.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "report/report.h"

namespace {

using kalvar::conformance::Check;
using kalvar::conformance::CheckGroup;
using kalvar::conformance::CheckRun;

std::string databaseName(CheckRun& run) {
  char name[1024] = {};
  SQLSMALLINT length = 0;
  run.call("SQLGetInfo(SQL_DATABASE_NAME)", SQL_HANDLE_DBC, run.connection(), [&] {
    return SQLGetInfo(run.connection(), SQL_DATABASE_NAME, name, sizeof name - 1, &length);
  });
  return name;
}

std::string commandLineOf(const std::string& process) {
  std::ifstream in("/proc/" + process + "/cmdline", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string line = text.str();
  for (char& c : line)
    if (c == 0) c = ' ';
  return line;
}

const std::vector<CheckGroup>& testGroups() {
  static const std::vector<CheckGroup> groups = {
      {"selftest",
       "The framework's own cases",
       {
           {"passes", "SQLGetInfo: answers SQL_DATABASE_NAME",
            [](CheckRun& run) {
              databaseName(run);
              run.pass();
            }},
           {"crashes", "SQLGetData: a crash in the call",
            [](CheckRun& run) {
              // The call and the note before the crash keep what they had.
              run.note("the database: " + databaseName(run));
              run.call("SQLGetData(1, SQL_C_CHAR, 16)", SQL_HANDLE_DBC, run.connection(), [] {
                raise(SIGSEGV);
                return SQL_SUCCESS;
              });
              run.pass();
            }},
           {"aborts", "SQLFetch: an abort in the call",
            [](CheckRun& run) {
              run.call("SQLFetch", SQL_HANDLE_DBC, run.connection(),
                       []() -> SQLRETURN { abort(); });
            }},
           {"faults", "SQLGetData: a guard byte changed",
            [](CheckRun& run) { run.fault("wrote 3 bytes past the buffer of 16\nsecond line"); }},
           {"longEvidence", "SQLGetData: bytes shown whole",
            [](CheckRun& run) {
              std::string bytes = "the bytes read:";
              for (int i = 0; i < 100; ++i) bytes += " 4b";
              run.fault(bytes);
            }},
           {"managerFaults", "SQLGetDiagRec: an answer of the driver manager's",
            [](CheckRun& run) {
              run.faultOfDriverManager("the driver manager answered <SQL_ERROR> & left no record");
            }},
           {"declines", "SQLGetFunctions: a function the driver declines",
            [](CheckRun& run) { run.unsupported("SQLBrowseConnect: IM001\nthe driver has none"); }},
           {"throws", "SQLExecDirect: the check's own code throws",
            [](CheckRun&) { throw std::runtime_error("no memory for the rowset"); }},
           {"undecided", "SQLExecDirect: the check forgets its verdict", [](CheckRun&) {}},
           {"commandLine", "kalvar-report: no connection string in a process's arguments",
            [](CheckRun& run) {
              run.pass(commandLineOf("self") +
                       "| parent: " + commandLineOf(std::to_string(getppid())));
            }},
           {"afterCrash", "SQLGetInfo: the group goes on after a crash",
            [](CheckRun& run) {
              databaseName(run);
              run.pass();
            }},
       }},
      {"hang",
       "A check that never ends on a database named for it",
       {
           {"never", "SQLFetchScroll: a call that never returns",
            [](CheckRun& run) {
              const std::string name = databaseName(run);
              if (name.find("hang") == std::string::npos) return run.pass();
              // Where the test can find the child to see it gone.
              std::ofstream(name + ".pid") << getpid() << "\n";
              run.call("SQLFetchScroll(SQL_FETCH_NEXT, 0)", SQL_HANDLE_DBC, run.connection(),
                       []() -> SQLRETURN {
                         for (;;) pause();
                       });
            }},
           {"next", "SQLGetInfo: the check after the hang runs in a new child",
            [](CheckRun& run) {
              databaseName(run);
              run.pass(std::to_string(getpid()));
            }},
           {"slowCalls", "SQLFetch: many calls, each answered, longer than the limit together",
            [](CheckRun& run) {
              const bool slow = databaseName(run).find("slow") != std::string::npos;
              for (int i = 0; i < 4; ++i)
                run.call("SQLFetch", SQL_HANDLE_DBC, SQL_NULL_HANDLE, [slow]() -> SQLRETURN {
                  if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(800));
                  return SQL_SUCCESS;
                });
              run.pass("four calls answered");
            }},
       }},
  };
  return groups;
}

}  // namespace

int main(int argc, char** argv) { return kalvar::report::reportMain(argc, argv, testGroups()); }
