// The main window's command table: the menus and tool bar of the structure
// program, each row with its handler. Handlers that are more than a call live
// in the command units they name (open_save, output_commands, ...).
#include "suite/selvane/selvane_commands.h"

#include <QDesktopServices>
#include <QUrl>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/selvane/atom_dialogs.h"
#include "suite/selvane/axis_commands.h"
#include "suite/selvane/bvs_listings.h"
#include "suite/selvane/cell_commands.h"
#include "suite/selvane/cellmat_dlg.h"
#include "suite/selvane/compare_structures.h"
#include "suite/selvane/distance_listings.h"
#include "suite/selvane/fit_parameters.h"
#include "suite/selvane/main_form.h"
#include "suite/selvane/open_save.h"
#include "suite/selvane/options_dlg.h"
#include "suite/selvane/output_commands.h"
#include "suite/selvane/pattern_calc.h"
#include "suite/selvane/picture_dlg.h"
#include "suite/selvane/rotokt_dlg.h"
#include "suite/selvane/selvane_settings.h"
#include "suite/selvane/space_group_commands.h"
#include "suite/selvane/structure_edits.h"
#include "suite/selvane/subgroups.h"
#include "suite/selvane/tab_outputs.h"
#include "suite/selvane/wien2k_save.h"
#include "suite/structure/dialogs/brovudlg.h"
#include "suite/structure/dialogs/faultsdlg.h"
#include "suite/structure/structure_transform.h"
#include "suite/structure/vzd_record.h"
#include "suite/ui/forms.h"

namespace morvelan::selvane {

namespace {

// The guard names read as the state that stops a command: a row marked Empty does nothing while
// the structure has no atoms, NoOps does nothing without symmetry operators, and Free runs in
// either case. GuardBlocks turns each value into the actual test.
constexpr CommandGuard Free = CommandGuard::None;
constexpr CommandGuard Empty = CommandGuard::Structure;
constexpr CommandGuard NoOps = CommandGuard::Operators;
// Then and Quiet fill the messages column, the sixth value of a row, and MenusOff the seventh.
// Both columns are plain bools, so the compiler does not notice a swap: a row that needs MenusOff
// must also spell out its messages value before it.
constexpr bool Then = true;
constexpr bool Quiet = false;
constexpr bool MenusOff = true;

// "Fit structure" and "Fit structure - z": the fit dialog opens once there
// is a parameter to refine.
void OpenFit(TForm1& f, char selection) {
  // The order of the two tests matters: PrepareStructureFit runs first and its count is what
  // decides, so the preparation takes place even when no fit dialog is hooked in. With a count of
  // 0 the dialog stays closed.
  if (PrepareStructureFit(f, selection) > 0 && SelvaneHooks.OpenFitDialog)
    SelvaneHooks.OpenFitDialog(vzdp[0].Title.str());
}

// Picture positions need a drawn picture; an atom counts as shown while its
// series is active.
bool SeriesShown(const TPictDlg* dlg, int series) {
  // The bound is tested before the series is fetched, so a number at or past SeriesCount counts as
  // not shown instead of reaching the chart. With 12 series, number 11 is looked up and number 12
  // gives false at once.
  return series < dlg->Chart1->SeriesCount() && dlg->Chart1->Series(series)->Active();
}

// kind comes from the three "Picture positions" rows: 0 fractional, 1 absolute, 2 actual. Without
// a drawn picture or without the dialog the command ends silently, although the row's guard has
// let it through, because the guard knows only the atom count.
void PicturePositions(TForm1& f, int kind) {
  TPictDlg* dlg = PictDlgInstance;
  if (!PictState.PictureDrawn || !dlg) return;
  // Atoms and chart series are numbered differently: an atom's series lies AtomSeriesBase further
  // on. With a base of 10, atom 3 is listed only while series 13 exists and is active. The dialog
  // pointer is captured by value, so the test does not depend on this function's local variable.
  OutputPicturePositions(f, kind, [dlg](int atom) { return SeriesShown(dlg, dlg->AtomSeriesBase + atom); });
}

// Has the signature of the action column and is therefore entered in its row by name, without a
// lambda. It stops under the same two conditions as PicturePositions.
void MaplePicture(TForm1& f) {
  TPictDlg* dlg = PictDlgInstance;
  if (!PictState.PictureDrawn || !dlg) return;
  // Two different tests are handed over. The first takes an atom number and adds AtomSeriesBase;
  // the second takes a chart series number as it stands, for series that belong to no atom.
  // Exchanging them would still compile, since both map an int to a bool, but would look up the
  // wrong series.
  OutputMaplePicture(
      f, [dlg](int atom) { return SeriesShown(dlg, dlg->AtomSeriesBase + atom); },
      [dlg](int series) { return SeriesShown(dlg, series); });
}

// "List SubGroups for SG" and "List SuperGroups for SG": the group typed into
// a work slot of its own, freed afterwards.
void ListForTypedGroup(TForm1& f, bool subgroups) {
  // The slot is a local object and so outlives the listing, which reads its record by reference or
  // copy before the closing brace is reached. The typed group goes here and not into vzdp[0],
  // which holds the structure the other commands work on.
  VzdSlot slot;
  // The menus go off before the question is asked and stay off through the listing. The function
  // does this itself, which is why its two rows leave the MenusOff column alone, unlike "List
  // SubGroups" and "List SuperGroups".
  f.EnableMainCommands(false);
  // The question is given the slot by its index, the listing by its record; both mean the same
  // slot. When the question returns false nothing is listed and control goes on to the line that
  // brings the menus back.
  if (AskGroupStructure(slot.Index(), subgroups ? "List subgroups" : "List supergroups")) {
    if (subgroups) ListSubgroups(f, slot.Record());
    else ListSupergroups(f, slot.Record());
  }
  // Outside the if on purpose of the control flow: a cancelled question must also get here, or the
  // main commands would stay disabled.
  f.EnableMainCommands(true);
}

// The rows use key 0 for the name and 3 for z. Atoms count from 1, so the range 1 to AtomCount
// covers the whole list. StructureChanged has to follow the sort, since sorting alters the order
// that the main window shows.
void SortAtomsBy(TForm1& f, int key) {
  SortAtoms(1, vzdp[0].AtomCount, key);
  f.StructureChanged();
}

// The form parameter is unnamed because the dialog is reached through its instance pointer; it is
// kept so that the function fits the action column of its row.
void TransformCellDialog(TForm1&) {
  TCellMatDlg* dlg = CellMatDlgInstance;
  if (!dlg) return;
  // A dialog that is already open is only brought to the front. Going on would run the preparation
  // again underneath the entries the user is working on.
  if (dlg->isVisible()) {
    dlg->activateWindow();
    return;
  }
  // Preparation comes before show, so the window appears with its contents ready. show does not
  // wait for the user: the command returns at once and the dialog stays open beside the main
  // window.
  dlg->PripravTransCellMat();
  dlg->show();
}

}  // namespace

// Rows in menu order: level, object name, caption, guard, action, then
// messages, menus off around the action, shortcut, flags, top menu off with
// the menus. A guarded command does nothing and shows nothing.
const std::vector<SelvaneCommandRow>& SelvaneCommandRows() {
  // Built on the first call and kept until the program ends, so references to rows, such as the
  // one CommandRowOf returns, stay valid. The order carries meaning: a level 2 row belongs to the
  // nearest level 1 row above it, and a row such as "Save As", without an action, is only the
  // heading of its submenu. Moving a row can therefore move it to another menu.
  static const std::vector<SelvaneCommandRow> rows = {
      {.level = 0, .name = "miFile1", .caption = "File", .offWithMenus = true},
      {1, "miOpen1", "Open", Free, [](TForm1& f) { OpenCommand(f); }},
      {1, "miSaveAs1", "Save As"},
      {2, "miSaveVZE1", "VZE", Empty, [](TForm1& f) { SaveVzeAs(f); }, Then},
      // Its refusals (an R or off-origin setting) are messages to show.
      {2, "miSaveBrovenixPCR1", "Brovenix PCR", Free,
       [](TForm1& f) {
         // The row is Free, so this is also reached with an empty structure; only the missing
         // dialog is caught here. The dialog is passed by reference and must exist before it is
         // dereferenced.
         if (f.BrovUDlg) SavePcrAs(f, *f.BrovUDlg);
       },
       Then},
      {2, "miSaveAsCif1", "CIF", Empty, [](TForm1& f) { SaveCifAs(f); }, Then},
      {2, "miSaveVASP", "VASP", Empty, [](TForm1& f) { SaveVaspAs(f); }, Then},
      {2, "miSaveWien2kstruct1", "Wien2k struct", Empty, [](TForm1& f) { SaveStructAs(f); }, Then},
      {2, "miSaveVZDobsaz1", "VZD (occ)", Empty, [](TForm1& f) { SaveVzdAs(f, 1); }, Then},
      {2, "miSaveVZDocc1", "VZD (occ*mult/M,sg)", Empty, [](TForm1& f) { SaveVzdAs(f, 0); }, Then},
      {1, "miSaveSym1", "Save Sym"},
      // A failed write is a message to show.
      {2, "miSymBrovenix1", "Brovenix", NoOps, [](TForm1& f) { SaveSymmetryFile(f, 1); }, Then},
      {2, "miSymWien2k1", "Wien2k", NoOps, [](TForm1& f) { SaveSymmetryFile(f, 2); }, Then},
      {1, "miReOpen1", "ReOpen", Free, [](TForm1& f) { ReOpenCommand(f); }},
      {1, "miExit1", "Exit", Free, [](TForm1& f) { f.close(); }},
      {.level = 0, .name = "miOneAtom1", .caption = "One_Atom", .offWithMenus = true},
      {1, "miDistance1", "Distances", Empty, [](TForm1& f) { ListOneAtomDistances(f, false); }, Then},
      {1, "miDistancesAngles1", "Distances && Angles", Empty, [](TForm1& f) { ListOneAtomDistances(f, true); }, Then},
      // Anion kinds: 1 O, 2 H, 3 N, 4 F, 5 S, 6 Cl, 7 Br, 8 I.
      {1, "miBVS1", "BVS oxide", Empty, [](TForm1& f) { ListBvsOneAtom(f, 1); }, Then},
      {1, "miBVSother1", "BVS other"},
      {2, "miBVShydride1", "H", Empty, [](TForm1& f) { ListBvsOneAtom(f, 2); }, Then},
      {2, "miBVSnitride1", "N", Empty, [](TForm1& f) { ListBvsOneAtom(f, 3); }, Then},
      {2, "miBVSOneS1", "S", Empty, [](TForm1& f) { ListBvsOneAtom(f, 5); }, Then},
      {2, "miBVSOneF1", "F", Empty, [](TForm1& f) { ListBvsOneAtom(f, 4); }, Then},
      {2, "miBVSOneCl1", "Cl", Empty, [](TForm1& f) { ListBvsOneAtom(f, 6); }, Then},
      {2, "miBVSOneBr1", "Br", Empty, [](TForm1& f) { ListBvsOneAtom(f, 7); }, Then},
      {2, "miBVSOneI1", "I", Empty, [](TForm1& f) { ListBvsOneAtom(f, 8); }, Then},
      {1, "miOneRelativeCoord1", "Fractional positions", Empty,
       [](TForm1& f) {
         // The test is more than a courtesy: 0 as the atom is what the All_Atoms row passes to
         // list every position. Without it, this command with nothing selected, a selection of 0,
         // would print the whole structure.
         if (f.SelectedAtom() >= 1) OutputPositions(f, false, f.SelectedAtom());
       },
       Then},
      {1, "miOneAbsoluteCoord1", "Absolute positions", Empty,
       [](TForm1& f) {
         // The second argument chooses absolute instead of fractional positions. The selection is
         // tested for the same reason as in the fractional row.
         if (f.SelectedAtom() >= 1) OutputPositions(f, true, f.SelectedAtom());
       },
       Then},
      {1, "miSitesymmetry1", "Site symmetry", Empty,
       [](TForm1& f) {
         // The two atom numbers are the first and last of a range. A single atom is given twice,
         // so atom 4 asks for 4 to 4, while the All_Atoms row asks for 1 to AtomCount.
         if (f.SelectedAtom() >= 1) ListSiteSymmetry(f, f.SelectedAtom(), f.SelectedAtom());
       },
       Then, false, "", ui::miHidden},
      {1, "miDistancesto1atom1", "Distances atom-atom", Empty, [](TForm1& f) { ListAtomAtomDistances(f, false); }, Then},
      {1, "miDistancesto1type1", "Distances atom-type", Empty, [](TForm1& f) { ListAtomTypeDistances(f, false); }, Then},
      {1, "miDistancestotype2type1", "Distances type-type", Empty,
       [](TForm1& f) { ListTypeTypeDistances(f, false); }, Then},
      {1, "miDistances2nd1", "Distances 2nd coord.sphere", Empty, [](TForm1& f) { ListSecondSphere(f); }, Then},
      {1, "miEq1", "Exchange 1.Eq. position", Empty, [](TForm1& f) { ExchangeFirstEqPosition(f); }, Then},
      {.level = 0, .name = "miAllAtoms1", .caption = "All_Atoms", .offWithMenus = true},
      {1, "miDistanceAll", "Distances", Empty, [](TForm1& f) { ListAllDistances(f, false); }, Then},
      {1, "miDistancesAnglesAll", "Distances && Angles", Empty, [](TForm1& f) { ListAllDistances(f, true); }, Then},
      {1, "miBVSAll1", "BVS oxide", Empty, [](TForm1& f) { ListBvsAllAtoms(f, true, 1); }, Then},
      {1, "miBVSAllother1", "BVS other"},
      {2, "miBVSAllhydride1", "H", Empty, [](TForm1& f) { ListBvsAllAtoms(f, true, 2); }, Then},
      {2, "miBVSAllnitride1", "N", Empty, [](TForm1& f) { ListBvsAllAtoms(f, true, 3); }, Then},
      {2, "miBVSAllS2", "S", Empty, [](TForm1& f) { ListBvsAllAtoms(f, true, 5); }, Then},
      {2, "miBVSAllF2", "F", Empty, [](TForm1& f) { ListBvsAllAtoms(f, true, 4); }, Then},
      {2, "miBVSAllCl2", "Cl", Empty, [](TForm1& f) { ListBvsAllAtoms(f, true, 6); }, Then},
      {2, "miBVSAllBr2", "Br", Empty, [](TForm1& f) { ListBvsAllAtoms(f, true, 7); }, Then},
      {2, "miBVSAllI2", "I", Empty, [](TForm1& f) { ListBvsAllAtoms(f, true, 8); }, Then},
      {1, "miRelativecoordinations1", "Fractional positions", Empty, [](TForm1& f) { OutputPositions(f, false, 0); },
       Then},
      {1, "miAbsolutecoordinations1", "Absolute positions", Empty, [](TForm1& f) { OutputPositions(f, true, 0); },
       Then},
      {1, "miVASPAbscoordinations1", "VASP Abs. positions", Empty, [](TForm1& f) { OutputVaspPositions(f, 0); }, Then},
      {1, "miWien2kAbscoordinations1", "Wien2k Abs. positions", Empty, [](TForm1& f) { OutputWien2kPositions(f, 0); },
       Then},
      {1, "miSiteSymmetryAll", "Site Symmetry", Empty, [](TForm1& f) { ListSiteSymmetry(f, 1, vzdp[0].AtomCount); },
       Then, false, "", ui::miHidden},
      {.level = 0, .name = "miOutput1", .caption = "Output", .offWithMenus = true},
      {1, "PhaseInfo1", "Phase Info", Empty, [](TForm1& f) { OutputPhaseInfo(f); }, Then},
      {1, "miSaveMemo1", "Save", Free, [](TForm1& f) { f.SaveOutputCommand(); }},
      {1, "miClear1", "Clear", Free, [](TForm1& f) { f.Output->ConfirmClearOutput(); }},
      {1, "miSpaceGroupInfo1", "Space Group Info", NoOps, [](TForm1& f) { OutputSpaceGroupInfo(f); }, Then},
      {1, "miSymmetrypositions1", "Symmetry positions", NoOps,
       [](TForm1& f) { OutputSymmetryPositions(f, vzdp[0], false, ""); }, Then},
      {1, "withOriginshift1", "... with Origin shift", NoOps, [](TForm1& f) { OutputSymmetryPositionsShifted(f); },
       Then},
      {1, "miOutputSymmetrymatrix1", "Symmetry matrix", NoOps, [](TForm1& f) { OutputSymmetryMatrices(f); }, Then},
      {1, "miOutputPicturePositions1", "Picture positions"},
      {2, "miOutputPictureRelCoor1", "Fractional", Empty, [](TForm1& f) { PicturePositions(f, 0); }, Then},
      {2, "miOutputPictureAbsCoor1", "Absolute", Empty, [](TForm1& f) { PicturePositions(f, 1); }, Then},
      {2, "Picturecoord1", "Actual", Empty, [](TForm1& f) { PicturePositions(f, 2); }, Then},
      {2, "miPictureBondsMaple1", "For Maple", Empty, MaplePicture, Then},
      {1, "miTABcopy1", "TAB copy"},
      {2, "miCopystructure1", "Structure", Empty, [](TForm1& f) { TabCopyStructure(f); }, Then},
      {2, "miCopyStructurewithesdfix1", "Structure with esd fix", Empty, [](TForm1& f) { TabCopyStructureEsd(f, 1); },
       Then},
      {2, "miStructurewithesdauto1", "Structure with esd auto", Empty, [](TForm1& f) { TabCopyStructureEsd(f, -1); },
       Then},
      {2, "miCopystructureasP1Rel", "Structure as P1 Fract.", Empty, [](TForm1& f) { TabCopyP1Fractional(f); }, Then},
      {2, "miCopystructureasP1Abs1", "Structure as P1 Abs.", Empty, [](TForm1& f) { TabCopyP1Absolute(f); }, Then},
      {1, "miFaults1", "Faults", Empty,
       [](TForm1& f) {
         // The faults file is looked for beside the structure file under the same name: a
         // structure read from lace.vze gives lace.flts1. Only the extension is replaced, the
         // folder stays.
         if (f.FaultsDlg) f.FaultsDlg->Proved(vzdp[0], ChangeFileExt(vzdp[0].FileName.str(), ".flts1"));
       },
       Then},
      {1, "miLatticematrix1", "Lattice vectors", Empty, [](TForm1& f) { OutputLatticeVectors(f); }, Then},
      {1, "miAnisoADP1", "Aniso ADP", Empty, [](TForm1& f) { OutputAnisoAdp(f); }, Then},
      {1, "miOutputMagneticmoments1", "Magnetic moments", Empty, [](TForm1& f) { OutputMagneticMoments(f); }, Then},
      {1, "miFractMic1", "Fract Mic", Empty, [](TForm1& f) { OutputFractMic(f); }, Then},
      {.level = 0, .name = "miWien2k1", .caption = "Wien2k", .offWithMenus = true},
      {1, "miCheckLapwRMT1", "Check RMT", Empty, [](TForm1& f) { CheckRmt(f); }, Then},
      {1, "miEditRMT1", "Edit RMT", Empty, [](TForm1& f) { f.EditAtoms(true); }, Then},
      // An open rotation dialog is only focused.
      {1, "miOctahedrarotationWien2k1", "Octahedra rotation", Empty,
       [](TForm1&) {
         // The dialog is taken from the global instance pointer, which is null until one has been
         // created; then the command does nothing.
         TRotOktDlg* dlg = RotOktDlgInstance;
         if (!dlg) return;
         // RotOktaedr starts over from the atom selected in the main window, so it is called only
         // while the dialog is hidden; an open one keeps the axes already chosen. Its false result
         // is not used here: the reasons are collected as messages, and the row's messages flag
         // shows them.
         if (dlg->isVisible()) dlg->activateWindow();
         else dlg->RotOktaedr();
       },
       Then},
      {1, "miListrotationmatrices1", "List rotation matrices", Empty, [](TForm1& f) { OutputRotationMatrices(f); },
       Then},
      {1, "miSaveLapwParini1", "Save RMT in LapwPar.ini", Empty, [](TForm1& f) { f.SaveRmtCommand(); }, Then},
      {.level = 0, .name = "miSymmetry1", .caption = "Symmetry", .offWithMenus = true},
      // The search switches the menus off itself: its proposal is asked
      // before they come back.
      {1, "miSearchHigherSymmetry1", "Search Space group", Empty, [](TForm1& f) { SearchSpaceGroupCommand(f); }, Then},
      {1, "miHigherSymmetry1", "Change Space group", Empty, [](TForm1& f) { ChangeSpaceGroupPrompt(f, ""); }, Then},
      {1, "miRotateSwapAxes1", "Rotate/Swap Axes"},
      {2, "miShiftabc1", "a -> b -> c", Empty, [](TForm1& f) { ShiftAxes(f, 1); }, Then},
      {2, "miShiftacb1", "c -> b -> a", Empty, [](TForm1& f) { ShiftAxes(f, 2); }, Then},
      {2, "miShiftbc1", "b <-> c", Empty, [](TForm1& f) { ShiftAxes(f, 3); }, Then},
      {2, "miShiftab1", "a <-> b", Empty, [](TForm1& f) { ShiftAxes(f, 4); }, Then},
      {1, "miShiftOrigin1", "Shift Origin", Empty, [](TForm1& f) { ShiftOriginPrompt(f); }, Then},
      {1, "miPrimToCentr1", "P1 -> Centered cell"},
      {2, "miPrimToCentrA1", "P1 -> A1", Empty, [](TForm1& f) { PrimitiveToCentred(f, 'A'); }, Then},
      {2, "miPrimToCentrB1", "P1 -> B1", Empty, [](TForm1& f) { PrimitiveToCentred(f, 'B'); }, Then},
      {2, "miPrimToCentrC1", "P1 -> C1", Empty, [](TForm1& f) { PrimitiveToCentred(f, 'C'); }, Then},
      {2, "miPrimToCentrI1", "P1 -> I1", Empty, [](TForm1& f) { PrimitiveToCentred(f, 'I'); }, Then},
      {2, "miPrimToCentrF1", "P1 -> F1", Empty, [](TForm1& f) { PrimitiveToCentred(f, 'F'); }, Then},
      {1, "miReducecell1", "Reduce cell", Empty,
       [](TForm1& f) {
         // No reduction starts while the cell matrix dialog is open; that dialog comes to the
         // front instead. Otherwise the selected atom is passed on, or atom 1 when nothing is
         // selected: selection 5 gives 5, selection 0 gives 1. Atom 1 exists because the row's
         // guard stops an empty structure.
         if (CellMatDlgInstance && CellMatDlgInstance->isVisible()) CellMatDlgInstance->activateWindow();
         else ReduceCell(f, f.SelectedAtom() > 0 ? f.SelectedAtom() : 1);
       },
       Then},
      {1, "miTransformcell1", "Transform cell", Empty, TransformCellDialog, Then},
      {1, "miTransformR1", "Transform R", Empty, [](TForm1& f) { TransformRhombohedral(f); }, Then},
      {1, "miTransformOffOrigin1", "Transform Off Origin", Free,
       [](TForm1& f) {
         // TransformOffOrigin gets no form and so cannot refresh this window through an argument;
         // the StructureChanged call after it does that. The hidden tool ToolButton22 calls the
         // same function without the refresh, so the two entries are not interchangeable.
         TransformOffOrigin();
         f.StructureChanged();
       },
       Then},
      {1, "miTransformtoP11", "Transform to P1", Empty, [](TForm1& f) { TransformToP1(f); }, Then},
      {1, "miSuperCell1", "Super Cell", Empty,
       [](TForm1& f) {
         // The dialog is modal, so the test waits for the user's answer, and OKClick applies the
         // entries only after OK. Any other way of closing it leaves the structure as it was.
         if (f.SuperCellDlg && f.SuperCellDlg->ShowModal() == mrOk) f.SuperCellDlg->OKClick(f);
       },
       Then},
      {1, "miAddEmptyCells1", "Add empty cells", Empty,
       [](TForm1& f) {
         // EnsureP1 runs before the dialog opens, so OKClick works on the structure it leaves
         // behind. Nothing here takes that step back when the dialog is then cancelled.
         EnsureP1(f);
         if (f.AddCellDlg && f.AddCellDlg->ShowModal() == mrOk) f.AddCellDlg->OKClick(f);
       },
       Then},
      {1, "miSubGroup1", "List SubGroups", Empty, [](TForm1& f) { ListSubgroups(f, vzdp[0]); }, Then, MenusOff},
      {1, "miLowerSymmetry1", "Lower Symmetry", Empty, [](TForm1& f) { LowerSymmetryPrompt(f); }, Then},
      {.level = 0, .name = "miEdit1", .caption = "Edit", .offWithMenus = true},
      {1, "miEditAtomXYZ1", "Edit Atoms", Empty, [](TForm1& f) { f.EditAtoms(false); }, Then},
      {1, "miEditZ1", "Edit Z", Empty, [](TForm1& f) { EditFormulaUnits(f); }},
      {1, "miChangeVolume1", "Change Volume", Empty, [](TForm1& f) { ChangeCellVolume(f); }, Then},
      {1, "miDemarkatomlabels1", "Demark atom labels", Empty, [](TForm1& f) { DemarkAtomLabels(f); }, Then},
      {1, "miSortAtoms1", "Sort Atoms"},
      {2, "miSortAtomsName", "Name", Empty, [](TForm1& f) { SortAtomsBy(f, 0); }, Then},
      {2, "miSortAtomsZ", "z", Empty, [](TForm1& f) { SortAtomsBy(f, 3); }, Then},
      {1, "miRotatepolyedra1", "Rotate polyedra", Empty, [](TForm1& f) { RotatePolyhedra(f); }},
      {1, "miFit1", "Fit structure", Empty, [](TForm1& f) { OpenFit(f, ' '); }, Then},
      {1, "miFitz1", "Fit structure - z", Empty, [](TForm1& f) { OpenFit(f, 'z'); }, Then},
      {.level = 0, .name = "miTools1", .caption = "Tools", .offWithMenus = true},
      {1, "miRefinablecoord1", "Refinable coord.", Empty,
[](TForm1& f) { ListRefinableCoords(f); }, Then},
      {1, "mihkl1", "F(hkl)", Empty,
       [](TForm1&) {
         // The hook is filled from elsewhere; as long as it is unset the command does nothing.
         // Calling an empty std::function would throw, hence the test.
         if (SelvaneHooks.ShowHklDialog) SelvaneHooks.ShowHklDialog();
       },
       Then},
      {1, "miComparestructures1", "Compare structures"},
      {2, "mibyAtomPosition1", "by Atom Position", Empty, [](TForm1& f) { CompareStructures(f, 2); }, Then, MenusOff},
      {2, "mibyAtomtype1", "by Atom Type", Empty, [](TForm1& f) { CompareStructures(f, 1); }, Then, MenusOff},
      {2, "miRegardlessAtomorPosition1", "Regardless Atom&&Position", Empty,
       [](TForm1& f) { CompareStructures(f, 3); }, Then, MenusOff},
      {1, "miDiffractogram1", "Diffractogram", Empty, [](TForm1& f) { CalculatePattern(f); }, Then},
      // The first showing draws; a minimised picture comes back to normal.
      {1, "miPicture1", "Picture", Empty,
       [](TForm1&) {
         // A null instance ends the action before any of the calls below can use it.
         if (!PictDlgInstance) return;
         PictDlgInstance->show();
         PictDlgInstance->showNormal();
         // Comes after the window is shown and only while PictureDrawn is false, so choosing the
         // command again brings the existing picture to the front without drawing it anew.
         // PicturePositions and MaplePicture rely on the same flag.
         if (!PictState.PictureDrawn) PictDlgInstance->InicKres();
       }},
      {1, "miListSuperGroups1", "List SuperGroups", NoOps, [](TForm1& f) { ListSupergroups(f, vzdp[0]); }, Then,
       MenusOff},
      {1, "miListSubGroupsForSG1", "List SubGroups for SG", Free, [](TForm1& f) { ListForTypedGroup(f, true); }, Then},
      {1, "miListSuperGroupsForSG1", "List SuperGroups for SG", Free, [](TForm1& f) { ListForTypedGroup(f, false); },
       Then},
      {1, "miPolarisation1", "Polarisation", Empty, [](TForm1& f) { OutputPolarisation(f); }, Then, false, "",
       ui::miHidden},
      {1, "miOptions1", "Options", Free,
       [](TForm1& f) {
         if (!f.OptionsDlg) return;
         // The current window size is handed over before Nastav opens the dialog; set afterwards,
         // it would come too late for the user to see or for the dialog to use.
         f.OptionsDlg->MainHeight = f.height();
         f.OptionsDlg->MainWidth = f.width();
         // Nastav returns the dialog's result. The structure is shown again only after OK, since a
         // cancelled dialog gives no reason to redraw.
         if (f.OptionsDlg->Nastav() == mrOk) f.ShowStructure();
       },
       Then},
      {0, "miHelp1", "Help"},
      // The HTML manual through the desktop's viewer, never through a shell.
      {1, "miHelp2", "Contents", Free,
       [](TForm1&) {
         // No manual is shipped with every installation: say so instead of
         // handing the viewer a file that is not there.
         if (SettingsState.HelpFile.empty() || !std::filesystem::exists(SettingsState.HelpFile))
           GetPrompter().MessageDlg(FormatText("Help file %s not found", SettingsState.HelpFile), mtError, mbOK);
         else
           QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(SettingsState.HelpFile)));
       },
       Quiet, false, "F1"},
      {1, "miHelpDimensions1", "Dimensions", Free,
       [](TForm1&) { GetPrompter().MessageDlg(DimensionsText(), mtInformation, mbOK); }},
      {1, "miAbout1", "About", Free,
       [](TForm1& f) {
         // The box is modal and needs no result; a missing one is passed over without a message.
         if (f.AboutBox) f.AboutBox->ShowModal();
       }},
  };
  return rows;
}

// Name, caption, hint, menu row, off with the menus, on in fit mode, kind,
// flags, own action, then messages.
const std::vector<SelvaneToolRow>& SelvaneToolRows() {
  // A tool is tied to its menu command by the row's object name, as ToolButton4 is to miOpen1, and
  // takes over that row's guard. Renaming a row in the command table means changing the text here
  // too, since the compiler does not compare them. Tools with nullptr in that column are widgets
  // or carry an action of their own, and have no guard.
  static const std::vector<SelvaneToolRow> tools = {
      {"ToolButton4", "OF", "File / Open", "miOpen1", true, false},
      {"ToolButton18", "RO", "File / ReOpen", "miReOpen1", true, false},
      {"ToolButton5", "Ex", "Exit", "miExit1", true, true},
      {"ToolButton19", "SE", "File / Save As / VZE", "miSaveVZE1", true, false},
      {"ToolButton9", "SF", "File / Save As / Brovenix PCR", "miSaveBrovenixPCR1", true, false},
      {"ToolButton10", "SC", "File / Save As / CIF", "miSaveAsCif1", true, false},
      {"ToolButton14", "SW", "File / Save As / Wien2k", "miSaveWien2kstruct1", true, false},
      {"ToolButton1", "D", "One Atom / Distances", "miDistance1", true, true},
      {"ToolButton2", "DA", "One Atom / Distances & Angles", "miDistancesAngles1", true, true},
      {"Edit1", "3.0", "Distance Limit [A]", nullptr, true, true, ToolKind::Widget},
      {"SpinButton1", "", "", nullptr, true, true, ToolKind::Widget},
      {"cbHadjust", "adjust", "", nullptr, false, true, ToolKind::Widget},
      {"ToolButton21", "Daa", "", "miDistancesto1atom1", true, true},
      {"ToolButton23", "Dat", "", "miDistancesto1type1", true, true},
      {"ToolButton24", "Dtt", "", "miDistancestotype2type1", true, true},
      {"ToolButton3", "BVS", "One Atom / BVS oxide", "miBVS1", true, false},
      {"ToolButton8", "Pic", "Tools / Picture", "miPicture1", true, true},
      {"ToolButton7", "TC", "Symmetry / Transform cell", "miTransformcell1", true, false},
      {"ToolButton15", "EZ", "Edit / Edit Z", "miEditZ1", true, false},
      {"ToolButton13", "O", "Tools / Options", "miOptions1", true, true},
      {"ToolButton20", "ClO", "Clear Output ON/OFF", nullptr, false, false, ToolKind::Button, ui::miCheckable,
       [](TForm1& f) { SelvaneState.ClearOutput = f.Item("ToolButton20")->isChecked(); }},
      // No regeneration of the views: the hidden tool of the developers.
      {"ToolButton22", "P", "", nullptr, false, false, ToolKind::Button, ui::miHidden,
       [](TForm1&) { TransformOffOrigin(); }, true},
      {"btnCancel", "Cancel", "Stop calculation", nullptr, false, false, ToolKind::Widget},
  };
  return tools;
}

// Searches the table from the top and returns the first row with that exact name, upper and lower
// case distinguished. Object names must therefore be unique, or a later row could not be found.
// The result refers into the static table and is not a temporary copy.
const SelvaneCommandRow& CommandRowOf(const std::string& name) {
  for (const SelvaneCommandRow& r : SelvaneCommandRows())
    if (name == r.name) return r;
  // A name that is in no row is a slip in the program's own tables and not something a user can
  // cause, so it throws a logic_error instead of returning a default row that would hide the
  // mistake.
  throw std::logic_error("No command row named " + name);
}

// Accepts the name of a tool or of a menu command, and looks among the tools first. ToolButton1
// leads to miDistance1 and so to Structure; ToolButton4 leads to miOpen1 and so to None; btnCancel
// has no row and gives None directly. The null test is required, because CommandRowOf takes a
// std::string, which must not be built from a null pointer.
CommandGuard CommandGuardOf(const std::string& name) {
  for (const SelvaneToolRow& t : SelvaneToolRows())
    if (name == t.name) return t.row ? CommandRowOf(t.row).guard : CommandGuard::None;
  // Reached only when no tool has the name. A name in neither table ends in the exception of
  // CommandRowOf.
  return CommandRowOf(name).guard;
}

// Counts atoms alone, while the next test counts operators alone, so the two can disagree. With 8
// operators and no atoms, "Space Group Info" may run and "Phase Info" may not.
bool IsEmptyStructure(const tvzd& v) { return v.AtomCount == 0; }
bool HasNoOperators(const tvzd& v) { return v.SymOpCount == 0; }

// True means the command must not run. The caller supplies the structure to be judged, so the same
// guard can be asked about any record.
bool GuardBlocks(CommandGuard guard, const tvzd& v) {
  switch (guard) {
    case CommandGuard::Structure: return IsEmptyStructure(v);
    case CommandGuard::Operators: return HasNoOperators(v);
    // None is listed explicitly instead of under a default label, so that a compiler with switch
    // warnings on can point out a guard added to the enum but not handled here.
    case CommandGuard::None: break;
  }
  // Reached by None, and also by any guard without a case of its own, which would thus let its
  // commands run.
  return false;
}

}  // namespace morvelan::selvane
