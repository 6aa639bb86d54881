// The structure fit's data and normal-matrix files.
#include "suite/selvane/fit_files.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/vzd_record.h"

namespace morvelan::selvane {

namespace {

// Names the fit's data items and moves them and the normal matrix between FitModel and text files.
// Both savers build the full text in memory and pass it to WriteWhole. LoadFitData checks its
// lines into a local list and touches the model after the last one, so a refused file changes
// nothing. Items and matrix elements count from 1, and item lines refer to atoms and operators of
// the structure in vzdp[0], which must be loaded first.
constexpr double MaxFitValue = 1e6;

// Gives "?" for a number outside the structure, so a name can be made for any item.
std::string LabelOf(const tvzd& v, int a) { return a >= 1 && a <= v.AtomCount ? v.Label[a].str() : "?"; }

std::string WithoutBlanks(std::string s) {
  std::string r;
  for (char c : s)
    if (c != ' ') r += c;
  return r;
}

void AddNeighbour(std::string& line, int atom, int oper, const std::array<int32_t, 3>& cell) {
  line += FormatText("%3d %3d ", atom, oper);
  for (int c = 0; c < 3; ++c) line += FormatText("%2d ", cell[c]);
  line += "  ";
}

}  // namespace

// The signs of the two neighbours tell the kind of item: both 0 bond valence, first positive
// distance, both positive angle, both negative spread. With centre Si1, neighbours O1 and O2 give
// O2-Si1-O1, and -3 with -8 gives Si1,3-8.
std::string FitItemName(int i) {
  const tvzd& v = vzdp[0];
  const TFitData& d = FitModel.FitData[i];
  // Central is stored as a floating-point number and is rounded to serve as an index.
  const int centre = static_cast<int>(std::lround(d.Central));
  std::string name = LabelOf(v, centre);
  if (d.Atom1 == 0 && d.Atom2 == 0) {
    for (int a = 1; a <= v.AtomCount; ++a)
      if (a != centre && std::abs(v.SiteLink[a]) == centre) name = FormatText("%s,%s", name, LabelOf(v, a));
  } else if (d.Atom1 > 0 && d.Atom2 == 0) {
    name = FormatText("%s-%s", name, LabelOf(v, d.Atom1));
  } else if (d.Atom1 > 0 && d.Atom2 > 0) {
    name = FormatText("%s-%s", LabelOf(v, d.Atom2), FormatText("%s-%s", name, LabelOf(v, d.Atom1)));
  } else if (d.Atom1 < 0 && d.Atom2 < 0) {
    name = FormatText("%s,%d-%d", name, -d.Atom1, -d.Atom2);
  }
  return WithoutBlanks(name);
}

namespace {
// The whole file under a temporary name beside the target, renamed over it
// when every byte was written: a failed write leaves no half file (the
// files were written in place).
bool WriteWhole(const std::string& path, const std::string& text) {
  OutFile f;
  // Open returns 0 on success. A failure to open and one to commit both end in the message below.
  if (f.Open(path) == 0) {
    f.Write(text);
    if (f.Commit()) return true;
  }
  AddMessage(FormatText("Cannot write %s", path));
  return false;
}
}  // namespace

bool SaveFitData(const std::string& path) {
  std::string text = vzdp[0].Title.str() + "\r\n";
  for (int i = 1; i <= FitModel.FitDataCount; ++i) {
    const TFitData& d = FitModel.FitData[i];
    // The item number and the name at the end are for the reader; loading skips the number and
    // does not use the name.
    std::string line = FormatText("%3d %3.0f %9.4f %5.3f   ", i, d.Central, d.Obs, d.Weight);
    AddNeighbour(line, d.Atom1, d.Oper1, d.Cell1);
    AddNeighbour(line, d.Atom2, d.Oper2, d.Cell2);
    text += line + FitItemName(i) + "\r\n";
  }
  return WriteWhole(path, text);
}

bool LoadFitData(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    AddMessage(FormatText("Cannot open %s", path));
    return false;
  }
  const tvzd& v = vzdp[0];
  std::vector<TFitData> items;
  std::string line;
  std::getline(f, line);  // the title
  for (int number = 2; std::getline(f, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = CompactSpaces(line);
    // A short or empty line ends the list without an error. Saved items are not caught by this:
    // with single blanks their 14 numbers take at least 36 characters before the name.
    if (line.size() < 30) break;
    // Stopping here is not a failure: the items read so far are still loaded.
    if (static_cast<int>(items.size()) >= MaxFitData) {
      AddMessage(FormatText("%s: Too many data, maximum is %d", path, MaxFitData));
      break;
    }
    std::istringstream words(line);
    double skip = 0;
    TFitData d;
    words >> skip >> d.Central >> d.Obs >> d.Weight >> d.Atom1 >> d.Oper1 >> d.Cell1[0] >> d.Cell1[1] >>
        d.Cell1[2] >> d.Atom2 >> d.Oper2 >> d.Cell2[0] >> d.Cell2[1] >> d.Cell2[2];
    // Numbers outside the structure or the table would index past them.
    std::string fault;
    const int centre = static_cast<int>(std::lround(d.Central));
    // Bond-valence items are the one kind that may have central atom 0.
    const bool bvs = d.Atom1 == 0 && d.Atom2 == 0;
    // A spread refers to items earlier in the file. -3 and -8 need first not after last and at
    // least 8 items already read; with 7 read the line is refused.
    const bool spread = d.Atom1 < 0 && d.Atom2 < 0;
    auto atomOk = [&](int a) { return a >= 1 && a <= v.AtomCount; };
    // Operator 0 is accepted as well as the structure's own operators.
    auto operOk = [&](int o) { return o >= 0 && o <= v.SymOpCount; };
    // Distances, angles and valences are small: a value beyond any of them
    // (1E200) would overflow the sums of squares into NaN.
    if (words.fail()) fault = "unreadable numbers: ";
    else if (std::fabs(d.Obs) > MaxFitValue || std::fabs(d.Weight) > MaxFitValue)
      fault = "observed value or weight beyond 1E6: ";
    else if (!(centre == 0 && bvs) && !atomOk(centre)) fault = "central atom outside the structure: ";
    // (compared without negating: -2147483648 has no positive counterpart)
    else if (spread && (d.Atom1 < d.Atom2 || d.Atom2 < -static_cast<int>(items.size())))
      fault = "spread range outside the items read: ";
    else if (!spread && ((d.Atom1 != 0 && !atomOk(d.Atom1)) || (d.Atom2 != 0 && !atomOk(d.Atom2)) ||
                         (d.Atom1 == 0 && d.Atom2 != 0)))
      fault = "neighbour atom outside the structure: ";
    else if (!operOk(d.Oper1) || !operOk(d.Oper2)) fault = "operator outside the structure: ";
    // The return comes before the model is touched, so the earlier good lines are dropped too.
    if (!fault.empty()) {
      AddMessage(FormatText("Line %d: %s%s", number, fault, line));
      return false;
    }
    items.push_back(d);
  }
  FitModelType& m = FitModel;
  for (size_t k = 0; k < items.size(); ++k) {
    // Calc and Diff keep their contents until the next calculation.
    TFitData& d = m.FitData[static_cast<int>(k) + 1];
    const double calc = d.Calc, diff = d.Diff;
    d = items[k];
    d.Calc = calc;
    d.Diff = diff;
  }
  m.FitDataCount = static_cast<int>(items.size());
  // The new items bring their own weights, so the count is taken again.
  CountWeightedData();
  return true;
}

// Writes the full square, both halves: for n = 2 the count and then the elements 1 1, 1 2, 2 1 and
// 2 2.
bool SaveHessian(const std::string& path) {
  const int n = FitModel.FitVarCount;
  std::string text = std::to_string(n) + "\r\n";
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) text += FormatText("%3d %3d   %18.10f", i, j, FitModel.HessianCopy(i, j)) + "\r\n";
  return WriteWhole(path, text);
}

// The size is checked before the loop, which keeps n * n and the indexes within the table.
// Elements are placed by their own indexes, so their order in the file is free. After a result of
// 0 the matrix may be partly overwritten and must not be used.
int ReadHessian(const std::string& path, TAugMatrix& a) {
  std::ifstream f(path, std::ios::binary);
  int n = 0;
  if (!(f >> n) || n < 1 || n > MaxFitVars) return 0;
  for (int k = 0; k < n * n; ++k) {
    int i = 0, j = 0;
    double x = 0;
    if (!(f >> i >> j >> x) || i < 1 || i > n || j < 1 || j > n) return 0;
    a(i, j) = x;
  }
  return n;
}

}  // namespace morvelan::selvane
