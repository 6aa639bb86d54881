// Helpers shared by the implementation files of ZORL_MOLECULAR_CRYSTALS (not
// part of the module's interface).
#pragma once

#include <string_view>

#include "crystlib/molecules/zorl_molecular_crystals.h"
#include "runtime/text.h"

namespace zorl::molecule_detail {

// Sets the module's error flag and its message (cut or padded to 150).
inline void fail(std::string_view message) {
  Molecule_Error_State.Molecule_Error_Flag = true;
  Molecule_Error_State.Molecule_Error_Message = rt::fit(message, Molecule_Message_Length);
}

}  // namespace zorl::molecule_detail
