// The data page: its controls and handlers.
#include <QStackedWidget>

#include "designpage.h"
#include "fo_mainancestor.h"

namespace kalvar {

void TFoMainAncestor::createDataPage() {
  TSData = new TDesignPage(PCMain);
  TSData->setObjectName(QStringLiteral("TSData"));
  PCMain->addWidget(TSData);
}

void TFoMainAncestor::TSDataEnter() { TSCommunicatorEnter(); }

}  // namespace kalvar
