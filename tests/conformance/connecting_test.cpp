// The connecting group on every real driver: the verdicts below were each checked by hand against
// the SQLConnect, SQLBrowseConnect, SQLDataSources, SQLDrivers, SQLSetConnectAttr,
// SQLGetConnectAttr, SQLDisconnect and SQLEndTran pages of the reference.
#include "tests/conformance/grouprun.h"

namespace kalvar::test {
namespace {

using conformance::Verdict;

// SQLite3, PostgreSQL ANSI, PostgreSQL Unicode, MariaDB.
KALVAR_PINNED_VERDICTS(ConnectingGroup, "connecting",
                       {
                           {"connectWithDsn", pass, pass, pass, pass},
                           {"unknownDataSource", pass, pass, pass, pass},
                           {"dataSources", pass, pass, pass, pass},
                           // unixODBC writes one byte past a driver's attributes buffer one byte
                           // short of them: the driver manager's fault whatever the driver.
                           {"drivers", fault, fault, fault, fault},
                           // SQLite3 ODBC and MariaDB: IM001; psqlODBC: HYC00 with SQLGetFunctions
                           // denying SQLBrowseConnect.
                           {"browseConnect", unsupported, unsupported, unsupported, unsupported},
                           {"beforeConnecting", pass, pass, pass, pass},
                           {"freeHandleOrder", pass, pass, pass, pass},
                           // psqlODBC and MariaDB: SQL_SUCCESS with an insert not committed (25000
                           // is the rule; the transaction is lost).
                           {"disconnectInTransaction", pass, fault, fault, fault},
                           {"endTranEnvironment", pass, pass, pass, pass},
                           // unixODBC passes a set of the read-only attribute on instead of
                           // refusing it (HY092, the driver manager's); SQLite3 ODBC then answers
                           // 01S02, psqlODBC HY000.
                           {"connectionDead", fault, fault, fault, pass},
                           {"currentCatalog", pass, pass, pass, pass},
                       });

// The lists are the driver manager's: a fault in them is laid there.
TEST_P(ConnectingGroup, TheDriverManagersListsAreItsFaults) {
  const GroupRun run = runGroup("connecting", connectionString, "drivers");
  ASSERT_EQ(run.results.size(), 1u);
  EXPECT_EQ(run.results[0].verdict, Verdict::fault) << resultText(run.results[0]);
  EXPECT_EQ(run.results[0].layer, conformance::Layer::driverManager) << resultText(run.results[0]);
}

}  // namespace
}  // namespace kalvar::test
