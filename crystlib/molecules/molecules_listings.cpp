// The reports of a molecule, of a list of free atoms and of a whole
// molecular crystal on an output unit.
#include <cmath>
#include <string>

#include "crystlib/math/zorl_angle_constants.h"
#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/molecules/zorl_molecular_crystals.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry_settings.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace zorl {

namespace {

// Degrees to radians, in double precision as the listing prints it.
constexpr double To_Radians = Radians_Per_Degree;
// A code row follows an atom row when a code exceeds this in magnitude.
constexpr float Code_Threshold = 1.0e-5f;

// Only the first character of the type counts, with a to z folded to upper case, so "cart" gives
// 'C'. An empty type gives a blank, which takes the default branch of both switches below and is
// listed as unknown.
char upper_kind(const MOLECULE_TYPE& M) {
  const char c = M.Coordinates_Type.empty() ? ' ' : M.Coordinates_Type[0];
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string kind_line(char kind) {
  const std::string head = "            Type of Molecular description: ";
  switch (kind) {
    case 'C': return head + "CARTESIAN COORDINATES";
    case 'F': return head + "FRACTIONAL COORDINATES";
    case 'S': return head + "SPHERICAL COORDINATES";
    case 'Z': return head + "Z-MATRIX";
    default: return head + "UNKNOWN ";
  }
}

// The text is written from column 29, where the atom rows also start, so the label spacing follows
// their F12.5 and I4 fields. Changing a field width in the rows means changing these strings too.
std::string table_heading(char kind, bool in_crystal) {
  std::string h;
  switch (kind) {
    case 'C': h = "Atom    Type        XC          YC          ZC    N1  N2  N3 "; break;
    case 'F': h = "Atom    Type        X           Y           Z     N1  N2  N3 "; break;
    case 'S': h = "Atom    Type    distance      Theta       Phi     N1  N2  N3 "; break;
    case 'Z': h = "Atom    Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3 "; break;
    default: h = "Atom    Type      Coor1       Coor2       Coor3   N1  N2  N3 "; break;
  }
  if (in_crystal) h += "     Biso        Occ ";
  return h;
}

}  // namespace

// N_Atoms alone drives the atom loop, so the per-atom arrays must hold at least that many entries.
// In_Crystal decides the layout: without it the centre, orientation, TLS and Biso/Occ parts are
// left out, and those fields are not read.
void Write_Molecule_Info(const MOLECULE_TYPE& M, std::optional<int32_t> unit) {
  const int lun = unit.value_or(6);
  const std::string name = rt::trim(M.Molecule_Name);
  const char kind = upper_kind(M);
  rt::write(lun, "(/,/,A,A)", " =>  MOLECULE of name :  ", name);
  rt::write(lun, "(A)", kind_line(kind));
  rt::write(lun, "(A,I3)", "                          Number of atoms: ", M.N_Atoms);
  const std::string codes_label = "                         Refinement codes: ";
  if (M.In_Crystal) {
    rt::write(lun, "(A,3F11.5)", "         Fractional coordinates of centre: ", M.Centre);
    rt::write(lun, "(A,3F11.5)", codes_label, M.Centre_Codes);
    // A lower-case e is listed as polar, in line with the upper-case test in Set_Euler_Matrix.
    const char* angles_label = M.Orientation_Type == "E" ? "   Orientation EULER angles (alp,bet,gam): "
                                                         : "   Orientation POLAR angles (PHI,THE,CHI): ";
    // The orientation is kept in degrees and converted only for this line: an angle of 90 is
    // followed by 1.57080 in the radians group.
    rt::write(lun, "(A,3F11.5,A,3F9.5,A)", angles_label, M.Orientation, " (radians:",
              M.Orientation(1) * To_Radians, M.Orientation(2) * To_Radians, M.Orientation(3) * To_Radians, ")");
    rt::write(lun, "(A,3F11.5)", codes_label, M.Orientation_Codes);
    // Each letter is tested at its own place, so the position matters as well as the letter. "TLS"
    // prints all three tensors, while "TS" prints only T, because its S stands where L is
    // expected. Fitting to three characters comes first since all three places are indexed below.
    const std::string tls = rt::fit(M.TLS_Type, 3);
    if (tls[0] == 'T') {
      rt::write(lun, "(A,6F11.5)", "       T-tensor (T11,T22,T33,T12,T13,T23): ", M.T_Tensor);
      rt::write(lun, "(A,6F11.5)", codes_label, M.T_Codes);
    }
    if (tls[1] == 'L') {
      rt::write(lun, "(A,6F11.5)", "       L-tensor (L11,L22,L33,L12,L13,L23): ", M.L_Tensor);
      rt::write(lun, "(A,6F11.5)", codes_label, M.L_Codes);
    }
    if (tls[2] == 'S') {
      // S is listed with all nine components, unlike the six of T and L. Each output row pairs one
      // row of S on the left with its three codes on the right, which is why the second label
      // mentions the codes.
      const char* labels[3] = {"       S-tensor             (S11,S12,S13): ",
                               "     + Refinement codes     (S21,S22,S23): ",
                               "                            (S31,S32,S33): "};
      for (int k = 1; k <= 3; ++k)
        rt::write(lun, "(A,3F11.5,5X,3F11.5)", labels[k - 1], M.S_Tensor(k, 1), M.S_Tensor(k, 2), M.S_Tensor(k, 3),
                  M.S_Codes(k, 1), M.S_Codes(k, 2), M.S_Codes(k, 3));
    }
  }
  rt::write(lun, "(T29,A)", table_heading(kind, M.In_Crystal));

  // The geometrical centre leaves out the dummy atoms but divides by the
  // count of all atoms.
  const std::string dummy = rt::fit(M.In_Crystal ? "ZE" : "DU", Molecule_Atom_Species_Length);
  float sum[3] = {0.0f, 0.0f, 0.0f};
  for (int32_t i = 1; i <= M.N_Atoms; ++i) {
    const std::string atom_name = rt::fit(M.Atom_Name(i), Molecule_Atom_Name_Length);
    const std::string species = rt::fit(M.Atom_Species(i), Molecule_Atom_Species_Length);
    if (M.In_Crystal) {
      rt::write(lun, "(T29,A,2X,A,3F12.5,3I4,2F12.5)", atom_name, species, M.Coor(1, i), M.Coor(2, i), M.Coor(3, i),
                M.Ref_Atoms(1, i), M.Ref_Atoms(2, i), M.Ref_Atoms(3, i), M.Biso(i), M.Occ(i));
      // Codes may be negative, hence the magnitudes. One code above the threshold is enough to
      // print the whole row, zeros included.
      bool coded = std::abs(M.Biso_Codes(i)) > Code_Threshold || std::abs(M.Occ_Codes(i)) > Code_Threshold;
      for (int d = 1; d <= 3; ++d) coded = coded || std::abs(M.Coor_Codes(d, i)) > Code_Threshold;
      // The 12X skips the width of the three I4 reference columns, so the Biso and Occ codes fall
      // under their values.
      if (coded)
        rt::write(lun, "(T41,3F12.5,12X,2F12.5)", M.Coor_Codes(1, i), M.Coor_Codes(2, i), M.Coor_Codes(3, i),
                  M.Biso_Codes(i), M.Occ_Codes(i));
    } else {
      rt::write(lun, "(T29,A,2X,A,3F12.5,3I4)", atom_name, species, M.Coor(1, i), M.Coor(2, i), M.Coor(3, i),
                M.Ref_Atoms(1, i), M.Ref_Atoms(2, i), M.Ref_Atoms(3, i));
    }
    // Both strings were fitted to the same length, so padding cannot make them differ. The test is
    // case-sensitive and depends on In_Crystal: a "DU" atom is left out of a free molecule's sum
    // but counted inside a crystal.
    if (species != dummy)
      for (int d = 1; d <= 3; ++d) sum[d - 1] += M.Coor(d, i);
  }
  // A centre is formed only for Cartesian and fractional coordinates. Spherical and Z-matrix
  // entries mix distances with angles, and their mean is not a point.
  if ((kind == 'C' || kind == 'F') && M.N_Atoms < 1) {
    // No atoms, no centre: a clear line, never a quotient by zero.
    rt::write(lun, "(/,/,A,A,A)", "  => Geometrical centre of molecule ( ", name, " ): none, the molecule has no atoms");
  } else if (kind == 'C' || kind == 'F') {
    // With two counted atoms at x = 1 and x = 2 and one dummy, the listed x is 3 / 3 = 1.0.
    const float n = static_cast<float>(M.N_Atoms);
    rt::write(lun, "(/,/,A,A,A,3F10.5)", "  => Geometrical centre of molecule ( ", name, " ):", sum[0] / n, sum[1] / n,
              sum[2] / n);
  }
  // The matrix is printed as stored, without a look at Euler_Set, so it agrees with the angles
  // above only if the caller has already filled it.
  rt::write(lun, "(/,A,A,A)", "  => Euler Matrix of molecule ( ", name, " ):");
  for (int k = 1; k <= 3; ++k)
    rt::write(lun, "(T29,3F10.5)", M.Euler_Matrix(k, 1), M.Euler_Matrix(k, 2), M.Euler_Matrix(k, 3));
}

// The count line shows n as given, while the table stops at the array's size: n = 10 with 8 stored
// atoms prints 10 and then 8 rows. A zero or negative n leaves the table empty.
void Write_Free_Atoms_Info(const rt::Array<ATOM_TYPE, 1>& atoms, int32_t n, std::optional<int32_t> unit) {
  const int lun = unit.value_or(6);
  rt::write(lun, "(A)", " ");
  rt::write(lun, "(A,I4)", " => Number of Free Atoms: ", n);
  rt::write(lun, "(A)", " ");
  rt::write(lun, "(T5,A)", " Atom      Chem        x/a        y/b        z/c       Occ     Biso");
  rt::write(lun, "(T5,A)", "====================================================================");
  // Never past the atoms the array holds.
  const int32_t rows = n < atoms.size() ? n : static_cast<int32_t>(atoms.size());
  for (int32_t i = 1; i <= rows; ++i) {
    const ATOM_TYPE& a = atoms(i);
    // Occ comes before Biso here, the reverse of the molecule table.
    rt::write(lun, "(T5,A,T16,A,T21,5F11.4)", rt::fit(a.Label, Atom_Label_Length),
              rt::fit(a.Chem_Symbol, Atom_Chem_Symbol_Length), a.X(1), a.X(2), a.X(3), a.Occ, a.Biso);
  }
}

// The unit is resolved once and handed to each section writer, so the whole report lands on the
// same unit in the order cell, space group, free atoms, molecules.
void Write_Molecular_Crystal_Info(const MOLECULAR_CRYSTAL_TYPE& C, std::optional<int32_t> unit) {
  const int lun = unit.value_or(6);
  rt::write(lun, "(/,/,A)", "      Molecular Crystal Information  ");
  rt::write(lun, "(A)", "      ----------------------------- ");
  rt::write(lun, "(A)", " ");
  Write_Cell_Metrics_Info(C.Crystal_Cell, lun);
  rt::write(lun, "(A)", " ");
  rt::write(lun, "(A)", " ");
  Write_SpaceGroup_Info(C.Space_Group, lun);
  rt::write(lun, "(A)", " ");
  if (C.N_Free_Atoms > 0) {
    rt::write(lun, "(A)", " ");
    Write_Free_Atoms_Info(C.Free_Atoms, C.N_Free_Atoms, lun);
    rt::write(lun, "(A)", " ");
  }
  // The smaller of the stated count and the array size is used, so a count that is too large never
  // indexes past the molecules held.
  const int32_t molecules = C.N_Molecules < C.Molecules.size() ? C.N_Molecules : static_cast<int32_t>(C.Molecules.size());
  for (int32_t m = 1; m <= molecules; ++m) {
    rt::write(lun, "(A)", " ");
    // The molecule's own In_Crystal flag still chooses the long or short form; being listed as
    // part of a crystal does not.
    Write_Molecule_Info(C.Molecules(m), lun);
    rt::write(lun, "(A)", " ");
  }
}

}  // namespace zorl
