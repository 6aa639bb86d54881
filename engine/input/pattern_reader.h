// The data-file reader of a powder pattern: READ_PATTERN reads the pattern's
// data file (opened by the job-file opener on unit 4) by its instrument code
// Ins and its extension into the point arrays, and sets the pattern's range,
// step, point count, constant-step flag, largest intensity, sample
// temperature and run number. The layouts read are described in README.md
// ("Data files the engine reads").
#pragma once

#include <cstdint>

namespace brovenix {

constexpr int32_t Data_File_Unit = 4;

// Reads the data file of pattern (1 to NPATT) into TXV, Y and VAR and sets
// NPTS, Thmin, Step, Thmax, CONSTANT_STEP (1 when the abscissae are equally
// spaced), Ymax and, where the layout carries them, TSample and Numor.
// Intensities are multiplied by Cnorm when it is positive; VAR is the square
// of the file's sigma where the file gives a positive one, else max(Y, 1)
// (both scaled with the intensities), so no variance is 0 or negative. With
// Ste above 1 every Ste consecutive points are averaged into one.
// Every failure (no file, a damaged or unknown layout, more points than
// MaxPOINT, abscissae that do not increase) ends the run through
// STOP_MESSAGE with a message naming the file; nothing is written beyond
// MaxPOINT points.
void READ_PATTERN(int32_t pattern);

}  // namespace brovenix
