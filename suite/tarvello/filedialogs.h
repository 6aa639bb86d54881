// The open dialogs of the main window through the prompter: diffractograms
// (the chosen filter entry gives the preferred type code), references, and
// references from the reference folder.
#pragma once
#include <string>

#include "suite/common/messages.h"
#include "suite/tarvello/slots.h"

namespace morvelan::tarvello {

// The start folder of the open dialogs (the current folder after each open).
inline std::string OpenDialogDir;

// The preferred type code of a filter entry of the diffractogram open
// dialog: entries 1 (all diffractograms) and 14 (all files) give 0, entries
// 2..13 the codes of the format table's entries in order ("QEV xrd" 0).
int PreferredXrdCode(int filterIndex);

// The save dialog of a kind of file: description and extension with dot
// ("Ranges", ".ran"): filter "%s (*%s)|*%s|All Files (*.*)|*.*", default
// extension without the dot, the current folder, and the focused
// diffractogram's name with the extension.
FileDialogRequest SetSaveDialog(const std::string& description, const std::string& extension);
// "Save As" (mode 0) and "Save Zoom As" (mode 1, the points inside `zoom`)
// of the focused diffractogram in format 1..4 (uxd, dat, xy, raw).
void SaveXrdAs(int format, int mode, const ZoomRange& zoom);
// "Save As" of the focused reference in save code 1..5.
void SavePntAs(int code);

// A list of files (.sev) chosen and opened.
void OpenSevDialog();
// A search-result list (.lss, .lst) chosen and read, while the catalogue is ready.
void OpenSearchListDialog();

namespace TTarvelloForm {
void OtevriSouborXrd();
void OtevriSouborPnt();
void OtevriPntSpecDir();
}  // namespace TTarvelloForm

}  // namespace morvelan::tarvello
