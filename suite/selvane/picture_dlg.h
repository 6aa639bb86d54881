// The structure picture window TPictDlg: the chart with its fixed series
// (axis arrows, cell edges, one point series per atom, bond series and the
// highlight), the "Atom" and "Type" check lists, the rotation, zoom,
// cell-range and bond boxes, the menus and the atom popup, and the drawing
// cycle the main window calls after every change.
#pragma once
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

#include "suite/selvane/picture_looks.h"
#include "suite/selvane/picture_model.h"
#include "suite/selvane/picture_rotation.h"
#include "suite/selvane/selvane_view.h"
#include "suite/ui/chart.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

namespace morvelan::selvane {

constexpr int MaxSavedListStates = 38404;

// An up/down button pair (the form library's spin button): Up and Down are
// its two halves; OnClick gets +1 or -1.
class TSpinButton : public QWidget {
  Q_OBJECT
public:
  TSpinButton(QWidget* parent, const std::string& name);
  QToolButton *Up, *Down;
  std::function<void(int direction)> OnClick;
};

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
  QWidget* Panel1;
  QGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4;
  TSpinButton *SpinButtonRX, *SpinButtonRY, *SpinButtonRZ;
  QPushButton *ButtonZoomIn, *ButtonZoomOut;
  // Cell range: "shift" (CellRangeFrom) and "expand" (CellRangeTo) per axis.
  QLineEdit *LEdita, *LEditb, *LEditc, *Edita, *Editb, *Editc;
  TSpinButton *LSpinButton1, *LSpinButton2, *LSpinButton3, *SpinButton1, *SpinButton2, *SpinButton3;
  TSpinButton *SpinButtonShift1, *SpinButtonShift2, *SpinButtonShift3, *SpinButtonShiftAll;
  TSpinButton *SpinButtonSize1, *SpinButtonSize2, *SpinButtonSize3, *SpinButtonSizeAll;
  QPushButton* ButtonCalcCell;
  QCheckBox* cbCalcAuto;
  // Bonds: "From" and "To".
  QLineEdit *EditBondsM, *EditBondsX;
  QPushButton* ButtonCalcBond;
  QCheckBox* cbBondAuto;
  QMenu* PopupMenu1;
  // The main window the picture hides and shows, and its structure view.
  QWidget* MainForm = nullptr;
  TSelvaneView* MainView = nullptr;
  // The axis mark of a neighbour row (1, 2, ...) of the octahedron dialog's
  // grid, set while that dialog exists.
  std::function<std::string(int row)> OctahedronMark;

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
  // Bonds.
  void CalcBond();
  void DrawBonds();
  void RemoveBondSeries();
  void MoveBonds();
  // Cell range: the six edits read into the range (0.01 and 9 rules) and
  // written back; a step of an edit; the shift and size buttons.
  void Prectipxcel();
  void RecalcCellRange();
  void StepEdit(QLineEdit* edit, double step);
  void ShiftRange(int axis, int direction);  // axis -1: all three
  void SizeRange(int axis, int direction);   // axis -1: all three
  void AutoRecalc();
  // The main window hidden (true) or shown, "Hide Selvane" checked alike.
  void SkovMainForm(bool hide);
  void FormShow();
  void FormHide();
  // "-picture" among the parameters: the picture alone.
  void ObrazekHned(const std::vector<std::string>& params);
  // The octahedron view and back to the cell range.
  void RotOktPictStart();
  void RotOktPictFini();
  void LabelRotOkt();
  // Mouse.
  void MousePosLabel(int x, int y);
  void ClickSeries(int series, int index, Qt::MouseButton button, int x, int y);
  void MouseWheel(int delta);
  // The atom item of a point of an atom series, -1 when none.
  int AtomItemOfPoint(int series, int point) const;
  // Popup and menu commands.
  void EditAtomType();
  void ChooseAtomColor();
  void HardCopy();
  void SetLabelMode(int mode);
  void SetStyleMode(int mode);
  QAction* Item(const std::string& name) const;
  // Status widths, edit heights and the minimum size by the screen scale.
  void LayoutPictDlg();

protected:
  void hideEvent(QHideEvent* e) override;

private:
  // The minimum LayoutPictDlg asks for; as shown, no more than the screen
  // holds below the main window's menu and tool bar.
  QSize wantedMinimum_{500, 500};
  // Status panel 1: the bond count, or that no bonds were calculated.
  void BondStatus();
  int LineSeriesOf(int kind) const;
  int AddLineSeries(ui::TColor colour, int fontSize, bool bold);
  void CreateHighlightSeries();
  void BuildControls();
  void BuildMenus();
  void MouseDown(Qt::MouseButton button, int x, int y);
  void MouseMove(int x, int y);
  void MouseRot();
  int lastX_ = -1, lastY_ = -1, dragX_ = -1, dragY_ = -1, wheelDelta_ = 0;
  bool settingSpins_ = false;
  std::vector<ui::TCheckBoxState> savedStates_;
  bool listStatesSaved_ = false;
  // Bonds are collected only by "Calc" (or "A"); until then the count is
  // none calculated, not a structure without bonds.
  bool bondsCalculated_ = false;
};

// The picture window of the program, nullptr while there is none.
inline TPictDlg* PictDlgInstance = nullptr;

}  // namespace morvelan::selvane
