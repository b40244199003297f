#include "tests/conformance/grouprun.h"

namespace kalvar::test {
namespace {

using conformance::Verdict;
constexpr Verdict pass = Verdict::pass;
constexpr Verdict fault = Verdict::fault;

class ConversionsGroup : public GroupTest {};

TEST_P(ConversionsGroup, Verdicts) {
  // SQLite3, PostgreSQL ANSI, PostgreSQL Unicode, MariaDB.
  expectVerdicts("conversions", {
                                    // every driver: SQL_SUCCESS and 44 (300 mod 256)
                                    {"wholeDigitsLost", fault, fault, fault, fault},
                                    // every driver: 2 with SQL_SUCCESS, no 01S07
                                    {"fractionTruncated", fault, fault, fault, fault},
                                    // every driver: 0 with SQL_SUCCESS
                                    {"textIntoNumber", fault, fault, fault, fault},
                                    {"truncatedString", pass, pass, pass, pass},
                                    {"timestampFraction", pass, pass, pass, pass},
                                    {"nullIndicator", pass, pass, pass, pass},
                                });
}

KALVAR_INSTANTIATE_GROUP_TEST(ConversionsGroup);

}  // namespace
}  // namespace kalvar::test
