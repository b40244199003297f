// Runs one check group in this process on a real driver, the way the battery runs it in its
// child: one connection (ODBC 3, autocommit on), the group's checks in order through CheckRun.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "conformance/check.h"

namespace kalvar::test {

struct GroupRun {
  bool connected = false;
  std::string connectFailure;
  std::vector<conformance::CheckResult> results;
  // What each check left behind that the next one would see: autocommit off, scratch tables.
  std::vector<std::string> leftovers;
};

// Every check of the group, or only the one named onlyCheck.
GroupRun runGroup(const std::string& group, const std::string& connectionString,
                  const std::string& onlyCheck = {});

using Verdicts = std::map<std::string, conformance::Verdict>;  // by check name
// Every check of the run has the verdict pinned for it, and every pinned check ran; a mismatch
// shows the check's evidence and calls.
void expectVerdicts(const GroupRun& run, const Verdicts& expected);

}  // namespace kalvar::test
