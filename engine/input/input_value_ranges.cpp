// The range table of the values read from the control file, the data files
// and the resolution files. A limit is either a physical one (a wavelength, a
// cell angle, a cos^2) or the largest value a real job needs with room to
// spare, kept within the field the control-file writer writes the value in,
// so that every value inside its range is written back readable. The
// extremes of the types (the least and greatest 32-bit integer, 1E30 and
// beyond in a real) lie outside every range.
#include "engine/input/input_value_ranges.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "runtime/format.h"
#include "runtime/text.h"

namespace brovenix {
namespace {

constexpr std::string_view Control = "control file";
constexpr std::string_view Data = "data file";
constexpr std::string_view Resolution = "resolution file";
constexpr std::string_view Control_And_Resolution = "control file and resolution file";

constexpr std::string_view Wavelength_Reason =
    "a wavelength in angstrom: 0.02 for electrons, some 20 for the coldest neutrons";
constexpr std::string_view Absorption_Reason =
    "absorption times sample radius: some 10 for the strongest absorbers in a capillary";
constexpr std::string_view Relaxation_Reason =
    "a relaxation factor, the part of the computed shift applied: beyond 2 each cycle overshoots more than it corrects";
constexpr std::string_view Abscissa_Reason =
    "an abscissa: 2theta in degrees, energy in keV, or a time of flight in microseconds (some 2E5 at the longest "
    "instruments)";
constexpr std::string_view Cell_Length_Reason =
    "a cell length in angstrom: no crystal has an edge below 1, a protein some 1000";
constexpr std::string_view Width_Reason =
    "a term of the peak widths: some 0.1 deg^2 for a constant wavelength, some 1E3 microseconds^2 for time of flight";
constexpr std::string_view Shape_Reason =
    "a shape, overall displacement or strain term of the scale line: units or fractions in real jobs";
constexpr std::string_view Extinction_Reason =
    "an extinction parameter of a crystal: isotropic and anisotropic coefficients of units, mosaic spreads and "
    "domain sizes some 1E4";
constexpr std::string_view Propagation_Vector_Reason =
    "a component of a propagation vector in reciprocal-lattice units: below 1 in the first Brillouin zone, some 2 in "
    "a centred setting";
constexpr std::string_view Asymmetry_Reason =
    "an asymmetry term: Asy1 to Asy4 some units, the exponential coefficients of time of flight some hundreds at most";
constexpr std::string_view Fraction_Reason =
    "a fraction of the crystallites (untextured, or along an axis): 0 to 1 in a sound model";
constexpr std::string_view Size_Strain_Reason =
    "a coefficient of an anisotropic size or strain model: some hundreds at most in real jobs, and the widths square "
    "them";
constexpr std::string_view Second_Width_Reason =
    "a right-hand width or mixing term of a split profile (some 0.1), or a Lorentzian width of time of flight (some "
    "1E3)";
constexpr std::string_view Phase_Shift_Reason =
    "a zero shift, displacement or transparency of a phase: a million degrees, microseconds or keV lies beyond every "
    "instrument";
constexpr std::string_view Cell_Angle_Reason = "a cell angle in degrees (no cell has one of 0 or 180)";

constexpr std::array Table = {
    // The frame of the control file.
    Input_Value_Range{"NPATT", Control, true, 1, 80, "the pattern slots of a job"},
    Input_Value_Range{"W_PAT", Control, false, 0, 1.0e6,
                      "the weight of a pattern against the others (normalised to a sum of 1); a million to one already "
                      "drowns the other patterns"},
    Input_Value_Range{"Nph", Control, true, 0, 16, "the phase slots of a job"},
    Input_Value_Range{"Nba", Control, true, -Max_Background_Points, Max_Background_Points,
                      "the background points a pattern holds (377); -1 to -5 name the polynomial and Fourier models"},
    Input_Value_Range{"Nex", Control, true, 0, 30, "the excluded regions a pattern holds"},
    Input_Value_Range{"Nsc", Control, true, -30, 30, "the additional scattering factors a pattern holds"},
    // The wavelength line.
    Input_Value_Range{"Lambda1", Control_And_Resolution, false, 1.0e-3, 99.0, Wavelength_Reason},
    Input_Value_Range{"Lambda2", Control_And_Resolution, false, 1.0e-3, 99.0, Wavelength_Reason},
    Input_Value_Range{
        "Ratio", Control_And_Resolution, false, -1.0, 1.0,
        "the intensity of lambda2 against lambda1 (0.5 for K-alpha2), negative to refine U V W of lambda2 apart"},
    // The upper limit is the abscissa's: for a pattern without one the
    // reader puts the origin at half the pattern's range, up to 250 500.
    Input_Value_Range{"Bkpos", Control, false, -9999.0, 500000.0,
                      "a position on the pattern's abscissa (the origin of the background polynomial), up to the "
                      "longest time of flight"},
    Input_Value_Range{"Wdt", Control, false, -999.0, 999.0,
                      "the reach of a peak in half-widths (below 3 it becomes 3); some 20 for the longest tails"},
    Input_Value_Range{"Cthm", Control_And_Resolution, false, 0.0, 1.0, "the monochromator's cos^2(2theta)"},
    Input_Value_Range{"muR", Control, false, -999.0, 999.0, Absorption_Reason},
    Input_Value_Range{"AsyLim", Control, false, -180.0, 180.0, "an angle 2theta in degrees"},
    Input_Value_Range{"Rpolarz", Control_And_Resolution, false, 0.0, 1.0, "the polarisation of a synchrotron beam (a fraction)"},
    Input_Value_Range{"2nd-muR", Control, false, -999.0, 999.0, Absorption_Reason},
    // The cycle line and the range of each pattern.
    Input_Value_Range{"NCY", Control, true, 0, 999, "the cycles of a refinement: some tens converge any job"},
    Input_Value_Range{"Eps", Control, false, 0.0, 100.0,
                      "the convergence limit on the shifts in units of their sigma (0.1 in most jobs)"},
    Input_Value_Range{"R_at", Control, false, 0.0, 2.0, Relaxation_Reason},
    Input_Value_Range{"R_an", Control, false, 0.0, 2.0, Relaxation_Reason},
    Input_Value_Range{"R_pr", Control, false, 0.0, 2.0, Relaxation_Reason},
    Input_Value_Range{"R_gl", Control, false, 0.0, 2.0, Relaxation_Reason},
    Input_Value_Range{"Thmin", Control_And_Resolution, false, -1000.0, 500000.0, Abscissa_Reason},
    Input_Value_Range{"Step", Control_And_Resolution, false, -1000.0, 1000.0,
                      "the step of the abscissa: a fraction of a degree, some microseconds of time of flight"},
    Input_Value_Range{"Thmax", Control_And_Resolution, false, -1000.0, 500000.0, Abscissa_Reason},
    Input_Value_Range{"PSD", Control_And_Resolution, false, -180.0, 180.0, "an incidence angle in degrees"},
    Input_Value_Range{"Sent0", Control_And_Resolution, false, -180.0, 180.0, "an angle 2theta in degrees"},
    Input_Value_Range{"TwoThetaBank", Resolution, false, 0.0, 180.0,
                      "the angle 2theta of a time-of-flight bank in degrees (TWOTH), written into the control file "
                      "the run writes back"},
    // Every other integer of the job lines, the output switches and the
    // phase lines (but Ste, whose reduction the data reader checks).
    Input_Value_Range{"Switch", Control, true, -999, 9999,
                      "a switch, kind, model or count of the job, output and phase lines: the writer gives each four "
                      "columns"},
    // The instrument lines.
    Input_Value_Range{"Zero", Control, false, -1.0e6, 1.0e6,
                      "a zero shift of a million degrees, microseconds or keV lies beyond every instrument"},
    // The phase lines.
    Input_Value_Range{"Nat", Control, true, 0, 830, "the atom slots of a job"},
    Input_Value_Range{"Dis", Control, true, 0, 500, "the soft distance constraints a phase holds"},
    Input_Value_Range{"Ang", Control, true, 0, 500, "the soft angle constraints a phase holds"},
    Input_Value_Range{"Mom", Control, true, 0, 500, "the moment constraints a phase holds"},
    Input_Value_Range{"Sol", Control, true, 0, 1,
                      "the peak-shift switch of a phase: 1 when its blocks hold the peak-shift lines, 0 when not"},
    Input_Value_Range{
        "ATZ", Control, false, -1.0e12, 1.0e12,
        "Z Mw f^2 / t of a phase, some 1E6 for the largest cells; its square enters the weight fractions' deviations"},
    Input_Value_Range{"Nvk", Control, true, -24, 24,
                      "the propagation vectors a phase holds (24), negative when K is not equivalent to -K"},
    Input_Value_Range{"Nsp_Ref", Control, true, 0, 360,
                      "the special reflections of a phase: five parameter slots each in the 1800 of the phase"},
    // The atom lines.
    Input_Value_Range{"Coordinate", Control, false, -8388607.0, 8388607.0,
                      "a fractional coordinate (or a length along a layer axis): from 2^23 on, a single-precision number "
                      "holds no fraction"},
    Input_Value_Range{"Biso", Control, false, -99.0, 999.0,
                      "an isotropic displacement factor in A^2: some 10 for the loosest atoms, below 0 only by a fault of "
                      "the model"},
    Input_Value_Range{"Occ", Control, false, -999.0, 9999.0,
                      "an occupancy, the part of the site taken times its multiplicity: at most 192 (the general "
                      "position of F m -3 m)"},
    // A rigid group: its head's orientation (THETA, PHI, CHI) and the
    // internal angles of its atoms, in degrees (in radians when DEG is 0).
    // The origin X0 Y0 Z0 is a Coordinate.
    Input_Value_Range{"Group angle", Control, false, -9999.0, 9999.0,
                      "an angle of a rigid group in degrees (radians when DEG is 0): within a turn or two in real jobs, "
                      "9999 degrees is some 28 turns"},
    // A group head's P6 rounds to the group's option (0 takes 1, a negative
    // one reports the group); its hundredths are a flag or a satellite's
    // reference group. P16 names a satellite's reference atoms (the whole
    // number and the hundredths), or a molecule head's connectivity.
    Input_Value_Range{"Group option", Control, false, -5.49, 5.49,
                      "a rigid group's option 1 to 5 (negative: reported) with its hundredths: beyond 5.49 no option"},
    Input_Value_Range{"Group reference", Control, false, -830.0, 830.0,
                      "reference atoms of a satellite group or a molecule head's connectivity: atom numbers, at most 830"},
    Input_Value_Range{"Beta", Control, false, -99.0, 999.0,
                      "an anisotropic displacement value (a beta or a Uij in A^2): below 0.1 for every real atom; beyond "
                      "it the writer's columns overflow"},
    // The moment lines of a magnetic atom, by the phase's description of the
    // moment (components, basis-function coefficients, modulus and angles),
    // and the waves of a superspace atom.
    Input_Value_Range{"Moment", Control, false, -9999.0, 9999.0,
                      "a moment component or modulus in Bohr magnetons: some 10 for the largest ions, thousands where a "
                      "run went astray"},
    Input_Value_Range{"Coefficient", Control, false, -9999.0, 9999.0,
                      "a coefficient of a basis function: a moment over the basis vector's length, held as far as the "
                      "moments are"},
    Input_Value_Range{"Moment angle", Control, false, -3600.0, 3600.0,
                      "an angle of a moment, a cone or a frame in degrees: within +/-360 as written, ten turns for a "
                      "refined one"},
    Input_Value_Range{"MagPh", Control, false, -99.0, 99.0,
                      "a phase of a moment's wave in units of 2pi (MagPh, the Phase of a cone): fractions of a turn, 2 "
                      "flags a spherical moment"},
    Input_Value_Range{"Displacement wave", Control, false, -99.0, 99.0,
                      "an amplitude of a displacement wave of a superspace atom: hundredths of the cell in real jobs"},
    // The profile block of a phase in a pattern.
    Input_Value_Range{"Scale", Control, false, -1.0e12, 1.0e12,
                      "a scale factor runs from some 1E-8 (large cells, high counts) to some 1E4; beyond 1E12 the "
                      "chi-square is infinite"},
    Input_Value_Range{"Shape1", Control, false, -1.0e6, 1.0e6, Shape_Reason},
    Input_Value_Range{"Bov", Control, false, -1.0e6, 1.0e6, Shape_Reason},
    Input_Value_Range{"Str1", Control, false, -1.0e6, 1.0e6, Shape_Reason},
    Input_Value_Range{"Str2", Control, false, -1.0e6, 1.0e6, Shape_Reason},
    Input_Value_Range{"Str3", Control, false, -1.0e6, 1.0e6, Shape_Reason},
    Input_Value_Range{"U", Control, false, -1.0e6, 1.0e6, Width_Reason},
    Input_Value_Range{"V", Control, false, -1.0e6, 1.0e6, Width_Reason},
    Input_Value_Range{"W", Control, false, -1.0e6, 1.0e6, Width_Reason},
    Input_Value_Range{"X", Control, false, -1.0e6, 1.0e6, Width_Reason},
    Input_Value_Range{"Y", Control, false, -1.0e6, 1.0e6, Width_Reason},
    Input_Value_Range{"GauSiz", Control, false, -1.0e6, 1.0e6, Width_Reason},
    Input_Value_Range{"LorSiz", Control, false, -1.0e6, 1.0e6, Width_Reason},
    Input_Value_Range{"Second half-width", Control, false, -1.0e6, 1.0e6, Second_Width_Reason},
    // The single-crystal variant of the block: its scale factors are Scale's.
    Input_Value_Range{"Num_ScaleFact", Control, true, 0, 24,
                      "the scale factors of a single-crystal block: 24 at most (Sc1 to Sc24)"},
    Input_Value_Range{"x-Lambda/2", Control, false, -1.0e6, 1.0e6,
                      "the part of lambda/2 in the beam, or a value of its line kept as read: fractions in real jobs"},
    Input_Value_Range{"Ext1", Control, false, -1.0e6, 1.0e6, Extinction_Reason},
    Input_Value_Range{"Ext2", Control, false, -1.0e6, 1.0e6, Extinction_Reason},
    Input_Value_Range{"Ext3", Control, false, -1.0e6, 1.0e6, Extinction_Reason},
    Input_Value_Range{"Ext4", Control, false, -1.0e6, 1.0e6, Extinction_Reason},
    Input_Value_Range{"Ext5", Control, false, -1.0e6, 1.0e6, Extinction_Reason},
    Input_Value_Range{"Ext6", Control, false, -1.0e6, 1.0e6, Extinction_Reason},
    Input_Value_Range{"Ext7", Control, false, -1.0e6, 1.0e6, Extinction_Reason},
    Input_Value_Range{"a", Control, false, 0.1, 9999.0, Cell_Length_Reason},
    Input_Value_Range{"b", Control, false, 0.1, 9999.0, Cell_Length_Reason},
    Input_Value_Range{"c", Control, false, 0.1, 9999.0, Cell_Length_Reason},
    Input_Value_Range{"alpha", Control, false, 1.0, 179.0, Cell_Angle_Reason},
    Input_Value_Range{"beta", Control, false, 1.0, 179.0, Cell_Angle_Reason},
    Input_Value_Range{"gamma", Control, false, 1.0, 179.0, Cell_Angle_Reason},
    // exp(-Pref1 alpha^2) of an angle alpha up to 90 degrees overflows a
    // single-precision number from Pref1 -36 on.
    Input_Value_Range{"Pref1", Control, false, -30.0, 1000.0,
                      "a preferred-orientation term: a March-Dollase ratio near 1, or G1 of exp(-G1 alpha^2), which "
                      "overflows below -30"},
    Input_Value_Range{"Pref2", Control, false, -1000.0, 1000.0, Fraction_Reason},
    Input_Value_Range{"Asymmetry", Control, false, -1.0e6, 1.0e6, Asymmetry_Reason},
    Input_Value_Range{"Additional pair", Control, false, -1000.0, 1000.0,
                      "a value of the additional pair: the asymmetry lengths S_L and D_L (some 0.02), absorption or "
                      "shape terms of a few units"},
    // The direction of a preferred-orientation axis, of platelets or
    // needles, of axial strain: the writer gives each index six columns.
    Input_Value_Range{"Direction", Control, false, -99.0, 999.0,
                      "an index of a direction (preferred orientation, platelets or needles, axial strain): small "
                      "integers in real jobs"},
    Input_Value_Range{"MD-r", Control, false, -1000.0, 1000.0,
                      "the March-Dollase ratio of an axis: near 1 (some 0.3 to 3) in real jobs, and below 1E-5 it is "
                      "taken as 1"},
    Input_Value_Range{"Fraction", Control, false, -1000.0, 1000.0, Fraction_Reason},
    Input_Value_Range{"Zero_ph", Control, false, -1.0e6, 1.0e6, Phase_Shift_Reason},
    Input_Value_Range{"SyCos_ph", Control, false, -1.0e6, 1.0e6, Phase_Shift_Reason},
    Input_Value_Range{"SySin_ph", Control, false, -1.0e6, 1.0e6, Phase_Shift_Reason},
    Input_Value_Range{"Size", Control, false, -1.0e6, 1.0e6, Size_Strain_Reason},
    Input_Value_Range{"Strain", Control, false, -1.0e6, 1.0e6, Size_Strain_Reason},
    // A selective-size condition n1.h + n2.k + n3.l = n n4 +/- n5: its five
    // reals are taken as the nearest integers.
    Input_Value_Range{"Size condition", Control, false, -999.0, 9999.0,
                      "a multiplier of h, k or l, a modulus or a remainder of a selective-size condition: small whole "
                      "numbers in real jobs"},
    // The peak-shift lines of a phase.
    Input_Value_Range{"Shift", Control, false, -1.0e6, 1.0e6,
                      "a peak-shift term (a global shift, a condition's shift, a Laue-class coefficient): fractions of a "
                      "degree or some microseconds"},
    // The soft constraints of a phase, after its blocks. The weight of each
    // is 1/sigma^2: a distance or angle sigma below 1E-8 (1E-7) is taken as
    // 1E-5 (1E-4), a moment's is used as written.
    Input_Value_Range{"Soft distance", Control, false, 0.1, 1000.0,
                      "a distance between two atoms in A: some 1 to 4 for a bond, no atom of a phase lies 1000 A away"},
    Input_Value_Range{"Distance sigma", Control, false, 0.0, 100.0,
                      "the sigma of a soft distance in A (0 takes the least sigma): a sigma beyond 100 A constrains "
                      "nothing"},
    Input_Value_Range{"Soft angle", Control, false, 0.0, 180.0, "an angle between two bonds in degrees"},
    Input_Value_Range{"Angle sigma", Control, false, 0.0, 180.0,
                      "the sigma of a soft angle in degrees (0 takes the least sigma): beyond 180 it constrains nothing"},
    Input_Value_Range{"Soft moment", Control, false, -100.0, 100.0,
                      "a magnetic moment in Bohr magnetons: some 10 at most (the rare earths)"},
    Input_Value_Range{"Moment sigma", Control, false, 0.001, 100.0,
                      "the sigma of a moment constraint in Bohr magnetons: the weight 1/sigma^2 divides by 0, and below "
                      "0.001 it fixes the moment"},
    // The background points of a pattern (and the heights of a background
    // file, which stand for them).
    Input_Value_Range{"Background", Control, false, -1.0e12, 1.0e12,
                      "a background height in counts, as the data's counts (negative for background-subtracted data)"},
    // The four terms a, b, c, d of the transform a*B((1+c)x+d)+b of a
    // background read from a file (Nba 1), in slots 14 to 17 where the
    // points' heights would stand.
    Input_Value_Range{"Background transform", Control, false, -1.0e12, 1.0e12,
                      "a term of the transform of a background file (Nba 1): a scale, an offset in counts, a dilation "
                      "or a shift of the abscissa"},
    // The propagation vectors of a phase, after its blocks.
    Input_Value_Range{"Kx", Control, false, -10.0, 10.0, Propagation_Vector_Reason},
    Input_Value_Range{"Ky", Control, false, -10.0, 10.0, Propagation_Vector_Reason},
    Input_Value_Range{"Kz", Control, false, -10.0, 10.0, Propagation_Vector_Reason},
    Input_Value_Range{"Chiral fraction", Control, false, -1.0, 2.0,
                      "the fraction of the domains of one chirality: 0 to 1, with room for a refined value to pass an "
                      "end by a little"},
    Input_Value_Range{"nharm", Control, true, 0, 99,
                      "the harmonics of a modulation vector: a few in real jobs (the writer gives the count three columns)"},
    Input_Value_Range{"sintl_lim", Control, false, 0.0, 100.0,
                      "the sin(theta)/lambda limit of a modulation vector's satellites in 1/A: below 1/lambda, some 2 "
                      "for neutrons"},
    // The search lines.
    Input_Value_Range{"Nconfg", Control, true, 0, 9999999,
                      "the random configurations of a Monte Carlo search; the listing gives the count in seven digits"},
    Input_Value_Range{"NCyclM", Control, true, 0, 9999999,
                      "the cycles per temperature of an annealing search; the listing gives the count in seven digits"},
    Input_Value_Range{"Nsolu", Control, true, 0, 9999, "the solutions a search keeps"},
    Input_Value_Range{"Num_Ref", Control, true, 0, 999999,
                      "the reflections a search uses (0 all of them); the listing gives the count in six digits"},
    Input_Value_Range{"Nscalef", Control, true, -9999, 9999, "the scale factor's switch of a search"},
    // The limit lines of the parameters, the annealing line and the switch
    // line of an annealing search.
    // A search's steps grow up to the range between the limits and are
    // written back as steps: that range stays within the range of a step.
    Input_Value_Range{"Limit", Control, false, -499999.0, 499999.0,
                      "a lower or upper limit of a parameter: no value a run refines or a search draws lies near half a "
                      "million"},
    Input_Value_Range{"Limit step", Control, false, -999999.0, 999999.0,
                      "the step of an annealing parameter (negative: the step is kept), some part of its range"},
    Input_Value_Range{"T_ini", Control, false, 1.0e-5, 999.0,
                      "the first temperature of an annealing search, in units of its cost (an R-factor in %, a "
                      "chi-square): 0 would accept no move uphill"},
    Input_Value_Range{"Anneal", Control, false, 1.0e-4, 1.0,
                      "the factor from one temperature to the next: at 0 no temperature is left, above 1 the search "
                      "heats without end"},
    Input_Value_Range{"Accept", Control, false, -100.0, 100.0,
                      "the least percentage of accepted moves (negative: the cost is the reduced chi-square)"},
    Input_Value_Range{"NumTemps", Control, true, 0, 99999,
                      "the temperatures of an annealing search: some hundreds cool any search"},
    Input_Value_Range{"NumThCyc", Control, true, 0, 9999999,
                      "the cycles of a temperature left out of its averages, as NCyclM counts its cycles"},
    Input_Value_Range{"Seed_Random", Control, true, -999999999, 999999999,
                      "the seed of the random numbers (0: the run time chooses one): any number of nine digits"},
    // A negative count would have the writer write its switch line empty,
    // which the reader passes over as a blank line.
    Input_Value_Range{"Var-Real/Imag", Control, true, 0, 12,
                      "the switch moves between real and imaginary coefficients per cycle: one per selector of the "
                      "phase (12)"},
    // The line of a single-crystal simulation and its UB matrix.
    Input_Value_Range{"Lambda", Control, false, 0.0, 99.0,
                      "the wavelength of a single-crystal simulation in angstrom (0: the phase's own)"},
    Input_Value_Range{"Polarp", Control, false, -1.0, 1.0,
                      "a polarisation of the incident neutrons: -1 to 1 (0 is taken as 1)"},
    Input_Value_Range{"Polarm", Control, false, -1.0, 1.0,
                      "a polarisation of the incident neutrons: -1 to 1 (0 is taken as 1)"},
    Input_Value_Range{"UB", Control, false, -100.0, 100.0,
                      "an element of the orientation matrix UB in 1/A: below 10 for every cell of 0.1 A or more"},
    // The linear restraints after them.
    Input_Value_Range{"NLI", Control, true, 0, 50, "the linear restraints a job holds"},
    Input_Value_Range{"NCoeff", Control, true, 0, 10, "the terms of a linear restraint"},
    Input_Value_Range{"Restraint value", Control, false, -9999999.0, 9999999.0,
                      "the value a sum of parameters is restrained to; above 1000000 it names the parameter 1000000 + n "
                      "whose value is the target"},
    Input_Value_Range{"Restraint sigma", Control, false, 1.0e-5, 1.0e6,
                      "the sigma of a linear restraint: its weight is 1/sigma^2 (0 weighs it infinitely); the writer "
                      "gives it five decimals"},
    Input_Value_Range{"Restraint coefficient", Control, false, -99.0, 999.0,
                      "a coefficient of a linear restraint: small numbers (1, -1, 0.5) in real jobs"},
    // The data files.
    Input_Value_Range{"Count", Data, false, -1.0e12, 1.0e12,
                      "no detector count, and no normalised pattern, holds 1E12 at a point; beyond it the profile sums "
                      "and the chi-square become infinite"},
    // The resolution files.
    Input_Value_Range{"Resolution value", Resolution, false, -1.0e10, 1.0e10,
                      "widths in degrees^2 or microseconds^2, shape terms, conversion constants and angles are all far "
                      "below 1E10; the widths square them"},
};

// A limit as a message gives it: integers as they are, reals in the general
// form with the exponent in capitals and without its zeros ("1E6").
std::string limit_text(double v, bool integer) {
  if (integer) return std::to_string(static_cast<int64_t>(v));
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  if (std::strtod(buffer, nullptr) != v) std::snprintf(buffer, sizeof buffer, "%.9g", v);  // 8388607, not 8.38861E6
  std::string text = buffer;
  const size_t e = text.find('e');
  if (e == std::string::npos) return text;
  std::string exponent = text.substr(e + 1);
  const bool negative = exponent[0] == '-';
  exponent.erase(0, exponent.find_first_not_of("+-0"));
  return text.substr(0, e) + "E" + (negative ? "-" : "") + exponent;
}

}  // namespace

std::span<const Input_Value_Range> Input_Value_Ranges() { return Table; }

std::span<const std::pair<int32_t, std::string_view>> Internal_Angle_Slots(int32_t kind) {
  static constexpr std::pair<int32_t, std::string_view> spherical[] = {{10, "theta"}, {11, "phi"}};
  static constexpr std::pair<int32_t, std::string_view> cylindrical[] = {{10, "phi"}};
  switch (kind) {
    case 0: case 3: case -10: case -20: return spherical;
    case 2: case -2: case -12: return cylindrical;
    default: return {};
  }
}

std::span<const int32_t> Internal_Length_Slots(int32_t kind) {
  static constexpr int32_t r[] = {9}, xyz[] = {9, 10, 11}, rho_z[] = {9, 11};
  switch (kind) {
    case 0: case 3: case -1: case -2: return r;  // KIND 3 is taken as spherical, as 0
    case 1: case -10: case -12: return xyz;
    case 2: case -20: case -21: return rho_z;
    default: return {};  // a system of its own: its items are not known as lengths
  }
}

std::string_view Time_Of_Flight_Head(int32_t slot, int32_t npr) {
  struct Head {
    int32_t slot;
    std::string_view head, npr10;
  };
  static constexpr Head heads[] = {{17, "Extinc", "Extinc"}, {3, "Sig-2", "Sig-2"},   {4, "Sig-1", "Sig-1"},
                                   {5, "Sig-0", "Sig-0"},    {15, "Sig-Q", "Xt"},     {16, "G-Strain", "Yt"},
                                   {34, "G-Size", "Z1"},     {51, "Z0", "Z0"},        {14, "alph0", "alph0"},
                                   {35, "beta0", "beta0"},   {36, "alph1", "alph1"}, {37, "beta1", "beta1"}};
  for (const Head& h : heads)
    if (h.slot == slot) return npr == 10 ? h.npr10 : h.head;
  return {};
}

std::string_view Shift_Term_Name(int32_t slot, bool laue) {
  constexpr size_t count = Last_Shift_Slot - First_Shift_Slot + 1;
  static const auto names = [] {
    std::array<std::array<std::string, count>, 2> n;
    for (int32_t s = First_Shift_Slot; s <= Last_Shift_Slot; ++s) {
      const size_t i = static_cast<size_t>(s - First_Shift_Slot);
      n[0][i] = "Shf" + std::to_string(s - 63);
      n[1][i] = s < 70 ? "D2_Shf" + std::to_string(s - 63) : "D4_Shf" + std::to_string(s - 69);
    }
    return n;
  }();
  if (slot < First_Shift_Slot || slot > Last_Shift_Slot)
    throw std::logic_error("no peak-shift term in slot " + std::to_string(slot));
  return names[laue ? 1 : 0][static_cast<size_t>(slot - First_Shift_Slot)];
}

const Input_Value_Range* Find_Input_Value_Range(std::string_view name) {
  for (const Input_Value_Range& r : Table)
    if (r.name == name) return &r;
  return nullptr;
}

const Input_Value_Range& Input_Value_Range_Of(std::string_view name) {
  const Input_Value_Range* r = Find_Input_Value_Range(name);
  if (r == nullptr) throw std::logic_error("no range of the input value " + std::string(name));
  return *r;
}

// A real item is read in single precision: its limits take in the floats
// nearest them too, so that a limit typed as it stands is taken (0.00001
// reads as 9.99999975E-6, below the double 1E-5).
bool In_Input_Range(const Input_Value_Range& range, double v) {
  if (range.integer) return v >= range.lower && v <= range.upper;
  const double lower = std::min(range.lower, static_cast<double>(static_cast<float>(range.lower)));
  const double upper = std::max(range.upper, static_cast<double>(static_cast<float>(range.upper)));
  return v >= lower && v <= upper;
}

bool In_Input_Range(std::string_view name, double v) { return In_Input_Range(Input_Value_Range_Of(name), v); }

std::string Input_Range_Text(const Input_Value_Range& range) {
  return limit_text(range.lower, range.integer) + " to " + limit_text(range.upper, range.integer);
}

std::string Out_Of_Range_Message(const Input_Value_Range& range, double v, std::string_view where,
                                 std::string_view item) {
  const std::string shown =
      range.integer ? std::to_string(static_cast<int64_t>(v)) : rt::trim(rt::adjustl(rt::write_string("(G14.6)", v)));
  std::string text = " The " + std::string(item.empty() ? range.name : item) + " " + shown;
  if (!where.empty()) text += " " + std::string(where);
  return text + " lies outside " + Input_Range_Text(range) + ":";
}

bool Size_Model_Known(int32_t model) {
  if (model >= 0) return model <= 22 || model == 30;
  return model >= -9 || (model >= -22 && model <= -14);
}

}  // namespace brovenix
