// The battery holds every function of the reference's function conformance table: each is named
// by the rule of at least one check, so that a report says where each function is judged.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "conformance/check.h"
#include "conformance/checksteps.h"

namespace kalvar::conformance {
namespace {

// Whether text names function as a word: "SQLFetch" is not named by "SQLFetchScroll".
bool names(const std::string& text, const std::string& function) {
  for (std::size_t at = text.find(function); at != std::string::npos;
       at = text.find(function, at + 1)) {
    const std::size_t end = at + function.size();
    const bool wordEnds =
        end == text.size() || !std::isalnum(static_cast<unsigned char>(text[end]));
    const bool wordStarts = at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]));
    if (wordStarts && wordEnds) return true;
  }
  return false;
}

TEST(ClaimsKept, EveryFunctionOfTheConformanceTableIsNamedByARule) {
  // The table as the reference has it: 49 Core functions, 7 of Level 1, 4 of Level 2.
  std::size_t core = 0, level1 = 0, level2 = 0;
  for (const ConformanceFunction& function : functionConformanceTable())
    (function.level == InterfaceLevel::core     ? core
     : function.level == InterfaceLevel::level1 ? level1
                                                : level2)++;
  ASSERT_EQ(core, 49u);
  ASSERT_EQ(level1, 7u);
  ASSERT_EQ(level2, 4u);
  std::vector<std::string> unnamed;
  for (const ConformanceFunction& function : functionConformanceTable()) {
    bool named = false;
    for (const CheckGroup& group : checkGroups())
      for (const Check& check : group.checks) named = named || names(check.rule, function.name);
    if (!named) unnamed.push_back(function.name);
  }
  std::string list;
  for (const std::string& name : unnamed) list += (list.empty() ? "" : ", ") + name;
  EXPECT_TRUE(unnamed.empty()) << "named by no check's rule: " << list;
}

}  // namespace
}  // namespace kalvar::conformance
