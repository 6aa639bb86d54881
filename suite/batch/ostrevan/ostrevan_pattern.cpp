// Ostrevan's patterns through the engine, cards, names, distance listing and
// atom table.
#include "suite/batch/ostrevan/ostrevan_pattern.h"

#include "suite/batch/control_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "suite/common/file_io.h"
#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/pdf_unit.h"
#include "suite/common/pnt_unit.h"
#include "suite/common/suite_clock.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/cell_metric.h"
#include "suite/structure/pcr_records.h"
#include "suite/structure/pcr_writer.h"
#include "suite/structure/polarisation.h"
#include "suite/structure/structure_chemistry.h"
#include "suite/structure/structure_transform.h"
#include "suite/structure/vze_file.h"

namespace ostrevan {

using namespace morvelan;

namespace {
// A query that fails counts as "not there" and throws nothing, so the wait on the lock file in
// CalcPattern also ends when the file can't be queried.
bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}
// Removing a file that is already gone, or can't be removed, passes silently; callers get no
// result to test.
void Remove(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}
}  // namespace

// ----------------------------------------------------------------- names

std::string FormulaFilePart(const std::string& formula) {
  // Spaces become underscores and other characters outside letters, digits and "_.+-" are dropped,
  // so "Ca (O H)2" gives "Ca_O_H2". The result may be empty.
  std::string out;
  for (char ch : formula) {
    if (ch == ' ') ch = '_';
    // The cast matters because isalnum is undefined for negative char values, which bytes above
    // 127 can be.
    if (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '.' || ch == '+' || ch == '-')
      out.push_back(ch);
  }
  // A name of dots only would name a folder.
  if (out.find_first_not_of('.') == std::string::npos) out.clear();
  return out;
}

// The code is zero-filled to six digits and comes first: 1234 with "Si O2" gives "001234_Si_O2".
// CalcPattern uses this as the base name of the engine's files, so it must stay free of spaces and
// path separators.
std::string JobName(int code, const std::string& formula) {
  return FormatText("%6.6d_%s", code, FormulaFilePart(formula));
}

std::string ProposedName(const tcry& c) { return FormatText("%s_%6.6d", FormulaFilePart(c.Formula.str()), c.Code); }

// The bar separates the citation from the experiment. Temperature and pressure appear only when
// they differ from the default temperature and from zero, so an absent value means the default.
std::string PhaseTitle(const tcry& c) {
  std::string s = FormatText("%s, %s, %s", c.Authors.str(), c.CitationTitle, c.Journal.str());
  if (!c.Doi.empty()) s = FormatText("%s DOI:%s", s, c.Doi.str());
  s = FormatText("%s|EXP: %s", s, c.Experiment.str());
  if (c.Temperature != DefaultTemperature) s = FormatText("%s; T=%3.1fK", s, c.Temperature);
  if (c.Pressure != 0) s = FormatText("%s; p=%5.3fkbar", s, c.Pressure);
  return s;
}

// ------------------------------------------------------------------ cards

std::array<int, 3> UsualIndices(const std::array<int, 3>& hkl, const tvzd& v) {
  // Fewer negative indices win; on a tie the lexicographically larger triple does. With no
  // operators, (-1,-1,2) has two negatives and its opposite (1,1,-2) has one, so the latter is
  // returned.
  auto negatives = [](const std::array<int, 3>& h) {
    return static_cast<int>(std::count_if(h.begin(), h.end(), [](int i) { return i < 0; }));
  };
  auto better = [&](const std::array<int, 3>& a, const std::array<int, 3>& b) {
    const int na = negatives(a), nb = negatives(b);
    return na != nb ? na < nb : a > b;
  };
  std::array<int, 3> best = hkl;
  // The count comes from the phase record, so it is held within the operator table, whose entries
  // start at 1.
  const int ops = std::clamp(v.SymOpCount, 0, MaxSymOps);
  for (int s = 1; s <= ops; ++s) {
    // A reflection turns with the transposed rotation: h' = h R.
    const Op34& op = v.SymOp[s];
    std::array<int, 3> e{};
    bool whole = true;
    for (int j = 0; j < 3; ++j) {
      double x = 0;
      for (int i = 0; i < 3; ++i) x += hkl[static_cast<size_t>(i)] * op[static_cast<size_t>(i)][static_cast<size_t>(j)];
      // An operator of a damaged file (no whole rotation) gives no equivalent.
      if (!(std::fabs(x - std::round(x)) < 1e-6) || std::fabs(x) > 1e6) whole = false;
      // Once an index fails the test the rest are set to zero, which keeps lround away from values
      // that are not numbers or too large for an int.
      e[static_cast<size_t>(j)] = whole ? static_cast<int>(std::lround(x)) : 0;
    }
    if (!whole) continue;
    // A reflection and its opposite count as the same line here, even when the operators contain
    // no inversion.
    for (int sign : {1, -1}) {
      const std::array<int, 3> f = {sign * e[0], sign * e[1], sign * e[2]};
      if (better(f, best)) best = f;
    }
  }
  return best;
}

namespace {
// The line's indices as the engine's label gives them: the one reading of
// the run-together label, or, of several, the one whose d from the cell is
// the line's; none when the label reads as no indices.
bool LabelIndices(const std::string& label, double d, const tvzd& v, std::array<int, 3>& hkl) {
  const std::vector<std::array<int, 3>> readings = IndexReadings(label);
  if (readings.size() == 1) {
    hkl = readings.front();
    return true;
  }
  // The tolerance is relative above d = 1 and absolute below it: d = 3 allows 0.0003. It shrinks
  // with each hit, so the nearest reading wins, and of equally near ones the first.
  double closest = 1e-4 * std::max(d, 1.0);
  bool found = false;
  for (const std::array<int, 3>& r : readings) {
    const double dr = DSpacing(v, {double(r[0]), double(r[1]), double(r[2])});
    if (std::fabs(dr - d) < closest) {
      closest = std::fabs(dr - d);
      hkl = r;
      found = true;
    }
  }
  return found;
}
}  // namespace

// Builds the card from the engine's reflection list and writes it beside that list. The pattern
// passes through the shared WorkPnt, so the list must be read and phase 1 loaded before any line
// is used. False means the list was not read or the card was not written.
bool HklToCard(const std::string& file, const tcry& c, const tvzd& v, int type, tpatt& card) {
  if (ReadHkl(file) == 2) return false;
  type = static_cast<int>(ClampBetween(1, 2, type));
  LoadPhasePattern(1);
  const TWorkPnt& p = WorkPnt;
  double wave = p.H.Alpha1;
  if (wave == 0) wave = 1.54051;  // time of flight or no line: the program's default (Cu)
  InitPatt(card);
  double imax = 0;
  // The strongest line has to be known before the selection below, since its threshold is relative
  // to it.
  for (int i = 1; i <= p.H.N; ++i) imax = std::max(imax, p.Int[i]);
  int k = 0;
  for (int i = 1; i <= p.H.N; ++i) {
    // Type 1 keeps lines above 1% of the strongest, plus every line below 25 degrees, until 128
    // are taken in list order. With a maximum of 1000, a line of 8 is dropped at 40 degrees but
    // kept at 20. Type 2 takes all lines.
    if (type == 1 && !((p.Int[i] > imax / 100 || p.Pos[i] < 25) && k < 128)) continue;
    ++k;
    card.Pos[static_cast<size_t>(k)] = TwoThetaToD(wave, p.Pos[i]);
    card.Int[static_cast<size_t>(k)] = p.Int[i];
    std::array<int, 3> hkl{};
    // The engine's own label stands unless its indices can be read unambiguously; then the usual
    // equivalent replaces it.
    card.Label[static_cast<size_t>(k)] = p.Label[i];
    if (LabelIndices(p.Label[i], card.Pos[static_cast<size_t>(k)], v, hkl)) {
      hkl = UsualIndices(hkl, v);
      card.Label[static_cast<size_t>(k)] = FormatText("%d%d%d", hkl[0], hkl[1], hkl[2]);
    }
  }
  card.N = k;
  card.PndType = type;
  card.Formula = c.Formula.str();
  card.Name = CompactSpaces(FormatText("%s COD%d", c.ChemName.str(), c.Code));
  card.Number = c.Code;
  card.CardText = CardDigits(std::to_string(c.Code));
  card.ExpText = c.Experiment.str();
  card.Temperature = c.Temperature;
  card.Pressure = c.Pressure;
  // Without a stored lattice letter the first character of the space group symbol serves, F for "F
  // m -3 m"; an empty symbol gives a blank instead of reading past its end.
  card.Lattice = v.GroupLattice != ' ' ? v.GroupLattice : (v.SpaceGroup.empty() ? ' ' : v.SpaceGroup.str()[0]);
  card.SpaceGroup = v.SpaceGroup.str();
  std::string cell;
  for (int a = 0; a < 3; ++a) cell += FormatValueEsd(-4, 0, v.CellLen[a], v.CellLenEsd[a]) + " ";
  for (int a = 0; a < 3; ++a) cell += FormatValueEsd(-3, 0, v.CellAng[a], v.CellAngEsd[a]) + " ";
  card.CellText = CompactSpaces(cell);
  for (int a = 0; a < 3; ++a) {
    // Lengths fill places 0 to 2 and angles 3 to 5 of the one array.
    card.Cell[static_cast<size_t>(a)] = v.CellLen[a];
    card.Cell[static_cast<size_t>(a + 3)] = v.CellAng[a];
  }
  return WritePnd(ChangeFileExt(file, ".pnd"), card);
}

// ---------------------------------------------------------- engine runs

FileIdentity IdentityOf(const std::string& path) {
  FileIdentity id;
  struct stat st {};
  // A file that can't be queried keeps the default identity, with exists not set by this function.
  if (::stat(path.c_str(), &st) != 0) return id;
  id.exists = true;
  id.inode = st.st_ino;
  id.size = st.st_size;
  // Seconds and nanoseconds are joined in one number, 2 s and 5 ns giving 2000000005, so two
  // writes within the same second can still be told apart.
  id.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return id;
}

// Runs the engine for one phase and waits until it ends. The phase record is changed on the way:
// it gets the job name and may be moved to hexagonal axes or another origin. True means that an
// attempt wrote a new reflection list.
bool PatternRun::CalcPattern(tvzd& v, tvzdgen& g, tcry& c, std::string& job, int type, int batchMode) {
  auto status = [this](const std::string& s) {
    if (options_.Status) options_.Status(s);
  };
  // The lock file marks a run in progress. It is tested before anything is changed, so a refused
  // call leaves the job name and the phase as they were.
  if (Exists(LockFileName)) {
    AddMessage(FormatText("Finish previous calculation or delete file %s", std::string(LockFileName)));
    return false;
  }
  job = JobName(c.Code, c.Formula.str());
  v.FileName = job;
  if (!GenerateNeighbours(v, g)) {
    AddMessage(FormatText("%s: Structure Error", job));
    return false;
  }
  // Zero lets the run go on, 1 asks for hexagonal axes and 2 for a shift of origin. The check is
  // repeated after a transformation, and only one is tried; any value still not zero ends the call
  // without a pattern.
  int check = WarnPcrTransform(v);
  if (check == 1) {
    // The collected text is shown first and then cleared, so it is not carried into later
    // messages.
    status(MessageCollector.text);
    ClearMessages();
    ConvertRhombohedralAxes(v, g);
    status(FormatText("%s: Rhombohedral lattice => Hexagonal", job));
    check = WarnPcrTransform(v);
  } else if (check == 2) {
    // The origin shift works on the program's working structure, whose
    // atoms are generated for the phase first (from the table of the
    // structure shown before, silicon came back as P1 and had no pattern);
    // a move that would not keep every atom of the cell is not made.
    if (drossel::MoveOriginToInversionCentre(v, g)) {
      status(FormatText("%s: Off origin transformation", job));
      check = WarnPcrTransform(v);
    }
  }
  if (check != 0) return false;
  // PcrState is shared, and these flags are set before the control file is written; they stay set
  // after the call returns.
  PcrState.PatternCalculation = true;
  PcrState.ParametersCode = false;
  PcrState.NeutralTypeCodes = true;
  const std::string pcr = job + ".pcr", hkl = job + ".hkl", prf = job + ".prf";
  bool ok = false;
  double limit = 0;
  // Up to three attempts, each with its own upper limit from PatternLimits, end at the first that
  // yields a new list. The attempt counts from 1, the table from 0.
  for (int k = 1; k <= 3 && !ok; ++k) {
    attempt_ = k;
    limit = PatternLimits[k - 1];
    SavePcrForPattern(pcr, v, "Cu", PatternLower, limit);
    if (!Exists(pcr)) return false;
    const std::string program = JoinPath(options_.ExeDir, batchMode == 1 ? "vexat_all" : "vexat");
    // The list of an earlier run counts only when this attempt wrote it anew.
    const FileIdentity before = IdentityOf(hkl);
    // The lock must exist before the program starts, because the wait below ends when it
    // disappears. Made afterwards, it could appear once a quick run had already finished, and the
    // wait would never end.
    if (!SaveWholeFile(LockFileName, "")) return false;
    const int started = StartProgram(program, {job}, false);
    WaitMsProcess(200);
    if (started != 0) {
      AddMessage(FormatText("Error while executing %s", program));
      if (started == 11)
        AddMessage("ERROR_BAD_FORMAT");
      else if (started == 2)
        AddMessage("ERROR_FILE_NOT_FOUND");
      else if (started == 3)
        AddMessage("ERROR_PATH_NOT_FOUND");
      // No program is running to take the lock away, so it is removed here; left behind, it would
      // make the next call refuse to start.
      Remove(LockFileName);
      return false;
    }
    while (Exists(LockFileName)) WaitMsProcess(options_.PollMs);
    const FileIdentity after = IdentityOf(hkl);
    // A list left by an earlier run has the same identity as before and does not count; the next
    // limit is then tried.
    if (after.exists && !(after == before)) {
      ok = true;
      // The card is made before the list may be deleted. Files of an attempt without a new list
      // are not deleted here.
      HklToCard(hkl, c, v, type, card_);
      if (options_.DelHkl) Remove(hkl);
      if (options_.DelPcr) Remove(pcr);
      if (options_.DelPrf) Remove(prf);
    }
  }
  // The tab-separated line gives job, volume, last upper limit, attempt, 1 or 0 for success, and
  // the card's written and total lines. Early returns above produce no such line.
  if (options_.MemoLine)
    options_.MemoLine(FormatText("%s%1s%8.2f%1s%3.0f%1s%d%1s%d%1s%d/%d", job, std::string("\t"), v.Volume,
                                 std::string("\t"), limit, std::string("\t"), attempt_, std::string("\t"), ok ? 1 : 0,
                                 std::string("\t"), card_.WrittenLines, card_.N));
  return ok;
}

// -------------------------------------------------------------- distances

double DistanceLimitOf(const std::string& text) {
  // Starting from zero lets a text that sets no number, like a zero or negative limit, end up as
  // 3.0.
  double x = 0;
  StrToRealOk(text, x);
  return x > 0 ? x : 3.0;
}

std::vector<std::string> DistanceListing(const tvzd& v, tvzdgen& g, int atom, double limit,
                                         const std::string& heading) {
  std::vector<std::string> lines;
  int status = 0;
  CellWindow window{};
  // Cation-anion pairs, the neighbours searched per cell translation.
  CalcDistances(v, g, atom, 1, limit, false, 1, true, status, true, window, 0);
  const DistanceStateType& s = DistanceState;
  double occ = 0;
  // The heading shows the number of neighbours and the sum of their occupancies: six half-occupied
  // ones read "6(3.00)".
  for (int i = 1; i <= s.DistCount; ++i) occ += v.Occupancy[s.DistList[i].Neighbour];
  lines.push_back(FormatText("%s: %d(%4.2f) bonds", heading, s.DistCount, occ));
  const int dd = 3, da = 1;
  int repeat = 1;
  for (int i = 1; i <= s.DistCount; ++i) {
    // Equal neighbouring entries are counted and printed once, at the last of the run: four equal
    // distances give one line with "4x". The bound on i keeps the comparison off the entry after
    // the last.
    if (i < s.DistCount && SameDistanceAsNext(i)) {
      ++repeat;
      continue;
    }
    const TDistEntry& e = s.DistList[i];
    const double o = v.Occupancy[e.Neighbour];
    // The uncertainty is given in units of the last printed decimal, so 0.002 with three decimals
    // appears as (2). The occupancy follows only when it is below 1.
    lines.push_back(FormatText(" %s- %s %*.*f(%d) %dx%s", v.Label[e.Central].str(), v.Label[e.Neighbour].str(), dd + 3,
                               dd, e.Dist, RoundInt(e.DistEsd * std::pow(10.0, dd)), repeat,
                               o < 1 ? FormatText("(%4.2f)", o) : std::string()));
    repeat = 1;
  }
  repeat = 1;
  for (int i = 1; i <= s.AngleCount; ++i) {
    if (i < s.AngleCount && SameAngleAsNext(i)) {
      ++repeat;
      continue;
    }
    // An angle refers to two entries of the distance list; their neighbours are its ends and the
    // chosen atom is its vertex.
    const TAngleEntry& a = s.AngleList[i];
    lines.push_back(FormatText(" %s- %s- %s %*.*f(%d) %dx", v.Label[s.DistList[a.Dist1].Neighbour].str(),
                               v.Label[atom].str(), v.Label[s.DistList[a.Dist2].Neighbour].str(), da + 4, da, a.Angle,
                               RoundInt(a.AngleEsd * std::pow(10.0, da)), repeat));
    repeat = 1;
  }
  return lines;
}

// ----------------------------------------------------------- polarisation

std::vector<std::string> PhasePolarisation(int k, const tvzd& v, const tvzdgen& g, double threshold) {
  std::vector<std::string> lines;
  // A centre of symmetry rules out a net polarisation, so such a phase gives no lines.
  if (v.Centrosymmetric) return lines;
  Vec3 p{}, shift{};
  const double p1 = SavePolarKK(v, g, p, shift, 1);
  if (p1 > threshold) lines.push_back(FormatText("%3d: %5.2f uC/cm2; %s", k, p1, v.FileName.str()));
  const double p2 = SavePolarExt(v, g, p, shift, 1);
  // The second method's value is reported only when it is lower by more than the threshold. With a
  // threshold of 1, values 12 and 8 give both lines and the row of marks; 8 and 12 give just the
  // first line.
  if (std::fabs(p1 - p2) > threshold && p1 > p2) {
    lines.push_back(FormatText("=>   %5.2f uC/cm2; %s", p2, std::string("Polar2")));
    lines.push_back(std::string(30, '!'));
  }
  return lines;
}

// ------------------------------------------------------------- atom table

ElementList ParseAtomList(std::string& text) {
  ElementList l;
  ParseElementList(text, l.Symbols, l.Numbers, 1, MaxPhaseAtoms);
  text = TrimRightSpaces(text);
  return l;
}

bool WriteAtomTable(const std::string& fileName, const ElementList& list, PhaseStore& store,
                    std::vector<std::string>& memo) {
  // The memo is refilled from here on. When saving fails it holds the lines on extra elements but
  // no closing summary.
  memo.clear();
  std::string out;
  // These headings must keep the order in which the row below is put together; the requested
  // elements follow them.
  for (const char* h : {"No.", "Form", "Ref", "Exp", "a", "b", "c", "alfa", "beta", "gama", "V/Z", "Z", "SGR", "T(K)",
                        "p(kbar)", "Type", "Mineral"})
    out += std::string(h) + "\t";
  for (const std::string& s : list.Symbols) out += s + "\t";
  out += "\n";
  VzdSlot slot;
  tvzd& v = slot.Record();
  auto c = std::make_unique<tcry>();
  auto g = std::make_unique<tvzdgen>();
  int saved = 0;
  for (int n = 1; n <= store.Total(); ++n) {
    // A phase that can't be fetched gets no row, which is why the saved count can be lower than
    // the number read.
    if (!store.GetPhase(n, v, *c)) continue;
    GenerateNeighbours(v, *g);
    struct Entry {
      std::string symbol;
      int z;
      double amount;
    };
    std::vector<Entry> row;
    for (size_t k = 0; k < list.Symbols.size(); ++k) row.push_back({list.Symbols[k], list.Numbers[k], 0.0});
    // Entries before this index are the requested elements in their fixed columns; those added
    // later are extras of this phase.
    const size_t user = row.size();
    for (int k = 1; k <= v.FormulaCount; ++k) {
      const int z = v.FormulaElement[k];
      // Elements are matched by number, not by symbol, and the first match takes the amount.
      auto it = std::find_if(row.begin(), row.end(), [z](const Entry& e) { return e.z == z; });
      if (it != row.end()) {
        it->amount = v.FormulaAmount[k];
      } else {
        Entry e{TrimRightSpaces(v.FormulaSymbol[k].str()), z, v.FormulaAmount[k]};
        if (row.size() < 100)
          row.push_back(e);
        else
          row.back() = e;
      }
    }
    ++saved;
    const double z = std::fabs(v.FormulaUnits);
    std::string remarks;
    // At most four remarks are joined, with nothing put between them.
    for (int k = 1; k <= c->RemarkCount && k <= 4; ++k) remarks += c->Remark[k].str();
    std::string line =
        FormatText("%d\t%s\t%s: %s\t%s\t", c->Code, c->Formula.str(), c->Authors.str(), c->Journal.str(), remarks);
    for (int k = 0; k < 3; ++k) line += FormatText("%5.4f\t", v.CellLen[k]);
    for (int k = 0; k < 3; ++k) line += FormatText("%3.2f\t", v.CellAng[k]);
    // Volume per formula unit is 0 when Z is 0, which avoids the division; a volume of 160 with Z
    // 4 gives 40.000. A temperature of zero or below is written as 300.
    line +=
        FormatText("%4.3f\t%.0f\t%s\t%.0f\t%5.3f\t%s\t%s\t", z != 0 ? v.Volume / z : 0.0, z, v.SpaceGroup.str(),
                   c->Temperature > 0 ? c->Temperature : 300.0, c->Pressure, c->StructureType.str(), c->Mineral.str());
    // Requested elements the phase lacks keep 0.000, so the columns stay aligned. Extras follow as
    // pairs of symbol and amount, without headings.
    for (size_t k = 0; k < user; ++k) line += FormatText("%4.3f\t", row[k].amount);
    std::string extras;
    for (size_t k = user; k < row.size(); ++k) {
      line += FormatText("%s\t%4.3f\t", row[k].symbol, row[k].amount);
      extras += row[k].symbol + " ";
    }
    out += line + "\n";
    // The number is the row in the table, not the place in the phase list; the two part once a
    // phase is skipped.
    if (!extras.empty()) memo.push_back(FormatText("%d: %s", saved, extras));
  }
  if (!SaveWholeFile(fileName, out)) return false;
  memo.push_back(FormatText("Saved in %s", fileName));
  memo.push_back(FormatText("Phases read: %d  Phases saved: %d", store.Total(), saved));
  return true;
}

}  // namespace ostrevan
