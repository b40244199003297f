// The conflict test's progress as data: the communicator tells each step it takes and how the
// run ended, and the memo that shows it words the lines (lockTestLine) in its language.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/communicator.h"
#include "core/conflictverdict.h"

namespace kalvar {

// A step of the run, told as it starts; a run that stops names the step it stopped at.
struct LockTestStep {
  enum Kind {
    creatingStatements,
    selectingRow,      // editor's cursor selects the row of table where key=1
    selectingAllRows,  // editor's cursor selects every row of table
    positioning,       // editor's cursor moves to the row where key=1
    readingCursorNames,
    changingRow,  // editor's positioned update
    closing,
    resetting,  // table's rows set back to the sample value
  };
  Kind kind = creatingStatements;
  int editor = 0;  // 1 or 2 for an editor's step, 0 for the others
  std::string table;
  std::string key;
};

// What an editor's positioned update did.
struct LockTestUpdate {
  int editor = 0;
  bool failed = false;
  long long rows = -1;  // the rows the driver said it changed; -1 when it did not say
  // The driver answered SQL_SUCCESS_WITH_INFO: driverMessage is what it added.
  bool withInfo = false;
  std::string driverMessage;  // its first record's message, empty when it left none
};

// The run stopped at step: the driver's first record says why, or, where it left none, the
// return code's name (SQL_ERROR, SQL_NO_DATA, ...).
struct LockTestStopped {
  LockTestStep step;
  std::optional<DiagnosticRecord> record;
  std::string returnCode;
  // Judged where the run stopped at a positioned update.
  std::optional<ConflictVerdict> verdict;
};

// The run took every step; the rows each positioned update changed, in order (-1: not said).
struct LockTestCompleted {
  std::vector<long long> rowCounts;
  std::optional<ConflictVerdict> verdict;
};

struct LockTestEvent {
  std::variant<LockTestStep, LockTestUpdate, LockTestStopped, LockTestCompleted> what;
};

// One of the program's own texts (core/messages.h) in the language the line is shown in.
using LockTestWords = std::string (*)(const char* text);
// The text as it stands: the program's own language.
std::string ownWords(const char* text);

// The verdict's sentence that ends the outcome line.
std::string conflictVerdictText(const ConflictVerdict& verdict, LockTestWords words = ownWords);

// The event's line of the progress memo, its fixed parts in words; the names, numbers and the
// driver's answers as they came.
std::string lockTestLine(const LockTestEvent& event, LockTestWords words = ownWords);

}  // namespace kalvar
