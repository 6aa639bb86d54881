// The space-group search over the listings.
#include "suite/structure/space_group_search.h"

#include "suite/common/unit_pom.h"
#include "suite/structure/space_group_files.h"

namespace morvelan {

bool SearchSpaceGroup(tvzd& v) {
  if (v.SymOpCount == 0) return false;
  VzdSlot slot;
  tvzd& w = slot.Record();
  // Name order, so that the file system's listing order cannot decide
  // between listings of identical operators.
  for (const std::string& name : SpgFileNames("*.spg")) {
    ClearVzd(w);
    w.SpaceGroup = ChangeFileExt(name, "");
    LoadSymmetry(w);
    if (!SpgFileMatchesGroup(w)) continue;
    if (!SymmetryContained(v, w)) continue;
    LoadSymmetry(v);
    v.SpaceGroup = w.SpaceGroup;
    v.SymFileName = w.SymFileName;
    v.GroupShortName = w.GroupShortName;
    v.GroupName = w.GroupName;
    v.GroupNumber = w.GroupNumber;
    return true;
  }
  return false;
}

}  // namespace morvelan
