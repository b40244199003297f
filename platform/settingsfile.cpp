#include "platform/settingsfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <vector>

#include "core/text.h"
#include "platform/filewrite.h"

namespace kalvar {

namespace {

struct Line {
  std::string text;    // without its line ending
  std::string ending;  // "\n", "\r\n" or empty for a last line without one
};

std::vector<Line> splitLines(const std::string& content) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    const std::size_t newline = content.find('\n', start);
    if (newline == std::string::npos) {
      lines.push_back({content.substr(start), ""});
      break;
    }
    std::size_t end = newline;
    if (end > start && content[end - 1] == '\r') --end;
    lines.push_back({content.substr(start, end - start), content.substr(end, newline + 1 - end)});
    start = newline + 1;
  }
  return lines;
}

// The section a line opens, or nullopt when it opens none.
std::optional<std::string_view> sectionName(std::string_view line) {
  line = blanksTrimmed(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  line.remove_prefix(1);
  return blanksTrimmed(line.substr(0, line.find(']')));
}

struct KeyLine {
  std::string_view key;
  std::string_view value;
};

std::optional<KeyLine> keyLine(std::string_view line) {
  const std::string_view content = blanksTrimmed(line);
  if (content.empty() || content.front() == ';') return std::nullopt;
  const auto equals = content.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return KeyLine{blanksTrimmed(content.substr(0, equals)),
                 blanksTrimmed(content.substr(equals + 1))};
}

// Where a key stands in the file: the first section of that name and, in it, the first line of
// that key and the last line that is not blank.
struct Place {
  std::optional<std::size_t> section;
  std::optional<std::size_t> key;
  std::size_t lastContent = 0;
};

Place find(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
  Place place;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (const auto name = sectionName(lines[i].text)) {
      if (place.section) break;
      if (equalsIgnoringCase(*name, section)) place.section = place.lastContent = i;
      continue;
    }
    if (!place.section) continue;
    if (!blanksTrimmed(lines[i].text).empty()) place.lastContent = i;
    if (!place.key)
      if (const auto entry = keyLine(lines[i].text); entry && equalsIgnoringCase(entry->key, key))
        place.key = i;
  }
  return place;
}

// The file's bytes; nullopt when there is no readable file (a folder in its place included),
// with the reason in error (ENOENT: no file at all).
std::optional<std::string> readFile(const std::string& path, int& error) {
  error = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return std::nullopt;
  }
  std::string content;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return content;
}

std::optional<std::string> readFile(const std::string& path) {
  int error;
  return readFile(path, error);
}

bool writeInPlace(const std::string& target, const std::string& content) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // An older file made readable by others is narrowed again: it holds passwords. A file of
  // another owner that we may write keeps its mode; fchmod fails there and that is fine.
  (void)::fchmod(fd, S_IRUSR | S_IWUSR);
  bool ok = !writeAll(fd, content);
  if (::close(fd) != 0) ok = false;
  return ok;
}

// Writes a new file beside the old one and renames it over, so that a write that fails half-way
// (a full disk) leaves the old file whole. The new file gets a name of its own each time: one
// left behind by a write that never finished (a crash before the rename) stands in no later
// write's way. Only where the folder takes no new files (a read-only folder holding a writable
// file) is the file written in place.
bool writeFile(const std::string& path, const std::string& content) {
  char resolved[PATH_MAX];
  const std::string target = ::realpath(path.c_str(), resolved) ? resolved : path;
  const std::optional<int> failure = replaceFileAtomically(target, content, S_IRUSR | S_IWUSR);
  if (!failure) return true;
  return (*failure == EACCES || *failure == EPERM) && writeInPlace(target, content);
}

}  // namespace

TSettingsFile::TSettingsFile(std::string path) : path_(std::move(path)) {}

std::string TSettingsFile::readString(std::string_view section, std::string_view key,
                                      std::string_view defaultValue) const {
  std::string_view value = defaultValue;
  const auto content = readFile(path_);
  std::vector<Line> lines;
  if (content) {
    lines = splitLines(*content);
    if (const Place place = find(lines, section, key); place.key)
      value = keyLine(lines[*place.key].text)->value;
  }
  const std::size_t length =
      completeUtf8Length(value.data(), std::min(value.size(), valueCapacity - 1));
  return std::string(value.substr(0, length));
}

void TSettingsFile::writeString(std::string_view section, std::string_view key,
                                std::string_view value) {
  // A file that exists but cannot be read is not overwritten: its other sections would be lost.
  int error = 0;
  const auto existing = readFile(path_, error);
  if (!existing && error != ENOENT) throw Exception("Unable to write to " + path_);
  const std::string content = existing.value_or(std::string());
  std::vector<Line> lines = splitLines(content);
  const std::string newline = content.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  const std::string entry = std::string(key) + "=" + std::string(value);
  const Place place = find(lines, section, key);
  if (place.key) {
    Line& line = lines[*place.key];
    // The key keeps the spelling and indentation the file gave it.
    const auto equals = line.text.find('=');
    line.text = line.text.substr(0, line.text.find_last_not_of(" \t", equals - 1) + 1) + "=" +
                std::string(value);
  } else if (place.section) {
    if (lines[place.lastContent].ending.empty()) lines[place.lastContent].ending = newline;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(place.lastContent) + 1,
                 Line{entry, newline});
  } else {
    if (!lines.empty() && lines.back().ending.empty()) lines.back().ending = newline;
    // Built in place: GCC 12 warns of an overlap in "[" + std::string(...) (-Wrestrict) at -O2.
    std::string header = "[";
    header += section;
    header += ']';
    lines.push_back({std::move(header), newline});
    lines.push_back({entry, newline});
  }
  std::string result;
  for (const Line& line : lines) result += line.text + line.ending;
  if (!writeFile(path_, result)) throw Exception("Unable to write to " + path_);
}

}  // namespace kalvar
