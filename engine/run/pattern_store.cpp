// The pattern-store and pattern-array views over the store registry.
#include "engine/run/pattern_store.h"

#include <algorithm>

#include "engine/run/pattern_arrays.h"

namespace brovenix {

// Filters the registry anew on each call, so the result keeps registry order and points at the
// registry's own entries.
std::vector<const Store_Field*> PATTERN_STORE() {
  std::vector<const Store_Field*> out;
  for (const Store_Field& f : Store_Registry()) {
    const bool in_group = std::ranges::find(Pattern_Store_Groups, f.group) != std::end(Pattern_Store_Groups);
    // The pattern must be the last index: PHASE_PAR, dimensioned by phase, slot and pattern,
    // passes with 3 == 3.
    if (in_group && f.kind == Field_Kind::Fixed && f.pattern_dim == f.rank) out.push_back(&f);
  }
  return out;
}

std::vector<const Store_Field*> Phase_Arrays() {
  std::vector<const Store_Field*> out;
  for (const Store_Field& f : Store_Registry())
    if (f.per_phase()) out.push_back(&f);
  return out;
}

void Copy_Pattern_Store_Slot(int32_t from, int32_t to) {
  for (const Store_Field* f : PATTERN_STORE()) f->copy_slice(f->pattern_dim, from, to);
}

std::vector<const Store_Field*> PATTERN_ARRAYS() {
  std::vector<const Store_Field*> out;
  for (std::string_view name : Pattern_Array_Names) {
    const Store_Field* f = Find_Store_Field("REFLECTION_ARRAYS", name);
    // REFLECTION_ARRAYS takes precedence; this group is searched only when the name is absent
    // there.
    if (f == nullptr) f = Find_Store_Field("POINT_ARRAYS", name);
    // A name found in neither group is skipped, so positions in the result can differ from those
    // in Pattern_Array_Names.
    if (f != nullptr) out.push_back(f);
  }
  return out;
}

}  // namespace brovenix
