// The placement of a Z-matrix (distance, bond angle and torsion against
// earlier atoms) in single or double precision, and the derivatives of the
// placed positions by every value. The single-precision form is the one the
// structure-file conversions have always used: its arithmetic (order of
// operations included) is kept as it was, so converted files do not change.
#include <cmath>
#include <cstddef>

#include "crystlib/math/zorl_angle_constants.h"
#include "crystlib/math/zorl_math_general.h"
#include "crystlib/molecules/molecules_internal.h"
#include "crystlib/molecules/zorl_molecular_crystals.h"

namespace zorl {

namespace {

template <class T>
using V = Zmatrix_Vector<T>;

template <class T>
V<T> sub(const V<T>& a, const V<T>& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
template <class T>
V<T> add(const V<T>& a, const V<T>& b) {
  return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
template <class T>
V<T> scale(T s, const V<T>& a) {
  return {s * a[0], s * a[1], s * a[2]};
}
template <class T>
T dot(const V<T>& a, const V<T>& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
template <class T>
T length(const V<T>& a) {
  return std::sqrt(dot(a, a));
}
template <class T>
V<T> cross(const V<T>& p, const V<T>& q) {
  return {p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]};
}
// The part of a along no unit vector e: a - e (e.a).
template <class T>
V<T> across(const V<T>& a, const V<T>& e) {
  return sub(a, scale(dot(e, a), e));
}
// -1 for a negative x, else 1 (the sign that |x| takes).
template <class T>
T sign_of(T x) {
  return x < T(0) ? T(-1) : T(1);
}

// Sine of the angle between u and v below which they count as parallel.
template <class T>
constexpr T Parallel_Tolerance = static_cast<T>(1.0e-5);
static_assert(Parallel_Tolerance<float> == 1.0e-5f);
// Sine of a bond angle below which the atom lies on the line of its first
// two references, so that the plane of the references does not matter.
template <class T>
constexpr T On_Line_Sine = static_cast<T>(1.0e-5);

// The frame of an atom's references: e1 along u (B - A), e2 in the plane of u
// and v (C - B) towards v, e3 = e1 x e2. Where u is zero or v lies along u a
// fixed choice is made (e1 along x; e3 normal to e1 and to the axis e1 is
// least along), and the flags say which.
template <class T>
struct Frame {
  V<T> e1, e2, e3;
  T lu = 0, ln = 0;       // |u|, and the length of the normal e3 was made from
  bool along_u = false;   // e1 is u / |u|
  bool in_plane = false;  // e3 is the normal of u and v
  V<T> axis{};            // the axis of the fixed normal when not in_plane
  bool set_by_references() const { return along_u && in_plane; }
};

template <class T>
Frame<T> frame_of(const V<T>& u, const V<T>& v) {
  Frame<T> f;
  f.lu = length(u);
  f.along_u = f.lu > T(0);
  f.e1 = f.along_u ? scale(T(1) / f.lu, u) : V<T>{1, 0, 0};
  V<T> n = cross(f.e1, v);
  f.in_plane = length(n) > Parallel_Tolerance<T> * length(v);
  if (!f.in_plane) {
    f.axis = std::fabs(f.e1[0]) < static_cast<T>(0.9) ? V<T>{1, 0, 0} : V<T>{0, 1, 0};
    n = cross(f.e1, f.axis);
  }
  f.ln = length(n);
  f.e3 = scale(T(1) / f.ln, n);
  f.e2 = cross(f.e3, f.e1);
  return f;
}

// The moves of the frame's axes for moves du of u and dv of v.
template <class T>
void frame_moves(const Frame<T>& f, const V<T>& v, const V<T>& du, const V<T>& dv, V<T>& de1, V<T>& de2, V<T>& de3) {
  de1 = f.along_u ? scale(T(1) / f.lu, across(du, f.e1)) : V<T>{};
  const V<T> dn = f.in_plane ? add(cross(de1, v), cross(f.e1, dv)) : cross(de1, f.axis);
  de3 = scale(T(1) / f.ln, across(dn, f.e3));
  de2 = add(cross(de3, f.e1), cross(f.e3, de1));
}

// The offset of a placed atom from its first reference along e1, e2, e3:
// d cos a, d sin a cos t, d sin a |sin t| (negative with the torsion).
template <class T>
V<T> offset_components(const V<T>& values) {
  const T d = values[0], ca = Cos_Deg(values[1]), ct = Cos_Deg(values[2]);
  const T s = std::fabs(T(1) - ca * ca);
  const T u1 = d * ca;
  const T u2 = d * std::sqrt(s) * ct;
  // The sign comes from the torsion itself, not from its sine.
  T u3 = d * std::sqrt(std::fabs(s - ct * ct * s));
  if (values[2] < T(0)) u3 = -u3;
  return {u1, u2, u3};
}

template <class T>
V<T> in_frame(const V<T>& u, const V<T>& e1, const V<T>& e2, const V<T>& e3) {
  return add(add(scale(u[0], e1), scale(u[1], e2)), scale(u[2], e3));
}

// The move of those components per unit of value q (0 distance, 1 bond
// angle, 2 torsion; angles per radian).
template <class T>
V<T> offset_component_moves(const V<T>& values, int32_t q) {
  const T d = values[0];
  const T ca = Cos_Deg(values[1]), sa = Sin_Deg(values[1]);
  const T ct = Cos_Deg(values[2]), st = Sin_Deg(values[2]);
  const T torsion_sign = sign_of(values[2]);
  const T s = std::sqrt(std::fabs(T(1) - ca * ca));                    // |sin a|
  const T g = torsion_sign * std::sqrt(std::fabs(T(1) - ct * ct));     // |sin t| with the torsion's sign
  switch (q) {
    case 0:
      return {ca, s * ct, s * g};
    case 1: {
      const T ds = sign_of(sa) * ca;
      return {-d * sa, d * ds * ct, d * ds * g};
    }
    default: {
      const T dg = torsion_sign * sign_of(st) * ct;
      return {T(0), -d * s * st, d * s * dg};
    }
  }
}

bool keeps_values(Zmatrix_Placing p) {
  return p == Zmatrix_Placing::Too_Few_Atoms || p == Zmatrix_Placing::Missing_Reference ||
         p == Zmatrix_Placing::Reference_Not_Earlier;
}

// Atom 3 bonded to atom 1 (N1 1) or to atom 2.
template <class T>
bool third_on_first(const Zmatrix_Placement<T>& z) {
  return z.Refs[2][0] == 1;
}

}  // namespace

template <class T>
Zmatrix_Vector<T> Zmatrix_Atom_Position(const Zmatrix_Vector<T>& Values, const Zmatrix_Vector<T>& A,
                                        const Zmatrix_Vector<T>& B, const Zmatrix_Vector<T>& C, bool& In_Plane) {
  const Frame<T> f = frame_of(sub(B, A), sub(C, B));
  In_Plane = f.set_by_references();
  return add(A, in_frame(offset_components(Values), f.e1, f.e2, f.e3));
}

template <class T>
void Place_Zmatrix(Zmatrix_Placement<T>& Z) {
  const size_t n = Z.Values.size();
  Z.Position = Z.Values;
  Z.Placing.assign(n, Zmatrix_Placing::Placed);
  if (n < 3 || Z.Refs.size() < n) {
    Z.Placing.assign(n, Zmatrix_Placing::Too_Few_Atoms);
    return;
  }
  Z.Position[0] = {0, 0, 0};
  Z.Position[1] = {Z.Values[1][0], 0, 0};
  const T d = Z.Values[2][0], theta = Z.Values[2][1];
  if (third_on_first(Z))
    Z.Position[2] = {d * Cos_Deg(theta), d * Sin_Deg(theta), 0};
  else
    Z.Position[2] = {Z.Position[1][0] + d * Cos_Deg(T(180) - theta), d * Sin_Deg(T(180) - theta), 0};
  for (size_t i = 3; i < n; ++i) {
    const auto& r = Z.Refs[i];
    if (r[0] == 0 || r[1] == 0 || r[2] == 0) {
      Z.Placing[i] = Zmatrix_Placing::Missing_Reference;
      continue;
    }
    const auto earlier = [i](int32_t k) { return k >= 1 && static_cast<size_t>(k) <= i; };
    if (!earlier(r[0]) || !earlier(r[1]) || !earlier(r[2])) {
      Z.Placing[i] = Zmatrix_Placing::Reference_Not_Earlier;
      continue;
    }
    const V<T>& a = Z.Position[static_cast<size_t>(r[0] - 1)];
    const V<T>& b = Z.Position[static_cast<size_t>(r[1] - 1)];
    const V<T>& c = Z.Position[static_cast<size_t>(r[2] - 1)];
    bool in_plane = false;
    const V<T> p = Zmatrix_Atom_Position(Z.Values[i], a, b, c, in_plane);
    // Off the line of its references the atom needs their plane.
    const T ca = Cos_Deg(Z.Values[i][1]);
    if (!in_plane && (length(sub(b, a)) == T(0) || std::sqrt(std::fabs(T(1) - ca * ca)) > On_Line_Sine<T>))
      Z.Placing[i] = Zmatrix_Placing::Collinear_References;
    Z.Position[i] = p;
  }
}

template <class T>
void Zmatrix_Position_Derivatives(const Zmatrix_Placement<T>& Z, int32_t Atom, int32_t Value,
                                  std::vector<Zmatrix_Vector<T>>& Move) {
  const size_t n = Z.Position.size();
  Move.assign(n, V<T>{});
  if (Atom < 1 || static_cast<size_t>(Atom) > n || Value < 1 || Value > 3 || Z.Placing.size() != n) return;
  const size_t k = static_cast<size_t>(Atom - 1);
  const int32_t q = Value - 1;
  const V<T>& x = Z.Values[k];
  // The atom's own move.
  if (keeps_values(Z.Placing[k])) {
    Move[k][static_cast<size_t>(q)] = q == 0 ? T(1) : static_cast<T>(Degrees_Per_Radian);
  } else if (k == 1) {
    if (q == 0) Move[1] = {1, 0, 0};
  } else if (k == 2) {
    // Atom 3 at d (cos w, sin w) from atom 1, or from atom 2 with w = 180 - theta.
    const bool first = third_on_first(Z);
    const T w = first ? x[1] : T(180) - x[1], cw = Cos_Deg(w), sw = Sin_Deg(w);
    if (q == 0) Move[2] = {cw, sw, 0};
    if (q == 1) Move[2] = first ? V<T>{-x[0] * sw, x[0] * cw, 0} : V<T>{x[0] * sw, -x[0] * cw, 0};
  } else if (k >= 3) {
    const auto& r = Z.Refs[k];
    const V<T>& a = Z.Position[static_cast<size_t>(r[0] - 1)];
    const Frame<T> f = frame_of(sub(Z.Position[static_cast<size_t>(r[1] - 1)], a),
                                sub(Z.Position[static_cast<size_t>(r[2] - 1)], Z.Position[static_cast<size_t>(r[1] - 1)]));
    Move[k] = in_frame(offset_component_moves(x, q), f.e1, f.e2, f.e3);
  }
  // The atoms placed after it follow their references.
  for (size_t j = k + 1; j < n; ++j) {
    if (keeps_values(Z.Placing[j])) continue;
    if (j == 2) {
      if (!third_on_first(Z)) Move[2][0] += Move[1][0];
      continue;
    }
    if (j < 3) continue;
    const auto& r = Z.Refs[j];
    const size_t ia = static_cast<size_t>(r[0] - 1), ib = static_cast<size_t>(r[1] - 1), ic = static_cast<size_t>(r[2] - 1);
    const V<T> du = sub(Move[ib], Move[ia]), dv = sub(Move[ic], Move[ib]);
    if (Move[ia] == V<T>{} && du == V<T>{} && dv == V<T>{}) continue;
    const V<T> u = sub(Z.Position[ib], Z.Position[ia]), v = sub(Z.Position[ic], Z.Position[ib]);
    const Frame<T> f = frame_of(u, v);
    V<T> de1, de2, de3;
    frame_moves(f, v, du, dv, de1, de2, de3);
    Move[j] = add(Move[ia], in_frame(offset_components(Z.Values[j]), de1, de2, de3));
  }
}

template void Place_Zmatrix(Zmatrix_Placement<float>&);
template void Place_Zmatrix(Zmatrix_Placement<double>&);
template void Zmatrix_Position_Derivatives(const Zmatrix_Placement<float>&, int32_t, int32_t,
                                           std::vector<Zmatrix_Vector<float>>&);
template void Zmatrix_Position_Derivatives(const Zmatrix_Placement<double>&, int32_t, int32_t,
                                           std::vector<Zmatrix_Vector<double>>&);
template Zmatrix_Vector<float> Zmatrix_Atom_Position(const Zmatrix_Vector<float>&, const Zmatrix_Vector<float>&,
                                                     const Zmatrix_Vector<float>&, const Zmatrix_Vector<float>&, bool&);
template Zmatrix_Vector<double> Zmatrix_Atom_Position(const Zmatrix_Vector<double>&, const Zmatrix_Vector<double>&,
                                                      const Zmatrix_Vector<double>&, const Zmatrix_Vector<double>&,
                                                      bool&);

namespace molecule_detail {

namespace {
Zmatrix_Vector<float> array_of(const RealVec3& a) { return {a(1), a(2), a(3)}; }
RealVec3 vec_of(const Zmatrix_Vector<float>& a) { return vec(a[0], a[1], a[2]); }
}  // namespace

bool plane_frame(const RealVec3& u, const RealVec3& v, RealVec3& e1, RealVec3& e2, RealVec3& e3) {
  const Frame<float> f = frame_of(array_of(u), array_of(v));
  e1 = vec_of(f.e1);
  e2 = vec_of(f.e2);
  e3 = vec_of(f.e3);
  return f.set_by_references();
}

RealVec3 zmatrix_offset(const RealVec3& values, const RealVec3& e1, const RealVec3& e2, const RealVec3& e3) {
  return vec_of(in_frame(offset_components(array_of(values)), array_of(e1), array_of(e2), array_of(e3)));
}

}  // namespace molecule_detail

}  // namespace zorl
