// Conversions from SQL data to C types in SQLGetData: what is lost, and how the driver says so.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// Column 1 of a one-row query as one C type: what SQLGetData returned and the guarded buffers it
// wrote.
struct Reading {
  Got got;
  GuardedBuffer value;
  GuardedBuffer indicator{sizeof(SQLLEN)};
};

// Runs query, fetches its row and reads column 1 as cType into a value buffer of size bytes;
// nullopt (with the run's verdict) when the query fails or a buffer was broken.
std::optional<Reading> getValue(CheckRun& run, const std::string& query, SQLSMALLINT cType,
                                const char* typeName, std::size_t size) {
  CheckStatement statement(run);
  if (!statement) return std::nullopt;
  if (!succeeded(statement.execDirect(query)) || !succeeded(statement.fetch())) {
    run.error(query + " gave no row: " + run.lastDescription());
    return std::nullopt;
  }
  Reading reading{Got{}, GuardedBuffer(size)};
  reading.got.rc = run.call(
      "SQLGetData(1, " + std::string(typeName) + ", " + std::to_string(size) + ")", SQL_HANDLE_STMT,
      statement.get(), [&] {
        return SQLGetData(statement.get(), 1, cType, reading.value.data(), reading.value.length(),
                          static_cast<SQLLEN*>(reading.indicator.data()));
      });
  reading.got.description = run.lastDescription();
  statement.closeCursor();
  const std::string broken = reading.value.overrunText() + reading.indicator.overrunText();
  if (!broken.empty()) {
    run.fault("SQLGetData(" + std::string(typeName) + ") " + broken);
    return std::nullopt;
  }
  return reading;
}

template <typename T>
T valueOf(const GuardedBuffer& buffer) {
  T value{};
  std::memcpy(&value, buffer.bytes(), sizeof value);
  return value;
}

// The stored value as a case reads it.
struct Source {
  CheckRun& run;
  std::string query;
  std::optional<Reading> read(SQLSMALLINT cType, const char* typeName, std::size_t size) const {
    return getValue(run, query, cType, typeName, size);
  }
};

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

// One conversion: the value stored, and how its reading is judged.
struct Conversion {
  const char* id;
  const char* rule;
  const char* table;  // the scratch table's name
  const char* type;   // the column's type; nullptr: the DBMS's timestamp that keeps fractions
  const char* literal;
  void (*judge)(CheckRun& run, const Source& source);
};

constexpr Conversion conversions[] = {
    {"wholeDigitsLost",
     "SQL to C, numeric: a conversion to SQL_C_STINYINT that would lose whole digits gives "
     "SQLSTATE 22003 (Numeric value out of range)",
     "kalvar_c_whole", "INTEGER", "300",
     [](CheckRun& run, const Source& source) {
       const auto got = source.read(SQL_C_STINYINT, "SQL_C_STINYINT", sizeof(SQLSCHAR));
       if (!got) return;
       if (got->got.rc == SQL_ERROR && got->got.hasState("22003"))
         return run.pass("SQL_ERROR [22003]");
       const auto byte = valueOf<SQLSCHAR>(got->value);
       run.fault(got->got.description + ", value " + std::to_string(byte) +
                 " for 300 into SQL_C_STINYINT");
     }},
    {"fractionTruncated",
     "SQL to C, numeric: fractional digits cut off in a conversion to SQL_C_SLONG give SQLSTATE "
     "01S07 (Fractional truncation) and the truncated value",
     "kalvar_c_fraction", "DOUBLE PRECISION", "2.75",
     [](CheckRun& run, const Source& source) {
       const auto got = source.read(SQL_C_SLONG, "SQL_C_SLONG", sizeof(SQLINTEGER));
       if (!got) return;
       const auto number = valueOf<SQLINTEGER>(got->value);
       const std::string seen = got->got.description + ", value " + std::to_string(number);
       if (got->got.rc == SQL_SUCCESS_WITH_INFO && got->got.hasState("01S07") && number == 2)
         return run.pass("SQL_SUCCESS_WITH_INFO [01S07], 2");
       run.fault(seen + " for 2.75 into SQL_C_SLONG");
     }},
    {"textIntoNumber",
     "SQL to C, character: a value that is not a numeric literal, converted to SQL_C_SLONG, "
     "gives SQLSTATE 22018 (an invalid character value for a cast)",
     "kalvar_c_text", "VARCHAR(20)", "'abc'",
     [](CheckRun& run, const Source& source) {
       const auto got = source.read(SQL_C_SLONG, "SQL_C_SLONG", sizeof(SQLINTEGER));
       if (!got) return;
       if (got->got.rc == SQL_ERROR && got->got.hasState("22018"))
         return run.pass("SQL_ERROR [22018]");
       // A driver of ODBC 2.x keeps that version's state for it.
       if (got->got.rc == SQL_ERROR && got->got.hasState("22005")) {
         const auto version = infoText(run, SQL_DRIVER_ODBC_VER, "SQL_DRIVER_ODBC_VER");
         if (run.decided()) return;
         if (version && version->rfind("02.", 0) == 0)
           return run.pass("SQL_ERROR [22005] from an ODBC " + *version +
                           " driver (ODBC 3.x: 22018)");
       }
       const auto number = valueOf<SQLINTEGER>(got->value);
       run.fault(got->got.description + ", value " + std::to_string(number) +
                 " for 'abc' into SQL_C_SLONG");
     }},
    {"truncatedString",
     "SQL to C, character: a value longer than BufferLength in SQL_C_CHAR is cut to "
     "BufferLength - 1 bytes and a terminator, with SQLSTATE 01004 and the full length (or "
     "SQL_NO_TOTAL) in *StrLen_or_IndPtr",
     "kalvar_c_string", "VARCHAR(40)", "'kalvar conversions'",
     [](CheckRun& run, const Source& source) {
       const std::string text = "kalvar conversions";
       constexpr std::size_t shortLength = 8;
       const auto got = source.read(SQL_C_CHAR, "SQL_C_CHAR", shortLength);
       if (!got) return;
       const auto length = valueOf<SQLLEN>(got->indicator);
       const std::optional<std::size_t> end = got->value.terminator();
       const std::string bytes(reinterpret_cast<const char*>(got->value.bytes()),
                               end ? *end : shortLength);
       const std::string seen = got->got.description + ", \"" + bytes + "\", length " +
                                std::to_string(length) + " of " + std::to_string(text.size());
       if (got->got.rc != SQL_SUCCESS_WITH_INFO || !got->got.hasState("01004"))
         return run.fault(seen);
       if (!end || *end != shortLength - 1)
         return run.fault("no terminator at byte " + std::to_string(shortLength - 1) + ": " + seen);
       if (bytes != text.substr(0, shortLength - 1))
         return run.fault("not the value's start: " + seen);
       if (length != static_cast<SQLLEN>(text.size()) && length != SQL_NO_TOTAL)
         return run.fault("length: " + seen);
       run.pass("SQL_SUCCESS_WITH_INFO [01004], \"" + bytes + "\", length " +
                (length == SQL_NO_TOTAL ? std::string("SQL_NO_TOTAL") : std::to_string(length)));
     }},
    {"timestampFraction",
     "SQL to C, timestamp: SQL_C_TYPE_TIMESTAMP keeps the fractional seconds the column holds "
     "(as SQL_C_CHAR shows them); a cut fraction comes with SQLSTATE 01S07",
     "kalvar_c_timestamp", nullptr, "'2026-12-24 13:14:15.123456'",
     [](CheckRun& run, const Source& source) {
       // The column may keep fewer digits than the literal has: the stored fraction is what
       // counts.
       const auto asText = source.read(SQL_C_CHAR, "SQL_C_CHAR", 64);
       if (!asText) return;
       const std::optional<std::size_t> end = asText->value.terminator();
       const std::string text(reinterpret_cast<const char*>(asText->value.bytes()),
                              end ? *end : asText->value.size());
       const std::optional<SQLUINTEGER> stored =
           succeeded(asText->got.rc) && end ? fractionOf(text) : std::nullopt;
       if (!stored)
         return run.error("the stored value could not be read as text: " + asText->got.description +
                          ", \"" + text + "\"");
       const auto got =
           source.read(SQL_C_TYPE_TIMESTAMP, "SQL_C_TYPE_TIMESTAMP", sizeof(SQL_TIMESTAMP_STRUCT));
       if (!got) return;
       const auto stamp = valueOf<SQL_TIMESTAMP_STRUCT>(got->value);
       const std::string seen = got->got.description + ", " + timestampText(stamp);
       if (!succeeded(got->got.rc)) return run.fault(seen);
       const bool whole = stamp.year == 2026 && stamp.month == 12 && stamp.day == 24 &&
                          stamp.hour == 13 && stamp.minute == 14 && stamp.second == 15;
       if (!whole) return run.fault("stored \"" + text + "\", read " + seen);
       const std::string fraction = std::to_string(*stored);
       if (stamp.fraction == *stored)
         return run.pass("fraction " + fraction + " of \"" + text + "\"");
       // A cut fraction is allowed when the driver says so.
       if (stamp.fraction < *stored && got->got.hasState("01S07"))
         return run.pass("fraction " + fraction + " of \"" + text + "\" cut to " +
                         std::to_string(stamp.fraction) + " with 01S07");
       run.fault("stored \"" + text + "\" (fraction " + fraction + "), read " + seen);
     }},
    {"nullIndicator", "SQLGetData: NULL data sets *StrLen_or_IndPtr to SQL_NULL_DATA",
     "kalvar_c_null", "INTEGER", "NULL",
     [](CheckRun& run, const Source& source) {
       const auto got = source.read(SQL_C_SLONG, "SQL_C_SLONG", sizeof(SQLINTEGER));
       if (!got) return;
       const auto length = valueOf<SQLLEN>(got->indicator);
       if (got->got.rc == SQL_SUCCESS && length == SQL_NULL_DATA) return run.pass("SQL_NULL_DATA");
       run.fault(got->got.description + ", indicator " + std::to_string(length) + " for NULL");
     }},
};

// The one body: the value stored in its scratch table, then judged as its case says.
void runConversion(CheckRun& run, const Conversion& conversion) {
  std::string type;
  if (conversion.type) {
    type = conversion.type;
  } else {
    const Dbms dbms = dbmsOf(run);
    if (run.decided()) return;
    type = timestampType(dbms);
  }
  const ValueTable table(run, conversion.table, type, conversion.literal);
  if (!table.stored()) return;
  conversion.judge(run, Source{run, table.query()});
}

template <std::size_t... I>
std::vector<Check> conversionChecks(std::index_sequence<I...>) {
  return {Check{conversions[I].id, conversions[I].rule,
                [](CheckRun& run) { runConversion(run, conversions[I]); }}...};
}

}  // namespace

CheckGroup conversionsGroup() {
  return {"conversions", "Conversions of SQL data to C types",
          conversionChecks(std::make_index_sequence<std::size(conversions)>())};
}

}  // namespace kalvar::conformance
