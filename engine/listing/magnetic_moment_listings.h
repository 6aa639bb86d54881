// The listings, after the last cycle, of the Fourier coefficients of the
// magnetic moments of a phase in the representation the control file did not
// use: crystallographic components of a phase given in spherical components
// (which also fills the phase's Mom_Cryst list) and spherical components of a
// phase given in crystallographic components.
#pragma once

#include <cstdint>

namespace brovenix {

void WRITE_MOM_FOURIER_CRYST(int32_t phase, int32_t atom_offset);
void WRITE_MOM_FOURIER_SPHER(int32_t phase, int32_t atom_offset);

}  // namespace brovenix
