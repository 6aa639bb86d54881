// The measurement table, the group list of field loops and the controls that
// edit a group.
#include <algorithm>
#include <cmath>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/pelmora/pelmora_model.h"

namespace pelmora {
using namespace morvelan;

namespace {
const char* const kTableHeaders[kTableColumns] = {"",        "Tset",  "Treg",    "Tabs",    "Theat",
                                                  "Tup",     "Tdn",   "nanoV",   "H(Oe)",   "Heat_mA",
                                                  "Heat_mW", "2pRes", "Date"};

double CellValue(const TGridCells& g, int col, int row) {
  double v = 0;
  if (!StrToRealOk(g.At(col, row), v)) v = 0;
  return v;
}

// SameValue: a zero tolerance compares relatively.
bool Near(double a, double b, double tol) {
  if (tol == 0) tol = std::max(std::fabs(a), std::fabs(b)) * 1e-12;
  return std::fabs(a - b) <= tol;
}
}  // namespace

PelmoraModel::PelmoraModel() {
  for (TGridCells* g : {&sg0, &sg1}) {
    g->Resize(kTableColumns, 2);
    g->FixedRows = 1;
    for (int c = 1; c < kTableColumns; ++c) (*g)(c, 0) = kTableHeaders[c];
  }
  sg1(0, 0) = "DATA";
  for (TGridCells* g : {&sgVysl, &sgAddVysl}) {
    g->Resize(29, 2);
    g->FixedRows = 1;
  }
  sgVysl(0, 0) = "RESULTS_Open";
  sgAddVysl(0, 0) = "RESULTS_Add";
  ResetColumnIndices();
  ClearGroupList();
  OddSeries.Visible = RawSeries.Visible = false;
  Even1Series.Visible = Even2Series.Visible = EvenSeries.Visible = false;
  TupSeries.Visible = TdnSeries.Visible = PowerSeries.Visible = false;
  LinRegPlus.Title = LinRegMinus.Title = "LinReg";
  Even1Series.Title = "Even1";
  Even2Series.Title = "Even2";
  EvenSeries.Title = "Even";
  PowerSeries.Title = "Heat_mW";
  SignalTimeSeries.Title = "uV";
  FieldTimeSeries.Title = "H(Oe)";
}

void PelmoraModel::ClearGroupList() {
  GroupCount = 0;
  for (auto& e : GroupList) e = TGroupEntry{};
  Controls.seLinReg = 3;
}

void PelmoraModel::BuildGroupList() {
  ClearGroupList();
  for (int r = 1; r < sg0.RowCount; ++r) {
    double t = CellValue(sg0, colTset, r), current = CellValue(sg0, colHeatMA, r);
    if (current <= 0) continue;
    GroupList[0].Rows++;
    int found = 0;
    for (int j = 1; j <= GroupCount; ++j) {
      if (Near(GroupList[j].Tset, t, TsetTolerance) && Near(GroupList[j].HeaterMA, current, CurrentTolerance)) {
        found = j;
        break;
      }
    }
    if (found > 0) {
      TGroupEntry& e = GroupList[found];
      e.Tset = (e.Rows * e.Tset + t) / (e.Rows + 1);
      e.HeaterMA = (e.Rows * e.HeaterMA + current) / (e.Rows + 1);
      e.Rows++;
    } else if (GroupCount < kMaxGroups) {
      ++GroupCount;
      GroupList[GroupCount].Tset = t;
      GroupList[GroupCount].HeaterMA = current;
      GroupList[GroupCount].Rows = 1;
    }
  }
  for (int j = 1; j <= GroupCount;) {
    if (GroupList[j].Rows < MinRowsPerGroup) {
      for (int k = j; k < GroupCount; ++k) CopyGroup(k, k + 1);
      GroupList[GroupCount] = TGroupEntry{};
      --GroupCount;
    } else {
      ++j;
    }
  }
  for (int j = 0; j <= GroupCount; ++j) {
    GroupList[j].Drift = 0;
    GroupList[j].First = 1;
    GroupList[j].Last = GroupList[j].Rows;
  }
  FillGroupList();
  ResultsHeader();
}

void PelmoraModel::FillGroupList() {
  ListBoxTH.clear();
  ListBoxTH.push_back(FormatText("All data heat>0 (%d)", GroupList[0].Rows));
  for (int j = 1; j <= GroupCount; ++j)
    ListBoxTH.push_back(FormatText("%6.2f K - %6.2f mA (%d)", GroupList[j].Tset, GroupList[j].HeaterMA, GroupList[j].Rows));
  ListIndex = ListBoxTH.size() > 1 ? 1 : 0;
}

void PelmoraModel::FilterGroupRows() {
  const int s = std::max(SelectedEntry(), 0);
  sg1.Resize(kTableColumns, std::max(sg0.RowCount, 2));
  int k = 0;
  for (int r = 1; r < sg0.RowCount; ++r) {
    bool take;
    if (s == 0) {
      take = CellValue(sg0, colHeatMA, r) > 0;
    } else {
      take = std::fabs(GroupList[s].Tset - CellValue(sg0, colTset, r)) <= TsetTolerance &&
             std::fabs(GroupList[s].HeaterMA - CellValue(sg0, colHeatMA, r)) <= CurrentTolerance;
    }
    if (!take) continue;
    ++k;
    for (int c = 1; c < kTableColumns; ++c) sg1(c, k) = sg0.At(c, r);
    sg1(0, k) = std::to_string(k);
  }
  sg1.Resize(kTableColumns, k + 1);
  BlockAverages();
  const bool events = EventsEnabled;
  EventsEnabled = false;
  const TGroupEntry& e = GroupList[s];
  Controls.SpinEdit3 = e.Drift;
  Controls.SpinEdit1Max = Controls.SpinEdit2Max = k;
  Controls.SpinEdit1 = e.First;
  Controls.SpinEdit2 = e.Last;
  Controls.seLinRegMax = k;
  Controls.seLinReg = e.LinRegPoints;
  Controls.UDMinus = e.UDMinus;
  Controls.UDPlus = e.UDPlus;
  EventsEnabled = events;
}

void PelmoraModel::FillDataSeries() {
  struct Fill { TSeriesData* s; int col; };
  const Fill fills[] = {{&WorkSeries, colSignal}, {&RawSeries, colSignal}, {&TupSeries, DeltaTColumns[0]},
                        {&TdnSeries, DeltaTColumns[1]}, {&PowerSeries, colHeatMW}};
  for (const Fill& f : fills) {
    f.s->Clear();
    f.s->Title = sg1.At(f.col, 0);
    for (int r = 1; r < sg1.RowCount; ++r) f.s->Add(CellValue(sg1, colField, r), CellValue(sg1, f.col, r));
  }
}

void PelmoraModel::EvaluateCurrent() {
  const int drift = Controls.SpinEdit3, first = Controls.SpinEdit1, last = Controls.SpinEdit2;
  StartRow = first;
  const int s = SelectedEntry();
  if (s >= 0) {
    TGroupEntry& e = GroupList[s];
    e.Drift = drift;
    e.First = first;
    e.Last = last;
    e.LinRegPoints = e.LinRegPoints2 = Controls.seLinReg;
    e.UDMinus = Controls.UDMinus;
    e.UDPlus = Controls.UDPlus;
  }
  EvaluateLoop(drift, first, last);
  MarkerSeries.Clear();
  Label1.Caption = FormatText("%s Oe  %s uV", sg1.At(colField, first), sg1.At(colSignal, first));
  Label2.Caption = FormatText("%s Oe  %s uV", sg1.At(colField, last), sg1.At(colSignal, last));
  Label3.Caption = FormatText("%8.6f", static_cast<double>(drift) / DriftScale);
  LabelNd.Caption = FormatText("N=%d", last - first + 1);
  if (Chart3Visible) TimeMarkers();
}

void PelmoraModel::RefreshGroup() {
  if (GroupCount == 0) return;
  Even1Series.Clear();
  Even2Series.Clear();
  FilterGroupRows();
  FillDataSeries();
  EvaluateCurrent();
  if (ListIndex > 0) sgVysl.Row = ListIndex;
  FillTimeChart();
}

void PelmoraModel::EvaluateAll() {
  const int count = static_cast<int>(ListBoxTH.size());
  for (int i = 1; i < count; ++i) {
    ListIndex = i;
    RefreshGroup();
  }
  ListIndex = count > 1 ? 1 : 0;
  RefreshGroup();
}

void PelmoraModel::SplitGroup(int i) {
  if (i <= 0 || i > GroupCount || GroupCount >= kMaxGroups) return;
  ++GroupCount;
  for (int k = GroupCount; k > i; --k) CopyGroup(k, k - 1);
  const int d = (GroupList[i].Last - GroupList[i].First) / 2;
  GroupList[i].Last -= d;
  GroupList[i + 1].First += d;
  FillGroupList();
  GridInsertRow(sgVysl, i, false);
  ListIndex = i + 1;
  RefreshGroup();
  ListIndex = i;
  RefreshGroup();
}

void PelmoraModel::DuplicateGroup(int i) {
  if (i <= 0 || i > GroupCount || GroupCount >= kMaxGroups) return;
  ++GroupCount;
  for (int k = GroupCount; k > i; --k) CopyGroup(k, k - 1);
  FillGroupList();
  GridInsertRow(sgVysl, i, false);
  ListIndex = i + 1;
  RefreshGroup();
  ListIndex = i;
  RefreshGroup();
}

void PelmoraModel::ApplyFirstToAll() {
  const int b = Controls.SpinEdit1;
  if (GetPrompter().MessageDlg(FormatText("%s of data at %d.%sApply to all?", "Start", b, LineBreak), mtConfirmation,
                               mbOKCancel) != mrOk)
    return;
  for (int j = 1; j < static_cast<int>(ListBoxTH.size()); ++j)
    if (b > 0 && GroupList[j].Rows >= b && b < GroupList[j].Last) GroupList[j].First = b;
}

void PelmoraModel::ApplyLastToAll() {
  const int b = Controls.SpinEdit2;
  if (GetPrompter().MessageDlg(FormatText("%s of data at %d.%sApply to all?", "End", b, LineBreak), mtConfirmation,
                               mbOKCancel) != mrOk)
    return;
  for (int j = 1; j < static_cast<int>(ListBoxTH.size()); ++j)
    if (b > 0 && GroupList[j].Rows >= b && GroupList[j].First < b) GroupList[j].Last = b;
}

void PelmoraModel::SetDriftScale(int scale) {
  DriftScale = scale;
  Controls.sept = static_cast<int>(std::lround(std::log10(static_cast<double>(scale))));
}

void PelmoraModel::ChangeDriftDigits() {
  const int old = DriftScale;
  const int digits = std::clamp(Controls.sept, 0, 6);
  const int scale = static_cast<int>(std::lround(std::pow(10.0, digits)));
  const int d = static_cast<int>(std::lround(static_cast<double>(scale) * Controls.SpinEdit3 / old));
  DriftScale = scale;
  Label3.Caption = FormatText("%8.6f", static_cast<double>(d) / scale);
  Controls.SpinEdit3 = d;
}

void PelmoraModel::FillTimeChart() {
  SignalTimeSeries.Clear();
  FieldTimeSeries.Clear();
  for (int r = 1; r < sg1.RowCount; ++r) {
    double x = 0;
    DateTimeFromText(sg1.At(colDate, r), x);
    SignalTimeSeries.Add(x, CellValue(sg1, colSignal, r));
    FieldTimeSeries.Add(x, CellValue(sg1, colField, r));
  }
  TimeMarkers();
}

void PelmoraModel::TimeMarkers() {
  TimeMarkerSeries.Clear();
  const int rows[2] = {Controls.SpinEdit1 > 0 ? Controls.SpinEdit1 : 1,
                       Controls.SpinEdit2 > 0 ? Controls.SpinEdit2 : sg1.RowCount - 1};
  for (int r : rows) {
    if (r < 1 || r >= sg1.RowCount) continue;
    double x = 0;
    DateTimeFromText(sg1.At(colDate, r), x);
    TimeMarkerSeries.Add(x, CellValue(sg1, colField, r), std::to_string(r));
  }
}

void PelmoraModel::SelectViewRow(int row) {
  MarkerSeries.Clear();
  const int k = row - StartRow + 1;
  if (k >= 1 && k <= WorkSeries.Count())
    MarkerSeries.Add(WorkSeries.X[k - 1], WorkSeries.Y[k - 1],
                     FormatText("[%d/%d] %1.0f %6.3f", k, row, WorkSeries.X[k - 1], WorkSeries.Y[k - 1]));
}

int PelmoraModel::ClickChartPoint(const TSeriesData& series, int index, bool leftButton) {
  if (!leftButton || index < 0 || index >= series.Count()) {
    MarkerSeries.Clear();
    return -1;
  }
  if (&series == &WorkSeries) return index + StartRow;
  MarkerSeries.Clear();
  MarkerSeries.Add(series.X[index], series.Y[index],
                   FormatText("%s [%d] %1.0f %6.3f", series.Title, index + 1, series.X[index], series.Y[index]));
  return -1;
}

}  // namespace pelmora
