#include "suite/selvane/selvane_commands.h"

#include <stdexcept>

#include "suite/structure/vzd_record.h"
#include "suite/ui/forms.h"

namespace morvelan::selvane {

const std::vector<SelvaneCommandRow>& SelvaneCommandRows() {
  static const std::vector<SelvaneCommandRow> rows = {
      {0, "miFile1", "File", CommandGuard::None, "", 0, true},
      {1, "miOpen1", "Open", CommandGuard::None, "", 0},
      {1, "miSaveAs1", "Save As", CommandGuard::None, "", 0},
      {2, "miSaveVZE1", "VZE", CommandGuard::Structure, "", 0},
      {2, "miSaveBrovenixPCR1", "Brovenix PCR", CommandGuard::None, "", 0},
      {2, "miSaveAsCif1", "CIF", CommandGuard::Structure, "", 0},
      {2, "miSaveVASP", "VASP", CommandGuard::Structure, "", 0},
      {2, "miSaveWien2kstruct1", "Wien2k struct", CommandGuard::Structure, "", 0},
      {2, "miSaveVZDobsaz1", "VZD (occ)", CommandGuard::Structure, "", 0},
      {2, "miSaveVZDocc1", "VZD (occ*mult/M,sg)", CommandGuard::Structure, "", 0},
      {1, "miSaveSym1", "Save Sym", CommandGuard::None, "", 0},
      {2, "miSymBrovenix1", "Brovenix", CommandGuard::Operators, "", 0},
      {2, "miSymWien2k1", "Wien2k", CommandGuard::Operators, "", 0},
      {1, "miReOpen1", "ReOpen", CommandGuard::None, "", 0},
      {1, "miExit1", "Exit", CommandGuard::None, "", 0},
      {0, "miOneAtom1", "One_Atom", CommandGuard::None, "", 0, true},
      {1, "miDistance1", "Distances", CommandGuard::Structure, "", 0},
      {1, "miDistancesAngles1", "Distances && Angles", CommandGuard::Structure, "", 0},
      {1, "miBVS1", "BVS oxide", CommandGuard::Structure, "", 0},
      {1, "miBVSother1", "BVS other", CommandGuard::None, "", 0},
      {2, "miBVShydride1", "H", CommandGuard::Structure, "", 0},
      {2, "miBVSnitride1", "N", CommandGuard::Structure, "", 0},
      {2, "miBVSOneS1", "S", CommandGuard::Structure, "", 0},
      {2, "miBVSOneF1", "F", CommandGuard::Structure, "", 0},
      {2, "miBVSOneCl1", "Cl", CommandGuard::Structure, "", 0},
      {2, "miBVSOneBr1", "Br", CommandGuard::Structure, "", 0},
      {2, "miBVSOneI1", "I", CommandGuard::Structure, "", 0},
      {1, "miOneRelativeCoord1", "Fractional positions", CommandGuard::Structure, "", 0},
      {1, "miOneAbsoluteCoord1", "Absolute positions", CommandGuard::Structure, "", 0},
      {1, "miSitesymmetry1", "Site symmetry", CommandGuard::Structure, "", ui::miHidden},
      {1, "miDistancesto1atom1", "Distances atom-atom", CommandGuard::Structure, "", 0},
      {1, "miDistancesto1type1", "Distances atom-type", CommandGuard::Structure, "", 0},
      {1, "miDistancestotype2type1", "Distances type-type", CommandGuard::Structure, "", 0},
      {1, "miDistances2nd1", "Distances 2nd coord.sphere", CommandGuard::Structure, "", 0},
      {1, "miEq1", "Exchange 1.Eq. position", CommandGuard::Structure, "", 0},
      {0, "miAllAtoms1", "All_Atoms", CommandGuard::None, "", 0, true},
      {1, "miDistanceAll", "Distances", CommandGuard::Structure, "", 0},
      {1, "miDistancesAnglesAll", "Distances && Angles", CommandGuard::Structure, "", 0},
      {1, "miBVSAll1", "BVS oxide", CommandGuard::Structure, "", 0},
      {1, "miBVSAllother1", "BVS other", CommandGuard::None, "", 0},
      {2, "miBVSAllhydride1", "H", CommandGuard::Structure, "", 0},
      {2, "miBVSAllnitride1", "N", CommandGuard::Structure, "", 0},
      {2, "miBVSAllS2", "S", CommandGuard::Structure, "", 0},
      {2, "miBVSAllF2", "F", CommandGuard::Structure, "", 0},
      {2, "miBVSAllCl2", "Cl", CommandGuard::Structure, "", 0},
      {2, "miBVSAllBr2", "Br", CommandGuard::Structure, "", 0},
      {2, "miBVSAllI2", "I", CommandGuard::Structure, "", 0},
      {1, "miRelativecoordinations1", "Fractional positions", CommandGuard::Structure, "", 0},
      {1, "miAbsolutecoordinations1", "Absolute positions", CommandGuard::Structure, "", 0},
      {1, "miVASPAbscoordinations1", "VASP Abs. positions", CommandGuard::Structure, "", 0},
      {1, "miWien2kAbscoordinations1", "Wien2k Abs. positions", CommandGuard::Structure, "", 0},
      {1, "miSiteSymmetryAll", "Site Symmetry", CommandGuard::Structure, "", ui::miHidden},
      {0, "miOutput1", "Output", CommandGuard::None, "", 0, true},
      {1, "PhaseInfo1", "Phase Info", CommandGuard::Structure, "", 0},
      {1, "miSaveMemo1", "Save", CommandGuard::None, "", 0},
      {1, "miOutputClear1", "Clear", CommandGuard::None, "", 0},
      {1, "miSpaceGroupInfo1", "Space Group Info", CommandGuard::Operators, "", 0},
      {1, "miSymmetrypositions1", "Symmetry positions", CommandGuard::Operators, "", 0},
      {1, "withOriginshift1", "... with Origin shift", CommandGuard::Operators, "", 0},
      {1, "miOutputSymmetrymatrix1", "Symmetry matrix", CommandGuard::Operators, "", 0},
      {1, "miOutputPicturePositions1", "Picture positions", CommandGuard::None, "", 0},
      {2, "miOutputPictureRelCoor1", "Fractional", CommandGuard::Structure, "", 0},
      {2, "miOutputPictureAbsCoor1", "Absolute", CommandGuard::Structure, "", 0},
      {2, "Picturecoord1", "Actual", CommandGuard::Structure, "", 0},
      {2, "miPictureBondsMaple1", "For Maple", CommandGuard::Structure, "", 0},
      {1, "miTABcopy1", "TAB copy", CommandGuard::None, "", 0},
      {2, "miCopystructure1", "Structure", CommandGuard::Structure, "", 0},
      {2, "miCopyStructurewithesdfix1", "Structure with esd fix", CommandGuard::Structure, "", 0},
      {2, "miStructurewithesdauto1", "Structure with esd auto", CommandGuard::Structure, "", 0},
      {2, "miCopystructureasP1Rel", "Structure as P1 Fract.", CommandGuard::Structure, "", 0},
      {2, "miCopystructureasP1Abs1", "Structure as P1 Abs.", CommandGuard::Structure, "", 0},
      {1, "miFaults1", "Faults", CommandGuard::Structure, "", 0},
      {1, "miLatticematrix1", "Lattice vectors", CommandGuard::Structure, "", 0},
      {1, "miAnisoADP1", "Aniso ADP", CommandGuard::Structure, "", 0},
      {1, "miOutputMagneticmoments1", "Magnetic moments", CommandGuard::Structure, "", 0},
      {1, "miFractMic1", "Fract Mic", CommandGuard::Structure, "", 0},
      {0, "miWien2k1", "Wien2k", CommandGuard::None, "", 0, true},
      {1, "miCheckLapwRMT1", "Check RMT", CommandGuard::Structure, "", 0},
      {1, "miEditRMT1", "Edit RMT", CommandGuard::Structure, "", 0},
      {1, "miOctahedrarotationWien2k1", "Octahedra rotation", CommandGuard::Structure, "", 0},
      {1, "miListrotationmatrices1", "List rotation matrices", CommandGuard::Structure, "", 0},
      {1, "miSaveLapwParini1", "Save RMT in LapwPar.ini", CommandGuard::Structure, "", 0},
      {0, "miSymmetry1", "Symmetry", CommandGuard::None, "", 0, true},
      {1, "miSearchHigherSymmetry1", "Search Space group", CommandGuard::Structure, "", 0},
      {1, "miHigherSymmetry1", "Change Space group", CommandGuard::Structure, "", 0},
      {1, "miRotateSwapAxes1", "Rotate/Swap Axes", CommandGuard::None, "", 0},
      {2, "miShiftabc1", "a -> b -> c", CommandGuard::Structure, "", 0},
      {2, "miShiftacb1", "c -> b -> a", CommandGuard::Structure, "", 0},
      {2, "miShiftbc1", "b <-> c", CommandGuard::Structure, "", 0},
      {2, "miShiftab1", "a <-> b", CommandGuard::Structure, "", 0},
      {1, "miShiftOrigin1", "Shift Origin", CommandGuard::Structure, "", 0},
      {1, "miPrimToCentr1", "P1 -> Centered cell", CommandGuard::None, "", 0},
      {2, "miPrimToCentrA1", "P1 -> A1", CommandGuard::Structure, "", 0},
      {2, "miPrimToCentrB1", "P1 -> B1", CommandGuard::Structure, "", 0},
      {2, "miPrimToCentrC1", "P1 -> C1", CommandGuard::Structure, "", 0},
      {2, "miPrimToCentrI1", "P1 -> I1", CommandGuard::Structure, "", 0},
      {2, "miPrimToCentrF1", "P1 -> F1", CommandGuard::Structure, "", 0},
      {1, "miReducecell1", "Reduce cell", CommandGuard::Structure, "", 0},
      {1, "miTransformcell1", "Transform cell", CommandGuard::Structure, "", 0},
      {1, "miTransformR1", "Transform R", CommandGuard::Structure, "", 0},
      {1, "miTransformOffOrigin1", "Transform Off Origin", CommandGuard::None, "", 0},
      {1, "miTransformtoP11", "Transform to P1", CommandGuard::Structure, "", 0},
      {1, "miSuperCell1", "Super Cell", CommandGuard::Structure, "", 0},
      {1, "miAddEmptyCells1", "Add empty cells", CommandGuard::Structure, "", 0},
      {1, "miSubGroup1", "List SubGroups", CommandGuard::Structure, "", 0},
      {1, "miLowerSymmetry1", "Lower Symmetry", CommandGuard::Structure, "", 0},
      {0, "miEdit1", "Edit", CommandGuard::None, "", 0, true},
      {1, "miEditAtomXYZ1", "Edit Atoms", CommandGuard::Structure, "", 0},
      {1, "miEditZ1", "Edit Z", CommandGuard::Structure, "", 0},
      {1, "miChangeVolume1", "Change Volume", CommandGuard::Structure, "", 0},
      {1, "miDemarkatomlabels1", "Demark atom labels", CommandGuard::Structure, "", 0},
      {1, "miRotatepolyedra1", "Rotate polyedra", CommandGuard::Structure, "", 0},
      {1, "miFit1", "Fit structure", CommandGuard::Structure, "", ui::miHidden},
      {1, "miFitz1", "Fit structure - z", CommandGuard::Structure, "", 0},
      {0, "miTools1", "Tools", CommandGuard::None, "", 0, true},
      {1, "mihkl1", "F(hkl)", CommandGuard::Structure, "", 0},
      {1, "miComparestructures1", "Compare structures", CommandGuard::None, "", 0},
      {2, "mibyAtomPosition1", "by Atom Position", CommandGuard::Structure, "", 0},
      {2, "mibyAtomtype1", "by Atom Type", CommandGuard::Structure, "", 0},
      {2, "miRegardlessAtomorPosition1", "Regardless Atom&&Position", CommandGuard::Structure, "", 0},
      {1, "miDiffractogram1", "Diffractogram", CommandGuard::Structure, "", 0},
      {1, "miPicture1", "Picture", CommandGuard::Structure, "", 0},
      {1, "miListSuperGroups1", "List SuperGroups", CommandGuard::Operators, "", 0},
      {1, "miListSubGroupsForSG1", "List SubGroups for SG", CommandGuard::None, "", 0},
      {1, "miListSuperGroupsForSG1", "List SuperGroups for SG", CommandGuard::None, "", 0},
      {1, "miPolarisation1", "Polarisation", CommandGuard::Structure, "", ui::miHidden},
      {0, "miHelp1", "Help", CommandGuard::None, "", 0},
      {1, "miHelp2", "Contents", CommandGuard::None, "F1", 0},
      {1, "miHelpDimensions1", "Dimensions", CommandGuard::None, "", 0},
      {1, "miAbout1", "About", CommandGuard::None, "", 0},
  };
  return rows;
}

const std::vector<SelvaneToolRow>& SelvaneToolRows() {
  static const std::vector<SelvaneToolRow> tools = {
      {"ToolButton4", "miOpen1", true, false},
      {"ToolButton18", "miReOpen1", true, false},
      {"ToolButton5", "miExit1", true, true},
      {"ToolButton19", "miSaveVZE1", true, false},
      {"ToolButton9", "miSaveBrovenixPCR1", true, false},
      {"ToolButton10", "miSaveAsCif1", true, false},
      {"ToolButton14", "miSaveWien2kstruct1", true, false},
      {"ToolButton1", "miDistance1", true, true},
      {"ToolButton2", "miDistancesAngles1", true, true},
      {"ToolButton21", "miDistancesto1atom1", true, true},
      {"ToolButton23", "miDistancesto1type1", true, true},
      {"ToolButton24", "miDistancestotype2type1", true, true},
      {"ToolButton3", "miBVS1", true, false},
      {"ToolButton8", "miPicture1", true, true},
      {"ToolButton7", "miTransformcell1", true, false},
      {"ToolButton15", "miEditZ1", true, false},
      {"ToolButton13", nullptr, true, true},
  };
  return tools;
}

CommandGuard CommandGuardOf(const std::string& name) {
  std::string row = name;
  for (const SelvaneToolRow& t : SelvaneToolRows())
    if (name == t.name) {
      if (!t.row) return CommandGuard::None;
      row = t.row;
    }
  for (const SelvaneCommandRow& r : SelvaneCommandRows())
    if (row == r.name) return r.guard;
  throw std::logic_error("No command row named " + name);
}

bool IsEmptyStructure(const tvzd& v) { return v.AtomCount == 0; }
bool HasNoOperators(const tvzd& v) { return v.SymOpCount == 0; }

bool GuardBlocks(CommandGuard guard, const tvzd& v) {
  switch (guard) {
    case CommandGuard::Structure: return IsEmptyStructure(v);
    case CommandGuard::Operators: return HasNoOperators(v);
    case CommandGuard::None: break;
  }
  return false;
}

}  // namespace morvelan::selvane
