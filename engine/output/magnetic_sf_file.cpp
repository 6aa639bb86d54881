// WRITE_MSTF (see magnetic_sf_file.h): the magnetic structure-factor
// file of a phase in a pattern and its magnetic reflection list.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "engine/output/magnetic_sf_file.h"
#include "engine/profiles/cw_pattern_profile.h"
#include "engine/run/engine_error_state.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_settings.h"
#include "engine/run/reflection_arrays.h"
#include "engine/structure_factors/magnetic_structure_factors.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

// The reflection unit of OPEN_JOB_FILES action 10.
constexpr int32_t Reflection_Output_Unit = 16;

// One reflection as both outputs print it: j is its index in the reflection arrays, h, k, l are
// the integer indices, n is the number of its propagation vector or 0, and q is hkl plus that
// vector.
struct Row {
  int32_t j = 0, h = 0, k = 0, l = 0, n = 0;
  std::array<double, 3> q{};
};

// The propagation vectors are read for the phase passed in, not for the one decoded from IREFS, so
// the caller must pass a reflection of that same phase.
Row Row_Of(int32_t j, int32_t pattern, int32_t phase) {
  Row r;
  r.j = j;
  int32_t ph = 0, code = 0;
  Decode_IREFS(REFLECTION_ARRAYS.IREFS(j, pattern), ph, code, r.h, r.k, r.l);
  const int32_t nvk = PHASE_SETTINGS.Nvk(phase);
  r.n = nvk != 0 ? REFLECTION_ARRAYS.IHKL(j, pattern) : 0;
  r.q = {static_cast<double>(r.h), static_cast<double>(r.k), static_cast<double>(r.l)};
  // A number outside 1 to 24 leaves q equal to hkl. With hkl = (1, 0, 0) and a vector (0.5, 0, 0),
  // q becomes (1.5, 0, 0) while h stays 1.
  if (r.n >= 1 && r.n <= 24)
    for (int32_t i = 1; i <= 3; ++i) r.q[static_cast<size_t>(i - 1)] += PHASE_SETTINGS.PVK(i, r.n, phase);
  return r;
}

bool Of_Phase(int32_t j, int32_t pattern, int32_t phase) {
  int32_t ph = 0, code = 0, h = 0, k = 0, l = 0;
  Decode_IREFS(REFLECTION_ARRAYS.IREFS(j, pattern), ph, code, h, k, l);
  return ph == phase;
}

void Structure_Factor_File(int32_t pattern, int32_t reflections, int32_t phase) {
  // The numbers are written three wide and the blanks are then removed, so phase 2 in pattern 1
  // ends in _ph2_pat1.mstf. Blanks inside CODFIL disappear as well.
  const std::string name = rt::trim(zorl::Remove_Blanks(rt::trim(JOB_NAMES.CODFIL) + "_ph" +
                                                        rt::write_string("(I3)", phase) + "_pat" +
                                                        rt::write_string("(I3)", pattern) + ".mstf"));
  const int32_t u = rt::free_unit();
  rt::open(u, rt::Open{.file = name, .status = rt::Status::Replace, .action = rt::Action::Write});
  rt::write_line(u, "   Magnetic structure factor and Magnetic Interaction vector from Brovenix  ");
  rt::write_line(u, "   They are calculated per a volume corresponding to the conventional crystallographic cell");
  rt::write_line(u, "");
  rt::write_line(u, std::string("                                                  Real-Magnetic Structure Factor      "
                                "Imag-Magnetic Structure Factor       Real-Magnetic Interaction Vector    ") +
                        "Imag-Magnetic Interaction Vector");
  rt::write_line(u, std::string("   h   k   l   n      Qx       Qy       Qz        MRx         MRy         MRz         "
                                "MIx         MIy         MIz           MpRx        MpRy        MpRz        MpIx        "
                                "MpIy") +
                        "        MpIz        d-spacing");
  const zorl::CELL_TYPE& cell = PHASE_SETTINGS.PHASE_CELL(phase);
  for (int32_t j = 1; j <= reflections; ++j) {
    if (!Of_Phase(j, pattern, phase)) continue;
    const Row r = Row_Of(j, pattern, phase);
    const double d = REFLECTION_ARRAYS.REFS(j, 4, pattern);
    std::array<double, 3> hh{}, uu{};
    // Multiplying q by the d-spacing gives a vector of unit length, expressed on the reciprocal
    // axes; uu holds the same direction on the direct axes.
    for (size_t i = 0; i < 3; ++i) hh[i] = d * r.q[i];
    for (int32_t i = 1; i <= 3; ++i)
      for (int32_t c = 1; c <= 3; ++c) uu[static_cast<size_t>(i - 1)] += cell.GR(i, c) * hh[static_cast<size_t>(c - 1)];
    std::array<double, 6> perp{};
    for (int32_t part = 0; part < 2; ++part) {  // real, then imaginary
      std::array<double, 3> m{};
      // Odd indices of Mhv_Value are real parts and even ones imaginary: part 0 reads 1, 3, 5 and
      // part 1 reads 2, 4, 6.
      for (int32_t i = 0; i < 3; ++i) m[static_cast<size_t>(i)] = Mhv_Value(2 * i + 1 + part, j, pattern);
      double s = 0;
      // The interaction vector is the structure factor minus its component along the scattering
      // vector. The components refer to unit vectors along the cell axes, hence the division by
      // the lengths here and the multiplication below. For a cubic cell of 4, q = (1, 0, 0) and m
      // = (2, 3, 0), s is 2 and the result is (0, 3, 0).
      for (size_t i = 0; i < 3; ++i) s += hh[i] * m[i] / cell.Lengths(static_cast<int32_t>(i) + 1);
      for (size_t i = 0; i < 3; ++i)
        perp[3 * static_cast<size_t>(part) + i] = m[i] - cell.Lengths(static_cast<int32_t>(i) + 1) * s * uu[i];
    }
    // The six parts are regrouped as three real and then three imaginary values to match the
    // column titles.
    rt::write(u, "(4I4,2X,3F9.4,6F12.5,2X,6F12.5,2X,F12.5)", r.h, r.k, r.l, r.n, r.q[0], r.q[1], r.q[2],
              Mhv_Value(1, j, pattern), Mhv_Value(3, j, pattern), Mhv_Value(5, j, pattern), Mhv_Value(2, j, pattern),
              Mhv_Value(4, j, pattern), Mhv_Value(6, j, pattern), perp[0], perp[1], perp[2], perp[3], perp[4], perp[5],
              d);
  }
  rt::close(u);
}

bool Excluded(int32_t pattern, float position) {
  const PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  // The limits themselves count as excluded, both for the pattern range and for the regions. At
  // most 30 regions are looked at.
  if (position >= s.Thmax(pattern) || position <= s.Thmin(pattern)) return true;
  for (int32_t e = 1; e <= std::min(s.Nex(pattern), 30); ++e)
    if (position >= s.LowT(e, pattern) && position <= s.HighT(e, pattern)) return true;
  return false;
}

void Reflection_List(int32_t pattern, int32_t reflections, int32_t phase) {
  const auto& R = REFLECTION_ARRAYS;
  std::vector<int32_t> list;
  // Reflections with FF below 0.001 are dropped. Every value kept is therefore positive, so the
  // division by f1 + f2 in the merging test cannot be by zero.
  for (int32_t j = 1; j <= reflections; ++j)
    if (Of_Phase(j, pattern, phase) && R.FF(j, pattern) >= 0.001f) list.push_back(j);
  // Groups of nearly equal position, each ordered by decreasing FF.
  for (size_t g = 0; g < list.size();) {
    // Positions are compared with the first member of the group, not with the previous one, so a
    // group cannot drift beyond 0.001 from its start. The sort brings similar FF values next to
    // each other, which the merging below relies on because it compares neighbours alone.
    size_t e = g + 1;
    while (e < list.size() && std::fabs(R.REFS(list[e], 2, pattern) - R.REFS(list[g], 2, pattern)) <= 0.001f) ++e;
    // The sort is stable, so reflections with equal FF keep their original order.
    std::stable_sort(list.begin() + static_cast<std::ptrdiff_t>(g), list.begin() + static_cast<std::ptrdiff_t>(e),
                     [&](int32_t a, int32_t b) { return R.FF(a, pattern) > R.FF(b, pattern); });
    g = e;
  }
  struct Line {
    // One printed line, which may stand for several merged reflections: obs and calc are sums, and
    // last is the reflection that supplies the indices, position and d-spacing.
    int32_t last = 0, mult = 0;
    double obs = 0, calc = 0;
  };
  std::vector<Line> lines;
  Line cur;
  int32_t merged = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    const int32_t j = list[i];
    cur.obs += R.BSFA(j, pattern);
    cur.calc += R.FF(j, pattern);
    ++merged;
    bool merge_next = false;
    if (i + 1 < list.size()) {
      const int32_t nx = list[i + 1];
      const double f1 = R.FF(j, pattern), f2 = R.FF(nx, pattern);
      // Neighbours merge when their positions differ by less than 0.001 and their FF by less than
      // 0.1 percent of the mean. FF of 100 and 100.05 differ by about 0.05 percent and merge; 100
      // and 100.2 do not.
      merge_next = R.REFS(nx, 2, pattern) - R.REFS(j, 2, pattern) < 0.001f &&
                   std::fabs(f1 - f2) * 200.0 / (f1 + f2) < 0.1;
    }
    if (merge_next) continue;
    cur.last = j;
    // The multiplicity of the last reflection is multiplied by the number merged: two reflections
    // of multiplicity 4 give 8.
    cur.mult = merged * R.MLT(j, pattern);
    lines.push_back(cur);
    cur = Line{};
    merged = 0;
  }
  const float zero = PATTERN_SETTINGS.PATTERN_PARAMS(1, pattern);
  double num = 0, den = 0;
  std::vector<bool> excluded;
  for (const Line& l : lines) {
    // The first pattern parameter is added to the position before the test. Excluded lines stay
    // out of both sums but are still printed, and the flags are kept in step with lines by index.
    const bool x = Excluded(pattern, R.REFS(l.last, 2, pattern) + zero);
    excluded.push_back(x);
    if (x) continue;
    num += std::fabs(l.calc - l.obs);
    den += l.obs;
  }
  // If nothing is left in the sum, the divisor becomes 1 and RF2 comes out as 0 instead of being
  // undefined.
  if (den < 1.0e-20) den = 1.0;
  const double rf2 = 100.0 * num / den;
  // The flag is cleared first, so that the test after the call reports a failure of this opening
  // and not an earlier one.
  Engine_Error_State.flag = false;
  OPEN_JOB_FILES(10, pattern, phase);
  if (Engine_Error_State.flag) STOP_MESSAGE(Engine_Error_State.message, 1);
  const int32_t u = Reflection_Output_Unit;
  const PHASE_SETTINGS_Type& ph = PHASE_SETTINGS;
  rt::write(u, "(A,I3,1X,A)", "! Phase No.: ", phase, rt::fit(ph.PHASE_NAME(phase), 164));
  rt::write(u, "(2I8,F8.2,A,F6.2)", static_cast<int32_t>(lines.size()), PATTERN_SETTINGS.Numor(pattern),
            PATTERN_SETTINGS.TSample(pattern), " RF2 = Sum{|F2obs-F2cal|}/Sum{F2obs} = ", rf2);
  const int32_t nvk = ph.Nvk(phase);
  if (nvk != 0) {
    rt::write(u, "(A,I3,/,A)", " Number of propagation vectors:", nvk, "          Kx        Ky        Kz ");
    for (int32_t k = 1; k <= std::min(nvk, 24); ++k)
      rt::write(u, "(I3,2X,3F10.5)", k, ph.PVK(1, k, phase), ph.PVK(2, k, phase), ph.PVK(3, k, phase));
    rt::write_line(u, "   h   k   l   n  Mult      F2(obs)       F2(calc)      Qx     Qy      Qz     d-spacing");
  } else {
    rt::write_line(u, "   h   k   k  Mult       F2(obs)      F2(calc)     d-spacing");
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    const Row r = Row_Of(l.last, pattern, phase);
    // The blank text is as long as the message, 17 characters, so the rows keep one width.
    const std::string flag = excluded[i] ? "Excluded from RF2" : std::string(17, ' ');
    const float d = R.REFS(l.last, 4, pattern);
    if (nvk != 0)
      rt::write(u, "(4I4,I5,2F14.3,2X,3F8.4,F12.5,3X,A)", r.h, r.k, r.l, r.n, l.mult, l.obs, l.calc, r.q[0], r.q[1],
                r.q[2], d, flag);
    else
      rt::write(u, "(3I4,I5,2F14.3,F12.5,3X,A)", r.h, r.k, r.l, l.mult, l.obs, l.calc, d, flag);
  }
  rt::close(u);
}

}  // namespace

// The two outputs are independent: the structure-factor file depends on SAVE_MAG_STRF, and the
// reflection list is left out for a Special_Group_Phase. A phase may therefore get both, one or
// neither.
void WRITE_MSTF(int32_t pattern, int32_t reflections, int32_t phase) {
  if (PHASE_SETTINGS.SAVE_MAG_STRF(phase)) Structure_Factor_File(pattern, reflections, phase);
  if (!PHASE_SETTINGS.Special_Group_Phase(phase)) Reflection_List(pattern, reflections, phase);
}

}  // namespace brovenix
