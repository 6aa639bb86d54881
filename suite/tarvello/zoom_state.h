// The zoom state of Tarvello's chart: the ranges of the four axes as the
// zoom code sets them, the undo stack and the saved zooms, the kept
// intensity minimum, the cross hair and the name marks, and the texts of
// the controls that show them (the chart view copies them to its widgets).
#pragma once
#include <array>
#include <string>

namespace morvelan::tarvello {

// One zoom: x minimum, x maximum, intensity minimum, intensity maximum.
struct ZoomEntry {
  double XMin = 0, XMax = 0, YMin = 0, YMax = 0;
};

constexpr int MaxZoomUndo = 8;
constexpr int MaxSavedZooms = 8;

struct TZoomState {
  // Axes (the chart's automatic scaling is off: every range is set here).
  double BottomMin = 0, BottomMax = 1;  // x (2theta or the x unit); the top axis copies it
  double TopMin = 0, TopMax = 1;
  double LeftMin = 0, LeftMax = 1;      // intensity
  double RightMin = 0, RightMax = 100;  // percent of FocusMaxIntensity
  bool LeftLog = false, RightLog = false;
  bool RightVisible = false;
  double BottomIncrement = 0;           // label increment, also the top axis'
  int BottomMinorTicks = 0;
  // Undo stack: entry 1 the current zoom, 2..count+1 the ones undo returns to;
  // one entry more than the counted ones is kept (index 0 unused).
  std::array<ZoomEntry, MaxZoomUndo + 2> ZoomUndo{};
  int ZoomUndoCount = -1;
  std::array<ZoomEntry, MaxSavedZooms + 1> SavedZooms{};  // 1..count, 1 the newest
  int SavedZoomCount = 0;
  bool KeepIntensityMin = false;
  double KeptIntensityMin = 0;
  int ZoomPointCount = 0;
  double FocusMaxIntensity = 0;
  int CrossHairX = -1, CrossHairY = -1;  // pixels; -1 not drawn
  bool NameMarksOn = false;
  std::array<int, 101> NameMarkIndex{};  // per diffractogram slot 1..100; -1 none
  bool InAfterZoom = false;             // re-entry guard of AfterZoom
  // Texts of the controls: menu item "Undo" and button "UZ"; the "SZ"
  // drop-down items "w1".."w8" (empty: hidden) and its button; the mouse
  // status bar's panels 1..3.
  std::string UndoCaption = "&Undo  (-1)";
  std::string UndoButton = "U-1";
  bool UndoEnabled = false;
  std::array<std::string, MaxSavedZooms> SavedZoomCaptions{};
  std::string SavedZoomButton = "S0";
  std::array<std::string, 3> ZoomPanels{};
  TZoomState() { NameMarkIndex.fill(-1); }
};

// Peak marker and keyboard navigation in the chart.
struct TPeakNavigation {
  int MarkerSlot = -1;     // slot of the point the peak mark shows; -1 none
  int XrdStepIndex = -1;   // point of the focused diffractogram reached by stepping
  int PntStepIndex = -1;   // line of the focused reference reached by stepping
  int RankCounter = 0;     // lines already visited by rank stepping
  // The last mouse position over the chart in axis values.
  double MouseX = 0, MouseY = 0;
};

}  // namespace morvelan::tarvello
