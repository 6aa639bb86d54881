#include "engine/refinement/integrated_cycle.h"

#include <array>
#include <cstdlib>
#include <exception>

#include <omp.h>

#include "engine/refinement/single_crystal_simulation.h"
#include "engine/integrated/integrated_intensities.h"
#include "engine/integrated/integrated_statistics.h"
#include "engine/integrated/laue_intensities.h"
#include "engine/integrated/laue_reflections.h"
#include "engine/profiles/team_places.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"

namespace brovenix {

void Integrated_Data_Of_Cycle(int32_t np) {
  const auto& s = PATTERN_SETTINGS;
  for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p) {
    if (s.Pattern_Flag(p) == 0) continue;
    if (s.Cry == 4) {
      if (PHASE_SETTINGS.INT_DATA_KIND(1, p) == 2) {
        WRITE_MESSAGE(" Simulation of flipping ratios");
        std::array<float, 16> ratio{};
        SIMUL_FLIPPING_RATIOS(p, ratio);
      } else {
        WRITE_MESSAGE(" Simulation of single crystal intensities");
        SIMUL_SX_INTENSITIES(p);
      }
      continue;
    }
    if (s.Single_Pattern_Layout)
      WRITE_MESSAGE(" Calculation of Integrated intensities/Flipping ratios + Normal Matrix & vector...");
    if (s.Uni(p) == 10) {
      if (RUN_ARRAYS.Domains_Present) {
        // Monochromatic raw intensities of a crystal with domains: one scale
        // times the domain fractions (the last one dependent), the extinction
        // of each observation and, with a lambda/2 fraction, the harmonic
        // 2H of each included observation in its own domain, as for twinned
        // integrated data.
        CALC_INTEGRATED_INT_B(p, np);
      } else {
        SX_LAUE_INTENSITIES(p, np);
      }
    } else if (RUN_ARRAYS.Domains_Present) {
      CALC_INTEGRATED_INT_B(p, np);
    } else {
      CALC_INTEGRATED_INT(p, np);
    }
  }
}

namespace {

float Chi2_Of_Pattern(int32_t p, int32_t cycle, bool recompute) {
  const auto& s = PATTERN_SETTINGS;
  const auto& q = PHASE_PATTERN_PARAMETERS;
  float chi2 = 0.0f;
  for (int32_t ph = 1; ph <= RUN_ARRAYS.Nph; ++ph) {
    if (q.Phase_Contribution(ph, p) != 1) continue;
    if (recompute) {
      if (s.Uni(p) == 10) WRITE_SX_REFLECTIONS(p, ph, 2, cycle);
      else WRITE_REFLECTIONS(p, ph, 2, cycle);
    }
    if (std::abs(q.Irf(ph, p)) == 4) chi2 += s.W_PAT(p) * PHASE_SETTINGS.Chi2_Intens(ph, p);
  }
  return chi2;
}

}  // namespace

float Integrated_Chi2_Of_Pattern_Beside_Team(int32_t p, int32_t cycle, bool recompute,
                                             const std::function<void(int32_t, int32_t)>& beside) {
  // The statistics on the calling thread, beside on every other thread of
  // the cycle's team (else after them); a stop in the statistics is thrown
  // once both are done. The region takes the whole team: a smaller team
  // makes the OpenMP runtime end the threads left over, and the next region
  // of the cycle started them all again (some milliseconds a cycle, more
  // than the thpp cycle's reflections took). The statistics' own tasks go
  // to the threads of beside as they come free.
  // The members take their places by who they are (the statistics to the
  // thread that met the region), never two the same whatever numbers the
  // run time gives; a member the team's count leaves out does nothing.
  float chi2 = 0.0f;
  std::exception_ptr stopped;
  Team_Places places;
#pragma omp parallel if (omp_get_max_threads() >= 2)
  if (const int32_t team = omp_get_num_threads(), me = places.Take(); me < team) {
    if (me == 0) {
      try {
        chi2 = Chi2_Of_Pattern(p, cycle, recompute);
      } catch (...) {
        stopped = std::current_exception();
      }
    }
    if (team == 1) beside(0, 1);
    else if (me >= 1) beside(me - 1, team - 1);
  }
  if (stopped) std::rethrow_exception(stopped);
  return chi2;
}

float Integrated_Chi2_Of_Pattern(int32_t p, int32_t cycle, bool recompute, const std::function<void()>& beside) {
  if (!beside) return Chi2_Of_Pattern(p, cycle, recompute);
  return Integrated_Chi2_Of_Pattern_Beside_Team(p, cycle, recompute, [&beside](int32_t member, int32_t) {
    if (member == 0) beside();
  });
}

}  // namespace brovenix
