// The page that runs the conformance battery on the data source of the first page: kalvar-report
// itself, started as a child process, so that a driver that crashes or hangs in a check takes
// only that process down; its verdicts shown as a table with a filter and the details of the
// selected check, saved and opened as its JSON files, compared with a saved run.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace kalvar {

class TConformancePage : public QWidget {
 public:
  // The connection string to run on, read when a run starts.
  using Source = std::function<std::string()>;
  // Asks for a file to save to (save) or to open; an empty text when the user cancels.
  using FileChooser = std::function<QString(QWidget* parent, bool save, const QString& caption)>;

  // One check of the results shown.
  struct CheckRow {
    QString id;
    QString group;
    QString rule;
    QString verdict;  // "pass", "fault", "unsupported", "error", as the report writes them
    QString layer;    // "driver" or "driver manager" for a fault; empty otherwise
    QString evidence;
    QStringList calls;  // one a line, each record indented below its call
    double seconds = -1;
    QString regression;  // the baseline's verdict when this one is a regression, else empty
  };

  TConformancePage(QWidget* parent, Source source);
  ~TConformancePage() override;

  // kalvar-report beside the window's program unless set.
  void setReportProgram(const QString& path) { reportProgram_ = path; }
  // The groups a run picks; by default every group but the window's own operations.
  void setGroups(const QStringList& groups) { groups_ = groups; }
  void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }

  void run();
  void stop();
  bool running() const { return process_.state() != QProcess::NotRunning; }
  // Saves the results shown: kalvar-report's Markdown for a name ending in .md, else its JSON.
  void save();
  // Shows the results of a JSON file kalvar-report wrote.
  void open();
  // Sets a saved JSON file as the one the next runs are compared with, or clears it.
  void chooseBaseline();

  const std::vector<CheckRow>& results() const { return rows_; }
  // What the status line says: the check in progress, or how the last run ended.
  QString status() const;
  // The rows the filter leaves visible, by check id.
  QStringList visibleChecks() const;
  QTableWidget* table() const { return table_; }
  QComboBox* filter() const { return filter_; }
  QPlainTextEdit* details() const { return details_; }

 private:
  void startProcess();
  void readProgress();
  void finished(int exitCode, QProcess::ExitStatus exitStatus);
  // Fills the table from a kalvar-report JSON file's first source; the reason when it cannot.
  QString load(const QByteArray& json);
  void showRows();
  void applyFilter();
  void showDetails();
  void setRunning(bool running);

  Source source_;
  FileChooser chooseFile_;
  QString reportProgram_;
  QStringList groups_;
  QString baseline_;
  QProcess process_;
  QTemporaryDir folder_;
  QString errorText_;  // what the child wrote to stderr that was no progress
  QByteArray pendingErr_;
  bool stopping_ = false;
  // The files the results shown came from: the run's own, or the JSON opened.
  QString jsonFile_;
  QString markdownFile_;
  std::vector<CheckRow> rows_;

  QLabel* description_;
  QPushButton* runButton_;
  QPushButton* stopButton_;
  QPushButton* saveButton_;
  QPushButton* openButton_;
  QPushButton* baselineButton_;
  QCheckBox* withOperations_;
  QProgressBar* progress_;
  QLabel* status_;
  QLabel* baselineLabel_;
  QComboBox* filter_;
  QTableWidget* table_;
  QPlainTextEdit* details_;
};

}  // namespace kalvar
