// Structure transformations that keep the crystal: supercells and the P1
// expansion, rhombohedral and hexagonal axes, centred and primitive cells,
// the change to a supergroup with an origin shift and the move of an
// off-origin setting to the standard origin.
#pragma once
#include <array>
#include <string>

#include "suite/structure/generated_atoms.h"
#include "suite/structure/vzd_record.h"

namespace morvelan {

constexpr int MaxInversionShifts = 10;
using InversionShifts = Array1<Vec3, MaxInversionShifts>;

// A P1 structure in target made of every unique generated position of source
// repeated fa x fb x fc times (per atom or per translation first); with
// scaleCell the cell grows and the positions are divided by the factors.
// Beyond MaxAtoms atoms: "Too many generated atoms, maximum is 38400", the
// atoms so far stay, and the cell and "P1" are still set.
void MakeSupercell(const std::array<int, 3>& factors, const tvzd& source, const tvzdgen& sourceGen, tvzd& target,
                   bool scaleCell, bool perAtom);
// Slot 0 becomes its P1 expansion; the result of the regeneration.
bool ExpandToP1();

// 0 not an R group, -1 rhombohedral axes (symbol ending in R), 1 hexagonal axes.
int RhombohedralSetting(const tvzd& v);
void ConvertRhombohedralAxes(tvzd& v, tvzdgen& g);
// Every atom and generated position becomes T x position in [0, 1); the
// coordinates are snapped afterwards.
void TransformAtoms(tvzd& v, tvzdgen& g, const Mat3& T);
void AtomsCentredToPrimitive(tvzd& v, tvzdgen& g);
// letter: the centring (R whenever the symbol begins with R).
void AtomsPrimitiveToCentred(tvzd& v, tvzdgen& g, char letter);

// Whether slot 0's formula is still `before` ("ERROR: Stoichiometry has
// changed %s=>%s" when not).
bool CheckStoichiometry(const std::string& before);
// The option CoordTolerance when positive, else 1e-4.
double CoordTolerance();
// -1 when the structure, shifted, is not invariant under its operators (or
// its group does not fit the cell); else the number of atoms that are not
// images of others (images get a negative AtomicNumber).
int TestGroupWithShift(tvzd& v, const Vec3& shift);
// Origin shifts (at most 10; later finds overwrite the 10th) that put an
// inversion centre of the structure at the origin; the count found.
int FindInversionCentre(const tvzd& v, InversionShifts& shifts);
// Slot 0 to the group of "symbol x y z" with that origin shift; on failure
// slot 0 stays its P1 expansion.
void ChangeSpaceGroup(const std::string& text);
// An off-origin setting (symbol ending in S with the inversion off the
// origin) of slot 0 to the standard origin of the same group.
void TransformOffOrigin();

}  // namespace morvelan
