// REFINED_PARAMETER_ARRAYS: the run-time arrays indexed by refined-parameter
// number (1 to MaxPARAM), allocated by ALLOC_ARRAYS (run_arrays.h).
//
// Filled by the control-file reader (names, limits), the code handling, the refinement cycle and
// the search drivers. Read by the refinement cycle, the listing writer, the output writers and the
// control-file writer.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/array.h"

namespace brovenix {

struct REFINED_PARAMETER_ARRAYS_Type {
  rt::Array<std::string> NAMPAR;  // printable name of each parameter (50 characters)
  rt::Array<int32_t> ILI;
  rt::Array<int32_t> NUMPAR;
  rt::Array<int32_t> JPOUT;       // parameters carried to a limit: -n lower, +n upper, in the order met
  rt::Array<int32_t> IANA;        // 1 for a parameter that a shift carried to one of its limits
  rt::Array<float> SHF;           // shift of the current cycle after the limits
  rt::Array<float> VLIM1;         // lower limit
  rt::Array<float> VLIM2;         // upper limit
  rt::Array<bool> VL_Ch;
  rt::Array<float> DERIV;
  rt::Array<float> VX;
  rt::Array<float> DVX;
  rt::Array<float> VALX;          // 0..MaxPARAM
  rt::Array<float> SVALX;         // 0..MaxPARAM: standard deviation of each parameter
  rt::Array<float, 2> RJAC;       // MaxPARAM x MaxPARAM matrix of the least-squares cycle
  rt::Array<float, 2> SOLUC;      // MaxPARAM x 10: parameter values of up to 10 stored search solutions
  // The limits list of the control file, one entry per limit line (1:Nre),
  // apart from the cycle's arrays indexed by parameter so that the cycle never
  // overwrites them: the annealing step (magnitude), the boundary condition,
  // and 1.0 when the step was given negative. Allocated by the control-file
  // reader; the writer and the cycle read them.
  rt::Array<float> LIM_DVX;
  rt::Array<int32_t> LIM_JPOUT;
  rt::Array<float> LIM_VX;

  void reset() { *this = REFINED_PARAMETER_ARRAYS_Type{}; }
};
inline REFINED_PARAMETER_ARRAYS_Type REFINED_PARAMETER_ARRAYS;

// Stored solutions of a structure search (columns of SOLUC).
constexpr int32_t Max_Stored_Solutions = 10;

}  // namespace brovenix
