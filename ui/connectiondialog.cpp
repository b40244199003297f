#include "connectiondialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "connectionstring.h"

namespace kalvar {

namespace {

bool isPasswordKeyword(const QString& keyword) {
  const QString name = keyword.trimmed();
  return name.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0 ||
         name.compare(QLatin1String("PASSWORD"), Qt::CaseInsensitive) == 0;
}

}  // namespace

std::string connectionStringAttribute(const std::string& keyword, const std::string& value) {
  // A driver name stands in braces as ODBC writes it, whatever it holds.
  const bool braced =
      value.find_first_of(";}") != std::string::npos || (!value.empty() && value.front() == '{') ||
      QString::fromStdString(keyword).compare(QLatin1String("DRIVER"), Qt::CaseInsensitive) == 0;
  if (!braced) return keyword + "=" + value;
  std::string result = keyword + "={";
  for (char c : value) {
    result += c;
    if (c == '}') result += '}';
  }
  return result + "}";
}

TConnectionDialog::TConnectionDialog(QWidget* parent, const std::string& connectionString,
                                     const std::string& driverMessage)
    : QDialog(parent) {
  setObjectName(QStringLiteral("FoConnection"));
  setWindowTitle(QStringLiteral("Připojení k datovému zdroji"));
  setModal(true);

  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(
      QStringLiteral("Ovladač odmítl připojení. Doplňte prosím přihlašovací řetězec:"), this);
  intro->setWordWrap(true);
  layout->addWidget(intro);

  auto* message = new QLabel(QString::fromStdString(driverMessage), this);
  message->setObjectName(QStringLiteral("LblDriverMessage"));
  message->setWordWrap(true);
  message->setTextFormat(Qt::PlainText);
  message->setTextInteractionFlags(Qt::TextSelectableByMouse);
  message->setFrameShape(QFrame::StyledPanel);
  message->setMargin(4);
  layout->addWidget(message);

  auto* rowsArea = new QScrollArea(this);
  rowsArea->setWidgetResizable(true);
  rowsArea->setFocusPolicy(Qt::NoFocus);
  auto* rows = new QWidget(rowsArea);
  rowsLayout_ = new QGridLayout(rows);
  rowsLayout_->addWidget(new QLabel(QStringLiteral("Klíčové slovo"), rows), 0, 0);
  rowsLayout_->addWidget(new QLabel(QStringLiteral("Hodnota"), rows), 0, 1);
  rowsLayout_->setColumnStretch(1, 1);
  rowsLayout_->setRowStretch(1000, 1);
  rowsArea->setWidget(rows);
  layout->addWidget(rowsArea, 1);

  for (const auto& attribute : parseConnectionString(connectionString))
    appendRow(QString::fromStdString(attribute.keyword), QString::fromStdString(attribute.value));
  // An empty row ready for what the driver asks for next.
  appendRow({}, {});

  auto* buttons = new QDialogButtonBox(this);
  auto* add = buttons->addButton(QStringLiteral("&Přidat položku"), QDialogButtonBox::ActionRole);
  add->setObjectName(QStringLiteral("BtnAddRow"));
  auto* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("BtnOK"));
  ok->setDefault(true);
  auto* cancel = buttons->addButton(QStringLiteral("Storno"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("BtnCancel"));
  layout->addWidget(buttons);
  connect(add, &QPushButton::clicked, this, &TConnectionDialog::addRow);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  rows_.back().keyword->setFocus();
  resize(520, 360);
}

void TConnectionDialog::addRow() {
  appendRow({}, {});
  rows_.back().keyword->setFocus();
}

void TConnectionDialog::appendRow(const QString& keyword, const QString& value) {
  QWidget* rows = rowsLayout_->parentWidget();
  const int index = static_cast<int>(rows_.size());
  Row row{new QLineEdit(keyword, rows), new QLineEdit(value, rows)};
  row.keyword->setObjectName(QStringLiteral("EdKeyword%1").arg(index));
  row.value->setObjectName(QStringLiteral("EdValue%1").arg(index));
  rowsLayout_->addWidget(row.keyword, index + 1, 0);
  rowsLayout_->addWidget(row.value, index + 1, 1);
  maskPassword(row);
  connect(row.keyword, &QLineEdit::textChanged, this, [row] { maskPassword(row); });
  rows_.push_back(row);
}

void TConnectionDialog::maskPassword(const Row& row) {
  row.value->setEchoMode(isPasswordKeyword(row.keyword->text()) ? QLineEdit::Password
                                                                : QLineEdit::Normal);
}

std::string TConnectionDialog::connectionString() const {
  std::string result;
  for (const Row& row : rows_) {
    const std::string keyword = row.keyword->text().trimmed().toStdString();
    if (keyword.empty()) continue;
    if (!result.empty()) result += ';';
    result += connectionStringAttribute(keyword, row.value->text().toStdString());
  }
  return result;
}

}  // namespace kalvar
