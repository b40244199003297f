#include "ui/plaintextmemo.h"

#include <QPlainTextEdit>

#include "core/locktest.h"
#include "ui/guithread.h"
#include "ui/translation.h"

namespace kalvar {

// Communicators write from the thread of their operation; the edit belongs to the GUI thread.
void TPlainTextMemo::clearLines() {
  onGuiThread([this] { edit_.clear(); });
}

void TPlainTextMemo::appendLine(const std::string& line) {
  onGuiThread([&] { edit_.appendPlainText(translatedLine(line)); });
}

void TPlainTextMemo::appendLockTestLine(const LockTestEvent& event) {
  const std::string line = lockTestLine(event, windowWords);
  onGuiThread([&] { edit_.appendPlainText(QString::fromStdString(line)); });
}

}  // namespace kalvar
