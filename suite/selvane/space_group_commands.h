// Space-group information of the structure on screen, the search of its
// group over the listings of the space-group folder with trial origins, the
// change of group, and the site symmetry of atoms.
#pragma once
#include <string>

#include "suite/selvane/selvane_view.h"
#include "suite/structure/structure_transform.h"

namespace morvelan::selvane {

// The head of slot 0's listing, then its centrosymmetry and crystal system.
void OutputSpaceGroupInfo(TSelvaneView& view);
// The trial origins of a search: the n inversion centres already in the
// table, then (with none, or with the option ShiftOriginWithInversion) the
// grid of SubgOriginDivisor (i outermost, k innermost), later grid points
// overwriting the last entry of a full table. Returns the count.
int AddGridOrigins(InversionShifts& origins, int centres);

struct SpaceGroupSearchResult {
  int Multiplicity = 1;
  std::string GroupFile = "P1";  // the listing's stem
  std::string Text = "P1";       // symbol and shift, as ChangeSpaceGroup reads them
  std::string Line = "P1";
};
// Tries every listing against S (slot 0 is first expanded to P1) with every
// trial origin; the best has the most operators, then the fewest non-zero
// shift components, then was found first. Verbose: the lines to the output pane.
SpaceGroupSearchResult SearchSpaceGroups(TSelvaneView& view, tvzd& S, bool verbose);
// "Search Space group": the search of slot 0 and, when it found a larger
// group, the change prompt with its text.
void SearchSpaceGroupCommand(TSelvaneView& view);
void ChangeSpaceGroupPrompt(TSelvaneView& view, const std::string& text);
// A primitive symbol whose parts are single characters without glide letters.
bool IsSymmorphicPSymbol(const std::string& symbol);
struct SiteGroupResult {
  int Multiplicity = 1;
  std::string PointGroup;
  std::string Text = "P1";
};
SiteGroupResult SearchSiteGroup(TSelvaneView& view, tvzd& S, bool verbose);
// "%s: (%3d/%3d)  %-7s" per atom: site multiplicity, order and point group.
void ListSiteSymmetry(TSelvaneView& view, int first, int last);

}  // namespace morvelan::selvane
