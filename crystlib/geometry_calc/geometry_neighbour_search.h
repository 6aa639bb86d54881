// The one neighbour search of ZORL_GEOMETRY_CALC, shared by every routine
// that finds the neighbours of an atom (the distance listings, the
// restraints template run, the unit-cell search and the silent table fills):
// translation margins, operator images, lattice translations, the centring
// loop, the plane test, the duplicate test against the pair list and the
// distance test. Each routine only chooses its margins, operators and
// centring vectors, how a distance is formed and what it does with an image.
// Internal to the module.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "crystlib/geometry_calc/zorl_geometry_calc.h"

namespace zorl::geometry_search {

// Translation margins N_q = nint(dmax / L_q + c), L_q the cell lengths; a
// quotient beyond the int32 range (a limit no search could cover) saturates.
std::array<int32_t, 3> Rounded_Margins(float dmax, const CELL_TYPE& cell, float c);
// N_q = trunc(dmax / L_q) + 1, the margins of the silent table fills.
std::array<int32_t, 3> Truncated_Margins(float dmax, const CELL_TYPE& cell);

// The central position and the accepted images of the current partner atom.
// Two entries are the same position when the sum of their coordinate
// differences is at most 0.001. Past a few entries a grid of cells of 0.002
// (every coordinate difference of a duplicate lies within one cell) keeps the
// test from comparing with every entry, so a large distance limit costs a
// search linear in the images, not quadratic; the entries compared and the
// test itself are those of a scan of the whole list.
class Pair_List {
 public:
  void restart(const RealVec3& centre);
  bool has_duplicate(const RealVec3& x) const;
  void add(const RealVec3& x);
  int32_t size() const { return static_cast<int32_t>(entries_.size()); }

 private:
  static constexpr size_t grid_from = 24;
  static constexpr double cell_size = 0.002;
  static std::array<int64_t, 3> cell_of(const RealVec3& x);
  static uint64_t key_of(const std::array<int64_t, 3>& c);
  void index(int32_t entry);
  std::vector<RealVec3> entries_;
  std::unordered_map<uint64_t, std::vector<int32_t>> grid_;
};

// One accepted image: partner atom, operator (0 when the search applies
// none), shift (translation plus centring vector), distance and position.
struct Neighbour_Image {
  int32_t atom = 0;
  int32_t op = 0;
  RealVec3 shift{};
  float d = 0.0f;
  RealVec3 position{};
};

struct Search_Scheme {
  float dmax = 0.0f;
  const CELL_TYPE* cell = nullptr;
  std::array<int32_t, 3> margins{};
  // Operators applied to each partner in order, numbered 1.. in this list;
  // empty: the partner's own position is the only image.
  std::vector<const SYM_OPER_TYPE*> ops;
  // The centring loop, innermost; a search without one has the null vector only.
  std::vector<RealVec3> centrings{RealVec3{}};
};

// Operators 1..NumOps of the group, or 1..2 NumOps when it is centrosymmetric
// with the centre at the origin (the reduced set and its products with the
// inversion), as the distance listings use them.
std::vector<const SYM_OPER_TYPE*> Reduced_Ops(const SPACE_GROUP_TYPE& group);
// Every operator 1..Multip, centring translations included.
std::vector<const SYM_OPER_TYPE*> All_Ops(const SPACE_GROUP_TYPE& group);
// The group's centring vectors, the null vector first.
std::vector<RealVec3> Centring_Vectors(const SPACE_GROUP_TYPE& group);

// The neighbours one atom may have in a search over n atoms of a group of
// multiplicity m within dmax: max(n m, trunc((dmax/0.4)^3)), counted in
// double (it may pass the int32 range). A dmax that is not a positive finite
// number adds no room by volume: callers refuse a non-finite one themselves.
double Neighbour_Room(int32_t n, int32_t m, float dmax);

// The start of a search that fills Coordination_Table: the error state
// cleared, the table reallocated for the atoms of the list, the group's
// Multip and dmax. False (the state set, the table empty) when it cannot be had.
bool Start_Table_Search(const ATOM_LIST_TYPE& atoms, const SPACE_GROUP_TYPE& group, float dmax,
                        int32_t& max_neighbours);

// The head of the distance block of a central atom on the listing unit lu:
// the rule, "Distances less than" dmax, the label and x0, the rule again and
// the column head, with their empty lines.
void Write_Distance_Head(int32_t lu, float dmax, const std::string& label, const RealVec3& x0,
                         const std::string& column_head);

// The neighbours of the central position x0 among partners 1..n (position(k)
// gives partner k), partner by partner, operator by operator, t1 outermost
// to t3 and the centring vectors innermost. distance(k, x1) forms the
// distance of an image that passed the plane and duplicate tests;
// accept(image) records an accepted one and returns false to end the search.
// Returns false when accept ended it.
template <class Position, class Distance, class Accept>
bool Search_Neighbours(const Search_Scheme& s, const RealVec3& x0, int32_t n, Position position,
                       Distance distance, Accept accept, Pair_List& pairs) {
  const CELL_TYPE& cell = *s.cell;
  const auto& N = s.margins;
  const int32_t n_ops = s.ops.empty() ? 1 : static_cast<int32_t>(s.ops.size());
  for (int32_t k = 1; k <= n; ++k) {
    pairs.restart(x0);
    const RealVec3 xk = position(k);
    for (int32_t j = 1; j <= n_ops; ++j) {
      const RealVec3 y = s.ops.empty() ? xk : Apply_Real_Op(*s.ops[static_cast<size_t>(j - 1)], xk);
      for (int32_t t1 = -N[0]; t1 <= N[0]; ++t1)
        for (int32_t t2 = -N[1]; t2 <= N[1]; ++t2)
          for (int32_t t3 = -N[2]; t3 <= N[2]; ++t3)
            for (const RealVec3& v : s.centrings) {
              const RealVec3 shift{static_cast<float>(t1) + v(1), static_cast<float>(t2) + v(2),
                                   static_cast<float>(t3) + v(3)};
              RealVec3 x1{};
              bool far = false;
              for (int32_t q = 1; q <= 3 && !far; ++q) {
                x1(q) = y(q) + shift(q);
                // |delta| / a* is the distance between the lattice planes through the two points.
                far = std::fabs(x1(q) - x0(q)) / cell.Recip_Lengths(q) > s.dmax;
              }
              if (far || pairs.has_duplicate(x1)) continue;
              const float d = distance(k, x1);
              if (d > s.dmax || d < 0.001f) continue;
              pairs.add(x1);
              if (!accept(Neighbour_Image{k, s.ops.empty() ? 0 : j, shift, d, x1})) return false;
            }
    }
  }
  return true;
}

}  // namespace zorl::geometry_search
