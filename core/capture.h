// The window's owner and memo where there is no window: what the communicator would show in its
// boxes and write into the duration log is kept for the caller to read (kalvar-report's timed
// steps and the operations checks run the window's communicator this way).
#pragma once

#include <string>
#include <vector>

#include "core/communicator.h"

namespace kalvar {

// There is nobody to ask for a completed connection string: the base's nullopt (no prompt)
// stands.
class CapturingOwner : public TOwnerWindow {
 public:
  void showDiagnostic(const DiagnosticRecord& record) override { records.push_back(record); }
  void showOdbcError(const std::string& text) override { texts.push_back(text); }
  bool empty() const { return records.empty() && texts.empty(); }
  void clear() {
    records.clear();
    texts.clear();
  }
  std::vector<DiagnosticRecord> records;  // the driver's
  std::vector<std::string> texts;         // the program's own
};

class CollectingMemo : public TMemo {
 public:
  void clearLines() override {
    lines.clear();
    facts.clear();
  }
  void appendLine(const std::string& line) override { lines.push_back(line); }
  // Kept as data too, for a caller that reads a fact by its SQLGetInfo type.
  void appendFact(const TDriverFact& fact) override {
    facts.push_back(fact);
    TMemo::appendFact(fact);
  }
  std::vector<std::string> lines;
  std::vector<TDriverFact> facts;
};

}  // namespace kalvar
