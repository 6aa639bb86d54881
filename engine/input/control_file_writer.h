// The control-file writer: WRITE_PCR writes the control file back after the
// last cycle, block by block in the reader's order, with the refined values
// and their code words, so that the file reads back into the same state.
// The file is written whole (a temporary name, renamed over the target only
// when every write and the close succeeded): a failure never cuts the user's
// control file.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/input_value_ranges.h"

namespace brovenix {

struct CONTROL_FILE_WRITER_Type {
  // The current global chi-square (Bragg contribution) that the refinement
  // leaves; 0 or below when none was computed (no comment line is written).
  float Global_Chi2 = 0.0f;
  // Running counts that the atom lines advance to find the stored extra
  // parameters of "SASH" atoms and of multipole atoms; 0 before the first phase.
  int32_t FORM_FACTOR_OBJECT_COUNT = 0;
  int32_t MULTIPOLE_RECORD_COUNT = 0;
  // The file the last call wrote ("" when it wrote none).
  std::string Written_File;
  // While WRITE_PCR writes: every record that holds numbers, with the text
  // of each number as written, in the order written; the read-back of the
  // new text checks each against what the line reader takes from the file.
  struct Written_Numbers {
    std::string record;
    std::vector<std::string> numbers;
    std::string kinds;  // per number: 'I' integer, 'F' real, 'N' no finite number
  };
  bool Keeping = false;
  int64_t Lines_Written = 0;  // records the writer wrote (a lost one is a failed write)
  std::vector<Written_Numbers> Kept_Records;
  // The values the new text could not hold, one line each (empty when the
  // last write read back whole).
  std::vector<std::string> Unfit_Values;
  // While Hold is set, WRITE_PCR keeps the new text and the file it goes to
  // in Held in place of writing them: the run judges its results first and
  // then writes the held text (Put_Held_Control_File) or drops it, so that
  // a run whose results cannot be taken leaves the control file as it was.
  struct Held_Text {
    std::string target;
    bool as_new = false;
    std::vector<std::string> text;
  };
  bool Hold = false;
  std::optional<Held_Text> Held;
  void reset() { *this = CONTROL_FILE_WRITER_Type{}; }
};
inline CONTROL_FILE_WRITER_Type CONTROL_FILE_WRITER;

// The atom section of a phase by its kind (atoms, mode block, cell
// transformation); nothing for a phase without atoms.
void Write_Pcr_Atom_Section(int32_t unit, int32_t phase);
// The COMMANDS block of a phase; MAGDOM lines get the current populations of
// the phase's domain set after their colon (the stored lines keep them).
void Write_Pcr_Command_Lines(int32_t unit, int32_t phase);
// The symmetry block after the space-group line (operators with their
// magnetic matrices, basis-function head, stored symmetry lines, time reversal).
void Write_Pcr_Symmetry_Block(int32_t unit, int32_t phase);

// The propagation vectors that the reader would refuse as written: a single
// vector of a magnetic phase (Jbt 1 or -1, no opposite vectors appended) that
// the refinement moved off a point equivalent to -K, one message each.
std::vector<std::string> Refused_Propagation_Vectors();

// Writes the control file: over the control file that was read (unit 1,
// closed first; <code>.pcr when unit 1 is not open) when Pcr is 1, as
// <code>.new for any other non-zero Pcr. Does nothing when Pcr is 0.
// The new text is read back before it replaces anything: a value that it
// cannot hold so that the reader takes it back (a number that is no number,
// a propagation vector the reader refuses) keeps the control file as it was;
// the new text goes to <code>.new and the console and the listing name each
// such value.
// A <code>.new that cannot be written: status 100 and "Error opening file:
// <code>.new" in the line reader's state, the message written to the message
// unit and the listing, and the run goes on. A control file that cannot be
// rewritten stays as it was and the run ends as for any job file that cannot
// be written (Write_Job_File_Whole: the file and the reason, exit 1).
void WRITE_PCR();
// Writes the text that WRITE_PCR held, as WRITE_PCR writes it (its failures
// the same), and forgets it; nothing when no text is held.
void Put_Held_Control_File();
// The read-back of a new control-file text (its records in order) against
// the numbers the writer kept: the values it cannot hold, one message each.
std::vector<std::string> Read_Back_Control_Text(const std::vector<std::string>& text,
                                                const std::vector<CONTROL_FILE_WRITER_Type::Written_Numbers>& kept);

// The atoms of nuclear and magnetic phases (Jbt 10, -10; and -6 before its
// modes): values, moments, betas, form-factor, multipole and orbital lines
// with their exponents and local frames, form-factor objects.
void WRITE_MAGNETIC_ATOM_LINES(int32_t unit, int32_t phase);


// The blocks of the head and of the patterns (rows before the first phase),
// written to an open unit; the preparation steps of WRITE_PCR come first.
void Write_Pcr_Head(int32_t unit);
void Write_Pcr_Pattern_Blocks(int32_t unit);
// The phase header: separators, agreement lines, name, commands, phase lines,
// distance and bond-valence lines, space-group line and symmetry block.
void Write_Pcr_Phase_Header(int32_t unit, int32_t phase);
// The block of a Laue or single-crystal pattern (Uni 10) in place of its
// wavelength line.
void Write_Pcr_Laue_Block(int32_t unit, int32_t pattern);
// The phase's intensities in the pattern are integrated intensities (Irf 4 or
// -4, or a run whose Cry is not 0): its block is the single-crystal one, as
// the reader reads it and the writer writes it.
bool Integrated_For_Phase(int32_t phase, int32_t pattern);
// The slots of the block of a phase in a pattern that carry a range: the
// single-crystal list for an integrated block, the powder list (with alphQ
// and betaQ where a time-of-flight phase has no shift model to keep in their
// slots, and the slots of the lines the block holds) for a powder block; and
// the chiral fraction of a phase that has one, in every variant.
std::vector<Ranged_Slot> Ranged_Block_Slots(int32_t phase, int32_t pattern);
// The profile lines of a phase in a pattern that is not integrated: scale,
// shape, strain, size and widths.
void Write_Pcr_Profile_Lines(int32_t unit, int32_t phase, int32_t pattern);
// Cell, preferred-orientation and asymmetry lines, own zero shifts,
// multi-axial preferred orientation (patterns not integrated), then the
// second-wavelength widths and the additional pair (every pattern).
void Write_Pcr_Cell_Lines(int32_t unit, int32_t phase, int32_t pattern);
// The block of a phase in an integrated-intensity pattern: scale factors (or
// a scale and domain fractions, the last fraction completing the sum to 1),
// extinction, cell and the x-Lambda/2 line.
void Write_Pcr_Integrated_Lines(int32_t unit, int32_t phase, int32_t pattern);
// Before each phase's patterns: the first phase's cell for its first
// integrated pattern taken from its first pattern that is not integrated.
void Copy_Integrated_Pattern_Cell();
// The platelet-needle vector of size models 1 and -1.
void Write_Pcr_Platelet_Line(int32_t unit, int32_t phase);
// The factors of x, y, z, Biso and occupancy in the atom lines: 1, except
// the cell length along the layer axis of a LAYER_A, LAYER_B or LAYER_C phase.
std::array<float, 5> Layer_Factors(int32_t phase);
// The number of atoms of the phases before this one.
int32_t Atom_Offset(int32_t phase);
// The atom lines of a Jbt 0, 2 or -2 phase: values and codes, betas,
// form-factor parameters and form-factor objects of "SASH" atoms.
void WRITE_ATOM_LINES(int32_t unit, int32_t phase);
// The form-factor lines of an atom with N_t 4 or 5 (either sign), the
// form-factor object of a "SASH" atom, and the tagged betas of N_t 5.
void Write_Pcr_Form_Factor_Lines(int32_t unit, int32_t atom, int32_t nt);
// The atom lines of a rigid-group phase (Jbt 4, -4); angles held in radians
// (Rigid_Angles_In_Radians of the phase) are turned into degrees first.
void WRITE_RIGID_GROUP_LINES(int32_t unit, int32_t phase);
// The atom lines of a superspace phase (Jbt 7, -7) with their modulation harmonics.
void Write_Pcr_Superspace_Atom_Lines(int32_t unit, int32_t phase);
// The mode block after the atoms of a symmetry-mode phase (Jbt 6, -6).
void WRITE_SYMMETRY_MODES(int32_t unit, int32_t phase);
// Magnetic phases whose atoms take the four-line magnetic layout (Jbt 1, 3,
// 5, 15 with either sign and every kind without a writer of its own).
bool Inline_Magnetic_Atoms(int32_t phase);
void Write_Pcr_Magnetic_Atom_Lines(int32_t unit, int32_t phase);
// The multiple-cell transformation after the atoms of a phase with Jdi 2 or -2.
void Write_Pcr_Cell_Transformation(int32_t unit, int32_t phase);
// The peak-shift lines of a phase with Sol not 0: shifts and ModS, then the
// shift axis, the selective shift conditions or the coefficient table of a
// Laue class.
void Write_Pcr_Peak_Shift(int32_t unit, int32_t phase, int32_t pattern);
// The size and strain blocks of the phase in the pattern (selective and
// harmonic size, axial and additional strain, generalised size, strain
// coefficient tables, Lorentzian strain, TLS parameters).
void Write_Pcr_Size_Strain(int32_t unit, int32_t phase, int32_t pattern);
// The phase's special reflections in the pattern, with their five profile
// corrections each (slot groups after those of the earlier phases).
void Write_Pcr_Special_Reflections(int32_t unit, int32_t phase, int32_t pattern);
// After the phase's patterns: propagation vectors, chiral fractions and the
// soft distance, angle and moment constraints.
void Write_Pcr_Phase_Closing(int32_t unit, int32_t phase);
// After the last phase: the limits (plain, or with steps and boundary
// conditions for annealing and single-crystal runs).
void Write_Pcr_Limits(int32_t unit);
// The Monte Carlo, annealing or single-crystal block, the linear restraints
// and the plot range.
void Write_Pcr_Closing_Blocks(int32_t unit);

// Next data-file name of a sequential multi-pattern series: the number after
// the last "_" (before the last "." when there is one) stepped up, or down
// when the series counts downward, until <name><extension> exists; stepping
// stops at the series' last number, at 0 and at the largest number of as many
// digits. The name stays as it was when its number cannot step or is no number.
std::string Step_Sequential_Name(const std::string& name, const std::string& extension, bool ascending,
                                 int32_t last_number);

}  // namespace brovenix
