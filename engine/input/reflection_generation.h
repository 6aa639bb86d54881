// Reflections of the patterns: the packed reflection code IREFS, the
// generation of a phase's reflections in a pattern from its Laue symmetry
// (GEN_HKL_LAUE) or from its reflections file (GEN_REFL_POWDER) and the ordering of a pattern's rows by position
// (SORT_REFLECTIONS).
#pragma once

#include <cmath>
#include <cstdint>

namespace brovenix {

// IREFS of reflection (h, k, l), 3-bit code (the wavelength 1 or 2 of a powder
// reflection) and phase 1..16: l + 128 in bits 0-7, k + 128 in bits 8-15,
// h + 128 in bits 16-23, the code in bits 24-26, the phase in bits 27-30;
// phases 9 to 16 are stored as the negated word of phase - 8. False (word
// untouched) for an index outside -128..127, a code outside 0..7 or a phase
// outside 1..16: an index is never wrapped into another reflection.
bool Pack_Irefs(int32_t h, int32_t k, int32_t l, int32_t code, int32_t phase, int32_t& word);

// The statistics of integrated intensities sum the squares of each observed
// value and of the value over its sigma in single precision: an observation
// for which these overflow (an intensity of 1E30) would end the run with NaN
// R-factors, so its reader refuses it.
inline bool Observation_Squares_Fit(float value, float sigma) {
  const float w = sigma > 0.0f ? value / sigma : 0.0f;
  return std::isfinite(value * value) && std::isfinite(sigma * sigma) && std::isfinite(w * w);
}

// The fields of a packed word (phase c / 2^27 for c >= 0, 8 - c / 2^27 for c < 0).
void Unpack_Irefs(int32_t word, int32_t& h, int32_t& k, int32_t& l, int32_t& code, int32_t& phase);

// Orders rows of pattern n by increasing position REFS(., 2, n), keeping the
// order of equal positions, and permutes every per-reflection array of the
// pattern with them: phase_code 1000 takes the rows of all phases of the
// pattern, a phase number only that phase's rows (those after the rows of the
// phases before it). max_rows bounds the rows (MaxREFLX).
void SORT_REFLECTIONS(int32_t n, int32_t max_rows, int32_t phase_code);

// Generates the reflections of phase p in pattern n from the phase's Laue
// symmetry and cell between the pattern's limits into the pattern's rows after
// those of phases 1 .. p-1: IREFS, MLT, IHKL (0), REFS (1 FWHM, 2 position
// before the zero and displacement terms, 3 Lorentz-polarisation x absorption
// (the listing writer multiplies it by MLT afterwards), 4 d-spacing), the instrumental GGI and CCI, the phase's row
// count NREF_PHASE(p, n), SPEC_REF and ICOD of rows that are special
// reflections of the phase; then sorts them. Too many reflections stop the run
// with " Too many reflections ". Magnetic phases (Jbt 1, 5, 10, 15, a
// Shubnikov group) and phases with propagation vectors get the reflections
// H + k of each vector, IHKL the vector's number (or, in a Shubnikov group, the
// reflection's kind); superspace phases are handed to GEN_SSG_REFLECTIONS.
void GEN_HKL_LAUE(int32_t n, int32_t max_rows, int32_t p);

// Phase p is described by a Shubnikov group (Isy 2 with Jbt 10 or -10, and
// every symmetry-mode phase with magnetic modes, Jbt -6): IHKL of its rows is
// the reflection's kind, 0 nuclear only, 1 magnetic only, 2 both.
bool Shubnikov_Phase(int32_t p);

// The reflections of a single-crystal simulation (Cry 4) of phase p in
// pattern n: every independent reflection of the phase's Laue class that the
// wavelength of the simulation block reaches (sin(theta) <= 1, and d above the
// phase's dmin when it has one), ascending in sin(theta)/lambda, stored as
// READ_INTEGRATED stores read ones (code 1, sigma 1, no observation) from the
// top of the arrays after the earlier phases' blocks; NREF_SX their count.
// The data kind and wavelength of the block become the phase's. A magnetic
// phase (Jbt 1 or 5) has instead the independent H + k of each propagation
// vector (k = 0 without one), as GEN_HKL_LAUE finds them, IHKL the vector's
// number; a crystal-and-magnetic phase (Jbt 10 or 15) with propagation vectors
// has both sets. A superspace phase stops the run as not available.
void GEN_REFL_XTAL(int32_t n, int32_t max_rows, int32_t p);

// Reads the reflections of phase p for pattern n from its reflections file:
// the file the phase names for the pattern (on its block "Phase No.:" with the
// phase number in the file), else the file OPEN_JOB_FILES finds (a title line
// first). Then the number of reflections, with propagation vectors their
// count (columns 32-34) and one line per vector, then one line per
// reflection: h k l [ivk] Mult and, by Irf, nothing (1), the intensity or |F|
// (2) or the real and imaginary structure-factor parts (3). The rows inside
// the pattern's limits are filled as GEN_HKL_LAUE fills them; read values
// give FF (profile matching with Irf 2, Jbt +-3) or ASFA, BSFA (Irf 3), and
// the preferred-orientation correction CORR. The first unreadable line ends
// the list. Stops the run on a file that does not open, a missing phase
// block, a wrong propagation-vector count and too many reflections.
void GEN_REFL_POWDER(int32_t n, int32_t max_rows, int32_t p);

// The reflections of superspace phase p for pattern n: generated from its
// superspace group and modulation vectors (the satellites merged by symmetry,
// magnetic reflections cut at the phase's magnetic dmin), or, with read, taken
// from its reflections file (3+d indices, Mult, Mag_Kind, Harmonic, S and an
// intensity or |F| per line). They become the phase's superspace list; those
// inside the pattern's limits fill the pattern's rows as GEN_HKL_LAUE fills
// them, IHKL holding the position in the list, and are sorted by position.
// GEN_HKL_LAUE and GEN_REFL_POWDER hand superspace phases to it.
void GEN_SSG_REFLECTIONS(int32_t n, int32_t max_rows, int32_t p, bool read);

// Reads the integrated intensities (or flipping ratios) of phase p for
// pattern n: title, format line, then (after "!" comment lines) Lambda,
// Itypdata, iPow [polarp polarm UB_mat] and the three rows of UB when UB_mat
// is 1, with propagation vectors their count and one line per vector, then
// one line per observation, h k l [ivk] Gobs sigma code [y q], read free
// format or by the file's format line, up to the end, an unreadable line or
// 0 0 0. Observations go from the top of the arrays downward (phase 1
// highest, the first line at the highest slot): IREFS, IHKL, ICOD (domain
// code 0..24), IWW (the domain code of its lambda/2 harmonic: |code|; a
// negative code gives ICOD 0, a line observed only through the harmonic), FOBS, SIGM (F and sigma(F) become F^2 and sigma(F^2) for
// Itypdata 1), GAM = q, REFS row 1 = y for powder clusters, row 4 =
// sin(theta)/lambda; NREF_SX counts them. The header values go to
// Phase_Lambda, itypd, INT_DATA_KIND, ipow, the polarisations and UB; the
// sums over observed used reflections (Gobs >= RMub sigma, code not 0) to the
// single-crystal statistics (Nobserv, SumF2, SumF, SumF2w and their
// fundamental and satellite parts, MeanVariance as the mean variance) and,
// for flipping ratios, SUM_FLIP and SUM_W_FLIP2. Stops the run on a file that
// does not open or whose header cannot be read, a code outside -24..24, too
// many or no reflections.
void READ_INTEGRATED(int32_t n, int32_t p);

}  // namespace brovenix
