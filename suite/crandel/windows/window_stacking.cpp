// How the program's windows stack under a window manager (window_stacking.h).
#include "suite/crandel/windows/window_stacking.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "suite/ui/forms.h"
#include "suite/ui/qt_services.h"
#include "suite/ui/title_font.h"

namespace crandel {

std::optional<QRect> FrameBelowBars(const QRect& frame, const QRect& bars, const QRect& area, int leastHeight) {
  if (!frame.intersects(bars)) return std::nullopt;
  const int top = bars.bottom() + 1;
  const int room = area.bottom() + 1 - top;
  if (room < leastHeight) return std::nullopt;
  return QRect(frame.left(), top, frame.width(), std::min(frame.height(), room));
}

namespace {
const char* const kArranged = "crandel_arranged";
}  // namespace

void MarkArranged(QWidget* window) {
  if (window) window->setProperty(kArranged, true);
}

namespace {

// The main window's title, menu and button rows on the screen.
QRect MainBars(const QWidget* main) {
  const QRect frame = ui::ExpectedFrameGeometry(main);
  int bottom = ui::BarsBottom(main);
  if (const auto* buttons = main->findChild<QWidget*>("ToolBar1"); buttons && buttons->isVisible())
    bottom = std::max(bottom, buttons->mapToGlobal(QPoint(0, buttons->height() - 1)).y());
  return QRect(QPoint(frame.left(), frame.top()), QPoint(frame.right(), bottom));
}

// A window left open beside the main window (not modal, not a message box,
// as the form layer's rule) moved off the main window's bars.
void KeepOffButtonRow(QWidget* w, const QWidget* main) {
  if (!w || !main || w == main || !w->isVisible() || !main->isVisible() || w->isModal() ||
      w->inherits("QMessageBox") || w->isMaximized() || w->isMinimized() || w->property(kArranged).toBool())
    return;
  const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  // A maximise asked for and not yet done leaves the bars where they will
  // not be (the window is placed again once it is framed).
  constexpr int slack = 16;
  if ((main->windowState() & Qt::WindowMaximized) && ui::UnderWindowManager() &&
      ui::ExpectedFrameGeometry(main).width() + slack < std::min(screen->availableGeometry().width(), main->maximumWidth()))
    return;
  const QMargins m = ui::ExpectedFrame(w);
  const int least = std::max({w->minimumHeight(), w->minimumSizeHint().height(), 50}) + m.top() + m.bottom();
  const std::optional<QRect> placed =
      FrameBelowBars(ui::ExpectedFrameGeometry(w), MainBars(main), screen->availableGeometry(), least);
  if (!placed) return;
  const int height = placed->height() - m.top() - m.bottom();
  if (height != w->height()) w->resize(w->width(), height);
  ui::MoveFrameTo(w, placed->topLeft());
}

bool OwnedBy(const QWidget* w, const QWidget* main) {
  return w && main && w != main && w->parentWidget() && w->parentWidget()->window() == main;
}

void RaiseOwnedWindows(const QWidget* main) {
  for (QWidget* owned : QApplication::topLevelWidgets())
    if (OwnedBy(owned, main) && owned->isVisible() && !owned->isMinimized()) owned->raise();
}

// A window of the main window's, just shown, is kept in front of it by the
// window manager's own rule: it is marked transient for the main window. A
// raise alone does not do: fluxbox grants a raise to the focused window
// alone, so a click on the main window buried the start windows for good.
// Qt deletes the mark of a plain window as it maps it, so a manager stacks
// it unmarked, and fluxbox left a window shown again under the main window:
// with the mark written, the main window, when it is the active one, is
// raised with its windows (fluxbox raises a window's transients with it,
// the other managers grant the windows' own raises). The managers minimise
// a transient only with its owner (openbox minimises the main window with
// it): the program hides such a window where it would minimise it
// (ui::MinimiseWindow).
void KeepInFront(QWidget* w, QWidget* main) {
  if (!OwnedBy(w, main) || !w->isVisible() || w->isModal() || w->inherits("QMessageBox")) return;
  ui::SetTransientFor(w, main);
  if (QApplication::activeWindow() != main) return;
  main->raise();
  RaiseOwnedWindows(main);
}

class WindowStacking : public QObject {
public:
  using QObject::QObject;
  QPointer<QWidget> main_;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* shown = static_cast<QWidget*>(watched);
      if (shown->isWindow() && shown != main_) {
        // As the form layer places a window: as it is shown, after its
        // own show handling and once it has been framed.
        QPointer<QWidget> w(shown);
        KeepOffButtonRow(w, main_);
        QTimer::singleShot(0, this, [this, w] {
          KeepInFront(w, main_);
          KeepOffButtonRow(w, main_);
        });
        ui::WhenFramed(w, [this, w] { KeepOffButtonRow(w, main_); });
      }
      return false;
    }
    if (event->type() != QEvent::WindowActivate) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || !w->isWindow()) return false;
    // Without a window manager nothing keeps a transient in front: the main
    // window brought to the front puts its windows back in front of it.
    if (w == main_) RaiseOwnedWindows(w);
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
