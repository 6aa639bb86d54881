// The job information of a CFL file: TITLE, PHASE_, CMDL, PATT_ (with the
// pattern's range in sin(theta)/lambda, Q, d and its own abscissa), UVWXY,
// STEP and BACKGD lines.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/formats/zorl_io_formats_cfl.h"
#include "crystlib/math/zorl_angle_constants.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace zorl {
namespace {

// Enters through Q = 4 Pi s, where s is sin(theta)/lambda, in the angle, flight-time and energy
// cases.
constexpr float Pi = 3.14159265358979f;
constexpr float Deg_To_Rad = Radians_Per_Degree_F;

// Characters from..to (1-based, both included) of a line, blank-padded.
std::string columns(const std::string& line, int from, int to) {
  // Padding to the last wanted column keeps substr in range on a short line; from must lie between
  // 1 and to.
  const std::string padded = rt::fit(line, to);
  return padded.substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1));
}

// The elements 1 to n are assigned one by one, so nothing depends on what allocate leaves in them;
// n = 0 gives an array without elements.
template <class T>
void allocate_filled(rt::Array<T, 1>& a, int32_t n, const T& value) {
  a.allocate(n);
  for (int32_t i = 1; i <= n; ++i) a(i) = value;
}

// r1 and r2 are the two wavelengths, r3 their ratio, r4 and r5 the 2theta limits in degrees.
void angle_dispersive(JOB_INFO_TYPE& job, int32_t n, float r1, float r2, float r3, float r4, float r5) {
  if (r1 <= 1.0e-6f) r1 = 1.5405f;
  // Without a second wavelength the first stands for both, and the ratio goes to 0 whatever was
  // read.
  if (r2 <= 1.0e-6f) r2 = r1, r3 = 0.0f;
  // An empty or reversed range gets 120 as its upper limit: limits read as 0 and 0 become 0 to
  // 120.
  if (r4 >= r5) r5 = 120.0f;
  job.Lambda(n) = {r1, r2};
  job.Lambda_Ratio(n) = r3;
  job.Range_2Theta(n) = {r4, r5};
  // Half of 2theta is theta. The low limit is divided by the first wavelength, the high limit by
  // the second.
  const float s1 = std::sin(0.5f * r4 * Deg_To_Rad) / r1, s2 = std::sin(0.5f * r5 * Deg_To_Rad) / r2;
  job.Range_Stl(n) = {s1, s2};
  job.Range_Q(n) = {4.0f * Pi * s1, 4.0f * Pi * s2};
  // d = 1/(2s) falls as s grows, so the limits change places: the low d comes from the high angle.
  // A low angle of 0 makes the high d infinite.
  job.Range_D(n) = {0.5f / s2, 0.5f / s1};
}

// d of a time of flight: the root of TOF = Dtt1 d + Dtt2 d^2 that tends to
// TOF/Dtt1 as Dtt2 goes to 0.
float d_of_tof(float tof, float dtt1, float dtt2) {
  // The general root divides by dtt2, so the linear case is taken apart.
  if (dtt2 == 0.0f) return tof / dtt1;
  // With tof 1010, dtt1 1000 and dtt2 10 the root is sqrt(1.0404) = 1.02, and 50 * 0.02 gives d =
  // 1; check: 1000 + 10 = 1010.
  return dtt1 / (2.0f * dtt2) * (std::sqrt(1.0f + 4.0f * dtt2 * tof / (dtt1 * dtt1)) - 1.0f);
}

// r1 and r2 are the two coefficients of d_of_tof, r3 and r4 the flight-time limits.
void time_of_flight(JOB_INFO_TYPE& job, int32_t n, float r1, float r2, float r3, float r4) {
  if (r1 <= 1.0e-6f) r1 = 1000.0f;
  // For r3 = 5000 and r4 = 0 the upper limit becomes 10000; with r1 = 1000 and r2 = 0, d then runs
  // from 5 to 10 and s from 0.05 to 0.1.
  if (r3 >= r4) r4 = 2.0f * std::fabs(r3);
  job.Dtt1(n) = r1;
  job.Dtt2(n) = r2;
  job.Range_Tof(n) = {r3, r4};
  const float d1 = d_of_tof(r3, r1, r2), d2 = d_of_tof(r4, r1, r2);
  job.Range_D(n) = {d1, d2};
  // Range_Stl must be set before Range_Q, which is computed from its Low and High.
  job.Range_Stl(n) = {0.5f / d2, 0.5f / d1};
  job.Range_Q(n) = {4.0f * Pi * job.Range_Stl(n).Low, 4.0f * Pi * job.Range_Stl(n).High};
}

// Here d = r1 / energy. The caller leaves out the second number of the PATT_ line, which this type
// does not use.
void energy_dispersive(JOB_INFO_TYPE& job, int32_t n, float r1, float r3, float r4) {
  if (r1 <= 1.0e-6f) r1 = 12.4f;
  job.Dtt1(n) = r1;
  job.Dtt2(n) = 0.0f;
  // Stored before the replacements below, so the energy range keeps the limits as read, while d, s
  // and Q are computed from the replaced ones.
  job.Range_Energy(n) = {r3, r4};
  // A zero limit would be a divisor in the d range.
  if (r3 <= 1.0e-5f) r3 = 0.01f;
  if (r4 <= 1.0e-5f) r4 = 2.0f;
  job.Range_D(n) = {r1 / r4, r1 / r3};
  job.Range_Stl(n) = {0.5f * r3 / r1, 0.5f * r4 / r1};
  job.Range_Q(n) = {4.0f * Pi * job.Range_Stl(n).Low, 4.0f * Pi * job.Range_Stl(n).High};
}

// One free-format real of text, or the default when it cannot be read.
float real_or(const std::string& text, float fallback) {
  float x = 0.0f;
  return rt::read_list_ios(text, x) == 0 ? x : fallback;
}

}  // namespace

// A first pass takes the single values and only notes where PHASE_, CMDL and PATT_ lines stand,
// because the arrays can be sized only once these are counted. Keywords are matched in upper case
// at the start of the left-adjusted line.
void Read_Job_Info(Text_Lines lines, int32_t first, int32_t last, JOB_INFO_TYPE& job) {
  job.reset();
  Init_Line_Reader(first);
  job.Title = rt::fit(" General Job: Zorlith", 120);
  job.Num_Patterns = 1;
  std::vector<int32_t> phase_lines, command_lines, pattern_lines;
  last = std::min(last, lines.size());
  for (int32_t i = std::max(first, 1); i <= last; ++i) {
    const std::string line = rt::adjustl(lines(i));
    const std::string up = rt::upper(line);
    if (up.rfind("TITLE", 0) == 0) {
      job.Title = rt::fit(rt::upper(columns(line, 7, 120)), 120);
    } else if (up.rfind("NPATT", 0) == 0) {
      int32_t n = 1;
      if (rt::read_list_ios(columns(line, 7, 120), n) != 0) n = 1;
      job.Num_Patterns = n;
    } else if (up.rfind("PHASE_", 0) == 0) {
      phase_lines.push_back(i);
    } else if (up.rfind("CMDL", 0) == 0) {
      command_lines.push_back(i);
    } else if (up.rfind("PATT_", 0) == 0) {
      pattern_lines.push_back(i);
    } else if (up.rfind("UVWXY", 0) == 0) {
      float u[5] = {};
      // A failed read replaces all five numbers, so read values and defaults are never mixed.
      if (rt::read_list_ios(columns(line, 7, 120), u[0], u[1], u[2], u[3], u[4]) != 0) {
        const float defaults[5] = {0.02f, -0.02f, 0.12f, 0.0015f, 0.0465f};
        std::copy(defaults, defaults + 5, u);
      }
      for (int32_t k = 1; k <= 5; ++k) job.UVWXY(k) = u[k - 1];
    } else if (up.rfind("STEP", 0) == 0) {
      job.Step = real_or(columns(line, 5, 120), 0.05f);
    } else if (up.rfind("BACKGD ", 0) == 0) {
      job.Background = real_or(columns(line, 7, 120), 20.0f);
    }
  }
  // At least one phase and one pattern are counted, so that element 1 exists for the defaults
  // below.
  job.Num_Phases = std::max<int32_t>(1, static_cast<int32_t>(phase_lines.size()));
  job.Num_Patterns = std::max<int32_t>(1, static_cast<int32_t>(pattern_lines.size()));
  job.Num_Cmd = static_cast<int32_t>(command_lines.size());
  const int32_t np = job.Num_Patterns;
  allocate_filled(job.Pattern_Type, np, std::string(16, ' '));
  allocate_filled(job.Phase_Name, job.Num_Phases, std::string(128, ' '));
  for (auto* r : {&job.Range_Stl, &job.Range_Q, &job.Range_D, &job.Range_2Theta, &job.Range_Energy, &job.Range_Tof,
                  &job.Lambda})
    allocate_filled(*r, np, INTERVAL_TYPE{});
  for (auto* r : {&job.Lambda_Ratio, &job.Dtt1, &job.Dtt2}) allocate_filled(*r, np, 0.0f);
  // Without CMDL lines Command stays unallocated; Num_Cmd must be looked at first.
  if (job.Num_Cmd >= 1) allocate_filled(job.Command, job.Num_Cmd, std::string(128, ' '));

  // The default pattern reaches s = sin(60 deg)/1.5405 = 0.562, thus Q = 7.06 and a smallest d of
  // 0.889.
  if (pattern_lines.empty()) {
    job.Pattern_Type(1) = rt::fit("XRAY_2THE", 16);
    job.Lambda(1) = {1.5405f, 1.5405f};
    job.Range_2Theta(1) = {0.0f, 120.0f};
    job.Range_Stl(1) = {std::sin(0.0f) / 1.5405f, std::sin(60.0f * Deg_To_Rad) / 1.5405f};
    job.Range_Q(1) = {4.0f * Pi * job.Range_Stl(1).Low, 4.0f * Pi * job.Range_Stl(1).High};
    // The low limit 0 gives an infinite largest d, as the formula says.
    job.Range_D(1) = {0.5f / job.Range_Stl(1).High, 0.5f / job.Range_Stl(1).Low};
  }
  for (int32_t n = 1; n <= static_cast<int32_t>(pattern_lines.size()); ++n) {
    // Column 8 is where the text begins after a keyword with one digit and a blank, as in "PATT_1
    // "; PHASE_ and CMDL texts are cut at the same column below.
    std::string text = columns(rt::upper(rt::adjustl(lines(pattern_lines[static_cast<size_t>(n - 1)]))), 8, 120);
    std::string format;
    Read_Line_Items(0, text, "9fffff", format);
    // A PATT_ line that cannot be read ends the routine. The arrays are allocated by then, but
    // phase names and commands are filled only after this loop and stay blank.
    if (Line_Reader_State.status != 0) return;
    std::string type(9, ' ');
    float r[5] = {};
    if (rt::read_ios(text, format, type, r[0], r[1], r[2], r[3], r[4]) != 0) return;
    job.Pattern_Type(n) = rt::fit(type, 16);
    // The type is compared at its full width of 9, hence the blank that ends "NEUT_TOF ". An
    // unknown type is still stored, with its ranges left at their initial values.
    const std::string kind = rt::fit(type, 9);
    if (kind == "XRAY_2THE" || kind == "NEUT_2THE" || kind == "XRAY_SXTA" || kind == "NEUT_SXTA")
      angle_dispersive(job, n, r[0], r[1], r[2], r[3], r[4]);
    else if (kind == "NEUT_TOF ")
      time_of_flight(job, n, r[0], r[1], r[2], r[3]);
    else if (kind == "XRAY_ENER")
      energy_dispersive(job, n, r[0], r[2], r[3]);
  }
  if (phase_lines.empty()) job.Phase_Name(1) = rt::fit(job.Title, 128);
  for (size_t k = 0; k < phase_lines.size(); ++k)
    job.Phase_Name(static_cast<int32_t>(k + 1)) = rt::fit(columns(rt::adjustl(lines(phase_lines[k])), 8, 120), 128);
  for (size_t k = 0; k < command_lines.size(); ++k)
    job.Command(static_cast<int32_t>(k + 1)) = rt::fit(columns(rt::adjustl(lines(command_lines[k])), 8, 120), 128);
}

}  // namespace zorl
