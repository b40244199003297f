// The settings file layer: private-profile reads and writes on a real file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/settingsfile.h"

namespace kalvar::test {
namespace {

// Each test gets a folder of its own for its Options.ini.
class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kalvar-settings-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  std::string path() const { return (folder / "Options.ini").string(); }
  void writeSettings(const std::string& content) const {
    std::ofstream(path(), std::ios::binary) << content;
  }
  std::optional<std::string> settings() const {
    std::ifstream in(path(), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::filesystem::path folder;
  unsigned mode() const {
    struct stat status {};
    return stat(path().c_str(), &status) == 0 ? status.st_mode & 0777 : 0;
  }
};

TEST_F(SettingsFile, ReadsTheRawValue) {
  struct Case {
    const char* name;
    std::optional<std::string> file;
    std::string expected;
  };
  const std::string cut(2047, 'x');
  const std::vector<Case> cases{
      {"plain", "[General]\nDriver=SQLite3\n", "SQLite3"},
      {"CRLF lines", "[General]\r\nDriver=SQLite3\r\nConnectionString=DSN=a\r\n", "SQLite3"},
      {"names in other case, blanks around", "[ general ]\n  DRIVER = SQLite3 \t\n", "SQLite3"},
      {"first occurrence wins", "[General]\nDriver=A\nDriver=B\n[general]\nDriver=C\n", "A"},
      {"only in its own section", "[Other]\nDriver=X\n[General]\nDriverX=Y\n", "default"},
      {"a comment is no key", "[General]\n;Driver=X\nDriver=Y\n", "Y"},
      {"no trailing newline, garbage around", "\x01\xff\xfe junk\n[General]\nnoise\nDriver=SQLite3",
       "SQLite3"},
      {"connection string kept whole", "[General]\nDriver=Driver={SQLite3};Database=a=b;x\n",
       "Driver={SQLite3};Database=a=b;x"},
      {"empty value", "[General]\nDriver=\n", ""},
      {"missing key", "[General]\nConnectionString=x\n", "default"},
      {"missing file", std::nullopt, "default"},
      {"empty file", "", "default"},
      {"no section at all", "Driver=SQLite3\n", "default"},
      {"longer than the buffer", "[General]\nDriver=" + std::string(3000, 'x') + "\n", cut},
      // The 2047th byte starts "č": the character is dropped rather than shown broken.
      {"cut inside a character", "[General]\nDriver=" + std::string(2046, 'x') + "čx\n",
       std::string(2046, 'x')},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(path());
    if (c.file) writeSettings(*c.file);
    EXPECT_EQ(TSettingsFile(path()).readString("General", "Driver", "default"), c.expected)
        << c.name;
  }
}

TEST_F(SettingsFile, WritesItsKeyAndLeavesEveryOtherLine) {
  struct Case {
    const char* name;
    std::optional<std::string> file;
    std::string expected;  // after General/ConnectionString := "DSN=new;PWD=x"
  };
  const std::vector<Case> cases{
      {"new file", std::nullopt, "[General]\nConnectionString=DSN=new;PWD=x\n"},
      {"replaces the value in place",
       "; comment\n[Other]\nA=1\n\n[General]\nDriver=SQLite3\nConnectionString=old\nB=2\n",
       "; comment\n[Other]\nA=1\n\n[General]\nDriver=SQLite3\nConnectionString=DSN=new;PWD=x\n"
       "B=2\n"},
      {"adds to the end of its section", "[General]\nDriver=SQLite3\n\n[Other]\nA=1\n",
       "[General]\nDriver=SQLite3\nConnectionString=DSN=new;PWD=x\n\n[Other]\nA=1\n"},
      {"names in other case", "[GENERAL]\n  connectionstring = old\n",
       "[GENERAL]\n  connectionstring=DSN=new;PWD=x\n"},
      {"first occurrence only", "[General]\nConnectionString=a\nConnectionString=b\n",
       "[General]\nConnectionString=DSN=new;PWD=x\nConnectionString=b\n"},
      {"CRLF kept", "[General]\r\nDriver=SQLite3\r\n",
       "[General]\r\nDriver=SQLite3\r\nConnectionString=DSN=new;PWD=x\r\n"},
      {"no trailing newline", "[General]\nDriver=SQLite3",
       "[General]\nDriver=SQLite3\nConnectionString=DSN=new;PWD=x\n"},
      {"section missing", "[Other]\nA=1",
       "[Other]\nA=1\n[General]\nConnectionString=DSN=new;PWD=x\n"},
      {"garbage kept", "\x01\xff\n[General]\nzzz\n",
       "\x01\xff\n[General]\nzzz\nConnectionString=DSN=new;PWD=x\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(path());
    if (c.file) writeSettings(*c.file);
    TSettingsFile file(path());
    file.writeString("General", "ConnectionString", "DSN=new;PWD=x");
    EXPECT_EQ(settings(), c.expected) << c.name;
    EXPECT_EQ(file.readString("general", "CONNECTIONSTRING", ""), "DSN=new;PWD=x") << c.name;
  }
}

TEST_F(SettingsFile, IsReadableByItsOwnerOnly) {
  TSettingsFile file(path());
  file.writeString("General", "Driver", "SQLite3");
  EXPECT_EQ(mode(), 0600u);
  // A file that others could read is narrowed by the next write.
  ASSERT_EQ(chmod(path().c_str(), 0644), 0);
  file.writeString("General", "Driver", "MariaDB Unicode");
  EXPECT_EQ(mode(), 0600u);
}

TEST_F(SettingsFile, FailedWriteRaisesWithThePath) {
  for (const std::string& target :
       {(folder / "missing" / "Options.ini").string(), folder.string()}) {
    TSettingsFile file(target);
    try {
      file.writeString("General", "Driver", "SQLite3");
      ADD_FAILURE() << "no exception for " << target;
    } catch (const Exception& e) {
      EXPECT_EQ(e.message(), "Unable to write to " + target);
    }
  }
}

// Runs body in a child process and fails the test when body returns false or the child dies.
void inChildProcess(const std::function<bool()>& prepare, const std::function<bool()>& body) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(!prepare() ? 2 : body() ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: the child could not be prepared";
}

// Runs body as an unprivileged user: as root (which reads and writes past every mode bit) in a
// child process that gives up its rights, as any other user directly. The test fails when body
// returns false. The folder is writable by its owner again afterwards.
void asUnprivilegedUser(const std::filesystem::path& folder, const std::function<bool()>& body) {
  if (geteuid() != 0) {
    EXPECT_TRUE(body());
    chmod(folder.c_str(), 0700);
    return;
  }
  constexpr uid_t nobody = 65534;
  ASSERT_EQ(chown(folder.c_str(), nobody, nobody), 0);
  inChildProcess([] { return setgid(nobody) == 0 && setuid(nobody) == 0; }, body);
}

// The file's folder, every name in it.
std::set<std::string> names(const std::filesystem::path& folder) {
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    found.insert(entry.path().filename().string());
  return found;
}

// What a write that never finished leaves beside the file: a writer killed half-way (by the
// signal of a file-size limit, as a crash would end it). Returns the new file's name and what it
// holds; nullopt when the writer left nothing or was not killed.
std::optional<std::pair<std::string, std::string>> leftoverOfAKilledWrite(
    const std::filesystem::path& folder, const std::string& path) {
  const std::set<std::string> before = names(folder);
  const pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    const rlimit noCore{0, 0};
    const rlimit limit{1024, 1024};
    setrlimit(RLIMIT_CORE, &noCore);
    signal(SIGXFSZ, SIG_DFL);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    try {
      TSettingsFile(path).writeString("General", "ConnectionString", std::string(4000, 'x'));
    } catch (...) {
    }
    _exit(1);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFSIGNALED(status) || WTERMSIG(status) != SIGXFSZ)
    return std::nullopt;
  std::vector<std::string> added;
  for (const std::string& name : names(folder))
    if (!before.count(name)) added.push_back(name);
  if (added.size() != 1) return std::nullopt;
  std::ifstream in(folder / added[0]);
  return std::pair(added[0], std::string(std::istreambuf_iterator<char>(in), {}));
}

// A write goes through a new file of its own name beside the old one, whatever an earlier write
// that never finished (a crash between write and rename) left there; when the write fails (here
// a file-size limit stands in for a full disk) the old file is left whole and the new one is
// removed.
TEST_F(SettingsFile, WritesThroughANewFileAndLeavesTheOldWholeOnFailure) {
  const std::string original = "[Mine]\nKeep=this\n[General]\nDriver=SQLite3\n";
  std::string leftover;
  std::string leftoverContent;
  for (const bool left : {false, true}) {
    SCOPED_TRACE(left ? "a file left beside it" : "nothing beside it");
    writeSettings(original);
    if (left) {
      const auto killed = leftoverOfAKilledWrite(folder, path());
      ASSERT_TRUE(killed) << "the killed write left no file of its own beside the old one";
      std::tie(leftover, leftoverContent) = *killed;
      ASSERT_FALSE(leftoverContent.empty());
      EXPECT_EQ(settings(), original);
    }
    const std::set<std::string> before = names(folder);
    struct stat status {};
    ASSERT_EQ(stat(path().c_str(), &status), 0);
    const ino_t oldFile = status.st_ino;

    inChildProcess(
        [] {
          signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
          const rlimit limit{1024, 1024};
          return setrlimit(RLIMIT_FSIZE, &limit) == 0;
        },
        [&] {
          try {
            TSettingsFile(path()).writeString("General", "ConnectionString",
                                              std::string(4000, 'x'));
            return false;
          } catch (const Exception& e) {
            return e.message() == "Unable to write to " + path();
          }
        });
    EXPECT_EQ(settings(), original);
    EXPECT_EQ(names(folder), before);

    TSettingsFile file(path());
    file.writeString("General", "Driver", "MariaDB Unicode");
    EXPECT_EQ(file.readString("General", "Driver", ""), "MariaDB Unicode");
    EXPECT_EQ(file.readString("Mine", "Keep", ""), "this");
    EXPECT_EQ(names(folder), before);
    ASSERT_EQ(stat(path().c_str(), &status), 0);
    EXPECT_NE(status.st_ino, oldFile) << "written in place";
    if (left) {
      std::ifstream in(folder / leftover);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), leftoverContent);
    }
  }
}

TEST_F(SettingsFile, UnreadableFileIsNotOverwritten) {
  const std::string original = "[Mine]\nKeep=this\n[General]\nDriver=SQLite3\n";
  asUnprivilegedUser(folder, [&] {
    std::ofstream(path()) << original;
    if (chmod(path().c_str(), 0200) != 0) return false;  // writable, not readable
    try {
      TSettingsFile(path()).writeString("General", "Driver", "MariaDB Unicode");
      return false;
    } catch (const Exception& e) {
      if (e.message() != "Unable to write to " + path()) return false;
    }
    chmod(path().c_str(), 0600);
    std::ifstream in(path());
    return std::string(std::istreambuf_iterator<char>(in), {}) == original;
  });
}

TEST_F(SettingsFile, ReadOnlyFolderAndReadOnlyFile) {
  asUnprivilegedUser(folder, [&] {
    // A writable file in a folder that takes no new files is written in place.
    std::ofstream(path()) << "[Mine]\nKeep=this\n";
    chmod(path().c_str(), 0600);
    if (chmod(folder.c_str(), 0500) != 0) return false;
    TSettingsFile file(path());
    file.writeString("General", "Driver", "SQLite3");
    if (file.readString("Mine", "Keep", "") != "this" ||
        file.readString("General", "Driver", "") != "SQLite3")
      return false;
    // A read-only file there cannot be written, and says so.
    chmod(path().c_str(), 0400);
    try {
      file.writeString("General", "Driver", "MariaDB Unicode");
      return false;
    } catch (const Exception& e) {
      if (e.message() != "Unable to write to " + path()) return false;
    }
    const bool kept = file.readString("General", "Driver", "") == "SQLite3";
    chmod(folder.c_str(), 0700);
    return kept;
  });
}

}  // namespace
}  // namespace kalvar::test
