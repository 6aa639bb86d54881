// The profile-points file (".spr") of a simulated-annealing run: the points of
// the observed pattern with their contributing reflections and coefficients,
// read into POINT_ARRAYS (PROFILE_POINTS, NPROFILE_POINTS) and the set below.
#pragma once

#include <cstdint>
#include <vector>

namespace brovenix {

// The profile-points set beside the points: the reflections the file
// announces, the sum of the observed intensities and the mean variance of
// the points held (0 when none is held), and one value per reflection (at
// most one per character of the file, see the reading).
struct PROFILE_POINTS_SET_Type {
  int32_t N_spr_refl = 0;
  float Sum_Yobs = 0.0f;
  float Mean_Var = 0.0f;
  std::vector<float> Refl_Values;
  void reset() { *this = PROFILE_POINTS_SET_Type{}; }
};
inline PROFILE_POINTS_SET_Type PROFILE_POINTS_SET;

// Reads the profile-points file of the pattern. A file that cannot be opened,
// a count beyond MaxPOINT and a line that cannot be read (named with the file)
// are status 100 of the line reader with its message; the end of the file
// before the announced count keeps the points read and says so.
void READ_PROFILE_POINTS(int32_t pattern);

}  // namespace brovenix
