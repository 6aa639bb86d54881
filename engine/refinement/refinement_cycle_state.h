// State of the least-squares cycle: the cycle scalars that the end of cycle
// and the output stage read, the condition number of the last inversion, and
// the per-end-of-cycle records of the shift rule (recorded flags, count of
// clipped parameters, report and final flags).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/array.h"

namespace brovenix {

// Parameter numbers that PAR_RECORDED flags at least; a dimension file that
// allows more parameters (MaxPARAM) widens it at the start of an end of
// cycle, so that every refined parameter records its value, sigma and shift.
constexpr int32_t Max_Recorded_Parameters = 1800;

struct REFINEMENT_CYCLE_STATE_Type {
  float Current_Chi2 = 0.0f;           // global chi-square of the cycle (Bragg contributions)
  float Initial_Chi2 = 0.0f;           // first global chi-square of the problem
  float Total_S2 = 0.0f;               // sum of W_PAT x Bragg residual sum over the powder patterns
  float Linear_Restraint_Sum = 0.0f;   // weighted sum of the linear restraints of the cycle
  float CONDITION_NUMBER = 0.0f;       // infinity-norm condition number of the last inverted matrix
  rt::Array<bool> PAR_RECORDED{rt::Bounds(1, Max_Recorded_Parameters)};
  int32_t N_OUT_LIMITS = 0;            // parameters clipped in this end of cycle (valid JPOUT entries)
  bool Report_Flag = false;            // the listing report of this end of cycle is written
  bool Final_Flag = false;             // last cycle or the call after convergence: summary and .rpa too
  // Working shift and sigma of the 1800 profile slots of the pattern and
  // phase being updated; filled by the profile update, read by its listings.
  rt::FixedArray<float, rt::Dim<1, 1800>> SLOT_SHIFT{};
  rt::FixedArray<float, rt::Dim<1, 1800>> SLOT_SIGMA{};
  // Working shift (row 1) and sigma (row 2) of the 80 slots of an atom or
  // the 400 global slots of a pattern, valid for one block only.
  rt::FixedArray<float, rt::Dim<1, 2>, rt::Dim<1, 400>> SHIFT_WORK{};
  // Refinement label of each pattern for the R-factor report: "L.S." or
  // "M.L." (maximum likelihood weights, Iwg 1).
  rt::FixedArray<std::string, rt::Dim<1, 80>> METHOD_LABEL{};
  // Listing factors x, y, z, B of the phase whose atoms are listed: 1, or
  // the cell length along a layering axis.
  std::array<float, 4> LISTING_FACTORS{1.0f, 1.0f, 1.0f, 1.0f};
  // Domain fractions of an integrated-intensity phase as last listed: the
  // fraction slots' values and sigmas with the last domain completed to 1.
  struct Domain_Fraction_Table {
    std::array<float, 24> value{};
    std::array<float, 24> sigma{};
  } DOMAIN_FRACTION_TABLE;
  // Multi-axial March-Dollase axes as last checked: sigma of r, r,
  // fraction, sigma of the fraction (the last fraction completed to 1).
  std::array<std::array<float, 4>, 8> MD_AXIS_TABLE{};
  // Working shift and sigma of the propagation vectors (component, vector)
  // of the phase being updated, and the phases whose vectors were already
  // moved in this end of cycle (a phase in several patterns moves them once).
  rt::FixedArray<float, rt::Dim<1, 3>, rt::Dim<1, 24>> KVEC_SHIFT{};
  rt::FixedArray<float, rt::Dim<1, 3>, rt::Dim<1, 24>> KVEC_SIGMA{};
  std::array<bool, 17> KVEC_MOVED{};
  // Atom slots already moved in this end of cycle (80 per atom, atoms in
  // store order). A slot covered by two blocks (the betas of a phase with
  // form-factor atoms) moves in the first and is only listed by the second,
  // so every refined quantity moves once per cycle.
  std::vector<std::array<bool, 80>> ATOM_SLOT_MOVED;
  // The last phase handled by the end of cycle has atoms (not profile matching).
  bool Last_Phase_Has_Atoms = false;

  void reset() { *this = REFINEMENT_CYCLE_STATE_Type{}; }
};
inline REFINEMENT_CYCLE_STATE_Type REFINEMENT_CYCLE_STATE;

}  // namespace brovenix
