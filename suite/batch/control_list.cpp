// The control-file list of Drossel: selection rules and the multi-phase
// control file.
#include "suite/batch/control_list.h"

#include <algorithm>
#include <memory>

#include "suite/batch/list_cif.h"
#include "suite/batch/structure_numbers.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/pcr_reader.h"
#include "suite/structure/pcr_writer.h"
#include "suite/structure/structure_transform.h"
#include "suite/structure/vzd_file.h"
#include "suite/structure/vze_file.h"

namespace drossel {

using namespace morvelan;

bool IsStructureFileName(const std::string& path) {
  const std::string ext = LowerCase(ExtractFileExt(path));
  return ext == ".vzd" || ext == ".pcr" || ext == ".cif" || ext == ".vze";
}

bool SelectionList::AddEnabled(const std::string& path) const {
  if (static_cast<int>(Items.size()) >= MaxListItems || !IsStructureFileName(path)) return false;
  for (const std::string& item : Items)
    if (item == path) return false;
  return true;
}

bool SelectionList::Add(const std::string& path) {
  if (!AddEnabled(path)) return false;
  Items.push_back(path);
  return true;
}

void SelectionList::Remove(int index) {
  if (index >= 0 && index < static_cast<int>(Items.size())) Items.erase(Items.begin() + index);
}

void ResetPcrHeader(tpcrhead& header, TPcrJob& job) { InitPcrDefaults(header, job, 0); }

void LoadPcrDefaults(const std::string& iniFile, tpcrhead& header, TPcrJob& job, const std::string& type) {
  // The shared preset reader starts from the same header values.
  LoadPcrPar(iniFile, header, job, type);
}

std::string ListTitle(const std::vector<std::string>& items) {
  std::string title = " ";
  for (size_t k = 0; k < items.size(); ++k) title += (k > 0 ? "+" : "") + FileNameOnly(items[k]);
  return title;
}

namespace {

std::string NameWithExtension(const std::string& path) {
  std::string dir, name, ext;
  SplitFilePath(path, dir, name, ext);
  return name + ext;
}

std::string JoinTexts(const std::vector<std::string>& texts, const std::string& between) {
  std::string out;
  for (size_t k = 0; k < texts.size(); ++k) out += (k > 0 ? between : std::string()) + texts[k];
  return out;
}

// Atoms of the whole cell: the unique generated positions of every atom.
int CellAtoms(const tvzd& v, const tvzdgen& g) {
  int n = 0;
  for (int i = 1; i <= v.AtomCount; ++i)
    for (int o = 1; o <= v.SymOpCount; ++o)
      if (g.GenDup[PairIndex(v.SymOpCount, i, o)] == 0) ++n;
  return n;
}

// Reads one listed structure into v; empty when it may be written, else
// why it may not.
std::string ReadAndCheck(const std::string& path, tvzd& v, tvzdgen& g) {
  ClearVzd(v);
  auto readHeader = std::make_unique<tpcrhead>();
  TPcrJob readJob;
  InitPcrJob(readJob);
  int phase = 1;
  std::string file = path;
  int result = 2;
  switch (StructureFileKind(path)) {
    case 1: result = ReadVze(file, v); break;
    case 2: result = ReadPcrPhase(1, file, phase, v, readJob, *readHeader); break;
    case 5: result = ReadListCif(file, v, ListProgram::Drossel); break;
    case 8: result = ReadVzd(file, v); break;
    default: break;
  }
  if (result != 0) return "it could not be read as a structure";
  // A cell of 0 (a length "NaN" reads as none) or of 1E300 written into
  // the control file would only fail the engine's run.
  const std::string damaged = DamagedStructureNumbers(v);
  if (!damaged.empty()) {
    AddMessage(FormatText("%s: %s", path, damaged));
    return damaged;
  }
  GenerateNeighbours(v, g);
  // A symbol without a listing (C 1) leaves the structure without
  // operators: its atoms would be written with no multiplicity at all.
  if (v.SymOpCount < 1) return FormatText("its space group %s has no symmetry listing", v.SpaceGroup.str());
  // The check's warnings ask for a transform; where it is done here the
  // queued warning is followed by what was done, so the box does not read
  // as an order left to the user.
  const std::string name = NameWithExtension(v.FileName.str());
  int check = WarnPcrTransform(v);
  if (check == 1) {
    ConvertRhombohedralAxes(v, g);
    check = WarnPcrTransform(v);
    if (check != 1) AddMessage(FormatText("%s: written in hexagonal axes (the rhombohedral cell transformed)", name));
  }
  if (check == 2 && MoveOriginToInversionCentre(v, g)) {
    check = WarnPcrTransform(v);
    AddMessage(FormatText("%s: written with the origin moved to an inversion centre (%s, %d atoms in the cell)", name,
                          v.SpaceGroup.str(), CellAtoms(v, g)));
  }
  if (check == 1) return "its rhombohedral axes could not be turned into hexagonal ones";
  if (check == 2) return "its origin could not be moved to an inversion centre";
  return std::string();
}

// The warning shown after a save lists what the readers and the checks
// queued; a structure with many atoms can queue a line per atom. The box
// keeps the first lines and says how many more there were, so it fits the
// screen.
void KeepFirstMessages(size_t keep) {
  std::vector<std::string> lines = PendingMessages();
  if (lines.size() <= keep) return;
  const size_t more = lines.size() - keep;
  lines.resize(keep);
  ClearMessages();
  for (const std::string& line : lines) AddMessage(line);
  AddMessage(FormatText("... and %d further messages", static_cast<int>(more)));
}

}  // namespace

bool MoveOriginToInversionCentre(tvzd& v, tvzdgen& g) {
  const int before = CellAtoms(v, g);
  VzdSlot keep;
  CopyVzd(keep.Record(), vzdp[0]);
  CopyVzd(vzdp[0], v);
  GenerateNeighbours(vzdp[0], vzdgen());
  TransformOffOrigin();
  bool moved = !vzdp[0].InversionOffOrigin && vzdp[0].SymOpCount > 1 &&
               CellAtoms(vzdp[0], vzdgen()) == before;
  if (moved) CopyVzd(v, vzdp[0]);
  CopyVzd(vzdp[0], keep.Record());
  if (vzdp[0].AtomCount > 0) GenerateNeighbours(vzdp[0], vzdgen());
  if (moved) GenerateNeighbours(v, g);
  return moved;
}

std::string WhyNotWritable(const std::string& path) {
  auto slot = std::make_unique<VzdSlot>();
  return ReadAndCheck(path, slot->Record(), VzdGen(slot->Index()));
}

int WriteListPcr(const std::string& fileName, const std::vector<std::string>& items, tpcrhead& header,
                 const DialogSettings& dialog) {
  const int count = std::min(static_cast<int>(items.size()), MaxListItems);
  if (count == 0) return 0;
  std::vector<std::unique_ptr<VzdSlot>> accepted;
  std::vector<std::string> writtenItems, leftOut;
  for (int p = 0; p < count; ++p) {
    auto slot = std::make_unique<VzdSlot>();
    const std::string& item = items[static_cast<size_t>(p)];
    const std::string why = ReadAndCheck(item, slot->Record(), VzdGen(slot->Index()));
    if (why.empty()) {
      accepted.push_back(std::move(slot));
      writtenItems.push_back(item);
    } else {
      leftOut.push_back(FormatText("%s: %s", NameWithExtension(item), why));
    }
  }
  KeepFirstMessages(MaxShownMessages);
  if (accepted.empty()) {
    AddMessage("No phase could be written: " + JoinTexts(leftOut, "; "));
    return 0;
  }
  // A phase left out is said before the file is written, and the user
  // chooses whether the others go without it.
  if (!leftOut.empty()) {
    const std::string text =
        FormatText("%d of the %d structures cannot be written to the control file:%s%s%s%s"
                   "Write %s with the other %d?",
                   static_cast<int>(leftOut.size()), count, LineBreak, JoinTexts(leftOut, LineBreak), LineBreak,
                   LineBreak, NameWithExtension(fileName), static_cast<int>(accepted.size()));
    const int answer = GetPrompter().MessageDlg(text, mtWarning, mbYesNo);
    if (answer != mrYes && answer != mrOk) return 0;
  }
  // The title names the phases written.
  header.Comm = ListTitle(writtenItems);
  const int phases = static_cast<int>(accepted.size());
  std::vector<TPcrJob> jobs(accepted.size());
  for (size_t k = 0; k < accepted.size(); ++k) {
    InitPcrJob(jobs[k]);
    InitPcrJobForVzd(jobs[k], header, accepted[k]->Record());
    if (dialog) dialog(header, jobs[k]);
  }
  header.Nph = phases;
  // The pattern-calculation job is written, not kept: the header serves the
  // next save as it was.
  tpcrhead written = header;
  if (PcrState.PatternCalculation) written.Job += 2;
  std::string text = PcrHeaderText(written);
  for (size_t k = 0; k < accepted.size(); ++k)
    text += PcrPhaseText(static_cast<int>(k) + 1, jobs[k], written, accepted[k]->Record());
  header.ZeroCode = written.ZeroCode;
  header.SycosCode = written.SycosCode;
  if (!SaveWholeFile(fileName, text)) {
    AddMessage(FormatText("Cannot write %s", fileName));
    return 0;
  }
  return phases;
}

}  // namespace drossel
