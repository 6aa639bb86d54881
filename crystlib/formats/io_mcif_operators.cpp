// Completion of a magnetic group read from a magnetic CIF with every
// operator listed: operators ordered by their translations, the identity
// first, pure translations split into centrings (time reversal +1) and
// anti-centrings (-1), the centre of symmetry found, a reduced set kept and
// the full list rebuilt from it in a fixed order.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "crystlib/formats/zorl_io_formats_mcif.h"
#include "crystlib/geometry/zorl_geometry_3d.h"
#include "crystlib/math/zorl_math_general.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry_settings.h"
#include "runtime/text.h"

namespace zorl {
namespace {

// A translation is zero when its components add up to less than this.
constexpr float Zero_Translation = 1.0e-4f;
constexpr int Op_Text_Length = 40;

// The braces zero the matrix first, so writing the diagonal is enough. unit() is the identity
// rotation and unit(-1) the inversion, the two matrices the steps below compare against.
IntMat3 unit(int sign = 1) {
  IntMat3 m{};
  for (int i = 1; i <= 3; ++i) m(i, i) = sign;
  return m;
}
IntMat3 negated(const IntMat3& a) {
  IntMat3 m{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) m(i, j) = -a(i, j);
  return m;
}
// The sum of the absolute components, not the length: (1/2,1/2,0) gives 1.0. It serves both as the
// sort key and as the zero test.
float size_of(const RealVec3& t) { return std::abs(t(1)) + std::abs(t(2)) + std::abs(t(3)); }
bool zero(const RealVec3& t) { return size_of(t) < Zero_Translation; }
// The phase is stored as a float; rounding it gives an integer that can be compared exactly with
// +1 and -1.
int phase_of(const MSYM_OPER_TYPE& m) { return static_cast<int>(std::lround(m.Phase)); }
RealVec3 into_cell(const RealVec3& t) {
  const std::vector<float> r = Reduce_Into_Cell(Vector_View<const float>(t.data(), 3));
  return RealVec3{r[0], r[1], r[2]};
}

// A vector list as a 3 x n array for Is_Lattice_Vector_Of_List.
rt::Array<float, 2> as_array(const std::vector<RealVec3>& list) {
  rt::Array<float, 2> a;
  // At least one column is allocated even for an empty list. The true number of vectors therefore
  // travels separately, as nc and na below.
  a.allocate(3, std::max<int32_t>(1, static_cast<int32_t>(list.size())));
  for (size_t k = 0; k < list.size(); ++k)
    for (int i = 1; i <= 3; ++i) a(i, static_cast<int32_t>(k + 1)) = list[k](i);
  return a;
}

// Rotation, translation, moment part and both texts stay in one record, so that sorting and
// swapping operators cannot separate them.
struct Full_Op {
  SYM_OPER_TYPE op;
  MSYM_OPER_TYPE mop;
  std::string text, mtext;
};

// Pads with blanks on the left, so right(8, 4) gives three blanks and 8. A number wider than the
// field is kept whole.
std::string right(int32_t n, int width) {
  std::string s = std::to_string(n);
  return s.size() >= static_cast<size_t>(width) ? s : std::string(static_cast<size_t>(width) - s.size(), ' ') + s;
}

}  // namespace

// Expects Multiplicity, Ops and MOps to be filled already. The outcome is reported through the
// error state, so the caller has to test that after the call.
void Set_Mcif_Operators(MAGNETIC_SPACE_GROUP_TYPE& group) {
  const int32_t n = group.Multiplicity;
  if (n < 1 || !group.Ops.allocated() || group.Ops.size() < n || group.MOps.size() < n)
    return Set_IO_Formats_Error("The identity operator is not provided in the mCIF file");
  std::vector<Full_Op> ops(static_cast<size_t>(n));
  for (int32_t k = 1; k <= n; ++k) {
    Full_Op& f = ops[static_cast<size_t>(k - 1)];
    f.op = group.Ops(k);
    f.mop = group.MOps(k);
    if (group.Op_Symbols.allocated()) f.text = group.Op_Symbols(k);
    if (group.MOp_Symbols.allocated()) f.mtext = group.MOp_Symbols(k);
  }
  // 1. Ascending size of the translations; equal sizes keep their order.
  std::stable_sort(ops.begin(), ops.end(),
                   [](const Full_Op& a, const Full_Op& b) { return size_of(a.op.Translation) < size_of(b.op.Translation); });
  // Writes the working list back in its present order. The two refusals that come after the sort
  // call it, so the group is left with reordered but complete operators.
  const auto store = [&] {
    for (int32_t k = 1; k <= n; ++k) {
      const Full_Op& f = ops[static_cast<size_t>(k - 1)];
      group.Ops(k) = f.op;
      group.MOps(k) = f.mop;
      if (group.Op_Symbols.allocated()) group.Op_Symbols(k) = rt::fit(f.text, Op_Text_Length);
      if (group.MOp_Symbols.allocated()) group.MOp_Symbols(k) = rt::fit(f.mtext, Op_Text_Length);
    }
  };
  // Starts at 1, becomes 3 when an operator after the identity reverses time, and 4 when one of
  // those is a pure translation. The 4 is set after the loop and so overrides the 3.
  group.MagType = 1;

  // 3. The identity first (its time reversal is not looked at).
  const auto is_identity = [&](const Full_Op& f) { return f.op.Rotation == unit() && zero(f.op.Translation); };
  if (!is_identity(ops[0])) {
    const auto j = std::find_if(ops.begin() + 1, ops.end(), is_identity);
    if (n < 2 || j == ops.end()) {
      store();
      return Set_IO_Formats_Error("The identity operator is not provided in the mCIF file");
    }
    *j = ops[0];
    // The operator that stood first has just taken the identity's old place, so none is lost.
    // Later loops start at 2 because they rely on the identity being here.
    ops[0] = Full_Op{SYM_OPER_TYPE{unit(), RealVec3{}}, MSYM_OPER_TYPE{unit(), 1.0f}, "x,y,z", "mx,my,mz"};
  }
  // 4. A time-reversed inversion at the origin second.
  if (n >= 2) {
    const auto j = std::find_if(ops.begin() + 1, ops.end(), [](const Full_Op& f) {
      return f.op.Rotation == unit(-1) && zero(f.op.Translation) && f.mop.Phase < 0.0f;
    });
    if (j != ops.end()) {
      *j = ops[1];
      ops[1] = Full_Op{SYM_OPER_TYPE{unit(-1), RealVec3{}}, MSYM_OPER_TYPE{unit(-1), -1.0f}, "-x,-y,-z", "-mx,-my,-mz"};
    }
  }

  // 5-6. Pure translations.
  std::vector<bool> marked(static_cast<size_t>(n), false);
  std::vector<RealVec3> centrings, anti;
  for (int32_t k = 2; k <= n; ++k) {
    const Full_Op& f = ops[static_cast<size_t>(k - 1)];
    if (phase_of(f.mop) < 0) group.MagType = 3;
    if (f.op.Rotation == unit()) {
      marked[static_cast<size_t>(k - 1)] = true;
      (phase_of(f.mop) == 1 ? centrings : anti).push_back(f.op.Translation);
    }
  }
  // The zero vector counts as the first lattice vector and fills column 1; a single centring
  // (1/2,1/2,0) therefore gives Num_Lat 2 and sits in column 2.
  group.Num_Lat = static_cast<int32_t>(centrings.size()) + 1;
  group.Latt.allocate(3, group.Num_Lat);
  for (int i = 1; i <= 3; ++i) group.Latt(i, 1) = 0.0f;
  for (size_t k = 0; k < centrings.size(); ++k)
    for (int i = 1; i <= 3; ++i) group.Latt(i, static_cast<int32_t>(k + 2)) = centrings[k](i);
  group.Num_aLat = 0;
  group.aLatt.deallocate();
  if (!anti.empty()) {
    group.MagType = 4;
    group.Num_aLat = static_cast<int32_t>(anti.size());
    group.aLatt.allocate(3, group.Num_aLat);
    for (size_t k = 0; k < anti.size(); ++k)
      for (int i = 1; i <= 3; ++i) group.aLatt(i, static_cast<int32_t>(k + 1)) = anti[k](i);
  }
  const rt::Array<float, 2> clist = as_array(centrings), alist = as_array(anti);
  const int32_t nc = static_cast<int32_t>(centrings.size()), na = static_cast<int32_t>(anti.size());
  const auto lattice_of = [](const RealVec3& v, const rt::Array<float, 2>& list, int32_t count) {
    int32_t index = 0;
    return Is_Lattice_Vector_Of_List(v, list, count, index);
  };
  const auto lattice = [&](const RealVec3& v) { return lattice_of(v, clist, nc) || lattice_of(v, alist, na); };

  // 7-8. Inversions.
  int32_t centre = 0, off_centre = 0, factor = 1;
  for (int32_t k = 2; k <= n; ++k) {
    const Full_Op& f = ops[static_cast<size_t>(k - 1)];
    if (!(f.op.Rotation == unit(-1))) continue;
    if (phase_of(f.mop) == 1) {
      if (centre == 0 && zero(f.op.Translation)) {
        // An inversion at the origin without time reversal generates half of the operators. It
        // leaves the reduced set, and factor doubles the count expected below.
        centre = k;
        marked[static_cast<size_t>(k - 1)] = true;
        factor = 2;
      } else if (off_centre == 0) {
        off_centre = k;
      }
    } else if (!zero(f.op.Translation) && lattice(f.op.Translation)) {
      marked[static_cast<size_t>(k - 1)] = true;
    }
  }
  // A centre at the origin takes precedence; the other one matters only when there is none.
  if (centre != 0) off_centre = 0;

  // 9. Copies by centrings, and by the centre at the origin.
  for (int32_t i = 2; i < n; ++i)
    for (int32_t j = i + 1; j <= n; ++j) {
      // Of two copies the earlier one in the list stays and the later one is marked.
      if (marked[static_cast<size_t>(j - 1)]) continue;
      const Full_Op &a = ops[static_cast<size_t>(i - 1)], &b = ops[static_cast<size_t>(j - 1)];
      RealVec3 d{};
      for (int c = 1; c <= 3; ++c) d(c) = b.op.Translation(c) - a.op.Translation(c);
      if (a.op.Rotation == b.op.Rotation && lattice(d)) {
        marked[static_cast<size_t>(j - 1)] = true;
        continue;
      }
      if (centre == 0 || !(b.op.Rotation == negated(a.op.Rotation))) continue;
      const RealVec3& tc = ops[static_cast<size_t>(centre - 1)].op.Translation;
      // The centre {-1|tc} applied to {R|ta} gives {-R|tc-ta}. Operator b is that product, up to a
      // lattice vector, when tc-ta-tb is a lattice vector.
      for (int c = 1; c <= 3; ++c) d(c) = tc(c) - a.op.Translation(c) - b.op.Translation(c);
      if (phase_of(a.mop) == phase_of(b.mop) ? lattice_of(d, clist, nc) : lattice_of(d, alist, na))
        marked[static_cast<size_t>(j - 1)] = true;
    }

  // 10-11. The reduced set and the check of the multiplicity.
  std::vector<Full_Op> reduced;
  for (int32_t k = 1; k <= n; ++k)
    if (!marked[static_cast<size_t>(k - 1)]) reduced.push_back(ops[static_cast<size_t>(k - 1)]);
  const int32_t a = static_cast<int32_t>(reduced.size());
  // For example, one centring, no anti-centring, a centre at the origin and 4 reduced operators
  // give (1+1+0)*2*4 = 16.
  const int32_t expected = (1 + nc + na) * factor * a;
  if (expected != n) {
    store();
    return Set_IO_Formats_Error(" Warning! Multip=" + right(n, 4) + " Calculated Multip: " + right(expected, 4));
  }

  // 12. Rebuilding.
  group.NumOps = a;
  std::vector<Full_Op> full = reduced;
  if (centre != 0) {
    group.Centred = 2;
    group.Centre = rt::fit("Centric (-1 at origin)", 80);
    for (int32_t u = 0; u < a; ++u) {
      Full_Op f = reduced[static_cast<size_t>(u)];
      RealVec3 t{};
      for (int c = 1; c <= 3; ++c) t(c) = -f.op.Translation(c);
      // The moment part is carried over unchanged: for a 3x3 matrix det(-R)(-R) equals det(R)R,
      // and this centre has time reversal +1.
      f.op = SYM_OPER_TYPE{negated(f.op.Rotation), into_cell(t)};
      full.push_back(f);
    }
  } else if (off_centre != 0) {
    group.Centred = 0;
    group.Centre = rt::fit("Centric (-1 not at origin)", 80);
    // An inversion with translation t leaves the point t/2 fixed, so t = (1/2,0,0) puts the centre
    // at (1/4,0,0).
    for (int c = 1; c <= 3; ++c) group.Centre_coord(c) = 0.5f * ops[static_cast<size_t>(off_centre - 1)].op.Translation(c);
  } else {
    group.Centred = 1;
    group.Centre = rt::fit("Acentric", 80);
  }
  // The block size is fixed before translations are added, because full grows while add_translated
  // reads its first b entries.
  const size_t b = full.size();
  const auto add_translated = [&](const RealVec3& v, int sign) {
    for (size_t u = 0; u < b; ++u) {
      // A copy, not a reference: push_back may move the vector's storage.
      Full_Op f = full[u];
      RealVec3 t{};
      for (int c = 1; c <= 3; ++c) t(c) = f.op.Translation(c) + v(c);
      f.op.Translation = into_cell(t);
      // An anti-centring reverses time, which flips the sign of both the moment matrix and the
      // phase.
      if (sign < 0) f.mop = MSYM_OPER_TYPE{negated(f.mop.Rotation), -f.mop.Phase};
      full.push_back(f);
    }
  };
  // This fixes the final order: reduced operators, their inverted copies, the anti-centring
  // blocks, then the centring blocks.
  for (const RealVec3& v : anti) add_translated(v, -1);
  for (const RealVec3& v : centrings) add_translated(v, 1);
  if (static_cast<int32_t>(full.size()) != n)
    return Set_IO_Formats_Error(" => Problem! the multiplicity " + right(n, 3) + " has not been recovered, value of ng=" +
                                right(static_cast<int32_t>(full.size()), 3));

  // 14. Texts.
  group.Op_Symbols.allocate(n);
  group.MOp_Symbols.allocate(n);
  for (int32_t k = 1; k <= n; ++k) {
    const Full_Op& f = full[static_cast<size_t>(k - 1)];
    group.Ops(k) = f.op;
    group.MOps(k) = f.mop;
    std::string text;
    Mag_Op_Symbol(f.op.Rotation, f.mop.Rotation, f.op.Translation, text, true);
    // "x,y,z mx,my,mz +1": the first two words.
    const std::string t = rt::trim(rt::adjustl(text));
    const size_t b1 = t.find(' ');
    const std::string rest = b1 == std::string::npos ? std::string() : rt::adjustl(t.substr(b1));
    group.Op_Symbols(k) = rt::fit(t.substr(0, b1), Op_Text_Length);
    group.MOp_Symbols(k) = rt::fit(rest.substr(0, rest.find(' ')), Op_Text_Length);
  }
}

}  // namespace zorl
