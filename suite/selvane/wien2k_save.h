// Saving the structure on screen as a WIEN2k file: the muffin-tin radii
// checked against the distances, and the two LDA+U input files from the
// orbital settings of LapwPar.ini.
#pragma once
#include <string>

#include "suite/selvane/selvane_view.h"

namespace morvelan { struct tvzd; }

namespace morvelan::selvane {

// The ratio (sum of radii / distance) from which pairs are listed.
inline double RmtReportLimit = 0.95;
// True when no two spheres overlap (also for a structure without atoms).
bool CheckRmt(TSelvaneView& view);
// The [INORB] entry of an element: the atom line of atom n and the U-J line;
// false (both empty) without the file, the entry or an l of 1 to 4.
bool ReadInorbEntry(const std::string& iniPath, int n, const std::string& element, std::string& ujLine,
                    std::string& atomLine);
// <name>.inorb and <name>.indm when at least one occupied atom has an entry.
void SaveLdaUInputs(TSelvaneView& view, const std::string& fileName, const tvzd& v);
void SaveStructChecked(TSelvaneView& view, const std::string& fileName);
// Save As "Wien2k struct": not offered for an unsupported monoclinic centring.
void SaveStructAs(TSelvaneView& view);

}  // namespace morvelan::selvane
