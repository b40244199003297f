#include "ui/tablegrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>

#include "core/communicator.h"

namespace kalvar {

namespace {

constexpr int textInset = 2;

// The room a cell's text has: right of the inset, up to the cell's right edge.
int textRoom(const QRect& cell) { return cell.width() - textInset - 1; }

void drawCellText(QPainter& painter, const QRect& cell, const QColor& colour, const QString& text) {
  if (text.isEmpty()) return;
  painter.save();
  painter.setClipRect(cell, Qt::IntersectClip);
  painter.setPen(colour);
  // A value wider than its column ends in "…"; the tooltip shows it whole.
  const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, textRoom(cell));
  painter.drawText(cell.adjusted(textInset, textInset, 0, 0),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
  painter.restore();
}

// Asks the model for the display text only: the style draws background, selection and focus
// from the view's own option.
class TCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem background = option;
    background.index = index;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                               : QPalette::Inactive;
    const QPalette::ColorRole role =
        option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text;
    // One question a cell: no value at all is a text on its way, which the view shows without
    // waiting for it.
    const QVariant value = index.data(Qt::DisplayRole);
    if (!value.isValid())
      drawCellText(*painter, option.rect, option.palette.color(group, QPalette::PlaceholderText),
                   QStringLiteral("…"));
    else
      drawCellText(*painter, option.rect, option.palette.color(group, role), value.toString());
  }

  // What the grid's fixed sizes give: measuring would read the cells.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {TTableGrid::columnWidth, TTableGrid::rowHeight};
  }
};

// The fixed row and column: the style's section, the text placed as in the cells.
class THeader : public QHeaderView {
 public:
  using QHeaderView::QHeaderView;

  // The fixed row is as high as the others and the fixed column as wide; measuring the texts
  // would read sections by the hundred.
  QSize sizeHint() const override { return {TTableGrid::columnWidth, TTableGrid::rowHeight}; }

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
    if (!rect.isValid()) return;
    QStyleOptionHeader section;
    initStyleOption(&section);
    initStyleOptionForIndex(&section, logicalIndex);
    section.rect = rect;
    const QString text = section.text;
    section.text.clear();
    style()->drawControl(QStyle::CE_HeaderSection, &section, painter, this);
    drawCellText(*painter, rect, palette().color(QPalette::ButtonText), text);
  }
};

}  // namespace

TTableGridModel::TTableGridModel(CellSource source, QObject* parent)
    : QAbstractTableModel(parent), source_(std::move(source)) {}

void TTableGridModel::setGridSize(int columns, int rows) {
  beginResetModel();
  gridColumns_ = std::max(columns, 2);
  gridRows_ = std::max(rows, 1);
  endResetModel();
}

int TTableGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : gridRows_ - 1;
}

int TTableGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : gridColumns_ - 1;
}

void TTableGridModel::cellsArrived(int firstRow, int lastRow) {
  if (firstRow > lastRow || lastRow < 1 || firstRow > rowCount() || columnCount() < 1) return;
  emit dataChanged(index(std::max(firstRow, 1) - 1, 0),
                   index(std::min(lastRow, rowCount()) - 1, columnCount() - 1));
}

std::optional<QString> TTableGridModel::cellText(int column, int row) const {
  try {
    return source_(column, row);
  } catch (const ECommunicator&) {
    // Would unwind through the view's paint. The window asks only while a table is prepared,
    // so connected; should that ever fail, the cell stays empty.
    return QString();
  }
}

QVariant TTableGridModel::data(const QModelIndex& index, int role) const {
  if ((role != Qt::DisplayRole && role != pendingRole) || !index.isValid()) return {};
  const std::optional<QString> text = cellText(index.column() + 1, index.row() + 1);
  if (role == pendingRole) return !text.has_value();
  // A cell still on its way has no display value (the delegate paints its placeholder).
  return text ? QVariant(*text) : QVariant();
}

QVariant TTableGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || section < 0) return {};
  return (orientation == Qt::Horizontal ? cellText(section + 1, 0) : cellText(0, section + 1))
      .value_or(QString());
}

Qt::ItemFlags TTableGridModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

TTableGrid::TTableGrid(QWidget* parent) : QTableView(parent) {
  setItemDelegate(new TCellDelegate(this));
  auto* columns = new THeader(Qt::Horizontal, this);
  auto* rows = new THeader(Qt::Vertical, this);
  setHorizontalHeader(columns);
  setVerticalHeader(rows);
  columns->setHighlightSections(false);
  rows->setHighlightSections(false);
  columns->setMinimumSectionSize(0);
  rows->setMinimumSectionSize(0);
  columns->setDefaultSectionSize(columnWidth);
  rows->setDefaultSectionSize(rowHeight);
  // The user may widen a column by its header's edge; nothing is sized to its contents, which
  // would read every row.
  columns->setSectionResizeMode(QHeaderView::Interactive);
  rows->setSectionResizeMode(QHeaderView::Fixed);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  // Tab and Shift+Tab leave the grid: walking 100000 x 4 cells and wrapping would keep a
  // keyboard user in it. Arrows, Page Up/Down and Ctrl+Home/End move inside.
  setTabKeyNavigation(false);
}

bool TTableGrid::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QTableView::viewportEvent(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const QModelIndex index = indexAt(help->pos());
  const QString text = index.isValid() ? index.data(Qt::DisplayRole).toString() : QString();
  // Only a value cut short: one that fits is all there already.
  if (!text.isEmpty() && fontMetrics().horizontalAdvance(text) > textRoom(visualRect(index)))
    QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
  else
    QToolTip::hideText();
  return true;
}

void TTableGrid::paintEvent(QPaintEvent* event) {
  painting_ = true;
  const auto painted = qScopeGuard([this] { painting_ = false; });
  QTableView::paintEvent(event);
}

std::pair<int, int> TTableGrid::rowsInView() const {
  const QAbstractItemModel* shown = model();
  if (!shown || shown->rowCount() == 0) return {0, 0};
  const int first = rowAt(0);
  if (first < 0) return {0, 0};
  const int last = rowAt(viewport()->height() - 1);
  return {first + 1, last < 0 ? shown->rowCount() : last + 1};
}

void TTableGrid::setModel(QAbstractItemModel* model) {
  QTableView::setModel(model);
  if (!model) return;
  // Connected after the selection model, which clears the current cell on the same signal.
  connect(model, &QAbstractItemModel::modelReset, this, [this] {
    if (hasFocus() && this->model()->rowCount() > 0 && this->model()->columnCount() > 0)
      selectionModel()->setCurrentIndex(this->model()->index(0, 0), QItemSelectionModel::NoUpdate);
  });
}

}  // namespace kalvar
