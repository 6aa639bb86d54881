// The listings of the magnetic moments of each phase after the run, in the
// representation the control file did not use. Phases without magnetic
// moments (crystal structures, profile matching, symmetry modes) list
// nothing; the listings of magnetic phases are not built yet.
#include <cstdlib>

#include "engine/output/output_driver.h"
#include "engine/run/messages.h"
#include "engine/run/phase_settings.h"

namespace brovenix {

namespace {

bool without_moments(int32_t phase) {
  const int32_t jbt = PHASE_SETTINGS.Jbt(phase);
  return jbt == 0 || std::abs(jbt) == 2 || std::abs(jbt) == 3 || std::abs(jbt) == 6;
}

}  // namespace

void WRITE_MOM_FOURIER_CRYST(int32_t phase, int32_t atom_offset) {
  (void)atom_offset;
  if (without_moments(phase)) return;
  Stop_Step_Not_Available("The crystallographic listing of magnetic moments (WRITE_MOM_FOURIER_CRYST)");
}

void WRITE_MOM_FOURIER_SPHER(int32_t phase, int32_t atom_offset) {
  (void)atom_offset;
  if (without_moments(phase)) return;
  Stop_Step_Not_Available("The spherical listing of magnetic moments (WRITE_MOM_FOURIER_SPHER)");
}

}  // namespace brovenix
