// The claims group on every real driver: the verdicts below were each checked by hand against
// the positioning rules and the block-cursor pages of the reference.
#include <gtest/gtest.h>

#include "tests/conformance/grouprun.h"
#include "tests/support/drivertest.h"

namespace kalvar::test {
namespace {

using conformance::Verdict;

const std::map<std::string, Verdicts>& expected() {
  static const std::map<std::string, Verdicts> verdicts{
      {"SQLite3", {}},
      {"PostgreSQLANSI", {}},
      {"PostgreSQLUnicode", {}},
      {"MariaDB", {}},
  };
  return verdicts;
}

class Claims : public DriverTest {};

TEST_P(Claims, VerdictsAsPinned) {
  expectVerdicts(runGroup("claims", connectionString), expected().at(GetParam().name));
}

KALVAR_INSTANTIATE_FOR_EVERY_DRIVER(Claims);

}  // namespace
}  // namespace kalvar::test
