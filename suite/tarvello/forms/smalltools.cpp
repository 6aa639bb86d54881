// The small tool dialogs together (smalltools.h).
#include "suite/tarvello/forms/smalltools.h"

#include "suite/tarvello/forms/dialog_parts.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/tarvello/zoom.h"

namespace morvelan::tarvello::forms {

// Destroys the small shared dialogs and hooks the intensity change into the operation table as a
// zoom followed by its dialog.
void DestroySmallTools() {
  SharedDialog<TDispZeroDlg>::Destroy();
  SharedDialog<TChangeIntDlg>::Destroy();
  SharedDialog<TRefOpjLabelDlg>::Destroy();
  SharedDialog<TSavSevDlg>::Destroy();
}

void ConnectSmallTools() {
  Tarvello.Ops.ZoomChangeIntensity = [] {
    // A negative result from the zoom means the dialog isn't shown.
    if (ZoomAroundMousePoint(1, Tarvello.Nav.MouseX) >= 0) ChangeIntDlg().Ukaz(Tarvello.Slots.FocusXrd);
  };
}

}  // namespace morvelan::tarvello::forms
