// The picture window: series, check lists, rotation controls and the drawing cycle.
#include "suite/selvane/picture_dlg.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QListWidgetItem>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/selvane/main_form.h"
#include "suite/selvane/picture_bonds.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/structure_chemistry.h"
#include "suite/structure/vzd_record.h"
#include "suite/ui/qchartu.h"

namespace morvelan::selvane {

namespace {

constexpr ui::TColor kGrey = 0xA4A0A0, kAqua = 0xFFFF00;
// Status panel 1 before "Calc" of the Bonds box (and after every drawing).
constexpr const char* NoBondsCalculated = " Bonds: not calculated";

// The range covers two full turns either way. Every box starts at 0; SpinEditRotAll later fills in
// the real angles.
ui::TSpinEdit* RotationSpin(QWidget* parent, const char* name) {
  auto* s = new ui::TSpinEdit(parent, name);
  s->SetMinValue(-720);
  s->SetMaxValue(720);
  s->SetValue(0);
  return s;
}

// The element of a check-list text (an atom label or "A-B" of a bond pair).
std::string EntryElement(std::string text) { return ElementFromLabel(text); }

// Enables or disables a list entry without the list taking it for a click.
void SetEntryEnabled(ui::TCheckListBox* list, int i, bool on) {
  // setFlags makes the list emit itemChanged; the blocker suppresses that until this function
  // returns.
  QSignalBlocker quiet(list);
  QListWidgetItem* item = list->item(i);
  item->setFlags(on ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
}
// Reduces each side of a bond entry to its element, so "Na1-Cl1" becomes "Na-Cl" and compares
// equal to a pair entry of the type list. The split is at the first dash; a text without one is
// treated as an atom label.
std::string BondEntryElements(const std::string& text) {
  const size_t dash = text.find('-');
  if (dash == std::string::npos) return EntryElement(text);
  return EntryElement(text.substr(0, dash)) + "-" + EntryElement(text.substr(dash + 1));
}

}  // namespace

// Widgets come first, because BuildControls, BuildMenus, LayoutPictDlg and the handlers below use
// them. The hooks are set last, so that nothing outside can call into a window that is still being
// built.
TPictDlg::TPictDlg(QWidget* parent) : ui::TForm(parent, "PictDlg") {
  SetCaption("Selvane Picture");
  resize(708, 738);
  setMinimumSize(500, 500);
  StatusBar1 = new ui::TStatusBar(this, "StatusBar1");
  StatusBar1->AddPanel(80, " Atoms: 0");
  StatusBar1->AddPanel(80, NoBondsCalculated);
  StatusBar1->AddPanel(200);
  StatusBar1->AddPanel(50);
  Chart1 = new ui::TChart(this, "Chart1");
  // Zooming and panning with the mouse stay off because a left drag rotates the structure; zooming
  // goes through the zoom step and ZoomPercent.
  Chart1->AllowZoom = false;
  Chart1->AllowPanning = false;
  Chart1->SetTitleVisible(false);
  Chart1->BottomAxis().SetTitle("X (A)");
  Chart1->LeftAxis().SetTitle("Y (A)");
  for (ui::TChartAxis* axis : {&Chart1->BottomAxis(), &Chart1->LeftAxis()}) {
    axis->SetGridVisible(false);
    axis->SetMinorGridVisible(false);
    axis->SetGridPen(ui::clBlue, ui::lsDot);
    axis->SetMinorGridPen(0xF0CAA6, ui::lsDot);  // sky blue
  }
  RadioAtom = new QRadioButton("Atom", this);
  RadioAtom->setObjectName("RadioAtom");
  RadioType = new QRadioButton("Type", this);
  RadioType->setObjectName("RadioType");
  RadioAtom->setChecked(true);
  CheckListBox1 = new ui::TCheckListBox(this, "CheckListBox1");
  // The three states matter: checked draws a series with its labels, grayed draws it without them,
  // unchecked hides it (see CheckListBox1Click).
  CheckListBox1->SetAllowGrayed(true);
  CheckListBox2 = new ui::TCheckListBox(this, "CheckListBox2");
  CheckListBox2->SetAllowGrayed(true);
  CheckListBox2->hide();
  SpinEditRota = RotationSpin(this, "SpinEditRota");
  SpinEditRotb = RotationSpin(this, "SpinEditRotb");
  SpinEditRotc = RotationSpin(this, "SpinEditRotc");
  SpinEditRotStep = new ui::TSpinEdit(this, "SpinEditRotStep");
  SpinEditRotStep->SetMinValue(1);
  SpinEditRotStep->SetMaxValue(180);
  SpinEditRotStep->SetValue(1);
  SpinEditZoomStep = new ui::TSpinEdit(this, "SpinEditZoomStep");
  SpinEditZoomStep->SetMinValue(1);
  SpinEditZoomStep->SetMaxValue(100);
  SpinEditZoomStep->SetValue(20);
  SpinEditZoomStep->SetIncrement(5);
  Memo1 = new ui::TMemo(this, "Memo1");
  Memo1->SetReadOnly(true);
  Memo1->hide();
  Memo2 = new ui::TMemo(this, "Memo2");
  Memo2->setVisible(PictRotation.ShowRotationDiagnostics);
  Memo1->setVisible(PictRotation.ShowRotationDiagnostics);

  BuildControls();
  BuildMenus();
  LayoutPictDlg();

  // Sized once for the largest number of entries that is remembered; SaveListStates and
  // RestoreListStates both stop at this bound.
  savedStates_.assign(MaxSavedListStates, ui::cbChecked);
  CheckListBox1->OnClickCheck = [this](int) { CheckListBox1Click(); };
  // A click in the type list is first copied to the matching entries of the atom list, then the
  // atom list is applied to the chart. The order matters, because the series are switched from the
  // atom list alone.
  CheckListBox2->OnClickCheck = [this](int) {
    RadioGroup1Nastav(0);
    CheckListBox1Click();
  };
  // Changing to "Type" rebuilds the type list from the atom list (mode 1); changing to "Atom"
  // copies the type states back (mode 0). The two buttons exclude each other, so listening to
  // RadioAtom covers both directions.
  auto radio = [this] {
    const bool atom = RadioAtom->isChecked();
    CheckListBox1->setVisible(atom);
    CheckListBox2->setVisible(!atom);
    RadioGroup1Nastav(atom ? 0 : 1);
  };
  connect(RadioAtom, &QRadioButton::toggled, this, radio);
  for (int axis = 0; axis < 3; ++axis) {
    ui::TSpinEdit* s = axis == 0 ? SpinEditRota : axis == 1 ? SpinEditRotb : SpinEditRotc;
    // The angle is taken over when editing ends, not on each keystroke, so typing 120 does not
    // rotate through 1 and 12.
    connect(s, &ui::TSpinEdit::editingFinished, this, [this, axis] { SpinEditRotChange(axis); });
  }
  Chart1->OnMouseDown = [this](Qt::MouseButton b, unsigned, int x, int y) { MouseDown(b, x, y); };
  Chart1->OnMouseMove = [this](unsigned, int x, int y) { MouseMove(x, y); };
  // -1 in both fields means that no drag is going on.
  Chart1->OnMouseUp = [this](Qt::MouseButton, unsigned, int, int) { dragX_ = dragY_ = -1; };
  Chart1->OnClickSeries = [this](int series, int index, Qt::MouseButton b, unsigned, int x, int y) {
    ClickSeries(series, index, b, x, y);
  };
  Chart1->OnMouseWheel = [this](int delta, unsigned, int, int, bool& handled) {
    MouseWheel(delta);
    handled = true;
  };
  OnShow = [this] { FormShow(); };
  // A resize changes the pixels per axis and a zoom changes the limits; either would distort the
  // structure unless both axes are brought back to one scale.
  Chart1->OnResize = [this] { EqualAxisScale(); };
  Chart1->OnZoom = [this] { EqualAxisScale(); };
  PictDlgInstance = this;
  // The hook acts only on a picture that has been drawn; a window that was never filled stays
  // empty.
  SelvaneHooks.RedrawPicture = [this] {
    if (PictState.PictureDrawn) InicKres();
  };
  SelvaneHooks.ObrazekHned = [this](const std::vector<std::string>& params) { ObrazekHned(params); };
}

TPictDlg::~TPictDlg() {
  MainForm = nullptr;  // hiding while destroyed shows no main window
  MainView = nullptr;
  // The hooks hold lambdas that capture this window. They are cleared only when it is still the
  // registered one, so that a newer window keeps its own hooks.
  if (PictDlgInstance == this) {
    PictDlgInstance = nullptr;
    SelvaneHooks.RedrawPicture = nullptr;
    SelvaneHooks.ObrazekHned = nullptr;
  }
  // ZoomPercent works on ActiveChart, which would otherwise point to a destroyed chart.
  if (ui::ActiveChart == Chart1) ui::ActiveChart = nullptr;
  // A focused edit finishes editing while its children are destroyed: the
  // handlers must not reach this half-destroyed window.
  for (ui::TSpinEdit* s : {SpinEditRota, SpinEditRotb, SpinEditRotc}) s->disconnect(this);
}

// Maps the kind of a line item (not an atom) to its series. A kind that is none of the three named
// ones falls to the second cell.
int TPictDlg::LineSeriesOf(int kind) const {
  return kind == KindLatticeAxis     ? SeriesAxesLatt
         : kind == KindCartesianAxis ? SeriesAxesFract
         : kind == KindCellEdge      ? SeriesCell
                                     : SeriesCell2;
}

// ---------------------------------------------------------------- drawing

void TPictDlg::ClearPicture() {
  // Empties chart, bonds, item counts and list together, since they index into each other: a
  // stored point number means nothing once its series is gone.
  ui::ClearChartSeries(Chart1);
  PictBonds.BondCount = 0;
  for (int i = 0; i <= MaxPictItems; ++i) PictModel.ItemBonds[i] = 0;
  PictModel.ItemCount = 0;
  // Must come before the list is cleared, because the states are read from its entries.
  // FillPictSeries puts them back after the next build.
  SaveListStates();
  CheckListBox1->Clear();
  PictState.PictureDrawn = false;
  PictState.CentreItem = -1;
  // Reset before the status is written, so that panel 1 shows the "not calculated" text instead of
  // a count of 0.
  bondsCalculated_ = false;
  PictStatusCounts();
}

// Returns the index of the new series in the chart, which callers keep as its handle. A fontSize
// of 0 or less leaves the default size of the marks.
int TPictDlg::AddLineSeries(ui::TColor colour, int fontSize, bool bold) {
  const int i = ui::AddArrowSeries(Chart1, colour);
  ui::TChartSeries* s = Chart1->Series(i);
  s->ArrowHeadSize = 1;
  ui::TSeriesMarks& m = s->Marks();
  m.Visible = true;
  m.Transparent = true;
  m.FrameVisible = false;
  m.ArrowVisible = false;
  m.ArrowLength = 0;
  m.FontColor = colour;
  if (fontSize > 0) m.FontSize = fontSize;
  m.FontBold = bold;
  return i;
}

void TPictDlg::CreateHighlightSeries() {
  // This series holds at most one point, the marked item; SetHighlight fills and empties it. Its
  // pointer is hidden, so only the yellow label with its arrow appears.
  SeriesHighlight = Chart1->AddSeries(ui::skPoint, false);
  ui::TChartSeries* h = Chart1->Series(SeriesHighlight);
  h->SetColor(ui::clBlack);
  h->SetShowInLegend(false);
  h->Pointer().Visible = false;
  h->Pointer().Style = ui::psCircle;
  h->Pointer().HorizSize = h->Pointer().VertSize = 2;
  h->Pointer().BrushColor = ui::clYellow;
  ui::TSeriesMarks& m = h->Marks();
  m.Visible = true;
  m.Transparent = false;
  m.BackColor = ui::clYellow;
  m.FrameVisible = true;
  m.ArrowVisible = true;
  m.ArrowLength = 5;
}

// Expects a chart without series, because the order of creation fixes the indexes: 0 to 3 for the
// line series, then one series per atom. The entries of CheckListBox1 are added in the same order,
// so entry k stands for series k.
void TPictDlg::CreatePictSeries() {
  auto arrows = [this](ui::TColor colour, int fontSize, bool bold) { return AddLineSeries(colour, fontSize, bold); };
  SeriesAxesLatt = arrows(kGrey, 10, true);
  SeriesAxesFract = arrows(kAqua, 10, true);
  // An inactive series appears unchecked in the list, so the Cartesian axes start switched off.
  Chart1->Series(SeriesAxesFract)->SetActive(false);
  SeriesCell = arrows(kGrey, 8, false);
  // Visible without labels, which the list shows as grayed.
  Chart1->Series(SeriesCell)->Marks().Visible = false;
  SeriesCell2 = arrows(kAqua, 8, false);
  // The four line series take indexes 0 to 3, so atom n is series 3 + n: atom 1 is series 4.
  AtomSeriesBase = 3;
  for (int n = 1; n <= vzdp[0].AtomCount; ++n) {
    const int i = Chart1->AddSeries(ui::skPoint, false);
    ui::TChartSeries* s = Chart1->Series(i);
    // The legend flag also records whether an atom has drawn positions: FillPictSeries sets it
    // with the first point and later reads it for the check list.
    s->SetShowInLegend(false);
    s->SetColor(ui::clBlack);
    ui::TSeriesPointer& p = s->Pointer();
    p.Visible = true;
    p.InflateMargins = true;
    p.Style = ui::psCircle;
    p.HorizSize = p.VertSize = 3;
    ui::TSeriesMarks& m = s->Marks();
    m.Visible = true;
    m.Transparent = true;
    m.FrameVisible = false;
    m.ArrowVisible = false;
    m.ArrowStyle = ui::lsDot;
    m.ArrowLength = 3;
  }
  // The bond range is half open and empty here. With 10 atoms both ends are 14, the index after
  // the last atom series.
  BondSeriesFirst = BondSeriesEnd = Chart1->SeriesCount();
  SetAtomSeriesLook();
  CreateHighlightSeries();
}

void TPictDlg::SetAtomSeriesLook() {
  // Entry n of the looks belongs to atom n and entry 0 is unused, hence the start at 1.
  const std::vector<TAtomLook> looks = AtomSeriesLooks(vzdp[0], PictStyleMode, SameAtomTypes);
  for (int n = 1; n < static_cast<int>(looks.size()); ++n) {
    ui::TChartSeries* s = Chart1->Series(AtomSeriesBase + n);
    if (!s) continue;
    s->SetColor(looks[n].Color);
    s->Marks().FontColor = looks[n].Color;
    s->Pointer().PenColor = s->Pointer().BrushColor = looks[n].Color;
    s->Pointer().Style = looks[n].Style;
  }
}

// Adds one point per atom item and one arrow per finished line, and stores the point's index in
// ItemPoint so that UpdatePictSeries can move it later without rebuilding the series.
void TPictDlg::FillPictSeries() {
  TPictModel& m = PictModel;
  const tvzd& v = vzdp[0];
  for (int i = 1; i <= m.ItemCount; ++i) {
    const int kind = m.ItemKind[i];
    if (kind > 0) {
      ui::TChartSeries* s = Chart1->Series(AtomSeriesBase + kind);
      if (!s) continue;
      m.ItemPoint[i] = s->AddXY(m.ViewX[i], m.ViewY[i], m.ItemLabel[i]);
      if (!s->ShowInLegend()) {
        s->SetShowInLegend(true);
        s->SetTitle(v.Label[kind].str());
      }
    } else if (m.ItemEq[i] == 1 && i > 1) {
      m.ItemPoint[i] = Chart1->Series(LineSeriesOf(kind))->AddArrow(m.ViewX[i - 1], m.ViewY[i - 1], m.ViewX[i], m.ViewY[i],
                                                         m.ItemLabel[i]);
    }
  }
  // The list is rebuilt in series order, the four line series first and then the atoms, because
  // the handlers use an entry's position as its series index.
  CheckListBox1->Clear();
  const char* fixed[4] = {"AxesLatt", "AxesFract", "Cell", "Cell2"};
  for (int k = 0; k < 4; ++k) {
    const ui::TChartSeries* s = Chart1->Series(k);
    const ui::TCheckBoxState state = !s->Active() ? ui::cbUnchecked : s->Marks().Visible ? ui::cbChecked : ui::cbGrayed;
    CheckListBox1->AddItem(fixed[k], state);
  }
  // The second cell can be switched only when it has items, that is when Cell2Start lies before
  // AtomStart.
  SetEntryEnabled(CheckListBox1, 3, m.Cell2Start < m.AtomStart);
  for (int n = 1; n <= v.AtomCount; ++n) {
    const bool drawn = Chart1->Series(AtomSeriesBase + n)->ShowInLegend();
    const int e = CheckListBox1->AddItem(v.Label[n].str(), drawn ? ui::cbChecked : ui::cbUnchecked);
    // An atom without a drawn position keeps its entry, so that the numbering stays in step with
    // the series, but the entry cannot be clicked.
    if (!drawn) SetEntryEnabled(CheckListBox1, e, false);
  }
  // Only after all entries exist, since restoring looks at their enabled flags.
  if (listStatesSaved_) RestoreListStates();
  ui::StatusPanelFit(StatusBar1, 0, PictAtomCountText(m));
  // Needs the ItemPoint values stored above, as it rewrites the labels of points already in the
  // series.
  SetAtomLabels(PictLabelMode);
  PictState.PictureDrawn = true;
  PictTitle();
}

// Moves the existing points to the new view coordinates. The branches mirror those of
// FillPictSeries, so ItemPoint is read only for items that were given a point there.
void TPictDlg::UpdatePictSeries() {
  TPictModel& m = PictModel;
  for (int i = 1; i <= m.ItemCount; ++i) {
    const int kind = m.ItemKind[i];
    if (kind > 0) {
      ui::TChartSeries* s = Chart1->Series(AtomSeriesBase + kind);
      if (s && m.ItemPoint[i] < s->Count()) s->SetXY(m.ItemPoint[i], m.ViewX[i], m.ViewY[i]);
    } else if (m.ItemEq[i] == 1 && i > 1) {
      ui::TChartSeries* s = Chart1->Series(LineSeriesOf(kind));
      s->SetXY(m.ItemPoint[i], m.ViewX[i - 1], m.ViewY[i - 1]);
      s->SetArrowEnd(m.ItemPoint[i], m.ViewX[i], m.ViewY[i]);
    }
  }
  MoveBonds();
  Chart1->Invalidate();
}

void TPictDlg::SetAtomLabels(int mode) {
  PictLabelMode = mode;
  // The qualified name is needed: inside the class, SetAtomLabels alone would find this member and
  // hide the free function that writes ItemLabel.
  selvane::SetAtomLabels(vzdp[0], PictModel, mode);
  const TPictModel& m = PictModel;
  for (int i = m.AtomStart; i <= m.ItemCount; ++i) {
    ui::TChartSeries* s = Chart1->Series(AtomSeriesBase + m.ItemKind[i]);
    if (s && m.ItemKind[i] > 0 && m.ItemPoint[i] < s->Count()) s->SetLabel(m.ItemPoint[i], m.ItemLabel[i]);
  }
}

void TPictDlg::PictTitle() {
  std::string text;
  for (const std::string& line : PictTitleLines(vzdp[0], PictRotation.RotAngles)) text += (text.empty() ? "" : "\n") + line;
  Chart1->SetTitleText(text);
}

void TPictDlg::PictStatusCounts() {
  ui::StatusPanelFit(StatusBar1, 0, PictAtomCountText(PictModel));
  BondStatus();
}

void TPictDlg::BondStatus() {
  const int bonds = PictBonds.BondCount;
  // The " !!!" warns that the list is full: CalcBondList stops at MaxPictBonds, so bonds may be
  // left out. Thus 5000 bonds read " Bonds:5000 !!!".
  ui::StatusPanelFit(StatusBar1, 1,
                     bondsCalculated_ ? FormatText(" Bonds:%d%s", bonds, bonds == MaxPictBonds ? " !!!" : "")
                                      : std::string(NoBondsCalculated));
}

void TPictDlg::SetHighlight(int item, const std::string& text) {
  ui::TChartSeries* s = Chart1->Series(SeriesHighlight);
  if (!s) return;
  // Cleared before the range test, so an item outside the model, such as -1, simply removes the
  // mark. Item and text are kept because Rotate calls this again to let the mark follow its atom.
  s->Clear();
  HighlightItem = item;
  HighlightText = text;
  if (item >= 0 && item <= PictModel.ItemCount) {
    PopupItem = item;
    s->AddXY(PictModel.ViewX[item], PictModel.ViewY[item], text);
  }
}

// Full redraw of slot 0: old picture out, model built, series created and filled, then rotated.
// The model must exist before the series are filled, and the series before SpinEditRotAll moves
// their points.
void TPictDlg::InicKres() {
  if (PictState.PictureDrawn) ClearPicture();
  SetCaption(FormatText("%s - %s", "Selvane Picture", FileNameOnly(vzdp[0].FileName.str()) +
                                                           ExtractFileExt(vzdp[0].FileName.str())));
  // Clears the view coordinates of the previous structure; the points get their real places in the
  // rotation that SpinEditRotAll starts.
  for (int i = 0; i <= MaxPictItems; ++i) PictModel.ViewX[i] = PictModel.ViewY[i] = PictModel.ViewZ[i] = 0;
  Prectipxcel();
  BuildPictModel(vzdp[0], vzdgen(), PictModel);
  CreatePictSeries();
  FillPictSeries();
  PictState.PictureDrawn = true;
  SpinEditRotAll();
  // ResetZoomOnDraw works for one drawing: a caller that sets it false keeps the present zoom
  // once, and the line at the end turns it on again.
  if (ResetZoomOnDraw) {
    Chart1->UndoZoomAll();
    // ZoomPercent takes no chart argument and acts on ActiveChart, so this must be set first. 85
    // percent zooms out a little and leaves a margin around the structure.
    ui::ActiveChart = Chart1;
    Chart1->Redraw();
    ui::ZoomPercent(85);
    Rotate();
  }
  ResetZoomOnDraw = true;
}

// Rebuilds the model and its series but, unlike InicKres, does not reset the zoom. The bonds are
// dropped with the old picture, while the check states are carried over.
void TPictDlg::PrepocetBunky() {
  Prectipxcel();
  ButtonCalcCell->setEnabled(false);
  ClearPicture();
  BuildPictModel(vzdp[0], vzdgen(), PictModel);
  CreatePictSeries();
  // Rotated before filling, so the points are added at their final places. The empty limits stand
  // in for axis limits that are not read here.
  RotatePicture(PictRotation.RotAngles, PictModel, {});
  FillPictSeries();
}

// Tries to refresh only the edges of the second cell, which keeps series and bonds; the full
// rebuild follows only when that reports false.
void TPictDlg::PrepocetBunky1() {
  if (!RefreshCell2Edges(vzdp[0], PictModel)) {
    PrepocetBunky();
    return;
  }
  Rotate();
}

void TPictDlg::ResetCenter() {
  // Read before RecentreOnRange, which may change the centre. The old centre's chart label is set
  // back to ItemLabel, because StredDoAtomu may have put ">>" and "<<" around it.
  const int before = PictState.CentreItem;
  if (before > 0 && before <= PictModel.ItemCount && PictModel.ItemKind[before] > 0)
    Chart1->Series(AtomSeriesBase + PictModel.ItemKind[before])
        ->SetLabel(PictModel.ItemPoint[before], PictModel.ItemLabel[before]);
  RecentreOnRange(vzdp[0], PictModel);
  Rotate();
}

// ---------------------------------------------------------------- rotation

void TPictDlg::Rotate() {
  // Redrawn first, so that the limits read next belong to the current state of the axes.
  Chart1->Redraw();
  const ChartLimits limits{Chart1->BottomAxis().Minimum(), Chart1->BottomAxis().Maximum(),
                           Chart1->LeftAxis().Minimum(), Chart1->LeftAxis().Maximum()};
  RotatePicture(PictRotation.RotAngles, PictModel, limits);
  // Repeated with the stored item and text, since the marked point needs the view coordinates just
  // calculated.
  SetHighlight(HighlightItem, HighlightText);
  Memo1->Lines.Clear();
  for (const std::string& line : PictRotation.MatrixLines) Memo1->Lines.Add(line);
  if (PictRotation.ShowRotationDiagnostics) {
    Memo2->Lines.Clear();
    for (const std::string& line : PictRotation.DiagnosticLines) Memo2->Lines.Add(line);
  }
  PictTitle();
  UpdatePictSeries();
}

void TPictDlg::SpinEditRotAll() {
  settingSpins_ = true;
  SpinEditRota->SetValue(static_cast<int>(std::lround(PictRotation.RotAngles[0])));
  SpinEditRotb->SetValue(static_cast<int>(std::lround(PictRotation.RotAngles[1])));
  SpinEditRotc->SetValue(static_cast<int>(std::lround(PictRotation.RotAngles[2])));
  settingSpins_ = false;
  Rotate();
}

void TPictDlg::SpinEditRotChange(int axis) {
  if (settingSpins_) return;
  ui::TSpinEdit* s = axis == 0 ? SpinEditRota : axis == 1 ? SpinEditRotb : SpinEditRotc;
  double& angle = PictRotation.RotAngles[axis];
  const double v = ui::SpinEditValue(s, static_cast<int>(std::lround(angle)));
  if (v == angle) return;
  // TypedAngle may give another angle than the one typed, so the box is rewritten from the stored
  // value, with the flag set to keep this from coming back as a new input.
  angle = TypedAngle(v);
  settingSpins_ = true;
  s->SetValue(static_cast<int>(angle));
  settingSpins_ = false;
  Rotate();
}

// Turns about a screen axis (0, 1 or 2), unlike SpinEditRotChange, which sets one stored angle.
// Such a turn can change all three angles, hence the refill of every box.
void TPictDlg::SpinRot(int axis, double step) {
  Vec3 d{};
  d[axis] = step;
  ApplyScreenRotation(d);
  SpinEditRotAll();
}

void TPictDlg::MouseDown(Qt::MouseButton button, int x, int y) {
  if (button != Qt::LeftButton) return;
  dragX_ = x;
  dragY_ = y;
  // A left drag rotates: the chart's own zoom of this press is cancelled.
  Chart1->CancelMouse();
}

void TPictDlg::MouseMove(int x, int y) {
  // Repeated events at the same position end here, without a needless rotation.
  if (x == lastX_ && y == lastY_) return;
  lastX_ = x;
  lastY_ = y;
  MousePosLabel(x, y);
  if (dragX_ > 0) MouseRot();
}

// Turns the pending drag and wheel movement into one rotation about the screen axes. Sideways
// movement goes to axis 1, vertical movement to axis 0, one unit per pixel: a drag from (100, 50)
// to (112, 45) gives -5 on axis 0 and 12 on axis 1.
void TPictDlg::MouseRot() {
  Vec3 d{};
  if (dragX_ > 0) d[1] = lastX_ - dragX_;
  if (dragY_ > 0) d[0] = lastY_ - dragY_;
  // Only the direction of the wheel counts; the size of the turn is RotStep.
  if (wheelDelta_ != 0) d[2] = (wheelDelta_ > 0 ? 1 : -1) * PictRotation.RotStep;
  // The start of the drag moves along, so the next event adds only the new distance.
  if (dragX_ >= 0) {
    dragX_ = lastX_;
    dragY_ = lastY_;
  }
  // Used up here; otherwise the next mouse movement would repeat the wheel step.
  wheelDelta_ = 0;
  ApplyScreenRotation(d);
  SpinEditRotAll();
}

void TPictDlg::ResetPict() {
  PictRotation.RotAngles = {0, 0, 0};
  SpinEditRotAll();
  Chart1->UndoZoomAll();
  ui::ActiveChart = Chart1;
  Chart1->Redraw();
  ui::ZoomPercent(85);
  RefreshPictLists();
  // Rotated once more, because the zoom has changed the axis limits that Rotate passes on.
  Rotate();
}

// Makes an item the centre and marks its label as ">>label<<". The mark goes to the chart only,
// never into ItemLabel, which is why the former centre can be restored from there. With an
// octahedron atom set, LabelRotOkt does the labelling instead.
void TPictDlg::StredDoAtomu(int item) {
  TPictModel& m = PictModel;
  const int before = PictState.CentreItem;
  if (before > 0 && before <= m.ItemCount && m.ItemKind[before] > 0)
    Chart1->Series(AtomSeriesBase + m.ItemKind[before])->SetLabel(m.ItemPoint[before], m.ItemLabel[before]);
  CentreOnItem(vzdp[0], m, item);
  if (PictState.PictOctahedronAtom == 0 && item >= 1 && item <= m.ItemCount && m.ItemKind[item] > 0)
    Chart1->Series(AtomSeriesBase + m.ItemKind[item])->SetLabel(m.ItemPoint[item], ">>" + m.ItemLabel[item] + "<<");
  Rotate();
  // After Rotate, because it reads the view coordinates that Rotate renews.
  CentreChartOnItem(PictState.CentreItem);
  if (PictState.PictOctahedronAtom != 0) LabelRotOkt();
}

void TPictDlg::ZoomButton(bool in) {
  // A step of 20 gives 120 percent for zooming in and 80 percent for zooming out.
  const int step = ui::SpinEditValue(SpinEditZoomStep, 20);
  ui::ActiveChart = Chart1;
  ui::ZoomPercent(in ? 100 + step : 100 - step);
  Rotate();
}

// Gives both axes the same length per pixel by widening the finer one about its middle; neither
// range is ever narrowed, so nothing drops out of view. Ranges of 10 by 10 on 500 by 400 pixels
// give 0.02 and 0.025; x grows by 1.25 on each side to 12.5, and 12.5 / 500 is 0.025 too.
void TPictDlg::EqualAxisScale() {
  ui::TChartAxis &x = Chart1->BottomAxis(), &y = Chart1->LeftAxis();
  const double a = x.Maximum() - x.Minimum(), b = y.Maximum() - y.Minimum();
  const QRect r = Chart1->ChartRect();
  // An empty range or a chart without area would lead to a division by zero below.
  if (a * b == 0 || r.width() <= 0 || r.height() <= 0) return;
  const double cx = a / r.width(), cy = b / r.height();
  double x0 = x.Minimum(), x1 = x.Maximum(), y0 = y.Minimum(), y1 = y.Maximum();
  if (cx < cy) {
    const double grow = (a * cy / cx - a) / 2;
    x0 -= grow, x1 += grow;
  } else if (cx > cy) {
    const double grow = (b * cx / cy - b) / 2;
    y0 -= grow, y1 += grow;
  }
  x.SetMinMax(x0, x1);
  y.SetMinMax(y0, y1);
}

// Shifts the axis without changing its span. The limit on the side of the movement goes first, so
// that the minimum never passes the maximum: centring 0..10 on 25 sets the maximum to 30, then the
// minimum to 20.
void TPictDlg::CentreAxisOn(ui::TChartAxis& axis, double v) {
  const double s = v - (axis.Maximum() + axis.Minimum()) / 2;
  if (s > 0) {
    axis.SetMaximum(axis.Maximum() + s);
    axis.SetMinimum(axis.Minimum() + s);
  } else if (s < 0) {
    axis.SetMinimum(axis.Minimum() + s);
    axis.SetMaximum(axis.Maximum() + s);
  }
}

void TPictDlg::CentreChartOnItem(int item) {
  if (item < 1 || item > PictModel.ItemCount) return;
  CentreAxisOn(Chart1->BottomAxis(), PictModel.ViewX[item]);
  CentreAxisOn(Chart1->LeftAxis(), PictModel.ViewY[item]);
}

// ---------------------------------------------------------------- check lists

void TPictDlg::CheckListBox1Click() {
  // Applies every entry, not just the clicked one, so it also serves after the list was changed by
  // code.
  for (int k = 0; k < CheckListBox1->Count(); ++k) {
    ui::TChartSeries* s = Chart1->Series(k);
    if (!s) continue;
    const ui::TCheckBoxState state = CheckListBox1->State(k);
    s->SetActive(state != ui::cbUnchecked);
    s->Marks().Visible = state == ui::cbChecked;
  }
  Chart1->Invalidate();
}

// The atom list leads: it is applied to the chart and the type list is then rebuilt from it.
void TPictDlg::RefreshPictLists() {
  CheckListBox1Click();
  RadioGroup1Nastav(1);
}

void TPictDlg::SetListRange(ui::TCheckBoxState state, int first, int last) {
  const int count = CheckListBox1->Count();
  // A bound outside the entries after the line series is replaced by the first or last of them. In
  // a list of 12 entries, 0 and 20 become 4 and 11. The four line entries are never touched.
  if (first < AtomSeriesBase + 1 || first > count - 1) first = AtomSeriesBase + 1;
  if (last < AtomSeriesBase + 1 || last > count - 1) last = count - 1;
  for (int k = first; k <= last; ++k) CheckListBox1->SetState(k, state);
  RefreshPictLists();
}

// Copies the state of one atom entry to all atoms with the same atomic number, whatever their
// labels. An entry that is not an atom changes nothing.
void TPictDlg::SetListSameElement(int entry) {
  const tvzd& v = vzdp[0];
  const int atom = entry - AtomSeriesBase;
  if (atom < 1 || atom > v.AtomCount) return;
  const ui::TCheckBoxState state = CheckListBox1->State(entry);
  for (int n = 1; n <= v.AtomCount; ++n)
    if (v.AtomicNumber[n] == v.AtomicNumber[atom] && AtomSeriesBase + n < CheckListBox1->Count())
      CheckListBox1->SetState(AtomSeriesBase + n, state);
  RefreshPictLists();
}

// Mode 1 builds the type list from the atom list; any other mode copies the type states back.
// Copying back alters only the list, so the caller has to run CheckListBox1Click for the chart to
// follow.
void TPictDlg::RadioGroup1Nastav(int mode) {
  const tvzd& v = vzdp[0];
  const int atomEnd = std::min(BondSeriesFirst, CheckListBox1->Count());
  if (mode == 1) {
    CheckListBox2->Clear();
    for (int i = 1; i <= v.FormulaCount; ++i) {
      const std::string symbol = DelBlanks(v.FormulaSymbol[i].str());
      for (int k = AtomSeriesBase + 1; k < atomEnd; ++k)
        if (EntryElement(CheckListBox1->ItemText(k)) == symbol) {
          // The first matching entry decides the state of the element; a symbol with no entry gets
          // no line.
          CheckListBox2->AddItem(symbol, CheckListBox1->State(k));
          break;
        }
    }
    // Each pair is formed once in formula order: symbols Na and Cl give Na-Na, Na-Cl and Cl-Cl,
    // but no Cl-Na.
    for (int i = 1; i <= v.FormulaCount; ++i)
      for (int j = i; j <= v.FormulaCount; ++j) {
        const std::string pair = DelBlanks(v.FormulaSymbol[i].str()) + "-" + DelBlanks(v.FormulaSymbol[j].str());
        for (int k = BondSeriesFirst; k < BondSeriesEnd && k < CheckListBox1->Count(); ++k)
          if (BondEntryElements(CheckListBox1->ItemText(k)) == pair) {
            CheckListBox2->AddItem(pair, CheckListBox1->State(k));
            break;
          }
      }
    return;
  }
  for (int t = 0; t < CheckListBox2->Count(); ++t) {
    const std::string text = CheckListBox2->ItemText(t);
    const ui::TCheckBoxState state = CheckListBox2->State(t);
    const bool pair = text.find('-') != std::string::npos;
    for (int k = AtomSeriesBase + 1; k < CheckListBox1->Count(); ++k) {
      const bool bond = k >= BondSeriesFirst && k < BondSeriesEnd;
      // Elements are matched with atom entries and pairs with bond entries only, so switching an
      // element leaves its bonds alone.
      if (bond != pair) continue;
      const std::string entry = CheckListBox1->ItemText(k);
      if ((pair ? BondEntryElements(entry) : EntryElement(entry)) == text) CheckListBox1->SetState(k, state);
    }
  }
}

void TPictDlg::SaveListStates() {
  // States are kept by position, not by label, and entries beyond the bound are not remembered.
  for (int k = 0; k < CheckListBox1->Count() && k < MaxSavedListStates; ++k) savedStates_[k] = CheckListBox1->State(k);
  listStatesSaved_ = true;
}

void TPictDlg::RestoreListStates() {
  // Cleared first, so that one save is restored only once.
  listStatesSaved_ = false;
  // Saved states beyond the present list are ignored. The four line entries are restored even when
  // disabled.
  for (int k = 0; k < CheckListBox1->Count() && k < MaxSavedListStates; ++k) {
    // An entry without drawn positions stays unchecked.
    if (!(CheckListBox1->item(k)->flags() & Qt::ItemIsEnabled) && k > AtomSeriesBase) continue;
    CheckListBox1->SetState(k, savedStates_[k]);
  }
  // SetState changed only the list; this carries the states to the series and the type list.
  RefreshPictLists();
}

}  // namespace morvelan::selvane
