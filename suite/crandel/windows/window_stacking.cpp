// How the program's windows stack under a window manager (window_stacking.h).
#include "suite/crandel/windows/window_stacking.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include "suite/ui/qt_services.h"

namespace crandel {

namespace {

class WindowStacking : public QObject {
public:
  using QObject::QObject;
  QPointer<QWidget> main_;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::WindowActivate) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || !w->isWindow()) return false;
    // The main window brought to the front (a click on its menu or tool
    // bar) puts its windows back in front of it. They are not made the main
    // window's transients, which would keep them there by the window
    // manager's own rule, because a window manager then no longer
    // minimises them on their own.
    if (w == main_) {
      for (QWidget* owned : QApplication::topLevelWidgets())
        if (owned != w && owned->isVisible() && !owned->isMinimized() && owned->parentWidget() &&
            owned->parentWidget()->window() == w)
          owned->raise();
    }
    return false;
  }
};

}  // namespace

void KeepWindowsInFrontOfTheMainWindow(QWidget* main) {
  static QPointer<WindowStacking> filter;
  if (!qApp) return;
  if (!filter) {
    filter = new WindowStacking(qApp);
    qApp->installEventFilter(filter);
  }
  filter->main_ = main;  // the main window made last
  // The prompts over the stay-on-top dialogs: the form layer's rule.
  ui::KeepPromptsAboveStayOnTopWindows();
}

}  // namespace crandel
