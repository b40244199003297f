// Records the SQL texts the test process sends: SQLExecDirect and SQLPrepare are defined again in
// the test executables (support/sqlrecorder.cpp), so the program's calls bind to those
// definitions, which note the text and hand each call on to unixODBC.
#pragma once

#include <string>
#include <vector>

namespace kalvar::test {

// While it lives, every text sent with SQLExecDirect or SQLPrepare is noted, in order: the
// call's name, a space and the text as long as the call gave it.
class SqlRecording {
 public:
  SqlRecording();
  ~SqlRecording();
  SqlRecording(const SqlRecording&) = delete;
  SqlRecording& operator=(const SqlRecording&) = delete;

  // What was sent so far; the list starts anew.
  std::vector<std::string> take();
};

}  // namespace kalvar::test
