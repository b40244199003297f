// The abstract communicator: the contract between the main window and a database layer.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/conflictverdict.h"
#include "core/dbconst.h"
#include "core/duration.h"
#include "core/exception.h"

namespace kalvar {

class ECommunicator : public Exception {
 public:
  using Exception::Exception;
};

struct LockTestEvent;

// A multi-line text control as a communicator writes it: the duration log, the conflict test's
// progress memo, the info memo.
class CallTrace;

// One fact about the driver that getInfo reads: its label (core's text, in the program's own
// words), the SQLGetInfo type it was asked with, and the answer; known false when the driver
// could not give it (the value is then empty).
struct TDriverFact {
  const char* label;
  const char* infoType;  // "SQL_DRIVER_NAME"
  std::string value;
  bool known = true;
};

// The kind of handle a diagnostic record was read from.
enum class HandleKind { environment, connection, statement };

// One diagnostic record as the driver gave it.
struct DiagnosticRecord {
  std::string state;  // the SQLSTATE
  long long nativeError = 0;
  std::string message;
  HandleKind handle = HandleKind::statement;

  bool operator==(const DiagnosticRecord&) const = default;
};

// The record as one line of a log: "[SQLSTATE] message (native N)", the message's line breaks
// and tabs made spaces (psqlODBC's messages run over several lines).
std::string recordLine(const DiagnosticRecord& record);

// How an operation ended. A question's false is succeeded when the data source answered it;
// unknown when it did not (the false then means "not known").
enum class OperationResult { succeeded, failed, unknown };

// What one operation of a communicator came to, as data: the window, the battery and the
// report read it, and each words it in its own language.
struct TOperationOutcome {
  const char* operation = "";    // one of the operation names (core/messages.h)
  std::uint8_t table = noTable;  // the table it names, noTable for none
  // Whether the duration log times it; seconds is its time on the monotonic clock, millisecond
  // resolution (the time a dialog of it was open left out), 0 when not timed.
  bool timed = false;
  double seconds = 0;
  OperationResult result = OperationResult::succeeded;
  // The mark after its duration in the log: empty, logFailedMark or logUnsupportedMark (a
  // conflict test's fault is marked failed though the run completed).
  const char* mark = "";
  // The driver's records: those shown while it ran, then those its caller is to be shown
  // (reportErrors), each distinct once, in order. A question's "no" may come with the records
  // that say so (the driver's "no such table").
  std::vector<DiagnosticRecord> records;
  // The ODBC calls it made, which may still grow (a prepared table's block fetches join its
  // prepare's); null for an operation that records none.
  std::shared_ptr<const CallTrace> calls;
  // A failed connect: why (one of the log's causes, core/messages.h), its first record said
  // after it where the driver gave one; null otherwise.
  const char* cause = nullptr;
};

// The outcome's line in the duration log in the program's own words: "name: h:nn:ss:zzz", the
// mark, and a failed connect's cause with its first record.
std::string outcomeLine(const TOperationOutcome& outcome);

class TMemo {
 public:
  virtual ~TMemo() = default;
  virtual void clearLines() = 0;
  virtual void appendLine(const std::string& line) = 0;
  // A timed operation's outcome in the duration log, told as it ends (a failed connect's at each
  // attempt that failed); by default its line (outcomeLine).
  virtual void appendOutcome(const TOperationOutcome& outcome);
  // A line of the conflict test, told as data (core/locktest.h); by default worded in the
  // program's own language (defined in core/locktest.cpp).
  virtual void appendLockTestLine(const LockTestEvent& event);
  // A driver fact of getInfo; by default the line "label: value" (or the failure's words).
  virtual void appendFact(const TDriverFact& fact);
};

// A keyword that a driver needs in its connection string, offered empty for the user to fill.
struct TConnectionKeyword {
  std::string keyword;
  // The value names a database file, an existing one or one the driver is to create.
  bool file = false;
  // The driver cannot do without it: the completion is not taken while it is empty.
  bool required = false;

  bool operator==(const TConnectionKeyword&) const = default;
};

// What a refused connect comes down to, as the driver's records tell it.
enum class TRefusalCause {
  other,              // a reason the records give that none of the below names
  noRecord,           // the driver refused and left no record to say why
  noAnswer,           // the server did not answer within the login timeout
  connectionRefused,  // no server took the connection where the string points
  loginRefused,       // the server refused the user or the password (SQLSTATE 28000)
  driverNotFound,     // no installed driver or data source has the name (IM002, or no such library)
  unknownHost,        // the server's host name is known to no name service
  networkUnreachable,  // no route leads to the server's address
  databaseMissing,     // the server has no database of the name, or none the user may use
};

// A connect the driver refused, for the completion dialog that follows it.
struct TRefusedConnect {
  TRefusalCause cause = TRefusalCause::other;
  // The driver's records, in order; empty when it left none.
  std::vector<DiagnosticRecord> records;
  // What the driver needs, offered in rows of their own where the string lacks them, as before
  // the first attempt.
  std::vector<TConnectionKeyword> keywords;
};

// The messages of a refusal's records, one a line, as the completion dialog shows them; empty
// when the driver left none.
std::string refusalMessages(const TRefusedConnect& refusal);

// What a communicator needs of the window that owns it.
class TOwnerWindow {
 public:
  virtual ~TOwnerWindow() = default;

  // Shows one of the driver's diagnostic records as a modal box captioned "ODBC Error" with one
  // OK button.
  virtual void showDiagnostic(const DiagnosticRecord& record) = 0;
  // Shows one of the program's own texts (core/messages.h) in the same box: what it did after a
  // refusal that the records tell of.
  virtual void showOdbcError(const std::string& text) = 0;

  // The driver refused connectionString for refusal's reason. Stands in for a driver's own
  // completion dialog: returns the string completed by the user, or nullopt when the user
  // cancels. Without a dialog the connect fails as the driver answered.
  virtual std::optional<std::string> completeConnectionString(const std::string& connectionString,
                                                              const TRefusedConnect& refusal);
  // connectionString names nothing but the driver: stands in for the prompt a driver shows under
  // SQL_DRIVER_COMPLETE before it connects, with the keywords it needs offered empty. Returns the
  // string completed by the user, or nullopt when the user cancels. Without a dialog the string
  // goes to the driver as it is.
  virtual std::optional<std::string> completeConnectionString(
      const std::string& connectionString, const std::vector<TConnectionKeyword>& keywords);

  // A connect has been waiting secondsWaited for the driver's answer to one attempt; told a few
  // times a second while it waits. Returns false once the user has given up: the connect then
  // fails at once, and the attempt is left to end inside the driver by itself. Without a window
  // the connect waits for the driver.
  virtual bool connectWaiting(double secondsWaited);
  // The attempt told of by connectWaiting has ended or was given up.
  virtual void connectWaitEnded();
  // Whether connectWaiting can ever answer false: only then does a connect wait for the driver
  // on a thread of its own. Without a window it calls the driver on its own thread.
  virtual bool offersGivingUp() const { return false; }
  // Whether completeConnectionString stands for a dialog: only then is its nullopt the user's
  // cancel. Without a window it is the driver's answer standing.
  virtual bool offersCompletion() const { return false; }
};

// Told how far a long fill has come; the window repaints a progress display from it.
class TProgressObserver {
 public:
  virtual ~TProgressObserver() = default;
  virtual void rowsWritten(std::uint32_t written, std::uint32_t total) = 0;
};

class TCommunicator {
 public:
  TCommunicator(TOwnerWindow& ownerWindow, TMemo& durationLog);
  TCommunicator(const TCommunicator&) = delete;
  TCommunicator& operator=(const TCommunicator&) = delete;

  // The text of one data cell of the prepared table; column and row count from 1.
  virtual std::string fetchCellData(int column, int row) = 0;
  // The texts of the data cells of the rows of the prepared table from row on (from 1), in
  // column order, as fetchCellData answers them: as many rows as one round trip to the data
  // source reads, one at least and none past the last record. This one asks fetchCellData for
  // each cell of the row.
  virtual std::vector<std::vector<std::string>> fetchRowsData(int row);
  // A concrete communicator disconnects itself in its own destructor: a base destructor can no
  // longer reach the concrete disconnect.
  virtual ~TCommunicator();

  // The operations. Each names itself (operationName()), checks the connection, times itself
  // into the duration log where it is timed, leaves the driver's work to its protected virtual
  // below (doConnect for connect) and ends with its outcome (lastOutcome()). Timed: connect
  // (logged only when it succeeds), disconnect, createTables, dropTables, generateData,
  // clearData, prepareTableForBrowsing, getInfo, recordLockTest; the questions and
  // unprepareTableForBrowsing are not. A connect logs each way it failed (logConnectFailure).
  // The grid's getCellData and getRowsData are no operations: they leave the last outcome as
  // it is. Each returns its result as a bool: succeeded, or for a question its answer.
  bool connect();
  void disconnect();
  bool canCreateTables();
  bool canDropTables();
  bool isReadOnly();
  bool createTables();
  bool dropTables();
  bool tablesExist();
  bool generateData();
  bool clearData();
  bool dataExist();
  // columnCount and rowCount are grid dimensions: they count the row-number column and the
  // header row.
  bool prepareTableForBrowsing(std::uint8_t table, int& columnCount, int& rowCount);
  // Grid coordinates: column 0 is the row-number column, row 0 the header row.
  std::string getCellData(int column, int row);
  // The data cells of the rows from row on that one block fetch reads (fetchRowsData); none for
  // a row that is not a record. Made off the GUI thread, while nothing else uses the
  // communicator.
  std::vector<std::vector<std::string>> getRowsData(int row);
  bool unprepareTableForBrowsing(std::uint8_t table);
  bool getInfo(TMemo& memo);
  // A question, not timed: the rows of each test table in schema order, -1 for one that could
  // not be counted. False when any could not (its outcome unknown, its records say why).
  bool countRows(std::array<long long, noTable>& rows);
  // testType 0 or 1; any other is refused before any call, and nothing is logged.
  bool recordLockTest(std::uint8_t testType, TMemo& progress);
  // Shows the last outcome's records that have not been shown, one "ODBC Error" box each: a
  // record is shown once, by the operation itself or by the first reportErrors after it.
  void reportErrors();

  // What the last operation came to; before the first, an empty success.
  const TOperationOutcome& lastOutcome() const noexcept { return lastOutcome_; }

  // Where durations are read from; the system's clocks unless a test puts its own (not owned).
  void setClock(const TClock& clock) noexcept { clock_ = &clock; }

  // The verdict on the last recordLockTest where its run got as far as the positioned updates;
  // nullopt otherwise. Its duration line is marked by it: a fault as a failure.
  const std::optional<ConflictVerdict>& lastLockTestVerdict() const noexcept {
    return lockTestVerdict_;
  }

  bool isConnected() const noexcept { return connected_; }

  // What the last connect left for the window to take over, the same for every communicator:
  // the connection string it connected with (a driver's completion of the one given) and whether
  // that differs from the one given; whether it failed because the driver's library could not be
  // loaded (no string can mend that), and the first record of a refused connect. Without a
  // connection string of its own, a communicator keeps the defaults: nothing to take over.
  virtual const std::string& connectionString() const noexcept;
  virtual bool connectionStringChanged() const noexcept { return false; }
  virtual bool driverLibraryMissing() const noexcept { return false; }
  virtual const std::optional<DiagnosticRecord>& connectRefusal() const noexcept;
  bool isTablePrepared() const noexcept { return preparedTable_ != noTable; }

  // The last operation's time in days, as its log line shows it; 0 for one not timed.
  double lastDuration() const noexcept { return lastOutcome_.seconds / 86'400; }
  const char* operationName() const noexcept { return operationName_; }
  std::uint8_t preparedTable() const noexcept { return preparedTable_; }
  std::int32_t preparedRowCount() const noexcept { return preparedRowCount_; }

  // Optional; not owned. Told the progress of generateData.
  void setProgressObserver(TProgressObserver* observer) noexcept { progressObserver_ = observer; }

 protected:
  // The driver's work of each operation, called once the operation is named, checked and, when
  // timed, its clock started; true when it succeeded. The timed ones' result marks the log line.
  // A connect's work leaves the session connected when it returns true; a disconnect's ends the
  // session whatever it returns, false meaning the driver refused part of it. The questions set
  // answerKnown_ false when the data source did not answer: their outcome is then unknown.
  virtual bool doConnect() = 0;
  virtual bool doDisconnect() = 0;
  virtual bool doCanCreateTables() = 0;
  virtual bool doCanDropTables() = 0;
  virtual bool doIsReadOnly() = 0;
  virtual bool doCreateTables() = 0;
  virtual bool doDropTables() = 0;
  virtual bool doTablesExist() = 0;
  virtual bool doGenerateData() = 0;
  virtual bool doClearData() = 0;
  virtual bool doDataExist() = 0;
  // The table is already the prepared one, and the grid's dimensions are zero.
  virtual bool doPrepareTableForBrowsing(std::uint8_t table, int& columnCount, int& rowCount) = 0;
  // The table is no longer the prepared one.
  virtual bool doUnprepareTableForBrowsing(std::uint8_t table) = 0;
  virtual bool doGetInfo(TMemo& memo) = 0;
  // Without a way to count, nothing is counted.
  virtual bool doCountRows(std::array<long long, noTable>& rows);
  // The progress memo is empty already.
  virtual bool doRecordLockTest(std::uint8_t testType, TMemo& progress) = 0;
  // The records an operation's caller is to be shown, handed over once as the operation ends:
  // succeeded false when it did not succeed. Nothing is to be read from the driver on success;
  // records the work kept may be handed over then too. None without a driver.
  virtual std::vector<DiagnosticRecord> takeOperationRecords(bool succeeded);

  // An operation's course, borrowed for the length of one call: nothing is allocated.
  class OperationBody {
   public:
    // Implicit: an operation hands its lambda as it stands. An OperationBody is copied, not
    // wrapped: the copy constructor is the better match.
    template <typename Body>
    OperationBody(const Body& body) noexcept
        : body_(&body), run_([](const void* b) { return (*static_cast<const Body*>(b))(); }) {}
    bool operator()() const { return run_(body_); }

   private:
    const void* body_;
    bool (*run_)(const void*);
  };

  // One operation as its caller called it: its name and the table it names.
  struct OperationCall {
    const char* operation;
    std::uint8_t table = noTable;
  };

  // Every operation but getCellData runs whole inside this: its checks, its timing and the
  // operations it calls on the communicator itself (a prepare releasing the table before, a
  // connect ending the session held). The base only runs it; a subclass that watches what its
  // caller calls wraps it.
  virtual bool perform(const OperationCall& call, OperationBody course);

  // For a concrete communicator's operations of its own: named, checked and timed as the
  // operations above.
  bool timedOperation(const char* operation, OperationBody work);

  // While one lives, the operation's clock stands: the time a user spends in a dialog the
  // operation opens is not the driver's.
  class MeasurePause {
   public:
    explicit MeasurePause(TCommunicator& communicator);
    ~MeasurePause();
    MeasurePause(const MeasurePause&) = delete;
    MeasurePause& operator=(const MeasurePause&) = delete;

   private:
    TCommunicator& communicator_;
    std::chrono::steady_clock::time_point pausedAt_;
  };

  // A connect's attempt, or the connect itself, ended without a session: its outcome in the
  // duration log with the connect's time so far (the dialogs' left out), the failure mark, the
  // cause (one of the log's causes, core/messages.h) and the driver's records, the first said
  // after the cause. A connect that fails ends with its last such outcome.
  void logConnectFailure(const char* cause, std::vector<DiagnosticRecord> records = {});

  // Shows records at once, while the operation runs (a refused disconnect, a step of the
  // conflict test): its outcome keeps them, shown. Outside an operation they are only shown.
  void showAtOnce(const std::vector<DiagnosticRecord>& records);

  // Raises ECommunicator with msgNotConnected when not connected. Inline: every grid cell asks.
  void requireConnected() const {
    if (!connected_) raiseNotConnected();
  }
  [[noreturn]] static void raiseNotConnected();

  // The calls of the timed operation in progress, or of the last one once it has ended; null
  // before the first. A concrete communicator adds calls it makes outside an operation (the
  // grid's block fetches) to the operation they belong to through a CallTraceScope of its own.
  const std::shared_ptr<CallTrace>& operationCalls() const noexcept { return calls_; }

  // Set by each question before its work; the work clears it when it got no answer.
  bool answerKnown_ = true;
  TOwnerWindow& ownerWindow_;
  std::uint8_t preparedTable_ = noTable;
  std::int32_t preparedRowCount_ = 0;
  TProgressObserver* progressObserver_ = nullptr;
  // Set by doRecordLockTest once the positioned updates can be judged.
  std::optional<ConflictVerdict> lockTestVerdict_;

 private:
  // The outcome of the operation that starts, and its end: its records taken, and for a timed
  // one its time and the duration log told.
  void beginOutcome(const char* operation, std::uint8_t table = noTable);
  void endOutcome(OperationResult result, const char* mark = "");
  // Around the driver's work of a timed operation. stopMeasure ends its outcome, marked failed
  // when it failed.
  void startMeasure();
  void stopMeasure(bool succeeded);
  // mark: what follows the duration, empty for none.
  void stopMeasure(bool succeeded, const char* mark);
  bool measured(OperationBody work);
  // A question: named and checked, not timed.
  bool ask(const char* question, bool (TCommunicator::*answer)());
  // An operation that changes the tables: checked, the prepared table released, then named.
  bool timedAfterRelease(const char* operation, OperationBody work);

  // Releases the prepared table, if any, through unprepareTableForBrowsing; returns its result.
  bool releasePreparedTable();
  void releasePreparedTableOrRaise();

  std::shared_ptr<CallTrace> calls_;
  // The outcome being made while an operation runs, then the last one.
  TOperationOutcome lastOutcome_;
  bool inOperation_ = false;
  // Of lastOutcome_'s records, how many have been shown.
  std::size_t recordsShown_ = 0;
  // Always one of the constant operation names: keeps the per-cell path free of allocation.
  const char* operationName_ = "";
  std::chrono::steady_clock::time_point startTime_{};
  const TClock* clock_ = &systemClock();
  TMemo& durationLog_;
  bool connected_ = false;
};

}  // namespace kalvar
