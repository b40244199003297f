// Block and scrollable cursors: rowsets bound column-wise and row-wise, every fetch orientation
// against the positioning rules of SQLFetchScroll, SQLSetPos(SQL_POSITION) with SQLGetData, and
// SQL_ATTR_ROW_NUMBER.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "conformance/checksteps.h"
#include "conformance/groups.h"

namespace kalvar::conformance {

namespace {

// The scratch result: rowCount rows, ids 1..rowCount in order; row nullRow is NULL in every column
// but id. With rowsetSize 5 the last rowset holds 3 rows.
constexpr long rowCount = 23;
constexpr long rowsetSize = 5;
constexpr long nullRow = 12;
const char* const tableName = "kalvar_c_rowset";
const char* const selectRows = "SELECT id, c, w, n, b, d, f, t FROM kalvar_c_rowset ORDER BY id";

std::string text2(const char* prefix, long row) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%02ld", prefix, row);
  return text;
}
std::string charValue(long row) { return text2("row-", row); }
std::string wideValue(long row) { return text2("wide-", row); }
SQLINTEGER intValue(long row) { return static_cast<SQLINTEGER>(-100 * row); }
SQLBIGINT bigValue(long row) { return 5000000000LL + row; }
double doubleValue(long row) { return static_cast<double>(row) + 0.25; }
float floatValue(long row) { return static_cast<float>(row) + 0.5F; }

// The scratch table filled with the rows above.
bool makeRows(CheckRun& run, ScratchTable& table) {
  if (!table.created()) {
    run.error("cannot create " + table.name() + ": " + table.failure());
    return false;
  }
  // One INSERT a row: the plainest SQL, which every driver takes.
  for (long row = 1; row <= rowCount; ++row) {
    char values[200];
    if (row == nullRow)
      std::snprintf(values, sizeof values, "(%ld, NULL, NULL, NULL, NULL, NULL, NULL, NULL)", row);
    else
      std::snprintf(values, sizeof values,
                    "(%ld, '%s', '%s', %d, %lld, %.2f, %.1f, '2026-12-24 10:20:%02ld')", row,
                    charValue(row).c_str(), wideValue(row).c_str(), intValue(row),
                    static_cast<long long>(bigValue(row)), doubleValue(row),
                    static_cast<double>(floatValue(row)), row);
    if (!table.run("INSERT INTO " + table.name() + " (id, c, w, n, b, d, f, t) VALUES " + values)) {
      run.error("cannot fill " + table.name() + ": " + table.failure());
      return false;
    }
  }
  return true;
}

const char* const tableColumns =
    "id INTEGER NOT NULL, c VARCHAR(20), w VARCHAR(20), n INTEGER, b BIGINT, "
    "d DOUBLE PRECISION, f REAL, t TIMESTAMP NULL, PRIMARY KEY (id)";

struct ColumnSpec {
  const char* name;
  SQLSMALLINT cType;
  const char* cTypeName;
  std::size_t size;
};

// The select list's C types; wideAsChar binds w as SQL_C_CHAR, for a driver that refuses
// SQL_C_WCHAR (the Unicode group judges that).
const std::vector<ColumnSpec>& columnSpecs(bool wideAsChar = false) {
  static const std::vector<ColumnSpec> specs{
      {"id", SQL_C_SLONG, "SQL_C_SLONG", sizeof(SQLINTEGER)},
      {"c", SQL_C_CHAR, "SQL_C_CHAR", 16},
      {"w", SQL_C_WCHAR, "SQL_C_WCHAR", 16 * sizeof(SQLWCHAR)},
      {"n", SQL_C_SLONG, "SQL_C_SLONG", sizeof(SQLINTEGER)},
      {"b", SQL_C_SBIGINT, "SQL_C_SBIGINT", sizeof(SQLBIGINT)},
      {"d", SQL_C_DOUBLE, "SQL_C_DOUBLE", sizeof(SQLDOUBLE)},
      {"f", SQL_C_FLOAT, "SQL_C_FLOAT", sizeof(SQLREAL)},
      {"t", SQL_C_TYPE_TIMESTAMP, "SQL_C_TYPE_TIMESTAMP", sizeof(SQL_TIMESTAMP_STRUCT)},
  };
  static const std::vector<ColumnSpec> narrow = [] {
    auto copy = specs;
    copy[2] = {"w", SQL_C_CHAR, "SQL_C_CHAR", 16 * sizeof(SQLWCHAR)};
    return copy;
  }();
  return wideAsChar ? narrow : specs;
}

template <typename T>
T load(const unsigned char* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

bool allMarker(const unsigned char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (bytes[i] != GuardedBuffer::marker) return false;
  return true;
}

// An SQLLEN (or SQLULEN) the driver should have written whole: the value, or a note that only
// its low half was written.
std::string wholeLength(const unsigned char* bytes, SQLLEN expected, const std::string& what) {
  const SQLLEN value = load<SQLLEN>(bytes);
  if (value == expected) return {};
  if (sizeof(SQLLEN) == 8 && load<std::int32_t>(bytes) == static_cast<std::int32_t>(expected) &&
      allMarker(bytes + 4, 4))
    return what + ": only 4 of the 8 bytes written (" + hexBytes(bytes, 8) + ")";
  return what + " " + std::to_string(value) + ", expected " + std::to_string(expected) + " (" +
         hexBytes(bytes, sizeof(SQLLEN)) + ")";
}

std::vector<SQLWCHAR> utf16(const std::string& ascii) {
  return std::vector<SQLWCHAR>(ascii.begin(), ascii.end());
}

// What one bound cell should hold; empty when it does.
std::string compareCell(const std::vector<ColumnSpec>& specs, std::size_t column, long row,
                        const unsigned char* value, const unsigned char* indicator) {
  const ColumnSpec& spec = specs[column];
  const std::string where = std::string("row ") + std::to_string(row) + " column " + spec.name +
                            " (" + spec.cTypeName + ")";
  if (row == nullRow && column != 0)
    return wholeLength(indicator, SQL_NULL_DATA, where + " indicator");
  switch (spec.cType) {
    case SQL_C_SLONG: {
      const SQLINTEGER expected = column == 0 ? static_cast<SQLINTEGER>(row) : intValue(row);
      if (auto bad = wholeLength(indicator, sizeof(SQLINTEGER), where + " indicator"); !bad.empty())
        return bad;
      if (load<SQLINTEGER>(value) != expected)
        return where + " holds " + std::to_string(load<SQLINTEGER>(value)) + ", expected " +
               std::to_string(expected);
      return {};
    }
    case SQL_C_CHAR: {
      const std::string expected = column == 1 ? charValue(row) : wideValue(row);
      if (auto bad =
              wholeLength(indicator, static_cast<SQLLEN>(expected.size()), where + " length");
          !bad.empty())
        return bad;
      if (std::memcmp(value, expected.c_str(), expected.size() + 1) != 0)
        return where + " holds bytes " + hexBytes(value, expected.size() + 1) + ", expected \"" +
               expected + "\" and its terminator";
      return {};
    }
    case SQL_C_WCHAR: {
      auto expected = utf16(wideValue(row));
      const auto bytes = static_cast<SQLLEN>(expected.size() * sizeof(SQLWCHAR));
      if (auto bad = wholeLength(indicator, bytes, where + " length (bytes)"); !bad.empty())
        return bad;
      expected.push_back(0);
      if (std::memcmp(value, expected.data(), expected.size() * sizeof(SQLWCHAR)) != 0)
        return where + " holds bytes " + hexBytes(value, expected.size() * sizeof(SQLWCHAR), 20) +
               ", expected UTF-16 \"" + wideValue(row) + "\" and its terminator";
      return {};
    }
    case SQL_C_SBIGINT: {
      if (auto bad = wholeLength(indicator, sizeof(SQLBIGINT), where + " indicator"); !bad.empty())
        return bad;
      if (load<SQLBIGINT>(value) != bigValue(row))
        return where + " holds " + std::to_string(load<SQLBIGINT>(value)) + ", expected " +
               std::to_string(bigValue(row));
      return {};
    }
    case SQL_C_DOUBLE: {
      if (auto bad = wholeLength(indicator, sizeof(SQLDOUBLE), where + " indicator"); !bad.empty())
        return bad;
      if (load<SQLDOUBLE>(value) != doubleValue(row))
        return where + " holds " + std::to_string(load<SQLDOUBLE>(value)) + ", expected " +
               std::to_string(doubleValue(row));
      return {};
    }
    case SQL_C_FLOAT: {
      if (auto bad = wholeLength(indicator, sizeof(SQLREAL), where + " indicator"); !bad.empty())
        return bad;
      if (load<SQLREAL>(value) != floatValue(row))
        return where + " holds " + std::to_string(load<SQLREAL>(value)) + ", expected " +
               std::to_string(floatValue(row));
      return {};
    }
    case SQL_C_TYPE_TIMESTAMP: {
      if (auto bad = wholeLength(indicator, sizeof(SQL_TIMESTAMP_STRUCT), where + " indicator");
          !bad.empty())
        return bad;
      const auto t = load<SQL_TIMESTAMP_STRUCT>(value);
      if (t.year != 2026 || t.month != 12 || t.day != 24 || t.hour != 10 || t.minute != 20 ||
          t.second != row || t.fraction != 0) {
        char got[80];
        std::snprintf(got, sizeof got, "%d-%02u-%02u %02u:%02u:%02u.%09u", t.year, t.month, t.day,
                      t.hour, t.minute, t.second, static_cast<unsigned>(t.fraction));
        return where + " holds " + got + ", expected 2026-12-24 10:20:" + text2("", row);
      }
      return {};
    }
  }
  return where + ": no comparison";
}

// Where a rowset's cells are: one array per column and per indicator, or one array of records.
class RowsetBuffers {
 public:
  explicit RowsetBuffers(const std::vector<ColumnSpec>& columns) : specs(columns) {}
  virtual ~RowsetBuffers() = default;
  const std::vector<ColumnSpec>& specs;
  virtual unsigned char* value(std::size_t column, std::size_t slot) = 0;
  virtual unsigned char* indicator(std::size_t column, std::size_t slot) = 0;
  SQLLEN valueLength(std::size_t column) const { return static_cast<SQLLEN>(specs[column].size); }
  // The overrun of any array, as text; empty when every guard is whole.
  virtual std::string overrun() const = 0;
  virtual void reset() = 0;
};

class ColumnWise : public RowsetBuffers {
 public:
  explicit ColumnWise(const std::vector<ColumnSpec>& columns = columnSpecs())
      : RowsetBuffers(columns) {
    for (const ColumnSpec& spec : columns) {
      values_.emplace_back(rowsetSize, spec.size);
      indicators_.emplace_back(rowsetSize, sizeof(SQLLEN));
    }
  }
  unsigned char* value(std::size_t column, std::size_t slot) override {
    return values_[column].element(slot);
  }
  unsigned char* indicator(std::size_t column, std::size_t slot) override {
    return indicators_[column].element(slot);
  }
  std::string overrun() const override {
    for (std::size_t c = 0; c < values_.size(); ++c) {
      if (values_[c].overrun() != 0)
        return std::string("column ") + specs[c].name + " (" + specs[c].cTypeName +
               "): " + values_[c].overrunText();
      if (indicators_[c].overrun() != 0)
        return std::string("column ") + specs[c].name +
               " indicators: " + indicators_[c].overrunText();
    }
    return {};
  }
  void reset() override {
    for (auto& a : values_) a.reset();
    for (auto& a : indicators_) a.reset();
  }

 private:
  std::vector<GuardedArray> values_;
  std::vector<GuardedArray> indicators_;
};

// One record a row: the same fields in the order of the select list.
struct RowRecord {
  SQLINTEGER id;
  SQLLEN idLength;
  SQLCHAR c[16];
  SQLLEN cLength;
  SQLWCHAR w[16];
  SQLLEN wLength;
  SQLINTEGER n;
  SQLLEN nLength;
  SQLBIGINT b;
  SQLLEN bLength;
  SQLDOUBLE d;
  SQLLEN dLength;
  SQLREAL f;
  SQLLEN fLength;
  SQL_TIMESTAMP_STRUCT t;
  SQLLEN tLength;
};

class RowWise : public RowsetBuffers {
 public:
  explicit RowWise(const std::vector<ColumnSpec>& columns)
      : RowsetBuffers(columns), records_(rowsetSize, sizeof(RowRecord)) {}
  unsigned char* value(std::size_t column, std::size_t slot) override {
    return records_.element(slot) + valueOffsets[column];
  }
  unsigned char* indicator(std::size_t column, std::size_t slot) override {
    return records_.element(slot) + lengthOffsets[column];
  }
  std::string overrun() const override {
    return records_.overrun() == 0 ? std::string() : "records: " + records_.overrunText();
  }
  void reset() override { records_.reset(); }

 private:
  static constexpr std::size_t valueOffsets[] = {offsetof(RowRecord, id), offsetof(RowRecord, c),
                                                 offsetof(RowRecord, w),  offsetof(RowRecord, n),
                                                 offsetof(RowRecord, b),  offsetof(RowRecord, d),
                                                 offsetof(RowRecord, f),  offsetof(RowRecord, t)};
  static constexpr std::size_t lengthOffsets[] = {
      offsetof(RowRecord, idLength), offsetof(RowRecord, cLength), offsetof(RowRecord, wLength),
      offsetof(RowRecord, nLength),  offsetof(RowRecord, bLength), offsetof(RowRecord, dLength),
      offsetof(RowRecord, fLength),  offsetof(RowRecord, tLength)};
  GuardedArray records_;
};

// The rowset size of 5 set and read back; false with a verdict when the driver will not take it.
bool setRowsetSize(CheckRun& run, CheckStatement& statement, SQLULEN size) {
  const SQLRETURN rc = statement.setAttr(SQL_ATTR_ROW_ARRAY_SIZE, "SQL_ATTR_ROW_ARRAY_SIZE", size);
  const bool changed = hasState(run, "01S02");
  if (!succeeded(rc)) {
    const std::string state = run.lastState();
    if (state == "HYC00" || state == "HY024")
      run.unsupported("SQL_ATTR_ROW_ARRAY_SIZE " + std::to_string(size) +
                      " refused: " + run.lastDescription());
    else
      run.fault("SQL_ATTR_ROW_ARRAY_SIZE " + std::to_string(size) + ": " + run.lastDescription());
    return false;
  }
  const auto read = statement.getAttr(SQL_ATTR_ROW_ARRAY_SIZE, "SQL_ATTR_ROW_ARRAY_SIZE");
  if (!read) {
    run.fault("SQL_ATTR_ROW_ARRAY_SIZE cannot be read back: " + run.lastDescription());
    return false;
  }
  if (*read == size) return true;
  if (changed)
    run.unsupported("the driver substituted a rowset size of " + std::to_string(*read) +
                    " (01S02)");
  else
    run.fault("SQL_ATTR_ROW_ARRAY_SIZE set to " + std::to_string(size) +
              " without 01S02 reads back " + std::to_string(*read));
  return false;
}

bool setPointers(CheckRun& run, CheckStatement& statement, GuardedArray& status,
                 GuardedBuffer& fetched) {
  if (!succeeded(statement.setPointer(SQL_ATTR_ROW_STATUS_PTR, "SQL_ATTR_ROW_STATUS_PTR",
                                      status.data())) ||
      !succeeded(statement.setPointer(SQL_ATTR_ROWS_FETCHED_PTR, "SQL_ATTR_ROWS_FETCHED_PTR",
                                      fetched.data()))) {
    run.fault("a Core statement attribute was refused: " + run.lastDescription());
    return false;
  }
  return true;
}

SQLUSMALLINT statusAt(GuardedArray& status, std::size_t slot) {
  return load<SQLUSMALLINT>(status.element(slot));
}

// What one fetched rowset should be: first..first+count-1 in its slots, the rest SQL_ROW_NOROW.
// Empty when it is; slots past count are only noted when written (their contents are undefined).
std::string compareRowset(CheckRun& run, RowsetBuffers& buffers, GuardedArray& status,
                          GuardedBuffer& fetched, long first, long count, bool everyColumn,
                          bool* noRowSlotWritten = nullptr) {
  if (auto bad = buffers.overrun(); !bad.empty()) return bad;
  if (status.overrun() != 0) return "row status array: " + status.overrunText();
  if (fetched.overrun() != 0) return "rows fetched buffer: " + fetched.overrunText();
  if (auto bad = wholeLength(fetched.bytes(), count, "rows fetched"); !bad.empty())
    return bad + ", slot 1 holds id " + std::to_string(load<SQLINTEGER>(buffers.value(0, 0)));
  for (long slot = 0; slot < rowsetSize; ++slot) {
    const SQLUSMALLINT rowStatus = statusAt(status, slot);
    if (slot < count) {
      if (rowStatus != SQL_ROW_SUCCESS && rowStatus != SQL_ROW_SUCCESS_WITH_INFO)
        return "row status " + std::to_string(rowStatus) + " in slot " + std::to_string(slot + 1) +
               " of a fetched row";
      const std::size_t columns = everyColumn ? buffers.specs.size() : 1;
      for (std::size_t column = 0; column < columns; ++column)
        if (auto bad = compareCell(buffers.specs, column, first + slot, buffers.value(column, slot),
                                   buffers.indicator(column, slot));
            !bad.empty())
          return "slot " + std::to_string(slot + 1) + ": " + bad;
    } else {
      if (rowStatus != SQL_ROW_NOROW)
        return "row status " + std::to_string(rowStatus) + " in slot " + std::to_string(slot + 1) +
               " past the result set, expected SQL_ROW_NOROW";
      const std::size_t columns = everyColumn ? buffers.specs.size() : 1;
      for (std::size_t column = 0; column < columns; ++column)
        if (!allMarker(buffers.value(column, slot), buffers.specs[column].size) ||
            !allMarker(buffers.indicator(column, slot), sizeof(SQLLEN))) {
          run.note("slot " + std::to_string(slot + 1) +
                   " (SQL_ROW_NOROW) was written; its contents are undefined");
          if (noRowSlotWritten) *noRowSlotWritten = true;
          break;
        }
    }
  }
  return {};
}

void bindColumns(CheckRun& run, CheckStatement& statement, RowsetBuffers& buffers,
                 std::size_t columns, bool& ok) {
  ok = true;
  for (std::size_t column = 0; column < columns; ++column) {
    const ColumnSpec& spec = buffers.specs[column];
    const auto number = static_cast<SQLUSMALLINT>(column + 1);
    const SQLRETURN rc =
        run.call("SQLBindCol(" + std::to_string(number) + ", " + spec.cTypeName + ")",
                 SQL_HANDLE_STMT, statement.get(), [&] {
                   return SQLBindCol(statement.get(), number, spec.cType, buffers.value(column, 0),
                                     buffers.valueLength(column),
                                     reinterpret_cast<SQLLEN*>(buffers.indicator(column, 0)));
                 });
    if (!succeeded(rc)) {
      run.fault(std::string("SQLBindCol of ") + spec.name + " as " + spec.cTypeName + ": " +
                run.lastDescription());
      ok = false;
      return;
    }
  }
}

enum class Attempt { done, wideRefused };

// Every rowset of the result fetched forward, each compared whole.
Attempt fetchEveryRowset(CheckRun& run, bool rowWise, bool wideAsChar, const std::string& aside) {
  ScratchTable table(run, tableName, tableColumns);
  if (!makeRows(run, table)) return Attempt::done;
  CheckStatement statement(run);
  if (!statement) {
    run.error("no statement handle: " + run.lastDescription());
    return Attempt::done;
  }
  if (!setRowsetSize(run, statement, rowsetSize)) return Attempt::done;
  if (rowWise && !succeeded(statement.setAttr(SQL_ATTR_ROW_BIND_TYPE, "SQL_ATTR_ROW_BIND_TYPE",
                                              sizeof(RowRecord)))) {
    run.fault("row-wise binding refused: " + run.lastDescription());
    return Attempt::done;
  }
  GuardedArray status(rowsetSize, sizeof(SQLUSMALLINT));
  GuardedBuffer fetched(sizeof(SQLULEN));
  if (!setPointers(run, statement, status, fetched)) return Attempt::done;
  const auto& specs = columnSpecs(wideAsChar);
  std::unique_ptr<RowsetBuffers> buffers;
  if (rowWise)
    buffers = std::make_unique<RowWise>(specs);
  else
    buffers = std::make_unique<ColumnWise>(specs);
  if (!succeeded(statement.execDirect(selectRows))) {
    run.error("the query failed: " + run.lastDescription());
    return Attempt::done;
  }
  bool bound = false;
  bindColumns(run, statement, *buffers, specs.size(), bound);
  if (!bound) return Attempt::done;
  std::vector<long> counts;
  bool noRowSlotWritten = false;
  for (long first = 1;; first += rowsetSize) {
    buffers->reset();
    status.reset();
    fetched.reset();
    const std::string name = rowWise ? "SQLFetchScroll(SQL_FETCH_NEXT, 0)" : "SQLFetch";
    const SQLRETURN rc = run.call(name, SQL_HANDLE_STMT, statement.get(), [&] {
      return rowWise ? SQLFetchScroll(statement.get(), SQL_FETCH_NEXT, 0)
                     : SQLFetch(statement.get());
    });
    if (first > rowCount) {
      if (rc != SQL_NO_DATA)
        run.fault(name + " past the last rowset: " + run.lastDescription() +
                  ", expected SQL_NO_DATA");
      break;
    }
    if (!succeeded(rc)) {
      if (!wideAsChar && run.lastState() == "07006") return Attempt::wideRefused;
      run.fault(name + " of rows " + std::to_string(first) + "..: " + run.lastDescription());
      return Attempt::done;
    }
    const long count = std::min(rowsetSize, rowCount - first + 1);
    if (auto bad =
            compareRowset(run, *buffers, status, fetched, first, count, true, &noRowSlotWritten);
        !bad.empty()) {
      run.fault("rowset from row " + std::to_string(first) + ": " + bad);
      return Attempt::done;
    }
    counts.push_back(count);
  }
  statement.closeCursor();
  std::string shape;
  for (long c : counts) shape += (shape.empty() ? "" : "+") + std::to_string(c);
  run.pass(std::to_string(counts.size()) + " rowsets (" + shape + " rows) of 8 columns, then " +
           "SQL_NO_DATA" + aside +
           (noRowSlotWritten ? "; the SQL_ROW_NOROW slots were written (their contents are "
                               "undefined)"
                             : "; the SQL_ROW_NOROW slots kept their marker"));
  return Attempt::done;
}

// With every C type; where the fetch refuses SQL_C_WCHAR (07006), once more with w as SQL_C_CHAR
// so that the other types are still judged.
void fetchEveryRowset(CheckRun& run, bool rowWise) {
  if (fetchEveryRowset(run, rowWise, false, {}) == Attempt::done) return;
  run.note("SQL_C_WCHAR refused; fetching again with w bound as SQL_C_CHAR");
  fetchEveryRowset(run, rowWise, true, "; SQL_C_WCHAR refused with 07006, w read as SQL_C_CHAR");
}

// --- Scrolling -------------------------------------------------------------------------------

struct Position {
  enum Where { before, on, after } where = before;
  long start = 0;
};

struct Expectation {
  Position next;
  bool warning = false;  // 01S06: the first rowset returned for a fetch before the start
};

Expectation onRow(long start, bool warning = false) { return {{Position::on, start}, warning}; }
Expectation beforeStart() { return {{Position::before, 0}, false}; }
Expectation afterEnd() { return {{Position::after, 0}, false}; }

Expectation absolute(long offset, long size, long last) {
  const long magnitude = offset < 0 ? -offset : offset;
  if (offset < 0 && magnitude <= last) return onRow(last + offset + 1);
  if (offset < 0 && magnitude > size) return beforeStart();
  if (offset < 0) return onRow(1, true);
  if (offset == 0) return beforeStart();
  if (offset <= last) return onRow(offset);
  return afterEnd();
}

// The rowset SQLFetchScroll must return, from the tables of its cursor positioning rules.
Expectation expectedFetch(Position at, SQLSMALLINT orientation, long offset, long size, long last) {
  switch (orientation) {
    case SQL_FETCH_NEXT:
      if (at.where == Position::before) return onRow(1);
      if (at.where == Position::after) return afterEnd();
      return at.start + size <= last ? onRow(at.start + size) : afterEnd();
    case SQL_FETCH_PRIOR:
      if (at.where == Position::before) return beforeStart();
      if (at.where == Position::after) return last < size ? onRow(1, true) : onRow(last - size + 1);
      if (at.start == 1) return beforeStart();
      if (at.start <= size) return onRow(1, true);
      return onRow(at.start - size);
    case SQL_FETCH_FIRST:
      return onRow(1);
    case SQL_FETCH_LAST:
      return size <= last ? onRow(last - size + 1) : onRow(1);
    case SQL_FETCH_ABSOLUTE:
      return absolute(offset, size, last);
    case SQL_FETCH_RELATIVE: {
      if ((at.where == Position::before && offset > 0) ||
          (at.where == Position::after && offset < 0))
        return absolute(offset, size, last);
      if (at.where == Position::before) return beforeStart();
      if (at.where == Position::after) return afterEnd();
      const long target = at.start + offset;
      const long magnitude = offset < 0 ? -offset : offset;
      if (at.start == 1 && offset < 0) return beforeStart();
      if (target < 1) return magnitude > size ? beforeStart() : onRow(1, true);
      if (target <= last) return onRow(target);
      return afterEnd();
    }
  }
  return beforeStart();
}

const char* orientationName(SQLSMALLINT orientation) {
  switch (orientation) {
    case SQL_FETCH_NEXT:
      return "SQL_FETCH_NEXT";
    case SQL_FETCH_PRIOR:
      return "SQL_FETCH_PRIOR";
    case SQL_FETCH_FIRST:
      return "SQL_FETCH_FIRST";
    case SQL_FETCH_LAST:
      return "SQL_FETCH_LAST";
    case SQL_FETCH_ABSOLUTE:
      return "SQL_FETCH_ABSOLUTE";
    case SQL_FETCH_RELATIVE:
      return "SQL_FETCH_RELATIVE";
  }
  return "orientation ?";
}

// Which SQL_CA1_ bit of a cursor type's attributes covers an orientation.
SQLUINTEGER attributeBit(SQLSMALLINT orientation) {
  switch (orientation) {
    case SQL_FETCH_NEXT:
      return SQL_CA1_NEXT;
    case SQL_FETCH_FIRST:
    case SQL_FETCH_LAST:
    case SQL_FETCH_ABSOLUTE:
      return SQL_CA1_ABSOLUTE;
    case SQL_FETCH_PRIOR:
    case SQL_FETCH_RELATIVE:
      return SQL_CA1_RELATIVE;
  }
  return 0;
}

struct Scrollable {
  bool ready = false;
  // The SQL_xxx_CURSOR_ATTRIBUTES1 answer of the cursor type asked for; nullopt when the cursor
  // was made scrollable by SQL_ATTR_CURSOR_SCROLLABLE, which promises every orientation.
  std::optional<SQLUINTEGER> attributes;
  std::string how;
};

// Asks for a scrollable cursor: SQL_ATTR_CURSOR_SCROLLABLE, or where that is refused a static,
// keyset-driven or dynamic cursor, as SQL_SCROLL_OPTIONS offers. A driver that offers none gets
// unsupported; one that offers a type and refuses it a fault.
Scrollable makeScrollable(CheckRun& run, CheckStatement& statement) {
  Scrollable result;
  const auto options = infoUInteger(run, SQL_SCROLL_OPTIONS, "SQL_SCROLL_OPTIONS");
  if (run.decided()) return result;
  const SQLRETURN rc =
      statement.setAttr(SQL_ATTR_CURSOR_SCROLLABLE, "SQL_ATTR_CURSOR_SCROLLABLE", SQL_SCROLLABLE);
  const std::string scrollableRefusal = run.lastDescription();
  if (succeeded(rc)) {
    const auto read = statement.getAttr(SQL_ATTR_CURSOR_SCROLLABLE, "SQL_ATTR_CURSOR_SCROLLABLE");
    if (read && (*read == SQL_SCROLLABLE || statement.lastReadNothing())) {
      result.ready = true;
      result.how = "SQL_ATTR_CURSOR_SCROLLABLE";
      return result;
    }
  }
  std::string refusals = "SQL_ATTR_CURSOR_SCROLLABLE: " + scrollableRefusal;
  // The scrollable types: all but forward-only.
  for (const CursorType& type : cursorTypes()) {
    if (type.type == SQL_CURSOR_FORWARD_ONLY) continue;
    if (options && (*options & type.option) == 0) continue;
    const SQLRETURN typeRc =
        statement.setAttr(SQL_ATTR_CURSOR_TYPE, "SQL_ATTR_CURSOR_TYPE", type.type);
    if (succeeded(typeRc)) {
      const auto read = statement.getAttr(SQL_ATTR_CURSOR_TYPE, "SQL_ATTR_CURSOR_TYPE");
      // A read-back that wrote nothing is the claims group's finding; the fetches tell here.
      if (read && (*read == type.type || statement.lastReadNothing())) {
        result.ready = true;
        result.how = std::string("SQL_ATTR_CURSOR_TYPE ") + type.name;
        result.attributes = infoUInteger(run, type.attributesInfo, type.attributesName);
        return result;
      }
    }
    refusals += std::string("; ") + type.name + ": " + run.lastDescription();
    if (options) {
      run.fault(std::string("SQL_SCROLL_OPTIONS offers ") + type.name +
                ", which was refused: " + run.lastDescription());
      return result;
    }
  }
  if (!options)
    run.error("SQL_SCROLL_OPTIONS could not be read and no scrollable cursor was had: " + refusals);
  else
    run.unsupported("no scrollable cursor offered (SQL_SCROLL_OPTIONS " + std::to_string(*options) +
                    "); " + refusals);
  return result;
}

struct Step {
  SQLSMALLINT orientation;
  long offset;
};

// Runs the steps on a fresh scrollable cursor over the scratch rows, each fetch held against the
// positioning rules.
void scrollThrough(CheckRun& run, const std::vector<Step>& steps) {
  ScratchTable table(run, tableName, tableColumns);
  if (!makeRows(run, table)) return;
  CheckStatement statement(run);
  if (!statement) return run.error("no statement handle: " + run.lastDescription());
  const Scrollable scrollable = makeScrollable(run, statement);
  if (!scrollable.ready) return;
  if (!setRowsetSize(run, statement, rowsetSize)) return;
  GuardedArray status(rowsetSize, sizeof(SQLUSMALLINT));
  GuardedBuffer fetched(sizeof(SQLULEN));
  if (!setPointers(run, statement, status, fetched)) return;
  ColumnWise buffers;
  if (!succeeded(statement.execDirect(selectRows)))
    return run.error("the query failed: " + run.lastDescription());
  bool bound = false;
  bindColumns(run, statement, buffers, 1, bound);
  if (!bound) return;
  Position at;
  int warnings = 0;
  int noData = 0;
  for (const Step& step : steps) {
    const Expectation expected =
        expectedFetch(at, step.orientation, step.offset, rowsetSize, rowCount);
    buffers.reset();
    status.reset();
    fetched.reset();
    const std::string name = std::string("SQLFetchScroll(") + orientationName(step.orientation) +
                             ", " + std::to_string(step.offset) + ")";
    const SQLRETURN rc = run.call(name, SQL_HANDLE_STMT, statement.get(), [&] {
      return SQLFetchScroll(statement.get(), step.orientation, step.offset);
    });
    const std::string from = at.where == Position::before  ? "before the start"
                             : at.where == Position::after ? "after the end"
                                                           : "row " + std::to_string(at.start);
    if (expected.next.where != Position::on) {
      if (rc != SQL_NO_DATA)
        return run.fault(
            name + " from " + from + ": " + run.lastDescription() + ", expected SQL_NO_DATA (" +
            (expected.next.where == Position::before ? "before the start" : "after the end") + ")");
      ++noData;
      at = expected.next;
      continue;
    }
    if (!succeeded(rc)) {
      const std::string state = run.lastState();
      const SQLUINTEGER bit = attributeBit(step.orientation);
      if (scrollable.attributes && (*scrollable.attributes & bit) == 0 &&
          (state == "HY106" || state == "HYC00"))
        return run.unsupported(scrollable.how + ": " + name + " refused, and the cursor's " +
                               "attributes do not offer it: " + run.lastDescription());
      return run.fault(name + " from " + from + " on a cursor made scrollable by " +
                       scrollable.how + ": " + run.lastDescription() +
                       ", expected the rowset from row " + std::to_string(expected.next.start));
    }
    const bool warned = rc == SQL_SUCCESS_WITH_INFO && hasState(run, "01S06");
    if (expected.warning && !warned)
      return run.fault(name + " from " + from + ": " + run.lastDescription() +
                       ", expected SQL_SUCCESS_WITH_INFO with 01S06 (the first rowset)");
    if (!expected.warning && hasState(run, "01S06"))
      return run.fault(name + " from " + from +
                       ": 01S06 for a fetch that did not start before the result set");
    if (warned) ++warnings;
    const long count = std::min(rowsetSize, rowCount - expected.next.start + 1);
    if (auto bad = compareRowset(run, buffers, status, fetched, expected.next.start, count, false);
        !bad.empty())
      return run.fault(name + " from " + from + ", expected rows " +
                       std::to_string(expected.next.start) + ".." +
                       std::to_string(expected.next.start + count - 1) + ": " + bad);
    at = expected.next;
  }
  statement.closeCursor();
  run.pass(std::to_string(steps.size()) + " fetches landed as the rules require (" +
           std::to_string(warnings) + "× 01S06, " + std::to_string(noData) + "× SQL_NO_DATA), by " +
           scrollable.how);
}

void nextAndPrior(CheckRun& run) {
  scrollThrough(run, {{SQL_FETCH_NEXT, 0},
                      {SQL_FETCH_NEXT, 0},
                      {SQL_FETCH_PRIOR, 0},
                      {SQL_FETCH_PRIOR, 0},
                      {SQL_FETCH_PRIOR, 0},
                      {SQL_FETCH_NEXT, 0},
                      {SQL_FETCH_NEXT, 0},
                      {SQL_FETCH_NEXT, 0},
                      {SQL_FETCH_NEXT, 0},
                      {SQL_FETCH_NEXT, 0},
                      {SQL_FETCH_NEXT, 0},
                      {SQL_FETCH_NEXT, 0},
                      {SQL_FETCH_PRIOR, 0},
                      {SQL_FETCH_PRIOR, 0},
                      {SQL_FETCH_ABSOLUTE, 3},
                      {SQL_FETCH_PRIOR, 0},
                      {SQL_FETCH_NEXT, 0}});
}

void firstAndLast(CheckRun& run) {
  scrollThrough(run, {{SQL_FETCH_LAST, 0},
                      {SQL_FETCH_FIRST, 0},
                      {SQL_FETCH_NEXT, 0},
                      {SQL_FETCH_LAST, 0},
                      {SQL_FETCH_NEXT, 0},
                      {SQL_FETCH_FIRST, 0},
                      {SQL_FETCH_PRIOR, 0},
                      {SQL_FETCH_LAST, 0},
                      {SQL_FETCH_FIRST, 0}});
}

void absoluteRows(CheckRun& run) {
  scrollThrough(run, {{SQL_FETCH_ABSOLUTE, 7},
                      {SQL_FETCH_ABSOLUTE, -1},
                      {SQL_FETCH_ABSOLUTE, -5},
                      {SQL_FETCH_ABSOLUTE, -rowCount},
                      {SQL_FETCH_ABSOLUTE, -rowCount - 1},
                      {SQL_FETCH_ABSOLUTE, rowCount},
                      {SQL_FETCH_ABSOLUTE, rowCount + 1},
                      {SQL_FETCH_ABSOLUTE, 0},
                      {SQL_FETCH_ABSOLUTE, 1}});
}

void relativeRows(CheckRun& run) {
  scrollThrough(run, {{SQL_FETCH_RELATIVE, 4},
                      {SQL_FETCH_RELATIVE, 3},
                      {SQL_FETCH_RELATIVE, -2},
                      {SQL_FETCH_RELATIVE, 0},
                      {SQL_FETCH_RELATIVE, -2},
                      {SQL_FETCH_RELATIVE, -4},
                      {SQL_FETCH_RELATIVE, -1},
                      {SQL_FETCH_RELATIVE, -1},
                      {SQL_FETCH_RELATIVE, 0},
                      {SQL_FETCH_RELATIVE, 10},
                      {SQL_FETCH_RELATIVE, -20},
                      {SQL_FETCH_RELATIVE, 30},
                      {SQL_FETCH_RELATIVE, 5},
                      {SQL_FETCH_RELATIVE, 0},
                      {SQL_FETCH_RELATIVE, -3},
                      {SQL_FETCH_RELATIVE, 3}});
}

// --- SQLSetPos and SQLGetData ----------------------------------------------------------------

// Rows 6..10 fetched as one rowset of a forward-only cursor, only id bound.
struct SecondRowset {
  GuardedArray status{rowsetSize, sizeof(SQLUSMALLINT)};
  GuardedBuffer fetched{sizeof(SQLULEN)};
  ColumnWise buffers;
};

bool fetchSecondRowset(CheckRun& run, CheckStatement& statement, SecondRowset& rowset) {
  if (!setRowsetSize(run, statement, rowsetSize)) return false;
  if (!setPointers(run, statement, rowset.status, rowset.fetched)) return false;
  if (!succeeded(statement.execDirect(selectRows))) {
    run.error("the query failed: " + run.lastDescription());
    return false;
  }
  bool bound = false;
  bindColumns(run, statement, rowset.buffers, 1, bound);
  if (!bound) return false;
  for (int i = 0; i < 2; ++i) {
    rowset.buffers.reset();
    if (!succeeded(run.call("SQLFetchScroll(SQL_FETCH_NEXT, 0)", SQL_HANDLE_STMT, statement.get(),
                            [&] { return SQLFetchScroll(statement.get(), SQL_FETCH_NEXT, 0); }))) {
      run.fault("SQLFetchScroll(SQL_FETCH_NEXT) of a rowset: " + run.lastDescription());
      return false;
    }
  }
  if (auto bad =
          compareRowset(run, rowset.buffers, rowset.status, rowset.fetched, 6, rowsetSize, false);
      !bad.empty()) {
    run.fault("the second rowset: " + bad);
    return false;
  }
  return true;
}

SQLRETURN positionOn(CheckRun& run, CheckStatement& statement, SQLSETPOSIROW row) {
  return run.call("SQLSetPos(" + std::to_string(row) + ", SQL_POSITION, SQL_LOCK_NO_CHANGE)",
                  SQL_HANDLE_STMT, statement.get(), [&] {
                    return SQLSetPos(statement.get(), row, SQL_POSITION, SQL_LOCK_NO_CHANGE);
                  });
}

void setPosThenGetData(CheckRun& run) {
  ScratchTable table(run, tableName, tableColumns);
  if (!makeRows(run, table)) return;
  const auto positioning =
      infoUInteger(run, SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1, "SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1");
  const auto extensions = infoUInteger(run, SQL_GETDATA_EXTENSIONS, "SQL_GETDATA_EXTENSIONS");
  if (run.decided()) return;
  const bool positionClaimed = positioning && (*positioning & SQL_CA1_POS_POSITION) != 0;
  const bool blockClaimed = extensions && (*extensions & SQL_GD_BLOCK) != 0;
  const auto answer = [](const std::optional<SQLUINTEGER>& value) {
    return value ? std::to_string(*value) : std::string("unanswered");
  };
  const std::string values = "SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1 = " + answer(positioning) +
                             ", SQL_GETDATA_EXTENSIONS = " + answer(extensions);
  const std::string claims = positionClaimed && blockClaimed
                                 ? "SQL_CA1_POS_POSITION and SQL_GD_BLOCK claimed (" + values + ")"
                             : !positionClaimed && !blockClaimed
                                 ? "neither SQL_CA1_POS_POSITION nor SQL_GD_BLOCK claimed (" +
                                       values + "), yet both calls succeeded"
                                 : std::string("only ") +
                                       (positionClaimed ? "SQL_CA1_POS_POSITION" : "SQL_GD_BLOCK") +
                                       " claimed (" + values + "), yet both calls succeeded";
  CheckStatement statement(run);
  if (!statement) return run.error("no statement handle: " + run.lastDescription());
  SecondRowset rowset;
  if (!fetchSecondRowset(run, statement, rowset)) return;
  for (SQLSETPOSIROW row : {3, 1, 5}) {
    const SQLRETURN rc = positionOn(run, statement, row);
    if (!succeeded(rc)) {
      const std::string state = run.lastState();
      if (!positionClaimed && (state == "HYC00" || state == "IM001" || state == "HY109"))
        return run.unsupported(
            "SQLSetPos(SQL_POSITION) refused and not offered in "
            "SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1: " +
            run.lastDescription());
      return run.fault("SQLSetPos(" + std::to_string(row) +
                       ", SQL_POSITION): " + run.lastDescription() +
                       (positionClaimed ? " although SQL_CA1_POS_POSITION is offered" : ""));
    }
    GuardedBuffer value(16);
    SQLLEN length = 0;
    const SQLRETURN got =
        run.call("SQLGetData(2, SQL_C_CHAR, 16)", SQL_HANDLE_STMT, statement.get(), [&] {
          return SQLGetData(statement.get(), 2, SQL_C_CHAR, value.data(), value.length(), &length);
        });
    if (!succeeded(got)) {
      const std::string state = run.lastState();
      // The cursor is forward-only and its rowset larger than one: HY109 is allowed for that
      // alone, whatever SQL_GD_BLOCK says.
      if (state == "HY109")
        return run.unsupported("SQLGetData on a forward-only cursor with a rowset of " +
                               std::to_string(rowsetSize) + ": " + run.lastDescription());
      if (!blockClaimed && (state == "HYC00" || state == "HY010"))
        return run.unsupported(
            "SQLGetData on a block cursor refused and SQL_GD_BLOCK not "
            "offered: " +
            run.lastDescription());
      return run.fault("SQLGetData after SQLSetPos(" + std::to_string(row) +
                       "): " + run.lastDescription() +
                       (blockClaimed ? " although SQL_GD_BLOCK is offered" : ""));
    }
    if (value.overrun() != 0) return run.fault("SQLGetData " + value.overrunText());
    const std::string expected = charValue(5 + static_cast<long>(row));
    const auto end = value.terminator();
    const std::string read =
        end ? std::string(reinterpret_cast<const char*>(value.bytes()), *end) : std::string();
    if (!end || read != expected || length != static_cast<SQLLEN>(expected.size()))
      return run.fault("SQLGetData after SQLSetPos(" + std::to_string(row) + ") read \"" + read +
                       "\" (length " + std::to_string(length) + ", bytes " +
                       hexBytes(value.bytes(), 8) + "), expected \"" + expected + "\" of row " +
                       std::to_string(5 + row) +
                       (length == SQL_NULL_DATA ? ", NULL for a non-NULL row; " : "; ") + claims);
    run.note("row " + std::to_string(row) + " of the rowset: \"" + read + "\"");
  }
  statement.closeCursor();
  run.pass("SQLGetData read rows 8, 6 and 10 after SQLSetPos(3, 1, 5) on the rowset 6..10");
}

void rowNumber(CheckRun& run) {
  ScratchTable table(run, tableName, tableColumns);
  if (!makeRows(run, table)) return;
  {
    // One row a fetch: the current row is the one fetched.
    CheckStatement statement(run);
    if (!statement) return run.error("no statement handle: " + run.lastDescription());
    if (!succeeded(statement.execDirect(selectRows)))
      return run.error("the query failed: " + run.lastDescription());
    for (int i = 0; i < 3; ++i)
      if (!succeeded(run.call("SQLFetch", SQL_HANDLE_STMT, statement.get(),
                              [&] { return SQLFetch(statement.get()); })))
        return run.fault("SQLFetch: " + run.lastDescription());
    const auto number = statement.getAttr(SQL_ATTR_ROW_NUMBER, "SQL_ATTR_ROW_NUMBER");
    if (run.decided()) return;
    if (!number) {
      const std::string state = run.lastState();
      if (state == "HYC00" || state == "HY092")
        return run.unsupported("SQL_ATTR_ROW_NUMBER: " + run.lastDescription());
      return run.fault("SQLGetStmtAttr(SQL_ATTR_ROW_NUMBER): " + run.lastDescription());
    }
    if (statement.lastReadHalf())
      return run.fault(
          "SQL_ATTR_ROW_NUMBER (an SQLULEN): only the low 4 of its 8 bytes written, "
          "they hold " +
          std::to_string(*number));
    if (statement.lastReadNothing())
      return run.fault("SQLGetStmtAttr(SQL_ATTR_ROW_NUMBER) returned " + run.lastDescription() +
                       " and wrote nothing into the buffer");
    if (*number == 0)
      return run.unsupported("SQL_ATTR_ROW_NUMBER is 0 on the third row: the driver cannot tell");
    if (*number != 3)
      return run.fault("SQL_ATTR_ROW_NUMBER is " + std::to_string(*number) +
                       " after three single-row fetches, expected 3");
    statement.closeCursor();
  }
  CheckStatement statement(run);
  if (!statement) return run.error("no statement handle: " + run.lastDescription());
  SecondRowset rowset;
  if (!fetchSecondRowset(run, statement, rowset)) return;
  // After SQLFetchScroll the current row is the first row of the rowset.
  const auto first = statement.getAttr(SQL_ATTR_ROW_NUMBER, "SQL_ATTR_ROW_NUMBER");
  if (run.decided()) return;
  if (!first) return run.fault("SQLGetStmtAttr(SQL_ATTR_ROW_NUMBER): " + run.lastDescription());
  if (*first != 6 && *first != 0)
    return run.fault("SQL_ATTR_ROW_NUMBER is " + std::to_string(*first) +
                     " on the rowset 6..10, whose first row is the current row");
  if (!succeeded(positionOn(run, statement, 3))) {
    statement.closeCursor();
    return run.pass(
        "SQL_ATTR_ROW_NUMBER 3 on the third row and 6 on the rowset 6..10; SQLSetPos refused, "
        "so not asked after it");
  }
  const auto number = statement.getAttr(SQL_ATTR_ROW_NUMBER, "SQL_ATTR_ROW_NUMBER");
  if (run.decided()) return;
  if (!number) return run.fault("SQLGetStmtAttr(SQL_ATTR_ROW_NUMBER): " + run.lastDescription());
  if (statement.lastReadHalf() || statement.lastReadNothing())
    return run.fault("SQL_ATTR_ROW_NUMBER (an SQLULEN) after SQLSetPos: " +
                     std::string(statement.lastReadNothing()
                                     ? "nothing written"
                                     : "only the low 4 of its 8 bytes written"));
  if (*number != 8 && *number != 0)
    return run.fault("SQL_ATTR_ROW_NUMBER is " + std::to_string(*number) +
                     " after SQLSetPos(3) on the rowset 6..10, expected 8");
  statement.closeCursor();
  run.pass("3 on the third row, " + std::to_string(*first) + " on the rowset 6..10, " +
           std::to_string(*number) + " after SQLSetPos(3) (0: cannot tell)");
}

}  // namespace

CheckGroup cursorsGroup() {
  return {
      "cursors",
      "Block and scrollable cursors",
      {
          {"rowsetColumnWise",
           "SQLFetch: with SQL_ATTR_ROW_ARRAY_SIZE 5 and column-wise binding each rowset fills "
           "the bound arrays, the length/indicator buffers (the byte length after conversion, "
           "SQL_NULL_DATA for NULL), the row status array and the rows fetched buffer; the last "
           "partial rowset marks the slots past the result set SQL_ROW_NOROW; then SQL_NO_DATA",
           [](CheckRun& run) { fetchEveryRowset(run, false); }},
          {"rowsetRowWise",
           "SQLFetchScroll(SQL_FETCH_NEXT): with SQL_ATTR_ROW_BIND_TYPE the size of a record, "
           "each row of the rowset fills one record (values, length/indicators), with the row "
           "status array and the rows fetched buffer as for column-wise binding",
           [](CheckRun& run) { fetchEveryRowset(run, true); }},
          {"fetchNextPrior",
           "SQLFetchScroll cursor positioning rules: SQL_FETCH_NEXT after the end and "
           "SQL_FETCH_PRIOR before the start return SQL_NO_DATA; PRIOR from after the end returns "
           "the last full rowset; PRIOR from row 1 < start <= rowset size returns the first "
           "rowset with 01S06",
           nextAndPrior},
          {"fetchFirstLast",
           "SQLFetchScroll cursor positioning rules: SQL_FETCH_FIRST returns the rowset at row 1 "
           "and SQL_FETCH_LAST the one at LastResultRow - RowsetSize + 1, from anywhere",
           firstAndLast},
          {"fetchAbsolute",
           "SQLFetchScroll cursor positioning rules: SQL_FETCH_ABSOLUTE n starts at row n, -n at "
           "LastResultRow - n + 1; 0, past the end, and before the start by more than a rowset "
           "return SQL_NO_DATA",
           absoluteRows},
          {"fetchRelative",
           "SQLFetchScroll cursor positioning rules: SQL_FETCH_RELATIVE moves the rowset start by "
           "the offset (0 refetches), acts as ABSOLUTE from before the start (offset > 0) and "
           "after the end (offset < 0), returns the first rowset with 01S06 when it would start "
           "before row 1 by at most a rowset, SQL_NO_DATA past either end",
           relativeRows},
          {"setPosGetData",
           "SQLSetPos(SQL_POSITION) makes row k of the rowset the current row; SQLGetData then "
           "returns that row's column (SQL_GD_BLOCK)",
           setPosThenGetData},
          {"rowNumber",
           "SQLGetStmtAttr(SQL_ATTR_ROW_NUMBER): the number of the current row in the whole "
           "result set, or 0 when the driver cannot determine it",
           rowNumber},
      },
  };
}

}  // namespace kalvar::conformance
