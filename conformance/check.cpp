#include "conformance/check.h"

#include <algorithm>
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

const char* layerWord(Layer layer) {
  return layer == Layer::driverManager ? "driver manager" : "driver";
}

std::optional<Layer> layerFromWord(const std::string& word) {
  for (Layer layer : {Layer::driver, Layer::driverManager})
    if (word == layerWord(layer)) return layer;
  return std::nullopt;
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

bool isLostConnection(const std::string& state) {
  return state == "08S01" || state == "08003" || state == "08007" || state == "HYT00" ||
         state == "HYT01";
}

bool isLockWait(const Diagnostic& record) {
  if (record.state == "55P03" || record.state == "40P01" || record.state == "40001") return true;
  const auto mentions = [&](const char* word) {
    return record.message.find(word) != std::string::npos;
  };
  // MariaDB's lock wait timeout and deadlock come as HY000 with their native numbers.
  if (record.nativeError == 1205 || record.nativeError == 1213) return true;
  // SQLITE_BUSY and SQLITE_LOCKED, which the driver gives as HY000.
  return (record.nativeError == 5 || record.nativeError == 6) && mentions("locked");
}

std::string callLine(const CallRecord& record) {
  if (record.note) return record.text;
  if (!record.returnCode) return record.text + " -> (no answer)";
  return record.text + " -> " + describe(*record.returnCode, record.diagnostics);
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
  record({text, false, lastReturn_, lastDiagnostics_});
  if (lastReturn_ != SQL_SUCCESS) troubleIn(text, lastDiagnostics_, lastDescription());
  return lastReturn_;
}

bool CheckRun::troubleIn(const std::string& where, const std::vector<Diagnostic>& records,
                         const std::string& description) {
  for (const Diagnostic& record : records) {
    if (isLostConnection(record.state)) {
      environmentTrouble(where, "the connection was lost: " + description);
      return true;
    }
    if (lockWaitsAreOthers_ && isLockWait(record)) {
      environmentTrouble(where, "a lock held by another session: " + description);
      return true;
    }
  }
  return false;
}

void CheckRun::environmentTrouble(const std::string& where, const std::string& why) {
  if (!trouble_.empty()) return;
  trouble_ = why + " (in " + where.substr(0, where.find('(')) + ")";
  note("not the driver's doing: " + trouble_);
}

std::string CheckRun::lastState() const {
  return lastDiagnostics_.empty() ? std::string() : lastDiagnostics_.front().state;
}

std::string CheckRun::lastDescription() const { return describe(lastReturn_, lastDiagnostics_); }

void CheckRun::note(const std::string& line) { record({line, true, std::nullopt, {}}); }

void CheckRun::record(CallRecord entry) {
  result_.calls.push_back(std::move(entry));
  if (recorded_) recorded_(result_.calls.back());
}

void CheckRun::decide(Verdict verdict, const std::string& evidence) {
  if (decided_) return;
  decided_ = true;
  // What the check saw after the link went may be the link's doing: not a finding.
  if (!trouble_.empty() && (verdict == Verdict::fault || verdict == Verdict::unsupported)) {
    result_.verdict = Verdict::error;
    result_.evidence = "could not judge the driver, " + trouble_ + "; it then saw: " + evidence;
    return;
  }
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
