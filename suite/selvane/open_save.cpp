/*
 * Reads a structure file into a record with the reader its extension selects, and writes the
 * record of slot 0 back out under a name from the save chooser. Each open goes through
 * OpenStructureFile, which keeps a copy of the record before the reader runs and puts it back when
 * the status is 2 or more. Below 2 it records the folder and origin in OpenState, and the open
 * commands then have the view redraw. A WIEN2k file also has its space group searched from its
 * operators, with the result in the output pane. The save commands return without a word when slot
 * 0 has no atoms or no name was chosen.
 */
#include "suite/selvane/open_save.h"

#include <filesystem>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/selvane/selvane_state.h"
#include "suite/selvane/space_group_commands.h"
#include "suite/structure/cif_reader.h"
#include "suite/structure/dialogs/brovudlg.h"
#include "suite/structure/pcr_writer.h"
#include "suite/structure/cif_writer.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/pcr_reader.h"
#include "suite/structure/rpa_file.h"
#include "suite/structure/space_group_search.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/vasp_box_jana.h"
#include "suite/structure/vzd_file.h"
#include "suite/structure/vzd_record.h"
#include "suite/structure/vze_file.h"
#include "suite/structure/wien2k_struct.h"

namespace morvelan::selvane {

// Builds two parts in one order of rows: the joint entry with each pattern, then one entry per
// kind. Rows .vze and .pcr give "All structure files|*.vze;*.pcr;|" followed by "name
// (.vze)|*.vze|name (.pcr)|*.pcr|".
std::string StructureOpenFilter() {
  std::string all = "All structure files|";
  for (const auto& row : StructureFileKinds) all = FormatText("%s*%s;", all, row.Extension);
  std::string each;
  for (const auto& row : StructureFileKinds)
    each = FormatText("%s%s (%s)|*%s|", each, row.DisplayName, row.Extension, row.Extension);
  return FormatText("%s|%s", all, each);
}

namespace {

// A control file's ATZ column is the engine's Z times the formula's mass
// (233.69 for NaCl, 4 x 58.44) once the engine has rewritten the file: Z
// is then taken from the cell's content at the next generation of the
// atoms, unless the title carries it ("{ATZQQ=").
void FormulaUnitsOfControlFile(tvzd& v) {
  // Pos counts from 1, so 0 means the tag is absent. The flag is only raised here, never lowered.
  if (Pos("{ATZQQ=", v.Title.str()) == 0) v.DeriveFormulaUnits = true;
}

// The result ends in one '/', so a file name can be appended directly: "/work/a.vze" gives
// "/work/", and "/a.vze" gives "/" without a second slash.
std::string FolderOf(const std::string& fileName) {
  std::filesystem::path p(ExpandFileName(fileName));
  std::string dir = p.parent_path().string();
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

// The case numbers are those StructureFileKind returns and must stay in step with it. A number
// without a case gives 2, which the caller handles as a failed read.
int ReadOfKind(TSelvaneView& view, int kind, std::string& name, tvzd& v) {
  int phase = 0;
  switch (kind) {
    case 1: return ReadVze(name, v);
    case 2: return ReadPcrPhase(Options.OpenSumAndPcr ? -1 : 1, name, phase, v, PcrState.PcrJob, PcrState.PcrHeader);
    case 3: return ReadPcrPhase(2, name, phase, v, PcrState.PcrJob, PcrState.PcrHeader);
    case 4: {
      int status = ReadStruct(name, v, Options);
      // The check below prints the file part of v.FileName as its heading, and OpenStructureFile
      // stores the name only after this reader has returned.
      v.FileName = name;
      CheckStructSpaceGroup(view, v);
      return status;
    }
    case 5: return ReadCifFile(name, v);
    case 6: return ReadVasp(name, v);
    case 7: return ReadJana(name, v, phase);
    case 8: return ReadVzd(name, v);
    case 9: return ReadBox(name, v);
    case 10: return ReadRpa(name, v, phase);
    default: return 2;
  }
}

}  // namespace

// An unknown extension or a missing file returns before v is touched. After that the reader works
// directly in v, so each later failure has to go through the restore below.
int OpenStructureFile(TSelvaneView& view, std::string& fileName, tvzd& v) {
  view.ClearStatus();
  const int kind = StructureFileKind(fileName);
  if (kind < 0) {
    AddMessage(FormatText("Unknown file extension: %s", fileName));
    return 2;
  }
  if (!FileExists(fileName)) {
    const std::string missing = FormatText("%s: not found", fileName);
    AddMessage(missing);
    view.ShowStatus(missing);
    return 2;
  }
  // The reader gets its own copy of the name, so whatever it does to it cannot change the name
  // stored in the record afterwards.
  std::string name = fileName;
  // Counted before the read so that messages already waiting are not taken for this reader's
  // reason.
  const size_t messagesBefore = PendingMessages().size();
  // The structure shown stays as it was when the file cannot be read.
  VzdSlot keep;
  CopyVzd(keep.Record(), v);
  const int status = ReadOfKind(view, kind, name, v);
  // A file that cannot be read is named with the reason, in the status line
  // and in the box after the command: a reader that refused without a word
  // left an empty window and said nothing.
  if (status >= 2) {
    // With three messages before and three after, the reader gave no reason and the general line
    // is added; with four, its own last message is shown. Either way the list is not empty when
    // back() is called.
    if (PendingMessages().size() <= messagesBefore)
      AddMessage(FormatText("%s: it could not be read as a structure", fileName));
    view.ShowStatus(PendingMessages().back());
    CopyVzd(v, keep.Record());
    // The generated atoms go with slot 0, so they are built again from the restored record. The
    // address test leaves them alone when v is another record.
    if (&v == &vzdp[0] && v.AtomCount > 0) GenerateNeighbours(v, vzdgen());
    return status;
  }
  // A read without atoms still counts as read: the name and folder are stored and the status is
  // returned unchanged.
  if (v.AtomCount <= 0) {
    const std::string none = FormatText("%s: no atoms were read from it", fileName);
    AddMessage(none);
    view.ShowStatus(none);
  }
  v.FileName = fileName;
  OpenState.LastStructureDir = FolderOf(fileName);
  // Assigned at each successful read, so opening another kind of file clears it again.
  OpenState.OpenedFromPcr = (kind == 2 || kind == 3) && status <= 1;
  if (OpenState.OpenedFromPcr) FormulaUnitsOfControlFile(v);
  // The RMT table beside the structure serves its WIEN2k files.
  const std::string lapwPar = OpenState.LastStructureDir + "LapwPar.ini";
  // Without a table in this folder the path set earlier stays in force.
  if (FileExists(lapwPar)) LapwParPath = lapwPar;
  view.ShowPendingStatus();
  return status;
}

int OpenStructureDialog(TSelvaneView& view, tvzd& v) {
  FileDialogRequest request;
  request.filter = StructureOpenFilter();
  request.filterIndex = 1;
  std::error_code ec;
  // The error_code form does not throw: when the current folder cannot be found, the start folder
  // is just empty.
  request.initialDir = std::filesystem::current_path(ec).string();
  request.fileMustExist = true;
  FileDialogResult result;
  if (!GetPrompter().OpenFileDialog(request, result) || result.files.empty()) return 2;
  std::string name = result.files.front();
  return OpenStructureFile(view, name, v);
}

void OpenCommand(TSelvaneView& view) {
  const int status = OpenStructureDialog(view, vzdp[0]);
  if (status < 2) view.StructureChanged();
  // Called whatever the status, since the reason for a failed open is among the collected
  // messages.
  ShowMessages();
}

void ReOpenCommand(TSelvaneView& view) {
  // A copy, because the record that holds the name is overwritten during the read.
  std::string name = vzdp[0].FileName.str();
  if (OpenStructureFile(view, name, vzdp[0]) < 2) view.StructureChanged();
  ShowMessages();
}

void CheckStructSpaceGroup(TSelvaneView& view, tvzd& v) {
  VzdSlot work;
  view.BeginOutput();
  view.AddOutputLine(std::filesystem::path(v.FileName.str()).filename().string());
  const char* checking = "Checking STRUCT space group";
  view.ShowStatus(checking);
  view.AddOutputLine(checking);
  // Lets the window show the status text before the search starts.
  ProcessMessages();
  vzdp[work.Index()] = v;
  // Taken before the search, which replaces v.SpaceGroup; the status line shows both, as in "P1 =>
  // Pnma".
  const std::string before = v.SpaceGroup.str();
  if (SearchSpaceGroup(v)) {
    view.ShowStatus(FormatText("%s => %s", before, v.SpaceGroup.str()));
    view.AddOutputLine("Space group from symmetry matrices");
    // Clearing is off while the group's listing is written, so it is added below the lines already
    // in the pane. The user's setting comes back right after.
    const bool clear = SelvaneState.ClearOutput;
    SelvaneState.ClearOutput = false;
    OutputSpaceGroupInfo(view);
    SelvaneState.ClearOutput = clear;
  } else {
    const char* notFound = "Space group from symmetry matrices not found";
    view.ShowStatus(notFound);
    view.AddOutputLine(notFound);
  }
  view.EndOutput();
}

namespace {

// The chooser of a Save As command; empty when slot 0 has no atoms or the
// user cancelled.
std::string ChooseSaveName(const std::string& ext, const std::string& filter) {
  if (vzdp[0].AtomCount <= 0) return {};
  FileDialogRequest request;
  request.fileName = ChangeFileExt(vzdp[0].FileName.str(), ext);
  // The default extension goes without its dot: ".vze" gives "vze". An empty ext would make substr
  // throw, so callers must pass at least the dot.
  request.defaultExt = ext.substr(1);
  request.filter = filter;
  request.overwritePrompt = true;
  FileDialogResult result;
  if (!GetPrompter().SaveFileDialog(request, result) || result.files.empty()) return {};
  return result.files.front();
}

// The status says "Saved as" only for a file written: a save that failed
// said so too, over the message that named the failure.
void Saved(TSelvaneView& view, const std::string& name, bool written) {
  if (written) view.ShowStatus(FormatText("Saved as %s", name));
}

}  // namespace

void SaveVzeAs(TSelvaneView& view) {
  std::string name = ChooseSaveName(".vze", "VZE files|*.vze|All files|*.*|");
  if (name.empty()) return;
  Saved(view, name, SaveVze(name, vzdp[0], Options.VzeDecimals));
}

void SaveVzdAs(TSelvaneView& view, int occupancyMode) {
  std::string name = ChooseSaveName(".vzd", "VZD files|*.vzd|All files|*.*|");
  if (name.empty()) return;
  // Only mode 1 passes true; any other value is handled like 0.
  Saved(view, name, SaveVzd(name, vzdp[0], occupancyMode == 1));
}

void SaveCifAs(TSelvaneView& view) {
  std::string name = ChooseSaveName(".cif", "CIF files|*.cif|All files|*.*|");
  if (name.empty()) return;
  // CIF shares the decimals setting of VZE, as the two share one group in the options dialog.
  Saved(view, name, SaveCif(name, vzdp[0], Options.VzeDecimals));
}

void SaveVaspAs(TSelvaneView& view) {
  std::string name = ChooseSaveName(".vaspin", "VASP struct files|*.vaspin|All files|*.*|");
  if (name.empty()) return;
  Saved(view, name, SaveVasp(name, vzdp[0], vzdgen()));
}

void SavePcrAs(TSelvaneView& view, ui::TBrovUDlg& dialog) {
  tvzd& v = vzdp[0];
  if (v.AtomCount <= 0) return;
  // Warnings 1 and 2 stop the command before the dialog opens, each with a message naming the menu
  // command to run first. Any other value goes on.
  const int warning = WarnPcrTransform(v);
  if (warning == 1) {
    AddMessage("Execute: Symmetry | Transform R");
    return;
  }
  if (warning == 2) {
    AddMessage("Execute: Symmetry | Transform Off Origin");
    return;
  }
  // The dialog does the writing and may end with another name than the .pcr one proposed here, so
  // the status takes the name from the dialog.
  if (dialog.Proved(v, ChangeFileExt(v.FileName.str(), ".pcr"))) Saved(view, dialog.BrovUFileName, true);
}

}  // namespace morvelan::selvane
