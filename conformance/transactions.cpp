// Transactions: manual commit, rollback and commit, and the isolation level of a new connection.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "conformance/checksteps.h"
#include "conformance/groups.h"

namespace kalvar::conformance {

namespace {

SQLPOINTER integerValue(SQLULEN value) { return reinterpret_cast<SQLPOINTER>(value); }

// SQLGetConnectAttr of an SQLUINTEGER attribute into a guarded buffer; nullopt (with a fault for
// a broken buffer) when it cannot be read.
std::optional<SQLUINTEGER> connectAttr(CheckRun& run, SQLHDBC connection, SQLINTEGER attribute,
                                       const char* name) {
  GuardedBuffer value(sizeof(SQLUINTEGER));
  const SQLRETURN rc =
      run.call(std::string("SQLGetConnectAttr(") + name + ")", SQL_HANDLE_DBC, connection, [&] {
        return SQLGetConnectAttr(connection, attribute, value.data(), value.length(), nullptr);
      });
  if (!value.overrunText().empty()) {
    run.fault(std::string("SQLGetConnectAttr(") + name + ") " + value.overrunText());
    return std::nullopt;
  }
  if (!succeeded(rc)) return std::nullopt;
  SQLUINTEGER result = 0;
  std::memcpy(&result, value.bytes(), sizeof result);
  return result;
}

std::optional<SQLUINTEGER> autocommit(CheckRun& run) {
  return connectAttr(run, run.connection(), SQL_ATTR_AUTOCOMMIT, "SQL_ATTR_AUTOCOMMIT");
}

// The number of rows of the scratch table, as text; nullopt when it cannot be read.
std::optional<std::string> rowsOf(CheckRun& run, const ScratchTable& table) {
  const auto rows = readRows(run, "SELECT COUNT(*) FROM " + table.name(), 1);
  if (!rows || rows->empty() || !(*rows)[0][0]) return std::nullopt;
  return *(*rows)[0][0];
}

constexpr const char* transactionColumns = "id INTEGER NOT NULL, PRIMARY KEY (id)";

// Manual commit switched on, or the run's verdict when the driver declines it: unsupported where
// it claims no transactions, fault where it claims them.
bool manualCommitTaken(CheckRun& run, const ManualCommitScope& scope) {
  if (succeeded(scope.result())) return true;
  const std::string refusal = run.lastDescription();
  const std::optional<SQLUSMALLINT> capable =
      infoUSmallInt(run, SQL_TXN_CAPABLE, "SQL_TXN_CAPABLE");
  if (capable && *capable == SQL_TC_NONE)
    run.unsupported("no transactions (SQL_TC_NONE): " + refusal);
  else
    run.fault("SQL_AUTOCOMMIT_OFF refused with transactions claimed: " + refusal);
  return false;
}

void autocommitOffReadBack(CheckRun& run) {
  std::optional<SQLUINTEGER> off;
  {
    ManualCommitScope scope(run);
    if (!manualCommitTaken(run, scope)) return;
    off = autocommit(run);
  }
  if (run.decided()) return;
  const std::optional<SQLUINTEGER> on = autocommit(run);
  if (run.decided()) return;
  if (!off || *off != SQL_AUTOCOMMIT_OFF)
    return run.fault("SQL_AUTOCOMMIT_OFF read back as " +
                     (off ? std::to_string(*off) : "a failed call: " + run.lastDescription()));
  if (!on || *on != SQL_AUTOCOMMIT_ON)
    return run.fault("SQL_AUTOCOMMIT_ON read back as " +
                     (on ? std::to_string(*on) : "a failed call: " + run.lastDescription()));
  run.pass("SQL_AUTOCOMMIT_OFF and SQL_AUTOCOMMIT_ON read back as set");
}

void rollbackDiscards(CheckRun& run) {
  ScratchTable table(run, "kalvar_c_rollback", transactionColumns);
  if (!table.created()) return;
  ManualCommitScope scope(run);
  if (!manualCommitTaken(run, scope)) return;
  if (!succeeded(executeOnce(run, "INSERT INTO " + table.name() + " (id) VALUES (1)")))
    return run.error("the row could not be inserted: " + run.lastDescription());
  const std::optional<std::string> before = rowsOf(run, table);
  if (!before) return;
  if (!succeeded(scope.rollback()))
    return run.fault("SQLEndTran(SQL_ROLLBACK) failed: " + run.lastDescription());
  const std::optional<std::string> after = rowsOf(run, table);
  if (!after) return;
  if (*before != "1") return run.error("the inserted row was not seen before the rollback");
  if (*after != "0") return run.fault("the rolled back row is still there (" + *after + " rows)");
  run.pass("1 row before SQLEndTran(SQL_ROLLBACK), 0 after");
}

void commitKeeps(CheckRun& run) {
  ScratchTable table(run, "kalvar_c_commit", transactionColumns);
  if (!table.created()) return;
  ManualCommitScope scope(run);
  if (!manualCommitTaken(run, scope)) return;
  if (!succeeded(executeOnce(run, "INSERT INTO " + table.name() + " (id) VALUES (1)")))
    return run.error("the row could not be inserted: " + run.lastDescription());
  if (!succeeded(scope.commit()))
    return run.fault("SQLEndTran(SQL_COMMIT) failed: " + run.lastDescription());
  if (!succeeded(scope.rollback()))
    return run.fault("SQLEndTran(SQL_ROLLBACK) with nothing open failed: " + run.lastDescription());
  const std::optional<std::string> after = rowsOf(run, table);
  if (!after) return;
  if (*after != "1")
    return run.fault("after SQL_COMMIT and a SQL_ROLLBACK " + *after + " rows, not 1");
  run.pass("the committed row stays after a later SQL_ROLLBACK");
}

void autocommitOnCommits(CheckRun& run) {
  ScratchTable table(run, "kalvar_c_switch", transactionColumns);
  if (!table.created()) return;
  {
    ManualCommitScope scope(run);
    if (!manualCommitTaken(run, scope)) return;
    if (!succeeded(executeOnce(run, "INSERT INTO " + table.name() + " (id) VALUES (1)")))
      return run.error("the row could not be inserted: " + run.lastDescription());
    // Automatic commit on with the row's transaction open: that must commit it.
    const SQLRETURN rc = run.call("SQLSetConnectAttr(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_ON)",
                                  SQL_HANDLE_DBC, run.connection(), [&] {
                                    return SQLSetConnectAttr(run.connection(), SQL_ATTR_AUTOCOMMIT,
                                                             integerValue(SQL_AUTOCOMMIT_ON), 0);
                                  });
    if (!succeeded(rc)) return run.fault("SQL_AUTOCOMMIT_ON refused: " + run.lastDescription());
    // Back to manual commit: a transaction still open would now be rolled back by the scope.
    run.call("SQLSetConnectAttr(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF)", SQL_HANDLE_DBC,
             run.connection(), [&] {
               return SQLSetConnectAttr(run.connection(), SQL_ATTR_AUTOCOMMIT,
                                        integerValue(SQL_AUTOCOMMIT_OFF), 0);
             });
  }
  const std::optional<std::string> after = rowsOf(run, table);
  if (!after) return;
  if (*after != "1")
    return run.fault("the row inserted before SQL_AUTOCOMMIT_ON was not committed (" + *after +
                     " rows after a rollback)");
  run.pass("switching to SQL_AUTOCOMMIT_ON committed the open row");
}

// ---------------------------------------------------------------------------------------------

struct Level {
  SQLUINTEGER mask;
  const char* name;    // as the reference names it
  const char* server;  // as the servers name it, lower case with blanks
};

constexpr Level levels[] = {
    {SQL_TXN_SERIALIZABLE, "SQL_TXN_SERIALIZABLE", "serializable"},
    {SQL_TXN_REPEATABLE_READ, "SQL_TXN_REPEATABLE_READ", "repeatable read"},
    {SQL_TXN_READ_COMMITTED, "SQL_TXN_READ_COMMITTED", "read committed"},
    {SQL_TXN_READ_UNCOMMITTED, "SQL_TXN_READ_UNCOMMITTED", "read uncommitted"},
};

std::string levelName(SQLUINTEGER mask) {
  for (const Level& level : levels)
    if (level.mask == mask) return level.name;
  return std::to_string(mask);
}

// A connection of the check's own, disconnected and freed at the end.
class OwnConnection {
 public:
  explicit OwnConnection(CheckRun& run) : run_(run) {
    SQLHDBC handle = SQL_NULL_HDBC;
    if (succeeded(
            run_.call("SQLAllocHandle(SQL_HANDLE_DBC)", SQL_HANDLE_ENV, run_.environment(),
                      [&] { return SQLAllocHandle(SQL_HANDLE_DBC, run_.environment(), &handle); })))
      handle_ = handle;
  }
  ~OwnConnection() {
    if (handle_ == SQL_NULL_HDBC) return;
    if (connected_)
      run_.call("SQLDisconnect", SQL_HANDLE_DBC, handle_, [&] { return SQLDisconnect(handle_); });
    run_.call("SQLFreeHandle(SQL_HANDLE_DBC)", SQL_HANDLE_DBC, SQL_NULL_HANDLE,
              [&] { return SQLFreeHandle(SQL_HANDLE_DBC, handle_); });
  }
  OwnConnection(const OwnConnection&) = delete;
  OwnConnection& operator=(const OwnConnection&) = delete;

  SQLHDBC get() const { return handle_; }
  SQLRETURN connect(const std::string& connectionString) {
    const SQLRETURN rc =
        run_.call("SQLDriverConnect(with the group's string)", SQL_HANDLE_DBC, handle_, [&] {
          return SQLDriverConnect(
              handle_, nullptr,
              reinterpret_cast<SQLCHAR*>(const_cast<char*>(connectionString.c_str())), SQL_NTS,
              nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
        });
    connected_ = succeeded(rc);
    return rc;
  }

 private:
  CheckRun& run_;
  SQLHDBC handle_ = SQL_NULL_HDBC;
  bool connected_ = false;
};

// The first column of the one row query gives, lower case with blanks; nullopt (the reason in
// failure) when the server does not answer it.
std::optional<std::string> askServer(CheckRun& run, SQLHDBC connection, std::string query,
                                     std::string& failure) {
  SQLHSTMT statement = SQL_NULL_HSTMT;
  if (!succeeded(run.call("SQLAllocHandle(SQL_HANDLE_STMT)", SQL_HANDLE_DBC, connection, [&] {
        return SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement);
      }))) {
    failure = "no statement: " + run.lastDescription();
    return std::nullopt;
  }
  std::optional<std::string> answer;
  GuardedBuffer value(128);
  SQLLEN length = 0;
  if (succeeded(run.call("SQLExecDirect(" + quoted(query) + ")", SQL_HANDLE_STMT, statement,
                         [&] {
                           return SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(query.data()),
                                                SQL_NTS);
                         })) &&
      succeeded(
          run.call("SQLFetch", SQL_HANDLE_STMT, statement, [&] { return SQLFetch(statement); })) &&
      succeeded(run.call("SQLGetData(1, SQL_C_CHAR, 128)", SQL_HANDLE_STMT, statement, [&] {
        return SQLGetData(statement, 1, SQL_C_CHAR, value.data(), value.length(), &length);
      }))) {
    if (!value.overrunText().empty()) {
      run.fault("SQLGetData " + value.overrunText());
    } else if (const auto end = value.terminator()) {
      std::string text(reinterpret_cast<const char*>(value.bytes()), *end);
      std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return c == '-' || c == '_' ? ' ' : static_cast<char>(std::tolower(c));
      });
      answer = text;
    } else {
      failure = query + ": no terminated answer";
    }
  } else {
    failure = query + ": " + run.lastDescription();
  }
  run.call("SQLFreeHandle(SQL_HANDLE_STMT)", SQL_HANDLE_STMT, SQL_NULL_HANDLE,
           [&] { return SQLFreeHandle(SQL_HANDLE_STMT, statement); });
  return answer;
}

// The level the server says the new connection runs at; nullopt when the DBMS has no way the
// battery knows to say it (failure empty) or when the server answered none of them (failure says
// why). query is the one that answered.
std::optional<std::string> serverLevel(CheckRun& run, SQLHDBC connection, Dbms dbms,
                                       std::string& query, std::string& failure) {
  std::vector<std::string> queries;
  if (dbms == Dbms::postgresql)
    queries = {"SHOW transaction_isolation"};
  else if (dbms == Dbms::mariadb)
    // Newer MySQL knows only the first name, older MariaDB only the second.
    queries = {"SELECT @@transaction_isolation", "SELECT @@tx_isolation"};
  for (const std::string& candidate : queries) {
    std::string why;
    const std::optional<std::string> answer = askServer(run, connection, candidate, why);
    if (run.decided()) return std::nullopt;
    if (answer) {
      query = candidate;
      return answer;
    }
    failure += (failure.empty() ? "" : "; ") + why;
  }
  return std::nullopt;
}

void isolationBeforeConnect(CheckRun& run) {
  if (run.connectionString().empty())
    return run.error("the battery gave this check no connection string to connect again with");
  const std::optional<SQLUINTEGER> options =
      infoUInteger(run, SQL_TXN_ISOLATION_OPTION, "SQL_TXN_ISOLATION_OPTION");
  const std::optional<SQLUINTEGER> fallback =
      infoUInteger(run, SQL_DEFAULT_TXN_ISOLATION, "SQL_DEFAULT_TXN_ISOLATION");
  if (run.decided()) return;
  if (!options || *options == 0)
    return run.unsupported("SQL_TXN_ISOLATION_OPTION claims no isolation level");
  // A claimed level other than the default, so that the setting shows.
  const Level* target = nullptr;
  for (const Level& level : levels)
    if (!target && (*options & level.mask) && !(fallback && level.mask == *fallback))
      target = &level;
  for (const Level& level : levels)
    if (!target && (*options & level.mask)) target = &level;
  if (!target) return run.unsupported("no level of the reference among the claimed ones");
  const Dbms dbms = dbmsOf(run);
  if (run.decided()) return;

  OwnConnection connection(run);
  if (!connection.get()) return run.error("no connection handle: " + run.lastDescription());
  const SQLRETURN set =
      run.call(std::string("SQLSetConnectAttr(SQL_ATTR_TXN_ISOLATION, ") + target->name + ")",
               SQL_HANDLE_DBC, connection.get(), [&] {
                 return SQLSetConnectAttr(connection.get(), SQL_ATTR_TXN_ISOLATION,
                                          integerValue(target->mask), 0);
               });
  if (!succeeded(set))
    return run.fault(std::string(target->name) + " is claimed in SQL_TXN_ISOLATION_OPTION, but " +
                     "setting it before connecting gave " + run.lastDescription());
  if (!succeeded(connection.connect(run.connectionString())))
    return run.error("connecting again failed: " + run.lastDescription());
  const std::optional<SQLUINTEGER> readBack =
      connectAttr(run, connection.get(), SQL_ATTR_TXN_ISOLATION, "SQL_ATTR_TXN_ISOLATION");
  if (run.decided()) return;
  if (!readBack || *readBack != target->mask)
    return run.fault(std::string(target->name) + " set before connecting, read back as " +
                     (readBack ? levelName(*readBack) : "a failed call: " + run.lastDescription()));
  std::string query;
  std::string failure;
  const std::optional<std::string> server =
      serverLevel(run, connection.get(), dbms, query, failure);
  if (run.decided()) return;
  if (!server && !failure.empty()) return run.error("could not ask the server: " + failure);
  if (!server)
    return run.unsupported(std::string("read back as ") + target->name +
                           "; the DBMS offers no query of its isolation level");
  if (*server != target->server)
    return run.fault(std::string(target->name) + " set before connecting and read back, but " +
                     query + " says \"" + *server + "\"");
  run.pass(std::string(target->name) + " read back, and " + query + " says \"" + *server + "\"");
}

}  // namespace

CheckGroup transactionsGroup() {
  return {
      "transactions",
      "Transactions",
      {
          {"autocommitOffReadBack",
           "SQLSetConnectAttr: SQL_ATTR_AUTOCOMMIT set to SQL_AUTOCOMMIT_OFF and back to "
           "SQL_AUTOCOMMIT_ON reads back as set in SQLGetConnectAttr",
           autocommitOffReadBack},
          {"rollbackDiscards",
           "SQLEndTran: SQL_ROLLBACK in manual-commit mode discards the open transaction's "
           "changes",
           rollbackDiscards},
          {"commitKeeps",
           "SQLEndTran: SQL_COMMIT makes the transaction's changes permanent; a later "
           "SQL_ROLLBACK does not undo them",
           commitKeeps},
          {"autocommitOnCommits",
           "SQLSetConnectAttr (Setting the Commit Mode): switching from manual-commit to "
           "auto-commit mode commits any open transaction",
           autocommitOnCommits},
          {"isolationBeforeConnect",
           "SQLSetConnectAttr: SQL_ATTR_TXN_ISOLATION set before connecting is the "
           "connection's level: read back, and the one the server reports where it can",
           isolationBeforeConnect},
      },
  };
}

}  // namespace kalvar::conformance
