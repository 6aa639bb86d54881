// The neighbour table of ZORL_GEOMETRY_CALC: its sizing rule, allocation and
// release, and the short labels of the distance listings.
#include <algorithm>
#include <cmath>
#include <string>

#include "crystlib/geometry_calc/zorl_geometry_calc.h"
#include "runtime/text.h"

namespace zorl {

void Allocate_Coordination_Table(int32_t n, int32_t m, float dmax, int32_t& max_neighbours) {
  COORDINATION_TABLE_TYPE& t = Coordination_Table;
  Deallocate_Coordination_Table();
  n = std::max(n, 0);
  // The quotient and its cube in single precision, truncated.
  const float q = dmax / 0.4f;
  const int64_t by_volume = static_cast<int64_t>(q * q * q);
  max_neighbours = static_cast<int32_t>(std::max<int64_t>(static_cast<int64_t>(n) * m, by_volume));
  max_neighbours = std::max(max_neighbours, 0);
  t.Atoms_Count = n;
  t.Max_Neighbours = max_neighbours;
  t.Neighbour_Count.allocate(n);
  t.Neighbour_Atom.allocate(max_neighbours, n);
  t.Neighbour_Op.allocate(max_neighbours, n);
  t.Neighbour_Dist.allocate(max_neighbours, n);
  t.Neighbour_Sigma.allocate(max_neighbours, n);
  t.Neighbour_Shift.allocate(3, max_neighbours, n);
  t.Neighbour_Count.fill(0);
  t.Neighbour_Atom.fill(0);
  t.Neighbour_Op.fill(0);
  t.Neighbour_Dist.fill(0.0f);
  t.Neighbour_Sigma.fill(0.0f);
  t.Neighbour_Shift.fill(0.0f);
}

void Deallocate_Coordination_Table() {
  COORDINATION_TABLE_TYPE& t = Coordination_Table;
  t.Neighbour_Count.deallocate();
  t.Neighbour_Atom.deallocate();
  t.Neighbour_Op.deallocate();
  t.Neighbour_Dist.deallocate();
  t.Neighbour_Sigma.deallocate();
  t.Neighbour_Shift.deallocate();
  t.Atoms_Count = 0;
  t.Max_Neighbours = 0;
}

std::string Short_Label(std::string_view label) {
  const std::string six = rt::fit(label, 6);
  const int n = rt::len_trim(six);
  if (n == 1) return rt::fit("  " + six, 6);
  if (n >= 2 && n <= 5) return rt::fit(" " + six, 6);
  return six;
}

}  // namespace zorl
