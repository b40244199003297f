// The navigation bar: one panel of large-icon items, a caption, a 32 x 32 image and a tag each,
// stacked one under the other.
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>
#include <vector>

namespace kalvar {

class TNavigationBar : public QWidget {
  Q_OBJECT

 public:
  struct Item {
    QString caption;
    int imageIndex;
    int tag;
  };

  static constexpr int itemHeight = 60;
  static constexpr int imageSize = 32;

  explicit TNavigationBar(QWidget* parent = nullptr);

  void setPanelCaption(const QString& caption);
  const QString& panelCaption() const noexcept { return panelCaption_; }
  // The image list the items' image indexes refer to.
  void setImages(std::vector<QPixmap> images);
  void addItem(const QString& caption, int imageIndex, int tag);

  int count() const noexcept { return static_cast<int>(items_.size()); }
  const Item& item(int index) const { return items_.at(static_cast<std::size_t>(index)); }
  // The highlighted item; -1 when there is none.
  int currentIndex() const noexcept { return currentIndex_; }
  void setCurrentIndex(int index);
  // Where an item is drawn, in the bar's coordinates.
  QRect itemRect(int index) const;

 signals:
  // The user clicked an item of a panel (there is one panel, 0).
  void itemClicked(int panel, int item);
  // A key went down while the bar had the focus; the key is Qt's key code.
  void keyDown(int key);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int headerHeight() const;
  int itemAt(const QPoint& position) const;

  QString panelCaption_;
  std::vector<QPixmap> images_;
  std::vector<Item> items_;
  int currentIndex_ = -1;
  int pressedIndex_ = -1;
};

}  // namespace kalvar
