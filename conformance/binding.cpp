// Bound columns and the conversion matrix: each SQL type of the DBMS into the C types the
// conversion tables allow (and one they do not), through SQLBindCol, for one row and for a
// rowset of three whose middle row holds the edge value. With a rowset the errors and warnings
// are the row's: the row status array says which.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "conformance/checksteps.h"
#include "conformance/groups.h"

namespace kalvar::conformance {

namespace {

// The SQL types of the matrix; each DBMS spells the column's type and some literals its way.
enum class Sql {
  integer,
  smallint,
  bigint,
  decimal,
  doublePrecision,
  real,
  character,
  varchar,
  date,
  time,
  timestamp,
  binary,
  bit,
  guid,
  intervalDay,
  intervalDaySecond,
  intervalYearMonth
};

struct SqlKind {
  const char* name;
  SQLSMALLINT sqlType;  // what SQLGetTypeInfo is asked for when the column cannot be made
  std::vector<SQLSMALLINT> described;  // what SQLDescribeCol may call such a column
};

const SqlKind& kindOf(Sql sql) {
  static const SqlKind kinds[] = {
      {"INTEGER", SQL_INTEGER, {SQL_INTEGER}},
      {"SMALLINT", SQL_SMALLINT, {SQL_SMALLINT}},
      {"BIGINT", SQL_BIGINT, {SQL_BIGINT}},
      {"DECIMAL(12,4)", SQL_DECIMAL, {SQL_DECIMAL, SQL_NUMERIC}},
      {"DOUBLE PRECISION", SQL_DOUBLE, {SQL_DOUBLE, SQL_FLOAT}},
      {"REAL", SQL_REAL, {SQL_REAL}},
      {"CHAR(10)", SQL_CHAR, {SQL_CHAR, SQL_WCHAR}},
      {"VARCHAR(40)", SQL_VARCHAR, {SQL_VARCHAR, SQL_WVARCHAR}},
      {"DATE", SQL_TYPE_DATE, {SQL_TYPE_DATE}},
      {"TIME", SQL_TYPE_TIME, {SQL_TYPE_TIME}},
      {"TIMESTAMP", SQL_TYPE_TIMESTAMP, {SQL_TYPE_TIMESTAMP}},
      {"binary", SQL_VARBINARY, {SQL_BINARY, SQL_VARBINARY, SQL_LONGVARBINARY}},
      {"bit", SQL_BIT, {SQL_BIT}},
      {"guid", SQL_GUID, {SQL_GUID}},
      {"INTERVAL DAY", SQL_INTERVAL_DAY, {SQL_INTERVAL_DAY}},
      {"INTERVAL DAY TO SECOND", SQL_INTERVAL_DAY_TO_SECOND, {SQL_INTERVAL_DAY_TO_SECOND}},
      {"INTERVAL YEAR TO MONTH", SQL_INTERVAL_YEAR_TO_MONTH, {SQL_INTERVAL_YEAR_TO_MONTH}},
  };
  return kinds[static_cast<int>(sql)];
}

std::string columnType(Sql sql, Dbms dbms) {
  switch (sql) {
    case Sql::real:
      // MariaDB's REAL is a DOUBLE; its 4-byte type is FLOAT.
      return dbms == Dbms::mariadb ? "FLOAT" : "REAL";
    case Sql::timestamp:
      // MariaDB keeps fractions only in a column declared with them.
      return dbms == Dbms::mariadb ? "DATETIME(6)" : "TIMESTAMP";
    case Sql::binary:
      return dbms == Dbms::postgresql ? "BYTEA"
             : dbms == Dbms::mariadb  ? "VARBINARY(16)"
             : dbms == Dbms::sqlite   ? "BLOB"
                                      : "VARBINARY(16)";
    case Sql::bit:
      return dbms == Dbms::postgresql ? "BOOLEAN" : dbms == Dbms::mariadb ? "BIT(1)" : "BIT";
    case Sql::guid:
      return "UUID";
    default:
      return kindOf(sql).name;
  }
}

// A value as an SQL literal of the column's type: numbers bare, binary in hexadecimal, the rest
// quoted; "NULL" stays NULL.
std::string literal(Sql sql, Dbms dbms, const std::string& value) {
  if (value == "NULL") return value;
  switch (sql) {
    case Sql::integer:
    case Sql::smallint:
    case Sql::bigint:
    case Sql::decimal:
    case Sql::doublePrecision:
    case Sql::real:
      return value;
    case Sql::binary:
      return dbms == Dbms::postgresql ? "'\\x" + value + "'" : "X'" + value + "'";
    case Sql::bit:
      if (dbms == Dbms::postgresql) return value == "1" ? "TRUE" : "FALSE";
      return value;
    default:
      return "'" + value + "'";
  }
}

// What the reference's table gives for the case's value.
enum class Outcome {
  value,       // SQL_SUCCESS and the value
  truncated,   // 01004, the value's start, the whole length in the indicator
  fractional,  // 01S07 and the value with its fraction cut
  failed,      // SQL_ERROR (the row's SQL_ROW_ERROR) with state
};

struct BindCase {
  const char* name;
  const char* rule;
  Sql sql;
  const char* ordinary;  // rows 1 and 3
  const char* edge;      // row 2
  SQLSMALLINT cType;
  const char* cTypeName;
  std::size_t size;          // BufferLength
  const char* ordinaryRead;  // the ordinary value as read (see shown()); alternatives split by '|'
  Outcome outcome;
  const char* edgeRead;   // the edge value as read, or the state for failed
  long wholeLength = -1;  // truncated: the indicator (the whole length); -1 for none to check
  bool noIndicator = false;
  bool nullTarget = false;  // TargetValuePtr NULL, the indicator alone bound
};

constexpr std::size_t noSize = 0;  // a fixed-size C type: its size

// The cases of the matrix. Each names the reference's rule: the conversion table's row for the
// C type and the outcome at the edge value.
const BindCase cases[] = {
    // Numeric SQL types.
    {"integerToSlong", "SQL to C, numeric into SQL_C_SLONG: a value in range is the value",
     Sql::integer, "7", "-42", SQL_C_SLONG, "SQL_C_SLONG", noSize, "7", Outcome::value, "-42"},
    {"integerToStinyintOutOfRange",
     "SQL to C, numeric into SQL_C_STINYINT: whole digits that do not fit give 22003", Sql::integer,
     "7", "300", SQL_C_STINYINT, "SQL_C_STINYINT", noSize, "7", Outcome::failed, "22003"},
    {"integerToChar",
     "SQL to C, numeric into SQL_C_CHAR: a buffer longer than the digits holds them", Sql::integer,
     "7", "12345", SQL_C_CHAR, "SQL_C_CHAR", 16, "7", Outcome::value, "12345"},
    {"integerToCharTooShort",
     "SQL to C, numeric into SQL_C_CHAR: whole digits longer than BufferLength - 1 give 22003 "
     "(not truncation)",
     Sql::integer, "7", "12345", SQL_C_CHAR, "SQL_C_CHAR", 4, "7", Outcome::failed, "22003"},
    {"integerToBit", "SQL to C, numeric into SQL_C_BIT: 0 or 1 is the value", Sql::integer, "0",
     "1", SQL_C_BIT, "SQL_C_BIT", noSize, "0", Outcome::value, "1"},
    {"integerToBitOutOfRange",
     "SQL to C, numeric into SQL_C_BIT: a value below 0 or of 2 and more gives 22003", Sql::integer,
     "0", "2", SQL_C_BIT, "SQL_C_BIT", noSize, "0", Outcome::failed, "22003"},
    {"integerToDateRefused",
     "SQL to C: SQL_INTEGER into SQL_C_TYPE_DATE is no conversion of the tables: 07006",
     Sql::integer, "7", "42", SQL_C_TYPE_DATE, "SQL_C_TYPE_DATE", noSize, "", Outcome::failed,
     "07006"},
    {"integerNullIndicator",
     "SQLFetch: NULL data sets the bound length/indicator buffer to SQL_NULL_DATA", Sql::integer,
     "7", "NULL", SQL_C_SLONG, "SQL_C_SLONG", noSize, "7", Outcome::value, "NULL"},
    {"integerNullWithoutIndicator",
     "SQLFetch: NULL data into a column bound without a length/indicator buffer gives 22002",
     Sql::integer, "7", "NULL", SQL_C_SLONG, "SQL_C_SLONG", noSize, "7", Outcome::failed, "22002",
     -1, true},
    {"smallintToUtinyintOutOfRange",
     "SQL to C, numeric into SQL_C_UTINYINT: a negative value gives 22003", Sql::smallint, "7",
     "-1", SQL_C_UTINYINT, "SQL_C_UTINYINT", noSize, "7", Outcome::failed, "22003"},
    {"smallintToSshort", "SQL to C, numeric into SQL_C_SSHORT: a value in range is the value",
     Sql::smallint, "7", "-32000", SQL_C_SSHORT, "SQL_C_SSHORT", noSize, "7", Outcome::value,
     "-32000"},
    {"bigintToDouble",
     "SQL to C, numeric into SQL_C_DOUBLE: a value in range is converted, rounded to the "
     "nearest double (2^53 + 1 to 2^53), not refused",
     Sql::bigint, "7", "9007199254740993", SQL_C_DOUBLE, "SQL_C_DOUBLE", noSize, "7",
     Outcome::value, "9007199254740992"},
    {"bigintToFloat",
     "SQL to C, numeric into SQL_C_FLOAT: a value in range is converted, rounded to the "
     "nearest float, not refused",
     Sql::bigint, "7", "2147483647", SQL_C_FLOAT, "SQL_C_FLOAT", noSize, "7", Outcome::value,
     "2147483648"},
    {"bigintToSlongOutOfRange",
     "SQL to C, numeric into SQL_C_SLONG: whole digits that do not fit give 22003", Sql::bigint,
     "7", "5000000000", SQL_C_SLONG, "SQL_C_SLONG", noSize, "7", Outcome::failed, "22003"},
    {"bigintToSbigint", "SQL to C, numeric into SQL_C_SBIGINT: a value in range is the value",
     Sql::bigint, "7", "-9223372036854775807", SQL_C_SBIGINT, "SQL_C_SBIGINT", noSize, "7",
     Outcome::value, "-9223372036854775807"},
    {"bigintToChar",
     "SQL to C, numeric into SQL_C_CHAR: a buffer longer than the digits holds them all",
     Sql::bigint, "7", "-9223372036854775807", SQL_C_CHAR, "SQL_C_CHAR", 24, "7", Outcome::value,
     "-9223372036854775807"},
    {"decimalToSlongFraction",
     "SQL to C, numeric into SQL_C_SLONG: fractional digits cut give 01S07 and the whole part",
     Sql::decimal, "7", "1234.5678", SQL_C_SLONG, "SQL_C_SLONG", noSize, "7", Outcome::fractional,
     "1234"},
    {"decimalToDouble",
     "SQL to C, numeric into SQL_C_DOUBLE: a decimal in range is converted to the nearest "
     "double, not refused",
     Sql::decimal, "7", "1234.5678", SQL_C_DOUBLE, "SQL_C_DOUBLE", noSize, "7", Outcome::value,
     "1234.5678"},
    {"decimalToFloat",
     "SQL to C, numeric into SQL_C_FLOAT: a decimal in range is converted to the nearest float",
     Sql::decimal, "7", "1234.5678", SQL_C_FLOAT, "SQL_C_FLOAT", noSize, "7", Outcome::value,
     "1234.5678"},
    {"decimalToChar",
     "SQL to C, numeric into SQL_C_CHAR: a buffer longer than the digits holds them all",
     Sql::decimal, "7.0000", "-1234.5678", SQL_C_CHAR, "SQL_C_CHAR", 16, "7.0000|7", Outcome::value,
     "-1234.5678"},
    {"doubleToSlongFraction",
     "SQL to C, numeric into SQL_C_SLONG: fractional digits cut give 01S07 and the whole part",
     Sql::doublePrecision, "7", "2.75", SQL_C_SLONG, "SQL_C_SLONG", noSize, "7",
     Outcome::fractional, "2"},
    {"doubleToSshortOutOfRange",
     "SQL to C, numeric into SQL_C_SSHORT: whole digits that do not fit give 22003",
     Sql::doublePrecision, "7", "10000000000", SQL_C_SSHORT, "SQL_C_SSHORT", noSize, "7",
     Outcome::failed, "22003"},
    {"doubleToDouble", "SQL to C, numeric into SQL_C_DOUBLE: the value", Sql::doublePrecision, "7",
     "-2.75", SQL_C_DOUBLE, "SQL_C_DOUBLE", noSize, "7", Outcome::value, "-2.75"},
    {"realToDouble", "SQL to C, numeric into SQL_C_DOUBLE: the value", Sql::real, "7", "0.5",
     SQL_C_DOUBLE, "SQL_C_DOUBLE", noSize, "7", Outcome::value, "0.5"},
    {"realToFloat", "SQL to C, numeric into SQL_C_FLOAT: the value", Sql::real, "7", "-0.25",
     SQL_C_FLOAT, "SQL_C_FLOAT", noSize, "7", Outcome::value, "-0.25"},
    {"realToSlongFraction",
     "SQL to C, numeric into SQL_C_SLONG: fractional digits cut give 01S07 and the whole part",
     Sql::real, "7", "1.5", SQL_C_SLONG, "SQL_C_SLONG", noSize, "7", Outcome::fractional, "1"},
    // Character SQL types.
    {"charToChar",
     "SQL to C, character into SQL_C_CHAR: the value (a CHAR(10) padded to its length)",
     Sql::character, "x", "abc", SQL_C_CHAR, "SQL_C_CHAR", 16, "x|x         ", Outcome::value,
     "abc|abc       "},
    {"charToCharTruncated",
     "SQL to C, character into SQL_C_CHAR: data longer than BufferLength - 1 is cut, with 01004, "
     "a terminator and the whole length in the indicator",
     Sql::character, "abcdefghij", "abcdefghij", SQL_C_CHAR, "SQL_C_CHAR", 5, "abcd",
     Outcome::truncated, "abcd", 10},
    {"varcharToSlong",
     "SQL to C, character into SQL_C_SLONG: a numeric literal in range is the value", Sql::varchar,
     "7", "123", SQL_C_SLONG, "SQL_C_SLONG", noSize, "7", Outcome::value, "123"},
    {"varcharToSlongInvalid",
     "SQL to C, character into SQL_C_SLONG: data that is no numeric literal gives 22018 "
     "(22005 from a driver of ODBC 2.x)",
     Sql::varchar, "7", "abc", SQL_C_SLONG, "SQL_C_SLONG", noSize, "7", Outcome::failed, "22018"},
    {"varcharToSlongFraction",
     "SQL to C, character into SQL_C_SLONG: a literal with a fraction gives 01S07 and the whole "
     "part",
     Sql::varchar, "7", "12.5", SQL_C_SLONG, "SQL_C_SLONG", noSize, "7", Outcome::fractional, "12"},
    {"varcharToStinyintOutOfRange",
     "SQL to C, character into SQL_C_STINYINT: a literal whose whole digits do not fit gives "
     "22003",
     Sql::varchar, "7", "1000", SQL_C_STINYINT, "SQL_C_STINYINT", noSize, "7", Outcome::failed,
     "22003"},
    {"varcharToDouble",
     "SQL to C, character into SQL_C_DOUBLE: a numeric literal (in E notation too) is its value",
     Sql::varchar, "7", "2.5E3", SQL_C_DOUBLE, "SQL_C_DOUBLE", noSize, "7", Outcome::value, "2500"},
    {"varcharToDate", "SQL to C, character into SQL_C_TYPE_DATE: a date literal is the date",
     Sql::varchar, "2026-01-02", "2026-12-24", SQL_C_TYPE_DATE, "SQL_C_TYPE_DATE", noSize,
     "2026-01-02", Outcome::value, "2026-12-24"},
    {"varcharToDateInvalid",
     "SQL to C, character into SQL_C_TYPE_DATE: data that is no date literal gives 22018 (22005 "
     "from a driver of ODBC 2.x)",
     Sql::varchar, "2026-01-02", "not a date", SQL_C_TYPE_DATE, "SQL_C_TYPE_DATE", noSize,
     "2026-01-02", Outcome::failed, "22018"},
    {"varcharToCharTruncated",
     "SQL to C, character into SQL_C_CHAR: data longer than BufferLength - 1 is cut, with 01004, "
     "a terminator and the whole length in the indicator",
     Sql::varchar, "x", "kalvar binding", SQL_C_CHAR, "SQL_C_CHAR", 8, "x", Outcome::truncated,
     "kalvar ", 14},
    {"varcharToBinary",
     "SQL to C, character into SQL_C_BINARY: the bytes of the data, their count in the indicator",
     Sql::varchar, "x", "AB", SQL_C_BINARY, "SQL_C_BINARY", 8, "78", Outcome::value, "4142"},
    {"varcharNullTarget",
     "SQLBindCol: a column bound with TargetValuePtr NULL and a length/indicator buffer gets its "
     "length (SQL_NULL_DATA for NULL) and no data",
     Sql::varchar, "x", "kalvar binding", SQL_C_CHAR, "SQL_C_CHAR", 16, "", Outcome::value, "", 14,
     false, true},
    // Date and time SQL types.
    {"dateToDate", "SQL to C, date into SQL_C_TYPE_DATE: the date", Sql::date, "2026-01-02",
     "2026-12-24", SQL_C_TYPE_DATE, "SQL_C_TYPE_DATE", noSize, "2026-01-02", Outcome::value,
     "2026-12-24"},
    {"dateToTimestamp",
     "SQL to C, date into SQL_C_TYPE_TIMESTAMP: the date with its time fields zero", Sql::date,
     "2026-01-02", "2026-12-24", SQL_C_TYPE_TIMESTAMP, "SQL_C_TYPE_TIMESTAMP", noSize,
     "2026-01-02 00:00:00.000000000", Outcome::value, "2026-12-24 00:00:00.000000000"},
    {"dateToChar", "SQL to C, date into SQL_C_CHAR: a buffer of 11 bytes or more holds yyyy-mm-dd",
     Sql::date, "2026-01-02", "2026-12-24", SQL_C_CHAR, "SQL_C_CHAR", 16, "2026-01-02",
     Outcome::value, "2026-12-24"},
    {"dateToCharTooShort", "SQL to C, date into SQL_C_CHAR: a buffer under 11 bytes gives 22003",
     Sql::date, "2026-01-02", "2026-12-24", SQL_C_CHAR, "SQL_C_CHAR", 8, "", Outcome::failed,
     "22003"},
    {"dateToTimeRefused",
     "SQL to C: SQL_TYPE_DATE into SQL_C_TYPE_TIME is no conversion of the tables: 07006",
     Sql::date, "2026-01-02", "2026-12-24", SQL_C_TYPE_TIME, "SQL_C_TYPE_TIME", noSize, "",
     Outcome::failed, "07006"},
    {"timeToTime", "SQL to C, time into SQL_C_TYPE_TIME: the time", Sql::time, "01:02:03",
     "13:14:15", SQL_C_TYPE_TIME, "SQL_C_TYPE_TIME", noSize, "01:02:03", Outcome::value,
     "13:14:15"},
    {"timeToChar", "SQL to C, time into SQL_C_CHAR: a buffer of 9 bytes or more holds hh:mm:ss",
     Sql::time, "01:02:03", "13:14:15", SQL_C_CHAR, "SQL_C_CHAR", 16, "01:02:03", Outcome::value,
     "13:14:15"},
    {"timeToDateRefused",
     "SQL to C: SQL_TYPE_TIME into SQL_C_TYPE_DATE is no conversion of the tables: 07006",
     Sql::time, "01:02:03", "13:14:15", SQL_C_TYPE_DATE, "SQL_C_TYPE_DATE", noSize, "",
     Outcome::failed, "07006"},
    {"timestampToTimestamp",
     "SQL to C, timestamp into SQL_C_TYPE_TIMESTAMP: the timestamp with its fractional seconds",
     Sql::timestamp, "2026-01-02 03:04:05", "2026-12-24 13:14:15.123456", SQL_C_TYPE_TIMESTAMP,
     "SQL_C_TYPE_TIMESTAMP", noSize, "2026-01-02 03:04:05.000000000", Outcome::value,
     "2026-12-24 13:14:15.123456000"},
    {"timestampToChar",
     "SQL to C, timestamp into SQL_C_CHAR: a buffer longer than the value holds it, fractional "
     "seconds and all",
     Sql::timestamp, "2026-01-02 03:04:05", "2026-12-24 13:14:15.123456", SQL_C_CHAR, "SQL_C_CHAR",
     32, "2026-01-02 03:04:05|2026-01-02 03:04:05.0|2026-01-02 03:04:05.000000", Outcome::value,
     "2026-12-24 13:14:15.123456"},
    {"timestampToDate",
     "SQL to C, timestamp into SQL_C_TYPE_DATE: a time part that is not zero is cut with 01S07",
     Sql::timestamp, "2026-01-02 00:00:00", "2026-12-24 13:14:15.123456", SQL_C_TYPE_DATE,
     "SQL_C_TYPE_DATE", noSize, "2026-01-02", Outcome::fractional, "2026-12-24"},
    {"timestampToTime",
     "SQL to C, timestamp into SQL_C_TYPE_TIME: fractional seconds that are not zero are cut "
     "with 01S07",
     Sql::timestamp, "2026-01-02 03:04:05", "2026-12-24 13:14:15.123456", SQL_C_TYPE_TIME,
     "SQL_C_TYPE_TIME", noSize, "03:04:05", Outcome::fractional, "13:14:15"},
    {"timestampToCharFraction",
     "SQL to C, timestamp into SQL_C_CHAR: a buffer of 20 bytes or more but short of the whole "
     "cuts the fractional seconds, with 01004",
     Sql::timestamp, "2026-01-02 03:04:05", "2026-12-24 13:14:15.123456", SQL_C_CHAR, "SQL_C_CHAR",
     22, "2026-01-02 03:04:05|2026-01-02 03:04:05.0", Outcome::truncated, "2026-12-24 13:14:15.1",
     26},
    {"timestampToCharTooShort",
     "SQL to C, timestamp into SQL_C_CHAR: a buffer under 20 bytes gives 22003", Sql::timestamp,
     "2026-01-02 03:04:05", "2026-12-24 13:14:15.123456", SQL_C_CHAR, "SQL_C_CHAR", 16, "",
     Outcome::failed, "22003"},
    {"timestampToSlongRefused",
     "SQL to C: SQL_TYPE_TIMESTAMP into SQL_C_SLONG is no conversion of the tables: 07006",
     Sql::timestamp, "2026-01-02 03:04:05", "2026-12-24 13:14:15", SQL_C_SLONG, "SQL_C_SLONG",
     noSize, "", Outcome::failed, "07006"},
    // Binary, bit and GUID SQL types, where the DBMS has them.
    {"binaryToBinary",
     "SQL to C, binary into SQL_C_BINARY: the bytes, their count in the indicator", Sql::binary,
     "00", "0102A5FF", SQL_C_BINARY, "SQL_C_BINARY", 8, "00", Outcome::value, "0102A5FF"},
    {"binaryToBinaryTruncated",
     "SQL to C, binary into SQL_C_BINARY: bytes past BufferLength are cut, with 01004 and the "
     "whole length in the indicator",
     Sql::binary, "00", "0102A5FF", SQL_C_BINARY, "SQL_C_BINARY", 2, "00", Outcome::truncated,
     "0102", 4},
    {"binaryToChar", "SQL to C, binary into SQL_C_CHAR: each byte as two hexadecimal characters",
     Sql::binary, "00", "0102A5FF", SQL_C_CHAR, "SQL_C_CHAR", 16, "00", Outcome::value, "0102A5FF"},
    {"binaryToSlongRefused",
     "SQL to C: SQL_BINARY into SQL_C_SLONG is no conversion of the tables: 07006", Sql::binary,
     "00", "0102A5FF", SQL_C_SLONG, "SQL_C_SLONG", noSize, "", Outcome::failed, "07006"},
    {"bitToBit", "SQL to C, bit into SQL_C_BIT: the bit", Sql::bit, "0", "1", SQL_C_BIT,
     "SQL_C_BIT", noSize, "0", Outcome::value, "1"},
    {"bitToSlong", "SQL to C, bit into SQL_C_SLONG: 0 or 1", Sql::bit, "0", "1", SQL_C_SLONG,
     "SQL_C_SLONG", noSize, "0", Outcome::value, "1"},
    {"bitToChar", "SQL to C, bit into SQL_C_CHAR: \"0\" or \"1\"", Sql::bit, "0", "1", SQL_C_CHAR,
     "SQL_C_CHAR", 4, "0", Outcome::value, "1"},
    {"guidToGuid", "SQL to C, GUID into SQL_C_GUID: the GUID", Sql::guid,
     "00000000-0000-0000-0000-000000000000", "6f9619ff-8b86-d011-b42d-00c04fc964ff", SQL_C_GUID,
     "SQL_C_GUID", noSize, "00000000-0000-0000-0000-000000000000", Outcome::value,
     "6f9619ff-8b86-d011-b42d-00c04fc964ff"},
    {"guidToChar",
     "SQL to C, GUID into SQL_C_CHAR: a buffer of 37 bytes or more holds its 36 characters",
     Sql::guid, "00000000-0000-0000-0000-000000000000", "6f9619ff-8b86-d011-b42d-00c04fc964ff",
     SQL_C_CHAR, "SQL_C_CHAR", 40, "00000000-0000-0000-0000-000000000000", Outcome::value,
     "6f9619ff-8b86-d011-b42d-00c04fc964ff"},
    // Wide characters beside the narrow ones: BufferLength and the indicator count bytes, the
    // terminator is a whole SQLWCHAR, and a character outside ASCII comes back whole. Where the
    // tables give the indicator "in characters" and SQLBindCol in bytes, both are taken.
    {"charToWchar",
     "SQL to C, character into SQL_C_WCHAR: the value (a CHAR(10) padded to its length), its "
     "length in the indicator",
     Sql::character, "x", "abc", SQL_C_WCHAR, "SQL_C_WCHAR", 32, "x|x         ", Outcome::value,
     "abc|abc       "},
    {"varcharToWcharTruncated",
     "SQL to C, character into SQL_C_WCHAR: data of BufferLength bytes or more is cut to whole "
     "characters, with 01004, a terminator and the whole length in the indicator",
     Sql::varchar, "x", "kalvar binding", SQL_C_WCHAR, "SQL_C_WCHAR", 16, "x", Outcome::truncated,
     "kalvar ", 28},
    {"varcharToWcharNonAscii",
     "SQL to C, character into SQL_C_WCHAR: characters outside ASCII (\u00e9, \u010d, "
     "\u6f22) come back whole, one SQLWCHAR each",
     Sql::varchar, "\u00e9", "K\u010d \u6f22\u5b57", SQL_C_WCHAR, "SQL_C_WCHAR", 32, "\u00e9",
     Outcome::value, "K\u010d \u6f22\u5b57"},
    {"varcharToWcharNonAsciiTruncated",
     "SQL to C, character into SQL_C_WCHAR: characters outside ASCII cut at BufferLength bytes "
     "keep whole characters before the terminator, with 01004 and the whole length",
     Sql::varchar, "\u00e9", "\u6f22\u5b57\u304b\u306a", SQL_C_WCHAR, "SQL_C_WCHAR", 8, "\u00e9",
     Outcome::truncated, "\u6f22\u5b57\u304b", 8},
    {"varcharToCharNonAscii",
     "SQL to C, character into SQL_C_CHAR: characters outside ASCII come back whole, the "
     "indicator their length in bytes",
     Sql::varchar, "\u00e9", "K\u010d \u6f22\u5b57", SQL_C_CHAR, "SQL_C_CHAR", 16, "\u00e9",
     Outcome::value, "K\u010d \u6f22\u5b57"},
    {"integerToWchar",
     "SQL to C, numeric into SQL_C_WCHAR: a buffer longer than the digits holds them", Sql::integer,
     "7", "-12345", SQL_C_WCHAR, "SQL_C_WCHAR", 32, "7", Outcome::value, "-12345"},
    {"dateToWchar",
     "SQL to C, date into SQL_C_WCHAR: a buffer of more than 10 characters holds yyyy-mm-dd",
     Sql::date, "2026-01-02", "2026-12-24", SQL_C_WCHAR, "SQL_C_WCHAR", 32, "2026-01-02",
     Outcome::value, "2026-12-24"},
    {"timestampToWchar",
     "SQL to C, timestamp into SQL_C_WCHAR: a buffer longer than the value holds it, fractional "
     "seconds and all",
     Sql::timestamp, "2026-01-02 03:04:05", "2026-12-24 13:14:15.123456", SQL_C_WCHAR,
     "SQL_C_WCHAR", 64, "2026-01-02 03:04:05|2026-01-02 03:04:05.0|2026-01-02 03:04:05.000000",
     Outcome::value, "2026-12-24 13:14:15.123456"},
    {"binaryToWchar", "SQL to C, binary into SQL_C_WCHAR: each byte as two hexadecimal characters",
     Sql::binary, "00", "0102A5FF", SQL_C_WCHAR, "SQL_C_WCHAR", 32, "00", Outcome::value,
     "0102A5FF"},
    // Intervals, where the DBMS has them. Bound through SQLBindCol the ARD's interval leading
    // precision is 2 and its seconds precision 6.
    {"intervalDayToIntervalDay",
     "SQL to C, day-time interval into SQL_C_INTERVAL_DAY: the structure's interval_type "
     "SQL_IS_DAY, interval_sign SQL_TRUE for a negative value, the day",
     Sql::intervalDay, "5", "-12", SQL_C_INTERVAL_DAY, "SQL_C_INTERVAL_DAY", noSize, "day 5",
     Outcome::value, "day -12"},
    {"intervalDayLeadingOverflow",
     "SQL to C, day-time interval into a C interval type: a leading field of more digits than "
     "the ARD's leading precision (2 by default) gives 22015",
     Sql::intervalDay, "5", "150", SQL_C_INTERVAL_DAY, "SQL_C_INTERVAL_DAY", noSize, "day 5",
     Outcome::failed, "22015"},
    {"intervalDayToSlong",
     "SQL to C, day-time interval into SQL_C_SLONG: a single-field interval is its value",
     Sql::intervalDay, "5", "-12", SQL_C_SLONG, "SQL_C_SLONG", noSize, "5", Outcome::value, "-12"},
    {"intervalDayToDateRefused",
     "SQL to C: a day-time interval into SQL_C_TYPE_DATE is no conversion of the tables: 07006",
     Sql::intervalDay, "5", "-12", SQL_C_TYPE_DATE, "SQL_C_TYPE_DATE", noSize, "", Outcome::failed,
     "07006"},
    {"intervalDaySecondToIntervalDaySecond",
     "SQL to C, day-time interval into SQL_C_INTERVAL_DAY_TO_SECOND: interval_type "
     "SQL_IS_DAY_TO_SECOND and the day, hour, minute, second and fraction",
     Sql::intervalDaySecond, "1 02:03:04", "3 04:05:06.5", SQL_C_INTERVAL_DAY_TO_SECOND,
     "SQL_C_INTERVAL_DAY_TO_SECOND", noSize, "day to second 1 02:03:04.000000", Outcome::value,
     "day to second 3 04:05:06.500000"},
    {"intervalDaySecondToDayHourTruncated",
     "SQL to C, day-time interval into SQL_C_INTERVAL_DAY_TO_HOUR: trailing fields cut give "
     "01S07 and the day and hour",
     Sql::intervalDaySecond, "1 02:00:00", "3 04:05:06", SQL_C_INTERVAL_DAY_TO_HOUR,
     "SQL_C_INTERVAL_DAY_TO_HOUR", noSize, "day to hour 1 02", Outcome::fractional,
     "day to hour 3 04"},
    {"intervalDaySecondToSlongRefused",
     "SQL to C, day-time interval into SQL_C_SLONG: an interval of more than one field gives "
     "07006",
     Sql::intervalDaySecond, "1 02:03:04", "3 04:05:06", SQL_C_SLONG, "SQL_C_SLONG", noSize, "",
     Outcome::failed, "07006"},
    {"intervalDaySecondToChar",
     "SQL to C, day-time interval into SQL_C_CHAR: a buffer longer than the value holds its "
     "characters (the interval literal's value, or the DBMS's own spelling of it)",
     Sql::intervalDaySecond, "1 02:03:04", "3 04:05:06", SQL_C_CHAR, "SQL_C_CHAR", 40,
     "1 02:03:04|1 02:03:04.000000|1 day 02:03:04", Outcome::value,
     "3 04:05:06|3 04:05:06.000000|3 days 04:05:06"},
    {"intervalDaySecondToWchar",
     "SQL to C, day-time interval into SQL_C_WCHAR: a buffer longer than the value holds its "
     "characters (the interval literal's value, or the DBMS's own spelling of it)",
     Sql::intervalDaySecond, "1 02:03:04", "3 04:05:06", SQL_C_WCHAR, "SQL_C_WCHAR", 80,
     "1 02:03:04|1 02:03:04.000000|1 day 02:03:04", Outcome::value,
     "3 04:05:06|3 04:05:06.000000|3 days 04:05:06"},
    {"intervalYearMonthToIntervalYearMonth",
     "SQL to C, year-month interval into SQL_C_INTERVAL_YEAR_TO_MONTH: interval_type "
     "SQL_IS_YEAR_TO_MONTH and the year and month",
     Sql::intervalYearMonth, "1-2", "10-11", SQL_C_INTERVAL_YEAR_TO_MONTH,
     "SQL_C_INTERVAL_YEAR_TO_MONTH", noSize, "year to month 1-02", Outcome::value,
     "year to month 10-11"},
    {"intervalYearMonthToYearTruncated",
     "SQL to C, year-month interval into SQL_C_INTERVAL_YEAR: the month cut gives 01S07 and the "
     "year",
     Sql::intervalYearMonth, "2-0", "1-2", SQL_C_INTERVAL_YEAR, "SQL_C_INTERVAL_YEAR", noSize,
     "year 2", Outcome::fractional, "year 1"},
    {"intervalYearMonthToMonthOverflow",
     "SQL to C, year-month interval into SQL_C_INTERVAL_MONTH: months of more digits than the "
     "leading precision 2 give 22015",
     Sql::intervalYearMonth, "0-11", "10-11", SQL_C_INTERVAL_MONTH, "SQL_C_INTERVAL_MONTH", noSize,
     "month 11", Outcome::failed, "22015"},
    // Every driver converts character data holding an interval literal's value into the C
    // interval types, whether or not the DBMS has intervals.
    {"varcharToIntervalDaySecond",
     "SQL to C, character into SQL_C_INTERVAL_DAY_TO_SECOND: an interval value ('3 04:05:06') "
     "is the interval, every driver supporting the conversion",
     Sql::varchar, "1 02:03:04", "3 04:05:06", SQL_C_INTERVAL_DAY_TO_SECOND,
     "SQL_C_INTERVAL_DAY_TO_SECOND", noSize, "day to second 1 02:03:04.000000", Outcome::value,
     "day to second 3 04:05:06.000000"},
    {"varcharToIntervalDayOverflow",
     "SQL to C, character into SQL_C_INTERVAL_DAY: an interval value whose leading field has "
     "more digits than the leading precision 2 gives 22015",
     Sql::varchar, "5", "150", SQL_C_INTERVAL_DAY, "SQL_C_INTERVAL_DAY", noSize, "day 5",
     Outcome::failed, "22015"},
    {"varcharToIntervalDayInvalid",
     "SQL to C, character into SQL_C_INTERVAL_DAY: data that is no interval value gives 22018 "
     "(22005 from a driver of ODBC 2.x)",
     Sql::varchar, "5", "abc", SQL_C_INTERVAL_DAY, "SQL_C_INTERVAL_DAY", noSize, "day 5",
     Outcome::failed, "22018"},
};

template <typename T>
T load(const unsigned char* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

std::size_t fixedSize(SQLSMALLINT cType) {
  switch (cType) {
    case SQL_C_STINYINT:
    case SQL_C_UTINYINT:
    case SQL_C_BIT:
      return 1;
    case SQL_C_SSHORT:
      return sizeof(SQLSMALLINT);
    case SQL_C_SLONG:
      return sizeof(SQLINTEGER);
    case SQL_C_SBIGINT:
      return sizeof(SQLBIGINT);
    case SQL_C_FLOAT:
      return sizeof(SQLREAL);
    case SQL_C_DOUBLE:
      return sizeof(SQLDOUBLE);
    case SQL_C_TYPE_DATE:
      return sizeof(SQL_DATE_STRUCT);
    case SQL_C_TYPE_TIME:
      return sizeof(SQL_TIME_STRUCT);
    case SQL_C_TYPE_TIMESTAMP:
      return sizeof(SQL_TIMESTAMP_STRUCT);
    case SQL_C_GUID:
      return sizeof(SQLGUID);
    case SQL_C_INTERVAL_YEAR:
    case SQL_C_INTERVAL_MONTH:
    case SQL_C_INTERVAL_DAY:
    case SQL_C_INTERVAL_HOUR:
    case SQL_C_INTERVAL_MINUTE:
    case SQL_C_INTERVAL_SECOND:
    case SQL_C_INTERVAL_YEAR_TO_MONTH:
    case SQL_C_INTERVAL_DAY_TO_HOUR:
    case SQL_C_INTERVAL_DAY_TO_MINUTE:
    case SQL_C_INTERVAL_DAY_TO_SECOND:
    case SQL_C_INTERVAL_HOUR_TO_MINUTE:
    case SQL_C_INTERVAL_HOUR_TO_SECOND:
    case SQL_C_INTERVAL_MINUTE_TO_SECOND:
      return sizeof(SQL_INTERVAL_STRUCT);
  }
  return 0;
}

// UTF-16 (SQLWCHAR is 2 bytes here) up to its terminator as UTF-8; nullopt without a terminator
// in size bytes, or for a broken surrogate pair.
std::optional<std::string> wideText(const unsigned char* value, std::size_t size) {
  std::u16string units;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const char16_t unit = load<SQLWCHAR>(value + i);
    if (unit == 0) return utf8(units);
    if (unit >= 0xD800 && unit < 0xDC00) {
      if (i + 3 >= size) return std::nullopt;
      const char16_t low = load<SQLWCHAR>(value + i + 2);
      if (low < 0xDC00 || low >= 0xE000) return std::nullopt;
      units += unit;
      units += low;
      i += 2;
    } else if (unit >= 0xDC00 && unit < 0xE000) {
      return std::nullopt;
    } else {
      units += unit;
    }
  }
  return std::nullopt;
}

// The UTF-16 code units of UTF-8 text: what a whole value takes in an SQL_C_WCHAR buffer.
std::size_t wideUnits(const std::string& text) {
  std::size_t units = 0;
  for (unsigned char ch : text) {
    if ((ch & 0xC0) == 0x80) continue;
    units += ch >= 0xF0 ? 2 : 1;
  }
  return units;
}

// An interval structure as its interval_type's name and fields, the leading one signed by
// interval_sign, the fraction in the six digits of the ARD's default seconds precision.
std::string intervalShown(const SQL_INTERVAL_STRUCT& v) {
  const std::string sign = v.interval_sign == SQL_TRUE ? "-" : "";
  const auto& ym = v.intval.year_month;
  const auto& ds = v.intval.day_second;
  const auto digits = [](SQLUINTEGER field, int width) {
    char text[24];
    std::snprintf(text, sizeof text, "%0*lu", width, static_cast<unsigned long>(field));
    return std::string(text);
  };
  switch (v.interval_type) {
    case SQL_IS_YEAR:
      return "year " + sign + digits(ym.year, 1);
    case SQL_IS_MONTH:
      return "month " + sign + digits(ym.month, 1);
    case SQL_IS_YEAR_TO_MONTH:
      return "year to month " + sign + digits(ym.year, 1) + "-" + digits(ym.month, 2);
    case SQL_IS_DAY:
      return "day " + sign + digits(ds.day, 1);
    case SQL_IS_DAY_TO_HOUR:
      return "day to hour " + sign + digits(ds.day, 1) + " " + digits(ds.hour, 2);
    case SQL_IS_DAY_TO_SECOND:
      return "day to second " + sign + digits(ds.day, 1) + " " + digits(ds.hour, 2) + ":" +
             digits(ds.minute, 2) + ":" + digits(ds.second, 2) + "." + digits(ds.fraction, 6);
    default:
      return "interval_type " + std::to_string(v.interval_type) + ", sign " +
             std::to_string(v.interval_sign) + ", fields " + digits(ds.day, 1) + " " +
             digits(ds.hour, 1) + " " + digits(ds.minute, 1) + " " + digits(ds.second, 1) + " " +
             digits(ds.fraction, 1);
  }
}

std::size_t bufferSize(const BindCase& c) { return c.size != noSize ? c.size : fixedSize(c.cType); }

std::string lowered(std::string text) {
  for (char& ch : text)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return text;
}

// A bound value as text: numbers as digits, dates as the SQL literal shows them, the fraction in
// billionths, bytes in hexadecimal, a GUID in its 36 characters.
std::string shown(SQLSMALLINT cType, const unsigned char* value, SQLLEN length, std::size_t size) {
  char text[64];
  switch (cType) {
    case SQL_C_CHAR: {
      const void* end = std::memchr(value, 0, size);
      if (!end) return "(no terminator)";
      return std::string(reinterpret_cast<const char*>(value),
                         static_cast<const unsigned char*>(end) - value);
    }
    case SQL_C_WCHAR: {
      const auto wide = wideText(value, size);
      return wide ? *wide
                  : "(no terminator or a broken surrogate pair: " + hexBytes(value, size, 32) + ")";
    }
    case SQL_C_BINARY: {
      std::string hex;
      const std::size_t count = length < 0 ? 0 : std::min(static_cast<std::size_t>(length), size);
      for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(text, sizeof text, "%02X", value[i]);
        hex += text;
      }
      return hex;
    }
    case SQL_C_STINYINT:
      return std::to_string(load<signed char>(value));
    case SQL_C_UTINYINT:
    case SQL_C_BIT:
      return std::to_string(load<unsigned char>(value));
    case SQL_C_SSHORT:
      return std::to_string(load<SQLSMALLINT>(value));
    case SQL_C_SLONG:
      return std::to_string(load<SQLINTEGER>(value));
    case SQL_C_SBIGINT:
      return std::to_string(load<SQLBIGINT>(value));
    case SQL_C_DOUBLE:
      std::snprintf(text, sizeof text, "%.17g", load<SQLDOUBLE>(value));
      return text;
    case SQL_C_FLOAT:
      std::snprintf(text, sizeof text, "%.9g", static_cast<double>(load<SQLREAL>(value)));
      return text;
    case SQL_C_TYPE_DATE: {
      const auto d = load<SQL_DATE_STRUCT>(value);
      std::snprintf(text, sizeof text, "%04d-%02u-%02u", d.year, d.month, d.day);
      return text;
    }
    case SQL_C_TYPE_TIME: {
      const auto t = load<SQL_TIME_STRUCT>(value);
      std::snprintf(text, sizeof text, "%02u:%02u:%02u", t.hour, t.minute, t.second);
      return text;
    }
    case SQL_C_TYPE_TIMESTAMP: {
      const auto t = load<SQL_TIMESTAMP_STRUCT>(value);
      std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u.%09lu", t.year, t.month,
                    t.day, t.hour, t.minute, t.second, static_cast<unsigned long>(t.fraction));
      return text;
    }
    case SQL_C_GUID: {
      const auto g = load<SQLGUID>(value);
      std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                    static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                    g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
      return text;
    }
  }
  if (fixedSize(cType) == sizeof(SQL_INTERVAL_STRUCT))
    return intervalShown(load<SQL_INTERVAL_STRUCT>(value));
  return "?";
}

// Whether a read value is one of the expected ones (split by '|'): a double or a float as the
// nearest of its type to the decimal given, text without regard to case (hexadecimal digits).
std::optional<std::string> matching(SQLSMALLINT cType, const std::string& read,
                                    const std::string& expected) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = expected.find('|', start);
    const std::string one = expected.substr(start, bar == std::string::npos ? bar : bar - start);
    bool same = lowered(read) == lowered(one);
    if (cType == SQL_C_DOUBLE) {
      const double want = std::strtod(one.c_str(), nullptr);
      same = std::strtod(read.c_str(), nullptr) == want;
    } else if (cType == SQL_C_FLOAT) {
      const float want = std::strtof(one.c_str(), nullptr);
      same = std::strtof(read.c_str(), nullptr) == want;
    }
    if (same) return one;
    if (bar == std::string::npos) return std::nullopt;
    start = bar + 1;
  }
}

// The indicator a value read whole must have: the text's length, the bytes' count or the size of
// the C type.
SQLLEN wholeIndicator(const BindCase& c, const std::string& value) {
  if (c.cType == SQL_C_CHAR) return static_cast<SQLLEN>(value.size());
  if (c.cType == SQL_C_WCHAR) return static_cast<SQLLEN>(wideUnits(value) * sizeof(SQLWCHAR));
  if (c.cType == SQL_C_BINARY) return static_cast<SQLLEN>(value.size() / 2);
  return static_cast<SQLLEN>(fixedSize(c.cType));
}

const char* rowStatusName(SQLUSMALLINT status) {
  switch (status) {
    case SQL_ROW_SUCCESS:
      return "SQL_ROW_SUCCESS";
    case SQL_ROW_SUCCESS_WITH_INFO:
      return "SQL_ROW_SUCCESS_WITH_INFO";
    case SQL_ROW_ERROR:
      return "SQL_ROW_ERROR";
    case SQL_ROW_NOROW:
      return "SQL_ROW_NOROW";
  }
  return "another status";
}

// One row's value and indicator against what the case expects of it; empty when they hold.
std::string judgeValue(const BindCase& c, bool edge, const unsigned char* value,
                       const unsigned char* indicator) {
  const std::string expected = edge ? c.edgeRead : c.ordinaryRead;
  const SQLLEN length = indicator ? load<SQLLEN>(indicator) : 0;
  const std::size_t size = bufferSize(c);
  const std::string where = edge ? "the edge row" : "an ordinary row";
  if (c.nullTarget) {
    // The page says the length/indicator stays bound; whether a fetch then writes it, it does
    // not say: untouched or the length are both its readings.
    const SQLLEN want = edge ? c.wholeLength : static_cast<SQLLEN>(std::strlen(c.ordinary));
    bool untouched = true;
    for (std::size_t i = 0; i < sizeof(SQLLEN); ++i)
      untouched = untouched && indicator[i] == GuardedBuffer::marker;
    if (!untouched && length != want)
      return where + ": indicator " + std::to_string(length) + ", expected the length " +
             std::to_string(want);
    return {};
  }
  if (expected == "NULL") {
    if (length != SQL_NULL_DATA)
      return where + ": indicator " + std::to_string(length) + ", expected SQL_NULL_DATA";
    return {};
  }
  const std::string read = shown(c.cType, value, length, size);
  const Outcome outcome = edge ? c.outcome : Outcome::value;
  if (outcome == Outcome::truncated) {
    if (c.cType == SQL_C_CHAR) {
      const void* end = std::memchr(value, 0, size);
      if (!end || static_cast<const unsigned char*>(end) - value != static_cast<long>(size) - 1)
        return where + ": no terminator at byte " + std::to_string(size - 1) + " (" +
               hexBytes(value, size) + ")";
    }
    if (c.cType == SQL_C_WCHAR) {
      // Whole characters, then a whole SQLWCHAR terminator: the last unit that fits.
      const std::size_t at = (wideUnits(expected) + 1) * sizeof(SQLWCHAR);
      if (at > size || load<SQLWCHAR>(value + at - sizeof(SQLWCHAR)) != 0)
        return where + ": no SQLWCHAR terminator after \"" + expected + "\" (" +
               hexBytes(value, size, 32) + ")";
    }
    const std::string readPart =
        c.cType == SQL_C_BINARY ? shown(c.cType, value, static_cast<SQLLEN>(size), size) : read;
    if (lowered(readPart) != lowered(expected))
      return where + ": \"" + readPart + "\", expected \"" + expected + "\"";
    const bool inCharacters =
        c.cType == SQL_C_WCHAR && length == c.wholeLength / static_cast<SQLLEN>(sizeof(SQLWCHAR));
    if (length != c.wholeLength && length != SQL_NO_TOTAL && !inCharacters)
      return where + ": indicator " + std::to_string(length) + ", expected the whole length " +
             std::to_string(c.wholeLength) + (c.cType == SQL_C_WCHAR ? " bytes" : "");
    return {};
  }
  const auto matched = matching(c.cType, read, expected);
  if (!matched) return where + ": " + read + ", expected " + expected;
  const SQLLEN want = wholeIndicator(c, *matched);
  const bool inCharacters =
      c.cType == SQL_C_WCHAR && length == want / static_cast<SQLLEN>(sizeof(SQLWCHAR));
  // Character data into an interval structure: "the length of data in bytes" is the
  // structure's size or the length of the characters converted, read either way.
  const bool intoInterval =
      c.sql == Sql::varchar && fixedSize(c.cType) == sizeof(SQL_INTERVAL_STRUCT);
  const auto characters = static_cast<SQLLEN>(std::strlen(edge ? c.edge : c.ordinary));
  if (!c.noIndicator && length != want && !inCharacters && !(intoInterval && length == characters))
    return where + ": indicator " + std::to_string(length) + ", expected " + std::to_string(want) +
           (c.cType == SQL_C_WCHAR ? " bytes" : "") +
           (intoInterval ? " or the characters' " + std::to_string(characters) : "");
  return {};
}

// The scratch table of the case: rows 1 and 3 ordinary, row 2 the edge value. Made without a
// verdict: a type the DBMS lacks is told by SQLGetTypeInfo afterwards.
class CaseTable {
 public:
  CaseTable(CheckRun& run, const BindCase& c, Dbms dbms) : run_(run) {
    executeOnce(run_, "DROP TABLE kalvar_c_bind");  // left by a check that was killed
    {
      CheckStatement statement(run_);
      created_ =
          statement &&
          succeeded(statement.execDirect("CREATE TABLE kalvar_c_bind (id INTEGER NOT NULL, v " +
                                         columnType(c.sql, dbms) + ", PRIMARY KEY (id))"));
      if (!created_) failure_ = run_.lastDescription();
    }
    if (!created_) return;
    filled_ = c.sql == Sql::binary ? fillBinary(c) : fillLiterals(c, dbms);
  }
  ~CaseTable() {
    if (created_) executeOnce(run_, "DROP TABLE kalvar_c_bind");
  }
  CaseTable(const CaseTable&) = delete;
  CaseTable& operator=(const CaseTable&) = delete;

  bool created() const { return created_; }
  bool filled() const { return filled_; }
  const std::string& failure() const { return failure_; }

 private:
  bool fillLiterals(const BindCase& c, Dbms dbms) {
    CheckStatement statement(run_);
    const std::string ordinary = literal(c.sql, dbms, c.ordinary);
    if (statement && succeeded(statement.execDirect(
                         "INSERT INTO kalvar_c_bind (id, v) VALUES (1, " + ordinary + "), (2, " +
                         literal(c.sql, dbms, c.edge) + "), (3, " + ordinary + ")")))
      return true;
    failure_ = run_.lastDescription();
    return false;
  }
  // Bytes go in as parameters: the DBMSs spell binary literals each their own way.
  bool fillBinary(const BindCase& c) {
    CheckStatement statement(run_);
    if (!statement) return false;
    if (!succeeded(statement.prepare("INSERT INTO kalvar_c_bind (id, v) VALUES (?, ?)")))
      return false;
    for (int row = 1; row <= 3; ++row) {
      const std::string hex = row == 2 ? c.edge : c.ordinary;
      std::vector<unsigned char> bytes;
      for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(
            static_cast<unsigned char>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
      SQLINTEGER id = row;
      SQLLEN idLength = sizeof id;
      SQLLEN length = static_cast<SQLLEN>(bytes.size());
      if (!succeeded(run_.call("SQLBindParameter(1, SQL_C_SLONG)", SQL_HANDLE_STMT, statement.get(),
                               [&] {
                                 return SQLBindParameter(statement.get(), 1, SQL_PARAM_INPUT,
                                                         SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0,
                                                         &idLength);
                               })) ||
          !succeeded(run_.call(
              "SQLBindParameter(2, SQL_C_BINARY, SQL_VARBINARY)", SQL_HANDLE_STMT, statement.get(),
              [&] {
                return SQLBindParameter(statement.get(), 2, SQL_PARAM_INPUT, SQL_C_BINARY,
                                        SQL_VARBINARY, 16, 0, bytes.data(), length, &length);
              })) ||
          !succeeded(statement.execute())) {
        failure_ = run_.lastDescription();
        return false;
      }
    }
    return true;
  }

  CheckRun& run_;
  bool created_ = false;
  bool filled_ = false;
  std::string failure_;
};

// Whether SQLGetTypeInfo lists a type of sqlType: a driver that lists none offers no column of it.
std::optional<bool> typeListed(CheckRun& run, SQLSMALLINT sqlType) {
  CheckStatement statement(run);
  if (!statement) return std::nullopt;
  const SQLRETURN rc =
      run.call("SQLGetTypeInfo(" + std::to_string(sqlType) + ")", SQL_HANDLE_STMT, statement.get(),
               [&] { return SQLGetTypeInfo(statement.get(), sqlType); });
  if (!succeeded(rc)) return std::nullopt;
  const SQLRETURN fetched = statement.fetch();
  statement.closeCursor();
  return succeeded(fetched);
}

// SQLBindCol of the case's column on statement, into value (count elements) and indicator.
SQLRETURN bindColumn(CheckRun& run, CheckStatement& statement, const BindCase& c,
                     GuardedArray& value, GuardedArray& indicator) {
  const std::size_t size = bufferSize(c);
  return run.call(
      std::string("SQLBindCol(1, ") + c.cTypeName + ", " + std::to_string(size) +
          (c.nullTarget ? ", target NULL" : "") + (c.noIndicator ? ", no indicator" : "") + ")",
      SQL_HANDLE_STMT, statement.get(), [&] {
        return SQLBindCol(statement.get(), 1, c.cType, c.nullTarget ? nullptr : value.data(),
                          static_cast<SQLLEN>(size),
                          c.noIndicator ? nullptr : reinterpret_cast<SQLLEN*>(indicator.data()));
      });
}

// The states that answer a failed case: its own, and in place of 22018 the 22005 of ODBC 2.x from
// a driver of that version (its SQL_DRIVER_ODBC_VER starts "02.").
using States = std::vector<std::string>;

bool namesState(const std::string& description, const States& states) {
  for (const std::string& state : states)
    if (description.find("[" + state + "]") != std::string::npos) return true;
  return false;
}

bool hasAnyState(const CheckRun& run, const States& states) {
  for (const std::string& state : states)
    if (hasState(run, state)) return true;
  return false;
}

// SQLBindCol of the case's column into value and indicator; nullopt once it is bound, else what
// the refusal finds: nothing where a failing case is refused with one of its states.
std::optional<std::string> refusedBinding(CheckRun& run, CheckStatement& statement,
                                          const BindCase& c, const States& states,
                                          GuardedArray& value, GuardedArray& indicator) {
  if (succeeded(bindColumn(run, statement, c, value, indicator))) return std::nullopt;
  if (c.outcome == Outcome::failed && hasAnyState(run, states)) return std::string();
  return "SQLBindCol: " + run.lastDescription();
}

// What one fetch through bound buffers answered, and what the driver wrote past them (empty
// when every guard is whole).
struct Fetched {
  SQLRETURN rc = SQL_ERROR;
  std::string description;
  std::string broken;
};

// Runs query on statement, whose columns are bound already, fetches once and closes the cursor;
// the guards of buffers are read after, in their order. nullopt with the run's error when the
// query fails.
std::optional<Fetched> fetchBound(CheckRun& run, CheckStatement& statement,
                                  const std::string& query,
                                  std::initializer_list<const GuardedBuffer*> buffers) {
  if (!succeeded(statement.execDirect(query))) {
    run.error("the query failed: " + run.lastDescription());
    return std::nullopt;
  }
  Fetched fetched;
  fetched.rc = statement.fetch();
  fetched.description = run.lastDescription();
  statement.closeCursor();
  for (const GuardedBuffer* buffer : buffers) fetched.broken += buffer->overrunText();
  return fetched;
}

// The edge row alone, one row fetched; a finding, or empty.
std::string singleRow(CheckRun& run, const BindCase& c, const States& states) {
  CheckStatement statement(run);
  if (!statement) return "no statement";
  GuardedArray value(1, bufferSize(c));
  GuardedArray indicator(1, sizeof(SQLLEN));
  if (const auto refused = refusedBinding(run, statement, c, states, value, indicator))
    return *refused;
  const auto fetched =
      fetchBound(run, statement, "SELECT v FROM kalvar_c_bind WHERE id = 2", {&value, &indicator});
  if (!fetched) return {};
  const SQLRETURN rc = fetched->rc;
  const std::string& description = fetched->description;
  if (!fetched->broken.empty()) return "one row: " + fetched->broken;
  const std::string seen = "one row: " + description;
  switch (c.outcome) {
    case Outcome::failed:
      if (rc == SQL_ERROR && namesState(description, states)) return {};
      return seen + ", expected SQL_ERROR [" + c.edgeRead + "]";
    case Outcome::truncated:
    case Outcome::fractional: {
      const char* state = c.outcome == Outcome::truncated ? "01004" : "01S07";
      if (rc != SQL_SUCCESS_WITH_INFO ||
          description.find("[" + std::string(state) + "]") == std::string::npos)
        return seen + ", expected SQL_SUCCESS_WITH_INFO [" + state + "]";
      break;
    }
    case Outcome::value:
      // With no data buffer, whether its absence is truncation the page leaves open.
      if (rc != SQL_SUCCESS && !(c.nullTarget && rc == SQL_SUCCESS_WITH_INFO &&
                                 description.find("[01004]") != std::string::npos))
        return seen + ", expected SQL_SUCCESS";
      break;
  }
  const std::string bad = judgeValue(c, true, value.element(0), indicator.element(0));
  return bad.empty() ? std::string() : "one row: " + bad;
}

// A case whose ordinary rows fail as the edge row does (a conversion the tables refuse, a buffer
// too short for any value of the type) names no ordinary value.
bool everyRowFails(const BindCase& c) {
  return c.outcome == Outcome::failed && !c.nullTarget && *c.ordinaryRead == '\0';
}

// The three rows as one rowset; a finding, or empty.
std::string rowset(CheckRun& run, const BindCase& c, const States& states) {
  constexpr std::size_t rows = 3;
  CheckStatement statement(run);
  if (!statement) return "no statement";
  GuardedArray value(rows, bufferSize(c));
  GuardedArray indicator(rows, sizeof(SQLLEN));
  GuardedArray status(rows, sizeof(SQLUSMALLINT));
  GuardedBuffer fetched(sizeof(SQLULEN));
  if (!succeeded(statement.setAttr(SQL_ATTR_ROW_ARRAY_SIZE, "SQL_ATTR_ROW_ARRAY_SIZE", rows)) ||
      !succeeded(statement.setPointer(SQL_ATTR_ROW_STATUS_PTR, "SQL_ATTR_ROW_STATUS_PTR",
                                      status.data())) ||
      !succeeded(statement.setPointer(SQL_ATTR_ROWS_FETCHED_PTR, "SQL_ATTR_ROWS_FETCHED_PTR",
                                      fetched.data()))) {
    run.error("a rowset of three could not be set up: " + run.lastDescription());
    return {};
  }
  if (const auto refused = refusedBinding(run, statement, c, states, value, indicator))
    return *refused;
  const auto answer = fetchBound(run, statement, "SELECT v FROM kalvar_c_bind ORDER BY id",
                                 {&value, &indicator, &status, &fetched});
  if (!answer) return {};
  const SQLRETURN rc = answer->rc;
  const std::string& description = answer->description;
  if (!answer->broken.empty()) return "rowset: " + answer->broken;
  std::string statuses;
  SQLUSMALLINT each[rows];
  for (std::size_t r = 0; r < rows; ++r) {
    each[r] = load<SQLUSMALLINT>(status.element(r));
    statuses += std::string(r ? ", " : "") + rowStatusName(each[r]);
  }
  const std::string seen = "rowset: " + description + ", statuses " + statuses;
  if (everyRowFails(c)) {
    // No row converts: every row's error, the whole fetch's error.
    const bool every =
        each[0] == SQL_ROW_ERROR && each[1] == SQL_ROW_ERROR && each[2] == SQL_ROW_ERROR;
    if ((rc == SQL_ERROR || (rc == SQL_SUCCESS_WITH_INFO && every)) &&
        namesState(description, states))
      return {};
    return seen + ", expected SQL_ERROR [" + c.edgeRead + "] for every row";
  }
  SQLUSMALLINT edgeStatus = SQL_ROW_SUCCESS;
  SQLRETURN expectedRc = SQL_SUCCESS;
  std::string state;
  switch (c.outcome) {
    case Outcome::value:
      break;
    case Outcome::truncated:
    case Outcome::fractional:
      edgeStatus = SQL_ROW_SUCCESS_WITH_INFO;
      expectedRc = SQL_SUCCESS_WITH_INFO;
      state = c.outcome == Outcome::truncated ? "01004" : "01S07";
      break;
    case Outcome::failed:
      // An error in one row of several: the row's SQL_ROW_ERROR and SQL_SUCCESS_WITH_INFO.
      edgeStatus = SQL_ROW_ERROR;
      expectedRc = SQL_SUCCESS_WITH_INFO;
      state = c.edgeRead;
      break;
  }
  const bool nullTargetWarned = c.nullTarget && rc == SQL_SUCCESS_WITH_INFO &&
                                description.find("[01004]") != std::string::npos;
  if (nullTargetWarned) {
    expectedRc = SQL_SUCCESS_WITH_INFO;
    edgeStatus = SQL_ROW_SUCCESS_WITH_INFO;
  }
  const bool stateSeen =
      state.empty() || (c.outcome == Outcome::failed ? namesState(description, states)
                                                     : namesState(description, {state}));
  if (rc != expectedRc || !stateSeen)
    return seen + ", expected " +
           (expectedRc == SQL_SUCCESS ? std::string("SQL_SUCCESS")
                                      : "SQL_SUCCESS_WITH_INFO [" + state + "]");
  // A decimal's zero fractional digits dropped into an integer: whether that is fractional
  // truncation the tables leave open, so the ordinary rows may warn.
  const bool zerosCut = c.sql == Sql::decimal && c.cType != SQL_C_CHAR && c.cType != SQL_C_WCHAR &&
                        c.cType != SQL_C_DOUBLE && c.cType != SQL_C_FLOAT;
  // Rows 1 and 3 hold the edge value too where the case gives them no other.
  const bool sameRows = std::strcmp(c.ordinary, c.edge) == 0;
  // A timestamp's character form may carry zero fractional digits (03:04:05.000000): longer than
  // the buffer, an ordinary row is then cut with 01004 as the edge row is.
  const bool ordinaryMayCut = c.sql == Sql::timestamp && c.outcome == Outcome::truncated;
  const auto ordinaryOk = [&](SQLUSMALLINT s) {
    if (sameRows || nullTargetWarned) return s == edgeStatus;
    return s == SQL_ROW_SUCCESS || ((zerosCut || ordinaryMayCut) && s == SQL_ROW_SUCCESS_WITH_INFO);
  };
  if (!ordinaryOk(each[0]) || each[1] != edgeStatus || !ordinaryOk(each[2]))
    return seen + ", expected SQL_ROW_SUCCESS, " + rowStatusName(edgeStatus) + ", SQL_ROW_SUCCESS";
  bool half = false;
  const SQLULEN count = readLength(fetched, half);
  if (count != rows) return seen + ", rows fetched " + std::to_string(count);
  for (std::size_t r = 0; r < rows; ++r) {
    if (r == 1 && c.outcome == Outcome::failed) continue;
    if (r != 1 && ordinaryMayCut && each[r] == SQL_ROW_SUCCESS_WITH_INFO) {
      // Cut as the edge row is: the value's start up to a terminator at the buffer's last byte,
      // the whole length in the indicator.
      const std::string ordinary(c.ordinaryRead, std::strcspn(c.ordinaryRead, "|"));
      const SQLLEN length = load<SQLLEN>(indicator.element(r));
      const std::string read = shown(c.cType, value.element(r), length, bufferSize(c));
      if (read.size() != bufferSize(c) - 1 || read.rfind(ordinary, 0) != 0 ||
          (length != SQL_NO_TOTAL && length <= static_cast<SQLLEN>(read.size())))
        return "rowset row " + std::to_string(r + 1) + ": an ordinary row cut with 01004 to \"" +
               read + "\", indicator " + std::to_string(length) + ", expected the start of " +
               ordinary + " up to a terminator at byte " + std::to_string(bufferSize(c) - 1) +
               " and its whole length";
      continue;
    }
    const std::string bad = judgeValue(c, r == 1 || sameRows, value.element(r),
                                       c.noIndicator ? nullptr : indicator.element(r));
    if (!bad.empty()) return "rowset row " + std::to_string(r + 1) + ": " + bad;
  }
  return {};
}

// Whether the case's table holds its rows in a column of its kind; false with the run's verdict
// (unsupported where the driver has no such type) when not.
bool ready(CheckRun& run, const BindCase& c, Dbms dbms, const CaseTable& table) {
  const SqlKind& kind = kindOf(c.sql);
  if (!table.created() || !table.filled()) {
    const auto listed = typeListed(run, kind.sqlType);
    if (run.decided()) return false;
    if (listed && !*listed) {
      run.unsupported(std::string("SQLGetTypeInfo lists no type for ") + kind.name + ", and " +
                      columnType(c.sql, dbms) + " could not be used: " + table.failure());
      return false;
    }
    // A DBMS without intervals: the type is refused by name. Whether SQLGetTypeInfo may refuse
    // an interval type it lacks is its own group's question, not this one's.
    if (!listed && !table.created() && c.sql >= Sql::intervalDay) {
      run.unsupported(std::string("the DBMS has no ") + kind.name + " type: " + table.failure() +
                      "; SQLGetTypeInfo refused the type (see its call)");
      return false;
    }
    run.error(std::string(table.created() ? "the values could not be stored: "
                                          : "the table could not be made: ") +
              table.failure());
    return false;
  }
  CheckStatement statement(run);
  if (!statement) return false;
  if (!succeeded(statement.execDirect("SELECT v FROM kalvar_c_bind"))) {
    run.error("the query failed: " + run.lastDescription());
    return false;
  }
  SQLSMALLINT type = 0;
  const SQLRETURN rc = run.call("SQLDescribeCol(1)", SQL_HANDLE_STMT, statement.get(), [&] {
    return SQLDescribeCol(statement.get(), 1, nullptr, 0, nullptr, &type, nullptr, nullptr,
                          nullptr);
  });
  if (!succeeded(rc)) {
    run.error("SQLDescribeCol: " + run.lastDescription());
    return false;
  }
  bool ofKind = false;
  for (SQLSMALLINT t : kind.described) ofKind = ofKind || t == type;
  if (!ofKind) {
    run.unsupported("a " + columnType(c.sql, dbms) + " column is described as SQL type " +
                    std::to_string(type) + ": the driver offers no " + kind.name +
                    " column for this case");
    return false;
  }
  return true;
}

void runCase(CheckRun& run, const BindCase& c) {
  const Dbms dbms = dbmsOf(run);
  if (run.decided()) return;
  const CaseTable table(run, c, dbms);
  if (!ready(run, c, dbms, table)) return;
  States states{c.edgeRead};
  if (c.outcome == Outcome::failed && std::strcmp(c.edgeRead, "22018") == 0) {
    const auto version = infoText(run, SQL_DRIVER_ODBC_VER, "SQL_DRIVER_ODBC_VER");
    if (run.decided()) return;
    if (version && version->rfind("02.", 0) == 0) states.push_back("22005");
  }
  const std::string one = singleRow(run, c, states);
  if (run.decided()) return;
  const std::string many = rowset(run, c, states);
  if (run.decided()) return;
  if (!one.empty() || !many.empty()) {
    const std::string seen = one + (one.empty() || many.empty() ? "" : "; ") + many;
    // A driver that takes no wide characters at all refuses SQL_C_WCHAR with 07006 or HYC00 (an
    // ANSI driver: the driver manager may convert for it instead), as the long-data group takes
    // it too: a decline, not a wrong conversion. A driver with W entry points converts its SQL
    // types to every C type of the tables itself: its 07006 stays a fault.
    const bool wideRefused =
        c.cType == SQL_C_WCHAR && c.outcome != Outcome::failed &&
        (seen.find("[07006]") != std::string::npos || seen.find("[HYC00]") != std::string::npos) &&
        seen.find("wrote") == std::string::npos;
    if (wideRefused && seen.find("[HYC00]") == std::string::npos) {
      const auto wide = driverExports(run, "SQLGetInfoW");
      if (run.decided()) return;
      if (wide && *wide) return run.fault(seen + " (from a driver with W entry points)");
    }
    if (wideRefused) return run.unsupported("SQL_C_WCHAR refused: " + seen);
    return run.fault(seen);
  }
  run.pass(std::string(c.edge) + " into " + c.cTypeName +
           (c.outcome == Outcome::failed ? std::string(": [") + c.edgeRead + "]" +
                                               (states.size() > 1 ? " or ODBC 2.x's [22005]" : "")
            : c.outcome == Outcome::truncated  ? std::string(": [01004]")
            : c.outcome == Outcome::fractional ? std::string(": [01S07]")
                                               : std::string()) +
           ", one row and in a rowset");
}

// --- Beyond the matrix -------------------------------------------------------------------------

// Column 1 of a query bound to a guarded buffer and indicator of its own, on a statement of its
// own, for the checks that read one value.
class BoundColumn {
 public:
  BoundColumn(CheckRun& run, std::size_t size) : run_(run), statement_(run), value_(size) {}
  BoundColumn(const BoundColumn&) = delete;
  BoundColumn& operator=(const BoundColumn&) = delete;

  // False when the statement could not be allocated (the run has its error).
  explicit operator bool() const { return static_cast<bool>(statement_); }
  CheckStatement& statement() { return statement_; }
  GuardedBuffer& value() { return value_; }
  // SQLBindCol(1, cType) into the buffer; shown is how the call line gives the type and size.
  SQLRETURN bind(SQLSMALLINT cType, const std::string& shown) {
    return run_.call("SQLBindCol(1, " + shown + ")", SQL_HANDLE_STMT, statement_.get(), [&] {
      return SQLBindCol(statement_.get(), 1, cType, value_.data(), value_.length(),
                        static_cast<SQLLEN*>(indicator_.data()));
    });
  }
  // The query run and one row fetched; false with the run's verdict when the query fails (an
  // error) or the driver writes past the buffer or the indicator (a fault, after where).
  bool fetch(const std::string& query, const std::string& where) {
    const auto fetched = fetchBound(run_, statement_, query, {&value_, &indicator_});
    if (!fetched) return false;
    if (!fetched->broken.empty()) {
      run_.fault(where + fetched->broken);
      return false;
    }
    rc_ = fetched->rc;
    description_ = fetched->description;
    return true;
  }
  SQLRETURN rc() const { return rc_; }
  const std::string& description() const { return description_; }
  SQLLEN indicator() const { return load<SQLLEN>(indicator_.bytes()); }

 private:
  CheckRun& run_;
  CheckStatement statement_;
  GuardedBuffer value_;
  GuardedBuffer indicator_{sizeof(SQLLEN)};
  SQLRETURN rc_ = SQL_ERROR;
  std::string description_;
};

// The case table of a VARCHAR(40) column whose row 2 a check sets to a value of its own.
const BindCase varcharTable{"", "", Sql::varchar,   "x", "x", SQL_C_CHAR, "SQL_C_CHAR",
                            16, "", Outcome::value, ""};

// The step of updateEdgeRow that failed.
enum class EdgeStep { bind, execute };

// Row 2 of the case table set by an UPDATE whose parameter bind binds on its statement; false
// when that fails, refused having given the verdict while the failed call is still the run's
// last (the statement not yet freed).
bool updateEdgeRow(CheckRun& run, const std::function<SQLRETURN(SQLHSTMT)>& bind,
                   const std::function<void(EdgeStep)>& refused) {
  CheckStatement statement(run);
  if (!statement) return false;
  if (!succeeded(bind(statement.get()))) {
    refused(EdgeStep::bind);
    return false;
  }
  if (!succeeded(statement.execDirect("UPDATE kalvar_c_bind SET v = ? WHERE id = 2"))) {
    refused(EdgeStep::execute);
    return false;
  }
  return true;
}

// SQL_C_NUMERIC takes its precision and scale from the ARD: set there after SQLBindCol, with the
// data pointer set again last.
void numericFromArd(CheckRun& run) {
  const Dbms dbms = dbmsOf(run);
  if (run.decided()) return;
  const BindCase c{"",
                   "",
                   Sql::decimal,
                   "1234.5678",
                   "1234.5678",
                   SQL_C_NUMERIC,
                   "SQL_C_NUMERIC",
                   sizeof(SQL_NUMERIC_STRUCT),
                   "",
                   Outcome::value,
                   ""};
  const CaseTable table(run, c, dbms);
  if (!ready(run, c, dbms, table)) return;
  BoundColumn column(run, sizeof(SQL_NUMERIC_STRUCT));
  if (!column) return;
  CheckStatement& statement = column.statement();
  if (!succeeded(column.bind(SQL_C_NUMERIC, "SQL_C_NUMERIC"))) {
    // SQLBindCol's HYC00: the conversion is one the driver does not support.
    if (hasState(run, "HYC00")) return run.unsupported("SQLBindCol: " + run.lastDescription());
    return run.fault("SQLBindCol(SQL_C_NUMERIC): " + run.lastDescription());
  }
  GuardedBuffer handle(sizeof(SQLHDESC));
  if (!succeeded(run.call("SQLGetStmtAttr(SQL_ATTR_APP_ROW_DESC)", SQL_HANDLE_STMT, statement.get(),
                          [&] {
                            return SQLGetStmtAttr(statement.get(), SQL_ATTR_APP_ROW_DESC,
                                                  handle.data(), SQL_IS_POINTER, nullptr);
                          })) ||
      handle.overrun() != 0)
    return run.fault("SQLGetStmtAttr(SQL_ATTR_APP_ROW_DESC): " + run.lastDescription() +
                     handle.overrunText());
  SQLHDESC ard = SQL_NULL_HDESC;
  std::memcpy(&ard, handle.bytes(), sizeof ard);
  const struct {
    SQLSMALLINT field;
    const char* name;
    SQLPOINTER value;
    SQLINTEGER length;
  } fields[] = {
      {SQL_DESC_TYPE, "SQL_DESC_TYPE", reinterpret_cast<SQLPOINTER>(SQL_C_NUMERIC),
       SQL_IS_SMALLINT},
      {SQL_DESC_PRECISION, "SQL_DESC_PRECISION", reinterpret_cast<SQLPOINTER>(12), SQL_IS_SMALLINT},
      {SQL_DESC_SCALE, "SQL_DESC_SCALE", reinterpret_cast<SQLPOINTER>(4), SQL_IS_SMALLINT},
      {SQL_DESC_DATA_PTR, "SQL_DESC_DATA_PTR", column.value().data(), SQL_IS_POINTER},
  };
  for (const auto& f : fields) {
    const SQLRETURN rc =
        run.call(std::string("SQLSetDescField(ARD, 1, ") + f.name + ")", SQL_HANDLE_DESC, ard,
                 [&] { return SQLSetDescField(ard, 1, f.field, f.value, f.length); });
    if (succeeded(rc)) continue;
    if (hasState(run, "IM001") || hasState(run, "HYC00"))
      return run.unsupported("SQLSetDescField: " + run.lastDescription());
    return run.fault(std::string("SQLSetDescField(ARD, 1, ") + f.name +
                     "): " + run.lastDescription());
  }
  if (!column.fetch("SELECT v FROM kalvar_c_bind WHERE id = 2", "SQLFetch: ")) return;
  const auto number = load<SQL_NUMERIC_STRUCT>(column.value().bytes());
  unsigned long long digits = 0;
  for (int i = 7; i >= 0; --i) digits = digits * 256 + number.val[i];
  bool highZero = true;
  for (int i = 8; i < SQL_MAX_NUMERIC_LEN; ++i) highZero = highZero && number.val[i] == 0;
  char seen[160];
  std::snprintf(seen, sizeof seen, "precision %d, scale %d, sign %d, value %llu%s",
                number.precision, number.scale, number.sign, digits,
                highZero ? "" : " and high bytes");
  if (column.rc() != SQL_SUCCESS)
    return run.fault("SQLFetch: " + column.description() + ", " + seen);
  // The structure's precision: the ARD's, or the value's own 8 digits; the pages read both ways.
  if ((number.precision != 12 && number.precision != 8) || number.scale != 4 || number.sign != 1 ||
      digits != 12345678 || !highZero)
    return run.fault(std::string("1234.5678 with precision 12 and scale 4 from the ARD: ") + seen +
                     ", expected scale 4, sign 1, value 12345678");
  run.pass(seen);
}

// Character data with an embedded NUL comes back whole: the indicator counts every byte. Whether
// a driver handles such data is its own to say, so a value that does not come back whole is a
// decline; the terminator and the buffer's bounds are owed either way.
void embeddedNul(CheckRun& run) {
  const Dbms dbms = dbmsOf(run);
  if (run.decided()) return;
  const CaseTable table(run, varcharTable, dbms);
  if (!ready(run, varcharTable, dbms, table)) return;
  const char text[] = {'a', 'b', '\0', 'c', 'd'};
  char buffer[sizeof text];
  std::memcpy(buffer, text, sizeof text);
  SQLLEN sent = sizeof text;
  const auto bind = [&](SQLHSTMT statement) {
    return run.call("SQLBindParameter(1, SQL_C_CHAR, \"ab\\0cd\", 5)", SQL_HANDLE_STMT, statement,
                    [&] {
                      return SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_CHAR,
                                              SQL_VARCHAR, 40, 0, buffer, sizeof buffer, &sent);
                    });
  };
  const auto refused = [&](EdgeStep step) {
    if (step == EdgeStep::bind) return run.error("SQLBindParameter: " + run.lastDescription());
    // A DBMS whose character types hold no NUL refuses the value: nothing to read back.
    run.unsupported("the DBMS does not store a NUL in character data: " + run.lastDescription());
  };
  if (!updateEdgeRow(run, bind, refused)) return;
  BoundColumn column(run, 16);
  if (!column) return;
  if (!succeeded(column.bind(SQL_C_CHAR, "SQL_C_CHAR, 16")))
    return run.fault("SQLBindCol: " + run.lastDescription());
  if (!column.fetch("SELECT v FROM kalvar_c_bind WHERE id = 2", "SQLFetch: ")) return;
  const SQLRETURN rc = column.rc();
  const SQLLEN length = column.indicator();
  const GuardedBuffer& value = column.value();
  const std::string seen = column.description() + ", indicator " + std::to_string(length) +
                           ", bytes " + hexBytes(value.bytes(), 6);
  if (rc == SQL_SUCCESS && length == static_cast<SQLLEN>(sizeof text) &&
      std::memcmp(value.bytes(), text, sizeof text) == 0 && value.bytes()[sizeof text] == 0)
    return run.pass("indicator 5, bytes 61 62 00 63 64 00");
  if (succeeded(rc) && length >= 0 && length < static_cast<SQLLEN>(value.size()) &&
      value.bytes()[length] != 0)
    return run.fault(seen + ": no terminator after the " + std::to_string(length) +
                     " bytes the indicator gives");
  run.unsupported(seen +
                  ": the NUL and what follows it did not come back as sent (5 bytes with their "
                  "length); how a driver handles an embedded NUL is its own");
}

// Date, time and timestamp parameters stored and read back, the fraction both ways: as the
// DBMS's own text and bound as SQL_C_TYPE_TIMESTAMP.
void datetimeRoundTrip(CheckRun& run) {
  const Dbms dbms = dbmsOf(run);
  if (run.decided()) return;
  executeOnce(run, "DROP TABLE kalvar_c_when");
  {
    CheckStatement statement(run);
    if (!statement) return;
    if (!succeeded(statement.execDirect("CREATE TABLE kalvar_c_when (id INTEGER NOT NULL, d DATE, "
                                        "t TIME, ts " +
                                        columnType(Sql::timestamp, dbms) +
                                        ", PRIMARY KEY (id))"))) {
      const std::string failure = run.lastDescription();
      for (SQLSMALLINT type : {SQL_TYPE_DATE, SQL_TYPE_TIME}) {
        const auto listed = typeListed(run, type);
        if (run.decided()) return;
        if (listed && !*listed)
          return run.unsupported("SQLGetTypeInfo lists no type for SQL type " +
                                 std::to_string(type) + ": " + failure);
      }
      return run.error("the table could not be made: " + failure);
    }
  }
  struct Dropped {
    CheckRun& run;
    ~Dropped() { executeOnce(run, "DROP TABLE kalvar_c_when"); }
  } dropped{run};
  {
    CheckStatement statement(run);
    if (!statement) return;
    SQL_DATE_STRUCT date{2026, 12, 24};
    SQL_TIME_STRUCT time{13, 14, 15};
    SQL_TIMESTAMP_STRUCT stamp{2026, 12, 24, 13, 14, 15, 123456000};
    SQLLEN lengths[3] = {sizeof date, sizeof time, sizeof stamp};
    const struct {
      SQLUSMALLINT number;
      SQLSMALLINT cType;
      SQLSMALLINT sqlType;
      SQLULEN size;
      SQLSMALLINT digits;
      SQLPOINTER value;
      const char* shown;
    } parameters[] = {
        {1, SQL_C_TYPE_DATE, SQL_TYPE_DATE, 10, 0, &date, "SQL_C_TYPE_DATE 2026-12-24"},
        {2, SQL_C_TYPE_TIME, SQL_TYPE_TIME, 8, 0, &time, "SQL_C_TYPE_TIME 13:14:15"},
        {3, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 26, 6, &stamp,
         "SQL_C_TYPE_TIMESTAMP 2026-12-24 13:14:15 fraction 123456000"},
    };
    for (const auto& p : parameters)
      if (!succeeded(run.call("SQLBindParameter(" + std::to_string(p.number) + ", " + p.shown + ")",
                              SQL_HANDLE_STMT, statement.get(), [&] {
                                return SQLBindParameter(statement.get(), p.number, SQL_PARAM_INPUT,
                                                        p.cType, p.sqlType, p.size, p.digits,
                                                        p.value, 0, &lengths[p.number - 1]);
                              })))
        return run.fault("SQLBindParameter(" + std::string(p.shown) +
                         "): " + run.lastDescription());
    if (!succeeded(
            statement.execDirect("INSERT INTO kalvar_c_when (id, d, t, ts) VALUES (1, ?, ?, ?)")))
      return run.fault("the INSERT with date, time and timestamp parameters: " +
                       run.lastDescription());
  }
  // As the DBMS's own text.
  const auto rows = readRows(run, "SELECT d, t, ts FROM kalvar_c_when", 3);
  if (!rows) return;
  if (rows->size() != 1 || !(*rows)[0][0] || !(*rows)[0][1] || !(*rows)[0][2])
    return run.fault("read back as text: " +
                     (rows->empty() ? std::string("no row") : rowText((*rows)[0])));
  const Row& row = (*rows)[0];
  std::vector<std::string> findings;
  if (*row[0] != "2026-12-24") findings.push_back("the date reads \"" + *row[0] + "\"");
  if (*row[1] != "13:14:15" && row[1]->rfind("13:14:15.", 0) != 0)
    findings.push_back("the time reads \"" + *row[1] + "\"");
  if (row[2]->rfind("2026-12-24 13:14:15.123456", 0) != 0)
    findings.push_back("the timestamp reads \"" + *row[2] +
                       "\", not with the fraction .123456 sent");
  // Bound as a timestamp.
  BoundColumn column(run, sizeof(SQL_TIMESTAMP_STRUCT));
  if (!column) return;
  if (!succeeded(column.bind(SQL_C_TYPE_TIMESTAMP, "SQL_C_TYPE_TIMESTAMP")))
    return run.fault("SQLBindCol: " + run.lastDescription());
  if (!column.fetch("SELECT ts FROM kalvar_c_when", "SQLFetch: ")) return;
  const std::string read =
      shown(SQL_C_TYPE_TIMESTAMP, column.value().bytes(), 0, sizeof(SQL_TIMESTAMP_STRUCT));
  if (column.rc() != SQL_SUCCESS || read != "2026-12-24 13:14:15.123456000")
    findings.push_back("bound as SQL_C_TYPE_TIMESTAMP: " + column.description() + ", " + read);
  if (!findings.empty()) {
    std::string all;
    for (const std::string& f : findings) all += (all.empty() ? "" : "; ") + f;
    return run.fault(all);
  }
  run.pass("sent and read back: " + rowText(row) + ", bound " + read);
}

// An SQL_C_INTERVAL_DAY_TO_SECOND parameter into a character column: the driver converts it to
// the interval literal's characters, and the DBMS stores them as sent.
void intervalParameter(CheckRun& run) {
  const Dbms dbms = dbmsOf(run);
  if (run.decided()) return;
  const CaseTable table(run, varcharTable, dbms);
  if (!ready(run, varcharTable, dbms, table)) return;
  SQL_INTERVAL_STRUCT interval{};
  interval.interval_type = SQL_IS_DAY_TO_SECOND;
  interval.interval_sign = SQL_FALSE;
  interval.intval.day_second.day = 3;
  interval.intval.day_second.hour = 4;
  interval.intval.day_second.minute = 5;
  interval.intval.day_second.second = 6;
  SQLLEN sent = sizeof interval;
  const auto bind = [&](SQLHSTMT statement) {
    return run.call("SQLBindParameter(1, SQL_C_INTERVAL_DAY_TO_SECOND 3 04:05:06, SQL_VARCHAR, 40)",
                    SQL_HANDLE_STMT, statement, [&] {
                      return SQLBindParameter(statement, 1, SQL_PARAM_INPUT,
                                              SQL_C_INTERVAL_DAY_TO_SECOND, SQL_VARCHAR, 40, 0,
                                              &interval, 0, &sent);
                    });
  };
  const auto refused = [&](EdgeStep step) {
    const bool bound = step == EdgeStep::execute;
    if (hasState(run, "HYC00"))
      return run.unsupported((bound ? "SQLExecDirect: " : "SQLBindParameter: ") +
                             run.lastDescription());
    run.fault((bound ? "the UPDATE with the interval parameter: "
                     : "SQLBindParameter(SQL_C_INTERVAL_DAY_TO_SECOND, SQL_VARCHAR): ") +
              run.lastDescription());
  };
  if (!updateEdgeRow(run, bind, refused)) return;
  // Read back as bytes: a driver that sends the structure itself leaves NULs in the column.
  BoundColumn column(run, 64);
  if (!column) return;
  if (!succeeded(column.bind(SQL_C_BINARY, "SQL_C_BINARY, 64")))
    return run.error("SQLBindCol(SQL_C_BINARY) to read the value back: " + run.lastDescription());
  if (!column.fetch("SELECT v FROM kalvar_c_bind WHERE id = 2", "reading the value back: ")) return;
  const SQLLEN length = column.indicator();
  if (!succeeded(column.rc()) || length < 0 || length > 64)
    return run.error("reading the value back: " + column.description() + ", length " +
                     std::to_string(length));
  const std::string text(reinterpret_cast<const char*>(column.value().bytes()),
                         static_cast<std::size_t>(length));
  // The interval literal's value alone or the whole literal, in any of the spellings its
  // syntax allows: zeros before a field, a zero fraction of any digits, the keywords in any
  // case, precisions after DAY and SECOND.
  static const std::regex literal(
      R"(0*3 0?4:0?5:0?6(\.0*)?|interval\s*\+?\s*'0*3 0?4:0?5:0?6(\.0*)?'\s*day(\s*\(\s*\d+\s*\))?)"
      R"(\s+to\s+second(\s*\(\s*\d+\s*(,\s*\d+\s*)?\))?)",
      std::regex::ECMAScript | std::regex::icase);
  if (std::regex_match(text, literal)) return run.pass("stored as \"" + text + "\"");
  const bool printable = std::none_of(
      text.begin(), text.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x20; });
  run.fault("3 04:05:06 as SQL_C_INTERVAL_DAY_TO_SECOND stored as " +
            (printable
                 ? "\"" + text + "\""
                 : std::to_string(length) + " bytes " + hexBytes(text.data(), text.size(), 32)) +
            ", not as the interval literal's characters");
}

template <std::size_t I>
void caseCheck(CheckRun& run) {
  runCase(run, cases[I]);
}

template <std::size_t... I>
std::vector<Check> caseChecks(std::index_sequence<I...>) {
  return {Check{cases[I].name, cases[I].rule, &caseCheck<I>}...};
}

}  // namespace

CheckGroup bindingGroup() {
  std::vector<Check> checks =
      caseChecks(std::make_index_sequence<sizeof cases / sizeof cases[0]>());
  checks.push_back({"numericFromArd",
                    "SQL to C, SQL_C_NUMERIC: the precision and scale are the ARD's "
                    "SQL_DESC_PRECISION and SQL_DESC_SCALE, set after SQLBindCol (the data "
                    "pointer set again last): 1234.5678 as scale 4, sign 1, value 12345678 "
                    "(the structure's precision the ARD's 12 or the value's 8 digits)",
                    numericFromArd});
  checks.push_back({"embeddedNul",
                    "SQLBindParameter and SQL to C, character into SQL_C_CHAR: data with an "
                    "embedded NUL, sent with its length in bytes, comes back whole, its every "
                    "byte counted in the indicator, then a terminator; whether a driver handles "
                    "an embedded NUL is driver-specific, so one that loses it declines",
                    embeddedNul});
  checks.push_back({"datetimeRoundTrip",
                    "SQLBindParameter and SQLBindCol: SQL_C_TYPE_DATE, SQL_C_TYPE_TIME and "
                    "SQL_C_TYPE_TIMESTAMP parameters (fraction 123456000) stored in DATE, TIME "
                    "and TIMESTAMP columns read back as the DBMS's text and as "
                    "SQL_C_TYPE_TIMESTAMP with the fraction sent",
                    datetimeRoundTrip});
  checks.push_back({"intervalParameter",
                    "SQLBindParameter and C to SQL, day-time interval into SQL_VARCHAR: an "
                    "SQL_C_INTERVAL_DAY_TO_SECOND parameter (3 04:05:06) into a VARCHAR column "
                    "is stored as the interval literal's characters (every C interval type "
                    "converts to character data)",
                    intervalParameter});
  return {"binding", "Bound columns and conversions", std::move(checks)};
}

}  // namespace kalvar::conformance
