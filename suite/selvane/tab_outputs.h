// Tab-separated outputs of the structure on screen for a spreadsheet (the
// cell and atoms, with uncertainties, or every generated position as P1),
// and the P1 expansion saved as a WIEN2k file.
#pragma once
#include "suite/selvane/selvane_view.h"

namespace morvelan::selvane {

void OutputCellTab(TSelvaneView& view);
void TabCopyStructure(TSelvaneView& view);
// mode 1: fixed decimals, -1: automatic decimals.
void TabCopyStructureEsd(TSelvaneView& view, int mode);
void TabCopyP1Fractional(TSelvaneView& view);
void TabCopyP1Absolute(TSelvaneView& view);
// Slot 0 as P1 with plain labels, written as <name>_P1.struct.
void SaveP1Struct(TSelvaneView& view);

}  // namespace morvelan::selvane
