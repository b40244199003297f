// A QPlainTextEdit as the memo a communicator writes: the duration log, the progress and the
// info memos. Callable from any thread: from the worker, the lines are carried across by the
// window's bridge.
#pragma once

#include <QString>
#include <memory>
#include <string>

#include "core/communicator.h"

class QPlainTextEdit;

namespace kalvar {

class TGuiBridge;

// Each line appended keeps the local clock time it was written at (its block's user data).
class TPlainTextMemo : public TMemo {
 public:
  TPlainTextMemo(QPlainTextEdit& edit, TGuiBridge& bridge) noexcept
      : edit_(edit), bridge_(bridge) {}
  void clearLines() override;
  void appendLine(const std::string& line) override;
  // The outcome's line worded in the window's language, its calls kept beside it
  // (ui/calllist.h).
  void appendOutcome(const TOperationOutcome& outcome) override;
  // Worded in the window's language.
  void appendLockTestLine(const LockTestEvent& event) override;
  void appendFact(const TDriverFact& fact) override;

 private:
  QPlainTextEdit& edit_;
  TGuiBridge& bridge_;
};

// An outcome's line in the duration log in the window's language: the operation's name, its
// duration, the mark and a failed connect's cause translated, the driver's record as it came.
QString outcomeText(const TOperationOutcome& outcome);
// A driver fact's line: its label translated, the value as the driver gave it.
QString factText(const TDriverFact& fact);

// The edit's lines, each after the clock time it was written at ("2027-01-02 09:35:01.123",
// blank for a line without one) and a tab, one a line: the log as it is saved and copied.
QString timedLines(const QPlainTextEdit& edit);

}  // namespace kalvar
