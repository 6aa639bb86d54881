// UXD text files (several ranges, the whole measurement header as key
// lines), the PEAK list of a reference, and the first-2-theta-by-drive and
// step-check rules the binary and XML readers share.
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "suite/common/file_io.h"
#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/common/xrd_files.h"

namespace morvelan {

const std::array<const char*, 12> DriveNames = {"COUPLED", "UL-COUPLED", "2THETA", "THETA",  "ROCKING", "PHI",
                                                "DETECTOR", "TUBE",     "",       "",       "",        "AUX3"};

void ScanStart() {
  txdat& h = WorkXrd.H;
  if (h.Drive == 3 || h.Drive == 4) h.First2Theta = h.Theta - h.TwoTheta / 2;
  else if (h.Drive == 11) h.First2Theta = h.Theta;
}

void CheckStep() {
  txdat& h = WorkXrd.H;
  int n = std::min(h.N, MaxXrdPoints);
  if (n < 2) {
    h.Step = 0;
    return;
  }
  h.Step = Round8(WorkXrd.X[2] - WorkXrd.X[1]);
  if (h.Step <= 0) return;
  for (int i = 2; i <= n; ++i)
    if (std::fabs(WorkXrd.X[i] - WorkXrd.X[i - 1] - h.Step) > 2e-8) {
      h.Step = 0;
      return;
    }
}

namespace {

// Lines of a UXD file; a line given back by the data reader is read again
// by the next header block.
struct UxdReader {
  TextFile f;
  std::string path;
  bool hasPending = false;
  std::string pending;
  int lineNo = 0;        // number of the line last handed out
  bool failed = false;   // a count that is no number: the file is not read
  int skipped = 0;       // pair lines without a pair
  int firstSkipped = 0;  // the number of the first of them
  int stepCount = -1;    // the range's _STEPCOUNT= (-1 when not given)
  bool headerLines = false;  // the header block holds lines other than comments
  int stepCountLine = 0;
  int dataFirst = 0, dataLast = 0;  // the lines of the range's first and last point
  bool Eof() { return !hasPending && f.Eof(); }
  std::string Line() {
    if (hasPending) {
      hasPending = false;
      return pending;
    }
    ++lineNo;
    return f.ReadLine();
  }
};

std::string TextValue(const std::string& v) {
  std::string t = v;
  size_t b = t.find_first_not_of(" \t");
  t = b == std::string::npos ? std::string() : t.substr(b);
  return UnquoteText(TrimRightSpaces(t));
}

// One header line: applies the key it holds. Empty when it could, else why
// not: a number key whose value is no number is damage, and left out it
// would place or scale the points wrong.
std::string ApplyUxdKey(txdat& h, const std::string& line, int& count) {
  size_t eq = line.find('=');
  std::string value = line.substr(eq + 1);
  std::string num = DelBlanks(value);
  double r = 0;
  int i = 0;
  auto has = [&](const char* key) { return line.find(key) != std::string::npos; };
  std::string why;
  // Two words are no number either: with the blank removed, "1 1" would be 11.
  const std::string words = CompactSpaces(value);
  // An empty value is no value given, except where the points rest on it.
  const bool placesPoints = has("_START=") || has("_STEPSIZE=") || has("_STEPTIME=");
  auto bad = [&] {
    if (!words.empty()) why = CutUtf8(words, 40) + " is no number";
    else if (placesPoints) why = "no value";
  };
  if (words.find(' ') != std::string::npos) num = "?";
  auto real = [&](double& field) {
    if (StrToRealOk(num, r)) field = r;
    else bad();
  };
  auto real4 = [&](float& field) {
    if (StrToRealOk(num, r)) field = static_cast<float>(r);
    else bad();
  };
  auto integer = [&](int32_t& field) {
    if (StrToIntOk(num, i)) field = i;
    else bad();
  };
  auto yes = [&]() { return UpperCase(TextValue(value)) == "Y"; };
  // the points' angles rest on start and step: beyond a turn, 1e30 would
  // throw the range past any angle
  auto angle = [&](double& field) {
    real(field);
    if (why.empty() && !(std::fabs(field) <= 360)) why = words + " lies beyond 360 degrees";
  };
  if (has("_START=")) { angle(h.First2Theta); ++count; }
  else if (has("_STEPSIZE=")) { angle(h.Step); ++count; }
  else if (has("_STEPTIME_PSD=")) real(h.StepTimePsd);
  else if (has("_STEPTIME=")) real(h.StepTime);
  else if (has("_ANODE=")) {
    h.Anode = TextValue(value).substr(0, 2);
    // An anode the table does not know leaves the wavelengths the file gave.
    double a1 = 0, a2 = 0, b = 0, ratio = 0;
    AnodeWaves(h.Anode, a1, a2, b, ratio);
    if (a1 != 0) {
      h.Alpha1 = a1;
      h.Alpha2 = a2;
      h.Ratio = ratio;
    }
  }
  else if (has("_WL1=")) real(h.Alpha1);
  else if (has("_WL2=")) real(h.Alpha2);
  else if (has("_WLRATIO=")) real(h.Ratio);
  else if (has("_+SAMPLE=")) h.Title = TextValue(value);
  else if (has("_SAMPLE=")) h.Sample = TextValue(value);
  else if (has("_SITE=")) h.Site = TextValue(value);
  else if (has("_DATEMEASURED=")) h.Date = TextValue(value);
  else if (has("_ANALYZER_CODE=")) integer(h.AnalyzerCode);
  else if (has("_DETECTOR_CHAN=")) integer(h.DetectorChannel);
  else if (has("_BETA_FILTER=")) h.BetaFilter = yes() ? 1 : 0;
  else if (has("_STEPMODE=")) h.StepMode = UpperCase(TextValue(value)) == "S" ? 0 : 1;
  else if (has("_FIXED_DIVSLIT=")) real4(h.DivSlit);
  else if (has("_FIX_SAMPLEAREA=")) real4(h.SampleArea);
  else if (has("_FIXED_DETSLIT=")) real4(h.DetSlit);
  else if (has("_FIXED_ANTISLIT=")) real4(h.AntiSlit);
  else if (has("_SOLLER_SLITS_2=")) h.Soller2 = yes() ? 1 : 0;
  else if (has("_SOLLER_SLITS=")) h.Soller1 = yes() ? 1 : 0;
  else if (has("_KV=")) integer(h.KV);
  else if (has("_MA=")) integer(h.MA);
  else if (has("_TEMPERATURE=")) real4(h.Temperature);
  else if (has("_TEMP_RATE=")) real4(h.TempRate);
  else if (has("_TEMP_DELAY=")) real4(h.TempDelay);
  else if (has("_2THETA=")) real(h.TwoTheta);
  else if (has("_THETA=")) real(h.Theta);
  else if (has("_PHI=")) {
    if (StrToRealOk(num, r)) {
      double p = static_cast<double>(PascalRound(r));
      h.Phi = p == 360 ? 0 : p;
    } else {
      bad();
    }
  }
  else if (has("_DRIVE=")) {
    std::string d = TextValue(value);
    for (int k = 0; k < 12; ++k)
      if (d == DriveNames[k]) h.Drive = k;  // the last equal entry wins
  }
  else if (has("_QQ_DISP=")) real(h.Displacement);
  else if (has("_QQ_ZERO=")) real(h.Zero);
  return why;
}

// Reads one header block: 0 end of file without a data line, 1 bad, 2 pair
// data, 3 count data.
int ReadUxdHeader(UxdReader& r) {
  txdat& h = WorkXrd.H;
  int count = 0, mode = 0;
  r.stepCount = -1;
  r.headerLines = false;
  while (!r.Eof()) {
    std::string line = r.Line();
    if (!line.empty() && line[0] == ';') continue;
    if (line.find("_STEPCOUNT=") != std::string::npos) {
      // The range's declared length, checked against its data.
      int c = 0;
      if (!StrToIntOk(line.substr(line.find("_STEPCOUNT=") + 11), c) || c < 0) {
        AddMessage(FormatText("%s: Error: line %d: %s: no count of steps", r.path, r.lineNo, CutUtf8(line, 80)));
        return 1;
      }
      r.stepCount = c;
      r.stepCountLine = r.lineNo;
      r.headerLines = true;
      continue;
    }
    // A data line among the header lines after a range is a range whose
    // header was lost: read as a header, its points would vanish.
    if (XyDataLine(CompactSpaces(line))) {
      AddMessage(FormatText("%s: Error: line %d: %s: a data line outside the data", r.path, r.lineNo,
                            CutUtf8(CompactSpaces(line), 80)));
      return 1;
    }
    if (line.find("_2THETACOUNTS") != std::string::npos) {
      count = 1;
      mode = 2;
      break;
    }
    if (line.find("_COUNT") != std::string::npos) {
      mode = 3;
      break;
    }
    if (line.find('=') != std::string::npos) {
      const std::string why = ApplyUxdKey(h, line, count);
      if (!why.empty()) {
        AddMessage(XyLineError(r.path, r.lineNo, CompactSpaces(line), why));
        return 1;
      }
    }
    if (!CompactSpaces(line).empty()) r.headerLines = true;
  }
  if (mode == 0) return 0;
  if (mode - count > 1) {
    AddMessage(FormatText("%s: line %d: Bad 2theta", r.path, r.lineNo));
    return 1;
  }
  // Counts are placed at first + k * step: a step that is not positive
  // would put them all at one angle or run the axis backwards.
  if (mode == 3 && !(h.Step > 0)) {
    AddMessage(FormatText("%s: Error: line %d: the step %s is not positive", r.path, r.lineNo, GeneralText(h.Step)));
    return 1;
  }
  ScanStart();
  return mode;
}

// Reads the data of one range; true when it ended on a marker word.
bool ReadUxdData(UxdReader& r, int mode, int& n, bool& full) {
  const txdat& h = WorkXrd.H;
  int k = 0;
  const int rangeFirst = n + 1;
  size_t layout = 0;  // the columns of the range's first pair line
  int64_t pairLines[2] = {0, 0};  // the lines of the range's first two pairs
  r.dataFirst = r.dataLast = 0;
  auto held = [&]() {
    if (r.dataFirst == 0) r.dataFirst = r.lineNo;
    r.dataLast = r.lineNo;
  };
  auto room = [&]() {
    if (n <= MaxXrdPoints - 1) return true;
    AddMessage(FormatText("%s: Too many data, Maximum is %d", r.path, MaxXrdPoints));
    full = true;
    return false;
  };
  auto refuse = [&](const std::string& message) {
    AddMessage(message);
    r.failed = true;
    return false;
  };
  while (!r.Eof()) {
    std::string line = r.Line();
    if (XyDataLine(CompactSpaces(line)) && !ControlByteIn(line).empty())
      return refuse(XyLineError(r.path, r.lineNo, CompactSpaces(line), ControlByteIn(line)));
    size_t p = 0;
    auto nextWord = [&](std::string& w) -> bool {
      while (p < line.size() && static_cast<unsigned char>(line[p]) < '!') ++p;
      if (p >= line.size()) return false;
      size_t s = p;
      while (p < line.size() && static_cast<unsigned char>(line[p]) >= '!') ++p;
      w = line.substr(s, p - s);
      return true;
    };
    std::string w;
    for (;;) {
      size_t start = p;
      if (!nextWord(w)) break;
      char c = w[0];
      if (c == '*' || c == '/' || c == ';' || c == '_') {
        while (start < line.size() && static_cast<unsigned char>(line[start]) < '!') ++start;
        // A marker ends the range only at the start of its line, and only
        // when no number is glued to it: "172 *150 165" and "/19.9530 25"
        // are damaged data lines, and ending the range there would drop
        // every later point.
        const std::string rest = line.substr(start + 1);
        if (start > 0 && line.find_first_not_of(" \t") < start)
          return refuse(XyLineError(r.path, r.lineNo, CompactSpaces(line), w + " inside the data"));
        if (!rest.empty() && static_cast<unsigned char>(rest[0]) >= '!' && XyDataLine(CompactSpaces(rest)))
          return refuse(XyLineError(r.path, r.lineNo, CompactSpaces(line), "a data line that begins with " + w.substr(0, 1)));
        r.pending = line.substr(start);
        r.hasPending = true;
        return true;
      }
      if (mode == 2) {
        // A pair line is held to the x-y readers' rules: a cut line, a
        // missing or extra column, a decimal comma or a letter in a number
        // refuses the file with its line; a line of words is skipped and
        // counted.
        const std::string pair = CompactSpaces(line.substr(start));
        if (!XyDataLine(pair)) {
          if (r.skipped++ == 0) r.firstSkipped = r.lineNo;
          break;
        }
        double x = 0, y = 0;
        const size_t before = layout;
        std::string why = XyPoint(pair, x, y, layout);
        if (why.empty()) why = XOrderFault(rangeFirst, n, x, pairLines);
        // (the pairs' x is 2-theta: 1e30 at the last point would pass the order)
        if (why.empty() && !(std::fabs(x) <= 360)) why = "2-theta " + GeneralText(x) + " lies beyond 360 degrees";
        if (!why.empty()) return refuse(XyLineError(r.path, r.lineNo, pair, why));
        if (n - rangeFirst + 1 < 2) pairLines[n - rangeFirst + 1] = r.lineNo;
        if (before == 0 && layout == 3) AddMessage(r.path + ": the third column (an esd) is not read");
        if (!room()) return false;
        ++n;
        WorkXrd.X[n] = x;
        WorkXrd.Y[n] = y;
        held();
        break;
      }
      // A count that is no number cannot be dropped: every later count
      // would move to the angle before its own. Counts are written with a
      // decimal point; a comma in one is no decimal mark here.
      double v = 0;
      if (!PlainTextToReal(w, v))
        return refuse(FormatText("%s: Error: line %d: %s is no count", r.path, r.lineNo, CutUtf8(w, 40)));
      if (!room()) return false;
      ++n;
      WorkXrd.X[n] = h.First2Theta + k * h.Step;
      WorkXrd.Y[n] = v;
      held();
      ++k;
    }
  }
  return false;
}

std::string Q(const std::string& s) {
  std::string r = "'";
  for (char c : s) {
    r.push_back(c);
    if (c == '\'') r.push_back('\'');
  }
  return r + "'";
}

}  // namespace

static int ReadUxdPoints(const std::string& pathIn) {
  std::string path = ExtractFileExt(pathIn).empty() ? pathIn + ".uxd" : pathIn;
  BeginXrdRead(path);
  UxdReader r;
  r.path = path;
  if (OpenTextFile(r.f, path, 1) != 0) return ReadFailed;
  txdat& h = WorkXrd.H;
  int mode = ReadUxdHeader(r);
  const txdat first = h;
  if (mode == 0) {
    AddMessage(path + ": No data?");
    return ReadFailed;
  }
  if (mode == 1) return ReadFailed;
  int n = 0, blocks = 1;
  bool full = false;
  // A range holds the points its _STEPCOUNT= declares: a count lost would
  // move every later one to the angle before its own, and a cut file would
  // read as a shorter scan. The lines its points stand on are named too, as
  // the damage (a count split or two joined) lies among them.
  auto declaredCount = [&](int before) {
    if (r.failed || full || r.stepCount < 0 || n - before == r.stepCount) return true;
    std::string where;
    if (r.dataFirst > 0)
      where = r.dataFirst == r.dataLast ? FormatText(" (line %d)", r.dataFirst)
                                        : FormatText(" (lines %d to %d)", r.dataFirst, r.dataLast);
    AddMessage(FormatText("%s: Error: line %d: _STEPCOUNT=%d, the range holds %d points%s", path, r.stepCountLine,
                          r.stepCount, n - before, where));
    return false;
  };
  bool marker = ReadUxdData(r, mode, n, full);
  if (!declaredCount(0)) return ReadFailed;
  // A header whose data are missing is a file cut after its header: no
  // pattern of 0 points.
  if (n == 0 && !r.failed) {
    AddMessage(FormatText("%s: Error: line %d: the file ends before the data of range 1", path, r.lineNo));
    return ReadFailed;
  }
  while (marker && !full && !r.failed) {
    int before = n;
    mode = ReadUxdHeader(r);
    if (mode == 1) return ReadFailed;
    // A range's header without its data ends a file cut short.
    if (mode == 0 && r.headerLines) {
      AddMessage(FormatText("%s: Error: line %d: the file ends before the data of range %d", path, r.lineNo, blocks + 1));
      return ReadFailed;
    }
    if (mode < 2) break;
    ++blocks;
    const int64_t headLine = r.lineNo;
    marker = ReadUxdData(r, mode, n, full);
    if (!declaredCount(before)) return ReadFailed;
    // The ranges follow one another up the axis: a range that begins at or
    // below the end of the one before (a scan given twice, or ranges that
    // overlap) would join into a pattern whose x falls back.
    if (!r.failed && n > before && before > 0 && !(WorkXrd.X[before + 1] > WorkXrd.X[before])) {
      AddMessage(FormatText("%s: Error: line %d: range %d begins at %s, not above the %s where range %d ends", path,
                            headLine, blocks, GeneralText(WorkXrd.X[before + 1]), GeneralText(WorkXrd.X[before]),
                            blocks - 1));
      return ReadFailed;
    }
    if (n > before && h.StepTime != first.StepTime && h.StepTime != 0) {
      double f = first.StepTime / h.StepTime;
      for (int i = before + 1; i <= n; ++i) WorkXrd.Y[i] *= f;
    }
  }
  if (r.failed) return ReadFailed;
  // a scan cut to the capacity is read with a warning, as by the other readers
  int result = full ? ReadWithWarnings : ReadOk;
  if (r.skipped > 0) {
    AddMessage(FormatText("%s: Warning: %d line(s) without a 2-theta and an intensity skipped, the first is line %d",
                          path, r.skipped, r.firstSkipped));
    result = ReadWithWarnings;
  }
  h.N = n;
  h.StepTime = first.StepTime;
  CompleteWavelengths();
  if (blocks > 1) h.Step = 0;
  h.First2Theta = n > 0 ? WorkXrd.X[1] : 0;
  h.Last2Theta = n > 0 ? WorkXrd.X[n] : 0;
  // A correction larger than the program ever applies (displacement 2,
  // zero 10 degrees) is damage: applied, 1E30 would throw every point to
  // -1E30 degrees. The file's 2-theta values are kept as they are.
  auto plausible = [&](double& value, double most, const char* key) {
    if (std::fabs(value) <= most) return;
    AddMessage(FormatText("%s: Warning: %s%s is no correction (at most %g degrees), not applied", path, key,
                          GeneralText(value), most));
    value = 0;
    result = ReadWithWarnings;
  };
  plausible(h.Displacement, 2, "_QQ_DISP=");
  plausible(h.Zero, 10, "_QQ_ZERO=");
  ZeroDispUnshift();
  return result;
}

int ReadUxd(const std::string& path) { return EndXrdRead(path, ReadUxdPoints(path)); }

bool WriteUxd(const std::string& path) {
  txdat& h = WorkXrd.H;
  int n = std::min(h.N, MaxXrdPoints);
  if (n <= 0) return false;
  if (h.Displacement != 0 || h.Zero != 0) {
    ZeroDispShift(n, h.Zero, h.Displacement);
    h.First2Theta = WorkXrd.X[1];
    h.Last2Theta = WorkXrd.X[n];
    // A displacement makes the file's x values uneven (by less than the
    // step check sees over a short range): they are then written as pairs,
    // so reading restores them exactly.
    if (h.Displacement != 0) h.Step = 0;
    else if (h.Step == 0) CheckStep();
  }
  std::string t;
  auto line = [&](const std::string& s) { t += s + "\r\n"; };
  auto fx = [](double v, int w, int d) { return FixedText(v, w, d); };
  line("_SAMPLE=" + Q(h.Sample));
  line(";" + fx(h.First2Theta, 8, 3) + " " + fx(h.Last2Theta, 7, 3) + " " + fx(h.Step, 5, 3) + " " + h.Anode + " " +
       fx(h.StepTime, 3, 2));
  line("_SITE=" + Q(h.Site));
  line("_START=" + fx(h.First2Theta, 9, 8));
  if (h.Step != 0) line("_STEPSIZE=" + fx(h.Step, 14, 12));
  line("_STEPTIME=" + fx(h.StepTime, 5, 3));
  line("_STEPTIME_PSD=" + fx(h.StepTimePsd, 4, 2));
  line("_ANODE=" + Q(h.Anode));
  // A date read back holds the time too: no blank is added behind it when
  // there is no time of its own, or every save would add one more.
  line("_DATEMEASURED=" + Q(h.Time.empty() ? h.Date : h.Date + " " + h.Time));
  if (!h.Title.empty()) line("_+SAMPLE=" + Q(h.Title));
  if (h.Drive == 0) {
    h.TwoTheta = h.First2Theta;
    h.Theta = h.First2Theta / 2;
  }
  // The reader takes the first 2-theta of these drives from the theta start
  // (ScanStart): it is written so as to give the first 2-theta of the data,
  // which a zero shift or a part of the pattern saved alone has moved.
  if (h.Drive == 3 || h.Drive == 4) h.Theta = h.First2Theta + h.TwoTheta / 2;
  else if (h.Drive == 11) h.Theta = h.First2Theta;
  line("_THETA=" + FixedTextExact(h.Theta, 9, 8));
  line("_2THETA=" + FixedTextExact(h.TwoTheta, 9, 8));
  line("_PHI=" + fx(h.Phi, 9, 8));
  line("_DRIVE=" + Q(h.Drive >= 0 && h.Drive < 12 ? DriveNames[h.Drive] : ""));
  line("_STEPMODE=" + Q(h.StepMode != 0 ? "C" : "S"));
  line("_KV=" + std::to_string(h.KV));
  line("_MA=" + std::to_string(h.MA));
  // Wavelengths of more than six decimals keep them all.
  line("_WL1=" + FixedTextExact(h.Alpha1, 7, 6));
  line("_WL2=" + FixedTextExact(h.Alpha2, 7, 6));
  line("_WLRATIO=" + FixedTextExact(h.Ratio, 7, 6));
  line("_ANALYZER_CODE=" + std::to_string(h.AnalyzerCode));
  line("_BETA_FILTER=" + Q(h.BetaFilter != 0 ? "Y" : "N"));
  line("_DETECTOR_CHAN=" + std::to_string(h.DetectorChannel));
  // The reader knows the Soller slits: they are written, not dropped.
  line("_SOLLER_SLITS=" + Q(h.Soller1 != 0 ? "Y" : "N"));
  line("_SOLLER_SLITS_2=" + Q(h.Soller2 != 0 ? "Y" : "N"));
  // The 4-byte values keep every digit they have (4.25 K, a slit of 0.125),
  // and a cooling rate is written as well as a heating one.
  auto fx4 = [](float v, int w, int d) { return FixedTextExact(v, w, d, true); };
  if (h.Temperature > 0) line("_TEMPERATURE=" + fx4(h.Temperature, 2, 1));
  if (h.TempRate != 0) line("_TEMP_RATE=" + fx4(h.TempRate, 2, 1));
  if (h.TempDelay > 0) line("_TEMP_DELAY=" + fx4(h.TempDelay, 1, 0));
  if (h.Temperature > 0) line(";[K] [K/min] [s]");
  line("_FIXED_DIVSLIT=" + fx4(h.DivSlit, 3, 2));
  line("_FIX_SAMPLEAREA=" + fx4(h.SampleArea, 3, 2));
  if (h.AntiSlit > 0) line("_FIXED_ANTISLIT=" + fx4(h.AntiSlit, 3, 2));
  if (h.DetSlit > 0) line("_FIXED_DETSLIT=" + fx4(h.DetSlit, 3, 2));
  // The reader takes these corrections out of the file's x values again:
  // written cut to five decimals they would move every point.
  if (h.Displacement != 0) line("_QQ_DISP=" + FixedTextExact(h.Displacement, 6, 5));
  if (h.Zero != 0) line("_QQ_ZERO=" + FixedTextExact(h.Zero, 6, 5));
  if (h.Step != 0) {
    line("_COUNTS");
    for (int i = 1; i <= n; ++i) {
      t += fx(WorkXrd.Y[i], 4, 2) + " ";
      if (i % 10 == 0) t += "\r\n";
    }
  } else {
    line("_2THETACOUNTS");
    for (int i = 1; i <= n; ++i) line(fx(WorkXrd.X[i], 10, 6) + " " + fx(WorkXrd.Y[i], 10, 2));
  }
  return SaveWholeFile(path, t);
}


bool WritePeak(const std::string& path) {
  const tpdat& h = WorkPnt.H;
  int n = std::max(0, std::min(h.N, MaxPntLines));
  double largest = 0;
  for (int i = 1; i <= n; ++i)
    if (i == 1 || WorkPnt.Int[i] > largest) largest = WorkPnt.Int[i];
  std::vector<unsigned char> b(156 + 8 * static_cast<size_t>(n), 0);
  auto put32 = [&](size_t o, const void* p) { std::memcpy(&b[o], p, 4); };
  auto putF = [&](size_t o, double v) { float f = static_cast<float>(v); put32(o, &f); };
  std::memcpy(&b[0], "PEAK", 4);
  int32_t magic = 8001;
  put32(4, &magic);
  putF(8, 1.0);
  putF(12, 0.02);
  putF(24, 4.0);
  std::string text = CutUtf8(h.Header, 32);
  text.resize(32, ' ');
  std::memcpy(&b[40], text.data(), 32);
  putF(72, h.Alpha1);
  putF(76, h.Alpha2);
  int32_t count = n;
  put32(148, &count);
  for (int i = 1; i <= n; ++i) {
    size_t o = 156 + 8 * static_cast<size_t>(i - 1);
    putF(o, TwoThetaToD(h.Alpha1, WorkPnt.Pos[i]));
    // A reference without any positive intensity keeps its intensities as
    // they are (there is no largest line to scale to).
    putF(o + 4, largest > 0 ? WorkPnt.Int[i] * 100 / largest : WorkPnt.Int[i]);
  }
  return SaveWholeFile(path, std::string(reinterpret_cast<const char*>(b.data()), b.size()));
}

}  // namespace morvelan
