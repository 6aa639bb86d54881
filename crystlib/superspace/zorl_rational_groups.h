// Rational symmetry operators and groups of any dimension: the operator and
// group records that the superspace groups extend, operator symbols, group
// closure and the builder from a generator text.
//
// Operators are augmented D x D matrices of RATIONAL (column D holds the
// translation, row D is (0, ..., 0, 1)); matrices are 1-based rt::Array.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "crystlib/rational/zorl_rational_arithmetic.h"
#include "runtime/array.h"

namespace zorl {

// One operator of any dimension.
struct SYMM_OPER_TYPE {
  int32_t Time_Inv = 1;  // -1: combined with time inversion
  int32_t Det = 1;       // determinant of the 3 x 3 block
  rt::Array<RATIONAL, 2> Mat;  // D x D augmented matrix
};

struct GROUP_TYPE {
  int32_t Multiplicity = 0;
  int32_t Op_Dimension = 0;
  rt::Array<SYMM_OPER_TYPE, 1> Op;
  rt::Array<std::string, 1> Symb_Op;  // 80 characters each
};

struct SPG_TYPE : GROUP_TYPE {
  int32_t Space_Group_Number = 0;
  int32_t Shubnikov_Number = 0;
  int32_t NumOps = 0;
  int32_t Centred = 1;  // 1 acentric, 2 centre at the origin, 0 centre elsewhere
  int32_t Anti_Centred = 1;
  int32_t MagType = 0;
  int32_t Num_Lat = 0;
  int32_t Num_aLat = 0;
  std::string Lattice_Letter = " ";
  std::string Point_Group;
  std::string Laue_Class;
  std::string Generators_List;  // 256 characters at most; empty when absent
  // The coordinate letters of the operator symbols Symb_Op ("xyz", "x1x2x3",
  // "abc", 6 characters at most); empty when the symbols were given as texts.
  std::string Symbol_Letters = "xyz";
  rt::Array<RATIONAL, 1> Centre_coord;
  rt::Array<RATIONAL, 1> Anti_Centre_coord;
  rt::Array<RATIONAL, 2> Centring_Translations;  // (D-1) x Num_Lat
  rt::Array<RATIONAL, 2> Anti_Translations;      // (D-1) x Num_aLat
};

// Error flag and 256-character message of the rational-group routines.
struct Group_Error_State_Type {
  static constexpr int message_length = 256;
  bool error = false;
  std::string message;
  void reset() { *this = Group_Error_State_Type{}; }
  void set(const std::string& text);
};
inline Group_Error_State_Type Group_Error_State;

// Largest group the builders close (operators, centring translations included).
inline constexpr int32_t Max_Group_Order = 4096;

// A D x D identity matrix (1-based).
rt::Array<RATIONAL, 2> Rational_Identity_Matrix(int32_t order);
// n operators whose Mat is the identity of the given order, Time_Inv and Det 1.
void Allocate_Operators(int32_t order, int32_t n, rt::Array<SYMM_OPER_TYPE, 1>& ops);
// Op with multiplicity operators of D x D zero matrices, and as many symbols.
void Allocate_Group(int32_t D, int32_t multiplicity, GROUP_TYPE& group);

// Determinant of the 3 x 3 block of an augmented matrix (rounded to an integer).
int32_t Det_Of_Block3(const rt::Array<RATIONAL, 2>& mat);

// Reads "x,-y,z+1/2,t,-1" style symbols: coordinates x y z t u v w p q r, or
// x1 x2 ..., or a b c d ...; a last item that reads as an integer is the
// time-inversion sign. A symbol that cannot be read, or whose matrix is
// singular, sets Group_Error_State.
void Symm_Oper_From_Symbol(const std::string& symbol, SYMM_OPER_TYPE& op);
// False when the linear part (the first D - 1 rows and columns) of an
// augmented matrix is singular: no operator of any group.
bool Rational_Operator_Invertible(const rt::Array<RATIONAL, 2>& mat);
// Symbol of an augmented matrix in the letters "xyz" (x, y, z, t, u, ...),
// "x1x2x3" (x1, x2, ...) or "abc" (a, b, c, d, ...); the time-inversion sign
// is appended when given.
std::string Get_Symb_Op_From_Mat(const rt::Array<RATIONAL, 2>& mat, const std::string& letters = "xyz",
                                 const int32_t* time_inv = nullptr);
// a b with the translation reduced to [0, 1).
SYMM_OPER_TYPE Multiply_Symm_Oper(const SYMM_OPER_TYPE& a, const SYMM_OPER_TYPE& b);
bool Equal_Symm_Oper(const SYMM_OPER_TYPE& a, const SYMM_OPER_TYPE& b);

// Closes ops(1..n) under multiplication inside ops (its size is the largest
// order accepted); the group is ops(1..multiplicity). The table, when given,
// receives the multiplication table (multiplicity x multiplicity, 1-based).
void Generate_Group(int32_t n, rt::Array<SYMM_OPER_TYPE, 1>& ops, int32_t& multiplicity,
                    rt::Array<int32_t, 2>* table = nullptr);

// Splits a text of generators separated by ";" into symbols of 40 characters
// (",1" added where no time-inversion item is given); dimension from the first.
void Get_Generators_From_String(const std::string& text, int32_t& dimension, int32_t& number,
                                std::vector<std::string>& generators);
// Builds the group of the generators: operators, symbols, centring and
// anti-translations, centre and reduced set (the reduced set stands first in
// Op, then its inversion images, then one block per centring translation).
void Group_From_Generator_String(const std::string& text, SPG_TYPE& group);
void Group_From_Generator_List(const std::vector<std::string>& symbols, SPG_TYPE& group);
// Fills the centrosymmetry, translations, lattice letter "X" and the reduced
// set of a closed list of operators; Op is reordered as described above.
void Complete_Rational_Group(SPG_TYPE& group, const std::string& letters);

// Lattice letter of n centring vectors (rows 1..3 used): P A B C I R F, Z otherwise.
void Get_Lattice_Type(int32_t n, const rt::Array<RATIONAL, 2>& vectors, std::string& letter);
// Point group and Laue class of the 3-D rotations of the group.
void Identify_Crystallographic_Point_Group(SPG_TYPE& group);
void Identify_Laue_Class(SPG_TYPE& group);

}  // namespace zorl
