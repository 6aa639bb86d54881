/*
 * Derives a writable file name from a slot's name; both functions report success by the result and
 * leave fileName empty on refusal.
 */
#include "suite/tarvello/slotfilename.h"

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/tarvello/slots.h"
#include "suite/tarvello/tarvello_state.h"

namespace morvelan::tarvello {

bool NameAsFileName(const std::string& name, const std::string& slotText, std::string& fileName) {
  std::string s = name;
  for (char& c : s)
    if (c == '/' || c == '\\') c = '_';
  if (s.empty() || s == "." || s == "..") {
    AddMessage(FormatText("%s: the name \"%s\" cannot name a file; nothing written", slotText, name));
    fileName.clear();
    return false;
  }
  fileName = s;
  return true;
}

bool SlotNameAsFileName(int slot, std::string& fileName) {
  const TSlotModel& m = Tarvello.Slots;
  // Slot 7 is named "D07" in the message, reference slot 103 "R03".
  if (XrdSlotUsed(slot)) return NameAsFileName(m.XrdSlots[slot].Name, FormatText("D%2.2d", slot), fileName);
  if (PntSlotUsed(slot)) return NameAsFileName(m.PntSlots[slot].Name, FormatText("R%2.2d", slot - 100), fileName);
  // An unused slot passes an empty name, so it takes the same refusal with message.
  return NameAsFileName("", FormatText("Slot %d", slot), fileName);
}

}  // namespace morvelan::tarvello
