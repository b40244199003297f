// The claims group on every real driver: the verdicts below were each checked by hand against
// SQLGetInfo, SQLGetFunctions, SQLSetPos and the attribute pages of the reference.
#include <gtest/gtest.h>

#include "tests/conformance/grouprun.h"
#include "tests/support/drivertest.h"

namespace kalvar::test {
namespace {

using conformance::Verdict;

const std::map<std::string, Verdicts>& expected() {
  // psqlODBC writes 4 of the 8 bytes of SQLULEN statement attributes and refreshes the wrong
  // row; HYC00 where an unknown info type or attribute needs HY096/HY092 (SQLite3 and psqlODBC).
  // SQLite3 ODBC and psqlODBC claim Core, yet their SQLGetFunctions deny Core functions: the
  // descriptor functions and SQLSetCursorName (SQLite3), SQLGetDescRec and SQLSetDescRec
  // (psqlODBC).
  // MariaDB Connector/ODBC writes 2 of the 4 bytes of SQL_ODBC_INTERFACE_CONFORMANCE, refuses the
  // deprecated SQL_POSITIONED_STATEMENTS that ODBC 3 drivers must still answer, returns only the
  // last parameter set's rows while claiming SQL_PAS_NO_BATCH.
  const Verdicts postgresql{
      {"functions", Verdict::pass},
      {"scrollOptions", Verdict::pass},
      {"cursorAttributes", Verdict::pass},
      {"posOperations", Verdict::fault},  // SQLSetPos(2, SQL_REFRESH) brings row 3's value
      {"positionedStatements", Verdict::unsupported},  // none claimed
      {"paramArrayRowCounts", Verdict::pass},
      {"paramArraySelects", Verdict::pass},
      {"txnCapable", Verdict::pass},
      {"interfaceConformance", Verdict::fault},  // claims Core, denies SQLGetDescRec, ...
      {"statementAttributes", Verdict::fault},   // 4 of 8 bytes of ROW_BIND_TYPE, CURSOR_TYPE, ...
      {"connectAttributes", Verdict::pass},
      {"unknownInfoType", Verdict::fault},   // HYC00
      {"unknownAttribute", Verdict::fault},  // HYC00 four times
  };
  static const std::map<std::string, Verdicts> verdicts{
      {"SQLite3",
       {{"functions", Verdict::pass},
        {"scrollOptions", Verdict::pass},
        {"cursorAttributes", Verdict::fault},  // forward-only ABSOLUTE: 01000, not HY106
        {"posOperations", Verdict::pass},
        {"positionedStatements", Verdict::unsupported},  // none claimed
        {"paramArrayRowCounts", Verdict::fault},         // answers 0, no defined value
        {"paramArraySelects", Verdict::fault},           // HYC00 for a defined info type
        {"txnCapable", Verdict::pass},
        {"interfaceConformance", Verdict::fault},  // claims Core, lacks SQLCopyDesc, ...
        {"statementAttributes", Verdict::fault},   // QUERY_TIMEOUT 30 taken, reads 0
        {"connectAttributes", Verdict::fault},     // 01S02 for its only isolation level
        {"unknownInfoType", Verdict::fault},       // HYC00
        {"unknownAttribute", Verdict::fault}}},    // IM001, 01S02, HYC00
      {"PostgreSQLANSI", postgresql},
      {"PostgreSQLUnicode", postgresql},
      {"MariaDB",
       {{"functions", Verdict::pass},
        {"scrollOptions", Verdict::pass},
        {"cursorAttributes", Verdict::fault},      // forward-only claims ABSOLUTE and RELATIVE
        {"posOperations", Verdict::fault},         // SQL_REFRESH leaves the buffer as it was
        {"positionedStatements", Verdict::fault},  // HY096 for a deprecated, valid info type
        {"paramArrayRowCounts", Verdict::pass},
        {"paramArraySelects", Verdict::fault},  // NO_BATCH claimed, only the last set's rows
        {"txnCapable", Verdict::pass},
        {"interfaceConformance", Verdict::fault},  // 2 of 4 bytes written
        {"statementAttributes", Verdict::fault},   // CURSOR_SCROLLABLE reads 3, ...
        {"connectAttributes", Verdict::fault},     // CONNECTION_TIMEOUT 30 taken, reads 0
        {"unknownInfoType", Verdict::pass},
        {"unknownAttribute", Verdict::fault}}},  // HY024, SQL_SUCCESS, HYC00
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
