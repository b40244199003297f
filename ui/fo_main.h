// The main window over the ODBC communicator: the driver list, the connection string and its
// settings, the texts of the ODBC pages, and the start of the conflict test.
#pragma once

#include "ui/fo_mainancestor.h"

namespace kalvar {

class TFoMain : public TFoMainAncestor {
 public:
  explicit TFoMain(QWidget* parent = nullptr);

 protected:
  std::unique_ptr<TCommunicator> createCommunicator() override;
  void loadSettings() override;
  void saveSettings() override;
  void updateConnectionSettings(TCommunicator* communicator) override;

  void FormCreate() override;
  QString connectFailureMessage(TCommunicator& communicator, const char* message) override;
  void CBDriversChange();
  void BtnStartCRClick();
  // Opens the completion dialog on the current string; the string edited there is stored once a
  // connect with it succeeds.
  void BtnEditConnStrClick();

  QLabel* Label9;
  QLabel* LblNote;
  QPushButton* BtnEditConnStr;

 private:
  // The driver the connection string was last built or loaded for: choosing it again in the
  // combo is no change.
  QString selectedDriver_;
  // The stored string named no driver and was given one at load; it is stored once a connect
  // with it succeeds, also when the driver hands it back unchanged.
  bool repairedStringUnsaved_ = false;
  // The string being tested was edited by the user: stored once it connects, also when the
  // driver hands it back unchanged.
  bool editedStringUnsaved_ = false;
};

}  // namespace kalvar
