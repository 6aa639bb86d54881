// Derivatives of the crystal-to-Cartesian matrix, the metric report and the
// unformatted cell record.
#include <bit>
#include <cmath>

#include "crystlib/metrics/metrics_internal.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {

using namespace metrics_detail;

namespace {

// The frame a record's code names, as Get_Cryst_Orthog_Matrix reads it
// (without its error message: the report only names the frame).
std::string frame_of_code(std::string_view text) {
  const std::string t = frame_code_text(text);
  if (t == "CA" || t == "AC" || t == "BC" || t == "BA" || t == "CB") return t;
  if (t == "A") return "AC";
  if (t == "B") return "BC";
  return "CA";
}

std::string frame_line(const std::string& code) {
  if (code == "BA") return " =>  Cartesian frame: y // b; z is in the bc-plane; x is y ^ z = a*   ";
  if (code == "BC") return " =>  Cartesian frame: y // b; x is in the ab-plane; z is x ^ y = c*   ";
  if (code == "AC") return " =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y = c*   ";
  if (code == "CB") return " =>  Cartesian frame: z // c; x is in the ac-plane; y is z ^ x = b*   ";
  return " =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z = a*  ";
}

// Row i of two matrices side by side, each element in its own format.
void write_matrix_rows(int unit, std::string_view fmt, const RealMat3& left, const RealMat3& right) {
  for (int i = 1; i <= 3; ++i)
    rt::write(unit, fmt, left(i, 1), left(i, 2), left(i, 3), right(i, 1), right(i, 2), right(i, 3));
}

}  // namespace

void Get_Deriv_Orth_Cell(const CELL_TYPE& cell, RealDeriv336& deriv, std::optional<std::string_view> CarType) {
  deriv = RealDeriv336{};
  std::string code = "CA";
  if (CarType && rt::len_trim(*CarType) > 0) {
    const std::string t = frame_code_text(*CarType);
    if (t.size() == 1) {
      if (t == "A") {
        code = "AC";
      } else if (t == "B") {
        Metrics_Error_State.set("CarType not supported in  Get_Deriv_Orth_Cell");
        return;
      }
    } else if (t == "CA" || t == "AC") {
      code = t;
    } else if (t == "BC" || t == "BA" || t == "CB") {
      Metrics_Error_State.set("CarType not supported in  Get_Deriv_Orth_Cell");
      return;
    } else {
      Metrics_Error_State.set("Invalid CarType in call to Get_Deriv_Orth_Cell");
      return;
    }
  }
  const float a = cell.Lengths(1), b = cell.Lengths(2), c = cell.Lengths(3);
  const Angle_Trig t = angle_trig(cell.Angles);
  const float ca = t.ca, cb = t.cb, cg = t.cg, sa = t.sa, sb = t.sb, sg = t.sg;
  if (code == "CA") {
    const float R = (cg - ca * cb) / sa, S = std::sqrt(sb * sb - R * R);
    const float Ra = (cb - ca * cg) / (sa * sa), Rb = ca * sb / sa, Rg = -sg / sa;
    deriv(1, 1, 1) = S;
    deriv(2, 1, 1) = R;
    deriv(3, 1, 1) = cb;
    deriv(2, 2, 2) = sa;
    deriv(3, 2, 2) = ca;
    deriv(3, 3, 3) = 1.0f;
    deriv(1, 1, 4) = -a * R * Ra / S;
    deriv(2, 1, 4) = a * Ra;
    deriv(2, 2, 4) = b * ca;
    deriv(3, 2, 4) = -b * sa;
    deriv(1, 1, 5) = a * (sb * cb - R * Rb) / S;
    deriv(2, 1, 5) = a * Rb;
    deriv(3, 1, 5) = -a * sb;
    deriv(1, 1, 6) = -a * R * Rg / S;
    deriv(2, 1, 6) = a * Rg;
  } else {  // "AC"
    const float P = (ca - cb * cg) / sg, Q = std::sqrt(sb * sb - P * P);
    const float Pa = -sa / sg, Pb = sb * cg / sg, Pg = (cb - ca * cg) / (sg * sg);
    deriv(1, 1, 1) = 1.0f;
    deriv(1, 2, 2) = cg;
    deriv(2, 2, 2) = sg;
    deriv(1, 3, 3) = cb;
    deriv(2, 3, 3) = P;
    deriv(3, 3, 3) = Q;
    deriv(2, 3, 4) = c * Pa;
    deriv(3, 3, 4) = -c * P * Pa / Q;
    deriv(1, 3, 5) = -c * sb;
    deriv(2, 3, 5) = c * Pb;
    deriv(3, 3, 5) = c * (sb * cb - P * Pb) / Q;
    deriv(1, 2, 6) = -b * sg;
    deriv(2, 2, 6) = b * cg;
    deriv(2, 3, 6) = c * Pg;
    deriv(3, 3, 6) = -c * P * Pg / Q;
  }
}

void Write_Cell_Metrics_Info(const CELL_TYPE& cell, int unit) {
  const RealVec3& l = cell.Lengths;
  const RealVec3& an = cell.Angles;
  const RealVec3& rl = cell.Recip_Lengths;
  const RealVec3& ra = cell.Recip_Angles;
  rt::write(unit, "(/,a)", "        Metric information:");
  rt::write(unit, "(a,/)", "        -------------------");
  rt::write(unit, "(a,/)", " => Direct cell parameters:");
  rt::write(unit, "(3(a,f12.4))", "         a = ", l(1), "      b = ", l(2), "      c = ", l(3));
  rt::write(unit, "(3(a,f12.3))", "     alpha = ", an(1), "   beta = ", an(2), "  gamma = ", an(3));
  rt::write(unit, "(a,f12.4)", "                        Direct Cell Volume = ", cell.Volume);
  rt::write(unit, "(/,a,/)", " => Reciprocal cell parameters:");
  rt::write(unit, "(3(a,f12.6))", "         a*= ", rl(1), "      b*= ", rl(2), "      c*= ", rl(3));
  rt::write(unit, "(3(a,f12.3))", "     alpha*= ", ra(1), "   beta*= ", ra(2), "  gamma*= ", ra(3));
  rt::write(unit, "(a,f12.8)", "                    Reciprocal Cell Volume = ", cell.Recip_Volume);
  rt::write(unit, "(/,a,/)", " => Direct and Reciprocal Metric Tensors:");
  rt::write(unit, "(a)", "                   GD                                       GR");
  write_matrix_rows(unit, "(3f12.4,6x,3f12.6)", cell.GD, cell.GR);
  rt::write(unit, "(/,a,/)", frame_line(frame_of_code(cell.CarType)));
  rt::write(unit, "(a)", "     Crystal_to_Orthonormal_Matrix              Orthonormal_to_Crystal Matrix");
  rt::write(unit, "(a)", "              Cr_Orth_cel                               Orth_Cr_cel  ");
  write_matrix_rows(unit, "(3f12.4,6x,3f12.6)", cell.Cr_Orth_cel, cell.Orth_Cr_cel);
  rt::write(unit, "(/,a)", "     Busing-Levy B-matrix: Hc=B.H            Inverse of the Busing-Levy B-matrix");
  rt::write(unit, "(a)", "                BL_M                                      BL_Minv  ");
  write_matrix_rows(unit, "(3f12.6,6x,3f12.4)", cell.BL_M, cell.BL_Minv);
}

// The cell record of the diagrams (.bin) file: 74 four-byte little-endian
// IEEE reals (the six triples, the six matrices column by column, Volume and
// Recip_Volume) and the two characters of CarType, 298 bytes with no
// separators. The file's owner opens it for unformatted stream access, so
// the record carries no length markers and the reader reads field after
// field from the current position.
static_assert(std::endian::native == std::endian::little, "the cell record is little-endian");
static_assert(sizeof(float) == 4);

void Write_Cell_Unformatted(const CELL_TYPE& cell, int unit) {
  rt::write_unformatted(unit, cell.Lengths, cell.Angles, cell.Length_Sigmas, cell.Angle_Sigmas, cell.Recip_Lengths,
                        cell.Recip_Angles, cell.GD, cell.GR, cell.Cr_Orth_cel, cell.Orth_Cr_cel, cell.BL_M,
                        cell.BL_Minv, cell.Volume, cell.Recip_Volume, rt::fit(cell.CarType, 2));
}

void Read_Cell_Unformatted(CELL_TYPE& cell, int unit, bool& ok) {
  ok = true;
  // Each field is read whole into a copy first, so a file that ends inside a
  // field leaves that field as it was; the fields before it keep their new values.
  auto read_field = [&](auto& field) {
    if (!ok) return;
    auto value = field;
    if (rt::read_unformatted_ios(unit, value) != 0) {
      ok = false;
      return;
    }
    field = value;
  };
  read_field(cell.Lengths);
  read_field(cell.Angles);
  read_field(cell.Length_Sigmas);
  read_field(cell.Angle_Sigmas);
  read_field(cell.Recip_Lengths);
  read_field(cell.Recip_Angles);
  read_field(cell.GD);
  read_field(cell.GR);
  read_field(cell.Cr_Orth_cel);
  read_field(cell.Orth_Cr_cel);
  read_field(cell.BL_M);
  read_field(cell.BL_Minv);
  read_field(cell.Volume);
  read_field(cell.Recip_Volume);
  std::string code(2, ' ');
  read_field(code);
  if (ok) cell.CarType = code;
}

}  // namespace zorl
