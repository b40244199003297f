// kalvar-report: the conformance battery and the window's timed operations on several data
// sources, side by side. `kalvar-report --help` says how it is used.
#include "conformance/groups.h"
#include "report/report.h"

int main(int argc, char** argv) {
  return kalvar::report::reportMain(argc, argv, kalvar::conformance::checkGroups());
}
