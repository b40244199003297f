// Runs a check group on a driver the way the battery runs it: in a child of the test process, one
// connection (ODBC 3, autocommit on) for the group's checks in order, each through CheckRun. A
// check that ends its process (a driver's crash, a sanitizer's report) gets the fault, and the
// next check goes on in a new child.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "conformance/check.h"
#include "tests/support/drivertest.h"

namespace kalvar::test {

struct GroupRun {
  bool connected = false;
  std::string connectFailure;
  std::vector<conformance::CheckResult> results;
  // What each check left behind that the next one would see: autocommit off, scratch tables.
  std::vector<std::string> leftovers;
};

// Every check of group, in order.
GroupRun runGroup(const conformance::CheckGroup& group, const std::string& connectionString);
// Every check of the group of that name, or only the one named onlyCheck.
GroupRun runGroup(const std::string& group, const std::string& connectionString,
                  const std::string& onlyCheck = {});

// The check's result as a failure message shows it: verdict, evidence and calls.
std::string resultText(const conformance::CheckResult& result);

using Verdicts = std::map<std::string, conformance::Verdict>;  // by check name
// The run connected and left nothing behind; every check of the run has the verdict pinned for
// it, and every pinned check ran; a mismatch shows the check's evidence and calls.
void expectVerdicts(const GroupRun& run, const Verdicts& expected);

// A check's pinned verdict on each real driver, in the order of driverCases().
struct ExpectedVerdicts {
  const char* check;
  conformance::Verdict sqlite;
  conformance::Verdict postgresqlAnsi;
  conformance::Verdict postgresqlUnicode;
  conformance::Verdict mariadb;
};

// A row of a pinned table whose check has the same verdict on every real driver.
constexpr ExpectedVerdicts everyDriver(const char* check, conformance::Verdict verdict) {
  return {check, verdict, verdict, verdict, verdict};
}

// A group's test on one real driver, its verdicts pinned as a table of ExpectedVerdicts.
class GroupTest : public DriverTest {
 protected:
  // Runs the group and holds each verdict against the table's column for the driver under test;
  // the table must name exactly the group's checks, and every verdict must say why.
  void expectVerdicts(const char* group, const std::vector<ExpectedVerdicts>& table);
};

#define KALVAR_INSTANTIATE_GROUP_TEST(Suite) KALVAR_INSTANTIATE_FOR_EVERY_DRIVER(Suite)

// The verdicts a pinned table names.
namespace pinned {
constexpr conformance::Verdict pass = conformance::Verdict::pass;
constexpr conformance::Verdict fault = conformance::Verdict::fault;
constexpr conformance::Verdict unsupported = conformance::Verdict::unsupported;
constexpr conformance::Verdict error = conformance::Verdict::error;
}  // namespace pinned

// A group's verdicts pinned on every real driver: the suite, its test Verdicts holding the group
// to the table of ExpectedVerdicts that follows (pass, fault, unsupported and error as bare
// names), and its instances.
#define KALVAR_PINNED_VERDICTS(Suite, group, ...)    \
  class Suite : public ::kalvar::test::GroupTest {}; \
  TEST_P(Suite, Verdicts) {                          \
    using namespace ::kalvar::test::pinned;          \
    expectVerdicts(group, __VA_ARGS__);              \
  }                                                  \
  KALVAR_INSTANTIATE_GROUP_TEST(Suite)

}  // namespace kalvar::test
