// The output driver: EXPUT writes every result file of the run after the last
// cycle or after a structure search, in a fixed order, and the writers it owns:
//   output_driver.cpp        EXPUT, the new control file, the profile range
//   reflection_pass.cpp      observed intensities, Bragg R sums, reflection files and table
//   result_listings.cpp      correlations, parameter table, R-factors and weight fractions, dimensions
//   pattern_files.cpp        background, difference and simulated patterns
//   structure_files.cpp      structure files per phase and the structure-viewer file
//   profile_file.cpp         the profile file .prf (tab-separated and block layouts)
//   moment_listings.cpp      the moment listings of the phases
//   tof_irf_file.cpp         the numerical time-of-flight resolution file
//   microstructure_file.cpp  the microstructure analysis file .mic
// Steps whose writers are not built yet stop the run with
// Stop_Step_Not_Available, naming the step; nothing is faked.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/run/job_names.h"
#include "runtime/array.h"

namespace brovenix {

// Slot of the instrumental zero Zero_i among a pattern's resolution values
// (IRF_PARAMS); 19 next to it is the thermal zero Zerot of the second
// time-of-flight branch, which no position of the output stage uses.
constexpr int32_t Irf_Zero_i = 18;

// Units of the result files.
constexpr int32_t Rpa_File_Unit = 2;
constexpr int32_t Fourier_File_Unit = 9;
constexpr int32_t Reflection_File_Unit = 10;
constexpr int32_t Sav_File_Unit = 11;
constexpr int32_t Background_File_Unit = 12;
constexpr int32_t Simulated_File_Unit = 14;
constexpr int32_t Phase_Reflection_Unit = 16;
constexpr int32_t Profile_File_Unit = 17;
constexpr int32_t Microstructure_Unit = 29;
constexpr int32_t Sequential_Summary_Unit = 35;
constexpr int32_t Tof_Irf_Unit = 111;
constexpr int32_t Structure_File_Unit_Base = 130;  // unit 130 + phase

// Running sums of the microstructure analysis of one phase in one pattern.
struct Microstructure_Sums {
  int32_t N_size = 0, N_strain = 0;
  float S_size = 0.0f, S_size2 = 0.0f, S_strain = 0.0f, S_strain2 = 0.0f;
  float Smax = 0.0f;  // size limit handed to the size surface
};

// Tables and flags the output driver owns; the R tables are read later by the
// control-file writer and the next problem.
struct EXPUT_MOD_Type {
  // [pattern][phase]: Bragg R-factor and RF-factor in percent, the sum of
  // squared weighted intensity differences and the sum of observed
  // integrated intensities of the phase's reflections.
  rt::FixedArray<float, Pattern_Dim, Phase_Dim> R_BRAGG{};
  rt::FixedArray<float, Pattern_Dim, Phase_Dim> CHI2_BRAGG{};
  rt::FixedArray<float, Pattern_Dim, Phase_Dim> SUM_IOBS{};
  rt::FixedArray<float, Pattern_Dim, Phase_Dim> R_F{};
  // Smallest background and largest observed or calculated value of each pattern.
  rt::FixedArray<float, Pattern_Dim> Y_MIN{};
  rt::FixedArray<float, Pattern_Dim> Y_MAX{};
  // Only ever set: a TOF resolution block is asked for the pattern.
  rt::FixedArray<bool, Pattern_Dim> TOF_IRF_Request{};
  // Lines of the current bank of TOF_irf_file.irf and the d-spacing of the
  // last one written.
  int32_t Tof_Irf_Points = 0;
  float Tof_Irf_D_Last = 0.0f;
  int32_t Current_Phase = 0;
  bool Anomalous_Reference_Found = false;
  bool Spherical_Moment_Seen = false;
  bool MCIF_Written = false;
  // Weight fractions (percent) and their standard deviations of the last
  // pattern processed.
  rt::FixedArray<float, Phase_Dim> WEIGHT_FRACTION{};
  rt::FixedArray<float, Phase_Dim> WEIGHT_FRACTION_SIGMA{};
  // Shape values of the listing: Gaussian and Lorentzian widths of the last
  // reflection that set them.
  float HwG = 0.0f;
  float HwL = 0.0f;
  Microstructure_Sums Mic{};
  // The maximum-entropy data file of the phase in the pass (abs(Fou) = 6),
  // -1 when none is open.
  int32_t Mem_Unit = -1;
  // Reflections of the template list of a profile-matching phase
  // (FHASEN, FOBS, SIGM 1..count of the pattern).
  int32_t Template_Count = 0;

  void reset() { *this = EXPUT_MOD_Type{}; }
};
inline EXPUT_MOD_Type& EXPUT_MOD = *new EXPUT_MOD_Type();

// n sizes the two weight-fraction work vectors (the run driver passes 16,
// the maximum number of phases).
void EXPUT(int32_t n);

// Stops the run with the message of OPEN_JOB_FILES when its last call failed.
void Stop_On_Open_Error();

// Data format -11 before the plot file: the monitor counts and counts of
// <data file>.dat re-read into VAR and Y, and YC scaled by each point's
// monitor over the mean monitor.
void Renormalise_Monitor_Counts(int32_t p);

// ---- reflection_pass.cpp
// The pass over the reflections of phase n in pattern p: intensities,
// R sums into the four tables, the records of the .hkl (unit 10 when open),
// per-phase (unit 16) and .sav (unit 11) files and the reflection table of
// the listing.
void Reflection_Pass(int32_t p, int32_t n);
// The head of the phase's block in <code><s>.hkl.
void Write_Hkl_Phase_Head(int32_t p, int32_t n);
// The head of the phase's reflection listing on the listing (the dashes and
// "Pattern# ... Phase No.: ... Phase name: ..."), before its reflections.
void Write_Phase_Listing_Head(int32_t p, int32_t n);
// The head of the per-phase file of a profile-matching phase (unit 16).
void Write_Phase_Hkl_Head(int32_t p, int32_t n);
// The head lines of the pattern's block in <code>.sav.
void Write_Sav_Head(int32_t p);

// ---- result_listings.cpp
void Write_Correlations();                 // strong correlations (and the inverse matrix for Mat 3)
void Write_Final_Parameters();             // table of refined (or annealed) parameters
// Weight fractions of pattern p; returns the pattern's reflection count
// over the active phases.
int32_t Weight_Fractions(int32_t p);
void Write_Bragg_Summary(int32_t p);       // Bragg R-factors and weight fractions
void WRITE_DIMENSIONS(int32_t unit);

// ---- pattern_files.cpp
void Write_Background_File(int32_t p);     // Ppl 2, 3 or 4
void Write_Simulated_Pattern(int32_t p);   // counting noise, <code><s>.sim
// The calculated profile (background included) over the plot range as
// <data file name>.calc, written whole; y_max (the pattern's Y_MAX) chooses
// the decimals. A file that cannot be written ends the run naming it.
void WRITE_CALC(int32_t n, float y_max);
// Abscissa, observed and calculated intensity and variance of every point of
// pattern n appended to the listing, in pages of 240 points.
void WRITE_INTENSITY_TABLE(int32_t n);
// One record of <code>.seq: Rpa -5 or -3 start the file (and in sequential
// mode set Rpa to -2 for the later data files), other values below -1
// append. A file that cannot be opened ends the run naming it.
void WRITE_SEQUENTIAL_SUMMARY();

// ---- structure_files.cpp
// The phase is described by a magnetic space group: abs(Jbt) 10 with Isy 2,
// abs(Jbt) 2 with abs(Jvi) 10, Jbt -6, or a superspace phase.
bool Magnetic_Group_Phase(int32_t n);
// The structure files of every phase for pattern p (atom offsets running).
void Write_Structure_Files(int32_t p);
// The name, without ".mcif", of the magnetic CIF of phase n: <code><n>, or in
// sequential mode the data file of pattern 1 without its folder, "_" and n.
std::string Magnetic_Cif_Base(int32_t n);
// The magnetic CIF of phase n described by a commensurate magnetic space
// group, with the cell of pattern p; the file is replaced.
void WRITE_MCIF(const std::string& file, int32_t n, int32_t p);
// The structure-viewer file of a phase on an open unit; mode 0 crystal
// structure, -1 magnetic structure alone, -10 crystal and magnetic, m >= 1
// magnetic block appended to the file of phase m.
void WRITE_ZUV(int32_t phase, int32_t atom_offset, int32_t unit, int32_t mode);
// The magnetic block of the structure-viewer file is not built yet: modes
// -1, -10 and m >= 1 stop there with a message naming the step, unless a
// test installs a writer of its own.
struct Zuv_Stand_Ins_Type {
  std::function<void(int32_t phase, int32_t atom_offset, int32_t unit, int32_t mode)> magnetic_block;
  void reset() { *this = Zuv_Stand_Ins_Type{}; }
};
inline Zuv_Stand_Ins_Type Zuv_Stand_Ins;
// The colour table of the drawing options: index 1..20, or 0 when none of
// the names occurs in text (upper case, names tried from highest down to 1).
int32_t Find_Colour(const std::string& upper_text, size_t& position, int32_t highest = 20);
std::string Colour_Fields(int32_t colour);
// The chemical symbol of an atom: two letters, the first upper case, the
// second lower case (a digit there becomes a blank), then two blanks. The
// species field of a magnetic atom names its magnetic form factor behind a
// leading letter ("MFE3"): its symbol is taken from characters 2 and 3.
std::string Chemical_Symbol(const std::string& species, bool magnetic);
// The drawing options of an atom (132 characters) with a colour name after
// "COLOR" replaced by its red, green, blue and opacity fields.
std::string Drawing_Options(const std::string& text, int32_t highest = 20);
// The cell line and the box line of a phase's structure-viewer file, from the
// text after "#" of its cell line (a box taken from that text trimmed when
// asked).
void Write_Cell_And_Box(int32_t phase, int32_t unit, bool trim_box = false);
// The atom lines of phase n (magnetic atoms named by their form factor, colour
// names tried from number highest down to 1) and then its bond, connectivity
// and polyhedron lines.
void Write_Atom_Lines(int32_t phase, int32_t atom_offset, int32_t unit, int32_t highest);
// The structure-viewer file of a superspace phase on an open unit: the 3-D
// parts of its operators, cell, average atoms and one magnetic block whose
// atoms are expanded by the operators with the Fourier coefficients of their
// moment waves. The output stage keeps it but no run step calls it.
void WRITE_SUPERSPACE_ZUV(int32_t phase, int32_t atom_offset, int32_t unit);
// The structure-viewer files of phase n's magnetic domains, one per domain
// (<code>_ph<n>_dom<d>.zuv): the magnetic block with the moments (and with
// MAGDOMT the positions) turned by the domain's operator.
void WRITE_DOMAIN_ZUV(int32_t n);
// The magnetic block of a phase at the end of its structure-viewer file
// (zuv_magnetic_block.cpp); mode -1, -10 or the phase m >= 1 it is appended to.
void WRITE_ZUV_MAGNETIC_BLOCK(int32_t phase, int32_t atom_offset, int32_t unit, int32_t mode);

// ---- profile_file.cpp
void WRITE_PRF(int32_t n, int32_t reflections, int32_t vectors, float bkg_min, float y_max);
void WRITE_PRF_BLOCK(int32_t n, int32_t vectors, int32_t reflections, float zero, float y_max);
// The block layout on the profile-file unit with given contents: the title
// line (none when empty), the zero of the second line, the five instrument
// values of the fourth, and the two intensity blocks in one layout; counts,
// reflections, excluded regions and vectors come from pattern n.
struct Prf_Block {
  int32_t n = 0, reflections = 0, vectors = 0;
  std::string title;
  float zero = 0.0f;
  std::array<float, 5> instrument{};
  std::string intensity_format;
  std::vector<float> first, second;
};
void Write_Prf_Block(const Prf_Block& b);

// ---- microstructure_file.cpp
// The head of <code><n><s>.mic on unit 29 (one line for time of flight,
// none for other non-angle patterns).
void WRITE_MIC_HEADER(int32_t n, int32_t p);
// Analyses reflection j of pattern p and writes at most one line; the four
// sums grow by its size and strain; no_size and no_strain are 1 when the
// reflection gives no such value.
void WRITE_MIC_LINE(int32_t p, int32_t j, float icalc, float iobs, float& s_size, float& s_strain, float& s_size2,
                    float& s_strain2, int32_t& no_size, int32_t& no_strain);
// Opens the file of phase n in pattern p (ending the run when it cannot be
// opened), clears the sums and writes the head.
void Open_Microstructure_File(int32_t p, int32_t n);
// The line of a listed reflection of a Thompson-Cox-Hastings kind, counted
// into the phase's averages.
void Microstructure_Reflection(int32_t p, int32_t j, float icalc, float iobs);
// The averages (profile kind 7), the closing of the file and the size and
// strain surfaces of a phase that asks for them.
void Close_Microstructure_File(int32_t p, int32_t n);

// ---- cdr_template.cpp
// Clusters of overlapped reflections of a profile-matching phase (abs(Jvi)
// 10 to 12) from the template list of t entries: "<code>.pow" and
// "<code>.cdr" (Jvi +-12) or "<code><nn>_cltr.int" (Jvi +-10, +-11).
void WRITE_CDR_TEMPLATE(int32_t t, int32_t n, int32_t p);
// One entry of the template list: reflection number, intensity and
// uncertainty; after grouping the cluster size, the cluster number and
// whether the entry closes (or, Jvi -12, opens) its cluster.
struct Cluster_Entry {
  int32_t j = 0;
  float i = 0, s = 0;
  int32_t size = 0, group = 0;
  bool closes = false;
};
// Groups entries in order of position: entry i joins the next (its intensity
// becomes -1) when the peaks are closer than cw times their mean width, or
// closer than their mean width with the next intensity below ci times the
// running sum; a closing entry takes the sum and the root of the summed
// variances. Clusters are numbered when numbered is true.
void Group_Overlapped_Reflections(std::vector<Cluster_Entry>& list, const std::vector<float>& pos,
                                  const std::vector<float>& fwhm, float cw, float ci, bool numbered);
// The peak position of reflection j of phase n with the pattern's zero and
// displacement terms and the phase's own shifts.
float Corrected_Reflection_Position(int32_t p, int32_t n, int32_t j);
// The instrument terms a writer adds to the position of a time-of-flight or
// energy-dispersive reflection: the writers of the reflection lists, of the
// per-phase contributions and of the profile-points file each keep their own
// set, so the files they write stay as the readers know them.
struct Peak_Position_Terms {
  bool tof_zero_i = false;    // time of flight: the instrumental zero
  bool other_zero_i = false;  // any other non-angle abscissa: the instrumental zero
  bool tof_inverse_d = false; // time of flight: Dtt_1overD / d
  bool ed_quadratic = false;  // energy dispersive: Dtt2 / d^2
};
inline constexpr Peak_Position_Terms Reflection_List_Terms{.tof_zero_i = true, .other_zero_i = true, .ed_quadratic = true};
inline constexpr Peak_Position_Terms Phase_Contribution_Terms{.tof_zero_i = true, .tof_inverse_d = true, .ed_quadratic = true};
inline constexpr Peak_Position_Terms Profile_Points_Terms{.tof_inverse_d = true};
// The corrected position of a reflection of phase n at pos (abscissa of the
// pattern) with d-spacing d: the refined zero plus, for an angle, the
// pattern's and the phase's displacement shifts; for time of flight with
// Npr 10 the position itself; otherwise the Dtt2 term and the terms chosen.
float Corrected_Peak_Position(int32_t p, int32_t n, float pos, float d, const Peak_Position_Terms& terms);

// ---- atom_file.cpp
// <code><nn>.atm: every position in the cell of the atoms of phase n (atoms
// offset+1 ..); a magnetic phase stops the run (not written yet).
void WRITE_ATOM_FILE(int32_t n, int32_t offset);

// ---- sch_file.cpp
// <code><n>.sch of phase n: Schakal (Jvi 1) or STRUPLO (Jvi 2) input.
void WRITE_SCH_FILE(int32_t n);
// Element and number parts of an atom label for a STRUPLO atom line.
void Split_Struplo_Label(const std::string& label, std::string& element, std::string& number);

// ---- surface_files.cpp
// Directions of the upper half sphere, theta 0..90 fastest, phi 0..360: the
// value of (theta, phi) at index theta + 91 phi.
inline constexpr int32_t Surface_Grid_Size = 91 * 361;
// <code>_size_<n>.siz: the apparent size along every direction of phase n in
// pattern p, limited to smax, and its diagram files.
void GEN_SIZEF(int32_t n, int32_t p, float smax);
// <code>_strain_<n>.str: the apparent strain (x 10^4) along every direction,
// and its diagram files.
void GEN_STRAINF(int32_t n, int32_t p);
// <root>.bin, <root>.vts and <root>.ggrid: the surface (scaled to at most 1)
// as a solid of 61^3 voxels (20 inside, 0 outside) in the cube -1..1; kind
// "size" or "strain" chooses the title.
void WRITE_DIAGRAM_FILE(int32_t n, const std::vector<float>& surface, const std::string& root, const std::string& kind);

// ---- plot_files.cpp
// <code>.pl1 and <code>.pl2 of pattern n in the layouts of Prf 4, 5 and 6;
// WRITE_PL_4 zeroes the observed and calculated values of excluded points.
void WRITE_PL_4(int32_t n, int32_t reflections, float bkg_min, float y_max);
void WRITE_PL_5(int32_t n, int32_t reflections, float bkg_min, float y_max);
void WRITE_PL_6(int32_t n, int32_t reflections, float bkg_min, float y_max);
// The Grace project file <code>.agr (<code>_<n>.agr with several patterns).
void WRITE_AGR(int32_t n, int32_t reflections, float y_max, int32_t npts);
// The IGOR text file of pattern n on the open profile-file unit, which it closes.
void WRITE_IGOR(int32_t n, int32_t reflections, int32_t nph, int32_t npts);

// ---- profile_point_files.cpp
// The contribution of phase n to the calculated profile of pattern p,
// <code><n><s>.sub on unit 23 (Ipr 2: alone, Ipr >= 3: with the background);
// VAR of the pattern receives it. mag: lowest bit set, the magnetic squared
// structure factors are summed.
void WRITE_PHASE_CONTRIBUTION(int32_t p, int32_t n, int32_t mag);
// The calculated-profile file (.spr) of pattern p with npts points: at the
// points nearest the profile-matching phase's reflections, or at every point
// (all_points).
void WRITE_PROFILE_POINTS(int32_t p, int32_t npts, bool all_points);
// The term of reflection m at point i of an angle or a time-of-flight
// pattern (profile value times corrections), also returned.
// The profile term of reflection l of phase n of pattern p at abscissa x
// without the squared structure factor (scale, intensity factor, shape,
// asymmetry and correction); 0 outside the window. Sets PROFILE_STATE.
float Reflection_Profile_Term(int32_t p, int32_t n, int32_t l, float x);
float PROFILE_POINT_TERM_ANGLE(int32_t i, int32_t m, int32_t p, float& c);
float PROFILE_POINT_TERM_TOF(int32_t i, int32_t m, int32_t p, float& c);

// ---- tof_irf_file.cpp
// Opens TOF_irf_file.irf on unit 111 (replacing it) and writes its head.
void Open_Tof_Irf_File();
// The head of pattern p's bank with its total zero shift; the bank's line
// count and last d start afresh.
void Write_Tof_Irf_Bank_Head(int32_t p, float zero);
// The line of reflection j of phase n in pattern p, right after its line in
// the listing's reflection table: only for a requested time-of-flight
// pattern, a Thompson-Cox-Hastings kind (Npr 7, 9, 10, 13) and a d-spacing
// more than 0.001 above the bank's last line. position is the corrected
// position of the reflection.
void Write_Tof_Irf_Line(int32_t p, int32_t n, int32_t j, float position);
// The NPOINTS and END lines that close the current bank.
void Write_Tof_Irf_Bank_End();

}  // namespace brovenix
