// The info group on every real driver: the verdicts below were each checked by hand against
// SQLGetInfo's page of the reference.
#include "tests/conformance/grouprun.h"

namespace kalvar::test {
namespace {

// SQLite3, PostgreSQL ANSI, PostgreSQL Unicode, MariaDB.
KALVAR_PINNED_VERDICTS(
    InfoGroup, "info",
    {
        // SQLite3 ODBC: a string one byte short comes as its first length-1 bytes with no
        // terminator, SQL_SUCCESS and the cut length; MariaDB: SQL_SUCCESS without 01004 (both
        // the same called directly). unixODBC answers SQL_DM_VER, SQL_ODBC_VER and
        // SQL_XOPEN_CLI_YEAR itself, cut with SQL_SUCCESS_WITH_INFO and no 01004 record: the
        // driver manager's fault on psqlODBC, whose own answers are right.
        {"textTypes", fault, fault, fault, fault},
        {"nullInfoValue", pass, pass, pass, pass},
        // SQLite3 ODBC: SQL_PARAM_ARRAY_ROW_COUNTS 0, SQL_DRIVER_VER "0.9998" and SQL_DBMS_VER
        // "3.39.3"; psqlODBC: SQL_DBMS_VER "15.0.18" (the page has ##.##.####).
        {"infoValues", fault, fault, fault, pass},
        {"negativeLength", pass, pass, pass, pass},
        // SQLite3 ODBC: HYC00 for 38 defined types (SQL_ACTIVE_ENVIRONMENTS, SQL_ALTER_DOMAIN,
        // ...) and SQL_MAX_ROW_SIZE written in 2 of its 4 bytes; psqlODBC: HYC00 for
        // SQL_CONVERT_GUID, SQL_CURSOR_SENSITIVITY, SQL_DATETIME_LITERALS and others; MariaDB:
        // SQL_MAX_INDEX_SIZE and SQL_ODBC_INTERFACE_CONFORMANCE, SQLUINTEGERs, in 2 bytes.
        // HYC00 is only for driver-specific types.
        {"numericTypes", fault, fault, fault, fault},
    });

}  // namespace
}  // namespace kalvar::test
