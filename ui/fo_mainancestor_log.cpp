// The duration log kept: saved as a text file (Ctrl+S in the log, or its context menu) and
// copied whole, each line after the clock time it was written at.
#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <memory>

#include "ui/application.h"
#include "ui/calllist.h"
#include "ui/fo_mainancestor.h"
#include "ui/messagedialogs.h"
#include "ui/plaintextmemo.h"

namespace kalvar {

void TFoMainAncestor::createLogActions() {
  ActSaveLog =
      new QAction(QCoreApplication::translate("Kalvar", "&Uložit protokol…"), MeOpDuration);
  ActSaveLog->setObjectName(QStringLiteral("ActSaveLog"));
  ActSaveLog->setShortcut(QKeySequence::Save);
  // Where the log has the focus: no other control of the window saves anything.
  ActSaveLog->setShortcutContext(Qt::WidgetShortcut);
  MeOpDuration->addAction(ActSaveLog);
  connect(ActSaveLog, &QAction::triggered, this,
          [this] { showingExceptions([this] { saveLog(); }); });

  ActCopyLog =
      new QAction(QCoreApplication::translate("Kalvar", "Kopírovat &celý protokol"), MeOpDuration);
  ActCopyLog->setObjectName(QStringLiteral("ActCopyLog"));
  MeOpDuration->addAction(ActCopyLog);
  connect(ActCopyLog, &QAction::triggered, this,
          [this] { QGuiApplication::clipboard()->setText(timedLines(*MeOpDuration)); });

  // After the edit's own actions and the line's calls in the log's context menu.
  offerCallsInContextMenu(*MeOpDuration, {ActSaveLog, ActCopyLog});
}

void TFoMainAncestor::saveLog() {
  const QString suggested =
      QDir(QDir::homePath())
          .absoluteFilePath(
              QStringLiteral("kalvar-%1.txt")
                  .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
  const auto chosen = messageDialogs().chooseFileToSave(
      this, QCoreApplication::translate("Kalvar", "Uložit protokol"), suggested);
  if (!chosen) return;
  // Written whole or not at all: an earlier file of the name stays until the new one is there.
  QSaveFile file(*chosen);
  const QByteArray text = timedLines(*MeOpDuration).toUtf8();
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
    showError(this, QCoreApplication::translate("Kalvar", "Protokol se nepodařilo uložit do %1: %2")
                        .arg(QDir::toNativeSeparators(*chosen), file.errorString()));
}

}  // namespace kalvar
