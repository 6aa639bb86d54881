// The magnetic space-group database: the 1651 magnetic space groups in their
// BNS and OG descriptions and the two point-operator tables, read on demand
// from "magnetic_data.txt" in the folder "Databases" of the engine home
// (environment variable BROVENIX), kept in the module data block
// MAGNETIC_DATABASE, saved to and restored from the binary stream file
// "magnetic_data.bin", and reported one group at a time.
//
// The text file is not part of the sources: scripts/tables/make-magnetic-database
// writes it from public data (see that script for the source and the layout
// choices).
//
// Every array of the data block is allocated at its full size (about 762 MB)
// so that any group, operator, site and position is reached by direct
// indexing; 1-based, column-major, with the shapes given below. Texts are
// fixed-width fields held as std::string (a shorter string reads as the
// field padded with blanks).
//
// Not re-entrant: the data block and its flags are module state; call from
// one thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "crystlib/geometry/zorl_geometry_3d.h"
#include "runtime/array.h"

namespace zorl {

// ---- Limits of the data block -------------------------------------------------
inline constexpr int32_t Magnetic_Db_Groups = 1651;
inline constexpr int32_t Magnetic_Db_Nonhex_Ops = 48;   // non-hexagonal point operators
inline constexpr int32_t Magnetic_Db_Hex_Ops = 24;      // hexagonal point operators
inline constexpr int32_t Magnetic_Db_Max_Ops = 96;      // operators per description
inline constexpr int32_t Magnetic_Db_Max_Lattice = 6;   // lattice translations per description
inline constexpr int32_t Magnetic_Db_Max_Sites = 27;    // Wyckoff sites per group
inline constexpr int32_t Magnetic_Db_Max_Positions = 96;  // positions per site

// Widths of the text fields.
inline constexpr int Magnetic_Db_Op_Name_Length = 8;
inline constexpr int Magnetic_Db_Op_Xyz_Length = 10;
inline constexpr int Magnetic_Db_Number_Text_Length = 12;
inline constexpr int Magnetic_Db_Symbol_Length = 14;
inline constexpr int Magnetic_Db_Message_Length = 256;
inline constexpr int Magnetic_Db_Path_Length = 512;

// ---- The data block ---------------------------------------------------------------
// g: group 1..1651; j: operator or translation; s: site; k: position. A 3x3
// matrix M(i, j) has rows i (output component i) and columns j.
struct MAGNETIC_DATABASE_TYPE {
  rt::Array<std::string, 1> Db_Nonhex_Op_Name;   // (48), texts of 8
  rt::Array<std::string, 1> Db_Nonhex_Op_Xyz;    // (48), texts of 10
  rt::Array<int32_t, 3> Db_Nonhex_Op_Matrix;     // (3,3,48)
  rt::Array<std::string, 1> Db_Hex_Op_Name;      // (24), texts of 8
  rt::Array<std::string, 1> Db_Hex_Op_Xyz;       // (24), texts of 10
  rt::Array<int32_t, 3> Db_Hex_Op_Matrix;        // (3,3,24)
  rt::Array<std::string, 1> Bns_Number_Text;     // (g), texts of 12
  rt::Array<int32_t, 2> Bns_Number;              // (2,g)
  rt::Array<std::string, 1> Bns_Symbol;          // (g), texts of 14
  rt::Array<std::string, 1> Og_Number_Text;      // (g), texts of 12
  rt::Array<int32_t, 2> Og_Number;               // (3,g)
  rt::Array<std::string, 1> Og_Symbol;           // (g), texts of 14
  rt::Array<int32_t, 1> Mag_Type;                // (g), 1..4
  rt::Array<int32_t, 3> Og_Bns_Matrix;           // (3,3,g), type 4
  rt::Array<int32_t, 2> Og_Bns_Origin;           // (3,g), numerators
  rt::Array<int32_t, 1> Og_Bns_Denominator;      // (g)
  rt::Array<int32_t, 1> Ops_Count;               // (g), shared: both descriptions list as many
  // The sites of the BNS description (the only one of types 1-3); the OG
  // description of a type-4 group has its own (Og_Wyckoff_*), since its cell
  // and its site counts differ.
  rt::Array<int32_t, 1> Wyckoff_Count;           // (g)
  rt::Array<int32_t, 2> Wyckoff_Pos_Count;       // (s,g)
  rt::Array<int32_t, 2> Wyckoff_Multiplicity;    // (s,g)
  rt::Array<std::string, 2> Wyckoff_Letter;      // (s,g), texts of 1
  rt::Array<int32_t, 1> Bns_Lattice_Count;       // (g)
  rt::Array<int32_t, 3> Bns_Lattice_Vector;      // (3,j,g), numerators
  rt::Array<int32_t, 2> Bns_Lattice_Denominator; // (j,g)
  rt::Array<int32_t, 2> Bns_Op_Point;            // (j,g), point-operator number
  rt::Array<int32_t, 3> Bns_Op_Translation;      // (3,j,g), numerators
  rt::Array<int32_t, 2> Bns_Op_Denominator;      // (j,g)
  rt::Array<int32_t, 2> Bns_Op_Time_Reversal;    // (j,g), +1 or -1
  rt::Array<int32_t, 4> Bns_Wyckoff_Translation; // (3,k,s,g), numerators
  rt::Array<int32_t, 3> Bns_Wyckoff_Denominator; // (k,s,g)
  rt::Array<int32_t, 5> Bns_Wyckoff_Xyz;         // (3,3,k,s,g)
  rt::Array<int32_t, 5> Bns_Wyckoff_Moment;      // (3,3,k,s,g)
  rt::Array<int32_t, 1> Og_Lattice_Count;        // (g)
  rt::Array<int32_t, 3> Og_Lattice_Vector;       // (3,j,g)
  rt::Array<int32_t, 2> Og_Lattice_Denominator;  // (j,g)
  rt::Array<int32_t, 2> Og_Op_Point;             // (j,g)
  rt::Array<int32_t, 3> Og_Op_Translation;       // (3,j,g)
  rt::Array<int32_t, 2> Og_Op_Denominator;       // (j,g)
  rt::Array<int32_t, 2> Og_Op_Time_Reversal;     // (j,g)
  rt::Array<int32_t, 4> Og_Wyckoff_Translation;  // (3,k,s,g)
  rt::Array<int32_t, 3> Og_Wyckoff_Denominator;  // (k,s,g)
  rt::Array<int32_t, 5> Og_Wyckoff_Xyz;          // (3,3,k,s,g)
  rt::Array<int32_t, 5> Og_Wyckoff_Moment;       // (3,3,k,s,g)
  rt::Array<int32_t, 1> Og_Wyckoff_Count;        // (g)
  rt::Array<int32_t, 2> Og_Wyckoff_Pos_Count;    // (s,g)
  rt::Array<int32_t, 2> Og_Wyckoff_Multiplicity; // (s,g)
  rt::Array<std::string, 2> Og_Wyckoff_Letter;   // (s,g), texts of 1
};
inline MAGNETIC_DATABASE_TYPE MAGNETIC_DATABASE;

// ---- Module state -------------------------------------------------------------------
// Loaded says that the arrays exist (set by Allocate_Magnetic_Database before
// any value is read), not that a read succeeded: check Magnetic_Db_Error.
inline bool Magnetic_Db_Loaded = false;
// True once a read (text or binary) has filled the whole data block without
// error; false from the start of a read and after the block is released.
inline bool Magnetic_Db_Complete = false;
inline bool Magnetic_Db_Error = false;
inline std::string Magnetic_Db_Error_Message;  // 256 characters when set
inline std::string Magnetic_Db_Home;           // value of BROVENIX at the last read (512)
inline std::string Magnetic_Db_Path;           // full path of the last read (512)

// Releases the data block and clears every flag and text (tests call it).
void Reset_Magnetic_Database_Module();

// ---- Allocation and the text reader --------------------------------------------------

// Allocates every array not yet allocated, at full size, and sets
// Magnetic_Db_Loaded; does nothing when it is already set.
void Allocate_Magnetic_Database();

// Releases every array and clears Magnetic_Db_Loaded; nothing when not loaded.
void Remove_Magnetic_Database();

// Reads "$BROVENIX/Databases/magnetic_data.txt" into the data block (allocating
// it first when needed). Reports a missing BROVENIX, a file that cannot be
// opened, a misnumbered point-operator table and any count above the limits of
// the data block through Magnetic_Db_Error and its message; after a failure
// the data block is released (Magnetic_Db_Loaded false), so a caller that
// tests only the loaded flag reads again instead of using a partial table.
// A value that cannot be read, or the end of the file before the last group,
// ends the run with the input system's read error (rt::Stop, non-zero), as
// a Fortran read without an iostat does; the unit is closed and the data
// block released on the way out.
void Read_Magnetic_Database();

// ---- Binary cache "magnetic_data.bin" (current folder) --------------------------------

// Creates or replaces "magnetic_data.bin" and writes the whole data block as a
// stream of 4-byte little-endian integers and blank-padded texts, in the order
// of the text file (an empty list takes no bytes). The file is written whole
// (under a temporary name, renamed over the old cache at the end): a file that
// cannot be written ends the run (rt::Stop) and leaves the old cache as it was. On a data block that is not allocated it
// writes nothing and sets the module error.
void Write_Magnetic_Binary();

// Reads "magnetic_data.bin" back into the allocated data block. A missing file
// or a read past its end ends the run (rt::Stop); a count above the limits of
// the data block, or a point-operator number outside its table, stops the
// read with the module error (and releases the data
// block, as the text reader does); on a data block that is not allocated it
// reads nothing and sets the module error.
void Read_Magnetic_Binary();

// ---- Reports of one group (g in 1..1651 of a loaded database) -------------------------
// Operator names come from the hexagonal or the non-hexagonal table by the
// symmetry module's Current_Hexagonal, which these routines neither set nor
// test: a caller sets it for the group first (true for BNS numbers 143-194).

// The formatted report of group g on unit (standard output, unit 6, when the
// unit is not given; lattice translations and positions are then written
// several to a line, with a unit one to a line). With both setting (M) and
// origin (o) given, the Wyckoff positions are carried into that setting:
// direct (default true) says that M and o take the standard setting to the
// new one. choice ("BNS" default, or "OG") picks the description of a type-4
// group and is ignored for the other types. A singular M writes
// " => Inversion Matrix Failed in: write_magnetic_data!" on standard output
// and nothing else.
void write_magnetic_data(int32_t g, std::optional<int32_t> unit = std::nullopt,
                         const std::optional<RealMat3>& setting = std::nullopt,
                         const std::optional<RealVec3>& origin = std::nullopt,
                         std::optional<bool> direct = std::nullopt,
                         std::optional<std::string_view> choice = std::nullopt);

// The compact labelled listing of group g on unit.
void Write_Magnetic_Group_Listing(int32_t g, int32_t unit);

// The listing's content as unformatted records on unit (opened by the caller).
void Write_Magnetic_Group_Records(int32_t g, int32_t unit);

}  // namespace zorl
