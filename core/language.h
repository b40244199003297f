// The desktop's language for the Qt-free programs, picked as the window picks it: English when
// the first language the environment names is English, Czech (the texts as written) otherwise.
#pragma once

#include <string>
#include <string_view>

namespace kalvar {

// Whether a locale or language name (en, en_GB, en_US.UTF-8, en-US) is English.
bool isEnglishName(std::string_view name);

// The first language the environment names: the first entry of LANGUAGE, else LC_ALL, else
// LC_MESSAGES, else LANG; empty when none is set.
std::string desktopLanguage();

// Whether desktopLanguage() is English.
bool desktopIsEnglish();

// Whether a locale name is the C or POSIX locale (C, C.UTF-8, C.utf8, POSIX), or empty: what a
// CI machine or a service runs under, which names no desktop language.
bool isPlainLocaleName(std::string_view name);

// kalvar-report's language: English on an English desktop and under the C or POSIX locale
// (or none set), Czech (the texts as written) on any other desktop. The window keeps Czech
// under the C locale: it is a desktop program, and Czech is its default.
bool reportIsEnglish();

// A Czech text the window translates (core/messages.h, a driver fact's label) in English, from
// the window's translation file; the text itself when the file has none for it.
std::string_view englishText(std::string_view czech);

// The text in the report's language (reportIsEnglish()).
std::string_view desktopText(std::string_view czech);

}  // namespace kalvar
