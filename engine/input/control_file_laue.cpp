// The block of a Laue pattern (Uni 10) in place of its wavelength line: the
// set line, the reflection files, the incident spectrum, the absorption model
// and the detector efficiency, and the directive words that refine them.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/input/control_file_lines.h"
#include "engine/input/control_file_reader.h"
#include "engine/run/job_files.h"
#include "engine/run/pattern_settings.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace brovenix {

using namespace pcr;

namespace {

constexpr int32_t Max_Laue_Files = 10;     // the reflection files a pattern holds
constexpr int32_t Max_Flux_Points = 360;  // pattern parameters 41 to 400

PATTERN_SETTINGS_Type& S() { return PATTERN_SETTINGS; }

// The next name line (comment lines skipped), trimmed and echoed; false at the end of the file.
bool next_name_line(std::string& line) {
  while (Next_Line(line)) {
    line = rt::trim(rt::adjustl(rt::fit(line, 80)));
    if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
    return true;
  }
  return false;
}

// A file the block names, found beside the control file (the block keeps
// the name as it is written, in its 80 characters).
bool existing(const std::string& name) {
  std::error_code ec;
  return std::filesystem::is_regular_file(Beside_Control_File(name), ec);
}

// Value lines without codes into consecutive pattern parameters.
bool value_lines(int32_t pat, int32_t first, int32_t lines, int32_t per_line) {
  for (int32_t l = 0; l < lines; ++l) {
    std::vector<float> v(static_cast<size_t>(per_line), 0.0f);
    if (!Read_Items(std::string(static_cast<size_t>(per_line), 'f'), v)) return false;
    for (int32_t i = 0; i < per_line; ++i) S().PATTERN_PARAMS(first + l * per_line + i, pat) = v[static_cast<size_t>(i)];
  }
  return true;
}

// The integer after a directive word ending in "_"; false when the word is absent or no integer follows.
bool word_count(const std::string& line, std::string_view word, int32_t& n) {
  const size_t at = line.find(word);
  return at != std::string::npos && rt::read_list_ios(line.substr(at + word.size()), n) == 0;
}

void refine(int32_t pat, int32_t first, int32_t last) {
  for (int32_t s = std::max(first, 1); s <= std::min(last, Max_Pattern_Slots); ++s)
    if (std::fabs(S().PATTERN_CODES(s, pat)) < 0.001f) S().PATTERN_CODES(s, pat) = 1.0f;
}

void fix(int32_t pat, int32_t first, int32_t last) {
  for (int32_t s = std::max(first, 1); s <= std::min(last, Max_Pattern_Slots); ++s) S().PATTERN_CODES(s, pat) = 0.0f;
}

// The words eff_, flux_, abs_ and multiphase of the pattern's VARY and FIX lines.
void apply_laue_words(int32_t pat) {
  const std::string vary = S().VARY_LINE(pat), fixed = S().FIX_LINE(pat);
  int32_t n = 0;
  if (word_count(vary, "eff_", n)) refine(pat, 1, std::min(n, 11));
  if (word_count(vary, "flux_", n)) refine(pat, 41, 40 + std::min(n, Max_Flux_Points));
  if (word_count(fixed, "flux_", n)) fix(pat, 40 + std::max(n, 0), 400);
  if (word_count(vary, "abs_", n)) {
    n = std::clamp(n, 0, 12);  // twelve coefficients in each variable
    for (int32_t s : {17, 29})
      for (int32_t k = 0; k < n; ++k) S().PATTERN_CODES(s + k, pat) = 1.0f;
  }
  if (word_count(fixed, "abs_", n)) {
    n = std::clamp(n, 0, 12);
    fix(pat, 16 + n, 28);
    fix(pat, 28 + n, 40);
  }
  if (vary.find("multiphase") != std::string::npos) S().Multiphase(pat) = true;
}

}  // namespace

void READ_LAUE_BLOCK(int32_t pat) {
  PATTERN_SETTINGS_Type& s = S();
  const std::string tag = Pattern_Tag(pat);
  if (!Read_Items("iiiifff", s.Laue_Sets(pat), s.Inc_Spect(pat), s.Abs_Model(pat), s.Det_Eff(pat), s.SinTL_Min(pat),
                  s.SinTL_Max(pat), s.SinTL_Step(pat)))
    return;
  s.Thmin(pat) = s.SinTL_Min(pat);
  s.Thmax(pat) = s.SinTL_Max(pat);
  if (s.SinTL_Step(pat) <= 1.0e-6f) s.SinTL_Step(pat) = 0.01f;
  if (s.Laue_Sets(pat) < 1 || s.Laue_Sets(pat) > Max_Laue_Files) {
    Fail({" The number of Laue reflections files must lie between 1 and 10 for pattern " + tag});
    return;
  }
  for (int32_t f = 1; f <= s.Laue_Sets(pat); ++f) {
    std::string name;
    if (!next_name_line(name)) {
      Fail({" Error reading the names of Laue reflections files of pattern " + tag});
      return;
    }
    if (!existing(name)) {
      Fail({" The LAUE reflection file: " + name + " does not exist! -> Pattern#" + tag});
      return;
    }
    s.Intensity_Files(f, pat) = rt::fit(name, 80);
  }
  READ_VARY_FIX(pat);
  if (failed()) return;
  s.Lambda_min(pat) = s.Lambda_max(pat) = 0.0f;
  const int32_t spectrum = s.Inc_Spect(pat);
  if (spectrum == 1) {
    if (!Read_Items("fff", s.Lambda_min(pat), s.Lambda_max(pat), s.Lambda_norm(pat)) || !value_lines(pat, 41, 10, 6))
      return;
  } else if (spectrum == 2) {
    std::string line;
    size_t at = std::string::npos;
    do {
      if (!next_name_line(line)) {
        Fail({" Error reading the name of Flux vs. wavelength histogram file of pattern " + tag});
        return;
      }
      at = line.find("W_HISTOGRAM");
    } while (at == std::string::npos);
    const std::string name = rt::trim(rt::adjustl(line.substr(at + 11)));
    if (!existing(name)) {
      Fail({" The F(L) histogram file: " + name + " does not exist! -> Pattern#" + tag});
      return;
    }
    s.Intensity_Curve_File(pat) = rt::fit(name, 80);
  } else if (spectrum != 0) {
    if (spectrum < 0 || spectrum > Max_Flux_Points) {
      Fail({" The flux histogram of pattern " + tag + " holds 1 to 360 points"});
      return;
    }
    for (int32_t i = 1; i <= spectrum; ++i)
      if (!Read_Items("fff", s.BKG_POS(i, pat), s.PATTERN_PARAMS(40 + i, pat), s.PATTERN_CODES(40 + i, pat))) return;
    s.Lambda_min(pat) = s.BKG_POS(1, pat);
    s.Lambda_max(pat) = s.BKG_POS(spectrum, pat);
  }
  if (s.Abs_Model(pat) == 1) {
    if (!Read_Items("ffff", s.PATTERN_PARAMS(13, pat), s.PATTERN_PARAMS(14, pat), s.PATTERN_PARAMS(15, pat),
                    s.PATTERN_PARAMS(16, pat)) ||
        !Read_Items("ffff", s.PATTERN_CODES(13, pat), s.PATTERN_CODES(14, pat), s.PATTERN_CODES(15, pat),
                    s.PATTERN_CODES(16, pat)) ||
        !value_lines(pat, 17, 4, 6))
      return;
  } else if (s.Abs_Model(pat) == 2) {
    std::vector<float> v(6, 0.0f), c(6, 0.0f);
    if (!Read_Items("ffffff", v) || !Read_Items("ffffff", c)) return;
    for (int32_t k = 0; k < 6; ++k) {
      s.PATTERN_PARAMS(13 + k, pat) = v[static_cast<size_t>(k)];
      s.PATTERN_CODES(13 + k, pat) = c[static_cast<size_t>(k)];
    }
  }
  if (s.Det_Eff(pat) == 1 && !value_lines(pat, 1, 2, 6)) return;
  apply_laue_words(pat);
}

}  // namespace brovenix
