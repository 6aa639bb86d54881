// Export of 3-D grids: the binary grid file and the VTK structured-grid file.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "crystlib/atoms/zorl_grid_export.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {

// Writes a 3-D grid of floats with its cell, either as a binary file with a fixed header or as a
// VTK structured grid with raw appended data. Both exporters clear the shared error state, build
// the file name from the trimmed root, let grid_points refuse a grid that cannot be written, and
// pass their write calls as a lambda to write_grid_file. Neither returns a status, so a caller
// must look at Grid_Export_Error_State after the call and before the next export clears it.
void Init_Grid_Export_Error() { Grid_Export_Error_State.clear(); }

namespace {

// The grid's point count, or -1 (with the error set) when the grid cannot be
// written: unallocated, empty, or beyond the 4-byte counts of the files.
int64_t grid_points(const rt::Array<float, 3>& grid, const std::string& name) {
  if (!grid.allocated() || grid.size() == 0) {
    Grid_Export_Error_State.set("Empty grid: nothing written to " + name);
    return -1;
  }
  const int64_t n = grid.size();
  // Compared in 64 bits before Write_Binary_Grid narrows the count: 1300 x 1300 x 1300 is
  // 2197000000 points, above 2147483647, and is refused.
  if (n > std::numeric_limits<int32_t>::max()) {
    Grid_Export_Error_State.set("Grid too large for the file: " + name);
    return -1;
  }
  return n;
}

// A grid file is written whole (rt::write_file_whole): a full disk or a
// failing write never leaves a cut grid in place of the previous one. The
// failure becomes the module's error instead of ending the run.
template <class F>
void write_grid_file(const std::string& name, F&& writes) {
  // The callback sets this flag on entry, so a nonzero status with the flag still false is
  // reported as a failure to open rather than to write.
  bool opened = false;
  const int ios = rt::write_file_whole(name, {.form = rt::Form::Unformatted, .access = rt::Access::Stream},
                                       [&](int unit) {
                                         opened = true;
                                         writes(unit);
                                       });
  if (ios != 0) Grid_Export_Error_State.set((opened ? "Error writing the file: " : "Error opening the file: ") + name);
}

}  // namespace

void Write_Binary_Grid(const rt::Array<float, 3>& grid, const CELL_TYPE& cell, std::string_view title,
                       std::string_view root, std::string_view kind) {
  Init_Grid_Export_Error();
  // Only the first character decides: "P" or "periodic" gives .pgrid, while an empty kind or a
  // leading blank gives .ggrid. The emptiness test must come first because an empty view has no
  // kind[0].
  const bool periodic = !kind.empty() && (kind[0] == 'P' || kind[0] == 'p');
  const std::string name = rt::trim(root) + (periodic ? ".pgrid" : ".ggrid");
  const int64_t points = grid_points(grid, name);
  if (points < 0) return;
  write_grid_file(name, [&](int unit) {
    // The casts cannot lose anything: grid_points has bounded the product of the extents, and none
    // of them is zero.
    const int32_t sizes[3] = {static_cast<int32_t>(grid.size(1)), static_cast<int32_t>(grid.size(2)),
                              static_cast<int32_t>(grid.size(3))};
    rt::write_unformatted(unit, int32_t{Binary_Grid_Header_Bytes}, int32_t{1}, int32_t{periodic ? 1 : 2},
                          rt::fit(title, Binary_Grid_Title_Length), sizes, static_cast<int32_t>(points),
                          cell.Lengths, cell.Angles);
    rt::write_unformatted(unit, grid.span());
  });
}

void Write_Vtk_Grid(const rt::Array<float, 3>& grid, const CELL_TYPE& cell, float xmin, float xmax, float ymin,
                    float ymax, float zmin, float zmax, std::string_view root) {
  Init_Grid_Export_Error();
  const std::string name = rt::trim(root) + ".vts";
  const int64_t points = grid_points(grid, name);
  if (points < 0) return;
  const int64_t n1 = grid.size(1), n2 = grid.size(2), n3 = grid.size(3);

  // Positions, x fastest as VTK orders the points of a structured grid.
  auto step = [](float lo, float hi, int64_t n) { return n > 1 ? (hi - lo) / static_cast<float>(n - 1) : 0.0f; };
  // The limits are inclusive: 5 points from 0 to 1 give a step of 0.25 and the last one lands on
  // 1. A dimension of one point gets step 0, which avoids dividing by zero.
  const float dx = step(xmin, xmax, n1), dy = step(ymin, ymax, n2), dz = step(zmin, zmax, n3);
  std::vector<float> xyz;
  xyz.reserve(static_cast<size_t>(points) * 3);
  // Point (i, j, k) becomes number i + n1 (j + n2 k): in a 2 x 3 x 4 grid, (1, 2, 3) is number 23,
  // the last.
  for (int64_t k = 0; k < n3; ++k)
    for (int64_t j = 0; j < n2; ++j)
      for (int64_t i = 0; i < n1; ++i) {
        RealVec3 f{};
        // Multiplying the index by the step, instead of adding the step repeatedly, keeps rounding
        // errors from building up along an axis.
        f(1) = xmin + static_cast<float>(i) * dx;
        f(2) = ymin + static_cast<float>(j) * dy;
        f(3) = zmin + static_cast<float>(k) * dz;
        const RealVec3 c = Cartesian_Vector("D", f, cell);
        xyz.insert(xyz.end(), {c(1), c(2), c(3)});
      }

  const uint64_t density_bytes = static_cast<uint64_t>(points) * sizeof(float);
  const uint64_t points_bytes = density_bytes * 3;
  // Extents are inclusive point indices, so 5 points are written as "0 4" and a single layer as "0
  // 0".
  const std::string extent = "0 " + std::to_string(n1 - 1) + " 0 " + std::to_string(n2 - 1) + " 0 " +
                             std::to_string(n3 - 1);
  std::string xml;
  xml += "<?xml version=\"1.0\"?>\n";
  xml += "<VTKFile type=\"StructuredGrid\" version=\"1.0\" byte_order=\"LittleEndian\" header_type=\"UInt64\">\n";
  xml += "  <StructuredGrid WholeExtent=\"" + extent + "\">\n";
  xml += "    <Piece Extent=\"" + extent + "\">\n";
  xml += "      <PointData Scalars=\"density\">\n";
  xml += "        <DataArray type=\"Float32\" Name=\"density\" NumberOfComponents=\"1\" format=\"appended\" "
         "offset=\"0\"/>\n";
  xml += "      </PointData>\n";
  xml += "      <Points>\n";
  // Offsets count from the byte after the underscore. The positions start behind the density block
  // and its 8-byte length, so 1000 points give 8 + 4000 = 4008.
  xml += "        <DataArray type=\"Float32\" Name=\"points\" NumberOfComponents=\"3\" format=\"appended\" offset=\"" +
         std::to_string(sizeof(uint64_t) + density_bytes) + "\"/>\n";
  xml += "      </Points>\n";
  xml += "    </Piece>\n";
  xml += "  </StructuredGrid>\n";
  xml += "  <AppendedData encoding=\"raw\">\n   _";

  write_grid_file(name, [&](int unit) {
    // Each block is preceded by its length as a uint64_t, as header_type promises. This order must
    // agree with the two offsets in the XML, and nothing may come between the underscore and the
    // first length.
    rt::write_unformatted(unit, xml, density_bytes, grid.span(), points_bytes, xyz);
    rt::write_unformatted(unit, std::string_view("\n  </AppendedData>\n</VTKFile>\n"));
  });
}

}  // namespace zorl
