// The ODBC connection: driver list, connect and its completion step, disconnect, the probes,
// the driver facts and the diagnostics boxes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "core/connectionstring.h"
#include "core/duration.h"
#include "core/messages.h"
#include "core/text.h"
#include "tests/support/drivertest.h"
#include "tests/support/refusals.h"
#include "tests/support/statementcounter.h"

namespace kalvar::test {
namespace {

using ::testing::_;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;

TEST(DriverList, ListsTheInstalledDrivers) {
  std::vector<std::string> drivers{"left over"};
  std::vector<DiagnosticRecord> failures{{"left over", 0, "", HandleKind::environment}};
  EXPECT_TRUE(TODBCCommunicator::listDataSources(drivers, failures));
  EXPECT_TRUE(failures.empty());
  for (const DriverCase& driverCase : driverCases())
    EXPECT_THAT(drivers, ::testing::Contains(driverCase.driver));
  EXPECT_THAT(drivers, ::testing::Not(::testing::Contains("left over")));
}

// unixODBC reads ODBCSYSINI once per process, so each file is listed by a child process.
TEST(DriverList, FollowsTheDriverManagersFile) {
  struct Case {
    const char* file;
    std::vector<std::string> drivers;
  };
  for (const Case& c : {
           Case{"", {}},
           Case{"[Zeta]\nDriver=libzeta.so\n\n[alpha driver]\nDriver=/nowhere/libalpha.so\n\n"
                "[Ovladač č. 3]\nDriver=libx.so\n",
                {"Zeta", "alpha driver", "Ovladač č. 3"}},
       }) {
    const auto listed = driversListedWith(c.file);
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(listed->drivers, c.drivers);
    EXPECT_TRUE(listed->result);
  }
}

// Names the driver manager allows in odbcinst.ini: braces, semicolons and "=" that would end or
// add attributes unless quoted, letters outside ASCII; and many of them.
TEST(DriverList, OddNamesAreListedAndConnect) {
  struct Case {
    std::string name;
    bool connects;
  };
  for (const Case& c : {
           Case{"Ovladač č. 1", true},
           Case{"a}b", true},
           Case{"x;PWD=stolen;y={z}", true},
           Case{"Missing library", false},
       }) {
    const std::string library = c.connects ? "libsqlite3odbc.so" : "/nowhere/libmissing.so";
    const auto listed = driversListedWith(
        "[" + c.name + "]\nDriver=" + library + "\n",
        driverConnectionString(c.name) + ";Database=" + scratchFolder() + "/odd.db");
    ASSERT_TRUE(listed.has_value()) << c.name;
    EXPECT_EQ(listed->drivers, std::vector<std::string>{c.name});
    EXPECT_EQ(listed->connected, c.connects) << c.name << ": " << listed->driverMessage;
    if (!c.connects) {
      EXPECT_THAT(listed->driverMessage, HasSubstr("Can't open lib"));
      // An installed driver without its library: no string mends that, none is asked for.
      EXPECT_EQ(listed->completionRequests, 0);
    }
  }
}

TEST(DriverList, HundredsOfDriversInTheirOrder) {
  std::string file;
  std::vector<std::string> names;
  for (int i = 500; i > 0; --i) {
    names.push_back("Driver " + std::to_string(i));
    file += "[" + names.back() + "]\nDriver=libsqlite3odbc.so\n\n";
  }
  const auto listed = driversListedWith(file);
  ASSERT_TRUE(listed.has_value());
  EXPECT_TRUE(listed->result);
  // unixODBC 2.3.11 reads the section names into a 1 KiB buffer, so SQLDrivers stops after
  // about that much text (93 of these names); what it lists comes in the file's order.
  ASSERT_GE(listed->drivers.size(), 90u);
  ASSERT_LE(listed->drivers.size(), names.size());
  EXPECT_TRUE(std::equal(listed->drivers.begin(), listed->drivers.end(), names.begin()));
}

TEST(DriverList, FailedEnvironmentAllocationFailsTheList) {
  std::vector<std::string> drivers{"left over"};
  std::vector<DiagnosticRecord> failures{{"left over", 0, "", HandleKind::environment}};
  failNextAllocation(SQL_HANDLE_ENV);
  EXPECT_FALSE(TODBCCommunicator::listDataSources(drivers, failures));
  EXPECT_TRUE(drivers.empty());
  // The driver manager gave no handle to read a record from: no record says why (the window
  // says so in words of its own).
  EXPECT_TRUE(failures.empty());
  // only the one allocation failed
  EXPECT_TRUE(TODBCCommunicator::listDataSources(drivers, failures));
  EXPECT_FALSE(drivers.empty());
  EXPECT_TRUE(failures.empty());
}

// A refusal is logged with the driver's record, then the cancel of the completion it offered.
TEST(Connect, RefusedStringFailsLoggingTheRefusalAndTheCancel) {
  struct Case {
    const char* connection;
    const char* driverMessage;  // what the completion request offered says
  };
  for (const Case& c : {
           Case{"Driver={No Such Driver}", "No Such Driver"},
           Case{"", "Data source name not found"},
           Case{"Driver=/nowhere/libbroken.so", "Can't open lib"},  // a missing driver library
       }) {
    SCOPED_TRACE(c.connection);
    TestOwnerWindow owner;
    TestMemo log;
    TODBCCommunicator communicator(owner, log, c.connection);
    EXPECT_FALSE(communicator.connect());
    EXPECT_FALSE(communicator.isConnected());
    EXPECT_EQ(communicator.connectionString(), c.connection);
    EXPECT_FALSE(communicator.connectionStringChanged());
    EXPECT_THAT(log.lines, ElementsAre(MatchesRegex(failedConnectPattern(logConnectRefused, true)),
                                       MatchesRegex(failedConnectPattern(logConnectCancelled))));
    EXPECT_THAT(log.lines[0], HasSubstr(c.driverMessage));
    EXPECT_TRUE(owner.odbcErrors.empty());
    ASSERT_EQ(owner.completionRequests.size(), 1u);  // the refusal offered completion, cancelled
    EXPECT_THAT(owner.completionRequests[0].driverMessage, HasSubstr(c.driverMessage));
  }
}

TEST(Connect, EveryOtherOperationRequiresAConnection) {
  TestOwnerWindow owner;
  TestMemo log;
  TestMemo memo;
  TODBCCommunicator communicator(owner, log, "Driver={SQLite3}");
  using Operation = std::function<void(TODBCCommunicator&)>;
  int columns, rows;
  const std::vector<std::pair<const char*, Operation>> operations{
      {"disconnect", [](auto& c) { c.disconnect(); }},
      {"canCreateTables", [](auto& c) { c.canCreateTables(); }},
      {"canDropTables", [](auto& c) { c.canDropTables(); }},
      {"isReadOnly", [](auto& c) { c.isReadOnly(); }},
      {"createTables", [](auto& c) { c.createTables(); }},
      {"dropTables", [](auto& c) { c.dropTables(); }},
      {"tablesExist", [](auto& c) { c.tablesExist(); }},
      {"generateData", [](auto& c) { c.generateData(); }},
      {"generateDataInArrays", [](auto& c) { c.generateDataInArrays(1000); }},
      {"clearData", [](auto& c) { c.clearData(); }},
      {"dataExist", [](auto& c) { c.dataExist(); }},
      {"prepareTableForBrowsing", [&](auto& c) { c.prepareTableForBrowsing(0, columns, rows); }},
      {"getCellData", [](auto& c) { c.getCellData(0, 0); }},
      {"unprepareTableForBrowsing", [](auto& c) { c.unprepareTableForBrowsing(0); }},
      {"getInfo", [&](auto& c) { c.getInfo(memo); }},
      {"recordLockTest", [&](auto& c) { c.recordLockTest(0, memo); }},
      {"reportErrors", [](auto& c) { c.reportErrors(); }},
  };
  for (const auto& [name, operation] : operations) {
    try {
      operation(communicator);
      ADD_FAILURE() << name << " raised nothing";
    } catch (const ECommunicator& e) {
      EXPECT_EQ(e.message(), msgNotConnected) << name;
    }
  }
  EXPECT_TRUE(log.lines.empty());
  EXPECT_TRUE(memo.lines.empty());
}

class Connection : public DriverTest {};

TEST_P(Connection, ConnectsTimesAndDisconnects) {
  auto communicator = makeCommunicator(connectionString);
  ASSERT_TRUE(communicator->connect()) << owner.completionRequests.size();
  EXPECT_TRUE(communicator->isConnected());
  EXPECT_TRUE(owner.completionRequests.empty());
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_THAT(log.lines[0], MatchesRegex(std::string(opConnect) + durationPattern));

  communicator->disconnect();
  EXPECT_FALSE(communicator->isConnected());
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_THAT(log.lines[1], MatchesRegex(std::string(opDisconnect) + durationPattern));
  EXPECT_THROW(communicator->disconnect(), ECommunicator);
}

TEST_P(Connection, TakesOverTheStringTheDriverCompleted) {
  auto communicator = connected();
  // SQLite3 ODBC adds every option and psqlODBC rewrites the keys; MariaDB's connector hands
  // the string back as given.
  const bool driverRewrites = backend() != Backend::MariaDB;
  EXPECT_EQ(communicator->connectionStringChanged(), driverRewrites);
  if (driverRewrites) {
    EXPECT_NE(communicator->connectionString(), connectionString);
    // The completed string names its driver and connects again.
    EXPECT_THAT(communicator->connectionString(), HasSubstr(GetParam().driver));
    auto again = makeCommunicator(communicator->connectionString());
    EXPECT_TRUE(again->connect());
  } else {
    EXPECT_EQ(communicator->connectionString(), connectionString);
  }
}

// The window connects each time with the string it stored after the last connect: the string
// may change once, on the first connect, and must then come back as it went in.
TEST_P(Connection, StoredStringIsAFixedPoint) {
  std::string stored = connectionString;
  for (int connect = 1; connect <= 4; ++connect) {
    SCOPED_TRACE("connect " + std::to_string(connect));
    auto communicator = makeCommunicator(stored);
    ASSERT_TRUE(communicator->connect()) << owner.completionRequests.size();
    if (connect > 1) {
      EXPECT_FALSE(communicator->connectionStringChanged());
      EXPECT_EQ(communicator->connectionString(), stored);
    }
    stored = communicator->connectionString();
    // Only a driver named in the string finds it again: no data source is defined here.
    EXPECT_EQ(connectionAttribute(stored, "DRIVER"), GetParam().driver);
    EXPECT_FALSE(namesDataSource(stored));
    communicator->disconnect();
  }
  EXPECT_TRUE(owner.completionRequests.empty());
}

// The count once no session of an earlier test is still ending: two reads 100 ms apart agree.
std::optional<int> settledServerSessions(Backend backend, RawConnection& raw) {
  std::optional<int> count = raw.serverSessions(backend);
  for (int attempt = 0; count && attempt < 50; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::optional<int> again = raw.serverSessions(backend);
    if (again == count) break;
    count = again;
  }
  return count;
}

// A server ends a session's process only after the client has gone, so the count lags a
// disconnect: it is read again until it is expected, for five seconds at most, and the last
// count read is returned. A session left open never settles.
std::optional<int> serverSessionsOnceAt(int expected, Backend backend, RawConnection& raw) {
  std::optional<int> count;
  for (int attempt = 0; attempt < 100; ++attempt) {
    count = raw.serverSessions(backend);
    if (count == expected) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return count;
}

// The server's sessions, counted on a raw connection of the test's own (itself one of them);
// SQLite3 has no server and no count.
class ServerSessions {
 public:
  ServerSessions(const std::string& connectionString, Backend backend)
      : raw_(connectionString), backend_(backend) {}

  // The connection made and the count read once it has settled: a fatal failure where either
  // cannot be, the count asked of a server only where countRequired.
  void open(bool countRequired) {
    ASSERT_TRUE(raw_.connected()) << raw_.lastError;
    before_ = settledServerSessions(backend_, raw_);
    if (countRequired && backend_ != Backend::SQLite) {
      ASSERT_TRUE(before_.has_value()) << raw_.lastError;
    }
  }

  // Where there is a count: the server holds the sessions of before and opened more.
  void expectOpened(int opened) {
    if (before_) {
      EXPECT_EQ(serverSessionsOnceAt(*before_ + opened, backend_, raw_), *before_ + opened);
    }
  }

 private:
  RawConnection raw_;
  Backend backend_;
  std::optional<int> before_;
};

TEST_P(Connection, ConnectingAgainEndsTheSessionHeld) {
  ServerSessions sessions(connectionString, backend());
  ASSERT_NO_FATAL_FAILURE(sessions.open(true));
  auto communicator = connected();
  for (int again = 0; again < 2; ++again) {
    ASSERT_TRUE(communicator->connect());
    EXPECT_TRUE(communicator->isConnected());
    sessions.expectOpened(1);
  }
  // The connection handle is the new session's: the driver answers on it.
  TestMemo facts;
  EXPECT_TRUE(communicator->getInfo(facts));
  ASSERT_EQ(facts.lines.size(), 11u);
  EXPECT_THAT(facts.lines[2], ::testing::Not(::testing::EndsWith(": ")));
  std::vector<std::string> operations;
  for (const std::string& line : log.lines) operations.push_back(line.substr(0, line.find(": ")));
  EXPECT_THAT(operations, ::testing::ElementsAre(opConnect, opDisconnect, opConnect, opDisconnect,
                                                 opConnect, opGetInfo));
  communicator.reset();
  sessions.expectOpened(0);
}

// No real driver manager refuses an allocation on demand; a failed one must fail the connect
// and leave no session and no handle behind.
TEST_P(Connection, FailedHandleAllocationFailsTheConnect) {
  ServerSessions sessions(connectionString, backend());
  ASSERT_NO_FATAL_FAILURE(sessions.open(false));
  for (SQLSMALLINT type : {SQL_HANDLE_ENV, SQL_HANDLE_DBC, SQL_HANDLE_STMT}) {
    SCOPED_TRACE("handle type " + std::to_string(type));
    auto communicator = makeCommunicator(connectionString);
    failNextAllocation(type);
    EXPECT_FALSE(communicator->connect());
    EXPECT_FALSE(communicator->isConnected());
    EXPECT_FALSE(communicator->connectionStringChanged());
    EXPECT_EQ(communicator->connectionString(), connectionString);
    EXPECT_THAT(log.lines,
                ElementsAre(MatchesRegex(failedConnectPattern(logConnectNoHandle) + "(: .*)?")));
    log.lines.clear();
    EXPECT_TRUE(owner.completionRequests.empty());
    EXPECT_THROW(communicator->tablesExist(), ECommunicator);
    sessions.expectOpened(0);
    // Only that allocation failed: the same communicator connects now.
    ASSERT_TRUE(communicator->connect());
    communicator->disconnect();
    log.lines.clear();
  }
}

TEST_P(Connection, AnswersTheProbes) {
  auto communicator = connected();
  const auto linesBefore = log.lines.size();
  EXPECT_TRUE(communicator->canCreateTables());
  EXPECT_TRUE(communicator->canDropTables());
  EXPECT_FALSE(communicator->isReadOnly());
  EXPECT_EQ(log.lines.size(), linesBefore);  // untimed
  EXPECT_STREQ(communicator->operationName(), opIsReadOnly);
}

TEST_P(Connection, ListsElevenDriverFacts) {
  auto communicator = connected();
  TestMemo memo;
  memo.lines = {"stale"};
  EXPECT_TRUE(communicator->getInfo(memo));
  const std::vector<std::string>& labels = driverFactLabels();
  ASSERT_EQ(labels.size(), 11u);
  ASSERT_EQ(memo.lines.size(), 11u);
  for (std::size_t i = 0; i < 11; ++i) {
    EXPECT_THAT(memo.lines[i], StartsWith(labels[i] + ": "));
    EXPECT_LE(memo.lines[i].size() - labels[i].size() - 2, 49u) << memo.lines[i];
  }
  EXPECT_EQ(memo.lines[6], labels[6] + ": N");
  const char* driverLibrary = backend() == Backend::SQLite       ? "sqlite3odbc"
                              : backend() == Backend::PostgreSQL ? "psqlodbc"
                                                                 : "maodbc";
  EXPECT_THAT(memo.lines[2], HasSubstr(driverLibrary));
  const char* dbms = backend() == Backend::SQLite       ? "SQLite"
                     : backend() == Backend::PostgreSQL ? "PostgreSQL"
                                                        : "MariaDB";
  EXPECT_THAT(memo.lines[7], HasSubstr(dbms));
  EXPECT_THAT(log.lines.back(), MatchesRegex(std::string(opGetInfo) + durationPattern));
}

// A fact the driver cannot give says so in its line, the others are still read, the operation
// fails and the record is shown.
TEST_P(Connection, AFactTheDriverCannotGiveIsShownAsFailed) {
  auto communicator = connected();
  failNextGetInfo(SQL_DBMS_NAME);
  TestMemo memo;
  EXPECT_FALSE(communicator->getInfo(memo));
  const std::vector<std::string>& labels = driverFactLabels();
  ASSERT_EQ(memo.lines.size(), 11u);
  EXPECT_EQ(memo.lines[7], labels[7] + ": " + msgInfoFailed);
  for (std::size_t i = 0; i < 11; ++i)
    if (i != 7) {
      EXPECT_THAT(memo.lines[i], Not(HasSubstr(msgInfoFailed))) << i;
    }
  EXPECT_THAT(log.lines.back(), MatchesRegex(logLinePattern(opGetInfo, false)));
  communicator->reportErrors();
  EXPECT_THAT(owner.odbcErrors, ::testing::ElementsAre(WellFormedRecord()));
  owner.odbcErrors.clear();
  EXPECT_TRUE(communicator->getInfo(memo));
  communicator->reportErrors();
  EXPECT_TRUE(owner.odbcErrors.empty());
}

// A handle the driver manager refuses to free (a connection still open, an environment with a
// connection) stays held, to be freed once it can be.
TEST_P(Connection, AHandleThatCannotBeFreedIsKept) {
  OdbcHandle environment{SQL_HANDLE_ENV};
  ASSERT_TRUE(succeeded(environment.allocate(SQL_NULL_HANDLE)));
  SQLSetEnvAttr(environment.get(), SQL_ATTR_ODBC_VERSION,
                reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  OdbcHandle connection{SQL_HANDLE_DBC};
  ASSERT_TRUE(succeeded(connection.allocate(environment.get())));
  std::string text = connectionString;
  ASSERT_TRUE(
      succeeded(SQLDriverConnect(connection.get(), nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                 SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)));
  EXPECT_EQ(connection.reset(), SQL_ERROR);
  ASSERT_TRUE(connection);
  EXPECT_EQ(environment.reset(), SQL_ERROR);
  ASSERT_TRUE(environment);
  ASSERT_TRUE(succeeded(SQLDisconnect(connection.get())));
  EXPECT_TRUE(succeeded(connection.reset()));
  EXPECT_FALSE(connection);
  EXPECT_TRUE(succeeded(environment.reset()));
  EXPECT_FALSE(environment);
}

// The connect's logged time is the driver's: the time the user spends in the completion dialog
// is not in it, whether the driver is called on this thread or, for an owner that lets the user
// give up, on a thread of its own. The dialog here takes 90 s of a clock of the test's own.
TEST_P(Connection, LoggedConnectTimeLeavesTheDialogOut) {
  class OffsetClock : public TClock {
   public:
    std::chrono::steady_clock::time_point monotonicNow() const override {
      return std::chrono::steady_clock::now() + offset;
    }
    double localNowInDays() const override { return kalvar::localNowInDays(); }
    std::chrono::seconds offset{0};
  };
  class SlowUser : public TestOwnerWindow {
   public:
    SlowUser(OffsetClock& clock, bool givingUp) : clock_(clock), givingUp_(givingUp) {}
    std::optional<std::string> completeConnectionString(const std::string& connectionString,
                                                        const TRefusedConnect& refusal) override {
      clock_.offset += std::chrono::seconds(90);
      return TestOwnerWindow::completeConnectionString(connectionString, refusal);
    }
    std::optional<std::string> completeConnectionString(
        const std::string& connectionString,
        const std::vector<TConnectionKeyword>& keywords) override {
      clock_.offset += std::chrono::seconds(90);
      return TestOwnerWindow::completeConnectionString(connectionString, keywords);
    }
    bool connectWaiting(double) override { return true; }
    bool offersGivingUp() const override { return givingUp_; }

   private:
    OffsetClock& clock_;
    bool givingUp_;
  };
  for (const bool ownThread : {false, true}) {
    SCOPED_TRACE(ownThread ? "the connect on its own thread" : "the connect on this thread");
    OffsetClock clock;
    SlowUser user(clock, ownThread);
    TestMemo connectLog;
    // SQLite3 named alone is completed before the first attempt, a server's string with a wrong
    // password after the refusal.
    const std::string first = backend() == Backend::SQLite
                                  ? "Driver={SQLite3}"
                                  : withAttribute(connectionString, "PWD", "wrong");
    user.completionAnswers.push_back(connectionString);
    TODBCCommunicator communicator(user, connectLog, first);
    communicator.setClock(clock);
    ASSERT_TRUE(communicator.connect());
    ASSERT_EQ(user.completionRequests.size(), 1u);
    // The server's refusal before the dialog, then the connect; under ten seconds: neither the
    // dialog's 90 nor any of them.
    ASSERT_EQ(connectLog.lines.size(), backend() == Backend::SQLite ? 1u : 2u);
    if (backend() != Backend::SQLite) {
      EXPECT_THAT(connectLog.lines[0], MatchesRegex(failedConnectPattern(logConnectRefused, true)));
    }
    EXPECT_THAT(connectLog.lines.back(),
                MatchesRegex(std::string(opConnect) + ": 0:00:0[0-9]:[0-9]{3}"));
  }
}

TEST_P(Connection, ShowsEveryPendingDiagnosticOnce) {
  auto communicator = connected();
  communicator->reportErrors();  // nothing pending on the shared statement
  EXPECT_TRUE(owner.odbcErrors.empty());

  RawConnection raw(connectionString);
  ASSERT_TRUE(raw.connected()) << raw.lastError;
  SQLHSTMT failed = raw.failedStatement("SELECT * FROM no_such_table_here");
  communicator->reportStatementErrors(failed);
  ASSERT_GE(owner.odbcErrors.size(), 1u);
  EXPECT_THAT(owner.odbcErrors[0], AllOf(WellFormedRecord(), Handle(HandleKind::statement)));
  EXPECT_THAT(owner.odbcErrors[0], Record(_, HasSubstr("no_such_table_here")));
  const auto shown = owner.odbcErrors.size();
  communicator->reportStatementErrors(failed);  // the records were handed over
  EXPECT_EQ(owner.odbcErrors.size(), shown);
}

// A message longer than the 512-byte buffer is shown cut, not dropped with every later record.
TEST_P(Connection, LongDiagnosticIsShownCut) {
  if (backend() != Backend::PostgreSQL) GTEST_SKIP() << "needs a server that raises long texts";
  auto communicator = connected();
  RawConnection raw(connectionString);
  ASSERT_TRUE(raw.connected()) << raw.lastError;
  // "č" is two bytes: the cut must not leave half of one.
  SQLHSTMT failed = raw.failedStatement("DO $$BEGIN RAISE EXCEPTION '%', repeat('č', 600); END$$");
  communicator->reportStatementErrors(failed);
  // psqlODBC 13.02 follows the cut record with further records of its own.
  ASSERT_GE(owner.odbcErrors.size(), 1u);
  const std::string& message = owner.odbcErrors[0].message;
  EXPECT_THAT(message, HasSubstr("čččč"));
  EXPECT_LE(message.size(), 512u);
  EXPECT_EQ(completeUtf8Length(message.data(), message.size()), message.size());
}

TEST_P(Connection, DeletingAConnectedCommunicatorDisconnects) {
  ServerSessions sessions(connectionString, backend());
  ASSERT_NO_FATAL_FAILURE(sessions.open(true));
  {
    auto communicator = connected();
    sessions.expectOpened(1);
  }
  ASSERT_FALSE(log.lines.empty());
  EXPECT_THAT(log.lines.back(), MatchesRegex(std::string(opDisconnect) + durationPattern));
  sessions.expectOpened(0);
}

// What a driver's dialog does elsewhere: the user completes a refused string, or cancels.
TEST_P(Connection, CompletionStepSuppliesWhatTheStringLacks) {
  if (backend() == Backend::SQLite) GTEST_SKIP() << "SQLite3 ODBC refuses no string";
  const std::string bare = withAttribute(connectionString, "Pwd", std::nullopt);

  owner.completionAnswers = {std::nullopt};
  auto cancelled = makeCommunicator(bare);
  EXPECT_FALSE(cancelled->connect());
  EXPECT_THAT(log.lines, ElementsAre(MatchesRegex(failedConnectPattern(logConnectRefused, true)),
                                     MatchesRegex(failedConnectPattern(logConnectCancelled))));
  log.lines.clear();
  ASSERT_EQ(owner.completionRequests.size(), 1u);
  EXPECT_EQ(owner.completionRequests[0].connectionString, bare);
  EXPECT_FALSE(owner.completionRequests[0].driverMessage.empty());

  owner.completionRequests.clear();
  owner.completionAnswers = {withAttribute(bare, "Pwd", "wrong"), connectionString};
  auto completed = makeCommunicator(bare);
  ASSERT_TRUE(completed->connect());
  ASSERT_EQ(owner.completionRequests.size(), 2u);  // asked again after the wrong password
  // The driver's own reason, not MariaDB's IM008 "Dialog failed".
  EXPECT_THAT(
      owner.completionRequests[1].driverMessage,
      ::testing::AnyOf(HasSubstr("password authentication failed"), HasSubstr("Access denied")));
  EXPECT_EQ(owner.completionRequests[1].cause, TRefusalCause::loginRefused);
  EXPECT_TRUE(completed->connectionStringChanged());
  EXPECT_NE(completed->connectionString(), bare);
  // Each refusal logged, then the connect.
  ASSERT_EQ(log.lines.size(), 3u);
  EXPECT_THAT(log.lines[1], MatchesRegex(failedConnectPattern(logConnectRefused, true)));
  EXPECT_THAT(log.lines[2], MatchesRegex(std::string(opConnect) + durationPattern));
}

// A completed string longer than the 1023-byte buffer arrives cut; a cut string stored in the
// settings would fail the next connect, so the string that connected is kept.
TEST_P(Connection, CompletedStringPastTheBufferIsNotCut) {
  if (backend() == Backend::SQLite) GTEST_SKIP() << "SQLite3 ODBC cuts its own long paths";
  // A statement the driver runs at connect time and echoes in the completed string.
  const char* keyword = backend() == Backend::PostgreSQL ? "ConnSettings" : "INITSTMT";
  const std::string given =
      connectionString + ";" + keyword + "={SELECT '" + std::string(1000, 'x') + "'}";
  auto communicator = makeCommunicator(given);
  ASSERT_TRUE(communicator->connect());
  EXPECT_EQ(communicator->connectionString(), given);
  EXPECT_FALSE(communicator->connectionStringChanged());
  EXPECT_TRUE(makeCommunicator(communicator->connectionString())->connect());
}

TEST_P(Connection, NonAsciiTextSurvivesTheCompletedString) {
  if (backend() != Backend::SQLite) GTEST_SKIP() << "a file name is the driver's to take";
  const std::string path = scratchFolder() + "/Účty ěščř.db";
  auto communicator = makeCommunicator("Driver={SQLite3};Database=" + path);
  ASSERT_TRUE(communicator->connect());
  EXPECT_EQ(connectionAttribute(communicator->connectionString(), "Database"), path);
  EXPECT_TRUE(makeCommunicator(communicator->connectionString())->connect());
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_P(Connection, UnreachableServerFails) {
  if (backend() == Backend::SQLite) GTEST_SKIP() << "no server";
  auto communicator = makeCommunicator(withAttribute(connectionString, "Port", "1"));
  EXPECT_FALSE(communicator->connect());
  EXPECT_FALSE(communicator->isConnected());
  EXPECT_THAT(log.lines, ElementsAre(MatchesRegex(failedConnectPattern(logConnectRefused, true)),
                                     MatchesRegex(failedConnectPattern(logConnectCancelled))));
}

KALVAR_INSTANTIATE_FOR_EVERY_DRIVER(Connection);

class Disconnect : public SchemaTest {};

// A transaction left open on the session when it ends: SQLite3 ODBC refuses the disconnect
// (25000 "incomplete transaction"), which is shown with what the program did then (rolled back,
// disconnected); the servers' drivers end the session and the server rolls back. Nothing of the
// transaction stays, and the handles are freed.
TEST_P(Disconnect, OpenTransactionIsRolledBackAndARefusalShown) {
  ASSERT_TRUE(raw->execute(tellersCreateStatement())) << raw->lastError;
  auto communicator = connected();
  const SQLHDBC session = communicator->connectionHandle();
  ASSERT_TRUE(succeeded(SQLSetConnectAttr(session, SQL_ATTR_AUTOCOMMIT,
                                          reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)));
  {
    OdbcHandle statement{SQL_HANDLE_STMT};
    ASSERT_TRUE(succeeded(statement.allocate(session)));
    std::string insert = "INSERT INTO tellers (Tid, Bid, Tbalance, Remark) VALUES (1, 0, 0, 'x')";
    ASSERT_TRUE(succeeded(
        SQLExecDirect(statement.get(), reinterpret_cast<SQLCHAR*>(insert.data()), SQL_NTS)));
  }
  const int statementsBefore = liveStatements;
  log.lines.clear();
  communicator->disconnect();
  EXPECT_FALSE(communicator->isConnected());
  EXPECT_EQ(liveStatements, statementsBefore - 1);  // the shared statement
  const bool refused = backend() == Backend::SQLite;
  if (refused) {
    EXPECT_THAT(owner.odbcErrors,
                ::testing::ElementsAre(Record("25000", HasSubstr("incomplete transaction"))));
    // After the record: what the program did about the refusal.
    EXPECT_THAT(owner.ownMessages,
                ::testing::ElementsAre(::testing::Pair(1u, msgDisconnectedAfterRollback)));
  } else {
    EXPECT_TRUE(owner.odbcErrors.empty()) << ::testing::PrintToString(owner.odbcErrors);
    EXPECT_TRUE(owner.ownMessages.empty());
  }
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_THAT(log.lines[0], MatchesRegex(logLinePattern(opDisconnect, !refused)));
  EXPECT_EQ(raw->queryValue("SELECT COUNT(*) FROM tellers"), "0");
  // The session is gone for good: the program connects anew.
  EXPECT_TRUE(connected()->isConnected());
}

KALVAR_INSTANTIATE_FOR_EVERY_DRIVER(Disconnect);

}  // namespace
}  // namespace kalvar::test
