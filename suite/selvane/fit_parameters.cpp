// The fit parameter table built from the refinable-parameter text.
#include "suite/selvane/fit_parameters.h"

#include <algorithm>

#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/common/messages.h"
#include "suite/selvane/bvs_listings.h"
#include "suite/structure/refinable_coords.h"
#include "suite/structure/vzd_record.h"

namespace morvelan::selvane {

namespace {

// The component of a parameter letter: a, b, c for cell values, x, y, z for
// atoms; -1 when the letter is neither.
int ComponentOf(int kind, char letter) {
  // The distance from 'a' or 'x' is the index, so 'b' of a cell value and 'y' of an atom both give
  // 1.
  const int c = letter - (kind < 0 ? 'a' : 'x');
  return c >= 0 && c <= 2 ? c : -1;
}

}  // namespace

// Cuts the text into blank-separated items and turns each usable one into a table entry. An item
// such as "3,y=x" ties y of atom 3 to its x, sharing the code, while "3,x=x" opens a variable of
// its own.
void BuildFitParameters(char selection) {
  FitStateType& f = FitState;
  const tvzd& v = vzdp[0];
  std::string text = CompactSpaces(ConstraintState.ConstraintText);
  f.FitParamCount = 0;
  while (!text.empty()) {
    std::string item, name, relation, kindText;
    CutHead(text, item, ' ');
    if (item.empty()) continue;
    CutTail(item, relation, '=');
    CutTail(item, name, ',');
    kindText = item;
    int k = 0;
    // An item that does not name a cell value or an atom of the structure is
    // passed over rather than read outside the record.
    if (!StrToIntOk(kindText, k) || name.empty() || relation.empty()) continue;
    if (k == 0 || k < -2 || k > v.AtomCount) continue;
    const char L = name[0], R = relation[0];
    const int component = ComponentOf(k, L), relationComponent = ComponentOf(k, R);
    if (component < 0) continue;
    const std::string factorText = relation.substr(1);
    // What follows the relation letter is the factor: "x" gives 1, "x-" gives -1, and text that is
    // no number falls back to 1.
    double factor = 1;
    if (factorText == "-") factor = -1;
    else if (!factorText.empty() && factorText != "+" && !StrToRealOk(factorText, factor)) factor = 1;

    int master = 0;
    // The master is sought among entries already stored, so it must come earlier in the text. If
    // the selection left it out, the coordinate gets its own code.
    if (L != R && relationComponent >= 0)
      for (int e = 1; e <= f.FitParamCount && master == 0; ++e)
        if (f.FitParams[e].Kind == k && f.FitParams[e].Component == relationComponent) master = e;

    if (!(selection == ' ' || k < 0 || selection == L)) continue;
    const int number = std::min(f.FitParamCount + 1, MaxFitParams);
    f.FitParamCount = number;
    TFitParam p;
    p.Code = master > 0 ? f.FitParams[master].Code : number;
    p.Mult = 0.2 * factor;
    p.Kind = k;
    p.Component = static_cast<uint8_t>(component);
    p.TieGroup = master;
    // The master also carries its own number as TieGroup, so PropagateTieEdit finds the whole
    // group from any member.
    if (master > 0) f.FitParams[master].TieGroup = master;
    if (k == -1) p.Name = DelBlanks(FormatText("Latt,%s", name));
    else if (k == -2) p.Name = DelBlanks(FormatText("Angl,%s", name));
    else p.Name = DelBlanks(FormatText("%s,%s", v.Label[k].str(), name));
    p.Relation = relation;
    if (k == -1) {
      p.MinValue = 0, p.MaxValue = 1000, p.Decimals = 5, p.Step = 0.0001;
      p.Value = v.CellLen[component];
    } else if (k == -2) {
      p.MinValue = 0, p.MaxValue = 180, p.Decimals = 3, p.Step = 0.001;
      p.Value = v.CellAng[component];
    } else {
      p.MinValue = -1.5, p.MaxValue = 1.5, p.Decimals = 5, p.Step = 0.0001;
      p.Value = v.Xyz[k][component];
    }
    // Equal values mean that RestoreParams before the first step changes nothing.
    p.PrevValue = p.InitValue = p.Value;
    f.FitParams[number] = p;
  }
}

int ListRefinableCoords(TSelvaneView& view) {
  std::string report;
  const int count = RefinableCoords(report);
  view.StructureChanged();
  view.BeginOutput();
  while (!report.empty()) {
    std::string line;
    CutHead(report, line, '\n');
    // The report is split at '\n', so a carriage return left at the end is removed before output.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    view.AddOutputLine(line);
  }
  return count;
}

// ConstraintText is read after the coordinates have been listed. When the count is 0 the parameter
// table keeps its former contents.
int PrepareStructureFit(TSelvaneView& view, char selection) {
  ListBvsAllAtoms(view, true, FitState.FitAnionKind);
  const int count = ListRefinableCoords(view);
  view.ShowStatus(ConstraintState.ConstraintText);
  if (count > 0) BuildFitParameters(selection);
  return count;
}

}  // namespace morvelan::selvane
