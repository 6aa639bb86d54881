// The CFL writers: structures and molecular crystals as keyword text, values
// with their deviations in parentheses, labels right-aligned to the longest.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "crystlib/formats/zorl_io_formats_writers.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "crystlib/formats/io_formats_internal.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {
namespace {

using io_detail::fixed;
using io_detail::integer;

constexpr int Console_Unit = 6;

std::string value_text(float value, float sigma) {
  std::string t(30, ' ');
  SetNum_Std(value, sigma, t);
  return t;
}
// aN: a shorter text right-aligned, a longer one cut to its first N characters.
std::string field(const std::string& s, size_t n) {
  return s.size() >= n ? s.substr(0, n) : std::string(n - s.size(), ' ') + s;
}
std::string blanks(int n) { return std::string(static_cast<size_t>(std::max(n, 0)), ' '); }

void header(int32_t unit, const CELL_TYPE& cell, const SPACE_GROUP_TYPE& group, std::optional<std::string_view> title) {
  if (title) rt::write_line(unit, "TITLE " + rt::trim(*title));
  rt::write_line(unit, "!  Automatically generated CFL file (Write_CFL)");
  rt::write_line(unit, "!         a               b               c            alpha           beta            gamma");
  std::string line = "Cell ";
  for (int i = 1; i <= 3; ++i) line += field(value_text(cell.Lengths(i), cell.Length_Sigmas(i)), 16);
  for (int i = 1; i <= 3; ++i) line += field(value_text(cell.Angles(i), cell.Angle_Sigmas(i)), 16);
  rt::write_line(unit, line);
  rt::write_line(unit, "!     Space Group # " + integer(group.Number, 3));
  rt::write_line(unit, "Spgr  " + rt::fit(group.HM_Symbol, 20));
}

// The free-atom block of the three atom writers; empty_message says whether
// a list without atoms writes "!  No atoms ...".
void atom_block(int32_t unit, const rt::Array<ATOM_TYPE, 1>& list, int32_t count, const CELL_TYPE* cell,
                bool form_symbols, bool empty_message) {
  if (count <= 0) {
    if (empty_message) rt::write_line(unit, "!  No atoms ...");
    return;
  }
  int n = 0;
  for (int32_t k = 1; k <= count; ++k) n = std::max(n, rt::len_trim(list(k).Label));
  const int d = std::max(n, 4), w = d + 1;
  rt::write_line(unit, "!     " + blanks(d - 3) +
                           "Atom  Type     x/a           y/b           z/c           Biso          Occ           Spin    Charge    Info");
  for (int32_t k = 1; k <= count; ++k) {
    const ATOM_TYPE& a = list(k);
    std::string line = "Atom   " + field(rt::trim(a.Label), static_cast<size_t>(w)) + "  " +
                       (form_symbols ? rt::fit(a.Form_Symbol, 4) : rt::fit(a.Chem_Symbol, 2)) + "   ";
    for (int i = 1; i <= 3; ++i) line += field(value_text(a.X(i), a.X_Sigma(i)), 14);
    line += field(value_text(a.Biso, a.Biso_Sigma), 14) + field(value_text(a.Occ, a.Occ_Sigma), 14);
    line += fixed(a.Moment, 8, 2) + fixed(a.Charge, 8, 2) + "   # " + rt::fit(a.Info, 80);
    rt::write_line(unit, line);
    if (a.Displacement_Type != "aniso") continue;
    const auto six = [](const RealVec6& u, const RealVec6& s) {
      std::string t;
      for (int i = 1; i <= 6; ++i) t += field(value_text(u(i), s(i)), 14);
      return t;
    };
    if (a.U_Type == "beta") {
      rt::write_line(unit, "Beta   " + six(a.U, a.U_Sigma));
      if (cell) rt::write_line(unit, "!U_ij  " + six(U_From_Beta(a.U, *cell), U_From_Beta(a.U_Sigma, *cell)));
    } else if (a.U_Type == "u_ij") {
      rt::write_line(unit, "U_ij  " + six(a.U, a.U_Sigma));
      if (cell) rt::write_line(unit, "!Beta  " + six(Beta_From_U(a.U, *cell), Beta_From_U(a.U_Sigma, *cell)));
    }
  }
}

// The angle type as one word: a blank type is written as polar, which is
// what the reader makes of any letter but E.
std::string angle_word(const std::string& type) {
  const std::string t = rt::trim(type);
  return t.empty() ? "P" : t;
}

// The thermal type as one word that the reader takes position by position:
// T, L, S where given, "-" for an absent tensor before a given one, and "-"
// alone when none is given.
std::string thermal_word(const std::string& type) {
  const std::string t = rt::upper(rt::fit(type, 3));
  const char letters[3] = {'T', 'L', 'S'};
  std::string word;
  for (int k = 0; k < 3; ++k) word += t[static_cast<size_t>(k)] == letters[k] ? letters[k] : '-';
  while (word.size() > 1 && word.back() == '-') word.pop_back();
  return word;
}

void molecule_blocks(int32_t unit, const MOLECULAR_CRYSTAL_TYPE& c) {
  for (int32_t m = 1; m <= c.N_Molecules; ++m) {
    const MOLECULE_TYPE& mol = c.Molecules(m);
    rt::write_line(unit, "");
    rt::write_line(unit, "MOLEX  " + integer(mol.N_Atoms, 3) + "  " + rt::trim(mol.Molecule_Name) + "  " +
                             mol.Coordinates_Type);
    rt::write_line(unit, "!    Xc         Yc          Zc        Phi        Theta      Chi     TypeAngles TypeThermal");
    std::string line;
    for (int i = 1; i <= 3; ++i) line += fixed(mol.Centre(i), 11, 5);
    for (int i = 1; i <= 3; ++i) line += fixed(mol.Orientation(i), 11, 5);
    // The reader wants eight words on this line: a blank angle type or
    // thermal type would leave it short and the block unreadable.
    const std::string tls = thermal_word(mol.TLS_Type);
    rt::write_line(unit, line + blanks(6) + angle_word(mol.Orientation_Type) + blanks(10) + tls);
    line.clear();
    for (int i = 1; i <= 3; ++i) line += integer(std::lround(mol.Centre_Codes(i)), 10);
    for (int i = 1; i <= 3; ++i) line += integer(std::lround(mol.Orientation_Codes(i)), 10);
    rt::write_line(unit, line + "   ! Refinemencodes");
    // The tensors that the thermal type announces, each with its codes, in
    // the order and with the counts the reader takes them.
    const auto values = [](auto&& value, int n) {
      std::string t;
      for (int k = 1; k <= n; ++k) t += fixed(value(k), 11, 5);
      return t;
    };
    if (tls[0] == 'T') {
      rt::write_line(unit, values([&](int k) { return mol.T_Tensor(k); }, 6) + "   ! T-tensor");
      rt::write_line(unit, values([&](int k) { return mol.T_Codes(k); }, 6) + "   ! Refinement codes of T");
    }
    if (tls.size() > 1 && tls[1] == 'L') {
      rt::write_line(unit, values([&](int k) { return mol.L_Tensor(k); }, 6) + "   ! L-tensor");
      rt::write_line(unit, values([&](int k) { return mol.L_Codes(k); }, 6) + "   ! Refinement codes of L");
    }
    if (tls.size() > 2 && tls[2] == 'S') {
      // Row by row: S11 S12 S13 S21 ...
      const auto row_major = [](const rt::FArray<float, 3, 3>& s) {
        return [&s](int k) { return s((k - 1) / 3 + 1, (k - 1) % 3 + 1); };
      };
      rt::write_line(unit, values(row_major(mol.S_Tensor), 9) + "   ! S-tensor");
      rt::write_line(unit, values(row_major(mol.S_Codes), 9) + "   ! Refinement codes of S");
    }
    const char type = static_cast<char>(std::toupper(static_cast<unsigned char>(rt::fit(mol.Coordinates_Type, 1)[0])));
    const char* heading =
        type == 'C'   ? "!Atom   Type        XC          YC          ZC    N1  N2  N3      Biso        Occ "
        : type == 'F' ? "!Atom   Type        X           Y           Z     N1  N2  N3      Biso        Occ "
        : type == 'S' ? "!Atom   Type    distance      Theta       Phi     N1  N2  N3      Biso        Occ "
        : type == 'Z' ? "!Atom   Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3      Biso        Occ "
                      : "!Atom   Type      Coor1       Coor2       Coor3   N1  N2  N3      Biso        Occ ";
    rt::write_line(unit, heading);
    for (int32_t k = 1; k <= mol.N_Atoms; ++k) {
      line = rt::fit(mol.Atom_Name(k), 20) + "  " + rt::fit(mol.Atom_Species(k), 4);
      for (int i = 1; i <= 3; ++i) line += fixed(mol.Coor(i, k), 12, 5);
      for (int i = 1; i <= 3; ++i) line += integer(mol.Ref_Atoms.allocated() ? mol.Ref_Atoms(i, k) : 0, 4);
      line += fixed(mol.Biso(k), 12, 5) + fixed(mol.Occ(k), 12, 5);
      // Refinement codes of the atom, when it has any, on a line of their
      // own announced by VARY, as the reader takes them back.
      std::array<float, 5> codes{};
      if (mol.Coor_Codes.allocated())
        for (int i = 1; i <= 3; ++i) codes[static_cast<size_t>(i - 1)] = mol.Coor_Codes(i, k);
      if (mol.Biso_Codes.allocated()) codes[3] = mol.Biso_Codes(k);
      if (mol.Occ_Codes.allocated()) codes[4] = mol.Occ_Codes(k);
      const bool coded = std::any_of(codes.begin(), codes.end(), [](float c) { return c != 0.0f; });
      rt::write_line(unit, coded ? line + "  VARY" : line);
      if (coded) {
        std::string code_line;
        for (const float c : codes) code_line += fixed(c, 11, 5);
        rt::write_line(unit, code_line + "   ! Refinement codes of x, y, z, Biso, Occ");
      }
    }
  }
}

}  // namespace

void Write_CFL(int32_t unit, const CELL_TYPE& cell, const SPACE_GROUP_TYPE& group, const ATOM_LIST_TYPE& atoms,
               std::optional<std::string_view> title, const std::vector<std::string>* info, bool with_form_symbols) {
  header(unit, cell, group, title);
  Write_Cfl_Atoms(atoms, unit, &cell, with_form_symbols);
  if (!info) return;
  rt::write_line(unit, "!");
  for (const std::string& line : *info) {
    rt::write_line(unit, rt::trim(line));
    if (Upper_Case(rt::fit(line, 14)) == "END_INFO_LINES") break;
  }
}

void Write_Cfl_Atoms(const ATOM_LIST_TYPE& atoms, std::optional<int32_t> unit, const CELL_TYPE* cell,
                     bool with_form_symbols) {
  atom_block(unit.value_or(Console_Unit), atoms.Atoms, atoms.Num_Atoms, cell, with_form_symbols, true);
}

void Write_CFL_Molecular(int32_t unit, const MOLECULAR_CRYSTAL_TYPE& crystal, std::optional<std::string_view> title) {
  header(unit, crystal.Crystal_Cell, crystal.Space_Group, title);
  Write_Cfl_Molecular_Atoms(crystal, unit);
}

void Write_Cfl_Molecular_Atoms(const MOLECULAR_CRYSTAL_TYPE& crystal, std::optional<int32_t> unit) {
  const int32_t u = unit.value_or(Console_Unit);
  atom_block(u, crystal.Free_Atoms, crystal.N_Free_Atoms, &crystal.Crystal_Cell, false, false);
  molecule_blocks(u, crystal);
}

void Write_Cfl_Free_Atoms(const MOLECULAR_CRYSTAL_TYPE& crystal, std::optional<int32_t> unit) {
  atom_block(unit.value_or(Console_Unit), crystal.Free_Atoms, crystal.N_Free_Atoms, &crystal.Crystal_Cell, false, true);
}

}  // namespace zorl
