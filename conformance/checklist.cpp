#include "conformance/checklist.h"

#include "conformance/check.h"

namespace kalvar::conformance {

namespace {

constexpr const char* beginMarker =
    "<!-- The list below is written from the code by kalvar-checklist; do not edit it. -->\n";
constexpr const char* endMarker = "<!-- End of the list of checks. -->\n";

// A table cell: a "|" would end it.
std::string cell(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '|') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

std::string checkListMarkdown() {
  std::string text;
  for (const CheckGroup& group : checkGroups()) {
    text += "\n### " + std::string(group.name) + ": " + group.title + "\n\n";
    text += "| Check | Rule |\n|---|---|\n";
    for (const Check& check : group.checks)
      text +=
          "| `" + std::string(group.name) + "." + check.name + "` | " + cell(check.rule) + " |\n";
  }
  return text + "\n";
}

std::optional<std::string> withCheckList(const std::string& text) {
  const std::size_t begin = text.find(beginMarker);
  if (begin == std::string::npos) return std::nullopt;
  const std::size_t listStart = begin + std::char_traits<char>::length(beginMarker);
  const std::size_t end = text.find(endMarker, listStart);
  if (end == std::string::npos) return std::nullopt;
  return text.substr(0, listStart) + checkListMarkdown() + text.substr(end);
}

}  // namespace kalvar::conformance
