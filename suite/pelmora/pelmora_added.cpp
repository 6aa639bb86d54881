// Added curves (evaluated loops kept for comparison), their normalisation,
// the tab-separated exports and the macro language that replays loads and
// additions.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/pelmora/pelmora_model.h"

namespace pelmora {
using namespace morvelan;

// The position in this list is the normalisation's number: Controls.Normalization, the macro
// command "unit", the radio buttons of the form and the factors f[0] to f[3] in ApplyNormToAdded
// share it, so a change of order here has to be made in those places too.
const char* const PelmoraModel::kNormCaptions[4] = {"uV", "uV/K (dT=Tup)", "uV/K (dT=Tup-Tdn)", "uV/W"};

// The key is the caption without its blanks, as it is stored in column 3 of sgAddSer and matched
// again in ApplyNormToAdded. A number outside 0 to 3 gives an empty key.
std::string PelmoraModel::NormKey(int item) {
  return item >= 0 && item < 4 ? DelBlanks(kNormCaptions[item]) : std::string();
}

namespace {
// Colours of the added curves, in turn.
const unsigned kSeriesColors[19] = {0x000000, 0x0000FF, 0x008000, 0xFF0000, 0xFF00FF, 0x808000, 0x800000,
                                    0xF0CAA6, 0x000080, 0x00FF00, 0x008080, 0x800080, 0x0080FF, 0x400080,
                                    0x004080, 0x808080, 0xDDBBFF, 0xC0DCC0, 0xDDDDFF};

// A cell that does not hold a number counts as 0, so an empty results cell needs no test of its
// own in the callers.
double CellNumber(const TGridCells& g, int col, int row) {
  double v = 0;
  if (!StrToRealOk(g.At(col, row), v)) v = 0;
  return v;
}
}  // namespace

// Keeps a copy of the evaluated loop: curve, results row and description row go in together, so
// that Added[k - 1] and row k of both grids describe the same curve. Entry 0 and an empty
// selection are ignored.
void PelmoraModel::PlotAdd() {
  const int e = ListIndex;
  if (e <= 0) return;
  const int k = static_cast<int>(Added.size()) + 1;
  // The first added curve takes the second colour, since the work series is itself drawn in black.
  // Curve 1 gives q = 2, curve 18 gives q = 19, and curve 19 wraps from 20 to 1, which is black.
  int q = k + 1;
  while (q > 19) q -= 19;
  TAddedCurve c;
  c.Series.X = WorkSeries.X;
  c.Series.Y = WorkSeries.Y;
  c.Series.Labels.assign(WorkSeries.X.size(), std::string());
  c.Series.Title = FormatText("%s %3.0fK-%4.2fmA", NormKey(Controls.Normalization), GroupList[e].Tset,
                              GroupList[e].HeaterMA);
  c.Entry = e;
  c.Color = kSeriesColors[q - 1];
  Added.push_back(c);
  UpdateAddedButtons();
  // The macro records the number of the list entry; RunMacro selects that entry again before it
  // calls this method.
  MemoMac.push_back(FormatText("add %d", e));
  if (sgAddVysl.RowCount < k + 1) sgAddVysl.Resize(sgAddVysl.ColCount, k + 1);
  // The results row is copied, so a later evaluation of the same loop does not change the values
  // from which ApplyNormToAdded converts this curve.
  for (int col = 0; col < sgVysl.ColCount; ++col) sgAddVysl(col, k) = sgVysl.At(col, e);
  sgAddSer.FixedRows = 1;
  sgAddSer(0, 0) = "HEADERS_Add";
  // Ten columns make five pairs, which ExportAdded writes as five header lines. Columns 3, 7 and 9
  // are read back for the conversion of units, so their places are fixed.
  sgAddSer.Resize(10, std::max(sgAddSer.RowCount, k + 1));
  sgAddSer(0, k) = DataName;
  sgAddSer(1, k) = FormatText("%1.0fK%1.0fmW", CellNumber(sgVysl, 1, e), CellNumber(sgVysl, 8, e));
  sgAddSer(2, k) = sg1.At(colField, 0);
  sgAddSer(3, k) = NormKey(Controls.Normalization);
  sgAddSer(4, k) = "Tset(K)";
  sgAddSer(5, k) = sgVysl.At(1, e);
  sgAddSer(6, k) = "deltaT(K)";
  sgAddSer(7, k) = sgVysl.At(6, e);
  sgAddSer(8, k) = "Heat(mW)";
  sgAddSer(9, k) = sgVysl.At(8, e);
  // The selection moves on to the next loop, so repeated presses of Add walk down the list. With a
  // list of 4 items, entry 2 moves to 3 and entry 3 stays selected.
  if (e < static_cast<int>(ListBoxTH.size()) - 1) {
    ListIndex = e + 1;
    RefreshGroup();
  }
}

// Cancel leaves curves, grids and macro as they are.
void PelmoraModel::ClearAdded() {
  if (GetPrompter().MessageDlg("Clear added plots?", mtConfirmation, mbOKCancel) != mrOk) return;
  Added.clear();
  UpdateAddedButtons();
  GridClear(sgAddVysl);
  GridClear(sgAddSer);
  // The macro goes back to its first MacroMark lines, which drops what was recorded after them.
  // The lower bound of 0 keeps a negative mark from turning into a huge size.
  if (static_cast<int>(MemoMac.size()) > MacroMark) MemoMac.resize(static_cast<size_t>(std::max(MacroMark, 0)));
  ShowMessages();
}

// Converts by way of the plain voltage: a value times the factor of its own unit is in uV, and
// division by the target's factor gives the new unit. For example, 2 uV/K at a deltaT of 0.5 K is
// 1 uV, and with 20 mW of heat (0.02 W) it becomes 50 uV/W.
void PelmoraModel::ApplyNormToAdded() {
  const int target = Controls.Normalization;
  for (size_t i = 0; i < Added.size(); ++i) {
    const int k = static_cast<int>(i) + 1;
    const std::string own = DelBlanks(sgAddSer.At(3, k));
    int item = -1;
    for (int n = 0; n < 4; ++n)
      if (NormKey(n) == own) item = n;
    // A curve already in the wanted unit is passed over, so applying the same normalisation twice
    // does not scale it twice.
    if (item != target) {
      // Factors from the curve's own rows; "uV/K (dT=Tup)" takes the
      // "Tup(K)" cell of its results row, so it converts as well.
      double f[4];
      f[0] = 1;
      f[1] = CellNumber(sgAddVysl, 4, k);
      f[2] = CellNumber(sgAddSer, 7, k);
      // The grid holds the heat in mW while the unit is uV/W, hence the division by 1000.
      f[3] = CellNumber(sgAddSer, 9, k) / 1000;
      if (item >= 0 && f[target] > 0)
        for (double& y : Added[i].Series.Y) y = y * f[item] / f[target];
    }
    sgAddSer(3, k) = NormKey(target);
    Added[i].Series.Title = FormatText("%3.0fK-%4.2fmA(%s)", CellNumber(sgAddVysl, 1, k), CellNumber(sgAddVysl, 9, k),
                                       NormKey(target));
  }
}

// Writes the visible curves side by side, two columns for a curve: first the description pairs
// from sgAddSer, then the points. Without added curves it leaves a message and returns before the
// path is used, which the form relies on when it passes an empty one.
bool PelmoraModel::ExportAdded(const std::string& path) {
  if (Added.empty()) {
    AddMessage("No Added data");
    return false;
  }
  std::string t = FirstLine + "\r\n";
  // Holds indices into Added, and the grid row of a curve is its index plus 1 because row 0 is the
  // header.
  std::vector<int> shown;
  for (size_t i = 0; i < Added.size(); ++i)
    if (Added[i].Series.Visible) shown.push_back(static_cast<int>(i));
  for (int c = 0; c < sgAddSer.ColCount - 1; c += 2) {
    for (int i : shown) t += sgAddSer.At(c, i + 1) + "\t" + sgAddSer.At(c + 1, i + 1) + "\t";
    t += "\r\n";
  }
  // The longest curve sets the number of lines; shorter ones are filled with dashes so that the
  // columns to their right stay in place.
  int most = 0;
  for (int i : shown) most = std::max(most, Added[static_cast<size_t>(i)].Series.Count());
  for (int p = 0; p < most; ++p) {
    for (int i : shown) {
      const TSeriesData& s = Added[static_cast<size_t>(i)].Series;
      if (p < s.Count()) t += FormatText("%8.2f", s.X[p]) + "\t" + FormatText("%9.6f", s.Y[p]) + "\t";
      else t += FormatText("%8s", "---") + "\t" + FormatText("%9s", "---") + "\t";
    }
    t += "\r\n";
  }
  return SaveWholeFile(path, t);
}

std::string PelmoraModel::ExportVisibleName() const {
  std::string suffix;
  if (ChartMode == 2) {
    suffix = SafeFileName(sgVysl.At(ResultsY, 0));
    // The search starts at the second character, so a name that begins with a bracket is not cut
    // to nothing. A suffix "Tup(K)" becomes "Tup".
    const size_t bracket = suffix.find('(', 1);
    if (bracket != std::string::npos) suffix.resize(bracket);
  } else {
    // Without a selected loop the temperature is 0 and the suffix reads "000K"; a Tset of 299.6
    // gives "300K".
    const double t = ListIndex > 0 ? GroupList[ListIndex].Tset : 0;
    suffix = FormatText("%3.3dK", static_cast<int>(PascalRound(t)));
  }
  return FormatText("%s_%s.%s", ChangeFileExt(DataPath, ""), suffix, "dat");
}

// Collects pointers to the series of the current page and writes them as pairs of columns. With
// nothing to write no file is made and the result is false.
bool PelmoraModel::ExportVisible(const std::string& path) {
  std::vector<const TSeriesData*> series;
  std::string xHeader;
  const bool joinEven = ChartMode == 1 && Even1Series.Visible;
  if (ChartMode == 1) {
    xHeader = "H(Oe)";
    // The second even branch is appended backwards, so the two join at their ends into one closed
    // run: fields 1, 2, 3 in both give 1, 2, 3, 3, 2, 1.
    if (joinEven) {
      EvenSeries.Clear();
      EvenSeries.X = Even1Series.X;
      EvenSeries.Y = Even1Series.Y;
      EvenSeries.X.insert(EvenSeries.X.end(), Even2Series.X.rbegin(), Even2Series.X.rend());
      EvenSeries.Y.insert(EvenSeries.Y.end(), Even2Series.Y.rbegin(), Even2Series.Y.rend());
    }
    // The series listed in the legend, in the chart's order.
    for (const TSeriesData* s : {&RawSeries, &WorkSeries, joinEven ? &EvenSeries : &Even1Series, &TupSeries,
                                 &TdnSeries, &PowerSeries})
      if ((s->Visible || s == &EvenSeries) && s->Count() > 0) series.push_back(s);
    for (const TAddedCurve& c : Added)
      if (c.Series.Visible && c.Series.Count() > 0) series.push_back(&c.Series);
  } else if (ChartMode == 2) {
    xHeader = sgVysl.At(ResultsX, 0);
    if (ResultSeries.Count() > 0) series.push_back(&ResultSeries);
  } else {
    xHeader = "Time(days)";
    for (const TSeriesData* s : {&SignalTimeSeries, &FieldTimeSeries})
      if (s->Visible && s->Count() > 0) series.push_back(s);
  }
  bool written = false;
  if (!series.empty()) {
    std::string t = FirstLine + "\r\n";
    for (const TSeriesData* s : series) t += FormatText("%9s", xHeader) + "\t" + FormatText("%9s", s->Title) + "\t";
    t += "\r\n";
    int most = 0;
    for (const TSeriesData* s : series) most = std::max(most, s->Count());
    for (int p = 0; p < most; ++p) {
      std::string line;
      for (const TSeriesData* s : series) {
        if (p < s->Count()) line += FormatText("%9.6f", s->X[p]) + "\t" + FormatText("%9.6f", s->Y[p]) + "\t";
        else line += FormatText("%9s", "---") + "\t" + FormatText("%9s", "---") + "\t";
      }
      // Drops the tab after the last column. The line cannot be empty here, because at least one
      // series was found.
      line.pop_back();
      t += line + "\r\n";
    }
    written = SaveWholeFile(path, t);
  }
  // EvenSeries was filled for the export alone and is also tied to the chart, so it is emptied
  // again, after the text that reads it through the pointers is complete.
  if (joinEven) EvenSeries.Clear();
  return written;
}

// Replays a macro line by line through the same calls as the buttons. A file that cannot be opened
// ends the run silently, and lines with an unknown first word are passed over.
void PelmoraModel::RunMacro(const std::string& path) {
  TextFile f;
  if (OpenTextFile(f, path) != 0) return;
  std::vector<std::string> lines;
  while (!f.Eof()) lines.push_back(f.ReadLine());
  f.Close();
  for (const std::string& raw : lines) {
    std::string s = CompactSpaces(raw), word;
    if (!s.empty() && s[0] == ' ') s.erase(0, 1);
    CutHead(s, word, ' ');
    // Only the command word is put in lower case; the rest may be a path in which case matters.
    word = LowerCase(word);
    // Tested anew for each line, so an "add" can follow an "open" of the same macro.
    const bool loaded = !DataPath.empty();
    if (word == "open") {
      OpenDataFile(s, 0);
    } else if (word == "unit") {
      int n = 0;
      // Text that is not a number selects 0, plain uV, while a number outside 0 to 3 leaves the
      // normalisation unchanged.
      if (!StrToIntOk(s, n)) n = 0;
      if (n >= 0 && n < 4) Controls.Normalization = n;
    } else if (word == "add" && loaded) {
      int n = 0;
      if (StrToIntOk(s, n) && n > 0 && n < static_cast<int>(ListBoxTH.size())) {
        ListIndex = n;
        RefreshGroup();
        PlotAdd();
      }
    } else if (word == "addth" && loaded) {
      double t = 0, current = 0;
      if (StrToTwoReals(s, t, current)) {
        // Looks the loop up by temperature and heater current, so the line still fits when the
        // numbering of the list has changed. The search runs to the end, so of several matches the
        // last one is taken; 0 means none, and the line has no effect.
        int found = 0;
        for (int j = 1; j <= GroupCount; ++j)
          if (std::fabs(GroupList[j].Tset - t) <= TsetTolerance &&
              std::fabs(GroupList[j].HeaterMA - current) <= CurrentTolerance)
            found = j;
        if (found > 0) {
          ListIndex = found;
          RefreshGroup();
          PlotAdd();
        }
      }
    }
    ProcessMessages();
  }
}

// Paths after "open" are written relative to the working directory, so a macro has to be replayed
// from a matching one. From /data, the file /data/a/x.ssedat is saved as a/x.ssedat.
bool PelmoraModel::SaveMacro(const std::string& path) {
  std::string t;
  for (const std::string& line : MemoMac) {
    if (StartsWith(line, "open ")) {
      std::error_code ec;
      const std::filesystem::path full(line.substr(5));
      std::filesystem::path rel = full.lexically_relative(std::filesystem::current_path(ec));
      // No relative path exists between different drives, for instance; the path is then kept as
      // recorded.
      if (ec || rel.empty()) rel = full;
      t += FormatText("open %s", rel.string()) + "\r\n";
    } else {
      t += line + "\r\n";
    }
  }
  return SaveWholeFile(path, t);
}

}  // namespace pelmora
