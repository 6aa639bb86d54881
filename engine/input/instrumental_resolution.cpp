// The resolution-file reader, its listing and the per-reflection values taken
// from it. The file: a title line, then keyword lines (blank lines and lines
// beginning with '!' skipped), up to END or the end of the file:
//   NPROF n                          profile kind the file was made for (checked, not kept)
//   WAVE l1 [l2 [ratio]]             wavelengths and the lambda2/lambda1 intensity ratio
//   CTHM c                           the factor of cos^2(2theta) in the Lorentz-polarisation factor
//   RPOLARZ p                        polarisation of a synchrotron beam
//   TTHRG / TOFRG  min step max      the range of the data
//   PSD psd [sent0]                  fixed incidence angle and low-angle limit, degrees
//   UVWIG U V W [IG], XYZ X Y [Z]    width formula of kinds 1
//   ZERO z                           zero of the pattern
//   D2TOF dtt1 dtt2 [dtt_1overd [zero]]            conversion constants (StE1, StE2 for energy)
//   D2TOT zerot dtt1t dtt2t x-cross width          thermal channel (kind 6)
//   TWOTH 2theta                     the bank angle
//   SIGMA s2 s1 s0 [sQ], GAMMA g2 g1 g0, ALFBE alph0 beta0 alph1 beta1 [alphQ betaQ],
//   ALFBT alph0t beta0t alph1t beta1t
//   LIST_SIG_GAM_ALF_BET_SHIFT n     n lines: d Sigma^2 Gamma Alpha Beta Shift
//   LIST_TTH_HG2_HL n                n lines: 2theta (or E) HG^2 HL
// A list written without its count (the count then stands on a closing
// "NPOINTS n" line, as the engine's own look-up file leaves it) is read up to
// that line and its count checked.
#include "engine/input/instrumental_resolution.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/input/input_value_ranges.h"
#include "engine/run/engine_error_state.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/reflection_arrays.h"
#include "runtime/format.h"
#include "runtime/list_values.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

constexpr int32_t Irf_Unit = 13;

// IRF_PARAMS slots.
enum Irf_Slot : int32_t {
  Sig2 = 1, Sig1, Sig0, SigQ, Gam2, Gam1, Gam0, Alph0, Alph1, AlphQ, Beta0, Beta1, BetaQ,
  Alph0t, Alph1t, Beta0t, Beta1t, Zero, Zerot, XCross, Width, Dtt1, Dtt2, Dtt_1overd, Dtt1t, Dtt2t
};

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> w;
  std::string cur;
  for (char ch : line) {
    if (ch == ' ' || ch == '\t' || ch == ',' || ch == '\r') {
      if (!cur.empty()) w.push_back(cur), cur.clear();
    } else {
      cur += ch;
    }
  }
  if (!cur.empty()) w.push_back(cur);
  return w;
}

// The numbers after the keyword of a line, lo to hi of them: words may follow
// them (the engine's own look-up file writes a note after its counts), a
// further number, a decimal comma or a value that is no finite number may not.
rt::Line_Read Numbers(const std::string& line, size_t lo, size_t hi, std::vector<float>& v) {
  const std::string t = rt::adjustl(rt::clean_line(line));
  const size_t end = t.find(' ');
  v.assign(hi, 0.0f);
  const rt::Line_Read r =
      rt::read_line_values(end == std::string::npos ? std::string_view{} : std::string_view(t).substr(end),
                           rt::Line_Layout{.optional = hi - lo, .words_after = true}, v);
  v.resize(r.ok() ? r.count : 0);
  return r;
}

class Irf_Reader {
 public:
  explicit Irf_Reader(int32_t n) : n_(n), name_(rt::trim(JOB_NAMES.IRF_FILE(n))) {}

  bool run() {
    std::string line;
    if (rt::read_line(Irf_Unit, line) != 0) return fail("the file is empty");
    ++line_no_;
    while (rt::read_line(Irf_Unit, line) == 0) {
      ++line_no_;
      const std::vector<std::string> w = Words(rt::clean_line(line));
      if (w.empty() || w[0][0] == '!') continue;
      const std::string key = rt::upper(w[0]);
      if (key == "END") return finish();
      line_ = line;
      if (!keyword(key, w)) return false;
      ++keywords_;
    }
    return finish();
  }

 private:
  int32_t n_;
  std::string name_;
  int32_t line_no_ = 0;
  std::string line_;  // the keyword line being read
  bool list_read_ = false;
  int32_t keywords_ = 0;
  PATTERN_SETTINGS_Type& s_ = PATTERN_SETTINGS;

  bool fail(const std::string& why) {
    Engine_Error_State.set(" The resolution file " + name_ + " cannot be loaded: line " + std::to_string(line_no_) +
                           ": " + why);
    return false;
  }
  float& irf(int32_t slot) { return s_.IRF_PARAMS(slot, n_); }

  // A value of the keyword line against its entry of the range table (the
  // same entry as the control file's value it stands for).
  bool in_range(std::string_view name, float v) {
    const Input_Value_Range& range = Input_Value_Range_Of(name);
    if (In_Input_Range(range, v)) return true;
    return fail(rt::trim(rt::adjustl(Out_Of_Range_Message(range, v, "of " + std::string(rt::trim(rt::adjustl(line_)))))) +
                " " + std::string(range.reason));
  }

  // The numbers of the keyword line, lo to hi of them; false (the reason set) when the line does not hold them.
  bool numbers(const std::vector<std::string>& w, size_t lo, size_t hi, std::vector<float>& v, const std::string& need) {
    const rt::Line_Read r = Numbers(line_, lo, hi, v);
    if (r.ok()) return true;
    if (r.fault == rt::Line_Fault::Too_Few) return fail(need);
    if (r.fault == rt::Line_Fault::Too_Many)
      return fail("more numbers after " + w[0] + " than its " + std::to_string(hi) + " (a decimal comma?)");
    return fail(w[0] + ": " + r.what());
  }

  bool put(const std::vector<std::string>& w, size_t lo, std::initializer_list<int32_t> slots) {
    std::vector<float> v;
    if (!numbers(w, lo, slots.size(), v, "too few numbers after " + w[0])) return false;
    size_t i = 0;
    for (int32_t slot : slots) {
      if (i < v.size()) irf(slot) = v[i];
      ++i;
    }
    return true;
  }

  bool keyword(const std::string& key, const std::vector<std::string>& w) {
    std::vector<float> v;
    if (key == "NPROF") {
      if (!numbers(w, 1, 1, v, "NPROF needs the profile kind")) return false;
      return true;
    }
    if (key == "WAVE") {
      if (!numbers(w, 1, 3, v, "WAVE needs a wavelength")) return false;
      s_.Lambda1(n_) = v[0];
      s_.Lambda2(n_) = v.size() > 1 ? v[1] : v[0];
      s_.Ratio(n_) = v.size() > 2 ? v[2] : 0.0f;
      if (!in_range("Lambda1", s_.Lambda1(n_)) || !in_range("Lambda2", s_.Lambda2(n_)) || !in_range("Ratio", s_.Ratio(n_)))
        return false;
      s_.IRF_LAMBDA_GIVEN(n_) = true;
      return true;
    }
    if (key == "CTHM" || key == "RPOLARZ") {
      if (!numbers(w, 1, 1, v, key + " needs a value")) return false;
      (key == "CTHM" ? s_.Cthm(n_) : s_.Rpolarz(n_)) = v[0];
      (key == "CTHM" ? s_.IRF_CTHM_GIVEN(n_) : s_.IRF_RPOLARZ_GIVEN(n_)) = true;
      // Both are written into the control file the run writes back, so they
      // keep the control file's ranges.
      return in_range(key == "CTHM" ? "Cthm" : "Rpolarz", v[0]);
    }
    if (key == "TTHRG" || key == "TOFRG") {
      if (!numbers(w, 3, 3, v, key + " needs the first abscissa, the step and the last")) return false;
      s_.Thmin(n_) = v[0];
      s_.Step(n_) = v[1];
      s_.Thmax(n_) = v[2];
      return in_range("Thmin", v[0]) && in_range("Step", v[1]) && in_range("Thmax", v[2]);
    }
    if (key == "PSD") {
      if (!numbers(w, 1, 2, v, "PSD needs the incidence angle")) return false;
      s_.PSD(n_) = v[0];
      if (v.size() > 1) s_.Sent0(n_) = v[1];
      return in_range("PSD", s_.PSD(n_)) && in_range("Sent0", s_.Sent0(n_));
    }
    if (key == "TWOTH") {
      if (!numbers(w, 1, 1, v, "TWOTH needs the bank angle")) return false;
      s_.TOF_2THETA(n_) = v[0];
      return in_range("TwoThetaBank", v[0]);
    }
    if (key == "UVWIG") return put(w, 3, {Sig2, Sig1, Sig0, SigQ});
    if (key == "XYZ") return put(w, 2, {Gam2, Gam1, Gam0});
    if (key == "ZERO") return put(w, 1, {Zero});
    if (key == "SIGMA") return put(w, 3, {Sig2, Sig1, Sig0, SigQ});
    if (key == "GAMMA") return put(w, 3, {Gam2, Gam1, Gam0});
    if (key == "ALFBE") return put(w, 4, {Alph0, Beta0, Alph1, Beta1, AlphQ, BetaQ});
    if (key == "ALFBT") return put(w, 4, {Alph0t, Beta0t, Alph1t, Beta1t});
    if (key == "D2TOF") return put(w, 1, {Dtt1, Dtt2, Dtt_1overd, Zero});
    if (key == "D2TOT") return put(w, 5, {Zerot, Dtt1t, Dtt2t, XCross, Width});
    if (key == "LIST_SIG_GAM_ALF_BET_SHIFT") return list(6, true);
    if (key == "LIST_TTH_HG2_HL") return list(3, false);
    if (key == "NPOINTS" && list_read_) {
      // the writer's own count line left in place after the count was moved up
      if (!Numbers(line_, 1, 1, v).ok() || v[0] != static_cast<float>(s_.IRF_LIST_NPTS(n_)))
        return fail("NPOINTS does not give the number of list lines (" + std::to_string(s_.IRF_LIST_NPTS(n_)) + ")");
      return true;
    }
    return fail("unknown keyword " + w[0]);
  }

  // One line of a list into entry k; false (nothing stored) when it does not
  // hold the list's numbers.
  bool list_line(const std::string& line, size_t columns, int32_t k) {
    std::vector<float> v(columns, 0.0f);
    if (!rt::read_line_values(line, v).ok()) return false;
    for (int32_t c = 1; c <= 6; ++c) s_.IRF_LIST(c, k, n_) = c <= static_cast<int32_t>(columns) ? v[c - 1] : 0.0f;
    if (k > 1 && !(v[0] > s_.IRF_LIST(1, k - 1, n_))) return false;
    return true;
  }

  bool list(size_t columns, bool alpha_beta) {
    if (list_read_) return fail("a second look-up list");
    list_read_ = true;
    std::vector<float> v;
    const bool counted = Numbers(line_, 1, 1, v).ok();
    if (counted && (v[0] < 1.0f || v[0] > static_cast<float>(Max_IRF_List) || v[0] != std::floor(v[0])))
      return fail("the number of list lines must lie between 1 and " + std::to_string(Max_IRF_List));
    const int32_t expected = counted ? static_cast<int32_t>(v[0]) : -1;
    int32_t k = 0;
    std::string line;
    while (expected < 0 || k < expected) {
      if (rt::read_line(Irf_Unit, line) != 0)
        return fail(expected < 0 ? "the look-up list ends without its NPOINTS line"
                                 : "the look-up list ends after " + std::to_string(k) + " of the " +
                                       std::to_string(expected) + " lines it announces");
      ++line_no_;
      const std::vector<std::string> lw = Words(rt::clean_line(line));
      if (lw.empty() || lw[0][0] == '!') continue;
      if (expected < 0 && rt::upper(lw[0]) == "NPOINTS") {
        std::vector<float> c;
        if (!Numbers(line, 1, 1, c).ok() || c[0] != static_cast<float>(k))
          return fail("NPOINTS does not give the number of list lines (" + std::to_string(k) + ")");
        break;
      }
      if (k >= Max_IRF_List) return fail("more than " + std::to_string(Max_IRF_List) + " list lines");
      if (!list_line(line, columns, k + 1))
        return fail("a list line needs exactly " + std::to_string(columns) + " numbers, abscissae increasing");
      ++k;
    }
    if (k == 0) return fail("an empty look-up list");
    s_.IRF_LIST_NPTS(n_) = k;
    s_.IRF_SIG_GAM_LIST(n_) = 1;
    s_.IRF_ALPHA_BETA_LIST(n_) = alpha_beta ? 1 : 0;
    return true;
  }

  bool finish() {
    if (keywords_ == 0) return fail("the file gives no resolution");
    const int32_t res = s_.Res(n_);
    if (res == 2 && s_.IRF_LIST_NPTS(n_) == 0) return fail("resolution kind 2 needs the list LIST_TTH_HG2_HL");
    if (s_.Uni(n_) != 1 && s_.IRF_ALPHA_BETA_LIST(n_) != 0)
      return fail("LIST_SIG_GAM_ALF_BET_SHIFT is a time-of-flight list");
    if (s_.Uni(n_) == 1 && s_.IRF_LIST_NPTS(n_) > 0 && s_.IRF_ALPHA_BETA_LIST(n_) == 0)
      return fail("a time-of-flight list is LIST_SIG_GAM_ALF_BET_SHIFT");
    return true;
  }
};

void Clear_Resolution(int32_t n) {
  PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  for (int32_t i = 1; i <= 26; ++i) s.IRF_PARAMS(i, n) = 0.0f;
  s.IRF_SIG_GAM_LIST(n) = s.IRF_ALPHA_BETA_LIST(n) = s.IRF_LIST_NPTS(n) = 0;
  s.IRF_LAMBDA_GIVEN(n) = s.IRF_CTHM_GIVEN(n) = s.IRF_RPOLARZ_GIVEN(n) = false;
}

// Whether kind res fits the pattern's abscissa kind uni; the reason when not.
std::string Kind_Mismatch(int32_t res, int32_t uni) {
  if (res < 1 || res > 7 || res == 3 || res == 4) return "resolution kind " + std::to_string(res) + " is not available";
  if (res >= 5 && uni != 1) return "resolution kind " + std::to_string(res) + " is for time-of-flight patterns";
  if (res <= 2 && uni == 1) return "resolution kind " + std::to_string(res) + " is not for time-of-flight patterns";
  return {};
}

}  // namespace

void READ_IRF(int32_t pattern) {
  if (pattern < 1 || pattern > Max_Patterns) {
    Engine_Error_State.set("The external instrumental function can be given only for 80 patterns!");
    return;
  }
  PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  Clear_Resolution(pattern);
  const std::string why = Kind_Mismatch(s.Res(pattern), s.Uni(pattern));
  if (!why.empty()) {
    Engine_Error_State.set(" The resolution file " + rt::trim(JOB_NAMES.IRF_FILE(pattern)) + " cannot be loaded: " + why);
    return;
  }
  OPEN_JOB_FILES(13, pattern, 0);
  if (Engine_Error_State.flag) return;
  const bool ok = Irf_Reader(pattern).run();
  rt::close(Irf_Unit);
  if (!ok) Clear_Resolution(pattern);
}

void WRITE_RESOLUTION(int32_t pattern) {
  const PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  const int32_t u = Listing_Unit;
  const auto p = [&](int32_t i) { return s.IRF_PARAMS(i, pattern); };
  rt::write(u, "(/,A,I3,A,A)", " => Instrumental resolution of pattern#", pattern, " read from file: ",
            rt::trim(JOB_NAMES.IRF_FILE(pattern)));
  rt::write(u, "(A,I2)", " => Resolution kind (Res): ", s.Res(pattern));
  if (s.IRF_LAMBDA_GIVEN(pattern))
    rt::write(u, "(A,2F10.5,A,F8.4)", " => Wavelengths: ", s.Lambda1(pattern), s.Lambda2(pattern), "  Ratio: ",
              s.Ratio(pattern));
  if (s.IRF_CTHM_GIVEN(pattern)) rt::write(u, "(A,F8.4)", " => Cthm: ", s.Cthm(pattern));
  if (s.IRF_RPOLARZ_GIVEN(pattern)) rt::write(u, "(A,F8.4)", " => Rpolarz: ", s.Rpolarz(pattern));
  if (s.Uni(pattern) == 1) {
    rt::write(u, "(A,4F14.5)", " => Sig-2, Sig-1, Sig-0, Sig-Q: ", p(Sig2), p(Sig1), p(Sig0), p(SigQ));
    rt::write(u, "(A,3F14.5)", " => Gam-2, Gam-1, Gam-0: ", p(Gam2), p(Gam1), p(Gam0));
    rt::write(u, "(A,6F12.5)", " => alph0, beta0, alph1, beta1, alphQ, betaQ: ", p(Alph0), p(Beta0), p(Alph1),
              p(Beta1), p(AlphQ), p(BetaQ));
    if (s.Res(pattern) == 6) {
      rt::write(u, "(A,4F12.5)", " => alph0t, beta0t, alph1t, beta1t: ", p(Alph0t), p(Beta0t), p(Alph1t),
                p(Beta1t));
      rt::write(u, "(A,5F12.5)", " => Zerot, Dtt1t, Dtt2t, x-cross, Width: ", p(Zerot), p(Dtt1t), p(Dtt2t),
                p(XCross), p(Width));
    }
  } else {
    rt::write(u, "(A,4F12.5)", " => U, V, W, IG: ", p(Sig2), p(Sig1), p(Sig0), p(SigQ));
    rt::write(u, "(A,3F12.5)", " => X, Y, Z: ", p(Gam2), p(Gam1), p(Gam0));
  }
  if (s.Uni(pattern) != 0)
    rt::write(u, "(A,4F14.5,A,F10.3)", " => Dtt1, Dtt2, Dtt_1overd, Zero: ", p(Dtt1), p(Dtt2), p(Dtt_1overd),
              p(Zero), "  2theta(bank): ", s.TOF_2THETA(pattern));
  if (s.IRF_LIST_NPTS(pattern) > 0)
    rt::write(u, "(A,I6,A,F12.5,A,F12.5)", " => Look-up list of ", s.IRF_LIST_NPTS(pattern), " lines from ",
              s.IRF_LIST(1, 1, pattern), " to ", s.IRF_LIST(1, s.IRF_LIST_NPTS(pattern), pattern));
}

void IRF_TABLE_INTERP(int32_t pattern, int32_t row, float x) {
  const PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  REFLECTION_ARRAYS_Type& r = REFLECTION_ARRAYS;
  const int32_t np = s.IRF_LIST_NPTS(pattern);
  if (np < 1) return;
  std::array<float, 6> v{};
  const auto at = [&](int32_t c, int32_t k) { return s.IRF_LIST(c, k, pattern); };
  if (np == 1 || x <= at(1, 1)) {
    for (int32_t c = 1; c <= 6; ++c) v[c - 1] = at(c, 1);
  } else if (x >= at(1, np)) {
    for (int32_t c = 1; c <= 6; ++c) v[c - 1] = at(c, np);
  } else {
    int32_t lo = 1, hi = np;  // at(1, lo) < x < at(1, hi)
    while (hi - lo > 1) {
      const int32_t mid = (lo + hi) / 2;
      (at(1, mid) <= x ? lo : hi) = mid;
    }
    const float f = (x - at(1, lo)) / (at(1, hi) - at(1, lo));
    for (int32_t c = 1; c <= 6; ++c) v[c - 1] = at(c, lo) + f * (at(c, hi) - at(c, lo));
  }
  r.GGI(row, pattern) = v[1];
  r.CCI(row, pattern) = v[2];
  if (s.IRF_ALPHA_BETA_LIST(pattern) != 0) {
    r.ALFI(row, pattern) = v[3];
    r.BETI(row, pattern) = v[4];
    r.SL_I(row, pattern) = v[5];
  }
}

void IRF_WIDTHS(int32_t pattern, int32_t c, int32_t row, float position, float tan2, float tan, float cos) {
  (void)c;  // both wavelength components share the instrument's widths
  const PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  REFLECTION_ARRAYS_Type& r = REFLECTION_ARRAYS;
  r.GGI(row, pattern) = r.CCI(row, pattern) = 0.0f;
  r.ALFI(row, pattern) = r.BETI(row, pattern) = r.SL_I(row, pattern) = 0.0f;
  if (s.Res(pattern) == 0) return;
  if (s.IRF_LIST_NPTS(pattern) > 0) {
    IRF_TABLE_INTERP(pattern, row, position);
    return;
  }
  if (s.Uni(pattern) == 1) return;
  const auto p = [&](int32_t i) { return s.IRF_PARAMS(i, pattern); };
  const float cc = std::fabs(cos) > 1.0e-6f ? cos : 1.0e-6f;
  r.GGI(row, pattern) = p(Sig2) * tan2 + p(Sig1) * tan + p(Sig0) + p(SigQ) / (cc * cc);
  r.CCI(row, pattern) = p(Gam2) * tan + p(Gam1) / cc + p(Gam0);
}

}  // namespace brovenix
