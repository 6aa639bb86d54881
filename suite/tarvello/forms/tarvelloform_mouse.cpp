// The main window's mouse and keys over the chart: the mouse panels, the
// point under the mouse and the cross hair, clicks on the legend and on the
// patterns with their popups, the wheel, the key tables, the zoom events,
// printing, the chart picture, the foot line and the graph title.
#include <QBuffer>
#include <QPainter>
#include <QPrinter>
#include <Qt>

#include <filesystem>

#include <unistd.h>

#include "suite/common/file_io.h"
#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/tarvello/forms/dialog_parts.h"
#include "suite/tarvello/forms/tarvelloform.h"
#include "suite/tarvello/grafkeys.h"
#include "suite/tarvello/slotstore.h"
#include "suite/tarvello/statustexts.h"
#include "suite/tarvello/forms/tarvellocommands.h"
#include "suite/tarvello/zoom.h"
#include "suite/ui/colors.h"
#include "suite/ui/qt_text.h"

namespace morvelan::tarvello::forms {

namespace {

namespace logic = morvelan::tarvello::TTarvelloForm;

// Turns mouse, wheel and key events over the chart into changes of the shared Tarvello state and
// brings the chart back into line with it, mostly through SyncChart. BindChartEvents connects the
// handlers. MousePosLabel keeps MouseInChart, without which the keys do nothing, and clicks move
// the focus before they open a popup. Printing, picture and hard copy put a foot line on the chart
// for the time of the output and take it off again. InPlotRect counts the border pixels as
// outside.
bool InPlotRect(const ui::TChart& chart, int x, int y) {
  const QRect r = chart.ChartRect();
  return x > r.left() && x < r.right() && y > r.top() && y < r.bottom();
}

// The form with an error code does not throw; if the folder cannot be read the text is empty and
// the foot line shows "[]".
std::string CurrentFolder() {
  std::error_code ec;
  return std::filesystem::current_path(ec).string();
}

}  // namespace

void TTarvelloForm::BindChartEvents() {
  ui::TChart& c = *DBChart1;
  c.OnMouseMove = [this](unsigned, int x, int y) {
    // A repeated event at the same pixel is dropped, which saves the hit test over all the slots.
    if (Tarvello.Slots.XrdCount == 0 || (x == MouseX && y == MouseY)) return;
    MousePosLabel(x, y);
  };
  c.OnClickLegend = [this](int row, Qt::MouseButton button, unsigned, int x, int y) { LegendClick(row, button, x, y); };
  c.OnClickSeries = [this](int, int, Qt::MouseButton button, unsigned, int x, int y) { SeriesClick(button, x, y); };
  c.OnMouseWheel = [this](int delta, unsigned, int x, int y, bool& handled) { ChartWheel(delta, x, y, handled); };
  // The chart's own zoom rectangle and panning become the program's ranges.
  auto takeAxes = [this] {
    ui::TChart& ch = *DBChart1;
    SetXYRange(ch.BottomAxis().Minimum(), ch.BottomAxis().Maximum(), ch.LeftAxis().Minimum(),
               ch.LeftAxis().Maximum());
    AfterZoom();
  };
  // A zoom is also pushed on the zoom stack, after takeAxes has stored the new ranges. Panning
  // uses takeAxes alone and adds no undo step.
  c.OnZoom = [this, takeAxes] {
    takeAxes();
    PushMainZoom();
    UpdateZoomCommands(*this);
  };
  c.OnUndoZoom = [this] {
    ui::TChart& ch = *DBChart1;
    ZoomOutToRanges(ch.BottomAxis().Minimum(), ch.BottomAxis().Maximum(), ch.LeftAxis().Minimum(),
                    ch.LeftAxis().Maximum());
    AfterZoom();
  };
  c.OnScroll = takeAxes;
  // A full redraw wipes the cross hair.
  c.OnBeforeDrawSeries = [this] {
    view_->Overlay.clear();
    ForgetCrossHair();
  };
  // The one place where the overlay lines are painted; DrawCrossHair merely fills the list.
  c.OnAfterDraw = [this](QPainter& p) {
    for (const ChartView::OverlayLine& l : view_->Overlay) {
      p.setPen(QPen(l.Color, 1, l.Style));
      p.drawLine(l.From, l.To);
    }
  };
  // Legend place and 3D offsets are computed in pixels from the plot's size, so both must be
  // worked out anew.
  c.OnResize = [this] {
    Call(Tarvello.Ops.PlaceLegend);
    if (View3D) Apply3D();
  };
  c.OnDblClick = [this](int x, int y) { ChartDoubleClick(x, y); };
  OnKeyDown = [this](int& key, unsigned shift) { ChartKeyDown(key, shift); };
  OnKeyPress = [this](char& key) { ChartKeyPress(key); };
}

// Stores the position, fills the mouse panels, looks for a pattern point under the mouse and
// redraws the cross hair. Outside the plot the panels keep their last texts.
void TTarvelloForm::MousePosLabel(int x, int y) {
  MouseX = x;
  MouseY = y;
  MouseInChart = InPlotRect(*DBChart1, x, y);
  TSlotModel& m = Tarvello.Slots;
  if (MouseInChart) {
    TPeakNavigation& nav = Tarvello.Nav;
    nav.MouseX = DBChart1->BottomAxis().CalcPosPoint(x);
    nav.MouseY = DBChart1->LeftAxis().CalcPosPoint(y);
    const std::array<std::string, 4> p = MousePanelTexts(nav.MouseX, nav.MouseY);
    // The four texts go to panels 5 to 8.
    for (int i = 0; i < 4; ++i) ui::StatusPanelGrow(StatusBarMouse, 5 + i, p[static_cast<size_t>(i)]);

    // The pattern point under the mouse: the last hit wins.
    int hitX = -1, hitXIndex = -1, hitP = -1;
    for (int s = FirstXrdSlot; s <= LastXrdSlot; ++s)
      if (XrdSlotUsed(s) && s < DBChart1->SeriesCount())
        if (int k = DBChart1->Series(s)->Clicked(x, y); k >= 0) {
          hitX = s;
          hitXIndex = k;
        }
    for (int r = FirstPntSlot; r <= LastPntSlot; ++r)
      if (PntSlotUsed(r) && r < DBChart1->SeriesCount() && DBChart1->Series(r)->Clicked(x, y) >= 0) hitP = r;
    if (hitX >= 0) {
      if (Tarvello.Settings.MouseRead) ShowPeakMark(hitX, hitXIndex);
      LabelXrdProc(hitX);
    } else {
      // With no pattern under the mouse the bar goes back to the focused slot.
      LabelXrdProc(m.FocusXrd);
    }
    if (hitP >= 0) LabelPntProc(hitP);
    else if (m.PntCount > 0) LabelPntProc(m.FocusPnt);
    HoverShown = hitX >= 0 || hitP >= 0;
    nav.XrdStepIndex = -1;
  }
  // The cross hair follows the mouse on the overlay layer.
  const bool drawn = Tarvello.Zoom.CrossHairX >= 0;
  if (drawn) {
    ForgetCrossHair();
    view_->Overlay.clear();
  }
  if (MouseInChart && Tarvello.Settings.CrossHair) DrawCrossHair(x, y);
  // The layer is redrawn if a cross hair was there or is there now. When the mouse leaves the plot
  // the first half holds and the old lines vanish; with neither, the redraw is saved.
  if (drawn || Tarvello.Zoom.CrossHairX >= 0) DBChart1->RedrawOverlay();
}

// Fills the overlay list and remembers the position, which also marks the cross hair as present.
// The caller has to redraw the layer.
void TTarvelloForm::DrawCrossHair(int x, int y) {
  const QRect r = DBChart1->ChartRect();
  const QColor pen = ui::ToQColor(Tarvello.Settings.AxisTextColor);
  view_->Overlay.clear();
  view_->Overlay.push_back({QPoint(x, r.top()), QPoint(x, r.bottom()), pen, Qt::SolidLine});
  view_->Overlay.push_back({QPoint(r.left(), y), QPoint(r.right(), y), pen, Qt::SolidLine});
  Tarvello.Zoom.CrossHairX = x;
  Tarvello.Zoom.CrossHairY = y;
  // Wavelength marks: where the same d-spacing lies for the other lines.
  for (double t : CrossHairWaveMarks(DBChart1->BottomAxis().CalcPosPoint(x))) {
    const int px = static_cast<int>(DBChart1->BottomAxis().CalcPosValue(t));
    // A mark outside the plot is left out; without the test its line would run over the axis
    // texts.
    if (InPlotRect(*DBChart1, px, y))
      view_->Overlay.push_back({QPoint(px, r.top()), QPoint(px, r.bottom()), pen, Qt::DotLine});
  }
}

// Finds the slot behind a legend row, gives it the focus and, on the right button, opens its
// popup.
void TTarvelloForm::LegendClick(int row, Qt::MouseButton button, int x, int y) {
  // Legend row n (from 1) is the n-th listed slot.
  int slot = -1;
  // Must list the slots in the legend's own order, diffractograms before references. If the first
  // shown slots are 2, 5 and 9, row 1 stops at n = 2 and gives slot 5.
  for (int i = FirstXrdSlot, n = 0; i <= LastPntSlot; ++i) {
    if (i <= LastXrdSlot ? !XrdSlotShown(i) : !PntSlotShown(i)) continue;
    if (++n == row + 1) {
      slot = i;
      break;
    }
  }
  // A row beyond the listed slots changes nothing.
  if (slot < 0) return;
  const double scale = Tarvello.Startup.ScreenScale;
  // Left of the legend and below the click, with distances grown by the screen scale: at 1.5 they
  // are 180 and 60 pixels.
  const QPoint at = DBChart1->mapToGlobal(QPoint(DBChart1->legend->outerRect().left() - static_cast<int>(120 * scale),
                                                 y + static_cast<int>(40 * scale)));
  (void)x;
  TSlotModel& m = Tarvello.Slots;
  if (slot <= LastXrdSlot) {
    ClickedXrd = slot;
    // The focus may end on another slot than the one clicked. The comparison below must therefore
    // come after this call; it decides between the two popups.
    logic::NastavFokusXrd(slot);
    if (button == Qt::RightButton && OpenPopup) {
      const std::string title = FormatText("%2d%s%s", slot, std::string(1, XrdSlotMark(slot)), m.XrdSlots[slot].Name);
      OpenPopup(m.FocusXrd == slot ? TarvelloPopup::Diffractogram : TarvelloPopup::Calculated, title, at);
    }
  } else {
    ClickedPnt = slot;
    logic::NastavFokusPnt(slot);
    if (button == Qt::RightButton && OpenPopup)
      OpenPopup(TarvelloPopup::Reference,
                FormatText("%2d%s%s", slot - 100, std::string(1, PntSlotMark(slot)), m.PntSlots[slot].Name), at);
  }
  SyncChart();
}

// Diffractograms and references are searched separately, so one click can move both foci.
void TTarvelloForm::SeriesClick(Qt::MouseButton button, int x, int y) {
  TSlotModel& m = Tarvello.Slots;
  const double scale = Tarvello.Startup.ScreenScale;
  // Downwards with a break, so the highest slot wins, the same one that MousePosLabel describes
  // while hovering.
  for (int s = LastXrdSlot; s >= FirstXrdSlot; --s) {
    if (!XrdSlotUsed(s) || s >= DBChart1->SeriesCount() || DBChart1->Series(s)->Clicked(x, y) < 0) continue;
    ClickedXrd = s;
    logic::NastavFokusXrd(s);
    if (button == Qt::RightButton && OpenPopup) {
      // A calculated member hands the focus to its leader: its own popup.
      const std::string title = FormatText("%2d%s%s", s, std::string(1, XrdSlotMark(s)), m.XrdSlots[s].Name);
      OpenPopup(m.FocusXrd == s ? TarvelloPopup::Diffractogram : TarvelloPopup::Calculated, title,
                DBChart1->mapToGlobal(QPoint(x + static_cast<int>(30 * scale), y)));
    }
    break;
  }
  for (int r = LastPntSlot; r >= FirstPntSlot; --r) {
    if (!PntSlotUsed(r) || r >= DBChart1->SeriesCount() || DBChart1->Series(r)->Clicked(x, y) < 0) continue;
    ClickedPnt = r;
    logic::NastavFokusPnt(r);
    // Opened if the reference really took the focus; a slot that refused it gets no popup.
    if (button == Qt::RightButton && OpenPopup && m.FocusPnt == r)
      OpenPopup(TarvelloPopup::Reference,
                FormatText("%2d%s%s", r - 100, std::string(1, PntSlotMark(r)), m.PntSlots[r].Name),
                DBChart1->mapToGlobal(QPoint(x + static_cast<int>(30 * scale), y)));
    break;
  }
  // The click does not start a zoom rectangle.
  DBChart1->CancelMouse();
  SyncChart();
}

void TTarvelloForm::ChartWheel(int delta, int x, int y, bool& handled) {
  // Set before the tests, so the wheel event counts as used even when nothing is done with it.
  handled = true;
  if (x < 0 || y < 0 || x >= DBChart1->width() || y >= DBChart1->height()) return;
  // Over the visible legend the wheel moves the focus from slot to slot, elsewhere it shifts the x
  // range. A delta of 0 goes the same way as a negative one.
  if (DBChart1->LegendVisible() && DBChart1->legend->outerRect().contains(x, y)) {
    if (delta <= 0) logic::FokusXrdDn();
    else logic::FokusXrdUp();
  } else {
    ShiftXRange(delta <= 0 ? 0.1 : -0.1);
  }
  SyncChart();
}

void TTarvelloForm::ChartKeyDown(int& key, unsigned shift) {
  // The keys act while the mouse is inside the plot, as last noted by MousePosLabel.
  if (!MouseInChart) return;
  ChartKey k = ChartKey::Other;
  switch (key) {
    case Qt::Key_Left: k = ChartKey::Left; break;
    case Qt::Key_Right: k = ChartKey::Right; break;
    case Qt::Key_Up: k = ChartKey::Up; break;
    case Qt::Key_Down: k = ChartKey::Down; break;
    case Qt::Key_Delete: k = ChartKey::Delete; break;
    case Qt::Key_PageDown: k = ChartKey::PageDown; break;
    case Qt::Key_Insert: k = ChartKey::Insert; break;
    case Qt::Key_PageUp: k = ChartKey::PageUp; break;
    case Qt::Key_Home: k = ChartKey::Home; break;
    case Qt::Key_End: k = ChartKey::End; break;
    case Qt::Key_Backspace: k = ChartKey::Backspace; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: k = ChartKey::Enter; break;
    // Other keys are passed on as Other, with Ctrl and Shift.
    default: break;
  }
  // The namespace is needed: inside the class the bare name would find this method itself.
  tarvello::ChartKeyDown(k, (shift & ssCtrl) != 0, (shift & ssShift) != 0);
  SyncChart();
}

void TTarvelloForm::ChartKeyPress(char& key) {
  if (!MouseInChart) return;
  tarvello::ChartKeyPress(key);
  SyncChart();
}

// ------------------------------------------------------------ output

void TTarvelloForm::SetChartFoot(const std::string& text, int kind) {
  (void)kind;  // kinds 0 (printing) and 1 (picture) add no extra text
  std::string when = DateTimeText(Now());
  // Cuts the last three characters, so a time ending in 12:34:56 ends in 12:34. The size test
  // keeps a shorter text from wrapping the subtraction.
  if (when.size() >= 3) when.resize(when.size() - 3);  // without the seconds
  DBChart1->SetFootText(FormatText("%s %s %s %s", Tarvello.Startup.ProgramName, when, text, std::string()));
  DBChart1->SetFootVisible(true);
}

void TTarvelloForm::ClearChartFoot() {
  DBChart1->SetFootVisible(false);
  DBChart1->SetFootText("");
}

void TTarvelloForm::Tisk() {
  PrintWithDialog([this](QPrinter& printer, const std::string& name) { return TiskNa(printer, name); });
}

bool TTarvelloForm::TiskNa(QPrinter& printer, const std::string& printerName) {
  // The setting is used with its sign turned: -40 gives 40, in the foot line and for the printer
  // alike.
  const int resolution = -Tarvello.Settings.PrinterResolution;
  SetChartFoot(FormatText("Res:%d [%s]", resolution, CurrentFolder()), 0);
  const bool printed = PrintChartLandscape(*DBChart1, printer, resolution);
  // Taken off whether or not the printing worked.
  ClearChartFoot();
  if (printed) PomZpravaM(FormatText("Sent to printer: %s Res:%d", printerName, resolution));
  return printed;
}

// Called after a write has failed, and judges by the folder as it is now. The missing folder is
// tested first, because the access test fails for it too and would give the less exact reason.
std::string WhyNotWritten(const std::string& file) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(NativePath(file)).parent_path();
  std::error_code ec;
  if (!folder.empty() && !fs::is_directory(folder, ec)) return "its folder " + folder.string() + " does not exist";
  // A name without a folder, such as "a.svg", is judged by the current folder.
  if (::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0) return "its folder may not be written";
  return "the write failed";
}

void TTarvelloForm::SaveChartPicture() {
  const TSlotModel& m = Tarvello.Slots;
  FileDialogRequest rq;
  rq.title = "Save Graph to File";
  rq.defaultExt = "svg";
  rq.filter = "Scalable vector graphics (svg)|*.svg|Portable network graphics (png)|*.png|Windows bitmap (bmp)|*.bmp|";
  rq.fileName = XrdSlotUsed(m.FocusXrd) ? m.XrdSlots[m.FocusXrd].Name : std::string();
  FileDialogResult res;
  if (!GetPrompter().SaveFileDialog(rq, res) || res.files.empty()) return;
  static const char* const exts[] = {".svg", ".png", ".bmp"};
  // The filters count from 1: index 2 gives kind 1, ".png". An index of 0 or below counts as 1,
  // one above 3 as 3.
  const int kind = std::clamp(res.filterIndex, 1, 3) - 1;
  // The filter decides over a typed extension: "a.svg" with the third filter is written as
  // "a.bmp".
  const std::string file = ChangeFileExt(res.files[0], exts[kind]);
  SetChartFoot(FormatText("[%s]", CurrentFolder()), 1);
  // The foot line has to be drawn before the picture is taken.
  DBChart1->Redraw();
  bool ok = false;
  if (kind == 0) {
    ok = DBChart1->SaveToSvg(file);
  } else if (kind == 1) {
    ok = DBChart1->SaveToPng(file);
  } else {
    // Encoded first and written whole: a failed write leaves no half picture.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    OutFile out;
    // The output file is not opened unless the encoding worked; Open returns 0 on success.
    ok = DBChart1->Screenshot().save(&buffer, "BMP") && out.Open(NativePath(file)) == 0;
    if (ok) {
      out.WriteBytes(bytes.constData(), static_cast<size_t>(bytes.size()));
      ok = out.Commit();
    }
  }
  ClearChartFoot();
  if (ok) PomZpravaM(FormatText("Hardcopy saved in %s", file));
  else AddMessage(FormatText("Cannot write %s: %s", file, WhyNotWritten(file)));
}

void TTarvelloForm::Set3D(bool on) {
  View3D = on;
  Apply3D();
}

void TTarvelloForm::Apply3D() {
  ui::TChart& c = *DBChart1;
  const QRect r = c.ChartRect();
  // With a plot of 1000 by 500 pixels and 15 percent the steps are 3 and 1.5, so slot 4 moves 12
  // pixels right and 6 up.
  const double stepX = r.width() / 50.0 * Percent3D / 100.0, stepY = r.height() / 50.0 * Percent3D / 100.0;
  for (int s = FirstXrdSlot; s <= LastPntSlot && s < c.SeriesCount(); ++s) {
    // References count anew from the end of the diffractogram slots, so slot LastXrdSlot + 1 has k
    // = 1 and not a huge shift.
    const int k = s <= LastXrdSlot ? s : s - LastXrdSlot;
    // The vertical offset is negative because pixel rows count downwards.
    if (View3D) c.Series(s)->SetPixelOffset(static_cast<int>(k * stepX), -static_cast<int>(k * stepY));
    else c.Series(s)->ClearPixelOffset();
  }
  if (RightAxisSeries < c.SeriesCount()) c.Series(RightAxisSeries)->SetActive(!View3D);
  c.Invalidate();
}

// A click while the view is off switches it on. A click while it is on asks for the percentage
// first, and cancelling that question switches the view off.
void TTarvelloForm::Click3D(bool down) {
  bool on = down;
  if (!down && View3D) {
    // Pressed while on: the percentage is asked; OK keeps the view on.
    std::string value = std::to_string(Percent3D);
    if (GetPrompter().InputQuery("3D Percent", "3D Percent", value)) {
      int p = 0;
      // A text that is no number, or one outside 1 to 100, keeps the former percentage; the view
      // stays on all the same.
      if (StrToIntOk(value, p) && p >= 1 && p <= 100) Percent3D = p;
      on = true;
    }
  }
  Set3D(on);
  ShowMessages();
}

void TTarvelloForm::HardCopy() {
  SetChartFoot(FormatText("[%s]", CurrentFolder()), 1);
  // Drawn with the foot line first, so that the copy contains it.
  DBChart1->Redraw();
  DBChart1->CopyToClipboard();
  ClearChartFoot();
}

void TTarvelloForm::ChartDoubleClick(int x, int y) {
  const QPoint at = DBChart1->mapToGlobal(QPoint(x, y));
  if (OpenPopup)
    OpenPopup(InPlotRect(*DBChart1, x, y) ? TarvelloPopup::Chart : TarvelloPopup::Legend, std::string(), at);
  // Keeps the press of the double click from starting a zoom rectangle.
  DBChart1->CancelMouse();
}

void TTarvelloForm::GraphTitle() {
  // The first line alone is offered, and OK with a text replaces the whole title by that one line.
  std::string value = Tarvello.ChartTitle.empty() ? std::string() : Tarvello.ChartTitle.front();
  if (!GetPrompter().InputQuery("Graph title", "Graph title", value)) return;
  // An empty answer hides the title but keeps its lines, so the next question offers them again.
  if (!value.empty()) Tarvello.ChartTitle = {value};
  Tarvello.ChartTitleVisible = !value.empty();
  Call(Tarvello.Ops.ChartTitleChanged);
  // After the title, since showing or hiding it moves the plot's top, by which the legend is
  // placed.
  Call(Tarvello.Ops.PlaceLegend);
}

void TTarvelloForm::SaveGraphTitle() {
  const TSlotModel& m = Tarvello.Slots;
  if (!XrdSlotUsed(m.FocusXrd)) return;
  const txdat& d = m.XrdSlots[m.FocusXrd];
  // Beside the data file if that exists: "x/scan.dat" gives "x/scan.xtitle". Otherwise the name is
  // built from the slot's Name.
  const std::string file = FileExists(d.FileName) ? ChangeFileExt(d.FileName, ".xtitle")
                                                  : FormatText("%s.xtitle", d.Name);
  // The slot's name is the first line and the title lines follow, each closed by CR LF. An empty
  // title still writes the name.
  std::string text = d.Name + "\r\n";
  for (const std::string& line : Tarvello.ChartTitle) text += line + "\r\n";
  if (SaveWholeFile(file, text)) PomZpravaM(FormatText("Graph title saved in %s", file));
  else AddMessage(FormatText("Cannot write %s: %s", file, WhyNotWritten(file)));
}

}  // namespace morvelan::tarvello::forms
