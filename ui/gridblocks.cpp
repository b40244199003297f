#include "ui/gridblocks.h"

#include <utility>

namespace kalvar {

void TGridBlocks::clear() {
  rows_.clear();
  blocks_.clear();
  painted_.clear();
  asked_.clear();
  ++generation_;
}

const QStringList* TGridBlocks::row(int row) const {
  const auto found = rows_.constFind(row);
  return found == rows_.constEnd() ? nullptr : &found->texts;
}

void TGridBlocks::ask(int row, bool painting) {
  if (rows_.contains(row)) return;
  (painting ? painted_ : asked_).insert(row);
}

std::optional<int> TGridBlocks::next(int firstInView, int lastInView) {
  // A row painted once and scrolled away since is not needed: paging down through a long table
  // fetches the page it stops at, not every page it passed.
  for (auto it = painted_.begin(); it != painted_.end();) {
    if (*it < firstInView || *it > lastInView || rows_.contains(*it))
      it = painted_.erase(it);
    else
      return *it;
  }
  for (auto it = asked_.begin(); it != asked_.end();) {
    if (rows_.contains(*it))
      it = asked_.erase(it);
    else
      return *it;
  }
  return std::nullopt;
}

bool TGridBlocks::store(std::uint64_t generation, int firstRow, std::vector<QStringList> rows) {
  if (generation != generation_) return false;
  const std::uint64_t number = ++blocksStored_;
  const int count = static_cast<int>(rows.size());
  for (int i = 0; i < count; ++i) {
    rows_.insert(firstRow + i, Held{std::move(rows[static_cast<std::size_t>(i)]), number});
    painted_.erase(firstRow + i);
    asked_.erase(firstRow + i);
  }
  blocks_.push_back({number, firstRow, count});
  // A row that a later block holds too stays: it is that block's now.
  while (rows_.size() > keptRows && blocks_.size() > 1) {
    const Block oldest = blocks_.front();
    blocks_.pop_front();
    for (int row = oldest.firstRow; row < oldest.firstRow + oldest.rows; ++row) {
      const auto found = rows_.find(row);
      if (found != rows_.end() && found->block == oldest.number) rows_.erase(found);
    }
  }
  return true;
}

}  // namespace kalvar
