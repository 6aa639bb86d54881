// The form base, menus and tool bars from tables.
#include "suite/ui/forms.h"

#include <QAbstractButton>
#include <climits>
#include <cmath>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QLayout>
#include <QEventLoop>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWindow>

#include "suite/common/unit_pom.h"
#include "suite/ui/qt_services.h"
#include "suite/ui/qt_text.h"
#include "suite/ui/title_font.h"
#include "suite/ui/window_check.h"

namespace ui {

using namespace morvelan;

TForm::TForm(QWidget* parent, const std::string& name) : QWidget(parent, Qt::Window) {
  if (!name.empty()) setObjectName(Q(name));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
}

TForm::~TForm() {
  if (loop_) loop_->exit(mrCancel);
}

void TForm::DoCreate() {
  if (created_) return;
  created_ = true;
  if (OnCreate) OnCreate();
}

void TForm::SetCaption(const std::string& caption) { setWindowTitle(Q(caption)); }
std::string TForm::Caption() const { return S(windowTitle()); }

void TForm::SetStayOnTop(bool on) {
  bool visible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, on);
  if (visible) show();  // changing window flags hides the window
}

bool TForm::StayOnTop() const { return windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

QMenuBar* TForm::MenuBar() {
  if (!menuBar_) {
    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName("MainMenu");
    layout_->setMenuBar(menuBar_);
  }
  return menuBar_;
}

int TForm::ShowModal() {
  if (loop_) return mrNone;  // already running modally
  modalResult_ = mrNone;
  if (ScriptFilePrompter* script = ActiveScriptPrompter()) {
    // Headless runs: the form is shown, filled and answered from the script.
    show();
    ProcessMessages();
    if (WindowCheckActive()) CheckShownWindow(this);
    modalResult_ = script->ModalAnswer(this);
    close();  // the close query and OnClose run as after a button
    if (isVisible()) {
      hide();
      modalResult_ = mrCancel;  // the form refused to close
    }
    return modalResult_;
  }
  Qt::WindowModality before = windowModality();
  setWindowModality(Qt::ApplicationModal);
  show();
  raise();
  activateWindow();
  QEventLoop loop;
  loop_ = &loop;
  if (modalResult_ == mrNone) loop.exec();
  loop_ = nullptr;
  hide();
  setWindowModality(before);
  return modalResult_;
}

void TForm::SetModalResult(int result) {
  modalResult_ = result;
  if (result != mrNone && loop_) close();
}

void TForm::BindModalButton(QWidget* button, int result) {
  if (auto* b = qobject_cast<QAbstractButton*>(button))
    connect(b, &QAbstractButton::clicked, this, [this, result] { SetModalResult(result); });
}

void TForm::LoadPlacement(const TIniFile& ini, const std::string& section, const std::string& prefix) {
  int w = ini.ReadInteger(section, prefix + "Width", width());
  int h = ini.ReadInteger(section, prefix + "Height", height());
  if (w > 0 && h > 0) resize(w, h);
  if (ini.ValueExists(section, prefix + "Left") && ini.ValueExists(section, prefix + "Top")) {
    QPoint p(ini.ReadInteger(section, prefix + "Left", 0), ini.ReadInteger(section, prefix + "Top", 0));
    if (QGuiApplication::screenAt(p + QPoint(20, 20))) move(p);
    else CenterOnScreen();
  }
  if (ini.ReadBool(section, prefix + "Maximized", false)) setWindowState(windowState() | Qt::WindowMaximized);
}

bool TForm::SavePlacement(TIniFile& ini, const std::string& section, const std::string& prefix) const {
  QRect g = isMaximized() ? normalGeometry() : ExpectedFrameGeometry(this);
  bool ok = true;
  ok &= ini.WriteInteger(section, prefix + "Left", g.left());
  ok &= ini.WriteInteger(section, prefix + "Top", g.top());
  ok &= ini.WriteInteger(section, prefix + "Width", isMaximized() ? g.width() : width());
  ok &= ini.WriteInteger(section, prefix + "Height", isMaximized() ? g.height() : height());
  ok &= ini.WriteBool(section, prefix + "Maximized", isMaximized());
  return ok;
}

void TForm::CenterOnScreen() { CenterForm(this); }

void CenterForm(QWidget* form) {
  if (!form) return;
  QScreen* s = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
  if (!s) return;
  QRect area = s->availableGeometry();
  form->move(area.left() + std::max(0, (area.width() - form->width()) / 2),
             area.top() + std::max(0, (area.height() - form->height()) / 2));
}

namespace {

// The frame a window manager draws round a window (title bar and borders):
// known only once the window has been framed. The last frame seen stands for
// windows not framed yet, so that a window is placed with its title bar
// counted before it is first shown.
QMargins seenFrame;
int seenTitleBar = 0;

// How often and how long a window is watched for its frame.
constexpr int kLookMs = 40, kLooks = 75;

// The frame as the widget knows it (frameGeometry less geometry), which
// move() puts at the point asked: the widget takes it anew only at its next
// move or resize.
QMargins QtFrameOf(const QWidget* w) {
  const QRect f = w->frameGeometry(), g = w->geometry();
  return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
}

// The frame round a shown window: the one its platform window knows now
// (read again when the manager states another; the widget's may be a frame
// older: under fluxbox a dialog's title bar grows by a pixel after it was
// framed), else the widget's, or where Qt knows none (a dialog under
// fluxbox) the one the window manager states.
QMargins FrameOf(const QWidget* w) {
  if (const QWindow* handle = w->windowHandle(); handle && w->isVisible()) {
    const QMargins now = handle->frameMargins();
    if (!now.isNull()) return now;
  }
  const QMargins qt = QtFrameOf(w);
  if (!qt.isNull() || !w->isVisible() || !UnderWindowManager()) return qt;
  return ManagerFrameExtents(w).value_or(qt);
}

// A frame is known once it has its title bar: the first margins Qt finds
// for a window just framed may lack it (seen under openbox on a loaded
// machine: the borders without the title, the real frame a moment later).
bool Framed(const QWidget* w) { return FrameOf(w).top() > 0; }

// Windows that a window manager frames: not menus, tool tips or frameless ones.
bool TakesFrame(const QWidget* w) {
  const Qt::WindowType t = w->windowType();
  if (t == Qt::Popup || t == Qt::ToolTip || t == Qt::SplashScreen || t == Qt::Desktop) return false;
  return !w->windowFlags().testFlag(Qt::FramelessWindowHint);
}

}  // namespace

bool UnderWindowManager() { return QGuiApplication::platformName() == "xcb" && WindowManagerRunning(); }

QMargins ExpectedFrame(const QWidget* window) {
  if (!window) return QMargins();
  if (Framed(window)) return FrameOf(window);
  return TakesFrame(window) ? seenFrame : QMargins();
}

void NoteWindowFrame(const QWidget* window) {
  if (!window || !window->isWindow() || !window->isVisible() || !TakesFrame(window) || !Framed(window)) return;
  // A maximised window's frame lacks the borders of the others; its title
  // bar stands for theirs when a window is widened for its title before it
  // is mapped (a program whose main window opens maximised).
  seenTitleBar = FrameOf(window).top();
  if (!window->isMaximized()) seenFrame = FrameOf(window);
}

QRect ExpectedFrameGeometry(const QWidget* window) {
  const QMargins m = ExpectedFrame(window);
  const QRect g = window->geometry();
  // Once the frame is known it lies round the client area; before, pos() is
  // the place the frame will take (the window manager keeps it there).
  if (Framed(window)) return g.marginsAdded(m);
  return QRect(window->pos(), QSize(g.width() + m.left() + m.right(), g.height() + m.top() + m.bottom()));
}

int BarsBottom(const QWidget* main) {
  const int top = ExpectedFrameGeometry(main).top() + ExpectedFrame(main).top();
  int bottom = top - 1;
  auto lowest = [&](const QWidget* b) {
    if (b->window() == main && b->isVisible())
      bottom = std::max(bottom, top + b->mapTo(main, QPoint(0, b->height() - 1)).y());
  };
  for (const QMenuBar* b : main->findChildren<QMenuBar*>()) lowest(b);
  for (const QToolBar* b : main->findChildren<QToolBar*>()) lowest(b);
  return bottom;
}

void KeepOnScreen(QWidget* form) {
  if (!form || !form->isWindow() || form->isMaximized() || form->isFullScreen()) return;
  QScreen* s = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
  if (!s) return;
  const QRect area = s->availableGeometry();
  // The window frame (title bar and borders) counts as part of the window.
  const QMargins m = ExpectedFrame(form);
  const QRect inner = form->geometry();
  const int extraW = m.left() + m.right(), extraH = m.top() + m.bottom();
  const int w = std::max(std::min(inner.width(), area.width() - extraW), form->minimumWidth());
  const int h = std::max(std::min(inner.height(), area.height() - extraH), form->minimumHeight());
  if (w != inner.width() || h != inner.height()) form->resize(w, h);
  const QRect now = ExpectedFrameGeometry(form);
  const int x = std::max(area.left(), std::min(now.left(), area.right() + 1 - now.width()));
  const int y = std::max(area.top(), std::min(now.top(), area.bottom() + 1 - now.height()));
  if (x != now.left() || y != now.top()) MoveFrameTo(form, QPoint(x, y));
}

QSize MinimumWithinScreen(const QWidget* window, QSize wanted, const QWidget* main) {
  QScreen* s = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!s) return wanted;
  const QRect area = s->availableGeometry();
  // A window not framed yet takes the frame of another window, or room
  // for a title bar and borders; managers give dialogs borders of their
  // own, so a few pixels more are kept.
  QMargins m = ExpectedFrame(window);
  if (m.isNull()) m = QMargins(4, 32, 4, 4);
  if (!Framed(window)) m += QMargins(2, 2, 2, 4);
  const int top = main ? std::max(area.top(), BarsBottom(main) + 1) : area.top();
  return QSize(std::max(1, std::min(wanted.width(), area.width() - m.left() - m.right())),
               std::max(1, std::min(wanted.height(), area.bottom() + 1 - top - m.top() - m.bottom())));
}

int TitleWidthNeeded(const QWidget* window, int titleBar) {
  if (!window || window->windowTitle().isEmpty() || titleBar <= 0) return 0;
  // A main window (one with a menu bar) is as wide as its user makes it; its
  // title names the file open, of any length.
  for (const QMenuBar* bar : window->findChildren<QMenuBar*>())
    if (bar->window() == window) return 0;
  // The window manager draws the title in a font of its own: read from
  // its settings where the layer knows them (title_font.h; measured under
  // Xvfb at 100 dpi, "BackGround of inas_layer_radial_002_004_R2" is drawn
  // 284 px wide in openbox's sans 8 bold and 379 in icewm's DejaVu Sans
  // 12; Qt measures 277 and 364 in the fonts read: the managers round
  // and hint sizes their own way), with 6 % and 8 pixels to spare.
  // Elsewhere what the program can measure is the frame the manager drew:
  // the managers' title fonts fill about 0.55 (openbox) to 0.67 (icewm) of
  // the frame's top, so the title is measured in a bold face 0.7 of it
  // high, or in the desktop's title font when that is larger. Beside the
  // title go the icons and buttons of the bar: up to seven squares of the
  // bar's height.
  int text = 0;
  if (const std::optional<QFont> own = WindowManagerTitleFont()) {
    text = int(std::ceil(1.06 * QFontMetrics(*own).horizontalAdvance(window->windowTitle()))) + 8;
  } else {
    QFont bold = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    bold.setBold(true);
    QFont scaled = bold;
    scaled.setPixelSize(std::max(1, int(std::lround(0.7 * titleBar))));
    text = std::max(QFontMetrics(bold).horizontalAdvance(window->windowTitle()),
                    QFontMetrics(scaled).horizontalAdvance(window->windowTitle()));
  }
  return text + 7 * titleBar;
}

int FrameWidthForTitle(const QWidget* window) {
  if (!window || !UnderWindowManager()) return 0;
  const int bar = ExpectedFrame(window).top();
  return TitleWidthNeeded(window, bar > 0 ? bar : seenTitleBar);
}

void KeepTitleWhole(QWidget* window) {
  if (!window || !window->isWindow() || window->isMaximized() || window->isFullScreen() || !UnderWindowManager())
    return;
  QScreen* s = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!s) return;
  const QMargins m = ExpectedFrame(window);
  const int want = std::min(FrameWidthForTitle(window), s->availableGeometry().width()) - m.left() - m.right();
  WidenWindow(window, want);
}

void WidenWindow(QWidget* window, int width) {
  if (!window || width <= window->width()) return;
  // A message box sets its fixed size from its layout's least size each
  // time it lays itself out (when it is shown, when a text changes, after
  // any widening from outside): the width goes into that layout, as the
  // least width of its button row, which spans the box.
  if (window->inherits("QMessageBox"))
    if (QLayout* l = window->layout())
      if (auto* row = window->findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QMargins m = l->contentsMargins();
        row->setMinimumWidth(std::max(row->minimumWidth(), width - m.left() - m.right()));
      }
  // A box of fixed size is given the width as its fixed width; others are
  // widened and stay as narrow as they may be.
  if (window->minimumWidth() == window->maximumWidth()) window->setFixedWidth(width);
  else if (window->maximumWidth() >= width) window->resize(width, window->height());
}

void MoveFrameTo(QWidget* window, QPoint corner) {
  if (!window) return;
  // move() puts the frame Qt knows at the point: a frame only the window
  // manager states is counted here.
  const QMargins known = QtFrameOf(window), drawn = Framed(window) ? FrameOf(window) : known;
  window->move(corner + QPoint(drawn.left() - known.left(), drawn.top() - known.top()));
  // A window shown but not framed yet is put with its client area at the
  // point (the frame it gets then lies above and left of it): moved once
  // more when the frame is known.
  // Not when the window was moved elsewhere meanwhile (a program centres a
  // dialog just after it was shown): the stale corner put it back, in the
  // screen's corner, its frame past the edge.
  if (window->isVisible() && !Framed(window) && UnderWindowManager()) {
    QPointer<QWidget> w(window);
    const QPoint client = window->geometry().topLeft();
    WhenFramed(window, [w, corner, client] {
      if (w && w->geometry().topLeft() == client && ExpectedFrameGeometry(w).topLeft() != corner)
        MoveFrameTo(w, corner);
    });
  }
}

namespace {

// The placements of a window still waiting to run (for its frame, or for
// the end of the show's own handling), counted on the window, so that a
// check can wait for the window's settled place instead of for a time.
const char* const kPendingPlacements = "ui_pendingPlacements";

void AddPendingPlacement(QWidget* w, int n) {
  w->setProperty(kPendingPlacements, w->property(kPendingPlacements).toInt() + n);
}

// The frame counts once two looks in a row find the same one (it may
// still change just after the window manager framed the window).
void LookForFrame(QPointer<QWidget> w, std::function<void()> then, int looks, QMargins last = QMargins()) {
  QTimer::singleShot(kLookMs, w, [w, then, looks, last] {
    if (!w) return;
    const bool framed = w->isVisible() && Framed(w);
    if ((framed && FrameOf(w) == last) || looks >= kLooks) {
      NoteWindowFrame(w);
      then();
      if (w) AddPendingPlacement(w, -1);
    } else {
      LookForFrame(w, then, looks + 1, framed ? FrameOf(w) : QMargins());
    }
  });
}

}  // namespace

void WhenFramed(QWidget* window, std::function<void()> then) {
  if (!window) return;
  if ((window->isVisible() && Framed(window)) || !UnderWindowManager()) {
    then();
    return;
  }
  AddPendingPlacement(window, 1);
  LookForFrame(window, std::move(then), 0);
}

bool PlacementSettled(const QWidget* window) {
  if (!window) return true;
  if (window->property(kPendingPlacements).toInt() > 0) return false;
  return !UnderWindowManager() || !window->isVisible() || !TakesFrame(window) || Framed(window);
}

bool PlaceBeside(QWidget* window, const QWidget* owner) {
  QScreen* s = owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
  if (!s) return false;
  const QRect area = s->availableGeometry(), o = ExpectedFrameGeometry(owner);
  const QMargins m = ExpectedFrame(window);
  const int sidesW = m.left() + m.right(), sidesH = m.top() + m.bottom();
  const QSize want(window->width() + sidesW, window->height() + sidesH);
  const QSize least(window->minimumSizeHint().expandedTo(window->minimumSize()).width() + sidesW,
                    window->minimumSizeHint().expandedTo(window->minimumSize()).height() + sidesH);
  const int top = std::max(area.top(), std::min(o.top(), area.bottom() + 1 - want.height()));
  const int h = std::min(want.height(), area.height());
  struct Room {
    QRect r;
  };
  const Room rooms[] = {{QRect(QPoint(o.right() + 1, top), QPoint(area.right(), top + h - 1))},
                        {QRect(QPoint(area.left(), top), QPoint(o.left() - 1, top + h - 1))},
                        {QRect(QPoint(area.left(), o.bottom() + 1), area.bottomRight())}};
  for (const Room& room : rooms) {
    if (room.r.width() < least.width() || room.r.height() < std::min(least.height(), h)) continue;
    const int w = std::min(want.width(), room.r.width()), hh = std::min(want.height(), room.r.height());
    window->resize(w - sidesW, hh - sidesH);
    MoveFrameTo(window, room.r.topLeft());
    return true;
  }
  return false;
}

void ShowBeside(QWidget* window, const QWidget* owner) {
  if (!window) return;
  if (owner && owner->isVisible()) PlaceBeside(window, owner);
  window->show();
  window->raise();
  window->activateWindow();
  QPointer<QWidget> w(window);
  QPointer<const QWidget> o(owner);
  WhenFramed(window, [w, o] {
    if (!w || !o || !o->isVisible()) return;
    PlaceBeside(w, o);
    w->raise();
  });
}

void MinimiseWindow(QWidget* window) {
  if (!window) return;
  // A window kept with its owner (transient for it) is minimised with the
  // owner alone by the window managers: it is hidden instead.
  if (window->parentWidget() && QGuiApplication::platformName() == "xcb") window->hide();
  else window->showMinimized();
}

namespace {

// A main window asked to be maximised (or full screen) keeps its old place
// until the window manager's answer arrives: its bars are measured once its
// frame fills the screen's work area (as far as its greatest size lets it).
bool GeometrySettled(const QWidget* main) {
  if (!(main->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) return true;
  // On X without a window manager nothing maximises the window: it keeps
  // its place.
  if (QGuiApplication::platformName() == "xcb" && !WindowManagerRunning()) return true;
  QScreen* s = main->screen() ? main->screen() : QGuiApplication::primaryScreen();
  if (!s) return true;
  const QRect area = main->isFullScreen() ? s->geometry() : s->availableGeometry();
  const QRect f = ExpectedFrameGeometry(main);
  const QMargins m = ExpectedFrame(main);
  // A few pixels short of the area still counts: window managers round to
  // their own increments and borders.
  constexpr int slack = 16;
  return f.width() + slack >= std::min(area.width(), main->maximumWidth() + m.left() + m.right()) &&
         f.height() + slack >= std::min(area.height(), main->maximumHeight() + m.top() + m.bottom());
}

const char* const kWaitingForMain = "ui_waitingForMainWindow";

void KeepOffMainBars(QWidget* w);

// The rule runs again once the main window's geometry has settled (or the
// window manager has had its time to answer); one wait per window.
void KeepOffMainBarsOnceSettled(QWidget* w, const QWidget* main, int looks = 0) {
  if (looks == 0) {
    if (w->property(kWaitingForMain).toBool()) return;
    w->setProperty(kWaitingForMain, true);
    AddPendingPlacement(w, 1);
  }
  QPointer<QWidget> window(w);
  QPointer<const QWidget> m(main);
  QTimer::singleShot(kLookMs, w, [window, m, looks] {
    if (!window) return;
    if (m && m->isVisible() && !GeometrySettled(m) && looks < kLooks) {
      KeepOffMainBarsOnceSettled(window, m, looks + 1);
      return;
    }
    window->setProperty(kWaitingForMain, false);
    if (window->isVisible()) KeepOffMainBars(window);
    AddPendingPlacement(window, -1);
  });
}

// A window left open beside the program's main window (not modal, not a
// message box) is moved below the main window's menu and tool bars when it
// would lie over them, and made shorter when the screen then needs it. The
// bars are those of the main window's settled geometry: a window judged by
// the bars of a main window whose maximise has not arrived yet would be
// pushed down below where they were, far from where they will be.
void KeepOffMainBars(QWidget* w) {
  if (!w || w->isModal() || w->inherits("QMessageBox") || w->isMaximized()) return;
  if (w->property(kWaitingForMain).toBool()) return;
  const QWidget* main = nullptr;
  for (const QWidget* t : QApplication::topLevelWidgets())
    if (t != w && t->isVisible() && t->windowType() == Qt::Window && !t->findChildren<QMenuBar*>().isEmpty() &&
        (!main || t->width() * t->height() > main->width() * main->height()))
      main = t;
  if (!main) return;
  if (!GeometrySettled(main)) {
    KeepOffMainBarsOnceSettled(w, main);
    return;
  }
  // The menu bar and the window's own tool bars that follow it at its top
  // (a tool bar in a page of the window is not among them).
  QRect bars;
  for (const QMenuBar* b : main->findChildren<QMenuBar*>())
    if (b->window() == main && b->isVisible()) bars |= QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
  for (bool grew = true; grew && !bars.isEmpty();) {
    grew = false;
    for (const QToolBar* b : main->findChildren<QToolBar*>()) {
      const QRect r(b->mapToGlobal(QPoint(0, 0)), b->size());
      if (b->parentWidget() == main && b->isVisible() && !bars.contains(r) && r.top() <= bars.bottom() + 2) {
        bars |= r;
        grew = true;
      }
    }
  }
  const QRect frame = ExpectedFrameGeometry(w);
  if (bars.isEmpty() || !frame.intersects(bars)) return;
  QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  if (!s) return;
  const QRect area = s->availableGeometry();
  const int top = bars.bottom() + 1;
  const QMargins m = ExpectedFrame(w);
  const int room = area.bottom() + 1 - top - m.top() - m.bottom();
  if (room < std::max(w->minimumHeight(), 50)) return;
  if (w->height() > room) w->resize(w->width(), room);
  MoveFrameTo(w, QPoint(frame.left(), top));
}

// The rules a shown window is placed by: its title whole, on the screen's
// work area, off the main window's bars.
void PlaceShown(QWidget* window) {
  KeepTitleWhole(window);
  KeepOnScreen(window);
  KeepOffMainBars(window);
}

// The frame a window manager states may change after it framed the window
// (fluxbox states a dialog's frame 19 px high, then 20 px: the dialog's top
// border stayed over the main window's tool bar, or its left border a pixel
// past the screen's edge): the window is placed again by the rules, with
// the frame it has now, each time the manager states another.
void FrameExtentsChanged(QWidget* window) {
  if (!window->isWindow() || !window->isVisible() || !TakesFrame(window) || !Framed(window)) return;
  NoteWindowFrame(window);
  PlaceShown(window);
}

// Every window of the program, dialogs and message boxes among them, is put
// on its screen's work area as it is shown, and once more when the window
// manager has framed it: a window placed before its frame was known (or
// moved by the program just after it was shown) may have its title bar or
// its bottom beyond the screen's edge. The frame is not announced by an
// event of its own, so it is looked for a few times a second after the show
// (WhenFramed).
//
// A modal window shown while a stay-on-top window of the program is visible
// gets the stay-on-top flag on its platform window before it is mapped
// (KeepPromptsAboveStayOnTopWindows, qt_services.h).
class WindowShowRules : public QObject {
public:
  using QObject::QObject;
  bool Place = false, PromptsAbove = false;

protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Show || !o->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(o);
    if (!w->isWindow()) return false;
    if (PromptsAbove) KeepAboveStayOnTop(w);
    if (!Place || !TakesFrame(w)) return false;
    PlaceShown(w);
    // A dialog sizes itself in its own show handling, after this one, and
    // programs place their windows right after showing them.
    QPointer<QWidget> shown(w);
    AddPendingPlacement(w, 1);
    QTimer::singleShot(0, this, [shown] {
      if (!shown) return;
      if (shown->isVisible()) PlaceShown(shown);
      AddPendingPlacement(shown, -1);
    });
    QPointer<QWidget> framed(w);
    WhenFramed(w, [framed] {
      if (framed) PlaceShown(framed);
    });
    return false;
  }

private:
  static bool StaysOnTop(const QWidget* w) { return w->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }
  static void KeepAboveStayOnTop(QWidget* w) {
    if (!w->isModal() || StaysOnTop(w) || !w->windowHandle()) return;
    for (const QWidget* other : QApplication::topLevelWidgets())
      if (other != w && other->isVisible() && StaysOnTop(other)) {
        w->windowHandle()->setFlag(Qt::WindowStaysOnTopHint, true);
        return;
      }
  }
};

QPointer<WindowShowRules> showRules;

// The rules' filter, made and installed once for the application.
WindowShowRules* ShowRules() {
  if (!showRules && QCoreApplication::instance()) {
    showRules = new WindowShowRules(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(showRules);
  }
  return showRules;
}

}  // namespace

void InstallWindowPlacer() {
  if (WindowShowRules* r = ShowRules()) r->Place = true;
  WatchFrameExtents(FrameExtentsChanged);
}

void KeepPromptsAboveStayOnTopWindows() {
  if (WindowShowRules* r = ShowRules()) r->PromptsAbove = true;
}

void TForm::showEvent(QShowEvent* e) {
  DoCreate();
  QWidget::showEvent(e);
  if (OnShow) OnShow();
  // A window placed at its design position (or grown for its content)
  // must still lie on the screen it opens on.
  if (!e->spontaneous()) KeepOnScreen(this);
}

void TForm::paintEvent(QPaintEvent* e) {
  QWidget::paintEvent(e);
  if (!painted_) {
    painted_ = true;
    // Run after the paint: the hook may close or resize the form.
    QTimer::singleShot(0, this, [this] {
      if (OnFirstPaint) OnFirstPaint();
      firstPaintDone_ = true;
    });
  }
}

void TForm::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (OnResize) OnResize();
}

void TForm::closeEvent(QCloseEvent* e) {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(canClose);
  if (!canClose) {
    e->ignore();
    if (modalResult_ != mrNone && loop_) modalResult_ = mrNone;
    return;
  }
  if (OnClose) OnClose();
  e->accept();
  if (loop_) {
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    loop_->exit(modalResult_);
  }
}

QSize WorkAreaClientSize(const QWidget* window) {
  const QScreen* s = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!s) return QSize();
  QMargins m = ExpectedFrame(window);
  // Before any window was framed: a little more than the frames of openbox
  // and icewm (title bars of 20 and 24 pixels, borders of 1 to 5) rather
  // than none.
  if (m.isNull() && UnderWindowManager()) m = QMargins(8, 32, 8, 8);
  const QRect area = s->availableGeometry();
  return QSize(area.width() - m.left() - m.right(), area.height() - m.top() - m.bottom());
}

int WrapRowToWidth(QWidget* panel, int width, RowFit fit) {
  auto* row = panel ? qobject_cast<QHBoxLayout*>(panel->layout()) : nullptr;
  const auto measure = [fit](const QSize& hint, const QSize& least) {
    return fit == RowFit::Hint ? hint.width() : least.width();
  };
  if (!row || measure(row->sizeHint(), row->minimumSize()) <= width) return 1;
  const QMargins margins = row->contentsMargins();
  const int spacing = std::max(0, row->spacing()), room = width - margins.left() - margins.right();
  std::vector<std::vector<QWidget*>> rows(1);
  int used = 0;
  while (QLayoutItem* item = row->takeAt(0)) {
    QWidget* w = item->widget();
    delete item;  // a stretch, or the item that held the widget
    if (!w) continue;
    const int need =
        w->isHidden() ? 0 : std::max(measure(w->sizeHint(), w->minimumSizeHint()), w->minimumWidth());
    if (need > 0 && used > 0 && used + spacing + need > room) {
      rows.emplace_back();
      used = 0;
    }
    if (need > 0) used += (used > 0 ? spacing : 0) + need;
    rows.back().push_back(w);
  }
  delete row;
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(margins);
  column->setSpacing(spacing);
  for (const std::vector<QWidget*>& r : rows) {
    auto* line = new QHBoxLayout();
    line->setSpacing(spacing);
    for (QWidget* w : r) line->addWidget(w);
    line->addStretch(1);
    column->addLayout(line);
  }
  return static_cast<int>(rows.size());
}

unsigned ShiftStateOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
  unsigned s = 0;
  if (mods & Qt::ShiftModifier) s |= ssShift;
  if (mods & Qt::AltModifier) s |= ssAlt;
  if (mods & Qt::ControlModifier) s |= ssCtrl;
  if (buttons & Qt::LeftButton) s |= ssLeft;
  if (buttons & Qt::RightButton) s |= ssRight;
  if (buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

void TForm::keyPressEvent(QKeyEvent* e) {
  int key = e->key();
  if (OnKeyDown) {
    OnKeyDown(key, ShiftStateOf(e->modifiers()));
    if (key == 0) return;
  }
  QByteArray text = e->text().toLatin1();
  if (OnKeyPress && text.size() == 1 && text[0] != 0) {
    char c = text[0];
    OnKeyPress(c);
    if (c == 0) return;
  }
  if (key == Qt::Key_Escape && loop_) {
    SetModalResult(mrCancel);
    return;
  }
  QWidget::keyPressEvent(e);
}

// ---------------------------------------------------------------- menus

namespace {

QAction* MakeAction(QObject* owner, const MenuItemDef& d) {
  auto* a = new QAction(Q(d.caption), owner);
  a->setObjectName(Q(d.name));
  if (!d.shortcut.empty()) a->setShortcut(QKeySequence(Q(d.shortcut)));
  a->setCheckable(d.flags & (miCheckable | miChecked));
  a->setChecked(d.flags & miChecked);
  a->setVisible(!(d.flags & miHidden));
  a->setEnabled(!(d.flags & miDisabled));
  if (d.action) QObject::connect(a, &QAction::triggered, owner, [f = d.action] { f(); });
  return a;
}

// Adds items[i..] of level `level` to the menu (or bar) and returns the
// index of the first row that does not belong to it.
template <class Target>
size_t AddLevel(Target* target, const std::vector<MenuItemDef>& items, size_t i, int level) {
  while (i < items.size() && items[i].level >= level) {
    const MenuItemDef& d = items[i];
    bool hasChildren = i + 1 < items.size() && items[i + 1].level > d.level;
    if (hasChildren) {
      auto* sub = new QMenu(Q(d.caption), target);
      sub->setObjectName(Q(d.name));
      QAction* a = target->addMenu(sub);
      a->setObjectName(Q(d.name + "_Menu"));
      a->setVisible(!(d.flags & miHidden));
      a->setEnabled(!(d.flags & miDisabled));
      i = AddLevel(sub, items, i + 1, items[i + 1].level);
    } else {
      if (d.caption == "-") {
        QAction* sep = target->addSeparator();
        sep->setObjectName(Q(d.name));
      } else {
        target->addAction(MakeAction(target, d));
      }
      ++i;
    }
  }
  return i;
}

}  // namespace

void BuildMenuBar(QMenuBar* bar, const std::vector<MenuItemDef>& items) {
  if (!items.empty()) AddLevel(bar, items, 0, items[0].level);
}

void BuildMenu(QMenu* menu, const std::vector<MenuItemDef>& items) {
  if (!items.empty()) AddLevel(menu, items, 0, items[0].level);
}

QAction* FindMenuItem(QObject* root, const std::string& name) {
  if (!root) return nullptr;
  return root->findChild<QAction*>(Q(name));
}

QMenu* FindSubMenu(QObject* root, const std::string& name) {
  if (!root) return nullptr;
  return root->findChild<QMenu*>(Q(name));
}

void BuildToolBar(QToolBar* bar, const std::vector<ToolButtonDef>& buttons, QObject* actionsRoot) {
  for (const ToolButtonDef& b : buttons) {
    if (b.caption == "-") {
      bar->addSeparator()->setObjectName(Q(b.name));
      continue;
    }
    QAction* shared = b.menuItem.empty() ? nullptr : FindMenuItem(actionsRoot, b.menuItem);
    if (shared) {
      bar->addAction(shared);
      continue;
    }
    MenuItemDef d;
    d.name = b.name;
    d.caption = b.caption;
    d.action = b.action;
    d.flags = b.flags;
    QAction* a = MakeAction(bar, d);
    if (!b.hint.empty()) a->setToolTip(Q(b.hint));
    bar->addAction(a);
  }
}

}  // namespace ui
