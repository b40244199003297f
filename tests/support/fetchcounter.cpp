#include "tests/support/fetchcounter.h"

#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace kalvar::test {

std::atomic<int> blockFetches = 0;
std::atomic<int> failedBlockFetches = 0;

namespace {

std::mutex threadsMutex;
std::vector<std::thread::id> fetchingThreads;

}  // namespace

int blockFetchesOn(std::thread::id thread) {
  const std::lock_guard lock(threadsMutex);
  return static_cast<int>(std::count(fetchingThreads.begin(), fetchingThreads.end(), thread));
}

void forgetFetchThreads() {
  const std::lock_guard lock(threadsMutex);
  fetchingThreads.clear();
}

}  // namespace kalvar::test

extern "C" SQLRETURN SQL_API SQLFetchScroll(SQLHSTMT statement, SQLSMALLINT orientation,
                                            SQLLEN offset) {
  using Fetch = SQLRETURN (*)(SQLHSTMT, SQLSMALLINT, SQLLEN);
  static const auto driverManagers = reinterpret_cast<Fetch>(dlsym(RTLD_NEXT, "SQLFetchScroll"));
  {
    const std::lock_guard lock(kalvar::test::threadsMutex);
    kalvar::test::fetchingThreads.push_back(std::this_thread::get_id());
  }
  ++kalvar::test::blockFetches;
  const SQLRETURN rc = driverManagers(statement, orientation, offset);
  if (rc == SQL_ERROR) ++kalvar::test::failedBlockFetches;
  return rc;
}
