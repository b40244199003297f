// A conformance check: one rule of the ODBC 3.x reference, one call sequence, one verdict.
// Checks run in a child process of kalvar-report, one group after the other; a check announces
// each call before making it, so that a crash or a hang can be laid at the call it was in.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/communicator.h"
#include "odbc/diagnostics.h"

namespace kalvar::conformance {

enum class Verdict {
  pass,         // the driver did what the reference requires
  fault,        // it did not; the evidence says what it did
  unsupported,  // it honestly declines, as the reference allows
  error,        // the battery could not run the check; never counted as a pass
};

// "pass", "fault", "unsupported", "error": the words of the report and of its JSON.
const char* verdictWord(Verdict verdict);
std::optional<Verdict> verdictFromWord(const std::string& word);

enum class Layer { driver, driverManager };
// "driver", "driver manager": the words of the report and of its JSON.
const char* layerWord(Layer layer);
std::optional<Layer> layerFromWord(const std::string& word);

// One diagnostic record, read at once after the call that made it.
using Diagnostic = DiagnosticRecord;

// One entry of a check's call sequence: a call it made with the answer it got, or a note of the
// check's own (a value read back, a row compared). Kept as data from the check to the report's
// writers, which alone word it.
struct CallRecord {
  std::string text;   // the call as announced ("SQLGetData(1, SQL_C_CHAR, 16)"), or the note
  bool note = false;  // a note: no call, no answer
  // The call's return code; none when it never answered (its process ended or hung in it).
  std::optional<SQLRETURN> returnCode;
  std::vector<Diagnostic> diagnostics;  // the handle's records, read at once after the call

  bool operator==(const CallRecord&) const = default;
};

struct CheckResult {
  std::string id;     // stable across runs and releases: "<group>.<name>"
  std::string group;  // the group's name
  std::string rule;   // the reference's rule, naming the function
  Verdict verdict = Verdict::error;
  Layer layer = Layer::driver;    // who gave the answer a fault is laid at
  std::string evidence;           // what the driver did: return codes, SQLSTATEs, values, bytes
  std::vector<CallRecord> calls;  // the call sequence and the check's notes, in order
  double seconds = 0;             // the check's wall time, from its start to its verdict
};

// Every record on the handle (odbc/diagnostics' reader, its buffers guarded); an empty list when
// there is none.
inline std::vector<Diagnostic> readDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
  return handle == SQL_NULL_HANDLE ? std::vector<Diagnostic>()
                                   : diagnosticRecords(handleType, handle);
}
// "SQL_ERROR [42S02] no such table: x" or "SQL_ERROR, the driver left no diagnostic record".
std::string describe(SQLRETURN rc, const std::vector<Diagnostic>& records);
// A record as one line: "SQLExecDirect(...) -> SQL_ERROR [42S02] ...", "... -> (no answer)", or
// the note itself.
std::string callLine(const CallRecord& record);

// Whether a record says the link to the data source is gone or timed out (08S01 communication
// link failure, 08003 connection not open, 08007 connection failure during a transaction,
// HYT00/HYT01 timeouts, which no check asks for): the environment's trouble, not a rule broken.
bool isLostConnection(const std::string& state);
// Whether a record says a statement waited for a lock and gave up, or was chosen to end a
// deadlock: PostgreSQL's 55P03 and 40P01, MariaDB's native 1205 and 1213, SQLite's busy and
// locked (native 5 and 6), 40001 elsewhere.
bool isLockWait(const Diagnostic& record);

// What one check is given and what it fills in. The connection is made (autocommit on) and stays
// the group's; a check leaves it as it found it (its scratch tables dropped, autocommit on).
class CheckRun {
 public:
  using Announce = std::function<void(const std::string& call)>;
  CheckRun(CheckResult& result, SQLHENV environment, SQLHDBC connection, Announce announce);
  // Told each record as it is added to calls: a call once it has answered, a note at once; so
  // that the calls before a crash keep their answers.
  using Recorded = std::function<void(const CallRecord& record)>;
  void setRecorded(Recorded recorded) { recorded_ = std::move(recorded); }

  SQLHENV environment() const { return environment_; }
  SQLHDBC connection() const { return connection_; }
  // The connection string the group connected with, for a check that opens a connection of its
  // own (an attribute that must be set before connecting); empty when the battery gave none.
  const std::string& connectionString() const { return connectionString_; }
  void setConnectionString(std::string text) { connectionString_ = std::move(text); }
  // How long the battery waits for one call's answer before it ends the check (seconds): a wait
  // the check sets on the DBMS (for a lock) ends before it.
  int callLimit() const { return callLimit_; }
  void setCallLimit(int seconds) { callLimit_ = seconds; }

  // Announces a step that is not one ODBC call of the check's own (an operation of the
  // window's communicator, which makes many): a crash or a hang in it is laid at this text.
  // Nothing is recorded in calls; note() the outcome.
  void announce(const std::string& text) {
    if (announce_) announce_(text);
  }

  // Makes one call: announced before it is made, recorded in calls with its return code after;
  // the handle's diagnostic records are read at once (before any other call on it) and kept as
  // lastDiagnostics(). handle may be SQL_NULL_HANDLE for a call that leaves none.
  SQLRETURN call(const std::string& text, SQLSMALLINT handleType, SQLHANDLE handle,
                 const std::function<SQLRETURN()>& make);
  const std::vector<Diagnostic>& lastDiagnostics() const { return lastDiagnostics_; }
  // The first record's SQLSTATE of the last call, empty when it left none.
  std::string lastState() const;
  // describe() of the last call.
  std::string lastDescription() const;
  // Adds a line to calls that is not a call (a value read back, a row compared).
  void note(const std::string& line);

  // Trouble of the environment seen in a call: a lost connection (and, once
  // lockWaitsAreOthers(), a lock wait). A fault or unsupported verdict given after it becomes an
  // error with this reason, for what the check saw may be the trouble's doing, not the
  // driver's. call() notes it from the records; a step of the window's communicator, whose
  // records the check reads itself, is told with environmentTrouble().
  void environmentTrouble(const std::string& where, const std::string& why);
  const std::string& trouble() const { return trouble_; }
  // Lock waits are another session's doing in this check: it holds no lock of its own across
  // two connections.
  void lockWaitsAreOthers() { lockWaitsAreOthers_ = true; }
  // Whether one of the records is such trouble (and notes it).
  bool troubleIn(const std::string& where, const std::vector<Diagnostic>& records,
                 const std::string& description);

  // The verdict, once; the first verdict given stands.
  void pass(const std::string& evidence = {});
  void fault(const std::string& evidence);
  // A fault whose answer came from the driver manager, not the driver.
  void faultOfDriverManager(const std::string& evidence);
  void unsupported(const std::string& evidence);
  void error(const std::string& why);
  bool decided() const { return decided_; }

 private:
  void decide(Verdict verdict, const std::string& evidence);
  void record(CallRecord entry);

  CheckResult& result_;
  SQLHENV environment_;
  SQLHDBC connection_;
  Announce announce_;
  Recorded recorded_;
  std::string connectionString_;
  std::vector<Diagnostic> lastDiagnostics_;
  SQLRETURN lastReturn_ = SQL_SUCCESS;
  bool decided_ = false;
  bool lockWaitsAreOthers_ = false;
  int callLimit_ = 60;
  std::string trouble_;
};

struct Check {
  const char* name;  // the id's second part: "statusOfFailedRow"
  const char* rule;  // "SQLExecute: with a parameter array, ..."
  void (*run)(CheckRun& run);
};

struct CheckGroup {
  const char* name;   // "arrays"; the id's first part and what --checks names
  const char* title;  // "Parameter arrays"
  std::vector<Check> checks;
};

// Every group, in the order the battery runs them.
const std::vector<CheckGroup>& checkGroups();

// A buffer the driver writes, with a guard zone after its BufferLength. Every byte is filled with
// a marker first, so the bytes the driver wrote and any it wrote past the end can be told.
class GuardedBuffer {
 public:
  static constexpr unsigned char marker = 0xA5;
  static constexpr std::size_t defaultGuard = 64;

  explicit GuardedBuffer(std::size_t size, std::size_t guard = defaultGuard);

  void* data() { return bytes_.data(); }
  const unsigned char* bytes() const { return bytes_.data(); }
  std::size_t size() const { return size_; }
  // The BufferLength to hand the driver.
  SQLLEN length() const { return static_cast<SQLLEN>(size_); }
  // Refills every byte, guard included, with the marker.
  void reset();
  // Bytes past size() that no longer hold the marker, counted to the last one changed; 0 when the
  // guard zone is whole.
  std::size_t overrun() const;
  // "wrote N bytes past the buffer of M" or empty when the guard is whole.
  std::string overrunText() const;
  // The offset of the first zero byte within size(), counted in units of unitSize (1 for
  // SQL_C_CHAR, sizeof(SQLWCHAR) for SQL_C_WCHAR); nullopt when there is none.
  std::optional<std::size_t> terminator(std::size_t unitSize = 1) const;

 private:
  std::size_t size_;
  std::vector<unsigned char> bytes_;
};

// A bound array of count elements of elementSize bytes with one guard zone after the whole array
// (a block fetch or a parameter array): the same contract as GuardedBuffer.
class GuardedArray : public GuardedBuffer {
 public:
  GuardedArray(std::size_t count, std::size_t elementSize,
               std::size_t guard = GuardedBuffer::defaultGuard)
      : GuardedBuffer(count * elementSize, guard), elementSize_(elementSize) {}
  unsigned char* element(std::size_t i) {
    return static_cast<unsigned char*>(data()) + i * elementSize_;
  }
  // Whether element i still holds the marker in every byte: the driver never wrote it.
  bool untouched(std::size_t i) const;

 private:
  std::size_t elementSize_;
};

}  // namespace kalvar::conformance
