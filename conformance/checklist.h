// The battery's checks as Markdown, each with its rule: the list docs/kalvar-report.md holds,
// written from checkGroups() by kalvar-checklist so that it is never written twice.
#pragma once

#include <optional>
#include <string>

namespace kalvar::conformance {

// A section a group (its name and title), a table row a check: its id and its rule.
std::string checkListMarkdown();

// text with what stands between the list's two marker lines replaced by checkListMarkdown();
// nullopt when text lacks either marker.
std::optional<std::string> withCheckList(const std::string& text);

}  // namespace kalvar::conformance
