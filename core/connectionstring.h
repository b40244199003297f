// ODBC connection strings: "keyword=value" attributes separated by ";", a value may stand in
// braces ("{...}", a "}" inside doubled) so that it can hold ";" and "=".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvar {

struct ConnectionAttribute {
  std::string keyword;  // as written, blanks around it trimmed
  std::string value;    // braces removed and "}}" undone
  std::size_t begin;    // the attribute's text in the string: [begin, end), without the ";"
  std::size_t end;
};

std::vector<ConnectionAttribute> parseConnectionString(const std::string& connectionString);

// Whether keyword, blanks around it ignored, names a password: PWD or PASSWORD.
bool isPasswordKeyword(std::string_view keyword);

// keyword=value, the value in braces when it holds ";" or "}" or starts with "{", or names the
// driver; a "}" in it doubled.
std::string connectionStringAttribute(const std::string& keyword, const std::string& value);

// The value of the first attribute named keyword (compared without regard to case).
std::optional<std::string> connectionAttribute(const std::string& connectionString,
                                               const std::string& keyword);

// The string without the attributes named keyword (compared without regard to case), each
// with the ";" that separated it from the next; everything else as written.
std::string withoutAttribute(const std::string& connectionString, const std::string& keyword);

// "Driver={" + name + "}", with any "}" of the name doubled so that the name cannot end the
// braces early and add attributes of its own.
std::string driverConnectionString(const std::string& driverName);

// The string with every password value (PWD, PASSWORD) replaced by asterisks, for display.
std::string maskPasswords(const std::string& connectionString);

// Whether the driver manager connects the string through a data source: unixODBC 2.3.11 takes
// whichever of DSN and DRIVER comes first, and only a DSN with a value names a data source.
// SQLite3 ODBC 0.9998 puts an empty "DSN=" into every string it completes, which names none.
bool namesDataSource(const std::string& connectionString);

// Some drivers hand back a completed string without the DRIVER attribute it was connected by
// (SQLite3 ODBC 0.9998 answers "DSN=;Database=..."), which then names no driver. Puts the
// given string's DRIVER attribute in front of such a completed string unless the given string
// named a data source; any other string comes back unchanged. Connecting with the result gives
// the result back.
std::string keepDriverAttribute(const std::string& given, const std::string& completed);

// A stored string that names neither a driver nor a data source, as earlier versions of this
// program stored after a reconnect (SQLite3 ODBC's "DSN=;Database=..."), with
// driverConnectionString(driverName) put in front; any other string comes back unchanged.
std::string withDriverAttribute(const std::string& connectionString, const std::string& driverName);

}  // namespace kalvar
