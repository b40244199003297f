// Counts the program's block fetches: SQLFetchScroll is defined again in the test executables
// (support/fetchcounter.cpp), so the program's calls bind to that definition, which counts each
// one and hands it on to unixODBC.
#pragma once

namespace kalvar::test {

extern int blockFetches;
extern int failedBlockFetches;  // those that answered SQL_ERROR

}  // namespace kalvar::test
