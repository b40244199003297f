// The cursors group on every real driver: the verdicts below were each checked by hand against
// the positioning rules and the block-cursor pages of the reference.
#include "tests/conformance/grouprun.h"

namespace kalvar::test {
namespace {

// SQLite3, PostgreSQL ANSI, PostgreSQL Unicode, MariaDB. SQLite3 ODBC and MariaDB Connector/ODBC
// write an SQL_C_FLOAT column's array at a stride of 8 bytes (past the bound array); psqlODBC
// writes 4 of the 8 bytes of SQL_ATTR_ROW_NUMBER and misplaces ABSOLUTE -24 (01S06 where the rules
// say before the start) and RELATIVE -1 from before the start; MariaDB writes nothing for
// SQL_ATTR_ROW_NUMBER.
KALVAR_PINNED_VERDICTS(
    Cursors, "cursors",
    {
        // SQLite3, MariaDB: the SQL_C_FLOAT array written at a stride of 8. psqlODBC ANSI:
        // SQL_C_WCHAR refused (07006), the rest checked.
        {"rowsetColumnWise", fault, pass, pass, fault},
        {"rowsetRowWise", pass, pass, pass, pass},
        // SQLite3: PRIOR from row 6 lands on row 5; MariaDB: PRIOR from row 3 gives SQL_NO_DATA,
        // not row 1 and 01S06.
        {"fetchNextPrior", fault, pass, pass, fault},
        {"fetchFirstLast", pass, pass, pass, pass},
        // psqlODBC: ABSOLUTE -24 of 23 rows gives 01S06, not SQL_NO_DATA.
        {"fetchAbsolute", pass, fault, fault, pass},
        // SQLite3: RELATIVE 4 from before the start gives 4 rows; psqlODBC: RELATIVE -1 from
        // before the start gives a rowset; MariaDB: RELATIVE -4 from row 3 without 01S06.
        {"fetchRelative", fault, fault, fault, fault},
        // SQLite3: SQLGetData after SQLSetPos(3) gives NULL; MariaDB: SQLGetData ignores
        // SQLSetPos (row 6 for row 8).
        {"setPosGetData", fault, pass, pass, fault},
        // SQLite3: -2 (not 0) for the third row; psqlODBC: 4 of 8 bytes written; MariaDB:
        // SQL_SUCCESS, nothing written.
        {"rowNumber", fault, fault, fault, fault},
    });

}  // namespace
}  // namespace kalvar::test
