// The cost of a trial configuration of the structure search: an agreement
// factor (percent) or a reduced chi-square between the observed integrated
// intensities, flipping ratios or profile points and those calculated from
// the structure as it stands.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace brovenix {

// Reflections upper down to lower of the pattern and phase (atoms after a0),
// with the scattering-factor table filled for the same block (SETUP_SF_TABLES
// with the same upper). sum_obs: the observed sum that normalises the
// R-factor and sets the scale ratio. plot: the observed and calculated values
// laid out as a pseudo-profile in Y, YC and TXV. Writes FF, FMAG, ASFA/BSFA,
// CORR, the scale slots when Nscalef is set and the calculated profile points.
// The arguments every member of one reflection shares.
struct Reflection_Call {
  int32_t n, upper, j, f, nsym, nat, a0, cen;
  std::array<float, 3> H;
  float s2;
};

// The magnetic intensity of the reflection over the phase's domains (with
// their chirality partners when asked; letter becomes 'T' for a domain set
// that transforms the indices), or the chiral mixture when asked, or one
// call of the phase's magnetic member (only the basis-vector or
// propagation-vector member when basis_or_kvec_only).
// The intensity of each domain (plus) and of each chirality partner (minus,
// empty without partners) that the domain sum weighted.
struct Domain_Intensities {
  bool summed = false;
  std::vector<float> plus, minus;
};
float Magnetic_Intensity(const Reflection_Call& c, char& letter, bool chirality_partners, bool mixture,
                         bool basis_or_kvec_only = false, Domain_Intensities* domains = nullptr);

void SA_COST(int32_t pattern, int32_t phase, int32_t a0, int32_t upper, int32_t lower, float sum_obs, float& cost,
             bool plot = false);

}  // namespace brovenix
