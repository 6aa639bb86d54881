// The reflections that reach each profile point of a powder pattern: the
// calculation window of every reflection, the excluded regions, and the
// first and last contributing reflection of each point packed into KR.
#pragma once

#include <cstdint>

namespace brovenix {

// ORDER_POINT_CONTRIBUTIONS for pattern p with np points: orders the
// reflections of all phases by position (two or more phases), marks the
// windows, empties the excluded regions (word MaxREFLX), applies the
// first-point rule and packs KR. Ends the run on excessive overlap, on a
// pattern that no reflection reaches, and on asymmetry or preferred
// orientation parameters the data cannot determine.
void ORDER_POINT_CONTRIBUTIONS(int32_t p, int32_t np);

// Point of abscissa x in pattern p of np points: the nearest point counted
// from 1 for equal steps, else the bisection position in the abscissa table.
int32_t Point_Index(int32_t p, int32_t np, float x);

// The phase of a packed reflection code (phases 9 to 16 are negative codes).
int32_t Reflection_Code_Phase(int32_t code);

}  // namespace brovenix
