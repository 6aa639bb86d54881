// The powder-profile CIF writer of ZORL_IO_FORMATS: one observed and
// calculated powder pattern as a data_profile block appended to a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/array.h"

namespace zorl {

// A powder pattern as the writer reads it; arrays 1..Npts.
struct POWDER_PATTERN_TYPE {
  std::string Radiation = std::string(20, ' ');      // radiation probe ("x-ray", "neutron")
  std::string Abscissa_Kind = std::string(20, ' ');  // "2theta", "tof" or "energy"
  float First_X = 0.0f, Last_X = 0.0f, Step = 0.0f;
  float Zero_Shift = 0.0f;  // subtracted from every abscissa
  float Conversion = 0.0f;  // wavelength (2theta), TOF-to-d divisor (tof)
  int32_t Npts = 0;
  rt::Array<float, 1> X, Y_Obs, Variance, Y_Calc, Background;
  rt::Array<int32_t, 1> Included;  // 0: the point is excluded
};

// Appends a data_profile block to file_name (created when missing): a
// template of instrument and specimen items, the probe and wavelength, the
// agreement factors when given (R, wR, expected wR, chi2), and one row per
// included point. The file stays open on its unit (61 for a new file) for
// later blocks; the caller or the end of the run closes it.
void Write_Powder_Cif(std::string_view file_name, const POWDER_PATTERN_TYPE& pattern,
                      const float* agreement_factors = nullptr);

}  // namespace zorl
