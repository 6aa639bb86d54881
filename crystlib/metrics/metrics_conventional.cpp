// The conventional cell from the two-fold axes of a lattice, the shortest
// lattice vectors in a plane, the crystal family of a cell, and metric
// tensors forced into the form of a crystal system.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "crystlib/metrics/metrics_internal.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace zorl {

using namespace metrics_detail;

namespace {

// The most vectors that the monoclinic search keeps (perpendicular to b and
// mutually not collinear).
constexpr int max_monoclinic_candidates = 48;

// A zero vector gives cosine 0 instead of a division by zero, so it counts as being at 90 degrees
// to everything.
float cosine(const RealVec3& u, const RealVec3& v) {
  const float n = norm(u) * norm(v);
  return n > 0.0f ? dot(u, v) / n : 0.0f;
}

IntVec3 plus(const IntVec3& a, const IntVec3& b) { return IntVec3{{a(1) + b(1), a(2) + b(2), a(3) + b(3)}}; }

// Working state of Conventional_Cell_From_Axes: the rows of T, their
// Cartesian vectors and lengths, and the tests with the angular tolerance.
struct Axes_Work {
  // Held by reference: the record must outlive this object, and a write to T is a write to the
  // caller's matrix.
  const DIAD_AXES_TYPE& axes;
  float tau, kappa;
  IntMat3& T;
  RealVec3 cart[3];  // Cartesian vectors of the new a, b, c
  float length[3] = {0.0f, 0.0f, 0.0f};

  // kappa is the cosine at the edge of the tolerance, so perpendicular() needs no arc cosine. With
  // a tolerance of 3 degrees, kappa is about 0.052 and angles between 87 and 93 degrees pass.
  Axes_Work(const DIAD_AXES_TYPE& ax, IntMat3& t)
      : axes(ax), tau(ax.Angle_Tol), kappa(Cos_Deg(90.0f - ax.Angle_Tol)), T(t) {}

  RealVec3 axis_cart(int k) const { return RealVec3{{axes.Cart_Axes(1, k), axes.Cart_Axes(2, k), axes.Cart_Axes(3, k)}}; }
  IntVec3 axis_direct(int k) const {
    return IntVec3{{axes.Direct_Axes(1, k), axes.Direct_Axes(2, k), axes.Direct_Axes(3, k)}};
  }
  RealVec3 cart_of(const IntVec3& t) const {
    return matvec(axes.Orth_Matrix, RealVec3{{static_cast<float>(t(1)), static_cast<float>(t(2)), static_cast<float>(t(3))}});
  }
  bool perpendicular(const RealVec3& u, const RealVec3& v) const { return std::fabs(cosine(u, v)) < kappa; }
  bool near(const RealVec3& u, const RealVec3& v, float x) const {
    return std::fabs(Acos_Deg(cosine(u, v)) - x) < tau;
  }
  IntVec3 row(int r) const { return IntVec3{{T(r, 1), T(r, 2), T(r, 3)}}; }
  // Row r counts from 1, as in T, while cart and length count from 0. The three are written
  // together because the determinant is read from T but the cell angles and lengths from cart and
  // length.
  void set_row(int r, const IntVec3& t, const RealVec3& c, float l) {
    for (int j = 1; j <= 3; ++j) T(r, j) = t(j);
    cart[r - 1] = c;
    length[r - 1] = l;
  }
  // Row r from axis k of the record.
  void set_row_from_axis(int r, int k) { set_row(r, axis_direct(k), axis_cart(k), axes.Axis_Lengths(k)); }
  // The length needs no update, since a reversed vector is as long as before.
  void reverse(int r) {
    for (int j = 1; j <= 3; ++j) T(r, j) = -T(r, j);
    for (int i = 1; i <= 3; ++i) cart[r - 1](i) = -cart[r - 1](i);
  }
  // det T made positive by reversing row r.
  int32_t positive_det(int r) {
    // The determinant is the volume of the new cell in units of the given one, so its size tells
    // how many lattice points the new cell holds if the given cell is primitive. Changing the sign
    // of one row changes the sign of the determinant and nothing else.
    int32_t d = Determinant_Int3(T);
    if (d < 0) {
      d = -d;
      reverse(r);
    }
    return d;
  }
  // Reads cart and length, not T, so it has to run after the last change of a row. The angles go
  // in as alpha (b, c), beta (c, a) and gamma (a, b).
  void complete(CELL_TYPE& cell) const {
    const RealVec3 ang{{Acos_Deg(cosine(cart[1], cart[2])), Acos_Deg(cosine(cart[2], cart[0])),
                        Acos_Deg(cosine(cart[0], cart[1]))}};
    Cell_Metrics_Setup(RealVec3{{length[0], length[1], length[2]}}, ang, cell);
  }
};

// An integer vector is not primitive when all components share the factor 2
// or 3 (or are all zero).
bool not_primitive(const IntVec3& t) { return !Coprime(t, 3); }

// The candidate lattice vectors: i and j from -3 to 3, k from 0 to 3, primitive only.
template <class F>
void for_each_candidate(F f) {
  // k stays at 0 or above because t and -t describe the same axis; in the plane k = 0 both signs
  // still turn up. A true result from f ends the whole search.
  for (int i = -3; i <= 3; ++i)
    for (int j = -3; j <= 3; ++j)
      for (int k = 0; k <= 3; ++k) {
        const IntVec3 t{{i, j, k}};
        if (not_primitive(t)) continue;
        if (f(t)) return;
      }
}

struct Outcome {
  std::string& message;
  std::string* symbol;
  // Message and symbol change together here. Failure paths write to the message alone, so the
  // caller's symbol then keeps its old value.
  void set(const char* m, const char* s) {
    message = m;
    if (symbol) *symbol = s;
  }
};

// Centring of a cell whose det T is 2: the first of the listed sums of rows
// that is not primitive names it.
bool centring_by_sums(Axes_Work& w, Outcome& out, const char* prefix, const char* sym, bool with_b_centring) {
  // With two lattice points per cell the extra one sits at half a sum of rows, and that sum then
  // has even components. For b = (0, 1, -1) and c = (0, 1, 1), b + c = (0, 2, 0) is twice a
  // lattice vector, which makes the cell A-centred. If no sum qualifies, message and symbol are
  // left alone.
  const IntVec3 a = w.row(1), b = w.row(2), c = w.row(3);
  const std::string p = prefix;
  const std::string s = sym;
  if (not_primitive(plus(b, c))) {
    out.set((p + "A-centred cell").c_str(), (s + "A").c_str());
  } else if (not_primitive(plus(plus(a, b), c))) {
    out.set((p + "I-centred cell").c_str(), (s + "I").c_str());
  } else if (not_primitive(plus(a, b))) {
    out.set((p + "C-centred cell").c_str(), (s + "C").c_str());
  } else if (with_b_centring && not_primitive(plus(a, c))) {
    out.set((p + "B-centred cell").c_str(), (s + "B").c_str());
  } else {
    return false;
  }
  return true;
}

// Orthorhombic and cubic cells: det T (made positive by reversing c) of 1
// is primitive, 2 one of the body or face centrings, 3 or more F.
void classify_primitive_centred_or_f(Axes_Work& w, Outcome& out, const std::string& prefix, const std::string& sym) {
  // Runs before the sums are formed, as it may reverse c; a and b keep their directions.
  const int32_t d = w.positive_det(3);
  if (d == 1)
    out.set((prefix + "Primitive cell").c_str(), (sym + "P").c_str());
  else if (d == 2)
    centring_by_sums(w, out, prefix.c_str(), sym.c_str(), true);
  else
    out.set((prefix + "F-centred cell").c_str(), (sym + "F").c_str());
}

// The single two-fold axis becomes b. The two shortest lattice vectors found perpendicular to it
// become a and c, and the determinant then gives the centring.
bool monoclinic(Axes_Work& w, Outcome& out, CELL_TYPE& cell) {
  const RealVec3 vb = w.axis_cart(1);
  w.set_row(2, w.axis_direct(1), vb, norm(vb));
  const RealVec3 e1 = vb;
  std::vector<IntVec3> kept;
  std::vector<float> lengths;
  for_each_candidate([&](const IntVec3& t) {
    const RealVec3 ct = w.cart_of(t);
    if (!w.perpendicular(ct, e1)) return false;
    // Keeps one vector for each direction. Without this test t and -t from the plane k = 0 could
    // be taken as a and c, and the cell would have no volume.
    for (const IntVec3& k : kept)
      if (Int_Vectors_Collinear(t, k, 3)) return false;
    kept.push_back(t);
    lengths.push_back(norm(ct));
    return static_cast<int>(kept.size()) == max_monoclinic_candidates;
  });
  // Fewer than two directions cannot span the plane across b. Row 2 of T is already set at this
  // point, but the cell has not been touched.
  if (kept.size() < 2) {
    out.message = "Error in monoclinic cell";
    return false;
  }
  // Picks the shortest vector as a; the strict comparison keeps the earliest of equal lengths.
  size_t ia = 0;
  for (size_t i = 1; i < kept.size(); ++i)
    if (lengths[i] < lengths[ia]) ia = i;
  // The search for c must start from an entry other than a. For lengths 5, 3, 4 the shortest is
  // entry 1, so ic starts at entry 0 (5) and moves to entry 2 (4).
  size_t ic = ia == 0 ? 1 : 0;
  for (size_t i = 0; i < kept.size(); ++i)
    if (i != ia && lengths[i] < lengths[ic]) ic = i;
  w.set_row(1, kept[ia], w.cart_of(kept[ia]), lengths[ia]);
  w.set_row(3, kept[ic], w.cart_of(kept[ic]), lengths[ic]);
  // The sign is corrected through b, which leaves the angle between a and c as it is for the test
  // that follows.
  const int32_t d = w.positive_det(2);
  if (cosine(w.cart[0], w.cart[2]) > 0.0f) {  // beta made obtuse
    // Reversing c turns an acute beta into its supplement, and reversing b along with it keeps the
    // determinant positive.
    w.reverse(2);
    w.reverse(3);
  }
  bool ok = true;
  if (d == 1) {
    out.set("Monoclinic, primitive cell", "mP");
  } else if (d == 2) {
    // B centring is not tried: with beta at 90 degrees or more, (a + c)/2 is shorter than c, which
    // does not fit with a and c being the two shortest vectors.
    centring_by_sums(w, out, "Monoclinic, ", "m", false);
  } else {
    out.message = "Error in monoclinic cell";
    ok = false;
  }
  // The cell is set up for an unexpected determinant too, so it is filled in even when this
  // returns false from here.
  w.complete(cell);
  return ok;
}

// Three axes belong either to an orthorhombic lattice, where they are mutually perpendicular, or
// to a trigonal one, where they lie in one plane. The perpendicular test decides, and the rest of
// the function builds hexagonal axes.
bool three_axes(Axes_Work& w, Outcome& out, CELL_TYPE& cell) {
  const auto& L = w.axes.Axis_Lengths;
  int ia = 1, ic = 1;
  for (int k = 2; k <= 3; ++k) {
    if (L(k) < L(ia)) ia = k;
    if (L(k) > L(ic)) ic = k;
  }
  // The indices 1, 2, 3 add up to 6, which leaves the middle one. Lengths 5, 7, 4 give ia = 3, ic
  // = 2 and ib = 1. With three equal lengths ia and ic both stay at 1 and this would give 4, hence
  // the reset below.
  int ib = 6 - ia - ic;
  if (ia == ic) {  // all three lengths equal
    ia = 1;
    ib = 2;
    ic = 3;
  }
  w.set_row_from_axis(1, ia);
  w.set_row_from_axis(2, ib);
  w.set_row_from_axis(3, ic);
  // Copies, because the rows are overwritten further down while the pair tests need the original
  // axes.
  const RealVec3 a = w.cart[0], b = w.cart[1], c = w.cart[2];
  if (w.perpendicular(b, c) && w.perpendicular(c, a) && w.perpendicular(a, b)) {
    classify_primitive_centred_or_f(w, out, "Orthorhombic, ", "o");
    w.complete(cell);
    return true;
  }
  const char* failed = "Trigonal/Rhombohedral test failed! Supply only one two-fold axis";
  // Pair k leaves out axis k + 1, so m names the axis that is not used: 1 for (b, c), 2 for (c,
  // a), 3 for (a, b).
  const RealVec3 pair_u[3] = {b, c, a}, pair_v[3] = {c, a, b};
  int m = 0;
  float s = 1.0f;
  for (int k = 0; k < 3 && m == 0; ++k)
    if (w.near(pair_u[k], pair_v[k], 120.0f)) m = k + 1;
  if (m == 0) {
    // The direction of a two-fold axis is arbitrary, so a pair at 60 degrees serves as well: s =
    // -1 reverses its second vector, which makes the angle 120.
    s = -1.0f;
    for (int k = 0; k < 3 && m == 0; ++k)
      if (w.near(pair_u[k], pair_v[k], 60.0f)) m = k + 1;
  }
  if (m == 0) {
    out.message = failed;
    return false;
  }
  const IntVec3 rows[3] = {w.row(1), w.row(2), w.row(3)};
  // For example, m = 2 with s = -1 gives a' = a and b' = -c.
  const int first = m == 1 ? 2 : 1;   // a' = b for m = 1, else a
  const int second = m == 3 ? 2 : 3;  // b' = s c for m = 1, 2, s b for m = 3
  const int si = static_cast<int>(s);
  const IntVec3 ap = rows[first - 1];
  const IntVec3 bp{{si * rows[second - 1](1), si * rows[second - 1](2), si * rows[second - 1](3)}};
  const RealVec3 cap = w.cart_of(ap), cbp = w.cart_of(bp);
  w.set_row(1, ap, cap, norm(cap));
  w.set_row(2, bp, cbp, norm(cbp));
  bool found = false;
  // The first hit is enough for c: a primitive vector along a given direction is unique except for
  // its sign.
  for_each_candidate([&](const IntVec3& t) {
    const RealVec3 ct = w.cart_of(t);
    if (w.perpendicular(ct, cap) && w.perpendicular(ct, cbp)) {
      w.set_row(3, t, ct, norm(ct));
      found = true;
    }
    return found;
  });
  if (!found) {
    out.message = failed;
    return false;
  }
  // The sign is changed in T alone; the Cartesian vector and length of c are then recomputed from
  // the row, which brings all three back into step.
  int32_t d = Determinant_Int3(w.T);
  if (d < 0) {
    d = -d;
    for (int j = 1; j <= 3; ++j) w.T(3, j) = -w.T(3, j);
  }
  w.cart[2] = w.cart_of(w.row(3));
  w.length[2] = norm(w.cart[2]);
  if (d == 1) {
    out.set("Primitive hexagonal cell", "hP");
  } else if (d == 3) {
    // If 2a + b + c is divisible by 3, the point (2/3, 1/3, 1/3) belongs to the lattice, which is
    // the obverse setting. The sign of c must be settled first, since reversing c exchanges the
    // two settings.
    const IntVec3 r1 = w.row(1);
    const IntVec3 test = plus(plus(IntVec3{{2 * r1(1), 2 * r1(2), 2 * r1(3)}}, w.row(2)), w.row(3));
    out.set(not_primitive(test) ? "Rhombohedral, obverse setting cell" : "Rhombohedral, reverse setting cell", "hR");
  }
  w.complete(cell);
  return true;
}

// Four of the five axes lie in the plane across c, 45 degrees apart, and c is perpendicular to
// them all. So an axis that forms a 45-degree pair is in the plane, and the one left unmarked is
// c.
bool tetragonal(Axes_Work& w, Outcome& out, CELL_TYPE& cell) {
  // Indexed by axis number 1 to 5; element 0 is unused.
  int marks[6] = {0, 0, 0, 0, 0, 0};
  int ia = 0, ib = 0;
  const auto& L = w.axes.Axis_Lengths;
  for (int i = 1; i <= 4; ++i)
    for (int j = i + 1; j <= 5; ++j) {
      const RealVec3 ei = w.axis_cart(i), ej = w.axis_cart(j);
      if (w.near(ei, ej, 45.0f) || w.near(ei, ej, 135.0f)) {
        marks[i] = marks[j] = 1;
        // The shorter axis of a pair is an edge, the longer one a diagonal. ia keeps the first
        // choice and ib the latest. With edges 1 and 2, diagonals 3 and 4, and c as 5, the pairs
        // (1,3), (1,4), (2,3), (2,4) choose 1, 1, 2, 2, so ia = 1 and ib = 2.
        const int k = L(i) <= L(j) ? i : j;
        if (ia == 0)
          ia = k;
        else
          ib = k;
      }
    }
  int ic = 0;
  for (int k = 1; k <= 5 && ic == 0; ++k)
    if (marks[k] == 0) ic = k;
  // ib is still 0 when a single pair was found, which is not enough for two edges.
  if (ia == 0 || ib == 0) {
    out.message = "Basis vectors a-b not found!";
    return false;
  }
  if (ic == 0) {  // every axis lies in a 45-degree pair: no c axis is left
    out.message = "Error in tetragonal cell";
    return false;
  }
  w.set_row_from_axis(1, ia);
  w.set_row_from_axis(2, ib);
  w.set_row_from_axis(3, ic);
  // Only 1 and 2 are accepted. Any other value returns with the rows of T already replaced but the
  // cell not set up.
  const int32_t d = w.positive_det(3);
  if (d == 1) {
    out.set("Tetragonal, Primitive cell", "tP");
  } else if (d == 2) {
    out.set("Tetragonal, I-centred cell", "tI");
  } else {
    out.message = "Error in tetragonal cell";
    return false;
  }
  w.complete(cell);
  return true;
}

// Looks for two equally long axes at 120 degrees as a and b, then for an axis at right angles to
// both as c.
bool hexagonal(Axes_Work& w, Outcome& out, CELL_TYPE& cell, float delta) {
  const auto& L = w.axes.Axis_Lengths;
  int ia = 0, ib = 0;
  // A pair at 60 degrees need not be tried: three axes of one kind, 60 degrees apart as lines,
  // contain a pair at 120 whichever way each one points. The first pair found wins.
  for (int i = 1; i <= 6 && ia == 0; ++i)
    for (int j = i + 1; j <= 7 && ia == 0; ++j)
      if (w.near(w.axis_cart(i), w.axis_cart(j), 120.0f) && std::fabs(L(i) - L(j)) < delta) {
        ia = i;
        ib = j;
      }
  if (ia == 0) return false;  // the message is left as it was
  int ic = 0;
  // ia and ib need no exclusion, as neither is at 90 degrees to itself.
  for (int k = 1; k <= 7 && ic == 0; ++k)
    if (w.near(w.axis_cart(k), w.axis_cart(ia), 90.0f) && w.near(w.axis_cart(k), w.axis_cart(ib), 90.0f)) ic = k;
  if (ic == 0) {
    out.message = "The c-axis of a hexagonal cell was not found!";
    return false;
  }
  w.set_row_from_axis(1, ia);
  w.set_row_from_axis(2, ib);
  w.set_row_from_axis(3, ic);
  // A determinant other than 1 still completes the cell and returns true; the doubt shows in the
  // symbol hX and the message.
  const int32_t d = w.positive_det(3);
  if (d == 1)
    out.set("Hexagonal, Primitive cell", "hP");
  else
    out.set("Hexagonal, centred cell? possible mistake", "hX");
  w.complete(cell);
  return true;
}

// The cell edges are the first three axes that are mutually perpendicular and equally long. The
// length test rejects triples that mix edges with face diagonals: for an edge of 4 in a primitive
// lattice, two diagonals of 5.66 and one edge are also mutually perpendicular.
bool cubic(Axes_Work& w, Outcome& out, CELL_TYPE& cell, float delta) {
  const auto& L = w.axes.Axis_Lengths;
  auto right = [&](int i, int j) { return w.near(w.axis_cart(i), w.axis_cart(j), 90.0f); };
  auto equal = [&](int i, int j) { return std::fabs(L(i) - L(j)) < delta; };
  int ti = 0, tj = 0, tk = 0;
  for (int i = 1; i <= 7 && ti == 0; ++i)
    for (int j = i + 1; j <= 8 && ti == 0; ++j)
      for (int k = j + 1; k <= 9 && ti == 0; ++k)
        if (right(i, j) && right(i, k) && right(j, k) && equal(i, j) && equal(i, k) && equal(j, k)) {
          ti = i;
          tj = j;
          tk = k;
        }
  if (ti == 0) {
    out.message = "Pseudo-cubic but tolerance too small ... ";
    return false;
  }
  w.set_row_from_axis(1, ti);
  w.set_row_from_axis(2, tj);
  w.set_row_from_axis(3, tk);
  classify_primitive_centred_or_f(w, out, "Cubic, ", "c");
  w.complete(cell);
  return true;
}

}  // namespace

void Conventional_Cell_From_Axes(const DIAD_AXES_TYPE& axes, CELL_TYPE& cell, IntMat3& T, std::string& message,
                                 bool& ok, std::string* lattice_symbol, std::optional<float> length_tol) {
  ok = true;
  // T starts as the unit matrix, which is what the caller gets back when the number of axes is not
  // accepted. The searches replace it row by row, so after their failure it may be partly changed.
  T = IntMat3{};
  T(1, 1) = T(2, 2) = T(3, 3) = 1;
  // An absolute difference in the unit of the cell lengths, used for seven and nine axes; the
  // other cases work with the angular tolerance alone.
  const float delta = length_tol.value_or(0.2f);
  Axes_Work w(axes, T);
  Outcome out{message, lattice_symbol};
  // The number of two-fold axes identifies the lattice symmetry. A lattice without any, the
  // triclinic case, ends in the default branch as an error.
  switch (axes.Num_Axes) {
    case 1: ok = monoclinic(w, out, cell); break;
    case 3: ok = three_axes(w, out, cell); break;
    case 5: ok = tetragonal(w, out, cell); break;
    case 7: ok = hexagonal(w, out, cell, delta); break;
    case 9: ok = cubic(w, out, cell, delta); break;
    default:
      message = "Wrong number of two-fold axes! " + rt::write_string("(i3)", axes.Num_Axes);
      ok = false;
  }
}

// Finds the two shortest non-collinear integer vectors t with h.t = 0. Two components are scanned
// and the third follows from the condition.
void Get_Plane_Basis_Vectors(float d, const IntVec3& h, const CELL_TYPE& cell, PLANE_BASIS_TYPE& result, bool& ok,
                             bool direct_space) {
  result.Layer = 0;
  result.Axis = h;
  ok = false;
  const RealMat3& G = direct_space ? cell.GD : cell.GR;
  // The bound is on squared length. In direct space d is the greatest length; in reciprocal space
  // it is the smallest spacing, so lengths go up to 1/d. d = 2 gives 4 or 0.25.
  const float bound = direct_space ? d * d : 1.0f / (d * d);
  // Solving for the component where h is largest in size avoids a zero divisor unless h is
  // entirely zero. In that case both ranges are 0, nothing is scanned and ok stays false.
  int p = 1;
  for (int i = 2; i <= 3; ++i)
    if (std::abs(h(i)) > std::abs(h(p))) p = i;
  const int l = p == 1 ? 2 : 1, u = p == 3 ? 2 : 3;
  IntVec3 hw = h;
  if (hw(p) < 0)
    for (int i = 1; i <= 3; ++i) hw(i) = -hw(i);
  const int32_t hmax = std::abs(h(p));
  auto range = [&](int i) {
    const float a = cell.Lengths(i);
    const int32_t r = nint(direct_space ? d / a + 1.0f : a / d + 1.0f);
    return std::min(3 * hmax, r);
  };
  const int32_t rl = range(l), ru = range(u);
  // Starting values, not results: the large q1 and q2 let the first accepted vectors in, and the
  // counts tell whether v1 and v2 were really found.
  IntVec3 v1{{71, 121, 113}}, v2{{117, 91, -111}};
  float q1 = 100000.0f, q2 = 100000.0f;
  int count1 = 0, count2 = 0;
  for (int32_t tl = rl; tl >= -rl; --tl)
    for (int32_t tu = ru; tu >= -ru; --tu) {
      if (tl == 0 && tu == 0) continue;
      // For h = (1, 1, 2) the third component is solved: (1, 1) gives -2 / 2 = -1, so t = (1, 1,
      // -1); (1, 0) gives -1, which 2 does not divide, and is skipped.
      const int32_t num = -(hw(l) * tl + hw(u) * tu);
      if (hw(p) == 0 || num % hw(p) != 0) continue;
      IntVec3 t{};
      t(l) = tl;
      t(u) = tu;
      t(p) = num / hw(p);
      float q = 0.0f;
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) q += static_cast<float>(t(i)) * G(i, j) * static_cast<float>(t(j));
      // Written as a negation so that a NaN is rejected too.
      if (!(q >= 1.0E-20f && q <= bound)) continue;
      // Keeps q1 <= q2 with v1 and v2 not collinear. A vector no shorter than v1 can only replace
      // v2.
      if (q >= q1) {
        if (q < q2 && !Int_Vectors_Collinear(t, v1, 3)) {
          v2 = t;
          q2 = q;
          ++count2;
        }
      } else {
        // The old shortest vector moves to second place unless t is a shorter one along the same
        // line, in which case v2 stays.
        if (!Int_Vectors_Collinear(t, v1, 3)) {
          v2 = v1;
          q2 = q1;
          // On the first hit v1 still holds its starting value, so moving it to v2 does not count
          // as a find.
          if (count1 > 0) ++count2;
        }
        v1 = t;
        q1 = q;
        ++count1;
      }
    }
  ok = count1 > 0 && count2 > 0;
  // Chooses between v and -v, which serve equally well: (-1, -1, 2) becomes (1, 1, -2) and (0, -1,
  // 0) becomes (0, 1, 0), while (-1, 0, 1) stays.
  auto sign_rule = [](IntVec3& v) {
    int neg = 0, zero = 0;
    for (int i = 1; i <= 3; ++i) {
      if (v(i) < 0) ++neg;
      if (v(i) == 0) ++zero;
    }
    if (neg >= 2 || (neg == 1 && zero == 2))
      for (int i = 1; i <= 3; ++i) v(i) = -v(i);
  };
  sign_rule(v1);
  sign_rule(v2);
  result.Vector1 = v1;
  result.Vector2 = v2;
}

void Crystal_Family_Of_Cell(const CELL_TYPE& cell, std::string& family, std::string& family_letter,
                            std::string& crystal_system) {
  Init_Metrics_Error();
  family.clear();
  family_letter.clear();
  crystal_system.clear();
  // One absolute tolerance serves both lengths and degrees.
  auto eq = [](float x, float y) { return std::fabs(x - y) <= 0.0001f; };
  const float a = cell.Lengths(1), b = cell.Lengths(2), c = cell.Lengths(3);
  const float al = cell.Angles(1), be = cell.Angles(2), ga = cell.Angles(3);
  // Counts the values equal to the first one, itself included: lengths 5, 5, 7 give 2, but 5, 7, 7
  // give 1.
  const int n_len = 1 + (eq(b, a) ? 1 : 0) + (eq(c, a) ? 1 : 0);
  const int n_ang = 1 + (eq(be, al) ? 1 : 0) + (eq(ga, al) ? 1 : 0);
  const char* f = nullptr;
  const char* s = nullptr;
  if (n_ang == 1) {
    f = s = "Triclinic";
  } else if (n_ang == 2) {
    if (eq(be, al)) {
      if (eq(ga, 120.0f)) {
        // With gamma at 120 but a and b different, no family is set and the error below is raised.
        if (eq(b, a)) f = s = "Hexagonal";
      } else {
        f = s = "Monoclinic";
      }
    } else if (eq(al, 90.0f)) {  // gamma = alpha
      f = s = "Monoclinic";
    }
  } else if (eq(al, 90.0f)) {
    if (n_len == 1)
      f = s = "Orthorhombic";
    else if (n_len == 2 && eq(b, a))
      f = s = "Tetragonal";
    else if (n_len == 3)
      f = s = "Cubic";
  } else if (n_len == 3) {
    f = "Hexagonal";
    s = "Trigonal";
  }
  // The three output texts were cleared at the start and stay empty on this path.
  if (!f) {
    Metrics_Error_State.set(" Error obtaining Crystal Familiy");
    return;
  }
  family = f;
  crystal_system = s;
  const std::string fs = f;
  // Triclinic takes "a" because its initial would clash with that of Tetragonal. A trigonal cell
  // gets "h", since its family is Hexagonal.
  family_letter = fs == "Triclinic" ? "a" : std::string(1, static_cast<char>(std::tolower(fs[0])));
}

void Symmetrize_By_Crystal_System(RealMat3& G, std::string_view crystal_system) {
  // Four letters are compared, without regard to case or leading blanks.
  const std::string key = rt::sub(rt::upper(rt::adjustl(crystal_system)), 1, 4);
  auto zero_off = [&] { G(1, 2) = G(1, 3) = G(2, 3) = 0.0f; };
  if (key == "TRIC" || key == "MONO") {
    G(1, 2) = (G(1, 2) + G(2, 1)) / 2.0f;
    G(1, 3) = (G(1, 3) + G(3, 1)) / 2.0f;
    G(2, 3) = (G(2, 3) + G(3, 2)) / 2.0f;
  } else if (key == "ORTH") {
    zero_off();
  } else if (key == "TETR" || key == "TRIG" || key == "HEXA") {
    zero_off();
    G(1, 1) = G(2, 2) = (G(1, 1) + G(2, 2)) / 2.0f;
  } else if (key == "CUBI") {
    zero_off();
    G(1, 1) = G(2, 2) = G(3, 3) = (G(1, 1) + G(2, 2) + G(3, 3)) / 3.0f;
  }
  // The branches settle the upper triangle, which is copied down here so that G comes out
  // symmetric. For an unknown name this copy is the only change.
  G(2, 1) = G(1, 2);
  G(3, 1) = G(1, 3);
  G(3, 2) = G(2, 3);
}

}  // namespace zorl
