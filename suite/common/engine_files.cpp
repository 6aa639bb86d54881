// Data and profile files of the refinement engine (".dat" kinds, ".prf")
// and the Jana profile file with its reflection list and companion files.
#include <algorithm>
#include <cmath>

#include "suite/common/file_io.h"
#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/pnt_unit.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/common/xrd_files.h"

namespace morvelan {

namespace {

constexpr double kTofFactor = 9385.98;  // time of flight to the engine's 2-theta-like scale

std::vector<std::string> Words(const std::string& s) { return SplitItems(CompactSpaces(s), ' '); }

bool Num(const std::string& s, double& v) { return StrToRealOk(s, v); }

// Whether a line opens like a number ("12.5", "-.5", "+3"): a point line.
bool StartsLikeNumber(const std::string& s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  if (i < s.size() && s[i] == '.') ++i;
  return i < s.size() && s[i] >= '0' && s[i] <= '9';
}

// The next line, left to be read again.
std::string ReadAndGiveBack(TextFile& f) {
  const std::string line = f.ReadLine();
  f.UnreadLine(line);
  return line;
}

int Refuse(const std::string& path, int64_t line, const std::string& text, const std::string& why) {
  AddMessage(XyLineError(path, line, CompactSpaces(text), why));
  return ReadFailed;
}

// Step 5 of the data reader: the computed last point against the header's.
int CheckLastPoint(double headerLast, int result) {
  txdat& h = WorkXrd.H;
  double computed = Round8(h.First2Theta + (h.N - 1) * h.Step);
  // The header's end may be rounded to 0.01 degrees, but never by half a
  // step: with steps of 0.0004 the old 0.01 let a file cut by 25 points read
  // as whole.
  const double tolerance = h.Step != 0 ? std::min(0.01, 0.5 * std::fabs(h.Step)) : 0.01;
  if (std::fabs(computed - headerLast) > tolerance) {
    AddMessage(FormatText("%s: Warning: End 2th: %6.5f <> Last data: %6.5f", h.Name, headerLast, computed));
    h.Last2Theta = computed;
    return ReadWithWarnings;
  }
  h.Last2Theta = headerLast;
  return result;
}

// x from first and step. A negative step is a descending scan and gets its
// x values too (left unset they would keep another pattern's values).
void StepXValues() {
  txdat& h = WorkXrd.H;
  if (h.Step == 0) return;
  for (int i = 1; i <= h.N; ++i) WorkXrd.X[i] = Round8(h.First2Theta + (i - 1) * h.Step);
  h.StepTime = 1;
}

// step = x2 - x1 when every neighbouring difference equals it within 2e-8.
void EvenStep() {
  txdat& h = WorkXrd.H;
  h.Step = 0;
  if (h.N < 2) return;
  double s = WorkXrd.X[2] - WorkXrd.X[1];
  for (int i = 2; i <= h.N; ++i)
    if (std::fabs(WorkXrd.X[i] - WorkXrd.X[i - 1] - s) > 2e-8) return;
  h.Step = s;
}

}  // namespace

namespace {

// The header line of the free format: first, step and last 2-theta (decimal
// commas read), spanning at least one step.
bool DatHeaderLine(const std::string& line) {
  auto w = Words(CleanNumberText(line));
  double first = 0, step = 0, last = 0;
  if (w.size() < 3 || !StrToRealPlain(w[0], first) || !StrToRealPlain(w[1], step) || !StrToRealPlain(w[2], last))
    return false;
  return step != 0 && (last - first) / step >= 1;
}

}  // namespace

// The kind is told from the head of the file as a whole. The free format
// opens with its header line (after "!" comment lines), the temperature kind
// has it fifth; lines of x and y after an optional title are the
// two-column kind. Counting lines of one or two numbers, as the kind was
// once told, took plain x-y files for the free format (every line is two
// numbers) and free-format files of two to four lines for the temperature
// kind, and both were then refused.
int DatKind(const std::string& path) {
  TextFile f;
  if (OpenTextFile(f, path, 0) != 0) return 0;
  std::vector<std::string> head;
  while (head.size() < 8 && !f.Eof()) {
    std::string line = CompactSpaces(f.ReadLine());
    if (head.empty() && StartsWith(line, "!")) continue;
    head.push_back(line);
  }
  if (head.empty()) return 0;
  if (DatHeaderLine(head[0])) return 2;
  if (head.size() >= 5 && DatHeaderLine(head[4])) return 11;
  int points = 0;
  size_t layout = 0;
  for (size_t i = 0; i < head.size(); ++i) {
    if (!XyDataLine(head[i])) continue;
    double x = 0, y = 0;
    // A title may start with a number; a damaged point line among points
    // is left to the two-column reader, which refuses it with its line.
    if (!XyPoint(head[i], x, y, layout).empty()) continue;
    ++points;
  }
  return points >= 2 ? 12 : 0;  // one line of two numbers is no pattern
}

static int ReadDatPoints(const std::string& pathIn, int kind) {
  if (kind != 1 && kind != 5) return ReadFailed;
  std::string path = pathIn;
  if (ExtractFileExt(path).empty()) path += kind == 1 ? ".dat" : ".da5";
  BeginXrdRead(path);
  txdat& h = WorkXrd.H;
  double factor = 1;
  TextFile f;
  if (OpenTextFile(f, path, 1) != 0) return ReadFailed;
  if (kind == 5) {
    h.Sample = f.ReadLine();
    for (int line = 2; line <= 4; ++line) {
      std::string s = f.ReadLine();
      size_t p = s.find("TEMP (K): mesure=");
      if (p != std::string::npos) {
        auto w = Words(s.substr(p + 17));
        double t = 0;
        if (!w.empty() && Num(DelBlanks(w[0]), t)) {
          h.Temperature = static_cast<float>(t);
          h.Sample = FormatText("%s T[K]=%2.1f", h.Sample, t);
        }
      }
      p = s.find("DATE:");
      if (p != std::string::npos) {
        auto w = Words(s.substr(p + 5));
        if (!w.empty()) {
          std::string d = w[0], a, b;
          CutHead(d, a, '-');
          CutHead(d, b, '-');
          h.Date = FormatText("%s.%s.%s", b, d, a);
        }
        if (w.size() > 1) h.Time = w[1];
      }
      if (line == 4) {
        auto w = Words(s);
        double a = 0, b = 0;
        if (w.size() >= 6 && Num(w[4], a) && Num(w[5], b) && a > 0) factor = b / a;
      }
    }
  }
  std::string head = f.ReadLine(), comment;
  while (StartsWith(head, "!") && !f.Eof()) {  // every comment line, not just one
    if (comment.empty()) comment = CompactSpaces(head.substr(1));
    head = f.ReadLine();
  }
  std::string rest = CompactSpaces(head), w1, w2, w3;
  CutHead(rest, w1, ' ');
  CutHead(rest, w2, ' ');
  CutHead(rest, w3, ' ');
  double first = 0, step = 0, last = 0;
  if (!StrToRealPlain(w1, first) || !StrToRealPlain(w2, step) || !StrToRealPlain(w3, last)) {
    AddMessage(path + ": IO Error");
    return ReadFailed;
  }
  if (step == 0) {
    AddMessage(h.Name + ": Error: Bad 2t");
    return ReadFailed;
  }
  h.First2Theta = first;
  h.Step = step;
  // The header line's text is the sample text; a file that carries its title
  // on a first "!" line instead is described by that line.
  if (kind == 1) h.Sample = rest.empty() ? comment : rest;
  int result = ReadOk, n = 0;
  while (!f.Eof() && result == ReadOk) {
    const int64_t lineNo = f.LinesRead() + 1;
    const std::string line = f.ReadLine();
    if (line.find_first_of("0123456789") != std::string::npos && !ControlByteIn(line).empty())
      return Refuse(path, lineNo, line, ControlByteIn(line));
    for (const std::string& w : SplitItems(PrepareNumberList(line), ' ')) {
      double y = 0;
      if (!StrToRealPlain(w, y)) {
        // Read on past it, every later count would sit at an earlier angle.
        AddMessage(XyLineError(path, lineNo, line, w + " is no number"));
        return ReadFailed;
      }
      if (n > MaxXrdPoints - 1) {
        AddMessage(FormatText("%s: Warning: Too many data, maximum is %d", h.Name, MaxXrdPoints));
        result = ReadWithWarnings;
        break;
      }
      WorkXrd.Y[++n] = y * factor;
    }
  }
  h.N = n;
  if (n == 0) {
    AddMessage(path + ": No data?");
    return ReadFailed;
  }
  h.Site = "Transformed from Brovenix";
  h.Sample = CompactSpaces(h.Sample);
  result = CheckLastPoint(last, result);
  StepXValues();
  return result;
}

int ReadDat(const std::string& path, int kind) { return EndXrdRead(path, ReadDatPoints(path, kind)); }

bool WriteDat(const std::string& path) {
  const txdat& h = WorkXrd.H;
  int n = std::min(h.N, MaxXrdPoints);
  if (n <= 0 || h.Step == 0) return false;
  std::string t = FixedText(h.First2Theta, 10, 8) + " " + FixedText(h.Step, 10, 8) + " " +
                  FixedText(h.Last2Theta, 10, 8) + " " + h.Sample + "\n";
  for (int i = 1; i <= n; ++i) {
    // The intensities are read in free format: one that fills its eight
    // characters (10,000,000 counts, or a large negative one) gets a blank of
    // its own, or it would run into the one before it.
    const std::string value = FixedText(WorkXrd.Y[i], 8, 0);
    if (value[0] != ' ') t += " ";
    t += value;
    if (i % 10 == 0) t += "\n";  // a full last line ends too; an incomplete one does not
  }
  return SaveWholeFile(path, t);
}

static int ReadD20Points(const std::string& path) {
  BeginXrdRead(path);
  txdat& h = WorkXrd.H;
  TextFile f;
  if (OpenTextFile(f, path, 1) != 0) return ReadFailed;
  bool over = false, hasTemp = false;
  double temp = 0;
  int n = 0;
  size_t layout = 0;
  // A line of text after the first point is damage only when points follow
  // it ("J19.9917 32" among the points, which would be dropped unread).
  int64_t textLine = 0;
  std::string textAmongPoints;
  while (!f.Eof()) {
    const int64_t lineNo = f.LinesRead() + 1;
    std::string s = f.ReadLine();
    double x = 0, y = 0;
    if (lineNo == 1) {
      // The first line is the sample text, unless it is already a point.
      size_t columns = 0;
      if (!XyDataLine(CompactSpaces(s)) || !XyPoint(CompactSpaces(s), x, y, columns).empty()) {
        h.Sample = s;
        continue;
      }
    }
    size_t p = s.find("TEMP");
    if (p != std::string::npos) {
      std::string r = ReplaceChars(s.substr(p + 4), "=:", ' ');
      for (const auto& w : Words(r))
        if (Num(w, temp)) {
          hasTemp = true;
          temp += 273.15;
          break;
        }
      continue;
    }
    const std::string line = CompactSpaces(s);
    if (!XyDataLine(line)) {
      if (n > 0 && !line.empty() && textLine == 0) {
        textLine = lineNo;
        textAmongPoints = line;
      }
      continue;
    }
    if (textLine > 0) return Refuse(path, textLine, textAmongPoints, "a line among the points that is no point");
    if (!ControlByteIn(s).empty()) return Refuse(path, lineNo, s, ControlByteIn(s));
    std::string why = XyPoint(line, x, y, layout);
    // x is 2-theta, within a turn: 1e30 would read as a point far off the scan
    if (why.empty() && !(std::fabs(x) <= 360)) why = FormatText("x %s lies beyond 360 degrees", GeneralText(x));
    if (why.empty()) why = XOrderFault(1, n, x);
    if (!why.empty()) {
      AddMessage(XyLineError(path, lineNo, line, why));
      return ReadFailed;
    }
    if (n >= MaxXrdPoints) {
      over = true;
      continue;
    }
    ++n;
    WorkXrd.X[n] = x;
    WorkXrd.Y[n] = y;
  }
  if (over) AddMessage(FormatText("Too many data, maximum is %d", MaxXrdPoints));
  if (n == 0) {
    AddMessage(path + ": No data?");
    return ReadFailed;
  }
  h.N = n;
  h.Alpha1 = h.Alpha2 = 1.36;
  h.Ratio = 0;
  h.Site = "OXN D20";
  h.First2Theta = n > 0 ? WorkXrd.X[1] : 0;
  h.Last2Theta = n > 0 ? WorkXrd.X[n] : 0;
  h.StepTime = 1;
  EvenStep();
  if (hasTemp) {
    h.Temperature = static_cast<float>(temp);
    h.Sample = FormatText("%s T[K]=%2.1f", h.Sample, temp);
  }
  return ReadOk;
}

int ReadD20(const std::string& path) { return EndXrdRead(path, ReadD20Points(path)); }

int OpenDatByKind(const std::string& pathIn, int& kind) {
  std::string path = pathIn;
  if (ExtractFileExt(path).empty()) path += ".dat";
  kind = DatKind(path);
  switch (kind) {
    case 2: return ReadDat(path, 1);
    case 11: return ReadDat(path, 5);
    case 12: return ReadD20(path);
    default: {
      // Nothing of an earlier pattern may pass for this file's data. The
      // kind is told from the head: its first line is named.
      BeginXrdRead(path);
      TextFile f;
      int64_t lineNo = 0;
      std::string head;
      if (OpenTextFile(f, path, 0) == 0)
        while (!f.Eof() && head.empty()) {
          ++lineNo;
          head = CompactSpaces(f.ReadLine());
          if (StartsWith(head, "!")) head.clear();
        }
      AddMessage(head.empty() ? path + ": Error: not an engine data file of a known kind"
                              : XyLineError(path, lineNo, head, "not an engine data file of a known kind"));
      return EndXrdRead(path, ReadFailed);
    }
  }
}

// The IGOR text file of Prf 2: "IGOR", the names of the waves (the axis,
// then Iobs, Icalc and Diff of a fit, Icalc alone of a calculation), and the
// points between BEGIN and END, four (or two) numbers each, the axis rising.
// Tick and command lines follow; they are not the pattern's.
static int ReadPrfIgor(TextFile& f, const std::string& path, int curve) {
  txdat& h = WorkXrd.H;
  const std::string waves = f.ReadLine();
  std::vector<std::string> names = Words(ReplaceChars(waves, ",", ' '));
  const bool axisOk = names.size() >= 3 && names[0] == "WAVES" && (names[1] == "TwoTheta" || names[1] == "TOF");
  const bool fit = names.size() == 5 && names[2] == "Iobs" && names[3] == "Icalc" && names[4] == "Diff";
  const bool calculation = names.size() == 3 && names[2] == "Icalc";
  if (!axisOk || !(fit || calculation))
    return Refuse(path, 2, waves, "no waves of a profile (axis, Iobs, Icalc, Diff or axis, Icalc)");
  if (curve != 2 && !fit)
    return Refuse(path, 2, waves, "a calculated profile: no observed intensities");
  const bool tof = names[1] == "TOF";
  const std::string begin = f.ReadLine();
  if (CompactSpaces(begin) != "BEGIN") return Refuse(path, 3, begin, "no BEGIN of the points");
  const size_t columns = fit ? 4 : 2, yc = curve == 2 ? (fit ? 2 : 1) : 1;
  int n = 0;
  for (;;) {
    const int64_t lineNo = f.LinesRead() + 1;
    if (f.Eof()) {
      AddMessage(FormatText("%s: Error: line %d: the file ends before the END of its points", path, lineNo));
      return ReadFailed;
    }
    const std::string line = f.ReadLine();
    if (CompactSpaces(line) == "END") break;
    if (!ControlByteIn(line).empty()) return Refuse(path, lineNo, line, ControlByteIn(line));
    const std::vector<std::string> w = Words(line);
    if (w.size() != columns)
      return Refuse(path, lineNo, line,
                    FormatText("%d values, a point holds %d", static_cast<int64_t>(w.size()), static_cast<int64_t>(columns)));
    double v[4] = {0, 0, 0, 0};
    for (size_t k = 0; k < columns; ++k)
      if (!StrToRealPlain(w[k], v[k]) || !std::isfinite(v[k])) return Refuse(path, lineNo, line, w[k] + " is no number");
    const double x = tof ? v[0] / kTofFactor : v[0];
    const std::string order = XOrderFault(1, n, x);
    if (!order.empty() || (n == 1 && x < WorkXrd.X[1]))
      return Refuse(path, lineNo, line, order.empty() ? std::string("the axis falls") : order);
    if (n >= MaxXrdPoints) {
      AddMessage(FormatText("%s: Warning: Too many data, maximum is %d", h.Name, MaxXrdPoints));
      return ReadFailed;
    }
    ++n;
    WorkXrd.X[n] = x;
    WorkXrd.Y[n] = v[yc];
  }
  if (n < 2) {
    AddMessage(h.Name + ": Warning: Less than 2 data points");
    return ReadFailed;
  }
  h.N = n;
  h.First2Theta = WorkXrd.X[1];
  h.Last2Theta = WorkXrd.X[n];
  h.Step = 0;
  h.Alpha1 = h.Alpha2 = 0;  // the file names no wavelength
  h.Site = std::string("Brovenix_Prf2_") + (curve == 2 ? "Calc" : "Obs");
  if (curve == 2) h.Name += "_c";
  h.Group = curve == 2 ? 1 : -1;
  return ReadOk;
}

static int ReadPrfPoints(const std::string& path, int curve) {
  BeginXrdRead(path);
  txdat& h = WorkXrd.H;
  TextFile f;
  if (OpenTextFile(f, path, 1) != 0) return ReadFailed;
  std::string title = f.ReadLine();
  if (CompactSpaces(title) == "IGOR") return ReadPrfIgor(f, path, curve);
  size_t cell = title.find("CELL:");
  if (cell != std::string::npos) h.Sample = TrimRightSpaces(title.substr(0, cell));
  std::string line2 = f.ReadLine();
  // The engine's profile of a job of integrated intensities is a list of
  // reflections, no diffractogram.
  for (const std::string& head : {line2, f.Eof() ? std::string() : ReadAndGiveBack(f)})
    if (head.find("Sinthet/lamb") != std::string::npos && head.find("Gobs") != std::string::npos) {
      AddMessage(FormatText("%s: Error: the file holds the observed and calculated integrated intensities of a "
                            "single-crystal or Laue job (sin(theta)/lambda, Gobs, Gcal), no diffractogram",
                            path));
      return ReadFailed;
    }
  int blanks = CountSpaces(CompactSpaces(line2));
  int layout = blanks == 2 ? 1 : (blanks == 6 || blanks == 7) ? 3 : 0;
  if (layout == 0) {
    AddMessage(FormatText("%s: line 2:%s%s", path, LineBreak, "does not seem to be Brovenix Prf file"));
    return ReadFailed;
  }
  int result = ReadOk;
  bool tof = false, energy = false;  // x in time of flight or in keV: no wavelengths, no angle corrections
  double headerLast = 0;
  int64_t shiftLine = 2;  // the line of the zero shift and displacement
  std::string shiftText = line2;
  if (layout == 1) {
    const std::string raw3 = f.ReadLine();
    std::string l3 = raw3;
    if (l3.size() >= 16) l3.insert(16, " ");
    auto w3 = Words(l3);
    const std::string raw4 = f.ReadLine();
    auto w4 = Words(raw4);
    double last = 0, first = 0, nn = 0;
    if (w3.size() < 3 || !Num(w3[0], last) || !Num(w3[1], first)) return Refuse(path, 3, raw3, "no last and first 2-theta");
    // the x unit after the step and the values per line: 0 2-theta, 1 time
    // of flight, 2 energy (keV), which take no 2-theta corrections
    double unit = 0;
    if (w3.size() >= 5 && (!Num(w3[4], unit) || (unit != 0 && unit != 1 && unit != 2)))
      return Refuse(path, 3, raw3, w3[4] + " is no x unit (0 2-theta, 1 time of flight, 2 energy)");
    tof = unit == 1;
    energy = unit == 2;
    const double span = last - first;  // in the file's unit
    if (tof) {
      last /= kTofFactor;
      first /= kTofFactor;
    }
    if (w4.size() < 6 || !Num(w4[1], nn) || !Num(w4[2], h.Alpha1) || !Num(w4[3], h.Alpha2) || !Num(w4[4], h.Zero) ||
        !Num(w4[5], h.Displacement))
      return Refuse(path, 4, raw4, "no count of points, wavelengths, zero shift and displacement");
    // The engine's own line 3 goes on with the values a line of each block
    // holds (and the x unit); its line 4 holds the phases, the count and
    // five instrument values (I3, I7, 5F10.5). Such a file is held to what
    // the engine writes: a value lost, doubled or split moves the
    // wavelengths and corrections to other fields, and a count or an angle
    // lost spreads the points over another range than line 3's step gives.
    double perLine = 0;
    if (w3.size() >= 4) {
      if (!(Num(w3[3], perLine) && perLine >= 1 && perLine <= 80 && perLine == std::floor(perLine)))
        return Refuse(path, 3, raw3, w3[3] + " is no count of values a line");
      if (w4.size() != 7)
        return Refuse(path, 4, raw4, FormatText("%d values, the engine writes 7", static_cast<int64_t>(w4.size())));
      // (last and first in F8.3, the step in F8.5, each rounded)
      double fileStep = 0;
      if (!Num(w3[2], fileStep) || fileStep == 0) return Refuse(path, 3, raw3, w3[2] + " is no step");
      if (!(nn == std::floor(nn) && std::fabs(span - (nn - 1) * fileStep) <= 0.0011 + std::fabs(nn - 1) * 0.0000051))
        return Refuse(path, 4, raw4,
                      FormatText("%s points, the range of line 3 (from %s to %s in steps of %s) holds %s",
                                 GeneralText(nn), w3[1], w3[0], w3[2], GeneralText(span / fileStep + 1)));
    }
    shiftLine = 4;
    shiftText = raw4;
    f.SkipLine();
    if (nn >= MaxXrdPoints + 1) {
      AddMessage(FormatText("%s: Warning: Too many data, maximum is %d", h.Name, MaxXrdPoints));
      return ReadFailed;
    }
    if (nn < 2) {
      AddMessage(h.Name + ": Warning: Less than 2 data points");
      return ReadFailed;
    }
    int n = static_cast<int>(nn);
    h.First2Theta = first;
    headerLast = last;
    h.Step = (last - first) / (n - 1);
    if (h.Step == 0) {
      AddMessage(h.Name + ": Error: Bad 2t");
      return ReadFailed;
    }
    // Each block holds its n values over whole lines, as many on each line
    // as on its first (the engine writes eight) and the rest on its last: a
    // value lost or added on a line would move every later intensity to
    // another angle.
    for (int block = 1; block <= curve; ++block) {
      int i = 0;
      size_t width = 0;
      std::string firstLine;
      int64_t firstNo = 0;
      // the first line holds as many values as line 3 declares for a line:
      // told at the block's next line (or its end)
      const size_t declared = std::min(static_cast<size_t>(perLine), static_cast<size_t>(n));
      auto perLineHeld = [&] { return perLine == 0 || width == declared; };
      auto refusePerLine = [&] {
        return Refuse(path, firstNo, firstLine,
                      FormatText("%d values, line 3 declares %d a line", static_cast<int64_t>(width),
                                 static_cast<int64_t>(declared)));
      };
      while (i < n) {
        const int64_t lineNo = f.LinesRead() + 1;
        if (f.Eof()) {
          AddMessage(FormatText("%s: Error: line %d: the file ends before its %d points", path, lineNo, n));
          return ReadFailed;
        }
        const std::string line = f.ReadLine();
        if (!ControlByteIn(line).empty()) return Refuse(path, lineNo, line, ControlByteIn(line));
        const std::vector<std::string> w = Words(line);
        if (width == 0) {
          width = w.size();
          firstLine = line;
          firstNo = lineNo;
        } else if (i == static_cast<int>(width) && w.size() > width && firstNo > 0) {
          // the first line lost a value: the second holds more
          return Refuse(path, firstNo, firstLine,
                        FormatText("%d values, the next line of the block holds %d", static_cast<int64_t>(width),
                                   static_cast<int64_t>(w.size())));
        } else if (i == static_cast<int>(width) && !perLineHeld()) {
          return refusePerLine();
        }
        const size_t rest = static_cast<size_t>(n - i);
        if (w.size() != std::min(width, rest) || w.empty())
          return Refuse(path, lineNo, line,
                        FormatText("%d values, the %s block of %d holds %d on this line",
                                   static_cast<int64_t>(w.size()),
                                   block == 1 ? std::string("observed") : std::string("calculated"), n,
                                   static_cast<int64_t>(std::min(width, rest))));
        for (const std::string& word : w) {
          double y = 0;
          if (!StrToRealPlain(word, y) || !std::isfinite(y)) return Refuse(path, lineNo, line, word + " is no number");
          ++i;
          if (block == curve) WorkXrd.Y[i] = y;
        }
      }
      if (!perLineHeld()) return refusePerLine();
    }
    h.N = n;
  } else {
    auto w2 = Words(line2);
    double p = 0;
    if (w2.size() < 6 || !Num(w2[0], p) || !Num(w2[2], h.Alpha1) || !Num(w2[3], h.Alpha2) || !Num(w2[4], h.Zero) ||
        !Num(w2[5], h.Displacement))
      return Refuse(path, 2, line2, "no count of phases, wavelengths, zero shift and displacement");
    // The engine writes the counts of phases and points, five values and the
    // unit, all numbers; a profile whose count is a word ends its values at
    // the next word. A value doubled, split or lost on the line reads the
    // next one in its place.
    size_t values = 2;
    double v = 0;
    while (values < w2.size() && Num(w2[values], v)) ++values;
    values -= 2;
    const bool engineLine = w2.size() == 8 && values == 6 && StartsLikeNumber(w2[1]);
    const bool wordLine = w2.size() == 7 && values == 4;
    if (!engineLine && !wordLine)
      return Refuse(path, 2, line2,
                    FormatText("%d values after the counts, the engine writes 6", static_cast<int64_t>(values)));
    // The engine writes its count of points second; a word there declares none.
    int declared = -1;
    if (StartsLikeNumber(w2[1])) {
      if (!StrToIntOk(w2[1], declared) || declared < 0) return Refuse(path, 2, line2, w2[1] + " is no count of points");
      if (declared > MaxXrdPoints) {
        AddMessage(FormatText("%s: Warning: Too many data, maximum is %d", h.Name, MaxXrdPoints));
        return ReadFailed;
      }
    }
    // The counts: each phase's reflections, then each phase's propagation
    // vectors, then the excluded regions (two lines of them beyond eight
    // phases); a line of three numbers follows for each vector and a line
    // of two for each region.
    if (!(p >= 0 && p <= 16 && p == std::floor(p))) return Refuse(path, 2, line2, w2[0] + " is no count of phases");
    const int phases = static_cast<int>(p);
    int skip = 0;
    if (wordLine) {
      // the layout without a count of points: the phases' names, then a
      // count of lines before the last count of lines to skip
      const std::string line3 = f.ReadLine();
      auto w3 = Words(line3);
      double r = 0, m = 0;
      // (the first count and the last are two words: one word for both is
      // two joined)
      if (static_cast<int>(w3.size()) <= phases + 1 || !Num(w3[static_cast<size_t>(phases)], r) || !Num(w3.back(), m) ||
          !(r >= 0 && m >= 0 && r + m <= MaxXrdPoints))
        return Refuse(path, 3, line3, "no phase names and counts of lines to skip");
      skip = static_cast<int>(r + m);
    }
    std::vector<std::string> counts;
    for (int part = 0; engineLine && part < (phases > 8 ? 2 : 1); ++part) {
      const int64_t lineNo = f.LinesRead() + 1;
      const std::string line3 = f.ReadLine();
      const std::vector<std::string> w3 = Words(line3);
      const size_t inLine = 2 * static_cast<size_t>(part == 0 ? std::min(phases, 8) : phases - 8) +
                            (part + 1 == (phases > 8 ? 2 : 1) ? 1 : 0);
      if (w3.size() != inLine)
        return Refuse(path, lineNo, line3,
                      FormatText("%d counts, the line of %d phases holds %d", static_cast<int64_t>(w3.size()),
                                 static_cast<int64_t>(phases), static_cast<int64_t>(inLine)));
      for (const std::string& c : w3) {
        int count = 0;
        if (!StrToIntOk(c, count) || count < 0) return Refuse(path, lineNo, line3, c + " is no count");
      }
      const size_t half = (w3.size() - (inLine % 2)) / 2;
      for (size_t k = half; k < w3.size(); ++k) counts.push_back(w3[k]);
    }
    for (const std::string& c : counts) {
      int count = 0;
      StrToIntOk(c, count);
      skip += std::min(count, MaxXrdPoints);
    }
    for (int k = 0; k < skip && !f.Eof(); ++k) f.SkipLine();
    std::string titles = f.ReadLine();
    size_t px = titles.find("2Theta");
    if (px == std::string::npos) {
      px = titles.find("T.O.F.");
      tof = px != std::string::npos;
    }
    if (px == std::string::npos) {
      px = titles.find("Energy");
      energy = px != std::string::npos;
    }
    size_t po = titles.find("Yobs"), pc = titles.find("Ycal");
    if (px == std::string::npos || po == std::string::npos || pc == std::string::npos || !(px < po && po < pc)) {
      AddMessage(FormatText("%s: line %d:%s%s%d file", path, std::max<int64_t>(f.LinesRead(), 4), LineBreak,
                            "does not seem to be Brovenix Prf file", 3));
      return ReadFailed;
    }
    // The columns of values the titles name before the reflections' own
    // (Bragg, Posr, hkl): each point line holds every one as one number.
    size_t valueColumns = 0;
    {
      const std::vector<std::string> named =
          titles.find('\t') != std::string::npos ? SplitItems(titles, '\t') : Words(titles);
      static const char* const value[] = {"2Theta", "T.O.F.", "Energy", "Yobs", "Ycal", "Yobs-Ycal", "Backg"};
      for (const std::string& t : named) {
        const std::string word = DelBlanks(t);
        if (word.empty() && valueColumns == 0) continue;  // a tab before the first title
        if (std::find(std::begin(value), std::end(value), word) == std::end(value)) break;
        ++valueColumns;
      }
    }
    // Whether a line holds the values of a point, as many as the titles name.
    auto pointValues = [&](const std::vector<std::string>& cols) {
      double value = 0;
      for (size_t k = 0; k < valueColumns; ++k)
        if (k >= cols.size() || !Num(CompactSpaces(cols[k]), value)) return false;
      return valueColumns > 0;
    };
    auto columnsOf = [](const std::string& s) {
      if (s.find('\t') == std::string::npos) return Words(s);
      std::vector<std::string> cols;
      for (const std::string& c : SplitItems(s, '\t')) cols.push_back(CompactSpaces(c));
      return cols;
    };
    int n = 0;
    int64_t wordsLine = 0;  // the line of words that ended the points, when one did
    std::string words;
    while (!f.Eof() && n < MaxXrdPoints && (declared < 0 || n < declared)) {
      const int64_t lineNo = f.LinesRead() + 1;
      std::string s = f.ReadLine();
      const std::vector<std::string> cols = columnsOf(s);
      double x = 0, y = 0;
      size_t yc = curve == 2 ? 2 : 1;
      // The reflections follow the points, their intensity columns empty.
      bool reflection = cols.size() > 2 && Num(cols[0], x);
      for (size_t k = 1; k < valueColumns && k < cols.size(); ++k) reflection = reflection && cols[k].empty();
      if (declared < 0 && reflection) break;
      if (!ControlByteIn(s).empty()) return Refuse(path, lineNo, s, ControlByteIn(s));
      if (cols.size() <= yc || !Num(cols[0], x) || !Num(cols[yc], y)) {
        // A line of words ends the points of a file that declares none; a
        // point line cut or damaged refuses the file instead of ending it early.
        if (declared >= 0 || StartsLikeNumber(CompactSpaces(s)))
          return Refuse(path, lineNo, s,
                        reflection ? FormatText("a reflection where point %d of %d stands", n + 1, declared)
                        : cols.size() <= yc ? std::string("no intensity")
                                            : std::string("a value that is no number"));
        wordsLine = lineNo;
        words = s;
        break;
      }
      for (size_t k = 0; k < valueColumns; ++k) {
        const std::string field = k < cols.size() ? CompactSpaces(cols[k]) : std::string();
        double value = 0;
        if (field.empty() || field.find(' ') != std::string::npos || !Num(field, value))
          return Refuse(path, lineNo, s,
                        FormatText("column %d of the point is no one number", static_cast<int64_t>(k + 1)));
      }
      // a point line holds its values and nothing after them (in Prf -3
      // the first lines also a reflection: position, tick, (hkl), number):
      // a tab inside a number moves every later value one column on
      size_t filled = cols.size();
      while (filled > valueColumns && cols[filled - 1].empty()) --filled;
      bool withReflection = false;
      for (size_t k = valueColumns; k < filled; ++k) withReflection = withReflection || StartsWith(cols[k], "(");
      if (filled != valueColumns && !withReflection)
        return Refuse(path, lineNo, s,
                      FormatText("%d columns, a point holds the %d values its titles name",
                                 static_cast<int64_t>(filled), static_cast<int64_t>(valueColumns)));
      const double at = tof ? x / kTofFactor : x;
      // 2-theta lies within a turn: 1e30 would read as a point far off the scan
      if (!tof && !energy && !(std::fabs(at) <= 360))
        return Refuse(path, lineNo, s, FormatText("x %s lies beyond 360 degrees", GeneralText(at)));
      const std::string order = XOrderFault(1, n, at);
      if (!order.empty() || (n == 1 && at < WorkXrd.X[1])) return Refuse(path, lineNo, s, order.empty() ? std::string("x falls") : order);
      if (s.find('(') != std::string::npos) layout = -3;
      ++n;
      WorkXrd.X[n] = at;
      WorkXrd.Y[n] = y;
    }
    if (declared >= 0 && n < declared) {
      AddMessage(FormatText("%s: Error: line %d: the file ends before its %d points", path,
                            static_cast<int64_t>(f.LinesRead()), declared));
      return ReadFailed;
    }
    // A line of words ends the points, and no point follows it: read on
    // past it, the points after it would be lost.
    while (wordsLine > 0 && !f.Eof())
      if (pointValues(columnsOf(f.ReadLine())))
        return Refuse(path, wordsLine, words, "a line among the points that is no point");
    if (n < 2) {
      AddMessage(FormatText("%s: Error: line %d: %d points, a profile holds at least 2", path,
                            wordsLine > 0 ? wordsLine : static_cast<int64_t>(f.LinesRead()), static_cast<int64_t>(n)));
      return ReadFailed;
    }
    h.N = n;
    h.First2Theta = n > 0 ? WorkXrd.X[1] : 0;
    h.Last2Theta = n > 0 ? WorkXrd.X[n] : 0;
    h.Step = 0;
  }
  if (tof || energy) h.Alpha1 = h.Alpha2 = 0;
  h.Site = FormatText("Brovenix_Prf%d_", layout) + (curve == 2 ? "Calc" : "Obs");
  if (curve == 2) h.Name += "_c";
  h.Group = curve == 2 ? 1 : -1;
  // the corrections are of 2-theta, within a turn: 1e30 would move every
  // point off the scan
  if (!tof && !energy && !(std::fabs(h.Zero) <= 360 && std::fabs(h.Displacement) <= 360))
    return Refuse(path, shiftLine, shiftText, "a zero shift or displacement beyond 360 degrees");
  if (layout == 1) result = CheckLastPoint(headerLast, result);
  StepXValues();
  if (!tof && !energy) ZeroDispUnshift();
  return result;
}

int ReadPrf(const std::string& path, int curve) { return EndXrdRead(path, ReadPrfPoints(path, curve)); }

double JanaLambda(const std::string& path, bool report, int block) {
  std::vector<std::string> exts = block > 1 ? std::vector<std::string>{".m90"} : std::vector<std::string>{".m50", ".m90"};
  for (const auto& ext : exts) {
    TextFile f;
    if (OpenTextFile(f, ChangeFileExt(path, ext), report ? 1 : 0) != 0) continue;
    if (block > 1) {
      std::string tag = FormatText("Block#%d", block);
      bool found = false;
      while (!f.Eof() && !found) found = f.ReadLine().find(tag) != std::string::npos;
      if (!found) continue;
    }
    f.SkipLine();
    for (int i = 0; i < 10 && !f.Eof(); ++i) {
      auto w = Words(f.ReadLine());
      for (size_t k = 0; k + 1 < w.size(); ++k) {
        double v = 0;
        if (w[k] == "lambda" && Num(w[k + 1], v) && v != 0) return v;
      }
    }
  }
  return 0;
}

namespace {
bool SkipToBlock(TextFile& f, int block) {
  std::string tag = FormatText("Block#%d", block);
  while (!f.Eof())
    if (f.ReadLine().find(tag) != std::string::npos) return true;
  return false;
}
bool Starts999(const std::string& s) { return StartsWith(CompactSpaces(s), "999"); }
// Whether a word is a profile point's x: a number with decimals, where a
// reflection line opens with a whole index.
bool PointX(const std::string& word) {
  double x = 0;
  return Num(word, x) && x != std::floor(x);
}
// The wavelength of a Jana file: the anode from it, or copper when none.
void SetJanaWavelength(double lambda, std::string& anode, double& alpha1, double& alpha2, double& ratio) {
  if (lambda != 0) {
    alpha1 = lambda;
    WaveToAnode(anode, ratio, alpha1, alpha2);
  } else {
    anode = "Cu";
    double b;
    AnodeWaves(anode, alpha1, alpha2, b, ratio);
  }
}
}  // namespace

static int ReadJanaPrfPoints(const std::string& path, int curve, int block) {
  JanaHasBlocks = false;
  BeginXrdRead(path);
  txdat& h = WorkXrd.H;
  if (curve == 2) h.Name += "_c";
  TextFile f;
  if (OpenTextFile(f, path, 1) != 0) return ReadFailed;
  if (block > 1 && !SkipToBlock(f, block)) {
    AddMessage(FormatText("%s: Block#%d not found", path, block));
    return ReadFailed;
  }
  std::string first = f.ReadLine();
  if (first.find("Block#") != std::string::npos) {
    JanaHasBlocks = true;
    f.ReadLine();
  }
  // The header records end at a line of 999 and so do the points: a file
  // that ends before either is cut, not a shorter profile.
  bool headerEnded = false;
  while (!f.Eof() && !headerEnded) {
    const int64_t lineNo = f.LinesRead() + 1;
    const std::string line = f.ReadLine();
    headerEnded = Starts999(line);
    // the header's records are numbers: a damaged one ("9l99" for the 999
    // that ends them) would end the header at the points' own 999
    const std::string word = CompactSpaces(line).substr(0, CompactSpaces(line).find(' '));
    double x = 0;
    if (!headerEnded && !word.empty() && std::isdigit(static_cast<unsigned char>(word[0])) && !Num(word, x))
      return Refuse(path, lineNo, line, word + " is no number");
    // they are reflections, opening with whole indices: a point's x there
    // is a point line above the 999, which would be lost
    if (!headerEnded && !word.empty() && PointX(word))
      return Refuse(path, lineNo, line, "a point before the 999 that ends the header");
  }
  if (!headerEnded) {
    AddMessage(f.LinesRead() == 0 ? path + ": Error: the file is empty"
                                  : FormatText("%s: Error: line %d: the file ends before the 999 that ends the header",
                                               path, static_cast<int64_t>(f.LinesRead())));
    return ReadFailed;
  }
  int n = 0;
  size_t columns = 0;  // the values of the first point line; every one holds as many
  int64_t pointLines[2] = {0, 0};  // the lines of the first two points
  bool ended = false;
  while (!f.Eof()) {
    const int64_t lineNo = f.LinesRead() + 1;
    const std::string line = f.ReadLine();
    auto w = Words(line);
    double x = 0, y = 0;
    if (w.empty()) continue;
    if (!Num(w[0], x) && StartsLikeNumber(w[0])) return Refuse(path, lineNo, line, w[0] + " is no number");
    if (!Num(w[0], x)) return Refuse(path, lineNo, line, "no point and not the 999 that ends the points");
    if (x == 999) {
      ended = true;
      break;
    }
    if (!ControlByteIn(line).empty()) return Refuse(path, lineNo, line, ControlByteIn(line));
    size_t yi = curve == 2 ? 2 : 1;
    // A point line cut or damaged refuses the file: reading stopped there,
    // the pattern would pass for whole. A value more or fewer than the
    // lines before hold moves the intensity to another column.
    if (w.size() <= yi) return Refuse(path, lineNo, line, "no intensity");
    if (columns != 0 && w.size() != columns)
      return Refuse(path, lineNo, line,
                    FormatText("%d values, the lines before hold %d", static_cast<int64_t>(w.size()),
                               static_cast<int64_t>(columns)));
    columns = w.size();
    if (!Num(w[yi], y)) return Refuse(path, lineNo, line, w[yi] + " is no number");
    std::string order = XOrderFault(1, n, x);
    // the direction rests on the first two points alone: either of them may
    // be the damaged one
    if (!order.empty() && n == 2 && x != WorkXrd.X[n])
      order += FormatText(" (lines %d and %d)", pointLines[0], pointLines[1]);
    if (!order.empty()) return Refuse(path, lineNo, line, order);
    if (n > MaxXrdPoints - 1) {
      AddMessage(FormatText("Too many data, maximum is %d", MaxXrdPoints));
      h.N = n;
      return ReadWithWarnings;
    }
    if (n < 2) pointLines[n] = lineNo;
    ++n;
    WorkXrd.X[n] = x;
    WorkXrd.Y[n] = y;
  }
  if (!ended) {
    AddMessage(FormatText("%s: Error: line %d: the file ends before the 999 that ends the points", path,
                          static_cast<int64_t>(f.LinesRead())));
    return ReadFailed;
  }
  // What follows, up to the next block, is the reflection list: a point
  // there was cut off the profile by a 999 out of place.
  while (!f.Eof()) {
    const int64_t lineNo = f.LinesRead() + 1;
    const std::string line = f.ReadLine();
    if (line.find("Block#") != std::string::npos) break;
    const auto w = Words(line);
    if (!w.empty() && PointX(w[0])) return Refuse(path, lineNo, line, "a point after the 999 that ends the points");
  }
  if (n == 0) {
    AddMessage(path + ": No data?");
    return ReadFailed;
  }
  h.N = n;
  SetJanaWavelength(JanaLambda(path, curve == 1, block), h.Anode, h.Alpha1, h.Alpha2, h.Ratio);
  h.First2Theta = n > 0 ? WorkXrd.X[1] : 0;
  h.Last2Theta = n > 0 ? WorkXrd.X[n] : 0;
  h.StepTime = 1;
  h.Site = "Transformed from JanaPrf";
  EvenStep();
  return ReadOk;
}

int ReadJanaPrf(const std::string& path, int curve, int block) {
  return EndXrdRead(path, ReadJanaPrfPoints(path, curve, block));
}

int ReadJanaHkl(const std::string& path, int block) {
  ClearPdat();
  WorkPnt.H.Name = FileNameOnly(path);
  PhaseTable.reset();
  for (int p = 1; p <= MaxPhases; ++p) PhaseTable.P[p].H = WorkPnt.H;
  TextFile f;
  if (OpenTextFile(f, path, 1) != 0) return ReadFailed;
  int64_t lineNo = 0;
  auto next = [&] {
    ++lineNo;
    return f.ReadLine();
  };
  if (block > 1) {
    const std::string tag = FormatText("Block#%d", block);
    bool found = false;
    while (!found && !f.Eof()) found = next().find(tag) != std::string::npos;
    if (!found) {
      AddMessage(FormatText("%s: Block#%d not found", path, block));
      return ReadFailed;
    }
  }
  std::string line = next();
  if (line.find("Block#") != std::string::npos) line = next();
  const std::string title = line;
  line = next();
  int skip = CountSpaces(CompactSpaces(line)) == 11 ? 1 : 2;
  // Every reflection line holds as many numbers as the first: one lost,
  // doubled or split shifts the position or the intensity.
  const size_t layout = Words(line).size();
  auto refuse = [&](const std::string& why) {
    AddMessage(XyLineError(path, lineNo, CompactSpaces(line), why));
    PhaseTable.reset();
    return ReadFailed;
  };
  // A title of as many numbers as a reflection is the first reflection:
  // the title line is lost.
  bool titleNumbers = Words(title).size() == layout && layout > 0 && title.find('.') != std::string::npos;
  for (const std::string& word : Words(title)) {
    double x = 0;
    titleNumbers = titleNumbers && PlainTextToReal(word, x);
  }
  if (titleNumbers) {
    --lineNo;
    line = title;
    return refuse("a reflection where the title stands");
  }
  int result = ReadOk, phases = 0;
  bool ended = false;
  while (!(f.Eof() && line.empty())) {
    if (Starts999(line)) {
      ended = true;
      break;
    }
    size_t dot = line.find('.');
    std::string head = dot == std::string::npos ? line : line.substr(0, dot + 1);
    auto w = Words(dot == std::string::npos ? std::string() : line.substr(dot + 1));
    int phase = 0;
    double pos = 0, in = 0;
    bool ok = !w.empty() && StrToIntOk(w[0], phase);
    // A word that is no number keeps the reader's own message below.
    bool numbers = true;
    for (const std::string& word : Words(line)) {
      double x = 0;
      numbers = numbers && PlainTextToReal(word, x);
    }
    if (ok && numbers && !ControlByteIn(line).empty()) return refuse(ControlByteIn(line));
    if (ok && numbers && Words(line).size() != layout)
      return refuse(FormatText("%d values, the first reflection holds %d", static_cast<int64_t>(Words(line).size()),
                               static_cast<int64_t>(layout)));
    // a word that is no number ("0," for "0.") moves the fields the first
    // point places: refused before its shifted phase could pass for one
    if (ok && !numbers) return refuse("a word that is no number");
    if (ok && phase >= 1 && phase <= MaxPhases) phases = std::max(phases, phase);
    if (ok && (phase < 1 || phase > MaxPhases || PhaseTable.P[phase].H.N >= MaxPntLines)) {
      AddMessage(FormatText("%s - phase %d: Too many hkl, maximum is %d", path, phase, MaxPntLines));
      result = ReadWithWarnings;
      ended = true;
      break;
    }
    // an intensity whose scaled value overflows is no usable number either
    ok = ok && w.size() > static_cast<size_t>(2 + skip) && Num(w[1], pos) && Num(w[2 + skip], in) &&
         std::isfinite(in * 250);
    if (!ok) return refuse("number conversion");
    if (!numbers) return refuse("a word that is no number");
    size_t lastBlank = head.rfind(' ');
    std::string label = (lastBlank != std::string::npos && lastBlank > 0) ? head.substr(0, lastBlank) : head;
    // The head's words are the indices: whole numbers, a plus sign as
    // legal as none (+1 is the index 1); a word beyond a 4-byte integer or
    // a real would make a label of a reflection that is none.
    std::string indices;
    for (const std::string& word : Words(label)) {
      int index = 0;
      if (!StrToIntOk(word, index)) return refuse(word + ": an index that is no whole number");
      indices += word[0] == '+' ? word.substr(1) : word;
    }
    label = indices;
    TWorkPnt& P = PhaseTable.P[phase];
    // A reflection stands once in its phase: given again (a line or a
    // block repeated) it would count its intensity twice.
    for (int k = 1; k <= P.H.N; ++k)
      if (P.Label[k] == Copy(label, 1, MaxLabelLength) && P.Pos[k] == pos)
        return refuse(FormatText("reflection %s of phase %d is given twice", label, phase));
    int n = ++P.H.N;
    P.Pos[n] = pos;
    P.Int[n] = in * 250;
    P.Label[n] = Copy(label, 1, MaxLabelLength);
    if (f.Eof()) break;
    line = next();
  }
  // the reflections end with a line 999: without it the file is cut
  if (result == ReadOk && !ended) {
    AddMessage(FormatText("%s: Error: line %d: the file ends before the 999 that ends the reflections", path, lineNo + 1));
    PhaseTable.reset();
    return ReadFailed;
  }
  PhaseTable.Count = phases;
  if (result != ReadOk) return result;
  double lambda = JanaLambda(path, false, block);
  for (int p = 1; p <= phases; ++p) {
    tpdat& h = PhaseTable.P[p].H;
    SetJanaWavelength(lambda, h.Anode, h.Alpha1, h.Alpha2, h.Ratio);
    h.Name = FormatText("%s_ph%d", WorkPnt.H.Name, p);
  }
  return ReadOk;
}

}  // namespace morvelan
