// Systematic absences, equivalence of reflections and the lists of
// reflections unique under a group's Laue or point symmetry.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "crystlib/atoms/zorl_reflections.h"
#include "runtime/text.h"

namespace zorl {

namespace {

// The group's operators that its Ops array really holds.
int32_t ops_held(const SPACE_GROUP_TYPE& group) {
  if (!group.Ops.allocated()) return 0;
  // A Multiplicity of 48 over 24 stored operators gives 24, so loops from 1 to this result stay
  // inside Ops; a negative one gives 0.
  return std::clamp<int32_t>(group.Multiplicity, 0, static_cast<int32_t>(group.Ops.size()));
}

// h R: the row vector h times the rotation, h'_j = sum_i h_i R(i, j), summed
// in 64 bits: indices read from a reflection file may be large enough that
// h + k (a hexagonal rotation) leaves the 32-bit range.
using WideVec3 = std::array<int64_t, 3>;
// Widening the first factor of each product makes the whole sum 64-bit. With rows (0, -1, 0), (1,
// -1, 0), (0, 0, 1), h = (1, 2, 3) becomes (2, -3, 3).
WideVec3 times_rotation(const IntVec3& h, const IntMat3& r) {
  WideVec3 out{};
  for (int j = 1; j <= 3; ++j)
    out[j - 1] = int64_t{h(1)} * r(1, j) + int64_t{h(2)} * r(2, j) + int64_t{h(3)} * r(3, j);
  return out;
}

WideVec3 wide(const IntVec3& h) { return {h(1), h(2), h(3)}; }

// Within the search limits (|h_i| < 10^6) every image fits 32 bits.
IntVec3 narrow(const WideVec3& h) {
  IntVec3 out{};
  for (int i = 1; i <= 3; ++i) out(i) = static_cast<int32_t>(h[i - 1]);
  return out;
}

// Each index is widened before its sign changes, since the smallest 32-bit integer has no 32-bit
// negative.
WideVec3 negated(const IntVec3& h) { return {-int64_t{h(1)}, -int64_t{h(2)}, -int64_t{h(3)}}; }

// The distinct rotations of the group, the identity always among them; with
// friedel also their negatives.
std::vector<IntMat3> rotation_set(const SPACE_GROUP_TYPE& group, bool friedel) {
  IntMat3 identity{};
  for (int i = 1; i <= 3; ++i) identity(i, i) = 1;
  // Starting from the identity means that a group without operators still yields one rotation, so
  // callers always compare h itself.
  std::vector<IntMat3> set{identity};
  auto add = [&](const IntMat3& r) {
    // Centring repeats rotations with other translations: the 192 operators of F m -3 m hold only
    // 48 distinct ones.
    if (std::find(set.begin(), set.end(), r) == set.end()) set.push_back(r);
  };
  for (int32_t k = 1; k <= ops_held(group); ++k) add(group.Ops(k).Rotation);
  if (friedel) {
    // The size is fixed before the loop because add appends to the same vector. In a
    // centrosymmetric group the negatives are already present and nothing is added.
    const size_t n = set.size();
    for (size_t k = 0; k < n; ++k) {
      // This has to be a copy: it is negated in place, and push_back may move the elements of set.
      IntMat3 m = set[k];
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) m(i, j) = -m(i, j);
      add(m);
    }
  }
  return set;
}

// Lexicographic order on (h, k, l).
bool before(const IntVec3& a, const IntVec3& b) {
  // Larger indices come first: (1, 0, 0) is before (0, 1, 0), which is before (0, 1, -1). Equal
  // triples give false, so h is never displaced by its own identity image.
  for (int i = 1; i <= 3; ++i)
    if (a(i) != b(i)) return a(i) > b(i);
  return false;
}

// A kept reflection: its representative indices, the number of distinct equivalents, and
// sin(theta)/lambda in double precision for sorting.
struct Found {
  IntVec3 h;
  int32_t mult;
  double s;
};

// The unique reflections between the limits, sorted; false (with the module's
// error) when the limits cannot be searched.
bool unique_reflections(const CELL_TYPE& cell, const SPACE_GROUP_TYPE& group, bool friedel, float value1,
                        float value2, std::string_view code, std::vector<Found>& found) {
  found.clear();
  const std::string kind = rt::upper(rt::trim(rt::adjustl(code)));
  if (kind != "S" && kind != "R") {
    Reflections_Error_State.set(" Unknown limit kind \"" + std::string(code) +
                                "\" for unique reflections: use \"s\" (sin(theta)/lambda) or \"R\" (d-spacing)");
    return false;
  }
  // Limits of kind "R" become divisors below, so zero and negative values are refused.
  if (!std::isfinite(value1) || !std::isfinite(value2) || (kind == "R" && (value1 <= 0.0f || value2 <= 0.0f))) {
    Reflections_Error_State.set(" Invalid limits for the list of unique reflections");
    return false;
  }
  double s1 = value1, s2 = value2;
  // sin(theta)/lambda is 1/(2d), so a d-spacing of 2 becomes 0.25. The larger d gives the smaller
  // limit; the min and max below accept the limits in either order.
  if (kind == "R") s1 = 0.5 / value1, s2 = 0.5 / value2;
  const double smin = std::min(s1, s2), smax = std::max(s1, s2);

  // |h_i| = |h* . a_i| <= 2 smax |a_i|.
  int64_t hmax[3];
  // The size of the search box is multiplied up in double, so it cannot overflow before it is
  // compared with the maximum.
  double points = 1.0;
  for (int i = 0; i < 3; ++i) {
    const double bound = 2.0 * smax * std::fabs(static_cast<double>(cell.Lengths(i + 1)));
    // Written as a negation so that a NaN bound is refused too. The infinite count makes the check
    // after the loop fail, so a partly filled hmax is never used.
    if (!(bound < 1.0e6)) {
      points = std::numeric_limits<double>::infinity();
      break;
    }
    // The extra 1 keeps an index on the bound from being lost to rounding. With smax 0.5 and an
    // edge of 10 the bound is 10, hmax is 11 and the axis adds 23 values.
    hmax[i] = static_cast<int64_t>(bound) + 1;
    points *= static_cast<double>(2 * hmax[i] + 1);
  }
  if (!(points <= static_cast<double>(Max_Hkl_Search_Points))) {
    Reflections_Error_State.set(" Too many reflections within the limits for the list of unique reflections");
    return false;
  }

  const std::vector<IntMat3> rotations = rotation_set(group, friedel);
  std::vector<IntVec3> orbit;
  IntVec3 h{};
  for (int64_t a = hmax[0]; a >= -hmax[0]; --a)
    for (int64_t b = hmax[1]; b >= -hmax[1]; --b)
      for (int64_t c = hmax[2]; c >= -hmax[2]; --c) {
        // The origin has s = 0 and would pass the limits whenever smin is 0, but it is not a
        // reflection.
        if (a == 0 && b == 0 && c == 0) continue;
        h(1) = static_cast<int32_t>(a), h(2) = static_cast<int32_t>(b), h(3) = static_cast<int32_t>(c);
        double q = 0.0;
        for (int i = 1; i <= 3; ++i)
          for (int j = 1; j <= 3; ++j) q += static_cast<double>(h(i)) * cell.GR(i, j) * h(j);
        // The sum q is 1/d squared, hence the factor 0.5. Clamping keeps a q that rounding has
        // made slightly negative out of the square root.
        const double s = 0.5 * std::sqrt(std::max(q, 0.0));
        if (!(s >= smin && s <= smax)) continue;
        // h is kept when no equivalent comes before it; its multiplicity is
        // the number of distinct equivalents.
        orbit.clear();
        bool representative = true;
        for (const IntMat3& r : rotations) {
          const IntVec3 e = narrow(times_rotation(h, r));
          // Stopping here leaves orbit incomplete, which does no harm because its size is used
          // only for a representative.
          if (before(e, h)) {
            representative = false;
            break;
          }
          // Several rotations may give the same triple. Under the eight sign changes of P m m m,
          // (1, 0, 0) has only the images (1, 0, 0) and (-1, 0, 0), so its multiplicity is 2.
          if (std::find(orbit.begin(), orbit.end(), e) == orbit.end()) orbit.push_back(e);
        }
        if (!representative || Hkl_Absent(h, group)) continue;
        found.push_back({h, static_cast<int32_t>(orbit.size()), s});
      }
  // The sort is stable, so reflections of equal s stay in the descending index order in which the
  // loops found them.
  std::stable_sort(found.begin(), found.end(), [](const Found& x, const Found& y) { return x.s < y.s; });
  return true;
}

}  // namespace

// A reflection is absent when an operator maps it to itself but its translation shifts the phase
// by a fraction of a turn. For -x, y+1/2, -z, (0, 1, 0) is unchanged with h . t = 0.5 and is
// absent; (0, 2, 0) gives 1 and this operator allows it. Without operators nothing is absent.
bool Hkl_Absent(const IntVec3& h, const SPACE_GROUP_TYPE& group) {
  for (int32_t k = 1; k <= ops_held(group); ++k) {
    const SYM_OPER_TYPE& op = group.Ops(k);
    if (times_rotation(h, op.Rotation) != wide(h)) continue;
    double ht = 0.0;
    for (int i = 1; i <= 3; ++i) ht += static_cast<double>(h(i)) * op.Translation(i);
    if (std::fabs(ht - std::round(ht)) > Hkl_Absent_Tolerance) return true;
  }
  return false;
}

// Comparing the image with -h2 finds the Friedel mates without adding negative rotations to the
// set. The images stay in 64 bits, so large indices are compared without narrowing.
bool Hkl_Equivalent(const IntVec3& h1, const IntVec3& h2, const SPACE_GROUP_TYPE& group, bool friedel) {
  const WideVec3 plus_h2 = wide(h2), minus_h2 = negated(h2);
  for (const IntMat3& r : rotation_set(group, false)) {
    const WideVec3 e = times_rotation(h1, r);
    if (e == plus_h2 || (friedel && e == minus_h2)) return true;
  }
  return false;
}

// Picks the equivalent that comes first by before, together with the operator that produced it and
// a sign of -1 for a Friedel mate. Operator 0 means h itself: with friedel and no operators, (-1,
// 2, 0) returns (1, -2, 0), operator 0, sign -1.
HKL_REPRESENTATIVE_TYPE Hkl_Representative(const IntVec3& h, const SPACE_GROUP_TYPE& group, bool friedel) {
  HKL_REPRESENTATIVE_TYPE best{h, 0, 1};
  auto consider = [&](const WideVec3& e, int32_t op) {
    const IntVec3 plus = narrow(e);
    // The comparison is strict, so on a tie the earlier candidate stays: the lower operator
    // number, and the plus sign before the minus.
    if (before(plus, best.H)) best = {plus, op, 1};
    if (!friedel) return;
    IntVec3 minus = plus;
    for (int i = 1; i <= 3; ++i) minus(i) = -minus(i);
    if (before(minus, best.H)) best = {minus, op, -1};
  };
  consider(wide(h), 0);
  for (int32_t k = 1; k <= ops_held(group); ++k) consider(times_rotation(h, group.Ops(k).Rotation), k);
  return best;
}

// For real indices, components that differ only within the tolerance count as equal and the next
// one decides. With tolerance 0.001, (0.4999, 0.3, 0) comes before (0.5, 0.2, 0).
RealVec3 Hkl_Representative(const RealVec3& h, const SPACE_GROUP_TYPE& group, bool friedel, float tolerance) {
  // a comes before b: the first component that differs by more than the
  // tolerance is larger in a
  auto first = [tolerance](const RealVec3& a, const RealVec3& b) {
    for (int i = 1; i <= 3; ++i)
      if (std::fabs(a(i) - b(i)) > tolerance) return a(i) > b(i);
    return false;
  };
  RealVec3 best = h;
  for (const IntMat3& r : rotation_set(group, friedel)) {
    RealVec3 e{};
    for (int j = 1; j <= 3; ++j)
      e(j) = static_cast<float>(static_cast<double>(h(1)) * r(1, j) + static_cast<double>(h(2)) * r(2, j) +
                                static_cast<double>(h(3)) * r(3, j));
    if (first(e, best)) best = e;
  }
  return best;
}

// ok becomes true only if the search succeeds and every reflection fits. If 120 are found for a
// capacity of 100, the 100 with the smallest s are stored, count is 100, ok is false and the error
// is set.
void Unique_Hkl_List(const CELL_TYPE& cell, const SPACE_GROUP_TYPE& group, bool friedel, float value1,
                     float value2, std::string_view code, int32_t capacity, int32_t& count,
                     REFLECTION_LIST_TYPE& list, bool& ok) {
  Init_Reflections_Error();
  count = 0;
  ok = false;
  const int32_t cap = std::max(capacity, 0);
  // An array of the right size is reused but reset to default records, so no entry past count
  // keeps values from an earlier call.
  if (!list.Reflections.allocated() || list.Reflections.size() != cap) {
    list.Reflections.deallocate();
    list.Reflections.allocate(cap);
  } else {
    list.Reflections.fill(REFLECTION_TYPE{});
  }
  list.Num_Reflections = 0;
  std::vector<Found> found;
  if (!unique_reflections(cell, group, friedel, value1, value2, code, found)) return;
  ok = found.size() <= static_cast<size_t>(cap);
  count = static_cast<int32_t>(std::min(found.size(), static_cast<size_t>(cap)));
  if (!ok)
    Reflections_Error_State.set(" More unique reflections than the capacity of the list: " +
                                std::to_string(found.size()) + " > " + std::to_string(cap));
  for (int32_t i = 1; i <= count; ++i) {
    REFLECTION_TYPE& r = list.Reflections(i);
    r.H = found[static_cast<size_t>(i - 1)].h;
    r.Mult = found[static_cast<size_t>(i - 1)].mult;
    r.S = static_cast<float>(found[static_cast<size_t>(i - 1)].s);
  }
  list.Num_Reflections = count;
}

// Friedel mates are always merged here. An unallocated list is sized to the result, whereas an
// allocated one keeps its size and limits count; a cut list is reported only through the error
// state.
void Unique_Hkl_Short_List(const CELL_TYPE& cell, const SPACE_GROUP_TYPE& group, float value1, float value2,
                           std::string_view code, int32_t& count, rt::Array<REFLECT_SHORT_TYPE, 1>& list) {
  Init_Reflections_Error();
  count = 0;
  std::vector<Found> found;
  if (!unique_reflections(cell, group, true, value1, value2, code, found)) return;
  if (!list.allocated()) list.allocate(static_cast<int32_t>(found.size()));
  const auto cap = static_cast<size_t>(list.size());
  if (found.size() > cap)
    Reflections_Error_State.set(" More unique reflections than the capacity of the list: " +
                                std::to_string(found.size()) + " > " + std::to_string(cap));
  count = static_cast<int32_t>(std::min(found.size(), cap));
  // The caller's array may start at another index than 1, so records are placed from its own lower
  // bound. Those beyond count are left as they were.
  const int32_t lo = static_cast<int32_t>(list.lbound(1));
  for (int32_t i = 0; i < count; ++i) {
    REFLECT_SHORT_TYPE& r = list(lo + i);
    r.H = found[static_cast<size_t>(i)].h;
    r.Mult = found[static_cast<size_t>(i)].mult;
    r.S = static_cast<float>(found[static_cast<size_t>(i)].s);
  }
}

}  // namespace zorl
