// The molecule and molecular-crystal records of ZORL_MOLECULAR_CRYSTALS,
// the module's error state and the orientation matrix of a molecule.
#include "crystlib/math/zorl_math_general.h"
#include "crystlib/molecules/zorl_molecular_crystals.h"

namespace zorl {

// Fix_Reference calls this before it starts, because Fix_Orient_Cartesian reads the flag
// afterwards and would take a stale error for a new failure.
void Reset_Molecule_Error() { Molecule_Error_State.reset(); }

// Everything in M is lost, so it must not be a record still needed as input. A missing, zero or
// negative count leaves an empty molecule with no arrays allocated here.
void Init_Molecule(MOLECULE_TYPE& M, std::optional<int32_t> count) {
  // A fresh record releases every array the old one held.
  M = MOLECULE_TYPE{};
  const int32_t n = count.value_or(0);
  if (n <= 0) return;
  M.N_Atoms = n;
  M.Atom_Name.allocate(n);
  M.Atom_Name.fill(std::string(Molecule_Atom_Name_Length, ' '));
  M.Atom_Species.allocate(n);
  M.Atom_Species.fill(std::string(Molecule_Atom_Species_Length, ' '));
  M.Atom_Z.allocate(n);
  M.Atom_Aux_Pair.allocate(2, n);
  // The atom is the last index, which keeps one atom's values adjacent; move_atom relies on this
  // when it rotates blocks. A new per-atom array also has to be added there, or reordering would
  // leave it behind.
  M.Coor.allocate(3, n);
  M.Coor_Codes.allocate(3, n);
  M.Coor_Refs.allocate(3, n);
  M.Biso.allocate(n);
  M.Biso_Codes.allocate(n);
  M.Biso_Refs.allocate(n);
  M.Occ.allocate(n);
  M.Occ_Codes.allocate(n);
  M.Occ_Refs.allocate(n);
  M.Neighbour_Count.allocate(n);
  M.Neighbours.allocate(Molecule_Neighbour_Slots, n);
  M.Neighbour_Data.allocate(Molecule_Neighbour_Slots, n);
  M.Ref_Atoms.allocate(3, n);
}

// n_atoms counts the free atoms only. The molecules start without atoms, and each needs its own
// Init_Molecule call with a count.
void Init_Molecular_Crystal(MOLECULAR_CRYSTAL_TYPE& C, std::optional<int32_t> n_atoms,
                            std::optional<int32_t> n_molecules) {
  C = MOLECULAR_CRYSTAL_TYPE{};
  if (n_molecules.value_or(0) > 0) {
    C.N_Molecules = *n_molecules;
    C.Molecules.allocate(C.N_Molecules);
    for (MOLECULE_TYPE& m : C.Molecules) Init_Molecule(m);
  }
  if (n_atoms.value_or(0) > 0) {
    C.N_Free_Atoms = *n_atoms;
    C.Free_Atoms.allocate(C.N_Free_Atoms);
    for (ATOM_TYPE& a : C.Free_Atoms) Init_Atom(a);
  }
}

void Set_Euler_Matrix(std::string_view code, float phi, float theta, float chi, rt::FArray<float, 3, 3>& matrix) {
  // Only an upper-case E selects Euler angles; anything else is polar.
  const bool euler = !code.empty() && code.front() == 'E';
  // The matrix is Rz(p) Ry(theta) Rz(c), angles in degrees. Euler angles 0, 0, 0 give p = 90 and c
  // = -90, which cancel to the identity. Cartesian_to_Zmatrix undoes these shifts with phi - 90
  // and chi + 90, so both places must change together.
  const float p = euler ? phi + 90.0f : phi;
  const float c = euler ? chi - 90.0f : chi;
  const float cp = Cos_Deg(p), sp = Sin_Deg(p);
  const float ct = Cos_Deg(theta), st = Sin_Deg(theta);
  const float cc = Cos_Deg(c), sc = Sin_Deg(c);
  matrix(1, 1) = cp * ct * cc - sp * sc;
  matrix(1, 2) = -cp * ct * sc - sp * cc;
  matrix(1, 3) = cp * st;
  matrix(2, 1) = sp * ct * cc + cp * sc;
  matrix(2, 2) = cp * cc - sp * ct * sc;
  matrix(2, 3) = sp * st;
  matrix(3, 1) = -cc * st;
  matrix(3, 2) = sc * st;
  matrix(3, 3) = ct;
}

}  // namespace zorl
