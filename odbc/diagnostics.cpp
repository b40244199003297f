#include "odbc/diagnostics.h"

#include <sqlext.h>

#include <algorithm>

#include "core/text.h"
#include "odbc/odbchandle.h"
#include "odbc/traced.h"

namespace kalvar {

namespace {

HandleKind handleKind(SQLSMALLINT handleType) {
  switch (handleType) {
    case SQL_HANDLE_ENV:
      return HandleKind::environment;
    case SQL_HANDLE_DBC:
      return HandleKind::connection;
    default:
      return HandleKind::statement;
  }
}

// The buffers a driver writes a record into, each with room past the length it is given: a
// driver that writes past it (the battery's checks judge that) harms nothing here.
struct RecordBuffers {
  static constexpr std::size_t guard = 64;
  SQLCHAR state[6 + guard] = {};
  SQLINTEGER nativeError = 0;
  SQLCHAR message[diagnosticMessageCapacity + guard] = {};
  SQLSMALLINT length = 0;

  DiagnosticRecord record(HandleKind kind) const {
    return {textFromBuffer(state, 6), nativeError,
            textFromBuffer(message, diagnosticMessageCapacity), kind};
  }
};

// A driver that answers every record number is read this far and no farther.
constexpr SQLSMALLINT mostRecords = 1000;

// Record number of the handle; nullopt when there is no such record.
std::optional<DiagnosticRecord> readRecord(SQLSMALLINT handleType, SQLHANDLE handle,
                                           SQLSMALLINT number) {
  RecordBuffers buffers;
  if (!succeeded(SQLGetDiagRec(handleType, handle, number, buffers.state, &buffers.nativeError,
                               buffers.message, diagnosticMessageCapacity, &buffers.length)))
    return std::nullopt;
  return buffers.record(handleKind(handleType));
}

}  // namespace

std::string returnCodeName(SQLRETURN rc) {
  switch (rc) {
    case SQL_SUCCESS:
      return "SQL_SUCCESS";
    case SQL_SUCCESS_WITH_INFO:
      return "SQL_SUCCESS_WITH_INFO";
    case SQL_ERROR:
      return "SQL_ERROR";
    case SQL_INVALID_HANDLE:
      return "SQL_INVALID_HANDLE";
    case SQL_NO_DATA:
      return "SQL_NO_DATA";
    case SQL_NEED_DATA:
      return "SQL_NEED_DATA";
    case SQL_STILL_EXECUTING:
      return "SQL_STILL_EXECUTING";
    case SQL_PARAM_DATA_AVAILABLE:
      return "SQL_PARAM_DATA_AVAILABLE";
  }
  return "return code " + std::to_string(rc);
}

std::vector<DiagnosticRecord> diagnosticRecords(SQLSMALLINT handleType, SQLHANDLE handle) {
  std::vector<DiagnosticRecord> records;
  for (SQLSMALLINT number = 1; number <= mostRecords; ++number) {
    std::optional<DiagnosticRecord> record = readRecord(handleType, handle, number);
    if (!record) break;
    records.push_back(std::move(*record));
  }
  return records;
}

std::optional<DiagnosticRecord> firstDiagnosticRecord(SQLSMALLINT handleType, SQLHANDLE handle) {
  return readRecord(handleType, handle, 1);
}

std::vector<DiagnosticRecord> takeStatementDiagnostics(SQLHSTMT statement) {
  std::vector<DiagnosticRecord> records;
  while (records.size() < static_cast<std::size_t>(mostRecords)) {
    RecordBuffers buffers;
    if (!succeeded(SQLError(SQL_NULL_HENV, SQL_NULL_HDBC, statement, buffers.state,
                            &buffers.nativeError, buffers.message, diagnosticMessageCapacity,
                            &buffers.length)))
      break;
    records.push_back(buffers.record(HandleKind::statement));
  }
  return records;
}

std::vector<DiagnosticRecord> distinctRecords(std::vector<DiagnosticRecord> records) {
  std::vector<DiagnosticRecord> distinct;
  for (DiagnosticRecord& record : records) {
    const auto same = [&](const DiagnosticRecord& seen) {
      return seen.state == record.state && seen.nativeError == record.nativeError &&
             seen.message == record.message;
    };
    if (std::none_of(distinct.begin(), distinct.end(), same)) distinct.push_back(std::move(record));
  }
  return distinct;
}

bool meansTableNotFound(const DiagnosticRecord& record) {
  if (record.state == "42S02" || record.state == "S0002" || record.state == "42P01") return true;
  return (record.state == "HY000" || record.state == "S1000") &&
         record.message.find("no such table: ") != std::string::npos;
}

}  // namespace kalvar

namespace kalvar {

void recordCall(CallTrace& trace, const char* function, SQLSMALLINT handleType, SQLHANDLE handle,
                SQLRETURN rc, std::string_view arguments) {
  std::vector<DiagnosticRecord> records;
  if (rc != SQL_SUCCESS && rc != SQL_NO_DATA && rc != SQL_INVALID_HANDLE &&
      handle != SQL_NULL_HANDLE && trace.wantsRecords(function, arguments, rc))
    records = diagnosticRecords(handleType, handle);
  trace.add(function, arguments, rc, std::move(records));
}

}  // namespace kalvar
