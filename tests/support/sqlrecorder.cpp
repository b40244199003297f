#include "tests/support/sqlrecorder.h"

#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <utility>

namespace kalvar::test {

namespace {

bool recording = false;
std::vector<std::string> sent;

void note(const char* call, const SQLCHAR* text, SQLINTEGER length) {
  if (!recording || !text) return;
  const auto* characters = reinterpret_cast<const char*>(text);
  const std::size_t size =
      length == SQL_NTS ? std::strlen(characters) : static_cast<std::size_t>(length);
  sent.push_back(std::string(call) + " " + std::string(characters, size));
}

}  // namespace

SqlRecording::SqlRecording() {
  sent.clear();
  recording = true;
}

SqlRecording::~SqlRecording() {
  recording = false;
  sent.clear();
}

std::vector<std::string> SqlRecording::take() { return std::exchange(sent, {}); }

}  // namespace kalvar::test

extern "C" SQLRETURN SQL_API SQLExecDirect(SQLHSTMT statement, SQLCHAR* text, SQLINTEGER length) {
  using ExecDirect = SQLRETURN (*)(SQLHSTMT, SQLCHAR*, SQLINTEGER);
  static const auto driverManagers =
      reinterpret_cast<ExecDirect>(dlsym(RTLD_NEXT, "SQLExecDirect"));
  kalvar::test::note("SQLExecDirect", text, length);
  return driverManagers(statement, text, length);
}

extern "C" SQLRETURN SQL_API SQLPrepare(SQLHSTMT statement, SQLCHAR* text, SQLINTEGER length) {
  using Prepare = SQLRETURN (*)(SQLHSTMT, SQLCHAR*, SQLINTEGER);
  static const auto driverManagers = reinterpret_cast<Prepare>(dlsym(RTLD_NEXT, "SQLPrepare"));
  kalvar::test::note("SQLPrepare", text, length);
  return driverManagers(statement, text, length);
}
