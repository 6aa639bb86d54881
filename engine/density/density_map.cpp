// The magnetization-density map of one phase: grid sizes, the atom grid of
// the phase's orbital atoms, the symmetry expansion over the cell, the
// periodic completion, and the two files.
#include <cmath>
#include <new>
#include <string>

#include "crystlib/atoms/zorl_grid_export.h"
#include "crystlib/scattering/zorl_console_messages.h"
#include "engine/density/mag_density.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "runtime/stop.h"
#include "runtime/text.h"

namespace brovenix {

// MAG_DENSITY_MAP calls this at the start of each map, so nothing set for one phase carries into
// the next. It must run before Density_Grid_Sizes, which reads GRID_POINTS_PER_ANGSTROM from this
// shared state.
void MAG_DENSITY_Type::reset() {
  Grid_Size = {0, 0, 0};
  Box = {{{0.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, 1.0f}}};
  GRID_POINTS_PER_ANGSTROM = 5.0f;
  Comments.fill(std::string(Density_Comment_Length, ' '));
  Settings.fill(0);
  File_Name = std::string(Density_File_Name_Length, ' ');
}

// The product of edge and point density is truncated, not rounded: an edge of 5.29 at 5 points per
// angstrom gives 26.45 and so 26 points, before the lower limit is applied. A NaN edge ends at the
// upper limit.
Density_Sizes Density_Grid_Sizes(const zorl::CELL_TYPE& cell) {
  Density_Sizes n{};
  for (int q = 0; q < 3; ++q) {
    const float v = cell.Lengths(q + 1) * MAG_DENSITY.GRID_POINTS_PER_ANGSTROM;
    // Compared before the conversion: a huge or NaN edge cannot overflow it.
    n[static_cast<size_t>(q)] = v >= static_cast<float>(Density_Max_Points) || std::isnan(v)
                                    ? Density_Max_Points
                                    : static_cast<int32_t>(v);
    if (n[static_cast<size_t>(q)] < Density_Min_Points) n[static_cast<size_t>(q)] = Density_Min_Points;
  }
  return n;
}

// The period is n - 1 because the last grid point repeats the first one a full cell away. With n =
// 5, index 4 wraps to 0 and -1 wraps to 3. n must be at least 2, or the remainder divides by zero.
int32_t Density_Wrap_Index(int64_t i, int32_t n) {
  const int64_t period = n - 1;
  int64_t r = i % period;
  if (r < 0) r += period;  // % keeps the sign of i; the grid index must not
  return static_cast<int32_t>(r);
}

// The translation is first rounded to whole 24ths, so a stored 0.333333 counts as exactly 8/24.
// For n = 25 that shifts by 8 * 24 / 24 = 8 points; for n = 26 the division 200 / 24 drops the
// fraction and also gives 8.
int64_t Density_Grid_Shift(float t, int32_t n) {
  // Wide integers: the product cannot overflow for any grid size.
  return std::llround(24.0f * t) * static_cast<int64_t>(n - 1) / 24;
}

// The result is the position in the table counted from 1, except that the last two codes share
// kind 6. Zero means the atom takes no part in the map and is left out of its atom list.
int32_t Density_Atom_Kind(std::string_view ntyp) {
  static constexpr std::string_view codes[] = {"DIPO", "QUAD", "HXAP", "DISP", "MULT", "OCTU", "MPOL"};
  const std::string code = rt::fit(ntyp, 4);
  for (int32_t k = 0; k < 7; ++k)
    if (code == codes[k]) return k < 5 ? k + 1 : 6;
  return 0;
}

// Two passes over the phase's atoms: the first counts, so that the list is allocated to its exact
// length, and the second fills it. Both must use the same kind test, or entry would run past the
// list or leave entries unfilled.
void Mag_Density_Atom_Grid(int32_t phase, int32_t atoms_before, int32_t atom_count, const Density_Box& box,
                           const Density_Sizes& sizes, rt::Array<float, 3>& atom_grid,
                           zorl::ATOM_LIST_TYPE& atoms) {
  const int32_t first = atoms_before + 1, last = atoms_before + atom_count;
  int32_t listed = 0;
  for (int32_t a = first; a <= last; ++a)
    if (Density_Atom_Kind(ATOM_ARRAYS.Typ(a)) != 0) ++listed;
  int32_t status = 0;
  zorl::Allocate_Atom_List(listed, atoms, &status);
  if (status != 0) rt::stop(1, "Cannot allocate the atom list of the density map");
  int32_t entry = 0;
  for (int32_t a = first; a <= last; ++a) {
    const int32_t kind = Density_Atom_Kind(ATOM_ARRAYS.Typ(a));
    if (kind == 0) continue;
    zorl::ATOM_TYPE& atom = atoms.Atoms(++entry);
    atom.Label = rt::fit(rt::fit(ATOM_ARRAYS.ATOM_LABEL(a), 6), zorl::Atom_Label_Length);
    for (int q = 1; q <= 3; ++q) atom.X(q) = ATOM_ARRAYS.ATOM_PAR(a, q);
    switch (kind) {
      case 1: P_ORBITAL_DENSITY(phase, a, box, sizes, atom_grid); break;
      case 2: D_ORBITAL_DENSITY(phase, a, box, sizes, atom_grid); break;
      case 3: F_ORBITAL_DENSITY(phase, a, box, sizes, atom_grid); break;
      case 4: SP_HYBRID_DENSITY(phase, a, box, sizes, atom_grid); break;
      case 5: MULTIPOLE_DENSITY(phase, a, box, sizes, atom_grid); break;
      default: break;  // listed, no density
    }
  }
}

void Mag_Density_Symmetry_Expansion(const zorl::SPACE_GROUP_TYPE& group, const rt::Array<float, 3>& atom_grid,
                                    rt::Array<float, 3>& cell_grid) {
  cell_grid.fill(0.0f);
  const int32_t n[3] = {static_cast<int32_t>(atom_grid.size(1)), static_cast<int32_t>(atom_grid.size(2)),
                        static_cast<int32_t>(atom_grid.size(3))};
  // Without allocated operators the count is 0 and the cell grid stays all zero.
  const int32_t ops =
      group.Ops.allocated() ? std::min<int32_t>(group.Multiplicity, static_cast<int32_t>(group.Ops.size())) : 0;
  for (int32_t g = 1; g <= ops; ++g) {
    const zorl::SYM_OPER_TYPE& op = group.Ops(group.Ops.lbound(1) + g - 1);
    int64_t shift[3];
    for (int q = 0; q < 3; ++q) shift[q] = Density_Grid_Shift(op.Translation(q + 1), n[q]);
    const auto& R = op.Rotation;
    // The loops stop one point short of each end, since the last plane repeats the first and would
    // otherwise be counted twice.
    for (int64_t k = 0; k <= n[2] - 2; ++k)
      for (int64_t j = 0; j <= n[1] - 2; ++j)
        for (int64_t i = 0; i <= n[0] - 2; ++i) {
          int32_t image[3];
          // The rotation acts on grid indices directly, so axes that it mixes need equal point
          // counts, as equal cell edges give. For n = 5, an inversion without translation sends i
          // = 1 to -1, which wraps to 3.
          for (int q = 0; q < 3; ++q)
            image[q] = Density_Wrap_Index(R(q + 1, 1) * i + R(q + 1, 2) * j + R(q + 1, 3) * k + shift[q], n[q]);
          cell_grid(image[0] + 1, image[1] + 1, image[2] + 1) += atom_grid(i + 1, j + 1, k + 1);
        }
  }
}

// The expansion fills only points 1 to n - 1, so the end planes are copied here. Each pass covers
// the full range of the other axes, which carries edges and corners along: (na, nb, nc) receives
// (1, 1, 1) through the three copies.
void Mag_Density_Periodic_Completion(rt::Array<float, 3>& grid) {
  const int32_t na = static_cast<int32_t>(grid.size(1)), nb = static_cast<int32_t>(grid.size(2)),
                nc = static_cast<int32_t>(grid.size(3));
  for (int32_t k = 1; k <= nc; ++k)
    for (int32_t j = 1; j <= nb; ++j) grid(na, j, k) = grid(1, j, k);
  for (int32_t k = 1; k <= nc; ++k)
    for (int32_t i = 1; i <= na; ++i) grid(i, nb, k) = grid(i, 1, k);
  for (int32_t j = 1; j <= nb; ++j)
    for (int32_t i = 1; i <= na; ++i) grid(i, j, nc) = grid(i, j, 1);
}

std::string Density_File_Name(std::string_view job_code, int32_t phase) {
  return rt::trim(job_code) + "_dens_" + std::to_string(phase) + ".bin";
}

void MAG_DENSITY_MAP(int32_t phase, int32_t atoms_before, int32_t atom_count, std::optional<Density_Sizes> grid_points) {
  // Only a direct caller can pass these; the output driver passes the phase's own.
  if (phase < 1 || phase > Max_Phases || atoms_before < 0 || atom_count < 0 || atoms_before > Max_Atoms - atom_count) {
    zorl::Write_Error_Message("    Density map: phase or atom range outside the problem; no map written");
    return;
  }
  // Two points is the least that leaves a nonzero period for index wrapping and a finite step 1/(N
  // - 1) in the grid file.
  if (grid_points && ((*grid_points)[0] < 2 || (*grid_points)[1] < 2 || (*grid_points)[2] < 2)) {
    zorl::Write_Error_Message("    Density map: fewer than 2 grid points along an axis; no map written");
    return;
  }
  const zorl::CELL_TYPE& cell = PHASE_SETTINGS.PHASE_CELL(phase);
  MAG_DENSITY.reset();
  const Density_Sizes sizes = grid_points ? *grid_points : Density_Grid_Sizes(cell);
  // Write_Density_Grid_File takes the header sizes and steps from here but the values from the
  // array, so both must come from the same sizes.
  MAG_DENSITY.Grid_Size = sizes;
  const std::string name = Density_File_Name(JOB_NAMES.CODFIL, phase);
  MAG_DENSITY.File_Name = rt::fit(name, Density_File_Name_Length);

  rt::Array<float, 3> atom_grid, cell_grid;
  zorl::ATOM_LIST_TYPE atoms;
  try {
    atom_grid.allocate(sizes[0], sizes[1], sizes[2]);
    cell_grid.allocate(sizes[0], sizes[1], sizes[2]);
  } catch (const std::bad_alloc&) {
    rt::stop(1, "Cannot allocate the grids of the density map");
  } catch (const std::length_error&) {
    rt::stop(1, "Cannot allocate the grids of the density map");
  }
  atom_grid.fill(0.0f);
  Mag_Density_Atom_Grid(phase, atoms_before, atom_count, MAG_DENSITY.Box, sizes, atom_grid, atoms);
  Mag_Density_Symmetry_Expansion(PHASE_SETTINGS.PHASE_SPG(phase), atom_grid, cell_grid);
  Mag_Density_Periodic_Completion(cell_grid);

  Write_Density_Grid_File(name, cell, PHASE_SETTINGS.PHASE_SPG(phase), atoms, cell_grid);
  const auto& box = MAG_DENSITY.Box;
  zorl::Write_Vtk_Grid(cell_grid, cell, box[0][0], box[0][1], box[1][0], box[1][1], box[2][0], box[2][1], name);
  // The export reports failure through shared state instead of a return value; by this point the
  // binary grid file has already been written.
  if (zorl::Grid_Export_Error_State.error) rt::stop(1, rt::trim(zorl::Grid_Export_Error_State.message));
}

// Only the first pattern's settings decide. True means that a map was asked for, even when
// MAG_DENSITY_MAP turned down the atom range and wrote nothing.
bool Mag_Density_Map_Of_Phase(int32_t n, int32_t atoms_before) {
  if (PATTERN_SETTINGS.Fou(1) != 4 || PHASE_SETTINGS.itypd(n, 1) != 2) return false;
  WRITE_MESSAGE("Generating binary file with calculated spin density ...");
  MAG_DENSITY_MAP(n, atoms_before, PHASE_SETTINGS.Nat(n));
  return true;
}

}  // namespace brovenix
