#include "suite/tarvello/batchcmds.h"

#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/tarvello/corrections.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/tarvello/xaxis.h"

namespace morvelan::tarvello {

void ZeroCorrectionCommand() {
  const int f = Tarvello.Slots.FocusXrd;
  if (!XrdSlotUsed(f)) return;
  double z = Tarvello.Slots.XrdSlots[f].Zero;
  if (!InputReal("Change Zero correction", FormatText("Current ZERO=%g", z), z, -10, 10)) return;
  ApplyZeroGroup(f, z);
  Call(Tarvello.Ops.RefreshListWindow, ListGrid::All);
}

void CopyDisplacement(int target, double displacement) {
  if (!XrdSlotUsed(target)) return;
  ApplyDisplacementGroup(target, displacement);
  const txdat& h = Tarvello.Slots.XrdSlots[target];
  if (h.Displacement == 0 && h.Step == 0) UpdateSlotRange(target);
  Call(Tarvello.Ops.RefreshListWindow, ListGrid::All);
}

void DispCorrectionCommand() {
  const int f = Tarvello.Slots.FocusXrd;
  if (!XrdSlotUsed(f)) return;
  double d = 0;  // always offered 0
  if (!InputReal("Change DISPlacement correction",
                 FormatText("Current DISP=%5.4f", Tarvello.Slots.XrdSlots[f].Displacement), d, -1, 1))
    return;
  CopyDisplacement(f, d);
}

}  // namespace morvelan::tarvello
