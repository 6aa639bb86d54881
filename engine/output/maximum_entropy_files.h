// The two input files of the maximum-entropy program for a phase of a
// pattern: the data set "<code>_dys_<nn>.mem" (cell, symmetry, total
// scattering, the number of reflections and the column head; the caller
// appends the reflection lines and closes the unit) and the condition file
// "<code>_dys_<nn>.prf"; and the cell content by species.
#pragma once

#include <cstdint>
#include <string>

namespace brovenix {

// Opens "<code>_dys_<nn>.mem" on a free unit, writes its header and returns
// the unit, still open. No free unit: a message, no file, unit -1.
void WRITE_MEM_FILE(int32_t phase, int32_t pattern, int32_t& unit);

// Writes the condition file "<code>_dys_<nn>.prf" whole. No free unit: a
// message and no file.
void WRITE_MEM_PRF(int32_t phase, int32_t pattern);

// Positive and negative totals of the forward scattering of the phase's atoms
// in the cell; when text is given it receives the cell content by species
// ("  Fe8  O8").
void CELL_SCATTERING_CONTENT(int32_t phase, int32_t pattern, float& positive, float& negative,
                             std::string* text = nullptr);

// Time-of-flight Lorentz factor 0.5 C d^4 y(x); 0.5 C d^4 when the pattern
// has neither a table nor a polynomial curve.
float TOF_LORENTZ_FACTOR(int32_t pattern, float d, float x);

// "<code>_dys_<nn>" of a phase.
std::string Mem_Base_Name(int32_t phase);

}  // namespace brovenix
