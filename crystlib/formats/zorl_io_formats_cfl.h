// The CFL part of ZORL_IO_FORMATS: keyword lines of CFL text (cell,
// wavelength, range, space group, transformation), ATOM and anisotropic
// lines, the job information of a CFL file, and the structure-file reader
// with its choice of reader. Failures go to IO_Formats_Error_State (see
// zorl_io_formats.h); each routine says whether it clears the state first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "crystlib/atoms/zorl_atoms.h"
#include "crystlib/formats/zorl_io_formats.h"
#include "crystlib/geometry_calc/zorl_geometry_calc.h"
#include "crystlib/math/zorl_array_views.h"
#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/molecules/zorl_molecular_crystals.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/array.h"

namespace zorl {

using Text_Lines = Vector_View<const std::string>;

// ===========================================================================
// Keyword lines (io_cfl_keywords.cpp). Every routine clears the error state
// on entry. A keyword is found anywhere in a line (lower case compared);
// lines that start with "!" are skipped; the first line holding it counts.
// ===========================================================================

// The line's first word must begin with CELL (any case), six numbers follow.
// The line keeps what follows the first word.
void Read_Cell_Keyword(std::string& line, float& a, float& b, float& c, float& alpha, float& beta, float& gamma);
// "cell" and six numbers in lines first..last.
void Read_Cfl_Cell(Text_Lines lines, int32_t first, int32_t last, RealVec6& cell);
// "cell" with standard deviations in parentheses, set up in the frame given
// ("A" when absent); the six deviations go to the record's sigma fields.
void Read_Cfl_Cell_Metrics(Text_Lines lines, int32_t first, int32_t last, CELL_TYPE& cell,
                           std::optional<std::string_view> frame = std::nullopt);
void Read_Cfl_Cell_Sigma(Text_Lines lines, int32_t first, int32_t last, CELL_TYPE& cell);
// "wave": 1 to 3 numbers; 1.54056, 1.54056, 0 without. Never fails.
void Read_Cfl_Wavelength(Text_Lines lines, int32_t first, int32_t last, float& lambda1, float& lambda2,
                         float& ratio);
// "rngsl": sin(theta)/lambda range, 0 to 1.0 without. Never fails.
void Read_Cfl_Range(Text_Lines lines, int32_t first, int32_t last, float& stl_min, float& stl_max);
// "spgr" ("subg" when subgroup is set), then "spaceg", then "shub": the text
// after the keyword, cut to the length of symbol.
void Read_Cfl_Space_Group(Text_Lines lines, int32_t first, int32_t last, std::string& symbol, bool subgroup = false);
// "trans": twelve numbers (rows, then origin) or a setting text "a,b,c;0,0,0".
void Read_Cfl_Transformation(Text_Lines lines, int32_t first, int32_t last, Matrix3& matrix, Triple& origin);

// ===========================================================================
// Atom lines (io_cfl_atoms.cpp)
// ===========================================================================

// One ATOM line (consumed) into atom; clears the error state first.
void Read_Atom_Line(std::string& line, ATOM_TYPE& atom);
// The U_IJ, B_IJ or BETA line after an ATOM line (consumed); convention is
// "u_ij", "b_ij" or "beta". Clears the error state first.
void Read_Aniso_Line(std::string& line, ATOM_TYPE& atom, std::string_view convention);
// Every ATOM line (keyword in column 1) of lines first..last with the
// anisotropic line that may follow it. The list must be allocated with room
// for every ATOM line of the range; its count becomes the atoms stored. A
// line that fails is left out; the error state reports the last line read.
void Read_Atom_With_Aniso(Text_Lines lines, int32_t first, int32_t last, ATOM_LIST_TYPE& list);
// The labels and positions of the same lines into an allocated point list.
void Read_Atom_Points(Text_Lines lines, int32_t first, int32_t last, POINT_LIST_TYPE& points);

// ===========================================================================
// Job information (io_cfl_job.cpp)
// ===========================================================================

struct INTERVAL_TYPE {
  float Low = 0.0f;
  float High = 0.0f;
};

// The job of a CFL file: title, phases, patterns with their ranges in every
// abscissa, resolution, step, background and free command lines. Lists are
// 1-based, one entry per pattern (per phase, per command line).
struct JOB_INFO_TYPE {
  std::string Title = std::string(120, ' ');
  int32_t Num_Phases = 0;
  int32_t Num_Patterns = 0;
  int32_t Num_Cmd = 0;
  rt::Array<std::string, 1> Pattern_Type;  // 16 characters
  rt::Array<std::string, 1> Phase_Name;    // 128
  rt::Array<std::string, 1> Command;       // 128, allocated only when Num_Cmd >= 1
  rt::Array<INTERVAL_TYPE, 1> Range_Stl, Range_Q, Range_D, Range_2Theta, Range_Energy, Range_Tof, Lambda;
  rt::Array<float, 1> Lambda_Ratio, Dtt1, Dtt2;
  rt::FArray<float, 5> UVWXY{};
  float Step = 0.0f;
  float Background = 0.0f;
  void reset() { *this = JOB_INFO_TYPE{}; }
};

// Lines first..last into job (reset first). Does not touch the module's
// error state; a pattern line the free-format reader rejects ends the call
// with Line_Reader_State set.
void Read_Job_Info(Text_Lines lines, int32_t first, int32_t last, JOB_INFO_TYPE& job);

// ===========================================================================
// Phase blocks of engine control files (io_pcr_phase.cpp)
// ===========================================================================

// The cell, space group and atoms of phase `phase` (1 when absent, at most
// 20) of a control file's text: the phases are located by their "Data for
// PHASE" marks (counted from the "!Nph" line of a multi-pattern file, else
// from the job line); within the block the cell follows its "alpha ... gamma"
// heading, the symbol stands before "<--Space", the atom count after "!Nat"
// and the atoms under "!Atom ... Typ" (label, type, x y z Biso Occ ..., the
// eighth number 2 for the betas two lines below). Resets the atoms and the
// group, not the cell; does not clear the error state. A missing heading,
// symbol line or count is no failure; atoms not met keep their defaults.
void Read_Pcr_Phase(Text_Lines lines, int32_t nlines, CELL_TYPE& cell, SPACE_GROUP_TYPE& group,
                    ATOM_LIST_TYPE& atoms, std::optional<std::string_view> frame = std::nullopt,
                    std::optional<int32_t> phase = std::nullopt);

// ===========================================================================
// Structure files (io_cfl_structure.cpp)
// ===========================================================================

// The cell, space group and atoms of phase `phase` (1 when absent) of CFL
// text. Resets the atoms and the group; the job information, when given,
// is read from the phase's block.
void Read_Cfl_Structure(Text_Lines lines, int32_t nlines, CELL_TYPE& cell, SPACE_GROUP_TYPE& group,
                        ATOM_LIST_TYPE& atoms, std::optional<std::string_view> frame = std::nullopt,
                        std::optional<int32_t> phase = std::nullopt, JOB_INFO_TYPE* job = nullptr);

// Reads a structure file: its lines come from `list` when it holds lines,
// otherwise from the file (and then fill an empty list given). The reader is
// chosen by the first three characters of `format` (lower-cased; CFL when
// absent), never by the file's extension. Clears the error state first.
// "cif", "pcr" and "shx" go to the CIF, control-file phase and SHELX readers
// (zorl_io_formats_cif.h, Read_Pcr_Phase above, zorl_io_formats_shelx.h).
void Read_Structure_File(std::string_view file_name, CELL_TYPE& cell, SPACE_GROUP_TYPE& group, ATOM_LIST_TYPE& atoms,
                         std::optional<std::string_view> format = std::nullopt,
                         std::optional<int32_t> phase = std::nullopt, JOB_INFO_TYPE* job = nullptr,
                         FILE_LIST_TYPE* list = nullptr, std::optional<std::string_view> frame = std::nullopt);

// ===========================================================================
// Molecular crystals (io_molecular_crystal.cpp)
// ===========================================================================

// The MOLE and MOLEX blocks of phase `phase` (1 when absent; 1..20) of CFL
// text, each read by Read_Molecule, replace the crystal's molecules (a block
// of phase without any leaves them as they were). An "XYZ_FRAME x1 y1 z1 x2
// y2 z2 x0 y0 z0" line after a block places its molecule: the centre at x0,
// the angles of the frame with z towards x1 and x2 in the xz plane (in the
// crystal's cell, which must be set), the Euler matrix of those angles. A
// frame line of fewer than nine numbers changes nothing. Failures (the
// molecule reader's message, a frame line with a word that is no number, a
// frame of coincident or collinear points) set the error state; the
// molecules read before the failing one stay.
void Read_Cfl_Molecules_Phase(Text_Lines lines, int32_t nlines, MOLECULAR_CRYSTAL_TYPE& crystal,
                              std::optional<int32_t> phase = std::nullopt);
// The same for phase 1.
void Read_Cfl_Molecules(Text_Lines lines, int32_t nlines, MOLECULAR_CRYSTAL_TYPE& crystal);

// A molecular crystal from a structure file: the crystal is reset, the lines
// taken from `list` or the file (as Read_Structure_File does, 256
// characters), the cell, group and free atoms read by the reader of
// `format`, and for CFL text the molecules of the phase. When everything was
// read without error the free atoms are stored and, with a cell of positive
// lengths, every molecule is marked placed. A failure of the structure
// reader ends the call before any molecule is read. Clears the error state
// first.
void Read_Molecular_Crystal_File(std::string_view file_name, MOLECULAR_CRYSTAL_TYPE& crystal,
                                 std::optional<std::string_view> format = std::nullopt,
                                 std::optional<int32_t> phase = std::nullopt, JOB_INFO_TYPE* job = nullptr,
                                 FILE_LIST_TYPE* list = nullptr, std::optional<std::string_view> frame = std::nullopt);

}  // namespace zorl
