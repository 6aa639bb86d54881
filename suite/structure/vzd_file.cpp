// The .vzd structure file.
#include "suite/structure/vzd_file.h"

#include <cmath>
#include <unordered_map>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/structure_chemistry.h"
#include "suite/structure/vze_file.h"

namespace morvelan {

namespace {

// The next blank-separated number of a list into x; false (x untouched)
// when the list has ended.
bool NextReal(std::string& rest, double& x) {
  if (rest.empty()) return false;
  std::string field;
  CutHead(rest, field, ' ');
  StrToRealOk(field, x);
  return true;
}

}  // namespace

int ReadVzd(std::string& fileName, tvzd& v) {
  fileName = WithDefaultExtension(fileName, ".vzd");
  TextFile f;
  if (!FileExists(fileName) || f.Open(fileName) != 0) return 2;
  ClearVzd(v);
  v.FileName = fileName;
  v.Title = CompactSpaces(f.ReadLine());
  std::string field;
  for (size_t i = 0; i < 3; ++i) {
    std::string line = PrepareNumberList(f.ReadLine());
    v.CellAng[i] = 90;
    NextReal(line, v.CellLen[i]) && NextReal(line, v.CellLenEsd[i]) && NextReal(line, v.CellAng[i]) &&
        NextReal(line, v.CellAngEsd[i]);
  }
  v.SpaceGroup = CutUtf8(f.ReadLine(), 100);
  std::string line = PrepareNumberList(f.ReadLine());
  CutHead(line, field, ' ');
  int count = 0;
  StrToIntOk(field, count);
  CutHead(line, field, ' ');
  double z = 0;
  StrToRealOk(field, z);
  v.FormulaUnits = z != 0 ? z : -1;
  if (count > MaxAtoms || count < 0) {
    AddMessage(count > MaxAtoms ? FormatText("Too many atoms, maximum is %d", MaxAtoms)
                                : FormatText("Number of atoms: %d => %d", count, 0));
    v.AtomCount = 0;
    return 2;
  }
  int read = 0;
  while (read < count) {
    line = f.ReadLine();
    if (line.empty() && f.Eof()) break;
    const int i = ++read;
    std::string rest = CompactSpaces(StripControlChars(line));
    CutHead(rest, field, ' ');
    v.Label[i] = field.substr(0, 4);
    rest = CleanNumberText(rest);
    for (size_t k = 0; k < 3; ++k) NextReal(rest, v.Xyz[i][k]);
    NextReal(rest, v.Biso[i]);
    if (!NextReal(rest, v.FormulaUnits > 0 ? v.SiteOcc[i] : v.Occupancy[i])) v.Occupancy[i] = 1;
    NextReal(rest, v.Charge[i]);
    if (!rest.empty()) {
      CutHead(rest, field, ' ');
      if (IsStoredWyckoff(field)) v.Wyckoff[i] = field.substr(0, 4);
    }
  }
  if (read < count) AddMessage(FormatText("Number of atoms: %d => %d", count, read));
  v.AtomCount = read;
  std::unordered_map<std::string, int> atomOfLabel;  // the last atom of a label wins
  for (int i = 1; i <= v.AtomCount; ++i) atomOfLabel[v.Label[i].str()] = i;
  while (!f.Eof()) {
    line = CompactSpaces(StripControlChars(f.ReadLine()));
    if (line.empty()) continue;
    CutHead(line, field, ' ');
    auto found = atomOfLabel.find(field);
    if (found == atomOfLabel.end()) continue;
    const int atom = found->second;
    line = PrepareNumberList(line);
    for (size_t k = 0; k < 3; ++k) NextReal(line, v.XyzEsd[atom][k]);
    NextReal(line, v.BisoEsd[atom]);
    NextReal(line, v.FormulaUnits > 0 ? v.SiteOccEsd[atom] : v.OccupancyEsd[atom]);
  }
  return 0;
}

bool SaveVzd(const std::string& fileNameText, tvzd& v, bool occupancyColumn) {
  const std::string fileName = WithDefaultExtension(fileNameText, ".vzd");
  PadLabels(v);
  StructureFileOut f;
  if (!f.Open(fileName)) return false;
  auto line = [&f](const std::string& s) { f.Line(s); };
  line(v.Title.str());
  for (size_t i = 0; i < 3; ++i)
    line(FormatText("%11.6f %9.6f %9.4f %7.4f", v.CellLen[i], v.CellLenEsd[i], v.CellAng[i], v.CellAngEsd[i]));
  line(v.SpaceGroup.str());
  const int64_t z = PascalRound(std::fabs(v.FormulaUnits));
  const std::string t = FormatText("%d %4d", v.AtomCount, occupancyColumn ? -z : z);
  const int width = occupancyColumn ? 7 : 9;
  line(FormatText("%s %*s %10s %10s %7s %*s %6s", t, 14 - static_cast<int>(t.size()), "x", "y", "z", "Biso", width,
                  "occup", "charge"));
  const char* occFormat = occupancyColumn ? "%s %7.4f" : "%s %9.6f";
  for (int i = 1; i <= v.AtomCount; ++i) {
    std::string s = v.Label[i].str();
    for (size_t k = 0; k < 3; ++k) s = FormatText("%s %10.6f", s, v.Xyz[i][k]);
    s = FormatText("%s %7.3f", s, v.Biso[i]);
    s = FormatText(occFormat, s, occupancyColumn ? v.Occupancy[i] : v.SiteOcc[i]);
    s = FormatText("%s %6.2f", s, v.Charge[i]);
    if (IsStoredWyckoff(v.Wyckoff[i].str())) s = FormatText("%s %5s", s, v.Wyckoff[i].str());
    line(s);
  }
  line("");
  for (int i = 1; i <= v.AtomCount; ++i) {
    const Vec3& e = v.XyzEsd[i];
    if (e[0] + e[1] + e[2] + v.BisoEsd[i] + v.SiteOccEsd[i] + v.OccupancyEsd[i] <= 0) continue;
    std::string s = v.Label[i].str();
    for (size_t k = 0; k < 3; ++k) s = FormatText("%s %10.6f", s, e[k]);
    s = FormatText("%s %7.3f", s, v.BisoEsd[i]);
    s = FormatText(occFormat, s, occupancyColumn ? v.OccupancyEsd[i] : v.SiteOccEsd[i]);
    line(s);
  }
  return f.Finish();
}

}  // namespace morvelan
