#include "conformance/checksteps.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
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

std::string hexBytes(const void* bytes, std::size_t count, std::size_t max) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  std::string text;
  char two[4];
  for (std::size_t i = 0; i < count && i < max; ++i) {
    std::snprintf(two, sizeof two, "%02x", p[i]);
    if (!text.empty()) text += ' ';
    text += two;
  }
  if (count > max) text += " …";
  return text;
}

CheckEnvironment::CheckEnvironment(CheckRun& run, bool odbc3) : run_(run) {
  SQLHENV env = SQL_NULL_HENV;
  if (!succeeded(run.call("SQLAllocHandle(SQL_HANDLE_ENV)", SQL_HANDLE_ENV, SQL_NULL_HANDLE,
                          [&] { return SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env); })))
    return;
  handle_ = env;
  if (odbc3)
    run.call("SQLSetEnvAttr(SQL_ATTR_ODBC_VERSION, SQL_OV_ODBC3)", SQL_HANDLE_ENV, env, [&] {
      return SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                           0);
    });
}

CheckEnvironment::~CheckEnvironment() {
  if (handle_ == SQL_NULL_HENV) return;
  run_.call("SQLFreeHandle(SQL_HANDLE_ENV)", SQL_HANDLE_ENV, SQL_NULL_HANDLE,
            [&] { return SQLFreeHandle(SQL_HANDLE_ENV, handle_); });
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

SQLRETURN CheckStatement::setAttr(SQLINTEGER attribute, const std::string& name, SQLULEN value) {
  return run_.call(
      "SQLSetStmtAttr(" + name + ", " + std::to_string(value) + ")", SQL_HANDLE_STMT, handle_,
      [&] { return SQLSetStmtAttr(handle_, attribute, integerValue(value), SQL_IS_UINTEGER); });
}

SQLRETURN CheckStatement::setPointer(SQLINTEGER attribute, const std::string& name,
                                     SQLPOINTER value) {
  return run_.call("SQLSetStmtAttr(" + name + (value ? ", buffer)" : ", NULL)"), SQL_HANDLE_STMT,
                   handle_,
                   [&] { return SQLSetStmtAttr(handle_, attribute, value, SQL_IS_POINTER); });
}

std::optional<SQLULEN> CheckStatement::getAttr(SQLINTEGER attribute, const std::string& name) {
  GuardedBuffer value(sizeof(SQLULEN));
  SQLINTEGER length = 0;
  lastReadHalf_ = false;
  lastReadNothing_ = false;
  const SQLRETURN rc = run_.call("SQLGetStmtAttr(" + name + ")", SQL_HANDLE_STMT, handle_, [&] {
    return SQLGetStmtAttr(handle_, attribute, value.data(), value.length(), &length);
  });
  // Past the value is a fault whatever the call answered.
  if (value.overrun() != 0) {
    run_.fault("SQLGetStmtAttr(" + name + ") " + value.overrunText());
    return std::nullopt;
  }
  if (!succeeded(rc)) return std::nullopt;
  const SQLULEN read = readLength(value, lastReadHalf_);
  lastReadNothing_ = true;
  for (std::size_t i = 0; i < sizeof(SQLULEN); ++i)
    lastReadNothing_ = lastReadNothing_ && value.bytes()[i] == GuardedBuffer::marker;
  run_.note("read back " + name + " = " + std::to_string(read) +
            (lastReadHalf_ ? " (only the low 4 of its 8 bytes written)" : "") +
            (lastReadNothing_ ? " (nothing written)" : ""));
  return read;
}

SQLULEN readLength(const GuardedBuffer& buffer, bool& half) {
  const unsigned char* bytes = buffer.bytes();
  half = false;
  if (sizeof(SQLULEN) == 8) {
    bool highMarker = true;
    bool lowMarker = true;
    for (int i = 0; i < 4; ++i) {
      lowMarker = lowMarker && bytes[i] == GuardedBuffer::marker;
      highMarker = highMarker && bytes[4 + i] == GuardedBuffer::marker;
    }
    if (highMarker && !lowMarker) {
      half = true;
      std::uint32_t low = 0;
      std::memcpy(&low, bytes, sizeof low);
      return low;
    }
  }
  SQLULEN value = 0;
  std::memcpy(&value, bytes, sizeof value);
  return value;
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

namespace {

// Runs one statement on a statement of its own, what it answered in failure when it fails (read
// before the statement is freed, whose call would replace it).
SQLRETURN executeKeepingFailure(CheckRun& run, const std::string& sql, std::string& failure) {
  CheckStatement statement(run);
  if (!statement) {
    failure = run.lastDescription();
    return SQL_ERROR;
  }
  const SQLRETURN rc = statement.execDirect(sql);
  if (!succeeded(rc)) failure = run.lastDescription();
  return rc;
}

}  // namespace

ScratchTable::ScratchTable(CheckRun& run, std::string name, const std::string& columns)
    : run_(run), name_(std::move(name)) {
  executeOnce(run_, "DROP TABLE " + name_);  // left by a check that was killed; may not exist
  const SQLRETURN rc =
      executeKeepingFailure(run_, "CREATE TABLE " + name_ + " (" + columns + ")", failure_);
  created_ = succeeded(rc);
  if (!created_) run_.error("could not create " + name_ + ": " + failure_);
}

ScratchTable::~ScratchTable() {
  if (created_) executeOnce(run_, "DROP TABLE " + name_);
}

bool ScratchTable::run(const std::string& sql) {
  return succeeded(executeKeepingFailure(run_, sql, failure_));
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

AutocommitRestorer::~AutocommitRestorer() {
  run_.call("SQLSetConnectAttr(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_ON)", SQL_HANDLE_DBC,
            run_.connection(), [&] {
              return SQLSetConnectAttr(run_.connection(), SQL_ATTR_AUTOCOMMIT,
                                       integerValue(SQL_AUTOCOMMIT_ON), SQL_IS_UINTEGER);
            });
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

// Every row of the statement's result, each column read as text, in one recorded call.
struct EveryRow {
  SQLRETURN rc;
  std::vector<Row> rows;  // those read before a failure
  std::string problem;    // "row N: " and what broke a cell's buffer; empty when none did
};

EveryRow fetchEveryRow(CheckRun& run, CheckStatement& statement, SQLSMALLINT columns) {
  EveryRow result{SQL_SUCCESS, {}, {}};
  result.rc = run.call(
      "SQLFetch and SQLGetData(SQL_C_CHAR) of every row", SQL_HANDLE_STMT, statement.get(), [&] {
        for (;;) {
          const SQLRETURN fetched = SQLFetch(statement.get());
          if (fetched == SQL_NO_DATA) return static_cast<SQLRETURN>(SQL_SUCCESS);
          if (!succeeded(fetched)) return fetched;
          Row row;
          for (SQLSMALLINT column = 1; column <= columns; ++column) {
            CellRead read = readCell(statement.get(), static_cast<SQLUSMALLINT>(column));
            if (!read.problem.empty()) {
              result.problem =
                  "row " + std::to_string(result.rows.size() + 1) + ": " + read.problem;
              return static_cast<SQLRETURN>(SQL_ERROR);
            }
            if (!succeeded(read.rc)) return read.rc;
            row.push_back(std::move(read.cell));
          }
          result.rows.push_back(std::move(row));
        }
      });
  return result;
}

}  // namespace

std::optional<std::vector<Row>> readRows(CheckRun& run, const std::string& query,
                                         SQLSMALLINT columns, ReadFailure& failure) {
  CheckStatement statement(run);
  if (!statement) {
    failure = {"could not allocate a statement: " + run.lastDescription(), false};
    return std::nullopt;
  }
  if (!succeeded(statement.execDirect(query))) {
    failure = {"reading back failed: " + run.lastDescription(), false};
    return std::nullopt;
  }
  auto [rc, rows, problem] = fetchEveryRow(run, statement, columns);
  if (!problem.empty()) {
    failure = {problem, true};
    return std::nullopt;
  }
  if (!succeeded(rc)) {
    failure = {"reading back failed at row " + std::to_string(rows.size() + 1) + ": " +
                   run.lastDescription(),
               false};
    return std::nullopt;
  }
  run.note("read back " + std::to_string(rows.size()) + " rows");
  statement.closeCursor();
  return rows;
}

std::optional<std::vector<Row>> readRows(CheckRun& run, const std::string& query,
                                         SQLSMALLINT columns) {
  ReadFailure failure;
  auto rows = readRows(run, query, columns, failure);
  if (!rows) {
    if (failure.broken)
      run.fault(failure.why);
    else
      run.error(failure.why);
  }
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

Dbms dbmsOf(CheckRun& run) {
  const auto name = infoText(run, SQL_DBMS_NAME, "SQL_DBMS_NAME");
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

namespace {

// SQLGetInfo into value: true when it succeeded. Past the buffer is a fault whatever the call
// answered; it is given here.
bool guardedInfo(CheckRun& run, SQLUSMALLINT type, const std::string& name, GuardedBuffer& value) {
  SQLSMALLINT length = 0;
  const SQLRETURN rc = run.call("SQLGetInfo(" + name + ")", SQL_HANDLE_DBC, run.connection(), [&] {
    return SQLGetInfo(run.connection(), type, value.data(),
                      static_cast<SQLSMALLINT>(value.length()), &length);
  });
  if (value.overrun() != 0) {
    run.fault("SQLGetInfo(" + name + ") " + value.overrunText());
    return false;
  }
  return succeeded(rc);
}

template <typename T>
std::optional<T> infoNumber(CheckRun& run, SQLUSMALLINT type, const std::string& name,
                            bool* partial = nullptr) {
  GuardedBuffer value(sizeof(T));
  if (!guardedInfo(run, type, name, value)) return std::nullopt;
  T read{};
  std::copy_n(value.bytes(), sizeof read, reinterpret_cast<unsigned char*>(&read));
  if constexpr (sizeof(T) == 4) {
    const unsigned char* b = value.bytes();
    const bool highUntouched = b[2] == GuardedBuffer::marker && b[3] == GuardedBuffer::marker;
    const bool lowWritten = b[0] != GuardedBuffer::marker || b[1] != GuardedBuffer::marker;
    if (highUntouched && lowWritten) {
      read = static_cast<T>(b[0] | (b[1] << 8));
      if (partial) *partial = true;
      run.note(name + " = " + std::to_string(read) + " (only the low 2 of its 4 bytes written)");
      return read;
    }
  }
  if (partial) *partial = false;
  run.note(name + " = " + std::to_string(read));
  return read;
}

}  // namespace

std::optional<SQLUINTEGER> infoUInteger(CheckRun& run, SQLUSMALLINT type, const std::string& name,
                                        bool* partial) {
  return infoNumber<SQLUINTEGER>(run, type, name, partial);
}

std::optional<SQLUSMALLINT> infoUSmallInt(CheckRun& run, SQLUSMALLINT type,
                                          const std::string& name) {
  return infoNumber<SQLUSMALLINT>(run, type, name);
}

std::optional<std::string> infoText(CheckRun& run, SQLUSMALLINT type, const std::string& name) {
  GuardedBuffer value(256);
  if (!guardedInfo(run, type, name, value)) return std::nullopt;
  const auto end = value.terminator();
  if (!end) {
    run.fault("SQLGetInfo(" + name + ") left the string unterminated in a buffer of 256");
    return std::nullopt;
  }
  std::string text(reinterpret_cast<const char*>(value.bytes()), *end);
  run.note(name + " = \"" + text + "\"");
  return text;
}

std::optional<std::string> driverLibraryPath(CheckRun& run) {
  // Found once a connection: a driver may answer SQL_DRIVER_NAME wrongly after a check's calls
  // have confused it (psqlODBC Unicode gives UTF-16 after SQLGetInfoW), and the library does not
  // change.
  static std::map<SQLHDBC, std::string> found;
  if (const auto known = found.find(run.connection()); known != found.end()) return known->second;
  // Read without a verdict: the check that asks judges other answers, not this one.
  GuardedBuffer value(256);
  SQLSMALLINT length = 0;
  if (!succeeded(run.call("SQLGetInfo(SQL_DRIVER_NAME)", SQL_HANDLE_DBC, run.connection(), [&] {
        return SQLGetInfo(run.connection(), SQL_DRIVER_NAME, value.data(),
                          static_cast<SQLSMALLINT>(value.length()), &length);
      })))
    return std::nullopt;
  const auto end = value.terminator();
  if (!end) return std::nullopt;
  const auto name =
      std::optional<std::string>(std::string(reinterpret_cast<const char*>(value.bytes()), *end));
  if (name->empty()) return std::nullopt;
  struct Search {
    std::string name;
    std::string path;
  } search{*name, {}};
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        const std::string path = info->dlpi_name ? info->dlpi_name : "";
        if (path.size() >= s->name.size() &&
            path.compare(path.size() - s->name.size(), s->name.size(), s->name) == 0 &&
            (path.size() == s->name.size() || path[path.size() - s->name.size() - 1] == '/' ||
             path.compare(path.size() - s->name.size() - 3, 3, "lib") == 0)) {
          s->path = path;
          return 1;
        }
        return 0;
      },
      &search);
  if (search.path.empty()) {
    run.note("no library loaded is named \"" + *name + "\"");
    return std::nullopt;
  }
  found[run.connection()] = search.path;
  return search.path;
}

std::optional<bool> driverExports(CheckRun& run, const char* symbol) {
  const auto path = driverLibraryPath(run);
  if (!path) return std::nullopt;
  void* library = dlopen(path->c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return std::nullopt;
  const bool found = dlsym(library, symbol) != nullptr;
  dlclose(library);
  run.note(*path + (found ? " exports " : " does not export ") + symbol);
  return found;
}

// --- Findings of table cases ---------------------------------------------------------------------

std::string findingsText(const std::vector<std::string>& items) {
  if (items.empty()) return {};
  if (items.size() == 1) return items.front();
  std::string text = items.front() + " (and " + std::to_string(items.size() - 1) + " more)";
  for (std::size_t i = 1; i < items.size(); ++i) text += "\n" + items[i];
  return text;
}

void Findings::add(Layer layer, std::string text) {
  (layer == Layer::driver ? driver : driverManager).push_back(std::move(text));
}

void Findings::decide(CheckRun& run, const std::string& passed) const {
  std::vector<std::string> all = driver;
  for (const std::string& text : driverManager) all.push_back(text + " (the driver manager's)");
  if (all.empty()) return run.pass(passed);
  if (!driver.empty()) return run.fault(findingsText(all));
  run.faultOfDriverManager(findingsText(all));
}

// --- The driver called without the driver manager ------------------------------------------------

namespace {

using AllocHandleFunction = SQLRETURN(SQLSMALLINT, SQLHANDLE, SQLHANDLE*);
using FreeHandleFunction = SQLRETURN(SQLSMALLINT, SQLHANDLE);
using SetEnvAttrFunction = SQLRETURN(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER);
using DriverConnectFunction = SQLRETURN(SQLHDBC, SQLHWND, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                                        SQLSMALLINT, SQLSMALLINT*, SQLUSMALLINT);
using DisconnectFunction = SQLRETURN(SQLHDBC);
using GetDiagRecFunction = SQLRETURN(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLCHAR*, SQLINTEGER*,
                                     SQLCHAR*, SQLSMALLINT, SQLSMALLINT*);

}  // namespace

DirectDriver::DirectDriver(CheckRun& run) : run_(run) {
  const auto path = driverLibraryPath(run_);
  if (!path) {
    why_ = "the driver's library cannot be told";
    return;
  }
  library_ = dlopen(path->c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!library_) why_ = "the driver's library " + *path + " is not loaded";
}

DirectDriver::~DirectDriver() {
  if (auto* freeHandle = function<FreeHandleFunction>("SQLFreeHandle")) {
    for (SQLHSTMT statement : statements_)
      call("SQLFreeHandle(SQL_HANDLE_STMT)", SQL_HANDLE_STMT, SQL_NULL_HANDLE,
           [&] { return freeHandle(SQL_HANDLE_STMT, statement); });
    if (connected_)
      if (auto* disconnect = function<DisconnectFunction>("SQLDisconnect"))
        call("SQLDisconnect", SQL_HANDLE_DBC, dbc_, [&] { return disconnect(dbc_); });
    if (dbc_ != SQL_NULL_HDBC)
      call("SQLFreeHandle(SQL_HANDLE_DBC)", SQL_HANDLE_DBC, SQL_NULL_HANDLE,
           [&] { return freeHandle(SQL_HANDLE_DBC, dbc_); });
    if (env_ != SQL_NULL_HENV)
      call("SQLFreeHandle(SQL_HANDLE_ENV)", SQL_HANDLE_ENV, SQL_NULL_HANDLE,
           [&] { return freeHandle(SQL_HANDLE_ENV, env_); });
  }
  if (library_) dlclose(library_);
}

void* DirectDriver::symbol(const char* name) const {
  return library_ ? dlsym(library_, name) : nullptr;
}

bool DirectDriver::connect() {
  if (!library_) return false;
  auto* allocHandle = function<AllocHandleFunction>("SQLAllocHandle");
  auto* setEnvAttr = function<SetEnvAttrFunction>("SQLSetEnvAttr");
  auto* driverConnect = function<DriverConnectFunction>("SQLDriverConnect");
  if (!allocHandle || !driverConnect) {
    why_ = "the driver's library has no SQLAllocHandle or SQLDriverConnect";
    return false;
  }
  if (!succeeded(call("SQLAllocHandle(SQL_HANDLE_ENV)", SQL_HANDLE_ENV, SQL_NULL_HANDLE,
                      [&] { return allocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_); }))) {
    env_ = SQL_NULL_HENV;
    why_ = "the driver's SQLAllocHandle(SQL_HANDLE_ENV) failed";
    return false;
  }
  if (setEnvAttr)
    call("SQLSetEnvAttr(SQL_ATTR_ODBC_VERSION, SQL_OV_ODBC3)", SQL_HANDLE_ENV, env_, [&] {
      return setEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    });
  if (!succeeded(call("SQLAllocHandle(SQL_HANDLE_DBC)", SQL_HANDLE_ENV, env_,
                      [&] { return allocHandle(SQL_HANDLE_DBC, env_, &dbc_); }))) {
    dbc_ = SQL_NULL_HDBC;
    why_ = "the driver's SQLAllocHandle(SQL_HANDLE_DBC): " + lastDescription();
    return false;
  }
  std::string text = run_.connectionString();
  if (text.empty()) {
    why_ = "no connection string";
    return false;
  }
  connected_ = succeeded(call("SQLDriverConnect", SQL_HANDLE_DBC, dbc_, [&] {
    return driverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, nullptr,
                         0, nullptr, SQL_DRIVER_NOPROMPT);
  }));
  if (!connected_) why_ = "the driver's SQLDriverConnect: " + lastDescription();
  return connected_;
}

SQLHSTMT DirectDriver::statement() {
  auto* allocHandle = function<AllocHandleFunction>("SQLAllocHandle");
  if (!connected_ || !allocHandle) return SQL_NULL_HSTMT;
  SQLHSTMT statement = SQL_NULL_HSTMT;
  if (!succeeded(call("SQLAllocHandle(SQL_HANDLE_STMT)", SQL_HANDLE_DBC, dbc_,
                      [&] { return allocHandle(SQL_HANDLE_STMT, dbc_, &statement); })))
    return SQL_NULL_HSTMT;
  statements_.push_back(statement);
  return statement;
}

SQLRETURN DirectDriver::call(const std::string& text, SQLSMALLINT handleType, SQLHANDLE handle,
                             const std::function<SQLRETURN()>& make) {
  // Recorded by the run with no handle: the driver manager's SQLGetDiagRec does not know the
  // driver's handles. The driver's own reads the records.
  lastReturn_ = run_.call("direct: " + text, handleType, SQL_NULL_HANDLE, make);
  lastDiagnostics_.clear();
  auto* getDiagRec = function<GetDiagRecFunction>("SQLGetDiagRec");
  if (getDiagRec && handle != SQL_NULL_HANDLE) {
    for (SQLSMALLINT number = 1; number < 20; ++number) {
      SQLCHAR state[6] = {};
      SQLINTEGER nativeError = 0;
      SQLCHAR message[1024] = {};
      SQLSMALLINT length = 0;
      if (!succeeded(getDiagRec(handleType, handle, number, state, &nativeError, message,
                                sizeof message - 1, &length)))
        break;
      lastDiagnostics_.push_back({reinterpret_cast<const char*>(state), nativeError,
                                  reinterpret_cast<const char*>(message)});
    }
  }
  if (!lastDiagnostics_.empty()) run_.note("  the driver's records: " + lastDescription());
  return lastReturn_;
}

bool DirectDriver::lastHasState(const std::string& state) const {
  for (const Diagnostic& record : lastDiagnostics_)
    if (record.state == state) return true;
  return false;
}

// --- The reference's tables the groups share -------------------------------------------------

const std::vector<CursorType>& cursorTypes() {
  static const std::vector<CursorType> types{
      {SQL_CURSOR_FORWARD_ONLY, "SQL_CURSOR_FORWARD_ONLY", SQL_SO_FORWARD_ONLY,
       SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1, "SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1"},
      {SQL_CURSOR_STATIC, "SQL_CURSOR_STATIC", SQL_SO_STATIC, SQL_STATIC_CURSOR_ATTRIBUTES1,
       "SQL_STATIC_CURSOR_ATTRIBUTES1"},
      {SQL_CURSOR_KEYSET_DRIVEN, "SQL_CURSOR_KEYSET_DRIVEN", SQL_SO_KEYSET_DRIVEN,
       SQL_KEYSET_CURSOR_ATTRIBUTES1, "SQL_KEYSET_CURSOR_ATTRIBUTES1"},
      {SQL_CURSOR_DYNAMIC, "SQL_CURSOR_DYNAMIC", SQL_SO_DYNAMIC, SQL_DYNAMIC_CURSOR_ATTRIBUTES1,
       "SQL_DYNAMIC_CURSOR_ATTRIBUTES1"},
  };
  return types;
}

const std::vector<ConformanceFunction>& functionConformanceTable() {
  static const std::vector<ConformanceFunction> functions{
      {SQL_API_SQLALLOCHANDLE, "SQLAllocHandle", InterfaceLevel::core, false},
      {SQL_API_SQLBINDCOL, "SQLBindCol", InterfaceLevel::core, false},
      {SQL_API_SQLBINDPARAMETER, "SQLBindParameter", InterfaceLevel::core, false},
      {SQL_API_SQLCANCEL, "SQLCancel", InterfaceLevel::core, false},
      {SQL_API_SQLCLOSECURSOR, "SQLCloseCursor", InterfaceLevel::core, false},
      {SQL_API_SQLCOLATTRIBUTE, "SQLColAttribute", InterfaceLevel::core, false},
      {SQL_API_SQLCOLUMNS, "SQLColumns", InterfaceLevel::core, false},
      {SQL_API_SQLCONNECT, "SQLConnect", InterfaceLevel::core, false},
      {SQL_API_SQLCOPYDESC, "SQLCopyDesc", InterfaceLevel::core, false},
      {SQL_API_SQLDATASOURCES, "SQLDataSources", InterfaceLevel::core, true},
      {SQL_API_SQLDESCRIBECOL, "SQLDescribeCol", InterfaceLevel::core, false},
      {SQL_API_SQLDISCONNECT, "SQLDisconnect", InterfaceLevel::core, false},
      {SQL_API_SQLDRIVERCONNECT, "SQLDriverConnect", InterfaceLevel::core, false},
      {SQL_API_SQLDRIVERS, "SQLDrivers", InterfaceLevel::core, true},
      {SQL_API_SQLENDTRAN, "SQLEndTran", InterfaceLevel::core, false},
      {SQL_API_SQLEXECDIRECT, "SQLExecDirect", InterfaceLevel::core, false},
      {SQL_API_SQLEXECUTE, "SQLExecute", InterfaceLevel::core, false},
      {SQL_API_SQLFETCH, "SQLFetch", InterfaceLevel::core, false},
      {SQL_API_SQLFETCHSCROLL, "SQLFetchScroll", InterfaceLevel::core, false},
      {SQL_API_SQLFREEHANDLE, "SQLFreeHandle", InterfaceLevel::core, false},
      {SQL_API_SQLFREESTMT, "SQLFreeStmt", InterfaceLevel::core, false},
      {SQL_API_SQLGETCONNECTATTR, "SQLGetConnectAttr", InterfaceLevel::core, false},
      {SQL_API_SQLGETCURSORNAME, "SQLGetCursorName", InterfaceLevel::core, false},
      {SQL_API_SQLGETDATA, "SQLGetData", InterfaceLevel::core, false},
      {SQL_API_SQLGETDESCFIELD, "SQLGetDescField", InterfaceLevel::core, false},
      {SQL_API_SQLGETDESCREC, "SQLGetDescRec", InterfaceLevel::core, false},
      {SQL_API_SQLGETDIAGFIELD, "SQLGetDiagField", InterfaceLevel::core, false},
      {SQL_API_SQLGETDIAGREC, "SQLGetDiagRec", InterfaceLevel::core, false},
      {SQL_API_SQLGETENVATTR, "SQLGetEnvAttr", InterfaceLevel::core, false},
      {SQL_API_SQLGETFUNCTIONS, "SQLGetFunctions", InterfaceLevel::core, true},
      {SQL_API_SQLGETINFO, "SQLGetInfo", InterfaceLevel::core, false},
      {SQL_API_SQLGETSTMTATTR, "SQLGetStmtAttr", InterfaceLevel::core, false},
      {SQL_API_SQLGETTYPEINFO, "SQLGetTypeInfo", InterfaceLevel::core, false},
      {SQL_API_SQLNATIVESQL, "SQLNativeSql", InterfaceLevel::core, false},
      {SQL_API_SQLNUMPARAMS, "SQLNumParams", InterfaceLevel::core, false},
      {SQL_API_SQLNUMRESULTCOLS, "SQLNumResultCols", InterfaceLevel::core, false},
      {SQL_API_SQLPARAMDATA, "SQLParamData", InterfaceLevel::core, false},
      {SQL_API_SQLPREPARE, "SQLPrepare", InterfaceLevel::core, false},
      {SQL_API_SQLPUTDATA, "SQLPutData", InterfaceLevel::core, false},
      {SQL_API_SQLROWCOUNT, "SQLRowCount", InterfaceLevel::core, false},
      {SQL_API_SQLSETCONNECTATTR, "SQLSetConnectAttr", InterfaceLevel::core, false},
      {SQL_API_SQLSETCURSORNAME, "SQLSetCursorName", InterfaceLevel::core, false},
      {SQL_API_SQLSETDESCFIELD, "SQLSetDescField", InterfaceLevel::core, false},
      {SQL_API_SQLSETDESCREC, "SQLSetDescRec", InterfaceLevel::core, false},
      {SQL_API_SQLSETENVATTR, "SQLSetEnvAttr", InterfaceLevel::core, false},
      {SQL_API_SQLSETSTMTATTR, "SQLSetStmtAttr", InterfaceLevel::core, false},
      {SQL_API_SQLSPECIALCOLUMNS, "SQLSpecialColumns", InterfaceLevel::core, false},
      {SQL_API_SQLSTATISTICS, "SQLStatistics", InterfaceLevel::core, false},
      {SQL_API_SQLTABLES, "SQLTables", InterfaceLevel::core, false},
      {SQL_API_SQLBROWSECONNECT, "SQLBrowseConnect", InterfaceLevel::level1, false},
      {SQL_API_SQLBULKOPERATIONS, "SQLBulkOperations", InterfaceLevel::level1, false},
      {SQL_API_SQLMORERESULTS, "SQLMoreResults", InterfaceLevel::level1, false},
      {SQL_API_SQLPRIMARYKEYS, "SQLPrimaryKeys", InterfaceLevel::level1, false},
      {SQL_API_SQLPROCEDURECOLUMNS, "SQLProcedureColumns", InterfaceLevel::level1, false},
      {SQL_API_SQLPROCEDURES, "SQLProcedures", InterfaceLevel::level1, false},
      {SQL_API_SQLSETPOS, "SQLSetPos", InterfaceLevel::level1, false},
      {SQL_API_SQLCOLUMNPRIVILEGES, "SQLColumnPrivileges", InterfaceLevel::level2, false},
      {SQL_API_SQLDESCRIBEPARAM, "SQLDescribeParam", InterfaceLevel::level2, false},
      {SQL_API_SQLFOREIGNKEYS, "SQLForeignKeys", InterfaceLevel::level2, false},
      {SQL_API_SQLTABLEPRIVILEGES, "SQLTablePrivileges", InterfaceLevel::level2, false},
  };
  return functions;
}

}  // namespace kalvar::conformance

namespace kalvar::conformance {

// ---- Statements, long data and escapes ----

std::string answeredBy(const CheckRun& run) {
  const auto& records = run.lastDiagnostics();
  if (!records.empty() && records.front().message.find("[Driver Manager]") != std::string::npos)
    return " (answered by the driver manager)";
  return {};
}

std::optional<bool> claimsFunction(CheckRun& run, SQLUSMALLINT function, const std::string& name) {
  GuardedBuffer supported(sizeof(SQLUSMALLINT));
  const SQLRETURN rc =
      run.call("SQLGetFunctions(" + name + ")", SQL_HANDLE_DBC, run.connection(), [&] {
        return SQLGetFunctions(run.connection(), function,
                               static_cast<SQLUSMALLINT*>(supported.data()));
      });
  if (!succeeded(rc) || supported.overrun() != 0) return std::nullopt;
  SQLUSMALLINT value = 0;
  std::memcpy(&value, supported.bytes(), sizeof value);
  run.note(name + (value ? " claimed" : " not claimed"));
  return value == SQL_TRUE;
}

bool declinedHonestly(const CheckRun& run) {
  return hasState(run, "IM001") || hasState(run, "HYC00");
}

ScalarRead readScalar(CheckRun& run, SQLHSTMT statement, const std::string& query) {
  ScalarRead read;
  const auto failed = [&] {
    read.failure = run.lastDescription();
    read.state = run.lastState();
    run.call("SQLFreeStmt(SQL_CLOSE)", SQL_HANDLE_STMT, statement,
             [&] { return SQLFreeStmt(statement, SQL_CLOSE); });
    return read;
  };
  if (!succeeded(run.call("SQLExecDirect(" + quoted(query) + ")", SQL_HANDLE_STMT, statement, [&] {
        return SQLExecDirect(statement,
                             reinterpret_cast<SQLCHAR*>(const_cast<char*>(query.c_str())), SQL_NTS);
      })))
    return failed();
  if (!succeeded(
          run.call("SQLFetch", SQL_HANDLE_STMT, statement, [&] { return SQLFetch(statement); })))
    return failed();
  GuardedBuffer value(512);
  GuardedBuffer indicator(sizeof(SQLLEN));
  const SQLRETURN rc = run.call("SQLGetData(1, SQL_C_CHAR, 512)", SQL_HANDLE_STMT, statement, [&] {
    return SQLGetData(statement, 1, SQL_C_CHAR, value.data(), value.length(),
                      static_cast<SQLLEN*>(indicator.data()));
  });
  const std::string broken = value.overrunText() + indicator.overrunText();
  if (!broken.empty()) {
    run.fault("SQLGetData(SQL_C_CHAR) " + broken);
    return failed();
  }
  if (!succeeded(rc)) return failed();
  SQLLEN length = 0;
  std::memcpy(&length, indicator.bytes(), sizeof length);
  if (length != SQL_NULL_DATA) {
    const auto end = value.terminator();
    if (!end) {
      run.fault("SQLGetData(SQL_C_CHAR) left no terminator in 512 bytes");
      return failed();
    }
    read.value = std::string(reinterpret_cast<const char*>(value.bytes()), *end);
  }
  read.ok = true;
  run.call("SQLFreeStmt(SQL_CLOSE)", SQL_HANDLE_STMT, statement,
           [&] { return SQLFreeStmt(statement, SQL_CLOSE); });
  return read;
}

}  // namespace kalvar::conformance

// ---- Result sets of catalog functions ----------------------------------------------------------
namespace kalvar::conformance {

std::optional<std::vector<Row>> readResult(CheckRun& run, CheckStatement& statement,
                                           SQLSMALLINT columns) {
  auto [rc, rows, problem] = fetchEveryRow(run, statement, columns);
  if (!problem.empty()) {
    run.fault(problem);
    return std::nullopt;
  }
  if (!succeeded(rc)) {
    // A lost link is no fault of the driver's.
    const std::string why = "reading the result failed at row " + std::to_string(rows.size() + 1) +
                            ": " + run.lastDescription();
    if (stateClass(run.lastState()) == "08")
      run.error(why);
    else
      run.fault(why);
    return std::nullopt;
  }
  for (const Row& row : rows) run.note("row " + rowText(row));
  statement.closeCursor();
  return rows;
}

std::u16string utf16(const std::string& utf8) {
  std::u16string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    char32_t code = 0;
    std::size_t extra = 0;
    if (c < 0x80) {
      code = c;
    } else if ((c >> 5) == 6) {
      code = c & 0x1F;
      extra = 1;
    } else if ((c >> 4) == 14) {
      code = c & 0x0F;
      extra = 2;
    } else {
      code = c & 0x07;
      extra = 3;
    }
    for (std::size_t k = 1; k <= extra && i + k < utf8.size(); ++k)
      code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += extra + 1;
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
  }
  return out;
}

std::string utf8(const std::u16string& units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t code = units[i];
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < units.size()) {
      code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

}  // namespace kalvar::conformance
