// The spin-density map of a magnetic phase with flipping-ratio data: its
// calculated magnetic structure factors (unique reflections up to
// sin(theta)/lambda = 1) synthesised on a grid of 64 or 128 points per axis
// (the step 0.2 A, or the cell over the NN_GRID counts of the phase's command
// lines), written as "<code>_dens.pgrid" with the list "<code>_dens.fou" and
// the trace "do_fft_Brovenix.inf".
#pragma once

#include <cstdint>

namespace brovenix {

// Pattern p, phase n whose atoms follow the first `offset` atoms, nat atoms.
void GEN_FOURIER_DENSITY(int32_t p, int32_t n, int32_t offset, int32_t nat);

}  // namespace brovenix
