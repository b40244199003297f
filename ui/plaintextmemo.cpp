#include "plaintextmemo.h"

#include <QPlainTextEdit>

namespace kalvar {

void TPlainTextMemo::clearLines() { edit_.clear(); }

void TPlainTextMemo::appendLine(const std::string& line) {
  edit_.appendPlainText(QString::fromStdString(line));
}

}  // namespace kalvar
