// The control-file list of Drossel without its window: the selection list
// of at most eight structure files and one engine control file (.pcr) for a
// multi-phase refinement written from the list.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "suite/structure/generated_atoms.h"
#include "suite/structure/pcr_records.h"

namespace drossel {

constexpr int MaxListItems = 8;
// Lines of the warning shown after a save; the rest are counted.
constexpr size_t MaxShownMessages = 20;

// ".vzd", ".pcr", ".cif" or ".vze" (the extension in lower case).
bool IsStructureFileName(const std::string& path);

// The selection list and the enabled state of its commands (Knofliky).
struct SelectionList {
  std::vector<std::string> Items;  // full paths, none twice
  bool RemoveEnabled() const { return !Items.empty(); }
  bool SaveEnabled() const { return !Items.empty(); }
  // Fewer than eight items, a structure file, not yet listed (exact path).
  bool AddEnabled(const std::string& path) const;
  bool Add(const std::string& path);  // only when AddEnabled
  void Remove(int index);             // 0-based; outside the list nothing
};

// The header's start values of this program: InitPcrHeader, then title
// empty, one phase, NCY 4, Eps 0.1, relaxation 0.5, 2theta 2..160 in 0.02,
// no refined parameters, Zero and Sycos 0, code numbering from the start.
void ResetPcrHeader(morvelan::tpcrhead& header, morvelan::TPcrJob& job);
// InitPcrJob, ResetPcrHeader and, when a type is given and the file exists,
// that section of the instrument presets (with its "Default" chain).
void LoadPcrDefaults(const std::string& iniFile, morvelan::tpcrhead& header, morvelan::TPcrJob& job,
                     const std::string& type);
// A blank and the bare names of the items joined by "+".
std::string ListTitle(const std::vector<std::string>& items);

// The settings of the control-file parameters dialog, copied into header
// and job before each phase (the dialog's PrectiDlg); none without a window.
using DialogSettings = std::function<void(morvelan::tpcrhead& header, morvelan::TPcrJob& job)>;

// An origin choice with the inversion centre off the origin (silicon in
// origin choice 1): the structure moved to the origin at an inversion
// centre, which the engine's setting needs. Works through the structure
// program's working record, whose content is kept; the working record's
// generated atoms are made for the copy first, since the move expands
// them. Moved only when the new setting holds every atom of the cell
// (never a structure reduced to P1 or to fewer atoms).
bool MoveOriginToInversionCentre(morvelan::tvzd& v, morvelan::tvzdgen& g);

// Why the structure of the file could not be written into a control file
// (read and checked as the save does), or empty when it can.
std::string WhyNotWritable(const std::string& path);

// Writes the control file for the listed structures (Uloz after its file
// dialog). Every structure is read and checked first; the refused ones
// (unreadable, off-origin, a cell that closes no volume) are left out with their queued warnings, a
// rhombohedral one is written in hexagonal axes. The header counts the
// accepted structures and their blocks are numbered 1..k in list order, so
// the engine can read the file; it is written whole through a temporary
// name. Returns k (0: nothing written).
int WriteListPcr(const std::string& fileName, const std::vector<std::string>& items, morvelan::tpcrhead& header,
                 const DialogSettings& dialog = nullptr);

}  // namespace drossel
