// Object form factors: shells, spheres, refinable anomalous atoms and
// harmonic shells.
#include "engine/structure_factors/object_form_factors.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <string>
#include <vector>

#include "crystlib/atoms/zorl_reflections.h"
#include "crystlib/geometry/zorl_spherical_harmonics.h"
#include "crystlib/math/zorl_math_general.h"
#include "engine/run/job_files.h"
#include "runtime/format.h"
#include "runtime/units.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "engine/structure_factors/scattering_tables.h"
#include "runtime/text.h"

namespace brovenix {

namespace {

// Computes the complex form factor of one scattering object, and its derivatives by the object's
// own parameter slots, for a single scattering vector. Spherical objects and refinable anomalous
// atoms are evaluated directly from the atom parameters, and harmonic shells add a sum over
// angular terms. Shaped objects first turn the scattering vector into their own frame, using
// rotations and sizes held in a cache shared by all calls and refreshed when the cycle number
// changes. Both public form factor functions begin with the value 1 + 0i and zeroed derivative
// arrays, so an early return leaves a neutral factor.
constexpr float Mott_Bethe = 0.023934f;

bool Derivatives_Wanted(int32_t k) {
  return RUN_ARRAYS.N_Refined != 0 && std::abs(PATTERN_SETTINGS.Cry) < 2 && !PHASE_SETTINGS.NO_DERIV_PHASE(k);
}

// Any nonzero code counts, a negative one too.
bool Refined(int32_t a, int32_t slot) { return ATOM_ARRAYS.ATOM_NUM(a, slot) != 0; }

// fx(s) of species l: sum a_i exp(-b_i s2) + c.
float Xray_Part(int32_t l, int32_t p, float s2) {
  const auto& d = SCATT_TABLES.SCATT_DATA;
  float f = d(9, l, p);
  for (int32_t i = 0; i < 4; ++i) f += d(2 * i + 1, l, p) * std::exp(-d(2 * i + 2, l, p) * s2);
  return f;
}

// f' + fx(s) of the associated species, turned into the electron factor for
// electrons (the forward limit at s2 = 0, as for the atoms).
float Associated_Factor(int32_t l, int32_t p, int32_t k, float s2) {
  float f = SCATT_TABLES.DFP(l, p) + Xray_Part(l, p, s2);
  if (std::abs(PHASE_PATTERN_PARAMETERS.Jtyp(k, p)) == 4) {
    const auto& d = SCATT_TABLES.SCATT_DATA;
    // The limit follows from expanding the exponentials: when entry 11 equals the sum of the a_i,
    // the constant and f', the difference tends to s2 times the sum of a_i b_i, and s2 cancels.
    f = s2 > 1e-10f ? (d(11, l, p) - f) * Mott_Bethe / s2
                    : Mott_Bethe * (d(1, l, p) * d(2, l, p) + d(3, l, p) * d(4, l, p) + d(5, l, p) * d(6, l, p) +
                                    d(7, l, p) * d(8, l, p));
  }
  return f;
}

// sin x / x and its derivative, 1 and 0 at x = 0.
void Sinc(double x, double& v, double& dv) {
  // Near zero the quotient would be 0/0. Elsewhere the derivative reuses v: at x = pi/2, v =
  // 0.6366 and dv = (0 - 0.6366)/1.5708 = -0.405.
  if (std::fabs(x) <= 1e-8) {
    v = 1.0;
    dv = 0.0;
    return;
  }
  v = std::sin(x) / x;
  dv = (std::cos(x) - v) / x;
}

// Sphere profiles n = 1 (homogeneous) and 2, with their derivatives; both 1
// at x = 0 (series below x = 1e-3, where the closed forms cancel).
void Sphere_Profile(int32_t n, double x, double& g, double& dg) {
  const double x2 = x * x;
  if (n == 1) {
    if (std::fabs(x) < 1e-3) {
      g = 1.0 - x2 / 10.0;
      dg = -x / 5.0;
      return;
    }
    g = 3.0 * (std::sin(x) - x * std::cos(x)) / (x2 * x);
    // The derivative of sin x - x cos x is x sin x, which gives the first term; the second comes
    // from the 1/x^3 factor and reuses g.
    dg = 3.0 * std::sin(x) / x2 - 3.0 * g / x;
    return;
  }
  if (std::fabs(x) < 1e-2) {
    g = 1.0 - x2 / 14.0;
    dg = -x / 7.0;
    return;
  }
  const double x5 = x2 * x2 * x;
  g = 60.0 * (2 * x + x * std::cos(x) - 3 * std::sin(x)) / x5;
  // Quotient rule again: the bracket's derivative over x^5, less 5 g/x for the power in the
  // denominator.
  dg = 60.0 * (2 - 2 * std::cos(x) - x * std::sin(x)) / x5 - 5.0 * g / x;
}

// ---------------------------------------------------------------------------
// Shaped objects: ellipsoids (ELLI), hollow cylinders (CYLI) and pairs of
// boxes (PARA) in their own frame, turned by Rz(phi) Ry(theta) Rz(chi). Their
// parameters are read once per refinement cycle (OBJECT_CACHE).

using Mat3 = std::array<std::array<double, 3>, 3>;

Mat3 Multiply(const Mat3& a, const Mat3& b) {
  Mat3 c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int m = 0; m < 3; ++m) c[i][j] += a[i][m] * b[m][j];
  return c;
}
// Rotation about z (axis 2) or y (axis 1) and its derivative (derivative set).
Mat3 Turn_About(int axis, double t, bool derivative) {
  // Angles go straight to cos and sin, so the parameters are in radians. In the derivative
  // matrices the fixed axis has 0 in place of 1, since that entry does not depend on the angle.
  const double c = std::cos(t), s = std::sin(t);
  if (axis == 2) {
    if (derivative) return Mat3{{{-s, -c, 0}, {c, -s, 0}, {0, 0, 0}}};
    return Mat3{{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
  }
  if (derivative) return Mat3{{{-s, 0, c}, {0, 0, 0}, {-c, 0, -s}}};
  return Mat3{{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}

constexpr int32_t Max_Objects = 100;  // shaped objects are held for atoms 1 .. 100 of the run

struct OBJECT_CACHE_Type {
  // Arrays are indexed by the atom number itself, so entry 0 stays unused and the size is one more
  // than the maximum.
  std::array<bool, Max_Objects + 1> ready{};
  std::array<std::array<double, 3>, Max_Objects + 1> angles{};  // phi, theta, chi
  std::array<std::array<Mat3, 4>, Max_Objects + 1> turn{};       // R and dR/d(phi, theta, chi)
  // Slots 26 to 28 are copied here too, but the rotation angles are taken from the double
  // precision angles array.
  std::array<std::array<float, 13>, Max_Objects + 1> shape{};    // slots 19 .. 31 (index slot - 19)
  int32_t stamp = -1;                                            // cycle of the last clearing
};
OBJECT_CACHE_Type& Object_Cache() {
  // Allocated once and not destroyed, so the reference stays valid until the program ends.
  static OBJECT_CACHE_Type* cache = new OBJECT_CACHE_Type();
  return *cache;
}

void List_Object(int32_t a, const std::string& typ, const std::array<float, 13>& v, const std::array<double, 3>& ang) {
  // Runs when an object's cache entry is filled, so each fill lists it once; with no listing open
  // nothing is written.
  if (!rt::is_open(Listing_Unit)) return;
  auto line = [](std::string_view text) { rt::write_line(Listing_Unit, text); };
  line("");
  line(std::string(33, ' ') + "Form factor option");
  line("");
  line(std::string(15, ' ') + rt::fit("Scattering objects: form factors of shells, ellipsoids, cylinders and boxes", 70));
  line(std::string(15, ' ') + std::string(52, '='));
  line("");
  line("");
  rt::write(Listing_Unit, "(A,A,A,3F8.5)", " ==> ", rt::fit(ATOM_ARRAYS.ATOM_LABEL(a), 6), "    ", ATOM_ARRAYS.ATOM_PAR(a, 1),
            ATOM_ARRAYS.ATOM_PAR(a, 2), ATOM_ARRAYS.ATOM_PAR(a, 3));
  const float phi = static_cast<float>(ang[0]), th = static_cast<float>(ang[1]), chi = static_cast<float>(ang[2]);
  if (typ == "ELLI") {
    rt::write(Listing_Unit, "(A,F6.3,A,F6.3,A,F6.3,A,F7.3)", "       R1=", v[0], "   R2=", v[1], "   R3=", v[2], "   Exc.=", v[3]);
    rt::write(Listing_Unit, "(A,F6.3,A,F6.3,A,F6.3)", "       Th.=", th, "   Phi=", phi, "   Chi=", chi);
    rt::write(Listing_Unit, "(A,F8.3,A,F8.3,A,F8.3)", "       D.sh1.=", v[10], "   D.sh2=", v[11], "   D.sh3=", v[12]);
  } else if (typ == "CYLI") {
    rt::write(Listing_Unit, "(A,F7.3,A,F7.3,A,F7.3)", "         Rint.=", v[0], "   Rext.=", v[1], "   Height=", v[2]);
    rt::write(Listing_Unit, "(A,F6.3,A,F6.3,A,F6.3)", "         Th.=", th, "   Phi=", phi, "   Chi=", chi);
    rt::write(Listing_Unit, "(A,F8.3,A,F8.3)", "         D.Sh1=", v[10], "   D.sh2=", v[11]);
  } else if (typ == "PARA") {
    rt::write(Listing_Unit, "(A,F6.3,A,F6.3,A,F6.3)", "         XL1=", v[0], "   YL1=", v[1], "   ZL1=", v[2]);
    rt::write(Listing_Unit, "(A,F6.3,A,F6.3,A,F6.3)", "         XL2=", v[3], "   YL2=", v[4], "   ZL2=", v[5]);
    rt::write(Listing_Unit, "(A,F6.3,A,F6.3,A,F6.3)", "         Th.=", th, "   Phi=", phi, "   Chi=", chi);
    rt::write(Listing_Unit, "(A,F8.3,A,F8.3)", "         D.Sh1=", v[10], "   D.sh2=", v[11]);
  }
}

// x sinc(Q x u) = sin(Q x u)/(Q u) with its derivatives by x and by u; the
// limit x at u = 0.
void Box_Side(double q, double x, double u, double& v, double& dv_dx, double& dv_du) {
  const double y = q * x * u;
  // Covers q = 0, x = 0 and u = 0 together, all of which make y zero, so the divisions by q u
  // below are not reached with a zero divisor.
  if (std::fabs(y) < 1e-4) {
    v = x * (1 - y * y / 6);
    dv_dx = 1 - y * y / 2;
    dv_du = -x * q * x * y / 3;
    return;
  }
  v = std::sin(y) / (q * u);
  dv_dx = std::cos(y);
  dv_du = (q * x * std::cos(y) * u - std::sin(y)) / (q * u * u);
}

// J1(k s)/s and its derivatives by k and by u3 (s = sqrt(1 - u3^2)); k/2 at s = 0.
void Bessel_Ratio(double k, double u3, double& v, double& dv_dk, double& dv_du3) {
  // Rounding can leave u3 slightly above 1 in size; the max keeps the root real.
  const double s = std::sqrt(std::max(0.0, 1 - u3 * u3));
  const double x = k * s;
  if (x < 1e-3) {
    // From J1(x) = x/2 - x^3/16 with x = k s; dividing by s leaves only s^2, so the expression
    // holds at s = 0. The derivative by u3 follows from s^2 = 1 - u3^2.
    v = k / 2 - k * k * k * s * s / 16;
    dv_dk = 0.5 - 3 * k * k * s * s / 16;
    dv_du3 = k * k * k * u3 / 8;
    return;
  }
  const double j1 = zorl::Bessel_J1(static_cast<float>(x)), j0 = std::cyl_bessel_j(0.0, x);
  // Uses J1'(x) = J0(x) - J1(x)/x. As v = J1(k s)/s, the factor s from the chain rule cancels and
  // the derivative by k is J1' itself.
  const double dj1 = j0 - j1 / x;
  v = j1 / s;
  dv_dk = dj1;
  const double dv_ds = k * dj1 / s - j1 / (s * s);
  dv_du3 = dv_ds * (-u3 / s);
}

// Re of the shape in its frame (u: unit scattering vector there), with the
// derivatives by the cached slots (index slot - 19) and by u.
double Shape_Value(const std::string& typ, double q, const std::array<double, 3>& u, const std::array<float, 13>& v,
                   std::array<double, 13>& d_slot, std::array<double, 3>& d_u) {
  // Each shape sets only the slots it uses, so the rest must start at zero. The direction
  // derivatives are taken with the components of u treated as independent.
  d_slot.fill(0.0);
  d_u.fill(0.0);
  constexpr double Four_Pi = 4 * 3.14159265358979;
  if (typ == "ELLI") {
    const double eps = v[3], e2 = eps * eps;
    // For semi-axes r, r and eps r, the effective radius along u is r g. With eps = 1, g is 1 and
    // the object is a sphere; with eps = 0.5 and u along the axis, g = sqrt(1 - 0.75) = 0.5.
    const double g = std::sqrt(std::max(0.0, 1 - (1 - e2) * u[2] * u[2]));
    const double dg_de = g > 0 ? eps * u[2] * u[2] / g : 0.0, dg_du3 = g > 0 ? -(1 - e2) * u[2] / g : 0.0;
    double re = 0;
    for (int i = 0; i < 3; ++i) {
      const double r = v[static_cast<size_t>(i)], w = v[static_cast<size_t>(10 + i)];
      double phi, dphi;
      Sphere_Profile(1, q * r * g, phi, dphi);
      const double f = Four_Pi / 3 * eps;
      // Three concentric ellipsoids share one eps, each with its volume, its own weight and the
      // sphere profile at q r g. The weights multiply whole ellipsoids, so a hollow layer needs
      // weights of opposite sign.
      re += f * w * r * r * r * phi;
      d_slot[static_cast<size_t>(i)] = f * w * (3 * r * r * phi + r * r * r * dphi * q * g);
      d_slot[static_cast<size_t>(10 + i)] = f * r * r * r * phi;
      d_slot[3] += Four_Pi / 3 * w * r * r * r * phi + f * w * r * r * r * dphi * q * r * dg_de;
      d_u[2] += f * w * r * r * r * dphi * q * r * dg_du3;
    }
    return re;
  }
  if (typ == "CYLI") {
    const double rint = v[0], rext = v[1], h = v[2], w1 = v[10], w2 = v[11];
    // The general expression divides by q^2 and cannot be used here. With Rint = 1, Rext = 2, H =
    // 5, D1 = -1 and D2 = 1 the value is 5 pi (4 - 1) = 47.1. The direction derivatives stay zero,
    // as the limit does not depend on direction.
    if (q <= 1e-8) {  // the forward limit: pi H (D1 Rint^2 + D2 Rext^2)
      const double pi = Four_Pi / 4;
      d_slot[0] = 2 * pi * h * w1 * rint;
      d_slot[1] = 2 * pi * h * w2 * rext;
      d_slot[2] = pi * (w1 * rint * rint + w2 * rext * rext);
      d_slot[10] = pi * h * rint * rint;
      d_slot[11] = pi * h * rext * rext;
      return pi * h * (w1 * rint * rint + w2 * rext * rext);
    }
    double sv, dsv_dh, dsv_du;  // sin(Q H u3)/(2 u3) = (Q/2) sin(Q H u3)/(Q u3)
    Box_Side(q, h, u[2], sv, dsv_dh, dsv_du);
    // The value and both derivatives from Box_Side need the same factor q/2, otherwise the
    // derivatives would not belong to the value.
    sv *= 0.5 * q;
    dsv_dh *= 0.5 * q;
    dsv_du *= 0.5 * q;
    double j_in, djin_dk, djin_du, j_out, djout_dk, djout_du;
    Bessel_Ratio(q * rint, u[2], j_in, djin_dk, djin_du);
    Bessel_Ratio(q * rext, u[2], j_out, djout_dk, djout_du);
    const double f = Four_Pi / (q * q);
    const double radial = w1 * rint * j_in + w2 * rext * j_out;
    d_slot[0] = f * sv * w1 * (j_in + rint * q * djin_dk);
    d_slot[1] = f * sv * w2 * (j_out + rext * q * djout_dk);
    d_slot[2] = f * dsv_dh * radial;
    d_slot[10] = f * sv * rint * j_in;
    d_slot[11] = f * sv * rext * j_out;
    // Only the component along the axis matters for this shape, as for the ellipsoid. The last
    // turn, chi, is about that axis, so its derivative comes out as zero for both.
    d_u[2] = f * (dsv_du * radial + sv * (w1 * rint * djin_du + w2 * rext * djout_du));
    return f * sv * radial;
  }
  if (typ == "PARA") {
    double re = 0;
    for (int box = 0; box < 2; ++box) {
      std::array<double, 3> side{}, dside{}, dsu{};
      for (int i = 0; i < 3; ++i)
        Box_Side(q, v[static_cast<size_t>(3 * box + i)], u[static_cast<size_t>(i)], side[static_cast<size_t>(i)],
                 dside[static_cast<size_t>(i)], dsu[static_cast<size_t>(i)]);
      const double w = v[static_cast<size_t>(10 + box)];
      // Each side is a half edge: integrating from -x to x gives twice the Box_Side value, hence 8
      // for three directions. At q = 0, half edges 1, 2 and 3 give 48, the volume of a 2 x 4 x 6
      // box.
      const double b = 8 * side[0] * side[1] * side[2];
      re += w * b;
      d_slot[static_cast<size_t>(10 + box)] = b;
      for (int i = 0; i < 3; ++i) {
        // The product of the other two sides, with indices wrapping modulo 3; for i = 2 these are
        // 0 and 1. It avoids dividing by a side that may be zero.
        const double others = 8 * side[static_cast<size_t>((i + 1) % 3)] * side[static_cast<size_t>((i + 2) % 3)];
        d_slot[static_cast<size_t>(3 * box + i)] = w * others * dside[static_cast<size_t>(i)];
        d_u[static_cast<size_t>(i)] += w * others * dsu[static_cast<size_t>(i)];
      }
    }
    return re;
  }
  return 1.0;  // TORE and any other keyword: no shape is defined
}

void Shaped_Object(int32_t k, int32_t a, const std::string& typ, const std::array<float, 3>& hp, double q, bool derivs,
                   float& re, Object_Derivs* d_re) {
  OBJECT_CACHE_Type& cache = Object_Cache();
  // Parameters are taken as constant within a cycle. Code that changes them without a new cycle
  // number has to call Reset_Object_Cache, or the old shape stays in use.
  if (cache.stamp != RUN_ARRAYS.Current_Cycle) {
    cache.ready.fill(false);
    cache.stamp = RUN_ARRAYS.Current_Cycle;
  }
  // This test must come before any indexing by a, because the cache arrays end at the maximum.
  if (a > Max_Objects) {
    WRITE_MESSAGE(rt::write_string("(A,I3)", " => Number of objects greater than the maximum:", Max_Objects));
    STOP_MESSAGE(" Too many form factors ", 1);
    return;
  }
  const size_t ai = static_cast<size_t>(a);
  if (!cache.ready[ai]) {
    const auto& par = ATOM_ARRAYS.ATOM_PAR;
    cache.angles[ai] = {par(a, 26), par(a, 27), par(a, 28)};
    const auto [phi, th, chi] = cache.angles[ai];
    // Four matrices are kept: the full turn, then the same product with one factor at a time
    // replaced by its derivative.
    cache.turn[ai][0] = Multiply(Multiply(Turn_About(2, phi, false), Turn_About(1, th, false)), Turn_About(2, chi, false));
    cache.turn[ai][1] = Multiply(Multiply(Turn_About(2, phi, true), Turn_About(1, th, false)), Turn_About(2, chi, false));
    cache.turn[ai][2] = Multiply(Multiply(Turn_About(2, phi, false), Turn_About(1, th, true)), Turn_About(2, chi, false));
    cache.turn[ai][3] = Multiply(Multiply(Turn_About(2, phi, false), Turn_About(1, th, false)), Turn_About(2, chi, true));
    for (int32_t slot = 19; slot <= 31; ++slot) cache.shape[ai][static_cast<size_t>(slot - 19)] = par(a, slot);
    cache.ready[ai] = true;
    List_Object(a, typ, cache.shape[ai], cache.angles[ai]);
  }
  // Scattering vector in the object's frame, as a unit vector.
  const auto& x = PHASE_SETTINGS.CART_TO_CRYST;
  // The indices become Cartesian components through the phase's matrix. Only the direction is used
  // from this vector; the length enters the shape as q, which the caller derives from s2.
  std::array<double, 3> qc{};
  for (int32_t i = 1; i <= 3; ++i)
    qc[static_cast<size_t>(i - 1)] = x(i, 1, k) * hp[0] + x(i, 2, k) * hp[1] + x(i, 3, k) * hp[2];
  const double len = std::sqrt(qc[0] * qc[0] + qc[1] * qc[1] + qc[2] * qc[2]);
  std::array<std::array<double, 3>, 4> u{};  // u and its derivatives by phi, theta, chi
  // The transposed matrix is applied (summed over its first index), taking the vector from the
  // crystal's Cartesian frame into the object's. A zero vector has no direction, so the z axis is
  // used and the angle derivatives stay zero.
  if (len > 1e-12)
    for (int m = 0; m < 4; ++m)
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
          u[static_cast<size_t>(m)][static_cast<size_t>(i)] += cache.turn[ai][static_cast<size_t>(m)][static_cast<size_t>(j)][static_cast<size_t>(i)] *
                                                               qc[static_cast<size_t>(j)] / len;
  else
    u[0] = {0, 0, 1};
  std::array<double, 13> d_slot{};
  std::array<double, 3> d_u{};
  re = static_cast<float>(Shape_Value(typ, q, u[0], cache.shape[ai], d_slot, d_u));
  if (!(derivs && d_re)) return;
  // Slot 25 is not a parameter of any shape. Slots 26 to 28 receive zeros here and are overwritten
  // by the angle loop, which must therefore come second.
  for (int32_t slot = 19; slot <= 31; ++slot)
    if (slot != 25) (*d_re)[static_cast<size_t>(slot)] = static_cast<float>(d_slot[static_cast<size_t>(slot - 19)]);
  // Chain rule: the change of the value with u, times the change of u with each angle, goes to
  // slots 26, 27 and 28.
  for (int m = 1; m <= 3; ++m) {
    double d = 0;
    for (int i = 0; i < 3; ++i) d += d_u[static_cast<size_t>(i)] * u[static_cast<size_t>(m)][static_cast<size_t>(i)];
    (*d_re)[static_cast<size_t>(25 + m)] = static_cast<float>(d);
  }
}

}  // namespace

// Replacing the whole cache also resets the stamp to -1, so each object's parameters are read
// again at its next use.
void Reset_Object_Cache() { Object_Cache() = OBJECT_CACHE_Type{}; }

void OBJECT_FORM_FACTOR(int32_t p, int32_t k, int32_t species, int32_t a, float s2, const std::array<float, 3>& hp,
                        float& re, float& im, Object_Derivs* d_re, Object_Derivs* d_im) {
  (void)hp;
  if (d_re) d_re->fill(0.0f);
  if (d_im) d_im->fill(0.0f);
  re = 1.0f;
  im = 0.0f;
  const int32_t l = std::abs(species);
  // Only the first four characters count, in upper case, so the keyword matches whatever its case
  // in the input.
  const std::string typ = rt::upper(rt::fit(ATOM_ARRAYS.Typ(a), 4));
  const bool derivs = Derivatives_Wanted(k);
  const auto& par = ATOM_ARRAYS.ATOM_PAR;
  // Q = 4 pi sin(theta)/lambda. For s2 = 0.0625 the root is 0.25 and Q = 3.1416.
  const double q = 4.0 * 3.14159265358979 * std::sqrt(static_cast<double>(s2));
  if (typ == "SPHS") {
    const float f = Associated_Factor(l, p, k, s2);
    const float fpp = SCATT_TABLES.DFPP(l, p);
    // Slot 19 is the shell radius and slot 20 the scale. The same sinc multiplies both parts, and
    // the derivative by the radius gains a factor q because the argument is q r.
    const double r = par(a, 19), s = par(a, 20);
    double sinc, dsinc;
    Sinc(q * r, sinc, dsinc);
    re = static_cast<float>(f * s * sinc);
    im = static_cast<float>(fpp * s * sinc);
    if (derivs && d_re && Refined(a, 19)) (*d_re)[19] = static_cast<float>(f * s * q * dsinc);
    if (derivs && d_im && Refined(a, 19)) (*d_im)[19] = static_cast<float>(fpp * s * q * dsinc);
    if (derivs && d_re && Refined(a, 20)) (*d_re)[20] = static_cast<float>(f * sinc);
    if (derivs && d_im && Refined(a, 20)) (*d_im)[20] = static_cast<float>(fpp * sinc);
    return;
  }
  if (typ == "SPHE") {
    // The profile number is a parameter cut to an integer. A value other than 1 or 2 leaves the
    // factor at 1 with zero derivatives.
    const int32_t n = static_cast<int32_t>(par(a, 21));
    if (n != 1 && n != 2) return;
    const double r = par(a, 19), s = par(a, 20);
    double g, dg;
    Sphere_Profile(n, q * r, g, dg);
    re = static_cast<float>(s * g);
    if (derivs && d_re && Refined(a, 19)) (*d_re)[19] = static_cast<float>(s * q * dg);
    if (derivs && d_re && Refined(a, 20)) (*d_re)[20] = static_cast<float>(g);
    return;
  }
  if (typ == "ANOM") {
    // Slot 19 takes the place of f' and slot 20 that of f'', instead of the table values. Each
    // enters linearly with factor 1, hence the unit derivatives.
    re = par(a, 19) + Xray_Part(l, p, s2);
    im = par(a, 20);
    if (derivs && d_re && Refined(a, 19)) (*d_re)[19] = 1.0f;
    if (derivs && d_im && Refined(a, 20)) (*d_im)[20] = 1.0f;
    return;
  }
  // These keywords get the neutral factor and must be caught before the shaped objects, which
  // would otherwise take up a cache entry and a listing for them.
  for (const char* magnetic : {"MPOL", "DIPO", "QUAD", "HXAP", "OCTU", "DISP", "MULT"})
    if (typ == magnetic) return;
  Shaped_Object(k, a, typ, hp, q, derivs, re, d_re);
}

void OBJECT_HARMONIC_FF(int32_t p, int32_t k, int32_t species, int32_t a, float s2, const std::array<float, 3>& hp,
                        float& re, float& im, Object_Derivs* d_re, Object_Derivs* d_im) {
  if (d_re) d_re->fill(0.0f);
  if (d_im) d_im->fill(0.0f);
  re = 1.0f;
  im = 0.0f;
  const int32_t l = std::abs(species);
  const auto& par = ATOM_ARRAYS.ATOM_PAR;
  const int32_t set_no = ATOM_ARRAYS.Spc(a);
  // An atom whose set number is not one of the sets read has no harmonics.
  if (set_no < 1 || set_no > ATOM_ARRAYS.HARMONIC_SET.ubound(1)) return;
  const HARMONIC_SET_Record& set = ATOM_ARRAYS.HARMONIC_SET(set_no);
  // The limit of 12 matches the size of unit_term, so a larger count in the set is cut instead of
  // writing past the array.
  const int32_t terms = std::min(std::max(set.N_Terms, 0), 12);
  if (terms == 0) return;
  const double q = 4.0 * 3.14159265358979 * std::sqrt(static_cast<double>(s2));
  const float f = Associated_Factor(l, p, k, s2), fpp = SCATT_TABLES.DFPP(l, p);
  const float s = par(a, 20);
  // The scale and the species factor are the same for all terms, so they are applied once, after
  // the sum.
  const float fr = 3.5449078f * s * f, fi = 3.5449078f * s * fpp;
  const double x = q * par(a, 19);
  zorl::RealVec3 h{};
  for (int32_t c = 1; c <= 3; ++c) h(c) = hp[static_cast<size_t>(c - 1)];
  const zorl::RealVec3 u = zorl::Hkl_Unit_Cartesian(h, PHASE_SETTINGS.PHASE_CELL(k));
  zorl::RealVec3 v{};
  // Rows of Frame give the set's local axes, so the harmonics are evaluated in the set's own
  // orientation and not in that of the crystal.
  for (int32_t i = 1; i <= 3; ++i) v(i) = set.Frame(i, 1) * u(1) + set.Frame(i, 2) * u(2) + set.Frame(i, 3) * u(3);
  const bool ylm = rt::trim(set.Kind) == "ylmp";
  // The Bessel functions are requested up to the degree of the last term. Terms with a degree
  // above the returned lmax count as zero, so the last term should carry the highest degree.
  const int32_t top = std::max(0, set.Terms(1, terms));
  // The work arrays are kept per thread, so they are reused between calls and threads do not share
  // them.
  static thread_local std::vector<double> jl, djl;
  int32_t lmax = 0;
  zorl::Spherical_Bessel_Values(top, x, lmax, jl, djl);
  std::complex<float> sum{}, dsum{};
  std::array<std::complex<double>, 12> unit_term{};  // i^l j_l Y_j per term
  for (int32_t j = 1; j <= terms; ++j) {
    const int32_t lj = set.Terms(1, j);
    const float y = ylm ? zorl::Real_Harmonic_Vector(lj, set.Terms(2, j), set.Terms(3, j), v)
                        : zorl::Cubic_Harmonic(lj, set.Terms(2, j), v);
    const bool known = lj >= 0 && lj <= lmax;
    const double bessel = known ? jl[static_cast<size_t>(lj)] : 0.0, dbessel = known ? djl[static_cast<size_t>(lj)] : 0.0;
    // Powers of i repeat every four degrees: l = 6 gives i^2 = -1. Even degrees therefore add to
    // the real part of the sum and odd ones to the imaginary part.
    const std::complex<double> il = std::pow(std::complex<double>(0, 1), lj % 4 < 0 ? 0 : lj % 4);
    const double c = par(a, 20 + j);
    // Stored without the coefficient, because this is exactly the derivative of the sum by that
    // coefficient; it also stays valid when the coefficient is zero.
    unit_term[static_cast<size_t>(j - 1)] = il * bessel * static_cast<double>(y);
    sum += std::complex<float>(il * bessel * static_cast<double>(y) * c);
    dsum += std::complex<float>(il * dbessel * static_cast<double>(y) * c);
  }
  const std::complex<float> factor(fr, fi);
  const std::complex<float> value = sum * factor;
  re = value.real();
  im = value.imag();
  if (!(Derivatives_Wanted(k) && d_re && d_im)) return;
  if (Refined(a, 19)) {
    // dsum holds derivatives by the argument x = q r, so the derivative by the radius needs the
    // extra factor q.
    const std::complex<float> d = static_cast<float>(q) * dsum * factor;
    (*d_re)[19] = d.real();
    (*d_im)[19] = d.imag();
  }
  if (Refined(a, 20)) {
    // The factor is rebuilt without the scale instead of dividing by it, so the derivative also
    // exists at scale zero.
    const std::complex<float> d = sum * std::complex<float>(3.5449078f * f, 3.5449078f * fpp);
    (*d_re)[20] = d.real();
    (*d_im)[20] = d.imag();
  }
  // The coefficient of term j is in slot 20 + j, so twelve terms fill slots 21 to 32.
  for (int32_t j = 1; j <= terms && 20 + j <= 80; ++j) {
    if (!Refined(a, 20 + j)) continue;
    const std::complex<float> d = std::complex<float>(unit_term[static_cast<size_t>(j - 1)]) * factor;
    (*d_re)[static_cast<size_t>(20 + j)] = d.real();
    (*d_im)[static_cast<size_t>(20 + j)] = d.imag();
  }
}

}  // namespace brovenix
