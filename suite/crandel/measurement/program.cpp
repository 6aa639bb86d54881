// The measurement program (program.h).
#include "suite/crandel/measurement/program.h"

#include <algorithm>
#include <cmath>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/control/connection.h"
#include "suite/crandel/control/crandel_settings.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/control/reading_loop.h"
#include "suite/crandel/instruments/keithley2400.h"

namespace crandel {

namespace {

// Indexes into ProgramRow::Cells and also the grid's column numbers, because FillGrid copies cell
// c into column c. End, Step and Data must stay consecutive: ParseProgramRow reaches them as C_End
// + f.
enum Cell { C_Label = 0, C_Mark = 1, C_Start = 2, C_End = 3, C_Step = 4, C_Data = 5, C_TMH = 6 };

std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  for (std::string& w : morvelan::SplitItems(morvelan::CompactSpaces(text), ' '))
    if (!w.empty()) words.push_back(std::move(w));
  return words;
}

bool is_letter(char c) { return c == 'T' || c == 'M' || c == 'H' || c == 'S'; }

// The sign separates 'S' from 'T': callers take std::abs, so an 'S' row gets temperature limits
// and spacing while its points keep the letter 'S'. An unknown letter counts as temperature.
int quantity_of(char letter) {
  switch (letter) {
    case 'M': return 2;
    case 'H': return 3;
    case 'S': return -1;
    default: return 1;
  }
}

// Blank or unreadable cells count as 0, so an empty Step or Data reaches NormalizeSegment as "not
// given".
double cell_value(const std::string& cell) {
  double v = 0;
  bool name = false;
  return ParseValueOrName(morvelan::DelBlanks(cell), v, name) ? v : 0;
}

bool cell_is_name(const std::string& cell) {
  double v = 0;
  bool name = false;
  return ParseValueOrName(morvelan::DelBlanks(cell), v, name) && name;
}

std::string value_text(double v) { return morvelan::GeneralText(morvelan::RoundDec(v, 4)); }

void limits_of(int q, double& lo, double& hi) {
  if (q == 2) lo = -4.6, hi = 4.6;
  else if (q == 3) lo = 0, hi = Heater.MaxCurrent;
  else lo = Settings.Measurement_temperature_Minimum, hi = Settings.Measurement_temperature_Maximum;
}

double point_value(const ProgramPoint& p, int q) { return q == 2 ? p.M : q == 3 ? p.H : p.T; }

}  // namespace

// Numbers are tried first, so a parameter whose name reads as a number is never reached; of two
// parameters with one name the earlier wins. With X = 5, "X" and "+X" give 5 and "-X" gives -5.
bool ParseValueOrName(const std::string& word, double& value, bool& isName) {
  isName = false;
  if (word.empty()) return false;
  if (morvelan::StrToRealOk(word, value)) return true;
  for (const ProgramParameter& p : ProgramModel.Parameters) {
    if (word == p.Name || word == "+" + p.Name) value = p.Value;
    else if (word == "-" + p.Name) value = -p.Value;
    else continue;
    isName = true;
    return true;
  }
  return false;
}

// The first word decides: unless it is a value or a known name, the line is no row. The next three
// positions are End, Step and Data, and a word that is no value still uses up its position. "5 M"
// therefore gives Start 5, End 5 (the default is Start), Step 0, Data 1 and letter M.
bool ParseProgramRow(const std::string& line, bool replaceNames, ProgramRow& row) {
  const std::vector<std::string> w = words_of(morvelan::PrepareNumberList(line));
  row = ProgramRow{};
  double v = 0;
  bool name = false;
  auto cell = [&](const std::string& word, double value, bool isName) {
    return isName && !replaceNames ? word : morvelan::GeneralText(value);
  };
  if (w.empty() || !ParseValueOrName(w[0], v, name)) return false;
  row.Cells[C_Start] = cell(w[0], v, name);
  char letter = 0;
  size_t next = 1;
  // End, Step, Data: a field that is missing or no value takes its default;
  // its word may carry the type letter.
  const double start = v;
  const double defaults[3] = {start, 0, 1};
  for (int f = 0; f < 3; ++f) {
    const std::string word = next < w.size() ? w[next] : std::string();
    ++next;
    if (!word.empty() && ParseValueOrName(word, v, name)) {
      if (f == 2 && !(name && !replaceNames)) row.Cells[C_End + f] = std::to_string(static_cast<int>(std::lround(v)));
      else row.Cells[C_End + f] = cell(word, v, name);
      continue;
    }
    row.Cells[C_End + f] = f == 2 ? "1" : morvelan::GeneralText(defaults[f]);
    if (!letter && !word.empty() && is_letter(word[0])) letter = word[0];
  }
  // With no letter among the three fields, the word after Data is tried; without a usable one the
  // row is a temperature row.
  if (!letter) {
    const std::string word = next < w.size() ? w[next] : std::string();
    letter = !word.empty() && is_letter(word[0]) ? word[0] : 'T';
  }
  row.Cells[C_TMH] = std::string(1, letter);
  return true;
}

// Changes start, end and step in place; a given step outranks the count. For 10 to 25 in steps of
// 10 the count is floor(1.5 + 1.0001) = 2 and end is pulled back to 20. With step 0 and count 5, a
// heater row from 0 to 10 mA gets step 10 / 4 = 2.5.
int NormalizeSegment(int q, double& start, double& end, double& step, int count) {
  q = std::abs(q);
  if (q == 1) start = std::fabs(start), end = std::fabs(end);
  count = std::abs(count);
  if (q == 2) step = std::fabs(step);
  // This check has to precede the clamp, which could lift 0 to the lower temperature limit and
  // make a blank row look valid.
  if (q == 1 && (start == 0 || end == 0)) return 0;
  double lo = 0, hi = 0;
  limits_of(q, lo, hi);
  start = std::clamp(start, lo, hi);
  end = std::clamp(end, lo, hi);
  if (step < 0) {
    // Logarithmic spacing is defined for temperature rows only.
    if (q != 1) return 0;
    // The size of a negative step is dropped; -1 only marks logarithmic spacing, and the count
    // decides the points. A count of 0 is returned as it is and makes the row invalid.
    step = -1;
    if (count == 1) end = start;
    return count;
  }
  // The extra 0.0001 absorbs floating-point loss: 0.3 / 0.1 comes out just below 3, and a bare
  // floor would lose the last point.
  if (step > 0) count = static_cast<int>(std::floor(std::fabs(end - start) / step + 1.0001));
  // With neither step nor count given, the last positive step used for this quantity is taken,
  // initially 2 K, 0.1 T or 1 mA. The result therefore depends on the rows normalised before.
  if (count == 0) {
    step = ProgramModel.RememberedStep[static_cast<size_t>(q)];
    if (step <= 0) return 0;
    count = static_cast<int>(std::floor(std::fabs(end - start) / step + 1.0001));
  }
  if (count == 1) {
    step = 0;
    end = start;
  } else if (count > 1) {
    const double dir = end > start ? 1 : end < start ? -1 : 0;
    if (step > 0) end = start + step * (count - 1) * dir;
    else step = std::fabs(end - start) / (count - 1);
  }
  if (step > 0) ProgramModel.RememberedStep[static_cast<size_t>(q)] = step;
  return count;
}

// An invalid row keeps its cells as they were; a valid one gets the normalised values written
// back, so a later pass starts from them. A cell with a parameter name keeps the name even where
// the caller receives a clamped or shortened value.
int UpravRadkuTe(ProgramRow& row, double& start, double& end, double& step, char& letter, int& quantity) {
  const std::string tmh = morvelan::UpperCase(morvelan::DelBlanks(row.Cells[C_TMH]));
  letter = tmh.empty() ? 'T' : tmh[0];
  quantity = quantity_of(letter);
  if (!is_letter(letter)) letter = 'T';
  start = cell_value(row.Cells[C_Start]);
  end = cell_value(row.Cells[C_End]);
  step = cell_value(row.Cells[C_Step]);
  int count = static_cast<int>(std::lround(cell_value(row.Cells[C_Data])));
  count = NormalizeSegment(quantity, start, end, step, count);
  if (count > 0) {
    if (!cell_is_name(row.Cells[C_Start])) row.Cells[C_Start] = value_text(start);
    if (!cell_is_name(row.Cells[C_End])) row.Cells[C_End] = value_text(end);
    if (!cell_is_name(row.Cells[C_Step])) row.Cells[C_Step] = value_text(step);
    if (std::abs(quantity) == 1 && (start <= 0 || end <= 0)) count = 0;
    if (!cell_is_name(row.Cells[C_Data])) row.Cells[C_Data] = std::to_string(count);
    row.Cells[C_TMH] = std::string(1, letter);
  }
  return count;
}

// Rebuilds what is derived from Rows, so it has to run after a change to the rows, the methods or
// PointsDone. Rows are expanded in order because each point starts as a copy of the one before it.
void SestavTpg() {
  ProgramModel_Type& m = ProgramModel;
  m.Points.clear();
  m.SegmentCount = 0;
  int first_invalid = 0;
  for (size_t r = 0; r < m.Rows.size(); ++r) {
    ProgramRow& row = m.Rows[r];
    double start = 0, end = 0, step = 0;
    char letter = 'T';
    int quantity = 1;
    const int count = UpravRadkuTe(row, start, end, step, letter, quantity);
    // An invalid row takes no segment number. Row and segment numbers therefore agree only up to
    // the first invalid row, whose 1-based number is kept so that the run marks below are not put
    // on the wrong rows.
    if (count < 1) {
      row.Cells[C_Label] = "XXXX";
      if (!first_invalid) first_invalid = static_cast<int>(r) + 1;
      continue;
    }
    const int s = ++m.SegmentCount;
    const int q = std::abs(quantity);
    const int dir = start < end ? 1 : start > end ? -1 : 0;
    const bool log = step < 0;
    std::string label = dir > 0 ? (log ? "_LogUp" : "_LinUp") : dir < 0 ? (log ? "_LogDn" : "_LinDn") : "_EQ";
    double a = 1, b = 1, log_step = 0;
    // Logarithmic points are equally spaced in log10. From 3 to 300 with 3 points the logs span 2,
    // log_step is 1, and the points are 3, 30 and 300.
    if (log && q == 1) {
      a = start > 0 ? std::log10(start) : 1;
      b = end > 0 ? std::log10(end) : 1;
      log_step = count > 1 ? std::fabs(b - a) / (count - 1) : 0;
    }
    const ProgramPoint* last = m.Points.empty() ? nullptr : &m.Points.back();
    if (q == 1 && last && last->M != 0) label = "@M" + label;
    if (q == 2 && last) label = morvelan::FormatText("M@%3.1fK", last->T) + label;
    else label = std::string(1, q == 2 ? 'M' : q == 3 ? 'H' : 'T') + label;
    row.Cells[C_Label] = morvelan::FormatText("%d %s", s, label);
    for (int k = 0; k < count && m.PointCount() < Max_Program_Points; ++k) {
      const double value = log ? std::pow(10.0, a + k * log_step * dir) : start + std::fabs(step) * k * dir;
      // A segment starting where the last point already stands would measure that point twice. 10
      // to 20 and 20 to 30, both in steps of 5, give 10, 15, 20, 25, 30. A field row from 0
      // likewise skips its 0 while the field is still 0.
      if (k == 0 && !m.Points.empty() && std::fabs(point_value(m.Points.back(), q) - value) < 1e-4) continue;
      // Quantities this row does not set carry over, so a field sweep keeps the last temperature;
      // the first point starts from zeros.
      ProgramPoint p = m.Points.empty() ? ProgramPoint{} : m.Points.back();
      const double v = morvelan::RoundDec(value, 4);
      if (q == 2) p.M = v;
      else if (q == 3) p.H = v;
      else p.T = v;
      p.Letter = letter;
      p.Segment = s;
      m.Points.push_back(p);
    }
  }
  m.SegmentsLabel = morvelan::FormatText("Segments=%d/%d  Data=%d", m.SegmentCount, m.SegmentCount, m.PointCount());
  m.EstimatedTime = morvelan::FormatText("Estimated time: %3.1f hours", m.PointCount() * MinutesPerPoint() / 60);
  m.Dirty = false;
  m.FieldUsed = std::any_of(m.Points.begin(), m.Points.end(), [](const ProgramPoint& p) { return p.M != 0; });
  m.FirstPointNotTemperature = !m.Points.empty() && m.Points.front().Letter != 'T';
  m.PointList.clear();
  for (size_t k = 0; k < m.Points.size(); ++k) {
    const ProgramPoint& p = m.Points[k];
    m.PointList.push_back(morvelan::FormatText("%2.2d-%3.3d: %7.2f %7.4f %7.2f %s", p.Segment, static_cast<int>(k) + 1,
                                               p.T, p.M, p.H, std::string(1, p.Letter)));
  }
  for (ProgramRow& row : m.Rows) row.Cells[C_Mark] = " ";
  const int done = m.PointsDone, n = m.PointCount();
  // d is the segment of the last measured point. With segments 1, 1, 1, 2, 2 and two points done,
  // row 1 shows "A"; with three done the next point belongs to segment 2 and row 1 shows "F".
  if (done > 0 && done < n) {
    const int d = m.Points[static_cast<size_t>(done - 1)].Segment;
    if (!first_invalid || first_invalid > d) {
      for (int r = 1; r < d && r <= static_cast<int>(m.Rows.size()); ++r) m.Rows[static_cast<size_t>(r - 1)].Cells[C_Mark] = "F";
      if (d <= static_cast<int>(m.Rows.size()))
        m.Rows[static_cast<size_t>(d - 1)].Cells[C_Mark] = m.Points[static_cast<size_t>(done)].Segment == d ? "A" : "F";
    }
  } else if (!first_invalid && done >= n && n > 0) {
    for (ProgramRow& row : m.Rows) row.Cells[C_Mark] = "F";
  }
  // The sample labels show the program's ranges.
  if (n > 1) {
    double tlo = 1e300, thi = -1e300, mlo = 1e300, mhi = -1e300;
    for (const ProgramPoint& p : m.Points) {
      tlo = std::min(tlo, p.T), thi = std::max(thi, p.T), mlo = std::min(mlo, p.M), mhi = std::max(mhi, p.M);
    }
    Program_State.ProgramRangesText = morvelan::FormatText("T=%1.0f,%1.0fK M=%6.4f,%6.4fT", tlo, thi, mlo, mhi);
  } else {
    Program_State.ProgramRangesText.clear();
  }
  Program_State.ProgramListing = m.ProgramText;
}

// Parameters are collected in a pass of their own before any row is parsed, so a row may use a
// name declared further down. The text is then normalised with names kept, split into main program
// and procedures, calls are expanded, and the rows are built with names replaced by values.
void ApplyProgramText(const std::vector<std::string>& lines) {
  ProgramModel_Type& m = ProgramModel;
  m.Parameters.clear();
  m.Procedures.clear();
  m.Rows.clear();
  m.Points.clear();
  for (const std::string& line : lines) {
    if (line.find("Parameter") == std::string::npos) continue;
    const std::vector<std::string> w = words_of(line);
    if (w.size() < 3) continue;
    std::string value;
    for (size_t k = 2; k < w.size(); ++k) value += w[k];
    double v = 0;
    if (!morvelan::StrToRealOk(value, v)) continue;
    if (static_cast<int>(m.Parameters.size()) < Max_Parameters) m.Parameters.push_back({w[1], v});
    else m.Parameters.back() = {w[1], v};
  }
  // The normalised text: rows rewritten in columns, other lines compacted.
  std::vector<std::string> text;
  for (const std::string& line : lines) {
    ProgramRow row;
    if (ParseProgramRow(line, false, row)) {
      double s = 0, e = 0, st = 0;
      char letter = 'T';
      int q = 1;
      UpravRadkuTe(row, s, e, st, letter, q);
      text.push_back(morvelan::FormatText(" %8s %8s %6s %6s %3s", row.Cells[C_Start], row.Cells[C_End], row.Cells[C_Step],
                                          row.Cells[C_Data], row.Cells[C_TMH]));
      continue;
    }
    std::string c = morvelan::CompactSpaces(line);
    if (c.find("Procedure") == std::string::npos && c.find("Parameter") == std::string::npos)
      c = morvelan::PadLeft(c, 32);
    text.push_back(c);
  }
  m.ProgramText = text;
  // Main program and procedures.
  std::vector<std::string> main;
  ProgramProcedure* current = nullptr;
  for (const std::string& line : text) {
    if (line.find("Parameter") != std::string::npos) continue;
    if (line.find("Procedure") != std::string::npos) {
      if (static_cast<int>(m.Procedures.size()) >= Max_Procedures) {
        morvelan::AddMessage(morvelan::FormatText("%s: more than %d procedures", morvelan::CompactSpaces(line),
                                                  Max_Procedures));
        current = nullptr;
        continue;
      }
      std::string rest = morvelan::CompactSpaces(line), first;
      morvelan::CutHead(rest, first, ' ');
      m.Procedures.push_back({morvelan::CompactSpaces(rest), {}});
      current = &m.Procedures.back();
      continue;
    }
    if (current) current->Body.push_back(line);
    else if (m.Procedures.empty()) main.push_back(line);
  }
  // A body that itself contains calls is expanded by a later scan. The limit ends the expansion of
  // a procedure that calls itself.
  for (int scan = 0; scan < Max_Call_Expansions; ++scan) {
    bool replaced = false;
    // Running from the bottom keeps the indexes still to be visited unchanged when a body is
    // inserted.
    for (size_t k = main.size(); k-- > 0;) {
      const std::string bare = morvelan::DelBlanks(main[k]);
      for (const ProgramProcedure& p : m.Procedures) {
        if (p.Name.empty() || bare != p.Name) continue;
        main.erase(main.begin() + static_cast<std::ptrdiff_t>(k));
        main.insert(main.begin() + static_cast<std::ptrdiff_t>(k), p.Body.begin(), p.Body.end());
        replaced = true;
        break;
      }
      if (main.size() > static_cast<size_t>(Max_Program_Points)) main.resize(Max_Program_Points);
    }
    if (!replaced) break;
  }
  for (const std::string& line : main) {
    ProgramRow row;
    // A line that is no row, such as a call to an unknown procedure, stays as an empty row, which
    // SestavTpg labels "XXXX".
    if (!ParseProgramRow(line, true, row)) row = ProgramRow{};
    m.Rows.push_back(row);
  }
  SestavTpg();
}

// Distance over cross-section in 1/m: 5 mm between contacts, 2 mm width and 1 mm thickness give
// 0.005 / 0.002 / 0.001 = 2500. A zero among these three gives the substitute 1000 instead of a
// division by zero.
void ComputeSizeFactor() {
  tSample& s = Program_State.Sample;
  if (s.Width_mm * s.Thickness_mm * s.Contact_Dist_mm != 0)
    s.Size_Factor = (s.Contact_Dist_mm / 1000) / (s.Width_mm / 1000) / (s.Thickness_mm / 1000);
  else
    s.Size_Factor = 1000;
  if (s.Length_mm == 0) s.Length_mm = 10;
}

double MinutesPerPoint() {
  const ChosenMethods& c = Program_State.Methods;
  return (c.Measure_SSE_hyst ? 1.5 : 0) + (c.Measure_General ? 1.5 : 0) + (c.SebOrThc() ? 15 : 0) +
         (c.Measure_Resistivity ? 5 : 0);
}

bool SetDataFileName(const std::string& path, const std::string& extension) {
  CrandelState& st = Program_State;
  auto no_double_dots = [](std::string s) {
    for (size_t at; (at = s.find("..")) != std::string::npos;) s.erase(at, 1);
    return s;
  };
  if (path.empty()) {
    st.Methods.DataFile.clear();
    st.Sample.DataFile.clear();
    st.Sample.DataName.clear();
    st.Methods.DataFileExists = false;
  } else {
    const std::string ext = no_double_dots("." + extension);
    st.Methods.DataFile = no_double_dots(morvelan::ChangeFileExt(path, ext));
    st.Sample.DataFile = st.Methods.DataFile;
    st.Sample.DataName = morvelan::FileNameOnly(st.Methods.DataFile);
    st.Methods.DataFileExists = morvelan::FileExists(st.Methods.DataFile);
  }
  ShowSampleWindow(true);
  CheckStart();
  return !path.empty();
}

// Each missing item adds its word to the text, and RefreshChecks searches for "method",
// "identification" and "program" to colour the form, so the words must match there. Calibration
// mode counts as a method.
bool CheckStart(std::string* missing) {
  const CrandelState& st = Program_State;
  const ChosenMethods& c = st.Methods;
  const ProgramModel_Type& m = ProgramModel;
  std::string why;
  if (!(c.Measure_Resistivity || c.Measure_Seebeck || c.Measure_Thermal || c.Measure_SSE_hyst || c.Measure_General ||
        c.CalibrationMode))
    why += "method ";
  if (st.Sample.Sample_ID.empty()) why += "identification ";
  if (c.DataFile.empty()) why += "data file ";
  if (m.PointCount() == 0 || m.Dirty) why += "program ";
  if (m.FirstPointNotTemperature) why += "first point ";
  if (missing) *missing = why;
  return why.empty();
}

void ClearSample() {
  Program_State.Sample = tSample{};
  SetProgramReady(false);
}

bool MethodBoxShown(MethodBox box) {
  const int cell = Program_State.CellType;
  switch (box) {
    case Box_SSE: return cell == Cell_LT_SSE;
    case Box_Resistivity:
    case Box_Seebeck: return cell != Cell_LT_SSE;
    case Box_Thermal: return cell == Cell_LT_Bulk || cell == Cell_LT_Film;
    default: return true;
  }
}

void SetMethodBox(MethodBox box, bool checked) {
  ChosenMethods& c = Program_State.Methods;
  // The order is that of enum MethodBox, whose values index this array. General is last, so the
  // loop over the first four clears all the others.
  bool* flags[5] = {&c.Measure_SSE_hyst, &c.Measure_Resistivity, &c.Measure_Seebeck, &c.Measure_Thermal,
                    &c.Measure_General};
  *flags[box] = checked;
  if (checked && box == Box_General)
    for (int k = 0; k < 4; ++k) *flags[k] = false;
  else if (checked)
    c.Measure_General = false;
  SestavTpg();
  CheckStart();
}

void SetCalibrationMode(bool measurement) {
  ChosenMethods& c = Program_State.Methods;
  c.CalibrationMode = !measurement;
  c.CellSensor = measurement ? 0 : 3;
  for (MethodBox box : {Box_Seebeck, Box_Thermal, Box_General}) SetMethodBox(box, measurement);
  CheckStart();
}

// Splits the row being measured between the last measured point and the next; before the start,
// after the end or on a segment boundary it does nothing. With 10 to 50 K in steps of 10 and two
// points done, the row becomes 10 to 20 and a new row 30 to 50 follows: 2 + 3 points, the same
// five.
void RozdelAktivniSegment() {
  ProgramModel_Type& m = ProgramModel;
  const int done = m.PointsDone, n = m.PointCount();
  if (done <= 0 || done >= n) return;
  const ProgramPoint &a = m.Points[static_cast<size_t>(done - 1)], &b = m.Points[static_cast<size_t>(done)];
  if (a.Segment != b.Segment) return;
  const int d = a.Segment;
  if (d < 1 || d > static_cast<int>(m.Rows.size())) return;
  ProgramRow& row = m.Rows[static_cast<size_t>(d - 1)];
  const int q = std::abs(quantity_of(morvelan::UpperCase(morvelan::DelBlanks(row.Cells[C_TMH])).c_str()[0]));
  ProgramRow inserted;
  inserted.Cells[C_End] = row.Cells[C_End];
  inserted.Cells[C_Step] = row.Cells[C_Step];
  inserted.Cells[C_TMH] = row.Cells[C_TMH];
  inserted.Cells[C_Start] = value_text(point_value(b, q));
  // Linear parts take their counts from range and step; logarithmic parts
  // keep the counts of the points on either side of the division.
  int before = 0, after = 0;
  for (int k = 0; k < n; ++k)
    if (m.Points[static_cast<size_t>(k)].Segment == d) ++(k < done ? before : after);
  const bool log = cell_value(row.Cells[C_Step]) < 0;
  inserted.Cells[C_Data] = log ? std::to_string(after) : "0";
  row.Cells[C_End] = value_text(point_value(a, q));
  row.Cells[C_Data] = log ? std::to_string(before) : "0";
  // The insertion may move the rows, so the reference row must not be used after it. SestavTpg
  // likewise rebuilds the points that a and b refer to.
  m.Rows.insert(m.Rows.begin() + d, inserted);
  SestavTpg();
}

// Resets the sample, the file name and the whole program model, including PointsDone and the
// remembered steps; the method flags stay as they are.
void NewProgram() {
  CrandelState& st = Program_State;
  SetDataFileName("", st.Methods.DataExtension);
  st.Sample = tSample{};
  ProgramModel.reset();
  ChosenMethods& c = st.Methods;
  c.Desired_Gradient_at_003K = 0.5;
  c.Desired_Gradient_at_300K = 2.0;
  c.GradientCurrent = 0.5;
  c.RampRate = 1;
  ComputeSizeFactor();
  SestavTpg();
}

void InitProgramEditor() {
  CrandelState& st = Program_State;
  ChosenMethods& c = st.Methods;
  c.DataExtension = st.CellType == Cell_LT_SSE ? "ssedat" : "txt";
  c.Measure_SSE_hyst = MethodBoxShown(Box_SSE);
  c.Measure_Resistivity = MethodBoxShown(Box_Resistivity);
  c.Measure_Seebeck = MethodBoxShown(Box_Seebeck);
  c.Measure_Thermal = MethodBoxShown(Box_Thermal);
  c.Measure_General = false;
  NewProgram();
}

}  // namespace crandel
