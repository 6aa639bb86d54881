// The magnetic CIF of a phase described in a magnetic superspace group,
// <code>_ssg<n>.mcif: group, cell, modulation wave vectors, operations,
// atom sites, homogeneous moments and the Fourier coefficients of the moments.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "crystlib/superspace/zorl_superspacegroups.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"

namespace brovenix {

// Operator s of a superspace group as the files write it: for a group whose
// symbols are written in x, y, z, t letters, the symbol in x1, x2, x3, ...
// letters with its time-reversal value (80 characters); for any other group
// its stored symbol, trimmed.
std::string Superspace_Operator_Text(const zorl::SUPERSPACEGROUP_TYPE& g, int32_t s);
// The image R x + t of a position under the 3-D part of a superspace
// operator of dimension D (augmented), each coordinate below 0 raised by 1
// and above 1 lowered by 1 (once); E receives the rounded rotation R.
std::array<float, 3> Superspace_Image(const zorl::SYMM_OPER_TYPE& o, int32_t D, const std::array<float, 3>& x,
                                      zorl::IntMat3& E);

// Phase n, cell and reliability factors of pattern p; the file is replaced.
void WRITE_MCIF_SSG(const std::string& file, int32_t n, int32_t p);

}  // namespace brovenix
