// The conflict test's verdict, judged from what its positioned updates did: the same judgement
// for the window's run and the battery's check.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kalvar {

// What the positioned updates of a run did, as the verdict reads it: the window's run and the
// battery's alike.
struct ConflictOutcome {
  struct Update {
    bool succeeded = false;
    long long rowCount = -1;  // SQLRowCount after a success; -1 when not said
  };
  // The updates attempted, in order.
  std::vector<Update> updates;
  // Keys of the rows that hold the updated value afterwards, read back from the table.
  std::vector<std::string> changedKeys;
  // Keys of the rows a per-row trigger saw written with it; nullopt where none watched.
  std::optional<std::vector<std::string>> rewrittenKeys;
  // The key column, and the key of the row under both cursors.
  std::string keyColumn = "Tid";
  std::string keyUnderCursor = "1";
};

// The verdict on a run, as data: the window and the report word it each in its language.
struct ConflictVerdict {
  enum Kind { pass, unsupported, fault };
  enum Reason {
    onlyRowUnderCursor,       // pass
    notClaimed,               // unsupported: SQL_CA1_POSITIONED_UPDATE not claimed
    claimedWithoutForUpdate,  // unsupported: claimed, but the SELECT had no FOR UPDATE
    othersChanged,            // fault: rows not under the cursor changed
    refusedYetChanged,        // fault: every update failed, yet rows changed
    rowUnderCursorUnchanged,  // fault: success reported, the row under the cursor unchanged
    triggerCountDiffers,      // fault: the trigger saw another number of rows rewritten
  };
  Kind kind = pass;
  Reason reason = onlyRowUnderCursor;
  std::string keyColumn = "Tid";
  // With othersChanged: the keys changed that were not under the cursor; with
  // refusedYetChanged: every key changed.
  std::vector<std::string> keys;
  std::size_t accepted = 0;   // updates that succeeded
  std::size_t rewritten = 0;  // rows the trigger saw rewritten
};

// Judges outcome by the ODBC reference: a positioned update changes the row under its cursor and
// no other; a refusal is an honest decline. claimed says whether the driver claims
// SQL_CA1_POSITIONED_UPDATE; it is asked only when the verdict turns on it.
ConflictVerdict judgeConflict(const ConflictOutcome& outcome, const std::function<bool()>& claimed);

// The mark after the duration log's line of a run (empty for none): a fault as a failure, an
// honest decline as such; without a verdict, a run that did not complete as a failure.
const char* conflictLogMark(const std::optional<ConflictVerdict>& verdict, bool completed);

}  // namespace kalvar
