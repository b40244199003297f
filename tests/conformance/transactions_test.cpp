#include "tests/conformance/grouprun.h"

namespace kalvar::test {
namespace {

using conformance::Verdict;
constexpr Verdict pass = Verdict::pass;
constexpr Verdict fault = Verdict::fault;
constexpr Verdict unsupported = Verdict::unsupported;

class TransactionsGroup : public GroupTest {};

TEST_P(TransactionsGroup, Verdicts) {
  // SQLite3, PostgreSQL ANSI, PostgreSQL Unicode, MariaDB.
  expectVerdicts("transactions", {
                                     {"autocommitOffReadBack", pass, pass, pass, pass},
                                     {"rollbackDiscards", pass, pass, pass, pass},
                                     {"commitKeeps", pass, pass, pass, pass},
                                     {"autocommitOnCommits", pass, pass, pass, pass},
                                     // SQLite has no level to ask; MariaDB reads back SERIALIZABLE
                                     // while the server runs REPEATABLE READ
                                     {"isolationBeforeConnect", unsupported, pass, pass, fault},
                                 });
}

KALVAR_INSTANTIATE_GROUP_TEST(TransactionsGroup);

}  // namespace
}  // namespace kalvar::test
