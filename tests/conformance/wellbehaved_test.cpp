// The groups on the tests' own driver (run with ODBCSYSINI naming it as "Kalvar Test"). Keeping
// every rule it implements, it gets a pass where it implements the feature and unsupported where
// it honestly declines, never a fault or an error (a false fault there is the battery's own);
// asked to misbehave in one call, it gets the fault.
#include <sql.h>
#include <sqlext.h>

#include <iostream>
#include <string>

#include "tests/conformance/grouprun.h"

namespace kalvar::test {
namespace {

using conformance::Verdict;

class WellBehavedDriver : public ::testing::TestWithParam<const char*> {};

TEST_P(WellBehavedDriver, NoFaultAndNoError) {
  const GroupRun run = runGroup(GetParam(), "Driver={Kalvar Test};Database=conformance");
  ASSERT_TRUE(run.connected) << run.connectFailure;
  ASSERT_FALSE(run.results.empty());
  for (const conformance::CheckResult& result : run.results) {
    // A fault of the driver manager's own answers (its lists, its version strings) is no fault
    // of the driver's.
    const bool driverManagers =
        result.verdict == Verdict::fault && result.layer == conformance::Layer::driverManager;
    EXPECT_TRUE(result.verdict == Verdict::pass || result.verdict == Verdict::unsupported ||
                driverManagers)
        << resultText(result);
    std::cout << "[ verdict  ] test driver " << result.id << ": "
              << conformance::verdictWord(result.verdict) << " — " << result.evidence << "\n";
  }
}

// The battery runs a group's checks one after the other on one connection: each leaves it as it
// found it, so the verdicts are those the checks give alone.
TEST_P(WellBehavedDriver, OneConnectionGivesTheVerdictsOfSeparateOnes) {
  const std::string connection = "Driver={Kalvar Test};Database=sequence";
  const GroupRun together = runGroup(GetParam(), connection);
  ASSERT_TRUE(together.connected) << together.connectFailure;
  EXPECT_TRUE(together.leftovers.empty()) << ::testing::PrintToString(together.leftovers);
  for (const conformance::CheckResult& result : together.results) {
    const std::string name = result.id.substr(result.id.find('.') + 1);
    const GroupRun alone = runGroup(GetParam(), connection, name);
    ASSERT_EQ(alone.results.size(), 1u) << name;
    EXPECT_EQ(result.verdict, alone.results[0].verdict) << resultText(result) << "alone:\n"
                                                        << resultText(alone.results[0]);
  }
}

// The same driver asked to misbehave in one call: the check in progress gets the fault, named by
// what the guards saw or by the call the process died in.
TEST(OwnDriver, AFaultyCallIsTheCheckInProgressFault) {
  const struct {
    const char* group;
    const char* check;
    const char* fault;
    const char* evidence;
  } cases[] = {
      {"conversions", "truncatedString", "Fault=overrun;FaultIn=SQLGetData",
       "SQLGetData(SQL_C_CHAR) wrote 16 bytes past the buffer of 8"},
      {"conversions", "wholeDigitsLost", "Fault=overrun;FaultIn=SQLGetData;OverrunBytes=3",
       "SQLGetData(SQL_C_STINYINT) wrote 3 bytes past the buffer of 1"},
      {"diagnostics", "shortMessageBuffer", "Fault=overrun;FaultIn=SQLGetDiagRec",
       "SQLGetDiagRec wrote 16 bytes past the buffer of 8"},
      {"arrays", "arrayFillMatchesPerRowFill", "Fault=overrun;FaultIn=SQLGetData",
       "row 1: SQLGetData(1, SQL_C_CHAR) wrote 16 bytes past the buffer of 256"},
      {"conversions", "truncatedString", "Fault=crash;FaultIn=SQLGetData",
       "crashed (SIGSEGV) in SQLGetData"},
      {"arrays", "statusOfFailedRow", "Fault=crash;FaultIn=SQLExecDirect;FaultAt=4",
       "crashed (SIGSEGV) in SQLExecDirect"},
      {"longdata", "longTextAsChar", "Fault=overrun;FaultIn=SQLGetData",
       "SQL_C_CHAR piece 1: wrote 16 bytes past the buffer of 65536"},
      {"statements", "markerInLiteral", "Fault=miscount;FaultIn=SQLNumParams",
       "SQLNumParams counted 2"},
      {"escapes", "nativeSqlTruncated", "Fault=overrun;FaultIn=SQLNativeSql;FaultAt=2",
       "SQLNativeSql wrote 16 bytes past the buffer of 10"},
      {"catalog", "primaryKeyInKeySeq", "KeyOrder=columns",
       "for PRIMARY KEY (b, a): (NULL, NULL, 'kalvar_c_cat_parent', 'a', '1', NULL)"},
      {"info", "textTypes", "Fault=overrun;FaultIn=SQLGetInfo",
       "SQL_ACCESSIBLE_PROCEDURES: wrote 16 bytes past the buffer of 1024; called directly the "
       "same"},
      {"attributes", "connectionAttributes", "Fault=overrun;FaultIn=SQLGetConnectAttr",
       "SQLGetConnectAttr(SQL_ATTR_ACCESS_MODE) (4 bytes) wrote 16 bytes past the buffer of 4"},
      {"connecting", "currentCatalog", "Fault=overrun;FaultIn=SQLGetConnectAttr",
       "SQL_ATTR_CURRENT_CATALOG wrote 16 bytes past the buffer of 1024"},
      // In the check's own child, the second step of the browse.
      {"connecting", "browseConnect", "Fault=crash;FaultIn=SQLBrowseConnect",
       "crashed (SIGSEGV) in SQLBrowseConnect(the whole connection string)"},
  };
  for (const auto& c : cases) {
    const GroupRun run =
        runGroup(c.group, std::string("Driver={Kalvar Test};Database=faults;") + c.fault, c.check);
    ASSERT_TRUE(run.connected) << run.connectFailure;
    ASSERT_EQ(run.results.size(), 1u) << c.check;
    const conformance::CheckResult& result = run.results[0];
    EXPECT_EQ(result.verdict, Verdict::fault) << c.fault << "\n" << resultText(result);
    EXPECT_NE(result.evidence.find(c.evidence), std::string::npos) << c.fault << "\n"
                                                                   << resultText(result);
  }
}

// A group whose check kills its process goes on with the next check in a new child.
TEST(OwnDriver, TheChecksAfterACrashRunInANewChild) {
  const GroupRun run = runGroup(
      "conversions", "Driver={Kalvar Test};Database=faults;Fault=crash;FaultIn=SQLGetData");
  ASSERT_TRUE(run.connected) << run.connectFailure;
  std::size_t checks = 0;
  for (const auto& group : conformance::checkGroups())
    if (std::string(group.name) == "conversions") checks = group.checks.size();
  ASSERT_EQ(run.results.size(), checks);
  for (const conformance::CheckResult& result : run.results)
    EXPECT_NE(result.evidence.find("crashed (SIGSEGV) in SQLGetData"), std::string::npos)
        << resultText(result);
}

// A driver must answer every info type ODBC defines (HYC00 is for driver-specific ones, HY096 for
// ones its ODBC version does not define); those the driver manager answers itself are left out.
TEST(WellBehavedDriverInfo, AnswersEveryDefinedInfoType) {
  struct Handles {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
    ~Handles() {
      if (connected) SQLDisconnect(dbc);
      if (dbc != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
      if (env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
  } h;
  ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h.env)));
  SQLSetEnvAttr(h.env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, h.env, &h.dbc)));
  std::string text = "Driver={Kalvar Test};Database=info";
  h.connected =
      SQL_SUCCEEDED(SQLDriverConnect(h.dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                     SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT));
  ASSERT_TRUE(h.connected);
  const SQLUSMALLINT types[] = {
      SQL_ACCESSIBLE_PROCEDURES,
      SQL_ACCESSIBLE_TABLES,
      SQL_ACTIVE_ENVIRONMENTS,
      SQL_AGGREGATE_FUNCTIONS,
      SQL_ALTER_DOMAIN,
      SQL_ALTER_TABLE,
      SQL_ASYNC_DBC_FUNCTIONS,
      SQL_ASYNC_MODE,
      SQL_ASYNC_NOTIFICATION,
      SQL_BATCH_ROW_COUNT,
      SQL_BATCH_SUPPORT,
      SQL_BOOKMARK_PERSISTENCE,
      SQL_CATALOG_LOCATION,
      SQL_CATALOG_NAME,
      SQL_CATALOG_NAME_SEPARATOR,
      SQL_CATALOG_TERM,
      SQL_CATALOG_USAGE,
      SQL_COLLATION_SEQ,
      SQL_COLUMN_ALIAS,
      SQL_CONCAT_NULL_BEHAVIOR,
      SQL_CONVERT_BIGINT,
      SQL_CONVERT_BINARY,
      SQL_CONVERT_BIT,
      SQL_CONVERT_CHAR,
      SQL_CONVERT_DATE,
      SQL_CONVERT_DECIMAL,
      SQL_CONVERT_DOUBLE,
      SQL_CONVERT_FLOAT,
      SQL_CONVERT_FUNCTIONS,
      SQL_CONVERT_GUID,
      SQL_CONVERT_INTEGER,
      SQL_CONVERT_INTERVAL_DAY_TIME,
      SQL_CONVERT_INTERVAL_YEAR_MONTH,
      SQL_CONVERT_LONGVARBINARY,
      SQL_CONVERT_LONGVARCHAR,
      SQL_CONVERT_NUMERIC,
      SQL_CONVERT_REAL,
      SQL_CONVERT_SMALLINT,
      SQL_CONVERT_TIME,
      SQL_CONVERT_TIMESTAMP,
      SQL_CONVERT_TINYINT,
      SQL_CONVERT_VARBINARY,
      SQL_CONVERT_VARCHAR,
      SQL_CONVERT_WCHAR,
      SQL_CONVERT_WLONGVARCHAR,
      SQL_CONVERT_WVARCHAR,
      SQL_CORRELATION_NAME,
      SQL_CREATE_ASSERTION,
      SQL_CREATE_CHARACTER_SET,
      SQL_CREATE_COLLATION,
      SQL_CREATE_DOMAIN,
      SQL_CREATE_SCHEMA,
      SQL_CREATE_TABLE,
      SQL_CREATE_TRANSLATION,
      SQL_CREATE_VIEW,
      SQL_CURSOR_COMMIT_BEHAVIOR,
      SQL_CURSOR_ROLLBACK_BEHAVIOR,
      SQL_CURSOR_SENSITIVITY,
      SQL_DATA_SOURCE_NAME,
      SQL_DATA_SOURCE_READ_ONLY,
      SQL_DATABASE_NAME,
      SQL_DATETIME_LITERALS,
      SQL_DBMS_NAME,
      SQL_DBMS_VER,
      SQL_DDL_INDEX,
      SQL_DEFAULT_TXN_ISOLATION,
      SQL_DESCRIBE_PARAMETER,
      SQL_DRIVER_AWARE_POOLING_SUPPORTED,
      SQL_DRIVER_NAME,
      SQL_DRIVER_ODBC_VER,
      SQL_DRIVER_VER,
      SQL_DROP_ASSERTION,
      SQL_DROP_CHARACTER_SET,
      SQL_DROP_COLLATION,
      SQL_DROP_DOMAIN,
      SQL_DROP_SCHEMA,
      SQL_DROP_TABLE,
      SQL_DROP_TRANSLATION,
      SQL_DROP_VIEW,
      SQL_DYNAMIC_CURSOR_ATTRIBUTES1,
      SQL_DYNAMIC_CURSOR_ATTRIBUTES2,
      SQL_EXPRESSIONS_IN_ORDERBY,
      SQL_FETCH_DIRECTION,
      SQL_FILE_USAGE,
      SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1,
      SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2,
      SQL_GETDATA_EXTENSIONS,
      SQL_GROUP_BY,
      SQL_IDENTIFIER_CASE,
      SQL_IDENTIFIER_QUOTE_CHAR,
      SQL_INDEX_KEYWORDS,
      SQL_INFO_SCHEMA_VIEWS,
      SQL_INSERT_STATEMENT,
      SQL_INTEGRITY,
      SQL_KEYSET_CURSOR_ATTRIBUTES1,
      SQL_KEYSET_CURSOR_ATTRIBUTES2,
      SQL_KEYWORDS,
      SQL_LIKE_ESCAPE_CLAUSE,
      SQL_LOCK_TYPES,
      SQL_MAX_ASYNC_CONCURRENT_STATEMENTS,
      SQL_MAX_BINARY_LITERAL_LEN,
      SQL_MAX_CATALOG_NAME_LEN,
      SQL_MAX_CHAR_LITERAL_LEN,
      SQL_MAX_COLUMN_NAME_LEN,
      SQL_MAX_COLUMNS_IN_GROUP_BY,
      SQL_MAX_COLUMNS_IN_INDEX,
      SQL_MAX_COLUMNS_IN_ORDER_BY,
      SQL_MAX_COLUMNS_IN_SELECT,
      SQL_MAX_COLUMNS_IN_TABLE,
      SQL_MAX_CONCURRENT_ACTIVITIES,
      SQL_MAX_CURSOR_NAME_LEN,
      SQL_MAX_DRIVER_CONNECTIONS,
      SQL_MAX_IDENTIFIER_LEN,
      SQL_MAX_INDEX_SIZE,
      SQL_MAX_PROCEDURE_NAME_LEN,
      SQL_MAX_ROW_SIZE,
      SQL_MAX_ROW_SIZE_INCLUDES_LONG,
      SQL_MAX_SCHEMA_NAME_LEN,
      SQL_MAX_STATEMENT_LEN,
      SQL_MAX_TABLE_NAME_LEN,
      SQL_MAX_TABLES_IN_SELECT,
      SQL_MAX_USER_NAME_LEN,
      SQL_MULT_RESULT_SETS,
      SQL_MULTIPLE_ACTIVE_TXN,
      SQL_NEED_LONG_DATA_LEN,
      SQL_NON_NULLABLE_COLUMNS,
      SQL_NULL_COLLATION,
      SQL_NUMERIC_FUNCTIONS,
      SQL_ODBC_API_CONFORMANCE,
      SQL_ODBC_INTERFACE_CONFORMANCE,
      SQL_ODBC_SAG_CLI_CONFORMANCE,
      SQL_ODBC_SQL_CONFORMANCE,
      SQL_OJ_CAPABILITIES,
      SQL_ORDER_BY_COLUMNS_IN_SELECT,
      SQL_OUTER_JOINS,
      SQL_PARAM_ARRAY_ROW_COUNTS,
      SQL_PARAM_ARRAY_SELECTS,
      SQL_POS_OPERATIONS,
      SQL_POSITIONED_STATEMENTS,
      SQL_PROCEDURE_TERM,
      SQL_PROCEDURES,
      SQL_QUOTED_IDENTIFIER_CASE,
      SQL_ROW_UPDATES,
      SQL_SCHEMA_TERM,
      SQL_SCHEMA_USAGE,
      SQL_SCROLL_CONCURRENCY,
      SQL_SCROLL_OPTIONS,
      SQL_SEARCH_PATTERN_ESCAPE,
      SQL_SERVER_NAME,
      SQL_SPECIAL_CHARACTERS,
      SQL_SQL_CONFORMANCE,
      SQL_SQL92_DATETIME_FUNCTIONS,
      SQL_SQL92_FOREIGN_KEY_DELETE_RULE,
      SQL_SQL92_FOREIGN_KEY_UPDATE_RULE,
      SQL_SQL92_GRANT,
      SQL_SQL92_NUMERIC_VALUE_FUNCTIONS,
      SQL_SQL92_PREDICATES,
      SQL_SQL92_RELATIONAL_JOIN_OPERATORS,
      SQL_SQL92_REVOKE,
      SQL_SQL92_ROW_VALUE_CONSTRUCTOR,
      SQL_SQL92_STRING_FUNCTIONS,
      SQL_SQL92_VALUE_EXPRESSIONS,
      SQL_STANDARD_CLI_CONFORMANCE,
      SQL_STATIC_CURSOR_ATTRIBUTES1,
      SQL_STATIC_CURSOR_ATTRIBUTES2,
      SQL_STATIC_SENSITIVITY,
      SQL_STRING_FUNCTIONS,
      SQL_SUBQUERIES,
      SQL_SYSTEM_FUNCTIONS,
      SQL_TABLE_TERM,
      SQL_TIMEDATE_ADD_INTERVALS,
      SQL_TIMEDATE_DIFF_INTERVALS,
      SQL_TIMEDATE_FUNCTIONS,
      SQL_TXN_CAPABLE,
      SQL_TXN_ISOLATION_OPTION,
      SQL_UNION,
      SQL_USER_NAME,
      SQL_XOPEN_CLI_YEAR,
  };
  for (SQLUSMALLINT type : types) {
    SQLCHAR value[256] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN rc = SQLGetInfo(h.dbc, type, value, sizeof value, &length);
    SQLCHAR state[6] = {};
    if (rc == SQL_ERROR)
      SQLGetDiagRec(SQL_HANDLE_DBC, h.dbc, 1, state, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(rc, SQL_SUCCESS) << "info type " << type << " [" << state << "]";
  }
}

INSTANTIATE_TEST_SUITE_P(Groups, WellBehavedDriver,
                         ::testing::Values("arrays", "diagnostics", "conversions", "transactions",
                                           "positioned", "descriptors", "binding", "longdata",
                                           "statements", "escapes", "catalog", "info", "attributes",
                                           "connecting"));

}  // namespace
}  // namespace kalvar::test
