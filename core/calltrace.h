// The ODBC calls an operation made, for the log line that times it: what a driver developer asks
// for first when an answer looks wrong. A run of the same call (100000 executions of one
// prepared INSERT) is one entry with its count and the return codes seen, so that recording
// costs no allocation per call once the run has begun.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/communicator.h"

namespace kalvar {

struct CallRecord {
  const char* function = "";  // "SQLExecute"; always a literal
  std::string arguments;      // short: the SQL text cut, an attribute's name and value
  std::uint64_t count = 0;    // calls in the run
  // Each return code seen in the run, in the order first seen, with how often.
  std::vector<std::pair<short, std::uint64_t>> returnCodes;
  // The diagnostic records of the run's first calls of each return code (a few at most).
  std::vector<DiagnosticRecord> records;
};

class CallTrace {
 public:
  // Records of this many calls of a run are kept; the rest are counted only.
  static constexpr std::uint64_t recordedCallsPerRun = 3;
  // At most this many entries: an operation gone astray does not fill the memory.
  static constexpr std::size_t maxEntries = 2000;

  // Adds one call; a call like the last entry's (function and arguments) joins its run.
  // records is read only when wantsRecords() said yes.
  void add(const char* function, std::string_view arguments, short returnCode,
           std::vector<DiagnosticRecord> records = {});
  // Whether the records of a call like this one would be kept: false past the run's first
  // recordedCallsPerRun calls of that return code, so that a run failing on every call does
  // not read diagnostics on each, while the one call that fails in a long run keeps its own.
  bool wantsRecords(const char* function, std::string_view arguments, short returnCode) const;

  // A copy of the entries, safe while another thread adds.
  std::vector<CallRecord> calls() const;
  // Entries left out past maxEntries.
  std::uint64_t droppedCalls() const;

 private:
  bool sameRun(const CallRecord& last, const char* function, std::string_view arguments) const;

  mutable std::mutex mutex_;
  std::vector<CallRecord> calls_;
  std::uint64_t dropped_ = 0;
};

// The trace the calling thread's ODBC calls go to while one lives; none outside (the calls of a
// question, of the tests' own checks, of the bare benchmark are not recorded).
class CallTraceScope {
 public:
  explicit CallTraceScope(CallTrace* trace) noexcept;
  ~CallTraceScope();
  CallTraceScope(const CallTraceScope&) = delete;
  CallTraceScope& operator=(const CallTraceScope&) = delete;

  static CallTrace* current() noexcept;

 private:
  CallTrace* previous_;
};

}  // namespace kalvar
