// Point geometry of ZORL_GEOMETRY_CALC: the error state, point lists,
// distances, angles, torsions, reductions, and distances, angles and torsions
// with standard deviations.
#include <cmath>

#include "crystlib/geometry_calc/zorl_geometry_calc.h"
#include "crystlib/math/zorl_angle_constants.h"
#include "runtime/text.h"

namespace zorl {

namespace {

// Turns Cartesian or fractional coordinates into distances, angles and torsions, plain or with
// standard deviations propagated from the atoms and, for distances and the angles built on them,
// from the cell. The routines with deviations first make fractional coordinates Cartesian through
// Cr_Orth_cel, and the angle is assembled from three distance calls. Geom_Error_State is shared:
// the angle and torsion routines with deviations clear it on entry and set it on failure, so read
// it before the next such call. The plain angle functions answer degenerate input with 0 and leave
// that state alone.
constexpr float zero_distance = 1.0E-4f;
const char* const zero_distance_message = "Some of the distances between atoms are zero! ";
const char* const torsion_problem_message = "Problem in Torsion and Sigma routine!. Please check!";

float dot3(const RealVec3& a, const RealVec3& b) { return a(1) * b(1) + a(2) * b(2) + a(3) * b(3); }
float norm3(const RealVec3& a) { return std::sqrt(dot3(a, a)); }
// Gives a - b, so minus3(x1, x0) points from x0 to x1.
RealVec3 minus3(const RealVec3& a, const RealVec3& b) { return RealVec3{{a(1) - b(1), a(2) - b(2), a(3) - b(3)}}; }
RealVec3 matvec3(const RealMat3& m, const RealVec3& v) {
  RealVec3 w{};
  for (int i = 1; i <= 3; ++i) w(i) = m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3);
  return w;
}
RealVec3 scaled3(const RealVec3& a, float f) { return RealVec3{{a(1) * f, a(2) * f, a(3) * f}}; }

// Angle (degrees) between u and v, optionally in the metric g.
template <class T>
float vector_angle(Vector_View<const T> u, Vector_View<const T> v, const std::optional<Matrix_View<const float>>& g) {
  // The dimension comes from u alone, so v needs at least n elements and g at least n rows and
  // columns.
  const int32_t n = u.size();
  auto at = [](Vector_View<const T> w, int32_t i) { return static_cast<float>(w(i)); };
  // Forms a^T g b. With g = diag(4, 1, 1) and a = b = (1, 0, 0) it gives 4, a length of 2.
  auto gdot = [&](Vector_View<const T> a, Vector_View<const T> b) {
    float s = 0.0f;
    for (int32_t i = 1; i <= n; ++i) {
      float gb = 0.0f;
      for (int32_t j = 1; j <= n; ++j) gb += (*g)(i, j) * at(b, j);
      s += at(a, i) * gb;
    }
    return s;
  };
  if (!g) {
    float su = 0.0f, sv = 0.0f, uv = 0.0f;
    for (int32_t i = 1; i <= n; ++i) {
      su += at(u, i) * at(u, i);
      sv += at(v, i) * at(v, i);
      uv += at(u, i) * at(v, i);
    }
    const float nu = std::sqrt(su), nv = std::sqrt(sv);
    if (nu < 1.0E-5f || nv < 1.0E-5f) return 0.0f;
    return Acos_Deg(uv / nu / nv);
  }
  const float a = std::sqrt(gdot(u, u)), b = std::sqrt(gdot(v, v));
  // The negated test also catches a NaN length, the root of a negative product when the metric is
  // not positive definite.
  if (!(a >= 1.0E-5f) || !(b >= 1.0E-5f)) return 0.0f;
  return Acos_Deg(gdot(u, v) / a / b);
}

}  // namespace

void Reset_Geom_Error() { Geom_Error_State.clear(); }

void Init_Point_List(int32_t n, POINT_LIST_TYPE& list, int32_t& error) {
  // A size below 1 sets the error code and leaves the list as it was.
  if (n < 1) {
    error = 1;
    return;
  }
  // Each array is tried on its own; the code is nonzero when any failed.
  error = 0;
  auto note = [&error](int status) {
    if (status != 0) error = status;
  };
  // An array already allocated keeps its present extent, so a new size takes effect only after
  // Deallocate_Point_List.
  if (!list.Labels.allocated()) note(list.Labels.allocate_stat({rt::Bounds(n)}));
  if (!list.Tags.allocated()) note(list.Tags.allocate_stat({rt::Bounds(n)}));
  if (!list.Coords.allocated()) note(list.Coords.allocate_stat({rt::Bounds(3), rt::Bounds(n)}));
  list.Num_Points = 0;
  if (list.Labels.allocated())
    for (std::string& label : list.Labels) label.assign(20, ' ');
  if (list.Tags.allocated()) list.Tags = 0;
  if (list.Coords.allocated()) list.Coords = 0.0f;
}

void Deallocate_Point_List(POINT_LIST_TYPE& list) {
  if (list.Labels.allocated()) list.Labels.deallocate();
  if (list.Tags.allocated()) list.Tags.deallocate();
  if (list.Coords.allocated()) list.Coords.deallocate();
  list.Num_Points = 0;
}

// The fractional difference is made Cartesian before its length is taken: with orthogonal axes of
// 10, a difference of (0.1, 0, 0) gives 1.
float Cell_Distance(const RealVec3& x0, const RealVec3& x1, const CELL_TYPE& cell) {
  return norm3(matvec3(cell.Cr_Orth_cel, minus3(x1, x0)));
}

double Cell_Distance(const DoubleVec3& x0, const DoubleVec3& x1, const CELL_TYPE& cell) {
  double s = 0.0;
  for (int i = 1; i <= 3; ++i) {
    double vi = 0.0;
    for (int j = 1; j <= 3; ++j) vi += static_cast<double>(cell.Cr_Orth_cel(i, j)) * (x1(j) - x0(j));
    s += vi * vi;
  }
  return std::sqrt(s);
}

float Distance_Coord_Type(const RealVec3& x0, const RealVec3& x1, std::optional<std::string_view> code) {
  // A missing or empty code counts as 'C'. A letter other than C or S ends in 0, the same result
  // as for coincident points.
  const char c = (code && !code->empty()) ? (*code)[0] : 'C';
  if (c == 'C' || c == 'c') return norm3(minus3(x1, x0));
  if (c == 'S' || c == 's') {
    // p holds the radius, the angle from z and the azimuth, in degrees: (1, 90, 0) becomes (1, 0,
    // 0) and (1, 90, 90) becomes (0, 1, 0), 1.414 apart.
    auto cartesian = [](const RealVec3& p) {
      return RealVec3{{p(1) * Sin_Deg(p(2)) * Cos_Deg(p(3)), p(1) * Sin_Deg(p(2)) * Sin_Deg(p(3)),
                       p(1) * Cos_Deg(p(2))}};
    };
    return norm3(minus3(cartesian(x1), cartesian(x0)));
  }
  return 0.0f;
}

float Vector_Angle(Vector_View<const float> u, Vector_View<const float> v, std::optional<Matrix_View<const float>> g) {
  return vector_angle<float>(u, v, g);
}
float Vector_Angle(Vector_View<const int32_t> u, Vector_View<const int32_t> v,
                   std::optional<Matrix_View<const float>> g) {
  return vector_angle<int32_t>(u, v, g);
}

float Torsion_Angle_Vectors(const RealVec3& u, const RealVec3& v, const RealVec3& w) {
  const RealVec3 n1 = Cross_Product_Real3(u, v), n2 = Cross_Product_Real3(v, w);
  // Both normals are perpendicular to v, so m lies along v and the sign of m.v tells the sense of
  // the turn. A planar chain has m = 0 and takes s = 1, so a flat trans arrangement comes out as
  // -180.
  const RealVec3 m = Cross_Product_Real3(n1, n2);
  const float s = dot3(m, v) < 0.0f ? -1.0f : 1.0f;
  const float l1 = norm3(n1), l2 = norm3(n2);
  // Three collinear points leave a plane undefined and its normal zero.
  if (l1 < 1.0E-5f || l2 < 1.0E-5f) return 0.0f;
  return -s * Acos_Deg(dot3(n1, n2) / l1 / l2);
}

float Torsion_Angle(const RealVec3& p1, const RealVec3& p2, const RealVec3& p3, const RealVec3& p4) {
  return Torsion_Angle_Vectors(minus3(p2, p1), minus3(p3, p2), minus3(p4, p3));
}

// Works in radians. Adding 6 pi makes the fmod argument positive for x above about -18.85, the
// range this needs, as fmod keeps the sign of its argument. For x = 4 the remainder 4 exceeds pi
// and becomes -2.283.
float Reduce_Angle(float x) {
  const float r = static_cast<float>(std::fmod(static_cast<double>(x) + 18.84955592153876, 6.283185307179586));
  if (static_cast<double>(r) > 3.141592653589793) return static_cast<float>(static_cast<double>(r) - 6.283185307179586);
  return r;
}
std::vector<float> Reduce_Angle(Vector_View<const float> x) {
  std::vector<float> r(static_cast<size_t>(x.size()));
  for (int32_t i = 1; i <= x.size(); ++i) r[static_cast<size_t>(i - 1)] = Reduce_Angle(x(i));
  return r;
}

// The offset of 10 lets trunc act as floor for x down to -10: -0.25 gives 9.75 and then 0.75.
float Reduce_To_Cell(float x) {
  const float y = x + 10.0f;
  return y - std::trunc(y);
}
std::vector<float> Reduce_To_Cell(Vector_View<const float> x) {
  std::vector<float> r(static_cast<size_t>(x.size()));
  for (int32_t i = 1; i <= x.size(); ++i) r[static_cast<size_t>(i - 1)] = Reduce_To_Cell(x(i));
  return r;
}

// Propagates independent deviations of the fractional coordinates, cell lengths and cell angles.
// Each term is gathered as dis times the derivative times the deviation, and one division by dis
// at the end completes them. With orthogonal axes of 10, delta = (0.1, 0, 0) and s1 = (0.001, 0,
// 0) alone, gi is 10, the sum 0.0001 and sigma 0.01.
void Distance_With_Sigma(const CELL_TYPE& cell, const RealDeriv336& deriv, const RealVec3& x0, const RealVec3& x1,
                         const RealVec3& s0, const RealVec3& s1, float& dis, float& sigma) {
  const RealMat3& M = cell.Cr_Orth_cel;
  const RealVec3 delta = minus3(x1, x0);
  const RealVec3 v = matvec3(M, delta);
  dis = norm3(v);
  // Coincident points: the distance's gradient is undefined; no spread is
  // claimed rather than a division by zero.
  if (!(dis > 0.0f)) {
    sigma = 0.0f;
    return;
  }
  float sum = 0.0f;
  for (int i = 1; i <= 3; ++i) {
    const float gi = M(1, i) * v(1) + M(2, i) * v(2) + M(3, i) * v(3);  // (M^T v)_i
    sum += (gi * s1(i)) * (gi * s1(i)) + (gi * s0(i)) * (gi * s0(i));
  }
  double angle_terms = 0.0;
  for (int k = 1; k <= 6; ++k) {
    RealVec3 dk{};
    for (int i = 1; i <= 3; ++i)
      dk(i) = deriv(i, 1, k) * delta(1) + deriv(i, 2, k) * delta(2) + deriv(i, 3, k) * delta(3);
    // deriv(i, j, k) is the change of M(i, j) with cell parameter k, lengths first and then angles
    // in radians, so h is dis times the derivative of dis.
    const float h = dot3(v, dk);
    if (k <= 3) {
      sum += (h * cell.Length_Sigmas(k)) * (h * cell.Length_Sigmas(k));
    } else {
      const double sk = static_cast<double>(cell.Angle_Sigmas(k - 3)) * Radians_Per_Degree;
      angle_terms += (h * sk) * (h * sk);
    }
  }
  sigma = std::sqrt(static_cast<float>(static_cast<double>(sum) + angle_terms)) / dis;
}

// The angle is at x1, by the cosine rule: sides 3 and 4 with 5 opposite give 0.75 + 1.3333 -
// 2.0833 = 0, hence 90 degrees.
void Angle_With_Sigma(const CELL_TYPE& cell, const RealDeriv336& deriv, const RealVec3& x0, const RealVec3& x1,
                      const RealVec3& x2, const RealVec3& s0, const RealVec3& s1, const RealVec3& s2, float& angle,
                      float& sigma) {
  Reset_Geom_Error();
  angle = 0.0f;
  sigma = 0.0f;
  float dA = 0, sA = 0, dB = 0, sB = 0, dC = 0, sC = 0;
  Distance_With_Sigma(cell, deriv, x0, x1, s0, s1, dA, sA);
  Distance_With_Sigma(cell, deriv, x2, x1, s2, s1, dB, sB);
  Distance_With_Sigma(cell, deriv, x0, x2, s0, s2, dC, sC);
  if (dA <= zero_distance || dB <= zero_distance || dC <= zero_distance) {
    Geom_Error_State.set(zero_distance_message);
    return;
  }
  angle = Acos_Deg((dA / dB + dB / dA - dC * dC / dA / dB) * 0.5f);
  const float t1 = sC * dC / dA / dB, t2 = sA / dA, t3 = sB / dB;
  sigma = static_cast<float>(Degrees_Per_Radian * std::sqrt(t1 * t1 + t2 * t2 + t3 * t3));
}

// Only the atoms' deviations enter here, not those of the cell.
void Torsion_With_Sigma(const CELL_TYPE& cell, const RealVec3& x1, const RealVec3& x2, const RealVec3& x3,
                        const RealVec3& x4, const RealVec3& s1, const RealVec3& s2, const RealVec3& s3,
                        const RealVec3& s4, float& tau, float& sigma) {
  Reset_Geom_Error();
  const RealMat3& M = cell.Cr_Orth_cel;
  RealMat3 absM{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) absM(i, j) = std::fabs(M(i, j));
  const RealVec3 X1 = matvec3(M, x1), X2 = matvec3(M, x2), X3 = matvec3(M, x3), X4 = matvec3(M, x4);
  // Reduces three fractional deviations to one Cartesian value, the root mean square over the
  // axes. The absolute matrix keeps contributions of opposite sign from cancelling.
  auto isotropic = [&](const RealVec3& s) {
    const RealVec3 S = matvec3(absM, s);
    return std::sqrt(dot3(S, S) / 3.0f);
  };
  const float sig1 = isotropic(s1), sig2 = isotropic(s2), sig3 = isotropic(s3), sig4 = isotropic(s4);
  // b1 and b2 both end at X2, while b2 and b3 reach out from and to X3 so that c1 and c2 are the
  // cosines of the bond angles at X2 and X3.
  const RealVec3 b1 = minus3(X2, X1), b2 = minus3(X2, X3), b3 = minus3(X4, X3);
  const float d1 = norm3(b1), d2 = norm3(b2), d3 = norm3(b3);
  auto fail = [&](const char* message) {
    tau = 0.0f;
    sigma = 0.0f;
    Geom_Error_State.set(message);
  };
  if (d1 <= zero_distance || d2 <= zero_distance || d3 <= zero_distance) return fail(zero_distance_message);
  const RealVec3 e1 = scaled3(b1, 1.0f / d1), e2 = scaled3(b2, 1.0f / d2), e3 = scaled3(b3, 1.0f / d3);
  const float c1 = dot3(e1, e2), c2 = dot3(e2, e3);
  // Within about 0.8 degrees of a straight or folded bond angle the sines below approach zero and
  // the torsion loses its meaning.
  if (std::fabs(c1) > 0.9999f || std::fabs(c2) > 0.9999f) return fail(torsion_problem_message);
  const float sn1 = std::sqrt(1.0f - c1 * c1), sn2 = std::sqrt(1.0f - c2 * c2);
  const RealVec3 w = Cross_Product_Real3(e2, e1);
  const float ct = dot3(Cross_Product_Real3(e3, e2), w) / (sn1 * sn2);
  const float st = dot3(e3, w) / (sn1 * sn2);
  float t = static_cast<float>(std::atan2(st, ct) * Degrees_Per_Radian);
  if (t > 180.0f) t -= 360.0f;
  const float A = (d2 - d1 * c1) / (d1 * sn1), B = (d2 - d3 * c2) / (d3 * sn2);
  const float q1 = sig1 / (d1 * sn1), q2 = sig2 / d2, q3 = sig3 / d2, q4 = sig4 / (d3 * sn2);
  // For right bond angles, bonds of 1.5 and deviations of 0.003, A and B are 1, each q is 0.002
  // and var is 0.000016: 0.004 radians, or 0.23 degrees.
  const float var = q1 * q1 + q2 * q2 * ((c2 / sn2 - 2.0f * A * ct) * (c2 / sn2) + A * A) +
                    q3 * q3 * ((c1 / sn1 - 2.0f * B * ct) * (c1 / sn1) + B * B) + q4 * q4;
  if (var < 0.0f) return fail(torsion_problem_message);
  tau = t;
  sigma = static_cast<float>(std::sqrt(var) * Degrees_Per_Radian);
}

}  // namespace zorl
