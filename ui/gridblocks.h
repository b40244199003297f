// The rows of the prepared table that the grid has shown, kept by the window as the worker
// fetched them block by block, and the rows the grid asked for that have not come yet. The grid
// paints from here and never waits for the data source: a row not here is painted as such, and
// the next block to fetch is the one that starts at the first row missing from the view.
#pragma once

#include <QHash>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <vector>

namespace kalvar {

class TGridBlocks {
 public:
  // About 200 blocks; beyond, the blocks that came first are forgotten.
  static constexpr int keptRows = 4000;

  // Forgets every row and every request; a block on its way when this happens is dropped when
  // it comes (its generation is past).
  void clear();
  std::uint64_t generation() const noexcept { return generation_; }

  // The data cells of row (from 1), column 1 first; null when the row is not here.
  const QStringList* row(int row) const;
  // The grid asked for row and it is not here: asked in a paint, it is wanted only while it is
  // in view; asked otherwise, until it comes.
  void ask(int row, bool painting);
  // The row the next block fetch starts at: the first one wanted in the view from firstInView
  // to lastInView, else the first one asked otherwise; none when every such row is here.
  std::optional<int> next(int firstInView, int lastInView);
  // The rows of a block that starts at firstRow, fetched for generation; false when it is past.
  bool store(std::uint64_t generation, int firstRow, std::vector<QStringList> rows);

 private:
  struct Held {
    QStringList texts;
    std::uint64_t block;
  };
  struct Block {
    std::uint64_t number;
    int firstRow;
    int rows;
  };

  QHash<int, Held> rows_;
  // In the order they came.
  std::deque<Block> blocks_;
  std::uint64_t blocksStored_ = 0;
  std::uint64_t generation_ = 0;
  std::set<int> painted_;
  std::set<int> asked_;
};

}  // namespace kalvar
