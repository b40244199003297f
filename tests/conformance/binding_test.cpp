// The binding group on every real driver: each case's verdict checked by hand against the row of
// the conversion tables it names and against SQLFetch's rule for a rowset (an error or a warning
// in one row: that row's status, SQL_SUCCESS_WITH_INFO for the fetch). "unsupported" is a type the
// driver describes otherwise (SQLite3's DECIMAL, REAL and CHAR as other types, psqlODBC's BOOLEAN
// as VARCHAR, MariaDB's UUID as CHAR, every driver's INTERVAL as VARCHAR) or does not have.
#include "tests/conformance/grouprun.h"

namespace kalvar::test {
namespace {

using conformance::Verdict;

// SQLite3, PostgreSQL ANSI, PostgreSQL Unicode, MariaDB. Where a row says "MariaDB: the row's
// status", MariaDB gets the single row right but returns SQL_SUCCESS from a rowset whose row
// has SQL_ROW_ERROR or SQL_ROW_SUCCESS_WITH_INFO.
KALVAR_PINNED_VERDICTS(
    BindingGroup, "binding",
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
        // Wide characters. psqlODBC ANSI refuses SQL_C_WCHAR with 07006 at the fetch for every
        // column: an ANSI driver taking no wide characters, a decline (as in the long-data
        // group), since the reference leaves open whether it must convert for the application.
        {"charToWchar", unsupported, unsupported, pass, pass},
        // psqlODBC Unicode: 01004 but every row SQL_ROW_SUCCESS; MariaDB: the row's status.
        {"varcharToWcharTruncated", pass, unsupported, fault, fault},
        {"varcharToWcharNonAscii", pass, unsupported, pass, pass},
        // psqlODBC Unicode: every row SQL_ROW_SUCCESS; MariaDB reads past a heap buffer inside
        // SQLFetch (AddressSanitizer ends the check).
        {"varcharToWcharNonAsciiTruncated", pass, unsupported, fault, fault},
        {"varcharToCharNonAscii", pass, pass, pass, pass},
        {"integerToWchar", pass, unsupported, pass, pass},
        {"dateToWchar", pass, unsupported, pass, pass},
        {"timestampToWchar", pass, unsupported, pass, pass},
        // SQLite3: the literal X'0102A5FF'; MariaDB: the raw bytes, no terminator; the tables:
        // hexadecimal characters.
        {"binaryToWchar", fault, unsupported, pass, fault},
        // Interval columns: SQLite3 takes INTERVAL DAY as a name and describes the column as
        // VARCHAR, and refuses DAY TO SECOND; psqlODBC describes INTERVAL columns as VARCHAR;
        // MariaDB has no INTERVAL type.
        everyDriver("intervalDayToIntervalDay", unsupported),
        everyDriver("intervalDayLeadingOverflow", unsupported),
        everyDriver("intervalDayToSlong", unsupported),
        everyDriver("intervalDayToDateRefused", unsupported),
        everyDriver("intervalDaySecondToIntervalDaySecond", unsupported),
        everyDriver("intervalDaySecondToDayHourTruncated", unsupported),
        everyDriver("intervalDaySecondToSlongRefused", unsupported),
        everyDriver("intervalDaySecondToChar", unsupported),
        everyDriver("intervalDaySecondToWchar", unsupported),
        everyDriver("intervalYearMonthToIntervalYearMonth", unsupported),
        everyDriver("intervalYearMonthToYearTruncated", unsupported),
        everyDriver("intervalYearMonthToMonthOverflow", unsupported),
        // Character data into the C interval types, which every driver must convert: SQLite3
        // refuses the C type at SQLBindCol (HY003, for a valid C type); psqlODBC gives the
        // structure right with the indicator 0, neither its size nor the characters' length
        // (the character table: the length of data in bytes); MariaDB: 07006.
        {"varcharToIntervalDaySecond", fault, fault, fault, fault},
        // SQLite3: HY003; psqlODBC: SQL_SUCCESS for 150 days, no 22015; MariaDB: 07006.
        {"varcharToIntervalDayOverflow", fault, fault, fault, fault},
        // SQLite3: HY003; psqlODBC: SQL_SUCCESS for 'abc', no 22018; MariaDB: 07006.
        {"varcharToIntervalDayInvalid", fault, fault, fault, fault},
        // SQLite3: 07009 "unsupported parameter type" at the execution; psqlODBC stores the
        // DBMS's "3 days 04:05:06"; MariaDB the structure's 28 bytes. The interval literals'
        // page: the characters of an interval in a character field are an interval literal's
        // (its value alone or the whole literal, in any spelling its syntax allows).
        {"intervalParameter", fault, fault, fault, fault},
    });

// An invalid character value answered with another state than 22018 is a fault, from a driver
// of ODBC 2.x too unless the state is that version's 22005. unixODBC maps a driver's 22005 to
// 22018 for an ODBC 3 application (seen with the tests' own driver), so 22005 passes either way
// here; the tests' own driver answers with the state and version asked for.
TEST(BindingOnTheTestDriver, InvalidCharacterValueState) {
  const struct {
    const char* settings;
    Verdict verdict;
  } cases[] = {
      {"CastState=22005;OdbcVersion=02.50", Verdict::pass},
      {"CastState=22005", Verdict::pass},
      {"CastState=22007;OdbcVersion=02.50", Verdict::fault},
      {"CastState=22007", Verdict::fault},
  };
  for (const auto& c : cases) {
    for (const char* check : {"varcharToSlongInvalid", "varcharToIntervalDayInvalid"}) {
      const GroupRun run = runGroup(
          "binding", std::string("Driver={Kalvar Test};Database=odbc2;") + c.settings, check);
      ASSERT_TRUE(run.connected) << run.connectFailure;
      ASSERT_EQ(run.results.size(), 1u);
      EXPECT_EQ(run.results[0].verdict, c.verdict)
          << c.settings << ", " << check << ": " << resultText(run.results[0]);
    }
  }
}

// A driver that drops the interval's sign: the negative day comes back positive, one row and in a
// rowset, and the check says so.
TEST(BindingOnTheTestDriver, IntervalSignDroppedIsCaught) {
  const GroupRun run =
      runGroup("binding", "Driver={Kalvar Test};Database=intervalsign;IntervalSign=dropped",
               "intervalDayToIntervalDay");
  ASSERT_TRUE(run.connected) << run.connectFailure;
  ASSERT_EQ(run.results.size(), 1u);
  EXPECT_EQ(run.results[0].verdict, Verdict::fault) << resultText(run.results[0]);
  EXPECT_NE(run.results[0].evidence.find("the edge row: day 12, expected day -12"),
            std::string::npos)
      << run.results[0].evidence;
}

}  // namespace
}  // namespace kalvar::test
