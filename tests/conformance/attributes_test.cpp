// The attributes group on every real driver: the verdicts below were each checked by hand against
// the SQLSetConnectAttr, SQLGetConnectAttr, SQLSetStmtAttr, SQLGetStmtAttr, SQLSetEnvAttr and
// SQLGetEnvAttr pages of the reference.
#include "tests/conformance/grouprun.h"

namespace kalvar::test {
namespace {

// SQLite3, PostgreSQL ANSI, PostgreSQL Unicode, MariaDB. Every driver fault below is the same
// when the driver is called directly.
KALVAR_PINNED_VERDICTS(
    AttributesGroup, "attributes",
    {
        // SQLite3 ODBC: 01S02 for values it then reads back unchanged, SQL_ATTR_METADATA_ID
        // (an SQLUINTEGER) in 8 bytes, SQL_ATTR_ASYNC_ENABLE (an SQLULEN) in 4; psqlODBC:
        // SQL_ATTR_ASYNC_ENABLE in 4 bytes, SQL_ATTR_TRANSLATE_OPTION read with SQL_SUCCESS
        // and nothing written; MariaDB: SQL_ATTR_METADATA_ID in 8 bytes, SQL_ATTR_QUIET_MODE
        // and SQL_ATTR_TRANSLATE_OPTION read with nothing written. unixODBC passes a set of
        // the read-only SQL_ATTR_AUTO_IPD on to the driver instead of refusing it (HY092).
        {"connectionAttributes", fault, fault, fault, fault},
        // SQLite3 ODBC: IM001 for valid attributes (SQL_ATTR_NOSCAN, SQL_ATTR_KEYSET_SIZE, ...),
        // SQL_ATTR_USE_BOOKMARKS (an SQLULEN) in 4 bytes; psqlODBC: 4 of 8 bytes for
        // SQL_ATTR_ASYNC_ENABLE, NOSCAN, RETRIEVE_DATA and five more; MariaDB:
        // SQL_ATTR_FETCH_BOOKMARK_PTR and SQL_ATTR_KEYSET_SIZE read with nothing written.
        // unixODBC passes a set of the read-only SQL_ATTR_ROW_NUMBER on (HY092 is its own).
        {"statementAttributes", fault, fault, fault, fault},
        // SQLite3 ODBC: SQLAllocHandle(SQL_HANDLE_DESC) SQL_ERROR with no record; psqlODBC:
        // SQL_NULL_HDESC gives another ARD handle than the implicit one through unixODBC (the
        // driver called directly is right: the driver manager's fault); MariaDB: the same, and
        // HY024 for an allocated descriptor as APD (the driver's, directly too).
        {"statementDescriptors", fault, fault, fault, fault},
        {"environmentAttributes", pass, pass, pass, pass},
        // psqlODBC: SQL_AM_NONE, yet SQL_ASYNC_ENABLE_ON is taken with SQL_SUCCESS and reads
        // back off: a substitute without 01S02.
        {"asyncEnable", pass, fault, fault, pass},
    });

}  // namespace
}  // namespace kalvar::test
