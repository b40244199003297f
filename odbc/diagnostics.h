// Reading diagnostic records: every operation goes through these.
#pragma once

#include <sql.h>

#include <optional>
#include <string>
#include <vector>

#include "core/communicator.h"

namespace kalvar {

// Messages are read into a buffer of this many bytes, the terminating zero included. A longer
// message comes cut with SQL_SUCCESS_WITH_INFO; it is kept cut (never inside a UTF-8 sequence)
// rather than dropped together with every record after it.
inline constexpr SQLSMALLINT diagnosticMessageCapacity = 513;

// "SQL_SUCCESS", "SQL_ERROR", ... ; an unknown code as "return code N".
std::string returnCodeName(SQLRETURN rc);

// The handle's records in order, left in place (SQLGetDiagRec).
std::vector<DiagnosticRecord> diagnosticRecords(SQLSMALLINT handleType, SQLHANDLE handle);
std::optional<DiagnosticRecord> firstDiagnosticRecord(SQLSMALLINT handleType, SQLHANDLE handle);

// The statement's pending records, consumed. Read with SQLError, not SQLGetDiagRec: SQLError
// hands each record over once, so that a report made later, when nothing new has failed, does
// not show the same records again; SQLGetDiagRec would give them until the next call on the
// statement clears them.
std::vector<DiagnosticRecord> takeStatementDiagnostics(SQLHSTMT statement);

// The records once each, in order of their first appearance: an operation that fails the same
// way on every table (a lost connection) gives one record four times. Records that say the same
// (SQLSTATE, native error and message) count as one whatever handle they were read from: a lost
// connection fails a statement and the commit after it alike.
std::vector<DiagnosticRecord> distinctRecords(std::vector<DiagnosticRecord> records);

// The driver's answer that the table named in the statement does not exist: 42S02 (S0002 from
// an ODBC 2 driver), PostgreSQL's own 42P01 as psqlODBC passes it on, and SQLite3 ODBC's HY000
// "no such table: ..." (it has no SQLSTATE of its own for it). Any other failure says nothing of
// whether the table exists.
bool meansTableNotFound(const DiagnosticRecord& record);

}  // namespace kalvar
