// The magnetic CIF of a phase described in a magnetic superspace group,
// <code>_ssg<n>.mcif: group, cell, modulation wave vectors, operations,
// atom sites, homogeneous moments and the Fourier coefficients of the moments.
#pragma once

#include <cstdint>
#include <string>

namespace brovenix {

// Phase n, cell and reliability factors of pattern p; the file is replaced.
void WRITE_MCIF_SSG(const std::string& file, int32_t n, int32_t p);

}  // namespace brovenix
