// Structure factor of a modulated magnetic phase, reflection by reflection,
// with and without derivatives. The group, the modulation vectors and the
// reflection list are the phase's superspace records.
#include "engine/structure_factors/superspace_structure_factor.h"

#include <cmath>
#include <cstdlib>
#include <functional>

#include "crystlib/math/zorl_angle_constants.h"
#include "crystlib/math/zorl_math_general.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/structure_factors/magnetic_structure_factors.h"
#include "engine/structure_factors/scattering_tables.h"
#include "engine/structure_factors/structure_factor_internal.h"
#include "engine/structure_factors/superspace_moment_components.h"
#include "engine/structure_factors/superspace_phase_records.h"

namespace brovenix {

namespace {

using cd = std::complex<double>;
using C3 = SSG_MOMENT_STORE_Type::C3;
constexpr double Pi = 3.141592653589793;
constexpr double Two_Pi = 2.0 * Pi;
constexpr double Magnetic_Amplitude = 0.2695420113693928;
// Angles sit in the parameter slots in degrees. This factor converts them for the trigonometric
// calls and also scales the angle derivatives, so those come out per degree.
constexpr double Degree = zorl::Radians_Per_Degree;
// The bound is built into several sizes: Atom_Sums::rw has one entry per wave, the moment store
// holds 7 vectors per atom (M_0 and six waves) and DW holds six sets. Raising it means enlarging
// the store as well, or the wave indices run past its arrays.
constexpr int32_t Max_Waves = 6;

// The operator parts the structure factor uses: R, R_M, R_I, t and Q = Time_Inv Det R.
struct Operator_Parts {
  std::array<std::array<int32_t, 3>, 3> R{};
  std::vector<std::array<int32_t, 3>> RM;  // d rows
  std::vector<std::vector<int32_t>> RI;    // d x d
  std::vector<double> t;                   // 3 + d
  // Applied to moments in place of R, because a magnetic moment is an axial vector that also
  // changes sign under time reversal. For an inversion without time reversal, R = -1 and Det = -1
  // give Q = +1, so the moment keeps its direction.
  std::array<std::array<double, 3>, 3> Q{};
};

// Splits each operator's homogeneous matrix of dimension D = 3 + d + 1 into blocks. Rows 1 to 3
// act on ordinary space, rows 4 to 3 + d on the d additional dimensions, and column D holds the
// translation. With D = 5, d is 1 and t takes rows 1 to 4 of column 5. A multiplicity of zero
// gives an empty list.
std::vector<Operator_Parts> operator_parts(const zorl::SUPERSPACEGROUP_TYPE& g) {
  const int32_t D = g.Op_Dimension, d = D - 4;
  std::vector<Operator_Parts> parts(static_cast<size_t>(std::max(g.Multiplicity, 0)));
  for (int32_t op = 1; op <= g.Multiplicity; ++op) {
    const zorl::SYMM_OPER_TYPE& o = g.Op(op);
    Operator_Parts& p = parts[static_cast<size_t>(op - 1)];
    for (int32_t i = 0; i < 3; ++i)
      for (int32_t j = 0; j < 3; ++j) {
        // The matrix elements are rationals with 1-based indices. The rotation blocks are rounded
        // to integers so that transformed indices stay exact and can be compared with ==, while
        // the translations below stay real.
        p.R[i][j] = zorl::Rational_Nint(o.Mat(i + 1, j + 1));
        p.Q[i][j] = static_cast<double>(o.Time_Inv * o.Det * p.R[i][j]);
      }
    p.RM.assign(static_cast<size_t>(d), {});
    p.RI.assign(static_cast<size_t>(d), std::vector<int32_t>(static_cast<size_t>(d)));
    for (int32_t m = 0; m < d; ++m) {
      for (int32_t j = 0; j < 3; ++j) p.RM[static_cast<size_t>(m)][static_cast<size_t>(j)] = zorl::Rational_Nint(o.Mat(4 + m, j + 1));
      for (int32_t l = 0; l < d; ++l) p.RI[static_cast<size_t>(m)][static_cast<size_t>(l)] = zorl::Rational_Nint(o.Mat(4 + m, 4 + l));
    }
    for (int32_t k = 1; k <= 3 + d; ++k) p.t.push_back(zorl::Rational_To_Real(o.Mat(k, D)));
  }
  return parts;
}

// Q is real, so the real and imaginary parts rotate independently. This also keeps the result
// linear in m, which the derivative rows in evaluate rely on when they pass unit vectors through
// here.
C3 rotate_moment(const std::array<std::array<double, 3>, 3>& Q, const C3& m) {
  C3 w{};
  for (size_t i = 0; i < 3; ++i) w[i] = Q[i][0] * m[0] + Q[i][1] * m[1] + Q[i][2] * m[2];
  return w;
}

// Builds the moment store of the phase's magnetic atoms (Jbt +7: components,
// Jbt -7: spherical form through the phase's cell).
void build_moment_store(int32_t phase, int32_t nat, int32_t a0, int32_t nqc, bool derivs) {
  // The store is indexed by the atom's number over all phases, a0 + j, and its vectors have
  // Max_Atoms + 1 entries, so the 1-based number is used directly and entry 0 stays unused.
  SSG_MOMENT_STORE_Type& st = SSG_MOMENT_STORE;
  const ATOM_ARRAYS_Type& A = ATOM_ARRAYS;
  const bool spherical = PHASE_SETTINGS.Jbt(phase) < 0;
  const zorl::CELL_TYPE& cell = PHASE_SETTINGS.PHASE_CELL(phase);
  for (int32_t j = 1; j <= nat; ++j) {
    const int32_t a = a0 + j;
    if (a < 1 || a > Max_Atoms) continue;
    const int32_t nt = A.N_t(a);
    if (nt != 1 && nt != 3) continue;
    auto& M = st.M[static_cast<size_t>(a)];
    // Clearing first leaves zeros in the waves above nqc, so nothing from an earlier filling with
    // more waves survives.
    M = {};
    if (!spherical) {
      // Slots 6 to 8 hold M_0. Wave n starts at slot 21 + 6 (n - 1), with three cosine and then
      // three sine components: wave 2 has its cosine part in 27 to 29 and its sine part in 30 to
      // 32. The factor 0.5 goes with the use of M_n for +n and its conjugate for -n.
      for (int32_t c = 0; c < 3; ++c) M[0][static_cast<size_t>(c)] = A.ATOM_PAR(a, 6 + c);
      for (int32_t n = 1; n <= nqc; ++n)
        for (int32_t c = 0; c < 3; ++c)
          M[static_cast<size_t>(n)][static_cast<size_t>(c)] =
              0.5 * cd(A.ATOM_PAR(a, 21 + 6 * (n - 1) + c), A.ATOM_PAR(a, 24 + 6 * (n - 1) + c));
      continue;
    }
    // M_0 from modulus, azimuth and polar angle, as a moment component of a wave.
    const double m = A.ATOM_PAR(a, 6), ph = A.ATOM_PAR(a, 7) * Degree, th = A.ATOM_PAR(a, 8) * Degree;
    const double st_ = std::sin(th), ct = std::cos(th), sp = std::sin(ph), cp = std::cos(ph);
    // Row 0 is the Cartesian unit direction, which is also the derivative by the modulus. Rows 1
    // and 2 are the derivatives by azimuth and polar angle, with the modulus and the degree factor
    // already included. That is why only row 0 is multiplied by m when the value v is formed.
    const std::array<std::array<double, 3>, 3> cart = {{{st_ * cp, st_ * sp, ct},
                                                       {-m * Degree * st_ * sp, m * Degree * st_ * cp, 0.0},
                                                       {m * Degree * ct * cp, m * Degree * ct * sp, -m * Degree * st_}}};
    for (int32_t i = 1; i <= 3; ++i) {
      double v = 0.0;
      std::array<double, 3> dv{};
      for (int32_t l = 1; l <= 3; ++l) {
        v += cell.Orth_Cr_cel(i, l) * m * cart[0][static_cast<size_t>(l - 1)];
        for (size_t q = 0; q < 3; ++q) dv[q] += cell.Orth_Cr_cel(i, l) * cart[q][static_cast<size_t>(l - 1)];
      }
      // Orth_Cr_cel turns the Cartesian vector into components along the cell vectors. Multiplying
      // by the axis length rescales them to unit vectors along a, b, c, the basis that the metric
      // in evaluate assumes.
      M[0][static_cast<size_t>(i - 1)] = cell.Lengths(i) * v;
      // D0 is laid out by parameter first: index 3 q + (i - 1), with q = 0 modulus, 1 azimuth, 2
      // polar angle. The derivative by azimuth of the c component is therefore element 5.
      for (size_t q = 0; q < 3; ++q) st.D0[static_cast<size_t>(a)][q * 3 + static_cast<size_t>(i - 1)] = cell.Lengths(i) * dv[q];
    }
    for (int32_t n = 1; n <= nqc; ++n) {
      std::array<float, 6> comp{};
      std::array<float, 18>& deriv = st.DW[static_cast<size_t>(a)][static_cast<size_t>(n - 1)];
      if (derivs)
        GET_MOMENT_COMPONENTS(phase, a, 21 + 6 * (n - 1), comp, nullptr, &deriv);
      else
        GET_MOMENT_COMPONENTS(phase, a, 21 + 6 * (n - 1), comp);
      for (size_t c = 0; c < 3; ++c) M[static_cast<size_t>(n)][c] = 0.5 * cd(comp[c], comp[3 + c]);
    }
  }
}

// Per-atom sums of one reflection.
struct Atom_Sums {
  // Geometric sums over the operators, without scattering factor, occupancy or isotropic damping:
  // c and s add T cos(phi) and T sin(phi), x and y weight them by the transformed indices, bc and
  // bs by the index products. Keeping the weights apart in fr, fi and p lets the derivative pass
  // reuse one set of sums for several parameters.
  double c = 0, s = 0;
  std::array<double, 3> x{}, y{};
  std::array<double, 6> bc{}, bs{};
  // Magnetic counterpart of c and s: the sum of rotated moments times T exp(i phi). dpos and dbeta
  // are its derivatives by position and anisotropic displacement, still without the weight p.
  C3 v{};
  std::array<C3, 3> dpos{};
  std::array<C3, 6> dbeta{};
  std::array<C3, 3> r0{};                         // response rows of M_0
  std::array<std::array<C3, 6>, Max_Waves> rw{};  // cosine x y z, sine x y z of each wave
  double fr = 0, fi = 0, p = 0, occ = 0;
};

// What one reflection needs from the phase records. The two pointers refer to entries of
// Superspace_Phase_Store and own nothing, whereas H is a copy because its indices may be scaled
// for the harmonic.
struct Setup {
  const zorl::SUPERSPACEGROUP_TYPE* group = nullptr;
  const zorl::KVECT_INFO_TYPE* kinfo = nullptr;
  std::vector<int32_t> H;
  int32_t mag_kind = 0;
};

// Fills s and returns true only if the phase number is valid, IHKL points into the list, the waves
// fit Max_Waves and there are at least three indices. evaluate depends on that last condition when
// it takes the satellite orders from position 3 onward.
bool setup(int32_t pattern, int32_t refl, int32_t phase, Setup& s, int32_t order) {
  if (phase < 1 || phase > Max_Phases) return false;
  s.group = &Superspace_Phase_Store.Group[static_cast<size_t>(phase - 1)];
  s.kinfo = &Superspace_Phase_Store.Kinfo[static_cast<size_t>(phase - 1)];
  const SREFLECT_LIST_TYPE& list = Superspace_Phase_Store.Reflections[static_cast<size_t>(phase - 1)];
  // IHKL is 1-based, so entry n is at list.Ref[n - 1] and 0 means no entry.
  const int32_t n = REFLECTION_ARRAYS.IHKL(refl, pattern);
  if (n < 1 || n > static_cast<int32_t>(list.Ref.size())) {
    STOP_MESSAGE(" => Reflection " + std::to_string(refl) + " is not in the superspace reflection list of phase " +
                     std::to_string(phase),
                 1);
    return false;
  }
  const zorl::SREFLECT_TYPE& r = list.Ref[static_cast<size_t>(n - 1)];
  // order 2: the lambda/2 harmonic (2h 2k 2l 2m..) of the listed reflection
  for (int32_t i = 1; i <= r.H.size(); ++i) s.H.push_back(order * r.H(i));
  s.mag_kind = r.Mag_Kind;
  if (s.kinfo->N_Qc > Max_Waves) {
    STOP_MESSAGE(" => At most six moment waves (Q_Coeff columns) per modulated phase", 1);
    return false;
  }
  return s.H.size() >= 3;
}

// Scattering terms of one atom: f (nuclear), f'' and <j0>.
struct Scattering {
  double f = 0, fpp = 0, j0 = 0;
};

// The core shared by both forms. derivs: accumulate derivative sums.
void evaluate(int32_t pattern, int32_t refl, int32_t phase, int32_t nat, int32_t a0, int32_t cen,
              const std::array<float, 3>& hvec, float s2, bool derivs, bool annealing,
              const std::function<Scattering(int32_t atom_of_phase, int32_t atom)>& scattering, float& nuclear,
              float& magnetic, int32_t order = 1) {
  // Both results are zeroed before setup can fail, so a caller never reads an old intensity after
  // an early return.
  nuclear = 0.0f;
  magnetic = 0.0f;
  Setup su;
  if (!setup(pattern, refl, phase, su, order)) return;
  PHASE_SETTINGS_Type& ps = PHASE_SETTINGS;
  const zorl::SUPERSPACEGROUP_TYPE& g = *su.group;
  const zorl::KVECT_INFO_TYPE& k = *su.kinfo;
  const int32_t d = std::max(g.Op_Dimension - 4, 0), nqc = std::min(k.N_Qc, Max_Waves);
  // The moment store is filled only when SF_Ready is 0 and is then reused for every reflection of
  // the phase. After moment parameters change, the flag must be back at 0 before the next call, or
  // the old moments go on being used.
  if (ps.SF_Ready(phase) == 0) {
    build_moment_store(phase, nat, a0, nqc, derivs);
    ps.SF_Ready(phase) = 1;
  }
  const bool acentric = cen == 1, mag_only = ps.MAG_ONLY(phase), nuc_only = ps.NUC_ONLY(phase);
  const std::vector<Operator_Parts> ops = operator_parts(g);
  const std::vector<int32_t>& H = su.H;
  // The satellite orders are the indices after h, k, l. The resize pads them with zeros or cuts
  // them to d, so the loops over d below stay inside the vector.
  std::vector<int32_t> m(H.begin() + 3, H.end());
  m.resize(static_cast<size_t>(d), 0);
  // The sums are kept per atom because each derivative also needs the totals w, v, dd, e and F,
  // which are known only after the last atom.
  std::vector<Atom_Sums> sums(static_cast<size_t>(std::max(nat, 0)));
  double w = 0, v = 0, dd = 0, e = 0;
  C3 F{};
  bool main = true;
  const ATOM_ARRAYS_Type& A = ATOM_ARRAYS;
  for (int32_t j = 1; j <= nat; ++j) {
    const int32_t a = a0 + j;
    Atom_Sums& as = sums[static_cast<size_t>(j - 1)];
    const double B = A.ATOM_PAR(a, 4), dw = std::exp(-B * s2);
    as.occ = A.ATOM_PAR(a, 5);
    const Scattering sc = scattering(j, a);
    // Weight of the atom's magnetic sum. It is zero for a purely nuclear phase, and since it
    // multiplies both F and the derivative rows, occupancy and damping enter in this one place.
    as.p = nuc_only ? 0.0 : as.occ * Magnetic_Amplitude * dw * sc.j0;
    const std::array<double, 3> x{A.ATOM_PAR(a, 1), A.ATOM_PAR(a, 2), A.ATOM_PAR(a, 3)};
    const std::array<double, 6> beta{A.ATOM_PAR(a, 13), A.ATOM_PAR(a, 14), A.ATOM_PAR(a, 15),
                                     A.ATOM_PAR(a, 16), A.ATOM_PAR(a, 17), A.ATOM_PAR(a, 18)};
    const bool moment = (A.N_t(a) == 1 || A.N_t(a) == 3) && a >= 1 && a < static_cast<int32_t>(SSG_MOMENT_STORE.M.size());
    for (const Operator_Parts& o : ops) {
      // The operator is moved from the atom to the indices, as row vector times matrix: hp = H R
      // and u = m R_M. The atom's own coordinates can then be used for every operator.
      std::array<double, 3> hp{}, u{};
      for (size_t c = 0; c < 3; ++c) {
        hp[c] = H[0] * o.R[0][c] + H[1] * o.R[1][c] + H[2] * o.R[2][c];
        for (int32_t q = 0; q < d; ++q) u[c] += m[static_cast<size_t>(q)] * o.RM[static_cast<size_t>(q)][c];
      }
      // mp = m R_I gives the satellite orders as this operator sees them. They decide which moment
      // wave contributes, so two operators can draw on the same wave with opposite signs.
      std::vector<int32_t> mp(static_cast<size_t>(d), 0);
      for (int32_t l = 0; l < d; ++l)
        for (int32_t q = 0; q < d; ++q) mp[static_cast<size_t>(l)] += m[static_cast<size_t>(q)] * o.RI[static_cast<size_t>(q)][static_cast<size_t>(l)];
      int32_t wave = 0, sigma = 1;
      // Looks for the first column of Q_Coeff equal to mp or to -mp. With d = 1 and columns 1 and
      // 2, mp = -2 fails on column 1, matches column 2 with reversed sign, and gives wave = 2,
      // sigma = -1. With mp = 0 neither column matches and wave stays 0, which selects M_0.
      for (int32_t c = 1; c <= nqc && wave == 0; ++c) {
        bool plus = true, minus = true;
        for (int32_t l = 1; l <= d; ++l) {
          plus = plus && mp[static_cast<size_t>(l - 1)] == k.Q_Coeff(l, c);
          minus = minus && mp[static_cast<size_t>(l - 1)] == -k.Q_Coeff(l, c);
        }
        if (plus) wave = c;
        else if (minus) {
          wave = c;
          sigma = -1;
        }
      }
      // Set again for every operator, and read once more after the atom loop to decide on the
      // nuclear part. For m = 0, mp is zero under every operator.
      main = wave == 0;
      double arg = hp[0] * x[0] + hp[1] * x[1] + hp[2] * x[2];
      // For m = 0, u and the products with the additional translations vanish, so a main
      // reflection needs only the first three terms of H.t. A satellite needs u.x and all 3 + d
      // translation components.
      if (main) {
        for (size_t c = 0; c < 3; ++c) arg += H[c] * o.t[c];
      } else {
        arg += u[0] * x[0] + u[1] * x[1] + u[2] * x[2];
        for (size_t c = 0; c < H.size() && c < o.t.size(); ++c) arg += H[c] * o.t[c];
      }
      const double phi = Two_Pi * arg;
      // Order 11, 22, 33, 12, 13, 23, matching slots 13 to 18. The mixed terms occur twice in the
      // quadratic form, hence the 2.0 here and the kappa of 2 in the beta derivatives.
      const std::array<double, 6> q{hp[0] * hp[0], hp[1] * hp[1], hp[2] * hp[2], hp[0] * hp[1], hp[0] * hp[2], hp[1] * hp[2]};
      const double T = std::exp(-(beta[0] * q[0] + beta[1] * q[1] + beta[2] * q[2] +
                                  2.0 * (beta[3] * q[3] + beta[4] * q[4] + beta[5] * q[5])));
      const double tc = T * std::cos(phi), ts = T * std::sin(phi);
      // Only main reflections get a nuclear contribution, since the nuclear structure is
      // unmodulated. When cen is not 1, the sine sums stay zero, so dd and e vanish and w and v
      // alone carry the result.
      if (main && !mag_only) {
        as.c += tc;
        if (acentric) as.s += ts;
        if (derivs) {
          for (size_t c = 0; c < 3; ++c) {
            as.x[c] += hp[c] * ts;
            if (acentric) as.y[c] += hp[c] * tc;
          }
          for (size_t c = 0; c < 6; ++c) {
            as.bc[c] += q[c] * tc;
            if (acentric) as.bs[c] += q[c] * ts;
          }
        }
      }
      if (nuc_only || !moment) continue;
      const auto& store = SSG_MOMENT_STORE.M[static_cast<size_t>(a)];
      // The moment is real, so the coefficient of -n is the conjugate of that of +n. The store
      // keeps only the positive waves, and sigma = -1 conjugates on the fly.
      const C3 msel = wave == 0 ? store[0] : (sigma > 0 ? store[static_cast<size_t>(wave)] : C3{std::conj(store[static_cast<size_t>(wave)][0]), std::conj(store[static_cast<size_t>(wave)][1]), std::conj(store[static_cast<size_t>(wave)][2])});
      const C3 W = rotate_moment(o.Q, msel);
      const cd f = T * cd(std::cos(phi), std::sin(phi));
      for (size_t c = 0; c < 3; ++c) as.v[c] += W[c] * f;
      if (!derivs) continue;
      // Differentiating exp(2 pi i (hp + u).x) by a coordinate brings down the factor 2 pi i (hp +
      // u). For a satellite, u has to be included because it also multiplies x in the phase.
      for (size_t kk = 0; kk < 3; ++kk)
        for (size_t c = 0; c < 3; ++c) as.dpos[kk][c] += cd(0.0, Two_Pi * (hp[kk] + u[kk])) * W[c] * f;
      for (size_t b = 0; b < 6; ++b) {
        const double kappa = b < 3 ? 1.0 : 2.0;
        for (size_t c = 0; c < 3; ++c) as.dbeta[b][c] += -kappa * q[b] * W[c] * f;
      }
      // The sum v is linear in the moment components, so its derivative by one component is the
      // same operator sum with a unit vector in place of the moment. These rows hold for either
      // parameter form, and spherical parameters are handled later by the chain rule.
      for (size_t comp = 0; comp < 3; ++comp) {
        C3 unit{};
        unit[comp] = 1.0;
        const C3 qe = rotate_moment(o.Q, unit);
        for (size_t c = 0; c < 3; ++c) {
          if (wave == 0) {
            as.r0[comp][c] += qe[c] * f;
          } else {
            // M_n = (C_n + i S_n)/2 gives 1/2 for a cosine component and i/2 for a sine component.
            // Conjugation reverses only the sine term, which is why sigma appears in the next
            // statement and not in this one.
            as.rw[static_cast<size_t>(wave - 1)][comp][c] += 0.5 * qe[c] * f;
            as.rw[static_cast<size_t>(wave - 1)][3 + comp][c] += static_cast<double>(sigma) * cd(0.0, 0.5) * qe[c] * f;
          }
        }
      }
    }
    if (!mag_only) {
      // The four totals come from expanding (f + i f'')(c + i s): w = f c, v = f'' c, dd = f'' s
      // and e = f s, summed over the atoms. The real part is then w - dd and the imaginary part v
      // + e.
      as.fr = sc.f * as.occ * dw;
      as.fi = sc.fpp * as.occ * dw;
      w += as.fr * as.c;
      v += as.fi * as.c;
      if (acentric) {
        dd += as.fi * as.s;
        e += as.fr * as.s;
      }
    }
    for (size_t c = 0; c < 3; ++c) F[c] += as.p * as.v[c];
  }

  // Nuclear result of a main reflection.
  const bool nuclear_part = main && !mag_only;
  const int32_t irf = PHASE_PATTERN_PARAMETERS.Irf(phase, pattern);
  const int32_t kind = ps.INT_DATA_KIND(phase, pattern);
  // Selects |F|^2 of this very index. Otherwise the intensity is the mean over hkl and -h-k-l,
  // whose sine terms have opposite signs. With w = 3, dd = 1, v = e = 0 the pair has 4 and 16, and
  // the other formula gives their mean, 9 + 1 = 10. The derivatives below must branch on the same
  // flag.
  const bool exact = annealing || (std::abs(irf) == 4 && (kind == 0 || std::abs(kind) == 1));
  const double bigA = w - dd, bigB = v + e;
  if (nuclear_part) {
    REFLECTION_ARRAYS.ASFA(refl, pattern) = static_cast<float>(bigA);
    REFLECTION_ARRAYS.BSFA(refl, pattern) = static_cast<float>(bigB);
    const int32_t rpa = PATTERN_SETTINGS.Rpa;
    if (!annealing && (PATTERN_SETTINGS.Fou(pattern) != 0 || rpa == -1 || rpa == -4 || rpa == -5)) {
      double angle = std::atan2(bigB, bigA);
      // Moves the phase angle from atan2's range into 0 to 2 pi: A = 0, B = -1 gives -pi/2 and is
      // stored as 3 pi/2.
      if (angle < 0.0) angle += Two_Pi;
      REFLECTION_ARRAYS.FHASEN(refl, pattern) = static_cast<float>(angle);
    }
    nuclear = static_cast<float>(exact ? bigA * bigA + bigB * bigB : w * w + dd * dd + v * v + e * e);
  }

  // Magnetic result: |F|^2 - |q.F|^2 / (4 s^2) in the unit-axis metric.
  const auto& cellp = PHASE_PATTERN_PARAMETERS.CELL_PAR;
  std::array<double, 3> len{}, qv{};
  std::array<std::array<double, 3>, 3> gm{};
  for (int32_t i = 1; i <= 3; ++i) len[static_cast<size_t>(i - 1)] = cellp(phase, i, pattern);
  const double ca = std::cos(cellp(phase, 4, pattern) * Degree), cb = std::cos(cellp(phase, 5, pattern) * Degree),
               cg = std::cos(cellp(phase, 6, pattern) * Degree);
  // Metric of unit vectors along a, b, c: ones on the diagonal and the cosines of the cell angles
  // elsewhere. The axis lengths are absent because F is already expressed along unit vectors.
  gm = {{{1.0, cg, cb}, {cg, 1.0, ca}, {cb, ca, 1.0}}};
  // Dividing h_i by the axis length makes the plain sum of qv_i F_i equal to the scalar product
  // q.F in this basis. A zero axis length gives 0 instead of a division by zero.
  for (size_t i = 0; i < 3; ++i) qv[i] = len[i] != 0.0 ? hvec[i] / len[i] : 0.0;
  // |q|^2 is 4 s^2, so G normalises the projection on q: s2 = 0.01 gives G = 25. hvec and s2 must
  // describe the same vector, modulation included, or the part of F along q is not removed
  // correctly. At s2 = 0 there is no direction to project on and the term drops out.
  const double G = s2 > 0.0f ? 1.0 / (4.0 * s2) : 0.0;
  const bool magnetic_part = su.mag_kind != 0 && !nuc_only;
  std::array<double, 3> gr{}, gi{};
  if (magnetic_part) {
    for (int32_t c = 1; c <= 3; ++c) {
      Set_Mhv_Value(2 * c - 1, refl, pattern, static_cast<float>(F[static_cast<size_t>(c - 1)].real()));
      Set_Mhv_Value(2 * c, refl, pattern, static_cast<float>(F[static_cast<size_t>(c - 1)].imag()));
    }
    double f2 = 0, qf2 = 0, qr = 0, qi = 0;
    for (size_t kk = 0; kk < 3; ++kk) {
      qr += qv[kk] * F[kk].real();
      qi += qv[kk] * F[kk].imag();
      for (size_t l = 0; l < 3; ++l) {
        // Unless cen is 1, the imaginary part of F is left out of the intensity, although Mhv
        // still receives it. gi below is zero under the same condition, which keeps intensity and
        // gradient consistent.
        const double im = acentric ? F[kk].imag() * F[l].imag() : 0.0;
        f2 += gm[kk][l] * (F[kk].real() * F[l].real() + im);
        qf2 += qv[kk] * qv[l] * (F[kk].real() * F[l].real() + im);
      }
    }
    magnetic = static_cast<float>(f2 - G * qf2);
    for (size_t kk = 0; kk < 3; ++kk) {
      double sr = 0, si = 0;
      for (size_t l = 0; l < 3; ++l) {
        sr += gm[kk][l] * F[l].real();
        si += gm[kk][l] * F[l].imag();
      }
      // gr and gi are the derivatives of the magnetic intensity by the real and imaginary parts of
      // F. Computed once per reflection, they reduce every magnetic parameter derivative to a
      // scalar product.
      gr[kk] = 2.0 * (sr - G * qv[kk] * qr);
      gi[kk] = acentric ? 2.0 * (si - G * qv[kk] * qi) : 0.0;
    }
  } else {
    // Clears the six stored components so that values from an earlier evaluation of this
    // reflection are not mistaken for current ones.
    for (int32_t i = 1; i <= 6; ++i) Set_Mhv_Value(i, refl, pattern, 0.0f);
  }
  // Intensities and stored amplitudes are complete here, so calls with and without derivatives
  // give the same values up to this point.
  if (!derivs) return;

  auto& deriv = REFINED_PARAMETER_ARRAYS.DERIV;
  // Each slot's derivative times its multiplier, nuclear and magnetic alike.
  auto add = [&](int32_t a, int32_t slot, double value) {
    // ATOM_NUM links the slot to a refined parameter, and a number below 1 or beyond DERIV adds
    // nothing. Values are accumulated because slots may share a parameter: if x and y share one
    // with multipliers 1 and -1, it receives dI/dx - dI/dy. The array is not cleared here.
    const int32_t n = A.ATOM_NUM(a, slot);
    if (n < 1 || !deriv.allocated() || n > deriv.ubound(1)) return;
    deriv(n) += static_cast<float>(value * A.ATOM_PAR_MULT(a, slot));
  };
  auto project = [&](const C3& row, double factor) {
    // Chain rule from F to the intensity: row is the derivative of the atom's sum by some
    // parameter and factor is the weight still missing from it, usually p.
    double s = 0;
    for (size_t kk = 0; kk < 3; ++kk) s += gr[kk] * factor * row[kk].real() + gi[kk] * factor * row[kk].imag();
    return s;
  };
  static const int32_t beta_slot[6] = {13, 14, 15, 16, 17, 18};
  for (int32_t j = 1; j <= nat; ++j) {
    const int32_t a = a0 + j;
    const Atom_Sums& as = sums[static_cast<size_t>(j - 1)];
    if (nuclear_part) {
      const double fr = as.fr, fi = as.fi, C = as.c, S = as.s;
      for (int32_t kk = 0; kk < 3; ++kk) {
        // With dC/dx = -2 pi X and dS/dx = 2 pi Y, the two expressions below are the derivatives
        // of the two intensity formulas. Y enters with the opposite sign to X because the sine
        // turns into a cosine.
        const double X = as.x[static_cast<size_t>(kk)], Y = as.y[static_cast<size_t>(kk)];
        const double val = exact ? 2.0 * Two_Pi * (-bigA * (fr * X + fi * Y) - bigB * (fi * X - fr * Y))
                                 : 2.0 * Two_Pi * (fr * (e * Y - w * X) + fi * (dd * Y - v * X));
        add(a, kk + 1, val);
      }
      // Half the derivative of the nuclear intensity with respect to a common scale of fr and fi.
      // B changes that scale by -s2 and the occupancy by 1/occ, so both follow from this one
      // number.
      const double core = exact ? bigA * (fr * C - fi * S) + bigB * (fi * C + fr * S) : fr * (w * C + e * S) + fi * (v * C + dd * S);
      add(a, 4, -2.0 * s2 * core);
      // The weights already contain the occupancy, so the derivative divides it out again. At zero
      // occupancy the division is impossible and nothing is added.
      if (as.occ != 0.0) add(a, 5, 2.0 * core / as.occ);
      if (A.N_t(a) >= 2)
        for (size_t b = 0; b < 6; ++b) {
          const double kappa = b < 3 ? 1.0 : 2.0, BC = as.bc[b], BS = as.bs[b];
          const double val = exact ? -2.0 * kappa * (bigA * (fr * BC - fi * BS) + bigB * (fi * BC + fr * BS))
                                   : -2.0 * kappa * (fr * (w * BC + e * BS) + fi * (v * BC + dd * BS));
          add(a, beta_slot[b], val);
        }
    }
    // Only atoms with a moment go on. Their position, displacement and occupancy slots receive a
    // magnetic share on top of the nuclear one, so both parts drive the same parameters.
    if (!magnetic_part || A.N_t(a) == 0 || A.N_t(a) == 2) continue;
    const double p = as.p;
    for (int32_t kk = 0; kk < 3; ++kk) add(a, kk + 1, project(as.dpos[static_cast<size_t>(kk)], p));
    add(a, 4, project(as.v, -s2 * p));
    if (as.occ != 0.0) add(a, 5, project(as.v, p / as.occ));
    for (size_t b = 0; b < 6; ++b) add(a, beta_slot[b], project(as.dbeta[b], p));
    const bool spherical = ps.Jbt(phase) < 0;
    if (!spherical) {
      for (int32_t c = 0; c < 3; ++c) add(a, 6 + c, project(as.r0[static_cast<size_t>(c)], p));
      for (int32_t n = 1; n <= nqc; ++n)
        for (int32_t c = 0; c < 6; ++c)
          add(a, 21 + 6 * (n - 1) + c, project(as.rw[static_cast<size_t>(n - 1)][static_cast<size_t>(c)], p));
      continue;
    }
    // Spherical parameters: the response rows weighted by the component derivatives.
    const auto& d0 = SSG_MOMENT_STORE.D0[static_cast<size_t>(a)];
    // Chain rule through the spherical form: the response rows of the three components of M_0,
    // weighted by how each component changes with modulus, azimuth or polar angle.
    for (int32_t prm = 0; prm < 3; ++prm) {
      C3 row{};
      for (size_t c = 0; c < 3; ++c)
        for (size_t l = 0; l < 3; ++l) row[l] += as.r0[c][l] * d0[static_cast<size_t>(prm) * 3 + c];
      add(a, 6 + prm, project(row, p));
    }
    for (int32_t n = 1; n <= nqc; ++n) {
      const auto& dv = SSG_MOMENT_STORE.DW[static_cast<size_t>(a)][static_cast<size_t>(n - 1)];
      // Slots: M_R, phi_R, theta_R, M_I, phi_I, theta_I; derivative blocks
      // d/dM_R, d/dM_I, d/dphi_R, d/dphi_I, d/dtheta_R, d/dtheta_I.
      static const int32_t block_of_slot[6] = {0, 2, 4, 1, 3, 5};
      for (int32_t sl = 0; sl < 6; ++sl) {
        const bool sine = sl >= 3;
        // The parameter slots run part by part, while the derivative blocks run quantity by
        // quantity. Slot 1 (phi_R) takes block 2, elements 6 to 8, with the cosine rows. Slot 4
        // (phi_I) takes block 3, elements 9 to 11, with the sine rows.
        const int32_t blk = block_of_slot[sl];
        C3 row{};
        for (size_t c = 0; c < 3; ++c)
          for (size_t l = 0; l < 3; ++l)
            row[l] += as.rw[static_cast<size_t>(n - 1)][(sine ? 3 : 0) + c][l] * static_cast<double>(dv[static_cast<size_t>(blk * 3) + c]);
        add(a, 21 + 6 * (n - 1) + sl, project(row, p));
      }
    }
  }
}

}  // namespace

void SSG_STRFAC(int32_t pattern, int32_t refl, int32_t phase, int32_t nat, int32_t a0, int32_t cen,
                const std::array<float, 3>& h, float s2, float& nuclear, float& magnetic, int32_t order) {
  // Derivatives are accumulated only if something is refined, |Cry| is below 2 and the phase is
  // not excluded from them.
  const bool derivs = RUN_ARRAYS.N_Refined != 0 && std::abs(PATTERN_SETTINGS.Cry) < 2 && !PHASE_SETTINGS.NO_DERIV_PHASE(phase);
  const PHASE_SETTINGS_Type& ps = PHASE_SETTINGS;
  const SCATT_TABLES_Type& st = SCATT_TABLES;
  evaluate(pattern, refl, phase, nat, a0, cen, h, s2, derivs, false,
           [&](int32_t, int32_t a) {
             Scattering sc;
             // An atom has separate species numbers for its nuclear (1) and magnetic (2)
             // scattering. A number below 1 leaves the terms at zero, so the atom adds nothing to
             // that part.
             if (!ps.MAG_ONLY(phase)) {
               const int32_t l = ATOM_ARRAYS.ATOM_SPECIES(a, 1, pattern);
               if (l >= 1) {
                 sc.f = detail_sf::Species_Factor(l, pattern, s2);
                 sc.fpp = st.DFPP(l, pattern);
               }
             }
             if (!ps.NUC_ONLY(phase)) {
               const int32_t lm = ATOM_ARRAYS.ATOM_SPECIES(a, 2, pattern);
               if (lm >= 1) sc.j0 = detail_sf::J0_Factor(lm, pattern, s2);
             }
             return sc;
           },
           nuclear, magnetic, order);
}

const zorl::SREFLECT_TYPE* SSG_Scattering_Vector(int32_t pattern, int32_t refl, int32_t phase, std::array<float, 3>& h,
                                                 std::array<int32_t, 24>* m) {
  // h and m are zeroed before any check, so they hold defined values even when null is returned.
  h = {0.0f, 0.0f, 0.0f};
  if (m) m->fill(0);
  if (phase < 1 || phase > Max_Phases) return nullptr;
  const SREFLECT_LIST_TYPE& list = Superspace_Phase_Store.Reflections[static_cast<size_t>(phase - 1)];
  const int32_t at = REFLECTION_ARRAYS.IHKL(refl, pattern);
  if (at < 1 || at > static_cast<int32_t>(list.Ref.size())) return nullptr;
  const zorl::SREFLECT_TYPE& r = list.Ref[static_cast<size_t>(at - 1)];
  // The number of modulation terms is limited by the entry's own indices, by the phase's number of
  // vectors and by the 24 places of m, so none of the three is overrun.
  const int32_t d = std::min(static_cast<int32_t>(r.H.size(1)) - 3, std::min(PHASE_SETTINGS.Nvk(phase), 24));
  for (int32_t c = 1; c <= 3 && c <= r.H.size(1); ++c) {
    float v = static_cast<float>(r.H(c));
    // For indices (1 0 2 1) and k = (0, 0, 0.25), h becomes (1, 0, 2.25).
    for (int32_t i = 1; i <= d; ++i) v += static_cast<float>(r.H(3 + i)) * PHASE_SETTINGS.PVK(c, i, phase);
    h[static_cast<size_t>(c - 1)] = v;
  }
  if (m)
    for (int32_t i = 1; i <= d; ++i) (*m)[static_cast<size_t>(i - 1)] = r.H(3 + i);
  // Points into the phase's stored list, so it is valid only until that list is rebuilt or reset.
  return &r;
}

const zorl::SREFLECT_TYPE& SSG_Listed_Entry(int32_t pattern, int32_t refl, int32_t phase, int32_t& d) {
  std::array<float, 3> h{};
  const zorl::SREFLECT_TYPE* e = SSG_Scattering_Vector(pattern, refl, phase, h);
  // A missing entry gives d = 0, so the range test below catches it together with entries that
  // have too few or too many indices.
  d = e != nullptr && e->H.allocated() ? static_cast<int32_t>(e->H.size(1)) - 3 : 0;
  if (d < 1 || d > 3)
    STOP_MESSAGE(" => Reflection " + std::to_string(refl) + " of phase " + std::to_string(phase) +
                     " has no entry of 4 to 6 indices in the superspace reflection list",
                 1);
  return *e;
}

int32_t SSG_Index_Count(int32_t phase) {
  if (phase < 1 || phase > Max_Phases) return 0;
  const SREFLECT_LIST_TYPE& list = Superspace_Phase_Store.Reflections[static_cast<size_t>(phase - 1)];
  if (list.Ref.empty() || !list.Ref.front().H.allocated()) return 0;
  // The count is read from the first entry alone and stands for the whole list.
  return static_cast<int32_t>(list.Ref.front().H.size(1)) - 3;
}

float SSG_Reflection_Intensity(int32_t pattern, int32_t refl, int32_t phase, int32_t nat, int32_t a0, int32_t cen,
                               int32_t order) {
  float nuclear = 0.0f, magnetic = 0.0f;
  if (phase < 1 || phase > Max_Phases) return 0.0f;
  std::array<float, 3> h{};
  const zorl::SREFLECT_TYPE* r = SSG_Scattering_Vector(pattern, refl, phase, h);
  if (!r) {
    // SSG_STRFAC stops the run with the reflection's message
    SSG_STRFAC(pattern, refl, phase, nat, a0, cen, {0.0f, 0.0f, 0.0f}, 0.0f, nuclear, magnetic);
    return 0.0f;
  }
  // s scales with the order, so s^2 grows with its square: S = 0.1 at order 2 gives s = 0.2 and
  // s^2 = 0.04. The vector is scaled here and the integer indices in setup, and the two must use
  // the same order.
  const float o = static_cast<float>(order), s = o * r->S;
  for (float& c : h) c *= o;
  SSG_STRFAC(pattern, refl, phase, nat, a0, cen, h, s * s, nuclear, magnetic, order);
  // Each call overwrites FMAG, so after an order 2 call it holds the magnetic part of the
  // harmonic.
  REFLECTION_ARRAYS.FMAG(refl, pattern) = magnetic;
  return nuclear + magnetic;
}

void SSG_STRFAC_SA(int32_t pattern, int32_t pos, int32_t refl, int32_t phase, int32_t nat, int32_t a0, int32_t cen,
                   const std::array<float, 3>& h, float s2, float& nuclear, float& magnetic) {
  // Passing annealing as true selects the exact |F|^2 whatever Irf is and leaves FHASEN untouched,
  // though ASFA, BSFA and Mhv are still written.
  evaluate(pattern, refl, phase, nat, a0, cen, h, s2, false, true,
           [&](int32_t j, int32_t) {
             Scattering sc;
             const auto& t = POINT_ARRAYS.SF_TERMS;
             // The table has one row per atom and reflection, counted from 1: with nat = 5, a
             // position 2 past refl and atom 3 give row 13. The cast to 64 bits precedes the
             // multiplication so that the product cannot overflow before the range check.
             const int64_t row = static_cast<int64_t>(pos - refl) * nat + j;
             if (!t.allocated() || row < t.lbound(1) || row > t.ubound(1)) {
               STOP_MESSAGE(" => Reflection outside the table of scattering terms: " + std::to_string(refl), 1);
               return sc;
             }
             // Column 1 holds f and column 2 <j0>. fpp keeps its zero, so v and dd vanish in
             // evaluate.
             sc.f = t(static_cast<int32_t>(row), 1);
             sc.j0 = t(static_cast<int32_t>(row), 2);
             return sc;
           },
           nuclear, magnetic);
}

}  // namespace brovenix
