// Graphics files of the anomalous-dispersion comparison and the comparison
// of two measured patterns on a common sin(theta)/lambda grid.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/math/zorl_math_general.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "engine/output/anomalous_files.h"
#include "engine/profiles/background_point.h"
#include "engine/run/job_names.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/run_clock.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

// Turns two measured patterns into difference curves on one shared abscissa and writes them as
// text for a plotting program. WRITE_PGF_SINTL drives the chain: it corrects both patterns point
// by point, scales the first to the calculated sum of the second, interpolates four curves in
// place, subtracts them, takes the shift and limits from Differences_Range and hands a filled
// Pgf_File to Write_Pgf_File. Scaling has to precede the subtraction, and all four curves must be
// on the same grid by then. The simulated comparison uses the same naming, range and writing
// functions.
std::string Anomalous_File_Name(int32_t r, int32_t n, const std::string& extension) {
  return rt::trim(JOB_NAMES.CODFIL) + "_" + std::to_string(r) + std::to_string(n) + extension;
}

void Write_Pgf_File(const std::string& file, const Pgf_File& f) {
  int32_t u = 0;
  zorl::Get_Free_Unit(u);
  rt::open(u, rt::Open{.file = file, .status = rt::Status::Replace, .action = rt::Action::Write});
  std::string date, time;
  GET_DATE_TIME(date, time);
  // The stamp takes elements 2, 1, 0 for the date and 4, 5, 6 for the time; element 3 is not
  // printed.
  const auto& v = Run_Clock.DATE_TIME_VALUES;
  rt::write(u, "(A)", "");
  rt::write(u, "(A)", "# .PGF (Quilmark Graphics file) created by Brovenix:");
  rt::write(u, "(A,I2.2,A,I2.2,A,I4.4,A,I2.2,A,I2.2,A,I2.2)", "# ", v[2], "-", v[1], "-", v[0], "  at ", v[4], ":",
            v[5], ":", v[6]);
  rt::write(u, "(A)", "#");
  rt::write(u, "(A)", "# X SPACE:           1  0");
  for (const auto& t : f.main_legend) rt::write(u, "(A)", "# MAIN LEGEND TEXT:  " + t);
  rt::write(u, "(A)", f.x_legend);
  rt::write(u, "(A)", "# Y LEGEND TEXT   : Dif-Intensity (a.u.)");
  rt::write(u, "(A,4F14.6,2I4)", "# XMIN XMAX: ", f.xmin, f.xmax, f.xmin, f.xmax, 1, 1);
  rt::write(u, "(A,4F14.6,2I4)", "# YMIN YMAX: ", f.ymin, f.ymax, f.ymin, f.ymax, 1, 1);
  static const char* const fixed[] = {
      "# X AND Y GRADUATIONS:   6  8  5  5",
      "# WRITE TEXT (X grad., Y grad. , Yneg. grad. , file_name):   1  1  1  1",
      "# GRID (X and Y):            0  0",
      "# FRAME FEATURES:           0.70    3    3    1    4    3",
      "# DRAW ERROR BARRS       :  N",
      "# MAIN TITLE COLOR       :  RGB(  0,  0,  0)",
      "# X LEGEND COLOR         :  RGB(  0,  0,  0)",
      "# Y LEGEND COLOR         :  RGB(  0,  0,  0)",
      "# X GRADUATIONS COLOR    :  RGB(  0,  0,  0)",
      "# Y GRADUATIONS COLOR    :  RGB(  0,  0,  0)",
      "# BACKGROUND SCREEN COLOR:  RGB(240,202,166)",
      "# BACKGROUND TEXT COLOR  :  RGB(255,  0,  0)",
      "# BACKGROUND PLOT COLOR  :  RGB(255,255,255)",
      "# PLOT FRAME COLOR       :  RGB(  0,  0,  0)"};
  for (const char* t : fixed) rt::write(u, "(A)", t);
  rt::write(u, "(A)", f.count_line);
  for (const auto& c : f.curves) {
    rt::write(u, "(A)", "#" + std::string(128, '-'));
    rt::write(u, "(A,I6)", "# >>>>>>>> PATTERN #: ", c.number);
    rt::write(u, "(A,A)", "#        FILE NAME  : ", c.file_name);
    rt::write(u, "(A,A)", "#            TITLE  : ", c.title);
    // The length of y sets both this count and the data loop, so x must be at least as long. An
    // empty curve still gets its full header, with a count of 0.
    rt::write(u, "(A,I10)", "#  NUMBER OF POINTS : ", static_cast<int32_t>(c.y.size()));
    rt::write(u, "(A)", "#            MARKER : 4");
    rt::write(u, "(A)", c.size_line);
    rt::write(u, "(A)", c.colour_line);
    rt::write(u, "(A,I1)", "#             STYLE : ", c.style);
    rt::write(u, "(A)", "#         PEN WIDTH : 1");
    rt::write(u, "(A)", "#        DATA: X Y  ");
    for (size_t i = 0; i < c.y.size(); ++i) rt::write(u, "(F10.6,F14.6)", c.x[i], c.y[i]);
  }
  rt::write(u, "(A)", "# END OF FILE ");
  rt::close(u);
}

// For dobs {-10, 5} and dcal {-8, 4}: e = -12, the smallest difference is -2, so ymin = -14 and
// ymax = 5. dcal needs at least as many values as dobs.
Difference_Range Differences_Range(const std::vector<float>& dobs, const std::vector<float>& dcal) {
  Difference_Range r;
  // Without this return the minimum of an empty range would be dereferenced below.
  if (dobs.empty()) return r;
  r.e = 1.2f * *std::min_element(dobs.begin(), dobs.end());
  r.ymin = dobs[0] - dcal[0];
  for (size_t k = 0; k < dobs.size(); ++k) r.ymin = std::min(r.ymin, dobs[k] - dcal[k]);
  r.ymin += r.e;
  r.ymax = *std::max_element(dobs.begin(), dobs.end());
  return r;
}

// Needs x in ascending order and dx not negative, because the search only moves forward. y is
// input and output at once and must hold at least nin and nout values.
void RESAMPLE_ON_GRID(int32_t nin, std::span<const float> x, std::span<float> y, float x0, float dx, int32_t nout) {
  // Results are collected apart from y, since later grid points still read the original values of
  // y.
  std::vector<float> got(static_cast<size_t>(std::max(nout, 0)), 0.0f);
  int32_t j = 1;  // 1-based interval where the search starts
  for (int32_t k = 1; k <= nout; ++k) {
    const float g = static_cast<float>(k - 1) * dx + x0;
    bool found = false;
    for (int32_t i = j; i <= nin - 1; ++i) {
      const float a = x[i - 1], b = x[i];
      if (a <= g && g <= b) {
        // With x 1 and 2, y 10 and 20, the grid point 1.25 gives 10 + 0.25 * 10 / 1 = 12.5.
        const float ya = y[i - 1], yb = y[i];
        // Two coinciding abscissae: the interval has no width, its first value holds.
        got[k - 1] = b > a ? ya + (g - a) * (yb - ya) / (b - a) : ya;
        // The next search restarts at this same interval, not the one after it, because a fine
        // grid can put several points between two input abscissae.
        j = i;
        found = true;
        break;
      }
    }
    if (!found) {
      // Only the upper end of a grid rounded in single precision gets here.
      j = std::max(nin, 1);
      got[k - 1] = nin >= 1 ? y[nin - 1] : 0.0f;
    }
  }
  std::fill(y.begin(), y.end(), 0.0f);
  std::copy(got.begin(), got.end(), y.begin());
}

namespace {

// The abscissa sin(theta)/lambda, the observed net and the calculated
// intensities of a pattern, corrected for Lorentz-polarisation; returns the
// sum of the calculated values.
float corrected_pattern(int32_t p, std::vector<float>& x, std::vector<float>& o, std::vector<float>& c) {
  const auto& s = PATTERN_SETTINGS;
  const auto& P = POINT_ARRAYS;
  const float zero = s.PATTERN_PARAMS(1, p), lambda = s.Lambda1(p), pol = s.Rpolarz(p);
  float sum = 0.0f;
  for (int32_t i = 1; i <= s.NPTS(p); ++i) {
    // The zero shift is removed from the 2theta position before halving it to theta.
    const float theta = (P.TXV(i, p) - zero) * 0.5f;
    const float sn = zorl::Sin_Deg(theta), cs = zorl::Cos_Deg(theta);
    x[i - 1] = sn / lambda;
    // This is cos(2 theta) from the double-angle formula. At theta = 30 and pol = 0.5, c2 is 0.5
    // and lp is 0.5 / (0.866 * 0.25) * 0.625, about 1.44.
    const float c2 = 1.0f - 2.0f * sn * sn;
    const float lp = 0.5f / (cs * sn * sn) * (1.0f - pol + pol * c2 * c2);
    // Background is subtracted from the observed value only; YC is divided by lp as it stands.
    o[i - 1] = (P.Y(i, p) - BKG_AT_POINT(i, p)) / lp;
    c[i - 1] = P.YC(i, p) / lp;
    sum += c[i - 1];
  }
  return sum;
}

std::string data_name(int32_t p) { return rt::trim(JOB_NAMES.DATA_FILE(p)); }

}  // namespace

void WRITE_PGF_SINTL(int32_t r, int32_t n, int32_t nr, int32_t nn) {
  const int32_t m = std::max(nr, nn);
  // Sized for the longer pattern, as each vector is later overwritten with m grid values; at least
  // one element keeps the xr[0] and xn[0] reads below valid.
  const size_t L = static_cast<size_t>(std::max(m, 1));
  std::vector<float> xr(L), xn(L), o_r(L), o_n(L), cr(L), cn(L);
  const float sr = corrected_pattern(r, xr, o_r, cr);
  const float sn = corrected_pattern(n, xn, o_n, cn);
  // A resonant pattern without calculated intensity is left unscaled.
  const float f = sr != 0.0f ? sn / sr : 1.0f;
  // One factor multiplies observed and calculated values alike, so their agreement within the
  // pattern is unchanged.
  for (int32_t i = 0; i < nr; ++i) {
    o_r[i] *= f;
    cr[i] *= f;
  }
  // The grid spans the overlap of both patterns. Ranges 0.10 to 0.60 and 0.15 to 0.55 with m = 5
  // give x0 = 0.15, xend = 0.55 and dx = 0.1.
  const float x0 = std::max(xr[0], xn[0]);
  const float xend = std::min(xr[std::max(nr, 1) - 1], xn[std::max(nn, 1) - 1]);
  const float dx = m > 1 ? (xend - x0) / static_cast<float>(m - 1) : 0.0f;  // one point: the grid is x0
  // xr and xn stay untouched, so each serves its observed and then its calculated curve.
  RESAMPLE_ON_GRID(nr, xr, o_r, x0, dx, m);
  RESAMPLE_ON_GRID(nn, xn, o_n, x0, dx, m);
  RESAMPLE_ON_GRID(nr, xr, cr, x0, dx, m);
  RESAMPLE_ON_GRID(nn, xn, cn, x0, dx, m);
  std::vector<float> grid(m), dobs(m), dcal(m);
  for (int32_t k = 0; k < m; ++k) {
    // Same expression as in RESAMPLE_ON_GRID, so the plotted abscissae are those the values were
    // interpolated at.
    grid[k] = static_cast<float>(k) * dx + x0;
    dobs[k] = o_r[k] - o_n[k];
    dcal[k] = cr[k] - cn[k];
  }
  const auto [e, ymin, ymax] = Differences_Range(dobs, dcal);
  Pgf_File pf;
  pf.main_legend = {rt::trim(JOB_NAMES.JOB_TITLE)};
  pf.x_legend = "# X LEGEND TEXT   : SinTheta/Lambda (1/Angtr.)";
  pf.xmin = x0;
  pf.xmax = xend;
  pf.ymin = ymin;
  pf.ymax = ymax;
  // The number in this text is not derived from the curve list and has to be kept equal to its
  // length.
  pf.count_line = "# NUMBER OF PATTERNS:            3          ";
  const std::string pair = data_name(r) + " minus " + data_name(n);
  std::vector<float> dif(m);
  // The shift e places the curve away from the two others: downwards when the smallest observed
  // difference is negative.
  for (int32_t k = 0; k < m; ++k) dif[k] = e + dobs[k] - dcal[k];
  pf.curves = {
      {1, " Observed: " + pair, " Delta{Yobs(res)-Yobs(nres)} ", "#              SIZE : 1.0",
       "#          RGBCOLOR : RGB(  0,  0,255)", 0, grid, dobs},
      {2, " Calculated: " + pair, " Delta{Ycal(res)-Ycal(nres)}", "#              SIZE : 0.0",
       "#          RGBCOLOR : RGB(  0,  0,  0) ", 1, grid, dcal},
      {3, " Difference: " + pair, " Difference {Delta(obs)-Delta(cal)}", "#              SIZE : 0.0",
       "#          RGBCOLOR : RGB(255,  0,  0) ", 1, grid, dif}};
  Write_Pgf_File(Anomalous_File_Name(r, n, ".pgf"), pf);
}

}  // namespace brovenix
