// Picture bonds: collection and order; the window draws them (picture_dlg).
#include "suite/selvane/picture_bonds.h"

#include <algorithm>

#include "suite/common/unit_pom.h"
#include "suite/selvane/picture_model.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/vzd_record.h"

namespace morvelan::selvane {

void CalcBondList(const tvzd& v, TPictModel& m, double max) {
  PictBondsType& b = PictBonds;
  b.BondCount = 0;
  for (int i = 0; i <= MaxPictItems; ++i) m.ItemBonds[i] = 0;
  for (int a = m.AtomStart; a <= m.ItemCount - 1; ++a) {
    for (int i = a + 1; i <= m.ItemCount; ++i) {
      const int atomA = m.ItemKind[a], atomI = m.ItemKind[i];
      // Two cations or two anions give no bond while only cation-anion
      // bonds are wanted.
      const double q = v.Charge[atomA] * v.Charge[atomI] * Options.AmongAtoms;
      const double length = q > 0 ? 0 : Distance3(m.CartCentred[a], m.CartCentred[i]);
      if (!(Options.MinDistance < length && length <= max)) continue;
      if (b.BondCount == MaxPictBonds) return;
      TPictBond& bond = b.BondList[++b.BondCount];
      bond = TPictBond{a, i, length, 0, 0};
      if (v.SiteLink[atomI] == 0) ++m.ItemBonds[a];
      if (v.SiteLink[atomA] == 0) ++m.ItemBonds[i];
    }
  }
}

void SortBondList(int first, int last) {
  std::vector<TPictBond>& list = PictBonds.BondList;
  if (first < 1 || last > MaxPictBonds || first > last) return;
  for (int k = first; k <= last; ++k) list[k].Length = RoundDec(list[k].Length, 6);
  // Equal lengths keep their order, as a bubble sort that swaps only a
  // strictly longer bond before a shorter one.
  std::stable_sort(list.begin() + first, list.begin() + last + 1,
                   [](const TPictBond& x, const TPictBond& y) { return x.Length < y.Length; });
}

int32_t BondSeriesTag(int d, int e) { return std::min(d, e) * 38401 + std::max(d, e); }

std::string BondPairName(const tvzd& v, int d, int e) {
  std::string name = v.Label[d].str() + "-" + v.Label[e].str();
  DelBlanksInPlace(name);
  return name;
}

}  // namespace morvelan::selvane
