// The windows Tarvello creates at start, in their order.
#include "suite/tarvello/forms/tarvello_forms.h"

#include "suite/tarvello/forms/aliasdlg.h"
#include "suite/tarvello/forms/bgdlg.h"
#include "suite/tarvello/forms/findpdfdlg.h"
#include "suite/tarvello/forms/seadlg.h"
#include "suite/tarvello/forms/dlgranges.h"
#include "suite/tarvello/forms/fitalldlg.h"
#include "suite/tarvello/forms/fitdlg1.h"
#include "suite/tarvello/forms/histogramdlg.h"
#include "suite/tarvello/forms/hlavs.h"
#include "suite/tarvello/forms/editxpdlg.h"
#include "suite/tarvello/forms/macrodlg.h"
#include "suite/tarvello/forms/smalltools.h"
#include "suite/tarvello/forms/fitmemo.h"
#include "suite/tarvello/forms/normxdlg.h"
#include "suite/tarvello/forms/poctydlg1.h"
#include "suite/tarvello/forms/removekdlg.h"
#include "suite/tarvello/forms/smoothdlg.h"
#include "suite/tarvello/forms/spikesdlg.h"
#include "suite/tarvello/forms/manzoomdlg.h"
#include "suite/tarvello/forms/subsxrddlg.h"
#include "suite/tarvello/forms/pntdescrdlg.h"
#include "suite/tarvello/forms/styledlg.h"
#include "suite/tarvello/forms/tarvelloform.h"
#include "suite/tarvello/forms/tarvelloopt.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/ui/dialogs.h"
#include "suite/ui/qchartu.h"
#include "suite/ui/widgets.h"

namespace morvelan::tarvello::forms {

namespace {
// Creates Tarvello's windows in a fixed order and takes them down again. CreateTarvelloForms walks
// the table and calls each row's Create, and the first row sets mainForm, the pointer that the
// rest of this code works through. The main window gets its arguments through mainArgs, because
// the table's functions take no parameters. DestroyTarvelloForms goes the other way round for the
// main window: the dialogs go first, then the window, then the shared dialogs of the ui library.
TTarvelloForm* mainForm = nullptr;
std::vector<std::string> mainArgs;
}  // namespace

const std::vector<TarvelloFormRow>& TarvelloFormTable() {
  // Built once, on the first call. Building it creates no windows, because the rows only hold
  // functions. A row with an empty Create keeps its name and place in the order, but the creation
  // loop passes over it.
  static const std::vector<TarvelloFormRow> table = {
      {"TTarvelloForm", [] { return static_cast<QWidget*>(mainForm = new TTarvelloForm(mainArgs)); }},
      {"TUnitPomDlg", [] { return static_cast<QWidget*>(&ui::UnitPomDlg()); }},
      {"TQChartuDlg", [] { return static_cast<QWidget*>(&ui::QChartuDlg()); }},
      {"TStyleDlg", [] { return static_cast<QWidget*>(&StyleDlg()); }},
      {"TManZoomDlg", {}},
      {"TPntDescrDlg", [] { return static_cast<QWidget*>(&PntDescrDlg()); }},
      {"TSeaDlg", [] { return static_cast<QWidget*>(&SeaDlg()); }},
      {"TSubsXrdDlg", {}},
      {"THlavsDlg", [] {
         // The connection is made before HlavsDlg is called and belongs to this row, so dropping
         // the row would drop the connection too.
         ConnectHlavsDlg();
         return static_cast<QWidget*>(&HlavsDlg());
       }},
      {"TBgDlg", [] { return static_cast<QWidget*>(&BgDlg()); }},
      {"TSpikesDlg", [] { return static_cast<QWidget*>(&SpikesDlg()); }},
      {"TPoctyDlg1", [] { return static_cast<QWidget*>(&PoctyDlg1()); }},
      {"TFitDlg1", [] { return static_cast<QWidget*>(&FitDlg1()); }},
      {"TOptionDlg1", [] { return static_cast<QWidget*>(&CreateOptionDlg1()); }},
      {"TDlgRanges", [] { return static_cast<QWidget*>(&DlgRanges()); }},
      {"TNormXDlg", [] { return static_cast<QWidget*>(&NormXDlg()); }},
      {"TFitAllDlg", [] { return static_cast<QWidget*>(&FitAllDlg()); }},
      {"TFindPDFDlg", [] { return static_cast<QWidget*>(&FindPDFDlg()); }},
      {"THistogramDlg", [] { return static_cast<QWidget*>(&HistogramDlg()); }},
      {"TSmoothDlg", [] { return static_cast<QWidget*>(&SmoothDlg()); }},
      {"TInCisloDlg", [] { return static_cast<QWidget*>(&ui::InCisloDlg()); }},
      {"TAboutUBox", [] { return static_cast<QWidget*>(&ui::AboutUBox()); }},
      {"TFitMemoDlg", [] { return static_cast<QWidget*>(&FitMemoDlg()); }},
      {"TRemoveKDlg", [] { return static_cast<QWidget*>(&RemoveKDlg()); }},
      {"TProgresDlg", [] { return static_cast<QWidget*>(&ui::ProgresDlg()); }},
      {"TSavSevDlg", [] { return static_cast<QWidget*>(&SavSevDlg()); }},
      {"TAliasDlg", [] { return static_cast<QWidget*>(&AliasDlg()); }},
      {"TEditXPDlg", [] { return static_cast<QWidget*>(&EditXPDlg()); }},
      {"TChangeIntDlg", [] {
         // Installs the ZoomChangeIntensity operation, which opens the dialog created on the next
         // line; nothing else in this table sets it.
         ConnectSmallTools();
         return static_cast<QWidget*>(&ChangeIntDlg());
       }},
      {"TRefOpjLabelDlg", [] { return static_cast<QWidget*>(&RefOpjLabelDlg()); }},
      {"TMacroDlg", [] { return static_cast<QWidget*>(&MacroDlg()); }},
      {"TDispZeroDlg", [] { return static_cast<QWidget*>(&DispZeroDlg()); }},
  };
  return table;
}

TTarvelloForm* CreateTarvelloForms(const std::vector<std::string>& args, std::vector<std::string>* created) {
  // Must come before the loop, because the first row's function reads mainArgs when it constructs
  // the main window.
  mainArgs = args;
  for (const TarvelloFormRow& row : TarvelloFormTable()) {
    // TManZoomDlg and TSubsXrdDlg stop here and don't appear in created, which lists only windows
    // that were really made, in creation order.
    if (!row.Create) continue;
    QWidget* w = row.Create();
    // The main window's creation hook runs as the form library runs it:
    // when the window is made, before the next one.
    if (w == mainForm) mainForm->DoCreate();
    if (created) created->push_back(row.Name);
  }
  return mainForm;
}

TTarvelloForm* MainForm() { return mainForm; }

// May be called while there is no main window: the chart is then left out, and the ZoomChanged
// operation is still called.
void ShowChartChanges() {
  if (mainForm) mainForm->SyncChart();
  Call(Tarvello.Ops.ZoomChanged);
}

void DestroyTarvelloForms() {
  DestroyOptionDlg1();
  DestroyStyleDlg();
  DestroyPntDescrDlg();
  DestroyFitDlg1();
  DestroyFitMemoDlg();
  DestroyFitAllDlg();
  DestroyPoctyDlg1();
  DestroyNormXDlg();
  DestroySmoothDlg();
  DestroySeaDlg();
  DestroyFindPDFDlg();
  DestroyAliasDlg();
  DestroySpikesDlg();
  DestroyDlgRanges();
  DestroyHistogramDlg();
  DestroyBgDlg();
  DestroyRemoveKDlg();
  DestroyManZoomDlg();
  DestroySubsXrdDlg();
  DestroyHlavsDlg();
  DestroyEditXPDlg();
  DestroyMacroDlg();
  DestroySmallTools();
  // The main window is deleted directly, as it is a plain new from the table and not a shared
  // dialog.
  delete mainForm;
  // From here on MainForm returns null and ShowChartChanges skips the chart, so neither one
  // touches the deleted window.
  mainForm = nullptr;
  ui::DestroySharedDialogs();
}

}  // namespace morvelan::tarvello::forms
