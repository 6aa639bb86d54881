// Point-operation tables of the holohedries m-3m (48 operations) and 6/mmm
// (24), in the order and notation of the International Tables, Volume A,
// and the routines that name a rotation or an operation from them.
#include "crystlib/symmetry/symmetry_internal.h"

namespace zorl {

using namespace symmetry_detail;

// Parallel tables for cubic and hexagonal axes turn a rotation matrix into printable text, and
// also supply the matrices. rotation_of_text parses the proper rows of the two text tables into
// Holohedry_Rotations, a search there yields a signed entry, and holohedry_table_row maps it to
// the row shared by texts, symbols, labels and magnetic texts. Current_Hexagonal selects the
// family, so the same matrix can read differently after that flag changes. The second half of each
// text table must stay the negated first half in the same order: row 26, ( x, y,-z), negates row
// 2, (-x,-y, z).
const rt::FArray<std::string, 48> Cubic_Op_Texts{{
    "( x, y, z)",
    "(-x,-y, z)",
    "(-x, y,-z)",
    "( x,-y,-z)",
    "( z, x, y)",
    "( z,-x,-y)",
    "(-z,-x, y)",
    "(-z, x,-y)",
    "( y, z, x)",
    "(-y, z,-x)",
    "( y,-z,-x)",
    "(-y,-z, x)",
    "( y, x,-z)",
    "(-y,-x,-z)",
    "( y,-x, z)",
    "(-y, x, z)",
    "( x, z,-y)",
    "(-x, z, y)",
    "(-x,-z,-y)",
    "( x,-z, y)",
    "( z, y,-x)",
    "( z,-y, x)",
    "(-z, y, x)",
    "(-z,-y,-x)",
    "(-x,-y,-z)",
    "( x, y,-z)",
    "( x,-y, z)",
    "(-x, y, z)",
    "(-z,-x,-y)",
    "(-z, x, y)",
    "( z, x,-y)",
    "( z,-x, y)",
    "(-y,-z,-x)",
    "( y,-z, x)",
    "(-y, z, x)",
    "( y, z,-x)",
    "(-y,-x, z)",
    "( y, x, z)",
    "(-y, x,-z)",
    "( y,-x,-z)",
    "(-x,-z, y)",
    "( x,-z,-y)",
    "( x, z, y)",
    "(-x, z,-y)",
    "(-z,-y, x)",
    "(-z, y,-x)",
    "( z,-y,-x)",
    "( z, y, x)",
}};
// Row k gives the type and the axis or plane of row k of Cubic_Op_Texts, so the two tables can
// only be reordered together. Row 5, ( z, x, y), maps a point (x,x,x) onto itself, which is the
// axis shown for it.
const rt::FArray<std::string, 48> Cubic_Op_Symbols{{
    "  1           ",
    "  2 ( 0, 0, z)",
    "  2 ( 0, y, 0)",
    "  2 ( x, 0, 0)",
    " 3+ ( x, x, x)",
    " 3+ (-x, x,-x)",
    " 3+ ( x,-x,-x)",
    " 3+ (-x,-x, x)",
    " 3- ( x, x, x)",
    " 3- ( x,-x,-x)",
    " 3- (-x,-x, x)",
    " 3- (-x, x,-x)",
    "  2 ( x, x, 0)",
    "  2 ( x,-x, 0)",
    " 4- ( 0, 0, z)",
    " 4+ ( 0, 0, z)",
    " 4- ( x, 0, 0)",
    "  2 ( 0, y, y)",
    "  2 ( 0, y,-y)",
    " 4+ ( x, 0, 0)",
    " 4+ ( 0, y, 0)",
    "  2 ( x, 0, x)",
    " 4- ( 0, y, 0)",
    "  2 (-x, 0, x)",
    " -1           ",
    "  m ( x, y, 0)",
    "  m ( x, 0, z)",
    "  m ( 0, y, z)",
    "-3+ ( x, x, x)",
    "-3+ (-x, x,-x)",
    "-3+ ( x,-x,-x)",
    "-3+ (-x,-x, x)",
    "-3- ( x, x, x)",
    "-3- ( x,-x,-x)",
    "-3- (-x,-x, x)",
    "-3- (-x, x,-x)",
    "  m ( x,-x, z)",
    "  m ( x, x, z)",
    "-4- ( 0, 0, z)",
    "-4+ ( 0, 0, z)",
    "-4- ( x, 0, 0)",
    "  m ( x, y,-y)",
    "  m ( x, y, y)",
    "-4+ ( x, 0, 0)",
    "-4+ ( 0, y, 0)",
    "  m (-x, y, x)",
    "-4- ( 0, y, 0)",
    "  m ( x, y, x)",
}};
// The number after h is not the row number: row 2, the twofold rotation about z, carries h4.
const rt::FArray<std::string, 48> Cubic_Op_Labels{{
    " h1",
    " h4",
    " h3",
    " h2",
    " h9",
    "h10",
    "h12",
    "h11",
    " h5",
    " h7",
    " h6",
    " h8",
    "h16",
    "h13",
    "h15",
    "h14",
    "h20",
    "h18",
    "h17",
    "h19",
    "h24",
    "h23",
    "h22",
    "h21",
    "h25",
    "h28",
    "h27",
    "h26",
    "h33",
    "h34",
    "h36",
    "h35",
    "h29",
    "h31",
    "h30",
    "h32",
    "h40",
    "h37",
    "h39",
    "h38",
    "h44",
    "h42",
    "h41",
    "h43",
    "h48",
    "h47",
    "h46",
    "h45",
}};
// Cubic_Op_Texts with Mx, My, Mz in place of x, y, z, row by row. The determinant sign of an axial
// vector is not applied, so the inversion in row 25 reads (-Mx,-My,-Mz).
const rt::FArray<std::string, 48> Cubic_Mag_Op_Texts{{
    "( Mx, My, Mz)      ",
    "(-Mx,-My, Mz)      ",
    "(-Mx, My,-Mz)      ",
    "( Mx,-My,-Mz)      ",
    "( Mz, Mx, My)      ",
    "( Mz,-Mx,-My)      ",
    "(-Mz,-Mx, My)      ",
    "(-Mz, Mx,-My)      ",
    "( My, Mz, Mx)      ",
    "(-My, Mz,-Mx)      ",
    "( My,-Mz,-Mx)      ",
    "(-My,-Mz, Mx)      ",
    "( My, Mx,-Mz)      ",
    "(-My,-Mx,-Mz)      ",
    "( My,-Mx, Mz)      ",
    "(-My, Mx, Mz)      ",
    "( Mx, Mz,-My)      ",
    "(-Mx, Mz, My)      ",
    "(-Mx,-Mz,-My)      ",
    "( Mx,-Mz, My)      ",
    "( Mz, My,-Mx)      ",
    "( Mz,-My, Mx)      ",
    "(-Mz, My, Mx)      ",
    "(-Mz,-My,-Mx)      ",
    "(-Mx,-My,-Mz)      ",
    "( Mx, My,-Mz)      ",
    "( Mx,-My, Mz)      ",
    "(-Mx, My, Mz)      ",
    "(-Mz,-Mx,-My)      ",
    "(-Mz, Mx, My)      ",
    "( Mz, Mx,-My)      ",
    "( Mz,-Mx, My)      ",
    "(-My,-Mz,-Mx)      ",
    "( My,-Mz, Mx)      ",
    "(-My, Mz, Mx)      ",
    "( My, Mz,-Mx)      ",
    "(-My,-Mx, Mz)      ",
    "( My, Mx, Mz)      ",
    "(-My, Mx,-Mz)      ",
    "( My,-Mx,-Mz)      ",
    "(-Mx,-Mz, My)      ",
    "( Mx,-Mz,-My)      ",
    "( Mx, Mz, My)      ",
    "(-Mx, Mz,-My)      ",
    "(-Mz,-My, Mx)      ",
    "(-Mz, My,-Mx)      ",
    "( Mz,-My,-Mx)      ",
    "( Mz, My, Mx)      ",
}};
// Twelve proper rows, then their negatives, so the improper partner lies 12 rows further on: row
// 14 negates row 2. The padding blanks are skipped by rotation_of_text but are copied as they
// stand into the output of Seitz_Symbol_Text.
const rt::FArray<std::string, 24> Hexagonal_Op_Texts{{
    "( x  ,   y, z)",
    "(  -y, x-y, z)",
    "(-x+y,-x  , z)",
    "(-x  ,  -y, z)",
    "(   y,-x+y, z)",
    "( x-y, x  , z)",
    "(   y, x  ,-z)",
    "( x-y,  -y,-z)",
    "(-x  ,-x+y,-z)",
    "(  -y,-x  ,-z)",
    "(-x+y,   y,-z)",
    "( x  , x-y,-z)",
    "(-x  ,  -y,-z)",
    "(   y,-x+y,-z)",
    "( x-y, x  ,-z)",
    "( x  ,   y,-z)",
    "(  -y, x-y,-z)",
    "(-x+y,-x  ,-z)",
    "(  -y,-x  , z)",
    "(-x+y,   y, z)",
    "( x  , x-y, z)",
    "(   y, x  , z)",
    "( x-y,  -y, z)",
    "(-x  ,-x+y, z)",
}};
// Directions are in hexagonal axes. Row 11, (-x+y, y,-z), sends (1,2,0) to (-1+2,2,0), the same
// point, hence the axis ( x,2x, 0).
const rt::FArray<std::string, 24> Hexagonal_Op_Symbols{{
    "  1           ",
    " 3+ ( 0, 0, z)",
    " 3- ( 0, 0, z)",
    "  2 ( 0, 0, z)",
    " 6- ( 0, 0, z)",
    " 6+ ( 0, 0, z)",
    "  2 ( x, x, 0)",
    "  2 ( x, 0, 0)",
    "  2 ( 0, y, 0)",
    "  2 ( x,-x, 0)",
    "  2 ( x,2x, 0)",
    "  2 (2x, x, 0)",
    " -1           ",
    "-3+ ( 0, 0, z)",
    "-3- ( 0, 0, z)",
    "  m ( x, y, 0)",
    "-6- ( 0, 0, z)",
    "-6+ ( 0, 0, z)",
    "  m ( x,-x, z)",
    "  m ( x,2x, z)",
    "  m (2x, x, z)",
    "  m ( x, x, z)",
    "  m ( x, 0, z)",
    "  m ( 0, y, z)",
}};
// Again the label number differs from the row: h2 belongs to the sixfold rotation in row 6, while
// row 2 is h3.
const rt::FArray<std::string, 24> Hexagonal_Op_Labels{{
    " h1",
    " h3",
    " h5",
    " h4",
    " h6",
    " h2",
    "h11",
    " h9",
    " h7",
    " h8",
    "h12",
    "h10",
    "h13",
    "h15",
    "h17",
    "h16",
    "h18",
    "h14",
    "h23",
    "h21",
    "h19",
    "h20",
    "h24",
    "h22",
}};
// These texts have the same 19-character width as the padded cubic ones, so output from
// Magnetic_Rotation_Text keeps one width whichever table it comes from.
const rt::FArray<std::string, 24> Hexagonal_Mag_Op_Texts{{
    "( Mx   ,    My, Mz)",
    "(   -My, Mx-My, Mz)",
    "(-Mx+My,-Mx   , Mz)",
    "(-Mx   ,   -My, Mz)",
    "(    My,-Mx+My, Mz)",
    "( Mx-My, Mx   , Mz)",
    "(    My, Mx   ,-Mz)",
    "( Mx-My,   -My,-Mz)",
    "(-Mx   ,-Mx+My,-Mz)",
    "(   -My,-Mx   ,-Mz)",
    "(-Mx+My,    My,-Mz)",
    "( Mx   , Mx-My,-Mz)",
    "(-Mx   ,   -My,-Mz)",
    "(    My,-Mx+My,-Mz)",
    "( Mx-My, Mx   ,-Mz)",
    "( Mx   ,    My,-Mz)",
    "(   -My, Mx-My,-Mz)",
    "(-Mx+My,-Mx   ,-Mz)",
    "(   -My,-Mx   , Mz)",
    "(-Mx+My,    My, Mz)",
    "( Mx   , Mx-My, Mz)",
    "(    My, Mx   , Mz)",
    "( Mx-My,   -My, Mz)",
    "(-Mx   ,-Mx+My, Mz)",
}};

// These names do not follow the rows of Cubic_Op_Texts but the numbers in Cubic_Op_Labels. The
// twofold rotation about z is text row 2 with label h4, and its name 2z stands at index 4 here.
const rt::FArray<std::string, 48> Cubic_Op_Names{{
    "1", "2x", "2y", "2z", "3xyz-1", "3xy-z", "3-xyz", "3x-yz", "3xyz", "3x-yz-1", "3xy-z-1",
    "3-xyz-1", "2-xy", "4z", "4z-1", "2xy", "2-yz", "2yz", "4x", "4x-1", "2-xz", "4y-1", "2xz",
    "4y", "-1", "mx", "my", "mz", "-3xyz-1", "-3xy-z", "-3-xyz", "-3x-yz", "-3xyz", "-3x-yz-1",
    "-3xy-z-1", "-3-xyz-1", "m-xy", "-4z", "-4z-1", "mxy", "m-yz", "myz", "-4x", "-4x-1", "m-xz",
    "-4y-1", "mxz", "-4y"}};
// An index into this table is not a row of Hexagonal_Op_Texts: index 2 is 6z here, while text row
// 2 is a threefold rotation.
const rt::FArray<std::string, 24> Hexagonal_Op_Names{{
    "1", "6z", "3z", "2z", "3z-1", "6z-1", "2x", "21", "2xy", "22", "2y", "23", "-1", "-6z",
    "-3z", "mz", "-3z-1", "-6z-1", "mx", "m1", "mxy", "m2", "my", "m3"}};

// Index k must match Fraction_Texts(k). The values are magnitudes; seitz_brace supplies the sign.
const rt::FArray<float, 16> Fraction_Values{{0.0f, 1.0f / 2.0f, 1.0f / 3.0f, 2.0f / 3.0f,
                                             1.0f / 4.0f, 3.0f / 4.0f, 1.0f / 6.0f, 5.0f / 6.0f,
                                             1.0f / 8.0f, 3.0f / 8.0f, 5.0f / 8.0f, 7.0f / 8.0f,
                                             1.0f, 2.0f, 3.0f, 4.0f}};
// Each text is three characters wide, so with its sign a matched component always takes four.
const rt::FArray<std::string, 16> Fraction_Texts{{" 0 ", "1/2", "1/3", "2/3", "1/4", "3/4", "1/6",
                                                  "5/6", "1/8", "3/8", "5/8", "7/8", "1  ", "2  ",
                                                  "3  ", "4  "}};

namespace {

// The rotation of an operation text such as "(-x+y,-x  , z)".
IntMat3 rotation_of_text(const std::string& text) {
  // All entries start at zero, so a letter absent from a component leaves a zero coefficient. The
  // text (-x+y,-x  , z) gives the rows (-1,1,0), (-1,0,0) and (0,0,1).
  IntMat3 m{};
  int row = 1, sign = 1;
  for (char c : text) {
    if (c == ',') {
      ++row;
      // A new component starts positive, since a leading plus is not written in the tables.
      sign = 1;
    } else if (c == '-') {
      sign = -1;
    } else if (c == '+') {
      sign = 1;
    } else if (c == 'x' || c == 'y' || c == 'z') {
      // The letters x, y, z map to columns 1, 2, 3. The sign counts for one letter only and is
      // then set back to plus; coefficients can only be -1, 0 or 1.
      m(row, c - 'x' + 1) = sign;
      sign = 1;
    }
  }
  return m;
}

// Entries 1 to 24 are the proper cubic rotations and 25 to 36 the proper hexagonal ones. Improper
// operations are not stored; a negative entry number stands for them. The ranges passed to
// table_search and the offsets in holohedry_table_row depend on this layout.
rt::FArray<IntMat3, 36> make_holohedry_rotations() {
  rt::FArray<IntMat3, 36> r{};
  for (int j = 1; j <= 24; ++j) r(j) = rotation_of_text(Cubic_Op_Texts(j));
  for (int j = 1; j <= 12; ++j) r(24 + j) = rotation_of_text(Hexagonal_Op_Texts(j));
  return r;
}

// Signed entry of the first match in first..last (proper pass first); 0 and
// the module error when none.
int32_t table_search(const IntMat3& rotation, int32_t first, int32_t last) {
  int32_t index = 0;
  Check_Op_In_Cubic_Hexagonal(rotation, first, last, index);
  return index;
}

// Row 1..48 (cubic) or 1..24 (hexagonal) of the point-operation tables for
// a signed Holohedry_Rotations entry (negative: the improper row).
int32_t holohedry_table_row(int32_t e) {
  // Examples: -5 gives cubic row 29, 26 gives hexagonal row 2 and -26 gives hexagonal row 14. Zero
  // must be ruled out by the caller, because it would fall into the cubic branch and yield row 24.
  const int32_t j = std::abs(e);
  if (j <= 24) return e > 0 ? j : 24 + j;
  return e > 0 ? j - 24 : j - 12;
}

}  // namespace

int32_t symmetry_detail::current_table_row(const IntMat3& rotation) {
  // Only the range of the active axes is searched, so the returned row always belongs to the table
  // that Current_Hexagonal selects. A result of 0 means no match and must be tested before any
  // table is indexed.
  const int32_t e = Current_Hexagonal ? table_search(rotation, 25, 36) : table_search(rotation, 1, 24);
  return e == 0 ? 0 : holohedry_table_row(e);
}

std::string symmetry_detail::seitz_brace(std::string_view operation, const RealVec3& translation) {
  std::string s = "{" + std::string(operation) + "|";
  for (int i = 1; i <= 3; ++i) {
    const float t = translation(i);
    for (int k = 1; k <= 16; ++k) {
      // The magnitude is compared within Symmetry_Eps, since thirds and sixths are not exact in
      // float. A component of -0.5 appends -1/2; one that matches no listed value appends nothing,
      // so the brace then holds fewer than three fractions.
      if (std::fabs(Fraction_Values(k) - std::fabs(t)) < Symmetry_Eps) {
        s += (t < 0.0f ? "-" : " ") + Fraction_Texts(k);
        break;
      }
    }
  }
  return s + "}";
}

// Must stay below the text tables: objects in one translation unit are initialized in order of
// definition, and the builder reads those strings.
const rt::FArray<IntMat3, 36> Holohedry_Rotations = make_holohedry_rotations();

void Op_Geometric_Symbol(const IntMat3& rotation, std::string& text) {
  // An unmatched rotation gives an empty text, and the module error from the search stays set for
  // the caller.
  const int32_t k = current_table_row(rotation);
  if (k == 0) return assign_out(text, "");
  assign_out(text, Current_Hexagonal ? Hexagonal_Op_Symbols(k) : Cubic_Op_Symbols(k));
}

void Op_Geometric_Symbol_Label(const IntMat3& rotation, std::string& text) {
  const int32_t k = current_table_row(rotation);
  if (k == 0) return assign_out(text, "");
  // The rotation (-x,-y, z) on cubic axes gives its symbol, an arrow and h4.
  if (Current_Hexagonal)
    assign_out(text, Hexagonal_Op_Symbols(k) + " -> " + Hexagonal_Op_Labels(k));
  else
    assign_out(text, Cubic_Op_Symbols(k) + " -> " + Cubic_Op_Labels(k));
}

void Magnetic_Rotation_Text(const IntMat3& rotation, std::string& text) {
  // Unlike the geometric symbols, this searches both ranges whatever the axes are. A rotation
  // common to both, such as (-x,-y, z), is found among the cubic entries first and takes its cubic
  // text even on hexagonal axes.
  const int32_t e = table_search(rotation, 1, 36);
  const int32_t j = std::abs(e);
  if (j == 0) {
    assign_out(text, "");
  } else if (j <= 24) {
    // Zero has been dealt with above, so the row conversion is valid here and in the hexagonal
    // branch.
    assign_out(text, Cubic_Mag_Op_Texts(holohedry_table_row(e)));
  } else if (Current_Hexagonal) {
    assign_out(text, Hexagonal_Mag_Op_Texts(holohedry_table_row(e)));
  } else {
    // A hexagonal rotation with no cubic equal has no text on cubic axes.
    assign_out(text, "");
  }
}

void Seitz_Symbol_Text(int32_t n, const RealVec3& translation, std::string& text) {
  // Here n is a row of the operation text tables, not an index into the name tables that
  // Db_Op_Symbol uses. The upper limit follows the active axes, so 30 is accepted on cubic axes
  // and gives an empty text on hexagonal ones.
  if (n < 1 || n > (Current_Hexagonal ? 24 : 48)) return assign_out(text, "");
  const std::string& operation = Current_Hexagonal ? Hexagonal_Op_Texts(n) : Cubic_Op_Texts(n);
  // Drops the enclosing parentheses, as the braces replace them.
  assign_out(text, seitz_brace(operation.substr(1, operation.size() - 2), translation));
}

void Db_Op_Symbol(int32_t n, int32_t time_reversal, const RealVec3& translation, std::string& text) {
  std::string name;
  // An n outside the table leaves the name empty, but the parentheses, bar and translation are
  // still written, so the result is not empty as it is in Seitz_Symbol_Text.
  if (Current_Hexagonal) {
    if (n >= 1 && n <= 24) name = Hexagonal_Op_Names(n);
  } else if (n >= 1 && n <= 48) {
    name = Cubic_Op_Names(n);
  }
  std::string s;
  for (int i = 1; i <= 3; ++i) s += fraction_text(translation(i)) + (i < 3 ? "," : "");
  // Plus signs become blanks before Remove_Blanks runs on the whole symbol; minus signs stay.
  for (char& c : s)
    if (c == '+') c = ' ';
  std::string result = Remove_Blanks("(" + name + " | " + s + ")");
  // Only -1 adds the prime; any other value leaves the symbol unprimed. Trimming first puts the
  // prime directly after the closing parenthesis.
  if (time_reversal == -1) result = rt::trim(result) + "'";
  assign_out(text, result);
}

}  // namespace zorl
