// Plovisk's state: the series model, the column-file reader (text columns
// with header lines and separators, and .uxd diffractograms), plotting of
// the chosen columns, re-opening and the command line.
#include "suite/tools/plovisk/plovisk.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>

#include "suite/common/file_io.h"
#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/common/xrd_files.h"
#include "suite/ui/qchartu.h"

namespace plovisk {

using namespace morvelan;

const std::string Plovisk::ProgramCaption = VersionText("Plovisk", "26.02.2026", "");

void PlotSeries::AddXY(double x, double y, bool null) {
  PlotPoint p{x, y, null};
  if (ascendingX) {
    auto it = std::upper_bound(points.begin(), points.end(), x,
                               [](double v, const PlotPoint& q) { return v < q.x; });
    points.insert(it, p);
  } else {
    points.push_back(p);
  }
}

std::string TextWindowModel::DataCell(int c, int r) const {
  if (r < 0 || r >= static_cast<int>(data.size())) return std::string();
  const auto& row = data[r];
  return c >= 0 && c < static_cast<int>(row.size()) ? row[c] : std::string();
}

void TextWindowModel::Clear() {
  ++version;
  memo.clear();
  hiddenMemo.clear();
  data.clear();
  header.clear();
  columns = 0;
  tablesVisible = false;
}

// ------------------------------------------------------------ values

bool ParseLocaleDateTime(const std::string& text, double& days) {
  days = 0;
  QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed();
  if (s.isEmpty()) return false;
  QLocale locale = QLocale::system();
  const QString date = locale.dateFormat(QLocale::ShortFormat);
  const QString dateLong = QString(date).replace("yy", "yyyy").replace("yyyyyyyy", "yyyy");
  QList<QString> formats;
  for (const QString& d : {date, dateLong})
    for (const QString& t : {QString(" HH:mm:ss"), QString(" H:mm:ss"), QString(" HH:mm"), QString(" H:mm"),
                             QString()})
      formats.append(d + t);
  for (const QString& t : {QString("HH:mm:ss"), QString("H:mm:ss"), QString("HH:mm"), QString("H:mm")})
    formats.append(t);
  QDateTime dt;
  for (const QString& f : formats) {
    dt = QDateTime::fromString(s, f);
    if (!dt.isValid() && !f.contains('d')) {
      QTime t = QTime::fromString(s, f);
      if (t.isValid()) {
        days = t.msecsSinceStartOfDay() / 86400000.0;
        return true;
      }
    }
    if (dt.isValid()) break;
  }
  if (!dt.isValid()) dt = QDateTime::fromString(s, Qt::ISODate);
  if (!dt.isValid()) return false;
  const QDate epoch(1899, 12, 30);
  days = static_cast<double>(epoch.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
  return true;
}

bool ParseValue(const std::string& text, bool tryDateTime, double& value) {
  // A comma is a field separator of these files, never a decimal mark: with
  // the "," box unchecked "1,5" stays text (a header field).
  if (text.find(',') == std::string::npos && StrToRealOk(text, value)) return true;
  if (tryDateTime) {
    // The reader turns the blank between date and time into an underscore
    // when a separator was found in the line; a date has none of its own.
    std::string t = text;
    std::replace(t.begin(), t.end(), '_', ' ');
    if (ParseLocaleDateTime(t, value)) return true;
  }
  value = 0;
  return false;
}

namespace {
std::vector<double> NumbersOf(const std::string& line) {
  std::vector<double> v;
  for (const std::string& w : SplitItems(CompactSpaces(line), ' ')) {
    double x = 0;
    if (w.empty()) continue;
    if (!StrToRealOk(w, x)) return {};
    v.push_back(x);
  }
  return v;
}

std::string ShortestText(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}
}  // namespace

std::vector<std::string> SplitColumnLine(const std::string& line, const ReaderOptions& options) {
  std::string work = CompactSpaces(line);
  if (options.adjustHeader) {
    DeleteChars(work, "#");
    ReplaceAllText(work, " [", "[");
    ReplaceAllText(work, " (", "(");
    ReplaceAllText(work, ". ", ".");
    for (int k = 0; k < 2; ++k)
      if (options.separatorChecked[k] && work.find(options.separators[k]) != std::string::npos)
        std::replace(work.begin(), work.end(), ' ', '_');
  }
  bool anyChecked = false, changed = false;
  for (int k = 0; k < 3; ++k) {
    if (!options.separatorChecked[k]) continue;
    anyChecked = true;
    for (char& c : work)
      if (c == options.separators[k]) {
        c = '\t';
        changed = true;
      }
  }
  if (anyChecked && changed) DeleteChars(work, " ");
  std::replace(work.begin(), work.end(), ' ', '\t');
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t tab = work.find('\t', start);
    fields.push_back(work.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return fields;
}

double RoundAxisIncrement(double span, int& minorTicks) {
  double v = std::max(std::fabs(span), 0.0005);
  if (!std::isfinite(v)) v = 1;
  double e = std::floor(std::log10(v));
  double unit = std::pow(10.0, e);
  long k = std::lround(v / unit);
  double factor = k < 2 ? 2 : k < 5 ? 5 : 10;
  minorTicks = factor == 2 ? 1 : 4;
  return unit * factor;
}

std::string ProfileAxisTitle(const std::string& xName) {
  if (xName == "Energy") return "Energy (keV)";
  if (xName == "T.O.F.") return "T.O.F. (\u00b5s)";
  return xName;
}

namespace {
// The decimals a step needs to be written exactly (0 for a whole step; at
// most 15, past which %g writes no more digits).
int StepDecimals(double step) {
  step = std::fabs(step);
  if (!(step > 0) || !std::isfinite(step)) return -1;
  // The step as drawn: 12 significant digits (a difference of two tick
  // values carries the noise of their last bits).
  const double unit = std::pow(10.0, std::floor(std::log10(step)) - 11);
  step = std::round(step / unit) * unit;
  for (int d = 0; d <= 15; ++d) {
    const double scaled = step * std::pow(10.0, d);
    if (std::fabs(scaled - std::round(scaled)) <= 1e-6 * std::max(1.0, scaled)) return d;
  }
  return 15;
}

double RoundToDecimals(double v, int decimals) {
  if (decimals < 0 || !std::isfinite(v)) return v;
  const double f = std::pow(10.0, decimals);
  if (std::fabs(v) * f >= 1e15) return v;  // no digit below the step that %g would write
  const double r = std::round(v * f) / f;
  return r == 0 ? 0 : r;  // no "-0"
}
}  // namespace

std::string AxisRangeText(double minimum, double maximum, double increment) {
  const int d = StepDecimals(increment);
  return FormatText("Min=%g Max=%g Inc=%g", RoundToDecimals(minimum, d), RoundToDecimals(maximum, d),
                    RoundToDecimals(increment, d));
}

int CompareListItems(const std::vector<std::string>& a, const std::vector<std::string>& b, int key) {
  size_t column = static_cast<size_t>(std::abs(key) - 1);
  std::string x = column < a.size() ? LowerCase(a[column]) : std::string();
  std::string y = column < b.size() ? LowerCase(b[column]) : std::string();
  int order = x < y ? -1 : x > y ? 1 : 0;
  return key < 0 ? -order : order;
}

// ------------------------------------------------------------ series

Plovisk::Plovisk() {
  caption = ProgramCaption;
  NewSeries();
  text.paths.push_back(std::string());
}

void Plovisk::Changed() {
  if (onChanged) onChanged();
}

int Plovisk::NewSeries(bool ascending) {
  colorPosition = colorPosition % 19 + 1;
  PlotSeries s;
  s.ascendingX = ascending;
  s.color = ui::SeriesColorTable[colorPosition - 1];
  series.push_back(std::move(s));
  return static_cast<int>(series.size()) - 1;
}

void Plovisk::RemoveSeries(int i) {
  if (i < 0 || i >= static_cast<int>(series.size())) return;
  series.erase(series.begin() + i);
  // Scales belong to indexes: those above move down with their series.
  for (int k = i; k < MaxScaledSeries; ++k) scales[k] = scales[k + 1];
  scales[MaxScaledSeries] = SeriesScale();
}

void Plovisk::SetAddMode(bool on) { addMode = on; }
void Plovisk::SetShiftState(bool shift) {
  shiftState = shift;
  panels[0] = shift ? "SHIFT" : "     ";
}

void Plovisk::SetSeriesColorPosition(int index, int position) {
  if (index < 0 || index >= static_cast<int>(series.size()) || position < 1 || position > 20) return;
  series[index].color = ui::SeriesColorTable[position - 1];
}

void Plovisk::MakeRoomForSeries() {
  if (!addMode) {
    ReplaceCurrentSet();
    return;
  }
  NewSeries();
  // Every curve keeps its colour as it moves up; the new series 0 takes the
  // new one, so that no two files' curves share a colour.
  const uint32_t fresh = series.back().color;
  for (int i = static_cast<int>(series.size()) - 2; i >= 0; --i) {
    PlotSeries& to = series[i + 1];
    const PlotSeries& from = series[i];
    to.points = from.points;
    to.title = from.title;
    to.axis = from.axis;
    to.visible = from.visible;
    to.markers = from.markers;
    to.color = from.color;
    to.look = from.look;
    to.set = from.set;
    to.shaded = from.shaded;
    to.tickRow = from.tickRow;
    to.bandShift = from.bandShift;
    if (i + 1 <= MaxScaledSeries) scales[i + 1] = scales[i];
  }
  series[0].points.clear();
  series[0].title.clear();
  series[0].visible = true;
  series[0].markers = true;
  series[0].color = fresh;
  series[0].look = CurveLook::Column;
  series[0].set = 0;
  series[0].shaded.clear();
  series[0].tickRow = 0;
  series[0].bandShift = 0;
  text.paths.insert(text.paths.begin(), std::string());
  panels[0] = std::to_string(text.paths.size());
}

void Plovisk::RemoveSet(int set) {
  if (set == 0) return;
  for (int i = static_cast<int>(series.size()) - 1; i >= 0; --i) {
    if (series[static_cast<size_t>(i)].set != set) continue;
    RemoveSeries(i);
    if (i < static_cast<int>(text.paths.size())) text.paths.erase(text.paths.begin() + i);
  }
  if (text.paths.empty()) text.paths.push_back(std::string());
  panels[0] = std::to_string(text.paths.size());
  LayProfileBands();
}

// Replacing the current curve replaces the whole profile set it belongs to:
// a new file never takes over one curve of another file's fit.
void Plovisk::ReplaceCurrentSet() {
  if (series.empty() || series[0].set == 0) return;
  const uint32_t color = series[0].color;
  RemoveSet(series[0].set);
  if (series.empty()) NewSeries();
  else {
    // The curve that takes series 0's place is a fresh one.
    PlotSeries fresh;
    fresh.color = color;
    series.insert(series.begin(), fresh);
    for (int k = MaxScaledSeries; k > 0; --k) scales[k] = scales[k - 1];
    scales[0] = SeriesScale();
    text.paths.insert(text.paths.begin(), std::string());
  }
  series[0].color = color;
}

std::string Plovisk::AxisTag() const { return series[0].axis == RightAxis ? "YR" : "YL"; }

std::string Plovisk::ToggleYAxis() {
  PlotSeries& s = series[0];
  s.axis = s.axis == RightAxis ? LeftAxis : RightAxis;
  // The curves of a profile name their role, not an axis.
  if (s.look == CurveLook::Column) {
    if (s.title.size() >= 2)
      s.title.erase(s.title.size() - 2);
    else
      s.title.clear();
    s.title += AxisTag();
  }
  Changed();
  return AxisTag();
}

bool Plovisk::NoActivePoints() const {
  for (const PlotSeries& s : series)
    if (s.visible && !s.points.empty()) return false;
  return true;
}

AxisRanges Plovisk::CurrentAxisRanges() const {
  if (axisRanges) return axisRanges();
  AxisRanges r;
  bool anyX = false, anyL = false, anyR = false;
  for (const PlotSeries& s : series) {
    if (!s.visible) continue;
    for (const PlotPoint& p : s.points) {
      if (p.null) continue;
      if (!anyX) r.xMin = r.xMax = p.x;
      anyX = true;
      r.xMin = std::min(r.xMin, p.x);
      r.xMax = std::max(r.xMax, p.x);
      bool& any = s.axis == RightAxis ? anyR : anyL;
      double& lo = s.axis == RightAxis ? r.rightMin : r.leftMin;
      double& hi = s.axis == RightAxis ? r.rightMax : r.leftMax;
      if (!any) lo = hi = p.y;
      any = true;
      lo = std::min(lo, p.y);
      hi = std::max(hi, p.y);
    }
  }
  return r;
}

void Plovisk::ClearCurves() {
  while (series.size() > 1) RemoveSeries(static_cast<int>(series.size()) - 1);
  colorPosition = 1;
  text.paths.resize(1);
  panels[0] = std::to_string(text.paths.size());
  Changed();
}

void Plovisk::InvertActive() {
  for (PlotSeries& s : series) s.visible = !s.visible;
  Changed();
}

// ------------------------------------------------------------ reader

bool Plovisk::ReadTextFile(const std::string& path) {
  std::vector<unsigned char> head;
  {
    BinFile bin;
    if (bin.Open(path) != 0) {
      lastFailure = "it cannot be opened";
      currentFile.clear();
      return false;
    }
    text.Clear();
    int64_t n = std::min<int64_t>(bin.Size(), FileTestBytes);
    head.resize(static_cast<size_t>(n));
    if (n > 0 && !bin.ReadAt(0, head.data(), n)) head.clear();
  }
  // Line ends: CR LF as written on Windows, or LF alone as on Linux.
  bool lineEnds = false, textOnly = true;
  for (size_t i = 0; i < head.size(); ++i) {
    unsigned char c = head[i];
    if (c == '\n') lineEnds = true;
    if (c < 32 && c != '\r' && c != '\n' && c != '\t') textOnly = false;
  }
  panels[7] = FormatText("%d %d", lineEnds ? 1 : 0, textOnly ? 1 : 0);
  if (!textOnly) {
    lastFailure = "it is not a text file (it holds control bytes)";
    return false;
  }
  if (!lineEnds && !head.empty()) {
    lastFailure = "it is not a text file of lines";
    return false;
  }

  TextFile f;
  if (f.Open(path) != 0) {
    currentFile.clear();
    return false;
  }
  panels[8] = path;
  std::array<int64_t, MaxDataFields + 1> countByFields{};
  int64_t charsRead = 0, charsShown = 0;
  int maxIndex = 0;
  std::vector<int> headerFields;  // field count of each header row
  std::vector<int> dataFields;    // field count of each data row
  text.data.assign(1, std::vector<std::string>());
  text.header.assign(1, std::vector<std::string>());
  while (!f.Eof()) {
    std::string line = f.ReadLine();
    charsRead += static_cast<int64_t>(line.size()) + 2;
    if (charsRead < MemoCharacterLimit) {
      text.hiddenMemo += line;
      text.hiddenMemo += '\n';
      charsShown += static_cast<int64_t>(line.size()) + 2;
    }
    std::vector<std::string> fields = SplitColumnLine(line, options);
    int i = static_cast<int>(fields.size()) - 1;
    maxIndex = std::max(maxIndex, i);
    bool numeric = true;
    for (const std::string& fl : fields) {
      double v = 0;
      if (!fl.empty() && !ParseValue(fl, options.tryDateTime, v)) {
        numeric = false;
        break;
      }
    }
    if (numeric) {
      if (i >= 1 && i <= MaxDataFields - 1) {
        std::vector<std::string> row(fields.size() + 1);
        row[0] = std::to_string(i + 1);
        for (size_t k = 0; k < fields.size(); ++k) row[k + 1] = fields[k].empty() ? "0" : fields[k];
        text.data.push_back(std::move(row));
        dataFields.push_back(i + 1);
        ++countByFields[i + 1];
        if (text.DataRows() % 100 == 0) {
          panels[5] = FormatText("%d %d %d %d", maxIndex, text.DataRows(), text.HeaderRows(), charsRead);
          ProcessMessages();
        }
      }
    } else {
      std::vector<std::string> row(fields.size() + 1);
      row[0] = FormatText("%d %d", i + 1, text.DataRows() + 1);
      for (size_t k = 0; k < fields.size(); ++k) row[k + 1] = fields[k];
      text.header.push_back(std::move(row));
      headerFields.push_back(i + 1);
    }
  }
  f.Close();
  panels[5] = FormatText("%d %d %d %d", maxIndex, text.DataRows(), text.HeaderRows(), charsRead);
  text.groupCaption = FormatText(" Data - Text: %d of %d ", charsShown, charsRead);
  if (maxIndex <= 0 || text.DataRows() < 2) {
    lastFailure = "it holds no column of numbers (at least 2 lines of 2 or more numbers)";
    text.Clear();
    return false;
  }
  int n = 2;
  for (int k = 2; k <= MaxDataFields; ++k)
    if (countByFields[k] > countByFields[n]) n = k;
  if (n == 1) return false;
  // Keep the header lines and data rows of the chosen width.
  std::vector<std::vector<std::string>> header(1), data(1);
  for (size_t r = 0; r < headerFields.size(); ++r) {
    if (headerFields[r] != n) continue;
    std::vector<std::string> row = std::move(text.header[r + 1]);
    std::string first = row[0];
    std::string dummy;
    CutHead(first, dummy, ' ');
    row[0] = first;
    header.push_back(std::move(row));
  }
  for (size_t r = 0; r < dataFields.size(); ++r)
    if (dataFields[r] == n) data.push_back(std::move(text.data[r + 1]));
  text.header = std::move(header);
  text.data = std::move(data);
  text.columns = n + 1;
  for (auto* table : {&text.header, &text.data}) {
    (*table)[0].assign(n + 1, std::string());
    for (int c = 1; c <= n; ++c) (*table)[0][c] = std::to_string(c);
    for (auto& row : *table) row.resize(n + 1);
  }
  return true;
}

void Plovisk::MemoFromFile(const std::string& path) {
  TextFile f;
  if (f.Open(path) == 0) {
    int64_t chars = 0;
    while (!f.Eof() && chars < MemoCharacterLimit) {
      const std::string line = f.ReadLine();
      chars += static_cast<int64_t>(line.size()) + 1;
      text.hiddenMemo += line;
      text.hiddenMemo += '\n';
    }
  }
}

void Plovisk::TablesFromProfile(const std::string& path, const EngineProfile& profile) {
  text.Clear();
  const int columns = profile.observed ? 4 : 2;
  text.columns = columns + 1;
  std::vector<std::string> numbers = {""}, titles = {"", profile.xName};
  for (int c = 1; c <= columns; ++c) numbers.push_back(std::to_string(c));
  for (int c = 1; c < columns; ++c) titles.push_back(profile.names[static_cast<size_t>(profile.observed ? c - 1 : 1)]);
  text.data.assign(1, numbers);
  for (const auto& point : profile.points) {
    std::vector<std::string> row = {std::string(), ShortestText(point[0])};
    if (profile.observed)
      for (int c = 1; c <= 3; ++c) row.push_back(ShortestText(point[static_cast<size_t>(c)]));
    else
      row.push_back(ShortestText(point[2]));
    text.data.push_back(std::move(row));
  }
  text.header = {numbers, titles};
  MemoFromFile(path);
}

void Plovisk::TablesFromWorkPattern(const std::string& path) {
  text.Clear();
  text.columns = 3;
  text.data.assign(1, {"", "1", "2"});
  for (int i = 1; i <= WorkXrd.H.N; ++i)
    text.data.push_back({std::string(), ShortestText(WorkXrd.X[i]), ShortestText(WorkXrd.Y[i])});
  text.header = {{"", "1", "2"}, {"", "2theta", "Intensity"}};
  MemoFromFile(path);
  xColumn = 1;
  yColumn = 2;
}

bool Plovisk::ReadUxdFile(const std::string& path) {
  if (ReadUxd(path) == 2) return false;
  TablesFromWorkPattern(path);
  return true;
}

bool IsEngineFreeFormatData(const std::string& path) {
  TextFile f;
  if (f.Open(path) != 0) return false;
  std::string line;
  while (!f.Eof()) {
    line = f.ReadLine();
    if (!StartsWith(CompactSpaces(line), "!")) break;
  }
  // The range line: first X, step and last X (a title may follow them).
  const std::vector<std::string> words = SplitItems(CompactSpaces(line), ' ');
  double first = 0, step = 0, last = 0;
  if (words.size() < 3 || !StrToRealOk(words[0], first) || !StrToRealOk(words[1], step) ||
      !StrToRealOk(words[2], last) || !(step > 0) || !(last > first))
    return false;
  const double steps = (last - first) / step;
  if (!(steps < MaxXrdPoints) || std::fabs(steps - std::round(steps)) > 1e-3) return false;
  const int64_t points = static_cast<int64_t>(std::llround(steps)) + 1;
  // Then the counts only, as many as the range has points (the last line
  // may be short): a table of columns whose first row looks like a range
  // holds a multiple of its width instead.
  int64_t counts = 0;
  size_t widest = 1;
  bool table = true;  // every line as wide as the range line
  while (!f.Eof() && counts <= points + 1000) {
    const std::vector<double> v = NumbersOf(f.ReadLine());
    if (v.empty()) continue;
    counts += static_cast<int64_t>(v.size());
    widest = std::max(widest, v.size());
    table = table && v.size() == words.size();
  }
  return !table && counts >= points && counts < points + static_cast<int64_t>(widest);
}

bool Plovisk::ReadEngineData(const std::string& path) {
  if (ReadDat(path, 1) == 2) return false;
  TablesFromWorkPattern(path);
  return true;
}

// ------------------------------------------------------------ engine profile

std::vector<std::string> ControlFilePhaseNames(const std::string& pcrPath) {
  std::vector<std::string> names;
  TextFile f;
  if (!FileExists(pcrPath) || f.Open(pcrPath) != 0) return names;
  // "!  Data for PHASE number:   1 ...", a rule of dashes, then the name.
  int state = 0;
  while (!f.Eof()) {
    const std::string line = f.ReadLine();
    if (line.find("Data for PHASE number") != std::string::npos) {
      state = 1;
      continue;
    }
    if (state == 1 && StartsWith(line, "!-")) {
      state = 2;
      continue;
    }
    if (state == 2) names.push_back(CompactSpaces(line));
    state = 0;
  }
  return names;
}

std::vector<std::string> ListingPhaseNames(const std::string& listingPath) {
  std::vector<std::string> names;
  TextFile f;
  if (!FileExists(listingPath) || f.Open(listingPath) != 0) return names;
  // The summary's " => Phase No. " I2, a blank and the name in 40
  // characters; the listing's "Phase No.: n Phase name: name". Each phase
  // once, the first line that names it.
  while (!f.Eof()) {
    const std::string line = f.ReadLine();
    double number = 0;
    std::string name;
    if (StartsWith(line, " => Phase No. ") && line.size() > 17 && StrToRealOk(CompactSpaces(line.substr(14, 2)), number)) {
      name = CompactSpaces(line.substr(17, 40));
    } else if (const size_t at = line.find("Phase No.:"), named = line.find("Phase name:");
               at != std::string::npos && named != std::string::npos && named > at &&
               StrToRealOk(CompactSpaces(line.substr(at + 10, named - at - 10)), number)) {
      name = CompactSpaces(line.substr(named + 11));
    } else {
      continue;
    }
    const int phase = static_cast<int>(number);
    if (phase < 1 || phase > 99 || name.empty()) continue;
    if (static_cast<int>(names.size()) < phase) names.resize(static_cast<size_t>(phase));
    if (names[static_cast<size_t>(phase - 1)].empty()) names[static_cast<size_t>(phase - 1)] = name;
  }
  return names;
}

namespace {
// The job's phase names beside a profile <code>.prf or <code><pattern>.prf:
// its control file's, else those of its summary or listing.
std::vector<std::string> PhaseNamesBeside(const std::string& prfPath) {
  for (const char* ext : {".pcr", ".sum", ".out"}) {
    std::string base = ChangeFileExt(prfPath, "");
    auto read = [ext](const std::string& b) {
      return std::string(ext) == ".pcr" ? ControlFilePhaseNames(b + ext) : ListingPhaseNames(b + ext);
    };
    std::vector<std::string> names = read(base);
    while (names.empty() && !base.empty() && std::isdigit(static_cast<unsigned char>(base.back()))) {
      base.pop_back();
      names = read(base);
    }
    if (!names.empty()) return names;
  }
  return {};
}

// The phase names of an IGOR profile's text box: its lines ("\r" apart)
// after the date line, up to the fit's "Chi2 = " line; a randomised
// pattern's note comes first.
std::vector<std::string> IgorPhaseNames(const std::string& textBoxLine) {
  std::vector<std::string> names;
  const size_t open = textBoxLine.find('"'), close = textBoxLine.rfind('"');
  if (open == std::string::npos || close <= open) return names;
  std::string text = textBoxLine.substr(open + 1, close - open - 1);
  ReplaceAllText(text, "\\r", "\n");
  const std::vector<std::string> items = SplitItems(text, '\n');
  size_t k = 0;
  while (k < items.size() && items[k].find("\\Z12") == std::string::npos) ++k;
  if (++k < items.size() && items[k] == "Randomized with Poisson noise") ++k;
  for (; k < items.size() && !StartsWith(items[k], "Chi2 = "); ++k) names.push_back(CompactSpaces(items[k]));
  return names;
}

}  // namespace

namespace {

bool IsXName(const std::string& w) { return w == "2Theta" || w == "T.O.F." || w == "Energy"; }

// The words of a line of the tab layouts, tabs standing for blanks.
std::vector<std::string> TabWords(const std::string& line) {
  std::string s = line;
  std::replace(s.begin(), s.end(), '\t', ' ');
  return SplitItems(CompactSpaces(s), ' ');
}

bool PlainNumber(const std::string& w, double& v) { return StrToRealPlain(w, v) && std::isfinite(v); }

// Whether a value fits the engine's fixed field of `width` characters with
// `decimals` after the point (its point and any sign take their places): a
// wider one is written as asterisks, so a profile never holds it.
bool FitsField(double v, int width, int decimals) { return std::fabs(v) < std::pow(10.0, width - decimals - 1); }

bool WholeNumber(const std::string& w, int& v) {
  double d = 0;
  if (!PlainNumber(w, d) || d != std::floor(d) || std::fabs(d) > 1e9 || w.find_first_of(".eE") != std::string::npos)
    return false;
  v = static_cast<int>(d);
  return true;
}

// The indices between a tick's brackets: fixed-width fields that a
// negative index may touch ("1-10"), so a sign after a digit starts the next.
bool TickIndices(const std::string& inside, std::vector<int>& index) {
  std::string s;
  for (size_t i = 0; i < inside.size(); ++i) {
    const char c = inside[i];
    if (c == '-' && i > 0 && std::isdigit(static_cast<unsigned char>(inside[i - 1]))) s += ' ';
    s += c == '\t' ? ' ' : c;
  }
  index.clear();
  for (const std::string& w : SplitItems(CompactSpaces(s), ' ')) {
    int v = 0;
    if (!WholeNumber(w, v)) return false;
    index.push_back(v);
  }
  return true;
}

// A reflection's part of a tick line: its position, its tick-row height,
// "(h k l ...)", its two codes and, in the newer build, " : phase". Empty
// when read, else why not.
std::string ReadTick(const std::string& text, ProfileTick& t) {
  const size_t open = text.find('('), close = text.find(')');
  if (open == std::string::npos || close == std::string::npos || close < open || text.find('(', open + 1) != std::string::npos ||
      text.find(')', close + 1) != std::string::npos)
    return "no reflection's \"(h k l)\"";
  const std::vector<std::string> before = TabWords(text.substr(0, open));
  if (before.size() != 2 || !PlainNumber(before[0], t.x) || !PlainNumber(before[1], t.row))
    return "no position and tick height before the reflection's indices";
  // (the position an F12.4 field, the height an I8 or, no tabs, an I10)
  if (!FitsField(t.x, 12, 4) || !FitsField(t.row, 10, 0))
    return "a position or tick height wider than the engine's field: " + before[0] + " " + before[1];
  if (!TickIndices(text.substr(open + 1, close - open - 1), t.index) || t.index.size() < 3 || t.index.size() > 6)
    return "the reflection's indices are no 3 to 6 whole numbers";
  std::string after = text.substr(close + 1);
  const size_t colon = after.find(':');
  t.phase = 0;
  if (colon != std::string::npos) {
    const std::vector<std::string> phase = TabWords(after.substr(colon + 1));
    if (phase.size() != 1 || !WholeNumber(phase[0], t.phase) || t.phase < 1) return "no phase number after \":\"";
    after.erase(colon);
  }
  const std::vector<std::string> codes = TabWords(after);
  int code = 0;
  if (codes.size() != 2 || !WholeNumber(codes[0], code) || !WholeNumber(codes[1], code))
    return "no two whole numbers after the reflection's indices";
  return "";
}

// Layouts 3 and -3: the title; the phase and point counts; each phase's
// reflection and vector counts with the excluded-region count last (one
// line up to eight phases); the vector lines and one line per excluded
// region (its low and high X); the column title line (X name, "Yobs",
// "Ycal", "Yobs-Ycal", "Backg", ...) and as many points as declared; layout
// 3 then one line per reflection, layout -3 the reflections behind the
// first points. Every count is declared, so a line lost, cut or changed is
// refused with its line. A file with neither the engine's title ("CELL:")
// nor its column titles is no such profile (layout left 0).
bool ReadTabProfile(const std::vector<std::string>& lines, EngineProfile& profile) {
  auto isTitles = [](const std::vector<std::string>& w) {
    return w.size() >= 4 && IsXName(w[0]) && w[1] == "Yobs" && w[2] == "Ycal" && w[3] == "Yobs-Ycal";
  };
  // (layout 1 has the same title, "3111" below it)
  if (lines.size() > 1 && StartsWith(CompactSpaces(lines[1]), "3111")) return false;
  bool engine = !lines.empty() && lines[0].find("CELL:") != std::string::npos;
  for (size_t n = 1; !engine && n < lines.size() && n < 40; ++n) engine = isTitles(TabWords(lines[n]));
  if (!engine) return false;
  profile.layout = 3;
  size_t at = 1;  // the next line, from 0
  auto refuse = [&](size_t line, const std::string& why) {
    profile.damage = FormatText("its line %d %s", static_cast<int>(line + 1), why);
    return false;
  };
  for (size_t n = 0; n < lines.size(); ++n)
    if (!ControlByteIn(lines[n]).empty()) return refuse(n, "holds " + ControlByteIn(lines[n]));
  auto next = [&](const std::string& what, std::vector<std::string>& words) {
    if (at >= lines.size()) return refuse(at, "is missing: the file ends before " + what);
    words = TabWords(lines[at++]);
    return true;
  };
  std::vector<std::string> w;
  int phases = 0, points = 0;
  if (!next("its phase and point counts", w)) return false;
  if (w.size() < 2 || !WholeNumber(w[0], phases) || !WholeNumber(w[1], points) || phases < 0 || phases > 99 ||
      points < 1 || points > 80001)
    return refuse(at - 1, "holds no phase and point counts");
  profile.phases = phases;
  // the counts: a reflection and a vector count per phase, the region count last
  const size_t want = static_cast<size_t>(phases) * 2 + 1;
  std::vector<int> counts;
  while (counts.size() < want) {
    if (!next("its reflection and vector counts", w)) return false;
    const size_t line = at - 1;
    if (w.empty() || w.size() > 17 || counts.size() + w.size() > want)
      return refuse(line, FormatText("is no line of the %d reflection, vector and region counts", static_cast<int>(want)));
    for (const std::string& word : w) {
      int c = 0;
      if (!WholeNumber(word, c) || c < 0) return refuse(line, "holds a count that is no count: " + word);
      counts.push_back(c);
    }
    // up to eight phases one line, the rest on a second
    if (counts.size() < want && counts.size() != 16) return refuse(line, "holds too few counts");
  }
  std::vector<int> vectors(static_cast<size_t>(phases) + 1, 0), reflections(static_cast<size_t>(phases) + 1, 0);
  std::vector<bool> superspace(static_cast<size_t>(phases) + 1, false);
  int totalReflections = 0;
  for (int q = 1; q <= phases; ++q) {
    reflections[static_cast<size_t>(q)] = counts[static_cast<size_t>(q - 1)];
    vectors[static_cast<size_t>(q)] = counts[static_cast<size_t>(phases + q - 1)];
    totalReflections += reflections[static_cast<size_t>(q)];
  }
  const int regions = counts.back();
  for (int q = 1; q <= phases; ++q)
    for (int k = 1; k <= vectors[static_cast<size_t>(q)]; ++k) {
      if (!next("its propagation vectors", w)) return false;
      double v = 0;
      if (w.size() < 3 || w.size() > 4 || !PlainNumber(w[0], v) || !PlainNumber(w[1], v) || !PlainNumber(w[2], v) ||
          (w.size() == 4 && w[3] != "superspace"))
        return refuse(at - 1, FormatText("is no propagation vector (three numbers) of phase %d", q));
      if (k == 1 && w.size() == 4) superspace[static_cast<size_t>(q)] = true;
    }
  for (int r = 1; r <= regions; ++r) {
    if (!next("its excluded regions", w)) return false;
    double low = 0, high = 0;
    // (each end an F14.5 field)
    if (w.size() != 2 || !PlainNumber(w[0], low) || !PlainNumber(w[1], high) || !FitsField(low, 14, 5) ||
        !FitsField(high, 14, 5))
      return refuse(at - 1, FormatText("is no excluded region (its low and high X) of the %d", regions));
    if (low < high) profile.excluded.push_back({low, high});
  }
  if (!next("its column titles", w)) return false;
  if (!isTitles(w)) return refuse(at - 1, "holds no column titles (the X name, Yobs, Ycal and Yobs-Ycal)");
  const bool bragg = w.size() >= 6 && w[5] == "Bragg";
  profile.layout = bragg ? -3 : 3;
  profile.xName = w[0];
  profile.names.assign(w.begin() + 1, w.begin() + 4);
  profile.columnTitles = w;
  std::vector<double> rowOrder;  // tick-row heights as met (phase order when no phase is written)
  std::map<std::string, size_t> given;  // each reflection's text and its line
  auto tick = [&](size_t line, const std::string& text) {
    ProfileTick t;
    const std::string why = ReadTick(text, t);
    if (!why.empty()) return refuse(line, "holds " + why);
    if (t.phase > phases) return refuse(line, FormatText("names phase %d of %d", t.phase, phases));
    const size_t want = t.phase >= 1 && superspace[static_cast<size_t>(t.phase)]
                            ? 3 + static_cast<size_t>(vectors[static_cast<size_t>(t.phase)])
                            : 3;
    if (t.index.size() != want)
      return refuse(line, FormatText("holds %d indices, its phase's reflections %d", static_cast<int>(t.index.size()),
                                     static_cast<int>(want)));
    // The engine lists each reflection once: a line given again is damage.
    const std::string said = CompactSpaces(text);
    if (const auto met = given.find(said); met != given.end())
      return refuse(line, FormatText("gives again the reflection of its line %d", static_cast<int>(met->second + 1)));
    given.emplace(said, line);
    if (std::find(rowOrder.begin(), rowOrder.end(), t.row) == rowOrder.end()) rowOrder.push_back(t.row);
    profile.ticks.push_back(t);
    return true;
  };
  const int behind = bragg ? std::min(points, totalReflections) : 0;
  for (int i = 1; i <= points; ++i) {
    if (at >= lines.size()) return refuse(at, FormatText("is missing: the file ends before its %d points", points));
    const size_t line = at++;
    const std::string& text = lines[line];
    // layout -3: the point's five items, then its reflection (by words:
    // tabs and blanks may stand for each other)
    std::vector<std::string> items = TabWords(text);
    std::string reflection;
    if (i <= behind) {
      if (items.size() <= 5) return refuse(line, FormatText("holds no reflection behind point %d", i));
      for (size_t k = 5; k < items.size(); ++k) reflection += " " + items[k];
      items.resize(5);
    }
    std::array<double, 4> p{};
    double background = 0;
    if (items.size() != 5 || !PlainNumber(items[4], background))
      return refuse(line, FormatText("is no point of five numbers (point %d of %d)", i, points));
    for (size_t k = 0; k < 4; ++k)
      if (!PlainNumber(items[k], p[k])) return refuse(line, FormatText("is no point of five numbers (point %d of %d)", i, points));
    // X an F12.4 field, the counts F8 fields (their decimals vary with the scale)
    if (!FitsField(p[0], 12, 4) || !FitsField(p[1], 8, 0) || !FitsField(p[2], 8, 0) || !FitsField(p[3], 8, 0) ||
        !FitsField(background, 8, 0))
      return refuse(line, FormatText("holds a value wider than the engine's field (point %d of %d)", i, points));
    // The points step one way in X: a point at or behind the one before
    // is a line given again or out of its place.
    if (profile.points.size() >= 2 &&
        (p[0] - profile.points.back()[0]) * (profile.points[1][0] - profile.points[0][0]) <= 0)
      return refuse(line, FormatText("puts point %d at X %s, not beyond point %d at %s", i, GeneralText(p[0]), i - 1,
                                     GeneralText(profile.points.back()[0])));
    if (profile.points.size() == 1 && p[0] == profile.points.back()[0])
      return refuse(line, FormatText("puts point %d at the X of point %d", i, i - 1));
    profile.points.push_back(p);
    if (i <= behind && !tick(line, reflection)) return false;
  }
  if (!bragg)
    for (int r = 1; r <= totalReflections; ++r) {
      if (at >= lines.size())
        return refuse(at, FormatText("is missing: the file ends before its %d reflections", totalReflections));
      const size_t line = at++;
      if (!tick(line, lines[line])) return false;
    }
  for (; at < lines.size(); ++at)
    if (!TabWords(lines[at]).empty()) return refuse(at, "follows the last of the declared points and reflections");
  // Without a written phase, the rows step down by phase from the highest.
  std::sort(rowOrder.begin(), rowOrder.end(), std::greater<double>());
  for (ProfileTick& t : profile.ticks)
    if (t.phase == 0) t.phase = static_cast<int>(std::find(rowOrder.begin(), rowOrder.end(), t.row) - rowOrder.begin()) + 1;
  for (int q = 1; q <= phases; ++q) {
    const auto n = std::count_if(profile.ticks.begin(), profile.ticks.end(), [&](const ProfileTick& t) { return t.phase == q; });
    if (n != reflections[static_cast<size_t>(q)])
      return refuse(at - 1, FormatText("ends the reflections: %d of phase %d, its count says %d", static_cast<int>(n), q,
                                       reflections[static_cast<size_t>(q)]));
  }
  return true;
}


// Layout 1: fixed lines, then blocks of numbers read in their order.
bool ReadBlockProfile(const std::vector<std::string>& lines, EngineProfile& profile) {
  if (lines.size() < 5 || !StartsWith(CompactSpaces(lines[1]), "3111")) return false;
  const std::vector<double> zeroLine = NumbersOf(lines[1]), range = NumbersOf(lines[2]), sizes = NumbersOf(lines[3]);
  if (zeroLine.size() < 3 || range.size() < 5 || sizes.size() < 2) return false;
  profile.layout = 1;
  const double low = std::min(range[0], range[1]), step = range[2];
  // (each count held to its range before it is taken as an integer)
  if (!(sizes[0] >= 1 && sizes[0] <= 99) || !(sizes[1] >= 1) || sizes[1] > MaxXrdPoints || !(step > 0)) {
    profile.damage = "its phase and point counts cannot be read";
    return false;
  }
  const int phases = static_cast<int>(sizes[0]);
  const double npts = sizes[1];
  if (range[4] != 0 && range[4] != 1 && range[4] != 2) {
    profile.damage = FormatText("its line 3 gives the x unit %s (0 2-theta, 1 time of flight, 2 energy)",
                                GeneralText(range[4]));
    return false;
  }
  const int uni = static_cast<int>(range[4]);
  profile.xName = uni == 1 ? "T.O.F." : uni == 2 ? "Energy" : "2Theta";
  profile.names = {"Yobs", "Ycal", "Yobs-Ycal"};
  profile.phases = phases;
  // Every further number in order; a field of asterisks (a count too wide
  // for its field) is no number and the file cannot be drawn.
  std::vector<double> numbers;
  size_t line = 4;
  std::vector<double> counts;
  const size_t countWords = static_cast<size_t>(phases) * 2;
  while (line < lines.size() && counts.size() < countWords) {
    const std::vector<double> v = NumbersOf(lines[line++]);
    if (v.empty()) break;
    counts.insert(counts.end(), v.begin(), v.end());
  }
  if (counts.size() != countWords) {
    profile.damage = "its reflection counts cannot be read";
    return false;
  }
  size_t reflections = 0;
  for (int q = 0; q < phases; ++q) reflections += static_cast<size_t>(std::max(counts[static_cast<size_t>(q)], 0.0));
  const size_t points = static_cast<size_t>(npts);
  auto take = [&](size_t want, std::vector<double>& out) {
    while (out.size() < want && line < lines.size()) {
      const std::vector<double> v = NumbersOf(lines[line]);
      if (v.empty() && !CompactSpaces(lines[line]).empty()) return false;
      out.insert(out.end(), v.begin(), v.end());
      ++line;
    }
    return out.size() == want;
  };
  std::vector<double> obs, calc, words, positions, regions;
  if (!take(points, obs) || !take(points, calc)) {
    profile.damage = FormatText("its %d observed and calculated counts cannot be read", static_cast<int>(points));
    return false;
  }
  if (!take(reflections, words) || !take(reflections, positions)) {
    profile.damage = FormatText("its %d reflections cannot be read", static_cast<int>(reflections));
    return false;
  }
  const double zero = zeroLine[2];
  for (size_t i = 0; i < points; ++i) {
    const double x = low + static_cast<double>(i) * step;
    profile.points.push_back({x, obs[i], calc[i], obs[i] - calc[i]});
  }
  constexpr double Two27 = 134217728.0;  // the phase field of an index word
  for (size_t i = 0; i < reflections; ++i) {
    const double w = words[i];
    const double field = w >= 0 ? std::floor(w / Two27) : 8 - std::ceil(w / Two27);
    const int phase = static_cast<int>(std::clamp(field, 1.0, static_cast<double>(phases)));
    profile.ticks.push_back({positions[i] + zero, 0, std::clamp(phase, 1, phases), {}});
  }
  if (take(1, regions)) {
    const int nex = static_cast<int>(std::clamp(regions[0], 0.0, 30.0));
    for (int j = 0; j < nex && line < lines.size(); ++j) {
      const std::vector<double> r = NumbersOf(lines[line++]);
      if (r.size() == 2 && r[0] < r[1]) profile.excluded.push_back({r[0], r[1]});
    }
  }
  return true;
}

// Layout 2 (IGOR text): "WAVES" names the columns of the lines between
// "BEGIN" and "END".
bool ReadIgorProfile(const std::vector<std::string>& lines, EngineProfile& profile) {
  if (lines.empty() || CompactSpaces(lines[0]) != "IGOR") return false;
  profile.layout = 2;
  std::vector<std::string> waves;
  bool inside = false;
  for (size_t at = 0; at < lines.size(); ++at) {
    const std::string line = CompactSpaces(lines[at]);
    if (StartsWith(line, "WAVES")) {
      std::string rest = line.substr(5);
      waves.clear();
      for (std::string w : SplitItems(rest, ',')) waves.push_back(CompactSpaces(w));
      continue;
    }
    if (line == "BEGIN") {
      inside = true;
      continue;
    }
    if (line == "END") {
      inside = false;
      continue;
    }
    if (!inside || waves.empty()) continue;
    // a line between BEGIN and END holds one number for each wave: one with
    // a word or a number more or fewer is damaged, not passed over
    const std::vector<double> v = NumbersOf(line);
    if (line.empty()) continue;  // an empty list is written as one blank line
    if (v.size() != waves.size()) {
      profile.damage = FormatText("its line %d holds %d numbers for its %d waves", static_cast<int>(at + 1),
                                  static_cast<int>(v.size()), static_cast<int>(waves.size()));
      return false;
    }
    const std::string& first = waves[0];
    if ((first == "TwoTheta" || first == "TOF") && v.size() == waves.size()) {
      profile.xName = first == "TOF" ? "T.O.F." : "2Theta";
      if (v.size() >= 4)
        profile.points.push_back({v[0], v[1], v[2], v[3]});
      else if (v.size() == 2)
        profile.points.push_back({v[0], v[1], v[1], 0});
      profile.observed = v.size() >= 4;
    } else if (StartsWith(first, "Phase") && v.size() == 2) {
      double phase = 0;
      if (StrToRealOk(first.substr(5), phase) && phase >= 1 && phase <= 99) {
        profile.ticks.push_back({v[0], v[1], static_cast<int>(phase), {}});
        profile.phases = std::max(profile.phases, static_cast<int>(phase));
      }
    } else if (StartsWith(first, "Excrg") && v.size() == 2) {
      if (!profile.excluded.empty() && profile.excluded.back().second < profile.excluded.back().first)
        profile.excluded.back().second = v[0];
      else
        profile.excluded.push_back({v[0], -1e300});
    }
  }
  for (const std::string& raw : lines)
    if (StartsWith(raw, "X TextBox ")) profile.phaseNames = IgorPhaseNames(raw);
  profile.excluded.erase(std::remove_if(profile.excluded.begin(), profile.excluded.end(),
                                        [](const auto& r) { return !(r.first < r.second); }),
                         profile.excluded.end());
  profile.names = profile.observed ? std::vector<std::string>{"Iobs", "Icalc", "Diff"}
                                   : std::vector<std::string>{"Icalc", "Icalc", "Diff"};
  if (profile.points.empty()) profile.damage = "its waves hold no point";
  return profile.damage.empty();
}

}  // namespace

bool ReadEngineProfile(const std::string& path, EngineProfile& profile) {
  profile = EngineProfile();
  TextFile f;
  if (f.Open(path) != 0) return false;
  std::vector<std::string> lines;
  while (!f.Eof()) {
    lines.push_back(f.ReadLine());
    if (!lines.back().empty() && lines.back().back() == '\r') lines.back().pop_back();
  }
  if (!lines.empty() && StartsWith(lines[0], "\xEF\xBB\xBF")) lines[0].erase(0, 3);
  const bool read = ReadTabProfile(lines, profile) ||
                    (profile.layout == 0 && (ReadBlockProfile(lines, profile) ||
                                             (profile.layout == 0 && ReadIgorProfile(lines, profile))));
  if (!read) {
    if (profile.layout != 0 && profile.damage.empty()) profile.damage = "it cannot be read as the engine's profile";
    profile.points.clear();
    profile.ticks.clear();
    return false;
  }
  // The names the file itself gives (an IGOR text box), else the job's.
  if (profile.phaseNames.empty()) profile.phaseNames = PhaseNamesBeside(path);
  return true;
}

// The profile as a fit picture: the observed points, the calculated curve,
// below the pattern a row of short reflection ticks per phase named after
// its phase, and below the rows the difference, as Rietveld plots are drawn
// (whatever heights the file's layout gives them); the excluded regions
// shaded. The curves are one set in series of their own, the observed one
// as series 0 (the file's current curve); colours follow the set's order,
// so two files differ. A reflection outside the measured range is left out
// (the X axis spans the data), and the difference is broken over an
// excluded region, where the engine writes no difference. A calculated
// pattern alone draws its curve and the ticks.
bool Plovisk::PlotProfile(const EngineProfile& profile) {
  double xLow = 0, xHigh = 0;
  bool first = true;
  for (const auto& point : profile.points) {
    if (first) xLow = xHigh = point[0];
    first = false;
    xLow = std::min(xLow, point[0]);
    xHigh = std::max(xHigh, point[0]);
  }
  const int rowCount = profile.phases;
  std::string dir, name, ext;
  SplitFilePath(currentFile, dir, name, ext);
  const std::string file = name + ext;
  const auto excluded = [&](double x) {
    for (const auto& r : profile.excluded)
      if (r.first <= x && x <= r.second) return true;
    return false;
  };
  if (!addMode) {
    ReplaceCurrentSet();
    // An empty curve in series 0 makes way for the set.
    if (!series.empty() && series[0].points.empty() && series[0].set == 0) {
      RemoveSeries(0);
      if (!text.paths.empty()) text.paths.erase(text.paths.begin());
      // Alone, it was the start's empty curve: the fit takes the colours
      // from the table's first.
      if (series.empty()) colorPosition = 0;
    }
  }
  const int set = ++nextSet_;
  std::vector<PlotSeries> made;
  std::vector<SeriesScale> madeScales;
  auto curve = [&](CurveLook look, const std::string& role, const std::string& yName) -> PlotSeries& {
    PlotSeries s;
    colorPosition = colorPosition % 19 + 1;
    s.color = ui::SeriesColorTable[colorPosition - 1];
    s.look = look;
    s.set = set;
    s.markers = look == CurveLook::Observed;
    s.title = file + ": " + role;
    SeriesScale sc;
    sc.xName = ProfileAxisTitle(profile.xName);
    sc.yName = yName;
    made.push_back(std::move(s));
    madeScales.push_back(sc);
    return made.back();
  };
  if (profile.observed) {
    PlotSeries& obs = curve(CurveLook::Observed, profile.names[0], "Intensity");
    for (const auto& point : profile.points) obs.AddXY(point[0], point[1]);
  }
  PlotSeries& calc = curve(CurveLook::Calculated, profile.names[1], "Intensity");
  for (const auto& point : profile.points) calc.AddXY(point[0], point[2]);
  made.front().shaded = profile.excluded;
  // The difference and the ticks as the file gives them: LayProfileBands
  // moves them below the patterns.
  if (profile.observed) {
    PlotSeries& diff = curve(CurveLook::Difference, profile.names[2], "Intensity");
    for (const auto& point : profile.points) diff.AddXY(point[0], point[3], excluded(point[0]));
  }
  for (int k = 1; k <= rowCount; ++k) {
    const size_t at = static_cast<size_t>(k - 1);
    const std::string phase = at < profile.phaseNames.size() && !profile.phaseNames[at].empty()
                                  ? profile.phaseNames[at]
                                  : FormatText("phase %d", k);
    PlotSeries& s = curve(CurveLook::Ticks, phase, std::string());
    s.tickRow = k;
    for (const ProfileTick& t : profile.ticks) {
      if (t.phase != k || t.x < xLow || t.x > xHigh) continue;
      s.AddXY(t.x, 0);
      s.AddXY(t.x, 0);
      s.AddXY(t.x, 0, true);
    }
  }
  // The set goes in front of the curves shown already.
  const int n = static_cast<int>(made.size());
  series.insert(series.begin(), made.begin(), made.end());
  for (int k = MaxScaledSeries; k >= n; --k) scales[k] = scales[k - n];
  for (int k = 0; k < n && k <= MaxScaledSeries; ++k) scales[k] = madeScales[static_cast<size_t>(k)];
  text.paths.insert(text.paths.begin(), static_cast<size_t>(n), ExpandFileName(currentFile));
  panels[0] = std::to_string(text.paths.size());
  addMode = false;
  xColumn = 1;
  yColumn = 2;
  text.selX = 0;
  text.selY = std::min(1, text.columns - 2);
  LayProfileBands();
  Changed();
  return true;
}

// Below the patterns of the fits shown, each fit's tick rows and difference
// lie in a band of their own, as Rietveld plots are drawn (whatever heights
// the file's layout gives them): the oldest fit's band first, under the
// lowest point of every fit's pattern, each later one below the band
// before it. The rows are spaced by a sixteenth of the highest count of the
// fits, as the engine spaces them, a tick spans a third of that; a band's
// row k stands k spacings below its top, and its difference's highest
// point one spacing below its last row.
void Plovisk::LayProfileBands() {
  std::vector<int> sets;
  double base = std::numeric_limits<double>::infinity(), top = 0;
  for (const PlotSeries& s : series) {
    if (s.set == 0) continue;
    if (std::find(sets.begin(), sets.end(), s.set) == sets.end()) sets.push_back(s.set);
    if (s.look != CurveLook::Observed && s.look != CurveLook::Calculated) continue;
    for (const PlotPoint& p : s.points) {
      if (p.null) continue;
      base = std::min(base, p.y);
      top = std::max(top, std::fabs(p.y));
    }
  }
  if (sets.empty()) return;
  if (!std::isfinite(base)) base = 0;
  std::sort(sets.begin(), sets.end());
  const double spacing = top > 0 ? top * 0.0625 : 1, half = spacing / 6;
  for (const int set : sets) {
    int rows = 0;
    for (const PlotSeries& s : series)
      if (s.set == set && s.look == CurveLook::Ticks) rows = std::max(rows, s.tickRow);
    for (PlotSeries& s : series) {
      if (s.set != set || s.look != CurveLook::Ticks) continue;
      const double row = base - spacing * s.tickRow;
      for (size_t k = 0; k + 2 < s.points.size(); k += 3) {
        s.points[k].y = row + half;
        s.points[k + 1].y = row - half;
        s.points[k + 2].y = row;
      }
    }
    double next = base - spacing * rows;
    for (PlotSeries& s : series) {
      if (s.set != set || s.look != CurveLook::Difference) continue;
      double high = -std::numeric_limits<double>::infinity(), low = -high;
      for (const PlotPoint& p : s.points) {
        if (p.null) continue;
        high = std::max(high, p.y - s.bandShift);
        low = std::min(low, p.y - s.bandShift);
      }
      if (!(high >= low)) continue;
      const double shift = base - spacing * (rows + 1) - high;
      for (PlotPoint& p : s.points) p.y += shift - s.bandShift;
      s.bandShift = shift;
      next = std::min(next, low + shift);
    }
    base = next;
  }
}

std::vector<std::pair<double, double>> Plovisk::ShadedRegions() const {
  if (series.empty() || series[0].set == 0) return {};
  for (const PlotSeries& s : series)
    if (s.set == series[0].set && s.visible && !s.shaded.empty()) return s.shaded;
  return {};
}

void Plovisk::FinishTables() {
  ++text.version;
  for (int r = 1; r <= text.DataRows(); ++r) text.data[r][0] = std::to_string(r);
  text.memo = text.hiddenMemo;
  panels[2] = std::to_string(text.DataRows());
  panels[3] = std::to_string(text.HeaderRows());
  text.listX.clear();
  text.listY.clear();
  const auto& last = text.header.back();
  for (int c = 1; c < text.columns; ++c) {
    std::string item = FormatText("%d %s", c, c < static_cast<int>(last.size()) ? last[c] : std::string());
    text.listX.push_back(item);
    text.listY.push_back(item);
  }
  int n = text.columns - 1;
  // A column the file does not have falls back to the first (X) or the
  // second (Y), and plotting follows what the lists show.
  if (xColumn < 1 || xColumn > n) xColumn = 1;
  if (yColumn < 1 || yColumn > n) yColumn = 2;
  text.selX = xColumn - 1;
  text.selY = yColumn - 1;
  text.tablesVisible = true;
}

bool Plovisk::ZobrazSoubor(bool shiftAdds, double yOffset, double yScale, double xOffset, double xScale) {
  ProcessMessages();
  if (shiftAdds) addMode = shiftState;
  std::string ext = LowerCase(ExtractFileExt(currentFile));
  lastFailure.clear();
  // An engine profile is read before the tables are touched: one with the
  // engine's head that cannot be read is refused with its reason, and the
  // window keeps what it shows.
  EngineProfile profile;
  const bool engineProfile = ext == ".prf" && ReadEngineProfile(currentFile, profile);
  if (!engineProfile && !profile.damage.empty()) {
    lastFailure = "it is an engine profile file, but " + profile.damage;
    Changed();
    return false;
  }
  bool ok = false;
  // A file that cannot be plotted leaves the text window as it was, with
  // the curves it belongs to.
  const TextWindowModel shown = text;
  if (engineProfile && profile.layout != 3 && profile.layout != -3) {
    // The block and IGOR layouts are no columns: the tables show the points.
    TablesFromProfile(currentFile, profile);
    ok = true;
  } else if (ext == ".uxd") {
    ok = ReadUxdFile(currentFile);
    if (!ok) lastFailure = "it is no diffractogram of the UXD format";
  } else if (ext != ".prf" && IsEngineFreeFormatData(currentFile)) {
    // The engine's data file is a pattern (its range line, then counts),
    // not columns.
    ok = ReadEngineData(currentFile);
    if (!ok) lastFailure = "its counts could not be read";
  } else {
    ok = ReadTextFile(currentFile);
  }
  if (!ok) {
    if (lastFailure.empty()) lastFailure = "it holds no column of numbers";
    const int version = text.version;
    text = shown;
    text.version = version + 1;
    Changed();
    return false;
  }
  panels[8] = currentFile;  // whichever reader read it
  if (engineProfile && (profile.layout == 3 || profile.layout == -3)) {
    // The count lines above an engine profile's points read as numbers
    // too (with two phases as many as a point has): they are no points.
    const int extra = text.DataRows() - static_cast<int>(profile.points.size());
    if (extra > 0) text.data.erase(text.data.begin() + 1, text.data.begin() + 1 + extra);
    // Counts the engine writes without decimals ("0.") fall apart under
    // the header clean-up (". " joins the fields): the tables then show
    // the points as the profile reads them.
    if (extra < 0) TablesFromProfile(currentFile, profile);
    // The column title line stands above the points, but holds more words
    // than a point has numbers (the reflections' titles), so the reader
    // kept it as no header: it names the columns.
    else if (!text.header.empty()) {
      std::vector<std::string> titles = {"1"};
      for (int c = 1; c < text.columns; ++c)
        titles.push_back(static_cast<size_t>(c) <= profile.columnTitles.size() ? profile.columnTitles[static_cast<size_t>(c - 1)]
                                                                                : std::string());
      text.header.push_back(std::move(titles));
    }
  }
  FinishTables();
  // The engine's profile file draws as its fit (a list file's entries plot
  // the columns they name).
  if (engineProfile && !readingList_) return PlotProfile(profile);
  return PlotColumns(yOffset, yScale, xOffset, xScale);
}

bool Plovisk::PlotColumns(double yOffset, double yScale, double xOffset, double xScale) {
  MakeRoomForSeries();
  PlotSeries& s = series[0];
  int n = text.columns - 1;
  if (n >= xColumn && n >= yColumn) {
    s.points.clear();
    s.markers = true;
    scales[0].xScale = scales[0].yScale = 1;
    scales[0].xOffset = scales[0].yOffset = 0;
  }
  for (int r = 1; r <= text.DataRows(); ++r) {
    std::string xs = text.DataCell(xColumn, r), ys = text.DataCell(yColumn, r);
    double x = 0, y = 0;
    if (xs.empty() || ys.empty()) continue;
    if (!ParseValue(xs, options.tryDateTime, x) || !ParseValue(ys, options.tryDateTime, y)) continue;
    s.AddXY(x * xScale + xOffset, y * yScale + yOffset);
  }
  if (text.HeaderRows() > 0) {
    const auto& last = text.header.back();
    scales[0].xName = xColumn < static_cast<int>(last.size()) ? last[xColumn] : std::string();
    scales[0].yName = yColumn < static_cast<int>(last.size()) ? last[yColumn] : std::string();
  }
  std::string name, dir, ext;
  SplitFilePath(currentFile, dir, name, ext);
  s.title = FormatText("%s X:%d%s Y:%d%s %s", name + ext, xColumn, "", yColumn, "", AxisTag());
  if (text.paths.empty()) text.paths.push_back(std::string());
  text.paths[0] = ExpandFileName(currentFile);
  addMode = false;
  Changed();
  return true;
}

void Plovisk::ReopenFiles(bool addAll) {
  xColumn = text.selX + 1;
  yColumn = text.selY + 1;
  std::vector<std::string> files(text.paths.rbegin(), text.paths.rend());  // oldest first
  if (addAll && !files.empty()) files.pop_back();
  if (!addAll) {
    while (series.size() > 1) RemoveSeries(static_cast<int>(series.size()) - 1);
    text.paths.resize(1);
  }
  bool first = true;
  std::string profileFile;  // the curves of an engine profile come from one read
  for (const std::string& f : files) {
    if (f.empty() || f == profileFile) continue;
    currentFile = f;
    // "Add All" adds every older file as a curve of its own.
    addMode = addAll || !first;
    EngineProfile profile;
    if (LowerCase(ExtractFileExt(f)) == ".prf" && ReadEngineProfile(f, profile)) profileFile = f;
    ZobrazSoubor(false, 0, 1, 0, 1);
    first = false;
  }
  addMode = false;
  Changed();
}

void Plovisk::ProcessCommandLine(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "-saveXYXY" || a == "-saveXYYY") {
      if (!series.empty()) SaveColumns(defaultDataFile, a == "-saveXYXY" ? LayoutXYXY : LayoutXYYY);
    } else if (a == "-xtime") {
      options.tryDateTime = true;
    } else if (a.rfind("-sep", 0) == 0) {
      for (int k = 0; k < 3; ++k)
        if (a.find(options.separators[k]) != std::string::npos) options.separatorChecked[k] = true;
    } else if (!a.empty() && a[0] != '-') {
      if (!ExtractFileExt(a).empty() && FileExists(a)) {
        std::string dir, name, ext;
        SplitFilePath(a, dir, name, ext);
        if (LowerCase(ext) == ".plovisk") {
          ReadListFile(a, dir);
        } else {
          currentFile = a;
          ZobrazSoubor(false, 0, 1, 0, 1);
        }
        addMode = true;
        if (DirectoryExists(dir.empty() ? "." : dir)) {
          fileWindowFolder = ExpandFileName(dir.empty() ? "." : dir);
          dialogFolder = fileWindowFolder;
        }
      }
    }
  }
  addMode = false;
  ShowMessages();
  Changed();
}

}  // namespace plovisk
