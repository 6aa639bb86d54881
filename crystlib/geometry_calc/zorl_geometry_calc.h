// ZORL_GEOMETRY_CALC: geometry on the points of a crystal structure. This
// header holds the module's error state, the counted list of labelled points,
// point geometry (distances in crystal, Cartesian and spherical coordinates,
// angles between vectors, torsion angles, reduction of angles and
// coordinates, distances, bond angles and torsions with their standard
// deviations), Euler angles and orientation matrices, and the neighbour
// table with the restraints template run (distances, angles, restraint and
// geometry CIF files).
//
// Reals are single precision unless a routine says otherwise; angles are in
// degrees, except Reduce_Angle (radians) and the orientation-matrix routines,
// which take and give radians unless their unit code begins with "D" or "d".
// Not re-entrant: failures write the shared Geom_Error_State.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crystlib/atoms/zorl_atoms.h"
#include "crystlib/geometry/zorl_geometry_3d.h"
#include "crystlib/math/zorl_array_views.h"
#include "crystlib/math/zorl_math_general.h"
#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "runtime/array.h"

namespace zorl {

using DoubleVec3 = rt::FArray<double, 3>;

// ---- Module error state ------------------------------------------------------
// Geom_Error_State.error is the module's Geom_Error_Flag, .message its
// 150-character Geom_Error_Message. Only Reset_Geom_Error, Angle_With_Sigma
// and Torsion_With_Sigma clear it.
using Geom_Error_State_Type = Math_Error_State_Type;
inline Geom_Error_State_Type Geom_Error_State;

void Reset_Geom_Error();

// ---- Lists of labelled points -------------------------------------------------

struct POINT_LIST_TYPE {
  int32_t Num_Points = 0;
  rt::Array<std::string, 1> Labels;  // 20 characters each
  rt::Array<int32_t, 1> Tags;        // free for the list's user
  rt::Array<float, 2> Coords;        // 3 x points
};

// n < 1: error 1, the list untouched. Otherwise each of Labels, Tags, Coords
// that is not yet allocated is allocated for n points (an allocated one keeps
// its size); error is the allocation status (rt::kAllocationFailed when one
// fails, else 0). Num_Points becomes 0 and every allocated label, tag and
// coordinate is cleared (blank, 0, 0.0) over the arrays' actual sizes.
void Init_Point_List(int32_t n, POINT_LIST_TYPE& list, int32_t& error);
void Deallocate_Point_List(POINT_LIST_TYPE& list);

// The points of input (old fractional coordinates) in the cell whose axis i
// has the old components M(i, :), with the new origin o: v = M^-T (x - o),
// reduced into [0, 1), every translation of the box spanned by the new
// cell's corners tried, one point per class modulo the new lattice, in the
// order found, labelled "<label>_<n>" without blanks (a long label is cut so
// that the number fits). The caller sizes output (Init_Point_List); its Tags
// are not touched. status 0; 1 when M is singular (output untouched); 2 when
// output is full (Num_Points the points stored so far).
void Transform_Point_List(const RealMat3& M, const RealVec3& origin, const POINT_LIST_TYPE& input,
                          POINT_LIST_TYPE& output, int32_t& status);
// Tags(i) = orbit number of point i under the group's Multip operators
// (orbits numbered by their first point; equal modulo the lattice of the
// group's letter). Every tag is cleared first.
void Assign_Point_Orbits(const SPACE_GROUP_TYPE& group, POINT_LIST_TYPE& points);

// ---- Distances and angles ---------------------------------------------------------

// |Cr_Orth_cel (x1 - x0)| of crystal coordinates; the double form works in
// double throughout.
float Cell_Distance(const RealVec3& x0, const RealVec3& x1, const CELL_TYPE& cell);
double Cell_Distance(const DoubleVec3& x0, const DoubleVec3& x1, const CELL_TYPE& cell);

// Distance of Cartesian points (code absent, "C" or "c") or of spherical
// points (r, theta, phi in degrees; "S" or "s"); any other first character
// gives 0.
float Distance_Coord_Type(const RealVec3& x0, const RealVec3& x1, std::optional<std::string_view> code = std::nullopt);

// Angle (degrees) between u and v of equal length n, in the metric g (n x n)
// when given; 0 when either vector is shorter than 1.0E-5.
float Vector_Angle(Vector_View<const float> u, Vector_View<const float> v,
                   std::optional<Matrix_View<const float>> g = std::nullopt);
float Vector_Angle(Vector_View<const int32_t> u, Vector_View<const int32_t> v,
                   std::optional<Matrix_View<const float>> g = std::nullopt);

// Torsion about v between the planes (u, v) and (v, w), in degrees: the usual
// atan2 torsion with its sign reversed (Torsion_With_Sigma keeps the usual
// sign); 0 when either plane is undefined; exactly anti gives -180.
float Torsion_Angle_Vectors(const RealVec3& u, const RealVec3& v, const RealVec3& w);
// Torsion_Angle_Vectors(p2 - p1, p3 - p2, p4 - p3) of Cartesian points.
float Torsion_Angle(const RealVec3& p1, const RealVec3& p2, const RealVec3& p3, const RealVec3& p4);

// An angle in radians into (-pi, pi] (for x >= -6 pi; below, the negative
// remainder of x + 6 pi modulo 2 pi).
float Reduce_Angle(float x);
std::vector<float> Reduce_Angle(Vector_View<const float> x);
// A coordinate into [0, 1) as (x + 10) - trunc(x + 10) in single precision
// (so 0.3 gives 0.3000002); below -10 the result lies in (-1, 0].
float Reduce_To_Cell(float x);
std::vector<float> Reduce_To_Cell(Vector_View<const float> x);

// ---- Distances, angles and torsions with standard deviations -----------------
// deriv is the cell-derivative array of Get_Deriv_Orth_Cell for the cell's
// frame. That routine gives derivatives for the frames "CA" and "AC" only;
// for a cell in another frame it leaves the array zero, and the standard
// deviations below then carry the coordinates' contributions only, not the
// cell's.

// Distance of crystal points x0, x1 and its standard deviation from the
// points' standard deviations s0, s1 (crystal) and the cell's. Coincident
// points give distance 0 and standard deviation 0.
void Distance_With_Sigma(const CELL_TYPE& cell, const RealDeriv336& deriv, const RealVec3& x0, const RealVec3& x1,
                         const RealVec3& s0, const RealVec3& s1, float& dis, float& sigma);
// Angle at x1 between x0 and x2 (degrees) and its standard deviation. Clears
// the error state; a distance <= 1.0E-4 between two of the points gives the
// error "Some of the distances between atoms are zero! " and 0, 0.
void Angle_With_Sigma(const CELL_TYPE& cell, const RealDeriv336& deriv, const RealVec3& x0, const RealVec3& x1,
                      const RealVec3& x2, const RealVec3& s0, const RealVec3& s1, const RealVec3& s2, float& angle,
                      float& sigma);
// Torsion of crystal points x1..x4 (degrees, usual atan2 sign) and its
// standard deviation, each atom's standard deviation taken as isotropic in
// Cartesian space. Clears the error state; a bond <= 1.0E-4 gives "Some of the
// distances between atoms are zero! ", three atoms in line (or a negative
// variance) "Problem in Torsion and Sigma routine!. Please check!"; then 0, 0.
void Torsion_With_Sigma(const CELL_TYPE& cell, const RealVec3& x1, const RealVec3& x2, const RealVec3& x3,
                        const RealVec3& x4, const RealVec3& s1, const RealVec3& s2, const RealVec3& s3,
                        const RealVec3& s4, float& tau, float& sigma);

// ---- Euler angles and orientation matrices ------------------------------------
// unit code: degrees when its first character is "D" or "d", else radians.

RealMat3 Rotation_Matrix_X(float angle, std::optional<std::string_view> code = std::nullopt);
RealMat3 Rotation_Matrix_Y(float angle, std::optional<std::string_view> code = std::nullopt);
RealMat3 Rotation_Matrix_Z(float angle, std::optional<std::string_view> code = std::nullopt);
// Rz(phi) Ry(theta) Rz(chi); its third column has polar angle theta and azimuth phi.
RealMat3 Matrix_PhiTheChi(float phi, float theta, float chi, std::optional<std::string_view> code = std::nullopt);

// phi, theta, chi of an orthogonal matrix (the inverse of Matrix_PhiTheChi;
// for theta = 0 or pi the sign of the z rotation is lost and chi lies in
// [0, pi]). A matrix with sum |M^T M - I| > 5.0E-5 gives " Error in
// Get_PhiTheChi ... the input matrix is not orthogonal! " and leaves the
// angles unchanged. Arguments of the arc cosines are clamped to [-1, 1], so a
// matrix that passes the test never gives NaN.
void Get_PhiTheChi(const RealMat3& M, float& phi, float& theta, float& chi,
                   std::optional<std::string_view> code = std::nullopt);
// omega, chi, phi with M = Omega Chi Phi (diffractometer convention, chi in
// [0, pi]); the same test with " Error in Get_OmegaChiPhi ... the input matrix
// is not orthogonal! ".
void Get_OmegaChiPhi(const RealMat3& M, float& omega, float& chi, float& phi,
                     std::optional<std::string_view> code = std::nullopt);
// The frame of three points (z from x0 to x1, y normal to the plane of the
// three, x = y x z) with coordinates made Cartesian by T, and its
// phi, theta, chi. Coincident or collinear points give the error
// "Get_Frame_Euler_Angles: the three points are coincident or collinear" and
// leave every output unchanged.
void Get_Frame_Euler_Angles(const RealVec3& x1, const RealVec3& x2, const RealVec3& x0, const RealMat3& T,
                            float& phi, float& theta, float& chi, RealMat3* frame = nullptr,
                            std::optional<std::string_view> code = std::nullopt);
// Angle (degrees, [0, 180]) and an unnormalised axis of a rotation matrix:
// -2 sin(angle) n for the right-handed rotation about the unit axis n (zero
// for the identity); for a half-turn sqrt(2) n with n(1) >= 0. The cosine is
// clamped to [-1, 1].
void Axis_Angle_Of_Rotation(const RealMat3& M, RealVec3& axis, float& angle);
// X(a1) (Y(a2) Z(a3)) of three angles in degrees, the elementary rotations
// of Rotation_Matrix_X/Y/Z: v turns about z, then y, then x (fixed axes).
RealMat3 Rotation_Matrix_XYZ(const RealVec3& angles);

// The rotation R that turns the direction of u into that of v (Cartesian):
// the identity for parallel vectors (and for a vanishing v), minus the
// identity for antiparallel ones (axis and angle then 0); otherwise the
// right-handed rotation about u x v by the angle between them (degrees).
void Rotation_Between_Vectors(const RealVec3& u, const RealVec3& v, RealMat3& R, RealVec3* axis = nullptr,
                              float* angle = nullptr);

// ---- Coordination table and the restraints template (geometry_coordination.cpp,
// geometry_restraints.cpp) -------------------------------------------------------

// The neighbours of every atom of the last atom list searched. Column i of
// the two-index arrays is atom i; entries 1..Neighbour_Count(i) are its
// neighbours in the order found. A neighbour's position is op(x_k) +
// Neighbour_Shift(:, n, i), k = Neighbour_Atom(n, i), op its operator.
struct COORDINATION_TABLE_TYPE {
  int32_t Atoms_Count = 0;
  int32_t Max_Neighbours = 0;
  rt::Array<int32_t, 1> Neighbour_Count;     // (Atoms_Count)
  rt::Array<int32_t, 2> Neighbour_Atom;      // (Max_Neighbours, Atoms_Count)
  rt::Array<int32_t, 2> Neighbour_Op;        // operator number; 0 when the search keeps none
  rt::Array<float, 2> Neighbour_Dist;        // angstrom
  rt::Array<float, 2> Neighbour_Sigma;       // of the distance; 0 when the search keeps none
  rt::Array<float, 3> Neighbour_Shift;       // (3, Max_Neighbours, Atoms_Count)
};
inline COORDINATION_TABLE_TYPE Coordination_Table;

// Reallocates the table for n atoms: Max_Neighbours = max(n m,
// int((dmax/0.4)^3)) (m the general multiplicity), every entry 0. When the
// table cannot be had (beyond the 32-bit neighbour count or the memory;
// 1000 atoms of a group of 192 operators ask for about 5 GB) or dmax is not
// finite: Geom_Error_State " => Not enough memory for the coordination table
// of ..." with the sizes, the table empty and max_neighbours 0.
void Allocate_Coordination_Table(int32_t n, int32_t m, float dmax, int32_t& max_neighbours);
void Deallocate_Coordination_Table();

// Neighbours of every atom within dmax under operators 1..NumOps (2 NumOps
// for a group centrosymmetric at the origin) and the centring vectors; fills
// Neighbour_Count, _Atom, _Dist and _Shift (the translation plus the centring
// vector) of Coordination_Table, reallocated here. With a unit (>= 1): the
// operators combined with the inversion, the distances and, for dangl >
// 0.001, the angles between neighbours within dangl. Clears the error state;
// more than Max_Neighbours neighbours: " => Too many distances around atom: "
// and the 5-character label, that atom and later ones with count 0.
void Calc_Distances_Angles(float dmax, float dangl, const CELL_TYPE& cell, const SPACE_GROUP_TYPE& group,
                           const ATOM_LIST_TYPE& atoms, std::optional<int32_t> unit = std::nullopt);
// The distance listing of the same search (margin 1 in place of 2.5) on
// unit; nothing stored. Clears the error state; the neighbours around one
// atom are bounded as the table's Max_Neighbours would be: past them " =>
// Too many distances around atom: " and the 5-character label, the listing
// ending there; a limit whose bound cannot be counted (or is not finite)
// lists nothing and sets the error.
void Write_Distances_Symmetry(int32_t unit, float dmax, const CELL_TYPE& cell, const SPACE_GROUP_TYPE& group,
                              const ATOM_LIST_TYPE& atoms);
// Neighbours of every atom of a unit cell (no operators, the group's
// centring vectors) into the record's neighbour fields, with the distinct
// species-pair distances; with a unit (>= 1) the distances and the
// "Neighbouring matrix". Clears the error state; more neighbours than
// 3 nint(0.74048 (dmax/1.1)^3), or the record's room, around one atom:
// "Too many connected atoms! in sub. P1_dist".
void P1_dist(float dmax, const CELL_TYPE& cell, const SPACE_GROUP_TYPE& group, ATOMS_CELL_TYPE& atoms_cell,
             std::optional<int32_t> unit = std::nullopt);
// Silent searches into a table the caller allocated for the list: every
// operator 1..Multip, no centring loop, margins trunc(dmax / L) + 1; they
// write Neighbour_Count, _Atom, _Op, _Dist and _Shift, never _Sigma. Fill
// rewrites every row; Update rewrites the row of the moved atom L and those
// of its neighbours before and after the move. A row that reaches
// Max_Neighbours stops there with " => Too many distances around atom: ";
// a table without a column for every atom is refused with a message.
// max_coor is the caller's maximum coordination (the table's room counts).
void Fill_Coordination_Table(int32_t max_coor, float dmax, const CELL_TYPE& cell, const SPACE_GROUP_TYPE& group,
                             const ATOM_LIST_TYPE& atoms);
void Update_Coordination_Table(int32_t L, int32_t max_coor, float dmax, const CELL_TYPE& cell,
                               const SPACE_GROUP_TYPE& group, const ATOM_LIST_TYPE& atoms);

// The structure of old (every atom with all its positions in the old cell)
// in the new cell Mat, origin (old fractional coordinates) under group, the
// structure's group in the new setting: one atom per orbit, the first orbit
// of an old atom labelled with its label's stem (before its first "_"), the
// further ones with a letter a..z added (repeating after z), with the
// multiplicity of Point_Orbit and the occupancy multiplicity / Multip.
// convention "IT" or "it": the columns of Mat are the new axes; otherwise
// its rows. With debug given (whatever its value) every position is written
// to "similar_debug.lis". Failures set Geom_Error_State and leave result
// empty: a singular matrix ("Inversion Matrix Failed on: Change_Setting_SG"),
// no positions (" Error allocating PL for " nmax " values"), working lists
// or the result that cannot be had, a debug listing that cannot be created.
void Change_Setting_SG(const SPACE_GROUP_TYPE& group, const ATOM_EQUIV_LIST_TYPE& old_atoms, const RealMat3& Mat,
                       const RealVec3& origin, ATOM_LIST_TYPE& result,
                       std::optional<std::string_view> convention = std::nullopt,
                       std::optional<bool> debug = std::nullopt);

// The first 6 characters of a label with one blank in front (two for a
// one-character label); an empty or six-character text keeps its place.
std::string Short_Label(std::string_view label);

// Neighbours of every atom within dist_limit under every operator of the
// group (Multiplicity, centrings included), distances with their standard
// deviations; fills Coordination_Table. Angles are formed from neighbours
// within angle_dist_limit (none when it is 0.001 or less). Optional:
// listing_unit (>= 1) for the distances and angles; restraints_unit, on
// which the restraints template is opened on restraints_file
// ("ZORL_Restraints.tpcr" when absent), written and closed; cif_unit, an
// open unit that receives the geometry CIF items. restraint_dist_limit
// (dist_limit when absent) and restraint_min_angle (45 when absent) bound
// the restraints offered. More neighbours than Max_Neighbours around one
// atom: Geom_Error_State " => Too many distances around atom: " + its
// short label, and the run stops.
void Write_Restraints_Template(float dist_limit, float angle_dist_limit, const CELL_TYPE& cell,
                               const SPACE_GROUP_TYPE& group, const ATOM_LIST_TYPE& atoms,
                               std::optional<int32_t> listing_unit = std::nullopt,
                               std::optional<int32_t> restraints_unit = std::nullopt,
                               std::optional<int32_t> cif_unit = std::nullopt,
                               std::optional<std::string_view> restraints_file = std::nullopt,
                               std::optional<float> restraint_dist_limit = std::nullopt,
                               std::optional<float> restraint_min_angle = std::nullopt);

}  // namespace zorl
