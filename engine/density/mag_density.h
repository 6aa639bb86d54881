// MAG_DENSITY: the magnetization-density map of the older engine build. The
// direct-space density of the orbital and multipole atoms of one phase (p, d
// and f orbitals, s-p hybrids, multipole expansions) on a grid over the cell,
// spread by the space-group operators, made periodic and written as the binary
// grid file "<code>_dens_<n>.bin" and its VTK copy "<code>_dens_<n>.bin.vts".
//
// Radial functions in density_radial.cpp, the per-kind densities in
// density_orbitals.cpp, the grid walk, symmetry expansion and the map itself
// in density_map.cpp, the grid file in density_file.cpp.
//
// Not re-entrant: the module state below is shared; call from one thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crystlib/atoms/zorl_atoms.h"
#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "runtime/array.h"

namespace brovenix {

// ---- Constants -------------------------------------------------------------

inline constexpr double Density_Y00 = 0.28209478;        // Y(0,0) = 1/sqrt(4 pi)
inline constexpr double Density_Sqrt_4Pi = 3.5449078;    // 1/Y00
inline constexpr double Density_Bohr_Radius = 0.52917725;  // a0 in angstrom
// pi/180 to nine decimals, in double: the density routines turn the angle of
// the local axes with this shorter value, not the library's full
// Radians_Per_Degree.
inline constexpr double Density_Deg_To_Rad = 0.017453292;
// Below this distance (angstrom) from the atom the direction is undefined and
// the angular factor is taken as Y00.
inline constexpr double Density_Small_Distance = 0.00001;
// Coefficient sets of a smaller norm add nothing.
inline constexpr double Density_Small_Norm = 0.00001;

// The fixed texts and sizes of the map and its file.
inline constexpr int Density_Comment_Length = 150;
inline constexpr int Density_File_Name_Length = 256;
inline constexpr int Density_Title_Length = 80;
inline constexpr std::string_view Density_Title = " Magnetization Density map";
inline constexpr std::string_view Density_Format_Version = "04.06";
// Grid sizes derived from the cell: 5 points per angstrom, 32 to 61 per axis.
inline constexpr int32_t Density_Min_Points = 32;
inline constexpr int32_t Density_Max_Points = 61;

// ---- Module state ----------------------------------------------------------

// What one MAG_DENSITY_MAP call leaves set until the next.
struct MAG_DENSITY_Type {
  std::array<int32_t, 3> Grid_Size{};                       // Na, Nb, Nc
  std::array<std::array<float, 2>, 3> Box{};                // (lower, upper) along a, b, c
  float GRID_POINTS_PER_ANGSTROM = 5.0f;
  std::array<std::string, 4> Comments{};                    // 150 characters each
  std::array<int32_t, 9> Settings{};                        // the nine-integer block
  std::string File_Name = std::string(Density_File_Name_Length, ' ');
  MAG_DENSITY_Type() { reset(); }
  void reset();
};
inline MAG_DENSITY_Type MAG_DENSITY;

// ---- Radial functions (angstrom, 1/angstrom) --------------------------------

// Slater orbital S(N; zeta)(r) = sqrt((2 zeta)^(2N+3) / (2N+2)!) r^N e^(-zeta r),
// normalised: the integral of S^2 r^2 dr is 1. Needs zeta > 0 and N >= 0.
double Slater_Orbital(int32_t N, double zeta, double r);
// Slater density D(n; zeta)(r) = zeta^(n+3) / (n+2)! r^n e^(-zeta r) for
// n >= 1 (integral over r^2 dr is 1), 0 for n < 1.
double Slater_Density(int32_t n, double zeta, double r);
// Hydrogen-like radial function H(n, l; Z) at r (angstrom): the normalised
// radial function of the hydrogen-like atom in atomic units, of rho =
// 2 Z r / (n a0). 0 unless 0 <= l < n; needs Z > 0.
float HYDROGEN_RADIAL(int32_t l, int32_t n, float Z, float r);

// A radial function with its constants computed once (per atom), evaluated
// per grid point. The default adds nothing. valid is false when the function
// cannot be evaluated: a non-positive charge or exponent, or constants beyond
// the range of a double (factorials past 170!); it then evaluates to 0.
struct Radial_Function {
  enum class Kind { None, Slater, Hydrogen, Density };
  Kind kind = Kind::None;
  bool valid = true;
  int32_t n = 0, l = 0;
  double zeta = 0.0;           // Slater exponent (orbital or density), or 2 Z / (n a0) for the hydrogen-like one
  double norm = 0.0;
  std::vector<double> terms;   // hydrogen-like: the coefficient of (-rho)^k, k = 0 .. n - l - 1
  static Radial_Function Slater(int32_t N, double zeta);
  static Radial_Function Hydrogen(int32_t n, int32_t l, double Z);
  // The Slater density D(n; zeta); n < 1 gives the function 0.
  static Radial_Function Density(int32_t n, double zeta);
  double operator()(double r) const;
};

// The radial function of a p, d or f orbital of orbital number l by the
// radial model m: m < 0 the Slater orbital S(-m; zeff), 0 <= m <= l none,
// m >= l + 1 the hydrogen-like H(m, l; zeff).
Radial_Function Orbital_Radial_Model(int32_t l, int32_t m, double zeff);

// ---- Per-kind densities -----------------------------------------------------

using Density_Box = std::array<std::array<float, 2>, 3>;
using Density_Sizes = std::array<int32_t, 3>;

// Each adds the density of the atom (index over all phases into ATOM_ARRAYS;
// the phase gives the cell) at the grid points (i, j, k), i = 1 .. Na - 1 and
// likewise along b and c, to atom_grid (allocated Na x Nb x Nc, 1-based). An
// atom with a non-positive effective charge or exponent, or without an
// orbital record, adds nothing and one warning names it on the console.
void P_ORBITAL_DENSITY(int32_t phase, int32_t atom, const Density_Box& box, const Density_Sizes& sizes,
                       rt::Array<float, 3>& atom_grid);
void D_ORBITAL_DENSITY(int32_t phase, int32_t atom, const Density_Box& box, const Density_Sizes& sizes,
                       rt::Array<float, 3>& atom_grid);
void F_ORBITAL_DENSITY(int32_t phase, int32_t atom, const Density_Box& box, const Density_Sizes& sizes,
                       rt::Array<float, 3>& atom_grid);
void SP_HYBRID_DENSITY(int32_t phase, int32_t atom, const Density_Box& box, const Density_Sizes& sizes,
                       rt::Array<float, 3>& atom_grid);
void MULTIPOLE_DENSITY(int32_t phase, int32_t atom, const Density_Box& box, const Density_Sizes& sizes,
                       rt::Array<float, 3>& atom_grid);

// ---- The map -----------------------------------------------------------------

// Grid sizes from the cell edges: the integer part of 5 x edge, at most 61,
// at least 32.
Density_Sizes Density_Grid_Sizes(const zorl::CELL_TYPE& cell);

// Image index of grid index i reduced into 0 .. n - 2 along an axis of n
// points (the grid repeats every n - 1 steps); negative indices included.
int32_t Density_Wrap_Index(int64_t i, int32_t n);
// Grid shift of a translation t along an axis of n points: nint(24 t) (n - 1)
// / 24 in integer arithmetic, truncating toward zero.
int64_t Density_Grid_Shift(float t, int32_t n);

// The code's kind: 1..5 for "DIPO", "QUAD", "HXAP", "DISP", "MULT"; 6 for the
// listed kinds without density ("OCTU", "MPOL"); 0 for any other code.
int32_t Density_Atom_Kind(std::string_view ntyp);

// Steps 3-5 of the map: the atom list of the phase's orbital atoms and their
// densities added to atom_grid (allocated, set to zero by the caller).
void Mag_Density_Atom_Grid(int32_t phase, int32_t atoms_before, int32_t atom_count, const Density_Box& box,
                           const Density_Sizes& sizes, rt::Array<float, 3>& atom_grid,
                           zorl::ATOM_LIST_TYPE& atoms);
// Step 6: cell_grid set to zero, then every visited point of atom_grid added
// at its image under every stored operator of the group.
void Mag_Density_Symmetry_Expansion(const zorl::SPACE_GROUP_TYPE& group, const rt::Array<float, 3>& atom_grid,
                                    rt::Array<float, 3>& cell_grid);
// Step 7: the last plane of each axis becomes a copy of its first plane.
void Mag_Density_Periodic_Completion(rt::Array<float, 3>& cell_grid);

// The name of the grid file: the job code without trailing blanks, "_dens_",
// the phase number, ".bin".
std::string Density_File_Name(std::string_view job_code, int32_t phase);

// Writes the grid file (created or replaced; written whole, so a failure
// leaves no cut file): title, version, the cell, space-group and atom-list
// blocks, the settings of MAG_DENSITY and the grid with k fastest. A file that
// cannot be written ends the run (rt::Stop, status 1).
void Write_Density_Grid_File(const std::string& name, const zorl::CELL_TYPE& cell,
                             const zorl::SPACE_GROUP_TYPE& group, const zorl::ATOM_LIST_TYPE& atoms,
                             const rt::Array<float, 3>& cell_grid);

// The map of one phase: the phase's atoms are atoms_before + 1 ..
// atoms_before + atom_count of ATOM_ARRAYS. grid_points, when given, are the
// grid sizes unchanged (each must be at least 2: a smaller one is refused with
// a warning and no file). Writes "<code>_dens_<phase>.bin" and its ".vts" copy;
// a failed allocation or file write ends the run (rt::Stop, status 1).
void MAG_DENSITY_MAP(int32_t phase, int32_t atoms_before, int32_t atom_count,
                     std::optional<Density_Sizes> grid_points = std::nullopt);

// The call of brovenix32's output driver for phase n while it writes the
// outputs of pattern 1 (atoms_before: the atoms of phases 1 .. n - 1): when
// Fou of pattern 1 is 4 and the phase's pattern-1 data are flipping ratios
// (itypd 2), the message " => Generating binary file with calculated spin
// density ..." and the map of phase n. Returns whether the map was written.
// brovenix makes no such call.
bool Mag_Density_Map_Of_Phase(int32_t n, int32_t atoms_before);

}  // namespace brovenix
