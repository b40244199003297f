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

TConnectionDialog::TConnectionDialog(QWidget* parent, const std::string& connectionString,
                                     const std::string& driverMessage,
                                     const std::vector<TConnectionKeyword>& offered)
    : QDialog(parent) {
  setObjectName(QStringLiteral("FoConnection"));
  setWindowTitle(QCoreApplication::translate("Kalvar", "Připojení k datovému zdroji"));
  setModal(true);

  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(
      driverMessage.empty()
          ? QCoreApplication::translate("Kalvar",
                                        "Ovladač potřebuje k připojení další údaje. Doplňte prosím "
                                        "přihlašovací řetězec:")
          : QCoreApplication::translate(
                "Kalvar", "Ovladač odmítl připojení. Doplňte prosím přihlašovací řetězec:"),
      this);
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

  const auto attributes = parseConnectionString(connectionString);
  for (const auto& attribute : attributes)
    appendRow(QString::fromStdString(attribute.keyword), QString::fromStdString(attribute.value));
  const std::size_t ownRows = rows_.size();
  for (const TConnectionKeyword& keyword : offered) {
    const QString name = QString::fromStdString(keyword.keyword);
    const bool given = std::any_of(rows_.begin(), rows_.end(), [&](const Row& row) {
      return row.keyword->text().compare(name, Qt::CaseInsensitive) == 0;
    });
    if (!given) appendRow(name, {}, &keyword);
  }
  // Without offered keywords, an empty row ready for what the driver asks for next.
  const bool anyOffered = rows_.size() > ownRows;
  if (!anyOffered) appendRow({}, {});

  auto* buttons = new QDialogButtonBox(this);
  auto* add = buttons->addButton(QCoreApplication::translate("Kalvar", "&Přidat položku"),
                                 QDialogButtonBox::ActionRole);
  add->setObjectName(QStringLiteral("BtnAddRow"));
  ok_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok_->setObjectName(QStringLiteral("BtnOK"));
  ok_->setDefault(true);
  updateOk();
  auto* cancel = buttons->addButton(QCoreApplication::translate("Kalvar", "Storno"),
                                    QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("BtnCancel"));
  layout->addWidget(buttons);
  connect(add, &QPushButton::clicked, this, &TConnectionDialog::addRow);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  if (anyOffered)
    rows_[ownRows].value->setFocus();
  else
    rows_.back().keyword->setFocus();
  resize(520, 360);
}

void TConnectionDialog::addRow() {
  appendRow({}, {});
  rows_.back().keyword->setFocus();
}

void TConnectionDialog::appendRow(const QString& keyword, const QString& value,
                                  const TConnectionKeyword* offered) {
  QWidget* rows = rowsLayout_->parentWidget();
  const int index = static_cast<int>(rows_.size());
  Row row{new QLineEdit(keyword, rows), new QLineEdit(value, rows), offered != nullptr,
          offered && offered->required};
  row.keyword->setObjectName(QStringLiteral("EdKeyword%1").arg(index));
  row.value->setObjectName(QStringLiteral("EdValue%1").arg(index));
  rowsLayout_->addWidget(row.keyword, index + 1, 0);
  rowsLayout_->addWidget(row.value, index + 1, 1);
  // Tab goes from value to value through the offered keywords; a click still edits the keyword.
  if (offered) row.keyword->setFocusPolicy(Qt::ClickFocus);
  if (offered && offered->file) {
    auto* choose = new QToolButton(rows);
    choose->setObjectName(QStringLiteral("BtnChooseFile%1").arg(index));
    choose->setText(QStringLiteral("…"));
    choose->setToolTip(QCoreApplication::translate("Kalvar", "Vybrat soubor databáze"));
    choose->setFocusPolicy(Qt::StrongFocus);
    rowsLayout_->addWidget(choose, index + 1, 2);
    QLineEdit* edit = row.value;
    connect(choose, &QToolButton::clicked, this, [this, edit] { chooseFile(*edit); });
  }
  maskPassword(row);
  connect(row.keyword, &QLineEdit::textChanged, this, [row] { maskPassword(row); });
  if (row.required) connect(row.value, &QLineEdit::textChanged, this, &TConnectionDialog::updateOk);
  rows_.push_back(row);
}

void TConnectionDialog::updateOk() {
  if (!ok_) return;
  // SQLite3 ODBC 0.9998 given no Database names a new file after the connection string.
  ok_->setEnabled(std::none_of(rows_.begin(), rows_.end(), [](const Row& row) {
    return row.required && row.value->text().trimmed().isEmpty();
  }));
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
  chooser.setLabelText(QFileDialog::LookIn, QCoreApplication::translate("Kalvar", "Složka:"));
  chooser.setLabelText(QFileDialog::FileName,
                       QCoreApplication::translate("Kalvar", "&Jméno souboru:"));
  chooser.setLabelText(QFileDialog::FileType,
                       QCoreApplication::translate("Kalvar", "Typ souboru:"));
  chooser.setLabelText(QFileDialog::Accept, QCoreApplication::translate("Kalvar", "&Vybrat"));
  chooser.setLabelText(QFileDialog::Reject, QCoreApplication::translate("Kalvar", "Storno"));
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

}  // namespace kalvar
