// Magnetic operators: their texts in the bracketed (x,y,z;u,v,w) and moment
// (x,y,z mx,my,mz +1) forms, the u,v,w reader, the listing's account of a
// magnetic space group and its change of setting.
#include <cmath>

#include "crystlib/symmetry/symmetry_internal.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry_settings.h"
#include "runtime/format.h"
#include "runtime/units.h"

namespace zorl {

using namespace symmetry_detail;

namespace {

// Puts "0" into the empty components of a triplet: at the start, at the end
// and between the first pair of adjacent commas.
void mend_empty_components(std::string& s) {
  // The ends are filled before the middle, so one repair of ",," is enough for a triplet: ",,"
  // becomes "0,,", then "0,,0", then "0,0,0".
  s = rt::trim(s);
  const size_t first = s.find(',');
  if (first == 0) s.insert(0, "0");
  const size_t last = s.rfind(',');
  if ((last != std::string::npos && last + 1 == s.size()) ||
      (last == std::string::npos && s.empty()))
    s += "0";
  const size_t pair = s.find(",,");
  if (pair != std::string::npos) s.insert(pair + 1, "0");
}

}  // namespace

// Writes one operator in either form and finds its time-reversal sign from the two matrices. Null
// components need the mending step because Op_Symbol_From_Matrix leaves a zero row blank.
void Mag_Op_Symbol(const IntMat3& rotation, const IntMat3& mag_rotation,
                   const RealVec3& translation, std::string& text,
                   std::optional<bool> moment_form, int32_t* time_reversal) {
  std::string coordinates = rt::fit(Op_Symbol_From_Matrix(rotation, translation), 40);
  std::string moment = rt::fit(Op_Symbol_From_Matrix(mag_rotation, RealVec3{}), 40);
  rename_xyz(moment, "uvw");
  mend_empty_components(coordinates);
  mend_empty_components(moment);
  coordinates = rt::fit(Remove_Blanks(coordinates), 40);
  moment = rt::fit(Remove_Blanks(moment), 40);

  // A magnetic moment is an axial vector, so without time reversal its matrix is the determinant
  // times the rotation. For the mirror -x,y,z the determinant is -1 and the moment part u,-v,-w
  // gives +1; any other moment matrix gives -1.
  const int32_t d = Determinant_Int3(rotation);
  bool same = true;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      if (mag_rotation(i, j) != d * rotation(i, j)) same = false;
  const std::string sign = same ? "+1" : "-1";

  std::string result;
  // The presence of the argument selects the moment form; its value is not looked at.
  if (moment_form.has_value()) {
    std::string m;
    // The moment text "u,-v,w" becomes "mx,-my,mz".
    for (char c : rt::trim(moment)) {
      if (c == 'u') m += "mx";
      else if (c == 'v') m += "my";
      else if (c == 'w') m += "mz";
      else m += c;
    }
    result = rt::trim(coordinates) + " " + rt::trim(m) + " " + sign;
  } else {
    result = "(" + rt::trim(coordinates) + ";" + rt::trim(moment) + ")";
  }
  assign_out(text, result);
  if (time_reversal) *time_reversal = same ? 1 : -1;
}

// Expects three components and a fourth field after the last comma: "u,-v,w,0.5" gives the
// diagonal matrix (1, -1, 1) and value 0.5. A last field that is blank or cannot be read as a
// number leaves value at 0.
void Read_Uvw_Rotation(std::string_view text, IntMat3& rotation, float& value,
                       std::optional<bool> check) {
  Reset_Symmetry_Error();
  const std::string given(text);
  const size_t last_comma = given.rfind(',');
  value = 0.0f;
  if (last_comma != std::string::npos) {
    float v = 0.0f;
    const std::string rest = given.substr(last_comma + 1);
    if (!rt::trim(rest).empty() && rt::read_list_ios(rest, v) == 0) value = v;
  }
  rotation = IntMat3{};
  std::string work = Lower_Case(given);
  work = rt::fit(rt::adjustl(work), static_cast<int>(given.size()));

  // Positions count from 1; `end` is the last character before the last comma.
  int start = 1;
  // Skips the four-letter keyword and one character after it, so the first component starts at
  // position 6.
  if (work.rfind("msym", 0) == 0 || work.rfind("dsym", 0) == 0) start = 6;
  const int end = last_comma == std::string::npos ? 0 : static_cast<int>(last_comma);
  auto at = [&](int k) { return work[static_cast<size_t>(k - 1)]; };
  const std::string blank_message = " Blank operator field " + given;

  for (int i = 1; i <= 3; ++i) {
    int sign = 1;
    bool empty = true;
    int k = start;
    if (k > end) {
      Set_Symmetry_Error(blank_message);
      return;
    }
    bool finished = false;
    while (!finished) {
      if (k > end) {
        // The scan passed the end: the next row reads this row's part again.
        if (empty) {
          Set_Symmetry_Error(blank_message);
          return;
        }
        finished = true;
        break;
      }
      const char c = at(k);
      if (c == ' ') {
        ++k;
        continue;
      }
      // An asterisk separates components just as a comma does.
      if (c == ',' || c == '*') {
        if (empty) {
          Set_Symmetry_Error(blank_message);
          return;
        }
        start = k + 1;
        finished = true;
        break;
      }
      empty = false;
      switch (c) {
        // The sign is used up by the letter and returns to plus, so in "-u,v" or "-uv" only u is
        // negative. Digits are not accepted, which limits the coefficients to -1, 0 and 1.
        case 'u': rotation(i, 1) = sign; sign = 1; break;
        case 'v': rotation(i, 2) = sign; sign = 1; break;
        case 'w': rotation(i, 3) = sign; sign = 1; break;
        case '+': sign = 1; break;
        case '-': sign = -1; break;
        default:
          Set_Symmetry_Error(std::string(" Invalid character... ") + c + " in Sym. Op.");
          return;
      }
      ++k;
    }
  }
  // The determinant is tested only on request; the matrix stays filled when the test fails.
  if (check.value_or(false) && Determinant_Int3(rotation) == 0)
    Set_Symmetry_Error(" The above operator is wrong " + given);
}

}  // namespace zorl
