// Averages of voltmeter replies (reading_average.h).
#include "suite/crandel/instruments/reading_average.h"

#include <cmath>

#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"

namespace crandel {

ReadingAverage AverageReply(const std::string& reply, double limit, const std::function<bool(const std::string&)>& counts) {
  ReadingAverage a;
  // One pass over the fields: cutting them off the front one by one copies
  // the rest of the reply each time.
  for (const std::string& field : morvelan::SplitItems(reply, ',')) {
    double v = 0;
    if (!counts(field) || !morvelan::StrToRealOk(field, v)) continue;
    a.Sum += v;
    a.Squares += v * v;
    ++a.N;
  }
  a.Ok = a.N > 0 && a.N * limit > std::fabs(a.Sum);
  if (a.Ok) {
    a.Mean = a.Sum / a.N;
    if (a.N >= 2) a.Deviation = std::sqrt(std::fabs(a.Squares / a.N - a.Mean * a.Mean));
  }
  return a;
}

std::vector<std::string> AverageBoxLines(const std::string& reply, const ReadingAverage& a) {
  std::vector<std::string> box;
  for (size_t at = 0;;) {
    const size_t comma = reply.find(',', at);
    box.push_back(reply.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  const double m = a.Ok ? a.Mean : a.Sum, d = a.Ok ? a.Deviation : a.Squares;
  box.push_back(morvelan::FormatText("n=%d", a.N));
  box.push_back(morvelan::FormatText("uV=%4.3f (%4.3f)", m * 1e6, d * 1e6));
  if (m != 0) box.push_back(morvelan::FormatText("%1.0f%% ", std::fabs(d / m) * 100));
  return box;
}

}  // namespace crandel
