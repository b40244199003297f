// One body of tests, run once per driver under test.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/messages.h"
#include "odbc/odbccommunicator.h"
#include "tests/support/testsupport.h"

namespace kalvar::test {

class DriverTest : public ::testing::TestWithParam<DriverCase> {
 protected:
  void SetUp() override {
    connectionString = connectionStringFor(GetParam());
    if (connectionString.empty())
      GTEST_SKIP() << GetParam().environmentVariable << " is not set: its server is not running";
  }

  std::unique_ptr<TODBCCommunicator> makeCommunicator(const std::string& connection) {
    return std::make_unique<TODBCCommunicator>(owner, log, connection);
  }
  // A connected communicator on the driver's data source; fails the test when it cannot connect.
  std::unique_ptr<TODBCCommunicator> connected() {
    auto communicator = makeCommunicator(connectionString);
    EXPECT_TRUE(communicator->connect()) << "cannot connect with " << GetParam().driver;
    return communicator;
  }
  Backend backend() const { return GetParam().backend; }

  std::string connectionString;
  TestOwnerWindow owner;
  TestMemo log;
};

// A schema test starts and ends with none of the four test tables in the driver's database,
// which the driver's tests share; raw is the test's own connection to it.
class SchemaTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    if (IsSkipped()) return;
    raw = std::make_unique<RawConnection>(connectionString);
    ASSERT_TRUE(raw->connected()) << raw->lastError;
    raw->dropTestTables();
  }
  void TearDown() override {
    if (raw && raw->connected()) raw->dropTestTables();
  }

  std::unique_ptr<RawConnection> raw;
};

// What a duration-log line shows after its operation name; a failed operation's line ends with
// its mark.
inline const std::string durationPattern = ": [0-9]+:[0-5][0-9]:[0-5][0-9]:[0-9][0-9][0-9]";
inline const std::string failedDurationPattern = durationPattern + " \\(neúspěšně\\)";
inline std::string logLinePattern(const char* operationName, bool succeeded) {
  return std::string(operationName) + (succeeded ? durationPattern : failedDurationPattern);
}

// A failed connect's line: the connect's time with the failure mark, then the cause and, with
// record, the driver's record.
inline std::string failedConnectPattern(const char* cause, bool record = false) {
  return std::string(opConnect) + failedDurationPattern + " – " + cause +
         (record ? ": \\[[0-9A-Z]{5}\\] .*" : "");
}

inline void PrintTo(const DriverCase& driverCase, std::ostream* out) { *out << driverCase.name; }

inline std::string driverCaseName(const ::testing::TestParamInfo<DriverCase>& info) {
  return info.param.name;
}

#define KALVAR_INSTANTIATE_FOR_EVERY_DRIVER(Suite) \
  INSTANTIATE_TEST_SUITE_P(Drivers, Suite, ::testing::ValuesIn(driverCases()), driverCaseName)

}  // namespace kalvar::test
