// The window as a user sees it: sizes, no clipped or overlapping text in this font, the tab
// order, and the focus entering a page from the bar.
#include <gmock/gmock.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTest>

#include "core/messages.h"
#include "tests/ui/windowtest.h"
#include "ui/navigationbar.h"

namespace kalvar::test {
namespace {

using ::testing::ElementsAre;

TEST_F(WindowTest, WindowHasItsSizesAndNoTextIsClippedOrOverlaps) {
  useSqlite();
  openWindow();
  EXPECT_EQ(window().windowTitle(), "Kalvar");
  EXPECT_EQ(window().size(), QSize(800, 600));
  EXPECT_FALSE(window().windowIcon().isNull());
  auto* bar = control<TNavigationBar>("InBMain");
  auto* pages = control<QStackedWidget>("PCMain");
  EXPECT_EQ(bar->width(), 175);
  EXPECT_EQ(bar->height(), 600);
  EXPECT_EQ(pages->height(), 440);
  EXPECT_EQ(pages->minimumHeight(), 440);
  EXPECT_EQ(control<QSplitter>("Splitter1")->handleWidth(), 3);
  EXPECT_EQ(control<QPlainTextEdit>("MeOpDuration")->height(), 600 - 440 - 3);

  for (int i = 0; i < bar->count(); ++i)
    EXPECT_LE(bar->fontMetrics().horizontalAdvance(bar->item(i).caption), bar->width())
        << bar->item(i).caption.toStdString();

  // The longest texts the pages show: the second test type's description.
  clickItem(2);
  auto* type = control<QComboBox>("CBType");
  type->setFocus();
  QTest::keyClick(type, Qt::Key_Down);
  ASSERT_EQ(control<QLabel>("LblTypeDescr")->text(), QString::fromUtf8(msgLockTestDescription2));

  for (int index = 0; index < pages->count(); ++index) {
    pages->setCurrentIndex(index);
    QWidget* page = pages->widget(index);
    std::vector<QWidget*> shown;
    for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (child->isVisible()) shown.push_back(child);
    for (QWidget* widget : shown) {
      const std::string name = widget->objectName().toStdString();
      if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty()) {
        if (label->wordWrap()) {
          EXPECT_LE(label->heightForWidth(label->width()), label->height()) << name;
        } else {
          EXPECT_LE(label->sizeHint().width(), label->width()) << name;
          EXPECT_LE(label->sizeHint().height(), label->height()) << name;
        }
      } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        EXPECT_LE(button->sizeHint().width(), button->width()) << name;
      } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        EXPECT_LE(combo->sizeHint().width(), combo->width()) << name;
      }
      EXPECT_TRUE(page->rect().contains(widget->geometry())) << name;
    }
    for (std::size_t a = 0; a < shown.size(); ++a)
      for (std::size_t b = a + 1; b < shown.size(); ++b)
        EXPECT_FALSE(shown[a]->geometry().intersects(shown[b]->geometry()))
            << shown[a]->objectName().toStdString() << " overlaps "
            << shown[b]->objectName().toStdString();
  }
}

TEST_F(WindowTest, TabOrderAndTabbingIntoAPageRunsItsEnterHandler) {
  useSqlite();
  openWindow();
  window().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
  auto* bar = control<TNavigationBar>("InBMain");
  bar->setFocus();
  QStringList order;
  for (int i = 0; i < 6; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order.append(QApplication::focusWidget()->objectName());
  }
  EXPECT_THAT(order, ElementsAre("CBDrivers", "BtnTestConnectivity", "MeConnStr", "BtnEditConnStr",
                                 "MeOpDuration", "InBMain"));

  clickItem(3);
  ASSERT_EQ(loggedOperations().size(), 2);  // connected, read the facts
  bar->setFocus();
  QTest::keyClick(bar, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "MeInfo");
  // The focus entered the info page from outside: its facts are read again.
  EXPECT_THAT(loggedOperations(),
              ElementsAre(QString::fromUtf8(opConnect), QString::fromUtf8(opGetInfo),
                          QString::fromUtf8(opGetInfo)));
  // Leaving the page runs nothing; coming back from the log is an entry again.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "MeOpDuration");
  EXPECT_EQ(loggedOperations().size(), 3);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "MeInfo");
  EXPECT_EQ(loggedOperations().size(), 4);
}

}  // namespace
}  // namespace kalvar::test
