#include "report/statistics.h"

#include <algorithm>
#include <cstddef>

namespace kalvar::report {

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace kalvar::report
