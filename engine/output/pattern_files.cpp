// Point-by-point result files of a pattern: the background (Ppl 2), the
// difference pattern (Ppl 3) and the zero-corrected difference plus
// background (Ppl 4) on unit 12, and for a pattern-calculation pattern the
// calculated pattern with Poisson counting noise on unit 14. They read back
// as background or data files.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/numerics/zorl_random_deviates.h"
#include "engine/output/output_driver.h"
#include "engine/output/program_input_files.h"
#include "engine/profiles/background_point.h"
#include "engine/run/job_files.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/run_arrays.h"
#include "engine/run/run_clock.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

// nint: halves away from zero; values beyond the 32-bit range are clamped
// so that the field shows its asterisks instead of an undefined conversion.
int32_t nint(float v) {
  const double r = std::round(static_cast<double>(v));
  if (!(r > -2147483648.0)) return INT32_MIN;
  if (r > 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(r);
}

float zero_shift(int32_t p) {
  const auto& s = PATTERN_SETTINGS;
  return s.PATTERN_PARAMS(1, p) + (s.Uni(p) != 0 ? s.IRF_PARAMS(Irf_Zero_i, p) : 0.0f);
}

// The field of a value of the abscissa-value file: F14.4, or 1X,ES13.6 for a
// value that F14.4 cannot hold (the reader takes numbers between blanks).
std::string point_field(float v) {
  return rt::write_string("(F14.4)", v).find('*') == std::string::npos ? "F14.4" : "1X,ES13.6";
}

}  // namespace

void Write_Background_File(int32_t p) {
  const auto& s = PATTERN_SETTINGS;
  const auto& P = POINT_ARRAYS;
  const int32_t u = Background_File_Unit, npts = s.NPTS(p), kind = s.Ppl(p);
  OPEN_JOB_FILES(-12, p, 1);
  Stop_On_Open_Error();
  const float z = zero_shift(p);
  const bool constant = s.CONSTANT_STEP(p) == 1;
  const std::string& code = JOB_NAMES.CODFIL;
  if (kind == 4) {
    rt::write_line(u, "XYDATA");
    rt::write(u, "(A,A)", "Zero-corrected difference pattern + background of:", code);
    rt::write(u, "(A,F14.6)", "INTER   1.0  1.0  0", s.Step(p));
    rt::write(u, "(A,F12.4)", "TEMP  ", s.TSample(p));
    rt::write_line(u, "2Theta/TOF/E(KeV)     Intensity         Sigma");
    rt::write_line(u, std::string(45, '-'));
    for (int32_t i = 1; i <= npts; ++i)
      rt::write(u, "(F17.4,2F14.2)", P.TXV(i, p) - z, P.Y(i, p) - P.YC(i, p), std::sqrt(P.VAR(i, p)));
  } else if (constant) {
    const bool background = kind == 2;
    rt::write(u, "(3F16.6,A,A)", s.Thmin(p) - z, s.Step(p), s.Thmax(p) - z,
              background ? "  Background of: " : "  Difference of: ",
              background ? JOB_NAMES.DATA_FILE(p) : code);
    std::vector<int32_t> values(static_cast<size_t>(std::max(npts, 0)));
    for (int32_t i = 1; i <= npts; ++i) {
      const float b = BKG_AT_POINT(i, p);
      values[static_cast<size_t>(i - 1)] = nint(background ? b : P.Y(i, p) - b - P.YC(i, p));
    }
    // I8 holds the counts of every usual pattern; a larger one widens every
    // field to the width of the longest, so that the file reads back.
    int32_t width = 8;
    for (const int32_t v : values) width = std::max(width, static_cast<int32_t>(std::to_string(v).size()) + 1);
    rt::write(u, "(10I" + std::to_string(width) + ")", values);
  } else {
    const bool background = kind == 2;
    if (background)
      rt::write(u, "(A,A)", "!  Background of: ", JOB_NAMES.DATA_FILE(p));
    else
      rt::write(u, "(A,A)", "!  Difference pattern for : ", code);
    for (int32_t i = 1; i <= npts; ++i) {
      const float b = BKG_AT_POINT(i, p);
      const float x = P.TXV(i, p) - z, y = background ? b : P.Y(i, p) - b - P.YC(i, p);
      rt::write(u, "(" + point_field(x) + "," + point_field(y) + ")", x, y);
    }
  }
  rt::close(u);
}

void Write_Simulated_Pattern(int32_t p) {
  const auto& s = PATTERN_SETTINGS;
  auto& P = POINT_ARRAYS;
  const int32_t npts = s.NPTS(p);
  OPEN_JOB_FILES(14, p, 1);
  Stop_On_Open_Error();
  // A first seed element of 0 lets the run time choose the seed: every run
  // draws differently.
  const std::array<int32_t, 1> seed{0};
  INIT_RANDOM_SEED(seed);
  std::vector<int32_t> counts(static_cast<size_t>(std::max(npts, 0)));
  for (int32_t i = 1; i <= npts; ++i) {
    P.Y(i, p) = static_cast<float>(zorl::Random_Poisson(P.Y(i, p)));
    counts[static_cast<size_t>(i - 1)] = nint(P.Y(i, p));
  }
  rt::write(Simulated_File_Unit, "(3F16.6,2X,A)", s.Thmin(p), s.Step(p), s.Thmax(p), Job_Title_Text());
  rt::write(Simulated_File_Unit, "(8I10)", counts);
  rt::close(Simulated_File_Unit);
}

}  // namespace brovenix
