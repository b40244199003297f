#include "ui/calllist.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBlockUserData>
#include <QVBoxLayout>

#include "odbc/diagnostics.h"
#include "ui/translation.h"

namespace kalvar {

namespace {

// What a line keeps beside its text: when it was written, and an operation's calls. The
// document owns it and frees it with the line.
struct KeptWithLine : public QTextBlockUserData {
  std::shared_ptr<const CallTrace> calls;
  QDateTime writtenAt;
};

KeptWithLine& keptWithLastLine(QPlainTextEdit& edit) {
  QTextBlock line = edit.document()->lastBlock();
  if (auto* kept = dynamic_cast<KeptWithLine*>(line.userData())) return *kept;
  auto* kept = new KeptWithLine;
  line.setUserData(kept);
  return *kept;
}

QString codeName(short rc) { return QString::fromStdString(returnCodeName(rc)); }

QString outcomeText(const CallRecord& call) {
  if (call.returnCodes.size() == 1) {
    const QString name = codeName(call.returnCodes.front().first);
    return call.count == 1 ? name : QCoreApplication::translate("Kalvar", "pokaždé %1").arg(name);
  }
  QStringList codes;
  for (const auto& [code, times] : call.returnCodes)
    codes << QStringLiteral("%1 × %2").arg(codeName(code)).arg(times);
  return codes.join(QStringLiteral(", "));
}

}  // namespace

void attachCalls(QPlainTextEdit& edit, std::shared_ptr<const CallTrace> calls) {
  if (!calls) return;
  keptWithLastLine(edit).calls = std::move(calls);
}

std::shared_ptr<const CallTrace> callsOf(const QTextBlock& line) {
  const auto* kept = dynamic_cast<const KeptWithLine*>(line.userData());
  return kept ? kept->calls : nullptr;
}

void stampLine(QPlainTextEdit& edit, const QDateTime& at) { keptWithLastLine(edit).writtenAt = at; }

QDateTime writtenAt(const QTextBlock& line) {
  const auto* kept = dynamic_cast<const KeptWithLine*>(line.userData());
  return kept ? kept->writtenAt : QDateTime();
}

QString callListText(const std::vector<CallRecord>& calls, std::uint64_t droppedCalls) {
  if (calls.empty())
    return QCoreApplication::translate("Kalvar", "Operace nevolala žádnou funkci ODBC.");
  QStringList lines;
  for (const CallRecord& call : calls) {
    QString line = QString::fromLatin1(call.function);
    if (!call.arguments.empty())
      line += QStringLiteral("(%1)").arg(QString::fromStdString(call.arguments));
    // "SQLExecute × 100000, all SQL_SUCCESS"; a single call "SQLFetch: SQL_NO_DATA".
    line += call.count > 1 ? QStringLiteral(" × %1, ").arg(call.count) : QStringLiteral(": ");
    line += outcomeText(call);
    lines << line;
    for (const DiagnosticRecord& record : call.records) {
      QString text =
          QStringLiteral("    [%1] %2")
              .arg(QString::fromStdString(record.state), QString::fromStdString(record.message));
      if (record.nativeError != 0)
        text += QCoreApplication::translate("Kalvar", " (nativní kód %1)").arg(record.nativeError);
      lines << text;
    }
  }
  if (droppedCalls > 0)
    lines << QCoreApplication::translate("Kalvar",
                                         "… a %1 dalších volání, která se už nezaznamenala")
                 .arg(droppedCalls);
  return lines.join(QLatin1Char('\n'));
}

void showCalls(QWidget& parent, const QString& line, const CallTrace& calls) {
  auto* window = new QDialog(&parent);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setObjectName(QStringLiteral("CallList"));
  window->setWindowTitle(QCoreApplication::translate("Kalvar", "Volání ODBC: %1").arg(line));
  auto* layout = new QVBoxLayout(window);
  auto* list = new QPlainTextEdit(window);
  list->setObjectName(QStringLiteral("CallListText"));
  list->setReadOnly(true);
  list->setLineWrapMode(QPlainTextEdit::NoWrap);
  list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  list->setPlainText(callListText(calls.calls(), calls.droppedCalls()));
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
  QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::close);
  layout->addWidget(buttons);
  window->resize(900, 400);
  window->show();
  list->setFocus();
}

void offerCallsInContextMenu(QPlainTextEdit& log, const QList<QAction*>& logActions) {
  log.setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(
      &log, &QWidget::customContextMenuRequested, &log, [edit = &log, logActions](QPoint at) {
        std::unique_ptr<QMenu> menu(edit->createStandardContextMenu(at));
        const QTextBlock line = edit->cursorForPosition(at).block();
        const std::shared_ptr<const CallTrace> calls = callsOf(line);
        if (calls) {
          auto* show =
              new QAction(QCoreApplication::translate("Kalvar", "&Volání ODBC…"), menu.get());
          QObject::connect(show, &QAction::triggered, edit, [edit, text = line.text(), calls] {
            showCalls(*edit->window(), text, *calls);
          });
          const auto first = menu->actions().value(0);
          menu->insertAction(first, show);
          menu->insertSeparator(first);
        }
        if (!logActions.isEmpty()) {
          menu->addSeparator();
          menu->addActions(logActions);
        }
        menu->setObjectName(QStringLiteral("MnLog"));
        menu->exec(edit->viewport()->mapToGlobal(at));
      });
}

}  // namespace kalvar
