// ZORL_IO_FORMATS: the structure-file module of the library — its error
// state, text files held in memory, the phase lists of CIF and control files,
// and the magnetic space groups built from the magnetic database. Further
// readers and writers add their sections below.
//
// Failure: a routine sets IO_Formats_Error and IO_Formats_Error_Text (a
// field of 150 characters at least, a longer message kept whole) together
// and returns; the caller tests the flag. Each
// routine says whether it clears the state on entry.
//
// Names of the magnetic group record and of the database used here (the
// record is MAGNETIC_SPACE_GROUP_TYPE of the symmetry module, the arrays
// MAGNETIC_DATABASE of crystlib/groups):
//
//   record field          meaning
//   Mag_Point_Group       magnetic point-group symbol (34 characters)
//   MagType               1..4 (2 grey, 4 with anti-translations)
//   Mx_Form               operator texts written with mx,my,mz
//   Cell_Known            the magnetic cell is known
//   Constraints_Given     moment constraints given
//   To_Parent, From_Parent, To_Standard, From_Standard   setting texts (80)
//   Num_Lat, Latt         centring translations, the null one first (3 x Num_Lat)
//   Num_aLat, aLatt       anti-translations (3 x Num_aLat)
//   Centre, Centred, Centre_coord   centrosymmetry text, code and centre:
//                         Centred 0 no inversion without time reversal,
//                         1 such an inversion off the origin, 2 at the origin
//   NumOps                operators of the reduced set
//   Multiplicity          operators held, centrings included
//   Op_Symbols, Ops       x,y,z texts (40) and operators (Rotation, Translation)
//   MOp_Symbols, MOps     moment texts (40) and moment parts (Rotation, Phase:
//                         +1, or -1 for time reversal)
//   Num_Kv, Kv_Label, Kv, Irrep_Dim, Small_Irrep_Dim, Irrep_Modes   (not set here)
//
//   database array        meaning (g the group's sequential number)
//   Bns_Number_Text(g), Og_Number_Text(g)   "BNS1.BNS2", "OG1.OG2.OG3" (12)
//   Bns_Symbol(g), Og_Symbol(g)             symbols (14)
//   Mag_Type(g)                             1..4
//   Bns_Lattice_Count(g), Bns_Lattice_Vector(:, j, g), Bns_Lattice_Denominator(j, g)
//                                           the BNS lattice list, three unit vectors first
//   Wyckoff_Pos_Count(s, g), Wyckoff_Multiplicity(s, g)   BNS sites (site 1 the
//                                           general position)
//   Bns_Wyckoff_Translation(:, k, s, g), Bns_Wyckoff_Denominator(k, s, g),
//   Bns_Wyckoff_Xyz(:, :, k, s, g), Bns_Wyckoff_Moment(:, :, k, s, g)
//                                           position k of site s: translation,
//                                           rotation and moment rotation
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crystlib/math/zorl_array_views.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "runtime/array.h"

namespace zorl {

// ===========================================================================
// Error state and text files held in memory (io_frame.cpp)
// ===========================================================================

inline constexpr int IO_Formats_Message_Length = 150;

struct IO_Formats_Error_State_Type {
  bool IO_Formats_Error = false;
  std::string IO_Formats_Error_Text = std::string(IO_Formats_Message_Length, ' ');
  // What a successful read changed from what the file said (a listed set of
  // operators that is not the named symbol's); blank when nothing.
  std::string IO_Formats_Notice;
  // The line of the caller's list of lines the error stands on (from 1), 0
  // when the error names none; set by the readers of lines held in memory.
  int32_t IO_Formats_Error_Line = 0;
  void reset() { *this = IO_Formats_Error_State_Type{}; }
};
inline IO_Formats_Error_State_Type IO_Formats_Error_State;

// Shorthands for the two fields, as the callers name them.
inline bool& IO_Formats_Error = IO_Formats_Error_State.IO_Formats_Error;
inline std::string& IO_Formats_Error_Text = IO_Formats_Error_State.IO_Formats_Error_Text;
inline std::string& IO_Formats_Notice = IO_Formats_Error_State.IO_Formats_Notice;

// Flag false, text and notice blank, no line.
void Reset_IO_Formats_Error();
// Flag true and the text padded to 150 characters, never cut: a message
// names its file and its line whole (no line number of its own).
void Set_IO_Formats_Error(std::string_view text);

inline constexpr int File_List_Line_Length = 256;

// A text file in memory: Nlines lines of 256 characters, Line(1..Nlines).
struct FILE_LIST_TYPE {
  int32_t Nlines = 0;
  rt::Array<std::string, 1> Line;
  void reset() {
    Nlines = 0;
    Line.deallocate();
  }
};

// Releases the list's lines, then reads the file (trailing blanks of the name
// ignored). A missing file: "The file <name> does not exist"; an empty one:
// "The file <name> contains nothing"; both leave an empty list. Does not clear the error state first.
void Load_File_List(std::string_view file_name, FILE_LIST_TYPE& list);

// The phases of a CIF (data blocks) or of a control file ("Data for PHASE"
// blocks): their number, names (cut to the length of the caller's texts) and
// first/last lines (line_ranges(1, k), line_ranges(2, k)). The caller's arrays
// give the room: a file with more phases than min(names, range columns) is
// refused with a message naming the room. Clear the error state on entry.
void Count_Cif_Phases(std::string_view file_name, int32_t& nphases, Vector_View<std::string> phase_names,
                      Matrix_View<int32_t> line_ranges);
void Count_Pcr_Phases(std::string_view file_name, int32_t& nphases, Vector_View<std::string> phase_names,
                      Matrix_View<int32_t> line_ranges);
// Chooses by the first three characters after the file name's last ".", in
// any case: CIF or PCR.
void Count_File_Phases(std::string_view file_name, int32_t& nphases, Vector_View<std::string> phase_names,
                       Matrix_View<int32_t> line_ranges);

// ===========================================================================
// Magnetic space group from the database (io_magnetic_database_group.cpp)
// ===========================================================================

// Builds group number, BNS or OG symbol `symbol` (trailing blanks ignored,
// leading ones count; an integer is the sequential number 1..1651) from the
// magnetic database, in the setting `setting` (blank or "a,b,c;0,0,0": the
// standard one; anything else goes through Setting_Change_MagGroup, whose
// failures are reported in the symmetry module's state). parent: "symbol
// [number] transformation" of the parent space group. mxyz sets Mx_Form.
// keep_database leaves the database loaded afterwards (a loaded database read
// without error from an unchanged file is not read again). setting_flag goes
// to Setting_Change_MagGroup unchanged. Clears the error state on entry; on
// failure the group is left in its initial state.
void Set_Magnetic_Group_From_Database(std::string_view symbol, std::string_view setting,
                                      MAGNETIC_SPACE_GROUP_TYPE& group,
                                      std::optional<std::string_view> parent = std::nullopt,
                                      std::optional<bool> mxyz = std::nullopt, bool keep_database = false,
                                      std::optional<bool> setting_flag = std::nullopt);

// ===========================================================================
// Magnetic space group from lines of text (io_magnetic_group_lines.cpp)
// ===========================================================================

// Builds a magnetic group from lines first..last (1-based) in one of three
// forms chosen by mode ("pcr", "database", "cfl"; any case, leading blanks
// allowed; a block holding "Transform to standard:" and "<--nonmagnetic" is
// read as "database" whatever the mode):
//  - pcr: the explicit block: "<symbol> number:<BNS number> <--Magnetic Space
//    Group", optional "Transform to standard:", "Parent Space Group: ...
//    IT_number: n", "Transform from Parent:" lines, a line holding "N_Clat"
//    followed by "n_op cen n_c n_a", the "Centring vectors" and
//    "Anti-Centring vectors" blocks, then n_op operator lines (label, x,y,z
//    text with ",+1"/",-1", or the x,y,z text and a moment part in u,v,w or
//    mx,my,mz letters, optionally followed by the time reversal). The group is
//    completed with the inversion (cen 2), the centrings and anti-translations;
//  - database: four labelled lines naming a group of the magnetic database;
//  - cfl: a line "SHUBNIKOV <group> setting: <transformation>".
// notation: in the cfl form a text holding "mx" asks for mx,my,mz texts; in
// the pcr form its presence asks for u,v,w texts. The pcr form does not clear
// the error state; the other two do (through the database reader). Errors of
// operator texts go to the symmetry module's state.
void Readn_Set_Magnetic_Space_Group(const std::vector<std::string>& lines, int32_t first, int32_t last,
                                    MAGNETIC_SPACE_GROUP_TYPE& group, std::string_view mode,
                                    std::optional<std::string_view> notation = std::nullopt);

// ===========================================================================
// Symmetry constraints of vectors and moments (io_moment_constraints.cpp)
// ===========================================================================

// Constraints on n values v invariant under the n x n matrix M (column-major,
// double): the f eigenvalues 1 of M give the free parameters; codes '0' for a
// fixed value, else the letter of its free parameter; w the constrained values.
void Get_Symmetry_Constraints(int32_t n, const std::vector<float>& v, const std::vector<double>& M, int32_t& f,
                              std::vector<float>& multipliers, std::vector<char>& codes, std::vector<float>& w);

// A site stabilizer handed in by the caller: order (identity included) and the
// numbers of its operators in the group's list, with their lattice shifts.
struct Moment_Stabilizer {
  int32_t order = 0;
  std::vector<int32_t> ops;
  std::vector<RealVec3> shifts;
};

// Projects the moment of an atom at position onto what its site allows in the
// magnetic group and rewrites the three refinement codes (sign x (10 x
// parameter + |multiplier|)); counter is the highest parameter number handed
// out and grows by the free parameters found. Codes all below 1e-6: nothing
// changes. Without a stabilizer it is computed from the group. A report goes
// to unit when given.
void Get_Moment_Constraints(const RealVec3& position, RealVec3& moment, const MAGNETIC_SPACE_GROUP_TYPE& group,
                            int32_t& counter, RealVec3& codes, const Moment_Stabilizer* stabilizer = nullptr,
                            std::optional<int32_t> unit = std::nullopt);

// Resets the module's state (error state and the record of the last database
// read); tests call it.
void Reset_IO_Formats_Module();

}  // namespace zorl
