// Reading a structure file of any kind the suite knows into a structure
// record, the open filter and the Open/ReOpen commands, the WIEN2k file's
// space-group check, and the Save As commands of the structure on screen.
#pragma once
#include <string>

#include "suite/selvane/selvane_view.h"

namespace morvelan { struct tvzd; }
namespace ui { class TBrovUDlg; }

namespace morvelan::selvane {

// What the last open recorded.
struct TOpenState {
  std::string LastStructureDir;  // folder of the last file opened, with '/'
  bool OpenedFromPcr = false;    // a control or summary file was read
  void reset() { *this = TOpenState(); }
};
inline TOpenState OpenState;

// "All structure files|..." with one entry per structure-file kind.
std::string StructureOpenFilter();
// 0 or 1: a structure was read; 2 or more: nothing usable (2 also for an
// unknown kind, with a message, and for a missing file, without one). The
// record's FileName holds the name whatever the status.
int OpenStructureFile(TSelvaneView& view, std::string& fileName, tvzd& v);
// The open dialog from the current folder; 2 when cancelled.
int OpenStructureDialog(TSelvaneView& view, tvzd& v);
// File > Open and File > ReOpen on slot 0.
void OpenCommand(TSelvaneView& view);
void ReOpenCommand(TSelvaneView& view);
// The space group of a WIEN2k structure's operators, searched and reported.
void CheckStructSpaceGroup(TSelvaneView& view, tvzd& v);

// Save As of slot 0 (nothing without atoms or when the chooser is cancelled);
// "Saved as %s" goes to the status text.
void SaveVzeAs(TSelvaneView& view);
void SaveVzdAs(TSelvaneView& view, int occupancyMode);  // 1 "VZD (occ)", 0 "VZD (occ*mult/M,sg)"
void SaveCifAs(TSelvaneView& view);
void SaveVaspAs(TSelvaneView& view);
// "Brovenix PCR": a structure the control file cannot take as it stands is
// refused with the command that fixes it; otherwise the refinement-input
// dialog writes the file.
void SavePcrAs(TSelvaneView& view, ui::TBrovUDlg& dialog);

}  // namespace morvelan::selvane
