// Bruker binary RAW files: version 1 ("RAW ", read and written) and version 3
// ("RAW1.01", several ranges, read). Every field is read through a bounds-
// checked reader, so counts that point past the end read nothing.
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "suite/common/file_io.h"
#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/common/xrd_files.h"

namespace morvelan {

namespace {

// A fixed text field: zero bytes become blanks, trailing blanks go.
std::string FieldText(BinFile& f, int64_t offset, int64_t n) {
  std::string s;
  f.ReadText(offset, n, s, true);
  for (char& c : s)
    if (c == '\0') c = ' ';
  return TrimRightSpaces(s);
}

std::string CutText(BinFile& f, int64_t offset, int64_t n) {
  std::string s;
  f.ReadText(offset, n, s, false);
  return TrimRightSpaces(s);
}

// The scan of a range in degrees 2-theta: a start and end within a turn of
// the circle and a rising step. A damaged header (a start of 1e30 puts
// every point at one x, a step of 1e20 or -0.02 places the points where
// none was measured) gives the reason; "" for a sound one.
std::string ScanFault(double first, double step, int64_t points) {
  const double last = first + static_cast<double>(points - 1) * step;
  if (!(std::fabs(first) <= 360)) return FormatText("the start angle %g is no 2-theta", first);
  if (points > 1 && !(step > 0)) return FormatText("the step %g is no rising step", step);
  if (!(std::fabs(last) <= 360)) return FormatText("the last angle %g of the scan is no 2-theta", last);
  return "";
}

// The first count of a range's points that is negative ("" when none is;
// a value that is no finite number is set to 0 with the common warning).
std::string CountFault(const std::vector<float>& y, int64_t dataStart) {
  for (size_t i = 0; i < y.size(); ++i)
    if (std::isfinite(y[i]) && y[i] < 0)
      return FormatText("byte %d: the count %g of point %d is negative", dataStart + 4 * static_cast<int64_t>(i),
                        static_cast<double>(y[i]), static_cast<int64_t>(i + 1));
  return "";
}

// The shortest decimal that gives the file's 4-byte value: a wavelength as
// it was given (0.8265), not the binary digits of its 4-byte form
// (0.82649999856...), which every later file would carry.
double Real4Decimal(float v) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, v);
  double d = v;
  std::from_chars(text, end.ptr, d);
  return d;
}

int ReadRawVersion1(BinFile& f, const std::string& path) {
  txdat& h = WorkXrd.H;
  int result = ReadOk;
  int32_t n = 0;
  float stepTime = 0, step = 0, first = 0, a1 = 0, a2 = 0;
  f.ReadInt32(4, n);
  f.ReadReal4(8, stepTime);
  f.ReadReal4(12, step);
  f.ReadReal4(24, first);
  f.ReadReal4(72, a1);
  f.ReadReal4(76, a2);
  const int64_t declared = n;
  if (n > MaxXrdPoints) {
    AddMessage(FormatText("%s: Too many data, Maximum is %d", path, MaxXrdPoints));
    result = ReadWithWarnings;
    n = MaxXrdPoints;
  }
  if (n <= 0 || f.Size() < 156) {
    AddMessage(path + ": No data?");
    return ReadFailed;
  }
  // A file shorter than its point count claims is refused: the count or
  // the file is damaged.
  if (156 + 4 * static_cast<int64_t>(n) > f.Size()) {
    AddMessage(FormatText("%s: Error: byte %d: the file ends before its %d data points", path, f.Size(), n));
    return ReadFailed;
  }
  // A version 1 file is one range: bytes after its points are points its
  // count lost (a damaged count would drop them without a word).
  if (156 + 4 * declared < f.Size()) {
    AddMessage(FormatText("%s: Error: byte %d: %d bytes after the %d data points the file declares", path,
                          156 + 4 * declared, f.Size() - 156 - 4 * declared, declared));
    return ReadFailed;
  }
  // A step or start that is no number (or a step of 0) places no point:
  // the header is damaged.
  if (!std::isfinite(first)) {
    AddMessage(path + ": Error: byte 24: the start angle is no number");
    return ReadFailed;
  }
  if (n > 1 && (!std::isfinite(step) || step == 0)) {
    AddMessage(FormatText("%s: Error: byte 12: the step %g is no step", path, static_cast<double>(step)));
    return ReadFailed;
  }
  if (const std::string why = ScanFault(first, step, n); !why.empty()) {
    AddMessage(FormatText("%s: Error: byte %d: %s", path, static_cast<int64_t>(std::fabs(first) <= 360 ? 12 : 24), why));
    return ReadFailed;
  }
  std::vector<float> y(static_cast<size_t>(n));
  f.ReadAt(156, y.data(), 4 * static_cast<int64_t>(n));
  if (const std::string why = CountFault(y, 156); !why.empty()) {
    AddMessage(FormatText("%s: Error: %s", path, why));
    return ReadFailed;
  }
  h.N = n;
  h.First2Theta = Round8(first);
  h.Step = Round8(step);
  h.Last2Theta = (n - 1) * h.Step + h.First2Theta;
  h.Alpha1 = Real4Decimal(a1);
  h.Alpha2 = Real4Decimal(a2);
  WaveToAnode(h.Anode, h.Ratio, a1, a2);
  h.StepTime = stepTime;
  h.Sample = FieldText(f, 40, 32);
  h.Site = "Transformed from RAW";
  h.Group = 0;
  // With a known anode the table's wavelengths replace the file's 4-byte
  // ones; an unknown anode keeps the file's wavelengths.
  double b;
  if (!h.Anode.empty()) AnodeWaves(h.Anode, h.Alpha1, h.Alpha2, b, h.Ratio);
  // A file without a K-alpha-2 wavelength was measured (or stripped) with
  // K-alpha-1 alone: the table's K-alpha-2 would bring back a doublet that
  // is not in the data.
  if (!h.Anode.empty() && a2 == 0) h.Alpha2 = h.Ratio = 0;
  for (int i = 0; i < n; ++i) {
    WorkXrd.X[i + 1] = Round8(h.First2Theta + i * h.Step);
    WorkXrd.Y[i + 1] = y[static_cast<size_t>(i)];
  }
  return result;
}

void RewriteRawDate(txdat& h) {
  if (h.Date.find('/') == std::string::npos) return;
  int yy = 0;
  std::string month = Copy(h.Date, 1, 2), day = Copy(h.Date, 4, 2);
  if (!StrToIntOk(Copy(h.Date, 7, 2), yy)) return;
  h.Date = day + "." + month + "." + std::to_string(yy <= 70 ? 2000 + yy : 1900 + yy);
  h.Time = Copy(h.Time, 1, 5) + "h";
}

int ReadRawVersion3(BinFile& f, const std::string& path) {
  txdat& h = WorkXrd.H;
  int result = ReadOk;
  int32_t declared = 0, i32 = 0;
  float r4 = 0;
  f.ReadInt32(12, declared);
  h.Date = CutText(f, 16, 10);
  h.Time = CutText(f, 26, 10);
  h.Site = CutText(f, 108, 218);
  h.Sample = CutText(f, 326, 60);
  std::string comment = CutText(f, 386, 160);
  if (comment.find("This configuration file has been created by the Bruker AXS Config") == std::string::npos)
    h.Title = comment;
  if (f.ReadReal4(568, r4)) h.DivSlit = r4;
  if (f.ReadInt32(576, i32)) h.Soller1 = i32;
  if (f.ReadReal4(584, r4)) h.AntiSlit = r4;
  if (f.ReadReal4(588, r4)) h.DetSlit = r4;
  if (f.ReadInt32(592, i32)) h.Soller2 = i32;
  if (f.ReadInt32(600, i32)) h.BetaFilter = i32;
  if (f.ReadInt32(604, i32)) h.AnalyzerCode = i32;
  h.Anode = Copy(CutText(f, 608, 4), 1, 2);
  f.ReadReal8(624, h.Alpha1);
  f.ReadReal8(632, h.Alpha2);
  f.ReadReal8(648, h.Ratio);

  const int64_t size = f.Size();
  if (declared < 0) {
    AddMessage(FormatText("%s: Error: byte 12: the range count %d is no count", path, declared));
    return ReadFailed;
  }
  const int64_t maxRanges = static_cast<int64_t>(std::max(declared, 0)) + 1;
  int64_t offset = 712;
  int64_t wordsLeft = size > 712 ? (size - 712) / 4 : 0;
  int n = 0, ranges = 0;
  bool overflow = false;
  double firstFactor = 1;
  txdat first;
  std::multimap<double, int> held;  // x -> point index, for merging ranges
  for (int j = 1; j <= maxRanges && offset + 304 <= size; ++j) {
    int32_t points = 0, s = 0;
    f.ReadInt32(offset + 4, points);
    f.ReadReal8(offset + 8, h.Theta);
    f.ReadReal8(offset + 16, h.TwoTheta);
    h.First2Theta = h.TwoTheta;
    f.ReadInt32(offset + 116, h.DetectorChannel);
    f.ReadInt32(offset + 168, h.StepMode);
    f.ReadReal8(offset + 176, h.Step);
    if (f.ReadReal4(offset + 192, r4)) h.StepTime = r4;
    f.ReadInt32(offset + 196, h.Drive);
    if (f.ReadReal4(offset + 212, r4)) h.Temperature = r4;
    if (f.ReadReal4(offset + 216, r4)) h.TempRate = r4;
    if (f.ReadReal4(offset + 220, r4)) h.TempDelay = r4;
    f.ReadInt32(offset + 224, h.KV);
    f.ReadInt32(offset + 228, h.MA);
    f.ReadInt32(offset + 256, s);
    // the points are placed by the start and the step: one that is no
    // number (or a step of 0 between points) is a damaged header
    if (!std::isfinite(h.TwoTheta)) {
      AddMessage(FormatText("%s: Error: byte %d: Range:%d: the start angle is no number", path, offset + 16, j));
      return ReadFailed;
    }
    if (points > 1 && (!std::isfinite(h.Step) || h.Step == 0)) {
      AddMessage(FormatText("%s: Error: byte %d: Range:%d: the step %g is no step", path, offset + 176, j, h.Step));
      return ReadFailed;
    }
    for (double* v : {&h.Theta, &h.TwoTheta, &h.First2Theta, &h.Step})
      if (!std::isfinite(*v)) *v = 0;  // a damaged header must not order points by NaN
    if (s > 0)
      AddMessage(FormatText("%s%sRange:%d nmisdat:%d !datapos: %d", path, LineBreak, j, wordsLeft,
                            static_cast<int64_t>(s)));
    double factor = RangeFactor(h.StepTime, h.KV, h.MA);
    if (j == 1) {
      first = h;
      firstFactor = factor;
    }
    ScanStart();
    ++ranges;
    const int64_t dataStart = offset + 304 + std::max<int64_t>(s, 0);
    const int64_t dataBytes = 4 * static_cast<int64_t>(points);
    // A measured range holds points: none is a count damaged (the points
    // would pass for words after the ranges).
    if (points == 0) {
      AddMessage(FormatText("%s: Error: byte %d: Range:%d holds no points", path, offset + 4, j));
      return ReadFailed;
    }
    if (points < 0 || s < 0 || dataStart + dataBytes > size) {
      AddMessage(FormatText("%s: Error: byte %d: Range:%d: its data run past the end of the file", path, size, j));
      return ReadFailed;
    }
    if (const std::string why = ScanFault(h.First2Theta, h.Step, points); !why.empty()) {
      AddMessage(FormatText("%s: Error: byte %d: Range:%d: %s", path, offset + (std::fabs(h.First2Theta) <= 360 ? 176 : 16), j, why));
      return ReadFailed;
    }
    std::vector<float> y(static_cast<size_t>(points));
    f.ReadAt(dataStart, y.data(), dataBytes);
    if (const std::string why = CountFault(y, dataStart); !why.empty()) {
      AddMessage(FormatText("%s: Error: Range:%d: %s", path, j, why));
      return ReadFailed;
    }
    for (int i = 1; i <= points; ++i) {
      double x = (i - 1) * h.Step + h.First2Theta;
      double v = y[static_cast<size_t>(i - 1)] / factor;
      if (RangesSetting.MergeRanges && j > 1) {
        int match = 0;
        for (auto it = held.lower_bound(x - 2e-8); it != held.end() && it->first <= x + 2e-8; ++it)
          match = std::max(match, it->second);  // the last such point wins
        if (match > 0) {
          WorkXrd.Y[match] = (v + WorkXrd.Y[match]) / 2;
          continue;
        }
      }
      if (n >= MaxXrdPoints) {
        overflow = true;
        continue;
      }
      ++n;
      WorkXrd.X[n] = x;
      WorkXrd.Y[n] = v;
      held.emplace(x, n);
    }
    h.Last2Theta = (points - 1) * h.Step + h.First2Theta;
    h.N = n;
    AddRange(j);
    offset = dataStart + dataBytes;
    wordsLeft = (size - offset) / 4;
  }
  // A file cut before a declared range is damaged: its other ranges would
  // pass for the whole measurement.
  if (ranges < declared) {
    AddMessage(FormatText("%s: Error: byte %d: the file ends after %d of its %d ranges", path, size, ranges, declared));
    return ReadFailed;
  }
  // The ranges end the file: bytes after them are a range the count lost,
  // or points a damaged count or header moved (read, they would be others).
  if (offset < size) {
    AddMessage(FormatText("%s: Error: byte %d: %d bytes after the last of its %d ranges", path, offset, size - offset,
                          static_cast<int64_t>(ranges)));
    return ReadFailed;
  }
  if (n == 0) {
    AddMessage(path + ": No data?");
    return ReadFailed;
  }
  if (overflow) {
    AddMessage(FormatText("%s: Too many data, Maximum is %d", path, MaxXrdPoints));
    result = ReadWithWarnings;
  }
  h = first;
  h.N = n;
  h.DataBlockLength = static_cast<int32_t>(std::min<int64_t>(wordsLeft, INT32_MAX));
  CompleteWavelengths();
  if (ranges > 1) h.Step = 0;
  double lo = WorkXrd.X[1], hi = WorkXrd.X[1];
  for (int i = 2; i <= n; ++i) {
    lo = std::min(lo, WorkXrd.X[i]);
    hi = std::max(hi, WorkXrd.X[i]);
  }
  h.First2Theta = lo;
  h.Last2Theta = hi;
  if (firstFactor != 1)
    for (int i = 1; i <= n; ++i) WorkXrd.Y[i] *= firstFactor;
  h.Site += "; RAW1.01";
  RewriteRawDate(h);
  return result;
}

}  // namespace

static int ReadRawPoints(const std::string& path) {
  RangesTable.reset();
  BeginXrdRead(path);
  BinFile f;
  if (OpenBinFile(f, path) != 0) return ReadFailed;
  std::string magic, version;
  f.ReadText(0, 4, magic, true);
  f.ReadText(4, 3, version, true);
  if (magic == "RAW ") return ReadRawVersion1(f, path);
  if (magic == "RAW1" && version == ".01") return ReadRawVersion3(f, path);
  AddMessage(path + ": file does not seem to be a .RAW1 type file");
  return ReadFailed;
}

int ReadRaw(const std::string& path) { return EndXrdRead(path, ReadRawPoints(path)); }

bool WriteRaw(const std::string& path) {
  const txdat& h = WorkXrd.H;
  int n = std::min(h.N, MaxXrdPoints);
  if (n <= 0 || h.Step == 0) return false;
  std::vector<unsigned char> b(156 + 4 * static_cast<size_t>(n), 0);
  auto putF = [&](size_t o, double v) {
    float f = static_cast<float>(v);
    std::memcpy(&b[o], &f, 4);
  };
  std::memcpy(&b[0], "RAW ", 4);
  int32_t count = n;
  std::memcpy(&b[4], &count, 4);
  putF(8, h.StepTime);
  putF(12, h.Step);
  putF(24, h.First2Theta);
  std::string sample = CutUtf8(h.Sample, 32);
  sample.resize(32, ' ');
  std::memcpy(&b[40], sample.data(), 32);
  putF(72, h.Alpha1);
  putF(76, h.Alpha2);
  for (int i = 1; i <= n; ++i) putF(156 + 4 * static_cast<size_t>(i - 1), WorkXrd.Y[i]);
  return SaveWholeFile(path, std::string(reinterpret_cast<const char*>(b.data()), b.size()));
}

}  // namespace morvelan
