#include "tests/conformance/grouprun.h"

namespace kalvar::test {
namespace {

// SQLite3, PostgreSQL ANSI, PostgreSQL Unicode, MariaDB.
KALVAR_PINNED_VERDICTS(
    EscapesGroup, "escapes",
    {
        // SQLite3: reads InStatementText past TextLength1 (the byte after it comes back)
        {"nativeSqlWhole", fault, pass, pass, pass},
        // SQLite3: writes into InStatementText, an input argument (SQLNativeSql)
        {"nativeSqlTruncated", fault, pass, pass, pass},
        // SQLite3: claims no function. psqlODBC, MariaDB: {fn LENGTH('abc  ')} gives 5; LENGTH
        // leaves trailing blanks out (string functions)
        {"stringFunctions", unsupported, fault, fault, fault},
        // psqlODBC: RAND(7) claimed and refused by the server, 42883 (numeric functions)
        {"numericFunctions", unsupported, fault, fault, pass},
        {"timedateFunctions", unsupported, pass, pass, pass},
        {"systemFunctions", unsupported, pass, pass, pass},
        {"convertFunctions", unsupported, pass, pass, unsupported},
        {"datetimeLiterals", pass, pass, pass, pass},
        {"outerJoin", pass, pass, pass, pass},
        // MariaDB: SQL_LIKE_ESCAPE_CLAUSE "Y", {escape '!'} a syntax error (LIKE escape)
        {"likeEscape", unsupported, pass, pass, fault},
        {"intervalLiteral", unsupported, unsupported, unsupported, unsupported},
        // psqlODBC: with SQL_NOSCAN_ON the CONVERT escape still comes back converted
        // (SQLSetStmtAttr, SQL_ATTR_NOSCAN)
        {"noscanHonoured", unsupported, fault, fault, unsupported},
    });

}  // namespace
}  // namespace kalvar::test
