#include "ui/plaintextmemo.h"

#include <QDateTime>
#include <QPlainTextEdit>
#include <QTextBlock>

#include "core/duration.h"
#include "core/locktest.h"
#include "core/messages.h"
#include "ui/calllist.h"
#include "ui/guithread.h"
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
  postToGuiThread(edit_, [edit = &edit_] { edit->clear(); });
}

void TPlainTextMemo::appendLine(const std::string& line) {
  // The time it was written, not the time it arrives. A known text is shown translated.
  const QDateTime at = QDateTime::currentDateTime();
  if (isGuiThread()) {
    appendAt(edit_, translated(line.c_str()), at);
    return;
  }
  postToGuiThread(edit_,
                  [edit = &edit_, line, at] { appendAt(*edit, translated(line.c_str()), at); });
}

void TPlainTextMemo::appendOutcome(const TOperationOutcome& outcome) {
  // Worded here, on the operation's thread: the outcome's texts are the program's constants and
  // its records are copied into the line.
  const auto append = [edit = &edit_, line = outcomeText(outcome), calls = outcome.calls,
                       at = QDateTime::currentDateTime()] {
    appendAt(*edit, line, at);
    attachCalls(*edit, calls);
  };
  if (isGuiThread()) {
    append();
    return;
  }
  postToGuiThread(edit_, append);
}

void TPlainTextMemo::appendFact(const TDriverFact& fact) {
  const QString line = factText(fact);
  const QDateTime at = QDateTime::currentDateTime();
  if (isGuiThread()) {
    appendAt(edit_, line, at);
    return;
  }
  postToGuiThread(edit_, [edit = &edit_, line, at] { appendAt(*edit, line, at); });
}

void TPlainTextMemo::appendLockTestLine(const LockTestEvent& event) {
  const std::string line = lockTestLine(event, windowWords);
  const QDateTime at = QDateTime::currentDateTime();
  onGuiThread([&] { appendAt(edit_, QString::fromStdString(line), at); });
}

QString outcomeText(const TOperationOutcome& outcome) {
  QString line = translated(outcome.operation) + QStringLiteral(": ") +
                 QString::fromStdString(formatDuration(outcome.seconds / 86'400)) +
                 (*outcome.mark ? translated(outcome.mark) : QString());
  if (outcome.cause) {
    line += QString::fromUtf8(logCauseSeparator) + translated(outcome.cause);
    if (!outcome.records.empty())
      line += QStringLiteral(": ") + QString::fromStdString(recordLine(outcome.records.front()));
  }
  return line;
}

QString factText(const TDriverFact& fact) {
  return translated(fact.label) + QStringLiteral(": ") +
         (fact.known ? QString::fromStdString(fact.value) : translated(msgInfoFailed));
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
