// How the program's windows stack under a window manager (window_stacking.h).
#include "suite/crandel/windows/window_stacking.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace crandel {

namespace {

bool StayOnTop(const QWidget* w) { return (w->windowFlags() & Qt::WindowStaysOnTopHint) != 0; }

// A prompt's flag is set at its show event, which comes before the window
// is mapped, so the window manager sees it at the first map; it is set on
// the platform window only, so the dialog is not created again.
class WindowStacking : public QObject {
public:
  using QObject::QObject;
  QPointer<QWidget> main_;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::WindowActivate && event->type() != QEvent::Show) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || !w->isWindow()) return false;
    // The main window brought to the front (a click on its menu or tool
    // bar) puts its windows back in front of it. They are not made the main
    // window's transients, which would keep them there by the window
    // manager's own rule, because a window manager then no longer
    // minimises them on their own.
    if (event->type() == QEvent::WindowActivate && w == main_) {
      for (QWidget* owned : QApplication::topLevelWidgets())
        if (owned != w && owned->isVisible() && !owned->isMinimized() && owned->parentWidget() &&
            owned->parentWidget()->window() == w)
          owned->raise();
      return false;
    }
    if (event->type() != QEvent::Show || !w->windowHandle()) return false;
    QWindow* window = w->windowHandle();
    if (w->isModal() && !StayOnTop(w))
      for (const QWidget* other : QApplication::topLevelWidgets())
        if (other != w && other->isVisible() && StayOnTop(other)) {
          window->setFlag(Qt::WindowStaysOnTopHint, true);
          break;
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
}

}  // namespace crandel
