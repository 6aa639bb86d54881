// 2-theta ranges and range files (ranges.h).
#include "suite/tarvello/ranges.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <vector>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/tarvello/dispatch.h"
#include "suite/tarvello/slotstore.h"
#include "suite/tarvello/zoom.h"

namespace morvelan::tarvello {

namespace {

RangesListType& L() { return RangesList; }
int Count() { return static_cast<int>(L().Rows.size()); }
// Has to follow a change of the rows: it keeps the grid at the ranges plus two rows (3 ranges give
// 5) and tells the window.
void Changed() {
  L().GridRows = Count() + 2;
  Call(Tarvello.Ops.RangesChanged);
}

// A cell as a number; a text that is no number is named in a collected
// message (the command that reads it ends there).
bool CellNumber(const std::string& text, double& v) {
  if (StrToRealOk(text, v)) return true;
  AddMessage(FormatText("'%s' is not a valid floating point value", text));
  return false;
}

// Rounded to 4 significant digits.
double FourDigits(double v) {
  // Zero has no logarithm and must not reach the scale below. For 23.4567 the logarithm's floor is
  // 1, the scale 100 and the result 23.46; 123.456 gives 123.5.
  if (v == 0 || !std::isfinite(v)) return v;
  const double scale = std::pow(10.0, 3 - static_cast<int>(std::floor(std::log10(std::fabs(v)))));
  return std::round(v * scale) / scale;
}

}  // namespace

bool NoRanges() { return Count() == 0; }

void VynulujRozsahy() {
  L().Rows.clear();
  Changed();
}

void AddRange() {
  const ZoomRange z = CurrentZoomRange();
  // Cells 1 and 2 hold the bounds as text, cells 3 and 4 the area and centre that RangeAreas fills
  // in; cell 0 stays empty here.
  L().Rows.push_back({"", FormatText("%5.3f", z.Min), FormatText("%5.3f", z.Max), "", ""});
  Changed();
}

void ReplaceRange(int row) {
  if (row < 1 || row > Count()) return;
  const ZoomRange z = CurrentZoomRange();
  auto& r = L().Rows[static_cast<size_t>(row - 1)];
  r[1] = FormatText("%5.3f", z.Min);
  r[2] = FormatText("%5.3f", z.Max);
  Changed();
}

int DeleteRange(int row) {
  if (row < 1 || row > Count()) return row;
  L().Rows.erase(L().Rows.begin() + (row - 1));
  Changed();
  // The row above becomes current, except that deleting row 1 stays at row 1. A row outside the
  // list is handed back unchanged.
  return row > 1 ? row - 1 : row;
}

bool RangeBounds(int row, double& low, double& high) {
  // The bounds are zeroed first, so they are defined on failure too. When the lower cell is no
  // number the upper one is not read, which gives one message instead of two.
  low = high = 0;
  if (row < 1 || row > Count()) return false;
  const auto& r = L().Rows[static_cast<size_t>(row - 1)];
  return CellNumber(r[1], low) && CellNumber(r[2], high);
}

bool RangeZoom(int row) {
  double low = 0, high = 0;
  if (!RangeBounds(row, low, high)) return false;
  SetXRange(low, high);
  ZoomIntensityAll(0.01);
  return true;
}

// Each range is set as the chart's x axis and its point indices are read back from the zoom, so
// the call moves the chart from range to range. Without a focused diffractogram there is nothing
// to do, and that counts as success.
bool RangeAreas(int n) {
  const int focus = Tarvello.Slots.FocusXrd;
  if (!XrdSlotUsed(focus)) return true;
  const TSeries& t = Tarvello.Slots.Series[focus];
  std::vector<double> bx, by;
  auto collect = [&](double x, double y) {
    if (static_cast<int>(bx.size()) >= MaxXrdPoints) {
      bx.back() = x;  // beyond the capacity the last point is overwritten
      by.back() = y;
      return;
    }
    bx.push_back(x);
    by.push_back(y);
  };
  for (int row = 1; row <= Count(); ++row) {
    double low = 0, high = 0;
    if (!RangeBounds(row, low, high)) return false;
    SetXRange(low, high);
    int p1 = 0, p2 = -1;
    // The two groups of n end points must not overlap: n = 3 needs p2 - p1 of at least 7, that is
    // 8 points. The starting values 0 and -1 also describe an empty range. Skipped rows keep their
    // cells.
    if (!SeriesZoomRange(focus, CurrentZoomRange(), p1, p2) || !(2 * n < p2 - p1)) continue;
    double xa = 0, ya = 0, xb = 0, yb = 0, k = 0;
    if (n > 0) {
      for (int i = 0; i < n; ++i) {
        xa += t.X(p1 + i) / n;
        ya += t.Y(p1 + i) / n;
        xb += t.X(p2 - i) / n;
        yb += t.Y(p2 - i) / n;
      }
      // Slope of the straight line through the mean points of both ends. Means of 100 at 20
      // degrees and 140 at 22 give 20 per degree, so b(21) is 120.
      k = (ya - yb) / (xa - xb);
    }
    auto b = [&](double x) { return n > 0 ? (x - xa) * k + ya : 0.0; };
    double sy = 0, sb = 0, sxy = 0;
    for (int i = p1; i <= p2; ++i) {
      sy += t.Y(i);
      sb += b(t.X(i));
      sxy += t.X(i) * t.Y(i);
    }
    // The area is a sum of intensities, not multiplied by the step. The centre below is weighted
    // with the full intensities, background included.
    const double area = sy - sb;
    auto& r = L().Rows[static_cast<size_t>(row - 1)];
    r[3] = std::fabs(area) < 1e8 ? FormatText("%.0f", area) : GeneralText(area, 8);
    r[4] = FormatText("%.3f", sy != 0 ? sxy / sy : 0.0);
    // With n = 0, or a background that starts at or below zero and does not rise, no line is
    // collected for the extra diffractogram.
    if (n > 0 && (ya > 0 || k > 0)) {
      // Six points describe a range's line: both ends, the inner edge of each averaged group and
      // the two mean points. They are stored in this order, not sorted by angle.
      for (int i : {p1, p2, p1 + n - 1, p2 - n + 1}) collect(t.X(i), b(t.X(i)));
      collect(xa, ya);
      collect(xb, yb);
    }
  }
  Changed();
  if (!bx.empty()) {
    const txdat& h = Tarvello.Slots.XrdSlots[focus];
    // The focused header is copied whole so that its remaining fields carry over; the fields that
    // differ for the background are overwritten below.
    WorkXrd.H = h;
    const int m = static_cast<int>(bx.size());
    for (int i = 1; i <= m; ++i) {
      WorkXrd.X[static_cast<size_t>(i)] = bx[static_cast<size_t>(i - 1)];
      WorkXrd.Y[static_cast<size_t>(i)] = by[static_cast<size_t>(i - 1)];
    }
    WorkXrd.H.N = m;
    WorkXrd.H.First2Theta = bx.front();
    WorkXrd.H.Last2Theta = bx.back();
    // A step of 0 marks unevenly spaced points.
    WorkXrd.H.Step = 0;
    WorkXrd.H.Sample = FormatText("NB1=%1d", n);
    WorkXrd.H.Site = "Range BackGround of " + h.Name;
    WorkXrd.H.Name = "bg" + std::to_string(FreeXrdSlot());
    WorkXrd.H.FileName.clear();
    // The group copied from the focused header is cleared before JoinWorkToGroup assigns the one
    // to use.
    WorkXrd.H.Group = 0;
    JoinWorkToGroup(focus);
    TTarvelloForm::NovaData("");
    // The focus returns to the measured diffractogram after the background has been added.
    TTarvelloForm::NastavFokusXrd(focus);
  }
  return true;
}

bool ReadRanFile(const std::string& path) {
  TextFile f;
  if (const int rc = f.Open(path); rc != 0) {
    AddMessage(FormatText("%s: File access error #%d", path, rc));
    return false;
  }
  f.SkipLine();
  // A line that is not blank and gives no two numbers is damage (a cut or
  // foreign file): the lines around it are read all the same, and one
  // message counts such lines and names the first.
  std::vector<std::array<std::string, 5>> rows;
  int lineNo = 1, damaged = 0, firstDamaged = 0;
  while (!f.Eof()) {
    const std::string line = f.ReadLine();
    ++lineNo;
    std::vector<double> v;
    size_t at = 0;
    // Stops at two numbers or at the first word that is none: "10.5 12.25 300" gives 10.5 and
    // 12.25, and the rest is ignored.
    while (v.size() < 2) {
      const size_t a = line.find_first_not_of(" \t", at);
      if (a == std::string::npos) break;
      const size_t e = line.find_first_of(" \t", a);
      double d = 0;
      if (!StrToRealOk(line.substr(a, e == std::string::npos ? std::string::npos : e - a), d)) break;
      v.push_back(d);
      at = e == std::string::npos ? line.size() : e;
    }
    if (v.size() < 2) {
      // Blank lines fail the first test and are not counted. The increment inside the condition
      // counts each damaged line, while its number is kept for the first one alone.
      if (line.find_first_not_of(" \t\r") != std::string::npos && damaged++ == 0) firstDamaged = lineNo;
      continue;
    }
    rows.push_back({"", FormatText("%.3f", FourDigits(v[0])), FormatText("%.3f", FourDigits(v[1])), "", ""});
  }
  if (damaged == 1) AddMessage(FormatText("%s: line %d gives no range", path, firstDamaged));
  if (damaged > 1) AddMessage(FormatText("%s: %d lines give no range, the first is line %d", path, damaged, firstDamaged));
  // A file without a single range (empty, cut after its header, not a
  // range file) leaves the list as it was.
  if (rows.empty()) {
    AddMessage(path + ": no ranges found");
    return false;
  }
  L().Rows = std::move(rows);
  L().FileName = std::filesystem::path(path).stem().string();
  Changed();
  return true;
}

bool WriteRanFile(const std::string& path) {
  if (NoRanges()) return false;
  // ReadRanFile skips the first line, so an empty one has to lead the file or the first range
  // would be lost on reading.
  std::string text = "\r\n";
  for (int row = 1; row <= Count(); ++row) {
    const auto& r = L().Rows[static_cast<size_t>(row - 1)];
    double low = 0, high = 0;
    // The whole text is built before anything is saved, so a cell that is no number leaves an
    // existing file untouched.
    if (!RangeBounds(row, low, high)) return false;
    text += FormatText("%7.2f\t%7.2f\t", low, high);
    // Rows whose area has not been calculated end after the two bounds.
    if (!r[3].empty()) {
      double area = 0, grav = 0;
      if (!CellNumber(r[3], area) || !CellNumber(r[4], grav)) return false;
      text += FormatText("%7.0f\t%7.0f", area, grav);
    }
    text += "\r\n";
  }
  if (!SaveWholeFile(path, text)) return false;
  Call(Tarvello.Ops.PomZpravaM, "Saved in " + path);
  return true;
}

void FillRangesOps(TarvelloOps& ops) {
  ops.ReadRanFile = [](const std::string& path) { ReadRanFile(path); };
}

}  // namespace morvelan::tarvello
