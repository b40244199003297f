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

// A text of the Qt-free layers (core/messages.h) as the window shows it.
QString translated(const char* text);

// The same as UTF-8, for the Qt-free layers' wording of a line (core's lockTestLine).
std::string windowWords(const char* text);

}  // namespace kalvar
