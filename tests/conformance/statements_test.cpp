#include "tests/conformance/grouprun.h"

namespace kalvar::test {
namespace {

// SQLite3, PostgreSQL ANSI, PostgreSQL Unicode, MariaDB.
KALVAR_PINNED_VERDICTS(
    StatementsGroup, "statements",
    {
        {"markersCounted", pass, pass, pass, pass},
        {"markerInLiteral", pass, pass, pass, pass},
        {"markerInLiteralWithQuote", pass, pass, pass, pass},
        {"markerInQuotedIdentifier", pass, pass, pass, pass},
        // SQLite3: counts the question mark inside the comment and refuses to prepare the
        // statement, HY000 "parameter marker count incorrect" (SQLPrepare, SQLNumParams)
        {"markerInBlockComment", fault, pass, pass, pass},
        {"markerInLineComment", fault, pass, pass, pass},
        // SQLite3: HY000 for ParameterNumber 3 of 2 markers; MariaDB: SQL_SUCCESS there;
        // SQLDescribeParam gives 07009 past the markers. psqlODBC: SQL_DESCRIBE_PARAMETER "N"
        {"describeParam", fault, unsupported, unsupported, fault},
        {"countsAfterDml", pass, pass, pass, pass},
        {"countsAfterSelect", pass, pass, pass, pass},
        // SQLite3: SQLNumResultCols gives 0 for INSERT … RETURNING, whose rows the DBMS
        // returns (SQLNumResultCols)
        {"dmlReturningRows", fault, pass, pass, pass},
        // SQLite3: one statement a call, and no batch claimed. MariaDB: SQL_BATCH_SUPPORT
        // claims SQL_BS_SELECT_EXPLICIT, the batch is a syntax error (SQLGetInfo, batches)
        {"moreResultsOverBatch", unsupported, pass, pass, fault},
        // SQLite3: no procedures. MariaDB: the SQL_C_SLONG output parameter gets the text "10"
        // and length 2 (SQLBindParameter, output parameters converted to the C type)
        {"callWithOutputParameters", unsupported, pass, pass, fault},
        {"cancelIdle", pass, pass, pass, pass},
        // SQLite3, psqlODBC: SQL_SUCCESS after an INSERT, which opens no cursor (SQLCloseCursor:
        // 24000 when no cursor is open)
        {"closeCursorWithoutCursor", fault, fault, fault, pass},
        {"sequenceErrors", pass, pass, pass, pass},
        {"unbindColumns", pass, pass, pass, pass},
        // SQLite3: SQLExecute succeeds with its one marker unbound (SQLExecute: 07002)
        {"resetParams", fault, pass, pass, pass},
    });

}  // namespace
}  // namespace kalvar::test
