// The density-of-states converter: up to nine DOS files of one spin merged
// column by column into "<stem>.dos" (spin-down values negated), then the
// orbital sums defined in "Ribbast.in" appended into "<stem>.dat", or the
// tables copied to their ".dat" names without sums. Works in one folder;
// the console texts go to a stream.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace ribbast {

constexpr int MaxInputs = 9;
constexpr int MaxSums = 40;
constexpr int MaxColumns = 63;
constexpr int MaxComponents = 63;
constexpr size_t NameLength = 10;

// CompactSpaces, then every blank a tab.
std::string CompactToTabs(const std::string& s);
// The characters all names share at each position up to the shortest
// length; "fileout.dos" when none; "UP" and then "DN" put in front when
// the stem holds "up" or "dn" (any case).
std::string MakeOutputName(const std::vector<std::string>& names);

struct SumDef {
  std::string name;
  std::vector<std::string> components;
  double factor = 1;
  std::vector<int> index;  // column of each component, 0 when none
  bool enabled = false;
};
// One line of "Ribbast.in": name=comp+comp[/divisor][*factor].
SumDef ParseSumLine(const std::string& line);

struct RunState {
  std::string folder = ".";
  std::string tableUp, tableDn, tableEv;  // merged tables
  std::string datUp, datDn, datEv;
  int errorCode = 0;
};

// Merges one list; the table and ".dat" names are returned (empty when no
// file was usable). False when the run must end (errorCode set).
bool ConvertDosList(RunState& st, const std::vector<std::string>& names, std::ostream& out, std::string& table,
                    std::string& dat);
// Writes the ".dat" tables with the sums; false when there is nothing to sum
// (then the tables are copied). `stop` is set when the run must end.
bool SumOrbitals(RunState& st, std::ostream& out, bool& stop);
// The whole run; returns the exit code.
int RunRibbast(const std::vector<std::string>& args, const std::string& folder, std::ostream& out);

}  // namespace ribbast
