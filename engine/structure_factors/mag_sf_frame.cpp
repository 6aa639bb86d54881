// The frame shared by the magnetic structure-factor members: reflection
// set-up, atom selection, form and scalar factors, operator sums, the squared
// interaction vector, Mhv, derivatives, and the member selection.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <string>

#include "crystlib/math/zorl_angle_constants.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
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
#include "engine/structure_factors/structure_factor_internal.h"
#include "runtime/stop.h"
#include "runtime/text.h"

namespace brovenix {

namespace mag_sf {

namespace {
constexpr double Two_Pi = 6.283185307179586;
constexpr double Deg = zorl::Radians_Per_Degree;

// Sign times Holohedry_Rotations entry |n| of the phase's matrix set and operator.
Mat3 Magnetic_Matrix(int32_t set, int32_t op, int32_t phase) {
  // The index carries its sign separately: n = -5 gives minus rotation 5, and n = 0 or a magnitude
  // above 36 gives the zero matrix.
  const int32_t n = PHASE_SETTINGS.MagMatIndex(set, op, phase);
  Mat3 m{};
  if (n == 0 || std::abs(n) > 36) return m;  // no matrix: the operator adds nothing
  const auto& rot = zorl::Holohedry_Rotations(std::abs(n));
  const double sign = n < 0 ? -1.0 : 1.0;
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 3; ++c) m[static_cast<size_t>(i)][static_cast<size_t>(c)] = sign * rot(i + 1, c + 1);
  return m;
}

// Row-by-column product a b. The result has to start at zero because each entry is accumulated.
Mat3 Product(const Mat3& a, const Mat3& b) {
  Mat3 m{};
  for (size_t i = 0; i < 3; ++i)
    for (size_t c = 0; c < 3; ++c)
      for (size_t l = 0; l < 3; ++l) m[i][c] += a[i][l] * b[l][c];
  return m;
}
}  // namespace

Vec3 Times(const Mat3& m, const Vec3& v) {
  Vec3 out{};
  for (size_t i = 0; i < 3; ++i) out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return out;
}

// Fills r from the arguments and the phase settings, for the later operator sums and projection.
// It returns false when s2 is not positive, yet r is complete even then, so a caller can still run
// Prepare_Phase before it clears Mhv and leaves.
bool Setup_Reflection(Reflection& r, int32_t pattern, int32_t refl, int32_t phase, int32_t nsym, int32_t nat,
                      int32_t a0, int32_t cen, const std::array<float, 3>& h, float s2, const Mag_SF_Options& opt,
                      bool kvec_doubling, bool with_derivs) {
  const PHASE_SETTINGS_Type& ps = PHASE_SETTINGS;
  r.pattern = pattern;
  r.refl = refl;
  r.phase = phase;
  r.nat = nat;
  r.a0 = a0;
  r.jbt = ps.Jbt(phase);
  r.s2 = s2;
  r.cen = cen;
  r.nsym = nsym;
  r.e = 1.0;
  r.p = opt.chirality ? -1 : 1;
  if (opt.domain_matrix) {
    Mat3 t{};
    // The nine values are stored column by column, so element 3 lands in row 0, column 1.
    for (size_t i = 0; i < 3; ++i)
      for (size_t c = 0; c < 3; ++c) t[i][c] = (*opt.domain_matrix)[3 * c + i];
    r.T = t;
  }
  if (opt.domain_translation) {
    const auto& v = *opt.domain_translation;
    r.t = Vec3{v[0], v[1], v[2]};
    // Sum_Operators dereferences T whenever a translation is present, so a translation without a
    // matrix gets the identity.
    if (!r.T) r.T = Mat3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  }
  r.mode_T = opt.domain_matrix && (opt.mode == 'T' || opt.mode == 't');
  // Step 1: H, or the row vector H.T when the domain acts on the indices.
  r.h = {h[0], h[1], h[2]};
  if (r.mode_T)
    for (size_t c = 0; c < 3; ++c) r.h[c] = h[0] * (*r.T)[0][c] + h[1] * (*r.T)[1][c] + h[2] * (*r.T)[2][c];
  const auto& cell = PHASE_PATTERN_PARAMETERS.CELL_PAR;
  for (int32_t i = 1; i <= 3; ++i) {
    r.len[static_cast<size_t>(i - 1)] = cell(phase, i, pattern);
    r.cosang[static_cast<size_t>(i - 1)] = std::cos(cell(phase, i + 3, pattern) * Deg);
  }
  // Moments are given along unit vectors of a, b, c, so H.M is the sum of h_i m_i / a_i; q holds
  // h_i / a_i. A zero cell length gives 0 instead of a division by zero.
  for (size_t i = 0; i < 3; ++i) r.q[i] = r.len[i] != 0 ? r.h[i] / r.len[i] : 0.0;
  // Step 2.
  r.kref = opt.kref ? *opt.kref : REFLECTION_ARRAYS.IHKL(refl, pattern);
  // Step 4: a completing inversion with time reversal -1.
  const int32_t ajbt = std::abs(r.jbt);
  // The entry just after the last operator is the one tested, and the range check keeps that index
  // within 385.
  const bool tr_inversion = nsym >= 1 && nsym + 1 <= 385 && ps.Time_Reversal(nsym + 1, phase) == -1;
  if (tr_inversion) {
    if (kvec_doubling && ajbt == 10) {
      // With nsym = 8 the sums run over 16 operators at half weight each, and cen = 1 keeps the
      // sine sums that a centre would cancel.
      r.nsym = 2 * nsym;
      r.cen = 1;
      r.e = 0.5;
    } else if (!kvec_doubling && (ajbt == 10 || ajbt == 15)) {
      r.cen = 1;
    }
  }
  r.nsym = std::min(r.nsym, 384);
  // Steps 5 and 6.
  const int32_t nvk = ps.Nvk(phase);
  // The range check protects the lookup in K_Equiv_Minus_K; a kref outside 1 to 24 counts as
  // equivalent, which leaves sigma at -1.
  const bool k_known = r.kref >= 1 && r.kref <= 24;
  const bool not_equiv = k_known && ps.K_Equiv_Minus_K(r.kref, phase) == 0;
  // This assigns one half and does not multiply, so a reflection already halved by the operator
  // doubling stays at 0.5 and does not drop to 0.25.
  if (nvk != 0 && (ps.Hel(phase) == 1 || not_equiv)) r.e = 0.5;
  // The upper half of the vector list takes the opposite phase sign: with nvk = 4, kref 3 and 4
  // give +1 and kref 1 and 2 give -1, provided k is not equivalent to -k.
  r.sigma = (r.kref > nvk / 2 && not_equiv) ? 1 : -1;
  // This reads r.cen, not the argument, so it has to follow the inversion step, which may have
  // changed 2 into 1.
  r.c_mag = (ajbt == 10 && r.cen == 2) ? C_Mag_Centric : C_Mag;
  // Step 3: H.R_i and H.t_i of every operator.
  const auto& ops = ps.PHASE_SPG(phase).Ops;
  // The count is limited to the operators really held; an unallocated list gives zero operators
  // and therefore empty sums.
  const int32_t nops = ops.allocated() ? std::min(r.nsym, static_cast<int32_t>(ops.ubound(1))) : 0;
  r.nsym = nops;
  r.hr.assign(static_cast<size_t>(nops), Vec3{});
  r.ht.assign(static_cast<size_t>(nops), 0.0);
  for (int32_t op = 1; op <= nops; ++op) {
    const auto& R = ops(op).Rotation;
    const auto& t = ops(op).Translation;
    Vec3& hr = r.hr[static_cast<size_t>(op - 1)];
    // H multiplies the rotation from the left, so component c runs down column c of R.
    for (int c = 1; c <= 3; ++c) hr[static_cast<size_t>(c - 1)] = r.h[0] * R(1, c) + r.h[1] * R(2, c) + r.h[2] * R(3, c);
    r.ht[static_cast<size_t>(op - 1)] = r.h[0] * t(1) + r.h[1] * t(2) + r.h[2] * t(3);
  }
  r.derivs = with_derivs && RUN_ARRAYS.N_Refined > 0 && std::abs(PATTERN_SETTINGS.Cry) < 2 && !ps.NO_DERIV_PHASE(phase);
  // No scattering vector: nothing to project on and nothing to differentiate.
  return s2 > 0.0f;
}

// Forms w e (A + iB)(re - i p sigma im), split into real and imaginary parts. With scalars A = 2,
// B = 1, re = 3, im = 4, p sigma = -1 and w e = 1 it gives 2 + 11i. It is linear in the matrices
// and in the vectors, so callers obtain derivatives by passing dA, dB or differentiated vectors
// instead.
void Contribution(const Reflection& r, double w, const Mat3& a, const Mat3& b, const Vec3& re, const Vec3& im, Vec3& cr,
                  Vec3& ci) {
  const double ps = r.p * r.sigma;
  const Vec3 ar = Times(a, re), ai = Times(a, im), br = Times(b, re), bi = Times(b, im);
  for (size_t i = 0; i < 3; ++i) {
    cr[i] = w * r.e * (ar[i] + ps * bi[i]);
    ci[i] = r.cen == 1 ? w * r.e * (br[i] - ps * ai[i]) : 0.0;
  }
}

// Decides whether the atom contributes to this reflection's propagation vector. Vek 0 accepts
// every kref, a positive Vek one vector, and a negative Vek a pair of vectors.
bool Atom_Takes_Part(const Reflection& r, int32_t atom) {
  const ATOM_ARRAYS_Type& at = ATOM_ARRAYS;
  // The atom's kind word is held in N_t, where the control-file readers of
  // every magnetic kind put it (the magnetic atom reader fills nothing else).
  const int32_t nt = at.N_t(atom);
  if (nt == 0 || nt == 2) return false;
  const int32_t vek = at.Vek(atom);
  if (vek == 0 || vek == r.kref) return true;
  if (vek > 0) return false;
  const int32_t j = -vek;
  const int32_t nvk = PHASE_SETTINGS.Nvk(r.phase);
  // For Vek = -2 and nvk = 6 the pair is 2 and 5 when the list is augmented, otherwise 2 and 3.
  const int32_t partner = rt::same(PHASE_SETTINGS.K_Augmented(r.phase), "Y") ? j + nvk / 2 : j + 1;
  return j == r.kref || partner == r.kref;
}

double Form_Factor(const Reflection& r, int32_t atom) {
  // A refined form-factor kind keeps its species negated; the curve is the same.
  const int32_t n = std::abs(ATOM_ARRAYS.ATOM_SPECIES(atom, 2, r.pattern));
  if (n < 1) {
    STOP_MESSAGE(" => No magnetic form factor for atom " + std::string(rt::trim(ATOM_ARRAYS.ATOM_LABEL(atom))), 1);
    throw rt::Stop{Fatal_Stop_Status, "no magnetic form factor"};  // not reached
  }
  return detail_sf::J0_Factor(n, r.pattern, static_cast<float>(r.s2));
}

// Occupancy is left out so that the derivative by occupancy can use this value directly, without
// dividing by an occupancy that may be zero.
double Scalar_Factor_Without_Occupancy(const Reflection& r, int32_t atom, double form_factor) {
  return r.c_mag * form_factor * std::exp(-ATOM_ARRAYS.ATOM_PAR(atom, 4) * r.s2);
}

// Sums the operators' magnetic matrices weighted by cosine and sine of the phase, giving A, B and
// S, plus the coordinate derivatives dA and dB on request. Moments do not enter here, so one set
// of sums serves both the contribution and the moment derivatives.
void Sum_Operators(const Reflection& r, int32_t atom, double mag_phase, bool position_derivs, Operator_Sums& s) {
  const ATOM_ARRAYS_Type& at = ATOM_ARRAYS;
  s = Operator_Sums{};
  Vec3 x = {at.ATOM_PAR(atom, 1), at.ATOM_PAR(atom, 2), at.ATOM_PAR(atom, 3)};
  if (r.t) {  // r' = T r + t
    x = Times(*r.T, x);
    for (size_t i = 0; i < 3; ++i) x[i] += (*r.t)[i];
  }
  const double b11 = at.ATOM_PAR(atom, 13), b22 = at.ATOM_PAR(atom, 14), b33 = at.ATOM_PAR(atom, 15);
  const double b12 = at.ATOM_PAR(atom, 16), b13 = at.ATOM_PAR(atom, 17), b23 = at.ATOM_PAR(atom, 18);
  // Clamping keeps the matrix-set index within 1 to 8 whatever the atom holds.
  const int32_t set = std::clamp(at.Mag(atom), 1, 8);
  // In mode T the matrix has already acted on the indices, so the magnetic matrices are left
  // unturned.
  const bool turn_q = r.T.has_value() && !r.mode_T;  // Q_i T
  Mat3 sum_c{}, sum_s{};
  std::array<Mat3, 3> d_c{}, d_s{};
  for (int32_t op = 1; op <= r.nsym; ++op) {
    const Vec3& hp = r.hr[static_cast<size_t>(op - 1)];
    // The exponent uses the rotated indices, so each operator has its own anisotropic damping;
    // off-diagonal terms count twice because the tensor is symmetric.
    const double ta = std::exp(-(b11 * hp[0] * hp[0] + b22 * hp[1] * hp[1] + b33 * hp[2] * hp[2] +
                                 2 * b12 * hp[0] * hp[1] + 2 * b13 * hp[0] * hp[2] + 2 * b23 * hp[1] * hp[2]));
    // The bracket is in turns. Sigma acts on the magnetic phases and not on H.r: a geometric part
    // of 0.25 with sigma = -1 and a total magnetic phase of 0.25 gives phi = 0.
    const double phi = Two_Pi * (hp[0] * x[0] + hp[1] * x[1] + hp[2] * x[2] + r.ht[static_cast<size_t>(op - 1)] +
                                 r.sigma * (mag_phase + PHASE_SETTINGS.MagMatPhase(set, op, r.phase)));
    const double c = ta * std::cos(phi), sn = ta * std::sin(phi);
    Mat3 q = Magnetic_Matrix(set, op, r.phase);
    if (turn_q) q = Product(q, *r.T);
    // d(phi)/d(stored coordinate) / 2 pi: H_i, taken back through T when moved.
    Vec3 hd = hp;
    if (r.t)
      for (size_t cc = 0; cc < 3; ++cc)
        hd[cc] = hp[0] * (*r.T)[0][cc] + hp[1] * (*r.T)[1][cc] + hp[2] * (*r.T)[2][cc];
    for (size_t i = 0; i < 3; ++i)
      for (size_t l = 0; l < 3; ++l) {
        sum_c[i][l] += c * q[i][l];
        sum_s[i][l] += sn * q[i][l];
        if (position_derivs)
          for (size_t cc = 0; cc < 3; ++cc) {
            // Differentiating the cosine brings down minus the sine and the sine brings down the
            // cosine, each with the factor 2 pi H_i; the damping does not depend on position.
            d_c[cc][i][l] -= Two_Pi * hd[cc] * sn * q[i][l];
            d_s[cc][i][l] += Two_Pi * hd[cc] * c * q[i][l];
          }
      }
  }
  // With cen = 2 the inverted partners double the cosine sum and cancel the sine sum, so A is
  // doubled and B stays zero.
  const double cen = r.cen;
  for (size_t i = 0; i < 3; ++i)
    for (size_t l = 0; l < 3; ++l) {
      s.A[i][l] = cen * sum_c[i][l];
      // The plain sine sum is kept for centric phases too, because the derivative of A by the
      // magnetic phase needs it where B is zero.
      s.S[i][l] = sum_s[i][l];
      if (r.cen == 1) s.B[i][l] = sum_s[i][l];
      for (size_t cc = 0; cc < 3; ++cc) {
        s.dA[cc][i][l] = cen * d_c[cc][i][l];
        if (r.cen == 1) s.dB[cc][i][l] = d_s[cc][i][l];
      }
    }
}

// Computes M.M - (H.M)^2 / |H|^2, the squared part of M perpendicular to H, with |H|^2 = 4 s2. For
// a right-angled cell with a = 4, H = (1,0,0), s2 = 1/64 and m = (3,2,0): 13 - 0.75^2 * 16 = 4,
// the square of the component across H. Needs s2 > 0.
double Interaction(const Reflection& r, const Vec3& mr, const Vec3& mi, Vec3* g_r, Vec3* g_i) {
  const double ca = r.cosang[0], cb = r.cosang[1], cg = r.cosang[2];
  const Mat3 g = {{{1, cg, cb}, {cg, 1, ca}, {cb, ca, 1}}};
  const double f = 0.25 / r.s2;
  auto part = [&](const Vec3& m, Vec3* grad) {
    const Vec3 gm = Times(g, m);
    const double qm = r.q[0] * m[0] + r.q[1] * m[1] + r.q[2] * m[2];
    // The metric is symmetric, so the gradient is twice G m minus twice the projection term.
    if (grad)
      for (size_t i = 0; i < 3; ++i) (*grad)[i] = 2 * (gm[i] - qm * f * r.q[i]);
    return m[0] * gm[0] + m[1] * gm[1] + m[2] * gm[2] - qm * qm * f;
  };
  double v = part(mr, g_r);
  // The imaginary part counts for acentric phases alone; otherwise its gradient is zeroed so that
  // Add_Derivative picks up nothing from it.
  if (r.cen == 1) v += part(mi, g_i);
  else if (g_i) *g_i = Vec3{};
  return v;
}

// The returned value is scaled by the squared factor but the gradients are not: Add_Derivative
// applies that factor itself, and scaling here too would count it twice.
double Result_And_Mhv(const Reflection& r, const Vec3& mr, const Vec3& mi, Vec3& g_r, Vec3& g_i) {
  Store_Mhv(r, mr, mi);
  return Interaction(r, mr, mi, &g_r, &g_i) * PHASE_SETTINGS.SF_FACTOR_SQ(r.phase);
}

// A magnetic phase change turns every operator term by the same angle, so the derivatives follow
// from the sums already made: cosines become minus sines and sines become cosines.
void Magnetic_Phase_Turn(const Reflection& r, const Operator_Sums& s, Mat3& da, Mat3& db) {
  for (size_t i = 0; i < 3; ++i)
    for (size_t l = 0; l < 3; ++l) {
      da[i][l] = -Two_Pi * r.sigma * r.cen * s.S[i][l];
      db[i][l] = r.cen == 1 ? Two_Pi * r.sigma * s.A[i][l] : 0.0;
    }
}

void Clear_Mhv(int32_t refl, int32_t pattern) {
  for (int32_t i = 1; i <= 6; ++i) Set_Mhv_Value(i, refl, pattern, 0.0f);
}

void Store_Mhv(const Reflection& r, const Vec3& mr, const Vec3& mi) {
  const double n = PHASE_SETTINGS.SF_FACTOR(r.phase);
  for (int32_t c = 1; c <= 3; ++c) {
    // Odd positions hold real parts and even ones imaginary parts, so component 2 goes to values 3
    // and 4.
    Set_Mhv_Value(2 * c - 1, r.refl, r.pattern, static_cast<float>(n * mr[static_cast<size_t>(c - 1)]));
    Set_Mhv_Value(2 * c, r.refl, r.pattern, static_cast<float>(n * mi[static_cast<size_t>(c - 1)]));
  }
}

std::complex<float> Mhv_Component(int32_t refl, int32_t pattern, int32_t c) {
  return {Mhv_Value(2 * c - 1, refl, pattern), Mhv_Value(2 * c, refl, pattern)};
}

// Chain rule from the moment sum to a refined parameter: gradient times dM, then the atom's
// multiplier. The result is added, so atoms sharing one parameter number accumulate.
void Add_Derivative(const Reflection& r, int32_t atom, int32_t slot, const Vec3& g_r, const Vec3& g_i, const Vec3& dmr,
                    const Vec3& dmi) {
  const int32_t n = ATOM_ARRAYS.ATOM_NUM(atom, slot);
  auto& deriv = REFINED_PARAMETER_ARRAYS.DERIV;
  // A number below 1 or beyond the derivative array contributes nothing.
  if (n < 1 || n > deriv.ubound(1)) return;
  double d = 0;
  for (size_t i = 0; i < 3; ++i) d += g_r[i] * dmr[i] + g_i[i] * dmi[i];
  deriv(n) += static_cast<float>(ATOM_ARRAYS.ATOM_PAR_MULT(atom, slot) * PHASE_SETTINGS.SF_FACTOR_SQ(r.phase) * d);
}

double Table_Term(int32_t pos, int32_t refl, int32_t nat, int32_t atom, int32_t column) {
  const auto& t = POINT_ARRAYS.SF_TERMS;
  // Rows run atom by atom within a reflection: pos - refl = 2, nat = 4 and atom = 3 give row 11.
  // The 64-bit product lets the range test run before the index is narrowed.
  const int64_t row = static_cast<int64_t>(pos - refl) * nat + atom;
  if (!t.allocated() || row < t.lbound(1) || row > t.ubound(1)) {
    STOP_MESSAGE(" => Reflection outside the table of scattering terms: " + std::to_string(refl), 1);
    throw rt::Stop{Fatal_Stop_Status, "scattering-term table"};  // not reached
  }
  return t(static_cast<int32_t>(row), column);
}

// Does the once-per-evaluation work of a phase. The flag is tested inside the critical section, so
// a thread arriving during a fill waits and then finds the data complete; members call this before
// they read the magnetic phases.
void Prepare_Phase(int32_t phase, int32_t nat, int32_t a0, const std::function<void()>& fill) {
#pragma omp critical(mag_sf_gather)
  {
    if (PHASE_SETTINGS.MomentsReady(phase) == 0) {
      for (int32_t w = 1; w <= nat; ++w) {
        const int32_t a = a0 + w;
        if (ATOM_ARRAYS.ATOM_NUM(a, 12) == 0) continue;
        float& ph = ATOM_ARRAYS.ATOM_PAR(a, 12);
        // Whole turns leave cosine and sine unchanged, so a refined phase keeps its signed
        // fraction: 1.25 becomes 0.25 and -1.25 becomes -0.25.
        ph -= std::trunc(ph);
      }
      // Calling an empty std::function would throw, and members without cached vectors pass none.
      if (fill) fill();
      // Set last, so a fill that throws leaves the phase marked as not ready.
      PHASE_SETTINGS.MomentsReady(phase) = 1;
    }
  }
}

}  // namespace mag_sf

namespace {
[[noreturn]] void Not_Available(int32_t phase) {
  STOP_MESSAGE("structure factor for Jbt " + std::to_string(PHASE_SETTINGS.Jbt(phase)) + " not available", 1);
  throw rt::Stop{Fatal_Stop_Status, "structure factor not available"};  // not reached: STOP_MESSAGE throws
}
}  // namespace

// Chooses the member from Jbt, then Hel, then Isy. Hel 2 is tested first and therefore wins over
// Isy -2; a Jbt without a case stops the run.
void Magnetic_Structure_Factor(int32_t pattern, int32_t refl, int32_t phase, int32_t nsym, int32_t nat, int32_t a0,
                               int32_t cen, const std::array<float, 3>& h, float s2, float& result,
                               const Mag_SF_Options& opt) {
  const PHASE_SETTINGS_Type& ps = PHASE_SETTINGS;
  switch (ps.Jbt(phase)) {
    case 1: case -1: case 10: case -10:
      if (ps.Hel(phase) == 2) return MAG_SF_HELIX(pattern, refl, phase, nsym, nat, a0, cen, h, s2, result, opt);
      if (ps.Isy(phase) == -2) return MAG_SF_BASIS(pattern, refl, phase, nsym, nat, a0, cen, h, s2, result, opt);
      return MAG_SF_KVEC(pattern, refl, phase, nsym, nat, a0, cen, h, s2, result, opt);
    case 5: case -5:
      return MAG_SF_CONICAL(pattern, refl, phase, nsym, nat, a0, cen, h, s2, result, opt);
    case -6: {
      float nuclear = 0.0f, magnetic = 0.0f;
      MAG_SF_MODES(pattern, refl, phase, nat, a0, cen, h, s2, nuclear, magnetic, opt);
      // The magnetic share is stored separately because the returned result merges it with the
      // nuclear one.
      if (REFLECTION_ARRAYS.FMAG.allocated()) REFLECTION_ARRAYS.FMAG(refl, pattern) = magnetic;
      result = nuclear + magnetic;
      return;
    }
    default:
      Not_Available(phase);
  }
}

// Reflection (refl, pattern) has its 24 bytes in Mhv(1 .. 3, refl, pattern);
// value i is the (i - 1)-th single-precision real among them.
float Mhv_Value(int32_t i, int32_t refl, int32_t pattern) {
  const auto& mhv = REFLECTION_ARRAYS.Mhv;
  if (!mhv.allocated()) return 0.0f;
  // Each double holds one complex number of two floats: values 3 and 4 both come from element 2,
  // as its real and imaginary part.
  const std::complex<float> c = std::bit_cast<std::complex<float>>(mhv((i + 1) / 2, refl, pattern));
  return i % 2 == 1 ? c.real() : c.imag();
}

// Replaces one half of a packed double: the element is read, one part changed and the whole
// written back, so the other part survives. Without an allocated array the call does nothing.
void Set_Mhv_Value(int32_t i, int32_t refl, int32_t pattern, float v) {
  auto& mhv = REFLECTION_ARRAYS.Mhv;
  if (!mhv.allocated()) return;
  static_assert(sizeof(std::complex<float>) == sizeof(double));
  double& element = mhv((i + 1) / 2, refl, pattern);
  std::complex<float> c = std::bit_cast<std::complex<float>>(element);
  if (i % 2 == 1) c.real(v);
  else c.imag(v);
  element = std::bit_cast<double>(c);
}

}  // namespace brovenix
