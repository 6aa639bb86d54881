// The main window's command table (tarvellocommands.h).
#include "suite/tarvello/forms/tarvellocommands.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <map>

#include "suite/common/file_io.h"
#include "suite/common/ini_file.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/tarvello/combine.h"
#include "suite/tarvello/dispatch.h"
#include "suite/tarvello/filedialogs.h"
#include "suite/tarvello/forms/bgdlg.h"
#include "suite/tarvello/forms/dialog_parts.h"
#include "suite/tarvello/forms/dlgranges.h"
#include "suite/tarvello/forms/fitalldlg.h"
#include "suite/tarvello/forms/fitdlg1.h"
#include "suite/tarvello/forms/histogramdlg.h"
#include "suite/tarvello/forms/hlavs.h"
#include "suite/tarvello/forms/editxpdlg.h"
#include "suite/tarvello/forms/macrodlg.h"
#include "suite/tarvello/batchcmds.h"
#include "suite/tarvello/forms/smalltools.h"
#include "suite/tarvello/forms/manzoomdlg.h"
#include "suite/tarvello/forms/normxdlg.h"
#include "suite/tarvello/forms/pntdescrdlg.h"
#include "suite/tarvello/forms/poctydlg1.h"
#include "suite/tarvello/forms/removekdlg.h"
#include "suite/tarvello/forms/smoothdlg.h"
#include "suite/tarvello/forms/spikesdlg.h"
#include "suite/tarvello/forms/styledlg.h"
#include "suite/tarvello/forms/subsxrddlg.h"
#include "suite/tarvello/forms/tarvelloform.h"
#include "suite/tarvello/forms/tarvelloopt.h"
#include "suite/tarvello/grafkeys.h"
#include "suite/tarvello/intensity.h"
#include "suite/tarvello/refops.h"
#include "suite/tarvello/reload.h"
#include "suite/tarvello/settings.h"
#include "suite/tarvello/slots.h"
#include "suite/tarvello/slotstore.h"
#include "suite/tarvello/smooth.h"
#include "suite/tarvello/styles.h"
#include "suite/tarvello/toolrun.h"
#include "suite/tarvello/xaxis.h"
#include "suite/tarvello/seaunit.h"
#include "suite/tarvello/tarvellopdf.h"
#include "suite/tarvello/zoom.h"
#include "suite/ui/dialogs.h"
#include "suite/ui/forms.h"
#include "suite/ui/qt_text.h"
#include "suite/ui/widgets.h"

namespace morvelan::tarvello::forms {

namespace {

namespace logic = morvelan::tarvello::TTarvelloForm;
using F = TTarvelloForm;

// Holds the main window's commands as one table of rows and builds the menu bar, tool bar and
// popups from it, so a row's path serves as caption, menu position, action name and lookup key.
// BuildTarvelloCommands wires each row to RunCommand, which calls the handler, brings the chart up
// to date, refreshes the enabled states and then shows the collected messages. Handlers work on
// the global Tarvello state and read the focused slots when they run. UpdateCommandStates and
// UpdateZoomCommands find the built actions again by object name, so those names must stay in step
// with ActionName. The functions after the tool bar code are short commands that the table refers
// to.
TSlotModel& M() { return Tarvello.Slots; }
int FX() { return M().FocusXrd; }
int FP() { return M().FocusPnt; }
// The count is tested first, so the focus index is not looked up at all while there are no
// references.
bool HasPnt() { return M().PntCount > 0 && PntSlotUsed(FP()); }

// A handler that needs a focused reference does nothing without one.
std::function<void(F&)> WithPnt(std::function<void(int)> f) {
  // The focus is read when the command runs, not when the table is built, so one stored handler
  // follows the user's changes of focus. The wrapped function gets the slot number and can take it
  // as used.
  return [f](F&) {
    if (HasPnt()) f(FP());
  };
}
std::function<void(F&)> WithXrd(std::function<void(int)> f) {
  // Same pattern for the focused diffractogram, with the slot test alone deciding. The wrapped
  // function is held by value because the table outlives the call that made it.
  return [f](F&) {
    if (XrdSlotUsed(FX())) f(FX());
  };
}
// For commands that need neither the window nor a checked slot; whatever check they need is up to
// the function itself.
std::function<void(F&)> Plain(std::function<void()> f) {
  return [f](F&) { f(); };
}

void RefreshList() { Call(Tarvello.Ops.RefreshListWindow, ListGrid::All); }

// The mode goes to SaveDataTable unchanged: the "XY XY ..." row passes 1 and the "X YYY ..." row
// passes 2.
void SaveDataTableCommand(int mode) {
  FileDialogRequest rq;
  rq.title = "Save Data Table";
  rq.defaultExt = "txt";
  rq.filter = "Data table file (txt)|*.txt|";
  // With no focused diffractogram the dialog opens with an empty file name; otherwise a
  // diffractogram named Scan1 suggests Scan1_DIF.txt.
  rq.fileName = XrdSlotUsed(FX()) ? FormatText("%s_DIF.txt", M().XrdSlots[FX()].Name) : std::string();
  FileDialogResult res;
  // A cancelled dialog or an empty file list ends the command before anything is written.
  if (!GetPrompter().SaveFileDialog(rq, res) || res.files.empty()) return;
  std::string name = res.files[0];
  // The search runs on a lower-case copy so that "_DIF.txt" and "_dif.txt" both match. The copy
  // has the same length as the name, so the position found also fits the original, whose own case
  // is kept.
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
  // The 8 characters are the length of "_dif.txt". The suggested Scan1_DIF.txt becomes Scan1, and
  // a name typed as table.txt has no such part and loses its extension in the next line.
  // SaveDataTable thus receives a name without the suffix.
  if (size_t at = lower.find("_dif.txt"); at != std::string::npos) name.erase(at, 8);
  SaveDataTable(ChangeFileExt(name, ""), mode);
}

// A "Fit peaks All" launcher with the options dialog's "Fit All" page and
// the peak-fit dialog.
void FitAllCommand(FitAllKind kind) {
  // The options page is handed over as a callback that answers true on mrOk, so FitPeaksAll
  // decides when to ask. The last callback shows the result window with show(), which does not
  // wait for it to be closed.
  FitPeaksAll(kind, [] { return CreateOptionDlg1().ProvedFitAll() == mrOk; }, FitDlg1().Port(),
              [] { FitAllDlg().show(); });
}

// Looks up the actions named Run1 to Run3. BuildTarvelloCommands gives those rows these short
// names instead of the usual path name, and a change there must be made here too.
void SetRunItemsEnabled(F& f, bool on) {
  for (int i = 1; i <= 3; ++i)
    for (QAction* a : f.findChildren<QAction*>(ui::Q(FormatText("Run%d", i)))) a->setEnabled(on);
}

// The order of the rows is the order of the menus and tool buttons. Rows of one submenu must stand
// together, because a submenu is opened anew whenever the leading captions change. A path is also
// compared as text in CommandFlag, PopupPaths and the RunCommand calls by path, so a changed
// caption has to be changed there as well, including trailing spaces such as the one in "Manual ".
std::vector<TarvelloCommand> MakeCommands() {
  const std::string f = "File / ", z = "Zoom / ", d = "Diffractogram / ", r = "Reference / ", c = "Calculation / ",
                    p = "PDF / ", t = "Tools / ", h = "Help / ";
  // A row gives the path, the shortcut, the tool button's text, the handler and two switches: the
  // first suppresses the messages after the run, the second hides the item. An empty shortcut or
  // button text means there is none, and a null handler leaves the item disabled.
  std::vector<TarvelloCommand> v = {
      // ---- File
      {f + "Open Diffractogram", "", "OD", Plain(logic::OtevriSouborXrd)},
      {f + "Open Reference", "", "OR", Plain(logic::OtevriSouborPnt)},
      {f + "Open Ref directory", "", "Rd", Plain(logic::OtevriPntSpecDir)},
      {f + "New Reference", "", "NR", Plain(logic::NewPnt)},
      {f + "Reload All", "", "RA", Plain(logic::ReloadAll)},
      {f + "Open List of Files (sev)", "", "", Plain(OpenSevDialog)},
      {f + "Save List of Files (sev)", "", "", Plain([] { SavSevDlg().Proved(); })},
      {f + "Open PDF", "", "", Plain([] {
         // The element search follows the dialog directly and is the same command as "PDF / Find
         // Elements".
         OpenPdfDialog();
         FindElementsCommand();
       })},
      {f + "Print", "", "", [](F& w) { w.Tisk(); }},
      {f + "Print Setup...", "", "", Plain(PrinterSetup), false, true},
      {f + "Exit", "", "Ex", [](F& w) { w.close(); }, true},
      {f + "Exit All", "", "", [](F& w) { w.ExitAll(); }, true, true},
      // ---- Zoom
      {z + "Undo", "", "UZ", Plain(UndoMainZoom)},
      {z + "Save", "", "SZ", Plain(SaveZoom)},
      {z + "Manual ", "", "", Plain([] { ManZoomDlg().ManZoom1(); })},
      {z + "Full / Focus T, I", "", "F", Plain(ZoomFocusTI)},
      {z + "Full / Focus T", "", "FT", Plain(ZoomFocusT)},
      {z + "Full / Focus I", "End", "FI", Plain([] { ZoomFocusI(0.01); })},
      {z + "Full / All T, I", "", "A", Plain(ZoomAllTI)},
      {z + "Full / All I", "Home", "AI", Plain([] { ZoomIntensityAll(0.01); }), true},
      {z + "Shift / 2theta Left ", "", "<", Plain([] { ShiftXRange(-0.5); })},
      {z + "Shift / 2theta Right", "", ">", Plain([] { ShiftXRange(0.5); })},
      {z + "Shift / Intensity Up", "", "v", Plain([] { ShiftYRange(0.2); })},
      {z + "Shift / Intensity Down ", "", "^", Plain([] { ShiftYRange(-0.2); })},
      {z + "Change / 2theta Double ", "", "<>", Plain(DoubleXRange)},
      {z + "Change / 2theta Half ", "", "><", Plain(HalveXRange)},
      {z + "Change / Intensity Double", "", "", Plain(DoubleYRange)},
      {z + "Change / Intensity Half", "", "", Plain(HalveYRange)},
      {z + "Change / 2theta Start", "", "S>", WithXrd(ZoomStart)},
      // ---- Diffractogram
      {d + "Close", "", "", WithXrd(logic::DeleteSeriesXrd)},
      {d + "Save As / Uxd", "", "", Plain([] { SaveXrdAs(1, 0, CurrentZoomRange()); })},
      {d + "Save As / Brovenix Dat", "", "", Plain([] { SaveXrdAs(2, 0, CurrentZoomRange()); })},
      {d + "Save As / XY", "", "", Plain([] { SaveXrdAs(3, 0, CurrentZoomRange()); })},
      {d + "Save As / Raw AT V1", "", "", Plain([] { SaveXrdAs(4, 0, CurrentZoomRange()); })},
      {d + "Basic Math", "", "", WithXrd([](int s) { PoctyDlg1().BasicMathXrdDialog(s); })},
      {d + "Style", "", "", WithXrd([](int s) { StyleDlg().StyleXrd(s); })},
      {d + "Edit", "", "", WithXrd([](int s) { EditXPDlg().Zobraz(s); })},
      {d + "Hide/Show / Hide Others", "", "", WithXrd([](int s) { HideOtherSlot(s); })},
      {d + "Hide/Show / Show All", "", "", Plain(ShowAllHidden)},
      {d + "Hide/Show / Hide", "", "", WithXrd([](int s) {
         // Switching hide-others off first is what separates this row from "Hide Others", which
         // calls the same HideOtherSlot without that step.
         SetHideOthers(false);
         HideOtherSlot(s);
       })},
      {d + "Hide/Show / Show", "", "", WithXrd([](int s) {
         SetHideOthers(false);
         ShowHiddenSlot(s);
       })},
      {d + "Save Zoom As / Uxd", "", "", Plain([] { SaveXrdAs(1, 1, CurrentZoomRange()); })},
      {d + "Save Zoom As / Brovenix Dat", "", "", Plain([] { SaveXrdAs(2, 1, CurrentZoomRange()); })},
      {d + "Save Zoom As / XY", "", "", Plain([] { SaveXrdAs(3, 1, CurrentZoomRange()); })},
      {d + "Save Zoom As / Raw AT V1", "", "", Plain([] { SaveXrdAs(4, 1, CurrentZoomRange()); })},
      {d + "Reload", "", "", Plain([] { logic::ReloadXrd(); })},
      {d + "Merge", "", "", Plain(MergeXrdDialog)},
      {d + "Norm. Intensity", "", "ND", Plain([] { NormXDlg().Proved(); })},
      {d + "Successive Addition / Absolute Intensity", "Ctrl+A", "SA", Plain(AskSuccessiveAdd)},
      {d + "Successive Addition / Norm, Relat. Int.", "Ctrl+B", "SR", Plain(NormShiftAll)},
      {d + "Successive Addition / Temperature", "", "", Plain(AskSuccessiveAddTemperature)},
      {d + "Linear Combination", "", "", Plain(LinearCombinationDialog)},
      {d + "Observed - Calculated", "", "", WithXrd([](int s) { ObsMinusCalc(s); })},
      {d + "Sum All", "", "", Plain(SumAllXrd)},
      {d + "Spikes", "", "", Plain([] { SpikesDlg().Spikes(); })},
      {d + "Change Intensity", "", "", WithXrd([](int s) { ChangeIntDlg().Ukaz(s); })},
      {d + "Focus / Up", "Shift+Ins", "", Plain(logic::FokusXrdUp)},
      {d + "Focus / Down", "Shift+Del", "", Plain(logic::FokusXrdDn)},
      {d + "Position in List / Up", "Ctrl+Ins", "Lu", WithXrd([](int s) { MoveXrdUpDown(s, 1); })},
      {d + "Position in List / Down", "Ctrl+Del", "Ld", WithXrd([](int s) { MoveXrdUpDown(s, -1); })},
      {d + "Position in List / Last", "", "", WithXrd(MoveXrdLast)},
      {d + "Position in List / Reverse All", "", "", Plain(ReverseXrdOrder)},
      {d + "Group with Reference", "", "GR", WithPnt([](int pr) {
         // These steps are the same as in "Reference / Group with Diffractogram / Set", so the two
         // rows should be changed together. The base is set before the list and the labels are
         // refreshed, since both refreshes are there to show the new grouping.
         SetPntBase(pr, FX());
         RefreshList();
         Call(Tarvello.Ops.RelabelPnt, pr, 5);
       })},
      {d + "DISP&&ZERO correction", "", "", Plain([] { DispZeroDlg().show(); })},
      {d + "DISP correction", "", "", Plain(DispCorrectionCommand)},
      {d + "ZERO correction", "", "", Plain(ZeroCorrectionCommand)},
      {d + "Change d[A]", "", "", Plain(ChangeDSpacingCommand)},
      {d + "Change Step", "", "", WithXrd([](int s) { ChangeStep(s, 0); })},
      {d + "Fill Step", "", "", WithXrd(FillStep)},
      {d + "Double Step", "", "", WithXrd(DoubleStep)},
      // ---- Reference
      {r + "Close", "", "", WithPnt(logic::DeleteSeriesPnt)},
      {r + "Save As / uxp Reference", "", "", Plain([] { SavePntAs(1); })},
      {r + "Save As / uxb Background", "", "", Plain([] { SavePntAs(2); })},
      {r + "Save As / pnd Reference for PDF", "", "", Plain([] { SavePntAs(3); })},
      {r + "Save As / Pnl", "", "", Plain([] { SavePntAs(4); }), false, true},
      {r + "Save As / Dif", "", "", Plain([] { SavePntAs(5); }), false, true},
      {r + "Basic Math", "", "", WithPnt([](int pr) { PoctyDlg1().BasicMathPntDialog(pr); })},
      {r + "Style", "", "", WithPnt([](int pr) { StyleDlg().StylePnt(pr); })},
      {r + "Edit", "", "", WithPnt([](int pr) { EditXPDlg().Zobraz(pr); })},
      {r + "Save Ref as VZE / Focus", "", "", Plain([] { VzeReportCommand(false); })},
      {r + "Save Ref as VZE / All", "", "", Plain([] { VzeReportCommand(true); })},
      {r + "Save Ref as CIF", "", "", Plain([] {}), false, true},
      {r + "Open Structure of Ref", "", "", Plain(OpenStructureOfRef)},
      {r + "Ref ratio", "", "", Plain(RefRatioReport)},
      {r + "Norm. to Diffractogram / Focus", "", "", Plain(NormFocusedPnt)},
      {r + "Norm. to Diffractogram / All", "", "NR", Plain(NormAllPnt)},
      {r + "Reset Intensity / Focus", "", "", Plain(ResetFocusedPnt)},
      {r + "Reset Intensity / All", "", "", Plain(ResetAllPnt)},
      {r + "To Diffractogram max. / Focus", "", "", WithPnt([](int pr) {
         // The points are moved before the relabelling, so that the labels are made from the new
         // intensities.
         MoveFocusedPntToMax();
         Call(Tarvello.Ops.RelabelPnt, pr, 6);
       })},
      {r + "To Diffractogram max. / All", "", "", Plain(MoveAllPntToMax)},
      {r + "Labels", "", "", WithPnt([](int) { PntDescrDlg().Proved(); })},
      {r + "Delete points / Points without label", "", "", WithPnt([](int pr) {
         // The number of points has to be taken before the deletion, as the slot holds just the
         // reduced number afterwards. With 40 points of which 15 have no label the message reads
         // "40 => 25".
         const int before = M().PntSlots[pr].N;
         DeleteUnlabelledPeaks(pr);
         Call(Tarvello.Ops.PomZpravaM, FormatText("%d => %d", before, M().PntSlots[pr].N));
         Call(Tarvello.Ops.RelabelPnt, pr, 3);
       })},
      {r + "Labels for OPJ", "", "", Plain([] { RefOpjLabelDlg().Proved(); })},
      {r + "Find / Label", "Ctrl+F", "", Plain(FindPeakLabel)},
      {r + "Find / Max", "", "", Plain(ShowStrongestPeak)},
      {r + "Convert to Diffractogram / Background", "", "", WithPnt(PntToBackground)},
      {r + "Convert to Diffractogram / Profile", "", "", WithPnt([](int pr) {
         // The default width is read from the settings at the time of the command, so a change in
         // the options applies to the next conversion without rebuilding the table.
         PntToProfile(pr, 0, 0, Tarvello.Settings.DefaultFWHM);
       })},
      {r + "Group with Diffractogram / Set", "", "", WithPnt([](int pr) {
         SetPntBase(pr, FX());
         RefreshList();
         Call(Tarvello.Ops.RelabelPnt, pr, 5);
       })},
      {r + "Group with Diffractogram / Reset", "", "", WithPnt([](int pr) {
         // A base of -1 stands for no diffractogram; ClonePnt uses the same value to leave a copy
         // ungrouped.
         SetPntBase(pr, -1);
         RefreshList();
         Call(Tarvello.Ops.RelabelPnt, pr, 5);
       })},
      {r + "Clone", "", "", Plain(ClonePnt), true},
      // ---- Calculation
      {c + "Fit peaks", "", "", WithXrd([](int s) { FitDlg1().Proved(s); })},
      {c + "Fit peaks All / Diffractograms", "", "", Plain([] { FitAllCommand(FitAllKind::Diffractograms); })},
      {c + "Fit peaks All / Ranges", "", "", Plain([] { FitAllCommand(FitAllKind::Ranges); })},
      {c + "Fit peaks All / Diffractograms, Ranges", "", "", Plain([] { FitAllCommand(FitAllKind::DiffractogramsRanges); })},
      {c + "Fit peaks All / Ranges, Diffractograms", "", "", Plain([] { FitAllCommand(FitAllKind::RangesDiffractograms); })},
      {c + "Show Fit All", "", "", Plain([] { FitAllDlg().show(); }), true},
      {c + "BackGround", "", "Bg", Plain([] { BgDlg().Proved(); })},
      {c + "Smooth", "", "", WithXrd([](int s) { SmoothDlg().Proved(s); })},
      {c + "Derivation", "", "", WithXrd([](int s) {
         // The focus is set again on the same slot once its data have been replaced by the
         // derivative.
         DerivateXrd(s);
         logic::NastavFokusXrd(s);
       })},
      {c + "log10 Intensity (*1e3)", "", "", Plain([] { LogPowerAll(0); })},
      {c + "10 power Intensity (/1e3)", "", "", Plain([] { LogPowerAll(1); })},
      {c + "Scalar Match", "", "", Plain(ScalarMatchCommand)},
      {c + "Histogram", "", "", Plain([] { HistogramDlg().show(); })},
      {c + "Remove K", "", "", Plain([] { RemoveKDlg().ShowModal(); })},
      {c + "RemoveW+Spike+Sum", "", "SU", Plain([] {
         // The sensitivity comes from the spin box of the spikes dialog, so this command shares
         // the value the user set there, even though that dialog is not shown here.
         SumGroupsCommand(ui::SpinEditValue(SpikesDlg().SpinEditSensitivity, SpikesDlg().SpinEditSensitivity->Value()));
       })},
      // ---- PDF
      {p + "Find Elements", "", "", Plain(FindElementsCommand)},
      {p + "Open List", "", "", Plain(OpenSearchListDialog)},
      {p + "Show List", "", "", Plain([] {
         // Without search results the command does nothing, instead of showing an empty window.
         if (SeaWindow.Count > 0) tarvello::TSeaDlg::FormShow();
       })},
      {p + "Pattern", "", "", Plain(OpenPdfCardAsk)},
      {p + "Info", "", "", Plain(ShowPdfInfo)},
      // ---- Tools
      {t + "Options", "Ctrl+O", "O", Plain([] { CreateOptionDlg1().Proved(); })},
      {t + "Show List of files", "Ctrl+H", "H", Plain([] {
         // The command works as a switch: a second call closes the list window. The state is taken
         // from Hlavs.Shown, whereas the ranges window below is asked for its own visibility.
         if (Hlavs.Shown) HlavsDlg().close();
         else HlavsDlg().Ukaz();
       })},
      {t + "Show Ranges", "Ctrl+R", "R", Plain([] {
         TDlgRanges& rw = DlgRanges();
         if (rw.isVisible()) rw.close();
         else rw.Ukaz();
       })},
      {t + "Save Metafile", "", "", [](F& w) { w.SaveChartPicture(); }},
      {t + "Hard Copy", "", "", [](F& w) { w.HardCopy(); }},
      {t + "Save Data Table / XY XY ...", "", "", Plain([] { SaveDataTableCommand(1); })},
      {t + "Save Data Table / X YYY ...", "", "", Plain([] { SaveDataTableCommand(2); })},
      {t + "Show legend all", "", "", [](F& w) {
         // Two things are kept in step: the series' legend switches, and the window's LegendAll,
         // from which the "LA" button picks the opposite command next time.
         ShowLegendAll(true);
         w.LegendAll = true;
       }},
      {t + "Reset legend all", "", "", [](F& w) {
         ShowLegendAll(false);
         w.LegendAll = false;
       }},
      {t + "Prf style", "", "", Plain(PrfStyle)},
      {t + "Graph Title", "", "", [](F& w) { w.GraphTitle(); }},
      {t + "Save Graph Title", "", "", [](F& w) { w.SaveGraphTitle(); }},
      {t + "Macro", "", "Ma", Plain([] { MacroDlg().ShowModal(); }), true},
      {t + "Run&1", "", "", [](F& w) {
         // The three run items are disabled together, not just the one chosen, so no other run can
         // be started from them until ExternalRun returns.
         SetRunItemsEnabled(w, false);
         logic::ExternalRun(1);
         SetRunItemsEnabled(w, true);
       }},
      {t + "Run&2", "", "", [](F& w) {
         SetRunItemsEnabled(w, false);
         logic::ExternalRun(2);
         SetRunItemsEnabled(w, true);
       }},
      {t + "Run&3", "", "", [](F& w) {
         SetRunItemsEnabled(w, false);
         logic::ExternalRun(3);
         SetRunItemsEnabled(w, true);
       }},
      {t + "Reset Run", "", "", [](F& w) {
         // Gives the items back as well as resetting the run, so the user can start again after a
         // run that left them disabled.
         ResetRun();
         SetRunItemsEnabled(w, true);
       }, true},
      // ---- Help
      {h + "Contents", "F1", "", Plain(ShowHelpContents)},
      {h + "Dimensions", "", "", [](F& w) {
         // The font must be set before DimensionsText runs, because the callback measures text
         // widths with it and the length of the separator line depends on those widths.
         ui::SetMeasureFont(w.font());
         GetPrompter().ShowMessage(DimensionsText([](const std::string& s) { return ui::TextWidthPx(s); }));
       }},
      {h + "Search for Help On...", "", "", nullptr, false, true},
      {h + "About...", "", "", Plain([] { ui::AboutUBox().ShowModal(); })},
  };
  return v;
}

// The object name of a command's action: its path's letters and digits.
std::string ActionName(const std::string& path) {
  // Blanks, slashes and other signs drop out, so "File / Open Diffractogram" gives
  // FileOpenDiffractogram. Two paths that differ merely in such signs would get the same name and
  // would then be enabled and disabled together.
  std::string n;
  for (char ch : path)
    if (std::isalnum(static_cast<unsigned char>(ch))) n += ch;
  return n;
}

}  // namespace

const std::vector<TarvelloCommand>& TarvelloCommands() {
  // Built once, on the first call, and not changed afterwards. Menu and button handlers keep
  // pointers to single rows, which stay valid because this vector is neither resized nor destroyed
  // while the program runs.
  static const std::vector<TarvelloCommand> commands = MakeCommands();
  return commands;
}

const TarvelloCommand* FindCommand(const std::string& path) {
  // The comparison is exact, with case, blanks and "&" included, and the first matching row wins.
  // The result points into the static table and must not be freed.
  for (const TarvelloCommand& c : TarvelloCommands())
    if (c.Path == path) return &c;
  return nullptr;
}

// The form is used again after the handler, so a handler must not destroy it. The chart is
// synchronised before the states and messages, so the user sees the result behind a message
// window. Commands started from a menu or table button pass through here; chart popup items, saved
// zooms and toggles do their own updates.
void RunCommand(TTarvelloForm& form, const TarvelloCommand& c) {
  // A row without a handler leaves the chart, the states and the messages untouched.
  if (!c.Run) return;
  c.Run(form);
  form.SyncChart();
  UpdateCommandStates(form);
  // Rows marked NoMessages leave collected messages waiting for the next command that shows them.
  if (!c.NoMessages) ShowMessages();
}

namespace {

// The flag of a command path, or nullptr when the command's state follows
// nothing but whether it is built.
const bool* CommandFlag(const std::string& path) {
  const CommandStates& s = Tarvello.Commands;
  // The map holds member pointers, not values, so it can be built once and still give the current
  // state. Several paths may share a flag: the open, directory and new commands for references all
  // follow OpenReference. A path that matches no row has no effect.
  static const std::map<std::string, const bool CommandStates::*> flags = {
      {"File / Open Diffractogram", &CommandStates::OpenDiffractogram},
      {"File / Open Reference", &CommandStates::OpenReference},
      {"File / Open Ref directory", &CommandStates::OpenReference},
      {"File / New Reference", &CommandStates::OpenReference},
      {"File / Open List of Files (sev)", &CommandStates::OpenListOfFiles},
      {"Reference / Convert to Diffractogram / Background", &CommandStates::ConvertToDiffractogram},
      {"Reference / Convert to Diffractogram / Profile", &CommandStates::ConvertToDiffractogram},
      {"Diffractogram / Linear Combination", &CommandStates::LinearCombination},
      {"Diffractogram / Sum All", &CommandStates::LinearCombination},
      {"Diffractogram / Merge", &CommandStates::LinearCombination},
      {"Diffractogram / Close", &CommandStates::CloseXrd},
      {"Diffractogram / Spikes", &CommandStates::CloseXrd},
      {"Diffractogram / Save As / Brovenix Dat", &CommandStates::SaveBrovenixDat},
      {"Diffractogram / Save Zoom As / Brovenix Dat", &CommandStates::SaveBrovenixDat},
      {"Diffractogram / Save As / Raw AT V1", &CommandStates::SaveRawATV1},
      {"Diffractogram / Save Zoom As / Raw AT V1", &CommandStates::SaveRawATV1},
      {"Diffractogram / Fill Step", &CommandStates::FillStep},
      {"Diffractogram / Observed - Calculated", &CommandStates::ObservedMinusCalculated},
  };
  auto it = flags.find(path);
  // The address of the live flag in Tarvello.Commands is returned, so the caller reads the value
  // of the moment. The null result must be told apart from a flag that is false.
  return it == flags.end() ? nullptr : &(s.*(it->second));
}

}  // namespace

void UpdateCommandStates(TTarvelloForm& form) {
  for (const TarvelloCommand& c : TarvelloCommands()) {
    const bool* flag = CommandFlag(c.Path);
    // Items without a flag keep the state they were built with. Items without a handler are
    // skipped too, because a true flag would otherwise enable an action that does nothing.
    if (!flag || !c.Run) continue;
    const QString name = ui::Q(ActionName(c.Path));
    // More than one action can bear the name: besides the menu bar's item, a popup that is still
    // open holds its own action for the same path. The tool button has the same name with "Button"
    // in front.
    for (QAction* a : form.findChildren<QAction*>(name)) a->setEnabled(*flag);
    for (QAction* a : form.findChildren<QAction*>("Button" + name)) a->setEnabled(*flag);
  }
  // The names are those BuildTarvelloCommands forms for the top menus: the caption's letters and
  // digits plus "Menu". These two flags act on a whole menu, not on single items.
  if (QMenu* ref = ui::FindSubMenu(form.MainMenu1, "ReferenceMenu")) ref->setEnabled(Tarvello.Commands.ReferenceMenu);
  if (QMenu* pdf = ui::FindSubMenu(form.MainMenu1, "PDFMenu")) pdf->setEnabled(PdfCatalogue.MenuEnabled);
  // "Accept" of the search-results window needs a free reference slot.
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->objectName() == "SeaDlg")
      if (auto* accept = top->findChild<QPushButton*>("AcceptBtn"))
        accept->setEnabled(SeaWindow.PanelsEnabled && Tarvello.Commands.SearchAccept);
  // The zoom items depend on texts and counters, not on the flags above, and are therefore brought
  // up to date separately.
  UpdateZoomCommands(form);
}

void UpdateZoomCommands(TTarvelloForm& form) {
  const TZoomState& z = Tarvello.Zoom;
  // Before the start-up's first zoom the items keep their own captions.
  if (z.ZoomUndoCount >= 0) {
    // ZoomUndo is what ActionName makes of "Zoom / Undo". The menu item and the tool button carry
    // different texts but the same enabled state.
    if (QAction* undo = ui::FindMenuItem(form.MainMenu1, "ZoomUndo")) {
      undo->setText(ui::Q(z.UndoCaption));
      undo->setEnabled(z.UndoEnabled);
    }
    if (QAction* button = form.ToolBar1 ? form.ToolBar1->findChild<QAction*>("ButtonZoomUndo") : nullptr) {
      button->setText(ui::Q(z.UndoButton));
      button->setEnabled(z.UndoEnabled);
    }
  }
  QAction* sz = form.ToolBar1 ? form.ToolBar1->findChild<QAction*>("ButtonSZ") : nullptr;
  // The function is also called while the tool bar is being built, so a missing bar or button is
  // accepted; the undo items have been handled by then.
  if (!sz) return;
  // Until a zoom has been saved the button keeps the plain "SZ" it was created with.
  if (z.SavedZoomCount > 0) sz->setText(ui::Q(z.SavedZoomButton));
  if (QMenu* zooms = sz->menu()) {
    const QList<QAction*> items = zooms->actions();
    // The item's position is the index of the caption: the first item, created as "w1", shows
    // caption 0 and loads zoom 1. The second limit keeps the index within the saved zooms even if
    // the menu had more items.
    for (int k = 0; k < items.size() && k < MaxSavedZooms; ++k) {
      const std::string& caption = z.SavedZoomCaptions[static_cast<size_t>(k)];
      // An empty caption marks a place without a saved zoom. Its item is hidden and not removed,
      // so the positions of the others still agree with their numbers.
      items[k]->setVisible(!caption.empty());
      if (!caption.empty()) items[k]->setText(ui::Q(caption));
    }
  }
}

bool RunCommand(TTarvelloForm& form, const std::string& path) {
  // The result is false for an unknown path and for a row without a handler, and in both cases
  // nothing has happened. True says that the handler was called, not that it succeeded.
  const TarvelloCommand* c = FindCommand(path);
  if (!c || !c->Run) return false;
  RunCommand(form, *c);
  return true;
}

const std::vector<TarvelloToggle>& TarvelloToggles() {
  // Each row pairs a getter with a setter. The getter supplies the button's state when the tool
  // bar is built, and the setter runs on every later change. Like the commands, the rows live in a
  // static vector because the connections keep pointers to them.
  static const std::vector<TarvelloToggle> toggles = {
      {"MR", "Tools / Options / Mouse Read", [](F&) { return Tarvello.Settings.MouseRead; },
       [](F&, bool on) { SetMouseRead(on); }},
      {"+", "Tools / Options / Show Cross Hair", [](F&) { return Tarvello.Settings.CrossHair; },
       [](F&, bool on) { SetCrossHair(on); }},
      {"#", "", [](F&) { return Tarvello.Settings.CrossHairKAlpha2; },
       [](F& w, bool on) {
         TarvelloSettings& s = Tarvello.Settings;
         // One button drives three settings, while its state is read from CrossHairKAlpha2 alone;
         // they agree as long as they are changed together here.
         s.CrossHairKAlpha2 = s.CrossHairKBeta = s.CrossHairWLalpha = on;
         // The extra lines need the cross hair itself, so switching them on switches it on too.
         // Switching them off leaves the cross hair as it is.
         if (on) {
           SetCrossHair(true);
           // Keeps the "+" button in line with the setting. If it was unchecked, this fires its
           // toggled signal and calls SetCrossHair(true) once more, which asks for the same state
           // again.
           if (QAction* plus = w.findChild<QAction*>("ToggleCross")) plus->setChecked(true);
         }
       }},
      {"I0", "Keep Intensity minimum", [](F&) { return Tarvello.Zoom.KeepIntensityMin; },
       [](F&, bool on) { SetKeepIntensityMin(on); }},
      {"TFix", "Tools / Options / Theta fixed when jump", [](F&) { return Tarvello.Settings.ThetaFixedWhenJump; },
       [](F&, bool on) { SetThetaFixJump(on); }},
      {"IFix", "Tools / Options / Intensity fixed when jump",
       [](F&) { return Tarvello.Settings.IntensityFixedWhenJump; }, [](F&, bool on) { SetIntensityFixJump(on); }},
      {"HF", "Tools / Options / Highlight focused", [](F&) { return Tarvello.Values.HighlightFocused; },
       [](F&, bool on) { SetHighlightFocus(on); }},
      {"XL", "Diffractograms label", [](F&) { return Tarvello.Zoom.NameMarksOn; },
       [](F&, bool on) {
         // The switch is stored before the marks are drawn or cleared, so code that looks at it
         // during the drawing finds the new state.
         Tarvello.Zoom.NameMarksOn = on;
         if (on) ShowXrdNameMarks();
         else ClearXrdMarks();
       }},
  };
  return toggles;
}

// The entries are a small notation read by FillPopup. An empty text is a title line, a path ending
// in " / *" becomes a submenu with the rows below that path, and another path is one command.
// Texts such as "Reset group" and the chart items are no command paths and are recognised by their
// wording. A path that matches no row is left out of the popup without a message.
std::vector<std::string> PopupPaths(TarvelloPopup kind) {
  const std::string d = "Diffractogram / ", r = "Reference / ";
  switch (kind) {
    case TarvelloPopup::Diffractogram:
      return {"", d + "Close", d + "Save As / *", d + "Basic Math", d + "Style", d + "Edit", d + "Hide/Show / *",
              d + "Save Zoom As / *", d + "Reload", d + "Merge", d + "Norm. Intensity", d + "Successive Addition / *",
              d + "Linear Combination", d + "Observed - Calculated", d + "Sum All", d + "Spikes",
              d + "Change Intensity", d + "Focus / *", d + "Position in List / *", d + "Group with Reference",
              d + "ZERO correction", d + "DISP correction", d + "Change d[A]", d + "Change Step", d + "Fill Step",
              d + "Double Step"};
    case TarvelloPopup::Calculated:
      return {"", d + "Close", d + "Style", "Reset group"};
    case TarvelloPopup::Reference:
      return {r + "Close", r + "Save As / *", r + "Basic Math", r + "Style", r + "Edit", r + "Save Ref as VZE / Focus",
              r + "Save Ref as CIF", r + "Open Structure of Ref", r + "Norm. to Diffractogram / *",
              r + "Reset Intensity / *", r + "To Diffractogram max. / Focus", r + "Labels", r + "Delete points / *",
              r + "Labels for OPJ", r + "Find / *", r + "Convert to Diffractogram / *",
              r + "Group with Diffractogram / *", r + "Clone"};
    case TarvelloPopup::Legend:
      return {"Tools / Show List of files", "Tools / Show legend all", "Tools / Reset legend all", "Tools / Options"};
    case TarvelloPopup::Chart:
      // The two empty entries are the reference title and the diffractogram title, in that order.
      // The other texts must equal those in kChartItems and FillPopup to the letter, with the "&"
      // signs included.
      return {"&Center", "", "Move d[A] Cur&sor", "Move &d[A] Max", "&Edit Label", "Delete Pea&k", "Insert &Peak", "",
              "Edit &Intensity", "Zoom&&Change Intensity"};
    case TarvelloPopup::SavedZooms:
      // The digit after the "w" is the number passed to LoadZoom, and FillPopup reads a single
      // digit.
      return {"w1", "w2", "w3", "w4", "w5", "w6", "w7", "w8"};
  }
  return {};
}

namespace {

// The chart popup's own items: the keys of the chart's key press.
const std::map<std::string, char> kChartItems = {
    {"&Center", 'c'},         {"Move d[A] Cur&sor", 's'}, {"Move &d[A] Max", 'd'}, {"&Edit Label", 'e'},
    {"Edit &Intensity", 'i'}, {"Zoom&&Change Intensity", 'k'}};

QAction* AddCommandAction(TTarvelloForm& form, QMenu& menu, const TarvelloCommand& c, const std::string& caption) {
  QAction* a = menu.addAction(ui::Q(caption));
  a->setObjectName(ui::Q(ActionName(c.Path)));
  const bool* flag = CommandFlag(c.Path);
  // The flag is applied at once because a popup is built shortly before it is shown, with no
  // UpdateCommandStates in between. A row with a handler and no flag is enabled.
  a->setEnabled(static_cast<bool>(c.Run) && (!flag || *flag));
  a->setVisible(!c.Hidden);
  const TarvelloCommand* row = &c;
  // The window is the connection's context object, so Qt drops the connection when the window is
  // destroyed and the captured reference is not used after that. The row pointer refers to the
  // static table.
  QObject::connect(a, &QAction::triggered, &form, [&form, row] { RunCommand(form, *row); });
  return a;
}

std::string LastCaption(const std::string& path) {
  // "Zoom / Full / All I" gives "All I", and a text without the separator is returned whole. The
  // search includes the blanks around the slash, so the slash in "Hide/Show" does not split that
  // caption.
  const size_t at = path.rfind(" / ");
  return at == std::string::npos ? path : path.substr(at + 3);
}

}  // namespace

void FillPopup(TTarvelloForm& form, QMenu& menu, TarvelloPopup kind, const std::string& title) {
  // The menu may be filled again, so the old actions go first; Qt deletes those that the menu owns
  // and that are shown nowhere else.
  menu.clear();
  int titles = 0;
  // Taken once before the loop, so the title lines and the enabled state of the reference items
  // describe the same focus.
  const ChartPopupTitles chart = ChartPopupTexts();
  for (const std::string& path : PopupPaths(kind)) {
    if (path.empty()) {
      std::string text = title;
      // The counter tells the chart popup's two title lines apart: the first empty entry gets the
      // reference text, the next one the diffractogram text. Other popups use the title passed in.
      if (kind == TarvelloPopup::Chart) text = titles++ == 0 ? chart.Reference : chart.Diffractogram;
      QAction* a = menu.addAction(ui::Q(text));
      a->setObjectName("TitleItem");
      // In this popup the title is itself an item: choosing it moves the focus to the clicked
      // diffractogram. The slot is read from ClickedXrd at that moment. In the other popups the
      // title is a disabled caption.
      if (kind == TarvelloPopup::Diffractogram) {
        a->setCheckable(true);
        a->setChecked(true);
        QObject::connect(a, &QAction::triggered, &form, [&form] { logic::NastavFokusXrd(form.ClickedXrd); });
      } else {
        a->setEnabled(false);
      }
      continue;
    }
    if (kind == TarvelloPopup::Chart) {
      QAction* a = menu.addAction(ui::Q(path));
      if (auto it = kChartItems.find(path); it != kChartItems.end()) {
        const char key = it->second;
        // The item does what the key does in the chart. It bypasses RunCommand, so the chart and
        // the messages have to be brought up to date here.
        QObject::connect(a, &QAction::triggered, &form, [&form, key] {
          tarvello::ChartKeyPress(key);
          form.SyncChart();
          ShowMessages();
        });
      } else {
        // The two chart items that are not in kChartItems are told apart here: "Insert &Peak" acts
        // as Enter and "Delete Pea&k" as Backspace. A new chart item without an entry in that map
        // would end up as Backspace.
        const bool insert = path == "Insert &Peak";
        QObject::connect(a, &QAction::triggered, &form, [&form, insert] {
          tarvello::ChartKeyDown(insert ? ChartKey::Enter : ChartKey::Backspace, false, false);
          form.SyncChart();
          ShowMessages();
        });
      }
      const bool refItem = path == "Move d[A] Cur&sor" || path == "Move &d[A] Max" || path == "&Edit Label" ||
                           path == "Delete Pea&k";
      // These items work on a peak of the focused reference, so they are greyed out when there is
      // none or it has no points. The remaining chart items stay enabled.
      if (refItem) a->setEnabled(chart.ReferenceItems);
      continue;
    }
    if (kind == TarvelloPopup::SavedZooms) {
      // "w3" gives '3' - '0' = 3, the number for LoadZoom. The caption set here is provisional;
      // UpdateZoomCommands replaces it with the saved zoom's text.
      const int k = path[1] - '0';
      QAction* a = menu.addAction(ui::Q(path));
      QObject::connect(a, &QAction::triggered, &form, [&form, k] {
        LoadZoom(k);
        form.SyncChart();
      });
      continue;
    }
    // This item exists in the popup of a calculated diffractogram and has no row in the command
    // table. It acts on the clicked slot, which need not be the focused one.
    if (path == "Reset group") {
      QAction* a = menu.addAction("Reset group");
      QObject::connect(a, &QAction::triggered, &form, [&form] {
        tarvello::ResetXrdGroup(form.ClickedXrd);
        form.SyncChart();
        ShowMessages();
      });
      continue;
    }
    if (path.size() > 4 && path.compare(path.size() - 4, 4, " / *") == 0) {
      // For "Diffractogram / Save As / *" the prefix is "Diffractogram / Save As / ". Keeping the
      // closing separator stops the prefix from matching a longer caption that merely begins the
      // same way. The submenu's own caption comes from the path without its last 4 characters,
      // here "Save As".
      const std::string prefix = path.substr(0, path.size() - 1);
      QMenu* sub = menu.addMenu(ui::Q(LastCaption(path.substr(0, path.size() - 4))));
      for (const TarvelloCommand& c : TarvelloCommands())
        if (c.Path.rfind(prefix, 0) == 0) {
          // The popup's "Raw AT V1" items have no handler.
          if (kind == TarvelloPopup::Diffractogram && LastCaption(c.Path) == "Raw AT V1") {
            // Skipping AddCommandAction leaves this action without the row's object name, so
            // UpdateCommandStates does not find it and cannot enable it.
            sub->addAction("Raw AT V1")->setEnabled(false);
            continue;
          }
          // The reference popup saves as uxp, uxb, pnd and the hidden "Dif" only.
          if (kind == TarvelloPopup::Reference && c.Path == "Reference / Save As / Pnl") continue;
          AddCommandAction(form, *sub, c, LastCaption(c.Path));
        }
      continue;
    }
    // An item that runs one command of a submenu ("Save Ref as VZE" runs
    // its "Focus") is captioned by the submenu.
    if (const TarvelloCommand* c = FindCommand(path)) {
      const std::string parent = path.substr(0, path.rfind(" / "));
      // For "Reference / Save Ref as VZE / Focus" the parent is "Reference / Save Ref as VZE",
      // which still holds a separator, so the item is called "Save Ref as VZE" and not "Focus".
      // For "Reference / Close" the parent is just "Reference", and the item keeps its own caption
      // "Close".
      const bool oneOfSubmenu = parent.find(" / ") != std::string::npos;
      AddCommandAction(form, menu, *c, LastCaption(oneOfSubmenu ? parent : path));
    }
  }
}

// The window's menu bar, tool bar and mouse status bar must exist before this call, as they are
// used without a test. The handlers made here hold references to the window and pointers into the
// static tables.
void BuildTarvelloCommands(TTarvelloForm& form) {
  // The main menu from the paths: a new top menu or submenu wherever the
  // path's leading captions change.
  std::vector<ui::MenuItemDef> items;
  // The captions of the menus that are open at this point of the table, from the top menu inwards.
  std::vector<std::string> open;
  for (const TarvelloCommand& c : TarvelloCommands()) {
    std::vector<std::string> parts;
    // Cuts the path at each " / ". "Zoom / Full / All I" gives Zoom, Full and "All I"; the last
    // part is the item and the ones before it are menus. The step of 3 is the length of the
    // separator.
    for (size_t from = 0;;) {
      const size_t at = c.Path.find(" / ", from);
      parts.push_back(c.Path.substr(from, at == std::string::npos ? std::string::npos : at - from));
      if (at == std::string::npos) break;
      from = at + 3;
    }
    // Counts the leading menus shared with the previous row, leaving out the item's own caption.
    // After "Zoom / Full / All I" the open menus are Zoom and Full; for "Zoom / Shift / 2theta
    // Right" one is shared, so Full is dropped and Shift is added at level 1. The item itself then
    // goes in at level 2.
    size_t same = 0;
    while (same < open.size() && same + 1 < parts.size() && open[same] == parts[same]) ++same;
    open.resize(same);
    for (size_t i = same; i + 1 < parts.size(); ++i) {
      std::string name;
      for (size_t j = 0; j <= i; ++j) name += parts[j];
      // The name takes in the outer captions, so "Save As" under Diffractogram and under Reference
      // get different names. The top menus become ReferenceMenu and PDFMenu, for example, which
      // UpdateCommandStates looks for. The top menus get a mnemonic "&" in front; deeper ones are
      // left as written.
      items.push_back({static_cast<int>(i), ActionName(name) + "Menu", (i == 0 ? "&" : "") + parts[i], nullptr});
      open.push_back(parts[i]);
    }
    const TarvelloCommand* row = &c;
    // The enabled flags of CommandFlag are not considered here; the menu items get those states
    // from UpdateCommandStates. Hidden rows are still built, so their names can be found.
    unsigned flags = (c.Run ? 0u : ui::miDisabled) | (c.Hidden ? ui::miHidden : 0u);
    std::string name = ActionName(c.Path);
    // The path name would be ToolsRun1, but SetRunItemsEnabled looks for Run1. The digit is the
    // last character of the path.
    if (c.Path.rfind("Tools / Run&", 0) == 0) name = "Run" + c.Path.substr(c.Path.size() - 1);
    items.push_back({static_cast<int>(parts.size() - 1), name, parts.back(),
                     [&form, row] { RunCommand(form, *row); }, c.Keys, flags});
  }
  ui::BuildMenuBar(form.MainMenu1, items);

  // The tool bar: the buttons of the table, then the toggles.
  std::vector<ui::ToolButtonDef> buttons;
  for (const TarvelloCommand& c : TarvelloCommands()) {
    if (c.Button.empty()) continue;
    if (c.Button == "SZ") continue;  // below, with its drop-down
    const TarvelloCommand* row = &c;
    buttons.push_back({"Button" + ActionName(c.Path), c.Button, c.Button == "Ma" ? "" : c.Path, "",
                       [&form, row] { RunCommand(form, *row); }, c.Run ? 0u : ui::miDisabled});
  }
  ui::BuildToolBar(form.ToolBar1, buttons);
  QAction* sz = form.ToolBar1->addAction("SZ");
  sz->setObjectName("ButtonSZ");
  sz->setToolTip("Zoom / Save");
  auto* zooms = new QMenu(&form);
  // The menu must be filled before UpdateZoomCommands is called below, since that call sets
  // captions on existing items and hides the ones without a saved zoom.
  FillPopup(form, *zooms, TarvelloPopup::SavedZooms, "");
  sz->setMenu(zooms);
  QObject::connect(sz, &QAction::triggered, &form, [&form] { RunCommand(form, "Zoom / Save"); });
  UpdateZoomCommands(form);
  for (const TarvelloToggle& t : TarvelloToggles()) {
    QAction* a = form.ToolBar1->addAction(ui::Q(t.Button));
    // The "+" button gets a spelled-out name, under which the "#" toggle looks for it.
    a->setObjectName(t.Button == "+" ? "ToggleCross" : ui::Q("Toggle" + t.Button));
    a->setToolTip(ui::Q(t.Hint));
    a->setCheckable(true);
    // The state is set before the signal is connected, so building the tool bar does not run the
    // setter.
    a->setChecked(t.State(form));
    const TarvelloToggle* row = &t;
    // The toggled signal also fires when code changes the check mark, as the "#" setter does with
    // "+", so button and setting move together. The setter would not run for such a change if
    // triggered were used.
    QObject::connect(a, &QAction::toggled, &form, [&form, row](bool on) {
      row->Set(form, on);
      form.SyncChart();
    });
  }
  // "3D": the stacked view (shows the collected messages).
  QAction* d3 = form.ToolBar1->addAction("3D");
  d3->setObjectName("Toggle3D");
  d3->setToolTip("3 dimensional graph");
  d3->setCheckable(true);
  QObject::connect(d3, &QAction::triggered, &form, [&form, d3](bool down) {
    form.Click3D(down);
    // The button takes its state from the window after the click, so it is right even if Click3D
    // did not go to the state asked for. As setChecked does not fire triggered, this does not call
    // the handler again.
    d3->setChecked(form.View3D);
  });
  // "LA": the other legend command than the last one.
  QAction* la = form.ToolBar1->addAction("LA");
  la->setObjectName("ButtonLA");
  la->setCheckable(true);
  QObject::connect(la, &QAction::triggered, &form, [&form, la] {
    // LegendAll decides the command before the run, and the command's handler then changes it. The
    // check mark is set from the new value afterwards, replacing the state the click itself gave
    // the button.
    RunCommand(form, form.LegendAll ? "Tools / Reset legend all" : "Tools / Show legend all");
    la->setChecked(form.LegendAll);
  });
  QAction* hidden = form.ToolBar1->addAction("P");
  hidden->setObjectName("ButtonP");
  hidden->setVisible(false);

  // Popups through the window's hook.
  form.OpenPopup = [&form](TarvelloPopup kind, const std::string& title, const QPoint& at) {
    // popup() returns while the menu is still open, so the menu has to live on the heap; it
    // deletes itself on closing. A new one is filled for each opening, which keeps the titles and
    // enabled states current.
    auto* menu = new QMenu(&form);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    FillPopup(form, *menu, kind, title);
    menu->popup(at);
  };
  // The panel number is ignored: a click on whichever panel opens the manual zoom dialog.
  form.StatusBarMouse->OnPanelClick = [](int) { ManZoomDlg().ManZoom1(); };
}

// ------------------------------------------------------------ short commands

void ShowHelpContents() {
  const std::string& file = Tarvello.Settings.HelpFile;
  // An unset path and a missing file end in the same message, and nothing is opened. The message
  // is just collected here; RunCommand shows it once the command is over.
  if (file.empty() || !FileExists(NativePath(file))) {
    AddMessage(FormatText("Help file %s not found", file));
    return;
  }
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(ui::Q(file)))) AddMessage("Cannot show the help file " + file);
}

void PrfStyle() {
  // The first used slot with a positive group keeps its colour, and later slots with a positive
  // group take it over. With groups 0, 1, 1 and -1 the third slot gets the second one's colour,
  // the fourth gets line style 1 and the first stays as it is.
  int first = -1;
  for (int s = FirstXrdSlot; s <= LastXrdSlot; ++s) {
    if (!XrdSlotUsed(s)) continue;
    const int g = M().XrdSlots[s].Group;
    if (g < 0) SetLineStyle(s, 1);
    if (g > 0) {
      if (first < 0) first = s;
      else SetSlotColor(s, M().Series[first].Color);
    }
  }
  // References with the same name get the colour of the first of them. The outer loop can stop
  // before the last slot, because that slot has no later one to compare with.
  for (int i = FirstPntSlot; i < LastPntSlot; ++i) {
    if (!PntSlotUsed(i)) continue;
    for (int j = i + 1; j <= LastPntSlot; ++j)
      if (PntSlotUsed(j) && SameText(M().PntSlots[i].Name, M().PntSlots[j].Name))
        SetSlotColor(j, M().Series[i].Color);
  }
}

void ShowLegendAll(bool all) {
  for (int s = FirstXrdSlot; s <= LastXrdSlot; ++s)
    if (XrdSlotUsed(s)) M().Series[s].ShowInLegend = all || M().XrdSlots[s].Group < 1;
}

void ClonePnt() {
  if (!HasPnt()) return;
  // The slot number is kept because the later steps need the source slot, whatever happens to the
  // focus meanwhile.
  const int from = FP();
  // The work copy has to be filled before NovePnt is called, which gets just the file name as its
  // argument and not the source slot.
  CopyPntToWork(from);
  const int to = logic::NovePnt(M().PntSlots[from].FileName);
  // A negative number means that no slot was obtained; the style must not be copied to it.
  if (to < 0) return;
  CopySlotStyle(from, to);
  // The copy starts without a diffractogram, even if its source was grouped with one.
  SetPntBase(to, -1);
}

// The measuring function is passed in, so the text itself depends on no window or font. Lines are
// joined with "\r\n".
std::string DimensionsText(const std::function<int(const std::string&)>& widthPx) {
  const std::vector<std::string> lines = {FormatText("Max.Diffractograms: %d", MaxXrdSlots),
                                          FormatText("Max.References: %d", MaxPntSlots),
                                          FormatText("Number of data in Diffractogram: %d", MaxXrdPoints),
                                          FormatText("Number of data in Reference: %d", MaxPntLines)};
  int widest = 0;
  for (const std::string& l : lines) widest = std::max(widest, widthPx(l));
  // The separator is made about as wide as the widest line: at 210 pixels and 8 pixels for "=",
  // 210 / 8 gives 26 signs. The inner max prevents a division by zero when the width measured is
  // 0, and the outer one guarantees at least one sign.
  const int k = std::max(1, widest / std::max(1, widthPx("=")));
  return lines[0] + "\r\n" + lines[1] + "\r\n" + std::string(static_cast<size_t>(k), '=') + "\r\n" + lines[2] + "\r\n" +
         lines[3];
}

ChartPopupTitles ChartPopupTexts() {
  ChartPopupTitles t;
  // A focused reference without points counts as none here, since the items that this switch
  // enables work on a peak.
  if (HasPnt() && M().PntSlots[FP()].N > 0) {
    t.Reference = FormatText("%s REF: %s %s", "===", M().PntSlots[FP()].Name, "===");
    t.ReferenceItems = true;
  } else {
    // Without a usable reference the title has neither colon nor name, and ReferenceItems keeps
    // its default.
    t.Reference = FormatText("%s REF %s %s", "===", "===", "===");
  }
  // The diffractogram title keeps its form without a focused slot; the name between the signs is
  // then empty.
  t.Diffractogram = FormatText("%s DIF: %s %s", "===", XrdSlotUsed(FX()) ? M().XrdSlots[FX()].Name : std::string(), "===");
  return t;
}

}  // namespace morvelan::tarvello::forms
