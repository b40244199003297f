// The data page: the four table buttons, the table tabs with the record count, and the grid,
// whose rows the worker fetches block by block while the window goes on answering.
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QTabBar>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/dbconst.h"
#include "core/messages.h"
#include "ui/application.h"
#include "ui/designpage.h"
#include "ui/fo_mainancestor.h"
#include "ui/guibridge.h"
#include "ui/hourglass.h"
#include "ui/messagedialogs.h"
#include "ui/named.h"
#include "ui/navigationbar.h"
#include "ui/progressrelay.h"
#include "ui/tablegrid.h"
#include "ui/translation.h"

namespace kalvar {

void TFoMainAncestor::createDataPage() {
  TSData = named(new TDesignPage(PCMain), "TSData");
  PCMain->addWidget(TSData);

  Label4 = named(new QLabel(QCoreApplication::translate(
                                "Kalvar",
                                "Zde můžete vytvářet a mazat tabulky, naplnit je zkušebními daty "
                                "nebo naopak vyprázdnit a prohlížet si jejich obsah. Pokud "
                                "existují tabulky, zobrazí se mřížka se záložkami pro každou "
                                "tabulku. Přepínáním záložek se bude zobrazovat obsah příslušné "
                                "tabulky."),
                            TSData),
                 "Label4");
  Label4->setWordWrap(true);
  Label4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Three lines of this font in either language: the line below it holds the tables' rows.
  TSData->place(Label4, {8, 8, 593, 41});

  const auto button = [this](const char* name, const char* caption, const QRect& design) {
    auto* created = named(new QPushButton(translated(caption), TSData), name);
    TSData->place(created, design);
    return created;
  };
  BtnCreateTables = button("BtnCreateTables", QT_TRANSLATE_NOOP("Kalvar", "&Vytvoření tabulek"),
                           {8, 64, 144, 35});
  // This font needs 159 pixels for the caption: the button is 15 wider, and the two right of it,
  // whose captions need far less, give up 8 and 7 so that the row still ends at 602.
  BtnGenData = button("BtnGenData", QT_TRANSLATE_NOOP("Kalvar", "&Generování zkušebních dat"),
                      {158, 64, 159, 35});
  BtnClearData = button("BtnClearData", QT_TRANSLATE_NOOP("Kalvar", "Vy&prázdnění tabulek"),
                        {323, 64, 137, 35});
  BtnDropTables =
      button("BtnDropTables", QT_TRANSLATE_NOOP("Kalvar", "&Smazání tabulek"), {466, 64, 136, 35});

  // Between the buttons and the tabs, where nothing else stands.
  PBGenData = named(new QProgressBar(TSData), "PBGenData");
  PBGenData->setTextVisible(false);
  TSData->place(PBGenData, {8, 102, 594, 8}, Qt::RightEdge);
  PBGenData->hide();

  TCTables = named(new QTabBar(TSData), "TCTables");
  TCTables->setExpanding(false);
  TCTables->setDrawBase(false);
  for (const char* caption : {"&Branches", "&Tellers", "&Accounts", "&History"})
    TCTables->addTab(QString::fromLatin1(caption));
  TCTables->setCurrentIndex(0);
  const QSize tabs = TCTables->sizeHint();
  // The tab control's rectangle 0, 112, 609, 318: the tabs and the count in its first row, the
  // grid in the rest, growing with the page.
  TSData->place(TCTables, {0, 112, tabs.width(), tabs.height()});
  LblCount = named(new QLabel(QStringLiteral("# Count"), TSData), "LblCount");
  LblCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  const int countLeft = tabs.width() + 8;
  TSData->place(LblCount, {countLeft, 112, 608 - countLeft, tabs.height()}, Qt::RightEdge);
  // Under the page's text, over the buttons, where one line fits: the tab row has no room for
  // four tables' counts beside the tabs and the count.
  LblRows = named(new QLabel(TSData), "LblRows");
  LblRows->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  LblRows->setToolTip(
      QCoreApplication::translate("Kalvar", "Počet řádků v každé testovací tabulce"));
  TSData->place(LblRows, {8, 50, 593, 13});

  SGData = named(new TTableGrid(TSData), "SGData");
  SGDataModel = new TTableGridModel(
      [this](int column, int row) {
        // A diagnostics box the cell asks for opens after the view's call, not inside it.
        const TGuiBridge::DeferredBoxes deferred(bridge_);
        return SGDataDrawCell(column, row);
      },
      SGData);
  SGData->setModel(SGDataModel);
  TSData->place(SGData, {0, 112 + tabs.height(), 609, 318 - tabs.height()},
                Qt::RightEdge | Qt::BottomEdge);

  const auto clicked = [this](QPushButton* source, void (TFoMainAncestor::*handler)()) {
    connect(source, &QPushButton::clicked, this, [this, handler] {
      const TQtOwnerWindow::OneAction action(ownerWindow_);
      showingExceptions([this, handler] { (this->*handler)(); });
    });
  };
  clicked(BtnCreateTables, &TFoMainAncestor::BtnCreateTablesClick);
  clicked(BtnGenData, &TFoMainAncestor::BtnGenDataClick);
  clicked(BtnClearData, &TFoMainAncestor::BtnClearDataClick);
  clicked(BtnDropTables, &TFoMainAncestor::BtnDropTablesClick);
  // The tab bar tells of a change only after it: the tab left is released first all the same,
  // and the change goes on whatever the release reported.
  connect(TCTables, &QTabBar::currentChanged, this, [this](int index) {
    const TQtOwnerWindow::OneAction action(ownerWindow_);
    showingExceptions([this] { TCTablesChanging(tablesTab_); });
    tablesTab_ = index;
    showingExceptions([this] { TCTablesChange(); });
  });
}

void TFoMainAncestor::setTablesVisible(bool visible) {
  TCTables->setVisible(visible);
  LblCount->setVisible(visible);
  LblRows->setVisible(visible);
  SGData->setVisible(visible);
}

void TFoMainAncestor::TSDataEnter() {
  TSCommunicatorEnter();
  if (!communicator_ || !communicator_->isConnected()) return;
  const TOverrideCursor hourglass;
  TCommunicator& c = *communicator_;
  const auto table = static_cast<std::uint8_t>(TCTables->currentIndex());
  // One operation: the buttons' questions, then the selected table, shown as they answered.
  const auto [buttons, shape] = bridge_.run([&] {
    const DataButtons asked = askDataButtons(c);
    return std::pair{asked, prepareTable(c, table, asked.tables, asked)};
  });
  showDataButtons(buttons);
  showTable(shape);
}

TFoMainAncestor::DataButtons TFoMainAncestor::askDataButtons(TCommunicator& c) {
  // Asked in this order, each of them every time. A question the data source could not answer
  // shows why (right after it: the next question replaces what it kept), and nothing is
  // enabled on an answer not known: tables not known to exist are not known to be missing.
  const auto ask = [&](bool (TCommunicator::*question)(), bool& known) {
    const bool answer = (c.*question)();
    known = c.lastOutcome().result != OperationResult::unknown;
    if (!known) c.reportErrors();
    return answer;
  };
  bool tablesKnown = true;
  bool dataKnown = true;
  bool readOnlyKnown = true;
  const bool tables = ask(&TCommunicator::tablesExist, tablesKnown);
  const bool hasData = ask(&TCommunicator::dataExist, dataKnown);
  const bool readOnly = ask(&TCommunicator::isReadOnly, readOnlyKnown);
  const bool writable = readOnlyKnown && !readOnly;
  const bool noTables = tablesKnown && !tables;
  DataButtons buttons;
  // The capability questions only where their answer matters.
  buttons.create = writable && noTables && c.canCreateTables();
  buttons.generate = writable && tables && dataKnown && !hasData;
  buttons.clear = writable && tables && dataKnown && hasData;
  buttons.drop = writable && tables && c.canDropTables();
  buttons.tables = tables;
  buttons.noTables = noTables;
  // Every table's rows: a fill ended half way leaves some full, some empty. A table that cannot
  // be counted shows as such; its records wait for the next failure that is reported.
  if (tables) {
    std::array<long long, 4> rows{};
    c.countRows(rows);
    buttons.rows = rows;
  }
  return buttons;
}

void TFoMainAncestor::showDataButtons(const DataButtons& buttons) {
  // A control that is disabled or hidden while it has the focus hands it on along the tab
  // order, to whatever is enabled after it: after a fill that was "Smazání tabulek", where the
  // next Space would drop the tables. The focus moved so goes to a control of the page that
  // destroys nothing; that is no new entry.
  QWidget* focused = focusWidget();
  const bool focusInPage = TSData->isAncestorOf(focused);
  const QScopedValueRollback keepFocus(choosingItem_, true);
  BtnCreateTables->setEnabled(buttons.create);
  BtnGenData->setEnabled(buttons.generate);
  BtnClearData->setEnabled(buttons.clear);
  BtnDropTables->setEnabled(buttons.drop);
  setTablesVisible(buttons.tables);
  if (buttons.rows) {
    QStringList counted;
    for (std::size_t table = 0; table < buttons.rows->size(); ++table)
      counted.append(QStringLiteral("%1 %2").arg(QString::fromLatin1(testSchema[table].name),
                                                 (*buttons.rows)[table] < 0
                                                     ? QStringLiteral("?")
                                                     : QString::number((*buttons.rows)[table])));
    LblRows->setText(QCoreApplication::translate("Kalvar", "Řádků v tabulkách: %1")
                         .arg(counted.join(QStringLiteral(" · "))));
  } else {
    LblRows->clear();
  }
  if (focusInPage && PCMain->currentWidget() == TSData && focusWidget() != focused)
    harmlessControl()->setFocus(Qt::OtherFocusReason);
}

QWidget* TFoMainAncestor::harmlessControl() const {
  for (QWidget* control :
       std::initializer_list<QWidget*>{BtnCreateTables, BtnGenData, SGData, TCTables})
    if (control->isVisibleTo(TSData) && control->isEnabled()) return control;
  return InBMain;
}

std::array<QPushButton*, 4> TFoMainAncestor::tableButtons() const {
  return {BtnCreateTables, BtnGenData, BtnClearData, BtnDropTables};
}

void TFoMainAncestor::disableTableButtons() {
  // Clicks on them are dropped while an operation runs. The one with the focus hands it on
  // along the tab order as it is disabled, out of the page maybe: neither that move nor the
  // one back after is an entry into the page.
  const QScopedValueRollback keepFocus(choosingItem_, true);
  QWidget* focused = focusWidget();
  focusedTableButton_ = nullptr;
  const auto buttons = tableButtons();
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    tableButtonsEnabled_[i] = buttons[i]->isEnabled();
    if (buttons[i] == focused) focusedTableButton_ = buttons[i];
    buttons[i]->setEnabled(false);
  }
}

void TFoMainAncestor::restoreTableButtons() {
  // As they were: the handler enables them as the operation answered, after this.
  const QScopedValueRollback keepFocus(choosingItem_, true);
  const auto buttons = tableButtons();
  for (std::size_t i = 0; i < buttons.size(); ++i) buttons[i]->setEnabled(tableButtonsEnabled_[i]);
  if (focusedTableButton_ && focusedTableButton_->isEnabled() && focusedTableButton_->isVisible())
    focusedTableButton_->setFocus(Qt::OtherFocusReason);
  focusedTableButton_ = nullptr;
}

void TFoMainAncestor::runTableOperation(bool (TCommunicator::*operation)(), const char* success,
                                        QProgressBar* progressBar) {
  const TOverrideCursor hourglass;
  if (!communicator_) return;
  TCommunicator& c = *communicator_;
  const auto table = static_cast<std::uint8_t>(TCTables->currentIndex());
  const bool tablesShown = !TCTables->isHidden();
  struct Outcome {
    std::optional<DataButtons> buttons;
    TableShape shape;
  };
  // One operation: the button's, its failure reported, then what the page shows after it.
  Outcome outcome;
  {
    std::optional<TProgressRelay> progress;
    if (progressBar) progress.emplace(*progressBar, c, bridge_);
    outcome = bridge_.run([&] {
      Outcome ran;
      const bool done = (c.*operation)();
      if (progress) progress->fillEnded();
      // The box in its place among the diagnostics that follow, all shown after the operation.
      if (done)
        bridge_.post([this, success] { showInformation(this, translated(success)); });
      else
        c.reportErrors();
      if (c.isConnected()) ran.buttons = askDataButtons(c);
      ran.shape =
          prepareTable(c, table, ran.buttons ? ran.buttons->tables : tablesShown, ran.buttons);
      return ran;
    });
  }
  if (outcome.buttons) showDataButtons(*outcome.buttons);
  showTable(outcome.shape);
}

void TFoMainAncestor::BtnCreateTablesClick() {
  runTableOperation(&TCommunicator::createTables, msgTablesCreated);
}

void TFoMainAncestor::BtnGenDataClick() {
  runTableOperation(&TCommunicator::generateData, msgTablesFilled, PBGenData);
}

void TFoMainAncestor::BtnClearDataClick() {
  runTableOperation(&TCommunicator::clearData, msgTablesCleared);
}

void TFoMainAncestor::BtnDropTablesClick() {
  runTableOperation(&TCommunicator::dropTables, msgTablesDropped);
}

void TFoMainAncestor::TCTablesChange() {
  const TOverrideCursor hourglass;
  if (!communicator_) return;
  TCommunicator& c = *communicator_;
  const auto table = static_cast<std::uint8_t>(TCTables->currentIndex());
  const bool tablesShown = !TCTables->isHidden();
  showTable(bridge_.run([&] { return prepareTable(c, table, tablesShown); }));
}

TFoMainAncestor::TableShape TFoMainAncestor::prepareTable(
    TCommunicator& c, std::uint8_t table, bool tablesShown,
    const std::optional<DataButtons>& buttons) {
  TableShape shape;
  // A prepare of a table the data source has just said is not there would only log a failure
  // that neither the user nor the driver made.
  if (buttons && buttons->noTables) return shape;
  shape.prepared = c.prepareTableForBrowsing(table, shape.columns, shape.rows);
  // Tables shown that are gone or cannot be read: the failure is shown and the buttons are
  // asked anew. With the tables hidden the failure is no news: there are none (and a box would
  // say so on every visit), or why they are not known has been shown.
  if (!shape.prepared && tablesShown) {
    c.reportErrors();
    if (c.isConnected()) shape.buttons = askDataButtons(c);
  }
  return shape;
}

void TFoMainAncestor::showTable(const TableShape& shape) {
  dropGridRows();
  if (!shape.prepared) {
    // No table shown rather than the one before, and no count.
    gridShowsTable_ = false;
    LblCount->clear();
    SGDataModel->setGridSize(2, 2);
    if (shape.buttons) showDataButtons(*shape.buttons);
    return;
  }
  gridShowsTable_ = true;
  LblCount->setText(QStringLiteral("# %1").arg(shape.rows - 1));
  // The fixed column needs one more beside it; a table without records shows its header row
  // alone, with no numbered empty row beside "# 0".
  SGDataModel->setGridSize(std::max(shape.columns, 2), std::max(shape.rows, 1));
}

void TFoMainAncestor::TCTablesChanging(int leftTab) {
  const TOverrideCursor hourglass;
  if (!communicator_ || !communicator_->isTablePrepared()) return;
  TCommunicator& c = *communicator_;
  bridge_.run([&] {
    if (!c.unprepareTableForBrowsing(static_cast<std::uint8_t>(leftTab))) c.reportErrors();
  });
  dropGridRows();
}

std::optional<QString> TFoMainAncestor::SGDataDrawCell(int column, int row) {
  assertGuiThread();
  if (bridge_.busy()) return gridSnapshot_.text(column, row);
  if (!communicator_ || !communicator_->isTablePrepared() || !gridShowsTable_) return QString();
  // The fixed row and column as the communicator answers them, without asking it: a block fetch
  // may have it now.
  if (column == 0) return row == 0 ? QString() : QString::number(row);
  if (row == 0) {
    const char* header = tableColumnName(communicator_->preparedTable(), column);
    return QString::fromLatin1(header ? header : "Unknown");
  }
  if (row < 0 || row > communicator_->preparedRowCount()) return QString();
  if (const QStringList* texts = gridBlocks_.row(row)) return texts->value(column - 1);
  gridBlocks_.ask(row, SGData->painting());
  scheduleBlockFetch();
  return std::nullopt;
}

void TFoMainAncestor::dropGridRows() {
  // A block on its way is dropped when it comes.
  gridBlocks_.clear();
}

void TFoMainAncestor::scheduleBlockFetch() {
  // After the paint or the handler that asked: one look at what the view still wants.
  if (blockFetchScheduled_) return;
  blockFetchScheduled_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        blockFetchScheduled_ = false;
        startBlockFetch();
      },
      Qt::QueuedConnection);
}

void TFoMainAncestor::startBlockFetch() {
  // An operation running or a fetch on its way: their end asks again.
  if (bridge_.busy() || bridge_.backgroundRunning() || bridge_.ending()) return;
  if (!communicator_ || !communicator_->isTablePrepared() || !gridShowsTable_) return;
  const auto [first, last] = SGData->rowsInView();
  const std::optional<int> row = gridBlocks_.next(first, last);
  if (!row) return;
  TCommunicator* c = communicator_.get();
  const std::uint64_t generation = gridBlocks_.generation();
  auto block = std::make_shared<std::vector<std::vector<std::string>>>();
  bridge_.startBackground(
      [c, block, row = *row] {
        try {
          *block = c->getRowsData(row);
        } catch (...) {
          // Not connected after all; the rows show empty rather than being asked for again.
          block->clear();
        }
      },
      [this, block, generation, row = *row] {
        std::vector<QStringList> rows;
        for (const auto& texts : *block) {
          QStringList& shown = rows.emplace_back();
          for (const std::string& text : texts) shown.append(QString::fromStdString(text));
        }
        if (rows.empty()) rows.emplace_back();
        const int count = static_cast<int>(rows.size());
        if (gridBlocks_.store(generation, row, std::move(rows)))
          SGDataModel->cellsArrived(row, row + count - 1);
        scheduleBlockFetch();
      });
}

}  // namespace kalvar
