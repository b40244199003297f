// The concurrent edit conflict test: what each driver answers to two cursors and two positioned
// updates on tellers row 1, and how a run ends early.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/locktest.h"
#include "core/messages.h"
#include "core/text.h"
#include "tests/support/drivertest.h"
#include "tests/support/statementcounter.h"

namespace kalvar::test {
namespace {

using ::testing::AllOf;
using ::testing::ContainsRegex;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::EndsWith;
using ::testing::Eq;
using ::testing::HasSubstr;
using ::testing::Matcher;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

using Lines = std::vector<Matcher<const std::string&>>;

class ConflictTest : public SchemaTest {
 protected:
  // A fresh tellers table holding the given keys, every Remark "filler".
  void createTellers(const std::vector<int>& keys) {
    raw->dropTestTables();
    ASSERT_TRUE(raw->execute(tellersCreateStatement())) << raw->lastError;
    for (int key : keys)
      ASSERT_TRUE(
          raw->execute("INSERT INTO tellers VALUES (" + std::to_string(key) + ", 0, 0, 'filler')"))
          << raw->lastError;
  }
  void createSampleTellers() { createTellers({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}); }

  // Remark of every row in Tid order, blank padding of CHAR(87) dropped.
  std::vector<std::string> remarks() {
    std::vector<std::string> result;
    for (const auto& row : raw->queryRows("SELECT Remark FROM tellers ORDER BY Tid"))
      result.push_back(unpadded(row.at(0)));
    return result;
  }

  // What is left allocated: statement handles in this process and, on MariaDB, the statements
  // the communicator's own session has prepared on the server and not closed (this query's own
  // included). Counted from the session's counters: the server's global count moves with every
  // other suite running beside this one.
  std::pair<int, std::string> allocated(const TODBCCommunicator& communicator) {
    std::string onServer;
    if (backend() == Backend::MariaDB) {
      std::string error;
      const auto rows = queryRowsOn(communicator.connectionHandle(),
                                    "SHOW SESSION STATUS WHERE Variable_name IN "
                                    "('Com_stmt_prepare', 'Com_stmt_close')",
                                    error);
      long prepared = 0, closed = 0;
      for (const auto& row : rows)
        (lower(row.at(0)) == "com_stmt_prepare" ? prepared : closed) = std::stol(row.at(1));
      onServer = rows.size() == 2 ? std::to_string(prepared - closed) : "none: " + error;
    }
    return {liveStatements, onServer};
  }

  // Duration lines the conflict test wrote.
  std::size_t durationLines() const {
    return std::count_if(log.lines.begin(), log.lines.end(), [](const std::string& line) {
      return line.starts_with(std::string(opRecordLockTest) + ": ");
    });
  }

  static Lines linesUpToTheUpdates(std::uint8_t testType) {
    return {"Vytváření příkazů",
            testType == 0 ? "1: Vybrání řádku tabulky tellers kde Tid=1"
                          : "1: Vybrání všech řádků tabulky tellers",
            "2: Vybrání řádku tabulky tellers kde Tid=1",
            "1: Přemístění kurzoru na řádek s Tid=1",
            "2: Přemístění kurzoru na řádek s Tid=1",
            "Zjištění jmen kurzorů",
            "1: Měním řádek ..."};
  }
};

TEST(ConflictTestUnconnected, RaisesBeforeTheMemoIsCleared) {
  TestOwnerWindow owner;
  TestMemo log;
  TestMemo progress;
  progress.lines = {"previous run"};
  TODBCCommunicator communicator(owner, log, "Driver={SQLite3}");
  for (std::uint8_t testType : {0, 1}) {
    try {
      communicator.recordLockTest(testType, progress);
      ADD_FAILURE() << "type " << int(testType) << " raised nothing";
    } catch (const ECommunicator& e) {
      EXPECT_EQ(e.message(), msgNotConnected);
    }
  }
  EXPECT_EQ(progress.lines, std::vector<std::string>{"previous run"});
  EXPECT_TRUE(log.lines.empty());
}

TEST_P(ConflictTest, ShowsWhatTheDriverAnswersToBothPositionedUpdates) {
  auto communicator = connected();
  // Both types on one connection: a run that ended early must leave nothing in the next one's
  // way.
  for (std::uint8_t testType : {0, 1}) {
    SCOPED_TRACE("test type " + std::to_string(testType));
    createSampleTellers();
    TestMemo progress;
    progress.lines = {"previous run"};
    log.lines.clear();
    const auto allocatedBefore = allocated(*communicator);
    const bool result = communicator->recordLockTest(testType, progress);
    EXPECT_EQ(allocated(*communicator), allocatedBefore) << "the four statements are freed";

    Lines expected = linesUpToTheUpdates(testType);
    const std::string failed = "1: Při změně řádku došlo k chybě - ";
    // The memo's last line states the outcome.
    const std::string stoppedAtUpdate1 =
        "Výsledek: test se zastavil v kroku „1: Měním řádek ...“: ";
    std::vector<std::string> remarksAfter(10, "filler");
    std::vector<long long> rowCounts{-1};  // what SQLRowCount gave for each update; -1: failed
    bool completed = false;
    // Neither SQLite3 ODBC nor psqlODBC claims SQL_CA1_POSITIONED_UPDATE: their refusal is an
    // honest decline, the battery's verdict too.
    const std::string declined =
        " Verdikt: nepodporováno (unsupported) – ovladač neohlašuje poziční změnu "
        "(SQL_CA1_POSITIONED_UPDATE).";
    ConflictVerdict::Kind verdict = ConflictVerdict::unsupported;
    std::string mark = " \\(nepodporováno\\)";
    switch (backend()) {
      case Backend::SQLite:
        // SQLite3 ODBC 0.9998 passes WHERE CURRENT OF to SQLite, which has no positioned update.
        expected.push_back(AllOf(StartsWith(failed), HasSubstr("near \"OF\": syntax error")));
        expected.push_back(AllOf(StartsWith(stoppedAtUpdate1 + "[HY000] "),
                                 HasSubstr("near \"OF\": syntax error"), EndsWith(declined)));
        break;
      case Backend::PostgreSQL:
        // psqlODBC 13.02 keeps the result client-side, so the server knows no cursor of that
        // name. It names cursors "SQL_CUR" and the statement's address, 21 characters in a
        // normal run (shorter under valgrind): the message names the whole name, where a 20-byte
        // buffer would leave exactly 10 hex digits.
        expected.push_back(AllOf(
            StartsWith(failed),
            ContainsRegex("cursor \"sql_cur0x([0-9a-f]{1,9}|[0-9a-f]{11,})\" does not exist")));
        expected.push_back(AllOf(StartsWith(stoppedAtUpdate1 + "["), HasSubstr("does not exist"),
                                 EndsWith(declined)));
        break;
      case Backend::MariaDB:
        // MariaDB Connector/ODBC 3.1.15, given a selection without the key column, sends the
        // update with WHERE CURRENT OF dropped and no condition in its place (the server's
        // general log shows "UPDATE tellers SET Remark=11111111"): editor 1's update changes
        // every row. The server counts changed rows, not matched ones, so editor 2's changes
        // none. The reset puts every row back.
        expected.insert(
            expected.end(),
            {"1: Ovladač změnil 10 řádků místo jednoho", "2: Měním řádek ...",
             "2: Ovladač změnil 0 řádků místo jednoho", "Zavření kurzorů a uvolnění příkazů",
             "Výsledek: test proběhl celý, ale ovladač místo jednoho řádku změnil 10 řádků "
             "(změna 1) a 0 řádků (změna 2). Verdikt: chyba ovladače (fault) – změnily se i "
             "řádky, na kterých kurzor nestál: Tid 0, 2, 3, 4, 5, 6, 7, 8, 9."});
        rowCounts = {10, 0};
        completed = true;
        // A fault is marked in the log as a failure is.
        verdict = ConflictVerdict::fault;
        mark = " \\(neúspěšně\\)";
        break;
    }
    EXPECT_THAT(progress.lines, ElementsAreArray(expected));
    EXPECT_EQ(result, completed);
    EXPECT_EQ(communicator->positionedUpdateRowCounts(), rowCounts);
    EXPECT_EQ(remarks(), remarksAfter);
    EXPECT_TRUE(owner.odbcErrors.empty());  // positioned update failures go to the memo only
    ASSERT_TRUE(communicator->lastLockTestVerdict());
    EXPECT_EQ(communicator->lastLockTestVerdict()->kind, verdict);
    // Logged however it ended, marked by the verdict.
    ASSERT_EQ(durationLines(), 1u);
    EXPECT_THAT(log.lines.back(),
                MatchesRegex(std::string(opRecordLockTest) + durationPattern + mark));
  }
}

TEST_P(ConflictTest, EndsAfterPositioningWhenACursorFindsNoRow) {
  struct Case {
    std::vector<int> keys;
    std::uint8_t testType;
    int editor;  // whose fetch finds no row
    const char* why;
  };
  auto communicator = connected();
  for (const Case& c : {
           Case{{0, 2, 3}, 0, 1, "no row 1 for either cursor"},
           Case{{0, 2, 3}, 1, 2, "editor 1 stands on Tid 2, editor 2 finds nothing"},
           Case{{1}, 1, 1, "editor 1's second fetch runs past the only row"},
       }) {
    SCOPED_TRACE(c.why);
    createTellers(c.keys);
    log.lines.clear();
    TestMemo progress;
    const auto allocatedBefore = allocated(*communicator);
    EXPECT_FALSE(communicator->recordLockTest(c.testType, progress));
    EXPECT_EQ(allocated(*communicator), allocatedBefore) << "an early end frees the statements too";
    Lines expected = linesUpToTheUpdates(c.testType);
    expected.resize(5);
    expected.push_back(Eq("Výsledek: test se zastavil v kroku „" + std::to_string(c.editor) +
                          ": Přemístění kurzoru na řádek s Tid=1“: SQL_NO_DATA, ovladač "
                          "neuvedl důvod"));
    EXPECT_THAT(progress.lines, ElementsAreArray(expected));
    EXPECT_TRUE(communicator->positionedUpdateRowCounts().empty());  // no update was tried
    EXPECT_FALSE(communicator->lastLockTestVerdict());               // nothing to judge
    EXPECT_TRUE(owner.odbcErrors.empty());  // SQL_NO_DATA leaves no diagnostic record
    EXPECT_EQ(durationLines(), 1u);
    EXPECT_THAT(log.lines.back(), MatchesRegex(logLinePattern(opRecordLockTest, false)));
    EXPECT_EQ(remarks(), std::vector<std::string>(c.keys.size(), "filler"));
  }
}

// A type other than the two is refused before anything reaches the driver: no statement, no
// progress line, no box, no duration line, the tellers untouched.
TEST_P(ConflictTest, UnknownTestTypeIsRefusedBeforeAnyCall) {
  createSampleTellers();
  auto communicator = connected();
  for (std::uint8_t testType : {2, 255}) {
    SCOPED_TRACE("test type " + std::to_string(testType));
    TestMemo progress;
    progress.lines = {"from before"};
    const auto allocatedBefore = allocated(*communicator);
    try {
      communicator->recordLockTest(testType, progress);
      ADD_FAILURE() << "not refused";
    } catch (const ECommunicator& e) {
      EXPECT_STREQ(e.what(), msgUnknownLockTestType);
    }
    EXPECT_EQ(allocated(*communicator), allocatedBefore);
    EXPECT_EQ(progress.lines, std::vector<std::string>{"from before"});
    EXPECT_EQ(durationLines(), 0u);
    EXPECT_TRUE(owner.odbcErrors.empty());
  }
  EXPECT_EQ(remarks(), std::vector<std::string>(10, "filler"));
  TestMemo progress;
  EXPECT_NO_THROW(communicator->recordLockTest(0, progress));
}

// Whichever of the four statements cannot be allocated, the run stops there with the driver
// manager's reason, frees those it had, and the next run works.
TEST_P(ConflictTest, FailedStatementAllocationStopsTheRun) {
  createSampleTellers();
  auto communicator = connected();
  for (int failing = 1; failing <= 4; ++failing) {
    SCOPED_TRACE("allocation " + std::to_string(failing));
    owner.odbcErrors.clear();
    log.lines.clear();
    TestMemo progress;
    const auto allocatedBefore = allocated(*communicator);
    failStatementAllocation = failing;
    EXPECT_FALSE(communicator->recordLockTest(0, progress));
    EXPECT_EQ(failStatementAllocation, 0);
    EXPECT_THAT(progress.lines,
                ElementsAre("Vytváření příkazů",
                            AllOf(StartsWith("Výsledek: test se zastavil v kroku „Vytváření "
                                             "příkazů“: [HY009] "),
                                  HasSubstr("Invalid use of null pointer"))));
    // The driver manager leaves the record on the connection.
    EXPECT_THAT(owner.odbcErrors,
                ElementsAre(AllOf(Record("HY009", HasSubstr("Invalid use of null pointer")),
                                  Handle(HandleKind::connection))));
    EXPECT_EQ(durationLines(), 1u);
    EXPECT_THAT(log.lines.back(), MatchesRegex(logLinePattern(opRecordLockTest, false)));
    EXPECT_EQ(allocated(*communicator), allocatedBefore);
    EXPECT_TRUE(communicator->positionedUpdateRowCounts().empty());
  }
  failStatementAllocation = 0;
  TestMemo progress;
  communicator->recordLockTest(0, progress);
  EXPECT_GT(progress.lines.size(), 7u);  // up to the updates, whatever the driver answers them
  EXPECT_EQ(remarks(), std::vector<std::string>(10, "filler"));
}

KALVAR_INSTANTIATE_FOR_EVERY_DRIVER(ConflictTest);

}  // namespace
}  // namespace kalvar::test
