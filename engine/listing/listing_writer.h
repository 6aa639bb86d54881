// The main listing writer WRITE_OUT_MOD: WRITE_OUT writes the account of the
// run's conditions into the listing (unit 7) and the summary (unit 8), echoes
// the control settings to <code>.rpa, reads the data of every pattern and
// computes its initial background on the way. Its sections are routines of
// their own so that each can be run alone:
//   listing_conditions.cpp  pattern conditions, output options, instrument settings
//   listing_data_stage.cpp  background points, scattering data, global parameters, data reading
//   listing_variances.cpp   variance-correction file and external temperature file
//   listing_background.cpp  additional background profiles and the initial background
//   listing_constraints.cpp linear restraints, propagation vectors, distance/angle/moment constraints
//   listing_phases.cpp      phase head, data, atoms, content and the parameters per pattern
//   listing_magnetic.cpp    magnetic operators, basis vectors, magnetic atoms and domains
//   listing_modes.cpp       symmetry modes of a mode phase
//   listing_models.cpp      size, strain and shift models
//   listing_reflections.cpp the reflections of every phase in every pattern
//   listing_limits.cpp      parameter limits and search settings
//   listing_final.cpp       parameter names, final checks and calculation modes
#pragma once

#include <cstdint>
#include <string>

#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "engine/run/job_names.h"
#include "runtime/array.h"

namespace brovenix {

// Capacity of the intensity-correction tables of a pattern.
constexpr int32_t Max_Correction_Entries = 150;

// Switches and tables the listing writer derives and leaves for the cycles.
struct WRITE_OUT_MOD_Type {
  // (Nba = 1, sign +1) or (Nba = 2 or 3, sign -1): the background is not a
  // list of points; set at each pattern's head.
  rt::FixedArray<bool, Pattern_Dim> BKG_NOT_POINTS{};
  // Column of the anomalous-dispersion table chosen by lambda1 (1 Cr .. 5 Ag), 0 otherwise.
  rt::FixedArray<int32_t, Pattern_Dim> ANOM_WAVE_INDEX{};
  // Intensity-correction file of each pattern (Cor 2 only: kind and option).
  rt::FixedArray<int32_t, Pattern_Dim> CORR_KIND{};
  rt::FixedArray<int32_t, Pattern_Dim> CORR_OPTION{};
  // A pattern asked for its calculated pattern in a separate file (Ls1 = 2).
  bool CALC_OUTPUT_SWITCH = false;
  // The numerical-profile file was read in this call of WRITE_OUT.
  bool NUM_PROFILE_READ = false;
  // 1 until a profile-matching phase with fixed scale contributes to a
  // profile pattern; the least-squares cycle tests it.
  int32_t NO_FIXED_SCALE_PHASE = 1;
  // Atoms of the phases before each phase in the one atom list.
  rt::FixedArray<int32_t, Phase_Dim> ATOM_OFFSET{};
  // Occupation factor that a fully occupied site carries beyond m/M.
  rt::FixedArray<float, Phase_Dim> FULL_OCC_FACTOR{};
  // The phase's ATZ is the one the control file gave (2 or more), which the
  // weight fractions and the new control file keep instead of the calculated one.
  rt::FixedArray<bool, Phase_Dim> ATZ_GIVEN{};
  // Refined atom parameters of each phase (found by the hole check).
  rt::FixedArray<int32_t, Phase_Dim> REFINED_ATOM_PARAMS{};
  // Working profile values of the last (phase, pattern) whose reflections
  // were obtained: U, V, W of both wavelengths, X and Y (TCH phases), and
  // the working cell matrix (diagonal and upper triangle only).
  rt::FixedArray<float, rt::Dim<1, 3>, rt::Dim<1, 2>, Pattern_Dim> WORK_UVW{};
  rt::FixedArray<float, Pattern_Dim> WORK_X{};
  rt::FixedArray<float, Pattern_Dim> WORK_Y{};
  rt::FixedArray<float, rt::Dim<1, 3>, rt::Dim<1, 3>> WORK_G{};
  // Layout of the reflection list (80 and 256 characters); kept between
  // phases and patterns.
  std::string REFLECTION_FORMAT = std::string(80, ' ');
  std::string REFLECTION_HEAD = std::string(256, ' ');
  // -1 for a global linear restraint or a moment constraint that the sample
  // temperature switches off, 0 for one that is applied; the least-squares
  // cycle reads them.
  rt::FixedArray<int32_t, rt::Dim<1, 50>> LINREST_NOT_APPLIED{};
  rt::FixedArray<int32_t, rt::Dim<1, 500>, Phase_Dim> MOMENT_NOT_APPLIED{};

  void reset() { *this = WRITE_OUT_MOD_Type{}; }
};
inline WRITE_OUT_MOD_Type WRITE_OUT_MOD;

// Always returns or stops through STOP_MESSAGE. It returns early after a
// code-decoding error and after the parameter names when a pattern is a
// pattern calculation. A |Jbt| 15 phase whose symmetry is not given as
// Shubnikov operators, or one with displacement matrices, still stops with
// Stop_Step_Not_Available, naming the step: no layout of its atom table is
// known, and the control-file reader does not keep its displacement matrices.
// A Jbt that names no kind of phase stops the run at its atoms.
void WRITE_OUT();

// The run title as listed: TITLE without a leading "COMM" and trailing blanks.
std::string Listing_Title();

// Sections of WRITE_OUT, in the order it calls them.
void Write_Pattern_Conditions();   // data-file lines, title, conditions of every pattern, search size
void Write_Output_Options();       // side files, .rpa echo, output options
void Write_Instrument_Settings();  // data formats, wavelengths, cycles, relaxation, low-angle line
void Write_Data_Stage();           // background points .. data of every pattern
void Write_Global_Parameters(int32_t pattern);
void Read_Pattern_Data(int32_t pattern);
// The intensity correction of a Cor = 2, kind 2 file applied to the
// observations of one pattern (options 1 and 2).
void CORR_PROF(int32_t pattern);
// Variance correction of a pattern with Iwg = 3 (n: its point count).
void CORRECT_VARIANCES(int32_t pattern, int32_t n);
// Sample temperature from the sequential mode's "-temp" file.
void READ_EXTERNAL_TEMPERATURE(int32_t pattern);
// The global linear restraints and the flags of those the sample temperature
// of pattern 1 switches off (listing_constraints.cpp).
void Write_Linear_Restraints();
// True when a condition such as "T>300" or "T<50" (upper-case T first, no
// "none") excludes its restraint at the sample temperature of pattern 1.
bool Temperature_Condition_Excludes(const std::string& condition);
void Read_Background_Profiles();   // the additional ".bac" profiles of every pattern
void Initial_Background();         // BK of every point of every pattern, ANOM_WAVE_INDEX

// The per-phase part (listing_phases.cpp).
int32_t Atom_Offset_Of(int32_t phase);           // atoms of phases 1 .. phase-1
void Write_Phase_Head(int32_t phase);            // banner, model kinds per contributing pattern
void WRITE_RIGID_BODY_BANNER(int32_t phase);     // the rigid-body/TLS banner of the head
void WRITE_CONICAL_COMMENTS(int32_t phase);      // the comments on a conical-spiral phase
void WRITE_PHASE_SYMMETRY(int32_t phase, int32_t unit);
void Write_Phase_Data(int32_t phase);            // counts, symmetry and space-group report
// Unit of the symmetry file <code>.sym (opened when JSY >= 1).
constexpr int32_t Symmetry_File_Unit = 3;
// The site-symmetry entry of atom g of phase p in the symmetry file.
void WRITE_SITE_SYMMETRY(int32_t phase, int32_t g);
bool Phase_Has_Atoms(int32_t phase);
// Magnetic parts (listing_magnetic.cpp): beside operator w, its magnetic
// matrices or the basis vectors of the phase's representations; after the
// operators, the real/imaginary indicators of the basis-function coefficients.
void Write_Operator_Matrices(int32_t phase, int32_t w, int32_t unit, bool hexagonal);
void Write_Operator_Basis_Vectors(int32_t phase, int32_t w, int32_t unit);
void Write_Basis_Indicators(int32_t phase, int32_t unit, bool hexagonal);
// Initial parameters of the atoms of a magnetic phase (Jbt 1, -1, +-5) and of
// a crystal-plus-magnetic phase (Jbt +-10), with SITE_MULT and SITE_OCC.
void Write_Magnetic_Atom_Parameters(int32_t phase);
// Initial parameters of the atoms of a modulated phase (|Jbt| 7) with the
// Fourier coefficients of their moment and displacement waves.
void Write_Superspace_Atom_Parameters(int32_t phase);
void Write_Crystal_Magnetic_Atom_Parameters(int32_t phase);
// Initial parameters of a rigid-body phase (Jbt +-4, 16 parameters per atom);
// the angles of the atoms of a group are turned into radians once listed.
void Write_Rigid_Body_Atom_Parameters(int32_t phase);
// The magnetic domains of a phase under its head for pattern n (listing and
// summary) and, when the pattern asks for it (Hkl 10), the heading of the
// domain-contribution file <code>_mdom.hkl, left open for the first cycle.
void WRITE_MAGNETIC_DOMAINS(int32_t phase, int32_t n);
void Write_Initial_Atom_Parameters(int32_t phase);  // ATOM_OFFSET, radii, SITE_MULT, SITE_OCC, table
// The matrix and origin of a multiple-cell description (|Jdi| 2 only).
void Write_Multiple_Cell_Transformation(int32_t phase);
// The polarisation vectors, magnetic basis vectors and occupational functions
// of a mode phase with their amplitudes, and warnings for modes naming no atom
// of the phase; with a reference cell the magnetic coefficients are first
// renormalised (stored) so the magnetic amplitudes are in Bohr magnetons.
void Write_Symmetry_Modes(int32_t phase);
// For an atom of species SASH: its harmonics set (kind, count, local frame,
// indices) under its form-factor lines; nothing for any other species.
void Write_Harmonic_Set_Description(int32_t atom);
// Mass of the cell content (atomic mass units) and the calculated ATZ; sets
// FULL_OCC_FACTOR, SITE_MULT and SITE_OCC (divided by the first site's factor);
// with list, one line per atom to the listing.
void WRITE_ATOM_MASS(int32_t phase, float& cell_mass, float& atz, bool list = false);
void Write_Cell_Content(int32_t phase);          // occupations, ATZ, content, density
// The block of a phase in a pattern it contributes to: head, cell volume,
// fixed scale of profile matching, scale factors, extinction and cell of
// integrated intensities.
void Write_Phase_Pattern_Parameters(int32_t phase, int32_t pattern);
// The refinement codes of the parameters just listed, the additional strain,
// rigid-body, generalised strain and size parameters and the Lorentzian strain.
void WRITE_CODEWORDS(int32_t phase, int32_t pattern);
// The size, strain and shift models (when a phase has none, nothing), the
// cell-constraint line, the cell metrics at the phase's first pattern and
// the phase's copies of its Cartesian frame.
void Write_Models_And_Cell_Line(int32_t phase, int32_t pattern);
// The rotation to the local Cartesian axes of a scattering-density atom from
// its axes text "a b L1 L2 L3 L4": column a along L2 - L1, column c along
// (L2 - L1) x (L4 - L3), column b completing the right-handed frame; the
// unit matrix and a warning in the listing when the text cannot give axes.
void LOCAL_AXES_FROM_ATOMS(int32_t atom_offset, int32_t phase, const std::string& text, zorl::RealMat3& matrix);
// The right-handed orthonormal frame of two vectors: a along the first, b in
// their plane, c = a x b. error 1 when a is shorter than 1.0E-7 (nothing
// changed) or a x b is (a normalised, b unchanged, c unnormalised); else 0.
void ORTHONORMAL_FRAME(zorl::RealVec3& a, zorl::RealVec3& b, zorl::RealVec3& c, int32_t& error);
// The microstructure models (listing_models.cpp): each a description in
// words and the model's own data; nothing for a phase without the model.
void WRITE_SIZE_MODEL_TEXT(int32_t model);
void WRITE_STRAIN_MODEL_TEXT(int32_t model);
void WRITE_SHIFT_MODEL_TEXT(int32_t model);       // " ==> Sorry, ..." for a model without text
void Write_Size_Model(int32_t phase, int32_t pattern);   // skipped for generalised size (Str >= 2)
void Write_Strain_Model(int32_t phase);                  // only for Str = 0
void Write_Shift_Model(int32_t phase, int32_t pattern);

// After the pattern blocks of a phase: its propagation vectors (with the
// flags K_Equiv_Minus_K), then its distance, angle and moment constraints.
void Write_Propagation_Vectors(int32_t phase);
void Write_Phase_Constraints(int32_t phase);

// The reflections of a phase (listing_reflections.cpp): for every pattern
// the phase contributes to, the working profile values, the reflections
// generated or read, the plot range, the scattering species, the list when
// LST1 = 1 and the multiplicity folded into REFS(., 3, .).
void Write_Phase_Reflections(int32_t phase);
// The plot range of pattern p clipped to the data range outside the first
// and last excluded regions (replaced by it when narrower than 1% of Thmax).
void Narrow_Plot_Range(int32_t pattern);
// Anomalous-dispersion column (1 Cr .. 5 Ag, 6 below Ag) of a phase in a pattern.
int32_t Anomalous_Wave_Index(int32_t phase, int32_t pattern);
// Format and head of the reflection list of a phase in a pattern.
void Choose_Reflection_Layout(int32_t phase, int32_t pattern);
// Reflections first .. last of the pattern, headed every 60 numbers.
void Write_Reflection_List(int32_t phase, int32_t pattern, int32_t first, int32_t last);
// Once after the phases when any pattern slot holds Laue data.
void Laue_Lambda_Statistics();

// The end (listing_final.cpp).
bool Any_Pattern_Calculation();                  // some pattern has abs(Job) >= 2
// The limits section (listing_limits.cpp): the limits read, and the
// internal limits of limited cell parameters.
void Write_Parameter_Limits();
// Limits of direct-cell parameters of phases in refined patterns become limits
// of the internal cell parameters; true when some entry was on a cell slot.
bool CELL_LIMITS_TO_INTERNAL();
// The direct-cell limits back into VLIM1/VLIM2 of the limited cell
// parameters, for the new control file: it must hold the limits as read,
// not the internal ones the cycle used.
void RESTORE_CELL_LIMITS();
void Write_Search_Settings();                    // Monte Carlo or annealing settings
void Write_Parameter_Names();
void End_Of_Preliminary_Calculations();
void Final_Checks();                             // holes, zero counts, room, tables released
// The number of sites of the cell equivalent to x in phase p (the orbit in the
// magnetic group for a phase described by a Shubnikov group).
int32_t Site_Multiplicity(int32_t p, const zorl::RealVec3& x);
void SET_CALC_MODES();                           // CALC_MODE of every pattern and its listing

// Writes one record set to the listing and then to the summary.
template <class... A>
void Write_Listing_And_Summary(const char* fmt, const A&... a);

}  // namespace brovenix

#include "runtime/format.h"
#include "engine/run/job_files.h"

namespace brovenix {
template <class... A>
void Write_Listing_And_Summary(const char* fmt, const A&... a) {
  rt::write(Listing_Unit, fmt, a...);
  rt::write(Summary_Unit, fmt, a...);
}
}  // namespace brovenix
