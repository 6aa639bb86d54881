// Structure views of the annealing run: the current model of a symmetry-mode
// phase as the viewer file "simann.zuv", and one frame of a magnetic phase
// in the structure-frames file <code>.snl.
#pragma once

#include <cstdint>

namespace brovenix {

// The current model of a symmetry-mode phase (Jbt +-6) on the open unit
// (the caller opens and closes "simann.zuv"): title, group, cell, box, one
// line per atom at its mode-displaced position with its colour, then the
// BOND, CONN and POLY instructions of the atoms' texts.
void WRITE_SA_STRUCTURE(int32_t phase, int32_t unit);

// One frame of a magnetic phase (Jbt +-1, +-5, +-10) on the open unit:
// the operator header on the first call for the phase, then every distinct
// image of each magnetic atom with the real and imaginary parts of its
// moment and its phase. a0: the atoms of the phases before.
void WRITE_SA_MAG_FRAME(int32_t phase, int32_t a0, int32_t unit);

struct ANNEALING_VIEWS_Type {
  bool Header_Written[17] = {};  // per phase (1..16)
  int32_t Operator_Count[17] = {};  // L of each phase's header
  void reset() { *this = ANNEALING_VIEWS_Type{}; }
};
inline ANNEALING_VIEWS_Type ANNEALING_VIEWS;

}  // namespace brovenix
