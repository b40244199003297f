// The binding group on every real driver: each case's verdict checked by hand against the row of
// the conversion tables it names and against SQLFetch's rule for a rowset (an error or a warning
// in one row: that row's status, SQL_SUCCESS_WITH_INFO for the fetch). "unsupported" is a type the
// driver describes otherwise (SQLite3's DECIMAL, REAL and CHAR as other types, psqlODBC's BOOLEAN
// as VARCHAR, MariaDB's UUID as CHAR) or does not have.
#include "tests/conformance/grouprun.h"

namespace kalvar::test {
namespace {

using conformance::Verdict;
constexpr Verdict pass = Verdict::pass;
constexpr Verdict fault = Verdict::fault;
constexpr Verdict unsupported = Verdict::unsupported;

class BindingGroup : public GroupTest {};

TEST_P(BindingGroup, Verdicts) {
  // SQLite3, PostgreSQL ANSI, PostgreSQL Unicode, MariaDB. Where a row says "MariaDB: the row's
  // status", MariaDB gets the single row right but returns SQL_SUCCESS from a rowset whose row
  // has SQL_ROW_ERROR or SQL_ROW_SUCCESS_WITH_INFO.
  expectVerdicts(
      "binding",
      {
          {"integerToSlong", pass, pass, pass, pass},
          // SQLite3, psqlODBC: SQL_SUCCESS and the value wrapped; MariaDB: the row's status.
          {"integerToStinyintOutOfRange", fault, fault, fault, fault},
          {"integerToChar", pass, pass, pass, pass},
          // every driver: 01004 and the digits cut, where whole digits that do not fit are 22003.
          {"integerToCharTooShort", fault, fault, fault, fault},
          // MariaDB leaves the indicator unwritten (the tables: 1, the size of SQL_C_BIT).
          {"integerToBit", pass, pass, pass, fault},
          // every driver: SQL_SUCCESS for 2 into SQL_C_BIT, no 22003.
          {"integerToBitOutOfRange", fault, fault, fault, fault},
          // every driver: SQL_SUCCESS, no 07006, for INTEGER into SQL_C_TYPE_DATE.
          {"integerToDateRefused", fault, fault, fault, fault},
          {"integerNullIndicator", pass, pass, pass, pass},
          // SQLite3: SQL_SUCCESS; psqlODBC: HY000 "Unrecognized return value" for 22002;
          // MariaDB: the row's status.
          {"integerNullWithoutIndicator", fault, fault, fault, fault},
          // SQLite3, psqlODBC: SQL_SUCCESS for -1 into SQL_C_UTINYINT; MariaDB: the row's status.
          {"smallintToUtinyintOutOfRange", fault, fault, fault, fault},
          {"smallintToSshort", pass, pass, pass, pass},
          // MariaDB refuses 2^53 + 1 into SQL_C_DOUBLE with 22003 (in range: rounded).
          {"bigintToDouble", pass, pass, pass, fault},
          // SQLite3 writes an SQL_C_FLOAT rowset at a stride of 8, past the bound array; MariaDB
          // that and 22003 for 2147483647 into SQL_C_FLOAT.
          {"bigintToFloat", fault, pass, pass, fault},
          // SQLite3, psqlODBC: SQL_SUCCESS for 5000000000 into SQL_C_SLONG; MariaDB: the row's
          // status.
          {"bigintToSlongOutOfRange", fault, fault, fault, fault},
          {"bigintToSbigint", pass, pass, pass, pass},
          {"bigintToChar", pass, pass, pass, pass},
          // psqlODBC: 1234 with SQL_SUCCESS, no 01S07.
          {"decimalToSlongFraction", unsupported, fault, fault, pass},
          {"decimalToDouble", unsupported, pass, pass, pass},
          // MariaDB: the SQL_C_FLOAT rowset at a stride of 8, past the bound array.
          {"decimalToFloat", unsupported, pass, pass, fault},
          {"decimalToChar", unsupported, pass, pass, pass},
          // every driver: 2 with SQL_SUCCESS, no 01S07.
          {"doubleToSlongFraction", fault, fault, fault, fault},
          // SQLite3, psqlODBC: SQL_SUCCESS for 1e10 into SQL_C_SSHORT; MariaDB: 01S07.
          {"doubleToSshortOutOfRange", fault, fault, fault, fault},
          {"doubleToDouble", pass, pass, pass, pass},
          {"realToDouble", unsupported, pass, pass, pass},
          // MariaDB: the SQL_C_FLOAT rowset at a stride of 8, past the bound array.
          {"realToFloat", unsupported, pass, pass, fault},
          // psqlODBC, MariaDB: 1 with SQL_SUCCESS, no 01S07.
          {"realToSlongFraction", unsupported, fault, fault, fault},
          {"charToChar", unsupported, pass, pass, pass},
          // psqlODBC: 01004 but every row SQL_ROW_SUCCESS; MariaDB: no terminator in the cut value.
          {"charToCharTruncated", unsupported, fault, fault, fault},
          {"varcharToSlong", pass, pass, pass, pass},
          // SQLite3, psqlODBC: 0 with SQL_SUCCESS for 'abc'; MariaDB: 01S07.
          {"varcharToSlongInvalid", fault, fault, fault, fault},
          // SQLite3, psqlODBC: 12 with SQL_SUCCESS, no 01S07; MariaDB: the row's status.
          {"varcharToSlongFraction", fault, fault, fault, fault},
          // SQLite3, psqlODBC: SQL_SUCCESS for '1000'; MariaDB: 01S07.
          {"varcharToStinyintOutOfRange", fault, fault, fault, fault},
          {"varcharToDouble", pass, pass, pass, pass},
          // psqlODBC: today's date for '2026-12-24' and for '2026-01-02'.
          {"varcharToDate", pass, fault, fault, pass},
          // every driver: SQL_SUCCESS for 'not a date', no 22018.
          {"varcharToDateInvalid", fault, fault, fault, fault},
          // psqlODBC: 01004 but every row SQL_ROW_SUCCESS; MariaDB: no terminator in the cut value.
          {"varcharToCharTruncated", pass, fault, fault, fault},
          {"varcharToBinary", pass, pass, pass, pass},
          {"varcharNullTarget", pass, pass, pass, pass},
          {"dateToDate", pass, pass, pass, pass},
          {"dateToTimestamp", pass, pass, pass, pass},
          {"dateToChar", pass, pass, pass, pass},
          // every driver: 01004 and the date cut into 8 bytes, where under 11 is 22003.
          {"dateToCharTooShort", fault, fault, fault, fault},
          // every driver: SQL_SUCCESS, no 07006, for DATE into SQL_C_TYPE_TIME.
          {"dateToTimeRefused", fault, fault, fault, fault},
          {"timeToTime", pass, pass, pass, pass},
          {"timeToChar", pass, pass, pass, pass},
          // every driver: SQL_SUCCESS, no 07006, for TIME into SQL_C_TYPE_DATE.
          {"timeToDateRefused", fault, fault, fault, fault},
          {"timestampToTimestamp", pass, pass, pass, pass},
          {"timestampToChar", pass, pass, pass, pass},
          // every driver: the time part dropped with SQL_SUCCESS, no 01S07.
          {"timestampToDate", fault, fault, fault, fault},
          // SQLite3, psqlODBC: the fraction dropped with SQL_SUCCESS; MariaDB: the row's status.
          {"timestampToTime", fault, fault, fault, fault},
          // psqlODBC: 01004 but every row SQL_ROW_SUCCESS; MariaDB: no terminator in the cut value.
          {"timestampToCharFraction", pass, fault, fault, fault},
          // every driver: 01004 and the timestamp cut into 16 bytes, where under 20 is 22003.
          {"timestampToCharTooShort", fault, fault, fault, fault},
          // SQLite3, psqlODBC: SQL_SUCCESS, MariaDB: 01S07, no 07006 for TIMESTAMP into
          // SQL_C_SLONG.
          {"timestampToSlongRefused", fault, fault, fault, fault},
          {"binaryToBinary", pass, pass, pass, pass},
          // psqlODBC: 01004 but every row SQL_ROW_SUCCESS; MariaDB: the row's status.
          {"binaryToBinaryTruncated", pass, fault, fault, fault},
          // SQLite3: the literal X'0102A5FF'; MariaDB: the raw bytes; the tables: hexadecimal.
          {"binaryToChar", fault, pass, pass, fault},
          // SQLite3, psqlODBC: SQL_SUCCESS, MariaDB: 01S07, no 07006 for binary into SQL_C_SLONG.
          {"binaryToSlongRefused", fault, fault, fault, fault},
          // MariaDB: BIT(1) into SQL_C_BIT leaves the indicator unwritten (the tables: 1).
          {"bitToBit", pass, unsupported, unsupported, fault},
          // MariaDB: indicator 1 for SQL_C_SLONG (the tables: 4, the size of the C type).
          {"bitToSlong", pass, unsupported, unsupported, fault},
          // MariaDB: the raw bit byte, no "0" or "1".
          {"bitToChar", pass, unsupported, unsupported, fault},
          {"guidToGuid", unsupported, pass, pass, unsupported},
          {"guidToChar", unsupported, pass, pass, unsupported},
          // psqlODBC gives the value's own precision 8, not the ARD's 12: both readings held.
          {"numericFromArd", unsupported, pass, pass, pass},
          // SQLite3, psqlODBC: "ab", indicator 2, terminated: the bytes after the NUL lost, which
          // the reference leaves driver-specific (character data and C strings).
          {"embeddedNul", unsupported, unsupported, unsupported, pass},
          // SQLite3 keeps 3 digits of the fraction 123456000 sent, silently.
          {"datetimeRoundTrip", fault, pass, pass, pass},
      });
}

KALVAR_INSTANTIATE_GROUP_TEST(BindingGroup);

}  // namespace
}  // namespace kalvar::test
