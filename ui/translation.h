// The window's language. Its texts are Czech in the source and by default; on a desktop whose
// first language is English (LANGUAGE, LC_ALL, LC_MESSAGES or LANG en_*) they are English,
// from the translation lrelease builds of ui/translations/kalvar_en.ts. Every text is
// translated in the one context "Kalvar".
#pragma once

#include <QString>
#include <QStringList>
#include <string>

class QCoreApplication;

namespace kalvar {

inline constexpr const char* translationContext = "Kalvar";

// Whether the first of the desktop's languages (QLocale::uiLanguages() order) is English.
bool wantsEnglish(const QStringList& uiLanguages);

// Installs the English translation into the application when the desktop's language asks for
// it; true when it did.
bool installTranslation(QCoreApplication& application);

// A text of the Qt-free layers (core/messages.h, the communicators' memo lines) as the window
// shows it.
QString translated(const char* text);

// The same as UTF-8, for the Qt-free layers' wording of a line (core's lockTestLine).
std::string windowWords(const char* text);

// A line a communicator writes into a memo, as the window shows it: the whole line when it is a
// known text; else, of "head: tail", the head when it is one (an operation's name before its
// duration, a driver fact's before its value) with the tail's known text, or the tail as it is
// with the mark of a failed or declined operation after it translated, and a failed connect's
// cause after that.
QString translatedLine(const std::string& line);

}  // namespace kalvar
