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

std::string windowWords(const char* text) { return translated(text).toStdString(); }

}  // namespace kalvar
