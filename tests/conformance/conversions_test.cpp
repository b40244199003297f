#include "tests/conformance/grouprun.h"

namespace kalvar::test {
namespace {

// SQLite3, PostgreSQL ANSI, PostgreSQL Unicode, MariaDB.
KALVAR_PINNED_VERDICTS(ConversionsGroup, "conversions",
                       {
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

}  // namespace
}  // namespace kalvar::test
