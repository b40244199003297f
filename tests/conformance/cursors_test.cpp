// The cursors group on every real driver: the verdicts below were each checked by hand against
// the positioning rules and the block-cursor pages of the reference.
#include <gtest/gtest.h>

#include "tests/conformance/grouprun.h"
#include "tests/support/drivertest.h"

namespace kalvar::test {
namespace {

using conformance::Verdict;

const std::map<std::string, Verdicts>& expected() {
  // SQLite3 ODBC and MariaDB Connector/ODBC write an SQL_C_FLOAT column's array at a stride of
  // 8 bytes (past the bound array); psqlODBC writes 4 of the 8 bytes of SQL_ATTR_ROW_NUMBER and
  // misplaces ABSOLUTE -24 (01S06 where the rules say before the start) and RELATIVE -1 from
  // before the start; MariaDB writes nothing for SQL_ATTR_ROW_NUMBER.
  static const std::map<std::string, Verdicts> verdicts{
      {"SQLite3",
       {{"rowsetColumnWise", Verdict::fault},  // SQL_C_FLOAT array written at a stride of 8
        {"rowsetRowWise", Verdict::pass},
        {"fetchNextPrior", Verdict::fault},  // PRIOR from row 6 lands on row 5
        {"fetchFirstLast", Verdict::pass},
        {"fetchAbsolute", Verdict::pass},
        {"fetchRelative", Verdict::fault},  // RELATIVE 4 from before the start: 4 rows
        {"setPosGetData", Verdict::fault},  // SQLGetData after SQLSetPos(3): NULL
        {"rowNumber", Verdict::fault}}},    // -2 (not 0) for the third row
      {"PostgreSQLANSI",
       {{"rowsetColumnWise", Verdict::pass},  // SQL_C_WCHAR refused (07006), the rest checked
        {"rowsetRowWise", Verdict::pass},
        {"fetchNextPrior", Verdict::pass},
        {"fetchFirstLast", Verdict::pass},
        {"fetchAbsolute", Verdict::fault},  // ABSOLUTE -24 of 23 rows: 01S06, not SQL_NO_DATA
        {"fetchRelative", Verdict::fault},  // RELATIVE -1 from before the start: a rowset
        {"setPosGetData", Verdict::pass},
        {"rowNumber", Verdict::fault}}},  // 4 of 8 bytes written
      {"PostgreSQLUnicode",
       {{"rowsetColumnWise", Verdict::pass},
        {"rowsetRowWise", Verdict::pass},
        {"fetchNextPrior", Verdict::pass},
        {"fetchFirstLast", Verdict::pass},
        {"fetchAbsolute", Verdict::fault},
        {"fetchRelative", Verdict::fault},
        {"setPosGetData", Verdict::pass},
        {"rowNumber", Verdict::fault}}},
      {"MariaDB",
       {{"rowsetColumnWise", Verdict::fault},  // SQL_C_FLOAT array written at a stride of 8
        {"rowsetRowWise", Verdict::pass},
        {"fetchNextPrior", Verdict::fault},  // PRIOR from row 3: SQL_NO_DATA, not row 1 + 01S06
        {"fetchFirstLast", Verdict::pass},
        {"fetchAbsolute", Verdict::pass},
        {"fetchRelative", Verdict::fault},  // RELATIVE -4 from row 3 without 01S06
        {"setPosGetData", Verdict::fault},  // SQLGetData ignores SQLSetPos: row 6 for row 8
        {"rowNumber", Verdict::fault}}},    // SQL_SUCCESS, nothing written
  };
  return verdicts;
}

class Cursors : public DriverTest {};

TEST_P(Cursors, VerdictsAsPinned) {
  expectVerdicts(runGroup("cursors", connectionString), expected().at(GetParam().name));
}

KALVAR_INSTANTIATE_FOR_EVERY_DRIVER(Cursors);

}  // namespace
}  // namespace kalvar::test
