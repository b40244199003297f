#include "ui/fo_mainancestor.h"
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include "core/connectionstring.h"
#include "core/messages.h"
#include "ui/application.h"
#include "ui/calllist.h"
#include "ui/conformancepage.h"
#include "ui/designpage.h"
#include "ui/hourglass.h"
#include "ui/images.h"
#include "ui/messagedialogs.h"
#include "ui/named.h"
#include "ui/navigationbar.h"
#include "ui/tablegrid.h"
#include "ui/translation.h"

namespace kalvar {

namespace {

QLabel* wrappedLabel(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

QPlainTextEdit* memo(QWidget* parent, const char* name) {
  auto* edit = new QPlainTextEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setReadOnly(true);
  // Read-only, yet the caret shows where the focus is, and the keys select and copy.
  edit->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit->setTabChangesFocus(true);
  return edit;
}

}  // namespace

TFoMainAncestor::TFoMainAncestor(QWidget* parent) : QWidget(parent) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(11);
  setFont(font);
  createControls();
  durationLog_ = std::make_unique<TPlainTextMemo>(*MeOpDuration, bridge_);
  progressMemo_ = std::make_unique<TPlainTextMemo>(*MeCRProgress, bridge_);
  infoMemo_ = std::make_unique<TPlainTextMemo>(*MeInfo, bridge_);
  bridge_.setStartHook([this] {
    gridSnapshot_.take(*SGData);
    disableTableButtons();
  });
  bridge_.setEndHook([this] {
    restoreTableButtons();
    // What the grid asked for meanwhile.
    scheduleBlockFetch();
  });

  resize(800, 600);
  if (const QScreen* display = screen())
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                    display->availableGeometry()));

  connect(InBMain, &TNavigationBar::itemClicked, this, [this](int panel, int item) {
    showingExceptions([&] { InBMainItemClick(panel, item); });
  });
  connect(InBMain, &TNavigationBar::keyDown, this,
          [this](int key) { showingExceptions([&] { InBMainKeyDown(key); }); });
  connect(BtnTestConnectivity, &QPushButton::clicked, this,
          [this] { showingExceptions([this] { BtnTestConnectivityClick(); }); });
  connect(CBType, &QComboBox::activated, this,
          [this] { showingExceptions([this] { CBTypeChange(); }); });
  focusConnection_ = connect(
      qApp, &QApplication::focusChanged, this,
      [this](QWidget* from, QWidget* to) { showingExceptions([&] { focusMoved(from, to); }); });
}

TFoMainAncestor::~TFoMainAncestor() {
  // The base destructor hides the window and so moves the focus: this part is gone by then.
  disconnect(focusConnection_);
  showingExceptions([this] { FormDestroy(); });
}

void TFoMainAncestor::createControls() {
  InBMain = named(new TNavigationBar(this), "InBMain");
  InBMain->setFixedWidth(175);
  InBMain->setPanelCaption(QCoreApplication::translate("Kalvar", "Seznam akcí"));
  InBMain->setImages(
      {projectImage(QStringLiteral("datasource")), projectImage(QStringLiteral("data")),
       projectImage(QStringLiteral("conflict")), projectImage(QStringLiteral("info")),
       projectImage(QStringLiteral("about")), projectImage(QStringLiteral("conformance"))});
  InBMain->addItem(QCoreApplication::translate("Kalvar", "Volba datového zdroje"), 0, pageMain);
  InBMain->addItem(QCoreApplication::translate("Kalvar", "Generování a prohlížení dat"), 1,
                   pageData);
  InBMain->addItem(QCoreApplication::translate("Kalvar", "Test konfliktu současné editace"), 2,
                   pageRecordLock);
  InBMain->addItem(QCoreApplication::translate("Kalvar", "Informace o metavrstvě"), 3, pageInfo);
  InBMain->addItem(QCoreApplication::translate("Kalvar", "O programu"), 4, pageAbout);
  InBMain->addItem(QCoreApplication::translate("Kalvar", "Konformita ovladače"), 5,
                   pageConformance);

  PnlMain = named(new QWidget(this), "PnlMain");
  auto* window = new QHBoxLayout(this);
  window->setContentsMargins(0, 0, 0, 0);
  window->setSpacing(0);
  window->addWidget(InBMain);
  window->addWidget(PnlMain, 1);

  Splitter1 = named(new QSplitter(Qt::Vertical, PnlMain), "Splitter1");
  Splitter1->setHandleWidth(3);
  Splitter1->setOpaqueResize(true);
  Splitter1->setChildrenCollapsible(false);
  auto* panel = new QVBoxLayout(PnlMain);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->addWidget(Splitter1);

  PCMain = named(new QStackedWidget(Splitter1), "PCMain");
  PCMain->setFrameShape(QFrame::StyledPanel);
  // The pages' design size and the frame around it: the window cannot be made so small that a
  // control of a page is cut.
  PCMain->setMinimumSize(TDesignPage::designSize.width() + 2 * PCMain->frameWidth(), 440);
  MeOpDuration = memo(Splitter1, "MeOpDuration");
  MeOpDuration->setFrameShape(QFrame::Box);
  Splitter1->addWidget(PCMain);
  Splitter1->addWidget(MeOpDuration);
  // The pages take the height the window gains (the grid and the memos grow with them); the
  // log keeps its own until the user moves the splitter.
  Splitter1->setStretchFactor(0, 1);
  Splitter1->setStretchFactor(1, 0);
  Splitter1->setSizes({440, 157});
  createLogActions();

  createMainPage();
  createDataPage();
  createRecordLockPage();
  createInfoPage();
  createAboutPage();
  TSConformance =
      named(new TConformancePage(PCMain, [this] { return EdConnStr->text().toStdString(); }),
            "TSConformance");
  PCMain->addWidget(TSConformance);
  setTabOrder();
}

void TFoMainAncestor::createMainPage() {
  TSMain = named(new TDesignPage(PCMain), "TSMain");
  PCMain->addWidget(TSMain);
  Label5 = wrappedLabel(TSMain, "Label5", {});
  TSMain->place(Label5, {8, 8, 593, 41});
  Label8 = wrappedLabel(
      TSMain, "Label8",
      QCoreApplication::translate(
          "Kalvar",
          "POZOR: Z důvodu jednoduchosti tohoto příkladu nejsou nijak šifrována "
          "zadávaná hesla. Proto se může stát, že bude vaše heslo pro přístup k "
          "datovému zdroji zobrazeno na obrazovce a uloženo v konfiguračním souboru."));
  // Three lines of this font's 13-pixel leading under the three of Label5: the controls below
  // stand 8 pixels lower than designed so that nothing overlaps.
  TSMain->place(Label8, {8, 50, 593, 39});

  CBDrivers = named(new QComboBox(TSMain), "CBDrivers");
  TSMain->place(CBDrivers, {168, 96, 361, 21});
  LblDriver = named(
      new QLabel(QCoreApplication::translate("Kalvar", "&Datový zdroj pro připojení:"), TSMain),
      "LblDriver");
  LblDriver->setAlignment(Qt::AlignRight | Qt::AlignTop);
  LblDriver->setBuddy(CBDrivers);
  // Right-aligned: grown to the left to hold its text.
  TSMain->place(LblDriver, {15, 100, 148, 13});

  BtnTestConnectivity =
      named(new QPushButton(
                QCoreApplication::translate("Kalvar", "&Test připojení k datovému zdroji"), TSMain),
            "BtnTestConnectivity");
  TSMain->place(BtnTestConnectivity, {168, 136, 200, 35});

  MeConnStr = memo(TSMain, "MeConnStr");
  QPalette buttonFace = MeConnStr->palette();
  buttonFace.setColor(QPalette::Base, buttonFace.color(QPalette::Button));
  MeConnStr->setPalette(buttonFace);
  // The style's panel frame is drawn from the base colour, which is the button face here: at a
  // scale of 1.5 its light lines vanish into the face and only a part of the frame shows. A
  // plain line, as around the log, shows whole at every scale.
  MeConnStr->setFrameShape(QFrame::Box);
  TSMain->place(MeConnStr, {168, 192, 425, 81});
  LblConnStr =
      named(new QLabel(QCoreApplication::translate("Kalvar", "&Přihlašovací řetězec:"), TSMain),
            "LblConnStr");
  LblConnStr->setAlignment(Qt::AlignRight | Qt::AlignTop);
  LblConnStr->setBuddy(MeConnStr);
  TSMain->place(LblConnStr, {50, 196, 115, 13});

  EdConnStr = named(new QLineEdit(TSMain), "EdConnStr");
  EdConnStr->setReadOnly(true);
  TSMain->place(EdConnStr, {168, 288, 289, 21});
  EdConnStr->hide();
}

void TFoMainAncestor::createRecordLockPage() {
  TSRecordLock = named(new TDesignPage(PCMain), "TSRecordLock");
  PCMain->addWidget(TSRecordLock);
  Label6 = wrappedLabel(TSRecordLock, "Label6", {});
  TSRecordLock->place(Label6, {8, 8, 593, 57});

  CBType = named(new QComboBox(TSRecordLock), "CBType");
  CBType->addItem(
      QCoreApplication::translate("Kalvar", "1. výběr řádku, editace - 2. výběr řádku, editace"));
  CBType->addItem(QCoreApplication::translate(
      "Kalvar", "1. výběr řádku, editace - 2. výběr několika řádků, editace stejného"));
  CBType->setCurrentIndex(0);
  TSRecordLock->place(CBType, {96, 72, 481, 21});
  LblType = named(new QLabel(QCoreApplication::translate("Kalvar", "&Typ testu:"), TSRecordLock),
                  "LblType");
  LblType->setBuddy(CBType);
  TSRecordLock->place(LblType, QRect(QPoint(40, 76), LblType->sizeHint()));

  LblTypeDescr = wrappedLabel(TSRecordLock, "LblTypeDescr", {});
  TSRecordLock->place(LblTypeDescr, {96, 96, 481, 41});
  BtnStartCR =
      named(new QPushButton(QCoreApplication::translate("Kalvar", "&Start testu"), TSRecordLock),
            "BtnStartCR");
  TSRecordLock->place(BtnStartCR, {96, 144, 144, 35});

  MeCRProgress = memo(TSRecordLock, "MeCRProgress");
  TSRecordLock->place(MeCRProgress, {8, 208, 593, 216}, Qt::RightEdge | Qt::BottomEdge);
  Label7 = named(new QLabel(QCoreApplication::translate("Kalvar", "&Průběh testu:"), TSRecordLock),
                 "Label7");
  Label7->setBuddy(MeCRProgress);
  TSRecordLock->place(Label7, QRect(QPoint(8, 192), Label7->sizeHint()));
}

void TFoMainAncestor::createInfoPage() {
  TSInfo = named(new TDesignPage(PCMain), "TSInfo");
  PCMain->addWidget(TSInfo);
  // The derived window's text, which names where such facts come from.
  Label10 = wrappedLabel(TSInfo, "Label10", {});
  TSInfo->place(Label10, {8, 8, 593, 49});
  MeInfo = memo(TSInfo, "MeInfo");
  MeInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MeInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
  TSInfo->place(MeInfo, {0, 64, 609, 366}, Qt::RightEdge | Qt::BottomEdge);
}

void TFoMainAncestor::createAboutPage() {
  TSAbout = named(new TDesignPage(PCMain), "TSAbout");
  PCMain->addWidget(TSAbout);
  const auto centred = [this](const char* name, const QString& text, int top, int height,
                              int pixelSize, bool bold) {
    auto* label = named(new QLabel(text, TSAbout), name);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    TSAbout->place(label, {0, top, TDesignPage::designSize.width(), height}, Qt::RightEdge);
    return label;
  };
  // The derived window names its database layer in both.
  Label3 = centred("Label3", {}, 82, 23, 16, false);
  Label1 = centred("Label1", {}, 110, 27, 19, true);
  Label2 =
      centred("Label2", QCoreApplication::translate("Kalvar", "Napsali vývojáři projektu Kalvar"),
              142, 19, 13, false);
}

void TFoMainAncestor::setTabOrder() {
  QWidget::setTabOrder(InBMain, CBDrivers);
  QWidget::setTabOrder(CBDrivers, BtnTestConnectivity);
  QWidget::setTabOrder(BtnTestConnectivity, MeConnStr);
  QWidget::setTabOrder(MeConnStr, EdConnStr);
  QWidget::setTabOrder(EdConnStr, BtnCreateTables);
  QWidget::setTabOrder(BtnCreateTables, BtnGenData);
  QWidget::setTabOrder(BtnGenData, BtnClearData);
  QWidget::setTabOrder(BtnClearData, BtnDropTables);
  QWidget::setTabOrder(BtnDropTables, TCTables);
  QWidget::setTabOrder(TCTables, SGData);
  QWidget::setTabOrder(SGData, CBType);
  QWidget::setTabOrder(CBType, BtnStartCR);
  QWidget::setTabOrder(BtnStartCR, MeCRProgress);
  QWidget::setTabOrder(MeCRProgress, MeInfo);
  QWidget::setTabOrder(MeInfo, MeOpDuration);
}

void TFoMainAncestor::showConnectionString() {
  MeConnStr->setPlainText(QString::fromStdString(maskPasswords(EdConnStr->text().toStdString())));
}

void TFoMainAncestor::FormCreate() {
  communicator_.reset();
  settingsFile_.reset();
  // Not the display name, which the window system would append to every box's caption.
  TApplication::setTitle(windowTitle());
  PCMain->setCurrentIndex(pageMain);
  settingsFile_ = std::make_unique<TSettingsFile>("./Options.ini");
}

void TFoMainAncestor::FormDestroy() {
  bridge_.finishBackground();
  if (communicator_) {
    auto communicator = std::move(communicator_);
    // Directly: the window is half gone, and no operation runs any more.
    if (communicator->isConnected()) communicator->disconnect();
  }
  settingsFile_.reset();
}

void TFoMainAncestor::InBMainItemClick(int, int item) {
  const int tag = InBMain->item(item).tag;
  InBMain->setCurrentIndex(tag);
  // Hiding the page that had the focus moves it, and so does focusing the new page's first
  // control: neither move is the user's, and the enter handler runs once, here.
  const QScopedValueRollback choosing(choosingItem_, true);
  PCMain->setCurrentIndex(tag);
  // After the handler, which decides which of the data page's buttons can take the focus; also
  // when it raised.
  const auto focusPage = qScopeGuard([this] { focusFirstControl(); });
  // The bar had the focus, so the focus always enters the page anew: its enter handler runs
  // also when the page was shown already.
  enterPage(tag);
}

void TFoMainAncestor::focusFirstControl() {
  QWidget* page = PCMain->currentWidget();
  // A page without controls (About) leaves the focus on the bar, where the next Tab goes on
  // from. Emptying and dropping the tables are passed over: a Space right after choosing the
  // page would destroy them; Tab still reaches them.
  QWidget* first = InBMain;
  for (QWidget* widget = InBMain->nextInFocusChain(); widget != InBMain;
       widget = widget->nextInFocusChain()) {
    if (widget == BtnClearData || widget == BtnDropTables) continue;
    if (page->isAncestorOf(widget) && widget->isVisibleTo(page) && widget->isEnabled() &&
        (widget->focusPolicy() & Qt::TabFocus)) {
      first = widget;
      break;
    }
  }
  // Shown as a keyboard user's focus is, whether the item was chosen by key or by mouse.
  setAttribute(Qt::WA_KeyboardFocusChange);
  first->setFocus(Qt::OtherFocusReason);
}

void TFoMainAncestor::InBMainKeyDown(int key) {
  const int current = InBMain->currentIndex();
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (current >= 0) InBMainItemClick(0, current);
      break;
    case Qt::Key_Up:
      if (current != 0) InBMain->setCurrentIndex(current - 1);
      break;
    case Qt::Key_Down:
      if (current < InBMain->count() - 1) InBMain->setCurrentIndex(current + 1);
      break;
    default:
      break;
  }
}

void TFoMainAncestor::enterPage(int index) {
  const TQtOwnerWindow::OneAction action(ownerWindow_);
  switch (index) {
    case pageMain:
      TSMainEnter();
      break;
    case pageData:
      TSDataEnter();
      break;
    case pageRecordLock:
      TSRecordLockEnter();
      break;
    case pageInfo:
      TSInfoEnter();
      break;
    case pageConformance:
      // The battery makes connections of its own: the window's session, with a table it may
      // hold open for the grid, is ended first.
      TSMainEnter();
      break;
    default:
      break;
  }
}

void TFoMainAncestor::focusMoved(QWidget* from, QWidget* to) {
  if (choosingItem_ || !from || !to || from->window() != this || to->window() != this) return;
  // A press is given the focus before any event filter sees it; during an operation it enters
  // no page.
  if (bridge_.busy()) return;
  QWidget* page = PCMain->currentWidget();
  const auto inPage = [page](QWidget* widget) {
    return widget == page || page->isAncestorOf(widget);
  };
  if (inPage(to) && !inPage(from)) enterPage(PCMain->currentIndex());
}

void TFoMainAncestor::TSMainEnter() {
  if (!communicator_) return;
  const TOverrideCursor hourglass;
  // A block fetch still uses it.
  bridge_.waitForBackground();
  dropGridRows();
  // Destroyed on the way out, whatever disconnect does.
  const auto communicator = std::move(communicator_);
  if (communicator->isConnected()) bridge_.run([&] { communicator->disconnect(); });
}

void TFoMainAncestor::TSCommunicatorEnter() {
  if (communicator_) return;
  const TOverrideCursor hourglass;
  communicator_ = createCommunicator();
  ownerWindow_.connectStarting();
  if (bridge_.run([this] { return communicator_->connect(); })) {
    updateConnectionSettings(communicator_.get());
  } else {
    const QString failure = connectFailureMessage(*communicator_, msgConnectFailed);
    // Page 0's enter handler destroys the failed communicator.
    InBMainItemClick(0, pageMain);
    showError(this, failure);
  }
}

QString TFoMainAncestor::connectFailureMessage(TCommunicator&, const char* message) {
  // A failure the user chose says so: not a fault of the settings or the driver.
  const QString endedByUser = ownerWindow_.connectEndedByUser();
  return endedByUser.isEmpty() ? translated(message)
                               : translated(message) + QLatin1Char('\n') + endedByUser;
}

void TFoMainAncestor::BtnTestConnectivityClick() {
  // The working communicator is neither used nor changed.
  testConnection(createCommunicator());
}

bool TFoMainAncestor::testConnection(std::unique_ptr<TCommunicator> temporary) {
  const TOverrideCursor hourglass;
  ownerWindow_.connectStarting();
  if (bridge_.run([&] { return temporary->connect(); })) {
    updateConnectionSettings(temporary.get());
    bridge_.run([&] { temporary->disconnect(); });
    showInformation(this, translated(msgConnectionTestOk));
    return true;
  }
  showError(this, connectFailureMessage(*temporary, msgConnectionTestFailed));
  return false;
}

void TFoMainAncestor::TSRecordLockEnter() {
  TSCommunicatorEnter();
  if (communicator_ && communicator_->isConnected()) CBTypeChange();
}

void TFoMainAncestor::CBTypeChange() {
  switch (CBType->currentIndex()) {
    case 0:
      LblTypeDescr->setText(translated(msgLockTestDescription1));
      break;
    case 1:
      LblTypeDescr->setText(translated(msgLockTestDescription2));
      break;
    default:
      break;
  }
}

void TFoMainAncestor::TSInfoEnter() {
  TSCommunicatorEnter();
  if (!communicator_ || !communicator_->isConnected()) return;
  const TOverrideCursor hourglass;
  // A fact the driver could not give is marked in the memo; its records are shown.
  TCommunicator& c = *communicator_;
  bridge_.run([&] {
    if (!c.getInfo(*infoMemo_)) c.reportErrors();
  });
}

}  // namespace kalvar
