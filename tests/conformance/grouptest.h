// Runs a group's checks on one real driver through CheckRun, each in a child of the test process on
// a connection of its own (a driver that crashes ends the child, not the suite), and holds each
// verdict against the table of what the reference gives that driver.
#pragma once

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

#include "conformance/check.h"
#include "tests/support/drivertest.h"
#include "tests/support/testsupport.h"

namespace kalvar::test {

// A check's expected verdict on each real driver, in the order of driverCases().
struct ExpectedVerdicts {
  const char* check;
  conformance::Verdict sqlite;
  conformance::Verdict postgresqlAnsi;
  conformance::Verdict postgresqlUnicode;
  conformance::Verdict mariadb;
};

class GroupTest : public ::testing::TestWithParam<DriverCase> {
 protected:
  void SetUp() override;

  // Runs every check of the group and compares its verdict with the table's; the table must name
  // exactly the group's checks.
  void expectVerdicts(const char* group, const std::vector<ExpectedVerdicts>& table);
  // Runs one check of the group by name in a child process, on the driver under test.
  conformance::CheckResult runCheck(const char* group, const char* check);

  std::string connectionString;
};

// Runs one check of a group in a child process that connects with connectionString (through the
// driver list in the folder odbcSysIni when given). A child that ends without a verdict gives the
// check a fault naming the call it was in, as the battery does.
conformance::CheckResult runCheckInChild(const char* group, const char* check,
                                         const std::string& connectionString,
                                         const std::string& odbcSysIni = {});
// Runs checks of a group one after the other on one connection in one child process, as the
// battery runs a group; one result a check, in order.
std::vector<conformance::CheckResult> runChecksInChild(const char* group,
                                                       const std::vector<std::string>& checks,
                                                       const std::string& connectionString,
                                                       const std::string& odbcSysIni = {});
// The group of that name; a test failure when there is none.
const conformance::CheckGroup& groupNamed(const char* name);

// The check's result as a failure message shows it: verdict, evidence and calls.
std::string resultText(const conformance::CheckResult& result);

#define KALVAR_INSTANTIATE_GROUP_TEST(Suite) \
  INSTANTIATE_TEST_SUITE_P(Drivers, Suite, ::testing::ValuesIn(driverCases()), driverCaseName)

}  // namespace kalvar::test
