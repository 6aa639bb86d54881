// How the program's windows stack under a window manager. The main window
// is the frame of all the others (the measurement, graph and instrument
// windows): they stay in front of it, so a click on its menu or tool bar
// does not bury them and leave an empty grey window. The program's own
// dialogs (Options, the instrument dialogs, the bus monitor, ...) stay on
// top of the other windows, so a question or an input prompt opened from
// the main window (the Temperature prompt with Options open) would open
// under them: the form layer's rule (ui::KeepPromptsAboveStayOnTopWindows)
// keeps a prompt shown while one of them is visible on top too.
#pragma once

class QWidget;

namespace crandel {

// Installs the two rules, once, for the windows of `main` (the windows
// whose owner is the main window) and for every modal window.
void KeepWindowsInFrontOfTheMainWindow(QWidget* main);

}  // namespace crandel
