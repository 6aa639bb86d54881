// Main-window commands with logic of their own: the d-spacing, ZERO and
// DISP correction prompts, the displacement copy of the macro language, the
// sum of groups of repeated measurements, the element-search launcher, the
// card-structure commands and Scalar Match.
#pragma once
#include <string>

namespace morvelan::tarvello {

// "Change d[A]": asks for the ratio and scales the focused diffractogram
// and, when that succeeded, the other used diffractograms of its group.
void ChangeDSpacingCommand();
// "ZERO correction" and "DISP correction" of the focused diffractogram.
void ZeroCorrectionCommand();
void DispCorrectionCommand();
// The displacement step with a given target and value: the target and its
// group, the range recomputed when displacement and step are both 0, the
// list window refilled.
void CopyDisplacement(int target, double displacement);

// "RemoveW+Spike+Sum": the observed diffractograms in groups of g (the last
// group first): spikes of each member against the first, the sum, the tube
// lines removed from it ("Remove K" option), the group closed; with g = 1
// the tube lines removed from each. Fewer than g does nothing.
void SumGroups(int g, int spikeSensitivity);
// The command: asks for g ("Sum groups") and runs SumGroups.
void SumGroupsCommand(int spikeSensitivity);

// The four strongest lines of the focused reference into SearchRefLines
// (nothing without a reference).
void FillSearchRefLines();
// "Find Elements": the lines filled, the card search run, "[%s] [%s]" of
// the folder before and after; the folder restored when the search left it
// in the catalogue folder.
void FindElementsCommand();

// "Save Ref as VZE": the report "Saved as vze:" with one line per reference
// (the focused one, or every used one).
std::string VzeReport(bool all);
void VzeReportCommand(bool all);
// "Open Structure of Ref" of the focused reference.
void OpenStructureOfRef();
// "Scalar Match" of the focused pair, width 0.1: "%s %s %5.3f/%5.3f".
void ScalarMatchCommand();

}  // namespace morvelan::tarvello
