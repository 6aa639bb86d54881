// ZORL_CRYSTALLOGRAPHIC_SYMMETRY: symmetry operators and space groups of the
// crystallographic library. A space group is an explicit list of operators
// x -> R x + t built by Set_SpaceGroup from a number, a Hermann-Mauguin
// symbol, a Hall symbol, generators or a complete operator list, with its
// lattice centring, Laue class, point group, operator texts and Wyckoff orbits.
// The constant tables it reads (settings, generators, Wyckoff rows) live in
// crystlib/tables; the point-operation tables live in symmetry_tables.cpp.
//
// Some routines and fields are known under two names in the library's older
// documentation; this module uses the first of each pair:
//   Symmetry_Error / Symmetry_Error_Message  = Symm_Error_State (flag, message)
//   Reset_Symmetry_Error                     = Reset_Symm_Error
//   Current_Hexagonal                        = Symm_Hexagonal_Flag
//   Holohedry_Rotations                      = Cubic_Hexagonal_Rotations
//   Get_Rotation_Type                        = Get_Rotation_Order
//   Identify_Setting_From_Operators          = Identify_Hall_Setting
//   Get_Lattice_Type_From_Centring           = Lattice_From_Centring_Vectors
//   Crystal_System_From_Rotations            = Get_Crystal_System
//   Symmetry_Element_Symbol                  = Symmetry_Element_Text
//   Op_Symbol_From_Real_Matrix               = Real_Op_Symbol_From_Matrix
//   SPACE_GROUP_TYPE fields Num_Lattice_Points = Num_Centring,
//     Lattice_Vectors = Centring_Vectors, Bravais_Text = Centring_Text,
//     Centrosymmetry = Centre_Text, Centre_Code = Centre_Kind,
//     Centre_At = Centre_Coords, Hexagonal_Axes = Hexagonal_Frame,
//     Ops = Operators, Op_Texts = Operator_Texts, Wyckoff_Info = Wyckoff.
//
// Conventions: reals single precision; texts are std::string fields of the
// widths stated, blank-padded; arrays that the system counts from 1 are
// rt::Array / rt::FArray. Operator lists handed between the construction
// routines (Rotation_List, Translation_List) are std::vector, operator k at
// element k-1. A routine that can fail clears the error state on entry, sets
// Symmetry_Error and the message and returns; nothing here throws or prints.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crystlib/geometry/zorl_geometry_3d.h"
#include "runtime/array.h"

namespace zorl {

// ===========================================================================
// Records
// ===========================================================================

// One operator x -> Rotation x + Translation; Rotation(i, j) is the
// coefficient of coordinate j in component i of the image.
struct SYM_OPER_TYPE {
  IntMat3 Rotation{};
  RealVec3 Translation{};
  bool operator==(const SYM_OPER_TYPE&) const = default;
};

// Magnetic part of an operator: action on the moment and the phase (-1 for
// time reversal).
struct MSYM_OPER_TYPE {
  IntMat3 Rotation{};
  float Phase = 0.0f;
  bool operator==(const MSYM_OPER_TYPE&) const = default;
};

// A free-standing list of centring vectors (3 or 4 rows, one column each).
struct LATTICE_CENTRING_TYPE {
  int32_t Num_Centring_Vectors = 0;
  bool Is_Set = false;
  rt::Array<float, 2> Centring_Vectors;
};

inline constexpr int Max_Wyckoff_Positions = 48;
inline constexpr int Max_Orbits = 26;

struct WYCKOFF_ORBIT_TYPE {
  int32_t Orbit_Multiplicity = 0;                         // Num_Lattice_Points x Num_Positions
  std::string Site;                                       // 6 characters; construction leaves it empty
  int32_t Num_Positions = 0;                              // 0..48
  std::string Representative;                             // 40 characters; left empty
  rt::FArray<std::string, Max_Wyckoff_Positions> Positions{};  // 40 characters each
  bool operator==(const WYCKOFF_ORBIT_TYPE&) const = default;
};

struct WYCKOFF_INFO_TYPE {
  int32_t Num_Orbits = 0;
  rt::FArray<WYCKOFF_ORBIT_TYPE, Max_Orbits> Orbits{};
  bool operator==(const WYCKOFF_INFO_TYPE&) const = default;
};

// Field widths of SPACE_GROUP_TYPE texts.
inline constexpr int SG_HM_Length = 20;
inline constexpr int SG_Hall_Length = 16;
inline constexpr int SG_Gen_Hall_Length = 90;
inline constexpr int SG_Crystal_System_Length = 12;
inline constexpr int SG_Class_Length = 5;
inline constexpr int SG_Setting_Type_Length = 90;
inline constexpr int SG_Bravais_Length = 51;
inline constexpr int SG_Centrosymmetry_Length = 80;
inline constexpr int SG_Op_Text_Length = 50;

// One space group. A default-constructed record is the empty state: every
// text of the fields below blank-padded to its width, numbers 0, lists
// unallocated, no Wyckoff orbits.
struct SPACE_GROUP_TYPE {
  SPACE_GROUP_TYPE();
  int32_t Number = 0;
  std::string HM_Symbol;         // 20
  std::string Hall_Symbol;       // 16
  std::string Gen_Hall_Symbol;   // 90
  std::string Crystal_System;    // 12
  std::string Laue_Class;        // 5
  std::string Point_Group;       // 5
  std::string Setting_Choice;    // 5
  std::string Setting_Type;      // 90
  bool Hexagonal_Axes = false;
  std::string Lattice_Letter;    // 1
  std::string Lattice_Symbol;    // 2
  int32_t Num_Lattice_Points = 0;
  rt::Array<float, 2> Lattice_Vectors;  // 3 x Num_Lattice_Points, column 1 null
  std::string Bravais_Text;      // 51
  std::string Centrosymmetry;    // 80
  int32_t Centre_Code = 0;       // 0 centric off origin, 1 acentric, 2 centric at origin
  RealVec3 Centre_At{};
  int32_t Num_Reduced_Ops = 0;
  int32_t Multiplicity = 0;
  int32_t Num_Generators = 0;
  rt::Array<SYM_OPER_TYPE, 1> Ops;
  rt::Array<std::string, 1> Op_Texts;  // 50 characters each
  WYCKOFF_INFO_TYPE Wyckoff_Info;
  rt::FArray<float, 3, 2> Asym_Unit{};  // column 1 lower, column 2 upper limits
};

// Magnetic space group (Shubnikov group) record. A default-constructed record
// is the initial value: texts blank, numbers 0, Cell_Known true and the other
// logicals false, arrays unallocated.
struct MAGNETIC_SPACE_GROUP_TYPE {
  MAGNETIC_SPACE_GROUP_TYPE();
  int32_t Shubnikov_Number = 0;
  std::string BNS_Number;        // 15
  std::string OG_Number;         // 15
  std::string BNS_Symbol;        // 34
  std::string OG_Symbol;         // 34
  std::string Mag_Point_Group;   // 34
  int32_t MagType = 0;
  int32_t Parent_Number = 0;
  std::string Parent_Symbol;     // 20
  bool Standard_Setting = false;
  bool Mx_Form = false;
  bool Cell_Known = true;
  bool Constraints_Given = false;
  std::string To_Parent;         // 80
  std::string From_Parent;       // 80
  std::string To_Standard;       // 80
  std::string From_Standard;     // 80
  std::string Crystal_System;    // 12
  std::string Lattice_Type;      // 3
  std::string Lattice_Symbol;    // 4
  int32_t Num_Lat = 0;
  int32_t Num_aLat = 0;
  rt::Array<float, 2> Latt;      // 3 x Num_Lat
  rt::Array<float, 2> aLatt;     // 3 x Num_aLat
  std::string Centre;            // 80
  int32_t Centred = 0;
  RealVec3 Centre_coord{};
  int32_t NumOps = 0;
  int32_t Multiplicity = 0;
  int32_t Num_Gen = 0;
  int32_t Aux_Count = 0;
  int32_t Num_Kv = 0;
  int32_t Num_Irreps = 0;
  rt::Array<int32_t, 1> Irrep_Dim;
  rt::Array<int32_t, 1> Small_Irrep_Dim;
  rt::Array<int32_t, 1> Irrep_Modes;
  rt::Array<std::string, 1> Irrep_Id;         // 15
  rt::Array<std::string, 1> Irrep_Direction;  // 20
  rt::Array<std::string, 1> Irrep_Action;     // 20
  rt::Array<std::string, 1> Kv_Label;         // 15
  rt::Array<float, 2> Kv;                     // 3 x Num_Kv
  rt::Array<std::string, 1> Aux_Texts;        // 40
  rt::Array<std::string, 1> Op_Symbols;       // 40
  rt::Array<SYM_OPER_TYPE, 1> Ops;
  rt::Array<std::string, 1> MOp_Symbols;      // 40
  rt::Array<MSYM_OPER_TYPE, 1> MOps;
};

// Sets the numbers, symbols, transformation texts and flags of a magnetic
// group that its readers fill afterwards (Mx_Form true, Cell_Known false);
// every other field is left as it is.
void Init_Magnetic_SpaceGroup(MAGNETIC_SPACE_GROUP_TYPE& group);

// ===========================================================================
// Module state
// ===========================================================================

inline constexpr int Symmetry_Message_Length = 150;
inline constexpr int Max_Lattice_Vectors = 192;

// The lattice the module's routines assume: letter, index (P 1, A 2, B 3,
// C 4, I 5, R 6, F 7, Z 8), number of centring vectors (null included) and
// the vectors, vector 1 the null one.
struct Current_Lattice_Type {
  std::string Letter;                  // 1 character; empty before any call
  int32_t Index = 0;
  int32_t Num_Vectors = 0;
  rt::FArray<float, 3, Max_Lattice_Vectors> Vectors{};
};

struct Symmetry_Module_State {
  bool Symmetry_Error = false;
  std::string Symmetry_Error_Message = std::string(Symmetry_Message_Length, ' ');
  Current_Lattice_Type Current_Lattice;
  bool Current_Hexagonal = false;
  // The letter found by the last scan of the lattice setters; a symbol
  // without a letter sets it again.
  char Last_Lattice_Letter = ' ';
  void reset() { *this = Symmetry_Module_State{}; }
};
inline Symmetry_Module_State Symmetry_State;
inline bool& Symmetry_Error = Symmetry_State.Symmetry_Error;
inline std::string& Symmetry_Error_Message = Symmetry_State.Symmetry_Error_Message;
inline Current_Lattice_Type& Current_Lattice = Symmetry_State.Current_Lattice;
inline bool& Current_Hexagonal = Symmetry_State.Current_Hexagonal;

// Flag false, message a single blank (blank-padded to 150).
void Reset_Symmetry_Error();
// Flag true, message cut or padded to 150 characters.
void Set_Symmetry_Error(std::string_view message);
// Puts the module state back to program start (for tests).
void reset_symmetry_module();

// Tolerances shared by the module's routines.
inline constexpr float Symmetry_Eps = 0.0002f;      // one coefficient or component
inline constexpr float Symmetry_Eps_Row = 0.0006f;  // a sum of three absolute components
inline constexpr float Site_Eps = 0.0004f;          // site stabilizers of space groups
inline constexpr float Site_Eps_Mag = 0.001f;       // site stabilizers of magnetic groups

// Work lists of the construction routines: operator k at element k-1.
using Rotation_List = std::vector<IntMat3>;
using Translation_List = std::vector<RealVec3>;
inline constexpr int Max_Work_Ops = 384;

// ===========================================================================
// Rotation classifiers and point-operation tables
// (symmetry_state.cpp, symmetry_tables.cpp)
// ===========================================================================

// The 24 proper rotations of P m -3 m (entries 1-24) and the 12 of P 6/m m m
// (25-36), in the order of the International Tables.
extern const rt::FArray<IntMat3, 36> Holohedry_Rotations;

// Signed order from trace and determinant: 1, 2, 3, 4, 6, -1, -2, -3, -4,
// -6, or 0 for no crystallographic rotation. Leaves the error state alone.
int32_t Get_Rotation_Type(const IntMat3& rotation);
// Entry j (or -j for its negative) of Holohedry_Rotations(first..last) equal
// to the rotation; 0 and an error when none.
void Check_Op_In_Cubic_Hexagonal(const IntMat3& rotation, int32_t first, int32_t last,
                                 int32_t& index);
// Conventional letter of centring vectors; unknown vectors are ignored.
void Centring_Letter_From_Vectors(int32_t n, const rt::Array<float, 2>& vectors,
                                  std::string& letter);

// Point-operation tables of m-3m (48) and 6/mmm (24), texts blank-padded.
extern const rt::FArray<std::string, 48> Cubic_Op_Texts, Cubic_Op_Symbols, Cubic_Op_Labels,
    Cubic_Mag_Op_Texts, Cubic_Op_Names;
extern const rt::FArray<std::string, 24> Hexagonal_Op_Texts, Hexagonal_Op_Symbols,
    Hexagonal_Op_Labels, Hexagonal_Mag_Op_Texts, Hexagonal_Op_Names;
extern const rt::FArray<float, 16> Fraction_Values;
extern const rt::FArray<std::string, 16> Fraction_Texts;

// Texts of a rotation from the tables (Current_Hexagonal chooses the half).
void Op_Geometric_Symbol(const IntMat3& rotation, std::string& text);
void Op_Geometric_Symbol_Label(const IntMat3& rotation, std::string& text);
void Magnetic_Rotation_Text(const IntMat3& rotation, std::string& text);
void Seitz_Symbol_Text(int32_t n, const RealVec3& translation, std::string& text);
void Db_Op_Symbol(int32_t n, int32_t time_reversal, const RealVec3& translation, std::string& text);

// ===========================================================================
// Operator texts (symmetry_operator_text.cpp)
// ===========================================================================

// Reads "x,y,z"-style text from position start (1-based). translation may be
// null; check true rejects a singular rotation.
void Read_Symmetry_Op(std::string_view text, int32_t start, IntMat3& rotation,
                      RealVec3* translation = nullptr, bool check = true);
// x,y,z text of an integer operator, blank-padded/cut to text's length
// (an empty text receives the whole text).
void Op_Symbol_From_Matrix(const IntMat3& rotation, const RealVec3& translation, std::string& text);
std::string Op_Symbol_From_Matrix(const IntMat3& rotation, const RealVec3& translation);
// x,y,z text of a real matrix (Wyckoff positions such as "x,1/4,z").
void Op_Symbol_From_Real_Matrix(const RealMat3& matrix, const RealVec3& translation,
                                std::string& text);
std::string Op_Symbol_From_Real_Matrix(const RealMat3& matrix, const RealVec3& translation);
// Checks that a generator text is integral and unimodular.
void Check_Generator_Symbol(std::string_view text, bool& ok, std::string* type_name = nullptr);
void SymOp_To_Symmetry_Element(const SYM_OPER_TYPE& op, std::string& text);
void Op_Symbol_To_Symmetry_Element(std::string_view symbol, std::string& text);

// ===========================================================================
// Lattice centring (symmetry_lattice.cpp)
// ===========================================================================

inline constexpr std::string_view Lattice_Letters = "PABCIRFZ";

void Set_Lattice_Letter(std::string_view symbol);
// vectors: 3 (or more) rows x count columns; both null/absent for a
// conventional letter.
void Set_Lattice_Centring(std::string_view symbol, std::optional<int32_t> count = std::nullopt,
                          const rt::Array<float, 2>* vectors = nullptr);
void Complete_Fixed_Group(int32_t& crystal_system, int32_t& centre_code, int32_t& lattice_index,
                          int32_t n, const Rotation_List& rotations,
                          const Translation_List& translations, std::string& lattice_symbol,
                          RealVec3& centre, std::string& lattice_letter,
                          std::optional<std::string_view> lattice_text = std::nullopt);
void Complete_Fixed_Group_Z(int32_t& crystal_system, int32_t& centre_code, int32_t& lattice_index,
                            int32_t n, const Rotation_List& rotations,
                            const Translation_List& translations, std::string& lattice_symbol,
                            RealVec3& centre, std::string& lattice_letter);
// Cleans and closes a list of centring vectors (3 x capacity, columns
// 1..count) and names its lattice. Never writes past the capacity.
void Get_Lattice_Type_From_Centring(int32_t& count, rt::Array<float, 2>& vectors,
                                    std::string& letter);

// ===========================================================================
// Group construction (symmetry_generators.cpp, symmetry_hall.cpp,
// symmetry_hms.cpp, symmetry_spacegroup.cpp)
// ===========================================================================

void Crystal_System_From_Rotations(int32_t n, const Rotation_List& rotations, int32_t& code,
                                   std::string& letter);
void Crystal_System_From_Symbols(int32_t n, const std::vector<std::string>& texts, int32_t& code,
                                 std::string& letter);
// Name of a crystal-system code 1..7 ("Triclinic" .. "Cubic"); blank otherwise.
std::string Crystal_System_Name(int32_t code);

// count: in the number of generators, out the number of reduced operators.
void Get_SO_From_Generators(int32_t& crystal_system, int32_t& centre_code, int32_t& lattice_index,
                            int32_t& count, Rotation_List& rotations,
                            Translation_List& translations, std::string& bravais,
                            RealVec3& centre, int32_t& num_generators, std::string& lattice_letter,
                            int32_t* centring_count = nullptr,
                            rt::Array<float, 2>* centring_vectors = nullptr);
void Get_SO_From_Hall(int32_t& crystal_system, int32_t& centre_code, int32_t& lattice_index,
                      int32_t& count, Rotation_List& rotations, Translation_List& translations,
                      std::string& lattice_symbol, RealVec3& centre, int32_t& num_generators,
                      std::string_view symbol);
void GET_SO_FROM_HMS(int32_t& crystal_system, int32_t& centre_code, int32_t& lattice_index,
                     int32_t& count, Rotation_List& rotations, Translation_List& translations,
                     std::string& bravais, std::string_view symbol);
// Three direction fields of four characters each (blank-padded).
using Direction_Fields_Type = rt::FArray<std::string, 3>;
void Check_HM_Symbol(const Direction_Fields_Type& fields);
void Reduce_Translations(int32_t n, int32_t no_inversion, Translation_List& translations,
                         int32_t* centre_code = nullptr);

void Identify_Setting_From_Operators(SPACE_GROUP_TYPE& group, std::string* hall = nullptr);

// The constructor of SPACE_GROUP_TYPE. gen/ngen: generator or operator
// texts; mode "HMS", "ITC", "HAL", "GEN", "FIX" or absent (automatic).
void Set_SpaceGroup(std::string_view symbol, SPACE_GROUP_TYPE& group,
                    const std::vector<std::string>* gen = nullptr,
                    std::optional<int32_t> ngen = std::nullopt,
                    std::optional<std::string_view> mode = std::nullopt, bool force_hall = false);

// t-subgroups of a parent: capacity = subgroups.size(); marks(i, j) true
// when parent operator i is in subgroup j.
void GET_T_SUBGROUPS(const SPACE_GROUP_TYPE& parent, std::vector<SPACE_GROUP_TYPE>& subgroups,
                     int32_t& count, rt::Array<bool, 2>* marks = nullptr);

// ===========================================================================
// Laue class and point group (symmetry_laue.cpp)
// ===========================================================================

extern const rt::FArray<std::string, 16> Laue_Class_Names;
extern const rt::FArray<std::string, 41> Point_Group_Names;
void Get_Laue_Name(int32_t number, std::string& text);
void Get_Point_Group_Name(int32_t number, std::string& text);
void Get_Laue_And_Point_Group(const SPACE_GROUP_TYPE& group, std::string& laue,
                              std::string& point_group);

// ===========================================================================
// Symmetry elements (symmetry_elements.cpp)
// ===========================================================================

void Symmetry_Element_Symbol(const IntMat3& rotation, const RealVec3& translation,
                             std::string& text);
void Element_Location_Text(const RealVec3& point, const RealVec3& coefficients,
                           const IntVec3& free, std::string& text);
void Get_HM_Representatives(const SPACE_GROUP_TYPE& group, std::vector<std::string>& texts,
                            std::vector<int32_t>& numbers, int32_t& count);

// ===========================================================================
// Orbits, multiplicities and site symmetry (symmetry_orbits.cpp)
// ===========================================================================

RealVec3 Apply_Real_Op(const SYM_OPER_TYPE& op, const RealVec3& point);
bool Is_Lattice_Vector(const RealVec3& v, std::string_view letter);
bool Is_Lattice_Vector_Of_List(const RealVec3& v, const rt::Array<float, 2>& list, int32_t n,
                               int32_t& index);
void Lattice_Letter_From_Vectors(int32_t n, const rt::Array<float, 2>& vectors,
                                 std::string& letter);
int32_t Position_Multiplicity(const RealVec3& x, const SPACE_GROUP_TYPE& group);
int32_t Position_Multiplicity_Mag(const RealVec3& x, const MAGNETIC_SPACE_GROUP_TYPE& group);
float Position_Occupancy_Factor(const RealVec3& x, const SPACE_GROUP_TYPE& group);

// Options of Point_Orbit / Point_Orbit_Split act by being true.
struct Orbit_Options {
  bool group_lattice = false;  // compare modulo the group's centring
  bool shift = false;          // images moved into [-1/2, 1/2)
  bool unreduced = false;      // images not reduced into [0, 1)
  bool primitive = false;      // Point_Orbit_Split: compare with letter P
};
// images: room for the group's multiplicity (resized when smaller).
void Point_Orbit(const RealVec3& x, const SPACE_GROUP_TYPE& group, int32_t& count,
                 std::vector<RealVec3>& images, std::vector<int32_t>* op_numbers = nullptr,
                 Orbit_Options options = {});
void Point_Orbit_Mag(const RealVec3& x, const MAGNETIC_SPACE_GROUP_TYPE& group, int32_t& count,
                     std::vector<RealVec3>& images, std::vector<int32_t>* op_numbers = nullptr);
void Point_Moment_Orbit_Mag(const RealVec3& x, const RealVec3& moment,
                            const MAGNETIC_SPACE_GROUP_TYPE& group, int32_t& count,
                            std::vector<RealVec3>& images, std::vector<RealVec3>& moments,
                            std::vector<int32_t>* op_numbers = nullptr);
void Point_Orbit_Split(const RealVec3& x, const SPACE_GROUP_TYPE& group,
                       const std::vector<int32_t>& op_list, int32_t& count,
                       std::vector<RealVec3>& images, std::vector<int32_t>& classes,
                       Orbit_Options options = {});
void Site_Stabilizer(const RealVec3& x, const SPACE_GROUP_TYPE& group, int32_t& order,
                     std::vector<int32_t>& op_numbers, std::vector<RealVec3>& shifts);
void Site_Stabilizer_Mag(const RealVec3& x, const MAGNETIC_SPACE_GROUP_TYPE& group,
                         int32_t& order, std::vector<int32_t>& op_numbers,
                         std::vector<RealVec3>& shifts);

// ===========================================================================
// Small operator helpers (symmetry_helpers.cpp)
// ===========================================================================

bool Equal_Sym_Op(const SYM_OPER_TYPE& a, const SYM_OPER_TYPE& b);
bool Equiv_Sym_Op_Lattice(const SYM_OPER_TYPE& a, const SYM_OPER_TYPE& b, std::string_view letter);
bool Is_New_Sym_Op(const SYM_OPER_TYPE& op, int32_t n, const std::vector<SYM_OPER_TYPE>& list);
SYM_OPER_TYPE Product_Sym_Op(const SYM_OPER_TYPE& a, const SYM_OPER_TYPE& b);
SYM_OPER_TYPE Product_Sym_Op_Cell(const SYM_OPER_TYPE& a, const SYM_OPER_TYPE& b,
                                  std::optional<bool> reduce = std::nullopt);
bool Equal_Space_Groups(const SPACE_GROUP_TYPE& g1, const SPACE_GROUP_TYPE& g2);
bool Has_Hexagonal_Rotations(int32_t n, const Rotation_List& rotations);
void Allocate_Lattice_Centring(LATTICE_CENTRING_TYPE& record, int32_t n,
                               std::optional<bool> four_rows = std::nullopt);
int32_t Laue_Class_Index(std::string_view symbol);
int32_t Point_Group_Index(std::string_view symbol);
std::string Magnetic_Symbol_From_Xyz(std::string_view text, bool moment_letters);
bool Is_Axis_Order_Char(std::string_view c);
bool Is_Plane_Char(std::string_view c);
bool Is_Xyz_Char(std::string_view c);
bool Is_Digit_Char(std::string_view c);

}  // namespace zorl
