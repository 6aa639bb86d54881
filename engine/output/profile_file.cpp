// The profile file <code><s>.prf of a refined pattern, which the suite's
// programs and plotting programs read: the tab-separated layouts 3 and -3
// (WRITE_PRF: points scaled below 10^6 with offset difference and background
// curves, one tick row per phase) and the block layout 1 (WRITE_PRF_BLOCK:
// unscaled intensities eight to a line, reflection words and positions).
// The caller opens and closes the file (unit 17).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include <omp.h>

#include "engine/input/reflection_generation.h"
#include "engine/output/output_driver.h"
#include "engine/output/program_input_files.h"
#include "engine/profiles/background_point.h"
#include "engine/profiles/cw_pattern_profile.h"
#include "engine/profiles/team_lines.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "engine/run/run_mode.h"
#include "engine/structure_factors/superspace_phase_records.h"
#include "engine/structure_factors/superspace_structure_factor.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

constexpr int32_t U = Profile_File_Unit;
constexpr int32_t Zero_ph_Slot = 95, SyCos_ph_Slot = 96, SySin_ph_Slot = 97;
constexpr int32_t Max_Vectors = 24;  // propagation vectors stored per phase
// 57.2958, not 180/pi in single precision (57.29578f): the peak-position
// formulas convert the angle with this shorter value, and the positions
// written here must be those the cycles computed.
constexpr float Position_Degrees_Per_Radian = 57.2958f;
const std::string Tab = "\t";

PATTERN_SETTINGS_Type& S() { return PATTERN_SETTINGS; }
PHASE_SETTINGS_Type& PH() { return PHASE_SETTINGS; }
PHASE_PATTERN_PARAMETERS_Type& PP() { return PHASE_PATTERN_PARAMETERS; }

float zero_i(int32_t n) { return S().Uni(n) != 0 ? S().IRF_PARAMS(Irf_Zero_i, n) : 0.0f; }

// The title line: the title (from its fifth character when it begins with
// "COMM") and the cell text, both without trailing blanks.
void write_title(int32_t n, bool with_chi2) {
  const std::string title = Job_Title_Text();
  std::array<float, 6> cell{};
  for (int32_t c = 1; c <= 6; ++c) cell[static_cast<size_t>(c - 1)] = PP().CELL_PAR(1, c, 1);
  const std::string spgr = "   SPGR: " + rt::fit(PH().SPG_SYMBOL(1), 20);
  const std::string tail = spgr + "   TEMP:  ";
  // The older build writes the cell and space group alone (no chi-square, no temperature).
  const std::string cell_text =
      Run_Mode.BROVENIX32 ? rt::write_string("(A,3F10.5,3F10.4,A)", "  CELL: ", cell, spgr)
      : with_chi2 ? rt::write_string("(A,F8.4,A,3F10.5,3F10.4,A,F8.2)", " Chi2:", S().CHI2_PATTERN(n), "  CELL: ", cell,
                                   tail, S().TSample(1))
                : rt::write_string("(A,3F10.5,3F10.4,A,F8.2)", "  CELL: ", cell, tail, S().TSample(1));
  rt::write_line(U, title + "  " + rt::trim(cell_text));
  (void)n;
}

// Counts and instrument line: zero and the two displacement terms of an
// angle pattern, or the zero and position coefficients of the others.
std::array<float, 5> instrument(int32_t n) {
  const auto& s = S();
  if (s.Uni(n) == 0)
    return {s.Lambda1(n), s.Lambda2(n), s.PATTERN_PARAMS(1, n), s.PATTERN_PARAMS(2, n), s.PATTERN_PARAMS(3, n)};
  return {s.Lambda1(n), s.Lambda2(n), s.PATTERN_PARAMS(1, n) + zero_i(n), s.EFFECTIVE_DTT(1, n), s.EFFECTIVE_DTT(2, n)};
}

// Reflection and vector counts: one line up to eight phases, else two.
void write_counts(int32_t n, int32_t width, bool with_nex) {
  const int32_t nph = RUN_ARRAYS.Nph;
  const std::string w = std::to_string(width);
  auto line = [&](int32_t from, int32_t to, bool last) {
    std::vector<int32_t> v;
    for (int32_t q = from; q <= to; ++q) v.push_back(PP().NREF_PHASE(q, n));
    for (int32_t q = from; q <= to; ++q) v.push_back(PH().Nvk(q));
    if (last && with_nex) v.push_back(S().Nex(n));
    rt::write(U, "(" + std::string(last && with_nex ? "17I" : "16I") + w + ")", v);
  };
  if (nph <= 8) {
    line(1, nph, true);
  } else {
    line(1, 8, false);
    line(9, nph, true);
  }
}

bool excluded(int32_t n, float x) {
  for (int32_t j = 1; j <= std::min(S().Nex(n), 30); ++j)
    if (S().LowT(j, n) <= x && x <= S().HighT(j, n)) return true;
  return false;
}

// Scale, decimals and offsets of the tab-separated layouts.
struct Scaling {
  float s = 1.0f, v = 0.0f, diff_offset = 0.0f, bkg_offset = 0.0f;
  int32_t d = 4, g = 0;
};

Scaling scaling(float bkg_min, float y_max) {
  Scaling c;
  while (y_max * c.s >= 1.0e6f && c.s > 0.0f) c.s *= 0.1f;
  c.v = y_max * c.s;
  c.d = c.v < 100.0f ? 4 : c.v < 1000.0f ? 3 : c.v < 10000.0f ? 2 : c.v < 100000.0f ? 1 : 0;
  const float g = c.v * 0.0625f;
  c.g = std::isfinite(g) ? static_cast<int32_t>(std::clamp(g, -2.0e9f, 2.0e9f)) : 0;
  c.diff_offset = c.v * 0.25f;
  c.bkg_offset = c.s * bkg_min * 0.25f;
  return c;
}

std::string point_layout(int32_t d) { return "(F12.4,4(A,F8." + std::to_string(d) + "))"; }

// The five items of profile point i.
struct Point_Items {
  float x, y, yc, diff, bkg;
};
Point_Items point_items(int32_t n, int32_t i, const Scaling& c) {
  const auto& P = POINT_ARRAYS;
  const float x = P.TXV(i, n);
  const float d = excluded(n, x) ? 0.0f : (P.Y(i, n) - P.YC(i, n)) * c.s;
  return {x, P.Y(i, n) * c.s, P.YC(i, n) * c.s, d - c.diff_offset, BKG_AT_POINT(i, n) * c.s - c.bkg_offset};
}

// Bragg position of reflection i of phase L (layout 3 or -3).
float bragg_position(int32_t n, int32_t i, int32_t phase, bool layout3) {
  const auto& s = S();
  const float x = REFLECTION_ARRAYS.REFS(i, 2, n), dsp = REFLECTION_ARRAYS.REFS(i, 4, n);
  switch (s.Uni(n)) {
    case 1:
      if (PATTERN_SETTINGS.Npr(n) == 10) return x;
      return x + s.EFFECTIVE_DTT(2, n) * dsp * dsp + (layout3 ? s.EFFECTIVE_DTT(3, n) / dsp : 0.0f) +
             s.PATTERN_PARAMS(1, n) + zero_i(n);
    case 2: return x + s.EFFECTIVE_DTT(2, n) / (dsp * dsp) + (layout3 ? 0.0f : s.PATTERN_PARAMS(1, n));
    default: {
      const float t2 = x / Position_Degrees_Per_Radian;
      const float c = s.PERP_PAR_DISPLACEMENT(n) ? std::cos(t2) : std::cos(0.5f * t2);
      const float sc = s.PATTERN_PARAMS(2, n) + PP().PHASE_PAR(phase, SyCos_ph_Slot, n);
      const float ss = s.PATTERN_PARAMS(3, n) + PP().PHASE_PAR(phase, SySin_ph_Slot, n);
      return x + s.PATTERN_PARAMS(1, n) + PP().PHASE_PAR(phase, Zero_ph_Slot, n) + sc * c + ss * std::sin(t2);
    }
  }
}

struct Tick {
  int32_t phase = 0, h = 0, k = 0, l = 0, w = 0, t = 0;
  float pos = 0;
};
Tick tick(int32_t n, int32_t i, const Scaling& c, bool layout3) {
  Tick r;
  Unpack_Irefs(REFLECTION_ARRAYS.IREFS(i, n), r.h, r.k, r.l, r.w, r.phase);
  r.t = c.g * (1 - r.phase);
  r.pos = bragg_position(n, i, r.phase, layout3);
  return r;
}

const char* x_name(int32_t n) {
  switch (S().Uni(n)) {
    case 0: return " 2Theta";
    case 1: return " T.O.F.";
    case 2: return " Energy";
    default: return nullptr;
  }
}

// Superspace phases are told apart by the newer build in layout 3 only.
bool superspace_apart(int32_t q, bool layout3) { return layout3 && !Run_Mode.BROVENIX32 && PH().SUPERSPACE_PHASE(q); }

void write_vectors(bool layout3) {
  for (int32_t q = 1; q <= RUN_ARRAYS.Nph; ++q)
    for (int32_t k = 1; k <= std::min(PH().Nvk(q), Max_Vectors); ++k) {
      if (superspace_apart(q, layout3))  // the modulation vectors, the first marked
        rt::write(U, "(3F10.5,A)", PH().PVK(1, k, q), PH().PVK(2, k, q), PH().PVK(3, k, q),
                  k == 1 ? "   superspace" : "   ");
      else if (layout3 && !Run_Mode.BROVENIX32)  // the older build writes the numbers alone
        rt::write(U, "(3F10.5,A)", PH().PVK(1, k, q), PH().PVK(2, k, q), PH().PVK(3, k, q), "   ");
      else
        rt::write(U, "(3F10.5)", PH().PVK(1, k, q), PH().PVK(2, k, q), PH().PVK(3, k, q));
    }
}

// The tick line of a reflection of a superspace phase: its 3 + d indices
// and contribution code from the phase's list entry, no tabs.
void write_superspace_tick(int32_t n, int32_t i, const Tick& t) {
  int32_t d = 0;
  const zorl::SREFLECT_TYPE& e = SSG_Listed_Entry(n, i, t.phase, d);
  const std::string format = "(F12.4,I10,A," + std::to_string(3 + d) + "I4,A,2I4,A,I3)";
  const auto& H = e.H;
  if (d == 1)
    rt::write(U, format, t.pos, t.t, "(", H(1), H(2), H(3), H(4), ")", e.Mag_Kind, t.w, " :", t.phase);
  else if (d == 2)
    rt::write(U, format, t.pos, t.t, "(", H(1), H(2), H(3), H(4), H(5), ")", e.Mag_Kind, t.w, " :", t.phase);
  else
    rt::write(U, format, t.pos, t.t, "(", H(1), H(2), H(3), H(4), H(5), H(6), ")", e.Mag_Kind, t.w, " :", t.phase);
}

// Lines first..last of the file, each made by line(text, i), formatted on the
// team in blocks (a pattern has thousands of points, and a line's numbers
// take a quarter of a microsecond to format) and written in their order.
template <class Line>
void write_lines_on_team(int32_t first, int32_t last, const Line& line) {
  Write_Lines_On_Team(U, last - first + 1, 512, 250.0, [&](std::string& text, int32_t i) { line(text, first + i); });
}

void write_excluded(int32_t n) {
  for (int32_t j = 1; j <= S().Nex(n); ++j) rt::write(U, "(2F14.5)", S().LowT(j, n), S().HighT(j, n));
}

}  // namespace

namespace {

// Layout 3 of an annealing run on profile points: the points with their
// backgrounds added back, then the run's reflections from the top of the
// reflection arrays down, each at its stored position.
void Write_Annealing_Lines(int32_t n, const Scaling& c) {
  const auto& P = POINT_ARRAYS;
  const std::string point = point_layout(c.d);
  for (int32_t r = 1; r <= P.NPROFILE_POINTS && P.PROFILE_POINTS.allocated() && r <= P.PROFILE_POINTS.ubound(1); ++r) {
    const PROFILE_POINT_TYPE& q = P.PROFILE_POINTS(r);
    rt::write(U, point, q.Pos, Tab, (q.Yobs + q.Bck) * c.s, Tab, (q.Ycalc + q.Bck) * c.s, Tab,
              (q.Yobs - q.Ycalc) * c.s - c.diff_offset, Tab, q.Bck * c.s - c.bkg_offset);
  }
  bool any_superspace = false;
  for (int32_t q = 1; q <= Max_Phases; ++q) any_superspace = any_superspace || superspace_apart(q, true);
  if (any_superspace) {
    // The satellites of the first phase's superspace list at the run's
    // positions, with their 3 + nk indices and flag.
    const auto& list = Superspace_Phase_Store.Reflections[0].Ref;
    const std::string format = "(F12.4,I10,A," + std::to_string(3 + std::max(SSG_Index_Count(1), 0)) + "I4,A,2I4,A,I3)";
    const auto& positions = P.SA_REFLECTION_POSITIONS;
    for (size_t j = 1; j <= list.size(); ++j) {
      const zorl::SREFLECT_TYPE& e = list[j - 1];
      std::vector<int32_t> index;
      for (int32_t c = 1; e.H.allocated() && c <= e.H.size(1); ++c) index.push_back(e.H(c));
      const int32_t at = static_cast<int32_t>(j);
      const float pos = positions.allocated() && at <= positions.ubound(1) ? positions(at) : 0.0f;
      rt::write(U, format, pos, 0, "(", index, ")", e.Mag_Kind, 1, " :", 1);
    }
    return;
  }
  const int32_t count = std::max(PH().SA_NREF_PHASE(1, n), 0), mx = RUN_ARRAYS.MaxREFLX;
  const int32_t first = std::max(mx - count, 0) + 1, last = std::min(first + count - 1, mx);
  const std::string blank8(8, ' ');
  const auto& positions = P.SA_REFLECTION_POSITIONS;
  int32_t j = 0;
  for (int32_t i = last; i >= first; --i) {
    ++j;
    const int32_t word = REFLECTION_ARRAYS.IREFS(i, n);
    const int32_t quotient = word / 134217728;  // 2^27: the phase field of the word
    const int32_t phase = quotient > 0 ? quotient : 1;
    int32_t h = 0, k = 0, l = 0, w = 0, ph = 0;
    Unpack_Irefs(word, h, k, l, w, ph);
    const float pos = positions.allocated() && j <= positions.ubound(1) ? positions(j) : 0.0f;
    rt::write(U, "(F12.4,9A,I8,A,3I3,A,2I3)", pos, Tab, blank8, Tab, blank8, Tab, blank8, Tab, blank8, Tab,
              c.g * (1 - phase), Tab + "(", h, k, l, ")" + Tab, REFLECTION_ARRAYS.IHKL(i, n), phase);
  }
}

}  // namespace

void WRITE_PRF(int32_t n, int32_t reflections, int32_t vectors, float bkg_min, float y_max) {
  auto& s = S();
  int32_t total = 0;
  for (int32_t q = 1; q <= Max_Phases; ++q) total += PP().NREF_PHASE(q, n);
  if (total > s.NPTS(n) && s.Prf(n) == -3) {
    s.Prf(n) = 3;
  } else if (!Run_Mode.BROVENIX32 && s.Ipr(n) == -2 && s.Cry == 3) {  // no annealing variant in the older build
    s.Prf(n) = 3;
  }
  const bool annealing = !Run_Mode.BROVENIX32 && s.Ipr(n) == -2 && s.Cry == 3;
  if (s.Prf(n) != 3 && s.Prf(n) != -3) return;
  const bool layout3 = s.Prf(n) == 3;
  bool any_superspace = false;
  for (int32_t q = 1; q <= Max_Phases; ++q) any_superspace = any_superspace || superspace_apart(q, layout3);
  const Scaling c = scaling(bkg_min, y_max);
  const int32_t npts = s.NPTS(n);
  reflections = std::clamp(reflections, 0, RUN_ARRAYS.MaxREFLX);
  write_title(n, layout3);
  rt::write(U, "(I3,I7,5F12.5,I5)", RUN_ARRAYS.Nph, npts, instrument(n), s.Uni(n) == 0 ? 0 : s.Uni(n));
  write_counts(n, layout3 ? 6 : 5, true);
  if (vectors != 0) write_vectors(layout3);
  write_excluded(n);
  const std::string point = point_layout(c.d);
  if (const char* x = x_name(n)) {
    if (layout3 && any_superspace)
      rt::write(U, "(17A)", x, Tab, "Yobs", Tab, "Ycal", Tab, "Yobs-Ycal", Tab, "Backg", Tab, "Posr", Tab, "(hkl...)",
                Tab, "Mag", Tab, "K");
    else if (layout3)
      rt::write(U, "(15A)", x, Tab, "Yobs", Tab, "Ycal", Tab, "Yobs-Ycal", Tab, "Backg", Tab, "Posr", Tab, "(hkl)", Tab,
                "K");
    else
      rt::write(U, "(17A)", x, Tab, "Yobs", Tab, "Ycal", Tab, "Yobs-Ycal", Tab, "Backg", Tab, "Bragg", Tab, "Posr",
                Tab, "(hkl)", Tab, "K");
  }
  const std::string blank8(8, ' ');
  if (layout3 && annealing) {
    Write_Annealing_Lines(n, c);
    return;
  }
  const auto point_line = [&](std::string& text, int32_t i) {
    const Point_Items p = point_items(n, i, c);
    rt::append_records(text, point, p.x, Tab, p.y, Tab, p.yc, Tab, p.diff, Tab, p.bkg);
  };
  if (layout3) {
    write_lines_on_team(1, npts, point_line);
    for (int32_t i = 1; i <= reflections; ++i) {
      const Tick t = tick(n, i, c, true);
      if (t.phase >= 1 && t.phase <= Max_Phases && superspace_apart(t.phase, true))
        write_superspace_tick(n, i, t);
      else if (Run_Mode.BROVENIX32)  // the older build's line ends after w
        rt::write(U, "(F12.4,9A,I8,A,3I3,A,2I3)", t.pos, Tab, blank8, Tab, blank8, Tab, blank8, Tab, blank8, Tab, t.t,
                  Tab + "(", t.h, t.k, t.l, ")" + Tab, REFLECTION_ARRAYS.IHKL(i, n), t.w);
      else
        rt::write(U, "(F12.4,9A,I8,A,3I3,A,2I3,A,I3)", t.pos, Tab, blank8, Tab, blank8, Tab, blank8, Tab, blank8, Tab,
                  t.t, Tab + "(", t.h, t.k, t.l, ")" + Tab, REFLECTION_ARRAYS.IHKL(i, n), t.w, " :", t.phase);
    }
    return;
  }
  const std::string d = std::to_string(c.d);
  const std::string combined = "(F12.4,4(A,F8." + d + "),A,F12.4,A,I8,A,3I3,A,2I3)";
  const int32_t both = std::min(npts, reflections);
  const std::string open = Tab + "(", close = ")" + Tab;
  write_lines_on_team(1, both, [&](std::string& text, int32_t i) {
    const Point_Items p = point_items(n, i, c);
    const Tick t = tick(n, i, c, false);
    rt::append_records(text, combined, p.x, Tab, p.y, Tab, p.yc, Tab, p.diff, Tab, p.bkg, Tab, t.pos, Tab, t.t, open,
                       t.h, t.k, t.l, close, REFLECTION_ARRAYS.IHKL(i, n), t.w);
  });
  write_lines_on_team(both + 1, npts, point_line);
}

void Write_Prf_Block(const Prf_Block& b) {
  const auto& s = S();
  const auto& R = REFLECTION_ARRAYS;
  const int32_t n = b.n, npts = std::max(s.NPTS(n), 0);
  const int32_t reflections = std::clamp(b.reflections, 0, RUN_ARRAYS.MaxREFLX);
  if (!b.title.empty()) rt::write(U, "(A)", b.title);
  rt::write(U, "(A,F9.4)", "3111   1.0000", b.zero);
  rt::write(U, "(2F8.3,F8.5,2I8)", s.Thmax(n), s.Thmin(n), s.Step(n), 8, s.Uni(n));
  rt::write(U, "(I3,I7,5F10.5)", RUN_ARRAYS.Nph, npts, b.instrument);
  write_counts(n, 5, false);
  rt::write(U, b.intensity_format, b.first);
  rt::write(U, b.intensity_format, b.second);
  std::vector<int32_t> words(static_cast<size_t>(reflections)), numbers(static_cast<size_t>(reflections));
  std::vector<float> positions(static_cast<size_t>(reflections));
  for (int32_t i = 1; i <= reflections; ++i) {
    words[static_cast<size_t>(i - 1)] = R.IREFS(i, n);
    positions[static_cast<size_t>(i - 1)] = R.REFS(i, 2, n);
    numbers[static_cast<size_t>(i - 1)] = R.IHKL(i, n);
  }
  rt::write(U, "(8I10)", words);
  rt::write(U, "(10F8.3)", positions);
  rt::write(U, "(I8)", s.Nex(n));
  for (int32_t j = 1; j <= s.Nex(n); ++j) rt::write(U, "(2F8.2)", s.LowT(j, n), s.HighT(j, n));
  if (b.vectors != 0) {
    write_vectors(false);
    rt::write(U, "(24I3)", numbers);
  }
}

void WRITE_PRF_BLOCK(int32_t n, int32_t vectors, int32_t reflections, float zero, float y_max) {
  const auto& P = POINT_ARRAYS;
  const int32_t npts = std::max(S().NPTS(n), 0);
  write_title(n, false);
  Prf_Block b;
  b.n = n;
  b.reflections = reflections;
  b.vectors = vectors;
  b.zero = zero;
  b.instrument = instrument(n);
  const int32_t d = y_max < 100.0f ? 4 : y_max < 1000.0f ? 3 : y_max < 10000.0f ? 2 : y_max < 100000.0f ? 1 : 0;
  b.intensity_format = "(8(F7." + std::to_string(d) + ",1X))";
  b.first.resize(static_cast<size_t>(npts));
  b.second.resize(static_cast<size_t>(npts));
  for (int32_t i = 1; i <= npts; ++i) {
    b.first[static_cast<size_t>(i - 1)] = P.Y(i, n);
    b.second[static_cast<size_t>(i - 1)] = P.YC(i, n);
  }
  Write_Prf_Block(b);
}

}  // namespace brovenix
