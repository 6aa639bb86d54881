// A slot's name as the name of a file written beside the data (the fit
// file, the list window's files).
#pragma once
#include <string>

namespace morvelan::tarvello {

// The diffractogram's (slot 1..100) or reference's (101..150) name with
// every '/' and '\' turned into '_', so the file stays in the current
// folder; every other character is kept. An empty name, "." or ".." is
// refused with a collected message naming the slot: false, nothing to write.
bool SlotNameAsFileName(int slot, std::string& fileName);
// The same for a name already taken from the slot.
bool NameAsFileName(const std::string& name, const std::string& slotText, std::string& fileName);

}  // namespace morvelan::tarvello
