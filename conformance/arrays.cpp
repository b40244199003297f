// Parameter arrays: what an array of parameter sets stores, and what the driver says of each set.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "conformance/arrays.h"
#include "conformance/checksteps.h"
#include "conformance/groups.h"

namespace kalvar::conformance {

namespace {

// The rows the fills write: shaped like the sample rows (key, branch, balance, remark).
constexpr const char* sampleColumns =
    "id INTEGER NOT NULL, branch INTEGER NOT NULL, balance INTEGER NOT NULL, remark CHAR(10), "
    "PRIMARY KEY (id)";
constexpr const char* sampleQuery = "SELECT id, branch, balance, remark FROM ";
constexpr const char* remarkValue = "filler";
constexpr SQLLEN remarkElement = 11;

SQLINTEGER branchOf(SQLINTEGER id) { return id / 100; }
SQLINTEGER balanceOf(SQLINTEGER id) { return (id * 37) % 1000 - 500; }

SQLRETURN bindParameter(CheckRun& run, SQLHSTMT statement, SQLUSMALLINT number, SQLSMALLINT cType,
                        SQLSMALLINT sqlType, SQLULEN columnSize, SQLPOINTER value,
                        SQLLEN bufferLength, SQLLEN* indicators) {
  return run.call("SQLBindParameter(" + std::to_string(number) + ")", SQL_HANDLE_STMT, statement,
                  [&] {
                    return SQLBindParameter(statement, number, SQL_PARAM_INPUT, cType, sqlType,
                                            columnSize, 0, value, bufferLength, indicators);
                  });
}

// The keys bound column-wise as parameter 1: SQL_C_SLONG into an INTEGER.
SQLRETURN bindKeys(CheckRun& run, SQLHSTMT statement, SQLINTEGER* ids, SQLLEN* lengths) {
  return bindParameter(run, statement, 1, SQL_C_SLONG, SQL_INTEGER, 0, ids, 0, lengths);
}

// Where the driver is to report each set's status and how many sets it processed.
void reportInto(CheckStatement& statement, GuardedArray& status, GuardedBuffer& processed) {
  statement.setPointer(SQL_ATTR_PARAM_STATUS_PTR, "SQL_ATTR_PARAM_STATUS_PTR", status.data());
  statement.setPointer(SQL_ATTR_PARAMS_PROCESSED_PTR, "SQL_ATTR_PARAMS_PROCESSED_PTR",
                       processed.data());
}

// Sets SQL_ATTR_PARAMSET_SIZE and reads it back. False when the driver declines arrays (the run
// is then unsupported) or claims a size it does not keep (fault).
bool setParamsetSize(CheckRun& run, CheckStatement& statement, SQLULEN size) {
  const SQLRETURN rc = statement.setAttr(SQL_ATTR_PARAMSET_SIZE, "SQL_ATTR_PARAMSET_SIZE", size);
  const bool changed = rc == SQL_SUCCESS_WITH_INFO && hasState(run, "01S02");
  const std::string description = run.lastDescription();
  if (!succeeded(rc)) {
    const std::string state = run.lastState();
    if (state == "HYC00" || state == "HY092" || state == "HY024" || state == "IM001")
      run.unsupported("SQL_ATTR_PARAMSET_SIZE " + std::to_string(size) +
                      " declined: " + description);
    else
      run.fault("SQL_ATTR_PARAMSET_SIZE " + std::to_string(size) + " refused: " + description);
    return false;
  }
  const std::optional<SQLULEN> granted =
      statement.getAttr(SQL_ATTR_PARAMSET_SIZE, "SQL_ATTR_PARAMSET_SIZE");
  if (!granted) {
    run.fault("SQL_ATTR_PARAMSET_SIZE set but not readable: " + run.lastDescription());
    return false;
  }
  if (*granted == size) return true;
  if (changed)
    run.unsupported("SQL_ATTR_PARAMSET_SIZE " + std::to_string(size) + " changed to " +
                    std::to_string(*granted) + " (01S02)");
  else
    run.fault("SQL_ATTR_PARAMSET_SIZE " + std::to_string(size) + " set with " + returnCodeName(rc) +
              " but read back as " + std::to_string(*granted));
  return false;
}

// The first row where two read-backs differ, as evidence; empty when they are equal.
std::string firstDifference(const std::vector<Row>& expected, const std::vector<Row>& actual,
                            const char* expectedName, const char* actualName) {
  const std::size_t common = std::min(expected.size(), actual.size());
  for (std::size_t i = 0; i < common; ++i)
    if (expected[i] != actual[i])
      return std::string("row ") + std::to_string(i + 1) + ": " + expectedName + " " +
             rowText(expected[i]) + ", " + actualName + " " + rowText(actual[i]);
  if (expected.size() != actual.size())
    return std::string(expectedName) + " " + std::to_string(expected.size()) + " rows, " +
           actualName + " " + std::to_string(actual.size());
  return {};
}

std::string hex(std::uint64_t value) {
  char text[19];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// The integer keys of a one-column read-back.
std::vector<std::string> keysOf(const std::vector<Row>& rows) {
  std::vector<std::string> keys;
  for (const Row& row : rows) keys.push_back(row.empty() || !row[0] ? "NULL" : *row[0]);
  return keys;
}

std::string joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ",") + item;
  return "{" + text + "}";
}

// Column-wise parameter arrays of the sample rows (id, branch, balance, remark), as the window's
// array fill binds them.
struct SampleArrays {
  explicit SampleArrays(std::size_t capacity)
      : ids(capacity),
        branches(capacity),
        balances(capacity),
        integerLengths(capacity, 0),
        remarks(capacity),
        remarkLengths(capacity, SQL_NTS) {
    for (auto& element : remarks)
      std::memcpy(element.data(), remarkValue, std::strlen(remarkValue) + 1);
  }

  // Prepares the INSERT into table on statement and binds the arrays; false when the prepare
  // fails, with the driver's answer in run.lastDescription().
  bool prepareInsert(CheckRun& run, CheckStatement& statement, const std::string& table) {
    if (!succeeded(statement.prepare("INSERT INTO " + table +
                                     " (id, branch, balance, remark) VALUES (?, ?, ?, ?)")))
      return false;
    bindKeys(run, statement.get(), ids.data(), integerLengths.data());
    bindParameter(run, statement.get(), 2, SQL_C_SLONG, SQL_INTEGER, 0, branches.data(), 0,
                  integerLengths.data());
    bindParameter(run, statement.get(), 3, SQL_C_SLONG, SQL_INTEGER, 0, balances.data(), 0,
                  integerLengths.data());
    bindParameter(run, statement.get(), 4, SQL_C_CHAR, SQL_CHAR, 10, remarks.data(), remarkElement,
                  remarkLengths.data());
    return true;
  }

  // The first count elements hold the rows from id first on.
  void setRows(SQLINTEGER first, SQLULEN count) {
    for (SQLULEN k = 0; k < count; ++k) {
      ids[k] = first + static_cast<SQLINTEGER>(k);
      branches[k] = branchOf(ids[k]);
      balances[k] = balanceOf(ids[k]);
    }
  }

  std::vector<SQLINTEGER> ids, branches, balances;
  std::vector<SQLLEN> integerLengths;
  std::vector<std::array<SQLCHAR, remarkElement>> remarks;
  std::vector<SQLLEN> remarkLengths;
};

// ---------------------------------------------------------------------------------------------

constexpr SQLINTEGER fillRows = 1000;
constexpr SQLULEN fillBatch = 100;

void arrayFillMatchesPerRowFill(CheckRun& run) {
  ScratchTable single(run, "kalvar_c_fill_single", sampleColumns);
  if (!single.created()) return;
  ScratchTable arrays(run, "kalvar_c_fill_arrays", sampleColumns);
  if (!arrays.created()) return;
  {
    ManualCommitScope transaction(run);
    CheckStatement statement(run);
    if (!statement) return;
    // One execution per row: the reference the arrays are held against.
    SQLINTEGER id = 0, branch = 0, balance = 0;
    SQLCHAR remark[remarkElement] = {};
    std::memcpy(remark, remarkValue, std::strlen(remarkValue) + 1);
    SQLLEN integerLength = 0, remarkLength = SQL_NTS;
    if (!succeeded(statement.prepare("INSERT INTO " + single.name() +
                                     " (id, branch, balance, remark) VALUES (?, ?, ?, ?)")))
      return run.error("the per-row INSERT could not be prepared: " + run.lastDescription());
    bindParameter(run, statement.get(), 1, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, &integerLength);
    bindParameter(run, statement.get(), 2, SQL_C_SLONG, SQL_INTEGER, 0, &branch, 0, &integerLength);
    bindParameter(run, statement.get(), 3, SQL_C_SLONG, SQL_INTEGER, 0, &balance, 0,
                  &integerLength);
    bindParameter(run, statement.get(), 4, SQL_C_CHAR, SQL_CHAR, 10, remark, remarkElement,
                  &remarkLength);
    const SQLRETURN perRow =
        run.call("SQLExecute × " + std::to_string(fillRows) + " (one row each)", SQL_HANDLE_STMT,
                 statement.get(), [&] {
                   for (id = 0; id < fillRows; ++id) {
                     branch = branchOf(id);
                     balance = balanceOf(id);
                     const SQLRETURN rc = SQLExecute(statement.get());
                     if (!succeeded(rc)) return rc;
                   }
                   return static_cast<SQLRETURN>(SQL_SUCCESS);
                 });
    if (!succeeded(perRow)) return run.error("the per-row fill failed: " + run.lastDescription());
    statement.resetParams();

    // The same rows in arrays of fillBatch, bound column-wise.
    SampleArrays rows(fillBatch);
    statement.setAttr(SQL_ATTR_PARAM_BIND_TYPE, "SQL_ATTR_PARAM_BIND_TYPE",
                      SQL_PARAM_BIND_BY_COLUMN);
    if (!setParamsetSize(run, statement, fillBatch)) return;
    if (!rows.prepareInsert(run, statement, arrays.name()))
      return run.error("the array INSERT could not be prepared: " + run.lastDescription());
    for (SQLINTEGER first = 0; first < fillRows; first += static_cast<SQLINTEGER>(fillBatch)) {
      rows.setRows(first, fillBatch);
      const SQLRETURN rc = statement.execute();
      if (!succeeded(rc))
        return run.fault("the array of rows " + std::to_string(first) + "–" +
                         std::to_string(first + static_cast<SQLINTEGER>(fillBatch) - 1) +
                         " failed: " + run.lastDescription());
    }
    statement.resetParams();
    statement.setAttr(SQL_ATTR_PARAMSET_SIZE, "SQL_ATTR_PARAMSET_SIZE", 1);
    if (!succeeded(transaction.commit()))
      return run.error("the commit failed: " + run.lastDescription());
  }
  const auto expected = readRows(run, sampleQuery + single.name() + " ORDER BY id", 4);
  if (!expected) return;
  const auto actual = readRows(run, sampleQuery + arrays.name() + " ORDER BY id", 4);
  if (!actual) return;
  if (expected->size() != static_cast<std::size_t>(fillRows))
    return run.error("the per-row fill stored " + std::to_string(expected->size()) + " rows of " +
                     std::to_string(fillRows));
  const std::string difference = firstDifference(*expected, *actual, "per-row", "arrays");
  if (!difference.empty())
    return run.fault("arrays of " + std::to_string(fillBatch) + " stored other rows than one " +
                     "row a time (checksum " + hex(checksum(*actual)) + " against " +
                     hex(checksum(*expected)) + "); " + difference);
  run.pass(std::to_string(fillRows) + " rows in arrays of " + std::to_string(fillBatch) +
           " as one a time; checksum " + hex(checksum(*actual)) + " both");
}

// ---------------------------------------------------------------------------------------------

constexpr SQLUSMALLINT statusMarker = 0xA5A5;

const char* statusName(SQLUSMALLINT status) {
  switch (status) {
    case SQL_PARAM_SUCCESS:
      return "SUCCESS";
    case SQL_PARAM_SUCCESS_WITH_INFO:
      return "SUCCESS_WITH_INFO";
    case SQL_PARAM_ERROR:
      return "ERROR";
    case SQL_PARAM_UNUSED:
      return "UNUSED";
    case SQL_PARAM_DIAG_UNAVAILABLE:
      return "DIAG_UNAVAILABLE";
    case statusMarker:
      return "unwritten";
  }
  return nullptr;
}

std::string statusText(const std::vector<SQLUSMALLINT>& statuses) {
  std::string text;
  for (SQLUSMALLINT status : statuses) {
    const char* name = statusName(status);
    text += (text.empty() ? "" : ",") + (name ? std::string(name) : std::to_string(status));
  }
  return "[" + text + "]";
}

// The first count entries of the parameter status array as the driver left them.
std::vector<SQLUSMALLINT> statusesIn(const GuardedArray& status, std::size_t count) {
  std::vector<SQLUSMALLINT> statuses(count);
  std::memcpy(statuses.data(), status.bytes(), count * sizeof(SQLUSMALLINT));
  return statuses;
}

bool ran(SQLUSMALLINT status) {
  return status == SQL_PARAM_SUCCESS || status == SQL_PARAM_SUCCESS_WITH_INFO;
}

// A set's status after an array with SQL_ATTR_PARAM_OPERATION_PTR: an ignored set is
// SQL_PARAM_UNUSED, another one ran; without SQL_PARC_BATCH (batch false) the array may also be
// left unwritten or say the diagnostics are not there.
bool operatedStatusAllowed(SQLUSMALLINT status, bool ignored, bool batch) {
  return (!batch && (status == statusMarker || status == SQL_PARAM_DIAG_UNAVAILABLE)) ||
         (ignored ? status == SQL_PARAM_UNUSED : ran(status));
}

// SQL_ATTR_PARAM_OPERATION_PTR refused with that state and answer: an honest decline for an
// optional feature or an attribute the driver does not know, else the fault.
void operationsRefused(CheckRun& run, const std::string& state, const std::string& answer) {
  if (state == "HYC00" || state == "HY092")
    return run.unsupported("SQL_ATTR_PARAM_OPERATION_PTR declined: " + answer);
  run.fault("SQL_ATTR_PARAM_OPERATION_PTR refused: " + answer);
}

// The keys bound column-wise as parameter 1 and INSERT INTO table (id, remark) VALUES (?, 'remark')
// run with them.
SQLRETURN insertKeys(CheckRun& run, CheckStatement& statement, const ScratchTable& table,
                     std::vector<SQLINTEGER>& ids, std::vector<SQLLEN>& lengths,
                     const std::string& remark) {
  bindKeys(run, statement.get(), ids.data(), lengths.data());
  return statement.execDirect("INSERT INTO " + table.name() + " (id, remark) VALUES (?, '" +
                              remark + "')");
}

// The statement back to one set of unbound parameters, the array pointers named set to null.
void forgetArrays(CheckStatement& statement,
                  std::initializer_list<std::pair<SQLINTEGER, const char*>> pointers) {
  for (const auto& [attribute, name] : pointers) statement.setPointer(attribute, name, nullptr);
  statement.setAttr(SQL_ATTR_PARAMSET_SIZE, "SQL_ATTR_PARAMSET_SIZE", 1);
  statement.resetParams();
}

// What the driver said of SQL_PARAM_ARRAY_ROW_COUNTS, for the evidence.
std::string rowCountsText(const std::optional<SQLUINTEGER>& rowCounts) {
  if (!rowCounts) return "SQL_PARAM_ARRAY_ROW_COUNTS unanswered";
  const std::string name = *rowCounts == SQL_PARC_BATCH      ? " (SQL_PARC_BATCH)"
                           : *rowCounts == SQL_PARC_NO_BATCH ? " (SQL_PARC_NO_BATCH)"
                                                             : " (no reference value)";
  return "SQL_PARAM_ARRAY_ROW_COUNTS answered " + std::to_string(*rowCounts) + name;
}

// The parameter status array is owed set by set only where SQL_PARC_BATCH is claimed. With
// SQL_PARC_NO_BATCH it is not filled in; an answer that is neither leaves both readings open, so
// the array is held to the one that asks less (the claims group judges the answer itself).
bool statusesOwed(const std::optional<SQLUINTEGER>& rowCounts) {
  return rowCounts && *rowCounts == SQL_PARC_BATCH;
}

// SQLRowCount is the cumulative count of the whole array only where SQL_PARC_NO_BATCH is claimed.
bool cumulativeCount(const std::optional<SQLUINTEGER>& rowCounts) {
  return rowCounts && *rowCounts == SQL_PARC_NO_BATCH;
}

// INSERT INTO table (columns) VALUES (?, ...), a marker for each column, prepared on statement;
// false, the run's error given, when it could not be.
bool insertPrepared(CheckRun& run, CheckStatement& statement, const ScratchTable& table,
                    const std::string& columns) {
  std::string markers = "?";
  for (const char c : columns)
    if (c == ',') markers += ", ?";
  if (succeeded(statement.prepare("INSERT INTO " + table.name() + " (" + columns + ") VALUES (" +
                                  markers + ")")))
    return true;
  run.error("the INSERT could not be prepared: " + run.lastDescription());
  return false;
}

// What the driver says of SQL_PARAM_ARRAY_ROW_COUNTS, and with it whether the status array is owed
// set by set.
struct RowCountsClaim {
  std::optional<SQLUINTEGER> rowCounts;
  bool batch;
};

RowCountsClaim rowCountsClaim(CheckRun& run) {
  const std::optional<SQLUINTEGER> rowCounts =
      infoUInteger(run, SQL_PARAM_ARRAY_ROW_COUNTS, "SQL_PARAM_ARRAY_ROW_COUNTS");
  return {rowCounts, statusesOwed(rowCounts)};
}

}  // namespace

std::string judgeFailedRowStatus(const std::vector<SQLUSMALLINT>& statuses, std::size_t failed,
                                 bool batch) {
  const auto is = [](SQLUSMALLINT status, std::initializer_list<SQLUSMALLINT> allowed) {
    return std::find(allowed.begin(), allowed.end(), status) != allowed.end();
  };
  for (SQLUSMALLINT status : statuses)
    if (!statusName(status)) return "status " + std::to_string(status) + " is no status value";
  const std::string where = statusText(statuses);
  // Not owed set by set: any slot may stay unwritten or speak for the array as one unit, but the
  // set that failed is never a success nor unused.
  if (!batch) {
    if (failed < statuses.size() &&
        is(statuses[failed], {SQL_PARAM_SUCCESS, SQL_PARAM_SUCCESS_WITH_INFO, SQL_PARAM_UNUSED}))
      return "the failed row " + std::to_string(failed + 1) + " is " +
             statusName(statuses[failed]) + " " + where;
    return {};
  }
  for (std::size_t i = 0; i < statuses.size(); ++i)
    if (statuses[i] == statusMarker) return "row " + std::to_string(i + 1) + " unwritten " + where;
  if (failed >= statuses.size() || statuses[failed] != SQL_PARAM_ERROR)
    return "the failed row " + std::to_string(failed + 1) + " is not SQL_PARAM_ERROR " + where;
  for (std::size_t i = 0; i < failed; ++i)
    if (!is(statuses[i],
            {SQL_PARAM_SUCCESS, SQL_PARAM_SUCCESS_WITH_INFO, SQL_PARAM_DIAG_UNAVAILABLE}))
      return "row " + std::to_string(i + 1) + " before the failed one is not a success " + where;
  // After the failed row the driver either went on or stopped; both are the data source's choice.
  // A later set may fail on its own (an aborted transaction); only SQL_PARAM_UNUSED says that a
  // set did not run.
  bool stopped = false;
  for (std::size_t i = failed + 1; i < statuses.size(); ++i) {
    const bool unused = statuses[i] == SQL_PARAM_UNUSED;
    if (stopped && !unused)
      return "row " + std::to_string(i + 1) + " ran after an unused row " + where;
    stopped = stopped || unused;
  }
  return {};
}

namespace {

constexpr SQLULEN statusRows = 5;
constexpr std::size_t failedRow = 2;  // its key is stored before the array runs

void statusOfFailedRow(CheckRun& run) {
  ScratchTable table(run, "kalvar_c_status",
                     "id INTEGER NOT NULL, remark VARCHAR(20), PRIMARY KEY (id)");
  if (!table.created()) return;
  const SQLINTEGER firstKey = 1000;
  const SQLINTEGER duplicate = firstKey + static_cast<SQLINTEGER>(failedRow);
  if (!succeeded(executeOnce(run, "INSERT INTO " + table.name() + " (id, remark) VALUES (" +
                                      std::to_string(duplicate) + ", 'before')")))
    return run.error("the row the array collides with could not be stored: " +
                     run.lastDescription());
  const auto [rowCounts, batch] = rowCountsClaim(run);
  if (run.decided()) return;
  const std::string claim = rowCountsText(rowCounts);

  CheckStatement statement(run);
  if (!statement) return;
  std::vector<SQLINTEGER> ids(statusRows);
  for (SQLULEN k = 0; k < statusRows; ++k) ids[k] = firstKey + static_cast<SQLINTEGER>(k);
  std::vector<SQLLEN> lengths(statusRows, 0);
  GuardedArray status(statusRows, sizeof(SQLUSMALLINT));
  GuardedBuffer processed(sizeof(SQLULEN));
  if (!setParamsetSize(run, statement, statusRows)) return;
  reportInto(statement, status, processed);
  const SQLRETURN rc = insertKeys(run, statement, table, ids, lengths, "array");
  const std::string outcome = run.lastDescription();
  const std::size_t records = run.lastDiagnostics().size();
  // The statement forgets the buffers before they go out of scope.
  forgetArrays(statement, {{SQL_ATTR_PARAM_STATUS_PTR, "SQL_ATTR_PARAM_STATUS_PTR"},
                           {SQL_ATTR_PARAMS_PROCESSED_PTR, "SQL_ATTR_PARAMS_PROCESSED_PTR"}});

  if (!status.overrunText().empty())
    return run.fault("SQL_ATTR_PARAM_STATUS_PTR: " + status.overrunText());
  if (!processed.overrunText().empty())
    return run.fault("SQL_ATTR_PARAMS_PROCESSED_PTR: " + processed.overrunText());
  const std::vector<SQLUSMALLINT> statuses = statusesIn(status, statusRows);
  SQLULEN count = 0;
  std::memcpy(&count, processed.bytes(), sizeof count);
  const bool countWritten =
      !std::all_of(processed.bytes(), processed.bytes() + sizeof count,
                   [](unsigned char b) { return b == GuardedBuffer::marker; });
  const auto stored = readRows(run, "SELECT id FROM " + table.name() + " ORDER BY id", 1);
  if (!stored) return;
  const std::string seen = "status " + statusText(statuses) + ", processed " +
                           (countWritten ? std::to_string(count) : std::string("unwritten")) +
                           ", stored " + joined(keysOf(*stored));
  run.note(seen);

  if (rc != SQL_ERROR && rc != SQL_SUCCESS_WITH_INFO)
    return run.fault(returnCodeName(rc) + " for a set whose row " + std::to_string(failedRow + 1) +
                     " repeats a key; " + seen);
  if (records == 0) return run.fault(outcome + "; " + seen);
  const std::string wrong = judgeFailedRowStatus(statuses, failedRow, batch);
  if (!wrong.empty())
    return run.fault(wrong + "; " + returnCodeName(rc) + " with " + std::to_string(records) +
                     (records == 1 ? " record" : " records") + ", processed " +
                     (countWritten ? std::to_string(count) : std::string("unwritten")) +
                     ", stored " + joined(keysOf(*stored)) + "; " + claim);
  // The count is defined only when the call succeeded: the failed row and all before it, or all.
  if (rc == SQL_SUCCESS_WITH_INFO &&
      (!countWritten || (count != failedRow + 1 && count != statusRows)))
    return run.fault("SQL_SUCCESS_WITH_INFO with processed " +
                     (countWritten ? std::to_string(count) : std::string("unwritten")) + "; " +
                     seen);
  run.pass(returnCodeName(rc) + ", " + seen + "; " + claim);
}

// ---------------------------------------------------------------------------------------------

constexpr const char* keyRemarkColumns =
    "id INTEGER NOT NULL, remark VARCHAR(20), PRIMARY KEY (id)";
constexpr std::size_t keyRemarkBytes = 12;

// One set of a row-wise parameter array: the key and the remark with their lengths.
struct KeyRemarkSet {
  SQLINTEGER id;
  SQLLEN idLength;
  SQLCHAR remark[keyRemarkBytes];
  SQLLEN remarkLength;
};

void rowWiseBinding(CheckRun& run) {
  ScratchTable table(run, "kalvar_c_rowwise", keyRemarkColumns);
  if (!table.created()) return;
  // Lengths given each way the reference allows: SQL_NTS, a byte count, NULL, an empty string.
  std::array<KeyRemarkSet, 4> sets{};
  const auto fill = [](KeyRemarkSet& set, SQLINTEGER id, const char* text, SQLLEN length) {
    set.id = id;
    set.idLength = 0;
    std::memset(set.remark, 'x', sizeof set.remark);
    std::memcpy(set.remark, text, std::strlen(text) + (length == SQL_NTS ? 1 : 0));
    set.remarkLength = length;
  };
  fill(sets[0], 1, "row-wise", SQL_NTS);
  fill(sets[1], 2, "counted", 7);
  fill(sets[2], 3, "", SQL_NULL_DATA);
  fill(sets[3], 4, "", 0);
  CheckStatement statement(run);
  if (!statement) return;
  statement.setAttr(SQL_ATTR_PARAM_BIND_TYPE, "SQL_ATTR_PARAM_BIND_TYPE", sizeof(KeyRemarkSet));
  if (!setParamsetSize(run, statement, sets.size())) return;
  bindParameter(run, statement.get(), 1, SQL_C_SLONG, SQL_INTEGER, 0, &sets[0].id, 0,
                &sets[0].idLength);
  bindParameter(run, statement.get(), 2, SQL_C_CHAR, SQL_VARCHAR, 20, sets[0].remark,
                sizeof sets[0].remark, &sets[0].remarkLength);
  const SQLRETURN rc =
      statement.execDirect("INSERT INTO " + table.name() + " (id, remark) VALUES (?, ?)");
  const std::string outcome = run.lastDescription();
  statement.setAttr(SQL_ATTR_PARAM_BIND_TYPE, "SQL_ATTR_PARAM_BIND_TYPE", SQL_PARAM_BIND_BY_COLUMN);
  statement.setAttr(SQL_ATTR_PARAMSET_SIZE, "SQL_ATTR_PARAMSET_SIZE", 1);
  statement.resetParams();
  if (!succeeded(rc)) return run.fault("row-wise sets failed: " + outcome);
  const auto stored = readRows(run, "SELECT id, remark FROM " + table.name() + " ORDER BY id", 2);
  if (!stored) return;
  const std::vector<Row> expected{{"1", "row-wise"}, {"2", "counted"}, {"3", Cell()}, {"4", ""}};
  const std::string difference = firstDifference(expected, *stored, "sent", "stored");
  if (!difference.empty())
    return run.fault("row-wise sets of " + std::to_string(sizeof(KeyRemarkSet)) +
                     " bytes: " + difference);
  run.pass("4 sets of " + std::to_string(sizeof(KeyRemarkSet)) + " bytes stored as sent");
}

// ---------------------------------------------------------------------------------------------

void ignoredSets(CheckRun& run) {
  ScratchTable table(run, "kalvar_c_ignored", keyRemarkColumns);
  if (!table.created()) return;
  const auto [rowCounts, batch] = rowCountsClaim(run);
  if (run.decided()) return;
  constexpr SQLULEN sets = 5;
  std::vector<SQLINTEGER> ids{1, 2, 3, 4, 5};
  std::vector<SQLLEN> lengths(sets, 0);
  std::vector<SQLUSMALLINT> operations{SQL_PARAM_PROCEED, SQL_PARAM_IGNORE, SQL_PARAM_PROCEED,
                                       SQL_PARAM_IGNORE, SQL_PARAM_PROCEED};
  GuardedArray status(sets, sizeof(SQLUSMALLINT));
  CheckStatement statement(run);
  if (!statement) return;
  if (!setParamsetSize(run, statement, sets)) return;
  const SQLRETURN operated = statement.setPointer(
      SQL_ATTR_PARAM_OPERATION_PTR, "SQL_ATTR_PARAM_OPERATION_PTR", operations.data());
  if (!succeeded(operated)) {
    operationsRefused(run, run.lastState(), run.lastDescription());
    statement.setAttr(SQL_ATTR_PARAMSET_SIZE, "SQL_ATTR_PARAMSET_SIZE", 1);
    return;
  }
  statement.setPointer(SQL_ATTR_PARAM_STATUS_PTR, "SQL_ATTR_PARAM_STATUS_PTR", status.data());
  const SQLRETURN rc = insertKeys(run, statement, table, ids, lengths, "proceed");
  const std::string outcome = run.lastDescription();
  forgetArrays(statement, {{SQL_ATTR_PARAM_OPERATION_PTR, "SQL_ATTR_PARAM_OPERATION_PTR"},
                           {SQL_ATTR_PARAM_STATUS_PTR, "SQL_ATTR_PARAM_STATUS_PTR"}});
  if (!status.overrunText().empty())
    return run.fault("SQL_ATTR_PARAM_STATUS_PTR: " + status.overrunText());
  const std::vector<SQLUSMALLINT> statuses = statusesIn(status, sets);
  if (!succeeded(rc)) return run.fault("the sets with two ignored failed: " + outcome);
  const auto stored = readRows(run, "SELECT id FROM " + table.name() + " ORDER BY id", 1);
  if (!stored) return;
  const std::string keys = joined(keysOf(*stored));
  if (keys != "{1,3,5}")
    return run.fault("sets 2 and 4 marked SQL_PARAM_IGNORE; stored " + keys + ", status " +
                     statusText(statuses));
  // Where the driver writes the status array, an ignored set is SQL_PARAM_UNUSED.
  for (std::size_t i = 0; i < sets; ++i) {
    const SQLUSMALLINT s = statuses[i];
    const bool ignored = operations[i] == SQL_PARAM_IGNORE;
    if (!operatedStatusAllowed(s, ignored, batch))
      return run.fault("stored {1,3,5} as asked, but status " + statusText(statuses) + "; " +
                       rowCountsText(rowCounts));
  }
  run.pass("stored {1,3,5}; status " + statusText(statuses));
}

// ---------------------------------------------------------------------------------------------

std::string binaryType(Dbms dbms) {
  switch (dbms) {
    case Dbms::sqlite:
      return "BLOB";
    case Dbms::postgresql:
      return "BYTEA";
    case Dbms::mariadb:
    case Dbms::other:
      break;
  }
  return "VARBINARY(40)";
}

struct VariableValue {
  std::string text;  // sent with its byte count, or SQL_NTS where nts
  bool nts;
  std::string bytes;  // binary, any byte
};

// Reads back every row's binary column exactly, as SQL_C_BINARY into a guarded buffer.
std::optional<std::vector<Cell>> readBinary(CheckRun& run, const std::string& query) {
  CheckStatement statement(run);
  if (!statement) return std::nullopt;
  if (!succeeded(statement.execDirect(query))) {
    run.error("reading back failed: " + run.lastDescription());
    return std::nullopt;
  }
  std::vector<Cell> values;
  while (succeeded(statement.fetch())) {
    GuardedBuffer buffer(64);
    GuardedBuffer indicator(sizeof(SQLLEN));
    const SQLRETURN rc =
        run.call("SQLGetData(1, SQL_C_BINARY, 64)", SQL_HANDLE_STMT, statement.get(), [&] {
          return SQLGetData(statement.get(), 1, SQL_C_BINARY, buffer.data(), buffer.length(),
                            static_cast<SQLLEN*>(indicator.data()));
        });
    const std::string broken = buffer.overrunText() + indicator.overrunText();
    if (!broken.empty()) {
      run.fault("SQLGetData(SQL_C_BINARY) " + broken);
      return std::nullopt;
    }
    SQLLEN length = 0;
    std::memcpy(&length, indicator.bytes(), sizeof length);
    if (rc == SQL_SUCCESS && length == SQL_NULL_DATA) {
      values.emplace_back();
      continue;
    }
    if (rc != SQL_SUCCESS || length < 0 || length > buffer.length()) {
      run.error("reading the binary column back gave " + run.lastDescription() + ", length " +
                std::to_string(length));
      return std::nullopt;
    }
    values.emplace_back(std::string(reinterpret_cast<const char*>(buffer.bytes()),
                                    static_cast<std::size_t>(length)));
  }
  return values;
}

std::string hexBytes(const std::string& bytes) {
  std::string text;
  char pair[3];
  for (unsigned char c : bytes) {
    std::snprintf(pair, sizeof pair, "%02x", c);
    text += pair;
  }
  return "0x" + text;
}

void variableLengthValues(CheckRun& run) {
  const Dbms dbms = dbmsOf(run);
  if (run.decided()) return;
  ScratchTable table(
      run, "kalvar_c_varlen",
      "id INTEGER NOT NULL, txt VARCHAR(40), bin " + binaryType(dbms) + ", PRIMARY KEY (id)");
  if (!table.created()) return;
  constexpr std::size_t element = 41;
  constexpr SQLULEN sets = 4;
  // Two executions of one prepared INSERT, the lengths changing from set to set and between the
  // executions; the binary values hold a zero byte and bytes above 0x7F.
  const std::vector<std::vector<VariableValue>> executions{
      {{"", false, std::string("\x00", 1)},
       {"a", true, ""},
       {std::string(40, 'L'), false, std::string(40, '\xfe')},
       {"medium text", true, std::string("\x01\x00\x80\xff\x7f", 5)}},
      {{std::string(39, 'M'), true, std::string(33, '\x10')},
       {"short", false, std::string("\xff", 1)},
       {"", true, std::string(40, '\x00')},
       {"z", false, ""}},
  };
  std::vector<SQLINTEGER> ids(sets);
  std::vector<SQLLEN> idLengths(sets, 0);
  std::vector<std::array<char, element>> texts(sets);
  std::vector<SQLLEN> textLengths(sets);
  std::vector<std::array<char, element>> binaries(sets);
  std::vector<SQLLEN> binaryLengths(sets);
  CheckStatement statement(run);
  if (!statement) return;
  if (!setParamsetSize(run, statement, sets)) return;
  if (!insertPrepared(run, statement, table, "id, txt, bin")) return;
  bindKeys(run, statement.get(), ids.data(), idLengths.data());
  bindParameter(run, statement.get(), 2, SQL_C_CHAR, SQL_VARCHAR, 40, texts.data(), element,
                textLengths.data());
  bindParameter(run, statement.get(), 3, SQL_C_BINARY, SQL_VARBINARY, 40, binaries.data(), element,
                binaryLengths.data());
  std::vector<Row> expectedText;
  std::vector<std::string> expectedBytes;
  SQLINTEGER nextId = 1;
  for (const auto& values : executions) {
    for (SQLULEN k = 0; k < sets; ++k) {
      const VariableValue& value = values[k];
      ids[k] = nextId;
      texts[k].fill('#');  // bytes past a counted length must not be read
      std::memcpy(texts[k].data(), value.text.data(), value.text.size());
      if (value.nts) texts[k][value.text.size()] = 0;
      textLengths[k] = value.nts ? SQL_NTS : static_cast<SQLLEN>(value.text.size());
      binaries[k].fill('#');
      std::memcpy(binaries[k].data(), value.bytes.data(), value.bytes.size());
      binaryLengths[k] = static_cast<SQLLEN>(value.bytes.size());
      expectedText.push_back({std::to_string(nextId), value.text});
      expectedBytes.push_back(value.bytes);
      ++nextId;
    }
    if (!succeeded(statement.execute())) {
      const std::string outcome = run.lastDescription();
      statement.setAttr(SQL_ATTR_PARAMSET_SIZE, "SQL_ATTR_PARAMSET_SIZE", 1);
      statement.resetParams();
      return run.fault("execution " + std::to_string(nextId / static_cast<SQLINTEGER>(sets)) +
                       " failed: " + outcome);
    }
  }
  statement.setAttr(SQL_ATTR_PARAMSET_SIZE, "SQL_ATTR_PARAMSET_SIZE", 1);
  statement.resetParams();
  const auto storedText = readRows(run, "SELECT id, txt FROM " + table.name() + " ORDER BY id", 2);
  if (!storedText) return;
  const std::string difference = firstDifference(expectedText, *storedText, "sent", "stored");
  if (!difference.empty()) return run.fault("SQL_C_CHAR " + difference);
  const auto storedBytes = readBinary(run, "SELECT bin FROM " + table.name() + " ORDER BY id");
  if (!storedBytes) return;
  for (std::size_t i = 0; i < expectedBytes.size(); ++i)
    if (i >= storedBytes->size() || (*storedBytes)[i] != expectedBytes[i])
      return run.fault("SQL_C_BINARY row " + std::to_string(i + 1) + ": sent " +
                       hexBytes(expectedBytes[i]) + " (" + std::to_string(expectedBytes[i].size()) +
                       " bytes), stored " +
                       (i >= storedBytes->size() ? std::string("nothing")
                        : (*storedBytes)[i]      ? hexBytes(*(*storedBytes)[i])
                                                 : std::string("NULL")));
  run.pass("8 rows in 2 executions, text 0–40 and binary 0–40 bytes, stored as sent");
}

// ---------------------------------------------------------------------------------------------

void paramsetSizeAroundPrepare(CheckRun& run) {
  ScratchTable table(run, "kalvar_c_paramset", keyRemarkColumns);
  if (!table.created()) return;
  // One prepared statement, three sizes: 3 set before SQLPrepare, then 1 and 12 after it, so that
  // the last is larger than any the statement ran with.
  struct Round {
    SQLULEN size;
    SQLINTEGER base;
    const char* remark;
  };
  constexpr Round rounds[] = {{3, 1, "before"}, {1, 101, "single"}, {12, 201, "after"}};
  constexpr SQLULEN capacity = 12;
  constexpr std::size_t element = 12;
  std::vector<SQLINTEGER> ids(capacity);
  std::vector<SQLLEN> lengths(capacity, 0);
  std::vector<std::array<char, element>> remarks(capacity);
  std::vector<SQLLEN> remarkLengths(capacity, SQL_NTS);
  std::vector<Row> expected;
  CheckStatement statement(run);
  if (!statement) return;
  SQLRETURN rc = SQL_SUCCESS;
  std::string outcome;
  std::string sizes;
  for (const Round& round : rounds) {
    if (!setParamsetSize(run, statement, round.size)) return;
    if (&round == &rounds[0]) {
      if (!insertPrepared(run, statement, table, "id, remark")) return;
      bindKeys(run, statement.get(), ids.data(), lengths.data());
      bindParameter(run, statement.get(), 2, SQL_C_CHAR, SQL_CHAR, 10, remarks.data(), element,
                    remarkLengths.data());
    }
    for (SQLULEN k = 0; k < capacity; ++k) {
      ids[k] = round.base + static_cast<SQLINTEGER>(k);
      std::snprintf(remarks[k].data(), element, "%s", round.remark);
      if (k < round.size) expected.push_back({std::to_string(ids[k]), std::string(round.remark)});
    }
    sizes += (sizes.empty() ? "" : ", ") + std::to_string(round.size);
    rc = statement.execute();
    outcome = run.lastDescription();
    if (!succeeded(rc)) break;
  }
  statement.setAttr(SQL_ATTR_PARAMSET_SIZE, "SQL_ATTR_PARAMSET_SIZE", 1);
  statement.resetParams();
  if (!succeeded(rc))
    return run.fault("with sizes " + sizes + " the last execution failed: " + outcome);
  const auto stored = readRows(run, "SELECT id, remark FROM " + table.name() + " ORDER BY id", 2);
  if (!stored) return;
  const std::string difference = firstDifference(expected, *stored, "sent", "stored");
  if (!difference.empty())
    return run.fault("sizes 3 before SQLPrepare, 1 and 12 after it: " + difference);
  run.pass("16 rows: size 3 set before SQLPrepare, then 1 and 12 after it");
}

// ---------------------------------------------------------------------------------------------

constexpr SQLINTEGER sweepRows = 1000;

void batchSizeSweep(CheckRun& run) {
  ScratchTable table(run, "kalvar_c_sweep", sampleColumns);
  if (!table.created()) return;
  const std::vector<SQLULEN> sizes{1, 10, 100, 1000};
  std::vector<double> rates;
  SampleArrays rows(1000);
  {
    ManualCommitScope transaction(run);
    SQLINTEGER base = 0;
    for (SQLULEN size : sizes) {
      // A statement of its own for each size: the sweep times arrays, not a size changed after
      // executions (paramsetSizeAroundPrepare checks that).
      CheckStatement statement(run);
      if (!statement) return;
      if (!setParamsetSize(run, statement, size)) return;
      if (!rows.prepareInsert(run, statement, table.name()))
        return run.error("the INSERT could not be prepared: " + run.lastDescription());
      // One announced call for the whole round: the per-call bookkeeping stays out of the time.
      const auto start = std::chrono::steady_clock::now();
      const SQLRETURN rc = run.call(
          "SQLExecute × " + std::to_string(sweepRows / static_cast<SQLINTEGER>(size)) +
              " (arrays of " + std::to_string(size) + "), SQLEndTran(SQL_COMMIT)",
          SQL_HANDLE_STMT, statement.get(), [&] {
            for (SQLINTEGER first = 0; first < sweepRows; first += static_cast<SQLINTEGER>(size)) {
              rows.setRows(base + first, size);
              const SQLRETURN executed = SQLExecute(statement.get());
              if (!succeeded(executed)) return executed;
            }
            return SQLEndTran(SQL_HANDLE_DBC, run.connection(), SQL_COMMIT);
          });
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      const std::string outcome = run.lastDescription();
      statement.setAttr(SQL_ATTR_PARAMSET_SIZE, "SQL_ATTR_PARAMSET_SIZE", 1);
      statement.resetParams();
      if (!succeeded(rc))
        return run.fault("arrays of " + std::to_string(size) + " failed: " + outcome);
      rates.push_back(sweepRows / std::max(took.count(), 1e-9));
      base += sweepRows;
    }
  }
  const auto stored = readRows(run, "SELECT COUNT(*) FROM " + table.name(), 1);
  if (!stored) return;
  const std::string count = stored->empty() || !(*stored)[0][0] ? "none" : *(*stored)[0][0];
  const std::string expected = std::to_string(sweepRows * static_cast<SQLINTEGER>(sizes.size()));
  if (count != expected) return run.fault("the sweep stored " + count + " rows of " + expected);
  std::string evidence = "rows/s by batch size";
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.0f", rates[i]);
    evidence += (i == 0 ? " " : ", ") + std::to_string(sizes[i]) + ": " + rate;
  }
  const double gain = rates.back() / std::max(rates.front(), 1e-9);
  char ratio[32];
  std::snprintf(ratio, sizeof ratio, "%.1f", gain);
  // One statement a row gains little from arrays beyond the calls saved; below 1.5 the curve is
  // called flat.
  evidence += gain < 1.5 ? std::string("; flat (×") + ratio +
                               "): the driver seems to send one statement per row"
                         : std::string("; arrays of 1000 ") + ratio + "× as fast as one row a time";
  run.pass(evidence);
}

// --- The whole matrix: where the failing set is, how the sets are bound, what is counted ---------

constexpr SQLULEN matrixSets = 5;
// Sets of (id, remark) for INSERT INTO t (id, remark) VALUES (?, ?), bound column-wise or
// row-wise.
class KeyRemarkArrays {
 public:
  KeyRemarkArrays(std::size_t count, bool rowWise)
      : rowWise_(rowWise),
        ids_(count),
        idLengths_(count, 0),
        remarks_(count),
        remarkLengths_(count, SQL_NTS),
        sets_(count) {}

  void set(std::size_t i, SQLINTEGER id, const std::string& remark) {
    ids_[i] = id;
    std::snprintf(reinterpret_cast<char*>(remarks_[i].data()), keyRemarkBytes, "%s",
                  remark.c_str());
    sets_[i].id = id;
    sets_[i].idLength = 0;
    std::snprintf(reinterpret_cast<char*>(sets_[i].remark), keyRemarkBytes, "%s", remark.c_str());
    sets_[i].remarkLength = SQL_NTS;
  }

  // The binding type and both parameters; false when the driver refuses them (run's verdict:
  // fault, SQLBindParameter and SQL_ATTR_PARAM_BIND_TYPE are Core).
  bool bind(CheckRun& run, CheckStatement& statement) {
    const SQLULEN type = rowWise_ ? sizeof(KeyRemarkSet) : SQL_PARAM_BIND_BY_COLUMN;
    if (!succeeded(statement.setAttr(SQL_ATTR_PARAM_BIND_TYPE, "SQL_ATTR_PARAM_BIND_TYPE", type))) {
      run.fault("SQL_ATTR_PARAM_BIND_TYPE " + std::to_string(type) + ": " + run.lastDescription());
      return false;
    }
    const SQLRETURN id = rowWise_ ? bindParameter(run, statement.get(), 1, SQL_C_SLONG, SQL_INTEGER,
                                                  0, &sets_[0].id, 0, &sets_[0].idLength)
                                  : bindParameter(run, statement.get(), 1, SQL_C_SLONG, SQL_INTEGER,
                                                  0, ids_.data(), 0, idLengths_.data());
    const SQLRETURN remark =
        rowWise_ ? bindParameter(run, statement.get(), 2, SQL_C_CHAR, SQL_VARCHAR, 20,
                                 sets_[0].remark, keyRemarkBytes, &sets_[0].remarkLength)
                 : bindParameter(run, statement.get(), 2, SQL_C_CHAR, SQL_VARCHAR, 20,
                                 remarks_.data(), keyRemarkBytes, remarkLengths_.data());
    if (!succeeded(id) || !succeeded(remark)) {
      run.fault("SQLBindParameter: " + run.lastDescription());
      return false;
    }
    return true;
  }

  // The statement back to one set bound column-wise, its buffers forgotten.
  static void release(CheckStatement& statement) {
    statement.setPointer(SQL_ATTR_PARAM_STATUS_PTR, "SQL_ATTR_PARAM_STATUS_PTR", nullptr);
    statement.setPointer(SQL_ATTR_PARAMS_PROCESSED_PTR, "SQL_ATTR_PARAMS_PROCESSED_PTR", nullptr);
    statement.setPointer(SQL_ATTR_PARAM_OPERATION_PTR, "SQL_ATTR_PARAM_OPERATION_PTR", nullptr);
    statement.setAttr(SQL_ATTR_PARAM_BIND_TYPE, "SQL_ATTR_PARAM_BIND_TYPE",
                      SQL_PARAM_BIND_BY_COLUMN);
    statement.setAttr(SQL_ATTR_PARAMSET_SIZE, "SQL_ATTR_PARAMSET_SIZE", 1);
    statement.resetParams();
  }

 private:
  bool rowWise_;
  std::vector<SQLINTEGER> ids_;
  std::vector<SQLLEN> idLengths_;
  std::vector<std::array<SQLCHAR, keyRemarkBytes>> remarks_;
  std::vector<SQLLEN> remarkLengths_;
  std::vector<KeyRemarkSet> sets_;
};

// The SQLULEN a driver left in a guarded buffer: nullopt when it wrote nothing; half when it wrote
// only the low 4 of the 8 bytes.
std::optional<SQLULEN> writtenCount(const GuardedBuffer& buffer, bool& half) {
  half = false;
  if (std::all_of(buffer.bytes(), buffer.bytes() + sizeof(SQLULEN),
                  [](unsigned char b) { return b == GuardedBuffer::marker; }))
    return std::nullopt;
  return readLength(buffer, half);
}

std::string countText(const std::optional<SQLULEN>& count, bool half) {
  if (!count) return "unwritten";
  return std::to_string(*count) + (half ? " (only the low 4 of its 8 bytes written)" : "");
}

struct FailedRowCase {
  bool rowWise;
  std::size_t failed;  // the set whose key is stored before the array runs
  const char* where;
};

// Every combination of binding and place of the failing set.
constexpr FailedRowCase failedRowCases[] = {
    {false, 0, "column-wise, first set failing"}, {false, 2, "column-wise, middle set failing"},
    {false, 4, "column-wise, last set failing"},  {true, 0, "row-wise, first set failing"},
    {true, 2, "row-wise, middle set failing"},    {true, 4, "row-wise, last set failing"},
};

void failedRowPositions(CheckRun& run) {
  ScratchTable table(run, "kalvar_c_matrix", keyRemarkColumns);
  if (!table.created()) return;
  const auto [rowCounts, batch] = rowCountsClaim(run);
  if (run.decided()) return;
  std::vector<std::string> wrong;
  std::vector<std::string> seen;
  SQLINTEGER base = 0;
  for (const FailedRowCase& c : failedRowCases) {
    base += 100;
    const SQLINTEGER duplicate = base + static_cast<SQLINTEGER>(c.failed);
    if (!table.run("INSERT INTO " + table.name() + " (id, remark) VALUES (" +
                   std::to_string(duplicate) + ", 'before')"))
      return run.error("the row the array collides with could not be stored: " + table.failure());
    KeyRemarkArrays arrays(matrixSets, c.rowWise);
    for (SQLULEN k = 0; k < matrixSets; ++k)
      arrays.set(k, base + static_cast<SQLINTEGER>(k), "array");
    GuardedArray status(matrixSets, sizeof(SQLUSMALLINT));
    GuardedBuffer processed(sizeof(SQLULEN));
    SQLRETURN rc = SQL_ERROR;
    std::string outcome;
    std::size_t records = 0;
    SQLLEN count = -2;
    {
      CheckStatement statement(run);
      if (!statement) return;
      if (!setParamsetSize(run, statement, matrixSets)) return;
      if (!arrays.bind(run, statement)) return;
      reportInto(statement, status, processed);
      rc = statement.execDirect("INSERT INTO " + table.name() + " (id, remark) VALUES (?, ?)");
      outcome = run.lastDescription();
      records = run.lastDiagnostics().size();
      if (succeeded(rc)) statement.rowCount(count);
      KeyRemarkArrays::release(statement);
    }
    const std::string where = std::string(c.where) + ": ";
    if (status.overrun() != 0) return run.fault(where + "the status array " + status.overrunText());
    if (processed.overrun() != 0)
      return run.fault(where + "SQL_ATTR_PARAMS_PROCESSED_PTR " + processed.overrunText());
    const std::vector<SQLUSMALLINT> statuses = statusesIn(status, matrixSets);
    bool half = false;
    const std::optional<SQLULEN> done = writtenCount(processed, half);
    const auto stored =
        readRows(run,
                 "SELECT id, remark FROM " + table.name() + " WHERE id >= " + std::to_string(base) +
                     " AND id < " + std::to_string(base + 100) + " ORDER BY id",
                 2);
    if (!stored) return;
    std::vector<std::string> keys;
    std::size_t fromArray = 0;
    std::string problem;
    for (const Row& row : *stored) {
      const std::string key = row[0] ? *row[0] : "NULL";
      keys.push_back(key);
      const std::size_t k = static_cast<std::size_t>(std::atol(key.c_str()) - base);
      if (k == c.failed) {
        if (!row[1] || *row[1] != "before")
          problem = "the colliding row " + key + " was overwritten: " + rowText(row);
        continue;
      }
      ++fromArray;
      if (k < matrixSets && (statuses[k] == SQL_PARAM_ERROR || statuses[k] == SQL_PARAM_UNUSED))
        problem = "set " + std::to_string(k + 1) + " is " + statusName(statuses[k]) +
                  " yet its row is stored";
    }
    for (std::size_t k = 0; k < matrixSets && problem.empty(); ++k)
      if (k != c.failed && ran(statuses[k]) &&
          std::find(keys.begin(), keys.end(), std::to_string(base + static_cast<SQLINTEGER>(k))) ==
              keys.end())
        problem = "set " + std::to_string(k + 1) + " is " + statusName(statuses[k]) +
                  " yet its row is not stored";
    const std::string picture = returnCodeName(rc) + ", status " + statusText(statuses) +
                                ", processed " + countText(done, half) + ", stored " + joined(keys);
    run.note(where + picture);
    if (rc != SQL_ERROR && rc != SQL_SUCCESS_WITH_INFO)
      problem =
          returnCodeName(rc) + " although set " + std::to_string(c.failed + 1) + " repeats a key";
    else if (records == 0)
      problem = outcome;
    if (problem.empty()) problem = judgeFailedRowStatus(statuses, c.failed, batch);
    // Defined only when the call succeeded: every set up to the failing one counted, none past
    // the array; the rows stored are among those processed.
    if (problem.empty() && succeeded(rc)) {
      if (!done || half || *done < c.failed + 1 || *done > matrixSets || fromArray > *done)
        problem = "SQL_ATTR_PARAMS_PROCESSED_PTR " + countText(done, half) + " after " +
                  returnCodeName(rc) + " with " + std::to_string(fromArray) +
                  " rows stored from the array";
      else if (cumulativeCount(rowCounts) && count != static_cast<SQLLEN>(fromArray))
        problem = "SQL_PARC_NO_BATCH: SQLRowCount " + std::to_string(count) +
                  ", not the cumulative count of the " + std::to_string(fromArray) + " rows stored";
    }
    if (!problem.empty())
      wrong.push_back(where + problem + " (" + picture + ")");
    else
      seen.push_back(where + returnCodeName(rc) + " " + statusText(statuses));
  }
  if (!wrong.empty()) {
    std::string text = wrong.front();
    if (wrong.size() > 1) text += " (and " + std::to_string(wrong.size() - 1) + " more)";
    for (std::size_t i = 1; i < wrong.size(); ++i) text += "\n" + wrong[i];
    return run.fault(text + "; " + rowCountsText(rowCounts));
  }
  std::string text;
  for (const std::string& line : seen) text += (text.empty() ? "" : "; ") + line;
  run.pass(text + "; " + rowCountsText(rowCounts));
}

void ignoredFirstAndLast(CheckRun& run) {
  ScratchTable table(run, "kalvar_c_ignore_edges", keyRemarkColumns);
  if (!table.created()) return;
  const auto [rowCounts, batch] = rowCountsClaim(run);
  if (run.decided()) return;
  KeyRemarkArrays arrays(matrixSets, false);
  for (SQLULEN k = 0; k < matrixSets; ++k) arrays.set(k, static_cast<SQLINTEGER>(k + 1), "edge");
  std::vector<SQLUSMALLINT> operations{SQL_PARAM_IGNORE, SQL_PARAM_PROCEED, SQL_PARAM_PROCEED,
                                       SQL_PARAM_PROCEED, SQL_PARAM_IGNORE};
  GuardedArray status(matrixSets, sizeof(SQLUSMALLINT));
  GuardedBuffer processed(sizeof(SQLULEN));
  SQLRETURN rc = SQL_ERROR;
  std::string outcome;
  {
    CheckStatement statement(run);
    if (!statement) return;
    if (!setParamsetSize(run, statement, matrixSets)) return;
    if (!succeeded(statement.setPointer(SQL_ATTR_PARAM_OPERATION_PTR,
                                        "SQL_ATTR_PARAM_OPERATION_PTR", operations.data()))) {
      const std::string state = run.lastState();
      const std::string answer = run.lastDescription();
      KeyRemarkArrays::release(statement);
      return operationsRefused(run, state, answer);
    }
    if (!arrays.bind(run, statement)) return;
    reportInto(statement, status, processed);
    rc = statement.execDirect("INSERT INTO " + table.name() + " (id, remark) VALUES (?, ?)");
    outcome = run.lastDescription();
    KeyRemarkArrays::release(statement);
  }
  if (status.overrun() != 0) return run.fault("the status array " + status.overrunText());
  if (processed.overrun() != 0)
    return run.fault("SQL_ATTR_PARAMS_PROCESSED_PTR " + processed.overrunText());
  const std::vector<SQLUSMALLINT> statuses = statusesIn(status, matrixSets);
  bool half = false;
  const std::optional<SQLULEN> done = writtenCount(processed, half);
  if (!succeeded(rc)) return run.fault("sets 1 and 5 ignored, 2–4 to run: " + outcome);
  const auto stored = readRows(run, "SELECT id FROM " + table.name() + " ORDER BY id", 1);
  if (!stored) return;
  const std::string keys = joined(keysOf(*stored));
  const std::string picture = "stored " + keys + ", status " + statusText(statuses) +
                              ", processed " + countText(done, half) + "; " +
                              rowCountsText(rowCounts);
  if (keys != "{2,3,4}") return run.fault("sets 1 and 5 marked SQL_PARAM_IGNORE: " + picture);
  for (std::size_t i = 0; i < matrixSets; ++i) {
    const SQLUSMALLINT s = statuses[i];
    const bool ignored = operations[i] == SQL_PARAM_IGNORE;
    if (!operatedStatusAllowed(s, ignored, batch))
      return run.fault("set " + std::to_string(i + 1) + (ignored ? " (ignored)" : "") + " is " +
                       (statusName(s) ? statusName(s) : std::to_string(s).c_str()) + ": " +
                       picture);
  }
  // Whether an ignored set counts as processed the reference leaves open: 3 or 5.
  if (!done || half || (*done != 3 && *done != matrixSets))
    return run.fault("SQL_ATTR_PARAMS_PROCESSED_PTR " + countText(done, half) +
                     " after SQL_SUCCESS, expected 3 sets run (or 5 with the ignored): " + picture);
  run.pass(picture);
}

void processedMatchesStored(CheckRun& run) {
  ScratchTable table(run, "kalvar_c_processed", keyRemarkColumns);
  if (!table.created()) return;
  KeyRemarkArrays arrays(matrixSets, false);
  GuardedBuffer processed(sizeof(SQLULEN));
  std::vector<std::string> counts;
  {
    CheckStatement statement(run);
    if (!statement) return;
    if (!insertPrepared(run, statement, table, "id, remark")) return;
    if (!arrays.bind(run, statement)) return;
    statement.setPointer(SQL_ATTR_PARAMS_PROCESSED_PTR, "SQL_ATTR_PARAMS_PROCESSED_PTR",
                         processed.data());
    // Five sets, then three on the same prepared statement: the count is each execution's own.
    SQLINTEGER next = 1;
    for (const SQLULEN size : {matrixSets, SQLULEN{3}}) {
      if (!setParamsetSize(run, statement, size)) return KeyRemarkArrays::release(statement);
      for (SQLULEN k = 0; k < size; ++k) arrays.set(k, next++, "counted");
      processed.reset();
      const SQLRETURN rc = statement.execute();
      const std::string outcome = run.lastDescription();
      bool half = false;
      const std::optional<SQLULEN> done = writtenCount(processed, half);
      if (processed.overrun() != 0) {
        KeyRemarkArrays::release(statement);
        return run.fault("SQL_ATTR_PARAMS_PROCESSED_PTR " + processed.overrunText());
      }
      if (!succeeded(rc)) {
        KeyRemarkArrays::release(statement);
        return run.fault("an array of " + std::to_string(size) + " good sets: " + outcome);
      }
      if (!done || half || *done != size) {
        KeyRemarkArrays::release(statement);
        return run.fault("after " + returnCodeName(rc) + " for " + std::to_string(size) +
                         " sets SQL_ATTR_PARAMS_PROCESSED_PTR holds " + countText(done, half) +
                         (counts.empty() ? "" : " (the execution before: " + counts[0] + ")"));
      }
      counts.push_back(std::to_string(*done));
    }
    KeyRemarkArrays::release(statement);
  }
  const auto stored = readRows(run, "SELECT id FROM " + table.name() + " ORDER BY id", 1);
  if (!stored) return;
  const std::string keys = joined(keysOf(*stored));
  if (keys != "{1,2,3,4,5,6,7,8}") return run.fault("processed 5 then 3, but stored " + keys);
  run.pass("processed 5 then 3 on one prepared statement; stored " + keys);
}

struct FetchEndCase {
  bool scroll;  // SQLFetchScroll(SQL_FETCH_NEXT) in place of SQLFetch
  bool empty;   // a result set with no row
  const char* where;
};

constexpr FetchEndCase fetchEndCases[] = {
    {false, true, "SQLFetch, no row"},
    {false, false, "SQLFetch, 7 rows"},
    {true, true, "SQLFetchScroll, no row"},
    {true, false, "SQLFetchScroll, 7 rows"},
};

void rowsFetchedAtEnd(CheckRun& run) {
  ScratchTable table(run, "kalvar_c_fetched", keyRemarkColumns);
  if (!table.created()) return;
  for (int id = 1; id <= 7; ++id)
    if (!table.run("INSERT INTO " + table.name() + " (id, remark) VALUES (" + std::to_string(id) +
                   ", 'row')"))
      return run.error("cannot fill " + table.name() + ": " + table.failure());
  constexpr SQLULEN rowset = 5;
  std::vector<std::string> seen;
  for (const FetchEndCase& c : fetchEndCases) {
    GuardedArray ids(rowset, sizeof(SQLINTEGER));
    GuardedArray lengths(rowset, sizeof(SQLLEN));
    GuardedArray status(rowset, sizeof(SQLUSMALLINT));
    GuardedBuffer fetched(sizeof(SQLULEN));
    CheckStatement statement(run);
    if (!statement) return;
    if (!succeeded(statement.setAttr(SQL_ATTR_ROW_ARRAY_SIZE, "SQL_ATTR_ROW_ARRAY_SIZE", rowset)) ||
        hasState(run, "01S02"))
      return run.unsupported("SQL_ATTR_ROW_ARRAY_SIZE 5: " + run.lastDescription());
    statement.setPointer(SQL_ATTR_ROW_STATUS_PTR, "SQL_ATTR_ROW_STATUS_PTR", status.data());
    statement.setPointer(SQL_ATTR_ROWS_FETCHED_PTR, "SQL_ATTR_ROWS_FETCHED_PTR", fetched.data());
    if (!succeeded(statement.execDirect("SELECT id FROM " + table.name() +
                                        (c.empty ? " WHERE id > 100" : "") + " ORDER BY id")))
      return run.error("the query failed: " + run.lastDescription());
    run.call("SQLBindCol(1, SQL_C_SLONG)", SQL_HANDLE_STMT, statement.get(), [&] {
      return SQLBindCol(statement.get(), 1, SQL_C_SLONG, ids.data(), 0,
                        reinterpret_cast<SQLLEN*>(lengths.data()));
    });
    // The counts of the rowsets, then SQL_NO_DATA twice: each time the count is set to 0.
    const std::vector<SQLULEN> expected =
        c.empty ? std::vector<SQLULEN>{} : std::vector<SQLULEN>{5, 2};
    std::string trail;
    for (std::size_t round = 0; round < expected.size() + 2; ++round) {
      fetched.reset();
      const std::string name = c.scroll ? "SQLFetchScroll(SQL_FETCH_NEXT, 0)" : "SQLFetch";
      const SQLRETURN rc = run.call(name, SQL_HANDLE_STMT, statement.get(), [&] {
        return c.scroll ? SQLFetchScroll(statement.get(), SQL_FETCH_NEXT, 0)
                        : SQLFetch(statement.get());
      });
      const std::string where = std::string(c.where) + ", fetch " + std::to_string(round + 1);
      const std::string broken =
          ids.overrunText() + lengths.overrunText() + status.overrunText() + fetched.overrunText();
      if (!broken.empty()) return run.fault(where + " wrote past a bound array: " + broken);
      bool half = false;
      const std::optional<SQLULEN> count = writtenCount(fetched, half);
      trail += (trail.empty() ? "" : ", ") + returnCodeName(rc) + " " + countText(count, half);
      if (round < expected.size()) {
        if (!succeeded(rc))
          return run.error(where + ": " + run.lastDescription() +
                           " (the cursors group judges "
                           "block fetches)");
        continue;
      }
      if (rc != SQL_NO_DATA)
        return run.fault(where + " after the last row: " + run.lastDescription() +
                         ", expected SQL_NO_DATA (" + trail + ")");
      if (!count || half || *count != 0)
        return run.fault(where + ": SQL_NO_DATA with the rows fetched buffer " +
                         countText(count, half) + ", expected 0 (" + trail + ")");
    }
    statement.closeCursor();
    seen.push_back(std::string(c.where) + ": " + trail);
  }
  std::string text;
  for (const std::string& line : seen) text += (text.empty() ? "" : "; ") + line;
  run.pass(text);
}

}  // namespace

CheckGroup arraysGroup() {
  return {
      "arrays",
      "Parameter arrays",
      {
          {"arrayFillMatchesPerRowFill",
           "SQLExecute: with SQL_ATTR_PARAMSET_SIZE above 1 the statement runs once for each set "
           "of parameter values; column-wise arrays store the rows one execution a row stores",
           arrayFillMatchesPerRowFill},
          {"statusOfFailedRow",
           "Using Arrays of Parameters: the set that fails is SQL_PARAM_ERROR in "
           "SQL_ATTR_PARAM_STATUS_PTR, the sets before it succeed (or SQL_PARAM_DIAG_UNAVAILABLE), "
           "those after it run or are SQL_PARAM_UNUSED (data source-specific), "
           "SQL_ATTR_PARAMS_PROCESSED_PTR counts the sets processed; the array is filled in where "
           "SQL_PARC_BATCH is claimed, not with SQL_PARC_NO_BATCH",
           statusOfFailedRow},
          {"rowWiseBinding",
           "SQL_ATTR_PARAM_BIND_TYPE: set to the length of a structure, each set of parameters "
           "is read at that stride (row-wise binding), its length/indicator included",
           rowWiseBinding},
          {"ignoredSets",
           "SQL_ATTR_PARAM_OPERATION_PTR: a set marked SQL_PARAM_IGNORE is excluded from the "
           "execution; its status is SQL_PARAM_UNUSED",
           ignoredSets},
          {"variableLengthValues",
           "SQLBindParameter: each element's length comes from its own length/indicator "
           "(SQL_NTS or a byte count), for SQL_C_CHAR and SQL_C_BINARY, also when a prepared "
           "statement runs again with new lengths",
           variableLengthValues},
          {"paramsetSizeAroundPrepare",
           "SQL_ATTR_PARAMSET_SIZE: the size in force at SQLExecute counts, set before or after "
           "SQLPrepare (3 before it, then 1 and 12 after it on the one prepared statement)",
           paramsetSizeAroundPrepare},
          {"batchSizeSweep",
           "Using Arrays of Parameters: the driver should send the sets as arrays where it can "
           "(rows/s at batch sizes 1, 10, 100, 1000; a flat curve is a finding, not a fault)",
           batchSizeSweep},
          {"failedRowPositions",
           "Using Arrays of Parameters: column-wise and row-wise, the failing set first, in the "
           "middle or last is SQL_PARAM_ERROR, the sets before it succeed, the rows stored are "
           "those of the sets that ran, SQL_ATTR_PARAMS_PROCESSED_PTR counts every set up to the "
           "failing one (statuses owed where SQL_PARC_BATCH is claimed); with SQL_PARC_NO_BATCH "
           "SQLRowCount is the cumulative count",
           failedRowPositions},
          {"ignoredFirstAndLast",
           "SQL_ATTR_PARAM_OPERATION_PTR: the first and the last set marked SQL_PARAM_IGNORE are "
           "excluded and SQL_PARAM_UNUSED over the status array's marker; the sets between them "
           "run, SQL_ATTR_PARAMS_PROCESSED_PTR counting them (or every set)",
           ignoredFirstAndLast},
          {"processedMatchesStored",
           "SQL_ATTR_PARAMS_PROCESSED_PTR: the number of sets processed by each execution, an "
           "SQLULEN written whole (5, then 3 on the same prepared statement), the rows stored "
           "as many",
           processedMatchesStored},
          {"rowsFetchedAtEnd",
           "SQLFetch/SQLFetchScroll: when SQL_NO_DATA is returned on a block cursor the rows "
           "fetched buffer (SQL_ATTR_ROWS_FETCHED_PTR) is set to 0, for an empty result and "
           "after the last rowset",
           rowsFetchedAtEnd},
      },
  };
}

}  // namespace kalvar::conformance
