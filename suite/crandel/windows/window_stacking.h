// How the program's windows stack under a window manager. The main window
// is the frame of all the others (the measurement, graph and instrument
// windows): they stay in front of it, so a click on its menu or tool bar
// does not bury them and leave an empty grey window. The program's own
// dialogs (Options, the instrument dialogs, the bus monitor, ...) stay on
// top of the other windows, so a question or an input prompt opened from
// the main window (the Temperature prompt with Options open) would open
// under them: the form layer's rule (ui::KeepPromptsAboveStayOnTopWindows)
// keeps a prompt shown while one of them is visible on top too.
//
// Where they open: the main window's row of tool buttons is a panel of
// its own, not one of the window's tool bars, so the form layer's rule that
// keeps a window off the menu and tool bars (ui::InstallWindowPlacer) let
// a window (Options, the instrument dialogs) open over the buttons; the
// program's rule moves it below them.
#pragma once

#include <QRect>
#include <optional>

class QWidget;

namespace crandel {

// A window the program's window arrangements place (the measurement
// windows and the dialogs beside them) is left where they put it.
void MarkArranged(QWidget* window);

// The frame a window left open beside the main window takes when its frame
// `frame` lies over `bars` (the main window's title, menu and button rows,
// on the screen): its top just below them, as high as before where the
// work area `area` leaves the room, else made shorter, never below
// `leastHeight` (its frame's least height). None when it lies clear of the
// bars or the room below them is less than its least height (it keeps its
// place).
std::optional<QRect> FrameBelowBars(const QRect& frame, const QRect& bars, const QRect& area, int leastHeight);

// Installs the two rules, once, for the windows of `main` (the windows
// whose owner is the main window) and for every modal window.
void KeepWindowsInFrontOfTheMainWindow(QWidget* main);

}  // namespace crandel
