// REFLECTION_ARRAYS: indexed by reflection number within a pattern (1 to
// MaxREFLX), the last index being the pattern (1 to NPATT), except Code_ph
// (always 80 pattern columns) and Aux_Arr (no pattern index). Allocated by
// ALLOC_ARRAYS.
//
// Filled by the reflection generators, the data readers and the structure-factor routines. Read by
// the profile routines, the refinement cycle, the listing writer and the output writers.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/array.h"

namespace brovenix {

struct REFLECTION_ARRAYS_Type {
  rt::Array<bool, 2> SPEC_REF;
  rt::Array<int32_t, 2> IREFS;
  rt::Array<std::string, 2> extraSXinfo;  // 60 characters per reflection and pattern
  rt::Array<int32_t, 2> MLT;              // multiplicity
  rt::Array<int32_t, 2> ICOD;
  rt::Array<int32_t, 2> IHKL;
  rt::Array<int8_t, 2> Code_ph;           // MaxREFLX x 80
  rt::Array<float, 2> FF;
  rt::Array<float, 2> FHASEN;
  rt::Array<float, 2> HALFL;
  rt::Array<float, 2> HALFG;
  rt::Array<float, 2> GAM;
  rt::Array<float, 2> GGI;
  rt::Array<float, 2> CCI;
  rt::Array<float, 2> ALFI;
  rt::Array<float, 2> Aux_Arr;            // 4 x MaxREFLX
  rt::Array<float, 2> BETI;
  rt::Array<float, 2> SL_I;
  rt::Array<float, 2> DL_I;
  rt::Array<float, 2> ASFA;
  rt::Array<float, 2> BSFA;
  rt::Array<float, 2> FOBS;
  rt::Array<float, 2> SIGM;
  rt::Array<float, 2> CORR;               // correction factor (column "CORR" of the reflection list)
  // Magnetic part of the squared structure factor of phases that give a
  // nuclear and a magnetic part (included in FF); read by the agreement
  // factors, the reflection intensities and the listing's reflection table.
  rt::Array<float, 2> FMAG;
  rt::Array<float, 3> REFS;               // MaxREFLX x 6 x NPATT
  rt::Array<double, 3> Mhv;               // 3 x MaxREFLX x NPATT

  void reset() { *this = REFLECTION_ARRAYS_Type{}; }
};
inline REFLECTION_ARRAYS_Type REFLECTION_ARRAYS;

}  // namespace brovenix
