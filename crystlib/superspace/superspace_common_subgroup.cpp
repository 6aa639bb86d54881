// The space group of the operators that several space groups share, and the
// common group of the little groups of a set of propagation vectors.
#include <algorithm>

#include "crystlib/groups/zorl_propagation_vectors.h"
#include "crystlib/superspace/zorl_superspacegroups.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry_settings.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {

namespace {

// Largest number of operators the common group collects.
constexpr int32_t Max_Common_Operators = 192;

}  // namespace

// Operators are matched by their texts, so the groups must be written in the same setting, with
// equal translations. Each group's first operator is taken to be the identity, which is entered
// once here and skipped in the loops. An empty list leaves common at its defaults.
void Get_Common_Subgroup(const std::vector<SPACE_GROUP_TYPE>& groups, SPACE_GROUP_TYPE& common) {
  common = SPACE_GROUP_TYPE{};
  if (groups.empty()) return;
  std::vector<int32_t> mult;
  for (const auto& g : groups) mult.push_back(g.Multiplicity);
  // The common operators must occur in each group, so it is enough to try those of the smallest
  // one; on a tie the first is taken.
  const size_t r = static_cast<size_t>(std::min_element(mult.begin(), mult.end()) - mult.begin());
  std::vector<std::string> texts{"x,y,z"};
  const SPACE_GROUP_TYPE& ref = groups[r];
  for (int32_t m = 2; m <= ref.Multiplicity; ++m) {
    if (static_cast<int32_t>(texts.size()) >= Max_Common_Operators) break;
    const std::string text = rt::trim(rt::fit(ref.Op_Texts(m), 40));
    bool everywhere = true;
    for (size_t i = 0; i < groups.size() && everywhere; ++i) {
      if (i == r) continue;
      bool found = false;
      for (int32_t j = 2; j <= groups[i].Multiplicity && !found; ++j) found = rt::trim(groups[i].Op_Texts(j)) == text;
      everywhere = found;
    }
    if (everywhere) {
      texts.push_back(text);
    } else {
      rt::write_line(6, "  Operator: " + text + "  Discarded  ng=" + rt::write_string("(I3)", static_cast<int32_t>(texts.size())));
    }
  }
  // The shared operators go in as generators, and Set_SpaceGroup builds the full record from them.
  Set_SpaceGroup(" ", common, &texts, static_cast<int32_t>(texts.size()), "GEN");
}

// Builds and prints the little group of each column of vectors, then prints what they share. With
// one vector its little group is already the answer; with n below 1 nothing is printed.
void Write_Common_Little_Group(const SPACE_GROUP_TYPE& group, int32_t n, const rt::Array<float, 2>& vectors) {
  std::vector<SPACE_GROUP_TYPE> little(static_cast<size_t>(std::max(n, 0)));
  for (int32_t i = 1; i <= n && i <= vectors.size(2); ++i) {
    RealVec3 k{};
    for (int32_t c = 1; c <= 3; ++c) k(c) = vectors(c, i);
    GROUP_K_TYPE gk;
    // gk carries the result of Group_Of_K into SpaceGroup_Of_K, so the two calls must stay in this
    // order.
    Group_Of_K(k, group, gk, true);
    SpaceGroup_Of_K(gk, little[static_cast<size_t>(i - 1)], true);
    Write_SpaceGroup_Info(little[static_cast<size_t>(i - 1)]);
  }
  if (little.empty()) return;
  SPACE_GROUP_TYPE common;
  if (n >= 2)
    Get_Common_Subgroup(little, common);
  else
    common = little.front();
  Write_SpaceGroup_Info(common, std::nullopt, true);
}

}  // namespace zorl
