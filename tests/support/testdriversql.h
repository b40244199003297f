// The SQL of the tests' own ODBC driver (testdriver.cpp): a tiny in-memory table engine, enough
// for the window's operations and the conformance battery. No ODBC here but its types.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kalvar::testdriver {

enum class Kind { integer, real, text, timestamp, binary };

struct Value {
  bool null = true;
  Kind kind = Kind::integer;
  long long i = 0;
  double d = 0;
  std::string s;  // text (UTF-8) or binary bytes
  SQL_TIMESTAMP_STRUCT ts{};

  static Value ofInteger(long long v);
  static Value ofReal(double v);
  static Value ofText(std::string v);
  static Value ofBinary(std::string v);
  static Value ofTimestamp(const SQL_TIMESTAMP_STRUCT& v);
};

// What a statement failed with: an SQLSTATE and a message.
struct Failure {
  std::string state;
  std::string message;
};

struct Column {
  std::string name;
  Kind kind = Kind::integer;
  SQLSMALLINT sqlType = SQL_INTEGER;
  SQLULEN size = 10;  // characters for text, bytes for binary, digits for numbers
  SQLSMALLINT digits = 0;
  bool notNull = false;
  std::string typeName;
};

struct Row {
  std::uint64_t id = 0;
  std::vector<Value> values;
};

struct Table {
  std::string name;
  std::vector<Column> columns;
  std::vector<std::size_t> key;  // the primary key's columns
  std::vector<Row> rows;
  std::set<std::string> keys;  // the primary key values present
  std::optional<std::size_t> column(const std::string& name) const;
  std::string keyOf(const std::vector<Value>& values) const;
};

struct Database {
  std::map<std::string, Table> tables;  // by upper-case name
  std::uint64_t nextRowId = 1;
};

// The database of a name, shared by every connection of the process that names it.
std::shared_ptr<Database> database(const std::string& name);

// A literal, a parameter marker or a column, followed by more of them added or subtracted.
struct Expr {
  bool parameter = false;
  int index = 0;       // 0-based parameter number
  std::string column;  // a column of the row at hand, when not empty
  Value literal;
  std::vector<Expr> more;
  std::string operators;  // '+' or '-' before each of more
};

struct Predicate {
  std::string column;
  std::string op;  // = <> < > <= >= ISNULL NOTNULL
  Expr value;
};

struct OrderItem {
  std::string column;
  bool descending = false;
};

struct Statement {
  enum Type { create, drop, insert, select, update, erase } type = select;
  std::string table;
  std::vector<Column> definitions;                // CREATE TABLE
  std::vector<std::string> keyColumns;            // CREATE TABLE's PRIMARY KEY
  std::vector<std::string> columns;               // INSERT's column list or SELECT's select list
  std::vector<std::optional<long long>> addends;  // SELECT: "column + n", per column
  std::vector<std::string> aliases;               // SELECT: "AS alias", per column (or empty)
  bool star = false;                              // SELECT *
  bool count = false;                             // SELECT COUNT(*)
  std::string aggregate;                          // SELECT SUM(c), MIN(c) or MAX(c): the function
  std::string aggregateColumn;
  std::vector<std::vector<Expr>> rows;                    // INSERT's VALUES lists
  std::vector<std::pair<std::string, Expr>> assignments;  // UPDATE
  std::vector<Predicate> where;
  std::string currentOf;  // WHERE CURRENT OF
  std::vector<OrderItem> orderBy;
  int parameters = 0;
};

// Parses one statement; a trailing ';' is allowed.
std::optional<Statement> parse(const std::string& sql, Failure& failure);

// A result set: the rows as read at execution (a static cursor).
struct ResultColumn {
  Column column;  // its name the label: an alias where the select list gives one
  std::string tableName;
  bool fromTable = false;
  std::string baseName;     // the table's column; empty for an expression or a computed result
  bool expression = false;  // "column + n": nothing to write back
};

struct ResultSet {
  std::vector<ResultColumn> columns;
  std::vector<std::vector<Value>> rows;
  std::vector<std::uint64_t> rowIds;  // the table row each came from; empty when none
  std::string table;                  // upper-case; empty for a computed result
};

// Where a positioned statement's row is: the table and the row id under the named cursor.
struct CursorRow {
  std::string table;
  std::uint64_t rowId = 0;
};

struct Outcome {
  std::optional<Failure> failure;
  long long rowCount = -1;
  std::optional<ResultSet> result;
};

// Runs a parsed statement with the given parameter values on db. positioned is the row of a
// WHERE CURRENT OF statement, found by the caller.
Outcome execute(Database& db, const Statement& statement, const std::vector<Value>& parameters,
                const std::optional<CursorRow>& positioned);

// Value conversions shared with the entry points.
std::string textOf(const Value& value);  // the value as SQL_C_CHAR shows it
std::optional<Value> coerce(const Value& value, const Column& column, Failure& failure);
bool parseTimestamp(const std::string& text, SQL_TIMESTAMP_STRUCT& ts);
std::string upper(std::string text);
std::size_t utf8Length(const std::string& text);

// The types SQLGetTypeInfo lists.
struct TypeInfo {
  const char* name;
  SQLSMALLINT sqlType;
  SQLINTEGER columnSize;
  const char* prefix;
  const char* suffix;
  const char* createParams;
  SQLSMALLINT caseSensitive;
  SQLSMALLINT searchable;
  SQLSMALLINT unsignedAttribute;  // -1: not applicable
  SQLSMALLINT radix;              // 0: not applicable
};
const std::vector<TypeInfo>& typeInfos();

}  // namespace kalvar::testdriver
