#include "platform/filewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

namespace kalvar {

namespace {

std::string folderOf(const std::string& path) {
  const std::filesystem::path whole(path);
  return whole.has_parent_path() ? whole.parent_path().string() : std::string(".");
}

std::string temporaryBeside(const std::string& path) {
  return folderOf(path) + "/." + std::filesystem::path(path).filename().string() + ".XXXXXX";
}

std::string identityOf(const struct stat& status) {
  return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

// A folder of /proc holds the links of open descriptors (/dev/stdout leads there): what they
// lead to is written through, never replaced.
bool inProc(const std::string& folder) { return folder.starts_with("/proc/"); }

}  // namespace

std::optional<int> writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return ENOSPC;
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

std::optional<int> replaceFileAtomically(const std::string& path, std::string_view data,
                                         mode_t mode) {
  std::string temporary = temporaryBeside(path);
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  std::optional<int> failure;
  if (::fchmod(fd, mode) != 0) failure = errno;
  if (!failure) failure = writeAll(fd, data);
  if (!failure && ::fsync(fd) != 0) failure = errno;
  if (::close(fd) != 0 && !failure) failure = errno;
  if (!failure && ::rename(temporary.c_str(), path.c_str()) != 0) failure = errno;
  if (failure) {
    ::unlink(temporary.c_str());
    return failure;
  }
  // The new name is on the disk only once its folder is synced. A file system that cannot sync a
  // folder says EINVAL; there the rename is as durable as it gets.
  const int folder = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return errno;
  if (::fsync(folder) != 0 && errno != EINVAL) failure = errno;
  ::close(folder);
  return failure;
}

std::optional<OutputTarget> resolveOutput(const std::string& path, int& error) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    const std::string name = std::filesystem::path(current).filename().string();
    if (name.empty() || name == "." || name == "..") {
      error = EISDIR;
      return std::nullopt;
    }
    char resolved[PATH_MAX];
    if (!::realpath(folderOf(current).c_str(), resolved)) {
      error = errno;
      return std::nullopt;
    }
    const std::string folder = resolved;
    const std::string whole = (folder == "/" ? std::string() : folder) + "/" + name;
    struct stat status {};
    if (::lstat(whole.c_str(), &status) != 0) {
      if (errno != ENOENT) {
        error = errno;
        return std::nullopt;
      }
      return OutputTarget{OutputTarget::Kind::file, whole, whole};
    }
    if (S_ISLNK(status.st_mode) && !inProc(folder)) {
      char target[PATH_MAX];
      const ssize_t length = ::readlink(whole.c_str(), target, sizeof target - 1);
      if (length < 0) {
        error = errno;
        return std::nullopt;
      }
      target[length] = 0;
      current = target[0] == '/' ? std::string(target) : folder + "/" + target;
      continue;
    }
    if (::stat(whole.c_str(), &status) != 0) {
      error = errno;
      return std::nullopt;
    }
    if (S_ISDIR(status.st_mode)) {
      error = EISDIR;
      return std::nullopt;
    }
    const bool replaced = S_ISREG(status.st_mode) && !inProc(folder);
    return OutputTarget{replaced ? OutputTarget::Kind::file : OutputTarget::Kind::stream, whole,
                        identityOf(status)};
  }
  error = ELOOP;
  return std::nullopt;
}

std::string descriptorIdentity(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 ? identityOf(status) : std::string();
}

std::optional<int> writeOutput(const OutputTarget& target, std::string_view data, mode_t mode) {
  if (target.kind == OutputTarget::Kind::file)
    return replaceFileAtomically(target.path, data, mode);
  const int fd = ::open(target.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno;
  // A regular file reached through a descriptor's link is written from its start, as a shell's
  // ">" would.
  struct stat status {};
  std::optional<int> failure;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && ::ftruncate(fd, 0) != 0)
    failure = errno;
  if (!failure) failure = writeAll(fd, data);
  if (::close(fd) != 0 && !failure) failure = errno;
  return failure;
}

std::optional<int> probeOutput(const OutputTarget& target) {
  if (target.kind == OutputTarget::Kind::stream)
    return ::access(target.path.c_str(), W_OK) == 0 ? std::nullopt : std::optional<int>(errno);
  std::string temporary = temporaryBeside(target.path);
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  ::close(fd);
  ::unlink(temporary.c_str());
  return std::nullopt;
}

}  // namespace kalvar
