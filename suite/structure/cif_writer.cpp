// The CIF writer.
#include "suite/structure/cif_writer.h"

#include <cmath>
#include <cstdlib>

#include "suite/common/file_io.h"
#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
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
  const std::string symbol =
      v.CrystalSystem == 'C' ? CubicGroupSymbol(v.GroupName.str()) : DelBlanks(v.GroupName.str());
  line("_symmetry_space_group_name_H-M '" + symbol + "'");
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
