// The list choice hook and the phase choice built on it.
#include "suite/structure/list_choice.h"

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/pcr_records.h"

namespace morvelan {

// Offers the phases through the installed hook when both flag and hook are set, otherwise takes a
// typed number.
bool ListChoiceReady() { return PcrState.ListDlgReady && static_cast<bool>(ListChoice); }

int ChoosePhaseFromList(const std::string& caption, const std::vector<std::string>& items) {
  const int count = static_cast<int>(items.size());
  if (ListChoiceReady()) {
    int chosen = ListChoice(caption, items, 1);
    // A negative hook answer such as -1 also becomes 0, the Cancel value.
    return chosen > 0 ? chosen : 0;
  }
  std::string answer = "1";
  if (!GetPrompter().InputQuery(caption, FormatText("Phase Number (1-%d)", count), answer)) return 0;
  int chosen = 0;
  // The range is left to the caller: 7 typed for two phases returns 7, which PcrSumReader::Read
  // turns into 1.
  return StrToIntOk(answer, chosen) ? chosen : 0;
}

}  // namespace morvelan
