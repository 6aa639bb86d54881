// The view of Crandel: every write of the program's logic to the main window
// (labels, status panels, caption, controls) and to the windows that other
// parts of the program own (reading, stability, graphs and measured-data
// windows), one call each, grouped by the part of the program that makes it.
// The logic never touches widgets: it calls the view in force. Each call
// falls back on Write(item, text, colour), so a test's recorder overrides
// that one call, and the Qt windows override the calls they draw.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace crandel {

// Label colours as 0xRRGGBB; Colour_Keep leaves the colour as it is.
using Colour = uint32_t;
constexpr Colour Colour_Keep = 0xFFFFFFFFu;
constexpr Colour Colour_Face = 0xF0F0F0u;        // the normal face colour
constexpr Colour Colour_Highlight = 0xFFFFFFu;   // the highlight colour of labels
constexpr Colour Colour_LightGreen = 0xD9FFD9u;  // "connected", reading on
constexpr Colour Colour_Failed = 0xFFDDDDu;      // light red
constexpr Colour Colour_Yellow = 0xFFFF00u;
constexpr Colour Colour_Silver = 0xC0C0C0u;
constexpr Colour Colour_LightBlue = 0xCCDCFFu;   // the status panels
constexpr Colour Colour_PanelBlue = 0xCCDDFFu;   // Panel5 when every instrument answered
constexpr Colour Colour_SkyBlue = 0xA6CAF0u;

class CrandelView {
 public:
  virtual ~CrandelView() = default;
  // Where every call below lands unless a view draws it itself: the item's
  // component name, the text ("" for calls without one) and the colour.
  virtual void Write(const std::string& item, const std::string& text, Colour colour = Colour_Keep) {
    (void)item, (void)text, (void)colour;
  }

  // ---- main window, start-up and command line
  virtual void Caption(const std::string& text) { Write("Caption", text); }
  virtual void LabelCell(const std::string& text) { Write("LabelCell", text); }
  virtual void LabelTimer(const std::string& text) { Write("LabelTimer", text); }
  virtual void LabelMultTrigNplc(const std::string& text) { Write("LabelMultTrigNplc", text); }
  virtual void LabelNanoTrigNplc(const std::string& text) { Write("LabelNanoTrigNplc", text); }
  virtual void LogStartup(const std::string& line) { Write("Memo1", line); }
  virtual void EnableMainMenus(bool on) { Write("EnableMainMenus", on ? "1" : "0"); }
  virtual void ShowMenusForMode(bool full, bool editing) {
    Write("ShowMenusForMode", std::string(full ? "1" : "0") + (editing ? "1" : "0"));
  }
  virtual void SetIdleControls(bool idle) { Write("SetIdleControls", idle ? "1" : "0"); }
  virtual void SetDisplaysOff(bool off) { Write("SetDisplaysOff", off ? "1" : "0"); }
  virtual void SelectStabChannel(int channel) { Write("SelectStabChannel", std::to_string(channel)); }
  virtual void ArrangeMeasurement() { Write("ArrangeMeasurement", ""); }
  virtual void ArrangeReadingGraphs() { Write("ArrangeReadingGraphs", ""); }
  virtual void ArrangeSampleData() { Write("ArrangeSampleData", ""); }
  virtual void CloseMainWindow() { Write("CloseMainWindow", ""); }

  // ---- bus layer: the monitor's error box
  virtual void BusErrorText(const std::string& text) { Write("MemoErr", text); }

  // ---- refrigerator board
  virtual void LabelCoolONOFF(const std::string& text, Colour c) { Write("LabelCoolONOFF", text, c); }
  virtual void LabelCooling(const std::string& text, Colour c) { Write("LabelCooling", text, c); }

  // ---- voltmeters (burst displays)
  virtual void LabelChannel(const std::string& text, Colour c = Colour_Keep) { Write("LabelChannel", text, c); }
  virtual void LabelExp1(const std::string& text, Colour c = Colour_Keep) { Write("LabelExp1", text, c); }

  // ---- resistivity measurement
  virtual void LabelMerRes(const std::string& text) { Write("LabelMerRes", text); }
  // The resistivity dialog: the source switched ("Open" off, "Meas" and
  // "Close" on, Panel1 green "O"; or back, Panel1 white "C"), its controls
  // enabled (btnStart, btnOhm, btnVolt, Panel2 shown) and the current label.
  virtual void OdporSource(bool open) { Write("OdporSource", open ? "O" : "C"); }
  virtual void OdporControls(bool on) { Write("OdporControls", on ? "1" : "0"); }
  virtual void lbProudMer(const std::string& text) { Write("lbProudMer", text); }

  // ---- channels and the reading cycle
  virtual void LabelR2(const std::string& text) { Write("LabelR2", text); }
  virtual void lbGPIBtimrw(const std::string& text) { Write("lbGPIBtimrw", text); }
  virtual void LabelTSetSeb(const std::string& text) { Write("LabelTSetSeb", text); }
  // The six voltage labels LabelV1..LabelV6 (n = 1..6).
  virtual void LabelV(int n, const std::string& text) { Write("LabelV" + std::to_string(n), text); }
  virtual void LabelSens1(const std::string& text) { Write("LabelSens1", text); }
  virtual void LabelSens2(const std::string& text) { Write("LabelSens2", text); }
  virtual void LabelMagSweep(const std::string& text, Colour c = Colour_Keep) { Write("LabelMagSweep", text, c); }
  virtual void LabelMagTemp(const std::string& text, Colour c = Colour_Keep) { Write("LabelMagTemp", text, c); }
  virtual void LabelCoolMag(const std::string& text, Colour c = Colour_Keep) { Write("LabelCoolMag", text, c); }
  virtual void LabelVacuum(const std::string& text, Colour c) { Write("LabelVacuum", text, c); }
  virtual void LabelWater(const std::string& text, Colour c) { Write("LabelWater", text, c); }
  virtual void Label2pOdpor(const std::string& text, Colour c) { Write("Label2pOdpor", text, c); }
  virtual void LabelLakeRang(const std::string& text) { Write("LabelLakeRang", text); }
  // The reading window's line of a channel (its text, its mark, emptied).
  virtual void ShowChannelLine(int channel, const std::string& text, Colour font = 0x000000u) {
    Write("ChannelLine" + std::to_string(channel), text, font);
  }
  virtual void ClearChannelLine(int channel) { Write("ChannelLine" + std::to_string(channel), ""); }
  virtual void SetChannelMark(int channel, char mark) {
    Write("ChannelMark" + std::to_string(channel), std::string(1, mark));
  }
  // The stability window's temperature (or HT voltage) profile chart, from
  // CycleState's points and line.
  virtual void TemperatureProfile(bool voltages) { Write("TemperatureProfile", voltages ? "volt" : "temp"); }
  // The stability window's set-point, ramp and PID lines.
  virtual void LabelSetpRamp(const std::string& text) { Write("LabelSetpRamp", text); }
  virtual void LabelPID(const std::string& text) { Write("LabelPID", text); }
  // The graphs window's fill switch: caption "GRAPHS ON"/"GRAPHS OFF" and tbFill.
  virtual void GraphsFill(bool on) { Write("GraphsFill", on ? "ON" : "OFF"); }
  // The sample window: its caption, emptied, one line added.
  virtual void SampleCaption(const std::string& text) { Write("SampleCaption", text); }
  virtual void ClearSampleMemo() { Write("ClearSampleMemo", ""); }
  // The stability window's set-point line.
  virtual void LabelWSP(const std::string& text) { Write("LabelWSP", text); }
  // Reading graph 1..6: one point (x: seconds or date-time, value).
  virtual void AddGraphPoint(int graph, double x, double value) {
    Write("GraphPoint" + std::to_string(graph), std::to_string(x) + " " + std::to_string(value));
  }

  // ---- channel statistics and the stability test
  virtual void LabelLinReg(const std::string& text) { Write("LabelLinReg", text); }
  virtual void LabelStab(const std::string& text) { Write("LabelStab", text); }
  virtual void lbRS(const std::string& text) { Write("lbRS", text); }
  // The stability window's chart of the chosen channel and its fit line.
  virtual void ShowStabilityWindow() { Write("ShowStabilityWindow", ""); }

  // ---- reading loop, pause and stop
  virtual void LabelR1(const std::string& text, Colour c = Colour_Keep) { Write("LabelR1", text, c); }
  // The last panel of StatusBar2 and the colour of the panel and the stability window.
  virtual void RunState(const std::string& text, Colour c) { Write("RunState", text, c); }
  // Panels of StatusBar2: 0 set temperature, 1 field, 2 heater, 3 data, 4 segment, 5 step.
  virtual void StatusPanel(int panel, const std::string& text) { Write("StatusPanel" + std::to_string(panel), text); }
  virtual void ToolBtnESC(const std::string& caption, const std::string& hint, bool enabled) {
    Write("ToolBtnESC", caption + "|" + hint + "|" + (enabled ? "1" : "0"));
  }
  // The Reading menu's "Start" and "Stop", and the " READ " button.
  virtual void ReadMenuState(bool startEnabled, bool stopEnabled) {
    Write("ReadMenuState", std::string(startEnabled ? "1" : "0") + (stopEnabled ? "1" : "0"));
  }
  virtual void ReadButtonEnabled(bool on) { Write("ReadButtonEnabled", on ? "1" : "0"); }
  // The tool button "Calib", shown while the options ask for the sensor calibration.
  virtual void ToolBtnCalibVisible(bool on) { Write("ToolBtnCalibVisible", on ? "1" : "0"); }
  virtual void LabelSampleID(const std::string& text) { Write("LabelSampleID", text); }
  virtual void LabelSampleFileName(const std::string& text) { Write("LabelSampleFileName", text); }
  virtual void LabelSampleHeader(const std::string& text) { Write("LabelSampleHeader", text); }
  virtual void LabelSizeFactor(const std::string& text) { Write("LabelSizeFactor", text); }
  virtual void LabelContactDist(const std::string& text) { Write("LabelContactDist", text); }
  virtual void LabelWidthThickness(const std::string& text) { Write("LabelWidthThickness", text); }
  virtual void LabelTMHranges(const std::string& text) { Write("LabelTMHranges", text); }
  virtual void SetChannelBox(int channel, bool checked, bool enabled) {
    Write("ChannelBox" + std::to_string(channel), std::string(checked ? "1" : "0") + (enabled ? "1" : "0"));
  }

  // ---- instrument connection
  // The instrument labels of the "GPIB" page by their component names
  // (lbGPIB00, lbGPIB01, lbGPIB04, lbGPIB07, lbGPIB13, lbGPIB14, lbGPIB16, lbGPIB24).
  virtual void InstrumentLabel(const std::string& name, const std::string& text, Colour c) { Write(name, text, c); }
  virtual void lbGPIBdll(const std::string& text) { Write("lbGPIBdll", text); }
  virtual void lbGPIBcard(const std::string& text) { Write("lbGPIBcard", text); }
  virtual void Panel5(Colour c) { Write("Panel5", "", c); }
  virtual void ShowInstrumentPage() { Write("ShowInstrumentPage", ""); }
  virtual void LabelMagON(const std::string& text, Colour c) { Write("LabelMagON", text, c); }
  virtual void ReconnectVisible(bool visible) { Write("ReconnectVisible", visible ? "1" : "0"); }
  virtual void MagnetCommandsEnabled(bool on) { Write("MagnetCommandsEnabled", on ? "1" : "0"); }
  // The progress window of connection and initialisation.
  virtual void ProgressStart(const std::string& caption, int steps) { Write("ProgressStart", caption + "|" + std::to_string(steps)); }
  virtual void ProgressStep(const std::string& text) { Write("ProgressStep", text); }
  virtual void ProgressClose() { Write("ProgressClose", ""); }

  // ---- measurement run
  virtual void LabelMeasType(const std::string& text) { Write("LabelMeasType", text); }
  virtual void LabelBeginMeas(const std::string& text) { Write("LabelBeginMeas", text); }
  virtual void LabelCasMer1(const std::string& text) { Write("LabelCasMer1", text); }
  virtual void LabelCasMer2(const std::string& text) { Write("LabelCasMer2", text); }
  virtual void LabelEndMeas(const std::string& text) { Write("LabelEndMeas", text); }
  virtual void LabelCurrentCycle(const std::string& text) { Write("LabelCurrentCycle", text); }
  virtual void LabelGradT(const std::string& text) { Write("LabelGradT", text); }
  // The stability window's segment gauge GaugeSegDat: progress n of `of`.
  virtual void SegmentProgress(int n, int of) {
    Write("GaugeSegDat", std::to_string(n) + "/" + std::to_string(of));
  }
  // The stability window's "FitTV" box, the graphs window's " Paus" button
  // and the evaluation dialog's "Fast Reading" box, as a run sets them.
  virtual void FitTVBox(bool checked, bool enabled) {
    Write("FitTV", std::string(checked ? "1" : "0") + (enabled ? "1" : "0"));
  }
  virtual void GraphsPauseEnabled(bool on) { Write("tbPaus", on ? "1" : "0"); }
  virtual void FastReadingBox(bool checked) { Write("cbSebUFast", checked ? "1" : "0"); }
  // A run warning in the main window's status area (never a dialog during a run).
  virtual void RunWarning(const std::string& text) { Write("RunWarning", text); }

  // ---- Seebeck and thermal-conductivity evaluation
  // The evaluation dialog: EditH and EditFastR as a point prepares them,
  // its colour while a heater step runs, and START, "Save As", the
  // Parameters and Method groups enabled together.
  virtual void SeebeckParameters(const std::string& current, const std::string& fastCount) {
    Write("SeebeckParameters", current + "|" + fastCount);
  }
  virtual void SeebeckBusy(bool busy) { Write("SeebeckBusy", busy ? "1" : "0"); }
  virtual void SeebeckControls(bool on) { Write("SeebeckControls", on ? "1" : "0"); }
  virtual void LabelMerSeb(const std::string& text) { Write("LabelMerSeb", text); }
  virtual void LabelMerThc(const std::string& text) { Write("LabelMerThc", text); }
  virtual void LabelMerDif(const std::string& text) { Write("LabelMerDif", text); }
  virtual void LabelMerCp(const std::string& text) { Write("LabelMerCp", text); }

  // ---- evaluation dialog graphs: chart 1 is ChartSeb (series 0 "Tup", 1
  // "slope" on the right axis, 2 "smooth", 3 "TauSmo", 4 "TauFit"), chart 2
  // ChartSeb2 (series 0 "Tau", 1 "Tx", 2..5); series -1 means every series.
  virtual void DiffusChartClear(int chart, int series) {
    Write("ChartSeb" + chart_suffix(chart), "clear " + std::to_string(series));
  }
  virtual void DiffusChartPoint(int chart, int series, double x, double y) {
    Write("ChartSeb" + chart_suffix(chart), std::to_string(series) + " " + std::to_string(x) + " " + std::to_string(y));
  }
  virtual void DiffusChartTitle(int chart, int series, const std::string& title) {
    Write("ChartSeb" + chart_suffix(chart), "title " + std::to_string(series) + " " + title);
  }

  // ---- diffusivity fit: the six panels of StatusBar1
  virtual void StatusBar1Panel(int panel, const std::string& text) { Write("StatusBar1Panel" + std::to_string(panel), text); }

  // ---- reading-graphs and stability windows
  virtual void LayoutStabWindow() { Write("LayoutStabWindow", ""); }
  virtual void LayoutGraphs() { Write("LayoutGraphs", ""); }
  virtual void ClearGraphs() { Write("ClearGraphs", ""); }
  virtual bool GraphsEmpty() { return true; }
  virtual void SaveGraphsData() { Write("SaveGraphsData", ""); }
  // Graph 1..6 shows channel-table row `row` (its choice box and points).
  virtual void SelectGraphQuantity(int graph, int row) {
    Write("GraphQuantity" + std::to_string(graph), std::to_string(row));
  }

  // ---- sample and measured-data windows
  virtual void AddMeasuredPoint(int point) { Write("AddMeasuredPoint", std::to_string(point)); }
  virtual void LayoutMeasuredWindow() { Write("LayoutMeasuredWindow", ""); }
  virtual void ClearMeasuredData() { Write("ClearMeasuredData", ""); }
  // A run's start: the table gets `rows` rows; rows first..rows-1 are
  // emptied and show the point number, T and M of `cells` (by row - first);
  // the first point's row is selected.
  virtual void PrepareResultRows(int first, int rows, const std::vector<std::array<std::string, 3>>& cells) {
    Write("PrepareResultRows", std::to_string(first) + "/" + std::to_string(rows) + "/" + std::to_string(cells.size()));
  }
  virtual void SampleMemoLine(const std::string& line) { Write("SampleMemo", line); }
  // A diode-calibration record: (T, diode voltage) and (T, inputs A..D) in
  // the first chart, one table row.
  virtual void AddCalibrationPoint(double kelvin, double diodeVolt, const std::array<double, 4>& inputs) {
    std::string t = std::to_string(kelvin) + " " + std::to_string(diodeVolt);
    for (double v : inputs) t += " " + std::to_string(v);
    Write("AddCalibrationPoint", t);
  }

 protected:
  static std::string chart_suffix(int chart) { return chart == 2 ? "2" : ""; }
};

// The view in force: the installed one, else one that shows nothing.
CrandelView& View();
void SetView(CrandelView* view);  // nullptr restores the silent view

}  // namespace crandel
