// A page whose controls stand at fixed design positions; a control anchored to the right or the
// bottom keeps its distance to that edge when the page grows.
#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>
#include <vector>

namespace kalvar {

class TDesignPage : public QWidget {
 public:
  // The page size the positions were laid out for.
  static constexpr QSize designSize{609, 432};

  explicit TDesignPage(QWidget* parent = nullptr);

  // Places child at its design rectangle; anchors name the edges besides left and top that it
  // keeps its distance to.
  void place(QWidget* child, const QRect& design, Qt::Edges anchors = {});

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Placement {
    QWidget* child;
    QRect design;
    Qt::Edges anchors;
  };
  void apply(const Placement& placement) const;

  std::vector<Placement> placements_;
};

}  // namespace kalvar
