// The conformance page runs kalvar-report as a child process and shows its verdicts: the same
// verdicts as kalvar-report's own run on the data source, saved and opened as its files,
// filtered by verdict, and a run that can be stopped.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <map>

#include "tests/ui/windowtest.h"
#include "ui/conformancepage.h"

namespace kalvar::test {
namespace {

using ::testing::StartsWith;

constexpr int pageConformance = 5;

class ConformancePage : public WindowTest {
 protected:
  TConformancePage& page() {
    useSqlite();
    openWindow();
    clickItem(pageConformance);
    auto* shown = control<TConformancePage>("TSConformance");
    shown->setReportProgram(QStringLiteral(KALVAR_REPORT_PROGRAM));
    shown->setFileChooser([this](QWidget*, bool, const QString&) { return chosen; });
    return *shown;
  }
  // Waits for the run to end; false when it did not within the limit.
  static bool finished(TConformancePage& shown) {
    return QTest::qWaitFor([&] { return !shown.running(); }, 180000);
  }
  static std::map<QString, QString> verdictsOf(const QJsonObject& report) {
    std::map<QString, QString> verdicts;
    const QJsonArray checks = report.value(QLatin1String("sources"))
                                  .toArray()
                                  .first()
                                  .toObject()
                                  .value(QLatin1String("checks"))
                                  .toArray();
    for (const QJsonValue& check : checks)
      verdicts[check.toObject().value(QLatin1String("id")).toString()] =
          check.toObject().value(QLatin1String("verdict")).toString();
    return verdicts;
  }
  static std::map<QString, QString> verdictsOf(const TConformancePage& shown) {
    std::map<QString, QString> verdicts;
    for (const TConformancePage::CheckRow& row : shown.results()) verdicts[row.id] = row.verdict;
    return verdicts;
  }
  QString chosen;
};

TEST_F(ConformancePage, ShowsKalvarReportsVerdictsAndSavesAndOpensItsFiles) {
  TConformancePage& shown = page();
  shown.setGroups({QStringLiteral("conversions"), QStringLiteral("transactions")});
  QTest::keyClick(&shown, Qt::Key_F5);
  ASSERT_TRUE(shown.running());
  ASSERT_TRUE(finished(shown)) << shown.status().toStdString();
  EXPECT_THAT(shown.status().toStdString(), StartsWith("Hotovo: "));
  ASSERT_FALSE(shown.results().empty());

  // kalvar-report run by hand on the same source gives the same verdict for every check.
  QProcess report;
  const QString own = QString::fromStdString((folder / "own.json").string());
  report.start(QStringLiteral(KALVAR_REPORT_PROGRAM),
               {QStringLiteral("--checks"), QStringLiteral("conversions,transactions"),
                QStringLiteral("--json"), own, QStringLiteral("--sources"), QStringLiteral("-")});
  report.write(QByteArray::fromStdString(sqliteConnectionString() + "\n"));
  report.closeWriteChannel();
  ASSERT_TRUE(report.waitForFinished(180000));
  QFile ownFile(own);
  ASSERT_TRUE(ownFile.open(QIODevice::ReadOnly));
  EXPECT_EQ(verdictsOf(shown), verdictsOf(QJsonDocument::fromJson(ownFile.readAll()).object()));

  // Saved by Ctrl+S as JSON and as Markdown; the JSON opened again by Ctrl+O shows the same.
  chosen = QString::fromStdString((folder / "saved.json").string());
  QTest::keySequence(&shown, QKeySequence::Save);
  QFile saved(chosen);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << shown.status().toStdString();
  EXPECT_EQ(verdictsOf(QJsonDocument::fromJson(saved.readAll()).object()), verdictsOf(shown));
  chosen = QString::fromStdString((folder / "saved.md").string());
  shown.save();
  QFile markdown(chosen);
  ASSERT_TRUE(markdown.open(QIODevice::ReadOnly));
  EXPECT_THAT(markdown.readAll().toStdString(), StartsWith("# kalvar-report"));
  const auto before = verdictsOf(shown);
  chosen = QString::fromStdString((folder / "saved.json").string());
  QTest::keySequence(&shown, QKeySequence::Open);
  EXPECT_EQ(verdictsOf(shown), before);

  // The filter leaves the checks of one verdict.
  for (int entry = 1; entry < shown.filter()->count(); ++entry) {
    shown.filter()->setCurrentIndex(entry);
    const QString verdict = shown.filter()->currentData().toString();
    QStringList expected;
    for (const auto& row : shown.results())
      if (row.verdict == verdict) expected << row.id;
    EXPECT_EQ(shown.visibleChecks(), expected) << verdict.toStdString();
  }
  shown.filter()->setCurrentIndex(0);
  EXPECT_EQ(shown.visibleChecks().size(), static_cast<qsizetype>(shown.results().size()));
}

TEST_F(ConformancePage, EscapeStopsTheRunAndKeepsWhatWasDone) {
  TConformancePage& shown = page();
  QTest::keyClick(&shown, Qt::Key_F5);
  // Stopped once a few checks have run.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return shown.status().startsWith(QString::fromUtf8("Kontrola 5 z")); }, 120000))
      << shown.status().toStdString();
  QTest::keyClick(&shown, Qt::Key_Escape);
  ASSERT_TRUE(finished(shown));
  EXPECT_THAT(shown.status().toStdString(), StartsWith("Zastaveno: "));
  EXPECT_GE(shown.results().size(), 4u);
  EXPECT_LT(shown.results().size(), 40u);
}

}  // namespace
}  // namespace kalvar::test
