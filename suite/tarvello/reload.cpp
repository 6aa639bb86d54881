// "Reload" and "Reload All".
#include "suite/tarvello/reload.h"

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/tarvello/labels.h"
#include "suite/tarvello/slotstore.h"
#include "suite/tarvello/startup.h"

namespace morvelan::tarvello::TTarvelloForm {

namespace {

// Reads a diffractogram or a reference again from its own file and puts the result back into the
// slot it came from. The target slot is handed over through the shared slot model: its number goes
// into the reserved-slot fields, the opener from the operation table runs, and the fields return
// to -1. The single-slot functions do this work and report on one file. ReloadAll calls them for
// the used slots, counts the outcomes and then renews focus, labels and lists.
TSlotModel& M() { return Tarvello.Slots; }

// After a reload: the collected messages, or "<file> reloaded" on the panel.
void ReportReload(const std::string& file) {
  if (MessageCollector.pending) ShowMessages();
  else Call(Tarvello.Ops.PomZpravaM, file + " reloaded");
}

}  // namespace

bool Reload1X(int a) {
  if (!XrdSlotUsed(a)) return false;
  // A copy, not a reference: the opener refills this very slot, and the file name is still needed
  // afterwards for the report.
  const txdat h = M().XrdSlots[a];
  const std::string& file = h.FileName;
  if (file.empty()) return false;
  const int code = ExtToTyp(file, h.TypeCode);
  if (code == 0 || !Tarvello.Ops.OpenXrd) return false;
  if (!FileExists(NativePath(file))) {
    Call(Tarvello.Ops.PomZpravaM, "Reload " + h.Name + ": Path " + file + " not found");
    return false;
  }
  // The observed pattern returns into its slot, a calculated curve of the
  // same file into the slot of the leader's first member.
  M().ReservedXrdSlot = a;
  M().ReservedCalcSlot = FirstGroupMember(a);
  Tarvello.Ops.OpenXrd(code, file);
  M().ReservedXrdSlot = M().ReservedCalcSlot = -1;
  ReportReload(file);
  Call(Tarvello.Ops.RefreshListWindow, ListGrid::Xrd);
  return true;
}

bool Reload1P(int r) {
  if (!PntSlotUsed(r)) return false;
  const tpdat h = M().PntSlots[r];
  const std::string& file = h.Description;
  if (file.empty()) return false;
  const int code = ExtToTyp(file, 0);
  if (code == 0 || !Tarvello.Ops.OpenPnt) return false;
  if (!FileExists(NativePath(file))) {
    Call(Tarvello.Ops.PomZpravaM, h.Name + ": Path " + file + " not found");
    return false;
  }
  // Set just around the call, so that a later ordinary open is not directed into slot r.
  M().ReservedPntSlot = r;
  Tarvello.Ops.OpenPnt(code, file);
  M().ReservedPntSlot = -1;
  ReportReload(file);
  Call(Tarvello.Ops.RefreshListWindow, ListGrid::Pnt);
  return true;
}

bool ReloadXrd() { return Reload1X(M().FocusXrd); }

void ReloadAll() {
  int reloadedP = 0, keptP = 0, reloadedX = 0, keptX = 0;
  // The conditional picks the counter that ++ raises, so a refused reload counts as kept: five
  // used slots with two refusals show as 3/2.
  for (int r = LastPntSlot; r >= FirstPntSlot; --r)
    if (PntSlotUsed(r)) ++(Reload1P(r) ? reloadedP : keptP);
  for (int a = LastXrdSlot; a >= FirstXrdSlot; --a)
    if (XrdSlotUsed(a)) ++(Reload1X(a) ? reloadedX : keptX);
  FokusXrdPosledni();
  if (PntSlotUsed(FirstPntSlot)) NastavFokusPnt(FirstPntSlot);
  Call(Tarvello.Ops.RefreshReferenceLabels);
  for (int r : ListUsedPnt()) LabelPnt(r, M().PntSlots[r].LabelMode);
  Call(Tarvello.Ops.InicObsCalc);
  CheckOpenEnable();
  Call(Tarvello.Ops.RefreshListWindow, ListGrid::All);
  Call(Tarvello.Ops.PomZpravaM, FormatText("Reload All D:%d/%d R:%d/%d", reloadedX, keptX, reloadedP, keptP));
}

}  // namespace morvelan::tarvello::TTarvelloForm
