// ODBC connection strings: "keyword=value" attributes separated by ";", a value may stand in
// braces ("{...}", a "}" inside doubled) so that it can hold ";" and "=".
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kalvar {

struct ConnectionAttribute {
  std::string keyword;  // as written, blanks around it trimmed
  std::string value;    // braces removed and "}}" undone
  std::size_t begin;    // the attribute's text in the string: [begin, end), without the ";"
  std::size_t end;
};

std::vector<ConnectionAttribute> parseConnectionString(const std::string& connectionString);

// The value of the first attribute named keyword (compared without regard to case).
std::optional<std::string> connectionAttribute(const std::string& connectionString,
                                               const std::string& keyword);

// "Driver={" + name + "}", with any "}" of the name doubled so that the name cannot end the
// braces early and add attributes of its own.
std::string driverConnectionString(const std::string& driverName);

// The string with every password value (PWD, PASSWORD) replaced by asterisks, for display.
std::string maskPasswords(const std::string& connectionString);

// Some drivers hand back a completed string without the DRIVER attribute it was connected by
// (SQLite3 ODBC 0.9998 answers "DSN=;Database=..."), which then names no driver. Puts the
// given string's DRIVER attribute in front of such a completed string; any other string comes
// back unchanged.
std::string keepDriverAttribute(const std::string& given, const std::string& completed);

}  // namespace kalvar
