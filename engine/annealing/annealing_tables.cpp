// Scattering-factor tables of a reflection block and the fast squared
// structure factors of the structure searches (no derivatives).
#include "engine/annealing/annealing_tables.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "engine/input/data_input.h"
#include "engine/input/intensity_corrections.h"
#include "engine/profiles/cw_pattern_profile.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/structure_factors/nuclear_structure_factor.h"
#include "engine/structure_factors/scattering_tables.h"
#include "engine/structure_factors/structure_factor_internal.h"
#include "engine/structure_factors/superspace_structure_factor.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

// Fills the table of scattering factors for a block of reflections and sums it into squared
// structure factors, so that trial structures can be compared without evaluating the factors
// again. SETUP_SF_TABLES runs first with the block limits; ATOM_SF_TERM and MODES_SF_TERM then
// read the table and must be given the same upper, atom count and atom offset. The two share one
// summing routine and differ in where the positions come from. Also here are the reflection count,
// the metric, the scattering vector and the listing of symmetry images for the frames file.
constexpr float Mott_Bethe = 0.023934f;

float Table(int32_t row, int32_t column) { return POINT_ARRAYS.SF_TERMS(row, column); }

// The sums of ATOM_SF_TERM with the positions given (slots 1-3 of the atoms,
// or the mode-displaced ones).
float Fast_Sum(int32_t pattern, int32_t upper, int32_t j, int32_t phase, int32_t nops, int32_t nat, int32_t a0,
               int32_t cen, const std::array<float, 3>& H, float s2, bool modes) {
  const auto& ps = PHASE_SETTINGS;
  const auto& at = ATOM_ARRAYS;
  const auto& ops = ps.PHASE_SPG(phase).Ops;
  const int32_t last_op = std::min(nops, static_cast<int32_t>(ops.ubound(1)));
  // With any other cen the sine sum is skipped, and the atoms add nothing to B and B2.
  const bool acentric = cen == 1;
  double A = 0, B = 0, A2 = 0, B2 = 0;
  for (int32_t i = 1; i <= nat; ++i) {
    const int32_t a = a0 + i;
    const float T = at.ATOM_PAR(a, 5) * std::exp(-at.ATOM_PAR(a, 4) * s2);
    // Same row formula as the filling loop: with upper 10, j 8 and 5 atoms, atom 3 sits in row 2 *
    // 5 + 3 = 13.
    const float f = Table((upper - j) * nat + i, 1);
    const int32_t species = at.ATOM_SPECIES(a, 1, pattern);
    const float fpp = species >= 1 ? SCATT_TABLES.DFPP(species, pattern) : 0.0f;
    float x[3];
    for (int32_t c = 1; c <= 3; ++c) x[c - 1] = modes ? MODE_POSITION_TABLES.POSITION(c, a) : at.ATOM_PAR(a, c);
    const float b11 = at.ATOM_PAR(a, 13), b22 = at.ATOM_PAR(a, 14), b33 = at.ATOM_PAR(a, 15);
    const float b12 = at.ATOM_PAR(a, 16), b13 = at.ATOM_PAR(a, 17), b23 = at.ATOM_PAR(a, 18);
    double c = 0, s = 0;
    for (int32_t op = 1; op <= last_op; ++op) {
      const auto& R = ops(op).Rotation;
      const auto& t = ops(op).Translation;
      float hp[3];
      // The indices are multiplied by the rotation instead of moving the atom: h(Rx + t) equals
      // (hR)x + ht, so one product serves both the phase and the anisotropic factor.
      for (int32_t q = 1; q <= 3; ++q) hp[q - 1] = H[0] * R(1, q) + H[1] * R(2, q) + H[2] * R(3, q);
      const float Q = std::exp(-(b11 * hp[0] * hp[0] + b22 * hp[1] * hp[1] + b33 * hp[2] * hp[2] +
                                 2 * b12 * hp[0] * hp[1] + 2 * b13 * hp[0] * hp[2] + 2 * b23 * hp[1] * hp[2]));
      const float phi = detail_sf::Two_Pi * (hp[0] * x[0] + hp[1] * x[1] + hp[2] * x[2] + H[0] * static_cast<float>(t(1)) +
                                             H[1] * static_cast<float>(t(2)) + H[2] * static_cast<float>(t(3)));
      c += Q * std::cos(phi);
      if (acentric) s += Q * std::sin(phi);
    }
    A += f * T * c;
    B += f * T * s;
    A2 += fpp * T * c;
    B2 += fpp * T * s;
  }
  auto& R = REFLECTION_ARRAYS;
  const int32_t irf = PHASE_PATTERN_PARAMETERS.Irf(phase, pattern);
  // In these two modes ASFA and BSFA are input, added to the atoms' sums and left unchanged;
  // otherwise they receive the real and imaginary parts of the sum just formed.
  if (irf == 3 || irf == -4) {
    A += R.ASFA(j, pattern);
    B += R.BSFA(j, pattern);
  } else {
    R.ASFA(j, pattern) = static_cast<float>(A - B2);
    R.BSFA(j, pattern) = static_cast<float>(A2 + B);
  }
  // The plain sum of squares is the mean over a reflection and its opposite, where the cross terms
  // cancel.
  double f2 = A * A + B * B + A2 * A2 + B2 * B2;
  // The cross term turns the mean into the value of this reflection alone: A = 3, B = 1, A2 = 0.5,
  // B2 = 0.2 give 10.29 - 0.2 = 10.09, which is 2.8 squared plus 1.5 squared.
  if (std::abs(irf) == 4 && std::abs(ps.ipow(phase, pattern)) < 2) f2 += 2.0 * (A2 * B - B2 * A);
  return static_cast<float>(ps.SF_FACTOR_SQ(phase) * f2);
}

}  // namespace

// A negative count stops the run; 0 or a count above the available one becomes the available one,
// so 0 or 300 with 250 reflections gives 250. The result is written back to Num_Ref, which the
// final report prints.
int32_t Searched_Reflections(int32_t available) {
  auto& s = PATTERN_SETTINGS;
  if (s.Num_Ref < 0)
    STOP_MESSAGE(" The number of reflections of the search, Num_Ref = " + std::to_string(s.Num_Ref) +
                     ", is no count: 0 (all of them) or a count from 1",
                 1);
  if (s.Num_Ref == 0 || s.Num_Ref > available) s.Num_Ref = available;
  return s.Num_Ref;
}

SA_Metric SA_Phase_Metric(int32_t pattern, int32_t phase) {
  SA_Metric m{};
  // Slots 6 to 11 in the order hh, kk, ll, kl, hl, hk, as the quadratic form in SETUP_SF_TABLES
  // reads them.
  for (int32_t k = 0; k < 6; ++k) m[static_cast<size_t>(k)] = PHASE_PATTERN_PARAMETERS.PHASE_PAR(phase, 6 + k, pattern);
  return m;
}

std::array<float, 3> SA_Scattering_Vector(int32_t pattern, int32_t j, int32_t phase) {
  std::array<float, 3> H{};
  if (PHASE_SETTINGS.SUPERSPACE_PHASE(phase)) {
    if (SSG_Scattering_Vector(pattern, j, phase, H) != nullptr) return H;
  }
  int32_t p = 0, code = 0, h = 0, k = 0, l = 0;
  Decode_IREFS(REFLECTION_ARRAYS.IREFS(j, pattern), p, code, h, k, l);
  H = {static_cast<float>(h), static_cast<float>(k), static_cast<float>(l)};
  const int32_t n = REFLECTION_ARRAYS.IHKL(j, pattern);
  // Adds propagation vector n when IHKL names one: (1, 0, 0) with vector (0.5, 0, 0) gives (1.5,
  // 0, 0). Superspace phases are left out.
  if (n >= 1 && n <= 24 && !PHASE_SETTINGS.SUPERSPACE_PHASE(phase))
    for (int32_t c = 0; c < 3; ++c) H[static_cast<size_t>(c)] += PHASE_SETTINGS.PVK(c + 1, n, phase);
  return H;
}

void SETUP_SF_TABLES(int32_t pattern, int32_t phase, int32_t a0, int32_t upper, int32_t lower, const SA_Metric& g) {
  const int32_t nat = PHASE_SETTINGS.Nat(phase);
  // Counted in 64 bits so that a large product is caught by the size test rather than wrapping
  // round to a small number.
  const int64_t rows = static_cast<int64_t>(nat) * std::max(upper - lower + 1, 0);
  const auto& table = POINT_ARRAYS.SF_TERMS;
  // An unallocated table has room 0, so a nonempty block stops here, before anything is written.
  const int64_t room = table.allocated() ? std::min<int64_t>(RUN_ARRAYS.MaxPOINT, table.ubound(1)) : 0;
  if (rows > room) {
    WRITE_MESSAGE_VALUES(" W A R N I N G: Number of atoms x Reflections too big!: NATM x NREF =", static_cast<int32_t>(std::min<int64_t>(rows, INT32_MAX)), 0.0f, 1);
    STOP_MESSAGE(" To overcome this problem increase MaxPOINT above NATM x NREF in brovenix.dim", 1);
    throw rt::Stop{Fatal_Stop_Status, "SETUP_SF_TABLES"};  // not reached: STOP_MESSAGE throws
  }
  auto& R = REFLECTION_ARRAYS;
  const auto& at = ATOM_ARRAYS;
  const int32_t nsc = PATTERN_SETTINGS.Nsc(pattern);
  const bool electrons = std::abs(PHASE_PATTERN_PARAMETERS.Jtyp(phase, pattern)) == 4;
  for (int32_t j = upper; j >= lower; --j) {
    const std::array<float, 3> H = SA_Scattering_Vector(pattern, j, phase);
    const float s2 = (g[0] * H[0] * H[0] + g[1] * H[1] * H[1] + g[2] * H[2] * H[2] + g[3] * H[1] * H[2] +
                      g[4] * H[0] * H[2] + g[5] * H[0] * H[1]) / 4.0f;
    const float lambda =
        PHASE_PATTERN_PARAMETERS.Jtyp(phase, pattern) == -1 ? R.REFS(j, 5, pattern) : PHASE_SETTINGS.Phase_Lambda(phase, pattern);
    if (PHASE_SETTINGS.Ext_Model(phase) != 0) R.FF(j, pattern) = R.FOBS(j, pattern);
    EXTINCTION_SX(pattern, j, phase, H, s2, lambda);
    for (int32_t i = 1; i <= nat; ++i) {
      const int32_t a = a0 + i;
      const int32_t row = (upper - j) * nat + i;
      const int32_t n = at.ATOM_SPECIES(a, 1, pattern);
      float f = 0.0f;
      if (n >= 1) {
        // A tabulated curve is looked for only with negative Nsc and species up to -Nsc; its value
        // is used as it stands, without the electron conversion.
        const bool curve = nsc < 0 && n <= -nsc && SCATT_TABLES.CURVE_NPTS(n, pattern) > 0;
        f = detail_sf::Species_Factor(n, pattern, s2);
        // Mott-Bethe for electrons, from the coefficient form only
        if (electrons && !curve) f = (SCATT_TABLES.SCATT_DATA(11, n, pattern) - f) * Mott_Bethe / s2;
      }
      // Written even when no species is set, so the row holds 0 and not a value of an earlier
      // block.
      POINT_ARRAYS.SF_TERMS(row, 1) = f;
      const int32_t m = at.ATOM_SPECIES(a, 2, pattern);
      if (m != 0) POINT_ARRAYS.SF_TERMS(row, 2) = detail_sf::J0_Factor(std::abs(m), pattern, s2);
    }
  }
  if (EXTINCTION_WARNING.flag) WRITE_MESSAGE(EXTINCTION_WARNING.text);
}

void ATOM_SF_TERM(int32_t pattern, int32_t upper, int32_t j, int32_t phase, int32_t nops, int32_t nat, int32_t a0,
                  int32_t cen, const std::array<float, 3>& H, float s2, float& value) {
  value = Fast_Sum(pattern, upper, j, phase, nops, nat, a0, cen, H, s2, false);
}

void MODES_SF_TERM(int32_t pattern, int32_t upper, int32_t j, int32_t phase, int32_t nops, int32_t nat, int32_t a0,
                   int32_t cen, const std::array<float, 3>& H, float s2, float& value) {
  // A nonzero flag reuses the positions already prepared, so changed amplitudes take effect only
  // after it is set back to 0.
  if (PHASE_SETTINGS.ModesApplied(phase) == 0) {
    // the search moves the amplitudes in their phase slots 97 + m of pattern 1
    auto& ps = PHASE_SETTINGS;
    // The limit keeps slot 97 + m inside the phase slots; amplitude 3 comes from slot 100.
    for (int32_t m = 1; m <= std::min(ps.N_amplitudes(phase), Max_Phase_Slots - 97); ++m)
      ps.Mode_Amplitude(m, phase) = PHASE_PATTERN_PARAMETERS.PHASE_PAR(phase, 97 + m, 1);
    Prepare_Mode_Positions(phase, nat, a0);
  }
  value = Fast_Sum(pattern, upper, j, phase, nops, nat, a0, cen, H, s2, true);
}

void WRITE_ATOM_ORBITS(int32_t phase, int32_t a0, int32_t unit) {
  const auto& at = ATOM_ARRAYS;
  const zorl::SPACE_GROUP_TYPE& group = PHASE_SETTINGS.PHASE_SPG(phase);
  std::vector<zorl::RealVec3> images;
  for (int32_t i = 1; i <= PHASE_SETTINGS.Nat(phase); ++i) {
    const int32_t a = a0 + i;
    zorl::RealVec3 x{};
    for (int32_t c = 1; c <= 3; ++c) x(c) = at.ATOM_PAR(a, c);
    int32_t count = 0;
    zorl::Point_Orbit(x, group, count, images);
    const std::string label =
        ANNEALING_TABLES.Orbit_Labels ? rt::fit(rt::fit(at.Typ(a), 4) + "  " + rt::fit(at.ATOM_LABEL(a), 6), 16)
                                      : std::string(16, ' ');
    for (int32_t k = 0; k < count && k < static_cast<int32_t>(images.size()); ++k) {
      const zorl::RealVec3& y = images[static_cast<size_t>(k)];
      rt::write(unit, "(3F14.8,10X,A)", static_cast<float>(y(1)), static_cast<float>(y(2)), static_cast<float>(y(3)), label);
    }
  }
  // One call uses up the flag; the caller sets it again for another labelled listing.
  ANNEALING_TABLES.Orbit_Labels = false;
}

}  // namespace brovenix
