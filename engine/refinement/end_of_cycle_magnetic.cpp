// MAG_WRITE (see end_of_cycle_magnetic.h): the update of the magnetic-moment
// slots 6..15 of the magnetic atoms of a phase with the guards of each moment
// description, the perpendicularity of the imaginary part, and the report of
// the moments: components with their modulus, spherical moments with their
// crystal components, multi-helix, basis-function and conical parameters.
#include "engine/refinement/end_of_cycle_magnetic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "crystlib/math/zorl_angle_constants.h"
#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "engine/listing/listing_writer.h"
#include "engine/refinement/end_of_cycle.h"
#include "engine/refinement/end_of_cycle_blocks.h"
#include "engine/refinement/refinement_cycle_state.h"
#include "engine/refinement/shift_limits.h"
#include "engine/refinement/soft_restraints.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/run/store_registry.h"
#include "engine/structure_factors/nuclear_structure_factor.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

// Multiplying by Deg takes an angle in degrees to radians, and dividing by it takes one back, as
// Perpendicularity does with the result of acos. The angle slots of the atoms are held in degrees,
// so they must pass through it before sin, cos or tan.
constexpr double Deg = zorl::Radians_Per_Degree;
// The moment list of a phase holds 48 magnetic atoms.
constexpr int32_t Max_Magnetic_Atoms = 48;

// These accessors return references to the run's shared stores. A write through one of them
// changes the atom, phase or table data that the other functions here read later in the same call.
ATOM_ARRAYS_Type& AT() { return ATOM_ARRAYS; }
PHASE_SETTINGS_Type& PH() { return PHASE_SETTINGS; }
MAG_WRITE_TABLES_Type& T() { return MAG_WRITE_TABLES; }

// Listed sigmas in units of the last digit: truncated (INT) or rounded
// (NINT), clamped so that a huge value shows asterisks, never undefined.
int32_t Int_Of(double v) {
  // Converting a double that int32_t cannot hold is undefined, and NaN passes through clamp
  // unchanged, so infinities and NaN are turned into 0 first. The bound of 2.0e9 lies just inside
  // the int32_t range.
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2.0e9, 2.0e9));
}
// Unlike Int_Of this rounds halves away from zero: 12.7 becomes 13 here and 12 there. The
// basis-function lines use this one, the component lines the truncating one, so the two kinds of
// line can differ by one in the last digit.
int32_t Nint_Of(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::lround(std::clamp(v, -2.0e9, 2.0e9)));
}

// A value reduced modulo 360 keeps its sign (remainder of a division
// truncated towards zero).
float Mod360(float v) { return std::fmod(v, 360.0f); }

// What one call works with: the phase's cell and the cosines of its angles.
struct Cell_Work {
  std::array<float, 3> len{1, 1, 1};
  // cr_orth takes components divided by the cell lengths to Cartesian axes, and orth_cr goes the
  // other way. Results of orth_cr must be multiplied by len to become components in moment units
  // again.
  zorl::RealMat3 cr_orth{}, orth_cr{};
  float ca = 0, cb = 0, cg = 0;
};

// Gathers the geometry once per call so that the per-atom functions need no look-up of their own.
// Lengths and matrices come from the phase's cell, while the angles behind the three cosines may
// be replaced by those of a pattern.
Cell_Work Cell_Of(int32_t p) {
  Cell_Work c;
  const zorl::CELL_TYPE& cell = PH().PHASE_CELL(p);
  for (int32_t i = 1; i <= 3; ++i) c.len[static_cast<size_t>(i - 1)] = cell.Lengths(i);
  c.cr_orth = cell.Cr_Orth_cel;
  c.orth_cr = cell.Orth_Cr_cel;
  // The angles as held for the first refined pattern in which the phase
  // takes part; the phase's own cell when there is none.
  std::array<float, 3> angles{cell.Angles(1), cell.Angles(2), cell.Angles(3)};
  // The search stops at the first pattern that is both flagged and has a contribution from the
  // phase. Cell slots 4 to 6 hold the angles there. A value that is zero or negative leaves the
  // phase's own angle in place, separately for each of the three.
  for (int32_t k = 1; k <= RUN_ARRAYS.NPATT; ++k) {
    if (PATTERN_SETTINGS.Pattern_Flag(k) == 0 || PHASE_PATTERN_PARAMETERS.Phase_Contribution(p, k) == 0) continue;
    for (int32_t i = 0; i < 3; ++i) {
      const float a = PHASE_PATTERN_PARAMETERS.CELL_PAR(p, 4 + i, k);
      if (a > 0.0f) angles[static_cast<size_t>(i)] = a;
    }
    break;
  }
  c.ca = static_cast<float>(std::cos(angles[0] * Deg));
  c.cb = static_cast<float>(std::cos(angles[1] * Deg));
  c.cg = static_cast<float>(std::cos(angles[2] * Deg));
  return c;
}

// Length of the Cartesian vector Cr_Orth_cel (v1/a, v2/b, v3/c).
float Modulus(const Cell_Work& c, float v1, float v2, float v3) {
  // The components are in moment units along a, b and c, but the matrix carries the cell lengths.
  // Dividing first cancels them: with a right-angled cell and a = 5, a component of 2 becomes 0.4
  // and the matrix brings it back to 2.
  const float w[3] = {v1 / c.len[0], v2 / c.len[1], v3 / c.len[2]};
  double s = 0;
  for (int32_t i = 1; i <= 3; ++i) {
    double x = 0;
    for (int32_t j = 1; j <= 3; ++j) x += c.cr_orth(i, j) * w[j - 1];
    s += x * x;
  }
  return static_cast<float>(std::sqrt(s));
}

// sum over i, j of g_i g_j m_i m_j RJAC(n_i, n_j) for the refined slots among first..first+2.
double Propagated(int32_t a, int32_t first, const std::array<double, 3>& g) {
  // The off-diagonal terms matter when slots are correlated or share a parameter. Two slots with
  // the same number, multipliers 1 and gradients 1 give 4 RJAC(n, n), so the sigma doubles instead
  // of growing by the square root of 2. Slots numbered 0 are fixed and add nothing. The sum can
  // come out negative, so callers take its absolute value before the root.
  const auto& r = REFINED_PARAMETER_ARRAYS;
  double q = 0;
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t ni = AT().ATOM_NUM(a, first + i);
    if (ni == 0) continue;
    for (int32_t j = 0; j < 3; ++j) {
      const int32_t nj = AT().ATOM_NUM(a, first + j);
      if (nj == 0) continue;
      q += g[static_cast<size_t>(i)] * g[static_cast<size_t>(j)] * AT().ATOM_PAR_MULT(a, first + i) *
           AT().ATOM_PAR_MULT(a, first + j) * r.RJAC(ni, nj);
    }
  }
  return q;
}

// Half the gradient of the squared modulus x² + y² + z² + 2xy cos(gamma) + 2xz cos(beta) + 2yz
// cos(alpha). Since dM = (g · dm) / M, a caller must divide the propagated sigma by the modulus.
// For (3, 4, 0) with right angles g is (3, 4, 0), M is 5, and dM/dx is 3/5.
std::array<double, 3> Metric_Gradient(const Cell_Work& c, float x, float y, float z) {
  return {x + c.cg * y + c.cb * z, c.cg * x + y + c.ca * z, c.cb * x + c.ca * y + z};
}

// Crystal components (along a, b, c) of the spherical moment (modulus, phi,
// theta in degrees) and their sigmas from the covariance of slots
// first..first+2.
void Spherical_To_Crystal(const Cell_Work& c, int32_t a, int32_t first, std::array<float, 3>& comp,
                          std::array<float, 3>& sigma) {
  const double m = AT().ATOM_PAR(a, first), ph = AT().ATOM_PAR(a, first + 1) * Deg, th = AT().ATOM_PAR(a, first + 2) * Deg;
  // Row 0 is the moment in Cartesian axes and rows 1 to 3 are its derivatives by the three slots.
  // The angle derivatives carry an extra factor Deg because the slots and their covariance are in
  // degrees, not radians.
  const std::array<std::array<double, 3>, 4> cart{{
      {m * std::sin(th) * std::cos(ph), m * std::sin(th) * std::sin(ph), m * std::cos(th)},  // the moment
      {std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)},              // d/d modulus
      {-m * std::sin(th) * std::sin(ph) * Deg, m * std::sin(th) * std::cos(ph) * Deg, 0.0},  // d/d phi
      {m * std::cos(th) * std::cos(ph) * Deg, m * std::cos(th) * std::sin(ph) * Deg, -m * std::sin(th) * Deg},
  }};
  std::array<std::array<double, 3>, 4> cr{};
  // The change of axes is linear, so the same matrix and lengths serve the moment and its
  // derivatives. After this loop cr[1..3][k] is the gradient of crystal component k by modulus,
  // phi and theta.
  for (size_t v = 0; v < 4; ++v)
    for (int32_t i = 1; i <= 3; ++i) {
      double x = 0;
      for (int32_t j = 1; j <= 3; ++j) x += c.orth_cr(i, j) * cart[v][static_cast<size_t>(j - 1)];
      cr[v][static_cast<size_t>(i - 1)] = x * c.len[static_cast<size_t>(i - 1)];
    }
  for (size_t k = 0; k < 3; ++k) {
    comp[k] = static_cast<float>(cr[0][k]);
    // Each component takes its own gradient through the full covariance of the three slots, so
    // correlations between modulus and angles enter its sigma. The absolute value keeps the root
    // defined when rounding makes the variance slightly negative.
    const double var = Propagated(a, first, {cr[1][k], cr[2][k], cr[3][k]});
    sigma[k] = static_cast<float>(std::sqrt(std::fabs(var)));
  }
}

bool Rpa_Open() { return PATTERN_SETTINGS.Rpa >= 1 && rt::is_open(Rpa_Unit); }

// Value, shift and sigma of the listed slots, in order.
std::vector<float> Vds(int32_t a, std::initializer_list<int32_t> slots) {
  // The shift and sigma tables are indexed by slot alone, not by atom. They hold the values of the
  // atom MAG_WRITE has just moved, so this must be called before the loop goes on to the next one.
  std::vector<float> v;
  for (int32_t s : slots) v.insert(v.end(), {AT().ATOM_PAR(a, s), T().MAG_SHIFT(s), T().MAG_SIGMA(s)});
  return v;
}

// State of one MAG_WRITE call, handed to the functions that list and sum. Entry i - 1 of occupancy
// belongs to moment i of Mom_Cryst, so a function that stores a moment for Magnetization must also
// push one occupancy, in the same order.
struct Call {
  int32_t p = 0, jbt = 0, isy = 0, hel = 0, spherical = 0;
  bool report = false, final_flag = false;
  Cell_Work cell;
  std::vector<float> occupancy;  // of the magnetic atoms met, for the magnetization
};

// The first matching branch wins, so the order of the tests is part of the choice: the conical
// case comes first, then basis functions, then mode-derived moments, and plain components take
// what is left of spherical == 0. The headings have to agree with the columns that the line
// functions write for the same phase.
void Column_Headers(const Call& c) {
  auto both = [&](const char* lfmt, std::vector<std::string> l, const char* sfmt, std::vector<std::string> s) {
    if (c.report) rt::write(Listing_Unit, lfmt, l);
    if (c.final_flag) rt::write(Summary_Unit, sfmt, s);
  };
  if (std::abs(c.jbt) == 5) {
    both("(/,3(A,/))",
         {" =>   Magnetic Parameters of the Conical Structure:",
          " Atom       Moment      dmom     Sigmom   ConeAng  dConeAng  SigConeAng  MagPh    dMagPh   SigMagPh",
          "             PhiAx    dPhiAx   SigPhiAx   ThetaAx  dThetaAx  SigThetaAx   (First atom only)"},
         "(/,A,/,/,2(A,/))",
         {" ==>  Magnetic Parameters of the Conical Structure:",
          " Atom        Moment   ConeAng     MagPh     PhiAx   ThetaAx",
          "              Sigma     Sigma     Sigma     Sigma     Sigma"});
  } else if (c.spherical == 0 && c.isy == -2) {
    if (c.report)
      rt::write(Listing_Unit, "(/,5(A,/))",
                std::vector<std::string>{
                    " =>   Coefficients of basis vectors, shifts, and standard deviations:",
                    " Atom        C1       dC1       sC1       C2       dC2       sC2        C3       dC3       sC3",
                    "             C4       dC4       sC4       C5       dC5       sC5        C6       dC6       sC6",
                    "             C7       dC7       sC7       C8       dC8       sC8        C9       dC9       sC9",
                    "          MPhas     dMPhas   sMPhas"});
    if (c.final_flag) {
      rt::write(Summary_Unit, "(/,/,A,/)", std::string(" ==>  COEFFICIENTS OF BASIS VECTORS: "));
      rt::write(Summary_Unit, "(A)", std::string("  =>  Real(0)-Imaginary(1) indicators of basis functions coefficients"));
      std::string line(6, ' ');
      // Nine is the number of coefficient slots of an atom, and also the largest number that the
      // one-digit format I1 can show.
      for (int32_t k = 1; k <= std::min(PH().N_Bas(c.p), 9); ++k)
        line += rt::write_string("(A,I1,A,I1,A)", "  C", k, ":", PH().Ci_Imag_Flag(k, c.p), "  ");
      rt::write(Summary_Unit, "(A)", line);
      rt::write(Summary_Unit, "(A)", std::string(" "));
    }
  } else if (c.spherical == 0 && c.jbt == -6 && PH().N_mag_vector_modes(c.p) > 0) {
    // moments derived from the magnetic modes: no shifts of their own
    const std::vector<std::string> heads = {" => Magnetic Moment Components and Standard Deviations",
                                            " Atom        Mx     sMx       My     sMy       Mz     sMz       M        sM"};
    both("(2(/,/,A))", heads, "(/,A,/,/,A,/)", heads);
  } else if (c.spherical == 0) {
    both("(2(/,/,A))",
         {" => Magnetic moment parameters, shifts, and standard deviations",
          " Atom        Mx     dMx    sMx     My     dMy    sMy     Mz     dMz    sMz      M         sM   MPhas dMPhas sMPhas"},
         "(/,A,/,/,A,/)",
         {" ==> MAGNETIC MOMENT PARAMETERS:",
          "  Name     Mx   sMx    My    sMy    Mz    sMz       M    sM     MPhas   sMPhas"});
  } else if (c.hel == 2) {
    both("(/,/,A,/,A,/,A)",
         {" => Magnetic moment parameters, shifts, and standard deviations",
          "  Atom     Mr       dMr       sMr        Mi       dMi       sMi       Chi      dChi      sChi",
          "          Phi      dPhi      sPhi      Theta     dThet    sTheta      Phas    dPhas     sPhas"},
         "(/,/,A,/,A,/,A)",
         {" => Magnetic moment parameters and standard deviations",
          "   Atom       Mr        Mi       Chi       Phi     Theta      Phas",
          "             sMr       sMi      sChi      sPhi    sTheta     sPhas"});
  } else {
    both("(/,/,A,/,/,A)",
         {" => Magnetic moment parameters, shifts, and standard deviations",
          " Atom         Mom     dMo     sMo      Ph      dPh     sPh     Tet      dTe     sTe   MPhas dMPhas sMPhas "},
         "(/,A,/,/,A,/,A,/)",
         {" ==> MAGNETIC MOMENT PARAMETERS:",
          "  Name        Mom     sMo     Phi     sPhi     Tet     sTet     MPhas   sMPhas",
          "          Mx      sMx      My      sMy      Mz      sMz"});
  }
}

// The guards of a moved slot s of atom a (applied whatever branch moved it).
void Guard_Slot(const Call& c, int32_t a, int32_t s) {
  // Called by MAG_WRITE right after a slot has moved and before the shift is recorded, so the
  // recorded value is the guarded one. It returns nothing: the atom's slot is changed in place.
  float& v = AT().ATOM_PAR(a, s);
  auto floor_at = [&](int32_t slot, float least) {
    // The replacement is positive whatever the sign was: with a limit of 0.0001, a value of
    // -0.00005 becomes 0.0001. Larger negative values are kept.
    if (std::fabs(AT().ATOM_PAR(a, slot)) < least) AT().ATOM_PAR(a, slot) = least;
  };
  // In this description slots 6 and 7 are the real and imaginary moduli and slots 8 to 10 are
  // angles. The early return means that none of the rules below, including the one for the phase
  // in slot 12, apply here.
  if (c.hel == 2) {
    floor_at(6, 0.0001f);
    floor_at(7, 0.0001f);
    if (s >= 8 && s <= 10) v = Mod360(v);
    return;
  }
  // Slots 6 and 9 are moduli and slot 12 is a phase in cycles, so they are left out of the
  // reduction to one turn. The angles of the real and imaginary parts go through it: 370 becomes
  // 10 and -370 becomes -10.
  if (c.spherical == 1 && s > 6 && s != 9 && s != 12) v = Mod360(v);
  const bool magph_rule = c.jbt != 5;
  if (c.jbt < 0) floor_at(6, 0.001f);
  // For the conical description slot 7 is the cone angle and the axis angles start at slot 9. Slot
  // 8, the magnetic phase, is left as it moved.
  if (c.jbt == 5 && (s == 7 || s >= 9)) v = Mod360(v);
  // The phase is in units of a full turn, so whole turns are dropped and the sign is kept: 1.25
  // becomes 0.25 and -1.25 becomes -0.25.
  if (magph_rule && s == 12) v = v - std::trunc(v);
}

// The imaginary part perpendicular to the real one, in the metric of the cell.
void Perpendicularity(const Call& c, int32_t a) {
  // Must run after all slots of the atom have moved, because it derives one imaginary slot from
  // the final values of the others. It rewrites the value alone; the shift and sigma tables are
  // not touched.
  if (c.hel != 1 || std::abs(c.isy) == 2) return;
  auto V = [&](int32_t s) -> float& { return AT().ATOM_PAR(a, s); };
  if (c.jbt == 1 && AT().ATOM_NUM(a, 8) != 0) {
    // Sets the scalar product of the two parts to zero and solves it for the z component of the
    // imaginary one. The divisor is the projection of the real part on c. With right angles, a
    // real part (1, 0, 2) and an imaginary part starting (4, 0) give -4/2 = -2, and 1·4 + 2·(-2)
    // is 0.
    const float rx = V(6), ry = V(7), rz = V(8), ix = V(9), iy = V(10);
    V(11) = -(rx * ix + ry * iy + c.cell.cg * (ry * ix + rx * iy) + (c.cell.cb * ix + c.cell.ca * iy) * rz) /
            (rz + c.cell.cb * rx + c.cell.ca * ry);
  } else if (c.jbt == -1 && AT().ATOM_NUM(a, 7) != 0) {
    // Two directions whose polar angles differ by more than 90 degrees cannot be made
    // perpendicular by turning phi. The imaginary part is then put in the plane of the real one,
    // 90 degrees further in theta, with the same phi.
    if (std::fabs(V(8) - V(11)) > 90.0f) {
      V(11) = V(8) + 90.0f;
      V(10) = V(7);
    } else {
      // Perpendicular unit vectors satisfy cos(difference of phi) = -cot(theta real) cot(theta
      // imaginary), so phi of the imaginary part follows from the two thetas. With thetas of 30
      // and 90 the product is 0 and phi is 90 beyond that of the real part. These angles are
      // Cartesian, so the cell does not enter.
      const double cot_r = 1.0 / std::tan(V(8) * Deg), cot_i = 1.0 / std::tan(V(11) * Deg);
      V(10) = V(7) + static_cast<float>(std::acos(-cot_r * cot_i) / Deg);
    }
  }
}

// The propagation vector of the atom is equivalent to its opposite.
bool Atom_K_Equiv_Minus_K(int32_t p, int32_t a) {
  const int32_t v = AT().Vek(a), nk = PH().Nvk(p);
  if (v == 0) return false;
  int32_t k = v;
  // A negative number selects the partner vector, whose place depends on how the list is laid out.
  // With four vectors and -1 the index is 1 + 2 = 3 in an augmented list and 2 otherwise. An atom
  // with number 0 has no vector and has already returned false.
  if (v < 0) k = rt::same(PH().K_Augmented(p), "Y") ? std::abs(v) + nk / 2 : std::abs(v) + 1;
  // The range test comes first so that an index outside 1 to 24 is answered with false instead of
  // being used to read the table.
  return k >= 1 && k <= 24 && PH().K_Equiv_Minus_K(k, p) == 1;
}

void Store_Moment(int32_t p, int32_t i, const std::array<float, 3>& m, const std::array<float, 3>& s) {
  // Atoms past the 48th are moved and listed but their moments are not kept. Magnetization cuts
  // its count to the same limit, so the two must change together.
  if (i < 1 || i > Max_Magnetic_Atoms) return;
  for (int32_t k = 1; k <= 3; ++k) {
    PH().Mom_Cryst(k, i, p) = m[static_cast<size_t>(k - 1)];
    PH().Mom_Cryst_Sigma(k, i, p) = s[static_cast<size_t>(k - 1)];
  }
}

// Lists the atom and, whatever the two flags say, stores its moment and occupancy. It relies on
// the sigmas of slots 6 to 12 that MAG_WRITE has just filled for this atom.
void Components_Lines(Call& c, int32_t a, int32_t i, bool imaginary) {
  const std::string label = rt::fit(AT().ATOM_LABEL(a), 6);
  auto V = [&](int32_t s) { return AT().ATOM_PAR(a, s); };
  auto S = [&](int32_t s) { return T().MAG_SIGMA(s); };
  const float m = Modulus(c.cell, V(6), V(7), V(8));
  // This is the variance of the modulus times its square. For (3, 4, 0) with right angles and
  // sigma 0.1 on the first component alone, q is 9 · 0.01 = 0.09, and the sigma of the modulus is
  // 0.3 / 5 = 0.06.
  double q = Propagated(a, 6, Metric_Gradient(c.cell, V(6), V(7), V(8)));
  if (q < 0) {
    WRITE_MESSAGE(" Something is going wrong in magnetic moment!");
    q = std::fabs(q);
  }
  // A zero moment leaves its sigma undefined: it is listed as 0.
  float sm = m > 0.0f ? static_cast<float>(std::sqrt(q)) / m : 0.0f;
  // The summary shows this sigma in ten-thousandths in a field of four digits. Anything above 0.9
  // is therefore replaced by 0.9999, which still fits.
  if (std::fabs(sm) > 0.9f) sm = 0.9999f;
  if (c.final_flag) {
    // The bracketed integers count units of the last decimal shown: a component with three
    // decimals and a sigma of 0.025 is followed by (25). The modulus and the phase have four
    // decimals, hence the factor 10000.
    rt::write(Summary_Unit, "(1X,A,1X,3(F7.3,'(',I3,')',1X),2X,2(F7.4,'(',I4,')',3X))", label, V(6),
              Int_Of(1000.0 * S(6)), V(7), Int_Of(1000.0 * S(7)), V(8), Int_Of(1000.0 * S(8)), m,
              Int_Of(10000.0 * sm), V(12), Int_Of(10000.0 * S(12)));
    if (Rpa_Open()) {
      rt::write(Rpa_Unit, "(A,A,5F10.5)", "MOMR ", label, V(6), V(7), V(8), m, V(12));
      rt::write(Rpa_Unit, "(A,5F10.5)", "SIGM     ", S(6), S(7), S(8), sm, S(12));
    }
  }
  if (c.report) {
    std::vector<float> v = Vds(a, {6, 7, 8});
    v.insert(v.end(), {m, sm});
    const std::vector<float> ph = Vds(a, {12});
    v.insert(v.end(), ph.begin(), ph.end());
    rt::write(Listing_Unit, "(1X,A,2X,3(3F7.3,1X),2(F8.4,1X),3F7.4)", label, v);
  }
  Store_Moment(c.p, i, {V(6), V(7), V(8)}, {S(6), S(7), S(8)});
  // Pushed for every atom that reaches this function, even one beyond the moment list, so the
  // position in the vector stays in step with i.
  c.occupancy.push_back(V(5));
  if (!imaginary) return;
  float mi = Modulus(c.cell, V(9), V(10), V(11)), si = 0.0f;
  // A vanishing imaginary part keeps modulus and sigma at 0, which also avoids dividing by it
  // below.
  if (mi < 1.0e-12f) {
    mi = 0.0f;
  } else {
    si = static_cast<float>(std::sqrt(std::fabs(Propagated(a, 9, Metric_Gradient(c.cell, V(9), V(10), V(11)))))) / mi;
  }
  if (c.final_flag) {
    rt::write(Summary_Unit, "(6X,3(F7.3,'(',I3,')',1X),2X,F7.4,'(',I4,')',A)", V(9), Int_Of(1000.0 * S(9)), V(10),
              Int_Of(1000.0 * S(10)), V(11), Int_Of(1000.0 * S(11)), mi, Int_Of(10000.0 * si), "-> Imag. components");
    if (Rpa_Open()) {
      rt::write(Rpa_Unit, "(A,A,4F10.5)", "MOMI ", label, V(9), V(10), V(11), mi);
      rt::write(Rpa_Unit, "(A,4F10.5)", "SIGM     ", S(9), S(10), S(11), si);
    }
  }
  if (c.report) {
    std::vector<float> v = Vds(a, {9, 10, 11});
    v.insert(v.end(), {mi, si});
    const std::vector<float> ph = Vds(a, {12});
    v.insert(v.end(), ph.begin(), ph.end());
    rt::write(Listing_Unit, "(9X,3(3F7.3,1X),2(F8.4,1X),3F7.4,A)", v, "-> Imaginary components");
  }
}

// The slots are listed as modulus and angles, and the crystal components are worked out when the
// summary is written. Moments and occupancies are stored in that same branch, which suffices
// because Magnetization is called under the same final flag.
void Spherical_Lines(Call& c, int32_t a, int32_t i, bool imaginary) {
  const std::string label = rt::fit(AT().ATOM_LABEL(a), 6);
  auto V = [&](int32_t s) { return AT().ATOM_PAR(a, s); };
  auto S = [&](int32_t s) { return T().MAG_SIGMA(s); };
  if (c.report) {
    std::vector<float> v = Vds(a, {6, 7, 8, 12});
    rt::write(Listing_Unit, "(1X,A,2X,3(3F8.3,1X),3F7.4)", label, v);
  }
  if (c.final_flag) {
    rt::write(Summary_Unit, "(1X,A,1X,3(F8.3,'(',F6.3,')',1X),2X,F7.4,'(',I4,')')", label, V(6), S(6), V(7), S(7), V(8),
              S(8), V(12), Int_Of(10000.0 * S(12)));
    if (Rpa_Open()) {
      rt::write(Rpa_Unit, "(A,A,4F10.5)", "SPHR ", label, V(6), V(7), V(8), V(12));
      rt::write(Rpa_Unit, "(A,4F10.5)", "SIGM     ", S(6), S(7), S(8), S(12));
    }
    std::array<float, 3> comp{}, sig{};
    Spherical_To_Crystal(c.cell, a, 6, comp, sig);
    // Entries 1 to 3 of the table are free for the component sigmas because MAG_WRITE fills it
    // from slot 6 upwards.
    for (int32_t k = 1; k <= 3; ++k) T().MAG_SIGMA(k) = sig[static_cast<size_t>(k - 1)];
    rt::write(Summary_Unit, "(1X,A,1X,3(F8.3,'(',F6.3,')',1X))", std::string("    "), comp[0], sig[0], comp[1], sig[1],
              comp[2], sig[2]);
    // The crystal components are stored, not the spherical values, because Magnetization applies
    // the rotation matrices of the group to components along the cell axes.
    Store_Moment(c.p, i, comp, sig);
    c.occupancy.push_back(V(5));
  }
  if (!imaginary) return;
  if (c.report) {
    std::vector<float> v = Vds(a, {9, 10, 11});
    rt::write(Listing_Unit, "(9X,3(3F8.3,1X),A)", v, "-> Imaginary components");
  }
  if (c.final_flag) {
    rt::write(Summary_Unit, "(8X,3(F8.3,'(',F6.3,')',1X),'-> Imag. components')", V(9), S(9), V(10), S(10), V(11), S(11));
    if (Rpa_Open()) {
      rt::write(Rpa_Unit, "(A,A,3F10.5)", "SPHI ", label, V(9), V(10), V(11));
      rt::write(Rpa_Unit, "(A,3F10.5)", "SIGM     ", S(9), S(10), S(11));
    }
    // The imaginary part is converted for the listing and not stored, so the magnetization is
    // built from the real part.
    std::array<float, 3> comp{}, sig{};
    Spherical_To_Crystal(c.cell, a, 9, comp, sig);
    rt::write(Summary_Unit, "(6X,3(F8.3,'(',F6.3,')',1X),'-> Imag. components',/)", comp[0], sig[0], comp[1], sig[1],
              comp[2], sig[2]);
  }
}

void Other_Kind_Lines(const Call& c, int32_t a, int32_t j) {
  const std::string label = rt::fit(AT().ATOM_LABEL(a), 6);
  auto V = [&](int32_t s) { return AT().ATOM_PAR(a, s); };
  auto S = [&](int32_t s) { return T().MAG_SIGMA(s); };
  if (std::abs(c.jbt) == 5) {
    // j is the atom's place among all atoms of the phase, not its count among the magnetic ones.
    // The two axis angles in slots 9 and 10 belong to the whole structure and are shown once, with
    // atom 1.
    const bool first = j == 1;
    if (c.report) {
      if (first) rt::write(Listing_Unit, "(1X,A,2X,9F10.6,/,9X,6F10.6)", label, Vds(a, {6, 7, 8, 9, 10}));
      else rt::write(Listing_Unit, "(1X,A,2X,9F10.6)", label, Vds(a, {6, 7, 8}));
    }
    if (c.final_flag) {
      if (first)
        rt::write(Summary_Unit, "(1X,A,2X,5(1X,F9.4),/,9X,5(1X,F9.4))", label, V(6), V(7), V(8), V(9), V(10), S(6), S(7),
                  S(8), S(9), S(10));
      else
        rt::write(Summary_Unit, "(1X,A,2X,3(1X,F9.4),/,9X,3(1X,F9.4))", label, V(6), V(7), V(8), S(6), S(7), S(8));
    }
  } else if (c.hel == 2) {
    if (c.report)
      rt::write(Listing_Unit, "(1X,A,9F10.6,/,9X,9F10.6,/,9X,9F10.6,/,9X,9F10.6)", label, Vds(a, {6, 7, 8, 9, 10, 12}));
    if (c.final_flag)
      rt::write(Summary_Unit, "(1X,A,6(1X,F9.4),/,9X,6(1X,F9.4))", label, V(6), V(7), V(8), V(9), V(10), V(12), S(6),
                S(7), S(8), S(9), S(10), S(12));
  } else {  // basis functions
    // Slot 12 holds the magnetic phase, so the nine coefficients occupy 6 to 11 and 13 to 15. The
    // phase is listed after them to match the order of the headings.
    if (c.report)
      rt::write(Listing_Unit, "(3X,A,9F10.6,/,9X,9F10.6,/,9X,9F10.6,/,9X,9F10.6)", label,
                Vds(a, {6, 7, 8, 9, 10, 11, 13, 14, 15, 12}));
    if (c.final_flag) {
      std::string line = "   " + label;
      const int32_t slots[9] = {6, 7, 8, 9, 10, 11, 13, 14, 15};
      for (int32_t k = 1; k <= 9; ++k) {
        // Coefficients go three to a line. The line built so far is written before the fourth and
        // the seventh, and the last three are written after the loop.
        if (k == 4 || k == 7) {
          rt::write(Summary_Unit, "(A)", line);
          line = std::string(9, ' ');
        }
        line += rt::write_string("(1X,A,I1,A,F9.4,A,I4,A)", "C", k, "=", V(slots[k - 1]), "(",
                                 Nint_Of(10000.0 * S(slots[k - 1])), ")");
      }
      rt::write(Summary_Unit, "(A)", line);
      rt::write(Summary_Unit, "(10X,A,F9.4,A,I4,A)", "Phase/2pi=", V(12), "(", Nint_Of(10000.0 * S(12)), ")");
    }
  }
}

// The magnetization of the cell, summed over the magnetic atoms met and the
// magnetic operators of the phase's magnetic space group.
void Magnetization(const Call& c, int32_t count) {
  const zorl::MAGNETIC_SPACE_GROUP_TYPE& g = PH().PHASE_MAG_GROUP(c.p);
  // The number of operators is cut to the size of the array, and an unallocated array counts as
  // none, which leaves the sums at zero.
  const int32_t nops = g.MOps.allocated() ? std::min(g.Multiplicity, static_cast<int32_t>(g.MOps.ubound(1))) : 0;
  std::array<double, 3> ms{}, vs{};
  for (int32_t i = 1; i <= std::min(count, Max_Magnetic_Atoms); ++i) {
    // An atom without a pushed occupancy gets weight 0 and so adds nothing to the sum, whatever
    // its entry in Mom_Cryst holds.
    const double w = static_cast<size_t>(i) <= c.occupancy.size() ? c.occupancy[static_cast<size_t>(i - 1)] : 0.0;
    for (int32_t op = 1; op <= nops; ++op) {
      const auto& R = g.MOps(op).Rotation;
      for (int32_t k = 1; k <= 3; ++k) {
        double rm = 0, rs = 0;
        for (int32_t l = 1; l <= 3; ++l) {
          rm += R(k, l) * PH().Mom_Cryst(l, i, c.p);
          rs += R(k, l) * PH().Mom_Cryst_Sigma(l, i, c.p);
        }
        // Moments add with their signs while the squared sigmas accumulate. Two operators that
        // turn a component of 3 into 3 and -3 give a sum of 0, and with a sigma of 0.1 each the
        // sum's sigma is the root of 0.02, about 0.141.
        ms[static_cast<size_t>(k - 1)] += w * rm;
        vs[static_cast<size_t>(k - 1)] += (w * rs) * (w * rs);
      }
    }
  }
  std::array<double, 3> sms{};
  for (size_t k = 0; k < 3; ++k) sms[k] = std::sqrt(std::fabs(vs[k]));
  auto module = [&](const std::array<double, 3>& v) {
    double s = 0;
    for (int32_t i = 1; i <= 3; ++i) {
      double x = 0;
      for (int32_t j = 1; j <= 3; ++j) x += c.cell.cr_orth(i, j) * v[static_cast<size_t>(j - 1)];
      x /= c.cell.len[static_cast<size_t>(i - 1)];
      s += x * x;
    }
    return std::sqrt(s);
  };
  const double mod = module(ms), smod = module(sms);
  const std::string head = "                                            Ma  (sMa)        Mb  (sMb)        Mc  (sMc)";
  for (int32_t unit : {Listing_Unit, Summary_Unit}) rt::write(unit, "(/,A)", head);
  for (int32_t unit : {Listing_Unit, Summary_Unit})
    rt::write(unit, "(A,3(F8.3,'(',F6.3,')',1X))",
              std::string(unit == Listing_Unit ? " => Magnetization Vector  per unit cell:"
                                               : " => Magnetization Vector per unit cell:"),
              ms[0], sms[0], ms[1], sms[1], ms[2], sms[2]);
  for (int32_t unit : {Listing_Unit, Summary_Unit})
    rt::write(unit, "(A,F8.3,A,F6.3,A)", " => Module of Magnetization per unit cell:", mod, "(", smod, ")");
}

// The populations of the phase's magnetic domains move by the solution and
// are made to sum to 1 (the last one absorbs the rest); their lines.
void Domain_Populations(const Call& c) {
  // The populations belong to a domain set, and the phase merely points to one. A number outside 1
  // to 3 means that there is nothing to move or list.
  const int32_t set = PH().Mag_Domain_Set(c.p);
  if (set < 1 || set > 3) return;
  const int32_t nd = std::clamp(PH().MD_N_Domains(set), 0, 24);
  const bool chirality = PH().MD_Chirality(set);
  for (int32_t j = 1; j <= nd; ++j)
    for (int32_t k = 1; k <= 2; ++k) {
      float& pop = k == 1 ? PH().Pop_MagD(j, set) : PH().Pop_Chir_MagD(j, set);
      // After the codes are decoded the code field holds the multiplier.
      const float m = k == 1 ? PH().Pop_MagD_Code(j, set) : PH().Pop_Chir_MagD_Code(j, set);
      const int32_t n = static_cast<int32_t>(k == 1 ? PH().Pop_MagD_ParNum(j, set) : PH().Pop_Chir_MagD_ParNum(j, set));
      float sigma = 0, shift = 0;
      // Parameter number 0 marks a fixed population: its value stays and its shift and sigma are
      // stored as 0, which also clears what an earlier phase left in the shared tables.
      if (n != 0) {
        Apply_Refined_Shift(pop, n, m, PATTERN_SETTINGS.R_pr, sigma, shift);
        if (m < 0.0f) sigma = -sigma;  // the sigma keeps the sign of the multiplier
      }
      T().DOMAIN_SHIFT(k, j) = shift;
      T().DOMAIN_SIGMA(k, j) = sigma;
    }
  if (nd >= 1) {
    // With chirality there are two populations for each domain, and the last chirality partner
    // takes the remainder. Two domains of 0.3 and 0.2 with a first partner of 0.1 leave 0.4 for
    // the second partner. Without chirality a first domain of 0.3 leaves 0.7 for the second, and a
    // single domain gets 1.
    if (chirality) {
      float rest = 1.0f;
      for (int32_t j = 1; j <= nd; ++j) rest -= PH().Pop_MagD(j, set);
      for (int32_t j = 1; j < nd; ++j) rest -= PH().Pop_Chir_MagD(j, set);
      PH().Pop_Chir_MagD(nd, set) = rest;
    } else {
      float rest = 1.0f;
      for (int32_t j = 1; j < nd; ++j) rest -= PH().Pop_MagD(j, set);
      PH().Pop_MagD(nd, set) = rest;
    }
  }
  if (c.report) rt::write(Listing_Unit, "(/,/,A,/)", " ==>  MAGNETIC DOMAIN POPULATIONS (value, shift, sigma): ");
  if (c.final_flag) rt::write(Summary_Unit, "(/,/,A,/)", " ==>  MAGNETIC DOMAIN POPULATIONS (value, sigma): ");
  for (int32_t j = 1; j <= nd; ++j) {
    for (int32_t k = 1; k <= (chirality ? 2 : 1); ++k) {
      const char* text = k == 1 ? "      Domain #" : " Chir-Domain #";
      const float pop = k == 1 ? PH().Pop_MagD(j, set) : PH().Pop_Chir_MagD(j, set);
      if (c.report)
        rt::write(Listing_Unit, "(A,I2,A,3F12.5)", text, j, " Pop:", pop, T().DOMAIN_SHIFT(k, j), T().DOMAIN_SIGMA(k, j));
      if (c.final_flag) rt::write(Summary_Unit, "(A,I2,A,2F12.5)", text, j, " Pop:", pop, T().DOMAIN_SIGMA(k, j));
    }
  }
  if (c.report) rt::write(Listing_Unit, "(A)", std::string(" "));
  if (c.final_flag) rt::write(Summary_Unit, "(A)", std::string(" "));
}

// The moment-restraint report of the phase, unless some of its restraints
// were switched off by the sample temperature.
void Moment_Restraints(const Call& c) {
  if (PH().Mom(c.p) == 0) return;
  // One flagged restraint is enough to drop the whole report, because the sums below cover all
  // moment restraints of the phase together.
  for (int32_t j = 1; j <= 500; ++j)
    if (WRITE_OUT_MOD.MOMENT_NOT_APPLIED(j, c.p) != 0) return;
  const auto& r = SOFT_RESTRAINT_RESULTS;
  const auto& st = REFINEMENT_CYCLE_STATE;
  const int32_t n = r.N(3, c.p);
  // Q is listed as a sum already divided by n, so it is multiplied by n to get the full sum, then
  // scaled by the current Chi2. With Chi2 1.5, Q 2 and n 4, SM is 12, and against a Total_S2 of
  // 600 the ratio is 0.02. A zero Total_S2 gives a ratio of 0 instead of a division by zero.
  const float q = r.Q(3, c.p), sm = st.Current_Chi2 * q * static_cast<float>(n);
  const float ratio = st.Total_S2 != 0.0f ? sm / st.Total_S2 : 0.0f;
  for (int32_t unit : {Listing_Unit, Summary_Unit}) {
    if ((unit == Listing_Unit && !c.report) || (unit == Summary_Unit && !c.final_flag)) continue;
    rt::write(unit, "(/,A,/,A,I2,A,G12.3,4X,A,F12.5,/,A,G12.3,/,A,G12.3)", " => Restraints(mag):",
              "         Sum{W(Mobs-Mcal)**2}/", n, " =", q, " SM/S2 =", ratio, "    SM=Chi2*Sum{W(Mobs-Mcal)**2} =", sm,
              "    S2=     Sum{w(yobs-ycal)**2} =", st.Total_S2);
    rt::write(unit, "(A,I2,A,F10.4)", "   Rms=Sqrt{Sum[Mobs-Mcal]**2/", n, "}=", r.R(3, c.p));
  }
}

// The positions that an earlier symmetry-mode phase supplies to this one:
// the first earlier phase with |Jbt| 6 whose name carries "magph" and this
// phase's number (one digit and a blank, or two digits) gives the positions of
// its atoms as its displacive modes place them. Empty when none does.
std::vector<std::pair<std::string, std::array<float, 3>>> Supplied_Positions(int32_t phase) {
  // The blank after a single digit keeps phase 1 from matching "magph12". The name searched below
  // gets a blank appended for the same reason, so that a marker at its very end is still found.
  const std::string marker = "magph" + std::to_string(phase) + (phase < 10 ? " " : "");
  std::vector<std::pair<std::string, std::array<float, 3>>> list;
  // offset counts the atoms of the phases already passed. The step adds Nat(q) before q advances,
  // so the offset belongs to the phase being looked at.
  for (int32_t q = 1, offset = 0; q < phase; offset += PH().Nat(q), ++q) {
    if (std::abs(PH().Jbt(q)) != 6 || (rt::fit(PH().PHASE_NAME(q), 164) + " ").find(marker) == std::string::npos) continue;
    // The position tables are filled by this call and must not be read before it. The entries are
    // copied into the list, so the result does not depend on later changes to the tables.
    Prepare_Mode_Positions(q, PH().Nat(q), offset);
    for (int32_t a = offset + 1; a <= offset + PH().Nat(q); ++a)
      list.push_back({AT().ATOM_LABEL(a), {MODE_POSITION_TABLES.POSITION(1, a), MODE_POSITION_TABLES.POSITION(2, a),
                                         MODE_POSITION_TABLES.POSITION(3, a)}});
    break;
  }
  return list;
}

// The occupancy of atom a of a phase with occupational modes: Occ plus
// amplitude x Occ_funct of every record naming it, the amplitudes read from
// the phase's slots 97 + na + nm + No of pattern 1 as they stand.
float Mode_Occupancy(int32_t p, int32_t a) {
  float occ = AT().ATOM_PAR(a, 5);
  const auto& table = PH().SCALAR_MODES;
  if (!PH().Has_Occupational_Modes(p) || !table.allocated() || p < table.lbound(2) || p > table.ubound(2)) return occ;
  // The amplitude slots of a phase follow one another from 98: displacive, then magnetic, then
  // occupational. With 4 displacive and 3 magnetic amplitudes, a record whose Nm is 1 reads slot
  // 97 + 4 + 3 + 1 = 105.
  const int32_t first = 97 + PH().N_amplitudes(p) + PH().N_mag_amplitudes(p);
  for (int32_t r = 1; r <= std::clamp(PH().N_scalar_modes(p), 0, static_cast<int32_t>(table.ubound(1))); ++r) {
    const Scalar_Mode_Record& rec = table(r, p);
    const int32_t slot = first + rec.Nm;
    // A record is passed over when it names another atom, when its number is below 1, or when its
    // slot would lie beyond the phase's slots. The last two tests guard the read that follows.
    if (!Names_Atom(rec.Atm, a) || rec.Nm < 1 || slot > Max_Phase_Slots) continue;
    occ += PHASE_PATTERN_PARAMETERS.PHASE_PAR(p, slot, 1) * rec.Occ_funct;
  }
  return occ;
}

// The moments of a phase whose magnetic structure is given by magnetic modes:
// for every magnetic atom, (Rx, Ry, Rz) plus amplitude x Coeff x (Mx, My, Mz)
// x (a, b, c) of each record naming it, the variance of each component from
// the diagonal of the inverse normal matrix at the amplitudes' parameters.
// Nothing is moved. Returns the number of magnetic atoms met.
int32_t Mode_Moments(Call& c, int32_t nat, int32_t atom_offset) {
  // Takes the place of the slot loop of MAG_WRITE for phases described by modes. It still stores
  // moments and pushes occupancies, so the magnetization can be summed in the same way afterwards.
  const auto& table = PH().MAG_VECTOR_MODES;
  const bool held = table.allocated() && c.p >= table.lbound(2) && c.p <= table.ubound(2);
  const int32_t records = held ? std::clamp(PH().N_mag_vector_modes(c.p), 0, static_cast<int32_t>(table.ubound(1))) : 0;
  const int32_t first = 97 + PH().N_amplitudes(c.p);
  const auto& pp = PHASE_PATTERN_PARAMETERS;
  int32_t i = 0;
  for (int32_t j = 1; j <= nat; ++j) {
    const int32_t a = atom_offset + j;
    // Clearing the bit of value 2 leaves 1 for kinds 1 and 3, which are the ones accepted. Kinds 0
    // and 2 become 0 and are skipped, as is any kind with a higher bit set.
    if ((AT().N_t(a) & ~2) != 1) continue;
    ++i;
    std::array<float, 3> m{AT().ATOM_PAR(a, 6), AT().ATOM_PAR(a, 7), AT().ATOM_PAR(a, 8)};
    std::array<double, 3> var{};
    for (int32_t r = 1; r <= records; ++r) {
      const Vector_Mode_Record& rec = table(r, c.p);
      const int32_t slot = first + rec.Nm;
      if (!Names_Atom(rec.Atm, a) || rec.Nm < 1 || slot > Max_Phase_Slots) continue;
      const int32_t n = pp.PHASE_PAR_NUM(c.p, slot, 1);
      for (int32_t k = 1; k <= 3; ++k) {
        // The change of component k per unit of amplitude. The mode vector is in units of the cell
        // edges, so the length turns it into a moment: a Coeff of 0.5, a vector component of 0.2
        // and an edge of 10 give 1, and an amplitude of 2 then adds 2.
        const double w = rec.Coeff * rec.Vector(k) * c.cell.len[static_cast<size_t>(k - 1)];
        m[static_cast<size_t>(k - 1)] += static_cast<float>(pp.PHASE_PAR(c.p, slot, 1) * w);
        // An amplitude with number 0 is fixed and has no entry in RJAC. It contributes to the
        // moment but not to the variance.
        if (n >= 1 && n <= REFINED_PARAMETER_ARRAYS.RJAC.ubound(1))
          var[static_cast<size_t>(k - 1)] +=
              std::fabs(pp.PHASE_PAR_MULT(c.p, slot, 1)) * REFINED_PARAMETER_ARRAYS.RJAC(n, n) * w * w;
      }
    }
    c.occupancy.push_back(Mode_Occupancy(c.p, a));
    std::array<float, 3> sigma{};
    for (size_t k = 0; k < 3; ++k) sigma[k] = static_cast<float>(std::sqrt(std::fabs(var[k])));
    Store_Moment(c.p, i, m, sigma);
    double s2 = 0;
    for (size_t k = 0; k < 3; ++k) s2 += std::pow(sigma[k] / c.cell.len[k], 2);
    const float modulus = Modulus(c.cell, m[0], m[1], m[2]), sm = static_cast<float>(std::sqrt(s2));
    const std::string label = rt::fit(AT().ATOM_LABEL(a), 6);
    for (int32_t unit : {Listing_Unit, Summary_Unit})
      if (unit == Listing_Unit ? c.report : c.final_flag)
        rt::write(unit, "(1X,A,2X,3(2F8.4,1X),2(F8.4,1X))", label, m[0], sigma[0], m[1], sigma[1], m[2], sigma[2],
                  modulus, sm);
  }
  return i;
}

}  // namespace

// Moves the domain populations, then each atom's slots, and writes lines as it goes. The moves
// happen whatever the two flags say; the flags choose between listing and summary. Moments,
// occupancies, shifts and sigmas pass between the helpers through shared tables and the Call, so
// the order of the steps matters.
void MAG_WRITE(int32_t nat, int32_t phase, int32_t atom_offset, int32_t spherical, bool report, bool final_flag) {
  Call c;
  c.p = phase;
  c.jbt = PH().Jbt(phase);
  c.isy = PH().Isy(phase);
  c.hel = PH().Hel(phase);
  c.spherical = spherical;
  c.report = report;
  c.final_flag = final_flag;
  c.cell = Cell_Of(phase);
  // Looked up once before the loop, since preparing the mode positions covers all atoms of the
  // supplying phase. When no modes are in use the list is empty and the atoms keep their own
  // positions.
  const auto placed = PH().Modes_In_Use ? Supplied_Positions(phase) : decltype(Supplied_Positions(phase)){};
  Domain_Populations(c);
  Column_Headers(c);
  // The moments of such a phase follow from amplitudes held in the phase's slots, so no atom slot
  // is moved and the function ends here.
  if (c.jbt == -6 && PH().N_mag_vector_modes(c.p) > 0) {
    const int32_t count = Mode_Moments(c, nat, atom_offset);
    Moment_Restraints(c);
    if (PH().MAG_GROUP_FLAG(phase) && final_flag && !PH().SUPERSPACE_PHASE(phase)) Magnetization(c, count);
    return;
  }
  // Slots 13 to 15 are moment parameters in the conical and basis-function descriptions. In the
  // others they are left alone, since they may belong to another block.
  const int32_t last = (std::abs(c.jbt) == 5 || (c.isy == -2 && spherical == 0)) ? 15 : 12;
  int32_t i = 0;
  for (int32_t j = 1; j <= nat; ++j) {
    const int32_t a = atom_offset + j;
    // The atom's kind word (N_type) is held in N_t.
    if ((AT().N_t(a) & ~2) == 0) continue;
    // i numbers the atoms that passed the kind test and is the index under which their moments are
    // stored, while j runs over all atoms of the phase.
    ++i;
    for (const auto& [label, x] : placed) {
      if (!Names_Atom(label, a)) continue;
      // The loop variable c is a coordinate number and hides the Call of the same name within this
      // statement. The supplied x, y, z overwrite the atom's first three slots, and the first
      // matching entry is used.
      for (int32_t c = 1; c <= 3; ++c) AT().ATOM_PAR(a, c) = x[static_cast<size_t>(c - 1)];
      break;
    }
    for (int32_t s = 6; s <= last; ++s) {
      float sigma = 0, shift = 0;
      const int32_t n = AT().ATOM_NUM(a, s);
      if (n == 0) {
        // The tables still hold the previous atom's values, so a fixed slot must be cleared or it
        // would be listed with a shift and sigma that are not its own.
        T().MAG_SHIFT(s) = T().MAG_SIGMA(s) = 0.0f;
        continue;
      }
      const float m = AT().ATOM_PAR_MULT(a, s);
      // A reference to the slot's flag, so setting it below tells later blocks of this end of
      // cycle that the shift has been applied. Without it a slot reached twice would move twice.
      bool& moved = Atom_Slot_Moved(a, s);
      if (moved) {
        // Another block of this end of cycle moved the slot (the betas of a
        // components phase share slots 13-15): only its sigma and shift.
        sigma = std::fabs(m * std::sqrt(std::fabs(REFINED_PARAMETER_ARRAYS.RJAC(n, n))));
        shift = PATTERN_SETTINGS.R_at * m * REFINED_PARAMETER_ARRAYS.VX(n);
      } else {
        // The order is fixed: the shift is applied, the guard corrects the value, and then the
        // result is recorded. Recording before the guard would keep a value that the atom no
        // longer has.
        Apply_Refined_Shift(AT().ATOM_PAR(a, s), n, m, PATTERN_SETTINGS.R_at, sigma, shift, false);
        Guard_Slot(c, a, s);
        Record_Refined_Shift(n, m, AT().ATOM_PAR(a, s), sigma, shift);
        moved = true;
      }
      T().MAG_SIGMA(s) = sigma;
      T().MAG_SHIFT(s) = shift;
    }
    Perpendicularity(c, a);
    // Imaginary lines are written when the vector differs from its opposite and the phase's level
    // is 2. An atom without a vector counts as not equivalent, so for it the level alone decides.
    const bool imaginary = !Atom_K_Equiv_Minus_K(phase, a) && PH().PHASE_ANISO_LEVEL(phase) == 2;
    if (std::abs(c.jbt) == 5 || c.hel == 2 || (std::abs(c.jbt) == 1 && c.isy == -2)) Other_Kind_Lines(c, a, j);
    else if (spherical == 1) Spherical_Lines(c, a, i, imaginary);
    else Components_Lines(c, a, i, imaginary);
  }
  Moment_Restraints(c);
  // Comes after the loop because it reads the moments and occupancies that the line functions
  // stored for atoms 1 to i.
  if (PH().MAG_GROUP_FLAG(phase) && final_flag && !PH().SUPERSPACE_PHASE(phase)) Magnetization(c, i);
}

// Works in two passes over the atoms, first slots 6 to 8 and then the harmonics, so that each
// group gets one block under its own headings. A negative jbt changes the column titles to modulus
// and angles; the slots and the moves are the same in both cases.
void MODULATED_MOMENT_UPDATE(int32_t nat, int32_t jbt, int32_t atom_offset, bool report, bool final_flag) {
  const bool spherical = jbt < 0;
  const auto carries_moment = [](int32_t a) { return AT().N_type(a) != 0 && AT().N_type(a) != 2; };
  // Indexed directly by slot number up to 80, so entry 0 is unused. The arrays are shared by all
  // atoms and hold the values of the last slots moved, so an atom has to be listed before the next
  // one is moved.
  std::array<float, 81> sigma{}, shift{};
  const auto move = [&](int32_t a, int32_t s) {
    Move_Atom_Slot(a, s, PATTERN_SETTINGS.R_at, sigma[static_cast<size_t>(s)], shift[static_cast<size_t>(s)]);
  };
  // Value, shift and sigma of three consecutive slots, in the order of the column titles. s is the
  // first of the three, so the largest usable value is 78.
  const auto triples = [&](int32_t a, int32_t s) {
    return std::array<float, 9>{AT().ATOM_PAR(a, s),     shift[static_cast<size_t>(s)],     sigma[static_cast<size_t>(s)],
                                AT().ATOM_PAR(a, s + 1), shift[static_cast<size_t>(s + 1)], sigma[static_cast<size_t>(s + 1)],
                                AT().ATOM_PAR(a, s + 2), shift[static_cast<size_t>(s + 2)], sigma[static_cast<size_t>(s + 2)]};
  };
  const auto listing = [&](const std::string& lead, int32_t a, int32_t s, const char* tail) {
    const auto t = triples(a, s);
    rt::write(Listing_Unit, "(A,2X,9F10.6,A)", lead, t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8],
              std::string(tail));
  };
  // Listing title and columns, then summary title and columns, by the moment description.
  const auto headings = [&](const char* title, const char* listed, const char* listed_spherical, const char* summed,
                            const char* summed_spherical) {
    const std::string t(title);
    if (report)
      rt::write(Listing_Unit, "(/,2(A,/))", t + ", shifts, and standard deviations",
                std::string(spherical ? listed_spherical : listed));
    if (final_flag)
      rt::write(Summary_Unit, "(/,A,/,/,2(A,/))", t + " and standard deviations",
                std::string(spherical ? summed_spherical : summed));
  };
  headings(" => Homogeneous Magnetic moment parameters",
           " Atom        M0x       dM0x      sM0x       M0y       dM0y      sM0y       M0z       dM0z      sM0z ",
           " Atom      Mom0       dMom0     sMom0      Phi0      dPhi0     sPhi0     Theta0    dTheta0    sTheta0 ",
           " Atom          M0x      sM0x      M0y      sM0y      M0z      sM0z",
           " Atom         Mom0     sMom0     Phi0     sPhi0    Theta0    sTheta0");
  for (int32_t i = 1; i <= nat; ++i) {
    const int32_t a = atom_offset + i;
    if (!carries_moment(a)) continue;
    for (int32_t s = 6; s <= 8; ++s) move(a, s);
    const std::string label = rt::fit(AT().ATOM_LABEL(a), 6);
    if (report) listing(" " + label, a, 6, "");
    if (final_flag)
      rt::write(Summary_Unit, "(1X,A,2X,3(1X,2F9.4))", label, AT().ATOM_PAR(a, 6), sigma[6], AT().ATOM_PAR(a, 7), sigma[7],
                AT().ATOM_PAR(a, 8), sigma[8]);
  }
  headings(" => Modulated Magnetic moment parameters",
           " Atom         Mx        dMx       sMx        My        dMy       sMy        Mz        dMz       sMz ",
           " Atom       Mom       dMom       sMom       Phi       dPhi      sPhi      Theta     dTheta     sTheta ",
           " Atom        Mx       sMx         My       sMy         Mz       sMz",
           " Atom       Mom      sMom        Phi      sPhi       Theta      sTheta");
  for (int32_t i = 1; i <= nat; ++i) {
    const int32_t a = atom_offset + i;
    if (!carries_moment(a)) continue;
    // All sixty harmonic slots are moved, whatever number of harmonics the atom has; that number
    // limits just the lines written below.
    for (int32_t s = 21; s <= 80; ++s) move(a, s);
    // Ten harmonics fill slots 21 to 80: more would address slots that do not exist.
    const int32_t harmonics = std::min(std::abs(AT().Mag(a)), 10);
    const std::string label = rt::fit(AT().ATOM_LABEL(a), 6);
    for (int32_t h = 1; h <= harmonics; ++h) {
      // Each harmonic takes six slots, three cosine terms followed by three sine terms. Harmonic 1
      // uses 21 to 23 and 24 to 26, and harmonic 10 uses 75 to 77 and 78 to 80, the end of the
      // range.
      const int32_t c = 15 + 6 * h, sn = 18 + 6 * h;
      if (report) {
        listing(std::string(7, ' '), a, c, "  <-- Mcos");
        listing(std::string(7, ' '), a, sn, "  <-- Msin");
      }
      if (final_flag) {
        const auto pairs = [&](const std::string& lead, int32_t s, const char* tail) {
          rt::write(Summary_Unit, "(1X,A,2X,3(F10.6,'(',F9.6,') '),A)", lead, AT().ATOM_PAR(a, s),
                    sigma[static_cast<size_t>(s)], AT().ATOM_PAR(a, s + 1), sigma[static_cast<size_t>(s + 1)],
                    AT().ATOM_PAR(a, s + 2), sigma[static_cast<size_t>(s + 2)], std::string(tail));
        };
        // The atom's label stands on the cosine line, and six blanks of the same width replace it
        // on the sine line, which keeps the columns aligned.
        pairs(label, c, "  <-- Mcos");
        pairs(std::string(6, ' '), sn, "  <-- Msin");
      }
    }
  }
}

}  // namespace brovenix
