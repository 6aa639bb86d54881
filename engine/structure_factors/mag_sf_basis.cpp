// Magnetic structure factor of moments given by coefficients of the basis
// vectors of irreducible representations: per operator i the Fourier vector
// S_i = sum_l u_l b_il of the atom's representation, with u_l = e C_l (real
// coefficient) or -i sigma e C_l (imaginary one) and b_il = BASR - i p sigma BASI.
#include <cmath>
#include <complex>
#include <vector>

#include "engine/run/atom_arrays.h"
#include "engine/run/phase_settings.h"
#include "engine/structure_factors/magnetic_descriptions.h"
#include "engine/structure_factors/magnetic_structure_factors.h"

namespace brovenix {

namespace {

using mag_sf::Vec3;
using Cvec = std::array<std::complex<double>, 3>;
constexpr double Two_Pi = 6.283185307179586;
// Coefficients C1 .. C9 are held in slots 6 .. 11 and 13 .. 15 (slot 12 is MagPh).
constexpr int32_t Coefficient_Slot[9] = {6, 7, 8, 9, 10, 11, 13, 14, 15};

Cvec Rotated(const mag_sf::Reflection& r, const Cvec& v) {
  if (!r.T || r.mode_T) return v;
  Cvec out{};
  for (size_t i = 0; i < 3; ++i)
    for (size_t l = 0; l < 3; ++l) out[i] += (*r.T)[i][l] * v[l];
  return out;
}

}  // namespace

// The form factor of an atom (reflection, atom number, atom within the phase).
using Form_Factor_Of = double (*)(const mag_sf::Reflection&, int32_t, int32_t, const void*);

// The member in both forms: the least-squares one (derivatives, the form
// factor of the atom's magnetic species, positions as stored, the completing
// inversion rule for |Jbt| 10) and the annealing one (no derivatives, the
// form factor from the table of scattering terms, the rules of |Jbt| 10 and
// 15, positions moved by a domain translation).
static void Basis(int32_t pattern, int32_t refl, int32_t phase, int32_t nsym, int32_t nat, int32_t a0, int32_t cen,
           const std::array<float, 3>& h, float s2, float& result, const Mag_SF_Options& opt, bool least_squares,
           Form_Factor_Of form_factor, const void* table) {
  result = 0.0f;
  const PHASE_SETTINGS_Type& ps = PHASE_SETTINGS;
  mag_sf::Reflection r;
  Mag_SF_Options o = opt;
  // the least-squares form takes no domain translation
  if (least_squares) o.domain_translation.reset();
  const bool valid =
      mag_sf::Setup_Reflection(r, pattern, refl, phase, nsym, nat, a0, cen, h, s2, o, false, least_squares);
  mag_sf::Prepare_Phase(phase, nat, a0);
  if (!valid) {
    mag_sf::Clear_Mhv(refl, pattern);
    return;
  }
  const int32_t ajbt = std::abs(r.jbt);
  if (least_squares && ajbt == 15) r.cen = cen;  // the completing-inversion rule is the annealing form's for Jbt 15
  if (!least_squares && ajbt == 15 && r.cen == 2) r.c_mag = mag_sf::C_Mag_Centric;
  // Nine coefficients per atom: basis functions beyond the ninth count as 0.
  const int32_t nbas = std::min(ps.N_Bas(phase), 9);
  const int32_t first_irrep = First_Irrep_Of(phase);
  const std::complex<double> i_unit(0.0, 1.0);
  struct Atom {
    int32_t a = 0;
    double w0 = 0;                         // W without the occupancy
    Cvec k{};                              // K_j = sum_i Z_ij
    std::vector<std::complex<double>> ph;  // exp(i phi_ij)
    int32_t rho = 0;
  };
  std::vector<Atom> atoms;
  Cvec m{};
  for (int32_t j = 1; j <= nat; ++j) {
    const int32_t a = a0 + j;
    if (!mag_sf::Atom_Takes_Part(r, a)) continue;
    Atom at;
    at.a = a;
    at.rho = first_irrep + ATOM_ARRAYS.Mag(a);
    at.w0 = mag_sf::Scalar_Factor_Without_Occupancy(r, a, form_factor(r, a, j, table));
    const bool usable = at.rho >= 1 && at.rho <= 9;  // the reader allows nine representations
    std::vector<std::complex<double>> u(static_cast<size_t>(nbas));
    for (int32_t l = 1; l <= nbas; ++l) {
      const double c = r.e * ATOM_ARRAYS.ATOM_PAR(a, Coefficient_Slot[l - 1]);
      u[static_cast<size_t>(l - 1)] = ps.Ci_Imag_Flag(l, phase) == 1 ? -i_unit * static_cast<double>(r.sigma) * c
                                                                      : std::complex<double>(c, 0.0);
    }
    const float mag_phase = ATOM_ARRAYS.ATOM_PAR(a, 12);
    // r = D r + t with a domain translation (D the unit matrix in mode 'T')
    std::array<float, 3> x{ATOM_ARRAYS.ATOM_PAR(a, 1), ATOM_ARRAYS.ATOM_PAR(a, 2), ATOM_ARRAYS.ATOM_PAR(a, 3)};
    if (r.t) {
      std::array<float, 3> y{};
      for (size_t i = 0; i < 3; ++i) {
        for (size_t l = 0; l < 3; ++l)
          y[i] += static_cast<float>(r.T && !r.mode_T ? (*r.T)[i][l] : (i == l ? 1.0 : 0.0)) * x[l];
        y[i] += static_cast<float>((*r.t)[i]);
      }
      x = y;
    }
    for (int32_t op = 1; op <= r.nsym && usable; ++op) {
      const Vec3& hp = r.hr[static_cast<size_t>(op - 1)];
      // The bracket in single precision, 2 pi in double, the angle rounded to single.
      const float bracket = static_cast<float>(hp[0]) * x[0] + static_cast<float>(hp[1]) * x[1] +
                            static_cast<float>(hp[2]) * x[2] +
                            static_cast<float>(r.ht[static_cast<size_t>(op - 1)]) +
                            static_cast<float>(r.sigma) * mag_phase;
      const float phi = static_cast<float>(Two_Pi * bracket);
      const std::complex<double> e_phi(std::cos(phi), std::sin(phi));
      at.ph.push_back(e_phi);
      Cvec s{};
      for (int32_t l = 1; l <= nbas; ++l)
        for (int32_t c = 1; c <= 3; ++c) {
          const std::complex<double> b(ps.BASR(c, l, at.rho, op),
                                       -static_cast<double>(r.p * r.sigma) * ps.BASI(c, l, at.rho, op));
          s[static_cast<size_t>(c - 1)] += u[static_cast<size_t>(l - 1)] * b;
        }
      const Cvec z = Rotated(r, s);
      for (size_t c = 0; c < 3; ++c) at.k[c] += z[c] * e_phi;
    }
    const double w = at.w0 * ATOM_ARRAYS.ATOM_PAR(a, 5);
    for (size_t c = 0; c < 3; ++c) m[c] += w * at.k[c];
    if (r.derivs) atoms.push_back(std::move(at));
  }
  const Vec3 mr{m[0].real(), m[1].real(), m[2].real()}, mi{m[0].imag(), m[1].imag(), m[2].imag()};
  Vec3 g_r{}, g_i{};
  result = static_cast<float>(mag_sf::Result_And_Mhv(r, mr, mi, g_r, g_i));
  if (!r.derivs) return;

  for (const Atom& at : atoms) {
    const int32_t a = at.a;
    const double w = at.w0 * ATOM_ARRAYS.ATOM_PAR(a, 5);
    auto add = [&](int32_t slot, const Cvec& d) {
      if (ATOM_ARRAYS.ATOM_NUM(a, slot) == 0) return;
      const Vec3 dr{d[0].real(), d[1].real(), d[2].real()};
      const Vec3 di{d[0].imag(), d[1].imag(), d[2].imag()};
      mag_sf::Add_Derivative(r, a, slot, g_r, g_i, dr, di);
    };
    auto scaled = [](const Cvec& v, std::complex<double> f) { return Cvec{f * v[0], f * v[1], f * v[2]}; };
    // The operator terms again: Z_ij and, per coefficient, D b_il exp(i phi).
    const int32_t nops = static_cast<int32_t>(at.ph.size());
    std::array<Cvec, 3> d_pos{};
    std::vector<Cvec> d_coef(static_cast<size_t>(nbas));
    for (int32_t op = 1; op <= nops; ++op) {
      const Vec3& hp = r.hr[static_cast<size_t>(op - 1)];
      const std::complex<double> e_phi = at.ph[static_cast<size_t>(op - 1)];
      Cvec s{};
      for (int32_t l = 1; l <= nbas; ++l) {
        Cvec b{};
        for (int32_t c = 1; c <= 3; ++c)
          b[static_cast<size_t>(c - 1)] = {ps.BASR(c, l, at.rho, op),
                                           -static_cast<double>(r.p * r.sigma) * ps.BASI(c, l, at.rho, op)};
        const std::complex<double> v =
            ps.Ci_Imag_Flag(l, phase) == 1 ? -i_unit * static_cast<double>(r.sigma) : std::complex<double>(1.0, 0.0);
        const Cvec rb = Rotated(r, b);
        for (size_t c = 0; c < 3; ++c) d_coef[static_cast<size_t>(l - 1)][c] += v * rb[c] * e_phi;
        const double cl = r.e * ATOM_ARRAYS.ATOM_PAR(a, Coefficient_Slot[l - 1]);
        const std::complex<double> ul =
            ps.Ci_Imag_Flag(l, phase) == 1 ? -i_unit * static_cast<double>(r.sigma) * cl : std::complex<double>(cl, 0.0);
        for (size_t c = 0; c < 3; ++c) s[c] += ul * b[c];
      }
      const Cvec z = Rotated(r, s);
      for (size_t cc = 0; cc < 3; ++cc)
        for (size_t c = 0; c < 3; ++c) d_pos[cc][c] += i_unit * (Two_Pi * hp[cc]) * z[c] * e_phi;
    }
    // The value carries no factor Cen on its real part, nor does its
    // derivative by a coordinate (a factor Cen there would make the
    // derivatives of a centric phase twice the true ones).
    for (int32_t c = 0; c < 3; ++c) add(c + 1, scaled(d_pos[static_cast<size_t>(c)], w));
    add(4, scaled(at.k, -r.s2 * w));
    add(5, scaled(at.k, at.w0));
    for (int32_t l = 1; l <= nbas; ++l) add(Coefficient_Slot[l - 1], scaled(d_coef[static_cast<size_t>(l - 1)], w * r.e));
    add(12, scaled(at.k, i_unit * (Two_Pi * r.sigma) * w));
  }
}

void MAG_SF_BASIS(int32_t pattern, int32_t refl, int32_t phase, int32_t nsym, int32_t nat, int32_t a0, int32_t cen,
                  const std::array<float, 3>& h, float s2, float& result, const Mag_SF_Options& opt) {
  Basis(pattern, refl, phase, nsym, nat, a0, cen, h, s2, result, opt, true,
        [](const mag_sf::Reflection& r, int32_t a, int32_t, const void*) { return mag_sf::Form_Factor(r, a); }, nullptr);
}

void MAG_SF_BASIS_SA(int32_t pattern, int32_t pos, int32_t refl, int32_t phase, int32_t nsym, int32_t nat, int32_t a0,
                     int32_t cen, const std::array<float, 3>& h, float s2, float& result, const Mag_SF_Options& opt) {
  const std::array<int32_t, 3> where{pos, refl, nat};
  Basis(pattern, refl, phase, nsym, nat, a0, cen, h, s2, result, opt, false,
        [](const mag_sf::Reflection&, int32_t, int32_t j, const void* t) {
          const auto& w = *static_cast<const std::array<int32_t, 3>*>(t);
          return mag_sf::Table_Term(w[0], w[1], w[2], j, 2);
        },
        &where);
}

}  // namespace brovenix
