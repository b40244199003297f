// The window's languages: the English translation file is complete, the desktop's language
// picks it, and an English window shows every text of the Czech one as the file translates it
// and no Czech text besides.
#include <gmock/gmock.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTranslator>
#include <QXmlStreamReader>
#include <cstdlib>
#include <variant>

#include "core/capture.h"
#include "core/locktest.h"
#include "core/messages.h"
#include "tests/ui/windowtest.h"
#include "ui/guibridge.h"
#include "ui/navigationbar.h"
#include "ui/plaintextmemo.h"
#include "ui/translation.h"

namespace kalvar::test {
namespace {

const QString tsFile = QStringLiteral(KALVAR_SOURCE_DIR "/ui/translations/kalvar_en.ts");

struct Message {
  QString source;
  QString translation;
  QString type;  // "unfinished", "vanished", "obsolete" or empty
};

std::vector<Message> readTsFile() {
  QFile file(tsFile);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << tsFile.toStdString();
  std::vector<Message> messages;
  QXmlStreamReader xml(&file);
  QString context;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    if (xml.name() == QLatin1String("name")) context = xml.readElementText();
    if (xml.name() == QLatin1String("message")) {
      EXPECT_EQ(context, QString::fromLatin1(translationContext));
      messages.emplace_back();
    }
    if (xml.name() == QLatin1String("source")) messages.back().source = xml.readElementText();
    if (xml.name() == QLatin1String("translation")) {
      messages.back().type = xml.attributes().value(QLatin1String("type")).toString();
      messages.back().translation = xml.readElementText();
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return messages;
}

bool hasCzechLetters(const QString& text) {
  static const QString czech = QStringLiteral("áčďéěíňóřšťúůýžÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ");
  return std::any_of(text.begin(), text.end(), [](QChar c) { return czech.contains(c); });
}

TEST(Translation, EveryTextHasAFinishedEnglishTranslationKeepingItsMnemonic) {
  const std::vector<Message> messages = readTsFile();
  ASSERT_FALSE(messages.empty());
  for (const Message& message : messages) {
    SCOPED_TRACE(message.source.toStdString());
    EXPECT_EQ(message.type, QString()) << "not a finished translation";
    EXPECT_FALSE(message.translation.isEmpty());
    EXPECT_FALSE(hasCzechLetters(message.translation)) << message.translation.toStdString();
    EXPECT_EQ(message.translation.count(QLatin1Char('&')), message.source.count(QLatin1Char('&')))
        << message.translation.toStdString();
  }
}

TEST(Translation, TheDesktopsFirstLanguagePicksEnglish) {
  const std::vector<std::pair<QStringList, bool>> cases{
      {{"en-US"}, true}, {{"en"}, true}, {{"en_GB", "cs_CZ"}, true},  {{"cs-CZ"}, false},
      {{"C"}, false},    {{}, false},    {{"de-DE", "en-US"}, false}, {{"eno"}, false},
  };
  for (const auto& [languages, english] : cases)
    EXPECT_EQ(wantsEnglish(languages), english) << languages.join(QLatin1Char(',')).toStdString();
}

// Run by CTest with LANG and LANGUAGE set and KALVAR_TEST_ENGLISH saying what they ask for.
TEST(Translation, TheProcessLanguageIsTheEnvironments) {
  const char* expected = std::getenv("KALVAR_TEST_ENGLISH");
  if (expected == nullptr) GTEST_SKIP() << "KALVAR_TEST_ENGLISH is not set";
  const QStringList languages = QLocale::system().uiLanguages();
  const bool english = std::string(expected) == "1";
  EXPECT_EQ(wantsEnglish(languages), english) << languages.join(QLatin1Char(',')).toStdString();
  // Qt's own texts (the standard buttons) follow: Czech unless the desktop is English.
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"),
            english ? QStringLiteral("&Yes") : QStringLiteral("&Ano"));
}

// Every text a widget shows, keyed by the widget's place in the window and what the text is.
QMap<QString, QString> windowTexts(QWidget& window) {
  QMap<QString, QString> texts;
  QList<QWidget*> widgets = window.findChildren<QWidget*>();
  widgets.prepend(&window);
  for (int i = 0; i < widgets.size(); ++i) {
    QWidget* widget = widgets[i];
    const QString key = QStringLiteral("%1 %2 %3")
                            .arg(i)
                            .arg(QString::fromLatin1(widget->metaObject()->className()))
                            .arg(widget->objectName());
    const auto add = [&](const QString& what, const QString& text) {
      if (!text.isEmpty()) texts.insert(key + QLatin1Char(' ') + what, text);
    };
    if (widget->isWindow()) add(QStringLiteral("title"), widget->windowTitle());
    add(QStringLiteral("tooltip"), widget->toolTip());
    if (auto* label = qobject_cast<QLabel*>(widget)) add(QStringLiteral("text"), label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
      add(QStringLiteral("text"), button->text());
    if (auto* combo = qobject_cast<QComboBox*>(widget))
      for (int item = 0; item < combo->count(); ++item)
        add(QStringLiteral("item %1").arg(item), combo->itemText(item));
    if (auto* tabs = qobject_cast<QTabBar*>(widget))
      for (int tab = 0; tab < tabs->count(); ++tab)
        add(QStringLiteral("tab %1").arg(tab), tabs->tabText(tab));
    if (auto* bar = qobject_cast<TNavigationBar*>(widget)) {
      add(QStringLiteral("caption"), bar->panelCaption());
      for (int item = 0; item < bar->count(); ++item)
        add(QStringLiteral("item %1").arg(item), bar->item(item).caption);
    }
    // A memo line's label: an operation's or a driver fact's name, the duration or value cut.
    if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) {
      const QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
      for (int line = 0; line < lines.size(); ++line)
        add(QStringLiteral("line %1").arg(line), lines[line].left(lines[line].indexOf(": ")));
    }
  }
  return texts;
}

// The English translation for as long as it lives.
class English {
 public:
  English() {
    EXPECT_TRUE(translator_.load(QStringLiteral(":/i18n/kalvar_en.qm")));
    QCoreApplication::installTranslator(&translator_);
  }
  ~English() { QCoreApplication::removeTranslator(&translator_); }

 private:
  QTranslator translator_;
};

// The memos of a Czech and of an English window, each edit with its window's bridge.
struct WindowMemos {
  QPlainTextEdit czechEdit;
  QPlainTextEdit englishEdit;
  TGuiBridge czechBridge{czechEdit};
  TGuiBridge englishBridge{englishEdit};
  TPlainTextMemo czech{czechEdit, czechBridge};
  TPlainTextMemo english{englishEdit, englishBridge};
};

// The memo lines built from an operation's outcome or a driver fact, told as data: worded in
// Czech by the Qt-free layers and the Czech window, the known parts in English by an English
// window's memo, the rest as written.
TEST(Translation, ComposedMemoLinesShowTheirFixedPartsInEnglish) {
  const auto connect = [](const char* mark, const char* cause = nullptr,
                          std::vector<DiagnosticRecord> records = {}) {
    TOperationOutcome outcome;
    outcome.operation = opConnect;
    outcome.timed = true;
    outcome.seconds = 1.234;
    outcome.result = *mark ? OperationResult::failed : OperationResult::succeeded;
    outcome.mark = mark;
    outcome.cause = cause;
    outcome.records = std::move(records);
    return outcome;
  };
  const auto fact = [](const std::string& value, bool known = true) {
    return TDriverFact{"Jméno databáze", "SQL_DATABASE_NAME", value, known};
  };
  const std::string op = opConnect;
  struct Case {
    std::variant<TOperationOutcome, TDriverFact> told;
    std::string czech;
    std::string english;
  };
  const std::vector<Case> cases{
      {connect(logFailedMark), op + ": 0:00:01:234 (neúspěšně)",
       "Connecting to the data source: 0:00:01:234 (failed)"},
      {connect(""), op + ": 0:00:01:234", "Connecting to the data source: 0:00:01:234"},
      // A failed connect's cause translated, the driver's record after it as it came, one line.
      {connect(logFailedMark, logConnectRefused, {{"28000", 7, "bad\npassword kde "}}),
       op + ": 0:00:01:234 (neúspěšně) – ovladač odmítl připojení: [28000] bad password kde "
            "(native 7)",
       "Connecting to the data source: 0:00:01:234 (failed) – the driver refused the connection: "
       "[28000] bad password kde (native 7)"},
      {fact("", false), "Jméno databáze: nepodařilo se zjistit",
       "Name of the database: could not be found out"},
      {fact("main"), "Jméno databáze: main", "Name of the database: main"},
      // A driver's answer stays as it came, whatever it holds.
      {fact("řádek (a) kde"), "Jméno databáze: řádek (a) kde",
       "Name of the database: řádek (a) kde"},
  };
  const auto tell = [](TMemo& memo, const Case& c) {
    if (const auto* outcome = std::get_if<TOperationOutcome>(&c.told))
      memo.appendOutcome(*outcome);
    else
      memo.appendFact(std::get<TDriverFact>(c.told));
  };
  WindowMemos memos;
  CollectingMemo ownMemo;
  for (const Case& c : cases) {
    tell(memos.czech, c);
    tell(ownMemo, c);
  }
  {
    English translation;
    for (const Case& c : cases) tell(memos.english, c);
  }
  const QStringList czech = memos.czechEdit.toPlainText().split(QLatin1Char('\n'));
  const QStringList english = memos.englishEdit.toPlainText().split(QLatin1Char('\n'));
  ASSERT_EQ(czech.size(), static_cast<qsizetype>(cases.size()));
  ASSERT_EQ(english.size(), static_cast<qsizetype>(cases.size()));
  ASSERT_EQ(ownMemo.lines.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].czech);
    EXPECT_EQ(ownMemo.lines[i], cases[i].czech);
    EXPECT_EQ(czech[static_cast<qsizetype>(i)].toStdString(), cases[i].czech);
    EXPECT_EQ(english[static_cast<qsizetype>(i)].toStdString(), cases[i].english);
  }
}

// The conflict test's lines, told as data: worded in Czech by the Qt-free layers, in English by
// an English window's memo; the names, numbers and the driver's answers as they came.
TEST(Translation, ConflictTestLinesAreWordedInTheWindowsLanguage) {
  const auto step = [](LockTestStep::Kind kind, int editor = 0) {
    return LockTestEvent{LockTestStep{kind, editor, "tellers", "Tid"}};
  };
  const auto update = [](int editor, bool failed, long long rows, bool withInfo,
                         const std::string& message) {
    return LockTestEvent{LockTestUpdate{editor, failed, rows, withInfo, message}};
  };
  const auto stopped = [](LockTestStep::Kind kind, int editor,
                          std::optional<DiagnosticRecord> record, const std::string& code = {},
                          std::optional<ConflictVerdict> verdict = std::nullopt) {
    return LockTestEvent{LockTestStopped{LockTestStep{kind, editor, "tellers", "Tid"},
                                         std::move(record), code, std::move(verdict)}};
  };
  const auto verdict = [](ConflictVerdict::Kind kind, ConflictVerdict::Reason reason,
                          std::vector<std::string> keys = {}) {
    ConflictVerdict judged;
    judged.kind = kind;
    judged.reason = reason;
    judged.keys = std::move(keys);
    return judged;
  };
  struct Case {
    LockTestEvent event;
    std::string czech;
    std::string english;
  };
  const std::vector<Case> cases{
      {step(LockTestStep::creatingStatements), "Vytváření příkazů", "Creating the statements"},
      {step(LockTestStep::selectingAllRows, 1), "1: Vybrání všech řádků tabulky tellers",
       "1: Selecting all rows of table tellers"},
      {step(LockTestStep::selectingRow, 2), "2: Vybrání řádku tabulky tellers kde Tid=1",
       "2: Selecting the row of table tellers where Tid=1"},
      {step(LockTestStep::positioning, 1), "1: Přemístění kurzoru na řádek s Tid=1",
       "1: Moving the cursor to the row with Tid=1"},
      {step(LockTestStep::changingRow, 1), "1: Měním řádek ...", "1: Changing the row ..."},
      {update(1, false, 10, false, ""), "1: Ovladač změnil 10 řádků místo jednoho",
       "1: The driver changed 10 rows instead of one"},
      {update(2, false, 3, false, ""), "2: Ovladač změnil 3 řádky místo jednoho",
       "2: The driver changed 3 rows instead of one"},
      {update(1, false, 1, true, "řádek (a) a kde"), "1: Řádek změněn - řádek (a) a kde",
       "1: Row changed - řádek (a) a kde"},
      {update(2, false, -1, false, ""), "2: Ovladač neuvedl, kolik řádků změnil",
       "2: The driver did not say how many rows it changed"},
      {update(2, true, -1, false, "řádek (a) a kde"),
       "2: Při změně řádku došlo k chybě - řádek (a) a kde",
       "2: An error occurred while changing the row - řádek (a) a kde"},
      {stopped(LockTestStep::changingRow, 1, DiagnosticRecord{"HY000", 1, "a table"}),
       "Výsledek: test se zastavil v kroku „1: Měním řádek ...“: [HY000] a table (native 1)",
       "Outcome: the test stopped at the step “1: Changing the row ...”: [HY000] a table (native "
       "1)"},
      {stopped(LockTestStep::changingRow, 1, DiagnosticRecord{"HY000", 1, "řádek (a) a kde"}),
       "Výsledek: test se zastavil v kroku „1: Měním řádek ...“: [HY000] řádek (a) a kde (native "
       "1)",
       "Outcome: the test stopped at the step “1: Changing the row ...”: [HY000] řádek (a) a kde "
       "(native 1)"},
      {stopped(LockTestStep::readingCursorNames, 0, std::nullopt, "SQL_ERROR"),
       "Výsledek: test se zastavil v kroku „Zjištění jmen kurzorů“: SQL_ERROR, ovladač neuvedl "
       "důvod",
       "Outcome: the test stopped at the step “Getting the cursor names”: SQL_ERROR, the driver "
       "gave no reason"},
      {stopped(LockTestStep::resetting, 0, std::nullopt, "SQL_SUCCESS_WITH_INFO"),
       "Výsledek: test se zastavil v kroku „Vrácení hodnoty 'filler' do tabulky tellers“: "
       "SQL_SUCCESS_WITH_INFO, ovladač neuvedl důvod",
       "Outcome: the test stopped at the step “Putting the value 'filler' back into table "
       "tellers”: "
       "SQL_SUCCESS_WITH_INFO, the driver gave no reason"},
      {LockTestEvent{LockTestCompleted{{1, 1}, std::nullopt}},
       "Výsledek: test proběhl celý, každá změna změnila jeden řádek.",
       "Outcome: the test ran whole, every update changed one row."},
      {LockTestEvent{LockTestCompleted{{10, -1}, std::nullopt}},
       "Výsledek: test proběhl celý, ale ovladač místo jednoho řádku změnil 10 řádků (změna 1) a "
       "neuvedl kolik (změna 2).",
       "Outcome: the test ran whole, but instead of one row the driver changed 10 rows (update 1) "
       "and it did not say how many (update 2)."},
      // The verdict ends the outcome line, the keys as they came.
      {LockTestEvent{LockTestCompleted{
           {10, 0}, verdict(ConflictVerdict::fault, ConflictVerdict::othersChanged, {"0", "2"})}},
       "Výsledek: test proběhl celý, ale ovladač místo jednoho řádku změnil 10 řádků (změna 1) a "
       "0 řádků (změna 2). Verdikt: chyba ovladače (fault) – změnily se i řádky, na kterých "
       "kurzor nestál: Tid 0, 2.",
       "Outcome: the test ran whole, but instead of one row the driver changed 10 rows (update 1) "
       "and 0 rows (update 2). Verdict: fault – rows the cursor did not stand on changed too: "
       "Tid 0, 2."},
      {LockTestEvent{LockTestCompleted{
           {1, 1}, verdict(ConflictVerdict::pass, ConflictVerdict::onlyRowUnderCursor)}},
       "Výsledek: test proběhl celý, každá změna změnila jeden řádek. Verdikt: v pořádku (pass) – "
       "změnil se jen řádek pod kurzorem.",
       "Outcome: the test ran whole, every update changed one row. Verdict: pass – only the row "
       "under the cursor changed."},
      {stopped(LockTestStep::changingRow, 1, DiagnosticRecord{"42000", 7, "syntax"}, {},
               verdict(ConflictVerdict::unsupported, ConflictVerdict::notClaimed)),
       "Výsledek: test se zastavil v kroku „1: Měním řádek ...“: [42000] syntax (native 7) "
       "Verdikt: nepodporováno (unsupported) – ovladač neohlašuje poziční změnu "
       "(SQL_CA1_POSITIONED_UPDATE).",
       "Outcome: the test stopped at the step “1: Changing the row ...”: [42000] syntax (native 7) "
       "Verdict: unsupported – the driver does not claim positioned updates "
       "(SQL_CA1_POSITIONED_UPDATE)."},
  };
  WindowMemos memos;
  for (const Case& c : cases) memos.czech.appendLockTestLine(c.event);
  {
    English translation;
    for (const Case& c : cases) memos.english.appendLockTestLine(c.event);
  }
  const QStringList czech = memos.czechEdit.toPlainText().split(QLatin1Char('\n'));
  const QStringList english = memos.englishEdit.toPlainText().split(QLatin1Char('\n'));
  ASSERT_EQ(czech.size(), static_cast<qsizetype>(cases.size()));
  ASSERT_EQ(english.size(), static_cast<qsizetype>(cases.size()));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].czech);
    // The Qt-free layers' memos (the report's) word it as the Czech window does.
    EXPECT_EQ(lockTestLine(cases[i].event), cases[i].czech);
    EXPECT_EQ(czech[static_cast<qsizetype>(i)].toStdString(), cases[i].czech);
    EXPECT_EQ(english[static_cast<qsizetype>(i)].toStdString(), cases[i].english);
  }
}

class TranslatedWindow : public WindowTest {
 protected:
  // The texts of a window on SQLite3 after a visit to every page, the tables created and
  // dropped again, and the connectivity test, with the texts of the boxes shown.
  QMap<QString, QString> visitedWindowTexts() {
    useSqlite();
    openWindow();
    for (int page = 1; page <= 4; ++page) clickItem(page);
    clickItem(1);
    control<QPushButton>("BtnCreateTables")->click();
    control<QPushButton>("BtnDropTables")->click();
    clickItem(0);
    control<QPushButton>("BtnTestConnectivity")->click();
    QMap<QString, QString> texts = windowTexts(window());
    for (std::size_t box = 0; box < dialogs.boxes.size(); ++box)
      texts.insert(QStringLiteral("box %1").arg(box), dialogs.boxes[box].text);
    dialogs.boxes.clear();
    closeWindow();
    return texts;
  }
};

TEST_F(TranslatedWindow, EnglishShowsEveryCzechTextAsTheFileTranslatesItAndNoOtherCzech) {
  QMap<QString, QString> english;
  for (const Message& message : readTsFile()) english.insert(message.source, message.translation);

  const QMap<QString, QString> czechTexts = visitedWindowTexts();
  QMap<QString, QString> englishTexts;
  {
    English translation;
    englishTexts = visitedWindowTexts();
  }
  EXPECT_EQ(czechTexts.keys().size(), englishTexts.keys().size());
  int translated = 0;
  for (auto czech = czechTexts.cbegin(); czech != czechTexts.cend(); ++czech) {
    SCOPED_TRACE(czech.key().toStdString() + ": " + czech.value().toStdString());
    const QString shown = englishTexts.value(czech.key());
    if (english.contains(czech.value())) {
      EXPECT_EQ(shown, english.value(czech.value()));
      ++translated;
    } else {
      // A driver's name (the fixture's list has a Czech one), a connection string, a table
      // name: data, the same in both.
      const bool data = czech.key().contains(QLatin1String(" CBDrivers item "));
      EXPECT_TRUE(data || !hasCzechLetters(czech.value())) << "a Czech text the file does not hold";
      EXPECT_EQ(shown, czech.value());
    }
  }
  // The window's own texts are there to be compared, not just data.
  EXPECT_GT(translated, 40);
}

}  // namespace
}  // namespace kalvar::test
