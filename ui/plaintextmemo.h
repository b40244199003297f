// A QPlainTextEdit as the memo a communicator writes: the duration log, the progress and the
// info memos. Callable from any thread.
#pragma once

#include <memory>
#include <string>

#include "core/communicator.h"

class QPlainTextEdit;

namespace kalvar {

class TPlainTextMemo : public TMemo {
 public:
  explicit TPlainTextMemo(QPlainTextEdit& edit) noexcept : edit_(edit) {}
  void clearLines() override;
  void appendLine(const std::string& line) override;
  // The line with its calls kept beside it (ui/calllist.h).
  void appendOperationLine(const std::string& line,
                           const std::shared_ptr<const CallTrace>& calls) override;
  // Worded in the window's language.
  void appendLockTestLine(const LockTestEvent& event) override;

 private:
  QPlainTextEdit& edit_;
};

}  // namespace kalvar
