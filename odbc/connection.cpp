// Connection, driver list, capability probes, driver facts and diagnostics.
#include <cstdio>
#include <cstring>

#include "core/connectionstring.h"
#include "core/messages.h"
#include "core/text.h"
#include "odbc/connectionkeywords.h"
#include "odbc/diagnostics.h"
#include "odbc/odbccommunicator.h"

namespace kalvar {

namespace {

struct InfoItem {
  SQLUSMALLINT type;
  const char* label;
};

constexpr InfoItem infoItems[] = {
    {SQL_DM_VER, KALVAR_TRANSLATE_NOOP("Kalvar", "Verze Správce ovladačů ODBC")},
    {SQL_ODBC_VER, KALVAR_TRANSLATE_NOOP("Kalvar", "Verze ODBC podporovaná Správcem ovladačů")},
    {SQL_DRIVER_NAME, KALVAR_TRANSLATE_NOOP("Kalvar", "Jméno použitého ovladače")},
    {SQL_DRIVER_VER, KALVAR_TRANSLATE_NOOP("Kalvar", "Verze použitého ovladače")},
    {SQL_DRIVER_ODBC_VER, KALVAR_TRANSLATE_NOOP("Kalvar", "Verze ODBC podporovaná ovladačem")},
    {SQL_DATA_SOURCE_NAME, KALVAR_TRANSLATE_NOOP("Kalvar", "Jméno datového zdroje")},
    {SQL_DATA_SOURCE_READ_ONLY, KALVAR_TRANSLATE_NOOP("Kalvar", "Je datový zdroj pouze pro čtení")},
    {SQL_DBMS_NAME,
     KALVAR_TRANSLATE_NOOP("Kalvar", "Jméno DBMS produktu, ke kterému přistupujeme")},
    {SQL_DBMS_VER, KALVAR_TRANSLATE_NOOP("Kalvar", "Verze DBMS produktu")},
    {SQL_SERVER_NAME, KALVAR_TRANSLATE_NOOP("Kalvar", "Jméno serveru, ke kterému jsme připojeni")},
    {SQL_DATABASE_NAME, KALVAR_TRANSLATE_NOOP("Kalvar", "Jméno databáze")},
};

constexpr SQLSMALLINT connectionStringCapacity = 1023;
constexpr SQLSMALLINT infoCapacity = 50;

// How long a connect may wait for a server that accepts and never answers. psqlODBC 13.02 honours
// it; MariaDB Connector/ODBC 3.1.15 ignores it (its own CONN_TIMEOUT attribute bounds the wait);
// SQLite3 ODBC 0.9998 has no server to wait for.
constexpr SQLULEN loginTimeoutSeconds = 15;

}  // namespace

TODBCCommunicator::TODBCCommunicator(TOwnerWindow& ownerWindow, TMemo& durationLog,
                                     std::string connectionString)
    : TCommunicator(ownerWindow, durationLog), connectionString_(std::move(connectionString)) {}

TODBCCommunicator::~TODBCCommunicator() {
  if (!connected_) return;
  try {
    disconnect();
  } catch (...) {
    // Only the duration log's append can throw here; the handles go with the members anyway.
  }
}

bool TODBCCommunicator::listDataSources(std::vector<std::string>& drivers,
                                        std::vector<std::string>& failures) {
  drivers.clear();
  failures.clear();
  OdbcHandle environment{SQL_HANDLE_ENV};
  if (!succeeded(environment.allocate(SQL_NULL_HANDLE))) {
    // No handle, so no records: the driver manager could not even start.
    failures.push_back(msgDriverListFailed);
    return false;
  }
  const auto fail = [&] {
    for (const DiagnosticRecord& record : diagnosticRecords(SQL_HANDLE_ENV, environment.get()))
      failures.push_back(diagnosticText(record));
    if (failures.empty()) failures.push_back(msgDriverListFailed);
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

bool TODBCCommunicator::connect() {
  // Connecting again ends the session held: its handles would be replaced under it.
  if (connected_) disconnect();
  TCommunicator::connect();
  startMeasure();
  // A string that names only the driver is completed before the first attempt, as a driver's
  // prompt would under SQL_DRIVER_COMPLETE: SQLite3 ODBC would name a new database file after it.
  // The time the user spends in the completion dialog is not the driver's.
  std::optional<std::string> first;
  {
    const MeasurePause inDialog(*this);
    first = completedBeforeConnecting(ownerWindow_, connectionString_);
  }
  if (!first) return false;
  if (!succeeded(henv_.allocate(SQL_NULL_HANDLE)) ||
      !succeeded(SQLSetEnvAttr(henv_.get(), SQL_ATTR_ODBC_VERSION,
                               reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)) ||
      !succeeded(hdbc_.allocate(henv_.get()))) {
    hdbc_.reset();
    henv_.reset();
    return false;
  }
  SQLSetConnectAttr(hdbc_.get(), SQL_ATTR_LOGIN_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(loginTimeoutSeconds), 0);

  // The window handle stays null: unixODBC reads a non-null one as its own prompt structure.
  // Completion is the owner window's step instead, asked each time the driver refuses.
  std::string attempt = std::move(*first);
  SQLCHAR completed[1024] = {};
  SQLSMALLINT completedLength = 0;
  for (;;) {
    std::vector<SQLCHAR> input(attempt.begin(), attempt.end());
    input.push_back(0);
    SQLRETURN rc =
        SQLDriverConnect(hdbc_.get(), nullptr, input.data(), SQL_NTS, completed,
                         connectionStringCapacity, &completedLength, SQL_DRIVER_COMPLETE);
    std::string state;
    std::string message;
    if (!succeeded(rc) && rc != SQL_NO_DATA) {
      readConnectionDiagnostics(state, message);
      if (state == "IM008") {
        // MariaDB Connector/ODBC 3.1 answers any refusal under completion with IM008 "Dialog
        // failed", having no dialog here; asked without a prompt it gives its real reason.
        rc = SQLDriverConnect(hdbc_.get(), nullptr, input.data(), SQL_NTS, completed,
                              connectionStringCapacity, &completedLength, SQL_DRIVER_NOPROMPT);
        if (!succeeded(rc)) readConnectionDiagnostics(state, message);
      }
    }
    if (succeeded(rc)) break;
    std::optional<std::string> next;
    if (rc != SQL_NO_DATA) {
      const MeasurePause inDialog(*this);
      next = ownerWindow_.completeConnectionString(attempt, message);
    }
    if (!next) {
      hdbc_.reset();
      henv_.reset();
      return false;
    }
    attempt = std::move(*next);
  }

  if (!succeeded(hstmt_.allocate(hdbc_.get()))) {
    // Connected, but with no statement to work on: the session is ended again.
    SQLDisconnect(hdbc_.get());
    hdbc_.reset();
    henv_.reset();
    return false;
  }

  // A completed string longer than the buffer arrives cut, and a cut string would be stored and
  // fail the next connect: keep the string that connected instead.
  std::string result =
      completedLength >= connectionStringCapacity
          ? attempt
          : keepDriverAttribute(attempt, textFromBuffer(completed, sizeof completed));
  connectRefusal_.reset();
  connectionStringChanged_ = result != connectionString_;
  if (connectionStringChanged_) connectionString_ = std::move(result);
  connected_ = true;
  stopMeasure(true);
  return true;
}

void TODBCCommunicator::readConnectionDiagnostics(std::string& firstState, std::string& messages) {
  firstState.clear();
  messages.clear();
  connectRefusal_.reset();
  for (const DiagnosticRecord& record : diagnosticRecords(SQL_HANDLE_DBC, hdbc_.get())) {
    if (!connectRefusal_) connectRefusal_ = record;
    if (firstState.empty()) firstState = record.state;
    if (!messages.empty()) messages += '\n';
    messages += record.message;
  }
}

void TODBCCommunicator::disconnect() {
  TCommunicator::disconnect();
  startMeasure();
  bool refused = false;
  const auto report = [this](const OdbcHandle& handle) {
    for (const DiagnosticRecord& record : diagnosticRecords(handle.type(), handle.get()))
      ownerWindow_.showOdbcError(diagnosticText(record));
  };
  if (!succeeded(hstmt_.reset())) {
    report(hstmt_);
    refused = true;
  }
  bool ended = succeeded(SQLDisconnect(hdbc_.get()));
  if (!ended) {
    // Shown before anything else is called on the connection, which would replace the records.
    // A transaction left open (25000) is rolled back, and the session ended after all.
    report(hdbc_);
    refused = true;
    SQLEndTran(SQL_HANDLE_DBC, hdbc_.get(), SQL_ROLLBACK);
    ended = succeeded(SQLDisconnect(hdbc_.get()));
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
  connected_ = false;
  stopMeasure(!refused);
}

bool TODBCCommunicator::infoAnswered(SQLRETURN rc) {
  if (succeeded(rc)) return true;
  keepConnectionDiagnostics();
  answerKnown_ = false;
  return false;
}

bool TODBCCommunicator::canCreateTables() {
  TCommunicator::canCreateTables();
  keptDiagnostics_.clear();
  SQLUINTEGER mask = 0;
  return infoAnswered(SQLGetInfo(hdbc_.get(), SQL_CREATE_TABLE, &mask, sizeof mask, nullptr)) &&
         mask != 0;
}

bool TODBCCommunicator::canDropTables() {
  TCommunicator::canDropTables();
  keptDiagnostics_.clear();
  SQLUINTEGER mask = 0;
  return infoAnswered(SQLGetInfo(hdbc_.get(), SQL_DROP_TABLE, &mask, sizeof mask, nullptr)) &&
         mask != 0;
}

bool TODBCCommunicator::isReadOnly() {
  TCommunicator::isReadOnly();
  keptDiagnostics_.clear();
  char answer[2] = {};
  return infoAnswered(
             SQLGetInfo(hdbc_.get(), SQL_DATA_SOURCE_READ_ONLY, answer, sizeof answer, nullptr)) &&
         answer[0] == 'Y' && answer[1] == 0;
}

bool TODBCCommunicator::getInfo(TMemo& memo) {
  TCommunicator::getInfo(memo);
  startMeasure();
  keptDiagnostics_.clear();
  memo.clearLines();
  bool allRead = true;
  for (const InfoItem& item : infoItems) {
    SQLCHAR value[infoCapacity] = {};
    SQLSMALLINT length = 0;
    const bool read = succeeded(SQLGetInfo(hdbc_.get(), item.type, value, infoCapacity, &length));
    // A fact the driver could not give says so, and its records go to the next reportErrors.
    if (!read) keepConnectionDiagnostics();
    memo.appendLine(std::string(item.label) + ": " +
                    (read ? textFromBuffer(value, sizeof value) : std::string(msgInfoFailed)));
    allRead = read && allRead;
  }
  stopMeasure(allRead);
  return allRead;
}

void TODBCCommunicator::reportErrors() {
  TCommunicator::reportErrors();
  // Read in any case: SQLError hands each record over once, so a later report does not show
  // them again.
  const std::vector<std::string> pending = pendingStatementErrors(hstmt_.get());
  // An operation keeps the records of each call of it that failed, the last one's included, as
  // later calls replace them on the shared statement. Without any kept, the pending records say
  // why (an untimed probe such as tablesExist keeps nothing).
  // Each distinct record once: an operation failing the same way on each table keeps it four
  // times.
  for (const std::string& text :
       distinctTexts(keptDiagnostics_.empty() ? pending : keptDiagnostics_))
    ownerWindow_.showOdbcError(text);
  keptDiagnostics_.clear();
}

void TODBCCommunicator::reportStatementErrors(SQLHSTMT statement) {
  for (const std::string& text : distinctTexts(pendingStatementErrors(statement)))
    ownerWindow_.showOdbcError(text);
}

std::vector<std::string> TODBCCommunicator::pendingStatementErrors(SQLHSTMT statement) {
  std::vector<std::string> texts;
  for (const DiagnosticRecord& record : takeStatementDiagnostics(statement))
    texts.push_back(diagnosticText(record));
  return texts;
}

std::vector<std::string> TODBCCommunicator::connectionErrors() {
  std::vector<std::string> texts;
  for (const DiagnosticRecord& record : diagnosticRecords(SQL_HANDLE_DBC, hdbc_.get()))
    texts.push_back(diagnosticText(record));
  return texts;
}

void TODBCCommunicator::keepConnectionDiagnostics() {
  for (std::string& text : connectionErrors()) keptDiagnostics_.push_back(std::move(text));
}

void TODBCCommunicator::reportConnectionErrors() {
  for (const std::string& text : distinctTexts(connectionErrors()))
    ownerWindow_.showOdbcError(text);
}

void TODBCCommunicator::keepStatementDiagnostics(SQLHSTMT statement) {
  for (const DiagnosticRecord& record : diagnosticRecords(SQL_HANDLE_STMT, statement))
    keptDiagnostics_.push_back(diagnosticText(record));
}

}  // namespace kalvar
