// The structures of a symmetry-mode phase (Jbt 6 or -6) after the last
// cycle: the structure each irreducible representation (or each single mode)
// produces alone, listed and written as structure-viewer files (and per
// representation as a VESTA file), the global amplitude of each
// representation, and the final structure with all modes, listed, written
// to <code>_<n>.cfl and left in the phase's atom arrays so that every later
// writer shows the distorted structure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brovenix {

// Phase n with its nat atoms; units 7 and 8 open.
void WRITE_MODE_STRUCTURES(int32_t n, int32_t nat);

// The VESTA file <base>[<n>].vesta of one representation: the parent
// structure imported from <code>_parent.cif, the drawing rules of phase 1 and
// the displacement (and moment) arrows as vectors. phase is 0 for phase 1.
void WRITE_MODE_VESTA(const std::string& base, const std::vector<std::string>& vectors,
                      const std::vector<std::string>& styles, float scale, int32_t phase);

// The rotation part of an operator text as a displacement operator: digits
// 1-9, "+" and "/" dropped, x y z turned into u v w, a "-" left without a
// letter dropped ("-x+1/2,y,-z+1/2" gives "-u,v,-w").
std::string Mode_Rotation_Text(const std::string& op);

}  // namespace brovenix
