#include "conformance/arrays.h"
#include "tests/conformance/grouprun.h"

namespace kalvar::test {
namespace {

using conformance::Verdict;

// SQLite3, PostgreSQL ANSI, PostgreSQL Unicode, MariaDB.
KALVAR_PINNED_VERDICTS(
    ArraysGroup, "arrays",
    {
        {"arrayFillMatchesPerRowFill", pass, pass, pass, pass},
        // SQLite3 answers SQL_PARAM_ARRAY_ROW_COUNTS 0, neither BATCH nor NO_BATCH (the claims
        // group's fault), so the array it leaves unwritten is not owed; psqlODBC claims
        // SQL_PARC_BATCH but fails the array as one unit (every set SQL_PARAM_ERROR, one
        // record, none stored, processed 5); MariaDB writes 257 (0x0101), no status value
        {"statusOfFailedRow", pass, fault, fault, fault},
        {"rowWiseBinding", pass, pass, pass, pass},
        // SQLite3 accepts SQL_ATTR_PARAM_OPERATION_PTR and stores the ignored sets too
        {"ignoredSets", fault, pass, pass, pass},
        // SQLite3 stores one byte for a zero-length SQL_C_BINARY element
        {"variableLengthValues", fault, pass, pass, pass},
        // MariaDB, once a prepared statement ran with size 1, sends other bytes than the bound
        // ones for the text of the later sets of 12 (22007 "Incorrect string value")
        {"paramsetSizeAroundPrepare", pass, pass, pass, fault},
        // a finding in rows/s, never a fault
        {"batchSizeSweep", pass, pass, pass, pass},
        // SQLite3 leaves every status unwritten, not owed with SQL_PARAM_ARRAY_ROW_COUNTS 0;
        // psqlODBC claims SQL_PARC_BATCH but with the failing set in the middle or last stores
        // none of the sets before it, each SQL_PARAM_ERROR (Using Arrays of Parameters: the
        // sets before the error set are executed); MariaDB writes 257 column-wise, no status
        // value (row-wise it leaves later sets unwritten, which SQL_PARC_NO_BATCH allows)
        {"failedRowPositions", pass, fault, fault, fault},
        // SQLite3 accepts SQL_ATTR_PARAM_OPERATION_PTR and stores the ignored sets too
        {"ignoredFirstAndLast", fault, pass, pass, pass},
        {"processedMatchesStored", pass, pass, pass, pass},
        // MariaDB answers SQL_NO_DATA after the last rowset and leaves the rows fetched buffer
        // unwritten (SQLFetch: it is set to 0)
        {"rowsFetchedAtEnd", pass, pass, pass, fault},
    });

// NoDataCount=kept: the tests' own driver leaves the rows fetched buffer as it was at SQL_NO_DATA;
// the check says which fetch did it.
TEST(ArraysOwnDriver, ARowsFetchedCountLeftAtNoDataIsCaught) {
  const GroupRun run = runGroup("arrays", "Driver={Kalvar Test};Database=noData;NoDataCount=kept",
                                "rowsFetchedAtEnd");
  ASSERT_TRUE(run.connected) << run.connectFailure;
  ASSERT_EQ(run.results.size(), 1u);
  EXPECT_EQ(run.results[0].verdict, Verdict::fault) << resultText(run.results[0]);
  EXPECT_NE(run.results[0].evidence.find(
                "SQLFetch, no row, fetch 1: SQL_NO_DATA with the rows fetched buffer unwritten"),
            std::string::npos)
      << resultText(run.results[0]);
}

// The status array after a set of five whose third row fails: every pattern the reference allows
// passes, each other one is named. U is a slot the driver never wrote.
constexpr SQLUSMALLINT S = SQL_PARAM_SUCCESS, I = SQL_PARAM_SUCCESS_WITH_INFO, E = SQL_PARAM_ERROR,
                       N = SQL_PARAM_UNUSED, D = SQL_PARAM_DIAG_UNAVAILABLE, U = 0xA5A5;

struct StatusCase {
  std::vector<SQLUSMALLINT> statuses;
  bool batch;
  bool allowed;
};

TEST(FailedRowStatus, AllowedPatternsPassAndOthersAreNamed) {
  const StatusCase cases[] = {
      // Batches: the failed row is marked; the driver went on, or stopped at it.
      {{S, S, E, S, S}, true, true},
      {{S, I, E, N, N}, true, true},
      {{S, S, E, D, D}, true, true},
      {{D, D, E, D, D}, true, true},
      // A later set may fail on its own; SQL_PARAM_DIAG_UNAVAILABLE is no sign that it did not run.
      {{S, S, E, E, E}, true, true},
      {{S, S, E, D, S}, true, true},
      {{U, U, U, U, U}, true, false},
      {{E, E, E, E, E}, true, false},
      {{S, S, S, S, S}, true, false},
      {{S, E, E, S, S}, true, false},
      {{S, S, E, N, S}, true, false},
      {{S, S, E, S, U}, true, false},
      {{257, 257, 257, 257, 257}, true, false},
      // Without SQL_PARC_BATCH the array is not owed: unwritten, one unit, or partly written, but
      // the failed set is never a success nor unused.
      {{U, U, U, U, U}, false, true},
      {{D, D, D, D, D}, false, true},
      {{E, E, E, E, E}, false, true},
      {{S, S, E, N, N}, false, true},
      {{U, U, E, U, U}, false, true},
      {{S, S, D, U, U}, false, true},
      {{S, S, S, S, S}, false, false},
      {{U, U, I, U, U}, false, false},
      {{D, D, N, D, D}, false, false},
      {{257, 257, 257, 257, 257}, false, false},
  };
  for (const StatusCase& c : cases) {
    const std::string wrong = conformance::judgeFailedRowStatus(c.statuses, 2, c.batch);
    std::string pattern;
    for (SQLUSMALLINT s : c.statuses) pattern += std::to_string(s) + " ";
    EXPECT_EQ(wrong.empty(), c.allowed)
        << pattern << (c.batch ? "batch" : "no batch") << ": " << wrong;
  }
}

}  // namespace
}  // namespace kalvar::test
