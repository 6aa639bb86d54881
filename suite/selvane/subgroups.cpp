// Subgroup and supergroup lists over the space-group listings, and the
// lowering of the structure on screen to a subgroup with its coset report.
#include "suite/selvane/subgroups.h"

#include <cmath>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/selvane/cell_commands.h"
#include "suite/selvane/selvane_state.h"
#include "suite/structure/cell_metric.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/space_group_files.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/structure_transform.h"
#include "suite/structure/vzd_record.h"

namespace morvelan::selvane {

// Matches the operators of two space groups to find subgroups and supergroups, and rewrites the
// structure in slot 0 in a chosen subgroup. Listing goes through the group files, filters
// candidates by operator count and tries each origin shift with IsSubgroupWithShift, whose map
// tells which larger operator each smaller one equals. Lowering runs the same test, extends the
// map to cosets through ComposeOperators and divides each atom's generated positions among them.
// It needs vzdgen to hold the positions of slot 0, and fills a separate record that
// LowerSymmetryPrompt copies back only on success.
std::vector<Vec3> SubgroupShifts(int divisor) {
  if (divisor < 1) return {Vec3{}};
  const double step = 1.0 / divisor;
  std::vector<Vec3> shifts;
  for (double x : {step, 0.0})
    for (double y : {step, 0.0})
      for (double z : {step, 0.0}) shifts.push_back({x, y, z});
  return shifts;
}

// Compares rotation and translation entries directly, without reduction modulo 1, on a shifted
// copy because the smaller record is const. Groups of equal size are refused, leaving map with
// entry 0 alone. A smaller group without operators would pass with nothing to compare, so the
// callers reject that count first.
bool IsSubgroupWithShift(const tvzd& larger, const tvzd& smaller, const Vec3& shift, std::vector<int>& map) {
  const double tol = CoordTolerance();
  map.assign(1, 0);
  if (smaller.SymOpCount >= larger.SymOpCount) return false;
  VzdSlot work;
  tvzd& w = work.Record();
  CopyVzd(w, smaller);
  ShiftOperatorOrigin(w, shift);
  map.assign(w.SymOpCount + 1, 0);
  bool all = true;
  for (int k = 1; k <= w.SymOpCount; ++k) {
    for (int j = 1; j <= larger.SymOpCount; ++j) {
      bool equal = true;
      for (int r = 0; r < 3 && equal; ++r)
        for (int c = 0; c < 4 && equal; ++c) equal = std::fabs(w.SymOp[k][r][c] - larger.SymOp[j][r][c]) <= tol;
      if (equal) map[k] = j;
    }
    all = all && map[k] != 0;
  }
  return all;
}

namespace {

void ListGroups(TSelvaneView& view, const tvzd& s, bool sub) {
  const std::vector<Vec3> shifts = SubgroupShifts(Options.SubgOriginDivisor);
  const int e = Options.SubgMultDivide;
  view.BeginOutput();
  OutputCoordTolerance(view);
  std::string symFile = s.SymFileName.str();
  view.AddOutputLine(FormatText("%d:%s [ %s ] M=%d%s- %s:", s.GroupNumber, s.GroupShortName.str(),
                                FileNameOnly(symFile), s.SymOpCount, s.Centrosymmetric ? " i " : "",
                                sub ? "subgroups" : "supergroups"));
  view.AddOutputLine(std::string(40, '-'));
  view.ShowCancelButton(true);
  SelvaneState.CancelRequested = false;
  int files = 0, total = 0, unshifted = 0;
  {
    VzdSlot slot;
    tvzd& c = slot.Record();
    std::vector<int> map;
    for (const std::string& file : SpgFileNames("*.spg")) {
      if (SelvaneState.CancelRequested) break;
      CopyVzd(c, s);
      ClearSpaceGroup(c);
      const std::string stem = FileNameOnly(file);
      c.SpaceGroup = stem;
      if (LoadSymmetry(c) != 0 || !SpgFileMatchesGroup(c)) continue;
      ++files;
      view.ShowStatus(FormatText("%d:%s", files, stem));
      // Lets a press of the cancel button arrive. The flag is read before the next file, so the
      // current group still gets all its shifts.
      ProcessMessages();
      const tvzd& larger = sub ? s : c;
      const tvzd& smaller = sub ? c : s;
      const int cl = larger.SymOpCount, d = smaller.SymOpCount;
      if (d <= 0) continue;
      // A multiple above 1 asks for that exact index: with e = 2 and cl = 8 only d = 4 passes.
      // With e = 1 every smaller count passes; equal counts pass here too, but IsSubgroupWithShift
      // turns them down.
      if (!(cl == e * d || (e == 1 && d < cl))) continue;
      for (const Vec3& t : shifts) {
        if (!IsSubgroupWithShift(larger, smaller, t, map)) continue;
        // Counts matches, not groups: a group that fits at two shifts is listed twice and adds 2.
        ++total;
        if (t[0] == 0 && t[1] == 0 && t[2] == 0) ++unshifted;
        const std::string shiftText = GeneralText(t[0]) + " " + GeneralText(t[1]) + " " + GeneralText(t[2]);
        // The symbol loses its blanks because LowerSymmetryPrompt splits the text between the
        // brackets at blanks, symbol first and then the three shifts.
        std::string line = FormatText("%d:%s ", c.GroupNumber, c.GroupShortName.str()) +
                           FormatText("[ %s %s ] M=%d", DelBlanks(c.SpaceGroup.str()), shiftText, c.SymOpCount);
        if (c.Centrosymmetric) line += " i";
        view.AddOutputLine(line);
        // The map has one entry per operator of the smaller group, which is c only in this
        // direction; for supergroups a loop to c.SymOpCount would run past its end.
        if (sub) {
          std::string mapLine;
          for (int k = 1; k <= c.SymOpCount; ++k) mapLine += " " + std::to_string(map[k]);
          view.AddOutputLine(mapLine);
        }
      }
    }
  }
  view.ShowCancelButton(false);
  SelvaneState.CancelRequested = false;
  view.ShowStatus(FormatText(sub ? "Found space groups: Total=%d   Without origin shift=%d"
                                 : "Found space groups: Total=%d    Without origin shift=%d",
                             total, unshifted));
}

}  // namespace

void ListSubgroups(TSelvaneView& view, const tvzd& s) { ListGroups(view, s, true); }
void ListSupergroups(TSelvaneView& view, const tvzd& s) { ListGroups(view, s, false); }

bool AskGroupStructure(int slot, const std::string& caption) {
  std::string answer;
  // A cancelled or empty answer leaves the slot untouched; after this point its old content is
  // gone even when loading fails.
  if (!GetPrompter().InputQuery(caption, "for Space group", answer) || answer.empty()) return false;
  tvzd& v = vzdp[slot];
  ClearVzd(v);
  v.SpaceGroup = answer;
  return LoadSymmetry(v) == 0;
}

Mat4 OperatorToMatrix4(const Op34& op) {
  Mat4 m{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = op[r][c];
  // This last row makes a 4 x 4 product carry the translations along with the rotations.
  m[3] = {0, 0, 0, 1};
  return m;
}

Op34 Matrix4ToOperator(const Mat4& m) {
  Op34 op{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) op[r][c] = m[r][c];
    // Brings translations into -0.49 to just under 0.51, so 0.75 becomes -0.25 while both 0.5 and
    // -0.5 give 0.5. Adding 0.5 instead would turn a half into -0.5.
    op[r][3] -= std::floor(op[r][3] + 0.49);
  }
  return op;
}

// The product is reduced by Matrix4ToOperator before the search, so it is found only if v stores
// its translations in that same range.
int ComposeOperators(const tvzd& v, int a, int b) {
  if (a < 1 || a > v.SymOpCount || b < 1 || b > v.SymOpCount) return 0;
  const Op34 product = Matrix4ToOperator(MatMul4(OperatorToMatrix4(v.SymOp[a]), OperatorToMatrix4(v.SymOp[b])));
  int found = 0;
  for (int j = 1; j <= v.SymOpCount; ++j) {
    bool equal = true;
    for (int r = 0; r < 3 && equal; ++r)
      for (int c = 0; c < 4 && equal; ++c) equal = std::fabs(v.SymOp[j][r][c] - product[r][c]) <= 1e-6;
    if (equal) found = j;
  }
  return found;
}

// T first holds the loaded subgroup for the test and the cosets, then is cleared and filled with
// the new structure. It must not be slot 0, which is read to the end.
bool LowerSymmetry(TSelvaneView& view, const std::string& symbol, const Vec3& s, tvzd& T) {
  const tvzd& S = vzdp[0];
  const tvzdgen& g = vzdgen();
  ClearVzd(T);
  T.SpaceGroup = symbol;
  LoadSymmetry(T);
  if (T.SymOpCount <= 0) {
    AddMessage(FormatText("%s not found", symbol));
    return false;
  }
  std::vector<int> map;
  if (!IsSubgroupWithShift(S, T, s, map)) {
    AddMessage(FormatText("Space group: %s, Origin shift:%3.2f %3.2f %3.2f is not a subgroup", T.SpaceGroup.str(), s[0],
                          s[1], s[2]));
    return false;
  }
  const int N = S.SymOpCount, m = T.SymOpCount, E = N / m;
  // Coset table: block 1 is the map, block g starts with the smallest
  // operator not yet in an earlier block.
  std::vector<std::vector<int>> cosets(1, std::vector<int>(map.begin() + 1, map.end()));
  {
    VzdSlot work;
    tvzd& W = work.Record();
    CopyVzd(W, S);
    // The match moved T by s onto S; moving S by -s instead puts the products about T's origin.
    // The block numbers index W and S alike.
    ShiftOperatorOrigin(W, {-s[0], -s[1], -s[2]});
    for (int c = 2; c <= E; ++c) {
      std::vector<bool> used(N + 1, false);
      for (const auto& block : cosets)
        for (int o : block)
          if (o >= 1 && o <= N) used[o] = true;
      int r = N;
      for (int o = 1; o <= N; ++o)
        if (!used[o]) {
          r = o;
          break;
        }
      std::vector<int> block{r};
      // The loop skips the first entry of block 1 because r already stands for that product, which
      // requires operator 1 of T to be the identity. A product not found enters as 0, and the
      // range checks on block entries pass over it.
      for (int h = 1; h < m; ++h) block.push_back(ComposeOperators(W, r, cosets[0][h]));
      cosets.push_back(block);
    }
  }
  // Orbit marks: each generated position goes to the first coset reaching it.
  std::vector<std::vector<int>> marks(S.AtomCount + 1, std::vector<int>(N + 1, 0));
  for (int a = 1; a <= S.AtomCount; ++a)
    for (int c = 1; c <= E; ++c)
      for (int o : cosets[c - 1]) {
        if (o < 1 || o > N) continue;
        // A position that coincides with another is replaced by the one it duplicates, and all its
        // duplicates get the same mark. On a site where all positions coincide, coset 1 takes
        // everything and the atom stays single; a general site with cosets [1,2] and [3,4] is
        // marked 1122.
        const int dup = g.GenDup[PairIndex(N, a, o)];
        if (dup > 0) o = dup;
        for (int i = 1; i <= N; ++i)
          if (marks[a][i] == 0 && (i == o || g.GenDup[PairIndex(N, a, i)] == o)) marks[a][i] = c;
      }
  view.BeginOutput();
  view.AddOutputLine(FormatText("%s => %s", DelBlanks(S.GroupName.str()), DelBlanks(T.GroupName.str())));
  std::string cosetText;
  for (int c = 1; c <= E; ++c) {
    std::string text = FormatText("%d:[", c);
    for (int o : cosets[c - 1]) text += std::to_string(o) + ",";
    text += "] ";
    const size_t p = text.find(",]");
    if (p != std::string::npos) text.replace(p, 2, "]");
    cosetText += text;
  }
  view.AddOutputLine(cosetText);
  for (int a = 1; a <= S.AtomCount; ++a) {
    std::string line = (S.Label[a].str() + " ").substr(0, 5);
    std::vector<int> counts(E + 1, 0);
    for (int i = 1; i <= N; ++i) {
      // The marks are followed by the number of positions per coset, so 1122 ends as "1122 ,2,2".
      line += std::to_string(marks[a][i]);
      if (marks[a][i] >= 1 && marks[a][i] <= E) ++counts[marks[a][i]];
    }
    line += " ";
    for (int c = 1; c <= E; ++c) line += "," + std::to_string(counts[c]);
    view.AddOutputLine(line);
  }
  // The new structure: one atom per old atom and coset that holds a position.
  ClearVzd(T);
  T.CellLen = S.CellLen;
  T.CellLenEsd = S.CellLenEsd;
  T.CellAng = S.CellAng;
  T.CellAngEsd = S.CellAngEsd;
  T.Title = S.Title;
  T.FormulaUnits = S.FormulaUnits;
  T.FileName = S.FileName;
  T.SpaceGroup = symbol;
  for (int a = 1; a <= S.AtomCount; ++a)
    for (int c = 1; c <= E; ++c) {
      int first = 0;
      for (int i = 1; i <= N && first == 0; ++i)
        if (marks[a][i] == c) first = i;
      // A coset without a mark had all its positions taken by earlier cosets, so it gives no atom.
      // Atoms beyond MaxAtoms are left out.
      if (first == 0 || T.AtomCount >= MaxAtoms) continue;
      const int n = ++T.AtomCount;
      const Vec3& p = g.GenFrac[PairIndex(N, a, first)];
      // Moves the position to the subgroup's origin without reducing it to the cell: 0 with a
      // shift of 0.25 becomes -0.25.
      T.Xyz[n] = {p[0] - s[0], p[1] - s[1], p[2] - s[2]};
      // Keeps labels within four characters: Fe1 in coset 2 becomes Fe12.
      T.Label[n] = (DelBlanks(S.Label[a].str()).substr(0, 3) + std::to_string(c)).substr(0, 4);
      T.Occupancy[n] = S.Occupancy[a];
      T.Biso[n] = S.Biso[a];
      T.Charge[n] = S.Charge[a];
    }
  return true;
}

void LowerSymmetryPrompt(TSelvaneView& view) {
  std::string answer;
  const std::string prompt = "SpaceGroup name without spaces!" + LineBreak +
                             "Tip: use text between [ ] from List subgroups" + LineBreak + "e.g.: P12/a1 0.25 0.25 0.25";
  if (!GetPrompter().InputQuery("  SpaceGroup  OriginShift_X  Y  Z", prompt, answer) || answer.empty()) return;
  std::string rest = CompactSpaces(answer), symbol, item;
  CutHead(rest, symbol, ' ');
  Vec3 shift{};
  for (double& x : shift) {
    CutHead(rest, item, ' ');
    // A missing or unreadable number counts as 0, so a symbol alone means no origin shift.
    if (!StrToRealOk(item, x)) x = 0;
  }
  VzdSlot slot;
  if (!LowerSymmetry(view, symbol, shift, slot.Record())) return;
  // The formula must be read before slot 0 is overwritten, as it is the reference for the check on
  // the new structure.
  const std::string formula = vzdp[0].Formula.str();
  CopyVzd(vzdp[0], slot.Record());
  view.StructureChangedQuiet();
  CheckStoichiometry(formula);
}

}  // namespace morvelan::selvane
