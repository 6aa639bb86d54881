// The average of the readings of one voltmeter reply (fields at commas) and
// the lines the voltmeter dialogs show after it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace crandel {

struct ReadingAverage {
  int N = 0;
  double Sum = 0, Squares = 0;
  bool Ok = false;             // N > 0 and the mean below the limit in magnitude
  double Mean = 0, Deviation = 0;  // population deviation; 0 for one reading
};

// The fields that `counts` accepts enter the average; it succeeds only when
// some did and N x limit exceeds |sum|.
ReadingAverage AverageReply(const std::string& reply, double limit, const std::function<bool(const std::string&)>& counts);
// The reply with each comma a line break, "n=%d", "uV=%4.3f (%4.3f)" and,
// for a mean other than 0, "%1.0f%% " (after a failed average, the plain
// sums stand in for mean and deviation).
std::vector<std::string> AverageBoxLines(const std::string& reply, const ReadingAverage& a);

}  // namespace crandel
