// Building superspace groups: from a phase's keyword lines, from the
// superspace-group database (with the centring extension), from ordinary and
// magnetic space groups, and from a list of operators.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "crystlib/superspace/zorl_superspacegroups.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {

namespace {
// The line (from 1) of the group lines being read, 0 outside that reading:
// an error set meanwhile stands on it.
int32_t group_line_being_read = 0;
}  // namespace

// A later call replaces the message and the line of an earlier one. Code that wraps an error after
// the keyword loop must therefore assign the line again afterwards, as read_lines does for
// generators.
void SSG_Error_State_Type::set(const std::string& text) {
  error = true;
  message = rt::fit(text, message_length);
  line = group_line_being_read;
}

// The whole record is replaced, so vectors and coefficients stored before are lost. Negative
// counts are kept in N_Kv and N_Qc but allocate nothing. Until the keyword lines overwrite them,
// each vector has one harmonic and a limit of 0.5, and each coefficient is 1.
void Init_Kvect_Info(int32_t d, int32_t nq, KVECT_INFO_TYPE& info) {
  info = KVECT_INFO_TYPE{};
  info.N_Kv = d;
  info.N_Qc = nq;
  const int32_t nd = std::max(d, 0), nqq = std::max(nq, 0);
  info.Kv.allocate(3, nd);
  info.Sintl_Max.allocate(nd);
  info.Nharm.allocate(nd);
  info.Q_Coeff.allocate(nd, nqq);
  for (int32_t i = 1; i <= nd; ++i) {
    info.Sintl_Max(i) = 0.5f;
    info.Nharm(i) = 1;
    for (int32_t j = 1; j <= nqq; ++j) info.Q_Coeff(i, j) = 1;
  }
}

// The real matrices are a copy indexed by row, column and operator. They do not follow later
// changes to Op, so this has to run after the operators, Multiplicity and Op_Dimension are final.
void Fill_Real_Ops(ESSGROUP_TYPE& g) {
  const int32_t D = g.Op_Dimension;
  g.Real_Ops.allocate(D, D, std::max(g.Multiplicity, 0));
  for (int32_t k = 1; k <= g.Multiplicity; ++k)
    for (int32_t i = 1; i <= D; ++i)
      for (int32_t j = 1; j <= D; ++j) g.Real_Ops(i, j, k) = Rational_To_Real(g.Op(k).Mat(i, j));
}

// ---- The database -----------------------------------------------------------------

void Read_SSG_Database(const std::string& folder, int32_t, bool& ok, std::string& message) {
  ok = true;
  message.clear();
  std::string base = folder;
  if (!base.empty() && base.back() != '/') base += '/';
  // Both files are opened first so that a wrong folder is reported with the full path that failed,
  // apart from the message about the layout.
  for (const char* name : {"ssg_datafile.txt", "class+group_pos.txt"}) {
    std::ifstream in(base + name);
    if (!in) {
      ok = false;
      message = "Error opening the database file: " + base + name;
      return;
    }
  }
  // No public description of these files' layout is available to this build,
  // so it does not guess at one: the group must then be given by generators.
  ok = false;
  message = "The superspace-group database files in " + folder +
            " are not readable by this build: give the group by its generators";
}

void Set_SSG_From_Database(const std::string& database_folder, int32_t number, SUPERSPACEGROUP_TYPE& g,
                           const std::string* letters) {
  g = SUPERSPACEGROUP_TYPE{};
  const std::string lett = letters ? *letters : std::string("xyz");
  // Tables already in memory are used directly, and the folder then plays no part.
  if (!SSG_DATABASE.Loaded) {
    bool ok = true;
    std::string message;
    Read_SSG_Database(database_folder, number, ok, message);
    if (!ok) {
      SSG_Error_State.set(message);
      return;
    }
  }
  // Group and class numbers count from 1 and are both checked before the tables are indexed.
  if (number < 1 || number > static_cast<int32_t>(SSG_DATABASE.Groups.size())) {
    SSG_Error_State.set("The superspace group number " + std::to_string(number) +
                        " is not in the database (1 to " + std::to_string(SSG_DATABASE.Groups.size()) + ")");
    return;
  }
  const SSG_Database_Group& dg = SSG_DATABASE.group(number);
  if (dg.Class < 1 || dg.Class > static_cast<int32_t>(SSG_DATABASE.Classes.size())) {
    SSG_Error_State.set("The Bravais class of superspace group " + std::to_string(number) +
                        " is not in the database");
    return;
  }
  const SSG_Database_Class& dc = SSG_DATABASE.bravais_class(dg.Class);
  // D is the 3 + d dimensions plus one for the translation column, and n leaves that column out.
  // For d = 1 the matrices are 5 x 5, with the translations in rows 1 to 4 of column 5.
  const int32_t d = dc.Nmod, D = d + 4, n = D - 1;
  // The operators are listed without centring, so each centring vector multiplies their number: 8
  // operators and 2 vectors give 16. A class without vectors counts as one.
  g.Multiplicity = std::max(1, dc.NCentring) * dg.NOps;
  Allocate_Group(D, g.Multiplicity, g);
  g.Standard_Setting = true;
  g.SSG_Symbol = rt::trim(dg.Symbol);
  g.Bravais_Symbol = rt::trim(dc.Symbol);
  g.SSG_Number_Text = rt::trim(dg.Number_Label);
  // The parent symbol is whatever stands before the first parenthesis; without a parenthesis it
  // stays empty.
  const size_t paren = g.SSG_Symbol.find('(');
  g.Parent_Group = paren == std::string::npos ? "" : rt::trim(g.SSG_Symbol.substr(0, paren));
  g.Transf_From_Parent = "a,b,c;0,0,0";
  g.Transf_To_Standard = "a,b,c;0,0,0";
  g.Centrosymmetry = "Acentric";
  g.d = d;
  // The null vector is counted in NCentring but not in Num_Lat.
  g.Num_Lat = dc.NCentring - 1;
  g.Parent_Number = dg.Parent_Number;
  g.Bravais_Number = dg.Class;
  g.MagType = 1;
  g.Centred = 1;
  g.Num_aLat = 0;
  g.NumOps = dg.NOps;
  if (g.Num_Lat >= 1) {
    g.Centring_Translations.allocate(n, g.Num_Lat);
    for (int32_t j = 1; j <= g.Num_Lat; ++j) {
      // Index j starts at 1 in a list that starts at 0, which skips the null vector. The last
      // element is the common denominator: (1, 1, 0, 0, 2) with D = 5 gives 1/2, 1/2, 0, 0.
      const rt::Array<int32_t, 1>& v = dc.Centring.at(static_cast<size_t>(j));
      for (int32_t k = 1; k <= n; ++k)
        g.Centring_Translations(k, j) = Rational_Simplify(Rational_From_Int_Pair(v(k), v(D)));
    }
  } else {
    g.Centring_Translations.allocate(n, 0);
  }
  g.Kvec.allocate(3, d);
  g.Centre_coord.allocate(n);
  for (int32_t i = 1; i <= g.NumOps; ++i) {
    // The corner element m(D, D) is the common denominator of the matrix. With 2 in the corner, a
    // stored rotation element 2 becomes 1, a stored translation 1 becomes 1/2, and the corner
    // itself becomes 1.
    const rt::Array<int32_t, 2>& m = dg.Ops.at(static_cast<size_t>(i - 1));
    for (int32_t r = 1; r <= D; ++r)
      for (int32_t s = 1; s <= D; ++s) g.Op(i).Mat(r, s) = Rational_Simplify(Rational_From_Int_Pair(m(r, s), m(D, D)));
    // The moment and Fourier constraints multiply by Det, so it has to be set for each operator
    // here.
    g.Op(i).Det = Det_Of_Block3(g.Op(i).Mat);
    g.Symb_Op(i) = Get_Symb_Op_From_Mat(g.Op(i).Mat, lett);
  }
  // The first operator whose rotation block is minus the identity.
  for (int32_t i = 1; i <= g.NumOps; ++i) {
    // The test covers the internal rows as well as the three external ones: an operator that
    // inverts space but keeps an internal coordinate is not a centre here.
    bool inversion = true;
    for (int32_t r = 1; r <= n && inversion; ++r)
      for (int32_t s = 1; s <= n && inversion; ++s)
        inversion = Rational_Equal_Int(g.Op(i).Mat(r, s), r == s ? -1 : 0);
    if (!inversion) continue;
    // The centre lies at the origin only when every translation component is
    // zero; a sum of components that cancels (1/2 and -1/2) is not.
    bool at_origin = true;
    for (int32_t r = 1; r <= n; ++r) at_origin = at_origin && Rational_Equal_Int(g.Op(i).Mat(r, D), 0);
    if (at_origin) {
      g.Centred = 2;
      g.Centrosymmetry = "Centrosymmetric with centre at origin";
    } else {
      g.Centred = 0;
      std::string text = "Centrosymmetric with centre at : ";
      for (int32_t r = 1; r <= n; ++r) {
        // The operator maps x to -x + t, which leaves x = t/2 in place, so a translation of 1/2
        // puts the centre at 1/4.
        g.Centre_coord(r) = Rational_Divide_Int(g.Op(i).Mat(r, D), 2);
        text += rt::trim(Rational_To_Text(g.Centre_coord(r))) + (r < n ? "," : "");
      }
      g.Centrosymmetry = text.substr(0, 80);
    }
    break;
  }
  // The first NumOps places hold the listed operators, and each centring vector j fills the next
  // block, so operator i lands at j * NumOps + i. With 4 operators and one vector, places 5 to 8
  // are filled. The test against Multiplicity keeps writes inside Op.
  int32_t counter = g.NumOps;
  for (int32_t j = 1; j <= g.Num_Lat; ++j)
    for (int32_t i = 1; i <= g.NumOps; ++i) {
      SYMM_OPER_TYPE L;
      L.Mat = Rational_Identity_Matrix(D);
      for (int32_t k = 1; k <= n; ++k) L.Mat(k, D) = g.Centring_Translations(k, j);
      if (++counter <= g.Multiplicity) g.Op(counter) = Multiply_Symm_Oper(g.Op(i), L);
    }
  if (counter != g.Multiplicity) SSG_Error_State.set("Error extending the symmetry operators for a centred cell");
  // With a centre, NumOps counts only half of the listed operators. The halving has to follow the
  // extension above, which must run over the full list to fill every place.
  if (g.Centred == 0 || g.Centred == 2) g.NumOps /= 2;
  // The symbols are made again for the whole list, because the earlier pass ran before the centred
  // operators existed.
  for (int32_t i = 1; i <= g.Multiplicity; ++i) g.Symb_Op(i) = Get_Symb_Op_From_Mat(g.Op(i).Mat, lett);
  g.Symbol_Letters = rt::trim(lett).substr(0, 6);
}

// ---- Conversions from 3-D groups ---------------------------------------------------

namespace {

// The parts that a group converted from a 3-D space or magnetic group takes
// alike: counts, type 2, dimension 4, centre and centring vectors (the first,
// null, vector of the 3-D group skipped) and operators read from their symbols.
void fill_converted(SUPERSPACEGROUP_TYPE& g, int32_t num_ops, int32_t multiplicity, int32_t centred,
                    int32_t lattice_points, const RealVec3& centre, const rt::Array<float, 2>& lattice,
                    const std::vector<std::string>& symbols) {
  g.NumOps = num_ops;
  g.Multiplicity = multiplicity;
  g.Centred = centred;
  g.MagType = 2;
  // The 3-D count includes the null vector: two lattice points give Num_Lat = 1, and the vector is
  // read from column 2.
  g.Num_Lat = std::max(lattice_points - 1, 0);
  g.Op_Dimension = 4;
  g.Standard_Setting = false;
  g.Centre_coord.allocate(3);
  for (int32_t k = 1; k <= 3; ++k) g.Centre_coord(k) = Rational_From_Real(centre(k));
  g.Centring_Translations.allocate(3, g.Num_Lat);
  for (int32_t j = 1; j <= g.Num_Lat; ++j)
    for (int32_t k = 1; k <= 3; ++k) g.Centring_Translations(k, j) = Rational_From_Real(lattice(k, j + 1));
  Allocate_Operators(4, g.Multiplicity, g.Op);
  g.Symb_Op.allocate(std::max(g.Multiplicity, 0));
  g.Symbol_Letters.clear();  // the symbols stand as given
  // The loop stops at the shorter of the two lengths, so a short symbol list is not read past its
  // end.
  for (int32_t i = 1; i <= g.Multiplicity && i <= static_cast<int32_t>(symbols.size()); ++i) {
    g.Symb_Op(i) = rt::fit(symbols[static_cast<size_t>(i - 1)], 80);
    Symm_Oper_From_Symbol(symbols[static_cast<size_t>(i - 1)], g.Op(i));
  }
}

}  // namespace

// The group is cleared first, which also drops the d and the k-vectors that keyword lines stored
// in it; a separate KVECT_INFO_TYPE record keeps its own copy. The descriptive texts are set here
// and the numeric parts in fill_converted.
void SSG_From_Space_Group(const SPACE_GROUP_TYPE& sg, SUPERSPACEGROUP_TYPE& g) {
  g = SUPERSPACEGROUP_TYPE{};
  g.Space_Group_Number = sg.Number;
  g.Point_Group = rt::trim(sg.Point_Group);
  g.Laue_Class = rt::trim(sg.Laue_Class);
  g.SSG_Symbol = rt::trim(sg.HM_Symbol);
  g.Bravais_Symbol = rt::trim(sg.Bravais_Text);
  g.Centrosymmetry = rt::trim(sg.Centrosymmetry);
  g.Lattice_Letter = rt::fit(sg.Lattice_Letter, 1);
  std::vector<std::string> symbols;
  for (int32_t i = 1; i <= sg.Multiplicity; ++i) symbols.push_back(sg.Op_Texts(i));
  fill_converted(g, sg.Num_Reduced_Ops, sg.Multiplicity, sg.Centre_Code, sg.Num_Lattice_Points, sg.Centre_At,
                 sg.Lattice_Vectors, symbols);
}

void SSG_From_Magnetic_Group(const MAGNETIC_SPACE_GROUP_TYPE& mg, SUPERSPACEGROUP_TYPE& g) {
  g = SUPERSPACEGROUP_TYPE{};
  g.Space_Group_Number = mg.Shubnikov_Number;
  g.Point_Group = rt::trim(mg.Mag_Point_Group);
  g.Laue_Class = " ";
  g.SSG_Symbol = rt::trim(mg.BNS_Symbol);
  g.Bravais_Symbol = rt::trim(mg.Lattice_Symbol);
  g.Centrosymmetry = rt::trim(mg.Centre);
  g.Lattice_Letter = rt::fit(mg.Lattice_Type, 1);
  std::vector<std::string> symbols;
  for (int32_t i = 1; i <= mg.Multiplicity; ++i) {
    // The time-inversion sign of each operator is the phase of its magnetic part.
    const bool positive = mg.MOps.allocated() && i <= mg.MOps.size() ? mg.MOps(i).Phase > 0.0f : true;
    symbols.push_back(rt::trim(mg.Op_Symbols(i)) + (positive ? ",1" : ",-1"));
  }
  fill_converted(g, mg.NumOps, mg.Multiplicity, mg.Centred, mg.Num_Lat, mg.Centre_coord, mg.Latt, symbols);
  g.Num_aLat = mg.Num_aLat;
  g.Anti_Translations.allocate(3, g.Num_aLat);
  // Unlike the centring vectors, the anti-translations are copied from column 1: their list is
  // taken without skipping an entry.
  for (int32_t j = 1; j <= g.Num_aLat; ++j)
    for (int32_t k = 1; k <= 3; ++k) g.Anti_Translations(k, j) = Rational_From_Real(mg.aLatt(k, j));
}

// ---- Keyword lines -------------------------------------------------------------------

namespace {

std::string two_digits(int32_t k) { return rt::write_string("(I2)", k); }

// A damaged component (NaN, Inf) would otherwise enter the group as a
// vector the user never gave.
bool finite_vector(float x, float y, float z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

// The items of a keyword's values (separated by blanks or commas): a list
// read stops quietly where the line ends, so a line that lost a value would
// leave the ones after it 0.
size_t item_count(const std::string& text) {
  // An item starts where a non-separator follows a separator or the start of the text, so a run of
  // separators counts once: "0.5, 0 0.25" has 3 items and "1,,2" has 2.
  size_t n = 0;
  bool in_item = false;
  for (const char c : text) {
    const bool separator = c == ' ' || c == ',' || c == '\t';
    if (!separator && !in_item) ++n;
    in_item = !separator;
  }
  return n;
}

// Each generator symbol of one line read on its own, so that a symbol that
// is unreadable or singular is refused with the line it stands on.
bool generators_readable(const std::vector<std::string>& symbols, const std::string& text) {
  for (const std::string& symbol : symbols) {
    // The error state is shared and is cleared before each symbol, so that an error left by an
    // earlier one is not blamed on this one. The operator built here is discarded; only its
    // readability matters.
    Group_Error_State.reset();
    SYMM_OPER_TYPE op;
    Symm_Oper_From_Symbol(symbol, op);
    if (Group_Error_State.error) {
      SSG_Error_State.set(" Error in generating SSG: " + rt::trim(rt::adjustl(Group_Error_State.message)) +
                          " from the generators: " + rt::trim(text));
      return false;
    }
  }
  return true;
}

// Works in stages: one pass over the lines gathers the keywords, the group is built from one
// source, and the labels derived from it are added last. Errors are left in SSG_Error_State, which
// is not cleared here, and each return on error leaves g partly filled.
void read_lines(const std::string& database_folder, const std::vector<std::string>& lines,
                SUPERSPACEGROUP_TYPE& g, CELL_TYPE* cell, KVECT_INFO_TYPE* kinfo, const std::string* letters) {
  g = SUPERSPACEGROUP_TYPE{};
  if (kinfo) *kinfo = KVECT_INFO_TYPE{};
  // The cell values survive between calls: a CELL line that does not supply
  // all six keeps the earlier ones.
  static float cell_values[6] = {0, 0, 0, 0, 0, 0};
  std::string generator_text;
  int32_t generator_line = 0;
  std::vector<std::string> genr;
  int32_t number = 0, nq = 0, k = 0;
  std::string spgr, shubgr;
  g.d = 0;
  // The destructor clears the shared line number on each way out. In a "return set(...)" the call
  // runs before the destructor, so the error still gets its line, while errors set after this
  // function do not inherit it.
  struct Line_Guard {
    ~Line_Guard() { group_line_being_read = 0; }
  } guard;
  for (size_t i = 0; i < lines.size(); ++i) {
    group_line_being_read = static_cast<int32_t>(i) + 1;
    // Text beyond 132 characters is ignored, also in the values of a long GENERATORS line.
    const std::string line = rt::fit(rt::adjustl(lines[i]), 132);
    const std::string t = rt::trim(line);
    if (t.empty() || t[0] == '!' || t[0] == '#') continue;
    // The keyword ends at the first blank and is compared in upper case: "kvec 0.5 0 0" gives the
    // key KVEC and the values " 0.5 0 0". Lines with an unknown first word are passed over, which
    // lets title lines stand among the keywords.
    const size_t blank = t.find(' ');
    const std::string key = rt::upper(t.substr(0, blank));
    const std::string rest = blank == std::string::npos ? std::string() : t.substr(blank);
    if (key == "SSG_NUM") {
      if (rt::read_list_ios(rest, number) != 0) return SSG_Error_State.set(" Error reading the number of the group SSG");
    } else if (key == "DIMD" || key == "N_KV") {
      int32_t d = 0;
      if (item_count(rest) < 1 || rt::read_list_ios(rest, d) != 0)
        return SSG_Error_State.set(" The d-value (3+d) was not properly read in the instruction 'DIM  d' !");
      g.d = d;
      g.Kvec.allocate(3, std::max(d, 0));
      // A new dimension restarts the numbering of the KVEC lines, since their storage was just
      // allocated again.
      k = 0;
      // DIMD and N_QC may come in either order: whichever is second finds the other value and sets
      // up the record. As that clears it, KVEC and Q_COEFF lines have to follow both.
      if (kinfo && nq != 0) Init_Kvect_Info(d, nq, *kinfo);
    } else if (key == "N_QC") {
      if (item_count(rest) < 1 || rt::read_list_ios(rest, nq) != 0)
        return SSG_Error_State.set(" The number of Q_coeff was not properly read in the instruction 'DIM  d' !");
      if (kinfo && g.d != 0) Init_Kvect_Info(g.d, nq, *kinfo);
    } else if (key == "CELL") {
      if (!cell) continue;
      rt::read_list_ios(rest, cell_values[0], cell_values[1], cell_values[2], cell_values[3], cell_values[4],
                        cell_values[5]);
      RealVec3 lengths{}, angles{};
      // Items 1 to 3 are the lengths and items 4 to 6 the angles, hence index c + 2 for angle c in
      // an array counted from 0.
      for (int32_t c = 1; c <= 3; ++c) {
        lengths(c) = cell_values[c - 1];
        angles(c) = cell_values[c + 2];
      }
      Cell_Metrics_Setup(lengths, angles, *cell);
      if (Metrics_Error_State.error) return SSG_Error_State.set(rt::fit(Metrics_Error_State.message, 150));
    } else if (key == "KVEC") {
      ++k;
      // This also catches a KVEC line before DIMD, because d is still 0 then.
      if (k > g.d) return SSG_Error_State.set(" The number of k-vector exceed the d-value provided in DIM instruction");
      if (kinfo) {
        // The record is set up by DIMD and N_QC; a KVEC line before them finds no room.
        if (kinfo->N_Kv < k)
          return SSG_Error_State.set(" The k-vector #" + two_digits(k) +
                                     "  comes before the instructions 'DIMD d' and 'N_QC nq' !");
        float kx = 0, ky = 0, kz = 0, smax = 0;
        int32_t nh = 0;
        // Three items are enough, so the harmonics and the limit may be left out; they are then
        // stored as 0 in place of the defaults from Init_Kvect_Info.
        if (item_count(rest) < 3 || rt::read_list_ios(rest, kx, ky, kz, nh, smax) != 0 || !finite_vector(kx, ky, kz) ||
            !std::isfinite(smax))
          return SSG_Error_State.set(" The k-vector #" + two_digits(k) +
                                     "  was not properly read in the instruction 'KVEC  kx ky kz   nharm  sintl-max' !");
        kinfo->Kv(1, k) = kx;
        kinfo->Kv(2, k) = ky;
        kinfo->Kv(3, k) = kz;
        kinfo->Nharm(k) = nh;
        kinfo->Sintl_Max(k) = smax;
        // The group gets the same vector, so that the group and the record agree.
        for (int32_t c = 1; c <= 3; ++c) g.Kvec(c, k) = kinfo->Kv(c, k);
      } else {
        float kx = 0, ky = 0, kz = 0;
        if (item_count(rest) < 3 || rt::read_list_ios(rest, kx, ky, kz) != 0 || !finite_vector(kx, ky, kz))
          return SSG_Error_State.set(" The k-vector #" + two_digits(k) +
                                     "  was not properly read in the instruction 'KVEC  kx ky kz' !");
        g.Kvec(1, k) = kx;
        g.Kvec(2, k) = ky;
        g.Kvec(3, k) = kz;
      }
    } else if (key == "Q_COEFF") {
      // Without a record there is nowhere to store coefficients. The value lines below are then
      // read by the main loop as lines with an unknown keyword.
      if (!kinfo) continue;
      // The nq lines directly after the keyword hold one order each, with no blank or comment line
      // between them. For d = 1, the lines "1" and "2" give Q_Coeff(1,1) = 1 and Q_Coeff(1,2) = 2.
      // The index i does not move on, so the main loop meets these lines again and passes over
      // them, as a number matches no keyword.
      for (int32_t j = 1; j <= nq; ++j) {
        const size_t at = i + static_cast<size_t>(j);
        // The record must have a column for order j and exactly d rows, otherwise the writes below
        // would fall outside Q_Coeff.
        const bool room = kinfo->N_Qc >= j && kinfo->N_Kv == g.d;
        std::vector<int32_t> values(static_cast<size_t>(std::max(g.d, 0)));
        if (!room || at >= lines.size() || (g.d > 0 && rt::read_list_ios(lines[at], values) != 0))
          return SSG_Error_State.set(" The q_coeff #" + two_digits(j) +
                                     "  was not properly read after the instruction 'Q_COEFF' !");
        for (int32_t r = 1; r <= g.d; ++r) kinfo->Q_Coeff(r, j) = values[static_cast<size_t>(r - 1)];
      }
    } else if (key == "SPGR") {
      spgr = rt::fit(rt::adjustl(rest), 20);
    } else if (key == "SHUBGR") {
      shubgr = rt::fit(rt::adjustl(rest), 20);
    } else if (key == "GENR") {
      const std::string s = rt::fit(rt::adjustl(rest), 40);
      if (!generators_readable({s}, s)) return;
      if (genr.size() < 10) genr.push_back(s);
      else genr[9] = s;
    } else if (key == "GENERATORS") {
      generator_text = rt::fit(rt::adjustl(rest), 132);
      int32_t dimension = 0, count = 0;
      std::vector<std::string> symbols;
      // The symbols are split here only to test each one while the line number is known; the group
      // itself is built after the loop from the saved text. A second GENERATORS line replaces the
      // first.
      Get_Generators_From_String(rt::trim(generator_text), dimension, count, symbols);
      if (!generators_readable(symbols, generator_text)) return;
      generator_line = static_cast<int32_t>(i) + 1;
    }
  }
  group_line_being_read = 0;

  // Only one source is used, in a fixed order: the GENERATORS text, the GENR list, the database
  // number, SPGR, then SHUBGR. Sources further down the order are ignored without a message.
  if (!rt::trim(generator_text).empty() || !genr.empty()) {
    std::string wrapped = " Error in generating SSG: ";
    if (!rt::trim(generator_text).empty()) {
      Group_From_Generator_String(rt::trim(generator_text), g);
    } else {
      Group_From_Generator_List(genr, g);
    }
    if (Group_Error_State.error || SSG_Error_State.error) {
      std::string msg = wrapped + rt::trim(Group_Error_State.message) + " from the generators: ";
      if (!rt::trim(generator_text).empty())
        msg += rt::trim(generator_text);
      else
        for (const auto& s : genr) msg += rt::trim(s) + "; ";
      SSG_Error_State.set(msg);
      SSG_Error_State.line = generator_line;
      return;
    }
    if (g.Centred != 1) g.Centrosymmetry = "Centrosymmetric";
    // The dimension of the operators decides d, whatever DIMD gave: 5 x 5 matrices mean d = 1.
    g.d = g.Op_Dimension - 4;
  } else if (number != 0) {
    Set_SSG_From_Database(database_folder, number, g, letters);
    if (SSG_Error_State.error)
      return SSG_Error_State.set(" Error in generating SSG: " + rt::trim(SSG_Error_State.message) +
                                 " from the database");
  } else if (!rt::trim(spgr).empty()) {
    SPACE_GROUP_TYPE sg;
    Set_SpaceGroup(rt::trim(spgr), sg);
    if (Symmetry_Error || sg.Multiplicity < 1)
      // An unknown symbol would leave an empty group; say so rather than build nothing.
      return SSG_Error_State.set(" Error in generating SSG: the space group " + rt::trim(spgr) +
                                 " was not recognised");
    SSG_From_Space_Group(sg, g);
  } else if (!rt::trim(shubgr).empty()) {
    // The magnetic group from the magnetic database, named in the four-line form.
    const std::vector<std::string> mlines = {
        rt::fit(rt::trim(shubgr) + "   number:   <--Magnetic Space Group", 80),
        rt::fit("Transform to standard:  a,b,c;0,0,0    <--", 80),
        rt::fit("Parent Space Group:       IT_number:   <--", 80),
        rt::fit("Transform from Parent:  a,b,c;0,0,0    <--", 80)};
    MAGNETIC_SPACE_GROUP_TYPE mg;
    Readn_Set_Magnetic_Space_Group(mlines, 1, 4, mg, "database");
    if (mg.Multiplicity < 1)
      // A symbol the database does not know would leave an empty group.
      return SSG_Error_State.set(" Error in generating SSG: the magnetic group " + rt::trim(shubgr) +
                                 " was not found:" + rt::trim(IO_Formats_Error_Text));
    SSG_From_Magnetic_Group(mg, g);
  } else {
    return SSG_Error_State.set(" Error in some of the keywords for generating the group ");
  }

  // These steps serve all the sources alike and need the finished group, so they stand after the
  // last branch.
  Identify_Crystallographic_Point_Group(g);
  Identify_Laue_Class(g);
  // A letter copied by a conversion is replaced here: P without centring vectors, otherwise what
  // Get_Lattice_Type makes of them.
  g.Lattice_Letter = "P";
  if (g.Num_Lat >= 1) Get_Lattice_Type(g.Num_Lat, g.Centring_Translations, g.Lattice_Letter);
  // The first line with an arrow that is not a comment names the group and overrides the symbol
  // set while building. "Pm(0,0,g) 6.1 <-- text" gives the symbol "Pm(0,0,g)" and the number text
  // "6.1". If nothing stands between the symbol and the arrow, the number text keeps its value.
  for (const std::string& raw : lines) {
    const std::string t = rt::trim(rt::adjustl(raw));
    if (t.empty() || t[0] == '!' || t[0] == '#') continue;
    const size_t arrow = t.find("<--");
    if (arrow == std::string::npos) continue;
    const size_t blank = t.find(' ');
    g.SSG_Symbol = rt::trim(t.substr(0, std::min(blank, arrow)));
    if (blank != std::string::npos && blank < arrow)
      g.SSG_Number_Text = rt::trim(rt::fit(rt::adjustl(t.substr(blank, arrow - blank)), 40));
    break;
  }
}

}  // namespace

void Readn_set_SuperSpace_Group(const std::string& database_folder, const std::vector<std::string>& lines,
                                SUPERSPACEGROUP_TYPE& group, CELL_TYPE* cell, KVECT_INFO_TYPE* kinfo,
                                const std::string* letters) {
  read_lines(database_folder, lines, group, cell, kinfo, letters);
}

void Readn_set_SuperSpace_Group(const std::string& database_folder, const std::vector<std::string>& lines,
                                ESSGROUP_TYPE& group, CELL_TYPE* cell, KVECT_INFO_TYPE* kinfo,
                                const std::string* letters) {
  // read_lines resets only the part of the group it knows as a SUPERSPACEGROUP_TYPE, so old real
  // matrices would outlive a failed reading if they were not cleared here.
  group.Real_Ops = rt::Array<float, 3>{};
  read_lines(database_folder, lines, group, cell, kinfo, letters);
  if (!SSG_Error_State.error) Fill_Real_Ops(group);
}

// ---- From operators ---------------------------------------------------------------

void Set_SSG_From_Operators(int32_t N_Op, const std::vector<SYMM_OPER_TYPE>& Ops, SUPERSPACEGROUP_TYPE& g,
                            const std::string* Letters, rt::Array<int32_t, 2>* Table) {
  g = SUPERSPACEGROUP_TYPE{};
  SSG_Error_State.reset();
  if (N_Op < 1 || Ops.empty()) return;
  // The first operator sets the dimension that the others must share.
  const int32_t D = static_cast<int32_t>(Ops[0].Mat.size(1)), n = D - 1;
  g.Standard_Setting = false;
  g.d = D - 4;
  rt::Array<SYMM_OPER_TYPE, 1> work;
  // The array gets its full length at once, because Generate_Group adds the products to the same
  // array.
  Allocate_Operators(D, Max_Group_Order, work);
  const rt::Array<RATIONAL, 2> identity = Rational_Identity_Matrix(D);
  // Place 1 of the work list is kept for the identity, so an identity in the input is left out
  // rather than entered a second time.
  int32_t skip = -1;
  for (int32_t i = 0; i < N_Op && i < static_cast<int32_t>(Ops.size()); ++i)
    if (Rational_Equal_Matrices(Ops[i].Mat, identity)) {
      skip = i;
      break;
    }
  // The count starts at 1 for that reserved place, and the given operators go in from place 2. The
  // searches below also begin at 2, so the identity is not counted as a translation.
  int32_t count = 1;
  for (int32_t i = 0; i < N_Op && i < static_cast<int32_t>(Ops.size()); ++i) {
    if (i == skip) continue;
    if (Ops[i].Mat.size(1) != D || Ops[i].Mat.size(2) != D) {
      // Operators of mixed orders cannot be multiplied: refuse them.
      rt::write_line(6, " => ERROR !  Operators of different matrix orders");
      return;
    }
    if (count >= Max_Group_Order) break;
    work(++count) = Ops[i];
  }
  int32_t multiplicity = 0;
  Generate_Group(count, work, multiplicity, Table);
  if (Group_Error_State.error) {
    // This failure is written to unit 6 and not to SSG_Error_State; the group is left without
    // operators, which is how a caller can tell.
    rt::write_line(6, " => ERROR !  " + rt::trim(Group_Error_State.message));
    return;
  }
  g.Multiplicity = multiplicity;
  g.Op_Dimension = D;
  g.Op.allocate(multiplicity);
  // Only the operators of the closed group are copied; the unused rest of the work list is
  // dropped.
  for (int32_t i = 1; i <= multiplicity; ++i) g.Op(i) = work(i);
  const std::string lett = Letters ? Letters->substr(0, 15) : std::string("x1x2x3");
  g.Symb_Op.allocate(multiplicity);
  for (int32_t i = 1; i <= multiplicity; ++i)
    g.Symb_Op(i) = Get_Symb_Op_From_Mat(g.Op(i).Mat, lett, &g.Op(i).Time_Inv);
  g.Symbol_Letters = rt::trim(lett).substr(0, 6);
  g.Centre_coord.allocate(n);
  g.Centred = 1;
  g.Centrosymmetry = "Acentric";
  for (int32_t i = 2; i <= multiplicity; ++i) {
    // The search stops at the first operator whose whole block is minus the identity. Its
    // time-inversion sign changes only the wording, while Centred depends on the translation
    // alone.
    bool inv = true;
    for (int32_t r = 1; r <= n && inv; ++r)
      for (int32_t s = 1; s <= n && inv; ++s) inv = Rational_Equal_Int(g.Op(i).Mat(r, s), r == s ? -1 : 0);
    if (!inv) continue;
    bool zero = true;
    for (int32_t r = 1; r <= n; ++r) zero = zero && !Rational_Not_Equal_Int(g.Op(i).Mat(r, D), 0);
    const bool ti = g.Op(i).Time_Inv == 1;
    if (!zero) {
      g.Centred = 0;
      g.Centrosymmetry = ti ? "Centric with centre NOT at origin"
                            : "Centre of symmetry NOT at origin associated with time inversion";
      // As in the database case, the centre is half the translation: (1/2, 0, 0, 1/2) gives (1/4,
      // 0, 0, 1/4).
      for (int32_t r = 1; r <= n; ++r) g.Centre_coord(r) = Rational_Divide_Int(g.Op(i).Mat(r, D), 2);
    } else {
      g.Centred = 2;
      g.Centrosymmetry = ti ? "Centric with centre at origin" : "Centre of symmetry at origin associated with time inversion";
    }
    break;
  }
  std::vector<int32_t> lat, alat;
  for (int32_t i = 2; i <= multiplicity; ++i) {
    bool identity_block = true;
    for (int32_t r = 1; r <= n && identity_block; ++r)
      for (int32_t s = 1; s <= n && identity_block; ++s)
        identity_block = Rational_Equal_Int(g.Op(i).Mat(r, s), r == s ? 1 : 0);
    // Operators with an identity block are pure translations. Time inversion 1 makes one a
    // centring vector and any other value an anti-translation, so a shift of 1/2 along z with sign
    // -1 goes to alat.
    if (identity_block) (g.Op(i).Time_Inv == 1 ? lat : alat).push_back(i);
  }
  g.Num_Lat = static_cast<int32_t>(lat.size());
  g.Num_aLat = static_cast<int32_t>(alat.size());
  g.Centring_Translations.allocate(n, g.Num_Lat);
  g.Anti_Translations.allocate(n, g.Num_aLat);
  for (int32_t j = 1; j <= g.Num_aLat; ++j)
    for (int32_t r = 1; r <= n; ++r) g.Anti_Translations(r, j) = g.Op(alat[j - 1]).Mat(r, D);
  for (int32_t j = 1; j <= g.Num_Lat; ++j)
    for (int32_t r = 1; r <= n; ++r) g.Centring_Translations(r, j) = g.Op(lat[j - 1]).Mat(r, D);
  // Type 4 matters later: SSG_MOMENT_CONSTRAINTS sets the homogeneous moment to zero for such
  // groups.
  g.MagType = g.Num_aLat > 0 ? 4 : 3;
  // The letter X only marks that centring vectors exist; their kind is not worked out here.
  if (g.Num_Lat > 0) g.Lattice_Letter = "X";
  // The closure order gives no reduced set at the head of Op: the whole list
  // serves as the reduced set, which keeps multiplicities and merging right.
  g.NumOps = multiplicity;
}

}  // namespace zorl
