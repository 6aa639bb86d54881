// The integrated-intensity patterns in a least-squares cycle: their
// calculated intensities with their share of the normal equations, and their
// share of the global chi-square.
#pragma once

#include <cstdint>
#include <functional>

namespace brovenix {

// Every refined pattern's integrated data of this cycle: the simulation of
// Cry 4, or the intensities and normal equations of the pattern.
void Integrated_Data_Of_Cycle(int32_t np);

// W_PAT(p) times the intensity chi-square of every integrated-intensity
// phase of pattern p; with recompute the statistics of each contributing
// phase are formed anew (once per cycle), else the stored ones are used.
// beside, when given, runs on a second thread meanwhile (the cycle inverts
// its normal equations ahead there); it may not throw.
float Integrated_Chi2_Of_Pattern(int32_t p, int32_t cycle, bool recompute, const std::function<void()>& beside = {});

// The same with beside run on every other thread of the cycle's team, as
// beside(member, members) (on one thread, member 0 of 1, when the team has
// no other); it may not throw.
float Integrated_Chi2_Of_Pattern_Beside_Team(int32_t p, int32_t cycle, bool recompute,
                                             const std::function<void(int32_t member, int32_t members)>& beside);

}  // namespace brovenix
