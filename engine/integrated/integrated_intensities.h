// Calculated integrated intensities and flipping ratios of single-crystal and
// integrated-intensity patterns: the value of one reflection by phase kind,
// the pattern's contribution to the normal equations, and the trial
// calculation without derivatives.
//
// Names of this subsystem and where they live:
//   phase parameter slots (value, number, multiplier) -> PHASE_PATTERN_PARAMETERS
//     PHASE_PAR, PHASE_PAR_NUM, PHASE_PAR_MULT (phase, slot, pattern)
//   reflections of a phase in a pattern              -> NREF_SX(phase, pattern), the count
//                                                       the integrated-data reader stores
//   current cycle                                    -> RUN_ARRAYS.Current_Cycle
//   data kind / powder kind of integrated data       -> PHASE_SETTINGS.itypd, ipow
//   mean variance, last chi-square of the intensities -> PHASE_SETTINGS.MeanVariance, Chi2_Intens
//   negative-acceptance flag                         -> PATTERN_SETTINGS.SA_PROFILE_FLAG
//   seeds of the random generator                    -> PATTERN_SETTINGS.Seed (eight slots)
//   job kind (4: simulation)                         -> PATTERN_SETTINGS.Cry
//   magnetic part of a reflection                    -> REFLECTION_ARRAYS.FMAG (never the
//                                                       profile points of BK)
#pragma once

#include <array>
#include <vector>
#include <cstdint>
#include <functional>

#include "engine/input/input_value_ranges.h"
#include "engine/run/run_arrays.h"
#include "engine/structure_factors/magnetic_structure_factor.h"
#include "engine/structure_factors/magnetic_structure_factors.h"

namespace brovenix {

// Slot of the multiplier (scale factor, domain multiplier or twin fraction)
// of each absolute domain code 0..24; slot 35, the lambda/2 fraction, is not
// among them. Entry k + 1 is the slot of twin fraction k.
inline constexpr std::array<int32_t, 25> SCALE_SLOT_TABLE = {1,  1,  2,  3,  4,  5,  12, 20, 21, 22, 23, 24, 25,
                                                             26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};
// Lambda_Half_Slot (35) and Chiral_Fraction_Slot (39) are the control-file
// reader's (input_value_ranges.h).

// Slot of a domain code; a code outside 0..24 stops the run.
int32_t Scale_Slot_Of_Code(int32_t code);

// Rows of phase f's integrated-intensity block in pattern n: S(f) counts the
// reflections of phases 1..f; the block is max(MaxREFLX - S(f), 0) + 1 ..
// MaxREFLX - S(f - 1). first > last for an empty block.
struct Integrated_Block {
  int32_t first = 1, last = 0;
};
int32_t Integrated_Reflections_Before(int32_t n, int32_t f);  // S(f)
Integrated_Block Integrated_Block_Of(int32_t n, int32_t f);
// The phase whose structure, scale and extinction the raw single-crystal
// observation of slot r in the block of phase l takes: l, or in a pattern
// shared by several phases (Multiphase) the phase the observation names (0
// when it names none of the run); a simulation (Cry 4), which generates each
// phase's reflections in its block, always l.
int32_t Laue_Observation_Phase(int32_t p, int32_t r, int32_t l);
// The phase takes part in the integrated-intensity calculation of pattern n.
bool Integrated_Phase(int32_t n, int32_t f);
// Phase f has a lambda/2 fraction in pattern n: refined, or above 1e-4.
bool Has_Lambda_Half(int32_t n, int32_t f);
// Domain code of the lambda/2 harmonic of reflection r (IWW; for raw
// single-crystal intensities, Uni 10, the observation's own code); a
// reflection row beyond the codes stops the run.
int32_t Harmonic_Code(int32_t r, int32_t n);
// The observation of slot r in the block of phase f adds a lambda/2 harmonic
// (its phase has a lambda/2 fraction and the harmonic a domain code); the
// harmonics of the phases before f in pattern n, whose rows lie above f's
// (row MaxREFLX - all reflections - before - i holds f's i-th).
bool Takes_Harmonic(int32_t n, int32_t r, int32_t f);
int32_t Harmonics_Before(int32_t n, int32_t f);

// The phase's magnetic-domain set (1..3) when it has at least one domain,
// else 0; the matrix of domain i of a set by columns, and its translation.
int32_t Domain_Set(int32_t f);
std::array<int32_t, 9> Domain_Matrix(int32_t set, int32_t i);
std::array<float, 3> Domain_Translation(int32_t set, int32_t i);

// Value of one reflection of an integrated-intensity phase by its Jbt.
// Derivatives go into DERIV through the services; the caller zeroes DERIV.
void CALC_REFL_INTENSITY(int32_t n, int32_t r, int32_t f, int32_t nsym, int32_t nat, int32_t a0, int32_t cen,
                         const std::array<int32_t, 3>& hkl, const std::array<float, 3>& H, float s2, float& value);

// The multiplier the calculation of pattern n gives an observation of domain
// code `code` (> 0) of phase f: with domains in the run, the phase's scale
// times the fraction of the code (the last domain's dependent), else the slot
// of the code. The listings take it, so they show what was refined.
float Observation_Multiplier(int32_t n, int32_t f, int32_t code);

// The variance of an observation that closes a group (observed gobs, group
// sum gcalc) of phase f in pattern n by the pattern's weighting scheme: Iwg 1
// the mean variance of the phase, 2 sigma^2 + modified x P^2 with P = (gobs +
// 2 gcalc)/3, 3 the SHELX-like scheme (q its factor of sin(theta)/lambda =
// stl), any other sigma^2; times the phase's last intensity chi-square when
// RMuc > 0.9 and that exceeds 0.1. q is 1 except in scheme 3.
double Integrated_Variance(int32_t n, int32_t f, double gobs, double gcalc, double sigma, double stl, double modified,
                           double& q);

// The variance of the weighting formula (Iwg 3) of record w for an
// observation gobs of calculated value gcalc, variance sigma2 and
// sin(theta)/lambda stl: sigma2 + d + e stl + (a P)^2 + b P with
// P = f max(0, gobs) + (1 - f) gcalc, and its factor q of stl (1 unless
// |c| > 1e-4). A negative observation enters P as zero: with b > 0 it would
// otherwise drive the variance below zero.
double Weighting_Formula_Variance(const WGHT_Record& w, double gobs, double gcalc, double sigma2, double stl, double& q);

// Negative observations of phase f in pattern n are members of overlap
// groups (closed by the next non-negative one of the walk): powder and
// twinned-crystal data (iPow not 0) and raw single-crystal intensities (Uni
// 10). Single-crystal F^2 (iPow 0) forms no groups: a negative F^2 there is
// one observation on its own.
bool Groups_Negative_Observations(int32_t n, int32_t f);
// How one observation of phase f in pattern n enters the fit; the normal
// equations and the agreement statistics both ask this, so that they see the
// same set. has_value: the observation has a calculated value (a code other
// than 0, or a lambda/2 harmonic in the normal equations).
enum class Observation_Use { Member, Used, Unused };
Observation_Use Integrated_Observation_Use(int32_t n, int32_t f, float gobs, float sigma, bool has_value);

// Reflections of a stretch the team computes while the walk takes the one
// before; 0 sizes them to the pattern (a test sets a few, to make many
// stretches of a small pattern).
inline int32_t INTEGRATED_STRETCH = 0;

// The pattern's integrated intensities into FF/CORR and the normal equations:
// domain multipliers per code, and one scale times twin fractions.
void CALC_INTEGRATED_INT(int32_t n, int32_t npar);
void CALC_INTEGRATED_INT_B(int32_t n, int32_t npar);

// Trial calculation without derivatives: ratio(f) = sum of used observations /
// sum of their calculated values for every processed phase (16 entries).
void SIMUL_FLIPPING_RATIOS(int32_t n, std::array<float, 16>& ratio);

// The magnetic structure-factor service the dispatch uses (by default the
// member chosen by Hel, Isy and Jbt); a test may put a double in its place.
using Magnetic_Service = std::function<void(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                            const std::array<float, 3>&, float, float&, const Mag_SF_Options&)>;
// The flipping ratio of a nuclear-and-magnetic phase (by default
// F2_INTENSITY_SF); a test may put a double in its place.
using Flipping_Service = std::function<void(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                            const std::array<float, 3>&, float, float&)>;
// The nuclear and magnetic parts of a phase with Isy 2 (by default
// NUC_SF_AB), optionally for one magnetic domain; a test may put a double in
// its place.
using Crystal_And_Magnetic_Service =
    std::function<void(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const std::array<float, 3>&, float,
                       float&, float&, const Magnetic_Domain*)>;
struct INTEGRATED_INTENSITY_SERVICES_Type {
  Magnetic_Service magnetic;
  Flipping_Service flipping;
  Crystal_And_Magnetic_Service crystal_and_magnetic;
  // Unit of the domain list "<code>_mdom.hkl" (opened by the listing writer).
  int32_t mdom_unit = 30;
  void reset() { *this = INTEGRATED_INTENSITY_SERVICES_Type{}; }
};
inline INTEGRATED_INTENSITY_SERVICES_Type INTEGRATED_INTENSITY_SERVICES;

// One line of the magnetic-domain file (<code>_mdom.hkl, opened and headed by
// the listing writer): H, the magnetic part M, the intensity of each domain
// and, with chirality, of each partner; written in the first cycle only, for
// patterns with Hkl 10.
void Write_Domain_Line(int32_t n, const std::array<float, 3>& H, float m, const std::vector<float>& plus,
                       const std::vector<float>& minus);

}  // namespace brovenix
