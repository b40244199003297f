// kalvar-report's program: the parent that runs the data sources and writes the report, or one
// of its children.
#pragma once

#include <vector>

#include "conformance/check.h"

namespace kalvar::report {

// The whole program over groups (the battery's, or a test's own); returns the exit status.
int reportMain(int argc, char** argv, const std::vector<conformance::CheckGroup>& groups);

}  // namespace kalvar::report
