// The unicode group on every real driver: the verdicts below were each checked by hand against
// the SQLGetData, SQLDescribeColW, SQLGetInfoW and Unicode pages of the reference, and the layer
// each W fault is laid at against the driver called directly.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/conformance/grouprun.h"

namespace kalvar::test {
namespace {

// SQLite3, PostgreSQL ANSI, PostgreSQL Unicode, MariaDB. SQLite3 ODBC and psqlODBC ANSI have no W
// entry points: unixODBC maps them, sends U+1F600 as two low bytes of its surrogates (the
// statement arrives broken), counts SQLDescribeColW's NameLength in UTF-8 bytes and writes past a
// short SQLGetInfoW buffer (for SQLite3 it first reads past its own buffer, which the sanitizer
// stops: the check's process ends).
KALVAR_PINNED_VERDICTS(Unicode, "unicode",
                       {
                           // psqlODBC ANSI: SQL_C_WCHAR parameters refused (HYC00).
                           {"wcharRoundTrip", pass, unsupported, pass, pass},
                           {"charRoundTrip", pass, pass, pass, pass},
                           // psqlODBC ANSI: SQL_C_WCHAR refused (07006).
                           {"wcharInParts", pass, unsupported, pass, pass},
                           {"charInParts", pass, pass, pass, pass},
                           // SQLite3: U+1F600 reaches the driver as "="; psqlODBC ANSI: the text
                           // arrives as bytes PostgreSQL rejects.
                           {"execDirectW", fault, fault, pass, pass},
                           // SQLite3, psqlODBC ANSI: NameLength 13 (bytes) for 9 characters;
                           // psqlODBC Unicode: a name cut short is left unterminated.
                           {"describeColW", fault, fault, fault, pass},
                           // SQLite3: 8 bytes past a buffer of 6, or the process ends; psqlODBC
                           // ANSI: 6 bytes past a buffer of 6; psqlODBC Unicode: a value cut short
                           // is left unterminated; MariaDB: cut short with SQL_SUCCESS, no 01004.
                           {"getInfoW", fault, fault, fault, fault},
                       });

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
    EXPECT_EQ(result->verdict, conformance::Verdict::fault) << resultText(*result);
    EXPECT_EQ(result->layer, layer) << resultText(*result);
  }
}

}  // namespace
}  // namespace kalvar::test
