// The profile-points file: line 2 gives the counts and the pattern's
// calibration, then each point gives nine free-format values and its
// coefficients on lines of eight fixed fields (24 columns skipped, F12.4).
#include "engine/input/profile_points_file.h"

#include <algorithm>
#include <fstream>
#include <string>

#include "crystlib/text/zorl_text_utilities.h"
#include "engine/input/control_file_lines.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace brovenix {

namespace {

int32_t count_items(const std::string& text) {
  int32_t n = 0;
  bool inside = false;
  for (char c : text) {
    const bool separator = c == ' ' || c == ',' || c == '\t' || c == '\r';
    if (!separator && !inside) ++n;
    inside = !separator;
  }
  return n;
}

// The nine values of a point entry, which may run over several lines.
bool read_point_values(std::ifstream& in, int32_t& first, int32_t& last, PROFILE_POINT_TYPE& p) {
  std::string text, line;
  while (count_items(text) < 9) {
    if (!std::getline(in, line)) return false;
    text += " " + line;
  }
  int32_t unused1 = 0, unused2 = 0;
  return rt::read_list_ios(text, unused1, unused2, first, last, p.Yobs, p.Var, p.Ycalc, p.Bck, p.Pos) == 0;
}

// ceil(L/8) lines of coefficients: columns 1 to 24 skipped, then eight fields of 12.
bool read_coefficients(std::ifstream& in, std::vector<float>& coef) {
  std::string line;
  for (size_t k = 0; k < coef.size(); ++k) {
    if (k % 8 == 0 && !std::getline(in, line)) return false;
    const std::string field = rt::sub(line, 25 + 12 * static_cast<int>(k % 8), 36 + 12 * static_cast<int>(k % 8));
    if (rt::trim(field).empty()) continue;
    if (rt::read_ios(field, "(F12.4)", coef[k]) != 0) return false;
  }
  return true;
}

}  // namespace

void READ_PROFILE_POINTS(int32_t pat) {
  PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  POINT_ARRAYS_Type& pts = POINT_ARRAYS;
  PROFILE_POINTS_SET_Type& set = PROFILE_POINTS_SET;
  const std::string given = rt::trim(JOB_NAMES.PRF_FILE(pat));
  const std::string name = given.find('.') == std::string::npos ? given + ".spr" : given;
  std::ifstream in(name);
  if (!in) {
    pcr::Fail({" Error reading the profile intensity file: " + given + ".spr"});
    return;
  }
  std::string line1, line2;
  std::getline(in, line1);
  std::getline(in, line2);
  line2 = rt::sub(line2, 1, 80);
  int32_t announced = 0;
  int32_t& nrefl = set.N_spr_refl;
  float& z = s.PATTERN_PARAMS(1, pat);
  const bool ok = s.Uni(pat) == 0
                      ? rt::read_list_ios(line2, announced, nrefl, z, s.PATTERN_PARAMS(2, pat), s.PATTERN_PARAMS(3, pat)) == 0
                      : rt::read_list_ios(line2, announced, nrefl, z, s.EFFECTIVE_DTT(1, pat), s.EFFECTIVE_DTT(2, pat)) == 0;
  if (!ok) rt::read_list_ios(line2, announced, nrefl);
  // The points are the pattern's own, so a count beyond the points a pattern
  // may hold is a damaged line: refused before anything is sized by it (a
  // count near the integer limit would ask for gigabytes).
  if (announced > RUN_ARRAYS.MaxPOINT) {
    pcr::Fail({" Too many profile points in the profile intensity file: " + name,
               rt::write_string("(A,I11)", " Points announced:", announced),
               rt::write_string("(A,I11)", " Maximum (MaxPOINT):", RUN_ARRAYS.MaxPOINT)});
    return;
  }
  if (s.Num_Ref == 0) s.Num_Ref = nrefl;
  set.Refl_Values.assign(static_cast<size_t>(std::max(nrefl, 0)), 0.0f);
  if (pts.PROFILE_POINTS.allocated()) pts.PROFILE_POINTS.deallocate();
  pts.PROFILE_POINTS.allocate(std::max(announced, 0));
  std::string skip;
  std::getline(in, skip);
  std::getline(in, skip);
  const int32_t max_reflx = RUN_ARRAYS.MaxREFLX;
  double sum_yobs = 0.0, sum_var = 0.0;
  int32_t held = 0;
  bool file_short = false;
  for (int32_t i = 1; i <= announced; ++i) {
    PROFILE_POINT_TYPE p;
    int32_t first = 0, last = 0;
    // An entry that cannot be read, or a negative run of reflections, ends the list.
    if (!read_point_values(in, first, last, p) || last < first - 1) {
      file_short = true;
      break;
    }
    p.N_contrib = last - first + 1;
    p.Slot_last = std::max(max_reflx - last, 0) + 1;
    p.Slot_first = std::max(max_reflx - first, 0) + 1;
    p.Coef.assign(static_cast<size_t>(p.N_contrib), 0.0f);
    if (last > s.Num_Ref && s.Ipr(pat) != -2) break;
    if (!read_coefficients(in, p.Coef)) {
      file_short = true;
      break;
    }
    sum_yobs += p.Yobs;
    sum_var += p.Var;
    pts.PROFILE_POINTS(++held) = std::move(p);
  }
  pts.NPROFILE_POINTS = held;
  if (file_short)
    WRITE_MESSAGE(" Warning!!, the profile-points file " + name + " announces" + rt::write_string("(I8)", announced) +
                  " points and holds" + rt::write_string("(I8)", held));
  set.Sum_Yobs = static_cast<float>(sum_yobs);
  set.Mean_Var = held > 0 ? static_cast<float>(sum_var / held) : 0.0f;  // no point held: no variance to average
}

}  // namespace brovenix
