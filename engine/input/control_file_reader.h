// The control-file reader: READ_PCR reads the control file open on unit 1
// into the engine's problem data (sizing the run-time arrays on the way).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace brovenix {

// Always returns; errors are left in Engine_Error_State or as collected
// messages of the line reader for the run driver to report.
// After the title, the comment lines and the optional NPATT line it sizes
// the problem's arrays through Size_Problem_Arrays (engine/run/run_arrays.h),
// then runs the initial-value set-up.
void READ_PCR();


// Parts of READ_PCR, in the order it calls them (for the block readers).
void READ_VARY_FIX(int32_t pattern);
void Read_Wavelength_Lines();
// The block of a Laue pattern (Uni 10), read in place of its wavelength line.
void READ_LAUE_BLOCK(int32_t pattern);
void Read_Background_Lines();
void Read_Scattering_Factor_Lines();
void Read_Instrument_Lines();
void Read_Phases_And_Closing_Blocks();

// The pairs of form-factor lines (seven values, then their seven codes, into
// slots 19 on) that an atom of a crystal and magnetic phase reads for its
// species (4 characters): five for a multipole expansion, three for an f
// orbital, two for any other.
int32_t Form_Factor_Line_Pairs(const std::string& species);

}  // namespace brovenix
