// Table browsing: a scrollable cursor read in blocks for the grid.
#include <algorithm>
#include <array>
#include <cstddef>
#include <tuple>

#include "core/dbconst.h"
#include "core/messages.h"
#include "core/text.h"
#include "odbc/odbccommunicator.h"
#include "odbc/statement.h"
#include "odbc/traced.h"

namespace kalvar {

namespace {

// Where a column of a test table is bound: the next of the integer buffers in column order, the
// remark buffer or the time buffer. Indexes the indicator arrays too.
using Slot = std::size_t;
constexpr Slot integerSlots = TODBCCommunicator::browseIntegerBuffers;
constexpr Slot remarkSlot = integerSlots;
constexpr Slot timeSlot = integerSlots + 1;
constexpr Slot noSlot = integerSlots + 2;
static_assert(mostColumnsOfKind(ColumnKind::character) == 1 &&
              mostColumnsOfKind(ColumnKind::timestamp) == 1);

constexpr std::size_t maxColumns = mostColumns();

// By table number and column (from 1).
constexpr auto columnSlots = [] {
  std::array<std::array<Slot, maxColumns>, std::size(testSchema)> slots{};
  for (std::size_t table = 0; table < std::size(testSchema); ++table) {
    slots[table].fill(noSlot);
    Slot nextInteger = 0;
    const auto& columns = testSchema[table].columns;
    for (std::size_t column = 0; column < columns.size(); ++column) {
      switch (columns[column].kind) {
        case ColumnKind::integer:
          slots[table][column] = nextInteger++;
          break;
        case ColumnKind::character:
          slots[table][column] = remarkSlot;
          break;
        case ColumnKind::timestamp:
          slots[table][column] = timeSlot;
          break;
      }
    }
  }
  return slots;
}();

constexpr SQLLEN remarkCapacity = TODBCCommunicator::browseRemarkCapacity;

Slot slotOf(std::uint8_t table, int column) {
  if (table >= noTable || column < 1 || column > static_cast<int>(maxColumns)) return noSlot;
  return columnSlots[table][static_cast<std::size_t>(column - 1)];
}

}  // namespace

bool TODBCCommunicator::doPrepareTableForBrowsing(std::uint8_t table, int& columnCount,
                                                  int& rowCount) {
  keptDiagnostics_.clear();
  columnCount = tableColumnCount(table) + 1;
  const std::string name = tableName(table);
  rowsetStart_ = 0;
  rowsFetched_ = 0;
  rowsetStale_ = true;
  fetchFailureReported_ = false;
  preparedRowCount_ = 0;
  rowCount = 1;

  // The shared statement is left with no cursor and no bound column for the other operations.
  // A count that fails fails the prepare, its records kept: a grid sized by a guess would show a
  // table that is not there.
  const SQLHSTMT shared = hstmt_.get();
  if (!succeeded(execDirect(shared, "SELECT COUNT(*) FROM " + name))) {
    keepQueryFailure(shared);
    return false;
  }
  SQLUINTEGER count = 0;
  SQLLEN countIndicator = 0;
  traced("SQLBindCol", SQL_HANDLE_STMT, shared,
         SQLBindCol(shared, 1, SQL_C_ULONG, &count, 0, &countIndicator), "1, SQL_C_ULONG");
  const bool counted = succeeded(traced("SQLFetch", SQL_HANDLE_STMT, shared, SQLFetch(shared)));
  if (!counted) keepStatementDiagnostics(shared);
  traced("SQLCloseCursor", SQL_HANDLE_STMT, shared, SQLCloseCursor(shared));
  traced("SQLFreeStmt", SQL_HANDLE_STMT, shared, SQLFreeStmt(shared, SQL_UNBIND), "SQL_UNBIND");
  if (!counted) return false;
  preparedRowCount_ = static_cast<std::int32_t>(count);
  rowCount = preparedRowCount_ + 1;

  const SQLRETURN allocated = browseStmt_.allocate(hdbc_.get());
  const SQLHSTMT statement = browseStmt_.get();
  if (!succeeded(allocated)) {
    // The driver manager leaves the reason on the connection; every cell shows "Error".
    keepConnectionDiagnostics();
    return false;
  }
  const auto setAttribute = [statement](SQLINTEGER attribute, const char* shown, SQLPOINTER value) {
    return traced("SQLSetStmtAttr", SQL_HANDLE_STMT, statement,
                  SQLSetStmtAttr(statement, attribute, value, 0), shown);
  };
  setAttribute(SQL_ATTR_ROW_BIND_TYPE, "SQL_ATTR_ROW_BIND_TYPE, SQL_BIND_BY_COLUMN",
               reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN));
  setAttribute(SQL_ATTR_ROW_ARRAY_SIZE, "SQL_ATTR_ROW_ARRAY_SIZE, 20",
               reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(browseRowsetSize)));
  static_assert(browseRowsetSize == 20, "the recorded call names the rowset size");
  setAttribute(SQL_ATTR_ROW_STATUS_PTR, "SQL_ATTR_ROW_STATUS_PTR", rowStatus_.data());
  setAttribute(SQL_ATTR_ROWS_FETCHED_PTR, "SQL_ATTR_ROWS_FETCHED_PTR", &rowsFetched_);
  if (!succeeded(setAttribute(SQL_ATTR_CURSOR_SCROLLABLE,
                              "SQL_ATTR_CURSOR_SCROLLABLE, SQL_SCROLLABLE",
                              reinterpret_cast<SQLPOINTER>(SQL_SCROLLABLE)))) {
    // psqlODBC 13.02 refuses the scrollable attribute (HYC00) and stays forward-only, so every
    // absolute fetch would fail (HY106); a static cursor scrolls there. Boxes only when neither
    // way works; by then the fallback's call has replaced the refusal's records with its own.
    if (!succeeded(setAttribute(SQL_ATTR_CURSOR_TYPE, "SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC",
                                reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC))))
      reportStatementErrors(statement);
  }

  static_assert(std::tuple_size_v<decltype(indicatorBuffers_)> == noSlot);
  for (int column = 1; column <= tableColumnCount(table); ++column) {
    const Slot slot = slotOf(table, column);
    const auto number = static_cast<SQLUSMALLINT>(column);
    SQLLEN* indicators = indicatorBuffers_[slot].data();
    if (slot == remarkSlot)
      traced("SQLBindCol", SQL_HANDLE_STMT, statement,
             SQLBindCol(statement, number, SQL_C_CHAR, remarkBuffer_.data(), remarkCapacity,
                        indicators),
             "SQL_C_CHAR");
    else if (slot == timeSlot)
      traced("SQLBindCol", SQL_HANDLE_STMT, statement,
             SQLBindCol(statement, number, SQL_C_TYPE_TIMESTAMP, timeBuffer_.data(),
                        sizeof(SQL_TIMESTAMP_STRUCT), indicators),
             "SQL_C_TYPE_TIMESTAMP");
    else
      traced("SQLBindCol", SQL_HANDLE_STMT, statement,
             SQLBindCol(statement, number, SQL_C_ULONG, intBuffers_[slot].data(), 0, indicators),
             "SQL_C_ULONG");
  }

  const SQLRETURN rc = execDirect(statement, "SELECT * FROM " + name);
  // Its records are browseStmt's, where the outcome would not look: kept.
  const bool selected = succeeded(rc);
  if (!selected) keepQueryFailure(statement);
  rowsetStale_ = true;
  // The grid's block fetches, made later and untimed, are shown with the prepare's calls.
  browseCalls_ = operationCalls();
  return selected;
}

std::string TODBCCommunicator::fetchCellData(int column, int row) {
  if (!isTablePrepared() || !browseStmt_) return cellErrorText;
  if (column < 1 || row < 1 || row > preparedRowCount_) return cellErrorText;
  const auto r = static_cast<std::uint32_t>(row);
  holdRow(r);
  return heldCellText(column, r);
}

std::vector<std::vector<std::string>> TODBCCommunicator::fetchRowsData(int row) {
  if (row < 1 || row > preparedRowCount_) return {};
  const int last = std::min(preparedRowCount_, row + browseRowsetSize - 1);
  const int columns = tableColumnCount(preparedTable_);
  const bool readable = isTablePrepared() && browseStmt_;
  if (readable) holdRow(static_cast<std::uint32_t>(row));
  // Sized once: a block is read for every 20 rows the grid shows.
  std::vector<std::vector<std::string>> rows;
  rows.reserve(static_cast<std::size_t>(last - row + 1));
  for (int r = row; r <= last; ++r) {
    std::vector<std::string>& texts = rows.emplace_back();
    texts.reserve(static_cast<std::size_t>(columns));
    for (int column = 1; column <= columns; ++column)
      texts.push_back(readable ? heldCellText(column, static_cast<std::uint32_t>(r))
                               : std::string(cellErrorText));
  }
  return rows;
}

void TODBCCommunicator::holdRow(std::uint32_t r) {
  const bool inBlock = !rowsetStale_ && r - 1 >= rowsetStart_ && rowsetStart_ + rowsFetched_ >= r;
  if (inBlock) return;
  rowsetStale_ = false;
  const CallTraceScope recording(browseCalls_.get());
  const SQLRETURN rc =
      traced("SQLFetchScroll", SQL_HANDLE_STMT, browseStmt_.get(),
             SQLFetchScroll(browseStmt_.get(), SQL_FETCH_ABSOLUTE, static_cast<SQLLEN>(r)),
             "SQL_FETCH_ABSOLUTE");
  // The grid asks again on every repaint: one set of boxes per prepared table is enough.
  if (rc == SQL_ERROR && !fetchFailureReported_) {
    fetchFailureReported_ = true;
    reportStatementErrors(browseStmt_.get());
  }
  // After a failure the buffers, the row count and the row statuses are undefined (the
  // buffers may still hold the block before): the block holds no row then.
  if (!succeeded(rc)) rowsFetched_ = 0;
  rowsetStart_ = r - 1;
}

std::string TODBCCommunicator::heldCellText(int column, std::uint32_t r) const {
  // Only a row the last fetch delivered shows values; any other would show another row's.
  if (rowsetStale_ || r - 1 < rowsetStart_) return cellErrorText;
  const std::size_t i = r - rowsetStart_ - 1;
  if (i >= rowsFetched_ || i >= browseRowsetSize) return cellErrorText;
  if (rowStatus_[i] != SQL_ROW_SUCCESS && rowStatus_[i] != SQL_ROW_SUCCESS_WITH_INFO)
    return cellErrorText;

  const Slot slot = slotOf(preparedTable_, column);
  if (slot == noSlot) return cellErrorText;
  if (indicatorBuffers_[slot][i] == SQL_NULL_DATA) return {};
  switch (slot) {
    case remarkSlot:
      // MariaDB Connector/ODBC 3.1.15 fills all 100 bytes of a cut value and writes no
      // terminating zero: read no further than the element.
      return textFromBuffer(remarkBuffer_[i].data(), remarkBuffer_[i].size());
    case timeSlot:
      return std::to_string(timeBuffer_[i].year);
    default:
      return std::to_string(static_cast<std::int32_t>(intBuffers_[slot][i]));
  }
}

bool TODBCCommunicator::doUnprepareTableForBrowsing(std::uint8_t) {
  if (browseStmt_) SQLCloseCursor(browseStmt_.get());
  browseStmt_.reset();
  browseCalls_.reset();
  rowsetStale_ = true;
  return true;
}

}  // namespace kalvar
