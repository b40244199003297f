// Escapes and native SQL: SQLNativeSql's buffer rules, and every escape the driver claims run and
// its value held to what the escape means. An escape not claimed may be refused; one claimed
// must give its value. What SQLNativeSql makes of an escape is not judged: a DBMS that parses
// escapes itself may rightly get them unchanged.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "conformance/checksteps.h"
#include "conformance/groups.h"

namespace kalvar::conformance {

namespace {

constexpr const char* nativeText = "SELECT {fn UCASE('kalvar')}, {d '2026-12-24'}";

struct Native {
  SQLRETURN rc = SQL_ERROR;
  SQLINTEGER length = -1;
  std::string description;
  std::string broken;  // the length's buffer written past
};

// SQLNativeSql of nativeText given with its exact length (no terminator after it) into out.
Native nativeSql(CheckRun& run, GuardedBuffer& out, std::string& input) {
  Native got;
  GuardedValue<SQLINTEGER> length;
  got.rc =
      run.call("SQLNativeSql(" + quoted(nativeText) + ", " + std::to_string(out.size()) + ")",
               SQL_HANDLE_DBC, run.connection(), [&] {
                 return SQLNativeSql(run.connection(), reinterpret_cast<SQLCHAR*>(input.data()),
                                     static_cast<SQLINTEGER>(std::strlen(nativeText)),
                                     static_cast<SQLCHAR*>(out.data()),
                                     static_cast<SQLINTEGER>(out.length()), length.get());
               });
  got.description = run.lastDescription();
  got.length = length.value();
  got.broken = length.overrunText();
  return got;
}

// Text the driver wrote or changed, quoted, its control bytes (a stray terminator among them)
// shown as \xNN so that the evidence stays one printable string.
std::string shown(const std::string& text) {
  std::string out;
  char escaped[8];
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) {
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return quoted(out);
}

// The input as the caller handed it: the text followed by a byte that is no terminator.
std::string nativeInput() { return std::string(nativeText) + "#"; }

void nativeSqlWhole(CheckRun& run) {
  std::string input = nativeInput();
  GuardedBuffer out(512);
  const Native got = nativeSql(run, out, input);
  if (out.overrun() != 0) return run.fault("SQLNativeSql " + out.overrunText());
  if (!got.broken.empty()) return run.fault("SQLNativeSql *TextLength2Ptr: " + got.broken);
  if (!succeeded(got.rc)) {
    if (declinedHonestly(run)) return run.unsupported("SQLNativeSql: " + got.description);
    return run.fault("SQLNativeSql: " + got.description);
  }
  if (input != nativeInput()) return run.fault("SQLNativeSql changed its input to " + shown(input));
  const auto end = out.terminator();
  if (!end) return run.fault("SQLNativeSql left no terminator in 512 bytes");
  const std::string text(reinterpret_cast<const char*>(out.bytes()), *end);
  if (text.find('#') != std::string::npos)
    return run.fault("SQLNativeSql read past TextLength1 " +
                     std::to_string(std::strlen(nativeText)) + ": " + quoted(text));
  if (got.length != static_cast<SQLINTEGER>(text.size()))
    return run.fault("SQLNativeSql gave *TextLength2Ptr " + std::to_string(got.length) + " for " +
                     quoted(text) + " of " + std::to_string(text.size()) + " bytes");
  run.pass(quoted(text) + ", length " + std::to_string(got.length) + ", the input untouched");
}

void nativeSqlTruncated(CheckRun& run) {
  std::string input = nativeInput();
  GuardedBuffer whole(512);
  const Native full = nativeSql(run, whole, input);
  if (!succeeded(full.rc)) {
    if (declinedHonestly(run)) return run.unsupported("SQLNativeSql: " + full.description);
    return run.fault("SQLNativeSql into 512 bytes: " + full.description);
  }
  if (whole.overrun() != 0) return run.fault("SQLNativeSql " + whole.overrunText());
  const auto wholeEnd = whole.terminator();
  if (!wholeEnd) return run.error("SQLNativeSql's whole text could not be read for the comparison");
  const std::string text(reinterpret_cast<const char*>(whole.bytes()), *wholeEnd);
  constexpr std::size_t shortLength = 10;
  GuardedBuffer out(shortLength);
  const Native got = nativeSql(run, out, input);
  if (out.overrun() != 0) return run.fault("SQLNativeSql " + out.overrunText());
  if (!got.broken.empty()) return run.fault("SQLNativeSql *TextLength2Ptr: " + got.broken);
  if (input != nativeInput()) return run.fault("SQLNativeSql changed its input to " + shown(input));
  const auto end = out.terminator();
  const std::string cut(reinterpret_cast<const char*>(out.bytes()), end ? *end : shortLength);
  const std::string seen =
      got.description + ", " + shown(cut) + ", length " + std::to_string(got.length);
  if (got.rc != SQL_SUCCESS_WITH_INFO || !hasState(run, "01004"))
    return run.fault("into " + std::to_string(shortLength) + " bytes: " + seen +
                     ", expected 01004");
  if (!end || *end != shortLength - 1)
    return run.fault("no terminator at byte " + std::to_string(shortLength - 1) + ": " + seen);
  if (cut != text.substr(0, shortLength - 1))
    return run.fault("not the start of " + quoted(text) + ": " + seen);
  if (got.length != static_cast<SQLINTEGER>(text.size()))
    return run.fault("*TextLength2Ptr " + std::to_string(got.length) + ", the whole text has " +
                     std::to_string(text.size()) + ": " + seen);
  run.pass("01004, " + quoted(cut) + " terminated, length " + std::to_string(got.length) +
           " of the whole; the input untouched");
}

// How a result is held to the expected text.
enum class Match {
  text,       // equal, blanks kept
  name,       // a data-source-specific name: letters (and blanks and dots), no digit
  integer,    // any integral number (a data-source-dependent value)
  number,     // numerically equal to 6 significant digits
  prefix,     // starts with the expected text
  date,       // a date yyyy-mm-dd
  time,       // a time hh:mm:ss
  timestamp,  // a timestamp yyyy-mm-dd hh:mm:ss
  unit,       // a number in [0, 1)
  any,        // any value, NULL excepted
  oneOf,      // one of the '|'-separated texts
};

// One escape: the claim that makes it required (its family's info type and a bit; a second info
// type and bit for the conversions), the escape, and its value.
struct EscapeCase {
  SQLUINTEGER bit;
  const char* bitName;
  const char* expression;
  Match match;
  const char* expected;
  SQLUSMALLINT info2 = 0;
  SQLUINTEGER bit2 = 0;
  const char* info2Name = "";
};

// The escapes one info type claims (SQL_STRING_FUNCTIONS, ...).
struct EscapeFamily {
  SQLUSMALLINT info;
  const char* infoName;
  std::vector<EscapeCase> cases;
};

bool isDigits(const std::string& text, std::size_t from, std::size_t count) {
  if (text.size() < from + count) return false;
  for (std::size_t i = from; i < from + count; ++i)
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

bool matches(const EscapeCase& c, const std::string& value) {
  const std::string expected = c.expected;
  switch (c.match) {
    case Match::text:
      return value == expected;
    case Match::name: {
      // Its language and its spelling (Thursday, Thu., Donnerstag) are the data source's.
      bool letter = false;
      for (unsigned char ch : value) {
        if (std::isdigit(ch)) return false;
        letter = letter || std::isalpha(ch) || ch >= 0x80;
      }
      return letter;
    }
    case Match::integer: {
      char* end = nullptr;
      const double got = std::strtod(value.c_str(), &end);
      return end != value.c_str() && got == std::trunc(got);
    }
    case Match::number: {
      char* end = nullptr;
      const double got = std::strtod(value.c_str(), &end);
      if (end == value.c_str()) return false;
      const double want = std::strtod(expected.c_str(), nullptr);
      return std::fabs(got - want) <= 1e-5 * std::max(1.0, std::fabs(want));
    }
    case Match::prefix:
      return value.rfind(expected, 0) == 0;
    case Match::date:
      return isDigits(value, 0, 4) && value[4] == '-' && isDigits(value, 5, 2) && value[7] == '-' &&
             isDigits(value, 8, 2);
    case Match::time:
      return isDigits(value, 0, 2) && value[2] == ':' && isDigits(value, 3, 2) && value[5] == ':' &&
             isDigits(value, 6, 2);
    case Match::timestamp:
      return value.size() >= 19 && isDigits(value, 0, 4) && value[4] == '-' && value[10] == ' ' &&
             value[13] == ':' && value[16] == ':';
    case Match::unit: {
      char* end = nullptr;
      const double got = std::strtod(value.c_str(), &end);
      return end != value.c_str() && got >= 0 && got < 1;
    }
    case Match::any:
      return true;
    case Match::oneOf: {
      std::size_t from = 0;
      for (;;) {
        const std::size_t bar = expected.find('|', from);
        if (expected.substr(from, bar - from) == value) return true;
        if (bar == std::string::npos) return false;
        from = bar + 1;
      }
    }
  }
  return false;
}

// Runs every case of the table: a claimed case refused or wrong is a fault; one not claimed is
// noted and, when it works, counted as a pass too.
void runCases(CheckRun& run, const EscapeFamily& family) {
  const char* infoName = family.infoName;
  const std::vector<EscapeCase>& cases = family.cases;
  std::vector<std::pair<SQLUSMALLINT, SQLUINTEGER>> masks;
  const auto mask = [&](SQLUSMALLINT info, const char* name) -> std::optional<SQLUINTEGER> {
    for (const auto& [type, value] : masks)
      if (type == info) return value;
    const auto value = infoUInteger(run, info, name);
    if (value) masks.emplace_back(info, *value);
    return value;
  };
  const auto primary = mask(family.info, infoName);
  if (run.decided()) return;
  if (!primary)
    return run.fault("SQLGetInfo(" + std::string(infoName) + "): " + run.lastDescription());
  CheckStatement statement(run);
  if (!statement) return;
  std::vector<std::string> wrong, passed, unclaimed;
  int claimedCount = 0;
  for (const EscapeCase& c : cases) {
    bool claimed = (*mask(family.info, infoName) & c.bit) != 0;
    if (c.info2 != 0) {
      const auto second = mask(c.info2, c.info2Name);
      claimed = claimed && second && (*second & c.bit2) != 0;
    }
    if (run.decided()) return;
    const std::string sql = std::string("SELECT ") + c.expression;
    const ScalarRead read = readScalar(run, statement.get(), sql);
    if (run.decided()) return;
    const std::string got = !read.ok     ? "refused: " + read.failure
                            : read.value ? "\"" + *read.value + "\""
                                         : std::string("NULL");
    const bool right = read.ok && read.value && matches(c, *read.value);
    const std::string line = std::string(c.bitName) + " " + c.expression + " gave " + got;
    if (claimed) {
      ++claimedCount;
      if (right)
        passed.push_back(c.bitName);
      else
        wrong.push_back(line + (read.ok ? ", expected " + std::string(c.expected) : ""));
    } else {
      unclaimed.push_back(std::string(c.bitName) + (right ? " (works)" : ""));
      run.note("not claimed: " + line);
    }
  }
  std::string list;
  for (const std::string& w : wrong) list += (list.empty() ? "" : "; ") + w;
  if (!wrong.empty())
    return run.fault(std::to_string(wrong.size()) + " of " + std::to_string(claimedCount) +
                     " claimed escapes wrong or refused: " + list);
  std::string notClaimed;
  for (const std::string& u : unclaimed) notClaimed += (notClaimed.empty() ? "" : ", ") + u;
  if (claimedCount == 0)
    return run.unsupported(std::string(infoName) + " claims none of the " +
                           std::to_string(cases.size()) + " escapes tried");
  run.pass(std::to_string(claimedCount) + " claimed escapes gave their values" +
           (notClaimed.empty() ? "" : "; not claimed: " + notClaimed));
}

const EscapeFamily& stringFamily() {
  static const EscapeFamily family{
      SQL_STRING_FUNCTIONS,
      "SQL_STRING_FUNCTIONS",
      {
          {SQL_FN_STR_ASCII, "ASCII", "{fn ASCII('a')}", Match::number, "97"},
          {SQL_FN_STR_BIT_LENGTH, "BIT_LENGTH", "{fn BIT_LENGTH('abc')}", Match::number, "24"},
          {SQL_FN_STR_CHAR, "CHAR", "{fn CHAR(97)}", Match::text, "a"},
          {SQL_FN_STR_CHAR_LENGTH, "CHAR_LENGTH", "{fn CHAR_LENGTH('abcd')}", Match::number, "4"},
          {SQL_FN_STR_CHARACTER_LENGTH, "CHARACTER_LENGTH", "{fn CHARACTER_LENGTH('abcd')}",
           Match::number, "4"},
          {SQL_FN_STR_CONCAT, "CONCAT", "{fn CONCAT('ab', 'cd')}", Match::text, "abcd"},
          // How SOUNDEX values differ, and so DIFFERENCE, is the data source's.
          {SQL_FN_STR_DIFFERENCE, "DIFFERENCE", "{fn DIFFERENCE('Robert', 'Rupert')}",
           Match::integer, "an integer"},
          {SQL_FN_STR_INSERT, "INSERT", "{fn INSERT('abcdef', 2, 3, 'XY')}", Match::text, "aXYef"},
          {SQL_FN_STR_LCASE, "LCASE", "{fn LCASE('AbC')}", Match::text, "abc"},
          {SQL_FN_STR_LEFT, "LEFT", "{fn LEFT('abcdef', 2)}", Match::text, "ab"},
          // LENGTH leaves trailing blanks out.
          {SQL_FN_STR_LENGTH, "LENGTH", "{fn LENGTH('abc  ')}", Match::number, "3"},
          // SQL_FN_STR_LOCATE claims the form with a start, SQL_FN_STR_LOCATE_2 the one without.
          {SQL_FN_STR_LOCATE, "LOCATE", "{fn LOCATE('b', 'abcabc', 3)}", Match::number, "5"},
          {SQL_FN_STR_LOCATE_2, "LOCATE_2", "{fn LOCATE('cd', 'abcdef')}", Match::number, "3"},
          {SQL_FN_STR_LTRIM, "LTRIM", "{fn LTRIM('  ab')}", Match::text, "ab"},
          {SQL_FN_STR_OCTET_LENGTH, "OCTET_LENGTH", "{fn OCTET_LENGTH('abc')}", Match::number, "3"},
          {SQL_FN_STR_POSITION, "POSITION", "{fn POSITION('cd' IN 'abcdef')}", Match::number, "3"},
          {SQL_FN_STR_REPEAT, "REPEAT", "{fn REPEAT('ab', 3)}", Match::text, "ababab"},
          {SQL_FN_STR_REPLACE, "REPLACE", "{fn REPLACE('abcabc', 'b', 'X')}", Match::text,
           "aXcaXc"},
          {SQL_FN_STR_RIGHT, "RIGHT", "{fn RIGHT('abcdef', 2)}", Match::text, "ef"},
          {SQL_FN_STR_RTRIM, "RTRIM", "{fn RTRIM('ab  ')}", Match::text, "ab"},
          {SQL_FN_STR_SOUNDEX, "SOUNDEX", "{fn SOUNDEX('Robert')}", Match::any,
           "a data-source-dependent text"},
          {SQL_FN_STR_SPACE, "SPACE", "{fn CONCAT({fn SPACE(3)}, 'x')}", Match::text, "   x"},
          {SQL_FN_STR_SUBSTRING, "SUBSTRING", "{fn SUBSTRING('abcdef', 2, 3)}", Match::text, "bcd"},
          {SQL_FN_STR_UCASE, "UCASE", "{fn UCASE('abc')}", Match::text, "ABC"},
      }};
  return family;
}

const EscapeFamily& numericFamily() {
  static const EscapeFamily family{
      SQL_NUMERIC_FUNCTIONS,
      "SQL_NUMERIC_FUNCTIONS",
      {
          {SQL_FN_NUM_ABS, "ABS", "{fn ABS(-3)}", Match::number, "3"},
          {SQL_FN_NUM_ACOS, "ACOS", "{fn ACOS(0)}", Match::number, "1.570796"},
          {SQL_FN_NUM_ASIN, "ASIN", "{fn ASIN(1)}", Match::number, "1.570796"},
          {SQL_FN_NUM_ATAN, "ATAN", "{fn ATAN(1)}", Match::number, "0.785398"},
          // Equal arguments: the same whichever the driver takes for x.
          {SQL_FN_NUM_ATAN2, "ATAN2", "{fn ATAN2(1, 1)}", Match::number, "0.785398"},
          {SQL_FN_NUM_CEILING, "CEILING", "{fn CEILING(2.1)}", Match::number, "3"},
          {SQL_FN_NUM_COS, "COS", "{fn COS(1)}", Match::number, "0.540302"},
          {SQL_FN_NUM_COT, "COT", "{fn COT(1)}", Match::number, "0.642093"},
          {SQL_FN_NUM_DEGREES, "DEGREES", "{fn DEGREES(1)}", Match::number, "57.29578"},
          {SQL_FN_NUM_EXP, "EXP", "{fn EXP(1)}", Match::number, "2.718282"},
          {SQL_FN_NUM_FLOOR, "FLOOR", "{fn FLOOR(2.9)}", Match::number, "2"},
          // The natural logarithm.
          {SQL_FN_NUM_LOG, "LOG", "{fn LOG(100)}", Match::number, "4.605170"},
          {SQL_FN_NUM_LOG10, "LOG10", "{fn LOG10(100)}", Match::number, "2"},
          {SQL_FN_NUM_MOD, "MOD", "{fn MOD(7, 3)}", Match::number, "1"},
          {SQL_FN_NUM_PI, "PI", "{fn PI()}", Match::number, "3.141593"},
          {SQL_FN_NUM_POWER, "POWER", "{fn POWER(2, 10)}", Match::number, "1024"},
          {SQL_FN_NUM_RADIANS, "RADIANS", "{fn RADIANS(180)}", Match::number, "3.141593"},
          {SQL_FN_NUM_RAND, "RAND", "{fn RAND(7)}", Match::unit, "[0, 1)"},
          {SQL_FN_NUM_ROUND, "ROUND", "{fn ROUND(2.567, 2)}", Match::number, "2.57"},
          {SQL_FN_NUM_SIGN, "SIGN", "{fn SIGN(-5)}", Match::number, "-1"},
          {SQL_FN_NUM_SIN, "SIN", "{fn SIN(1)}", Match::number, "0.841471"},
          {SQL_FN_NUM_SQRT, "SQRT", "{fn SQRT(16)}", Match::number, "4"},
          {SQL_FN_NUM_TAN, "TAN", "{fn TAN(1)}", Match::number, "1.557408"},
          {SQL_FN_NUM_TRUNCATE, "TRUNCATE", "{fn TRUNCATE(2.567, 1)}", Match::number, "2.5"},
      }};
  return family;
}

// 2026-12-24 is a Thursday, the 358th day of the year, in its fourth quarter.
const EscapeFamily& timedateFamily() {
  static const EscapeFamily family{
      SQL_TIMEDATE_FUNCTIONS,
      "SQL_TIMEDATE_FUNCTIONS",
      {
          {SQL_FN_TD_CURRENT_DATE, "CURRENT_DATE", "{fn CURRENT_DATE()}", Match::date, "a date"},
          {SQL_FN_TD_CURRENT_TIME, "CURRENT_TIME", "{fn CURRENT_TIME()}", Match::time, "a time"},
          {SQL_FN_TD_CURRENT_TIMESTAMP, "CURRENT_TIMESTAMP", "{fn CURRENT_TIMESTAMP()}",
           Match::timestamp, "a timestamp"},
          {SQL_FN_TD_CURDATE, "CURDATE", "{fn CURDATE()}", Match::date, "a date"},
          {SQL_FN_TD_CURTIME, "CURTIME", "{fn CURTIME()}", Match::time, "a time"},
          {SQL_FN_TD_NOW, "NOW", "{fn NOW()}", Match::timestamp, "a timestamp"},
          {SQL_FN_TD_DAYNAME, "DAYNAME", "{fn DAYNAME({d '2026-12-24'})}", Match::name,
           "the data source's name of Thursday"},
          {SQL_FN_TD_DAYOFMONTH, "DAYOFMONTH", "{fn DAYOFMONTH({d '2026-12-24'})}", Match::number,
           "24"},
          // Sunday is 1.
          {SQL_FN_TD_DAYOFWEEK, "DAYOFWEEK", "{fn DAYOFWEEK({d '2026-12-24'})}", Match::number,
           "5"},
          {SQL_FN_TD_DAYOFYEAR, "DAYOFYEAR", "{fn DAYOFYEAR({d '2026-12-24'})}", Match::number,
           "358"},
          {SQL_FN_TD_EXTRACT, "EXTRACT", "{fn EXTRACT(YEAR FROM {d '2026-12-24'})}", Match::number,
           "2026"},
          {SQL_FN_TD_HOUR, "HOUR", "{fn HOUR({ts '2026-12-24 13:14:15'})}", Match::number, "13"},
          {SQL_FN_TD_MINUTE, "MINUTE", "{fn MINUTE({ts '2026-12-24 13:14:15'})}", Match::number,
           "14"},
          {SQL_FN_TD_MONTH, "MONTH", "{fn MONTH({d '2026-12-24'})}", Match::number, "12"},
          {SQL_FN_TD_MONTHNAME, "MONTHNAME", "{fn MONTHNAME({d '2026-12-24'})}", Match::name,
           "the data source's name of December"},
          {SQL_FN_TD_QUARTER, "QUARTER", "{fn QUARTER({d '2026-12-24'})}", Match::number, "4"},
          {SQL_FN_TD_SECOND, "SECOND", "{fn SECOND({ts '2026-12-24 13:14:15'})}", Match::number,
           "15"},
          {SQL_FN_TD_TIMESTAMPADD, "TIMESTAMPADD",
           "{fn TIMESTAMPADD(SQL_TSI_DAY, 1, {ts '2026-12-24 13:14:15'})}", Match::prefix,
           "2026-12-25 13:14:15", SQL_TIMEDATE_ADD_INTERVALS, SQL_FN_TSI_DAY,
           "SQL_TIMEDATE_ADD_INTERVALS"},
          {SQL_FN_TD_TIMESTAMPDIFF, "TIMESTAMPDIFF",
           "{fn TIMESTAMPDIFF(SQL_TSI_DAY, {ts '2026-12-24 00:00:00'}, {ts '2026-12-31 "
           "00:00:00'})}",
           Match::number, "7", SQL_TIMEDATE_DIFF_INTERVALS, SQL_FN_TSI_DAY,
           "SQL_TIMEDATE_DIFF_INTERVALS"},
          // The week of the year: how the first week is counted is the data source's.
          {SQL_FN_TD_WEEK, "WEEK", "{fn WEEK({d '2026-12-24'})}", Match::oneOf, "51|52"},
          {SQL_FN_TD_YEAR, "YEAR", "{fn YEAR({d '2026-12-24'})}", Match::number, "2026"},
      }};
  return family;
}

const EscapeFamily& systemFamily() {
  static const EscapeFamily family{
      SQL_SYSTEM_FUNCTIONS,
      "SQL_SYSTEM_FUNCTIONS",
      {
          {SQL_FN_SYS_DBNAME, "DATABASE", "{fn DATABASE()}", Match::any, "a name"},
          {SQL_FN_SYS_IFNULL, "IFNULL", "{fn IFNULL(NULL, 5)}", Match::number, "5"},
          {SQL_FN_SYS_USERNAME, "USER", "{fn USER()}", Match::any, "a name"},
      }};
  return family;
}

const EscapeFamily& convertFamily() {
  static const EscapeFamily family{
      SQL_CONVERT_FUNCTIONS,
      "SQL_CONVERT_FUNCTIONS",
      {
          {SQL_FN_CVT_CONVERT, "CONVERT to SQL_INTEGER", "{fn CONVERT('42', SQL_INTEGER)}",
           Match::number, "42", SQL_CONVERT_CHAR, SQL_CVT_INTEGER, "SQL_CONVERT_CHAR"},
          {SQL_FN_CVT_CONVERT, "CONVERT to SQL_DOUBLE", "{fn CONVERT('2.5', SQL_DOUBLE)}",
           Match::number, "2.5", SQL_CONVERT_CHAR, SQL_CVT_DOUBLE, "SQL_CONVERT_CHAR"},
          {SQL_FN_CVT_CONVERT, "CONVERT to SQL_DATE", "{fn CONVERT('2026-12-24', SQL_DATE)}",
           Match::prefix, "2026-12-24", SQL_CONVERT_CHAR, SQL_CVT_DATE, "SQL_CONVERT_CHAR"},
          {SQL_FN_CVT_CAST, "CAST", "CAST('42' AS INTEGER)", Match::number, "42"},
      }};
  return family;
}

void stringFunctions(CheckRun& run) { runCases(run, stringFamily()); }
void numericFunctions(CheckRun& run) { runCases(run, numericFamily()); }
void timedateFunctions(CheckRun& run) { runCases(run, timedateFamily()); }
void systemFunctions(CheckRun& run) { runCases(run, systemFamily()); }
void convertFunctions(CheckRun& run) { runCases(run, convertFamily()); }

// Whether SQLGetTypeInfo lists a type of sqlType: the date and time escapes are owed where the
// data source has the type. nullopt when the call fails.
std::optional<bool> hasType(CheckRun& run, SQLSMALLINT sqlType, const std::string& name) {
  CheckStatement statement(run);
  if (!statement) return std::nullopt;
  if (!succeeded(run.call("SQLGetTypeInfo(" + name + ")", SQL_HANDLE_STMT, statement.get(),
                          [&] { return SQLGetTypeInfo(statement.get(), sqlType); })))
    return std::nullopt;
  const SQLRETURN rc = statement.fetch();
  statement.closeCursor();
  return succeeded(rc);
}

// Each literal stored into a column of its type and read back as text, where SQLGetTypeInfo
// lists the type.
void datetimeLiterals(CheckRun& run) {
  const Dbms dbms = dbmsOf(run);
  if (run.decided()) return;
  const struct {
    SQLSMALLINT type;
    const char* typeName;
    const char* column;
    const char* escape;
    const char* expected;
  } literals[] = {
      {SQL_TYPE_DATE, "SQL_TYPE_DATE", "DATE", "{d '2026-12-24'}", "2026-12-24"},
      {SQL_TYPE_TIME, "SQL_TYPE_TIME", "TIME", "{t '13:14:15'}", "13:14:15"},
      {SQL_TYPE_TIMESTAMP, "SQL_TYPE_TIMESTAMP", dbms == Dbms::mariadb ? "DATETIME" : "TIMESTAMP",
       "{ts '2026-12-24 13:14:15'}", "2026-12-24 13:14:15"},
  };
  std::vector<std::string> wrong, good, without;
  for (const auto& literal : literals) {
    const auto owed = hasType(run, literal.type, literal.typeName);
    if (run.decided()) return;
    if (!owed || !*owed) {
      without.push_back(std::string(literal.escape) + " (no " + literal.typeName + " type)");
      continue;
    }
    ScratchTable table(
        run, "kalvar_c_literal",
        std::string("id INTEGER NOT NULL, v ") + literal.column + ", PRIMARY KEY (id)");
    if (!table.created()) return;
    if (!table.run("INSERT INTO kalvar_c_literal (id, v) VALUES (1, " +
                   std::string(literal.escape) + ")")) {
      wrong.push_back(std::string(literal.escape) + " refused: " + table.failure());
      continue;
    }
    const auto rows = readRows(run, "SELECT v FROM kalvar_c_literal", 1);
    if (!rows) return;
    const std::string got = rows->size() == 1 && (*rows)[0][0] ? *(*rows)[0][0] : "no value";
    if (got.rfind(literal.expected, 0) == 0)
      good.push_back(std::string(literal.escape) + " \"" + got + "\"");
    else
      wrong.push_back(std::string(literal.escape) + " stored \"" + got + "\"");
  }
  std::string list;
  for (const std::string& w : wrong) list += (list.empty() ? "" : "; ") + w;
  if (!wrong.empty()) return run.fault(list + ", where SQLGetTypeInfo lists the type");
  if (good.empty()) return run.unsupported("no date or time type, no literal");
  std::string text;
  for (const std::string& g : good) text += (text.empty() ? "" : ", ") + g;
  for (const std::string& w : without) text += "; " + w;
  run.pass(text);
}

void outerJoin(CheckRun& run) {
  const auto capabilities = infoUInteger(run, SQL_OJ_CAPABILITIES, "SQL_OJ_CAPABILITIES");
  if (run.decided()) return;
  if (!capabilities) return run.fault("SQLGetInfo(SQL_OJ_CAPABILITIES): " + run.lastDescription());
  const bool left = (*capabilities & SQL_OJ_LEFT) != 0;
  ScratchTable a(run, "kalvar_c_oja", "id INTEGER NOT NULL, PRIMARY KEY (id)");
  if (!a.created()) return;
  ScratchTable b(run, "kalvar_c_ojb", "id INTEGER NOT NULL, v VARCHAR(10), PRIMARY KEY (id)");
  if (!b.created()) return;
  if (!a.run("INSERT INTO kalvar_c_oja (id) VALUES (1)") ||
      !a.run("INSERT INTO kalvar_c_oja (id) VALUES (2)") ||
      !b.run("INSERT INTO kalvar_c_ojb (id, v) VALUES (1, 'one')"))
    return run.error("the rows could not be stored: " + a.failure() + b.failure());
  const std::string sql =
      "SELECT x.id, y.v FROM {oj kalvar_c_oja x LEFT OUTER JOIN kalvar_c_ojb y ON x.id = y.id} "
      "ORDER BY x.id";
  CheckStatement probe(run);
  if (!probe) return;
  if (!succeeded(probe.execDirect(sql))) {
    if (!left)
      return run.unsupported("SQL_OJ_LEFT not claimed, the {oj} escape refused: " +
                             run.lastDescription());
    return run.fault("SQL_OJ_LEFT claimed, {oj … LEFT OUTER JOIN …} refused: " +
                     run.lastDescription());
  }
  probe.closeCursor();
  const auto rows = readRows(run, sql, 2);
  if (!rows) return;
  std::string got;
  for (const Row& row : *rows) got += rowText(row);
  if (got != "('1', 'one')('2', NULL)") {
    if (!left) return run.unsupported("SQL_OJ_LEFT not claimed; {oj} gave " + got);
    return run.fault("{oj … LEFT OUTER JOIN …} gave " + got + ", expected ('1', 'one')('2', NULL)");
  }
  run.pass("{oj … LEFT OUTER JOIN …} gave " + got + (left ? "" : " (SQL_OJ_LEFT not claimed)"));
}

void likeEscape(CheckRun& run) {
  const auto clause = infoText(run, SQL_LIKE_ESCAPE_CLAUSE, "SQL_LIKE_ESCAPE_CLAUSE");
  if (run.decided()) return;
  const bool claimed = clause && *clause == "Y";
  CheckStatement statement(run);
  if (!statement) return;
  const struct {
    const char* value;
    const char* expected;
  } cases[] = {{"a%b", "1"}, {"abc", "0"}};
  std::vector<std::string> seen;
  bool right = true;
  for (const auto& c : cases) {
    const std::string sql = std::string("SELECT CASE WHEN '") + c.value +
                            "' LIKE 'a!%%' {escape '!'} THEN 1 ELSE 0 END";
    const ScalarRead read = readScalar(run, statement.get(), sql);
    if (run.decided()) return;
    const std::string got = !read.ok     ? "refused: " + read.failure
                            : read.value ? *read.value
                                         : std::string("NULL");
    seen.push_back(std::string("'") + c.value + "' gave " + got);
    right = right && read.ok && read.value && *read.value == c.expected;
  }
  const std::string text = seen[0] + ", " + seen[1];
  if (right) return run.pass("LIKE 'a!%%' {escape '!'}: " + text);
  if (!claimed) return run.unsupported("SQL_LIKE_ESCAPE_CLAUSE not \"Y\": " + text);
  run.fault("SQL_LIKE_ESCAPE_CLAUSE \"Y\", LIKE 'a!%%' {escape '!'}: " + text +
            ", expected 1 for 'a%b' and 0 for 'abc'");
}

void intervalLiteral(CheckRun& run) {
  const auto literals = infoUInteger(run, SQL_DATETIME_LITERALS, "SQL_DATETIME_LITERALS");
  if (run.decided()) return;
  const bool claimed = literals && (*literals & SQL_DL_SQL92_INTERVAL_DAY) != 0;
  CheckStatement statement(run);
  if (!statement) return;
  const ScalarRead read =
      readScalar(run, statement.get(), "SELECT {ts '2026-12-24 13:14:15'} + {interval '1' day}");
  if (run.decided()) return;
  const std::string got = !read.ok     ? "refused: " + read.failure
                          : read.value ? "\"" + *read.value + "\""
                                       : std::string("NULL");
  if (read.ok && read.value && read.value->rfind("2026-12-25 13:14:15", 0) == 0)
    return run.pass("{ts …} + {interval '1' day} gave " + got);
  if (!claimed)
    return run.unsupported("SQL_DL_SQL92_INTERVAL_DAY not claimed; {interval '1' day} " + got);
  run.fault("SQL_DL_SQL92_INTERVAL_DAY claimed; {ts '2026-12-24 13:14:15'} + {interval '1' day} " +
            got + ", expected 2026-12-25 13:14:15");
}

// With SQL_ATTR_NOSCAN on, the driver sends the text as it is: a CONVERT escape (no DBMS here
// reads it itself) must then not come back converted.
void noscanHonoured(CheckRun& run) {
  const Dbms dbms = dbmsOf(run);
  const auto functions = infoUInteger(run, SQL_CONVERT_FUNCTIONS, "SQL_CONVERT_FUNCTIONS");
  if (run.decided()) return;
  if (!functions || (*functions & SQL_FN_CVT_CONVERT) == 0)
    return run.unsupported("SQL_FN_CVT_CONVERT not claimed: no escape to tell scanning by");
  if (dbms == Dbms::other)
    return run.unsupported("whether this DBMS reads {fn CONVERT} itself is not known");
  CheckStatement statement(run);
  if (!statement) return;
  const std::string sql = "SELECT {fn CONVERT('42', SQL_INTEGER)}";
  const ScalarRead scanned = readScalar(run, statement.get(), sql);
  if (run.decided()) return;
  if (!scanned.ok || !scanned.value || !matches({0, "", "", Match::number, "42"}, *scanned.value))
    return run.unsupported(
        "{fn CONVERT('42', SQL_INTEGER)} does not give 42 with scanning on (" +
        (scanned.ok ? "\"" + scanned.value.value_or("NULL") + "\"" : scanned.failure) +
        "), the convertFunctions check judges that");
  if (!succeeded(statement.setAttr(SQL_ATTR_NOSCAN, "SQL_ATTR_NOSCAN", SQL_NOSCAN_ON))) {
    if (declinedHonestly(run))
      return run.unsupported("SQL_ATTR_NOSCAN refused: " + run.lastDescription());
    return run.fault("SQLSetStmtAttr(SQL_ATTR_NOSCAN, SQL_NOSCAN_ON): " + run.lastDescription());
  }
  const bool substituted = hasState(run, "01S02");
  const auto value = statement.getAttr(SQL_ATTR_NOSCAN, "SQL_ATTR_NOSCAN");
  if (run.decided()) return;
  if (substituted || (value && *value != SQL_NOSCAN_ON))
    return run.unsupported("SQL_ATTR_NOSCAN kept at " + (value ? std::to_string(*value) : "?") +
                           " (01S02)");
  const ScalarRead raw = readScalar(run, statement.get(), sql);
  if (run.decided()) return;
  if (raw.ok && raw.value && *raw.value == "42")
    return run.fault(
        "with SQL_NOSCAN_ON the escape still came back converted (42): the driver "
        "scanned the text");
  run.pass("scanning on: 42; with SQL_NOSCAN_ON the text went unchanged to the DBMS (" +
           (raw.ok ? "\"" + raw.value.value_or("NULL") + "\"" : raw.failure) + ")");
}

}  // namespace

CheckGroup escapesGroup() {
  return {
      "escapes",
      "Escapes and native SQL",
      {
          {"nativeSqlWhole",
           "SQLNativeSql: the translated text terminated in OutStatementText, its length in "
           "*TextLength2Ptr, InStatementText read to TextLength1 only and left as it was",
           nativeSqlWhole},
          {"nativeSqlTruncated",
           "SQLNativeSql: into a short buffer, the text's start cut to BufferLength - 1 bytes and "
           "a terminator, SQLSTATE 01004, and the whole length in *TextLength2Ptr",
           nativeSqlTruncated},
          {"stringFunctions",
           "Scalar function escapes: each string function SQL_STRING_FUNCTIONS claims, run as "
           "{fn …}, gives its value",
           stringFunctions},
          {"numericFunctions",
           "Scalar function escapes: each numeric function SQL_NUMERIC_FUNCTIONS claims gives its "
           "value",
           numericFunctions},
          {"timedateFunctions",
           "Scalar function escapes: each time and date function SQL_TIMEDATE_FUNCTIONS claims "
           "gives its value (TIMESTAMPADD and TIMESTAMPDIFF with the day interval claimed)",
           timedateFunctions},
          {"systemFunctions",
           "Scalar function escapes: each system function SQL_SYSTEM_FUNCTIONS claims gives its "
           "value",
           systemFunctions},
          {"convertFunctions",
           "Explicit data type conversion: CONVERT (SQL_FN_CVT_CONVERT, with the conversion "
           "SQL_CONVERT_CHAR claims) and CAST (SQL_FN_CVT_CAST) give the converted value",
           convertFunctions},
          {"datetimeLiterals",
           "Date, time and timestamp escapes: {d}, {t} and {ts} store their values in a column of "
           "the type, where SQLGetTypeInfo lists it",
           datetimeLiterals},
          {"outerJoin",
           "Outer join escape: {oj … LEFT OUTER JOIN …} gives the unmatched row with NULLs where "
           "SQL_OJ_CAPABILITIES claims SQL_OJ_LEFT",
           outerJoin},
          {"likeEscape",
           "LIKE escape: {escape '!'} makes '!%' a literal percent sign where "
           "SQL_LIKE_ESCAPE_CLAUSE is \"Y\"",
           likeEscape},
          {"intervalLiteral",
           "Interval literal escape: {interval '1' day} added to a timestamp gives the next day "
           "where SQL_DATETIME_LITERALS claims SQL_DL_SQL92_INTERVAL_DAY",
           intervalLiteral},
          {"noscanHonoured",
           "SQL_ATTR_NOSCAN: with SQL_NOSCAN_ON the driver does not scan for escapes; the text "
           "goes to the data source as it is",
           noscanHonoured},
      },
  };
}

}  // namespace kalvar::conformance
