// kalvar-checklist FILE: writes the battery's checks, each with its rule, into FILE between the
// list's marker lines (docs/kalvar-report.md). A build tool, not installed; the conformance tests
// hold the committed list to the code.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "conformance/checklist.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "Usage: kalvar-checklist FILE\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) {
    std::cerr << "kalvar-checklist: cannot read " << argv[1] << "\n";
    return 1;
  }
  const auto updated = kalvar::conformance::withCheckList(text.str());
  if (!updated) {
    std::cerr << "kalvar-checklist: " << argv[1] << " has no list markers\n";
    return 1;
  }
  std::ofstream out(argv[1], std::ios::trunc);
  out << *updated;
  if (!out) {
    std::cerr << "kalvar-checklist: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
