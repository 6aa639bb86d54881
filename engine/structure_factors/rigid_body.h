// Module RIGID_BODY: phases whose atoms are grouped into rigid bodies (Jbt 4).
// The group data rebuilt once per phase and cycle from the atom values
// (RIGID_GROUP_ARRAYS), the molecules built from Z-matrices (SIMPLE_MOLECULE),
// the derivative helpers of the group parameters, and the structure factor
// of such a phase with and without derivatives.
//
// Angles inside the group data are radians. Atom values of a rigid-body phase
// (slots 1 to 16, "P1".."P16"): x y z Biso occ, P6 the group option on the
// first atom of a group, theta phi (7, 8), the internal coordinates (9-11,
// by KIND: spherical, Cartesian or cylindrical), the origin (12-14), chi (15)
// and the satellite reference atoms (16). The mass table lives in
// rigid_body_groups.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "crystlib/geometry/zorl_geometry_3d.h"
#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "engine/run/store_registry.h"
#include "runtime/array.h"

namespace brovenix {

constexpr int32_t Max_Rigid_Groups = 90;
// The TLS block of a phase's first TLS group (21 slots each): the first of
// the further parameters the control file names (slot 97 + 1); slot 97 is the
// phase's own sine shift.
constexpr int32_t First_TLS_Slot = 98;

struct RIGID_GROUP_ARRAYS_Type {
  // Per group (numbered over all phases).
  rt::FixedArray<std::string, rt::Dim<1, Max_Rigid_Groups>> Prefix;  // 2 characters
  rt::FArray<int32_t, Max_Rigid_Groups> Option{};
  rt::FArray<int32_t, Max_Rigid_Groups> Second{};  // centre-of-mass flag, or reference group (option 2)
  rt::FArray<float, Max_Rigid_Groups> Theta{}, Phi{}, Chi{};
  rt::FArray<float, 3, Max_Rigid_Groups> Origin{};
  rt::FixedArray<zorl::RealMat3, rt::Dim<1, Max_Rigid_Groups>> R, Rz_Chi, M, DM_Theta, DM_Phi, DM_Chi;
  rt::FArray<float, 6, Max_Rigid_Groups> T{}, L{};  // 11 22 33 12 13 23
  rt::FArray<float, 9, Max_Rigid_Groups> S{};       // 11 22 33 12 13 23 21 31 32
  rt::FArray<int32_t, Max_Rigid_Groups> TLS_Flag{};
  rt::FArray<int32_t, Max_Rigid_Groups> TLS_First_Slot{};  // first phase slot of the group's TLS block
  rt::FArray<int32_t, Max_Rigid_Groups> Ref_Group{}, Ref_Atom1{}, Ref_Atom2{};
  rt::FArray<float, 3, Max_Rigid_Groups> Ref_Pos1{}, Ref_Pos2{};
  rt::FArray<float, Max_Rigid_Groups> Mass{};
  rt::FArray<float, 3, Max_Rigid_Groups> Centre_Of_Mass{};  // Cartesian, relative to the origin
  // Per phase.
  rt::FixedArray<int32_t, Phase_Dim> Last_Group;  // cumulative
  rt::FixedArray<int32_t, Phase_Dim> N_Molecules;
  rt::FixedArray<int32_t, Phase_Dim> Set_Up_Done;
  // Per atom (global atom number).
  rt::FixedArray<int32_t, Atom_Dim> Label_Number;
  rt::FixedArray<std::string, Atom_Dim> Label_Prefix;
  rt::FixedArray<int32_t, Atom_Dim> Atom_Group;  // the group of the atom, 0 for a free atom
  rt::FixedArray<float, rt::Dim<1, 3>, Atom_Dim> Spherical;  // r, theta, phi
  rt::FixedArray<float, rt::Dim<1, 3>, Atom_Dim> Offset;     // Cartesian offset from the group origin
  rt::FixedArray<float, rt::Dim<1, 3>, Atom_Dim> Cartesian;  // free atoms: their Cartesian position
  // Molecule list: first atom and atom count of every option-4 group, over all phases.
  std::vector<std::array<int32_t, 2>> Molecule_List;
  // Refined internal coordinates of molecule atoms (P9 distance, P10 bond
  // angle, P11 torsion): the atom, the slot, and the rotated Cartesian move
  // of every atom of its molecule (from the molecule's first atom on) per
  // unit of the coordinate (angstrom or radian), set with the molecule.
  struct Z_Move {
    int32_t atom = 0, slot = 0, first = 0;
    std::vector<std::array<float, 3>> move;
  };
  std::vector<Z_Move> Z_Moves;
  // Module scalars.
  int32_t Remembered_Cycle = -1;
  bool Banner_Written = false;
  bool Orientation_File_Written = false;  // "<code><phase>.ort", once per run

  void reset() { *this = RIGID_GROUP_ARRAYS_Type{}; }
};
inline RIGID_GROUP_ARRAYS_Type& RIGID_GROUP_ARRAYS = *new RIGID_GROUP_ARRAYS_Type();

// A molecule of a rigid-body phase (a group of option 4) with its Z-matrix,
// Cartesian or fractional coordinates; angles in degrees.
struct SIMPLE_MOLECULE {
  std::string Name = std::string(80, ' ');
  int32_t Natoms = 0;
  bool In_Crystal = false, Is_Connect = false;  // placed in a crystal; connectivity known
  std::string Coor_Type = " ";      // C, F, S or Z
  std::string Therm_Type = "   ";   // "ISO" or T, L, S in positions 1 to 3
  zorl::RealVec3 Xcentre{};
  zorl::RealVec3 Orient{};  // phi, theta, chi
  std::array<float, 6> T_TLS{}, L_TLS{};
  zorl::RealMat3 S_TLS{};
  zorl::RealMat3 Euler{};
  std::vector<std::string> AtName, AtSymb;
  std::vector<std::array<float, 3>> I_Coor;
  std::vector<float> Biso, Occ;
  std::vector<std::array<int32_t, 3>> Conn;
};

inline std::vector<SIMPLE_MOLECULE> RIGID_MOLECULES(Max_Rigid_Groups);

void INIT_SIMPLE_MOLECULE(SIMPLE_MOLECULE& m, int32_t natoms);
void ALLOCATE_SIMPLE_MOLECULE(SIMPLE_MOLECULE& m, int32_t natoms);

// The error state of the molecule conversions: set by Connectivity and
// Cartesian_to_Zmatrix, never cleared by them.
struct RIGID_BODY_ERROR_Type {
  bool Err_Rigid = false;
  std::string Err_Rigid_Mess = std::string(132, ' ');
  void reset() { *this = RIGID_BODY_ERROR_Type{}; }
};
inline RIGID_BODY_ERROR_Type RIGID_BODY_ERROR;

// Connectivity N1, N2, N3 of every atom of a Cartesian molecule from the
// bonds within [dmin, dmax] (default 0.6 and 3.0 angstrom; H-H never bonded).
void Connectivity(SIMPLE_MOLECULE& m, float dmin = 0.6f, float dmax = 3.0f);
// A Cartesian molecule (at least three atoms) rewritten as a Z-matrix, its
// frame, orientation and centre moved so the crystal positions stay; left
// unchanged on failure.
void Cartesian_to_Zmatrix(SIMPLE_MOLECULE& m, const zorl::CELL_TYPE& cell, float dmin = 0.6f, float dmax = 3.0f);
// A Z-matrix molecule rewritten in Cartesian coordinates (atom 1 at the
// origin, atom 2 on x, atom 3 in the xy plane), placed in double precision by
// the library's Z-matrix placement (zorl::Place_Zmatrix), whose derivatives
// give the molecule's moves; an atom with a reference 0 or outside 1..i-1
// keeps its values, one off the line of collinear references stands in a
// fixed frame.
void Simple_Zmatrix_to_Cartesian(SIMPLE_MOLECULE& m);
// Cartesian coordinates to fractional ones: centre + N E x.
void Simple_Cartesian_to_Fractional(SIMPLE_MOLECULE& m, const zorl::CELL_TYPE& cell);
// One atom placed from (distance, bond angle, torsion) in degrees on the
// positions of its reference atoms N1, N2, N3, and the reverse.
void Zmatrix_Atom_to_Cartesian(const zorl::RealVec3& dat, zorl::RealVec3& pos, const zorl::RealVec3& p1,
                               const zorl::RealVec3& p2, const zorl::RealVec3& p3);
void Cartesian_Atom_to_Zmatrix(zorl::RealVec3& dat, const zorl::RealVec3& pos, const zorl::RealVec3& p1,
                               const zorl::RealVec3& p2, const zorl::RealVec3& p3);

// Prefix (2 characters) and number of a 6-character atom label: cut at its
// first decimal digit; no digit gives number 0.
void SPLIT_GROUP_LABEL(std::string_view label, std::string& prefix, int32_t& number);

// Mass of an element symbol (upper-cased in place); error 1 when unknown.
void GET_ATOMIC_MASS(std::string& symbol, float& mass, int32_t& error);

// Angles of group atoms that the control file gives in degrees (DEG 1 or
// more) turned into the radians the run refines (once: the phase's
// Rigid_Angles_In_Radians is set; the control-file writer turns them back and
// clears it).
void RIGID_ANGLES_TO_RADIANS(int32_t phase, int32_t natoms, int32_t offset);

// Group set-up of a phase (full, with TLS values of the pattern and reports),
// and the reduced one of the annealing search.
void SET_RIGID_GROUPS(int32_t pattern, int32_t phase, int32_t natoms, int32_t offset);
void SET_RIGID_GROUPS_SA(int32_t phase, int32_t natoms, int32_t offset);
// Molecules of a phase: Z-matrix to Cartesian, rotated and placed in the cell.
void SET_MOLECULES(int32_t phase);

// Listings: a molecule (to unit 6, the console, unless another is named);
// the eigen analysis of a group's T (x100) and L (degrees squared) tensors to
// unit1, and to unit2 too when a equals b; the reports of the groups of a
// phase that have a negative option.
void WRITE_SIMPLE_MOLECULE(const SIMPLE_MOLECULE& m, int32_t unit = 6);
void WRITE_TL_EIGEN(const std::string& prefix, const std::array<float, 6>& t, const std::array<float, 6>& l, int32_t group,
                    int32_t unit1, int32_t unit2, int32_t a, int32_t b);
void WRITE_RIGID_GROUP_REPORTS(int32_t phase, int32_t natoms, int32_t offset);

// Derivatives of an atom's Cartesian offset (rows: parameters, columns: the
// offset's components) for theta, phi, chi, r, ta, pa.
using Offset_Derivs = std::array<std::array<float, 3>, 6>;
void RIGID_OFFSET_DERIVATIVES(float theta, float phi, float chi, float r, float ta, float pa, Offset_Derivs& d);
// The same for theta, phi, chi and the atom's internal coordinates in its KIND.
void RIGID_OFFSET_DERIVATIVES_KIND(int32_t group, int32_t atom, Offset_Derivs& d);
// The 21 derivatives of the TLS exponent for reflection h, matrix B (upper
// triangle used) and position (x, y, z).
void TLS_DW_DERIVATIVES(const std::array<float, 3>& h, const zorl::RealMat3& b, float x, float y, float z,
                        std::array<float, 21>& e);

// Structure factor of reflection r of a rigid-body phase k in pattern j (the
// argument list of NUC_SF); no_deriv: f'' = 0 and no derivative is formed.
void RIGID_BODY_STRFAC(int32_t j, int32_t r, int32_t k, int32_t nops, int32_t nat, int32_t a0, int32_t cen,
                       const std::array<float, 3>& h, float s2, float& intensity, bool no_deriv = false);
// The arguments a pattern's reflection routine passes to the structure
// factor of a reflection of a rigid-body phase.
struct Rigid_Reflection_Arguments {
  int32_t phase = 0, nops = 0, nat = 0, a0 = 0, cen = 0;
  std::array<float, 3> h{};
  float s2 = 0.0f;
};
// Those of reflection r of pattern j; false when r is not a reflection of a
// rigid-body phase taking part in the pattern.
using Rigid_Arguments_Fn = bool (*)(int32_t r, int32_t j, Rigid_Reflection_Arguments& a);

// While it lives, and the calling thread's teams have more than one thread,
// the structure factors of the rigid-body phases of pattern j are
// computed ahead on the team: the first call of a phase that finds none
// computed (on serial code, never inside a team) computes its reflection as
// ever, then those of the phase's reflections after it (up to `reflections`)
// with the arguments `arguments` gives, each whole on one thread on storage of
// its own; each later call with the same arguments takes its reflection's
// values, stores and derivatives as it would have made them (the same sums in
// the same order, from the zeros DERIV holds at the call: a call that finds
// DERIV not cleared computes its own). The phases' values must not change
// while it lives (a pattern's point loop). Phases with scattering objects,
// or with an atom whose KIND has no Jacobian of its own, are computed call
// by call. work(): the reflections' work, about a hundred units an atom and
// operator.
class Rigid_Body_Reflections_Ahead {
 public:
  Rigid_Body_Reflections_Ahead(int32_t j, int32_t reflections, Rigid_Arguments_Fn arguments);
  ~Rigid_Body_Reflections_Ahead();
  Rigid_Body_Reflections_Ahead(const Rigid_Body_Reflections_Ahead&) = delete;
  Rigid_Body_Reflections_Ahead& operator=(const Rigid_Body_Reflections_Ahead&) = delete;
  double work() const { return work_; }

 private:
  bool held_ = false;
  double work_ = 0.0;
};
// The first reflection from `from` to `to` of pattern j whose structure
// factor would start the reflections ahead (0: none): the loop that computes
// reflections inside a team computes that one before the team starts.
int32_t Rigid_Body_Ahead_Start(int32_t j, int32_t from, int32_t to);
// The reflections taken from those computed ahead since the program started.
int64_t Rigid_Body_Reflections_Taken();

// Without derivatives, for the annealing cost and the intensity simulation.
void RIGID_BODY_STRFAC_SA(int32_t j, int32_t r, int32_t k, int32_t nops, int32_t nat, int32_t a0, int32_t cen,
                          const std::array<float, 3>& h, float s2, float& intensity);

}  // namespace brovenix
