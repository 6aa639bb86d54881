// Plot files of a pattern for other plotting programs: the two-file layouts
// <code>.pl1 (profile points) and <code>.pl2 (reflection ticks) of Prf 4, 5
// and 6, and the IGOR text file of Prf 2 (data waves followed by the command
// lines that draw them).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "crystlib/math/zorl_math_general.h"
#include "engine/input/reflection_generation.h"
#include "engine/output/grace_file_lines.h"
#include "engine/output/output_driver.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_settings.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/run/run_clock.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

// 57.2958, not 180/pi in single precision (57.29578f): the peak-position
// formulas convert the angle with this shorter value, and the positions
// written here must be those the cycles computed.
constexpr float Deg = 57.2958f;

const PATTERN_SETTINGS_Type& S() { return PATTERN_SETTINGS; }

// Conversion to an integer by truncation, held to the integers.
int32_t trunc_int(float v) {
  // Converting a float beyond the integer range is undefined, and 2147483647 has no exact
  // single-precision value, so the limit is the exactly held 2.0e9: 3.0e9 gives 2000000000. NaN
  // and infinities give 0.
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2.0e9f, 2.0e9f));
}

// Both edges belong to the region, so a point exactly on LowT or HighT counts as excluded. At most
// 30 regions are looked at, the same limit as in the other loops here.
bool in_region(int32_t n, float x) {
  for (int32_t j = 1; j <= std::min(S().Nex(n), 30); ++j)
    if (S().LowT(j, n) <= x && x <= S().HighT(j, n)) return true;
  return false;
}

int32_t phase_of(int32_t word) {
  int32_t h = 0, k = 0, l = 0, code = 0, phase = 0;
  Unpack_Irefs(word, h, k, l, code, phase);
  return phase;
}

// The Bragg position of reflection i with the pattern's zero and
// displacement terms (the position taken as 2theta in degrees).
float bragg_position(int32_t n, int32_t i) {
  const auto& s = S();
  const float x = REFLECTION_ARRAYS.REFS(i, 2, n), t2 = x / Deg;
  // The displacement term follows the cosine of the full angle or of half of it, as the pattern's
  // flag says. With x = 60, the half-angle form and terms 0.1, 0.2 and 0.05 the result is 60 + 0.1
  // + 0.2 * 0.866 + 0.05 * 0.866 = 60.2165.
  const float c = s.PERP_PAR_DISPLACEMENT(n) ? std::cos(t2) : std::cos(0.5f * t2);
  return x + s.PATTERN_PARAMS(1, n) + s.PATTERN_PARAMS(2, n) * c + s.PATTERN_PARAMS(3, n) * std::sin(t2);
}

constexpr int32_t Pl1_Unit = 55, Pl2_Unit = 56;

// With several patterns the number is appended so that they do not overwrite one another: code abc
// gives abc_2.pl1 and abc_2.pl2 for pattern 2. Files of the same name from an earlier run are
// replaced.
void open_pl_files(int32_t n) {
  std::string base = rt::trim(JOB_NAMES.CODFIL);
  if (RUN_ARRAYS.NPATT != 1) base += "_" + std::to_string(n);
  for (const auto& [unit, ext] : {std::pair{Pl1_Unit, ".pl1"}, std::pair{Pl2_Unit, ".pl2"}})
    rt::open(unit, rt::Open{.file = base + ext, .status = rt::Status::Replace, .action = rt::Action::Write});
}

// The .pl2 line of reflection i in layouts 5 and 6: position, tick height,
// indices and propagation-vector number.
void pl2_indexed_line(int32_t n, int32_t i, int32_t height) {
  int32_t h = 0, k = 0, l = 0, code = 0, phase = 0;
  Unpack_Irefs(REFLECTION_ARRAYS.IREFS(i, n), h, k, l, code, phase);
  rt::write(Pl2_Unit, "(F14.4,I8,A,3I3,A,I3)", bragg_position(n, i), height, " (", h, k, l, ") ",
            REFLECTION_ARRAYS.IHKL(i, n));
}

// Common body of the three layouts: it opens both files, writes the points to one and the
// reflections to the other, then closes them. Layout 4 also sets Y and YC to zero inside the
// excluded regions, and this stays in POINT_ARRAYS after the return, so later readers of the
// pattern see the zeros.
void pl_variant(int32_t variant, int32_t n, int32_t reflections, float bkg_min, float y_max) {
  auto& s = S();
  auto& P = POINT_ARRAYS;
  const auto& R = REFLECTION_ARRAYS;
  const int32_t npts = s.NPTS(n);
  // Layout 4 without any height above the background ends here, before the files are opened, so
  // existing ones are left as they were. Layouts 5 and 6 have no such condition.
  if (variant == 4 && y_max - bkg_min <= 0.0f) return;
  open_pl_files(n);
  if (variant == 4) {
    for (int32_t j = 1; j <= std::min(s.Nex(n), 30); ++j) {
      int32_t a = 0, b = 0;
      if (s.CONSTANT_STEP(n) == 1) {
        // The added 1.5 is 1 for counting from one and 0.5 for rounding to the nearest point. With
        // Thmin 10, step 0.02 and LowT 10.1 the value is 5 + 1.5 = 6.5, hence point 6, which lies
        // at 10.1.
        a = trunc_int((s.LowT(j, n) - s.Thmin(n)) / s.Step(n) + 1.5f);
        b = trunc_int((s.HighT(j, n) - s.Thmin(n)) / s.Step(n) + 1.5f);
      } else if (npts >= 1) {
        // Without a constant step the index is looked up in the abscissa column itself. The view
        // starts at the address of point 1, which is why this branch needs at least one point.
        const zorl::Vector_View<const float> t(&P.TXV(1, n), npts);
        a = zorl::Locate_In_Table(t, npts, s.LowT(j, n));
        b = zorl::Locate_In_Table(t, npts, s.HighT(j, n));
      }
      // A region may reach beyond the scan, so its indices are held to the stored points. The
      // upper limit is at least 1 because std::clamp requires its bounds in order, also for a
      // pattern without points.
      a = std::clamp(a, 1, std::max(npts, 1));
      b = std::clamp(b, 1, std::max(npts, 1));
      if (npts >= 1 && b >= a)
        for (int32_t i = a; i <= b; ++i) P.Y(i, n) = P.YC(i, n) = 0.0f;
    }
  }
  // Whole-number shifts for layout 5; layout 6 subtracts the unrounded quarters. For y_max = 1001
  // the difference curve moves down by 250 in layout 5 and by 250.25 in layout 6.
  const int32_t hy = trunc_int(y_max * 0.25f), hb = trunc_int(bkg_min * 0.25f);
  for (int32_t i = 1; i <= npts; ++i) {
    const float x = P.TXV(i, n), y = P.Y(i, n), yc = P.YC(i, n), bk = P.BK(i, n);
    // Inside a region the difference is taken as zero, so that in layouts 5 and 6 the curve runs
    // flat at its shifted level.
    const float d = in_region(n, x) ? 0.0f : y - yc;
    switch (variant) {
      case 4: {
        rt::write_list(Pl1_Unit, x, y, yc, y - yc);
        // Points and region edges are compared in whole tenths: with LowT 25 and step 0.02 the
        // edge 24.98 becomes 249, and so does a point at 24.94. A match adds a row of zeros placed
        // one step outside the region.
        const int32_t xi = trunc_int(x * 10.0f);
        for (int32_t j = 1; j <= std::min(s.Nex(n), 30); ++j) {
          if (xi == trunc_int((s.LowT(j, n) - s.Step(n)) * 10.0f))
            rt::write_list(Pl1_Unit, s.LowT(j, n) - s.Step(n), 0.0f, 0.0f, 0.0f);
          else if (xi == trunc_int(s.HighT(j, n) * 10.0f))
            rt::write_list(Pl1_Unit, s.HighT(j, n) + s.Step(n), 0.0f, 0.0f, 0.0f);
        }
        break;
      }
      case 5:
        // Every value is cut to an integer before the shift is subtracted. A difference of 19.8
        // with hy = 250 is written as 19 - 250 = -231.
        rt::write(Pl1_Unit, "(F14.4,4(1X,I8))", x, trunc_int(y), trunc_int(yc), trunc_int(d) - hy, trunc_int(bk) - hb);
        break;
      default:
        rt::write(Pl1_Unit, "(5F14.4)", x, y, yc, d - y_max * 0.25f, bk - bkg_min * 0.25f);
        break;
    }
  }
  // The reflection count passed in may exceed the array size, so the loop stops at MaxREFLX.
  const int32_t count = std::min(reflections, RUN_ARRAYS.MaxREFLX);
  for (int32_t i = 1; i <= count; ++i) {
    const int32_t word = R.IREFS(i, n), phase = phase_of(word);
    switch (variant) {
      case 4: {
        // The test uses the stored position in tenths, without the zero and displacement terms
        // that the written position includes. Both comparisons are strict: for a region from 25 to
        // 26 a reflection at 25.04 (250) is kept and one at 25.14 (251) is dropped.
        const int32_t e = trunc_int(R.REFS(i, 2, n) * 10.0f);
        bool inside = false;
        for (int32_t j = 1; j <= std::min(s.Nex(n), 30); ++j)
          if (trunc_int(s.LowT(j, n) * 10.0f) < e && e < trunc_int(s.HighT(j, n) * 10.0f)) inside = true;
        // The integer division makes the tick level a whole number that falls as the word grows: a
        // non-negative word below 140000000 gives 10, one from there up to 280000000 gives 9.
        if (!inside) rt::write_list(Pl2_Unit, bragg_position(n, i), 10.0f - static_cast<float>(word / 140000000), 0.8f);
        break;
      }
      // Phase 1 has its ticks at 0 and each further phase one sixteenth of y_max lower. Here the
      // row height is cut first and then multiplied, in layout 6 the product is cut: for y_max =
      // 1000 and phase 3 that is 62 * -2 = -124 against -125.
      case 5: pl2_indexed_line(n, i, trunc_int(y_max * 0.0625f) * (1 - phase)); break;
      default: pl2_indexed_line(n, i, trunc_int(-static_cast<float>(phase - 1) * y_max * 0.0625f)); break;
    }
  }
  rt::close(Pl1_Unit);
  rt::close(Pl2_Unit);
}

}  // namespace

void WRITE_PL_4(int32_t n, int32_t reflections, float bkg_min, float y_max) { pl_variant(4, n, reflections, bkg_min, y_max); }
void WRITE_PL_5(int32_t n, int32_t reflections, float bkg_min, float y_max) { pl_variant(5, n, reflections, bkg_min, y_max); }
void WRITE_PL_6(int32_t n, int32_t reflections, float bkg_min, float y_max) { pl_variant(6, n, reflections, bkg_min, y_max); }

// Writes to the profile unit without opening it, and closes it at the end, so the caller must have
// no more to write there. The extremes are collected first, since the tick, region and offset
// levels depend on them; the waves then precede the commands that refer to them by name.
void WRITE_IGOR(int32_t n, int32_t reflections, int32_t nph, int32_t npts) {
  const auto& s = S();
  const auto& P = POINT_ARRAYS;
  const auto& R = REFLECTION_ARRAYS;
  const int32_t u = Profile_File_Unit;
  std::string date, time;
  GET_DATE_TIME(date, time);
  const std::string date_text = Day_Month_Year(date);
  // hh:mm:ss.s from hhmmss.sss.
  const std::string time_text = rt::sub(time, 1, 2) + ":" + rt::sub(time, 3, 4) + ":" + rt::sub(time, 5, 8);
  // The sign of the job selects the axis, angle for zero or above and time of flight below. A
  // magnitude of 0 or 1 means observed data exist, which adds the Iobs and Diff waves.
  const int32_t job = s.Job(n);
  const bool fit = std::abs(job) <= 1;
  float e = 0.0f, d = -99999.0f;
  bool any = false;
  for (int32_t i = 1; i <= npts; ++i) {
    const float x = P.TXV(i, n);
    if (x < s.Thmin(n) || x > s.Thmax(n)) continue;
    e = std::max(e, P.YC(i, n));
    if (fit) {
      e = std::max(e, P.Y(i, n));
      // The first point in range sets d directly, so the start value -99999 cannot win over a
      // pattern whose differences are all lower still.
      d = any ? std::max(d, P.Y(i, n) - P.YC(i, n)) : P.Y(i, n) - P.YC(i, n);
      any = true;
    }
  }
  // Ticks are a thirtieth of the top intensity long, with a quarter of that as the gap between
  // rows. For e = 30000, two phases and d = 400: f = 1000, q = 250, row_step = 1250, region_level
  // = -2250 and offset = -2900. The highest difference then lies at 400 - 2900 = -2500, just below
  // the last tick row, which ends at -2250.
  const int32_t f = trunc_int(e / 30.0f), q = f / 4;
  const int32_t tick_level = -f, row_step = f + q, region_level = -(nph * f + (nph - 1) * q);
  const int32_t offset = -trunc_int(d + static_cast<float>(nph * (f + q)));
  std::string legend;
  for (int32_t p = 1; p <= nph; ++p) {
    const std::string name = rt::trim(PHASE_SETTINGS.PHASE_NAME(p));
    legend += (p == 1 ? "" : "\\r") + name.substr(0, std::min<size_t>(30, name.size()));
  }
  // Eight full names of 30 characters with their two-character separators take 254, so a long list
  // is cut within a name.
  legend = legend.substr(0, std::min<size_t>(legend.size(), 240));
  // Positions are sorted by phase because each phase becomes a wave of its own. A word whose phase
  // is outside 1 to nph is passed over, which also keeps the index within the vector.
  std::vector<std::vector<float>> ticks(static_cast<size_t>(std::max(nph, 0)));
  for (int32_t j = 1; j <= std::min(reflections, RUN_ARRAYS.MaxREFLX); ++j) {
    const int32_t l = phase_of(R.IREFS(j, n));
    if (l >= 1 && l <= nph) ticks[static_cast<size_t>(l - 1)].push_back(R.REFS(j, 2, n) + s.PATTERN_PARAMS(1, n));
  }
  // Must agree with the first wave name in the WAVES line, as the Display commands plot against
  // it.
  const std::string axis = job >= 0 ? "TwoTheta" : "TOF";
  const auto line = [u](const std::string& t) { rt::write(u, "(A)", t); };
  line("IGOR");
  if (fit)
    line(job >= 0 ? "WAVES     TwoTheta,       Iobs,   Icalc,  Diff" : "WAVES     TOF,       Iobs,   Icalc,  Diff");
  else
    line(job >= 0 ? "WAVES     TwoTheta,       Icalc" : "WAVES     TOF,       Icalc");
  line("BEGIN");
  // A wave without values gets one blank line between BEGIN and END, here and for a phase without
  // reflections.
  if (npts < 1) line("");
  for (int32_t i = 1; i <= npts; ++i) {
    if (fit)
      rt::write(u, "(F12.3,3F12.2)", P.TXV(i, n), P.Y(i, n), P.YC(i, n), P.Y(i, n) - P.YC(i, n));
    else
      rt::write(u, "(F12.3,F12.2)", P.TXV(i, n), P.YC(i, n));
  }
  line("END");
  for (int32_t p = 1; p <= nph; ++p) {
    const std::string pn = std::to_string(p);
    line("WAVES     Phase" + pn + ", tik" + pn);
    line("BEGIN");
    const auto& t = ticks[static_cast<size_t>(p - 1)];
    if (t.empty()) line("");
    // The level is the same for all phases; the offset commands further down move the rows apart.
    for (float x : t) rt::write(u, "(F12.3,1X,I10)", x, tick_level);
    line("END");
  }
  const int32_t nex = std::min(s.Nex(n), 30);
  for (int32_t j = 1; j <= nex; ++j) {
    const std::string jn = std::to_string(j);
    line("WAVES Excrg" + jn + ", excl" + jn);
    line("BEGIN");
    // One write makes three records: the two ends of the region, cut to the scan limits, and the
    // closing END. Both ends are at region_level, so the filled area reaches from zero to the
    // bottom of the tick rows.
    rt::write(u, "(F12.2,1X,I10,/,F12.2,1X,I10,/,'END')", std::max(s.Thmin(n), s.LowT(j, n)), region_level,
              std::min(s.Thmax(n), s.HighT(j, n)), region_level);
  }
  line("X Silent 1");
  line("X DefaultFont Times");
  if (fit) {
    line("X Display Iobs, Icalc, Diff vs " + axis);
    line("X Modify mode(Iobs)=2, rgb(Iobs)=(0,0,0), rgb(Diff)=(3800,44400,4000)");
    rt::write(u, "(A,F8.2,A,F8.2)", "X SetAxis bottom ", s.Thmin(n), ", ", s.Thmax(n));
    line("X Modify lsize(Iobs)=2");
    rt::write(u, "(A,I7,A)", "X Modify offset(Diff)={0,", offset, "}");
  } else {
    line("X Display Icalc vs " + axis);
  }
  line("X Modify wbRGB=(48483,64909,65535), gbRGB=(64612,65535,49415)");
  line("X Modify mirror(left)=2, mirror(bottom)=2");
  line("X Modify gfSize=12");
  for (int32_t j = 1; j <= nex; ++j) {
    const std::string jn = std::to_string(j);
    line("X Append excl" + jn + " vs Excrg" + jn);
    line("X Modify mode(excl" + jn + ")=7, hbFill(excl" + jn + ")=4");
    line("X Modify rgb(excl" + jn + ")=(6421,62320,64794)");
  }
  for (int32_t p = 1; p <= nph; ++p) {
    const std::string pn = std::to_string(p);
    line("X Append tik" + pn + " vs Phase" + pn);
    // Mode 1 draws sticks from zero to the value, which turns the constant -f into ticks of length
    // f.
    line("X Modify mode(tik" + pn + ")=1");
  }
  // Phase 1 keeps its place, so the shifts begin with phase 2. With row_step = 1250 phase 3 moves
  // by -2500.
  for (int32_t p = 2; p <= nph; ++p)
    rt::write(u, "(A,I6,A)", "X Modify offset(tik" + std::to_string(p) + ")={0,", -(p - 1) * row_step, "}");
  const std::string code = rt::trim(JOB_NAMES.CODFIL);
  // The text box is built as a single command whose quote is closed in each branch. The doubled
  // backslashes reach the file as single ones, for the plotting program to read as line breaks and
  // font sizes; size 12 is restored after the smaller date.
  std::string box = "X TextBox /F=2/S=3/A=RT \"";
  if (fit)
    box += "Files: " + code + "\\rDate of fit: \\Z09 " + date_text + "/ " + time_text + "\\Z12\\r" + legend +
           "\\rChi2 = " + rt::write_string("(F7.2)", s.CHI2_PATTERN(n)) + "\"";
  else if (s.Dum != 0)
    box += "File:" + code + "\\rPattern calculation: \\Z09 " + date_text + "/ " + time_text +
           "\\Z12\\rRandomized with Poisson noise\\r" + legend + "\"";
  else
    box += "File:" + code + "   \\rPattern calculation: \\Z09 " + date_text + "/ " + time_text + "\\Z12\\r" + legend +
           "\"";
  line(box);
  line("X Label left \"\\Z14Intensity\"");
  line(job >= 0 ? "X Label bottom \"\\Z142-Theta (in degrees)\"" : "X Label bottom \"\\Z14 TOF(in micro-seconds)\"");
  line("X TileWindows/O=1/C");
  line("X ShowInfo");
  const std::string& title = JOB_NAMES.JOB_TITLE;
  // Padding the title to 150 characters first lets the cut from the fifth character work for a
  // short title too.
  rt::write(u, "(A,A)", "X | Title of data set: ",
            rt::trim(rt::sub(title, 1, 4) == "COMM" ? rt::sub(rt::fit(title, 150), 5, 150) : title));
  line("X | Date of run: " + date_text + " / " + time_text);
  line("X Beep");
  line("X Beep");
  rt::close(u);
}

// Unlike the IGOR writer it takes a free unit, opens its own file and closes it. The differences
// are computed before anything is written, because their minimum sets the lower end of the y axis
// in the header.
void WRITE_AGR(int32_t n, int32_t reflections, float y_max, int32_t npts) {
  const auto& s = S();
  const auto& P = POINT_ARRAYS;
  const auto& R = REFLECTION_ARRAYS;
  std::string date, time;
  GET_DATE_TIME(date, time);
  // The difference shifted down by a quarter of the top intensity (excluded
  // points at the shift alone) and its lowest value.
  std::vector<float> d(static_cast<size_t>(std::max(npts, 0)));
  float floor = 0.0f;
  for (int32_t i = 1; i <= npts; ++i) {
    const float v = in_region(n, P.TXV(i, n)) ? -y_max * 0.25f : P.Y(i, n) - P.YC(i, n) - y_max * 0.25f;
    d[static_cast<size_t>(i - 1)] = v;
    // The first point replaces the initial 0, so a minimum above zero is kept as well. Without
    // points the floor stays 0.
    floor = i == 1 ? v : std::min(floor, v);
  }
  const int32_t row = trunc_int(y_max * 0.0625f);
  const int32_t a = s.Uni(n) == 1 ? 3 : 5;
  int32_t b = 0;
  float y_step = 1000000.0f;
  // Larger intensities get fewer decimals, to stay within the twelve-character field, and a larger
  // first tick spacing: y_max = 5000 gives three decimals and 1000.
  if (y_max < 1000.0f) b = 4, y_step = 100.0f;
  else if (y_max < 10000.0f) b = 3, y_step = 1000.0f;
  else if (y_max < 100000.0f) b = 2, y_step = 10000.0f;
  else if (y_max < 1000000.0f) b = 1, y_step = 100000.0f;
  const std::string point_layout = "(F12." + std::to_string(a) + ",F12." + std::to_string(b) + ")";
  const std::string tick_layout = "(F12." + std::to_string(a) + ",I10)";
  // Spacings doubled until fewer than ten (rounded) intervals remain; the
  // doubling stops at the integer range.
  const auto spacing = [](float start, float range) {
    // A range of 12500 from 500 goes through 25 and 13 intervals to 6, giving 2000. Since doubling
    // ends once v reaches 1.0e9, the result stays below 2.0e9 and fits the integer. A range that
    // is not finite returns the start value.
    float v = start;
    while (std::isfinite(range) && v < 1.0e9f && std::lround(range / v) >= 10) v *= 2.0f;
    return static_cast<int32_t>(v);
  };
  const int32_t x_tick = s.Uni(n) == 1 && npts >= 1 ? spacing(500.0f, P.TXV(npts, n) - P.TXV(1, n))
                                                     : (s.Uni(n) == 1 ? 500 : 10);
  const int32_t y_tick = spacing(y_step, y_max - floor);
  std::string name = rt::trim(JOB_NAMES.CODFIL);
  if (RUN_ARRAYS.NPATT >= 2) name += "_" + std::to_string(n);
  int32_t u = 0;
  zorl::Get_Free_Unit(u);
  rt::open(u, rt::Open{.file = name + ".agr", .status = rt::Status::Replace, .action = rt::Action::Write});
  const auto line = [u](const std::string& t) { rt::write(u, "(A)", t); };
  const auto block = [&](const std::vector<std::string>& lines) {
    for (const auto& l : lines) line(l);
  };
  block(grace::Preamble);
  block(grace::Fonts);
  block(grace::Colours);
  block(grace::Defaults);
  line("@timestamp def  \"" + rt::trim(Run_Clock.DATE_TIME_TEXT) + "\" ");
  block(grace::Regions);
  block(grace::Graph);
  // A pattern without points has no abscissa range: the world is 0 to 0.
  rt::write(u, "(A,F14.5)", "@    world xmin ", npts >= 1 ? P.TXV(1, n) : 0.0f);
  rt::write(u, "(A,F14.5)", "@    world xmax ", npts >= 1 ? P.TXV(npts, n) : 0.0f);
  rt::write(u, "(A,F14.2)", "@    world ymin ", floor);
  rt::write(u, "(A,F14.2)", "@    world ymax ", y_max);
  block(grace::View);
  const std::string& title = JOB_NAMES.JOB_TITLE;
  const std::string text = title.rfind("COMM", 0) == 0 ? title.substr(4) : title;
  line("@    title \" " + rt::trim(text) + " \" ");
  block(grace::Title_Settings);
  const auto axis = [&](const std::vector<std::string>& lines, int32_t tick, bool x) {
    for (size_t k = 0; k < lines.size(); ++k) {
      // The lines are picked by their place in the list, counted from zero: 7 is the x-axis label,
      // replaced according to the abscissa unit, and 15 receives the tick spacing. Adding or
      // removing lines in the axis lists before these places shifts both.
      if (x && k == 7)
        line(s.Uni(n) == 0   ? "@    xaxis  label \"2Theta (degrees)\""
             : s.Uni(n) == 1 ? "@    xaxis  label \"T.O.F.(micro-seconds)\""
                             : "@    xaxis  label \"Energy(KeV)\"  ");
      else if (k == 15)
        rt::write(u, "(A,I8)", lines[k], tick);
      else
        line(lines[k]);
    }
  };
  axis(grace::X_Axis, x_tick, true);
  axis(grace::Y_Axis, y_tick, false);
  block(grace::Frame);
  block(grace::Sets);
  for (int32_t set = 0; set <= 2; ++set) {
    line("@target G0.S" + std::to_string(set));
    line("@type xy");
    for (int32_t i = 1; i <= npts; ++i) {
      // Excluded points are left out of the observed, calculated and difference sets altogether,
      // not written as zeros.
      if (in_region(n, P.TXV(i, n))) continue;
      const float v = set == 0 ? P.Y(i, n) : set == 1 ? P.YC(i, n) : d[static_cast<size_t>(i - 1)];
      rt::write(u, point_layout, P.TXV(i, n), v);
    }
  }
  line("@target G0.S3");
  line("@type xy");
  for (int32_t r = 1; r <= std::min(reflections, RUN_ARRAYS.MaxREFLX); ++r) {
    const float pos = R.REFS(r, 2, n), dd = R.REFS(r, 4, n);
    float t = 0.0f, z = 0.0f;
    if (s.Uni(n) == 1) {
      // With profile 10 both corrections remain 0 and the stored position is used as it is.
      if (s.Npr(n) != 10) {
        t = s.EFFECTIVE_DTT(2, n) * dd * dd;
        z = s.PATTERN_PARAMS(1, n) + s.IRF_PARAMS(Irf_Zero_i, n);
      }
    } else if (s.Uni(n) == 2) {
      t = s.EFFECTIVE_DTT(2, n) / (dd * dd);
    } else {
      const float t2 = pos / Deg;
      t = s.PATTERN_PARAMS(2, n) * (s.PERP_PAR_DISPLACEMENT(n) ? std::cos(t2) : std::cos(0.5f * t2)) +
          s.PATTERN_PARAMS(3, n) * std::sin(t2);
      z = s.PATTERN_PARAMS(1, n);
    }
    const float x = (pos + t) + z;
    // The region test is made on the corrected position, the one that would be written.
    if (in_region(n, x)) continue;
    // Rows go down from 0 by a sixteenth of y_max: for y_max = 8000 row is 500 and phase 3 is at
    // -1000.
    rt::write(u, tick_layout, x, -(row * (phase_of(R.IREFS(r, n)) - 1)));
  }
  rt::close(u);
}

}  // namespace brovenix
