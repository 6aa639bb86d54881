// Haspind's bond-distance and angle table: for every listed structure the
// distances (and angles) around its central atoms up to the limit, equal
// bonds of one structure gathered into one value with a count per formula
// unit, one row per structure and one column group per distinct bond.
#include <cmath>
#include <cstdlib>

#include "suite/batch/haspind/haspind.h"
#include "suite/common/file_io.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/bond_valence.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/vze_file.h"

namespace haspind {

using namespace morvelan;

namespace {

const char Tab = '\t';
constexpr int OxygenTable = 1;

// One bond or angle row: its name and, per structure column, value, esd and
// count per formula unit (single precision, as the tables keep them).
struct TableRow {
  std::string Name;
  std::vector<float> Value, Esd, Count;
  TableRow(const std::string& name) : Name(name), Value(MaxColumns), Esd(MaxColumns), Count(MaxColumns) {}
};

struct Column {
  std::string RowName, Symbol;
  int BlankLine = 0;
};

struct DistanceTables {
  std::vector<TableRow> Bonds, Angles;
  std::vector<Column> Columns;
};

std::string ShortLabel(const tvzd& v, int atom) { return DelBlanks(Copy(v.Label[atom].str(), 1, 4)); }

// Stores a value into the lowest row of that name still empty in column k,
// or into a new row while fewer than `maxRows` exist.
void StoreValue(std::vector<TableRow>& rows, size_t maxRows, const std::string& name, size_t k, double value,
                double esd, double count) {
  TableRow* row = nullptr;
  for (TableRow& r : rows)
    if (r.Name == name && r.Count[k] == 0) {
      row = &r;
      break;
    }
  if (!row) {
    if (rows.size() >= maxRows) return;
    rows.emplace_back(name);
    row = &rows.back();
  }
  row->Value[k] = static_cast<float>(value);
  row->Esd[k] = static_cast<float>(esd);
  row->Count[k] = static_cast<float>(count);
}

void CollectStructure(DistanceTables& t, int entry) {
  HaspindStateType& h = Haspind;
  tvzd& v = vzdp[0];
  tvzdgen& g = VzdGen(0);
  const size_t k = t.Columns.size() - 1;
  if (h.OptionFlags.SaveVze)
    for (int a = 1; a <= v.AtomCount; ++a) {
      int valence = 0;
      v.Bvs[a] = CalcBvs(v, g, a, OxygenTable, valence);
    }
  const double z = std::fabs(v.FormulaUnits) > 0 ? std::fabs(v.FormulaUnits) : 1.0;
  const DistanceStateType& s = DistanceState;
  for (int c = 1; c <= v.AtomCount; ++c) {
    if (v.SiteLink[c] != 0) continue;
    if (h.CentralAtomMode == 1 && v.Charge[c] < 0) continue;
    if (h.CentralAtomMode == 2 && v.Charge[c] > 0) continue;
    int status = 0;
    CellWindow window{};
    CalcDistances(v, g, c, 1, h.DistanceLimit, false, h.NeighbourSignFilter, h.OptionFlags.Angles, status, true,
                  window, 0);
    const double perUnit = v.Multiplicity[c] / z;
    int q = 1;
    for (int e = 1; e <= s.DistCount; ++e) {
      const TDistEntry& d = s.DistList[e];
      if (h.CentralAtomMode == 0 && d.Neighbour < c) continue;
      if (SameDistanceAsNext(e)) {
        ++q;
        continue;
      }
      const std::string name = FormatText("%s-%s", ShortLabel(v, c), ShortLabel(v, d.Neighbour));
      StoreValue(t.Bonds, MaxBondNames, name, k, d.Dist, d.DistEsd, perUnit * q);
      q = 1;
    }
    if (!h.OptionFlags.Angles) continue;
    q = 1;
    for (int e = 1; e <= s.AngleCount; ++e) {
      if (SameAngleAsNext(e)) {
        ++q;
        continue;
      }
      const TAngleEntry& a = s.AngleList[e];
      const std::string name = FormatText("%s-%s-%s", ShortLabel(v, s.DistList[a.Dist1].Neighbour),
                                          ShortLabel(v, c), ShortLabel(v, s.DistList[a.Dist2].Neighbour));
      StoreValue(t.Angles, MaxAngleNames, name, k, a.Angle, a.AngleEsd, perUnit * q);
      q = 1;
    }
  }
  Column& col = t.Columns.back();
  col.RowName = RowName(entry);
  col.Symbol = DelBlanks(v.SpaceGroup.str());
  col.BlankLine = h.ListEntries[static_cast<size_t>(entry - 1)].BlankLine;
}

// Later rows of a name already used get a "+" per earlier equal name.
void MakeNamesUnique(std::vector<TableRow>& rows, size_t width) {
  for (size_t r = 1; r < rows.size(); ++r)
    for (size_t j = 0; j < r; ++j)
      if (rows[j].Name == rows[r].Name && rows[r].Name.size() < width) rows[r].Name += "+";
}

void AddGroupTitles(std::string& line, const std::vector<TableRow>& rows, const char* kind) {
  for (const TableRow& r : rows) {
    if (!IsSelected(r.Name)) continue;
    const std::string t = FormatText("%s,%s", kind, r.Name);
    line += Tab + ("v" + t);
    if (Haspind.OptionFlags.EsdDistance) line += Tab + ("e" + t);
    line += Tab + ("n" + t);
  }
}

void AddGroupCells(std::string& line, const std::vector<TableRow>& rows, size_t k, int width, int decimals) {
  const bool esd = Haspind.OptionFlags.EsdDistance;
  for (const TableRow& r : rows) {
    if (!IsSelected(r.Name)) continue;
    if (r.Count[k] > 0) {
      line += Tab + FixedText(r.Value[k], width, decimals);
      if (esd) line += Tab + FixedText(r.Esd[k], width, decimals);
    } else {
      line += std::string(esd ? 2 : 1, Tab);
    }
    line += Tab + FixedText(r.Count[k], 4, 2);
  }
}

bool WriteDistanceTable(DistanceTables& t, const std::string& fileName) {
  HaspindStateType& h = Haspind;
  TableFile f;
  if (!f.Open(fileName)) return false;
  f.Line(FormatText("DstLot[%s Lim=%4.2f] %s", h.OptionText, h.DistanceLimit, TableDateTime()));
  MakeNamesUnique(t.Bonds, 20);
  MakeNamesUnique(t.Angles, 30);
  std::string head = "file";
  AddGroupTitles(head, t.Bonds, "bd");
  AddGroupTitles(head, t.Angles, "ba");
  f.Line(head + Tab + "SGRdst");
  for (size_t k = 0; k < t.Columns.size(); ++k) {
    std::string line = t.Columns[k].RowName;
    AddGroupCells(line, t.Bonds, k, 7, 5);
    AddGroupCells(line, t.Angles, k, 5, 3);
    f.Line(line + Tab + t.Columns[k].Symbol);
    if (t.Columns[k].BlankLine == 1) f.Line("");
  }
  if (!f.Close()) return false;
  h.SavedList += fileName + " ";
  if (h.SelectAllBonds) {
    std::string names;
    for (const std::vector<TableRow>* rows : {&t.Bonds, &t.Angles})
      for (const TableRow& r : *rows) names += (names.empty() ? "" : " ") + r.Name;
    Say(names);
    Say(FormatText("Distances=%d  Angles=%d", static_cast<int>(t.Bonds.size()), static_cast<int>(t.Angles.size())));
    Say("");
  }
  return true;
}

}  // namespace

void ReadBondSelection(const std::string& file) {
  HaspindStateType& h = Haspind;
  SelectionNames.clear();
  TextFile f;
  if (!FileExists(file) || f.Open(file) != 0) {
    Say("Cannot open " + file);
    h.SelectAllBonds = true;
    return;
  }
  std::string shown;
  while (!f.Eof() && static_cast<int>(SelectionNames.size()) < MaxSelectionNames) {
    std::string line = CompactSpaces(f.ReadLine()), name;
    if (line.empty()) continue;
    CutHead(line, name, ' ');
    int mode = 0;
    if (StrToIntOk(line, mode)) mode = std::abs(mode);
    else mode = 0;
    SelectionNames.push_back({name, mode});
    shown += (shown.empty() ? "" : " ") + name;
  }
  Say(file + ": " + shown);
}

bool IsSelected(const std::string& rowName) {
  if (Haspind.SelectAllBonds) return true;
  std::string plain = rowName;
  DeleteChars(plain, "+");
  for (const SelectionName& s : SelectionNames)
    if (s.Name == (s.Mode == 0 ? plain : rowName)) return true;
  return false;
}

bool BuildDistanceTable() {
  HaspindStateType& h = Haspind;
  Say("=====> DSTLOT - bond distances and angles");
  auto t = std::make_unique<DistanceTables>();
  SelectionNames.clear();
  if (!h.SelectionFile.empty()) ReadBondSelection(h.SelectionFile);
  const std::string fileName = PhaseTableName("dstlot");
  const int count = static_cast<int>(h.ListEntries.size());
  for (int i = 1; i <= count; ++i) {
    const ListEntry& e = h.ListEntries[static_cast<size_t>(i - 1)];
    const int kind = ListedKind(e.Path);
    int phase = h.RequestedPhase;
    LoadListedStructure(e.Path, kind, phase);
    if (phase == h.RequestedPhase && static_cast<int>(t->Columns.size()) < MaxColumns) {
      t->Columns.emplace_back();
      CollectStructure(*t, i);
      // A structure read from a .vze is already one: it is not written over
      // its own input; a .vzd is not converted.
      if (h.OptionFlags.SaveVze && kind != 8 && kind != 1)
        if (!SaveVze(ChangeFileExt(e.Path, ".vze"), vzdp[0], -1))
          Say("Cannot save " + ChangeFileExt(e.Path, ".vze"));
    } else if (e.BlankLine == 1 && !t->Columns.empty()) {
      t->Columns.back().BlankLine = 1;
    }
    SayEntryLine(i, phase);
  }
  return WriteDistanceTable(*t, fileName);
}

}  // namespace haspind
