// The main window, knowing no particular database layer: the navigation bar, five pages, the
// duration log, the settings file, and the working communicator that is made, connected,
// disconnected and destroyed as the user moves from page to page.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/communicator.h"
#include "platform/settingsfile.h"
#include "ui/gridblocks.h"
#include "ui/gridsnapshot.h"
#include "ui/guibridge.h"
#include "ui/plaintextmemo.h"
#include "ui/qtownerwindow.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTabBar;

namespace kalvar {

class TConformancePage;
class TDesignPage;
class TNavigationBar;
class TTableGrid;
class TTableGridModel;

class TFoMainAncestor : public QWidget {
 public:
  // Page indexes, also the tags of the navigation items.
  enum Page {
    pageMain = 0,
    pageData = 1,
    pageRecordLock = 2,
    pageInfo = 3,
    pageAbout = 4,
    pageConformance = 5
  };

  explicit TFoMainAncestor(QWidget* parent = nullptr);
  ~TFoMainAncestor() override;

  // The communicator the window works with between page visits; null when there is none.
  const TCommunicator* workingCommunicator() const noexcept { return communicator_.get(); }
  // The rows of the grid that have come from the data source.
  const TGridBlocks& gridRows() const noexcept { return gridBlocks_; }

 protected:
  // A new communicator, not yet connected; the caller owns it.
  virtual std::unique_ptr<TCommunicator> createCommunicator() = 0;
  virtual void loadSettings() = 0;
  virtual void saveSettings() = 0;
  // Takes over what a communicator that has just connected changed in the connection.
  virtual void updateConnectionSettings(TCommunicator* communicator) = 0;

  // The window-created handler; the derived window runs its own once it is constructed.
  virtual void FormCreate();
  void FormDestroy();
  void InBMainItemClick(int panel, int item);
  void InBMainKeyDown(int key);
  void TSMainEnter();
  void TSCommunicatorEnter();
  void TSDataEnter();
  void BtnCreateTablesClick();
  void BtnGenDataClick();
  void BtnClearDataClick();
  void BtnDropTablesClick();
  // Prepares the table of the selected tab and sizes the grid to it.
  void TCTablesChange();
  // Before the selected tab changes: releases the table of the tab being left.
  void TCTablesChanging(int leftTab);
  // The text the grid draws in a cell (grid coordinates): nothing without a prepared table,
  // none for a row whose block has not come yet (it is fetched off the GUI thread).
  std::optional<QString> SGDataDrawCell(int column, int row);
  void BtnTestConnectivityClick();
  // Connects temporary, takes over what the connect changed and disconnects it again; the boxes
  // tell the user how it went. True when it connected.
  bool testConnection(std::unique_ptr<TCommunicator> temporary);
  // The text of the box after communicator failed to connect; message is the generic one.
  virtual QString connectFailureMessage(TCommunicator& communicator, const char* message);
  void TSRecordLockEnter();
  void CBTypeChange();
  void TSInfoEnter();

  TNavigationBar* InBMain;
  QWidget* PnlMain;
  QStackedWidget* PCMain;
  QSplitter* Splitter1;
  QPlainTextEdit* MeOpDuration;
  // The log's: saved as a text file (Ctrl+S in it) and copied whole, with each line's clock time.
  QAction* ActSaveLog;
  QAction* ActCopyLog;

  TDesignPage* TSMain;
  QLabel* Label5;
  QLabel* Label8;
  QLabel* LblDriver;
  QComboBox* CBDrivers;
  QPushButton* BtnTestConnectivity;
  QLabel* LblConnStr;
  QPlainTextEdit* MeConnStr;
  QLineEdit* EdConnStr;

  TDesignPage* TSData;
  QLabel* Label4;
  QPushButton* BtnCreateTables;
  QPushButton* BtnGenData;
  QPushButton* BtnClearData;
  QPushButton* BtnDropTables;
  // Shown only while the sample data is being written.
  QProgressBar* PBGenData;
  // The tab control: the tabs, LblCount in their row and the one grid below them.
  QTabBar* TCTables;
  QLabel* LblCount;
  // Beside the tabs: the rows of every table, so that a half-filled schema shows as such.
  QLabel* LblRows;
  TTableGrid* SGData;
  TTableGridModel* SGDataModel;

  TDesignPage* TSRecordLock;
  QLabel* Label6;
  QLabel* LblType;
  QComboBox* CBType;
  QLabel* LblTypeDescr;
  QPushButton* BtnStartCR;
  QLabel* Label7;
  QPlainTextEdit* MeCRProgress;

  TDesignPage* TSInfo;
  QLabel* Label10;
  QPlainTextEdit* MeInfo;

  // The battery of conformance checks, run by kalvar-report in a process of its own.
  TConformancePage* TSConformance;

  TDesignPage* TSAbout;
  QLabel* Label3;
  QLabel* Label1;
  QLabel* Label2;

  // Every communicator call the window makes goes through it: the operations, and between them
  // the grid's block fetches, which the GUI thread does not wait for; and what the worker sends
  // the window. The grid paints from gridBlocks_ between operations and from gridSnapshot_
  // during one.
  TGuiBridge bridge_{*this};
  // What communicators are given: callable from the worker as well.
  TQtOwnerWindow ownerWindow_{*this, bridge_};
  std::unique_ptr<TPlainTextMemo> durationLog_;
  std::unique_ptr<TPlainTextMemo> progressMemo_;
  std::unique_ptr<TPlainTextMemo> infoMemo_;
  std::unique_ptr<TSettingsFile> settingsFile_;
  TGridSnapshot gridSnapshot_;
  TGridBlocks gridBlocks_;
  // Declared last, so destroyed first: a communicator writes into the memos until it is gone.
  std::unique_ptr<TCommunicator> communicator_;

  // Shows the text of EdConnStr in MeConnStr, every password masked.
  void showConnectionString();

 private:
  void createControls();
  void createLogActions();
  // Asks for a file through the file chooser and writes the log into it.
  void saveLog();
  void createMainPage();
  void createDataPage();
  // The pattern of the four table buttons; progressBar, when given, shows the rows written while
  // the operation runs.
  void runTableOperation(bool (TCommunicator::*operation)(), const char* success,
                         QProgressBar* progressBar = nullptr);
  void setTablesVisible(bool visible);
  // The grid's rows are read anew: the table was prepared or released, or its data changed.
  void dropGridRows();
  // Soon, once the communicator is free: fetches the next block the grid wants.
  void scheduleBlockFetch();
  void startBlockFetch();
  bool blockFetchScheduled_ = false;

  // What the data page shows, as the communicator answered on the operation's thread: the
  // table buttons enabled, and whether the tables are shown.
  struct DataButtons {
    bool create = false;
    bool generate = false;
    bool clear = false;
    bool drop = false;
    bool tables = false;
    // The data source answered that there are none: no table to prepare.
    bool noTables = false;
    // With tables: the rows of each, -1 for one that could not be counted.
    std::optional<std::array<long long, 4>> rows;
  };
  // The table of the selected tab as prepared.
  struct TableShape {
    bool prepared = false;
    int columns = 0;
    int rows = 0;
    // The prepare failed with the tables shown: the buttons asked anew after it.
    std::optional<DataButtons> buttons;
  };
  // Inside an operation: the questions behind the table buttons, each in its turn.
  static DataButtons askDataButtons(TCommunicator& c);
  // Inside an operation: prepares table; a failure with the tables shown is reported and the
  // buttons are asked anew. Nothing is prepared where buttons say there are no tables.
  static TableShape prepareTable(TCommunicator& c, std::uint8_t table, bool tablesShown,
                                 const std::optional<DataButtons>& buttons = std::nullopt);
  // On the GUI thread: enables the table buttons and shows the tables as answered; a focus that
  // this moves goes to harmlessControl.
  void showDataButtons(const DataButtons& buttons);
  // The data page's first control that destroys nothing and can take the focus, of "Vytvoření
  // tabulek", "Generování zkušebních dat", the grid and the tabs; the bar when none can.
  QWidget* harmlessControl() const;
  // On the GUI thread: sizes the grid to the table, or shows none.
  void showTable(const TableShape& shape);
  // Before and after each operation: the table buttons drawn disabled while it runs, as they
  // act, and given back their state and the focus they had.
  void disableTableButtons();
  void restoreTableButtons();
  std::array<QPushButton*, 4> tableButtons() const;
  void createRecordLockPage();
  void createInfoPage();
  void createAboutPage();
  void setTabOrder();

  void enterPage(int index);
  // Gives the focus to the shown page's first control that can take it, or to the bar.
  void focusFirstControl();
  // Runs the enter handler of the page shown when the focus moves into it from elsewhere in the
  // window (the bar, the log) by the keyboard or the mouse.
  void focusMoved(QWidget* from, QWidget* to);

  // Set while choosing an item moves the focus itself and runs the enter handler directly.
  bool choosingItem_ = false;
  // The tab whose table TCTablesChange prepared: the tab bar reports a change only once the new
  // tab is selected, and the one being left is released first.
  int tablesTab_ = 0;
  // False after a prepare that failed: the grid then draws no cell, of that table or the one
  // before.
  bool gridShowsTable_ = true;
  // The table buttons' states before the operation running, and the one that had the focus.
  std::array<bool, 4> tableButtonsEnabled_{};
  QPushButton* focusedTableButton_ = nullptr;
  QMetaObject::Connection focusConnection_;
};

}  // namespace kalvar
