// ZORL_SUPERSPACEGROUPS: superspace groups of dimension 3+d (records, reading
// from keyword lines, the database, operators), their listing, superspace
// reflections, satellite generation and systematic absences.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "crystlib/formats/zorl_io_formats.h"
#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/superspace/zorl_rational_groups.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"

namespace zorl {

// ---- Group records -----------------------------------------------------------

struct SUPERSPACEGROUP_TYPE : SPG_TYPE {
  bool Standard_Setting = true;
  std::string SSG_Symbol;           // 60
  std::string Bravais_Symbol;       // 60
  std::string SSG_Number_Text;      // 40
  std::string Parent_Group;         // 20
  std::string Transf_From_Parent;   // 80
  std::string Transf_To_Standard;   // 80
  std::string Centrosymmetry = "Acentric";  // 80
  int32_t d = 0;
  int32_t Parent_Number = 0;
  int32_t Bravais_Number = 0;
  rt::Array<float, 2> Kvec;  // 3 x d
};

// The operators also as real matrices, filled once at the end of building.
struct ESSGROUP_TYPE : SUPERSPACEGROUP_TYPE {
  rt::Array<float, 3> Real_Ops;  // D x D x Multiplicity
};

struct KVECT_INFO_TYPE {
  int32_t N_Kv = 0;
  rt::Array<float, 2> Kv;         // 3 x N_Kv
  rt::Array<float, 1> Sintl_Max;  // N_Kv
  rt::Array<int32_t, 1> Nharm;    // N_Kv
  int32_t N_Qc = 0;
  rt::Array<int32_t, 2> Q_Coeff;  // N_Kv x N_Qc
};

// Error flag and 180-character message of the module.
struct SSG_Error_State_Type {
  static constexpr int message_length = 180;
  bool error = false;
  std::string message;
  // The line of the given group lines (from 1) that the error stands on; 0
  // when the error belongs to no one line.
  int32_t line = 0;
  void reset() { *this = SSG_Error_State_Type{}; }
  void set(const std::string& text);
};
inline SSG_Error_State_Type SSG_Error_State;

void Init_Kvect_Info(int32_t d, int32_t nq, KVECT_INFO_TYPE& info);

// ---- The superspace-group database ---------------------------------------------

struct SSG_Database_Group {
  int32_t Class = 0;               // Bravais-class index
  int32_t NOps = 0;                // reduced set, without centring translations
  std::string Symbol;              // 60
  std::string Number_Label;        // 13
  int32_t Parent_Number = 0;
  std::vector<rt::Array<int32_t, 2>> Ops;  // D x D, element (D, D) the common denominator
};
struct SSG_Database_Class {
  int32_t Nmod = 0;                // number of modulation vectors d
  int32_t NCentring = 0;           // centring vectors, the zero vector counted first
  std::string Symbol;              // 50
  std::vector<rt::Array<int32_t, 1>> Centring;  // D elements, element D the common denominator
};
struct SSG_DATABASE_Type {
  bool Loaded = false;
  std::vector<SSG_Database_Group> Groups;   // 1-based through group(n)
  std::vector<SSG_Database_Class> Classes;  // 1-based through bravais_class(c)
  const SSG_Database_Group& group(int32_t n) const { return Groups.at(static_cast<size_t>(n - 1)); }
  const SSG_Database_Class& bravais_class(int32_t c) const { return Classes.at(static_cast<size_t>(c - 1)); }
  void reset() { *this = SSG_DATABASE_Type{}; }
};
inline SSG_DATABASE_Type SSG_DATABASE;

// Opens "ssg_datafile.txt" and "class+group_pos.txt" in the folder. No public
// copy of the database exists to install here, so a present pair of files is
// refused with a clear message; the database can be filled by a caller.
void Read_SSG_Database(const std::string& folder, int32_t number, bool& ok, std::string& message);

// ---- Builders -------------------------------------------------------------------

// Reads a phase's keyword lines. The ESSGROUP_TYPE overload also fills Real_Ops.
void Readn_set_SuperSpace_Group(const std::string& database_folder, const std::vector<std::string>& lines,
                                SUPERSPACEGROUP_TYPE& group, CELL_TYPE* cell = nullptr,
                                KVECT_INFO_TYPE* kinfo = nullptr, const std::string* letters = nullptr);
void Readn_set_SuperSpace_Group(const std::string& database_folder, const std::vector<std::string>& lines,
                                ESSGROUP_TYPE& group, CELL_TYPE* cell = nullptr,
                                KVECT_INFO_TYPE* kinfo = nullptr, const std::string* letters = nullptr);
void Set_SSG_From_Database(const std::string& database_folder, int32_t number, SUPERSPACEGROUP_TYPE& group,
                           const std::string* letters = nullptr);
void SSG_From_Space_Group(const SPACE_GROUP_TYPE& sg, SUPERSPACEGROUP_TYPE& group);
void SSG_From_Magnetic_Group(const MAGNETIC_SPACE_GROUP_TYPE& mg, SUPERSPACEGROUP_TYPE& group);
void Set_SSG_From_Operators(int32_t N_Op, const std::vector<SYMM_OPER_TYPE>& Ops, SUPERSPACEGROUP_TYPE& SSG,
                            const std::string* Letters = nullptr, rt::Array<int32_t, 2>* Table = nullptr);
// Real_Ops from Op.
void Fill_Real_Ops(ESSGROUP_TYPE& group);

// ---- Listing and related routines --------------------------------------------------

void Write_SuperSpaceGroup_Info(const SUPERSPACEGROUP_TYPE& group, int32_t unit = 6, bool full = false,
                                bool indexed = false, const KVECT_INFO_TYPE* kinfo = nullptr);
void SSG_Average_Space_Group(const SUPERSPACEGROUP_TYPE& group, SPACE_GROUP_TYPE& space_group);
// The magnetic group of the average structure: the generators' external
// parts with their time-inversion signs (empty when the group has no generators).
void SSG_Average_Magnetic_Group(const SUPERSPACEGROUP_TYPE& group, MAGNETIC_SPACE_GROUP_TYPE& magnetic_group);
// Operators whose external part leaves x unchanged (modulo a lattice translation of
// -1, 0 or 1 per axis); operators has room for the entries, translations 3 rows.
void SSG_SITE_STABILIZER(const RealVec3& x, const SUPERSPACEGROUP_TYPE& group, int32_t& count,
                         std::vector<int32_t>& operators, rt::Array<float, 2>& translations);
// The space group of the operators (matched by their texts) common to every
// group of the set; a discarded operator is reported on the console.
void Get_Common_Subgroup(const std::vector<SPACE_GROUP_TYPE>& groups, SPACE_GROUP_TYPE& common);
// Prints the little group of each of n propagation vectors (3 x n) of the
// parent group, then their common group.
void Write_Common_Little_Group(const SPACE_GROUP_TYPE& group, int32_t n, const rt::Array<float, 2>& vectors);
// ---- Symmetry constraints of a modulated magnetic atom ----------------------------

// Get_Symmetry_Constraints (constraints of values invariant under a matrix)
// lives with the magnetic moment constraints in crystlib/formats.
// A site stabilizer as SSG_SITE_STABILIZER gives it (identity first).
struct SSG_Stabilizer {
  int32_t count = 0;
  std::vector<int32_t> operators;
};
// The homogeneous moment (3 values) and its refinement codes; codes become
// sign x (10 x parameter + |multiplier|); counter grows by the free parameters.
void SSG_MOMENT_CONSTRAINTS(const RealVec3& x, std::vector<float>& moment, std::vector<float>& codes,
                            const SUPERSPACEGROUP_TYPE& group, int32_t& counter,
                            const SSG_Stabilizer* stabilizer = nullptr, const int32_t* unit = nullptr);
// The 6 N_Qc Fourier coefficients (cosine x y z, sine x y z per satellite order).
void SSG_FOURIER_CONSTRAINTS(const RealVec3& x, const KVECT_INFO_TYPE& kinfo, std::vector<float>& coefficients,
                             std::vector<float>& codes, const SUPERSPACEGROUP_TYPE& group, int32_t& counter,
                             const SSG_Stabilizer* stabilizer = nullptr, const int32_t* unit = nullptr);

void Write_SSG_Operator(const SYMM_OPER_TYPE& op, int32_t unit = 6);
void Symmetry_Probe_Sums(const SPG_TYPE& group, rt::Array<float, 2>& sums);

// A general-purpose item of the module: a kind letter ("r" by default), a
// three-character code (blank), a number and a value. Nothing in the system
// fills it yet; it is sized by Allocate_Item_List.
struct ITEM_TYPE {
  std::string Kind = "r";
  std::string Code = "   ";
  int32_t Number = 0;
  float Value = 0.0f;
};
struct ITEM_LIST_TYPE {
  int32_t N = 0;
  std::vector<ITEM_TYPE> Items;
};
// Sets the count to n and replaces the items by max(n, 0) default items.
void Allocate_Item_List(int32_t n, ITEM_LIST_TYPE& list);

// ---- Superspace reflections ------------------------------------------------------

struct SREFLECT_TYPE {
  rt::Array<int32_t, 1> H;  // h, k, l, m1 .. md
  int32_t Mult = 0;
  float S = 0.0f;
  int32_t Mag_Kind = 0;
  int32_t Harmonic = 0;
};
// Values the list generator only clears; kept for the record layouts.
struct SREFLECTION_TYPE : SREFLECT_TYPE {
  int32_t Extra[6] = {};
};
struct GREFLECTION_TYPE : SREFLECT_TYPE {
  int32_t Extra[8] = {};
  unsigned char Block[2][24] = {};
};
struct SREFLECT_LIST_TYPE {
  int32_t NRef = 0;
  std::vector<SREFLECT_TYPE> Ref;
};

struct SSG_ABSENCE {
  int32_t Lattice_Absent = 0;
  int32_t Nuclear_Absent = 0;
  int32_t Magnetic_Absent = 0;
  int32_t Mag_Kind = 0;
};

void Absent_SSG_Reflection(const std::vector<int32_t>& H, const SUPERSPACEGROUP_TYPE& SSG, bool Magnetic,
                           SSG_ABSENCE& Verdict);
bool MH_ABSENT_SSG(const std::vector<int32_t>& H, const SUPERSPACEGROUP_TYPE& SSG);

// Reflection tests on 3+d indices.
bool Same_Int_Vector(const std::vector<int32_t>& a, const std::vector<int32_t>& b);
bool SSG_Hkl_Equivalent(const std::vector<int32_t>& h, const std::vector<int32_t>& k, const SUPERSPACEGROUP_TYPE& group,
                        const bool* Friedel = nullptr);
bool SSG_Hkl_Absent_Centring(const std::vector<int32_t>& h, const std::vector<RATIONAL>& t, int32_t count);
bool SSG_Hkl_Absent(const std::vector<int32_t>& h, const SUPERSPACEGROUP_TYPE& group);
int32_t SSG_Hkl_Mult(const std::vector<int32_t>& h, const SUPERSPACEGROUP_TYPE& group, bool Friedel);

float Main_Reflection_S(const std::vector<int32_t>& H, const CELL_TYPE& Cell);
float Superspace_Reflection_S(const std::vector<int32_t>& H, const CELL_TYPE& Cell, int32_t N_Kv = 0,
                              const rt::Array<float, 2>* Kv = nullptr);
int32_t SSG_Hkl_Multiplicity(const std::vector<int32_t>& H, const SUPERSPACEGROUP_TYPE& SSG);

// Options of the generators: sorted / merge_equivalents act by being true
// (their presence); magnetic_only is the optional logical.
struct SSG_Generation_Options {
  bool sorted = false;
  bool merge_equivalents = false;
  const bool* magnetic_only = nullptr;
};
void Generate_Superspace_Reflections(const CELL_TYPE& Cell, float Smax, int32_t& NRef,
                                     std::vector<SREFLECT_TYPE>& Ref, bool Magnetic,
                                     const KVECT_INFO_TYPE* Kinfo = nullptr,
                                     const SUPERSPACEGROUP_TYPE* SSG = nullptr,
                                     SSG_Generation_Options options = {});
void Generate_Superspace_Reflection_List(const CELL_TYPE& Cell, float Smax, SREFLECT_LIST_TYPE& List,
                                         bool Magnetic, const KVECT_INFO_TYPE* Kinfo = nullptr,
                                         bool Sorted = false, const SUPERSPACEGROUP_TYPE* SSG = nullptr);

}  // namespace zorl
