// The catalog group on every real driver: the verdicts below were each checked by hand against
// the catalog functions' reference pages, the pages on their arguments (pattern values,
// ordinary and identifier arguments) and SQLGetTypeInfo's.
#include "tests/conformance/grouprun.h"

namespace kalvar::test {
namespace {

// SQLite3, PostgreSQL ANSI, PostgreSQL Unicode, MariaDB.
KALVAR_PINNED_VERDICTS(
    CatalogGroup, "catalog",
    {
        {"tablesResultColumns", pass, pass, pass, pass},
        // SQLite3: CHAR_OCTET_LENGTH and ORDINAL_POSITION described as SQL_SMALLINT (Integer)
        {"columnsResultColumns", fault, pass, pass, pass},
        // MariaDB: KEY_SEQ described as SQL_BIGINT (Smallint)
        {"primaryKeysResultColumns", pass, pass, pass, fault},
        // MariaDB: KEY_SEQ SQL_BIGINT, UPDATE_RULE, DELETE_RULE, DEFERRABILITY SQL_INTEGER
        {"foreignKeysResultColumns", pass, pass, pass, fault},
        {"statisticsResultColumns", pass, pass, pass, pass},
        // SQLite3: DECIMAL_DIGITS SQL_INTEGER; MariaDB: SCOPE SQL_VARCHAR, DATA_TYPE,
        // PSEUDO_COLUMN SQL_INTEGER, COLUMN_SIZE SQL_DECIMAL (Smallint, Integer)
        {"specialColumnsResultColumns", fault, pass, pass, fault},
        // psqlODBC names every column in lower case ("procedure_cat"): the same identifiers, a
        // case the reference does not make significant. MariaDB: REMARKS SQL_LONGVARCHAR
        // (Varchar), PROCEDURE_TYPE SQL_INTEGER (Smallint)
        {"proceduresResultColumns", pass, pass, pass, fault},
        // SQLite3: CHAR_OCTET_LENGTH, ORDINAL_POSITION SQL_SMALLINT; psqlODBC: column 2 named
        // "PROCEDUR_SCHEM"; MariaDB: COLUMN_TYPE, DATA_TYPE and more SQL_INTEGER or SQL_BIGINT
        {"procedureColumnsResultColumns", fault, fault, fault, fault},
        {"tablePrivilegesResultColumns", pass, pass, pass, pass},
        // SQLite3, psqlODBC: no SQLColumnPrivileges (IM001, denied by SQLGetFunctions)
        {"columnPrivilegesResultColumns", unsupported, unsupported, unsupported, pass},
        {"typeInfoResultColumns", pass, pass, pass, pass},
        {"tablesListObjects", pass, pass, pass, pass},
        // psqlODBC, MariaDB: a zero-length TableName lists tables (it matches only "")
        {"emptyArguments", pass, fault, fault, fault},
        // SQLite3: '' (not NULL) in the table types' other columns; psqlODBC: REMARKS ''
        {"tablesEnumerations", fault, fault, fault, pass},
        {"tablesNameTruncated", pass, pass, pass, pass},
        {"columnsNamesUnquoted", pass, pass, pass, pass},
        {"patternEscape", pass, pass, pass, pass},
        // SQLite3: SQL_ATTR_METADATA_ID kept 0 (01S02); MariaDB: SQLTables fails with 42S22
        // "Unknown column 'kalvar_c_cat_a_b'" (an identifier argument is to be looked up, not
        // used as a column reference)
        {"metadataIdentifiers", unsupported, pass, pass, fault},
        // SQLite3: INTEGER's COLUMN_SIZE 9 and DECIMAL_DIGITS 10 (SQLDescribeCol: 10, 0),
        // DECIMAL(9,2) as size 2, CHAR_OCTET_LENGTH 16384 for numbers; psqlODBC: IS_NULLABLE
        // NULL (not "NO"/"YES"), CHAR_OCTET_LENGTH -1 for numbers; MariaDB: VARCHAR's DATA_TYPE
        // SQL_WVARCHAR where SQLDescribeCol says SQL_VARCHAR, CHAR_OCTET_LENGTH for numbers
        {"columnsAgreeWithDescribe", fault, fault, fault, fault},
        {"columnsOfView", pass, pass, pass, pass},
        // SQLite3, MariaDB: PRIMARY KEY (b, a) as a with KEY_SEQ 1, b with 2
        {"primaryKeyInKeySeq", fault, pass, pass, fault},
        {"foreignKeyPairs", pass, pass, pass, pass},
        {"statisticsIndexColumns", pass, pass, pass, pass},
        // psqlODBC: no rows (a decline the page allows); MariaDB: SCOPE NULL for
        // SQL_BEST_ROWID (NULL only for SQL_ROWVER)
        {"specialColumnsBestRowId", pass, unsupported, unsupported, fault},
        // SQLite3: SQL_PROCEDURES "N"; psqlODBC: PROCEDURE_TYPE SQL_PT_FUNCTION for a procedure
        {"proceduresListed", unsupported, fault, fault, pass},
        // SQLite3: SQL_PROCEDURES "N"
        {"procedureColumnsParameters", unsupported, pass, pass, pass},
        {"tablePrivilegesRows", pass, pass, pass, pass},
        // SQLite3, psqlODBC: no SQLColumnPrivileges (IM001)
        {"columnPrivilegesRows", unsupported, unsupported, unsupported, pass},
        // psqlODBC: bool (-7) after int8 (-5); MariaDB: CHAR as SQL_WCHAR (-8) after 93: not
        // ordered by DATA_TYPE
        {"typeInfoRows", pass, fault, fault, fault},
        // SQLite3 reports a column made as char(10) (listed as SQL_CHAR) as SQL_VARCHAR, MariaDB
        // one made as NUMERIC(10, 2) as SQL_DECIMAL: SQLGetTypeInfo's types are those of DDL,
        // and result data may use others
        {"typeInfoCreatesColumns", pass, pass, pass, pass},
        // psqlODBC ANSI refuses SQL_C_WCHAR (07006): its names are read as SQL_C_CHAR
        {"tablesWide", pass, pass, pass, pass},
        {"columnsWide", pass, pass, pass, pass},
        // The null-pointer, length and identifier-type errors: the driver manager's HY009,
        // HY090, HY097 on every driver
        {"primaryKeysNullTable", pass, pass, pass, pass},
        {"statisticsNullTable", pass, pass, pass, pass},
        {"specialColumnsNullTable", pass, pass, pass, pass},
        {"columnPrivilegesNullTable", pass, pass, pass, pass},
        {"foreignKeysBothNull", pass, pass, pass, pass},
        // The driver manager's fault: unixODBC passes a null TableName with SQL_ATTR_METADATA_ID
        // on to the driver (the HY009 is marked (DM)), and psqlODBC and MariaDB answer
        // SQL_SUCCESS; SQLite3 keeps SQL_ATTR_METADATA_ID 0 (01S02)
        {"columnsNullIdentifier", unsupported, fault, fault, fault},
        {"tablesNegativeLength", pass, pass, pass, pass},
        {"columnsNegativeLength", pass, pass, pass, pass},
        {"specialColumnsBadIdentifierType", pass, pass, pass, pass},
        // SQLite3, psqlODBC: SQL_SUCCESS for DataType 9999 (an empty result is only for a valid
        // ODBC type the driver lacks); MariaDB: 42000
        {"typeInfoUnknownType", fault, fault, fault, fault},
        // SQLite3, MariaDB: SQL_SUCCESS (the open cursor silently replaced); psqlODBC: HY010. In
        // state S5 the 24000 is the driver's (unmarked), and unixODBC rightly passes the call on
        {"tablesOnOpenCursor", fault, fault, fault, fault},
    });

}  // namespace
}  // namespace kalvar::test
