// The additional background profiles (".bac" files added with refinable
// coefficients) and the initial background BK of every point of every
// pattern from its background model; then the anomalous-dispersion column of
// every X-ray and electron pattern. All arithmetic in single precision.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/math/zorl_angle_constants.h"
#include "crystlib/math/zorl_math_general.h"
#include "crystlib/scattering/zorl_scattering_chemical_tables.h"
#include "engine/input/input_value_ranges.h"
#include "engine/listing/listing_writer.h"
#include "engine/profiles/background_point.h"
#include "engine/run/background_slots.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/list_values.h"
#include "runtime/text.h"
#include "runtime/units.h"
#include "runtime/teams.h"

namespace brovenix {

namespace {

constexpr int32_t Profile_File_Unit = 99;
constexpr int32_t Background_File_Unit = 12;
// Global parameters of the pattern: the background block starts at 14.
constexpr int32_t First_Background_Parameter = 14;

// Coefficient k (1..10) of the additional background profiles is global
// parameter 390 + k, where the control-file reader places it.
constexpr int32_t First_Profile_Coefficient = 390;

std::string profile_file_name(int32_t p, int32_t k) {
  const std::string code = rt::trim(PATTERN_SETTINGS.BKG_PROFILE_FILES(k, p));
  if (!code.empty()) return Beside_Control_File(rt::adjustl(code) + ".bac");
  // Profiles 1..9 are named with one digit; the tenth takes two.
  return rt::trim(JOB_NAMES.DATA_FILE(p)) + "_" + std::to_string(k) + ".bac";
}

void read_one_profile(int32_t p, int32_t k, const std::string& name) {
  auto& B = POINT_ARRAYS.BKG_PROFILE;
  const int u = Profile_File_Unit;
  if (rt::open_ios(u, rt::Open{.file = name, .status = rt::Status::Old, .action = rt::Action::Read}) != 0) {
    WRITE_MESSAGE(" Error opening the file: " + name);
    STOP_MESSAGE(" Error opening additional background file: " + name, 1);
  }
  const int32_t npts = PATTERN_SETTINGS.NPTS(p);
  rt::Unit_Lines lines(u);
  // A value that cannot be read, a shifted or a missing one would give the
  // points after it the background of others: refused with the line named.
  const auto refuse = [&](const std::string& what) {
    rt::close(u);
    STOP_MESSAGE(" Error reading background profile in the file: " + name + ", line " + std::to_string(lines.number()) +
                     ": " + what,
                 1);
  };
  std::string line;
  if (PATTERN_SETTINGS.Ins(p) == 10) {
    // six header lines, then the abscissa and the background, a point a line
    for (int i = 0; i < 6; ++i) lines.next(line);
    for (int32_t i = 1; i <= npts; ++i) {
      if (!lines.next_data(line))
        refuse("the file ends after " + std::to_string(i - 1) + " of the " + std::to_string(npts) + " points of the pattern");
      float x = 0, y = 0;
      if (const rt::Line_Read r = rt::read_line_values(line, x, y); !r.ok())
        refuse("the line is not the abscissa and the background: " + r.what());
      B(i, k, p) = y;
    }
  } else {
    // a title, then the background of every point, as many a line as the file writes
    lines.next(line);
    std::vector<float> values;
    const rt::Line_Read r = rt::read_numbers_over_lines(lines, static_cast<size_t>(std::max(npts, 0)), values);
    if (r.fault == rt::Line_Fault::File_Ends)
      refuse("the file ends after " + std::to_string(r.count) + " of the " + std::to_string(npts) + " points of the pattern");
    if (!r.ok()) {
      rt::close(u);
      STOP_MESSAGE(" Error reading background profile in the file: " + name + ", line " + std::to_string(r.line) + ": " +
                       r.what(),
                   1);
    }
    for (int32_t i = 1; i <= npts; ++i) B(i, k, p) = values[static_cast<size_t>(i - 1)];
  }
  rt::close(u);
}

float background_parameter(int32_t i, int32_t p) { return PATTERN_SETTINGS.PATTERN_PARAMS(i, p); }

// Position of x among the abscissae: 1 at or before the first point, else
// the i with TXV(i) <= x < TXV(i+1) (the last point when beyond).
int32_t locate_point(int32_t p, float x) {
  const int32_t n = PATTERN_SETTINGS.NPTS(p);
  int32_t i = 1;
  while (i < n && POINT_ARRAYS.TXV(i + 1, p) <= x) ++i;
  return i;
}

// First point of the interpolation and BK(1..i0) = H(1).
int32_t first_interpolated_point(int32_t p, float p1, float h1) {
  const auto& S = PATTERN_SETTINGS;
  int32_t i0 = S.CONSTANT_STEP(p) ? zorl::int_part((p1 - S.Thmin(p)) / S.Step(p) + 1.5f) : locate_point(p, p1);
  i0 = std::clamp(i0, 1, std::max(S.NPTS(p), 1));
  for (int32_t i = 1; i <= std::min(i0, S.NPTS(p)); ++i) POINT_ARRAYS.BK(i, p) = h1;
  return i0;
}

// Appends a point at Thmax with the last height; kept in the pattern's lists.
int32_t append_end_point(int32_t p, int32_t n) {
  auto& S = PATTERN_SETTINGS;
  if (n + 1 > Max_Background_Points) return n;  // no room beyond the last background slot
  S.BKG_POS(n + 1, p) = S.Thmax(p);
  S.PATTERN_PARAMS(Background_Slot(n + 1), p) = S.PATTERN_PARAMS(Background_Slot(n), p);
  return n + 1;
}

void polynomial(int32_t p) {
  const auto& S = PATTERN_SETTINGS;
  float b[12];
  for (int k = 0; k < 12; ++k) b[k] = background_parameter(First_Background_Parameter + k, p);
  const float pos = S.Bkpos(p);
  for (int32_t i = 1; i <= S.NPTS(p); ++i) {
    const float x = POINT_ARRAYS.TXV(i, p);
    const float t = x / pos - 1.0f;
    float v = b[0], tk = 1.0f;
    for (int k = 1; k <= 8; ++k) {
      tk *= t;
      v += b[k] * tk;
    }
    v += b[9] / x;
    v += b[10] / (x * x);
    v += b[11] / (x * x * x);
    POINT_ARRAYS.BK(i, p) = v;
  }
}

void debye_terms(int32_t p) {
  const auto& S = PATTERN_SETTINGS;
  for (int32_t i = 1; i <= S.NPTS(p); ++i) {
    const float x = POINT_ARRAYS.TXV(i, p);
    const float theta = x / 2.0f * zorl::Radians_Per_Degree_F;
    const float q = 12.566371f * std::sin(theta) / S.Lambda1(p);
    for (int j = 1; j <= 6; ++j) {
      const float bc = background_parameter(First_Background_Parameter + 11 + j, p);
      const float y = q * background_parameter(First_Background_Parameter + 17 + j, p);
      POINT_ARRAYS.BK(i, p) += std::fabs(y) < 1.0e-4f ? bc : bc * std::sin(y) / y;
    }
  }
}

void cosine_series(int32_t p) {
  const auto& S = PATTERN_SETTINGS;
  const float scale = S.Uni(p) == 1 ? 180.0f / S.Thmax(p) : 1.0f;
  for (int32_t i = 1; i <= S.NPTS(p); ++i) {
    const float x = POINT_ARRAYS.TXV(i, p);
    float v = background_parameter(First_Background_Parameter, p);
    for (int k = 1; k <= 17; ++k)
      v += background_parameter(First_Background_Parameter + k, p) *
           std::cos(static_cast<float>(k) * scale * x * zorl::Radians_Per_Degree_F);
    POINT_ARRAYS.BK(i, p) = v;
  }
}

void chebyshev(int32_t p) {
  const auto& S = PATTERN_SETTINGS;
  const float lo = S.Thmin(p), hi = S.Thmax(p);
  float b[24];
  for (int k = 0; k < 24; ++k) b[k] = background_parameter(First_Background_Parameter + k, p);
  const int32_t n = S.NPTS(p);
#pragma omp parallel for schedule(static) num_threads(rt::Region_Team(100.0 * n, rt::Operations_Per_Thread, n))
  for (int32_t i = 1; i <= n; ++i) {
    const float x = POINT_ARRAYS.TXV(i, p);
    float u = 2.0f * (x - (hi + lo) / 2.0f) / (hi - lo);
    u = std::clamp(u, -1.0f, 1.0f);
    const float phi = std::acos(u);
    float v = b[0];
    for (int k = 1; k <= 23; ++k) v += b[k] * std::cos(static_cast<float>(k) * phi);
    POINT_ARRAYS.BK(i, p) = v;
  }
}

void background_file(int32_t p) {
  const auto& S = PATTERN_SETTINGS;
  OPEN_JOB_FILES(12, p, 1);
  if (Engine_Error_State.flag) STOP_MESSAGE(Engine_Error_State.message, 1);
  const int u = Background_File_Unit;
  std::string line;
  if (rt::read_line(u, line) != 0) {
    rt::close(u);
    STOP_MESSAGE(" End of file *.BAC ", 1);
  }
  const int32_t n = S.NPTS(p);
  const std::string name = rt::trim(rt::unit_file(u));
  // A value that cannot be read, or a file shorter than the pattern, would
  // leave the points after it without their background.
  const auto refuse = [&](const std::string& what) {
    rt::close(u);
    STOP_MESSAGE("Error reading the background file " + name + ": " + what, 1);
  };
  rt::Unit_Lines lines(u, 1);
  // The heights are the background itself: one beyond the range of the
  // control file's background heights (3E38) ends the run in a divergence.
  const Input_Value_Range& background = Input_Value_Range_Of("Background");
  const auto beyond_range = [&background](float y, int32_t point) {
    if (In_Input_Range(background, y)) return std::string();
    return rt::trim(rt::adjustl(Out_Of_Range_Message(background, y, "of point " + std::to_string(point)))) + " " +
           std::string(background.reason);
  };
  const auto refuse_line = [&](const std::string& what) { refuse("line " + std::to_string(lines.number()) + ": " + what); };
  if (S.CONSTANT_STEP(p)) {
    // the background of every point, as many a line as the file writes
    std::vector<float> values;
    const rt::Line_Read r = rt::read_numbers_over_lines(lines, static_cast<size_t>(std::max(n, 0)), values);
    if (r.fault == rt::Line_Fault::File_Ends) {
      rt::close(u);
      STOP_MESSAGE(" End of file *.BAC ", 1);
    }
    if (!r.ok()) refuse("line " + std::to_string(r.line) + ": " + r.what());
    for (int32_t i = 1; i <= n; ++i) {
      const float y = values[static_cast<size_t>(i - 1)];
      if (const std::string why = beyond_range(y, i); !why.empty()) refuse(why);
      POINT_ARRAYS.BK(i, p) = y;
    }
  } else {
    int32_t i = 0;
    while (lines.next_data(line)) {
      const std::string t = rt::adjustl(rt::clean_line(line));
      if (t[0] == '!') continue;
      float x = 0, y = 0;
      if (const rt::Line_Read r = rt::read_line_values(t, x, y); !r.ok())
        refuse_line("the line is not the abscissa and the background: " + r.what());
      if (const std::string why = beyond_range(y, i + 1); !why.empty()) refuse_line(why);
      if (++i <= n) POINT_ARRAYS.BK(i, p) = y;
    }
    if (i < n)
      refuse("it ends after " + std::to_string(i) + " of the " + std::to_string(n) + " points of the pattern");
  }
  rt::close(u);
}

void linear_interpolation(int32_t p) {
  auto& S = PATTERN_SETTINGS;
  int32_t n = std::min(S.Nba(p), Max_Background_Points);
  if (n < 1 || S.NPTS(p) < 1) return;
  auto pos = [&](int32_t j) { return S.BKG_POS(j, p); };
  auto h = [&](int32_t j) { return S.PATTERN_PARAMS(Background_Slot(j), p); };
  int32_t i0 = 1;
  if (pos(1) - S.Thmin(p) >= 0) i0 = first_interpolated_point(p, pos(1), h(1));
  if (pos(n) <= S.Thmax(p)) n = append_end_point(p, n);
  int32_t start = 2;
  for (int32_t i = i0; i <= S.NPTS(p); ++i) {
    const float x = POINT_ARRAYS.TXV(i, p);
    int32_t j = start;
    while (j <= n && !(pos(j) > x)) ++j;
    // A point with no position beyond it takes the end of the list, as in the
    // cycles: the last segment at the last position, the last height past it
    // (a list of the most points that ends before Thmax has no end point).
    if (j > n && n < 2) continue;
    POINT_ARRAYS.BK(i, p) = Interpolated_Background_Height(x, j, n, pos, h);
    if (j <= n) start = std::max(2, j - 1);
  }
  if (S.NPTS(p) >= 2) POINT_ARRAYS.BK(S.NPTS(p), p) = POINT_ARRAYS.BK(S.NPTS(p) - 1, p);
}

}  // namespace

void Read_Background_Profiles() {
  auto& S = PATTERN_SETTINGS;
  auto& B = POINT_ARRAYS.BKG_PROFILE;
  bool created = false;
  for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p) {
    if (JOB_NAMES.INT_PATTERN(p) || (S.More(p) & 2) == 0) continue;
    const int32_t count = std::clamp(S.BKG_PROFILE_COUNT(p), 0, 10);
    if (!created) {
      // Sized once for every pattern slot; the share counts 4 bytes a value
      // in 32-bit arithmetic, as the allocation messages report it.
      int32_t points = 0, profiles = 0;
      for (int32_t q = 1; q <= Max_Patterns; ++q) {
        points = std::max(points, S.NPTS(q));
        profiles = std::max(profiles, std::clamp(S.BKG_PROFILE_COUNT(q), 0, 10));
      }
      const int32_t npatt = std::max(RUN_ARRAYS.NPATT, 0);
      if (B.allocated()) B.deallocate();
      B.allocate(rt::Bounds(1, points), rt::Bounds(1, profiles), rt::Bounds(1, npatt));
      B.fill(0.0f);
      Add_Allocated_Memory(static_cast<int32_t>(static_cast<uint32_t>(4) * static_cast<uint32_t>(points) *
                                                static_cast<uint32_t>(profiles) * static_cast<uint32_t>(npatt)));
      created = true;
    }
    std::vector<std::string> names;
    for (int32_t k = 1; k <= count; ++k) {
      names.push_back(profile_file_name(p, k));
      read_one_profile(p, k, names.back());
    }
    rt::write(Listing_Unit, "(/,A,I2)", " => Additional background profiles read : ", count);
    rt::write(Listing_Unit, "(A)", "    Coefficients of the linear combination and codes : ");
    std::vector<float> c, cc;
    for (int32_t k = 1; k <= count; ++k) {
      c.push_back(S.PATTERN_PARAMS(First_Profile_Coefficient + k, p));
      cc.push_back(S.PATTERN_CODES(First_Profile_Coefficient + k, p));
    }
    rt::write(Listing_Unit, "(10F12.4)", c);
    rt::write(Listing_Unit, "(10F12.4,/)", cc);
    for (int32_t k = 1; k <= count; ++k)
      rt::write(Listing_Unit, "(A,I1,A)", "    Background profile #", k, " read from file: " + names[static_cast<size_t>(k - 1)]);
    rt::write(Listing_Unit, "(A)", " ");
  }
}

void Initial_Background() {
  auto& S = PATTERN_SETTINGS;
  for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p) {
    if (JOB_NAMES.INT_PATTERN(p)) continue;
    const int32_t nba = S.Nba(p);
    const bool minus = S.Nba_Sign(p) < 0;
    S.BKG_FROM_FILE(p) = false;
    if (nba == 0) {
      polynomial(p);
    } else if (nba == 1 && minus) {
      polynomial(p);
      debye_terms(p);
    } else if (nba == 3 && minus) {
      polynomial(p);
    } else if (nba == 4 && minus) {
      cosine_series(p);
    } else if (nba == 5 && minus) {
      chebyshev(p);
    } else if (WRITE_OUT_MOD.BKG_NOT_POINTS(p)) {
      background_file(p);
      // Kind 1 reads the curve that the four transform coefficients act on
      // at every point (BKG_AT_POINT).
      S.BKG_FROM_FILE(p) = nba == 1;
    } else if (minus) {
      if (nba > 2) Spline_Background(p);
    } else {
      linear_interpolation(p);
    }
    // The cycle follows the coefficients from the values added here.
    Add_Background_Profiles(p, true);
  }
  for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p) {
    WRITE_OUT_MOD.ANOM_WAVE_INDEX(p) = 0;
    const int32_t job = S.Job(p);
    if (job == 0 || job == 2 || std::abs(job) == 4) {
      // The first column whose K-alpha-1 wavelength lies below lambda1 + 0.1;
      // column 5 (Ag) takes every shorter wavelength.
      const float w = S.Lambda1(p) + 0.1f;
      int32_t column = 5;
      for (int32_t c = 4; c >= 1; --c)
        if (w > zorl::Anomalous_Column_Wavelength[c - 1]) column = c;
      WRITE_OUT_MOD.ANOM_WAVE_INDEX(p) = column;
    }
  }
}

}  // namespace brovenix
