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

std::string stoppedText(const LockTestStopped& stopped, LockTestWords words) {
  std::string line = words(lockStoppedAt) + stepText(stopped.step, words) + words(lockStoppedAfter);
  if (const auto& record = stopped.record)
    return line + "[" + record->state + "] " + record->message + " (native " +
           std::to_string(record->nativeError) + ")";
  return line + stopped.returnCode + words(lockNoReason);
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
  if (deviations.empty()) return words(lockCompleted);
  return words(lockCompletedDeviating) + deviations + ").";
}

}  // namespace

std::string ownWords(const char* text) { return text; }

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
