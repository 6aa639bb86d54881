// The one rule that moves every refined quantity at the end of a cycle: its
// sigma and shift from the solution, the box limits of selected parameters,
// the recording of value, shift and sigma per parameter, and the report of
// the parameters that went out of their limits.
#pragma once

#include <cstdint>

namespace brovenix {

// Moves value by shift under the limits of parameter n (NUMPAR, VLIM1,
// VLIM2). The first quantity of a parameter in an end of cycle is tested and
// clipped (count and JPOUT record a clip, -n below, +n above); a later one
// moves by the first one's applied shift times its own multiplier.
void SHIFT_IN_LIMITS(float& value, float shift, float multiplier, int32_t n, int32_t& count);

// The out-of-limits warning: to the listing and, when bit 0 of
// also_summary is set, to the summary as well.
void WRITE_OUT_OF_LIMITS(int32_t also_summary, int32_t count);

// Start of an end of cycle: PAR_RECORDED cleared, N_OUT_LIMITS = 0, and
// with limits in use IANA(1..N_Refined) = 0.
void Begin_Shift_Records();

// The common update step of one quantity (value, parameter number n,
// multiplier m) with its group's relaxation factor: fills the working sigma
// and shift, moves the value (through the limits when they are in use) and
// records VALX, SVALX and DVX for the first quantity with m > 0. Returns
// true when the value was moved by plain addition, the branch on which a
// group's own guards are tested (the caller tests them, then calls
// Record_Refined_Shift itself when it passed record = false).
bool Apply_Refined_Shift(float& value, int32_t n, float m, float relaxation, float& sigma, float& shift,
                         bool record = true);

// Step 4 of the common update: the first quantity met with m > 0 records
// the parameter. True when this call recorded it.
bool Record_Refined_Shift(int32_t n, float m, float value, float sigma, float shift);

}  // namespace brovenix
