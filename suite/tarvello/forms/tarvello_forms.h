// The windows Tarvello creates at start, in their order; rows whose form a
// later part adds have no creator yet.
#pragma once
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace morvelan::tarvello::forms {

class TTarvelloForm;

struct TarvelloFormRow {
  const char* Name;
  std::function<QWidget*()> Create;  // empty: not built yet
};

// The 32 rows, the main window first.
const std::vector<TarvelloFormRow>& TarvelloFormTable();
// Creates the main window (with the arguments after the program name) and
// every other window of the table in order; returns the main window.
// `created` receives the names of the windows created, in order.
TTarvelloForm* CreateTarvelloForms(const std::vector<std::string>& args, std::vector<std::string>* created = nullptr);
// The main window, or nullptr before CreateTarvelloForms.
TTarvelloForm* MainForm();
// A window that stays open while the user works (background, histogram,
// smoothing) shows what it changed at once: the chart takes the slots'
// series, then the zoom. A command's end does this for modal dialogs.
void ShowChartChanges();
// Destroys the main window and the shared dialogs (program end, tests).
void DestroyTarvelloForms();

}  // namespace morvelan::tarvello::forms
