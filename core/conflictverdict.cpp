#include "core/conflictverdict.h"

#include <algorithm>

#include "core/messages.h"

namespace kalvar {

ConflictVerdict judgeConflict(const ConflictOutcome& outcome,
                              const std::function<bool()>& claimed) {
  ConflictVerdict verdict;
  verdict.keyColumn = outcome.keyColumn;
  verdict.accepted = static_cast<std::size_t>(
      std::count_if(outcome.updates.begin(), outcome.updates.end(),
                    [](const ConflictOutcome::Update& update) { return update.succeeded; }));
  const auto notUnderCursor = [&](const std::string& key) { return key != outcome.keyUnderCursor; };
  const std::vector<std::string> noKeys;
  const std::vector<std::string>& rewritten =
      outcome.rewrittenKeys ? *outcome.rewrittenKeys : noKeys;
  verdict.rewritten = rewritten.size();
  const auto fault = [&](ConflictVerdict::Reason reason) {
    verdict.kind = ConflictVerdict::fault;
    verdict.reason = reason;
    return verdict;
  };
  if (verdict.accepted == 0) {
    if (!outcome.changedKeys.empty()) {
      verdict.keys = outcome.changedKeys;
      return fault(ConflictVerdict::refusedYetChanged);
    }
    // A refusal is an honest decline: the reference asks FOR UPDATE of the cursor's SELECT.
    verdict.kind = ConflictVerdict::unsupported;
    verdict.reason =
        claimed() ? ConflictVerdict::claimedWithoutForUpdate : ConflictVerdict::notClaimed;
    return verdict;
  }
  // Rows changed or rewritten that the cursor did not stand on, each key once.
  for (const auto* keys : {&outcome.changedKeys, &rewritten})
    for (const std::string& key : *keys)
      if (notUnderCursor(key) &&
          std::find(verdict.keys.begin(), verdict.keys.end(), key) == verdict.keys.end())
        verdict.keys.push_back(key);
  if (!verdict.keys.empty()) return fault(ConflictVerdict::othersChanged);
  if (outcome.changedKeys.empty()) return fault(ConflictVerdict::rowUnderCursorUnchanged);
  if (outcome.rewrittenKeys && rewritten.size() != verdict.accepted)
    return fault(ConflictVerdict::triggerCountDiffers);
  return verdict;
}

const char* conflictLogMark(const std::optional<ConflictVerdict>& verdict, bool completed) {
  if (!verdict) return completed ? "" : logFailedMark;
  switch (verdict->kind) {
    case ConflictVerdict::pass:
      return "";
    case ConflictVerdict::unsupported:
      return logUnsupportedMark;
    case ConflictVerdict::fault:
      break;
  }
  return logFailedMark;
}

}  // namespace kalvar
