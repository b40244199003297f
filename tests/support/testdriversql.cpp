#include "tests/support/testdriversql.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace kalvar::testdriver {

Value Value::ofInteger(long long v) {
  Value value;
  value.null = false;
  value.kind = Kind::integer;
  value.i = v;
  return value;
}

Value Value::ofReal(double v) {
  Value value;
  value.null = false;
  value.kind = Kind::real;
  value.d = v;
  return value;
}

Value Value::ofText(std::string v) {
  Value value;
  value.null = false;
  value.kind = Kind::text;
  value.s = std::move(v);
  return value;
}

Value Value::ofBinary(std::string v) {
  Value value = ofText(std::move(v));
  value.kind = Kind::binary;
  return value;
}

Value Value::ofTimestamp(const SQL_TIMESTAMP_STRUCT& v) {
  Value value;
  value.null = false;
  value.kind = Kind::timestamp;
  value.ts = v;
  return value;
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::size_t utf8Length(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

std::optional<std::size_t> Table::column(const std::string& wanted) const {
  const std::string sought = upper(wanted);
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (upper(columns[i].name) == sought) return i;
  return std::nullopt;
}

std::string Table::keyOf(const std::vector<Value>& values) const {
  std::string text;
  for (std::size_t column : key) {
    text += textOf(values[column]);
    text += '\x1f';
  }
  return text;
}

std::shared_ptr<Database> database(const std::string& name) {
  static std::mutex lock;
  static std::map<std::string, std::shared_ptr<Database>> all;
  const std::lock_guard<std::mutex> held(lock);
  auto& slot = all[name];
  if (!slot) slot = std::make_shared<Database>();
  return slot;
}

namespace {

// ---- Tokens ----

struct Token {
  enum Type { word, number, string, parameter, symbol, end } type = end;
  std::string text;  // a word upper-cased in upperText
  std::string upperText;
};

bool tokenize(const std::string& sql, std::vector<Token>& tokens, Failure& failure) {
  std::size_t i = 0;
  while (i < sql.size()) {
    const unsigned char c = static_cast<unsigned char>(sql[i]);
    if (std::isspace(c)) {
      ++i;
      continue;
    }
    // Comments are blanks: a marker inside one is none.
    if (sql.compare(i, 2, "--") == 0) {
      const std::size_t end = sql.find('\n', i);
      i = end == std::string::npos ? sql.size() : end + 1;
      continue;
    }
    if (sql.compare(i, 2, "/*") == 0) {
      const std::size_t end = sql.find("*/", i + 2);
      if (end == std::string::npos) {
        failure = {"42000", "Syntax error: unterminated comment"};
        return false;
      }
      i = end + 2;
      continue;
    }
    Token token;
    if (std::isalpha(c) || c == '_' || c >= 0x80) {
      std::size_t j = i;
      while (j < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '_' ||
                                static_cast<unsigned char>(sql[j]) >= 0x80))
        ++j;
      token.type = Token::word;
      token.text = sql.substr(i, j - i);
      i = j;
    } else if (c == '"') {
      const std::size_t close = sql.find('"', i + 1);
      if (close == std::string::npos) {
        failure = {"42000", "Syntax error: unterminated quoted identifier"};
        return false;
      }
      token.type = Token::word;
      token.text = sql.substr(i + 1, close - i - 1);
      i = close + 1;
    } else if (std::isdigit(c) || (c == '.' && i + 1 < sql.size() &&
                                   std::isdigit(static_cast<unsigned char>(sql[i + 1])))) {
      std::size_t j = i;
      while (j < sql.size() && (std::isdigit(static_cast<unsigned char>(sql[j])) || sql[j] == '.' ||
                                sql[j] == 'e' || sql[j] == 'E' ||
                                ((sql[j] == '+' || sql[j] == '-') && j > i &&
                                 (sql[j - 1] == 'e' || sql[j - 1] == 'E'))))
        ++j;
      token.type = Token::number;
      token.text = sql.substr(i, j - i);
      i = j;
    } else if (c == '\'') {
      std::string text;
      std::size_t j = i + 1;
      for (;;) {
        if (j >= sql.size()) {
          failure = {"42000", "Syntax error: unterminated string literal"};
          return false;
        }
        if (sql[j] == '\'') {
          if (j + 1 < sql.size() && sql[j + 1] == '\'') {
            text += '\'';
            j += 2;
            continue;
          }
          break;
        }
        text += sql[j++];
      }
      token.type = Token::string;
      token.text = text;
      i = j + 1;
    } else if (c == '?') {
      token.type = Token::parameter;
      token.text = "?";
      ++i;
    } else {
      token.type = Token::symbol;
      if (i + 1 < sql.size() && (sql.compare(i, 2, "<=") == 0 || sql.compare(i, 2, ">=") == 0 ||
                                 sql.compare(i, 2, "<>") == 0 || sql.compare(i, 2, "!=") == 0)) {
        token.text = sql.substr(i, 2);
        if (token.text == "!=") token.text = "<>";
        i += 2;
      } else if (std::string("(),=<>*;-+").find(static_cast<char>(c)) != std::string::npos) {
        token.text = std::string(1, static_cast<char>(c));
        ++i;
      } else {
        failure = {"42000", std::string("Syntax error: unexpected character '") +
                                static_cast<char>(c) + "'"};
        return false;
      }
    }
    token.upperText = upper(token.text);
    tokens.push_back(std::move(token));
  }
  Token last;
  tokens.push_back(last);
  return true;
}

// The column types that need no more than their name: the names a statement may use (the first
// is the one a column is described by), how a value is held, the SQL type and the column size
// (with sized, the size a length in parentheses replaces).
struct NamedType {
  const char* name;
  const char* alias;
  Kind kind;
  SQLSMALLINT sqlType;
  SQLULEN size;
  bool sized;
  SQLSMALLINT digits;
};

constexpr NamedType namedTypes[] = {
    {"INTEGER", "INT", Kind::integer, SQL_INTEGER, 10, false, 0},
    {"SMALLINT", nullptr, Kind::integer, SQL_SMALLINT, 5, false, 0},
    {"BIGINT", nullptr, Kind::integer, SQL_BIGINT, 19, false, 0},
    {"DOUBLE", "FLOAT", Kind::real, SQL_DOUBLE, 15, false, 0},
    {"REAL", nullptr, Kind::real, SQL_REAL, 7, false, 0},
    {"CHAR", "CHARACTER", Kind::text, SQL_CHAR, 1, true, 0},
    {"VARCHAR", nullptr, Kind::text, SQL_VARCHAR, 255, true, 0},
    {"TIMESTAMP", "DATETIME", Kind::timestamp, SQL_TYPE_TIMESTAMP, 29, false, 9},
    {"TEXT", nullptr, Kind::text, SQL_LONGVARCHAR, 0x7FFFFFFF, false, 0},
    {"BLOB", nullptr, Kind::binary, SQL_LONGVARBINARY, 0x7FFFFFFF, false, 0},
    {"VARBINARY", "BINARY", Kind::binary, SQL_VARBINARY, 255, true, 0},
};

class Parser {
 public:
  Parser(std::vector<Token> tokens, Failure& failure)
      : tokens_(std::move(tokens)), failure_(failure) {}

  std::optional<Statement> statement() {
    Statement s;
    if (accept("CREATE")) {
      if (!expect("TABLE")) return std::nullopt;
      s.type = Statement::create;
      if (!name(s.table) || !expectSymbol("(")) return std::nullopt;
      do {
        if (accept("PRIMARY")) {
          if (!expect("KEY") || !expectSymbol("(")) return std::nullopt;
          do {
            std::string column;
            if (!name(column)) return std::nullopt;
            s.keyColumns.push_back(column);
          } while (acceptSymbol(","));
          if (!expectSymbol(")")) return std::nullopt;
          continue;
        }
        Column column;
        if (!name(column.name) || !type(column)) return std::nullopt;
        for (;;) {
          if (accept("NOT")) {
            if (!expect("NULL")) return std::nullopt;
            column.notNull = true;
          } else if (accept("NULL")) {
          } else if (accept("PRIMARY")) {
            if (!expect("KEY")) return std::nullopt;
            column.notNull = true;
            s.keyColumns.push_back(column.name);
          } else {
            break;
          }
        }
        s.definitions.push_back(column);
      } while (acceptSymbol(","));
      if (!expectSymbol(")")) return std::nullopt;
    } else if (accept("DROP")) {
      if (!expect("TABLE")) return std::nullopt;
      s.type = Statement::drop;
      if (!name(s.table)) return std::nullopt;
    } else if (accept("INSERT")) {
      if (!expect("INTO")) return std::nullopt;
      s.type = Statement::insert;
      if (!name(s.table)) return std::nullopt;
      if (acceptSymbol("(")) {
        if (!columnList(s)) return std::nullopt;
        if (!expectSymbol(")")) return std::nullopt;
      }
      if (!expect("VALUES")) return std::nullopt;
      do {
        if (!expectSymbol("(")) return std::nullopt;
        std::vector<Expr> row;
        do {
          Expr value;
          if (!expression(value, s)) return std::nullopt;
          row.push_back(value);
        } while (acceptSymbol(","));
        if (!expectSymbol(")")) return std::nullopt;
        s.rows.push_back(std::move(row));
      } while (acceptSymbol(","));
    } else if (accept("SELECT")) {
      s.type = Statement::select;
      if (acceptSymbol("*")) {
        s.star = true;
      } else if (accept("COUNT")) {
        if (!expectSymbol("(") || !expectSymbol("*") || !expectSymbol(")")) return std::nullopt;
        s.count = true;
      } else if (peek().type == Token::word &&
                 (peek().upperText == "SUM" || peek().upperText == "MIN" ||
                  peek().upperText == "MAX") &&
                 tokens_[position_ + 1].type == Token::symbol &&
                 tokens_[position_ + 1].text == "(") {
        s.aggregate = peek().upperText;
        next();
        if (!expectSymbol("(") || !name(s.aggregateColumn) || !expectSymbol(")"))
          return std::nullopt;
      } else {
        if (!columnList(s)) return std::nullopt;
      }
      if (!expect("FROM") || !name(s.table)) return std::nullopt;
      if (accept("WHERE") && !conditions(s)) return std::nullopt;
      if (accept("ORDER")) {
        if (!expect("BY")) return std::nullopt;
        do {
          OrderItem item;
          if (!name(item.column)) return std::nullopt;
          if (accept("DESC"))
            item.descending = true;
          else
            accept("ASC");
          s.orderBy.push_back(item);
        } while (acceptSymbol(","));
      }
      // Every cursor here can be the target of a positioned statement.
      if (accept("FOR")) {
        if (!expect("UPDATE")) return std::nullopt;
        if (accept("OF")) do {
            std::string column;
            if (!name(column)) return std::nullopt;
          } while (acceptSymbol(","));
      }
    } else if (accept("UPDATE")) {
      s.type = Statement::update;
      if (!name(s.table) || !expect("SET")) return std::nullopt;
      do {
        std::string column;
        Expr value;
        if (!name(column) || !expectSymbol("=") || !expression(value, s)) return std::nullopt;
        s.assignments.emplace_back(column, value);
      } while (acceptSymbol(","));
      if (accept("WHERE") && !conditions(s)) return std::nullopt;
    } else if (accept("DELETE")) {
      if (!expect("FROM")) return std::nullopt;
      s.type = Statement::erase;
      if (!name(s.table)) return std::nullopt;
      if (accept("WHERE") && !conditions(s)) return std::nullopt;
    } else {
      return syntax();
    }
    acceptSymbol(";");
    if (peek().type != Token::end) return syntax();
    return s;
  }

 private:
  const Token& peek() const { return tokens_[position_]; }
  void next() {
    if (position_ + 1 < tokens_.size()) ++position_;
  }
  bool accept(const char* word) {
    if (peek().type == Token::word && peek().upperText == word) {
      next();
      return true;
    }
    return false;
  }
  bool acceptSymbol(const char* symbol) {
    if (peek().type == Token::symbol && peek().text == symbol) {
      next();
      return true;
    }
    return false;
  }
  std::nullopt_t syntax() {
    const Token& at = peek();
    failure_ = {"42000", at.type == Token::end ? "Syntax error at the end of the statement"
                                               : "Syntax error near \"" + at.text + "\""};
    return std::nullopt;
  }
  bool expect(const char* word) {
    if (accept(word)) return true;
    syntax();
    return false;
  }
  bool expectSymbol(const char* symbol) {
    if (acceptSymbol(symbol)) return true;
    syntax();
    return false;
  }
  bool name(std::string& out) {
    if (peek().type != Token::word) {
      syntax();
      return false;
    }
    out = peek().text;
    next();
    return true;
  }
  bool type(Column& column) {
    std::string typeName;
    if (!name(typeName)) return false;
    typeName = upper(typeName);
    if (typeName == "DOUBLE") accept("PRECISION");
    std::vector<long long> arguments;
    if (acceptSymbol("(")) {
      do {
        if (peek().type != Token::number) {
          syntax();
          return false;
        }
        arguments.push_back(std::atoll(peek().text.c_str()));
        next();
      } while (acceptSymbol(","));
      if (!expectSymbol(")")) return false;
    }
    column.typeName = typeName;
    const auto sized = [&](SQLULEN fallback) {
      return arguments.empty() || arguments[0] <= 0 ? fallback : static_cast<SQLULEN>(arguments[0]);
    };
    for (const NamedType& named : namedTypes) {
      if (typeName != named.name && (!named.alias || typeName != named.alias)) continue;
      column.kind = named.kind;
      column.sqlType = named.sqlType;
      column.size = named.sized ? sized(named.size) : named.size;
      column.digits = named.digits;
      column.typeName = named.name;
      return true;
    }
    if (typeName == "DECIMAL" || typeName == "NUMERIC") {
      // Held as a double: 15 digits at most, its precision and scale kept for describing it.
      column.kind = Kind::real;
      column.sqlType = typeName == "DECIMAL" ? SQL_DECIMAL : SQL_NUMERIC;
      column.size = std::min<SQLULEN>(sized(15), 15);
      column.digits =
          arguments.size() > 1 ? static_cast<SQLSMALLINT>(std::max<long long>(arguments[1], 0)) : 0;
    } else if (typeName == "INTERVAL") {
      // Held as the interval literal's characters: DAY, DAY TO SECOND, YEAR TO MONTH.
      column.kind = Kind::text;
      column.size = 25;
      if (accept("DAY")) {
        column.sqlType = SQL_INTERVAL_DAY;
        column.typeName = "INTERVAL DAY";
        if (accept("TO")) {
          if (!accept("SECOND")) {
            syntax();
            return false;
          }
          column.sqlType = SQL_INTERVAL_DAY_TO_SECOND;
          column.typeName = "INTERVAL DAY TO SECOND";
          column.digits = 6;
        }
      } else if (accept("YEAR") && accept("TO") && accept("MONTH")) {
        column.sqlType = SQL_INTERVAL_YEAR_TO_MONTH;
        column.typeName = "INTERVAL YEAR TO MONTH";
      } else {
        syntax();
        return false;
      }
    } else {
      failure_ = {"42000", "Unknown data type " + typeName};
      return false;
    }
    return true;
  }
  bool expression(Expr& expr, Statement& s) {
    if (!term(expr, s)) return false;
    for (;;) {
      char op = 0;
      if (acceptSymbol("+"))
        op = '+';
      else if (acceptSymbol("-"))
        op = '-';
      else
        return true;
      Expr operand;
      if (!term(operand, s)) return false;
      expr.more.push_back(std::move(operand));
      expr.operators += op;
    }
  }
  bool term(Expr& expr, Statement& s) {
    const Token& at = peek();
    if (at.type == Token::word && at.upperText != "NULL") {
      expr.column = at.text;
      next();
      return true;
    }
    if (at.type == Token::parameter) {
      expr.parameter = true;
      expr.index = s.parameters++;
      next();
      return true;
    }
    if (accept("NULL")) {
      expr.literal = Value();
      return true;
    }
    bool negative = false;
    if (acceptSymbol("-"))
      negative = true;
    else
      acceptSymbol("+");
    if (peek().type == Token::number) {
      const std::string text = (negative ? "-" : "") + peek().text;
      next();
      if (text.find_first_of(".eE") == std::string::npos) {
        long long v = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (error == std::errc() && end == text.data() + text.size()) {
          expr.literal = Value::ofInteger(v);
          return true;
        }
      }
      expr.literal = Value::ofReal(std::strtod(text.c_str(), nullptr));
      return true;
    }
    if (!negative && peek().type == Token::string) {
      expr.literal = Value::ofText(peek().text);
      next();
      return true;
    }
    syntax();
    return false;
  }
  // "column, ...", each perhaps "column + n" and "AS alias" (an integer expression and a label):
  // the columns, their addends and their labels, in s.
  bool columnList(Statement& s) {
    do {
      std::string column;
      if (!name(column)) return false;
      s.columns.push_back(column);
      std::optional<long long> addend;
      if (acceptSymbol("+")) {
        if (peek().type != Token::number) {
          syntax();
          return false;
        }
        addend = std::atoll(peek().text.c_str());
        next();
      }
      std::string alias;
      if (accept("AS") && !name(alias)) return false;
      s.addends.push_back(addend);
      s.aliases.push_back(alias);
    } while (acceptSymbol(","));
    return true;
  }

  bool conditions(Statement& s) {
    if (accept("CURRENT")) {
      if (!expect("OF")) return false;
      return name(s.currentOf);
    }
    do {
      Predicate predicate;
      if (!name(predicate.column)) return false;
      if (accept("IS")) {
        predicate.op = accept("NOT") ? "NOTNULL" : "ISNULL";
        if (!expect("NULL")) return false;
      } else {
        const Token& op = peek();
        if (op.type != Token::symbol ||
            std::string("= <> < > <= >=").find(op.text) == std::string::npos) {
          syntax();
          return false;
        }
        predicate.op = op.text;
        next();
        if (!expression(predicate.value, s)) return false;
      }
      s.where.push_back(predicate);
    } while (accept("AND"));
    return true;
  }

  std::vector<Token> tokens_;
  std::size_t position_ = 0;
  Failure& failure_;
};

// ---- Values ----

std::string realText(double v) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.15g", v);
  if (std::strtod(buffer, nullptr) != v) std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}

int compare(const Value& a, const Value& b) {
  if (a.kind == Kind::text || a.kind == Kind::binary || b.kind == Kind::text ||
      b.kind == Kind::binary) {
    // CHAR comparison ignores trailing blanks.
    auto x = textOf(a);
    auto y = textOf(b);
    while (!x.empty() && x.back() == ' ') x.pop_back();
    while (!y.empty() && y.back() == ' ') y.pop_back();
    return x < y ? -1 : x > y ? 1 : 0;
  }
  if (a.kind == Kind::timestamp || b.kind == Kind::timestamp) {
    const auto x = textOf(a);
    const auto y = textOf(b);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  if (a.kind == Kind::integer && b.kind == Kind::integer) return a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
  const double x = a.kind == Kind::integer ? static_cast<double>(a.i) : a.d;
  const double y = b.kind == Kind::integer ? static_cast<double>(b.i) : b.d;
  return x < y ? -1 : x > y ? 1 : 0;
}

bool satisfies(const Value& cell, const std::string& op, const Value& value) {
  if (op == "ISNULL") return cell.null;
  if (op == "NOTNULL") return !cell.null;
  if (cell.null || value.null) return false;
  const int order = compare(cell, value);
  if (op == "=") return order == 0;
  if (op == "<>") return order != 0;
  if (op == "<") return order < 0;
  if (op == ">") return order > 0;
  if (op == "<=") return order <= 0;
  return order >= 0;
}

Value termOf(const Expr& expr, const std::vector<Value>& parameters, const Table* table,
             const Row* row, Failure& failure) {
  if (!expr.column.empty()) {
    const auto column = table ? table->column(expr.column) : std::nullopt;
    if (!column || !row) {
      failure = {"42S22", "Column not found: " + expr.column};
      return Value();
    }
    return row->values[*column];
  }
  if (!expr.parameter) return expr.literal;
  return static_cast<std::size_t>(expr.index) < parameters.size() ? parameters[expr.index]
                                                                  : Value();
}

// The expression's value for row (nullptr where no row is at hand); failure.state set when it
// has none.
Value valueOf(const Expr& expr, const std::vector<Value>& parameters, Failure& failure,
              const Table* table = nullptr, const Row* row = nullptr) {
  Value value = termOf(expr, parameters, table, row, failure);
  for (std::size_t i = 0; i < expr.more.size() && failure.state.empty(); ++i) {
    const Value operand = termOf(expr.more[i], parameters, table, row, failure);
    if (value.null || operand.null) {
      value = Value();
      continue;
    }
    const bool numeric = (value.kind == Kind::integer || value.kind == Kind::real) &&
                         (operand.kind == Kind::integer || operand.kind == Kind::real);
    if (!numeric) {
      failure = {"22018", "Invalid character value for cast: arithmetic on a non-number"};
      return Value();
    }
    const bool add = expr.operators[i] == '+';
    if (value.kind == Kind::integer && operand.kind == Kind::integer) {
      long long result = 0;
      if (add ? __builtin_add_overflow(value.i, operand.i, &result)
              : __builtin_sub_overflow(value.i, operand.i, &result)) {
        failure = {"22003", "Numeric value out of range"};
        return Value();
      }
      value = Value::ofInteger(result);
    } else {
      const double x = value.kind == Kind::integer ? static_cast<double>(value.i) : value.d;
      const double y = operand.kind == Kind::integer ? static_cast<double>(operand.i) : operand.d;
      value = Value::ofReal(add ? x + y : x - y);
    }
  }
  return value;
}

}  // namespace

bool parseTimestamp(const std::string& text, SQL_TIMESTAMP_STRUCT& ts) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char fraction[16] = {};
  const int read = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d.%15[0-9]", &year, &month, &day,
                               &hour, &minute, &second, fraction);
  if (read != 3 && read != 6 && read != 7) return false;
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 61 || year < 0 || year > 9999)
    return false;
  ts = {};
  ts.year = static_cast<SQLSMALLINT>(year);
  ts.month = static_cast<SQLUSMALLINT>(month);
  ts.day = static_cast<SQLUSMALLINT>(day);
  ts.hour = static_cast<SQLUSMALLINT>(hour);
  ts.minute = static_cast<SQLUSMALLINT>(minute);
  ts.second = static_cast<SQLUSMALLINT>(second);
  std::string digits = fraction;
  digits.resize(9, '0');
  ts.fraction = static_cast<SQLUINTEGER>(std::strtoul(digits.c_str(), nullptr, 10));
  return true;
}

std::string textOf(const Value& value) {
  if (value.null) return {};
  switch (value.kind) {
    case Kind::integer:
      return std::to_string(value.i);
    case Kind::real:
      return realText(value.d);
    case Kind::text:
      return value.s;
    case Kind::binary: {
      static const char hex[] = "0123456789ABCDEF";
      std::string text;
      for (unsigned char c : value.s) {
        text += hex[c >> 4];
        text += hex[c & 15];
      }
      return text;
    }
    case Kind::timestamp: {
      char buffer[40];
      std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u %02u:%02u:%02u", value.ts.year,
                    value.ts.month, value.ts.day, value.ts.hour, value.ts.minute, value.ts.second);
      std::string text = buffer;
      if (value.ts.fraction != 0) {
        std::snprintf(buffer, sizeof buffer, ".%09u", static_cast<unsigned>(value.ts.fraction));
        std::string digits = buffer;
        while (digits.back() == '0') digits.pop_back();
        text += digits;
      }
      return text;
    }
  }
  return {};
}

std::optional<Value> coerce(const Value& value, const Column& column, Failure& failure) {
  if (value.null) {
    if (column.notNull) {
      failure = {"23000",
                 "Integrity constraint violation: column " + column.name + " does not take NULL"};
      return std::nullopt;
    }
    Value null;
    null.kind = column.kind;
    return null;
  }
  switch (column.kind) {
    case Kind::integer: {
      long long v = 0;
      if (value.kind == Kind::integer) {
        v = value.i;
      } else if (value.kind == Kind::real) {
        if (!std::isfinite(value.d) || value.d >= 9.2e18 || value.d <= -9.2e18) {
          failure = {"22003", "Numeric value out of range for column " + column.name};
          return std::nullopt;
        }
        v = static_cast<long long>(value.d);
      } else if (value.kind == Kind::text) {
        std::string text = value.s;
        while (!text.empty() && text.back() == ' ') text.pop_back();
        std::size_t first = text.find_first_not_of(' ');
        if (first == std::string::npos) first = text.size();
        const auto [end, error] =
            std::from_chars(text.data() + first, text.data() + text.size(), v);
        if (error == std::errc::result_out_of_range) {
          failure = {"22003", "Numeric value out of range for column " + column.name};
          return std::nullopt;
        }
        if (error != std::errc() || end != text.data() + text.size() || first == text.size()) {
          failure = {"22018", "Invalid character value for cast: '" + value.s + "'"};
          return std::nullopt;
        }
      } else {
        failure = {"22018", "Cannot store that value in integer column " + column.name};
        return std::nullopt;
      }
      const long long limit = column.sqlType == SQL_SMALLINT  ? 32767
                              : column.sqlType == SQL_INTEGER ? 2147483647LL
                                                              : 0;
      if (limit != 0 && (v > limit || v < -limit - 1)) {
        failure = {"22003", "Numeric value out of range for column " + column.name};
        return std::nullopt;
      }
      return Value::ofInteger(v);
    }
    case Kind::real: {
      if (value.kind == Kind::integer) return Value::ofReal(static_cast<double>(value.i));
      if (value.kind == Kind::real) return Value::ofReal(value.d);
      if (value.kind == Kind::text) {
        char* end = nullptr;
        const double v = std::strtod(value.s.c_str(), &end);
        if (end == value.s.c_str() || *end != 0) {
          failure = {"22018", "Invalid character value for cast: '" + value.s + "'"};
          return std::nullopt;
        }
        return Value::ofReal(v);
      }
      failure = {"22018", "Cannot store that value in column " + column.name};
      return std::nullopt;
    }
    case Kind::text: {
      std::string text = value.kind == Kind::binary ? value.s : textOf(value);
      std::size_t length = utf8Length(text);
      if (length > column.size) {
        // Blanks past the width are dropped as the standard says; anything else is refused.
        std::size_t end = text.find_last_not_of(' ');
        end = end == std::string::npos ? 0 : end + 1;
        if (utf8Length(text.substr(0, end)) > column.size) {
          failure = {"22001", "String data, right truncation: column " + column.name + " takes " +
                                  std::to_string(column.size) + " characters"};
          return std::nullopt;
        }
        text.resize(end);
        length = utf8Length(text);
      }
      if (column.sqlType == SQL_CHAR) text.append(column.size - length, ' ');
      return Value::ofText(text);
    }
    case Kind::timestamp: {
      if (value.kind == Kind::timestamp) return Value::ofTimestamp(value.ts);
      SQL_TIMESTAMP_STRUCT ts{};
      if (value.kind == Kind::text && parseTimestamp(value.s, ts)) return Value::ofTimestamp(ts);
      failure = {"22007", "Invalid datetime format"};
      return std::nullopt;
    }
    case Kind::binary: {
      if (value.kind != Kind::binary && value.kind != Kind::text) {
        failure = {"22018", "Cannot store that value in binary column " + column.name};
        return std::nullopt;
      }
      if (value.s.size() > column.size) {
        failure = {"22001", "String data, right truncation: column " + column.name};
        return std::nullopt;
      }
      return Value::ofBinary(value.s);
    }
  }
  return std::nullopt;
}

std::optional<Statement> parse(const std::string& sql, Failure& failure) {
  std::vector<Token> tokens;
  if (!tokenize(sql, tokens, failure)) return std::nullopt;
  return Parser(std::move(tokens), failure).statement();
}

namespace {

Outcome failed(std::string state, std::string message) {
  Outcome outcome;
  outcome.failure = Failure{std::move(state), std::move(message)};
  return outcome;
}

// The rows of table that satisfy where, in table order.
std::optional<std::vector<std::size_t>> matching(const Table& table,
                                                 const std::vector<Predicate>& where,
                                                 const std::vector<Value>& parameters,
                                                 Failure& failure) {
  std::vector<std::pair<std::size_t, Value>> tests;
  for (const Predicate& predicate : where) {
    const auto column = table.column(predicate.column);
    if (!column) {
      failure = {"42S22", "Column not found: " + predicate.column};
      return std::nullopt;
    }
    Failure evaluation;
    Value value = valueOf(predicate.value, parameters, evaluation);
    if (!evaluation.state.empty()) {
      failure = evaluation;
      return std::nullopt;
    }
    tests.emplace_back(*column, std::move(value));
  }
  std::vector<std::size_t> rows;
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    bool all = true;
    for (std::size_t t = 0; t < tests.size() && all; ++t)
      all = satisfies(table.rows[r].values[tests[t].first], where[t].op, tests[t].second);
    if (all) rows.push_back(r);
  }
  return rows;
}

void rebuildKeys(Table& table) {
  table.keys.clear();
  if (table.key.empty()) return;
  for (const Row& row : table.rows) table.keys.insert(table.keyOf(row.values));
}

}  // namespace

Outcome execute(Database& db, const Statement& s, const std::vector<Value>& parameters,
                const std::optional<CursorRow>& positioned) {
  const std::string tableKey = upper(s.table);
  if (s.type == Statement::create) {
    if (db.tables.count(tableKey)) return failed("42S01", "Table already exists: " + s.table);
    Table table;
    table.name = s.table;
    table.columns = s.definitions;
    for (std::size_t i = 0; i < table.columns.size(); ++i)
      for (std::size_t j = 0; j < i; ++j)
        if (upper(table.columns[i].name) == upper(table.columns[j].name))
          return failed("42S21", "Column already exists: " + table.columns[i].name);
    for (const std::string& name : s.keyColumns) {
      const auto column = table.column(name);
      if (!column) return failed("42S22", "Column not found: " + name);
      table.columns[*column].notNull = true;
      table.key.push_back(*column);
    }
    db.tables.emplace(tableKey, std::move(table));
    Outcome outcome;
    outcome.rowCount = 0;
    return outcome;
  }
  const auto found = db.tables.find(tableKey);
  if (found == db.tables.end()) return failed("42S02", "Base table or view not found: " + s.table);
  Table& table = found->second;
  Failure failure;

  if (s.type == Statement::drop) {
    db.tables.erase(found);
    Outcome outcome;
    outcome.rowCount = 0;
    return outcome;
  }

  if (s.type == Statement::insert) {
    std::vector<std::size_t> targets;
    if (s.columns.empty()) {
      for (std::size_t i = 0; i < table.columns.size(); ++i) targets.push_back(i);
    } else {
      for (const std::string& name : s.columns) {
        const auto column = table.column(name);
        if (!column) return failed("42S22", "Column not found: " + name);
        targets.push_back(*column);
      }
    }
    std::vector<std::uint64_t> added;
    // One statement, all its rows or none.
    const auto undo = [&] {
      std::erase_if(table.rows, [&](const Row& row) {
        return std::find(added.begin(), added.end(), row.id) != added.end();
      });
      rebuildKeys(table);
    };
    for (const std::vector<Expr>& values : s.rows) {
      if (targets.size() != values.size()) {
        undo();
        return failed("21S01", "Insert value list does not match column list");
      }
      Row row;
      row.values.resize(table.columns.size());
      for (std::size_t i = 0; i < table.columns.size(); ++i)
        row.values[i].kind = table.columns[i].kind;
      std::vector<bool> given(table.columns.size(), false);
      for (std::size_t i = 0; i < targets.size(); ++i) {
        Value given_ = valueOf(values[i], parameters, failure);
        std::optional<Value> value;
        if (failure.state.empty()) value = coerce(given_, table.columns[targets[i]], failure);
        if (!value) {
          undo();
          return failed(failure.state, failure.message);
        }
        row.values[targets[i]] = std::move(*value);
        given[targets[i]] = true;
      }
      for (std::size_t i = 0; i < table.columns.size(); ++i)
        if (!given[i] && table.columns[i].notNull) {
          undo();
          return failed("23000", "Integrity constraint violation: column " + table.columns[i].name +
                                     " does not take NULL");
        }
      if (!table.key.empty()) {
        std::string key = table.keyOf(row.values);
        if (table.keys.count(key)) {
          undo();
          return failed("23000",
                        "Integrity constraint violation: duplicate primary key in " + table.name);
        }
        table.keys.insert(std::move(key));
      }
      row.id = db.nextRowId++;
      added.push_back(row.id);
      table.rows.push_back(std::move(row));
    }
    Outcome outcome;
    outcome.rowCount = static_cast<long long>(s.rows.size());
    return outcome;
  }

  // The rows the statement works on.
  std::vector<std::size_t> rows;
  if (!s.currentOf.empty()) {
    if (!positioned || upper(positioned->table) != tableKey)
      return failed("34000", "Invalid cursor name: " + s.currentOf);
    for (std::size_t r = 0; r < table.rows.size(); ++r)
      if (table.rows[r].id == positioned->rowId) rows.push_back(r);
    if (rows.empty())
      return failed("24000", "Invalid cursor state: the row under the cursor is gone");
  } else {
    auto selected = matching(table, s.where, parameters, failure);
    if (!selected) return failed(failure.state, failure.message);
    rows = std::move(*selected);
  }

  if (s.type == Statement::select) {
    ResultSet result;
    result.table = tableKey;
    if (s.count) {
      ResultColumn column;
      column.column.name = "COUNT";
      column.column.sqlType = SQL_INTEGER;
      column.column.kind = Kind::integer;
      column.column.notNull = true;
      column.column.typeName = "INTEGER";
      result.columns.push_back(column);
      result.rows.push_back({Value::ofInteger(static_cast<long long>(rows.size()))});
      result.table.clear();
    } else if (!s.aggregate.empty()) {
      const auto column = table.column(s.aggregateColumn);
      if (!column) return failed("42S22", "Column not found: " + s.aggregateColumn);
      const Column& source = table.columns[*column];
      ResultColumn described;
      described.column = source;
      described.column.name = s.aggregate;
      described.column.notNull = false;
      if (s.aggregate == "SUM") {
        if (source.kind != Kind::integer && source.kind != Kind::real)
          return failed("42000", "SUM of a column that holds no numbers: " + source.name);
        described.column.sqlType = source.kind == Kind::integer ? SQL_BIGINT : SQL_DOUBLE;
        described.column.typeName = source.kind == Kind::integer ? "BIGINT" : "DOUBLE";
        described.column.size = source.kind == Kind::integer ? 19 : 15;
      }
      Value total;
      for (std::size_t r : rows) {
        const Value& cell = table.rows[r].values[*column];
        if (cell.null) continue;
        if (total.null) {
          total = cell;
          continue;
        }
        if (s.aggregate == "SUM") {
          if (cell.kind == Kind::integer)
            total.i += cell.i;
          else
            total.d += cell.d;
        } else if ((s.aggregate == "MIN") == (compare(cell, total) < 0)) {
          total = cell;
        }
      }
      result.columns.push_back(described);
      result.rows.push_back({total});
      result.table.clear();
    } else {
      std::vector<std::size_t> picked;
      if (s.star) {
        for (std::size_t i = 0; i < table.columns.size(); ++i) picked.push_back(i);
      } else {
        for (const std::string& name : s.columns) {
          const auto column = table.column(name);
          if (!column) return failed("42S22", "Column not found: " + name);
          picked.push_back(*column);
        }
      }
      std::vector<std::pair<std::size_t, bool>> order;
      for (const OrderItem& item : s.orderBy) {
        const auto column = table.column(item.column);
        if (!column) return failed("42S22", "Column not found: " + item.column);
        order.emplace_back(*column, item.descending);
      }
      if (!order.empty())
        std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
          for (const auto& [column, descending] : order) {
            const Value& x = table.rows[a].values[column];
            const Value& y = table.rows[b].values[column];
            if (x.null != y.null) return descending ? y.null : x.null;  // NULLs first
            if (x.null) continue;
            const int c = compare(x, y);
            if (c != 0) return descending ? c > 0 : c < 0;
          }
          return false;
        });
      for (std::size_t i = 0; i < picked.size(); ++i) {
        ResultColumn described;
        described.column = table.columns[picked[i]];
        described.tableName = table.name;
        described.fromTable = true;
        described.baseName = described.column.name;
        if (i < s.addends.size() && s.addends[i]) {
          if (described.column.kind != Kind::integer)
            return failed("42000", "Only an integer column takes + n: " + described.column.name);
          described.baseName.clear();
          described.expression = true;
          described.column.notNull = false;
          described.column.sqlType = SQL_BIGINT;
          described.column.size = 19;
          described.column.typeName = "BIGINT";
        }
        if (i < s.aliases.size() && !s.aliases[i].empty()) described.column.name = s.aliases[i];
        result.columns.push_back(described);
      }
      for (std::size_t r : rows) {
        std::vector<Value> values;
        for (std::size_t i = 0; i < picked.size(); ++i) {
          Value value = table.rows[r].values[picked[i]];
          if (i < s.addends.size() && s.addends[i] && !value.null) value.i += *s.addends[i];
          values.push_back(std::move(value));
        }
        result.rows.push_back(std::move(values));
        result.rowIds.push_back(table.rows[r].id);
      }
    }
    Outcome outcome;
    outcome.result = std::move(result);
    return outcome;
  }

  if (s.type == Statement::update) {
    std::vector<std::size_t> targets;
    for (const auto& assignment : s.assignments) {
      const auto column = table.column(assignment.first);
      if (!column) return failed("42S22", "Column not found: " + assignment.first);
      targets.push_back(*column);
    }
    // Every new value from the row as it was, before any is written.
    std::vector<std::vector<Value>> newValues;
    for (std::size_t r : rows) {
      std::vector<Value> values;
      for (std::size_t a = 0; a < s.assignments.size(); ++a) {
        Value given = valueOf(s.assignments[a].second, parameters, failure, &table, &table.rows[r]);
        std::optional<Value> value;
        if (failure.state.empty()) value = coerce(given, table.columns[targets[a]], failure);
        if (!value) return failed(failure.state, failure.message);
        values.push_back(std::move(*value));
      }
      newValues.push_back(std::move(values));
    }
    // All or nothing: a duplicate key leaves every row as it was.
    bool keyChanged = false;
    for (std::size_t column : targets)
      keyChanged =
          keyChanged || std::find(table.key.begin(), table.key.end(), column) != table.key.end();
    std::vector<Row> before;
    if (keyChanged) before = table.rows;
    for (std::size_t i = 0; i < rows.size(); ++i)
      for (std::size_t a = 0; a < targets.size(); ++a)
        table.rows[rows[i]].values[targets[a]] = newValues[i][a];
    if (keyChanged) {
      std::set<std::string> keys;
      for (const Row& row : table.rows)
        if (!keys.insert(table.keyOf(row.values)).second) {
          table.rows = std::move(before);
          return failed("23000",
                        "Integrity constraint violation: duplicate primary key in " + table.name);
        }
      table.keys = std::move(keys);
    }
    Outcome outcome;
    outcome.rowCount = static_cast<long long>(rows.size());
    return outcome;
  }

  // DELETE
  std::vector<bool> gone(table.rows.size(), false);
  for (std::size_t r : rows) gone[r] = true;
  std::vector<Row> kept;
  kept.reserve(table.rows.size() - rows.size());
  for (std::size_t r = 0; r < table.rows.size(); ++r)
    if (!gone[r]) kept.push_back(std::move(table.rows[r]));
  table.rows = std::move(kept);
  rebuildKeys(table);
  Outcome outcome;
  outcome.rowCount = static_cast<long long>(rows.size());
  return outcome;
}

const std::vector<TypeInfo>& typeInfos() {
  // In DATA_TYPE order, as SQLGetTypeInfo returns them.
  static const std::vector<TypeInfo> types{
      {"BIGINT", SQL_BIGINT, 19, nullptr, nullptr, nullptr, SQL_FALSE, SQL_PRED_BASIC, SQL_FALSE,
       10},
      {"VARBINARY", SQL_VARBINARY, 8000, "X'", "'", "max length", SQL_FALSE, SQL_PRED_BASIC, -1, 0},
      {"CHAR", SQL_CHAR, 8000, "'", "'", "length", SQL_TRUE, SQL_SEARCHABLE, -1, 0},
      {"DECIMAL", SQL_DECIMAL, 15, nullptr, nullptr, "precision,scale", SQL_FALSE, SQL_PRED_BASIC,
       SQL_FALSE, 10},
      {"INTEGER", SQL_INTEGER, 10, nullptr, nullptr, nullptr, SQL_FALSE, SQL_PRED_BASIC, SQL_FALSE,
       10},
      {"SMALLINT", SQL_SMALLINT, 5, nullptr, nullptr, nullptr, SQL_FALSE, SQL_PRED_BASIC, SQL_FALSE,
       10},
      {"REAL", SQL_REAL, 24, nullptr, nullptr, nullptr, SQL_FALSE, SQL_PRED_BASIC, SQL_FALSE, 2},
      {"DOUBLE", SQL_DOUBLE, 53, nullptr, nullptr, nullptr, SQL_FALSE, SQL_PRED_BASIC, SQL_FALSE,
       2},
      {"VARCHAR", SQL_VARCHAR, 8000, "'", "'", "max length", SQL_TRUE, SQL_SEARCHABLE, -1, 0},
      {"TIMESTAMP", SQL_TYPE_TIMESTAMP, 29, "'", "'", nullptr, SQL_FALSE, SQL_PRED_BASIC, -1, 0},
  };
  return types;
}

}  // namespace kalvar::testdriver
