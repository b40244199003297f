// The cursors, claims, Unicode, descriptors and binding checks on the tests' own driver asked to
// write past the caller's buffers: the check that hands the buffer over says so. Run where the
// tests' own driver is installed (conformance.testDriver.core).
#include <gtest/gtest.h>

#include "tests/conformance/grouprun.h"

namespace kalvar::test {
namespace {

using conformance::Verdict;

struct Overrun {
  const char* function;  // FaultIn
  const char* group;
  const char* check;
  const char* evidence;
};

class TestDriverOverrunCaught : public ::testing::TestWithParam<Overrun> {};

TEST_P(TestDriverOverrunCaught, ByTheCheckThatHandsTheBufferOver) {
  const Overrun& overrun = GetParam();
  const std::string connectionString =
      std::string("Driver={Kalvar Test};Database=overrun") + overrun.check +
      ";Fault=overrun;FaultIn=" + overrun.function + ";OverrunBytes=5";
  const GroupRun run = runGroup(overrun.group, connectionString, overrun.check);
  ASSERT_TRUE(run.connected) << run.connectFailure;
  ASSERT_EQ(run.results.size(), 1u);
  EXPECT_EQ(run.results[0].verdict, Verdict::fault) << run.results[0].evidence;
  EXPECT_NE(run.results[0].evidence.find(overrun.evidence), std::string::npos)
      << run.results[0].evidence;
}

INSTANTIATE_TEST_SUITE_P(
    Calls, TestDriverOverrunCaught,
    ::testing::Values(
        // The last slot of a column-wise array of 5 CHAR values of 16 bytes.
        Overrun{"SQLFetch", "cursors", "rowsetColumnWise",
                "column c (SQL_C_CHAR): wrote 5 bytes past the buffer of 80"},
        Overrun{"SQLGetData", "cursors", "setPosGetData",
                "SQLGetData wrote 5 bytes past the buffer of 16"},
        Overrun{"SQLGetData", "unicode", "charInParts",
                "part 1: wrote 5 bytes past the buffer of 8"},
        Overrun{"SQLGetInfo", "claims", "scrollOptions",
                "SQLGetInfo(SQL_SCROLL_OPTIONS) wrote 5 bytes past the buffer of 4"},
        // The label of the aliased column, read whole before it is read into a short buffer.
        Overrun{"SQLColAttribute", "descriptors", "colAttributeShortBuffers",
                "SQLColAttribute(2, SQL_DESC_LABEL) wrote 5 bytes past the buffer of 256"},
        // SQL_DESC_COUNT, an SQLSMALLINT: the guard sits right after its 2 bytes.
        Overrun{"SQLGetDescField", "descriptors", "ardAfterBindCol",
                "SQLGetDescField(ARD, 0, SQL_DESC_COUNT) wrote 5 bytes past the buffer of 2"},
        // A bound column of 8 bytes, the edge row alone.
        Overrun{"SQLFetch", "binding", "varcharToCharTruncated",
                "one row: wrote 5 bytes past the buffer of 8"}),
    [](const auto& each) { return std::string(each.param.group) + "_" + each.param.check; });

}  // namespace
}  // namespace kalvar::test
