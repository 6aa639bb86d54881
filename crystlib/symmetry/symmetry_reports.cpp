// The listing's accounts of a space group (head, centring block, operator
// lists, special Wyckoff positions) and of a magnetic space group, symmetry
// codes of equivalent positions and the operator line of the m-3m / 6/mmm
// point-operation tables (tables in symmetry_tables.cpp).
#include <cmath>

#include "crystlib/symmetry/symmetry_internal.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry_settings.h"
#include "runtime/format.h"
#include "runtime/units.h"

namespace zorl {

using namespace symmetry_detail;

namespace {

// Builds the edit descriptor for width w and lets the runtime format the number, so width 3 uses
// "(I3)". The fixed width keeps the list columns aligned; Symmetry_Code_Text has to strip the
// padding again.
std::string i_field(int32_t n, int w) { return rt::write_string("(I" + std::to_string(w) + ")", n); }

// Columns count from 1, so column 15 writes from index 14. The line is first padded with blanks up
// to the column, then lengthened if the piece runs past its end; characters already there are
// overwritten, not shifted. A column below 1 would become a huge index in the cast to size_t.
void overlay(std::string& line, int column, std::string_view piece) {
  const size_t at = static_cast<size_t>(column - 1);
  if (line.size() < at) line.resize(at, ' ');
  if (line.size() < at + piece.size()) line.resize(at + piece.size(), ' ');
  line.replace(at, piece.size(), piece);
}

// The blank string's length is the room Vector_To_Text gets to write in, so width limits the text;
// the unused blanks are trimmed afterwards.
std::string vector_text(const RealVec3& v, int width) {
  std::string s(static_cast<size_t>(width), ' ');
  Vector_To_Text(v, s);
  return rt::trim(s);
}

// Goes back from the operator's text to its matrix and translation, so callers need only the
// stored text. The result comes from a buffer of 100 blanks and still needs trimming.
std::string element_of(std::string_view op_text) {
  IntMat3 r{};
  RealVec3 t{};
  Read_Symmetry_Op(op_text, 1, r, &t, false);
  std::string element(100, ' ');
  Symmetry_Element_Symbol(r, t, element);
  return element;
}

void write_two_columns(int32_t unit, const std::vector<std::string>& entries) {
  // Entry k (from 0) goes to line k / 2, left half for even k and right half for odd k. Five
  // entries give 5 / 2 + 1 = 3 lines; four also give 3, the last one blank, which separates the
  // list from what follows. An empty list prints one blank line.
  std::vector<std::string> page(entries.size() / 2 + 1, std::string(100, ' '));
  for (size_t k = 0; k < entries.size(); ++k)
    page[k / 2].replace(50 * (k % 2), 50, rt::fit(entries[k], 50));
  for (const std::string& line : page) rt::write_line(unit, line);
}

// Columns first .. first + n - 1 of a 3 x N list of vectors as entries
// " => <label>(k): (x,y,z)", k = 1..n, two to a line.
void write_vector_list(int32_t unit, std::string_view label, const rt::Array<float, 2>& list,
                       int32_t first, int32_t n) {
  std::vector<std::string> entries;
  for (int32_t k = 1; k <= n; ++k) {
    RealVec3 v{};
    // The label number k and the column differ: with first = 2, column 2 is printed as number 1.
    // This lets the centring lists skip column 1, while the anti-centring list starts at column 1.
    for (int i = 1; i <= 3; ++i) v(i) = list(i, first + k - 1);
    entries.push_back(" => " + std::string(label) + "(" + i_field(k, 2) + "): " + vector_text(v, 40));
  }
  write_two_columns(unit, entries);
}

constexpr int Page_Lines = 192;

// Prints the orbits from rank n down to 1, each with the letter of its rank, so the one lettered a
// comes last. Ranks come from index, not from the stored order. Letters are looked up by rank, so
// Max_Orbits must not grow beyond the 26 available.
void write_wyckoff_table(const WYCKOFF_INFO_TYPE& w, std::string_view symbol, int32_t unit,
                         bool sort) {
  const int32_t n = std::min(w.Num_Orbits, Max_Orbits);
  // A group without orbits prints nothing at all, not even the heading.
  if (n <= 0) return;
  std::vector<int32_t> counts(static_cast<size_t>(n)), index(static_cast<size_t>(n));
  for (int32_t o = 1; o <= n; ++o) {
    counts[static_cast<size_t>(o - 1)] = w.Orbits(o).Num_Positions;
    index[static_cast<size_t>(o - 1)] = o;
  }
  // SORT_I reorders only index, using the position counts as keys; the orbits themselves stay in
  // place. Without sorting, index holds 1..n and the table is simply the stored order read
  // backwards.
  if (sort)
    SORT_I(Vector_View<const int32_t>(counts.data(), n), n, Vector_View<int32_t>(index.data(), n));
  rt::write_line(unit, "");
  rt::write_line(unit, " => Special Wyckoff Positions for " + rt::trim(symbol));
  rt::write_line(unit, " ");
  rt::write_line(unit,
                 "    Multp     Site        Representative Coordinates (centring translations excluded)");
  static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz";
  for (int32_t k = n; k >= 1; --k) {
    const WYCKOFF_ORBIT_TYPE& orbit = w.Orbits(index[static_cast<size_t>(k - 1)]);
    std::string multiplicity = i_field(orbit.Orbit_Multiplicity, 3);
    std::string site = rt::fit(std::string(1, letters[static_cast<size_t>(k - 1)]), 12);
    const int32_t positions = std::clamp(orbit.Num_Positions, 0, Max_Wyckoff_Positions);
    // Three positions fit on a line, and the count is rounded up: 7 positions give (7 + 2) / 3 = 3
    // lines. An orbit with no positions prints only the blank separator line.
    for (int32_t g = 0; g < (positions + 2) / 3; ++g) {
      std::string line = "    " + multiplicity;
      overlay(line, 15, site);
      for (int m = 0; m < 3; ++m) {
        const int32_t p = 3 * g + m + 1;
        // The last group of three can run past the end of the array when the orbit is full, hence
        // the bound on p before Positions is read.
        const std::string text = p <= Max_Wyckoff_Positions ? orbit.Positions(p) : std::string();
        // The fields start at columns 30, 50 and 70 but are 40 wide, so each later field
        // overwrites the tail of the one before it. A first or second position longer than 20
        // characters is therefore cut; only the third has its full width.
        overlay(line, 30 + 20 * m, rt::fit(text, 40));
      }
      rt::write_line(unit, line);
      // Multiplicity and letter belong to the first line of an orbit; blanks of the same width
      // keep the continuation lines aligned.
      multiplicity = "   ";
      site = std::string(12, ' ');
    }
    rt::write_line(unit, " ");
  }
}

}  // namespace

void Write_Wyckoff_Info(const WYCKOFF_INFO_TYPE& wyckoff, std::string_view symbol,
                        std::optional<int32_t> unit, std::optional<bool> sort) {
  write_wyckoff_table(wyckoff, symbol, unit.value_or(rt::kConsoleOut), sort.value_or(false));
}

// Prints the header for any group, then one of two endings. The full listing gives each operator
// with its element symbol, followed by the Wyckoff table; the short one gives the reduced
// operators two to a line and returns before that table. Centring vectors appear in the full
// listing and also for a Z lattice, whose letter alone does not tell what they are.
void Write_SpaceGroup_Info(const SPACE_GROUP_TYPE& g, std::optional<int32_t> unit_arg,
                           std::optional<bool> full_arg) {
  const int32_t unit = unit_arg.value_or(rt::kConsoleOut);
  const bool full = full_arg.has_value();
  auto line = [&](std::string_view s) { rt::write_line(unit, s); };
  line("");
  line("");
  line("        Information on Space Group: ");
  line("        --------------------------- ");
  line("");
  line(" =>   Number of Space group: " + i_field(g.Number, 3));
  line(" =>  Hermann-Mauguin Symbol: " + rt::trim(g.HM_Symbol));
  line(" =>             Hall Symbol: " + rt::trim(g.Hall_Symbol));
  if (rt::len_trim(g.Gen_Hall_Symbol) >= 2)
    line(" => Generalized Hall Symbol: " + rt::trim(g.Gen_Hall_Symbol));
  if (rt::len_trim(g.Setting_Choice) >= 2)
    line(" =>    Table Setting Choice: " + rt::trim(g.Setting_Choice));
  line(" =>            Setting Type: " + rt::trim(g.Setting_Type));
  line(" =>          Crystal System: " + rt::trim(g.Crystal_System));
  line(" =>              Laue Class: " + rt::trim(g.Laue_Class));
  line(" =>             Point Group: " + rt::trim(g.Point_Group));
  line(" =>         Bravais Lattice: " + rt::fit(g.Lattice_Letter, 1));
  line(" =>          Lattice Symbol: " + rt::trim(g.Lattice_Symbol));
  line(" =>  Reduced Number of S.O.: " + i_field(g.Num_Reduced_Ops, 3));
  line(" =>    General multiplicity: " + i_field(g.Multiplicity, 3));
  line(" =>          Centrosymmetry: " + rt::trim(g.Centrosymmetry));
  line(" =>  Generators (exc. -1&L): " + i_field(g.Num_Generators, 3));
  static constexpr const char* axes[3] = {" <= x <= ", " <= y <= ", " <= z <= "};
  for (int i = 1; i <= 3; ++i) {
    // The label stands before the x range only; 29 blanks, the length of that label, put the y and
    // z ranges under it.
    const std::string lead = i == 1 ? " =>         Asymmetric unit: " : std::string(29, ' ');
    line(lead + rt::write_string("(F6.3)", g.Asym_Unit(i, 1)) + axes[i - 1] +
         rt::write_string("(F6.3)", g.Asym_Unit(i, 2)));
  }
  // Code 0 marks an inversion centre away from the origin, the one case in which its position adds
  // information.
  if (g.Centre_Code == 0) line(" =>               Centre at: " + vector_text(g.Centre_At, 100));

  if (rt::trim(g.Lattice_Letter) == "Z" || full) {
    const bool z = rt::trim(g.Lattice_Letter) == "Z";
    line(z ? " => Non-conventional Centring vectors:" + i_field(g.Num_Lattice_Points, 3)
           : " => Centring vectors:" + i_field(g.Num_Lattice_Points - 1, 3));
    write_vector_list(unit, "Latt", g.Lattice_Vectors, 2, g.Num_Lattice_Points - 1);
  }

  if (full) {
    line("");
    line(" => List of all Symmetry Operators and Symmetry Symbols");
    line("");
    for (int32_t i = 1; i <= g.Multiplicity; ++i) {
      std::string text = " => SYMM(" + i_field(i, 3) + "): " + rt::trim(g.Op_Texts(i));
      // The prefix takes 15 characters, so the operator text has columns 16 to 49, 34 characters,
      // before the symbol at column 50 overwrites it.
      overlay(text, 50, "Symbol: " + rt::trim(element_of(g.Op_Texts(i))));
      line(text);
    }
  } else {
    line("");
    line(" => List of S.O. without inversion and lattice centring translations");
    std::vector<std::string> page(Page_Lines, std::string(100, ' '));
    int counter = 1;
    for (int32_t j = 1; j <= g.Num_Reduced_Ops; ++j) {
      const std::string entry = rt::fit(" => SYMM(" + i_field(j, 3) + "): " + rt::trim(g.Op_Texts(j)), 50);
      page[static_cast<size_t>(counter - 1)].replace(j % 2 == 1 ? 0 : 50, 50, entry);
      if (j % 2 == 0) ++counter;
      if (counter >= Page_Lines) {
        counter = Page_Lines;
        page[Page_Lines - 1] =
            rt::fit(rt::trim(page[Page_Lines - 1]) + "   <= Maximum number of lines exhausted!", 100);
        break;
      }
    }
    for (int k = 0; k < counter; ++k) line(rt::trim(page[static_cast<size_t>(k)]));
    return;
  }
  write_wyckoff_table(g.Wyckoff_Info, g.HM_Symbol, unit, false);
}

void Write_Magnetic_SpaceGroup_Info(const MAGNETIC_SPACE_GROUP_TYPE& g,
                                    std::optional<int32_t> unit_arg, std::optional<bool> full_arg) {
  const int32_t unit = unit_arg.value_or(rt::kConsoleOut);
  auto line = [&](std::string_view s) { rt::write_line(unit, s); };
  line("");
  line("");
  line("        Information on Magnetic Space Group: ");
  line("        ------------------------------------ ");
  line("");
  line(" =>              Shubnikov Number: " + i_field(g.Shubnikov_Number, 4));
  line(" =>                    BNS Number: " + rt::trim(g.BNS_Number));
  line(" =>                     OG Number: " + rt::trim(g.OG_Number));
  line(" =>                    BNS Symbol: " + rt::trim(g.BNS_Symbol));
  line(" =>                     OG Symbol: " + rt::trim(g.OG_Symbol));
  line(" =>        Type of Magnetic group: " + i_field(g.MagType, 3));
  line(" =>           Parent group number: " + i_field(g.Parent_Number, 3));
  line(" =>           Parent group Symbol: " + rt::trim(g.Parent_Symbol));
  line(" =>   Magnetic point group Symbol: " + rt::trim(g.Mag_Point_Group));
  line(" =>    Transformation   to parent: " + rt::trim(g.To_Parent));
  line(" =>    Transformation from parent: " + rt::trim(g.From_Parent));
  line(" =>    Transformation to standard: " + rt::trim(g.To_Standard));
  line(" =>  Transformation from standard: " + rt::trim(g.From_Standard));
  line(" =>                Crystal system: " + rt::fit(g.Crystal_System, 12));
  line(" =>                  Lattice type: " + rt::fit(g.Lattice_Type, 3));
  line(" =>           Lattice type Symbol: " + rt::fit(g.Lattice_Symbol, 4));
  // Num_Lat counts the zero translation as well, so one is taken off; an unset count below 1 shows
  // 0 instead of a negative number.
  line(" =>    Number of centring vectors: " + i_field(g.Num_Lat < 1 ? 0 : g.Num_Lat - 1, 3));
  line(" =>   Number of anti-translations: " + i_field(g.Num_aLat, 3));
  line(" => Number of reduced set of S.O.: " + i_field(g.NumOps, 3));
  line(" =>         General Multiplicitiy: " + i_field(g.Multiplicity, 3));
  line(" =>                       Centred: " + i_field(g.Centred, 3));
  // Value 1 stands for an inversion centre off the origin, as Setting_Change_MagGroup sets it; 2
  // means a centre at the origin, which needs no coordinates.
  if (g.Centred == 1) line(" =>                     Centre at: " + vector_text(g.Centre_coord, 40));
  line(" =>                Centrosymmetry: " + rt::fit(g.Centre, 80));
  line(" =>        Generators (exc. -1&L): " + i_field(g.Num_Gen, 3));
  if (g.MagType == 2) {
    line("");
    line(" =>  This is a Paramagnetic Space Group: the number of cosets should be doubled with "
         "TimeReversal = +1");
  }
  // The lists are sized to their counts (the working page of 24 lines
  // would hold 48 vectors of each kind).
  if (g.Num_Lat > 1) {
    line(" => Centring vectors:" + i_field(g.Num_Lat - 1, 3));
    write_vector_list(unit, "Latt", g.Latt, 2, g.Num_Lat - 1);
  }
  if (g.Num_aLat > 0) {
    line("");
    line(" => Anti-Centring vectors:" + i_field(g.Num_aLat, 3));
    write_vector_list(unit, "aLatt", g.aLatt, 1, g.Num_aLat);
  }
  // The short listing takes the first NumOps operators, so the reduced set has to stand at the
  // front of Ops and MOps. When NumOps equals Multiplicity, the heading for the complete list is
  // used in both cases.
  const int32_t n = full_arg.value_or(false) ? g.Multiplicity : g.NumOps;
  line("");
  line(n == g.Multiplicity ? " => List of all Symmetry Operators and Symmetry Symbols"
                           : " => Reduced set (no centring) of Symmetry Operators and Symmetry Symbols");
  line("");
  for (int32_t k = 1; k <= n; ++k) {
    std::string element = element_of(g.Op_Symbols(k));
    std::string op(80, ' ');
    Mag_Op_Symbol(g.Ops(k).Rotation, g.MOps(k).Rotation, g.Ops(k).Translation, op, true);
    // A negative phase means the operator includes time reversal, shown by a prime after the first
    // word of the element symbol: "m x,y,0" becomes "m' x,y,0". The symbol is left-adjusted first,
    // since a leading blank would draw the prime to the front.
    if (g.MOps(k).Phase < 0.0f) {
      element = rt::fit(rt::adjustl(element), 100);
      const size_t blank = element.find(' ');
      element.insert(blank == std::string::npos ? element.size() : blank, "'");
      element.resize(100);
    }
    std::string text = " => SYMM(" + i_field(k, 3) + "): " + rt::trim(op);
    overlay(text, 60, "Symbol: " + rt::trim(element));
    line(text);
  }
}

// Writes the compact code of an equivalent position: operator number, then one digit per axis for
// the cell shift. Operator 3 with shift (1,0,-1) gives digits 6, 5, 4 and the code "_3.654". The
// unshifted identity and an operator number of 0 or less give an empty code. Read_Symmetry_Code is
// the reverse.
void Symmetry_Code_Text(int32_t op_number, const RealVec3& translation, std::string& code) {
  std::string result;
  if (op_number > 0) {
    result = "_" + Remove_Blanks(rt::adjustl(i_field(op_number, 3)));
    int32_t digit[3];
    bool shifted = false;
    for (int i = 1; i <= 3; ++i) {
      // Nearest integer, halves away from zero.
      digit[i - 1] = static_cast<int32_t>(std::lround(translation(i))) + 5;
      if (digit[i - 1] != 5) shifted = true;
    }
    if (shifted) {
      result += ".";
      // Five is the digit for no shift, so shifts from -5 to 4 fit into 0 to 9. Anything outside
      // is marked with an asterisk and can no longer be recovered from the code.
      for (int32_t d : digit) result += (d >= 0 && d <= 9) ? static_cast<char>('0' + d) : '*';
    } else if (result == "_1") {
      result.clear();
    }
  }
  assign_out(code, result);
}

void Read_Symmetry_Code(std::string_view code, int32_t& op_number, RealVec3& translation) {
  // These defaults are the meaning of an empty code: the identity without a shift. They also
  // remain when a part of the code cannot be read.
  op_number = 1;
  translation = RealVec3{};
  if (rt::trim(code).empty()) return;
  const std::string work = rt::fit(rt::adjustl(code), 20);
  const size_t u = work.find('_');
  const size_t point = work.find('.');
  // The number lies between the underscore and the point. Without an underscore it starts at the
  // beginning, so "3.654" reads like "_3.654"; without a point it runs to the end of the text.
  const size_t begin = u == std::string::npos ? 0 : u + 1;
  const size_t end = point == std::string::npos ? static_cast<size_t>(rt::len_trim(work)) : point;
  // An unreadable field keeps the default of step 1 (the routine expects
  // integers; a label with letters after its underscore reads nothing).
  int32_t n = 1;
  if (end > begin && rt::read_list_ios(work.substr(begin, end - begin), n) == 0) op_number = n;
  if (point == std::string::npos) return;
  int32_t m = 0;
  const std::string digits = work.substr(point + 1, static_cast<size_t>(rt::len_trim(work)) - point - 1);
  if (digits.empty() || rt::read_list_ios(digits, m) != 0) return;
  // Splits the three digits held in one integer: 654 gives 6 - 5 = 1, 5 - 5 = 0 and 4 - 5 = -1.
  // All three digits are needed, since "65" would be taken as 065 and shift the first axis by -5.
  translation(1) = static_cast<float>(m / 100 - 5);
  translation(2) = static_cast<float>((m % 100) / 10 - 5);
  translation(3) = static_cast<float>(m % 10 - 5);
}

void Write_Op_Table_Symbols(int32_t unit, int32_t number, const IntMat3& rotation,
                            const RealVec3& translation, float phase, bool magnetic) {
  Reset_Symmetry_Error();
  // Read once from the module's current state, which decides whether the hexagonal or cubic tables
  // supply the fields; the caller must have selected the right set beforehand.
  const bool hexagonal = Current_Hexagonal;
  std::string xyz(35, ' ');
  Op_Symbol_From_Matrix(rotation, translation, xyz);
  const int32_t r = current_table_row(rotation);
  // A rotation outside the current set keeps its error; the table fields of
  // its line are left blank.
  std::string element, label, operation, moment;
  if (r > 0) {
    element = hexagonal ? Hexagonal_Op_Symbols(r) : Cubic_Op_Symbols(r);
    label = hexagonal ? Hexagonal_Op_Labels(r) : Cubic_Op_Labels(r);
    operation = hexagonal ? Hexagonal_Op_Texts(r) : Cubic_Op_Texts(r);
    moment = hexagonal ? Hexagonal_Mag_Op_Texts(r) : Cubic_Mag_Op_Texts(r).substr(0, 13);
  }
  // The first and last characters of the table text are dropped before it goes into the brace.
  // Texts of two characters or fewer, including the empty one of an unknown rotation, pass an
  // empty string, which also keeps the length from going negative.
  const std::string brace =
      rt::fit(seitz_brace(operation.size() > 2 ? operation.substr(1, operation.size() - 2) : "", translation), 40);
  auto trailing_trimmed = [](const std::string& s) { return s.substr(0, static_cast<size_t>(rt::len_trim(s))); };
  rt::write_line(unit, i_field(number, 4) + " :: " + trailing_trimmed(element) + " :: " +
                           trailing_trimmed(label) + " :: " + trailing_trimmed(xyz) + " :: " +
                           trailing_trimmed(brace));
  if (magnetic)
    rt::write_line(unit, "      (" + i_field(number, 2) + "): " + moment + " MPhas: " +
                             rt::write_string("(F12.4)", phase));
}

}  // namespace zorl
