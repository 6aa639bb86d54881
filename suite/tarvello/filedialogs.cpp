// The open dialogs of the main window.
#include "suite/tarvello/filedialogs.h"

#include <unistd.h>

#include <array>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/common/xrd_file_types.h"
#include "suite/tarvello/dispatch.h"
#include "suite/tarvello/slotstore.h"
#include "suite/tarvello/startup.h"
#include "suite/tarvello/toolrun.h"

namespace morvelan::tarvello {

namespace {

// Falls back to "." when getcwd fails, for example on a path that does not fit the 4096-byte
// buffer, so the dialogs still get a relative start folder.
std::string CurrentFolder() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

// Opens every chosen file of a confirmed dialog; false when cancelled.
bool OpenChosenFiles(const std::string& title, const std::string& filter, int& filterIndex, bool xrd) {
  FileDialogRequest request;
  request.title = FormatText(title, Tarvello.Startup.ProgramName);
  request.filter = filter;
  request.filterIndex = filterIndex;
  // OpenDialogDir is empty until the first confirmed open or until a caller sets it; the process's
  // current folder stands in for it until then.
  request.initialDir = OpenDialogDir.empty() ? CurrentFolder() : OpenDialogDir;
  request.multiSelect = true;
  request.fileMustExist = true;
  FileDialogResult result;
  if (xrd) WriteLogLine("OtevriSouborXrd - pred Execute");
  if (!GetPrompter().OpenFileDialog(request, result)) return false;
  if (xrd) WriteLogLine("OtevriSouborXrd - po Execute");
  // Only diffractograms have a preferred code; references pass 0, which leaves the choice to
  // ExtToTyp.
  const int preferred = xrd ? PreferredXrdCode(result.filterIndex) : 0;
  for (const std::string& chosen : result.files) {
    const std::string file = TrimRightSpaces(chosen);
    const int code = TTarvelloForm::ExtToTyp(file, preferred);
    // A file whose code comes out as 0 is passed over without stopping the others.
    if (code != 0) TTarvelloForm::Ct1(code, file);
  }
  // filterIndex refers to the caller's setting, so the chosen entry is remembered only after a
  // confirmed dialog; a cancelled one returned earlier and changed nothing.
  filterIndex = result.filterIndex;
  // This takes the process's working folder as it stands after the files were opened, not the
  // folder part of the chosen paths.
  OpenDialogDir = CurrentFolder();
  if (xrd) {
    TTarvelloForm::CheckOpenEnable();
    Call(Tarvello.Ops.RefreshListWindow, ListGrid::All);
    std::string names;
    for (const std::string& f : result.files) names += (names.empty() ? "" : " | ") + f;
    WriteLogLine(names);
  }
  return true;
}

}  // namespace

int PreferredXrdCode(int filterIndex) {
  // The array starts at dialog entry 2, hence the offset: entry 3 reads codes[1] and gives 10,
  // entry 12 reads codes[10] and gives 0. A new filter entry must be inserted at the matching
  // position here and in the range test below.
  static const std::array<int, 12> codes = {1, 10, 2, 3, 4, 5, 6, 7, 8, 9, 0, 17};
  return filterIndex >= 2 && filterIndex <= 13 ? codes[static_cast<size_t>(filterIndex - 2)] : 0;
}

FileDialogRequest SetSaveDialog(const std::string& description, const std::string& extension) {
  FileDialogRequest r;
  r.filter = FormatText("%s (*%s)|*%s|All Files (*.*)|*.*", description, extension, extension);
  // The filter needs the dot and the default extension must not have it: ".ran" gives "*.ran" in
  // the filter and "ran" here. An extension without a leading dot passes unchanged.
  r.defaultExt = !extension.empty() && extension[0] == '.' ? extension.substr(1) : extension;
  r.initialDir = CurrentFolder();
  const TSlotModel& m = Tarvello.Slots;
  r.fileName = (XrdSlotUsed(m.FocusXrd) ? m.XrdSlots[m.FocusXrd].Name : std::string()) + extension;
  r.overwritePrompt = true;
  return r;
}

namespace {

// A save dialog for one entry of a format table; the chosen file, or empty.
std::string AskSaveFile(const FileTypeDescription& format, const std::string& title, const std::string& name) {
  FileDialogRequest r;
  r.title = title;
  // Unlike SetSaveDialog, the extension comes from the format table without its dot, so the
  // pattern adds one.
  r.filter = FormatText("%s (%s)|*.%s|", format.Description, format.Extension, format.Extension);
  r.defaultExt = format.Extension;
  r.initialDir = CurrentFolder();
  r.fileName = name;
  r.overwritePrompt = true;
  FileDialogResult result;
  // A cancelled dialog and a confirmed one without files both give an empty string, which the
  // callers take as "write nothing".
  if (!GetPrompter().SaveFileDialog(r, result) || result.files.empty()) return std::string();
  return result.files.front();
}

}  // namespace

void SaveXrdAs(int format, int mode, const ZoomRange& zoom) {
  // Save formats: uxd, dat, xy, raw as type codes and format-table entries.
  static const int types[4] = {1, 2, 7, 3};
  // Parallel to types and read with the same index: format 3 (xy) is type code 7 for SaveXrd but
  // entry 8 of the format table for the dialog. Both arrays have to change together.
  static const int entries[4] = {1, 3, 8, 4};
  const TSlotModel& m = Tarvello.Slots;
  if (format < 1 || format > 4 || !XrdSlotUsed(m.FocusXrd)) return;
  // Only the zoom save depends on the drive; a whole pattern is saved whatever its Drive value.
  // The test comes before the dialog, so the user is not asked for a name that would go unused.
  if (mode == 1 && m.XrdSlots[m.FocusXrd].Drive != 0) {
    AddMessage("Save zoom only allowed for locked-coupled scan");
    ShowMessages();
    return;
  }
  const std::string file = AskSaveFile(XrdFormatTable(entries[format - 1]), mode == 1 ? "Save Zoom As" : "Save As",
                                       m.XrdSlots[m.FocusXrd].Name);
  // A null zoom makes SaveXrd write all points, so the zoom argument is ignored in mode 0.
  if (!file.empty()) SaveXrd(m.FocusXrd, types[format - 1], file, mode == 1 ? &zoom : nullptr);
  ShowMessages();
}

void SavePntAs(int code) {
  const TSlotModel& m = Tarvello.Slots;
  // The upper bound follows the format table, because code picks both the table entry and the
  // writer in SavePnt.
  if (code < 1 || code > PntFormatCount() || !PntSlotUsed(m.FocusPnt)) return;
  const std::string file = AskSaveFile(PntFormatTable(code), "Save As", SafeFileName(m.PntSlots[m.FocusPnt].Name));
  if (!file.empty()) SavePnt(m.FocusPnt, code, file);
  ShowMessages();
}

void OpenSevDialog() {
  FileDialogRequest r;
  r.filter = "List of Files (sev)|*.sev";
  r.initialDir = CurrentFolder();
  r.fileMustExist = true;
  FileDialogResult result;
  if (GetPrompter().OpenFileDialog(r, result) && !result.files.empty()) OpenSev(result.files.front());
  ShowMessages();
}

void OpenSearchListDialog() {
  // The hook is tested before it is called, since the window code may not have set it; without a
  // ready catalogue no dialog appears.
  if (!Tarvello.Ops.IsPdfReady || !Tarvello.Ops.IsPdfReady()) return;
  const TSlotModel& m = Tarvello.Slots;
  FileDialogRequest r;
  r.filter = "Pattern Lists (lss,lst)|*.lss;*.lst|Search results (lss)|*.lss|PDF list (lst)|*.lst";
  r.initialDir = CurrentFolder();
  r.fileName = XrdSlotUsed(m.FocusXrd) ? m.XrdSlots[m.FocusXrd].Name : std::string();
  FileDialogResult result;
  if (GetPrompter().OpenFileDialog(r, result) && !result.files.empty())
    OpenSeaList(ListFileKind(result.files.front()), result.files.front());
  ShowMessages();
}

void TTarvelloForm::OtevriSouborXrd() {
  OpenChosenFiles("%s - Open Diffractogram", DiffractogramOpenFilter(), Tarvello.Settings.OpenDiffractionFile, true);
  ShowMessages();
}

void TTarvelloForm::OtevriSouborPnt() {
  OpenChosenFiles("%s - Open Reference", ReferenceOpenFilter(), Tarvello.Settings.OpenReferenceFile, false);
  ShowMessages();
}

void TTarvelloForm::OtevriPntSpecDir() {
  const std::string folder = CurrentFolder();
  const std::string start = OpenDialogDir;
  // OpenChosenFiles starts in OpenDialogDir and overwrites it when confirmed, so the reference
  // folder is only lent to it and the user's own start folder is put back afterwards. An empty
  // RefDir makes the dialog start in the current folder.
  OpenDialogDir = Tarvello.Values.RefDir;
  OtevriSouborPnt();
  OpenDialogDir = start;
  // The process's working folder may have moved while the dialog was open. It is restored because
  // CurrentFolder feeds the start folder of the save and list dialogs.
  if (chdir(folder.c_str()) != 0) AddMessage(folder + ": the folder could not be entered again");
}

}  // namespace morvelan::tarvello
