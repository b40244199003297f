#include "tests/conformance/grouprun.h"

namespace kalvar::test {
namespace {

// SQLite3, PostgreSQL ANSI, PostgreSQL Unicode, MariaDB.
KALVAR_PINNED_VERDICTS(DiagnosticsGroup, "diagnostics",
                       {
                           // MariaDB answers SQL_SUCCESS
                           {"noDataForEmptyUpdate", pass, pass, pass, fault},
                           // MariaDB answers SQL_SUCCESS
                           {"noDataForEmptyDelete", pass, pass, pass, fault},
                           {"rowCounts", pass, pass, pass, pass},
                           // SQLite3 gives HY000 for every error; PostgreSQL 42P01, of class 42
                           {"missingTableState", fault, pass, pass, pass},
                           // SQLite3 HY000; PostgreSQL 42601, of class 42
                           {"syntaxErrorState", fault, pass, pass, pass},
                           // SQLite3 HY000; PostgreSQL 23505, of class 23
                           {"uniqueViolationState", fault, pass, pass, pass},
                           // psqlODBC's own answer (seen linked straight to the driver, no driver
                           // manager): SQL_SUCCESS and the cut length, not the full one
                           {"shortMessageBuffer", pass, fault, fault, pass},
                           {"recordPastLast", pass, pass, pass, pass},
                           // MariaDB answers SQL_SUCCESS (it may also crash)
                           {"getDataPastLastColumn", pass, pass, pass, fault},
                           // SQLite3 SQL_SUCCESS; psqlODBC HY000 instead of 22002
                           {"nullWithoutIndicator", fault, fault, fault, pass},
                       });

}  // namespace
}  // namespace kalvar::test
