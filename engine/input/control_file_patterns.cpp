// The pattern blocks of the control file: the VARY and FIX directive lines,
// the wavelength lines, background points, excluded regions, additional
// scattering factors, and the instrument lines of every powder pattern.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "crystlib/math/zorl_angle_constants.h"
#include "engine/input/control_file_lines.h"
#include "engine/input/control_file_reader.h"
#include "engine/input/input_value_ranges.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "runtime/text.h"

namespace brovenix {

using namespace pcr;

namespace {

PATTERN_SETTINGS_Type& S() { return PATTERN_SETTINGS; }
int32_t npatt() { return RUN_ARRAYS.NPATT; }

bool contains(const std::string& line, std::string_view word) { return line.find(word) != std::string::npos; }
bool vary_has(int32_t k, std::string_view word) { return S().VARY_GIVEN(k) && contains(S().VARY_LINE(k), word); }
bool fix_has(int32_t k, std::string_view word) { return S().FIX_GIVEN(k) && contains(S().FIX_LINE(k), word); }

float& value(int32_t slot, int32_t k) { return S().PATTERN_PARAMS(slot, k); }
float& code(int32_t slot, int32_t k) { return S().PATTERN_CODES(slot, k); }

// A directive word on the pattern's slots: VARY refines (a free code
// becomes 1.0), FIX fixes (the code becomes 0.0); VARY acts first.
void directive(int32_t k, std::string_view word, std::initializer_list<int32_t> slots) {
  if (vary_has(k, word))
    for (int32_t s : slots)
      if (std::fabs(code(s, k)) < 0.001f) code(s, k) = 1.0f;
  if (fix_has(k, word))
    for (int32_t s : slots) code(s, k) = 0.0f;
}

// The integer n after a word ending in "_" in a directive line; false when
// the word is absent or no integer follows it.
bool word_count(const std::string& line, std::string_view word, int32_t& n) {
  const size_t at = line.find(word);
  if (at == std::string::npos) return false;
  return rt::read_list_ios(std::string_view(line).substr(at + word.size()), n) == 0;
}

// Reads the directive line whose keyword is key, if the next non-comment line holds it.
void read_directive(std::string_view key, std::string& stored, bool& given) {
  std::string line;
  while (Next_Line(line)) {
    if (!line.empty() && line[0] == '!') continue;
    if (contains(line, key)) {
      stored = rt::fit(line, Name_Length);
      given = true;
    } else {
      Give_Back();
    }
    return;
  }
}

// The cylinder correction of Iabscor 2 is Hewat's fit exp(-(1.7133 - 0.0368
// sin^2) muR + (0.0927 + 0.375 sin^2) muR^2), made for a muR up to about 1:
// beyond 3.5 its square term wins and it raises the intensities at high
// angles (muR 90 makes them infinite). The exact cylinder correction
// (a negative muR) holds at any muR.
constexpr float Max_Hewat_MuR = 3.5f;

bool cylinder_absorption_sound(int32_t k) {
  const PATTERN_SETTINGS_Type& s = S();
  if (s.Iabscor(k) != 2) return true;
  for (const float mu : {s.muR(k), s.muR2(k)}) {
    if (!(mu > Max_Hewat_MuR)) continue;
    Fail({rt::write_string("(A,G14.6,A,I3,A,I6,A)", " The absorption muR", mu, " of pattern", k, " (line",
                           zorl::Line_Reader_State.line_count, ") lies beyond the cylinder correction of Hewat"),
          " (made for muR up to 1, unsound above 3.5): give muR negative for the exact cylinder correction"});
    return false;
  }
  return true;
}

// The values of a constant-wavelength line against their ranges: those the
// pattern takes from the line (a resolution file's own are checked where
// that file is read); the second wavelength only when a ratio gives it a
// part.
bool wavelength_line_in_range(int32_t k, bool lambdas, float l1, float l2, float ratio, bool own_cthm, float cthm,
                              bool own_rpolarz, float rpolarz) {
  const PATTERN_SETTINGS_Type& s = S();
  if (lambdas && (!In_Range("Lambda1", l1) || (ratio != 0.0f && !In_Range("Lambda2", l2)) || !In_Range("Ratio", ratio)))
    return false;
  return In_Range("Bkpos", s.Bkpos(k)) && In_Range("Wdt", s.Wdt(k)) && (!own_cthm || In_Range("Cthm", cthm)) &&
         In_Range("muR", s.muR(k)) && In_Range("AsyLim", s.AsyLim(k)) && (!own_rpolarz || In_Range("Rpolarz", rpolarz)) &&
         In_Range("2nd-muR", s.muR2(k));
}

}  // namespace

void READ_VARY_FIX(int32_t pattern) {
  read_directive("VARY", S().VARY_LINE(pattern), S().VARY_GIVEN(pattern));
  read_directive("FIX", S().FIX_LINE(pattern), S().FIX_GIVEN(pattern));
}

void Read_Wavelength_Lines() {
  PATTERN_SETTINGS_Type& s = S();
  for (int32_t k = 1; k <= npatt(); ++k) {
    if (s.Uni(k) == 10) {
      READ_LAUE_BLOCK(k);
      if (failed()) return;
      continue;
    }
    if (JOB_NAMES.INT_PATTERN(k)) continue;
    if (s.Uni(k) == 1 || s.Uni(k) == 2) {
      if (!Read_Items("ffi", s.Bkpos(k), s.Wdt(k), s.Iabscor(k)) || !In_Range("Bkpos", s.Bkpos(k)) ||
          !In_Range("Wdt", s.Wdt(k)))
        return;
      READ_VARY_FIX(k);
      s.Lambda1(k) = s.Lambda2(k) = 1.0f;
      s.Ratio(k) = 1.0f;
      if (s.Uni(k) == 1) {
        if (std::abs(s.Job(k)) == 3 || s.Prf(k) == 1) s.Prf(k) = 3;
        if (s.Npr(k) != 7 && s.Npr(k) != 9 && s.Npr(k) != 10 && s.Npr(k) != 13) s.Npr(k) = 9;
      }
      continue;
    }
    float l1 = 0, l2 = 0, ratio = 0, cthm = 0, rpolarz = 0;
    if (!Read_Items_Short("ffffffffff", l1, l2, ratio, s.Bkpos(k), s.Wdt(k), cthm, s.muR(k), s.AsyLim(k), rpolarz, s.muR2(k)))
      return;
    // A resolution file's own wavelengths, Cthm and Rpolarz win over the
    // control file's; the flags count only while the pattern names one.
    const bool irf = s.Res(k) != 0;
    if (!wavelength_line_in_range(k, !(irf && s.IRF_LAMBDA_GIVEN(k)), l1, l2, ratio, !(irf && s.IRF_CTHM_GIVEN(k)), cthm,
                                  !(irf && s.IRF_RPOLARZ_GIVEN(k)), rpolarz))
      return;
    if (!(irf && s.IRF_LAMBDA_GIVEN(k))) {
      s.Lambda1(k) = l1;
      s.Lambda2(k) = l2;
      s.Ratio(k) = ratio;
    }
    if (!(irf && s.IRF_CTHM_GIVEN(k))) s.Cthm(k) = cthm;
    if (!(irf && s.IRF_RPOLARZ_GIVEN(k))) s.Rpolarz(k) = rpolarz;
    if (s.muR(k) < 0.0f) {
      s.Iabscor(k) = 4;
      s.muR(k) = -s.muR(k);
    } else if (s.muR(k) > 1.0e-4f) {
      s.Iabscor(k) = s.Ilo(k) == 2 ? 1 : 2;
    }
    if (!cylinder_absorption_sound(k)) return;
    s.UVW_LAMBDA2_ON(k) = s.Ratio(k) < 0.0f;
    s.Ratio(k) = std::fabs(s.Ratio(k));
    if (s.Ratio(k) > 0.0f && s.Ratio(k) < 1.0f && s.muR2(k) < 1.0e-9f) s.muR2(k) = s.muR(k);
    if (s.Wdt(k) < 3.0f) s.Wdt(k) = 3.0f;
    READ_VARY_FIX(k);
    if (vary_has(k, "ratio")) {
      value(13, k) = s.Ratio(k);
      code(13, k) = 1.0f;
    }
  }
}

namespace {

bool numeric_word(const std::string& w) {
  return !w.empty() && (std::isdigit(static_cast<unsigned char>(w[0])) || w[0] == '+' || w[0] == '-' || w[0] == '.');
}

std::vector<std::string> line_words(const std::string& line) {
  std::vector<std::string> words;
  std::string w;
  for (char c : line + " ") {
    if (c == ' ' || c == ',' || c == '\t') {
      if (!w.empty()) words.push_back(w);
      w.clear();
    } else {
      w += c;
    }
  }
  return words;
}

// The file codes of the n background profiles: all on the line after the
// "Codes" comment, or one per line as the writer puts them. Further lines are
// taken only while names are missing and the line is neither a comment nor
// starts with a number (the pattern's next block).
bool read_profile_file_codes(int32_t k, int32_t n) {
  int32_t got = 0;
  for (bool first = true; got < n; first = false) {
    std::string line;
    if (!Next_Line(line)) {
      if (!first) return true;
      Fail({" Error reading the codes of background-profile files of pattern# " + Pattern_Tag(k)});
      return false;
    }
    const std::vector<std::string> words = line_words(line);
    if (!first && (words.empty() || words[0][0] == '!' || numeric_word(words[0]))) {
      Give_Back();
      return true;
    }
    for (const std::string& w : words) {
      if (got == n) break;
      S().BKG_PROFILE_FILES(++got, k) = rt::fit(w, 9);
    }
  }
  return true;
}

}  // namespace

namespace {

// The background between points is drawn from one point to the next in
// the order given (straight lines, or a spline for a negative Nba): a point
// before the one above it (1E9 typed for 20) draws the background of the
// whole pattern from the wrong pair. Two points at one place leave a
// straight line a step, but give a spline no slope.
bool background_point_in_order(int32_t k, int32_t i, bool spline) {
  const float before = S().BKG_POS(i - 1, k), here = S().BKG_POS(i, k);
  if (here > before || (!spline && here == before)) return true;
  const auto shown = [](float v) { return rt::trim(rt::adjustl(rt::write_string("(G14.6)", v))); };
  Fail({" The background points of pattern " + std::to_string(k) + ": point " + std::to_string(i) + " at " + shown(here) +
            " (line " + std::to_string(zorl::Line_Reader_State.line_count) + ") is not above the point before it, at " +
            shown(before),
        " Give the background points in increasing order"});
  return false;
}

}  // namespace

void Read_Background_Lines() {
  PATTERN_SETTINGS_Type& s = S();
  if (s.Cry != 0) return;
  for (int32_t k = 1; k <= npatt(); ++k) {
    if (s.Bkpos(k) <= 0.0f) s.Bkpos(k) = 0.5f * (s.Thmax(k) - s.Thmin(k));
    if (JOB_NAMES.INT_PATTERN(k)) continue;
    const int32_t nba = s.Nba(k);  // checked against Max_Background_Points by the frame
    const bool points = nba >= 2 && (s.Nba_Sign(k) > 0 || nba >= 6);
    // Points given with a positive Nba are joined by straight lines: the
    // cycle recomputes that background from the refined heights and the
    // point routines differentiate it segment by segment.
    s.BKG_INTERPOLATED(k) = nba >= 2 && s.Nba_Sign(k) > 0;
    // A point is its position, its height and (all points of the block or
    // none, as the writer leaves them out when no height is refined) its
    // code: a line that holds fewer items than the first has lost its height,
    // and its code would be read as the height.
    int32_t per_point = 0;
    if (points)
      for (int32_t i = 1; i <= nba; ++i) {
        if (!Read_Items_Short("fff", s.BKG_POS(i, k), value(Background_Slot(i), k), code(Background_Slot(i), k))) return;
        const int32_t found = zorl::Line_Reader_State.items_found;
        if (per_point == 0) per_point = found;
        if (found < 2 || found != per_point) {
          Fail({" Error reading line " + rt::write_string("(I6)", zorl::Line_Reader_State.line_count) + ": background point " +
                    std::to_string(i) + " of pattern#" + Pattern_Tag(k) + " holds " + std::to_string(found) +
                    (found == 1 ? " item" : " items") + ", the first point " + std::to_string(std::max(per_point, 2)) +
                    " (position, height" + (per_point == 3 ? " and code)" : ")"),
                " a value is missing"});
          return;
        }
        if (!In_Range("Background", value(Background_Slot(i), k))) return;
        if (i > 1 && !background_point_in_order(k, i, s.Nba_Sign(k) < 0)) return;
        // Under the automatic numbering any multiplier refines its height
        // (the numbering gives it a number): the flag is the same for the
        // file and for its rewrite, where the number is written out.
        const float c = std::fabs(code(Background_Slot(i), k));
        if (c > 0.5f || (s.Aut_Flag && c > 0.001f)) s.BKG_REFINED(k) = true;
      }
    for (int32_t i = 1; i <= s.Nex(k); ++i)
      if (!Read_Items("ff", s.LowT(i, k), s.HighT(i, k))) return;
    if (vary_has(k, "backgd")) {
      for (int32_t i = 1; i <= nba; ++i) {
        bool excluded = false;
        for (int32_t r = 1; r <= s.Nex(k); ++r)
          excluded = excluded || (s.BKG_POS(i, k) >= s.LowT(r, k) && s.BKG_POS(i, k) <= s.HighT(r, k));
        if (!excluded && std::fabs(code(Background_Slot(i), k)) < 0.05f) code(Background_Slot(i), k) = 1.0f;
      }
      s.BKG_REFINED(k) = true;
    }
    if (fix_has(k, "backgd")) {
      for (int32_t i = 1; i <= nba; ++i) code(Background_Slot(i), k) = 0.0f;
      s.BKG_REFINED(k) = false;
    }
  }
}

void Read_Scattering_Factor_Lines() {
  PATTERN_SETTINGS_Type& s = S();
  for (int32_t k = 1; k <= npatt(); ++k) {
    const int32_t n = s.Nsc(k);
    if (n == 0) continue;
    if (std::abs(n) > 30) {
      Fail({rt::write_string("(A,I4)", "      Number of scattering factors/pattern:", std::abs(n)),
            rt::write_string("(A,I4)", "  Maximum number of scattering factors/pattern:", 30), " Too many scattering factors "});
      return;
    }
    for (int32_t e = 1; e <= std::abs(n); ++e) {
      std::string species(4, ' ');
      int32_t type = 0;
      if (!Read_Items("4ffi", rt::chars(species, 4), s.SPECIES_SCAT_REAL(e, k), s.SPECIES_SCAT_IMAG(e, k), type)) return;
      s.ADD_SCATT_TYPE(e, k) = type;
      if (type == 0 && (std::abs(s.Job(k)) == 1 || std::abs(s.Job(k)) == 3)) {
        s.ADD_SCATT_NAME(e, k) = rt::fit(species, 4);
        continue;
      }
      if (type == 0) species = rt::lower(species);
      s.ADD_SCATT_NAME(e, k) = rt::fit(species, 4);
      if (type == 2) continue;
      if (n > 0) {
        int32_t pairs = 0;
        for (;;) {
          float c[9] = {};
          if (!Read_Items("fffffffff", c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8])) return;
          if (std::fabs(c[2]) > 1.0e-6f) {
            for (int i = 0; i < 9; ++i) s.SPECIES_XRAY_COEFF(i + 1, e, k) = c[i];
            break;
          }
          if (++pairs >= 60) {
            Fail({" Too many scattering factor entries "});
            return;
          }
          s.ADD_SCATT_X(pairs, e, k) = c[0];
          s.ADD_SCATT_Y(pairs, e, k) = c[1];
          // The same points are the tabulated form factor that the
          // form-factor fit turns into coefficients; its table is indexed by
          // the number that selects the species' entries in the scattering
          // tables (the pattern's), and holds the points of the last block
          // that had any. Patterns beyond the table's 16 columns keep only
          // their pair table.
          if (k <= Max_Phases) {
            PHASE_SETTINGS.FF_TABLE_S(pairs, k) = c[0];
            PHASE_SETTINGS.FF_TABLE_F(pairs, k) = c[1];
          }
        }
        s.ADD_SCATT_NPAIRS(e, k) = pairs;
      } else {
        int32_t pairs = 0;
        while (pairs < 59) {
          float x = 0.0f, y = 0.0f;
          // (the closing -100 may stand alone on its line)
          if (!Read_Items_Short("ff", x, y)) return;
          if (std::fabs(x + 100.0f) <= 1.0e-4f) break;
          if (zorl::Line_Reader_State.items_found < 2) {
            Fail({" Error reading line " + rt::write_string("(I6)", zorl::Line_Reader_State.line_count) +
                      ": a pair of the scattering table holds 1 item: item 2 is missing",
                  " (the table ends with a line -100)"});
            return;
          }
          ++pairs;
          s.ADD_SCATT_X(pairs, e, k) = x;
          s.ADD_SCATT_Y(pairs, e, k) = y;
        }
        s.ADD_SCATT_NPAIRS(e, k) = pairs;
      }
    }
  }
}

namespace {

// The lines of six values each followed by the line of their six codes.
bool value_code_pair(int32_t k, int32_t first, int count = 6) {
  float v[6] = {}, c[6] = {};
  // A line of four (the transform of a background read from a file) is read
  // into four items: the items must match the mask.
  const auto line = [count](float* x) {
    return count == 4 ? Read_Items("ffff", x[0], x[1], x[2], x[3])
                      : Read_Items("ffffff", x[0], x[1], x[2], x[3], x[4], x[5]);
  };
  if (!line(v)) return false;
  if (count == 4 && !Items_In_Range("Background transform", "Scale Offset Dilation Shift", v[0], v[1], v[2], v[3]))
    return false;
  if (!line(c)) return false;
  for (int i = 0; i < count; ++i) {
    value(first + i, k) = v[i];
    code(first + i, k) = c[i];
  }
  return true;
}

// True when the next line begins with "!" (it is then consumed).
bool comment_follows() {
  std::string line;
  if (!Next_Line(line)) return false;
  if (!line.empty() && line[0] == '!') return true;
  Give_Back();
  return false;
}

// Step 1: the zero line of a pattern: the zero and its code alone, the
// seven items the writer writes for an energy or a two-crossing time axis
// (up to 2ThetaBank), or the whole line. A line between lost a value: with
// the zero lost its code (11.0) would be read as a zero shift of 11 degrees.
bool read_zero_items(int32_t k) {
  PATTERN_SETTINGS_Type& s = S();
  const std::vector<size_t> counts = s.Uni(k) == 0 ? std::vector<size_t>{2, 9} : std::vector<size_t>{2, 7, 9};
  if (s.Uni(k) != 1 || s.Npr(k) == 10)
    return Read_Items_Counts(counts, "ffffffffi", value(1, k), code(1, k), value(2, k), code(2, k), value(3, k), code(3, k), value(9, k),
                      code(9, k), s.More(k));
  std::string line;
  if (!Next_Text_Line(line)) {
    Fail({"  Error reading the items: zero, code, dtt1, code, dtt2, code ..."});
    return false;
  }
  Give_Back();
  std::vector<std::string> words(20, std::string(40, ' '));
  int32_t count = 0;
  zorl::Split_Words(line, words, count);
  if (count == 9)
    return Read_Items("fffffffff", value(1, k), code(1, k), value(2, k), code(2, k), value(3, k), code(3, k), value(4, k),
                      code(4, k), value(9, k));
  if (count == 7) {
    value(4, k) = code(4, k) = 0.0f;
    return Read_Items("fffffff", value(1, k), code(1, k), value(2, k), code(2, k), value(3, k), code(3, k), value(9, k));
  }
  Next_Line(line);  // the line is taken: later messages count it
  Fail({"  Error reading the items: zero, code, dtt1, code, dtt2, code ..."});
  return false;
}

// A zero shift beyond its range (-1E15 typed for -0.015) would move every
// reflection out of the pattern and end the run on "no reflections".
bool read_zero_line(int32_t k) {
  if (!read_zero_items(k)) return false;
  const Input_Value_Range& zero = Input_Value_Range_Of("Zero");
  if (In_Input_Range(zero, value(1, k))) return true;
  Fail({" The zero shift" + rt::write_string("(G14.6)", value(1, k)) + " of pattern#" + Pattern_Tag(k) + " in line" +
            rt::write_string("(I6)", zorl::Line_Reader_State.line_count),
        rt::write_string("(A,G10.3)", "  lies beyond +/-", static_cast<float>(zero.upper))});
  return false;
}

bool read_background_model(int32_t k) {
  PATTERN_SETTINGS_Type& s = S();
  const int32_t given = s.Nba(k) * s.Nba_Sign(k);
  switch (given) {
    case 0: return value_code_pair(k, 14);
    case 1: {
      if (!value_code_pair(k, 14, 4)) return false;
      if (value(14, k) < 1.0e-10f) value(14, k) = 1.0f;
      return true;
    }
    case -1:
      if (!value_code_pair(k, 14) || !value_code_pair(k, 26) || !value_code_pair(k, 32)) return false;
      for (int32_t i = 32; i <= 37; ++i)
        if (value(i, k) < 1.0e-5f) value(i, k) = 1.0f;
      return true;
    case -2: {
      float window = 0.0f;
      if (!Read_Items("f", window)) return false;
      s.Fourier_Window(k) = window;
      return true;
    }
    case -3: return value_code_pair(k, 14) && value_code_pair(k, 20);
    case -4:
      if (!value_code_pair(k, 14) || !value_code_pair(k, 20)) return false;
      return comment_follows() || value_code_pair(k, 26);
    case -5:
      if (!value_code_pair(k, 14) || !value_code_pair(k, 20)) return false;
      if (comment_follows()) return true;
      if (!value_code_pair(k, 26)) return false;
      return comment_follows() || value_code_pair(k, 32);
    default: return true;  // points: read with the background lines
  }
}

}  // namespace

void Read_Instrument_Lines() {
  PATTERN_SETTINGS_Type& s = S();
  for (int32_t k = 1; k <= npatt(); ++k) {
    if (JOB_NAMES.INT_PATTERN(k)) continue;
    if (!read_zero_line(k)) return;
    directive(k, "zero", {1});
    directive(k, "sycos", {2});
    directive(k, "dtt1", {2});
    directive(k, "sysin", {3});
    directive(k, "dtt2", {3});
    if (vary_has(k, "dtt_1overd") && std::fabs(code(4, k)) < 0.001f) code(4, k) = 1.0f;
    if (fix_has(k, "dtt_1overd") && s.Npr(k) != 10) code(4, k) = 0.0f;
    if (s.Uni(k) == 1 || s.Uni(k) == 2) {
      s.EFFECTIVE_DTT(1, k) = value(2, k);
      s.EFFECTIVE_DTT(2, k) = value(3, k);
      if (s.Npr(k) != 10) s.EFFECTIVE_DTT(3, k) = value(4, k);
      // The bank angle TWOTH of a resolution file (kinds 1, 5, 6) wins over
      // the zero line's value.
      const int32_t res = s.Res(k);
      if ((res == 1 || res == 5 || res == 6) && s.TOF_2THETA(k) > 0.0f) value(9, k) = s.TOF_2THETA(k);
      const float bank = value(9, k);
      if (bank > 2.0f) {
        s.TOF_2THETA(k) = bank;
        value(9, k) = 2.0f * std::sin(bank * 0.5f * zorl::Radians_Per_Degree_F);
      } else {
        s.TOF_2THETA(k) = 2.0f * std::asin(std::clamp(bank * 0.5f, -1.0f, 1.0f)) / zorl::Radians_Per_Degree_F;
      }
      code(9, k) = 0.0f;
      if (s.Uni(k) == 2 && s.Res(k) == 0 && s.EFFECTIVE_DTT(1, k) <= 1.0e-6f && value(9, k) >= 0.001f) {
        s.EFFECTIVE_DTT(1, k) = 12.398419f / value(9, k);
        value(2, k) = s.EFFECTIVE_DTT(1, k);
      }
    }
    if (s.Npr(k) == 10) {
      float v[5] = {}, c[5] = {};
      if (!Read_Items("fffff", v[0], v[1], v[2], v[3], v[4]) || !Read_Items("fffff", c[0], c[1], c[2], c[3], c[4])) return;
      for (int i = 0; i < 5; ++i) {
        value(4 + i, k) = v[i];
        code(4 + i, k) = c[i];
      }
      directive(k, "Zt", {4});
      directive(k, "dtt1t", {5});
      directive(k, "dtt2t", {6});
      directive(k, "xcross", {7});
      directive(k, "width", {8});
      s.EFFECTIVE_DTT(4, k) = value(5, k);
      s.EFFECTIVE_DTT(5, k) = value(6, k);
    }
    if (s.More(k) == 1 || s.More(k) == 3) {
      if (!Read_Items("ffffff", value(10, k), code(10, k), value(11, k), code(11, k), value(12, k), code(12, k))) return;
      directive(k, "P0", {10});
      directive(k, "Cp", {11});
      directive(k, "Tau", {12});
      if (fix_has(k, "Microabs")) code(10, k) = code(11, k) = code(12, k) = 0.0f;
    }
    for (int32_t f = 1; f <= 10; ++f) s.BKG_PROFILE_FILES(f, k) = std::string(9, ' ');
    if (s.More(k) == 2 || s.More(k) == 3) {
      int32_t n = 0;
      float v[10] = {}, c[10] = {};
      if (!Read_Items_Short("iffffffffff", n, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9])) return;
      if (n > 10 || n < 0) {
        Fail({" Too many profiles contributing to background of pattern# " + Pattern_Tag(k)});
        return;
      }
      // The count and a height for each profile: a height lost would leave
      // the profiles after it moved left. Each height scales a background in
      // counts, so it lies in the background's range (3E38 would make every
      // calculated point infinite).
      if (!Items_Present("iffffffffff", static_cast<size_t>(n) + 1, Last_Item_Line)) return;
      for (int32_t i = 0; i < n; ++i)
        if (!In_Range_As("Background", "height of profile " + std::to_string(i + 1), v[i])) return;
      if (!Read_Items_Short("ffffffffff", c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9])) return;
      s.BKG_PROFILE_COUNT(k) = n;
      for (int32_t i = 1; i <= n; ++i) {
        value(390 + i, k) = v[i - 1];
        code(390 + i, k) = c[i - 1];
        directive(k, "add_back", {390 + i});
      }
      std::string line;
      if (Next_Line(line)) {
        if (contains(line, "Codes")) {
          if (!read_profile_file_codes(k, n)) return;
        } else {
          Give_Back();
        }
      }
    }
    if (!read_background_model(k)) return;
    const int32_t given = s.Nba(k) * s.Nba_Sign(k);
    // The Fourier filter puts the low-frequency part of every cycle's
    // residual into the background itself: a refined profile coefficient
    // would chase the same residual and never settle.
    if (given == -2 && (s.More(k) == 2 || s.More(k) == 3))
      for (int32_t i = 1; i <= s.BKG_PROFILE_COUNT(k); ++i)
        if (std::fabs(code(390 + i, k)) > 0.0f) {
          Fail({" Background profile " + std::to_string(i) + " of pattern# " + Pattern_Tag(k) +
                ": its coefficient cannot be refined with a Fourier-filtered background (Nba=-2)"});
          return;
        }
    int32_t n = 0;
    if ((given == 0 || given == -1 || given == -3 || given == -4 || given == -5)) {
      if (vary_has(k, "back_") && word_count(s.VARY_LINE(k), "back_", n))
        for (int32_t i = 14; i <= std::min(13 + n, Max_Pattern_Slots); ++i)
          if (std::fabs(code(i, k)) < 0.001f) code(i, k) = 1.0f;
      if (fix_has(k, "back_") && word_count(s.FIX_LINE(k), "back_", n))
        for (int32_t i = 14; i <= std::min(13 + n, Max_Pattern_Slots); ++i) code(i, k) = 0.0f;
    }
  }
}

}  // namespace brovenix
