// The teams of the cycle and of the engine's regions (see cw_pattern_profile.h).
#include <algorithm>
#include <cmath>

#include <omp.h>

#include "engine/profiles/cw_pattern_profile.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/run_arrays.h"

namespace brovenix {

// A work estimate that is infinite or not a number counts as zero, so it cannot reach the sizing
// as a huge load.
int32_t Team_For_Work(double work, int32_t asked) {
  return rt::Team_Size(std::isfinite(work) ? work : 0.0, Point_Work_Per_Thread, asked, asked);
}

int32_t Region_Team(double work, int64_t pieces) {
  const int32_t asked = omp_get_max_threads();
  if (omp_in_parallel() || asked < 2) return 1;
  // When the team does not follow the load, the pieces alone set its size: 3 pieces with 8 threads
  // give 3, and 0 pieces still give 1.
  if (!PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD) return static_cast<int32_t>(std::clamp<int64_t>(pieces, 1, asked));
  return rt::Region_Team(work, Point_Work_Per_Thread, pieces);
}

// The team only grows here, up to CYCLE_TEAM_LIMIT; a CYCLE_TEAM of 0 leaves everything as it is.
void Grow_Cycle_Team() {
  auto& st = PROFILE_LOOP_STATE;
  if (st.CYCLE_TEAM == 0 || st.CYCLE_TEAM_LIMIT <= st.CYCLE_TEAM) return;
  const int32_t size = Team_For_Work(st.POINT_WORK, st.CYCLE_TEAM_LIMIT);
  if (size <= st.CYCLE_TEAM) return;
  omp_set_num_threads(size);
  st.CYCLE_TEAM = size;
  rt::Hold_Team(size);
}

// A positive stored POINT_WORK is returned as it stands; otherwise the work is summed over the
// patterns, where those shorter than two chunks add nothing.
double Cycle_Point_Work() {
  if (PROFILE_LOOP_STATE.POINT_WORK > 0.0) return PROFILE_LOOP_STATE.POINT_WORK;
  const double per_point = Point_Matrix_Work(std::max(RUN_ARRAYS.N_Refined, 0));
  double work = 0.0;
  for (int32_t p = 1; p <= std::min(RUN_ARRAYS.NPATT, Max_Patterns); ++p)
    if (const int32_t npts = PATTERN_SETTINGS.NPTS(p); npts >= 2 * Point_Chunk_Points)
      work += static_cast<double>(npts) * per_point;
  return work;
}

}  // namespace brovenix
