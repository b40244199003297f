// What refused a connect, as the driver manager or the driver said it: for a caller that has no
// dialog to show it in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "odbc/odbccommunicator.h"
#include "tests/support/testsupport.h"

namespace kalvar::test {
namespace {

using ::testing::HasSubstr;

TEST(ConnectRefusal, HoldsTheFirstRecordOfTheLastRefusedConnect) {
  struct Case {
    const char* connectionString;
    const char* state;
    const char* message;
  };
  const Case cases[] = {
      // unixODBC 2.3.11 cannot find the driver's library.
      {"Driver={No Such Driver}", "01000", "Can't open lib 'No Such Driver'"},
      // Nothing listens on port 1 (psqlODBC 13.02).
      {"Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=x;Uid=x;Pwd=x", "08001",
       "Connection refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connectionString);
    TestOwnerWindow owner;
    TestMemo log;
    TODBCCommunicator communicator(owner, log, c.connectionString);
    ASSERT_FALSE(communicator.connect());
    ASSERT_TRUE(communicator.connectRefusal().has_value());
    EXPECT_EQ(communicator.connectRefusal()->state, c.state);
    EXPECT_THAT(communicator.connectRefusal()->message, HasSubstr(c.message));
  }
}

// The completion after a refusal is told its cause, read from the driver's record.
TEST(ConnectRefusal, CauseComesFromTheDriversRecord) {
  const std::string notMdb = scratchFolder() + "/not-an-mdb-file.mdb";
  std::ofstream(notMdb) << "no MDB file";
  struct Case {
    std::string connectionString;
    TRefusalCause cause;
  };
  const Case cases[] = {
      {"Driver={No Such Driver}", TRefusalCause::driverNotFound},
      {"DSN=no such data source", TRefusalCause::driverNotFound},
      {"Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=x;Uid=x;Pwd=x",
       TRefusalCause::connectionRefused},
      {"Driver={MariaDB Unicode};Server=127.0.0.1;Port=1;Database=x;Uid=x;Pwd=x",
       TRefusalCause::connectionRefused},
      // SQLite3 ODBC 0.9998: HY000 "connect failed".
      {"Driver={SQLite3};Database=/nonexistent/k.db", TRefusalCause::other},
      // MDB Tools 1.0.0 prints its reason to stderr and leaves no record.
      {"Driver={MDBTools};DBQ=" + notMdb, TRefusalCause::noRecord},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connectionString);
    TestOwnerWindow owner;
    TestMemo log;
    TODBCCommunicator communicator(owner, log, c.connectionString);
    ASSERT_FALSE(communicator.connect());
    ASSERT_EQ(owner.completionRequests.size(), 1u);
    EXPECT_EQ(owner.completionRequests[0].cause, c.cause);
    EXPECT_FALSE(communicator.driverLibraryMissing());
  }
}

// An installed driver whose library is missing (Debian 12 registers "SQLite", version 2, without
// shipping its library): no completion is asked, since no string mends that.
TEST(ConnectRefusal, AnInstalledDriverWithoutItsLibraryAsksForNoCompletion) {
  const auto listed = driversListedWith("[SQLite]\nDriver=libsqliteodbc.so\n", "Driver={SQLite}");
  ASSERT_TRUE(listed.has_value());
  EXPECT_FALSE(listed->connected);
  EXPECT_EQ(listed->completionRequests, 0);
  EXPECT_THAT(listed->driverMessage, HasSubstr("Can't open lib 'libsqliteodbc.so'"));
}

TEST(ConnectRefusal, IsEmptyAfterAConnectThatTheOwnerCompleted) {
  TestOwnerWindow owner;
  TestMemo log;
  owner.completionAnswers.push_back("Driver={SQLite3};Database=" + scratchFolder() + "/refusal.db");
  TODBCCommunicator communicator(owner, log, "Driver={No Such Driver}");
  ASSERT_TRUE(communicator.connect());
  EXPECT_EQ(owner.completionRequests.size(), 1u);
  EXPECT_FALSE(communicator.connectRefusal().has_value());
}

}  // namespace
}  // namespace kalvar::test
