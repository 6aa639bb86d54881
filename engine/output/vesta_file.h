// The VESTA project file <code>.vesta or <code><p>.vesta: it names the
// structure file (and for the job the density grid) the viewer imports, the
// box, bond-search and polyhedron rules of phase 1's drawing instructions,
// and for a magnetic phase the scale of the moment arrows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace brovenix {

// The optional arguments of WRITE_VESTA; an empty request is the call
// without arguments.
struct Vesta_Request {
  bool phase_mark = false;                 // the file belongs to a phase
  std::optional<int32_t> phase{};          // becomes part of the file names
  std::optional<std::string> structure{};  // the structure file to import
  std::optional<float> vector_scale{};     // scale of the moment arrows
};

void WRITE_VESTA(const Vesta_Request& request);

// The records of the SBOND block on unit u from the drawing instructions of
// phase 1 (each CONN gives a bond rule, numbered; a rule whose first species
// carries a POLY draws polyhedra), closed by "  0 0 0 0". Returns 1 when any
// instruction asks for polyhedra, else 0 (the value of the POLYS line).
int32_t Write_Vesta_Bond_Rules(int32_t u);

}  // namespace brovenix
