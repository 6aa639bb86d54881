// Structure comparison.
#include "suite/selvane/compare_structures.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/selvane/main_form.h"
#include "suite/selvane/open_save.h"
#include "suite/structure/cell_metric.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/space_group_files.h"
#include "suite/structure/vzd_record.h"

namespace morvelan::selvane {

namespace {

// Finds, for each independent atom of the structure in slot 0 (S1), the nearest atom of a second
// structure (S2) and reports how far apart they are. CompareStructures loads S2 into a temporary
// slot and generates its atoms, which CompareWith needs before it can measure anything.
// CompareWith collects one Match per atom of S1, then prints the distances, their weighted
// average, the difference vectors and a copy of S1 in the atom order of S2. The search moves the
// window of S1's shared generated atoms and sets it back to the home cell after each image.
struct Match {
  double Dist = -1;
  int Atom = 0, Oper = 0;
  std::array<int, 3> Cell{};
  Vec3 Diff{};
};

double Squared(const Vec3& v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

std::string NameOnly(const tvzd& v) {
  const std::string f = v.FileName.str();
  return FileNameOnly(f) + ExtractFileExt(f);
}

}  // namespace

void CompareWith(TSelvaneView& view, const tvzd& s2, const tvzdgen& g2, int mode) {
  const tvzd& s1 = vzdp[0];
  tvzdgen& g1 = vzdgen();
  // Without the same symmetry the independent atoms and their images don't correspond, so nothing
  // is measured.
  if (!SameSymmetry(s1, s2)) {
    AddMessage(FormatText("Different space group: %s <> %s", s1.SpaceGroup.str(), s2.SpaceGroup.str()));
    AddMessage("Cannot compare");
    return;
  }
  const int nops = s1.SymOpCount, nops2 = s2.SymOpCount;
  std::vector<Match> m(static_cast<size_t>(s1.AtomCount) + 1);
  for (int i = 1; i <= s1.AtomCount; ++i) {
    // Atoms with a non-zero SiteLink are left out on both sides, here and in the lists below.
    if (s1.SiteLink[i] != 0) continue;
    view.ShowStatus(FormatText("Comparing %d of %d", i, s1.AtomCount));
    ProcessMessages();
    Match& best = m[static_cast<size_t>(i)];
    for (int j = 1; j <= s2.AtomCount; ++j) {
      if (s2.SiteLink[j] != 0) continue;
      // Mode 1 pairs only atoms with the same atomic number regardless of sign, mode 2 only those
      // with the same index; other modes let any atom match. The choice isn't exclusive, so two
      // atoms of S1 may find the same atom of S2.
      if (mode == 1 && std::abs(s1.AtomicNumber[i]) != std::abs(s2.AtomicNumber[j])) continue;
      if (mode == 2 && j != i) continue;
      const Vec3& target = g2.GenCart[PairIndex(nops2, j, 1)];
      for (int k = 1; k <= nops; ++k) {
        const int p = PairIndex(nops, i, k);
        // Images marked as duplicates are passed over, as they would only repeat a distance.
        if (g1.GenDup[p] != 0) continue;
        // Reads the image position afresh at each call, because SetGeneratedWindow changes it in
        // place.
        auto diff = [&] {
          const Vec3& c = g1.GenCart[p];
          return Vec3{c[0] - target[0], c[1] - target[1], c[2] - target[2]};
        };
        Vec3 v = diff();
        double q = Squared(v);
        std::array<int, 3> cell{};
        for (int tx = -1; tx <= 1; ++tx)
          for (int ty = -1; ty <= 1; ++ty)
            for (int tz = -1; tz <= 1; ++tz) {
              SetGeneratedWindow(s1, g1, tx, ty, tz);
              const Vec3 w = diff();
              // Squared distances suffice for the comparison. The strict test keeps the home cell
              // when a shifted image is equally near.
              if (Squared(w) < q) v = w, q = Squared(w), cell = {tx, ty, tz};
            }
        // The next image starts its search from the home cell, so the window has to be back there.
        SetGeneratedWindow(s1, g1, 0, 0, 0);
        const double d = std::sqrt(q);
        if (best.Dist < 0 || best.Dist > d) best = Match{d, j, k, cell, v};
      }
    }
  }
  double sum = 0, weight = 0;
  for (int i = 1; i <= s1.AtomCount; ++i) {
    const Match& a = m[static_cast<size_t>(i)];
    // Weights each distance by the multiplicity of the site: 0.1 A on a 4-fold site and 0.4 A on
    // an 8-fold one average to 3.6 / 12 = 0.3 A. Atoms without a match carry -1 and stay out.
    if (s1.SiteLink[i] == 0 && a.Dist > 0) sum += s1.Multiplicity[i] * a.Dist, weight += s1.Multiplicity[i];
  }
  view.BeginOutput();
  view.AddOutputLine(FormatText("%s,eq - %s", NameOnly(s1), NameOnly(s2)));
  for (int i = 1; i <= s1.AtomCount; ++i) {
    if (s1.SiteLink[i] != 0) continue;
    const Match& a = m[static_cast<size_t>(i)];
    if (a.Dist >= 0)
      view.AddOutputLine(FormatText("%2d:%s,%d - %2d:%s: Diff=%9.5f A  [%2d%2d%2d]", i, s1.Label[i].str(), a.Oper, a.Atom,
                                    s2.Label[a.Atom].str(), a.Dist, a.Cell[0], a.Cell[1], a.Cell[2]));
    else
      view.AddOutputLine(FormatText("%2d:%s,%s - %s: not found ", i, s1.Label[i].str(), "x", "xxxx"));
  }
  view.AddOutputLine(FormatText("Average Diff=%9.5f A", weight > 0 ? sum / weight : 0.0));
  // The inverse of OrthoMatrix takes the Cartesian differences back to fractions of S1's cell for
  // the second of the two tables.
  const Mat3 toFrac = InvertMatrix3(s1.OrthoMatrix);
  for (bool fractional : {false, true}) {
    view.AddOutputLine(FormatText(fractional ? "Fractional %6s  %9s  %9s" : "Absolute   %6s  %9s  %9s", "diff,x",
                                  "diff,y", "diff,z"));
    for (int i = 1; i <= s1.AtomCount; ++i) {
      const Match& a = m[static_cast<size_t>(i)];
      if (s1.SiteLink[i] != 0 || a.Dist < 0) continue;
      const Vec3 d = fractional ? MatVec3(toFrac, a.Diff) : a.Diff;
      view.AddOutputLine(FormatText(fractional ? "%2d:%s  %9.5f  %9.5f  %9.5f" : "%2d:%s  %9.5f  %9.5f  %9.5f A", i,
                                    s1.Label[i].str(), d[0], d[1], d[2]));
    }
  }
  // The aligned copy: S1 in S2's atom order.
  VzdSlot copy;
  tvzd& t = copy.Record();
  // Starting from a full copy of S1 means that places no match fills still hold S1's own atoms.
  CopyVzd(t, s1);
  for (int i = 1; i <= s1.AtomCount; ++i) {
    const Match& a = m[static_cast<size_t>(i)];
    if (s1.SiteLink[i] != 0 || a.Dist < 0) continue;
    // A matched atom of S2 beyond the copy's atoms has no place in it.
    if (a.Atom < 1 || a.Atom > t.AtomCount) continue;
    // The atom goes to the index of its partner: if atom 2 of S1 matched atom 5 of S2, it is
    // written to place 5, at the symmetry image that was nearest.
    const int n = a.Atom;
    t.Xyz[n] = g1.GenFrac[PairIndex(nops, i, a.Oper)];
    t.XyzEsd[n] = s1.XyzEsd[i];
    t.Occupancy[n] = s1.Occupancy[i];
    t.OccupancyEsd[n] = s1.OccupancyEsd[i];
    t.Biso[n] = s1.Biso[i];
    t.BisoEsd[n] = s1.BisoEsd[i];
    t.Label[n] = s1.Label[i];
    t.Charge[n] = s1.Charge[i];
  }
  view.AddOutputLine("");
  view.AddOutputLine(t.Title.str());
  view.AddOutputLine(FormatText("%8.6f %8.6f %8.6f %5.3f %5.3f %5.3f", t.CellLen[0], t.CellLen[1], t.CellLen[2],
                                t.CellAng[0], t.CellAng[1], t.CellAng[2]));
  view.AddOutputLine(FormatText("%s     %5.3f", DelBlanks(t.SpaceGroup.str()), -t.FormulaUnits));
  for (int n = 1; n <= t.AtomCount; ++n)
    view.AddOutputLine(FormatText("%4s %8.6f %8.6f %8.6f %5.3f", t.Label[n].str(), t.Xyz[n][0], t.Xyz[n][1],
                                  t.Xyz[n][2], t.Occupancy[n]));
}

void CompareStructures(TSelvaneView& view, int mode) {
  VzdSlot second;
  tvzd& s2 = second.Record();
  if (OpenStructureDialog(view, s2) >= 2 || s2.AtomCount <= 0) return;
  // CompareWith reads Cartesian positions of S2 that exist only after this step, so a failure here
  // ends the comparison.
  if (!GenerateNeighbours(s2, VzdGen(second.Index()))) return;
  // The structure on screen is checked against its lattice, as after a change.
  for (const std::string& line : GroupLatticeMismatchLines(vzdp[0])) AddMessage(line);
  CompareWith(view, s2, VzdGen(second.Index()), mode);
}

}  // namespace morvelan::selvane
