#include "ui/plaintextmemo.h"

#include <QPlainTextEdit>

#include "core/locktest.h"
#include "ui/calllist.h"
#include "ui/guithread.h"
#include "ui/translation.h"

namespace kalvar {

// Communicators write from the thread of their operation; the edit belongs to the GUI thread.
// A line is posted, not waited for: the operation goes on at once, and the lines arrive in the
// order written, before the operation's end, which is posted after them. The edit drops what is
// still posted when it goes.
void TPlainTextMemo::clearLines() {
  if (isGuiThread()) {
    edit_.clear();
    return;
  }
  postToGuiThread(edit_, [edit = &edit_] { edit->clear(); });
}

void TPlainTextMemo::appendLine(const std::string& line) {
  if (isGuiThread()) {
    edit_.appendPlainText(translatedLine(line));
    return;
  }
  postToGuiThread(edit_, [edit = &edit_, line] { edit->appendPlainText(translatedLine(line)); });
}

void TPlainTextMemo::appendOperationLine(const std::string& line,
                                         const std::shared_ptr<const CallTrace>& calls) {
  const auto append = [edit = &edit_, line, calls] {
    edit->appendPlainText(translatedLine(line));
    attachCalls(*edit, calls);
  };
  if (isGuiThread()) {
    append();
    return;
  }
  postToGuiThread(edit_, append);
}

void TPlainTextMemo::appendLockTestLine(const LockTestEvent& event) {
  const std::string line = lockTestLine(event, windowWords);
  onGuiThread([&] { edit_.appendPlainText(QString::fromStdString(line)); });
}

}  // namespace kalvar
