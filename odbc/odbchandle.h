// Sole owner of one ODBC handle.
#pragma once

#include <sql.h>
#include <sqlext.h>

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
  // environment).
  SQLRETURN allocate(SQLHANDLE parent) noexcept {
    reset();
    SQLHANDLE handle = SQL_NULL_HANDLE;
    const SQLRETURN rc = SQLAllocHandle(type_, parent, &handle);
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) handle_ = handle;
    return rc;
  }

  void reset() noexcept {
    if (handle_ != SQL_NULL_HANDLE) SQLFreeHandle(type_, handle_);
    handle_ = SQL_NULL_HANDLE;
  }

  SQLHANDLE get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != SQL_NULL_HANDLE; }

 private:
  SQLSMALLINT type_;
  SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

// SQL_SUCCESS or SQL_SUCCESS_WITH_INFO: the one success test of every call site.
inline bool succeeded(SQLRETURN rc) noexcept {
  return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

}  // namespace kalvar
