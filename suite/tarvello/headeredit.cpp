/*
 * Turns a slot's header into editable texts and parses them back into the slot. HeaderEditFill
 * builds the texts, HeaderEditAnodeChosen swaps in the wavelengths of a picked anode, and
 * HeaderEditWrite stores the result; the slot doesn't change before that last call. Positions in
 * the anode list are one higher than the table rows, because position 0 stands for "Xx".
 */
#include "suite/tarvello/headeredit.h"

#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/tarvello/tarvello_state.h"

namespace morvelan::tarvello {

namespace {
TSlotModel& M() { return Tarvello.Slots; }

std::string BetaText(int index) {
  if (index < 1 || index > 6) return "";
  return GeneralText(AnodeWavelengths.Rows[index - 1].Beta);
}

template <class H>
void WriteWaves(H& h, const HeaderEditValues& v) {
  double a1 = 0, a2 = 0, r = 0;
  // Text that isn't a number keeps the old Alpha1, while Alpha2 and Ratio fall back to 0.
  if (StrToRealOk(v.Alpha1, a1)) h.Alpha1 = a1;
  h.Alpha2 = StrToRealOk(v.Alpha2, a2) ? a2 : 0;
  h.Ratio = StrToRealOk(v.Ratio, r) ? r : 0;
  // Runs once the three numbers are set and before the First fields are copied, so those fields
  // take the final anode and wavelengths.
  WaveToAnode(h.Anode, h.Ratio, h.Alpha1, h.Alpha2);
  h.FirstAnode = h.Anode;
  h.FirstAlpha1 = h.Alpha1;
  h.FirstAlpha2 = h.Alpha2;
  h.FirstRatio = h.Ratio;
}
}  // namespace

int AnodeListIndex(const std::string& anode) {
  for (int i = 0; i < 6; ++i)
    if (anode == AnodeWavelengths.Rows[i].Symbol) return i + 1;
  return 0;
}

std::string AnodeListItem(int index) {
  return index >= 1 && index <= 6 ? AnodeWavelengths.Rows[index - 1].Symbol : "Xx";
}

HeaderEditValues HeaderEditFill(int slot) {
  HeaderEditValues v;
  std::string anode;
  if (XrdSlotUsed(slot)) {
    const txdat& h = M().XrdSlots[slot];
    v = {h.Name, h.Sample, GeneralText(h.Alpha1), GeneralText(h.Alpha2), GeneralText(h.Ratio)};
    anode = WorkXrd.H.Anode;
  } else if (PntSlotUsed(slot)) {
    const tpdat& p = M().PntSlots[slot];
    v = {p.Name, p.Header, GeneralText(p.Alpha1), GeneralText(p.Alpha2), GeneralText(p.Ratio)};
    anode = WorkPnt.H.Anode;
  }
  v.AnodeIndex = AnodeListIndex(anode);
  v.Beta = BetaText(v.AnodeIndex);
  return v;
}

void HeaderEditAnodeChosen(HeaderEditValues& v, int index) {
  // Choosing "Xx" changes nothing, so wavelengths typed by hand survive. Ratio isn't touched for
  // any anode.
  if (index < 1 || index > 6) return;
  const AnodeRow& a = AnodeWavelengths.Rows[index - 1];
  v.AnodeIndex = index;
  v.Alpha1 = GeneralText(a.Alpha1);
  v.Alpha2 = GeneralText(a.Alpha2);
  v.Beta = BetaText(index);
}

void HeaderEditWrite(int slot, const HeaderEditValues& v) {
  const bool xrd = XrdSlotUsed(slot);
  if (!xrd && !PntSlotUsed(slot)) return;
  std::string name = SafeFileName(v.Name);
  // A rejected name is only reported: the slot keeps its old name, and the header text and
  // wavelengths are still written.
  if (name.empty()) AddMessage(FormatText("\"%s\"%sis not valid filename", v.Name, std::string("\r\n")));
  if (xrd) {
    txdat& h = M().XrdSlots[slot];
    if (!name.empty()) {
      h.Name = name;
      M().Series[slot].Title = name;
    }
    h.Sample = v.Header;
    // Only the wavelengths spread to the other slots of this kind; the name and header text stay
    // with this slot.
    if (v.ApplyToAll)
      for (int s = FirstXrdSlot; s <= LastXrdSlot; ++s) WriteWaves(M().XrdSlots[s], v);
    else
      WriteWaves(h, v);
  } else {
    tpdat& p = M().PntSlots[slot];
    if (!name.empty()) {
      p.Name = name;
      M().Series[slot].Title = name;
    }
    p.Header = v.Header;
    if (v.ApplyToAll)
      for (int r = FirstPntSlot; r <= LastPntSlot; ++r) WriteWaves(M().PntSlots[r], v);
    else
      WriteWaves(p, v);
  }
}

}  // namespace morvelan::tarvello
