// Bonds of the structure picture: every pair of drawn atom positions whose
// distance lies in the "From".."To" window (optionally only between atoms of
// opposite charge), sorted by length, drawn per atom pair of the asymmetric
// unit as two half-arrows from the bond's midpoint.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace morvelan { struct tvzd; }

namespace morvelan::selvane {

struct TPictModel;

constexpr int MaxPictBonds = 5000;

struct TPictBond {
  int32_t Item1 = 0, Item2 = 0;  // picture items, Item1 the lower
  double Length = 0;             // Angstrom, rounded to 6 decimals before drawing
  int32_t Series = 0;            // its bond series
  int32_t Point = 0;             // its second half-arrow; the first is Point - 1
};

// Entries 1..BondCount of BondList (MaxPictBonds + 1 entries, 0 unused).
struct PictBondsType {
  std::vector<TPictBond> BondList = std::vector<TPictBond>(MaxPictBonds + 1);
  int32_t BondCount = 0;
  void reset() { *this = PictBondsType(); }
};
inline PictBondsType PictBonds;

// Collects the bonds up to max Angstrom above Options.MinDistance between
// the atom items of the picture (only cation-anion pairs with
// Options.AmongAtoms 1), counting in ItemBonds each item's bonds to atoms
// that are the first of their site. Stops at MaxPictBonds.
void CalcBondList(const tvzd& v, TPictModel& m, double max);
// Lengths of bonds first..last rounded to 6 decimals, then a stable
// ascending sort by length.
void SortBondList(int first, int last);
// The tag of the series of the atom pair d, e (either order).
int32_t BondSeriesTag(int d, int e);
// "Na1-Cl1": the two labels without blanks and tabs.
std::string BondPairName(const tvzd& v, int d, int e);

}  // namespace morvelan::selvane
