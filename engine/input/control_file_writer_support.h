// Short names the control-file writer's files share for the stores they
// write from and for writing one whole line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/run/atom_arrays.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "runtime/units.h"

namespace brovenix::pcr_writer {

inline PHASE_SETTINGS_Type& P() { return PHASE_SETTINGS; }
inline PHASE_PATTERN_PARAMETERS_Type& PP() { return PHASE_PATTERN_PARAMETERS; }
inline PATTERN_SETTINGS_Type& S() { return PATTERN_SETTINGS; }
inline void line(int32_t unit, const std::string& text) { rt::write_line(unit, text); }
// Value slots first to last of an atom, or their codes.
inline std::vector<float> atom_slots(int32_t atom, int32_t first, int32_t last, bool codes) {
  std::vector<float> out;
  for (int32_t s = first; s <= last; ++s) out.push_back(codes ? ATOM_ARRAYS.ATOM_CODE(atom, s) : ATOM_ARRAYS.ATOM_PAR(atom, s));
  return out;
}

}  // namespace brovenix::pcr_writer
