// The CIF writer.
#include "suite/structure/cif_writer.h"

#include <cmath>
#include <cstdlib>

#include "suite/common/file_io.h"
#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/space_group_files.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/vze_file.h"

namespace morvelan {

std::string CubicGroupSymbol(const std::string& symbol) {
  static const char* const table[] = {"Fd-3cS", "Fd-3c", "Fd-3mS", "Fd-3m", "Fd-3S", "Fd-3", "Fm-3c", "Fm-3m",
                                      "Fm-3",   "Ia-3d", "Ia-3",   "Im-3m", "Im-3",  "Pa-3", "Pm-3m", "Pm-3n",
                                      "Pm-3",   "Pn-3mS", "Pn-3m", "Pn-3nS", "Pn-3n", "Pn-3S", "Pn-3"};
  const std::string s = CutUtf8(DelBlanks(symbol), 100);
  // Compared without case: the formatted group name writes the setting
  // letter in lower case ("F d 3 ms").
  const std::string key = LowerCase(s);
  for (const char* entry : table) {
    std::string plain = entry;
    plain.erase(plain.find("-3"), 1);
    if (LowerCase(plain) == key) return entry;
  }
  return s;
}

std::string OperatorXyzText(const Op34& op) {
  std::string text;
  for (size_t r = 0; r < 3; ++r) {
    std::string row;
    for (size_t c = 0; c < 3; ++c) {
      const long k = std::lround(op[r][c]);
      if (k == 0) continue;
      if (k < 0) row += '-';
      else if (!row.empty()) row += '+';
      if (std::labs(k) != 1) row += std::to_string(std::labs(k)) + "*";
      row += static_cast<char>('x' + c);
    }
    // Translations of space groups are multiples of 1/24 (thirds, quarters,
    // sixths, eighths); the smallest such denominator that gives the value
    // to 1e-6 is written, else the decimal value.
    double t = op[r][3];
    t -= std::floor(t + 1e-9);
    if (t > 1e-6 && t < 1 - 1e-6) {
      std::string fraction;
      for (int d : {2, 3, 4, 6, 8, 12, 24}) {
        const long n = std::lround(t * d);
        if (std::fabs(t * d - static_cast<double>(n)) < 1e-6) {
          fraction = std::to_string(n) + "/" + std::to_string(d);
          break;
        }
      }
      row += "+" + (fraction.empty() ? FormatText("%1.6f", t) : fraction);
    }
    if (row.empty()) row = "0";
    text += (r ? "," : "") + row;
  }
  return text;
}

namespace {

// The Hermann-Mauguin symbol with its setting mark as a CIF reader takes it
// (F d -3 m :1, I 41/a m d :2, R -3 m :R) and the Hall symbol: from the
// listing the operators came from, else from the symbol itself, its origin
// or axes letter turned into the mark (Fd-3mS -> Fd-3m:1) and no Hall
// symbol.
void GroupSymbols(const tvzd& v, std::string& hm, std::string& hall) {
  hall.clear();
  const std::string listing = SpgFileMatchesGroup(v) ? SpgFilePath(v) : std::string();
  TextFile f;
  if (!listing.empty() && f.Open(listing) == 0) {
    hm.clear();
    for (int n = 0; n < 12 && !f.Eof(); ++n) {
      const std::string line = f.ReadLine();
      auto after = [&line](const char* tag) { return CompactSpaces(line.substr(std::string(tag).size())); };
      if (StartsWith(line, "Hermann-Mauguin symbol:")) hm = after("Hermann-Mauguin symbol:");
      if (StartsWith(line, "Hall symbol:")) hall = after("Hall symbol:");
    }
    f.Close();
    if (!hm.empty()) return;
  }
  hm = v.CrystalSystem == 'C' ? CubicGroupSymbol(v.GroupName.str()) : DelBlanks(v.GroupName.str());
  const char letter = hm.size() > 2 ? hm.back() : '\0';
  if (letter == 'S' || letter == 's') hm = hm.substr(0, hm.size() - 1) + ":1";
  else if ((letter == 'R' || letter == 'r') && hm[0] == 'R') hm = hm.substr(0, hm.size() - 1) + ":R";
}

}  // namespace

bool SaveCif(const std::string& fileNameText, const tvzd& v, int decimalsMode) {
  const std::string fileName = WithDefaultExtension(fileNameText, ".cif");
  StructureFileOut f;
  if (!f.Open(fileName)) return false;
  auto line = [&f](const std::string& s) { f.Line(s); };
  const int esd = Options.VzeEsd;
  line("data_" + DelBlanks(FileNameOnly(fileName)));
  const char* cellItems[] = {"_cell_length_a     %s", "_cell_length_b     %s", "_cell_length_c     %s",
                             "_cell_angle_alpha  %s", "_cell_angle_beta   %s", "_cell_angle_gamma  %s"};
  for (size_t k = 0; k < 3; ++k)
    line(FormatText(cellItems[k], FormatValueEsd((esd + 8) * decimalsMode, 0, v.CellLen[k], v.CellLenEsd[k])));
  for (size_t k = 0; k < 3; ++k)
    line(FormatText(cellItems[k + 3], FormatValueEsd((esd + 4) * decimalsMode, 0, v.CellAng[k], v.CellAngEsd[k])));
  line("_cell_formula_units_Z          " + FormatText("%2.0f", std::fabs(v.FormulaUnits)));
  // The symbol with its origin or axes mark, the Hall symbol and the
  // operators: a symbol alone (Fd-3mS) is read by no other program, and
  // without its mark it names the other origin, which doubles the atoms.
  std::string symbol, hall;
  GroupSymbols(v, symbol, hall);
  line("_symmetry_space_group_name_H-M '" + symbol + "'");
  if (!hall.empty()) line("_symmetry_space_group_name_Hall '" + hall + "'");
  if (v.GroupNumber > 0) line(FormatText("_symmetry_Int_Tables_number %d", v.GroupNumber));
  if (v.SymOpCount > 0) {
    line("loop_");
    line("_symmetry_equiv_pos_as_xyz");
    for (int n = 1; n <= v.SymOpCount; ++n) line("'" + OperatorXyzText(v.SymOp[n]) + "'");
  }
  for (const char* item : {"loop_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x",
                           "_atom_site_fract_y", "_atom_site_fract_z", "_atom_site_occupancy",
                           "_atom_site_B_iso_or_equiv"})
    line(item);
  for (int i = 1; i <= v.AtomCount; ++i) {
    const int z = std::abs(v.AtomicNumber[i]);
    std::string s = FormatText("%s %3s", v.Label[i].str(), ElementSymbolTable[static_cast<size_t>(z <= 104 ? z : 0)]);
    for (size_t k = 0; k < 3; ++k)
      s += " " + PadRight(FormatValueEsd((esd + 8) * decimalsMode, 0, v.Xyz[i][k], v.XyzEsd[i][k]), 14);
    s += " " + PadRight(FormatValueEsd((esd + 4) * decimalsMode, 0, v.Occupancy[i], v.OccupancyEsd[i]), 10);
    s += "   " + PadRight(FormatValueEsd((esd + 3) * decimalsMode, 0, v.Biso[i], v.BisoEsd[i]), 9);
    line(s);
  }
  line("");
  return f.Finish();
}

}  // namespace morvelan
