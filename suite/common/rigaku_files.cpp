// Rigaku RAS and ASC text files; each may hold several scans, each scan one
// range of the ranges table.
#include <cmath>
#include <functional>

#include <memory>

#include "suite/common/file_io.h"
#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/common/xrd_files.h"

namespace morvelan {

namespace {

// How one of the two formats reads its lines.
struct RigakuFormat {
  const char* name;          // "RAS" or "ASC"
  const char* firstLine;     // the expected first line
  std::function<std::string(const std::string&)> firstLineOf;  // line 1 as compared
  // A header line: true when it starts the data.
  std::function<bool(const std::string&, txdat&, std::string& axis)> header;
  // A data line: false when it is the end marker; adds its points, or
  // tells in `why` why the line is no data line.
  std::function<bool(const std::string&, std::string& why)> data;
  std::function<int(const std::string&)> afterData;  // 0 other, 1 end of file content, 2 next scan
  bool computeStep;  // ASC: x values from first and step
};

int DriveOf(const std::string& axis, const std::vector<std::vector<std::string>>& names) {
  std::string a = LowerCase(axis);
  for (size_t d = 0; d < names.size(); ++d)
    for (const auto& n : names[d])
      if (a == LowerCase(n)) return static_cast<int>(d);
  return -1;
}

struct PointSink {
  std::string path;
  bool warned = false;
  bool overflow = false;
  // ASC: the intensities met in the scan, bad ones included, and the count
  // its header declares (-1 when it declares none). A point's X holds its
  // position in the scan until the scan's angles are known, so a bad item
  // leaves a gap instead of moving every later point one step.
  int items = 0;
  int declared = -1;
  // A header value the scan rests on that is no number refuses the file
  // (why, else empty); whether the scan's header gave its first angle.
  std::string headerWhy;
  bool startGiven = false;
  int scanFirst = 1;  // the scan's first point
  void Add(double x, double y) {
    int& n = WorkXrd.H.N;
    if (n >= MaxXrdPoints) {
      if (!warned)
        AddMessage(FormatText("%s:%sWarning: Too many data, maximum is %d", path, LineBreak, MaxXrdPoints));
      warned = overflow = true;
      return;
    }
    ++n;
    WorkXrd.X[n] = x;
    WorkXrd.Y[n] = y;
  }
};

int ReadRigakuScans(const std::string& path, const RigakuFormat& fmt, PointSink& sink) {
  BeginXrdRead(path);
  TextFile f;
  if (OpenTextFile(f, path, 1) != 0) return ReadFailed;
  txdat& h = WorkXrd.H;
  std::string first = fmt.firstLineOf(f.ReadLine());
  if (first != fmt.firstLine) {
    AddMessage(FormatText("%s does not seem to be Rigaku %s file%sExpected 1st line: %s%sActual: %s", path, fmt.name,
                          LineBreak, fmt.firstLine, LineBreak, first));
    return ReadFailed;
  }
  int result = ReadOk;
  int scan = 0;
  bool stepFixed = false;
  constexpr int kNotDeclared = -2;
  int64_t countLine = 0;
  for (;;) {
    // header of a scan
    h.Drive = -1;
    std::string axis;
    bool dataStart = false;
    sink.startGiven = false;
    while (!f.Eof() && !dataStart) {
      const int declared = sink.declared;
      sink.declared = kNotDeclared;
      const std::string line = f.ReadLine();
      dataStart = fmt.header(line, h, axis);
      if (!sink.headerWhy.empty()) {
        AddMessage(XyLineError(path, f.LinesRead(), CompactSpaces(line), sink.headerWhy));
        return ReadFailed;
      }
      if (sink.declared == kNotDeclared) sink.declared = declared;
      else countLine = f.LinesRead();  // the header line that declared the count
    }
    if (!dataStart) {
      AddMessage(FormatText("%s: Error: line %d: the file ends before the data of scan %d", path,
                            static_cast<int64_t>(f.LinesRead()), scan + 1));
      return ReadFailed;
    }
    if (h.Drive == -1) {
      AddMessage(FormatText("%s:%s%s scan type cannot be read by Tarvello", path, LineBreak, axis));
      return ReadFailed;
    }
    ++scan;
    sink.items = 0;
    int scanFirst = h.N + 1;
    sink.scanFirst = scanFirst;
    bool ended = false;
    while (!f.Eof()) {
      const int64_t lineNo = f.LinesRead() + 1;
      std::string line = f.ReadLine();
      // A data line that cannot be read refuses the file: a point dropped
      // or cut would pass for a measured one.
      std::string why;
      if (!fmt.data(line, why)) {
        ended = true;
        break;
      }
      if (!why.empty()) {
        AddMessage(XyLineError(path, lineNo, CompactSpaces(line), why));
        return ReadFailed;
      }
    }
    if (!ended) {
      AddMessage(FormatText("%s: Error: line %d: the file ends inside the data of scan %d", path,
                            static_cast<int64_t>(f.LinesRead()), scan));
      return ReadFailed;
    }
    int count = h.N - scanFirst + 1;
    // A scan holds the points its header declares: a line lost would pass
    // for a scan one point shorter.
    const int held = fmt.computeStep ? sink.items : count;
    if (!sink.overflow && sink.declared >= 0 && held != sink.declared) {
      AddMessage(FormatText("%s: Error: line %d: scan %d declares %d intensities and holds %d", path, countLine, scan,
                            sink.declared, held));
      return ReadFailed;
    }
    if (fmt.computeStep) {
      if (!sink.startGiven) {
        AddMessage(FormatText("%s: Error: the header of scan %d gives no *START", path, scan));
        return ReadFailed;
      }
      if (!stepFixed && h.Step == 0 && sink.items > 1) h.Step = (h.Last2Theta - h.First2Theta) / (sink.items - 1);
      stepFixed = true;
      for (int k = scanFirst; k < scanFirst + count; ++k)
        WorkXrd.X[k] = Round8(h.First2Theta + (WorkXrd.X[k] - 1) * h.Step);
    }
    CompleteWavelengths();
    AddRange(scan);
    if (sink.overflow) result = ReadWithWarnings;
    int after = 0;
    while (!f.Eof() && after == 0) after = fmt.afterData(f.ReadLine());
    if (after != 2) break;
  }
  return result;
}

int ReadRigaku(const std::string& path, const RigakuFormat& fmt, PointSink& sink) {
  return EndXrdRead(path, ReadRigakuScans(path, fmt, sink));
}

}  // namespace

int ReadRas(const std::string& path) {
  static const std::vector<std::vector<std::string>> axes = {
      {"theta/2-theta", "TwoThetaTheta"}, {"2-theta/omega", "TwoThetaOmega"}, {"2-theta", "TwoTheta"}, {"omega", "Omega"}};
  PointSink sink;
  sink.path = path;
  RigakuFormat fmt;
  fmt.name = "RAS";
  fmt.firstLine = "*RAS_DATA_START";
  fmt.firstLineOf = [](const std::string& l) { return CompactSpaces(l); };  // blanks after it are no other word
  // The time per step: a continuous scan gives its speed in degrees per
  // minute (the step over the speed), a step scan its time per step.
  auto speed = std::make_shared<std::pair<double, std::string>>(0.0, std::string());
  fmt.header = [speed, &sink](const std::string& line, txdat& h, std::string& axis) {
    std::string value = line, key;
    CutHead(value, key, ' ');
    if (key == "*RAS_INT_START") return true;
    value = UnquoteDouble(value);
    double v = 0;
    auto num = [&](double& field) {
      if (StrToRealOk(value, v)) field = v;
      else if (!DelBlanks(value).empty()) sink.headerWhy = value + " is no number";
    };
    if (key == "*MEAS_DATA_COUNT") {
      double c = -1;
      num(c);
      if (sink.headerWhy.empty() && !(c >= 0 && c == std::floor(c) && c <= MaxXrdPoints))
        sink.headerWhy = value + " is no count of points";
      sink.declared = sink.headerWhy.empty() ? static_cast<int>(c) : -1;
    }
    if (key == "*MEAS_SCAN_SPEED") num(speed->first);
    if (key == "*MEAS_SCAN_SPEED_UNIT") speed->second = LowerCase(value);
    if (key == "*MEAS_SCAN_SPEED" || key == "*MEAS_SCAN_SPEED_UNIT" || key == "*MEAS_SCAN_STEP") {
      if (key == "*MEAS_SCAN_STEP") num(h.Step);
      if (speed->first > 0 && speed->second == "deg/min" && h.Step > 0) h.StepTime = h.Step / speed->first * 60;
      if (speed->first > 0 && (speed->second == "sec" || speed->second == "s")) h.StepTime = speed->first;
    }
    if (key == "*MEAS_SCAN_AXIS_X") {
      axis = value;
      h.Drive = DriveOf(value, axes);
    } else if (key == "*FILE_SAMPLE") h.Sample = value;
    else if (key == "*FILE_COMMENT") h.Title = value;
    else if (key == "*MEAS_COND_XG_VOLTAGE" && StrToRealOk(value, v)) h.KV = RoundInt(v);
    else if (key == "*MEAS_COND_XG_CURRENT" && StrToRealOk(value, v)) h.MA = RoundInt(v);
    else if (key == "*HW_XG_WAVE_LENGTH_ALPHA1") num(h.Alpha1);
    else if (key == "*HW_XG_WAVE_LENGTH_ALPHA2") num(h.Alpha2);
    else if (key == "*MEAS_SCAN_START") {
      num(h.First2Theta);
      sink.startGiven = true;
    }
    else if (key == "*MEAS_SCAN_STEP") num(h.Step);
    else if (key == "*MEAS_SCAN_STOP") num(h.Last2Theta);
    return false;
  };
  fmt.data = [&sink](const std::string& line, std::string& why) {
    std::string s = CompactSpaces(line);
    if (s == "*RAS_INT_END") return false;
    std::vector<double> v;
    why = DataLineValues(s, v);
    if (why.empty() && v.size() != 3)
      why = FormatText("%d value(s), x, intensity and factor expected", static_cast<int64_t>(v.size()));
    if (why.empty()) why = XOrderFault(sink.scanFirst, WorkXrd.H.N, v[0]);
    // (the scan's angle lies within a turn: 1e30 as the last point passes the order)
    if (why.empty() && !(std::fabs(v[0]) <= 360)) why = "the angle " + GeneralText(v[0]) + " lies beyond 360 degrees";
    if (why.empty()) sink.Add(v[0], v[1] * v[2]);
    return true;
  };
  fmt.afterData = [](const std::string& line) {
    std::string s = CompactSpaces(line);
    if (s == "*RAS_DATA_END") return 1;
    if (s == "*RAS_HEADER_START") return 2;
    return 0;
  };
  fmt.computeStep = false;
  return ReadRigaku(path, fmt, sink);
}

int ReadAsc(const std::string& path) {
  static const std::vector<std::vector<std::string>> axes = {
      {"2theta/theta"}, {"2theta/omega"}, {"2theta"}, {"omega"}};
  PointSink sink;
  sink.path = path;
  RigakuFormat fmt;
  fmt.name = "ASC";
  fmt.firstLine = "*TYPE = Raw";
  fmt.firstLineOf = [](const std::string& l) { return CompactSpaces(l); };
  fmt.header = [&sink](const std::string& line, txdat& h, std::string& axis) {
    std::string value = DelBlanks(line), key;
    CutHead(value, key, '=');
    // Two words are no number: with the blank removed, "10 10" would be 1010.
    std::string words = CompactSpaces(line);
    words = words.find('=') == std::string::npos ? std::string() : CompactSpaces(words.substr(words.find('=') + 1));
    const bool twoWords = words.find(' ') != std::string::npos;
    if (key == "*COUNT") {
      int c = 0;
      sink.declared = !twoWords && StrToIntOk(value, c) && c >= 0 ? c : -1;
      if (sink.declared < 0 && !value.empty()) sink.headerWhy = words + " is no count of points";
      return true;
    }
    double v = 0;
    auto num = [&](double& field) {
      if (!twoWords && StrToRealOk(value, v)) field = v;
      else sink.headerWhy = value.empty() ? "no value" : words + " is no number";
    };
    if (key == "*SCAN_MODE") {
      axis = value;
      h.Drive = DriveOf(value, axes);
    } else if (key == "*SAMPLE") h.Sample = value;
    else if (key == "*COMMENT") h.Title = value;
    else if (key == "*START") {
      num(h.First2Theta);
      sink.startGiven = true;
    }
    else if (key == "*STOP") num(h.Last2Theta);
    else if (key == "*STEP") num(h.Step);
    // the scan's angles lie within a turn either way: 1e30 would put every
    // point at one x
    if ((key == "*START" || key == "*STOP" || key == "*STEP") && sink.headerWhy.empty() && !(std::fabs(v) <= 360))
      sink.headerWhy = words + " lies beyond 360 degrees";
    else if (key == "*KV" && StrToRealOk(value, v)) h.KV = RoundInt(v);
    else if (key == "*MA" && StrToRealOk(value, v)) h.MA = RoundInt(v);
    else if (key == "*WAVE_LENGTH1") num(h.Alpha1);
    else if (key == "*WAVE_LENGTH2") num(h.Alpha2);
    return false;
  };
  fmt.data = [&sink](const std::string& line, std::string& why) {
    std::string s = DelBlanks(line);
    if (s == "*END") return false;
    // Items are separated by commas, a line may end with one; an empty item
    // is a count lost, and two numbers with only a blank between them
    // ("165 165") are two counts where one stands, not the count 165165.
    if (s.empty() || s.find(",,") != std::string::npos || s[0] == ',') {
      why = "an empty item";
      return true;
    }
    for (const std::string& item : SplitItems(CompactSpaces(ReplaceChars(line, "\t\r", ' ')), ','))
      if (CompactSpaces(item).find(' ') != std::string::npos) {
        why = "a blank inside a count: " + CompactSpaces(item);
        return true;
      }
    std::vector<double> v;
    why = DataLineValues(s, v);
    if (!why.empty()) return true;
    for (double y : v) sink.Add(++sink.items, y);
    return true;
  };
  fmt.afterData = [](const std::string& line) {
    std::string s = DelBlanks(line);
    if (s == "*EOF") return 1;
    if (s == "*BEGIN") return 2;
    return 0;
  };
  fmt.computeStep = true;
  return ReadRigaku(path, fmt, sink);
}

}  // namespace morvelan
