// What the grid maps of the bond-valence code share: the test ion found
// among the atoms (its own sites made inactive) and the expanded list of the
// others, the per-axis window of lattice translations, the voxel volume and
// the common lines of the text map file. Internal to the module.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <algorithm>

#include "crystlib/atoms/zorl_atoms.h"
#include "crystlib/bondvalence/zorl_bvs_energy_calc.h"
#include "crystlib/geometry_calc/zorl_geometry_calc.h"

namespace zorl {

struct Test_Ion_Setup {
  std::string text;          // 4 characters, upper case
  int32_t t = 0;             // species number
  float q_t = 0.0f;
  float sign_t = 1.0f;       // +1 for a charge of 0 or more
  float r_t = 0.0f;          // Radius(t)
  ATOM_LIST_TYPE copy;       // the atoms of A, the test ion's inactive
  ATOM_LIST_TYPE expanded;   // every position in the cell of the active ones
};

// False (with BVS_Error_State set) when no atom has the test species or an
// expanded atom has no species number.
bool Set_Up_Test_Ion(const ATOMS_CONF_LIST_TYPE& A, const SPACE_GROUP_TYPE& spg, std::string_view test_species,
                     Test_Ion_Setup& s);
// Lattice translations lo..hi along one axis for the point coordinate p and
// the window w = Dmax / cell length.
void Window_Translations(float p, float w, int32_t& lo, int32_t& hi);
// Calls f(d) for every image x + u of the window's translations lo..hi
// that lies within dmax of p (d at least 1.0E-4, so a point on an atom
// stays finite).
template <class F>
void For_Images_Within(const RealVec3& p, const RealVec3& x, const int32_t (&lo)[3], const int32_t (&hi)[3],
                       const CELL_TYPE& cell, float dmax, F f) {
  for (int32_t u1 = lo[0]; u1 <= hi[0]; ++u1)
    for (int32_t u2 = lo[1]; u2 <= hi[1]; ++u2)
      for (int32_t u3 = lo[2]; u3 <= hi[2]; ++u3) {
        const RealVec3 xm{x(1) + static_cast<float>(u1), x(2) + static_cast<float>(u2), x(3) + static_cast<float>(u3)};
        const float d = std::max(Cell_Distance(p, xm, cell), 1.0e-4f);
        if (d <= dmax) f(d);
      }
}

// Grid point (i, j, k), counted from 0, of an nx x ny x nz grid.
inline RealVec3 Grid_Point(int32_t i, int32_t j, int32_t k, int32_t nx, int32_t ny, int32_t nz) {
  return RealVec3{static_cast<float>(i) / static_cast<float>(nx), static_cast<float>(j) / static_cast<float>(ny),
                  static_cast<float>(k) / static_cast<float>(nz)};
}

// Volume of one grid cell of an nx x ny x nz grid over the unit cell.
float Voxel_Volume(const CELL_TYPE& cell, int32_t nx, int32_t ny, int32_t nz);
// Lines 1 to 5 of a map file ("BVS" or "BVEL").
void Write_Map_Head(int32_t u, const std::string& what, const std::string& species, const SPACE_GROUP_TYPE& spg,
                    const CELL_TYPE& cell, float dmax);
// The radius line of a cation-anion pair block, then an empty line.
void Write_Radius_Line(int32_t u, const ATOMS_CONF_LIST_TYPE& A, int32_t c, int32_t a);
// The "! Grid values" and "GRID" lines; the values after "DENSITY_MAP", i
// fastest, ten to a line (E14.5).
void Write_Grid_Head(int32_t u, int32_t nx, int32_t ny, int32_t nz);
void Write_Density_Values(int32_t u, const rt::Array<float, 3>& g);

}  // namespace zorl
