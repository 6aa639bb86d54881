// Orbital and multipole magnetic form factors. An orbital of a shell is a
// normalised combination of real spherical harmonics with relative phases; its
// density is expanded in harmonics through real Gaunt coefficients, which are
// integrated once per shell by an exact product quadrature over the sphere.
#include "engine/structure_factors/orbital_form_factors.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "crystlib/geometry/zorl_spherical_harmonics.h"
#include "crystlib/math/zorl_angle_constants.h"
#include "crystlib/math/zorl_math_general.h"
#include "crystlib/scattering/zorl_console_messages.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/messages.h"
#include "engine/structure_factors/scattering_tables.h"
#include "runtime/text.h"

namespace brovenix {

namespace {

// Bohr radius in angstroms. The hydrogen-like and multipole exponents are divided by it to match Q
// in inverse angstroms, so their derivatives carry the same 1 / Bohr. The Slater zeta is used
// undivided.
constexpr float Bohr = 0.52917725f;
constexpr double Four_Pi = 12.566370614359172;
constexpr double Deg = zorl::Radians_Per_Degree;

// Single-precision variant, used only for the Slater s-p cross integral in DISP_FORMF; the other
// radial sums go through I_dp.
float I_(int32_t m, int32_t L, float a, float Q) { return zorl::Harmonic_Norm_Factor(m, L, a, Q); }

// The radial sums below run in double with factorials in double (exact to
// 22!, finite to 170!): the 32-bit factorial ends at 12!, which gave inf for
// Slater n > 5 and hydrogen-like n > 6, and their alternating terms cancel to
// a small part of their size.
double Fact_dp(int32_t n) { return zorl::Factorial_dp(n); }
// The callers use this as the integral of r^(m+2) exp(-a r) j_L(Q r) over r. Hence its derivative
// by a is minus the same integral with m + 1, and that is why each radial derivative below
// subtracts a term with the next higher m.
double I_dp(int32_t m, int32_t L, double a, double Q) { return zorl::Harmonic_Norm_Factor_dp(m, L, a, Q); }

void Hydrogen_Stop(const char* text) { STOP_MESSAGE(std::string(" => ") + text, 1); }

// One basis function of a shell: degree l, order m, cosine (1) or sine (0).
struct Basis {
  int32_t l, m, kind;
};

// The order of the entries fixes the parameter slots: entry k takes the amplitude in Amp_Slot(k)
// and the phase in Phase_Slot(k). Reordering a shell would silently reassign the user's
// parameters.
constexpr Basis P_Shell[] = {{1, 1, 1}, {1, 1, 0}, {1, 0, 1}};
constexpr Basis D_Shell[] = {{2, 2, 1}, {2, 2, 0}, {2, 1, 1}, {2, 1, 0}, {2, 0, 1}};
constexpr Basis F_Shell[] = {{3, 3, 1}, {3, 3, 0}, {3, 2, 1}, {3, 2, 0}, {3, 1, 1}, {3, 1, 0}, {3, 0, 1}};
// The s function must stay last: DISP_FORMF recognises it by index 3, and its phase is then slot
// 26.
constexpr Basis SP_Shell[] = {{1, 1, 1}, {1, 1, 0}, {1, 0, 1}, {0, 0, 1}};

// Two functions of degree 3 couple up to order 6, and order 6 has 13 harmonics. A higher shell
// needs larger limits here and in every array sized by them.
constexpr int32_t Max_Basis = 7, Max_L = 6, Max_H = 2 * Max_L + 1;

// Harmonic number h of order L: h = L + M for the cosine kind, L - M for the sine kind.
int32_t H_M(int32_t L, int32_t h) { return std::abs(h - L); }
// For L = 2, h = 0 .. 4 gives sine M = 2, sine M = 1, M = 0, cosine M = 1, cosine M = 2. M = 0
// counts as cosine, since its sine form would vanish.
int32_t H_Kind(int32_t L, int32_t h) { return h >= L ? 1 : 0; }

zorl::RealVec3 Vec(double x, double y, double z) {
  return zorl::RealVec3{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

// G(i, j; L, h) = integral over the sphere of Y_i Y_j Y_Lh.
struct Gaunt_Table {
  // Entries above the table's lmax or beyond its nb functions stay zero.
  float G[Max_Basis][Max_Basis][Max_L + 1][Max_H] = {};
  // Sums over 16 Gauss-Legendre nodes in cos(theta) times 32 equal steps in phi. The rule is exact
  // to degree 31 in both, well above the largest product here, 3 + 3 + 6 = 12 for the f shell.
  Gaunt_Table(const Basis* b, int32_t nb, int32_t lmax) {
    constexpr int32_t NT = 16, NP = 32;
    double x[NT], w[NT];
    for (int32_t i = 0; i < NT; ++i) {  // Gauss-Legendre nodes by Newton
      // The cosine is the usual starting estimate for the i-th root of the Legendre polynomial of
      // degree NT, close enough for Newton to converge to that root and not to a neighbour.
      double z = std::cos(M_PI * (i + 0.75) / (NT + 0.5)), dp = 1;
      for (int it = 0; it < 100; ++it) {
        double p0 = 1, p1 = z;
        for (int32_t k = 2; k <= NT; ++k) {
          // Three-term Legendre recurrence; after the loop p1 holds degree NT and p0 degree NT -
          // 1, both of which the derivative formula below needs.
          const double p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
          p0 = p1, p1 = p2;
        }
        dp = NT * (z * p1 - p0) / (z * z - 1);
        const double dz = p1 / dp;
        z -= dz;
        if (std::abs(dz) < 1e-15) break;
      }
      // dp comes from the last Newton pass, whose step was below 1e-15 on convergence, so it
      // serves as the derivative at the final node.
      x[i] = z, w[i] = 2 / ((1 - z * z) * dp * dp);
    }
    double acc[Max_Basis][Max_Basis][Max_L + 1][Max_H] = {};
    for (int32_t t = 0; t < NT; ++t)
      for (int32_t p = 0; p < NP; ++p) {
        const double phi = 2 * M_PI * (p + 0.5) / NP, st = std::sqrt(1 - x[t] * x[t]);
        const auto v = Vec(st * std::cos(phi), st * std::sin(phi), x[t]);
        const double wt = w[t] * 2 * M_PI / NP;
        float yb[Max_Basis];
        for (int32_t i = 0; i < nb; ++i) yb[i] = zorl::Real_Harmonic_Vector(b[i].l, b[i].m, b[i].kind, v);
        for (int32_t L = 0; L <= lmax; ++L)
          for (int32_t h = 0; h <= 2 * L; ++h) {
            // The quadrature weight is folded into y once, so that the pair loop only multiplies
            // and adds.
            const double y = zorl::Real_Harmonic_Vector(L, H_M(L, h), H_Kind(L, h), v) * wt;
            for (int32_t i = 0; i < nb; ++i)
              for (int32_t j = 0; j < nb; ++j) acc[i][j][L][h] += yb[i] * yb[j] * y;
          }
      }
    for (int32_t i = 0; i < nb; ++i)
      for (int32_t j = 0; j < nb; ++j)
        for (int32_t L = 0; L <= lmax; ++L)
          for (int32_t h = 0; h <= 2 * L; ++h) {
            const double g = acc[i][j][L][h];
            // The harmonics are evaluated in single precision, so integrals that vanish by
            // symmetry come out as small noise. Setting them to exact zero lets Shell_Form_Factor
            // skip those orders with its test s == 0.
            G[i][j][L][h] = std::abs(g) < 1e-6 ? 0.0f : static_cast<float>(g);
          }
  }
};

// The first call builds all four tables, whichever shell it asks for; later calls only return a
// reference. The s-p set is reached through the default branch, which DISP_FORMF selects with
// shell 4.
const Gaunt_Table& Gaunt(int32_t shell) {
  static const Gaunt_Table p(P_Shell, 3, 2), d(D_Shell, 5, 4), f(F_Shell, 7, 6), sp(SP_Shell, 4, 2);
  switch (shell) {
    case 1: return p;
    case 2: return d;
    case 3: return f;
    default: return sp;
  }
}

// Radial integral of the pair (i, j) of order L and its derivatives by up to
// two radial parameters.
struct Radial_Pair {
  // Indexed by the order L itself, unlike Radial_Values, which holds order 2k at index k. d1
  // belongs to the parameter in slot s1 and d2 to the one in s2slot of Shell_Form_Factor.
  float v[Max_L + 1] = {}, d1[Max_L + 1] = {}, d2[Max_L + 1] = {};
};

// Slot of amplitude k (0-based) and of its phase (k >= 1).
int32_t Amp_Slot(int32_t k) { return k == 0 ? 20 : 2 * k + 19; }
// Amplitudes and phases alternate after the first amplitude: 20, then 21 and 22, 23 and 24, and so
// on. Phase_Slot(0) would give 20, the slot of the first amplitude, so it must not be used for k =
// 0.
int32_t Phase_Slot(int32_t k) { return 2 * k + 20; }

// Accepts null, so that callers can pass on optional derivative arrays untested.
void Zero(Form_Factor_Derivs* d) {
  if (d) d->fill(0.0f);
}

// The common algorithm of the orbital kinds: nb basis functions, amplitudes
// and phases in slots 20.., population in slot 19; rad(i, j) gives the radial
// integrals of the pair by order; radial-parameter derivatives go to slots
// s1 and s2 (0: none). Even orders make f, odd orders g.
template <class RadialOf>
void Shell_Form_Factor(int32_t atom, int32_t shell, int32_t nb, int32_t lmax, float s2,
                       const zorl::RealVec3& dir, RadialOf rad, int32_t s1, int32_t s2slot, float& f, float& g,
                       Form_Factor_Derivs* d_re, Form_Factor_Derivs* d_im) {
  auto& at = ATOM_ARRAYS;
  (void)s2;
  // ph[0] stays zero: only phase differences enter the density, so the first function serves as
  // the reference.
  float ph[Max_Basis] = {}, c[Max_Basis] = {};
  for (int32_t k = 1; k < nb; ++k) {
    float& slot = at.ATOM_PAR(atom, Phase_Slot(k));
    // Writes the reduced phase back into the shared atom array, even when only values are wanted.
    // fmod keeps the sign: 450 becomes 90 and -450 becomes -90.
    slot = std::fmod(slot, 360.0f);
    ph[k] = static_cast<float>(slot * Deg);
  }
  double norm2 = 0;
  for (int32_t k = 0; k < nb; ++k) c[k] = at.ATOM_PAR(atom, Amp_Slot(k)), norm2 += c[k] * c[k];
  const double norm = std::sqrt(norm2);
  f = g = 0.0f;
  Zero(d_re), Zero(d_im);
  // With all amplitudes near zero the orbital is undefined. The run goes on with f, g and all
  // derivatives zero, which is why they are cleared before this test.
  if (norm <= 1.0e-5) {
    zorl::Write_Error_Message("Zero norm of an orbital, nothing is calculated");
    return;
  }
  double e[Max_Basis];
  for (int32_t k = 0; k < nb; ++k) e[k] = c[k] / norm;
  float Y[Max_L + 1][Max_H];
  for (int32_t L = 0; L <= lmax; ++L)
    for (int32_t h = 0; h <= 2 * L; ++h) Y[L][h] = zorl::Real_Harmonic_Vector(L, H_M(L, h), H_Kind(L, h), dir);
  const Gaunt_Table& G = Gaunt(shell);
  // K[part][i][j]: angular-radial kernel of the pair; part 0 real, 1 imaginary;
  // D1, D2 the same with the radial derivatives.
  double K[2][Max_Basis][Max_Basis] = {}, D1[2][Max_Basis][Max_Basis] = {}, D2[2][Max_Basis][Max_Basis] = {};
  for (int32_t i = 0; i < nb; ++i)
    for (int32_t j = 0; j < nb; ++j) {
      const Radial_Pair r = rad(i, j);
      for (int32_t L = 0; L <= lmax; ++L) {
        // s is the angular part of order L for this pair: the density's harmonic components
        // evaluated along the scattering direction.
        double s = 0;
        for (int32_t h = 0; h <= 2 * L; ++h) s += G.G[i][j][L][h] * Y[L][h];
        if (s == 0) continue;
        // The plane wave expansion carries i^L: orders 0, 2, 4, 6 add to the real part with signs
        // +, -, +, -, and orders 1, 3, 5 to the imaginary part with +, -, +.
        const int32_t part = L % 2;
        const double sign = (L / 2) % 2 == 0 ? 1.0 : -1.0;  // real or imaginary part of i^L
        K[part][i][j] += sign * r.v[L] * s;
        D1[part][i][j] += sign * r.d1[L] * s;
        D2[part][i][j] += sign * r.d2[L] * s;
      }
    }
  const double P = at.ATOM_PAR(atom, 19), scale = Four_Pi * P;
  double out[2] = {}, r1[2] = {}, r2[2] = {}, de[2][Max_Basis] = {}, dph[2][Max_Basis] = {};
  for (int32_t part = 0; part < 2; ++part)
    for (int32_t i = 0; i < nb; ++i)
      for (int32_t j = 0; j < nb; ++j) {
        // Amplitudes and phases are kept out of K, so one kernel serves the values and all
        // derivatives.
        const double cij = std::cos(ph[i] - ph[j]), eij = e[i] * e[j];
        out[part] += eij * cij * K[part][i][j];
        r1[part] += eij * cij * D1[part][i][j];
        r2[part] += eij * cij * D2[part][i][j];
        // The factor 2 stands for function i appearing both as row and as column of the double
        // sum. It relies on K being symmetric, so rad(i, j) must equal rad(j, i).
        de[part][i] += 2 * e[j] * cij * K[part][i][j];
        // Deg turns the derivative per radian into one per degree, the unit in which the phase
        // slots are stored.
        dph[part][i] += -2 * eij * std::sin(ph[i] - ph[j]) * K[part][i][j] * Deg;
      }
  f = static_cast<float>(scale * out[0]);
  g = static_cast<float>(scale * out[1]);
  Form_Factor_Derivs* arrays[2] = {d_re, d_im};
  for (int32_t part = 0; part < 2; ++part) {
    Form_Factor_Derivs* d = arrays[part];
    // Slot 19 below is filled from out without the population, so its derivative is right even at
    // a population of zero.
    if (!d) continue;
    (*d)[19] = static_cast<float>(out[part] * Four_Pi);
    for (int32_t k = 0; k < nb; ++k) {
      double s = 0;  // projection through the Jacobian of the normalisation
      // With e = c / norm, de_i / dc_k = (delta_ik - e_i e_k) / norm. For c = (3, 4), norm = 5 and
      // e = (0.6, 0.8), so de_0 / dc_0 = (1 - 0.36) / 5 = 0.128. Scaling all amplitudes together
      // therefore changes nothing, and only their ratios can be determined.
      for (int32_t i = 0; i < nb; ++i) s += de[part][i] * (((i == k) ? 1.0 : 0.0) - e[i] * e[k]) / norm;
      (*d)[static_cast<size_t>(Amp_Slot(k))] = static_cast<float>(scale * s);
      // The test on k matters: for k = 0 this would overwrite the amplitude derivative just stored
      // in slot 20.
      if (k >= 1) (*d)[static_cast<size_t>(Phase_Slot(k))] = static_cast<float>(scale * dph[part][k]);
    }
    if (s1 > 0) (*d)[static_cast<size_t>(s1)] = static_cast<float>(scale * r1[part]);
    if (s2slot > 0) (*d)[static_cast<size_t>(s2slot)] = static_cast<float>(scale * r2[part]);
  }
}

// Copies the six 1-based integers of the atom's orbital record to indices 0 .. 5. Their meaning
// depends on the caller: Pure_Shell reads only index 1, DISP_FORMF 0 to 2 and MULT_FORMF all six.
std::array<int32_t, 6> Orbital_Integers(int32_t atom) {
  std::array<int32_t, 6> n{};
  const auto& at = ATOM_ARRAYS;
  const int32_t r = at.ORBITAL_INDEX(atom);
  if (r < 1 || r > 50) return n;  // no orbital block was read: the tabulated model
  const Orbital_Record& o = at.ORBITAL_RECORD(r);
  for (int32_t i = 0; i < 6; ++i) n[static_cast<size_t>(i)] = o.Integers(i + 1);
  return n;
}

// p, d or f shell of degree l.
void Pure_Shell(int32_t l, int32_t pattern, int32_t atom, float s2, const zorl::RealVec3& dir,
                float& f, float& g, Form_Factor_Derivs* d_re, Form_Factor_Derivs* d_im) {
  // The radial parameter follows the last phase: slot 25 for p, 29 for d and 33 for f.
  const int32_t nb = 2 * l + 1, slot = 19 + 2 * nb;
  // The sign and size of n choose the radial model. For a d shell (l = 2), n = -2 is a Slater
  // function with radial power 2, n = 0 .. 2 is the tabulated curve, and n = 3 is hydrogen-like
  // 3d.
  const int32_t n = Orbital_Integers(atom)[1];
  const float Q = static_cast<float>(Four_Pi * std::sqrt(std::max(s2, 0.0f))), p = ATOM_ARRAYS.ATOM_PAR(atom, slot);
  Radial_Values v{}, d{};
  if (n < 0)
    SLATER_RADIAL_JL(-n, 2 * l, p, Q, v, d);
  else if (n <= l)
    TABLE_RADIAL_JL(pattern, -ATOM_ARRAYS.ATOM_SPECIES(atom, 2, pattern), s2, l + 1, v, d);
  else
    HYDROGEN_RADIAL_JL(n, l, 2 * l, p, Q, v, d);
  // Moves the even orders from index k to index 2k. All pairs share one radial function, so the
  // same record is returned for each (i, j). For the tabulated model d is zero, and so is the
  // derivative in the radial slot.
  Radial_Pair r;
  for (int32_t k = 0; k <= l; ++k) r.v[2 * k] = v[static_cast<size_t>(k)], r.d1[2 * k] = d[static_cast<size_t>(k)];
  Shell_Form_Factor(atom, l, nb, 2 * l, s2, dir, [&](int32_t, int32_t) { return r; }, slot, 0, f, g, d_re, d_im);
  // Two functions of equal l have an even product, so odd orders, and with them the whole
  // imaginary part, vanish.
  if (d_im) d_im->fill(0.0f);
  g = 0.0f;
}

}  // namespace

// Squares the normalised radial function term by term. With dd = n - l Laguerre terms, w collects
// the pairs of powers j and w - j, and each power of r becomes one integral. For 1s at Q = 0 the
// sum gives 2 and u = 1/2, hence v[0] = 1.
void HYDROGEN_RADIAL_JL(int32_t n, int32_t l, int32_t Lmax, float zeff, float Q, Radial_Values& v, Radial_Values& d) {
  v.fill(0.0f), d.fill(0.0f);
  const double h = 2.0 * zeff / static_cast<double>(n) / Bohr;
  if (l >= n) return Hydrogen_Stop("Invalid n in hydrogen-like radial function");
  if (h <= 0.0) return Hydrogen_Stop("Zeff smaller or equal zero in hydrogen-like radial function");
  const int32_t dd = n - l, K = std::min(Lmax / 2, 3);
  double vs[4] = {}, ds[4] = {};
  for (int32_t w = 0; w <= 2 * dd - 2; ++w) {
    double S = 0.0;
    // The bounds keep both j and w - j within 0 .. dd - 1, so no factorial gets a negative
    // argument. For n = 3, l = 1 (dd = 2), w = 1 takes j = 0 and 1, while w = 2 takes only j = 1.
    for (int32_t j = std::max(0, w - (dd - 1)); j <= std::min(dd - 1, w); ++j)
      S += 1.0 / (Fact_dp(j) * Fact_dp(w - j) * Fact_dp(2 * l + 1 + j) * Fact_dp(2 * l + 1 + w - j) *
                  Fact_dp(dd - 1 - j) * Fact_dp(dd - 1 - w + j));
    const double sg = (w % 2 == 0) ? S : -S;
    const int32_t p = 2 * l + w;
    for (int32_t k = 0; k <= K; ++k) {
      const double i0 = I_dp(p, 2 * k, h, Q), i1 = I_dp(p + 1, 2 * k, h, Q);
      vs[k] += sg * std::pow(h, p + 3) * i0;
      // Product rule for h^(p+3) I(p) by h; the step from h to Zeff, dh / dZeff = 2 / (n Bohr), is
      // applied once at the end.
      ds[k] += sg * ((p + 3) * std::pow(h, p + 2) * i0 - std::pow(h, p + 3) * i1);
    }
  }
  const double u = Fact_dp(n + l) * Fact_dp(n - l - 1) / (2.0 * n);
  for (int32_t k = 0; k <= K; ++k) {
    v[static_cast<size_t>(k)] = static_cast<float>(vs[k] * u);
    d[static_cast<size_t>(k)] = static_cast<float>(ds[k] * 2.0 * u / (n * Bohr));
  }
}

// Here n is the power of r in the radial function, not a principal quantum number: the density
// goes as r^(2n) exp(-2 zeta r). N2 normalises it, so v[0] is 1 at Q = 0. Orders 0, 2, .. up to
// Lmax fill v from index 0, and the rest stays zero.
void SLATER_RADIAL_JL(int32_t n, int32_t Lmax, float zeta, float Q, Radial_Values& v, Radial_Values& d) {
  v.fill(0.0f), d.fill(0.0f);
  const double z2 = 2.0 * zeta, N2 = std::pow(z2, 2 * n + 3) / Fact_dp(2 * n + 2);
  for (int32_t k = 0; k <= std::min(Lmax / 2, 3); ++k) {
    const double j = N2 * I_dp(2 * n, 2 * k, z2, Q);
    v[static_cast<size_t>(k)] = static_cast<float>(j);
    // The first term differentiates the normalisation and is dropped at zeta = 0 to avoid the
    // division. The second carries a factor 2 because the exponent is 2 zeta.
    d[static_cast<size_t>(k)] =
        static_cast<float>((zeta != 0.0f ? (2 * n + 3) / static_cast<double>(zeta) * j : 0.0) - 2.0 * N2 * I_dp(2 * n + 1, 2 * k, z2, Q));
  }
}
void SLATER_RADIAL_J0(int32_t n, float zeta, float Q, Radial_Values& v, Radial_Values& d) { SLATER_RADIAL_JL(n, 0, zeta, Q, v, d); }
void SLATER_RADIAL_J02(int32_t n, float zeta, float Q, Radial_Values& v, Radial_Values& d) { SLATER_RADIAL_JL(n, 2, zeta, Q, v, d); }
void SLATER_RADIAL_J024(int32_t n, float zeta, float Q, Radial_Values& v, Radial_Values& d) { SLATER_RADIAL_JL(n, 4, zeta, Q, v, d); }
void SLATER_RADIAL_J0246(int32_t n, float zeta, float Q, Radial_Values& v, Radial_Values& d) { SLATER_RADIAL_JL(n, 6, zeta, Q, v, d); }

void TABLE_RADIAL_JL(int32_t pattern, int32_t species, float s2, int32_t orders, Radial_Values& v, Radial_Values& d) {
  v.fill(0.0f), d.fill(0.0f);
  const auto& t = SCATT_TABLES.SCATT_DATA;
  // An index outside the table returns zeros without a message, so the atom then contributes
  // nothing.
  if (species < 1 || species > t.ubound(2) || pattern < t.lbound(3) || pattern > t.ubound(3)) return;
  for (int32_t l = 0; l < std::min(orders, 4); ++l) {
    // Each order takes seven rows, three Gaussians and a constant; order 4 (l = 2) starts at row
    // 15. Orders above 0 are multiplied by s2 below and so vanish at s2 = 0.
    const int32_t o = 7 * l;
    const float x = t(o + 1, species, pattern) * std::exp(-t(o + 2, species, pattern) * s2) +
                    t(o + 3, species, pattern) * std::exp(-t(o + 4, species, pattern) * s2) +
                    t(o + 5, species, pattern) * std::exp(-t(o + 6, species, pattern) * s2) + t(o + 7, species, pattern);
    v[static_cast<size_t>(l)] = l == 0 ? x : s2 * x;
  }
}

// Radial integral of order 1 between an s and a p function of the same n but separate effective
// charges. The expansions of both are multiplied term by term, with fs + fp as the common
// exponent; n = 1 is refused because it has no p function.
void HYDROGEN_SP_CROSS_J1(int32_t n, float zp, float zs, float Q, float& j1, float& d_zp, float& d_zs) {
  j1 = d_zp = d_zs = 0.0f;
  if (n < 2) return Hydrogen_Stop("Invalid n in hydrogen-like radial function ");
  const double fs = zs / static_cast<double>(n) / Bohr, fp = zp / static_cast<double>(n) / Bohr;
  if (fs <= 0.0 || fp <= 0.0) return Hydrogen_Stop("Zeff smaller or equal zero in hydrogen-like radial function");
  double J = 0.0, Dp = 0.0, Ds = 0.0;
  for (int32_t j = 0; j <= n - 1; ++j)
    for (int32_t m = 0; m <= n - 2; ++m) {
      const int32_t w = j + m;
      const double t = std::pow(-2.0, w) * std::pow(fs, 1.5 + j) * std::pow(fp, 2.5 + m) /
                       (Fact_dp(j) * Fact_dp(j + 1) * Fact_dp(n - 1 - j) * Fact_dp(m) * Fact_dp(m + 3) * Fact_dp(n - 2 - m));
      const double i1 = I_dp(w + 1, 1, fs + fp, Q), i2 = I_dp(w + 2, 1, fs + fp, Q);
      J += t * i1;
      // fp enters twice, as the power 2.5 + m and in the exponent fs + fp, which gives the two
      // terms; fs in the next line likewise.
      Dp += (2.5 + m) / fp * t * i1 - t * i2;
      Ds += (1.5 + j) / fs * t * i1 - t * i2;
    }
  const double c = 8.0 * std::sqrt(Fact_dp(n + 1) * Fact_dp(n) * Fact_dp(n - 1) * Fact_dp(n - 2)) / n;
  // Dp and Ds are derivatives by fp and fs; 1 / (n Bohr) converts them to derivatives by the
  // effective charges.
  j1 = static_cast<float>(J * c), d_zp = static_cast<float>(Dp * c / (n * Bohr)), d_zs = static_cast<float>(Ds * c / (n * Bohr));
}

void DIPO_FORMF(int32_t pattern, int32_t atom, float s2, const zorl::RealVec3& dir, float& f, float& g,
                Form_Factor_Derivs* d_re, Form_Factor_Derivs* d_im) {
  Pure_Shell(1, pattern, atom, s2, dir, f, g, d_re, d_im);
}
void QUAD_FORMF(int32_t pattern, int32_t atom, float s2, const zorl::RealVec3& dir, float& f, float& g,
                Form_Factor_Derivs* d_re, Form_Factor_Derivs* d_im) {
  Pure_Shell(2, pattern, atom, s2, dir, f, g, d_re, d_im);
}
void HXAP_FORMF(int32_t pattern, int32_t atom, float s2, const zorl::RealVec3& dir, float& f, float& g,
                Form_Factor_Derivs* d_re, Form_Factor_Derivs* d_im) {
  Pure_Shell(3, pattern, atom, s2, dir, f, g, d_re, d_im);
}

void DISP_FORMF(int32_t atom, float s2, const zorl::RealVec3& dir, float& f, float& g, Form_Factor_Derivs* d_re,
                Form_Factor_Derivs* d_im) {
  const auto n = Orbital_Integers(atom);
  const int32_t np = std::abs(n[0]), ns = std::abs(n[1]);
  const bool slater = n[2] < 0;
  const float Q = static_cast<float>(Four_Pi * std::sqrt(std::max(s2, 0.0f)));
  const float pp = ATOM_ARRAYS.ATOM_PAR(atom, 27), ps = ATOM_ARRAYS.ATOM_PAR(atom, 28);
  Radial_Values vp{}, dp{}, vs{}, ds{};
  float j1 = 0, j1p = 0, j1s = 0;
  if (slater) {
    SLATER_RADIAL_J02(np, pp, Q, vp, dp);
    SLATER_RADIAL_J0(ns, ps, Q, vs, ds);
    // These normalise the amplitudes, not the densities, hence the exponent ns + 1.5 and the
    // square root: Ns squared equals N2 of SLATER_RADIAL_JL.
    const float Ns = static_cast<float>(std::pow(2.0 * ps, ns + 1.5) / std::sqrt(Fact_dp(2 * ns + 2)));
    const float Np = static_cast<float>(std::pow(2.0 * pp, np + 1.5) / std::sqrt(Fact_dp(2 * np + 2)));
    const float a = ps + pp;
    j1 = Ns * Np * I_(ns + np, 1, a, Q);
    const float i2 = Ns * Np * I_(ns + np + 1, 1, a, Q);
    // Near-zero exponents would blow up the division, so the derivative is set to zero there.
    j1p = pp > 1.0e-4f ? (np + 1.5f) / pp * j1 - i2 : 0.0f;
    j1s = ps > 1.0e-4f ? (ns + 1.5f) / ps * j1 - i2 : 0.0f;
  } else {
    HYDROGEN_RADIAL_JL(np, 1, 2, pp, Q, vp, dp);
    HYDROGEN_RADIAL_JL(ns, 0, 0, ps, Q, vs, ds);
    HYDROGEN_SP_CROSS_J1(ns, pp, ps, Q, j1, j1p, j1s);
  }
  // Pair radial integrals: p-p orders 0 and 2, s-s order 0, s-p order 1.
  auto rad = [&](int32_t i, int32_t j) {
    Radial_Pair r;
    // Index 3 is the s function of SP_Shell. Mixed pairs get the same j1 in either order, which
    // keeps the kernel symmetric.
    const bool si = i == 3, sj = j == 3;
    if (!si && !sj) r.v[0] = vp[0], r.v[2] = vp[1], r.d1[0] = dp[0], r.d1[2] = dp[1];
    else if (si && sj) r.v[0] = vs[0], r.d2[0] = ds[0];
    else r.v[1] = j1, r.d1[1] = j1p, r.d2[1] = j1s;
    return r;
  };
  Shell_Form_Factor(atom, 4, 4, 2, s2, dir, rad, 27, 28, f, g, d_re, d_im);
  if (d_re) (*d_re)[26] = 0.0f;  // the s phase enters only the s-p (imaginary) terms
}

void MULT_FORMF(int32_t atom, float s2, const zorl::RealVec3& dir, float& f, float& g, Form_Factor_Derivs* d_re,
                Form_Factor_Derivs* d_im) {
  auto& at = ATOM_ARRAYS;
  Zero(d_re), Zero(d_im);
  const auto n = Orbital_Integers(atom);
  const float Q = static_cast<float>(Four_Pi * std::sqrt(std::max(s2, 0.0f)));
  double re = 0, im = 0;
  // Terms: (order, first population slot, exponent slot, radial power).
  struct Term {
    int32_t L, pop, exp_slot, power;
  };
  // Two independent monopoles and one term each of orders 1 to 4. Each has 2L + 1 populations
  // followed by its exponent: order 2 uses 27 .. 31 and 32.
  const Term terms[] = {{4, 41, 50, n[5]}, {3, 33, 40, n[4]}, {2, 27, 32, n[3]},
                        {1, 23, 26, n[2]}, {0, 21, 22, n[1]}, {0, 19, 20, n[0]}};
  for (const Term& t : terms) {
    const float kappa = at.ATOM_PAR(atom, t.exp_slot) / Bohr;
    // A term with a zero or negative exponent is left out; its derivatives stay at the zeros set
    // on entry.
    if (kappa <= 0.0f) continue;
    // Makes the radial density r^power exp(-kappa r) integrate to 1 with the weight r^2. Unlike in
    // the orbital kinds, the exponent belongs to the density itself and is not doubled.
    const double norm = std::pow(static_cast<double>(kappa), t.power + 3) / Fact_dp(t.power + 2);
    if (!std::isfinite(norm)) continue;  // a radial power beyond any factorial in double (170!)
    const float jl = static_cast<float>(norm * I_dp(t.power, t.L, kappa, Q));
    const float djl = static_cast<float>((t.power + 3) / static_cast<double>(kappa) * jl - norm * I_dp(t.power + 1, t.L, kappa, Q));
    const bool odd = t.L % 2 == 1;
    const double sign = (t.L / 2) % 2 == 0 ? 1.0 : -1.0;
    double sum = 0;
    Form_Factor_Derivs* d = odd ? d_im : d_re;
    for (int32_t M = -t.L; M <= t.L; ++M) {
      const float dlm = zorl::Real_Harmonic_Normalized(t.L, std::abs(M), M < 0 ? 0 : 1, dir);
      // M = -L .. L maps to consecutive slots; for order 2, M = -2 is slot 27 and M = 2 is slot
      // 31. The monopoles have the single slot t.pop.
      const int32_t slot = t.pop + (t.L == 0 ? 0 : M + t.L);
      sum += at.ATOM_PAR(atom, slot) * dlm;
      // Does not contain the population, so a population of zero still gets its derivative.
      if (d) (*d)[static_cast<size_t>(slot)] = static_cast<float>(Four_Pi * sign * jl * dlm);
    }
    (odd ? im : re) += sign * jl * sum;
    if (d) (*d)[static_cast<size_t>(t.exp_slot)] = static_cast<float>(Four_Pi * sign * djl * sum / Bohr);
  }
  f = static_cast<float>(Four_Pi * re);
  g = static_cast<float>(Four_Pi * im);
}

void ORBITAL_FORMF(int32_t pattern, int32_t atom, float s2, const zorl::RealVec3& dir, float& f, float& g,
                   Form_Factor_Derivs* d_re, Form_Factor_Derivs* d_im) {
  Zero(d_re), Zero(d_im);
  // The atom's type selects the model. The three single-l shells also need the pattern, because
  // they can fall back to tabulated curves.
  const std::string kind = rt::fit(ATOM_ARRAYS.Typ(atom), 4);
  bool called = true;
  if (rt::same(kind, "DIPO")) DIPO_FORMF(pattern, atom, s2, dir, f, g, d_re, d_im);
  else if (rt::same(kind, "QUAD")) QUAD_FORMF(pattern, atom, s2, dir, f, g, d_re, d_im);
  else if (rt::same(kind, "HXAP")) HXAP_FORMF(pattern, atom, s2, dir, f, g, d_re, d_im);
  else if (rt::same(kind, "DISP")) DISP_FORMF(atom, s2, dir, f, g, d_re, d_im);
  else if (rt::same(kind, "MULT")) MULT_FORMF(atom, s2, dir, f, g, d_re, d_im);
  else called = false;
  // The models fill the derivatives of their parameters regardless of refinement; in slots 19 to
  // 32 those with no entry in ATOM_NUM are cleared here.
  if (called)
    for (int32_t p = 19; p <= 32; ++p)
      if (ATOM_ARRAYS.ATOM_NUM(atom, p) == 0) {
        if (d_re) (*d_re)[static_cast<size_t>(p)] = 0.0f;
        if (d_im) (*d_im)[static_cast<size_t>(p)] = 0.0f;
      }
  // Applied here once for all models, to values and derivatives alike, so the two stay consistent.
  // A model called directly returns unscaled numbers.
  f *= Magnetic_Scattering_Constant, g *= Magnetic_Scattering_Constant;
  for (Form_Factor_Derivs* d : {d_re, d_im})
    if (d)
      for (float& x : *d) x *= Magnetic_Scattering_Constant;
}

// Passing null skips storing derivatives, but phases of orbital atoms are still reduced in the
// atom array.
void ORBITAL_FORMF_VALUE(int32_t pattern, int32_t atom, float s2, const zorl::RealVec3& dir, float& f, float& g) {
  ORBITAL_FORMF(pattern, atom, s2, dir, f, g, nullptr, nullptr);
}

}  // namespace brovenix
