// The child processes of kalvar-report: the same program started again with --child, given the
// connection string on standard input (never in its arguments, which the process list shows),
// and sending what it does as JSON lines on file descriptor 3.
//
//   --child environment          connect, record the environment, disconnect
//   --child group NAME FIRST     connect, run the group's checks from the FIRST-th (from 0)
//   --child timing ROUNDS        the timed steps of the window's operations
//   --child cleanup              connect, drop the checks' scratch tables and views that a
//                                check whose child crashed or hung left behind
//
// Messages, one JSON object a line, "m" naming it; every text in them has the passwords of the
// connection strings masked (the parent masks nothing again):
//   call {text}              a call about to be made (the last one names a crash or a hang)
//   connected {environment}  connectFailed {diagnostic, note}
//   record {record}          a call answered, or a note of the check (its calls as data)
//   begin {index}            result {index, check}   (the check's calls are its records)
//   stepStarted {id, label}  stepEnded {step}     report {report}
//   done                     the child ends normally
#pragma once

#include <string>
#include <vector>

#include "conformance/check.h"

namespace kalvar::report {

inline constexpr int childChannel = 3;

// Runs the child's part named by arguments (what follows --child); the exit status.
int childMain(const std::vector<std::string>& arguments,
              const std::vector<conformance::CheckGroup>& groups);

}  // namespace kalvar::report
