// Subgroups and supergroups of a structure's space group among the listings
// of the space-group folder (with small origin shifts), and the lowering of
// the structure on screen to one of its subgroups.
#pragma once
#include <string>
#include <vector>

#include "suite/selvane/selvane_view.h"
#include "suite/structure/structure_arrays.h"

namespace morvelan { struct tvzd; }

namespace morvelan::selvane {

// The origin shifts tried: (0, 0, 0) alone for a divisor below 1, else each
// axis 1/N then 0, x outermost: (1/N, 1/N, 1/N) first, (0, 0, 0) last.
std::vector<Vec3> SubgroupShifts(int divisor);
// Every operator of smaller, its origin moved by shift, equals an operator
// of larger within the coordinate tolerance; map[k] (1-based, map[0]
// unused) is the last equal operator of larger.
bool IsSubgroupWithShift(const tvzd& larger, const tvzd& smaller, const Vec3& shift, std::vector<int>& map);
void ListSubgroups(TSelvaneView& view, const tvzd& s);
void ListSupergroups(TSelvaneView& view, const tvzd& s);
// "for Space group" into the cleared slot; true when its symmetry loads.
bool AskGroupStructure(int slot, const std::string& caption);

// Operators as 4 x 4 matrices and back (translations to t - floor(t + 0.49)).
Mat4 OperatorToMatrix4(const Op34& op);
Op34 Matrix4ToOperator(const Mat4& m);
// The last operator of v equal within 1e-6 to operator a after operator b; 0 when none.
int ComposeOperators(const tvzd& v, int a, int b);
// Slot 0 rewritten in the subgroup into the target slot, with the report;
// false (and a message) for an unknown symbol or no subgroup.
bool LowerSymmetry(TSelvaneView& view, const std::string& symbol, const Vec3& shift, tvzd& target);
void LowerSymmetryPrompt(TSelvaneView& view);

}  // namespace morvelan::selvane
