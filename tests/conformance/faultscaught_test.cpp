// The cursors, claims, Unicode, descriptors and binding checks on the tests' own driver asked to
// write past the caller's buffers: the check that hands the buffer over says so. Run where the
// tests' own driver is installed (conformance.testDriver.core).
#include <gtest/gtest.h>

#include "tests/conformance/grouprun.h"

namespace kalvar::test {
namespace {

using conformance::Verdict;

// Bytes the driver writes past each buffer (OverrunBytes).
constexpr int overrunBytes = 5;

struct Overrun {
  const char* function;  // FaultIn
  const char* group;
  const char* check;
  const char* where;  // what the evidence names before it says how far past which buffer
  int buffer;         // the buffer's size in bytes
};

class TestDriverOverrunCaught : public ::testing::TestWithParam<Overrun> {};

TEST_P(TestDriverOverrunCaught, ByTheCheckThatHandsTheBufferOver) {
  const Overrun& overrun = GetParam();
  const std::string connectionString = std::string("Driver={Kalvar Test};Database=overrun") +
                                       overrun.check +
                                       ";Fault=overrun;FaultIn=" + overrun.function +
                                       ";OverrunBytes=" + std::to_string(overrunBytes);
  const std::string evidence = std::string(overrun.where) + "wrote " +
                               std::to_string(overrunBytes) + " bytes past the buffer of " +
                               std::to_string(overrun.buffer);
  const GroupRun run = runGroup(overrun.group, connectionString, overrun.check);
  ASSERT_TRUE(run.connected) << run.connectFailure;
  ASSERT_EQ(run.results.size(), 1u);
  EXPECT_EQ(run.results[0].verdict, Verdict::fault) << run.results[0].evidence;
  EXPECT_NE(run.results[0].evidence.find(evidence), std::string::npos)
      << "expected " << evidence << " in " << run.results[0].evidence;
}

INSTANTIATE_TEST_SUITE_P(
    Calls, TestDriverOverrunCaught,
    ::testing::Values(
        // The last slot of a column-wise array of 5 CHAR values of 16 bytes.
        Overrun{"SQLFetch", "cursors", "rowsetColumnWise", "column c (SQL_C_CHAR): ", 80},
        Overrun{"SQLGetData", "cursors", "setPosGetData", "SQLGetData ", 16},
        Overrun{"SQLGetData", "unicode", "charInParts", "part 1: ", 8},
        Overrun{"SQLGetInfo", "claims", "scrollOptions", "SQLGetInfo(SQL_SCROLL_OPTIONS) ", 4},
        // The label of the aliased column, read whole before it is read into a short buffer.
        Overrun{"SQLColAttribute", "descriptors", "colAttributeShortBuffers",
                "SQLColAttribute(2, SQL_DESC_LABEL) ", 256},
        // SQL_DESC_COUNT, an SQLSMALLINT: the guard sits right after its 2 bytes.
        Overrun{"SQLGetDescField", "descriptors", "ardAfterBindCol",
                "SQLGetDescField(ARD, 0, SQL_DESC_COUNT) ", 2},
        // A bound column of 8 bytes, the edge row alone.
        Overrun{"SQLFetch", "binding", "varcharToCharTruncated", "one row: ", 8}),
    [](const auto& each) { return std::string(each.param.group) + "_" + each.param.check; });

}  // namespace
}  // namespace kalvar::test
