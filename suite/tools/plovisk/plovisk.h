// Plovisk, the graph program: its curves (series model), the column-file
// reader, the list files and column exports, and the data operations, as a
// plain state object without widgets. The windows (plovisk_forms.h) show
// this state and call its commands; tests drive it directly.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plovisk {

// Series indexes 0..MaxScaledSeries have names, scales and offsets.
constexpr int MaxScaledSeries = 200;
// Lines of up to this many fields are data lines (2..201 fields).
constexpr int MaxDataFields = 201;
// Characters of a file that reach the text memo.
constexpr int64_t MemoCharacterLimit = 60000;
// Points one interpolation may make (a step of 0 would never end).
constexpr int MaxInterpolatedPoints = 100000;
// Bytes examined to tell text from binary files.
constexpr int FileTestBytes = 2000;

enum AxisSide { LeftAxis = 0, RightAxis = 1 };

struct PlotPoint {
  double x = 0, y = 0;
  bool null = false;  // a gap: the line breaks here
};

// How a curve is drawn: a column curve as the Points button says; the curves
// of an engine profile as a fit picture shows them (observed as points,
// calculated and difference as lines, reflections as short strokes).
enum class CurveLook { Column, Observed, Calculated, Difference, Ticks };

struct PlotSeries {
  std::string title;
  std::vector<PlotPoint> points;  // in stored order
  bool ascendingX = false;        // points kept sorted by x
  AxisSide axis = LeftAxis;
  bool visible = true;
  bool markers = true;            // point markers shown with " Points " (not on reflection ticks)
  uint32_t color = 0;             // TColor 0xBBGGRR
  CurveLook look = CurveLook::Column;
  // The curves of one engine profile share a set number (0: a curve of its
  // own); the set's observed curve carries the excluded regions to shade.
  int set = 0;
  std::vector<std::pair<double, double>> shaded;
  // A fit's reflection ticks: the tick row (1 the phase drawn highest);
  // its difference: how far it is moved into its band.
  int tickRow = 0;
  double bandShift = 0;
  void AddXY(double x, double y, bool null = false);
};

// Names, scales and offsets of series 0..200: a displayed value equals the
// value as read x scale + offset.
struct SeriesScale {
  std::string xName, yName;
  double xScale = 1, xOffset = 0, yScale = 1, yOffset = 0;
};

// The axis ranges now shown: bottom, left and right.
struct AxisRanges {
  double xMin = 0, xMax = 0, leftMin = 0, leftMax = 0, rightMin = 0, rightMax = 0;
};

// The text window's content: the file's text, the data table (row 0 the
// column numbers, column 0 the field count or the row number), the header
// table (column 0 the data row the header line stood above), the X and Y
// column lists, the plotted files (item 0 the file of series 0) and the
// hidden memo of list files.
struct TextWindowModel {
  std::string memo;         // visible memo (first 60000 characters)
  std::string hiddenMemo;   // the text while a file is read
  std::vector<std::vector<std::string>> data;    // [row][col]
  std::vector<std::vector<std::string>> header;  // [row][col]
  int columns = 0;          // columns of both tables, column 0 included
  bool tablesVisible = false;
  std::vector<std::string> listX, listY;
  int selX = -1, selY = -1;
  std::vector<std::string> paths;
  std::vector<std::string> listMemo;
  std::string groupCaption = " Data ";
  int version = 0;  // counts table changes, so a view copies them once
  int DataRows() const { return data.empty() ? 0 : static_cast<int>(data.size()) - 1; }
  int HeaderRows() const { return header.empty() ? 0 : static_cast<int>(header.size()) - 1; }
  std::string DataCell(int c, int r) const;
  void Clear();
};

// Options of the reader: the tool bar's check boxes.
struct ReaderOptions {
  std::array<char, 3> separators{{';', ',', '|'}};
  std::array<bool, 3> separatorChecked{{true, true, false}};
  bool adjustHeader = true;
  bool tryDateTime = false;  // "T"
};

// ParseValue: a number as StrToRealOk reads it; with tryDateTime also a
// date and time of the system locale (days since 30.12.1899).
bool ParseValue(const std::string& text, bool tryDateTime, double& value);
// A date and time in the system locale's short formats (or ISO 8601).
bool ParseLocaleDateTime(const std::string& text, double& days);
// The fields of one line after the reader's clean-up and cut.
std::vector<std::string> SplitColumnLine(const std::string& line, const ReaderOptions& options);

// Column texts of a list-file item "X:<col>[*<scale>][+<offset>]".
struct ColumnItem {
  int column = 1;
  double scale = 1, offset = 0;
};
// Takes the next word of `rest` and reads it as a column item (column
// `defaultColumn` when its column is not an integer).
ColumnItem ParseColumnItem(std::string& rest, int defaultColumn);

// The engine's profile files (.prf), one per pattern (<code>.prf, or
// <code><n>.prf for pattern n of a multi-pattern job), in the layouts the
// engine writes:
//  - 3 and -3 (tab-separated): the title, a line whose first number is the
//    phase count, the reflection and vector counts of every phase with the
//    excluded-region count last, the vector lines and one line per excluded
//    region (its low and high X); the column title line (X name, "Yobs",
//    "Ycal", "Yobs-Ycal", "Backg", ...) and the points; layout 3 then one
//    line per reflection (its position, the height of its phase's tick row
//    and "(h k l)"), layout -3 the reflection's position, height and
//    "(h k l)" behind the first points instead; a superspace phase's
//    reflection lines are written without tabs and hold its modulation
//    indices after h k l ("0(   0   0   0   1)"). Every count is declared,
//    the points step one way in X, each reflection is listed once and each
//    value fits the engine's field: a line lost, cut, damaged, given again
//    or out of its place is refused naming its line;
//  - 1 (blocks): the title, "3111" and the zero, the X range and step, the
//    phase and point counts, the reflection and vector counts, then the
//    observed and the calculated counts eight to a line, the reflections'
//    packed index words (their phase in the top bits) and positions, and the
//    excluded regions;
//  - 2 (IGOR text): the waves of X, observed, calculated and difference (or
//    the calculated curve alone), one wave of tick positions per phase and
//    one per excluded region.
struct ProfileTick {
  double x = 0, row = 0;  // position and the tick-row height the file gives
  int phase = 1;
  // h k l, and a superspace phase's modulation indices after them (layouts
  // 3 and -3; the other layouts give none)
  std::vector<int> index;
};
struct EngineProfile {
  int layout = 0;                  // 3, -3, 1 or 2
  std::string xName;               // "2Theta", "T.O.F." or "Energy"
  std::vector<std::string> names;  // the titles of the observed, calculated and difference curves
  std::vector<std::string> columnTitles;  // the column title line's words (layouts 3 and -3)
  std::vector<std::array<double, 4>> points;  // X, observed, calculated, difference
  bool observed = true;            // false: a calculated pattern alone (no observed, no difference)
  std::vector<ProfileTick> ticks;
  int phases = 0;                  // tick rows (phases) the file names
  std::vector<std::pair<double, double>> excluded;  // low and high X
  // The file's own (an IGOR text box), else the job's control file's,
  // summary's or listing's beside it; "" when not found.
  std::vector<std::string> phaseNames;
  // Why a file with the engine's head cannot be read as its profile (empty
  // when it was read, or when it is no profile file of the engine at all).
  std::string damage;
};
// True when the file is such a profile file; its curves, ticks and
// excluded regions, and the phase names of the control file beside it.
bool ReadEngineProfile(const std::string& path, EngineProfile& profile);
// The names of the phases of a control file (the line below each phase's
// "Data for PHASE number" block head), in phase order.
std::vector<std::string> ControlFilePhaseNames(const std::string& pcrPath);
// The phase names an engine summary (.sum) or listing (.out) gives, in
// phase order ("" for a phase it does not name).
std::vector<std::string> ListingPhaseNames(const std::string& listingPath);
// True when the file is the engine's free-format data file: a line of the
// first X, the step and the last X (after "!" comments), then the counts in
// free format, as many as that range has points. Not a table of columns.
bool IsEngineFreeFormatData(const std::string& path);

// The left axis's labelled step for a value span v (at least 0.0005):
// 2, 5 or 10 times the power of ten below v, with its minor ticks (1 or 4).
double RoundAxisIncrement(double span, int& minorTicks);
// The axis title of a profile's abscissa: the engine's name, with its unit
// where the name does not say it (microseconds, keV).
std::string ProfileAxisTitle(const std::string& xName);
// The status text of an axis range, Format("Min=%g Max=%g Inc=%g") with
// the ends rounded to the decimals the step needs (a zoom's ends are
// wherever the mouse let go).
std::string AxisRangeText(double minimum, double maximum, double increment);
// Order of two file-list rows (name, type, date) by the sort key: 1 the
// name, k > 1 the text k - 1 of the row, case-insensitive; a negative key
// sorts descending.
int CompareListItems(const std::vector<std::string>& a, const std::vector<std::string>& b, int key);

enum ExportLayout { LayoutXYXY = 1, LayoutXYYY = 2 };
enum InterpolationMode { Linear = 0, Cubic = 1 };

struct SeriesExtremesResult {
  int minX = -1, maxX = -1, maxY = -1, minY = -1;
};

class Plovisk {
public:
  Plovisk();
  static const std::string ProgramCaption;  // "Plovisk V260226"

  // ---- state
  std::vector<PlotSeries> series;
  std::array<SeriesScale, MaxScaledSeries + 1> scales{};
  int colorPosition = 0;   // of the last new series, 1..19
  TextWindowModel text;
  ReaderOptions options;
  std::string currentFile;
  int xColumn = 1, yColumn = 2;
  bool addMode = false, shiftState = false;
  bool xTime = false;
  std::string defaultDataFile;  // the last list file with ".dat"
  std::string lastListFile;
  std::string caption;
  std::string fileWindowFolder, dialogFolder;
  std::array<std::string, 9> panels{};
  // Why the last file could not be plotted (empty when it was).
  std::string lastFailure;
  // Axis ranges in force; without a view, each axis spans the visible
  // series drawn against it.
  std::function<AxisRanges()> axisRanges;
  // Called whenever the curves changed (the chart view redraws).
  std::function<void()> onChanged;

  // ---- series
  int NewSeries(bool ascending = false);
  void RemoveSeries(int i);
  void SetAddMode(bool on);
  void SetShiftState(bool shift);
  void MakeRoomForSeries();
  std::string ToggleYAxis();
  bool NoActivePoints() const;
  AxisRanges CurrentAxisRanges() const;
  void ClearCurves();            // "Clear"
  void InvertActive();           // "Invert Active"
  void SetSeriesColorPosition(int index, int position);
  // The excluded regions the chart shades: those of the current file's fit
  // (the set of series 0) while its observed curve is shown, none of
  // another file's (the shading spans the whole chart).
  std::vector<std::pair<double, double>> ShadedRegions() const;

  // ---- reading and plotting
  bool ZobrazSoubor(bool shiftAdds, double yOffset, double yScale, double xOffset, double xScale);
  bool PlotColumns(double yOffset, double yScale, double xOffset, double xScale);
  void ReopenFiles(bool addAll);
  void ProcessCommandLine(const std::vector<std::string>& args);

  // ---- list files and exports
  int ReadListFile(const std::string& listFile, const std::string& baseFolder);
  bool WriteListFile(const std::string& fileName);
  bool SaveColumns(const std::string& fileName, ExportLayout layout);
  void ClearSeriesMark();

  // ---- data operations
  void InterpolateSeries(int source, InterpolationMode mode, double step, double end, double start);
  void DeriveSeries(int index);
  SeriesExtremesResult SeriesExtremes(int index) const;
  void ResetNormalization(bool x, bool y);
  void NormalizeSeries(bool x);
  void MultiplyData(double value);
  void AddToData(double value);
  void JoinColors();
  // The input-box steps of the menus: "Start End Step" texts.
  bool AskInterpolation(InterpolationMode mode);
  bool AskMultiply(bool add);

private:
  bool ReadTextFile(const std::string& path);
  bool ReadUxdFile(const std::string& path);
  bool ReadEngineData(const std::string& path);
  void TablesFromWorkPattern(const std::string& path);
  void MemoFromFile(const std::string& path);  // its first characters into the hidden memo
  bool PlotProfile(const EngineProfile& profile);
  // The text window's tables of a profile that is no table of columns.
  void TablesFromProfile(const std::string& path, const EngineProfile& profile);
  void RemoveSet(int set);
  void LayProfileBands();
  void ReplaceCurrentSet();
  int nextSet_ = 0;
  bool readingList_ = false;  // a list file names the columns itself
  void FinishTables();
  void Changed();
  void SplitBlocks(int blockLength);
  std::string AxisTag() const;
  bool IsExportTargetSafe(const std::string& fileName) const;
  std::vector<std::string> listFiles_;  // list files read, for the export check
};

}  // namespace plovisk
