#include "ui/conformancepage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <map>

#include "conformance/check.h"
#include "ui/named.h"

namespace kalvar {

namespace {

enum Column { groupColumn, checkColumn, verdictColumn, evidenceColumn, columnCount };

// The filter's entries: all, then each verdict, as the report writes it.
const char* const verdictWords[] = {"pass", "fault", "unsupported", "error"};

QString verdictText(const QString& verdict) {
  if (verdict == QLatin1String("pass")) return QCoreApplication::translate("Kalvar", "vyhovuje");
  if (verdict == QLatin1String("fault"))
    return QCoreApplication::translate("Kalvar", "porušuje pravidlo");
  if (verdict == QLatin1String("unsupported"))
    return QCoreApplication::translate("Kalvar", "nepodporuje");
  return QCoreApplication::translate("Kalvar", "nelze ověřit");
}

QColor verdictColour(const QString& verdict) {
  if (verdict == QLatin1String("pass")) return {0xd8, 0xf0, 0xd8};
  if (verdict == QLatin1String("fault")) return {0xf6, 0xd0, 0xcc};
  if (verdict == QLatin1String("unsupported")) return {0xe6, 0xe6, 0xe6};
  return {0xfb, 0xe3, 0xb5};
}

QIcon verdictIcon(const QWidget& widget, const QString& verdict) {
  QStyle::StandardPixmap icon = QStyle::SP_MessageBoxWarning;
  if (verdict == QLatin1String("pass")) icon = QStyle::SP_DialogApplyButton;
  if (verdict == QLatin1String("fault")) icon = QStyle::SP_MessageBoxCritical;
  if (verdict == QLatin1String("unsupported")) icon = QStyle::SP_MessageBoxInformation;
  return widget.style()->standardIcon(icon);
}

QString firstLine(const QString& text) { return text.section(QLatin1Char('\n'), 0, 0); }

// A call of the JSON file as the details show it: version 3's records, version 2's lines.
QStringList callLines(const QJsonValue& call) {
  if (call.isString()) return {call.toString()};
  const QJsonObject object = call.toObject();
  if (object.contains(QLatin1String("note")))
    return {QCoreApplication::translate("Kalvar", "poznámka: %1")
                .arg(object.value(QLatin1String("note")).toString())};
  QString answer = object.value(QLatin1String("returnCodeName")).toString();
  if (object.value(QLatin1String("returnCode")).isNull())
    answer = QCoreApplication::translate("Kalvar", "(bez odpovědi)");
  QStringList lines{object.value(QLatin1String("call")).toString() + QStringLiteral(" → ") +
                    answer};
  for (const QJsonValue& record : object.value(QLatin1String("diagnostics")).toArray()) {
    const QJsonObject r = record.toObject();
    QString line = QStringLiteral("    [%1] %2")
                       .arg(r.value(QLatin1String("state")).toString(),
                            r.value(QLatin1String("message")).toString());
    const auto native = r.value(QLatin1String("nativeError")).toInteger();
    if (native != 0) line += QCoreApplication::translate("Kalvar", " (nativní kód %1)").arg(native);
    lines << line;
  }
  return lines;
}

QString choose(QWidget* parent, bool save, const QString& caption) {
  const QString filter = QCoreApplication::translate(
      "Kalvar", "Výsledky kalvar-report (*.json);;Zpráva v Markdownu (*.md)");
  return save ? QFileDialog::getSaveFileName(parent, caption, QString(), filter)
              : QFileDialog::getOpenFileName(
                    parent, caption, QString(),
                    QCoreApplication::translate("Kalvar", "Výsledky kalvar-report (*.json)"));
}

}  // namespace

TConformancePage::TConformancePage(QWidget* parent, Source source)
    : QWidget(parent), source_(std::move(source)), chooseFile_(choose) {
  reportProgram_ = QCoreApplication::applicationDirPath() + QStringLiteral("/kalvar-report");
  for (const conformance::CheckGroup& group : conformance::checkGroups())
    if (std::string_view(group.name) != "operations") groups_ << QString::fromLatin1(group.name);

  description_ = named(new QLabel(QCoreApplication::translate(
                                      "Kalvar",
                                      "Zde spustíte kontroly ovladače podle pravidel ODBC 3.x na "
                                      "datovém zdroji zvoleném na první stránce. Běží v "
                                      "samostatném procesu (kalvar-report), takže pád nebo "
                                      "zamrznutí ovladače okno neohrozí."),
                                  this),
                       "LblConformance");
  description_->setWordWrap(true);

  runButton_ =
      named(new QPushButton(QCoreApplication::translate("Kalvar", "&Spustit kontroly (F5)"), this),
            "BtnRunChecks");
  stopButton_ =
      named(new QPushButton(QCoreApplication::translate("Kalvar", "Za&stavit (Esc)"), this),
            "BtnStopChecks");
  openButton_ = named(new QPushButton(QCoreApplication::translate("Kalvar", "&Otevřít…"), this),
                      "BtnOpenResults");
  saveButton_ = named(new QPushButton(QCoreApplication::translate("Kalvar", "&Uložit…"), this),
                      "BtnSaveResults");
  baselineButton_ =
      named(new QPushButton(QCoreApplication::translate("Kalvar", "Srovnat s &uloženými…"), this),
            "BtnBaseline");
  withOperations_ =
      named(new QCheckBox(QCoreApplication::translate(
                              "Kalvar", "I operace &programu (vytvoří a smaže testovací tabulky)"),
                          this),
            "CBWithOperations");
  progress_ = named(new QProgressBar(this), "PBChecks");
  progress_->setTextVisible(false);
  progress_->setMaximumHeight(14);
  status_ = named(new QLabel(this), "LblChecksStatus");
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  baselineLabel_ = named(new QLabel(this), "LblBaseline");
  filter_ = named(new QComboBox(this), "CBVerdictFilter");
  filter_->addItem(QCoreApplication::translate("Kalvar", "Všechny výsledky"));
  for (const char* word : verdictWords)
    filter_->addItem(verdictText(QLatin1String(word)), QLatin1String(word));
  auto* filterLabel = new QLabel(QCoreApplication::translate("Kalvar", "&Zobrazit:"), this);
  filterLabel->setBuddy(filter_);

  table_ = named(new QTableWidget(0, columnCount, this), "TblChecks");
  table_->setHorizontalHeaderLabels({QCoreApplication::translate("Kalvar", "Skupina"),
                                     QCoreApplication::translate("Kalvar", "Kontrola"),
                                     QCoreApplication::translate("Kalvar", "Výsledek"),
                                     QCoreApplication::translate("Kalvar", "Doklad")});
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setWordWrap(false);
  details_ = named(new QPlainTextEdit(this), "MeCheckDetails");
  details_->setReadOnly(true);
  details_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  details_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  details_->setTabChangesFocus(true);
  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(table_);
  split->addWidget(details_);
  split->setChildrenCollapsible(false);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);

  auto* buttons = new QHBoxLayout;
  for (QWidget* button : {static_cast<QWidget*>(runButton_), static_cast<QWidget*>(stopButton_),
                          static_cast<QWidget*>(openButton_), static_cast<QWidget*>(saveButton_),
                          static_cast<QWidget*>(baselineButton_)})
    buttons->addWidget(button);
  buttons->addStretch();
  auto* filterRow = new QHBoxLayout;
  filterRow->addWidget(filterLabel);
  filterRow->addWidget(filter_);
  filterRow->addWidget(baselineLabel_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addWidget(description_);
  layout->addLayout(buttons);
  layout->addWidget(withOperations_);
  layout->addWidget(progress_);
  layout->addWidget(status_);
  layout->addLayout(filterRow);
  layout->addWidget(split, 1);

  connect(runButton_, &QPushButton::clicked, this, [this] { run(); });
  connect(stopButton_, &QPushButton::clicked, this, [this] { stop(); });
  connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
  connect(openButton_, &QPushButton::clicked, this, [this] { open(); });
  connect(baselineButton_, &QPushButton::clicked, this, [this] { chooseBaseline(); });
  connect(filter_, &QComboBox::currentIndexChanged, this, [this] { applyFilter(); });
  connect(table_, &QTableWidget::currentCellChanged, this, [this] { showDetails(); });
  const auto shortcut = [this](QKeySequence keys, void (TConformancePage::*action)()) {
    auto* key = new QShortcut(keys, this);
    key->setContext(Qt::WidgetWithChildrenShortcut);
    connect(key, &QShortcut::activated, this, [this, action] { (this->*action)(); });
  };
  shortcut(Qt::Key_F5, &TConformancePage::run);
  shortcut(Qt::Key_Escape, &TConformancePage::stop);
  shortcut(QKeySequence::Save, &TConformancePage::save);
  shortcut(QKeySequence::Open, &TConformancePage::open);

  process_.setProcessChannelMode(QProcess::SeparateChannels);
  connect(&process_, &QProcess::readyReadStandardError, this, [this] { readProgress(); });
  connect(&process_, &QProcess::finished, this,
          [this](int code, QProcess::ExitStatus how) { finished(code, how); });
  connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    setRunning(false);
    status_->setText(QCoreApplication::translate("Kalvar", "Program %1 nelze spustit: %2")
                         .arg(reportProgram_, process_.errorString()));
  });
  setRunning(false);
}

TConformancePage::~TConformancePage() {
  if (!running()) return;
  // Only as the window ends: closed by the user, it is hidden by now, and nothing on screen waits
  // for an answer; ended by a signal, the program's deadline cuts the wait short.
  // SIGTERM: the battery ends its children itself; what does not end soon is killed.
  process_.disconnect(this);
  process_.terminate();
  if (!process_.waitForFinished(2000)) process_.kill();
  process_.waitForFinished(1000);
}

void TConformancePage::setRunning(bool running) {
  // The focus moves with the one button of the two that can be pressed, so that a key pressed
  // right after a run starts or ends still lands on the page.
  const bool focusedHere = runButton_->hasFocus() || stopButton_->hasFocus();
  runButton_->setEnabled(!running);
  stopButton_->setEnabled(running);
  openButton_->setEnabled(!running);
  saveButton_->setEnabled(!running && !jsonFile_.isEmpty());
  baselineButton_->setEnabled(!running);
  withOperations_->setEnabled(!running);
  progress_->setVisible(running);
  if (focusedHere) (running ? stopButton_ : runButton_)->setFocus();
}

QString TConformancePage::status() const { return status_->text(); }

void TConformancePage::run() {
  if (running()) return;
  if (!folder_.isValid()) {
    status_->setText(
        QCoreApplication::translate("Kalvar", "Dočasnou složku pro výsledky nelze vytvořit."));
    return;
  }
  startProcess();
}

void TConformancePage::startProcess() {
  QStringList picked = groups_;
  if (withOperations_->isChecked()) picked.prepend(QStringLiteral("operations"));
  const QString json = folder_.filePath(QStringLiteral("results.json"));
  const QString markdown = folder_.filePath(QStringLiteral("results.md"));
  QFile::remove(json);
  QFile::remove(markdown);
  QStringList arguments{QStringLiteral("--progress"),
                        QStringLiteral("--checks"),
                        picked.join(QLatin1Char(',')),
                        QStringLiteral("--json"),
                        json,
                        QStringLiteral("--markdown"),
                        markdown};
  if (!baseline_.isEmpty()) arguments << QStringLiteral("--baseline") << baseline_;
  // The string goes through standard input, never into the arguments, which every user sees.
  arguments << QStringLiteral("--sources") << QStringLiteral("-");
  errorText_.clear();
  pendingErr_.clear();
  stopping_ = false;
  rows_.clear();
  jsonFile_.clear();
  markdownFile_.clear();
  showRows();
  progress_->setRange(0, 0);
  status_->setText(QCoreApplication::translate("Kalvar", "Spouští se kontroly…"));
  setRunning(true);
  process_.setStandardOutputFile(QProcess::nullDevice());
  process_.start(reportProgram_, arguments);
  process_.write(QByteArray::fromStdString(source_() + "\n"));
  process_.closeWriteChannel();
}

void TConformancePage::readProgress() {
  pendingErr_ += process_.readAllStandardError();
  for (;;) {
    const qsizetype end = pendingErr_.indexOf('\n');
    if (end < 0) break;
    const QString line = QString::fromUtf8(pendingErr_.left(end));
    pendingErr_.remove(0, end + 1);
    // "progress: N/M id"
    if (line.startsWith(QLatin1String("progress: "))) {
      const QString rest = line.mid(10);
      const QString counts = rest.section(QLatin1Char(' '), 0, 0);
      const int started = counts.section(QLatin1Char('/'), 0, 0).toInt();
      const int total = counts.section(QLatin1Char('/'), 1, 1).toInt();
      progress_->setRange(0, total);
      progress_->setValue(started - 1);
      status_->setText(QCoreApplication::translate("Kalvar", "Kontrola %1 z %2: %3")
                           .arg(started)
                           .arg(total)
                           .arg(rest.section(QLatin1Char(' '), 1)));
    } else if (!line.isEmpty()) {
      errorText_ += (errorText_.isEmpty() ? QString() : QStringLiteral("\n")) + line;
    }
  }
}

void TConformancePage::stop() {
  if (!running()) return;
  stopping_ = true;
  status_->setText(QCoreApplication::translate("Kalvar", "Kontroly se zastavují…"));
  // kalvar-report ends its children and writes what was done.
  process_.terminate();
}

void TConformancePage::finished(int exitCode, QProcess::ExitStatus exitStatus) {
  readProgress();
  setRunning(false);
  const QString json = folder_.filePath(QStringLiteral("results.json"));
  QFile file(json);
  QString why;
  if (!file.open(QIODevice::ReadOnly)) {
    why = exitStatus == QProcess::CrashExit
              ? QCoreApplication::translate("Kalvar", "kalvar-report skončil pádem.")
              : QCoreApplication::translate("Kalvar", "kalvar-report nezapsal výsledky (stav %1).")
                    .arg(exitCode);
    if (!errorText_.isEmpty()) why += QLatin1Char('\n') + errorText_;
    status_->setText(why);
    return;
  }
  why = load(file.readAll());
  jsonFile_ = json;
  markdownFile_ = folder_.filePath(QStringLiteral("results.md"));
  setRunning(false);
  if (!why.isEmpty()) {
    status_->setText(why);
    return;
  }
  std::map<QString, int> counts;
  for (const CheckRow& row : rows_) ++counts[row.verdict];
  int regressions = 0;
  for (const CheckRow& row : rows_) regressions += row.regression.isEmpty() ? 0 : 1;
  QString summary = (stopping_ ? QCoreApplication::translate("Kalvar", "Zastaveno: ")
                               : QCoreApplication::translate("Kalvar", "Hotovo: ")) +
                    QCoreApplication::translate(
                        "Kalvar",
                        "%1 kontrol, vyhovuje %2, porušuje pravidlo %3, nepodporuje %4, nelze "
                        "ověřit %5")
                        .arg(rows_.size())
                        .arg(counts[QStringLiteral("pass")])
                        .arg(counts[QStringLiteral("fault")])
                        .arg(counts[QStringLiteral("unsupported")])
                        .arg(counts[QStringLiteral("error")]);
  if (!baseline_.isEmpty())
    summary += QCoreApplication::translate("Kalvar", "; regrese: %1").arg(regressions);
  status_->setText(summary);
}

QString TConformancePage::load(const QByteArray& json) {
  rows_.clear();
  const QJsonDocument document = QJsonDocument::fromJson(json);
  const QJsonObject top = document.object();
  if (top.value(QLatin1String("program")).toString() != QLatin1String("kalvar-report")) {
    showRows();
    return QCoreApplication::translate("Kalvar", "Soubor nejsou výsledky kalvar-report.");
  }
  const QJsonArray sources = top.value(QLatin1String("sources")).toArray();
  if (sources.isEmpty()) {
    showRows();
    return QCoreApplication::translate("Kalvar", "Výsledky neobsahují žádný datový zdroj.");
  }
  const QJsonObject source = sources.first().toObject();
  // Regressions of the first source's checks, by id: the verdict the baseline had.
  std::map<QString, QString> regressed;
  for (const QJsonValue& value : top.value(QLatin1String("baseline"))
                                     .toObject()
                                     .value(QLatin1String("regressions"))
                                     .toArray()) {
    const QJsonObject regression = value.toObject();
    if (regression.value(QLatin1String("kind")).toString() == QLatin1String("check") &&
        regression.value(QLatin1String("source")).toInt() == 0)
      regressed[regression.value(QLatin1String("id")).toString()] =
          regression.value(QLatin1String("was")).toString();
  }
  for (const QJsonValue& value : source.value(QLatin1String("checks")).toArray()) {
    const QJsonObject check = value.toObject();
    CheckRow row;
    row.id = check.value(QLatin1String("id")).toString();
    row.group = check.value(QLatin1String("group")).toString();
    row.rule = check.value(QLatin1String("rule")).toString();
    row.verdict = check.value(QLatin1String("verdict")).toString();
    row.layer = check.value(QLatin1String("layer")).toString();
    row.evidence = check.value(QLatin1String("evidence")).toString();
    row.seconds = check.value(QLatin1String("seconds")).toDouble(-1);
    for (const QJsonValue& call : check.value(QLatin1String("calls")).toArray())
      row.calls << callLines(call);
    if (const auto found = regressed.find(row.id); found != regressed.end())
      row.regression = found->second;
    rows_.push_back(std::move(row));
  }
  showRows();
  if (!source.value(QLatin1String("connected")).toBool())
    return QCoreApplication::translate("Kalvar", "Připojení se nezdařilo: %1")
        .arg(source.value(QLatin1String("connect"))
                 .toObject()
                 .value(QLatin1String("text"))
                 .toString());
  return {};
}

void TConformancePage::showRows() {
  table_->setRowCount(0);
  table_->setRowCount(static_cast<int>(rows_.size()));
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
    const CheckRow& row = rows_[static_cast<std::size_t>(i)];
    const auto cell = [&](int column, const QString& text) {
      auto* item = new QTableWidgetItem(text);
      table_->setItem(i, column, item);
      return item;
    };
    cell(groupColumn, row.group);
    cell(checkColumn, row.id.section(QLatin1Char('.'), 1));
    QString verdict = verdictText(row.verdict);
    if (row.layer == QLatin1String("driver manager"))
      verdict += QCoreApplication::translate("Kalvar", " (správce ovladačů)");
    if (!row.regression.isEmpty())
      verdict += QCoreApplication::translate("Kalvar", " — regrese, dříve %1").arg(row.regression);
    QTableWidgetItem* shown = cell(verdictColumn, verdict);
    shown->setIcon(verdictIcon(*this, row.verdict));
    shown->setData(Qt::UserRole, row.verdict);
    const QColor colour = verdictColour(row.verdict);
    for (int column = 0; column < columnCount; ++column)
      if (column != evidenceColumn) table_->item(i, column)->setBackground(colour);
    cell(evidenceColumn, firstLine(row.evidence))->setBackground(colour);
    if (!row.regression.isEmpty()) {
      QFont bold = shown->font();
      bold.setBold(true);
      for (int column = 0; column < columnCount; ++column) table_->item(i, column)->setFont(bold);
    }
  }
  table_->resizeColumnsToContents();
  saveButton_->setEnabled(!running() && !rows_.empty());
  applyFilter();
  details_->clear();
}

void TConformancePage::applyFilter() {
  const QString wanted = filter_->currentData().toString();
  for (int i = 0; i < table_->rowCount(); ++i)
    table_->setRowHidden(i,
                         !wanted.isEmpty() && rows_[static_cast<std::size_t>(i)].verdict != wanted);
}

QStringList TConformancePage::visibleChecks() const {
  QStringList ids;
  for (int i = 0; i < table_->rowCount(); ++i)
    if (!table_->isRowHidden(i)) ids << rows_[static_cast<std::size_t>(i)].id;
  return ids;
}

void TConformancePage::showDetails() {
  const int i = table_->currentRow();
  if (i < 0 || i >= static_cast<int>(rows_.size())) {
    details_->clear();
    return;
  }
  const CheckRow& row = rows_[static_cast<std::size_t>(i)];
  QStringList lines;
  QString heading = row.id + QStringLiteral(": ") + verdictText(row.verdict);
  if (!row.layer.isEmpty()) heading += QStringLiteral(" (") + row.layer + QLatin1Char(')');
  if (row.seconds >= 0)
    heading += QCoreApplication::translate("Kalvar", ", %1 s").arg(row.seconds, 0, 'f', 3);
  lines << heading;
  if (!row.regression.isEmpty())
    lines << QCoreApplication::translate("Kalvar", "Regrese: ve srovnávacích výsledcích %1")
                 .arg(row.regression);
  lines << QString() << QCoreApplication::translate("Kalvar", "Pravidlo:") << row.rule << QString()
        << QCoreApplication::translate("Kalvar", "Doklad:") << row.evidence << QString()
        << QCoreApplication::translate("Kalvar", "Volání:") << row.calls;
  details_->setPlainText(lines.join(QLatin1Char('\n')));
}

void TConformancePage::save() {
  if (running() || jsonFile_.isEmpty()) return;
  const QString target =
      chooseFile_(this, true, QCoreApplication::translate("Kalvar", "Uložit výsledky kontrol"));
  if (target.isEmpty()) return;
  const bool markdown = target.endsWith(QLatin1String(".md"), Qt::CaseInsensitive);
  QFile from(markdown ? markdownFile_ : jsonFile_);
  if (markdown && markdownFile_.isEmpty()) {
    status_->setText(QCoreApplication::translate(
        "Kalvar", "Zprávu v Markdownu lze uložit jen po běhu kontrol, ne z otevřeného souboru."));
    return;
  }
  QSaveFile to(target);
  if (!from.open(QIODevice::ReadOnly) || !to.open(QIODevice::WriteOnly) ||
      to.write(from.readAll()) < 0 || !to.commit()) {
    status_->setText(QCoreApplication::translate("Kalvar", "Výsledky nelze uložit do %1: %2")
                         .arg(target, to.errorString()));
    return;
  }
  status_->setText(QCoreApplication::translate("Kalvar", "Výsledky uloženy do %1").arg(target));
}

void TConformancePage::open() {
  if (running()) return;
  const QString path =
      chooseFile_(this, false, QCoreApplication::translate("Kalvar", "Otevřít výsledky kontrol"));
  if (path.isEmpty()) return;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    status_->setText(QCoreApplication::translate("Kalvar", "Soubor %1 nelze otevřít: %2")
                         .arg(path, file.errorString()));
    return;
  }
  const QString why = load(file.readAll());
  jsonFile_ = why.isEmpty() || !rows_.empty() ? path : QString();
  markdownFile_.clear();
  setRunning(false);
  status_->setText(why.isEmpty() ? QCoreApplication::translate("Kalvar", "Otevřeno: %1").arg(path)
                                 : why);
}

void TConformancePage::chooseBaseline() {
  if (running()) return;
  if (!baseline_.isEmpty()) {
    baseline_.clear();
    baselineLabel_->clear();
    baselineButton_->setText(QCoreApplication::translate("Kalvar", "Srovnat s &uloženými…"));
    return;
  }
  const QString path =
      chooseFile_(this, false, QCoreApplication::translate("Kalvar", "Srovnávat s výsledky"));
  if (path.isEmpty()) return;
  baseline_ = path;
  baselineLabel_->setText(QCoreApplication::translate("Kalvar", "Další běhy se srovnají s %1")
                              .arg(QFileInfo(path).fileName()));
  baselineButton_->setText(QCoreApplication::translate("Kalvar", "Zrušit &srovnání"));
}

}  // namespace kalvar
