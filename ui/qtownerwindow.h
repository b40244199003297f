// What a communicator asks of the main window: diagnostics boxes and the completion dialog, both
// through the message dialogs.
#pragma once

#include <QString>
#include <vector>

#include "core/communicator.h"

class QWidget;

namespace kalvar {

class TQtOwnerWindow : public TOwnerWindow {
 public:
  explicit TQtOwnerWindow(QWidget& window) noexcept : window_(window) {}

  // Opens the "ODBC Error" box, without owner window or icon. Asked during a paint (a grid cell
  // whose fetch failed), the box waits until the paint is over: a modal loop inside a paint
  // would paint again into the painter in use.
  void showOdbcError(const std::string& text) override;
  std::optional<std::string> completeConnectionString(const std::string& connectionString,
                                                      const std::string& driverMessage) override;
  std::optional<std::string> completeConnectionString(
      const std::string& connectionString,
      const std::vector<TConnectionKeyword>& keywords) override;

  // While one lives, boxes asked for wait as they do during a paint: a view asks its model for
  // cells outside paints too, and a modal loop inside a model call would let the view call the
  // model again halfway through.
  // While one lives (one user action: a click, a page or a tab entered), a diagnostic already
  // shown is not shown again: the operations of one action that fail the same way (a lost
  // connection) would each show the same record. Nested ones join the outermost.
  class OneAction {
   public:
    OneAction() noexcept { ++depth_; }
    ~OneAction() {
      if (--depth_ == 0) shown_.clear();
    }
    OneAction(const OneAction&) = delete;
    OneAction& operator=(const OneAction&) = delete;
    // False when text was shown already in this action; records it otherwise.
    static bool firstTime(const QString& text);

   private:
    static inline int depth_ = 0;
    static inline std::vector<QString> shown_;
  };

  class DeferBoxes {
   public:
    DeferBoxes() noexcept { ++depth_; }
    ~DeferBoxes() { --depth_; }
    DeferBoxes(const DeferBoxes&) = delete;
    DeferBoxes& operator=(const DeferBoxes&) = delete;
    static bool active() noexcept { return depth_ > 0; }

   private:
    static inline int depth_ = 0;
  };

 private:
  void showPendingErrors();

  QWidget& window_;
  std::vector<QString> pending_;
};

}  // namespace kalvar
