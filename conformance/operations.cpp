// Group "operations": the window's operations as checks. Each runs the operation through the
// window's own communicator (a connection of its own, made with the source's connection
// string) and judges it by reading the tables back on the group's connection; the conflict
// test's positioned update is made with the window's statements on the group's connection,
// watched by a per-row trigger where the DBMS has one. The fills write a small sample: a
// check's time limit judges a driver call that gives no answer, and the 100000 rows the window
// writes are the timed steps' to time.
#include "conformance/operations.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "conformance/checksteps.h"
#include "core/capture.h"
#include "core/connectionstring.h"
#include "core/dbconst.h"
#include "core/locktest.h"
#include "odbc/driverquirks.h"
#include "odbc/odbccommunicator.h"
#include "odbc/samplerows.h"

namespace kalvar::conformance {

namespace {

// Two branches, so that a branch's rows cross an array of 1000 and the fills' per-branch
// numbering is held; enough accounts for the grid's blocks of 20 from the start, the middle and
// the end.
constexpr samplerows::SampleSizes sample{2, 10, 1500};
constexpr int sampleAccounts = static_cast<int>(sample.branches * sample.accountsPerBranch);

SQLCHAR* sqlText(const std::string& text) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
}

std::string oneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

std::string trimmedRight(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

// ---- The group's connection ----

// Every row of a query, each column as text (NULL as "NULL"); nullopt and why when it cannot
// be read, faulted when the driver broke a buffer's contract.
std::optional<std::vector<std::vector<std::string>>> query(CheckRun& run, const std::string& sql,
                                                           SQLSMALLINT columns, std::string& why,
                                                           bool* faulted = nullptr) {
  ReadFailure failure;
  const auto rows = readRows(run, sql, columns, failure);
  if (!rows) {
    why = oneLine(failure.why);
    if (faulted) *faulted = failure.broken;
    return std::nullopt;
  }
  std::vector<std::vector<std::string>> texts;
  for (const Row& row : *rows) {
    std::vector<std::string> line;
    for (const Cell& cell : row) line.push_back(cell ? *cell : std::string("NULL"));
    texts.push_back(std::move(line));
  }
  return texts;
}

std::optional<long long> countRows(CheckRun& run, const std::string& table, std::string& why,
                                   bool* faulted = nullptr) {
  auto rows = query(run, "SELECT COUNT(*) FROM " + table, 1, why, faulted);
  if (!rows) return std::nullopt;
  if (rows->size() != 1) {
    why = "SELECT COUNT(*) FROM " + table + " gave " + std::to_string(rows->size()) + " rows";
    return std::nullopt;
  }
  try {
    return std::stoll((*rows)[0][0]);
  } catch (const std::exception&) {
    why = "SELECT COUNT(*) FROM " + table + " gave \"" + (*rows)[0][0] + "\"";
    return std::nullopt;
  }
}

// Runs sql on a connection other than the group's (the window's), announced and recorded.
void executeOn(CheckRun& run, SQLHDBC connection, const std::string& sql) {
  SQLHSTMT statement = SQL_NULL_HSTMT;
  if (!succeeded(run.call("SQLAllocHandle(SQL_HANDLE_STMT) on the window's connection",
                          SQL_HANDLE_DBC, connection,
                          [&] { return SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement); })))
    return;
  run.call("SQLExecDirect(" + quoted(sql) + ") on the window's connection", SQL_HANDLE_STMT,
           statement, [&] { return SQLExecDirect(statement, sqlText(sql), SQL_NTS); });
  run.call("SQLFreeHandle(SQL_HANDLE_STMT)", SQL_HANDLE_STMT, SQL_NULL_HANDLE,
           [&] { return SQLFreeHandle(SQL_HANDLE_STMT, statement); });
}

// A lock another session holds must end a statement's wait with the DBMS's answer well before
// the battery's limit for a call, or the wait would look like a driver that never answers: the
// statements that set the wait for a lock to half that limit.
std::vector<std::string> lockWaitLimits(Dbms dbms, int callLimit) {
  const int seconds = std::max(1, callLimit / 2);
  switch (dbms) {
    case Dbms::postgresql:
      return {"SET lock_timeout = " + std::to_string(seconds * 1000)};
    case Dbms::mariadb:
      return {"SET SESSION innodb_lock_wait_timeout = " + std::to_string(seconds),
              "SET SESSION lock_wait_timeout = " + std::to_string(seconds)};
    case Dbms::sqlite:  // its driver waits for a busy database itself, as long as an attribute
                        // of its connection string says (withLockWaitLimit)
    case Dbms::other:
      break;
  }
  return {};
}

// The connection string for the window's communicator: where the driver bounds a lock wait only
// by an attribute of its own (odbc/driverquirks.h), with that wait set so that the answer comes
// by half the limit too, unless the string sets a shorter one. SQLite3 ODBC 0.9998 waits twice
// that long for each statement, and clearData's four DELETEs wait each: measured 8.2 s for
// clearData with 1000 ms. The attribute thus gets a sixteenth of the limit.
std::string withLockWaitLimit(CheckRun& run) {
  const std::string& given = run.connectionString();
  const std::optional<std::string> library = driverLibraryPath(run);
  const DriverQuirks* driver = library ? quirksOfLibrary(*library) : nullptr;
  if (!driver || !driver->lockWaitKeyword) return given;
  const long long limit = std::max(1, run.callLimit()) * 1000LL / 16;
  const std::string keyword = driver->lockWaitKeyword;
  if (const auto value = connectionAttribute(given, keyword)) {
    char* end = nullptr;
    const long long set = std::strtoll(value->c_str(), &end, 10);
    if (!value->empty() && end && *end == 0 && set > 0 && set <= limit) return given;
  }
  std::string text = withoutAttribute(given, keyword);
  if (!text.empty() && text.back() != ';') text += ';';
  return text + connectionStringAttribute(keyword, std::to_string(limit));
}

// ---- The window's communicator ----

// A fill's progress announced as it goes: the check's time limit then judges the rows since
// the last report, not the whole fill.
class ProgressAnnouncer : public TProgressObserver {
 public:
  explicit ProgressAnnouncer(CheckRun& run) : run_(run) {}
  void rowsWritten(std::uint32_t written, std::uint32_t total) override {
    run_.announce(operation + ", " + std::to_string(written) + " of " + std::to_string(total) +
                  " rows written");
  }
  std::string operation;

 private:
  CheckRun& run_;
};

// The communicator on the source, connected, with the sample's sizes.
class Window {
 public:
  explicit Window(CheckRun& run)
      : run_(run), communicator_(owner_, log_, withLockWaitLimit(run)), progress_(run) {
    communicator_.setSampleSizes(sample);
    communicator_.setProgressObserver(&progress_);
    // The window's connection and the group's hold no lock across each other here: a lock
    // wait is another session's.
    run_.lockWaitsAreOthers();
  }

  bool connect() {
    run_.announce("the window's connect (SQLDriverConnect)");
    connected_ = communicator_.connect();
    run_.note(std::string("the window's connect -> ") + (connected_ ? "connected" : "refused"));
    if (!connected_) {
      const auto& refusal = communicator_.connectRefusal();
      why_ = refusal ? "[" + refusal->state + "] " + refusal->message : "no diagnostic record";
    }
    return connected_;
  }

  // Runs one of the window's operations, announced; false and why() when it fails. A record
  // that tells of a lost connection or another session's lock is the run's trouble.
  bool operation(const std::string& name, const std::string& calls,
                 const std::function<bool()>& make) {
    owner_.clear();
    progress_.operation = name + " (" + calls + ")";
    run_.announce(progress_.operation);
    bool result = false;
    try {
      result = make();
    } catch (const std::exception& e) {
      why_ = name + " raised: " + e.what();
      run_.note(name + " -> raised: " + e.what());
      return false;
    }
    if (!result) {
      try {
        communicator_.reportErrors();
      } catch (const std::exception&) {
      }
      why_ = shown();
      std::vector<Diagnostic> records;
      for (const DiagnosticRecord& record : owner_.records)
        records.push_back(
            {record.state, static_cast<SQLINTEGER>(record.nativeError), record.message});
      run_.troubleIn(name, records, why_);
    }
    run_.note(name + " -> " + (result ? "true" : "false: " + why_));
    return result;
  }

  TODBCCommunicator& communicator() { return communicator_; }
  const std::string& why() const { return why_; }

 private:
  // The first box the communicator would have shown: the driver's record, else its own text.
  std::string shown() const {
    if (!owner_.records.empty()) return recordLine(owner_.records.front());
    if (!owner_.texts.empty()) return oneLine(owner_.texts.front());
    return "the driver left no diagnostic record";
  }

  CheckRun& run_;
  CapturingOwner owner_;
  CollectingMemo log_;
  TODBCCommunicator communicator_;
  ProgressAnnouncer progress_;
  bool connected_ = false;
  std::string why_;
};

constexpr const char* testTables[] = {branchesTableName, tellersTableName, accountsTableName,
                                      historyTableName};

// The rows generateData writes into each table.
std::map<std::string, long long> expectedRows() {
  std::map<std::string, long long> rows{{historyTableName, 0}};
  for (const samplerows::FillDef& fill : samplerows::fills) rows[fill.name()] = fill.rows(sample);
  return rows;
}

// Each table's rows against what the fills write: empty when they match, else what differs.
std::string compareCounts(CheckRun& run, const std::map<std::string, long long>& expected,
                          bool& couldRead, bool& faulted) {
  std::string differences;
  couldRead = true;
  for (const auto& [table, rows] : expected) {
    std::string why;
    bool overrun = false;
    const auto count = countRows(run, table, why, &overrun);
    if (!count) {
      couldRead = false;
      faulted = faulted || overrun;
      return why;
    }
    run.note(table + ": " + std::to_string(*count) + " rows");
    if (*count != rows)
      differences += (differences.empty() ? "" : ", ") + table + " holds " +
                     std::to_string(*count) + " rows, " + std::to_string(rows) + " written";
  }
  return differences;
}

// The tables read back after an operation, judged: true when each holds the rows expected (the
// verdict left to the caller), else false with the verdict given. A count the driver overran is
// a fault; one that cannot be read otherwise is a fault when unreadableIsFault (a table just
// created must be readable), else an error. A count that differs is a fault, after mismatch.
bool judgeCounts(CheckRun& run, const std::map<std::string, long long>& expected,
                 bool unreadableIsFault, const std::string& unreadable,
                 const std::string& mismatch) {
  bool couldRead = false;
  bool faulted = false;
  const std::string differences = compareCounts(run, expected, couldRead, faulted);
  if (!couldRead) {
    if (faulted)
      run.fault(differences);
    else if (unreadableIsFault)
      run.fault(unreadable + differences);
    else
      run.error(unreadable + differences);
    return false;
  }
  if (!differences.empty()) {
    run.fault(mismatch + differences);
    return false;
  }
  return true;
}

std::map<std::string, long long> emptyTables() {
  std::map<std::string, long long> empty;
  for (const char* table : testTables) empty[table] = 0;
  return empty;
}

// Makes the four test tables exist (and, with data, hold the sample rows) before an operation
// that needs them, whatever an earlier check left; false with run's error when it cannot.
bool prepareTables(CheckRun& run, Window& window, bool withData) {
  bool exists = false;
  if (!window.operation("tablesExist", "SELECT COUNT(*) FROM branches", [&] {
        exists = window.communicator().tablesExist();
        return true;
      }))
    return false;
  if (!exists) {
    window.communicator().dropTables();
    if (!window.operation("createTables", "SQLGetTypeInfo, CREATE TABLE",
                          [&] { return window.communicator().createTables(); })) {
      run.error("could not create the test tables to work on: " + window.why());
      return false;
    }
  }
  if (!withData) return true;
  std::string why;
  const auto accounts = countRows(run, accountsTableName, why);
  const auto tellers = countRows(run, tellersTableName, why);
  if (accounts && tellers && *accounts == sampleAccounts &&
      *tellers == static_cast<long long>(sample.branches * sample.tellersPerBranch))
    return true;
  if (!window.operation("clearData", "DELETE FROM every table",
                        [&] { return window.communicator().clearData(); }) ||
      !window.operation("generateDataInArrays", "parameter arrays of 1000 rows",
                        [&] { return window.communicator().generateDataInArrays(1000); })) {
    run.error("could not fill the test tables to work on: " + window.why());
    return false;
  }
  return true;
}

bool connectWindow(CheckRun& run, Window& window) {
  if (run.connectionString().empty()) {
    run.error("the battery gave no connection string for the window's own connection");
    return false;
  }
  if (!window.connect()) {
    run.error("the window's communicator could not connect: " + window.why());
    return false;
  }
  for (const std::string& sql : lockWaitLimits(dbmsOf(run), run.callLimit())) {
    executeOnce(run, sql);
    executeOn(run, window.communicator().connectionHandle(), sql);
  }
  return true;
}

// ---- Checks ----

// SQLDriverConnect into a guarded buffer on a connection of the check's own; the completed
// string, or nullopt with the verdict given.
std::optional<std::string> completeOnce(CheckRun& run, const std::string& input,
                                        const char* which) {
  SQLHDBC connection = SQL_NULL_HDBC;
  if (!succeeded(run.call("SQLAllocHandle(SQL_HANDLE_DBC)", SQL_HANDLE_ENV, run.environment(), [&] {
        return SQLAllocHandle(SQL_HANDLE_DBC, run.environment(), &connection);
      }))) {
    run.error("SQLAllocHandle(SQL_HANDLE_DBC): " + oneLine(run.lastDescription()));
    return std::nullopt;
  }
  constexpr std::size_t capacity = 4096;
  GuardedBuffer out(capacity);
  SQLSMALLINT length = -1;
  const SQLRETURN rc = run.call(
      std::string("SQLDriverConnect(") + which + ", SQL_DRIVER_NOPROMPT, 4096)", SQL_HANDLE_DBC,
      connection, [&] {
        return SQLDriverConnect(connection, nullptr, sqlText(input), SQL_NTS,
                                static_cast<SQLCHAR*>(out.data()),
                                static_cast<SQLSMALLINT>(capacity), &length, SQL_DRIVER_NOPROMPT);
      });
  const std::string refusal = oneLine(run.lastDescription());
  const std::string state = run.lastState();
  if (succeeded(rc))
    run.call("SQLDisconnect", SQL_HANDLE_DBC, connection,
             [&] { return SQLDisconnect(connection); });
  run.call("SQLFreeHandle(SQL_HANDLE_DBC)", SQL_HANDLE_DBC, SQL_NULL_HANDLE,
           [&] { return SQLFreeHandle(SQL_HANDLE_DBC, connection); });
  if (!out.overrunText().empty()) {
    run.fault(std::string("SQLDriverConnect (") + which + ") " + out.overrunText());
    return std::nullopt;
  }
  if (!succeeded(rc)) {
    if (std::string(which) == "the given string, again") return std::nullopt;
    if (std::string(which) == "the given string") {
      run.error("a second connection with the given string failed: " + refusal);
      return std::nullopt;
    }
    // A data source that now refuses the string it accepted a moment ago is gone (a server
    // stopped, out of connections): nothing to lay at the completed string.
    if (!completeOnce(run, run.connectionString(), "the given string, again")) {
      run.error("the data source no longer accepts connections: the completed string got " +
                refusal);
      return std::nullopt;
    }
    run.fault("the completed string does not connect: " + refusal);
    return std::nullopt;
  }
  if (state == "01004") {
    run.error("the completed string is longer than 4095 bytes");
    return std::nullopt;
  }
  const auto end = out.terminator();
  if (!end) {
    run.fault(std::string("SQLDriverConnect (") + which + ") left no terminator in 4096 bytes");
    return std::nullopt;
  }
  if (length != static_cast<SQLSMALLINT>(*end)) {
    run.fault(std::string("SQLDriverConnect (") + which + ") gave StringLength2 " +
              std::to_string(length) + " for a string of " + std::to_string(*end) + " bytes");
    return std::nullopt;
  }
  return std::string(reinterpret_cast<const char*>(out.bytes()), *end);
}

// Attributes by upper-case keyword: the same connection whatever the order and the keywords'
// case.
std::map<std::string, std::string> attributeMap(const std::string& text) {
  std::map<std::string, std::string> map;
  for (const ConnectionAttribute& attribute : parseConnectionString(text)) {
    std::string keyword = attribute.keyword;
    std::transform(keyword.begin(), keyword.end(), keyword.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    map.emplace(keyword, attribute.value);
  }
  return map;
}

void completedConnectionString(CheckRun& run) {
  if (run.connectionString().empty()) {
    run.error("the battery gave no connection string");
    return;
  }
  const auto first = completeOnce(run, run.connectionString(), "the given string");
  if (!first) return;
  run.note("completed: " + maskPasswords(*first));
  const auto second = completeOnce(run, *first, "the completed string");
  if (!second) return;
  run.note("completed again: " + maskPasswords(*second));
  if (*first == *second) {
    run.pass("connecting with the completed string completes it to itself");
    return;
  }
  if (attributeMap(*first) == attributeMap(*second)) {
    run.pass("the same attributes, in another order or case");
    return;
  }
  run.fault("completed \"" + maskPasswords(*first) + "\", then \"" + maskPasswords(*second) + "\"");
}

void createTables(CheckRun& run) {
  const auto mask = infoUInteger(run, SQL_CREATE_TABLE, "SQL_CREATE_TABLE");
  if (mask && (*mask & SQL_CT_CREATE_TABLE) == 0) {
    run.unsupported("SQL_CREATE_TABLE does not claim SQL_CT_CREATE_TABLE");
    return;
  }
  Window window(run);
  if (!connectWindow(run, window)) return;
  // What an earlier run left goes first; a missing table is not this check's concern.
  window.operation("dropTables", "DROP TABLE, any left from before",
                   [&] { return window.communicator().dropTables(), true; });
  if (!window.operation("createTables", "SQLGetTypeInfo, CREATE TABLE",
                        [&] { return window.communicator().createTables(); })) {
    run.fault("CREATE TABLE refused although SQL_CREATE_TABLE claims it: " + window.why());
    return;
  }
  if (!judgeCounts(run, emptyTables(), true, "a table just created cannot be read: ", "")) return;
  run.pass("the four tables exist and are empty");
}

// A fill of the window's, judged by the rows each table holds afterwards: true when they are
// the rows written (the verdict left to the caller), false with the verdict given.
bool judgeFill(CheckRun& run, Window& window, const char* name, const std::string& calls,
               const std::function<bool()>& fill) {
  if (!prepareTables(run, window, false)) return false;
  if (!window.operation("clearData", "DELETE FROM every table",
                        [&] { return window.communicator().clearData(); })) {
    run.error("could not empty the tables before the fill: " + window.why());
    return false;
  }
  if (!window.operation(name, calls, fill)) {
    // What the failed fill left, noted as evidence.
    bool couldRead = false;
    bool faulted = false;
    compareCounts(run, expectedRows(), couldRead, faulted);
    run.fault(std::string(name) + " failed: " + window.why());
    return false;
  }
  return judgeCounts(run, expectedRows(), false,
                     "could not read the tables back: ", "reported success, but ");
}

void generateData(CheckRun& run) {
  Window window(run);
  if (!connectWindow(run, window)) return;
  if (judgeFill(run, window, "generateData", "SQLPrepare, SQLBindParameter, SQLExecute per row",
                [&] { return window.communicator().generateData(); }))
    run.pass("every table holds the rows written");
}

void generateDataInArrays(CheckRun& run) {
  Window window(run);
  if (!connectWindow(run, window)) return;
  if (!judgeFill(run, window, "generateDataInArrays",
                 "SQL_ATTR_PARAMSET_SIZE 1000, SQLBindParameter, SQLExecute",
                 [&] { return window.communicator().generateDataInArrays(1000); }))
    return;
  // A driver may refuse the array size; the window then sends the rows one by one.
  const std::string refused = window.communicator().parameterArraysRefusal();
  if (!refused.empty()) {
    run.unsupported("parameter arrays refused (" + oneLine(refused) +
                    "); the rows sent one by one are all there");
    return;
  }
  run.pass("every table holds the rows written, 1000 rows per execution");
}

void browsing(CheckRun& run) {
  Window window(run);
  if (!connectWindow(run, window)) return;
  if (!prepareTables(run, window, true)) return;
  TODBCCommunicator& communicator = window.communicator();
  int columns = 0;
  int rows = 0;
  if (!window.operation("prepareTableForBrowsing", "SELECT * FROM accounts, scrollable", [&] {
        return communicator.prepareTableForBrowsing(tableAccounts, columns, rows);
      })) {
    const auto options = infoUInteger(run, SQL_SCROLL_OPTIONS, "SQL_SCROLL_OPTIONS");
    if (options && (*options & (SQL_SO_STATIC | SQL_SO_KEYSET_DRIVEN | SQL_SO_DYNAMIC)) == 0)
      run.unsupported("no scrollable cursor (SQL_SCROLL_OPTIONS): " + window.why());
    else
      run.fault("a scrollable cursor the driver claims was refused: " + window.why());
    return;
  }
  const long long records = rows - 1;
  if (records != sampleAccounts || columns != 5) {
    run.fault("the grid got " + std::to_string(records) + " rows of " +
              std::to_string(columns - 1) + " columns, " + std::to_string(sampleAccounts) +
              " of 4 written");
    communicator.unprepareTableForBrowsing(tableAccounts);
    return;
  }
  // Rows as the grid asks for them when the user pages and jumps: across block boundaries, to
  // the middle, to the end and back to the start; a row read twice must be the same row.
  std::vector<int> order;
  for (int row = 1; row <= 45; ++row) order.push_back(row);
  for (int row = sampleAccounts / 2; row <= sampleAccounts / 2 + 30; ++row) order.push_back(row);
  for (int row = sampleAccounts - 25; row <= sampleAccounts; ++row) order.push_back(row);
  for (int row = 1; row <= 5; ++row) order.push_back(row);
  std::map<int, std::string> seen;
  std::set<std::string> aids;
  std::string wrong;
  const bool read =
      window.operation("getCellData", "SQLFetchScroll(SQL_FETCH_ABSOLUTE) blocks", [&] {
        for (int row : order) {
          const std::string aid = communicator.getCellData(1, row);
          const std::string remark = trimmedRight(communicator.getCellData(4, row));
          if (auto at = seen.find(row); at != seen.end()) {
            if (at->second != aid && wrong.empty())
              wrong = "row " + std::to_string(row) + " read as Aid " + at->second + ", then " + aid;
            continue;
          }
          seen[row] = aid;
          long long value = -1;
          try {
            value = std::stoll(aid);
          } catch (const std::exception&) {
          }
          if ((value < 0 || value >= sampleAccounts || remark != samplerows::remarkValue) &&
              wrong.empty())
            wrong = "row " + std::to_string(row) + " read as Aid \"" + aid + "\", Remark \"" +
                    remark + "\"";
          if (!aids.insert(aid).second && wrong.empty())
            wrong = "Aid " + aid + " read in two rows (row " + std::to_string(row) + ")";
        }
        return true;
      });
  window.operation("unprepareTableForBrowsing", "SQLCloseCursor",
                   [&] { return communicator.unprepareTableForBrowsing(tableAccounts); });
  if (!read) {
    run.fault("reading the grid's rows failed: " + window.why());
    return;
  }
  if (!wrong.empty()) {
    run.fault(wrong);
    return;
  }
  run.pass(std::to_string(order.size()) + " rows read, each a distinct account, again the same");
}

// ---- The conflict test's positioned update ----

constexpr const char* rewritesTable = "kalvar_c_rewrites";

// A per-row trigger on tellers that logs every row an UPDATE writes, with its new Remark: what
// the DBMS did, whatever the driver counts. False where the DBMS has none or refuses it.
bool installTrigger(CheckRun& run, Dbms dbms) {
  if (dbms == Dbms::other) return false;
  executeOnce(run, std::string("DROP TABLE ") + rewritesTable);
  if (!succeeded(executeOnce(
          run, std::string("CREATE TABLE ") + rewritesTable + " (Tid INTEGER, Remark CHAR(87))")))
    return false;
  const std::string insert =
      std::string("INSERT INTO ") + rewritesTable + " (Tid, Remark) VALUES (NEW.Tid, NEW.Remark)";
  SQLRETURN rc = SQL_ERROR;
  switch (dbms) {
    case Dbms::sqlite:
      rc = executeOnce(run,
                       "CREATE TRIGGER kalvar_c_tellers_rewrites AFTER UPDATE ON tellers FOR EACH "
                       "ROW BEGIN " +
                           insert + "; END");
      break;
    case Dbms::mariadb:
      rc = executeOnce(run,
                       "CREATE TRIGGER kalvar_c_tellers_rewrites AFTER UPDATE ON tellers FOR EACH "
                       "ROW " +
                           insert);
      break;
    case Dbms::postgresql:
      rc = executeOnce(run,
                       "CREATE OR REPLACE FUNCTION kalvar_c_log_rewrite() RETURNS trigger "
                       "LANGUAGE plpgsql AS 'BEGIN " +
                           insert + "; RETURN NEW; END'");
      if (succeeded(rc))
        rc = executeOnce(run,
                         "CREATE TRIGGER kalvar_c_tellers_rewrites AFTER UPDATE ON tellers FOR "
                         "EACH ROW EXECUTE FUNCTION kalvar_c_log_rewrite()");
      break;
    case Dbms::other:
      break;
  }
  return succeeded(rc);
}

void removeTrigger(CheckRun& run, Dbms dbms) {
  if (dbms == Dbms::postgresql) {
    executeOnce(run, "DROP TRIGGER kalvar_c_tellers_rewrites ON tellers");
    executeOnce(run, "DROP FUNCTION kalvar_c_log_rewrite()");
  } else if (dbms != Dbms::other) {
    executeOnce(run, "DROP TRIGGER kalvar_c_tellers_rewrites");
  }
  executeOnce(run, std::string("DROP TABLE ") + rewritesTable);
}

constexpr const char* changedRemark = "11111111";

std::string tidList(const std::vector<std::string>& tids) {
  std::string text;
  for (const std::string& tid : tids) text += (text.empty() ? "" : ",") + tid;
  return text.empty() ? "none" : text;
}

// One positioned update as the window makes it: its return code and what SQLRowCount said.
struct UpdateOutcome {
  bool succeeded = false;
  std::string description;
  SQLLEN rowCount = -1;
};

void conflictTest(CheckRun& run, int testType) {
  Window window(run);
  if (!connectWindow(run, window)) return;
  if (!prepareTables(run, window, true)) return;
  // Every tellers row back to the sample value: an earlier run may have left others.
  if (!succeeded(executeOnce(run, "UPDATE tellers SET Remark='filler'"))) {
    run.error("could not reset tellers: " + oneLine(run.lastDescription()));
    return;
  }
  const Dbms dbms = dbmsOf(run);
  const bool trigger = installTrigger(run, dbms);
  run.note(trigger ? "per-row trigger on tellers installed"
                   : "no per-row trigger here: judged by reading tellers back");

  std::vector<UpdateOutcome> updates;
  std::string trouble;  // why the battery could not go on, not the driver's breaking a rule
  std::string overrun;
  {
    CheckStatement cursor1(run);
    CheckStatement cursor2(run);
    CheckStatement update1(run);
    CheckStatement update2(run);
    if (!cursor1 || !cursor2 || !update1 || !update2) {
      trouble = "could not allocate the four statements: " + oneLine(run.lastDescription());
    } else {
      for (CheckStatement* cursor : {&cursor1, &cursor2})
        run.call("SQLSetStmtAttr(SQL_ATTR_CURSOR_SENSITIVITY, SQL_SENSITIVE)", SQL_HANDLE_STMT,
                 cursor->get(), [&] {
                   return SQLSetStmtAttr(
                       cursor->get(), SQL_ATTR_CURSOR_SENSITIVITY,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_SENSITIVE)), 0);
                 });
      const std::string single = "SELECT Remark FROM tellers WHERE Tid=1";
      const std::string first = testType == 0 ? single : "SELECT Remark FROM tellers ORDER BY Tid";
      if (!succeeded(cursor1.execDirect(first)) || !succeeded(cursor2.execDirect(single))) {
        trouble = "the window's SELECT failed: " + oneLine(run.lastDescription());
      } else if ((testType == 1 && !succeeded(cursor1.fetch())) || !succeeded(cursor1.fetch()) ||
                 !succeeded(cursor2.fetch())) {
        trouble = "positioning on Tid 1 failed: " + oneLine(run.lastDescription());
      } else {
        std::vector<std::string> names;
        for (CheckStatement* cursor : {&cursor1, &cursor2}) {
          GuardedBuffer name(256);
          SQLSMALLINT length = 0;
          const SQLRETURN rc =
              run.call("SQLGetCursorName(256)", SQL_HANDLE_STMT, cursor->get(), [&] {
                return SQLGetCursorName(cursor->get(), static_cast<SQLCHAR*>(name.data()), 256,
                                        &length);
              });
          const auto end = name.terminator();
          if (!name.overrunText().empty())
            overrun = "SQLGetCursorName " + name.overrunText();
          else if (!succeeded(rc) || !end)
            trouble = "SQLGetCursorName: " + oneLine(run.lastDescription());
          else
            names.emplace_back(reinterpret_cast<const char*>(name.bytes()), *end);
        }
        if (names.size() == 2 && overrun.empty()) {
          CheckStatement* editors[] = {&update1, &update2};
          for (std::size_t i = 0; i < 2; ++i) {
            UpdateOutcome outcome;
            const SQLRETURN rc =
                editors[i]->execDirect(std::string("UPDATE tellers SET Remark=") + changedRemark +
                                       " WHERE CURRENT OF " + names[i]);
            outcome.description = oneLine(run.lastDescription());
            outcome.succeeded = succeeded(rc);
            if (outcome.succeeded)
              run.call("SQLRowCount", SQL_HANDLE_STMT, editors[i]->get(),
                       [&] { return SQLRowCount(editors[i]->get(), &outcome.rowCount); });
            updates.push_back(outcome);
          }
        }
      }
      cursor1.closeCursor();
      cursor2.closeCursor();
    }
  }

  // What the DBMS holds now, and what the trigger saw.
  std::string why;
  bool readFaulted = false;
  const auto tellers =
      query(run, "SELECT Tid, Remark FROM tellers ORDER BY Tid", 2, why, &readFaulted);
  std::optional<std::vector<std::vector<std::string>>> rewrites;
  std::string triggerWhy;
  if (trigger)
    rewrites = query(run, std::string("SELECT Tid, Remark FROM ") + rewritesTable, 2, triggerWhy);
  executeOnce(run, "UPDATE tellers SET Remark='filler'");
  if (trigger) removeTrigger(run, dbms);

  if (!overrun.empty()) {
    run.fault(overrun);
    return;
  }
  if (!trouble.empty()) {
    run.error(trouble);
    return;
  }
  if (!tellers) {
    if (readFaulted)
      run.fault(why);
    else
      run.error("could not read tellers back: " + why);
    return;
  }
  std::vector<std::string> changed;
  for (const auto& row : *tellers)
    if (trimmedRight(row[1]) == changedRemark) changed.push_back(row[0]);
  std::vector<std::string> rewritten;
  if (rewrites)
    for (const auto& row : *rewrites)
      if (trimmedRight(row[1]) == changedRemark) rewritten.push_back(row[0]);

  std::string counts;
  for (std::size_t i = 0; i < updates.size(); ++i) {
    run.note("update " + std::to_string(i + 1) + ": " + updates[i].description +
             (updates[i].succeeded ? ", SQLRowCount " + std::to_string(updates[i].rowCount) : ""));
    if (updates[i].succeeded)
      counts += (counts.empty() ? "" : ", ") + std::to_string(updates[i].rowCount);
  }
  const std::string seen =
      "rows changed: Tid " + tidList(changed) +
      (rewrites ? "; rows the trigger saw rewritten: Tid " + tidList(rewritten) : "") +
      (counts.empty() ? "" : "; SQLRowCount " + counts);
  // Judged as the window judges its run; the evidence in the battery's words.
  ConflictOutcome outcome;
  for (const UpdateOutcome& update : updates)
    outcome.updates.push_back({update.succeeded, static_cast<long long>(update.rowCount)});
  outcome.changedKeys = changed;
  if (rewrites) outcome.rewrittenKeys = rewritten;
  const ConflictVerdict verdict = judgeConflict(outcome, [&] {
    const auto claims = infoUInteger(run, SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1,
                                     "SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1");
    return claims && (*claims & SQL_CA1_POSITIONED_UPDATE) != 0;
  });
  switch (verdict.reason) {
    case ConflictVerdict::refusedYetChanged:
      run.fault("both positioned updates failed, yet " + seen);
      return;
    case ConflictVerdict::notClaimed:
    case ConflictVerdict::claimedWithoutForUpdate:
      run.unsupported("refused: " + oneLine(updates.front().description) +
                      (verdict.reason == ConflictVerdict::claimedWithoutForUpdate
                           ? " (SQL_CA1_POSITIONED_UPDATE is claimed, but the window's SELECT "
                             "has no FOR UPDATE, which the reference asks for)"
                           : " (SQL_CA1_POSITIONED_UPDATE not claimed)"));
      return;
    case ConflictVerdict::othersChanged:
      run.fault("a positioned update changed rows not under the cursor: " + seen);
      return;
    case ConflictVerdict::rowUnderCursorUnchanged:
      run.fault(
          "the positioned update reported success but the row under the cursor did not "
          "change: " +
          seen);
      return;
    case ConflictVerdict::triggerCountDiffers:
      run.fault(std::to_string(verdict.accepted) +
                " positioned updates succeeded, the trigger saw " +
                std::to_string(verdict.rewritten) + " rows rewritten: " + seen);
      return;
    case ConflictVerdict::onlyRowUnderCursor:
      break;
  }
  run.pass("only Tid 1, the row under the cursor, changed: " + seen);
}

void conflictTestType0(CheckRun& run) { conflictTest(run, 0); }
void conflictTestType1(CheckRun& run) { conflictTest(run, 1); }

void clearData(CheckRun& run) {
  Window window(run);
  if (!connectWindow(run, window)) return;
  if (!prepareTables(run, window, true)) return;
  if (!window.operation("clearData", "DELETE FROM every table",
                        [&] { return window.communicator().clearData(); })) {
    run.fault("clearData failed: " + window.why());
    return;
  }
  if (!judgeCounts(run, emptyTables(), false,
                   "could not read the tables back: ", "reported success, but "))
    return;
  run.pass("every table is empty");
}

// The window's clearData on a table with no rows (history is never filled): the DELETE that
// removes nothing.
void deleteOnEmptyTable(CheckRun& run) {
  Window window(run);
  if (!connectWindow(run, window)) return;
  if (!prepareTables(run, window, false)) return;
  std::string why;
  const auto rows = countRows(run, historyTableName, why);
  if (!rows) {
    run.error("could not read history: " + why);
    return;
  }
  if (*rows != 0 && !succeeded(executeOnce(run, "DELETE FROM history"))) {
    run.error("could not empty history: " + oneLine(run.lastDescription()));
    return;
  }
  const std::string version =
      infoText(run, SQL_DRIVER_ODBC_VER, "SQL_DRIVER_ODBC_VER").value_or(std::string());
  const bool odbc2 = version.rfind("02.", 0) == 0 || version.rfind("01.", 0) == 0;
  const SQLRETURN rc = executeOnce(run, "DELETE FROM history");
  const std::string answer = oneLine(run.lastDescription());
  if (rc == SQL_NO_DATA) {
    run.pass("SQL_NO_DATA");
    return;
  }
  if (rc == SQL_SUCCESS && odbc2) {
    run.pass("SQL_SUCCESS from an ODBC " + version + " driver");
    return;
  }
  if (succeeded(rc)) {
    run.fault(answer + " from an ODBC " + (version.empty() ? "3.x" : version) +
              " driver for a DELETE that removed no row");
    return;
  }
  run.fault("DELETE FROM an empty table failed: " + answer);
}

void dropTables(CheckRun& run) {
  const auto mask = infoUInteger(run, SQL_DROP_TABLE, "SQL_DROP_TABLE");
  if (mask && (*mask & SQL_DT_DROP_TABLE) == 0) {
    run.unsupported("SQL_DROP_TABLE does not claim SQL_DT_DROP_TABLE");
    return;
  }
  Window window(run);
  if (!connectWindow(run, window)) return;
  if (!prepareTables(run, window, false)) return;
  if (!window.operation("dropTables", "DROP TABLE every table",
                        [&] { return window.communicator().dropTables(); })) {
    run.fault("DROP TABLE refused although SQL_DROP_TABLE claims it: " + window.why());
    return;
  }
  std::string left;
  for (const char* table : testTables) {
    const SQLRETURN rc = executeOnce(run, std::string("SELECT COUNT(*) FROM ") + table);
    if (succeeded(rc)) left += (left.empty() ? "" : ", ") + std::string(table);
  }
  if (!left.empty()) {
    run.fault("reported success, but still there: " + left);
    return;
  }
  run.pass("a SELECT from each of the four tables now fails");
}

}  // namespace

CheckGroup operationsGroup() {
  return {
      "operations",
      "The window's operations",
      {
          {"completedConnectionString",
           "SQLDriverConnect: after a connection is established it returns the completed "
           "connection string, which the application can use for subsequent connections: "
           "connecting with it completes it to itself",
           completedConnectionString},
          {"createTables",
           "SQLExecDirect: a CREATE TABLE the driver claims in SQL_CREATE_TABLE "
           "(SQL_CT_CREATE_TABLE) creates the table, empty",
           createTables},
          {"generateData",
           "SQLExecute: each execution of a prepared INSERT inserts its row; after "
           "SQLEndTran(SQL_COMMIT) the rows are there, read back on another connection",
           generateData},
          {"generateDataInArrays",
           "SQLExecute: with SQL_ATTR_PARAMSET_SIZE n one execution inserts a row for each of the "
           "n parameter sets; read back, each table holds the rows written",
           generateDataInArrays},
          {"browsing",
           "SQLFetchScroll(SQL_FETCH_ABSOLUTE, k): the rowset starts at row k of the result set; "
           "every row is read once, and again the same when asked for again",
           browsing},
          {"conflictTestType0",
           "UPDATE ... WHERE CURRENT OF (positioned update): it changes the row under the named "
           "cursor and no other; two cursors on Tid 1, read back and with a per-row trigger",
           conflictTestType0},
          {"conflictTestType1",
           "UPDATE ... WHERE CURRENT OF (positioned update): it changes the row under the named "
           "cursor and no other; a cursor over every row moved to Tid 1, another on Tid 1",
           conflictTestType1},
          {"clearData",
           "SQLExecDirect: a searched DELETE without WHERE removes every row of the table",
           clearData},
          {"deleteOnEmptyTable",
           "SQLExecDirect: a searched DELETE that affects no rows returns SQL_NO_DATA (an ODBC "
           "3.x driver; SQL_SUCCESS from an ODBC 2.x one)",
           deleteOnEmptyTable},
          {"dropTables",
           "SQLExecDirect: a DROP TABLE the driver claims in SQL_DROP_TABLE (SQL_DT_DROP_TABLE) "
           "removes the table",
           dropTables},
      },
  };
}

}  // namespace kalvar::conformance
