#include "core/language.h"

#include <cstdlib>
#include <utility>

namespace kalvar {

namespace {

constexpr std::pair<std::string_view, std::string_view> englishTexts[] = {
#include "englishtexts.inc"
};

std::string_view environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

}  // namespace

bool isEnglishName(std::string_view name) {
  if (!name.starts_with("en")) return false;
  return name.size() == 2 || name[2] == '_' || name[2] == '-' || name[2] == '.' || name[2] == '@';
}

std::string desktopLanguage() {
  const std::string_view languages = environment("LANGUAGE");
  if (!languages.empty()) return std::string(languages.substr(0, languages.find(':')));
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const std::string_view value = environment(name); !value.empty()) return std::string(value);
  return {};
}

bool desktopIsEnglish() { return isEnglishName(desktopLanguage()); }

bool isPlainLocaleName(std::string_view name) {
  return name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.") ||
         name.starts_with("C@") || name.starts_with("POSIX.");
}

bool reportIsEnglish() {
  const std::string language = desktopLanguage();
  return isEnglishName(language) || isPlainLocaleName(language);
}

std::string_view englishText(std::string_view czech) {
  for (const auto& [source, english] : englishTexts)
    if (source == czech) return english;
  return czech;
}

std::string_view desktopText(std::string_view czech) {
  static const bool english = reportIsEnglish();
  return english ? englishText(czech) : czech;
}

}  // namespace kalvar
