// ZORL_BOND_VALENCE_DATA: the built-in data of the bond-valence code. Four
// record tables keyed by species symbol (species properties, energy
// parameters against oxide, bond-valence parameters R0/B, soft bond-valence
// parameters), the element tables of oxidation states and electronegativity,
// and the constant lists of anions, anion radii and references.
//
// The constant rows live in the *_table.cpp files of this folder, written by
// scripts/tables/bond_valence/gen_bond_valence_tables.py. The tables hold every value
// that the published sets give and that could be carried here; a value that
// is not held is an empty BV_Value in the tables (never a zero), the
// knowledge masks below say which pairs are incomplete, and the bond-valence
// code reports such a pair with Missing_BV_Parameters_Message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/array.h"

namespace zorl {

inline constexpr int BV_Anion_Count = 14;
inline constexpr int Species_Info_Rows = 183;
inline constexpr int Cation_Param_Rows = 132;
inline constexpr int BVS_Param_Rows = 247;
inline constexpr int Soft_BVS_Rows = 168;
inline constexpr int Oxidation_Elements = 108;

// ---------------------------------------------------------------------------
// Constant lists (valid from program start, never written)
// ---------------------------------------------------------------------------

// The 14 anions in column order of every 14-value array: "O-2 ", "F-1 ",
// "CL-1", "BR-1", "I-1 ", "S-2 ", "SE-2", "TE-2", "N-3 ", "P-3 ", "AS-3",
// "H-1 ", "O-1 ", "SE-1" (4 characters each).
extern const rt::FArray<std::string_view, BV_Anion_Count> BV_Anion_Symbols;
// Default ionic radius of each anion, in angstrom (kept in single precision).
extern const rt::FArray<float, BV_Anion_Count> BV_Anion_Radii;
// Literature references, indices 0 to 35; entry 0 is the one for parameters
// that the user supplied. Texts are at most 80 characters, without the
// blanks that fill a field of 80 (rt's fixed-text convention).
extern const rt::FixedArray<std::string_view, rt::Dim<0, 35>> BV_References;

// The older 32-bit engine build (Brovenix32) carries a shorter list: indices
// 0 to 32, entry 0 the bare "Unknown", entries 1 to 32 those of BV_References
// (read from there, not held twice). Indexed and bounded as the list it was.
struct BV_References_Brovenix32_Type {
  static constexpr int32_t lbound() { return 0; }
  static constexpr int32_t ubound() { return 32; }
  std::string_view operator()(int32_t i) const {
#ifdef RT_BOUNDS_CHECK
    if (i < lbound() || i > ubound()) rt::detail::array_index_error(1, i, lbound(), ubound());
#endif
    return i == 0 ? std::string_view("Unknown") : BV_References(i);
  }
};
inline constexpr BV_References_Brovenix32_Type BV_References_Brovenix32{};

// ---------------------------------------------------------------------------
// Records and tables
// ---------------------------------------------------------------------------

// One chemical species (element in one oxidation state, or a special key).
struct SPECIES_INFO_TYPE {
  int32_t Atomic_Number = 0;             // -1 for NH+1 and DU-1
  std::string Symbol;                    // 4 characters, "LI+1", "H+1 "
  int32_t Charge = 0;                    // elementary charges
  int32_t Element_Valence = 0;
  float Atomic_Mass = 0.0f;              // g/mol
  int32_t Principal_Quantum_Number = 0;
  int32_t Group_Number = 0;              // short periodic table
  int32_t Block = 0;                     // 0 H/pseudo, 1 s,p, 2 d, 3 f
  float Radius = 0.0f;                   // angstrom; below 0.01 means none
  float Softness = 0.0f;                 // 1/eV; 0.99999 means not available
};

// A value of the parameter tables that the built-in rows may not hold: empty
// where the published value could not be carried here (see the knowledge
// masks below), so that no caller can take an absent value for zero.
using BV_Value = std::optional<float>;
using BV_Ref = std::optional<int32_t>;

// Morse-type energy parameters of one cation against "O-2 ". A field is
// empty where Cation_Param_Known_Fields gives '?'; D0 and Rmin marked 'd'
// there are derived from R0, b = 1/Alpha and Nc by the energy table's rule
// (Derived set).
struct CATION_PARAM_TYPE {
  std::string Symbol;                    // 5 characters, "LI+1 ", "NH4+1"
  BV_Value Nc;                           // average coordination number
  BV_Value R0;                           // angstrom
  BV_Value Cutoff;                       // angstrom
  BV_Value D0;                           // eV
  BV_Value Rmin;                         // angstrom
  BV_Value Alpha;                        // 1/angstrom
  int32_t Ref_Index = 0;                 // into BV_References
  bool Derived = false;                  // D0 and Rmin derived, not published
};

// Bond-valence parameters s = exp((R0 - d)/B) of one cation against anion k.
// A pair that the set does not give holds R0 0.0, B 0.37 and Ref_Index 0. A
// pair whose published values are not held is empty in R0 and B, and in
// Ref_Index too unless its reference is known (BVS_Param_Knowledge), unless
// it is derived: then Derived(k) is set, R0 is the value of the rule of
// Brese and O'Keeffe (1991) from the elements' r and c, B is 0.37, and
// Ref_Index holds the set's reference where known (BV_Derived_Reference
// names the rule in listings). Only a pair the set is known to fill is ever
// derived; a pair not known to be filled stays empty.
struct BVS_PARAM_TYPE {
  std::string Symbol;                    // 4 characters, "AL+3", "B+3 "
  rt::FArray<BV_Value, BV_Anion_Count> R0{};
  rt::FArray<BV_Value, BV_Anion_Count> B{};
  rt::FArray<BV_Ref, BV_Anion_Count> Ref_Index{};
  rt::FArray<bool, BV_Anion_Count> Derived{};
};

// Soft bond-valence parameters of one cation against anion k; a pair that the
// set does not give holds 0 in all five arrays, a pair whose published values
// are not held is empty as in BVS_PARAM_TYPE (Soft_BVS_Knowledge).
struct SOFT_BVS_PARAM_TYPE {
  std::string Species;                   // 4 characters
  rt::FArray<BV_Value, BV_Anion_Count> d0{};         // angstrom
  rt::FArray<BV_Value, BV_Anion_Count> b0{};         // angstrom
  rt::FArray<BV_Value, BV_Anion_Count> Coord_Num{};  // 0 when none is given
  rt::FArray<BV_Value, BV_Anion_Count> Cutoff{};     // angstrom
  rt::FArray<BV_Ref, BV_Anion_Count> Ref_Index{};
};

// Module tables: unallocated at program start; a fill allocates (when
// unallocated) and rewrites every row in place; a release frees. No locks:
// fill and release only where no other thread reads.
inline rt::Array<SPECIES_INFO_TYPE, 1> Species_Info_Table;   // 1..183
inline rt::Array<CATION_PARAM_TYPE, 1> Cation_Param_Table;   // 1..132
inline rt::Array<BVS_PARAM_TYPE, 1> BVS_Param_Table;         // 1..247
inline rt::Array<SOFT_BVS_PARAM_TYPE, 1> Soft_BVS_Table;     // 1..168

// Element tables by atomic number Z (second index); states stand first,
// the rest of the column is 0; electronegativity 0 means none.
inline rt::Array<int32_t, 2> Usual_Oxidation_States;         // (1:8, 1:108)
inline rt::Array<int32_t, 2> Reported_Oxidation_States;      // (1:11, 1:108)
inline rt::Array<double, 1> Electronegativity_Table;         // (1:108)

void Fill_Species_Info_Table();
void Fill_Cation_Param_Table();
void Fill_BVS_Param_Table();
void Fill_SBVS_Param_Table();
void Remove_Species_Info_Table();
void Remove_Cation_Param_Table();
void Remove_BVS_Param_Table();
void Remove_SBVS_Param_Table();

// The 32-bit engine build's table: the same rows, except that H+1 has no
// F-1 pair (0.0 / 0.37 / 0), so that index 34 occurs at no pair.
void Fill_BVS_Param_Table_Brovenix32();

void Fill_Oxidation_States_8();
void Fill_Oxidation_States_11();
void Fill_Electronegativity_Table();

// Releases every table of the module (tests call it between cases).
void reset_bond_valence_data();

// ---------------------------------------------------------------------------
// Look-ups as the readers make them: rows 1, 2, ... in table order, the
// first row whose key equals the wanted one with trailing blanks ignored and
// otherwise exactly (case counts). 0 when no row matches. The table must be
// filled. BV_Anion_Index searches BV_Anion_Symbols the same way.
// ---------------------------------------------------------------------------
int BV_Anion_Index(std::string_view anion);
int Species_Info_Index(std::string_view species);
int Cation_Param_Index(std::string_view cation);
int BVS_Param_Index(std::string_view cation);
int Soft_BVS_Index(std::string_view cation);

// Text of BV_References(index) without trailing blanks; index 0 for an index
// outside 0..35.
std::string BV_Reference_Text(int index);

// ---------------------------------------------------------------------------
// What the built-in rows hold. The published values of many pairs could not
// be carried here; these masks tell the readers which values are real. They
// describe the constant rows, so they answer by row and anion column whether
// or not the table is filled.
// ---------------------------------------------------------------------------
enum class BV_Knowledge : char {
  Known = '.',            // every field of the pair is the published value
  Filling_Unknown = '?',  // not known whether the set has parameters for the pair
  Values_Unknown = 'r',   // the pair has parameters; Ref_Index is stored,
                          // R0/B (or d0/b0/Coord_Num/Cutoff) are not known
  Filled_Unknown = 'x',   // the pair has parameters; its values and its
                          // reference index are not all known
};

// Pair (row, anion column k) of BVS_Param_Table, rows 1..247, k 1..14.
// The mask tells what the published set holds; derived values do not
// change it (BVS_Param_Derivation tells them).
BV_Knowledge BVS_Param_Knowledge(int row, int k);

// How the values of pair (row, k) of BVS_Param_Table were derived here.
enum class BV_Derivation : char {
  None = '-',            // R0 and B as the knowledge mask says
  Filled_Pair = 'd',     // the set fills the pair; R0 by the rule, B 0.37
};
BV_Derivation BVS_Param_Derivation(int row, int k);

// The reference text of derived pairs: the rule, its source and B.
std::string_view BV_Derived_Reference();
// Pair (row, k) of Soft_BVS_Table, rows 1..168.
BV_Knowledge Soft_BVS_Knowledge(int row, int k);
// True when all six reals of Cation_Param_Table(row) are held (published, or
// D0 and Rmin derived).
bool Cation_Param_Known(int row);
// Per field of Cation_Param_Table(row), in the order Nc, R0, Cutoff, D0,
// Rmin, Alpha: '.' known, 'd' derived, '?' not known.
std::string_view Cation_Param_Known_Fields(int row);

// The message for a pair whose built-in values are not held, e.g.
// " Built-in bond-valence parameters of CA+2 with O-2 are not available in this
// build: give them in the input" (keys without trailing blanks). what names the set ("bond-valence", "soft bond-valence",
// "bond-valence energy").
std::string Missing_BV_Parameters_Message(std::string_view what, std::string_view cation,
                                          std::string_view anion);

}  // namespace zorl
