// The profile-points file: line 2 gives the counts and the pattern's
// calibration, then each point gives nine free-format values and its
// coefficients on lines of eight fixed fields (24 columns skipped, F12.4).
#include "engine/input/profile_points_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "crystlib/text/zorl_text_utilities.h"
#include "engine/input/control_file_lines.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/list_values.h"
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

// The file's lines with their numbers, so a refusal can name the line.
struct Spr_Lines {
  std::ifstream& in;
  int32_t number = 0;
  bool next(std::string& line) {
    if (!std::getline(in, line)) return false;
    ++number;
    return true;
  }
};

enum class Entry { Read, End_Of_File, Unreadable };

// The nine values of a point entry, which may run over several lines; the
// items after the ninth (the writer adds the positions of the first and last
// reflection) are not read. The end of the file before the entry is complete
// is the end of a short file; values that are not two integers, first, last
// and five finite reals are an unreadable entry.
Entry read_point_values(Spr_Lines& lines, int32_t& first, int32_t& last, PROFILE_POINT_TYPE& p) {
  std::string text, line;
  while (count_items(text) < 9) {
    if (!lines.next(line)) return Entry::End_Of_File;
    text += " " + line;
  }
  // the nine values checked whole (a decimal comma, a slash, a damaged byte,
  // a value that is not finite are an unreadable entry)
  int32_t unused1 = 0, unused2 = 0;
  return rt::read_line_values(text, rt::Line_Layout{.anything_after = true}, unused1, unused2, first, last, p.Yobs, p.Var,
                              p.Ycalc, p.Bck, p.Pos)
                 .ok()
             ? Entry::Read
             : Entry::Unreadable;
}

// ceil(L/8) lines of coefficients: columns 1 to 24 skipped, then eight fields
// of 12. The coefficients are kept as their lines are read, so a damaged
// reflection run asks for no more room than the lines the file holds.
Entry read_coefficients(Spr_Lines& lines, int64_t count, std::vector<float>& coef) {
  std::string line;
  coef.clear();
  while (static_cast<int64_t>(coef.size()) < count) {
    if (!lines.next(line)) return Entry::End_Of_File;
    for (int k = 0; k < 8 && static_cast<int64_t>(coef.size()) < count; ++k) {
      const std::string field = rt::sub(line, 25 + 12 * k, 36 + 12 * k);
      float value = 0.0f;
      if (!rt::trim(field).empty() && (rt::read_ios(field, "(F12.4)", value) != 0 || !std::isfinite(value)))
        return Entry::Unreadable;
      coef.push_back(value);
    }
  }
  return Entry::Read;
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
  Spr_Lines lines{in};
  // Only the end of the file ends the points early: a line that cannot be
  // read would drop every point after it without a word.
  const auto refuse = [&](int32_t from, const std::string& what) {
    pcr::Fail({" Error reading the profile intensity file " + name + ", line " + std::to_string(from) +
                   (lines.number > from ? " to " + std::to_string(lines.number) : "") + ":",
               " " + what});
  };
  std::string line1, line2;
  lines.next(line1);
  lines.next(line2);
  line2 = rt::sub(line2, 1, 80);
  int32_t announced = 0;
  int32_t& nrefl = set.N_spr_refl;
  float& z = s.PATTERN_PARAMS(1, pat);
  float& second = s.Uni(pat) == 0 ? s.PATTERN_PARAMS(2, pat) : s.EFFECTIVE_DTT(1, pat);
  float& third = s.Uni(pat) == 0 ? s.PATTERN_PARAMS(3, pat) : s.EFFECTIVE_DTT(2, pat);
  // The files this engine writes put the x-unit (an integer) between the
  // counts and the calibration ("Npoi Neff x-unit zero ..."): on a line of six
  // items or more the third is that unit, or every calibration value would
  // take its neighbour's place.
  int32_t x_unit = 0;
  const int calibration = count_items(line2) >= 6
                              ? rt::read_list_ios(line2, announced, nrefl, x_unit, z, second, third)
                              : rt::read_list_ios(line2, announced, nrefl, z, second, third);
  if (calibration != 0 && rt::read_list_ios(line2, announced, nrefl) != 0) {
    refuse(2, "the line does not begin with the counts of points and reflections");
    return;
  }
  if (!std::isfinite(z) || !std::isfinite(second) || !std::isfinite(third)) {
    refuse(2, "a calibration value that is not a finite number");
    return;
  }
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
  // One value per reflection announced (all 0 here; nothing of this run reads
  // them), but never more than the file has characters: a reflection that
  // contributes to a point takes a field of 12 of them, so a larger count is a
  // damaged line and must not size gigabytes. The reflections beyond
  // MaxREFLX stay counted: their slots are clamped, not refused.
  std::error_code size_error;
  const uintmax_t characters = std::filesystem::file_size(name, size_error);
  const int64_t room = size_error ? 0 : static_cast<int64_t>(std::min<uintmax_t>(characters, INT32_MAX));
  set.Refl_Values.assign(static_cast<size_t>(std::clamp<int64_t>(nrefl, 0, room)), 0.0f);
  if (pts.PROFILE_POINTS.allocated()) pts.PROFILE_POINTS.deallocate();
  pts.PROFILE_POINTS.allocate(std::max(announced, 0));
  std::string skip;
  lines.next(skip);
  lines.next(skip);
  const int64_t max_reflx = RUN_ARRAYS.MaxREFLX;
  // Slots of reflections numbered below 0 lie beyond the arrays (the cost
  // skips them); kept in the integer range rather than overflowing it.
  const auto slot = [&](int32_t reflection) {
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(max_reflx - reflection, 0) + 1, INT32_MAX));
  };
  double sum_yobs = 0.0, sum_var = 0.0;
  int32_t held = 0;
  bool file_short = false;
  for (int32_t i = 1; i <= announced; ++i) {
    PROFILE_POINT_TYPE p;
    int32_t first = 0, last = 0;
    const int32_t entry_line = lines.number + 1;
    const Entry values = read_point_values(lines, first, last, p);
    if (values == Entry::End_Of_File) {
      file_short = true;
      break;
    }
    if (values == Entry::Unreadable) {
      refuse(entry_line, "point " + std::to_string(i) + " is not two integers, its first and last reflection and five "
                         "finite numbers (Yobs Var Ycalc Bck Pos)");
      break;
    }
    const int64_t run = static_cast<int64_t>(last) - first + 1;
    if (run < 0) {
      refuse(entry_line, "point " + std::to_string(i) + " ends its reflections before it begins them (last " +
                             std::to_string(last) + ", first " + std::to_string(first) + ")");
      break;
    }
    if (last > s.Num_Ref && s.Ipr(pat) != -2) break;
    const Entry coefficients = read_coefficients(lines, run, p.Coef);
    if (coefficients == Entry::End_Of_File) {
      file_short = true;
      break;
    }
    if (coefficients == Entry::Unreadable) {
      refuse(lines.number, "a coefficient of point " + std::to_string(i) + " is not a finite number in its field of 12");
      break;
    }
    p.N_contrib = static_cast<int32_t>(run);  // at most 8 a line of the file
    p.Slot_last = slot(last);
    p.Slot_first = slot(first);
    sum_yobs += p.Yobs;
    sum_var += p.Var;
    pts.PROFILE_POINTS(++held) = std::move(p);
  }
  pts.NPROFILE_POINTS = held;
  if (pcr::failed()) return;
  if (file_short)
    WRITE_MESSAGE(" Warning!!, the profile-points file " + name + " announces" + rt::write_string("(I8)", announced) +
                  " points and holds" + rt::write_string("(I8)", held));
  set.Sum_Yobs = static_cast<float>(sum_yobs);
  set.Mean_Var = held > 0 ? static_cast<float>(sum_var / held) : 0.0f;  // no point held: no variance to average
  // A file shorter than it announces is read as far as it goes, but a
  // pattern of one point has no step and no degrees of freedom: the run's
  // results would be NaN. (A file announcing no point reads no pattern.)
  if (announced > 0 && held < 2)
    refuse(lines.number, "the file holds " + std::to_string(held) + " of the " + std::to_string(announced) +
                             " points it announces: a pattern of profile points needs two at least");
}

}  // namespace brovenix
