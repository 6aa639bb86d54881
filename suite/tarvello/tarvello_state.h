// Tarvello's one program state object: the slot model, the command-enabled
// flags, the program values the slot operations read, and the operation
// table TarvelloOps through which they call the window, chart and dialog
// code. `Tarvello.reset()` gives tests a fresh program.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "suite/tarvello/slots.h"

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
};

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
  CommandStates Commands;
  TarvelloValues Values;
  StartupValues Startup;
  bool CanOpenXrd = true;
  bool CanOpenPnt = true;
  bool HideOthersOn = false;
  std::string BottomAxisTitle = "2theta";  // the x axis title the chart shows
  TarvelloStateType() { FillLibraryOps(Ops); }
  // Everything to its start values in place (the large stores are not
  // reallocated); the foundation's working records and group counter too.
  void reset();
};

inline TarvelloStateType Tarvello;

}  // namespace morvelan::tarvello
