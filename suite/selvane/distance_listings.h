// Interatomic distance and angle listings of the structure on screen: around
// one atom, every atom, between chosen atoms or atom types, and out to the
// second coordination sphere, with the automatic widening of the limit. They
// leave DistList and AngleList holding the last search.
#pragma once
#include <string>

#include "suite/selvane/selvane_view.h"

namespace morvelan::selvane {

// "(%4.2f)" of the atom's site occupancy sum below 0.99, else empty.
std::string SiteOccupancyNote(int atom);
// "(%4.2f)" of the atom's occupancy below 1, else empty.
std::string OccupancyNote(int atom);

// One neighbour search around atom (centralOper -1: around every atom of its
// element, the results gathered) and, when print, its listing in the output
// mode Options.ReducedOutput (9: counts of equal distances).
void ListDistances(TSelvaneView& view, int atom, int centralOper, bool withAngles, double limit, bool print,
                   bool sphereWindow, int candidates);
// ListDistances with the limit widened while the widening finds new neighbours.
void ListDistancesAdjusted(TSelvaneView& view, int atom, int centralOper, bool withAngles, double limit, bool print,
                           bool sphereWindow, int candidates, bool adjust);

// The commands; each returns the atom it listed around, or -1.
int ListOneAtomDistances(TSelvaneView& view, bool withAngles);
// Every independent atom chosen by selection (0 all, 1 cations, 2 anions).
void ListAtomsDistances(TSelvaneView& view, int selection, bool withAngles, bool adjust, double limit);
void ListAllDistances(TSelvaneView& view, bool withAngles);
int ListAtomAtomDistances(TSelvaneView& view, bool withAngles);
int ListAtomTypeDistances(TSelvaneView& view, bool withAngles);
int ListTypeTypeDistances(TSelvaneView& view, bool withAngles);
int ListSecondSphere(TSelvaneView& view);

}  // namespace morvelan::selvane
