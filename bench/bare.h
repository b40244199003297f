// The test-table operations written as bare ODBC calls: the same statements, bindings and
// commits in the same order as the communicator's, with nothing around them.
#pragma once

#include <string>

#include "odbchandle.h"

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

}  // namespace kalvar::bench
