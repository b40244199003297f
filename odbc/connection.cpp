// Connection, driver list, capability probes, driver facts and diagnostics.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/connectionstring.h"
#include "core/messages.h"
#include "core/text.h"
#include "odbc/connectattempt.h"
#include "odbc/connectionkeywords.h"
#include "odbc/diagnostics.h"
#include "odbc/driverquirks.h"
#include "odbc/odbccommunicator.h"
#include "odbc/refusalcause.h"
#include "odbc/traced.h"

namespace kalvar {

namespace {

struct InfoItem {
  SQLUSMALLINT type;
  const char* label;
  const char* typeName;  // as the recorded call names it
};

constexpr InfoItem infoItems[] = {
    {SQL_DM_VER, KALVAR_TRANSLATE_NOOP("Kalvar", "Verze Správce ovladačů ODBC"), "SQL_DM_VER"},
    {SQL_ODBC_VER, KALVAR_TRANSLATE_NOOP("Kalvar", "Verze ODBC podporovaná Správcem ovladačů"),
     "SQL_ODBC_VER"},
    {SQL_DRIVER_NAME, KALVAR_TRANSLATE_NOOP("Kalvar", "Jméno použitého ovladače"),
     "SQL_DRIVER_NAME"},
    {SQL_DRIVER_VER, KALVAR_TRANSLATE_NOOP("Kalvar", "Verze použitého ovladače"), "SQL_DRIVER_VER"},
    {SQL_DRIVER_ODBC_VER, KALVAR_TRANSLATE_NOOP("Kalvar", "Verze ODBC podporovaná ovladačem"),
     "SQL_DRIVER_ODBC_VER"},
    {SQL_DATA_SOURCE_NAME, KALVAR_TRANSLATE_NOOP("Kalvar", "Jméno datového zdroje"),
     "SQL_DATA_SOURCE_NAME"},
    {SQL_DATA_SOURCE_READ_ONLY, KALVAR_TRANSLATE_NOOP("Kalvar", "Je datový zdroj pouze pro čtení"),
     "SQL_DATA_SOURCE_READ_ONLY"},
    {SQL_DBMS_NAME, KALVAR_TRANSLATE_NOOP("Kalvar", "Jméno DBMS produktu, ke kterému přistupujeme"),
     "SQL_DBMS_NAME"},
    {SQL_DBMS_VER, KALVAR_TRANSLATE_NOOP("Kalvar", "Verze DBMS produktu"), "SQL_DBMS_VER"},
    {SQL_SERVER_NAME, KALVAR_TRANSLATE_NOOP("Kalvar", "Jméno serveru, ke kterému jsme připojeni"),
     "SQL_SERVER_NAME"},
    {SQL_DATABASE_NAME, KALVAR_TRANSLATE_NOOP("Kalvar", "Jméno databáze"), "SQL_DATABASE_NAME"},
};

constexpr SQLSMALLINT connectionStringCapacity = 1023;
constexpr SQLSMALLINT infoCapacity = 50;

// The table of the driver the string names; null for one not known here or no driver named.
const DriverQuirks* quirksOfDriverIn(const std::string& connectionString) {
  const auto driver = connectionAttribute(connectionString, "DRIVER");
  return driver ? quirksOfLibrary(driverLibrary(*driver)) : nullptr;
}

// The string's DRIVER is the name of a driver odbcinst.ini lists, not a library's path.
bool namesInstalledDriver(const std::string& connectionString) {
  const auto driver = connectionAttribute(connectionString, "DRIVER");
  return driver && driver->find('/') == std::string::npos && !driverLibrary(*driver).empty();
}

// False when the string names an installed driver whose library the dynamic loader cannot load
// (missing, or missing what it needs); true otherwise, also when it names none.
bool driverLibraryLoads(const std::string& connectionString) {
  // Asked only where a completion would come first: a string that names nothing but the driver.
  const auto attributes = parseConnectionString(connectionString);
  if (attributes.size() != 1 || !namesInstalledDriver(connectionString)) return true;
  const std::string library = driverLibrary(*connectionAttribute(connectionString, "DRIVER"));
  std::vector<std::string> candidates;
  // unixODBC 2.3.11 looks for a library named without a folder in its own driver folder too
  // (Debian: the folder "odbc" beside libodbc itself), where Debian's drivers are; then where
  // the dynamic loader looks.
  Dl_info manager{};
  if (library.find('/') == std::string::npos &&
      ::dladdr(reinterpret_cast<void*>(&SQLDriverConnect), &manager) && manager.dli_fname) {
    const std::string path = manager.dli_fname;
    candidates.push_back(path.substr(0, path.rfind('/') + 1) + "odbc/" + library);
  }
  candidates.push_back(library);
  // A library that loads stays loaded, as the driver manager keeps it once it has connected:
  // psqlODBC 13.02 allocates when it is loaded and frees nothing when it is unloaded. A path
  // that names no file is not tried: glibc 2.36 keeps a little of every dlopen that fails.
  for (const std::string& candidate : candidates) {
    if (candidate.find('/') != std::string::npos && ::access(candidate.c_str(), R_OK) != 0)
      continue;
    if (::dlopen(candidate.c_str(), RTLD_LAZY | RTLD_LOCAL)) return true;
  }
  return false;
}

// What is sent to the driver for the user's string.
struct ConnectPlan {
  std::string connectionString;
  SQLUSMALLINT completion = SQL_DRIVER_COMPLETE;
  // The attribute added for the driver alone, kept out of the string stored; empty when none.
  std::string addedKeyword;
};

// loginTimeoutSeconds: how long a connect may wait for a server that accepts and never answers.
// psqlODBC 13.02 honours SQL_ATTR_LOGIN_TIMEOUT; SQLite3 ODBC 0.9998 has no server to wait for.
// MariaDB Connector/ODBC 3.1.15 ignores it and SQL_ATTR_CONNECTION_TIMEOUT and waits for a
// silent server without end; its CONN_TIMEOUT attribute ends the wait (08S01 "Lost connection
// ... handshake"). Under SQL_DRIVER_COMPLETE it waits that long and then answers IM008 "Dialog
// failed" whatever the cause: it is asked without a prompt at once.
ConnectPlan connectPlan(const std::string& connectionString, SQLULEN loginTimeoutSeconds) {
  const DriverQuirks* driver = quirksOfDriverIn(connectionString);
  if (!driver || !driver->connectTimeoutKeyword) return {connectionString, SQL_DRIVER_COMPLETE, {}};
  ConnectPlan plan{connectionString, SQL_DRIVER_NOPROMPT, {}};
  const std::string keyword = driver->connectTimeoutKeyword;
  if (!connectionAttribute(connectionString, keyword)) {
    plan.addedKeyword = keyword;
    if (!plan.connectionString.empty() && plan.connectionString.back() != ';')
      plan.connectionString += ';';
    plan.connectionString += keyword + "=" + std::to_string(loginTimeoutSeconds);
  }
  return plan;
}

// The completed string without the attribute added for the driver: MariaDB Connector/ODBC
// hands the given string back unchanged, the addition included.
std::string withoutAddedAttribute(const std::string& completed, const std::string& keyword,
                                  const std::string& given) {
  if (keyword.empty() || connectionAttribute(given, keyword)) return completed;
  return withoutAttribute(completed, keyword);
}

// What the driver the string names is known to need, for the rows of a completion after a
// refusal. The driver is not asked: SQLBrowseConnect through unixODBC 2.3.11 leaves memory it
// never wrote to the next connect in the process.
std::vector<TConnectionKeyword> keywordsOfDriverIn(const std::string& connectionString) {
  const auto driver = connectionAttribute(connectionString, "DRIVER");
  return driver ? driverConnectionKeywords(*driver, false) : std::vector<TConnectionKeyword>{};
}

}  // namespace

TODBCCommunicator::TODBCCommunicator(TOwnerWindow& ownerWindow, TMemo& durationLog,
                                     std::string connectionString)
    : TCommunicator(ownerWindow, durationLog), connectionString_(std::move(connectionString)) {}

TODBCCommunicator::~TODBCCommunicator() {
  if (!isConnected()) return;
  try {
    disconnect();
  } catch (...) {
    // Only the duration log's append can throw here; the handles go with the members anyway.
  }
}

bool TODBCCommunicator::listDataSources(std::vector<std::string>& drivers,
                                        std::vector<DiagnosticRecord>& failures) {
  drivers.clear();
  failures.clear();
  OdbcHandle environment{SQL_HANDLE_ENV};
  // No handle, so no records: the driver manager could not even start.
  if (!succeeded(environment.allocate(SQL_NULL_HANDLE))) return false;
  const auto fail = [&] {
    failures = diagnosticRecords(SQL_HANDLE_ENV, environment.get());
    return false;
  };
  if (!succeeded(SQLSetEnvAttr(environment.get(), SQL_ATTR_ODBC_VERSION,
                               reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)))
    return fail();
  SQLCHAR description[1024];
  SQLCHAR attributes[1024];
  SQLSMALLINT descriptionLength = 0;
  SQLSMALLINT attributesLength = 0;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  SQLRETURN rc;
  while (succeeded(rc = SQLDrivers(environment.get(), direction, description, 1023,
                                   &descriptionLength, attributes, 1023, &attributesLength))) {
    drivers.push_back(textFromBuffer(description, sizeof description));
    direction = SQL_FETCH_NEXT;
  }
  if (rc == SQL_NO_DATA) return true;
  return fail();
}

bool TODBCCommunicator::doConnect() {
  keptDiagnostics_.clear();
  // A string that names only the driver is completed before the first attempt, as a driver's
  // prompt would under SQL_DRIVER_COMPLETE: SQLite3 ODBC would name a new database file after it.
  // An installed driver whose library cannot be loaded is not asked to complete first: the
  // attempt fails in the driver manager, before any driver sees the string. The time the user
  // spends in the completion dialog is not the driver's.
  std::optional<std::string> first = connectionString_;
  if (driverLibraryLoads(connectionString_)) {
    const MeasurePause inDialog(*this);
    first = completedBeforeConnecting(ownerWindow_, connectionString_);
  }
  if (!first) {
    if (ownerWindow_.offersCompletion()) logConnectFailure(logConnectCancelled);
    return false;
  }

  // The window handle stays null: unixODBC reads a non-null one as its own prompt structure.
  // Completion is the owner window's step instead, asked each time the driver refuses.
  driverLibraryMissing_ = false;
  std::string attempt = std::move(*first);
  std::optional<ConnectAttemptResult> result;
  for (;;) {
    if (!succeeded(henv_.allocate(SQL_NULL_HANDLE)) ||
        !succeeded(traced("SQLSetEnvAttr", SQL_HANDLE_ENV, henv_.get(),
                          SQLSetEnvAttr(henv_.get(), SQL_ATTR_ODBC_VERSION,
                                        reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
                          "SQL_ATTR_ODBC_VERSION, SQL_OV_ODBC3")) ||
        !succeeded(hdbc_.allocate(henv_.get()))) {
      hdbc_.reset();
      henv_.reset();
      logConnectFailure(logConnectNoHandle);
      return false;
    }
    const auto loginTimeoutSeconds = static_cast<SQLULEN>(loginTimeout_.count());
    traced("SQLSetConnectAttr", SQL_HANDLE_DBC, hdbc_.get(),
           SQLSetConnectAttr(hdbc_.get(), SQL_ATTR_LOGIN_TIMEOUT,
                             reinterpret_cast<SQLPOINTER>(loginTimeoutSeconds), 0),
           "SQL_ATTR_LOGIN_TIMEOUT, " + std::to_string(loginTimeoutSeconds));
    const ConnectPlan plan = connectPlan(attempt, loginTimeoutSeconds);
    result = attemptWithWindow(plan.connectionString, plan.completion);
    // Given up: the handles are the attempt's.
    if (!result) {
      logConnectFailure(logConnectGivenUp);
      return false;
    }
    std::vector<DiagnosticRecord> records;
    if (!succeeded(result->rc) && result->rc != SQL_NO_DATA) {
      records = readConnectionDiagnostics();
      if (!records.empty() && records.front().state == "IM008") {
        // MariaDB Connector/ODBC 3.1 answers any refusal under completion with IM008 "Dialog
        // failed", having no dialog here; asked without a prompt it gives its real reason.
        result = attemptWithWindow(plan.connectionString, SQL_DRIVER_NOPROMPT);
        if (!result) {
          logConnectFailure(logConnectGivenUp);
          return false;
        }
        if (!succeeded(result->rc)) records = readConnectionDiagnostics();
      }
    }
    if (succeeded(result->rc)) {
      result->completed = withoutAddedAttribute(result->completed, plan.addedKeyword, attempt);
      break;
    }
    const bool libraryMissing =
        connectRefusal_ && isLibraryMissing(*connectRefusal_) && namesInstalledDriver(attempt);
    const bool timedOut = result->seconds + 0.5 >= static_cast<double>(loginTimeoutSeconds);
    hdbc_.reset();
    henv_.reset();
    // An installed driver whose library cannot be loaded is not helped by another string;
    // nor is a cancel of the driver's own prompt.
    driverLibraryMissing_ = libraryMissing;
    // SQL_NO_DATA: the driver's own prompt was cancelled.
    if (result->rc == SQL_NO_DATA) {
      logConnectFailure(logConnectCancelled);
      return false;
    }
    TRefusedConnect refusal{refusalCause(connectRefusal_, timedOut, quirksOfDriverIn(attempt)),
                            std::move(records), keywordsOfDriverIn(attempt)};
    logConnectFailure(
        refusal.cause == TRefusalCause::noAnswer ? logConnectTimedOut : logConnectRefused,
        refusal.records);
    if (libraryMissing) return false;
    std::optional<std::string> next;
    {
      const MeasurePause inDialog(*this);
      next = ownerWindow_.completeConnectionString(attempt, refusal);
    }
    if (!next) {
      if (ownerWindow_.offersCompletion()) logConnectFailure(logConnectCancelled);
      return false;
    }
    attempt = std::move(*next);
  }

  if (!succeeded(hstmt_.allocate(hdbc_.get()))) {
    // Connected, but with no statement to work on: the session is ended again.
    logConnectFailure(logConnectNoHandle, diagnosticRecords(SQL_HANDLE_DBC, hdbc_.get()));
    SQLDisconnect(hdbc_.get());
    hdbc_.reset();
    henv_.reset();
    return false;
  }

  // A completed string longer than the buffer arrives cut, and a cut string would be stored and
  // fail the next connect: keep the string that connected instead.
  std::string connected = result->completedLength >= connectionStringCapacity
                              ? attempt
                              : keepDriverAttribute(attempt, result->completed);
  connectRefusal_.reset();
  connectionStringChanged_ = connected != connectionString_;
  if (connectionStringChanged_) connectionString_ = std::move(connected);
  return true;
}

std::optional<ConnectAttemptResult> TODBCCommunicator::attemptWithWindow(
    const std::string& connectionString, SQLUSMALLINT completion) {
  bool told = false;
  const auto ended = [&] {
    if (told) ownerWindow_.connectWaitEnded();
  };
  // An owner that cannot let the user give up is not told: the driver is called on this thread.
  std::function<bool(double)> waiting;
  if (ownerWindow_.offersGivingUp())
    waiting = [&](double seconds) {
      told = true;
      return ownerWindow_.connectWaiting(seconds);
    };
  try {
    auto result = attemptConnect(henv_, hdbc_, connectionString, completion, waiting);
    ended();
    return result;
  } catch (...) {
    ended();
    throw;
  }
}

std::vector<DiagnosticRecord> TODBCCommunicator::readConnectionDiagnostics() {
  std::vector<DiagnosticRecord> records = diagnosticRecords(SQL_HANDLE_DBC, hdbc_.get());
  connectRefusal_.reset();
  if (!records.empty()) connectRefusal_ = records.front();
  return records;
}

bool TODBCCommunicator::doDisconnect() {
  bool refused = false;
  keptDiagnostics_.clear();
  const auto report = [this](const OdbcHandle& handle) {
    showAtOnce(diagnosticRecords(handle.type(), handle.get()));
  };
  if (!succeeded(hstmt_.reset())) {
    report(hstmt_);
    refused = true;
  }
  const auto disconnect = [this] {
    return traced("SQLDisconnect", SQL_HANDLE_DBC, hdbc_.get(), SQLDisconnect(hdbc_.get()));
  };
  bool ended = succeeded(disconnect());
  if (!ended) {
    // Shown before anything else is called on the connection, which would replace the records.
    // A transaction left open (25000) is rolled back, and the session ended after all.
    report(hdbc_);
    refused = true;
    traced("SQLEndTran", SQL_HANDLE_DBC, hdbc_.get(),
           SQLEndTran(SQL_HANDLE_DBC, hdbc_.get(), SQL_ROLLBACK), "SQL_ROLLBACK");
    ended = succeeded(disconnect());
    ownerWindow_.showOdbcError(ended ? msgDisconnectedAfterRollback : msgDisconnectFailed);
  }
  // Freed only once the session has ended; a handle that cannot be freed stays held.
  if (ended) {
    hstmt_.reset();
    if (!succeeded(hdbc_.reset())) {
      report(hdbc_);
      refused = true;
    } else if (!succeeded(henv_.reset())) {
      report(henv_);
      refused = true;
    }
  }
  return !refused;
}

bool TODBCCommunicator::infoAnswered(SQLRETURN rc) {
  if (succeeded(rc)) return true;
  keepConnectionDiagnostics();
  answerKnown_ = false;
  return false;
}

bool TODBCCommunicator::doCanCreateTables() {
  keptDiagnostics_.clear();
  SQLUINTEGER mask = 0;
  return infoAnswered(SQLGetInfo(hdbc_.get(), SQL_CREATE_TABLE, &mask, sizeof mask, nullptr)) &&
         mask != 0;
}

bool TODBCCommunicator::doCanDropTables() {
  keptDiagnostics_.clear();
  SQLUINTEGER mask = 0;
  return infoAnswered(SQLGetInfo(hdbc_.get(), SQL_DROP_TABLE, &mask, sizeof mask, nullptr)) &&
         mask != 0;
}

bool TODBCCommunicator::doIsReadOnly() {
  keptDiagnostics_.clear();
  char answer[2] = {};
  return infoAnswered(
             SQLGetInfo(hdbc_.get(), SQL_DATA_SOURCE_READ_ONLY, answer, sizeof answer, nullptr)) &&
         answer[0] == 'Y' && answer[1] == 0;
}

bool TODBCCommunicator::doGetInfo(TMemo& memo) {
  keptDiagnostics_.clear();
  memo.clearLines();
  bool allRead = true;
  for (const InfoItem& item : infoItems) {
    SQLCHAR value[infoCapacity] = {};
    SQLSMALLINT length = 0;
    const bool read = succeeded(
        traced("SQLGetInfo", SQL_HANDLE_DBC, hdbc_.get(),
               SQLGetInfo(hdbc_.get(), item.type, value, infoCapacity, &length), item.typeName));
    // A fact the driver could not give says so, and its records go to the outcome.
    if (!read) keepConnectionDiagnostics();
    memo.appendFact({item.label, item.typeName,
                     read ? textFromBuffer(value, sizeof value) : std::string(), read});
    allRead = read && allRead;
  }
  return allRead;
}

std::vector<DiagnosticRecord> TODBCCommunicator::takeOperationRecords(bool succeeded) {
  // An operation keeps the records of each call of it that failed, the last one's included, as
  // later calls replace them on the shared statement; a question's "no table" keeps the
  // driver's word for it. On failure without any kept, the pending records say why. Nothing is
  // read on success: a fill of 100000 rows would pay for it.
  std::vector<DiagnosticRecord> kept = std::move(keptDiagnostics_);
  keptDiagnostics_.clear();
  if (!succeeded && hstmt_) {
    // Read in any case: SQLError hands each record over once, so a later operation does not
    // show them again.
    std::vector<DiagnosticRecord> pending = takeStatementDiagnostics(hstmt_.get());
    if (kept.empty()) kept = std::move(pending);
  }
  // Each distinct record once: an operation failing the same way on each table keeps it four
  // times.
  return distinctRecords(std::move(kept));
}

void TODBCCommunicator::reportStatementErrors(SQLHSTMT statement) {
  showAtOnce(distinctRecords(takeStatementDiagnostics(statement)));
}

void TODBCCommunicator::keepConnectionDiagnostics() {
  for (DiagnosticRecord& record : diagnosticRecords(SQL_HANDLE_DBC, hdbc_.get()))
    keptDiagnostics_.push_back(std::move(record));
}

void TODBCCommunicator::reportConnectionErrors() {
  showAtOnce(distinctRecords(diagnosticRecords(SQL_HANDLE_DBC, hdbc_.get())));
}

void TODBCCommunicator::keepStatementDiagnostics(SQLHSTMT statement) {
  for (DiagnosticRecord& record : diagnosticRecords(SQL_HANDLE_STMT, statement))
    keptDiagnostics_.push_back(std::move(record));
}

}  // namespace kalvar
