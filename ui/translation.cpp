#include "ui/translation.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>
#include <cstring>
#include <memory>

#include "core/messages.h"

namespace kalvar {

bool wantsEnglish(const QStringList& uiLanguages) {
  if (uiLanguages.isEmpty()) return false;
  const QString& first = uiLanguages.front();
  return first == QLatin1String("en") || first.startsWith(QLatin1String("en_")) ||
         first.startsWith(QLatin1String("en-"));
}

bool installTranslation(QCoreApplication& application) {
  if (!wantsEnglish(QLocale::system().uiLanguages())) return false;
  auto english = std::make_unique<QTranslator>();
  if (!english->load(QStringLiteral(":/i18n/kalvar_en.qm"))) return false;
  // Owned by the application, which it translates for as long as it lives.
  english->setParent(&application);
  return QCoreApplication::installTranslator(english.release());
}

QString translated(const char* text) {
  return QCoreApplication::translate(translationContext, text);
}

namespace {

// The line with the fixed parts of core's composed lines translated where they stand, read once
// from the left, the longest part first: a translation is not read again, nor the driver's answer
// a line ends with.
QString withFragmentsTranslated(const std::string& line) {
  QString result;
  std::size_t plainFrom = 0;
  std::size_t at = 0;
  while (at < line.size()) {
    const char* found = nullptr;
    std::size_t foundLength = 0;
    for (const char* fragment : lineFragments) {
      const std::size_t length = std::strlen(fragment);
      if (length > foundLength && line.compare(at, length, fragment) == 0) {
        found = fragment;
        foundLength = length;
      }
    }
    if (!found) {
      ++at;
      continue;
    }
    result += QString::fromStdString(line.substr(plainFrom, at - plainFrom)) + translated(found);
    at += foundLength;
    plainFrom = at;
    // What follows is the driver's answer: as it came.
    if (found == lockUpdateFailed || (found == lockStoppedAfter && line.compare(at, 1, "[") == 0))
      break;
  }
  return result + QString::fromStdString(line.substr(plainFrom));
}

}  // namespace

QString translatedLine(const std::string& line) {
  const auto known = [](const std::string& text, QString& translation) {
    translation = translated(text.c_str());
    return translation != QString::fromStdString(text);
  };
  QString translation;
  if (known(line, translation)) return translation;
  const std::size_t colon = line.find(": ");
  if (colon != std::string::npos) {
    if (known(line.substr(0, colon), translation)) {
      const std::string tail = line.substr(colon + 2);
      QString tailTranslation;
      return translation + QStringLiteral(": ") +
             (known(tail, tailTranslation) ? tailTranslation : withFragmentsTranslated(tail));
    }
    if (known(line.substr(colon + 2), translation))
      return QString::fromStdString(line.substr(0, colon + 2)) + translation;
  }
  return withFragmentsTranslated(line);
}

}  // namespace kalvar
