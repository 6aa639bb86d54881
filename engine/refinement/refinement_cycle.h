// The least-squares refinement: ITER runs the cycles of one problem.
#pragma once

#include <cstdint>

namespace brovenix {

// The structure-viewer writer lies in the output stage, a layer above the
// cycle; the run driver hands it over before ITER so that the cycle can
// rewrite the viewer files in every cycle (Ls2 = 5). The writer gets the
// phase, the atoms of the phases before it, the open unit and the mode (0
// crystal, -10 crystal and magnetic, -1 magnetic alone, k >= 1 magnetic
// block appended to the file of phase k).
struct CYCLE_SERVICES_Type {
  using Viewer_Fn = void (*)(int32_t phase, int32_t atom_offset, int32_t unit, int32_t mode);
  Viewer_Fn Write_Viewer_File = nullptr;
};
inline CYCLE_SERVICES_Type CYCLE_SERVICES;

// The viewer files "<code><n>.bvw" of every phase for the current cycle.
void Write_Cycle_Viewer_Files();

// Runs at most NCY cycles of the problem with np refined parameters: per
// cycle the ordering of the contributing reflections, the background, the
// profile points with the normal equations, the global chi-square, the
// divergence test and the solution. stopped (0 on entry) becomes 1 when the
// refinement ends abnormally (divergence, singular diagonal); the output
// stage is then skipped.
void ITER(int32_t& stopped, int32_t np);

// The global chi-square of a cycle from the powder patterns' Bragg residual
// sums (SCOR_FACTOR); also sets the total weighted residual sum.
float Global_Chi2(int32_t cycle, int32_t end_code, int32_t np);

}  // namespace brovenix
