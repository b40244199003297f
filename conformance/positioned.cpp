// Cursor names and positioned work: SQLSetCursorName's rules and SQLGetCursorName's buffers,
// UPDATE/DELETE ... WHERE CURRENT OF after a block fetch, SQLSetPos on every row of a rowset,
// a read-only cursor that refuses changes, bookmarks and SQLBulkOperations. Each check works on a
// scratch table of its own; a claim is read from SQLGetInfo for the cursor type in effect.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "conformance/checksteps.h"
#include "conformance/groups.h"

namespace kalvar::conformance {

namespace {

const char* const tableName = "kalvar_c_positioned";
const char* const tableColumns = "id INTEGER NOT NULL, v VARCHAR(20), PRIMARY KEY (id)";
constexpr int tableRows = 9;
const char* const selectRows = "SELECT id, v FROM kalvar_c_positioned ORDER BY id";
// A cursor name of the check's own: unquoted (a quoted one breaks some drivers' own handling),
// within the 18 characters the reference recommends.
const char* const cursorName = "kalvar_c_cur";

std::string valueOf(int id) { return "r" + std::to_string(id); }
std::string rowOf(int id, const std::string& value) { return std::to_string(id) + "|" + value; }

std::vector<std::string> originalRows() {
  std::vector<std::string> rows;
  for (int id = 1; id <= tableRows; ++id) rows.push_back(rowOf(id, valueOf(id)));
  return rows;
}

std::string joined(const std::vector<std::string>& items, const char* separator = ", ") {
  std::string text;
  for (const auto& item : items) text += (text.empty() ? "" : separator) + item;
  return text;
}

// The table's rows as the evidence shows them.
std::string tableText(const std::vector<std::string>& rows) {
  return rows.empty() ? std::string("empty") : joined(rows);
}

bool makeTable(CheckRun& run, ScratchTable& table) {
  if (!table.created()) return false;
  for (int id = 1; id <= tableRows; ++id)
    if (!table.run("INSERT INTO " + table.name() + " (id, v) VALUES (" + std::to_string(id) +
                   ", '" + valueOf(id) + "')")) {
      run.error("cannot fill " + table.name() + ": " + table.failure());
      return false;
    }
  return true;
}

// The table as "id|v" lines in key order; nullopt with the run's verdict when it cannot be read.
std::optional<std::vector<std::string>> tableNow(CheckRun& run) {
  const auto rows = readRows(run, selectRows, 2);
  if (!rows) return std::nullopt;
  std::vector<std::string> lines;
  for (const Row& row : *rows)
    lines.push_back((row[0] ? *row[0] : "NULL") + "|" + (row[1] ? *row[1] : "NULL"));
  return lines;
}

bool refusedAsUnsupported(const std::string& state) { return state == "HYC00" || state == "IM001"; }

// --- Cursor names ------------------------------------------------------------------------------

SQLRETURN setName(CheckRun& run, SQLHSTMT statement, const std::string& name) {
  return run.call("SQLSetCursorName(\"" + name + "\", SQL_NTS)", SQL_HANDLE_STMT, statement, [&] {
    return SQLSetCursorName(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(name.c_str())),
                            SQL_NTS);
  });
}

// One SQLGetCursorName into a guarded buffer of size bytes (a NULL buffer for size 0).
struct NameRead {
  SQLRETURN rc = SQL_ERROR;
  std::string text;           // up to the terminator
  bool terminated = false;    // a terminator within the buffer
  SQLSMALLINT length = -999;  // *NameLengthPtr
  std::string overrun;        // past the buffer or the length's two bytes
};

NameRead getName(CheckRun& run, SQLHSTMT statement, std::size_t size) {
  GuardedBuffer buffer(size == 0 ? 1 : size);
  GuardedBuffer length(sizeof(SQLSMALLINT));
  NameRead read;
  read.rc = run.call(
      "SQLGetCursorName(" + (size == 0 ? std::string("NULL, 0") : std::to_string(size)) + ")",
      SQL_HANDLE_STMT, statement, [&] {
        return SQLGetCursorName(
            statement, size == 0 ? nullptr : static_cast<SQLCHAR*>(buffer.data()),
            static_cast<SQLSMALLINT>(size), static_cast<SQLSMALLINT*>(length.data()));
      });
  if (size > 0 && buffer.overrun() != 0) read.overrun = "the name: " + buffer.overrunText();
  if (length.overrun() != 0) read.overrun += " the length: " + length.overrunText();
  std::memcpy(&read.length, length.bytes(), sizeof read.length);
  if (size > 0) {
    const auto end = buffer.terminator();
    read.terminated = end.has_value();
    read.text.assign(reinterpret_cast<const char*>(buffer.bytes()), end ? *end : size);
  }
  if (succeeded(read.rc))
    run.note("name \"" + read.text + "\", length " + std::to_string(read.length) +
             (size > 0 && !read.terminated ? ", no terminator" : ""));
  return read;
}

// A statement that could not be given a valid name: the verdict for it.
void nameRefused(CheckRun& run, const std::string& name) {
  if (refusedAsUnsupported(run.lastState()))
    return run.unsupported("SQLSetCursorName declined: " + run.lastDescription());
  run.fault("SQLSetCursorName(\"" + name +
            "\"), a valid name on a fresh statement: " + run.lastDescription());
}

void reservedPrefix(CheckRun& run) {
  CheckStatement statement(run);
  if (!statement) return;
  const std::string valid = "kalvar_c_named";
  if (!succeeded(setName(run, statement.get(), valid))) return nameRefused(run, valid);
  std::vector<std::string> wrong;
  for (const std::string name : {"SQL_CURkalvar", "SQLCURkalvar", "SQL_CUR1"}) {
    const SQLRETURN rc = setName(run, statement.get(), name);
    if (rc != SQL_ERROR || !hasState(run, "34000"))
      wrong.push_back("\"" + name + "\": " + run.lastDescription());
  }
  const NameRead read = getName(run, statement.get(), 64);
  if (!read.overrun.empty()) return run.fault("SQLGetCursorName wrote past " + read.overrun);
  if (!wrong.empty())
    return run.fault("a name with the reserved prefix was not refused with 34000: " +
                     joined(wrong, "; "));
  if (!succeeded(read.rc) || read.text != valid)
    return run.fault("after the refused names SQLGetCursorName gives \"" + read.text + "\" (" +
                     run.lastDescription() + "), expected the name set before, \"" + valid + "\"");
  run.pass("SQL_CUR… and SQLCUR… refused with 34000; the name stays \"" + valid + "\"");
}

void nameLength(CheckRun& run) {
  const auto maximum = infoUSmallInt(run, SQL_MAX_CURSOR_NAME_LEN, "SQL_MAX_CURSOR_NAME_LEN");
  if (run.decided()) return;
  if (!maximum) return run.fault("SQLGetInfo(SQL_MAX_CURSOR_NAME_LEN): " + run.lastDescription());
  CheckStatement statement(run);
  if (!statement) return;
  // A name of exactly the maximum (18, the recommended limit, where the driver names none).
  const std::size_t longest = *maximum == 0 ? 18 : *maximum;
  const auto nameOf = [](std::size_t size) {
    std::string name = "kalvar_c_";
    if (size < name.size()) return std::string(size, 'k');
    return name + std::string(size - name.size(), 'n');
  };
  const std::string whole = nameOf(longest);
  if (!succeeded(setName(run, statement.get(), whole))) return nameRefused(run, whole);
  NameRead read = getName(run, statement.get(), longest + 8);
  if (!read.overrun.empty()) return run.fault("SQLGetCursorName wrote past " + read.overrun);
  if (!succeeded(read.rc) || read.text != whole)
    return run.fault("a name of " + std::to_string(longest) + " characters reads back as \"" +
                     read.text + "\" (" + run.lastDescription() + ")");
  std::string evidence = "SQL_MAX_CURSOR_NAME_LEN " + std::to_string(*maximum) + "; a name of " +
                         std::to_string(longest) + " characters kept whole";
  if (*maximum > 0) {
    // One character more: refused (34000), or cut to the maximum with 01004.
    const std::string tooLong = nameOf(longest + 1);
    const SQLRETURN rc = setName(run, statement.get(), tooLong);
    const std::string answer = run.lastDescription();
    const bool refused = rc == SQL_ERROR && hasState(run, "34000");
    const bool cut = rc == SQL_SUCCESS_WITH_INFO && hasState(run, "01004");
    read = getName(run, statement.get(), longest + 8);
    if (!read.overrun.empty()) return run.fault("SQLGetCursorName wrote past " + read.overrun);
    if (!refused && !cut)
      return run.fault("a name of " + std::to_string(longest + 1) + " characters, over " +
                       "SQL_MAX_CURSOR_NAME_LEN " + std::to_string(*maximum) + ": " + answer +
                       ", expected 34000 or 01004; the name is then \"" + read.text + "\"");
    const std::string expected = cut ? tooLong.substr(0, longest) : whole;
    if (read.text != expected)
      return run.fault(std::string(cut ? "cut with 01004" : "refused with 34000") +
                       ", yet the name reads back as \"" + read.text + "\", expected \"" +
                       expected + "\"");
    evidence += cut ? "; one more cut to the maximum with 01004" : "; one more refused (34000)";
  }
  run.pass(evidence);
}

void duplicateName(CheckRun& run) {
  const std::string name = "kalvar_c_twice";
  CheckStatement second(run);
  if (!second) return;
  {
    CheckStatement first(run);
    if (!first) return;
    if (!succeeded(setName(run, first.get(), name))) return nameRefused(run, name);
    const SQLRETURN rc = setName(run, second.get(), name);
    if (rc != SQL_ERROR || !hasState(run, "3C000"))
      return run.fault("a second statement of the connection took the name \"" + name +
                       "\" in use: " + run.lastDescription() + ", expected 3C000");
  }
  // The first statement is freed: its name with it.
  if (!succeeded(setName(run, second.get(), name)))
    return run.fault("the name of a freed statement is still refused: " + run.lastDescription());
  const NameRead read = getName(run, second.get(), 64);
  if (!read.overrun.empty()) return run.fault("SQLGetCursorName wrote past " + read.overrun);
  if (read.text != name)
    return run.fault("SQLGetCursorName gives \"" + read.text + "\" after the name was set");
  run.pass("3C000 while another statement holds the name; free again once that one is freed");
}

void shortNameBuffer(CheckRun& run) {
  const std::string name = "kalvar_c_cursor16";  // 17 characters
  const auto size = static_cast<SQLSMALLINT>(name.size());
  CheckStatement statement(run);
  if (!statement) return;
  if (!succeeded(setName(run, statement.get(), name))) return nameRefused(run, name);
  // Buffer sizes: room for the terminator, one short, a few, only the terminator, none at all.
  const std::size_t sizes[] = {name.size() + 1, name.size(), 6, 1, 0};
  std::vector<std::string> seen;
  for (const std::size_t buffer : sizes) {
    const NameRead read = getName(run, statement.get(), buffer);
    const std::string where = "buffer of " + std::to_string(buffer) + ": ";
    if (!read.overrun.empty()) return run.fault(where + "wrote past " + read.overrun);
    if (read.length != size)
      return run.fault(where + run.lastDescription() + ", length " + std::to_string(read.length) +
                       ", expected the whole length " + std::to_string(size));
    if (buffer == 0) {
      if (!succeeded(read.rc))
        return run.fault("a NULL buffer: " + run.lastDescription() + ", expected the length");
      continue;
    }
    const bool fits = buffer > name.size();
    if (fits ? read.rc != SQL_SUCCESS
             : (read.rc != SQL_SUCCESS_WITH_INFO || !hasState(run, "01004")))
      return run.fault(where + run.lastDescription() +
                       (fits ? ", expected SQL_SUCCESS" : ", expected 01004"));
    const std::string expected = name.substr(0, buffer - 1);
    if (!read.terminated || read.text != expected)
      return run.fault(where + "holds \"" + read.text + "\"" +
                       (read.terminated ? "" : " without a terminator") + ", expected \"" +
                       expected + "\" and its terminator");
    seen.push_back(std::to_string(buffer));
  }
  run.pass("length " + std::to_string(size) + " from every buffer; 01004 and the cut name " +
           "terminated in buffers of " + joined(seen, ", ") + " but the first");
}

void generatedName(CheckRun& run) {
  ScratchTable table(run, tableName, tableColumns);
  if (!makeTable(run, table)) return;
  CheckStatement statement(run);
  if (!statement) return;
  std::string first;
  for (int round = 0; round < 2; ++round) {
    if (!succeeded(statement.execDirect(selectRows)))
      return run.error("the query failed: " + run.lastDescription());
    const NameRead read = getName(run, statement.get(), 64);
    statement.closeCursor();
    if (!read.overrun.empty()) return run.fault("SQLGetCursorName wrote past " + read.overrun);
    if (!succeeded(read.rc))
      return run.fault("no generated name after a query: " + run.lastDescription());
    if (read.text.rfind("SQL_CUR", 0) != 0 || read.text.size() > 18)
      return run.fault("the generated name \"" + read.text + "\" (" +
                       std::to_string(read.text.size()) +
                       " characters) does not begin with SQL_CUR within 18 characters");
    if (round == 0) first = read.text;
    if (round == 1 && read.text != first)
      return run.fault("the generated name changed from \"" + first + "\" to \"" + read.text +
                       "\" on the next execution of the same statement");
  }
  run.pass("\"" + first + "\", the same after the statement ran again");
}

// --- Rowsets on an updatable cursor
// ---------------------------------------------------------------

SQLINTEGER cursorAttributesInfo(SQLULEN cursorType) {
  switch (cursorType) {
    case SQL_CURSOR_STATIC:
      return SQL_STATIC_CURSOR_ATTRIBUTES1;
    case SQL_CURSOR_KEYSET_DRIVEN:
      return SQL_KEYSET_CURSOR_ATTRIBUTES1;
    case SQL_CURSOR_DYNAMIC:
      return SQL_DYNAMIC_CURSOR_ATTRIBUTES1;
  }
  return SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1;
}

const char* cursorAttributesName(SQLULEN cursorType) {
  switch (cursorType) {
    case SQL_CURSOR_STATIC:
      return "SQL_STATIC_CURSOR_ATTRIBUTES1";
    case SQL_CURSOR_KEYSET_DRIVEN:
      return "SQL_KEYSET_CURSOR_ATTRIBUTES1";
    case SQL_CURSOR_DYNAMIC:
      return "SQL_DYNAMIC_CURSOR_ATTRIBUTES1";
  }
  return "SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1";
}

// The information type of the second set of attributes of a cursor type, and its name.
std::pair<SQLUSMALLINT, const char*> cursorAttributes2(SQLULEN cursorType) {
  switch (cursorType) {
    case SQL_CURSOR_STATIC:
      return {SQL_STATIC_CURSOR_ATTRIBUTES2, "SQL_STATIC_CURSOR_ATTRIBUTES2"};
    case SQL_CURSOR_KEYSET_DRIVEN:
      return {SQL_KEYSET_CURSOR_ATTRIBUTES2, "SQL_KEYSET_CURSOR_ATTRIBUTES2"};
    case SQL_CURSOR_DYNAMIC:
      return {SQL_DYNAMIC_CURSOR_ATTRIBUTES2, "SQL_DYNAMIC_CURSOR_ATTRIBUTES2"};
  }
  return {SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2, "SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2"};
}

// The cursor a check opened: its type and concurrency as read back, and what the driver claims
// for that type.
struct Cursor {
  SQLULEN type = SQL_CURSOR_FORWARD_ONLY;
  SQLULEN concurrency = SQL_CONCUR_READ_ONLY;
  SQLUINTEGER attributes = 0;
  bool readOnlyRefused = false;  // SQL_CONCUR_READ_ONLY answered with 01S02
  std::string how;
  bool claims(SQLUINTEGER bit) const { return (attributes & bit) != 0; }
};

// A static cursor where SQL_SCROLL_OPTIONS offers one (some drivers update only through it), the
// first of LOCK, ROWVER, VALUES the driver takes without 01S02 when updatable, else read-only;
// false with the run's verdict when the cursor's attributes cannot be read.
bool prepareCursor(CheckRun& run, CheckStatement& statement, bool updatable, Cursor& cursor) {
  const auto options = infoUInteger(run, SQL_SCROLL_OPTIONS, "SQL_SCROLL_OPTIONS");
  if (run.decided()) return false;
  if (options && (*options & SQL_SO_STATIC))
    statement.setAttr(SQL_ATTR_CURSOR_TYPE, "SQL_ATTR_CURSOR_TYPE", SQL_CURSOR_STATIC);
  if (updatable) {
    for (SQLULEN concurrency : {SQL_CONCUR_LOCK, SQL_CONCUR_ROWVER, SQL_CONCUR_VALUES})
      if (succeeded(statement.setAttr(SQL_ATTR_CONCURRENCY, "SQL_ATTR_CONCURRENCY", concurrency)) &&
          !hasState(run, "01S02"))
        break;
  } else {
    statement.setAttr(SQL_ATTR_CONCURRENCY, "SQL_ATTR_CONCURRENCY", SQL_CONCUR_READ_ONLY);
    cursor.readOnlyRefused = hasState(run, "01S02");
  }
  const auto type = statement.getAttr(SQL_ATTR_CURSOR_TYPE, "SQL_ATTR_CURSOR_TYPE");
  const auto concurrency = statement.getAttr(SQL_ATTR_CONCURRENCY, "SQL_ATTR_CONCURRENCY");
  if (run.decided()) return false;
  cursor.type = type ? *type : SQL_CURSOR_FORWARD_ONLY;
  cursor.concurrency = concurrency ? *concurrency : SQL_CONCUR_READ_ONLY;
  const auto attributes =
      infoUInteger(run, static_cast<SQLUSMALLINT>(cursorAttributesInfo(cursor.type)),
                   cursorAttributesName(cursor.type));
  if (run.decided()) return false;
  cursor.attributes = attributes ? *attributes : 0;
  cursor.how = std::string(cursor.type == SQL_CURSOR_STATIC ? "static" : "forward-only") +
               " cursor, concurrency " + std::to_string(cursor.concurrency) + ", " +
               cursorAttributesName(cursor.type) + " " + std::to_string(cursor.attributes);
  return true;
}

// A rowset of three rows, id and v bound column-wise, with its row status array and rows fetched
// buffer, every array guarded. Declared before the statement it is bound to, so that it outlives
// the statement's pointers to it.
struct Rowset {
  static constexpr std::size_t size = 3;
  static constexpr std::size_t valueSize = 21;
  GuardedArray ids{size, sizeof(SQLINTEGER)};
  GuardedArray idLengths{size, sizeof(SQLLEN)};
  GuardedArray values{size, valueSize};
  GuardedArray valueLengths{size, sizeof(SQLLEN)};
  GuardedArray status{size, sizeof(SQLUSMALLINT)};
  GuardedBuffer fetched{sizeof(SQLULEN)};

  SQLINTEGER id(std::size_t slot) {
    SQLINTEGER value = 0;
    std::memcpy(&value, ids.element(slot), sizeof value);
    return value;
  }
  void setId(std::size_t slot, SQLINTEGER value, SQLLEN length) {
    std::memcpy(ids.element(slot), &value, sizeof value);
    std::memcpy(idLengths.element(slot), &length, sizeof length);
  }
  std::string value(std::size_t slot) {
    const auto* bytes = reinterpret_cast<const char*>(values.element(slot));
    return std::string(bytes, strnlen(bytes, valueSize));
  }
  void setValue(std::size_t slot, const std::string& text) {
    std::memset(values.element(slot), 0, valueSize);
    std::memcpy(values.element(slot), text.data(), std::min(text.size(), valueSize - 1));
    const SQLLEN length = SQL_NTS;
    std::memcpy(valueLengths.element(slot), &length, sizeof length);
  }
  SQLUSMALLINT statusAt(std::size_t slot) {
    SQLUSMALLINT value = 0;
    std::memcpy(&value, status.element(slot), sizeof value);
    return value;
  }
  std::vector<SQLUSMALLINT> statuses() {
    std::vector<SQLUSMALLINT> all;
    for (std::size_t slot = 0; slot < size; ++slot) all.push_back(statusAt(slot));
    return all;
  }
  std::string ids3() {
    std::string text;
    for (std::size_t slot = 0; slot < size; ++slot)
      text += (slot == 0 ? "" : ",") + std::to_string(id(slot));
    return text;
  }
  std::string overrun() const {
    const GuardedBuffer* arrays[] = {&ids, &idLengths, &values, &valueLengths, &status, &fetched};
    const char* names[] = {"ids",           "id lengths",       "values",
                           "value lengths", "row status array", "rows fetched buffer"};
    for (std::size_t i = 0; i < 6; ++i)
      if (arrays[i]->overrun() != 0) return std::string(names[i]) + ": " + arrays[i]->overrunText();
    return {};
  }
};

std::string statusName(SQLUSMALLINT status) {
  switch (status) {
    case SQL_ROW_SUCCESS:
      return "SUCCESS";
    case SQL_ROW_SUCCESS_WITH_INFO:
      return "SUCCESS_WITH_INFO";
    case SQL_ROW_ERROR:
      return "ERROR";
    case SQL_ROW_UPDATED:
      return "UPDATED";
    case SQL_ROW_DELETED:
      return "DELETED";
    case SQL_ROW_ADDED:
      return "ADDED";
    case SQL_ROW_NOROW:
      return "NOROW";
  }
  return std::to_string(status);
}

std::string statusText(const std::vector<SQLUSMALLINT>& statuses) {
  std::vector<std::string> names;
  for (SQLUSMALLINT s : statuses) names.push_back(statusName(s));
  return "[" + joined(names, ",") + "]";
}

// Executes select on statement with the rowset bound, and fetches rowsets forward; false with the
// run's verdict when that fails (the cursors group judges plain block fetches).
bool openRowset(CheckRun& run, CheckStatement& statement, Rowset& rowset, const std::string& select,
                int fetches) {
  if (!succeeded(
          statement.setAttr(SQL_ATTR_ROW_ARRAY_SIZE, "SQL_ATTR_ROW_ARRAY_SIZE", Rowset::size)) ||
      !succeeded(statement.setPointer(SQL_ATTR_ROW_STATUS_PTR, "SQL_ATTR_ROW_STATUS_PTR",
                                      rowset.status.data())) ||
      !succeeded(statement.setPointer(SQL_ATTR_ROWS_FETCHED_PTR, "SQL_ATTR_ROWS_FETCHED_PTR",
                                      rowset.fetched.data()))) {
    run.error("a rowset of " + std::to_string(Rowset::size) +
              " cannot be set up: " + run.lastDescription());
    return false;
  }
  if (!succeeded(statement.execDirect(select))) {
    run.error("the query failed: " + run.lastDescription());
    return false;
  }
  const SQLRETURN id =
      run.call("SQLBindCol(1, SQL_C_SLONG)", SQL_HANDLE_STMT, statement.get(), [&] {
        return SQLBindCol(statement.get(), 1, SQL_C_SLONG, rowset.ids.data(), 0,
                          reinterpret_cast<SQLLEN*>(rowset.idLengths.data()));
      });
  const SQLRETURN value =
      run.call("SQLBindCol(2, SQL_C_CHAR, 21)", SQL_HANDLE_STMT, statement.get(), [&] {
        return SQLBindCol(statement.get(), 2, SQL_C_CHAR, rowset.values.data(), Rowset::valueSize,
                          reinterpret_cast<SQLLEN*>(rowset.valueLengths.data()));
      });
  if (!succeeded(id) || !succeeded(value)) {
    run.error("SQLBindCol: " + run.lastDescription());
    return false;
  }
  for (int i = 0; i < fetches; ++i)
    if (!succeeded(run.call("SQLFetchScroll(SQL_FETCH_NEXT, 0)", SQL_HANDLE_STMT, statement.get(),
                            [&] { return SQLFetchScroll(statement.get(), SQL_FETCH_NEXT, 0); }))) {
      run.error("the block fetch failed: " + run.lastDescription());
      return false;
    }
  if (auto bad = rowset.overrun(); !bad.empty()) {
    run.fault("the block fetch wrote past " + bad);
    return false;
  }
  const auto first = static_cast<SQLINTEGER>((fetches - 1) * static_cast<int>(Rowset::size) + 1);
  for (std::size_t slot = 0; slot < Rowset::size; ++slot)
    if (rowset.id(slot) != first + static_cast<SQLINTEGER>(slot)) {
      run.error("the rowset holds ids " + rowset.ids3() + ", not " + std::to_string(first) + ".." +
                std::to_string(first + 2) + " (the cursors group judges block fetches)");
      return false;
    }
  run.note("rowset " + rowset.ids3() + ", status " + statusText(rowset.statuses()));
  return true;
}

SQLRETURN setPos(CheckRun& run, CheckStatement& statement, SQLSETPOSIROW row,
                 SQLUSMALLINT operation, const char* name) {
  return run.call("SQLSetPos(" + std::to_string(row) + ", " + name + ", SQL_LOCK_NO_CHANGE)",
                  SQL_HANDLE_STMT, statement.get(),
                  [&] { return SQLSetPos(statement.get(), row, operation, SQL_LOCK_NO_CHANGE); });
}

// A change asked of a cursor that took none of LOCK, ROWVER, VALUES: refusing it is the rule
// (SQLSetPos, SQLBulkOperations: HY092 under SQL_CONCUR_READ_ONLY), so a refusal only says the
// change cannot be tried here, and a success is a fault whatever else it did.
const char* const readOnlyNote =
    "through SQL_CONCUR_READ_ONLY, kept as none of LOCK, ROWVER and VALUES was taken, where the "
    "driver rejects any change (HY092)";

// --- Positioned UPDATE and DELETE -------------------------------------------------------------

struct PositionedCase {
  bool erase;
  SQLUINTEGER cursorBit;     // SQL_CA1_POSITIONED_UPDATE / _DELETE
  SQLUINTEGER statementBit;  // SQL_PS_POSITIONED_UPDATE / _DELETE
  const char* claimName;
};

void positionedChange(CheckRun& run, const PositionedCase& c) {
  ScratchTable table(run, tableName, tableColumns);
  if (!makeTable(run, table)) return;
  const auto statements = infoUInteger(run, SQL_POSITIONED_STATEMENTS, "SQL_POSITIONED_STATEMENTS");
  if (run.decided()) return;
  Rowset rowset;
  Cursor cursor;
  std::string answer;
  SQLRETURN rc = SQL_ERROR;
  int target = 4;
  {
    CheckStatement select(run);
    if (!select) return;
    if (!prepareCursor(run, select, true, cursor)) return;
    // A driver without SQLSetCursorName (IM001) is asked for the name it generated.
    std::string name = cursorName;
    const bool named = succeeded(setName(run, select.get(), name));
    if (!named && !refusedAsUnsupported(run.lastState()))
      return run.error("the cursor cannot be named: " + run.lastDescription());
    const bool forUpdate = statements && (*statements & SQL_PS_SELECT_FOR_UPDATE) != 0;
    if (!openRowset(run, select, rowset, std::string(selectRows) + (forUpdate ? " FOR UPDATE" : ""),
                    2))
      return;
    if (!named) {
      const NameRead read = getName(run, select.get(), 128);
      if (!read.overrun.empty()) return run.fault("SQLGetCursorName wrote past " + read.overrun);
      if (!succeeded(read.rc) || read.text.empty())
        return run.error("the cursor has no name: " + run.lastDescription());
      name = read.text;
    }
    // The second row of the rowset 4..6 made the current row; where SQLSetPos cannot, the current
    // row is the first of the rowset.
    if (succeeded(setPos(run, select, 2, SQL_POSITION, "SQL_POSITION")))
      target = 5;
    else
      run.note("SQLSetPos(SQL_POSITION) refused; the current row is the rowset's first, row 4");
    CheckStatement positioned(run);
    if (!positioned) return;
    const std::string sql =
        c.erase
            ? std::string("DELETE FROM ") + tableName + " WHERE CURRENT OF " + name
            : std::string("UPDATE ") + tableName + " SET v = 'changed' WHERE CURRENT OF " + name;
    rc = positioned.execDirect(sql);
    answer = run.lastDescription();
    select.closeCursor();
  }
  const auto rows = tableNow(run);
  if (!rows) return;
  std::vector<std::string> expected;
  for (int id = 1; id <= tableRows; ++id) {
    if (id != target)
      expected.push_back(rowOf(id, valueOf(id)));
    else if (!c.erase)
      expected.push_back(rowOf(id, "changed"));
  }
  const bool claimed = cursor.claims(c.cursorBit) || (statements && (*statements & c.statementBit));
  const std::string claim = std::string(c.claimName) + (claimed ? " claimed" : " not claimed") +
                            " (" + cursor.how + ", SQL_POSITIONED_STATEMENTS " +
                            (statements ? std::to_string(*statements) : "unanswered") + ")";
  const std::string outcome = answer + "; the table then " + tableText(*rows);
  if (succeeded(rc) && *rows == expected)
    return run.pass("only row " + std::to_string(target) + ", the one under the cursor, " +
                    (c.erase ? "deleted" : "changed") + "; " + claim);
  if (!claimed)
    return run.unsupported(std::string(succeeded(rc) ? "the statement ran, but not on row " +
                                                           std::to_string(target) + " alone: "
                                                     : "refused: ") +
                           outcome + "; " + claim);
  run.fault(std::string(succeeded(rc) ? "" : "refused: ") + outcome + "; only row " +
            std::to_string(target) + " to " + (c.erase ? "go" : "change") + "; " + claim);
}

// --- SQLSetPos on every row -------------------------------------------------------------------

struct SetPosCase {
  SQLUSMALLINT operation;
  const char* operationName;
  SQLUINTEGER bit;
  const char* bitName;
};

const char* expectedStatus(SQLUSMALLINT operation) {
  switch (operation) {
    case SQL_POSITION:
      return "the status it had";
    case SQL_REFRESH:
      return "SUCCESS or SUCCESS_WITH_INFO";
    case SQL_UPDATE:
      return "UPDATED or SUCCESS_WITH_INFO";
  }
  return "DELETED";
}

bool statusAllowed(SQLUSMALLINT operation, SQLUSMALLINT status, SQLUSMALLINT before) {
  switch (operation) {
    case SQL_POSITION:
      return status == before;
    case SQL_REFRESH:
      return status == SQL_ROW_SUCCESS || status == SQL_ROW_SUCCESS_WITH_INFO;
    case SQL_UPDATE:
      return status == SQL_ROW_UPDATED || status == SQL_ROW_SUCCESS_WITH_INFO;
    case SQL_DELETE:
      return status == SQL_ROW_DELETED;
  }
  return false;
}

void setPosEveryRow(CheckRun& run, const SetPosCase& c) {
  ScratchTable table(run, tableName, tableColumns);
  if (!makeTable(run, table)) return;
  const bool changes = c.operation == SQL_UPDATE || c.operation == SQL_DELETE;
  Rowset rowset;
  Cursor cursor;
  std::string wrong;
  bool readOnly = false;
  {
    CheckStatement statement(run);
    if (!statement) return;
    if (!prepareCursor(run, statement, changes, cursor)) return;
    if (!openRowset(run, statement, rowset, selectRows, 2)) return;
    const bool claimed = cursor.claims(c.bit);
    readOnly = changes && cursor.concurrency == SQL_CONCUR_READ_ONLY;
    for (SQLSETPOSIROW row = 1; row <= Rowset::size && wrong.empty(); ++row) {
      const std::size_t slot = row - 1;
      const std::vector<SQLUSMALLINT> before = rowset.statuses();
      if (c.operation == SQL_REFRESH)
        for (std::size_t s = 0; s < Rowset::size; ++s) {
          rowset.setValue(s, "stale");
          rowset.setId(s, 0, sizeof(SQLINTEGER));
        }
      if (c.operation == SQL_UPDATE) {
        rowset.setValue(slot, "set-" + std::to_string(4 + slot));
        rowset.setId(slot, rowset.id(slot), SQL_COLUMN_IGNORE);
      }
      const SQLRETURN rc = setPos(run, statement, row, c.operation, c.operationName);
      if (auto bad = rowset.overrun(); !bad.empty())
        return run.fault(std::string("SQLSetPos(") + c.operationName + ") wrote past " + bad);
      if (!succeeded(rc)) {
        if (row == 1 && readOnly)
          return run.unsupported(std::string("SQLSetPos(") + c.operationName + ") refused " +
                                 readOnlyNote + ": " + run.lastDescription());
        // Refused without the claim: nothing to hold the driver to.
        if (row == 1 && !claimed)
          return run.unsupported(std::string(c.bitName) + " not claimed, and SQLSetPos(" +
                                 c.operationName + ") refused: " + run.lastDescription() + " (" +
                                 cursor.how + ")");
        wrong = "row " + std::to_string(row) + ": " + run.lastDescription();
        break;
      }
      const std::vector<SQLUSMALLINT> after = rowset.statuses();
      for (std::size_t s = 0; s < Rowset::size && wrong.empty(); ++s) {
        const bool allowed =
            s == slot ? statusAllowed(c.operation, after[s], before[s]) : after[s] == before[s];
        if (!allowed)
          wrong = std::string("after SQLSetPos(") + std::to_string(row) + ", " + c.operationName +
                  ") " + run.lastDescription() + " slot " + std::to_string(s + 1) +
                  "'s status is " + statusName(after[s]) + ", expected " +
                  (s != slot ? statusName(before[s]) + " as before"
                             : std::string(expectedStatus(c.operation))) +
                  " (row status array " + statusText(before) + " -> " + statusText(after) + ")";
      }
      if (c.operation == SQL_REFRESH && (rowset.id(slot) != static_cast<SQLINTEGER>(4 + slot) ||
                                         rowset.value(slot) != valueOf(static_cast<int>(4 + slot))))
        wrong = "after SQLSetPos(" + std::to_string(row) + ", SQL_REFRESH) slot " +
                std::to_string(row) + " holds " + std::to_string(rowset.id(slot)) + " \"" +
                rowset.value(slot) + "\", expected " + std::to_string(4 + slot) + " \"" +
                valueOf(static_cast<int>(4 + slot)) + "\"";
      if (c.operation == SQL_REFRESH)
        for (std::size_t s = 0; s < Rowset::size; ++s)
          if (s != slot && rowset.value(s) != "stale")
            run.note("SQLSetPos(" + std::to_string(row) + ", SQL_REFRESH) also rewrote slot " +
                     std::to_string(s + 1));
    }
    statement.closeCursor();
  }
  const auto rows = tableNow(run);
  if (!rows) return;
  std::vector<std::string> expected;
  for (int id = 1; id <= tableRows; ++id) {
    const bool inRowset = id >= 4 && id <= 6;
    if (c.operation == SQL_DELETE && inRowset) continue;
    expected.push_back(rowOf(
        id, c.operation == SQL_UPDATE && inRowset ? "set-" + std::to_string(id) : valueOf(id)));
  }
  if (wrong.empty() && *rows != expected)
    wrong = "the table then " + tableText(*rows) + ", expected " + tableText(expected);
  const std::string claim = std::string(c.bitName) +
                            (cursor.claims(c.bit) ? " claimed" : " not claimed") + " (" +
                            cursor.how + ")";
  if (readOnly)
    return run.fault(
        std::string("SQLSetPos(") + c.operationName + ") succeeded " + readOnlyNote + "; " +
        (wrong.rfind("the table then", 0) == 0
             ? wrong
             : "the table then " + tableText(*rows) + (wrong.empty() ? "" : "; " + wrong)) +
        "; " + claim);
  if (!wrong.empty()) return run.fault(wrong + "; " + claim);
  run.pass(std::string("SQLSetPos(") + c.operationName + ") on rows 1, 2, 3 of the rowset 4..6: " +
           "status " + statusText(rowset.statuses()) + ", the table as expected; " + claim);
}

void setPosOutOfRange(CheckRun& run) {
  ScratchTable table(run, tableName, tableColumns);
  if (!makeTable(run, table)) return;
  Rowset rowset;
  Cursor cursor;
  CheckStatement statement(run);
  if (!statement) return;
  if (!prepareCursor(run, statement, false, cursor)) return;
  if (!openRowset(run, statement, rowset, selectRows, 2)) return;
  const SQLRETURN rc = setPos(run, statement, Rowset::size + 1, SQL_POSITION, "SQL_POSITION");
  const std::string state = run.lastState();
  const std::string answer = run.lastDescription();
  statement.closeCursor();
  if (rc == SQL_ERROR && state == "HY107") return run.pass("row 4 of a rowset of 3: HY107");
  if (rc == SQL_ERROR && !cursor.claims(SQL_CA1_POS_POSITION) &&
      (refusedAsUnsupported(state) || state == "HY109"))
    return run.unsupported("SQL_CA1_POS_POSITION not claimed and SQLSetPos refused: " + answer);
  run.fault("SQLSetPos(4, SQL_POSITION) on a rowset of 3: " + answer + ", expected HY107 (" +
            cursor.how + ")");
}

void readOnlyRefusesChanges(CheckRun& run) {
  ScratchTable table(run, tableName, tableColumns);
  if (!makeTable(run, table)) return;
  Rowset rowset;
  Cursor cursor;
  std::vector<std::string> answers;
  std::vector<std::string> wrong;
  bool declined = true;
  {
    CheckStatement statement(run);
    if (!statement) return;
    if (!prepareCursor(run, statement, false, cursor)) return;
    if (cursor.concurrency != SQL_CONCUR_READ_ONLY && cursor.readOnlyRefused) {
      // 01S02 is the answer for a concurrency the data source lacks; one the driver claims for
      // this cursor type it owes.
      const auto [info, infoName] = cursorAttributes2(cursor.type);
      const auto attributes2 = infoUInteger(run, info, infoName);
      if (run.decided()) return;
      const std::string changed = "SQL_ATTR_CONCURRENCY SQL_CONCUR_READ_ONLY changed to " +
                                  std::to_string(cursor.concurrency) + " with 01S02";
      if (attributes2 && (*attributes2 & SQL_CA2_READ_ONLY_CONCURRENCY))
        return run.fault(changed + ", yet " + infoName + " " + std::to_string(*attributes2) +
                         " claims SQL_CA2_READ_ONLY_CONCURRENCY for this cursor (" + cursor.how +
                         ")");
      return run.unsupported(changed + ", SQL_CA2_READ_ONLY_CONCURRENCY not claimed (" +
                             cursor.how + "): no read-only cursor to try");
    }
    if (cursor.concurrency != SQL_CONCUR_READ_ONLY)
      return run.fault(
          "SQL_ATTR_CONCURRENCY set to SQL_CONCUR_READ_ONLY without 01S02 reads back " +
          std::to_string(cursor.concurrency));
    if (!openRowset(run, statement, rowset, selectRows, 1)) return;
    rowset.setValue(1, "read-only");
    struct Attempt {
      SQLSETPOSIROW row;
      SQLUSMALLINT operation;
      const char* name;
      SQLUINTEGER bit;
    };
    for (const Attempt& a : {Attempt{2, SQL_UPDATE, "SQL_UPDATE", SQL_CA1_POS_UPDATE},
                             Attempt{3, SQL_DELETE, "SQL_DELETE", SQL_CA1_POS_DELETE}}) {
      const SQLRETURN rc = setPos(run, statement, a.row, a.operation, a.name);
      const std::string state = run.lastState();
      answers.push_back(std::string(a.name) + ": " + run.lastDescription());
      declined = declined && refusedAsUnsupported(state) && !cursor.claims(a.bit);
      // Any refusal keeps the rule; the page names HY092 for it, and the evidence says when the
      // driver answered another SQLSTATE.
      if (rc != SQL_ERROR) wrong.push_back(answers.back());
      if (rc == SQL_ERROR && state != "HY092")
        run.note(std::string(a.name) + " refused with " + state + " where the page names HY092");
    }
    statement.closeCursor();
  }
  const auto rows = tableNow(run);
  if (!rows) return;
  if (*rows != originalRows()) wrong.push_back("the table then " + tableText(*rows));
  if (!wrong.empty())
    return run.fault("through SQL_CONCUR_READ_ONLY: " + joined(wrong, "; ") +
                     "; expected SQL_ERROR with HY092 and the table unchanged (" + cursor.how +
                     ")");
  if (declined)
    return run.unsupported("neither operation offered, both declined: " + joined(answers, "; "));
  run.pass(joined(answers, "; ") + "; the table unchanged");
}

// --- Bookmarks --------------------------------------------------------------------------------

constexpr std::size_t bookmarkSize = 64;

// Bookmarks of variable length switched on, the rows opened and the rowset 4..6 fetched with
// column 0 bound to bookmarks and lengths; false, the verdict given, when a step fails (a refusal
// judged by declined).
bool fetchWithBookmarks(CheckRun& run, CheckStatement& statement, Rowset& rowset,
                        GuardedArray& bookmarks, GuardedArray& bookmarkLengths,
                        const std::function<void(const std::string&)>& declined) {
  if (!succeeded(
          statement.setAttr(SQL_ATTR_USE_BOOKMARKS, "SQL_ATTR_USE_BOOKMARKS", SQL_UB_VARIABLE)) ||
      hasState(run, "01S02")) {
    declined("SQL_ATTR_USE_BOOKMARKS = SQL_UB_VARIABLE");
    return false;
  }
  if (!openRowset(run, statement, rowset, selectRows, 1)) return false;
  if (!succeeded(
          run.call("SQLBindCol(0, SQL_C_VARBOOKMARK, 64)", SQL_HANDLE_STMT, statement.get(), [&] {
            return SQLBindCol(statement.get(), 0, SQL_C_VARBOOKMARK, bookmarks.data(), bookmarkSize,
                              reinterpret_cast<SQLLEN*>(bookmarkLengths.data()));
          }))) {
    declined("column 0 bound as SQL_C_VARBOOKMARK");
    return false;
  }
  if (!succeeded(run.call("SQLFetchScroll(SQL_FETCH_NEXT, 0)", SQL_HANDLE_STMT, statement.get(),
                          [&] { return SQLFetchScroll(statement.get(), SQL_FETCH_NEXT, 0); }))) {
    declined("SQLFetchScroll with column 0 bound");
    return false;
  }
  if (bookmarks.overrun() != 0 || bookmarkLengths.overrun() != 0) {
    run.fault("the bookmarks: " + bookmarks.overrunText() + bookmarkLengths.overrunText());
    return false;
  }
  return true;
}

void bookmarkFetch(CheckRun& run) {
  ScratchTable table(run, tableName, tableColumns);
  if (!makeTable(run, table)) return;
  Rowset rowset;
  GuardedArray bookmarks(Rowset::size, bookmarkSize);
  GuardedArray bookmarkLengths(Rowset::size, sizeof(SQLLEN));
  GuardedBuffer kept(bookmarkSize);
  Cursor cursor;
  CheckStatement statement(run);
  if (!statement) return;
  if (!prepareCursor(run, statement, false, cursor)) return;
  const bool claimed = cursor.claims(SQL_CA1_BOOKMARK) && cursor.type != SQL_CURSOR_FORWARD_ONLY;
  const std::string claim = std::string("SQL_CA1_BOOKMARK ") +
                            (claimed ? "claimed" : "not claimed") + " (" + cursor.how + ")";
  // A refusal without the claim is an honest decline, whatever its SQLSTATE.
  const auto declined = [&](const std::string& what) {
    if (!claimed) return run.unsupported(what + ": " + run.lastDescription() + "; " + claim);
    run.fault(what + ": " + run.lastDescription() + "; " + claim);
  };
  // The rowset 4..6 with bookmarks; the bookmark of row 5 kept.
  if (!fetchWithBookmarks(run, statement, rowset, bookmarks, bookmarkLengths, declined)) return;
  SQLLEN length = 0;
  std::memcpy(&length, bookmarkLengths.element(1), sizeof length);
  if (bookmarkLengths.untouched(1))
    return run.fault(
        "SQLFetchScroll succeeded with column 0 bound as SQL_C_VARBOOKMARK but left "
        "its length/indicator unwritten; " +
        claim);
  if (rowset.id(1) != 5 || length <= 0 || length > static_cast<SQLLEN>(bookmarkSize))
    return run.fault("slot 2 of the rowset holds id " + std::to_string(rowset.id(1)) +
                     " and a bookmark of length " + std::to_string(length) + "; " + claim);
  std::memcpy(kept.data(), bookmarks.element(1), static_cast<std::size_t>(length));
  run.note("bookmark of row 5: " + hexBytes(kept.bytes(), static_cast<std::size_t>(length)));
  if (!succeeded(statement.setPointer(SQL_ATTR_FETCH_BOOKMARK_PTR, "SQL_ATTR_FETCH_BOOKMARK_PTR",
                                      kept.data())))
    return declined("SQL_ATTR_FETCH_BOOKMARK_PTR");
  // Offsets from the bookmarked row: 0 starts the rowset there, -1 one row before, 2 two after.
  std::vector<std::string> seen;
  for (const SQLLEN offset : {SQLLEN{0}, SQLLEN{-1}, SQLLEN{2}}) {
    statement.setAttr(SQL_ATTR_ROW_ARRAY_SIZE, "SQL_ATTR_ROW_ARRAY_SIZE", Rowset::size);
    run.call("SQLFetchScroll(SQL_FETCH_FIRST, 0)", SQL_HANDLE_STMT, statement.get(),
             [&] { return SQLFetchScroll(statement.get(), SQL_FETCH_FIRST, 0); });
    const SQLRETURN rc =
        run.call("SQLFetchScroll(SQL_FETCH_BOOKMARK, " + std::to_string(offset) + ")",
                 SQL_HANDLE_STMT, statement.get(),
                 [&] { return SQLFetchScroll(statement.get(), SQL_FETCH_BOOKMARK, offset); });
    if (!succeeded(rc)) {
      if (offset == 0) return declined("SQLFetchScroll(SQL_FETCH_BOOKMARK)");
      return run.fault("SQLFetchScroll(SQL_FETCH_BOOKMARK, " + std::to_string(offset) +
                       "): " + run.lastDescription() + "; " + claim);
    }
    if (auto bad = rowset.overrun(); !bad.empty()) return run.fault("the fetch wrote past " + bad);
    const auto first = static_cast<SQLINTEGER>(5 + offset);
    for (std::size_t slot = 0; slot < Rowset::size; ++slot)
      if (rowset.id(slot) != first + static_cast<SQLINTEGER>(slot))
        return run.fault("SQLFetchScroll(SQL_FETCH_BOOKMARK, " + std::to_string(offset) +
                         ") from the bookmark of row 5 gives the rowset " + rowset.ids3() +
                         ", expected it to start at row " + std::to_string(first) + "; " + claim);
    seen.push_back(std::to_string(offset) + " → " + rowset.ids3());
  }
  statement.setPointer(SQL_ATTR_FETCH_BOOKMARK_PTR, "SQL_ATTR_FETCH_BOOKMARK_PTR", nullptr);
  statement.closeCursor();
  run.pass("from the bookmark of row 5: " + joined(seen, "; ") + "; " + claim);
}

// --- SQLBulkOperations ---------------------------------------------------------------------------

void bulkAdd(CheckRun& run) {
  ScratchTable table(run, tableName, tableColumns);
  if (!makeTable(run, table)) return;
  SQLUSMALLINT listed = SQL_FALSE;
  run.call("SQLGetFunctions(SQL_API_SQLBULKOPERATIONS)", SQL_HANDLE_DBC, run.connection(),
           [&] { return SQLGetFunctions(run.connection(), SQL_API_SQLBULKOPERATIONS, &listed); });
  Rowset rowset;
  Cursor cursor;
  SQLRETURN rc = SQL_ERROR;
  std::string answer;
  std::vector<SQLUSMALLINT> statuses;
  SQLULEN affected = 0;
  bool affectedWritten = false;
  {
    CheckStatement statement(run);
    if (!statement) return;
    if (!prepareCursor(run, statement, true, cursor)) return;
    if (!openRowset(run, statement, rowset, selectRows, 1)) return;
    // Three new rows in the rowset buffers (SQLBulkOperations ignores no row).
    for (std::size_t slot = 0; slot < Rowset::size; ++slot) {
      const auto id = static_cast<SQLINTEGER>(101 + slot);
      rowset.setId(slot, id, sizeof(SQLINTEGER));
      rowset.setValue(slot, "added-" + std::to_string(id));
    }
    rowset.status.reset();
    rowset.fetched.reset();
    rc = run.call("SQLBulkOperations(SQL_ADD)", SQL_HANDLE_STMT, statement.get(),
                  [&] { return SQLBulkOperations(statement.get(), SQL_ADD); });
    answer = run.lastDescription();
    statuses = rowset.statuses();
    bool half = false;
    affected = readLength(rowset.fetched, half);
    affectedWritten = !std::all_of(rowset.fetched.bytes(), rowset.fetched.bytes() + sizeof(SQLULEN),
                                   [](unsigned char b) { return b == GuardedBuffer::marker; });
    statement.closeCursor();
    if (auto bad = rowset.overrun(); !bad.empty())
      return run.fault("SQLBulkOperations(SQL_ADD) wrote past " + bad);
    const bool claimed = cursor.claims(SQL_CA1_BULK_ADD);
    if (!succeeded(rc) && cursor.concurrency == SQL_CONCUR_READ_ONLY)
      return run.unsupported(std::string("SQL_ADD refused ") + readOnlyNote + ": " + answer);
    if (!succeeded(rc) && !claimed)
      return run.unsupported(std::string("SQL_CA1_BULK_ADD not claimed") +
                             (listed == SQL_TRUE ? ""
                                                 : ", SQLBulkOperations denied by "
                                                   "SQLGetFunctions") +
                             ", and SQL_ADD refused: " + answer + " (" + cursor.how + ")");
  }
  const auto rows = tableNow(run);
  if (!rows) return;
  std::vector<std::string> expected = originalRows();
  for (int id = 101; id <= 103; ++id) expected.push_back(rowOf(id, "added-" + std::to_string(id)));
  const std::string claim =
      std::string("SQL_CA1_BULK_ADD ") +
      (cursor.claims(SQL_CA1_BULK_ADD) ? "claimed" : "not claimed") + " (" + cursor.how + ")" +
      (listed == SQL_TRUE ? "" : "; SQLGetFunctions denies SQLBulkOperations");
  if (!succeeded(rc)) return run.fault("SQLBulkOperations(SQL_ADD): " + answer + "; " + claim);
  if (cursor.concurrency == SQL_CONCUR_READ_ONLY)
    return run.fault(std::string("SQLBulkOperations(SQL_ADD) succeeded ") + readOnlyNote +
                     "; the table then " + tableText(*rows) + ", status " + statusText(statuses) +
                     "; " + claim);
  if (*rows != expected)
    return run.fault("after SQL_ADD of 101, 102, 103 the table holds " + tableText(*rows) + "; " +
                     claim);
  if (statuses != std::vector<SQLUSMALLINT>(Rowset::size, SQL_ROW_ADDED))
    return run.fault("the rows stored, but the row status array reads " + statusText(statuses) +
                     ", expected ADDED for each; " + claim);
  if (!affectedWritten || affected != Rowset::size)
    return run.fault("the rows stored, but the rows fetched buffer (the rows affected) holds " +
                     (affectedWritten ? std::to_string(affected) : std::string("nothing")) +
                     ", expected 3; " + claim);
  run.pass("101, 102, 103 added; status " + statusText(statuses) + ", 3 rows affected; " + claim);
}

struct BookmarkCase {
  SQLUSMALLINT operation;
  const char* operationName;
  SQLUINTEGER bit;
  const char* bitName;
};

// Rows 4..6 fetched with their bookmarks, then one bulk operation by those bookmarks: the update
// writes new values, the delete removes the rows, the fetch (bookmarks in reverse order) brings
// them back into the buffers in that order.
void bulkByBookmark(CheckRun& run, const BookmarkCase& c) {
  ScratchTable table(run, tableName, tableColumns);
  if (!makeTable(run, table)) return;
  Rowset rowset;
  GuardedArray bookmarks(Rowset::size, bookmarkSize);
  GuardedArray bookmarkLengths(Rowset::size, sizeof(SQLLEN));
  Cursor cursor;
  SQLRETURN rc = SQL_ERROR;
  std::string answer;
  std::vector<SQLUSMALLINT> statuses;
  std::string slots;
  std::string claim;
  bool readOnlyChange = false;
  {
    CheckStatement statement(run);
    if (!statement) return;
    if (!prepareCursor(run, statement, c.operation != SQL_FETCH_BY_BOOKMARK, cursor)) return;
    const bool claimed = cursor.claims(c.bit);
    readOnlyChange =
        c.operation != SQL_FETCH_BY_BOOKMARK && cursor.concurrency == SQL_CONCUR_READ_ONLY;
    claim =
        std::string(c.bitName) + (claimed ? " claimed" : " not claimed") + " (" + cursor.how + ")";
    // Without the claim, bookmarks the driver cannot give leave nothing to judge here (the
    // bookmarkFetch check judges them).
    const auto declined = [&](const std::string& what) {
      if (!claimed) return run.unsupported(what + ": " + run.lastDescription() + "; " + claim);
      run.fault(what + ": " + run.lastDescription() + "; " + claim);
    };
    if (!fetchWithBookmarks(run, statement, rowset, bookmarks, bookmarkLengths, declined)) return;
    for (std::size_t slot = 0; slot < Rowset::size; ++slot)
      if (bookmarkLengths.untouched(slot))
        return declined("the fetch left the length of bookmark " + std::to_string(slot + 1) +
                        " unwritten");
    if (c.operation == SQL_UPDATE_BY_BOOKMARK)
      for (std::size_t slot = 0; slot < Rowset::size; ++slot) {
        rowset.setValue(slot, "bm-" + std::to_string(4 + slot));
        rowset.setId(slot, rowset.id(slot), SQL_COLUMN_IGNORE);
      }
    if (c.operation == SQL_FETCH_BY_BOOKMARK) {
      // The bookmarks of rows 4 and 6 swapped; the row buffers made stale.
      std::vector<unsigned char> first(bookmarks.element(0), bookmarks.element(0) + bookmarkSize);
      std::memcpy(bookmarks.element(0), bookmarks.element(2), bookmarkSize);
      std::memcpy(bookmarks.element(2), first.data(), bookmarkSize);
      std::vector<unsigned char> length(bookmarkLengths.element(0),
                                        bookmarkLengths.element(0) + sizeof(SQLLEN));
      std::memcpy(bookmarkLengths.element(0), bookmarkLengths.element(2), sizeof(SQLLEN));
      std::memcpy(bookmarkLengths.element(2), length.data(), sizeof(SQLLEN));
      for (std::size_t slot = 0; slot < Rowset::size; ++slot) {
        rowset.setValue(slot, "stale");
        rowset.setId(slot, 0, sizeof(SQLINTEGER));
      }
    }
    rowset.status.reset();
    rc = run.call(std::string("SQLBulkOperations(") + c.operationName + ")", SQL_HANDLE_STMT,
                  statement.get(), [&] { return SQLBulkOperations(statement.get(), c.operation); });
    answer = run.lastDescription();
    statuses = rowset.statuses();
    for (std::size_t slot = 0; slot < Rowset::size; ++slot)
      slots += (slot == 0 ? "" : ", ") + std::to_string(rowset.id(slot)) + " \"" +
               rowset.value(slot) + "\"";
    statement.closeCursor();
    if (auto bad = rowset.overrun(); !bad.empty())
      return run.fault(std::string("SQLBulkOperations(") + c.operationName + ") wrote past " + bad);
    if (!succeeded(rc) && readOnlyChange)
      return run.unsupported(std::string(c.operationName) + " refused " + readOnlyNote + ": " +
                             answer);
    if (!succeeded(rc) && !claimed)
      return run.unsupported(std::string(c.bitName) + " not claimed, and " + c.operationName +
                             " refused: " + answer + " (" + cursor.how + ")");
  }
  if (!succeeded(rc))
    return run.fault(std::string("SQLBulkOperations(") + c.operationName + "): " + answer + "; " +
                     claim);
  const auto rows = tableNow(run);
  if (!rows) return;
  if (readOnlyChange)
    return run.fault(std::string("SQLBulkOperations(") + c.operationName + ") succeeded " +
                     readOnlyNote + "; the table then " + tableText(*rows) + ", status " +
                     statusText(statuses) + "; " + claim);
  std::vector<std::string> expected;
  for (int id = 1; id <= tableRows; ++id) {
    const bool bookmarked = id >= 4 && id <= 6;
    if (c.operation == SQL_DELETE_BY_BOOKMARK && bookmarked) continue;
    expected.push_back(rowOf(id, c.operation == SQL_UPDATE_BY_BOOKMARK && bookmarked
                                     ? "bm-" + std::to_string(id)
                                     : valueOf(id)));
  }
  if (*rows != expected)
    return run.fault(std::string(c.operationName) + " of rows 4..6: the table then " +
                     tableText(*rows) + ", expected " + tableText(expected) + "; " + claim);
  const SQLUSMALLINT status = c.operation == SQL_UPDATE_BY_BOOKMARK   ? SQL_ROW_UPDATED
                              : c.operation == SQL_DELETE_BY_BOOKMARK ? SQL_ROW_DELETED
                                                                      : SQL_ROW_SUCCESS;
  for (SQLUSMALLINT s : statuses)
    if (s != status && !(c.operation == SQL_FETCH_BY_BOOKMARK && s == SQL_ROW_SUCCESS_WITH_INFO))
      return run.fault(std::string(c.operationName) + ": the row status array reads " +
                       statusText(statuses) + ", expected " + statusName(status) + " for each; " +
                       claim);
  if (c.operation == SQL_FETCH_BY_BOOKMARK && slots != "6 \"r6\", 5 \"r5\", 4 \"r4\"")
    return run.fault(
        "SQL_FETCH_BY_BOOKMARK with the bookmarks of rows 6, 5, 4 fills the slots with " + slots +
        "; " + claim);
  run.pass(std::string(c.operationName) + " of rows 4..6: status " + statusText(statuses) +
           (c.operation == SQL_FETCH_BY_BOOKMARK ? ", slots " + slots : std::string()) + "; " +
           claim);
}

}  // namespace

CheckGroup positionedGroup() {
  return {
      "positioned",
      "Cursor names and positioned work",
      {
          {"reservedPrefix",
           "SQLSetCursorName: a name that starts with \"SQLCUR\" or \"SQL_CUR\" is invalid, "
           "SQL_ERROR with 34000; the statement keeps its name",
           reservedPrefix},
          {"nameLength",
           "SQLSetCursorName: a name of SQL_MAX_CURSOR_NAME_LEN characters is kept whole; one "
           "longer is refused with 34000 or cut to the maximum with 01004",
           nameLength},
          {"duplicateName",
           "SQLSetCursorName: all cursor names within the connection are unique (3C000 for one "
           "in use); a name stays set until its statement is dropped, and is free after that",
           duplicateName},
          {"shortNameBuffer",
           "SQLGetCursorName: *NameLengthPtr is the whole length; a name that does not fit is cut "
           "to BufferLength - 1 and terminated, with 01004; a NULL buffer still gives the length",
           shortNameBuffer},
          {"generatedName",
           "SQLSetCursorName/SQLGetCursorName: without SQLSetCursorName the driver generates on "
           "execution a name that begins with SQL_CUR and does not exceed 18 characters; it "
           "stays set until the statement is dropped",
           generatedName},
          {"positionedUpdate",
           "Positioned Update and Delete Statements: UPDATE ... WHERE CURRENT OF after a block "
           "fetch and SQLSetPos(SQL_POSITION) changes the row under the cursor and only it, where "
           "SQL_CA1_POSITIONED_UPDATE or SQL_PS_POSITIONED_UPDATE is claimed",
           [](CheckRun& run) {
             positionedChange(run, {false, SQL_CA1_POSITIONED_UPDATE, SQL_PS_POSITIONED_UPDATE,
                                    "SQL_CA1_POSITIONED_UPDATE/SQL_PS_POSITIONED_UPDATE"});
           }},
          {"positionedDelete",
           "Positioned Update and Delete Statements: DELETE ... WHERE CURRENT OF after a block "
           "fetch and SQLSetPos(SQL_POSITION) deletes the row under the cursor and only it, where "
           "SQL_CA1_POSITIONED_DELETE or SQL_PS_POSITIONED_DELETE is claimed",
           [](CheckRun& run) {
             positionedChange(run, {true, SQL_CA1_POSITIONED_DELETE, SQL_PS_POSITIONED_DELETE,
                                    "SQL_CA1_POSITIONED_DELETE/SQL_PS_POSITIONED_DELETE"});
           }},
          {"setPosPosition",
           "SQLSetPos(SQL_POSITION) on each row of a rowset succeeds where SQL_CA1_POS_POSITION "
           "is claimed, leaving the row status array and the table as they were",
           [](CheckRun& run) {
             setPosEveryRow(
                 run, {SQL_POSITION, "SQL_POSITION", SQL_CA1_POS_POSITION, "SQL_CA1_POS_POSITION"});
           }},
          {"setPosRefresh",
           "SQLSetPos(SQL_REFRESH) on each row of a rowset refreshes that row's buffers; its "
           "status becomes SQL_ROW_SUCCESS (or SUCCESS_WITH_INFO), where SQL_CA1_POS_REFRESH is "
           "claimed",
           [](CheckRun& run) {
             setPosEveryRow(
                 run, {SQL_REFRESH, "SQL_REFRESH", SQL_CA1_POS_REFRESH, "SQL_CA1_POS_REFRESH"});
           }},
          {"setPosUpdate",
           "SQLSetPos(SQL_UPDATE) on each row of a rowset updates that row from the buffers "
           "(SQL_COLUMN_IGNORE columns left), its status SQL_ROW_UPDATED (or SUCCESS_WITH_INFO), "
           "the other rows untouched, where SQL_CA1_POS_UPDATE is claimed; a cursor left "
           "SQL_CONCUR_READ_ONLY refuses it (HY092)",
           [](CheckRun& run) {
             setPosEveryRow(run,
                            {SQL_UPDATE, "SQL_UPDATE", SQL_CA1_POS_UPDATE, "SQL_CA1_POS_UPDATE"});
           }},
          {"setPosDelete",
           "SQLSetPos(SQL_DELETE) on each row of a rowset deletes that row, its status "
           "SQL_ROW_DELETED, the other rows untouched, where SQL_CA1_POS_DELETE is claimed; a "
           "cursor "
           "left SQL_CONCUR_READ_ONLY refuses it (HY092)",
           [](CheckRun& run) {
             setPosEveryRow(run,
                            {SQL_DELETE, "SQL_DELETE", SQL_CA1_POS_DELETE, "SQL_CA1_POS_DELETE"});
           }},
          {"setPosOutOfRange",
           "SQLSetPos: a RowNumber greater than the number of rows in the rowset is HY107",
           setPosOutOfRange},
          {"readOnlyRefusesChanges",
           "SQLSetPos: with SQL_ATTR_CONCURRENCY SQL_CONCUR_READ_ONLY the driver rejects any "
           "update or delete (SQL_UPDATE, SQL_DELETE: HY092); the table stays as it was; "
           "SQL_CONCUR_READ_ONLY is taken where SQL_CA2_READ_ONLY_CONCURRENCY is claimed",
           readOnlyRefusesChanges},
          {"bookmarkFetch",
           "SQLFetchScroll(SQL_FETCH_BOOKMARK): with SQL_ATTR_USE_BOOKMARKS SQL_UB_VARIABLE and "
           "column 0 bound as SQL_C_VARBOOKMARK, the rowset starts at the row of the bookmark in "
           "SQL_ATTR_FETCH_BOOKMARK_PTR plus FetchOffset, where SQL_CA1_BOOKMARK is claimed",
           bookmarkFetch},
          {"bulkUpdateByBookmark",
           "SQLBulkOperations(SQL_UPDATE_BY_BOOKMARK) updates the rows whose bookmarks are in "
           "column 0 from the rowset buffers, each SQL_ROW_UPDATED, where "
           "SQL_CA1_BULK_UPDATE_BY_BOOKMARK is claimed",
           [](CheckRun& run) {
             bulkByBookmark(run,
                            {SQL_UPDATE_BY_BOOKMARK, "SQL_UPDATE_BY_BOOKMARK",
                             SQL_CA1_BULK_UPDATE_BY_BOOKMARK, "SQL_CA1_BULK_UPDATE_BY_BOOKMARK"});
           }},
          {"bulkDeleteByBookmark",
           "SQLBulkOperations(SQL_DELETE_BY_BOOKMARK) deletes the rows whose bookmarks are in "
           "column 0, each SQL_ROW_DELETED, where SQL_CA1_BULK_DELETE_BY_BOOKMARK is claimed",
           [](CheckRun& run) {
             bulkByBookmark(run,
                            {SQL_DELETE_BY_BOOKMARK, "SQL_DELETE_BY_BOOKMARK",
                             SQL_CA1_BULK_DELETE_BY_BOOKMARK, "SQL_CA1_BULK_DELETE_BY_BOOKMARK"});
           }},
          {"bulkFetchByBookmark",
           "SQLBulkOperations(SQL_FETCH_BY_BOOKMARK) fetches into each slot the row whose "
           "bookmark is in that slot of column 0, where SQL_CA1_BULK_FETCH_BY_BOOKMARK is claimed",
           [](CheckRun& run) {
             bulkByBookmark(run,
                            {SQL_FETCH_BY_BOOKMARK, "SQL_FETCH_BY_BOOKMARK",
                             SQL_CA1_BULK_FETCH_BY_BOOKMARK, "SQL_CA1_BULK_FETCH_BY_BOOKMARK"});
           }},
          {"bulkAdd",
           "SQLBulkOperations(SQL_ADD) inserts every row of the rowset buffers, each "
           "SQL_ROW_ADDED in the row status array, the rows fetched buffer holding the rows "
           "affected, where SQL_CA1_BULK_ADD is claimed; a cursor left SQL_CONCUR_READ_ONLY "
           "refuses "
           "it (HY092)",
           bulkAdd},
      },
  };
}

}  // namespace kalvar::conformance
