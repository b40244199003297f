#include "ui/plaintextmemo.h"

#include <QPlainTextEdit>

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

}  // namespace kalvar
