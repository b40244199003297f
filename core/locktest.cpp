#include "core/locktest.h"

#include "core/messages.h"

namespace kalvar {

namespace {

template <typename... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
// Clang 14 deduces no aggregate's arguments by itself.
template <typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

std::string editorPrefix(int editor) { return std::to_string(editor); }

std::string stepText(const LockTestStep& step, LockTestWords words) {
  switch (step.kind) {
    case LockTestStep::creatingStatements:
      return words(lockCreatingStatements);
    case LockTestStep::selectingRow:
      return editorPrefix(step.editor) + words(lockSingleRowSelection) + step.table +
             words(lockWhere) + step.key + "=1";
    case LockTestStep::selectingAllRows:
      return editorPrefix(step.editor) + words(lockAllRowsSelection) + step.table;
    case LockTestStep::positioning:
      return editorPrefix(step.editor) + words(lockPositioning) + step.key + "=1";
    case LockTestStep::readingCursorNames:
      return words(lockCursorNames);
    case LockTestStep::changingRow:
      return editorPrefix(step.editor) + ": " + words(lockChangingRow);
    case LockTestStep::closing:
      return words(lockClosing);
    case LockTestStep::resetting:
      return words(lockResetting) + step.table;
  }
  return {};
}

std::string rowsText(long long rows, LockTestWords words) {
  return std::to_string(rows) + " " + words(rowsNoun(rows));
}

std::string updateText(const LockTestUpdate& update, LockTestWords words) {
  std::string line = editorPrefix(update.editor) + ": ";
  if (update.failed) return line + words(lockUpdateFailed) + update.driverMessage;
  if (update.rows == 1)
    line += words(msgRowChanged);
  else if (update.rows < 0)
    line += words(msgRowsChangedUnknown);
  else
    line += words(msgRowsChangedBefore) + rowsText(update.rows, words) + words(msgRowsChangedAfter);
  if (update.withInfo) line += " - " + update.driverMessage;
  return line;
}

// The pattern with %1 to %4 put in, each once, left to right; what is put in is not read again.
std::string filled(const std::string& pattern, const std::vector<std::string>& values) {
  std::string text;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char next = i + 1 < pattern.size() ? pattern[i + 1] : 0;
    const std::size_t index = static_cast<std::size_t>(next - '1');
    if (pattern[i] == '%' && next >= '1' && next <= '9' && index < values.size()) {
      text += values[index];
      ++i;
    } else {
      text += pattern[i];
    }
  }
  return text;
}

std::string keyList(const std::vector<std::string>& keys) {
  std::string text;
  for (const std::string& key : keys) text += (text.empty() ? "" : ", ") + key;
  return text;
}

// The outcome line and, after a blank, the verdict's sentence.
std::string withVerdict(std::string line, const std::optional<ConflictVerdict>& verdict,
                        LockTestWords words) {
  if (verdict) line += " " + conflictVerdictText(*verdict, words);
  return line;
}

std::string stoppedText(const LockTestStopped& stopped, LockTestWords words) {
  std::string line = words(lockStoppedAt) + stepText(stopped.step, words) + words(lockStoppedAfter);
  if (const auto& record = stopped.record)
    line += "[" + record->state + "] " + record->message + " (native " +
            std::to_string(record->nativeError) + ")";
  else
    line += stopped.returnCode + words(lockNoReason);
  return withVerdict(std::move(line), stopped.verdict, words);
}

std::string completedText(const LockTestCompleted& completed, LockTestWords words) {
  std::string deviations;
  for (std::size_t i = 0; i < completed.rowCounts.size(); ++i) {
    const long long rows = completed.rowCounts[i];
    if (rows == 1) continue;
    if (!deviations.empty()) deviations += words(lockAnd);
    deviations += rows < 0 ? words(lockCountUnknown) : rowsText(rows, words);
    deviations += words(lockUpdateNumber) + std::to_string(i + 1);
  }
  const std::string line =
      deviations.empty() ? words(lockCompleted) : words(lockCompletedDeviating) + deviations + ").";
  return withVerdict(line, completed.verdict, words);
}

}  // namespace

std::string ownWords(const char* text) { return text; }

std::string conflictVerdictText(const ConflictVerdict& verdict, LockTestWords words) {
  const std::vector<std::string> values{verdict.keyColumn, keyList(verdict.keys),
                                        std::to_string(verdict.accepted),
                                        std::to_string(verdict.rewritten)};
  const char* pattern = verdictPass;
  switch (verdict.reason) {
    case ConflictVerdict::onlyRowUnderCursor:
      pattern = verdictPass;
      break;
    case ConflictVerdict::notClaimed:
      pattern = verdictNotClaimed;
      break;
    case ConflictVerdict::claimedWithoutForUpdate:
      pattern = verdictClaimedWithoutForUpdate;
      break;
    case ConflictVerdict::othersChanged:
      pattern = verdictOthersChanged;
      break;
    case ConflictVerdict::refusedYetChanged:
      pattern = verdictRefusedYetChanged;
      break;
    case ConflictVerdict::rowUnderCursorUnchanged:
      pattern = verdictRowUnchanged;
      break;
    case ConflictVerdict::triggerCountDiffers:
      pattern = verdictTriggerCount;
      break;
  }
  return filled(words(pattern), values);
}

std::string lockTestLine(const LockTestEvent& event, LockTestWords words) {
  return std::visit(
      Overloaded{
          [&](const LockTestStep& step) { return stepText(step, words); },
          [&](const LockTestUpdate& update) { return updateText(update, words); },
          [&](const LockTestStopped& stopped) { return stoppedText(stopped, words); },
          [&](const LockTestCompleted& completed) { return completedText(completed, words); },
      },
      event.what);
}

// The memos of the Qt-free layers (the report's, the tests') show the program's own words.
void TMemo::appendLockTestLine(const LockTestEvent& event) { appendLine(lockTestLine(event)); }

}  // namespace kalvar
