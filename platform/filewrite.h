// Writing files whole: a reader sees the old file or the new one, never half of either, and the
// new one is on the disk, its name too, once the write has returned.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace kalvar {

// Writes every byte of data to fd, through short writes and EINTR. The errno on failure (ENOSPC
// for a write that took nothing).
std::optional<int> writeAll(int fd, std::string_view data);

// Replaces the file at path with data: a temporary file of its own name in the same folder,
// given mode, written, synced, renamed over path, and the folder synced after the rename. The
// errno on failure; the temporary file is then removed and path left as it was.
std::optional<int> replaceFileAtomically(const std::string& path, std::string_view data,
                                         mode_t mode);

// Where an output named by the user goes. A regular file (or none yet) is replaced whole; a path
// that exists and is no regular file (a device, a FIFO, a terminal, /dev/stdout) is written
// through, never replaced. A symbolic link is followed: its target is what is replaced, in the
// target's own folder, and the link stays.
struct OutputTarget {
  enum class Kind { file, stream };
  Kind kind = Kind::file;
  std::string path;      // the file to replace, or the path to open and write through
  std::string identity;  // the same for two names of one file: "dev:inode", or the path to make
};
// The target of path; the errno when it cannot be told (a folder that does not exist, a loop).
std::optional<OutputTarget> resolveOutput(const std::string& path, int& error);
// "dev:inode" of an open descriptor, as OutputTarget::identity gives it; empty when fstat fails.
std::string descriptorIdentity(int fd);

// Writes data to target: a file replaced atomically with mode, a stream opened and written
// through. The errno on failure.
std::optional<int> writeOutput(const OutputTarget& target, std::string_view data, mode_t mode);

// Whether the output could be written, found out without writing it: a file can be made in the
// target's folder, a stream is writable. The errno when not.
std::optional<int> probeOutput(const OutputTarget& target);

}  // namespace kalvar
