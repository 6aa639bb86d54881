// What the structure program's commands need of its main window: the output
// pane, the text panel of the status bar, the selected row of the atom grid
// and the redisplay after a change. The main window is one such view; tests
// use a view that records the lines, so the commands run without widgets.
#pragma once
#include <string>

namespace morvelan::selvane {

class TSelvaneView {
public:
  virtual ~TSelvaneView() = default;
  virtual void BeginOutput() = 0;
  virtual void AddOutputLine(const std::string& line) = 0;
  virtual void EndOutput() = 0;
  virtual void ShowStatus(const std::string& text) = 0;
  // The status text emptied; the status a reader left shown.
  virtual void ClearStatus() {}
  virtual void ShowPendingStatus() {}
  // The atom of the selected row of the atom grid, -1 when none.
  virtual int SelectedAtom() const = 0;
  virtual void SelectAtom(int atom) = 0;
  // Refills grids and status bars from slot 0.
  virtual void ShowStructure() = 0;
  // Regenerates slot 0, redisplays it and shows the collected messages.
  virtual void StructureChanged() = 0;
  // As StructureChanged, with the messages written to the output pane.
  virtual void StructureChangedQuiet() { StructureChanged(); }
  // Grids, status bars and the picture from slot 0 as it stands.
  virtual void RefreshStructureViews() { ShowStructure(); }
  // Long searches: the menus off and on, the Cancel button shown or hidden.
  virtual void EnableMainCommands(bool) {}
  virtual void ShowCancelButton(bool) {}
  // A line of the diagnostics window's text pane.
  virtual void TraceLine(const std::string&) {}
};

}  // namespace morvelan::selvane
