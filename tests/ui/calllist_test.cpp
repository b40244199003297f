// The log's context menu offers the ODBC calls behind an operation's line and shows them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>

#include "tests/ui/windowtest.h"

namespace kalvar::test {
namespace {

using ::testing::HasSubstr;

// Opens the log's context menu on line and picks the action whose text is wanted; returns the
// texts of the menu's actions.
QStringList pickFromContextMenu(QPlainTextEdit& log, int line, const QString& wanted) {
  QStringList offered;
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions()) {
      offered << action->text();
      if (action->text() == wanted) chosen = action;
    }
    if (chosen) chosen->trigger();
    menu->close();
  });
  const QTextBlock block = log.document()->findBlockByNumber(line);
  QTextCursor cursor(block);
  const QPoint at = log.cursorRect(cursor).center();
  emit log.customContextMenuRequested(at);
  return offered;
}

TEST_F(WindowTest, TheLogsContextMenuShowsTheCallsBehindALine) {
  useSqlite();
  openWindow();
  control<QPushButton>("BtnTestConnectivity")->click();
  auto* log = control<QPlainTextEdit>("MeOpDuration");
  ASSERT_GE(log->blockCount(), 2);
  const QString callsAction = QString::fromUtf8("&Volání ODBC…");
  const QStringList offered = pickFromContextMenu(*log, 0, callsAction);
  EXPECT_TRUE(offered.contains(callsAction)) << offered.join(QStringLiteral(" | ")).toStdString();

  const auto shown = window().findChildren<QDialog*>(QStringLiteral("CallList"));
  ASSERT_EQ(shown.size(), 1);
  EXPECT_THAT(shown[0]->windowTitle().toStdString(),
              HasSubstr(log->document()->firstBlock().text().toStdString()));
  auto* list = shown[0]->findChild<QPlainTextEdit*>(QStringLiteral("CallListText"));
  ASSERT_NE(list, nullptr);
  const std::string text = list->toPlainText().toStdString();
  EXPECT_THAT(text, HasSubstr("SQLAllocHandle(SQL_HANDLE_ENV): SQL_SUCCESS"));
  EXPECT_THAT(text, HasSubstr("SQLDriverConnect("));
  // The disconnect's line has its own calls, not the connect's.
  shown[0]->close();
  pickFromContextMenu(*log, 1, callsAction);
  const auto second = window().findChildren<QDialog*>(QStringLiteral("CallList"));
  ASSERT_FALSE(second.isEmpty());
  const std::string disconnect = second.back()
                                     ->findChild<QPlainTextEdit*>(QStringLiteral("CallListText"))
                                     ->toPlainText()
                                     .toStdString();
  EXPECT_THAT(disconnect, HasSubstr("SQLDisconnect: SQL_SUCCESS"));
  EXPECT_THAT(disconnect, ::testing::Not(HasSubstr("SQLDriverConnect")));
}

}  // namespace
}  // namespace kalvar::test
