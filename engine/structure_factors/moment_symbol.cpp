// Moment symbol of a magnetic operator (see moment_symbol.h).
#include "engine/structure_factors/moment_symbol.h"

#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "runtime/text.h"

namespace brovenix {

void MAG_OPER_SYMBOL(const zorl::IntMat3& rotation, int32_t t, std::string& text) {
  // A moment is an axial vector: an improper operator reverses it once more.
  const int32_t s = zorl::Determinant_Int3(rotation) < 0 ? -t : t;
  zorl::IntMat3 m{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) m(i, j) = s * rotation(i, j);
  zorl::Op_Symbol_From_Matrix(m, zorl::RealVec3{}, text);
  const size_t last = static_cast<size_t>(rt::len_trim(text));
  for (size_t i = 0; i < last; ++i) {
    if (text[i] == 'x') text[i] = 'u';
    else if (text[i] == 'y') text[i] = 'v';
    else if (text[i] == 'z') text[i] = 'w';
  }
}

}  // namespace brovenix
