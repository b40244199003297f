// Counts the program's block fetches: SQLFetchScroll is defined again in the test executables
// (support/fetchcounter.cpp), so the program's calls bind to that definition, which counts each
// one and hands it on to unixODBC. The counts may be read while another thread fetches.
#pragma once

#include <atomic>
#include <thread>

namespace kalvar::test {

extern std::atomic<int> blockFetches;
extern std::atomic<int> failedBlockFetches;  // those that answered SQL_ERROR

// The fetches made on thread since the last forgetFetchThreads.
int blockFetchesOn(std::thread::id thread);
void forgetFetchThreads();

}  // namespace kalvar::test
