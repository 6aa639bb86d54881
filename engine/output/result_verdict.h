// The output driver's verdict on a run's results, given before the new
// control file replaces the old one: a refined value, a reliability factor,
// a Bragg R-factor or a weight fraction that is no finite number, or a
// refined value beyond the range the control-file reader takes, means the
// results cannot be taken, and the run ends abnormally with the control file
// as it was. The verdict looks at the values themselves, never at the texts
// the run prints (titles, phase and file names such as "NaN3" or "InF3").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brovenix {

struct RESULT_VERDICT_Type {
  // The first value noted that is not finite: its name and its value as
  // written ("" when every value noted was finite).
  std::string not_finite;
  void reset() { *this = RESULT_VERDICT_Type{}; }
};
inline RESULT_VERDICT_Type RESULT_VERDICT;

// Notes a result as the output driver computes it (the Bragg R-factors of a
// pattern, its weight fractions): the first one that is not finite is kept.
void Note_Result_Value(std::string_view name, double value);

// The verdict once every result is computed: the values noted, every refined
// parameter and its standard deviation, the chi-squares and the reliability
// factors of every refined pattern, and the ranges of the refined values.
// The message lines of the refusal, empty when the results can be taken.
std::vector<std::string> Results_Refused();

}  // namespace brovenix
