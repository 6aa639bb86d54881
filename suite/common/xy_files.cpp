// Two-column XY files (read and written) and the laboratory's older text
// format ".xrd" (read only).
#include <algorithm>
#include <cmath>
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

// One point of an XY line as spreadsheets and instruments export it: fields
// are separated by blanks, tabs, semicolons or commas, and a comma is never a
// decimal mark here ("10,100" is x 10, y 100). One field is x with y 0; of
// more fields (x, y, an error column, ...) the first two count. A line of
// three or more fields whose gaps are partly commas and partly other
// separators ("1,5 100") cannot be told apart from decimal commas: it fails,
// as does a field that is no number.
static bool XyPoint(const std::string& line, double& x, double& y) {
  x = y = 0;
  auto separator = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == ';'; };
  std::vector<std::string> fields;
  bool commaGap = false, otherGap = false;
  size_t i = 0;
  while (i < line.size()) {
    bool comma = false;
    size_t gap = i;
    while (i < line.size() && separator(line[i])) comma |= line[i++] == ',';
    if (i > gap && !fields.empty() && i < line.size()) (comma ? commaGap : otherGap) = true;
    size_t start = i;
    while (i < line.size() && !separator(line[i])) ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  if (fields.empty()) return false;
  if (fields.size() > 2 && commaGap && otherGap) return false;
  double a = 0, b = 0;
  if (!PlainTextToReal(fields[0], a)) return false;
  if (fields.size() > 1 && !PlainTextToReal(fields[1], b)) return false;
  x = a;
  y = b;
  return true;
}

static int ReadXyPoints(const std::string& path) {
  BeginXrdRead(path);
  TextFile f;
  if (OpenTextFile(f, path, 1) != 0) return ReadFailed;
  txdat& h = WorkXrd.H;
  h.Sample = ReplaceChars(f.ReadLine(), "\t", ' ');
  h.StepTime = 1.0;
  SetAnode(h, "Cu");
  h.Ratio = 0.5;
  int result = ReadOk;
  int n = 0, skipped = 0;
  std::string firstSkipped;
  while (!f.Eof()) {
    if (n > MaxXrdPoints - 1) {
      AddMessage(path + ": Too many data, maximum is " + "80001");
      result = ReadWithWarnings;
      break;
    }
    std::string line = CompactSpaces(f.ReadLine());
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
      else if (key == "_STEPTIME" && StrToRealOk(value, v)) h.StepTime = v / 60;
      continue;
    }
    double x = 0, y = 0;
    if (!XyPoint(line, x, y)) {
      if (skipped++ == 0) firstSkipped = line;
      continue;
    }
    ++n;
    WorkXrd.X[n] = x;
    WorkXrd.Y[n] = y;
  }
  if (skipped > 0) {
    AddMessage(FormatText("%s: Warning: %d line(s) without an x-y pair skipped, the first: %s", path, skipped,
                          CutUtf8(firstSkipped, 80)));
    result = ReadWithWarnings;
  }
  h.N = n;
  h.Site = "Transformed from XY";
  h.First2Theta = n > 0 ? WorkXrd.X[1] : 0;
  h.Last2Theta = n > 0 ? WorkXrd.X[n] : 0;
  h.Step = 0;
  return result;
}

bool WriteXy(const std::string& path) {
  const txdat& h = WorkXrd.H;
  int n = std::min(h.N, MaxXrdPoints);
  if (n <= 0) return false;
  std::string text = h.Sample + "\n";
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
    AddMessage(path + ": Error: Unknown anode: " + anode);
    return ReadFailed;
  }
  h.Anode = anode;
  // The step time follows the anode on the same line, up to a blank or tab.
  f.SkipBlanks();
  std::string word;
  while (!f.Eoln() && f.Peek() != ' ' && f.Peek() != '\t') word.push_back(static_cast<char>(f.Get()));
  double st = 0;
  if (!StrToRealPlain(word, st)) {
    AddMessage(path + ": Error: Bad step time: " + word);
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
    AddMessage(path + ": Error: Bad 2t");
    return ReadFailed;
  }
  int result = ReadOk;
  int n = 0;
  std::string w;
  while (f.ReadToken(w)) {
    if (n > MaxXrdPoints - 1) {
      AddMessage(path + ": Warning: Too many data, maximum is " + "80001");
      result = ReadWithWarnings;
      break;
    }
    double y = 0;
    if (!StrToRealPlain(w, y)) {
      AddMessage(FormatText("%s: Warning: Line %d: %s is no number; reading stopped", path,
                            static_cast<int64_t>(f.LinesRead() + 1), w));
      result = ReadWithWarnings;
      break;
    }
    WorkXrd.Y[++n] = y;
  }
  if (n < 2) {
    AddMessage(path + ": No data?");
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
