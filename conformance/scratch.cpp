#include "conformance/scratch.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

namespace kalvar::conformance {

namespace {

SQLPOINTER integerValue(SQLULEN value) { return reinterpret_cast<SQLPOINTER>(value); }

}  // namespace

std::string quoted(const std::string& sql) {
  constexpr std::size_t shown = 120;
  if (sql.size() <= shown) return "\"" + sql + "\"";
  return "\"" + sql.substr(0, shown) + "…\"";
}

std::string stateClass(const std::string& state) {
  return state.size() >= 2 ? state.substr(0, 2) : std::string();
}

bool hasState(const CheckRun& run, const std::string& state) {
  const auto& records = run.lastDiagnostics();
  return std::any_of(records.begin(), records.end(),
                     [&](const Diagnostic& record) { return record.state == state; });
}

CheckStatement::CheckStatement(CheckRun& run) : run_(run) {
  SQLHSTMT handle = SQL_NULL_HSTMT;
  const SQLRETURN rc =
      run_.call("SQLAllocHandle(SQL_HANDLE_STMT)", SQL_HANDLE_DBC, run_.connection(),
                [&] { return SQLAllocHandle(SQL_HANDLE_STMT, run_.connection(), &handle); });
  if (succeeded(rc))
    handle_ = handle;
  else
    run_.error("could not allocate a statement: " + run_.lastDescription());
}

CheckStatement::~CheckStatement() {
  if (handle_ == SQL_NULL_HSTMT) return;
  run_.call("SQLFreeHandle(SQL_HANDLE_STMT)", SQL_HANDLE_STMT, SQL_NULL_HANDLE,
            [&] { return SQLFreeHandle(SQL_HANDLE_STMT, handle_); });
}

SQLRETURN CheckStatement::execDirect(const std::string& sql) {
  return run_.call("SQLExecDirect(" + quoted(sql) + ")", SQL_HANDLE_STMT, handle_, [&] {
    return SQLExecDirect(handle_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())),
                         SQL_NTS);
  });
}

SQLRETURN CheckStatement::prepare(const std::string& sql) {
  return run_.call("SQLPrepare(" + quoted(sql) + ")", SQL_HANDLE_STMT, handle_, [&] {
    return SQLPrepare(handle_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
  });
}

SQLRETURN CheckStatement::execute() {
  return run_.call("SQLExecute", SQL_HANDLE_STMT, handle_, [&] { return SQLExecute(handle_); });
}

SQLRETURN CheckStatement::fetch() {
  return run_.call("SQLFetch", SQL_HANDLE_STMT, handle_, [&] { return SQLFetch(handle_); });
}

SQLRETURN CheckStatement::closeCursor() {
  return run_.call("SQLFreeStmt(SQL_CLOSE)", SQL_HANDLE_STMT, handle_,
                   [&] { return SQLFreeStmt(handle_, SQL_CLOSE); });
}

SQLRETURN CheckStatement::resetParams() {
  return run_.call("SQLFreeStmt(SQL_RESET_PARAMS)", SQL_HANDLE_STMT, handle_,
                   [&] { return SQLFreeStmt(handle_, SQL_RESET_PARAMS); });
}

SQLRETURN CheckStatement::setAttr(SQLINTEGER attribute, const char* name, SQLULEN value) {
  return run_.call(std::string("SQLSetStmtAttr(") + name + ", " + std::to_string(value) + ")",
                   SQL_HANDLE_STMT, handle_,
                   [&] { return SQLSetStmtAttr(handle_, attribute, integerValue(value), 0); });
}

SQLRETURN CheckStatement::setPointer(SQLINTEGER attribute, const char* name, SQLPOINTER value) {
  return run_.call(std::string("SQLSetStmtAttr(") + name + (value ? ", buffer)" : ", NULL)"),
                   SQL_HANDLE_STMT, handle_,
                   [&] { return SQLSetStmtAttr(handle_, attribute, value, SQL_IS_POINTER); });
}

std::optional<SQLULEN> CheckStatement::getAttr(SQLINTEGER attribute, const char* name) {
  GuardedBuffer value(sizeof(SQLULEN));
  SQLINTEGER length = 0;
  const SQLRETURN rc = run_.call(
      std::string("SQLGetStmtAttr(") + name + ")", SQL_HANDLE_STMT, handle_,
      [&] { return SQLGetStmtAttr(handle_, attribute, value.data(), value.length(), &length); });
  if (!value.overrunText().empty()) {
    run_.fault("SQLGetStmtAttr(" + std::string(name) + ") " + value.overrunText());
    return std::nullopt;
  }
  if (!succeeded(rc)) return std::nullopt;
  SQLULEN result = 0;
  std::memcpy(&result, value.bytes(), sizeof result);
  return result;
}

SQLRETURN CheckStatement::rowCount(SQLLEN& count) {
  count = -2;
  return run_.call("SQLRowCount", SQL_HANDLE_STMT, handle_,
                   [&] { return SQLRowCount(handle_, &count); });
}

SQLRETURN executeOnce(CheckRun& run, const std::string& sql) {
  CheckStatement statement(run);
  if (!statement) return SQL_ERROR;
  return statement.execDirect(sql);
}

ScratchTable::ScratchTable(CheckRun& run, std::string name, const std::string& columns)
    : run_(run), name_(std::move(name)) {
  executeOnce(run_, "DROP TABLE " + name_);  // left by a check that was killed; may not exist
  const SQLRETURN rc = executeOnce(run_, "CREATE TABLE " + name_ + " (" + columns + ")");
  created_ = succeeded(rc);
  if (!created_) run_.error("could not create " + name_ + ": " + run_.lastDescription());
}

ScratchTable::~ScratchTable() {
  if (created_) executeOnce(run_, "DROP TABLE " + name_);
}

ManualCommitScope::ManualCommitScope(CheckRun& run) : run_(run) {
  result_ = run_.call("SQLSetConnectAttr(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF)", SQL_HANDLE_DBC,
                      run_.connection(), [&] {
                        return SQLSetConnectAttr(run_.connection(), SQL_ATTR_AUTOCOMMIT,
                                                 integerValue(SQL_AUTOCOMMIT_OFF), 0);
                      });
}

ManualCommitScope::~ManualCommitScope() {
  rollback();
  run_.call("SQLSetConnectAttr(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_ON)", SQL_HANDLE_DBC,
            run_.connection(), [&] {
              return SQLSetConnectAttr(run_.connection(), SQL_ATTR_AUTOCOMMIT,
                                       integerValue(SQL_AUTOCOMMIT_ON), 0);
            });
}

SQLRETURN ManualCommitScope::commit() {
  return run_.call("SQLEndTran(SQL_COMMIT)", SQL_HANDLE_DBC, run_.connection(),
                   [&] { return SQLEndTran(SQL_HANDLE_DBC, run_.connection(), SQL_COMMIT); });
}

SQLRETURN ManualCommitScope::rollback() {
  return run_.call("SQLEndTran(SQL_ROLLBACK)", SQL_HANDLE_DBC, run_.connection(),
                   [&] { return SQLEndTran(SQL_HANDLE_DBC, run_.connection(), SQL_ROLLBACK); });
}

namespace {

// One column of the current row as text, read in pieces with plain calls (the whole read-back is
// one announced call). problem is set when the driver breaks the buffer's contract; a failed call
// leaves its return code and its records on the statement.
struct CellRead {
  SQLRETURN rc = SQL_SUCCESS;
  Cell cell;
  std::string problem;
};

CellRead readCell(SQLHSTMT statement, SQLUSMALLINT column) {
  constexpr std::size_t piece = 256;
  const std::string where = "SQLGetData(" + std::to_string(column) + ", SQL_C_CHAR) ";
  CellRead read;
  std::string text;
  for (int round = 0; round < 1000; ++round) {
    GuardedBuffer buffer(piece);
    GuardedBuffer indicator(sizeof(SQLLEN));
    read.rc = SQLGetData(statement, column, SQL_C_CHAR, buffer.data(), buffer.length(),
                         static_cast<SQLLEN*>(indicator.data()));
    const std::string broken = buffer.overrunText() + indicator.overrunText();
    if (!broken.empty()) {
      read.problem = where + broken;
      return read;
    }
    if (read.rc == SQL_NO_DATA && round > 0) {
      read.rc = SQL_SUCCESS;
      read.cell = text;
      return read;
    }
    if (!succeeded(read.rc)) return read;
    SQLLEN length = 0;
    std::memcpy(&length, indicator.bytes(), sizeof length);
    if (length == SQL_NULL_DATA) return read;
    const std::optional<std::size_t> end = buffer.terminator();
    if (!end) {
      read.problem = where + "left no terminator in " + std::to_string(piece) + " bytes";
      return read;
    }
    const bool whole = length >= 0 && static_cast<std::size_t>(length) < piece;
    if (whole && *end != static_cast<std::size_t>(length)) {
      read.problem = where + "gave length " + std::to_string(length) +
                     " but the terminator is at byte " + std::to_string(*end);
      return read;
    }
    text.append(reinterpret_cast<const char*>(buffer.bytes()), *end);
    if (whole || read.rc == SQL_SUCCESS) {
      read.cell = text;
      return read;
    }
  }
  read.problem = where + "did not end after 1000 pieces";
  return read;
}

}  // namespace

std::optional<std::vector<Row>> readRows(CheckRun& run, const std::string& query,
                                         SQLSMALLINT columns) {
  CheckStatement statement(run);
  if (!statement) return std::nullopt;
  if (!succeeded(statement.execDirect(query))) {
    run.error("reading back failed: " + run.lastDescription());
    return std::nullopt;
  }
  std::vector<Row> rows;
  std::string problem;
  const SQLRETURN rc = run.call(
      "SQLFetch and SQLGetData(SQL_C_CHAR) of every row", SQL_HANDLE_STMT, statement.get(), [&] {
        for (;;) {
          const SQLRETURN fetched = SQLFetch(statement.get());
          if (fetched == SQL_NO_DATA) return static_cast<SQLRETURN>(SQL_SUCCESS);
          if (!succeeded(fetched)) return fetched;
          Row row;
          for (SQLSMALLINT column = 1; column <= columns; ++column) {
            CellRead read = readCell(statement.get(), static_cast<SQLUSMALLINT>(column));
            if (!read.problem.empty()) {
              problem = "row " + std::to_string(rows.size() + 1) + ": " + read.problem;
              return static_cast<SQLRETURN>(SQL_ERROR);
            }
            if (!succeeded(read.rc)) return read.rc;
            row.push_back(std::move(read.cell));
          }
          rows.push_back(std::move(row));
        }
      });
  if (!problem.empty()) {
    run.fault(problem);
    return std::nullopt;
  }
  if (!succeeded(rc)) {
    run.error("reading back failed at row " + std::to_string(rows.size() + 1) + ": " +
              run.lastDescription());
    return std::nullopt;
  }
  run.note("read back " + std::to_string(rows.size()) + " rows");
  statement.closeCursor();
  return rows;
}

std::string rowText(const Row& row) {
  std::string text = "(";
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (i > 0) text += ", ";
    text += row[i] ? "'" + *row[i] + "'" : std::string("NULL");
  }
  return text + ")";
}

std::uint64_t checksum(const std::vector<Row>& rows) {
  std::uint64_t hash = 14695981039346656037ULL;
  const auto add = [&](unsigned char byte) {
    hash ^= byte;
    hash *= 1099511628211ULL;
  };
  for (const Row& row : rows) {
    for (const Cell& cell : row) {
      add(cell ? 1 : 0);
      if (cell)
        for (unsigned char c : *cell) add(c);
      add(0);
    }
    add(0xFF);
  }
  return hash;
}

std::optional<std::string> infoText(CheckRun& run, SQLUSMALLINT info, const char* name) {
  GuardedBuffer buffer(256);
  SQLSMALLINT length = 0;
  const SQLRETURN rc =
      run.call(std::string("SQLGetInfo(") + name + ")", SQL_HANDLE_DBC, run.connection(), [&] {
        return SQLGetInfo(run.connection(), info, buffer.data(),
                          static_cast<SQLSMALLINT>(buffer.length()), &length);
      });
  if (!buffer.overrunText().empty()) {
    run.fault(std::string("SQLGetInfo(") + name + ") " + buffer.overrunText());
    return std::nullopt;
  }
  if (!succeeded(rc)) return std::nullopt;
  const std::optional<std::size_t> end = buffer.terminator();
  if (!end) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(buffer.bytes()), *end);
}

std::optional<SQLUINTEGER> infoNumber(CheckRun& run, SQLUSMALLINT info, const char* name,
                                      bool small) {
  const std::size_t size = small ? sizeof(SQLUSMALLINT) : sizeof(SQLUINTEGER);
  GuardedBuffer buffer(size);
  const SQLRETURN rc =
      run.call(std::string("SQLGetInfo(") + name + ")", SQL_HANDLE_DBC, run.connection(), [&] {
        return SQLGetInfo(run.connection(), info, buffer.data(), static_cast<SQLSMALLINT>(size),
                          nullptr);
      });
  if (!buffer.overrunText().empty()) {
    run.fault(std::string("SQLGetInfo(") + name + ") " + buffer.overrunText());
    return std::nullopt;
  }
  if (!succeeded(rc)) return std::nullopt;
  if (small) {
    SQLUSMALLINT value = 0;
    std::memcpy(&value, buffer.bytes(), sizeof value);
    return value;
  }
  SQLUINTEGER value = 0;
  std::memcpy(&value, buffer.bytes(), sizeof value);
  return value;
}

Dbms dbmsOf(CheckRun& run) {
  const std::optional<std::string> name = infoText(run, SQL_DBMS_NAME, "SQL_DBMS_NAME");
  if (!name) return Dbms::other;
  std::string lower = *name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower.find("sqlite") != std::string::npos) return Dbms::sqlite;
  if (lower.find("postgres") != std::string::npos) return Dbms::postgresql;
  if (lower.find("mariadb") != std::string::npos || lower.find("mysql") != std::string::npos)
    return Dbms::mariadb;
  return Dbms::other;
}

}  // namespace kalvar::conformance
