#include "conformance/checksteps.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace kalvar::conformance {

bool lastHadState(const CheckRun& run, const std::string& state) {
  const auto& records = run.lastDiagnostics();
  return std::any_of(records.begin(), records.end(),
                     [&](const Diagnostic& d) { return d.state == state; });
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

CheckStatement::CheckStatement(CheckRun& run) : run_(run) {
  SQLHSTMT handle = SQL_NULL_HSTMT;
  const SQLRETURN rc =
      run_.call("SQLAllocHandle(SQL_HANDLE_STMT)", SQL_HANDLE_DBC, run_.connection(),
                [&] { return SQLAllocHandle(SQL_HANDLE_STMT, run_.connection(), &handle); });
  if (succeeded(rc)) handle_ = handle;
}

CheckStatement::~CheckStatement() {
  if (handle_ == SQL_NULL_HSTMT) return;
  run_.call("SQLFreeHandle(SQL_HANDLE_STMT)", SQL_NULL_HANDLE, SQL_NULL_HANDLE,
            [&] { return SQLFreeHandle(SQL_HANDLE_STMT, handle_); });
}

SQLRETURN CheckStatement::execute(const std::string& sql) {
  return run_.call("SQLExecDirect(\"" + sql + "\")", SQL_HANDLE_STMT, handle_, [&] {
    return SQLExecDirect(handle_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())),
                         SQL_NTS);
  });
}

void CheckStatement::closeCursor() {
  run_.call("SQLFreeStmt(SQL_CLOSE)", SQL_HANDLE_STMT, handle_,
            [&] { return SQLFreeStmt(handle_, SQL_CLOSE); });
}

SQLRETURN CheckStatement::setAttribute(SQLINTEGER attribute, SQLULEN value,
                                       const std::string& name) {
  return run_.call("SQLSetStmtAttr(" + name + ", " + std::to_string(value) + ")", SQL_HANDLE_STMT,
                   handle_, [&] {
                     return SQLSetStmtAttr(handle_, attribute, reinterpret_cast<SQLPOINTER>(value),
                                           SQL_IS_UINTEGER);
                   });
}

SQLRETURN CheckStatement::setPointer(SQLINTEGER attribute, void* pointer, const std::string& name) {
  return run_.call("SQLSetStmtAttr(" + name + ")", SQL_HANDLE_STMT, handle_,
                   [&] { return SQLSetStmtAttr(handle_, attribute, pointer, SQL_IS_POINTER); });
}

std::optional<SQLULEN> CheckStatement::attribute(SQLINTEGER attribute, const std::string& name) {
  GuardedBuffer value(sizeof(SQLULEN));
  SQLINTEGER length = 0;
  lastReadHalf_ = false;
  lastReadNothing_ = false;
  const SQLRETURN rc = run_.call("SQLGetStmtAttr(" + name + ")", SQL_HANDLE_STMT, handle_, [&] {
    return SQLGetStmtAttr(handle_, attribute, value.data(), value.length(), &length);
  });
  if (!succeeded(rc)) return std::nullopt;
  if (value.overrun() != 0) {
    run_.fault("SQLGetStmtAttr(" + name + ") " + value.overrunText());
    return std::nullopt;
  }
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
      std::copy_n(bytes, sizeof low, reinterpret_cast<unsigned char*>(&low));
      return low;
    }
  }
  SQLULEN value = 0;
  std::copy_n(bytes, sizeof value, reinterpret_cast<unsigned char*>(&value));
  return value;
}

ScratchTable::ScratchTable(CheckRun& run, std::string name, const std::string& columns)
    : run_(run), name_(std::move(name)) {
  CheckStatement statement(run_);
  if (!statement) {
    failure_ = "no statement handle: " + run_.lastDescription();
    return;
  }
  statement.execute("DROP TABLE " + name_);  // a leftover of a run that was killed
  if (succeeded(statement.execute("CREATE TABLE " + name_ + " (" + columns + ")")))
    created_ = true;
  else
    failure_ = run_.lastDescription();
}

ScratchTable::~ScratchTable() {
  if (!created_) return;
  CheckStatement statement(run_);
  if (statement) statement.execute("DROP TABLE " + name_);
}

bool ScratchTable::run(const std::string& sql) {
  CheckStatement statement(run_);
  if (!statement) {
    failure_ = "no statement handle: " + run_.lastDescription();
    return false;
  }
  if (succeeded(statement.execute(sql))) return true;
  failure_ = run_.lastDescription();
  return false;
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

template <typename T>
std::optional<T> infoNumber(CheckRun& run, SQLUSMALLINT type, const std::string& name,
                            bool* partial = nullptr) {
  GuardedBuffer value(sizeof(T));
  SQLSMALLINT length = 0;
  const SQLRETURN rc = run.call("SQLGetInfo(" + name + ")", SQL_HANDLE_DBC, run.connection(), [&] {
    return SQLGetInfo(run.connection(), type, value.data(),
                      static_cast<SQLSMALLINT>(value.length()), &length);
  });
  if (!succeeded(rc)) return std::nullopt;
  if (value.overrun() != 0) {
    run.fault("SQLGetInfo(" + name + ") " + value.overrunText());
    return std::nullopt;
  }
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
  SQLSMALLINT length = 0;
  const SQLRETURN rc = run.call("SQLGetInfo(" + name + ")", SQL_HANDLE_DBC, run.connection(), [&] {
    return SQLGetInfo(run.connection(), type, value.data(),
                      static_cast<SQLSMALLINT>(value.length()), &length);
  });
  if (!succeeded(rc)) return std::nullopt;
  if (value.overrun() != 0) {
    run.fault("SQLGetInfo(" + name + ") " + value.overrunText());
    return std::nullopt;
  }
  const auto end = value.terminator();
  if (!end) {
    run.fault("SQLGetInfo(" + name + ") left the string unterminated in a buffer of 256");
    return std::nullopt;
  }
  std::string text(reinterpret_cast<const char*>(value.bytes()), *end);
  run.note(name + " = \"" + text + "\"");
  return text;
}

std::optional<bool> driverExports(CheckRun& run, const char* symbol) {
  const auto name = infoText(run, SQL_DRIVER_NAME, "SQL_DRIVER_NAME");
  if (!name || name->empty()) return std::nullopt;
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
  if (search.path.empty()) return std::nullopt;
  void* library = dlopen(search.path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return std::nullopt;
  const bool found = dlsym(library, symbol) != nullptr;
  dlclose(library);
  run.note(search.path + (found ? " exports " : " does not export ") + symbol);
  return found;
}

AutocommitRestorer::~AutocommitRestorer() {
  run_.call("SQLSetConnectAttr(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_ON)", SQL_HANDLE_DBC,
            run_.connection(), [&] {
              return SQLSetConnectAttr(run_.connection(), SQL_ATTR_AUTOCOMMIT,
                                       reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                                       SQL_IS_UINTEGER);
            });
}

}  // namespace kalvar::conformance
