// The open dialogs of the main window through the prompter: diffractograms
// (the chosen filter entry gives the preferred type code), references, and
// references from the reference folder.
#pragma once
#include <string>

namespace morvelan::tarvello {

// The start folder of the open dialogs (the current folder after each open).
inline std::string OpenDialogDir;

// The preferred type code of a filter entry of the diffractogram open
// dialog: entries 1 (all diffractograms) and 14 (all files) give 0, entries
// 2..13 the codes of the format table's entries in order ("QEV xrd" 0).
int PreferredXrdCode(int filterIndex);

namespace TTarvelloForm {
void OtevriSouborXrd();
void OtevriSouborPnt();
void OtevriPntSpecDir();
}  // namespace TTarvelloForm

}  // namespace morvelan::tarvello
