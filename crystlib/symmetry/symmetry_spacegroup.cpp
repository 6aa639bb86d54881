// Set_SpaceGroup, the constructor of SPACE_GROUP_TYPE: chooses the route
// (Hermann-Mauguin symbol, number, Hall symbol, generators, fixed list),
// has one routine produce the reduced operator set and completes the record
// (operators, texts, classes, Wyckoff orbits) in one common way.
#include <algorithm>
#include <charconv>
#include <string>

#include "crystlib/symmetry/symmetry_internal.h"
#include "crystlib/tables/zorl_spacegroup_tables.h"

namespace zorl {

using namespace symmetry_detail;

namespace {

const char* const crystal_system_names[7] = {"Triclinic", "Monoclinic", "Orthorhombic",
                                             "Tetragonal", "Trigonal",   "Hexagonal",
                                             "Cubic"};
const char* const centre_texts[3] = {"Centric (-1 not at origin)", "Acentric",
                                     "Centric (-1 at origin)"};

// Settings whose Hermann-Mauguin symbols are built through their Hall
// symbols ("P N M 21", "P 21 N M", "P M 21 N", "B A M B", "C 4 2 21",
// "C -4 B 2", "F -4 D 2").
constexpr int hall_routed_records[7] = {211, 213, 215, 375, 429, 457, 463};
bool hall_routed(int32_t j) { return std::find(std::begin(hall_routed_records), std::end(hall_routed_records), j) != std::end(hall_routed_records); }

// Number of generators of a tabulated group built from its symbol.
int32_t generators_by_number(int32_t n) {
  if (n <= 2) return 0;
  if (n <= 15) return 1;
  if (n <= 74) return 2;
  if (n <= 88) return 1;
  if (n <= 142) return 2;
  if (n <= 148) return 1;
  if (n <= 167) return 2;
  if (n <= 176) return 1;
  if (n <= 194) return 2;
  return 3;
}

// A whole text read as one integer (list-directed: blanks around it, a
// sign, digits); false when it is not.
bool read_integer(std::string_view text, int32_t& value) {
  const std::string t = rt::trim(rt::adjustl(text));
  if (t.empty()) return false;
  const char* b = t.data();
  if (*b == '+') ++b;
  const auto r = std::from_chars(b, t.data() + t.size(), value);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

int32_t first_record(auto predicate) {
  for (int32_t k = 1; k <= Num_Setting_Records; ++k)
    if (predicate(Setting_Table(k))) return k;
  return -1;
}

int32_t record_by_hm(std::string_view symbol) {
  const std::string wanted = rt::sub(symbol, 1, HM_Symbol_Length);
  return first_record([&](const SETTING_RECORD_TYPE& r) { return rt::same(r.HM_Symbol, wanted); });
}
int32_t record_by_hall(std::string_view symbol) {
  const std::string wanted = rt::sub(symbol, 1, Hall_Symbol_Length);
  return first_record(
      [&](const SETTING_RECORD_TYPE& r) { return rt::same(rt::upper(r.Hall_Symbol), wanted); });
}
int32_t record_by_number(int32_t n) {
  return first_record([&](const SETTING_RECORD_TYPE& r) { return r.Number == n; });
}
// The first character after the colon of a suffix (":H" gives "H").
std::string work_suffix_letter(const std::string& suffix) { return suffix.size() > 1 ? suffix.substr(1, 1) : " "; }

bool has_colon(std::string_view s) { return s.find(':') != std::string_view::npos; }

// The setting number of the two characters after a colon (0 when unreadable).
int32_t setting_after_colon(const std::string& s, int32_t p) {
  int32_t v = 0;
  return read_integer(rt::sub(s, p + 1, p + 2), v) ? v : 0;
}

// Wyckoff orbits of the group from the first table row with its symbol.
void fill_wyckoff(SPACE_GROUP_TYPE& group) {
  const std::string wanted = rt::sub(group.HM_Symbol, 1, Wyckoff_Symbol_Length);
  int32_t row = 0;
  for (int32_t k = 1; k <= Num_Wyckoff_Records && row == 0; ++k)
    if (rt::same(Wyckoff_Table(k).Symbol, wanted)) row = k;
  if (row == 0) return;
  const WYCKOFF_TABLE_TYPE& w = Wyckoff_Table(row);
  const int32_t nlat = group.Num_Lattice_Points;
  group.Wyckoff_Info.Num_Orbits = w.Num_Orbits;
  for (int32_t i = 1; i <= std::min(w.Num_Orbits, Max_Orbits); ++i) {
    WYCKOFF_ORBIT_TYPE& orbit = group.Wyckoff_Info.Orbits(i);
    for (auto& p : orbit.Positions) p = std::string(40, ' ');
    orbit.Num_Positions = 0;
    const std::string& text = w.Orbits(i);
    if (rt::len_trim(text) > 0) {
      orbit.Num_Positions = 1;
      orbit.Positions(1) = rt::fit(rt::adjustl(text), 40);
      IntMat3 W{};
      RealVec3 wt{};
      Read_Symmetry_Op(text, 1, W, &wt);
      Reset_Symmetry_Error();  // special positions have singular matrices
      const int32_t nops = nlat > 0 ? group.Multiplicity / nlat : 0;
      for (int32_t k = 2; k <= nops; ++k) {
        const SYM_OPER_TYPE& op = group.Ops(k);
        RealMat3 M{};
        for (int a = 1; a <= 3; ++a)
          for (int b = 1; b <= 3; ++b)
            for (int c = 1; c <= 3; ++c) M(a, b) += static_cast<float>(op.Rotation(a, c) * W(c, b));
        RealVec3 v = times(op.Rotation, wt);
        for (int a = 1; a <= 3; ++a) v(a) += op.Translation(a);
        v = reduce_into_cell(v);
        const std::string candidate = rt::fit(Op_Symbol_From_Real_Matrix(M, v), 40);
        const auto positions = orbit.Positions.span().first(static_cast<size_t>(orbit.Num_Positions));
        const auto listed = [&](const std::string& text) {
          return std::find(positions.begin(), positions.end(), text) != positions.end();
        };
        bool known = listed(candidate);
        // Otherwise the candidate moved by a centring vector may be listed:
        // each moved text is written once, not once per listed position.
        for (int32_t L = 2; L <= nlat && !known; ++L) {
          RealVec3 u{};
          for (int a = 1; a <= 3; ++a) u(a) = v(a) + group.Lattice_Vectors(a, L);
          u = reduce_into_cell(u);
          known = listed(rt::fit(Op_Symbol_From_Real_Matrix(M, u), 40));
        }
        if (!known && orbit.Num_Positions < Max_Wyckoff_Positions)
          orbit.Positions(++orbit.Num_Positions) = candidate;
      }
    }
    orbit.Orbit_Multiplicity = nlat * orbit.Num_Positions;
  }
}

}  // namespace

std::string Crystal_System_Name(int32_t code) {
  return code >= 1 && code <= 7 ? std::string(crystal_system_names[code - 1]) : std::string();
}

namespace symmetry_detail {
void take_table_data(SPACE_GROUP_TYPE& group, int32_t j) {
  const SETTING_RECORD_TYPE& r = Setting_Table(j);
  group.Number = r.Number;
  assign(group.HM_Symbol, rt::sub(r.HM_Symbol, 1, HM_Symbol_Length), SG_HM_Length);
  assign(group.Hall_Symbol, r.Hall_Symbol, SG_Hall_Length);
  Get_Laue_Name(r.Laue_Index, group.Laue_Class);
  Get_Point_Group_Name(r.Point_Group_Index, group.Point_Group);
  assign(group.Setting_Choice, r.Setting_Choice, SG_Class_Length);
  for (int i = 1; i <= 3; ++i)
    for (int c = 1; c <= 2; ++c) group.Asym_Unit(i, c) = static_cast<float>(r.Asym_Limits(i, c)) / 24.0f;
}
}  // namespace symmetry_detail

void Set_SpaceGroup(std::string_view symbol, SPACE_GROUP_TYPE& group,
                    const std::vector<std::string>* gen, std::optional<int32_t> ngen,
                    std::optional<std::string_view> mode, bool force_hall) {
  // 1. Start from the empty group.
  group = SPACE_GROUP_TYPE{};
  Reset_Symmetry_Error();
  for (int i = 1; i <= 3; ++i) group.Asym_Unit(i, 2) = 1.0f;
  Fill_Setting_Table();
  Fill_Wyckoff_Table();
  std::string mode_text = "   ";
  std::string work = rt::fit(rt::upper(rt::adjustl(symbol)), 20);
  const std::string copy = work;
  int32_t j = -1;
  const bool given_colon = has_colon(symbol);

  if (mode) {
    // 2. Mode given.
    mode_text = rt::fit(rt::upper(rt::adjustl(*mode)), 3);
    if (mode_text == "HMS") {
      j = record_by_hm(work);
      if (j < 1) j = find_hm_record(symbol);
      if (Symmetry_Error) return;
    } else if (mode_text == "ITC") {
      int32_t s = 0;
      const int32_t p = rt::index(work, ":");
      if (p > 0) {
        s = setting_after_colon(work, p);
        work = rt::fit(work.substr(0, static_cast<size_t>(p - 1)), 20);
      }
      int32_t n = 0;
      if (read_integer(work, n)) {
        if (n < 1 || n > 230) {
          Set_Symmetry_Error(" The number of the space group should be in the interval [1,230]");
          return;
        }
        j = record_by_number(n);
        // A letter after the colon names the axes of a rhombohedral group:
        // ":R" its second record (rhombohedral axes), ":H" its first.
        const char axes = p > 0 ? rt::char_at(copy, p + 1) : ' ';
        const bool pair = j < Num_Setting_Records && Setting_Table(j + 1).Number == n;
        if (axes == 'R' && pair && rt::index(Setting_Table(j + 1).HM_Symbol, ":R") > 0)
          ++j;
        else if (axes != 'H' && has_colon(Setting_Table(j).HM_Symbol) && (s == 0 || s == 2))
          ++j;
      } else {
        work = copy;
        j = record_by_hm(work);
        if (j < 1) {
          j = find_hm_record(symbol);
          if (Symmetry_Error) return;
          if (j >= 1) work = rt::fit(Setting_Table(j).HM_Symbol, 20);
        }
      }
    } else if (mode_text == "HAL") {
      j = record_by_hall(work);
    }
  } else {
    // 3. Automatic mode.
    int32_t s = 0;
    const int32_t p = rt::index(work, ":");
    std::string suffix;
    rt::FArray<float, 20> reals{};
    rt::FArray<int32_t, 20> ints{};
    int32_t count = 0;
    if (p > 0) {
      s = setting_after_colon(work, p);
      suffix = rt::trim(work.substr(static_cast<size_t>(p - 1)));
      work = rt::fit(work.substr(0, static_cast<size_t>(p - 1)), 20);
    }
    GETNUM(work, Vector_View<float>(reals.data(), 20), Vector_View<int32_t>(ints.data(), 20), count);
    if (count == 1) {
      const int32_t n = ints(1);
      if (n < 1 || n > 230) {
        Set_Symmetry_Error(" Number of Space Group out of limits");
        return;
      }
      const int32_t r = record_by_number(n);
      // A pair of records (origin choices 1 and 2, hexagonal and
      // rhombohedral axes) carries a suffix in one of its symbols; a
      // number without such a pair keeps its first record for any suffix.
      const bool two = r < Num_Setting_Records && Setting_Table(r + 1).Number == n &&
                       (has_colon(Setting_Table(r).HM_Symbol) || has_colon(Setting_Table(r + 1).HM_Symbol));
      // ":H" names the hexagonal axes (the first record), ":R" the
      // rhombohedral ones (the second).
      const char axes = p > 0 ? rt::char_at(work_suffix_letter(suffix), 1) : ' ';
      if (p == 0)
        j = has_colon(Setting_Table(r).HM_Symbol) && two ? r + 1 : r;
      else if (axes == 'H')
        j = r;
      else
        j = (s == 0 || s == 2) && two ? r + 1 : r;
      work = rt::fit(Setting_Table(j).Hall_Symbol, 20);
      mode_text = "HAL";
    } else {
      // A suffix that the table carries (":1", ":R") selects its record;
      // any other suffix (":2", ":H") gives the record of the bare symbol.
      if (!suffix.empty()) j = record_by_hm(rt::trim(work) + suffix);
      if (j < 1) j = record_by_hm(work);
      const int32_t hall_record = j < 1 ? record_by_hall(work) : -1;
      // A symbol that is neither of the table's texts may be a
      // Hermann-Mauguin symbol written without blanks, in full form or
      // with e glides ("Fm-3m", "P 2/m 2/m 2/m", "C m c e").
      if (j < 1 && hall_record < 1) {
        const std::string given = rt::trim(rt::adjustl(symbol));
        if (!suffix.empty()) j = find_hm_record(given);
        if (j < 1 && !Symmetry_Error) j = find_hm_record(given.substr(0, given.find(':')));
        if (Symmetry_Error) return;
      }
      if (j >= 1) {
        mode_text = "HMS";
        if (force_hall) {
          mode_text = "HAL";
          work = rt::fit(Setting_Table(j).Hall_Symbol, 20);
        }
        for (int r : hall_routed_records)
          if (mode_text == "HMS" && j == r) {
            mode_text = "HAL";
            work = rt::fit(Setting_Table(j).Hall_Symbol, 20);
          }
      } else {
        j = hall_record;
        mode_text = j >= 1 || !gen ? "HAL" : "GEN";
      }
    }
  }

  // 4. The route.
  Rotation_List rotations(Max_Work_Ops);
  Translation_List translations(Max_Work_Ops);
  int32_t crystal_system = 0, centre_code = 1, lattice_index = 0, nred = 0, ngenerators = 0;
  RealVec3 centre{};
  std::string lattice_symbol(2, ' ');
  std::string lattice_letter(20, ' ');
  bool keep_generators = false;
  // Table data are copied without losing the construction routine's error
  // (the Laue and point-group look-ups clear the error state).
  auto keeping_error = [&](auto&& copy) {
    const bool failed = Symmetry_Error;
    const std::string message = Symmetry_Error_Message;
    copy();
    if (failed) {
      Symmetry_Error = true;
      Symmetry_Error_Message = message;
    }
  };
  // The route through a Hall symbol, with the data of record j when j >= 1.
  auto from_hall = [&](std::string_view hall) {
    Get_SO_From_Hall(crystal_system, centre_code, lattice_index, nred, rotations, translations,
                     lattice_symbol, centre, ngenerators, hall);
    keeping_error([&] {
      if (j >= 1)
        take_table_data(group, j);
      else
        assign(group.Hall_Symbol, rt::sub(hall, 1, 16), SG_Hall_Length);
    });
    assign(group.Setting_Type, "Generated from Hall symbol", SG_Setting_Type_Length);
  };
  const bool fixed = mode_text == "FIX";
  if (fixed) {
    if (!gen || !ngen) {
      Set_Symmetry_Error(" Generators should be provided if FIX option is Used");
      return;
    }
    const int32_t n = std::clamp<int32_t>(*ngen, 0, std::min<int32_t>(Max_Work_Ops, static_cast<int32_t>(gen->size())));
    for (int32_t k = 0; k < n; ++k)
      Read_Symmetry_Op((*gen)[static_cast<size_t>(k)], 1, rotations[static_cast<size_t>(k)],
                       &translations[static_cast<size_t>(k)]);
    nred = n;
    ngenerators = std::max(0, n - 1);
    if (rt::len_trim(symbol) == 0)
      Complete_Fixed_Group_Z(crystal_system, centre_code, lattice_index, n, rotations, translations,
                             lattice_symbol, centre, lattice_letter);
    else
      Complete_Fixed_Group(crystal_system, centre_code, lattice_index, n, rotations, translations,
                           lattice_symbol, centre, lattice_letter, rt::adjustl(symbol).substr(0, 1));
    assign(group.HM_Symbol, "unknown", SG_HM_Length);
    assign(group.Hall_Symbol, "unknown", SG_Hall_Length);
    assign(group.Setting_Choice, "Fixed symmetry operators (no info)", SG_Class_Length);
    assign(group.Setting_Type, "Non-Conventional (user-given operators)", SG_Setting_Type_Length);
  } else if (mode_text == "GEN") {
    if (!gen || !ngen) {
      Set_Symmetry_Error(" Generators should be provided in GEN calling Set_SpaceGroup");
      return;
    }
    const int32_t n = std::clamp<int32_t>(*ngen, 0, std::min<int32_t>(Max_Work_Ops, static_cast<int32_t>(gen->size())));
    for (int32_t k = 0; k < n; ++k) {
      bool ok = false;
      Check_Generator_Symbol((*gen)[static_cast<size_t>(k)], ok);
      if (!ok) return;
    }
    for (int32_t k = 0; k < n; ++k)
      Read_Symmetry_Op((*gen)[static_cast<size_t>(k)], 1, rotations[static_cast<size_t>(k)],
                       &translations[static_cast<size_t>(k)]);
    nred = n;
    Get_SO_From_Generators(crystal_system, centre_code, lattice_index, nred, rotations,
                           translations, lattice_symbol, centre, ngenerators, lattice_letter);
    assign(group.HM_Symbol, "unknown", SG_HM_Length);
    assign(group.Setting_Type, "Non-Conventional (user-given operators)", SG_Setting_Type_Length);
  } else if (mode_text == "HAL") {
    // A text that no record holds is read whole: the Hall reader refuses
    // what does not fit.
    from_hall(j < 1 ? rt::upper(rt::trim(rt::adjustl(symbol))) : work);
  } else if (mode_text == "HMS") {
    if ((!given_colon || j < 1) && !hall_routed(j)) {
      // A symbol found in the table (also one written without blanks or in
      // full) is read in the table's spelling.
      const std::string_view given = j >= 1 ? std::string_view(Setting_Table(j).HM_Symbol) : symbol;
      const std::string hm = rt::sub(std::string(given.substr(0, given.find(':'))), 1, 20);
      GET_SO_FROM_HMS(crystal_system, centre_code, lattice_index, nred, rotations, translations,
                      lattice_symbol, hm);
      assign(group.Setting_Type, "IT (Generated from Hermann-Mauguin symbol)", SG_Setting_Type_Length);
      keeping_error([&] {
        if (j >= 1) {
          take_table_data(group, j);
          group.Num_Generators = generators_by_number(group.Number);
        } else {
          assign(group.HM_Symbol, symbol, SG_HM_Length);
          group.Num_Generators = 0;
        }
      });
      keep_generators = true;
    } else {
      from_hall(Setting_Table(j).Hall_Symbol);
    }
  } else if (mode_text == "ITC" && j >= 1 && has_colon(Setting_Table(j).HM_Symbol)) {
    // The generator table holds the operators of origin choice 2 only: a
    // number that selects origin choice 1 is built from that record's Hall
    // symbol, so that the operators agree with the record's symbols.
    from_hall(Setting_Table(j).Hall_Symbol);
  } else if (mode_text == "ITC") {
    std::string generators(130, ' ');
    Table_Generators(work, generators);
    if (Tables_Error_State.error) {
      Set_Symmetry_Error(" Problems in SpaceGroup: " + rt::trim(work) +
                         " => the HM symbol or the number is incorrect ");
      return;
    }
    int32_t n = 0;
    std::string rest = rt::trim(generators);
    for (;;) {
      const size_t semi = rest.find(';');
      const std::string piece = rt::fit(rt::adjustl(rest.substr(0, semi)), 20);
      if (n < Max_Work_Ops) {
        Read_Symmetry_Op(piece, 1, rotations[static_cast<size_t>(n)], &translations[static_cast<size_t>(n)]);
        ++n;
      }
      if (semi == std::string::npos) break;
      rest = rest.substr(semi + 1);
    }
    nred = n;
    Get_SO_From_Generators(crystal_system, centre_code, lattice_index, nred, rotations,
                           translations, lattice_symbol, centre, ngenerators, lattice_letter);
    keeping_error([&] {
      if (j >= 1)
        take_table_data(group, j);
      else
        assign(group.HM_Symbol, symbol, SG_HM_Length);
    });
    assign(group.Setting_Type, "Generated from explicit IT generators", SG_Setting_Type_Length);
  } else {
    Set_Symmetry_Error(" Problems in SpaceGroup");
    return;
  }
  if (fixed) {
    assign(group.Crystal_System, "", SG_Crystal_System_Length);
    assign(group.Laue_Class, "", SG_Class_Length);
  } else if (crystal_system >= 1 && crystal_system <= 7) {
    assign(group.Crystal_System, crystal_system_names[crystal_system - 1], SG_Crystal_System_Length);
  }
  const int32_t nlat = std::max<int32_t>(Current_Lattice.Num_Vectors, 1);
  assign(group.Lattice_Letter, Current_Lattice.Letter, 1);
  group.Num_Lattice_Points = nlat;
  group.Lattice_Vectors = current_lattice_vectors(nlat);
  assign(group.Lattice_Symbol, lattice_symbol, 2);
  if (lattice_index >= 1 && lattice_index <= 8)
    assign(group.Bravais_Text, Bravais_Texts[lattice_index - 1], SG_Bravais_Length);
  group.Centre_Code = centre_code;
  if (centre_code >= 0 && centre_code <= 2)
    assign(group.Centrosymmetry, centre_texts[centre_code], SG_Centrosymmetry_Length);
  group.Centre_At = centre;
  group.Num_Reduced_Ops = nred;
  if (!keep_generators) group.Num_Generators = std::max(0, ngenerators);

  // 5. Completion.
  if (Symmetry_Error) {
    if (rt::len_trim(Symmetry_Error_Message) == 0)
      Set_Symmetry_Error("Error in the provided symbol/number of the space group");
    return;
  }
  nred = std::clamp<int32_t>(nred, 0, Max_Work_Ops);
  group.Hexagonal_Axes = false;
  for (int32_t k = 2; k <= nred; ++k) {
    const IntMat3& r = rotations[static_cast<size_t>(k - 1)];
    for (int c = 1; c <= 2; ++c)
      if (std::abs(r(1, c)) + std::abs(r(2, c)) + std::abs(r(3, c)) > 1) group.Hexagonal_Axes = true;
  }
  Current_Hexagonal = group.Hexagonal_Axes;
  const bool centric = centre_code == 0 || centre_code == 2;
  const std::vector<SYM_OPER_TYPE> ops =
      fixed ? expand_operators(nred, rotations, translations, 1, centre, group.Lattice_Vectors, 1)
            : expand_operators(nred, rotations, translations, centre_code, centre, group.Lattice_Vectors, nlat);
  if (!fixed) {
    // Whatever the route, what is returned is a space group: a symbol or a
    // generator list that gives anything else is an error, not a record.
    const std::string fault = check_operator_group(ops, nred, nlat, centric);
    if (!fault.empty()) {
      std::string name = rt::trim(rt::adjustl(symbol));
      if (name.size() > 40) name = name.substr(0, 37) + "...";
      group = SPACE_GROUP_TYPE{};
      Set_Symmetry_Error(" " + (name.empty() || mode_text == "GEN" ? std::string("The generators") : "'" + name + "'") +
                         " give no space group: " + fault);
      return;
    }
  }
  group.Multiplicity = static_cast<int32_t>(ops.size());
  group.Ops.allocate(group.Multiplicity);
  group.Op_Texts.allocate(group.Multiplicity);
  for (int32_t k = 1; k <= group.Multiplicity; ++k) group.Ops(k) = ops[static_cast<size_t>(k - 1)];
  // A Hall symbol that no table record holds may still give the operators
  // of one ("-I 2 2c" those of "-I 2 2ab"): the group takes that record.
  if (mode_text == "HAL" && j < 1) {
    j = record_with_operators(ops, rt::char_at(group.Lattice_Letter, 1));
    if (j >= 1) take_table_data(group, j);
  }
  for (int32_t k = 1; k <= group.Multiplicity; ++k)
    group.Op_Texts(k) = rt::fit(Op_Symbol_From_Matrix(group.Ops(k).Rotation, group.Ops(k).Translation),
                                SG_Op_Text_Length);
  if (j < 1) Get_Laue_And_Point_Group(group, group.Laue_Class, group.Point_Group);
  if (centre_code == 0) {
    // The inversion's text; a fixed list may hold it anywhere (or not at all).
    int32_t inversion = fixed ? 0 : nred + 1;
    if (fixed)
      for (int32_t k = 1; k <= group.Multiplicity && inversion == 0; ++k)
        if (is_minus_identity(group.Ops(k).Rotation)) inversion = k;
    if (inversion >= 1 && inversion <= group.Multiplicity)
      assign(group.Centrosymmetry,
             std::string(centre_texts[0]) + "  Gen(-1):" + group.Op_Texts(inversion),
             SG_Centrosymmetry_Length);
  }
  if (mode_text == "GEN") Identify_Setting_From_Operators(group);
  if (rt::len_trim(group.HM_Symbol) > 0) {
    fill_wyckoff(group);
    for (size_t k = 1; k < group.HM_Symbol.size(); ++k)
      group.HM_Symbol[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(group.HM_Symbol[k])));
  }
}

}  // namespace zorl
