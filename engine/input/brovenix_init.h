// BROVENIX_INIT: the defaults of every control-file variable before a control
// file is read (INIT_VALUES), and the phase initialisation (INIT_PHASE) that
// makes a phase's cell obey its crystal system and builds its metrics while
// the reader reads the phase's profile block.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "engine/run/job_names.h"
#include "runtime/array.h"

namespace brovenix {

struct BROVENIX_INIT_Type {
  // The work cell a, b, c, alpha, beta, gamma: filled by the reader before
  // INIT_PHASE, read back after it.
  rt::FArray<float, 6> Work_Cell{};
  // The cell of the last phase and pattern initialised.
  zorl::CELL_TYPE Current_Cell{};
  // Upper triangle of 1/d^2 = A h^2 + B k^2 + C l^2 + D hk + E hl + F kl:
  // (1,1) A, (2,2) B, (3,3) C, (1,2) D, (1,3) E, (2,3) F; the lower triangle
  // is not written.
  rt::FArray<float, 3, 3> Quadratic_Form{};
  // Per phase: its cell (PHASE_SETTINGS.PHASE_CELL) has been built for the
  // control file being read.
  rt::FixedArray<bool, Phase_Dim> Cell_Stored{};
  void reset() { *this = BROVENIX_INIT_Type{}; }
};
inline BROVENIX_INIT_Type BROVENIX_INIT;

// Every variable of the problem stores to zero, false or blank in place
// (allocated arrays keep their allocation), then the non-zero defaults. Left
// alone: the title, NPATT and the pattern flags, the job code and file names,
// Aut, Opt, the single-pattern layout flag, the codes-decoded flag and
// HIGHEST_CODE_NUMBER, the orbital rotation angle and axis, and the run
// dimensions and memory count of RUN_ARRAYS.
void INIT_VALUES();

// The reader clears the per-phase cell-stored flags when it starts reading a
// control file, so that each problem builds its phase cells again.
void Clear_Phase_Cell_Flags();

// Imposes the crystal system (the phase's Laue class) on the work cell and on
// the cell code words (phase-parameter slots 6 to 11) of the phase in the
// pattern, builds Current_Cell and Quadratic_Form, and stores the phase's
// cell on its first call for the phase.
void INIT_PHASE(int32_t phase, int32_t pattern);

// The relations of a crystal system on the cell (k = 1..6: a, b, c, alpha,
// beta, gamma): right_angle[k] fixes angle k at 90 with code 0; from[k] (not
// 0) gives element k the value and code of element from[k]; gamma_120 sets
// gamma to 120 (its code that of a). Laue class index 1..14; setting_choice
// names the monoclinic unique axis (first letter, the second after "-").
struct Cell_Ties {
  std::array<bool, 7> right_angle{};
  std::array<int32_t, 7> from{};
  bool gamma_120 = false;
};
Cell_Ties Laue_Cell_Ties(int32_t laue, std::string_view setting_choice);

// The reader's use of INIT_PHASE for a phase and pattern: slots 6 to 11 into
// the work cell, INIT_PHASE, the work cell into the pattern's cell parameters
// and the coefficients A, B, C, F, E, D into slots 6 to 11.
void Init_Phase_Cell_Slots(int32_t phase, int32_t pattern);

}  // namespace brovenix
