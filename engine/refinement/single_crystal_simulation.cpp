// Simulation of single-crystal intensities from the scattering-factor table
// of each phase's reflection block, phase kind by phase kind.
#include "engine/refinement/single_crystal_simulation.h"

#include <cmath>

#include "engine/annealing/annealing_cost.h"
#include "engine/annealing/annealing_tables.h"
#include "engine/input/data_input.h"
#include "engine/input/intensity_corrections.h"
#include "engine/integrated/integrated_intensities.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/structure_factors/flipping_ratio.h"
#include "engine/structure_factors/magnetic_structure_factors.h"
#include "engine/structure_factors/rigid_body.h"
#include "engine/structure_factors/superspace_structure_factor.h"
#include "runtime/text.h"

namespace brovenix {
namespace {

PHASE_SETTINGS_Type& PS() { return PHASE_SETTINGS; }
PHASE_PATTERN_PARAMETERS_Type& PP() { return PHASE_PATTERN_PARAMETERS; }
auto& RA = REFLECTION_ARRAYS;

// V and its magnetic part M of one reflection by the phase's Jbt; false for
// kinds that are not simulated (their FF stays as it was).
bool Simulated_Value(const Reflection_Call& c, char& letter, float& V, float& M, Domain_Intensities& domains) {
  V = M = 0.0f;
  domains = Domain_Intensities{};
  switch (PS().Jbt(c.f)) {
    case 0: ATOM_SF_TERM(c.n, c.upper, c.j, c.f, c.nsym, c.nat, c.a0, c.cen, c.H, c.s2, V); return true;
    case 4: RIGID_BODY_STRFAC_SA(c.n, c.j, c.f, c.nsym, c.nat, c.a0, c.cen, c.H, c.s2, V); return true;
    // the nuclear structure of a mode phase, for either sign
    case 6: case -6: MODES_SF_TERM(c.n, c.upper, c.j, c.f, c.nsym, c.nat, c.a0, c.cen, c.H, c.s2, V); return true;
    case 5: case -5: {
      Mag_SF_Options o;
      o.mode = letter;
      MAG_SF_CONICAL(c.n, c.j, c.f, c.nsym, c.nat, c.a0, c.cen, c.H, c.s2, M, o);
      V = M;
      return true;
    }
    case 7: case -7: {
      float nuc = 0.0f;
      SSG_STRFAC(c.n, c.j, c.f, c.nat, c.a0, c.cen, c.H, c.s2, nuc, M);
      V = nuc + M;
      return true;
    }
    case 1: case -1: M = V = Magnetic_Intensity(c, letter, true, true, false, &domains); return true;
    case 10: case -10: {
      if (PS().itypd(c.f, c.n) == 2) {
        F2_INTENSITY_SF(c.n, c.j, c.f, c.nsym, c.nat, c.a0, c.cen, c.H, c.s2, V);
        return true;
      }
      if (RA.IHKL(c.j, c.n) != 0) {
        M = V = Magnetic_Intensity(c, letter, true, true, false, &domains);
        return true;
      }
      float nuc = 0.0f;
      ATOM_SF_TERM(c.n, c.upper, c.j, c.f, c.nsym, c.nat, c.a0, c.cen, c.H, c.s2, nuc);
      // the domains as for kind 1, with their chirality partners; no
      // two-chirality mixture
      if (PS().MagMat(c.f) >= 1 && PS().Nvk(c.f) == 0) M = Magnetic_Intensity(c, letter, true, false, true, &domains);
      V = nuc + M;
      return true;
    }
    default: return false;
  }
}

bool Keeps_Magnetic_Part(int32_t jbt) {
  const int32_t a = std::abs(jbt);
  return a == 1 || a == 5 || a == 7 || a == 10;
}

}  // namespace

void SIMUL_SX_INTENSITIES(int32_t n) {
  const auto& s = PATTERN_SETTINGS;
  int32_t a0 = 0;
  for (int32_t q = 1; q <= RUN_ARRAYS.Nph; a0 += PS().Nat(q), ++q) {
    char letter = 'N';
    if (std::abs(PP().Irf(q, n)) != 4 && s.Cry != 4) continue;
    const Integrated_Block b = Integrated_Block_Of(n, q);
    if (b.last < b.first) continue;
    const SA_Metric g = SA_Phase_Metric(n, q);
    SETUP_SF_TABLES(n, q, a0, b.last, b.first, g);
    const float lambda = PS().Phase_Lambda(q, n);
    const bool flipping = std::abs(PS().Jbt(q)) == 10 && PS().itypd(q, n) == 2;
    for (int32_t j = b.last; j >= b.first; --j) {
      Reflection_Call c{n, b.last, j, q, PS().Nsym(q), PS().Nat(q), a0, PS().Cen(q), SA_Scattering_Vector(n, j, q), 0.0f};
      const auto& H = c.H;
      // s^2 from the metric, not from the reflection's stored sin(theta)/lambda
      c.s2 = 0.25f * (g[0] * H[0] * H[0] + g[1] * H[1] * H[1] + g[2] * H[2] * H[2] + g[3] * H[1] * H[2] +
                      g[4] * H[0] * H[2] + g[5] * H[0] * H[1]);
      float V = 0.0f, M = 0.0f;
      Domain_Intensities domains;
      if (!Simulated_Value(c, letter, V, M, domains)) continue;
      RA.FF(j, n) = V;
      if (Keeps_Magnetic_Part(PS().Jbt(q))) RA.FMAG(j, n) = M;
      // the magnetic-domain file gets the domain intensities of the first cycle
      if (domains.summed) Write_Domain_Line(n, H, M, domains.plus, domains.minus);
      if (!flipping) EXTINCTION_SX(n, j, q, H, c.s2, PP().Jtyp(q, n) == -1 ? RA.REFS(j, 5, n) : lambda);
    }
  }
  if (EXTINCTION_WARNING.flag) WRITE_MESSAGE(rt::trim(EXTINCTION_WARNING.text).substr(0, 120));
}

}  // namespace brovenix
