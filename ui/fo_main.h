// The main window over the ODBC communicator: the driver list, the connection string and its
// settings, the texts of the ODBC pages, and the start of the conflict test.
#pragma once

#include "fo_mainancestor.h"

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
  void CBDriversChange();
  void BtnStartCRClick();

  QLabel* Label9;
  QLabel* LblNote;
};

}  // namespace kalvar
