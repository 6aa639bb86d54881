// The best configurations of a structure search (simulated annealing or the
// Monte Carlo search) and the files "<code><k>.so" that hold them as phase
// blocks of a control file.
//
//   the ranked list            -> SEARCH_SOLUTIONS.RF2_SOL(k), k = 1..10, ascending cost
//   parameter values of rank k -> REFINED_PARAMETER_ARRAYS.SOLUC(parameter, k)
//   limited parameters         -> REFINED_PARAMETER_ARRAYS.NUMPAR(q) = 1, limits VLIM1/VLIM2
#pragma once

#include <cstdint>
#include <functional>

#include "runtime/array.h"

namespace brovenix {

// Ranks the searches start from (9.9999E+24 for the Monte Carlo search,
// 9.9999E+34 for annealing) and never filled lie at or above this mark.
inline constexpr float Unfilled_Rank = 9.0e24f;

struct SEARCH_SOLUTIONS_Type {
  // cost of the configuration of each rank (entry 1 the best); room for 10
  rt::FixedArray<float, rt::Dim<1, 10>> RF2_SOL;
  void reset() { *this = SEARCH_SOLUTIONS_Type{}; }
};
inline SEARCH_SOLUTIONS_Type SEARCH_SOLUTIONS;

// The places of a phase that a search visits, in scan order: the atoms of the
// phase (slots 1 to 80 each), then, unless atoms_only, the phase slots 1 to
// 1800 of the pattern and the populations of the phase's magnetic domains.
// Only places whose parameter is limited (NUMPAR = 1) are visited; the
// visitor gets the value, its parameter number and its multiplier.
using Search_Place_Visitor = std::function<void(float& value, int32_t number, float multiplier)>;
void Visit_Limited_Places(int32_t pattern, int32_t phase, bool atoms_only, const Search_Place_Visitor& visit);

// Sets the limited parameters of a phase: the first place of parameter q
// takes first_value(q) and every later place of q moves by its multiplier
// times that shift (new - old of the first place).
void Set_Limited_Parameters(int32_t pattern, int32_t phase, bool atoms_only,
                            const std::function<float(int32_t number)>& first_value);

// The value at the first place of each limited parameter of the phase into
// SOLUC(., rank).
void Store_Limited_Parameters(int32_t pattern, int32_t phase, int32_t rank);

// Writes "<code><k>.so" for k = min(Nsolu, 9) down to 1: the block of every
// phase with the atom values of configuration k (SOLUC column k). Leaves the
// atoms at configuration 1. Ranks never filled (RF2_SOL at or above
// Unfilled_Rank) get no file and do not touch the model.
void WRITE_CONFIGS(int32_t pattern);

}  // namespace brovenix
