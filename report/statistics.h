// Figures over timed runs, shared by the report and the benchmarks.
#pragma once

#include <vector>

namespace kalvar::report {

// The middle value of values, or the mean of the two middle ones; values must not be empty.
double median(std::vector<double> values);

}  // namespace kalvar::report
