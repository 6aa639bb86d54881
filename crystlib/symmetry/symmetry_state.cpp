// The symmetry module's error state, its records' empty states, the signed
// rotation order and the checks against the holohedry rotations.
#include "crystlib/symmetry/symmetry_internal.h"

namespace zorl {

using namespace symmetry_detail;

// The texts start as blanks of fixed width, not as empty strings, so the length of a field doesn't
// show whether it has been filled.
SPACE_GROUP_TYPE::SPACE_GROUP_TYPE()
    : HM_Symbol(SG_HM_Length, ' '),
      Hall_Symbol(SG_Hall_Length, ' '),
      Gen_Hall_Symbol(SG_Gen_Hall_Length, ' '),
      Crystal_System(SG_Crystal_System_Length, ' '),
      Laue_Class(SG_Class_Length, ' '),
      Point_Group(SG_Class_Length, ' '),
      Setting_Choice(SG_Class_Length, ' '),
      Setting_Type(SG_Setting_Type_Length, ' '),
      Lattice_Letter(1, ' '),
      Lattice_Symbol(2, ' '),
      Bravais_Text(SG_Bravais_Length, ' '),
      Centrosymmetry(SG_Centrosymmetry_Length, ' ') {}

MAGNETIC_SPACE_GROUP_TYPE::MAGNETIC_SPACE_GROUP_TYPE()
    : BNS_Number(15, ' '),
      OG_Number(15, ' '),
      BNS_Symbol(34, ' '),
      OG_Symbol(34, ' '),
      Mag_Point_Group(34, ' '),
      Parent_Symbol(20, ' '),
      To_Parent(80, ' '),
      From_Parent(80, ' '),
      To_Standard(80, ' '),
      From_Standard(80, ' '),
      Crystal_System(12, ' '),
      Lattice_Type(3, ' '),
      Lattice_Symbol(4, ' '),
      Centre(80, ' ') {}

// Makes a record ready for reuse: counts go to zero and flags to false, except Mx_Form, which
// starts true. The text widths repeat those of the constructor, so change both together.
void Init_Magnetic_SpaceGroup(MAGNETIC_SPACE_GROUP_TYPE& group) {
  group.Shubnikov_Number = 0;
  group.MagType = 0;
  group.Parent_Number = 0;
  group.Multiplicity = 0;
  group.Aux_Count = 0;
  group.Num_Kv = 0;
  assign(group.BNS_Number, "", 15);
  assign(group.OG_Number, "", 15);
  assign(group.BNS_Symbol, "", 34);
  assign(group.OG_Symbol, "", 34);
  assign(group.Parent_Symbol, "", 20);
  group.Standard_Setting = false;
  group.Cell_Known = false;
  group.Constraints_Given = false;
  group.Mx_Form = true;
  assign(group.To_Parent, "", 80);
  assign(group.From_Parent, "", 80);
  assign(group.To_Standard, "", 80);
  assign(group.From_Standard, "", 80);
}

void Reset_Symmetry_Error() {
  Symmetry_Error = false;
  Symmetry_Error_Message = std::string(Symmetry_Message_Length, ' ');
}

// A later error replaces the message of an earlier one; the flag stays set until
// Reset_Symmetry_Error.
void Set_Symmetry_Error(std::string_view message) {
  Symmetry_Error = true;
  Symmetry_Error_Message = rt::fit(message, Symmetry_Message_Length);
}

// The operator keys cached in record_keys are statics of that function and survive this call; they
// depend only on the constant setting table.
void reset_symmetry_module() { Symmetry_State.reset(); }

// Trace and determinant don't change with the choice of axes, so the order comes out the same in
// cubic and hexagonal settings. For example diag(-1,-1,1) has d = 1 and t = -1, a two-fold axis:
// 2. A result of 0 means no crystallographic rotation.
int32_t Get_Rotation_Type(const IntMat3& rotation) {
  const int32_t t = rotation(1, 1) + rotation(2, 2) + rotation(3, 3);
  const int32_t d = Determinant_Int3(rotation);
  if (d == 1) {
    switch (t) {
      case 3: return 1;
      case 2: return 6;
      case 1: return 4;
      case 0: return 3;
      case -1: return 2;
      default: return 0;
    }
  }
  // An improper operation is minus a proper one, so its trace changes sign: the mirror
  // diag(1,1,-1) has t = 1 and gives -2.
  if (d == -1) {
    switch (t) {
      case 1: return -2;
      case 0: return -3;
      case -1: return -4;
      case -2: return -6;
      case -3: return -1;
      default: return 0;
    }
  }
  return 0;
}

void Check_Op_In_Cubic_Hexagonal(const IntMat3& rotation, int32_t first, int32_t last,
                                 int32_t& index) {
  Reset_Symmetry_Error();
  // The clamped limits also choose the message below: a call with 0 and 24 counts as the range 1
  // to 24.
  first = std::max(first, 1);
  last = std::min(last, 36);
  // The whole range is tried as it stands before any entry is negated. Index j means entry j and
  // -j its negative, which leaves 0 free for "not found".
  for (int sign = 1; sign >= -1; sign -= 2) {
    for (int32_t j = first; j <= last; ++j) {
      const IntMat3 entry = sign > 0 ? Holohedry_Rotations(j) : negated(Holohedry_Rotations(j));
      if (entry == rotation) {
        index = sign * j;
        return;
      }
    }
  }
  index = 0;
  std::string message = " Try to re-write your S.O. using a rotational part";
  if (first == 1 && last == 24)
    message += " identical to a S.O. of the space group P m -3 m";
  else if (first == 25 && last == 36)
    message += " identical to a S.O. of the space group P 6/m m m";
  else
    message += " identical to a S.O. of the space group P m -3 m or P 6/m m m";
  Set_Symmetry_Error(message);
}

void Centring_Letter_From_Vectors(int32_t n, const rt::Array<float, 2>& vectors,
                                  std::string& letter) {
  static constexpr int rows[6][3] = {{0, 6, 6}, {6, 0, 6}, {6, 6, 0},
                                     {6, 6, 6}, {8, 4, 4}, {4, 8, 8}};
  if (n == 0) {
    assign_out(letter, "P");
    return;
  }
  // Flags A, B, C, I, R, F.
  bool flag[6] = {false, false, false, false, false, false};
  for (int32_t k = 1; k <= n && k <= vectors.size(2); ++k) {
    int m[3];
    // Twelfths turn halves and thirds into whole numbers, so rounded input compares exactly:
    // (0.6667, 0.3333, 0.3333) becomes 8, 4, 4. Components must already lie within the cell, as
    // -1/2 gives -6 and matches no row.
    for (int i = 0; i < 3; ++i) m[i] = nint(12.0f * vectors(i + 1, k));
    for (int r = 0; r < 6; ++r) {
      if (m[0] == rows[r][0] && m[1] == rows[r][1] && m[2] == rows[r][2]) {
        // Rows 4 and 5 are the two vectors of one R lattice and share a flag.
        flag[r < 5 ? r : 4] = true;
        break;
      }
    }
  }
  // Two face centrings add up to the third, so any two already mean F.
  if (static_cast<int>(flag[0]) + static_cast<int>(flag[1]) + static_cast<int>(flag[2]) >= 2) {
    flag[0] = flag[1] = flag[2] = flag[3] = false;
    flag[5] = true;
  } else {
    // P stands only if no flag is set; otherwise the loop below overwrites it.
    assign_out(letter, "P");
  }
  static constexpr const char* letters[6] = {"A", "B", "C", "I", "R", "F"};
  for (int r = 0; r < 6; ++r)
    if (flag[r]) assign_out(letter, letters[r]);
}

}  // namespace zorl
