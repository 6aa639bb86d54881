// The restraints template run: the neighbours of every atom under every
// operator of the group with distances and their standard deviations (into
// Coordination_Table), the angles between neighbours with the deviations of
// the three angles of each triangle, and what goes with them: the listing,
// the restraints template file (distance table, DFIX and AFIX lines) and the
// geometry CIF items (symmetry, bond and angle loops).
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "crystlib/geometry_calc/geometry_neighbour_search.h"
#include "crystlib/geometry_calc/zorl_geometry_calc.h"
#include "crystlib/math/zorl_angle_constants.h"
#include "crystlib/math/zorl_math_general.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry_settings.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {
namespace {

// Runs one neighbour search per atom and passes each accepted image on as it is found: to
// Coordination_Table, to the listing and to the two writers, Restraints_File and Geometry_Cif. The
// images of the current atom are also kept as slots, and every pair of slots within the angle
// limit then forms a triangle with three angles. Both writers print some text at once but hold
// back the lines that must stand together until all atoms are done. An atom with too many
// neighbours ends the whole run through Geom_Error_State.
constexpr int Store_Line_Length = 132;
// Room of the stores of the restraints file and of the CIF loops.
constexpr int32_t Restraint_Store_Room = 3500;
// A full CIF store drops further lines, whereas a full restraint store overwrites its last one.
constexpr int32_t Cif_Bond_Room = 1500;
constexpr int32_t Cif_Angle_Room = 6000;
// Added to dmax / L before rounding: a limit of 3 and an axis of 10 give nint(2.8) = 3, so
// translations -3 to 3. The extra cells are needed because neither the atoms nor their operator
// images are brought back into one cell before the search.
constexpr float Search_Margin = 2.5f;
const char* const Angle_Dash_Line = "   -------------------------------------------------------";

// A value and its deviation as SetNum_Std writes them (20 characters).
std::string num_text(float value, float sigma) {
  std::string t(20, ' ');
  SetNum_Std(value, sigma, t);
  return t;
}

std::string first(const std::string& s, int n) { return rt::fit(s, n); }

// One neighbour of the current central atom.
struct Slot {
  // op is the one-based number of the operator in the group, which lets it index Ops and Op_Texts.
  // shift holds lattice translations alone; the operator's own translation is added by
  // Restraints_File::translation where it is wanted.
  int32_t atom = 0, op = 0;
  RealVec3 position{}, sigma{}, shift{};
  float d = 0.0f, s = 0.0f;
};

// One triangle of the current central atom A with neighbours B (slot a) and C (slot b).
struct Triangle {
  // a and b are one-based slot numbers. Each angle is named after the atom at its apex and, like
  // its deviation, is in degrees.
  int32_t a = 0, b = 0;
  float angle_a = 0, angle_b = 0, angle_c = 0, sigma_a = 0, sigma_b = 0, sigma_c = 0;
};

// The restraints template file: head, distance table with DFIX lines, AFIX
// lines and the summary.
class Restraints_File {
 public:
  // Opening with Replace discards an existing file of that name. The group is kept by reference
  // and must outlive this object.
  Restraints_File(int32_t unit, const std::string& name, const SPACE_GROUP_TYPE& group, float min_angle)
      : unit_(unit), group_(group), min_angle_(min_angle) {
    rt::open(unit, rt::Open{.file = name, .status = rt::Status::Replace, .action = rt::Action::Write});
    for (const char* line :
         {" FILE with lines for soft distance and angle constraints (restraints).",
          " It is intended to help editing PCR files with restraints by pasting, ",
          " after correcting the values as wished, to the appropriate lines.  ",
          " Lines with repeated identical distances have been excluded because symmetry ",
          " already force a hard constraint.",
          " Accidental coincidences have also been excluded, check that in list of distances! ", "", " Warning! ",
          " Symmetry constrained angles have not been eliminated,", " this has to be performed by hand!", ""})
      rt::write_line(unit, line);
    // Selects the stretch of the operator table to search, 25 to 36 for hexagonal axes and 1 to 24
    // otherwise. The local name first hides the text helper inside this constructor.
    const int32_t first = group.Hexagonal_Axes ? 25 : 1, last = group.Hexagonal_Axes ? 36 : 24;
    for (int32_t j = 1; j <= group.Multiplicity; ++j) {
      // One number is stored per operator, even when it stays 0, so that it_num can look it up by
      // op - 1.
      int32_t index = 0;
      Check_Op_In_Cubic_Hexagonal(group.Ops(j).Rotation, first, last, index);
      it_num_.push_back(index);
    }
  }

  // An operator outside the group's range gives 0 instead of reading past the vector.
  int32_t it_num(int32_t op) const {
    return op >= 1 && op <= static_cast<int32_t>(it_num_.size()) ? it_num_[static_cast<size_t>(op - 1)] : 0;
  }
  // Shift plus the operator's own translation.
  RealVec3 translation(const Slot& s) const {
    // An operator translation of 0.5 with a shift of -1 gives -0.5, the full translation that goes
    // with the rotation part.
    RealVec3 t = s.shift;
    for (int32_t k = 1; k <= 3; ++k) t(k) += group_.Ops(s.op).Translation(k);
    return t;
  }
  std::string code(const Slot& s) const {
    std::string c(8, ' ');
    Symmetry_Code_Text(s.op, s.shift, c);
    return rt::trim(c);
  }

  // Stores a table line and its DFIX line together, or neither when the distance repeats. Both
  // stores have the same room and are filled in step, so their totals in the summary agree.
  void distance(const std::string& label_i, const std::string& label_k, const Slot& s) {
    const RealVec3 t = translation(s);
    // The widths 4 + 2 + 4 + 5 + 30 + 5 add up to 50, which puts the distance at column 51. The
    // repeat test cuts the line at these positions, so a change of format must be carried over to
    // table_key.
    std::string line = first(label_i, 4) + "  " + first(label_k, 4) +
                       rt::write_string("(I5,3F10.5,5X,2F7.4)", it_num(s.op), t(1), t(2), t(3), s.d, s.s);
    line = rt::fit(line, Store_Line_Length);
    // A line repeats a stored one when it joins the same two labels (either
    // way round) and ends alike from column 51 (the distance and its sigma).
    if (table_keys_.count(table_key(line)) != 0) return;
    const std::string dfix = rt::write_string("(A,2F9.5)", "DFIX ", s.d, s.s) + "  " + rt::trim(label_i) + "  " +
                             rt::trim(label_k) + code(s);
    // When the table is full, store will overwrite its last line, so the key of that line has to
    // go first. Otherwise a later distance would be refused as a repeat of a line no longer in the
    // table.
    if (static_cast<int32_t>(table_.size()) >= Restraint_Store_Room) {
      const auto replaced = table_keys_.find(table_key(table_.back()));
      if (replaced != table_keys_.end()) table_keys_.erase(replaced);
    }
    table_keys_.insert(table_key(line));
    store(table_, line);
    store(dfix_, rt::fit(dfix, Store_Line_Length));
  }

  void angle_head(const std::string& label) {
    rt::write_line(unit_, "=> Help for possible angle restraints around atom " + rt::fit(label, 20));
  }

  // Takes the triangle's three angles in turn and skips those below the minimum. A row goes
  // straight to the file, repeated or not, while its AFIX line is stored for the summary and
  // tested for repeats. In the AFIX text the apex atom stands in the middle.
  void angles(const std::string& label_a, const std::string& label_b, const std::string& label_c, const Slot& b,
              const Slot& c, const Triangle& t) {
    // Read once on entry, so while the store is empty at that point the lines of this triangle are
    // not compared with one another.
    const bool empty_at_start = afix_.empty();
    const int32_t it_b = it_num(b.op), it_c = it_num(c.op);
    auto identity = [&](const Slot& s, int32_t it) {
      // Accepts a neighbour whose operator has table number 1 and whose shift is zero within
      // rounding.
      return it == 1 && std::fabs(s.shift(1)) + std::fabs(s.shift(2)) + std::fabs(s.shift(3)) < 0.001f;
    };
    const std::string sa = Short_Label(label_a), sb = Short_Label(label_b), sc = Short_Label(label_c);
    const std::string a6 = first(label_a, 6), code_b = code(b), code_c = code(c);
    auto row = [&](const std::string& f1, const std::string& f2, const std::string& f3, int32_t i1, int32_t i2,
                   const RealVec3& t1, const RealVec3& t2, float angle, float sigma) {
      rt::write(unit_, "(3(A6,1X),I3,I4,1X,3F8.4,1X,3F8.4,2F7.2)", f1, f2, f3, i1, i2, t1(1), t1(2), t1(3), t2(1),
                t2(2), t2(3), angle, sigma);
    };
    auto afix = [&](float angle, float sigma, const std::string& tail) {
      const std::string line = rt::fit(rt::write_string("(A,2F9.3)", "AFIX ", angle, sigma) + tail, Store_Line_Length);
      if (!empty_at_start) {
        const std::string text = rt::trim(line);
        // Lines that agree up to and including the first underscore count as the same, whatever
        // follows it. Without an underscore the whole text must match the start of a stored line.
        // This return leaves only the lambda, so the remaining angles are still handled.
        const size_t u = text.find('_');
        const std::string key = u == std::string::npos ? text : text.substr(0, u + 1);
        for (const std::string& old : afix_)
          if (old.compare(0, key.size(), key) == 0) return;
      }
      store(afix_, line);
    };
    const RealVec3 tb = translation(b), tc = translation(c);
    const std::string trim_b = rt::trim(sb), trim_c = rt::trim(sc), ta = rt::trim(label_a);
    if (t.angle_b >= min_angle_) {
      row(a6, sb, sc, it_b, it_c, tb, tc, t.angle_b, t.sigma_b);
      afix(t.angle_b, t.sigma_b, "  " + ta + " " + trim_b + code_b + " " + trim_c + code_c);
    }
    if (t.angle_c >= min_angle_) {
      row(a6, sc, sb, it_c, it_b, tc, tb, t.angle_c, t.sigma_c);
      afix(t.angle_c, t.sigma_c, "  " + ta + " " + trim_c + code_c + " " + trim_b + code_b);
    }
    // The first atom of an AFIX line carries no symmetry code. The angle at A starts from a
    // neighbour, so it is written only from one that passes the identity test; if B and C both
    // pass, it is written from either end.
    if (t.angle_a >= min_angle_ && identity(b, it_b)) {
      row(rt::adjustl(sb), a6, sc, 1, it_c, tb, tc, t.angle_a, t.sigma_a);
      afix(t.angle_a, t.sigma_a, " " + trim_b + "  " + ta + " " + trim_c + code_c);
    }
    if (t.angle_a >= min_angle_ && identity(c, it_c)) {
      row(rt::adjustl(sc), " " + first(label_a, 5), sb, 1, it_b, tc, tb, t.angle_a, t.sigma_a);
      afix(t.angle_a, t.sigma_a, " " + trim_c + "  " + ta + " " + trim_b + code_b);
    }
  }

  // The rows already written stay in the file, but the stored lines are lost. The class has no
  // destructor that closes the unit, so each run must end in this call or in close.
  void abandon() { rt::close(unit_); }

  void close() {
    // Counts the stored lines, so the total cannot pass Restraint_Store_Room.
    rt::write(unit_, "(/,A,I5)", "=> Total number of independent distances: ", static_cast<int32_t>(table_.size()));
    rt::write_line(unit_, "   List of possible restraints: ");
    rt::write_line(unit_, "");
    rt::write_line(unit_, " At1   At2  ITnum     T1        T2        T3          DIST   SIGMA");
    for (const std::string& l : table_) rt::write_line(unit_, "  " + rt::trim(l));
    for (const char* line : {"", "   ========================================= ",
                             "   List of possible restraints in CFL format ", "   ========================================= ", ""})
      rt::write_line(unit_, line);
    rt::write(unit_, "(/,A,I5)", "=> Total number of independent distance restraints: ", static_cast<int32_t>(dfix_.size()));
    for (const std::string& l : dfix_) rt::write_line(unit_, rt::trim(l));
    rt::write(unit_, "(/,A,I5)", "=> Total number of possible angle restraints: ", static_cast<int32_t>(afix_.size()));
    for (const std::string& l : afix_) rt::write_line(unit_, rt::trim(l));
    rt::close(unit_);
  }

 private:
  // A full store keeps its room: a further line replaces the last one.
  static void store(std::vector<std::string>& lines, const std::string& line) {
    if (static_cast<int32_t>(lines.size()) < Restraint_Store_Room) lines.push_back(line);
    else lines.back() = line;
  }

  // The two label fields in order, then the line from column 51: equal for
  // the lines that the repeat test takes as the same. The set of the stored
  // lines' keys keeps that test from scanning the whole table per distance.
  static std::string table_key(const std::string& line) {
    // Sorting the labels makes C1 to O2 and O2 to C1 share a key. That matters because each atom
    // takes its turn as the central one, so the same pair comes up from both ends.
    std::string a = line.substr(0, 4), b = line.substr(6, 4);
    if (b < a) std::swap(a, b);
    return a + b + line.substr(std::min<size_t>(50, line.size()));
  }

  int32_t unit_;
  const SPACE_GROUP_TYPE& group_;
  float min_angle_;
  std::vector<int32_t> it_num_;
  std::vector<std::string> table_, dfix_, afix_;
  // Holds one key for each line now in table_; distance keeps the two in step.
  std::unordered_multiset<std::string> table_keys_;
};

// The geometry CIF items: head, bond and angle lines, the two loops.
class Geometry_Cif {
 public:
  // Writes to a unit that the caller has opened and will close. The symmetry part goes out at
  // once, but bonds and angles are found interleaved, atom by atom, and have to wait in stores so
  // that each loop comes out in one piece.
  Geometry_Cif(int32_t unit, const SPACE_GROUP_TYPE& group) : unit_(unit) {
    for (const char* line : {" ", "#=============================================================================#",
                             "#                      UNIT CELL INFORMATION                                  #",
                             "#=============================================================================#"})
      rt::write_line(unit, line);
    rt::write_line(unit, "_symmetry_cell_setting                " + rt::trim(group.Crystal_System));
    rt::write_line(unit, "_symmetry_space_group_name_H-M       '" + rt::trim(group.HM_Symbol) + "'");
    rt::write_line(unit, "_symmetry_space_group_name_Hall      '" + rt::trim(group.Hall_Symbol) + "'");
    rt::write_line(unit, " ");
    rt::write_line(unit, "loop_");
    rt::write_line(unit, "    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'");
    for (int32_t j = 1; j <= group.Multiplicity; ++j) rt::write_line(unit, "'" + rt::trim(group.Op_Texts(j)) + "'");
    for (const char* line : {" ", "#=============================================================================#",
                             "#                       MOLECULAR GEOMETRY                                    #",
                             "#=============================================================================#"})
      rt::write_line(unit, line);
  }

  // Takes every accepted neighbour, without the distance limit and the repeat test that restraint
  // lines pass through.
  void bond(const std::string& label_i, const std::string& label_k, const Slot& s) {
    if (static_cast<int32_t>(bonds_.size()) >= Cif_Bond_Room) return;
    bonds_.push_back(first(label_i, 4) + "  " + first(label_k, 4) + " " + first(num_text(s.d, s.s), 12) +
                     first(code(s) + " ?", 12));
  }

  void angle(const std::string& label_a, const std::string& label_b, const std::string& label_c, const Slot& b,
             const Slot& c, const Triangle& t) {
    // Only the angle at the central atom is recorded, and only above 45 degrees, a fixed limit
    // independent of the restraints' minimum. The negated form also drops a NaN angle.
    if (!(t.angle_a > 45.0f) || static_cast<int32_t>(angles_.size()) >= Cif_Angle_Room) return;
    // The central atom A stands second, as the apex. It is at its listed position, so just B and C
    // carry symmetry codes; the closing question mark fills the publication flag.
    angles_.push_back(first(Short_Label(label_b), 4) + " " + first(Short_Label(label_a), 4) + " " + Short_Label(label_c) +
                      first(num_text(t.angle_a, t.sigma_a), 12) + " " + rt::trim(code(b)) + " " +
                      rt::trim(code(c) + " ?"));
  }

  void loops() {
    // A CIF loop needs at least one row of values, so an empty store writes no loop head either.
    if (!bonds_.empty()) {
      for (const char* line : {"loop_", "   _geom_bond_atom_site_label_1", "   _geom_bond_atom_site_label_2",
                               "   _geom_bond_distance", "   _geom_bond_site_symmetry_2", "   _geom_bond_publ_flag"})
        rt::write_line(unit_, line);
      for (const std::string& l : bonds_) rt::write_line(unit_, rt::trim(l));
    }
    if (!angles_.empty()) {
      for (const char* line : {"", "loop_", "   _geom_angle_atom_site_label_1", "   _geom_angle_atom_site_label_2",
                               "   _geom_angle_atom_site_label_3", "   _geom_angle", "   _geom_angle_site_symmetry_1",
                               "   _geom_angle_site_symmetry_3", "   _geom_angle_publ_flag"})
        rt::write_line(unit_, line);
      for (const std::string& l : angles_) rt::write_line(unit_, rt::trim(l));
    }
  }

 private:
  // " nnn_555": the operator and the shift + 5 in one digit per component
  // (an asterisk when it does not fit).
  static std::string code(const Slot& s) {
    // Operator 2 with shift (0, -1, 1) gives 2_546. One digit covers shifts from -5 to 4; a shift
    // of 5 would need 10 and shows as an asterisk.
    std::string c = rt::write_string("(1X,I3,A)", s.op, "_");
    for (int32_t k = 1; k <= 3; ++k) {
      const long v = std::lround(s.shift(k) + 5.0f);
      c += v >= 0 && v <= 9 ? static_cast<char>('0' + v) : '*';
    }
    return c;
  }

  int32_t unit_;
  std::vector<std::string> bonds_, angles_;
};

}  // namespace

// An output whose unit is absent is left out, but Coordination_Table is filled in any case. Angles
// are worked out only for an angle_dist_limit above 0.001.
void Write_Restraints_Template(float dist_limit, float angle_dist_limit, const CELL_TYPE& cell,
                               const SPACE_GROUP_TYPE& group, const ATOM_LIST_TYPE& atoms,
                               std::optional<int32_t> listing_unit, std::optional<int32_t> restraints_unit,
                               std::optional<int32_t> cif_unit, std::optional<std::string_view> restraints_file,
                               std::optional<float> restraint_dist_limit, std::optional<float> restraint_min_angle) {
  int32_t max_neighbours = 0;
  // Comes before the writers are created, so a table that cannot be had leaves no restraints file
  // opened or replaced.
  if (!geometry_search::Start_Table_Search(atoms, group, dist_limit, max_neighbours)) return;
  const int32_t nat = std::max(atoms.Num_Atoms, 0);
  COORDINATION_TABLE_TYPE& table = Coordination_Table;
  // The cell's own frame, so that its standard deviations count in those of
  // the distances and angles.
  RealDeriv336 deriv{};
  Get_Deriv_Orth_Cell(cell, deriv, cell.CarType);
  // A listing unit below 1 counts as no listing.
  const bool listing = listing_unit && *listing_unit >= 1;
  const int32_t lu = listing ? *listing_unit : 0;
  const bool with_angles = angle_dist_limit > 0.001f;
  // A limit above dist_limit adds nothing, since the search has already stopped at dist_limit.
  const float restraint_limit = restraint_dist_limit.value_or(dist_limit);
  std::optional<Restraints_File> restraints;
  if (restraints_unit)
    restraints.emplace(*restraints_unit, std::string(restraints_file.value_or("ZORL_Restraints.tpcr")), group,
                       restraint_min_angle.value_or(45.0f));
  std::optional<Geometry_Cif> cif;
  if (cif_unit) cif.emplace(*cif_unit, group);

  geometry_search::Search_Scheme scheme;
  scheme.dmax = dist_limit;
  scheme.cell = &cell;
  scheme.margins = geometry_search::Rounded_Margins(dist_limit, cell, Search_Margin);
  // This list already contains the centring translations, so the scheme keeps its single null
  // centring vector; adding the vectors would only generate the same images again. Its order is
  // the group's own, which is what makes an image's op valid as an index into the group.
  scheme.ops = geometry_search::All_Ops(group);
  geometry_search::Pair_List pairs;
  auto label = [&](int32_t i) { return atoms.Atoms(i).Label; };

  std::vector<Slot> slots;
  for (int32_t i = 1; i <= nat; ++i) {
    const RealVec3 xo = atoms.Atoms(i).X, so = atoms.Atoms(i).X_Sigma;
    const std::string si = Short_Label(label(i));
    if (listing)
      geometry_search::Write_Distance_Head(
          lu, dist_limit, si, xo,
          " Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext  (tx,ty,tz)     Sym. op.");
    // Slot numbers double as row numbers in the table, so they must restart for each central atom.
    slots.clear();
    // The distance of an image comes with its standard deviation; the
    // search's tests apply to that distance.
    float sigma_of_image = 0.0f;
    // The search takes only a distance back, so the deviation travels through sigma_of_image. This
    // works because accept is called right after distance for the same image, before another one
    // can overwrite it.
    auto distance = [&](int32_t k, const RealVec3& x1) {
      float d = 0.0f;
      Distance_With_Sigma(cell, deriv, xo, x1, so, atoms.Atoms(k).X_Sigma, d, sigma_of_image);
      return d;
    };
    auto accept = [&](const geometry_search::Neighbour_Image& im) {
      // Tested before anything is stored, so n never passes the number of rows the table was
      // allocated for.
      if (static_cast<int32_t>(slots.size()) >= max_neighbours) {
        Geom_Error_State.set(" => Too many distances around atom: " + si);
        return false;
      }
      const int32_t k = im.atom, j = im.op;
      const float d = im.d, s = sigma_of_image;
      Slot sl{k, j, im.position, atoms.Atoms(k).X_Sigma, im.shift, d, s};
      slots.push_back(sl);
      const int32_t n = static_cast<int32_t>(slots.size());
      table.Neighbour_Atom(n, i) = k;
      table.Neighbour_Op(n, i) = j;
      table.Neighbour_Dist(n, i) = d;
      table.Neighbour_Sigma(n, i) = s;
      for (int32_t q = 1; q <= 3; ++q) table.Neighbour_Shift(q, n, i) = im.shift(q);
      if (listing) {
        std::string t(40, ' ');
        Vector_To_Text(im.shift, t);
        rt::write(lu, "(A,3I4,A,A,A,A,A,A12,3F8.4,A,T85,A)", " ", i, k, j, "  (", si, ")-(", Short_Label(label(k)),
                  "):", first(num_text(d, s), 12), im.position(1), im.position(2), im.position(3),
                  "  " + rt::fit(t, 40), rt::trim(group.Op_Texts(j)));
      }
      if (restraints && d <= restraint_limit) restraints->distance(label(i), label(k), sl);
      if (cif) cif->bond(label(i), label(k), sl);
      return true;
    };
    // The duplicate list restarts for each partner. Operators that bring one partner to the same
    // place therefore give one neighbour, under the first such operator, while two different atoms
    // on one site both stay.
    if (!geometry_search::Search_Neighbours(
            scheme, xo, nat, [&](int32_t k) { return atoms.Atoms(k).X; }, distance, accept, pairs)) {
      // The run stops: the restraints file is closed without its summary.
      if (restraints) restraints->abandon();
      return;
    }
    const int32_t n = static_cast<int32_t>(slots.size());
    // Set only once the atom's search has run to its end, after the rows it counts have been
    // filled.
    table.Neighbour_Count(i) = n;
    if (!with_angles) continue;

    if (restraints) restraints->angle_head(label(i));
    if (listing) {
      rt::write(lu, "(/,/,A)", Angle_Dash_Line);
      rt::write(lu, "(A,A,3F8.4)", "   -  Angles around atom: ", si, xo(1), xo(2), xo(3));
      rt::write(lu, "(A,/)", Angle_Dash_Line);
    }
    // The angle limit can be shorter than the distance limit, so some slots count as neighbours
    // but form no angles.
    auto in_range = [&](const Slot& s) { return s.d >= 0.001f && s.d <= angle_dist_limit; };
    for (int32_t a = 1; a <= n; ++a) {
      const Slot& B = slots[static_cast<size_t>(a - 1)];
      if (!in_range(B)) continue;
      // Starting at a + 1 takes each pair once: four neighbours in range give six triangles.
      for (int32_t b = a + 1; b <= n; ++b) {
        const Slot& C = slots[static_cast<size_t>(b - 1)];
        if (!in_range(C)) continue;
        float dbc = 0.0f, sbc = 0.0f;
        Distance_With_Sigma(cell, deriv, C.position, B.position, C.sigma, B.sigma, dbc, sbc);
        // Two different partner atoms can share a position, and the angles at B and C would then
        // divide by a zero side.
        if (dbc < 1.0e-4f) continue;
        const float dab = B.d, sab = B.s, dac = C.d, sac = C.s;
        Triangle t{a, b};
        // The cosine rule with both products divided out. Sides AB = AC = 1.5 and BC = 2.45 give
        // (1 + 1 - 2.6678) / 2 = -0.3339, or 109.5 degrees at A, and 35.25 at C.
        t.angle_a = Acos_Deg((dab / dac + dac / dab - dbc * dbc / dab / dac) * 0.5f);
        t.angle_c = Acos_Deg((dbc / dac + dac / dbc - dab * dab / dbc / dac) * 0.5f);
        // Taken by difference, so the three angles add up to 180: 35.25 in the same example.
        t.angle_b = 180.0f - t.angle_a - t.angle_c;
        auto sigma = [](float root) { return static_cast<float>(Degrees_Per_Radian * static_cast<double>(root)); };
        // Adds the squared relative deviations of the two sides meeting at the apex and a term for
        // the side opposite. With 0.003 on each side of that triangle the terms are 0.002, 0.002
        // and 0.00327, giving 0.25 degrees. The deviations at C and B follow the same pattern with
        // the sides exchanged.
        t.sigma_a = sigma(std::sqrt((sab / dab) * (sab / dab) + (sac / dac) * (sac / dac) +
                                    (dbc * sbc / (dab * dac)) * (dbc * sbc / (dab * dac))));
        t.sigma_c = sigma(std::sqrt((sac / dac) * (sac / dac) + (sbc / dbc) * (sbc / dbc) +
                                    (dab * sab / (dac * dbc)) * (dab * sab / (dac * dbc))));
        t.sigma_b = sigma(std::sqrt((sab / dab) * (sab / dab) + (sbc / dbc) * (sbc / dbc) +
                                    (dac * sac / (dab * dbc)) * (dac * sac / (dab * dbc))));
        if (listing) {
          const std::string sb = Short_Label(label(B.atom)), sc = Short_Label(label(C.atom));
          rt::write_line(lu, "");
          // The numbering follows the first angle line below, B-A-C: d12 is AB, d23 is AC and d13
          // is BC.
          rt::write_line(lu, "     Atm-1   Atm-2   Atm-3           " + rt::fit(" d12 =" + num_text(dab, sab), 21) +
                                 rt::fit("  d23 =" + num_text(dac, sac), 21) +
                                 rt::fit("   d13 =" + num_text(dbc, sbc), 21));
          rt::write_line(lu, "    (" + sb + ")-(" + si + ")-(" + sc + "):" + first(num_text(t.angle_a, t.sigma_a), 12));
          rt::write_line(lu, "    (" + si + ")-(" + sc + ")-(" + sb + "):" + first(num_text(t.angle_c, t.sigma_c), 12));
          rt::write_line(lu, "    (" + si + ")-(" + sb + ")-(" + sc + "):" + first(num_text(t.angle_b, t.sigma_b), 12));
          rt::write(lu, "(A,A,A,3F9.5,A,A,A,3F9.5)", "         (", sb, ") :", B.position(1), B.position(2),
                    B.position(3), "  (", sc, ") :", C.position(1), C.position(2), C.position(3));
        }
        // Every triangle is handed over; each writer applies its own angle limit.
        if (restraints) restraints->angles(label(i), label(B.atom), label(C.atom), B, C, t);
        if (cif) cif->angle(label(i), label(B.atom), label(C.atom), B, C, t);
      }
    }
  }
  // The summary and the loops need the complete stores, so they come after the last atom. A run
  // that stops early reaches neither.
  if (restraints) restraints->close();
  if (cif) cif->loops();
}

}  // namespace zorl
