// Data reduction of reflections: the weighted means of equivalent
// reflections, the internal R-factors, the listing "<code>.mrg", the
// rewritten Fourier file and the merged integrated-intensity file.
#include "engine/integrated/reflection_merging.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "crystlib/atoms/zorl_reflections.h"
#include "crystlib/math/zorl_angle_constants.h"
#include "engine/integrated/integrated_intensities.h"
#include "engine/integrated/integrated_reflection_files.h"
#include "engine/profiles/cw_pattern_profile.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/phase_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

PHASE_SETTINGS_Type& PS() { return PHASE_SETTINGS; }
auto& RA = REFLECTION_ARRAYS;

constexpr double Degrees_Per_Cycle = 360.0;
using zorl::Degrees_Per_Radian;

// An angle in degrees brought to (-180, 180].
double Principal_Degrees(double a) {
  // fmod keeps the sign of its argument and leaves a remainder strictly between -360 and 360, so
  // one correction is enough: 350 becomes -10, and -540 leaves -180, which becomes 180. The second
  // test includes equality because -180 lies outside the interval.
  double r = std::fmod(a, 360.0);
  if (r > 180.0) r -= 360.0;
  if (r <= -180.0) r += 360.0;
  return r;
}

// The means and statistics of sets already formed: each lists its members
// among the observations and, on Fourier lines, their phases carried.
Merge_Result Reduce_Sets(const std::vector<Merge_Observation>& obs, std::vector<Merged_Reflection> sets) {
  Merge_Result out;
  Merge_Statistics& st = out.statistics;
  // Counts only the observations handed in; lines that MERGE_REFLECTIONS_K copies unmerged are not
  // among them.
  st.read = static_cast<int32_t>(obs.size());
  double dev = 0.0, total = 0.0, wdev2 = 0.0, wtotal2 = 0.0, sigma_sum = 0.0;
  for (Merged_Reflection& m : sets) {
    bool weighted = false;
    // One positive sigma makes the whole set weighted, so the choice is made over all members
    // before any weight is taken.
    for (size_t i : m.members) weighted = weighted || obs[i].sigma > 0.0f;
    // without sigmas in the whole set, a plain mean
    const auto weight = [weighted](const Merge_Observation& o) {
      // With sigmas 2 and 0 the weights are 0.25 and 0, and the mean is the first value alone;
      // with sigmas 0 and 0 both weights are 1. The square is formed in double precision.
      return !weighted ? 1.0 : o.sigma > 0.0f ? 1.0 / (double{o.sigma} * o.sigma) : 0.0;
    };
    // Values 100 and 110 with sigmas 2 and 4 have weights 0.25 and 0.0625: sw is 0.3125, swv
    // 31.875, the mean 102 and its sigma 1/sqrt(0.3125) = 1.789.
    double sw = 0.0, swv = 0.0, sc = 0.0, ss = 0.0;
    for (size_t j = 0; j < m.members.size(); ++j) {
      const Merge_Observation& o = obs[m.members[j]];
      const double w = weight(o);
      sw += w;
      swv += w * o.value;
      // Sets from Merge_Equivalent_Scattering_Vectors carry no phases; the zero used here only
      // keeps the sums defined, and their phase is set to 0 below.
      const double p = m.member_phase.empty() ? 0.0 : m.member_phase[j] / Degrees_Per_Radian;
      // Directions are summed instead of angles because angles wrap: 170 and -170 with equal
      // weights point to 180, whereas their arithmetic mean would be 0.
      sc += w * std::cos(p);
      ss += w * std::sin(p);
    }
    m.value = sw > 0.0 ? swv / sw : 0.0;
    // A plain mean has no error estimate, so its sigma is 0, the same value that marks a missing
    // sigma in the input.
    m.sigma = weighted && sw > 0.0 ? 1.0 / std::sqrt(sw) : 0.0;
    m.phase = m.member_phase.empty() || (sc == 0.0 && ss == 0.0)
                  ? 0.0
                  : Principal_Degrees(std::atan2(ss, sc) * Degrees_Per_Radian);
    // Added before sets of one member are skipped, so the average sigma covers every unique
    // reflection; a set averaged plainly adds 0.
    sigma_sum += m.sigma;
    if (m.members.size() < 2) continue;
    ++st.sets;
    st.equivalent += static_cast<int32_t>(m.members.size());
    for (size_t i : m.members) {
      const Merge_Observation& o = obs[i];
      const double w = weight(o);
      // In the example of 100 and 110 with mean 102, the deviations -2 and 8 give dev 10 over
      // total 210, so rint is 0.0476; wdev2 is 5 and wtotal2 3256.25, so rw is 0.0392.
      const double d = o.value - m.value;
      dev += std::fabs(d);
      total += o.value;
      wdev2 += w * d * d;
      wtotal2 += w * double{o.value} * o.value;
    }
  }
  st.independent = static_cast<int32_t>(sets.size());
  // Values enter the total with their sign, so it can be zero or negative; the ratio is then
  // reported as 0.
  st.rint = total > 0.0 ? dev / total : 0.0;
  st.rw = wtotal2 > 0.0 ? std::sqrt(wdev2 / wtotal2) : 0.0;
  st.mean_sigma = sets.empty() ? 0.0 : sigma_sum / static_cast<double>(sets.size());
  // The move comes last because the counts above still need sets.size().
  out.unique = std::move(sets);
  return out;
}

zorl::IntVec3 Int_Vector(const std::array<int32_t, 3>& h) {
  zorl::IntVec3 v{};
  // The library's vectors are indexed from 1, the arrays of this program from 0.
  for (int i = 0; i < 3; ++i) v(i + 1) = h[static_cast<size_t>(i)];
  return v;
}

std::string Trimmed_Code() { return rt::trim(JOB_NAMES.CODFIL); }

// Opens the listing: replaced by the first merge of the run, appended after.
int Open_Merge_Listing() {
  const int unit = rt::free_unit(40);
  const std::string name = Trimmed_Code() + ".mrg";
  const bool first = !Merge_Listing_State.started;
  rt::Open how{.file = name, .status = first ? rt::Status::Replace : rt::Status::Unknown,
               .position = first ? rt::Position::AsIs : rt::Position::Append, .action = rt::Action::Write};
  // A missing unit is turned into an error code so that both failures pass through the one test
  // below; the message tells them apart by the sign of unit.
  const int ios = unit < 0 ? rt::kIoBadUnit : rt::open_ios(unit, how);
  if (ios != 0)
    STOP_MESSAGE(" => The data-reduction listing " + name + " cannot be opened: " +
                     (unit < 0 ? std::string("no free unit") : Io_Reason(ios)),
                 1);
  // Set only after the open has been checked; later openings append until Merge_Listing_State is
  // reset. The caller closes the returned unit.
  Merge_Listing_State.started = true;
  return unit;
}

void Write_Phase_Head(int u, const std::string& what, int32_t phase) {
  const zorl::SPACE_GROUP_TYPE& g = PS().PHASE_SPG(phase);
  const zorl::CELL_TYPE& c = PS().PHASE_CELL(phase);
  rt::write_line(u, " ");
  rt::write_line(u, " => Data reduction of " + what);
  rt::write(u, "(A,I3,2A)", " => Phase:", phase, std::string("  "), rt::trim(PS().PHASE_NAME(phase)));
  rt::write(u, "(4A)", " => Space group: ", rt::trim(g.HM_Symbol), std::string("   Laue class: "), rt::trim(g.Laue_Class));
  rt::write(u, "(A,6F10.4)", " => Cell:", c.Lengths(1), c.Lengths(2), c.Lengths(3), c.Angles(1), c.Angles(2), c.Angles(3));
  rt::write_line(u, " => Equivalents under the Laue class, Friedel pairs merged; weights 1/sigma^2");
}

// The detailed treatment of the sets of more than one member, the unique
// reflections and the statistics: with_ivk, intensities of a magnetic phase
// with their vector numbers; otherwise Fourier amplitudes with phases.
void Write_Merge_Listing(int u, const std::vector<Merge_Observation>& obs, const Merge_Result& m, bool with_ivk,
                         const std::string& value_name) {
  rt::write_line(u, " ");
  rt::write_line(u, " => Equivalent reflections (sets of more than one member)");
  const std::string head = with_ivk ? "    h   k   l ivk" : "    h   k   l";
  const std::string deviation = "  (" + value_name + "-<" + value_name + ">)/sig =";
  for (const Merged_Reflection& r : m.unique) {
    if (r.members.size() < 2) continue;
    rt::write_line(u, " ");
    // The array r.h fills three of the I4 fields and the vector number the fourth, which is why
    // the two formats differ in their repeat count.
    if (with_ivk)
      rt::write(u, "(A,4I4,A,F14.4,A,F12.4,A,I4)", " -> Unique", r.h, r.ivk, std::string("  <" + value_name + "> ="), r.value,
                std::string("  sigma ="), r.sigma, std::string("  members:"), static_cast<int32_t>(r.members.size()));
    else
      rt::write(u, "(A,3I4,A,F14.4,A,F12.4,A,I4)", " -> Unique", r.h, std::string("  <" + value_name + "> ="), r.value,
                std::string("  sigma ="), r.sigma, std::string("  members:"), static_cast<int32_t>(r.members.size()));
    for (size_t j = 0; j < r.members.size(); ++j) {
      const Merge_Observation& o = obs[r.members[j]];
      // The deviation is scaled by the member's own sigma, not by that of the mean. A member
      // without a positive sigma is listed with 0, whatever its distance from the mean. Without
      // vector numbers the line also reads member_phase[j], so that form needs sets with one
      // carried phase for each member.
      const double ds = o.sigma > 0.0f ? (o.value - r.value) / o.sigma : 0.0;
      if (with_ivk)
        rt::write(u, "(A,4I4,2F14.4,A,F10.3)", "      ", o.h, o.ivk, o.value, o.sigma, deviation, ds);
      else
        rt::write(u, "(A,3I4,2F14.4,A,F10.3,A,F10.3)", "      ", o.h, o.value, o.sigma, deviation, ds,
                  std::string("  phase at unique ="), r.member_phase[j]);
    }
  }
  rt::write_line(u, " ");
  rt::write_line(u, " => Unique reflections");
  rt::write_line(u, head + "        " + value_name + "         sigma" + (with_ivk ? "" : "         phase") + "  members");
  for (const Merged_Reflection& r : m.unique) {
    const auto members = static_cast<int32_t>(r.members.size());
    if (with_ivk)
      rt::write(u, "(1X,4I4,2F14.4,I9)", r.h, r.ivk, r.value, r.sigma, members);
    else
      rt::write(u, "(1X,3I4,3F14.4,I9)", r.h, r.value, r.sigma, r.phase, members);
  }
  const Merge_Statistics& s = m.statistics;
  rt::write_line(u, " ");
  rt::write(u, "(A,I8)", " => Number of reflections read       :", s.read);
  rt::write(u, "(A,I8)", " => Number of independent reflections:", s.independent);
  rt::write(u, "(A,I8,A,I8,A)", " => Number of equivalent reflections :", s.equivalent, std::string("  (in"), s.sets,
            std::string(" sets)"));
  const std::string& x = value_name;
  rt::write(u, "(A,F10.4)", " => Rint (%)  = 100 sum|" + x + "-<" + x + ">| / sum " + x + "          :", s.rint * 100.0);
  rt::write(u, "(A,F10.4)", " => Rwint (%) = 100 sqrt(sum w(" + x + "-<" + x + ">)^2 / sum w " + x + "^2):", s.rw * 100.0);
  rt::write(u, "(A,F14.4)", " => Average sigma of the unique reflections:", s.mean_sigma);
}

// k of vector number v (negative: -k); v 0 or beyond the list: 0.
std::array<float, 3> K_Of(const std::vector<std::array<float, 3>>& vectors, int32_t v) {
  // Vector numbers count from 1 and the sign only selects k or -k: with k_2 = (0.5, 0, 0), number
  // -2 gives (-0.5, 0, 0).
  const size_t a = static_cast<size_t>(std::abs(v));
  if (v == 0 || a > vectors.size()) return {0.0f, 0.0f, 0.0f};
  std::array<float, 3> k = vectors[a - 1];
  if (v < 0)
    for (float& c : k) c = -c;
  return k;
}

}  // namespace

Merge_Result Merge_Equivalent_Reflections(const std::vector<Merge_Observation>& obs, const zorl::SPACE_GROUP_TYPE& group) {
  std::vector<Merged_Reflection> sets;
  // Maps a representative to its position in sets. A position stays valid when the vector grows
  // and moves its elements, which a pointer would not.
  std::map<std::array<int32_t, 3>, size_t> where;
  for (size_t i = 0; i < obs.size(); ++i) {
    const Merge_Observation& o = obs[i];
    const zorl::HKL_REPRESENTATIVE_TYPE r = zorl::Hkl_Representative(Int_Vector(o.h), group, true);
    const std::array<int32_t, 3> key{r.H(1), r.H(2), r.H(3)};
    // the phase at the representative: phi(h R) = phi(h) - 360 h.t, negated for a Friedel mate
    double ht = 0.0;
    // Operator number 0 has no translation to look up; ht stays 0 and only the sign can change the
    // phase.
    if (r.Op != 0)
      for (int j = 1; j <= 3; ++j) ht += static_cast<double>(o.h[static_cast<size_t>(j - 1)]) * group.Ops(r.Op).Translation(j);
    // For h = (1, 0, 0), a translation of 1/2 along the first axis and a phase of 30, the shift is
    // 180: the result is -150 with Sign 1 and 150 with Sign -1.
    const double phase = Principal_Degrees(r.Sign * (o.phase - Degrees_Per_Cycle * ht));
    // The size before the push is the position the new set will take, so an added key must be
    // followed by exactly one push_back. An existing key keeps its position. Sets thus stand in
    // the order of their first members.
    auto [at, added] = where.try_emplace(key, sets.size());
    if (added) {
      Merged_Reflection m;
      // The set takes the indices of the representative, which need not occur among the
      // reflections read; code, y and q come from the first member.
      m.h = key;
      m.code = o.code;
      m.y = o.y, m.q = o.q;
      sets.push_back(m);
    }
    sets[at->second].members.push_back(i);
    // Kept in step with members: Reduce_Sets and the listing use the same j for both.
    sets[at->second].member_phase.push_back(phase);
  }
  return Reduce_Sets(obs, std::move(sets));
}

Merge_Result Merge_Equivalent_Scattering_Vectors(const std::vector<Merge_Observation>& obs,
                                                 const zorl::SPACE_GROUP_TYPE& group,
                                                 const std::vector<std::array<float, 3>>& vectors) {
  // equivalent vectors agree to float rounding; the key grid of 1.0E-3 lies
  // far above that and far below the spacing of distinct reflections
  constexpr double Key_Grid = 1.0e3;
  std::vector<Merged_Reflection> sets;
  std::map<std::array<int64_t, 4>, size_t> where;
  for (size_t i = 0; i < obs.size(); ++i) {
    const Merge_Observation& o = obs[i];
    const std::array<float, 3> k = K_Of(vectors, o.ivk);
    zorl::RealVec3 H{};
    for (int j = 0; j < 3; ++j)
      H(j + 1) = static_cast<float>(o.h[static_cast<size_t>(j)]) + k[static_cast<size_t>(j)];
    const zorl::RealVec3 r = zorl::Hkl_Representative(H, group, true);
    // A representative (0.5, 0, 1.3333) gives 500, 0, 1333, which makes rounded floats comparable
    // exactly. The domain code is the fourth part of the key, so equal vectors of different
    // domains stay apart.
    const std::array<int64_t, 4> key{std::llround(r(1) * Key_Grid), std::llround(r(2) * Key_Grid),
                                     std::llround(r(3) * Key_Grid), o.code};
    auto [at, added] = where.try_emplace(key, sets.size());
    if (added) {
      Merged_Reflection m;
      // The representative here is the sum h + k and generally not integral, so the set is named
      // by the h and vector number of its first member, which the output file can hold.
      m.h = o.h;
      m.ivk = o.ivk;
      m.code = o.code;
      m.y = o.y, m.q = o.q;
      sets.push_back(m);
    }
    sets[at->second].members.push_back(i);
  }
  return Reduce_Sets(obs, std::move(sets));
}

std::string Fourier_Field(float value) {
  // A field too narrow for its number is filled with asterisks. Six decimals and the point leave
  // seven columns for sign and digits: 1234567 fits F14.6, 12345678 does not and takes ES14.6. The
  // width stays 14 either way.
  return rt::write_string("(F14.6)", value).find('*') == std::string::npos ? "F14.6" : "ES14.6";
}

void MERGE_REFLECTIONS(int32_t unit, int32_t phase) {
  // The name is fetched while the unit is still open, since the file is rewritten by name after
  // the unit is closed.
  const std::string name = rt::unit_file(unit);
  // The unit is still open from the writing of its lines; they are flushed and the unit rewound
  // before reading starts.
  rt::flush(unit);
  rt::rewind(unit);
  std::vector<Merge_Observation> obs;
  std::string line;
  for (int32_t number = 1;; ++number) {
    const int ios = rt::read_line(unit, line);
    // A negative status ends the reading normally, a positive one is an error. Blank lines are
    // skipped but still counted, so a reported number matches the line in the file.
    if (ios < 0) break;
    if (ios > 0) STOP_MESSAGE(" => Error reading line " + std::to_string(number) + " of the Fourier file " + name, 1);
    if (rt::len_trim(line) == 0) continue;
    Merge_Observation o;
    const bool read = rt::read_ios(line, "(3I4,5F14.6)", o.h[0], o.h[1], o.h[2], o.fcal, o.phase, o.value, o.sigma, o.stl) == 0;
    // A single NaN or infinity would spread through the sums to the mean of its set and to the
    // R-factors, so it is treated like a line that cannot be read.
    if (!read || !std::isfinite(o.fcal) || !std::isfinite(o.phase) || !std::isfinite(o.value) || !std::isfinite(o.sigma) ||
        !std::isfinite(o.stl))
      STOP_MESSAGE(" => Unreadable line " + std::to_string(number) + " of the Fourier file " + name + ": " + rt::trim(line), 1);
    obs.push_back(o);
  }
  // Closed before the file of the same name is replaced below.
  rt::close(unit);
  const Merge_Result m = Merge_Equivalent_Reflections(obs, PS().PHASE_SPG(phase));
  const int u = Open_Merge_Listing();
  Write_Phase_Head(u, "the reflections of the Fourier file " + name, phase);
  Write_Merge_Listing(u, obs, m, false, "F");
  rt::close(u);
  // the file is replaced whole: a failed write leaves the lines as written
  Write_Job_File_Whole(name, [&](int w) {
    for (const Merged_Reflection& r : m.unique)
      rt::write(w, "(3I4," + Fourier_Field(r.value) + "," + Fourier_Field(r.sigma) + "," + Fourier_Field(r.phase) + ")",
                r.h, r.value, r.sigma, r.phase);
  });
  WRITE_MESSAGE(" => Fourier file " + name + " merged: " + std::to_string(m.statistics.independent) +
                " unique reflections (listing " + Trimmed_Code() + ".mrg)");
}

void MERGE_REFLECTIONS_K(int32_t pattern, int32_t phase, int32_t& result) {
  result = 0;
  const int32_t n = pattern, f = phase;
  // (the callers' magnetic phases, Jbt 1 and 5, are never superspace
  // phases: IHKL holds the vector number)
  std::vector<std::array<float, 3>> vectors;
  // Vector v lands at position v - 1, as K_Of expects. The count is held to 0 to 24, and a number
  // beyond the list is treated as k = 0.
  for (int32_t v = 1; v <= std::clamp(PS().Nvk(f), 0, 24); ++v) vectors.push_back({PS().PVK(1, v, f), PS().PVK(2, v, f), PS().PVK(3, v, f)});
  // file order: from the top of the block down; an overlap group (members
  // with negative values, closed by the next line) and unused lines stay
  // as they are
  const Integrated_Block b = Integrated_Block_Of(n, f);
  std::vector<Merge_Observation> merged_obs;
  std::vector<std::pair<bool, size_t>> order;  // (copied, index) in file order
  std::vector<Int_File_Row> copied;
  bool in_overlap = false;
  for (int32_t r = b.last; r >= b.first; --r) {
    int32_t p = 0, c = 0;
    std::array<int32_t, 3> h{};
    Decode_IREFS(RA.IREFS(r, n), p, c, h[0], h[1], h[2]);
    const float g = RA.FOBS(r, n);
    // The state left by the previous line is used before it is updated, so the closing line
    // belongs to its group: of the values -1, -1, 50, 20 the first three are copied and only 20
    // can be merged.
    const bool overlap = g < 0.0f || in_overlap;
    in_overlap = g < 0.0f;
    if (overlap || RA.ICOD(r, n) == 0) {
      order.push_back({true, copied.size()});
      // an unused line seen through its lambda/2 harmonic was read with the
      // harmonic's code negated: it is written so again
      int32_t code = RA.ICOD(r, n);
      // IWW is consulted only where it is allocated and covers this row and pattern. Code 0 with a
      // harmonic code of 1 is written as -1; with a harmonic code of 0 it stays 0.
      if (const auto& iww = POINT_ARRAYS.IWW; code == 0 && iww.allocated() && r <= iww.size(1) && n <= iww.size(2))
        code = -iww(r, n);
      copied.push_back({h, RA.IHKL(r, n), g, RA.SIGM(r, n), code, RA.CORR(r, n), RA.GAM(r, n)});
      continue;
    }
    Merge_Observation o;
    o.h = h;
    o.ivk = RA.IHKL(r, n);
    o.code = RA.ICOD(r, n);
    o.value = g;
    o.sigma = RA.SIGM(r, n);
    o.stl = RA.REFS(r, 4, n);
    o.y = RA.CORR(r, n);
    o.q = RA.GAM(r, n);
    // The index is taken before the push, so it is the position the observation is about to get;
    // the copied lines above do the same with their own list.
    order.push_back({false, merged_obs.size()});
    merged_obs.push_back(o);
  }
  const Merge_Result m = Merge_Equivalent_Scattering_Vectors(merged_obs, PS().PHASE_SPG(f), vectors);
  // rows in the order of the first member of each unique reflection, the
  // copied lines where they stood
  std::vector<size_t> first_of(merged_obs.size(), SIZE_MAX);
  // Each set has at least one member, and members were added in file order, so front() is the
  // earliest.
  for (size_t u = 0; u < m.unique.size(); ++u) first_of[m.unique[u].members.front()] = u;
  std::vector<Int_File_Row> rows;
  for (const auto& [is_copy, index] : order) {
    if (is_copy) {
      rows.push_back(copied[index]);
      continue;
    }
    // Later members write no row of their own. If observations 0 and 2 of three are equivalent,
    // first_of holds 0, 1 and SIZE_MAX, and two rows result.
    if (first_of[index] == SIZE_MAX) continue;
    const Merged_Reflection& u = m.unique[first_of[index]];
    rows.push_back({u.h, u.ivk, static_cast<float>(u.value), static_cast<float>(u.sigma), u.code, u.y, u.q});
  }
  const std::string name = Trimmed_Code() + "_ph" + std::to_string(f) + "_pat" + std::to_string(n) + "_merged.int";
  // the values are F^2 with sigma(F^2) whichever way the file gave them
  const int32_t itypdata = PS().itypd(f, n) == 1 ? 0 : PS().itypd(f, n);
  // The rows are checked before the file is written and before the listing is opened.
  Refuse_Int_File_Rows_Not_Finite(rows, name);
  Write_Job_File_Whole(name, [&](int w) { Write_Int_File_Lines(w, f, n, itypdata, rows); });
  const int u = Open_Merge_Listing();
  Write_Phase_Head(u, "the integrated intensities of pattern " + std::to_string(n) + " (file " + name + ")", f);
  Write_Merge_Listing(u, merged_obs, m, true, "F2");
  // These lines take no part in the counts and R-factors above, so they are reported separately.
  if (!copied.empty())
    rt::write(u, "(A,I8)", " => Lines copied unmerged (unused or in overlap groups):", static_cast<int32_t>(copied.size()));
  rt::close(u);
  // Counts every row of the file, the copied lines as well as the unique reflections, and so can
  // exceed the number of independent reflections in the listing.
  result = static_cast<int32_t>(rows.size());
  WRITE_MESSAGE(" => Merged reflections of phase " + std::to_string(f) + " written to " + name);
}

}  // namespace brovenix
