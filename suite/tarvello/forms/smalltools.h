// The small tool dialogs of the main window: "Displacement, Zero", "Change
// Intensity in Zoom", "Labels for OPJ" and "Save List of Files", made on
// first use and destroyed together.
#pragma once
#include "suite/tarvello/forms/changeintdlg.h"
#include "suite/tarvello/forms/dispzerodlg.h"
#include "suite/tarvello/forms/refopjlabeldlg.h"
#include "suite/tarvello/forms/savsevdlg.h"

namespace morvelan::tarvello::forms {

void DestroySmallTools();
// The operation-table entry of the chart's "Zoom&&Change Intensity" ('k').
void ConnectSmallTools();

}  // namespace morvelan::tarvello::forms
