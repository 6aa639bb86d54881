// The header editor's filling, anode choice and writing back.
#include "suite/tarvello/headeredit.h"
#include "suite/tarvello/tests/tarvello_test_helpers.h"

namespace tarvello_test {
namespace {

class HeaderEdit : public TarvelloTest {};

TEST_F(HeaderEdit, AnodeListIsCaseSensitiveAndChoiceLoadsWavelengths) {
  int s = StoreXrd("a", {10, 11}, {1, 2});
  Tarvello.Slots.XrdSlots[s].Ratio = 0.5;
  // The lower-case "cu" matches no entry of the anode list, so the fill falls back to index 0, the
  // "Xx" item, and leaves the Beta text empty.
  WorkXrd.H.Anode = "cu";
  HeaderEditValues v = HeaderEditFill(s);
  EXPECT_EQ(v.AnodeIndex, 0);
  EXPECT_EQ(AnodeListItem(0), "Xx");
  EXPECT_EQ(v.Beta, "");
  // The choice gets no slot and works on the texts in v; the slot takes the cobalt wavelengths in
  // HeaderEditWrite.
  HeaderEditAnodeChosen(v, AnodeListIndex("Co"));
  EXPECT_EQ(AnodeListItem(3), "Co");
  EXPECT_NE(v.Beta, "");
  HeaderEditWrite(s, v);
  const txdat& h = Tarvello.Slots.XrdSlots[s];
  EXPECT_DOUBLE_EQ(h.Alpha1, 1.78892);
  EXPECT_DOUBLE_EQ(h.Alpha2, 1.79278);
  EXPECT_EQ(h.Anode, "Co");
  EXPECT_DOUBLE_EQ(h.Ratio, 0.5);
  EXPECT_EQ(h.FirstAnode, "Co");
}

TEST_F(HeaderEdit, TypedWavelengthsNamesAndApplyToAll) {
  int s = StoreXrd("a", {10, 11}, {1, 2});
  HeaderEditValues v = HeaderEditFill(s);
  v.Alpha1 = "1.5406";
  // The checks expect 0 for Alpha2 after this text, whereas an unparsable Alpha1 further down
  // keeps its previous 1.6.
  v.Alpha2 = "x";
  v.Ratio = "y";
  // A refused name does not stop the write: the slot stays "a" while the new header text still
  // reaches Sample.
  v.Name = ":";
  v.Header = "new header";
  HeaderEditWrite(s, v);
  // A reference, not a copy, so the checks after each later write see the slot's current header.
  const txdat& h = Tarvello.Slots.XrdSlots[s];
  EXPECT_EQ(h.Anode, "Cu");
  EXPECT_DOUBLE_EQ(h.Alpha2, 0);
  EXPECT_EQ(h.Name, "a");
  EXPECT_EQ(h.Sample, "new header");
  // One message "\":\"\r\nis not valid filename"; the collector lists it by its lines.
  EXPECT_EQ(PendingMessages(), (std::vector<std::string>{"\":\"", "is not valid filename"}));
  // 1.5406 was recognised as "Cu"; 1.6 belongs to no listed anode, so the anode name is blanked.
  v.Alpha1 = "1.6";
  v.Name = "b c";
  HeaderEditWrite(s, v);
  EXPECT_EQ(h.Anode, "");
  EXPECT_EQ(h.Name, "b_c");
  v.Alpha1 = "zz";  // unparsable: kept
  HeaderEditWrite(s, v);
  EXPECT_DOUBLE_EQ(h.Alpha1, 1.6);

  // "Apply to all" on a reference: every reference header, no diffractogram.
  int r = StorePnt("ref", {{20, 1, "a"}});
  HeaderEditValues p = HeaderEditFill(r);
  p.Alpha1 = "0.7093";
  p.ApplyToAll = true;
  HeaderEditWrite(r, p);
  for (int k = FirstPntSlot; k <= LastPntSlot; ++k) EXPECT_DOUBLE_EQ(Tarvello.Slots.PntSlots[k].Alpha1, 0.7093) << k;
  EXPECT_DOUBLE_EQ(h.Alpha1, 1.6);
}

}  // namespace
}  // namespace tarvello_test
