// Peak shapes of every profile kind, the Pearson VII constants and the
// numerical shape of kind 8 with its reader.
#include "engine/profiles/profile_shapes.h"

#include <pthread.h>

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "crystlib/math/zorl_math_general.h"
#include "crystlib/numerics/zorl_pseudo_voigt_asym.h"
#include "crystlib/numerics/zorl_tof_profiles.h"
#include "engine/run/build_variant_tables.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "runtime/format.h"
#include "runtime/list_values.h"
#include "runtime/units.h"

namespace brovenix {

namespace {
// 2 sqrt(ln2/pi), 2/pi, 4 ln2, 8/pi and 4 ln2 * 2 sqrt(ln2/pi).
constexpr float Gauss_Norm = Pseudo_Voigt_Of::Gauss_Norm;
constexpr float Lorentz_Norm = Pseudo_Voigt_Of::Lorentz_Norm;
constexpr float Four_Ln2 = Pseudo_Voigt_Of::Four_Ln2;
constexpr float Eight_Over_Pi = 2.546479f;
constexpr float Gauss_Slope = 2.6046731f;

// exp(-4 ln2 x), the Gaussian factor of the shapes. A point routine asks for
// the pseudo-Voigt value, its x-derivative and its eta-derivative at one x,
// one after the other: the last result is kept (per thread) and given again.
// Below -104 expf gives 0, after its slow underflow path; 0 is given at once.
float Gauss_Factor(float x) {
  thread_local float last_x = std::numeric_limits<float>::quiet_NaN(), last_g = 0.0f;
  if (x == last_x) return last_g;
  const float a = -Four_Ln2 * x;
  last_g = a < -104.0f ? 0.0f : std::exp(a);
  last_x = x;
  return last_g;
}
}  // namespace

namespace {
// The copies belong to the process, not to their threads: a thread that ends
// hands its copy back for the next new thread, and every copy stays reachable
// from here whatever state an ending thread is in when the process exits (a
// team smaller than the last ends the runtime's surplus threads, which may
// still be ending then). A pthread key returns the copy: its value lives in
// the thread's descriptor, where a C++ thread-local destructor would add a
// heap record of its own for the thread.
struct Scratch_Store {
  std::mutex lock;
  std::vector<std::unique_ptr<PEAK_SHAPE_SCRATCH_Type>> all;
  std::vector<PEAK_SHAPE_SCRATCH_Type*> spare;
  pthread_key_t key{};
  bool keyed = false;
};

// Never destroyed: runtime threads can end after the process's destructors.
Scratch_Store& Store() {
  static Scratch_Store* const store = [] {
    auto* s = new Scratch_Store;
    s->keyed = pthread_key_create(&s->key, [](void* copy) {
                 Scratch_Store& st = Store();
                 const std::lock_guard<std::mutex> hold(st.lock);
                 st.spare.push_back(static_cast<PEAK_SHAPE_SCRATCH_Type*>(copy));
                 detail_profiles::Scratch_Of_Thread = nullptr;
               }) == 0;
    return s;
  }();
  return *store;
}
}  // namespace

PEAK_SHAPE_SCRATCH_Type& detail_profiles::New_Scratch_Of_Thread() {
  Scratch_Store& st = Store();
  PEAK_SHAPE_SCRATCH_Type* copy = nullptr;
  {
    const std::lock_guard<std::mutex> hold(st.lock);
    if (!st.spare.empty()) {
      copy = st.spare.back();
      st.spare.pop_back();
    } else {
      st.all.push_back(std::make_unique<PEAK_SHAPE_SCRATCH_Type>());
      copy = st.all.back().get();
    }
  }
  copy->reset();
  // Without a key (the system out of them) the copy is kept for the process
  // and not handed on.
  if (st.keyed) pthread_setspecific(st.key, copy);
  Scratch_Of_Thread = copy;
  return *copy;
}

void Reset_Profile_Shapes() {
  PROFILE_STATE.reset();
  Peak_Shape_Scratch().reset();
  NUM_PROFILE.reset();
}

float PV_VALUE(float eta, float x) {
  return (1.0f - eta) * Gauss_Norm * Gauss_Factor(x) + eta * Lorentz_Norm / (1.0f + 4.0f * x);
}

float PV_DVALUE_DX(float eta, float x) {
  const float l = 1.0f + 4.0f * x;
  return eta * Eight_Over_Pi / (l * l) + (1.0f - eta) * Gauss_Slope * Gauss_Factor(x);
}

float PV_DVALUE_DETA(float x) { return Lorentz_Norm / (1.0f + 4.0f * x) - Gauss_Norm * Gauss_Factor(x); }

float PV_PEAK_VALUE(float eta, float x) { return (1.0f - eta) * Gauss_Factor(x) + eta / (1.0f + 4.0f * x); }

float PV_PEAK_DVALUE_DETA(float x) { return 1.0f / (1.0f + 4.0f * x) - Gauss_Factor(x); }

void GAUSS_DERIV_TERMS(float z, float& fa, float& fb) {
  fa = 2.0f * z * std::exp(-z * z);
  fb = fa * (4.0f * z * z - 3.0f);
}

namespace {

// Kind 8: interpolation in the numerical table between the two tabulated
// positions around the peak and the two abscissae around u.
float Numerical_Profile_Value(float peak_position) {
  const NUM_PROFILE_Type& t = NUM_PROFILE;
  PROFILE_STATE_Type& s = PROFILE_STATE;
  // An empty table (no file read) has no shape to give.
  if (t.NPTS < 2 || t.NPOS < 1) return 0.0f;
  const float h_width = s.FWHM;
  const float u = s.DELTA / h_width;
  int32_t k = 1;
  float h = 0.0f;
  if (t.NPOS >= 2) {
    k = zorl::Locate_In_Table(zorl::Vector_View<const float>(t.T.data(), t.NPOS), t.NPOS, peak_position);
    if (k < 1) k = 1;
    if (k >= t.NPOS) {
      // At or beyond the last tabulated position there is no column after
      // the last one: the shape of the last position is used as it stands.
      k = t.NPOS;
      h = 0.0f;
    } else {
      const float span = t.T(k + 1) - t.T(k);
      h = span != 0.0f ? (peak_position - t.T(k)) / span : 0.0f;
    }
  }
  // Outside the tabulated abscissae the shape is 0 on both sides (a straight
  // continuation of the first interval could go negative).
  if (u < t.U(1)) return 0.0f;
  const int32_t j = zorl::Locate_In_Table(zorl::Vector_View<const float>(t.U.data(), t.NPTS), t.NPTS, u);
  if (j >= t.NPTS || j < 1) return 0.0f;
  float a, b;
  if (k < t.NPOS) {
    a = (1.0f - h) * t.V(j, k) + h * t.V(j, k + 1);
    b = (1.0f - h) * t.V(j + 1, k) + h * t.V(j + 1, k + 1);
  } else {
    a = t.V(j, k);
    b = t.V(j + 1, k);
  }
  const float du = t.U(j + 1) - t.U(j);
  const float slope = du != 0.0f ? (b - a) / du : 0.0f;
  const float y = a + (u - t.U(j)) * slope;
  if (std::fabs(u) > 1e-5f && y > 1e-5f) s.DLNP_DX = -slope / (2.0f * u * y);
  return y / h_width;
}

}  // namespace

float PROFILE_VALUE(int32_t n, int32_t npr, float x, float peak_position) {
  PROFILE_STATE_Type& s = PROFILE_STATE;
  const int32_t p = s.PHASE_NO;
  const float h = s.FWHM;
  s.DLNP_DX = 0.0f;
  switch (npr) {
    case 0:
      s.DLNP_DX = Four_Ln2;
      return Gauss_Norm * Gauss_Factor(x) / h;
    case 1: {
      const float l = 1.0f + 4.0f * x;
      s.DLNP_DX = 4.0f / l;
      return Lorentz_Norm / (l * h);
    }
    case 2: {
      const float l = 1.0f + 1.6568543f * x;
      s.DLNP_DX = 3.3137085f / l;
      return 0.81944966f / (l * l * h);
    }
    case 3: {
      const float l = 1.0f + 2.3496041f * x;
      s.DLNP_DX = 3.5244062f / l;
      return 0.76642096f / (l * std::sqrt(l) * h);
    }
    case 4: {
      const float eta = SHAPE_ETA(n, p);
      const float w1 = s.TRIPLE_W1, w2 = s.TRIPLE_W2, w0 = 1.0f - w1 - w2;
      const float xp = (s.DELTA + s.TRIPLE_OFFSET) / h, xm = (s.DELTA - s.TRIPLE_OFFSET) / h;
      const float x_plus = xp * xp, x_minus = xm * xm;
      const float w = w1 * PV_VALUE(eta, x_plus) + w0 * PV_VALUE(eta, x) + w2 * PV_VALUE(eta, x_minus);
      if (w > 1e-5f)
        s.DLNP_DX = (w1 * PV_DVALUE_DX(eta, x_plus) + w0 * PV_DVALUE_DX(eta, x) + w2 * PV_DVALUE_DX(eta, x_minus)) / w;
      return w / h;
    }
    case 5: {
      const float eta = SHAPE_ETA(n, p);
      const float v = PV_VALUE(eta, x);
      s.DLNP_DX = PV_DVALUE_DX(eta, x) / v;
      return v / h;
    }
    case 6: {
      const float m = SHAPE_ETA(n, p);
      const PEARSON7_CONSTS_Type& c = PEARSON7_CONSTS(n, p);
      const float g = 1.0f + c.P7_KX4 * x;
      s.DLNP_DX = c.P7_KXM / g;
      return c.P7_NORM / (std::pow(g, m) * h);
    }
    case 7:
    case 12: {
      if (!zorl::Quadrature_Ready) zorl::Init_Asym_Quadrature();
      float value = 0.0f;
      Pseudo_Voigt_Asym_Of_Build(SHAPE_ETA(n, p), h, s.SL_CUR, s.DL_CUR, s.POS_POINT, s.POS_PEAK, s.DP_DPOS, s.DP_DFWHM,
                                 s.DP_DETA, s.DP_DSL, s.DP_DDL, value, s.ASYM_ON ? 1 : 0, s.ASYM_MODE);
      return value;
    }
    case 8:
      return Numerical_Profile_Value(peak_position);
    case 9:
    case 10:
    case 14: {
      float value = 0.0f;
      zorl::Back_To_Back_Pseudo_Voigt(s.DELTA, s.TOF_ALPHA, s.TOF_BETA, s.TOF_FWHM, s.TOF_ETA, value);
      return value;
    }
    case 11: {
      const float eta_l = SHAPE_ETA(n, p), eta_r = SHAPE_ETA_R(n, p);
      // Sum of the areas of the two halves (2.1289339 = sqrt(pi/ln2)).
      const float area = 0.25f * ((1.0126586f * eta_l + 2.1289339f) * h + (1.0126586f * eta_r + 2.1289339f) * s.FWHM_R);
      const float eta = s.DELTA <= 0.0f ? eta_l : eta_r;
      const float l = 1.0f / (1.0f + 4.0f * x), g = Gauss_Factor(x);
      const float y = eta * l + (1.0f - eta) * g;
      if (std::fabs(y) > 1e-6f) s.DLNP_DX = (4.0f * eta * l * l + Four_Ln2 * (1.0f - eta) * g) / y;
      return y / area;
    }
    case 13: {
      float value = 0.0f;
      zorl::Ikeda_Carpenter_Pseudo_Voigt(s.DELTA, s.TOF_DSPACING, s.TOF_ALPHA, s.TOF_BETA, s.TOF_FWHM, s.TOF_ETA,
                                         s.TOF_KAPPA, PATTERN_SETTINGS.PATTERN_PARAMS(9, n), value);
      return value;
    }
    default:
      STOP_MESSAGE(" Illegal profile Function request", 1);
      return 0.0f;
  }
}

void PEARSON7_NORM(int32_t n) {
  const int32_t p = PROFILE_STATE.PHASE_NO;
  const float m = SHAPE_ETA(n, p);
  if (!(m >= 0.6f)) {
    if (rt::is_open(Listing_Unit))
      rt::write(Listing_Unit, "(A,F12.5)", " => Unacceptable M value in calculating Pearson VII Function", m);
    STOP_MESSAGE(" Pearson VII M-value unacceptable!", 1);
    return;
  }
  // Bring m into [0.6, 1.6) and walk the recurrence Gamma(mu+1) = mu Gamma(mu)
  // back up afterwards.
  const int32_t k = static_cast<int32_t>(m - 0.6f);
  const float mr = m - static_cast<float>(k);
  // The 0.0001 keeps a value on a table point from falling one entry low.
  int32_t i = static_cast<int32_t>((mr - 0.6f) / 0.02f + 1.0001f);
  if (i > Pearson7_Table_Size - 1) i = Pearson7_Table_Size - 1;
  if (i < 1) i = 1;
  const float w = mr - (0.58f + 0.02f * static_cast<float>(i));
  const auto& r = PEARSON7_GAMMA_RATIO;
  const auto& rd = PEARSON7_GAMMA_RATIO_DERIV;
  float a = r[i - 1] + (r[i] - r[i - 1]) * w / 0.02f;
  float b = rd[i - 1] + (rd[i] - rd[i - 1]) * w / 0.02f;
  for (int32_t j = 0; j < k; ++j) {
    const float mu = mr + static_cast<float>(j);
    const float den = mu - 0.5f;
    b = b * mu / den - 0.5f * a / (den * den);
    a = a * mu / den;
  }
  const float f = std::exp2(1.0f / m);
  const float g = std::sqrt(f - 1.0f);
  PEARSON7_CONSTS_Type& c = PEARSON7_CONSTS(n, p);
  c.P7_ROOT = g;
  c.P7_NORM = 2.0f * a * g / 1.7724538f;
  c.P7_KLN = 0.6931472f * f / (2.0f * g * g);
  c.P7_DLNC = b / a - c.P7_KLN / (m * m);
  c.P7_KX4 = 4.0f * g * g;
  c.P7_KXM = 4.0f * m * g * g;
  c.P7_DXM = Four_Ln2 * f / m;
}

void TRIPLE_PV_DERIVS(int32_t n, int32_t selector, float& out) {
  const PROFILE_STATE_Type& s = PROFILE_STATE;
  const float h = s.FWHM;
  const float u = s.DELTA / h, so = s.TRIPLE_OFFSET / h;
  const float x0 = u * u, xp = (u + so) * (u + so), xm = (u - so) * (u - so);
  const float eta = SHAPE_ETA(n, s.PHASE_NO);
  const float w1 = s.TRIPLE_W1, w2 = s.TRIPLE_W2;
  switch (selector) {
    case 1:
      out = w1 * PV_DVALUE_DETA(xp) + (1.0f - w1 - w2) * PV_DVALUE_DETA(x0) + w2 * PV_DVALUE_DETA(xm);
      break;
    case 2:
      out = PV_VALUE(eta, xp) - PV_VALUE(eta, x0);
      break;
    case 3:
      out = PV_VALUE(eta, xm) - PV_VALUE(eta, x0);
      break;
    case 4:
      out = 2.0f * (-w1 * (u + so) * PV_DVALUE_DX(eta, xp) + w2 * (u - so) * PV_DVALUE_DX(eta, xm)) / h;
      break;
    default:
      break;
  }
}

namespace {

// Reads one record of the numerical profile file; a short file stops the run.
std::string Read_Profile_Record(int32_t unit) {
  std::string line;
  if (rt::read_line(unit, line) != 0)
    STOP_MESSAGE(" => Numerical profile file ends before its last point!", 1);
  return line;
}

}  // namespace

void READ_NUM_PROFILE(int32_t unit) {
  NUM_PROFILE_Type& t = NUM_PROFILE;
  t.reset();
  Read_Profile_Record(unit);  // title
  const std::string head = Read_Profile_Record(unit);
  int32_t npts = 0, npos = 0;
  // the counts, then the peak positions, on one line
  if (!rt::read_line_values(head, rt::Line_Layout{.anything_after = true}, npts, npos).ok())
    STOP_MESSAGE(" => Unreadable point and position counts in numerical profile!", 1);
  if (npts > Num_Profile_Max_Points) STOP_MESSAGE(" => Too many points in numerical profile!", 1);
  if (npos > Num_Profile_Max_Positions)
    STOP_MESSAGE(" => Too many peak positions in numerical profile (at most 25)!", 1);
  if (npts < 2 || npos < 1)
    STOP_MESSAGE(" => A numerical profile needs at least two points and one peak position!", 1);
  std::vector<float> positions(static_cast<size_t>(npos));
  if (const rt::Line_Read r = rt::read_line_values(head, npts, npos, positions); !r.ok())
    STOP_MESSAGE(rt::line_error(rt::trim(rt::unit_file(unit)), 2, "the peak positions of the numerical profile: " + r.what()), 1);
  std::vector<float> pairs(2 * static_cast<size_t>(npos));
  for (int32_t i = 1; i <= npts; ++i) {
    const std::string line = Read_Profile_Record(unit);
    float u = 0.0f;
    // the abscissa and a value and its derivative for every position, the whole line
    if (const rt::Line_Read r = rt::read_line_values(line, u, pairs); !r.ok())
      STOP_MESSAGE(rt::line_error(rt::trim(rt::unit_file(unit)), i + 2, "a point of the numerical profile: " + r.what()), 1);
    t.U(i) = u;
    for (int32_t k = 1; k <= npos; ++k) {
      t.V(i, k) = pairs[2 * static_cast<size_t>(k - 1)];
      t.V2(i, k) = pairs[2 * static_cast<size_t>(k - 1) + 1];
    }
  }
  for (int32_t k = 1; k <= npos; ++k) t.T(k) = positions[static_cast<size_t>(k - 1)];
  t.NPTS = npts;
  t.NPOS = npos;
}

void LOAD_NUM_PROFILE() {
  constexpr int32_t Numerical_Profile_Unit = 24;
  OPEN_JOB_FILES(20, 1, 1);
  if (Engine_Error_State.flag) {
    STOP_MESSAGE(Engine_Error_State.message, 1);
    return;
  }
  READ_NUM_PROFILE(Numerical_Profile_Unit);
  rt::close(Numerical_Profile_Unit);
  if (rt::is_open(Listing_Unit))
    rt::write_line(Listing_Unit, " => Numerical profile provided by user in file GLOBAL.SHP");
}

}  // namespace brovenix
