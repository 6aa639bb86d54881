// WRITE_MOM_FOURIER_CRYST and WRITE_MOM_FOURIER_SPHER (see
// magnetic_moment_listings.h), to the listing.
#include "engine/listing/magnetic_moment_listings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <string>

#include "crystlib/geometry/zorl_geometry_3d.h"
#include "crystlib/math/zorl_math_general.h"
#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_files.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace brovenix {
namespace {

using Vec = std::array<double, 3>;

// Radians per degree: it converts angles for std::sin and std::cos, and scales the angular
// derivatives so that they are per degree.
constexpr double Deg = 3.14159265358979323846 / 180.0;

// When this is true, both writers return before their title, so the listing gets no empty table
// and Mom_Cryst keeps what it held.
bool Without_Moments(int32_t phase) {
  const int32_t jbt = PHASE_SETTINGS.Jbt(phase);
  return jbt == 0 || std::abs(jbt) == 2 || std::abs(jbt) == 3 || std::abs(jbt) == 6;
}

struct Frame {
  Vec s{};                            // a, b, c
  zorl::RealMat3 orth_cr{}, cr_orth{};  // O (Cartesian to crystal) and B
};

Frame Frame_Of(int32_t phase) {
  const zorl::CELL_TYPE& cell = PHASE_SETTINGS.PHASE_CELL(phase);
  return {{cell.Lengths(1), cell.Lengths(2), cell.Lengths(3)}, cell.Orth_Cr_cel, cell.Cr_Orth_cel};
}

// The angles are in degrees and are narrowed to float for the lookup, while the modulus stays
// double. With m = 2, phi = 90, theta = 90 the result is (0, 2, 0) to rounding.
Vec Spherical_Vector(double m, double phi, double theta) {
  const float p = static_cast<float>(phi), t = static_cast<float>(theta);
  return {m * zorl::Sin_Deg(t) * zorl::Cos_Deg(p), m * zorl::Sin_Deg(t) * zorl::Sin_Deg(p), m * zorl::Cos_Deg(t)};
}

// s o (O v): Cartesian to crystallographic components.
Vec To_Crystal(const Frame& f, const Vec& v) {
  Vec r{};
  for (int32_t i = 1; i <= 3; ++i) {
    double x = 0;
    for (int32_t j = 1; j <= 3; ++j) x += f.orth_cr(i, j) * v[static_cast<size_t>(j - 1)];
    // The cell length turns a fractional component into one along a unit axis, in the units of the
    // modulus. In an orthogonal cell with a = 5, a Cartesian x of 2 gives 0.4 from the matrix and
    // 2 again here.
    r[static_cast<size_t>(i - 1)] = f.s[static_cast<size_t>(i - 1)] * x;
  }
  return r;
}

// Modulus, phi and theta (degrees) of B (r / s).
Vec Spherical_Of(const Frame& f, const Vec& r) {
  zorl::RealVec3 v{};
  for (int32_t i = 1; i <= 3; ++i) {
    double x = 0;
    // Dividing by the cell length first undoes the scaling of To_Crystal, because the matrix
    // expects fractional components.
    for (int32_t j = 1; j <= 3; ++j) x += f.cr_orth(i, j) * r[static_cast<size_t>(j - 1)] / f.s[static_cast<size_t>(j - 1)];
    v(i) = static_cast<float>(x);
  }
  float m = 0, theta = 0, phi = 0;
  // The call delivers theta before phi, but the returned order is modulus, phi, theta, matching
  // the column heads and the order Spherical_Vector takes.
  zorl::Cartesian_To_Spherical_Coords(v, m, theta, phi, "D");
  return {m, phi, theta};
}

Vec Slots(int32_t a, int32_t first) {
  return {ATOM_ARRAYS.ATOM_PAR(a, first), ATOM_ARRAYS.ATOM_PAR(a, first + 1), ATOM_ARRAYS.ATOM_PAR(a, first + 2)};
}

// T = (R + i I) exp(i 2 pi (k.x + MagPh)) with the phase's first vector.
void Fourier_Coefficient(int32_t phase, int32_t a, const Vec& r, const Vec& im, Vec& re_t, Vec& im_t) {
  // The phase is summed in cycles, and 2 pi enters only in the exponential. With slot 12 zero, k =
  // (0.5, 0, 0) and x = 0.5 the sum is 0.25, the factor is i, and a purely real R becomes purely
  // imaginary.
  double phi = ATOM_ARRAYS.ATOM_PAR(a, 12);
  for (int32_t i = 1; i <= 3; ++i) phi += PHASE_SETTINGS.PVK(i, 1, phase) * ATOM_ARRAYS.ATOM_PAR(a, i);
  const std::complex<double> e = std::exp(std::complex<double>(0.0, 2.0 * 3.14159265358979323846 * phi));
  for (size_t k = 0; k < 3; ++k) {
    const std::complex<double> t = std::complex<double>(r[k], im[k]) * e;
    re_t[k] = t.real();
    im_t[k] = t.imag();
  }
}

void Line7(const std::string& label, const Vec& a, const Vec& b, double c) {
  rt::write(Listing_Unit, "(6X,A,7F10.4)", rt::fit(label, 6), a[0], a[1], a[2], b[0], b[1], b[2], c);
}

void Bracket(const std::string& prefix, const Vec& a, const Vec& b) {
  rt::write(Listing_Unit, "(A,6F10.4,A)", prefix, a[0], a[1], a[2], b[0], b[1], b[2], " ]");
}

// The 30 blanks stand in for the three sine columns, so the harmonic number 0 falls under those
// HarmonicN prints.
void Harmonic0(const std::string& label, const Vec& a) {
  rt::write(Listing_Unit, "(6X,A,3F10.4,30X,I7)", rt::fit(label, 6), a[0], a[1], a[2], 0);
}

void HarmonicN(const Vec& a, const Vec& b, int32_t n) {
  rt::write(Listing_Unit, "(12X,6F10.4,I7)", a[0], a[1], a[2], b[0], b[1], b[2], n);
}

// At least one harmonic is listed even when the phase gives 0, and the cap bounds the atom slots
// read: with cap 6 the last is 56.
int32_t Harmonics(int32_t phase, int32_t cap) {
  return std::max(1, std::min(PHASE_SETTINGS.N_Harmonics(phase), cap));
}

void Title(const char* title, const char* head) {
  rt::write(Listing_Unit, "(/,A,/)", std::string(title));
  rt::write(Listing_Unit, "(A,/)", std::string(head));
}

}  // namespace

// Here the atom slots hold modulus, phi and theta, which are converted to crystallographic
// components for listing. For phases that are not superspace ones, it also stores the components
// and their sigmas in Mom_Cryst and Mom_Cryst_Sigma.
void WRITE_MOM_FOURIER_CRYST(int32_t phase, int32_t atom_offset) {
  if (Without_Moments(phase)) return;
  auto& ph = PHASE_SETTINGS;
  const bool ssg = ph.SUPERSPACE_PHASE(phase);
  Title(" => Crystallographic components of Fourier Coefficients of Magnetic Moments",
        ssg ? "       Atom      Mcosx     Mcosy     Mcosz     Msinx     Msiny     Msinz  Harmonic"
            : "    Atom        Rx        Ry        Rz        Ix        Iy        Iz    Phase(mod 2pi)");
  const Frame f = Frame_Of(phase);
  int32_t entry = 0;
  for (int32_t j = 1; j <= ph.Nat(phase); ++j) {
    const int32_t a = atom_offset + j;
    const std::string label = ATOM_ARRAYS.ATOM_LABEL(a);
    auto crystal = [&](int32_t first) {
      const Vec v = Slots(a, first);
      return To_Crystal(f, Spherical_Vector(v[0], v[1], v[2]));
    };
    const Vec r = crystal(6);
    if (ssg) {
      Harmonic0(label, r);
      // Each harmonic takes six slots, cosine triple first: harmonic 2 reads 27 to 29 and then 30
      // to 32.
      for (int32_t n = 1; n <= Harmonics(phase, 6); ++n) HarmonicN(crystal(21 + 6 * (n - 1)), crystal(24 + 6 * (n - 1)), n);
      continue;
    }
    const Vec im = crystal(9);
    Line7(label, r, im, ATOM_ARRAYS.ATOM_PAR(a, 12));
    if (ph.Nvk(phase) >= 1) {
      Vec re_t{}, im_t{};
      Fourier_Coefficient(phase, a, r, im, re_t, im_t);
      Bracket("  T-cryst: [", re_t, im_t);
      // The real and imaginary parts are converted as two separate vectors, so each has its own
      // modulus and angles.
      const Vec sr = Spherical_Of(f, re_t), si = Spherical_Of(f, im_t);
      Bracket("  T-spher: [", sr, si);
    }
    const int32_t nt = ATOM_ARRAYS.N_t(a), jbt = ph.Jbt(phase);
    // Atoms failing this test are already listed but take no entry, so entry can lag behind j: if
    // atoms 1 and 3 qualify, atom 3 gets entry 2.
    if (!(nt == 1 || (nt == 3 && (jbt == -1 || jbt == -10)))) continue;
    if (++entry > 48) continue;  // the list holds 48 moments per phase
    const Vec v = Slots(a, 6);
    // The vector is linear in the modulus, so its derivative by the modulus is the same direction
    // with modulus 1.
    const Vec d_m = To_Crystal(f, Spherical_Vector(1.0, v[1], v[2]));
    const double sp = std::sin(v[1] * Deg), cp = std::cos(v[1] * Deg), st = std::sin(v[2] * Deg),
                 ct = std::cos(v[2] * Deg);
    // Derivatives by phi and theta are formed in Cartesian axes and then converted, which is valid
    // because To_Crystal is linear. For m = 2, theta = 90, phi = 0, one degree of phi moves the
    // Cartesian y by about 0.035.
    const Vec d_phi = To_Crystal(f, {-v[0] * Deg * st * sp, v[0] * Deg * st * cp, 0.0});
    const Vec d_theta = To_Crystal(f, {v[0] * Deg * ct * cp, v[0] * Deg * ct * sp, -v[0] * Deg * st});
    auto sigma_of = [&](int32_t s) {
      const int32_t n = ATOM_ARRAYS.ATOM_NUM(a, s);
      const auto& x = REFINED_PARAMETER_ARRAYS.SVALX;
      // A slot without a parameter number, a number beyond the array or an unallocated array gives
      // sigma 0, so that term drops out of the sum below.
      return n >= 1 && x.allocated() && n <= x.ubound(1) ? static_cast<double>(x(n)) : 0.0;
    };
    const double sm = sigma_of(6), sphi = sigma_of(7), stheta = sigma_of(8);
    for (int32_t k = 1; k <= 3; ++k) {
      const size_t c = static_cast<size_t>(k - 1);
      ph.Mom_Cryst(k, entry, phase) = static_cast<float>(r[c]);
      // The three contributions add in quadrature, with no covariance terms between modulus, phi
      // and theta.
      ph.Mom_Cryst_Sigma(k, entry, phase) = static_cast<float>(
          std::sqrt(std::pow(d_m[c] * sm, 2) + std::pow(d_phi[c] * sphi, 2) + std::pow(d_theta[c] * stheta, 2)));
    }
  }
}

// The counterpart for phases whose slots hold crystallographic components: these are converted to
// modulus and angles for listing only, and no moments are stored.
void WRITE_MOM_FOURIER_SPHER(int32_t phase, int32_t atom_offset) {
  if (Without_Moments(phase)) return;
  auto& ph = PHASE_SETTINGS;
  const bool ssg = ph.SUPERSPACE_PHASE(phase);
  Title(" => Spherical components of Fourier Coefficients of Magnetic Moments",
        ssg ? "       Atom     MomCos    PhiCos   ThetaCos    MomSin    PhiSin   ThetaSin  Harmonic"
            : "    Atom      rMom       rPhi     rTheta      iMom       iPhi     iTheta    Phase(mod 2pi)");
  const Frame f = Frame_Of(phase);
  for (int32_t j = 1; j <= ph.Nat(phase); ++j) {
    const int32_t a = atom_offset + j;
    const std::string label = ATOM_ARRAYS.ATOM_LABEL(a);
    const Vec r = Slots(a, 6);
    if (ssg) {
      Harmonic0(label, Spherical_Of(f, r));
      for (int32_t n = 1; n <= Harmonics(phase, 4); ++n)
        HarmonicN(Spherical_Of(f, Slots(a, 21 + 6 * (n - 1))), Spherical_Of(f, Slots(a, 24 + 6 * (n - 1))), n);
      continue;
    }
    const Vec im = Slots(a, 9);
    Line7(label, Spherical_Of(f, r), Spherical_Of(f, im), ATOM_ARRAYS.ATOM_PAR(a, 12));
    if (ph.Nvk(phase) >= 1) {
      Vec re_t{}, im_t{};
      // The phase factor must be applied to the components, before conversion, since moduli and
      // angles do not combine linearly.
      Fourier_Coefficient(phase, a, r, im, re_t, im_t);
      Bracket("      Tcoeff: [", re_t, im_t);
      Bracket("  T-spher: [", Spherical_Of(f, re_t), Spherical_Of(f, im_t));
    }
  }
}

}  // namespace brovenix
