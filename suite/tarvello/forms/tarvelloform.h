// Tarvello's main window: the tool bar, the diffractogram, reference and
// mouse status bars and the chart over the slot store; creation, the
// start-up sequence (Inic), the first paint, tiling and the two message
// panels. The slot logic lives in the library suite_tarvello.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "suite/tarvello/forms/chartview.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

class QPrinter;
class QMenuBar;
class QToolBar;

namespace morvelan::tarvello::forms {

constexpr const char* TarvelloFitLine = "TarvelloFit 260519";

// The popup menus a click on the legend or on a pattern opens.
enum class TarvelloPopup { Diffractogram, Calculated, Reference, Legend, Chart, SavedZooms };

// Why a file could not be written, for the message that names it: its
// folder missing, the folder not writable, or the write itself.
std::string WhyNotWritten(const std::string& file);

class TTarvelloForm : public ui::TForm {
  Q_OBJECT
public:
  // `args`: the command-line arguments after the program name.
  explicit TTarvelloForm(std::vector<std::string> args, QWidget* parent = nullptr);
  ~TTarvelloForm() override;

  QMenuBar* MainMenu1;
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
  // The slot last chosen by a click on the legend or on a pattern (-1 none);
  // the popup menus act on them.
  int ClickedXrd = -1, ClickedPnt = -1;
  // A pattern point under the mouse is being described (with the mouse-read
  // setting on, tool button "MR", it also gets the peak mark).
  bool HoverShown = false;
  // Clicks: legend row (from 0) and a pattern under the mouse; the wheel
  // at a position of the chart widget.
  void LegendClick(int row, Qt::MouseButton button, int x, int y);
  void SeriesClick(Qt::MouseButton button, int x, int y);
  void ChartWheel(int delta, int x, int y, bool& handled);
  // Opens a popup (kind, text of its first, checked item) at a screen
  // position; the command table fills it.
  std::function<void(TarvelloPopup, const std::string&, const QPoint&)> OpenPopup;
  // The cross hair at the mouse (with its wavelength marks) on the overlay
  // layer, or none.
  void DrawCrossHair(int x, int y);
  // Printing through the prompter's print dialog, and onto a given printer.
  void Tisk();
  bool TiskNa(QPrinter& printer, const std::string& printerName);
  // "Save Graph to File": SVG, PNG or BMP by the chosen filter.
  void SaveChartPicture();
  // Foot line "<program> <date time without seconds> <text> <extra>".
  void SetChartFoot(const std::string& text, int kind);
  void ClearChartFoot();
  // "Graph Title" and "Save Graph Title".
  void GraphTitle();
  void SaveGraphTitle();
  // "Hard Copy": the chart with its foot line to the clipboard (SVG, PNG).
  void HardCopy();
  // Chart double click: the chart popup inside the plot, else the legend popup.
  void ChartDoubleClick(int x, int y);
  // Window flags of the command table.
  bool LegendAll = false;
  // The "3D" view: every slot's curve shifted right and up by its slot
  // number times Percent3D / 100 of a fiftieth of the plot's width and
  // height; the right-axis series is hidden meanwhile.
  bool View3D = false;
  int Percent3D = 15;
  void Set3D(bool on);
  void Apply3D();
  // The "3D" button clicked into the state `down`.
  void Click3D(bool down);
  // "Exit All": the caption cleared, every other instance of the former
  // caption asked to close (waiting up to 5 s for each), then this window
  // closed. Returns how many others agreed.
  int ExitAll();
  std::string ExitAllSocket() const;
  // Mirrors the slot store into the chart.
  // (and the zoom items' captions with it).
  void SyncChart();

private:
  void FillWindowOps();
  void BindChartEvents();
  std::vector<std::string> args_;
  std::unique_ptr<ChartView> view_;
  std::unique_ptr<class ExitAllListener> exitAll_;
  bool started_ = false;  // the start-up ran at the first show
};

}  // namespace morvelan::tarvello::forms
