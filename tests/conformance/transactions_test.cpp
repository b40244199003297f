#include "tests/conformance/grouprun.h"

namespace kalvar::test {
namespace {

// SQLite3, PostgreSQL ANSI, PostgreSQL Unicode, MariaDB.
KALVAR_PINNED_VERDICTS(TransactionsGroup, "transactions",
                       {
                           {"autocommitOffReadBack", pass, pass, pass, pass},
                           {"rollbackDiscards", pass, pass, pass, pass},
                           {"commitKeeps", pass, pass, pass, pass},
                           {"autocommitOnCommits", pass, pass, pass, pass},
                           // SQLite has no level to ask; MariaDB reads back SERIALIZABLE
                           // while the server runs REPEATABLE READ
                           {"isolationBeforeConnect", unsupported, pass, pass, fault},
                       });

}  // namespace
}  // namespace kalvar::test
