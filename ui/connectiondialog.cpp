#include "ui/connectiondialog.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/connectionstring.h"

namespace kalvar {

QString TConnectionDialog::heading(TCompletionOccasion occasion) {
  switch (occasion.kind) {
    case TCompletionOccasion::firstAttempt:
      return QCoreApplication::translate(
          "Kalvar",
          "Ovladač potřebuje k připojení další údaje. Doplňte prosím přihlašovací řetězec:");
    case TCompletionOccasion::userRequest:
      return QCoreApplication::translate(
          "Kalvar",
          "Upravte prosím přihlašovací řetězec. Uložen bude, až se s ním podaří připojit:");
    case TCompletionOccasion::refusal:
      break;
  }
  switch (occasion.cause) {
    case TRefusalCause::noAnswer:
      return QCoreApplication::translate(
          "Kalvar", "Server neodpověděl včas. Zkontrolujte prosím adresu a port serveru:");
    case TRefusalCause::connectionRefused:
      return QCoreApplication::translate(
          "Kalvar",
          "Server odmítl spojení nebo na zadané adrese a portu žádný neběží. Zkontrolujte prosím "
          "adresu a port serveru:");
    case TRefusalCause::loginRefused:
      return QCoreApplication::translate(
          "Kalvar", "Server odmítl přihlášení. Zadejte prosím jméno a heslo znovu:");
    case TRefusalCause::driverNotFound:
      return QCoreApplication::translate(
          "Kalvar",
          "Ovladač ani datový zdroj tohoto jména není nainstalován. Opravte prosím přihlašovací "
          "řetězec:");
    case TRefusalCause::unknownHost:
      return QCoreApplication::translate(
          "Kalvar",
          "Jméno serveru se nepodařilo přeložit na adresu. Zkontrolujte prosím jméno serveru:");
    case TRefusalCause::networkUnreachable:
      return QCoreApplication::translate(
          "Kalvar",
          "K adrese serveru nevede žádná cesta v síti. Zkontrolujte prosím adresu serveru a "
          "připojení k síti:");
    case TRefusalCause::databaseMissing:
      return QCoreApplication::translate(
          "Kalvar",
          "Databáze tohoto jména na serveru není, nebo k ní uživatel nemá přístup. Zkontrolujte "
          "prosím jméno databáze:");
    case TRefusalCause::noRecord:
      return QCoreApplication::translate(
          "Kalvar",
          "Ovladač odmítl připojení a neuvedl žádný důvod. Změňte prosím přihlašovací řetězec:");
    case TRefusalCause::other:
      break;
  }
  return QCoreApplication::translate(
      "Kalvar", "Ovladač odmítl připojení. Doplňte prosím přihlašovací řetězec:");
}

TConnectionDialog::TConnectionDialog(QWidget* parent, const std::string& connectionString,
                                     const std::string& driverMessage,
                                     const std::vector<TConnectionKeyword>& offered,
                                     TCompletionOccasion occasion)
    : QDialog(parent), occasion_(occasion) {
  setObjectName(QStringLiteral("FoConnection"));
  setWindowTitle(QCoreApplication::translate("Kalvar", "Připojení k datovému zdroji"));
  setModal(true);

  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(heading(occasion), this);
  intro->setObjectName(QStringLiteral("LblHeading"));
  intro->setWordWrap(true);
  layout->addWidget(intro);

  auto* message = new QLabel(QString::fromStdString(driverMessage), this);
  message->setObjectName(QStringLiteral("LblDriverMessage"));
  message->setWordWrap(true);
  message->setTextFormat(Qt::PlainText);
  message->setTextInteractionFlags(Qt::TextSelectableByMouse);
  message->setFrameShape(QFrame::StyledPanel);
  message->setMargin(4);
  message->setVisible(!driverMessage.empty());
  layout->addWidget(message);

  auto* rowsArea = new QScrollArea(this);
  rowsArea->setWidgetResizable(true);
  rowsArea->setFocusPolicy(Qt::NoFocus);
  auto* rows = new QWidget(rowsArea);
  rowsLayout_ = new QGridLayout(rows);
  rowsLayout_->addWidget(new QLabel(QCoreApplication::translate("Kalvar", "Klíčové slovo"), rows),
                         0, 0);
  rowsLayout_->addWidget(new QLabel(QCoreApplication::translate("Kalvar", "Hodnota"), rows), 0, 1);
  rowsLayout_->setColumnStretch(1, 1);
  rowsLayout_->setRowStretch(1000, 1);
  rowsArea->setWidget(rows);
  layout->addWidget(rowsArea, 1);

  const auto infoOf = [&](const QString& name) -> const TConnectionKeyword* {
    const auto found = std::find_if(offered.begin(), offered.end(), [&](const auto& keyword) {
      return name.compare(QString::fromStdString(keyword.keyword), Qt::CaseInsensitive) == 0;
    });
    return found == offered.end() ? nullptr : &*found;
  };
  // The values just refused come back as they were; a password refused with the login is typed
  // anew, one refused for another cause is kept.
  const bool refused = occasion.kind == TCompletionOccasion::refusal;
  const bool loginRefused = refused && occasion.cause == TRefusalCause::loginRefused;
  for (const auto& attribute : parseConnectionString(connectionString)) {
    const QString name = QString::fromStdString(attribute.keyword);
    const bool password = loginRefused && isPasswordKeyword(attribute.keyword);
    appendRow(name, password ? QString() : QString::fromStdString(attribute.value), password,
              infoOf(name));
  }
  for (const TConnectionKeyword& keyword : offered) {
    const QString name = QString::fromStdString(keyword.keyword);
    const bool given = std::any_of(rows_.begin(), rows_.end(), [&](const Row& row) {
      return row.keyword->text().compare(name, Qt::CaseInsensitive) == 0;
    });
    if (!given) appendRow(name, {}, true, &keyword);
  }
  // Nothing to fill in: an empty row ready for what the driver asks for.
  if (rows_.empty()) appendRow({}, {}, false, nullptr);

  auto* buttons = new QDialogButtonBox(this);
  auto* add = buttons->addButton(QCoreApplication::translate("Kalvar", "&Přidat položku"),
                                 QDialogButtonBox::ActionRole);
  add->setObjectName(QStringLiteral("BtnAddRow"));
  ok_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok_->setObjectName(QStringLiteral("BtnOK"));
  ok_->setDefault(true);
  auto* cancel = buttons->addButton(QCoreApplication::translate("Kalvar", "Storno"),
                                    QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("BtnCancel"));
  layout->addWidget(buttons);
  connect(add, &QPushButton::clicked, this, &TConnectionDialog::addRow);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // The same string would be refused the same way again; a server that did not answer or took
  // no connection may do so on the next try.
  opened_ = this->connectionString();
  okNeedsChange_ = refused && occasion.cause != TRefusalCause::noAnswer &&
                   occasion.cause != TRefusalCause::connectionRefused &&
                   occasion.cause != TRefusalCause::networkUnreachable;
  updateOk();

  firstFocus()->setFocus();
  resize(520, 360);
}

QLineEdit* TConnectionDialog::valueOf(const char* keyword) const {
  for (const Row& row : rows_)
    if (row.keyword->text().trimmed().compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0)
      return row.value;
  return nullptr;
}

QLineEdit* TConnectionDialog::firstFocus() const {
  QLineEdit* pointed = nullptr;
  if (occasion_.kind == TCompletionOccasion::refusal) {
    switch (occasion_.cause) {
      case TRefusalCause::loginRefused:
        pointed = valueOf("PWD");
        if (!pointed) pointed = valueOf("PASSWORD");
        if (!pointed) pointed = valueOf("UID");
        break;
      case TRefusalCause::noAnswer:
      case TRefusalCause::connectionRefused:
        pointed = valueOf("Server");
        if (!pointed) pointed = valueOf("Port");
        break;
      case TRefusalCause::unknownHost:
      case TRefusalCause::networkUnreachable:
        pointed = valueOf("Server");
        break;
      case TRefusalCause::databaseMissing:
        pointed = valueOf("Database");
        break;
      case TRefusalCause::driverNotFound:
        pointed = valueOf("Driver");
        if (!pointed) pointed = valueOf("DSN");
        break;
      default:
        break;
    }
  }
  if (pointed) return pointed;
  // The first value still to fill, else the first that is not the driver's name.
  for (const Row& row : rows_)
    if (row.value->text().isEmpty() && !row.keyword->text().isEmpty()) return row.value;
  for (const Row& row : rows_)
    if (row.keyword->text().compare(QLatin1String("Driver"), Qt::CaseInsensitive) != 0)
      return row.keyword->text().isEmpty() ? row.keyword : row.value;
  return rows_.front().value;
}

void TConnectionDialog::addRow() {
  appendRow({}, {}, false, nullptr);
  rows_.back().keyword->setFocus();
}

void TConnectionDialog::appendRow(const QString& keyword, const QString& value, bool offered,
                                  const TConnectionKeyword* keywordInfo) {
  QWidget* rows = rowsLayout_->parentWidget();
  const int index = static_cast<int>(rows_.size());
  Row row{new QLineEdit(keyword, rows), new QLineEdit(value, rows), offered,
          keywordInfo && keywordInfo->required};
  row.keyword->setObjectName(QStringLiteral("EdKeyword%1").arg(index));
  row.value->setObjectName(QStringLiteral("EdValue%1").arg(index));
  rowsLayout_->addWidget(row.keyword, index + 1, 0);
  rowsLayout_->addWidget(row.value, index + 1, 1);
  // Tab goes from value to value through the rows that came with a keyword, in the first dialog
  // and in a retry alike; a click still edits the keyword.
  if (!keyword.isEmpty()) row.keyword->setFocusPolicy(Qt::ClickFocus);
  QToolButton* chooser = nullptr;
  if (keywordInfo && keywordInfo->file) {
    auto* choose = chooser = new QToolButton(rows);
    choose->setObjectName(QStringLiteral("BtnChooseFile%1").arg(index));
    choose->setText(QStringLiteral("…"));
    choose->setToolTip(QCoreApplication::translate("Kalvar", "Vybrat soubor databáze"));
    choose->setFocusPolicy(Qt::StrongFocus);
    rowsLayout_->addWidget(choose, index + 1, 2);
    QLineEdit* edit = row.value;
    connect(choose, &QToolButton::clicked, this, [this, edit] { chooseFile(*edit); });
  }
  // A row added later goes after the last one in the Tab order, before the buttons below.
  if (lastInRows_) QWidget::setTabOrder(lastInRows_, row.keyword);
  QWidget::setTabOrder(row.keyword, row.value);
  lastInRows_ = row.value;
  if (chooser) {
    QWidget::setTabOrder(row.value, chooser);
    lastInRows_ = chooser;
  }
  maskPassword(row);
  connect(row.keyword, &QLineEdit::textChanged, this, [row] { maskPassword(row); });
  connect(row.keyword, &QLineEdit::textChanged, this, &TConnectionDialog::updateOk);
  connect(row.value, &QLineEdit::textChanged, this, &TConnectionDialog::updateOk);
  rows_.push_back(row);
}

void TConnectionDialog::updateOk() {
  if (!ok_) return;
  // SQLite3 ODBC 0.9998 given no Database names a new file after the connection string.
  const bool requiredGiven = std::none_of(rows_.begin(), rows_.end(), [](const Row& row) {
    return row.required && row.value->text().trimmed().isEmpty();
  });
  ok_->setEnabled(requiredGiven && (!okNeedsChange_ || connectionString() != opened_));
}

void TConnectionDialog::maskPassword(const Row& row) {
  row.value->setEchoMode(isPasswordKeyword(row.keyword->text().toStdString()) ? QLineEdit::Password
                                                                              : QLineEdit::Normal);
}

void TConnectionDialog::chooseFile(QLineEdit& value) {
  QFileDialog chooser(this, QCoreApplication::translate("Kalvar", "Soubor databáze"));
  chooser.setObjectName(QStringLiteral("FoChooseFile"));
  // Save mode takes a name that exists nowhere yet; an existing file is taken without the
  // question whether to overwrite it, since nothing is written over.
  chooser.setAcceptMode(QFileDialog::AcceptSave);
  chooser.setFileMode(QFileDialog::AnyFile);
  chooser.setOption(QFileDialog::DontConfirmOverwrite);
  chooser.setNameFilters(
      {QCoreApplication::translate("Kalvar", "Databáze SQLite (*.db *.sqlite *.sqlite3)"),
       QCoreApplication::translate("Kalvar", "Všechny soubory (*)")});
  labelFileChooser(chooser, QCoreApplication::translate("Kalvar", "&Vybrat"));
  const QString current = value.text().trimmed();
  if (current.isEmpty()) {
    chooser.setDirectory(QDir::currentPath());
  } else {
    const QFileInfo file(current);
    chooser.setDirectory(file.absolutePath());
    chooser.selectFile(file.fileName());
  }
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
  value.setText(QDir::toNativeSeparators(chooser.selectedFiles().constFirst()));
}

std::string TConnectionDialog::connectionString() const {
  std::string result;
  for (const Row& row : rows_) {
    const std::string keyword = row.keyword->text().trimmed().toStdString();
    if (keyword.empty() || (row.offered && row.value->text().isEmpty())) continue;
    if (!result.empty()) result += ';';
    result += connectionStringAttribute(keyword, row.value->text().toStdString());
  }
  return result;
}

void labelFileChooser(QFileDialog& chooser, const QString& accept) {
  chooser.setLabelText(QFileDialog::LookIn, QCoreApplication::translate("Kalvar", "Složka:"));
  chooser.setLabelText(QFileDialog::FileName,
                       QCoreApplication::translate("Kalvar", "&Jméno souboru:"));
  chooser.setLabelText(QFileDialog::FileType,
                       QCoreApplication::translate("Kalvar", "Typ souboru:"));
  chooser.setLabelText(QFileDialog::Accept, accept);
  chooser.setLabelText(QFileDialog::Reject, QCoreApplication::translate("Kalvar", "Storno"));
}

}  // namespace kalvar
