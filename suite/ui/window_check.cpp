// Opens every window a program's menus and tool bars open and checks each:
// placement on the screen's work area with the window frame counted, start
// windows apart from one another and from the main window's bars, and the
// text check of every window.
#include "suite/ui/window_check.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QWidgetAction>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "suite/ui/forms.h"
#include "suite/ui/title_font.h"

namespace ui {

namespace {

std::string WindowName(const QWidget* w) {
  return w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName().toStdString();
}

std::string Span(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

// Top-level windows a user sees: not menus, tool tips or minimised ones.
bool Shown(const QWidget* w) {
  if (!w || !w->isWindow() || !w->isVisible() || w->isMinimized()) return false;
  const Qt::WindowType t = w->windowType();
  return t != Qt::Popup && t != Qt::ToolTip && t != Qt::Desktop;
}

std::vector<QWidget*> ShownWindows() {
  std::vector<QWidget*> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (Shown(w)) out.push_back(w);
  return out;
}

// The main window: the largest shown window of plain window type.
QWidget* MainWindow() {
  QWidget* main = nullptr;
  for (QWidget* w : ShownWindows()) {
    if (w->windowType() != Qt::Window) continue;
    if (!main || w->width() * w->height() > main->width() * main->height()) main = w;
  }
  return main;
}

bool WindowManagerFrames() { return UnderWindowManager(); }

// The content of a scroll area may be larger than the area's view: the user
// scrolls to what lies past the view's edge, which is not cut.
bool ScrolledInView(const QWidget* w) {
  const QWidget* view = w->parentWidget();
  const auto* area = view ? qobject_cast<const QAbstractScrollArea*>(view->parentWidget()) : nullptr;
  return area && area->viewport() == view;
}

// The width a title bar `titleBar` pixels high needs to show the window's
// title whole, measured apart from the routine that sized the window
// (TitleWidthNeeded, which it must not trust): the title's advance in the
// window manager's own title font, 3 % more as the managers draw it (they
// round and hint the size their own way: under Xvfb at 100 dpi openbox draws
// 284 px where Qt measures 277, icewm 379 for 364), beside no fewer than
// the bar's close, maximise and minimise buttons, each about as wide as the
// bar is high. 0 for no title, for a main window (its title names a file,
// of any length; the user widens it) and where the manager's title font is
// not known (the title is not judged).
int TitleWidthDrawn(const QWidget* window, int titleBar) {
  if (window->windowTitle().isEmpty() || titleBar <= 0) return 0;
  for (const QMenuBar* bar : window->findChildren<QMenuBar*>())
    if (bar->window() == window) return 0;
  const std::optional<QFont> font = WindowManagerTitleFont();
  if (!font) return 0;
  return int(std::ceil(1.03 * QFontMetrics(*font).horizontalAdvance(window->windowTitle()))) + 3 * titleBar;
}

// What lies cut inside a window: inner windows past its frame or clipping
// their content, and texts cut, covered or off the screen.
std::vector<TextFinding> InsideFindings(QWidget* w) {
  std::vector<TextFinding> found = FindInnerWindowsOutside(w);
  for (TextFinding& f : FindCutTexts(w)) found.push_back(std::move(f));
  return found;
}

// Lets events run for `ms` milliseconds.
void Pause(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Waits for the window's settled place: every placement waiting for the
// end of its show run, and under a window manager the window framed (its
// frame's extents known), every placement that waited for the frame run,
// and then the window manager's answer to the last of them (the frame
// the same at two looks in a row). What is waited for is these events, not
// a time, so a loaded machine sees what an idle one sees; ten seconds
// bound the wait for a window the manager never frames.
void WaitForFrame(const QWidget* w) {
  QCoreApplication::processEvents();
  QElapsedTimer t;
  t.start();
  constexpr int kBoundMs = 10000, kLookMs = 30;
  QPointer<const QWidget> guard(w);
  while (guard && guard->isVisible() && !PlacementSettled(guard) && t.elapsed() < kBoundMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  if (!WindowManagerFrames()) return;
  QRect last;
  for (int same = 0; guard && guard->isVisible() && same < 2 && t.elapsed() < kBoundMs;) {
    Pause(kLookMs);
    if (!guard) return;
    const QRect now = ExpectedFrameGeometry(guard);
    same = now == last && PlacementSettled(guard) ? same + 1 : 0;
    last = now;
  }
}

// A command's name in the report: its object name, or for one without a
// name its caption with blanks made '_' (the report's words are split at
// blanks).
std::string CommandName(const QString& objectName, const std::string& caption) {
  std::string name = objectName.isEmpty() ? caption : objectName.toStdString();
  std::replace(name.begin(), name.end(), ' ', '_');
  return name.empty() ? "_" : name;
}

struct Command {
  QPointer<QAction> action;
  std::string name, caption;
  QPointer<QPushButton> button{};
};

void AddMenu(const QList<QAction*>& actions, const std::string& path, std::vector<Command>& out,
             std::set<const QAction*>& seen) {
  for (QAction* a : actions) {
    if (a->isSeparator() || !a->isVisible() || qobject_cast<QWidgetAction*>(a)) continue;
    const std::string caption = path + a->text().remove('&').toStdString();
    if (QMenu* sub = a->menu()) {
      AddMenu(sub->actions(), caption + " > ", out, seen);
      continue;
    }
    if (!seen.insert(a).second) continue;
    out.push_back({a, CommandName(a->objectName(), caption), caption});
  }
}

// Every command of the main window's menu bar and tool bars, in the menus'
// order, then the tool buttons of their own, then the push buttons of the
// window itself (a form of buttons has no menu).
std::vector<Command> CommandsOf(QWidget* main) {
  std::vector<Command> out;
  std::set<const QAction*> seen;
  for (QMenuBar* bar : main->findChildren<QMenuBar*>())
    if (bar->window() == main) AddMenu(bar->actions(), "", out, seen);
  for (QToolBar* bar : main->findChildren<QToolBar*>())
    if (bar->window() == main && bar->isVisible()) AddMenu(bar->actions(), "[tool bar] ", out, seen);
  for (QPushButton* b : main->findChildren<QPushButton*>()) {
    if (b->window() != main || !b->isVisible() || b->menu()) continue;
    Command c;
    c.button = b;
    c.caption = "[button] " + b->text().remove('&').toStdString();
    c.name = CommandName(b->objectName(), c.caption);
    out.push_back(c);
  }
  return out;
}

// The main window's controls a window of its own must not lie over: its
// menu and tool bars (the commands that open more windows).
std::vector<QRect> ControlsOf(const QWidget* main) {
  std::vector<QRect> out;
  auto add = [&](const QWidget* w) {
    if (w->window() == main && w->isVisible()) out.push_back(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
  };
  for (const QMenuBar* b : main->findChildren<QMenuBar*>()) add(b);
  for (const QToolBar* b : main->findChildren<QToolBar*>()) add(b);
  return out;
}

// The visible widgets of a window with their places, to see what a command
// added to it or moved.
std::map<const QWidget*, QRect> Layout(const QWidget* window) {
  std::map<const QWidget*, QRect> out;
  for (const QWidget* w : window->findChildren<QWidget*>())
    if (w->window() == window && w->isVisible()) out[w] = QRect(w->mapTo(window, QPoint(0, 0)), w->size());
  return out;
}

class WindowCheck {
public:
  WindowCheck(const std::string& report, const std::string& leave) : out_(std::fopen(report.c_str(), "w")) {
    std::ifstream in(leave);
    std::string line;
    while (std::getline(in, line)) {
      const size_t start = line.find_first_not_of(" \t\r");
      if (start == std::string::npos || line[start] == '#') continue;
      const size_t end = line.find_first_of(" \t\r", start);
      leave_.insert(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
    }
  }
  ~WindowCheck() {
    if (out_) std::fclose(out_);
  }

  bool Open() const { return out_ != nullptr; }

  void Line(const std::string& text) {
    if (!out_) return;
    std::fputs(text.c_str(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
  }

  // With MORVELAN_WINDOW_CHECK_SHOTS=<folder>, a picture of each window
  // with a finding, to look at.
  void Shot(QWidget* w) {
    const char* dir = std::getenv("MORVELAN_WINDOW_CHECK_SHOTS");
    if (!dir || !*dir || !w) return;
    const std::string file = std::string(dir) + "/" + std::to_string(++shots_) + "-" + WindowName(w) +
                             (current_.empty() ? "" : "-" + current_) + ".png";
    w->grab().save(QString::fromStdString(file));
  }

  // With MORVELAN_WINDOW_CHECK_SCREENS=<folder>, a picture of the whole
  // screen (frames and the other windows in it) as each window is checked.
  void ScreenShot(QWidget* w) {
    const char* dir = std::getenv("MORVELAN_WINDOW_CHECK_SCREENS");
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!dir || !*dir || !screen) return;
    const std::string file = std::string(dir) + "/" + std::to_string(++screens_) + "-" + WindowName(w) +
                             (current_.empty() ? "" : "-" + current_) + ".png";
    screen->grabWindow(0).save(QString::fromStdString(file));
  }

  void Findings(const std::vector<TextFinding>& found, QWidget* shown = nullptr) {
    if (!found.empty()) Shot(shown);
    for (const TextFinding& f : found) {
      std::string line = f.kind + " " + f.widget + " \"" + f.text + "\"";
      if (f.kind == "cut") line += " needs " + std::to_string(f.need) + " px, has " + std::to_string(f.room);
      if (!f.detail.empty()) line += " " + f.detail;
      Line(line);
    }
  }

  void Check(QWidget* w) {
    WaitForFrame(w);
    if (!Shown(w)) return;
    ++windows_;
    checked_.insert(w);
    Line("window " + WindowName(w) + " \"" + w->windowTitle().toStdString() + "\" " + Span(ExpectedFrameGeometry(w)));
    ScreenShot(w);
    std::vector<TextFinding> placed = FindPlacementFaults(w);
    // A window the program or the placer moves once it is framed: told
    // when it stays off the screen a moment later.
    if (!placed.empty()) {
      Pause(300);
      if (!Shown(w)) return;
      placed = FindPlacementFaults(w);
    }
    Findings(placed, w);
    const std::vector<TextFinding> cut = InsideFindings(w);
    if (w == main_)
      for (const TextFinding& f : cut) told_.insert(f.kind + f.widget + f.text);
    Findings(cut, w);
  }

  // Polled until the main window has been shown for two seconds (its first
  // paint and the work it starts are done); then the start windows.
  void Poll() {
    if (started_) return;
    QWidget* main = MainWindow();
    if (!main) {
      shownTicks_ = 0;
      return;
    }
    if (++shownTicks_ < 8) return;
    started_ = true;
    poll->stop();
    main_ = main;
    Line("start");
    // What titles are judged by (none: they are not judged).
    if (WindowManagerFrames()) {
      const std::optional<QFont> font = WindowManagerTitleFont();
      Line("title-font \"" + WindowManagerName() + "\" " +
           (font ? font->family().toStdString() + " " + std::to_string(QFontMetrics(*font).height()) + " px"
                 : std::string("none: titles not judged")));
    }
    // The programs place their start windows once the window manager has
    // framed them: every one framed, and a moment for those placements.
    for (QWidget* w : ShownWindows()) WaitForFrame(w);
    if (WindowManagerFrames()) Pause(300);
    std::vector<const QWidget*> others;
    for (QWidget* w : ShownWindows()) {
      Check(w);
      if (w != main) others.push_back(w);
    }
    // The programs arrange their start windows once more when the frames are
    // known: overlaps are told when they stay for a second.
    std::vector<TextFinding> overlaps = FindStartOverlaps(main, others);
    for (int look = 0; look < 4 && !overlaps.empty(); ++look) {
      Pause(250);
      overlaps = FindStartOverlaps(main, others);
    }
    Findings(overlaps);
    // No start window lies under the main window.
    for (QWidget* w : ShownWindows())
      if (w != main) CheckAgainstMain(w, {});
    commands_ = CommandsOf(main);
    // Every command the walk is to reach, so that a walk cut short or a
    // program that lost or gained a command is seen.
    for (const Command& c : commands_) Line("list " + c.name + " \"" + c.caption + "\"");
    watchdog_->start(1000);
    QTimer::singleShot(0, [this] { Next(); });
  }

  // Runs the next command and checks the windows it left open, then closes
  // them.
  void Next() {
    while (next_ < commands_.size()) {
      const Command c = commands_[next_++];
      if (!c.action && !c.button) continue;
      if (leave_.count(c.name)) {
        Line("left " + c.name + " \"" + c.caption + "\"");
        continue;
      }
      if (c.action ? !c.action->isEnabled() : !c.button->isEnabled()) {
        Line("disabled " + c.name + " \"" + c.caption + "\"");
        continue;
      }
      if (!main_) break;
      Line("command " + c.name + " \"" + c.caption + "\"");
      ++run_;
      std::set<QWidget*> before;
      for (QWidget* w : ShownWindows()) before.insert(w);
      const std::map<const QWidget*, QRect> layout = Layout(main_);
      const QSize mainSize = main_->size();
      const std::vector<QRect> controls = ControlsOf(main_);
      checked_.clear();
      commandClock_.start();
      current_ = c.name;
      if (c.action) c.action->trigger();
      else c.button->click();
      Pause(WindowManagerFrames() ? 150 : 30);
      if (!main_) break;
      for (QWidget* w : ShownWindows()) {
        if (before.count(w)) continue;
        QPointer<QWidget> opened(w);
        if (!checked_.count(w)) Check(w);
        if (opened && opened->isVisible()) CheckAgainstMain(opened, controls);
        if (opened && opened->isVisible()) opened->close();
        if (opened && opened->isVisible()) opened->hide();
      }
      if (main_ && main_->isVisible()) CheckPanels(layout, mainSize);
      current_.clear();
      // A command that hides the main window (one that shows a window in
      // its place) is named, the main window shown again and the walk goes
      // on.
      if (main_ && !main_->isVisible()) {
        Line("hid-main " + c.name + " \"the command hid the main window; shown again\"");
        main_->show();
        WaitForFrame(main_);
      }
      QTimer::singleShot(0, [this] { Next(); });
      return;
    }
    Line("checked: " + std::to_string(run_) + " commands, " + std::to_string(windows_) + " windows");
    std::fflush(nullptr);
    std::_Exit(0);
  }

  // A window a command opened lies neither under the main window (where it
  // covers the window, the main window's controls hide its own) nor, when
  // it stays open beside the main window (not modal), over the main
  // window's controls.
  void CheckAgainstMain(QWidget* w, const std::vector<QRect>& controls) {
    if (!main_ || !main_->isVisible() || w == main_) return;
    const QRect frame = ExpectedFrameGeometry(w), overlap = frame & ExpectedFrameGeometry(main_);
    if (overlap.isEmpty()) return;
    const std::string name = WindowName(w), title = w->windowTitle().toStdString();
    if (QGuiApplication::platformName() == "xcb") {
      // What the screen shows at points of the overlap: the topmost window.
      int under = 0, points = 0;
      for (int i = 1; i < 8; ++i)
        for (int j = 1; j < 8; ++j) {
          const QPoint p(overlap.left() + overlap.width() * i / 8, overlap.top() + overlap.height() * j / 8);
          if (!w->geometry().contains(p)) continue;
          ++points;
          if (QApplication::topLevelAt(p) == main_) ++under;
        }
      if (under > 0)
        Findings({{"covered", name, title, 0, 0,
                   "lies under " + WindowName(main_) + " at " + std::to_string(under) + " of " +
                       std::to_string(points) + " points"}});
    }
    if (w->isModal() || w->inherits("QMessageBox")) return;
    for (const QRect& c : controls)
      if (frame.intersects(c)) {
        Findings({{"overlaps", name, title, 0, 0, "lies over controls of " + WindowName(main_) + " at " + Span(c)}});
        break;
      }
  }

  // What a command added to the main window or moved in it (a panel, a
  // chart beside the others): inside the window, and its texts whole. The
  // findings the window had before are not told again.
  void CheckPanels(const std::map<const QWidget*, QRect>& before, QSize sizeBefore) {
    // A layout still under way (a loaded machine) is not what the user sees:
    // the layout requests are run first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    const std::map<const QWidget*, QRect> now = Layout(main_);
    if (now == before && main_->size() == sizeBefore) return;
    const QRect inside(QPoint(0, 0), main_->size());
    for (const auto& [w, r] : now) {
      const auto was = before.find(w);
      if (was != before.end() && was->second == r) continue;
      if (!inside.contains(r) && w->parentWidget() && w->parentWidget()->isVisible() && !ScrolledInView(w)) {
        // Only the outermost of what runs off is told.
        const QWidget* p = w->parentWidget();
        const auto pr = now.find(p);
        if (pr != now.end() && !inside.contains(pr->second)) continue;
        Findings({{"cut", WindowName(main_) + " panel " + WindowName(w), "", r.right() + 1, inside.width(),
                   "spans " + Span(r) + " of the window's " + Span(inside)}});
      }
    }
    std::vector<TextFinding> fresh;
    for (const TextFinding& f : InsideFindings(main_))
      if (!told_.count(f.kind + f.widget + f.text)) fresh.push_back(f);
    if (fresh.empty()) return;
    // Told only when it stays: up to a second later, after the window's
    // layout (a loaded machine lays out late).
    std::set<std::string> still;
    for (int look = 0; look < 4; ++look) {
      Pause(250);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      QCoreApplication::processEvents();
      still.clear();
      for (const TextFinding& f : InsideFindings(main_)) still.insert(f.kind + f.widget + f.text);
      bool any = false;
      for (const TextFinding& f : fresh) any |= still.count(f.kind + f.widget + f.text) > 0;
      if (!any) break;
    }
    std::vector<TextFinding> kept;
    for (const TextFinding& f : fresh)
      if (still.count(f.kind + f.widget + f.text) && told_.insert(f.kind + f.widget + f.text).second) kept.push_back(f);
    Findings(kept, main_);
  }
  // A command that has not returned after two minutes waits for something
  // that never comes (a dialog's own loop, an instrument): reported, and the
  // program ends. The bound is a loaded machine's, not an idle one's: a
  // command that starts the engine took over 30 s beside a load of 120.
  void Watch() {
    if (current_.empty() || commandClock_.elapsed() < 120000) return;
    Line("stuck " + current_ + " \"the command had not ended after 120 s\"");
    std::fflush(nullptr);
    std::_Exit(4);
  }

  QTimer* poll = nullptr;
  QTimer* watchdog_ = nullptr;

private:
  std::FILE* out_;
  std::set<std::string> leave_;
  bool started_ = false;
  int shownTicks_ = 0;
  QPointer<QWidget> main_;
  std::vector<Command> commands_;
  size_t next_ = 0;
  int run_ = 0, windows_ = 0;
  std::set<QWidget*> checked_;
  std::set<std::string> told_;  // findings of the main window told already
  int shots_ = 0, screens_ = 0;
  QElapsedTimer commandClock_;
  std::string current_;
};

std::unique_ptr<WindowCheck> active;

}  // namespace

std::vector<TextFinding> FindPlacementFaults(const QWidget* window) {
  std::vector<TextFinding> found;
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return found;
  const QRect area = screen->availableGeometry();
  // A maximised window's borders lie beyond the screen's edge under some
  // window managers (icewm): its client area counts.
  QRect frame = ExpectedFrameGeometry(window);
  if (window->isMaximized()) frame = window->geometry();
  if (!area.contains(frame))
    found.push_back({"off-screen", WindowName(window), window->windowTitle().toStdString(), 0, 0,
                     "spans " + Span(frame) + ", the work area " + Span(area)});
  // A title wider than its title bar is elided by the window manager.
  if (WindowManagerFrames() && !ExpectedFrame(window).isNull()) {
    const int need = std::min(TitleWidthDrawn(window, ExpectedFrame(window).top()), area.width());
    if (need > frame.width())
      found.push_back({"cut", WindowName(window) + " title", window->windowTitle().toStdString(), need, frame.width()});
  }
  return found;
}

std::vector<TextFinding> FindInnerWindowsOutside(const QWidget* window) {
  std::vector<TextFinding> found;
  for (const QMdiSubWindow* sub : window->findChildren<QMdiSubWindow*>()) {
    if (!sub->isVisible() || sub->isMinimized() || !sub->mdiArea()) continue;
    const std::string name = WindowName(window) + " " + WindowName(sub);
    const QRect area(QPoint(0, 0), sub->mdiArea()->viewport()->size()), r = sub->geometry();
    if (!area.contains(r))
      found.push_back({"cut", name, sub->windowTitle().toStdString(), r.right() + 1, area.width(),
                       "spans " + Span(r) + " of the frame's " + Span(area)});
    // An inner window made smaller than its content's least size keeps the
    // content at that size and clips it: what lies past the inner window's
    // bottom (a chart's axis, the lower rows of a list) is hidden as if it ran
    // under the main window's status bar.
    const QWidget* content = sub->widget();
    if (!content || !content->isVisible() || sub->isMaximized()) continue;
    const QRect room = sub->contentsRect(), c = content->geometry();
    if (room.contains(c)) continue;
    const bool below = c.bottom() > room.bottom();
    found.push_back({"cut", name + " content", sub->windowTitle().toStdString(),
                     below ? c.bottom() - room.top() + 1 : c.right() - room.left() + 1,
                     below ? room.height() : room.width(),
                     "content " + Span(c) + " past the inner window's " + Span(room)});
  }
  return found;
}

std::vector<TextFinding> FindStartOverlaps(const QWidget* main, const std::vector<const QWidget*>& others) {
  std::vector<TextFinding> found;
  QRect bars;
  for (const QMenuBar* b : main->findChildren<QMenuBar*>())
    if (b->window() == main && b->isVisible()) bars |= QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
  for (const QToolBar* b : main->findChildren<QToolBar*>())
    if (b->window() == main && b->isVisible()) bars |= QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
  std::vector<const QWidget*> shown;
  for (const QWidget* w : others)
    if (w != main && Shown(w)) shown.push_back(w);
  for (size_t i = 0; i < shown.size(); ++i) {
    const QRect a = ExpectedFrameGeometry(shown[i]);
    if (!bars.isEmpty() && a.intersects(bars))
      found.push_back({"overlaps", WindowName(shown[i]), shown[i]->windowTitle().toStdString(), 0, 0,
                       "lies over the menu and tool bars of " + WindowName(main)});
    for (size_t j = i + 1; j < shown.size(); ++j)
      if (a.intersects(ExpectedFrameGeometry(shown[j])))
        found.push_back({"overlaps", WindowName(shown[i]), shown[i]->windowTitle().toStdString(), 0, 0,
                         "lies over " + WindowName(shown[j]) + " \"" + shown[j]->windowTitle().toStdString() + "\""});
  }
  return found;
}

bool WindowCheckActive() { return active != nullptr; }

void CheckShownWindow(QWidget* window) {
  if (active && window) active->Check(window);
}

void StartWindowCheckFromEnvironment() {
  const char* report = std::getenv("MORVELAN_WINDOW_CHECK");
  if (active || !report || !*report) return;
  const char* leave = std::getenv("MORVELAN_WINDOW_CHECK_LEAVE");
  active = std::make_unique<WindowCheck>(report, leave ? leave : "");
  // A program this one starts is not checked into the same report.
  unsetenv("MORVELAN_WINDOW_CHECK");
  if (!active->Open()) {
    std::fprintf(stderr, "MORVELAN_WINDOW_CHECK: cannot write %s\n", report);
    active.reset();
    return;
  }
  WindowCheck* c = active.get();
  // The application owns the timers, so they never outlive the event loop.
  c->poll = new QTimer(QCoreApplication::instance());
  c->watchdog_ = new QTimer(QCoreApplication::instance());
  QObject::connect(c->poll, &QTimer::timeout, [c] { c->Poll(); });
  QObject::connect(c->watchdog_, &QTimer::timeout, [c] { c->Watch(); });
  c->poll->start(250);
}

}  // namespace ui
