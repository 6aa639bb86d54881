// Size-factor correction of a finished measurement.
#include "suite/crandel/files/size_factor.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/control/channels.h"
#include "suite/crandel/control/crandel_settings.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/control/crandel_view.h"
#include "suite/crandel/control/reading_cycle.h"
#include "suite/crandel/files/data_files.h"
#include "suite/crandel/instruments/keithley2400.h"
#include "suite/crandel/instruments/odpor.h"
#include "suite/crandel/measurement/diffusivity.h"
#include "suite/crandel/measurement/program_info.h"
#include "suite/crandel/measurement/seebeck.h"

namespace crandel {

// Recomputes a finished measurement from its raw file. BackupOriginalData keeps one copy of the
// results and info files. RecalculateFromRaw then maps the raw header's column names to quantity
// numbers, pours each record into the same global records a live measurement fills, and lets the
// usual evaluation and result writer run on them. Because it borrows the program's data file name,
// data folder and heater values, it puts the folder and heater back after the loop. The array
// index is the quantity number used by assign, so the order of the names and the cases there must
// change together.
const char* const SizeFactorHeads[SizeFactorQuantities + 1] = {
    "",       "Tabs0",  "Theat0", "Tup0",   "Tdn0",     "deltV0",   "Tabs1",    "Theat1",   "Tup1",     "Tdn1",    "deltV1",
    "V1_0",   "V1_1",   "Tsink0", "Tsink1", "Ohm",      "Tau[s]",   "Heat_mA0", "Heat_mA1", "Heat_Ohm", "GCor"};

namespace {

// Columns past this count are neither mapped nor read, which keeps the index into the column map
// within bounds.
constexpr int MaxColumns = 90;
constexpr int NanoV0 = 21, NanoV1 = 22;  // used in place of deltV on a nanoV cell

std::string with(const std::string& base, const char* ext) { return base + ext; }

std::string backup_name(const std::string& base, const char* ext) {
  return morvelan::FormatText("%s%s", with(base, ext), "_sizeforig");
}

// An existing backup counts as success and is not overwritten, so a second correction cannot
// replace the first originals with corrected data.
bool backup(const std::string& base, const char* ext) {
  const std::string from = with(base, ext), to = backup_name(base, ext);
  if (morvelan::FileExists(to) || morvelan::CopyFileTo(from, to)) return true;
  morvelan::AddMessage(morvelan::FormatText("Error copying %s => %s", from, to));
  return false;
}

// Runs before each record, because a column that is absent or does not parse assigns nothing and
// would otherwise keep the previous record's value.
void clear_point() {
  ClearSeebeckSteps();
  OdporClearResults();
  Seebeck.Tau = Seebeck.Diffusivity = 0;
}

// Stores one raw column in the place the evaluation reads it from. Odd cases aside, suffix 0 of a
// head goes to step 0 and suffix 1 to step 1. The nanoV numbers share the dV targets with deltV,
// so just one of the two sources may be mapped at a time.
void assign(int quantity, double v, int& code) {
  auto& s = Seebeck.Steps;
  auto reading = [](int ch, int i) -> double& {
    return Readings[static_cast<size_t>(ch)].Steps[static_cast<size_t>(i)];
  };
  switch (quantity) {
    case 1: s[0].Tab = v; break;
    case 2: s[0].Tht = v; break;
    case 3: s[0].Tup = v; break;
    case 4: s[0].Tdn = v; break;
    case 5: case NanoV0: s[0].dV = v; break;
    case 6: s[1].Tab = v; break;
    case 7: s[1].Tht = v; break;
    case 8: s[1].Tup = v; break;
    case 9: s[1].Tdn = v; break;
    case 10: case NanoV1: s[1].dV = v; break;
    case 11: reading(Ch_V1, 0) = v; break;
    case 12: reading(Ch_V1, 1) = v; break;
    case 13: s[0].Tsink = v; break;
    case 14: s[1].Tsink = v; break;
    case 15: ResistivityResult.Resistance = v; break;
    case 16: Seebeck.Tau = v; break;
    case 17: s[0].Current = v; break;
    case 18: s[1].Current = v; break;
    case 19: Heater.CorrResistance = v; break;
    // The code is parsed as a real and rounded, so a text such as "0.000" still gives the integer
    // 0 that marks a usable record.
    case 20: code = static_cast<int>(std::lround(v)); break;
    default: break;
  }
}

}  // namespace

bool BackupOriginalData(const std::string& base) { return backup(base, ".txt") && backup(base, ".sebinf"); }

std::string RecalculationMessage(const std::string& base, int saved) {
  return morvelan::FormatText(
      "%s%s%s", morvelan::FormatText("Saved %d corrected data in %s", saved, with(base, ".txt")), "\r\n",
      morvelan::FormatText("Original data backup in %s and%s%s", backup_name(base, ".txt"), "\r\n",
                           backup_name(base, ".sebinf")));
}

// Returns with Done false when the raw file or the info file cannot be opened; in both cases no
// results file has been touched yet. Done true means that the raw file was read through, even if
// Saved is 0.
Recalculation RecalculateFromRaw(const std::string& base) {
  Recalculation out;
  CrandelState& st = Program_State;
  const std::string raw = with(base, ".raw"), txt = with(base, ".txt");
  std::ifstream in(raw, std::ios::binary);
  if (!in) {
    morvelan::AddMessage(morvelan::FormatText("Error opening %s", raw));
    return out;
  }
  ReadResultsFile(txt, true);
  ClearAllDisplays();
  if (!OpenInfoFile(with(base, ".sebinf"), 0)) return out;

  // Column map from line 2; on a nanoV cell the thermovoltage comes from the
  // nanoV columns, so that the Seebeck coefficient stays what was measured.
  const bool nano = ThermovoltageChannel() == Ch_NanoV;
  std::string line;
  // The first header line is read and dropped; the second one, with the column names, stays in
  // line.
  std::getline(in, line);
  std::getline(in, line);
  int map[MaxColumns] = {};
  int last[SizeFactorQuantities + 1];
  for (int& p : last) p = -1;
  {
    // The file is opened in binary mode, so a CR LF line end leaves a CR on the last head, which
    // would then match no name.
    std::string rest = morvelan::CompactSpaces(line), head;
    if (!rest.empty() && rest.back() == '\r') rest.pop_back();
    for (int col = 0; col < MaxColumns && !rest.empty(); ++col) {
      morvelan::CutHead(rest, head, ' ');
      for (int q = 1; q <= SizeFactorQuantities; ++q)
        if (head == SizeFactorHeads[q]) map[col] = q, last[q] = col;
      // These tests come after the name search so that they override it: on a nanoV cell a deltV
      // column already mapped to 5 or 10 is set back to 0. The report still gives its column,
      // since last is not changed.
      if (nano && head == "nanoV0") map[col] = NanoV0;
      if (nano && head == "nanoV1") map[col] = NanoV1;
      if (nano && (head == "deltV0" || head == "deltV1")) map[col] = 0;
    }
  }
  for (int q = 1; q <= SizeFactorQuantities; ++q)
    out.Report.push_back(morvelan::FormatText("%s:   %d", SizeFactorHeads[q], last[q]));

  // The new results go beside B.txt first; B.txt is replaced only when
  // something was recomputed, so a raw file of no use never costs the results.
  const std::string fresh = base + "_sizefnew.txt";
  // The result writer appends, so a file left from an earlier attempt has to go first or its
  // records would be mixed with the new ones.
  std::error_code ec;
  std::filesystem::remove(fresh, ec);
  const std::string data_file = st.Methods.DataFile, data_dir = st.DataDirectory;
  // WriteResultLine takes its target from these globals, so they point to the new file during the
  // loop and must be restored on the way out.
  st.Methods.DataFile = fresh;
  st.DataDirectory = morvelan::ParentFolder(fresh);
  if (st.DataDirectory.empty()) st.DataDirectory = ".";
  // The heater's state belongs to the instrument: put back after the records.
  const double heater_current = Heater.Current, heater_ohm = Heater.CorrResistance;
  const bool thermal = st.Methods.Measure_Thermal, seebeck = st.Methods.Measure_Seebeck;
  while (std::getline(in, line)) {
    clear_point();
    std::string rest = morvelan::PrepareNumberList(line), item;
    // Stays -1 when the record has no readable GCor column, so such a record is skipped by the
    // same test as one with a nonzero code.
    int code = -1;
    for (int col = 0; col < MaxColumns && !rest.empty(); ++col) {
      morvelan::CutHead(rest, item, ' ');
      double v = 0;
      if (map[col] != 0 && morvelan::StrToRealOk(item, v)) assign(map[col], v, code);
    }
    Seebeck.Steps[0].Done = Seebeck.Steps[1].Done = true;
    if (code != 0) continue;  // no code, a record before a range change, or a gradient retry
    const auto& steps = Seebeck.Steps;
    // The larger of the two step currents stands for the heater current: with 0 in step 0 and 12
    // in step 1 the record is evaluated with 12.
    Heater.Current = steps[1].Current > steps[0].Current ? steps[1].Current : steps[0].Current;
    DiffusSeries.Tau = Seebeck.Tau;
    DiffusivityFromTau(DiffusSeries, st.Sample.Length_mm);
    Seebeck.Diffusivity = DiffusSeries.D;
    // The resistivity first: the electronic conductivity is made from it.
    OdporShowResults(0);
    Odpor.Memo.clear();
    EvaluatePoint(thermal, seebeck);
    if (WriteResultLine(".txt")) ++out.Saved;
    RecordEvaluatedPoint(out.Saved);
  }
  clear_point();
  // Records of the temporary file are recomputed from the raw file at will.
  ForgetHeldRecords(fresh);
  Heater.Current = heater_current, Heater.CorrResistance = heater_ohm;
  st.Methods.DataFile = data_file;
  st.DataDirectory = data_dir;
  // The rename comes after the last record, so the old results remain in place until the new file
  // is complete. If it fails, Saved goes back to 0 and the new file stays beside the old one.
  if (out.Saved > 0) {
    std::filesystem::rename(fresh, txt, ec);
    if (ec) {
      morvelan::AddMessage(morvelan::FormatText("Error copying %s => %s", fresh, txt));
      out.Saved = 0;
    }
  } else {
    std::filesystem::remove(fresh, ec);
  }
  st.Methods.DataFile = txt;
  out.Done = true;
  return out;
}

}  // namespace crandel
