#include "ui/plaintextmemo.h"

#include <QDateTime>
#include <QPlainTextEdit>
#include <QTextBlock>

#include "core/duration.h"
#include "core/locktest.h"
#include "core/messages.h"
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

// The line and the calls kept beside it (none for a line without), appended at once on the GUI
// thread and posted from any other.
void appendWithCalls(TGuiBridge& bridge, QPlainTextEdit& edit, const QString& line,
                     std::shared_ptr<const CallTrace> calls = nullptr) {
  // The time it was written, not the time it arrives.
  const auto append = [edit = &edit, line, calls = std::move(calls),
                       at = QDateTime::currentDateTime()] {
    appendAt(*edit, line, at);
    attachCalls(*edit, calls);
  };
  if (isGuiThread()) {
    append();
    return;
  }
  bridge.post(edit, append);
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
  // A known text is shown translated.
  appendWithCalls(bridge_, edit_, translated(line.c_str()));
}

// Worded on the operation's thread: the outcome's texts are the program's constants, and its
// record is copied into the line.
void TPlainTextMemo::appendOutcome(const TOperationOutcome& outcome) {
  appendWithCalls(bridge_, edit_, outcomeText(outcome), outcome.calls);
}

void TPlainTextMemo::appendFact(const TDriverFact& fact) {
  appendWithCalls(bridge_, edit_, factText(fact));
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
