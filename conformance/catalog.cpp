// Catalog functions: each result set's columns as the reference lists them, and the rows held
// against scratch objects the checks create (a composite key, a foreign key to it, an index, a
// view, a procedure where the DBMS has them), with the pattern, identifier and null-pointer rules
// of their arguments and the W forms.
#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "conformance/checksteps.h"
#include "conformance/groups.h"

namespace kalvar::conformance {

namespace {

// A string argument; nullopt is a null pointer.
using Name = std::optional<std::string>;
const Name none = std::nullopt;

const char* const parentName = "kalvar_c_cat_parent";
const char* const childName = "kalvar_c_cat_child";
const char* const viewName = "kalvar_c_cat_view";
const char* const indexName = "kalvar_c_cat_ix";
const char* const procedureName = "kalvar_c_cat_proc";
const char* const absentName = "kalvar_c_cat_none";
const char* const ourPattern = "kalvar_c_cat%";

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Names the DBMS may fold (PostgreSQL to lower case) are compared case-blind.
bool sameName(const Cell& cell, const std::string& name) {
  return cell && lower(*cell) == lower(name);
}

std::string shown(const Name& name) { return name ? "\"" + *name + "\"" : "NULL"; }

SQLCHAR* textOf(const Name& name) {
  return name ? reinterpret_cast<SQLCHAR*>(const_cast<char*>(name->c_str())) : nullptr;
}
SQLSMALLINT lengthOf(const Name& name) { return name ? SQL_NTS : 0; }

std::optional<long> numberOf(const Cell& cell) {
  if (!cell || cell->empty()) return std::nullopt;
  char* end = nullptr;
  const long value = std::strtol(cell->c_str(), &end, 10);
  if (end == cell->c_str() || *end != '\0') return std::nullopt;
  return value;
}

bool isValue(const Cell& cell, long value) { return numberOf(cell) == value; }

// The function under test: its SQLGetFunctions id for the evidence.
struct Function {
  SQLUSMALLINT api;
  const char* name;
};

const Function tablesFunction{SQL_API_SQLTABLES, "SQLTables"};
const Function columnsFunction{SQL_API_SQLCOLUMNS, "SQLColumns"};
const Function primaryKeysFunction{SQL_API_SQLPRIMARYKEYS, "SQLPrimaryKeys"};
const Function foreignKeysFunction{SQL_API_SQLFOREIGNKEYS, "SQLForeignKeys"};
const Function statisticsFunction{SQL_API_SQLSTATISTICS, "SQLStatistics"};
const Function specialColumnsFunction{SQL_API_SQLSPECIALCOLUMNS, "SQLSpecialColumns"};
const Function proceduresFunction{SQL_API_SQLPROCEDURES, "SQLProcedures"};
const Function procedureColumnsFunction{SQL_API_SQLPROCEDURECOLUMNS, "SQLProcedureColumns"};
const Function tablePrivilegesFunction{SQL_API_SQLTABLEPRIVILEGES, "SQLTablePrivileges"};
const Function columnPrivilegesFunction{SQL_API_SQLCOLUMNPRIVILEGES, "SQLColumnPrivileges"};
const Function typeInfoFunction{SQL_API_SQLGETTYPEINFO, "SQLGetTypeInfo"};

// " (SQLGetFunctions denies it)" when the driver says the function is not there; a fault is
// judged all the same.
std::string claimNote(CheckRun& run, const Function& function) {
  GuardedBuffer answer(sizeof(SQLUSMALLINT));
  const SQLRETURN rc = run.call(std::string("SQLGetFunctions(") + function.name + ")",
                                SQL_HANDLE_DBC, run.connection(), [&] {
                                  return SQLGetFunctions(run.connection(), function.api,
                                                         static_cast<SQLUSMALLINT*>(answer.data()));
                                });
  if (answer.overrun() != 0) return " (SQLGetFunctions " + answer.overrunText() + ")";
  SQLUSMALLINT supported = SQL_TRUE;
  std::memcpy(&supported, answer.bytes(), sizeof supported);
  if (succeeded(rc) && supported == SQL_FALSE)
    return std::string(" (SQLGetFunctions denies ") + function.name + ")";
  return {};
}

void catalogFault(CheckRun& run, const Function& function, const std::string& evidence) {
  run.fault(evidence + claimNote(run, function));
}

// One catalog call: its text for the calls and the call itself on a statement.
struct Call {
  std::string text;
  std::function<SQLRETURN(SQLHSTMT)> make;
};

Call tablesCall(Name catalog, Name schema, Name table, Name type) {
  return {"SQLTables(" + shown(catalog) + ", " + shown(schema) + ", " + shown(table) + ", " +
              shown(type) + ")",
          [=](SQLHSTMT s) {
            return SQLTables(s, textOf(catalog), lengthOf(catalog), textOf(schema),
                             lengthOf(schema), textOf(table), lengthOf(table), textOf(type),
                             lengthOf(type));
          }};
}

Call columnsCall(Name catalog, Name schema, Name table, Name column) {
  return {"SQLColumns(" + shown(catalog) + ", " + shown(schema) + ", " + shown(table) + ", " +
              shown(column) + ")",
          [=](SQLHSTMT s) {
            return SQLColumns(s, textOf(catalog), lengthOf(catalog), textOf(schema),
                              lengthOf(schema), textOf(table), lengthOf(table), textOf(column),
                              lengthOf(column));
          }};
}

// A function of a catalog, a schema and one object's name, called with a null catalog and schema.
using ObjectFunction = SQLRETURN (*)(SQLHSTMT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                     SQLCHAR*, SQLSMALLINT);
Call objectCall(const char* name, ObjectFunction function, Name object) {
  return {std::string(name) + "(NULL, NULL, " + shown(object) + ")", [=](SQLHSTMT s) {
            return function(s, nullptr, 0, nullptr, 0, textOf(object), lengthOf(object));
          }};
}

Call primaryKeysCall(Name table) { return objectCall("SQLPrimaryKeys", SQLPrimaryKeys, table); }

Call foreignKeysCall(Name pkTable, Name fkTable) {
  return {"SQLForeignKeys(NULL, NULL, " + shown(pkTable) + ", NULL, NULL, " + shown(fkTable) + ")",
          [=](SQLHSTMT s) {
            return SQLForeignKeys(s, nullptr, 0, nullptr, 0, textOf(pkTable), lengthOf(pkTable),
                                  nullptr, 0, nullptr, 0, textOf(fkTable), lengthOf(fkTable));
          }};
}

Call statisticsCall(Name table, SQLUSMALLINT unique) {
  return {"SQLStatistics(NULL, NULL, " + shown(table) + ", " +
              (unique == SQL_INDEX_UNIQUE ? "SQL_INDEX_UNIQUE" : "SQL_INDEX_ALL") + ", SQL_QUICK)",
          [=](SQLHSTMT s) {
            return SQLStatistics(s, nullptr, 0, nullptr, 0, textOf(table), lengthOf(table), unique,
                                 SQL_QUICK);
          }};
}

Call specialColumnsCall(SQLUSMALLINT identifierType, Name table) {
  return {"SQLSpecialColumns(" +
              (identifierType == SQL_BEST_ROWID ? std::string("SQL_BEST_ROWID")
                                                : std::to_string(identifierType)) +
              ", NULL, NULL, " + shown(table) + ", SQL_SCOPE_CURROW, SQL_NULLABLE)",
          [=](SQLHSTMT s) {
            return SQLSpecialColumns(s, identifierType, nullptr, 0, nullptr, 0, textOf(table),
                                     lengthOf(table), SQL_SCOPE_CURROW, SQL_NULLABLE);
          }};
}

Call proceduresCall(Name procedure) {
  return objectCall("SQLProcedures", SQLProcedures, procedure);
}

Call procedureColumnsCall(Name procedure) {
  return {"SQLProcedureColumns(NULL, NULL, " + shown(procedure) + ", NULL)", [=](SQLHSTMT s) {
            return SQLProcedureColumns(s, nullptr, 0, nullptr, 0, textOf(procedure),
                                       lengthOf(procedure), nullptr, 0);
          }};
}

Call tablePrivilegesCall(Name table) {
  return objectCall("SQLTablePrivileges", SQLTablePrivileges, table);
}

Call columnPrivilegesCall(Name table, Name column) {
  return {"SQLColumnPrivileges(NULL, NULL, " + shown(table) + ", " + shown(column) + ")",
          [=](SQLHSTMT s) {
            return SQLColumnPrivileges(s, nullptr, 0, nullptr, 0, textOf(table), lengthOf(table),
                                       textOf(column), lengthOf(column));
          }};
}

Call typeInfoCall(SQLSMALLINT type) {
  return {"SQLGetTypeInfo(" +
              (type == SQL_ALL_TYPES ? std::string("SQL_ALL_TYPES") : std::to_string(type)) + ")",
          [=](SQLHSTMT s) { return SQLGetTypeInfo(s, type); }};
}

// A column of a result set as SQLDescribeCol gives it.
struct Described {
  std::string name;
  SQLSMALLINT type = 0;
  SQLULEN size = 0;
  SQLSMALLINT digits = 0;
  SQLSMALLINT nullable = SQL_NULLABLE_UNKNOWN;
};

// Every column of the result open on statement, each name into a guarded buffer; nullopt with the
// run's verdict when a call fails or a buffer is broken.
std::optional<std::vector<Described>> describeAll(CheckRun& run, SQLHSTMT statement) {
  GuardedBuffer countBuffer(sizeof(SQLSMALLINT));
  const SQLRETURN counted = run.call("SQLNumResultCols", SQL_HANDLE_STMT, statement, [&] {
    return SQLNumResultCols(statement, static_cast<SQLSMALLINT*>(countBuffer.data()));
  });
  if (countBuffer.overrun() != 0) {
    run.fault("SQLNumResultCols " + countBuffer.overrunText());
    return std::nullopt;
  }
  if (!succeeded(counted)) {
    run.fault("SQLNumResultCols failed on the result: " + run.lastDescription());
    return std::nullopt;
  }
  SQLSMALLINT count = 0;
  std::memcpy(&count, countBuffer.bytes(), sizeof count);
  std::vector<Described> columns;
  for (SQLSMALLINT i = 1; i <= count; ++i) {
    // Every output of the driver's into a guarded buffer of its own.
    GuardedBuffer name(128);
    GuardedBuffer nameLength(sizeof(SQLSMALLINT));
    GuardedBuffer type(sizeof(SQLSMALLINT));
    GuardedBuffer size(sizeof(SQLULEN));
    GuardedBuffer digits(sizeof(SQLSMALLINT));
    GuardedBuffer nullable(sizeof(SQLSMALLINT));
    Described column;
    const SQLRETURN rc =
        run.call("SQLDescribeCol(" + std::to_string(i) + ")", SQL_HANDLE_STMT, statement, [&] {
          return SQLDescribeCol(
              statement, static_cast<SQLUSMALLINT>(i), static_cast<SQLCHAR*>(name.data()),
              static_cast<SQLSMALLINT>(name.length()), static_cast<SQLSMALLINT*>(nameLength.data()),
              static_cast<SQLSMALLINT*>(type.data()), static_cast<SQLULEN*>(size.data()),
              static_cast<SQLSMALLINT*>(digits.data()), static_cast<SQLSMALLINT*>(nullable.data()));
        });
    const std::string broken = name.overrunText() + nameLength.overrunText() + type.overrunText() +
                               size.overrunText() + digits.overrunText() + nullable.overrunText();
    if (!broken.empty()) {
      run.fault("SQLDescribeCol(" + std::to_string(i) + ") " + broken);
      return std::nullopt;
    }
    if (!succeeded(rc)) {
      run.fault("SQLDescribeCol(" + std::to_string(i) + ") failed: " + run.lastDescription());
      return std::nullopt;
    }
    std::memcpy(&column.type, type.bytes(), sizeof column.type);
    std::memcpy(&column.size, size.bytes(), sizeof column.size);
    std::memcpy(&column.digits, digits.bytes(), sizeof column.digits);
    std::memcpy(&column.nullable, nullable.bytes(), sizeof column.nullable);
    const auto end = name.terminator();
    if (!end) {
      run.fault("SQLDescribeCol(" + std::to_string(i) + ") left the name unterminated");
      return std::nullopt;
    }
    column.name.assign(reinterpret_cast<const char*>(name.bytes()), *end);
    columns.push_back(std::move(column));
  }
  return columns;
}

// A lost link, another session's lock or a timeout: no answer of the driver's to judge.
bool notTheDriver(const std::string& state) {
  return stateClass(state) == "08" || stateClass(state) == "40" || state == "HYT00" ||
         state == "HYT01";
}

struct Result {
  std::vector<Described> columns;
  std::vector<Row> rows;
};

// Makes one catalog call and reads its result: the first readColumns columns of every row.
// nullopt with the run's verdict: unsupported when the driver manager says the driver has no
// such function (IM001), fault when the call fails otherwise (error where notTheDriver).
std::optional<Result> catalogResult(CheckRun& run, const Function& function, const Call& call,
                                    SQLSMALLINT readColumns) {
  CheckStatement statement(run);
  if (!statement) return std::nullopt;
  const SQLRETURN rc = run.call(call.text, SQL_HANDLE_STMT, statement.get(),
                                [&] { return call.make(statement.get()); });
  if (rc == SQL_ERROR && hasState(run, "IM001")) {
    const std::string seen = run.lastDescription();
    run.unsupported(seen + claimNote(run, function));
    return std::nullopt;
  }
  if (!succeeded(rc)) {
    const std::string why = call.text + ": " + run.lastDescription();
    if (notTheDriver(run.lastState()))
      run.error(why);
    else
      catalogFault(run, function, why);
    return std::nullopt;
  }
  Result result;
  auto columns = describeAll(run, statement.get());
  if (!columns) return std::nullopt;
  result.columns = std::move(*columns);
  const auto read = static_cast<SQLSMALLINT>(
      std::min<std::size_t>(result.columns.size(), static_cast<std::size_t>(readColumns)));
  auto rows = readResult(run, statement, read);
  if (!rows) return std::nullopt;
  result.rows = std::move(*rows);
  // Too few columns leave cells out; the shape checks judge that, here they read as NULL.
  for (Row& row : result.rows) row.resize(static_cast<std::size_t>(readColumns));
  return result;
}

// The function is there at all: a first call on a name that is not there, before anything is
// created. False, with the run's verdict, for IM001 (unsupported) or notTheDriver (error); any
// other failure is left to the shape checks, and the check goes on to the rows.
bool answers(CheckRun& run, const Function& function, const Call& call) {
  CheckStatement statement(run);
  if (!statement) return false;
  const SQLRETURN rc = run.call(call.text, SQL_HANDLE_STMT, statement.get(),
                                [&] { return call.make(statement.get()); });
  if (rc == SQL_ERROR && hasState(run, "IM001")) {
    const std::string seen = run.lastDescription();
    run.unsupported(seen + claimNote(run, function));
    return false;
  }
  if (rc == SQL_ERROR && notTheDriver(run.lastState())) {
    run.error(call.text + ": " + run.lastDescription());
    return false;
  }
  statement.closeCursor();
  return true;
}

// The rows whose column at index holds name (case-blind).
std::vector<Row> rowsNaming(const std::vector<Row>& rows, std::size_t index,
                            const std::string& name) {
  std::vector<Row> found;
  for (const Row& row : rows)
    if (sameName(row[index], name)) found.push_back(row);
  return found;
}

// The rows as the evidence shows them, the first few of a long list (the calls have them all).
std::string rowsText(const std::vector<Row>& rows) {
  if (rows.empty()) return "no rows";
  constexpr std::size_t most = 6;
  std::string text;
  for (std::size_t i = 0; i < rows.size() && i < most; ++i)
    text += (text.empty() ? "" : ", ") + rowText(rows[i]);
  if (rows.size() > most) text += " and " + std::to_string(rows.size() - most) + " more rows";
  return text;
}

// Objects of the check's own: what a killed check left is dropped first, then each is created,
// and at the end dropped again in the reverse order (the view and the foreign key before the
// table they name).
struct Wanted {
  bool child = false;
  bool index = false;
  bool view = false;
  bool procedure = false;
};

class Objects {
 public:
  Objects(CheckRun& run, const Wanted& wanted) : run_(run) {
    const Dbms dbms = wanted.procedure ? dbmsOf(run) : Dbms::other;
    if (run.decided()) return;
    std::string procedure;
    if (dbms == Dbms::postgresql)
      procedure =
          std::string("CREATE PROCEDURE ") + procedureName +
          " (IN x INTEGER, INOUT y VARCHAR(20)) LANGUAGE plpgsql AS 'BEGIN y := ''k''; END'";
    else if (dbms == Dbms::mariadb)
      procedure = std::string("CREATE PROCEDURE ") + procedureName +
                  " (IN x INTEGER, INOUT y VARCHAR(20)) BEGIN SET y = 'k'; END";
    if (wanted.procedure && procedure.empty()) {
      run.error("no procedure of the battery's for this DBMS");
      return;
    }
    const std::string dropProcedure = std::string("DROP PROCEDURE ") + procedureName;
    const std::string dropView = std::string("DROP VIEW ") + viewName;
    const std::string dropChild = std::string("DROP TABLE ") + childName;
    const std::string dropParent = std::string("DROP TABLE ") + parentName;
    // Left by a check that was killed; they may not exist. The view and the referring table go
    // first whatever this check wants, or the table they name could not be dropped.
    if (wanted.procedure) executeOnce(run, dropProcedure);
    executeOnce(run, dropView);
    executeOnce(run, dropChild);
    executeOnce(run, dropParent);
    // The key (b, a) runs against the columns' order, so that KEY_SEQ is not the column order.
    if (!make(std::string("CREATE TABLE ") + parentName +
                  " (a INTEGER NOT NULL, b VARCHAR(20) NOT NULL, c DECIMAL(9,2), d DOUBLE "
                  "PRECISION, PRIMARY KEY (b, a))",
              dropParent))
      return;
    if (wanted.child &&
        !make(std::string("CREATE TABLE ") + childName +
                  " (id INTEGER NOT NULL, pb VARCHAR(20), pa INTEGER, PRIMARY KEY (id), FOREIGN "
                  "KEY (pb, pa) REFERENCES " +
                  parentName + " (b, a))",
              dropChild))
      return;
    if (wanted.index &&
        !make(std::string("CREATE INDEX ") + indexName + " ON " + parentName + " (d, c)", {}))
      return;
    if (wanted.view &&
        !make(std::string("CREATE VIEW ") + viewName + " AS SELECT a, b FROM " + parentName,
              dropView))
      return;
    if (wanted.procedure && !make(procedure, dropProcedure)) return;
    ready_ = true;
  }
  ~Objects() {
    for (auto it = drops_.rbegin(); it != drops_.rend(); ++it) executeOnce(run_, *it);
  }
  Objects(const Objects&) = delete;
  Objects& operator=(const Objects&) = delete;

  // False when a CREATE failed; the run then has its error verdict.
  bool ready() const { return ready_; }

 private:
  bool make(const std::string& create, const std::string& drop) {
    CheckStatement statement(run_);
    if (!statement) return false;
    if (!succeeded(statement.execDirect(create))) {
      run_.error("could not create a scratch object: " + run_.lastDescription());
      return false;
    }
    if (!drop.empty()) drops_.push_back(drop);
    return true;
  }

  CheckRun& run_;
  std::vector<std::string> drops_;
  bool ready_ = false;
};

// A check's start: the function answers at all (answers(), on a name that is not there, before
// anything is made), then the objects wanted are made. ready() false with the run's verdict.
class AnsweredObjects {
 public:
  AnsweredObjects(CheckRun& run, const Function& function, const Call& absent,
                  const Wanted& wanted) {
    if (!answers(run, function, absent)) return;
    objects_.emplace(run, wanted);
    ready_ = objects_->ready();
  }
  bool ready() const { return ready_; }

 private:
  std::optional<Objects> objects_;
  bool ready_ = false;
};

// The current catalog of the connection (SQL_ATTR_CURRENT_CATALOG), into a guarded buffer; nullopt
// when the driver gives none.
std::optional<std::string> currentCatalog(CheckRun& run) {
  GuardedBuffer value(256);
  GuardedBuffer length(sizeof(SQLINTEGER));
  const SQLRETURN rc = run.call(
      "SQLGetConnectAttr(SQL_ATTR_CURRENT_CATALOG)", SQL_HANDLE_DBC, run.connection(), [&] {
        return SQLGetConnectAttr(run.connection(), SQL_ATTR_CURRENT_CATALOG, value.data(),
                                 static_cast<SQLINTEGER>(value.length()),
                                 static_cast<SQLINTEGER*>(length.data()));
      });
  const std::string broken = value.overrunText() + length.overrunText();
  if (!broken.empty()) {
    run.fault("SQLGetConnectAttr(SQL_ATTR_CURRENT_CATALOG) " + broken);
    return std::nullopt;
  }
  const auto end = value.terminator();
  if (!succeeded(rc) || !end) return std::nullopt;
  std::string text(reinterpret_cast<const char*>(value.bytes()), *end);
  run.note("current catalog \"" + text + "\"");
  return text;
}

// ---- The result sets' columns ------------------------------------------------------------------

// One column as the reference lists it: its ODBC 3 name, the name an ODBC 2.x driver may give it
// instead (nullptr when the name did not change), and its SQL type (0: the reference leaves it
// open).
struct Expected {
  Expected(const char* listed, SQLSMALLINT sqlType) : name(listed), type(sqlType) {}
  Expected(const char* listed, const char* odbc2Name, SQLSMALLINT sqlType)
      : name(listed), odbc2(odbc2Name), type(sqlType) {}
  const char* name;
  const char* odbc2 = nullptr;
  SQLSMALLINT type;
};

constexpr SQLSMALLINT varchar = SQL_VARCHAR;
constexpr SQLSMALLINT smallint = SQL_SMALLINT;
constexpr SQLSMALLINT integer = SQL_INTEGER;
constexpr SQLSMALLINT character = SQL_CHAR;

struct ShapeCase {
  const char* check;
  const char* rule;
  const Function* function;
  bool onTable;  // called on the scratch table (else on a name that is not there)
  Call (*call)(const Name& name);
  std::vector<Expected> columns;
};

// The type the reference lists, or its Unicode form from a driver that describes its character
// columns as such.
bool typeFits(SQLSMALLINT described, SQLSMALLINT listed) {
  if (listed == 0) return true;
  if (listed == SQL_VARCHAR) return described == SQL_VARCHAR || described == SQL_WVARCHAR;
  if (listed == SQL_CHAR) return described == SQL_CHAR || described == SQL_WCHAR;
  return described == listed;
}

const char* typeWord(SQLSMALLINT type) {
  switch (type) {
    case SQL_VARCHAR:
      return "SQL_VARCHAR";
    case SQL_WVARCHAR:
      return "SQL_WVARCHAR";
    case SQL_CHAR:
      return "SQL_CHAR";
    case SQL_WCHAR:
      return "SQL_WCHAR";
    case SQL_SMALLINT:
      return "SQL_SMALLINT";
    case SQL_INTEGER:
      return "SQL_INTEGER";
    case SQL_BIGINT:
      return "SQL_BIGINT";
    case SQL_LONGVARCHAR:
      return "SQL_LONGVARCHAR";
    case SQL_WLONGVARCHAR:
      return "SQL_WLONGVARCHAR";
    default:
      return nullptr;
  }
}

std::string typeText(SQLSMALLINT type) {
  const char* word = typeWord(type);
  return word ? word : "type " + std::to_string(type);
}

const std::vector<Expected> catalogSchemaTable{
    {"TABLE_CAT", "TABLE_QUALIFIER", varchar},
    {"TABLE_SCHEM", "TABLE_OWNER", varchar},
    {"TABLE_NAME", varchar},
};

std::vector<Expected> joined(std::vector<Expected> first, const std::vector<Expected>& more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

// What SQLColumns and SQLProcedureColumns both say of a column, from DATA_TYPE on.
const std::vector<Expected> columnDescription{
    {"DATA_TYPE", smallint},
    {"TYPE_NAME", varchar},
    {"COLUMN_SIZE", "PRECISION", integer},
    {"BUFFER_LENGTH", "LENGTH", integer},
    {"DECIMAL_DIGITS", "SCALE", smallint},
    {"NUM_PREC_RADIX", "RADIX", smallint},
    {"NULLABLE", smallint},
    {"REMARKS", varchar},
    {"COLUMN_DEF", varchar},
    {"SQL_DATA_TYPE", smallint},
    {"SQL_DATETIME_SUB", smallint},
    {"CHAR_OCTET_LENGTH", integer},
    {"ORDINAL_POSITION", integer},
    {"IS_NULLABLE", varchar},
};

const ShapeCase shapeCases[]{
    {"tablesResultColumns",
     "SQLTables: the result set's columns are TABLE_CAT, TABLE_SCHEM, TABLE_NAME, TABLE_TYPE "
     "and REMARKS, each Varchar, in this order (driver-specific columns may follow)",
     &tablesFunction, true, [](const Name& name) { return tablesCall(none, none, name, none); },
     joined(catalogSchemaTable, {{"TABLE_TYPE", varchar}, {"REMARKS", varchar}})},
    {"columnsResultColumns",
     "SQLColumns: the result set's 18 columns are TABLE_CAT, TABLE_SCHEM, TABLE_NAME, "
     "COLUMN_NAME, DATA_TYPE, TYPE_NAME, COLUMN_SIZE, BUFFER_LENGTH, DECIMAL_DIGITS, "
     "NUM_PREC_RADIX, NULLABLE, REMARKS, COLUMN_DEF, SQL_DATA_TYPE, SQL_DATETIME_SUB, "
     "CHAR_OCTET_LENGTH, ORDINAL_POSITION and IS_NULLABLE, in this order, with the types the "
     "page lists",
     &columnsFunction, true, [](const Name& name) { return columnsCall(none, none, name, none); },
     joined(joined(catalogSchemaTable, {{"COLUMN_NAME", varchar}}), columnDescription)},
    {"primaryKeysResultColumns",
     "SQLPrimaryKeys: the result set's columns are TABLE_CAT, TABLE_SCHEM, TABLE_NAME, "
     "COLUMN_NAME, KEY_SEQ (Smallint) and PK_NAME, in this order",
     &primaryKeysFunction, true, [](const Name& name) { return primaryKeysCall(name); },
     joined(catalogSchemaTable,
            {{"COLUMN_NAME", varchar}, {"KEY_SEQ", smallint}, {"PK_NAME", varchar}})},
    {"foreignKeysResultColumns",
     "SQLForeignKeys: the result set's 14 columns are PKTABLE_CAT, PKTABLE_SCHEM, "
     "PKTABLE_NAME, PKCOLUMN_NAME, FKTABLE_CAT, FKTABLE_SCHEM, FKTABLE_NAME, FKCOLUMN_NAME, "
     "KEY_SEQ, UPDATE_RULE, DELETE_RULE, FK_NAME, PK_NAME and DEFERRABILITY, in this order",
     &foreignKeysFunction,
     true,
     [](const Name& name) { return foreignKeysCall(name, none); },
     {{"PKTABLE_CAT", "PKTABLE_QUALIFIER", varchar},
      {"PKTABLE_SCHEM", "PKTABLE_OWNER", varchar},
      {"PKTABLE_NAME", varchar},
      {"PKCOLUMN_NAME", varchar},
      {"FKTABLE_CAT", "FKTABLE_QUALIFIER", varchar},
      {"FKTABLE_SCHEM", "FKTABLE_OWNER", varchar},
      {"FKTABLE_NAME", varchar},
      {"FKCOLUMN_NAME", varchar},
      {"KEY_SEQ", smallint},
      {"UPDATE_RULE", smallint},
      {"DELETE_RULE", smallint},
      {"FK_NAME", varchar},
      {"PK_NAME", varchar},
      {"DEFERRABILITY", smallint}}},
    {"statisticsResultColumns",
     "SQLStatistics: the result set's 13 columns are TABLE_CAT, TABLE_SCHEM, TABLE_NAME, "
     "NON_UNIQUE, INDEX_QUALIFIER, INDEX_NAME, TYPE, ORDINAL_POSITION, COLUMN_NAME, "
     "ASC_OR_DESC (Char(1)), CARDINALITY, PAGES and FILTER_CONDITION, in this order",
     &statisticsFunction, true,
     [](const Name& name) { return statisticsCall(name, SQL_INDEX_ALL); },
     joined(catalogSchemaTable, {{"NON_UNIQUE", smallint},
                                 {"INDEX_QUALIFIER", varchar},
                                 {"INDEX_NAME", varchar},
                                 {"TYPE", smallint},
                                 {"ORDINAL_POSITION", "SEQ_IN_INDEX", smallint},
                                 {"COLUMN_NAME", varchar},
                                 {"ASC_OR_DESC", "COLLATION", character},
                                 {"CARDINALITY", integer},
                                 {"PAGES", integer},
                                 {"FILTER_CONDITION", varchar}})},
    {"specialColumnsResultColumns",
     "SQLSpecialColumns: the result set's columns are SCOPE, COLUMN_NAME, DATA_TYPE, "
     "TYPE_NAME, COLUMN_SIZE, BUFFER_LENGTH, DECIMAL_DIGITS and PSEUDO_COLUMN, in this order",
     &specialColumnsFunction,
     true,
     [](const Name& name) { return specialColumnsCall(SQL_BEST_ROWID, name); },
     {{"SCOPE", smallint},
      {"COLUMN_NAME", varchar},
      {"DATA_TYPE", smallint},
      {"TYPE_NAME", varchar},
      {"COLUMN_SIZE", "PRECISION", integer},
      {"BUFFER_LENGTH", "LENGTH", integer},
      {"DECIMAL_DIGITS", "SCALE", smallint},
      {"PSEUDO_COLUMN", smallint}}},
    {"proceduresResultColumns",
     "SQLProcedures: the result set's columns are PROCEDURE_CAT, PROCEDURE_SCHEM, "
     "PROCEDURE_NAME, NUM_INPUT_PARAMS, NUM_OUTPUT_PARAMS, NUM_RESULT_SETS, REMARKS and "
     "PROCEDURE_TYPE, in this order (the NUM_ columns' types are left open)",
     &proceduresFunction,
     false,
     [](const Name& name) { return proceduresCall(name); },
     {{"PROCEDURE_CAT", "PROCEDURE_QUALIFIER", varchar},
      {"PROCEDURE_SCHEM", "PROCEDURE_OWNER", varchar},
      {"PROCEDURE_NAME", varchar},
      {"NUM_INPUT_PARAMS", 0},
      {"NUM_OUTPUT_PARAMS", 0},
      {"NUM_RESULT_SETS", 0},
      {"REMARKS", varchar},
      {"PROCEDURE_TYPE", smallint}}},
    {"procedureColumnsResultColumns",
     "SQLProcedureColumns: the result set's 19 columns are PROCEDURE_CAT, PROCEDURE_SCHEM, "
     "PROCEDURE_NAME, COLUMN_NAME, COLUMN_TYPE, DATA_TYPE, TYPE_NAME, COLUMN_SIZE, "
     "BUFFER_LENGTH, DECIMAL_DIGITS, NUM_PREC_RADIX, NULLABLE, REMARKS, COLUMN_DEF, "
     "SQL_DATA_TYPE, SQL_DATETIME_SUB, CHAR_OCTET_LENGTH, ORDINAL_POSITION and IS_NULLABLE, "
     "in this order",
     &procedureColumnsFunction, false, [](const Name& name) { return procedureColumnsCall(name); },
     joined({{"PROCEDURE_CAT", "PROCEDURE_QUALIFIER", varchar},
             {"PROCEDURE_SCHEM", "PROCEDURE_OWNER", varchar},
             {"PROCEDURE_NAME", varchar},
             {"COLUMN_NAME", varchar},
             {"COLUMN_TYPE", smallint}},
            columnDescription)},
    {"tablePrivilegesResultColumns",
     "SQLTablePrivileges: the result set's columns are TABLE_CAT, TABLE_SCHEM, TABLE_NAME, "
     "GRANTOR, GRANTEE, PRIVILEGE and IS_GRANTABLE, each Varchar, in this order",
     &tablePrivilegesFunction, true, [](const Name& name) { return tablePrivilegesCall(name); },
     joined(catalogSchemaTable, {{"GRANTOR", varchar},
                                 {"GRANTEE", varchar},
                                 {"PRIVILEGE", varchar},
                                 {"IS_GRANTABLE", varchar}})},
    {"columnPrivilegesResultColumns",
     "SQLColumnPrivileges: the result set's columns are TABLE_CAT, TABLE_SCHEM, TABLE_NAME, "
     "COLUMN_NAME, GRANTOR, GRANTEE, PRIVILEGE and IS_GRANTABLE, each Varchar, in this order",
     &columnPrivilegesFunction, true,
     [](const Name& name) { return columnPrivilegesCall(name, none); },
     joined(catalogSchemaTable, {{"COLUMN_NAME", varchar},
                                 {"GRANTOR", varchar},
                                 {"GRANTEE", varchar},
                                 {"PRIVILEGE", varchar},
                                 {"IS_GRANTABLE", varchar}})},
    {"typeInfoResultColumns",
     "SQLGetTypeInfo: the result set's 19 columns are TYPE_NAME, DATA_TYPE, COLUMN_SIZE, "
     "LITERAL_PREFIX, LITERAL_SUFFIX, CREATE_PARAMS, NULLABLE, CASE_SENSITIVE, SEARCHABLE, "
     "UNSIGNED_ATTRIBUTE, FIXED_PREC_SCALE, AUTO_UNIQUE_VALUE, LOCAL_TYPE_NAME, "
     "MINIMUM_SCALE, MAXIMUM_SCALE, SQL_DATA_TYPE, SQL_DATETIME_SUB, NUM_PREC_RADIX and "
     "INTERVAL_PRECISION, in this order",
     &typeInfoFunction,
     false,
     [](const Name&) { return typeInfoCall(SQL_ALL_TYPES); },
     {{"TYPE_NAME", varchar},
      {"DATA_TYPE", smallint},
      {"COLUMN_SIZE", "PRECISION", integer},
      {"LITERAL_PREFIX", varchar},
      {"LITERAL_SUFFIX", varchar},
      {"CREATE_PARAMS", varchar},
      {"NULLABLE", smallint},
      {"CASE_SENSITIVE", smallint},
      {"SEARCHABLE", smallint},
      {"UNSIGNED_ATTRIBUTE", smallint},
      {"FIXED_PREC_SCALE", "MONEY", smallint},
      {"AUTO_UNIQUE_VALUE", "AUTO_INCREMENT", smallint},
      {"LOCAL_TYPE_NAME", varchar},
      {"MINIMUM_SCALE", smallint},
      {"MAXIMUM_SCALE", smallint},
      {"SQL_DATA_TYPE", smallint},
      {"SQL_DATETIME_SUB", smallint},
      {"NUM_PREC_RADIX", integer},
      {"INTERVAL_PRECISION", smallint}}},
};

void resultColumns(CheckRun& run, const ShapeCase& shape) {
  if (shape.onTable && !answers(run, *shape.function, shape.call(std::string(absentName)))) return;
  std::optional<Objects> objects;
  if (shape.onTable) {
    objects.emplace(run, Wanted{});
    if (!objects->ready()) return;
  }
  const auto result = catalogResult(
      run, *shape.function, shape.call(std::string(shape.onTable ? parentName : absentName)), 0);
  if (!result) return;
  // The renamed columns are the ODBC 2.x names; only a driver of that version may keep them.
  const auto version = infoText(run, SQL_DRIVER_ODBC_VER, "SQL_DRIVER_ODBC_VER");
  if (run.decided()) return;
  const bool odbc2 = version && version->rfind("02.", 0) == 0;
  std::vector<std::string> wrong;
  bool recased = false;
  for (std::size_t i = 0; i < shape.columns.size(); ++i) {
    const Expected& expected = shape.columns[i];
    const std::string where = "column " + std::to_string(i + 1) + " ";
    if (i >= result->columns.size()) {
      wrong.push_back(where + expected.name + " missing");
      continue;
    }
    const Described& got = result->columns[i];
    // The reference spells the names in capitals but binds by number and never makes their case
    // significant; a name in another case is the same unquoted identifier.
    const std::string name = lower(got.name);
    const bool named =
        name == lower(expected.name) || (odbc2 && expected.odbc2 && name == lower(expected.odbc2));
    if (named && got.name != expected.name) recased = true;
    if (!named)
      wrong.push_back(
          where + "\"" + got.name + "\" where " + expected.name + " belongs" +
          (expected.odbc2 && name == lower(expected.odbc2)
               ? " (its ODBC 2.x name, from a driver of ODBC " + version.value_or("?") + ")"
               : ""));
    if (!typeFits(got.type, expected.type))
      wrong.push_back(where + expected.name + " of " + typeText(got.type) + ", not " +
                      typeText(expected.type));
  }
  if (!wrong.empty()) {
    std::string text;
    for (const std::string& line : wrong) text += (text.empty() ? "" : "; ") + line;
    return catalogFault(run, *shape.function, text);
  }
  std::string extra;
  if (result->columns.size() > shape.columns.size())
    extra = ", then " + std::to_string(result->columns.size() - shape.columns.size()) +
            " driver-specific columns";
  run.pass(std::to_string(shape.columns.size()) + " columns as listed" +
           (recased ? " (some names in another case)" : "") + extra);
}

// ---- The rows against the scratch objects ------------------------------------------------------

// SQLTables column indexes.
constexpr std::size_t tableCat = 0;
constexpr std::size_t tableSchem = 1;
constexpr std::size_t tableNameAt = 2;
constexpr std::size_t tableType = 3;

void tablesListObjects(CheckRun& run) {
  if (!answers(run, tablesFunction, tablesCall(none, none, absentName, none))) return;
  const auto createView = infoUInteger(run, SQL_CREATE_VIEW, "SQL_CREATE_VIEW");
  if (run.decided()) return;
  const bool view = createView && (*createView & SQL_CV_CREATE_VIEW) != 0;
  if (!view) run.note("no view: SQL_CREATE_VIEW does not claim CREATE VIEW");
  const Objects objects(run, {.view = view});
  if (!objects.ready()) return;
  const auto all = catalogResult(run, tablesFunction, tablesCall(none, none, ourPattern, none), 5);
  if (!all) return;
  struct Listed {
    const char* name;
    const char* type;
  };
  std::vector<Listed> expected{{parentName, "TABLE"}};
  if (view) expected.push_back({viewName, "VIEW"});
  for (const Listed& object : expected) {
    const auto rows = rowsNaming(all->rows, tableNameAt, object.name);
    if (rows.size() != 1)
      return catalogFault(run, tablesFunction,
                          std::string(object.name) + " listed " + std::to_string(rows.size()) +
                              " times under \"" + ourPattern + "\": " + rowsText(all->rows));
    if (rows[0][tableType] != std::string(object.type))
      return catalogFault(run, tablesFunction,
                          std::string(object.name) + " has TABLE_TYPE " +
                              shown(rows[0][tableType]) + ", not '" + object.type + "'");
  }
  const Row parent = rowsNaming(all->rows, tableNameAt, parentName)[0];
  // A table just created is in the connection's current catalog, where the driver names one.
  const auto catalog = currentCatalog(run);
  if (run.decided()) return;
  if (catalog && !catalog->empty() && parent[tableCat] && !parent[tableCat]->empty() &&
      !sameName(parent[tableCat], *catalog))
    return catalogFault(run, tablesFunction,
                        "TABLE_CAT " + shown(parent[tableCat]) +
                            " of a table created in the current "
                            "catalog \"" +
                            *catalog + "\"");
  // The type list's values may be quoted or not.
  for (const char* types : {"VIEW", "'VIEW'"}) {
    const auto views = catalogResult(run, tablesFunction,
                                     tablesCall(none, none, ourPattern, std::string(types)), 5);
    if (!views) return;
    for (const Row& row : views->rows)
      if (!sameName(row[tableNameAt], viewName) || row[tableType] != std::string("VIEW"))
        return catalogFault(run, tablesFunction,
                            std::string("TableType \"") + types + "\" listed " + rowText(row) +
                                ": " + rowsText(views->rows));
    if (view && rowsNaming(views->rows, tableNameAt, viewName).size() != 1)
      return catalogFault(run, tablesFunction,
                          std::string("TableType \"") + types +
                              "\" did not list the view: " + rowsText(views->rows));
  }
  // The catalog and schema the result names find the table again.
  const auto again = catalogResult(
      run, tablesFunction,
      tablesCall(parent[tableCat], parent[tableSchem], std::string(parentName), none), 5);
  if (!again) return;
  if (rowsNaming(again->rows, tableNameAt, parentName).size() != 1 || again->rows.size() != 1)
    return catalogFault(
        run, tablesFunction,
        "the table under its own TABLE_CAT and TABLE_SCHEM: " + rowsText(again->rows));
  run.pass("the table as TABLE" + std::string(view ? ", the view as VIEW" : "") + "; TABLE_CAT " +
           shown(parent[tableCat]) + ", TABLE_SCHEM " + shown(parent[tableSchem]));
}

// The parent table's one row of SQLTables under a null catalog and schema; nullopt with the run's
// verdict, a fault when the table is listed other than once.
std::optional<Row> parentTableRow(CheckRun& run) {
  const auto listed =
      catalogResult(run, tablesFunction, tablesCall(none, none, std::string(parentName), none), 5);
  if (!listed) return std::nullopt;
  const auto found = rowsNaming(listed->rows, tableNameAt, parentName);
  if (found.size() != 1) {
    catalogFault(run, tablesFunction,
                 "null catalog and schema: the table listed " + std::to_string(found.size()) +
                     " times: " + rowsText(listed->rows));
    return std::nullopt;
  }
  return found[0];
}

void emptyArguments(CheckRun& run) {
  const AnsweredObjects objects(run, tablesFunction, tablesCall(none, none, absentName, none), {});
  if (!objects.ready()) return;
  const auto found = parentTableRow(run);
  if (!found) return;
  const Row& parent = *found;
  const auto emptyName =
      catalogResult(run, tablesFunction, tablesCall(none, none, std::string(), none), 5);
  if (!emptyName) return;
  if (!emptyName->rows.empty())
    return catalogFault(run, tablesFunction,
                        "a zero-length TableName listed " + rowsText(emptyName->rows));
  std::string judged = "TableName \"\": no rows";
  // "" names the tables without a catalog (a schema): judged where the table has one.
  if (parent[tableCat] && !parent[tableCat]->empty()) {
    const auto rows = catalogResult(
        run, tablesFunction, tablesCall(std::string(), none, std::string(parentName), none), 5);
    if (!rows) return;
    if (!rowsNaming(rows->rows, tableNameAt, parentName).empty())
      return catalogFault(
          run, tablesFunction,
          "CatalogName \"\" listed the table of catalog " + shown(parent[tableCat]));
    judged += "; CatalogName \"\": not the table of catalog " + shown(parent[tableCat]);
  }
  if (parent[tableSchem] && !parent[tableSchem]->empty()) {
    const auto rows = catalogResult(
        run, tablesFunction, tablesCall(none, std::string(), std::string(parentName), none), 5);
    if (!rows) return;
    if (!rowsNaming(rows->rows, tableNameAt, parentName).empty())
      return catalogFault(
          run, tablesFunction,
          "SchemaName \"\" listed the table of schema " + shown(parent[tableSchem]));
    judged += "; SchemaName \"\": not the table of schema " + shown(parent[tableSchem]);
  }
  run.pass(judged);
}

// Whether every column of row but the one at keep is NULL, and that one is not.
bool onlyColumn(const Row& row, std::size_t keep) {
  for (std::size_t i = 0; i < row.size(); ++i)
    if (static_cast<bool>(row[i]) != (i == keep)) return false;
  return true;
}

void tablesEnumerations(CheckRun& run) {
  const AnsweredObjects objects(run, tablesFunction, tablesCall(none, none, absentName, none), {});
  if (!objects.ready()) return;
  const auto found = parentTableRow(run);
  if (!found) return;
  const Row& parent = *found;
  const std::string empty;
  const auto types = catalogResult(
      run, tablesFunction, tablesCall(empty, empty, empty, std::string(SQL_ALL_TABLE_TYPES)), 5);
  if (!types) return;
  bool table = false;
  for (const Row& row : types->rows) {
    if (!onlyColumn(row, tableType))
      return catalogFault(
          run, tablesFunction,
          "the table types' list has a row with more than TABLE_TYPE: " + rowText(row));
    table = table || row[tableType] == std::string("TABLE");
  }
  if (!table)
    return catalogFault(run, tablesFunction,
                        "the table types' list lacks TABLE: " + rowsText(types->rows));
  std::string judged = std::to_string(types->rows.size()) + " table types";
  // Catalogs and schemas are listed where the table has one.
  const struct {
    std::size_t column;
    const char* what;
    Call call;
  } lists[] = {
      {tableCat, "catalogs", tablesCall(std::string(SQL_ALL_CATALOGS), empty, empty, none)},
      {tableSchem, "schemas", tablesCall(empty, std::string(SQL_ALL_SCHEMAS), empty, none)},
  };
  for (const auto& list : lists) {
    const Cell& own = parent[list.column];
    if (!own || own->empty()) continue;
    const auto result = catalogResult(run, tablesFunction, list.call, 5);
    if (!result) return;
    bool named = false;
    for (const Row& row : result->rows) {
      if (!onlyColumn(row, list.column))
        return catalogFault(run, tablesFunction,
                            std::string("the ") + list.what + "' list has a row with more than " +
                                (list.column == tableCat ? "TABLE_CAT: " : "TABLE_SCHEM: ") +
                                rowText(row));
      named = named || sameName(row[list.column], *own);
    }
    if (!named)
      return catalogFault(run, tablesFunction,
                          std::string("the ") + list.what + "' list lacks the table's " +
                              shown(own) + ": " + rowsText(result->rows));
    judged += ", " + std::to_string(result->rows.size()) + " " + list.what;
  }
  run.pass(judged);
}

void nameTruncated(CheckRun& run) {
  const AnsweredObjects objects(run, tablesFunction, tablesCall(none, none, absentName, none), {});
  if (!objects.ready()) return;
  CheckStatement statement(run);
  if (!statement) return;
  const Call call = tablesCall(none, none, std::string(parentName), none);
  if (!succeeded(run.call(call.text, SQL_HANDLE_STMT, statement.get(),
                          [&] { return call.make(statement.get()); })))
    return catalogFault(run, tablesFunction, call.text + ": " + run.lastDescription());
  const SQLRETURN fetched = statement.fetch();
  if (fetched == SQL_NO_DATA)
    return catalogFault(run, tablesFunction, call.text + " listed no row for the table");
  if (!succeeded(fetched))
    return catalogFault(run, tablesFunction, "SQLFetch: " + run.lastDescription());
  const std::string name = parentName;
  constexpr std::size_t shortLength = 8;
  GuardedBuffer value(shortLength);
  GuardedBuffer indicator(sizeof(SQLLEN));
  const SQLRETURN rc =
      run.call("SQLGetData(3, SQL_C_CHAR, 8)", SQL_HANDLE_STMT, statement.get(), [&] {
        return SQLGetData(statement.get(), 3, SQL_C_CHAR, value.data(), value.length(),
                          static_cast<SQLLEN*>(indicator.data()));
      });
  const std::string seen = run.lastDescription();
  const bool truncated = rc == SQL_SUCCESS_WITH_INFO && hasState(run, "01004");
  const std::string broken = value.overrunText() + indicator.overrunText();
  if (!broken.empty()) return catalogFault(run, tablesFunction, "SQLGetData " + broken);
  SQLLEN length = 0;
  std::memcpy(&length, indicator.bytes(), sizeof length);
  const auto end = value.terminator();
  const std::string bytes(reinterpret_cast<const char*>(value.bytes()), end ? *end : shortLength);
  const std::string got = seen + ", \"" + bytes + "\", length " + std::to_string(length);
  if (!truncated) return catalogFault(run, tablesFunction, "TABLE_NAME into 8 bytes: " + got);
  if (!end || *end != shortLength - 1 || lower(bytes) != name.substr(0, shortLength - 1))
    return catalogFault(run, tablesFunction,
                        "not the name's first 7 bytes and a terminator: " + got);
  if (length != static_cast<SQLLEN>(name.size()) && length != SQL_NO_TOTAL)
    return catalogFault(
        run, tablesFunction,
        "the length is not the whole name's " + std::to_string(name.size()) + ": " + got);
  run.pass("SQL_SUCCESS_WITH_INFO [01004], \"" + bytes + "\", length " +
           (length == SQL_NO_TOTAL ? std::string("SQL_NO_TOTAL") : std::to_string(length)));
}

// Two tables whose names differ only where the pattern has a '_'.
const char* const underscoreName = "kalvar_c_cat_a_b";
const char* const lookalikeName = "kalvar_c_cat_axb";

std::vector<std::string> ourNames(const std::vector<Row>& rows) {
  std::vector<std::string> names;
  for (const Row& row : rows)
    if (sameName(row[tableNameAt], underscoreName) || sameName(row[tableNameAt], lookalikeName))
      names.push_back(lower(*row[tableNameAt]));
  std::sort(names.begin(), names.end());
  return names;
}

std::string namesText(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return "[" + text + "]";
}

void patternEscape(CheckRun& run) {
  if (!answers(run, tablesFunction, tablesCall(none, none, absentName, none))) return;
  const ScratchTable underscore(run, underscoreName, "a INTEGER");
  if (!underscore.created()) return;
  const ScratchTable lookalike(run, lookalikeName, "a INTEGER");
  if (!lookalike.created()) return;
  const auto both = catalogResult(run, tablesFunction,
                                  tablesCall(none, none, std::string(underscoreName), none), 5);
  if (!both) return;
  const std::vector<std::string> two{underscoreName, lookalikeName};  // in sorted order
  if (ourNames(both->rows) != two)
    return catalogFault(run, tablesFunction,
                        std::string("the pattern \"") + underscoreName + "\" matched " +
                            namesText(ourNames(both->rows)) + ", not both tables");
  const auto escape = infoText(run, SQL_SEARCH_PATTERN_ESCAPE, "SQL_SEARCH_PATTERN_ESCAPE");
  if (run.decided()) return;
  if (!escape || escape->empty())
    return run.unsupported(
        "'_' matches any character; SQL_SEARCH_PATTERN_ESCAPE is empty: the "
        "driver offers no escape");
  std::string escaped;
  for (const char c : std::string(underscoreName)) {
    if (c == '_' || c == '%') escaped += *escape;
    escaped += c;
  }
  const auto one = catalogResult(run, tablesFunction, tablesCall(none, none, escaped, none), 5);
  if (!one) return;
  if (ourNames(one->rows) != std::vector<std::string>{underscoreName})
    return catalogFault(
        run, tablesFunction,
        "the escaped pattern \"" + escaped + "\" matched " + namesText(ourNames(one->rows)));
  run.pass("'_' matches any character, \"" + escaped + "\" only " + underscoreName);
}

// SQL_ATTR_METADATA_ID set to SQL_TRUE on statement. False with the run's verdict where the
// driver refuses it (HYC00) or keeps another value (01S02 and the value read back): both are
// declines.
bool identifiersOn(CheckRun& run, CheckStatement& statement, const Function& function) {
  const SQLRETURN set = statement.setAttr(SQL_ATTR_METADATA_ID, "SQL_ATTR_METADATA_ID", SQL_TRUE);
  if (set == SQL_ERROR && hasState(run, "HYC00")) {
    run.unsupported("SQL_ATTR_METADATA_ID refused: " + run.lastDescription());
    return false;
  }
  if (!succeeded(set)) {
    catalogFault(run, function,
                 "SQLSetStmtAttr(SQL_ATTR_METADATA_ID, SQL_TRUE): " + run.lastDescription());
    return false;
  }
  if (set == SQL_SUCCESS_WITH_INFO && hasState(run, "01S02")) {
    const std::string seen = run.lastDescription();
    const auto value = statement.getAttr(SQL_ATTR_METADATA_ID, "SQL_ATTR_METADATA_ID");
    if (run.decided()) return false;
    if (value != SQLULEN{SQL_TRUE}) {
      run.unsupported("SQL_ATTR_METADATA_ID SQL_TRUE: " + seen + ", the value kept " +
                      (value ? std::to_string(*value) : std::string("not read back")));
      return false;
    }
  }
  return true;
}

// SQLTables on a statement with SQL_ATTR_METADATA_ID on, its rows' own names; nullopt with the
// verdict when the call or the reading fails.
std::optional<std::vector<std::string>> identifierTables(CheckRun& run, CheckStatement& statement,
                                                         const std::string& table) {
  const Call call = tablesCall(none, none, table, none);
  const SQLRETURN rc = run.call(call.text, SQL_HANDLE_STMT, statement.get(),
                                [&] { return call.make(statement.get()); });
  if (!succeeded(rc)) {
    catalogFault(run, tablesFunction, call.text + ": " + run.lastDescription());
    return std::nullopt;
  }
  auto rows = readResult(run, statement, 5);
  if (!rows) return std::nullopt;
  for (Row& row : *rows) row.resize(5);
  statement.closeCursor();
  return ourNames(*rows);
}

void metadataId(CheckRun& run) {
  if (!answers(run, tablesFunction, tablesCall(none, none, absentName, none))) return;
  const ScratchTable underscore(run, underscoreName, "a INTEGER");
  if (!underscore.created()) return;
  const ScratchTable lookalike(run, lookalikeName, "a INTEGER");
  if (!lookalike.created()) return;
  CheckStatement statement(run);
  if (!statement || !identifiersOn(run, statement, tablesFunction)) return;
  const std::vector<std::string> one{underscoreName};
  const auto names = identifierTables(run, statement, underscoreName);
  if (!names) return;
  if (*names == one)
    return run.pass(std::string("\"") + underscoreName + "\" as an identifier: only that table");
  if (!names->empty())
    return catalogFault(run, tablesFunction,
                        std::string("with SQL_ATTR_METADATA_ID on, \"") + underscoreName +
                            "\" (an identifier, not a pattern) matched " + namesText(*names));
  // An unquoted identifier is folded to upper case, which on a DBMS that keeps the case of names
  // finds no table; quoted, it is taken as it is written.
  const auto quote = infoText(run, SQL_IDENTIFIER_QUOTE_CHAR, "SQL_IDENTIFIER_QUOTE_CHAR");
  if (run.decided()) return;
  if (!quote || quote->empty() || *quote == " ")
    return catalogFault(run, tablesFunction,
                        std::string("with SQL_ATTR_METADATA_ID on, \"") + underscoreName +
                            "\" matched no table, and the driver has no identifier quote to ask "
                            "for the name as written");
  const std::string quoted = *quote + underscoreName + *quote;
  const auto exact = identifierTables(run, statement, quoted);
  if (!exact) return;
  if (*exact != one)
    return catalogFault(run, tablesFunction,
                        "with SQL_ATTR_METADATA_ID on, the quoted identifier " + quoted +
                            " matched " + namesText(*exact) + " (only " + underscoreName + ")");
  run.pass(std::string("\"") + underscoreName +
           "\" unquoted matched no table (folded to upper "
           "case); quoted, only that table");
}

// SQLColumns column indexes.
constexpr std::size_t columnName = 3;
constexpr std::size_t columnDataType = 4;
constexpr std::size_t columnTypeName = 5;
constexpr std::size_t columnSize = 6;
constexpr std::size_t columnDigits = 8;
constexpr std::size_t columnRadix = 9;
constexpr std::size_t columnNullable = 10;
constexpr std::size_t columnSqlDataType = 13;
constexpr std::size_t columnSubcode = 14;
constexpr std::size_t columnOctets = 15;
constexpr std::size_t columnOrdinal = 16;
constexpr std::size_t columnIsNullable = 17;

// The parent table as it was created: name, type, size, digits, nullable.
struct Created {
  const char* name;
  SQLSMALLINT nullable;
  SQLULEN size;  // 0: whatever the type has
  SQLSMALLINT digits;
  bool character;
};
const Created parentColumns[] = {
    {"a", SQL_NO_NULLS, 0, 0, false},
    {"b", SQL_NO_NULLS, 20, 0, true},
    {"c", SQL_NULLABLE, 9, 2, false},
    {"d", SQL_NULLABLE, 0, 0, false},
};

// What SQLDescribeCol says of the table's columns.
std::optional<std::vector<Described>> describeTable(CheckRun& run, const std::string& table) {
  CheckStatement statement(run);
  if (!statement) return std::nullopt;
  if (!succeeded(statement.execDirect("SELECT * FROM " + table))) {
    run.error("SELECT * FROM " + table + ": " + run.lastDescription());
    return std::nullopt;
  }
  auto described = describeAll(run, statement.get());
  statement.closeCursor();
  return described;
}

// One SQLColumns row against SQLDescribeCol's column: the differences, empty when none.
std::string columnDifference(const Row& row, const Described& described) {
  std::string wrong;
  const auto add = [&](const std::string& text) { wrong += (wrong.empty() ? "" : ", ") + text; };
  if (!isValue(row[columnDataType], described.type))
    add("DATA_TYPE " + shown(row[columnDataType]) + " where SQLDescribeCol says " +
        std::to_string(described.type));
  // A size in bits (NUM_PREC_RADIX 2) is not SQLDescribeCol's digits.
  if (!isValue(row[columnRadix], 2) && !isValue(row[columnSize], static_cast<long>(described.size)))
    add("COLUMN_SIZE " + shown(row[columnSize]) + " where SQLDescribeCol says " +
        std::to_string(described.size));
  const bool digitsAgree =
      row[columnDigits] ? isValue(row[columnDigits], described.digits) : described.digits == 0;
  if (!digitsAgree)
    add("DECIMAL_DIGITS " + shown(row[columnDigits]) + " where SQLDescribeCol says " +
        std::to_string(described.digits));
  if (described.nullable != SQL_NULLABLE_UNKNOWN &&
      !isValue(row[columnNullable], described.nullable))
    add("NULLABLE " + shown(row[columnNullable]) + " where SQLDescribeCol says " +
        std::to_string(described.nullable));
  return wrong;
}

void columnsAgree(CheckRun& run) {
  const AnsweredObjects objects(run, columnsFunction, columnsCall(none, none, absentName, none),
                                {});
  if (!objects.ready()) return;
  const auto result = catalogResult(run, columnsFunction,
                                    columnsCall(none, none, std::string(parentName), none), 18);
  if (!result) return;
  const auto described = describeTable(run, parentName);
  if (!described) return;
  const auto& rows = result->rows;
  constexpr std::size_t count = std::size(parentColumns);
  if (rows.size() != count || described->size() != count)
    return catalogFault(run, columnsFunction,
                        std::to_string(rows.size()) + " rows, SQLDescribeCol " +
                            std::to_string(described->size()) + " columns, for a table of " +
                            std::to_string(count) + ": " + rowsText(rows));
  // Every difference of every row, so that the evidence shows them all.
  std::string wrong;
  for (std::size_t i = 0; i < count; ++i) {
    const Row& row = rows[i];
    const Created& created = parentColumns[i];
    std::string here;
    const auto add = [&](const std::string& text) { here += (here.empty() ? "" : ", ") + text; };
    if (!sameName(row[columnName], created.name) || !isValue(row[columnOrdinal], long(i + 1)))
      add(std::string("not column ") + created.name + " at ORDINAL_POSITION " +
          std::to_string(i + 1));
    if (!row[columnTypeName] || row[columnTypeName]->empty()) add("no TYPE_NAME");
    const std::string difference = columnDifference(row, (*described)[i]);
    if (!difference.empty()) add(difference);
    // What the CREATE said, whatever both functions say.
    if (!isValue(row[columnNullable], created.nullable))
      add("NULLABLE " + shown(row[columnNullable]) + " for a column " +
          (created.nullable == SQL_NO_NULLS ? "NOT NULL" : "that allows NULL"));
    const char* isNullable = created.nullable == SQL_NO_NULLS ? "NO" : "YES";
    if (row[columnIsNullable] != std::string(isNullable))
      add("IS_NULLABLE " + shown(row[columnIsNullable]) + " for a column " +
          (created.nullable == SQL_NO_NULLS ? "NOT NULL" : "that allows NULL") + " (\"" +
          isNullable + "\")");
    if (created.size != 0 && !isValue(row[columnSize], static_cast<long>(created.size)))
      add("COLUMN_SIZE " + shown(row[columnSize]) + " for a column made with " +
          std::to_string(created.size));
    if (created.digits != 0 && !isValue(row[columnDigits], created.digits))
      add("DECIMAL_DIGITS " + shown(row[columnDigits]) + " for a column made with " +
          std::to_string(created.digits));
    // None of the columns is datetime or interval: SQL_DATA_TYPE is DATA_TYPE, no subcode.
    if (row[columnSqlDataType] != row[columnDataType] || row[columnSubcode])
      add("SQL_DATA_TYPE " + shown(row[columnSqlDataType]) + " and SQL_DATETIME_SUB " +
          shown(row[columnSubcode]) + " with DATA_TYPE " + shown(row[columnDataType]));
    // Bytes for a character column, at least one a character; NULL for any other.
    const auto octets = numberOf(row[columnOctets]);
    if (created.character ? !octets || *octets < static_cast<long>(created.size)
                          : static_cast<bool>(row[columnOctets]))
      add("CHAR_OCTET_LENGTH " + shown(row[columnOctets]) + " for a " +
          (created.character ? "VARCHAR(20)" : "column that is not character data"));
    if (!here.empty())
      wrong += (wrong.empty() ? "" : "; ") + std::string("column ") + created.name + ": " + here;
  }
  if (!wrong.empty()) return catalogFault(run, columnsFunction, wrong);
  run.pass("4 columns in ORDINAL_POSITION order, agreeing with SQLDescribeCol and the CREATE");
}

void namesUnquoted(CheckRun& run) {
  if (!answers(run, columnsFunction, columnsCall(none, none, absentName, none))) return;
  const auto quote = infoText(run, SQL_IDENTIFIER_QUOTE_CHAR, "SQL_IDENTIFIER_QUOTE_CHAR");
  if (run.decided()) return;
  if (!quote || quote->empty() || *quote == " ")
    return run.unsupported("SQL_IDENTIFIER_QUOTE_CHAR " +
                           (quote ? "\"" + *quote + "\"" : std::string("not given")) +
                           ": no quoted identifiers");
  // A name that needs its quotes: a space in the table's and in the column's.
  const std::string table = "kalvar_c_cat sp";
  const std::string column = "a b";
  const ScratchTable scratch(run, *quote + table + *quote, *quote + column + *quote + " INTEGER");
  if (!scratch.created()) return;
  const auto result = catalogResult(run, columnsFunction, columnsCall(none, none, table, none), 18);
  if (!result) return;
  const auto& rows = result->rows;
  if (rows.size() != 1 || rows[0][tableNameAt] != table || rows[0][columnName] != column)
    return catalogFault(run, columnsFunction,
                        "for table " + *quote + table + *quote + " with column " + *quote + column +
                            *quote + ": " + rowsText(rows) +
                            " (TABLE_NAME and COLUMN_NAME "
                            "as the names are, unquoted)");
  run.pass("TABLE_NAME \"" + table + "\" and COLUMN_NAME \"" + column + "\", unquoted");
}

void viewColumns(CheckRun& run) {
  if (!answers(run, columnsFunction, columnsCall(none, none, absentName, none))) return;
  const auto createView = infoUInteger(run, SQL_CREATE_VIEW, "SQL_CREATE_VIEW");
  if (run.decided()) return;
  if (!createView || (*createView & SQL_CV_CREATE_VIEW) == 0)
    return run.unsupported("SQL_CREATE_VIEW does not claim CREATE VIEW");
  const Objects objects(run, {.view = true});
  if (!objects.ready()) return;
  const auto table = catalogResult(run, columnsFunction,
                                   columnsCall(none, none, std::string(parentName), none), 18);
  if (!table) return;
  const auto view =
      catalogResult(run, columnsFunction, columnsCall(none, none, std::string(viewName), none), 18);
  if (!view) return;
  // The view is SELECT a, b: its columns are the table's first two, with their types.
  const auto& rows = view->rows;
  const bool right = rows.size() == 2 && table->rows.size() >= 2 &&
                     sameName(rows[0][columnName], "a") && sameName(rows[1][columnName], "b") &&
                     rows[0][columnDataType] == table->rows[0][columnDataType] &&
                     rows[1][columnDataType] == table->rows[1][columnDataType] &&
                     isValue(rows[0][columnOrdinal], 1) && isValue(rows[1][columnOrdinal], 2);
  if (!right)
    return catalogFault(
        run, columnsFunction,
        std::string("the view ") + viewName + " AS SELECT a, b: " + rowsText(rows) +
            "; the table's a and b: " +
            rowsText({table->rows.begin(),
                      table->rows.begin() + static_cast<std::ptrdiff_t>(
                                                std::min<std::size_t>(2, table->rows.size()))}));
  run.pass("the view's a and b, in order, typed as the table's");
}

void primaryKeyColumns(CheckRun& run) {
  const AnsweredObjects objects(run, primaryKeysFunction, primaryKeysCall(std::string(absentName)),
                                {});
  if (!objects.ready()) return;
  const auto result =
      catalogResult(run, primaryKeysFunction, primaryKeysCall(std::string(parentName)), 6);
  if (!result) return;
  const auto& rows = result->rows;
  const bool right = rows.size() == 2 && sameName(rows[0][3], "b") && isValue(rows[0][4], 1) &&
                     sameName(rows[1][3], "a") && isValue(rows[1][4], 2) &&
                     sameName(rows[0][2], parentName) && sameName(rows[1][2], parentName);
  if (!right)
    return catalogFault(run, primaryKeysFunction,
                        "for PRIMARY KEY (b, a): " + rowsText(rows) +
                            " (b with KEY_SEQ 1, then a with 2, and nothing else)");
  run.pass("b (KEY_SEQ 1), a (KEY_SEQ 2)");
}

bool ruleValue(const Cell& cell) {
  if (!cell) return true;  // not applicable to the data source
  const auto value = numberOf(cell);
  return value && *value >= SQL_CASCADE && *value <= SQL_SET_DEFAULT;
}

// The foreign key's rows: (b, pb) with KEY_SEQ 1, (a, pa) with 2; empty when they are right.
std::string foreignKeyDifference(const std::vector<Row>& rows) {
  const bool right =
      rows.size() == 2 && sameName(rows[0][2], parentName) && sameName(rows[1][2], parentName) &&
      sameName(rows[0][6], childName) && sameName(rows[1][6], childName) &&
      sameName(rows[0][3], "b") && sameName(rows[0][7], "pb") && isValue(rows[0][8], 1) &&
      sameName(rows[1][3], "a") && sameName(rows[1][7], "pa") && isValue(rows[1][8], 2);
  if (!right) return rowsText(rows) + " (b to pb with KEY_SEQ 1, a to pa with 2, nothing else)";
  for (const Row& row : rows) {
    if (!ruleValue(row[9]) || !ruleValue(row[10]))
      return "UPDATE_RULE " + shown(row[9]) + ", DELETE_RULE " + shown(row[10]);
    const auto deferrability = numberOf(row[13]);
    if (row[13] && (!deferrability || *deferrability < SQL_INITIALLY_DEFERRED ||
                    *deferrability > SQL_NOT_DEFERRABLE))
      return "DEFERRABILITY " + shown(row[13]);
  }
  // Both pairs are one key's: one FK_NAME.
  if (rows[0][11] != rows[1][11])
    return "FK_NAME " + shown(rows[0][11]) + " and " + shown(rows[1][11]) + " for one key";
  return {};
}

void foreignKeyPairs(CheckRun& run) {
  const AnsweredObjects objects(run, foreignKeysFunction,
                                foreignKeysCall(std::string(absentName), none), {.child = true});
  if (!objects.ready()) return;
  const struct {
    Name pk;
    Name fk;
  } asks[] = {{parentName, childName}, {parentName, none}, {none, childName}};
  for (const auto& ask : asks) {
    const Call call = foreignKeysCall(ask.pk, ask.fk);
    const auto result = catalogResult(run, foreignKeysFunction, call, 14);
    if (!result) return;
    const std::string difference = foreignKeyDifference(result->rows);
    if (!difference.empty())
      return catalogFault(run, foreignKeysFunction, call.text + ": " + difference);
  }
  run.pass(
      "(b, pb) and (a, pa) in KEY_SEQ order, asked by both tables, the key's and the "
      "referring one's");
}

void indexColumns(CheckRun& run) {
  const AnsweredObjects objects(run, statisticsFunction,
                                statisticsCall(std::string(absentName), SQL_INDEX_ALL),
                                {.index = true});
  if (!objects.ready()) return;
  const auto all = catalogResult(run, statisticsFunction,
                                 statisticsCall(std::string(parentName), SQL_INDEX_ALL), 13);
  if (!all) return;
  for (const Row& row : all->rows)
    if (!sameName(row[2], parentName))
      return catalogFault(run, statisticsFunction, "a row of another table: " + rowText(row));
  const auto index = rowsNaming(all->rows, 5, indexName);
  const bool right = index.size() == 2 && sameName(index[0][8], "d") && isValue(index[0][7], 1) &&
                     sameName(index[1][8], "c") && isValue(index[1][7], 2);
  if (!right)
    return catalogFault(run, statisticsFunction,
                        std::string("the rows of index ") + indexName + " ON (d, c): " +
                            rowsText(index) + " (d at ORDINAL_POSITION 1, then c at 2)");
  for (const Row& row : index)
    if (row[9] && *row[9] != "A" && *row[9] != "D")
      return catalogFault(
          run, statisticsFunction,
          "ASC_OR_DESC " + shown(row[9]) + " (\"A\", \"D\" or NULL): " + rowText(row));
  for (const Row& row : index)
    if (!isValue(row[3], SQL_TRUE) ||
        !(isValue(row[6], SQL_INDEX_CLUSTERED) || isValue(row[6], SQL_INDEX_HASHED) ||
          isValue(row[6], SQL_INDEX_OTHER)))
      return catalogFault(run, statisticsFunction,
                          "a non-unique index's row with NON_UNIQUE " + shown(row[3]) +
                              " and TYPE " + shown(row[6]) + ": " + rowText(row));
  const auto unique = catalogResult(run, statisticsFunction,
                                    statisticsCall(std::string(parentName), SQL_INDEX_UNIQUE), 13);
  if (!unique) return;
  if (!rowsNaming(unique->rows, 5, indexName).empty())
    return catalogFault(run, statisticsFunction,
                        "SQL_INDEX_UNIQUE listed the non-unique index: " + rowsText(unique->rows));
  run.pass("d, c in ORDINAL_POSITION order, NON_UNIQUE, and not among the unique indexes");
}

void bestRowId(CheckRun& run) {
  const AnsweredObjects objects(run, specialColumnsFunction,
                                specialColumnsCall(SQL_BEST_ROWID, std::string(absentName)), {});
  if (!objects.ready()) return;
  const auto result = catalogResult(run, specialColumnsFunction,
                                    specialColumnsCall(SQL_BEST_ROWID, std::string(parentName)), 8);
  if (!result) return;
  const auto& rows = result->rows;
  // The key (b, a) identifies each row, but a data source that does not support the identifier
  // type, scope or nullability asked for returns an empty set: no rows are a decline.
  if (rows.empty())
    return run.unsupported(
        "no rows: SQL_BEST_ROWID with SQL_SCOPE_CURROW and SQL_NULLABLE taken as not supported");
  std::set<std::string> columns;
  bool pseudo = false;
  for (const Row& row : rows) {
    if (!isValue(row[0], SQL_SCOPE_CURROW) && !isValue(row[0], SQL_SCOPE_TRANSACTION) &&
        !isValue(row[0], SQL_SCOPE_SESSION))
      return catalogFault(run, specialColumnsFunction,
                          "SCOPE " + shown(row[0]) + ": " + rowText(row));
    if (isValue(row[7], SQL_PC_PSEUDO)) {
      pseudo = true;
      continue;
    }
    if (!row[1])
      return catalogFault(run, specialColumnsFunction, "no COLUMN_NAME: " + rowText(row));
    const std::string name = lower(*row[1]);
    const bool ofTable = std::any_of(std::begin(parentColumns), std::end(parentColumns),
                                     [&](const Created& c) { return name == c.name; });
    if (!ofTable)
      return catalogFault(
          run, specialColumnsFunction,
          "a column the table does not have, and not marked SQL_PC_PSEUDO: " + rowText(row));
    columns.insert(name);
  }
  if (!pseudo && (columns.count("a") == 0 || columns.count("b") == 0))
    return catalogFault(
        run, specialColumnsFunction,
        "columns that do not identify a row (the key is (b, a)): " + rowsText(rows));
  run.pass(pseudo ? "a pseudo column" : "the key's columns");
}

bool hasProcedures(CheckRun& run) {
  const auto claim = infoText(run, SQL_PROCEDURES, "SQL_PROCEDURES");
  if (run.decided()) return false;
  if (claim == std::string("Y")) return true;
  run.unsupported("SQL_PROCEDURES is " + (claim ? "\"" + *claim + "\"" : std::string("not given")) +
                  ": the data source has no procedures");
  return false;
}

void procedureListed(CheckRun& run) {
  if (!answers(run, proceduresFunction, proceduresCall(std::string(absentName)))) return;
  if (!hasProcedures(run)) return;
  const Objects objects(run, {.procedure = true});
  if (!objects.ready()) return;
  const auto result =
      catalogResult(run, proceduresFunction, proceduresCall(std::string(procedureName)), 8);
  if (!result) return;
  const auto& rows = result->rows;
  if (rows.size() != 1 || !sameName(rows[0][2], procedureName))
    return catalogFault(run, proceduresFunction,
                        std::string("for procedure ") + procedureName + ": " + rowsText(rows));
  if (!isValue(rows[0][7], SQL_PT_PROCEDURE) && !isValue(rows[0][7], SQL_PT_UNKNOWN))
    return catalogFault(
        run, proceduresFunction,
        "PROCEDURE_TYPE " + shown(rows[0][7]) + " for a procedure that returns no value");
  run.pass("listed once, PROCEDURE_TYPE " + shown(rows[0][7]));
}

void procedureParameters(CheckRun& run) {
  if (!answers(run, procedureColumnsFunction, procedureColumnsCall(std::string(absentName))))
    return;
  if (!hasProcedures(run)) return;
  const Objects objects(run, {.procedure = true});
  if (!objects.ready()) return;
  const auto result = catalogResult(run, procedureColumnsFunction,
                                    procedureColumnsCall(std::string(procedureName)), 19);
  if (!result) return;
  const auto& rows = result->rows;
  const bool right = rows.size() == 2 && sameName(rows[0][3], "x") &&
                     isValue(rows[0][4], SQL_PARAM_INPUT) && isValue(rows[0][5], SQL_INTEGER) &&
                     isValue(rows[0][17], 1) && sameName(rows[1][3], "y") &&
                     isValue(rows[1][4], SQL_PARAM_INPUT_OUTPUT) &&
                     (isValue(rows[1][5], SQL_VARCHAR) || isValue(rows[1][5], SQL_WVARCHAR)) &&
                     isValue(rows[1][17], 2);
  if (!right)
    return catalogFault(run, procedureColumnsFunction,
                        "for (IN x INTEGER, INOUT y VARCHAR(20)): " + rowsText(rows) +
                            " (x SQL_PARAM_INPUT SQL_INTEGER at 1, y SQL_PARAM_INPUT_OUTPUT "
                            "varchar at 2)");
  run.pass("x input, y input/output, in order, with their types");
}

bool grantable(const Cell& cell) { return !cell || *cell == "YES" || *cell == "NO"; }

void tablePrivilegeRows(CheckRun& run) {
  const AnsweredObjects objects(run, tablePrivilegesFunction,
                                tablePrivilegesCall(std::string(absentName)), {});
  if (!objects.ready()) return;
  const auto result =
      catalogResult(run, tablePrivilegesFunction, tablePrivilegesCall(std::string(parentName)), 7);
  if (!result) return;
  for (const Row& row : result->rows)
    if (!sameName(row[2], parentName) || !row[4] || !row[5] || !grantable(row[6]))
      return catalogFault(run, tablePrivilegesFunction,
                          "a row that is not a privilege on the table (TABLE_NAME, GRANTEE, "
                          "PRIVILEGE, IS_GRANTABLE 'YES', 'NO' or NULL): " +
                              rowText(row));
  run.pass(std::to_string(result->rows.size()) + " privileges, each on the table");
}

void columnPrivilegeRows(CheckRun& run) {
  const AnsweredObjects objects(run, columnPrivilegesFunction,
                                columnPrivilegesCall(std::string(absentName), none), {});
  if (!objects.ready()) return;
  const auto result =
      catalogResult(run, columnPrivilegesFunction,
                    columnPrivilegesCall(std::string(parentName), std::string("a")), 8);
  if (!result) return;
  for (const Row& row : result->rows)
    if (!sameName(row[2], parentName) || !sameName(row[3], "a") || !row[5] || !row[6] ||
        !grantable(row[7]))
      return catalogFault(run, columnPrivilegesFunction,
                          "a row that is not a privilege on column a (TABLE_NAME, COLUMN_NAME, "
                          "GRANTEE, PRIVILEGE, IS_GRANTABLE 'YES', 'NO' or NULL): " +
                              rowText(row));
  run.pass(std::to_string(result->rows.size()) + " privileges, each on column a");
}

// ---- SQLGetTypeInfo ----------------------------------------------------------------------------

void typeInfoRows(CheckRun& run) {
  const auto all = catalogResult(run, typeInfoFunction, typeInfoCall(SQL_ALL_TYPES), 19);
  if (!all) return;
  if (all->rows.empty()) return catalogFault(run, typeInfoFunction, "SQL_ALL_TYPES listed no type");
  long last = -32768;
  for (const Row& row : all->rows) {
    const auto type = numberOf(row[1]);
    if (!row[0] || row[0]->empty() || !type)
      return catalogFault(run, typeInfoFunction,
                          "a row without TYPE_NAME or DATA_TYPE: " + rowText(row));
    if (*type < last)
      return catalogFault(
          run, typeInfoFunction,
          "not ordered by DATA_TYPE: " + rowText(row) + " after DATA_TYPE " + std::to_string(last));
    last = *type;
    const auto nullable = numberOf(row[6]);
    const auto searchable = numberOf(row[8]);
    if (!nullable || *nullable < SQL_NO_NULLS || *nullable > SQL_NULLABLE_UNKNOWN || !searchable ||
        *searchable < SQL_PRED_NONE || *searchable > SQL_SEARCHABLE)
      return catalogFault(run, typeInfoFunction,
                          "NULLABLE or SEARCHABLE out of their values: " + rowText(row));
  }
  // One type at a time: exactly that type's rows of SQL_ALL_TYPES.
  const struct {
    SQLSMALLINT type;
    const char* name;
  } ones[] = {{SQL_VARCHAR, "SQL_VARCHAR"},
              {SQL_INTEGER, "SQL_INTEGER"},
              {SQL_TYPE_TIMESTAMP, "SQL_TYPE_TIMESTAMP"}};
  std::string judged;
  for (const auto& one : ones) {
    std::vector<std::string> listed;
    for (const Row& row : all->rows)
      if (isValue(row[1], one.type)) listed.push_back(*row[0]);
    const auto result = catalogResult(run, typeInfoFunction, typeInfoCall(one.type), 19);
    if (!result) return;
    std::vector<std::string> names;
    for (const Row& row : result->rows) {
      if (!isValue(row[1], one.type))
        return catalogFault(run, typeInfoFunction,
                            std::string(one.name) + " listed " + rowText(row));
      names.push_back(row[0].value_or(""));
    }
    if (names != listed)
      return catalogFault(run, typeInfoFunction,
                          std::string(one.name) + " listed " + namesText(names) +
                              ", SQL_ALL_TYPES's rows of that type " + namesText(listed));
    judged += std::string(judged.empty() ? "" : ", ") + one.name + " " + namesText(names);
  }
  run.pass(std::to_string(all->rows.size()) +
           " types in DATA_TYPE order; one type alone: " + judged);
}

// SQLGetTypeInfo column indexes.
constexpr std::size_t typeName = 0;
constexpr std::size_t typeDataType = 1;
constexpr std::size_t typeColumnSize = 2;
constexpr std::size_t typeCreateParams = 5;
constexpr std::size_t typeAutoUnique = 11;

// A column declared from a type's row: its TYPE_NAME with a value for each of its CREATE_PARAMS.
struct Declared {
  std::string typeName;
  long dataType = 0;
  std::string declaration;
  std::optional<long> size;    // what COLUMN_SIZE must be; nullopt: not judged
  std::optional<long> digits;  // what DECIMAL_DIGITS must be
};

std::optional<Declared> declare(const Row& row) {
  if (!row[typeName] || row[typeName]->find('(') != std::string::npos) return std::nullopt;
  Declared declared;
  declared.typeName = *row[typeName];
  declared.dataType = numberOf(row[typeDataType]).value_or(0);
  declared.declaration = *row[typeName];
  std::vector<std::string> values;
  if (row[typeCreateParams] && !row[typeCreateParams]->empty()) {
    std::string params = lower(*row[typeCreateParams]);
    std::size_t start = 0;
    while (start <= params.size()) {
      const std::size_t end = std::min(params.find(',', start), params.size());
      const std::string param = params.substr(start, end - start);
      if (param.find("scale") != std::string::npos) {
        values.push_back("2");
        declared.digits = 2;
      } else {
        values.push_back("10");
        if (!declared.size) declared.size = 10;
      }
      start = end + 1;
    }
  } else {
    const auto advertised = numberOf(row[typeColumnSize]);
    if (advertised) declared.size = advertised;
  }
  if (!values.empty()) {
    std::string list;
    for (const std::string& v : values) list += (list.empty() ? "" : ", ") + v;
    declared.declaration += "(" + list + ")";
  }
  return declared;
}

void typeInfoCreates(CheckRun& run) {
  const auto all = catalogResult(run, typeInfoFunction, typeInfoCall(SQL_ALL_TYPES), 19);
  if (!all) return;
  // Exact types and the character types, whose sizes carry no radix of their own.
  const SQLSMALLINT wanted[] = {SQL_CHAR,    SQL_VARCHAR, SQL_DECIMAL,
                                SQL_NUMERIC, SQL_INTEGER, SQL_SMALLINT};
  std::vector<Declared> declared;
  for (const SQLSMALLINT type : wanted) {
    // The first row of the type, one that is not auto-unique where there is one (a serial
    // type's column takes no size of its own).
    const Row* first = nullptr;
    const Row* plain = nullptr;
    for (const Row& row : all->rows) {
      if (!isValue(row[typeDataType], type)) continue;
      if (!first) first = &row;
      if (!plain && !isValue(row[typeAutoUnique], SQL_TRUE)) plain = &row;
    }
    if (const Row* chosen = plain ? plain : first)
      if (auto one = declare(*chosen)) declared.push_back(std::move(*one));
  }
  if (declared.empty()) return run.unsupported("none of the exact or character types listed");
  std::string columns;
  for (std::size_t i = 0; i < declared.size(); ++i)
    columns +=
        (i ? ", " : "") + std::string("c") + std::to_string(i + 1) + " " + declared[i].declaration;
  const std::string table = "kalvar_c_cat_types";
  executeOnce(run, "DROP TABLE " + table);  // left by a check that was killed; may not exist
  {
    CheckStatement create(run);
    if (!create) return;
    if (!succeeded(create.execDirect("CREATE TABLE " + table + " (" + columns + ")")))
      return catalogFault(run, typeInfoFunction,
                          "a table of the listed types' names (" + columns +
                              ") could not be created: " + run.lastDescription());
  }
  struct Dropper {
    CheckRun& run;
    std::string table;
    ~Dropper() { executeOnce(run, "DROP TABLE " + table); }
  } dropper{run, table};
  const auto listed = catalogResult(run, columnsFunction, columnsCall(none, none, table, none), 18);
  if (!listed) return;
  const auto described = describeTable(run, table);
  if (!described) return;
  if (listed->rows.size() != declared.size() || described->size() != declared.size())
    return catalogFault(run, columnsFunction,
                        "SQLColumns gave " + std::to_string(listed->rows.size()) +
                            " rows, SQLDescribeCol " + std::to_string(described->size()) +
                            " columns, for " + std::to_string(declared.size()));
  std::string judged;
  for (std::size_t i = 0; i < declared.size(); ++i) {
    const Declared& d = declared[i];
    const Row& row = listed->rows[i];
    // The types SQLGetTypeInfo lists are those of DDL: a column made with one may be reported as
    // another. SQLColumns and SQLDescribeCol say the same of it, or each a type listed under the
    // name.
    std::set<long> types;
    for (const Row& type : all->rows)
      if (sameName(type[typeName], d.typeName))
        types.insert(numberOf(type[typeDataType]).value_or(0));
    const auto got = numberOf(row[columnDataType]);
    const long describedType = (*described)[i].type;
    const std::string where = "c" + std::to_string(i + 1) + " " + d.declaration + " (DATA_TYPE " +
                              std::to_string(d.dataType) + "): ";
    if (!got ||
        (*got != describedType && (types.count(*got) == 0 || types.count(describedType) == 0)))
      return catalogFault(run, columnsFunction,
                          where + "SQLColumns says DATA_TYPE " + shown(row[columnDataType]) +
                              ", SQLDescribeCol " + std::to_string((*described)[i].type));
    if (d.size && !isValue(row[columnSize], *d.size))
      return catalogFault(
          run, typeInfoFunction,
          where + "COLUMN_SIZE " + shown(row[columnSize]) + ", not " + std::to_string(*d.size));
    if (d.digits && !isValue(row[columnDigits], *d.digits))
      return catalogFault(run, typeInfoFunction,
                          where + "DECIMAL_DIGITS " + shown(row[columnDigits]) + ", not " +
                              std::to_string(*d.digits));
    judged += (judged.empty() ? "" : ", ") + d.declaration +
              (*got == d.dataType ? ""
                                  : " (listed as DATA_TYPE " + std::to_string(d.dataType) +
                                        ", reported as " + std::to_string(*got) + ")");
  }
  run.pass("each made and reported with its size: " + judged);
}

// ---- Argument errors ---------------------------------------------------------------------------

struct ErrorCase {
  const char* check;
  const char* rule;
  const Function* function;
  const char* state;
  bool metadataId;  // SQL_ATTR_METADATA_ID on before the call
  bool manager;     // the reference gives the state to the driver manager to return
  Call (*call)();
  bool openCursor = false;  // a result set open, not fetched from, on the statement
};

// A DataType no ODBC version defines.
constexpr SQLSMALLINT unknownType = 9999;

const ErrorCase errorCases[]{
    {"primaryKeysNullTable",
     "SQLPrimaryKeys: a null TableName (a required argument) gives SQLSTATE HY009",
     &primaryKeysFunction, "HY009", false, false, [] { return primaryKeysCall(none); }},
    {"statisticsNullTable",
     "SQLStatistics: a null TableName (a required argument) gives SQLSTATE HY009",
     &statisticsFunction, "HY009", false, false,
     [] { return statisticsCall(none, SQL_INDEX_ALL); }},
    {"specialColumnsNullTable",
     "SQLSpecialColumns: a null TableName (a required argument) gives SQLSTATE HY009",
     &specialColumnsFunction, "HY009", false, false,
     [] { return specialColumnsCall(SQL_BEST_ROWID, none); }},
    {"columnPrivilegesNullTable",
     "SQLColumnPrivileges: a null TableName (a required argument) gives SQLSTATE HY009",
     &columnPrivilegesFunction, "HY009", false, false,
     [] { return columnPrivilegesCall(none, none); }},
    {"foreignKeysBothNull",
     "SQLForeignKeys: PKTableName and FKTableName both null pointers give SQLSTATE HY009",
     &foreignKeysFunction, "HY009", false, false, [] { return foreignKeysCall(none, none); }},
    {"columnsNullIdentifier",
     "SQLColumns: with SQL_ATTR_METADATA_ID on, a null TableName gives SQLSTATE HY009 (the "
     "driver manager's to give)",
     &columnsFunction, "HY009", true, true, [] { return columnsCall(none, none, none, none); }},
    {"tablesNegativeLength",
     "SQLTables: a name length below 0 other than SQL_NTS gives SQLSTATE HY090 (the "
     "driver manager's to give)",
     &tablesFunction, "HY090", false, true,
     [] {
       return Call{"SQLTables(NULL, NULL, \"kalvar_c_cat_none\" of length -5, NULL)",
                   [](SQLHSTMT s) {
                     return SQLTables(s, nullptr, 0, nullptr, 0,
                                      reinterpret_cast<SQLCHAR*>(const_cast<char*>(absentName)), -5,
                                      nullptr, 0);
                   }};
     }},
    {"columnsNegativeLength",
     "SQLColumns: a name length below 0 other than SQL_NTS gives SQLSTATE HY090 (the "
     "driver manager's to give)",
     &columnsFunction, "HY090", false, true,
     [] {
       return Call{"SQLColumns(NULL, NULL, \"kalvar_c_cat_none\" of length -5, NULL)",
                   [](SQLHSTMT s) {
                     return SQLColumns(s, nullptr, 0, nullptr, 0,
                                       reinterpret_cast<SQLCHAR*>(const_cast<char*>(absentName)),
                                       -5, nullptr, 0);
                   }};
     }},
    {"specialColumnsBadIdentifierType",
     "SQLSpecialColumns: an IdentifierType other than SQL_BEST_ROWID and SQL_ROWVER gives "
     "SQLSTATE HY097 (the driver manager's to give)",
     &specialColumnsFunction, "HY097", false, true,
     [] { return specialColumnsCall(99, std::string(absentName)); }},
    {"typeInfoUnknownType",
     "SQLGetTypeInfo: a DataType that is neither an ODBC SQL type nor one of the driver's gives "
     "SQLSTATE HY004",
     &typeInfoFunction, "HY004", false, false, [] { return typeInfoCall(unknownType); }},
    {"tablesOnOpenCursor",
     "SQLTables: on a statement with a cursor open that SQLFetch has not been called on, "
     "SQLSTATE 24000 (Invalid cursor state)",
     &tablesFunction, "24000", false, false,
     [] { return tablesCall(none, none, std::string(absentName), none); }, true},
};

void argumentError(CheckRun& run, const ErrorCase& error) {
  CheckStatement statement(run);
  if (!statement) return;
  if (error.metadataId && !identifiersOn(run, statement, *error.function)) return;
  // A catalog result of its own opens the cursor: no table is needed.
  if (error.openCursor) {
    const Call open = typeInfoCall(SQL_ALL_TYPES);
    if (!succeeded(run.call(open.text, SQL_HANDLE_STMT, statement.get(),
                            [&] { return open.make(statement.get()); })))
      return run.error("no cursor to hold open: " + run.lastDescription());
  }
  const Call call = error.call();
  const SQLRETURN rc = run.call(call.text, SQL_HANDLE_STMT, statement.get(),
                                [&] { return call.make(statement.get()); });
  if (rc == SQL_ERROR && hasState(run, "IM001")) {
    const std::string seen = run.lastDescription();
    return run.unsupported(seen + claimNote(run, *error.function));
  }
  const std::string seen = run.lastDescription();
  const bool byManager = seen.find("[Driver Manager]") != std::string::npos;
  if (rc == SQL_ERROR && hasState(run, error.state))
    return run.pass(seen + (byManager ? " (from the driver manager)" : ""));
  statement.closeCursor();
  // The DataType asked for may be one of the driver's own types, which it answers for.
  if (error.function == &typeInfoFunction) {
    const auto all = catalogResult(run, typeInfoFunction, typeInfoCall(SQL_ALL_TYPES), 2);
    if (!all) return;
    for (const Row& row : all->rows)
      if (isValue(row[1], unknownType))
        return run.pass(seen + ": " + std::to_string(unknownType) +
                        " is a type SQL_ALL_TYPES lists, " + rowText(row));
  }
  // Where the state is the driver manager's to give, so is the fault: it passed the call on.
  if (error.manager)
    return run.faultOfDriverManager(
        call.text + ": " + seen + "; the driver manager's fault: the reference gives " +
        error.state + " here to it, and it passed the call on to the driver");
  catalogFault(run, *error.function,
               call.text + ": " + seen + (byManager ? " (from the driver manager)" : ""));
}

// ---- The W forms -------------------------------------------------------------------------------

// " (the driver has no SQLxxxW: the driver manager maps the call)" where its library lacks it.
std::string mappedBy(CheckRun& run, const char* function) {
  const auto exported = driverExports(run, function);
  if (!exported || *exported) return {};
  return std::string(" (the driver has no ") + function + ": the driver manager maps the call)";
}

// A W call's fault, saying where the driver manager maps the call.
void wideFault(CheckRun& run, const Function& function, const std::string& evidence) {
  catalogFault(run, function, evidence + mappedBy(run, function.name));
}

// A W call whose answer differs from the narrow call's: where the driver has no W entry point,
// the narrow answer is the driver's own and the difference is the driver manager's mapping.
void wideDifference(CheckRun& run, const Function& function, const std::string& evidence) {
  const std::string mapped = mappedBy(run, function.name);
  if (mapped.empty()) return catalogFault(run, function, evidence);
  run.faultOfDriverManager(evidence + mapped +
                           "; the driver manager's fault: the driver answered the narrow call");
}

// The W entry points convert with the C library's locale in unixODBC.
void utf8Locale() { std::setlocale(LC_ALL, "C.UTF-8"); }

// A table whose name is not ASCII: the W call's conversions have something to convert.
const char* const wideTableName = "kalvar_c_cat_\xC5\xBE";

// Column column of every row of the result on statement, read as SQL_C_WCHAR into guarded
// buffers (as SQL_C_CHAR where the driver refuses SQL_C_WCHAR, noted); nullopt with the verdict
// when a buffer is broken or a read fails.
std::optional<std::vector<std::string>> wideNames(CheckRun& run, CheckStatement& statement,
                                                  SQLUSMALLINT column, const Function& function) {
  std::vector<std::string> names;
  std::string problem;
  bool asChar = false;
  const SQLRETURN rc = run.call(
      "SQLFetch and SQLGetData(" + std::to_string(column) + ", SQL_C_WCHAR) of every row",
      SQL_HANDLE_STMT, statement.get(), [&] {
        for (;;) {
          const SQLRETURN fetched = SQLFetch(statement.get());
          if (fetched == SQL_NO_DATA) return static_cast<SQLRETURN>(SQL_SUCCESS);
          if (!succeeded(fetched)) return fetched;
          GuardedBuffer buffer(256 * sizeof(SQLWCHAR));
          SQLLEN length = 0;
          SQLRETURN got = SQL_ERROR;
          if (!asChar) {
            got = SQLGetData(statement.get(), column, SQL_C_WCHAR, buffer.data(), buffer.length(),
                             &length);
            // A driver that offers no SQL_C_WCHAR is read as SQL_C_CHAR: the W call's own
            // conversions are what is held here.
            if (got == SQL_ERROR && names.empty()) {
              const auto records = readDiagnostics(SQL_HANDLE_STMT, statement.get());
              asChar = !records.empty() && records.front().state == "07006";
            }
          }
          if (asChar)
            got = SQLGetData(statement.get(), column, SQL_C_CHAR, buffer.data(), buffer.length(),
                             &length);
          const std::string how = asChar ? "SQL_C_CHAR" : "SQL_C_WCHAR";
          if (buffer.overrun() != 0) {
            problem = "SQLGetData(" + how + ") " + buffer.overrunText();
            return static_cast<SQLRETURN>(SQL_ERROR);
          }
          if (!succeeded(got)) return got;
          if (length == SQL_NULL_DATA) {
            names.emplace_back();
            continue;
          }
          const std::size_t unit = asChar ? 1 : sizeof(SQLWCHAR);
          const auto end = buffer.terminator(unit);
          if (!end || length != static_cast<SQLLEN>(*end * unit)) {
            problem =
                "SQLGetData(" + how + ") gave length " + std::to_string(length) +
                (end ? " for a terminator at unit " + std::to_string(*end) : " and no terminator");
            return static_cast<SQLRETURN>(SQL_ERROR);
          }
          if (asChar) {
            names.emplace_back(reinterpret_cast<const char*>(buffer.bytes()), *end);
            continue;
          }
          std::u16string units(*end, u'\0');
          std::memcpy(units.data(), buffer.bytes(), *end * sizeof(char16_t));
          names.push_back(utf8(units));
        }
      });
  if (!problem.empty()) {
    catalogFault(run, function, problem);
    return std::nullopt;
  }
  if (!succeeded(rc)) {
    catalogFault(run, function, "reading the W call's result: " + run.lastDescription());
    return std::nullopt;
  }
  if (asChar) run.note("SQL_C_WCHAR refused (07006): the names read as SQL_C_CHAR");
  statement.closeCursor();
  return names;
}

std::vector<std::string> sortedLower(std::vector<std::string> names) {
  for (std::string& name : names) name = lower(name);
  std::sort(names.begin(), names.end());
  return names;
}

// The narrow call's column index as text, for the names the W call must give again.
std::vector<std::string> narrowNames(const std::vector<Row>& rows, std::size_t index) {
  std::vector<std::string> names;
  for (const Row& row : rows) names.push_back(row[index].value_or(""));
  return names;
}

void tablesWide(CheckRun& run) {
  utf8Locale();
  const Function wide{SQL_API_SQLTABLES, "SQLTablesW"};
  const AnsweredObjects objects(run, tablesFunction, tablesCall(none, none, absentName, none), {});
  if (!objects.ready()) return;
  const ScratchTable accented(run, wideTableName, "a INTEGER");
  if (!accented.created()) return;
  const auto narrow =
      catalogResult(run, tablesFunction, tablesCall(none, none, ourPattern, none), 5);
  if (!narrow) return;
  CheckStatement statement(run);
  if (!statement) return;
  std::u16string pattern = utf16(ourPattern);
  const SQLRETURN rc = run.call(
      std::string("SQLTablesW(NULL, NULL, L\"") + ourPattern + "\", NULL)", SQL_HANDLE_STMT,
      statement.get(), [&] {
        return SQLTablesW(statement.get(), nullptr, 0, nullptr, 0,
                          reinterpret_cast<SQLWCHAR*>(pattern.data()), SQL_NTS, nullptr, 0);
      });
  if (rc == SQL_ERROR && hasState(run, "IM001")) return run.unsupported(run.lastDescription());
  if (!succeeded(rc)) return wideFault(run, wide, "SQLTablesW: " + run.lastDescription());
  const auto names = wideNames(run, statement, 3, wide);
  if (!names) return;
  const auto expected = sortedLower(narrowNames(narrow->rows, tableNameAt));
  if (sortedLower(*names) != expected)
    return wideDifference(run, wide,
                          "SQLTablesW listed " + namesText(sortedLower(*names)) + ", SQLTables " +
                              namesText(expected));
  if (std::find(expected.begin(), expected.end(), wideTableName) == expected.end())
    return catalogFault(
        run, tablesFunction,
        std::string("the table ") + wideTableName + " not listed: " + namesText(expected));
  run.pass("SQLTablesW listed what SQLTables did, " + std::string(wideTableName) + " among them" +
           mappedBy(run, "SQLTablesW"));
}

void columnsWide(CheckRun& run) {
  utf8Locale();
  const Function wide{SQL_API_SQLCOLUMNS, "SQLColumnsW"};
  const AnsweredObjects objects(run, columnsFunction, columnsCall(none, none, absentName, none),
                                {});
  if (!objects.ready()) return;
  const auto narrow = catalogResult(run, columnsFunction,
                                    columnsCall(none, none, std::string(parentName), none), 18);
  if (!narrow) return;
  CheckStatement statement(run);
  if (!statement) return;
  std::u16string table = utf16(parentName);
  const SQLRETURN rc =
      run.call(std::string("SQLColumnsW(NULL, NULL, L\"") + parentName + "\", NULL)",
               SQL_HANDLE_STMT, statement.get(), [&] {
                 return SQLColumnsW(statement.get(), nullptr, 0, nullptr, 0,
                                    reinterpret_cast<SQLWCHAR*>(table.data()), SQL_NTS, nullptr, 0);
               });
  if (rc == SQL_ERROR && hasState(run, "IM001")) return run.unsupported(run.lastDescription());
  if (!succeeded(rc)) return wideFault(run, wide, "SQLColumnsW: " + run.lastDescription());
  const auto names = wideNames(run, statement, 4, wide);
  if (!names) return;
  const auto expected = narrowNames(narrow->rows, columnName);
  if (*names != expected)
    return wideDifference(
        run, wide,
        "SQLColumnsW named " + namesText(*names) + ", SQLColumns " + namesText(expected));
  run.pass("SQLColumnsW named the columns SQLColumns did, in order: " + namesText(*names) +
           mappedBy(run, "SQLColumnsW"));
}

// The checks of a table of cases, one each: instantiated per index so that a check stays a plain
// function.
template <std::size_t I>
void shapeCheck(CheckRun& run) {
  resultColumns(run, shapeCases[I]);
}
template <std::size_t I>
void errorCheck(CheckRun& run) {
  argumentError(run, errorCases[I]);
}

template <std::size_t... I>
void addShapes(std::vector<Check>& checks, std::index_sequence<I...>) {
  (checks.push_back({shapeCases[I].check, shapeCases[I].rule, &shapeCheck<I>}), ...);
}
template <std::size_t... I>
void addErrors(std::vector<Check>& checks, std::index_sequence<I...>) {
  (checks.push_back({errorCases[I].check, errorCases[I].rule, &errorCheck<I>}), ...);
}

}  // namespace

CheckGroup catalogGroup() {
  std::vector<Check> checks;
  addShapes(checks, std::make_index_sequence<std::size(shapeCases)>());
  const std::vector<Check> rows{
      {"tablesListObjects",
       "SQLTables: a pattern lists the table as TABLE and the view as VIEW, TableType \"VIEW\" "
       "(quoted or not) only views, TABLE_CAT is the connection's current catalog, and the "
       "result's own "
       "TABLE_CAT and TABLE_SCHEM find the table again",
       tablesListObjects},
      {"emptyArguments",
       "Catalog function arguments: a zero-length pattern matches only the empty string; "
       "SQLTables' CatalogName (SchemaName) \"\" denotes the tables without a catalog (schema)",
       emptyArguments},
      {"tablesEnumerations",
       "SQLTables: SQL_ALL_TABLE_TYPES with the other arguments \"\" lists the table types "
       "(TABLE among them), SQL_ALL_CATALOGS (SQL_ALL_SCHEMAS) the catalogs (schemas), the "
       "table's own among them; every column but the listed one NULL",
       tablesEnumerations},
      {"tablesNameTruncated",
       "SQLGetData on a catalog result: TABLE_NAME into a short SQL_C_CHAR buffer is cut to "
       "BufferLength - 1 bytes and a terminator, with 01004 and the whole length (or "
       "SQL_NO_TOTAL)",
       nameTruncated},
      {"columnsNamesUnquoted",
       "Data returned by catalog functions: identifiers come unquoted, even with special "
       "characters (SQLColumns' TABLE_NAME and COLUMN_NAME for names made with "
       "SQL_IDENTIFIER_QUOTE_CHAR)",
       namesUnquoted},
      {"patternEscape",
       "Pattern value arguments: '_' matches any one character, and preceded by "
       "SQL_SEARCH_PATTERN_ESCAPE only itself (SQLTables)",
       patternEscape},
      {"metadataIdentifiers",
       "SQL_ATTR_METADATA_ID: on SQL_TRUE a catalog function's string arguments are identifiers, "
       "not patterns: SQLTables' '_' is no wildcard (an unquoted name is folded to upper case, "
       "a quoted one taken as written)",
       metadataId},
      {"columnsAgreeWithDescribe",
       "SQLColumns: one row per column in ORDINAL_POSITION order, DATA_TYPE, COLUMN_SIZE, "
       "DECIMAL_DIGITS and NULLABLE as SQLDescribeCol gives them on the same table and as the "
       "table was created, IS_NULLABLE \"NO\"/\"YES\" with NULLABLE, SQL_DATA_TYPE as DATA_TYPE "
       "and SQL_DATETIME_SUB NULL for types that are not datetime, CHAR_OCTET_LENGTH for "
       "character data only",
       columnsAgree},
      {"columnsOfView",
       "SQLColumns: a view's columns, as for any item SQLTables lists: in order, with the types "
       "of the table's columns it selects",
       viewColumns},
      {"primaryKeyInKeySeq",
       "SQLPrimaryKeys: the key's columns and nothing else, ordered by KEY_SEQ, their place in "
       "the key",
       primaryKeyColumns},
      {"foreignKeyPairs",
       "SQLForeignKeys: the foreign key's column pairs in KEY_SEQ order, asked by both tables, "
       "by the key's table alone and by the referring table alone; UPDATE_RULE, DELETE_RULE and "
       "DEFERRABILITY among their values, one FK_NAME for the key",
       foreignKeyPairs},
      {"statisticsIndexColumns",
       "SQLStatistics: an index's columns in ORDINAL_POSITION order with NON_UNIQUE, TYPE and "
       "ASC_OR_DESC, and SQL_INDEX_UNIQUE leaves a non-unique index out",
       indexColumns},
      {"specialColumnsBestRowId",
       "SQLSpecialColumns(SQL_BEST_ROWID): columns of the table that identify a row (or a pseudo "
       "column), with a SCOPE of at least the one asked for; an empty set only where the data "
       "source does not support what was asked",
       bestRowId},
      {"proceduresListed",
       "SQLProcedures: the procedure listed once, PROCEDURE_TYPE SQL_PT_PROCEDURE (or "
       "SQL_PT_UNKNOWN)",
       procedureListed},
      {"procedureColumnsParameters",
       "SQLProcedureColumns: the parameters in order with COLUMN_TYPE (SQL_PARAM_INPUT, "
       "SQL_PARAM_INPUT_OUTPUT), DATA_TYPE and ORDINAL_POSITION",
       procedureParameters},
      {"tablePrivilegesRows",
       "SQLTablePrivileges: each row a privilege on the table asked for, with GRANTEE and "
       "PRIVILEGE, IS_GRANTABLE \"YES\", \"NO\" or NULL",
       tablePrivilegeRows},
      {"columnPrivilegesRows",
       "SQLColumnPrivileges: each row a privilege on the column asked for, with GRANTEE and "
       "PRIVILEGE, IS_GRANTABLE \"YES\", \"NO\" or NULL",
       columnPrivilegeRows},
      {"typeInfoRows",
       "SQLGetTypeInfo: rows ordered by DATA_TYPE, each with TYPE_NAME, NULLABLE and SEARCHABLE "
       "among their values; one DataType (SQL_VARCHAR, SQL_INTEGER, "
       "SQL_TYPE_TIMESTAMP) lists that type's rows of SQL_ALL_TYPES and no other",
       typeInfoRows},
      {"typeInfoCreatesColumns",
       "SQLGetTypeInfo: a listed TYPE_NAME with its CREATE_PARAMS makes a column in CREATE TABLE, "
       "which SQLColumns reports with the size given or the COLUMN_SIZE advertised, and with the "
       "DATA_TYPE SQLDescribeCol gives (result data may use types other than those listed)",
       typeInfoCreates},
      {"tablesWide",
       "SQLTablesW: with SQLWCHAR arguments and SQL_C_WCHAR buffers, the tables SQLTables lists, "
       "a name outside ASCII among them",
       tablesWide},
      {"columnsWide",
       "SQLColumnsW: with SQLWCHAR arguments and SQL_C_WCHAR buffers, the columns SQLColumns "
       "names, in order",
       columnsWide},
  };
  checks.insert(checks.end(), rows.begin(), rows.end());
  addErrors(checks, std::make_index_sequence<std::size(errorCases)>());
  return {"catalog", "Catalog functions", std::move(checks)};
}

}  // namespace kalvar::conformance
