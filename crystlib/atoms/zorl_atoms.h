// ZORL_ATOMS: atom records and atom lists of the crystallographic library:
// ATOM_TYPE and ATOM_LIST_TYPE with their defaults, allocation and release,
// the atoms report, the 639-byte unformatted atom record, the expansion of an
// atom list over a space group, atoms with all their equivalent positions
// (ATOM_EQUIV_TYPE), the atoms of a unit cell with their neighbours
// (ATOMS_CELL_TYPE), and the species-pair texts built from atom labels.
//
// Reals are single precision as the system stores them: the unformatted atom
// record holds 4-byte reals and integers. Texts are std::string fields of the
// widths stated (blank-padded); positions are fractional coordinates; arrays
// that the system counts from 1 are rt::Array / rt::FArray.
//
// Not re-entrant: the module's error state is shared; call from one thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "crystlib/geometry/zorl_geometry_3d.h"
#include "crystlib/math/zorl_math_general.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "runtime/array.h"

namespace zorl {

// ---- Module error state -----------------------------------------------------
// Atoms_Error_State.error is the module's flag, .message its 150-character text.
using Atoms_Error_State_Type = Math_Error_State_Type;
inline Atoms_Error_State_Type Atoms_Error_State;
// Flag false, message all blanks.
void Init_Atoms_Error();

// ---- The atom record ----------------------------------------------------------

// Field widths of the atom texts.
inline constexpr int Atom_Label_Length = 20;
inline constexpr int Atom_Chem_Symbol_Length = 2;
inline constexpr int Atom_Form_Symbol_Length = 4;
inline constexpr int Atom_U_Type_Length = 4;
inline constexpr int Atom_Displacement_Type_Length = 5;
inline constexpr int Atom_Info_Length = 80;
inline constexpr int Atom_Index_Count = 5;
inline constexpr int Atom_Free_Var_Count = 25;

// Bytes of one atom in the unformatted atom-list file (Write_Atom_List_Unformatted).
inline constexpr int Atom_Record_Bytes = 639;

using RealAtomVec6 = rt::FArray<float, 6>;
using IntAtomVec6 = rt::FArray<int32_t, 6>;

// One atom. A default-constructed record is the default atom that Init_Atom
// sets: texts blank (Wyckoff "."), Active true, every number 0, U_Type
// "none", Displacement_Type "isotr", Info "None". The multipliers and codes
// are the refinement data of the parameter before them: a multiplier (real)
// and the number of the refined parameter it is tied to (0: not refined).
struct ATOM_TYPE {
  std::string Label = std::string(Atom_Label_Length, ' ');
  std::string Chem_Symbol = std::string(Atom_Chem_Symbol_Length, ' ');  // first letter upper, second lower
  std::string Form_Symbol = std::string(Atom_Form_Symbol_Length, ' ');  // scattering-factor symbol
  std::string Wyckoff = ".";                                             // 1 character
  bool Active = true;
  int32_t Z = 0;     // atomic number
  int32_t Mult = 0;  // site multiplicity
  RealVec3 X{};
  RealVec3 Moment_Xyz{};
  RealVec3 X_Sigma{};
  RealVec3 Moment_Xyz_Sigma{};
  RealVec3 X_Multiplier{};
  IntVec3 X_Code{};
  float Occ = 0.0f;
  float Occ_Sigma = 0.0f;
  float Occ_Multiplier = 0.0f;
  int32_t Occ_Code = 0;
  float Biso = 0.0f;
  float Biso_Sigma = 0.0f;
  float Biso_Multiplier = 0.0f;
  int32_t Biso_Code = 0;
  std::string U_Type = "none";              // 4: "none", "u_ij", "b_ij" or "beta"
  std::string Displacement_Type = "isotr";  // 5: "isotr" or "aniso"
  RealAtomVec6 U{};                         // 11 22 33 12 13 23, in the convention of U_Type
  RealAtomVec6 U_Sigma{};
  float Ueq = 0.0f;  // equivalent isotropic U
  RealAtomVec6 U_Multiplier{};
  IntAtomVec6 U_Code{};
  float Charge = 0.0f;
  float Moment = 0.0f;  // modulus of the moment
  rt::FArray<int32_t, Atom_Index_Count> Index{};  // Index(1): species number of the bond-valence code
  int32_t Num_Free_Vars = 0;
  rt::FArray<float, Atom_Free_Var_Count> Free_Vars{};
  rt::FArray<float, Atom_Free_Var_Count> Free_Var_Multipliers{};
  rt::FArray<int32_t, Atom_Free_Var_Count> Free_Var_Codes{};
  std::string Info = std::string("None").append(Atom_Info_Length - 4, ' ');  // 80
  int32_t Magnetic_Form_Index = 0;  // entry of the magnetic form-factor table
};

// A counted list of atoms, Atoms(1..Num_Atoms). Its default is the empty list.
// Num_Atoms never exceeds the allocated size of Atoms: a list whose atoms are
// released holds 0 atoms.
struct ATOM_LIST_TYPE {
  int32_t Num_Atoms = 0;
  rt::Array<ATOM_TYPE, 1> Atoms;
};

// Sets every field of atom to its default (see ATOM_TYPE). No failure.
void Init_Atom(ATOM_TYPE& atom);

// Releases the atoms the list holds, then allocates max(n, 0) atoms, each the
// default atom, and sets Num_Atoms = max(n, 0). When the storage cannot be
// obtained the list is empty (Num_Atoms 0) and status is -1; otherwise 0.
void Allocate_Atom_List(int32_t n, ATOM_LIST_TYPE& list, int32_t* status = nullptr);

// Releases the list's atoms. Num_Atoms becomes 0 so that no caller can index
// atoms that are gone. No failure.
void Remove_Atom_List(ATOM_LIST_TYPE& list);

// Test hook: a cap on the bytes Allocate_Atom_List may request for one list
// (0: no cap). A request above it fails as an exhausted heap would.
inline size_t Atom_List_Byte_Cap = 0;

// The report "Atoms information:" (label, species, x/a, y/b, z/c, Biso, Occ,
// moment, charge, multiplicity; then the anisotropic parameters of the atoms
// whose Displacement_Type is "aniso") to the unit (console by default).
void Write_Atom_List_Info(const ATOM_LIST_TYPE& list, int unit = 6);

// To an open unformatted unit: one write with Num_Atoms (int32), then one
// write of Atom_Record_Bytes per atom (layout in atoms_list.cpp; the logical
// Active is written as -1 for true and 0 for false). On a stream unit the file
// grows by 4 + 639 n bytes.
void Write_Atom_List_Unformatted(const ATOM_LIST_TYPE& list, int unit);

// ---- Expansion over a space group --------------------------------------------

inline constexpr float Expand_Atom_Tolerance = 1.0e-3f;

// A new list holding every distinct position in the unit cell (coordinates
// reduced to [0, 1)) of every active atom of list_in; inactive atoms are
// skipped. Images closer than Expand_Atom_Tolerance (in every fractional
// component, modulo lattice translations) to an earlier image of the same
// atom are the same position. With all_ops true all Multiplicity operators of
// the group are applied; otherwise the first Num_Reduced_Ops operators, and also the next
// Num_Reduced_Ops (their products with the inversion) when the group is
// centrosymmetric. Each image is a copy of its atom's record, active, with
// Mult 1 and the label "<label>_<n>", n counting the atom's images from 1
// (the label is cut so that the whole "_<n>" fits in the 20 characters).
// list_out may be list_in.
// When the group has no operators list_out is an empty list and the module's
// error state says so; when its storage cannot be obtained, likewise.
void Expand_Atom_List(const SPACE_GROUP_TYPE& group, const ATOM_LIST_TYPE& list_in, ATOM_LIST_TYPE& list_out,
                      bool all_ops);

// ---- Atoms with their equivalent positions -------------------------------------

// One atom with all its equivalent positions in the conventional cell.
struct ATOM_EQUIV_TYPE {
  int32_t Mult = 0;
  std::string Chem_Symbol = std::string(Atom_Chem_Symbol_Length, ' ');
  std::string Form_Symbol = std::string(Atom_Form_Symbol_Length, ' ');
  rt::Array<std::string, 1> Labels;  // Mult labels of 20 characters
  rt::Array<float, 2> X;             // 3 x Mult fractional positions
};

struct ATOM_EQUIV_LIST_TYPE {
  int32_t Num_Atoms = 0;
  rt::Array<ATOM_EQUIV_TYPE, 1> Atoms;
};

// Sizes atom for mult positions (labels blank, positions 0). A negative mult
// counts as 0.
void Allocate_Atom_Equiv(int32_t mult, ATOM_EQUIV_TYPE& atom);
// Sizes the list for n atoms (each with no positions); Num_Atoms = max(n, 0).
void Allocate_Atom_Equiv_List(int32_t n, ATOM_EQUIV_LIST_TYPE& list);
// Releases every atom; Num_Atoms becomes 0.
void Remove_Atom_Equiv_List(ATOM_EQUIV_LIST_TYPE& list);

// ---- The atoms of a unit cell with their neighbours ---------------------------

inline constexpr int Distinct_Pair_Length = 20;

// Per-atom arrays have Cell_Atom_Count entries; neighbour arrays have a
// capacity of Neighbour_Capacity slots per atom; the distinct-distance list
// has Distinct_Capacity entries.
struct ATOMS_CELL_TYPE {
  int32_t Cell_Atom_Count = 0;
  int32_t Neighbour_Capacity = 0;
  int32_t Distinct_Capacity = 0;
  rt::Array<std::string, 1> Cell_Labels;         // 20 characters per atom
  rt::Array<float, 2> Cell_Coords;               // 3 x atoms, fractional
  rt::Array<float, 1> Cell_Charges;              // per atom
  rt::Array<float, 1> Cell_Occupancies;          // per atom
  rt::Array<int32_t, 1> Cell_Species;            // per atom: species number
  rt::Array<int32_t, 1> Cell_Neighbour_Count;    // per atom
  rt::Array<int32_t, 2> Cell_Neighbour_Atom;     // capacity x atoms
  rt::Array<float, 2> Cell_Neighbour_Dist;       // capacity x atoms
  rt::Array<float, 3> Cell_Neighbour_Shift;      // 3 x capacity x atoms
  int32_t Distinct_Count = 0;
  rt::Array<float, 1> Distinct_Dist;             // Distinct_Capacity entries
  rt::Array<std::string, 1> Distinct_Pair;       // 20 characters each
};

// Neighbour slots per atom that Allocate_Atoms_Cell gives for n x m atoms and
// the distance limit dmax: max(n x m, nint(0.74048 (dmax / 1.1)^3)).
int32_t Atoms_Cell_Neighbour_Capacity(int32_t atoms, float dmax);

// Sizes cell for n x m atoms (n = list.Num_Atoms): every component that is not
// yet allocated is allocated and zeroed (texts blank); the neighbour arrays get
// Atoms_Cell_Neighbour_Capacity slots per atom and the distinct-distance list
// (n x m) times that. Cell_Atom_Count = n x m. Negative n or m count as 0. No
// failure; a size beyond the 32-bit range or the heap leaves the record empty
// and sets the module's error state.
void Allocate_Atoms_Cell(const ATOM_LIST_TYPE& list, int32_t m, float dmax, ATOMS_CELL_TYPE& cell);
// Frees every allocated component; the counts become 0. No failure.
void Remove_Atoms_Cell(ATOMS_CELL_TYPE& cell);

// ---- Species-pair texts from labels -------------------------------------------

// False when either label holds no "_"; otherwise true when the part of
// label1 before its first "_" equals the start of the first half (characters
// 1-4) of pair and the part of label2 before its first "_" the start of the
// second half (characters 5-8), or the same crosswise. Trailing blanks of
// the halves are ignored.
bool Match_Label_Pair(std::string_view label1, std::string_view label2, std::string_view pair);

// 8 characters: the part of each label before its first "_" (its first 4
// characters when it has none), cut or padded to 4; label1's in 1-4, label2's
// in 5-8.
std::string Label_Pair_Text(std::string_view label1, std::string_view label2);

}  // namespace zorl
