// The check of every window a program opens, for the desktop-program test:
// with MORVELAN_WINDOW_CHECK=<report> the program, once its main window has
// been shown, checks its start windows, then runs every command of its main
// window's menus and tool bars one after another (the scripted prompter
// answers every dialog) and checks each window the command opens: its frame
// (title bar and borders counted) inside the screen's work area and its
// texts whole (text_check.h). At start, no start window may lie over another
// or over the main window's menu and tool bars. Then the program ends with
// status 0 (no close query runs, nothing is saved).
//
// MORVELAN_WINDOW_CHECK_SCREENS=<folder> keeps a picture of the whole
// screen (the manager's frames and the other windows in it) as each window
// is checked.
//
// MORVELAN_WINDOW_CHECK_LEAVE=<file> names the commands left out, one a
// line ("<action name> <why>"; blank lines and lines starting with '#'
// ignored): commands that end the program or wait for an instrument.
//
// The report has one line per finding, "<kind> <window or widget> ...":
// kinds "off-screen", "overlaps", "cut", "covered" and "empty" (a legend
// entry without a name); besides them "start", "command <name> <caption>",
// "hid-main <name>",
// "title-font \"<manager>\" <family> <height>" (the font titles are judged
// by), "window <name> \"<title>\" <frame>" for every checked window, "left
// <name>", and last "checked: <commands> commands, <windows> windows".
#pragma once
#include <string>
#include <vector>

#include "suite/ui/text_check.h"

class QWidget;

namespace ui {

// The window's frame outside its screen's work area ("off-screen").
std::vector<TextFinding> FindPlacementFaults(const QWidget* window);
// Windows inside the window's frames (an MDI area) that run past the
// frame's edge, or that are smaller than their content, which they then
// clip ("cut"). The check looks again after every command of the main
// window (one that arranges its inner windows).
std::vector<TextFinding> FindInnerWindowsOutside(const QWidget* window);
// Start windows lying over one another or over the main window's menu bar
// and tool bars ("overlaps"). Minimised and hidden windows do not count.
std::vector<TextFinding> FindStartOverlaps(const QWidget* main, const std::vector<const QWidget*>& others);

// True while the check runs (the scripted prompter then shows each modal
// form and message box and checks it before answering).
bool WindowCheckActive();
// Waits for the window manager's frame (when one frames windows), then
// writes the window's line and findings to the report.
void CheckShownWindow(QWidget* window);
// Starts the check when MORVELAN_WINDOW_CHECK is set (InstallUiServices
// calls it).
void StartWindowCheckFromEnvironment();

}  // namespace ui
