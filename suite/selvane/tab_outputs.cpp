// Tab-separated structure outputs and the P1 WIEN2k file.
#include "suite/selvane/tab_outputs.h"

#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/selvane/cell_commands.h"
#include "suite/selvane/structure_edits.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/vze_file.h"
#include "suite/structure/vzd_record.h"
#include "suite/structure/wien2k_struct.h"

namespace morvelan::selvane {

namespace {

// Writes the structure in slot 0 as tab-separated lines to the output pane, and saves its P1
// expansion as a WIEN2k file. The plain and P1 tables start with OutputCellTab, which begins the
// output, and then append atom lines; the table with uncertainties writes its own head. The P1
// tables read the generated positions in vzdgen, which must belong to slot 0. Each command returns
// before any output when there are no atoms, and only the save changes slot 0.
const std::string kTab = "\t";

std::string FileNameWithoutFolder(const tvzd& v) {
  const std::string f = v.FileName.str();
  return FileNameOnly(f) + ExtractFileExt(f);
}

void TabCopyP1(TSelvaneView& view, bool cartesian) {
  const tvzd& v = vzdp[0];
  if (v.AtomCount <= 0) return;
  OutputCellTab(view);
  const tvzdgen& g = vzdgen();
  const int nops = v.SymOpCount;
  for (int i = 1; i <= v.AtomCount; ++i)
    for (int j = 1; j <= nops; ++j) {
      const int p = PairIndex(nops, i, j);
      // A nonzero entry marks a position that coincides with another, so each site is written
      // once. The number after the label is the operator's, not a running count, and can therefore
      // have gaps, as in Fe1,1 followed by Fe1,3.
      if (g.GenDup[p] != 0) continue;
      const Vec3& x = cartesian ? g.GenCart[p] : g.GenFrac[p];
      std::string line = DelBlanks(FormatText("%s,%d", v.Label[i].str(), j));
      for (size_t k = 0; k < 3; ++k) line += FormatText("%s%8.6f", kTab, x[k]);
      view.AddOutputLine(line);
    }
}

}  // namespace

// Begins the output itself, so callers add their lines after it and must not begin again. It has
// no check for atoms; the callers make it first.
void OutputCellTab(TSelvaneView& view) {
  const tvzd& v = vzdp[0];
  view.BeginOutput();
  view.AddOutputLine(FileNameWithoutFolder(v));
  view.AddOutputLine(v.Title.str());
  view.AddOutputLine(FormatText("%7.5f", v.CellLen[0]) + FormatText("%s%7.5f", kTab, v.CellLen[1]) +
                     FormatText("%s%7.5f", kTab, v.CellLen[2]));
  view.AddOutputLine(FormatText("%5.3f", v.CellAng[0]) + FormatText("%s%5.3f", kTab, v.CellAng[1]) +
                     FormatText("%s%5.3f", kTab, v.CellAng[2]));
}

void TabCopyStructure(TSelvaneView& view) {
  const tvzd& v = vzdp[0];
  if (v.AtomCount <= 0) return;
  OutputCellTab(view);
  for (int i = 1; i <= v.AtomCount; ++i) {
    std::string line = DelBlanks(v.Label[i].str());
    for (size_t k = 0; k < 3; ++k) line += FormatText("%s%8.6f", kTab, v.Xyz[i][k]);
    view.AddOutputLine(line);
  }
}

// The sign of mode travels in the decimals argument: a setting of 4 is passed as 4 for mode 1 and
// as -4 for mode -1.
void TabCopyStructureEsd(TSelvaneView& view, int mode) {
  const tvzd& v = vzdp[0];
  if (v.AtomCount <= 0) return;
  const TOptions& o = Options;
  view.BeginOutput();
  view.AddOutputLine(FileNameWithoutFolder(v));
  view.AddOutputLine(v.Title.str());
  view.AddOutputLine(v.GroupShortName.str());
  view.AddOutputLine(FormatText("%s %s%s %s%s %s%s %s%s %s%s", "a", kTab, "b", kTab, "c", kTab, "alpha", kTab, "beta",
                                kTab, "gamma"));
  std::string cell;
  for (size_t k = 0; k < 3; ++k)
    cell = FormatText("%s%s %s", cell, FormatValueEsd(mode * o.DecLattParameters, 1, v.CellLen[k], v.CellLenEsd[k]), kTab);
  for (size_t k = 0; k < 3; ++k)
    cell = FormatText("%s%s %s", cell, FormatValueEsd(mode * o.DecLattAngles, 1, v.CellAng[k], v.CellAngEsd[k]), kTab);
  view.AddOutputLine(cell);
  view.AddOutputLine(FormatText("%s%s %s%s %s%s %s%s %s%s %s%s %s", "x", kTab, "y", kTab, "z", kTab, "occ.", kTab,
                                "Biso", kTab, "charge", kTab, "Wyckoff"));
  for (int i = 1; i <= v.AtomCount; ++i) {
    std::string line = DelBlanks(v.Label[i].str());
    // Puts the tab before each value, so the label stays in the first column and the line has no
    // trailing tab before the Wyckoff letter is added.
    auto add = [&line](const std::string& value) { line = FormatText("%s%s %s", line, kTab, value); };
    for (size_t k = 0; k < 3; ++k) add(FormatValueEsd(mode * o.DecCoordination, 1, v.Xyz[i][k], v.XyzEsd[i][k]));
    add(FormatValueEsd(mode * o.DecOccupation, 1, v.Occupancy[i], v.OccupancyEsd[i]));
    add(FormatValueEsd(mode * o.DecBiso, 1, v.Biso[i], v.BisoEsd[i]));
    // The charge is passed with an uncertainty of 0, unlike the other columns, which pass their
    // stored one.
    add(FormatValueEsd(mode * o.DecCharge, 1, v.Charge[i], 0));
    view.AddOutputLine(line + kTab + " " + v.Wyckoff[i].str());
  }
}

void TabCopyP1Fractional(TSelvaneView& view) { TabCopyP1(view, false); }
void TabCopyP1Absolute(TSelvaneView& view) { TabCopyP1(view, true); }

// Works on slot 0 in place and does not restore it, so the structure stays expanded and relabelled
// even if writing fails. The expansion has to come first, because the relabelling and the writer
// both take their atoms from the slot.
void SaveP1Struct(TSelvaneView& view) {
  if (vzdp[0].AtomCount <= 0) return;
  TransformToP1(view);
  DemarkAtomLabels(vzdp[0]);
  tvzd& v = vzdp[0];
  // Removing the old extension first gives NaCl_P1.struct from NaCl.struct rather than a name with
  // two extensions.
  const std::string name = FormatText("%s_P1.struct", ChangeFileExt(v.FileName.str(), ""));
  // The pane lists the file only when it was written; the writer names a
  // failure in the messages.
  if (SaveStruct(name, v, vzdgen(), Options)) view.AddOutputLine(name);
}

}  // namespace morvelan::selvane
