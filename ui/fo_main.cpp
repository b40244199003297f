#include "ui/fo_main.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <algorithm>

#include "core/connectionstring.h"
#include "core/locktest.h"
#include "core/messages.h"
#include "core/version.h"
#include "odbc/connectionkeywords.h"
#include "odbc/odbccommunicator.h"
#include "ui/application.h"
#include "ui/designpage.h"
#include "ui/hourglass.h"
#include "ui/images.h"
#include "ui/messagedialogs.h"
#include "ui/translation.h"

namespace kalvar {

namespace {

constexpr const char* settingsSection = "General";
constexpr const char* driverKey = "Driver";
constexpr const char* connectionStringKey = "ConnectionString";

}  // namespace

TFoMain::TFoMain(QWidget* parent) : TFoMainAncestor(parent) {
  setObjectName(QStringLiteral("FoMain"));
  setWindowTitle(QStringLiteral("Kalvar"));
  setWindowIcon(QIcon(projectImage(QStringLiteral("kalvar"))));

  Label5->setText(QCoreApplication::translate(
      "Kalvar",
      "Zvolte datový zdroj, který bude použit při testování databázové metavrstvy ODBC. "
      "Doporučujeme také vyzkoušet funkčnost připojení k tomuto datovému zdroji. Zvolené "
      "nastavení datového zdroje bude uloženo pro příští použití."));
  Label6->setText(QCoreApplication::translate(
      "Kalvar",
      "Tlačítkem Start testu se provede test na vznik konfliktu při současné editaci množiny dat "
      "z více vláken. Můžeme si vybrat z několika typů testů a uvidíme, jak jednotlivé databázové "
      "vrstvy (v tomto případě ODBC) tyto konflikty řeší."));
  Label10->setText(QCoreApplication::translate(
      "Kalvar",
      "Zde vidíte některé zajímavé informace o databázové metavrstvě nebo zvoleném ovladači, "
      "které by mohly být užitečné při implementaci reálné aplikace. Tyto a mnoho dalších "
      "informací lze získat pomocí funkce SQLGetInfo v ODBC."));
  Label3->setText(QStringLiteral("Kalvar v.") + QString::fromLatin1(kalvarVersion));
  Label1->setText(
      QCoreApplication::translate("Kalvar", "Program pro testování databázové metavrstvy ODBC"));

  Label9 = new QLabel(
      QCoreApplication::translate(
          "Kalvar",
          "Otestováno pouze na datových zdrojích \"SQL Server\" a \"MySQL ODBC 3.51 Driver\""),
      TSMain);
  Label9->setObjectName(QStringLiteral("Label9"));
  QPalette red = Label9->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  Label9->setPalette(red);
  TSMain->place(Label9, {56, 352, 457, 13});

  LblNote =
      new QLabel(QCoreApplication::translate(
                     "Kalvar",
                     "Poznámka: Výsledek testu plně závisí na ovladači, který je použit pro "
                     "připojení k datovému zdroji. Některé ovladače záznamy zamykají pro editaci, "
                     "jiné používají optimistický přístup."),
                 TSRecordLock);
  LblNote->setObjectName(QStringLiteral("LblNote"));
  LblNote->setWordWrap(true);
  LblNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Four lines of this font need 52 pixels.
  TSRecordLock->place(LblNote, {256, 144, 321, 52});

  // The combo reports every choice, the item already selected included; only another driver
  // replaces the string (and with it any database, user and password).
  connect(CBDrivers, &QComboBox::activated, this, [this] {
    showingExceptions([this] {
      if (CBDrivers->currentText() != selectedDriver_) CBDriversChange();
    });
  });
  connect(BtnStartCR, &QPushButton::clicked, this,
          [this] { showingExceptions([this] { BtnStartCRClick(); }); });

  BtnEditConnStr = new QPushButton(
      QCoreApplication::translate("Kalvar", "&Upravit přihlašovací řetězec…"), TSMain);
  BtnEditConnStr->setObjectName(QStringLiteral("BtnEditConnStr"));
  TSMain->place(BtnEditConnStr, {168, 280, 200, 35});
  QWidget::setTabOrder(MeConnStr, BtnEditConnStr);
  connect(BtnEditConnStr, &QPushButton::clicked, this,
          [this] { showingExceptions([this] { BtnEditConnStrClick(); }); });

  // The window-created handler runs on the finished window; what it raises is shown, and the
  // window goes on.
  showingExceptions([this] { FormCreate(); });
}

void TFoMain::FormCreate() {
  TFoMainAncestor::FormCreate();
  std::vector<std::string> drivers;
  std::vector<DiagnosticRecord> failures;
  // A list the driver manager could not give whole is shown as far as it came, and why.
  if (!TODBCCommunicator::listDataSources(drivers, failures)) {
    for (const DiagnosticRecord& failure : failures) ownerWindow_.showDiagnostic(failure);
    if (failures.empty()) ownerWindow_.showOdbcError(msgDriverListFailed);
  }
  QStringList names;
  for (const auto& driver : drivers) names.append(QString::fromStdString(driver));
  // The sorted combo: without regard to case first, so "sqlite" and "SQLite3" stand together.
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
  });
  CBDrivers->clear();
  CBDrivers->addItems(names);
  loadSettings();
}

std::unique_ptr<TCommunicator> TFoMain::createCommunicator() {
  return std::make_unique<TODBCCommunicator>(ownerWindow_, *durationLog_,
                                             EdConnStr->text().toStdString());
}

void TFoMain::loadSettings() {
  const QString driver = QString::fromStdString(
      settingsFile_->readString(settingsSection, driverKey, std::string_view()));
  int found = -1;
  if (!driver.isEmpty())
    for (int i = 0; i < CBDrivers->count() && found < 0; ++i)
      if (CBDrivers->itemText(i).compare(driver, Qt::CaseInsensitive) == 0) found = i;
  if (found < 0) {
    CBDrivers->setCurrentIndex(0);
    CBDriversChange();
    return;
  }
  CBDrivers->setCurrentIndex(found);
  selectedDriver_ = CBDrivers->itemText(found);
  // Used as stored, even when it names another driver. A string that names no driver and no
  // data source (earlier versions stored SQLite3 ODBC's "DSN=;Database=..." after a reconnect)
  // is given the selected one, which the driver manager needs in front.
  const std::string stored =
      settingsFile_->readString(settingsSection, connectionStringKey, std::string_view());
  const std::string used = withDriverAttribute(stored, selectedDriver_.toStdString());
  repairedStringUnsaved_ = used != stored;
  EdConnStr->setText(QString::fromStdString(used));
  showConnectionString();
}

void TFoMain::CBDriversChange() {
  selectedDriver_ = CBDrivers->currentText();
  EdConnStr->setText(
      QString::fromStdString(driverConnectionString(CBDrivers->currentText().toStdString())));
  showConnectionString();
  saveSettings();
}

void TFoMain::saveSettings() {
  if (!settingsFile_) return;
  settingsFile_->writeString(settingsSection, driverKey, CBDrivers->currentText().toStdString());
  settingsFile_->writeString(settingsSection, connectionStringKey, EdConnStr->text().toStdString());
  repairedStringUnsaved_ = false;
}

void TFoMain::updateConnectionSettings(TCommunicator* communicator) {
  if (!communicator) return;
  ownerWindow_.connected(communicator->connectionString());
  if (!communicator->connectionStringChanged() && !repairedStringUnsaved_ && !editedStringUnsaved_)
    return;
  editedStringUnsaved_ = false;
  EdConnStr->setText(QString::fromStdString(communicator->connectionString()));
  showConnectionString();
  saveSettings();
}

QString TFoMain::connectFailureMessage(TCommunicator& communicator, const char* message) {
  if (!communicator.driverLibraryMissing())
    return TFoMainAncestor::connectFailureMessage(communicator, message);
  const std::string driver =
      connectionAttribute(communicator.connectionString(), "DRIVER").value_or("");
  QString text = QCoreApplication::translate("Kalvar",
                                             "Ovladač „%1“ není správně nainstalován: správce "
                                             "ovladačů nemůže načíst jeho knihovnu.")
                     .arg(QString::fromStdString(driver));
  if (const auto& refusal = communicator.connectRefusal())
    text += QStringLiteral("\n\n") + QString::fromStdString(refusal->message);
  return text;
}

void TFoMain::BtnEditConnStrClick() {
  const std::string current = EdConnStr->text().toStdString();
  std::vector<TConnectionKeyword> keywords;
  if (const auto driver = connectionAttribute(current, "DRIVER")) {
    const TOverrideCursor hourglass;
    // A driver not known here is asked in a child process, which may take seconds: on the
    // worker, the window answering meanwhile.
    keywords = bridge_.run([&] { return driverConnectionKeywords(*driver); });
  }
  const auto edited = messageDialogs().completeConnectionString(this, current, {}, keywords,
                                                                {TCompletionOccasion::userRequest});
  if (!edited) return;
  const QScopedValueRollback storeIfConnected(editedStringUnsaved_, true);
  testConnection(std::make_unique<TODBCCommunicator>(ownerWindow_, *durationLog_, *edited));
}

void TFoMain::BtnStartCRClick() {
  const TOverrideCursor hourglass;
  const TQtOwnerWindow::OneAction action(ownerWindow_);
  // The page stays shown only with a connected working communicator.
  if (!communicator_) return;
  TCommunicator& c = *communicator_;
  const auto type = static_cast<std::uint8_t>(CBType->currentIndex());
  struct Outcome {
    bool data = false;
    bool known = true;
    bool completed = false;
    std::optional<ConflictVerdict> verdict;
  };
  // One operation: the test runs only on data; a question the data source could not answer is
  // its failure, not "no data".
  const Outcome outcome = bridge_.run([&] {
    Outcome ran;
    ran.data = c.dataExist();
    if (!ran.data) {
      ran.known = c.lastOutcome().result != OperationResult::unknown;
      if (!ran.known) c.reportErrors();
      return ran;
    }
    ran.completed = c.recordLockTest(type, *progressMemo_);
    ran.verdict = c.lastLockTestVerdict();
    return ran;
  });
  if (!outcome.data) {
    if (outcome.known) showInformation(this, translated(msgNoTestData));
    return;
  }
  // The closing box carries the verdict where the updates could be judged, a fault with the
  // warning icon; a run that stopped before them has shown its reasons already.
  QStringList text;
  if (outcome.completed) text.append(translated(msgTestFinished));
  if (outcome.verdict)
    text.append(QString::fromStdString(conflictVerdictText(*outcome.verdict, windowWords)));
  if (text.isEmpty()) return;
  const bool fault = outcome.verdict && outcome.verdict->kind == ConflictVerdict::fault;
  showBox({this, QStringLiteral("Information"), text.join(QStringLiteral("\n\n")),
           fault ? QMessageBox::Warning : QMessageBox::Information});
}

}  // namespace kalvar
