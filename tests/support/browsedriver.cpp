// An ODBC driver of the tests' own that answers SQLBrowseConnect and nothing else: none of the
// installed drivers answers it. It names the keywords it needs and never connects. Told so by the
// environment, it writes the browsing process's id, crashes, never answers or answers only once a
// file exists.
#include <sql.h>
#include <sqlext.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// What SQLBrowseConnect answers to any string: three keywords required, one optional.
constexpr char browseAnswer[] = "HOST:Server=?;*PORT:Port=?;UID:Login ID=?;PWD:Password=?";

int handles[3];

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE, SQLHANDLE* result) {
  if (type < SQL_HANDLE_ENV || type > SQL_HANDLE_STMT) return SQL_ERROR;
  *result = &handles[type - SQL_HANDLE_ENV];
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT, SQLHANDLE) { return SQL_SUCCESS; }

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER) { return SQL_SUCCESS; }

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER) {
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLBrowseConnect(SQLHDBC, SQLCHAR*, SQLSMALLINT, SQLCHAR* out,
                                   SQLSMALLINT capacity, SQLSMALLINT* length) {
  // Stands in for a browse that corrupts its process past saving.
  if (std::getenv("KALVAR_TEST_BROWSE_CRASHES")) std::abort();
  // And for one that never answers.
  if (std::getenv("KALVAR_TEST_BROWSE_HANGS")) pause();
  // And for one slow to answer: it answers once the file named exists.
  if (const char* file = std::getenv("KALVAR_TEST_BROWSE_WAITS_FOR"))
    while (access(file, F_OK) != 0) usleep(10'000);
  if (const char* file = std::getenv("KALVAR_TEST_BROWSE_PID_TO")) {
    if (std::FILE* pidFile = std::fopen(file, "w")) {
      std::fprintf(pidFile, "%d\n", static_cast<int>(getpid()));
      std::fclose(pidFile);
    }
  }
  const auto needed = static_cast<SQLSMALLINT>(sizeof browseAnswer - 1);
  if (length) *length = needed;
  if (out && capacity > needed) std::memcpy(out, browseAnswer, sizeof browseAnswer);
  return SQL_NEED_DATA;
}

SQLRETURN SQL_API SQLDriverConnect(SQLHDBC, SQLHWND, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                   SQLSMALLINT*, SQLUSMALLINT) {
  return SQL_ERROR;
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC) { return SQL_SUCCESS; }

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLCHAR*, SQLINTEGER*,
                                SQLCHAR*, SQLSMALLINT, SQLSMALLINT*) {
  return SQL_NO_DATA;
}

}  // extern "C"
