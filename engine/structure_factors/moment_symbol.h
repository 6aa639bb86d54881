// The moment symbol of a magnetic operator ("u,v,w" letters): how the
// operator acts on a magnetic moment, for the structure-viewer file's MSYM
// lines.
#pragma once

#include <cstdint>
#include <string>

#include "crystlib/geometry/zorl_geometry_3d.h"

namespace brovenix {

// text (its length kept; an empty text takes the whole symbol) := the symbol
// of t sign(det R) R with x, y, z written u, v, w; t is 1, or -1 for time
// reversal. The translation is not used.
void MAG_OPER_SYMBOL(const zorl::IntMat3& rotation, int32_t t, std::string& text);

}  // namespace brovenix
