// Unicode text and the two entry points: a Czech text with a character outside the BMP through
// SQL_C_WCHAR (UTF-16, SQLWCHAR of 2 bytes) and SQL_C_CHAR (UTF-8), whole and in parts; the W
// entry points with short buffers, their lengths in the units the reference names.
#include <clocale>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "conformance/checksteps.h"
#include "conformance/groups.h"

namespace kalvar::conformance {

namespace {

static_assert(sizeof(SQLWCHAR) == 2, "unixODBC's SQLWCHAR is UTF-16");

// "Yellowish horse" with the Czech letters that have no Latin-1 form, and U+1F600.
const std::string text = "Žluťoučký kůň úpěl ďábelské ódy \xF0\x9F\x98\x80";
const char* const tableName = "kalvar_c_text";

std::u16string unitsAt(const unsigned char* bytes, std::size_t count) {
  std::u16string units(count, u'\0');
  std::memcpy(units.data(), bytes, count * sizeof(char16_t));
  return units;
}

// " (… has no SQLxxxW: the driver manager maps the call)" where the driver's library lacks it.
std::string mappedBy(CheckRun& run, const char* function) {
  const auto exported = driverExports(run, function);
  if (!exported || *exported) return {};
  return std::string(" (the driver has no ") + function + ": the driver manager maps the call)";
}

// The W entry points convert with the C library's locale in unixODBC.
void utf8Locale() { std::setlocale(LC_ALL, "C.UTF-8"); }

// The scratch table; MariaDB's column asks for utf8mb4, which U+1F600 needs whatever the server's
// default.
std::string columns(CheckRun& run) {
  return std::string("id INTEGER NOT NULL, t VARCHAR(100)") +
         (dbmsOf(run) == Dbms::mariadb ? " CHARACTER SET utf8mb4" : "") + ", PRIMARY KEY (id)";
}

// Inserts the text as row id through a parameter of cType; false with a verdict when it fails. A
// DBMS that cannot store the text (SQLSTATE class 22) gets unsupported.
bool insertText(CheckRun& run, SQLINTEGER id, SQLSMALLINT cType) {
  CheckStatement statement(run);
  if (!statement) {
    run.error("no statement handle: " + run.lastDescription());
    return false;
  }
  const std::string sql = std::string("INSERT INTO ") + tableName + " (id, t) VALUES (?, ?)";
  if (!succeeded(run.call("SQLPrepare(\"" + sql + "\")", SQL_HANDLE_STMT, statement.get(), [&] {
        return SQLPrepare(statement.get(),
                          reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
      }))) {
    run.error("cannot prepare the insert: " + run.lastDescription());
    return false;
  }
  SQLLEN idLength = 0;
  run.call("SQLBindParameter(1, SQL_C_SLONG)", SQL_HANDLE_STMT, statement.get(), [&] {
    return SQLBindParameter(statement.get(), 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                            &id, 0, &idLength);
  });
  std::u16string wide = utf16(text);
  std::string narrow = text;
  SQLLEN length = 0;
  SQLRETURN rc;
  if (cType == SQL_C_WCHAR) {
    length = static_cast<SQLLEN>(wide.size() * sizeof(char16_t));
    rc = run.call(
        "SQLBindParameter(2, SQL_C_WCHAR, SQL_WVARCHAR, " + std::to_string(length) + " bytes)",
        SQL_HANDLE_STMT, statement.get(), [&] {
          return SQLBindParameter(statement.get(), 2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                  100, 0, wide.data(), length, &length);
        });
  } else {
    length = static_cast<SQLLEN>(narrow.size());
    rc = run.call("SQLBindParameter(2, SQL_C_CHAR, SQL_VARCHAR, " + std::to_string(length) +
                      " bytes of UTF-8)",
                  SQL_HANDLE_STMT, statement.get(), [&] {
                    return SQLBindParameter(statement.get(), 2, SQL_PARAM_INPUT, SQL_C_CHAR,
                                            SQL_VARCHAR, 100, 0, narrow.data(), length, &length);
                  });
  }
  if (!succeeded(rc)) {
    const std::string state = run.lastState();
    if (cType == SQL_C_WCHAR && (state == "HY003" || state == "HYC00" || state == "07006"))
      run.unsupported("SQL_C_WCHAR parameters refused: " + run.lastDescription());
    else
      run.fault("SQLBindParameter of the text: " + run.lastDescription());
    return false;
  }
  if (!succeeded(run.call("SQLExecute", SQL_HANDLE_STMT, statement.get(),
                          [&] { return SQLExecute(statement.get()); }))) {
    const std::string state = run.lastState();
    if (cType == SQL_C_WCHAR && (state == "HYC00" || state == "07006" || state == "HY003"))
      run.unsupported("SQL_C_WCHAR parameters refused: " + run.lastDescription());
    else if (state.rfind("22", 0) == 0)
      run.unsupported("the database cannot store the text: " + run.lastDescription());
    else
      run.fault("inserting the text as " +
                std::string(cType == SQL_C_WCHAR ? "SQL_C_WCHAR" : "SQL_C_CHAR") + ": " +
                run.lastDescription());
    return false;
  }
  return true;
}

// The text of row id read with one SQLGetData of cType into a buffer that holds it; false with a
// verdict when the read is wrong. how names the way it was written, for the evidence; wideRefused
// says a driver declined SQL_C_WCHAR.
bool readWhole(CheckRun& run, SQLINTEGER id, SQLSMALLINT cType, const std::string& how,
               bool& wideRefused) {
  wideRefused = false;
  CheckStatement statement(run);
  if (!statement) {
    run.error("no statement handle: " + run.lastDescription());
    return false;
  }
  if (!succeeded(statement.execDirect(std::string("SELECT t FROM ") + tableName +
                                      " WHERE id = " + std::to_string(id))) ||
      !succeeded(run.call("SQLFetch", SQL_HANDLE_STMT, statement.get(),
                          [&] { return SQLFetch(statement.get()); }))) {
    run.error("cannot read the row back: " + run.lastDescription());
    return false;
  }
  const bool wide = cType == SQL_C_WCHAR;
  GuardedBuffer buffer(256);
  SQLLEN length = 0;
  const SQLRETURN rc = run.call(
      std::string("SQLGetData(1, ") + (wide ? "SQL_C_WCHAR" : "SQL_C_CHAR") + ", 256)",
      SQL_HANDLE_STMT, statement.get(), [&] {
        return SQLGetData(statement.get(), 1, cType, buffer.data(), buffer.length(), &length);
      });
  const std::string read = std::string(" read as ") + (wide ? "SQL_C_WCHAR" : "SQL_C_CHAR");
  if (!succeeded(rc)) {
    const std::string state = run.lastState();
    if (wide && (state == "07006" || state == "HYC00" || state == "HY003")) {
      wideRefused = true;
      run.note("SQL_C_WCHAR refused: " + run.lastDescription());
      return true;
    }
    run.fault(how + read + ": " + run.lastDescription());
    return false;
  }
  if (buffer.overrun() != 0) {
    run.fault(how + read + ": " + buffer.overrunText());
    return false;
  }
  const std::u16string expectedUnits = utf16(text);
  const std::size_t expectedBytes = wide ? expectedUnits.size() * 2 : text.size();
  const auto end = buffer.terminator(wide ? 2 : 1);
  std::string got;
  if (end)
    got = wide ? utf8(unitsAt(buffer.bytes(), *end))
               : std::string(reinterpret_cast<const char*>(buffer.bytes()), *end);
  if (!end) {
    run.fault(how + read + ": no terminator in the buffer of 256 bytes");
    return false;
  }
  if (got != text) {
    run.fault(how + read + ": \"" + got + "\" (" + hexBytes(buffer.bytes(), 12) + "), expected \"" +
              text + "\"");
    return false;
  }
  if (length != static_cast<SQLLEN>(expectedBytes)) {
    run.fault(how + read + ": length " + std::to_string(length) + ", expected " +
              std::to_string(expectedBytes) + " bytes" +
              (wide && length == static_cast<SQLLEN>(expectedUnits.size())
                   ? " (it counted characters)"
                   : ""));
    return false;
  }
  run.note(how + read + ": " + std::to_string(length) + " bytes, as written");
  return true;
}

// Writes the text with one C type and reads it back with both.
void roundTrip(CheckRun& run, SQLSMALLINT written) {
  utf8Locale();
  ScratchTable table(run, tableName, columns(run));
  if (!table.created()) return run.error("cannot create " + table.name() + ": " + table.failure());
  if (!insertText(run, 1, written)) return;
  const std::string how =
      std::string("written as ") + (written == SQL_C_WCHAR ? "SQL_C_WCHAR" : "SQL_C_CHAR (UTF-8)");
  bool refusedWide = false;
  if (!readWhole(run, 1, SQL_C_CHAR, how, refusedWide)) return;
  if (!readWhole(run, 1, SQL_C_WCHAR, how, refusedWide)) return;
  if (refusedWide)
    return run.pass(how + ", read back whole as SQL_C_CHAR; SQL_C_WCHAR refused for reading");
  run.pass(how + ", read back whole as SQL_C_CHAR (" + std::to_string(text.size()) +
           " bytes) and SQL_C_WCHAR (" + std::to_string(utf16(text).size() * 2) + " bytes)");
}

// The text read in parts through a small buffer: each part terminated inside BufferLength, its
// length the bytes still to come (or SQL_NO_TOTAL), 01004 until the last part, the parts making
// up the whole.
void inParts(CheckRun& run, SQLSMALLINT cType) {
  utf8Locale();
  ScratchTable table(run, tableName, columns(run));
  if (!table.created()) return run.error("cannot create " + table.name() + ": " + table.failure());
  if (!insertText(run, 1, SQL_C_CHAR)) return;
  CheckStatement statement(run);
  if (!statement) return run.error("no statement handle: " + run.lastDescription());
  if (!succeeded(statement.execDirect(std::string("SELECT t FROM ") + tableName)) ||
      !succeeded(run.call("SQLFetch", SQL_HANDLE_STMT, statement.get(),
                          [&] { return SQLFetch(statement.get()); })))
    return run.error("cannot read the row back: " + run.lastDescription());
  const bool wide = cType == SQL_C_WCHAR;
  const std::size_t unit = wide ? 2 : 1;
  const std::size_t bufferLength = wide ? 10 : 8;
  const std::string whole = text;
  const std::size_t wholeBytes = wide ? utf16(text).size() * 2 : text.size();
  std::string joinedUtf8;
  std::u16string joinedUnits;
  std::size_t remaining = wholeBytes;
  const char* typeName = wide ? "SQL_C_WCHAR" : "SQL_C_CHAR";
  for (int part = 1; part <= 64; ++part) {
    GuardedBuffer buffer(bufferLength);
    SQLLEN length = 0;
    const SQLRETURN rc = run.call(
        std::string("SQLGetData(1, ") + typeName + ", " + std::to_string(bufferLength) + ")",
        SQL_HANDLE_STMT, statement.get(), [&] {
          return SQLGetData(statement.get(), 1, cType, buffer.data(), buffer.length(), &length);
        });
    if (rc == SQL_NO_DATA) {
      if (remaining != 0)
        return run.fault(std::string(typeName) + " in parts: SQL_NO_DATA with " +
                         std::to_string(remaining) + " bytes still to come");
      break;
    }
    if (!succeeded(rc)) {
      const std::string state = run.lastState();
      if (wide && part == 1 && (state == "07006" || state == "HYC00" || state == "HY003"))
        return run.unsupported("SQL_C_WCHAR refused: " + run.lastDescription());
      return run.fault(std::string(typeName) + " part " + std::to_string(part) + ": " +
                       run.lastDescription());
    }
    if (buffer.overrun() != 0)
      return run.fault(std::string(typeName) + " part " + std::to_string(part) + ": " +
                       buffer.overrunText());
    if (length != SQL_NO_TOTAL && length != static_cast<SQLLEN>(remaining))
      return run.fault(std::string(typeName) + " part " + std::to_string(part) + ": length " +
                       std::to_string(length) + ", expected the " + std::to_string(remaining) +
                       " bytes still to come");
    const auto end = buffer.terminator(unit);
    if (!end)
      return run.fault(std::string(typeName) + " part " + std::to_string(part) +
                       ": no terminator within BufferLength " + std::to_string(bufferLength) +
                       " (" + hexBytes(buffer.bytes(), bufferLength) + ")");
    const std::size_t bytes = *end * unit;
    const bool last = remaining <= bufferLength - unit;
    if (!last && rc != SQL_SUCCESS_WITH_INFO)
      return run.fault(std::string(typeName) + " part " + std::to_string(part) + ": " +
                       run.lastDescription() + " for a truncated part, expected 01004");
    if (!last && !hasState(run, "01004"))
      return run.fault(std::string(typeName) + " part " + std::to_string(part) + ": " +
                       run.lastDescription() + ", expected 01004");
    if (bytes == 0 || bytes > remaining)
      return run.fault(std::string(typeName) + " part " + std::to_string(part) + " holds " +
                       std::to_string(bytes) + " bytes of the " + std::to_string(remaining) +
                       " to come");
    if (wide)
      joinedUnits += unitsAt(buffer.bytes(), *end);
    else
      joinedUtf8.append(reinterpret_cast<const char*>(buffer.bytes()), bytes);
    remaining -= bytes;
    if (bytes < std::min(remaining + bytes, bufferLength - unit))
      run.note("part " + std::to_string(part) + ": " + std::to_string(bytes) +
               " bytes, short of the buffer");
  }
  const std::string joined = wide ? utf8(joinedUnits) : joinedUtf8;
  if (joined != whole)
    return run.fault(std::string(typeName) + " in parts of " + std::to_string(bufferLength) +
                     " bytes joins to \"" + joined + "\"");
  run.pass(std::string(typeName) + " in parts of " + std::to_string(bufferLength) + " bytes: " +
           std::to_string(wholeBytes) + " bytes, each part terminated, lengths counting down");
}

// The insert of execDirectW made on the driver directly as row id: its own SQLExecDirectW where
// it has one, or else its SQLExecDirect of the UTF-8 text; whether the row then reads back whole
// (nullopt: it could not be asked).
std::optional<bool> insertedWholeDirectly(CheckRun& run, SQLINTEGER id) {
  DirectDriver driver(run);
  if (!driver.connect()) {
    run.note("not asked of the driver directly: " + driver.why());
    return std::nullopt;
  }
  const SQLHSTMT statement = driver.statement();
  if (statement == SQL_NULL_HSTMT) return std::nullopt;
  const std::string sql = std::string("INSERT INTO ") + tableName + " (id, t) VALUES (" +
                          std::to_string(id) + ", '" + text + "')";
  using ExecDirectWFunction = SQLRETURN(SQLHSTMT, SQLWCHAR*, SQLINTEGER);
  using ExecDirectFunction = SQLRETURN(SQLHSTMT, SQLCHAR*, SQLINTEGER);
  SQLRETURN rc = SQL_ERROR;
  if (auto* execWide = driver.function<ExecDirectWFunction>("SQLExecDirectW")) {
    std::u16string wide = utf16(sql);
    rc = driver.call("SQLExecDirectW(INSERT …)", SQL_HANDLE_STMT, statement, [&] {
      return execWide(statement, reinterpret_cast<SQLWCHAR*>(wide.data()),
                      static_cast<SQLINTEGER>(wide.size()));
    });
  } else if (auto* exec = driver.function<ExecDirectFunction>("SQLExecDirect")) {
    std::string narrow = sql;
    rc = driver.call("SQLExecDirect(INSERT … in UTF-8)", SQL_HANDLE_STMT, statement, [&] {
      return exec(statement, reinterpret_cast<SQLCHAR*>(narrow.data()), SQL_NTS);
    });
  }
  if (!succeeded(rc)) return false;
  const auto rows = readRows(
      run, std::string("SELECT t FROM ") + tableName + " WHERE id = " + std::to_string(id), 1);
  return rows && rows->size() == 1 && (*rows)[0][0] && *(*rows)[0][0] == text;
}

// A fault of execDirectW, laid at the driver manager where the driver takes the same text
// rightly when called directly.
void execDirectWFault(CheckRun& run, const std::string& finding, const std::string& mapped) {
  const auto direct = insertedWholeDirectly(run, 3);
  if (run.decided()) return;
  if (direct && *direct)
    return run.faultOfDriverManager(finding + mapped +
                                    "; the same text given to the driver directly arrives whole");
  run.fault(finding + mapped +
            (direct ? "; given to the driver directly it does not arrive whole either" : ""));
}

void execDirectW(CheckRun& run) {
  utf8Locale();
  ScratchTable table(run, tableName, columns(run));
  if (!table.created()) return run.error("cannot create " + table.name() + ": " + table.failure());
  // The same text through an SQL_C_CHAR parameter first: whether the database can store it.
  if (!insertText(run, 2, SQL_C_CHAR)) return;
  CheckStatement statement(run);
  if (!statement) return run.error("no statement handle: " + run.lastDescription());
  const std::u16string sql =
      utf16(std::string("INSERT INTO ") + tableName + " (id, t) VALUES (1, '" + text + "')");
  const std::string mapped = mappedBy(run, "SQLExecDirectW");
  // TextLength in characters, and the text not terminated: what follows must not be read.
  std::u16string buffer = sql + u") garbage";
  const auto characters = static_cast<SQLINTEGER>(sql.size());
  const SQLRETURN rc =
      run.call("SQLExecDirectW(INSERT …, " + std::to_string(characters) + " characters)",
               SQL_HANDLE_STMT, statement.get(), [&] {
                 return SQLExecDirectW(statement.get(), reinterpret_cast<SQLWCHAR*>(buffer.data()),
                                       characters);
               });
  if (!succeeded(rc))
    return execDirectWFault(run,
                            "SQLExecDirectW with TextLength " + std::to_string(characters) +
                                " characters: " + run.lastDescription(),
                            mapped);
  // What arrived, read as SQL_C_CHAR: a text broken on the way is asked of the driver directly.
  const auto rows = readRows(run, std::string("SELECT t FROM ") + tableName + " WHERE id = 1", 1);
  if (run.decided()) return;
  if (!rows || rows->size() != 1 || !(*rows)[0][0] || *(*rows)[0][0] != text)
    return execDirectWFault(
        run,
        "inserted by SQLExecDirectW, read as SQL_C_CHAR: " +
            (rows && rows->size() == 1 && (*rows)[0][0] ? "\"" + *(*rows)[0][0] + "\""
                                                        : std::string("no row")) +
            ", expected \"" + text + "\"",
        mapped);
  bool refusedWide = false;
  if (!readWhole(run, 1, SQL_C_CHAR,
                 mapped.empty() ? "inserted by SQLExecDirectW"
                                : "inserted by SQLExecDirectW, which the driver manager maps,",
                 refusedWide))
    return;
  run.pass("SQLExecDirectW of " + std::to_string(characters) +
           " UTF-16 units, unterminated: the text arrived whole");
}

// What a W call answered, through either layer.
struct WideReply {
  SQLRETURN rc;
  std::string description;
  bool truncated;  // 01004 among the records
};

// One SQLDescribeColW of column 1 into BufferLength characters: through the driver manager or
// on the driver directly.
using DescribeAsk =
    std::function<WideReply(SQLSMALLINT characters, GuardedBuffer& name, SQLSMALLINT& nameLength)>;

// The name whole into 32 characters and cut into 4; nullopt when both are right.
std::optional<std::string> judgeDescribeColW(const DescribeAsk& ask, const std::string& alias) {
  const std::u16string aliasUnits = utf16(alias);
  for (SQLSMALLINT characters : {SQLSMALLINT{32}, SQLSMALLINT{4}}) {
    GuardedBuffer name(characters * sizeof(SQLWCHAR));
    SQLSMALLINT nameLength = -1;
    const WideReply reply = ask(characters, name, nameLength);
    const std::string what = "SQLDescribeColW into " + std::to_string(characters) + " characters";
    if (!succeeded(reply.rc)) return what + ": " + reply.description;
    if (name.overrun() != 0) return what + ": " + name.overrunText();
    const auto end = name.terminator(2);
    if (!end) return what + ": the name is not terminated";
    const std::u16string got = unitsAt(name.bytes(), *end);
    if (nameLength != static_cast<SQLSMALLINT>(aliasUnits.size()))
      return what + ": NameLength " + std::to_string(nameLength) + ", expected " +
             std::to_string(aliasUnits.size()) + " characters" +
             (nameLength == static_cast<SQLSMALLINT>(alias.size()) ? " (it counted UTF-8 bytes)"
                                                                   : "") +
             (nameLength == static_cast<SQLSMALLINT>(aliasUnits.size() * 2) ? " (it counted bytes)"
                                                                            : "");
    const bool whole = static_cast<std::size_t>(characters) > aliasUnits.size();
    if (whole && got != aliasUnits)
      return what + ": \"" + utf8(got) + "\", expected \"" + alias + "\"";
    if (!whole) {
      if (reply.rc != SQL_SUCCESS_WITH_INFO || !reply.truncated)
        return what + ": " + reply.description + " for a name cut short, expected 01004";
      if (got != aliasUnits.substr(0, characters - 1))
        return what + ": \"" + utf8(got) + "\", expected the first " +
               std::to_string(characters - 1) + " characters \"" +
               utf8(aliasUnits.substr(0, characters - 1)) + "\"";
    }
  }
  return std::nullopt;
}

// The query and the column's name on the driver directly: its own SQLExecDirectW and
// SQLDescribeColW where it has them (nullopt: judge with judgeDescribeColW), or else its
// SQLExecDirect of the UTF-8 text and SQLDescribeCol, whose name is in bytes: whether that is
// right (true) or not (false).
std::optional<bool> describeDirectly(DirectDriver& driver, const std::string& sql,
                                     const std::string& alias,
                                     std::optional<std::string>& finding) {
  using ExecDirectWFunction = SQLRETURN(SQLHSTMT, SQLWCHAR*, SQLINTEGER);
  using ExecDirectFunction = SQLRETURN(SQLHSTMT, SQLCHAR*, SQLINTEGER);
  using DescribeColWFunction =
      SQLRETURN(SQLHSTMT, SQLUSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLSMALLINT*,
                SQLULEN*, SQLSMALLINT*, SQLSMALLINT*);
  using DescribeColFunction = SQLRETURN(SQLHSTMT, SQLUSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*,
                                        SQLSMALLINT*, SQLULEN*, SQLSMALLINT*, SQLSMALLINT*);
  const SQLHSTMT statement = driver.statement();
  if (statement == SQL_NULL_HSTMT) return false;
  auto* describeWide = driver.function<DescribeColWFunction>("SQLDescribeColW");
  auto* execWide = driver.function<ExecDirectWFunction>("SQLExecDirectW");
  if (describeWide && execWide) {
    std::u16string wide = utf16(sql);
    if (!succeeded(driver.call("SQLExecDirectW(SELECT …)", SQL_HANDLE_STMT, statement, [&] {
          return execWide(statement, reinterpret_cast<SQLWCHAR*>(wide.data()), SQL_NTS);
        })))
      return false;
    const DescribeAsk directly = [&](SQLSMALLINT characters, GuardedBuffer& name,
                                     SQLSMALLINT& nameLength) {
      SQLSMALLINT type = 0, digits = 0, nullable = 0;
      SQLULEN size = 0;
      const SQLRETURN rc = driver.call(
          "SQLDescribeColW(1, BufferLength " + std::to_string(characters) + " characters)",
          SQL_HANDLE_STMT, statement, [&] {
            return describeWide(statement, 1, static_cast<SQLWCHAR*>(name.data()), characters,
                                &nameLength, &type, &size, &digits, &nullable);
          });
      return WideReply{rc, driver.lastDescription(), driver.lastHasState("01004")};
    };
    finding = judgeDescribeColW(directly, alias);
    return std::nullopt;
  }
  auto* exec = driver.function<ExecDirectFunction>("SQLExecDirect");
  auto* describe = driver.function<DescribeColFunction>("SQLDescribeCol");
  if (!exec || !describe) return false;
  std::string narrow = sql;
  if (!succeeded(driver.call("SQLExecDirect(SELECT …)", SQL_HANDLE_STMT, statement, [&] {
        return exec(statement, reinterpret_cast<SQLCHAR*>(narrow.data()), SQL_NTS);
      })))
    return false;
  GuardedBuffer name(64);
  SQLSMALLINT nameLength = -1, type = 0, digits = 0, nullable = 0;
  SQLULEN size = 0;
  const SQLRETURN rc =
      driver.call("SQLDescribeCol(1, BufferLength 64 bytes)", SQL_HANDLE_STMT, statement, [&] {
        return describe(statement, 1, static_cast<SQLCHAR*>(name.data()), 64, &nameLength, &type,
                        &size, &digits, &nullable);
      });
  const auto end = name.terminator();
  return succeeded(rc) && name.overrun() == 0 && end &&
         nameLength == static_cast<SQLSMALLINT>(alias.size()) &&
         std::string(reinterpret_cast<const char*>(name.bytes()), *end) == alias;
}

void describeColW(CheckRun& run) {
  utf8Locale();
  const std::string mapped = mappedBy(run, "SQLDescribeColW");
  const auto quote = infoText(run, SQL_IDENTIFIER_QUOTE_CHAR, "SQL_IDENTIFIER_QUOTE_CHAR");
  if (run.decided()) return;
  const std::string q = quote && quote->size() == 1 ? *quote : "\"";
  const std::string alias = "žluťoučký";  // 9 characters, 13 bytes of UTF-8
  ScratchTable table(run, tableName,
                     "id INTEGER NOT NULL, " + q + alias + q + " INTEGER, PRIMARY KEY (id)");
  if (!table.created()) return run.error("cannot create " + table.name() + ": " + table.failure());
  CheckStatement statement(run);
  if (!statement) return run.error("no statement handle: " + run.lastDescription());
  const std::string select = "SELECT " + q + alias + q + " FROM " + tableName;
  const std::u16string sql = utf16(select);
  if (!succeeded(run.call("SQLExecDirectW(SELECT " + alias + " FROM …)", SQL_HANDLE_STMT,
                          statement.get(), [&] {
                            std::u16string copy = sql;
                            return SQLExecDirectW(
                                statement.get(), reinterpret_cast<SQLWCHAR*>(copy.data()), SQL_NTS);
                          })))
    return run.error("the query failed: " + run.lastDescription());
  const DescribeAsk throughManager = [&](SQLSMALLINT characters, GuardedBuffer& name,
                                         SQLSMALLINT& nameLength) {
    SQLSMALLINT type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    const SQLRETURN rc = run.call(
        "SQLDescribeColW(1, BufferLength " + std::to_string(characters) + " characters)",
        SQL_HANDLE_STMT, statement.get(), [&] {
          return SQLDescribeColW(statement.get(), 1, static_cast<SQLWCHAR*>(name.data()),
                                 characters, &nameLength, &type, &size, &digits, &nullable);
        });
    return WideReply{rc, run.lastDescription(), hasState(run, "01004")};
  };
  const auto finding = judgeDescribeColW(throughManager, alias);
  statement.closeCursor();
  if (!finding)
    return run.pass(
        "the name whole into 32 characters, cut to 3 with 01004 into 4, NameLength 9 characters "
        "each time");
  // Asked of the driver directly: where the driver answers rightly, the driver manager's
  // mapping is at fault.
  DirectDriver driver(run);
  if (!driver.connect()) {
    run.note("not asked of the driver directly: " + driver.why());
    return run.fault(*finding + mapped);
  }
  std::optional<std::string> direct;
  const auto narrowRight = describeDirectly(driver, select, alias, direct);
  if (!narrowRight) {
    if (!direct)
      return run.faultOfDriverManager(
          *finding + "; the driver's own SQLDescribeColW, called directly, answers rightly");
    return run.fault(*finding + "; the driver's own SQLDescribeColW, called directly: " + *direct);
  }
  if (*narrowRight)
    return run.faultOfDriverManager(*finding + mapped +
                                    "; the driver's SQLDescribeCol, called directly, gives the "
                                    "name and its 13 bytes rightly");
  run.fault(*finding + mapped + "; the driver's SQLDescribeCol, called directly, is wrong too");
}

// One SQLGetInfoW of SQL_DBMS_NAME into value, BufferLength bytes: through the driver manager
// or on the driver directly.
using InfoAsk =
    std::function<WideReply(SQLSMALLINT bytes, GuardedBuffer& value, SQLSMALLINT& length)>;

// SQL_DBMS_NAME whole into 128 bytes and cut into 6; nullopt when both are right, the finding
// otherwise.
std::optional<std::string> judgeGetInfoW(const InfoAsk& ask, const std::u16string& expected,
                                         const std::string& narrow) {
  for (SQLSMALLINT bytes : {SQLSMALLINT{128}, SQLSMALLINT{6}}) {
    GuardedBuffer value(bytes);
    SQLSMALLINT length = -1;
    const WideReply reply = ask(bytes, value, length);
    const std::string what = "SQLGetInfoW(SQL_DBMS_NAME) into " + std::to_string(bytes) + " bytes";
    if (!succeeded(reply.rc)) return what + ": " + reply.description;
    if (value.overrun() != 0) return what + ": " + value.overrunText();
    const auto end = value.terminator(2);
    if (!end) return what + ": not terminated (" + hexBytes(value.bytes(), bytes) + ")";
    const std::u16string got = unitsAt(value.bytes(), *end);
    if (length != static_cast<SQLSMALLINT>(expected.size() * 2))
      return what + ": StringLength " + std::to_string(length) + ", expected " +
             std::to_string(expected.size() * 2) + " bytes" +
             (length == static_cast<SQLSMALLINT>(expected.size()) ? " (it counted characters)"
                                                                  : "");
    const std::size_t room = bytes / 2 - 1;
    if (expected.size() <= room) {
      if (got != expected)
        return what + ": \"" + utf8(got) + "\", SQLGetInfo says \"" + narrow + "\"";
    } else {
      if (reply.rc != SQL_SUCCESS_WITH_INFO || !reply.truncated)
        return what + ": " + reply.description + " for a value cut short, expected 01004";
      if (got != expected.substr(0, room))
        return what + ": \"" + utf8(got) + "\", expected \"" + utf8(expected.substr(0, room)) +
               "\"";
    }
  }
  return std::nullopt;
}

// The driver's own SQLGetInfo of SQL_DBMS_NAME whole into 128 bytes and cut into 3 (the
// characters of the W call's 6 bytes): whether it answers rightly.
bool narrowInfoRight(DirectDriver& driver, const std::string& narrow) {
  using GetInfoFunction = SQLRETURN(SQLHDBC, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*);
  auto* getInfo = driver.function<GetInfoFunction>("SQLGetInfo");
  if (!getInfo) return false;
  for (SQLSMALLINT bytes : {SQLSMALLINT{128}, SQLSMALLINT{3}}) {
    GuardedBuffer value(bytes);
    SQLSMALLINT length = -1;
    const SQLRETURN rc = driver.call(
        "SQLGetInfo(SQL_DBMS_NAME, " + std::to_string(bytes) + " bytes)", SQL_HANDLE_DBC,
        driver.connection(),
        [&] { return getInfo(driver.connection(), SQL_DBMS_NAME, value.data(), bytes, &length); });
    const auto end = value.terminator();
    if (!succeeded(rc) || value.overrun() != 0 || !end ||
        length != static_cast<SQLSMALLINT>(narrow.size()))
      return false;
    const std::size_t room = static_cast<std::size_t>(bytes) - 1;
    const std::string got(reinterpret_cast<const char*>(value.bytes()), *end);
    if (narrow.size() <= room ? got != narrow
                              : (got != narrow.substr(0, room) || !driver.lastHasState("01004")))
      return false;
  }
  return true;
}

void getInfoW(CheckRun& run) {
  utf8Locale();
  const std::string mapped = mappedBy(run, "SQLGetInfoW");
  const auto narrow = infoText(run, SQL_DBMS_NAME, "SQL_DBMS_NAME");
  if (run.decided()) return;
  if (!narrow) return run.error("SQLGetInfo(SQL_DBMS_NAME): " + run.lastDescription());
  const std::u16string expected = utf16(*narrow);
  const InfoAsk throughManager = [&](SQLSMALLINT bytes, GuardedBuffer& value, SQLSMALLINT& length) {
    const SQLRETURN rc = run.call(
        "SQLGetInfoW(SQL_DBMS_NAME, BufferLength " + std::to_string(bytes) + " bytes)",
        SQL_HANDLE_DBC, run.connection(),
        [&] { return SQLGetInfoW(run.connection(), SQL_DBMS_NAME, value.data(), bytes, &length); });
    return WideReply{rc, run.lastDescription(), hasState(run, "01004")};
  };
  const auto finding = judgeGetInfoW(throughManager, expected, *narrow);
  if (!finding)
    return run.pass("\"" + *narrow +
                    "\" whole into 128 bytes and cut to 2 characters with 01004 into 6, "
                    "StringLength " +
                    std::to_string(expected.size() * 2) + " bytes each time");
  // Asked of the driver directly: its own SQLGetInfoW, or where it has none its SQLGetInfo, which
  // the driver manager maps the W call to.
  DirectDriver driver(run);
  if (!driver.connect()) {
    run.note("not asked of the driver directly: " + driver.why());
    return run.fault(*finding + mapped);
  }
  using GetInfoWFunction = SQLRETURN(SQLHDBC, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*);
  if (auto* getInfoWide = driver.function<GetInfoWFunction>("SQLGetInfoW")) {
    const InfoAsk directly = [&](SQLSMALLINT bytes, GuardedBuffer& value, SQLSMALLINT& length) {
      const SQLRETURN rc = driver.call(
          "SQLGetInfoW(SQL_DBMS_NAME, BufferLength " + std::to_string(bytes) + " bytes)",
          SQL_HANDLE_DBC, driver.connection(), [&] {
            return getInfoWide(driver.connection(), SQL_DBMS_NAME, value.data(), bytes, &length);
          });
      return WideReply{rc, driver.lastDescription(), driver.lastHasState("01004")};
    };
    if (!judgeGetInfoW(directly, expected, *narrow))
      return run.faultOfDriverManager(*finding +
                                      "; the driver's own SQLGetInfoW, called directly, answers "
                                      "rightly");
    return run.fault(*finding + "; the driver's own SQLGetInfoW, called directly, the same");
  }
  if (narrowInfoRight(driver, *narrow))
    return run.faultOfDriverManager(*finding + mapped +
                                    "; the driver's SQLGetInfo, called directly, answers rightly");
  run.fault(*finding + mapped + "; the driver's SQLGetInfo, called directly, is wrong too");
}

}  // namespace

CheckGroup unicodeGroup() {
  return {
      "unicode",
      "Unicode and the W entry points",
      {
          {"wcharRoundTrip",
           "SQLBindParameter/SQLGetData with SQL_C_WCHAR: a Czech text with U+1F600 written as "
           "UTF-16 reads back the same as SQL_C_WCHAR and SQL_C_CHAR (UTF-8), the length in bytes",
           [](CheckRun& run) { roundTrip(run, SQL_C_WCHAR); }},
          {"charRoundTrip",
           "SQLBindParameter/SQLGetData with SQL_C_CHAR: the same text written as UTF-8 reads "
           "back the same as SQL_C_CHAR and SQL_C_WCHAR, the length in bytes",
           [](CheckRun& run) { roundTrip(run, SQL_C_CHAR); }},
          {"wcharInParts",
           "SQLGetData with SQL_C_WCHAR into a short buffer: 01004, each part null-terminated "
           "within BufferLength, StrLen_or_Ind the bytes remaining (or SQL_NO_TOTAL), the parts "
           "making up the text",
           [](CheckRun& run) { inParts(run, SQL_C_WCHAR); }},
          {"charInParts",
           "SQLGetData with SQL_C_CHAR into a short buffer: 01004, each part null-terminated "
           "within BufferLength, StrLen_or_Ind the bytes remaining (or SQL_NO_TOTAL), the parts "
           "making up the UTF-8 text",
           [](CheckRun& run) { inParts(run, SQL_C_CHAR); }},
          {"execDirectW",
           "SQLExecDirectW: TextLength counts characters (UTF-16 units); the statement's text, "
           "not terminated, arrives whole and no further",
           execDirectW},
          {"describeColW",
           "SQLDescribeColW: BufferLength and NameLength count characters; a name longer than the "
           "buffer is cut and terminated, with 01004 and the full length",
           describeColW},
          {"getInfoW",
           "SQLGetInfoW: BufferLength and StringLength count bytes; a value longer than the buffer "
           "is cut and terminated, with 01004 and the full length",
           getInfoW},
      },
  };
}

}  // namespace kalvar::conformance
