// The unicode group on every real driver: the verdicts below were each checked by hand against
// the SQLGetData, SQLDescribeColW, SQLGetInfoW and Unicode pages of the reference.
#include <gtest/gtest.h>

#include "tests/conformance/grouprun.h"
#include "tests/support/drivertest.h"

namespace kalvar::test {
namespace {

using conformance::Verdict;

const std::map<std::string, Verdicts>& expected() {
  // SQLite3 ODBC and psqlODBC ANSI have no W entry points: unixODBC maps them, sends U+1F600 as
  // two low bytes of its surrogates (the statement arrives broken), counts SQLDescribeColW's
  // NameLength in UTF-8 bytes and writes past a short SQLGetInfoW buffer (for SQLite3 it first
  // reads past its own buffer, which the sanitizer stops: the check's process ends).
  static const std::map<std::string, Verdicts> verdicts{
      {"SQLite3",
       {{"wcharRoundTrip", Verdict::pass},
        {"charRoundTrip", Verdict::pass},
        {"wcharInParts", Verdict::pass},
        {"charInParts", Verdict::pass},
        {"execDirectW", Verdict::fault},   // U+1F600 reaches the driver as "="
        {"describeColW", Verdict::fault},  // NameLength 13 (bytes) for 9 characters
        {"getInfoW", Verdict::fault}}},    // 8 bytes past a buffer of 6, or the process ends
      {"PostgreSQLANSI",
       {{"wcharRoundTrip", Verdict::unsupported},  // SQL_C_WCHAR parameters refused (HYC00)
        {"charRoundTrip", Verdict::pass},
        {"wcharInParts", Verdict::unsupported},  // SQL_C_WCHAR refused (07006)
        {"charInParts", Verdict::pass},
        {"execDirectW", Verdict::fault},   // the text arrives as bytes PostgreSQL rejects
        {"describeColW", Verdict::fault},  // NameLength 13 (bytes) for 9 characters
        {"getInfoW", Verdict::fault}}},    // 6 bytes past a buffer of 6
      {"PostgreSQLUnicode",
       {{"wcharRoundTrip", Verdict::pass},
        {"charRoundTrip", Verdict::pass},
        {"wcharInParts", Verdict::pass},
        {"charInParts", Verdict::pass},
        {"execDirectW", Verdict::pass},
        {"describeColW", Verdict::fault},  // a name cut short is left unterminated
        {"getInfoW", Verdict::fault}}},    // a value cut short is left unterminated
      {"MariaDB",
       {{"wcharRoundTrip", Verdict::pass},
        {"charRoundTrip", Verdict::pass},
        {"wcharInParts", Verdict::pass},
        {"charInParts", Verdict::pass},
        {"execDirectW", Verdict::pass},
        {"describeColW", Verdict::pass},
        {"getInfoW", Verdict::fault}}},  // cut short with SQL_SUCCESS, no 01004
  };
  return verdicts;
}

class Unicode : public DriverTest {};

TEST_P(Unicode, VerdictsAsPinned) {
  expectVerdicts(runGroup("unicode", connectionString), expected().at(GetParam().name));
}

KALVAR_INSTANTIATE_FOR_EVERY_DRIVER(Unicode);

}  // namespace
}  // namespace kalvar::test
