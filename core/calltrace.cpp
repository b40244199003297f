#include "core/calltrace.h"

namespace kalvar {

namespace {

thread_local CallTrace* currentTrace = nullptr;

}  // namespace

bool CallTrace::sameRun(const CallRecord& last, const char* function,
                        std::string_view arguments) const {
  // Functions are literals: one name, one pointer, in all but a rare build that does not merge
  // them, where a name compare decides.
  return (last.function == function || std::string_view(last.function) == function) &&
         last.arguments == arguments;
}

void CallTrace::add(const char* function, std::string_view arguments, short returnCode,
                    std::vector<DiagnosticRecord> records) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (calls_.empty() || !sameRun(calls_.back(), function, arguments)) {
    if (calls_.size() == maxEntries) {
      ++dropped_;
      return;
    }
    calls_.push_back({function, std::string(arguments), 0, {}, {}});
  }
  CallRecord& run = calls_.back();
  ++run.count;
  bool seen = false;
  for (auto& [code, times] : run.returnCodes)
    if (code == returnCode) {
      ++times;
      seen = true;
      break;
    }
  if (!seen) run.returnCodes.emplace_back(returnCode, 1);
  for (DiagnosticRecord& record : records) run.records.push_back(std::move(record));
}

bool CallTrace::wantsRecords(const char* function, std::string_view arguments,
                             short returnCode) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (calls_.empty() || !sameRun(calls_.back(), function, arguments)) return true;
  for (const auto& [code, times] : calls_.back().returnCodes)
    if (code == returnCode) return times < recordedCallsPerRun;
  return true;
}

std::vector<CallRecord> CallTrace::calls() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

std::uint64_t CallTrace::droppedCalls() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return dropped_;
}

CallTraceScope::CallTraceScope(CallTrace* trace) noexcept : previous_(currentTrace) {
  currentTrace = trace;
}

CallTraceScope::~CallTraceScope() { currentTrace = previous_; }

CallTrace* CallTraceScope::current() noexcept { return currentTrace; }

}  // namespace kalvar
