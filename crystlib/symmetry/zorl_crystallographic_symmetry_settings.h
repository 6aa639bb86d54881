// ZORL_CRYSTALLOGRAPHIC_SYMMETRY, continued: the same module as
// zorl_crystallographic_symmetry.h (same error state, same records), second
// half: the listing's reports of space groups and magnetic space groups,
// magnetic operator texts, setting changes of ordinary, non-conventional and
// magnetic groups, similar groups, the unformatted space-group record,
// displacement-parameter relations, symmetry codes and the change between
// setting conventions (whose table lives in crystlib/tables).
//
// Texts handed out follow the module's rule: a text of non-zero length is
// blank-padded or cut to its length; an empty text receives the whole result.
// Optional arguments whose mere presence selects a behaviour are
// std::optional: the behaviour follows has_value(), not the value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"

namespace zorl {

// ---------------------------------------------------------------------------
// Linear expressions and setting texts (symmetry_setting_text.cpp)
// ---------------------------------------------------------------------------

// Three comma-separated linear expressions over the letters, expression i
// from row i of the matrix ("a,b,c"; "a/2-b/2,a/2+b/2,c"), in the notation
// that Setting_From_Text reads back.
void Linear_Symbol_From_Row(const RealMat3& m, std::string& text, char l1, char l2, char l3);

// "a'=a+b, b'=-a+b, c'=c  -> Origin: (1/2,0,0)". opt starting with exactly
// "it" or "IT": the columns of mat are the new axes, else its rows.
void Setting_Change_Text(const RealMat3& mat, const RealVec3& origin, std::string& text,
                         std::optional<std::string_view> opt = std::nullopt);

// "(1/2,0,-1/4; a+b,-a+b,2c)" without form, "(a+b,-a+b,2c; 1/2,0,-1/4)" with it
// (only the presence of form matters).
void Transformation_Text(const IntMat3& m, const RealVec3& origin, std::string& text,
                         std::optional<bool> form = std::nullopt);
// "( 1/2,0,-1/4)": components as fractions, positive ones led by a blank.
void Fraction_Vector_Text(const RealVec3& v, std::string& text);

// Product of two operator texts: operator 1 applied after operator 2. The
// translation is reduced into [0, 1) unless reduce is given and false.
void Op_Symbol_Product(std::string_view op1, std::string_view op2, std::string& text,
                       std::optional<bool> reduce = std::nullopt);

// ---------------------------------------------------------------------------
// Magnetic operators and groups (symmetry_magnetic.cpp)
// ---------------------------------------------------------------------------

// "(x,y,z;u,v,w)" without moment_form, "x,y,z mx,my,mz +1" when moment_form
// is given (whatever its value); time_reversal receives +1 or -1.
void Mag_Op_Symbol(const IntMat3& rotation, const IntMat3& mag_rotation,
                   const RealVec3& translation, std::string& text,
                   std::optional<bool> moment_form = std::nullopt,
                   int32_t* time_reversal = nullptr);

// Reads "-u,v,-w,0.0" (optionally after MSYM/DSYM) into a rotation and the
// value after the last comma. check true rejects a singular rotation.
void Read_Uvw_Rotation(std::string_view text, IntMat3& rotation, float& value,
                       std::optional<bool> check = std::nullopt);

// The same magnetic group in the setting given by the text ("a+b,-a+b,c;0,0,0").
// inverse true: the text takes the new setting to the old one.
void Setting_Change_MagGroup(std::string_view setting, const MAGNETIC_SPACE_GROUP_TYPE& group,
                             MAGNETIC_SPACE_GROUP_TYPE& new_group,
                             std::optional<bool> inverse = std::nullopt);

// The listing's account of a magnetic group (console when unit is absent);
// full true lists every operator, else the reduced set.
void Write_Magnetic_SpaceGroup_Info(const MAGNETIC_SPACE_GROUP_TYPE& group,
                                    std::optional<int32_t> unit = std::nullopt,
                                    std::optional<bool> full = std::nullopt);

// ---------------------------------------------------------------------------
// Reports and symmetry codes (symmetry_reports.cpp)
// ---------------------------------------------------------------------------

// The listing's account of a space group. The full form (operators with
// their symmetry elements, Wyckoff table) whenever full is given.
void Write_SpaceGroup_Info(const SPACE_GROUP_TYPE& group, std::optional<int32_t> unit = std::nullopt,
                          std::optional<bool> full = std::nullopt);
// The table of special Wyckoff positions alone; sorted by the number of
// positions when sort is given and true.
void Write_Wyckoff_Info(const WYCKOFF_INFO_TYPE& wyckoff, std::string_view symbol,
                        std::optional<int32_t> unit = std::nullopt,
                        std::optional<bool> sort = std::nullopt);

// "_2.565": operator 2 with lattice translation (0, 1, 0); blank for the
// identity without translation.
void Symmetry_Code_Text(int32_t op_number, const RealVec3& translation, std::string& code);
void Read_Symmetry_Code(std::string_view code, int32_t& op_number, RealVec3& translation);

// One operator of the m-3m or 6/mmm set (Current_Hexagonal chooses) with its
// element, h-label, x,y,z text and Seitz braces; a second, magnetic line
// when magnetic is true.
void Write_Op_Table_Symbols(int32_t unit, int32_t number, const IntMat3& rotation,
                            const RealVec3& translation, float phase, bool magnetic);

// ---------------------------------------------------------------------------
// Unformatted space-group record (symmetry_record.cpp)
// ---------------------------------------------------------------------------

// Counts a record may carry: more is treated as an unreadable record.
inline constexpr int32_t Max_Record_Operators = 192;
inline constexpr int32_t Max_Record_Centring = 192;

// Writes the group on a unit open for unformatted stream output.
void Write_SpaceGroup_Unformatted(const SPACE_GROUP_TYPE& group, int32_t unit);
// Reads it back; ok false when a read fails or a count exceeds its room
// (the message then says which; the symmetry error state is not touched).
void Read_SpaceGroup_Unformatted(SPACE_GROUP_TYPE& group, int32_t unit, bool& ok,
                                 std::string* message = nullptr);

// ---------------------------------------------------------------------------
// Non-conventional settings and similar groups (symmetry_setting_change.cpp)
// ---------------------------------------------------------------------------

struct NS_SYM_OPER_TYPE {
  RealMat3 Rotation{};
  RealVec3 Translation{};
};

// A space group in a setting of any kind, with real rotations. Default:
// texts blank, Num_Centring 1, other numbers 0, arrays unallocated.
struct NS_SPACE_GROUP_TYPE {
  NS_SPACE_GROUP_TYPE();
  int32_t Number = 0;
  std::string HM_Symbol;        // 20
  std::string Hall_Symbol;      // 16
  std::string Gen_Hall_Symbol;  // 90
  std::string Crystal_System;   // 12
  std::string Laue_Class;       // 5
  std::string Point_Group;      // 5
  std::string Setting_Choice;   // 5
  std::string Setting_Type;     // 90
  std::string Lattice_Letter;   // 1
  std::string Lattice_Symbol;   // 2
  int32_t Num_Centring = 1;
  rt::Array<float, 2> Centring_Vectors;  // 3 x Num_Centring, column 1 null
  std::string Centring_Text;    // 51
  std::string Centre_Text;      // 80
  int32_t Centre_Kind = 0;
  RealVec3 Centre_Coords{};
  int32_t Num_Reduced_Ops = 0;
  int32_t Multiplicity = 0;
  int32_t Num_Generators = 0;
  rt::Array<NS_SYM_OPER_TYPE, 1> Operators;
  rt::Array<std::string, 1> Operator_Texts;  // 50
};

// "-P 2 2"-like symbol from a lattice symbol and generator texts.
void Symbol_From_Generators(const std::vector<std::string>& gen, int32_t ngen, std::string& symb);

// The group in the setting (mat, origin); opt "it"/"IT": columns of mat are
// the new axes.
void Setting_Change_NonConv(const RealMat3& mat, const RealVec3& origin, const SPACE_GROUP_TYPE& group,
                            NS_SPACE_GROUP_TYPE& ns_group,
                            std::optional<std::string_view> opt = std::nullopt);

// The similar group generated from the transformed operators that look
// conventional; lattice: its first character fixes the new lattice letter.
// The transformation must multiply or divide the cell volume by a whole
// number from 1 to Max_Similar_Determinant (the work grows with it); any
// other is an error.
inline constexpr int32_t Max_Similar_Determinant = 48;
void similar_SG(const RealMat3& mat, const RealVec3& origin, const SPACE_GROUP_TYPE& group,
                SPACE_GROUP_TYPE& new_group, std::optional<std::string_view> opt = std::nullopt,
                std::optional<std::string_view> lattice = std::nullopt);

// Copy with integer rotations; refused when a rotation element is not integral.
void Copy_NS_SpaceGroup(const NS_SPACE_GROUP_TYPE& source, SPACE_GROUP_TYPE& target);
// Texts of g times the operator, one per centring coset, each once; texts
// must hold at least Multiplicity / Num_Centring entries.
void Get_Op_Product_Symbols(const SPACE_GROUP_TYPE& group, std::string_view op, int32_t& count,
                            std::vector<std::string>& texts);

// ---------------------------------------------------------------------------
// Displacement parameters, subgroups, tables, conventions
// (symmetry_relations.cpp, symmetry_conventions.cpp)
// ---------------------------------------------------------------------------

using B_Codes_Type = rt::FArray<int32_t, 6>;
using B_Multipliers_Type = rt::FArray<float, 6>;

// Relations that one rotation imposes on B11, B22, B33, B12, B13, B23:
// code(j) = j free (multiplier 1) or zero (multiplier 0); code(j) = k:
// component j = multiplier(j) x component k.
void Get_B_Relations_From_Matrix(const IntMat3& rotation, B_Codes_Type& codes,
                                 B_Multipliers_Type& multipliers);
void Get_B_Relations_From_Symbol(std::string_view symbol, B_Codes_Type& codes,
                                 B_Multipliers_Type& multipliers);

// Common subgroup of groups in one setting (at least one group).
void Get_Intersection_SpaceGroup(const std::vector<SPACE_GROUP_TYPE>& groups,
                                 SPACE_GROUP_TYPE& result);
// table(i, j): operator equal to operator i applied after operator j
// (resized to n x n when smaller).
void Group_Multiplication_Table(const SPACE_GROUP_TYPE& group, rt::Array<int32_t, 2>& table,
                                std::optional<bool> full = std::nullopt);

// Inverse of an operator; "Inversion Matrix Failed" for a singular rotation.
void Invert_Symmetry_Op(const IntMat3& rotation, const RealVec3& translation,
                        IntMat3& inverse_rotation, RealVec3& inverse_translation);
// Operators from convention `from` to `to` ("IT", "ML", "KO", "BC", "ZA").
void Setting_Change_Conv(std::string_view from, std::string_view to, SPACE_GROUP_TYPE& group,
                         std::string& text, std::string& second_text);

}  // namespace zorl
