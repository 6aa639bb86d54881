// Main-window commands with logic of their own: the ZERO and DISP
// correction prompts, the displacement copy of the macro language and the
// sum of groups of repeated measurements.
#pragma once

namespace morvelan::tarvello {

// "ZERO correction" and "DISP correction" of the focused diffractogram.
void ZeroCorrectionCommand();
void DispCorrectionCommand();
// The displacement step with a given target and value: the target and its
// group, the range recomputed when displacement and step are both 0, the
// list window refilled.
void CopyDisplacement(int target, double displacement);

}  // namespace morvelan::tarvello
