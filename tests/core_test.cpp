// The schema look-ups, the duration format and the base communicator's own rules.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <string_view>

#include "core/communicator.h"
#include "core/conflictverdict.h"
#include "core/connectionstring.h"
#include "core/dbconst.h"
#include "core/duration.h"
#include "core/messages.h"
#include "core/text.h"
#include "tests/support/testsupport.h"

namespace kalvar {
namespace {

using test::TestMemo;
using test::TestOwnerWindow;

TEST(Schema, TableNamesAndColumnCounts) {
  struct Case {
    std::uint8_t table;
    const char* name;
    int columns;
  };
  for (const Case& c : {Case{0, "branches", 3}, Case{1, "tellers", 4}, Case{2, "accounts", 4},
                        Case{3, "history", 6}}) {
    EXPECT_EQ(tableName(c.table), c.name);
    EXPECT_EQ(tableColumnCount(c.table), c.columns);
  }
  EXPECT_EQ(tableName(4), "");
  EXPECT_EQ(tableName(255), "");
}

TEST(Duration, FormatsAsTimeOfDay) {
  constexpr double millisecond = 1.0 / 86'400'000;
  struct Case {
    double milliseconds;
    const char* text;
  };
  for (const Case& c : {
           Case{0, "0:00:00:000"}, Case{1250, "0:00:01:250"}, Case{7, "0:00:00:007"},
           Case{59'999, "0:00:59:999"}, Case{(10 * 3600 + 5 * 60 + 3) * 1000.0 + 7, "10:05:03:007"},
           Case{25 * 3'600'000.0, "1:00:00:000"},  // whole days drop out
           Case{-1250, "0:00:01:250"},             // clock set back: the magnitude
       })
    EXPECT_EQ(formatDuration(c.milliseconds * millisecond), c.text) << c.milliseconds;
}

// Zones far from UTC on either side: a clock read as UTC, or shifted the wrong way, is off by
// half a day or more. Fixed instants, so the expected days are exact.
TEST(Duration, LocalClockCountsDaysFrom1899) {
  using namespace std::chrono;
  struct Case {
    const char* zone;  // POSIX TZ: the offset is hours west of UTC
    int minutesAheadOfUtc;
  };
  const char* previous = std::getenv("TZ");
  const std::optional<std::string> saved =
      previous ? std::optional<std::string>(previous) : std::nullopt;
  // 2026-12-24 13:05:07.250 UTC is 20 811 days and 47 107 250 ms after 1970-01-01.
  const system_clock::time_point instant{milliseconds(20'811LL * 86'400'000 + 47'107'250)};
  // One millisecond before 1970 in UTC: days count on below the epoch.
  const system_clock::time_point beforeEpoch{milliseconds(-1)};
  constexpr double millisecond = 1.0 / 86'400'000;
  for (const Case& c : {Case{"UTC0", 0}, Case{"<+14>-14", 14 * 60}, Case{"<-11>11", -11 * 60},
                        Case{"<+0530>-5:30", 5 * 60 + 30}}) {
    ASSERT_EQ(setenv("TZ", c.zone, 1), 0);
    tzset();
    const double offset = c.minutesAheadOfUtc * 60'000.0 * millisecond;
    EXPECT_NEAR(localDaysAt(instant), 25569 + 20'811 + 47'107'250 * millisecond + offset,
                millisecond / 4)
        << c.zone;
    EXPECT_NEAR(localDaysAt(beforeEpoch), 25569 - millisecond + offset, millisecond / 4) << c.zone;
    // Now lies between two readings of the clock it is read from.
    const double before = localDaysAt(system_clock::now());
    const double now = localNowInDays();
    const double after = localDaysAt(system_clock::now());
    EXPECT_LE(before, now) << c.zone;
    EXPECT_LE(now, after) << c.zone;
  }
  if (saved)
    setenv("TZ", saved->c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST(Text, CutUtf8SequencesAreDropped) {
  struct Case {
    const char* text;
    std::size_t kept;
  };
  for (const Case& c : {
           Case{"abc", 3}, Case{"\xc4\x8d", 2},  // č whole
           Case{"a\xc4", 1},                     // č cut after its lead byte
           Case{"a\xe2\x82", 1},                 // € cut after two of three bytes
           Case{"a\xe2\x82\xac", 4},             // € whole
           Case{"a\xf0\x9f\x98", 1},             // 4-byte sequence cut
           Case{"\x80\x80", 2},                  // no lead byte: not ours to judge
       })
    EXPECT_EQ(completeUtf8Length(c.text, std::strlen(c.text)), c.kept) << c.text;
}

TEST(ConnectionString, ReadsAttributesWithAndWithoutBraces) {
  struct Case {
    const char* text;
    const char* keyword;
    std::optional<std::string> value;
  };
  for (const Case& c : {
           Case{"Driver={SQLite3};Database=/tmp/a.db", "driver", "SQLite3"},
           Case{"Driver={SQLite3};Database=/tmp/a.db", "DATABASE", "/tmp/a.db"},
           Case{"DSN=x; UID = me ;PWD=", "uid", " me "},
           Case{"PWD={a;b=c}};d};UID=u", "PWD", "a;b=c};d"},
           Case{"PWD={a;b=c}};d};UID=u", "UID", "u"},
           Case{"junk;UID=u", "UID", "u"},
           Case{"UID=u", "PWD", std::nullopt},
           Case{"", "DRIVER", std::nullopt},
       })
    EXPECT_EQ(connectionAttribute(c.text, c.keyword), c.value) << c.text << " " << c.keyword;
}

TEST(ConnectionString, QuotesValuesThatNeedIt) {
  struct Case {
    const char* keyword;
    const char* value;
    const char* attribute;
  };
  for (const Case& c : {
           Case{"Uid", "kalvar", "Uid=kalvar"},
           Case{"Pwd", "a;b", "Pwd={a;b}"},
           Case{"Pwd", "x}y", "Pwd={x}}y}"},
           Case{"Pwd", "{x", "Pwd={{x}"},
           Case{"Database", "", "Database="},
           Case{"Driver", "PostgreSQL Unicode", "Driver={PostgreSQL Unicode}"},
           Case{"DRIVER", "Zkušební {ovladač}", "DRIVER={Zkušební {ovladač}}}"},
       })
    EXPECT_EQ(connectionStringAttribute(c.keyword, c.value), c.attribute) << c.value;
}

TEST(ConnectionString, PasswordKeywords) {
  for (const char* keyword : {"PWD", "pwd", " Pwd\t", "PASSWORD", "password"})
    EXPECT_TRUE(isPasswordKeyword(keyword)) << keyword;
  for (const char* keyword : {"UID", "PW", "PWDX", "PASSWORDS", "", "P WD"})
    EXPECT_FALSE(isPasswordKeyword(keyword)) << keyword;
}

// What scripts/run.sh's connection_value writes for value; the exit status when it fails.
std::string runScriptValue(const std::string& value) {
  int output[2];
  if (pipe(output) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    dup2(output[1], STDOUT_FILENO);
    close(output[0]);
    close(output[1]);
    const std::string script = KALVAR_SOURCE_DIR "/scripts/run.sh";
    execl("/bin/bash", "bash", "-c", "source \"$1\" && connection_value \"$2\"", "bash",
          script.c_str(), value.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(output[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(output[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(output[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "status " + std::to_string(status);
  return text;
}

// The run script writes the first settings' database path itself: as the program would.
TEST(ConnectionString, RunScriptQuotesTheDatabaseAsTheProgramDoes) {
  for (const std::string value :
       {"/home/u/.local/share/kalvar/kalvar.db", "/a;b/kalvar.db", "/a}b/kalvar.db", "{a/kalvar.db",
        "/a{b}/kalvar.db", "/a=b/kalvar.db", "/a b/kalvar.db", "/x}}/k;", "/zkušební/kalvar.db",
        "}", "{", ";", ""})
    EXPECT_EQ("Database=" + runScriptValue(value), connectionStringAttribute("Database", value))
        << value;
}

TEST(ConnectionString, DriverNameCannotAddAttributes) {
  EXPECT_EQ(driverConnectionString("SQLite3"), "Driver={SQLite3}");
  EXPECT_EQ(driverConnectionString(""), "Driver={}");
  const std::string hostile = driverConnectionString("x};PWD=stolen;Driver={y");
  EXPECT_EQ(connectionAttribute(hostile, "Driver"), "x};PWD=stolen;Driver={y");
  EXPECT_EQ(connectionAttribute(hostile, "PWD"), std::nullopt);
  EXPECT_EQ(parseConnectionString(hostile).size(), 1u);
}

TEST(ConnectionString, MasksEveryPassword) {
  struct Case {
    const char* text;
    const char* shown;
  };
  for (const Case& c : {
           Case{"Driver={PostgreSQL};Uid=me;Pwd=secret", "Driver={PostgreSQL};Uid=me;Pwd=********"},
           Case{"PASSWORD={se;cret}};x};UID=me", "PASSWORD=********;UID=me"},
           Case{"pwd=a;password=b", "pwd=********;password=********"},
           Case{"PWD=;UID=me", "PWD=;UID=me"},  // nothing to hide
           Case{"UID=me", "UID=me"},
       })
    EXPECT_EQ(maskPasswords(c.text), c.shown) << c.text;
}

TEST(ConnectionString, CompletedStringKeepsItsDriver) {
  struct Case {
    const char* given;
    const char* completed;
    const char* kept;
  };
  for (const Case& c : {
           Case{"Driver={SQLite3};Database=a.db",
                "DSN=;Database=a.db;Timeout=", "Driver={SQLite3};DSN=;Database=a.db;Timeout="},
           Case{"Driver={SQLite3}", "DSN=SQLite;Database=x",
                "Driver={SQLite3};DSN=SQLite;Database=x"},
           Case{"Driver={P}", "DRIVER={P};UID=u", "DRIVER={P};UID=u"},
           Case{"DSN=mine", "DSN=mine;UID=u", "DSN=mine;UID=u"},
           // An empty DSN, such as SQLite3 ODBC adds itself, names no data source: the string
           // stored after the first connect keeps its driver on every later one.
           Case{"Driver={SQLite3};DSN=;Database=a.db",
                "DSN=;Database=a.db;Timeout=", "Driver={SQLite3};DSN=;Database=a.db;Timeout="},
           Case{"Driver={SQLite3};DSN= ;Database=a.db", "DSN=;Database=a.db",
                "Driver={SQLite3};DSN=;Database=a.db"},
           Case{"Driver={SQLite3};DSN={};Database=a.db", "DSN=;Database=a.db",
                "Driver={SQLite3};DSN=;Database=a.db"},
           // A named data source gives the driver itself; unixODBC 2.3.11 connects through
           // whichever of DSN and DRIVER comes first.
           Case{"DSN=mine;Database=a.db",
                "DSN=mine;Database=a.db;Timeout=", "DSN=mine;Database=a.db;Timeout="},
           Case{"DSN={my source};Driver={SQLite3}", "DSN=my source;Database=a.db",
                "DSN=my source;Database=a.db"},
           Case{"Driver={SQLite3};DSN=none;Database=a.db", "DSN=none;Database=a.db",
                "Driver={SQLite3};DSN=none;Database=a.db"},
           // The driver attribute is written anew, braces closed.
           Case{"driver=SQLite3;Database=a.db", "DSN=;Database=a.db",
                "Driver={SQLite3};DSN=;Database=a.db"},
           Case{"Driver={SQLite3", "DSN=;Database=a.db", "Driver={SQLite3};DSN=;Database=a.db"},
       })
    EXPECT_EQ(keepDriverAttribute(c.given, c.completed), c.kept) << c.given;
}

// The stored string after the first connect is given again on the next; a driver that
// completes it the same way must give it back unchanged.
TEST(ConnectionString, KeptStringIsAFixedPoint) {
  struct Case {
    const char* given;
    const char* completed;
  };
  for (const Case& c : {
           Case{"Driver={SQLite3};Database=a.db", "DSN=;Database=a.db;Timeout="},
           Case{"Driver={P};Server=h", "DRIVER={P};SERVER=h;PORT=5432"},
           Case{"DSN=mine", "DSN=mine;Database=x"},
           Case{"Driver={SQLite3}", "DSN=SQLite;Database=x"},
           Case{"Driver={x;UID=u", "DSN=;Database=x"},
           Case{"Driver={M};Server=h", "Driver={M};Server=h"},
       }) {
    std::string stored = keepDriverAttribute(c.given, c.completed);
    for (int connect = 2; connect <= 3; ++connect)
      EXPECT_EQ(keepDriverAttribute(stored, c.completed), stored) << c.given << " #" << connect;
  }
}

TEST(ConnectionString, StringNamingNoDriverNorDataSourceGetsTheDriver) {
  struct Case {
    const char* stored;
    const char* used;
  };
  for (const Case& c : {
           // What the reconnect fault of earlier versions left in the settings file.
           Case{"DSN=;Database=/home/u/k.db;StepAPI=;Timeout=",
                "Driver={SQLite3};DSN=;Database=/home/u/k.db;StepAPI=;Timeout="},
           Case{"Database=k.db", "Driver={SQLite3};Database=k.db"},
           Case{"", "Driver={SQLite3}"},
           Case{"DSN={ };Database=k.db", "Driver={SQLite3};DSN={ };Database=k.db"},
           // Strings that name a driver or a data source are used as stored.
           Case{"Driver={PostgreSQL Unicode};Server=h", "Driver={PostgreSQL Unicode};Server=h"},
           Case{"DSN=;Database=k.db;driver={SQLite3}", "DSN=;Database=k.db;driver={SQLite3}"},
           Case{"DSN=mine;Database=k.db", "DSN=mine;Database=k.db"},
       })
    EXPECT_EQ(withDriverAttribute(c.stored, "SQLite3"), c.used) << c.stored;
  EXPECT_EQ(withDriverAttribute("DSN=;UID=u", "a}b"), "Driver={a}}b};DSN=;UID=u");
}

// A layer whose release can be made to fail: no real driver's release ever does. Every other
// work succeeds as scripted and does nothing but run the test's own step.
class ScriptedCommunicator : public TCommunicator {
 public:
  using TCommunicator::TCommunicator;
  std::string fetchCellData(int column, int row) override {
    ++fetches;
    return "cell " + std::to_string(column) + "," + std::to_string(row);
  }
  // Runs dialog as an operation's dialog: its time is not the operation's.
  void inDialog(const std::function<void()>& dialog) {
    const MeasurePause pause(*this);
    dialog();
  }

  std::int32_t records = 10;
  bool releaseSucceeds = true;
  int fetches = 0;
  std::vector<int> released;
  // What each work but the release answers, and what it does meanwhile.
  bool succeeds = true;
  std::function<void()> during = [] {};

 protected:
  bool doConnect() override { return work(); }
  bool doDisconnect() override { return work(); }
  bool doCanCreateTables() override { return work(); }
  bool doCanDropTables() override { return work(); }
  bool doIsReadOnly() override { return work(); }
  bool doCreateTables() override { return work(); }
  bool doDropTables() override { return work(); }
  bool doTablesExist() override { return work(); }
  bool doGenerateData() override { return work(); }
  bool doClearData() override { return work(); }
  bool doDataExist() override { return work(); }
  bool doPrepareTableForBrowsing(std::uint8_t, int&, int&) override {
    preparedRowCount_ = records;
    return work();
  }
  bool doUnprepareTableForBrowsing(std::uint8_t table) override {
    released.push_back(table);
    return releaseSucceeds;
  }
  bool doGetInfo(TMemo&) override { return work(); }
  bool doRecordLockTest(std::uint8_t, TMemo&) override { return work(); }

 private:
  bool work() {
    during();
    return succeeds;
  }
};

class BaseCommunicator : public ::testing::Test {
 protected:
  TestOwnerWindow owner;
  TestMemo log;
  ScriptedCommunicator communicator{owner, log};
};

TEST_F(BaseCommunicator, GridProtocolAnswersHeadersAndRowNumbersItself) {
  communicator.connect();
  int columns = -1, rows = -1;
  communicator.prepareTableForBrowsing(tableBranches, columns, rows);
  EXPECT_EQ(columns, 0);  // the base clears both; the concrete layer sets them
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(communicator.getCellData(0, 0), "");
  EXPECT_EQ(communicator.getCellData(0, 5), "5");
  EXPECT_EQ(communicator.getCellData(0, 500), "500");  // whatever the record count
  EXPECT_EQ(communicator.getCellData(1, 0), "Bid");
  EXPECT_EQ(communicator.getCellData(2, 0), "Bbalance");
  EXPECT_EQ(communicator.getCellData(3, 0), "Remark");
  EXPECT_EQ(communicator.getCellData(4, 0), "Unknown");
  EXPECT_EQ(communicator.getCellData(1, 11), "");  // past the 10 records
  EXPECT_EQ(communicator.fetches, 0);
  EXPECT_EQ(communicator.getCellData(2, 10), "cell 2,10");
  EXPECT_EQ(communicator.fetches, 1);
  EXPECT_STREQ(communicator.operationName(), opGetCellData);

  communicator.prepareTableForBrowsing(tableHistory, columns, rows);
  const char* historyHeaders[] = {"Tid", "Bid", "Aid", "Delta", "Time", "Remark", "Unknown"};
  for (int column = 1; column <= 7; ++column)
    EXPECT_EQ(communicator.getCellData(column, 0), historyHeaders[column - 1]);
}

TEST_F(BaseCommunicator, EmptyTableShowsOnlyItsRowNumber) {
  communicator.records = 0;
  communicator.connect();
  int columns, rows;
  communicator.prepareTableForBrowsing(tableTellers, columns, rows);
  EXPECT_EQ(communicator.getCellData(0, 1), "1");
  for (int column = 1; column <= 4; ++column) EXPECT_EQ(communicator.getCellData(column, 1), "");
  EXPECT_EQ(communicator.fetches, 0);
}

TEST_F(BaseCommunicator, PreparingAnotherTableReleasesTheFirst) {
  communicator.connect();
  int columns, rows;
  communicator.prepareTableForBrowsing(tableBranches, columns, rows);
  communicator.prepareTableForBrowsing(tableAccounts, columns, rows);
  EXPECT_EQ(communicator.released, std::vector<int>{tableBranches});
  EXPECT_EQ(communicator.preparedTable(), tableAccounts);
  EXPECT_STREQ(communicator.operationName(), opPrepareTableForBrowsing);
}

TEST_F(BaseCommunicator, FailedReleaseRaisesBeforeTheOperationRuns) {
  communicator.connect();
  using Operation = void (*)(TCommunicator&);
  for (Operation operation : {
           +[](TCommunicator& c) { c.dropTables(); },
           +[](TCommunicator& c) { c.clearData(); },
           +[](TCommunicator& c) {
             int columns, rows;
             c.prepareTableForBrowsing(tableTellers, columns, rows);
           },
       }) {
    communicator.releaseSucceeds = true;
    int columns, rows;
    communicator.prepareTableForBrowsing(tableBranches, columns, rows);
    communicator.releaseSucceeds = false;
    const auto linesBefore = log.lines.size();
    try {
      operation(communicator);
      ADD_FAILURE() << "no exception";
    } catch (const ECommunicator& e) {
      EXPECT_EQ(e.message(), msgUnprepareFailed);
    }
    EXPECT_STREQ(communicator.operationName(), opUnprepareTableForBrowsing);
    EXPECT_EQ(log.lines.size(), linesBefore);
  }
}

TEST_F(BaseCommunicator, DisconnectGoesOnWhenTheReleaseFails) {
  communicator.connect();
  int columns, rows;
  communicator.prepareTableForBrowsing(tableBranches, columns, rows);
  communicator.releaseSucceeds = false;
  EXPECT_NO_THROW(communicator.disconnect());
  EXPECT_FALSE(communicator.isTablePrepared());
  EXPECT_STREQ(communicator.operationName(), opDisconnect);
}

// A clock of the test's own: each reading moves the monotonic time on by a step, and the wall
// clock can be set like a system's.
class SteppedClock : public TClock {
 public:
  std::chrono::steady_clock::time_point monotonicNow() const override {
    monotonic += step;
    return monotonic;
  }
  double localNowInDays() const override { return wall; }

  mutable std::chrono::steady_clock::time_point monotonic{std::chrono::hours(1000)};
  std::chrono::milliseconds step{0};
  double wall = 46'000.5;
};

TEST_F(BaseCommunicator, TimedOperationAppendsNameAndDurationMarkingFailure) {
  SteppedClock clock;
  clock.step = std::chrono::milliseconds(1250);
  communicator.setClock(clock);
  communicator.connect();
  // The clock starts anew with each operation.
  communicator.during = [this] { EXPECT_EQ(communicator.lastDuration(), 0.0); };
  communicator.createTables();
  communicator.succeeds = false;
  communicator.createTables();
  EXPECT_THAT(log.lines, ::testing::ElementsAre(
                             std::string(opConnect) + ": 0:00:01:250",
                             std::string(opCreateTables) + ": 0:00:01:250",
                             std::string(opCreateTables) + ": 0:00:01:250" + logFailedMark));
  EXPECT_DOUBLE_EQ(communicator.lastDuration(), 1250.0 / 86'400'000);
}

// What each operation names itself and whether it is timed, when its work succeeds and when it
// fails. A connect is logged only when it succeeded; a question is never timed.
TEST_F(BaseCommunicator, EveryOperationNamesItselfAndLogsWhenTimed) {
  SteppedClock clock;
  communicator.setClock(clock);
  TestMemo memo;
  struct Case {
    const char* name;
    std::function<bool(TCommunicator&)> run;
    bool timed;
    bool failureTimed;
    // The operation answers what its work answered.
    bool answers = true;
  };
  const auto table = [](bool (TCommunicator::*operation)()) {
    return [operation](TCommunicator& c) { return (c.*operation)(); };
  };
  for (const Case& c : {
           Case{opConnect, table(&TCommunicator::connect), true, false},
           Case{opDisconnect,
                [](TCommunicator& c) {
                  c.disconnect();
                  return true;
                },
                true, true, false},
           Case{opCanCreateTables, table(&TCommunicator::canCreateTables), false, false},
           Case{opCanDropTables, table(&TCommunicator::canDropTables), false, false},
           Case{opIsReadOnly, table(&TCommunicator::isReadOnly), false, false},
           Case{opCreateTables, table(&TCommunicator::createTables), true, true},
           Case{opDropTables, table(&TCommunicator::dropTables), true, true},
           Case{opTablesExist, table(&TCommunicator::tablesExist), false, false},
           Case{opGenerateData, table(&TCommunicator::generateData), true, true},
           Case{opClearData, table(&TCommunicator::clearData), true, true},
           Case{opDataExist, table(&TCommunicator::dataExist), false, false},
           Case{opPrepareTableForBrowsing,
                [](TCommunicator& c) {
                  int columns, rows;
                  return c.prepareTableForBrowsing(tableTellers, columns, rows);
                },
                true, true},
           Case{opUnprepareTableForBrowsing,
                [](TCommunicator& c) { return c.unprepareTableForBrowsing(tableTellers); }, false,
                false, false},
           Case{opGetInfo, [&memo](TCommunicator& c) { return c.getInfo(memo); }, true, true},
           Case{opRecordLockTest, [&memo](TCommunicator& c) { return c.recordLockTest(1, memo); },
                true, true},
           Case{opReportErrors,
                [](TCommunicator& c) {
                  c.reportErrors();
                  return true;
                },
                false, false, false},
       }) {
    for (const bool succeeds : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (succeeds ? ", succeeding" : ", failing"));
      communicator.succeeds = true;
      // A connect while connected would end the session first, with a line of its own.
      const bool connecting = std::string_view(c.name) == opConnect;
      if (connecting && communicator.isConnected()) communicator.disconnect();
      if (!connecting && !communicator.isConnected()) communicator.connect();
      log.lines.clear();
      communicator.succeeds = succeeds;
      const bool answer = c.run(communicator);
      if (c.answers) {
        EXPECT_EQ(answer, succeeds);
      }
      EXPECT_STREQ(communicator.operationName(), c.name);
      // Its outcome is the last one, timed as its line; reportErrors only shows the one before.
      if (std::string_view(c.name) != opReportErrors) {
        EXPECT_STREQ(communicator.lastOutcome().operation, c.name);
        EXPECT_EQ(communicator.lastOutcome().timed, succeeds ? c.timed : c.failureTimed);
      }
      if (succeeds ? c.timed : c.failureTimed) {
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0],
                  std::string(c.name) + ": 0:00:00:000" + (succeeds ? "" : logFailedMark));
      } else {
        EXPECT_THAT(log.lines, ::testing::IsEmpty());
      }
    }
  }
}

// The wall clock set back an hour (the end of daylight-saving time) or on by a day during an
// operation changes nothing: a duration is the monotonic clock's.
TEST_F(BaseCommunicator, DurationIgnoresAClockStep) {
  SteppedClock clock;
  communicator.setClock(clock);
  communicator.connect();
  for (const double wallStep : {-1.0 / 24, 1.0}) {
    communicator.during = [&clock, wallStep] {
      clock.wall += wallStep;
      clock.monotonic += std::chrono::milliseconds(2'007);
    };
    communicator.connect();
    EXPECT_EQ(log.lines.back(), std::string(opConnect) + ": 0:00:02:007") << wallStep;
  }
}

// The time a dialog of the operation is open is not the operation's.
TEST_F(BaseCommunicator, MeasurePauseLeavesTheDialogsTimeOut) {
  SteppedClock clock;
  communicator.setClock(clock);
  communicator.during = [&] {
    clock.monotonic += std::chrono::milliseconds(30);
    communicator.inDialog([&] { clock.monotonic += std::chrono::seconds(41); });
    clock.monotonic += std::chrono::milliseconds(12);
  };
  communicator.connect();
  EXPECT_EQ(log.lines.back(), std::string(opConnect) + ": 0:00:00:042");
}

// The conflict test's "Ovladač změnil N řádků místo jednoho": the noun in the form its number
// asks for.
// The conflict test's verdict from what its updates did: the window's run and the battery's check
// are judged by this alone. The claim is asked only where a refusal is judged.
TEST(ConflictVerdict, JudgesTheUpdatesByTheRowsTheyChanged) {
  using V = ConflictVerdict;
  using Keys = std::vector<std::string>;
  const ConflictOutcome::Update ok{true, 1};
  const ConflictOutcome::Update refused{false, -1};
  struct Case {
    const char* what;
    std::vector<ConflictOutcome::Update> updates;
    Keys changed;
    std::optional<Keys> rewritten;
    bool claimed;
    V::Kind kind;
    V::Reason reason;
    Keys keys;
    bool claimAsked;
    const char* mark;
  };
  const std::vector<Case> cases{
      {"editor 1 refused, nothing claimed",
       {refused},
       {},
       {},
       false,
       V::unsupported,
       V::notClaimed,
       {},
       true,
       logUnsupportedMark},
      {"both refused, claimed",
       {refused, refused},
       {},
       {},
       true,
       V::unsupported,
       V::claimedWithoutForUpdate,
       {},
       true,
       logUnsupportedMark},
      {"refused, yet a row changed",
       {refused, refused},
       {"3"},
       {},
       false,
       V::fault,
       V::refusedYetChanged,
       {"3"},
       false,
       logFailedMark},
      {"editor 2 told of the conflict",
       {ok, refused},
       {"1"},
       {},
       false,
       V::pass,
       V::onlyRowUnderCursor,
       {},
       false,
       ""},
      {"every row changed",
       {{true, 10}, {true, 0}},
       {"0", "1", "2"},
       {},
       false,
       V::fault,
       V::othersChanged,
       {"0", "2"},
       false,
       logFailedMark},
      {"the trigger saw another row rewritten",
       {ok, ok},
       {"1"},
       Keys{"1", "4", "1"},
       false,
       V::fault,
       V::othersChanged,
       {"4"},
       false,
       logFailedMark},
      {"success, nothing changed",
       {ok},
       {},
       {},
       false,
       V::fault,
       V::rowUnderCursorUnchanged,
       {},
       false,
       logFailedMark},
      {"two successes, one rewrite",
       {ok, ok},
       {"1"},
       Keys{"1"},
       false,
       V::fault,
       V::triggerCountDiffers,
       {},
       false,
       logFailedMark},
      {"two successes, two rewrites",
       {ok, ok},
       {"1"},
       Keys{"1", "1"},
       false,
       V::pass,
       V::onlyRowUnderCursor,
       {},
       false,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool asked = false;
    const V verdict = judgeConflict({c.updates, c.changed, c.rewritten}, [&] {
      asked = true;
      return c.claimed;
    });
    EXPECT_EQ(verdict.kind, c.kind);
    EXPECT_EQ(verdict.reason, c.reason);
    EXPECT_EQ(verdict.keys, c.keys);
    EXPECT_EQ(asked, c.claimAsked);
    EXPECT_STREQ(conflictLogMark(verdict, true), c.mark);
  }
  // Without a verdict the run's own end marks it.
  EXPECT_STREQ(conflictLogMark(std::nullopt, true), "");
  EXPECT_STREQ(conflictLogMark(std::nullopt, false), logFailedMark);
}

TEST(Messages, RowsNounAgreesWithItsNumber) {
  struct Case {
    long long count;
    const char* noun;
  };
  for (const Case& c :
       {Case{0, "řádků"}, Case{1, "řádek"}, Case{2, "řádky"}, Case{3, "řádky"}, Case{4, "řádky"},
        Case{5, "řádků"}, Case{10, "řádků"}, Case{100000, "řádků"}})
    EXPECT_STREQ(rowsNoun(c.count), c.noun) << c.count;
}

}  // namespace
}  // namespace kalvar
