// The header editor of a diffractogram or reference: name, header text and
// wavelengths, read from the slot and written back (to every slot of the
// kind with "Apply to all").
#pragma once
#include <string>

namespace morvelan::tarvello {

struct HeaderEditValues {
  std::string Name{}, Header{};
  std::string Alpha1{}, Alpha2{}, Ratio{};  // the edits' texts
  int AnodeIndex = 0;                       // 0 "Xx", 1..6 the anode table in order
  std::string Beta{};                       // K-beta display; empty: hidden
  bool ApplyToAll = false;
};

// Position 1..6 of the anode among the table's symbols (case-sensitive), else 0.
int AnodeListIndex(const std::string& anode);
// The list's items: "Xx" then the six anode symbols.
std::string AnodeListItem(int index);
// The dialog's values for a slot (the anode from the working record of its kind).
HeaderEditValues HeaderEditFill(int slot);
// A choice in the anode list: the anode's K-alpha1, K-alpha2 and K-beta.
void HeaderEditAnodeChosen(HeaderEditValues& v, int index);
// Writes the values back after OK.
void HeaderEditWrite(int slot, const HeaderEditValues& v);

}  // namespace morvelan::tarvello
