// Laue class and point group: names by table number, and both determined
// from the reduced operators of a group that no table describes.
#include "crystlib/symmetry/symmetry_internal.h"

namespace zorl {

using namespace symmetry_detail;

// The position is the table number, counted from 1, so entries must not be reordered. Names are
// padded to five characters. Entries 15 and 16 are the spellings without a bar of 13 and 14.
const rt::FArray<std::string, 16> Laue_Class_Names{{
    "-1   ", "2/m  ", "mmm  ", "4/m  ", "4/mmm", "-3 R ", "-3m R", "-3   ", "-3m1 ", "-31m ",
    "6/m  ", "6/mmm", "m-3  ", "m-3m ", "m3   ", "m3m  "}};

// Numbered by position like the Laue names; 40 and 41 are the spellings without a bar of 36 and
// 39.
const rt::FArray<std::string, 41> Point_Group_Names{{
    "1    ", "-1   ", "2    ", "m    ", "2/m  ", "222  ", "mm2  ", "m2m  ", "2mm  ", "mmm  ",
    "4    ", "-4   ", "4/m  ", "422  ", "4mm  ", "-42m ", "-4m2 ", "4/mmm", "3    ", "-3   ",
    "32   ", "3m   ", "-3m  ", "312  ", "31m  ", "-31m ", "6    ", "-6   ", "6/m  ", "622  ",
    "6mm  ", "-62m ", "-6m2 ", "6/mmm", "23   ", "m-3  ", "432  ", "-43m ", "m-3m ", "m3   ",
    "m3m  "}};

void Get_Laue_Name(int32_t number, std::string& text) {
  Reset_Symmetry_Error();
  // Outside 1 to 16 the error is set and text keeps what the caller had in it.
  if (number >= 1 && number <= 16)
    assign_out(text, Laue_Class_Names(number));
  else
    Set_Symmetry_Error(" Laue Number Incorrect");
}

void Get_Point_Group_Name(int32_t number, std::string& text) {
  Reset_Symmetry_Error();
  if (number >= 1 && number <= 41)
    assign_out(text, Point_Group_Names(number));
  else
    Set_Symmetry_Error(" Point Group Number Incorrect");
}

// Counts the reduced operators by rotation type and reads the group off the counts: the branch
// follows from the highest axis, the total separates groups within it, and the axis direction
// decides between settings with equal counts. Both names are cleared first, so a combination that
// fits no branch returns them empty.
void Get_Laue_And_Point_Group(const SPACE_GROUP_TYPE& group, std::string& laue,
                              std::string& point_group) {
  assign_out(laue, "");
  assign_out(point_group, "");
  Reset_Symmetry_Error();
  const int32_t n = std::min<int32_t>(group.Num_Reduced_Ops,
                                      group.Ops.allocated() ? static_cast<int32_t>(group.Ops.size()) : 0);
  if (group.Num_Reduced_Ops == 0) {
    Set_Symmetry_Error(" No symmetry operators are given");
    return;
  }
  if (n < 0) return;
  int c[13] = {};
  std::vector<int> types(static_cast<size_t>(n));
  for (int32_t k = 1; k <= n; ++k) {
    const int t = Get_Rotation_Type(group.Ops(k).Rotation);
    if (t == 0) {
      Set_Symmetry_Error(" Rotation Not Determined");
      return;
    }
    types[static_cast<size_t>(k - 1)] = t;
    // Types run from -6 to 6, the negative ones being improper (-2 is a mirror), so adding 6 maps
    // them to 0 to 12.
    ++c[t + 6];
  }
  auto C = [&](int t) { return c[t + 6]; };
  int total = 0;
  for (int v : c) total += v;
  // Both other codes, centre at the origin and centre elsewhere, count as centric: a point group
  // ignores where the centre lies.
  const bool acentric = group.Centre_Code == 1;
  auto set = [&](const char* pg, const char* lc) {
    assign_out(point_group, pg);
    assign_out(laue, lc);
  };
  auto set_pg = [&](const char* pg) { assign_out(point_group, pg); };
  // The first reduced operator of a type, looked up in the holohedry table.
  auto first_lookup = [&](int type, int lo, int hi, bool& found) {
    found = false;
    for (int32_t k = 1; k <= n; ++k)
      if (types[static_cast<size_t>(k - 1)] == type) {
        found = true;
        int32_t index = 0;
        Check_Op_In_Cubic_Hexagonal(group.Ops(k).Rotation, lo, hi, index);
        return index;
      }
    return 0;
  };
  bool found = false;
  // Eight threefold operators are four axes with two rotations each, found only in cubic groups.
  // This has to come first: 23 also has three twofold operators and would otherwise be taken by
  // the mmm branch.
  if (C(3) + C(-3) == 8) {
    if (total == 12) {
      set(acentric ? "23" : "m-3", "m-3");
    } else if (total == 24) {
      assign_out(laue, "m-3m");
      if (!acentric) set_pg("m-3m");
      else if (C(4) == 6) set_pg("432");
      else if (C(-4) == 6) set_pg("-43m");
    }
  } else if (C(6) + C(-6) == 2) {
    // Has to be tested before the threefold branch, because a sixfold axis contains a threefold
    // one: group 6 has two operators of type 6, two of type 3, one of type 2 and the identity,
    // total 6.
    if (total == 6) {
      assign_out(laue, "6/m");
      if (!acentric) set_pg("6/m");
      else if (C(6) == 2) set_pg("6");
      else if (C(-6) == 2) set_pg("-6");
    } else if (total == 12) {
      assign_out(laue, "6/mmm");
      if (!acentric) {
        set_pg("6/mmm");
      } else {
        // -62m and -6m2 have identical counts; only the direction of a twofold axis, found through
        // the table index, tells them apart.
        if (C(-6) == 2) {
          const int e = first_lookup(2, 25, 36, found);
          if (found) set_pg(e == 31 ? "-62m" : "-6m2");
        }
        // The seven twofold operators of 622 are one along the sixfold axis and six perpendicular
        // to it.
        if (C(6) == 2 && C(2) == 7) set_pg("622");
        if (C(6) == 2 && C(-2) == 6) set_pg("6mm");
      }
    }
  } else if (C(3) + C(-3) == 2) {
    if (total == 3) {
      set(acentric ? "3" : "-3", "-3");
    } else if (total == 6 && !group.Hexagonal_Axes) {
      assign_out(laue, "-3m");
      if (!acentric) set_pg("-3m");
      else if (C(2) == 3) set_pg("32");
      else if (C(-2) == 3) set_pg("3m");
    } else if (total == 6) {
      if (acentric) {
        // On hexagonal axes 32 and 312 differ only in the direction of the twofold axes, and 3m
        // and 31m in that of the mirrors, so index 34, negative for mirrors, selects the second
        // setting and its Laue class "-31m".
        if (C(2) == 3) {
          const int e = first_lookup(2, 25, 36, found);
          if (found) {
            if (e == 34) set("312", "-31m");
            else set("32", "-3m");
          }
        }
        if (C(-2) == 3) {
          const int e = first_lookup(-2, 25, 36, found);
          if (found) {
            if (e == -34) set("31m", "-31m");
            else set("3m", "-3m");
          }
        }
      } else {
        const int e = first_lookup(-2, 25, 36, found);
        if (found) {
          if (e == -34) set("-31m", "-31m");
          else set("-3m", "-3m");
        }
      }
    }
  } else if (C(4) + C(-4) == 2) {
    if (total == 4) {
      assign_out(laue, "4/m");
      if (!acentric) set_pg("4/m");
      else if (C(4) == 2) set_pg("4");
      else if (C(-4) == 2) set_pg("-4");
    } else if (total == 8) {
      assign_out(laue, "4/mmm");
      if (!acentric) {
        set_pg("4/mmm");
      } else {
        if (C(-4) == 2) {
          const int e = first_lookup(-2, 1, 24, found);
          if (found) set_pg(e == -4 ? "-4m2" : "-42m");
        }
        // 422 has five twofold operators, one along the fourfold axis and four across it; 4mm has
        // four mirrors instead.
        if (C(4) == 2 && C(2) == 5) set_pg("422");
        if (C(4) == 2 && C(-2) == 4) set_pg("4mm");
      }
    }
  } else if (C(2) + C(-2) == 3) {
    assign_out(laue, "mmm");
    if (!acentric) {
      set_pg("mmm");
    } else {
      if (C(2) == 3) set_pg("222");
      // The single twofold axis fixes the order of the symbol: index 4 gives "2mm", 3 gives "m2m",
      // any other "mm2".
      if (C(-2) == 2) {
        const int e = first_lookup(2, 1, 24, found);
        if (found) set_pg(e == 4 ? "2mm" : (e == 3 ? "m2m" : "mm2"));
      }
    }
  } else if (C(2) + C(-2) == 1) {
    assign_out(laue, "2/m");
    if (!acentric) set_pg("2/m");
    else if (C(2) == 1) set_pg("2");
    else if (C(-2) == 1) set_pg("m");
  } else if (total == 1) {
    set(acentric ? "1" : "-1", "-1");
  }
}

}  // namespace zorl
