// ZORL_CRYSTAL_METRICS: the crystal-metrics module of the crystallographic
// library: the cell record CELL_TYPE (cell parameters, reciprocal cell,
// metric tensors, Cartesian and Busing-Levy matrices, volumes), Cartesian
// components and lattice directions, displacement-parameter conversions,
// Niggli reduction, two-fold axes, cell transformations, derivatives of the
// Cartesian matrix, the metric report, the unformatted cell record and the
// conventional cell from two-fold axes.
//
// Reals are single precision (4-byte IEEE) as the system stores them: the
// unformatted cell record holds 4-byte reals. Lengths in angstrom, angles in
// degrees; vectors and matrices are the 1-based column-major fixed arrays of
// ZORL_GEOMETRY_3D (m(i, j) is row i, column j). Anisotropic displacement
// tensors are six reals in the order 11, 22, 33, 12, 13, 23.
//
// Not re-entrant: the module's error state is shared; call from one thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "crystlib/geometry/zorl_geometry_3d.h"
#include "crystlib/math/zorl_math_general.h"
#include "runtime/array.h"

namespace zorl {

using RealVec6 = rt::FArray<float, 6>;
using RealMat36 = rt::FArray<float, 3, 6>;
using RealDeriv336 = rt::FArray<float, 3, 3, 6>;

// ---- Module error state ------------------------------------------------------
// Metrics_Error_State.error is the module's Metrics_Error flag,
// Metrics_Error_State.message its 150-character Metrics_Error_Message.
using Metrics_Error_State_Type = Math_Error_State_Type;
inline Metrics_Error_State_Type Metrics_Error_State;

// Flag false, message all blanks.
void Init_Metrics_Error();

// The module's message for parameters that cannot form a cell.
inline constexpr std::string_view Bad_Cell_Message = " Bad cell parameters ";

// ---- The cell record ---------------------------------------------------------

// One unit cell. A plain value: copying the record copies the cell. Build it
// with Cell_Metrics_Setup; a record whose lengths or angles are changed by
// hand must be set up again.
struct CELL_TYPE {
  RealVec3 Lengths{};        // a, b, c
  RealVec3 Angles{};         // alpha, beta, gamma; an angle in [0, 1.0E-5) is stored as 90
  IntVec3 Length_Flags{};    // refinement flags of the lengths (only cleared here)
  IntVec3 Angle_Flags{};     // refinement flags of the angles (only cleared here)
  RealVec3 Length_Sigmas{};  // standard uncertainties of a, b, c
  RealVec3 Angle_Sigmas{};   // standard uncertainties of the angles, degrees
  RealVec3 Recip_Lengths{};  // a*, b*, c* (1/angstrom)
  RealVec3 Recip_Angles{};   // alpha*, beta*, gamma*
  RealMat3 GD{};             // direct metric tensor, GD(i,j) = a_i . a_j
  RealMat3 GR{};             // reciprocal metric tensor
  RealMat3 Cr_Orth_cel{};    // column j: Cartesian components of basis vector j
  RealMat3 Orth_Cr_cel{};    // inverse of Cr_Orth_cel
  RealMat3 BL_M{};           // Busing-Levy B: Hc = BL_M H (x along a*, z along c)
  RealMat3 BL_Minv{};        // inverse of BL_M
  float Volume = 0.0f;
  float Volume_Sigma = 0.0f;
  float Recip_Volume = 0.0f;
  std::string CarType = "  ";  // 2 characters: the Cartesian frame code
};

// ---- Cell set-up and metric helpers ----------------------------------------

// Fills every field of cell from lengths and angles. CarType, when given, names
// the Cartesian frame ("CA" default, "AC", "BC", "BA", "CB"; see
// Get_Cryst_Orthog_Matrix); the sigmas are used only when both are given,
// otherwise sigmas and flags are zeroed. Clears the error state first.
// Lengths <= 0, an angle outside (0, 180) (a negative angle is not taken for
// 90), a non-positive metric determinant (angles that cannot form a cell) or
// non-finite values give " Bad cell parameters " before any division, and so
// do derived quantities that are not finite (lengths near 1e13 and beyond):
// the record then holds the lengths and stored angles (0 for a non-finite
// value), the sigmas and the frame code, and every derived field is zero, so
// the record never holds a NaN. A singular crystal-to-Cartesian or Busing-Levy
// matrix gives the same message and the same zeroed record.
void Cell_Metrics_Setup(const RealVec3& lengths, const RealVec3& angles, CELL_TYPE& cell,
                        std::optional<std::string_view> CarType = std::nullopt,
                        std::optional<RealVec3> length_sigmas = std::nullopt,
                        std::optional<RealVec3> angle_sigmas = std::nullopt);

// Crystal-to-Cartesian matrix of bare parameters in the frame named by CarType
// (upper-cased, left-adjusted, cut to two characters; one letter C -> CA,
// A -> AC, B -> BC, any other -> CA; an invalid pair sets the error
// "Invalid CarType in call to Get_Cryst_Orthog_Matrix. Reset to default" and
// gives the CA matrix). Does not clear the error state.
void Get_Cryst_Orthog_Matrix(const RealVec3& lengths, const RealVec3& angles, RealMat3& matrix,
                             std::optional<std::string_view> CarType = std::nullopt);

// Standard uncertainty of the volume from the record's fields (not stored).
float Get_Volume_Sigma(const CELL_TYPE& cell);

// Direct metric tensor of bare parameters.
RealMat3 Metric_Tensor_Of_Cell(const RealVec3& lengths, const RealVec3& angles);
// a b c sqrt(D): the root of D itself, so angles that cannot form a cell give NaN.
float Volume_Of_Cell(const RealVec3& lengths, const RealVec3& angles);
// cellpar = (a, b, c, alpha, beta, gamma) of the metric G; volume (when
// given) = sqrt(|det G|).
void Cell_From_Metric(const RealMat3& G, RealVec6& cellpar, float* volume = nullptr);
// The reciprocal cell of bare parameters (volume from |D|).
void Reciprocal_Cell_Parameters(const RealVec3& lengths, const RealVec3& angles, RealVec3& recip_lengths,
                                RealVec3& recip_angles, float& volume, float& recip_volume);
// Volume (root of D itself) and its standard uncertainty.
void Volume_And_Sigma(const RealVec3& lengths, const RealVec3& angles, const RealVec3& length_sigmas,
                      const RealVec3& angle_sigmas, float& volume, float& volume_sigma);

// ---- Cartesian components and lattice directions ----------------------------

// mode "D"/"d": direct components -> Cr_Orth_cel v; "R"/"r": reciprocal
// components -> Cr_Orth_cel (GR v); "BL"/"bl": reciprocal components ->
// BL_M v; "BLD"/"bld": direct components -> BL_M (GD v). Trailing blanks are
// ignored. Any other mode gives (0, 0, 0).
RealVec3 Cartesian_Vector(std::string_view mode, const RealVec3& v, const CELL_TYPE& cell);
// The same divided by its length; a vector of length 0 is returned unchanged.
RealVec3 Cartesian_Vector_Cell(std::string_view mode, const RealVec3& v, const CELL_TYPE& cell);
// Lattice direction (direct when the upper-cased mode contains "D", else
// reciprocal) with indices up to nmax closest to the Cartesian unit vector u;
// angle in degrees, 0 to 90 (180 and indices 0 when nmax < 0).
void Nearest_Lattice_Direction(const RealVec3& u, const CELL_TYPE& cell, std::string_view mode, int32_t nmax,
                               RealVec3& indices, float& angle);

// A Cartesian frame (three unit vectors, the columns of Frame_Axes) compared
// with a lattice.
struct FRAME_AXES_TYPE {
  RealMat3 Frame_Axes{};           // column k: Cartesian unit vector F_k
  RealMat3 Frame_Cart_Angles{};    // (r, k): angle of axis k with Cartesian axis r
  RealMat3 Frame_Direct_Angles{};  // (i, k): angle of direct axis i with F_k
  RealMat3 Frame_Recip_Angles{};   // (i, k): angle of reciprocal axis i with F_k
  rt::FArray<float, 6, 3> Frame_Nearest{};  // rows 1-3 reciprocal, 4-6 direct nearest directions
  RealVec6 Frame_Nearest_Dev{};            // their angles with F_k
};
void Frame_Axes_Against_Lattice(FRAME_AXES_TYPE& frame, const CELL_TYPE& cell, int32_t nmax);

// ---- Displacement parameters, rotations and strain --------------------------

RealVec6 B_To_Beta(const RealVec6& B, const CELL_TYPE& cell);
RealVec6 Beta_To_B(const RealVec6& beta, const CELL_TYPE& cell);
RealVec6 U_From_B(const RealVec6& B);
RealVec6 B_From_U(const RealVec6& U);
RealVec6 U_From_Beta(const RealVec6& beta, const CELL_TYPE& cell);
RealVec6 Beta_From_U(const RealVec6& U, const CELL_TYPE& cell);
RealVec6 Beta_From_Biso(float B, const CELL_TYPE& cell);
float U_Equivalent(const CELL_TYPE& cell, const RealVec6& U);
// Rotation by +angle (degrees) about axis: Cartesian, or direct-lattice
// components when cell is given. A null axis rotates about z.
RealMat3 Rotation_Matrix_Axis_Angle(const RealVec3& axis, float angle, const CELL_TYPE* cell = nullptr);
// Strain between the frames M1 and M2 (kinds 1-4); other kinds 0.1 I.
RealMat3 Strain_From_Frames(int32_t kind, const RealMat3& M1, const RealMat3& M2);
// (B A)^T (B A).
RealMat3 Metric_Of_Product(const RealMat3& A, const RealMat3& B);
// M2 M1^-1; the identity when M1 is singular.
RealMat3 Relative_Frame_Matrix(const RealMat3& M1, const RealMat3& M2);
void Order_Columns_By_Dominance(IntVec3& labels, RealMat3& M);

// ---- Niggli reduction, two-fold axes and cell transformations ---------------

using NiggliMat = rt::FArray<float, 2, 3>;  // row 1 (A, B, C), row 2 (D, E, F)
using NiggliPoint = rt::FArray<float, 5>;

// Two-fold axes of a lattice, shortest first.
struct DIAD_AXES_TYPE {
  int32_t Num_Axes = 0;
  float Angle_Tol = 3.0f;
  rt::FArray<float, 3, 12> Cart_Axes{};
  rt::FArray<int32_t, 3, 12> Direct_Axes{};
  rt::FArray<int32_t, 3, 12> Recip_Axes{};
  rt::FArray<int32_t, 12> Axis_Dots{};
  rt::FArray<float, 12> Axis_Obliquity{};
  rt::FArray<float, 12> Axis_Lengths{};
  RealMat3 Orth_Matrix{};
};

// Krivy-Gruber reduction of N (in and out) with a tolerance; optional
// outputs: the Niggli point, the reduced cell, and (with the cell) the
// integer matrix of determinant 1 whose rows are the reduced axes in the
// given basis (the product of the reduction steps, so entries of any size).
// Niggli_Cell_Of_Parameters checks the parameters as Cell_Metrics_Setup
// does. A matrix that is not a metric
// (non-positive lengths or determinant, non-finite values) gives
// " Bad cell parameters " before the reduction; 100 passes without reduction
// give " The limit of iterations in Niggli_Cell_NiggliMat has been reached!".
void Niggli_Cell_NiggliMat(NiggliMat& N, NiggliPoint* point = nullptr, CELL_TYPE* cell = nullptr,
                           RealMat3* trans = nullptr);
void Niggli_Cell_Of_Parameters(RealVec6& cellpar, NiggliPoint* point = nullptr, CELL_TYPE* cell = nullptr,
                               RealMat3* trans = nullptr);
void Niggli_Cell_Of_Scalars(float& a, float& b, float& c, float& alpha, float& beta, float& gamma,
                            NiggliPoint* point = nullptr, CELL_TYPE* cell = nullptr, RealMat3* trans = nullptr);
void Niggli_Cell_Of_Cell(CELL_TYPE& cell, NiggliPoint* point = nullptr, CELL_TYPE* newcell = nullptr,
                         RealMat3* trans = nullptr);
void Niggli_Cell_Of_Vectors(const RealVec3& va, const RealVec3& vb, const RealVec3& vc,
                            NiggliPoint* point = nullptr, CELL_TYPE* cell = nullptr, RealMat3* trans = nullptr);

void Find_Two_Fold_Axes(const CELL_TYPE& cell, float tol, DIAD_AXES_TYPE& axes);
// New cell whose axes are the rows of M (new a_i = sum_j M(i,j) a_j).
void Transform_Cell_By_Rows(const CELL_TYPE& cell, const RealMat3& M, CELL_TYPE& newcell);
// As above; a kind beginning with "it" or "IT" takes the columns of M as the new axes.
void Transform_Cell(const CELL_TYPE& cell, const RealMat3& M, CELL_TYPE& newcell,
                    std::optional<std::string_view> kind = std::nullopt);
void Primitive_From_Centred_Cell(std::string_view letter, const CELL_TYPE& cell, CELL_TYPE& primitive,
                                 RealMat3& trans);
void Find_Cell_Transformation(const CELL_TYPE& cell, const RealVec6& target, RealMat3& trans, bool& found,
                              float tol = 0.3f);

// ---- Cell derivatives, metric report and unformatted cell record ------------

// deriv(i, j, k) = d Cr_Orth_cel(i, j) / d p_k, p = (a, b, c, alpha, beta,
// gamma), angles in radians; frames "CA" and "AC" only.
void Get_Deriv_Orth_Cell(const CELL_TYPE& cell, RealDeriv336& deriv,
                         std::optional<std::string_view> CarType = std::nullopt);
// The metric report, to the unit (console, unit 6, by default).
void Write_Cell_Metrics_Info(const CELL_TYPE& cell, int unit = 6);
// The cell as one unformatted record of 298 bytes: 74 little-endian 4-byte
// reals (Lengths, Angles, Length_Sigmas, Angle_Sigmas, Recip_Lengths,
// Recip_Angles, GD, GR, Cr_Orth_cel, Orth_Cr_cel, BL_M, BL_Minv column by
// column, Volume, Recip_Volume) and the 2 characters of CarType; flags and
// Volume_Sigma are not written. The unit is connected for unformatted stream
// access (the diagrams file's framing): no record markers.
void Write_Cell_Unformatted(const CELL_TYPE& cell, int unit);
// Reads the record written above from the current position of a stream unit.
// ok false at the end of the file or on a read error; the fields read before
// the failure keep their new values, the field cut short and the rest (and
// the fields not in the record) keep their old ones.
void Read_Cell_Unformatted(CELL_TYPE& cell, int unit, bool& ok);

// ---- Conventional cell from two-fold axes and crystal family ----------------

struct PLANE_BASIS_TYPE {
  int32_t Layer = 0;
  IntVec3 Axis{};
  IntVec3 Vector1{};
  IntVec3 Vector2{};
};

// The conventional cell of the lattice whose two-fold axes are given (1
// monoclinic, 3 orthorhombic or trigonal, 5 tetragonal, 7 hexagonal, 9
// cubic): T's rows are the new axes in the given basis. The message (and the
// optional two-letter lattice symbol) name the lattice; the message is
// assigned whole (the caller cuts it to its own length). length_tol defaults
// to 0.2 angstrom. A monoclinic lattice with fewer than two lattice vectors
// perpendicular to b, and a tetragonal set in which every axis lies in a
// 45-degree pair, fail with "Error in monoclinic cell" / "Error in
// tetragonal cell" and no cell.
void Conventional_Cell_From_Axes(const DIAD_AXES_TYPE& axes, CELL_TYPE& cell, IntMat3& T, std::string& message,
                                 bool& ok, std::string* lattice_symbol = nullptr,
                                 std::optional<float> length_tol = std::nullopt);
void Get_Plane_Basis_Vectors(float d, const IntVec3& h, const CELL_TYPE& cell, PLANE_BASIS_TYPE& result,
                             bool& ok, bool direct_space = false);
// Family name, letter and crystal system from the equalities (within 0.0001)
// among lengths and angles; the texts are assigned whole, empty on the error
// " Error obtaining Crystal Familiy". Clears the error state first.
void Crystal_Family_Of_Cell(const CELL_TYPE& cell, std::string& family, std::string& family_letter,
                            std::string& crystal_system);
void Symmetrize_By_Crystal_System(RealMat3& G, std::string_view crystal_system);

}  // namespace zorl
