// What refused a connect, as the driver manager or the driver said it: for a caller that has no
// dialog to show it in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "odbc/odbccommunicator.h"
#include "odbc/refusalcause.h"
#include "tests/support/testsupport.h"

namespace kalvar::test {
namespace {

using ::testing::HasSubstr;

// A communicator of its own for one connection string, with the owner window and memo it tells.
struct Attempt {
  explicit Attempt(const std::string& connectionString)
      : communicator(owner, log, connectionString) {}
  TestOwnerWindow owner;
  TestMemo log;
  TODBCCommunicator communicator;
};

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
    Attempt attempt(c.connectionString);
    ASSERT_FALSE(attempt.communicator.connect());
    const auto& refusal = attempt.communicator.connectRefusal();
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->state, c.state);
    EXPECT_THAT(refusal->message, HasSubstr(c.message));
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
      // psqlODBC 13.02 and MariaDB Connector/ODBC 3.1.15 on a host name nobody knows.
      {"Driver={PostgreSQL Unicode};Server=no-such-host.invalid;Port=5432;Database=x;Uid=x;Pwd=x",
       TRefusalCause::unknownHost},
      {"Driver={MariaDB Unicode};Server=no-such-host.invalid;Port=3306;Database=x;Uid=x;Pwd=x",
       TRefusalCause::unknownHost},
      // MDB Tools 1.0.0 prints its reason to stderr and leaves no record.
      {"Driver={MDBTools};DBQ=" + notMdb, TRefusalCause::noRecord},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connectionString);
    Attempt attempt(c.connectionString);
    ASSERT_FALSE(attempt.communicator.connect());
    ASSERT_EQ(attempt.owner.completionRequests.size(), 1u);
    EXPECT_EQ(attempt.owner.completionRequests[0].cause, c.cause);
    EXPECT_FALSE(attempt.communicator.driverLibraryMissing());
  }
}

// The records the drivers gave (measured on the test servers), each told apart by its table:
// psqlODBC by its message alone, MariaDB Connector/ODBC by its native errors.
TEST(ConnectRefusal, EachDriversRecordsAreToldApartByItsTable) {
  const DriverQuirks* postgres = quirksOfLibrary("/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so");
  const DriverQuirks* mariadb = quirksOfLibrary("libmaodbc.so");
  ASSERT_NE(postgres, nullptr);
  ASSERT_NE(mariadb, nullptr);
  EXPECT_EQ(quirksOfLibrary("libnosuchodbc.so"), nullptr);
  struct Case {
    const DriverQuirks* driver;
    DiagnosticRecord record;
    TRefusalCause cause;
  };
  const std::string at = "connection to server at \"127.0.0.1\", port 5432 failed: ";
  for (const Case& c : {
           Case{postgres,
                {"08001", 101, at + "FATAL:  password authentication failed for user \"k\""},
                TRefusalCause::loginRefused},
           Case{postgres,
                {"08001", 101,
                 "could not translate host name \"x.invalid\" to address: Name or "
                 "service not known"},
                TRefusalCause::unknownHost},
           Case{postgres,
                {"08001", 101, at + "No route to host\n\tIs the server running"},
                TRefusalCause::networkUnreachable},
           Case{postgres,
                {"08001", 101, at + "FATAL:  database \"nothing\" does not exist"},
                TRefusalCause::databaseMissing},
           Case{postgres,
                {"08001", 101, at + "Connection refused\n\tIs the server running"},
                TRefusalCause::connectionRefused},
           Case{postgres, {"08001", 101, "timeout expired\n"}, TRefusalCause::noAnswer},
           // Another driver's text is not psqlODBC's.
           Case{mariadb, {"08001", 101, "could not translate host name"}, TRefusalCause::other},
           Case{mariadb,
                {"28000", 1045, "Access denied for user 'k'@'localhost'"},
                TRefusalCause::loginRefused},
           Case{mariadb,
                {"42000", 1044, "Access denied for user 'k'@'localhost' to database 'n'"},
                TRefusalCause::databaseMissing},
           Case{mariadb,
                {"HY000", 2005, "[ma-3.1.15]Unknown server host 'x.invalid' (-2)"},
                TRefusalCause::unknownHost},
           Case{mariadb,
                {"HY000", 2002, "[ma-3.1.15]Can't connect to server on 'h' (113)"},
                TRefusalCause::networkUnreachable},
           Case{mariadb,
                {"HY000", 2002, "[ma-3.1.15]Can't connect to server on 'h' (111)"},
                TRefusalCause::connectionRefused},
           // The driver manager's own record, whichever driver was named.
           Case{nullptr,
                {"01000", 0, "[unixODBC][Driver Manager]Can't open lib 'x' : file not found"},
                TRefusalCause::driverNotFound},
       }) {
    SCOPED_TRACE(c.record.message);
    EXPECT_EQ(refusalCause(c.record, false, c.driver), c.cause);
  }
  EXPECT_EQ(refusalCause(std::nullopt, false, postgres), TRefusalCause::noRecord);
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
  Attempt attempt("Driver={No Such Driver}");
  attempt.owner.completionAnswers.push_back("Driver={SQLite3};Database=" + scratchFolder() +
                                            "/refusal.db");
  ASSERT_TRUE(attempt.communicator.connect());
  EXPECT_EQ(attempt.owner.completionRequests.size(), 1u);
  EXPECT_FALSE(attempt.communicator.connectRefusal().has_value());
}

}  // namespace
}  // namespace kalvar::test
