// Storing the working records into slots, focusing, the open-command states,
// closing slots with the compaction that follows, dissolving groups and the
// "Hide Others" display mode. The main form's methods live in the namespace
// TTarvelloForm; the window code calls them and shows the collected messages.
#pragma once
#include <string>

#include "suite/tarvello/tarvello_state.h"

namespace morvelan::tarvello {

namespace TTarvelloForm {
// Stores WorkXrd / WorkPnt; `fileName` is empty for a computed pattern.
// Returns the slot, or -1 when nothing was stored.
int NovaData(const std::string& fileName);
int NovePnt(const std::string& fileName);
void NewPnt();
void NastavFokusXrd(int a);
void NastavFokusPnt(int a);
void FokusXrdPrvni();
void FokusXrdPosledni();
void FokusPntPrvni();
void FokusPntPosledni();
void FokusXrdUp();
void FokusXrdDn();
void CheckOpenEnable();
bool DeleteXrd1(int k);
void AfterDeleteXrd();
void DeleteSeriesXrd(int k);
void DeleteSeriesPnt(int r);
}  // namespace TTarvelloForm

void DefaultWavelength(int s);
void CompactXrdSlots();
void CompactPntSlots();
void DissolvePntGroup(int r);
void DissolveMemberGroup(int a);
void ResetXrdGroup(int a);
void HideOtherSlot(int s);
void ShowHiddenSlot(int s);
void SetHideOthers(bool v);
void ApplyHideOthers();
// "Show All": every used diffractogram shown again, the mode off.
void ShowAllHidden();
// Sets a reference's name, rewrites its labels for the changed name,
// refocuses the focused reference and refreshes the list-of-files window.
void SetPntName(int s, const std::string& text);

}  // namespace morvelan::tarvello
