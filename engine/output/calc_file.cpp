// The calculated-pattern file <data file name>.calc: a constant-step block of
// intensities (read back like a data file) or an XYDATA list of abscissa and
// intensity over the plot range.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/math/zorl_math_general.h"
#include "engine/run/job_files.h"
#include "engine/output/output_driver.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/run_arrays.h"
#include "engine/run/run_mode.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

// The file name: the data-file name cut to 132 characters; the current build
// drops its directory (the file lands in the current folder), the older build
// keeps it (the file lands beside the data file).
std::string calc_file_name(int32_t n) {
  std::string name = rt::fit(JOB_NAMES.DATA_FILE(n), 132);
  if (!Run_Mode.BROVENIX32) {
    const char separator = rt::sub(Run_Mode.OS_TAG, 1, 3) == "WIN" ? '\\' : '/';
    const size_t last = name.rfind(separator);
    if (last != std::string::npos) name = name.substr(last + 1);
  }
  return rt::trim(name) + ".calc";
}

// Point index of an abscissa on the constant step, limited to 1..npts; the
// quotient is taken in single precision and truncated.
int32_t step_index(float x, float first, float step, int32_t npts) {
  const float v = (x - first) / step + 1.05f;
  if (!(v >= 1.0f)) return 1;  // also NaN
  if (v >= static_cast<float>(npts)) return npts;
  return std::clamp(static_cast<int32_t>(v), 1, npts);
}

const char* intensity_layout(float y_max) {
  if (y_max < 100.0f) return "(8(F7.4,1X))";
  if (y_max < 1000.0f) return "(8(F7.3,1X))";
  if (y_max < 10000.0f) return "(8(F7.2,1X))";
  if (y_max < 100000.0f) return "(8(F7.1,1X))";
  return "(8(F9.0,1X))";
}

}  // namespace

void WRITE_CALC(int32_t n, float y_max) {
  const auto& s = PATTERN_SETTINGS;
  const auto& P = POINT_ARRAYS;
  const int32_t npts = s.NPTS(n);
  const std::string data_name = rt::trim(JOB_NAMES.DATA_FILE(n));
  const std::string title = rt::trim(JOB_NAMES.JOB_TITLE);
  const std::string name = calc_file_name(n);
  Write_Job_File_Whole(name, [&](int u) {
    if (s.CONSTANT_STEP(n) == 1) {
      rt::write(u, "(A)", "! Calculated Pattern for " + data_name);
      rt::write(u, "(A)", "! TITLE: " + title);
      rt::write(u, "(3F15.6,A,F10.3)", s.PLOT_MIN(n), s.Step(n), s.PLOT_MAX(n), "   TSAMP ", s.TSample(n));
      if (npts < 1) return;
      const int32_t b = step_index(s.PLOT_MIN(n), s.Thmin(n), s.Step(n), npts);
      const int32_t e = step_index(s.PLOT_MAX(n), s.Thmin(n), s.Step(n), npts);
      if (e < b) return;
      std::vector<float> values;
      values.reserve(static_cast<size_t>(e - b + 1));
      for (int32_t i = b; i <= e; ++i) values.push_back(P.YC(i, n));
      rt::write(u, intensity_layout(y_max), values);
    } else {
      rt::write(u, "(A)", "XYDATA");
      rt::write(u, "(A)", "! Calculated pattern for data  file: " + data_name);
      rt::write(u, "(A)", "! Calculated pattern using PCR file: " + rt::trim(JOB_NAMES.CODFIL));
      rt::write(u, "(A)", "! Step size is not constant");
      rt::write(u, "(A)", "! TITLE: " + title);
      rt::write(u, "(A,F10.3)", "TEMP  ", s.TSample(n));
      if (npts < 1) return;
      const zorl::Vector_View<const float> x(&P.TXV(1, n), npts);
      const int32_t a = zorl::Locate_In_Table(x, npts, s.PLOT_MIN(n));
      const int32_t b = zorl::Locate_In_Table(x, npts, s.PLOT_MAX(n));
      for (int32_t i = a; i <= b; ++i) rt::write(u, "(2F14.4)", P.TXV(i, n), P.YC(i, n));
    }
  });
}

}  // namespace brovenix
