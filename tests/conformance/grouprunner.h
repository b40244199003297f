// Runs a conformance group in this process, the way the battery's child does: one connection
// (autocommit on) for the whole group, each check given it through a CheckRun.
#pragma once

#include <string>
#include <vector>

#include "conformance/check.h"

namespace kalvar::conformance::test {

struct GroupRun {
  bool connected = false;
  std::string refusal;  // why the group's connection failed
  std::vector<CheckResult> results;
};

GroupRun runGroup(const CheckGroup& group, const std::string& connectionString);

// "operations.createTables: fault: <evidence>" and the calls, for a failure message.
std::string describeResult(const CheckResult& result);

}  // namespace kalvar::conformance::test
