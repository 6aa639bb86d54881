// Opens every window a program's menus and tool bars open and checks each:
// placement on the screen's work area with the window frame counted, start
// windows apart from one another and from the main window's bars, and the
// text check of every window.
#include "suite/ui/window_check.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QWidgetAction>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>

#include "suite/ui/forms.h"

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

bool WindowManagerFrames() { return QGuiApplication::platformName() == "xcb"; }

// Lets events run for `ms` milliseconds.
void Pause(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Under a window manager, waits until it has framed the window (at most a
// second) and a moment longer for the placement that follows the frame.
void WaitForFrame(const QWidget* w) {
  QCoreApplication::processEvents();
  if (!WindowManagerFrames()) return;
  QElapsedTimer t;
  t.start();
  QPointer<const QWidget> guard(w);
  while (guard && guard->isVisible() && guard->frameGeometry() == guard->geometry() && t.elapsed() < 1000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  Pause(60);
}

struct Command {
  QPointer<QAction> action;
  std::string name, caption;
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
    out.push_back({a, a->objectName().toStdString(), caption});
  }
}

// Every command of the main window's menu bar and tool bars, in the menus'
// order, then the tool buttons of their own.
std::vector<Command> CommandsOf(QWidget* main) {
  std::vector<Command> out;
  std::set<const QAction*> seen;
  for (QMenuBar* bar : main->findChildren<QMenuBar*>())
    if (bar->window() == main) AddMenu(bar->actions(), "", out, seen);
  for (QToolBar* bar : main->findChildren<QToolBar*>())
    if (bar->window() == main && bar->isVisible()) AddMenu(bar->actions(), "[tool bar] ", out, seen);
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

  void Findings(const std::vector<TextFinding>& found) {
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
    Line("window " + WindowName(w) + " \"" + w->windowTitle().toStdString() + "\" " + Span(w->frameGeometry()));
    Findings(FindPlacementFaults(w));
    Findings(FindCutTexts(w));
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
    // The programs place their start windows once the window manager has
    // framed them: every one framed, and a moment for those placements.
    for (QWidget* w : ShownWindows()) WaitForFrame(w);
    if (WindowManagerFrames()) Pause(300);
    std::vector<const QWidget*> others;
    for (QWidget* w : ShownWindows()) {
      Check(w);
      if (w != main) others.push_back(w);
    }
    Findings(FindStartOverlaps(main, others));
    commands_ = CommandsOf(main);
    watchdog_->start(1000);
    QTimer::singleShot(0, [this] { Next(); });
  }

  // Runs the next command and checks the windows it left open, then closes
  // them.
  void Next() {
    while (next_ < commands_.size()) {
      const Command c = commands_[next_++];
      if (!c.action) continue;
      if (leave_.count(c.name)) {
        Line("left " + c.name + " \"" + c.caption + "\"");
        continue;
      }
      if (!c.action->isEnabled()) continue;
      if (!main_ || !main_->isVisible()) break;
      Line("command " + c.name + " \"" + c.caption + "\"");
      ++run_;
      std::set<QWidget*> before;
      for (QWidget* w : ShownWindows()) before.insert(w);
      checked_.clear();
      commandClock_.start();
      current_ = c.name;
      c.action->trigger();
      Pause(WindowManagerFrames() ? 150 : 30);
      for (QWidget* w : ShownWindows()) {
        if (before.count(w)) continue;
        QPointer<QWidget> opened(w);
        if (!checked_.count(w)) Check(w);
        if (opened && opened->isVisible()) opened->close();
        if (opened && opened->isVisible()) opened->hide();
      }
      current_.clear();
      QTimer::singleShot(0, [this] { Next(); });
      return;
    }
    Line("checked: " + std::to_string(run_) + " commands, " + std::to_string(windows_) + " windows");
    std::fflush(nullptr);
    std::_Exit(0);
  }

  // A command that has not returned after a minute waits for something that
  // never comes (a dialog's own loop, an instrument): reported, and the
  // program ends.
  void Watch() {
    if (current_.empty() || commandClock_.elapsed() < 30000) return;
    Line("stuck " + current_ + " \"the command had not ended after 30 s\"");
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
  QElapsedTimer commandClock_;
  std::string current_;
};

std::unique_ptr<WindowCheck> active;

}  // namespace

std::vector<TextFinding> FindPlacementFaults(const QWidget* window) {
  std::vector<TextFinding> found;
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return found;
  const QRect area = screen->availableGeometry(), frame = ExpectedFrameGeometry(window);
  if (!area.contains(frame))
    found.push_back({"off-screen", WindowName(window), window->windowTitle().toStdString(), 0, 0,
                     "spans " + Span(frame) + ", the work area " + Span(area)});
  // A title wider than its title bar is elided by the window manager.
  if (WindowManagerFrames() && window->frameGeometry() != window->geometry()) {
    const int need = std::min(TitleWidthNeeded(window, ExpectedFrame(window).top()), area.width());
    if (need > frame.width())
      found.push_back({"cut", WindowName(window) + " title", window->windowTitle().toStdString(), need, frame.width()});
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
