// The form base of the desktop programs and menus and tool bars built from
// tables. A TForm is a QWidget with the form library's event hooks (create,
// show, first paint, resize, close query, close, key down, key press), a
// caption, stay-on-top, a modal run returning ModalResult, and its position
// and size kept in the program's settings file. Components keep their names
// as Qt object names, so tests and later code find them by name.
#pragma once
#include <QMargins>
#include <QRect>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "suite/common/ini_file.h"
#include "suite/common/messages.h"

class QAction;
class QEventLoop;
class QMenu;
class QMenuBar;
class QToolBar;
class QVBoxLayout;

namespace ui {

class TForm : public QWidget {
  Q_OBJECT
public:
  explicit TForm(QWidget* parent = nullptr, const std::string& name = std::string());
  ~TForm() override;

  // Event hooks, as the form library's event properties.
  std::function<void()> OnCreate;      // once, before the form is first shown (or by DoCreate)
  std::function<void()> OnShow;        // each time the form is shown
  std::function<void()> OnFirstPaint;  // once, after the first paint (may close the form)
  std::function<void()> OnResize;
  std::function<void(bool& canClose)> OnCloseQuery;
  std::function<void()> OnClose;
  // Key down gets the Qt key code and the shift state (morvelan::ShiftStateBits);
  // setting the key to 0 stops it. Key press gets the typed character.
  std::function<void(int& key, unsigned shift)> OnKeyDown;
  std::function<void(char& key)> OnKeyPress;

  void DoCreate();  // runs OnCreate once
  // True once OnFirstPaint has run (tests wait for it: a loaded machine may
  // paint late).
  bool FirstPaintDone() const { return firstPaintDone_; }

  void SetCaption(const std::string& caption);
  std::string Caption() const;
  void SetStayOnTop(bool on);
  bool StayOnTop() const;

  // The layout the form's components go into (top to bottom); the menu bar
  // sits above it.
  QVBoxLayout* Layout() const { return layout_; }
  QMenuBar* MenuBar();

  // Shows the form modally and returns its ModalResult once a component
  // (or SetModalResult) set one or the form was closed (mrCancel). Under the
  // scripted prompter (qt_services.h) the run does not wait: the script's
  // fields are filled and its answer for this form is returned.
  int ShowModal();
  int ModalResult() const { return modalResult_; }
  // A non-zero result ends a modal run (the form closes).
  void SetModalResult(int result);
  bool IsModalRunning() const { return loop_ != nullptr; }
  // A button that sets the given modal result when pressed.
  void BindModalButton(QWidget* button, int result);

  // Position and size kept in a settings file: keys <prefix>Left, Top,
  // Width, Height and Maximized of the section. A stored position that no
  // screen shows any more is not used (the form stays centred).
  void LoadPlacement(const morvelan::TIniFile& ini, const std::string& section,
                     const std::string& prefix = std::string());
  bool SavePlacement(morvelan::TIniFile& ini, const std::string& section,
                     const std::string& prefix = std::string()) const;
  // Centres the form on the screen's work area (at 0 when it is larger).
  void CenterOnScreen();

protected:
  void showEvent(QShowEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

private:
  QVBoxLayout* layout_;
  QMenuBar* menuBar_ = nullptr;
  QEventLoop* loop_ = nullptr;
  int modalResult_ = morvelan::mrNone;
  bool created_ = false;
  bool painted_ = false;
  bool firstPaintDone_ = false;
};

// Centres a window on the screen's work area (at 0 when it is larger).
void CenterForm(QWidget* form);
// Moves a window (and shrinks it, down to its minimum size) so that it lies
// on its screen's work area, its window frame counted; every form does so
// when it is shown.
void KeepOnScreen(QWidget* form);
// The minimum size a window asks for, made no larger than its screen's work
// area less the window frame (the frame seen last; before any window was
// framed, room for a title bar and borders): KeepOnScreen shrinks a window
// only down to its minimum, so a minimum taller than a small screen
// (800 x 600) left the window's bottom off the screen. With `main`, a
// window that stays open beside that main window: the height below the
// main window's menu and tool bars (BarsBottom), where the placer moves it
// off them.
QSize MinimumWithinScreen(const QWidget* window, QSize wanted, const QWidget* main = nullptr);
// The width a window's frame needs for its title to show whole in a title
// bar `titleBar` pixels high (the frame's top as the window manager drew
// it): the title in a bold face sized from that bar (or the desktop's title
// font when larger) beside the bar's icons and buttons. 0 for no title and
// for a main window (one with a menu bar: its title names a file).
int TitleWidthNeeded(const QWidget* window, int titleBar);
// The width the window's frame needs for its title under the running
// window manager (TitleWidthNeeded), its title bar as the manager drew it
// or, before the window is framed, as it drew the last window's; 0 without
// a window manager.
int FrameWidthForTitle(const QWidget* window);
// Under a window manager, widens a window too narrow for its title (a
// query's title wider than its prompt and edit), up to the screen's work
// area, so that the title bar does not elide it; the window placer does so
// for every window as it is shown.
void KeepTitleWhole(QWidget* window);
// Widens a window to `width` (no more than its maximum width; a window of
// fixed width gets it as its fixed width). A message box keeps the width
// when it lays itself out again.
void WidenWindow(QWidget* window, int width);
// Moves the window's frame (title bar and borders) to the screen point,
// also for a shown window that the window manager would otherwise put with
// its client area at the point.
void MoveFrameTo(QWidget* window, QPoint corner);
// True when the program's windows are framed by a window manager: on X
// with a manager running (without one, nothing frames or places them).
bool UnderWindowManager();
// The frame a window manager draws round the window (title bar, borders):
// the window's own once it is framed, before that the last frame seen on a
// window of the program (none without a window manager).
QMargins ExpectedFrame(const QWidget* window);
// The window's rectangle on the screen with that frame.
QRect ExpectedFrameGeometry(const QWidget* window);
// The screen row of the lowest pixel of the window's menu bar and tool bars
// (the top of its client area less one when it has none): start windows
// beside a main window open below it.
int BarsBottom(const QWidget* main);
// Shows a window that a command of `owner` opens beside the owner, so that
// it neither lies under the owner nor over the owner's controls: right of
// the owner's frame, else left of it, else below it (narrowed or lowered
// down to the window's minimum size where the room asks for it); where the
// screen has no such room it keeps its place. It is raised and activated,
// and placed again once the window manager has framed it (the frame
// counts).
void ShowBeside(QWidget* window, const QWidget* owner);
// ShowBeside's placement alone: false (the window left where it is) when
// the screen has no room beside the owner.
bool PlaceBeside(QWidget* window, const QWidget* owner);
// Runs `then` once the window manager has framed the window, shown now or
// soon (at once without a window manager or when it is framed already; at
// the latest after three seconds).
void WhenFramed(QWidget* window, std::function<void()> then);
// True once the window's place is settled: under a window manager it has
// been framed (its frame's extents are known) and every placement waiting
// for the frame or for the end of its show (WhenFramed, the window placer)
// has run.
bool PlacementSettled(const QWidget* window);
// Minimises a window; one that has an owner window (which window managers
// minimise only together with its owner) is hidden instead under a window
// manager.
void MinimiseWindow(QWidget* window);
// Remembers a framed window's frame for the windows shown after it.
void NoteWindowFrame(const QWidget* window);
// Keeps every window the program shows (dialogs and message boxes too) on
// its screen's work area, as it is shown and once more when it has been
// framed. InstallUiServices installs it.
void InstallWindowPlacer();

// The size a window's client area may take on its screen's work area, the
// window manager's frame counted (the frame seen last, or the frames of the
// managers tried before any window was framed).
QSize WorkAreaClientSize(const QWidget* window);
// How a wrapped row measures its controls: at their size hints (a row of
// settings that should show whole), or at their least widths (a row of
// buttons on a small screen, which may shrink their slack).
enum class RowFit { Hint, Least };
// A panel whose layout is one row of controls (a QHBoxLayout) is laid out
// in as many rows as `width` asks for: the controls keep their order, each
// row takes as many as it holds, each ends in a stretch; a hidden control
// takes no room. Nothing changes when the row fits. Returns the number of
// rows.
int WrapRowToWidth(QWidget* panel, int width, RowFit fit = RowFit::Hint);

// The shift state of Qt modifiers and buttons as morvelan::ShiftStateBits.
unsigned ShiftStateOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons = Qt::NoButton);

// ---------------------------------------------------------------- menus

enum MenuItemFlags : unsigned {
  miCheckable = 1, miChecked = 2, miHidden = 4, miDisabled = 8
};

// One row of a menu table. Rows follow the menu's order; `level` 0 is a
// top-level entry; a row followed by rows of a deeper level is a submenu.
// The caption "-" is a separator; '&' marks the accelerator letter.
struct MenuItemDef {
  int level = 0;
  std::string name{};      // object name of the action (and of its submenu)
  std::string caption{};
  std::function<void()> action{};
  std::string shortcut{};  // e.g. "Ctrl+O", "F5"
  unsigned flags = 0;
};

void BuildMenuBar(QMenuBar* bar, const std::vector<MenuItemDef>& items);
void BuildMenu(QMenu* menu, const std::vector<MenuItemDef>& items);
// The action or submenu of that object name below `root`, or nullptr.
QAction* FindMenuItem(QObject* root, const std::string& name);
QMenu* FindSubMenu(QObject* root, const std::string& name);

// One tool button: either the action of a menu item (found by name below
// `actionsRoot`) or an action of its own. Caption "-" is a separator.
struct ToolButtonDef {
  std::string name;
  std::string caption;
  std::string hint;
  std::string menuItem;  // name of the menu action to share
  std::function<void()> action;
  unsigned flags = 0;    // miCheckable, miChecked, miDisabled
};
void BuildToolBar(QToolBar* bar, const std::vector<ToolButtonDef>& buttons, QObject* actionsRoot = nullptr);

}  // namespace ui
