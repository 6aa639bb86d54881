// ZORL_MOLECULAR_CRYSTALS: molecules described in their own coordinate
// frames (Cartesian, fractional, spherical or Z-matrix coordinates) and
// crystals made of free atoms and molecules; the molecule and crystal
// records, the module's error state, the orientation matrix of a molecule
// and its reference frame chosen by three of its atoms.
//
// Two descriptions of the molecule record are in use; this one keeps the
// names on the left, the other calls the same things:
//   Orientation_Type   Orient_Type          Orientation        Orient_Angles
//   Orientation_Codes  Orient_Codes         Orientation_Refs   Orient_Params
//   Centre_Refs        Centre_Params        T_Refs, L_Refs, S_Refs  T_Params, ...
//   Euler_Set          Orient_Matrix_Set    Euler_Matrix       Orient_Matrix
//   Connectivity_Ok    Connectivity_Set     Atom_Name          Atom_Labels
//   Atom_Species       Atom_Types           Atom_Aux_Pair      Atom_Reserved_A
//   Coor               Atom_Coords          Coor_Codes, Coor_Refs  Atom_Coords_Codes, _Params
//   Biso, Occ (+Codes, Refs)  Atom_Biso, Atom_Occ (+Codes, Params)
//   Neighbour_Count    Atom_Reserved_B      Neighbours         Atom_Reserved_C
//   Neighbour_Data     Atom_Reserved_D      Ref_Atoms          Atom_Connectivity
//   N_Free_Atoms       N_Free               N_Molecules        N_Mol
//   Crystal_Cell       Cell                 Init_Molecule      Allocate_Molecule
// The first per-atom integer, Atom_Z, is the atomic number.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crystlib/atoms/zorl_atoms.h"
#include "crystlib/math/zorl_array_views.h"
#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "runtime/array.h"

namespace zorl {

inline constexpr int Molecule_Name_Length = 80;
inline constexpr int Molecule_Atom_Name_Length = 20;
inline constexpr int Molecule_Atom_Species_Length = 4;
inline constexpr int Molecule_Message_Length = 150;
// Neighbours listed per atom.
inline constexpr int Molecule_Neighbour_Slots = 10;

// One molecule. Value semantics: a copy owns copies of every per-atom array.
// The per-atom arrays run over atoms 1..N_Atoms; those of 2, 3 or 10 values
// per atom are (value, atom) arrays, the value index fastest. Either all of
// them exist with N_Atoms atoms or none does and N_Atoms is 0. All reals are
// single precision, angles in degrees, texts blank-padded.
struct MOLECULE_TYPE {
  std::string Molecule_Name = std::string(Molecule_Name_Length, ' ');
  int32_t N_Atoms = 0;
  bool In_Crystal = false;       // Centre and Orientation place it in a crystal
  bool Euler_Set = false;        // Euler_Matrix holds the matrix of Orientation
  bool Connectivity_Ok = false;  // Ref_Atoms form a complete Z-matrix connectivity
  std::string Orientation_Type = " ";  // "E" Euler angles, "P" (or anything else) polar
  std::string Coordinates_Type = " ";  // "C", "F", "S" or "Z"
  std::string TLS_Type = "   ";        // "T", "L", "S" in positions 1, 2, 3 when given
  rt::FArray<float, 3> Centre{};       // fractional coordinates of the centre
  rt::FArray<float, 3> Centre_Codes{};
  rt::FArray<int32_t, 3> Centre_Refs{};
  rt::FArray<float, 3> Orientation{};  // (phi, theta, chi) or (alpha, beta, gamma)
  rt::FArray<float, 3> Orientation_Codes{};
  rt::FArray<int32_t, 3> Orientation_Refs{};
  rt::FArray<float, 6> T_Tensor{};  // T11, T22, T33, T12, T13, T23
  rt::FArray<float, 6> T_Codes{};
  rt::FArray<int32_t, 6> T_Refs{};
  rt::FArray<float, 6> L_Tensor{};  // L11, L22, L33, L12, L13, L23
  rt::FArray<float, 6> L_Codes{};
  rt::FArray<int32_t, 6> L_Refs{};
  rt::FArray<float, 3, 3> S_Tensor{};  // S(i, j) = Sij
  rt::FArray<float, 3, 3> S_Codes{};
  rt::FArray<int32_t, 3, 3> S_Refs{};
  rt::FArray<float, 3, 3> Euler_Matrix{};  // made by Set_Euler_Matrix

  rt::Array<std::string, 1> Atom_Name;     // 20 characters each
  rt::Array<std::string, 1> Atom_Species;  // 4 characters each
  rt::Array<int32_t, 1> Atom_Z;            // atomic number
  rt::Array<int32_t, 2> Atom_Aux_Pair;     // (2, n), no meaning inside the module
  rt::Array<float, 2> Coor;                // (3, n), meaning by Coordinates_Type
  rt::Array<float, 2> Coor_Codes;
  rt::Array<int32_t, 2> Coor_Refs;
  rt::Array<float, 1> Biso;
  rt::Array<float, 1> Biso_Codes;
  rt::Array<int32_t, 1> Biso_Refs;
  rt::Array<float, 1> Occ;
  rt::Array<float, 1> Occ_Codes;
  rt::Array<int32_t, 1> Occ_Refs;
  rt::Array<int32_t, 1> Neighbour_Count;  // the neighbour arrays stay zero here
  rt::Array<int32_t, 2> Neighbours;       // (10, n)
  rt::Array<int32_t, 2> Neighbour_Data;   // (10, n)
  rt::Array<int32_t, 2> Ref_Atoms;        // (3, n): N1, N2, N3 of each atom, 0 for none
};

// A crystal of free atoms and molecules.
struct MOLECULAR_CRYSTAL_TYPE {
  int32_t N_Free_Atoms = 0;
  int32_t N_Molecules = 0;
  int32_t N_Extra_1 = 0;
  int32_t N_Extra_2 = 0;
  CELL_TYPE Crystal_Cell{};
  SPACE_GROUP_TYPE Space_Group{};
  rt::Array<ATOM_TYPE, 1> Free_Atoms;     // 1..N_Free_Atoms
  rt::Array<MOLECULE_TYPE, 1> Molecules;  // 1..N_Molecules
};

// The module's error state: a failing routine sets the flag and the
// 150-character message and returns; only Reset_Molecule_Error (and the
// routines that call it on entry) clears it.
struct Molecule_Error_State_Type {
  bool Molecule_Error_Flag = false;
  std::string Molecule_Error_Message = std::string(Molecule_Message_Length, ' ');
  void reset() { *this = Molecule_Error_State_Type{}; }
};
inline Molecule_Error_State_Type Molecule_Error_State;

// Flag false, message 150 blanks.
void Reset_Molecule_Error();

// Empties M (every array released, texts blank, numbers 0, flags false,
// Euler_Matrix all zeros); with count > 0 then sizes every per-atom array for
// count atoms: names and species blank, everything else 0. No failure.
void Init_Molecule(MOLECULE_TYPE& M, std::optional<int32_t> count = std::nullopt);

// Sets C to its defaults; with n_molecules > 0 allocates that many empty
// molecules, then with n_atoms > 0 that many default free atoms. No failure.
void Init_Molecular_Crystal(MOLECULAR_CRYSTAL_TYPE& C, std::optional<int32_t> n_atoms = std::nullopt,
                            std::optional<int32_t> n_molecules = std::nullopt);

// The orientation matrix of angles (phi, theta, chi) in degrees; when the
// first character of code is "E" (upper case only) the angles are Euler
// angles (alpha, beta, gamma) and phi = alpha + 90, chi = gamma - 90. The
// matrix maps the molecule's Cartesian frame to the crystal's. No failure.
void Set_Euler_Matrix(std::string_view code, float phi, float theta, float chi, rt::FArray<float, 3, 3>& matrix);

// Reorders the atoms of Molecule so that the atoms at positions Atom_Origin,
// Atom_XAxis and Atom_XYPlane (defaults 1, 2, 3) come to positions 1, 2 and
// 3, the others keeping their order; when Connectivity_Ok, Ref_Atoms is
// renumbered to name the same atoms. The result replaces Molecule, or goes to
// New_Molecule (emptied first) when that is given, Molecule then unchanged.
// Clears the error state first; on failure Molecule is unchanged and
// New_Molecule empty.
void Fix_Reference(MOLECULE_TYPE& Molecule, MOLECULE_TYPE* New_Molecule = nullptr,
                   std::optional<int32_t> Atom_Origin = std::nullopt, std::optional<int32_t> Atom_XAxis = std::nullopt,
                   std::optional<int32_t> Atom_XYPlane = std::nullopt);

// Fix_Reference, then the Cartesian coordinates re-expressed in the frame of
// the three atoms: atom 1 at the origin, atom 2 on +x, atom 3 in the xy plane
// with y >= 0. Rot_Matrix (when given, set only on success) has the new axes
// as columns: input - origin = Rot_Matrix * new position.
void Fix_Orient_Cartesian(MOLECULE_TYPE& Molecule, MOLECULE_TYPE* New_Molecule = nullptr,
                          std::optional<int32_t> Atom_Origin = std::nullopt,
                          std::optional<int32_t> Atom_XAxis = std::nullopt,
                          std::optional<int32_t> Atom_XYPlane = std::nullopt,
                          rt::FArray<float, 3, 3>* Rot_Matrix = nullptr);

// ---- Molecule blocks of structure files -------------------------------------

// Atoms one molecule block of a file may announce: the count sizes every
// per-atom array before any atom is read, so a damaged count is refused
// instead of asking for billions of atoms.
inline constexpr int32_t Molecule_Max_Block_Atoms = 1000000;

// One MOLE or MOLEX block (instruction line, for MOLEX the placement,
// orientation and tensor lines, then the atom lines with optional code lines)
// read into M. File form: from the current record of the open formatted unit;
// the unit is left after the last record read. Lines form: the search for the
// instruction starts at line first; on return first is the number of the last
// line read, or last + 1 when the reader ran past last. Both clear the error
// state on entry and report failures through it (M keeps what was filled).
// The file form folds Z-matrix torsions into -180..180, the lines form keeps
// them as read.
void Read_Molecule(int32_t unit, MOLECULE_TYPE& M);
void Read_Molecule(Vector_View<const std::string> lines, int32_t& first, int32_t last, MOLECULE_TYPE& M);

// ---- Listings ----------------------------------------------------------------

// The molecule report: name, coordinate kind, atom count, for a placed
// molecule its centre, orientation and tensors with their codes, the atom
// table, the geometrical centre (Cartesian and fractional molecules) and the
// Euler matrix. Unit 6 when absent.
void Write_Molecule_Info(const MOLECULE_TYPE& M, std::optional<int32_t> unit = std::nullopt);
// The table of free atoms 1..n (label, chemical symbol, x, y, z, Occ, Biso).
void Write_Free_Atoms_Info(const rt::Array<ATOM_TYPE, 1>& atoms, int32_t n, std::optional<int32_t> unit = std::nullopt);
// Cell and space-group reports, the free atoms and every molecule.
void Write_Molecular_Crystal_Info(const MOLECULAR_CRYSTAL_TYPE& C, std::optional<int32_t> unit = std::nullopt);

// ---- Coordinate conversions ------------------------------------------------
// Every conversion takes the molecule and, optionally, New_Molecule: when it
// is given it is emptied first and receives the result, the molecule staying
// unchanged; otherwise the result replaces the molecule. The input kind is
// tested in upper case only; failures go to Molecule_Error_State (never
// cleared here) and leave the molecule unchanged and New_Molecule empty.

// x_f = Orth_Cr_cel (E x) + Centre, E the orientation matrix (built from the
// angles and stored when Euler_Set is false). Needs a placed molecule.
void Cartesian_to_Fractional(MOLECULE_TYPE& Molecule, const CELL_TYPE& Cell, MOLECULE_TYPE* New_Molecule = nullptr);
// Placed: the inverse of Cartesian_to_Fractional. Not placed: Cartesian in
// the frame of atoms 1, 2, 3 (atom 1 at the origin, atom 2 on +x, atom 3 in
// the xy plane); one or two atoms only move those atoms; collinear reference
// atoms are reported through the error state and the molecule comes back in
// the crystal's Cartesian frame.
void Fractional_to_Cartesian(MOLECULE_TYPE& Molecule, const CELL_TYPE& Cell, MOLECULE_TYPE* New_Molecule = nullptr);
// (distance, theta from z, phi from x towards y), degrees.
void Cartesian_to_Spherical(MOLECULE_TYPE& Molecule, MOLECULE_TYPE* New_Molecule = nullptr);
void Spherical_to_Cartesian(MOLECULE_TYPE& Molecule, MOLECULE_TYPE* New_Molecule = nullptr);
// Through Cartesian coordinates; a failing step gives "(I)" or "(II)".
void Fractional_to_Spherical(MOLECULE_TYPE& Molecule, const CELL_TYPE& Cell, MOLECULE_TYPE* New_Molecule = nullptr);
void Spherical_to_Fractional(MOLECULE_TYPE& Molecule, const CELL_TYPE& Cell, MOLECULE_TYPE* New_Molecule = nullptr);
// Both steps run and the result is stored whatever they report (a molecule
// that is not placed comes back Cartesian with the error flag set).
void ZMatrix_to_Fractional(MOLECULE_TYPE& Molecule, const CELL_TYPE& Cell, MOLECULE_TYPE* New_Molecule = nullptr);
void Zmatrix_to_Spherical(MOLECULE_TYPE& Molecule, MOLECULE_TYPE* New_Molecule = nullptr);

// Z-matrix conversions. A Z-matrix atom i holds (distance to N1, angle
// i-N1-N2, torsion i-N1-N2-N3) in degrees; atom 1 sits at the origin, atom 2
// on +x, atom 3 in the xy plane with y >= 0. References outside 1..i-1 and
// collinear reference atoms of an atom placed off their line are refused
// with a message naming the atom.
void Zmatrix_to_Cartesian(MOLECULE_TYPE& Molecule, MOLECULE_TYPE* New_Molecule = nullptr);
// Works out the connectivity first when Connectivity_Ok is false (on the
// molecule itself, which may be reordered). A placed molecule gets the
// orientation R F of the frame F of its first three atoms; with a cell its
// centre moves to the first atom so every atom keeps its fractional
// position, without one the first atom must lie at the origin.
void Cartesian_to_Zmatrix(MOLECULE_TYPE& Molecule, MOLECULE_TYPE* New_Molecule = nullptr,
                          const CELL_TYPE* Cell = nullptr, std::optional<float> Dmin = std::nullopt,
                          std::optional<float> Dmax = std::nullopt);
void Fractional_to_Zmatrix(MOLECULE_TYPE& Molecule, const CELL_TYPE& Cell, MOLECULE_TYPE* New_Molecule = nullptr);
void Spherical_to_Zmatrix(MOLECULE_TYPE& Molecule, MOLECULE_TYPE* New_Molecule = nullptr,
                          const CELL_TYPE* Cell = nullptr);

// The Cartesian position of atom X at distance Values(1) from A, with angle
// X-A-B Values(2) and torsion X-A-B-C Values(3) (degrees), and the inverse.
// Degenerate reference points give a finite result, never NaN.
void Atom_Position_From_Zmatrix(const RealVec3& Values, RealVec3& Position, const RealVec3& A, const RealVec3& B,
                                const RealVec3& C);
void Zmatrix_Values_From_Positions(RealVec3& Values, const RealVec3& X, const RealVec3& A, const RealVec3& B,
                                   const RealVec3& C);

// ---- Z-matrix placement in single or double precision -----------------------
// The one placement behind Zmatrix_to_Cartesian and Atom_Position_From_Zmatrix
// (single precision, as structure files are converted) and the engine's
// molecules (double precision, with the derivatives the refinement needs).
// Defined for float and double.

template <class T>
using Zmatrix_Vector = std::array<T, 3>;

// How an atom came to its position.
enum class Zmatrix_Placing : int32_t {
  Placed,                 // atoms 1 to 3 by their rule, the others on their references
  Too_Few_Atoms,          // a Z-matrix of one or two atoms: each atom keeps its values
  Missing_Reference,      // atom 4 on with a reference 0: it keeps its values
  Reference_Not_Earlier,  // a reference outside 1..i-1: it keeps its values
  Collinear_References    // placed off the line of collinear references, in the fixed frame
};

// Values (distance, bond angle, torsion; degrees) and references (N1, N2, N3)
// of atom i at [i - 1]; of atoms 1 to 3 only N1 of atom 3 is read (1: atom 3
// is bonded to atom 1, anything else: to atom 2). Place_Zmatrix fills
// Position and Placing: atom 1 at the origin, atom 2 on +x, atom 3 in the xy
// plane with y >= 0, atom i at distance d from N1 with angle i-N1-N2 and
// torsion i-N1-N2-N3 (its sine taken as |sin| with the sign of the torsion,
// so a torsion of 240 places as 120).
template <class T>
struct Zmatrix_Placement {
  std::vector<Zmatrix_Vector<T>> Values;
  std::vector<std::array<int32_t, 3>> Refs;
  std::vector<Zmatrix_Vector<T>> Position;
  std::vector<Zmatrix_Placing> Placing;
};
template <class T>
void Place_Zmatrix(Zmatrix_Placement<T>& Z);

// The move of every atom's position (Move[i - 1]) per unit of value Value
// (1 distance, per angstrom; 2 bond angle, 3 torsion, per radian) of atom
// Atom of a placed Z-matrix: the atom itself and every atom placed from it,
// directly or through others. Where the placement has a kink (a bond angle of
// 0 or 180, a torsion of 180 or -180) the slope is the one from inside 0..180
// (bond angles) and -180..180 (torsions).
// An atom that keeps its values moves with its own value only (an angle by
// 180/pi per radian). Atom or Value out of range: every move 0.
template <class T>
void Zmatrix_Position_Derivatives(const Zmatrix_Placement<T>& Z, int32_t Atom, int32_t Value,
                                  std::vector<Zmatrix_Vector<T>>& Move);

// One atom of a Z-matrix placed on the positions of its references A, B, C;
// In_Plane false when A, B, C fix no plane (coincident or collinear: a fixed
// frame is used, so the result is finite).
template <class T>
Zmatrix_Vector<T> Zmatrix_Atom_Position(const Zmatrix_Vector<T>& Values, const Zmatrix_Vector<T>& A,
                                        const Zmatrix_Vector<T>& B, const Zmatrix_Vector<T>& C, bool& In_Plane);

// The reference atoms N1, N2, N3 of every atom of a Cartesian molecule from
// its bonds (distances Dmin..Dmax inclusive, 0.6 and 3.0 by default; two
// "H   " atoms and coincident atoms are never bonded), reordering the atoms
// first when some atom is bonded to no atom before it (atoms bonded to
// nothing then follow in their old order). Does not set Connectivity_Ok.
void Connectivity(MOLECULE_TYPE& Molecule, std::optional<float> Dmin = std::nullopt,
                  std::optional<float> Dmax = std::nullopt);

// ---- Atom lists, free atoms and formula --------------------------------------

// The atoms of a molecule as an atom list, converted to the kind named by
// the first character of Coord_Kind ("C", "F", "S" or "Z", upper case; "F"
// when absent; any other character: the coordinates as they are). A
// conversion to or from fractional coordinates needs the cell ("You need the
// Cell_Type on this routine"). The molecule is not changed; on failure the
// list is empty and the error state tells why (a flag left set empties the
// list of every converting call).
void Molecule_To_Atom_List(const MOLECULE_TYPE& Molecule, ATOM_LIST_TYPE& Atoms,
                           std::optional<std::string_view> Coord_Kind = std::nullopt, const CELL_TYPE* Cell = nullptr);
// The free atoms, then the atoms of every placed molecule in fractional
// coordinates; the list holds exactly those atoms. A failing molecule ends
// the list there (the rest of it default atoms) with the error state set.
void MolCrystal_To_Atom_List(const MOLECULAR_CRYSTAL_TYPE& Crystal, ATOM_LIST_TYPE& Atoms);

// The free-atom block of a text file from its current position: a header
// line whose first word begins with ATOM and holds one number, then that
// many atom lines (label, species, x, y, z, B, occupancy), each ending in
// VARY followed by a line of 3 or 5 codes. A count above the room of Atoms
// is refused before any atom is read. Clears the error state first.
void Read_Free_Atoms(int32_t unit, rt::Array<ATOM_TYPE, 1>& Atoms, int32_t& N_Atoms);

// The chemical formula (elements in order of atomic number, every count
// written, "H2C1O1") and, when asked, the formula weight. Symbols that match
// no element are left out; no atoms give an empty text and weight 0.
void Get_Formula(const ATOM_LIST_TYPE& Atoms, std::string& Formula, float* Weight = nullptr);
void Get_Formula(const MOLECULAR_CRYSTAL_TYPE& Crystal, std::string& Formula, float* Weight = nullptr);
void Get_Formula(const MOLECULE_TYPE& Molecule, std::string& Formula, float* Weight = nullptr);

}  // namespace zorl
