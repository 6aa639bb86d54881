// Atom records and atom lists: defaults, allocation and release, the atoms
// report and the 639-byte unformatted atom record.
#include <cstring>
#include <new>

#include "crystlib/atoms/zorl_atoms.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {

void Init_Atoms_Error() { Atoms_Error_State.clear(); }

void Init_Atom(ATOM_TYPE& atom) { atom = ATOM_TYPE{}; }

void Allocate_Atom_List(int32_t n, ATOM_LIST_TYPE& list, int32_t* status) {
  if (status) *status = 0;
  Remove_Atom_List(list);
  if (n <= 0) return;
  const size_t bytes = static_cast<size_t>(n) * sizeof(ATOM_TYPE);
  try {
    if (Atom_List_Byte_Cap != 0 && bytes > Atom_List_Byte_Cap) throw std::bad_alloc();
    list.Atoms.allocate(n);  // value-initialised: every element is the default atom
  } catch (const std::bad_alloc&) {
    list.Atoms.deallocate();
    list.Num_Atoms = 0;
    if (status) *status = -1;
    return;
  }
  list.Num_Atoms = n;
}

void Remove_Atom_List(ATOM_LIST_TYPE& list) {
  list.Atoms.deallocate();
  list.Num_Atoms = 0;
}

namespace {

// The atoms the list really holds: Num_Atoms, never more than are allocated.
int32_t atoms_held(const ATOM_LIST_TYPE& list) {
  if (!list.Atoms.allocated() || list.Num_Atoms <= 0) return 0;
  const auto size = static_cast<int64_t>(list.Atoms.size());
  return static_cast<int32_t>(std::min<int64_t>(list.Num_Atoms, size));
}

}  // namespace

void Write_Atom_List_Info(const ATOM_LIST_TYPE& list, int unit) {
  const int32_t n = atoms_held(list);
  rt::write(unit, "(/,a)", "     Atoms information:");
  rt::write(unit, "(a,/)", "     ------------------");
  // Column titles right-aligned over the numbers (A output pads on the left).
  rt::write(unit, "(3x,a20,1x,a4,3a11,2a10,2a9,a6)", rt::fit("Atom", Atom_Label_Length), "Spec", "x/a", "y/b",
            "z/c", "Biso", "Occ", "Mom", "Charge", "Mult");
  rt::write(unit, "(a)", std::string(105, '-'));
  for (int32_t i = 1; i <= n; ++i) {
    const ATOM_TYPE& a = list.Atoms(i);
    rt::write(unit, "(3x,a20,1x,a4,3f11.5,2f10.5,2f9.3,i6)", rt::fit(a.Label, Atom_Label_Length),
              rt::fit(a.Form_Symbol, Atom_Form_Symbol_Length), a.X, a.Biso, a.Occ, a.Moment, a.Charge, a.Mult);
  }
  bool header = false;
  for (int32_t i = 1; i <= n; ++i) {
    const ATOM_TYPE& a = list.Atoms(i);
    if (!rt::same(rt::lower(a.Displacement_Type), "aniso")) continue;
    if (!header) {
      rt::write(unit, "(/,a)", "     Anisotropic displacement parameters:");
      rt::write(unit, "(3x,a20,1x,a4,1x,7a10)", rt::fit("Atom", Atom_Label_Length), "Type", "11", "22", "33",
                "12", "13", "23", "Ueq");
      rt::write(unit, "(a)", std::string(98, '-'));
      header = true;
    }
    rt::write(unit, "(3x,a20,1x,a4,1x,7f10.5)", rt::fit(a.Label, Atom_Label_Length),
              rt::fit(a.U_Type, Atom_U_Type_Length), a.U, a.Ueq);
  }
}

// Layout of one atom in the unformatted file (639 bytes, little-endian 4-byte
// integers and reals, texts blank-padded, no padding between items):
//   Label 20, Chem_Symbol 2, Form_Symbol 4, Active (int32: -1 true, 0 false),
//   Z, Mult, X(3), X_Sigma(3), X_Multiplier(3), X_Code(3),
//   Occ, Occ_Sigma, Occ_Multiplier, Occ_Code,
//   Biso, Biso_Sigma, Biso_Multiplier, Biso_Code,
//   U_Type 4, Displacement_Type 5, U(6), U_Sigma(6), Ueq, U_Multiplier(6),
//   U_Code(6), Charge, Moment, Index(5), Num_Free_Vars, Free_Vars(25),
//   Free_Var_Multipliers(25), Free_Var_Codes(25), Info 80.
// Wyckoff, Moment_Xyz, Moment_Xyz_Sigma and Magnetic_Form_Index are not part
// of the record.
void Write_Atom_List_Unformatted(const ATOM_LIST_TYPE& list, int unit) {
  const int32_t n = atoms_held(list);
  rt::write_unformatted(unit, n);
  for (int32_t i = 1; i <= n; ++i) {
    const ATOM_TYPE& a = list.Atoms(i);
    const int32_t active = a.Active ? -1 : 0;
    rt::write_unformatted(unit, rt::fit(a.Label, Atom_Label_Length), rt::fit(a.Chem_Symbol, Atom_Chem_Symbol_Length),
                          rt::fit(a.Form_Symbol, Atom_Form_Symbol_Length), active, a.Z, a.Mult, a.X, a.X_Sigma,
                          a.X_Multiplier, a.X_Code, a.Occ, a.Occ_Sigma, a.Occ_Multiplier, a.Occ_Code, a.Biso,
                          a.Biso_Sigma, a.Biso_Multiplier, a.Biso_Code, rt::fit(a.U_Type, Atom_U_Type_Length),
                          rt::fit(a.Displacement_Type, Atom_Displacement_Type_Length), a.U, a.U_Sigma, a.Ueq,
                          a.U_Multiplier, a.U_Code, a.Charge, a.Moment, a.Index, a.Num_Free_Vars, a.Free_Vars,
                          a.Free_Var_Multipliers, a.Free_Var_Codes, rt::fit(a.Info, Atom_Info_Length));
  }
}

}  // namespace zorl
