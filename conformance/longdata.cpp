// Data at execution and long data: parameters sent in pieces with SQLParamData and SQLPutData,
// their sequence rules, and long values read back in pieces with SQLGetData as character, wide
// character and binary data.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "conformance/checksteps.h"
#include "conformance/groups.h"

namespace kalvar::conformance {

namespace {

static_assert(sizeof(SQLWCHAR) == 2, "unixODBC's SQLWCHAR is UTF-16");

constexpr const char* longTable = "kalvar_c_long";

// The long types each DBMS spells its own way.
std::string longColumns(CheckRun& run) {
  const Dbms dbms = dbmsOf(run);
  const char* text = dbms == Dbms::mariadb ? "LONGTEXT" : "TEXT";
  const char* binary = dbms == Dbms::mariadb      ? "LONGBLOB"
                       : dbms == Dbms::postgresql ? "BYTEA"
                                                  : "BLOB";
  return std::string("id INTEGER NOT NULL, t ") + text + ", b " + binary + ", PRIMARY KEY (id)";
}

// 1 MiB of text in lines of 64 bytes, each numbered, so that a piece out of place shows.
std::string megabyteText() {
  std::string text;
  text.reserve(1 << 20);
  char line[65];
  for (std::size_t i = 0; i < (1u << 20) / 64; ++i) {
    std::snprintf(line, sizeof line, "%08zu ", i);
    std::string row = line;
    for (std::size_t k = row.size(); k < 63; ++k) row += static_cast<char>('a' + (i + k) % 26);
    text += row + "\n";
  }
  return text;
}

// 256 KiB of every byte value, zeros among them, in a pattern that does not repeat every 256.
std::string longBinary() {
  std::string bytes(256 * 1024, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  return bytes;
}

std::string utf16le(const std::string& ascii) {
  std::string out(ascii.size() * 2, '\0');
  for (std::size_t i = 0; i < ascii.size(); ++i) out[2 * i] = ascii[i];
  return out;
}

SQLPOINTER token(std::uintptr_t value) { return reinterpret_cast<SQLPOINTER>(value); }

// A marker of an INSERT into the long table, bound at execution: the column it fills, its types
// and the length of its value. The length is given as SQL_LEN_DATA_AT_EXEC(length) to a driver
// that needs it before the data, and to every driver when always.
struct Marker {
  const char* column;
  SQLSMALLINT cType;
  SQLSMALLINT sqlType;
  SQLLEN length;
  bool always = false;
};

std::optional<bool> paramDataClaimed(CheckRun& run) {
  return claimsFunction(run, SQL_API_SQLPARAMDATA, "SQL_API_SQLPARAMDATA");
}

// What every check of parameters at execution starts with: the long table made, the INSERT of
// row id prepared with its markers bound at execution, and SQLExecute answering SQL_NEED_DATA;
// then the dialogue of SQLParamData and SQLPutData. The binding's length indicators live here.
class AtExecution {
 public:
  AtExecution(CheckRun& run, int id, const std::vector<Marker>& markers)
      : run_(run), claimed_(paramDataClaimed(run)), table_(run, longTable, longColumns(run)) {
    if (!table_.created()) return;
    statement_.emplace(run_);
    if (!*statement_) return;
    const auto needs = infoText(run_, SQL_NEED_LONG_DATA_LEN, "SQL_NEED_LONG_DATA_LEN");
    const bool needsLength = needs && *needs == "Y";
    std::string columns = "id";
    std::string values = std::to_string(id);
    for (const Marker& marker : markers) {
      columns += std::string(", ") + marker.column;
      values += ", ?";
    }
    if (!succeeded(statement_->prepare(std::string("INSERT INTO ") + longTable + " (" + columns +
                                       ") VALUES (" + values + ")"))) {
      run_.error("the insert could not be prepared: " + run_.lastDescription());
      return;
    }
    for (std::size_t i = 0; i < markers.size(); ++i) {
      const Marker& marker = markers[i];
      const bool given = marker.always || needsLength;
      if (!bind(static_cast<SQLUSMALLINT>(i + 1), marker.cType, marker.sqlType,
                given ? std::optional<SQLLEN>(marker.length) : std::nullopt))
        return;
    }
    ready_ = executeNeedingData();
  }
  AtExecution(const AtExecution&) = delete;
  AtExecution& operator=(const AtExecution&) = delete;

  // False when a step failed; the run then has its verdict.
  explicit operator bool() const { return ready_; }
  CheckStatement& statement() { return *statement_; }

  // SQLExecute, which must ask for the data; the verdict when it does not (the driver without
  // SQLParamData declines).
  bool executeNeedingData() {
    const SQLRETURN rc = statement_->execute();
    if (rc == SQL_NEED_DATA) return true;
    const std::string denied =
        claimed_ && !*claimed_ ? " (SQLGetFunctions denies SQLParamData)" : std::string();
    if (declinedHonestly(run_))
      run_.unsupported("parameters at execution refused: " + run_.lastDescription() + denied);
    else
      run_.fault("SQLExecute with a marker bound at execution: " + run_.lastDescription() +
                 ", expected SQL_NEED_DATA" + denied);
    return false;
  }
  // SQLParamData; the token it names (0 when it named none).
  SQLRETURN paramData(std::uintptr_t& named) {
    GuardedValue<SQLPOINTER> value;
    const SQLRETURN rc = run_.call("SQLParamData", SQL_HANDLE_STMT, statement_->get(),
                                   [&] { return SQLParamData(statement_->get(), value.get()); });
    if (!value.overrunText().empty()) run_.fault("SQLParamData " + value.overrunText());
    named = value.untouched() ? 0 : reinterpret_cast<std::uintptr_t>(value.value());
    if (rc == SQL_NEED_DATA)
      run_.note("SQLParamData named the marker of token " + std::to_string(named));
    return rc;
  }
  // The first SQLParamData, which must name a marker; false with the fault when it does not.
  bool firstMarker() {
    std::uintptr_t named = 0;
    if (paramData(named) == SQL_NEED_DATA) return true;
    run_.fault("SQLParamData: " + run_.lastDescription() + ", expected SQL_NEED_DATA");
    return false;
  }
  SQLRETURN putData(const void* data, SQLLEN length, const std::string& what) {
    return run_.call("SQLPutData(" + what + ", " + std::to_string(length) + ")", SQL_HANDLE_STMT,
                     statement_->get(), [&] {
                       return SQLPutData(statement_->get(), const_cast<void*>(data), length);
                     });
  }
  SQLRETURN cancel() {
    return run_.call("SQLCancel", SQL_HANDLE_STMT, statement_->get(),
                     [&] { return SQLCancel(statement_->get()); });
  }

 private:
  // Binds marker number at execution with token number; total given makes it
  // SQL_LEN_DATA_AT_EXEC(total). False with the verdict when the binding is refused.
  bool bind(SQLUSMALLINT number, SQLSMALLINT cType, SQLSMALLINT sqlType,
            std::optional<SQLLEN> total) {
    SQLLEN& indicator = indicators_[number - 1];
    indicator = total ? SQL_LEN_DATA_AT_EXEC(*total) : SQL_DATA_AT_EXEC;
    const std::string how = total ? "SQL_LEN_DATA_AT_EXEC(" + std::to_string(*total) + ")"
                                  : std::string("SQL_DATA_AT_EXEC");
    if (succeeded(run_.call("SQLBindParameter(" + std::to_string(number) + ", " + how + ")",
                            SQL_HANDLE_STMT, statement_->get(), [&] {
                              return SQLBindParameter(statement_->get(), number, SQL_PARAM_INPUT,
                                                      cType, sqlType, total ? *total : 100000, 0,
                                                      token(number), 0, &indicator);
                            })))
      return true;
    run_.fault("SQLBindParameter(" + how + "): " + run_.lastDescription());
    return false;
  }

  CheckRun& run_;
  std::optional<bool> claimed_;
  ScratchTable table_;
  // Declared after the table, so that it is freed before the table is dropped.
  std::optional<CheckStatement> statement_;
  bool ready_ = false;
  SQLLEN indicators_[4] = {};
};

// A text marker of column t.
Marker textMarker(SQLLEN length) { return {"t", SQL_C_CHAR, SQL_LONGVARCHAR, length}; }

// The pieces of one marker's value; an empty list sends SQL_NULL_DATA.
struct Pieces {
  std::vector<std::string> parts;
  bool lastNts = false;  // the last piece's length given as SQL_NTS
};

// Sends each marker's pieces as SQLParamData names it (in whatever order the driver asks);
// false with the verdict when the dialogue breaks.
bool sendPieces(CheckRun& run, AtExecution& execution, const std::vector<Pieces>& markers) {
  std::vector<bool> sent(markers.size(), false);
  for (std::size_t round = 0; round <= markers.size(); ++round) {
    std::uintptr_t named = 0;
    const SQLRETURN rc = execution.paramData(named);
    if (rc != SQL_NEED_DATA) {
      const bool all = std::all_of(sent.begin(), sent.end(), [](bool b) { return b; });
      if (succeeded(rc) && all) return true;
      run.fault("SQLParamData: " + run.lastDescription() +
                (all ? " after the last piece" : ", but a marker's data was not sent yet"));
      return false;
    }
    if (named < 1 || named > markers.size() || sent[named - 1]) {
      run.fault("SQLParamData named token " + std::to_string(named) + ", not one of the " +
                std::to_string(markers.size()) + " markers still waiting");
      return false;
    }
    sent[named - 1] = true;
    const Pieces& pieces = markers[named - 1];
    if (pieces.parts.empty()) {
      if (!succeeded(execution.putData(nullptr, SQL_NULL_DATA, "NULL"))) {
        run.fault("SQLPutData(SQL_NULL_DATA): " + run.lastDescription());
        return false;
      }
      continue;
    }
    for (std::size_t i = 0; i < pieces.parts.size(); ++i) {
      const std::string& part = pieces.parts[i];
      const bool nts = pieces.lastNts && i + 1 == pieces.parts.size();
      const SQLLEN length = nts ? SQL_NTS : static_cast<SQLLEN>(part.size());
      if (!succeeded(execution.putData(
              part.c_str(), length,
              "piece " + std::to_string(i + 1) + " of token " + std::to_string(named)))) {
        run.fault("SQLPutData piece " + std::to_string(i + 1) + ": " + run.lastDescription());
        return false;
      }
    }
  }
  run.fault("SQLParamData asked for more markers than the statement has");
  return false;
}

// Column 'column' of row id read as SQL_C_BINARY into a buffer large enough; nullopt with the
// verdict when it cannot be read.
std::optional<Cell> readBinary(CheckRun& run, const std::string& column, int id,
                               std::size_t capacity) {
  CheckStatement statement(run);
  if (!statement) return std::nullopt;
  if (!succeeded(statement.execDirect("SELECT " + column + " FROM " + longTable +
                                      " WHERE id = " + std::to_string(id))) ||
      !succeeded(statement.fetch())) {
    run.error("reading the row back failed: " + run.lastDescription());
    return std::nullopt;
  }
  GuardedBuffer value(capacity);
  GuardedValue<SQLLEN> indicator;
  const SQLRETURN rc = run.call("SQLGetData(1, SQL_C_BINARY, " + std::to_string(capacity) + ")",
                                SQL_HANDLE_STMT, statement.get(), [&] {
                                  return SQLGetData(statement.get(), 1, SQL_C_BINARY, value.data(),
                                                    value.length(), indicator.get());
                                });
  const std::string broken = value.overrunText() + indicator.overrunText();
  if (!broken.empty()) {
    run.fault("SQLGetData(SQL_C_BINARY) " + broken);
    return std::nullopt;
  }
  const SQLLEN length = indicator.value();
  if (!succeeded(rc)) {
    run.fault("SQLGetData(SQL_C_BINARY): " + run.lastDescription());
    return std::nullopt;
  }
  statement.closeCursor();
  if (length == SQL_NULL_DATA) return Cell{};
  if (length < 0 || static_cast<std::size_t>(length) > capacity) {
    run.fault("SQLGetData(SQL_C_BINARY) gave length " + std::to_string(length) +
              " for a value that fits " + std::to_string(capacity) + " bytes");
    return std::nullopt;
  }
  return Cell(
      std::string(reinterpret_cast<const char*>(value.bytes()), static_cast<std::size_t>(length)));
}

std::optional<Cell> readText(CheckRun& run, int id) {
  CheckStatement statement(run);
  if (!statement) return std::nullopt;
  const ScalarRead read =
      readScalar(run, statement.get(),
                 std::string("SELECT t FROM ") + longTable + " WHERE id = " + std::to_string(id));
  if (run.decided()) return std::nullopt;
  if (!read.ok) {
    run.error("reading the row back failed: " + read.failure);
    return std::nullopt;
  }
  return read.value;
}

// A value read back as the evidence shows it: quoted, or NULL.
std::string shownCell(const Cell& cell) { return cell ? "\"" + *cell + "\"" : std::string("NULL"); }

void textAtExecution(CheckRun& run) {
  AtExecution execution(run, 1, {textMarker(24)});
  if (!execution) return;
  const Pieces text{{"kalvar ", "data at ", "execution"}, true};
  if (!sendPieces(run, execution, {text})) return;
  const auto stored = readText(run, 1);
  if (!stored) return;
  const std::string expected = "kalvar data at execution";
  if (*stored != expected)
    return run.fault("stored " + shownCell(*stored) + " from the pieces of \"" + expected + "\"");
  run.pass("three pieces (the last SQL_NTS) stored as \"" + expected + "\"");
}

void textAndBinaryAtExecution(CheckRun& run) {
  const std::string binary = longBinary().substr(0, 1000);
  AtExecution execution(
      run, 2,
      {textMarker(11),
       {"b", SQL_C_BINARY, SQL_LONGVARBINARY, static_cast<SQLLEN>(binary.size()), true}});
  if (!execution) return;
  const Pieces text{{"two ", "markers"}, false};
  const Pieces bytes{{binary.substr(0, 300), binary.substr(300, 1), binary.substr(301)}, false};
  if (!sendPieces(run, execution, {text, bytes})) return;
  const auto storedText = readText(run, 2);
  if (!storedText) return;
  const auto storedBinary = readBinary(run, "b", 2, 2000);
  if (!storedBinary) return;
  if (*storedText != std::string("two markers"))
    return run.fault("the text marker stored " + shownCell(*storedText));
  if (!*storedBinary || **storedBinary != binary)
    return run.fault("the binary marker stored " +
                     (*storedBinary
                          ? std::to_string((*storedBinary)->size()) + " bytes (" +
                                hexBytes((*storedBinary)->data(), (*storedBinary)->size()) + ")"
                          : std::string("NULL")) +
                     ", sent 1000 bytes (" + hexBytes(binary.data(), binary.size()) + ")");
  run.pass(
      "each token named once; the text and 1000 bytes with zeros (three pieces, "
      "SQL_LEN_DATA_AT_EXEC) stored as sent");
}

void nullAtExecution(CheckRun& run) {
  AtExecution execution(run, 3, {textMarker(0)});
  if (!execution) return;
  if (!sendPieces(run, execution, {Pieces{}})) return;
  const auto stored = readText(run, 3);
  if (!stored) return;
  if (*stored) return run.fault("SQL_NULL_DATA sent, \"" + **stored + "\" stored");
  run.pass("SQLPutData(SQL_NULL_DATA) stored NULL");
}

// What an out-of-sequence call answers while the statement waits for data.
void sequenceWhileNeedingData(CheckRun& run) {
  AtExecution execution(run, 4, {textMarker(4)});
  if (!execution) return;
  CheckStatement& statement = execution.statement();
  std::vector<std::string> seen;
  const auto expectSequenceError = [&](const std::string& what, SQLRETURN rc) {
    if (rc == SQL_ERROR && hasState(run, "HY010")) {
      seen.push_back(what + " HY010" + answeredBy(run));
      return true;
    }
    run.fault(what + ": " + run.lastDescription() + answeredBy(run) + ", expected HY010");
    execution.cancel();
    return false;
  };
  if (!expectSequenceError("SQLPutData before SQLParamData",
                           execution.putData("x", 1, "before SQLParamData")))
    return;
  const std::string other = "SELECT id FROM " + std::string(longTable);
  if (!expectSequenceError("SQLExecDirect while data is needed", statement.execDirect(other)))
    return;
  std::uintptr_t named = 0;
  if (execution.paramData(named) != SQL_NEED_DATA) {
    run.fault("SQLParamData after the refused calls: " + run.lastDescription());
    return;
  }
  if (!expectSequenceError("SQLFetch while data is needed", statement.fetch())) return;
  if (!expectSequenceError("SQLParamData again before SQLPutData", execution.paramData(named)))
    return;
  if (!succeeded(execution.putData("late", 4, "the value")))
    return run.fault("SQLPutData after SQLParamData: " + run.lastDescription());
  if (!succeeded(execution.paramData(named)))
    return run.fault("SQLParamData after the value: " + run.lastDescription());
  const auto stored = readText(run, 4);
  if (!stored) return;
  if (*stored != std::string("late"))
    return run.fault("stored " + shownCell(*stored) + " after the refused calls, sent \"late\"");
  std::string text;
  for (const std::string& line : seen) text += (text.empty() ? "" : "; ") + line;
  run.pass(text + "; the value then stored");
}

void cancelWhileNeedingData(CheckRun& run) {
  AtExecution execution(run, 5, {textMarker(5)});
  if (!execution || !execution.firstMarker()) return;
  if (!succeeded(execution.putData("stale", 5, "a piece")))
    return run.fault("SQLPutData: " + run.lastDescription());
  if (!succeeded(execution.cancel()))
    return run.fault("SQLCancel while data is needed: " + run.lastDescription());
  const auto rows = readRows(run, std::string("SELECT id FROM ") + longTable, 1);
  if (!rows) return;
  if (!rows->empty())
    return run.fault("SQLCancel while data was needed, yet " + std::to_string(rows->size()) +
                     " row stored");
  // Back in the prepared state: it executes again and asks for the data anew.
  if (!execution.executeNeedingData()) return;
  if (!sendPieces(run, execution, {Pieces{{"again"}, false}})) return;
  const auto stored = readText(run, 5);
  if (!stored) return;
  if (*stored != std::string("again"))
    return run.fault("after SQLCancel and a new SQLExecute, stored " + shownCell(*stored));
  run.pass("SQLCancel ended the execution (nothing stored); SQLExecute asked for the data again");
}

// A SQLPutData the reference refuses while the marker waits for its data: what is sent, after
// an ordinary piece of the same marker or none, and the states that say the refusal.
struct RefusedPiece {
  int id;
  bool pieceBefore;
  const void* data;
  SQLLEN length;
  const char* shown;
  std::vector<const char*> states;
  const char* what;      // the call as the fault names it
  const char* expected;  // what the reference gives instead
};

void refusedPiece(CheckRun& run, const RefusedPiece& c) {
  AtExecution execution(run, c.id, {textMarker(3)});
  if (!execution || !execution.firstMarker()) return;
  if (c.pieceBefore && !succeeded(execution.putData("abc", 3, "a piece")))
    return run.fault("SQLPutData: " + run.lastDescription());
  const SQLRETURN rc = execution.putData(c.data, c.length, c.shown);
  const bool refused =
      rc == SQL_ERROR && std::any_of(c.states.begin(), c.states.end(),
                                     [&](const char* state) { return hasState(run, state); });
  const std::string seen = run.lastDescription() + answeredBy(run);
  execution.cancel();
  if (refused) return run.pass(seen);
  run.fault(std::string(c.what) + ": " + seen + ", " + c.expected);
}

void putDataInvalidLength(CheckRun& run) {
  refusedPiece(run, {6,
                     false,
                     "abc",
                     -7,
                     "\"abc\"",
                     {"HY090"},
                     "SQLPutData with StrLen_or_Ind -7",
                     "expected HY090"});
}

// The function's page names HY020, the statement transitions HY011: either says it.
void nullAfterPieces(CheckRun& run) {
  refusedPiece(run, {7,
                     true,
                     nullptr,
                     SQL_NULL_DATA,
                     "NULL",
                     {"HY020", "HY011"},
                     "SQLPutData(SQL_NULL_DATA) after a piece of the same marker",
                     "expected HY020 (Attempt to concatenate a null value)"});
}

void bindInvalidBufferLength(CheckRun& run) {
  CheckStatement statement(run);
  if (!statement) return;
  char value[8] = "abc";
  SQLLEN length = 3;
  const SQLRETURN rc = run.call(
      "SQLBindParameter(1, SQL_C_CHAR, BufferLength -1)", SQL_HANDLE_STMT, statement.get(), [&] {
        return SQLBindParameter(statement.get(), 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 8, 0,
                                value, -1, &length);
      });
  if (rc == SQL_ERROR && hasState(run, "HY090")) return run.pass("HY090" + answeredBy(run));
  run.fault("SQLBindParameter with BufferLength -1: " + run.lastDescription() + ", expected HY090");
}

// Stores the long text (row 1, column t) and the long binary (row 1, column b) through bound
// parameters; false with the run's verdict when that fails.
bool storeLongValues(CheckRun& run, const std::string& text, const std::string& binary) {
  CheckStatement statement(run);
  if (!statement) return false;
  if (!succeeded(statement.prepare(std::string("INSERT INTO ") + longTable +
                                   " (id, t, b) VALUES (1, ?, ?)"))) {
    run.error("the insert could not be prepared: " + run.lastDescription());
    return false;
  }
  SQLLEN textLength = static_cast<SQLLEN>(text.size());
  SQLLEN binaryLength = static_cast<SQLLEN>(binary.size());
  run.call("SQLBindParameter(1, SQL_C_CHAR, SQL_LONGVARCHAR)", SQL_HANDLE_STMT, statement.get(),
           [&] {
             return SQLBindParameter(statement.get(), 1, SQL_PARAM_INPUT, SQL_C_CHAR,
                                     SQL_LONGVARCHAR, text.size(), 0,
                                     const_cast<char*>(text.data()), textLength, &textLength);
           });
  run.call("SQLBindParameter(2, SQL_C_BINARY, SQL_LONGVARBINARY)", SQL_HANDLE_STMT, statement.get(),
           [&] {
             return SQLBindParameter(statement.get(), 2, SQL_PARAM_INPUT, SQL_C_BINARY,
                                     SQL_LONGVARBINARY, binary.size(), 0,
                                     const_cast<char*>(binary.data()), binaryLength, &binaryLength);
           });
  if (!succeeded(statement.execute())) {
    run.error("the long values could not be stored: " + run.lastDescription());
    return false;
  }
  return true;
}

// Reads column 1 of the current row as cType in pieces of pieceBytes and holds each piece to the
// reference: 01004 and a length of what is left (or SQL_NO_TOTAL) while more is to come, the
// buffer full (less the terminator of unit bytes), SQL_SUCCESS on the last, then SQL_NO_DATA; the
// pieces joined are the value. A non-empty expectations list accepts any of its values. Binary
// data read as characters fills the buffer with whole bytes only, two digits each: of an even
// buffer the last byte stays unused.
void readInPieces(CheckRun& run, SQLHSTMT statement, SQLSMALLINT cType, const char* typeName,
                  std::size_t pieceBytes, std::size_t unit,
                  const std::vector<std::string>& expectations, bool hexDigitPairs = false) {
  GuardedBuffer buffer(pieceBytes);
  std::string joined;
  std::optional<std::size_t> total;  // the length the first piece gave, unless SQL_NO_TOTAL
  bool ended = false;
  const std::size_t room = hexDigitPairs ? (pieceBytes - unit) / 2 * 2 : pieceBytes - unit;
  std::size_t longest = 0;
  for (const std::string& expected : expectations) longest = std::max(longest, expected.size());
  const std::size_t limit = longest / room + 4;
  int piece = 0;
  for (; piece < static_cast<int>(limit); ++piece) {
    buffer.reset();
    GuardedValue<SQLLEN> indicator;
    const std::string what = std::string(typeName) + " piece " + std::to_string(piece + 1);
    const SQLRETURN rc = run.call(
        "SQLGetData(1, " + std::string(typeName) + ", " + std::to_string(pieceBytes) + ")",
        SQL_HANDLE_STMT, statement, [&] {
          return SQLGetData(statement, 1, cType, buffer.data(), buffer.length(), indicator.get());
        });
    if (buffer.overrun() != 0) return run.fault(what + ": " + buffer.overrunText());
    if (!indicator.overrunText().empty())
      return run.fault(what + ": the length/indicator: " + indicator.overrunText());
    const SQLLEN length = indicator.value();
    if (rc == SQL_NO_DATA) {
      if (!ended)
        return run.fault(what + ": SQL_NO_DATA before a piece ended the value with SQL_SUCCESS");
      break;
    }
    if (ended)
      return run.fault(what + ": " + run.lastDescription() +
                       " after the last piece, expected SQL_NO_DATA");
    if (!succeeded(rc)) {
      if (piece == 0 && cType == SQL_C_WCHAR) {
        // A driver converts the SQL types it has to every C type of the tables: its 07006 is no
        // decline. For a driver without W entry points the driver manager may convert as well,
        // so there the refusal is nobody's fault alone.
        const std::string refused = run.lastDescription();
        const bool declined = hasState(run, "HYC00") || hasState(run, "HY003");
        const bool restricted = hasState(run, "07006");
        if (declined) return run.unsupported("SQL_C_WCHAR refused: " + refused);
        if (restricted) {
          const auto wide = driverExports(run, "SQLGetInfoW");
          if (run.decided()) return;
          if (!wide || !*wide)
            return run.unsupported("SQL_C_WCHAR refused by a driver without W entry points: " +
                                   refused);
          return run.fault(what + ": " + refused +
                           " from a driver with W entry points, for character data");
        }
      }
      return run.fault(what + ": " + run.lastDescription());
    }
    if (length == SQL_NULL_DATA) return run.fault(what + ": SQL_NULL_DATA for the long value");
    if (length != SQL_NO_TOTAL && length < 0)
      return run.fault(what + ": length " + std::to_string(length));
    if (piece == 0 && length != SQL_NO_TOTAL) total = static_cast<std::size_t>(length);
    if (total && length != SQL_NO_TOTAL &&
        static_cast<std::size_t>(length) + joined.size() != *total)
      return run.fault(what + ": length " + std::to_string(length) + " after " +
                       std::to_string(joined.size()) + " bytes of " + std::to_string(*total) +
                       ", expected the bytes still to come");
    const bool more = rc == SQL_SUCCESS_WITH_INFO && hasState(run, "01004");
    std::size_t bytes = 0;
    if (unit == 0) {
      // Binary data has no terminator: the last piece's length is the only way to its end.
      if (!more && length == SQL_NO_TOTAL)
        return run.fault(what +
                         ": SQL_NO_TOTAL for the last piece, whose bytes the "
                         "application cannot then tell");
      bytes = more ? pieceBytes : static_cast<std::size_t>(length);
      if (bytes > pieceBytes)
        return run.fault(what + ": length " + std::to_string(length) +
                         " with SQL_SUCCESS, more than the buffer of " +
                         std::to_string(pieceBytes));
    } else {
      const auto end = buffer.terminator(unit);
      if (!end) return run.fault(what + ": no terminator within " + std::to_string(pieceBytes));
      bytes = *end * unit;
      if (more && bytes != room)
        return run.fault(what + ": " + std::to_string(bytes) +
                         " bytes before the terminator, expected " +
                         (hexDigitPairs ? "the digits of whole bytes filling the buffer ("
                                        : "the buffer full (") +
                         std::to_string(room) + "): " + hexBytes(buffer.bytes(), pieceBytes, 8));
      if (!more && length != SQL_NO_TOTAL && static_cast<std::size_t>(length) != bytes)
        return run.fault(what + ": length " + std::to_string(length) + " with SQL_SUCCESS, " +
                         std::to_string(bytes) + " bytes before the terminator");
    }
    // A warning other than 01004 leaves the piece the last one.
    if (!more && rc != SQL_SUCCESS) run.note(what + ": " + run.lastDescription());
    joined.append(reinterpret_cast<const char*>(buffer.bytes()), bytes);
    if (!more) ended = true;
  }
  if (!ended)
    return run.fault(std::string(typeName) + ": no last piece after " + std::to_string(piece) +
                     " pieces");
  for (const std::string& expected : expectations)
    if (joined == expected)
      return run.pass(std::string(typeName) + ": " + std::to_string(joined.size()) + " bytes in " +
                      std::to_string(piece) + " pieces of " + std::to_string(pieceBytes) +
                      (total ? ", lengths counting down" : ", lengths SQL_NO_TOTAL") +
                      ", 01004 until the last, then SQL_NO_DATA; joined equal");
  const std::string& expected = expectations.front();
  std::size_t at = 0;
  while (at < joined.size() && at < expected.size() && joined[at] == expected[at]) ++at;
  const std::size_t from = std::min(at, joined.size());
  const std::size_t wanted = std::min(at, expected.size());
  run.fault(std::string(typeName) + ": the pieces join to " + std::to_string(joined.size()) +
            " bytes, the value has " + std::to_string(expected.size()) +
            "; first difference at byte " + std::to_string(at) + ": " +
            hexBytes(joined.data() + from, joined.size() - from, 8) + " where the value has " +
            hexBytes(expected.data() + wanted, expected.size() - wanted, 8));
}

// The bytes as hexadecimal digits, two a byte, in upper or lower case.
std::string hexDigits(const std::string& bytes, bool upperCase) {
  const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char byte : bytes) {
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
  }
  return out;
}

// Which long value is read, and as what.
enum class LongRead { textAsChar, textAsWchar, textAsBinary, binaryAsBinary, binaryAsChar };

void longRead(CheckRun& run, LongRead what) {
  ScratchTable table(run, longTable, longColumns(run));
  if (!table.created()) return;
  const std::string text = megabyteText();
  const std::string binary = longBinary();
  if (!storeLongValues(run, text, binary)) return;
  const bool ofBinary = what == LongRead::binaryAsBinary || what == LongRead::binaryAsChar;
  CheckStatement statement(run);
  if (!statement) return;
  if (!succeeded(statement.execDirect(std::string("SELECT ") + (ofBinary ? "b" : "t") + " FROM " +
                                      longTable)) ||
      !succeeded(statement.fetch()))
    return run.error("the long value could not be read: " + run.lastDescription());
  switch (what) {
    case LongRead::textAsChar:
      return readInPieces(run, statement.get(), SQL_C_CHAR, "SQL_C_CHAR", 65536, 1, {text});
    case LongRead::textAsWchar:
      return readInPieces(run, statement.get(), SQL_C_WCHAR, "SQL_C_WCHAR", 65536, 2,
                          {utf16le(text)});
    case LongRead::textAsBinary:
      // The bytes of the data as the driver holds them: one byte a character, or UTF-16.
      return readInPieces(run, statement.get(), SQL_C_BINARY, "SQL_C_BINARY", 65536, 0,
                          {text, utf16le(text)});
    case LongRead::binaryAsBinary:
      return readInPieces(run, statement.get(), SQL_C_BINARY, "SQL_C_BINARY", 65536, 0, {binary});
    case LongRead::binaryAsChar:
      return readInPieces(run, statement.get(), SQL_C_CHAR, "SQL_C_CHAR", 65536, 1,
                          {hexDigits(binary, true), hexDigits(binary, false)}, true);
  }
}

void longTextAsChar(CheckRun& run) { longRead(run, LongRead::textAsChar); }
void longTextAsWchar(CheckRun& run) { longRead(run, LongRead::textAsWchar); }
void longTextAsBinary(CheckRun& run) { longRead(run, LongRead::textAsBinary); }
void longBinaryAsBinary(CheckRun& run) { longRead(run, LongRead::binaryAsBinary); }
void longBinaryAsChar(CheckRun& run) { longRead(run, LongRead::binaryAsChar); }

}  // namespace

CheckGroup longdataGroup() {
  return {
      "longdata",
      "Data at execution and long data in pieces",
      {
          {"textAtExecution",
           "SQLParamData, SQLPutData: a marker bound with SQL_DATA_AT_EXEC makes SQLExecute "
           "answer SQL_NEED_DATA; SQLParamData names its token; the pieces sent with SQLPutData "
           "(the last SQL_NTS) are stored as one value",
           textAtExecution},
          {"textAndBinaryAtExecution",
           "SQLParamData: with two markers at execution each token is named once; "
           "SQL_LEN_DATA_AT_EXEC(n) binary data with zero bytes, in pieces, is stored as sent",
           textAndBinaryAtExecution},
          {"nullAtExecution", "SQLPutData: StrLen_or_Ind SQL_NULL_DATA stores NULL",
           nullAtExecution},
          {"sequenceWhileNeedingData",
           "Statement transitions: SQLPutData before SQLParamData, SQLParamData twice without "
           "SQLPutData, and another execution or SQLFetch while data is needed give HY010; the "
           "statement then takes its data",
           sequenceWhileNeedingData},
          {"cancelWhileNeedingData",
           "SQLCancel: while data is needed it ends the execution; the statement is back in its "
           "prepared state",
           cancelWhileNeedingData},
          {"putDataInvalidLength",
           "SQLPutData: StrLen_or_Ind below 0 and not SQL_NTS or SQL_NULL_DATA gives HY090",
           putDataInvalidLength},
          {"nullAfterPieces",
           "SQLPutData: SQL_NULL_DATA after data was sent for the same marker gives HY020 "
           "(Attempt to concatenate a null value; HY011 in the statement transitions)",
           nullAfterPieces},
          {"bindInvalidBufferLength", "SQLBindParameter: BufferLength below 0 gives HY090",
           bindInvalidBufferLength},
          {"longTextAsChar",
           "SQLGetData: 1 MiB of text in pieces as SQL_C_CHAR: each piece fills the buffer less "
           "the terminator with 01004 and the length still to come (or SQL_NO_TOTAL), the last "
           "SQL_SUCCESS, then SQL_NO_DATA; the pieces make the value",
           longTextAsChar},
          {"longTextAsWchar",
           "SQLGetData: the same text in pieces as SQL_C_WCHAR (UTF-16); a driver converts the "
           "SQL types it supports to every C type of the tables, so a driver with W entry points "
           "gives no 07006 (for one without, the driver manager may convert)",
           longTextAsWchar},
          {"longTextAsBinary",
           "SQLGetData: the same text in pieces as SQL_C_BINARY: buffers full, no terminator",
           longTextAsBinary},
          {"longBinaryAsBinary",
           "SQLGetData: 256 KiB of binary data with zero bytes in pieces as SQL_C_BINARY",
           longBinaryAsBinary},
          {"longBinaryAsChar",
           "SQLGetData, SQL to C binary: the same binary data as SQL_C_CHAR, two hexadecimal "
           "digits a byte, in terminated pieces with lengths in digits; a byte's digits are never "
           "split, so the last byte of an even buffer stays unused",
           longBinaryAsChar},
      },
  };
}

}  // namespace kalvar::conformance
