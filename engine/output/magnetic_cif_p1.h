// The simple magnetic CIF of a phase in P1 in its magnetic cell, <code><n>.mcif.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace brovenix {

// Phase n (atom offset F); multipliers: the "MULTCELL" numbers of the phase
// (the magnetic cell is then ma a, mb b, mc c), absent to take them from the
// propagation vectors.
void WRITE_MCIF_P1(int32_t n, int32_t F, std::optional<std::array<int32_t, 3>> multipliers = std::nullopt);

}  // namespace brovenix
