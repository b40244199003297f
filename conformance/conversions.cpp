// Conversions from SQL data to C types in SQLGetData: what is lost, and how the driver says so.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "conformance/checksteps.h"
#include "conformance/groups.h"

namespace kalvar::conformance {

namespace {

// One value of a one-row query read with SQLGetData into guarded buffers.
struct Got {
  SQLRETURN rc = SQL_ERROR;
  std::string description;  // the return code and the records
  bool hasState(const std::string& state) const {
    return description.find("[" + state + "]") != std::string::npos;
  }
};

// A scratch table of one row whose column v holds the SQL literal as the column type has it.
class ValueTable {
 public:
  ValueTable(CheckRun& run, const char* name, const std::string& type, const std::string& literal)
      : table_(run, name, "id INTEGER NOT NULL, v " + type + ", PRIMARY KEY (id)") {
    if (!table_.created()) return;
    stored_ = succeeded(
        executeOnce(run, "INSERT INTO " + table_.name() + " (id, v) VALUES (1, " + literal + ")"));
    if (!stored_)
      run.error("the value " + literal + " could not be stored: " + run.lastDescription());
  }
  bool stored() const { return stored_; }
  std::string query() const { return "SELECT v FROM " + table_.name(); }

 private:
  ScratchTable table_;
  bool stored_ = false;
};

// Runs query, fetches its row and reads column 1 as cType into value, the indicator into
// indicator; nullopt (with the run's verdict) when the query fails or a buffer was broken.
std::optional<Got> getValue(CheckRun& run, const std::string& query, SQLSMALLINT cType,
                            const char* typeName, GuardedBuffer& value, GuardedBuffer* indicator) {
  CheckStatement statement(run);
  if (!statement) return std::nullopt;
  if (!succeeded(statement.execDirect(query)) || !succeeded(statement.fetch())) {
    run.error(query + " gave no row: " + run.lastDescription());
    return std::nullopt;
  }
  Got got;
  got.rc =
      run.call("SQLGetData(1, " + std::string(typeName) + ", " + std::to_string(value.size()) + ")",
               SQL_HANDLE_STMT, statement.get(), [&] {
                 return SQLGetData(statement.get(), 1, cType, value.data(), value.length(),
                                   indicator ? static_cast<SQLLEN*>(indicator->data()) : nullptr);
               });
  got.description = run.lastDescription();
  statement.closeCursor();
  const std::string broken =
      value.overrunText() + (indicator ? indicator->overrunText() : std::string());
  if (!broken.empty()) {
    run.fault("SQLGetData(" + std::string(typeName) + ") " + broken);
    return std::nullopt;
  }
  return got;
}

SQLLEN indicatorOf(const GuardedBuffer& indicator) {
  SQLLEN value = 0;
  std::memcpy(&value, indicator.bytes(), sizeof value);
  return value;
}

void wholeDigitsLost(CheckRun& run) {
  GuardedBuffer value(sizeof(SQLSCHAR));
  GuardedBuffer indicator(sizeof(SQLLEN));
  const ValueTable table(run, "kalvar_c_whole", "INTEGER", "300");
  if (!table.stored()) return;
  const auto got =
      getValue(run, table.query(), SQL_C_STINYINT, "SQL_C_STINYINT", value, &indicator);
  if (!got) return;
  if (got->rc == SQL_ERROR && got->hasState("22003")) return run.pass("SQL_ERROR [22003]");
  SQLSCHAR byte = 0;
  std::memcpy(&byte, value.bytes(), 1);
  run.fault(got->description + ", value " + std::to_string(byte) + " for 300 into SQL_C_STINYINT");
}

void fractionTruncated(CheckRun& run) {
  GuardedBuffer value(sizeof(SQLINTEGER));
  GuardedBuffer indicator(sizeof(SQLLEN));
  const ValueTable table(run, "kalvar_c_fraction", "DOUBLE PRECISION", "2.75");
  if (!table.stored()) return;
  const auto got = getValue(run, table.query(), SQL_C_SLONG, "SQL_C_SLONG", value, &indicator);
  if (!got) return;
  SQLINTEGER number = 0;
  std::memcpy(&number, value.bytes(), sizeof number);
  const std::string seen = got->description + ", value " + std::to_string(number);
  if (got->rc == SQL_SUCCESS_WITH_INFO && got->hasState("01S07") && number == 2)
    return run.pass("SQL_SUCCESS_WITH_INFO [01S07], 2");
  run.fault(seen + " for 2.75 into SQL_C_SLONG");
}

void textIntoNumber(CheckRun& run) {
  GuardedBuffer value(sizeof(SQLINTEGER));
  GuardedBuffer indicator(sizeof(SQLLEN));
  const ValueTable table(run, "kalvar_c_text", "VARCHAR(20)", "'abc'");
  if (!table.stored()) return;
  const auto got = getValue(run, table.query(), SQL_C_SLONG, "SQL_C_SLONG", value, &indicator);
  if (!got) return;
  if (got->rc == SQL_ERROR && got->hasState("22018")) return run.pass("SQL_ERROR [22018]");
  // A driver of ODBC 2.x keeps that version's state for it.
  if (got->rc == SQL_ERROR && got->hasState("22005")) {
    const auto version = infoText(run, SQL_DRIVER_ODBC_VER, "SQL_DRIVER_ODBC_VER");
    if (run.decided()) return;
    if (version && version->rfind("02.", 0) == 0)
      return run.pass("SQL_ERROR [22005] from an ODBC " + *version + " driver (ODBC 3.x: 22018)");
  }
  SQLINTEGER number = 0;
  std::memcpy(&number, value.bytes(), sizeof number);
  run.fault(got->description + ", value " + std::to_string(number) + " for 'abc' into SQL_C_SLONG");
}

void truncatedString(CheckRun& run) {
  const std::string text = "kalvar conversions";
  constexpr std::size_t shortLength = 8;
  GuardedBuffer value(shortLength);
  GuardedBuffer indicator(sizeof(SQLLEN));
  const ValueTable table(run, "kalvar_c_string", "VARCHAR(40)", "'" + text + "'");
  if (!table.stored()) return;
  const auto got = getValue(run, table.query(), SQL_C_CHAR, "SQL_C_CHAR", value, &indicator);
  if (!got) return;
  const SQLLEN length = indicatorOf(indicator);
  const std::optional<std::size_t> end = value.terminator();
  const std::string bytes(reinterpret_cast<const char*>(value.bytes()), end ? *end : shortLength);
  const std::string seen = got->description + ", \"" + bytes + "\", length " +
                           std::to_string(length) + " of " + std::to_string(text.size());
  if (got->rc != SQL_SUCCESS_WITH_INFO || !got->hasState("01004")) return run.fault(seen);
  if (!end || *end != shortLength - 1)
    return run.fault("no terminator at byte " + std::to_string(shortLength - 1) + ": " + seen);
  if (bytes != text.substr(0, shortLength - 1)) return run.fault("not the value's start: " + seen);
  if (length != static_cast<SQLLEN>(text.size()) && length != SQL_NO_TOTAL)
    return run.fault("length: " + seen);
  run.pass("SQL_SUCCESS_WITH_INFO [01004], \"" + bytes + "\", length " +
           (length == SQL_NO_TOTAL ? std::string("SQL_NO_TOTAL") : std::to_string(length)));
}

std::string timestampType(Dbms dbms) {
  // MariaDB keeps fractions only in a column declared with them.
  return dbms == Dbms::mariadb ? "DATETIME(6)" : "TIMESTAMP";
}

std::string timestampText(const SQL_TIMESTAMP_STRUCT& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u fraction %lu", t.year, t.month,
                t.day, t.hour, t.minute, t.second, static_cast<unsigned long>(t.fraction));
  return text;
}

// The fraction of "yyyy-mm-dd hh:mm:ss[.f...]" in billionths; nullopt when the text has no such
// shape.
std::optional<SQLUINTEGER> fractionOf(const std::string& text) {
  if (text.size() < 19 || text[10] != ' ' || text[13] != ':' || text[16] != ':')
    return std::nullopt;
  if (text.size() == 19) return 0;
  if (text[19] != '.' || text.size() == 20 || text.size() > 29) return std::nullopt;
  SQLUINTEGER fraction = 0;
  for (std::size_t i = 20; i < 29; ++i) {
    const char c = i < text.size() ? text[i] : '0';
    if (c < '0' || c > '9') return std::nullopt;
    fraction = fraction * 10 + static_cast<SQLUINTEGER>(c - '0');
  }
  return fraction;
}

void timestampFraction(CheckRun& run) {
  const Dbms dbms = dbmsOf(run);
  if (run.decided()) return;
  const ValueTable table(run, "kalvar_c_timestamp", timestampType(dbms),
                         "'2026-12-24 13:14:15.123456'");
  if (!table.stored()) return;
  // The column may keep fewer digits than the literal has: the stored fraction is what counts.
  GuardedBuffer textValue(64);
  GuardedBuffer textIndicator(sizeof(SQLLEN));
  const auto asText =
      getValue(run, table.query(), SQL_C_CHAR, "SQL_C_CHAR", textValue, &textIndicator);
  if (!asText) return;
  const std::optional<std::size_t> end = textValue.terminator();
  const std::string text(reinterpret_cast<const char*>(textValue.bytes()),
                         end ? *end : textValue.size());
  const std::optional<SQLUINTEGER> stored =
      succeeded(asText->rc) && end ? fractionOf(text) : std::nullopt;
  if (!stored)
    return run.error("the stored value could not be read as text: " + asText->description + ", \"" +
                     text + "\"");
  GuardedBuffer value(sizeof(SQL_TIMESTAMP_STRUCT));
  GuardedBuffer indicator(sizeof(SQLLEN));
  const auto got =
      getValue(run, table.query(), SQL_C_TYPE_TIMESTAMP, "SQL_C_TYPE_TIMESTAMP", value, &indicator);
  if (!got) return;
  SQL_TIMESTAMP_STRUCT stamp{};
  std::memcpy(&stamp, value.bytes(), sizeof stamp);
  const std::string seen = got->description + ", " + timestampText(stamp);
  if (!succeeded(got->rc)) return run.fault(seen);
  const bool whole = stamp.year == 2026 && stamp.month == 12 && stamp.day == 24 &&
                     stamp.hour == 13 && stamp.minute == 14 && stamp.second == 15;
  if (!whole) return run.fault("stored \"" + text + "\", read " + seen);
  const std::string fraction = std::to_string(*stored);
  if (stamp.fraction == *stored) return run.pass("fraction " + fraction + " of \"" + text + "\"");
  // A cut fraction is allowed when the driver says so.
  if (stamp.fraction < *stored && got->hasState("01S07"))
    return run.pass("fraction " + fraction + " of \"" + text + "\" cut to " +
                    std::to_string(stamp.fraction) + " with 01S07");
  run.fault("stored \"" + text + "\" (fraction " + fraction + "), read " + seen);
}

void nullIndicator(CheckRun& run) {
  GuardedBuffer value(sizeof(SQLINTEGER));
  GuardedBuffer indicator(sizeof(SQLLEN));
  const ValueTable table(run, "kalvar_c_null", "INTEGER", "NULL");
  if (!table.stored()) return;
  const auto got = getValue(run, table.query(), SQL_C_SLONG, "SQL_C_SLONG", value, &indicator);
  if (!got) return;
  const SQLLEN length = indicatorOf(indicator);
  if (got->rc == SQL_SUCCESS && length == SQL_NULL_DATA) return run.pass("SQL_NULL_DATA");
  run.fault(got->description + ", indicator " + std::to_string(length) + " for NULL");
}

}  // namespace

CheckGroup conversionsGroup() {
  return {
      "conversions",
      "Conversions of SQL data to C types",
      {
          {"wholeDigitsLost",
           "SQL to C, numeric: a conversion to SQL_C_STINYINT that would lose whole digits "
           "gives SQLSTATE 22003 (Numeric value out of range)",
           wholeDigitsLost},
          {"fractionTruncated",
           "SQL to C, numeric: fractional digits cut off in a conversion to SQL_C_SLONG give "
           "SQLSTATE 01S07 (Fractional truncation) and the truncated value",
           fractionTruncated},
          {"textIntoNumber",
           "SQL to C, character: a value that is not a numeric literal, converted to "
           "SQL_C_SLONG, gives SQLSTATE 22018 (an invalid character value for a cast)",
           textIntoNumber},
          {"truncatedString",
           "SQL to C, character: a value longer than BufferLength in SQL_C_CHAR is cut to "
           "BufferLength - 1 bytes and a terminator, with SQLSTATE 01004 and the full length "
           "(or SQL_NO_TOTAL) in *StrLen_or_IndPtr",
           truncatedString},
          {"timestampFraction",
           "SQL to C, timestamp: SQL_C_TYPE_TIMESTAMP keeps the fractional seconds the column "
           "holds (as SQL_C_CHAR shows them); a cut fraction comes with SQLSTATE 01S07",
           timestampFraction},
          {"nullIndicator", "SQLGetData: NULL data sets *StrLen_or_IndPtr to SQL_NULL_DATA",
           nullIndicator},
      },
  };
}

}  // namespace kalvar::conformance
