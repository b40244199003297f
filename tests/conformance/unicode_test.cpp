// The unicode group on every real driver: the verdicts below were each checked by hand against
// the SQLGetData, SQLDescribeColW, SQLGetInfoW and Unicode pages of the reference, and the layer
// each W fault is laid at against the driver called directly.
#include <gtest/gtest.h>

#include <algorithm>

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

// Each W fault is repeated on the driver directly: where the driver answers rightly there (its
// own W function, or the ANSI one the driver manager maps a missing W call to), the fault is the
// driver manager's. SQLite3's SQLGetInfoW ends the process before it can be asked.
TEST_P(Unicode, EachWFaultLaidAtTheLayerThatAnswered) {
  using conformance::Layer;
  static const std::map<std::string, std::map<std::string, Layer>> layers{
      {"SQLite3",
       {{"execDirectW", Layer::driverManager},
        {"describeColW", Layer::driverManager},
        {"getInfoW", Layer::driver}}},
      {"PostgreSQLANSI",
       {{"execDirectW", Layer::driverManager},
        {"describeColW", Layer::driverManager},
        {"getInfoW", Layer::driverManager}}},
      {"PostgreSQLUnicode", {{"describeColW", Layer::driver}, {"getInfoW", Layer::driver}}},
      {"MariaDB", {{"getInfoW", Layer::driver}}},
  };
  const GroupRun run = runGroup("unicode", connectionString);
  for (const auto& [check, layer] : layers.at(GetParam().name)) {
    const auto result = std::find_if(run.results.begin(), run.results.end(),
                                     [&](const auto& r) { return r.id == "unicode." + check; });
    ASSERT_NE(result, run.results.end()) << check;
    EXPECT_EQ(result->verdict, Verdict::fault) << resultText(*result);
    EXPECT_EQ(result->layer, layer) << resultText(*result);
  }
}

KALVAR_INSTANTIATE_FOR_EVERY_DRIVER(Unicode);

}  // namespace
}  // namespace kalvar::test
