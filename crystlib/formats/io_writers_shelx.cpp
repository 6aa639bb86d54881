// The SHELX instruction template: a structure written as the start of an
// instruction file for a Patterson search, direct methods or least squares.
#include <string>

#include "crystlib/formats/io_formats_internal.h"
#include "crystlib/formats/zorl_io_formats_shelx.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {
namespace {

using io_detail::fixed;
using io_detail::integer;

constexpr int Template_Unit = 61;

// SHELX lattice number: P 1, I 2, R 3, F 4, A 5, B 6, C 7, negative when acentric.
int32_t lattice_number(const SPACE_GROUP_TYPE& g) {
  static const std::string letters = "PIRFABC";
  const size_t k = g.Lattice_Letter.empty() ? std::string::npos : letters.find(g.Lattice_Letter[0]);
  const int32_t magnitude = k == std::string::npos ? 1 : static_cast<int32_t>(k) + 1;
  return g.Centre_Code == 1 ? -magnitude : magnitude;
}

}  // namespace

void Write_Shelx_Template(std::string_view file_name, int32_t job, std::string_view title, float lambda, int32_t z,
                          const CELL_TYPE& cell, const SPACE_GROUP_TYPE& group, const ATOM_LIST_TYPE& atoms) {
  const std::string name(file_name);
  const int32_t unit = io_detail::open_replaced(name, Template_Unit);
  const auto out = [unit](const std::string& line) { rt::write_line(unit, line); };
  out("TITL " + rt::trim(title));
  std::string line = "CELL " + fixed(lambda, 8, 5);
  for (int i = 1; i <= 3; ++i) line += fixed(cell.Lengths(i), 9, 4);
  // A blank before each angle: in plain f7.3 fields an angle of 100 degrees
  // or more runs into the one before it and the line no longer reads back.
  for (int i = 1; i <= 3; ++i) line += " " + fixed(cell.Angles(i), 7, 3);
  out(line);
  line = "ZERR " + integer(z, 3) + "     ";
  for (int i = 1; i <= 3; ++i) line += fixed(cell.Length_Sigmas(i), 8, 4);
  for (int i = 1; i <= 3; ++i) line += fixed(cell.Angle_Sigmas(i), 7, 3);
  out(line);
  if (group.Centre_Code == 0) {
    out(" ERROR: Origin not at -1 ");
    rt::close(unit);
    return;
  }
  out("LATT " + integer(lattice_number(group), 2));
  for (int32_t k = 2; k <= group.Num_Reduced_Ops && group.Op_Texts.allocated() && k <= group.Op_Texts.size(); ++k)
    out("SYMM " + Upper_Case(rt::fit(group.Op_Texts(k), 50)));
  out("SFAC ");
  out("UNIT ");
  if (job == 0) out("PATT ");
  if (job == 1) out("TREF ");
  if (job == 2) {
    for (const char* l : {"L.S. 10", "FVAR 1.0", "WGHT 0.2", "FMAP 2"}) out(l);
    for (int32_t k = 1; k <= atoms.Num_Atoms; ++k) {
      const ATOM_TYPE& a = atoms.Atoms(k);
      line = rt::fit(a.Label, 4) + integer(0, 3);
      for (int i = 1; i <= 3; ++i) line += fixed(a.X(i), 11, 5);
      out(line + fixed(10.0f + a.Occ, 11, 5));
    }
  }
  out("HKLF 4");
  out("END ");
  rt::close(unit);
}

}  // namespace zorl
