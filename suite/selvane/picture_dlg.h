// The structure picture window TPictDlg: the chart with its fixed series
// (axis arrows, cell edges, one point series per atom, bond series and the
// highlight), the "Atom" and "Type" check lists, the rotation spin edits and
// the drawing cycle the main window calls after every change. The window's
// further controls (cell range, bonds, menus) are added by the window's own work.
#pragma once
#include <QRadioButton>
#include <functional>
#include <string>
#include <vector>

#include "suite/selvane/picture_looks.h"
#include "suite/selvane/picture_model.h"
#include "suite/selvane/picture_rotation.h"
#include "suite/ui/chart.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

namespace morvelan::selvane {

constexpr int MaxSavedListStates = 38404;

class TPictDlg : public ui::TForm {
  Q_OBJECT
public:
  // The window becomes the main window's picture redraw (a full drawing
  // while the picture is drawn) for its lifetime.
  explicit TPictDlg(QWidget* parent = nullptr);
  ~TPictDlg() override;

  ui::TChart* Chart1;
  ui::TStatusBar* StatusBar1;
  QRadioButton *RadioAtom, *RadioType;
  ui::TCheckListBox* CheckListBox1;
  ui::TCheckListBox* CheckListBox2;
  ui::TSpinEdit *SpinEditRota, *SpinEditRotb, *SpinEditRotc, *SpinEditRotStep, *SpinEditZoomStep;
  ui::TMemo *Memo1, *Memo2;

  // Series layout.
  int SeriesAxesLatt = 0, SeriesAxesFract = 1, SeriesCell = 2, SeriesCell2 = 3;
  int AtomSeriesBase = 3, BondSeriesFirst = 0, BondSeriesEnd = 0, SeriesHighlight = -1;
  // Looks and labels.
  int PictStyleMode = 0;
  bool SameAtomTypes = true;
  int PictLabelMode = 1;
  bool ResetZoomOnDraw = true;
  int HighlightItem = -1, PopupItem = -1;
  std::string HighlightText;
  int BondCount = 0;
  // Moves the bond half-arrows after a rotation (installed by the bonds).
  std::function<void()> UpdateBonds;

  // The drawing cycle.
  void InicKres();
  void PrepocetBunky();
  // The transformed cell of the cell-matrix dialog redrawn in place (the
  // whole picture when it had none).
  void PrepocetBunky1();
  // "Reset center": the middle of the cell range.
  void ResetCenter();
  void ClearPicture();
  void CreatePictSeries();
  void SetAtomSeriesLook();
  void FillPictSeries();
  void UpdatePictSeries();
  void SetAtomLabels(int mode);
  void PictTitle();
  void PictStatusCounts();
  void SetHighlight(int item, const std::string& text);
  // Rotation and zoom.
  void Rotate();  // RotatePicture with the chart's limits, then UpdatePictSeries
  void SpinEditRotAll();
  void SpinEditRotChange(int axis);
  void SpinRot(int axis, double step);
  void ResetPict();
  void StredDoAtomu(int item);
  void ZoomButton(bool in);
  void EqualAxisScale();
  void CentreAxisOn(ui::TChartAxis& axis, double v);
  void CentreChartOnItem(int item);
  // Check lists.
  void CheckListBox1Click();
  void RefreshPictLists();
  void SetListRange(ui::TCheckBoxState state, int first, int last);
  void SetListSameElement(int entry);
  void RadioGroup1Nastav(int mode);
  void SaveListStates();
  void RestoreListStates();

private:
  int LineSeriesOf(int kind) const;
  void MouseDown(Qt::MouseButton button, int x, int y);
  void MouseMove(int x, int y);
  void MouseRot();
  int lastX_ = -1, lastY_ = -1, dragX_ = -1, dragY_ = -1, wheelDelta_ = 0;
  bool settingSpins_ = false;
  std::vector<ui::TCheckBoxState> savedStates_;
  bool listStatesSaved_ = false;
};

// The picture window of the program, nullptr while there is none.
inline TPictDlg* PictDlgInstance = nullptr;

}  // namespace morvelan::selvane
