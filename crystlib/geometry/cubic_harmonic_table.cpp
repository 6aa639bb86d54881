// Cubic harmonics K(l, j), l <= 10, as combinations of the real harmonics
// of Real_Harmonic_Vector. Written by scripts/tables/gen_cubic_harmonics.py, which
// derives them from invariance under the cubic point groups (m-3m, 23,
// -43m, 432) with the cube axes along x, y, z; see that script for the
// numbering j and the sign convention. Do not edit by hand.
#include "crystlib/geometry/cubic_harmonic_table.h"

namespace zorl {

static_assert(Cubic_Harmonic_Count == 11, "the table holds 11 rows");

const std::array<Cubic_Harmonic_Row, Cubic_Harmonic_Count> Cubic_Harmonic_Table = {{
    {0, 1, 1, {{{0, 1, 1}}}},
    {3, 1, 1, {{{2, 0, 1}}}},
    {4, 1, 2, {{{0, 1, 0.76376261582597338}, {4, 1, 0.64549722436790291}}}},
    {6, 1, 2, {{{0, 1, 0.35355339059327362}, {4, 1, -0.93541434669348544}}}},
    {6, 2, 2, {{{2, 1, 0.82915619758885006}, {6, 1, -0.55901699437494745}}}},
    {7, 1, 2, {{{2, 0, 0.73598007219398764}, {6, 0, 0.67700320038632955}}}},
    {8, 1, 3, {{{0, 1, 0.71807033081725358}, {4, 1, 0.38188130791298752}, {8, 1, 0.5818433351570389}}}},
    {9, 1, 2, {{{2, 0, 0.43301270189221913}, {6, 0, -0.9013878188659975}}}},
    {9, 2, 2, {{{4, 0, 0.84162541153017312}, {8, 0, -0.54006172486732185}}}},
    {10, 1, 3, {{{0, 1, 0.41142536787773976}, {4, 1, -0.58630196997792894}, {8, 1, -0.69783892601850928}}}},
    {10, 2, 3, {{{2, 1, 0.80201568978833992}, {6, 1, 0.1572882174014737}, {10, 1, -0.57622152858080555}}}},
}};

}  // namespace zorl
