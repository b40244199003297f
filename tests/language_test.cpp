// The Qt-free programs' language: which environment asks for English, and the English texts
// taken from the window's translation file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/language.h"
#include "core/messages.h"

namespace kalvar {
namespace {

TEST(Language, EnglishNames) {
  for (const char* name : {"en", "en_GB", "en_US.UTF-8", "en-US", "en@shaw"})
    EXPECT_TRUE(isEnglishName(name)) << name;
  for (const char* name : {"", "C", "C.UTF-8", "POSIX", "cs_CZ.UTF-8", "eo", "eng", "de_DE"})
    EXPECT_FALSE(isEnglishName(name)) << name;
}

// Sets the four variables for its lifetime and puts back what was there.
class Environment {
 public:
  explicit Environment(const std::vector<std::optional<std::string>>& values) {
    for (std::size_t i = 0; i < std::size(names_); ++i) {
      const char* old = std::getenv(names_[i]);
      saved_.push_back(old ? std::optional<std::string>(old) : std::nullopt);
      set(names_[i], values[i]);
    }
  }
  ~Environment() {
    for (std::size_t i = 0; i < std::size(names_); ++i) set(names_[i], saved_[i]);
  }

 private:
  static void set(const char* name, const std::optional<std::string>& value) {
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  static constexpr const char* names_[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::optional<std::string>> saved_;
};

TEST(Language, TheFirstLanguageTheEnvironmentNames) {
  using V = std::optional<std::string>;
  struct Case {
    V language, all, messages, lang;
    std::string expected;
    bool english;
  };
  const std::vector<Case> cases{
      {{}, {}, {}, {}, "", false},
      {{}, {}, {}, "en_US.UTF-8", "en_US.UTF-8", true},
      {{}, {}, {}, "cs_CZ.UTF-8", "cs_CZ.UTF-8", false},
      {"en_GB:cs", {}, {}, "cs_CZ.UTF-8", "en_GB", true},
      {"cs:en", {}, {}, "en_US.UTF-8", "cs", false},
      {"", {}, {}, "en_US.UTF-8", "en_US.UTF-8", true},
      {{}, "C.UTF-8", "en_US.UTF-8", "en_US.UTF-8", "C.UTF-8", false},
      {{}, "", "en_GB.UTF-8", "cs_CZ.UTF-8", "en_GB.UTF-8", true},
  };
  for (const Case& c : cases) {
    Environment environment({c.language, c.all, c.messages, c.lang});
    EXPECT_EQ(desktopLanguage(), c.expected);
    EXPECT_EQ(desktopIsEnglish(), c.english) << c.expected;
  }
}

// The report speaks English where a CI machine runs it, under the C or POSIX locale, and Czech
// on a Czech desktop only.
TEST(Language, TheReportIsEnglishUnderTheCLocale) {
  using V = std::optional<std::string>;
  struct Case {
    V language, all, lang;
    bool english;
  };
  const std::vector<Case> cases{
      {{}, {}, {}, true},
      {{}, {}, "C", true},
      {{}, {}, "C.UTF-8", true},
      {{}, "POSIX", "cs_CZ.UTF-8", true},
      {{}, {}, "en_US.UTF-8", true},
      {{}, {}, "cs_CZ.UTF-8", false},
      {"cs", {}, "C.UTF-8", false},
      {{}, {}, "de_DE.UTF-8", false},
      {{}, {}, "Czech", false},
  };
  for (const Case& c : cases) {
    Environment environment({c.language, c.all, {}, c.lang});
    EXPECT_EQ(reportIsEnglish(), c.english) << desktopLanguage();
  }
}

// The English names come from the window's translation file: every operation has one.
TEST(Language, EveryOperationHasItsEnglishName) {
  EXPECT_EQ(englishText(opConnect), "Connecting to the data source");
  EXPECT_EQ(englishText(msgTablesCreated), "The test tables have been created.");
  for (const char* operation :
       {opConnect, opDisconnect, opCanCreateTables, opCanDropTables, opIsReadOnly, opCreateTables,
        opDropTables, opTablesExist, opGenerateData, opClearData, opDataExist, opRecordLockTest,
        opReportErrors, opPrepareTableForBrowsing, opGetCellData, opUnprepareTableForBrowsing,
        opGetInfo, opGenerateDataInArrays}) {
    const std::string_view english = englishText(operation);
    EXPECT_NE(english, operation);
    EXPECT_FALSE(english.empty()) << operation;
  }
  EXPECT_EQ(englishText("Verze DBMS produktu"), "Version of the DBMS product");
  EXPECT_EQ(englishText("no such text"), "no such text");
}

}  // namespace
}  // namespace kalvar
