// The sample rows sent through column-wise parameter arrays: many rows per SQLExecute.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/text.h"
#include "odbc/odbccommunicator.h"
#include "odbc/samplerows.h"
#include "odbc/statement.h"
#include "odbc/traced.h"

namespace kalvar {

namespace {

using samplerows::FillDef;
using samplerows::fills;
using samplerows::ManualCommit;
using samplerows::progressStep;
using samplerows::remarkColumnSize;
using samplerows::SampleValue;

// Remark's value, as generateData sends it: "filler" in a 10-byte element.
constexpr auto remarkElementSize = static_cast<SQLLEN>(sizeof(samplerows::RemarkElement));

SQLPOINTER attributeValue(SQLULEN value) { return reinterpret_cast<SQLPOINTER>(value); }

// SQLSetStmtAttr, recorded with the attribute's name and, for a size, its value.
SQLRETURN setAttribute(SQLHSTMT statement, SQLINTEGER attribute, const char* name,
                       SQLPOINTER value) {
  return traced(
      "SQLSetStmtAttr", SQL_HANDLE_STMT, statement, SQLSetStmtAttr(statement, attribute, value, 0),
      attribute == SQL_ATTR_PARAMSET_SIZE
          ? std::string(name) + ", " + std::to_string(reinterpret_cast<std::uintptr_t>(value))
          : std::string(name));
}

// The statement's first diagnostic record, "[state] message"; empty when it has none.
std::string firstRecord(SQLHSTMT statement) {
  const std::optional<DiagnosticRecord> record = firstDiagnosticRecord(SQL_HANDLE_STMT, statement);
  if (!record) return {};
  return "[" + record->state + "] " + record->message;
}

// The array attributes of the fill; on every way out the shared statement goes back to one row
// per execution without status arrays (before ManualCommit resets its parameters).
class ParameterArrays {
 public:
  explicit ParameterArrays(SQLHSTMT statement) : statement_(statement) {}
  ~ParameterArrays() {
    setAttribute(statement_, SQL_ATTR_PARAMSET_SIZE, "SQL_ATTR_PARAMSET_SIZE", attributeValue(1));
    setAttribute(statement_, SQL_ATTR_PARAM_STATUS_PTR, "SQL_ATTR_PARAM_STATUS_PTR", nullptr);
    setAttribute(statement_, SQL_ATTR_PARAMS_PROCESSED_PTR, "SQL_ATTR_PARAMS_PROCESSED_PTR",
                 nullptr);
  }
  ParameterArrays(const ParameterArrays&) = delete;
  ParameterArrays& operator=(const ParameterArrays&) = delete;

 private:
  SQLHSTMT statement_;
};

}  // namespace

bool TODBCCommunicator::generateDataInArrays(std::uint32_t paramsetSize) {
  return timedOperation(opGenerateDataInArrays,
                        [&] { return doGenerateDataInArrays(paramsetSize); });
}

bool TODBCCommunicator::doGenerateDataInArrays(std::uint32_t paramsetSize) {
  keptDiagnostics_.clear();
  parameterArraysRefusal_.clear();
  const SQLHSTMT statement = hstmt_.get();
  const SQLULEN capacity = std::max<SQLULEN>(1, paramsetSize);

  // One element per row of a batch, bound once per table; the loop only rewrites the integers.
  std::vector<SQLUINTEGER> ids(capacity);
  std::vector<SQLUINTEGER> branches(capacity);
  std::vector<SQLUINTEGER> balances(capacity, 0);
  std::vector<SQLLEN> integerIndicators(capacity, 0);
  std::vector<samplerows::RemarkElement> remarks(capacity, samplerows::fillerRemark);
  std::vector<SQLLEN> remarkIndicators(capacity, SQL_NTS);
  std::vector<SQLUSMALLINT> rowStatus(capacity);
  SQLULEN processed = 0;

  const SQLUINTEGER totalRows = samplerows::totalFillRows(sampleSizes_);
  SQLUINTEGER written = 0;
  SQLUINTEGER nextReport = progressStep;
  bool allFilled = true;
  {
    ManualCommit transaction(hdbc_.get(), statement);
    if (!transaction.begun()) {
      // Refused: every batch would be committed by itself.
      keepConnectionDiagnostics();
      return false;
    }
    std::optional<ParameterArrays> arrays(std::in_place, statement);
    setAttribute(statement, SQL_ATTR_PARAM_BIND_TYPE, "SQL_ATTR_PARAM_BIND_TYPE",
                 attributeValue(SQL_PARAM_BIND_BY_COLUMN));
    // Probe, then verify: a driver may answer SQL_SUCCESS_WITH_INFO (01S02) with a smaller
    // size of its own.
    SQLULEN batchSize = capacity;
    const SQLRETURN sized = setAttribute(statement, SQL_ATTR_PARAMSET_SIZE,
                                         "SQL_ATTR_PARAMSET_SIZE", attributeValue(capacity));
    std::string refusal = succeeded(sized) ? std::string() : firstRecord(statement);
    SQLULEN granted = 0;
    traced("SQLGetStmtAttr", SQL_HANDLE_STMT, statement,
           SQLGetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE, &granted, 0, nullptr),
           "SQL_ATTR_PARAMSET_SIZE");
    if (refusal.empty() && granted != capacity)
      refusal = "SQL_ATTR_PARAMSET_SIZE " + std::to_string(capacity) + " read back as " +
                std::to_string(granted);
    if (!refusal.empty() && capacity > 1) {
      parameterArraysRefusal_ = refusal;
      batchSize = 1;
      setAttribute(statement, SQL_ATTR_PARAMSET_SIZE, "SQL_ATTR_PARAMSET_SIZE", attributeValue(1));
    }
    SQLULEN currentSize = batchSize;
    setAttribute(statement, SQL_ATTR_PARAM_STATUS_PTR, "SQL_ATTR_PARAM_STATUS_PTR",
                 rowStatus.data());
    setAttribute(statement, SQL_ATTR_PARAMS_PROCESSED_PTR, "SQL_ATTR_PARAMS_PROCESSED_PTR",
                 &processed);

    for (const FillDef& fill : fills) {
      const std::string insert = samplerows::insertStatement(fill);
      SQLRETURN outcome = prepare(statement, insert);
      if (!succeeded(outcome)) keepStatementDiagnostics(statement);
      if (succeeded(outcome)) {
        const auto bindIntegers = [&](SQLUSMALLINT parameter, std::vector<SQLUINTEGER>& values) {
          traced("SQLBindParameter", SQL_HANDLE_STMT, statement,
                 SQLBindParameter(statement, parameter, SQL_PARAM_INPUT, SQL_C_ULONG, SQL_INTEGER,
                                  0, 0, values.data(), 0, integerIndicators.data()),
                 "SQL_C_ULONG, SQL_INTEGER");
        };
        const int columns = static_cast<int>(fill.def().columns.size());
        for (int column = 1; column <= columns; ++column) {
          const auto parameter = static_cast<SQLUSMALLINT>(column);
          switch (fill.valueOf(column)) {
            case SampleValue::id:
              bindIntegers(parameter, ids);
              break;
            case SampleValue::branch:
              bindIntegers(parameter, branches);
              break;
            case SampleValue::zero:
              bindIntegers(parameter, balances);
              break;
            case SampleValue::remark:
              // The element size goes as the buffer length: it is the stride of the column's
              // array.
              traced("SQLBindParameter", SQL_HANDLE_STMT, statement,
                     SQLBindParameter(statement, parameter, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR,
                                      remarkColumnSize, 0, remarks.data(), remarkElementSize,
                                      remarkIndicators.data()),
                     "SQL_C_CHAR, SQL_CHAR(10)");
              break;
          }
        }

        const SQLUINTEGER tableRows = fill.rows(sampleSizes_);
        const SQLUINTEGER rowsPerBranch = fill.rowsPerBranch(sampleSizes_);
        for (SQLUINTEGER first = 0; first < tableRows;) {
          const SQLULEN rows = std::min<SQLULEN>(batchSize, tableRows - first);
          if (rows != currentSize) {
            setAttribute(statement, SQL_ATTR_PARAMSET_SIZE, "SQL_ATTR_PARAMSET_SIZE",
                         attributeValue(rows));
            currentSize = rows;
          }
          for (SQLULEN k = 0; k < rows; ++k) {
            const SQLUINTEGER i = first + static_cast<SQLUINTEGER>(k);
            ids[k] = i;
            branches[k] = i / rowsPerBranch;
          }
          std::fill_n(rowStatus.begin(), rows, static_cast<SQLUSMALLINT>(SQL_PARAM_UNUSED));
          processed = 0;
          outcome = traced("SQLExecute", SQL_HANDLE_STMT, statement, SQLExecute(statement));
          // With SQL_SUCCESS_WITH_INFO some rows of the batch may still have failed.
          const bool rowFailed =
              std::any_of(rowStatus.begin(), rowStatus.begin() + static_cast<std::ptrdiff_t>(rows),
                          [](SQLUSMALLINT status) { return status == SQL_PARAM_ERROR; });
          if (!succeeded(outcome) || rowFailed) {
            if (succeeded(outcome)) outcome = SQL_ERROR;
            keepStatementDiagnostics(statement);
            break;
          }
          first += static_cast<SQLUINTEGER>(rows);
          written += static_cast<SQLUINTEGER>(rows);
          if (written >= nextReport) {
            if (progressObserver_) progressObserver_->rowsWritten(written, totalRows);
            nextReport = (written / progressStep + 1) * progressStep;
          }
        }
        // A table cut short by a failed batch is rolled back, and a refused commit fails the
        // table with the connection's records, as in generateData.
        const SQLRETURN ended = transaction.endTable(succeeded(outcome));
        if (!succeeded(ended)) {
          keepConnectionDiagnostics();
          outcome = ended;
        }
      }
      if (progressObserver_) progressObserver_->rowsWritten(written, totalRows);
      allFilled = succeeded(outcome) && allFilled;
    }
    // One row per execution again before the parameters are reset.
    arrays.reset();
    if (!succeeded(transaction.finish())) {
      keepConnectionDiagnostics();
      allFilled = false;
    }
  }
  return allFilled;
}

}  // namespace kalvar
