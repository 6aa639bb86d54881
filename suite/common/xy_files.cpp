// Two-column XY files (read and written) and the laboratory's older text
// format ".xrd" (read only).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include "suite/common/file_io.h"
#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/common/xrd_files.h"

namespace morvelan {

void BeginXrdRead(const std::string& path) {
  ClearXdat();
  WorkXrd.H.Name = FileNameOnly(path);
}

int EndXrdRead(const std::string& path, int result) {
  txdat& h = WorkXrd.H;
  if (result == ReadFailed) {
    // A failed read hands nothing on: no points, no ranges of its scans.
    h.N = 0;
    RangesTable.reset();
    return result;
  }
  const int n = std::max(0, std::min(h.N, MaxXrdPoints));
  for (int i = 1; i <= n; ++i)
    if (!std::isfinite(WorkXrd.X[i])) {
      AddMessage(FormatText("%s: Error: point %d: 2-theta out of range", path, i));
      h.N = 0;
      return ReadFailed;
    }
  int bad = 0;
  for (int i = 1; i <= n; ++i)
    if (!std::isfinite(WorkXrd.Y[i])) {
      WorkXrd.Y[i] = 0;
      ++bad;
    }
  if (bad > 0) {
    AddMessage(FormatText("%s: Warning: %d intensities out of range set to 0", path, bad));
    result = ReadWithWarnings;
  }
  bool header = false;
  auto finite = [&](auto& v) {
    if (!std::isfinite(v)) {
      v = 0;
      header = true;
    }
  };
  for (double* v : {&h.First2Theta, &h.Last2Theta, &h.Step, &h.StepTime, &h.StepTimePsd, &h.Alpha1, &h.Alpha2, &h.Ratio,
                    &h.Theta, &h.TwoTheta, &h.Phi, &h.Zero, &h.Displacement, &h.IntMin, &h.IntMax, &h.Noise})
    finite(*v);
  for (float* v : {&h.DivSlit, &h.AntiSlit, &h.DetSlit, &h.SampleArea, &h.Temperature, &h.TempRate, &h.TempDelay})
    finite(*v);
  if (header) {
    AddMessage(path + ": Warning: header values out of range set to 0");
    result = ReadWithWarnings;
    if (h.Alpha1 == 0) CompleteWavelengths();  // a known anode gives its table wavelengths
    if (n > 0) {
      if (h.First2Theta == 0) h.First2Theta = WorkXrd.X[1];
      if (h.Last2Theta == 0) h.Last2Theta = WorkXrd.X[n];
    }
  }
  return result;
}

void CompleteWavelengths(bool keepRatio) {
  txdat& h = WorkXrd.H;
  if (h.Alpha1 == 0 && !h.Anode.empty()) {
    double b;
    AnodeWaves(h.Anode, h.Alpha1, h.Alpha2, b, h.Ratio);
  } else if (h.Anode.empty() && h.Alpha1 != 0) {
    double ratio = h.Ratio;
    WaveToAnode(h.Anode, ratio, h.Alpha1, h.Alpha2);
    if (!keepRatio) h.Ratio = ratio;
  }
}

namespace {
void SetAnode(txdat& h, const std::string& anode) {
  h.Anode = anode.substr(0, 2);
  double b;
  AnodeWaves(h.Anode, h.Alpha1, h.Alpha2, b, h.Ratio);
}
}  // namespace

// The fields of an XY data line as spreadsheets and instruments export
// them. Blanks, tabs and commas separate fields ("10,100" and "10, 100" are
// x 10, y 100); a line separated by semicolons is the spreadsheet form of
// decimal-comma locales, and there alone a comma is the decimal point
// ("10,5;551,09"). Anywhere else a comma inside a number cannot be told
// from a separator and would split it: "10,5 200" (gaps of both kinds) and
// "10.5,551,09" (a field after a comma with a leading zero, which no count
// or esd is written with) are refused. Empty when the line is good,
// otherwise why it is not.
static std::string XyFields(const std::string& line, std::vector<std::string>& fields) {
  fields.clear();
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  if (!line.empty() && (line[0] == ',' || line[0] == ';')) return "the first field is empty";
  if (line.find(';') != std::string::npos) {
    for (std::string rest = line + ";"; !rest.empty();) {
      std::string field;
      CutHead(rest, field, ';');
      field = CompactSpaces(field);
      if (field.find(' ') != std::string::npos) return "a blank inside a field";
      // a decimal comma holds digits on both sides: "23," lost its decimals
      if (!field.empty() && (field.front() == ',' || field.back() == ',')) return "a decimal comma without its digits";
      if (std::count(field.begin(), field.end(), ',') == 1 && field.find('.') == std::string::npos)
        field[field.find(',')] = '.';
      if (!field.empty()) fields.push_back(field);
    }
    return "";
  }
  bool commaGap = false, otherGap = false;
  size_t i = 0;
  while (i < line.size()) {
    bool comma = false;
    const size_t gap = i;
    while (i < line.size() && (blank(line[i]) || line[i] == ',')) comma |= line[i++] == ',';
    if (i > gap && !fields.empty() && i < line.size()) (comma ? commaGap : otherGap) = true;
    const size_t start = i;
    while (i < line.size() && !blank(line[i]) && line[i] != ',') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  if (commaGap && otherGap) return "separated by commas and by blanks: a decimal comma?";
  if (commaGap)
    for (size_t k = 1; k < fields.size(); ++k)
      if (fields[k].size() > 1 && fields[k][0] == '0' && std::isdigit(static_cast<unsigned char>(fields[k][1])))
        return "a decimal comma?";
  return "";
}

bool XyDataLine(const std::string& line) {
  // A line that opens with a separator before a number has lost its first
  // field: a damaged data line, not text.
  if (!line.empty() && (line[0] == ',' || line[0] == ';'))
    return line.find_first_of("0123456789") != std::string::npos;
  size_t i = 0;
  if (i < line.size() && (line[i] == '-' || line[i] == '+')) ++i;
  if (i < line.size() && line[i] == '.') ++i;
  if (i >= line.size() || !std::isdigit(static_cast<unsigned char>(line[i]))) return false;
  // "2theta" and "2θ" open a column title: a word follows the digit. A
  // single letter among the digits ("19.99l7", "10.5e") is a damaged number,
  // and its line a data line that refuses the file: taken for text, the
  // point would be dropped with no more than a count of skipped lines.
  const std::string first = line.substr(0, line.find_first_of(" \t,;"));
  size_t run = 0;
  for (char c : first) {
    run = std::strchr("0123456789.eE+-", c) != nullptr ? 0 : run + 1;
    if (run >= 2) return false;
  }
  return true;
}

std::string ControlByteIn(const std::string& raw) {
  for (char ch : raw) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if ((c < 32 && c != '\t' && c != '\r') || c == 127) return "a control byte (code " + std::to_string(c) + ")";
  }
  return "";
}

std::string DataLineValues(const std::string& line, std::vector<double>& values) {
  values.clear();
  std::vector<std::string> fields;
  std::string why = XyFields(line, fields);
  if (!why.empty()) return why;
  for (const std::string& field : fields) {
    double v = 0;
    if (!PlainTextToReal(field, v)) return field + " is no number";
    values.push_back(v);
  }
  return "";
}

std::string XyPoint(const std::string& line, double& x, double& y, size_t& layout) {
  std::vector<double> v;
  std::string why = DataLineValues(line, v);
  if (!why.empty()) return why;
  const size_t columns = v.size();
  if (columns < 2) return "one value, x and y expected";
  if (columns > 3) return FormatText("%d values, x and y expected", static_cast<int64_t>(columns));
  if (layout != 0 && columns != layout)
    return FormatText("%d values, the lines before hold %d", static_cast<int64_t>(columns), static_cast<int64_t>(layout));
  layout = columns;
  x = v[0];
  y = v[1];
  return "";
}

std::string XyLineError(const std::string& path, int64_t line, const std::string& text, const std::string& why) {
  return FormatText("%s: Error: line %d: %s: %s", path, line, CutUtf8(text, 80), why);
}

std::string XOrderFault(const double* xs, int count, double x) {
  if (count < 1) return "";
  const double before = xs[count - 1];
  if (x == before) return FormatText("x %s repeats the point before", GeneralText(x));
  if (count > 1 && (x > before) != (before > xs[count - 2]))
    return FormatText("x %s turns back after %s: the scan runs %s", GeneralText(x), GeneralText(before),
                      before > xs[count - 2] ? "upwards" : "downwards");
  return "";
}

std::string XOrderFault(int first, int last, double x) {
  return last < first ? std::string() : XOrderFault(&WorkXrd.X[first], last - first + 1, x);
}

std::string XOrderFault(int first, int last, double x, const int64_t (&lines)[2]) {
  std::string why = XOrderFault(first, last, x);
  if (!why.empty() && last - first == 1 && x != WorkXrd.X[last])
    why += FormatText(" (lines %d and %d)", lines[0], lines[1]);
  return why;
}

static int ReadXyPoints(const std::string& path) {
  BeginXrdRead(path);
  TextFile f;
  if (OpenTextFile(f, path, 1) != 0) return ReadFailed;
  txdat& h = WorkXrd.H;
  h.StepTime = 1.0;
  SetAnode(h, "Cu");
  h.Ratio = 0.5;
  int result = ReadOk;
  int n = 0, skipped = 0;
  int64_t lineNo = 0;
  size_t layout = 0;  // the columns of the first point; every point has as many
  int64_t pointLines[2] = {0, 0};  // the lines of the first two points
  int semicolons = -1;  // whether the points are separated by semicolons (-1 before the first)
  std::string firstSkipped;
  // _STEPTIME is read as sixtieths of its value, unless the file says its
  // unit is the second (as this suite writes it).
  double stepTimeKey = 0;
  bool stepTimeGiven = false, stepTimeSeconds = false;
  while (!f.Eof()) {
    if (n > MaxXrdPoints - 1) {
      AddMessage(path + ": Too many data, maximum is " + "80001");
      result = ReadWithWarnings;
      break;
    }
    const std::string raw = f.ReadLine();
    ++lineNo;
    std::string line = CompactSpaces(raw);
    double x = 0, y = 0;
    if (lineNo == 1) {
      // The first line is the sample text, unless it is already a point.
      size_t columns = 0;
      if (!XyDataLine(line) || !XyPoint(line, x, y, columns).empty()) {
        h.Sample = ReplaceChars(raw, "\t", ' ');
        continue;
      }
    }
    // A control byte read as a blank would make "\x1b0.02" the x 0.02.
    if (XyDataLine(line) && !ControlByteIn(raw).empty()) {
      AddMessage(XyLineError(path, lineNo, line, ControlByteIn(raw)));
      return ReadFailed;
    }
    if (line.empty()) continue;
    if (line[0] == '_') {
      std::string value = line, key;
      CutHead(value, key, '=');
      key = UpperCase(CompactSpaces(key));
      value = CompactSpaces(value);
      double v = 0;
      if (key == "_ANODE") SetAnode(h, UnquoteText(value));
      else if (key == "_WL1" && StrToRealOk(value, v)) h.Alpha1 = v;
      else if (key == "_WLRATIO" && StrToRealOk(value, v)) h.Ratio = v;
      else if (key == "_STEPTIME" && StrToRealOk(value, v)) {
        stepTimeKey = v;
        stepTimeGiven = true;
      } else if (key == "_STEPTIME_UNIT") stepTimeSeconds = LowerCase(UnquoteText(value)) == "s";
      continue;
    }
    if (!XyDataLine(line)) {
      if (skipped++ == 0) firstSkipped = line;
      continue;
    }
    const size_t before = layout;
    std::string why = XyPoint(line, x, y, layout);
    // In a file of semicolon-separated points the comma is the decimal
    // mark: a line without a semicolon has lost its ";y" ("23,3577" is not
    // x 23, y 3577), and a semicolon in a file of other separators is damage.
    const bool semicolon = line.find(';') != std::string::npos;
    if (why.empty() && semicolons >= 0 && semicolon != (semicolons == 1))
      why = semicolon ? "a semicolon, the points before are not separated by semicolons"
                      : "no semicolon, the points before are separated by semicolons";
    if (!why.empty()) {
      AddMessage(XyLineError(path, lineNo, line, why));
      return ReadFailed;
    }
    if (why.empty()) why = XOrderFault(1, n, x, pointLines);
    if (!why.empty()) {
      AddMessage(XyLineError(path, lineNo, line, why));
      return ReadFailed;
    }
    if (n < 2) pointLines[n] = lineNo;
    semicolons = semicolon ? 1 : 0;
    if (before == 0 && layout == 3) AddMessage(path + ": the third column (an esd) is not read");
    ++n;
    WorkXrd.X[n] = x;
    WorkXrd.Y[n] = y;
  }
  if (n == 0) {
    AddMessage(path + ": Error: no x-y points");
    return ReadFailed;
  }
  if (skipped > 0) {
    AddMessage(FormatText("%s: Warning: %d line(s) without an x-y pair skipped, the first: %s", path, skipped,
                          CutUtf8(firstSkipped, 80)));
    result = ReadWithWarnings;
  }
  if (stepTimeGiven) h.StepTime = stepTimeSeconds ? stepTimeKey : stepTimeKey / 60;
  h.N = n;
  h.Site = "Transformed from XY";
  h.First2Theta = WorkXrd.X[1];
  h.Last2Theta = WorkXrd.X[n];
  h.Step = 0;
  return result;
}

bool WriteXy(const std::string& path, bool keys) {
  const txdat& h = WorkXrd.H;
  int n = std::min(h.N, MaxXrdPoints);
  if (n <= 0) return false;
  std::string text = h.Sample + "\n";
  if (keys) {
    if (!h.Anode.empty()) text += "_ANODE=" + h.Anode + "\n";
    if (h.Alpha1 > 0) text += "_WL1=" + GeneralText(h.Alpha1) + "\n";
    text += "_WLRATIO=" + GeneralText(h.Ratio) + "\n";
    // The step time as read, in seconds, and said to be so: a key read
    // without its unit is taken as sixtieths.
    if (h.StepTime > 0) text += "_STEPTIME=" + GeneralText(h.StepTime) + "\n_STEPTIME_UNIT='s'\n";
  }
  for (int i = 1; i <= n; ++i) text += FixedText(WorkXrd.X[i], 12, 8) + "  " + FixedText(WorkXrd.Y[i], 4, 2) + "\n";
  return SaveWholeFile(path, text);
}

static int ReadXrdLabPoints(const std::string& path) {
  BeginXrdRead(path);
  TextFile f;
  if (OpenTextFile(f, path, 1) != 0) return ReadFailed;
  txdat& h = WorkXrd.H;
  h.Sample = f.ReadLine();
  std::string anode;
  while (anode.size() < 2 && !f.Eoln()) anode.push_back(static_cast<char>(f.Get()));
  double b;
  AnodeWaves(anode, h.Alpha1, h.Alpha2, b, h.Ratio);
  if (h.Alpha1 == 0) {
    AddMessage(FormatText("%s: Error: line 2: Unknown anode: %s", path, anode));
    return ReadFailed;
  }
  h.Anode = anode;
  // The step time follows the anode on the same line, up to a blank or tab.
  f.SkipBlanks();
  std::string word;
  while (!f.Eoln() && f.Peek() != ' ' && f.Peek() != '\t') word.push_back(static_cast<char>(f.Get()));
  double st = 0;
  if (!StrToRealPlain(word, st)) {
    AddMessage(FormatText("%s: Error: line 2: Bad step time: %s", path, word));
    return ReadFailed;
  }
  h.StepTime = st;
  if (!f.Eoln()) {
    f.Get();  // the separator
    h.Site = f.ReadLine();
  } else {
    f.SkipLine();
  }
  double first = 0, last = 0, step = 0;
  bool ok = f.ReadReal(first) && f.ReadReal(last) && f.ReadReal(step);
  f.SkipLine();
  h.First2Theta = first / 100;
  h.Last2Theta = last / 100;
  h.Step = step / 100;
  if (!ok || h.Step == 0) {
    AddMessage(path + ": Error: line 3: Bad 2t");
    return ReadFailed;
  }
  int result = ReadOk;
  int n = 0;
  // The counts are read line by line: a control byte inside a count
  // ("2\0" "24" of 224), taken for a blank, would split it into two.
  while (!f.Eof() && result == ReadOk) {
    const int64_t lineNo = f.LinesRead() + 1;
    const std::string line = f.ReadLine();
    if (!ControlByteIn(line).empty()) {
      AddMessage(XyLineError(path, lineNo, CompactSpaces(ReplaceChars(line, "\t", ' ')), ControlByteIn(line)));
      return ReadFailed;
    }
    for (const std::string& w : SplitItems(CompactSpaces(ReplaceChars(line, "\t\r", ' ')), ' ')) {
      if (n > MaxXrdPoints - 1) {
        AddMessage(path + ": Warning: Too many data, maximum is " + "80001");
        result = ReadWithWarnings;
        break;
      }
      // Intensities are placed by their order: one that is no number, kept
      // out, would move every later one to the angle before its own.
      double y = 0;
      if (!StrToRealPlain(w, y)) {
        AddMessage(FormatText("%s: Error: line %d: %s is no number", path, lineNo, CutUtf8(w, 40)));
        return ReadFailed;
      }
      WorkXrd.Y[++n] = y;
    }
  }
  if (n < 2) {
    AddMessage(path + ": No data?");
    return ReadFailed;
  }
  // The header's range and step declare the count: a lost intensity would
  // move every later one to the angle before its own, and a cut file would
  // read as a shorter scan.
  const double steps = (h.Last2Theta - h.First2Theta) / h.Step;
  if (result == ReadOk && (!(std::fabs(steps) < MaxXrdPoints) || std::llround(steps) + 1 != n)) {
    AddMessage(FormatText("%s: Error: line 3: the header's range %s to %s in steps of %s holds %s intensities, the file %d",
                          path, GeneralText(h.First2Theta), GeneralText(h.Last2Theta), GeneralText(h.Step),
                          std::fabs(steps) < MaxXrdPoints ? std::to_string(std::llround(steps) + 1) : "no whole number of",
                          n));
    return ReadFailed;
  }
  h.N = n;
  for (int i = 1; i <= n; ++i) WorkXrd.X[i] = StepTwoTheta(i);
  h.Last2Theta = WorkXrd.X[n];
  return result;
}

int ReadXy(const std::string& path) { return EndXrdRead(path, ReadXyPoints(path)); }
int ReadXrdLab(const std::string& path) { return EndXrdRead(path, ReadXrdLabPoints(path)); }

}  // namespace morvelan
