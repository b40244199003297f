// The window as a user sees it: sizes, no clipped or overlapping text in this font (in Czech and
// in English), the tab order, and the focus entering a page from the bar.
#include <gmock/gmock.h>

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <QTranslator>

#include "core/messages.h"
#include "tests/support/testsupport.h"
#include "tests/ui/windowtest.h"
#include "ui/navigationbar.h"
#include "ui/translation.h"

namespace kalvar::test {
namespace {

using ::testing::ElementsAre;

TEST_F(WindowTest, WindowHasItsSizesAndNoTextIsClippedOrOverlapsInEitherLanguage) {
  useSqlite();
  for (const bool english : {false, true}) {
    SCOPED_TRACE(english ? "English" : "Czech");
    // The English texts are longer: they must fit the same places.
    QTranslator translator;
    if (english) {
      ASSERT_TRUE(translator.load(QStringLiteral(":/i18n/kalvar_en.qm")));
      QCoreApplication::installTranslator(&translator);
    }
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
    ASSERT_EQ(control<QLabel>("LblTypeDescr")->text(), translated(msgLockTestDescription2));

    // At the size the window opens with, and at the smallest it can be made.
    for (const QSize size : {QSize(800, 600), window().minimumSize()}) {
      SCOPED_TRACE(size.width());
      window().resize(size);
      ASSERT_EQ(window().size(), size);
      EXPECT_TRUE(window().rect().contains(pages->geometry()));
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
        // The page is whole inside the frame that shows it.
        EXPECT_TRUE(pages->contentsRect().contains(page->geometry())) << index;
      }
    }
    closeWindow();
    QCoreApplication::removeTranslator(&translator);
  }
}

// The connection string's frame shows on all four sides, also at the scale the test command runs
// this at once more (QT_SCALE_FACTOR=1.5), where the style's panel frame on the button face
// showed only in part.
TEST_F(WindowTest, TheConnectionStringsFrameShowsWhole) {
  useSqlite();
  openWindow();
  auto* memo = control<QPlainTextEdit>("MeConnStr");
  // What the screen shows, where there is one: the widget's own rendering draws the frame whole.
  QTest::qWait(200);
  const QPoint at = memo->mapTo(&window(), QPoint(0, 0));
  const QImage image =
      QGuiApplication::platformName() == "offscreen"
          ? memo->grab().toImage()
          : memo->screen()
                ->grabWindow(window().winId(), at.x(), at.y(), memo->width(), memo->height())
                .toImage();
  const int face = qGray(memo->palette().color(QPalette::Base).rgb());
  // A line darker than the face within the outermost three device pixels (a grab at 1.5 ends in
  // a row and a column half covered), at the side's middle.
  const auto lineAt = [&](QPoint start, QPoint inward) {
    for (int step = 0; step < 3; ++step) {
      const QPoint pixel = start + step * inward;
      if (qGray(image.pixel(pixel)) < face - 40) return true;
    }
    return false;
  };
  const int w = image.width();
  const int h = image.height();
  EXPECT_TRUE(lineAt({w / 2, 0}, {0, 1})) << "top";
  EXPECT_TRUE(lineAt({w / 2, h - 1}, {0, -1})) << "bottom";
  EXPECT_TRUE(lineAt({0, h / 2}, {1, 0})) << "left";
  EXPECT_TRUE(lineAt({w - 1, h / 2}, {-1, 0})) << "right";
}

// The grid as a user works with it: it takes the height the window gains, its columns widen by
// a drag on the header's edge, and a value too long for its column ends in "…" with the whole
// value in its tooltip.
TEST_F(WindowTest, TheGridGrowsItsColumnsWidenAndLongValuesShowWhole) {
  useSqlite();
  openWindow();
  clickItem(1);
  control<QPushButton>("BtnCreateTables")->click();
  control<QPushButton>("BtnGenData")->click();
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  const QString remark = QStringLiteral("Poznámka delší, než se vejde do sloupce");
  {
    RawConnection raw(sqliteConnectionString());
    ASSERT_TRUE(
        raw.execute("UPDATE tellers SET Remark = '" + remark.toStdString() + "' WHERE Tid = 1"))
        << raw.lastError;
  }
  control<QTabBar>("TCTables")->setCurrentIndex(1);
  auto* grid = control<QTableView>("SGData");
  ASSERT_EQ(grid->model()->rowCount(), 10);
  int row = -1;
  for (int r = 0; r < 10; ++r)
    if (arrivedCell(grid->model()->index(r, 3)) == remark) row = r;
  ASSERT_GE(row, 0);

  const auto tooltipAt = [&](int r, int column) {
    QToolTip::hideText();
    // It goes on a timer of its own.
    for (int i = 0; i < 100 && QToolTip::isVisible(); ++i) QTest::qWait(10);
    const QPoint at = grid->visualRect(grid->model()->index(r, column)).center();
    QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  EXPECT_EQ(tooltipAt(row, 3), remark);
  EXPECT_EQ(tooltipAt(row == 0 ? 1 : 0, 3), QString());  // "filler" fits: no tooltip

  // Dragged by the header's edge, the Remark column widens until the value fits.
  QHeaderView* header = grid->horizontalHeader();
  const int before = header->sectionSize(3);
  const int edge = header->sectionViewportPosition(3) + before - 1;
  const int y = header->height() / 2;
  QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
  QMouseEvent move(QEvent::MouseMove, QPointF(edge + 250, y),
                   header->viewport()->mapToGlobal(QPointF(edge + 250, y)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(header->viewport(), &move);
  QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 250, y));
  EXPECT_EQ(header->sectionSize(3), before + 250);
  EXPECT_EQ(tooltipAt(row, 3), QString());
  QToolTip::hideText();

  // 200 pixels more window: 200 more of grid, the log as it was.
  auto* log = control<QPlainTextEdit>("MeOpDuration");
  const int gridHeight = grid->height();
  const int logHeight = log->height();
  window().resize(window().width(), window().height() + 200);
  EXPECT_EQ(grid->height(), gridHeight + 200);
  EXPECT_EQ(log->height(), logHeight);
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
