// docs/kalvar-report.md lists every check with its rule as the code has them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "conformance/check.h"
#include "conformance/checklist.h"

namespace kalvar::conformance {
namespace {

TEST(CheckList, TheDocumentListsEveryCheckAsTheCodeHasIt) {
  std::ifstream in(std::string(KALVAR_SOURCE_DIR) + "/docs/kalvar-report.md");
  std::stringstream text;
  text << in.rdbuf();
  ASSERT_TRUE(in) << "docs/kalvar-report.md cannot be read";
  const auto updated = withCheckList(text.str());
  ASSERT_TRUE(updated) << "docs/kalvar-report.md has no list markers";
  EXPECT_EQ(*updated, text.str())
      << "the list is not the code's: run build-test/app/kalvar-checklist docs/kalvar-report.md";
  // Each check by its id, with its rule.
  for (const CheckGroup& group : checkGroups())
    for (const Check& check : group.checks)
      EXPECT_NE(text.str().find("| `" + std::string(group.name) + "." + check.name + "` | "),
                std::string::npos)
          << group.name << "." << check.name;
}

}  // namespace
}  // namespace kalvar::conformance
