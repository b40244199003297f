// The positioned group on every real driver, each fault checked by hand against the page of the
// function it names (SQLSetCursorName, SQLGetCursorName, SQLSetPos, SQLFetch, SQLBulkOperations);
// and on the tests' own driver asked to run a positioned statement on every row.
#include "tests/conformance/grouprun.h"

namespace kalvar::test {
namespace {

using conformance::Verdict;

// SQLite3, PostgreSQL ANSI, PostgreSQL Unicode, MariaDB.
KALVAR_PINNED_VERDICTS(
    Positioned, "positioned",
    {
        // SQLite3's library has no SQLSetCursorName (IM001 from the driver manager); psqlODBC
        // takes SQL_CUR… and SQLCUR… names (SQLSetCursorName: 34000)
        {"reservedPrefix", unsupported, fault, fault, pass},
        // psqlODBC takes 33 characters over its SQL_MAX_CURSOR_NAME_LEN of 32, MariaDB 258 over
        // 257, with SQL_SUCCESS (SQLSetCursorName: 34000 or 01004)
        {"nameLength", unsupported, fault, fault, fault},
        // psqlODBC gives a second statement the name another one holds (3C000)
        {"duplicateName", unsupported, fault, fault, pass},
        {"shortNameBuffer", unsupported, pass, pass, pass},
        // SQLite3 generates "CUR_" and 16 hex digits, psqlODBC "SQL_CUR0x" and 12 (21
        // characters): the driver generates a name that begins with SQL_CUR and does not exceed
        // 18 characters (SQLSetCursorName; SQLGetCursorName: it begins with SQL_CUR)
        {"generatedName", fault, fault, fault, pass},
        // SQLite3 has no WHERE CURRENT OF, psqlODBC's cursor is unknown to the server; neither
        // claims it. MariaDB, positioned by SQLSetPos, changes row 5 alone
        {"positionedUpdate", unsupported, unsupported, unsupported, pass},
        {"positionedDelete", unsupported, unsupported, unsupported, pass},
        {"setPosPosition", pass, pass, pass, pass},
        // psqlODBC refreshes slot 1 of the rowset 4..6 with row 5; MariaDB answers SQL_SUCCESS
        // and leaves the buffers as they were (SQLSetPos: SQL_REFRESH refreshes that row)
        {"setPosRefresh", pass, fault, fault, fault},
        // MariaDB takes none of LOCK, ROWVER, VALUES, yet updates and deletes through its
        // SQL_CONCUR_READ_ONLY cursor with SQL_SUCCESS (SQLSetPos: HY092), the row left
        // SQL_ROW_SUCCESS (SQL_ROW_UPDATED, SQL_ROW_DELETED)
        {"setPosUpdate", pass, pass, pass, fault},
        {"setPosDelete", pass, pass, pass, fault},
        // SQLite3 and MariaDB answer SQLSetPos(4) on a rowset of 3 with SQL_SUCCESS (HY107)
        {"setPosOutOfRange", fault, pass, pass, fault},
        // SQLite3 changes SQL_CONCUR_READ_ONLY to SQL_CONCUR_LOCK with 01S02 on a static cursor
        // while claiming SQL_CA2_READ_ONLY_CONCURRENCY for it (SQLGetInfo: the concurrency can
        // be SQL_CONCUR_READ_ONLY); psqlODBC refuses with HYC00 (noted); MariaDB updates and
        // deletes through a read-only cursor (SQLSetPos: the driver rejects them, HY092)
        {"readOnlyRefusesChanges", fault, pass, pass, fault},
        // MariaDB takes SQL_UB_VARIABLE and column 0, then leaves its length unwritten
        // (SQLFetch: the length goes into the length/indicator buffer)
        {"bookmarkFetch", pass, pass, pass, fault},
        // MariaDB: no usable bookmarks and no claim; SQLite3 refuses SQL_FETCH_BY_BOOKMARK
        // without claiming it; psqlODBC leaves the row status array unwritten
        // (SQLBulkOperations: the driver sets it)
        {"bulkUpdateByBookmark", pass, pass, pass, unsupported},
        {"bulkDeleteByBookmark", pass, pass, pass, unsupported},
        {"bulkFetchByBookmark", unsupported, fault, fault, unsupported},
        // SQLite3 leaves the rows fetched buffer unwritten (SQLBulkOperations: it holds the rows
        // affected); MariaDB adds through its SQL_CONCUR_READ_ONLY cursor (HY092) and leaves the
        // row status array unwritten (SQLFetch: SQL_ROW_ADDED, set by SQLBulkOperations)
        {"bulkAdd", fault, pass, pass, fault},
    });

// Positioned=everyRow: the tests' own driver runs UPDATE/DELETE ... WHERE CURRENT OF on the whole
// table while claiming positioned statements; both checks say so, and the others stand.
TEST(PositionedOwnDriver, AStatementOnEveryRowIsCaught) {
  const struct {
    const char* check;
    const char* table;  // what the evidence shows of the table afterwards
  } cases[] = {{"positionedUpdate", "the table then 1|changed, 2|changed"},
               {"positionedDelete", "the table then empty"}};
  for (const auto& c : cases) {
    const GroupRun run = runGroup(
        "positioned", "Driver={Kalvar Test};Database=everyRow;Positioned=everyRow", c.check);
    ASSERT_TRUE(run.connected) << run.connectFailure;
    ASSERT_EQ(run.results.size(), 1u);
    EXPECT_EQ(run.results[0].verdict, Verdict::fault) << resultText(run.results[0]);
    EXPECT_NE(run.results[0].evidence.find(c.table), std::string::npos)
        << resultText(run.results[0]);
    EXPECT_NE(run.results[0].evidence.find("claimed"), std::string::npos)
        << resultText(run.results[0]);
  }
}

}  // namespace
}  // namespace kalvar::test
