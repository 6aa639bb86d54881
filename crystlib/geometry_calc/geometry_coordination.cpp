// The neighbour table of ZORL_GEOMETRY_CALC: its sizing rule, allocation and
// release, and the short labels of the distance listings.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "crystlib/geometry_calc/geometry_neighbour_search.h"
#include "crystlib/geometry_calc/zorl_geometry_calc.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace zorl {

void Allocate_Coordination_Table(int32_t n, int32_t m, float dmax, int32_t& max_neighbours) {
  COORDINATION_TABLE_TYPE& t = Coordination_Table;
  Deallocate_Coordination_Table();
  max_neighbours = 0;
  n = std::max(n, 0);
  // Counted in double, since a large limit or a large group overflows 32 bits.
  const double wanted = geometry_search::Neighbour_Room(n, m, dmax);
  // Six arrays of 4-byte entries, the shifts three per neighbour.
  const double bytes = wanted * static_cast<double>(n) * 4.0 * 8.0;
  auto fail = [&]() {
    Deallocate_Coordination_Table();
    max_neighbours = 0;
    Geom_Error_State.set(" => Not enough memory for the coordination table of " + std::to_string(n) + " atoms x " +
                         (wanted < 1.0e15 ? std::to_string(static_cast<int64_t>(wanted))
                                           : rt::trim(rt::write_string("(ES10.3)", wanted))) + " neighbours (" +
                         rt::trim(rt::write_string("(F12.1)", bytes / 1.0e9)) + " GB)");
  };
  if (!std::isfinite(dmax) || wanted > static_cast<double>(std::numeric_limits<int32_t>::max())) {
    fail();
    return;
  }
  const auto cap = static_cast<int32_t>(wanted);
  int stat = t.Neighbour_Count.allocate_stat({n});
  if (stat == 0) stat = t.Neighbour_Atom.allocate_stat({cap, n});
  if (stat == 0) stat = t.Neighbour_Op.allocate_stat({cap, n});
  if (stat == 0) stat = t.Neighbour_Dist.allocate_stat({cap, n});
  if (stat == 0) stat = t.Neighbour_Sigma.allocate_stat({cap, n});
  if (stat == 0) stat = t.Neighbour_Shift.allocate_stat({3, cap, n});
  if (stat != 0) {
    fail();
    return;
  }
  // allocate_stat value-initialises: every entry is 0.
  max_neighbours = cap;
  t.Atoms_Count = n;
  t.Max_Neighbours = cap;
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
