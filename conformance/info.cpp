// SQLGetInfo's answers as written: every character-string type into a buffer one byte short
// (01004, the whole length, the terminator), and with no buffer at all; every numeric type
// written with exactly its width. What the claims group reads is judged there for what it says;
// here only how it is written.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "conformance/checksteps.h"
#include "conformance/groups.h"

namespace kalvar::conformance {

namespace {

struct TextInfo {
  SQLUSMALLINT type;
  const char* name;
  Layer layer;  // unixODBC answers the version types and the X/Open year itself
};

// The character-string types of SQLGetInfo's page.
const std::vector<TextInfo>& textInfoTypes() {
  static const std::vector<TextInfo> types{
      {SQL_ACCESSIBLE_PROCEDURES, "SQL_ACCESSIBLE_PROCEDURES", Layer::driver},
      {SQL_ACCESSIBLE_TABLES, "SQL_ACCESSIBLE_TABLES", Layer::driver},
      {SQL_CATALOG_NAME, "SQL_CATALOG_NAME", Layer::driver},
      {SQL_CATALOG_NAME_SEPARATOR, "SQL_CATALOG_NAME_SEPARATOR", Layer::driver},
      {SQL_CATALOG_TERM, "SQL_CATALOG_TERM", Layer::driver},
      {SQL_COLLATION_SEQ, "SQL_COLLATION_SEQ", Layer::driver},
      {SQL_COLUMN_ALIAS, "SQL_COLUMN_ALIAS", Layer::driver},
      {SQL_DATA_SOURCE_NAME, "SQL_DATA_SOURCE_NAME", Layer::driver},
      {SQL_DATA_SOURCE_READ_ONLY, "SQL_DATA_SOURCE_READ_ONLY", Layer::driver},
      {SQL_DATABASE_NAME, "SQL_DATABASE_NAME", Layer::driver},
      {SQL_DBMS_NAME, "SQL_DBMS_NAME", Layer::driver},
      {SQL_DBMS_VER, "SQL_DBMS_VER", Layer::driver},
      {SQL_DESCRIBE_PARAMETER, "SQL_DESCRIBE_PARAMETER", Layer::driver},
      {SQL_DM_VER, "SQL_DM_VER", Layer::driverManager},
      {SQL_DRIVER_NAME, "SQL_DRIVER_NAME", Layer::driver},
      {SQL_DRIVER_ODBC_VER, "SQL_DRIVER_ODBC_VER", Layer::driver},
      {SQL_DRIVER_VER, "SQL_DRIVER_VER", Layer::driver},
      {SQL_EXPRESSIONS_IN_ORDERBY, "SQL_EXPRESSIONS_IN_ORDERBY", Layer::driver},
      {SQL_IDENTIFIER_QUOTE_CHAR, "SQL_IDENTIFIER_QUOTE_CHAR", Layer::driver},
      {SQL_INTEGRITY, "SQL_INTEGRITY", Layer::driver},
      {SQL_KEYWORDS, "SQL_KEYWORDS", Layer::driver},
      {SQL_LIKE_ESCAPE_CLAUSE, "SQL_LIKE_ESCAPE_CLAUSE", Layer::driver},
      {SQL_MAX_ROW_SIZE_INCLUDES_LONG, "SQL_MAX_ROW_SIZE_INCLUDES_LONG", Layer::driver},
      {SQL_MULT_RESULT_SETS, "SQL_MULT_RESULT_SETS", Layer::driver},
      {SQL_MULTIPLE_ACTIVE_TXN, "SQL_MULTIPLE_ACTIVE_TXN", Layer::driver},
      {SQL_NEED_LONG_DATA_LEN, "SQL_NEED_LONG_DATA_LEN", Layer::driver},
      {SQL_ODBC_VER, "SQL_ODBC_VER", Layer::driverManager},
      {SQL_ORDER_BY_COLUMNS_IN_SELECT, "SQL_ORDER_BY_COLUMNS_IN_SELECT", Layer::driver},
      {SQL_PROCEDURE_TERM, "SQL_PROCEDURE_TERM", Layer::driver},
      {SQL_PROCEDURES, "SQL_PROCEDURES", Layer::driver},
      {SQL_ROW_UPDATES, "SQL_ROW_UPDATES", Layer::driver},
      {SQL_SCHEMA_TERM, "SQL_SCHEMA_TERM", Layer::driver},
      {SQL_SEARCH_PATTERN_ESCAPE, "SQL_SEARCH_PATTERN_ESCAPE", Layer::driver},
      {SQL_SERVER_NAME, "SQL_SERVER_NAME", Layer::driver},
      {SQL_SPECIAL_CHARACTERS, "SQL_SPECIAL_CHARACTERS", Layer::driver},
      {SQL_TABLE_TERM, "SQL_TABLE_TERM", Layer::driver},
      {SQL_USER_NAME, "SQL_USER_NAME", Layer::driver},
      {SQL_XOPEN_CLI_YEAR, "SQL_XOPEN_CLI_YEAR", Layer::driverManager},
  };
  return types;
}

struct NumericInfo {
  SQLUSMALLINT type;
  const char* name;
  std::size_t width;  // sizeof(SQLUSMALLINT) or sizeof(SQLUINTEGER), as the page gives the type
  bool odbc38;        // defined from ODBC 3.8 on: a driver of an earlier version may not know it
                      // (HY096, or HYC00 as for a type not its own)
};

constexpr std::size_t small = sizeof(SQLUSMALLINT);
constexpr std::size_t integer = sizeof(SQLUINTEGER);

// The SQLUSMALLINT and SQLUINTEGER (value or bitmask) types of SQLGetInfo's page, the ODBC 2
// ones it lists as deprecated left out.
const std::vector<NumericInfo>& numericInfoTypes() {
  static const std::vector<NumericInfo> types{
      {SQL_ACTIVE_ENVIRONMENTS, "SQL_ACTIVE_ENVIRONMENTS", small, false},
      {SQL_AGGREGATE_FUNCTIONS, "SQL_AGGREGATE_FUNCTIONS", integer, false},
      {SQL_ALTER_DOMAIN, "SQL_ALTER_DOMAIN", integer, false},
      {SQL_ALTER_TABLE, "SQL_ALTER_TABLE", integer, false},
      {SQL_ASYNC_DBC_FUNCTIONS, "SQL_ASYNC_DBC_FUNCTIONS", integer, true},
      {SQL_ASYNC_MODE, "SQL_ASYNC_MODE", integer, false},
      {SQL_ASYNC_NOTIFICATION, "SQL_ASYNC_NOTIFICATION", integer, true},
      {SQL_BATCH_ROW_COUNT, "SQL_BATCH_ROW_COUNT", integer, false},
      {SQL_BATCH_SUPPORT, "SQL_BATCH_SUPPORT", integer, false},
      {SQL_BOOKMARK_PERSISTENCE, "SQL_BOOKMARK_PERSISTENCE", integer, false},
      {SQL_CATALOG_LOCATION, "SQL_CATALOG_LOCATION", small, false},
      {SQL_CATALOG_USAGE, "SQL_CATALOG_USAGE", integer, false},
      {SQL_CONCAT_NULL_BEHAVIOR, "SQL_CONCAT_NULL_BEHAVIOR", small, false},
      {SQL_CONVERT_BIGINT, "SQL_CONVERT_BIGINT", integer, false},
      {SQL_CONVERT_BINARY, "SQL_CONVERT_BINARY", integer, false},
      {SQL_CONVERT_BIT, "SQL_CONVERT_BIT", integer, false},
      {SQL_CONVERT_CHAR, "SQL_CONVERT_CHAR", integer, false},
      {SQL_CONVERT_DATE, "SQL_CONVERT_DATE", integer, false},
      {SQL_CONVERT_DECIMAL, "SQL_CONVERT_DECIMAL", integer, false},
      {SQL_CONVERT_DOUBLE, "SQL_CONVERT_DOUBLE", integer, false},
      {SQL_CONVERT_FLOAT, "SQL_CONVERT_FLOAT", integer, false},
      {SQL_CONVERT_FUNCTIONS, "SQL_CONVERT_FUNCTIONS", integer, false},
      {SQL_CONVERT_GUID, "SQL_CONVERT_GUID", integer, false},
      {SQL_CONVERT_INTEGER, "SQL_CONVERT_INTEGER", integer, false},
      {SQL_CONVERT_INTERVAL_DAY_TIME, "SQL_CONVERT_INTERVAL_DAY_TIME", integer, false},
      {SQL_CONVERT_INTERVAL_YEAR_MONTH, "SQL_CONVERT_INTERVAL_YEAR_MONTH", integer, false},
      {SQL_CONVERT_LONGVARBINARY, "SQL_CONVERT_LONGVARBINARY", integer, false},
      {SQL_CONVERT_LONGVARCHAR, "SQL_CONVERT_LONGVARCHAR", integer, false},
      {SQL_CONVERT_NUMERIC, "SQL_CONVERT_NUMERIC", integer, false},
      {SQL_CONVERT_REAL, "SQL_CONVERT_REAL", integer, false},
      {SQL_CONVERT_SMALLINT, "SQL_CONVERT_SMALLINT", integer, false},
      {SQL_CONVERT_TIME, "SQL_CONVERT_TIME", integer, false},
      {SQL_CONVERT_TIMESTAMP, "SQL_CONVERT_TIMESTAMP", integer, false},
      {SQL_CONVERT_TINYINT, "SQL_CONVERT_TINYINT", integer, false},
      {SQL_CONVERT_VARBINARY, "SQL_CONVERT_VARBINARY", integer, false},
      {SQL_CONVERT_VARCHAR, "SQL_CONVERT_VARCHAR", integer, false},
      {SQL_CONVERT_WCHAR, "SQL_CONVERT_WCHAR", integer, false},
      {SQL_CONVERT_WLONGVARCHAR, "SQL_CONVERT_WLONGVARCHAR", integer, false},
      {SQL_CONVERT_WVARCHAR, "SQL_CONVERT_WVARCHAR", integer, false},
      {SQL_CORRELATION_NAME, "SQL_CORRELATION_NAME", small, false},
      {SQL_CREATE_ASSERTION, "SQL_CREATE_ASSERTION", integer, false},
      {SQL_CREATE_CHARACTER_SET, "SQL_CREATE_CHARACTER_SET", integer, false},
      {SQL_CREATE_COLLATION, "SQL_CREATE_COLLATION", integer, false},
      {SQL_CREATE_DOMAIN, "SQL_CREATE_DOMAIN", integer, false},
      {SQL_CREATE_SCHEMA, "SQL_CREATE_SCHEMA", integer, false},
      {SQL_CREATE_TABLE, "SQL_CREATE_TABLE", integer, false},
      {SQL_CREATE_TRANSLATION, "SQL_CREATE_TRANSLATION", integer, false},
      {SQL_CREATE_VIEW, "SQL_CREATE_VIEW", integer, false},
      {SQL_CURSOR_COMMIT_BEHAVIOR, "SQL_CURSOR_COMMIT_BEHAVIOR", small, false},
      {SQL_CURSOR_ROLLBACK_BEHAVIOR, "SQL_CURSOR_ROLLBACK_BEHAVIOR", small, false},
      {SQL_CURSOR_SENSITIVITY, "SQL_CURSOR_SENSITIVITY", integer, false},
      {SQL_DATETIME_LITERALS, "SQL_DATETIME_LITERALS", integer, false},
      {SQL_DDL_INDEX, "SQL_DDL_INDEX", integer, false},
      {SQL_DEFAULT_TXN_ISOLATION, "SQL_DEFAULT_TXN_ISOLATION", integer, false},
      {SQL_DRIVER_AWARE_POOLING_SUPPORTED, "SQL_DRIVER_AWARE_POOLING_SUPPORTED", integer, true},
      {SQL_DROP_ASSERTION, "SQL_DROP_ASSERTION", integer, false},
      {SQL_DROP_CHARACTER_SET, "SQL_DROP_CHARACTER_SET", integer, false},
      {SQL_DROP_COLLATION, "SQL_DROP_COLLATION", integer, false},
      {SQL_DROP_DOMAIN, "SQL_DROP_DOMAIN", integer, false},
      {SQL_DROP_SCHEMA, "SQL_DROP_SCHEMA", integer, false},
      {SQL_DROP_TABLE, "SQL_DROP_TABLE", integer, false},
      {SQL_DROP_TRANSLATION, "SQL_DROP_TRANSLATION", integer, false},
      {SQL_DROP_VIEW, "SQL_DROP_VIEW", integer, false},
      {SQL_DYNAMIC_CURSOR_ATTRIBUTES1, "SQL_DYNAMIC_CURSOR_ATTRIBUTES1", integer, false},
      {SQL_DYNAMIC_CURSOR_ATTRIBUTES2, "SQL_DYNAMIC_CURSOR_ATTRIBUTES2", integer, false},
      {SQL_FILE_USAGE, "SQL_FILE_USAGE", small, false},
      {SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1, "SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1", integer, false},
      {SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2, "SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2", integer, false},
      {SQL_GETDATA_EXTENSIONS, "SQL_GETDATA_EXTENSIONS", integer, false},
      {SQL_GROUP_BY, "SQL_GROUP_BY", small, false},
      {SQL_IDENTIFIER_CASE, "SQL_IDENTIFIER_CASE", small, false},
      {SQL_INDEX_KEYWORDS, "SQL_INDEX_KEYWORDS", integer, false},
      {SQL_INFO_SCHEMA_VIEWS, "SQL_INFO_SCHEMA_VIEWS", integer, false},
      {SQL_INSERT_STATEMENT, "SQL_INSERT_STATEMENT", integer, false},
      {SQL_KEYSET_CURSOR_ATTRIBUTES1, "SQL_KEYSET_CURSOR_ATTRIBUTES1", integer, false},
      {SQL_KEYSET_CURSOR_ATTRIBUTES2, "SQL_KEYSET_CURSOR_ATTRIBUTES2", integer, false},
      {SQL_MAX_ASYNC_CONCURRENT_STATEMENTS, "SQL_MAX_ASYNC_CONCURRENT_STATEMENTS", integer, true},
      {SQL_MAX_BINARY_LITERAL_LEN, "SQL_MAX_BINARY_LITERAL_LEN", integer, false},
      {SQL_MAX_CATALOG_NAME_LEN, "SQL_MAX_CATALOG_NAME_LEN", small, false},
      {SQL_MAX_CHAR_LITERAL_LEN, "SQL_MAX_CHAR_LITERAL_LEN", integer, false},
      {SQL_MAX_COLUMN_NAME_LEN, "SQL_MAX_COLUMN_NAME_LEN", small, false},
      {SQL_MAX_COLUMNS_IN_GROUP_BY, "SQL_MAX_COLUMNS_IN_GROUP_BY", small, false},
      {SQL_MAX_COLUMNS_IN_INDEX, "SQL_MAX_COLUMNS_IN_INDEX", small, false},
      {SQL_MAX_COLUMNS_IN_ORDER_BY, "SQL_MAX_COLUMNS_IN_ORDER_BY", small, false},
      {SQL_MAX_COLUMNS_IN_SELECT, "SQL_MAX_COLUMNS_IN_SELECT", small, false},
      {SQL_MAX_COLUMNS_IN_TABLE, "SQL_MAX_COLUMNS_IN_TABLE", small, false},
      {SQL_MAX_CONCURRENT_ACTIVITIES, "SQL_MAX_CONCURRENT_ACTIVITIES", small, false},
      {SQL_MAX_CURSOR_NAME_LEN, "SQL_MAX_CURSOR_NAME_LEN", small, false},
      {SQL_MAX_DRIVER_CONNECTIONS, "SQL_MAX_DRIVER_CONNECTIONS", small, false},
      {SQL_MAX_IDENTIFIER_LEN, "SQL_MAX_IDENTIFIER_LEN", small, false},
      {SQL_MAX_INDEX_SIZE, "SQL_MAX_INDEX_SIZE", integer, false},
      {SQL_MAX_PROCEDURE_NAME_LEN, "SQL_MAX_PROCEDURE_NAME_LEN", small, false},
      {SQL_MAX_ROW_SIZE, "SQL_MAX_ROW_SIZE", integer, false},
      {SQL_MAX_SCHEMA_NAME_LEN, "SQL_MAX_SCHEMA_NAME_LEN", small, false},
      {SQL_MAX_STATEMENT_LEN, "SQL_MAX_STATEMENT_LEN", integer, false},
      {SQL_MAX_TABLE_NAME_LEN, "SQL_MAX_TABLE_NAME_LEN", small, false},
      {SQL_MAX_TABLES_IN_SELECT, "SQL_MAX_TABLES_IN_SELECT", small, false},
      {SQL_MAX_USER_NAME_LEN, "SQL_MAX_USER_NAME_LEN", small, false},
      {SQL_NON_NULLABLE_COLUMNS, "SQL_NON_NULLABLE_COLUMNS", small, false},
      {SQL_NULL_COLLATION, "SQL_NULL_COLLATION", small, false},
      {SQL_NUMERIC_FUNCTIONS, "SQL_NUMERIC_FUNCTIONS", integer, false},
      {SQL_ODBC_INTERFACE_CONFORMANCE, "SQL_ODBC_INTERFACE_CONFORMANCE", integer, false},
      {SQL_OJ_CAPABILITIES, "SQL_OJ_CAPABILITIES", integer, false},
      {SQL_PARAM_ARRAY_ROW_COUNTS, "SQL_PARAM_ARRAY_ROW_COUNTS", integer, false},
      {SQL_PARAM_ARRAY_SELECTS, "SQL_PARAM_ARRAY_SELECTS", integer, false},
      {SQL_QUOTED_IDENTIFIER_CASE, "SQL_QUOTED_IDENTIFIER_CASE", small, false},
      {SQL_SCHEMA_USAGE, "SQL_SCHEMA_USAGE", integer, false},
      {SQL_SCROLL_OPTIONS, "SQL_SCROLL_OPTIONS", integer, false},
      {SQL_SQL_CONFORMANCE, "SQL_SQL_CONFORMANCE", integer, false},
      {SQL_SQL92_DATETIME_FUNCTIONS, "SQL_SQL92_DATETIME_FUNCTIONS", integer, false},
      {SQL_SQL92_FOREIGN_KEY_DELETE_RULE, "SQL_SQL92_FOREIGN_KEY_DELETE_RULE", integer, false},
      {SQL_SQL92_FOREIGN_KEY_UPDATE_RULE, "SQL_SQL92_FOREIGN_KEY_UPDATE_RULE", integer, false},
      {SQL_SQL92_GRANT, "SQL_SQL92_GRANT", integer, false},
      {SQL_SQL92_NUMERIC_VALUE_FUNCTIONS, "SQL_SQL92_NUMERIC_VALUE_FUNCTIONS", integer, false},
      {SQL_SQL92_PREDICATES, "SQL_SQL92_PREDICATES", integer, false},
      {SQL_SQL92_RELATIONAL_JOIN_OPERATORS, "SQL_SQL92_RELATIONAL_JOIN_OPERATORS", integer, false},
      {SQL_SQL92_REVOKE, "SQL_SQL92_REVOKE", integer, false},
      {SQL_SQL92_ROW_VALUE_CONSTRUCTOR, "SQL_SQL92_ROW_VALUE_CONSTRUCTOR", integer, false},
      {SQL_SQL92_STRING_FUNCTIONS, "SQL_SQL92_STRING_FUNCTIONS", integer, false},
      {SQL_SQL92_VALUE_EXPRESSIONS, "SQL_SQL92_VALUE_EXPRESSIONS", integer, false},
      {SQL_STANDARD_CLI_CONFORMANCE, "SQL_STANDARD_CLI_CONFORMANCE", integer, false},
      {SQL_STATIC_CURSOR_ATTRIBUTES1, "SQL_STATIC_CURSOR_ATTRIBUTES1", integer, false},
      {SQL_STATIC_CURSOR_ATTRIBUTES2, "SQL_STATIC_CURSOR_ATTRIBUTES2", integer, false},
      {SQL_STRING_FUNCTIONS, "SQL_STRING_FUNCTIONS", integer, false},
      {SQL_SUBQUERIES, "SQL_SUBQUERIES", integer, false},
      {SQL_SYSTEM_FUNCTIONS, "SQL_SYSTEM_FUNCTIONS", integer, false},
      {SQL_TIMEDATE_ADD_INTERVALS, "SQL_TIMEDATE_ADD_INTERVALS", integer, false},
      {SQL_TIMEDATE_DIFF_INTERVALS, "SQL_TIMEDATE_DIFF_INTERVALS", integer, false},
      {SQL_TIMEDATE_FUNCTIONS, "SQL_TIMEDATE_FUNCTIONS", integer, false},
      {SQL_TXN_CAPABLE, "SQL_TXN_CAPABLE", small, false},
      {SQL_TXN_ISOLATION_OPTION, "SQL_TXN_ISOLATION_OPTION", integer, false},
      {SQL_UNION, "SQL_UNION", integer, false},
  };
  return types;
}

std::string infoCall(const char* name, const std::string& buffer) {
  return std::string("SQLGetInfo(") + name + ", " + buffer + ")";
}

// Why a defined type was refused, for the evidence: a driver must answer every type its ODBC
// version defines (HY096 is for types it does not define, HYC00 for driver-specific ones).
std::string refusal(const char* name, const std::string& answer) {
  return std::string(name) + " refused: " + answer;
}

// One SQLGetInfo call through one layer: the return code, how it is shown, whether 01004 was
// among its records.
struct InfoReply {
  SQLRETURN rc;
  std::string description;
  bool truncated;
};
using InfoCall = std::function<InfoReply(const std::string& shown, SQLUSMALLINT type,
                                         SQLPOINTER value, SQLSMALLINT size, SQLSMALLINT* length)>;

// The type whole and one byte short of its terminator; nullopt when both are answered rightly,
// the finding otherwise. judged counts the types read whole.
std::optional<std::string> judgeText(CheckRun& run, const TextInfo& info, const InfoCall& ask,
                                     std::size_t& judged) {
  GuardedBuffer whole(1024);
  SQLSMALLINT length = -1;
  const InfoReply full =
      ask(infoCall(info.name, "1024 bytes"), info.type, whole.data(), 1024, &length);
  if (whole.overrun() != 0) return std::string(info.name) + ": " + whole.overrunText();
  if (!succeeded(full.rc)) return refusal(info.name, full.description);
  const auto end = whole.terminator();
  if (length < 0 || length >= 1024 || !end || *end != static_cast<std::size_t>(length))
    return std::string(info.name) + ": length " + std::to_string(length) + ", terminator " +
           (end ? "at byte " + std::to_string(*end) : "missing") + " in a buffer of 1024";
  const std::string text(reinterpret_cast<const char*>(whole.bytes()), *end);
  run.note(std::string(info.name) + " = \"" + text + "\"");
  ++judged;
  // One byte short of the string and its terminator; an empty string gets the one byte it
  // needs, and must come whole.
  const std::size_t capacity = length == 0 ? 1 : static_cast<std::size_t>(length);
  GuardedBuffer cut(capacity);
  SQLSMALLINT cutLength = -1;
  const InfoReply shortReply =
      ask(infoCall(info.name, std::to_string(capacity) + " bytes"), info.type, cut.data(),
          static_cast<SQLSMALLINT>(capacity), &cutLength);
  const std::string where =
      std::string(info.name) + " into " + std::to_string(capacity) + " bytes: ";
  if (cut.overrun() != 0) return where + cut.overrunText();
  const auto cutEnd = cut.terminator();
  if (length == 0) {
    if (!succeeded(shortReply.rc) || !cutEnd || *cutEnd != 0 || cutLength != 0)
      return where + shortReply.description + ", length " + std::to_string(cutLength) +
             "; an empty string fits whole";
    return std::nullopt;
  }
  std::vector<std::string> wrong;
  if (shortReply.rc != SQL_SUCCESS_WITH_INFO || !shortReply.truncated)
    wrong.push_back(shortReply.description + " (expected SQL_SUCCESS_WITH_INFO with 01004)");
  if (cutLength != length)
    wrong.push_back("length " + std::to_string(cutLength) + ", not the whole " +
                    std::to_string(length));
  if (!cutEnd || *cutEnd != capacity - 1)
    wrong.push_back((cutEnd ? "terminator at byte " + std::to_string(*cutEnd) : "no terminator") +
                    " (" + hexBytes(cut.bytes(), capacity, 8) + ")");
  else if (std::memcmp(cut.bytes(), text.data(), capacity - 1) != 0)
    wrong.push_back("\"" + std::string(reinterpret_cast<const char*>(cut.bytes())) +
                    "\" is not the string's start");
  if (wrong.empty()) return std::nullopt;
  std::string line = where;
  for (std::size_t i = 0; i < wrong.size(); ++i) line += (i ? "; " : "") + wrong[i];
  return line;
}

void textTypes(CheckRun& run) {
  Findings findings;
  std::size_t judged = 0;
  const InfoCall throughManager = [&](const std::string& shown, SQLUSMALLINT type, SQLPOINTER value,
                                      SQLSMALLINT size, SQLSMALLINT* length) {
    const SQLRETURN rc = run.call(shown, SQL_HANDLE_DBC, run.connection(), [&] {
      return SQLGetInfo(run.connection(), type, value, size, length);
    });
    return InfoReply{rc, run.lastDescription(), hasState(run, "01004")};
  };
  struct Pending {
    const TextInfo* info;
    std::string finding;
  };
  std::vector<Pending> pending;
  for (const TextInfo& info : textInfoTypes()) {
    const auto finding = judgeText(run, info, throughManager, judged);
    if (!finding) continue;
    if (info.layer == Layer::driver)
      pending.push_back({&info, *finding});
    else
      findings.add(info.layer, *finding);
  }
  // A fault seen through the driver manager is asked of the driver directly: where the driver
  // answers rightly, the driver manager changed its answer.
  if (!pending.empty()) {
    DirectDriver direct(run);
    if (!direct.connect()) {
      run.note("not asked of the driver directly: " + direct.why());
      for (const Pending& p : pending) findings.add(Layer::driver, p.finding);
    } else {
      using GetInfoFunction =
          SQLRETURN(SQLHDBC, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*);
      auto* getInfo = direct.function<GetInfoFunction>("SQLGetInfo");
      const InfoCall directly = [&](const std::string& shown, SQLUSMALLINT type, SQLPOINTER value,
                                    SQLSMALLINT size, SQLSMALLINT* length) {
        const SQLRETURN rc = direct.call(shown, SQL_HANDLE_DBC, direct.connection(), [&] {
          return getInfo ? getInfo(direct.connection(), type, value, size, length)
                         : static_cast<SQLRETURN>(SQL_ERROR);
        });
        return InfoReply{rc, direct.lastDescription(), direct.lastHasState("01004")};
      };
      std::size_t again = 0;
      for (const Pending& p : pending) {
        const auto answer = judgeText(run, *p.info, directly, again);
        if (!answer)
          findings.add(Layer::driverManager,
                       p.finding + "; the driver called directly answers rightly");
        else
          findings.add(Layer::driver, p.finding + "; called directly the same");
      }
    }
  }
  findings.decide(run, std::to_string(judged) +
                           " string types: whole with their length and terminator, one byte "
                           "short cut with 01004, the whole length and a terminator");
}

void nullInfoValue(CheckRun& run) {
  Findings findings;
  for (const TextInfo& info : textInfoTypes()) {
    GuardedBuffer whole(1024);
    SQLSMALLINT length = -1;
    if (!succeeded(run.call(infoCall(info.name, "1024 bytes"), SQL_HANDLE_DBC, run.connection(),
                            [&] {
                              return SQLGetInfo(run.connection(), info.type, whole.data(),
                                                static_cast<SQLSMALLINT>(whole.length()), &length);
                            })) ||
        whole.overrun() != 0)
      continue;  // judged by textTypes
    SQLSMALLINT nullLength = -1;
    const SQLRETURN rc =
        run.call(infoCall(info.name, "NULL, 0"), SQL_HANDLE_DBC, run.connection(),
                 [&] { return SQLGetInfo(run.connection(), info.type, nullptr, 0, &nullLength); });
    if (!succeeded(rc))
      findings.add(info.layer,
                   std::string(info.name) + " with no buffer: " + run.lastDescription());
    else if (nullLength != length)
      findings.add(info.layer, std::string(info.name) + " with no buffer: length " +
                                   std::to_string(nullLength) + ", the string has " +
                                   std::to_string(length));
  }
  findings.decide(run, "every string type with a NULL InfoValuePtr gave its whole length");
}

void numericTypes(CheckRun& run) {
  Findings findings;
  std::vector<std::string> undefined;
  for (const NumericInfo& info : numericInfoTypes()) {
    const char* const typeName = info.width == small ? "SQLUSMALLINT" : "SQLUINTEGER";
    GuardedBuffer value(info.width);
    SQLSMALLINT length = -1;
    const auto ask = [&](const std::string& buffer) {
      return run.call(infoCall(info.name, buffer), SQL_HANDLE_DBC, run.connection(), [&] {
        return SQLGetInfo(run.connection(), info.type, value.data(),
                          static_cast<SQLSMALLINT>(info.width), &length);
      });
    };
    const SQLRETURN rc = ask(std::string("an ") + typeName);
    if (value.overrun() != 0) {
      findings.add(Layer::driver,
                   std::string(info.name) + ", an " + typeName + ": " + value.overrunText());
      continue;
    }
    if (!succeeded(rc)) {
      if (info.odbc38 && rc == SQL_ERROR &&
          (run.lastState() == "HY096" || run.lastState() == "HYC00"))
        undefined.push_back(info.name);
      else
        findings.add(Layer::driver, refusal(info.name, run.lastDescription()));
      continue;
    }
    // A byte still holding the marker may be one the driver wrote with that value: asked again
    // over another filling, a byte it writes takes its value, one it leaves keeps the filling.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < info.width; ++i)
      kept += value.bytes()[i] == GuardedBuffer::marker ? 1 : 0;
    if (kept != 0) {
      std::vector<unsigned char> first(value.bytes(), value.bytes() + info.width);
      value.reset();
      std::memset(value.data(), 0x5A, info.width);
      ask(std::string("an ") + typeName + " filled with 5a");
      std::size_t unwritten = 0;
      for (std::size_t i = 0; i < info.width; ++i)
        unwritten += (first[i] == GuardedBuffer::marker && value.bytes()[i] == 0x5A) ? 1 : 0;
      if (unwritten != 0) {
        findings.add(Layer::driver, std::string(info.name) + ", an " + typeName + ": " +
                                        std::to_string(unwritten) + " of its " +
                                        std::to_string(info.width) + " bytes left unwritten");
        continue;
      }
    }
    SQLUINTEGER read = 0;
    if (info.width == small) {
      SQLUSMALLINT v = 0;
      std::memcpy(&v, value.bytes(), sizeof v);
      read = v;
    } else {
      std::memcpy(&read, value.bytes(), sizeof read);
    }
    run.note(std::string(info.name) + " = " + std::to_string(read));
  }
  findings.decide(run, std::to_string(numericInfoTypes().size() - undefined.size()) +
                           " numeric types, each written in exactly its width" +
                           (undefined.empty() ? std::string()
                                              : "; " + std::to_string(undefined.size()) +
                                                    " ODBC 3.8 types not known (HY096 or HYC00)"));
}

// HY090 for a negative BufferLength is the driver manager's to give (the page marks it so).
void negativeLength(CheckRun& run) {
  std::vector<std::string> wrong;
  for (const TextInfo& info : textInfoTypes()) {
    GuardedBuffer value(64);
    SQLSMALLINT length = -7;
    const SQLRETURN rc = run.call(
        infoCall(info.name, "BufferLength -1"), SQL_HANDLE_DBC, run.connection(),
        [&] { return SQLGetInfo(run.connection(), info.type, value.data(), -1, &length); });
    if (value.overrun() != 0)
      wrong.push_back(std::string(info.name) + " with BufferLength -1: " + value.overrunText());
    else if (rc != SQL_ERROR || run.lastState() != "HY090")
      wrong.push_back(std::string(info.name) + " with BufferLength -1: " + run.lastDescription() +
                      " (expected SQL_ERROR with HY090)");
  }
  if (!wrong.empty()) return run.faultOfDriverManager(findingsText(wrong));
  run.pass("every string type with BufferLength -1: SQL_ERROR with HY090");
}

// --- Values within what the reference defines ---------------------------------------------------

enum class ValueForm {
  oneOf,      // a number among the listed ones
  mask,       // a bitmask with no bit outside the listed ones
  yesNo,      // "Y" or "N"
  version,    // "##.##"
  versionOf,  // "##.##.####", the product's own words allowed after it
};

struct ValueCase {
  SQLUSMALLINT type;
  const char* name;
  std::size_t width;  // small, integer, or 0 for a string
  ValueForm form;
  std::vector<SQLUINTEGER> values;  // oneOf's values; mask's one value, every bit allowed
};

const std::vector<ValueCase>& valueCases() {
  using F = ValueForm;
  static const std::vector<ValueCase> cases{
      {SQL_TXN_CAPABLE,
       "SQL_TXN_CAPABLE",
       small,
       F::oneOf,
       {SQL_TC_NONE, SQL_TC_DML, SQL_TC_ALL, SQL_TC_DDL_COMMIT, SQL_TC_DDL_IGNORE}},
      {SQL_CURSOR_COMMIT_BEHAVIOR,
       "SQL_CURSOR_COMMIT_BEHAVIOR",
       small,
       F::oneOf,
       {SQL_CB_DELETE, SQL_CB_CLOSE, SQL_CB_PRESERVE}},
      {SQL_CURSOR_ROLLBACK_BEHAVIOR,
       "SQL_CURSOR_ROLLBACK_BEHAVIOR",
       small,
       F::oneOf,
       {SQL_CB_DELETE, SQL_CB_CLOSE, SQL_CB_PRESERVE}},
      {SQL_CONCAT_NULL_BEHAVIOR,
       "SQL_CONCAT_NULL_BEHAVIOR",
       small,
       F::oneOf,
       {SQL_CB_NULL, SQL_CB_NON_NULL}},
      {SQL_IDENTIFIER_CASE,
       "SQL_IDENTIFIER_CASE",
       small,
       F::oneOf,
       {SQL_IC_UPPER, SQL_IC_LOWER, SQL_IC_SENSITIVE, SQL_IC_MIXED}},
      {SQL_QUOTED_IDENTIFIER_CASE,
       "SQL_QUOTED_IDENTIFIER_CASE",
       small,
       F::oneOf,
       {SQL_IC_UPPER, SQL_IC_LOWER, SQL_IC_SENSITIVE, SQL_IC_MIXED}},
      {SQL_NULL_COLLATION,
       "SQL_NULL_COLLATION",
       small,
       F::oneOf,
       {SQL_NC_END, SQL_NC_HIGH, SQL_NC_LOW, SQL_NC_START}},
      {SQL_NON_NULLABLE_COLUMNS,
       "SQL_NON_NULLABLE_COLUMNS",
       small,
       F::oneOf,
       {SQL_NNC_NULL, SQL_NNC_NON_NULL}},
      {SQL_GROUP_BY,
       "SQL_GROUP_BY",
       small,
       F::oneOf,
       {SQL_GB_COLLATE, SQL_GB_NOT_SUPPORTED, SQL_GB_GROUP_BY_EQUALS_SELECT,
        SQL_GB_GROUP_BY_CONTAINS_SELECT, SQL_GB_NO_RELATION}},
      {SQL_CORRELATION_NAME,
       "SQL_CORRELATION_NAME",
       small,
       F::oneOf,
       {SQL_CN_NONE, SQL_CN_DIFFERENT, SQL_CN_ANY}},
      {SQL_FILE_USAGE,
       "SQL_FILE_USAGE",
       small,
       F::oneOf,
       {SQL_FILE_NOT_SUPPORTED, SQL_FILE_TABLE, SQL_FILE_CATALOG}},
      // 0 where catalogs are not supported.
      {SQL_CATALOG_LOCATION,
       "SQL_CATALOG_LOCATION",
       small,
       F::oneOf,
       {0, SQL_CL_START, SQL_CL_END}},
      {SQL_SQL_CONFORMANCE,
       "SQL_SQL_CONFORMANCE",
       integer,
       F::oneOf,
       // The page names no value for a driver below Entry level: 0 is taken for that.
       {0, SQL_SC_SQL92_ENTRY, SQL_SC_FIPS127_2_TRANSITIONAL, SQL_SC_SQL92_INTERMEDIATE,
        SQL_SC_SQL92_FULL}},
      {SQL_ASYNC_MODE,
       "SQL_ASYNC_MODE",
       integer,
       F::oneOf,
       {SQL_AM_NONE, SQL_AM_CONNECTION, SQL_AM_STATEMENT}},
      {SQL_PARAM_ARRAY_ROW_COUNTS,
       "SQL_PARAM_ARRAY_ROW_COUNTS",
       integer,
       F::oneOf,
       {SQL_PARC_BATCH, SQL_PARC_NO_BATCH}},
      {SQL_PARAM_ARRAY_SELECTS,
       "SQL_PARAM_ARRAY_SELECTS",
       integer,
       F::oneOf,
       {SQL_PAS_BATCH, SQL_PAS_NO_BATCH, SQL_PAS_NO_SELECT}},
      {SQL_CURSOR_SENSITIVITY,
       "SQL_CURSOR_SENSITIVITY",
       integer,
       F::oneOf,
       {SQL_INSENSITIVE, SQL_UNSPECIFIED, SQL_SENSITIVE}},
      // One level, or 0 where transactions are not supported.
      {SQL_DEFAULT_TXN_ISOLATION,
       "SQL_DEFAULT_TXN_ISOLATION",
       integer,
       F::oneOf,
       {0, SQL_TXN_READ_UNCOMMITTED, SQL_TXN_READ_COMMITTED, SQL_TXN_REPEATABLE_READ,
        SQL_TXN_SERIALIZABLE}},
      {SQL_TXN_ISOLATION_OPTION,
       "SQL_TXN_ISOLATION_OPTION",
       integer,
       F::mask,
       {SQL_TXN_READ_UNCOMMITTED | SQL_TXN_READ_COMMITTED | SQL_TXN_REPEATABLE_READ |
        SQL_TXN_SERIALIZABLE}},
      {SQL_SCROLL_OPTIONS,
       "SQL_SCROLL_OPTIONS",
       integer,
       F::mask,
       {SQL_SO_FORWARD_ONLY | SQL_SO_KEYSET_DRIVEN | SQL_SO_DYNAMIC | SQL_SO_MIXED |
        SQL_SO_STATIC}},
      {SQL_GETDATA_EXTENSIONS,
       "SQL_GETDATA_EXTENSIONS",
       integer,
       F::mask,
       {SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BLOCK | SQL_GD_BOUND | SQL_GD_OUTPUT_PARAMS}},
      {SQL_BATCH_SUPPORT,
       "SQL_BATCH_SUPPORT",
       integer,
       F::mask,
       {SQL_BS_SELECT_EXPLICIT | SQL_BS_ROW_COUNT_EXPLICIT | SQL_BS_SELECT_PROC |
        SQL_BS_ROW_COUNT_PROC}},
      {SQL_BATCH_ROW_COUNT,
       "SQL_BATCH_ROW_COUNT",
       integer,
       F::mask,
       {SQL_BRC_ROLLED_UP | SQL_BRC_EXPLICIT | SQL_BRC_PROCEDURES}},
      {SQL_STANDARD_CLI_CONFORMANCE,
       "SQL_STANDARD_CLI_CONFORMANCE",
       integer,
       F::mask,
       {SQL_SCC_XOPEN_CLI_VERSION1 | SQL_SCC_ISO92_CLI}},
      {SQL_ACCESSIBLE_PROCEDURES, "SQL_ACCESSIBLE_PROCEDURES", 0, F::yesNo, {}},
      {SQL_ACCESSIBLE_TABLES, "SQL_ACCESSIBLE_TABLES", 0, F::yesNo, {}},
      {SQL_CATALOG_NAME, "SQL_CATALOG_NAME", 0, F::yesNo, {}},
      {SQL_COLUMN_ALIAS, "SQL_COLUMN_ALIAS", 0, F::yesNo, {}},
      {SQL_DATA_SOURCE_READ_ONLY, "SQL_DATA_SOURCE_READ_ONLY", 0, F::yesNo, {}},
      {SQL_DESCRIBE_PARAMETER, "SQL_DESCRIBE_PARAMETER", 0, F::yesNo, {}},
      {SQL_EXPRESSIONS_IN_ORDERBY, "SQL_EXPRESSIONS_IN_ORDERBY", 0, F::yesNo, {}},
      {SQL_INTEGRITY, "SQL_INTEGRITY", 0, F::yesNo, {}},
      {SQL_LIKE_ESCAPE_CLAUSE, "SQL_LIKE_ESCAPE_CLAUSE", 0, F::yesNo, {}},
      {SQL_MAX_ROW_SIZE_INCLUDES_LONG, "SQL_MAX_ROW_SIZE_INCLUDES_LONG", 0, F::yesNo, {}},
      {SQL_MULT_RESULT_SETS, "SQL_MULT_RESULT_SETS", 0, F::yesNo, {}},
      {SQL_MULTIPLE_ACTIVE_TXN, "SQL_MULTIPLE_ACTIVE_TXN", 0, F::yesNo, {}},
      {SQL_NEED_LONG_DATA_LEN, "SQL_NEED_LONG_DATA_LEN", 0, F::yesNo, {}},
      {SQL_ORDER_BY_COLUMNS_IN_SELECT, "SQL_ORDER_BY_COLUMNS_IN_SELECT", 0, F::yesNo, {}},
      {SQL_PROCEDURES, "SQL_PROCEDURES", 0, F::yesNo, {}},
      {SQL_ROW_UPDATES, "SQL_ROW_UPDATES", 0, F::yesNo, {}},
      {SQL_DRIVER_ODBC_VER, "SQL_DRIVER_ODBC_VER", 0, F::version, {}},
      {SQL_DRIVER_VER, "SQL_DRIVER_VER", 0, F::versionOf, {}},
      {SQL_DBMS_VER, "SQL_DBMS_VER", 0, F::versionOf, {}},
  };
  return cases;
}

// Whether text starts with the digits and dots of pattern ("##.##.####").
bool startsAs(const std::string& text, const std::string& pattern) {
  if (text.size() < pattern.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i)
    if (pattern[i] == '#' ? !std::isdigit(static_cast<unsigned char>(text[i]))
                          : text[i] != pattern[i])
      return false;
  return true;
}

void infoValues(CheckRun& run) {
  std::vector<std::string> wrong;
  for (const ValueCase& c : valueCases()) {
    if (c.width == 0) {
      const auto text = infoText(run, c.type, c.name);
      if (run.decided()) return;
      if (!text) continue;  // a refusal is textTypes' finding
      const bool right = c.form == ValueForm::yesNo ? (*text == "Y" || *text == "N")
                         : c.form == ValueForm::version
                             ? (text->size() == 5 && startsAs(*text, "##.##"))
                             : startsAs(*text, "##.##.####");
      if (!right)
        wrong.push_back(std::string(c.name) + " is \"" + *text + "\", not " +
                        (c.form == ValueForm::yesNo     ? "\"Y\" or \"N\""
                         : c.form == ValueForm::version ? "of the form ##.##"
                                                        : "of the form ##.##.####"));
      continue;
    }
    std::optional<SQLUINTEGER> value;
    if (c.width == small) {
      const auto read = infoUSmallInt(run, c.type, c.name);
      if (read) value = *read;
    } else {
      value = infoUInteger(run, c.type, c.name);
    }
    if (run.decided()) return;
    if (!value) continue;  // a refusal or a short write is numericTypes' finding
    if (c.form == ValueForm::oneOf) {
      if (std::find(c.values.begin(), c.values.end(), *value) == c.values.end())
        wrong.push_back(std::string(c.name) + " is " + std::to_string(*value) +
                        ", none of the values the reference defines for it");
    } else if ((*value & ~c.values.front()) != 0) {
      char bits[16];
      std::snprintf(bits, sizeof bits, "0x%X", *value & ~c.values.front());
      wrong.push_back(std::string(c.name) + " has bits " + bits + " the reference defines none of");
    }
  }
  if (!wrong.empty()) return run.fault(findingsText(wrong));
  run.pass(std::to_string(valueCases().size()) +
           " info types answered within the values and forms the reference defines");
}

}  // namespace

CheckGroup infoGroup() {
  return {
      "info",
      "SQLGetInfo's answers as written",
      {
          {"textTypes",
           "SQLGetInfo: every character-string InfoType is answered with its length and a "
           "terminator; into a buffer one byte short it is cut with SQL_SUCCESS_WITH_INFO and "
           "01004, a terminator in the last byte, and *StringLengthPtr the whole length",
           textTypes},
          {"nullInfoValue",
           "SQLGetInfo: with InfoValuePtr NULL, *StringLengthPtr still returns the whole length "
           "of a character-string answer",
           nullInfoValue},
          {"negativeLength",
           "SQLGetInfo (the driver manager): a character-string InfoType with BufferLength less "
           "than 0 is SQL_ERROR with HY090",
           negativeLength},
          {"infoValues",
           "SQLGetInfo: each answer within what the reference defines for its InfoType: one of "
           "the listed values (SQL_TXN_CAPABLE, SQL_CURSOR_COMMIT_BEHAVIOR, SQL_NULL_COLLATION, "
           "SQL_ASYNC_MODE, ...), no bit outside a bitmask's (SQL_TXN_ISOLATION_OPTION, "
           "SQL_SCROLL_OPTIONS, SQL_GETDATA_EXTENSIONS, ...), \"Y\" or \"N\", SQL_DRIVER_ODBC_VER "
           "as ##.##, SQL_DRIVER_VER and SQL_DBMS_VER starting ##.##.####",
           infoValues},
          {"numericTypes",
           "SQLGetInfo: every SQLUSMALLINT and SQLUINTEGER InfoType (values and bitmasks) is "
           "answered (a defined type is never refused) and written in exactly its width, not a "
           "byte more or fewer",
           numericTypes},
      },
  };
}

}  // namespace kalvar::conformance
