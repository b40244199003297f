// The parent's side of the child processes: each data source's connect, check groups and timed
// steps run in children, and a child that crashes or stops answering becomes a finding.
#pragma once

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "conformance/check.h"
#include "report/sourcerun.h"

namespace kalvar::report {

struct RunLimits {
  int checkTimeout = 60;  // seconds for a check, and for the connect of a source
  int stepTimeout = 600;  // seconds for a timed step (a fill of 100000 rows on a slow server)
};

struct SourcePlan {
  std::vector<conformance::CheckGroup> groups;  // in the order they run, the checks picked
  bool timing = true;
  int rounds = 1;
  // Told the id of each check as its child begins it; may be empty.
  std::function<void(const std::string& id)> checkStarted;
};

// SIGINT and SIGTERM, once installed: the run stops, the children are ended, and what is there
// is written. interruptedBy() is the signal that came, 0 for none.
void installInterruptHandlers();
int interruptedBy();

// "crashed (SIGSEGV)", "exited with status 3": how a child ended without saying it was done.
std::string endingText(int waitStatus);
// The function of an announced call: "SQLGetData" of "SQLGetData(2, SQL_C_CHAR, 16)"; a text
// that names no ODBC function whole (its first line).
std::string functionOf(const std::string& call);

// Runs one data source: the connect (with the environment record) first, then the timed steps,
// then the groups, each in children of program (this program's own file).
SourceRun runSource(const std::string& program, const std::string& connectionString,
                    const SourcePlan& plan, const RunLimits& limits);

}  // namespace kalvar::report
