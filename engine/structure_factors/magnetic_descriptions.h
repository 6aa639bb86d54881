// Pieces of the magnetic descriptions shared by the listing and the output
// files: the numbering of the basis-function representations over the
// phases, the two axes of a multi-helix and the frame of a conical spiral.
#pragma once

#include <array>
#include <cstdint>

namespace brovenix {

// The representations of the magnetic phases given by basis functions
// (Isy -2) are numbered one after the other in phase order: the number of
// those of the phases before phase p.
int32_t First_Irrep_Of(int32_t phase);

// The first two columns of Rz(phi) Ry(theta) Rz(chi) (angles in degrees):
// the axes of the real and imaginary parts of a multi-helix.
void Helix_Axes(float chi, float phi, float theta, std::array<float, 3>& u, std::array<float, 3>& w);

// The frame of a cone whose axis has azimuth phi and polar angle theta
// (degrees): e3 along the axis, e1 and e2 across it.
void Cone_Frame(float phi, float theta, std::array<float, 3>& e1, std::array<float, 3>& e2, std::array<float, 3>& e3);

}  // namespace brovenix
