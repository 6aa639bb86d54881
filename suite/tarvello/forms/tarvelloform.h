// Tarvello's main window: the tool bar, the diffractogram, reference and
// mouse status bars and the chart over the slot store; creation, the
// start-up sequence (Inic), the first paint, tiling and the two message
// panels. The slot logic lives in the library suite_tarvello.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "suite/tarvello/forms/chartview.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

class QToolBar;

namespace morvelan::tarvello::forms {

constexpr const char* TarvelloFitLine = "TarvelloFit 260519";

class TTarvelloForm : public ui::TForm {
  Q_OBJECT
public:
  // `args`: the command-line arguments after the program name.
  explicit TTarvelloForm(std::vector<std::string> args, QWidget* parent = nullptr);
  ~TTarvelloForm() override;

  QToolBar* ToolBar1;
  ui::TStatusBar* StatusBarX;      // diffractogram, 8 panels
  ui::TStatusBar* StatusBarP;      // reference, 8 panels; panel 4 is the mode panel
  ui::TStatusBar* StatusBarMouse;  // mouse, 11 panels; panel 10 is the message panel
  ui::TChart* DBChart1;
  ChartView& View() { return *view_; }

  // The open filters built by Inic.
  std::string XrdOpenFilter, PntOpenFilter;

  void FormCreate();
  void FormShow();
  void FormFirstPaint();
  void Inic();
  void InicGraf();
  void TileWindow();
  // Message panel and mode panel: " %s " of the text (an empty text clears
  // the panel); pending window events run so the text shows at once.
  void PomZpravaM(const std::string& text);
  void ShowModeText(const std::string& text);
  // The diffractogram and reference status bars for a slot; the caption
  // "<program> - <focused name>" with the focused diffractogram's bar.
  void LabelXrdProc(int s);
  void LabelPntProc(int r);
  void HlavXrdLabel();
  // Paper colour, grids and legend from the settings.
  void ApplyChartSettings();
  // Last mouse position over the chart (pixels, -1 at start) and whether it
  // lies strictly inside the plot rectangle.
  int MouseX = -1, MouseY = -1;
  bool MouseInChart = false;
  // Mouse panels 5..8 and the axis values of the mouse for the keys.
  void MousePosLabel(int x, int y);
  // The chart's keys: Qt key codes to the chart's key table, and characters.
  void ChartKeyDown(int& key, unsigned shift);
  void ChartKeyPress(char& key);
  // Mirrors the slot store into the chart.
  void SyncChart() { view_->Sync(); }

private:
  void FillWindowOps();
  void BindChartEvents();
  std::vector<std::string> args_;
  std::unique_ptr<ChartView> view_;
};

}  // namespace morvelan::tarvello::forms
