// Reports of one group of the magnetic database: the formatted report
// (write_magnetic_data, optionally with its Wyckoff positions carried into a
// non-standard setting), the compact listing and the same content as
// unformatted records. Operators, translations and positions are written as
// texts, never in the layout of "magnetic_data.txt".
//
// OG positions are written with the OG coordinate and moment matrices. The
// BNS matrices would pair each OG constant part with the matrix of the BNS
// cell, which differs from the OG one in 132 of the 517 type-4 groups (the
// OG and BNS cells are related by a non-diagonal transformation there), and
// give position texts that belong to neither description.
#include <string>
#include <vector>

#include "crystlib/geometry/zorl_geometry_3d.h"
#include "crystlib/groups/magnetic_database_internal.h"
#include "crystlib/math/zorl_math_general.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry_settings.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {

using namespace magdb;

namespace {

// A group text spends 4 characters on its head, 12 on an untrimmed number and 1 on the blank, so
// 17 remain for the symbol before the text is cut.
constexpr int Group_Text_Length = 34;
// This and the next three lengths size the blank strings that the text helpers below hand to the
// symbol routines to be filled.
constexpr int Operator_Text_Length = 30;
constexpr int Lattice_Text_Length = 30;
constexpr int Position_Text_Length = 35;
constexpr int Transformation_Text_Length = 30;

// The format is built from the width, so in(7, 3) uses "(I3)" and gives "  7". The fixed width
// keeps numbers aligned in the headings and cells.
std::string in(int32_t n, int width) { return rt::write_string("(I" + std::to_string(width) + ")", n); }

// The text without trailing blanks, preceded by blanks up to n columns (its
// first n characters when it is longer).
std::string right_justified(const std::string& text, int n) {
  const std::string t = rt::trim(text);
  // A text of exactly n characters is also returned here, so the padding count below is at least 1
  // and its unsigned subtraction cannot wrap round. With n = 5, "x,y" becomes "  x,y".
  if (static_cast<int>(t.size()) >= n) return t.substr(0, static_cast<size_t>(n));
  return std::string(static_cast<size_t>(n) - t.size(), ' ') + t;
}

// "BNS:" or " OG:", the number text (all 12 characters, or trimmed), a blank
// and the symbol without trailing blanks, in 34 characters.
std::string group_text(const char* head, const std::string& number, const std::string& symbol, bool trimmed_number) {
  const std::string n = trimmed_number ? rt::trim(number) : rt::fit(number, Magnetic_Db_Number_Text_Length);
  return rt::fit(head + n + " " + rt::trim(symbol), Group_Text_Length);
}
std::string bns_group_text(int32_t g, bool trimmed_number) {
  return group_text("BNS:", MAGNETIC_DATABASE.Bns_Number_Text(g), MAGNETIC_DATABASE.Bns_Symbol(g), trimmed_number);
}
std::string og_group_text(int32_t g, bool trimmed_number) {
  return group_text(" OG:", MAGNETIC_DATABASE.Og_Number_Text(g), MAGNETIC_DATABASE.Og_Symbol(g), trimmed_number);
}

// Reads three consecutive integers from the pointer, so callers pass the address of element 1 of
// an array whose first index runs fastest. Numerators 1, 0, 2 over 4 give (0.25, 0, 0.5). The
// denominator must not be zero, as the division is not guarded here.
RealVec3 fraction(const int32_t* numerators, int32_t denominator) {
  RealVec3 t{};
  for (int i = 1; i <= 3; ++i) t(i) = static_cast<float>(numerators[i - 1]) / static_cast<float>(denominator);
  return t;
}

std::string operator_text(const Description& d, int32_t j, int32_t g) {
  std::string text(Operator_Text_Length, ' ');
  Db_Op_Symbol(d.op_point(j, g), d.op_time_reversal(j, g), fraction(&d.op_translation(1, j, g), d.op_denominator(j, g)),
               text);
  return text;
}

RealVec3 lattice_vector(const Description& d, int32_t j, int32_t g) {
  return fraction(&d.lattice_vector(1, j, g), d.lattice_denominator(j, g));
}

std::string lattice_text(const Description& d, int32_t j, int32_t g) {
  std::string text(Lattice_Text_Length, ' ');
  Fraction_Vector_Text(lattice_vector(d, j, g), text);
  return text;
}

// Precondition: g is a type-4 group. The cache reader fills the OG-to-BNS matrix, origin and
// denominator for that type only, which is why the callers test Mag_Type first.
std::string og_bns_transformation_text(int32_t g) {
  const auto& db = MAGNETIC_DATABASE;
  IntMat3 m{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) m(i, j) = db.Og_Bns_Matrix(i, j, g);
  std::string text(Transformation_Text_Length, ' ');
  Transformation_Text(m, fraction(&db.Og_Bns_Origin(1, g), db.Og_Bns_Denominator(g)), text);
  return text;
}

// A position x -> R x + t with its moment matrix Q.
struct Position {
  IntMat3 R{};
  IntMat3 Q{};
  RealVec3 t{};
};

// Copies the position out of the database arrays, so a caller may carry the result into another
// setting without altering the stored data. The indices are position k of site s of group g, and
// the three translation components share one denominator.
Position stored_position(const Description& d, int32_t k, int32_t s, int32_t g) {
  Position p;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      p.R(i, j) = d.wyckoff_xyz(i, j, k, s, g);
      p.Q(i, j) = d.wyckoff_moment(i, j, k, s, g);
    }
  p.t = fraction(&d.wyckoff_translation(1, k, s, g), d.wyckoff_denominator(k, s, g));
  return p;
}

std::string position_text(const Position& p) {
  std::string text(Position_Text_Length, ' ');
  Mag_Op_Symbol(p.R, p.Q, p.t, text);
  return text;
}

// ---- the non-standard setting -------------------------------------------------

RealMat3 product(const RealMat3& a, const RealMat3& b) {
  RealMat3 c{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      // The sum is taken in single precision, so a product that should be integral can come out
      // slightly off. The caller rounds the finished triple product, not each factor.
      float sum = 0.0f;
      for (int l = 1; l <= 3; ++l) sum += a(i, l) * b(l, j);
      c(i, j) = sum;
    }
  return c;
}

RealMat3 real(const IntMat3& m) {
  RealMat3 r{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) r(i, j) = static_cast<float>(m(i, j));
  return r;
}

// Rounds to the nearest integer instead of truncating: an element that arrives as 0.9999999 must
// become 1, where a plain cast would give 0.
IntMat3 rounded(const RealMat3& m) {
  IntMat3 r{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) r(i, j) = nint(m(i, j));
  return r;
}

RealVec3 times(const RealMat3& m, const RealVec3& v) {
  RealVec3 w{};
  for (int i = 1; i <= 3; ++i) w(i) = m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3);
  return w;
}

// Everything needed to carry positions into the non-standard setting, worked out once per report
// and then applied to each position by transformed(). S and V are inverses of each other, and
// swapping their roles is what reverses the direction of the change.
struct Setting {
  RealMat3 S{};  // transpose of M
  RealMat3 V{};  // inverse of S
  RealVec3 o{};
  bool direct = true;
  std::string text;  // the setting text T
};

// direct: R' = V R S, t' = V (t - (I - R') o); otherwise R' = S R V,
// t' = S (t + (I - R') o); matrices rounded, t' brought into [0, 1).
Position transformed(const Position& p, const Setting& s) {
  // The direction is settled once here, and left and right then serve the rotation, the moment
  // matrix and the translation alike. For S = diag(2, 1, 1), V is diag(0.5, 1, 1). With a zero
  // origin, a translation of 0.5 along the first axis becomes 0.25 when direct. In the other
  // direction 0.75 becomes 1.5, which reduces to 0.5.
  const RealMat3& left = s.direct ? s.V : s.S;
  const RealMat3& right = s.direct ? s.S : s.V;
  Position q;
  q.R = rounded(product(product(left, real(p.R)), right));
  // The moment matrix takes the same change of basis as the rotation, so the two stay consistent
  // when they are written together as one position text.
  q.Q = rounded(product(product(left, real(p.Q)), right));
  RealVec3 shift{};
  for (int i = 1; i <= 3; ++i) {
    float sum = 0.0f;
    for (int j = 1; j <= 3; ++j) sum += (static_cast<float>(i == j) - static_cast<float>(q.R(i, j))) * s.o(j);
    shift(i) = s.direct ? p.t(i) - sum : p.t(i) + sum;
  }
  const std::vector<float> reduced = Reduce_Into_Cell(times(left, shift));
  // The reduced values come back in a vector counted from 0, while RealVec3 counts from 1, hence
  // the shift of the index.
  for (int i = 1; i <= 3; ++i) q.t(i) = reduced[static_cast<size_t>(i - 1)];
  return q;
}

// ---- output with cells several to a line ---------------------------------------

// Each write appends to a line left open by the cells before it.
class Report {
 public:
  explicit Report(int32_t unit) : unit_(unit) {}
  void line(const std::string& text) {
    // The text is joined to whatever cells are waiting, so a call meant as a blank line only ends
    // the open line when there is one. Code that needs a separate blank line after cells has to
    // call this twice.
    rt::write(unit_, "(A)", open_ + text);
    open_.clear();
  }
  // A line still open when the report ends is written as it stands.
  void finish() {
    // There is no destructor doing this, so a report whose last output may be cells must call
    // finish() or write one more line before returning, or those cells are lost. Nothing is
    // written when no line is open.
    if (!open_.empty()) line("");
  }
  // Cell number n (from 1) of a list written c to a line.
  void cell(const std::string& text, int32_t n, int c) {
    open_ += text;
    // The line is closed when n is a multiple of c: with c = 4, cells 4 and 8 end their lines,
    // while cell 6 stays open until the next line() or finish(). This relies on n rising by 1 from
    // 1 within a list.
    if (n % c == 0) line("  ");
  }

 private:
  int32_t unit_;
  std::string open_;
};

// Always 9 characters for numbers up to 999, for instance "   #  1: ", so that cells of equal text
// width line up in columns.
std::string numbered(int32_t n) { return "   #" + in(n, 3) + ": "; }

void operator_cells(Report& out, const Description& d, int32_t g) {
  // The BNS and OG descriptions share one operator count, so it is taken from the database and not
  // from d. A cell is 9 + 25 = 34 characters wide, four to a line.
  for (int32_t j = 1; j <= MAGNETIC_DATABASE.Ops_Count(g); ++j)
    out.cell(numbered(j) + right_justified(operator_text(d, j, g), 25), j, 4);
  // With 6 operators this ends the line holding the fifth and sixth. With 8 the last line is
  // already closed, and this adds a blank one.
  out.line("  ");
}

void lattice_lines(Report& out, const Description& d, int32_t g, bool one_per_line) {
  // In the cell layout the last line may be left open: 5 vectors leave one cell waiting. The
  // callers' next line() ends it.
  for (int32_t j = 1; j <= d.lattice_count(g); ++j) {
    const std::string head = numbered(j) + right_justified(lattice_text(d, j, g), 20);
    if (one_per_line) {
      // With one vector to a line there is room to repeat it in decimals after the fraction text.
      const RealVec3 v = lattice_vector(d, j, g);
      out.line(head + "    " + rt::write_string("(3F8.4)", v(1), v(2), v(3)));
    } else {
      out.cell(head, j, 4);
    }
  }
}

// Sites and positions; OG positions with a unit are right-justified in 35.
void wyckoff_lines(Report& out, const Description& d, int32_t g, const Setting* setting, bool one_per_line,
                   bool og) {
  for (int32_t s = 1; s <= d.wyckoff_count(g); ++s) {
    // Also ends the line of cells left open by the site before, or by the lattice vectors, so the
    // heading below starts on a line of its own.
    out.line("  ");
    // The position count and multiplicity are the stored ones, also when the positions below are
    // carried into another setting.
    out.line("   Wyckoff site #" + in(s, 3) + ": " + in(d.wyckoff_pos_count(s, g), 4) +
             in(d.wyckoff_multiplicity(s, g), 4) + rt::fit(d.wyckoff_letter(s, g), 1));
    for (int32_t k = 1; k <= d.wyckoff_pos_count(s, g); ++k) {
      Position p = stored_position(d, k, s, g);
      // Only the local copy changes. A null setting means the standard one and leaves the position
      // as stored.
      if (setting) p = transformed(p, *setting);
      const std::string text = position_text(p);
      if (!one_per_line)
        out.cell(numbered(k) + right_justified(text, 35), k, 3);
      else
        out.line(numbered(k) + (og ? right_justified(text, 35) : rt::trim(text)));
    }
  }
}

void description_head(Report& out, const char* rule, const char* title) {
  // Ends any line of cells still open. Otherwise the first rule would be appended to them.
  out.line("");
  out.line(rule);
  out.line(title);
  out.line(rule);
  out.line("");
}

}  // namespace

// Without a setting, operators and lattice translations are written for each description the group
// has, and choice selects only whose Wyckoff positions follow. With a setting, just the chosen
// description appears, and of it the positions alone. Passing a unit also changes the layout to
// one lattice vector or position per line; without one the report goes to unit 6 in cells.
void write_magnetic_data(int32_t g, std::optional<int32_t> unit, const std::optional<RealMat3>& setting,
                         const std::optional<RealVec3>& origin, std::optional<bool> direct,
                         std::optional<std::string_view> choice) {
  const auto& db = MAGNETIC_DATABASE;
  const bool type4 = db.Mag_Type(g) == 4;
  // Cut or padded to 3 characters, so "OG" becomes "OG " and matches the test below. The
  // comparison is case-sensitive: for a type-4 group "og" selects neither description and no
  // Wyckoff positions are written. For the other types choice is ignored and "BNS" is used.
  const std::string kind = type4 ? rt::fit(choice.value_or("BNS"), 3) : std::string("BNS");
  const bool bns_choice = kind == "BNS", og_choice = kind == "OG ";
  const bool one_per_line = unit.has_value();

  Setting ns;
  // Both the matrix and the origin are needed. If only one is given it is ignored and the standard
  // report is written.
  const bool non_standard = setting.has_value() && origin.has_value();
  if (non_standard) {
    const RealMat3& M = *setting;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) ns.S(i, j) = M(j, i);
    int32_t ifail = 0;
    Invert_Real_Matrix3(ns.S, ns.V, ifail);
    if (ifail != 0) {
      // Tested before the report object writes anything, so a singular matrix leaves no partial
      // report. The message goes to unit 6 even when the caller gave another unit.
      rt::write(6, "(A)", " => Inversion Matrix Failed in: write_magnetic_data!");
      return;
    }
    ns.o = *origin;
    ns.direct = direct.value_or(true);
    ns.text.assign(Transformation_Text_Length, ' ');
    if (ns.direct) {
      // In the direct case the setting text shows M and the origin as given. In the other case it
      // shows the inverse of M and the negated origin. Either way the matrix is rounded to
      // integers for the text only; S and V keep their real values.
      Transformation_Text(rounded(M), ns.o, ns.text, true);
    } else {
      RealMat3 inverse{};  // the transpose of V: the inverse of M
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) inverse(i, j) = ns.V(j, i);
      RealVec3 minus_o{};
      for (int i = 1; i <= 3; ++i) minus_o(i) = -ns.o(i);
      Transformation_Text(rounded(inverse), minus_o, ns.text, true);
    }
  }
  // Points to the local ns, so it is valid only during this call. Null tells wyckoff_lines to
  // write the stored positions.
  const Setting* carried = non_standard ? &ns : nullptr;
  const std::string setting_line = "   The operators are transformed from the standard setting to: " + rt::trim(ns.text);

  Report out(unit.value_or(6));
  out.line(" ");
  out.line("");
  out.line(" Group Ordering Number (BNS): " + in(g, 4));
  out.line("         Magnetic Group type: " + in(db.Mag_Type(g), 4));
  out.line("      Magnetic Group Symbols: " + bns_group_text(g, false) + og_group_text(g, false));

  // Both are sets of references into the database and copy no tables. The OG one is used below
  // only for type-4 groups.
  const Description bns = bns_description(), og = og_description();
  if (!non_standard) {
    if (type4) {
      out.line("       OG-BNS transformation: " + rt::trim(og_bns_transformation_text(g)));
      description_head(out, "   ----------------------------------- ", "   Belov-Neronova-Smirnova Description ");
      out.line("   Number of BNS operators: " + in(db.Ops_Count(g), 3));
    } else {
      description_head(out, "   ------------------------- ", "   Common BNS-OG Description ");
      out.line("   Number of operators: " + in(db.Ops_Count(g), 3));
    }
    operator_cells(out, bns, g);
    out.line((type4 ? "  Number of BNS lattice translations: " : "  Number of lattice translations: ") +
             in(db.Bns_Lattice_Count(g), 3));
    lattice_lines(out, bns, g, one_per_line);
  } else if (bns_choice) {
    description_head(out, "   ----------------------------------------------------------- ",
                     type4 ? "   Belov-Neronova-Smirnova Description in non-standard setting "
                           : "   Common BNS/OG Description in non-standard setting ");
    out.line(setting_line);
  }

  // True for every group that is not of type 4, because kind is then fixed to "BNS".
  if (bns_choice) {
    out.line("  ");
    out.line((type4 ? "  Number of BNS Wyckoff positions: " : "  Number of Wyckoff positions: ") +
             in(bns.wyckoff_count(g), 3));
    wyckoff_lines(out, bns, g, carried, one_per_line, false);
  }

  if (!type4) {
    // The BNS positions may have left a line of cells open, and this return skips the closing line
    // at the end of the routine.
    out.finish();
    return;
  }
  if (!non_standard) {
    // Ends the cells left by the BNS lattice vectors or positions, so that the heading starts
    // cleanly.
    out.line("  ");
    description_head(out, "   ------------------------------- ", "   Opechowski-Guccione Description ");
    out.line("   Number of OG operators: " + in(db.Ops_Count(g), 3));
    operator_cells(out, og, g);
    out.line("  Number of OG lattice translations: " + in(db.Og_Lattice_Count(g), 3));
    lattice_lines(out, og, g, one_per_line);
  } else if (og_choice) {
    description_head(out, "   --------------------------------------------------------- ",
                     "   Opechowski-Guccione Description in a non-standard setting ");
    out.line(setting_line);
  }
  if (og_choice) {
    out.line("  ");
    out.line("  Number of OG Wyckoff positions: " + in(og.wyckoff_count(g), 3));
    wyckoff_lines(out, og, g, carried, one_per_line, true);
  }
  // Closes the last line of cells of a type-4 report, so finish() is not needed on this path.
  out.line("  ");
}

// Uses no cells: each item is trimmed and written at once on a line of its own, so no line can
// stay open. Only the standard setting is listed, and for type-4 groups both descriptions are
// written in full.
void Write_Magnetic_Group_Listing(int32_t g, int32_t unit) {
  const auto& db = MAGNETIC_DATABASE;
  auto line = [&](const std::string& text) { rt::write(unit, "(A)", text); };
  // Number texts are trimmed here, unlike in the full report. The blank that begins " OG:"
  // survives the trim, so two blanks separate the BNS and OG texts.
  line("Group Number:" + in(g, 5) + " " + rt::trim(bns_group_text(g, true)) + " " + rt::trim(og_group_text(g, true)));
  line("Group Type:" + in(db.Mag_Type(g), 5));
  const bool type4 = db.Mag_Type(g) == 4;
  if (type4) line(rt::trim(og_bns_transformation_text(g)));

  // One routine serves both descriptions, so their order of operators, lattice vectors and sites
  // cannot differ; only the headings are passed in.
  auto description = [&](const Description& d, const char* ops_head, const char* lattice_head,
                         const char* sites_head) {
    line(ops_head + in(db.Ops_Count(g), 4));
    for (int32_t j = 1; j <= db.Ops_Count(g); ++j) line(rt::trim(operator_text(d, j, g)));
    line(lattice_head + in(d.lattice_count(g), 4));
    for (int32_t j = 1; j <= d.lattice_count(g); ++j) line(rt::trim(lattice_text(d, j, g)));
    line(sites_head + in(d.wyckoff_count(g), 4));
    for (int32_t s = 1; s <= d.wyckoff_count(g); ++s) {
      line("Wyckoff site #" + in(s, 3) + ": " + in(d.wyckoff_pos_count(s, g), 4) + in(d.wyckoff_multiplicity(s, g), 4) +
           rt::fit(d.wyckoff_letter(s, g), 1));
      for (int32_t k = 1; k <= d.wyckoff_pos_count(s, g); ++k)
        line(rt::trim(position_text(stored_position(d, k, s, g))));
    }
  };
  description(bns_description(), "# Operators:", "# Lattice vectors:", "# Wyckoff sites:");
  if (type4) description(og_description(), "# Operators (OG) :", "# Lattice vectors (OG):", "# Wyckoff sites (OG):");
}

// The record order is the format. Each count comes before its items, so a reader knows how many
// records to expect. The group type, second record, tells whether the transformation record and a
// second, OG, description are present. Changing the order or a text length here breaks whatever
// reads these records.
void Write_Magnetic_Group_Records(int32_t g, int32_t unit) {
  auto& db = MAGNETIC_DATABASE;
  rt::write_unformatted(unit, g);
  rt::write_unformatted(unit, db.Mag_Type(g));
  rt::write_unformatted(unit, bns_group_text(g, false));
  rt::write_unformatted(unit, og_group_text(g, false));
  const bool type4 = db.Mag_Type(g) == 4;
  // This text is trimmed, so its record length varies from group to group, while the two group
  // texts above are always 34 characters.
  if (type4) rt::write_unformatted(unit, rt::trim(og_bns_transformation_text(g)));

  auto description = [&](const Description& d) {
    rt::write_unformatted(unit, db.Ops_Count(g));
    for (int32_t j = 1; j <= db.Ops_Count(g); ++j) rt::write_unformatted(unit, operator_text(d, j, g));
    rt::write_unformatted(unit, d.lattice_count(g));
    for (int32_t j = 1; j <= d.lattice_count(g); ++j) rt::write_unformatted(unit, lattice_text(d, j, g));
    rt::write_unformatted(unit, d.wyckoff_count(g));
    for (int32_t s = 1; s <= d.wyckoff_count(g); ++s) {
      // The position count, multiplicity and one-character letter of a site share a single record,
      // and one record per position follows.
      rt::write_unformatted(unit, d.wyckoff_pos_count(s, g), d.wyckoff_multiplicity(s, g),
                            rt::fit(d.wyckoff_letter(s, g), 1));
      for (int32_t k = 1; k <= d.wyckoff_pos_count(s, g); ++k)
        rt::write_unformatted(unit, position_text(stored_position(d, k, s, g)));
    }
  };
  description(bns_description());
  if (type4) description(og_description());
}

}  // namespace zorl
