#include "core/connectionstring.h"

#include <algorithm>

#include "core/text.h"

namespace kalvar {

namespace {

// The value in braces, a "}" in it doubled so that it cannot end the braces early.
std::string braced(const std::string& value) {
  std::string result = "{";
  for (char c : value) {
    result += c;
    if (c == '}') result += '}';
  }
  return result + "}";
}

}  // namespace

bool isPasswordKeyword(std::string_view keyword) {
  const std::string_view name = blanksTrimmed(keyword);
  return equalsIgnoringCase(name, "PWD") || equalsIgnoringCase(name, "PASSWORD");
}

std::string connectionStringAttribute(const std::string& keyword, const std::string& value) {
  // A driver name stands in braces as ODBC writes it, whatever it holds.
  const bool needsBraces = value.find_first_of(";}") != std::string::npos ||
                           (!value.empty() && value.front() == '{') ||
                           equalsIgnoringCase(keyword, "DRIVER");
  return keyword + "=" + (needsBraces ? braced(value) : value);
}

std::vector<ConnectionAttribute> parseConnectionString(const std::string& text) {
  std::vector<ConnectionAttribute> attributes;
  std::size_t position = 0;
  while (position < text.size()) {
    const std::size_t begin = position;
    const std::size_t equals = text.find('=', position);
    const std::size_t semicolon = text.find(';', position);
    if (equals == std::string::npos || (semicolon != std::string::npos && semicolon < equals)) {
      // A fragment without "=": skip it like the driver manager does.
      if (semicolon == std::string::npos) break;
      position = semicolon + 1;
      continue;
    }
    const std::string_view keyword = std::string_view(text).substr(begin, equals - begin);
    ConnectionAttribute attribute{std::string(blanksTrimmed(keyword)), {}, begin, 0};
    std::size_t valueStart = equals + 1;
    while (valueStart < text.size() && text[valueStart] == ' ') ++valueStart;
    if (valueStart < text.size() && text[valueStart] == '{') {
      std::size_t i = valueStart + 1;
      for (; i < text.size(); ++i) {
        if (text[i] != '}') {
          attribute.value += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '}') {
          attribute.value += '}';
          ++i;
        } else {
          break;
        }
      }
      position = i < text.size() ? i + 1 : i;
      const std::size_t next = text.find(';', position);
      attribute.end = next == std::string::npos ? text.size() : next;
    } else {
      const std::size_t next = text.find(';', equals);
      attribute.end = next == std::string::npos ? text.size() : next;
      attribute.value = text.substr(equals + 1, attribute.end - equals - 1);
    }
    attributes.push_back(std::move(attribute));
    position = attributes.back().end + 1;
  }
  return attributes;
}

std::optional<std::string> connectionAttribute(const std::string& connectionString,
                                               const std::string& keyword) {
  for (const auto& attribute : parseConnectionString(connectionString))
    if (equalsIgnoringCase(attribute.keyword, keyword)) return attribute.value;
  return std::nullopt;
}

std::string withoutAttribute(const std::string& connectionString, const std::string& keyword) {
  std::string result;
  std::size_t copied = 0;
  for (const auto& attribute : parseConnectionString(connectionString)) {
    if (!equalsIgnoringCase(attribute.keyword, keyword)) continue;
    result.append(connectionString, copied, attribute.begin - copied);
    copied = std::min(attribute.end + 1, connectionString.size());
  }
  result.append(connectionString, copied, std::string::npos);
  // The last attribute went with the ";" before it.
  if (copied == connectionString.size() && !result.empty() && result.back() == ';' &&
      (connectionString.empty() || connectionString.back() != ';'))
    result.pop_back();
  return result;
}

std::string driverConnectionString(const std::string& driverName) {
  return connectionStringAttribute("Driver", driverName);
}

std::string maskPasswords(const std::string& connectionString) {
  std::string result;
  std::size_t copied = 0;
  for (const auto& attribute : parseConnectionString(connectionString)) {
    if (!isPasswordKeyword(attribute.keyword)) continue;
    const std::size_t valueStart = connectionString.find('=', attribute.begin) + 1;
    result.append(connectionString, copied, valueStart - copied);
    if (attribute.end > valueStart) result += "********";
    copied = attribute.end;
  }
  result.append(connectionString, copied, std::string::npos);
  return result;
}

bool namesDataSource(const std::string& connectionString) {
  for (const auto& attribute : parseConnectionString(connectionString)) {
    if (equalsIgnoringCase(attribute.keyword, "DRIVER")) return false;
    if (equalsIgnoringCase(attribute.keyword, "DSN"))
      return !blanksTrimmed(attribute.value).empty();
  }
  return false;
}

std::string keepDriverAttribute(const std::string& given, const std::string& completed) {
  // A string that named a data source gets its driver from there.
  if (connectionAttribute(completed, "DRIVER") || namesDataSource(given)) return completed;
  // Written anew rather than copied: a value with an unclosed brace would take in the whole
  // completed string behind it.
  if (const auto driver = connectionAttribute(given, "DRIVER"))
    return driverConnectionString(*driver) + ";" + completed;
  return completed;
}

std::string withDriverAttribute(const std::string& connectionString,
                                const std::string& driverName) {
  if (connectionAttribute(connectionString, "DRIVER") || namesDataSource(connectionString))
    return connectionString;
  const std::string driver = driverConnectionString(driverName);
  return connectionString.empty() ? driver : driver + ";" + connectionString;
}

}  // namespace kalvar
