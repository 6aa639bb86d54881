// Reading of powder data files: the layouts by instrument code and extension,
// the checks every reader shares and the pattern's range and statistics.
#include "engine/input/pattern_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/input_value_ranges.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/list_values.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

// Abscissae closer than this fraction of the step count as equally spaced
// (the files hold their abscissae in single precision or as fixed decimals).
constexpr double Equal_Step_Tolerance = 1.0e-4;

std::string data_file_name(int32_t n) { return rt::trim(JOB_NAMES.DATA_FILE(n)) + rt::trim(JOB_NAMES.DATA_EXT(n)); }

// One data file being read: its lines, counted, and its errors, which end
// the run with the file's name and the line.
class Data_File {
 public:
  explicit Data_File(int32_t pattern) : pattern_(pattern), name_(data_file_name(pattern)) {}

  bool next(std::string& line) {
    if (rt::read_line(Data_File_Unit, line) != 0) return false;
    ++line_number_;
    // A carriage return of a file written on another system is no data.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
  [[noreturn]] void fail(const std::string& what) const {
    rt::close(Data_File_Unit);
    const std::string where = line_number_ > 0 ? ", line " + std::to_string(line_number_) : "";
    STOP_MESSAGE("Error reading the data file " + name_ + where + ": " + what, 1);
    throw rt::Stop(Fatal_Stop_Status);  // not reached
  }
  int32_t pattern() const { return pattern_; }
  int line_number() const { return line_number_; }
  // Ends the run on a fault of the line numbered line (not the last read).
  [[noreturn]] void fail_at(int line, const std::string& what) {
    line_number_ = line;
    fail(what);
  }
  // A detector angle in the header that is not the one the run uses.
  void note_header_angle(double angle) const {
    const float used = PATTERN_SETTINGS.TOF_2THETA(pattern_);
    if (angle > 0.0 && angle <= 180.0 && std::fabs(angle - used) <= 0.001) return;
    const std::string given = rt::trim(rt::adjustl(rt::write_string("(G14.6)", angle)));
    const std::string where = "The data file " + name_ + ", line " + std::to_string(line_number_);
    if (!(angle > 0.0 && angle <= 180.0))
      WRITE_MESSAGE(where + ": the header angle " + given + " is no detector angle (0 to 180 degrees), not taken");
    else
      WRITE_MESSAGE(where + ": the header angle " + given + " is not taken: the run uses the bank angle" +
                    rt::write_string("(F10.3)", used) + " of the control file");
  }

 private:
  int32_t pattern_;
  std::string name_;
  int line_number_ = 0;
};

// A count beyond its range (-1E15 typed for a count, a file whose numbers
// have run away) makes the profile sums and the chi-square infinite.
const Input_Value_Range& Count_Range = Input_Value_Range_Of("Count");

// The points of a pattern as they are read: the count is checked against
// MaxPOINT (and the arrays' extent) before a point is stored.
class Point_Sink {
 public:
  explicit Point_Sink(Data_File& file) : file_(file) {
    const auto& T = POINT_ARRAYS.TXV;
    const int32_t n = file.pattern();
    if (!T.allocated() || !POINT_ARRAYS.Y.allocated() || !POINT_ARRAYS.VAR.allocated() || n < T.lbound(2) ||
        n > T.ubound(2))
      file.fail("the point arrays of the pattern are not allocated");
    limit_ = static_cast<int32_t>(std::min<int64_t>(RUN_ARRAYS.MaxPOINT, T.ubound(1)));
  }
  // Refuses a count known in advance before anything is stored.
  void expect(int64_t count) const {
    if (count > limit_) too_many(count);
  }
  void add(double x, double y, std::optional<double> sigma = std::nullopt) {
    if (count_ >= limit_) too_many(static_cast<int64_t>(count_) + 1);
    // The points are kept in single precision: a value beyond its range
    // (1E39, or a sigma whose square is) would be stored as an infinity.
    constexpr double most = std::numeric_limits<float>::max();
    const auto single = [](double v) { return std::fabs(v) <= most; };
    if (!single(x) || !single(y) || (sigma && !(std::fabs(*sigma) <= std::sqrt(most))))
      file_.fail("a value that is not a finite number");
    if (!In_Input_Range(Count_Range, y))
      file_.fail("the count " + rt::trim(rt::adjustl(rt::write_string("(G14.6)", y))) + " of point " +
                 std::to_string(count_ + 1) + " lies beyond +/-1E12");
    ++count_;
    lines_.push_back(file_.line_number());
    const int32_t n = file_.pattern();
    POINT_ARRAYS.TXV(count_, n) = static_cast<float>(x);
    POINT_ARRAYS.Y(count_, n) = static_cast<float>(y);
    // A sigma that is not positive gives no weight of its own: the counting
    // variance takes its place.
    POINT_ARRAYS.VAR(count_, n) = sigma && *sigma > 0 ? static_cast<float>(*sigma * *sigma) : -1.0f;
  }
  int32_t count() const { return count_; }
  // The line of the file that holds point i (from 1).
  int line_of(int32_t i) const { return i >= 1 && i <= count_ ? lines_[static_cast<size_t>(i - 1)] : 0; }

 private:
  [[noreturn]] void too_many(int64_t count) const {
    file_.fail("more than " + std::to_string(limit_) + " points (" + std::to_string(count) +
               "); raise MaxPOINT in brovenix.dim");
  }
  Data_File& file_;
  int32_t limit_ = 0;
  int32_t count_ = 0;
  std::vector<int> lines_;
};

// The words of a line: separated by blanks, tabs, commas or semicolons.
std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  for (char c : line) {
    if (c == ' ' || c == '\t' || c == ',' || c == ';') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// A whole word read as a number, in any locale ("1.5", "-2e3", "7").
std::optional<double> number_of(const std::string& word) {
  double v = 0;
  const char* begin = word.data();
  if (!word.empty() && word[0] == '+') ++begin;
  const auto [end, ec] = std::from_chars(begin, word.data() + word.size(), v);
  if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return v;
}

// Every number of a line of free-format data, the line read whole: numbers
// between blanks or tabs, no "/" among them, no word, no comma between two
// digits (a decimal comma would split one number into two and shift every
// point after it).
std::vector<double> line_numbers(Data_File& f, const std::string& line) {
  std::vector<float> v;
  const rt::Line_Read r = rt::read_line_all(line, v);
  if (!r.ok()) f.fail("the line is not a line of numbers: " + r.what());
  return {v.begin(), v.end()};
}

// The abscissa, the intensity and, where the layout has it, its sigma of
// one line: two or three numbers, nothing after them.
void add_point_line(Data_File& f, Point_Sink& sink, const std::string& line, bool with_sigma, const char* layout) {
  double x = 0, y = 0, e = 0;
  const rt::Line_Read r = with_sigma ? rt::read_line_values(line, rt::Line_Layout{.optional = 1}, x, y, e)
                                     : rt::read_line_values(line, x, y);
  if (!r.ok()) f.fail(std::string("the line is not a point of the layout ") + layout + ": " + r.what());
  sink.add(x, y, with_sigma && r.count == 3 ? std::optional<double>(e) : std::nullopt);
}

bool blank_or_comment(const std::string& line, const char* marks) {
  const size_t k = line.find_first_not_of(" \t");
  return k == std::string::npos || std::string_view(marks).find(line[k]) != std::string_view::npos;
}

// Header words that carry the sample temperature and the run number:
// "TEMP 300.5", "TSAMPLE=10", "NUMOR 12345" (any case). The detector angle
// of a time-of-flight or energy-dispersive bank ("2THETA = 145", "TTH 145")
// is the control file's (its 2ThetaBank, or the resolution file's): the
// conversion constants and the new control file take that one, so a header
// angle is only compared with it, and one that differs is named.
void header_values(const Data_File& f, const std::string& line) {
  const int32_t n = f.pattern();
  std::string text = line;
  std::replace(text.begin(), text.end(), '=', ' ');
  const std::vector<std::string> w = words_of(text);
  for (size_t k = 0; k + 1 < w.size(); ++k) {
    const std::string key = rt::upper(w[k]);
    const std::optional<double> v = number_of(w[k + 1]);
    if (!v) continue;
    if (key == "TEMP" || key == "TSAMPLE") PATTERN_SETTINGS.TSample(n) = static_cast<float>(*v);
    if (key == "NUMOR" && *v >= 0 && *v <= 2147483647.0) PATTERN_SETTINGS.Numor(n) = static_cast<int32_t>(*v);
    if ((key == "2THETA" || key == "TTH") && (PATTERN_SETTINGS.Uni(n) == 1 || PATTERN_SETTINGS.Uni(n) == 2))
      f.note_header_angle(*v);
  }
}

[[noreturn]] void more_than_announced(const Data_File& f, int64_t m) {
  f.fail("more intensities than the " + std::to_string(m) + " that Thmin, Step and Thmax announce");
}

// Ins 0: header lines beginning with "!", the line "Thmin Step Thmax", then
// the intensities in free format, as many per line as wanted.
void read_free_format(Data_File& f, Point_Sink& sink) {
  std::string line;
  do {
    if (!f.next(line)) f.fail("the file ends before the line Thmin Step Thmax");
    if (blank_or_comment(line, "!")) header_values(f, line);
  } while (blank_or_comment(line, "!"));
  const std::vector<std::string> w = words_of(line);
  std::optional<double> x0, step, x1;
  if (w.size() >= 3) x0 = number_of(w[0]), step = number_of(w[1]), x1 = number_of(w[2]);
  if (!x0 || !step || !x1) f.fail("the line Thmin Step Thmax holds no three numbers");
  if (!(*step > 0) || !(*x1 >= *x0)) f.fail("the step must be positive and Thmax not below Thmin");
  const double span = std::floor((*x1 - *x0) / *step + 0.5);
  if (span >= 2147483647.0) f.fail("Thmin, Step and Thmax give more points than can be counted");
  const int64_t m = static_cast<int64_t>(span) + 1;
  sink.expect(m);
  while (sink.count() < m) {
    if (!f.next(line))
      f.fail("the file ends after " + std::to_string(sink.count()) + " of " + std::to_string(m) + " intensities");
    if (blank_or_comment(line, "!")) continue;
    for (const double y : line_numbers(f, line)) {
      if (sink.count() == m) more_than_announced(f, m);
      sink.add(*x0 + sink.count() * *step, y);
    }
  }
  // Intensities beyond the announced range mean that Thmin, Step or Thmax do
  // not describe the file: the points would sit at the wrong angles. Text
  // after the last intensity is no data.
  while (f.next(line))
    for (const std::string& word : words_of(line))
      if (number_of(word)) more_than_announced(f, m);
}

// Ins 10: six header lines, then "x y [sigma]" per line.
void read_xy_sigma(Data_File& f, Point_Sink& sink) {
  std::string line;
  for (int k = 0; k < 6; ++k) {
    if (!f.next(line)) f.fail("the file ends within its six header lines");
    header_values(f, line);
  }
  while (f.next(line))
    if (!blank_or_comment(line, "!#") && !rt::blank_line(line)) add_point_line(f, sink, line, true, "x y [sigma]");
}

// In a line whose values are separated by commas, a comma between two digits
// where the other separators are a comma and a blank ("551,09, 4366,0") is a
// decimal comma: it would split one number into two.
bool decimal_comma_among_separators(const std::string& line) {
  bool between_digits = false, spaced = false;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (size_t k = 0; k < line.size(); ++k) {
    if (line[k] != ',') continue;
    if (k > 0 && k + 1 < line.size() && digit(line[k - 1]) && digit(line[k + 1]))
      between_digits = true;
    else
      spaced = true;
  }
  return between_digits && spaced;
}

// A data line of a .csv file: the abscissa, the intensity and maybe sigma,
// separated by commas or semicolons (blanks around them are no values), or,
// in a line that holds neither, by blanks or tabs (the x y files of other
// programs). A decimal comma makes more fields than the layout's three, or a
// field that is no number, and is refused.
void add_csv_line(Data_File& f, Point_Sink& sink, const std::string& line) {
  if (rt::blank_line(line)) return;
  const std::string text = rt::clean_line(line);
  if (decimal_comma_among_separators(text))
    f.fail("a comma between two digits where the values are separated by a comma and a blank (a decimal comma?)");
  std::vector<std::string> fields(1);
  if (text.find_first_of(",;") == std::string::npos) {
    fields = words_of(text);
  } else {
    for (const char c : text) {
      if (c == ',' || c == ';')
        fields.emplace_back();
      else
        fields.back() += c;
    }
    // a separator that closes the line adds no field
    if (fields.size() > 1 && rt::trim(fields.back()).empty()) fields.pop_back();
  }
  if (fields.size() < 2 || fields.size() > 3)
    f.fail("the line holds " + std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields") + ", not the abscissa, the intensity and maybe its sigma" +
           (fields.size() > 3 ? " (a decimal comma?)" : ""));
  std::optional<double> v[3];
  for (size_t k = 0; k < fields.size(); ++k) {
    const std::string t = rt::trim(rt::adjustl(fields[k]));
    v[k] = number_of(t);
    if (!v[k]) f.fail("field " + std::to_string(k + 1) + " (\"" + t.substr(0, 40) + "\") is not a number");
  }
  sink.add(*v[0], *v[1], fields.size() == 3 ? v[2] : std::nullopt);
}

// .csv: header lines until the first line that begins with a number, then
// "x,y[,sigma]" per line.
void read_csv(Data_File& f, Point_Sink& sink) {
  std::string line;
  bool data = false;
  while (f.next(line)) {
    if (blank_or_comment(line, "!#")) continue;
    const std::vector<std::string> w = words_of(line);
    // A line of separators alone is a header line before the data; within
    // the data it lacks its abscissa and intensity.
    if (!data && (w.empty() || !number_of(w[0]))) {
      header_values(f, line);
      continue;
    }
    data = true;
    add_csv_line(f, sink, line);
  }
}

// The lines of a block of counts: every line holds as many counts as the
// first, the last at most as many. A line that lost a count (or holds one
// more) would move every count after it by a step, so it is found by its own
// number.
class Counts_Per_Line {
 public:
  explicit Counts_Per_Line(Data_File& f) : f_(f) {}
  // Before the counts of the next line are taken: the line before it was
  // short, and it was not the last.
  void next_line() {
    if (per_line_ != 0 && last_count_ < per_line_)
      f_.fail_at(last_line_, "the line holds " + std::to_string(last_count_) + " counts, not the " +
                                 std::to_string(per_line_) + " of the first line of the scan, and is not its last");
  }
  // The line just read held count counts.
  void counted(int64_t count) {
    last_count_ = count;
    last_line_ = f_.line_number();
    if (per_line_ == 0) per_line_ = count;
    if (count > per_line_)
      f_.fail("the line holds " + std::to_string(count) + " counts, more than the " + std::to_string(per_line_) +
              " of the first line of the scan");
  }

 private:
  Data_File& f_;
  int64_t per_line_ = 0, last_count_ = 0;
  int last_line_ = 0;
};

// A fixed-width field of a line (blank beyond its end).
std::string field(const std::string& line, size_t start, size_t width) {
  return start < line.size() ? rt::fit(line.substr(start, width), static_cast<int>(width)) : std::string(width, ' ');
}

// Ins 12: a raw file of the GSAS layout: a title line, lines up to the first
// "BANK" line, then the points of that bank in the layout the BANK line
// names. Constant-wavelength abscissae are in centidegrees, time of flight
// in microseconds.
void read_gsas(Data_File& f, Point_Sink& sink) {
  std::string line;
  if (!f.next(line)) f.fail("the file is empty");
  header_values(f, line);
  while (true) {
    if (!f.next(line)) f.fail("no BANK line");
    if (rt::upper(rt::sub(rt::adjustl(line), 1, 4)) == "BANK") break;
    header_values(f, line);
  }
  const std::vector<std::string> w = words_of(line);
  if (w.size() < 7) f.fail("the BANK line needs the bank, channel and record counts, the bin type and its coefficients");
  const std::optional<double> channels = number_of(w[2]);
  if (!channels || *channels < 1 || *channels > 2147483647.0) f.fail("the channel count of the BANK line");
  const int64_t nchan = static_cast<int64_t>(*channels);
  const std::string bintyp = rt::upper(w[4]);
  double b[4] = {0, 0, 0, 0};
  for (size_t k = 0; k < 4 && 5 + k < w.size(); ++k) {
    const std::optional<double> v = number_of(w[5 + k]);
    if (!v) f.fail("\"" + w[5 + k] + "\" is no bin coefficient");
    b[k] = *v;
  }
  const std::string type = w.size() >= 10 ? rt::upper(w[9]) : (w.size() == 9 && !number_of(w[8]) ? rt::upper(w[8]) : "STD");
  const bool tof = PATTERN_SETTINGS.Uni(f.pattern()) == 1;
  const double unit = tof ? 1.0 : 0.01;  // centidegrees to degrees
  const bool constant = bintyp == "CONST" || bintyp == "CONS";
  const bool logarithmic = bintyp == "LOG" || bintyp == "LOG6";
  if (type != "FXYE" && !constant && !logarithmic) f.fail("bin type " + w[4] + " is not read by this engine");
  if (type != "STD" && type != "ESD" && type != "ALT" && type != "FXYE") f.fail("data type " + type + " is unknown");
  if (constant && !(b[1] > 0)) f.fail("the step of a CONST bank must be positive");
  if (logarithmic && !(b[0] > 0 && b[2] > 0)) f.fail("a LOG bank needs a positive start and ratio");
  sink.expect(nchan);
  auto abscissa = [&](int64_t i) {  // i from 0
    return constant ? (b[0] + static_cast<double>(i) * b[1]) * unit : b[0] * std::pow(1.0 + b[2], static_cast<double>(i)) * unit;
  };
  while (sink.count() < nchan) {
    if (!f.next(line) || rt::upper(rt::sub(rt::adjustl(line), 1, 4)) == "BANK")
      f.fail("the bank ends after " + std::to_string(sink.count()) + " of " + std::to_string(nchan) + " points");
    if (type == "FXYE") {
      if (blank_or_comment(line, "#")) continue;
      const std::vector<std::string> v = words_of(line);
      if (v.size() < 3) f.fail("an FXYE line needs the abscissa, the intensity and its sigma");
      std::optional<double> x = number_of(v[0]), y = number_of(v[1]), e = number_of(v[2]);
      if (!x || !y || !e) f.fail("an FXYE line holds no three numbers");
      sink.add(*x * unit, *y, e);
      continue;
    }
    // Fixed-width records: STD 10 points of (I2,F6.0) counter count and
    // counts; ESD 5 of (F8.0,F8.0) intensity and sigma; ALT 4 of
    // (F8.0,F7.4,F5.4) abscissa times 32, intensity and sigma.
    const int per_line = type == "STD" ? 10 : type == "ESD" ? 5 : 4;
    const int width = type == "STD" ? 8 : type == "ESD" ? 16 : 20;
    // Fields past the end of a line are absent, not zero: a cut file is
    // reported instead of being filled up with empty points.
    const int used = rt::len_trim(line);
    // The fields are columns: a tab or another control character moves
    // every field after it, and a line of fewer fields than its layout's
    // (not the bank's last) would shift every later point.
    for (const char c : line) {
      if (static_cast<unsigned char>(c) < 32 || c == 127)
        f.fail("a control character (code " + std::to_string(static_cast<int>(static_cast<unsigned char>(c))) +
               ") in a line of fixed columns");
      // a comma would end a field early: "10,05" read as 10
      if (c == ',') f.fail("a comma in a line of fixed columns (a decimal comma?)");
    }
    // Every field is right-aligned in its columns: a line that ends inside
    // a field is a cut record (" 1" of a counter with its count lost would
    // read as 0 counts).
    if (used % width != 0)
      f.fail("the line ends inside its field " + std::to_string(used / width + 1) + " (columns " +
             std::to_string(used / width * width + 1) + " to " + std::to_string((used / width + 1) * width) +
             "): a cut " + type + " record");
    const int64_t fields = (used + width - 1) / width;
    if (fields < std::min<int64_t>(per_line, nchan - sink.count()))
      f.fail("the line holds " + std::to_string(fields) + " of the " + std::to_string(per_line) + " " + type +
             " fields of its layout, and the bank has " + std::to_string(nchan - sink.count()) + " points to come");
    for (int k = 0; k < per_line && sink.count() < nchan && width * k < used; ++k) {
      if (type == "STD") {
        int32_t counters = 0;
        float counts = 0;
        if (rt::read_ios(field(line, width * k, width), "(I2,F6.0)", counters, counts) != 0) f.fail("an unreadable STD field");
        // The counts' variance divided among the counters that summed them.
        const double var = std::max(1.0, static_cast<double>(counts)) / std::max(1, counters);
        sink.add(abscissa(sink.count()), counts, std::sqrt(var));
      } else if (type == "ESD") {
        float y = 0, e = 0;
        if (rt::read_ios(field(line, width * k, width), "(F8.0,F8.0)", y, e) != 0) f.fail("an unreadable ESD field");
        sink.add(abscissa(sink.count()), y, e);
      } else {
        float x = 0, y = 0, e = 0;
        if (rt::read_ios(field(line, width * k, width), "(F8.0,F7.4,F5.4)", x, y, e) != 0) f.fail("an unreadable ALT field");
        sink.add(x / 32.0 * unit, y, e);
      }
    }
  }
}

// The text after the first "=" of a key line, as a number.
std::optional<double> key_value(const std::string& line) {
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return std::nullopt;
  const std::vector<std::string> w = words_of(line.substr(eq + 1));
  return w.empty() ? std::nullopt : number_of(w[0]);
}

// .uxd (and Ins 9): key lines "_KEY=value" and comment lines ";" up to the
// first data block, which is either "_COUNT" (counts only, at _START plus
// multiples of _STEPSIZE) or "_2THETACOUNTS" (a 2-theta and a count per
// line); the block ends at the next line that begins with "_", ";" or "*".
// A "/" is no end: a damaged line would drop every count after it. Only the
// first range is read; _TEMPERATURE sets the sample temperature. The lines of
// a _COUNT block hold as many counts as the first (the last at most as
// many), and a range that declares its count (_STEPCOUNT) holds that many.
void read_uxd(Data_File& f, Point_Sink& sink) {
  std::string line;
  std::optional<double> start, step, steps;
  bool pairs = false;
  while (true) {
    if (!f.next(line)) f.fail("no _COUNT or _2THETACOUNTS data block");
    const std::string t = rt::upper(rt::trim(rt::adjustl(line)));
    if (t.empty() || t[0] == ';') continue;
    if (t.find("_2THETACOUNTS") != std::string::npos) {
      pairs = true;
      break;
    }
    if (t.find("_COUNT") != std::string::npos) break;
    if (t.rfind("_START=", 0) == 0 || t.rfind("_START =", 0) == 0) start = key_value(t);
    if (t.rfind("_STEPSIZE", 0) == 0) step = key_value(t);
    if (t.rfind("_STEPCOUNT", 0) == 0) steps = key_value(t);
    if (t.rfind("_TEMPERATURE", 0) == 0) {
      if (const std::optional<double> v = key_value(t)) PATTERN_SETTINGS.TSample(f.pattern()) = static_cast<float>(*v);
    }
  }
  if (!pairs && (!start || !step || !(*step > 0))) f.fail("a _COUNT block needs _START and a positive _STEPSIZE");
  Counts_Per_Line lines(f);
  while (f.next(line)) {
    const std::string t = rt::trim(rt::adjustl(line));
    if (t.empty()) continue;
    if (std::string_view("_;*").find(t[0]) != std::string_view::npos) break;
    if (rt::blank_line(t)) continue;
    if (pairs) {
      // a 2-theta and a count, words after them (a note) allowed
      double x = 0, y = 0;
      const rt::Line_Read r = rt::read_line_values(t, rt::Line_Layout{.words_after = true}, x, y);
      if (!r.ok()) f.fail("the line is not a _2THETACOUNTS line of a 2-theta and a count: " + r.what());
      sink.add(x, y);
      continue;
    }
    lines.next_line();
    const std::vector<double> counts = line_numbers(f, t);
    for (const double y : counts) sink.add(*start + sink.count() * *step, y);
    lines.counted(static_cast<int64_t>(counts.size()));
  }
  if (steps && !pairs && *steps != static_cast<double>(sink.count()))
    f.fail("the _COUNT block holds " + std::to_string(sink.count()) + " counts, not the " +
           (*steps == std::floor(*steps) && std::fabs(*steps) < 1.0e15 ? std::to_string(static_cast<int64_t>(*steps))
                                                                         : rt::trim(rt::write_string("(G14.6)", *steps))) +
           " of its _STEPCOUNT");
}

// The text between <tag ...> and </tag> within [from, to) of xml, or
// nullopt; attributes of the opening tag are passed to attrs.
std::optional<std::string> xml_element(const std::string& xml, size_t& from, size_t to, const std::string& tag,
                                       std::string* attrs = nullptr) {
  size_t open = from;
  while (true) {
    open = xml.find("<" + tag, open);
    if (open == std::string::npos || open >= to) return std::nullopt;
    const char after = open + tag.size() + 1 < xml.size() ? xml[open + tag.size() + 1] : '\0';
    if (after == '>' || after == ' ' || after == '\t' || after == '\n' || after == '\r') break;
    ++open;
  }
  const size_t head_end = xml.find('>', open);
  if (head_end == std::string::npos || head_end >= to) return std::nullopt;
  if (attrs) *attrs = xml.substr(open + tag.size() + 1, head_end - open - tag.size() - 1);
  const size_t close = xml.find("</" + tag + ">", head_end);
  if (close == std::string::npos || close > to) return std::nullopt;
  from = close + tag.size() + 3;
  return xml.substr(head_end + 1, close - head_end - 1);
}

std::vector<double> numbers_of(Data_File& f, const std::string& text, const char* what) {
  std::vector<double> v;
  for (const std::string& word : words_of(text)) {
    const std::optional<double> x = number_of(word);
    if (!x) f.fail("\"" + word.substr(0, 40) + "\" in the " + what + " is no number");
    v.push_back(*x);
  }
  return v;
}

// .xrdml: the first <dataPoints> block: the 2Theta <positions> (start and
// end, or a list), the <intensities> or <counts>, and the optional
// <beamAttenuationFactors>, which multiply the counts and their sigma.
void read_xrdml(Data_File& f, Point_Sink& sink) {
  // The whole file: its data lines are long, its size is that of a scan.
  std::string xml, line;
  while (f.next(line)) {
    xml += line;
    xml += '\n';
    if (xml.size() > (size_t{1} << 30)) f.fail("the file is larger than 1 GB");
  }
  size_t at = 0;
  const std::optional<std::string> block = xml_element(xml, at, xml.size(), "dataPoints");
  if (!block) f.fail("no <dataPoints> element");
  const std::string& d = *block;
  std::optional<std::string> positions;
  for (size_t p = 0;;) {
    std::string attrs;
    const std::optional<std::string> e = xml_element(d, p, d.size(), "positions", &attrs);
    if (!e) break;
    if (attrs.find("axis=\"2Theta\"") != std::string::npos) {
      positions = e;
      break;
    }
  }
  if (!positions) f.fail("no 2Theta <positions> element");
  size_t p = 0;
  std::optional<std::string> counts = xml_element(d, p, d.size(), "intensities");
  p = 0;
  if (!counts) counts = xml_element(d, p, d.size(), "counts");
  if (!counts) f.fail("no <intensities> or <counts> element");
  const std::vector<double> y = numbers_of(f, *counts, "counts");
  p = 0;
  const std::optional<std::string> factors_text = xml_element(d, p, d.size(), "beamAttenuationFactors");
  const std::vector<double> factors = factors_text ? numbers_of(f, *factors_text, "attenuation factors") : std::vector<double>{};
  if (!factors.empty() && factors.size() != y.size()) f.fail("the attenuation factors do not match the counts");
  sink.expect(static_cast<int64_t>(y.size()));
  size_t q = 0;
  const std::optional<std::string> list = xml_element(*positions, q, positions->size(), "listPositions");
  std::vector<double> x;
  if (list) {
    x = numbers_of(f, *list, "positions");
    if (x.size() != y.size()) f.fail("the positions do not match the counts");
  } else {
    q = 0;
    const std::optional<std::string> a = xml_element(*positions, q, positions->size(), "startPosition");
    const std::optional<std::string> b = xml_element(*positions, q, positions->size(), "endPosition");
    if (!a || !b) f.fail("the 2Theta positions need a start and an end");
    const std::vector<double> ab = numbers_of(f, *a + " " + *b, "positions");
    if (ab.size() != 2 || y.size() < 2) f.fail("the 2Theta positions need a start, an end and two counts");
    for (size_t i = 0; i < y.size(); ++i) x.push_back(ab[0] + (ab[1] - ab[0]) * static_cast<double>(i) / (y.size() - 1));
  }
  for (size_t i = 0; i < y.size(); ++i) {
    if (factors.empty())
      sink.add(x[i], y[i]);
    else
      sink.add(x[i], y[i] * factors[i], factors[i] * std::sqrt(std::max(y[i], 1.0)));
  }
}

// .udf: header lines "Key, value, ..., /" up to the line "RawScan"; the
// angle range comes from "DataAngleRange, start, end" and the step from
// "ScanStepSize, step"; then the counts, separated by commas, up to "/".
void read_udf(Data_File& f, Point_Sink& sink) {
  std::string line;
  std::optional<double> start, end, step;
  while (true) {
    if (!f.next(line)) f.fail("no RawScan line");
    const std::vector<std::string> w = words_of(line);
    if (w.empty()) continue;
    const std::string key = rt::upper(w[0]);
    if (key == "RAWSCAN") break;
    if (key == "DATAANGLERANGE" && w.size() > 1) start = number_of(w[1]);
    if (key == "DATAANGLERANGE" && w.size() > 2) end = number_of(w[2]);
    if (key == "SCANSTEPSIZE" && w.size() > 1) step = number_of(w[1]);
  }
  if (!start || !step || !(*step > 0)) f.fail("the header needs DataAngleRange and a positive ScanStepSize");
  bool ended = false;
  Counts_Per_Line lines(f);
  while (!ended && f.next(line)) {
    if (rt::blank_line(line)) continue;
    lines.next_line();
    const int32_t before = sink.count();
    // counts separated by commas; the closing "/" may follow the last count
    // without a separator
    std::string t = rt::trim(rt::clean_line(line));
    const size_t slash = t.find('/');
    if (slash != std::string::npos) {
      if (!rt::trim(t.substr(slash + 1)).empty()) f.fail("values after the closing \"/\"");
      t.erase(slash);
      ended = true;
    }
    if (decimal_comma_among_separators(t))
      f.fail("a comma between two digits where the counts are separated by a comma and a blank (a decimal comma?)");
    std::vector<std::string> fields(1);
    for (const char c : t) {
      if (c == ',')
        fields.emplace_back();
      else
        fields.back() += c;
    }
    if (fields.size() > 1 && rt::trim(fields.back()).empty() && !ended) fields.pop_back();
    for (size_t k = 0; k < fields.size(); ++k) {
      const std::string word = rt::trim(rt::adjustl(fields[k]));
      if (word.empty() && ended && k + 1 == fields.size() && k > 0) break;  // "11,/"
      const std::optional<double> y = number_of(word);
      if (!y) f.fail("count " + std::to_string(k + 1) + " of the line (\"" + word.substr(0, 40) + "\") is not a number");
      sink.add(*start + sink.count() * *step, *y);
    }
    lines.counted(sink.count() - before);
  }
  if (!ended) f.fail("the scan ends without its closing \"/\"");
  // The declared range tells the count: a lost or split count would move
  // every point after it.
  if (end) {
    const double span = std::floor((*end - *start) / *step + 0.5);
    if (span >= 0 && span < 2147483647.0 && static_cast<int64_t>(span) + 1 != sink.count())
      f.fail("the scan holds " + std::to_string(sink.count()) + " counts, the " + std::to_string(static_cast<int64_t>(span) + 1) +
             " of DataAngleRange and ScanStepSize expected");
  }
}

// .jcp: a JCAMP-DX spectrum in plain numbers: "##FIRSTX=", "##LASTX=",
// "##NPOINTS=", optional "##XFACTOR=" and "##YFACTOR=", then after
// "##XYDATA=(X++(Y..Y))" lines of an abscissa followed by ordinates, up to
// "##END=". The abscissae are FIRSTX + k (LASTX - FIRSTX) / (NPOINTS - 1).
void read_jcp(Data_File& f, Point_Sink& sink) {
  std::string line;
  std::optional<double> first, last, npoints;
  double xfactor = 1.0, yfactor = 1.0;
  while (true) {
    if (!f.next(line)) f.fail("no ##XYDATA= line");
    const std::string t = rt::upper(rt::trim(rt::adjustl(line)));
    if (t.rfind("##XYDATA=", 0) == 0) {
      if (t.find("(X++(Y..Y))") == std::string::npos) f.fail("only ##XYDATA=(X++(Y..Y)) is read");
      break;
    }
    if (t.rfind("##FIRSTX=", 0) == 0) first = key_value(t);
    if (t.rfind("##LASTX=", 0) == 0) last = key_value(t);
    if (t.rfind("##NPOINTS=", 0) == 0) npoints = key_value(t);
    if (t.rfind("##YFACTOR=", 0) == 0) yfactor = key_value(t).value_or(1.0);
    if (t.rfind("##XFACTOR=", 0) == 0) xfactor = key_value(t).value_or(1.0);
  }
  if (!first || !last || !npoints || *npoints < 2 || *npoints > 2147483647.0 || !(*last > *first))
    f.fail("the header needs ##FIRSTX, a larger ##LASTX and ##NPOINTS of at least 2");
  const int64_t n = static_cast<int64_t>(*npoints);
  sink.expect(n);
  const double step = (*last - *first) / static_cast<double>(n - 1);
  while (sink.count() < n) {
    if (!f.next(line)) f.fail("the data end after " + std::to_string(sink.count()) + " of " + std::to_string(n) + " points");
    const std::string t = rt::trim(rt::adjustl(line));
    if (t.rfind("##", 0) == 0) f.fail("the data end after " + std::to_string(sink.count()) + " of " + std::to_string(n) + " points");
    if (rt::blank_line(t)) continue;
    std::vector<float> v;
    const rt::Line_Read r = rt::read_line_all(t, v);
    if (!r.ok())
      f.fail("the line is not an abscissa and its ordinates: " + r.what() +
             (r.fault == rt::Line_Fault::Not_A_Number ? " (compressed data are not read)" : ""));
    if (v.size() < 2) f.fail("the line holds no ordinate after its abscissa");
    // The abscissa of the line is that of its first ordinate: an ordinate
    // lost or split on a line before moves it.
    const double expected = *first + sink.count() * step;
    if (std::fabs(v[0] * xfactor - expected) > 0.5 * step)
      f.fail("the line's abscissa " + rt::trim(rt::adjustl(rt::write_string("(G14.6)", v[0]))) + " is not that of point " +
             std::to_string(sink.count() + 1) + " (" + rt::trim(rt::adjustl(rt::write_string("(G14.6)", expected))) +
             "): an ordinate before it was lost or split");
    if (sink.count() + static_cast<int64_t>(v.size()) - 1 > n)
      f.fail("more ordinates than the " + std::to_string(n) + " of ##NPOINTS");
    for (size_t k = 1; k < v.size(); ++k) sink.add(*first + sink.count() * step, v[k] * yfactor);
  }
}

// Averages every ste consecutive points into one (a last, shorter group is
// averaged over its own points): abscissa and intensity are means, the
// variance that of the mean.
// The group bounds are counted in 64 bits: a Ste of 2147483647 would carry
// a 32-bit bound past its largest value.
int32_t thin_points(int32_t n, int32_t count, int32_t ste) {
  auto& P = POINT_ARRAYS;
  int32_t kept = 0;
  for (int64_t first = 1; first <= count; first += ste) {
    const int32_t last = static_cast<int32_t>(std::min<int64_t>(count, first + ste - 1));
    double x = 0, y = 0, var = 0;
    for (int32_t i = static_cast<int32_t>(first); i <= last; ++i) x += P.TXV(i, n), y += P.Y(i, n), var += P.VAR(i, n);
    const double k = last - first + 1;
    ++kept;
    P.TXV(kept, n) = static_cast<float>(x / k);
    P.Y(kept, n) = static_cast<float>(y / k);
    P.VAR(kept, n) = static_cast<float>(var / (k * k));
  }
  return kept;
}

// The shared end of every layout: scaling, variances, thinning, the checks
// of the abscissae and the pattern's range and statistics.
void finish_pattern(Data_File& f, int32_t count, std::vector<int> lines_of_points) {
  const int32_t n = f.pattern();
  auto& P = POINT_ARRAYS;
  auto& S = PATTERN_SETTINGS;
  if (count < 2) f.fail("fewer than two points");
  const double c = S.Cnorm(n) > 0 ? S.Cnorm(n) : 1.0;
  for (int32_t i = 1; i <= count; ++i) {
    const double y = P.Y(i, n);
    const double var = P.VAR(i, n) > 0 ? P.VAR(i, n) : std::max(y, 1.0);
    P.Y(i, n) = static_cast<float>(c * y);
    P.VAR(i, n) = static_cast<float>(std::max(c * c * var, static_cast<double>(std::numeric_limits<float>::min())));
  }
  if (S.Ste(n) > 1) {
    const int32_t read = count;
    count = thin_points(n, count, S.Ste(n));
    lines_of_points.clear();  // an averaged point has no line of its own
    // Fewer points than refined parameters leave the normal equations
    // singular or the fit meaningless, and the control file would be
    // rewritten with the reduced range and step of that fit. Fewer than two
    // points are the data file's own refusal below, at its last line.
    if (count >= 2 && count <= RUN_ARRAYS.N_Refined) {
      rt::close(Data_File_Unit);
      STOP_MESSAGE("The reduction of pattern " + std::to_string(n) + " by Ste " + std::to_string(S.Ste(n)) +
                       " (the job line of " + rt::trim(JOB_NAMES.CODFIL) + ".pcr) leaves " + std::to_string(count) + " of its " +
                       std::to_string(read) + " points, not more than the " + std::to_string(RUN_ARRAYS.N_Refined) +
                       " refined parameters",
                   1);
    }
  }
  if (count < 2) f.fail("fewer than two points after the reduction by Ste");
  double ymax = P.Y(1, n);
  for (int32_t i = 2; i <= count; ++i) {
    if (!(P.TXV(i, n) > P.TXV(i - 1, n)))
      f.fail_at(lines_of_points.empty() ? f.line_number() : lines_of_points[static_cast<size_t>(i - 1)],
                "the abscissa of point " + std::to_string(i) + " does not increase");
    ymax = std::max<double>(ymax, P.Y(i, n));
  }
  const double first = P.TXV(1, n), last = P.TXV(count, n);
  const double step = (last - first) / (count - 1);
  bool equal = true;
  for (int32_t i = 2; i <= count && equal; ++i)
    equal = std::abs((P.TXV(i, n) - P.TXV(i - 1, n)) - step) <= Equal_Step_Tolerance * step + 1.0e-6 * std::abs(last);
  S.NPTS(n) = count;
  S.Thmin(n) = static_cast<float>(first);
  S.Thmax(n) = static_cast<float>(last);
  S.Step(n) = static_cast<float>(step);
  S.CONSTANT_STEP(n) = equal ? 1 : 0;
  S.Ymax(n) = static_cast<float>(ymax);
}

}  // namespace

void READ_PATTERN(int32_t pattern) {
  if (pattern < 1 || pattern > Max_Patterns) STOP_MESSAGE("READ_PATTERN: pattern number out of range", 1);
  OPEN_JOB_FILES(Open_Data_File, pattern, 1);
  if (Engine_Error_State.flag) STOP_MESSAGE(Engine_Error_State.message, 1);
  Data_File f(pattern);
  const std::string ext = rt::lower(rt::trim(JOB_NAMES.DATA_EXT(pattern)));
  const int32_t ins = PATTERN_SETTINGS.Ins(pattern);
  Point_Sink sink(f);
  if (ext == ".csv") {
    read_csv(f, sink);
  } else if (ext == ".uxd" || ins == 9) {
    read_uxd(f, sink);
  } else if (ext == ".xrdml") {
    read_xrdml(f, sink);
  } else if (ext == ".udf") {
    read_udf(f, sink);
  } else if (ext == ".jcp") {
    read_jcp(f, sink);
  } else if (ext == ".acq") {
    f.fail("data format not available (.acq)");
  } else if (ins == 0) {
    read_free_format(f, sink);
  } else if (ins == 10) {
    read_xy_sigma(f, sink);
  } else if (ins == 12) {
    read_gsas(f, sink);
  } else {
    f.fail("data format not available (Ins = " + std::to_string(ins) + ")");
  }
  rt::close(Data_File_Unit);
  std::vector<int> lines;
  for (int32_t i = 1; i <= sink.count(); ++i) lines.push_back(sink.line_of(i));
  finish_pattern(f, sink.count(), std::move(lines));
}

}  // namespace brovenix
