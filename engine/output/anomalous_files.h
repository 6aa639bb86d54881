// Anomalous-dispersion comparison files: a resonant pattern against the
// non-resonant reference pattern of the same job, as plotting-program
// graphics files (.pgf) and, for the simulated comparison, a block-layout
// profile file (.prf).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace brovenix {

// One curve of a graphics file: its header texts and its data lines.
struct Pgf_Curve {
  int32_t number = 0;
  std::string file_name, title, size_line, colour_line;
  int32_t style = 0;  // 0 points, 1 line
  std::vector<float> x, y;
};

// Contents of a graphics file besides its fixed lines.
struct Pgf_File {
  std::vector<std::string> main_legend;  // texts after "# MAIN LEGEND TEXT:  ", one line each
  std::string x_legend;                  // the whole X legend line
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  std::string count_line;  // the pattern-count line
  std::vector<Pgf_Curve> curves;
};

// The shift e = 1.2 min(DO) of the shifted curve and the Y range of a
// graphics file: from min(DO - DC) + e to max(DO); all 0 without points.
struct Difference_Range {
  float e = 0, ymin = 0, ymax = 0;
};
Difference_Range Differences_Range(const std::vector<float>& dobs, const std::vector<float>& dcal);

// Writes the graphics file anew (replacing an older one) and closes it.
void Write_Pgf_File(const std::string& file, const Pgf_File& f);

// "<code>_<r><n>" + extension; numbers of 10 or more are written whole.
std::string Anomalous_File_Name(int32_t r, int32_t n, const std::string& extension);

// Linear interpolation of the curve (X(1..nin), Y(1..nin)) onto the grid
// x0 + (k-1) dx, k = 1..nout; Y(1..nout) gets the values and the rest of Y
// is zeroed. A grid point beyond the last interval takes the last value.
void RESAMPLE_ON_GRID(int32_t nin, std::span<const float> x, std::span<float> y, float x0, float dx, int32_t nout);

// Resonant pattern r against reference n on a common sin(theta)/lambda grid.
void WRITE_PGF_SINTL(int32_t r, int32_t n, int32_t nr, int32_t nn);

// Calculated Bragg profile of r (no background) with the squared structure
// factors of the matching reflections of n; out gets NPTS(r) values.
void ANOMALOUS_NONRES_PROFILE(int32_t r, int32_t n, std::span<float> out);

// Resonant pattern r against a non-resonant pattern simulated at its points.
void WRITE_ANOMALOUS_PRF(int32_t r, int32_t n, int32_t npts);

}  // namespace brovenix
