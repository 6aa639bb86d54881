// Packed reflection codes, the Laue-symmetry reflection generator of powder
// patterns and the ordering of a pattern's reflection rows.
#include "engine/input/reflection_generation.h"

#include <algorithm>
#include <cctype>
#include <array>
#include <cmath>
#include <functional>
#include <numeric>
#include <vector>

#include "crystlib/atoms/zorl_reflections.h"
#include "crystlib/math/zorl_angle_constants.h"
#include "crystlib/math/zorl_math_general.h"
#include "engine/input/control_file_phase.h"
#include "engine/input/instrumental_resolution.h"
#include "engine/input/intensity_corrections.h"
#include "engine/profiles/microstructure_broadening.h"
#include "engine/profiles/tch_widths.h"
#include "engine/run/engine_error_state.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/structure_factors/superspace_phase_records.h"
#include "runtime/format.h"
#include "runtime/list_values.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int32_t Two_24 = 1 << 24, Two_27 = 1 << 27;
// Unit of the reflection input files.
constexpr int32_t Reflection_File_Unit = 15;

// Phase slots of the widths used by the generator.
constexpr int32_t Slot_U = 3, Slot_V = 4, Slot_W = 5, Slot_X = 15, Slot_Y = 16, Slot_Xi = 33, Slot_GauSiz = 34,
                  Slot_U2 = 43, Slot_S_L = 41, Slot_D_L = 42, Slot_Ur = 46;

// The rows of pattern n before phase p.
int32_t Rows_Before(int32_t n, int32_t p) {
  int32_t r = 0;
  for (int32_t q = 1; q < p; ++q) r += PHASE_PATTERN_PARAMETERS.NREF_PHASE(q, n);
  return r;
}

// Reorders rows first..last (column n) of a per-reflection array by perm
// (perm[k] = the old row that becomes row first + k).
template <class A>
void Permute_Rows(A& a, int32_t n, int32_t first, const std::vector<int32_t>& perm) {
  if (!a.allocated()) return;
  using T = std::remove_cvref_t<decltype(a(1, 1))>;
  std::vector<T> tmp(perm.size());
  for (size_t k = 0; k < perm.size(); ++k) tmp[k] = a(perm[k], n);
  for (size_t k = 0; k < perm.size(); ++k) a(first + static_cast<int32_t>(k), n) = tmp[k];
}

zorl::RealVec3 Real_Indices(const zorl::IntVec3& h) {
  return {static_cast<float>(h(1)), static_cast<float>(h(2)), static_cast<float>(h(3))};
}

// The time-of-flight constants of the pattern: refined value plus the
// resolution file's term.
struct Tof_Constants {
  float zero, zerot, dtt1t, dtt2t, x_cross, width;
};
Tof_Constants Tof_Constants_Of(int32_t n) {
  const PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  const auto v = [&](int32_t slot, int32_t irf) { return s.PATTERN_PARAMS(slot, n) + s.IRF_PARAMS(irf, n); };
  return {v(1, 18), v(4, 19), s.EFFECTIVE_DTT(4, n), s.EFFECTIVE_DTT(5, n), v(7, 20), v(8, 21)};
}

float Inverse(float x) { return x != 0.0f ? 1.0f / x : 0.0f; }

// Widths and exponential coefficients of a time-of-flight row; returns the FWHM.
float Tof_Widths(int32_t n, int32_t p, int32_t row, float d, float strain, float size, float n_x,
                 const Tof_Constants& tof) {
  (void)tof;
  const PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  REFLECTION_ARRAYS_Type& r = REFLECTION_ARRAYS;
  const auto term = [&](int32_t slot, int32_t irf) {
    return PHASE_PATTERN_PARAMETERS.PHASE_PAR(p, slot, n) + (irf > 0 ? s.IRF_PARAMS(irf, n) : 0.0f);
  };
  const float xi = term(Slot_Xi, 0), d2 = d * d;
  const float s2 = ((term(3, 1) + term(Slot_GauSiz, 0)) * d2 + term(4, 2) + (1 - xi) * (1 - xi) * strain) * d2 +
                   term(5, 3) + r.GGI(row, n);
  const float hg = s2 > 0.0f ? std::sqrt(5.5451775f * s2) : 0.0f;
  const float hl = (term(46, 5) + size) * d2 + term(48, 7) +
                   (std::sqrt(std::max(strain, 0.0f)) * xi + term(47, 6) + term(49, 0)) * d;
  float h = 0, eta = 0;
  TCH_PV(hg, hl, h, eta);
  r.HALFG(row, n) = s2;
  r.HALFL(row, n) = hl;
  r.GAM(row, n) = eta;
  const float a0 = term(14, 8), a1 = term(36, 9), b0 = term(35, 11), b1 = term(37, 12);
  switch (PHASE_PATTERN_PARAMETERS.Npr(p, n)) {
    case 7:
      r.REFS(row, 5, n) = r.REFS(row, 6, n) = 0.0f;
      break;
    case 9:
      r.REFS(row, 5, n) = a0 + r.ALFI(row, n) + a1 / d;
      r.REFS(row, 6, n) = b1 / (d2 * d2) + b0 + r.BETI(row, n);
      break;
    case 10:
      r.REFS(row, 5, n) = Inverse(n_x * (a0 + a1 * d) + (1 - n_x) * (term(60, 14) - term(62, 15) / d));
      r.REFS(row, 6, n) = Inverse(n_x * (b0 + b1 * d) + (1 - n_x) * (term(61, 16) - term(63, 17) / d));
      break;
    case 13:
      r.REFS(row, 5, n) = Inverse(a1 * s.PATTERN_PARAMS(9, n) * d + a0) + r.ALFI(row, n);
      r.REFS(row, 6, n) = r.BETI(row, n) + Inverse(b0);
      break;
    default:
      break;
  }
  return h;
}

// |Y - BK| of the pattern's point at abscissa x (0 without points).
float Net_Intensity_At(int32_t n, float x) {
  const PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  const auto& pa = POINT_ARRAYS;
  const int32_t npts = s.NPTS(n);
  if (npts < 1 || !pa.Y.allocated() || !pa.BK.allocated()) return 0.0f;
  int32_t i = 0;
  if (s.CONSTANT_STEP(n) == 1 && s.Step(n) > 0.0f) {
    i = zorl::int_part((x - s.Thmin(n)) / s.Step(n) + 1.5f);
  } else {
    i = zorl::Locate_In_Table(zorl::Vector_View<const float>(&pa.TXV(1, n), npts), npts, x);
  }
  i = std::clamp(i, 1, npts);
  return std::fabs(pa.Y(i, n) - pa.BK(i, n));
}

}  // namespace

bool Pack_Irefs(int32_t h, int32_t k, int32_t l, int32_t code, int32_t phase, int32_t& word) {
  const auto in_byte = [](int32_t v) { return v >= -128 && v <= 127; };
  if (!in_byte(h) || !in_byte(k) || !in_byte(l) || code < 0 || code > 7 || phase < 1 || phase > 16) return false;
  const int32_t p = phase <= 8 ? phase : phase - 8;
  const int32_t c = code * Two_24 + p * Two_27 + (h + 128) * 65536 + (k + 128) * 256 + (l + 128);
  word = phase <= 8 ? c : -c;
  return true;
}

void Unpack_Irefs(int32_t word, int32_t& h, int32_t& k, int32_t& l, int32_t& code, int32_t& phase) {
  const int32_t c = word < 0 ? -word : word;
  l = (c & 255) - 128;
  k = ((c >> 8) & 255) - 128;
  h = ((c >> 16) & 255) - 128;
  code = (c >> 24) & 7;
  phase = word >= 0 ? word / Two_27 : 8 - word / Two_27;
}

void SORT_REFLECTIONS(int32_t n, int32_t max_rows, int32_t phase_code) {
  REFLECTION_ARRAYS_Type& r = REFLECTION_ARRAYS;
  if (!r.REFS.allocated()) return;
  int32_t first = 1, count = 0;
  if (phase_code == 1000) {
    for (int32_t q = 1; q <= Max_Phases; ++q) count += PHASE_PATTERN_PARAMETERS.NREF_PHASE(q, n);
  } else if (phase_code >= 1 && phase_code <= Max_Phases) {
    first = Rows_Before(n, phase_code) + 1;
    count = PHASE_PATTERN_PARAMETERS.NREF_PHASE(phase_code, n);
  }
  const int32_t last = std::min<int32_t>({first + count - 1, max_rows, static_cast<int32_t>(r.REFS.ubound(1))});
  if (last <= first) return;
  std::vector<int32_t> perm(static_cast<size_t>(last - first + 1));
  std::iota(perm.begin(), perm.end(), first);
  std::stable_sort(perm.begin(), perm.end(), [&](int32_t a, int32_t b) { return r.REFS(a, 2, n) < r.REFS(b, 2, n); });
  Permute_Rows(r.SPEC_REF, n, first, perm);
  Permute_Rows(r.IREFS, n, first, perm);
  Permute_Rows(r.extraSXinfo, n, first, perm);
  Permute_Rows(r.MLT, n, first, perm);
  Permute_Rows(r.ICOD, n, first, perm);
  Permute_Rows(r.IHKL, n, first, perm);
  Permute_Rows(r.Code_ph, n, first, perm);
  for (auto* a : {&r.FF, &r.FHASEN, &r.HALFL, &r.HALFG, &r.GAM, &r.GGI, &r.CCI, &r.ALFI, &r.BETI, &r.SL_I, &r.DL_I,
                  &r.ASFA, &r.BSFA, &r.FOBS, &r.SIGM, &r.CORR})
    Permute_Rows(*a, n, first, perm);
  const size_t m = perm.size();
  std::vector<float> tmp(m);
  for (int32_t col = 1; col <= 6; ++col) {
    for (size_t k = 0; k < m; ++k) tmp[k] = r.REFS(perm[k], col, n);
    for (size_t k = 0; k < m; ++k) r.REFS(first + static_cast<int32_t>(k), col, n) = tmp[k];
  }
  if (r.Mhv.allocated()) {
    std::vector<double> t3(m * 3);
    for (size_t k = 0; k < m; ++k)
      for (int32_t j = 1; j <= 3; ++j) t3[k * 3 + static_cast<size_t>(j - 1)] = r.Mhv(j, perm[k], n);
    for (size_t k = 0; k < m; ++k)
      for (int32_t j = 1; j <= 3; ++j) r.Mhv(j, first + static_cast<int32_t>(k), n) = t3[k * 3 + static_cast<size_t>(j - 1)];
  }
}


namespace {

// The s and position window of phase p in pattern n and the constant of the
// profile-matching intensity estimate.
struct Generation_Window {
  float smin = 0, smax = 0, pmin = 0, pmax = 0, k_int = 0;
};

Generation_Window Window_Of(int32_t n, int32_t p) {
  const PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  const PHASE_SETTINGS_Type& ph = PHASE_SETTINGS;
  const auto par = [&](int32_t slot) { return PHASE_PATTERN_PARAMETERS.PHASE_PAR(p, slot, n); };
  const int32_t uni = s.Uni(n);
  const float x1 = s.Thmin(n), x2 = s.Thmax(n), l1 = s.Lambda1(n), l2 = s.Lambda2(n);
  const float dmin_u = ph.dlim(p, n) > 0.001f ? ph.dlim(p, n) : 0.0f;
  const float dtt1 = s.EFFECTIVE_DTT(1, n);
  Generation_Window w;
  if (uni == 0) {
    w.smin = std::max(std::sin(x1 * static_cast<float>(Pi) / 360.0f) / l1, 0.001f);
    const float th2 = x2 * static_cast<float>(Pi) / 360.0f;
    const float t = std::tan(th2 / 2.0f), c = std::cos(th2 / 2.0f);
    const float h2 = (par(Slot_U) * t + par(Slot_V)) * t + par(Slot_W) + par(Slot_GauSiz) / (c * c);
    float h = h2 < 1.0e-20f ? 1.0e-10f : std::sqrt(h2);
    if (PHASE_PATTERN_PARAMETERS.Npr(p, n) == 7) {
      float eta = 0;
      TCH_PV(h, par(Slot_X) * t + par(Slot_Y) / c, h, eta);
    }
    float margin = h * s.Wdt(n) * (ph.Nvk(p) != 0 ? 6.0f : 3.0f);
    if (l1 < 0.5f) margin *= 0.5f;
    if (l1 > 2.5f) margin *= 3.0f;
    w.smax = std::sin(std::min(th2 + margin * static_cast<float>(Pi) / 360.0f, 1.569051f)) / l1;
    w.pmin = x1;
    w.pmax = std::min(x2 + margin, 179.0f);
    if (l1 < l2) w.smin *= l1 / l2;
    if (l2 > 0.0f && l2 < l1) w.smax *= l1 / l2;
    if (dmin_u > 0.0f && 0.5f / dmin_u <= w.smax) w.smax = 0.5f / dmin_u;
    if (dmin_u > 0.0f) w.pmax = std::min(w.pmax, 2.0f * zorl::Asin_Deg(l1 / (2.0f * dmin_u)));
  } else if (uni == 1 && dtt1 > 0.0f) {
    float t1 = x1;
    if (s.Nex(n) >= 1 && s.LowT(1, n) <= x1 && x1 < s.HighT(1, n)) t1 = s.HighT(1, n);
    float dmin = t1 / dtt1;
    dmin -= dmin < 0.5f ? 0.05f : dmin < 0.6f ? 0.08f : dmin < 0.7f ? 0.1f : 0.15f;
    dmin = std::max(dmin, 0.1f);
    if (dmin_u > 0.0f && dmin_u >= dmin) dmin = dmin_u;
    w.smax = 0.5f / dmin;
    w.pmin = dtt1 * dmin;
    w.pmax = 2.0f * x2;
    if (dmin_u > 0.0f) w.pmin = std::max(w.pmin, dtt1 * dmin_u);
  } else if (uni == 2 && dtt1 > 0.0f && x1 > 0.0f) {
    float e2 = x2;
    const int32_t last = s.Nex(n);
    if (last >= 1 && s.LowT(last, n) < x2 && x2 < s.HighT(last, n)) e2 = s.LowT(last, n);
    w.smin = 0.5f / (dtt1 / x1);
    w.smax = 0.5f / (dtt1 / e2);
    if (dmin_u > 0.0f) w.smax = std::min(w.smax, 0.5f / dmin_u);
    w.pmin = x1;
    w.pmax = x2;
    if (dmin_u > 0.0f) w.pmax = std::min(w.pmax, dtt1 / dmin_u);
  }
  const int32_t npts = s.NPTS(n);
  const auto& txv = POINT_ARRAYS.TXV;
  const float step = npts > 1 && txv.allocated() ? (txv(npts, n) - txv(1, n)) / static_cast<float>(npts - 1) : 0.0f;
  const float volume = ph.PHASE_CELL(p).Volume;
  w.k_int = uni == 0 ? volume * 0.8772982f * step / (l1 * l1 * l1)
                     : dtt1 > 0.0f ? volume * 4.0f * static_cast<float>(Pi) * step / dtt1 : 0.0f;
  return w;
}

// One reflection to enter into the pattern's rows: its indices, the
// propagation vector it belongs to (0 none), multiplicity, sin(theta)/lambda
// and, when read from a file, the first two reals of its line.
struct Reflection_Entry {
  zorl::IntVec3 h{};
  int32_t ivk = 0, mult = 0;
  float s = 0;
  float value1 = 0, value2 = 0;
  // A superspace reflection: its (h, k, l) + sum of m_i k_i, and its
  // position in the phase's superspace list, which IHKL then holds.
  bool modulated = false;
  zorl::RealVec3 hr{};
  int32_t list_position = 0;
  // Its 3 + d superspace indices (d at most 3), which a special reflection
  // of the phase names.
  std::array<int32_t, 6> indices{};
  int32_t n_indices = 0;
};

// What the rows of one call share.
struct Row_Builder {
  int32_t n = 0, p = 0, max_rows = 0, start = 0, row = 0;
  bool reading = false;
  int32_t irf = 0;
  Generation_Window w;
  Tof_Constants tof{};
  Reciprocal_Metric g{};
  int32_t nwave = 1;

  Row_Builder(int32_t n_, int32_t p_, int32_t max_rows_, bool reading_) :
      n(n_), p(p_), max_rows(max_rows_), reading(reading_) {
    const PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
    irf = PHASE_PATTERN_PARAMETERS.Irf(p, n);
    w = Window_Of(n, p);
    tof = Tof_Constants_Of(n);
    const zorl::CELL_TYPE& cell = PHASE_SETTINGS.PHASE_CELL(p);
    g = {cell.GR(1, 1), cell.GR(2, 2), cell.GR(3, 3), 2 * cell.GR(2, 3), 2 * cell.GR(1, 3), 2 * cell.GR(1, 2)};
    const float l1 = s.Lambda1(n), l2 = s.Lambda2(n);
    nwave = s.Uni(n) != 0 || std::fabs(l2) < 0.001f || std::fabs(l2 - l1) < 1.0e-6f ? 1 : 2;
    start = row = Rows_Before(n, p);
    PHASE_PATTERN_PARAMETERS.NREF_PHASE(p, n) = 0;
  }

  // Marks a row that matches one of the special reflections of the phase in
  // the pattern; each owns five parameters after the phase's named slots.
  void Mark_Special(const Reflection_Entry& e) const {
    const Special_Reflection_Table_Type& t = Special_Reflection_Table;
    const int32_t nsp = PHASE_PATTERN_PARAMETERS.Nsp_Ref(p, n);
    if (nsp <= 0 || t.Index.empty() || p > t.Phases || n > t.Patterns) return;
    int32_t before = 0;
    for (int32_t q = 1; q < p; ++q) before += std::max(0, PHASE_PATTERN_PARAMETERS.Nsp_Ref(q, n));
    REFLECTION_ARRAYS_Type& r = REFLECTION_ARRAYS;
    for (int32_t k = 1; k <= std::min(nsp, t.Rows); ++k) {
      const int32_t* c = &t.Index[t.at(1, k, p, n)];
      if (e.modulated) {
        if (!std::equal(e.indices.begin(), e.indices.begin() + e.n_indices, c)) continue;
      } else if (c[0] != e.h(1) || c[1] != e.h(2) || c[2] != e.h(3) || c[3] != e.ivk) {
        continue;
      }
      r.SPEC_REF(row, n) = true;  // the last of duplicates wins
      r.ICOD(row, n) = PHASE_SETTINGS.Last_Named_Slot(p) + 5 * before + 5 * (k - 1) + 1;
    }
  }

  void Add(const Reflection_Entry& e);

  // The phase's row count; then its rows are ordered by position.
  void Close() {
    PHASE_PATTERN_PARAMETERS.NREF_PHASE(p, n) = row - start;
    SORT_REFLECTIONS(n, max_rows, p);
  }
};

void Row_Builder::Add(const Reflection_Entry& e) {
  const PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  PHASE_PATTERN_PARAMETERS_Type& P = PHASE_PATTERN_PARAMETERS;
  const PHASE_SETTINGS_Type& ph = PHASE_SETTINGS;
  REFLECTION_ARRAYS_Type& r = REFLECTION_ARRAYS;
  if (e.s > w.smax || e.s < w.smin) return;
  if (row > max_rows - 2) {
    if (rt::is_open(Listing_Unit)) rt::write(Listing_Unit, "(1X,I4,A)", max_rows, "  Too many reflections");
    WRITE_MESSAGE_VALUES(" Too many reflections", max_rows, 0.0f, 1);
    STOP_MESSAGE(" Too many reflections ", 1);
  }
  const auto par = [&](int32_t slot) { return P.PHASE_PAR(p, slot, n); };
  const int32_t uni = s.Uni(n), npr = P.Npr(p, n), jbt = ph.Jbt(p);
  const float l1 = s.Lambda1(n), l2 = s.Lambda2(n), dtt1 = s.EFFECTIVE_DTT(1, n);
  zorl::RealVec3 hr = e.modulated ? e.hr : Real_Indices(e.h);
  if (!e.modulated && e.ivk >= 1 && e.ivk <= 24)
    for (int32_t i = 1; i <= 3; ++i) hr(i) += ph.PVK(i, e.ivk, p);
  const std::array<float, 3> hkl{hr(1), hr(2), hr(3)};
  const float q = 4.0f * e.s * e.s, d = 0.5f / e.s;
  for (int32_t j = 1; j <= nwave; ++j) {
    float sin_t = 1, cos_t = 1, tan_t = 0, p0 = 0, sh = 0, n_x = 1;
    if (uni == 0) {
      const float lambda = j == 1 ? l1 : l2;
      const float s2t = e.s * e.s * lambda * lambda;
      if (!(s2t >= 1.0e-10f && s2t < 1.0f)) continue;
      sin_t = std::sqrt(s2t);
      cos_t = std::sqrt(1.0f - s2t);
      tan_t = sin_t / cos_t;
      PEAK_SHIFT(n, row + 1, j, hr(1), hr(2), hr(3), p, tan_t, sh, q, g);
      p0 = 2.0f * std::asin(sin_t) * zorl::Degrees_Per_Radian_F + sh;
    } else if (uni == 1) {
      PEAK_SHIFT(n, row + 1, j, hr(1), hr(2), hr(3), p, d, sh, q, g);
      if (npr == 10) {
        n_x = 0.5f * std::erfc(tof.width * (tof.x_cross - 1.0f / d));
        p0 = n_x * (tof.zero + dtt1 * d) + (1.0f - n_x) * (tof.zerot + tof.dtt1t * d - tof.dtt2t / d);
      } else {
        p0 = dtt1 * d;
      }
    } else {
      PEAK_SHIFT(n, row + 1, j, hr(1), hr(2), hr(3), p, 1.0f / d, sh, q, g);
      p0 = dtt1 / d;
    }
    const float position =
        uni == 1 ? (npr == 10 ? p0 + sh : p0 + tof.zero + s.EFFECTIVE_DTT(2, n) * d * d + sh) : p0;
    if (position < w.pmin || position > w.pmax) continue;
    ++row;
    int32_t word = 0;
    if (!Pack_Irefs(e.h(1), e.h(2), e.h(3), j, p, word)) {
      STOP_MESSAGE(" Reflection index beyond -128..127 in phase " + std::to_string(p) +
                       ": use a smaller range or cell", 1);
    }
    r.IREFS(row, n) = word;
    r.MLT(row, n) = e.mult;
    r.IHKL(row, n) = e.modulated ? e.list_position : e.ivk;
    float lp = 1.0f;
    REFL_CORRECTIONS(p, n, d, sin_t, cos_t, p0, lp, j);
    Mark_Special(e);
    r.GGI(row, n) = r.CCI(row, n) = r.ALFI(row, n) = r.BETI(row, n) = 0.0f;
    if (s.Res(n) != 0) IRF_WIDTHS(n, j, row, uni == 1 ? d : p0, tan_t * tan_t, tan_t, uni == 0 ? cos_t : 1.0f);
    float strain = 0, size = 0;
    STRAIN(n, row, hr(1), hr(2), hr(3), p, strain, q, g);
    SIZE_BROADENING(n, row, j, hr(1), hr(2), hr(3), p, size, q, g);
    float fwhm = 0;
    if (uni == 0) {
      const bool second = j == 2 && s.UVW_LAMBDA2_ON(n);
      const float U = par(second ? Slot_U2 : Slot_U), V = par(second ? Slot_U2 + 1 : Slot_V),
                  W = par(second ? Slot_U2 + 2 : Slot_W);
      const float c2 = cos_t * cos_t, t2 = tan_t * tan_t;
      if (npr == 7) {
        const float xi = par(Slot_Xi);
        const float hg2 = par(Slot_GauSiz) / c2 + r.GGI(row, n) + V * tan_t + W + ((1 - xi) * (1 - xi) * strain + U) * t2;
        const float hl = (par(Slot_Y) + size) / cos_t + par(Slot_X) * xi * tan_t * std::sqrt(std::max(strain, 0.0f)) +
                         r.CCI(row, n);
        const float hg = hg2 > 0.0f ? std::sqrt(hg2) : 0.0f;
        float eta = 0;
        TCH_PV(hg, hl, fwhm, eta);
        r.HALFL(row, n) = hl;
        r.HALFG(row, n) = hg;
        r.GAM(row, n) = eta;
      } else {
        float g2 = V * tan_t + W + par(Slot_GauSiz) / c2 + (strain + U) * t2 + r.GGI(row, n);
        if (npr == 11) {
          // The halves of a split peak as the cycle's reflection routine
          // gives them (the left one with S_L below 90 degrees, the right one
          // from Ur Vr Wr, with D_L above): the first cycle orders the
          // windows of the points from them before that routine has run, and
          // they stay for the run unless Ias asks for a new order each cycle.
          // Without the right half every window ended at its peak's centre,
          // so the refined values fitted peaks cut in half, and the next run,
          // ordering from its own start, began far from where this one ended.
          if (p0 <= 90.0f) g2 += par(Slot_S_L) / t2;
          float hr2 = par(Slot_GauSiz) / c2 + par(Slot_Ur + 2) + ((strain + par(Slot_Ur)) * tan_t + par(Slot_Ur + 1)) * tan_t;
          if (p0 > 90.0f) hr2 += par(Slot_D_L) / t2;
          r.HALFL(row, n) = hr2 >= 0.0f ? std::sqrt(hr2) : 1.0e-10f;
        }
        fwhm = g2 > 0.0f ? std::sqrt(g2) : 0.0f;
      }
    }
    if (uni == 1) fwhm = Tof_Widths(n, p, row, d, strain, size, n_x, tof);
    if (uni == 2) {
      // The energy-dispersive widths of the cycle's reflection routine,
      // HG^2 = U E^2 + V E + W with E = StE1/d: the windows of the first
      // cycle are ordered from them before that routine has run.
      const float xi = npr == 7 ? par(Slot_Xi) : 0.0f;
      const float hg2 = r.GGI(row, n) + par(Slot_W) + par(Slot_GauSiz) + par(Slot_V) * p0 +
                        (par(Slot_U) + (1 - xi) * (1 - xi) * strain) * p0 * p0;
      fwhm = hg2 > 0.0f ? std::sqrt(hg2) : 0.0f;
      if (npr == 7) {
        const float hl = (par(Slot_X) + xi * std::sqrt(std::fabs(strain))) * p0 + r.CCI(row, n) + size + par(Slot_Y);
        const float hg = fwhm;
        float eta = 0;
        TCH_PV(hg, hl, fwhm, eta);
        r.HALFL(row, n) = hl;
        r.HALFG(row, n) = hg;
        r.GAM(row, n) = eta;
      }
    }
    r.REFS(row, 1, n) = fwhm;
    r.REFS(row, 2, n) = p0;
    // the listing writer folds the multiplicity in once the list is written
    r.REFS(row, 3, n) = lp;
    r.REFS(row, 4, n) = d;
    const float r_j = j == 1 ? 1.0f : s.Ratio(n);
    if (reading && std::abs(irf) == 3) {
      // stored structure-factor parts that the structure factor adds
      r.ASFA(row, n) = e.value1;
      r.BSFA(row, n) = e.value2;
    }
    const bool read_values = reading && (std::abs(jbt) == 3 || (std::abs(jbt) == 2 && irf == 2));
    if (read_values) {
      if (jbt == -3 || (jbt == -2 && irf == 2)) r.FF(row, n) = e.value1 * e.value1;
      float unit_f2 = 1.0f;
      if (uni == 0) {
        PREF_ORIENT(n, j, row, p, q, e.s * e.s, hkl, g, sin_t * sin_t, unit_f2, false);
      } else if (uni == 1) {
        PREF_ORIENT_TOF(n, row, p, q, e.s * e.s, hkl, g, unit_f2, false);
      } else {
        PREF_ORIENT_ED(n, row, p, q, e.s * e.s, hkl, g, unit_f2, false);
      }
      const float corr = r.CORR(row, n);
      const float den = jbt == 3 ? lp * static_cast<float>(e.mult) * corr
                                 : lp * par(1) * static_cast<float>(e.mult) * corr;
      if ((jbt == 3 || (jbt == 2 && irf == 2)) && den != 0.0f) r.FF(row, n) = e.value1 * r_j / den;
    } else if (std::abs(jbt) == 2) {
      // profile matching starts from the observed net intensity at the peak
      const float qk = uni == 0 ? w.k_int * sin_t * sin_t * cos_t : w.k_int / (d * d * d * d);
      const float i0 = std::max(Net_Intensity_At(n, position) * fwhm / std::max(1.0f, qk), 0.001f);
      const float den = lp * par(1) * static_cast<float>(e.mult);
      r.FF(row, n) = den != 0.0f ? i0 * r_j / den : 0.0f;
    }
  }
}

// The number of the line of the reflections file last read (0 before the
// first), so that a refused line can be named.
int32_t Reflection_File_Line = 0;

// The real line of a reflections file (up to 132 characters), false at its end.
bool Read_File_Line(std::string& line) {
  if (rt::read_line(Reflection_File_Unit, line) != 0) return false;
  ++Reflection_File_Line;
  if (line.size() > 132) line.resize(132);
  return true;
}

// Ends the run on the line of the reflections file just read.
[[noreturn]] void Refuse_File_Line(const std::string& shown, const std::string& what, const std::string& line) {
  rt::close(Reflection_File_Unit);
  WRITE_MESSAGE(" => Line: " + rt::trim(line));
  STOP_MESSAGE("Error reading the file " + shown + ", line " + std::to_string(Reflection_File_Line) + ": " + what, 1);
  throw rt::Stop(Fatal_Stop_Status);  // not reached
}

// Ends the run on a reflections file that ends before the count of its
// header: the reflections it lacks would be missing without a word.
[[noreturn]] void Refuse_Short_File(const std::string& shown, int32_t announced, int32_t read) {
  rt::close(Reflection_File_Unit);
  STOP_MESSAGE("Error reading the file " + shown + ": it ends after " + std::to_string(read) + " of the " +
                   std::to_string(announced) + " reflections its header announces",
               1);
  throw rt::Stop(Fatal_Stop_Status);  // not reached
}


// 1/d^2 of h (plus propagation vector ivk of phase p when not 0) in the phase's cell.
float Squared_Reciprocal_Length(int32_t p, const std::array<float, 3>& hr) {
  const zorl::CELL_TYPE& cell = PHASE_SETTINGS.PHASE_CELL(p);
  float s2 = 0;
  for (int32_t a = 1; a <= 3; ++a)
    for (int32_t c = 1; c <= 3; ++c) s2 += cell.GR(a, c) * hr[static_cast<size_t>(a - 1)] * hr[static_cast<size_t>(c - 1)];
  return s2;
}

float Squared_Reciprocal_Length(int32_t p, const zorl::IntVec3& h, int32_t ivk) {
  std::array<float, 3> hr{static_cast<float>(h(1)), static_cast<float>(h(2)), static_cast<float>(h(3))};
  if (ivk >= 1 && ivk <= 24)
    for (int32_t k = 0; k < 3; ++k) hr[static_cast<size_t>(k)] += PHASE_SETTINGS.PVK(k + 1, ivk, p);
  return Squared_Reciprocal_Length(p, hr);
}

// Opens the reflection input of phase p in pattern n on its unit: the file the
// phase names, else the one the job's file search finds; a file that does not
// open stops the run. Returns the name to show in messages.
std::string Open_Reflection_File(int32_t n, int32_t p, const std::string& name) {
  rt::close(Reflection_File_Unit);
  Reflection_File_Line = 0;
  if (name.empty()) {
    Engine_Error_State.flag = false;
    OPEN_JOB_FILES(Open_Reflection_Input, n, p);
    if (Engine_Error_State.flag) STOP_MESSAGE(Engine_Error_State.message, 1);
    return rt::trim(rt::unit_file(Reflection_File_Unit));
  }
  rt::Open how;
  how.file = name;
  how.status = rt::Status::Old;
  how.action = rt::Action::Read;
  how.position = rt::Position::Rewind;
  if (rt::open_ios(Reflection_File_Unit, how) != 0) STOP_MESSAGE(" => Error opening the file " + name, 1);
  if (rt::is_open(Listing_Unit)) rt::write(Listing_Unit, "(2A)", " => Reflections file name: ", name);
  return name;
}

// Opens the reflections file of phase p for pattern n and reads its header:
// the title line or the phase's block, the number of reflections (returned)
// and, with propagation vectors, their count and lines.
int32_t Open_Reflection_File_Header(int32_t n, int32_t p, std::string& shown) {
  const PHASE_SETTINGS_Type& ph = PHASE_SETTINGS;
  const int32_t nvk = ph.Nvk(p);
  const std::string name = rt::trim(ph.HKL_FILE(p, n));
  shown = Open_Reflection_File(n, p, name);
  // Header: a title line, or the block of the phase in a named file.
  std::string line;
  if (name.empty()) {
    if (!Read_File_Line(line)) STOP_MESSAGE(" Error reading the number of reflections in file:" + shown, 1);
  } else {
    const int32_t wanted = ph.HKL_PHASE(p) >= 1 ? ph.HKL_PHASE(p) : p;
    for (;;) {
      if (!Read_File_Line(line)) STOP_MESSAGE(" Error reading the phase number in file:" + shown, 1);
      const int32_t at = rt::index(line, "Phase No.:");
      int32_t number = 0;
      if (at > 0 && rt::read_list_ios(std::string_view(line).substr(static_cast<size_t>(at + 9)), number) == 0 &&
          number == wanted)
        break;
    }
  }
  int32_t count = 0;
  if (!Read_File_Line(line)) STOP_MESSAGE(" Error reading the number of reflections in file:" + shown, 1);
  // the count; the writer's further values and words follow it
  if (const rt::Line_Read r = rt::read_line_values(line, rt::Line_Layout{.anything_after = true}, count); !r.ok())
    Refuse_File_Line(shown, "the number of reflections: " + r.what(), line);
  if (count < 0) Refuse_File_Line(shown, "a negative number of reflections", line);
  if (nvk != 0) {
    int32_t file_nvk = -1;
    if (!Read_File_Line(line) || line.size() < 34 || rt::read_list_ios(std::string_view(line).substr(31, 3), file_nvk) != 0 ||
        file_nvk != nvk) {
      WRITE_MESSAGE(" => Header: " + line);
      STOP_MESSAGE(" Wrong number of k-vectors!! ", 1);
    }
    for (int32_t v = 1; v <= nvk; ++v) Read_File_Line(line);
  }
  return count;
}
}  // namespace

// Its reflections lie on the lattice of its centring vectors only; the
// anti-translations split them into nuclear ones (h.t integral for every
// anti-translation t: the time-reversed copies cancel the moments) and
// magnetic ones (the nuclear parts cancel).
bool Shubnikov_Phase(int32_t p) {
  const PHASE_SETTINGS_Type& ph = PHASE_SETTINGS;
  if (ph.SUPERSPACE_PHASE(p)) return false;
  return (ph.Isy(p) == 2 && std::abs(ph.Jbt(p)) == 10) || ph.Jbt(p) == -6;
}

namespace {

// The group whose Laue class orders the reflections of a magnetic phase: the
// symbol of the phase's symmetry line when it names a group, else the group
// built from the phase's operators.
zorl::SPACE_GROUP_TYPE Generation_Group(int32_t p) {
  const PHASE_SETTINGS_Type& ph = PHASE_SETTINGS;
  if (ph.Isy(p) == 0) return ph.PHASE_SPG(p);
  zorl::SPACE_GROUP_TYPE g;
  zorl::Reset_Symmetry_Error();
  zorl::Set_SpaceGroup(rt::trim(ph.SPG_SYMBOL(p)), g);
  const bool usable = !zorl::Symmetry_Error && g.Number > 0;
  zorl::Reset_Symmetry_Error();
  return usable ? g : ph.PHASE_SPG(p);
}

// The distinct rotations of the group with their negatives (its Laue class).
std::vector<zorl::IntMat3> Laue_Rotations(const zorl::SPACE_GROUP_TYPE& g) {
  std::vector<zorl::IntMat3> rotations;
  auto add = [&](const zorl::IntMat3& r) {
    if (std::find(rotations.begin(), rotations.end(), r) == rotations.end()) rotations.push_back(r);
  };
  zorl::IntMat3 one{};
  for (int32_t i = 1; i <= 3; ++i) one(i, i) = 1;
  add(one);
  const int32_t nops = g.Ops.allocated() ? std::min(g.Multiplicity, static_cast<int32_t>(g.Ops.ubound(1))) : 0;
  for (int32_t op = 1; op <= nops; ++op) {
    const zorl::IntMat3& r = g.Ops(op).Rotation;
    add(r);
    zorl::IntMat3 minus{};
    for (int32_t i = 1; i <= 3; ++i)
      for (int32_t j = 1; j <= 3; ++j) minus(i, j) = -r(i, j);
    add(minus);
  }
  return rotations;
}

// True when h is a point of the group's lattice (h.t integer for every centring vector).
bool Lattice_Allows(const zorl::IntVec3& h, const zorl::SPACE_GROUP_TYPE& g) {
  for (int32_t c = 2; c <= g.Num_Lattice_Points; ++c) {
    const float t = static_cast<float>(h(1)) * g.Lattice_Vectors(1, c) + static_cast<float>(h(2)) * g.Lattice_Vectors(2, c) +
                    static_cast<float>(h(3)) * g.Lattice_Vectors(3, c);
    if (std::fabs(t - std::round(t)) > 1.0e-3f) return false;
  }
  return true;
}

bool Integral_Product(const zorl::IntVec3& h, const rt::Array<float, 2>& vectors, int32_t c) {
  const float t = static_cast<float>(h(1)) * vectors(1, c) + static_cast<float>(h(2)) * vectors(2, c) +
                  static_cast<float>(h(3)) * vectors(3, c);
  return std::fabs(t - std::round(t)) <= 1.0e-3f;
}

bool Centring_Allows(const zorl::IntVec3& h, const zorl::MAGNETIC_SPACE_GROUP_TYPE& g) {
  for (int32_t c = 2; c <= g.Num_Lat; ++c)
    if (!Integral_Product(h, g.Latt, c)) return false;
  return true;
}

// The reflection kind of a Shubnikov phase as IHKL holds it: 0 nuclear only,
// 1 magnetic only, 2 both (a group without anti-translations).
int32_t Shubnikov_Kind(const zorl::IntVec3& h, const zorl::MAGNETIC_SPACE_GROUP_TYPE& g) {
  if (g.Num_aLat < 1) return 2;
  for (int32_t c = 1; c <= g.Num_aLat; ++c)
    if (!Integral_Product(h, g.aLatt, c)) return 1;
  return 0;
}

// Propagation vector k of phase p is listed as a duplicate: the list was
// augmented with -k and this second-half vector is its own negative.
bool Vector_Not_Used(int32_t p, int32_t k) {
  const PHASE_SETTINGS_Type& ph = PHASE_SETTINGS;
  return rt::same(ph.K_Augmented(p), "Y") && k > ph.Nvk(p) / 2 && ph.K_Equiv_Minus_K(k, p) == 1;
}

// The reflections H + k of a magnetic phase for each of its propagation
// vectors (k = 0 and ivk = 0 when it has none, and for the axial component of
// a conical spiral) between the window's limits.
// Only the lattice centring of the generation group removes reflections: the
// extinctions of screw axes and glide planes do not hold for magnetic
// scattering. Vectors Q = H + k and Q' = H' + k of one vector k that a
// rotation of the Laue class maps onto each other (Q' = Q R) form one row,
// whose multiplicity is the number of such vectors; the representative is the
// first in descending (h, k, l) order. Each row goes to add, with
// sin(theta)/lambda between smin and smax; irf is the phase's Irf in the
// pattern.
void Generate_Magnetic_Rows(int32_t p, float smin, float smax, int32_t irf,
                            const std::function<void(const Reflection_Entry&)>& add) {
  const PHASE_SETTINGS_Type& ph = PHASE_SETTINGS;
  const zorl::SPACE_GROUP_TYPE g = Generation_Group(p);
  const std::vector<zorl::IntMat3> rotations = Laue_Rotations(g);
  const zorl::CELL_TYPE& cell = ph.PHASE_CELL(p);
  const int32_t nvk = std::min(ph.Nvk(p), 24);
  // A search box beyond 2^24 points would take minutes: the window is wrong.
  constexpr double Max_Box = 16.0e6;
  // A conical spiral generated with Irf 0 also has its component along the
  // cone axis, seen at the lattice reflections (vector number 0).
  const bool axial = std::abs(ph.Jbt(p)) == 5 && irf == 0;
  const bool shubnikov = Shubnikov_Phase(p);
  for (int32_t ivk = (nvk == 0 || axial) ? 0 : 1; ivk <= nvk; ++ivk) {
    if (ivk >= 1 && Vector_Not_Used(p, ivk)) continue;
    std::array<double, 3> k{};
    if (ivk >= 1)
      for (int32_t i = 0; i < 3; ++i) k[static_cast<size_t>(i)] = ph.PVK(i + 1, ivk, p);
    std::array<int32_t, 3> lo{}, hi{};
    std::array<double, 3> lo_d{}, hi_d{};
    double box = 1;
    for (size_t i = 0; i < 3; ++i) {
      const double reach = 2.0 * smax * cell.Lengths(static_cast<int32_t>(i) + 1) + 1.0;
      lo_d[i] = std::floor(-reach - k[i]);
      hi_d[i] = std::ceil(reach - k[i]);
      box *= hi_d[i] - lo_d[i] + 1.0;
    }
    if (!(box < Max_Box))
      STOP_MESSAGE(" Too many magnetic reflections to search in phase " + std::to_string(p) +
                       ": reduce the angular range or check the cell", 1);
    // Indices are stored in -128..127: a vector whose search box lies wholly
    // beyond them in some direction (a component of 3E38 typed for 0.5) has no
    // reflection that could be kept, and its bounds are no 32-bit integers.
    for (size_t i = 0; i < 3; ++i)
      if (!(hi_d[i] >= -128.0 && lo_d[i] <= 127.0))
        STOP_MESSAGE(rt::write_string("(A,I2,A,I3,A,3G14.6,A)", " The propagation vector", ivk, " of phase", p, " (",
                                      k[0], k[1], k[2], " ) puts every reflection beyond the indices -128..127: "
                                      "check the propagation vectors"),
                     1);
    // Within a box of fewer than Max_Box points the bounds now fit 32 bits.
    for (size_t i = 0; i < 3; ++i) lo[i] = static_cast<int32_t>(lo_d[i]), hi[i] = static_cast<int32_t>(hi_d[i]);
    struct Candidate {
      zorl::IntVec3 h;
      float s;
      bool taken;
    };
    std::vector<Candidate> list;
    for (int32_t h1 = hi[0]; h1 >= lo[0]; --h1)
      for (int32_t h2 = hi[1]; h2 >= lo[1]; --h2)
        for (int32_t h3 = hi[2]; h3 >= lo[2]; --h3) {
          const zorl::IntVec3 h{h1, h2, h3};
          const float s = 0.5f * std::sqrt(std::max(Squared_Reciprocal_Length(p, h, ivk), 0.0f));
          if (s < smin || s > smax || s < 1.0e-6f) continue;
          if (shubnikov ? !Centring_Allows(h, ph.PHASE_MAG_GROUP(p)) : !Lattice_Allows(h, g)) continue;
          // A phase that is magnetic only has nothing at the nuclear reflections.
          if (shubnikov && ph.MAG_ONLY(p) && Shubnikov_Kind(h, ph.PHASE_MAG_GROUP(p)) == 0) continue;
          list.push_back({h, s, false});
        }
    // Equivalents share s: search each among the candidates of equal length.
    std::vector<size_t> order(list.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t c) { return list[a].s < list[c].s; });
    for (size_t oi = 0; oi < order.size(); ++oi) {
      Candidate& rep = list[order[oi]];
      if (rep.taken) continue;
      // The vectors Q R - k of the orbit that are integral, without repeats.
      std::vector<zorl::IntVec3> members;
      for (const zorl::IntMat3& r : rotations) {
        zorl::IntVec3 m{};
        bool integral = true;
        for (int32_t c = 1; c <= 3; ++c) {
          double q = 0;
          for (int32_t a = 1; a <= 3; ++a) q += (rep.h(a) + k[static_cast<size_t>(a - 1)]) * r(a, c);
          const double x = q - k[static_cast<size_t>(c - 1)];
          if (std::fabs(x - std::round(x)) > 1.0e-4) integral = false;
          m(c) = static_cast<int32_t>(std::lround(x));
        }
        if (integral && std::find(members.begin(), members.end(), m) == members.end()) members.push_back(m);
      }
      int32_t mult = 0;
      for (size_t oj = oi; oj < order.size() && list[order[oj]].s <= rep.s * (1.0f + 1.0e-5f); ++oj) {
        Candidate& c = list[order[oj]];
        if (c.taken || std::find(members.begin(), members.end(), c.h) == members.end()) continue;
        c.taken = true;
        ++mult;
      }
      add({rep.h, shubnikov ? Shubnikov_Kind(rep.h, ph.PHASE_MAG_GROUP(p)) : ivk, std::max(mult, 1), rep.s});
    }
  }
}

// The search for the reflections of a phase runs over every (h, k, l) of the
// sphere of radius 2 smax, whose count grows with the cell volume: an absurd
// cell (a typing error of 360 for 3.60) means minutes of search before the
// rows run out. The number of distinct reflections is estimated from the
// sphere, the centring and the Laue class (the divisor taken at its largest,
// 2 x the group's multiplicity, so the estimate never exceeds the true count
// by much), and a phase whose estimate is over twice the rows left stops the
// run before the search.
// start: the rows taken before the phase's.
void Refuse_Unbounded_Search(int32_t n, int32_t p, int32_t max_rows, int32_t start, float s_low, float s_high) {
  const PHASE_SETTINGS_Type& ph = PHASE_SETTINGS;
  const double volume = ph.PHASE_CELL(p).Volume, smax = s_high, smin = std::max(0.0f, s_low);
  const double divisor = 2.0 * std::max(ph.PHASE_SPG(p).Multiplicity, 1) / std::max(ph.Nvk(p) + 1, 1);
  const double estimate = 4.0 * Pi / 3.0 * 8.0 * (smax * smax * smax - smin * smin * smin) * volume / divisor;
  const double capacity = std::max(max_rows - start, 0);
  if (!(estimate > 2.0 * capacity)) return;
  const std::string about = estimate < 1.0e12 ? std::to_string(static_cast<int64_t>(estimate)) : rt::write_string("(ES9.2)", estimate);
  // F16.1 holds volumes below 1E14 A^3; a cell typed 1E6 A long has more.
  const std::string shown = rt::write_string(volume < 1.0e14 ? "(F16.1)" : "(ES10.3)", volume);
  WRITE_MESSAGE("The cell of phase " + std::to_string(p) + " (volume " + rt::trim(rt::adjustl(shown)) +
                " A^3) gives about " + about + " reflections in the range of pattern " + std::to_string(n) +
                ": more than the " + std::to_string(static_cast<int64_t>(capacity)) +
                " rows left (MaxREFLX). Check the cell, or raise MaxREFLX in brovenix.dim");
  if (rt::is_open(Listing_Unit)) rt::write(Listing_Unit, "(1X,I4,A)", max_rows, "  Too many reflections");
  STOP_MESSAGE(" Too many reflections ", 1);
}

// The independent reflections of phase p's space group (Laue class) with
// smin <= sin(theta)/lambda <= smax, in increasing order, in a list sized to
// those found (a list sized to the capacity, thousands of rows, would have
// every one of its records written); count: at most capacity of them.
struct Unique_Reflections {
  rt::Array<zorl::REFLECT_SHORT_TYPE, 1> list;
  int32_t count = 0;
  bool failed = false;  // the search could not be made
  bool over = false;    // more than the capacity were found
};
Unique_Reflections Space_Group_Reflections(int32_t p, float smin, float smax, int32_t capacity) {
  const PHASE_SETTINGS_Type& ph = PHASE_SETTINGS;
  Unique_Reflections u;
  int32_t found = 0;
  zorl::Unique_Hkl_Short_List(ph.PHASE_CELL(p), ph.PHASE_SPG(p), smin, smax, "S", found, u.list);
  u.failed = zorl::Reflections_Error_State.error;
  const int32_t cap = std::max(capacity, 0);
  u.over = found > cap;
  u.count = u.failed ? 0 : std::min(found, cap);
  return u;
}

// The independent reflections H of the phase's space group in the window,
// each with its multiplicity, as rows without a propagation vector.
void Add_Space_Group_Rows(Row_Builder& b, int32_t p, int32_t max_rows) {
  const int32_t capacity = std::max(max_rows - b.start, 0);
  const Unique_Reflections u = Space_Group_Reflections(p, b.w.smin, b.w.smax, capacity);
  if (u.failed && capacity > 0) STOP_MESSAGE(" Error generating the reflections of phase " + std::to_string(p), 1);
  for (int32_t i = 1; i <= u.count; ++i) {
    const zorl::REFLECT_SHORT_TYPE& ref = u.list(u.list.lbound(1) + i - 1);
    b.Add({ref.H, 0, ref.Mult, ref.S});
  }
}

}  // namespace

void GEN_HKL_LAUE(int32_t n, int32_t max_rows, int32_t p) {
  const PHASE_SETTINGS_Type& ph = PHASE_SETTINGS;
  const int32_t jbt = std::abs(ph.Jbt(p));
  if (ph.SUPERSPACE_PHASE(p)) {
    GEN_SSG_REFLECTIONS(n, max_rows, p, false);
    return;
  }
  // A modulated-structure phase (Jbt 15) has nuclear and magnetic atoms, as
  // Jbt 10: its reflections are those of a magnetic phase.
  if (ph.Nvk(p) != 0 || jbt == 1 || jbt == 5 || jbt == 10 || jbt == 15 || Shubnikov_Phase(p)) {
    Row_Builder b(n, p, max_rows, false);
    if (b.w.smax > b.w.smin) {
      Refuse_Unbounded_Search(n, p, max_rows, b.start, b.w.smin, b.w.smax);
      // With propagation vectors the moments of a phase of nuclear and
      // magnetic atoms scatter at the satellites H + k only; its crystal
      // structure still gives the reflections H of its space group (vector
      // 0), unless the phase is declared magnetic only.
      const bool lattice_rows = ph.Nvk(p) != 0 && (jbt == 10 || jbt == 15) && !Shubnikov_Phase(p) && !ph.MAG_ONLY(p);
      if (lattice_rows) Add_Space_Group_Rows(b, p, max_rows);
      Generate_Magnetic_Rows(p, b.w.smin, b.w.smax, b.irf, [&b](const Reflection_Entry& e) { b.Add(e); });
    }
    b.Close();
    return;
  }
  Row_Builder b(n, p, max_rows, false);
  if (!(b.w.smax > b.w.smin)) return;
  Refuse_Unbounded_Search(n, p, max_rows, b.start, b.w.smin, b.w.smax);
  Add_Space_Group_Rows(b, p, max_rows);
  b.Close();
}

void GEN_REFL_POWDER(int32_t n, int32_t max_rows, int32_t p) {
  if (PHASE_SETTINGS.SUPERSPACE_PHASE(p)) {
    // Irf 1 reads a plain h k l list even for a superspace phase: its rows
    // then carry no superspace indices.
    if (PHASE_PATTERN_PARAMETERS.Irf(p, n) != 1) {
      GEN_SSG_REFLECTIONS(n, max_rows, p, true);
      return;
    }
    PHASE_SETTINGS.SSG_INDEXED(p) = false;
  }
  const int32_t nvk = PHASE_SETTINGS.Nvk(p);
  std::string shown, line;
  const int32_t count = Open_Reflection_File_Header(n, p, shown);
  Row_Builder b(n, p, max_rows, true);
  for (int32_t i = 1; i <= count; ++i) {
    if (!Read_File_Line(line)) Refuse_Short_File(shown, count, i - 1);
    Reflection_Entry e;
    // h, k, l, the propagation vector when the phase has some, the
    // multiplicity, then the values the Irf needs: none for a plain list, the
    // intensity or |F| (2), the real and imaginary structure-factor parts (3)
    const int32_t wanted = std::abs(b.irf) == 2 ? 1 : std::abs(b.irf) == 3 ? 2 : 0;
    // A damaged line would silently drop every reflection after it, or
    // shift the values of the line. The engine's own list writes further
    // columns (sigma, position, width) that no reading takes.
    constexpr rt::Line_Layout layout{.anything_after = true};
    rt::Line_Read read;
    if (nvk != 0) {
      read = wanted == 0   ? rt::read_line_values(line, layout, e.h(1), e.h(2), e.h(3), e.ivk, e.mult)
             : wanted == 1 ? rt::read_line_values(line, layout, e.h(1), e.h(2), e.h(3), e.ivk, e.mult, e.value1)
                           : rt::read_line_values(line, layout, e.h(1), e.h(2), e.h(3), e.ivk, e.mult, e.value1, e.value2);
    } else {
      read = wanted == 0   ? rt::read_line_values(line, layout, e.h(1), e.h(2), e.h(3), e.mult)
             : wanted == 1 ? rt::read_line_values(line, layout, e.h(1), e.h(2), e.h(3), e.mult, e.value1)
                           : rt::read_line_values(line, layout, e.h(1), e.h(2), e.h(3), e.mult, e.value1, e.value2);
    }
    if (!read.ok()) Refuse_File_Line(shown, "the line is not h k l" + std::string(nvk != 0 ? " ivk" : "") +
                                                " mult and its values: " + read.what(),
                                     line);
    if (e.ivk < 0 || e.ivk > nvk) {
      rt::close(Reflection_File_Unit);
      STOP_MESSAGE(" Propagation-vector number out of range in the reflections file: " + line, 1);
    }
    const float s2 = Squared_Reciprocal_Length(p, e.h, e.ivk);
    if (!(s2 > 0.0f)) continue;  // 000 has no position
    e.s = 0.5f * std::sqrt(s2);
    b.Add(e);
  }
  rt::close(Reflection_File_Unit);
  b.Close();
}

namespace {

// A row holds indices of -128 to 127. Within the window's sphere of radius
// 2 smax the main index along an axis of length a reaches 2 smax a (the
// satellites move it by less than their order): a cell whose reach is
// twice the limit or more (a 3001 A axis typed for 3.001) is certain to
// have reflections beyond it, and is refused before the generation, which
// for a superspace phase takes many seconds over so large a cell.
void Refuse_Index_Reach(int32_t n, int32_t p, float smax) {
  const zorl::CELL_TYPE& cell = PHASE_SETTINGS.PHASE_CELL(p);
  for (int32_t i = 1; i <= 3; ++i) {
    const double reach = 2.0 * smax * cell.Lengths(i);
    if (!(reach >= 256.0)) continue;
    const char axis = "abc"[i - 1];
    STOP_MESSAGE(" Reflection index beyond -128..127 in phase " + std::to_string(p) + ": its axis " + axis + " of " +
                     rt::trim(rt::adjustl(rt::write_string("(F16.3)", cell.Lengths(i)))) + " A reaches index " +
                     std::to_string(static_cast<int64_t>(std::min(reach, 1.0e15))) + " in the range of pattern " +
                     std::to_string(n) + ": use a smaller range or cell",
                 1);
  }
}

}  // namespace

void GEN_SSG_REFLECTIONS(int32_t n, int32_t max_rows, int32_t p, bool read) {
  PHASE_SETTINGS_Type& ph = PHASE_SETTINGS;
  const PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  const size_t slot = static_cast<size_t>(p - 1);
  const KVECT_INFO_TYPE& kinfo = Superspace_Phase_Store.Kinfo.at(slot);
  SREFLECT_LIST_TYPE& list = Superspace_Phase_Store.Reflections.at(slot);
  ph.PHASE_SREFLECT(p) = &list;
  ph.SSG_INDEXED(p) = true;  // IHKL of the phase's rows points into its superspace list
  const ESSGROUP_TYPE* group = ph.PHASE_SSG(p);
  if (group == nullptr) STOP_MESSAGE(" The superspace group of phase " + std::to_string(p) + " is not set", 1);
  const int32_t d = std::max(kinfo.N_Kv, 0);
  const bool listing = rt::is_open(Listing_Unit);
  const float dmin_u = ph.dlim(p, n) > 0.001f ? ph.dlim(p, n) : 0.0f;
  const float dmin_m = ph.dmin_mag(p, n) > 0.001f ? ph.dmin_mag(p, n) : 0.0f;
  Row_Builder b(n, p, max_rows, read);
  float s_cut = b.w.smax + 0.1f;
  std::vector<float> file_values;
  if (!read) {
    if (listing)
      rt::write(Listing_Unit, "(/,A,I3)",
                " => Full List of symmetry operators for the SuperSpace group " + rt::trim(group->SSG_Symbol) +
                    " will be used to generate HKLMN... for pattern# ",
                n);
    list = SREFLECT_LIST_TYPE{};
    if (b.w.smax > b.w.smin) {
      Refuse_Index_Reach(n, p, b.w.smax);
      const bool mag_only = ph.MAG_ONLY(p);
      zorl::SSG_Generation_Options options;
      options.merge_equivalents = true;
      options.magnetic_only = &mag_only;
      zorl::Generate_Superspace_Reflections(ph.PHASE_CELL(p), b.w.smax + 0.1f, list.NRef, list.Ref, true, &kinfo,
                                            group, options);
    }
    if (dmin_m > 0.0f) {
      if (listing)
        rt::write(Listing_Unit, "(A,F14.6,A)", " => Generation of magnetic reflections limited by user to d > dmin: ",
                  dmin_m, " Angstroms");
      s_cut = std::min(s_cut, 0.5f / dmin_m);
    }
    if (listing) {
      const float dmax = b.w.smin > 0.0f ? 0.5f / b.w.smin
                         : s.Uni(n) == 1 && s.EFFECTIVE_DTT(1, n) > 0.0f ? s.Thmax(n) / s.EFFECTIVE_DTT(1, n)
                                                                          : 0.0f;
      const float dmin = b.w.smax > 0.0f ? 0.5f / b.w.smax : 0.0f;
      rt::write(Listing_Unit, "(A,F8.4,A,F8.4,A)", " => Reflections generated between S(1/d)min:",
                dmax > 0.0f ? 1.0f / dmax : 0.0f, " A-1 and S(1/d)max:", dmin > 0.0f ? 1.0f / dmin : 0.0f, " A-1");
      rt::write(Listing_Unit, "(A,F8.4,A,F8.4,A)", " =>                                    dmax:", dmax,
                " A   and      dmin:", dmin, " A");
      rt::write(Listing_Unit, "(A,I6)", " => The number of reflections generated is: ", list.NRef);
    }
  } else {
    std::string shown, line;
    const int32_t count = Open_Reflection_File_Header(n, p, shown);
    list = SREFLECT_LIST_TYPE{};
    list.Ref.reserve(static_cast<size_t>(std::min(count, 1 << 20)));
    // 3+d indices, Mult, Mag_Kind, Harmonic, S and the intensity or |F|
    for (int32_t i = 1; i <= count; ++i) {
      if (!Read_File_Line(line)) Refuse_Short_File(shown, count, i - 1);
      zorl::SREFLECT_TYPE r;
      std::vector<int32_t> h(static_cast<size_t>(3 + d), 0);
      float f = 0;
      // A damaged line would silently drop every reflection after it.
      if (const rt::Line_Read read =
              rt::read_line_values(line, rt::Line_Layout{.anything_after = true}, h, r.Mult, r.Mag_Kind, r.Harmonic, r.S, f);
          !read.ok())
        Refuse_File_Line(shown, "the line is not the " + std::to_string(3 + d) + " indices, Mult, Mag_Kind, Harmonic, S and F: " +
                                    read.what(),
                         line);
      r.H.allocate(3 + d);
      for (int32_t c = 1; c <= 3 + d; ++c) r.H(c) = h[static_cast<size_t>(c - 1)];
      list.Ref.push_back(std::move(r));
      file_values.push_back(f);
    }
    list.NRef = static_cast<int32_t>(list.Ref.size());
    rt::close(Reflection_File_Unit);
  }
  if (dmin_u > 0.0f && listing) {
    rt::write(Listing_Unit, "(A,F14.6,A)", " => Reflections limited by user to d > dmin: ", dmin_u, " Angstroms");
    if (s.Uni(n) == 0)
      rt::write(Listing_Unit, "(A,F14.6,A)", "                                         2Theta(max) = ", b.w.pmax,
                " degrees ");
    else if (s.Uni(n) == 1)
      rt::write(Listing_Unit, "(A,F14.6,A)", "                                         T.O.F.(min) = ", b.w.pmin,
                " micro-seconds ");
    else if (s.Uni(n) == 2)
      rt::write(Listing_Unit, "(A,F14.6,A)", "                                         Energy(max) = ", b.w.pmax, " KeV ");
  }
  const int32_t nvk = std::min(ph.Nvk(p), d);
  for (int32_t i = 1; i <= list.NRef; ++i) {
    zorl::SREFLECT_TYPE& r = list.Ref[static_cast<size_t>(i - 1)];
    if (r.S > s_cut) {
      if (r.Mag_Kind == 1) continue;
      r.Mag_Kind = 0;  // beyond the magnetic cut only the nuclear part stays
    }
    if (r.H.size(1) < 3) continue;
    Reflection_Entry e;
    e.modulated = true;
    e.list_position = i;
    for (int32_t c = 1; c <= 3; ++c) {
      e.h(c) = r.H(c);
      e.hr(c) = static_cast<float>(r.H(c));
      for (int32_t m = 1; m <= std::min<int32_t>(nvk, static_cast<int32_t>(r.H.size(1)) - 3); ++m)
        e.hr(c) += static_cast<float>(r.H(3 + m)) * ph.PVK(c, m, p);
    }
    e.n_indices = std::min<int32_t>(static_cast<int32_t>(r.H.size(1)), 3 + std::min(d, 3));
    for (int32_t c = 1; c <= e.n_indices; ++c) e.indices[static_cast<size_t>(c - 1)] = r.H(c);
    e.mult = r.Mult;
    e.s = r.S;
    if (read) e.value1 = file_values[static_cast<size_t>(i - 1)];
    if (!(e.s > 0.0f)) continue;  // the origin has no position
    b.Add(e);
  }
  b.Close();
  if (dmin_u > 0.0f && listing)
    rt::write(Listing_Unit, "(A,I8)", " => The effective number of generated reflections is: ", b.row);
}

namespace {

// The next line of the integrated-intensity file that is not a comment ("!"
// or "#" after leading blanks) and not blank (tabs and control characters
// count as blanks); false at the end.
bool Next_Data_Line(std::string& line) {
  while (Read_File_Line(line)) {
    // the first character that is neither a blank nor a control character
    const auto first = std::find_if(line.begin(), line.end(), [](char c) {
      const auto u = static_cast<unsigned char>(c);
      return c != ' ' && u >= 0x20 && u != 0x7f;
    });
    if (first == line.end()) continue;
    if (*first != '!' && *first != '#') return true;
  }
  return false;
}

// One observation line: h k l, then a propagation-vector number or the
// modulation indices m1..md of a superspace phase (extra of them), Gobs sigma
// code, then the extinction value and q when given. Read free format, else
// by the file's own format.
struct Observation {
  zorl::IntVec3 h{};
  int32_t ivk = 0, code = 0;
  std::vector<int32_t> m;  // the modulation indices of a superspace reflection
  float g = 0, sigma = 0, y = 0, q = 0;
};

// One observation line into o: in free format h k l, the extra indices (ivk,
// or the modulation indices), Gobs sigma code, then y and q when given (they
// stay 0 when the line ends before them). Only fields written without a
// blank between them (-100-100-100) are read by the file's own format. idx:
// the caller's room for the index fields, kept from line to line.
rt::Line_Read Read_Observation(const std::string& line, const std::string& format, int32_t extra, bool superspace,
                               Observation& o, std::vector<int32_t>& idx) {
  idx.assign(static_cast<size_t>(3 + extra), 0);
  auto take = [&](Observation& t, const std::vector<int32_t>& v) {
    for (int32_t c = 1; c <= 3; ++c) t.h(c) = v[static_cast<size_t>(c - 1)];
    t.m.assign(v.begin() + 3, v.end());
    t.ivk = !superspace && extra == 1 ? v[3] : 0;
  };
  const rt::Line_Read read = rt::read_line_values(line, rt::Line_Layout{.optional = 2}, idx, o.g, o.sigma, o.code, o.y, o.q);
  // Fields joined by the file's format show as a sign right after a digit
  // ("-100-100-100", "1.0000-24" for sigma 1.0 and code -24); only such a
  // line is read by the format, whose blank fields would read as zeros.
  // (a control character, a blank to the read, is neither a sign nor a digit)
  const std::string& t = line;
  bool joined = false;
  for (size_t i = 1; i < t.size() && !joined && !read.ok(); ++i)
    joined = (t[i] == '+' || t[i] == '-') && (std::isdigit(static_cast<unsigned char>(t[i - 1])) || t[i - 1] == '.');
  if (read.ok() || !joined || (read.fault != rt::Line_Fault::Not_A_Number && read.fault != rt::Line_Fault::Too_Few) ||
      format.empty() || format.front() != '(') {
    take(o, idx);
    return read;
  }
  o = Observation{};
  std::fill(idx.begin(), idx.end(), 0);
  if (rt::read_ios(line, format, idx, o.g, o.sigma, o.code) != 0) return read;
  take(o, idx);
  Observation full = o;
  if (rt::read_ios(line, format, idx, full.g, full.sigma, full.code, full.y, full.q) == 0) o = full;
  if (!std::isfinite(o.g) || !std::isfinite(o.sigma) || !std::isfinite(o.y) || !std::isfinite(o.q))
    return rt::Line_Read{.fault = rt::Line_Fault::Not_Finite, .item = 4, .value = "Gobs, sigma, y or q"};
  return rt::Line_Read{};
}

}  // namespace

void READ_INTEGRATED(int32_t n, int32_t p) {
  PHASE_SETTINGS_Type& ph = PHASE_SETTINGS;
  // A superspace phase reads h k l m1..md per line (the file's format line
  // has 3 + d index fields) and no vector block: its modulation vectors are
  // those of the control file. Each reflection read becomes an entry of the
  // phase's superspace list, which IHKL then addresses, with the nuclear and
  // magnetic verdict of the group's absence test.
  const bool superspace = ph.SUPERSPACE_PHASE(p);
  const ESSGROUP_TYPE* group = superspace ? ph.PHASE_SSG(p) : nullptr;
  const int32_t d = superspace ? Superspace_Phase_Store.Kinfo.at(static_cast<size_t>(p - 1)).N_Kv : 0;
  SREFLECT_LIST_TYPE* list = nullptr;
  if (superspace) {
    if (group == nullptr) STOP_MESSAGE(" The superspace group of phase " + std::to_string(p) + " is not set", 1);
    if (d < 1 || d > 3)
      STOP_MESSAGE(" => The integrated intensities of superspace phase " + std::to_string(p) +
                       " need 1 to 3 modulation vectors",
                   1);
    list = &Superspace_Phase_Store.Reflections.at(static_cast<size_t>(p - 1));
    *list = SREFLECT_LIST_TYPE{};
    ph.PHASE_SREFLECT(p) = list;
    ph.SSG_INDEXED(p) = true;
  }
  PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  const PHASE_PATTERN_PARAMETERS_Type& P = PHASE_PATTERN_PARAMETERS;
  REFLECTION_ARRAYS_Type& r = REFLECTION_ARRAYS;
  const int32_t max_rows = RUN_ARRAYS.MaxREFLX, nvk = ph.Nvk(p);
  const std::string shown = Open_Reflection_File(n, p, rt::trim(ph.HKL_FILE(p, n)));
  const auto fail = [&](const std::string& text) {
    rt::close(Reflection_File_Unit);
    STOP_MESSAGE(text, 1);
  };
  // title, format line, header values
  std::string title, format, line;
  if (!Read_File_Line(title) || !Read_File_Line(format))
    fail(" Error reading the header of the integrated-intensity file: " + shown);
  format = rt::trim(rt::adjustl(format));
  float lambda = 0, polarp = 0, polarm = 0;
  int32_t itypdata = 0, ipow = 0, ub_flag = 0;
  if (!Next_Data_Line(line))
    fail(" Error reading Lambda, Itypdata and iPow in the integrated-intensity file: " + shown);
  // Lambda Itypdata iPow, then Polarp Polarm and the UB flag when given
  if (const rt::Line_Read r = rt::read_line_values(line, rt::Line_Layout{.optional = 3}, lambda, itypdata, ipow, polarp,
                                                   polarm, ub_flag);
      !r.ok())
    Refuse_File_Line(shown, "the line is not Lambda Itypdata iPow [Polarp Polarm UB]: " + r.what(), line);
  if (ub_flag != 0 && ub_flag != 1) Refuse_File_Line(shown, "the UB flag must be 0 or 1", line);
  if (itypdata < 0 || itypdata > 2 || (ipow != 0 && std::abs(ipow) != 1 && std::abs(ipow) != 2))
    fail(" Illegal Itypdata or iPow in the integrated-intensity file: " + shown);
  ph.Phase_Lambda(p, n) = lambda;
  ph.itypd(p, n) = itypdata;
  ph.INT_DATA_KIND(p, n) = itypdata;
  ph.ipow(p, n) = ipow;
  if (itypdata == 2) {
    s.Polarp = std::fabs(polarp) < 1.0e-5f ? 1.0f : polarp;
    s.Polarm = std::fabs(polarm) < 1.0e-5f ? 1.0f : polarm;
    if (rt::is_open(Listing_Unit)) rt::write(Listing_Unit, "(A)", " => Header of the Flipping Ratios file:");
  }
  if (ub_flag == 1) {
    for (int32_t i = 1; i <= 3; ++i) {
      if (!Next_Data_Line(line)) fail(" Error reading the UB matrix in the integrated-intensity file: " + shown);
      if (const rt::Line_Read r = rt::read_line_values(line, s.UB(i, 1), s.UB(i, 2), s.UB(i, 3)); !r.ok())
        Refuse_File_Line(shown, "a line of the UB matrix: " + r.what(), line);
    }
    s.UB_Given = true;
  }
  if (nvk != 0 && !superspace) {
    int32_t file_nvk = -1;
    if (!Next_Data_Line(line) || !rt::read_line_values(line, rt::Line_Layout{.words_after = true}, file_nvk).ok() ||
        file_nvk != nvk) {
      WRITE_MESSAGE(" => Header: " + line);
      fail(" Wrong number of k-vectors!! ");
    }
    // the vectors themselves are those of the control file: their lines are
    // passed over, but they must be there
    for (int32_t v = 1; v <= nvk; ++v)
      if (!Next_Data_Line(line)) fail(" The integrated-intensity file ends within its propagation vectors: " + shown);
  }
  // the block of the phase: from the top of the arrays downward, phase 1 highest
  int32_t above = 0, profile_rows = 0;
  for (int32_t q = 1; q < p; ++q) above += ph.NREF_SX(q, n);
  for (int32_t q = 1; q <= Max_Phases; ++q) profile_rows += P.NREF_PHASE(q, n);
  ph.NREF_SX(p, n) = 0;
  ph.Nobserv(p, n) = ph.Nobs_Fund(p, n) = ph.Nobs_Sat(p, n) = 0;
  for (auto* a : {&ph.SumF, &ph.SumF_Fund, &ph.SumF_Sat, &ph.SumF2, &ph.SumF2_Fund, &ph.SumF2_Sat, &ph.SumF2w,
                  &ph.SumF2w_Fund, &ph.SumF2w_Sat, &ph.MeanVariance, &ph.SUM_FLIP, &ph.SUM_W_FLIP2})
    (*a)(p, n) = 0.0f;
  const float nsig = P.RMub(p, n), dmin_u = ph.dlim(p, n) > 0.001f ? ph.dlim(p, n) : 0.0f;
  int32_t count = 0;
  std::vector<int32_t> idx;
  while (Next_Data_Line(line)) {
    Observation o;
    // Only the end of the file or the line 0 0 0 ends the data: a damaged
    // line would silently drop every reflection after it.
    const int32_t extra = superspace ? d : nvk != 0 ? 1 : 0;
    if (const rt::Line_Read read = Read_Observation(line, format, extra, superspace, o, idx); !read.ok())
      Refuse_File_Line(shown, std::string(superspace ? "the line is not h k l m.. Gobs sigma code [y q]"
                                          : nvk != 0 ? "the line is not h k l ivk Gobs sigma code [y q]"
                                                     : "the line is not h k l Gobs sigma code [y q]") +
                                  ": " + read.what(),
                       line);
    if (o.h(1) == 0 && o.h(2) == 0 && o.h(3) == 0 &&
        std::all_of(o.m.begin(), o.m.end(), [](int32_t v) { return v == 0; }))
      break;
    if (o.ivk < 0 || o.ivk > nvk) fail(" Propagation-vector number out of range in the integrated-intensity file: " + line);
    if (o.code < -24 || o.code > 24) fail(" Domain code outside -24..24 in the integrated-intensity file: " + line);
    std::array<float, 3> hr{static_cast<float>(o.h(1)), static_cast<float>(o.h(2)), static_cast<float>(o.h(3))};
    if (superspace)
      for (int32_t j = 1; j <= d; ++j)
        for (int32_t c = 0; c < 3; ++c) hr[static_cast<size_t>(c)] += static_cast<float>(o.m[static_cast<size_t>(j - 1)]) * ph.PVK(c + 1, j, p);
    const float s2 = superspace ? Squared_Reciprocal_Length(p, hr) : Squared_Reciprocal_Length(p, o.h, o.ivk);
    const float stl = 0.5f * std::sqrt(std::max(s2, 0.0f));
    if (dmin_u > 0.0f && stl > 0.0f && 0.5f / stl < dmin_u) continue;
    if (profile_rows + above + count + 1 > max_rows)
      fail(" Too many reflections in the integrated-intensity file: " + shown);
    const int32_t slot = max_rows - above - count;
    ++count;
    int32_t word = 0;
    if (!Pack_Irefs(o.h(1), o.h(2), o.h(3), 1, p, word)) fail(" Reflection index beyond -128..127 in file: " + shown);
    if (itypdata == 1) {
      // F with sigma(F) kept as F^2 with sigma(F^2)
      o.sigma = 2.0f * std::fabs(o.g) * o.sigma;
      o.g = o.g * std::fabs(o.g);
    }
    if (!Observation_Squares_Fit(o.g, o.sigma))
      Refuse_File_Line(shown, "a value too large for the sums of the statistics (its square overflows)", line);
    // a member of an overlap group (negative, in data that form groups) is
    // never weighed by its own sigma: it keeps its code and its share
    const bool member = o.g < 0.0f && ipow != 0;
    if (!(o.sigma > 0.0f) && o.code != 0 && !member) {
      // a weight of 1/sigma^2 needs a positive sigma: such a line is kept unused
      if (rt::is_open(Listing_Unit))
        rt::write(Listing_Unit, "(A,3I4,A)", " -> Reflection: (", o.h(1), o.h(2), o.h(3),
                  ") has no positive sigma (excluded)");
      o.code = 0;
    }
    // Every used reflection may carry the lambda/2 contamination of (2h 2k 2l)
    // in its own domain; a negative code marks a line seen only through that
    // harmonic (the reflection itself unused, e.g. forbidden). The harmonic
    // code is kept positive: the intensity services test it with >= 1.
    const int32_t harmonic = std::abs(o.code);
    if (o.code < 0) o.code = 0;
    r.IREFS(slot, n) = word;
    r.IHKL(slot, n) = o.ivk;
    if (superspace) {
      zorl::SREFLECT_TYPE e;
      std::vector<int32_t> H{o.h(1), o.h(2), o.h(3)};
      H.insert(H.end(), o.m.begin(), o.m.end());
      e.H.allocate(3 + d);
      for (int32_t c = 1; c <= 3 + d; ++c) e.H(c) = H[static_cast<size_t>(c - 1)];
      zorl::SSG_ABSENCE verdict;
      zorl::Absent_SSG_Reflection(H, *group, true, verdict);
      e.Mag_Kind = verdict.Mag_Kind;
      e.Mult = 1;
      e.S = stl;
      list->Ref.push_back(std::move(e));
      list->NRef = static_cast<int32_t>(list->Ref.size());
      r.IHKL(slot, n) = list->NRef;
      if (std::any_of(o.m.begin(), o.m.end(), [](int32_t v) { return v != 0; })) o.ivk = 1;  // a satellite
    }
    r.MLT(slot, n) = 1;
    r.ICOD(slot, n) = o.code;
    // the codes are held by profile point; a row beyond them stays without a
    // harmonic and the cycle refuses lambda/2 for it with its own message
    if (auto& iww = POINT_ARRAYS.IWW; iww.allocated() && slot <= iww.size(1) && n <= iww.size(2))
      iww(slot, n) = harmonic;
    r.FOBS(slot, n) = o.g;
    r.SIGM(slot, n) = o.sigma;
    r.GAM(slot, n) = o.q;
    r.CORR(slot, n) = 1.0f;
    r.REFS(slot, 1, n) = std::abs(ipow) == 2 ? o.y : 0.0f;
    r.REFS(slot, 4, n) = stl;
    if (o.code == 0 || o.g < nsig * o.sigma) continue;
    // an observed reflection that counts
    const float w2 = (o.g / o.sigma) * (o.g / o.sigma);
    // For flipping ratios the F^2 sums are the denominators of R(1-Flip):
    // |1 - Flipobs| and w (1 - Flipobs)^2, not the ratios (whose sum would
    // make R(1-Flip) repeat RFlip); SUM_FLIP keeps the ratios themselves.
    const float g = itypdata == 2 ? std::fabs(1.0f - o.g) : o.g;
    const float wg2 = itypdata == 2 ? (g / o.sigma) * (g / o.sigma) : w2;
    ph.SumF2(p, n) += g;
    ph.SumF2w(p, n) += wg2;
    ph.SumF(p, n) += std::sqrt(std::max(o.g, 0.0f));
    if (o.ivk == 0) {
      ++ph.Nobs_Fund(p, n);
      ph.SumF2_Fund(p, n) += g;
      ph.SumF2w_Fund(p, n) += wg2;
      ph.SumF_Fund(p, n) += std::sqrt(std::max(o.g, 0.0f));
    } else {
      ++ph.Nobs_Sat(p, n);
      ph.SumF2_Sat(p, n) += g;
      ph.SumF2w_Sat(p, n) += wg2;
      ph.SumF_Sat(p, n) += std::sqrt(std::max(o.g, 0.0f));
    }
    ++ph.Nobserv(p, n);
    ph.MeanVariance(p, n) += o.sigma * o.sigma;
    if (itypdata == 2) {
      ph.SUM_FLIP(p, n) += std::fabs(o.g);
      ph.SUM_W_FLIP2(p, n) += w2;
    }
  }
  rt::close(Reflection_File_Unit);
  if (count < 1) STOP_MESSAGE(" No reflections read from the integrated-intensity file: " + shown, 1);
  ph.NREF_SX(p, n) = count;
  float& mean = ph.MeanVariance(p, n);
  mean = ph.Nobserv(p, n) > 0 ? mean / static_cast<float>(ph.Nobserv(p, n)) : 0.0f;
  if (s.Iwg(n) == 1 && mean > 0.0f) {
    ph.SumF2w(p, n) /= mean;
    if (nvk != 0) {
      ph.SumF2w_Fund(p, n) /= mean;
      ph.SumF2w_Sat(p, n) /= mean;
    }
  }
}

void GEN_REFL_XTAL(int32_t n, int32_t max_rows, int32_t p) {
  PHASE_SETTINGS_Type& ph = PHASE_SETTINGS;
  const PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  REFLECTION_ARRAYS_Type& r = REFLECTION_ARRAYS;
  const int32_t jbt = std::abs(ph.Jbt(p));
  // The simulated-intensity file of a superspace phase ends after its
  // wavelength block: no layout of its reflection lines (h k l and the
  // satellite indices) is given, so such a phase is not simulated rather
  // than simulated into a file without data.
  if (ph.SUPERSPACE_PHASE(p) || jbt == 7)
    Stop_Step_Not_Available(
        "Simulating the single-crystal intensities of a superspace phase (Cry 4): no layout of the reflection lines of "
        "such a phase in the simulated-intensity file is defined; give its integrated intensities to read instead");
  // the data kind and wavelength of the simulation block stand for the
  // header of a data file
  if (s.Lambda > 0.0f) ph.Phase_Lambda(p, n) = s.Lambda;
  ph.itypd(p, n) = ph.INT_DATA_KIND(p, n) = s.itypd;
  ph.ipow(p, n) = s.ipow;
  const float lambda = ph.Phase_Lambda(p, n);
  if (!(lambda > 0.0f)) STOP_MESSAGE(" No wavelength for the single-crystal reflections of phase " + std::to_string(p), 1);
  // every reflection the wavelength reaches (sin(theta) <= 1), or up to the phase's dmin
  float smax = 1.0f / lambda;
  if (ph.dlim(p, n) > 0.001f) smax = std::min(smax, 0.5f / ph.dlim(p, n));
  int32_t above = 0, profile_rows = 0;
  for (int32_t q = 1; q < p; ++q) above += ph.NREF_SX(q, n);
  for (int32_t q = 1; q <= Max_Phases; ++q) profile_rows += PHASE_PATTERN_PARAMETERS.NREF_PHASE(q, n);
  const int32_t capacity = std::max(max_rows - above - profile_rows, 0);
  // A phase with nuclear atoms has the independent reflections of its space
  // group; a magnetic one (and the magnetic part of a crystal-and-magnetic
  // phase with propagation vectors) the independent H + k of every vector,
  // found as the powder generator finds them, one reflection each.
  const bool magnetic_only = jbt == 1 || jbt == 5;
  const bool satellites = magnetic_only || (ph.Nvk(p) != 0 && (jbt == 10 || jbt == 15));
  std::vector<Reflection_Entry> entries;
  if (!magnetic_only) {
    const Unique_Reflections u = Space_Group_Reflections(p, 0.0f, smax, capacity);
    if (u.over || (u.failed && capacity <= 0)) STOP_MESSAGE(" Too many reflections ", 1);
    if (u.failed) STOP_MESSAGE(" Error generating the reflections of phase " + std::to_string(p), 1);
    for (int32_t i = 1; i <= u.count; ++i) {
      const zorl::REFLECT_SHORT_TYPE& ref = u.list(u.list.lbound(1) + i - 1);
      if (ref.S > 0.0f) entries.push_back({ref.H, 0, 1, ref.S});  // the origin is no reflection
    }
  }
  if (satellites) {
    Refuse_Unbounded_Search(n, p, max_rows, max_rows - capacity + static_cast<int32_t>(entries.size()), 0.0f, smax);
    std::vector<Reflection_Entry> magnetic;
    Generate_Magnetic_Rows(p, 0.0f, smax, PHASE_PATTERN_PARAMETERS.Irf(p, n),
                           [&magnetic](const Reflection_Entry& e) { magnetic.push_back(e); });
    std::stable_sort(magnetic.begin(), magnetic.end(),
                     [](const Reflection_Entry& x, const Reflection_Entry& y) { return x.s < y.s; });
    entries.insert(entries.end(), magnetic.begin(), magnetic.end());
  }
  if (static_cast<int64_t>(entries.size()) > capacity) {
    if (rt::is_open(Listing_Unit)) rt::write(Listing_Unit, "(1X,I4,A)", max_rows, "  Too many reflections");
    STOP_MESSAGE(" Too many reflections ", 1);
  }
  int32_t rows = 0;
  for (const Reflection_Entry& e : entries) {
    int32_t word = 0;
    if (!Pack_Irefs(e.h(1), e.h(2), e.h(3), 1, p, word)) STOP_MESSAGE(" Reflection index beyond -128..127 ", 1);
    const int32_t slot = max_rows - above - rows;
    ++rows;
    r.IREFS(slot, n) = word;
    r.IHKL(slot, n) = e.ivk;
    r.MLT(slot, n) = 1;
    r.ICOD(slot, n) = 1;
    r.FOBS(slot, n) = 0.0f;
    r.SIGM(slot, n) = 1.0f;
    r.GAM(slot, n) = 0.0f;
    r.CORR(slot, n) = 1.0f;
    r.REFS(slot, 1, n) = 0.0f;
    r.REFS(slot, 4, n) = e.s;
  }
  ph.NREF_SX(p, n) = rows;
}

}  // namespace brovenix
