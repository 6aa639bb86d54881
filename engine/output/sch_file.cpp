// Input file <code><n>.sch of a phase for one of the two outside
// structure-drawing programs (Jvi 1: Schakal, Jvi 2: STRUPLO): phase name,
// refined cell, space group, operators and atoms; the STRUPLO file carries a
// fixed block of drawing settings for the user to adapt.
#include <array>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "engine/output/output_driver.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_files.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

// Writes one phase as a text file for a drawing program, all through the single unit 18.
// WRITE_SCH_FILE opens the file, finds where the phase's atoms begin and hands that offset to one
// of two writers, then closes the unit. Both writers set the lattice centring in the shared
// symmetry module and read the result back from there, so that call must come before the lattice
// is used.
constexpr int32_t Sch_Unit = 18;
constexpr int32_t Sch_Open_Action = 15;

// The cast matters because std::isdigit is undefined for negative values, which a plain char can
// hold.
bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Takes the cell of pattern 1, whichever patterns the phase belongs to, and moves it from indices
// 1 to 6 to 0 to 5.
std::array<float, 6> refined_cell(int32_t n) {
  std::array<float, 6> cell{};
  for (int32_t c = 1; c <= 6; ++c) cell[static_cast<size_t>(c - 1)] = PHASE_PATTERN_PARAMETERS.CELL_PAR(n, c, 1);
  return cell;
}

// The "DUPL" texts of the centring translations of a lattice index.
std::vector<std::string> centring_texts(int32_t index) {
  // The zero translation is left out, so a lattice with four points per cell, index 7, returns
  // three texts. Other indices return none.
  switch (index) {
    case 2: return {"X, 1/2+Y, 1/2+Z    "};
    case 3: return {"1/2+X, Y, 1/2+Z    "};
    case 4: return {"1/2+X, 1/2+Y, Z    "};
    case 5: return {"1/2+X, 1/2+Y, 1/2+Z"};
    case 6: return {"1/3+X, 2/3+Y, 2/3+Z", "2/3+X, 1/3+Y, 1/3+Z"};
    case 7: return {"X, 1/2+Y, 1/2+Z    ", "1/2+X, Y, 1/2+Z    ", "1/2+X, 1/2+Y, Z    "};
    default: return {};
  }
}

void write_schakal(int32_t n, int32_t offset) {
  const auto& ph = PHASE_SETTINGS;
  const auto& at = ATOM_ARRAYS;
  const int32_t u = Sch_Unit;
  rt::write(u, "(A,A70)", "TITL ", rt::fit(ph.PHASE_NAME(n), 70));
  rt::write(u, "(A,A20)", "Remark: ", rt::fit(ph.SPG_SYMBOL(n), 20));
  rt::write(u, "(A,6F10.4)", "CELL ", refined_cell(n));
  const int32_t nat = ph.Nat(n);
  for (int32_t i = offset + 1; i <= offset + nat; ++i)
    rt::write(u, "(A,1X,A,1X,3F10.5)", "ATOM", rt::fit(at.ATOM_LABEL(i), 6), at.ATOM_PAR(i, 1), at.ATOM_PAR(i, 2),
              at.ATOM_PAR(i, 3));
  if (nat == 0) rt::write_line(u, "");
  const auto& group = ph.PHASE_SPG(n);
  // Limits the count to the operators actually stored, and to 0 when the list was not allocated,
  // so the loop cannot index past its end.
  const int32_t nsym = std::min(ph.Nsym(n), group.Ops.allocated() ? static_cast<int32_t>(group.Ops.size()) : 0);
  for (int32_t k = 1; k <= nsym; ++k) {
    const auto& op = group.Ops(k);
    const auto& r = op.Rotation;
    const auto& t = op.Translation;
    // Each row puts the translation before its three rotation terms: 1/2+x is written as 0.500000
    // followed by 1 0 0.
    rt::write(u, "(A,3(F12.6,3I4))", "SYMM ", t(1), r(1, 1), r(1, 2), r(1, 3), t(2), r(2, 1), r(2, 2), r(2, 3), t(3),
              r(3, 1), r(3, 2), r(3, 3));
  }
  // Cen 2 adds the inversion as 1-X,1-Y,1-Z, which equals -X,-Y,-Z shifted by one whole cell.
  if (ph.Cen(n) == 2) rt::write_line(u, "DUPL  1-X,1-Y,1-Z");
  zorl::Set_Lattice_Centring(rt::fit(ph.SPG_SYMBOL(n), 20));
  // A symbol without a conventional lattice letter leaves its error in the
  // symmetry module and gets no centring line.
  if (!zorl::Symmetry_State.Symmetry_Error && zorl::Current_Lattice.Num_Vectors != 1)
    for (const std::string& text : centring_texts(zorl::Current_Lattice.Index)) rt::write(u, "(A,A)", "DUPL ", text);
  rt::write_line(u, "BOX    0.05  0.05  0.05");
  rt::write_line(u, "ADD");
  rt::write_line(u, "END");
}

void write_struplo(int32_t n, int32_t offset) {
  const auto& ph = PHASE_SETTINGS;
  const auto& at = ATOM_ARRAYS;
  const int32_t u = Sch_Unit;
  // Must precede the title line, which ends with the lattice letter this call sets.
  zorl::Set_Lattice_Centring(rt::fit(ph.SPG_SYMBOL(n), 20));
  rt::write(u, "(A,A70,3X,A1)", "TITL ", rt::fit(ph.PHASE_NAME(n), 70), rt::fit(zorl::Current_Lattice.Letter, 1));
  rt::write(u, "(A,6F10.4)", "CELL ", refined_cell(n));
  rt::write(u, "(A,A20)", "SPGR ", rt::fit(ph.SPG_SYMBOL(n), 20));
  for (const char* line : {"FORM 4", "VIEW 1 0 0", "XYZR  -0.2 1.2 -0.2 1.2 -0.20 1.20", "OCTA 90 10 2.1 0.1",
                           "TETR 109 10 1.7 0.36", "SHAD -1 ", "BZRR 3.25 !Put here the correct information",
                           "PARA 1 1 1 1 1 1 1 3.3", "END"})
    rt::write_line(u, line);
  for (int32_t i = offset + 1; i <= offset + ph.Nat(n); ++i) {
    std::string element, number;
    Split_Struplo_Label(at.ATOM_LABEL(i), element, number);
    rt::write(u, "(A,1X,A,3F10.5)", element, number, at.ATOM_PAR(i, 1), at.ATOM_PAR(i, 2), at.ATOM_PAR(i, 3));
  }
}

}  // namespace

// Splits by fixed position, which relies on the label being fitted to 6 characters first. "O12"
// gives "O" and "12", "Fe2" gives "Fe" and "2", and "Fe", having no digit in third place, gets the
// number " 1".
void Split_Struplo_Label(const std::string& label_in, std::string& element, std::string& number) {
  const std::string label = rt::fit(label_in, 6);
  if (is_digit(label[1])) {
    element = label.substr(0, 1);
    number = label.substr(1, 3);
    return;
  }
  element = label.substr(0, 2);
  number = is_digit(label[2]) ? label.substr(2, 2) : std::string(" 1");
}

void WRITE_SCH_FILE(int32_t n) {
  OPEN_JOB_FILES(Sch_Open_Action, 1, n);
  // Checked before anything is written, so a failed open does not reach the writers.
  Stop_On_Open_Error();
  int32_t offset = 0;
  // Sums the atoms of the earlier phases: with 3 and 5 atoms before it, phase 3 has offset 8 and
  // its first atom is number 9.
  for (int32_t q = 1; q < n; ++q) offset += PHASE_SETTINGS.Nat(q);
  // Any Jvi other than 1 takes the STRUPLO form, so the caller decides which phases get a file at
  // all.
  if (PHASE_SETTINGS.Jvi(n) == 1)
    write_schakal(n, offset);
  else
    write_struplo(n, offset);
  rt::close(Sch_Unit);
}

}  // namespace brovenix
