#include "conformance/check.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kalvar::conformance {

const char* verdictWord(Verdict verdict) {
  switch (verdict) {
    case Verdict::pass:
      return "pass";
    case Verdict::fault:
      return "fault";
    case Verdict::unsupported:
      return "unsupported";
    case Verdict::error:
      return "error";
  }
  return "error";
}

std::optional<Verdict> verdictFromWord(const std::string& word) {
  for (Verdict v : {Verdict::pass, Verdict::fault, Verdict::unsupported, Verdict::error})
    if (word == verdictWord(v)) return v;
  return std::nullopt;
}

std::vector<Diagnostic> readDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
  std::vector<Diagnostic> records;
  if (handle == SQL_NULL_HANDLE) return records;
  for (SQLSMALLINT number = 1; number < 100; ++number) {
    // Guard zones after both buffers: a driver that writes past them must not change the
    // battery's own memory.
    GuardedBuffer state(6);
    SQLINTEGER nativeError = 0;
    GuardedBuffer message(1024);
    std::memset(state.data(), 0, state.size());
    std::memset(message.data(), 0, message.size());
    SQLSMALLINT length = 0;
    const SQLRETURN rc = SQLGetDiagRec(
        handleType, handle, number, static_cast<SQLCHAR*>(state.data()), &nativeError,
        static_cast<SQLCHAR*>(message.data()), static_cast<SQLSMALLINT>(message.length()), &length);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
    const auto text = [](const GuardedBuffer& buffer) {
      const std::optional<std::size_t> end = buffer.terminator();
      return std::string(reinterpret_cast<const char*>(buffer.bytes()), end ? *end : buffer.size());
    };
    records.push_back({text(state), nativeError, text(message)});
  }
  return records;
}

std::string describe(SQLRETURN rc, const std::vector<Diagnostic>& records) {
  std::string text = returnCodeName(rc);
  if (records.empty()) {
    if (rc != SQL_SUCCESS && rc != SQL_NO_DATA) text += ", the driver left no diagnostic record";
    return text;
  }
  for (const Diagnostic& record : records) {
    text += " [" + record.state + "] " + record.message;
    if (record.nativeError != 0) text += " (native " + std::to_string(record.nativeError) + ")";
  }
  return text;
}

CheckRun::CheckRun(CheckResult& result, SQLHENV environment, SQLHDBC connection, Announce announce)
    : result_(result),
      environment_(environment),
      connection_(connection),
      announce_(std::move(announce)) {}

SQLRETURN CheckRun::call(const std::string& text, SQLSMALLINT handleType, SQLHANDLE handle,
                         const std::function<SQLRETURN()>& make) {
  if (announce_) announce_(text);
  lastReturn_ = make();
  lastDiagnostics_ = readDiagnostics(handleType, handle);
  result_.calls.push_back(text + " -> " + describe(lastReturn_, lastDiagnostics_));
  return lastReturn_;
}

std::string CheckRun::lastState() const {
  return lastDiagnostics_.empty() ? std::string() : lastDiagnostics_.front().state;
}

std::string CheckRun::lastDescription() const { return describe(lastReturn_, lastDiagnostics_); }

void CheckRun::note(const std::string& line) { result_.calls.push_back(line); }

void CheckRun::decide(Verdict verdict, const std::string& evidence) {
  if (decided_) return;
  decided_ = true;
  result_.verdict = verdict;
  result_.evidence = evidence;
}

void CheckRun::pass(const std::string& evidence) { decide(Verdict::pass, evidence); }
void CheckRun::fault(const std::string& evidence) { decide(Verdict::fault, evidence); }
void CheckRun::faultOfDriverManager(const std::string& evidence) {
  if (decided_) return;
  decide(Verdict::fault, evidence);
  result_.layer = Layer::driverManager;
}
void CheckRun::unsupported(const std::string& evidence) { decide(Verdict::unsupported, evidence); }
void CheckRun::error(const std::string& why) { decide(Verdict::error, why); }

GuardedBuffer::GuardedBuffer(std::size_t size, std::size_t guard)
    : size_(size), bytes_(size + guard, marker) {}

void GuardedBuffer::reset() { std::fill(bytes_.begin(), bytes_.end(), marker); }

std::size_t GuardedBuffer::overrun() const {
  for (std::size_t i = bytes_.size(); i > size_; --i)
    if (bytes_[i - 1] != marker) return i - size_;
  return 0;
}

std::string GuardedBuffer::overrunText() const {
  const std::size_t past = overrun();
  if (past == 0) return {};
  return "wrote " + std::to_string(past) + " byte" + (past == 1 ? "" : "s") +
         " past the buffer of " + std::to_string(size_);
}

std::optional<std::size_t> GuardedBuffer::terminator(std::size_t unitSize) const {
  for (std::size_t offset = 0; offset + unitSize <= size_; offset += unitSize) {
    bool zero = true;
    for (std::size_t k = 0; k < unitSize; ++k) zero = zero && bytes_[offset + k] == 0;
    if (zero) return offset / unitSize;
  }
  return std::nullopt;
}

bool GuardedArray::untouched(std::size_t i) const {
  const unsigned char* first = bytes() + i * elementSize_;
  return std::all_of(first, first + elementSize_, [](unsigned char b) { return b == marker; });
}

}  // namespace kalvar::conformance
