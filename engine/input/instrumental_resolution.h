// The instrumental-resolution file of a pattern (unit 13, the name in
// JOB_NAMES.IRF_FILE): its reader, its listing and the per-reflection
// instrumental widths and look-up list values taken from it. The settings it
// fills live in PATTERN_SETTINGS (IRF_PARAMS, the list flags, IRF_LIST, the
// given-flags of the wavelengths, Cthm and Rpolarz).
//
// Resolution kinds (the pattern's Res):
//   1  constant wavelength or energy dispersive, widths by formula:
//      HG^2 = U t^2 + V t + W + IG / c^2, HL = X t + Y / c + Z
//      (t = tan theta, c = cos theta; energy dispersive: t = E, c = 1)
//   2  the same geometries, widths from the look-up list LIST_TTH_HG2_HL
//      (2theta or energy, HG^2, HL), interpolated linearly and clamped
//   3, 4  not defined: refused
//   5  time of flight, back-to-back exponentials: SIGMA, GAMMA, ALFBE or the
//      list LIST_SIG_GAM_ALF_BET_SHIFT; the bank angle TWOTH goes to the
//      pattern's slot 9
//   6  time of flight, two channels (epithermal and thermal): as 5 plus D2TOT
//      (Zerot, Dtt1t, Dtt2t, x-cross, Width) and ALFBT
//   7  time of flight as 5, the bank angle kept from the data file
#pragma once

#include <cstdint>

namespace brovenix {

// Reads the resolution file of the pattern into its settings. A pattern
// above 80, a file that cannot be opened or read, a kind that does not fit
// the pattern or a line that cannot be read set Engine_Error_State (the
// control-file reader returns and the run driver ends the run with it).
void READ_IRF(int32_t pattern);

// Writes to the listing (unit 7) the resolution read for the pattern.
void WRITE_RESOLUTION(int32_t pattern);

// Instrumental contributions of reflection row of the pattern: GGI (Gaussian
// variance), CCI (Lorentzian width) and, from a look-up list, ALFI, BETI and
// SL_I. Constant wavelength: position 2theta, tan2 = tan^2 theta, tan = tan
// theta, cos = cos theta; energy dispersive: position E, cos 1; time of
// flight: position d, tan2 d^2, tan d (formula kinds leave the row's values 0:
// the profile adds IRF_PARAMS itself). c: the wavelength component.
void IRF_WIDTHS(int32_t pattern, int32_t c, int32_t row, float position, float tan2, float tan, float cos);

// The look-up list of the pattern at abscissa x (d-spacing for time of flight,
// else 2theta or energy), linear between the entries that enclose x and the
// first or last entry outside the list, into the row's GGI and CCI and, when
// the list gives them, ALFI, BETI and SL_I.
void IRF_TABLE_INTERP(int32_t pattern, int32_t row, float x);

}  // namespace brovenix
