// ZORL_GRID_EXPORT: export of 3-D grids of reals (densities, bond-valence maps,
// size and strain diagrams) as the binary ".pgrid"/".ggrid" file and as a VTK
// XML structured-grid file ".vts". The byte layout of the binary grid file is
// stated with Write_Binary_Grid below.
//
// Grids are rt::Array<float, 3>, indexed (i, j, k) along a, b, c; values are
// written in the array's storage order (i fastest, k slowest), whatever its
// lower bounds. Reals are 4-byte IEEE single precision, little-endian.
//
// Not re-entrant: the module's error state is shared; call from one thread.
#pragma once

#include <string>
#include <string_view>

#include "crystlib/math/zorl_math_general.h"
#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "runtime/array.h"

namespace zorl {

// The module's error flag and 150-character message.
using Grid_Export_Error_State_Type = Math_Error_State_Type;
inline Grid_Export_Error_State_Type Grid_Export_Error_State;
void Init_Grid_Export_Error();

// Binary grid file: a stream of items without record markers or padding,
// little-endian 4-byte integers and reals, texts blank-padded:
//
//   offset  item
//        0  header length in bytes: 202 (the offset of the first grid value)
//        4  format version: 1
//        8  grid kind: 1 for ".pgrid" (kind letter "P" or "p"), 2 for ".ggrid"
//       12  title, 150 characters (cut or blank-padded)
//      162  grid sizes n1, n2, n3 (3 integers)
//      174  number of points n1 n2 n3 (integer)
//      178  cell lengths a, b, c and angles alpha, beta, gamma (6 reals)
//      202  the n1 n2 n3 grid values, i fastest, then j, then k
//
// The file is "<root>.pgrid" or "<root>.ggrid" (trailing blanks of root
// ignored), replaced when it exists. A file that cannot be opened or written
// sets the error state "Error opening the file: <name>" (or "Error writing
// the file: <name>") and writes nothing more. An unallocated grid, or one with
// more than 2^31 - 1 points (the count is a 4-byte integer), is refused with
// an error and no file.
inline constexpr int Binary_Grid_Header_Bytes = 202;
inline constexpr int Binary_Grid_Title_Length = 150;
void Write_Binary_Grid(const rt::Array<float, 3>& grid, const CELL_TYPE& cell, std::string_view title,
                       std::string_view root, std::string_view kind);

// VTK XML StructuredGrid file "<root>.vts" (replaced when it exists): the
// Cartesian positions of the grid points, grid point (i, j, k) of an
// n1 x n2 x n3 grid lying at the fractional position
// (xmin + (i - 1)(xmax - xmin)/(n1 - 1), ...) (xmin alone when n = 1), as the
// Float32 array "points", and the grid values as the Float32 array "density";
// both in one raw appended block, each preceded by its byte count as an
// 8-byte unsigned integer (header_type UInt64), little-endian. Errors as for
// Write_Binary_Grid.
void Write_Vtk_Grid(const rt::Array<float, 3>& grid, const CELL_TYPE& cell, float xmin, float xmax, float ymin,
                    float ymax, float zmin, float zmax, std::string_view root);

}  // namespace zorl
