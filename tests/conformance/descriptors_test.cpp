// The descriptors group on every real driver, each fault checked by hand against the reference
// page of the function that answered.
#include "tests/conformance/grouprun.h"

namespace kalvar::test {
namespace {

// SQLite3, PostgreSQL ANSI, PostgreSQL Unicode, MariaDB. SQLite3 ODBC exports no descriptor
// function: unixODBC answers IM001 for each, an honest decline.
KALVAR_PINNED_VERDICTS(
    DescriptorsGroup, "descriptors",
    {
        // psqlODBC writes 4 bytes for the IRD's SQL_DESC_COUNT, an SQLSMALLINT (SQLGetDescField:
        // the field's type); MariaDB's SQLGetDescRec(IRD, n) gives column n + 1's record.
        {"irdMatchesDescribeCol", unsupported, fault, fault, fault},
        // psqlODBC writes 4 of the 8 bytes of SQL_DESC_OCTET_LENGTH (an SQLLEN); MariaDB writes
        // 4 bytes for SQL_DESC_TYPE (an SQLSMALLINT).
        {"ardAfterBindCol", unsupported, fault, fault, fault},
        // MariaDB: HY091 for the IPD's SQL_DESC_COUNT, a header field every descriptor has.
        {"apdIpdAfterBindParameter", unsupported, pass, pass, fault},
        // psqlODBC and MariaDB decline SQLSetDescRec (IM001): set field by field, they bind.
        {"bindThroughArd", unsupported, pass, pass, pass},
        // SQLite3: SQLAllocHandle(SQL_HANDLE_DESC) fails with no diagnostic record (the
        // driver's own, called without unixODBC, does the same);
        // psqlODBC: HY000 "not implemented" (no HYC00) for SQL_DESC_TYPE of the allocated one;
        // MariaDB: HY091 for SQL_DESC_TYPE, a read-write field of an application descriptor.
        {"explicitArd", fault, fault, fault, fault},
        {"copiedArd", unsupported, pass, pass, pass},
        // psqlODBC: SQLCopyDesc onto the IRD gives HY091, not HY016 (SQLCopyDesc's page).
        {"irdRefusesWrites", unsupported, fault, fault, pass},
        // SQLite3: the alias as an aliased column's and an expression's base name; psqlODBC:
        // the alias as an expression's base name (an empty string there); MariaDB:
        // SQL_DESC_UNSIGNED SQL_FALSE for a VARCHAR (SQLColAttribute: SQL_TRUE for a column
        // that is not numeric).
        {"colAttributeFields", fault, fault, fault, fault},
        // SQLite3: SQL_DESC_TYPE_NAME cut into 4 bytes with SQL_SUCCESS, no 01004.
        {"colAttributeShortBuffers", fault, pass, pass, pass},
        // MariaDB: name length 0 with no name buffer (SQLDescribeCol: the length still given).
        {"describeColNullName", pass, pass, pass, fault},
    });

}  // namespace
}  // namespace kalvar::test
