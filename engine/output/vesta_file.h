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

}  // namespace brovenix
