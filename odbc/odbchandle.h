// Sole owner of one ODBC handle.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include "odbc/traced.h"

namespace kalvar {

class OdbcHandle {
 public:
  explicit OdbcHandle(SQLSMALLINT type) noexcept : type_(type) {}
  ~OdbcHandle() { reset(); }
  OdbcHandle(const OdbcHandle&) = delete;
  OdbcHandle& operator=(const OdbcHandle&) = delete;
  // Hands the handle over; the source holds none after.
  OdbcHandle(OdbcHandle&& other) noexcept : type_(other.type_), handle_(other.handle_) {
    other.handle_ = SQL_NULL_HANDLE;
  }
  OdbcHandle& operator=(OdbcHandle&& other) noexcept {
    if (this == &other) return *this;
    reset();
    type_ = other.type_;
    handle_ = other.handle_;
    other.handle_ = SQL_NULL_HANDLE;
    return *this;
  }

  // Frees a held handle, then allocates a new one under parent (SQL_NULL_HANDLE for an
  // environment). A held handle that cannot be freed is kept, and nothing is allocated.
  SQLRETURN allocate(SQLHANDLE parent) noexcept {
    const SQLRETURN freed = reset();
    if (freed != SQL_SUCCESS && freed != SQL_SUCCESS_WITH_INFO) return freed;
    SQLHANDLE handle = SQL_NULL_HANDLE;
    const SQLRETURN rc = traced("SQLAllocHandle", parentType(), parent,
                                SQLAllocHandle(type_, parent, &handle), typeName());
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) handle_ = handle;
    return rc;
  }

  // Frees the handle held, if any. A handle the driver manager refused to free (a connection
  // still open, an environment with connections) stays held, with the refusal's records on it:
  // forgotten, it would stay allocated with nothing left to free it.
  SQLRETURN reset() noexcept {
    if (handle_ == SQL_NULL_HANDLE) return SQL_SUCCESS;
    const SQLRETURN rc =
        traced("SQLFreeHandle", type_, handle_, SQLFreeHandle(type_, handle_), typeName());
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_INVALID_HANDLE)
      handle_ = SQL_NULL_HANDLE;
    return rc;
  }
  SQLSMALLINT type() const noexcept { return type_; }

  SQLHANDLE get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != SQL_NULL_HANDLE; }

 private:
  // Where SQLAllocHandle leaves its records: on the parent.
  SQLSMALLINT parentType() const noexcept {
    return type_ == SQL_HANDLE_DBC ? SQL_HANDLE_ENV : SQL_HANDLE_DBC;
  }
  const char* typeName() const noexcept {
    switch (type_) {
      case SQL_HANDLE_ENV:
        return "SQL_HANDLE_ENV";
      case SQL_HANDLE_DBC:
        return "SQL_HANDLE_DBC";
      case SQL_HANDLE_STMT:
        return "SQL_HANDLE_STMT";
    }
    return "SQL_HANDLE_DESC";
  }

  SQLSMALLINT type_;
  SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

// SQL_SUCCESS or SQL_SUCCESS_WITH_INFO: the one success test of every call site.
inline bool succeeded(SQLRETURN rc) noexcept {
  return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

}  // namespace kalvar
