// The observed/calculated pair: when a profile file has given exactly one
// observed diffractogram with its calculated member, the pair is styled,
// the difference is added, the reflection list beside the file is opened
// and the chart title shows the job's phase summary.
#pragma once
#include <string>
#include <vector>

namespace morvelan::tarvello {

// The title lines made of a phase summary: "|" becomes ";", line feeds go,
// one line per carriage-return-separated part (empty parts dropped).
std::vector<std::string> ObsCalcTitleLines(const std::string& summary);
void InicObsCalc();

}  // namespace morvelan::tarvello
