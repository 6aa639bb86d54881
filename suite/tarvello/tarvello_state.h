// Tarvello's one program state object: the slot model, the command-enabled
// flags, the program values the slot operations read, and the operation
// table TarvelloOps through which they call the window, chart and dialog
// code. `Tarvello.reset()` gives tests a fresh program.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "suite/tarvello/fitall.h"
#include "suite/tarvello/qsavgol.h"
#include "suite/tarvello/tarvellobg.h"
#include "suite/tarvello/tarvellohist.h"
#include "suite/tarvello/slots.h"
#include "suite/tarvello/tarvellofit.h"
#include "suite/tarvello/zoom_state.h"

namespace morvelan::tarvello {

// Which grid of the list-of-files window to refresh.
enum class ListGrid { All, Xrd, Pnt };

// Calls into the window, the chart and the dialogs. Every entry is a named
// hook called where the operations need it; an entry nobody has filled yet
// is skipped (the getters then read the series' own style fields), so the
// slot operations run without any window.
struct TarvelloOps {
  // Message panel of the main window.
  std::function<void(const std::string&)> PomZpravaM;
  // Caption and diffractogram labels; reference labels.
  std::function<void()> HlavXrdLabel;
  std::function<void()> HlavPntLabel;
  // Legend text of a used diffractogram / reference (marks the focused one).
  std::function<void(int)> XrdLegendText;
  std::function<void(int)> PntLegendText;
  // Panel of the reference status bar (panel, text).
  std::function<void(int, const std::string&)> PntStatusPanel;
  // Converts every pattern to the x unit (0 = 2theta).
  std::function<void(int)> SetXUnit;
  // Converts a freshly stored diffractogram (slot) to counts per second (1)
  // or counts per second and kW (2).
  std::function<void(int, int)> ConvertIntensityScale;
  // Ties a reference (slot) to a diffractogram (slot; -1 none): group and bar base.
  std::function<void(int, int)> SetPntBase;
  // Normalises a reference to its diffractogram.
  std::function<void(int)> NormPntToXrd;
  // Writes a reference's labels in a mode; rewrites them for a changed item.
  std::function<void(int, int)> LabelPnt;
  std::function<void(int, int)> RelabelPnt;
  // Series style.
  std::function<int(int)> GetLineStyle;
  std::function<void(int, int)> SetLineStyle;
  std::function<int(int)> GetMarkStyle;
  std::function<void(int, int)> SetMarkStyle;
  std::function<void(int, int)> SetPntDrawKind;
  std::function<void(int, int)> SetSeriesWidth;
  // Zoom status panels and the percent axis.
  std::function<void()> UpdateZoomStatus;
  // Keyboard peak index := -1 (diffractogram focus); navigation state reset
  // (reference focus).
  std::function<void()> ResetKeyboardPeak;
  std::function<void()> ResetKeyboardNavigation;
  // Refresh of the list-of-files window.
  std::function<void(ListGrid)> RefreshListWindow;
  // Sets the x axis to the joint x range of all shown diffractograms.
  std::function<void()> ZoomToAllXrd;
  // Openers of the start-up arguments: (type code, path) or (path).
  std::function<int(int, const std::string&)> OpenXrdLab;
  std::function<int(int, const std::string&)> OpenXrd;
  std::function<int(int, const std::string&)> OpenPnt;
  std::function<void(const std::string&)> OpenSev;
  std::function<void(const std::string&)> ReadSeaFile;
  std::function<void(int, const std::string&)> OpenSeaList;  // (list kind, path)
  std::function<void(const std::string&)> ReadRanFile;
  std::function<void(const std::string&)> OpenPdfCard;       // card number
  std::function<void(const std::string&)> OpenPdfCatalogue;
  std::function<void(const std::string&)> ReadLssFile;
  std::function<void(const std::string&)> LoadMacroFile;
  // Legend mode (0 inside, 1 beside, 2 hidden).
  std::function<void(int)> SetLegendMode;
  // Start-up steps that other parts own, in the order the start-up calls them.
  std::function<void()> ReadSettings;          // global then local settings file, applied
  std::function<void()> OpenDefaultCatalogue;  // the default card catalogue
  std::function<void()> ApplyIntensityScale;  // the left axis' unit from "Counts_per_sec"
  std::function<void()> LoadCardAliases;
  std::function<void()> OpenXrdDialog;         // the open dialog for diffractograms
  std::function<void()> ZoomAllAndPush;        // zoom to all diffractograms, pushed on the undo stack
  std::function<void()> RefreshReferenceLabels;
  std::function<void()> InicObsCalc;
  // Colour of a slot from the palette cycles (TColor); empty: one fixed colour.
  std::function<uint32_t(int)> SlotColor;
  // A setting with a tool button changed: (button caption, down), e.g. ("+", true).
  std::function<void(const std::string&, bool)> ToolButtonDown;
  // Settings that the chart shows changed (grids, panning, legend colour,
  // paper and text colours, depth axis): the view copies them from Settings.
  std::function<void()> ApplyChartSettings;
  // Keep-intensity-minimum of the zoom code.
  std::function<void(bool)> SetKeepIntensityMin;
  // The legend's top placed after the chart is laid out.
  std::function<void()> PlaceLegend;
  // Name marks of the diffractograms cleared and drawn again.
  std::function<void()> RedrawNameMarks;
  // Caption of a tool command's menu item ("Run&1   %s"; index 1..3).
  std::function<void(int, const std::string&)> ToolMenuCaption;
  // The palette squares of the options dialog.
  std::function<void()> ShowPaletteCharts;
  // The options dialog's controls into the settings (before writing a file).
  std::function<void()> OptionDlgPrecti;
  // The card catalogue closed and the manual's viewer told to quit (window close).
  std::function<void()> ClosePdfCatalogue;
  // Card search lists (filled by the card code): the catalogue ready; a
  // search file (1), search list (2) or list with header (3) read, true when
  // a list was read; the search window refilled and shown, its card count;
  // a list of files read.
  std::function<bool()> IsPdfReady;
  std::function<bool(int, const std::string&)> ReadSearchList;
  std::function<int()> RefillSearchWindow;
  std::function<void(const std::string&)> ReadSevFile;
  std::function<void()> QuitHelp;
  // The zoom state changed (axes, undo and saved-zoom texts, zoom panels,
  // name marks): the chart view copies it to the chart and the controls.
  std::function<void()> ZoomChanged;
  // Pixel row of an intensity on the left axis (the peak mark's arrow).
  std::function<int(double)> LeftAxisPixel;
  // Key commands owned by the reference and pattern operations: move the
  // focused reference by its line nearest the mouse to the diffractogram's
  // maximum ('d') or to the cursor ('s'); zoom around the point at the
  // mouse and change its intensity ('k').
  std::function<void()> SnapMouseLineToMax;
  std::function<void()> SnapMouseLineToCursor;
  std::function<void()> ZoomChangeIntensity;
  // Every reference normalised to its diffractogram (the reference operations).
  std::function<void()> NormAllPnt;
  // The progress window: started with a text and a step count, one step, ended.
  std::function<void(const std::string&, int)> ProgressStart;
  std::function<void()> ProgressStep;
  std::function<void()> ProgressEnd;
  // The ranges window shows the ranges list again.
  std::function<void()> RangesChanged;
  // "bg" of the search-results window: the background dialog for the
  // focused diffractogram, followed by its subtraction.
  std::function<void()> BackgroundAndSubtract;
  // The number-input dialog (caption, label, value, increment, minimum,
  // maximum): true and the number when confirmed; empty: cancelled.
  std::function<bool(const std::string&, const std::string&, int, int, int, int, int&)> AskNumber;
  // The phase summary of a refinement control file (one line per phase,
  // CR LF ended, items separated by "|"); the structure library's, filled
  // by the window code.
  std::function<std::string(const std::string&)> PhaseSummary;
  // The chart title (Tarvello.ChartTitle, ChartTitleVisible) changed.
  std::function<void()> ChartTitleChanged;
  // Text put on the clipboard.
  std::function<void(const std::string&)> CopyToClipboard;
};

// Calls an operation-table entry when it is filled (an empty one is skipped).
template <class F, class... A>
void Call(const F& f, A&&... a) {
  if (f) f(std::forward<A>(a)...);
}

// Fills the entries that this library itself implements (SetXUnit); the
// window code fills the others. `TarvelloStateType::reset` calls it.
void FillLibraryOps(TarvelloOps& ops);

// Items of RelabelPnt.
enum RelabelItem : int {
  RelabelName = 1, RelabelSlotNumbers = 2, RelabelLineNumbers = 3, RelabelPositions = 4,
  RelabelIntensities = 5, RelabelPositionsAndIntensities = 6
};

// Enabled states of commands; the menu item, its tool button and its popup
// twin share one flag (bound to actions by the command table).
struct CommandStates {
  // Open commands (CheckOpenEnable).
  bool OpenDiffractogram = true;   // "Open Diffractogram", "OD"
  bool OpenReference = true;       // "Open Reference", "OR", "Open Ref directory", "Rd", "New Reference"
  bool OpenListOfFiles = true;     // "Open List of Files (sev)"
  bool ReferenceMenu = false;      // main menu "Reference"
  bool ConvertToDiffractogram = true;
  bool LinearCombination = false;  // also "Sum All" and "Merge"
  bool CloseXrd = false;           // diffractogram "Close", also "Spikes"
  bool SearchAccept = true;        // "Accept" of the search-results window
  // Save-as commands of the focused diffractogram (NastavFokusXrd).
  bool SaveBrovenixDat = false;    // with its "Save Zoom As" twin
  bool SaveRawATV1 = false;        // with its "Save Zoom As" twin
  bool FillStep = false;
  bool ObservedMinusCalculated = false;
};

// Program values that the slot operations read; the settings file and the
// commands that own them set them.
struct TarvelloValues {
  // Current x unit: 0 2theta at the first-stored wavelength, 1 2theta at the
  // focused diffractogram's first K-alpha1, 2 2theta at ChosenWavelength,
  // 3 d in Angstrom, 4 Q = 1/d^2.
  int XUnit = 0;
  double ChosenWavelength = 1.54051;   // Angstrom, used only within 0.01..10
  int IntensityUnit = 0;               // 0 absolute, 1 counts per second, 2 per second and kW
  int DefaultLabelMode = 0;            // "Labels" of [Reference]; negative: mode 1 on storing
  bool HighlightFocused = false;       // "Highlight_Focused" of [Graph]
  bool SetFocusForLinkedDif = true;    // "Set_focus_for_linked_Dif" of [Graph]
  std::string RefDir;                  // the reference folder, <suite root>/Ref
  bool ShowLoadError = false;          // "Show_Load_Error" of [Error]
  bool FontRatioYellowLabel = false;   // "Font_ratio_yellowlabel" of [Ladici]
  int ReferenceBarWidth = 1;           // "Reference_Bar_Width" of [Reference]
  int PointSize = 2;                   // the point size option
  uint32_t PaperColor = 0xFFFFFF;      // "Paper_Color" of [Graph], TColor (white)
  // Search half-width (points) of moving a reference line to the nearby
  // maximum; the search-results window sets it from its d tolerance.
  int SnapHalfWidth = 5;
};

// Where a tool command line was last read from.
enum class SettingsSource { BuiltIn, Global, Local };
struct ToolCommand {
  std::string Text;
  SettingsSource Source = SettingsSource::BuiltIn;
  std::string FromFile;  // the settings file it was read from
  std::string Confirmed;  // a local command text the user allowed to run in this session
};

// The settings file's values that TarvelloValues does not hold, and the
// options dialog's values that are not stored. Named after their keys.
struct TarvelloSettings {
  std::string PdfCat;                 // empty: <PDF folder>/QCOD18.cat
  int MathFirst = 0;
  double DefaultFWHM = 0.1;
  double DefaultEtaPseudoVoigt = 0.75;
  int DefaultFunction = 0;            // 1..4 accepted from a file
  double InitialMarquardt = 1.0;
  std::array<double, 3> bLor{0.05239, -0.0008671, 0.00002057};
  std::array<double, 3> bGau{0.09239, -0.0007794, 0.000004351};
  bool IntensityMinZero = true;
  double ZoomStart = 10.0;            // degrees 2theta, above 0 and below 180
  bool IntensityFixedWhenJump = false;
  bool ThetaFixedWhenJump = false;
  bool GridHorizontal = true;         // the chart starts with both grids shown
  bool GridVertical = true;
  bool GridRight = false;             // percent axis grid (not in the file)
  bool VerticalScroll = true;
  bool CrossHair = false;
  bool CrossHairKAlpha2 = false, CrossHairKBeta = false, CrossHairWLalpha = false, CrossHairLambda = false;
  double WLalphaReciprocalRatio = 0;
  double KbetaReciprocalRatio = 0;
  double LambdaImpurity = 0;          // Angstrom; taken only within 0.01..10
  double ImpurityRatio = 100;         // the Remove K dialog's impurity ratio (not in the file)
  // The two palettes (TColor) with a common count of at most 20.
  std::vector<uint32_t> XrdPalette, PntPalette;
  bool PaletteRead = false;           // a palette key was read: no rebuild after the shift
  int ColorShiftDifRef = 1;           // 0..9
  int NormRefToDifMax = 1;            // 1 or 2
  int CountsPerSec = 0;               // 0 or 1
  bool LegendColor = false;
  bool ObsCalcShift = true;
  bool ObsCalcDivSqrtObs = false;
  bool ObsCalcZoomAllInt = true;      // read only
  int DifLabelPosX = 95;              // percent of the x range, 0..100
  int DifLabelPosY = 5;               // pixels, -100..500
  int RangesNormalization = 1;        // 0..3
  int LabelLimit = 0;                 // percent, 0..100
  int LabelLimitIndex = 1;            // 0 none, 1 absolute, 2 individual, 3 maximum only
  int OpenDiffractionFile = 1;        // open dialog filter indexes, 1..14
  int OpenReferenceFile = 1;          // 1..6
  std::array<ToolCommand, 3> Run;     // Run1..Run3
  bool HlavsRefresh = false;          // read only
  int Sensitivity = 3;                // spike dialog, 1..9
  // Not in the file.
  bool MouseRead = false;
  bool LimitPeakJumpToFocus = false;
  bool DepthAxisVisible = false;
  bool RemoveK = false;
  int PrinterResolution = 50;
  int LegendMode = 0;                 // 0 inside, 1 beside, 2 hidden
  uint32_t AxisTextColor = 0;         // black or white against the paper
  std::string LabelMask = "*";        // the labels dialog's filter mask
  bool UseFilterMask = false;
  // The options dialog's "Fit All" page (read by the fit-all run).
  struct FitAllOptions {
    bool Pause = false;
    bool FixAsym = false;
    std::string AsymText = "1";
    bool FixEta = false;
    std::string EtaText = "0.75";
    bool FixIntensityRatio = false;
    bool IndividualFWHM = false, IndividualEta = false;
    bool TwoThetaToRef = false;
    bool FineCalcToDiff = false;
    int Background = 0;               // 0..32
    std::string Alpha2Text = "0.5";
    bool InitFWHM = false;
    std::string InitFWHMText = "0.1";
  } FitAll;
  std::string ProgramDir;             // <suite root>/Tarvello
  std::string HelpFile;               // the HTML manual
};

// What the start-up keeps (startup.h).
struct StartupValues {
  std::string ProgramName = "Tarvello";  // becomes "Tarvello V260615" at creation
  bool LogToFile = false;
  bool LegendCheckBoxes = false;
  std::string TileSwitch;                // the whole tiling argument, e.g. "-g2121"
  double ScreenScale = 1.0;
  bool BottomMouseBar = false;
  double LogStart = -1;                  // TimeSec of the first logged line; -1 none yet
};

struct TarvelloStateType {
  TSlotModel Slots;
  TarvelloOps Ops;
  TZoomState Zoom;
  TPeakNavigation Nav;
  CommandStates Commands;
  TarvelloValues Values;
  StartupValues Startup;
  TarvelloSettings Settings;
  bool CanOpenXrd = true;
  bool CanOpenPnt = true;
  bool HideOthersOn = false;
  std::string BottomAxisTitle = "2theta";  // the x axis title the chart shows
  std::string LeftAxisTitle = "Intensity";  // the intensity scale's title
  // The chart title (one entry a line) and whether it is shown; the view
  // copies them when PlaceLegend is called.
  std::vector<std::string> ChartTitle;
  bool ChartTitleVisible = false;
  // The peak fit's workspace (fixed arrays, never reallocated) and the
  // fit-all tables, both kept for the program's life.
  TFitWork FitWork;
  TFitAllTables FitAllTables;
  TSavGolTable SavGol;  // the smoothing's coefficient table
  THistogram Histogram;  // the intensity histogram dialog's bins and results
  TBackground Background;  // the background dialog's settings and last results
  TarvelloStateType();
  // Everything to its start values in place (the large stores are not
  // reallocated); the foundation's working records and group counter too.
  void reset();
};

inline TarvelloStateType Tarvello;

}  // namespace morvelan::tarvello
