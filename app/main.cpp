// The program: the application object, the main window, the event loop.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "odbc/connectattempt.h"
#include "ui/application.h"
#include "ui/fo_main.h"

int main(int argc, char** argv) {
  kalvar::TApplication application(argc, argv);
  try {
    kalvar::TFoMain window;
    window.show();
    application.exec();
  } catch (...) {
    // A thrown object that is not an exception shows an empty message.
    kalvar::TApplication::showException(std::current_exception());
  }
  // A connect the user gave up on may still be inside its driver: unloading the driver manager
  // and the driver under it at exit would crash it. Nothing is left to write.
  if (kalvar::connectAttemptsStillInDrivers() > 0) {
    std::fflush(nullptr);
    std::_Exit(0);
  }
  return 0;
}
