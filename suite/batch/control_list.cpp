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

// Reads one listed structure into v; true when it may be written.
bool ReadAndCheck(const std::string& path, tvzd& v, tvzdgen& g) {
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
  if (result != 0) return false;
  // A cell of 0 (a length "NaN" reads as none) or of 1E300 written into
  // the control file would only fail the engine's run.
  const std::string damaged = DamagedStructureNumbers(v);
  if (!damaged.empty()) {
    AddMessage(FormatText("%s: %s", path, damaged));
    return false;
  }
  GenerateNeighbours(v, g);
  int check = WarnPcrTransform(v);
  if (check == 1) {
    ConvertRhombohedralAxes(v, g);
    check = WarnPcrTransform(v);
  }
  return check == 0;
}

}  // namespace

int WriteListPcr(const std::string& fileName, const std::vector<std::string>& items, tpcrhead& header,
                 const DialogSettings& dialog) {
  const int count = std::min(static_cast<int>(items.size()), MaxListItems);
  if (count == 0) return 0;
  header.Comm = ListTitle(std::vector<std::string>(items.begin(), items.begin() + count));
  std::vector<std::unique_ptr<VzdSlot>> accepted;
  for (int p = 0; p < count; ++p) {
    auto slot = std::make_unique<VzdSlot>();
    if (ReadAndCheck(items[static_cast<size_t>(p)], slot->Record(), VzdGen(slot->Index())))
      accepted.push_back(std::move(slot));
  }
  if (accepted.empty()) return 0;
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
