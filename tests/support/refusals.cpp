#include "tests/support/refusals.h"

#include <dlfcn.h>
#include <sqlext.h>

#include <optional>

namespace kalvar::test {

namespace {

std::optional<SQLULEN> refusedAutocommit;
std::optional<SQLUSMALLINT> failingInfoType;

// Neither SQL_AUTOCOMMIT_ON nor _OFF: unixODBC 2.3.11 refuses it before the driver sees it.
constexpr SQLULEN invalidAutocommit = 7;
// No information type of ODBC 3.x nor of any driver here.
constexpr SQLUSMALLINT unknownInfoType = 31'999;

}  // namespace

void refuseNextAutocommit(SQLULEN value) { refusedAutocommit = value; }
void failNextGetInfo(SQLUSMALLINT infoType) { failingInfoType = infoType; }

}  // namespace kalvar::test

using kalvar::test::failingInfoType;
using kalvar::test::refusedAutocommit;

extern "C" SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC connection, SQLINTEGER attribute,
                                               SQLPOINTER value, SQLINTEGER length) {
  using Set = SQLRETURN (*)(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER);
  static const auto driverManagers = reinterpret_cast<Set>(dlsym(RTLD_NEXT, "SQLSetConnectAttr"));
  if (attribute == SQL_ATTR_AUTOCOMMIT && refusedAutocommit &&
      *refusedAutocommit == reinterpret_cast<SQLULEN>(value)) {
    refusedAutocommit.reset();
    value = reinterpret_cast<SQLPOINTER>(kalvar::test::invalidAutocommit);
  }
  return driverManagers(connection, attribute, value, length);
}

extern "C" SQLRETURN SQL_API SQLGetInfo(SQLHDBC connection, SQLUSMALLINT infoType, SQLPOINTER value,
                                        SQLSMALLINT capacity, SQLSMALLINT* length) {
  using Get = SQLRETURN (*)(SQLHDBC, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*);
  static const auto driverManagers = reinterpret_cast<Get>(dlsym(RTLD_NEXT, "SQLGetInfo"));
  if (failingInfoType && *failingInfoType == infoType) {
    failingInfoType.reset();
    infoType = kalvar::test::unknownInfoType;
  }
  return driverManagers(connection, infoType, value, capacity, length);
}
