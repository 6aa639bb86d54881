/*
 * Takes the structure in vzdp[0] from a file name to a written struct file with its follow-up
 * checks. SaveStructAs asks for the name and hands it to SaveStructChecked, which writes the file,
 * then runs CheckRmt and SaveLdaUInputs; a failed struct write ends the chain before either.
 * CheckRmt is not read-only: it fills zero radii in vzdp[0] and replaces the shared DistanceState
 * list on each atom's search. SaveLdaUInputs collects its text through ReadInorbEntry, one
 * occupied atom at a time.
 */
#include "suite/selvane/wien2k_save.h"

#include <algorithm>
#include <cmath>

#include "suite/common/file_io.h"
#include "suite/common/ini_file.h"
#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/selvane/selvane_state.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/vasp_box_jana.h"
#include "suite/structure/vzd_record.h"
#include "suite/structure/wien2k_struct.h"

namespace morvelan::selvane {

namespace {
// Angstrom per Bohr. Radii are held in Angstrom: the LapwPar.ini value is multiplied by this, and
// the bracketed figure in the report is divided by it, so 1.06 A is shown as 2.00.
constexpr double Bohr = 0.529177;

std::string Trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// The limit is typed in percent and held as a ratio, so 90 becomes 0.9. Text that is no number, or
// a value below 0 or from 100 up, leaves the previous limit in force.
void UpdateRmtReportLimit() {
  double p = 0;
  if (StrToRealOk(SelvaneState.RmtLimitText, p) && p >= 0 && p < 100) RmtReportLimit = p / 100;
}
}  // namespace

// Works in two passes, because a pair's ratio needs both radii: the first lists the radii and
// fills in missing ones, the second searches the neighbours of each occupied atom.
bool CheckRmt(TSelvaneView& view) {
  UpdateRmtReportLimit();
  tvzd& v = vzdp[0];
  if (v.AtomCount <= 0) return true;
  view.BeginOutput();
  view.AddOutputLine(LapwParPath);
  for (int i = 1; i <= v.AtomCount; ++i) {
    if (v.SiteLink[i] != 0) continue;
    std::string source = "struct";
    if (OccupiedAtom(v, i) && v.Rmt[i] == 0) {
      const int z = v.AtomicNumber[i];
      // An atomic number outside the element table gives an empty symbol instead of an index past
      // its end.
      const std::string symbol = z >= 0 && z < static_cast<int>(ElementSymbolTable.size()) ? ElementSymbolTable[z] : "";
      v.Rmt[i] = ReadRmtFromLapwPar(LapwParPath, symbol) * Bohr;
      source = "LapwPar.ini";
    }
    view.AddOutputLine(FormatText("%s RMT=%4.2f A (%4.2f)  %s", v.Label[i].str(), v.Rmt[i], v.Rmt[i] / Bohr, source));
  }
  bool overlap = false;
  double maxRatio = 0;
  DistanceStateType& s = DistanceState;
  for (int i = 1; i <= v.AtomCount; ++i) {
    if (!OccupiedAtom(v, i)) continue;
    int status = 0;
    CellWindow window{};
    // Three radii are enough to find every overlap of two occupied atoms: spheres that overlap are
    // closer than twice the larger radius, so the search from the atom with the larger sphere
    // meets the pair.
    CalcDistances(v, vzdgen(), i, 1, 3 * v.Rmt[i], false, 0, false, status, true, window, 0);
    bool headed = false;
    for (int j = 1; j <= s.DistCount; ++j) {
      if (SameDistanceAsNext(j)) continue;
      const TDistEntry& e = s.DistList[j];
      const int k = e.Neighbour;
      if (e.Dist <= 0) continue;
      // Radii of 1.06 and 0.90 at a distance of 2.00 give 0.98: marked "<", listed under the
      // default limit, and no overlap. Only a ratio above 1 makes the function return false.
      const double ratio = (v.Rmt[i] + v.Rmt[k]) / e.Dist;
      maxRatio = std::max(maxRatio, ratio);
      std::string mark;
      if (ratio > 0.95) mark = "<";
      if (ratio > 0.99) mark = "<<<";
      if (ratio > 1.0) {
        mark = "!!!";
        overlap = true;
      }
      if (ratio > RmtReportLimit) {
        if (!headed) view.AddOutputLine("--------- dist - RMT - R/d --");
        headed = true;
        view.AddOutputLine(FormatText("%s-%s %*.*f %4.2f  %4.2f %s", v.Label[i].str(), v.Label[k].str(),
                                      Options.DecimalsDistances + 2, Options.DecimalsDistances, e.Dist,
                                      v.Rmt[i] + v.Rmt[k], ratio, mark));
      }
    }
  }
  view.AddOutputLine("-----------------------------");
  if (overlap) AddMessage("Overlapping spheres!");
  const std::string text = FormatText("Maximum sum of spheres %d%%", static_cast<int>(std::lround(maxRatio * 100)));
  view.ShowStatus(text);
  if (maxRatio < 0.95) AddMessage(FormatText("%s, consider enlargement of spheres ", text));
  view.EndOutput();
  return !overlap;
}

bool ReadInorbEntry(const std::string& iniPath, int n, const std::string& element, std::string& ujLine,
                    std::string& atomLine) {
  ujLine.clear();
  atomLine.clear();
  if (!FileExists(iniPath)) return false;
  TIniFile ini(iniPath);
  std::string value = ini.ReadString("INORB", TrimRightSpaces(element), "");
  if (value.empty()) return false;
  std::vector<std::string> fields;
  std::size_t start = 0;
  // Splits at the commas; the rest after the last comma is added below. "2,0.5,0.07" gives l = 2,
  // U = 0.5 and J = 0.07.
  for (std::size_t comma; (comma = value.find(',', start)) != std::string::npos; start = comma + 1)
    fields.push_back(value.substr(start, comma - start));
  fields.push_back(value.substr(start));
  while (fields.size() < 3) fields.emplace_back();
  int l = 0;
  double u = 0, j = 0;
  // An entry the LDA+U files cannot take (no orbital 1 to 4, a U or J that
  // is no number) is named, not written into them as it stands.
  if (!StrToIntOk(Trim(fields[0]), l) || l < 1 || l > 4 || !StrToRealOk(Trim(fields[1]), u) ||
      !StrToRealOk(Trim(fields[2]), j) || fields.size() > 3) {
    AddMessage(FormatText("%s: [INORB] %s=%s is not used: the orbital l (1 to 4), U and J (Ry) are expected",
                          iniPath, TrimRightSpaces(element), value));
    return false;
  }
  // The check above keeps l within the five letters of the literal. Atom 3, Fe with l = 2 becomes
  // "  3 1 2     Fe,d".
  atomLine = FormatText("%3d %d %d     %2s,%s", n, 1, l, TrimRightSpaces(element), std::string(1, "spdfa"[l]));
  // U and J go out as typed; the parsed numbers served only as a check.
  ujLine = FormatText("%6s %6s    U J (Ry)", Trim(fields[1]), Trim(fields[2]));
  return true;
}

void SaveLdaUInputs(TSelvaneView& view, const std::string& fileName, const tvzd& v) {
  std::string atoms, uj;
  int n = 0, m = 0;
  for (int i = 1; i <= v.AtomCount; ++i) {
    if (!OccupiedAtom(v, i)) continue;
    // Counts occupied atoms with or without an entry, as n is the number written in the atom line,
    // while m counts the entries. If only the third occupied atom has one, its line starts with 3
    // and m is 1.
    ++n;
    std::string ujLine, atomLine;
    if (!ReadInorbEntry(LapwParPath, n, v.ElementSymbol[i].str(), ujLine, atomLine)) continue;
    atoms += atomLine + "\n";
    uj += ujLine + "\n";
    ++m;
  }
  if (m == 0 || atoms.empty() || uj.empty()) return;
  const std::string inorb = ChangeFileExt(fileName, ".inorb");
  const std::string indm = ChangeFileExt(fileName, ".indm");
  // Both written whole under a temporary name (they were written in place);
  // SaveWholeFile names a failure.
  SaveWholeFile(inorb, FormatText("  1  %d  0        nmod(1=LDA+U;2=OP;3=Bext), natorb, ipr", m) + "\n" +
                           "BROYD  0.2       BROYD/PRATT, mixing\n" + atoms +
                           "  1              nsic (0=AFM;1=SIC;2=HFM - use 1=SIC)\n" + uj);
  view.AddOutputLine(FormatText("===== %s =====", inorb));
  for (const std::string& text : {atoms, uj}) {
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      view.AddOutputLine(text.substr(start, end - start));
  }
  view.AddOutputLine(FormatText("===== %s =====", indm));
  SaveWholeFile(indm, "-9.         Emin cutoff energy\n" + FormatText(" %d          number of atoms", m) + "\n" + atoms + "  0 0");
}

void SaveStructChecked(TSelvaneView& view, const std::string& fileName) {
  view.AddOutputLine(LapwParPath);
  // Said saved only when written (a failure is named by its message).
  if (!SaveStruct(fileName, vzdp[0], vzdgen(), Options)) return;
  CheckRmt(view);
  SaveLdaUInputs(view, fileName, vzdp[0]);
  view.ShowStatus(FormatText("Saved as %s", fileName));
}

void SaveStructAs(TSelvaneView& view) {
  tvzd& v = vzdp[0];
  // Checked before the dialog, so no name is asked for when nothing can be saved.
  if (v.AtomCount <= 0 || CheckWien2kMonoclinic(v)) return;
  FileDialogRequest request;
  request.fileName = ChangeFileExt(v.FileName.str(), ".struct");
  request.defaultExt = "struct";
  request.filter = "Wien2k_03 struct files|*.struct|All files|*.*|";
  request.overwritePrompt = true;
  FileDialogResult result;
  if (!GetPrompter().SaveFileDialog(request, result) || result.files.empty()) return;
  SaveStructChecked(view, result.files.front());
}

}  // namespace morvelan::selvane
