// A magnetic space group built from the magnetic database: found by its
// sequential number, BNS or OG symbol, with its operators, centrings,
// anti-translations, point group, parent group and centrosymmetry, and
// written in another setting on request.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "crystlib/formats/zorl_io_formats.h"
#include "crystlib/geometry/zorl_geometry_3d.h"
#include "crystlib/groups/zorl_magnetic_database.h"
#include "crystlib/math/zorl_math_general.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry_settings.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace zorl {

namespace {

constexpr int Work_Text_Length = 256;

// The database file this module read last, while that read stands: a loaded
// database read without error from the same unchanged file is not read again
// (a caller building many groups with the keep argument pays one load).
struct Database_Read_Record {
  bool valid = false;
  std::string path;
  std::filesystem::file_time_type time{};
  std::uintmax_t size = 0;
};
Database_Read_Record Last_Database_Read;

// The path the database reader opens, or empty without BROVENIX.
std::string database_path() {
  const char* home = std::getenv("BROVENIX");
  std::string path = rt::trim(home ? home : "");
  if (path.empty()) return path;
  if (path.back() != '/') path += '/';
  return path + "Databases/magnetic_data.txt";
}

bool same_file_as_last_read(const std::string& path) {
  const Database_Read_Record& last = Last_Database_Read;
  if (!last.valid || path.empty() || path != last.path) return false;
  if (!Magnetic_Db_Complete || Magnetic_Db_Error || rt::trim(Magnetic_Db_Path) != path) return false;
  std::error_code e1, e2;
  const auto time = std::filesystem::last_write_time(path, e1);
  const auto size = std::filesystem::file_size(path, e2);
  return !e1 && !e2 && time == last.time && size == last.size;
}

// Loads the database (step 1); false, with the database service's message in
// the module error, when it could not be read.
bool load_database() {
  Allocate_Magnetic_Database();
  const std::string path = database_path();
  if (same_file_as_last_read(path)) return true;
  Last_Database_Read.valid = false;
  Read_Magnetic_Database();
  if (Magnetic_Db_Error || !Magnetic_Db_Complete) {
    // Arrays allocated for a read that never happened hold no groups.
    Remove_Magnetic_Database();
    Set_IO_Formats_Error(rt::trim(Magnetic_Db_Error_Message));
    return false;
  }
  std::error_code e1, e2;
  Last_Database_Read.time = std::filesystem::last_write_time(path, e1);
  Last_Database_Read.size = std::filesystem::file_size(path, e2);
  Last_Database_Read.path = path;
  Last_Database_Read.valid = !e1 && !e2;
  return true;
}

// The first item of a text read as an integer in free format.
bool read_integer(std::string_view text, int32_t& n) {
  n = 0;
  return rt::read_list_ios(text, n) == 0;
}

std::string number_in_four(int32_t n) {
  const std::string digits = std::to_string(n);
  return digits.size() > 4 ? std::string("****") : std::string(4 - digits.size(), ' ') + digits;
}

// The sequential number of the group named by symbol; 0 with the error set.
int32_t find_group(std::string_view symbol) {
  const auto& db = MAGNETIC_DATABASE;
  int32_t n = 0;
  if (read_integer(symbol, n)) {
    if (n >= 1 && n <= Magnetic_Db_Groups) return n;
    Set_IO_Formats_Error(" => The number of the Shubnikov group: " + number_in_four(n) + " is illegal!");
    return 0;
  }
  // Exact: case and leading blanks count, trailing blanks do not.
  for (int32_t k = 1; k <= Magnetic_Db_Groups; ++k)
    if (rt::same(symbol, db.Bns_Symbol(k)) || rt::same(symbol, db.Og_Symbol(k))) return k;
  Set_IO_Formats_Error(" => The BNS symbol: " + rt::trim(symbol) + " is illegal! ");
  return 0;
}

// The point group of a BNS symbol: the lattice symbol dropped, glides made
// mirrors, screw subscripts removed; "1'" added for a type-4 group.
std::string magnetic_point_group(const std::string& bns, int32_t type) {
  if (type < 1 || type > 4) return "";
  const size_t first = type == 4 ? 3 : 1;  // 0-based start after the lattice symbol
  const size_t last = static_cast<size_t>(rt::len_trim(bns));
  std::string pg = first < bns.size() ? bns.substr(first) : std::string();
  pg += "  ";  // room for the blank written after a trailing "_"
  for (size_t i = first; i < last; ++i) {
    const size_t j = i - first;
    const char c = bns[i];
    if (std::string_view("abcdegn").find(c) != std::string_view::npos) {
      pg[j] = 'm';
    } else if (c == '_') {
      pg[j] = ' ';
      pg[j + 1] = ' ';
    }
  }
  if (type == 4) pg = rt::trim(pg) + "1'";
  return Remove_Blanks(pg);
}

// Every "'" blanked and every blank removed.
std::string without_primes(std::string text) {
  for (char& c : text)
    if (c == '\'') c = ' ';
  return rt::trim(Remove_Blanks(text));
}

int32_t integer_before_dot(const std::string& number_text) {
  int32_t n = 0;
  const std::string head = number_text.substr(0, number_text.find('.'));
  return read_integer(head, n) ? n : 0;
}

// Step 6: the parent group, from the caller's text or from the numbers and symbols.
void set_parent(MAGNETIC_SPACE_GROUP_TYPE& g, std::optional<std::string_view> parent) {
  if (parent) {
    // Words: symbol, then a number and a transformation, or a transformation alone.
    std::string work = rt::adjustl(rt::fit(*parent, Work_Text_Length));
    size_t p = work.find(' ');
    if (p == std::string::npos) p = work.size();
    // Taken from the left-adjusted text: a parent passed with leading blanks
    // keeps its symbol whole.
    g.Parent_Symbol = rt::fit(work.substr(0, p), 20);
    work = rt::adjustl(rt::fit(work.substr(p), Work_Text_Length));
    size_t q = work.find(' ');
    if (q == std::string::npos) q = work.size();
    const std::string second = work.substr(0, q + 1 <= work.size() ? q + 1 : q);
    int32_t number = 0;
    if (!read_integer(second, number)) {
      g.Parent_Number = 0;
      g.From_Parent = rt::fit(second, 80);
      return;
    }
    g.Parent_Number = number;
    work = rt::adjustl(work.substr(q));
    g.From_Parent = rt::fit(work.substr(0, work.find(' ')), 80);
    return;
  }
  if (g.MagType >= 4) {
    g.Parent_Number = integer_before_dot(g.OG_Number);
    std::string symbol = rt::fit(g.OG_Symbol, 20);
    const size_t blanked = symbol[2] == '2' ? 3 : 2;  // the subscript of "P_2s" is two characters
    symbol.replace(1, blanked, blanked, ' ');
    g.Parent_Symbol = rt::fit(without_primes(symbol), 20);
    return;
  }
  g.Parent_Number = integer_before_dot(g.BNS_Number);
  std::string symbol = rt::fit(g.BNS_Symbol, 20);
  if (g.MagType == 2) {  // a grey group's symbol ends in "1'"
    const int end = rt::len_trim(symbol);
    symbol = rt::fit(symbol.substr(0, static_cast<size_t>(std::max(end - 2, 0))), 20);
  }
  g.Parent_Symbol = rt::fit(without_primes(symbol), 20);
}

std::string crystal_system(int32_t n) {
  if (n >= 1 && n <= 7) return "Triclinic";
  if (n >= 8 && n <= 98) return "Monoclinic";
  if (n >= 99 && n <= 660) return "Orthorhombic";
  if (n >= 661 && n <= 1230) return "Tetragonal";
  if (n >= 1231 && n <= 1338) return "Trigonal";
  if (n >= 1339 && n <= 1502) return "Hexagonal";
  if (n >= 1503 && n <= 1651) return "Cubic";
  return "Unknown";
}

bool is_identity(const IntMat3& r, int sign = 1) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      if (r(i, j) != (i == j ? sign : 0)) return false;
  return true;
}

bool equal_matrices(const IntMat3& a, const IntMat3& b) {
  return Equal_Int_Matrices(Matrix_View<const int32_t>::column_major(a.data(), 3, 3),
                            Matrix_View<const int32_t>::column_major(b.data(), 3, 3), 3);
}

// The phase of a moment part: +1 when the moment turns as an axial vector
// under the rotation, -1 when time reversal goes with it.
float phase_of(const IntMat3& rotation, const IntMat3& moment) {
  IntMat3 axial = rotation;
  if (Determinant_Int3(rotation) <= 0)
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) axial(i, j) = -rotation(i, j);
  return equal_matrices(moment, axial) ? 1.0f : -1.0f;
}

// The x,y,z part of "(x,y,z;u,v,w)".
std::string xyz_part(const std::string& text) {
  const size_t semicolon = text.find(';');
  return text.substr(1, semicolon == std::string::npos ? std::string::npos : semicolon - 1);
}

// Operator m of group n from the general position (site 1) of its BNS description.
void operator_from_general_position(int32_t n, int32_t m, SYM_OPER_TYPE& op, MSYM_OPER_TYPE& mop) {
  const auto& db = MAGNETIC_DATABASE;
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) {
      op.Rotation(i, j) = db.Bns_Wyckoff_Xyz(i, j, m, 1, n);
      mop.Rotation(i, j) = db.Bns_Wyckoff_Moment(i, j, m, 1, n);
    }
    op.Translation(i) = static_cast<float>(db.Bns_Wyckoff_Translation(i, m, 1, n)) /
                        static_cast<float>(db.Bns_Wyckoff_Denominator(m, 1, n));
  }
}

// Operator m of group n from its BNS operator list: the point operator of the
// table of its axes (hexagonal for BNS numbers 143 to 194), the translation,
// and the moment part det(R) x time reversal x R.
void operator_from_list(int32_t n, int32_t m, SYM_OPER_TYPE& op, MSYM_OPER_TYPE& mop) {
  const auto& db = MAGNETIC_DATABASE;
  const bool hexagonal = db.Bns_Number(1, n) >= 143 && db.Bns_Number(1, n) <= 194;
  const auto& table = hexagonal ? db.Db_Hex_Op_Matrix : db.Db_Nonhex_Op_Matrix;
  const int32_t point = db.Bns_Op_Point(m, n);  // checked against the table by the reader
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) op.Rotation(i, j) = table(i, j, point);
    op.Translation(i) =
        static_cast<float>(db.Bns_Op_Translation(i, m, n)) / static_cast<float>(db.Bns_Op_Denominator(m, n));
  }
  const int32_t factor = Determinant_Int3(op.Rotation) * db.Bns_Op_Time_Reversal(m, n);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) mop.Rotation(i, j) = factor * op.Rotation(i, j);
}

// Steps 3 to 14 for group n into the work group; false with the error set
// when the database entry cannot make a group.
bool build_group(int32_t n, MAGNETIC_SPACE_GROUP_TYPE& g, bool mxyz) {
  auto& db = MAGNETIC_DATABASE;
  g.Shubnikov_Number = n;
  g.BNS_Number = rt::fit(db.Bns_Number_Text(n), 15);
  g.OG_Number = rt::fit(db.Og_Number_Text(n), 15);
  g.BNS_Symbol = rt::fit(db.Bns_Symbol(n), 34);
  g.OG_Symbol = rt::fit(db.Og_Symbol(n), 34);
  g.MagType = db.Mag_Type(n);
  g.Mag_Point_Group = rt::fit(magnetic_point_group(g.BNS_Symbol, g.MagType), 34);

  g.Standard_Setting = true;
  g.Mx_Form = mxyz;
  g.Cell_Known = true;
  g.Constraints_Given = false;
  g.From_Parent = rt::fit("", 80);
  g.To_Standard = rt::fit("a,b,c;0,0,0", 80);
  g.From_Standard = g.To_Standard;
  g.Crystal_System = rt::fit(crystal_system(n), 12);
  g.Lattice_Type = rt::fit(db.Bns_Symbol(n).substr(0, g.MagType == 4 ? 3 : 1), 3);
  g.Lattice_Symbol = rt::fit(g.Lattice_Type, 4);

  // Lattice: the null vector first, then entries 4.. of the database list
  // (the first three are the unit translations).
  // A grey group's general position lists each spatial operator once, with a
  // null moment part (no moment survives 1'): built from it the group would
  // lose its primed half and mark every operator as time-reversed. Its
  // operator list holds both halves with their time reversal, so a grey group
  // is built from that list (same order, same lattice).
  const bool grey = g.MagType == 2;
  const int32_t lattice_count = db.Bns_Lattice_Count(n);
  const int32_t P = grey ? db.Ops_Count(n) : db.Wyckoff_Pos_Count(1, n);
  const int32_t multiplicity = grey ? P * (lattice_count - 2) : db.Wyckoff_Multiplicity(1, n);
  if (lattice_count < 3 || P < 1 || multiplicity != P * (lattice_count - 2)) {
    Set_IO_Formats_Error(" => The magnetic data base entry " + std::to_string(n) +
                         " does not describe a group: " + std::to_string(P) + " general positions, multiplicity " +
                         std::to_string(multiplicity) + ", " + std::to_string(lattice_count) +
                         " lattice translations");
    return false;
  }
  g.Num_Lat = lattice_count - 2;
  g.Latt.allocate(3, g.Num_Lat);
  g.Latt.fill(0.0f);
  for (int32_t i = 4; i <= lattice_count; ++i)
    for (int c = 1; c <= 3; ++c)
      g.Latt(c, i - 2) = static_cast<float>(db.Bns_Lattice_Vector(c, i, n)) /
                         static_cast<float>(db.Bns_Lattice_Denominator(i, n));

  g.Multiplicity = multiplicity;
  g.Op_Symbols.allocate(multiplicity);
  g.Ops.allocate(multiplicity);
  g.MOp_Symbols.allocate(multiplicity);
  g.MOps.allocate(multiplicity);

  // The reduced set: the listed positions of the general site.
  std::string work(Work_Text_Length, ' ');
  int32_t anti = 0;
  for (int32_t m = 1; m <= P; ++m) {
    SYM_OPER_TYPE& op = g.Ops(m);
    MSYM_OPER_TYPE& mop = g.MOps(m);
    if (grey)
      operator_from_list(n, m, op, mop);
    else
      operator_from_general_position(n, m, op, mop);
    mop.Phase = phase_of(op.Rotation, mop.Rotation);
    work.assign(Work_Text_Length, ' ');
    if (g.Mx_Form) {
      Mag_Op_Symbol(op.Rotation, mop.Rotation, op.Translation, work, true);
      std::string rest = rt::adjustl(work);
      const size_t blank = rest.find(' ');
      g.Op_Symbols(m) = rt::fit(rest.substr(0, blank), 40);
      rest = rt::adjustl(rest.substr(blank));
      g.MOp_Symbols(m) = rt::fit(rest.substr(0, rest.find(' ')), 40);
    } else {
      Mag_Op_Symbol(op.Rotation, mop.Rotation, op.Translation, work);
      const size_t semicolon = work.find(';');
      const size_t last = static_cast<size_t>(rt::len_trim(work));
      g.Op_Symbols(m) = rt::fit(xyz_part(work), 40);
      g.MOp_Symbols(m) = rt::fit(work.substr(semicolon + 1, last - 1 - (semicolon + 1)), 40);
    }
    if (g.MagType != 2 && is_identity(op.Rotation) && mop.Phase < 0.0f) ++anti;
  }

  // Centring copies of the reduced set.
  if (g.Num_Lat >= 2) {
    anti *= g.Num_Lat;
    for (int32_t L = 2; L <= g.Num_Lat; ++L) {
      for (int32_t m = 1; m <= P; ++m) {
        const int32_t k = (L - 1) * P + m;
        g.Ops(k).Rotation = g.Ops(m).Rotation;
        std::vector<float> t(3);
        for (int i = 1; i <= 3; ++i) t[static_cast<size_t>(i - 1)] = g.Ops(m).Translation(i) + g.Latt(i, L);
        const std::vector<float> reduced = Reduce_Into_Cell(t);
        for (int i = 1; i <= 3; ++i) g.Ops(k).Translation(i) = reduced[static_cast<size_t>(i - 1)];
        g.MOps(k) = g.MOps(m);
        g.MOp_Symbols(k) = g.MOp_Symbols(m);
        work.assign(Work_Text_Length, ' ');
        Mag_Op_Symbol(g.Ops(k).Rotation, g.MOps(k).Rotation, g.Ops(k).Translation, work);
        g.Op_Symbols(k) = rt::fit(xyz_part(work), 40);
      }
    }
  }

  // Anti-translations: pure translations combined with time reversal.
  g.Num_aLat = anti;
  g.aLatt.allocate(3, anti);
  g.aLatt.fill(0.0f);
  if (g.MagType != 2) {
    int32_t column = 0;
    for (int32_t k = 1; k <= g.Multiplicity && column < anti; ++k) {
      if (!is_identity(g.Ops(k).Rotation) || g.MOps(k).Phase >= 0.0f) continue;
      ++column;
      for (int i = 1; i <= 3; ++i) g.aLatt(i, column) = g.Ops(k).Translation(i);
    }
  }

  // Centrosymmetry: an inversion without time reversal, at the origin or not.
  g.Centred = 0;
  int32_t inversion = 0;
  for (int32_t m = 1; m <= P; ++m) {
    if (!is_identity(g.Ops(m).Rotation, -1) || g.MOps(m).Phase <= 0.0f) continue;
    g.Centred = 1;
    inversion = m;
    const RealVec3& t = g.Ops(m).Translation;
    if (std::fabs(t(1)) + std::fabs(t(2)) + std::fabs(t(3)) < 0.001f) {
      g.Centred = 2;
      break;
    }
  }
  g.NumOps = P;
  g.Centre = rt::fit("Non-Centrosymmetric", 80);
  if (g.Centred == 1) {
    g.Centre = rt::fit("Centrosymmetric, -1 not @the origin ", 80);
    for (int i = 1; i <= 3; ++i) g.Centre_coord(i) = 0.5f * g.Ops(inversion).Translation(i);
  } else if (g.Centred == 2) {
    g.Centre = rt::fit("Centrosymmetric, -1@the origin ", 80);
    g.NumOps = P / 2;
  }
  return true;
}

}  // namespace

void Reset_IO_Formats_Module() {
  IO_Formats_Error_State.reset();
  Last_Database_Read = Database_Read_Record{};
}

void Set_Magnetic_Group_From_Database(std::string_view symbol, std::string_view setting,
                                      MAGNETIC_SPACE_GROUP_TYPE& group, std::optional<std::string_view> parent,
                                      std::optional<bool> mxyz, bool keep_database,
                                      std::optional<bool> setting_flag) {
  group = MAGNETIC_SPACE_GROUP_TYPE{};
  Reset_IO_Formats_Error();
  // The database is released on every way out unless the caller keeps it; a
  // stop of the reader has released it already.
  struct Release {
    bool keep;
    ~Release() {
      if (!keep) Remove_Magnetic_Database();
    }
  } release{keep_database};

  if (!load_database()) return;
  const int32_t n = find_group(symbol);
  if (n == 0) return;

  MAGNETIC_SPACE_GROUP_TYPE work;
  if (!build_group(n, work, mxyz.value_or(false))) return;
  set_parent(work, parent);

  const std::string wanted = rt::trim(setting);
  if (!wanted.empty() && wanted != "a,b,c;0,0,0") {
    Setting_Change_MagGroup(setting, work, group, setting_flag);
    // A setting that makes no transformation (a damaged text, a singular
    // matrix) leaves no group: a failure, never an empty group taken as read
    // (the symmetry module's message says why).
    if (Symmetry_Error) {
      group = MAGNETIC_SPACE_GROUP_TYPE{};
      Set_IO_Formats_Error(" The setting '" + wanted + "' of the magnetic group makes no transformation");
    }
  } else {
    group = std::move(work);
  }
}

}  // namespace zorl
