// The program: its command line, the application object, the main window, the event loop.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "core/version.h"
#include "odbc/connectattempt.h"
#include "ui/application.h"
#include "ui/fo_main.h"
#include "ui/translation.h"

namespace {

// The man page is made from this text and --version's by help2man (with man/kalvar.h2m).
constexpr const char* helpText =
    "Usage: kalvar [OPTION]...\n"
    "Try out an ODBC driver in a window: connect through an installed driver, create a\n"
    "four-table bank schema in the data source, fill it with 100000 sample rows, browse it,\n"
    "see what the driver does when two cursors change the same row, and read facts about\n"
    "the driver. Every database operation is timed into a log. The window is in Czech, or in\n"
    "English when the desktop's first language is English (LANGUAGE, LC_ALL, LC_MESSAGES,\n"
    "LANG).\n"
    "\n"
    "The program keeps the driver and connection string chosen last in Options.ini in its\n"
    "current directory; the desktop's menu entry starts it in the per-user data folder\n"
    "${XDG_DATA_HOME:-~/.local/share}/kalvar.\n"
    "\n"
    "Options:\n"
    "  -h, --help                 show this help and exit\n"
    "      --version              show the version and exit\n"
    "\n"
    "Qt's options (Qt reads these; the program takes no other argument):\n"
    "  -platform NAME[:OPTIONS]   the window system plugin: xcb, wayland, offscreen...\n"
    "  -platformtheme NAME        the platform theme plugin\n"
    "  -platformpluginpath DIR    a folder to load platform plugins from\n"
    "  -plugin NAME               an input plugin to load\n"
    "  -display DISPLAY           the X display (xcb only)\n"
    "  -qwindowgeometry GEOMETRY  the window's size and place, as WIDTHxHEIGHT+X+Y;\n"
    "                             -geometry as well on xcb\n"
    "  -style NAME                the widget style: Fusion, Windows...\n"
    "  -stylesheet FILE           a Qt style sheet for the window\n"
    "  -reverse                   lay the window out right to left\n"
    "  -session ID                the session manager's restore id\n"
    "\n"
    "Exit status:\n"
    "  0  the window was closed, or the program was ended by SIGTERM, SIGINT or SIGHUP\n"
    "  2  bad arguments: an unknown option, a missing option value or any other argument\n";

struct QtOption {
  std::string_view name;
  bool takesValue;
};

// The options QApplication reads and removes from the command line itself.
constexpr QtOption qtOptions[] = {
    {"-platform", true}, {"-platformtheme", true}, {"-platformpluginpath", true},
    {"-plugin", true},   {"-display", true},       {"-qwindowgeometry", true},
    {"-geometry", true}, {"-style", true},         {"-stylesheet", true},
    {"-reverse", false}, {"-session", true},
};

enum class Start { Window, Done, BadArguments };

int badArguments(const char* why, const char* argument) {
  std::fprintf(stderr,
               "kalvar: %s %s\n"
               "Try 'kalvar --help' for the options.\n",
               why, argument);
  return 2;
}

// Reads the command line before any display is opened, so that --help, --version and a bad
// argument need none. Sets status when the program is to end.
Start readCommandLine(int argc, char** argv, int& status) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::fputs(helpText, stdout);
      status = 0;
      return Start::Done;
    }
    if (argument == "--version") {
      std::printf("kalvar %s\n", kalvar::kalvarVersion);
      status = 0;
      return Start::Done;
    }
    bool known = false;
    for (const QtOption& option : qtOptions) {
      if (argument == option.name) {
        if (option.takesValue && ++i >= argc) {
          status = badArguments("option needs a value:", argv[i - 1]);
          return Start::BadArguments;
        }
        known = true;
        break;
      }
      // Qt takes -style=NAME and -stylesheet=FILE as well.
      if (option.name.starts_with("-style") && argument.starts_with(option.name) &&
          argument.size() > option.name.size() && argument[option.name.size()] == '=') {
        known = true;
        break;
      }
    }
    if (!known) {
      status = badArguments(argument.starts_with('-') ? "unknown option" : "unexpected argument",
                            argv[i]);
      return Start::BadArguments;
    }
  }
  return Start::Window;
}

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  if (readCommandLine(argc, argv, status) != Start::Window) return status;
  kalvar::TApplication application(argc, argv);
  // Whatever Qt has left would otherwise be ignored.
  if (argc > 1) return badArguments("unexpected argument", argv[1]);
  kalvar::installTranslation(application);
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
