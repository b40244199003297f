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

std::string windowWords(const char* text) { return translated(text).toStdString(); }

QString translatedLine(const std::string& line) {
  const auto known = [](const std::string& text, QString& translation) {
    translation = translated(text.c_str());
    return translation != QString::fromStdString(text);
  };
  QString translation;
  if (known(line, translation)) return translation;
  const std::size_t colon = line.find(": ");
  if (colon == std::string::npos || !known(line.substr(0, colon), translation))
    return QString::fromStdString(line);
  std::string tail = line.substr(colon + 2);
  QString tailTranslation;
  if (known(tail, tailTranslation)) return translation + QStringLiteral(": ") + tailTranslation;
  // A failed connect's cause after its mark: one of the log's causes, the driver's record after
  // it as it came.
  QString cause;
  if (const std::size_t separator = tail.find(logCauseSeparator); separator != std::string::npos) {
    std::string rest = tail.substr(separator + std::strlen(logCauseSeparator));
    tail.resize(separator);
    const std::size_t recordStart = rest.find(": ");
    const std::string causeText = rest.substr(0, recordStart);
    cause = QString::fromUtf8(logCauseSeparator) + translated(causeText.c_str());
    if (recordStart != std::string::npos) cause += QString::fromStdString(rest.substr(recordStart));
  }
  // A duration, marked when the operation failed or was declined.
  QString mark;
  for (const char* each : {logFailedMark, logUnsupportedMark})
    if (tail.ends_with(each)) {
      tail.resize(tail.size() - std::strlen(each));
      mark = translated(each);
      break;
    }
  return translation + QStringLiteral(": ") + QString::fromStdString(tail) + mark + cause;
}

}  // namespace kalvar
