#include "ui/translation.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>
#include <memory>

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

QString translatedLine(const std::string& line) {
  const QString original = QString::fromStdString(line);
  const auto known = [](const std::string& text, QString& translation) {
    translation = translated(text.c_str());
    return translation != QString::fromStdString(text);
  };
  QString translation;
  if (known(line, translation)) return translation;
  const std::size_t colon = line.find(": ");
  if (colon == std::string::npos) return original;
  if (known(line.substr(0, colon), translation))
    return translation + QString::fromStdString(line.substr(colon));
  if (known(line.substr(colon + 2), translation))
    return QString::fromStdString(line.substr(0, colon + 2)) + translation;
  return original;
}

}  // namespace kalvar
