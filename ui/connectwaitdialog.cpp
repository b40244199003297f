#include "ui/connectwaitdialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

namespace kalvar {

TConnectWaitDialog::TConnectWaitDialog(QWidget* parent, std::function<void()> givingUp)
    : QDialog(parent), givingUp_(std::move(givingUp)) {
  setObjectName(QStringLiteral("FoConnecting"));
  setWindowTitle(QCoreApplication::translate("Kalvar", "Připojení k datovému zdroji"));
  // The main window takes no input during the connect anyway; modal, the window manager keeps
  // the dialog above it.
  setWindowModality(Qt::WindowModal);
  auto* layout = new QVBoxLayout(this);
  auto* what = new QLabel(
      QCoreApplication::translate("Kalvar", "Probíhá připojování k datovému zdroji…"), this);
  layout->addWidget(what);
  seconds_ = new QLabel(this);
  seconds_->setObjectName(QStringLiteral("LblWaited"));
  layout->addWidget(seconds_);
  auto* buttons = new QDialogButtonBox(this);
  auto* giveUp = buttons->addButton(QCoreApplication::translate("Kalvar", "&Přestat čekat"),
                                    QDialogButtonBox::RejectRole);
  giveUp->setObjectName(QStringLiteral("BtnGiveUp"));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::rejected, this, &TConnectWaitDialog::reject);
  setMinimumWidth(360);
}

TConnectWaitDialog::~TConnectWaitDialog() = default;

bool TConnectWaitDialog::waiting(double seconds) {
  if (givenUp_) return false;
  if (seconds < shownAfterSeconds) return true;
  seconds_->setText(QCoreApplication::translate("Kalvar", "Čekání na odpověď ovladače: %1 s")
                        .arg(static_cast<int>(std::floor(seconds))));
  if (!isVisible()) {
    arrow_.emplace(Qt::ArrowCursor);
    show();
    activateWindow();
  }
  return true;
}

void TConnectWaitDialog::ended() {
  givenUp_ = false;
  arrow_.reset();
  hide();
}

void TConnectWaitDialog::reject() {
  givenUp_ = true;
  if (givingUp_) givingUp_();
  seconds_->setText(QCoreApplication::translate("Kalvar", "Čekání ukončeno."));
}

}  // namespace kalvar
