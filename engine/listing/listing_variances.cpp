// The two optional files of the data stage: the variance-correction file
// ("<data file>.wgt", else "corr_var.wgt") with its diagnostic files
// test_var.xy and test_var2.xy, and the sequential mode's temperature file.
#include <cmath>
#include <string>
#include <vector>

#include "engine/listing/listing_writer.h"
#include "engine/run/job_files.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/messages.h"
#include "engine/run/point_arrays.h"
#include "engine/run/sequential_settings.h"
#include "runtime/format.h"
#include "runtime/list_values.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

constexpr int32_t Variance_File_Unit = 43;
constexpr int32_t Test_Var_Unit = 93;
constexpr int32_t Test_Var2_Unit = 94;
constexpr int32_t Temperature_File_Unit = 53;

void not_used(const std::string& first, const std::string& name) {
  rt::write(Listing_Unit, "(/,A)", first + name);
  rt::write(Listing_Unit, "(A,/)", " => WARNING: corrected variances are not used!");
}

}  // namespace

void CORRECT_VARIANCES(int32_t p, int32_t n) {
  auto& s = PATTERN_SETTINGS;
  auto& A = POINT_ARRAYS;
  std::string name = rt::trim(JOB_NAMES.DATA_FILE(p)) + ".wgt";
  if (!rt::file_exists(name)) name = Beside_Control_File("corr_var.wgt");
  if (!rt::file_exists(name)) {
    rt::write(Listing_Unit, "(/,A)", " => WARNING: File corr_var.wgt, for correcting variances, not found!");
    rt::write(Listing_Unit, "(A,/)", " => WARNING: corrected variances are not used!");
    return;
  }
  const int u = Variance_File_Unit;
  if (rt::open_ios(u, rt::Open{.file = name, .status = rt::Status::Old, .action = rt::Action::Read}) != 0) {
    not_used(" => WARNING: error reading file => ", name);
    return;
  }
  std::string header;
  int32_t kvar = 0;
  float fact = 0;
  // The factor line is one line of K and the factor; a factor that is not a
  // finite number would make every variance NaN.
  std::string factor_line;
  if (rt::read_line(u, header) != 0 || rt::read_line(u, factor_line) != 0 ||
      !rt::read_line_values(factor_line, kvar, fact).ok()) {
    rt::close(u);
    not_used(" => WARNING: error reading file => ", name);
    return;
  }
  header = rt::sub(rt::fit(header, 120), 1, 120);
  rt::write(Listing_Unit, "(/,A)", " => File for modifying variances => " + name);
  rt::write(Listing_Unit, "(A)", " => Variances are modified according to Var= Var(statistics) - fact * corr ");
  rt::write(Listing_Unit, "(A)", "    Where corr is interpolated between the SQUARES of the given values ");
  rt::write(Listing_Unit, "(A)", " => Header: " + rt::trim(header));
  rt::write(Listing_Unit, "(A,F10.4)", "    Multiplier factor: ", fact);
  float e = 0, d = 0;
  switch (kvar) {
    case 0: rt::write(Listing_Unit, "(A)", "    Scattering variable: 2Theta "); break;
    case 1: rt::write(Listing_Unit, "(A)", "    Scattering variable: T.O.F. "); break;
    case 2:
      rt::write(Listing_Unit, "(A)", "    Scattering variable: s=1/d ");
      e = 1, d = 1;
      break;
    case 3:
      rt::write(Listing_Unit, "(A)", "    Scattering variable: Q= 2pi/d ");
      e = 1, d = 6.2831855f;
      break;
    default: break;
  }

  // The table: c counts the records read; the pairs 1..c-1 are used,
  // whether reading ended at the end of the file or at n records (the last
  // record read is never used). Blank lines hold no record. Only those two
  // end the table: a line that is not two finite numbers (or holds a third,
  // as a decimal comma makes) stops the run with its line named, since
  // ending there would leave the points beyond it uncorrected.
  std::vector<float> xs, cs;
  int32_t c = 0, line_number = 2;
  while (c < n) {
    std::string line;
    if (rt::read_line(u, line) != 0) break;
    ++line_number;
    if (rt::blank_line(line)) continue;
    ++c;
    float x = 0, y = 0;
    if (const rt::Line_Read r = rt::read_line_values(line, x, y); !r.ok()) {
      rt::close(u);
      STOP_MESSAGE("Error reading the variance-correction file " + name + ": line " + std::to_string(line_number) +
                       ": the line is not the scattering variable and the correction: " + r.what(),
                   1);
    }
    xs.push_back(x);
    cs.push_back(y * y);
  }
  rt::close(u);
  if (c < 6) {
    not_used(" => WARNING: too small number of points in file => ", name);
    return;
  }
  const int32_t usable = std::min<int32_t>(c - 1, static_cast<int32_t>(xs.size()));

  rt::open(Test_Var_Unit, rt::Open{.file = Beside_Control_File("test_var.xy"), .status = rt::Status::Replace});
  rt::open(Test_Var2_Unit, rt::Open{.file = Beside_Control_File("test_var2.xy"), .status = rt::Status::Replace});
  std::vector<float> corr(static_cast<size_t>(std::max(n, 0)), 0.0f);
  const int32_t npts = std::min(s.NPTS(p), n);
  int32_t j = 1;
  for (int32_t i = 1; i <= npts && usable >= 2; ++i) {
    const float t = A.TXV(i, p);
    float z = 0;
    if (s.Uni(p) == 0)
      z = (1 - e) * t + d * 2.0f * std::sin((t - s.PATTERN_PARAMS(1, p)) / 114.59156f) / s.Lambda1(p);
    else if (s.Uni(p) == 1)
      z = (1 - e) * t + d * s.PATTERN_PARAMS(2, p) / t;
    else
      continue;
    if (z < xs[0] || z > xs[static_cast<size_t>(usable - 1)]) continue;
    for (; j <= usable - 1; ++j) {
      const float x0 = xs[static_cast<size_t>(j - 1)], x1 = xs[static_cast<size_t>(j)];
      if (x0 <= z && z <= x1) {
        const float c0 = cs[static_cast<size_t>(j - 1)], c1 = cs[static_cast<size_t>(j)];
        corr[static_cast<size_t>(i - 1)] = c0 + (z - x0) * (c1 - c0) / (x1 - x0);
        break;
      }
    }
    if (j > usable - 1) j = usable - 1;
  }
  std::vector<float> v(corr.size());
  for (int32_t i = 1; i <= n; ++i) {
    const float ci = corr[static_cast<size_t>(i - 1)];
    v[static_cast<size_t>(i - 1)] = A.VAR(i, p) - fact * ci;
    if (ci > 0)
      rt::write(Test_Var2_Unit, "(3F20.5)", v[static_cast<size_t>(i - 1)], A.TXV(i, p), A.VAR(i, p) / (fact * ci));
  }
  rt::close(Test_Var2_Unit);
  for (int32_t i = 1; i <= npts; ++i) {
    rt::write(Test_Var_Unit, "(4F20.5)", A.TXV(i, p), A.VAR(i, p), corr[static_cast<size_t>(i - 1)],
              v[static_cast<size_t>(i - 1)]);
    A.VAR(i, p) = v[static_cast<size_t>(i - 1)];
  }
  rt::close(Test_Var_Unit);
}

void READ_EXTERNAL_TEMPERATURE(int32_t p) {
  const std::string file = rt::trim(SEQUENTIAL_SETTINGS.TEMP_FILE);
  rt::write(Listing_Unit, "(A)", " => Trying to read temperature in the external file: " + file);
  bool found = false;
  float temperature = 0;
  const int u = Temperature_File_Unit;
  if (rt::open_ios(u, rt::Open{.file = file, .status = rt::Status::Old, .action = rt::Action::Read}) == 0) {
    const std::string key = rt::lower(rt::trim(JOB_NAMES.DATA_FILE(p)) + rt::trim(JOB_NAMES.DATA_EXT(p)));
    std::string record;
    while (rt::read_line(u, record) == 0) {
      record = rt::sub(rt::fit(record, 132), 1, 132);
      if (rt::index(rt::lower(record), key) == 0) continue;
      const int at = rt::index(record, "TSAMP");
      if (at == 0) continue;
      found = rt::read_list_ios(record.substr(static_cast<size_t>(at + 4)), temperature) == 0;
      break;
    }
    rt::close(u);
  }
  if (found) {
    PATTERN_SETTINGS.TSample(p) = temperature;
    rt::write(Listing_Unit, "(A,I3,A,F8.2)", " => The temperature of pattern ", p, " is ", temperature);
  } else {
    rt::write(Listing_Unit, "(A,I3,A)", " => Unable to read the temperature of pattern ", p, ":  " + file);
  }
}

}  // namespace brovenix
