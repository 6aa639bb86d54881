// The Fourier-filtered background: at the end of a cycle the slowly varying
// part of a pattern's residual is moved into its background through a
// low-pass filter with a quadratic frequency window.
#pragma once

#include <cstdint>
#include <vector>

namespace brovenix {

// Low-pass filter of y(1..n) (0-based storage, size elements available):
// real transform of the first m/2 elements, m the smallest power of two not
// below n + 2w; on return the first m/2 elements hold one half of the
// filtered series. m above size ends the run.
void FOURIER_FILTER(std::vector<float>& y, int32_t n, float w, int32_t size);

// BK of pattern p plus the filtered residual Y - YC - BK (zero inside the
// excluded regions), with the window Fourier_Window; size is the working
// length, 4 x (np + nint(window)).
void FOURIER_FILTER_BKG(int32_t p, int32_t size);

}  // namespace brovenix
