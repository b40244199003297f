#include "ui/plaintextmemo.h"

#include <QDateTime>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBlockUserData>

#include "core/locktest.h"
#include "ui/guithread.h"
#include "ui/translation.h"

namespace kalvar {

namespace {

constexpr const char* clockFormat = "yyyy-MM-dd HH:mm:ss.zzz";

// When a line was written: with the line's block, so that it goes with it.
class TWrittenAt : public QTextBlockUserData {
 public:
  explicit TWrittenAt(QDateTime at) : at_(std::move(at)) {}
  const QDateTime& at() const noexcept { return at_; }

 private:
  QDateTime at_;
};

void appendAt(QPlainTextEdit& edit, const QString& line, const QDateTime& at) {
  edit.appendPlainText(line);
  // Owned by the document from here.
  edit.document()->lastBlock().setUserData(new TWrittenAt(at));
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
  // The time it was written, not the time it arrives.
  const QDateTime at = QDateTime::currentDateTime();
  if (isGuiThread()) {
    appendAt(edit_, translatedLine(line), at);
    return;
  }
  postToGuiThread(edit_, [edit = &edit_, line, at] { appendAt(*edit, translatedLine(line), at); });
}

void TPlainTextMemo::appendLockTestLine(const LockTestEvent& event) {
  const std::string line = lockTestLine(event, windowWords);
  const QDateTime at = QDateTime::currentDateTime();
  onGuiThread([&] { appendAt(edit_, QString::fromStdString(line), at); });
}

QString timedLines(const QPlainTextEdit& edit) {
  QString text;
  for (QTextBlock block = edit.document()->firstBlock(); block.isValid(); block = block.next()) {
    // The empty document's one block is no line.
    if (block.text().isEmpty() && !block.next().isValid() && block == edit.document()->firstBlock())
      break;
    const auto* written = dynamic_cast<const TWrittenAt*>(block.userData());
    text += (written ? written->at().toString(QLatin1String(clockFormat)) : QString()) +
            QLatin1Char('\t') + block.text() + QLatin1Char('\n');
  }
  return text;
}

}  // namespace kalvar
