// The density grid file "<code>_dens_<n>.bin": a little-endian byte stream
// without record markers (4-byte integers and reals, blank-padded texts).
// After the title and the version come the cell, space-group and atom-list
// blocks as their own writers lay them out, then from offset S:
//   S +   0  four comment texts of 150 characters (blank)
//   S + 600  nine integers (0)
//   S + 636  0, 2.0, 2.0, 0.0, 0.0, 0.0, 1, 0.0, 1.0, 2.0, 0 (fixed values of the file kind)
//   S + 680  Na, Nb, Nc
//   S + 692  1.0, points per angstrom, the box (lower, upper) along a, b, c,
//            the steps 1/(N - 1) along a, b, c, points per angstrom, 0.0
//   S + 744  the Na Nb Nc grid values, k fastest, then j, then i
#include <vector>

#include "crystlib/atoms/zorl_atoms.h"
#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry_settings.h"
#include "engine/run/job_files.h"
#include "engine/density/mag_density.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

void Write_Density_Grid_File(const std::string& name, const zorl::CELL_TYPE& cell,
                             const zorl::SPACE_GROUP_TYPE& group, const zorl::ATOM_LIST_TYPE& atoms,
                             const rt::Array<float, 3>& cell_grid) {
  const int32_t na = static_cast<int32_t>(cell_grid.size(1)), nb = static_cast<int32_t>(cell_grid.size(2)),
                nc = static_cast<int32_t>(cell_grid.size(3));
  std::vector<float> values;
  values.reserve(static_cast<size_t>(cell_grid.size()));
  for (int32_t i = 1; i <= na; ++i)
    for (int32_t j = 1; j <= nb; ++j)
      for (int32_t k = 1; k <= nc; ++k) values.push_back(cell_grid(i, j, k));
  const auto& s = MAG_DENSITY;
  const float points = s.GRID_POINTS_PER_ANGSTROM;
  float box[6], steps[3];
  for (int q = 0; q < 3; ++q) {
    box[2 * q] = s.Box[static_cast<size_t>(q)][0];
    box[2 * q + 1] = s.Box[static_cast<size_t>(q)][1];
    steps[q] = 1.0f / static_cast<float>(s.Grid_Size[static_cast<size_t>(q)] - 1);
  }
  Write_Job_File_Whole(
      name,
      [&](int unit) {
        rt::write_unformatted(unit, rt::fit(Density_Title, Density_Title_Length), Density_Format_Version);
        zorl::Write_Cell_Unformatted(cell, unit);
        zorl::Write_SpaceGroup_Unformatted(group, unit);
        zorl::Write_Atom_List_Unformatted(atoms, unit);
        for (const std::string& comment : s.Comments) rt::write_unformatted(unit, rt::fit(comment, Density_Comment_Length));
        rt::write_unformatted(unit, s.Settings, int32_t{0}, 2.0f, 2.0f, 0.0f, 0.0f, 0.0f, int32_t{1}, 0.0f, 1.0f,
                              2.0f, int32_t{0}, s.Grid_Size, 1.0f, points, box, steps, points, 0.0f);
        rt::write_unformatted(unit, values);
      },
      {.form = rt::Form::Unformatted, .access = rt::Access::Stream});
}

}  // namespace brovenix
