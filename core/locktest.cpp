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

std::string editorOf(int editor) { return std::to_string(editor); }

std::string stepText(const LockTestStep& step, LockTestWords words) {
  const std::string editor = editorOf(step.editor);
  switch (step.kind) {
    case LockTestStep::creatingStatements:
      return words(lockCreatingStatements);
    case LockTestStep::selectingRow:
      return filled(words(lockSingleRowSelection), {editor, step.table, step.key});
    case LockTestStep::selectingAllRows:
      return filled(words(lockAllRowsSelection), {editor, step.table});
    case LockTestStep::positioning:
      return filled(words(lockPositioning), {editor, step.key});
    case LockTestStep::readingCursorNames:
      return words(lockCursorNames);
    case LockTestStep::changingRow:
      return filled(words(lockChangingRow), {editor});
    case LockTestStep::closing:
      return words(lockClosing);
    case LockTestStep::resetting:
      return filled(words(lockResetting), {step.table});
  }
  return {};
}

std::string rowsText(long long rows, LockTestWords words) {
  return std::to_string(rows) + " " + words(rowsNoun(rows));
}

std::string updateText(const LockTestUpdate& update, LockTestWords words) {
  const std::string editor = editorOf(update.editor);
  if (update.failed) return filled(words(lockUpdateFailed), {editor, update.driverMessage});
  std::string line = update.rows == 1 ? filled(words(msgRowChanged), {editor})
                     : update.rows < 0
                         ? filled(words(msgRowsChangedUnknown), {editor})
                         : filled(words(msgRowsChanged), {editor, rowsText(update.rows, words)});
  if (update.withInfo) line += " - " + update.driverMessage;
  return line;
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
  const std::string step = stepText(stopped.step, words);
  const auto& record = stopped.record;
  std::string line =
      record ? filled(words(lockStoppedWithRecord),
                      {step, record->state, record->message, std::to_string(record->nativeError)})
             : filled(words(lockStoppedWithoutRecord), {step, stopped.returnCode});
  return withVerdict(std::move(line), stopped.verdict, words);
}

std::string completedText(const LockTestCompleted& completed, LockTestWords words) {
  std::string deviations;
  for (std::size_t i = 0; i < completed.rowCounts.size(); ++i) {
    const long long rows = completed.rowCounts[i];
    if (rows == 1) continue;
    if (!deviations.empty()) deviations += words(lockAnd);
    deviations +=
        filled(words(lockDeviation),
               {rows < 0 ? words(lockCountUnknown) : rowsText(rows, words), std::to_string(i + 1)});
  }
  const std::string line = deviations.empty() ? words(lockCompleted)
                                              : filled(words(lockCompletedDeviating), {deviations});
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
