// The best configurations of a structure search (simulated annealing or the
// Monte Carlo search) and the files "<code><k>.so" that hold them as phase
// blocks of a control file.
//
//   the ranked list            -> SEARCH_SOLUTIONS.RF2_SOL(k), k = 1..10, ascending cost
//   parameter values of rank k -> REFINED_PARAMETER_ARRAYS.SOLUC(parameter, k)
#pragma once

#include <cstdint>

#include "runtime/array.h"

namespace brovenix {

struct SEARCH_SOLUTIONS_Type {
  // cost of the configuration of each rank (entry 1 the best); room for 10
  rt::FixedArray<float, rt::Dim<1, 10>> RF2_SOL;
  void reset() { *this = SEARCH_SOLUTIONS_Type{}; }
};
inline SEARCH_SOLUTIONS_Type SEARCH_SOLUTIONS;

// Writes "<code><k>.so" for k = min(Nsolu, 9) down to 1: the block of every
// phase with the atom values of configuration k (SOLUC column k). Leaves the
// atoms at configuration 1.
void WRITE_CONFIGS(int32_t pattern);

}  // namespace brovenix
