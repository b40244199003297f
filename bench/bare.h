// The test-table operations written as bare ODBC calls: the same statements, bindings and
// commits in the same order as the communicator's, with nothing around them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "odbc/odbchandle.h"

namespace kalvar::bench {

// One connection with one statement, as the communicator keeps them.
struct BareConnection {
  OdbcHandle env{SQL_HANDLE_ENV};
  OdbcHandle dbc{SQL_HANDLE_DBC};
  OdbcHandle stmt{SQL_HANDLE_STMT};
  bool open(const std::string& connectionString);
  ~BareConnection();
};

bool bareCreateTables(BareConnection& connection);
bool bareDropTables(BareConnection& connection);
bool bareGenerateData(BareConnection& connection);
bool bareClearData(BareConnection& connection);
// The fill through parameter arrays: the statements, array bindings, attributes and commits of
// generateDataInArrays in the same order.
bool bareGenerateDataInArrays(BareConnection& connection, std::uint32_t paramsetSize);

// The grid's reading of accounts: the rows a viewer visits, in order, each row's five cells as
// text (the row number and the four columns).
std::vector<int> browsedRows(int records);
// Where both sides put the cell texts, so that neither's work can be optimised away.
std::vector<std::string>& cellSink();
bool bareBrowseAccounts(BareConnection& connection);
// The grid scrolled from the top to the bottom (to lastRow, when given): every row once, in
// order, each row's five cells as text.
bool bareScrollAccounts(BareConnection& connection, int lastRow = 0);

}  // namespace kalvar::bench
