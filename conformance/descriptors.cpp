// Descriptors: the four a statement has implicitly and one allocated by the application, read and
// written field by field and record by record, held against what SQLDescribeCol, SQLColAttribute,
// SQLBindCol and SQLBindParameter say of the same columns and parameters.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "conformance/checksteps.h"
#include "conformance/groups.h"

namespace kalvar::conformance {

namespace {

const char* const tableName = "kalvar_c_desc";
const char* const tableColumns =
    "id INTEGER NOT NULL, name VARCHAR(20), amount DECIMAL(10,2), ts TIMESTAMP NULL, "
    "PRIMARY KEY (id)";
// The select list: a plain column, an aliased one, a decimal, a timestamp and an expression.
const char* const selectList =
    "SELECT id, name AS label_name, amount, ts, id + 1 AS next_id FROM kalvar_c_desc ORDER BY id";

// The scratch table with three rows, the second NULL but for its key.
class DescTable {
 public:
  explicit DescTable(CheckRun& run) : table_(run, tableName, tableColumns) {
    if (!table_.created()) return;
    for (const char* values :
         {"(1, 'alpha', 12.50, '2026-12-24 10:20:30')", "(2, NULL, NULL, NULL)",
          "(3, 'gamma', -7.25, '2026-01-02 03:04:05')"})
      if (!table_.run(std::string("INSERT INTO ") + tableName + " (id, name, amount, ts) VALUES " +
                      values)) {
        run.error("cannot fill " + table_.name() + ": " + table_.failure());
        return;
      }
    filled_ = true;
  }
  bool filled() const { return filled_; }

 private:
  ScratchTable table_;
  bool filled_ = false;
};

// The select list run on statement; false with the run's error when the query fails.
bool selectAll(CheckRun& run, CheckStatement& statement) {
  if (succeeded(statement.execDirect(selectList))) return true;
  run.error("the query failed: " + run.lastDescription());
  return false;
}

// The scratch table filled and the select list run on a statement of the check's own; ready()
// false with the run's verdict when either failed.
class SelectedTable {
 public:
  explicit SelectedTable(CheckRun& run) : table_(run) {
    if (!table_.filled()) return;
    statement_.emplace(run);
    ready_ = *statement_ && selectAll(run, *statement_);
  }
  bool ready() const { return ready_; }
  CheckStatement& statement() { return *statement_; }

 private:
  DescTable table_;
  std::optional<CheckStatement> statement_;
  bool ready_ = false;
};

// The descriptor functions SQLGetFunctions denies, said with every fault of the check: a
// function denied is still called, and judged as for a driver that claims it.
std::string& deniedNote() {
  static std::string note;
  return note;
}

void fault(CheckRun& run, const std::string& text) { run.fault(text + deniedNote()); }

std::string deniedFunctions(CheckRun& run) {
  const struct {
    SQLUSMALLINT id;
    const char* name;
  } functions[] = {{SQL_API_SQLGETDESCFIELD, "SQLGetDescField"},
                   {SQL_API_SQLSETDESCFIELD, "SQLSetDescField"},
                   {SQL_API_SQLGETDESCREC, "SQLGetDescRec"},
                   {SQL_API_SQLSETDESCREC, "SQLSetDescRec"},
                   {SQL_API_SQLCOPYDESC, "SQLCopyDesc"}};
  std::string denied;
  for (const auto& f : functions) {
    SQLUSMALLINT supported = SQL_FALSE;
    const SQLRETURN rc =
        run.call(std::string("SQLGetFunctions(") + f.name + ")", SQL_HANDLE_DBC, run.connection(),
                 [&] { return SQLGetFunctions(run.connection(), f.id, &supported); });
    if (succeeded(rc) && supported != SQL_TRUE)
      denied += std::string(denied.empty() ? "" : ", ") + f.name;
  }
  return denied.empty() ? std::string() : " (SQLGetFunctions denies " + denied + ")";
}

template <void (*Body)(CheckRun&)>
void claimsNoted(CheckRun& run) {
  deniedNote() = deniedFunctions(run);
  Body(run);
}

// A check that calls no descriptor function: nothing to note.
template <void (*Body)(CheckRun&)>
void noClaims(CheckRun& run) {
  deniedNote().clear();
  Body(run);
}

// The SQLSTATEs with which a driver that lacks a descriptor function declines it.
bool declined(const CheckRun& run) { return hasState(run, "IM001") || hasState(run, "HYC00"); }

// One of the statement's implicit descriptors, read with SQLGetStmtAttr into a guarded buffer;
// nullopt with the run's verdict when it cannot be had.
std::optional<SQLHDESC> implicitDescriptor(CheckRun& run, CheckStatement& statement,
                                           SQLINTEGER attribute, const std::string& name) {
  GuardedBuffer value(sizeof(SQLHDESC));
  SQLINTEGER length = 0;
  const SQLRETURN rc =
      run.call("SQLGetStmtAttr(" + name + ")", SQL_HANDLE_STMT, statement.get(), [&] {
        return SQLGetStmtAttr(statement.get(), attribute, value.data(), SQL_IS_POINTER, &length);
      });
  if (value.overrun() != 0) {
    fault(run, "SQLGetStmtAttr(" + name + ") " + value.overrunText());
    return std::nullopt;
  }
  if (!succeeded(rc)) {
    fault(run, "SQLGetStmtAttr(" + name + "): " + run.lastDescription());
    return std::nullopt;
  }
  SQLHDESC handle = SQL_NULL_HDESC;
  std::memcpy(&handle, value.bytes(), sizeof handle);
  if (handle == SQL_NULL_HDESC) {
    fault(run, "SQLGetStmtAttr(" + name + ") gave a null handle");
    return std::nullopt;
  }
  return handle;
}

// A numeric descriptor field and the width the reference gives it.
struct Field {
  SQLSMALLINT id;
  const char* name;
  std::size_t width;  // sizeof the field's type: SQLSMALLINT, SQLINTEGER, SQLLEN or a pointer
};

constexpr Field descCount{SQL_DESC_COUNT, "SQL_DESC_COUNT", sizeof(SQLSMALLINT)};
constexpr Field descType{SQL_DESC_TYPE, "SQL_DESC_TYPE", sizeof(SQLSMALLINT)};
constexpr Field descConciseType{SQL_DESC_CONCISE_TYPE, "SQL_DESC_CONCISE_TYPE",
                                sizeof(SQLSMALLINT)};
constexpr Field descOctetLength{SQL_DESC_OCTET_LENGTH, "SQL_DESC_OCTET_LENGTH", sizeof(SQLLEN)};
constexpr Field descParameterType{SQL_DESC_PARAMETER_TYPE, "SQL_DESC_PARAMETER_TYPE",
                                  sizeof(SQLSMALLINT)};
constexpr Field descDataPtr{SQL_DESC_DATA_PTR, "SQL_DESC_DATA_PTR", sizeof(SQLPOINTER)};
constexpr Field descIndicatorPtr{SQL_DESC_INDICATOR_PTR, "SQL_DESC_INDICATOR_PTR",
                                 sizeof(SQLPOINTER)};
constexpr Field descOctetLengthPtr{SQL_DESC_OCTET_LENGTH_PTR, "SQL_DESC_OCTET_LENGTH_PTR",
                                   sizeof(SQLPOINTER)};

// What SQLGetDescField of a numeric field answered: the call's return code and records, the
// value when it succeeded (the run has the fault when the driver wrote past or short of the
// field's width).
struct FieldRead {
  SQLRETURN rc = SQL_ERROR;
  std::optional<std::int64_t> value;
  std::string description;
};

FieldRead getField(CheckRun& run, SQLHDESC desc, SQLSMALLINT record, const Field& field,
                   const std::string& descName) {
  GuardedBuffer value(field.width);
  SQLINTEGER length = 0;
  FieldRead read;
  read.rc = run.call(
      "SQLGetDescField(" + descName + ", " + std::to_string(record) + ", " + field.name + ")",
      SQL_HANDLE_DESC, desc, [&] {
        return SQLGetDescField(desc, record, field.id, value.data(),
                               static_cast<SQLINTEGER>(value.length()), &length);
      });
  read.description = run.lastDescription();
  if (value.overrun() != 0) {
    fault(run, "SQLGetDescField(" + descName + ", " + std::to_string(record) + ", " + field.name +
                   ") " + value.overrunText() + " (the field is " + std::to_string(field.width) +
                   " bytes wide)");
    return read;
  }
  if (!succeeded(read.rc)) return read;
  std::int64_t number = 0;
  if (field.width == sizeof(SQLSMALLINT)) {
    SQLSMALLINT small = 0;
    std::memcpy(&small, value.bytes(), sizeof small);
    number = small;
  } else if (field.width == sizeof(SQLINTEGER)) {
    SQLINTEGER middle = 0;
    std::memcpy(&middle, value.bytes(), sizeof middle);
    number = middle;
  } else {
    std::memcpy(&number, value.bytes(), sizeof number);
    bool lowOnly = true;
    for (std::size_t i = 4; i < field.width; ++i)
      lowOnly = lowOnly && value.bytes()[i] == GuardedBuffer::marker;
    if (field.width == 8 && lowOnly) {
      fault(run, "SQLGetDescField(" + descName + ", " + std::to_string(record) + ", " + field.name +
                     ") wrote only 4 of the field's 8 bytes (" + hexBytes(value.bytes(), 8) + ")");
      return read;
    }
  }
  read.value = number;
  run.note(std::string(field.name) + " = " + std::to_string(number));
  return read;
}

std::int64_t pointerValue(const void* pointer) {
  return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

// Collects what differs from what was expected; the check faults with all of them.
class Findings {
 public:
  void expect(bool holds, const std::string& what) {
    if (!holds) items_.push_back(what);
  }
  void add(const std::string& what) { items_.push_back(what); }
  bool empty() const { return items_.empty(); }
  std::string text() const {
    std::string all;
    for (const std::string& item : items_) all += (all.empty() ? "" : "; ") + item;
    return all;
  }
  // The run's fault with every finding, or its pass when there is none.
  void decide(CheckRun& run, const std::string& passed) const {
    if (!empty()) return fault(run, text());
    run.pass(passed);
  }

 private:
  std::vector<std::string> items_;
};

// Reads a field that must hold expected; a failed read or another value is a finding, a decline
// (IM001, HYC00) is returned as such.
bool expectField(CheckRun& run, Findings& findings, SQLHDESC desc, const std::string& descName,
                 SQLSMALLINT record, const Field& field, std::int64_t expected, bool& declinedAll) {
  const FieldRead read = getField(run, desc, record, field, descName);
  if (run.decided()) return false;
  if (!succeeded(read.rc)) {
    if (declined(run)) {
      declinedAll = true;
      return false;
    }
    findings.add(descName + " record " + std::to_string(record) + " " + field.name + ": " +
                 read.description);
    return true;
  }
  findings.expect(*read.value == expected, descName + " record " + std::to_string(record) + " " +
                                               field.name + " " + std::to_string(*read.value) +
                                               ", expected " + std::to_string(expected));
  return true;
}

// What SQLDescribeCol says of one column.
struct Described {
  std::string name;
  SQLSMALLINT type = 0;
  SQLULEN size = 0;
  SQLSMALLINT digits = 0;
  SQLSMALLINT nullable = 0;
};

std::optional<Described> describeColumn(CheckRun& run, SQLHSTMT statement, SQLUSMALLINT column) {
  GuardedBuffer name(128);
  SQLSMALLINT nameLength = 0;
  Described described;
  const SQLRETURN rc =
      run.call("SQLDescribeCol(" + std::to_string(column) + ")", SQL_HANDLE_STMT, statement, [&] {
        return SQLDescribeCol(statement, column, static_cast<SQLCHAR*>(name.data()),
                              static_cast<SQLSMALLINT>(name.length()), &nameLength, &described.type,
                              &described.size, &described.digits, &described.nullable);
      });
  if (name.overrun() != 0) {
    fault(run, "SQLDescribeCol(" + std::to_string(column) + ") " + name.overrunText());
    return std::nullopt;
  }
  if (!succeeded(rc)) {
    run.error("SQLDescribeCol(" + std::to_string(column) + "): " + run.lastDescription());
    return std::nullopt;
  }
  const auto end = name.terminator();
  described.name.assign(reinterpret_cast<const char*>(name.bytes()), end ? *end : 0);
  return described;
}

// SQLColAttribute of a numeric field into a guarded SQLLEN; a driver that writes only the low 2
// or 4 bytes is read from those (noted).
struct Attribute {
  SQLRETURN rc = SQL_ERROR;
  std::optional<SQLLEN> number;
  std::string text;
  SQLSMALLINT textLength = -1;
  std::string description;
};

Attribute colAttribute(CheckRun& run, SQLHSTMT statement, SQLUSMALLINT column, SQLUSMALLINT field,
                       const std::string& fieldName, bool textField, std::size_t textSize = 256) {
  GuardedBuffer text(textField ? textSize : 0);
  GuardedBuffer number(sizeof(SQLLEN));
  Attribute got;
  got.rc =
      run.call("SQLColAttribute(" + std::to_string(column) + ", " + fieldName +
                   (textField ? ", " + std::to_string(textSize) : std::string()) + ")",
               SQL_HANDLE_STMT, statement, [&] {
                 return SQLColAttribute(statement, column, field, textField ? text.data() : nullptr,
                                        static_cast<SQLSMALLINT>(text.length()), &got.textLength,
                                        textField ? nullptr : static_cast<SQLLEN*>(number.data()));
               });
  got.description = run.lastDescription();
  const std::string broken = text.overrunText() + number.overrunText();
  if (!broken.empty()) {
    fault(run, "SQLColAttribute(" + std::to_string(column) + ", " + fieldName + ") " + broken);
    return got;
  }
  if (!succeeded(got.rc)) return got;
  if (textField) {
    const auto end = text.terminator();
    if (!end) {
      fault(run, "SQLColAttribute(" + std::to_string(column) + ", " + fieldName +
                     ") left no terminator in " + std::to_string(textSize) + " bytes");
      return got;
    }
    got.text.assign(reinterpret_cast<const char*>(text.bytes()), *end);
    run.note(fieldName + " = \"" + got.text + "\"");
    return got;
  }
  const unsigned char* b = number.bytes();
  std::size_t written = sizeof(SQLLEN);
  while (written > 0 && b[written - 1] == GuardedBuffer::marker) --written;
  SQLLEN value = 0;
  if (written <= 2) {
    SQLSMALLINT small = 0;
    std::memcpy(&small, b, sizeof small);
    value = small;
  } else if (written <= 4) {
    SQLINTEGER middle = 0;
    std::memcpy(&middle, b, sizeof middle);
    value = middle;
  } else {
    std::memcpy(&value, b, sizeof value);
  }
  got.number = value;
  run.note(fieldName + " = " + std::to_string(value) +
           (written < sizeof(SQLLEN)
                ? " (only " + std::to_string(written) + " of its 8 bytes written)"
                : std::string()));
  return got;
}

// --- The IRD against SQLDescribeCol and SQLColAttribute -----------------------------------------

void irdMatchesDescribeCol(CheckRun& run) {
  SelectedTable selected(run);
  if (!selected.ready()) return;
  CheckStatement& statement = selected.statement();
  const auto ird = implicitDescriptor(run, statement, SQL_ATTR_IMP_ROW_DESC, "IRD");
  if (!ird) return;
  SQLSMALLINT columns = 0;
  run.call("SQLNumResultCols", SQL_HANDLE_STMT, statement.get(),
           [&] { return SQLNumResultCols(statement.get(), &columns); });
  Findings findings;
  bool declinedAll = false;
  expectField(run, findings, *ird, "IRD", 0, descCount, columns, declinedAll);
  if (run.decided()) return;
  if (declinedAll) return run.unsupported("SQLGetDescField: " + run.lastDescription());
  for (SQLUSMALLINT column = 1; column <= static_cast<SQLUSMALLINT>(columns); ++column) {
    const auto described = describeColumn(run, statement.get(), column);
    if (!described) return;
    const std::string where = "column " + std::to_string(column);
    // The record as SQLGetDescRec gives it.
    GuardedBuffer name(128);
    SQLSMALLINT nameLength = 0, type = 0, subtype = 0, precision = 0, scale = 0, nullable = 0;
    SQLLEN length = 0;
    const SQLRETURN rc =
        run.call("SQLGetDescRec(IRD, " + std::to_string(column) + ")", SQL_HANDLE_DESC, *ird, [&] {
          return SQLGetDescRec(*ird, static_cast<SQLSMALLINT>(column),
                               static_cast<SQLCHAR*>(name.data()),
                               static_cast<SQLSMALLINT>(name.length()), &nameLength, &type,
                               &subtype, &length, &precision, &scale, &nullable);
        });
    if (name.overrun() != 0)
      return fault(run, "SQLGetDescRec(IRD, " + std::to_string(column) + ") " + name.overrunText());
    if (!succeeded(rc)) {
      if (declined(run)) return run.unsupported("SQLGetDescRec: " + run.lastDescription());
      findings.add(where + " SQLGetDescRec: " + run.lastDescription());
      continue;
    }
    const auto end = name.terminator();
    const std::string recordName(reinterpret_cast<const char*>(name.bytes()), end ? *end : 0);
    findings.expect(end.has_value(), where + " SQLGetDescRec left the name unterminated");
    findings.expect(recordName == described->name, where + " SQLGetDescRec name \"" + recordName +
                                                       "\", SQLDescribeCol \"" + described->name +
                                                       "\"");
    findings.expect(nullable == described->nullable,
                    where + " SQLGetDescRec nullable " + std::to_string(nullable) +
                        ", SQLDescribeCol " + std::to_string(described->nullable));
    // SQLGetDescRec's type is SQL_DESC_TYPE: a datetime's verbose SQL_DATETIME with its code.
    const bool datetime = described->type == SQL_TYPE_DATE || described->type == SQL_TYPE_TIME ||
                          described->type == SQL_TYPE_TIMESTAMP;
    if (datetime) {
      findings.expect(type == SQL_DATETIME, where + " SQLGetDescRec type " + std::to_string(type) +
                                                " for SQLDescribeCol's " +
                                                std::to_string(described->type) +
                                                ", expected SQL_DATETIME (9)");
      findings.expect(subtype == described->type - SQL_DATETIME * 10,
                      where + " SQLGetDescRec subtype " + std::to_string(subtype) +
                          " for SQLDescribeCol's " + std::to_string(described->type));
    } else {
      findings.expect(type == described->type, where + " SQLGetDescRec type " +
                                                   std::to_string(type) + ", SQLDescribeCol " +
                                                   std::to_string(described->type));
    }
    expectField(run, findings, *ird, "IRD", static_cast<SQLSMALLINT>(column), descConciseType,
                described->type, declinedAll);
    if (run.decided()) return;
    const Attribute concise = colAttribute(run, statement.get(), column, SQL_DESC_CONCISE_TYPE,
                                           "SQL_DESC_CONCISE_TYPE", false);
    if (run.decided()) return;
    if (!succeeded(concise.rc))
      findings.add(where + " SQLColAttribute(SQL_DESC_CONCISE_TYPE): " + concise.description);
    else
      findings.expect(*concise.number == described->type,
                      where + " SQLColAttribute concise type " + std::to_string(*concise.number) +
                          ", SQLDescribeCol " + std::to_string(described->type));
    const Attribute label =
        colAttribute(run, statement.get(), column, SQL_DESC_NAME, "SQL_DESC_NAME", true);
    if (run.decided()) return;
    if (succeeded(label.rc))
      findings.expect(label.text == described->name, where + " SQLColAttribute name \"" +
                                                         label.text + "\", SQLDescribeCol \"" +
                                                         described->name + "\"");
  }
  findings.decide(
      run, std::to_string(columns) +
               " records agree with SQLDescribeCol and SQLColAttribute (name, type, nullability)");
}

// --- Bound columns through the ARD
// ----------------------------------------------------------------

// The buffers of one row of the select list's first three columns: id as SQL_C_SLONG, label_name
// as SQL_C_CHAR, amount as SQL_C_DOUBLE, each with its length/indicator.
struct RowBuffers {
  static constexpr std::size_t textSize = 16;
  GuardedBuffer id{sizeof(SQLINTEGER)};
  GuardedBuffer idIndicator{sizeof(SQLLEN)};
  GuardedBuffer name{textSize};
  GuardedBuffer nameIndicator{sizeof(SQLLEN)};
  GuardedBuffer amount{sizeof(SQLDOUBLE)};
  GuardedBuffer amountIndicator{sizeof(SQLLEN)};

  void reset() {
    for (GuardedBuffer* b : {&id, &idIndicator, &name, &nameIndicator, &amount, &amountIndicator})
      b->reset();
  }
  std::string broken() const {
    std::string all;
    const struct {
      const GuardedBuffer* buffer;
      const char* name;
    } parts[] = {{&id, "id"},         {&idIndicator, "id's indicator"},
                 {&name, "name"},     {&nameIndicator, "name's indicator"},
                 {&amount, "amount"}, {&amountIndicator, "amount's indicator"}};
    for (const auto& part : parts)
      if (part.buffer->overrun() != 0)
        all += std::string(all.empty() ? "" : "; ") + part.name + ": " + part.buffer->overrunText();
    return all;
  }
  // The row as text: "1|alpha|12.5", NULL for an indicator of SQL_NULL_DATA.
  std::string text() const {
    const auto indicator = [](const GuardedBuffer& b) {
      SQLLEN value = 0;
      std::memcpy(&value, b.bytes(), sizeof value);
      return value;
    };
    std::string row;
    SQLINTEGER number = 0;
    std::memcpy(&number, id.bytes(), sizeof number);
    row += indicator(idIndicator) == SQL_NULL_DATA ? "NULL" : std::to_string(number);
    row += "|";
    if (indicator(nameIndicator) == SQL_NULL_DATA) {
      row += "NULL";
    } else {
      const auto end = name.terminator();
      row += end ? std::string(reinterpret_cast<const char*>(name.bytes()), *end)
                 : std::string("(unterminated)");
    }
    row += "|";
    if (indicator(amountIndicator) == SQL_NULL_DATA) {
      row += "NULL";
    } else {
      SQLDOUBLE value = 0;
      std::memcpy(&value, amount.bytes(), sizeof value);
      char shown[32];
      std::snprintf(shown, sizeof shown, "%g", value);
      row += shown;
    }
    return row;
  }
};

const std::vector<std::string>& expectedRows() {
  static const std::vector<std::string> rows{"1|alpha|12.5", "2|NULL|NULL", "3|gamma|-7.25"};
  return rows;
}

std::string joined(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) text += (text.empty() ? "" : ", ") + ("(" + row + ")");
  return text;
}

// Executes the select list on statement (bound already or bound by bind() after execution) and
// fetches every row into buffers; the rows as text, nullopt with the run's verdict when a fetch
// fails or a buffer is broken.
std::optional<std::vector<std::string>> fetchRows(CheckRun& run, CheckStatement& statement,
                                                  RowBuffers& buffers) {
  std::vector<std::string> rows;
  for (int i = 0; i < 10; ++i) {
    buffers.reset();
    const SQLRETURN rc = statement.fetch();
    if (rc == SQL_NO_DATA) break;
    const std::string broken = buffers.broken();
    if (!broken.empty()) {
      fault(run, "SQLFetch, row " + std::to_string(rows.size() + 1) + ": " + broken);
      return std::nullopt;
    }
    if (!succeeded(rc)) {
      fault(run, "SQLFetch, row " + std::to_string(rows.size() + 1) + ": " + run.lastDescription());
      return std::nullopt;
    }
    rows.push_back(buffers.text());
    run.note("row (" + rows.back() + ")");
  }
  statement.closeCursor();
  return rows;
}

// The rows bound with SQLBindCol, which the descriptor ways must give as well.
bool bindWithBindCol(CheckRun& run, CheckStatement& statement, RowBuffers& b) {
  const struct {
    SQLUSMALLINT column;
    SQLSMALLINT cType;
    const char* typeName;
    GuardedBuffer* value;
    GuardedBuffer* indicator;
  } binds[] = {{1, SQL_C_SLONG, "SQL_C_SLONG", &b.id, &b.idIndicator},
               {2, SQL_C_CHAR, "SQL_C_CHAR", &b.name, &b.nameIndicator},
               {3, SQL_C_DOUBLE, "SQL_C_DOUBLE", &b.amount, &b.amountIndicator}};
  for (const auto& bind : binds) {
    const SQLRETURN rc = run.call(
        "SQLBindCol(" + std::to_string(bind.column) + ", " + bind.typeName + ")", SQL_HANDLE_STMT,
        statement.get(), [&] {
          return SQLBindCol(statement.get(), bind.column, bind.cType, bind.value->data(),
                            bind.value->length(), static_cast<SQLLEN*>(bind.indicator->data()));
        });
    if (!succeeded(rc)) {
      run.error("SQLBindCol(" + std::to_string(bind.column) + "): " + run.lastDescription());
      return false;
    }
  }
  return true;
}

// Sets one numeric (or pointer) field with SQLSetDescField; as setRecord.
bool setField(CheckRun& run, SQLHDESC desc, const std::string& descName, SQLSMALLINT record,
              const Field& field, SQLPOINTER value, const std::string& shown) {
  const SQLRETURN rc =
      run.call("SQLSetDescField(" + descName + ", " + std::to_string(record) + ", " + field.name +
                   ", " + shown + ")",
               SQL_HANDLE_DESC, desc, [&] {
                 return SQLSetDescField(
                     desc, record, field.id, value,
                     field.width == sizeof(SQLPOINTER) ? SQL_IS_POINTER : SQL_IS_SMALLINT);
               });
  if (succeeded(rc)) return true;
  if (declined(run))
    run.unsupported("SQLSetDescField: " + run.lastDescription());
  else
    fault(run, "SQLSetDescField(" + descName + ", " + std::to_string(record) + ", " + field.name +
                   "): " + run.lastDescription());
  return false;
}

SQLPOINTER integer(SQLLEN value) { return reinterpret_cast<SQLPOINTER>(value); }

// Sets one ARD record with SQLSetDescRec; false (with the run's verdict: unsupported for a
// decline) when it fails. Where SQLSetDescRec itself is declined the record is set field by field
// (the descriptor, not that function, is what the caller judges), and recordDeclined says so.
bool setRecord(CheckRun& run, SQLHDESC desc, const std::string& descName, SQLSMALLINT record,
               SQLSMALLINT cType, const char* typeName, GuardedBuffer& value,
               GuardedBuffer& indicator, bool& recordDeclined) {
  const SQLRETURN rc =
      run.call("SQLSetDescRec(" + descName + ", " + std::to_string(record) + ", " + typeName +
                   ", " + std::to_string(value.size()) + ")",
               SQL_HANDLE_DESC, desc, [&] {
                 auto* lengthOrIndicator = static_cast<SQLLEN*>(indicator.data());
                 return SQLSetDescRec(desc, record, cType, 0, value.length(), 0, 0, value.data(),
                                      lengthOrIndicator, lengthOrIndicator);
               });
  if (succeeded(rc)) return true;
  if (!declined(run)) {
    fault(run, "SQLSetDescRec(" + descName + ", " + std::to_string(record) + ", " + typeName +
                   "): " + run.lastDescription());
    return false;
  }
  recordDeclined = true;
  return setField(run, desc, descName, record, descType, integer(cType), typeName) &&
         setField(run, desc, descName, record, descOctetLength, integer(value.length()),
                  std::to_string(value.size())) &&
         setField(run, desc, descName, record, descIndicatorPtr, indicator.data(), "indicator") &&
         setField(run, desc, descName, record, descOctetLengthPtr, indicator.data(), "indicator") &&
         setField(run, desc, descName, record, descDataPtr, value.data(), "buffer");
}

const char* declinedNote(bool recordDeclined) {
  return recordDeclined ? " (SQLSetDescRec declined, IM001/HYC00: those records set field by field)"
                        : "";
}

// The rows SQLBindCol gives, for the other ways to be held to: nullopt with the run's verdict.
std::optional<std::vector<std::string>> rowsByBindCol(CheckRun& run) {
  CheckStatement statement(run);
  if (!statement) return std::nullopt;
  RowBuffers buffers;
  if (!bindWithBindCol(run, statement, buffers)) return std::nullopt;
  if (!selectAll(run, statement)) return std::nullopt;
  auto rows = fetchRows(run, statement, buffers);
  if (rows && *rows != expectedRows()) {
    fault(run,
          "SQLBindCol fetched " + joined(*rows) + ", the table holds " + joined(expectedRows()));
    return std::nullopt;
  }
  return rows;
}

void ardAfterBindCol(CheckRun& run) {
  CheckStatement statement(run);
  if (!statement) return;
  RowBuffers b;
  if (!bindWithBindCol(run, statement, b)) return;
  const auto ard = implicitDescriptor(run, statement, SQL_ATTR_APP_ROW_DESC, "ARD");
  if (!ard) return;
  Findings findings;
  bool declinedAll = false;
  const auto expect = [&](SQLSMALLINT record, const Field& field, std::int64_t value) {
    return expectField(run, findings, *ard, "ARD", record, field, value, declinedAll) &&
           !run.decided();
  };
  if (!expect(0, descCount, 3)) {
    if (declinedAll) return run.unsupported("SQLGetDescField: " + run.lastDescription());
    return;
  }
  const struct {
    SQLSMALLINT record;
    SQLSMALLINT cType;
    GuardedBuffer* value;
    GuardedBuffer* indicator;
  } records[] = {{1, SQL_C_SLONG, &b.id, &b.idIndicator},
                 {2, SQL_C_CHAR, &b.name, &b.nameIndicator},
                 {3, SQL_C_DOUBLE, &b.amount, &b.amountIndicator}};
  for (const auto& r : records) {
    if (!expect(r.record, descConciseType, r.cType) || !expect(r.record, descType, r.cType) ||
        !expect(r.record, descOctetLength, r.value->length()) ||
        !expect(r.record, descDataPtr, pointerValue(r.value->data())) ||
        !expect(r.record, descIndicatorPtr, pointerValue(r.indicator->data())) ||
        !expect(r.record, descOctetLengthPtr, pointerValue(r.indicator->data())))
      return;
  }
  findings.decide(run,
                  "SQL_DESC_COUNT 3; each record's type, octet length and three pointers as bound");
}

void apdIpdAfterBindParameter(CheckRun& run) {
  const DescTable table(run);
  if (!table.filled()) return;
  CheckStatement statement(run);
  if (!statement) return;
  if (!succeeded(statement.prepare("SELECT id FROM kalvar_c_desc WHERE id = ? AND name = ?")))
    return run.error("the statement could not be prepared: " + run.lastDescription());
  GuardedBuffer id(sizeof(SQLINTEGER));
  GuardedBuffer idIndicator(sizeof(SQLLEN));
  GuardedBuffer name(16);
  GuardedBuffer nameIndicator(sizeof(SQLLEN));
  const struct {
    SQLUSMALLINT number;
    SQLSMALLINT cType;
    SQLSMALLINT sqlType;
    SQLULEN size;
    GuardedBuffer* value;
    GuardedBuffer* indicator;
    const char* shown;
  } parameters[] = {
      {1, SQL_C_SLONG, SQL_INTEGER, 0, &id, &idIndicator, "SQL_C_SLONG, SQL_INTEGER"},
      {2, SQL_C_CHAR, SQL_VARCHAR, 20, &name, &nameIndicator, "SQL_C_CHAR, SQL_VARCHAR(20)"}};
  for (const auto& p : parameters) {
    const SQLRETURN rc =
        run.call("SQLBindParameter(" + std::to_string(p.number) + ", " + p.shown + ")",
                 SQL_HANDLE_STMT, statement.get(), [&] {
                   return SQLBindParameter(statement.get(), p.number, SQL_PARAM_INPUT, p.cType,
                                           p.sqlType, p.size, 0, p.value->data(), p.value->length(),
                                           static_cast<SQLLEN*>(p.indicator->data()));
                 });
    if (!succeeded(rc)) return run.error("SQLBindParameter: " + run.lastDescription());
  }
  const auto apd = implicitDescriptor(run, statement, SQL_ATTR_APP_PARAM_DESC, "APD");
  if (!apd) return;
  const auto ipd = implicitDescriptor(run, statement, SQL_ATTR_IMP_PARAM_DESC, "IPD");
  if (!ipd) return;
  Findings findings;
  bool declinedAll = false;
  const auto expect = [&](SQLHDESC desc, const char* descName, SQLSMALLINT record,
                          const Field& field, std::int64_t value) {
    return expectField(run, findings, desc, descName, record, field, value, declinedAll) &&
           !run.decided();
  };
  if (!expect(*apd, "APD", 0, descCount, 2)) {
    if (declinedAll) return run.unsupported("SQLGetDescField: " + run.lastDescription());
    return;
  }
  if (!expect(*ipd, "IPD", 0, descCount, 2)) return;
  for (const auto& p : parameters) {
    const auto record = static_cast<SQLSMALLINT>(p.number);
    if (!expect(*apd, "APD", record, descConciseType, p.cType) ||
        !expect(*apd, "APD", record, descDataPtr, pointerValue(p.value->data())) ||
        !expect(*apd, "APD", record, descIndicatorPtr, pointerValue(p.indicator->data())) ||
        !expect(*ipd, "IPD", record, descConciseType, p.sqlType) ||
        !expect(*ipd, "IPD", record, descParameterType, SQL_PARAM_INPUT))
      return;
  }
  findings.decide(
      run, "APD and IPD: SQL_DESC_COUNT 2; C type, pointers, SQL type and parameter type as bound");
}

// What the checks that bind through an ARD start from: the table filled, the rows SQLBindCol
// gives (the other way is held to them), and a statement of the check's own with its implicit
// ARD. ready() false with the run's verdict.
class ArdStatement {
 public:
  explicit ArdStatement(CheckRun& run) : table_(run) {
    if (!table_.filled()) return;
    reference_ = rowsByBindCol(run);
    if (!reference_) return;
    statement_.emplace(run);
    if (!*statement_) return;
    ard_ = implicitDescriptor(run, *statement_, SQL_ATTR_APP_ROW_DESC, "ARD");
    ready_ = ard_.has_value();
  }
  bool ready() const { return ready_; }
  const std::vector<std::string>& reference() const { return *reference_; }
  CheckStatement& statement() { return *statement_; }
  SQLHDESC ard() const { return *ard_; }

 private:
  DescTable table_;
  std::optional<std::vector<std::string>> reference_;
  std::optional<CheckStatement> statement_;
  std::optional<SQLHDESC> ard_;
  bool ready_ = false;
};

void bindThroughArd(CheckRun& run) {
  ArdStatement start(run);
  if (!start.ready()) return;
  CheckStatement& statement = start.statement();
  const SQLHDESC ard = start.ard();
  RowBuffers b;
  // Column 1 field by field, the data pointer last: a change to another field after it would
  // unbind the record.
  if (!setField(run, ard, "ARD", 1, descType, integer(SQL_C_SLONG), "SQL_C_SLONG") ||
      !setField(run, ard, "ARD", 1, descOctetLength, integer(b.id.length()),
                std::to_string(b.id.size())) ||
      !setField(run, ard, "ARD", 1, descIndicatorPtr, b.idIndicator.data(), "indicator") ||
      !setField(run, ard, "ARD", 1, descOctetLengthPtr, b.idIndicator.data(), "indicator") ||
      !setField(run, ard, "ARD", 1, descDataPtr, b.id.data(), "buffer"))
    return;
  // Columns 2 and 3 a record at a time.
  bool recordDeclined = false;
  if (!setRecord(run, ard, "ARD", 2, SQL_C_CHAR, "SQL_C_CHAR", b.name, b.nameIndicator,
                 recordDeclined) ||
      !setRecord(run, ard, "ARD", 3, SQL_C_DOUBLE, "SQL_C_DOUBLE", b.amount, b.amountIndicator,
                 recordDeclined))
    return;
  if (!selectAll(run, statement)) return;
  const auto rows = fetchRows(run, statement, b);
  if (!rows) return;
  if (*rows != start.reference())
    return fault(
        run, "through the ARD: " + joined(*rows) + "; SQLBindCol: " + joined(start.reference()));
  run.pass("SQLSetDescField and SQLSetDescRec on the ARD fetch what SQLBindCol fetches: " +
           joined(*rows) + declinedNote(recordDeclined));
}

// An explicitly allocated descriptor, freed on every way out.
class AllocatedDescriptor {
 public:
  explicit AllocatedDescriptor(CheckRun& run) : run_(run) {
    SQLHDESC handle = SQL_NULL_HDESC;
    rc_ = run_.call("SQLAllocHandle(SQL_HANDLE_DESC)", SQL_HANDLE_DBC, run_.connection(),
                    [&] { return SQLAllocHandle(SQL_HANDLE_DESC, run_.connection(), &handle); });
    if (succeeded(rc_)) handle_ = handle;
  }
  ~AllocatedDescriptor() { free(); }
  AllocatedDescriptor(const AllocatedDescriptor&) = delete;
  AllocatedDescriptor& operator=(const AllocatedDescriptor&) = delete;

  SQLHDESC get() const { return handle_; }
  SQLRETURN allocation() const { return rc_; }
  SQLRETURN free() {
    if (handle_ == SQL_NULL_HDESC) return SQL_SUCCESS;
    const SQLHDESC handle = handle_;
    handle_ = SQL_NULL_HDESC;
    return run_.call("SQLFreeHandle(SQL_HANDLE_DESC)", SQL_HANDLE_DESC, SQL_NULL_HANDLE,
                     [&] { return SQLFreeHandle(SQL_HANDLE_DESC, handle); });
  }

 private:
  CheckRun& run_;
  SQLHDESC handle_ = SQL_NULL_HDESC;
  SQLRETURN rc_ = SQL_ERROR;
};

void explicitArd(CheckRun& run) {
  ArdStatement start(run);
  if (!start.ready()) return;
  CheckStatement& statement = start.statement();
  const SQLHDESC implicitArd = start.ard();
  AllocatedDescriptor desc(run);
  if (!succeeded(desc.allocation())) {
    if (declined(run))
      return run.unsupported("SQLAllocHandle(SQL_HANDLE_DESC): " + run.lastDescription());
    return fault(run, "SQLAllocHandle(SQL_HANDLE_DESC): " + run.lastDescription() +
                          (run.lastDiagnostics().empty()
                               ? " (an error without a record is no decline: HYC00 or IM001 is)"
                               : ""));
  }
  RowBuffers b;
  bool recordDeclined = false;
  if (!setRecord(run, desc.get(), "allocated", 1, SQL_C_SLONG, "SQL_C_SLONG", b.id, b.idIndicator,
                 recordDeclined) ||
      !setRecord(run, desc.get(), "allocated", 2, SQL_C_CHAR, "SQL_C_CHAR", b.name, b.nameIndicator,
                 recordDeclined) ||
      !setRecord(run, desc.get(), "allocated", 3, SQL_C_DOUBLE, "SQL_C_DOUBLE", b.amount,
                 b.amountIndicator, recordDeclined))
    return;
  if (!succeeded(statement.setPointer(SQL_ATTR_APP_ROW_DESC, "SQL_ATTR_APP_ROW_DESC", desc.get())))
    return fault(run, "SQLSetStmtAttr(SQL_ATTR_APP_ROW_DESC, allocated): " + run.lastDescription());
  const auto inUse = implicitDescriptor(run, statement, SQL_ATTR_APP_ROW_DESC, "ARD");
  if (!inUse) return;
  if (*inUse != desc.get())
    return fault(run,
                 "SQLGetStmtAttr(SQL_ATTR_APP_ROW_DESC) does not give the allocated "
                 "descriptor just set");
  if (!selectAll(run, statement)) return;
  const auto rows = fetchRows(run, statement, b);
  if (!rows) return;
  if (*rows != start.reference())
    return fault(run, "through the allocated ARD: " + joined(*rows) +
                          "; SQLBindCol: " + joined(start.reference()));
  // Freed, it leaves the statement its implicit ARD again.
  if (!succeeded(desc.free()))
    return fault(run, "SQLFreeHandle(SQL_HANDLE_DESC): " + run.lastDescription());
  const auto after = implicitDescriptor(run, statement, SQL_ATTR_APP_ROW_DESC, "ARD");
  if (!after) return;
  if (*after != implicitArd)
    return fault(run,
                 "after the allocated ARD was freed the statement's ARD is not its implicit "
                 "one again");
  run.pass("the allocated ARD fetches " + joined(*rows) +
           "; freed, the implicit ARD is the statement's again" + declinedNote(recordDeclined));
}

void copiedArd(CheckRun& run) {
  const DescTable table(run);
  if (!table.filled()) return;
  CheckStatement source(run);
  if (!source) return;
  RowBuffers b;
  if (!bindWithBindCol(run, source, b)) return;
  if (!selectAll(run, source)) return;
  const auto reference = fetchRows(run, source, b);
  if (!reference) return;
  if (*reference != expectedRows())
    return fault(run, "SQLBindCol fetched " + joined(*reference) + ", the table holds " +
                          joined(expectedRows()));
  CheckStatement target(run);
  if (!target) return;
  const auto from = implicitDescriptor(run, source, SQL_ATTR_APP_ROW_DESC, "ARD");
  if (!from) return;
  const auto to = implicitDescriptor(run, target, SQL_ATTR_APP_ROW_DESC, "other statement's ARD");
  if (!to) return;
  const SQLRETURN rc = run.call("SQLCopyDesc(ARD, other statement's ARD)", SQL_HANDLE_DESC, *to,
                                [&] { return SQLCopyDesc(*from, *to); });
  if (!succeeded(rc)) {
    if (declined(run)) return run.unsupported("SQLCopyDesc: " + run.lastDescription());
    return fault(run, "SQLCopyDesc: " + run.lastDescription());
  }
  if (!selectAll(run, target)) return;
  const auto rows = fetchRows(run, target, b);
  if (!rows) return;
  if (*rows != *reference)
    return fault(run,
                 "the copied ARD fetched " + joined(*rows) + "; the source: " + joined(*reference));
  run.pass("the copied ARD fetches " + joined(*rows));
}

void irdRefusesWrites(CheckRun& run) {
  SelectedTable selected(run);
  if (!selected.ready()) return;
  CheckStatement& statement = selected.statement();
  const auto ird = implicitDescriptor(run, statement, SQL_ATTR_IMP_ROW_DESC, "IRD");
  if (!ird) return;
  const auto ard = implicitDescriptor(run, statement, SQL_ATTR_APP_ROW_DESC, "ARD");
  if (!ard) return;
  GuardedBuffer value(sizeof(SQLINTEGER));
  GuardedBuffer indicator(sizeof(SQLLEN));
  // SQLSetDescField's page also gives HY091 for a field that is read-only, as every IRD field
  // but two is: either state refuses the write.
  const struct {
    const char* call;
    bool readOnlyStateToo;
    std::function<SQLRETURN()> make;
  } writes[] = {
      {"SQLSetDescField(IRD, 1, SQL_DESC_TYPE, SQL_INTEGER)", true,
       [&] {
         return SQLSetDescField(*ird, 1, SQL_DESC_TYPE, integer(SQL_INTEGER), SQL_IS_SMALLINT);
       }},
      {"SQLSetDescRec(IRD, 1, SQL_C_SLONG)", false,
       [&] {
         return SQLSetDescRec(*ird, 1, SQL_C_SLONG, 0, value.length(), 0, 0, value.data(),
                              static_cast<SQLLEN*>(indicator.data()),
                              static_cast<SQLLEN*>(indicator.data()));
       }},
      {"SQLCopyDesc(ARD, IRD)", false, [&] { return SQLCopyDesc(*ard, *ird); }},
  };
  Findings findings;
  std::vector<std::string> refused;
  int declines = 0;
  for (const auto& write : writes) {
    const SQLRETURN rc = run.call(write.call, SQL_HANDLE_DESC, *ird, write.make);
    if (rc == SQL_ERROR &&
        (hasState(run, "HY016") || (write.readOnlyStateToo && hasState(run, "HY091")))) {
      refused.push_back(write.call);
      continue;
    }
    if (rc == SQL_ERROR && declined(run)) {
      ++declines;
      continue;
    }
    findings.add(write.call + std::string(": ") + run.lastDescription());
  }
  if (value.overrun() != 0 || indicator.overrun() != 0)
    return fault(run, "the refused writes wrote past their buffers: " + value.overrunText() +
                          indicator.overrunText());
  if (!findings.empty()) return fault(run, findings.text() + ", not a refusal with HY016");
  if (refused.empty()) return run.unsupported("every descriptor function declined (IM001/HYC00)");
  run.pass("refused (HY016, or HY091 for a read-only field): " + std::to_string(refused.size()) +
           " writes" + (declines ? " (" + std::to_string(declines) + " declined)" : std::string()));
}

// --- SQLColAttribute against the real columns ------------------------------------------------

// The types a case applies to: the column as the driver describes it must be of them, or the
// case says nothing (a DBMS without DECIMAL describes the column as another type).
enum class Applies { always, numeric, decimal };

bool numericType(SQLLEN type) {
  switch (type) {
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
    case SQL_TINYINT:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return true;
  }
  return false;
}

// One field of one column and the values the reference allows it.
struct AttributeCase {
  SQLUSMALLINT column;
  SQLUSMALLINT field;
  const char* fieldName;
  bool textField;
  Applies applies;
  std::vector<SQLLEN> numbers;     // the values allowed (numeric field)
  std::vector<std::string> texts;  // the texts allowed (text field)
  const char* rule;
};

const std::vector<AttributeCase>& attributeCases() {
  static const std::vector<AttributeCase> cases{
      {1,
       SQL_DESC_NULLABLE,
       "SQL_DESC_NULLABLE",
       false,
       Applies::always,
       {SQL_NO_NULLS, SQL_NULLABLE_UNKNOWN},
       {},
       "a NOT NULL column: SQL_NO_NULLS (or SQL_NULLABLE_UNKNOWN)"},
      {1,
       SQL_DESC_UNSIGNED,
       "SQL_DESC_UNSIGNED",
       false,
       Applies::numeric,
       {SQL_FALSE},
       {},
       "an INTEGER is signed: SQL_FALSE"},
      {1,
       SQL_DESC_BASE_COLUMN_NAME,
       "SQL_DESC_BASE_COLUMN_NAME",
       true,
       Applies::always,
       {},
       {"id", ""},
       "the base column's name (empty from a driver the field does not apply to)"},
      {1,
       SQL_DESC_TABLE_NAME,
       "SQL_DESC_TABLE_NAME",
       true,
       Applies::always,
       {},
       {tableName, ""},
       "the table's name, or empty where it cannot be determined"},
      {1,
       SQL_DESC_LABEL,
       "SQL_DESC_LABEL",
       true,
       Applies::always,
       {},
       {"id"},
       "an unlabelled column's label is its name"},
      {1,
       SQL_DESC_UPDATABLE,
       "SQL_DESC_UPDATABLE",
       false,
       Applies::always,
       {SQL_ATTR_READONLY, SQL_ATTR_WRITE, SQL_ATTR_READWRITE_UNKNOWN},
       {},
       "one of SQL_ATTR_READONLY, SQL_ATTR_WRITE, SQL_ATTR_READWRITE_UNKNOWN"},
      {2,
       SQL_DESC_LENGTH,
       "SQL_DESC_LENGTH",
       false,
       Applies::always,
       {20},
       {},
       "a VARCHAR(20)'s length in characters, 20"},
      {2,
       SQL_DESC_OCTET_LENGTH,
       "SQL_DESC_OCTET_LENGTH",
       false,
       Applies::always,
       {20, 40, 60, 80},
       {},
       "a VARCHAR(20)'s maximum length in bytes: 20 characters of 1 to 4 bytes"},
      {2,
       SQL_DESC_NULLABLE,
       "SQL_DESC_NULLABLE",
       false,
       Applies::always,
       {SQL_NULLABLE, SQL_NULLABLE_UNKNOWN},
       {},
       "a nullable column: SQL_NULLABLE (or SQL_NULLABLE_UNKNOWN)"},
      {2,
       SQL_DESC_UNSIGNED,
       "SQL_DESC_UNSIGNED",
       false,
       Applies::always,
       {SQL_TRUE},
       {},
       "a column that is not numeric: SQL_TRUE"},
      {2,
       SQL_DESC_LABEL,
       "SQL_DESC_LABEL",
       true,
       Applies::always,
       {},
       {"label_name"},
       "the alias is the label"},
      {2,
       SQL_DESC_BASE_COLUMN_NAME,
       "SQL_DESC_BASE_COLUMN_NAME",
       true,
       Applies::always,
       {},
       {"name", ""},
       "an aliased column's base name is the column's, not the alias (or empty from a driver the "
       "field does not apply to)"},
      {3,
       SQL_DESC_PRECISION,
       "SQL_DESC_PRECISION",
       false,
       Applies::decimal,
       {10},
       {},
       "a DECIMAL(10,2)'s precision, 10"},
      {3,
       SQL_DESC_SCALE,
       "SQL_DESC_SCALE",
       false,
       Applies::decimal,
       {2},
       {},
       "a DECIMAL(10,2)'s scale, 2"},
      {3,
       SQL_DESC_UNSIGNED,
       "SQL_DESC_UNSIGNED",
       false,
       Applies::numeric,
       {SQL_FALSE},
       {},
       "a signed number: SQL_FALSE"},
      {5,
       SQL_DESC_BASE_COLUMN_NAME,
       "SQL_DESC_BASE_COLUMN_NAME",
       true,
       Applies::always,
       {},
       {""},
       "an expression has no base column: an empty string"},
      {5,
       SQL_DESC_LABEL,
       "SQL_DESC_LABEL",
       true,
       Applies::always,
       {},
       {"next_id"},
       "the alias is the label"},
      {5,
       SQL_DESC_UPDATABLE,
       "SQL_DESC_UPDATABLE",
       false,
       Applies::always,
       {SQL_ATTR_READONLY, SQL_ATTR_WRITE, SQL_ATTR_READWRITE_UNKNOWN},
       {},
       "an expression's updatability is the result set's to define: one of SQL_ATTR_READONLY, "
       "SQL_ATTR_WRITE, SQL_ATTR_READWRITE_UNKNOWN"},
  };
  return cases;
}

void colAttributeFields(CheckRun& run) {
  SelectedTable selected(run);
  if (!selected.ready()) return;
  CheckStatement& statement = selected.statement();
  Findings findings;
  std::size_t held = 0;
  for (const AttributeCase& c : attributeCases()) {
    const std::string where = "column " + std::to_string(c.column) + " " + c.fieldName;
    if (c.applies != Applies::always) {
      const auto described = describeColumn(run, statement.get(), c.column);
      if (!described) return;
      const bool decimal = described->type == SQL_DECIMAL || described->type == SQL_NUMERIC;
      if (c.applies == Applies::decimal ? !decimal : !numericType(described->type)) {
        run.note(where + ": left out, the column is described as type " +
                 std::to_string(described->type));
        continue;
      }
    }
    const Attribute got =
        colAttribute(run, statement.get(), c.column, c.field, c.fieldName, c.textField);
    if (run.decided()) return;
    if (!succeeded(got.rc)) {
      findings.add(where + ": " + got.description + " (" + c.rule + ")");
      continue;
    }
    bool allowed = false;
    std::string seen;
    if (c.textField) {
      for (const std::string& text : c.texts) allowed = allowed || got.text == text;
      seen = "\"" + got.text + "\"";
    } else {
      for (SQLLEN number : c.numbers) allowed = allowed || *got.number == number;
      seen = std::to_string(*got.number);
    }
    if (allowed)
      ++held;
    else
      findings.add(where + " " + seen + ": " + c.rule);
  }
  findings.decide(run, std::to_string(held) + " fields as the columns are");
}

void colAttributeShortBuffers(CheckRun& run) {
  SelectedTable selected(run);
  if (!selected.ready()) return;
  CheckStatement& statement = selected.statement();
  const struct {
    SQLUSMALLINT column;
    SQLUSMALLINT field;
    const char* name;
  } fields[] = {{2, SQL_DESC_LABEL, "SQL_DESC_LABEL"},
                {2, SQL_DESC_NAME, "SQL_DESC_NAME"},
                {2, SQL_DESC_TYPE_NAME, "SQL_DESC_TYPE_NAME"},
                {2, SQL_DESC_BASE_COLUMN_NAME, "SQL_DESC_BASE_COLUMN_NAME"},
                {1, SQL_DESC_TABLE_NAME, "SQL_DESC_TABLE_NAME"}};
  constexpr std::size_t shortSize = 4;
  Findings findings;
  std::size_t cut = 0;
  for (const auto& f : fields) {
    const std::string where = "column " + std::to_string(f.column) + " " + f.name;
    const Attribute whole = colAttribute(run, statement.get(), f.column, f.field, f.name, true);
    if (run.decided()) return;
    if (!succeeded(whole.rc) || whole.text.size() < shortSize) {
      run.note(where + ": nothing to cut (\"" + whole.text + "\")");
      continue;
    }
    const Attribute part =
        colAttribute(run, statement.get(), f.column, f.field, f.name, true, shortSize);
    if (part.rc != SQL_SUCCESS_WITH_INFO || !hasState(run, "01004")) {
      if (run.decided()) return;
      findings.add(where + " into " + std::to_string(shortSize) + " bytes: " + part.description +
                   ", not SQL_SUCCESS_WITH_INFO [01004]");
      continue;
    }
    if (run.decided()) return;
    findings.expect(part.text == whole.text.substr(0, shortSize - 1),
                    where + " cut to \"" + part.text + "\", not the first " +
                        std::to_string(shortSize - 1) + " bytes of \"" + whole.text + "\"");
    findings.expect(part.textLength == static_cast<SQLSMALLINT>(whole.text.size()),
                    where + " length " + std::to_string(part.textLength) +
                        " into the short buffer, the whole is " +
                        std::to_string(whole.text.size()) + " bytes");
    ++cut;
  }
  if (!findings.empty()) return fault(run, findings.text());
  if (cut == 0) return run.error("no string field was long enough to be cut");
  run.pass(std::to_string(cut) + " fields cut to 3 bytes and a terminator, 01004, whole length");
}

void describeColNullName(CheckRun& run) {
  SelectedTable selected(run);
  if (!selected.ready()) return;
  CheckStatement& statement = selected.statement();
  const auto described = describeColumn(run, statement.get(), 2);
  if (!described) return;
  SQLSMALLINT nameLength = -1, type = 0, digits = 0, nullable = 0;
  SQLULEN size = 0;
  const SQLRETURN rc =
      run.call("SQLDescribeCol(2, NULL name buffer)", SQL_HANDLE_STMT, statement.get(), [&] {
        return SQLDescribeCol(statement.get(), 2, nullptr, 0, &nameLength, &type, &size, &digits,
                              &nullable);
      });
  const std::string seen = run.lastDescription() + ", name length " + std::to_string(nameLength) +
                           ", type " + std::to_string(type);
  if (!succeeded(rc)) return fault(run, seen);
  if (nameLength != static_cast<SQLSMALLINT>(described->name.size()))
    return fault(run, seen + "; the name \"" + described->name + "\" has " +
                          std::to_string(described->name.size()) + " characters");
  if (type != described->type || size != described->size || nullable != described->nullable)
    return fault(run, seen + "; with a name buffer: type " + std::to_string(described->type) +
                          ", size " + std::to_string(described->size) + ", nullable " +
                          std::to_string(described->nullable));
  run.pass("name length " + std::to_string(nameLength) + " and the same description");
}

}  // namespace

CheckGroup descriptorsGroup() {
  return {
      "descriptors",
      "Descriptors and column attributes",
      {
          {"irdMatchesDescribeCol",
           "SQLGetDescField/SQLGetDescRec: the IRD of an executed statement has SQL_DESC_COUNT "
           "as SQLNumResultCols and a record a column whose name, type (a datetime's "
           "SQL_DESC_TYPE SQL_DATETIME with its subtype) and nullability are what SQLDescribeCol "
           "and SQLColAttribute give",
           claimsNoted<irdMatchesDescribeCol>},
          {"ardAfterBindCol",
           "SQLBindCol: sets the ARD's SQL_DESC_COUNT (the highest bound column) and each "
           "record's SQL_DESC_TYPE, SQL_DESC_CONCISE_TYPE, SQL_DESC_OCTET_LENGTH, "
           "SQL_DESC_DATA_PTR, SQL_DESC_INDICATOR_PTR and SQL_DESC_OCTET_LENGTH_PTR, as "
           "SQLGetDescField reads them back",
           claimsNoted<ardAfterBindCol>},
          {"apdIpdAfterBindParameter",
           "SQLBindParameter: sets the APD's C type, data and indicator pointers and the IPD's "
           "SQL type and SQL_DESC_PARAMETER_TYPE, SQL_DESC_COUNT of both the highest bound "
           "parameter, as SQLGetDescField reads them back",
           claimsNoted<apdIpdAfterBindParameter>},
          {"bindThroughArd",
           "SQLSetDescField/SQLSetDescRec: a column bound by setting the ARD's type, octet "
           "length, indicator and data pointers (SQL_DESC_DATA_PTR last) fetches the rows "
           "SQLBindCol fetches",
           claimsNoted<bindThroughArd>},
          {"explicitArd",
           "SQLAllocHandle(SQL_HANDLE_DESC): an allocated descriptor set as "
           "SQL_ATTR_APP_ROW_DESC is the statement's ARD (SQLGetStmtAttr gives it back) and "
           "fetches the rows SQLBindCol fetches; freed, the implicit ARD is the statement's again",
           claimsNoted<explicitArd>},
          {"copiedArd",
           "SQLCopyDesc: an ARD copied to another statement's ARD binds that statement's "
           "columns to the same buffers: it fetches the same rows",
           claimsNoted<copiedArd>},
          {"irdRefusesWrites",
           "SQLSetDescField/SQLSetDescRec/SQLCopyDesc: an IRD cannot be written (but for its "
           "status and rows-processed pointers): SQLSTATE HY016",
           claimsNoted<irdRefusesWrites>},
          {"colAttributeFields",
           "SQLColAttribute: SQL_DESC_LENGTH, OCTET_LENGTH, PRECISION, SCALE, NULLABLE, "
           "UNSIGNED, UPDATABLE, BASE_COLUMN_NAME, TABLE_NAME and LABEL describe the columns "
           "as they were created and selected",
           noClaims<colAttributeFields>},
          {"colAttributeShortBuffers",
           "SQLColAttribute: a string field longer than BufferLength is cut to BufferLength - 1 "
           "bytes and a terminator, with SQLSTATE 01004 and the whole length in bytes in "
           "*StringLengthPtr",
           noClaims<colAttributeShortBuffers>},
          {"describeColNullName",
           "SQLDescribeCol: with ColumnName NULL the call succeeds and *NameLengthPtr still has "
           "the name's whole length",
           noClaims<describeColNullName>},
      },
  };
}

}  // namespace kalvar::conformance
