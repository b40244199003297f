// The grid of the data page: a table view over a model that keeps no data. Every cell, column
// header and row number it paints is asked of a cell source in grid coordinates, where column 0
// is the row-number column and row 0 the header row; the view's headers stand for that fixed row
// and column. A cell whose text has not come yet is painted as a dim "…" until the source says
// it has (cellsArrived).
#pragma once

#include <QAbstractTableModel>
#include <QTableView>
#include <functional>
#include <optional>
#include <utility>

namespace kalvar {

class TTableGridModel : public QAbstractTableModel {
 public:
  // The text of one cell in grid coordinates; empty draws nothing, none is a text on its way.
  using CellSource = std::function<std::optional<QString>(int column, int row)>;
  // True for a data cell whose text is on its way (it has no display value meanwhile).
  static constexpr int pendingRole = Qt::UserRole + 1;

  explicit TTableGridModel(CellSource source, QObject* parent = nullptr);

  // The grid's size, the fixed column and row included (at least 2 columns and the header row;
  // a table without records shows no data row). The view drops all it knew of the cells and
  // draws the grid anew.
  void setGridSize(int columns, int rows);
  int gridColumnCount() const noexcept { return gridColumns_; }
  int gridRowCount() const noexcept { return gridRows_; }
  // The texts of the data cells of grid rows firstRow to lastRow have come: they are painted.
  void cellsArrived(int firstRow, int lastRow);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  std::optional<QString> cellText(int column, int row) const;

  CellSource source_;
  int gridColumns_ = 2;
  int gridRows_ = 2;
};

// Columns 64 pixels wide (the user may widen them), rows 24 high; each text drawn 2 pixels right
// of the cell's left edge and 2 below its top, a text too wide for its cell ending in "…" and
// shown whole in its tooltip, over the background, lines and selection the view paints itself.
// Nothing here reads more cells than are painted.
class TTableGrid : public QTableView {
 public:
  static constexpr int columnWidth = 64;
  static constexpr int rowHeight = 24;

  explicit TTableGrid(QWidget* parent = nullptr);

  // A model reset drops the current cell with the cells the view knew: a grid with the focus
  // gets its first cell back, so that the focus stays visible and the keys have a cell to move
  // from.
  void setModel(QAbstractItemModel* model) override;

  // True while the view paints its cells: what it asks for then is what is in view.
  bool painting() const noexcept { return painting_; }
  // The grid rows in view, first and last; 0, 0 for none.
  std::pair<int, int> rowsInView() const;

 protected:
  bool viewportEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool painting_ = false;
};

}  // namespace kalvar
