#include "ui/plaintextmemo.h"

#include <QDateTime>
#include <QPlainTextEdit>
#include <QTextBlock>

#include "core/locktest.h"
#include "ui/calllist.h"
#include "ui/guibridge.h"
#include "ui/translation.h"

namespace kalvar {

namespace {

constexpr const char* clockFormat = "yyyy-MM-dd HH:mm:ss.zzz";

void appendAt(QPlainTextEdit& edit, const QString& line, const QDateTime& at) {
  edit.appendPlainText(line);
  stampLine(edit, at);
}

}  // namespace

// Communicators write from the thread of their operation; the edit belongs to the GUI thread.
// A line is posted, not waited for: the operation goes on at once, and the lines arrive in the
// order written, before the operation's end, which is posted after them. The edit drops what is
// still posted when it goes.
void TPlainTextMemo::clearLines() {
  if (isGuiThread()) {
    edit_.clear();
    return;
  }
  bridge_.post(edit_, [edit = &edit_] { edit->clear(); });
}

void TPlainTextMemo::appendLine(const std::string& line) {
  // The time it was written, not the time it arrives.
  const QDateTime at = QDateTime::currentDateTime();
  if (isGuiThread()) {
    appendAt(edit_, translatedLine(line), at);
    return;
  }
  bridge_.post(edit_, [edit = &edit_, line, at] { appendAt(*edit, translatedLine(line), at); });
}

void TPlainTextMemo::appendOperationLine(const std::string& line,
                                         const std::shared_ptr<const CallTrace>& calls) {
  const auto append = [edit = &edit_, line, calls, at = QDateTime::currentDateTime()] {
    appendAt(*edit, translatedLine(line), at);
    attachCalls(*edit, calls);
  };
  if (isGuiThread()) {
    append();
    return;
  }
  bridge_.post(edit_, append);
}

void TPlainTextMemo::appendLockTestLine(const LockTestEvent& event) {
  const std::string line = lockTestLine(event, windowWords);
  const QDateTime at = QDateTime::currentDateTime();
  const auto append = [edit = &edit_, line, at] {
    appendAt(*edit, QString::fromStdString(line), at);
  };
  if (isGuiThread()) {
    append();
    return;
  }
  // The conflict test stops at its next step once the program is ending.
  if (bridge_.ending()) throw EProgramEnding();
  bridge_.post(edit_, append);
}

QString timedLines(const QPlainTextEdit& edit) {
  QString text;
  for (QTextBlock block = edit.document()->firstBlock(); block.isValid(); block = block.next()) {
    // The empty document's one block is no line.
    if (block.text().isEmpty() && !block.next().isValid() && block == edit.document()->firstBlock())
      break;
    const QDateTime at = writtenAt(block);
    text += (at.isValid() ? at.toString(QLatin1String(clockFormat)) : QString()) +
            QLatin1Char('\t') + block.text() + QLatin1Char('\n');
  }
  return text;
}

}  // namespace kalvar
