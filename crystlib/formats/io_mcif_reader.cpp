// The magnetic CIF reader: a walk over the file's lines that takes the
// group's header items and the cell from single-value data names and
// collects the data lines of the known loops, then the decoding of those
// lines: operators (with centrings), irreducible representations,
// propagation vectors, atoms, moments, moment constraints, atom types and
// magnetic form factors.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/formats/zorl_io_formats_mcif.h"
#include "crystlib/geometry/zorl_geometry_3d.h"
#include "crystlib/math/zorl_math_general.h"
#include "crystlib/scattering/zorl_scattering_chemical_tables.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "crystlib/formats/io_formats_internal.h"
#include "runtime/text.h"

namespace zorl {
namespace {

using namespace io_detail;

constexpr int Stored_Line_Length = 180;
constexpr int Value_Length = 50;
constexpr int Op_Text_Length = 40;

// A data line of a loop and its line number in the file, so that a
// refusal found while decoding it can name the line.
struct Mcif_Row {
  std::string text;
  int32_t line = 0;
};
std::string line_ref(int32_t line) { return " (line " + std::to_string(line) + ")"; }
std::string rows_ref(const std::vector<Mcif_Row>& rows) {
  if (rows.empty()) return std::string();
  if (rows.size() == 1) return line_ref(rows.front().line);
  return " (lines " + std::to_string(rows.front().line) + " to " + std::to_string(rows.back().line) + ")";
}

// The lines the walk collects for the decoding stages.
struct Mcif_Line_Buffers_Type {
  // Filled by the walk and read by the decoding stages afterwards. Each list holds the raw rows of
  // one kind of loop, and a second loop of the same kind replaces the rows of the first.
  std::vector<Mcif_Row> ops, centrings, irreps, kvectors, types, constraints, sites, moments;
  // An operator loop sets one of these to its number of rows and the other to 0. Both still 0
  // after the walk means that no operator rows were found.
  int32_t count_a = 0, count_b = 0;
  bool layout_a = false;    // operator lines "id xyz mxmymz timereversal"
  bool brackets = false;    // propagation vectors written [kx,ky,kz]
  bool modulus = false;     // moment lines carry the modulus
  bool symmform = false;    // moment lines carry the symmetry form
  // Irrep columns: id, dimension, small dimension, direction, action, modes.
  std::array<int32_t, 6> irrep_col{};
  // Atom-site columns: label, type, x, y, z, U, B, occupancy, multiplicity, Wyckoff.
  std::array<int32_t, 10> site_col{};
  // The upper limit for the number of values in a site row, counting the label's own name.
  int32_t site_names = 0;  // data names of the atom-site loop
  // Both arrays run a, b, c, alpha, beta, gamma, counted from 0.
  float cell[6] = {}, sigma[6] = {};
  void reset() { *this = Mcif_Line_Buffers_Type{}; }
};
// One instance serves the whole reader. Read_Magnetic_Cif resets it before the walk, and the
// decoding stages also take the line numbers for their messages from it.
Mcif_Line_Buffers_Type Mcif_Line_Buffers;

// Sets the error state and returns false, so that "return fail(...)" leaves a bool function in one
// step. A caller that sees false can rely on the message being set.
bool fail(const std::string& message) {
  Set_IO_Formats_Error(message);
  return false;
}

std::string adjusted(const std::string& s) { return rt::trim(rt::adjustl(s)); }
bool blank(const std::string& s) { return rt::len_trim(s) == 0; }
// Data names are case-blind in a CIF.
bool contains(const std::string& s, std::string_view t) {
  // A search for a part of the line, not a comparison of whole names, so a name that contains
  // another one matches both. Callers have to order their tests with that in mind.
  return rt::lower(s).find(rt::lower(std::string(t))) != std::string::npos;
}

std::vector<std::string> words_of(const std::string& line) {
  std::array<std::string, Loop_Words> w;
  int32_t n = 0;
  split_loop_line(line, w, n);
  return {w.begin(), w.begin() + n};
}

// The value of an item without its quotes; fewer than 3 characters: blank.
std::string unquoted(const std::string& value) {
  const std::string v = rt::trim(value);
  // '12.34' in quotes gives 12.34, and a pair of quotes with nothing between them gives an empty
  // string. The first and last characters are dropped once the value begins with a quote.
  if (!v.empty() && (v[0] == '\'' || v[0] == '"')) return v.size() < 3 ? std::string() : adjusted(v.substr(1, v.size() - 2));
  return v;
}

// An integer read in free format from a text; false when there is none, or
// when it lies beyond a 4-byte integer (it would be stored as another).
bool integer_of(const std::string& text, int32_t& value) {
  std::array<float, 4> v{};
  std::array<int32_t, 4> iv{};
  int32_t n = 0;
  // (a time reversal is written +1 or -1)
  GETNUM(text, v, iv, n);
  // 2147483520 is the largest float below 2^31, so lround and the cast stay in range. Writing the
  // test as a negated "less than" refuses NaN as well.
  if (n < 1 || !(std::fabs(v[0]) < 2147483520.0f)) return false;
  value = static_cast<int32_t>(std::lround(v[0]));
  return true;
}


// A component of a propagation vector: a signed decimal or fraction (1/2, -0.25).
bool vector_component(const std::string& t) {
  // Steps over one optional sign. "-1/2", "0.25" and ".5" pass; "1/" fails for want of a
  // denominator, and "1/2/3" because text is left over at the end.
  size_t p = t.empty() || (t[0] != '+' && t[0] != '-') ? 0 : 1;
  // Moves the position past a run of digits and tells whether there was at least one. The position
  // is passed by reference, so the calls below follow one another through the text.
  const auto digits = [&](size_t& q) {
    const size_t from = q;
    while (q < t.size() && t[q] >= '0' && t[q] <= '9') ++q;
    return q > from;
  };
  bool any = digits(p);
  if (p < t.size() && t[p] == '.') {
    ++p;
    // digits(p) stands first on purpose. With the operands the other way round, "0.5" would skip
    // the call because a digit was already seen, p would stay on the 5, and the final length test
    // would fail.
    any = digits(p) || any;
  } else if (any && p < t.size() && t[p] == '/') {
    ++p;
    any = digits(p);
  }
  return any && p == t.size();
}

// The three components of a propagation vector's text (the value after the
// row's label); false when it holds other than three. Quotes and brackets go
// only when the value has them ([1/2,1/2,0], [1/2 1/2 0], '1/2 0 1/2', or
// bare 1/2,1/2,1/2 as the database writes it).
bool vector_parts(std::string& rest, std::vector<std::string>& parts) {
  // The pairs are tried in this order, one layer each, so a bracketed vector inside quotes loses
  // both. rest is changed for the caller too, which prints it in its message when the vector is
  // refused.
  for (const auto& [open, close] : {std::pair{'\'', '\''}, std::pair{'"', '"'}, std::pair{'[', ']'}})
    if (rest.size() >= 2 && rest.front() == open && rest.back() == close) rest = adjusted(rest.substr(1, rest.size() - 2));
  parts.clear();
  std::string part;
  // The blank added at the end closes the last component. Empty pieces are dropped, so "1/2, 1/2,
  // 0" gives three parts although a blank follows each comma.
  for (const char c : rest + " ") {
    if (c == ',' || c == ' ') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  return parts.size() == 3 && std::all_of(parts.begin(), parts.end(), vector_component);
}

// The first byte of a line that is no text: a control byte, or a byte that
// does not belong to a UTF-8 character (a CIF is ASCII or UTF-8). npos: none.
size_t no_text_byte(const std::string& l) {
  for (size_t p = 0; p < l.size(); ++p) {
    // Plain char may be signed, in which case a byte above 0x7F would compare as negative and be
    // taken for a control byte.
    const auto c = static_cast<unsigned char>(l[p]);
    if (c < 0x20 || c == 0x7F) return p;
    if (c < 0x80) continue;
    // The number of bytes that must follow the lead byte. 0xC0, 0xC1 and bytes above 0xF4 begin no
    // UTF-8 character, and a continuation byte cannot stand first; these give 0 and are refused.
    const size_t more = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
    if (more == 0) return p;
    // Continuation bytes have the bit form 10xxxxxx. For C3 A9 one more byte is due, and A9 & C0
    // is 80, so the pair passes. A character cut off by the end of the line is reported at its
    // lead byte.
    for (size_t q = 1; q <= more; ++q)
      if (p + q >= l.size() || (static_cast<unsigned char>(l[p + q]) & 0xC0) != 0x80) return p;
    p += more;
  }
  return std::string::npos;
}

// Turns an operator text into a moment text by putting an m before each axis letter: "x,-y,z"
// becomes "mx,-my,mz".
std::string moment_letters(std::string text) {
  std::string out;
  for (char c : rt::trim(text)) {
    if (c == 'x' || c == 'y' || c == 'z') out += 'm';
    out += c;
  }
  return out;
}


// ---------------------------------------------------------------------------
// The walk
// ---------------------------------------------------------------------------

// A loop at line i ("loop_"): header lines (those that begin with "_") after
// the key line, then data lines up to the next loop, data name or data
// block (blank lines inside the values, which CIF allows, are passed over). Returns the index of the line after the loop, or 0 after a
// failure.
class Walker {
 public:
  // Both arguments are kept as references, so the lines and the group must outlive the Walker.
  Walker(const std::vector<std::string>& lines, MAGNETIC_SPACE_GROUP_TYPE& group) : lines_(lines), group_(group) {}

  // One pass over the lines. A branch that uses up more than its own line moves i to the last line
  // it used, because the for loop then adds one. On false the error text is already set.
  bool walk() {
    auto& B = Mcif_Line_Buffers;
    const size_t n = lines_.size();
    for (size_t i = 0; i < n; ++i) {
      const std::string& raw = lines_[i];
      if (blank(raw) || raw[0] == '!' || raw[0] == '#') continue;
      const std::string line = rt::adjustl(raw);
      const std::string low = rt::lower(line);
      // When the line has no blank, find gives npos and the minimum turns it into the length; the
      // key is then the whole line and after is empty.
      const size_t ib = std::min(low.find(' '), low.size());
      const std::string key = low.substr(0, ib);
      const std::string after = ib < line.size() ? rt::adjustl(line.substr(ib)) : std::string();
      // The text items are taken from this width-limited value; the numbers are read from after.
      const std::string value = rt::fit(after, Value_Length);
      const auto is = [&](std::initializer_list<std::string_view> names) {
        return std::find(names.begin(), names.end(), key) != names.end();
      };
      const int32_t at = static_cast<int32_t>(i + 1);
      if (line[0] == ';') {
        // A text field: its lines up to the closing ';' are the value.
        size_t j = i + 1;
        while (j < n && (lines_[j].empty() || lines_[j][0] != ';')) ++j;
        if (j == n) return fail(" The text field has no closing ';'" + line_ref(at));
        // Continues on the line after the closing ';', so nothing inside a text field can be taken
        // for a data name or a loop.
        i = j;
        continue;
      }
      if (key.rfind("data_", 0) == 0) continue;
      if (key[0] != '_' && key != "loop_")
        return fail(" The line holds a value without a data name" + line_ref(at));
      if (key[0] == '_' && blank(after)) {
        // The value stands on the next line, or the name has none.
        size_t j = i + 1;
        while (j < n && (blank(lines_[j]) || lines_[j][0] == '#' || lines_[j][0] == '!')) ++j;
        const std::string next = j < n ? rt::lower(lines_[j]) : std::string();
        if (j == n || next[0] == '_' || next.rfind("loop_", 0) == 0 || next.rfind("data_", 0) == 0)
          return fail(" The data name " + rt::trim(line) + " has no value" + line_ref(at));
        // A text field is left to the next turn of the walk, which looks for its closing ';'.
        // Another kind of value line is used up here, since the walk would refuse it as a value
        // without a data name.
        if (next[0] != ';') i = j;
        continue;
      }
      if (is({"_cell_modulation_dimension"})) {
        // A modulated structure's group is a superspace group: its
        // operators act on more than x, y and z, which this reader does not read.
        int32_t d = 0;
        // A dimension of 0 means that the structure is not modulated, and the reading goes on.
        if (integer_of(after, d) && d > 0)
          return fail(" The structure is modulated (_cell_modulation_dimension " + std::to_string(d) +
                      "): its superspace group is not read by this reader" + line_ref(at));
      } else if (is({"_magnetic_space_group_standard_setting", "_magnetic_space_group.standard_setting"})) {
        if (value.size() > 1 && (value[1] == 'y' || value[1] == 'Y')) group_.Standard_Setting = true;
      } else if (is({"_parent_space_group.name_h-m", "_parent_space_group_name_h-m", "_parent_space_group.name_h-m_alt"})) {
        const std::string v = rt::trim(value);
        group_.Parent_Symbol = rt::fit(v.size() < 3 ? std::string() : v.substr(1, v.size() - 2), 20);
      } else if (is({"_parent_space_group.it_number", "_parent_space_group_it_number"})) {
        // (the parent is one of the 230 space groups)
        if (!integer_of(rt::lower(after), group_.Parent_Number) || group_.Parent_Number < 1 ||
            group_.Parent_Number > 230)
          return fail(" Error reading the number of the parent space group" + line_ref(static_cast<int32_t>(i + 1)));
      } else if (is({"_magnetic_space_group_bns_number", "_space_group.magn_number_bns", "_space_group_magn.number_bns"})) {
        group_.BNS_Number = rt::fit(unquoted(value), 15);
      } else if (is({"_magnetic_space_group_bns_name", "_space_group_magn.name_bns", "_space_group.magn_name_bns"})) {
        group_.BNS_Symbol = rt::fit(Remove_Blanks(unquoted(value)), 34);
      } else if (is({"_magnetic_space_group_og_number", "_space_group_magn.number_og", "_space_group.magn_number_og"})) {
        group_.OG_Number = rt::fit(unquoted(value), 15);
      } else if (is({"_magnetic_space_group_point_group", "_space_group_magn.point_group", "_space_group.magn_point_group"})) {
        group_.Mag_Point_Group = rt::fit(Remove_Blanks(unquoted(value)), 34);
      } else if (is({"_magnetic_space_group_og_name", "_space_group_magn.name_og", "_space_group.magn_name_og"})) {
        group_.OG_Symbol = rt::fit(Remove_Blanks(unquoted(value)), 34);
      } else if (is({"_magnetic_space_group.transform_from_parent_pp_abc",
                     "_magnetic_space_group_transform_from_parent_pp_abc", "_parent_space_group.child_transform_pp_abc"})) {
        group_.From_Parent = rt::fit(Remove_Blanks(unquoted(value)), 80);
      } else if (is({"_parent_space_group.transform_pp_abc"})) {
        group_.To_Parent = rt::fit(Remove_Blanks(unquoted(value)), 80);
      } else if (is({"_magnetic_space_group.transform_to_standard_pp_abc",
                     "_magnetic_space_group_transform_to_standard_pp_abc", "_space_group_magn.transform_bns_pp_abc"})) {
        group_.To_Standard = rt::fit(Remove_Blanks(unquoted(value)), 80);
      } else if (int p = cell_parameter(key); p >= 0) {
        static const char* names[] = {"a", "b", "c", "alpha", "beta", "gamma"};
        std::array<float, 2> v{}, s{};
        int32_t count = 0;
        Get_Numbers_Sigma(rt::lower(after), v, s, count);
        // A parameter must be exactly one number. A wrong count is put into the same error state
        // that the number reader uses, so the test below handles both cases with one message.
        if (!Str_Error_State.error && count != 1) {
          Str_Error_State.error = true;
          Str_Error_State.message = "one number expected, " + std::to_string(count) + " read";
        }
        if (Str_Error_State.error)
          return fail(std::string(" Error reading the magnetic unit cell parameter '") + names[p] + "' -> " +
                      rt::trim(Str_Error_State.message) + line_ref(static_cast<int32_t>(i + 1)));
        // (a length not above 0, or an angle outside 0 to 180 degrees, is no cell)
        if (!(v[0] > 0.0f) || (p >= 3 && !(v[0] < 180.0f)))
          return fail(std::string(" The magnetic unit cell parameter '") + names[p] + "' holds no cell value" +
                      line_ref(static_cast<int32_t>(i + 1)));
        // p is the slot cell_parameter returned, 0 to 5. The value and its standard uncertainty
        // wait in the buffers until the whole file has been walked.
        B.cell[p] = v[0];
        B.sigma[p] = s[0];
        if (p == 0) group_.Cell_Known = true;
      } else if (key == "loop_") {
        // A loop refused by its data names is refused at its first one.
        const int32_t first_name = static_cast<int32_t>(i + 2);
        if (!loop(i)) return fail(rt::trim(IO_Formats_Error_Text) + line_ref(std::min<int32_t>(first_name, static_cast<int32_t>(n))));
      }
    }
    return true;
  }

 private:
  // Gives the slot of a cell item, so "_cell_angle_beta" and "_magnetic_cell_angle_beta" both give
  // 4. Other keys give -1, and the walk tries its next branch. The key must already be in lower
  // case.
  static int cell_parameter(const std::string& key) {
    static const char* names[] = {"length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma"};
    for (int p = 0; p < 6; ++p)
      if (key == std::string("_magnetic_cell_") + names[p] || key == std::string("_cell_") + names[p]) return p;
    return -1;
  }

  // Header lines after the key line at k: the lines that begin with "_".
  size_t header_end(size_t k) const {
    // The result is the index just after the last data name, which equals the number of lines when
    // the file ends there. Callers test for that before they read the line.
    size_t j = k + 1;
    while (j < lines_.size() && rt::adjustl(lines_[j]).rfind('_', 0) == 0) ++j;
    return j;
  }
  // Data lines from j up to a new loop, data name or data block; blank and
  // comment lines are passed over (CIF lets a blank line stand between a
  // loop's values, so it does not end the loop). Returns the line after them.
  size_t data(size_t j, std::vector<Mcif_Row>& out, bool left_adjust = false) const {
    // Starts from an empty list, so rows from an earlier loop of the same kind do not stay.
    out.clear();
    for (; j < lines_.size(); ++j) {
      const std::string a = rt::adjustl(lines_[j]);
      const std::string low = rt::lower(a);
      if (blank(a) || a[0] == '#' || a[0] == '!') continue;
      if (a[0] == '_' || low.rfind("loop_", 0) == 0 || low.rfind("data_", 0) == 0) break;
      // The line number is stored with the row because skipped blank and comment lines break the
      // link between a row's position and its line.
      out.push_back({rt::fit(left_adjust ? a : lines_[j], Stored_Line_Length), static_cast<int32_t>(j + 1)});
    }
    return j;
  }
  // Header line h (0-based from the first after the key) holds any of names.
  bool header_has(size_t key_line, size_t end, size_t h, std::initializer_list<std::string_view> names) const {
    // h = 0 is the first name after the loop's key. A loop with too few names gives false here, so
    // need() refuses it without reading past its header.
    const size_t j = key_line + 1 + h;
    if (j >= end) return false;
    return std::any_of(names.begin(), names.end(), [&](std::string_view t) { return contains(lines_[j], t); });
  }

  // On entry i is the index of the "loop_" line; on success it is the last line the loop used up,
  // which is why the branches subtract 1 from the result of data(). On failure the message is set
  // and the walk adds the line number.
  bool loop(size_t& i) {
    auto& B = Mcif_Line_Buffers;
    const size_t k = i + 1;
    if (k >= lines_.size() || rt::adjustl(lines_[k]).rfind('_', 0) != 0) return fail(" The loop has no data names");
    const std::string key_line = rt::lower(rt::adjustl(lines_[k]));
    const std::string key = key_line.substr(0, key_line.find(' '));
    const size_t end = header_end(k);
    // A loop holds values: a file cut after its names does not.
    size_t first_value = end;
    while (first_value < lines_.size() &&
           (blank(lines_[first_value]) || lines_[first_value][0] == '#' || lines_[first_value][0] == '!'))
      ++first_value;
    if (first_value == lines_.size() || lines_[first_value][0] == '_' ||
        rt::lower(lines_[first_value]).rfind("loop_", 0) == 0 || rt::lower(lines_[first_value]).rfind("data_", 0) == 0)
      return fail(" The loop has no values");
    // True when each of the first count names after the key contains one of the given texts. It
    // guards the fixed column layouts that the decoding relies on.
    const auto need = [&](size_t count, std::initializer_list<std::string_view> names) {
      for (size_t h = 0; h < count; ++h)
        if (!header_has(k, end, h, names)) return false;
      return true;
    };
    const auto is = [&](std::initializer_list<std::string_view> names) {
      return std::find(names.begin(), names.end(), key) != names.end();
    };
    if (is({"_space_group_magn_transforms.id"})) {
      if (!need(2, {"_space_group_magn_transforms"})) return fail(" Error reading _space_group_magn_transforms in loop");
      if (end < lines_.size()) {
        const auto w = words_of(lines_[end]);
        // The transformation is kept only when the third word of the row begins with BNS;
        // otherwise To_Standard stays as it was.
        if (w.size() >= 3 && w[2].rfind("BNS", 0) == 0) group_.To_Standard = rt::fit(w[1], 80);
      }
      i = std::min(end + 1, lines_.size() - 1);
      return true;
    }
    if (is({"_irrep_id"})) {
      B.irrep_col = {1, 0, 0, 0, 0, 0};
      int32_t col = 1;
      for (size_t j = k + 1; j < end; ++j) {
        const std::string& h = lines_[j];  // compared case-blind by contains
        ++col;
        // The small dimension has to be tested first: "_small_irrep_dimension" contains
        // "_irrep_dimension" and would otherwise be taken for the full dimension.
        if (contains(h, "_small_irrep_dimension") || contains(h, "_irrep_small_dimension")) B.irrep_col[2] = col;
        else if (contains(h, "_irrep_dimension")) B.irrep_col[1] = col;
        else if (contains(h, "_irrep_direction_type")) B.irrep_col[3] = col;
        else if (contains(h, "_irrep_action")) B.irrep_col[4] = col;
        else if (contains(h, "_irrep_modes_number")) B.irrep_col[5] = col;
        else if (!contains(h, "_irrep_presence")) --col;
      }
      i = data(end, B.irreps) - 1;
      return true;
    }
    // The parent's propagation vectors (the same vectors in the parent's
    // setting) are checked, not kept: the group takes its vectors from the
    // magnetic propagation vector loop.
    if (is({"_parent_propagation_vector.id"})) {
      if (!need(1, {"_parent_propagation_vector.kxkykz"})) return fail(" Error reading the parent propagation vector loop");
      std::vector<Mcif_Row> rows;
      i = data(end, rows, true) - 1;
      for (const Mcif_Row& row : rows) {
        const std::string line = rt::trim(row.text);
        // The first word is the row's label; what follows it is the vector. Without a blank there
        // is no vector, and the empty rest is refused by vector_parts.
        const size_t b = line.find(' ');
        std::string rest = b == std::string::npos ? std::string() : adjusted(line.substr(b));
        std::vector<std::string> parts;
        if (!vector_parts(rest, parts))
          return fail(" => The parent propagation vector '" + rest + "' cannot be read" + line_ref(row.line));
      }
      return true;
    }
    if (is({"_magnetic_propagation_vector_seq_id"})) {
      // Refuses a loop that has nothing but its id name, and one in which a later name does not
      // belong to the propagation vectors.
      if (end == k + 1 || !need(end - k - 1, {"_magnetic_propagation_vector"}))
        return fail(" Error reading the propagation vector loop");
      for (size_t j = k + 1; j < end; ++j)
        if (contains(lines_[j], "_magnetic_propagation_vector_kxkykz")) B.brackets = true;
      i = data(end, B.kvectors) - 1;
      return true;
    }
    if (is({"_atom_type_symbol"})) {
      if (!need(1, {"_atom_type_symbol"})) return fail(" Error reading the _atom_type_symbol in loop");
      i = data(end, B.types) - 1;
      return true;
    }
    if (is({"_magnetic_atom_site_moment_symmetry_constraints_label"})) {
      if (!need(1, {"_atom_site_magnetic_moment_symmetry_constraints_mxmymz"}))
        return fail(" Error reading the magnetic_atom_site_moment_symmetry_constraints loop");
      group_.Constraints_Given = true;
      i = data(end, B.constraints) - 1;
      return true;
    }
    if (is({"_magnetic_space_group_symop_id"})) {
      if (!need(3, {"_magnetic_space_group_symop_operation"}))
        return fail(" Error reading the _magnetic_space_group_symop_operation loop");
      i = data(end, B.ops) - 1;
      B.count_a = static_cast<int32_t>(B.ops.size());
      B.count_b = 0;
      // A row of this layout holds four words: identifier, xyz, mxmymz and time reversal. It lists
      // the complete set of operators, so operators() does not multiply it by centrings.
      B.layout_a = true;
      group_.Multiplicity = B.count_a;
      return true;
    }
    if (is({"_space_group_symop_magn_operation.id", "_space_group_symop_magn.id"})) {
      if (!need(1, {"_space_group_symop_magn_operation.xyz"}))
        return fail(" Error reading the _space_group_symop_magn_operation loop");
      i = data(end, B.ops) - 1;
      B.count_a = static_cast<int32_t>(B.ops.size());
      B.count_b = 0;
      // Here the time reversal is the last comma-separated part of the operator word. operators()
      // combines this layout with the rows of a centring loop when there is one.
      B.layout_a = false;
      group_.Multiplicity = B.count_a;
      return true;
    }
    if (is({"_space_group_symop.magn_id", "_space_group_symop_magn_id"})) {
      if (!need(1, {"_space_group_symop.magn_operation", "_space_group_symop_magn_operation"}))
        return fail(key == "_space_group_symop_magn_id" ? " Error reading the _space_group_symop.magn_operation loop"
                                                         : " Error reading the _space_group_symop_magn_operation loop");
      i = data(end, B.ops) - 1;
      // This layout is decoded like the one above, but its row count goes to count_b; clearing
      // count_a keeps a count from an earlier operator loop out of use.
      B.count_b = static_cast<int32_t>(B.ops.size());
      B.count_a = 0;
      B.layout_a = false;
      return true;
    }
    if (is({"_space_group_symop.magn_centering_id"})) {
      if (!need(1, {"_space_group_symop.magn_centering", "_space_group_symop_magn_centering"}))
        return fail(" Error reading the _space_group_symop_magn_centering loop");
      i = data(end, B.centrings) - 1;
      return true;
    }
    if (is({"_space_group_symop_magn_centering.id"})) {
      if (!need(1, {"_space_group_symop_magn_centering.xyz"}))
        return fail(" Error reading the _space_group_symop_magn_centering.xyz loop");
      i = data(end, B.centrings) - 1;
      return true;
    }
    if (is({"_magnetic_atom_site_label", "_atom_site_label"})) {
      // The order must match the slots of site_col from 1 on, because a name's position in this
      // list plus 1 is the slot that receives its column number.
      static const std::array<std::string_view, 9> names = {
          "_atom_site_type_symbol",  "_atom_site_fract_x",        "_atom_site_fract_y",
          "_atom_site_fract_z",      "_atom_site_U_iso_or_equiv", "_atom_site_B_iso_or_equiv",
          "_atom_site_occupancy",    "_atom_site_symmetry_multiplicity", "_atom_site_Wyckoff_label"};
      B.site_col = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
      int32_t col = 1;
      for (size_t j = k + 1; j < end; ++j) {
        const auto hit = std::find_if(names.begin(), names.end(), [&](std::string_view t) { return contains(lines_[j], t); });
        // The mapping stops at the first name outside the list. Columns after it keep 0, which the
        // decoding reads as not given.
        if (hit == names.end()) break;
        // For the names label, type, x, y, z and occupancy, site_col becomes 1, 2, 3, 4, 5, 0, 0,
        // 6, 0, 0.
        B.site_col[static_cast<size_t>(hit - names.begin() + 1)] = ++col;
      }
      B.site_names = static_cast<int32_t>(end - k);
      // The three coordinates are the columns a site cannot do without; the others have a default
      // or are worked out.
      if (B.site_col[2] == 0 || B.site_col[3] == 0 || B.site_col[4] == 0)
        return fail(" Error reading the asymmetric unit of magnetic atoms");
      i = data(end, B.sites, true) - 1;
      return true;
    }
    if (is({"_magnetic_atom_site_moment_label", "_atom_site_moment_label", "_atom_site_moment.label"})) {
      if (!need(3, {"_atom_site_moment_crystalaxis", "_atom_site_moment.crystalaxis"}))
        return fail(" Error reading the magnetic_atom_site_moment loop");
      // Skips the label and the three components checked above. The names after them tell whether
      // a row also carries a modulus or a symmetry form, and so how many words it must have.
      for (size_t j = k + 4; j < end; ++j) {
        if (contains(lines_[j], "_atom_site_moment.spherical_modulus")) B.modulus = true;
        if (contains(lines_[j], "_atom_site_moment.symmform")) B.symmform = true;
      }
      i = data(end, B.moments) - 1;
      return true;
    }
    // Any other loop: its names and rows are passed over, unless its names
    // are those of a loop the reader takes under a first name it does not know.
    static const std::array<std::string_view, 6> taken = {"_irrep_",       "propagation_vector", "symop",
                                                          "_atom_site_fract", "crystalaxis",     "symmetry_constraints"};
    for (size_t j = k; j < end; ++j)
      for (const std::string_view t : taken)
        if (contains(lines_[j], t))
          return fail(" The loop's data names begin with " + rt::trim(key) + ", which this reader does not know");
    std::vector<Mcif_Row> other;
    i = data(end, other) - 1;
    size_t values = 0;
    // The values are counted over the whole loop and not line by line, so a row may run over
    // several lines.
    for (const Mcif_Row& row : other) values += words_of(row.text).size();
    // With 3 names, 7 values leave a remainder of 1 and the loop is refused. The divisor is at
    // least 1, because the key itself is one of the names.
    if (values % (end - k) != 0)
      return fail(" The loop's " + std::to_string(values) + " values do not fill rows of its " + std::to_string(end - k) +
                  " data names" + rows_ref(other));
    return true;
  }

  const std::vector<std::string>& lines_;
  MAGNETIC_SPACE_GROUP_TYPE& group_;
};

// ---------------------------------------------------------------------------
// Decoding
// ---------------------------------------------------------------------------

// "x,y,z,+1": the operator text before the last comma and the time reversal after it.
bool split_time_reversal(const std::string& word, std::string& op, int32_t& phase) {
  // The last comma separates the time reversal: "x,y,z,+1" gives the operator "x,y,z" and the
  // phase 1. A word without a comma, or with no integer after the last one, gives false.
  const size_t c = word.rfind(',');
  if (c == std::string::npos) return false;
  op = word.substr(0, c);
  return integer_of(word.substr(c + 1), phase);
}

IntMat3 unit_matrix() {
  IntMat3 u{};
  for (int i = 1; i <= 3; ++i) u(i, i) = 1;
  return u;
}

// An operator and its moment part, read and checked: a readable,
// invertible rotation; a time reversal of +1 or -1, never -1 on the
// identity; a moment part (when written) equal to theta det(R) R.
bool checked_operator(const std::string& xyz, const std::string& moment, int32_t phase, const Mcif_Row& row,
                      SYM_OPER_TYPE& op, MSYM_OPER_TYPE& mop) {
  const std::string where = " (line: " + rt::trim(row.text) + ")" + line_ref(row.line);
  // A fraction without its numerator or denominator (x+/2) is no operator.
  for (size_t p = xyz.find('/'); p != std::string::npos; p = xyz.find('/', p + 1))
    if (p == 0 || p + 1 >= xyz.size() || !std::isdigit(static_cast<unsigned char>(xyz[p - 1])) ||
        !std::isdigit(static_cast<unsigned char>(xyz[p + 1])))
      return fail(" => The operator '" + rt::trim(xyz) + "' cannot be read: a fraction lacks a number" + where);
  // Cleared first, so that an error left from earlier work is not taken for one in this operator.
  Reset_Symmetry_Error();
  Read_Symmetry_Op(xyz, 1, op.Rotation, &op.Translation);
  if (Symmetry_Error) {
    // The message is copied before the reset, as it goes into the text of the refusal.
    const std::string message = rt::trim(Symmetry_Error_Message);
    Reset_Symmetry_Error();
    return fail(" => The operator '" + rt::trim(xyz) + "' cannot be read: " + message + where);
  }
  if (phase != 1 && phase != -1) return fail(" => A time reversal must be +1 or -1" + where);
  // The translation has to be zero as well: x+1/2,y,z with time reversal -1 is an anti-centring
  // and is allowed.
  const bool pure = op.Rotation == unit_matrix() &&
                    std::all_of(op.Translation.begin(), op.Translation.end(), [](float t) { return std::abs(t) < 1.0e-4f; });
  if (pure && phase == -1) return fail(" => The identity may not reverse time" + where);
  // A moment is an axial vector and changes sign under time reversal. For x,-y,z with +1 the
  // determinant is -1, so the expected moment part is -x,y,-z, written -mx,my,-mz.
  const int32_t f = Determinant_Int3(op.Rotation) * phase;
  IntMat3 expected{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) expected(i, j) = f * op.Rotation(i, j);
  mop.Phase = static_cast<float>(phase);
  mop.Rotation = expected;
  // A row without a moment part is complete at this point, with the expected matrix already stored
  // in mop.
  if (rt::trim(moment).empty()) return true;
  std::string t;
  // Without its m letters and blanks, "mx,-my,mz" becomes "x,-y,z", which the operator parser can
  // read as a plain rotation.
  for (char c : moment)
    if (c != 'm' && c != ' ') t += c;
  IntMat3 r{};
  Read_Symmetry_Op(t, 1, r);
  if (Symmetry_Error) {
    const std::string message = rt::trim(Symmetry_Error_Message);
    Reset_Symmetry_Error();
    return fail(" => The moment part '" + rt::trim(moment) + "' cannot be read: " + message + where);
  }
  // The matrices hold integers, so an exact comparison is right. mop already holds the expected
  // matrix, which equals the written one when the test passes.
  if (r != expected) return fail(" => The moment part '" + rt::trim(moment) + "' is not theta det(R) R" + where);
  return true;
}

// The operators with their time reversals form a group (a cut loop does not).
bool closed_set(const MAGNETIC_SPACE_GROUP_TYPE& g) {
  const int32_t n = g.Multiplicity;
  using Key = std::array<int32_t, 13>;
  // Packs an operator into 13 integers: nine of the rotation, three of the translation and the
  // time reversal. Integers can be sorted and compared without a tolerance.
  const auto key = [](const SYM_OPER_TYPE& op, float phase) {
    Key k{};
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 3; ++j) k[static_cast<size_t>(3 * (i - 1) + j - 1)] = op.Rotation(i, j);
      // Translations are counted in 48ths of the cell edge and brought into one cell: 1/3 becomes
      // 16, 5/4 becomes 60 and then 12, and -1/4 becomes -12 and then 36. Equal shifts written
      // differently thus get the same key.
      int32_t t = static_cast<int32_t>(std::lround(48.0 * op.Translation(i))) % 48;
      k[static_cast<size_t>(8 + i)] = t < 0 ? t + 48 : t;
    }
    k[12] = phase < 0.0f ? -1 : 1;
    return k;
  };
  std::vector<Key> keys;
  for (int32_t a = 1; a <= n; ++a) keys.push_back(key(g.Ops(a), g.MOps(a).Phase));
  // The binary search below needs sorted keys. The products still run over the group's own order,
  // so that the message can name the two operators.
  std::sort(keys.begin(), keys.end());
  for (int32_t a = 1; a <= n; ++a)
    for (int32_t b = 1; b <= n; ++b)
      if (!std::binary_search(keys.begin(), keys.end(),
                              key(Product_Sym_Op(g.Ops(a), g.Ops(b)), g.MOps(a).Phase * g.MOps(b).Phase)))
        return fail(" => The " + std::to_string(n) + " magnetic operators form no group: '" + rt::trim(g.Op_Symbols(a)) +
                    "' times '" + rt::trim(g.Op_Symbols(b)) + "' is not among them (is the loop cut short?)" +
                    rows_ref(Mcif_Line_Buffers.ops));
  return true;
}

// Decodes the operator rows into slots 1 to n, multiplies them by the centrings when the layout
// lists those apart, and ends with the closure check. The walk must have filled the buffers
// before.
bool operators(MAGNETIC_SPACE_GROUP_TYPE& g) {
  auto& B = Mcif_Line_Buffers;
  const auto fail_line = [](const Mcif_Row& row) {
    return fail(" Error reading the time inversion in line: " + rt::trim(row.text) + line_ref(row.line));
  };
  // The line without its identifier, and its words split at blanks.
  const auto body = [](const std::string& line) {
    // Drops the row's identifier: "3 -x,y,-z,+1" gives "-x,y,-z,+1". Duplicate rows are compared
    // in this form, since their identifiers may differ.
    const std::string a = rt::adjustl(line);
    const size_t b = a.find(' ');
    return b == std::string::npos ? std::string() : rt::adjustl(a.substr(b));
  };
  const auto first_word = [](const std::string& s) { return rt::trim(s.substr(0, s.find(' '))); };
  const auto after_first = [](const std::string& s) {
    const size_t b = s.find(' ');
    return b == std::string::npos ? std::string() : rt::adjustl(s.substr(b));
  };
  // An operator row given twice would stand twice in the group.
  for (const std::vector<Mcif_Row>* rows : {&B.ops, &B.centrings})
    for (size_t k = 1; k < rows->size(); ++k)
      for (size_t j = 0; j < k; ++j)
        if (Remove_Blanks(body((*rows)[j].text)) == Remove_Blanks(body((*rows)[k].text)))
          return fail(" => The operator '" + rt::trim(body((*rows)[k].text)) + "' is given twice" +
                      line_ref((*rows)[k].line));
  // Whichever count is used equals the number of rows in B.ops, because an operator loop sets its
  // rows and its count together.
  const int32_t n = B.layout_a ? B.count_a : (B.count_b > 0 ? B.count_b : B.count_a);
  const int32_t c = static_cast<int32_t>(B.centrings.size());
  // The centring rows include the identity, so 4 operators and 2 centrings give 8. Everything is
  // allocated for the full product at once.
  const int32_t total = (!B.layout_a && c > 0) ? n * c : n;
  g.Multiplicity = total;
  g.Ops.allocate(total);
  g.MOps.allocate(total);
  g.Op_Symbols.allocate(total);
  g.MOp_Symbols.allocate(total);
  for (int32_t k = 1; k <= n; ++k) {
    const Mcif_Row& line = B.ops[static_cast<size_t>(k - 1)];
    const std::string rest = body(line.text);
    SYM_OPER_TYPE& op = g.Ops(k);
    MSYM_OPER_TYPE& mop = g.MOps(k);
    if (B.layout_a) {
      const std::string xyz = first_word(rest), r2 = after_first(rest);
      const std::string mxyz = first_word(r2);
      int32_t phase = 0;
      // The time reversal is the fourth word of the row; the identifier, the operator and the
      // moment part stand before it.
      if (!integer_of(after_first(r2), phase)) return fail_line(line);
      g.Op_Symbols(k) = rt::fit(xyz, Op_Text_Length);
      g.MOp_Symbols(k) = rt::fit(mxyz, Op_Text_Length);
      mop.Phase = static_cast<float>(phase);
      if (!checked_operator(xyz, mxyz, phase, line, op, mop)) return false;
      continue;
    }
    const std::string word = rt::fit(first_word(rest), Op_Text_Length);
    std::string xyz;
    int32_t phase = 0;
    if (!split_time_reversal(rt::trim(word), xyz, phase)) return fail_line(line);
    mop.Phase = static_cast<float>(phase);
    g.Op_Symbols(k) = rt::fit(xyz, Op_Text_Length);
    // The moment part is optional in this layout. Without it the word is empty, and
    // checked_operator takes the matrix that follows from the rotation and the time reversal.
    const std::string moment = first_word(after_first(rest));
    if (!checked_operator(xyz, moment, phase, line, op, mop)) return false;
    if (!moment.empty()) {
      g.MOp_Symbols(k) = rt::fit(moment, Op_Text_Length);
    } else {
      const int32_t f = Determinant_Int3(op.Rotation) * phase;
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) mop.Rotation(i, j) = f * op.Rotation(i, j);
      // The row gave no moment text, so one is written from the matrix; an operator then has its
      // two symbols in either case.
      g.MOp_Symbols(k) = rt::fit(moment_letters(Op_Symbol_From_Matrix(mop.Rotation, RealVec3{})), Op_Text_Length);
    }
  }
  // Without a separate centring loop the rows are the full list, and what remains is to check that
  // they form a group.
  if (B.layout_a || c < 1) return closed_set(g);
  // The centrings in any order: the identity among them is the operators themselves.
  std::vector<std::pair<RealVec3, int32_t>> shifts;
  bool identity = false;
  for (const Mcif_Row& line : B.centrings) {
    std::string xyz;
    int32_t e = 0;
    if (!split_time_reversal(first_word(body(line.text)), xyz, e)) return fail_line(line);
    const std::string moment = first_word(after_first(body(line.text)));
    SYM_OPER_TYPE op;
    MSYM_OPER_TYPE mop;
    if (!checked_operator(xyz, moment, e, line, op, mop)) return false;
    // A centring may shift and reverse time but not rotate. The loop below relies on that when it
    // merely adds translations.
    if (op.Rotation != unit_matrix())
      return fail(" => The centring '" + rt::trim(xyz) + "' is not a translation (line: " + rt::trim(line.text) + ")" +
                  line_ref(line.line));
    // The distance to the nearest whole number is tested, so a shift by whole cells counts as the
    // identity too.
    const bool zero_shift = std::all_of(op.Translation.begin(), op.Translation.end(), [](float t) {
      return std::abs(t - std::round(t)) < 1.0e-4f;
    });
    if (zero_shift && e == 1) {
      if (identity)
        return fail(" => The centring x,y,z,+1 is listed twice (line: " + rt::trim(line.text) + ")" + line_ref(line.line));
      identity = true;
      continue;
    }
    shifts.emplace_back(op.Translation, e);
  }
  if (!identity) return fail(" => The centring loop does not list x,y,z,+1" + rows_ref(B.centrings));
  if (static_cast<int32_t>(shifts.size()) + 1 != c)
    return fail(" => The centring loop lists a centring twice" + rows_ref(B.centrings));
  // The products go in blocks behind the listed operators: with n = 4 the first centring fills
  // slots 5 to 8 and the second 9 to 12.
  int32_t next = n;
  for (const auto& [tc, e] : shifts) {
    for (int32_t m = 1; m <= n; ++m) {
      ++next;
      SYM_OPER_TYPE op = g.Ops(m);
      RealVec3 t{};
      // A pure translation applied after {R|t} leaves R alone and adds to t. The sum may leave the
      // cell, as 1/2 + 3/4 does, and is brought back on the next line.
      for (int i = 1; i <= 3; ++i) t(i) = tc(i) + op.Translation(i);
      const std::vector<float> rt3 = Reduce_Into_Cell(Vector_View<const float>(t.data(), 3));
      op.Translation = RealVec3{rt3[0], rt3[1], rt3[2]};
      // The rotation and translation ignore time, but the moment matrix and the phase are
      // multiplied by e, so a centring with -1 flips both.
      MSYM_OPER_TYPE mop = g.MOps(m);
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) mop.Rotation(i, j) *= e;
      mop.Phase *= static_cast<float>(e);
      g.Ops(next) = op;
      g.MOps(next) = mop;
      g.Op_Symbols(next) = rt::fit(Op_Symbol_From_Matrix(op.Rotation, op.Translation), Op_Text_Length);
      g.MOp_Symbols(next) = rt::fit(moment_letters(Op_Symbol_From_Matrix(mop.Rotation, RealVec3{})), Op_Text_Length);
    }
  }
  // The check runs over the full product and so also finds centrings that do not fit the
  // operators.
  return closed_set(g);
}

bool irreps_and_kvectors(MAGNETIC_SPACE_GROUP_TYPE& g) {
  auto& B = Mcif_Line_Buffers;
  // An irrep or a vector given twice (a row repeated) would be counted twice.
  for (const std::vector<Mcif_Row>* rows : {&B.irreps, &B.kvectors})
    for (size_t k = 1; k < rows->size(); ++k)
      for (size_t j = 0; j < k; ++j)
        if (Remove_Blanks((*rows)[j].text) == Remove_Blanks((*rows)[k].text))
          return fail(" => The row '" + adjusted((*rows)[k].text) + "' is given twice" + line_ref((*rows)[k].line));
  g.Num_Irreps = 0;
  const int32_t ni = static_cast<int32_t>(B.irreps.size());
  if (ni > 0) {
    g.Num_Irreps = ni;
    g.Irrep_Id.allocate(ni);
    g.Irrep_Dim.allocate(ni);
    g.Small_Irrep_Dim.allocate(ni);
    g.Irrep_Modes.allocate(ni);
    g.Irrep_Direction.allocate(ni);
    g.Irrep_Action.allocate(ni);
    for (int32_t k = 1; k <= ni; ++k) {
      // The numbers start at 0 and the texts blank, so a column that is missing or cannot be read
      // leaves a defined value.
      g.Irrep_Dim(k) = g.Small_Irrep_Dim(k) = g.Irrep_Modes(k) = 0;
      g.Irrep_Direction(k) = g.Irrep_Action(k) = std::string(20, ' ');
      g.Irrep_Id(k) = std::string(15, ' ');
    }
    for (int32_t k = 1; k <= ni; ++k) {
      const auto w = words_of(B.irreps[static_cast<size_t>(k - 1)].text);
      // Gives the word of a 1-based column. Column 0, which stands for a name not in the header,
      // and a row that is too short both give an empty string.
      const auto word = [&](int32_t col) { return col >= 1 && col <= static_cast<int32_t>(w.size()) ? w[static_cast<size_t>(col - 1)] : std::string(); };
      g.Irrep_Id(k) = rt::fit(word(B.irrep_col[0]), 15);
      // A "?" in place of an identifier says that the file gives no irreps. The count goes back to
      // 0 and the remaining rows are not read, although the arrays stay allocated; readers of the
      // group have to go by Num_Irreps.
      if (rt::trim(g.Irrep_Id(k)) == "?") {
        g.Num_Irreps = 0;
        break;
      }
      int32_t v = 0;
      if (B.irrep_col[1] > 0 && integer_of(word(B.irrep_col[1]), v)) g.Irrep_Dim(k) = v;
      if (B.irrep_col[2] > 0 && integer_of(word(B.irrep_col[2]), v)) g.Small_Irrep_Dim(k) = v;
      if (B.irrep_col[5] > 0 && integer_of(word(B.irrep_col[5]), v)) g.Irrep_Modes(k) = v;
      if (B.irrep_col[3] > 0) g.Irrep_Direction(k) = rt::fit(word(B.irrep_col[3]), 20);
      if (B.irrep_col[4] > 0) g.Irrep_Action(k) = rt::fit(word(B.irrep_col[4]), 20);
    }
  }
  const int32_t nk = static_cast<int32_t>(B.kvectors.size());
  g.Num_Kv = nk;
  // No propagation vector is a valid case; Kv and Kv_Label are then not allocated here.
  if (nk == 0) return true;
  g.Kv_Label.allocate(nk);
  g.Kv.allocate(3, nk);
  for (int32_t k = 1; k <= nk; ++k) {
    const Mcif_Row& row = B.kvectors[static_cast<size_t>(k - 1)];
    const std::string line = adjusted(row.text);
    const size_t b = line.find(' ');
    g.Kv_Label(k) = rt::fit(line.substr(0, b), 15);
    std::string rest = b == std::string::npos ? std::string() : adjusted(line.substr(b));
    std::vector<std::string> parts;
    if (!vector_parts(rest, parts))
      return fail(" => The propagation vector '" + rest + "' of " + rt::trim(g.Kv_Label(k)) + " cannot be read" + line_ref(row.line));
    // The components are written as a symbol so that the matrix reader also handles their
    // fractions: 1/2, 0 and 1/4 become "1/2a,0b,1/4c", and the values are read back from the
    // diagonal.
    const std::string text = parts[0] + "a," + parts[1] + "b," + parts[2] + "c";
    Matrix3 m{};
    Rows_From_Symbol(text, 'a', 'b', 'c', m);
    for (int i = 1; i <= 3; ++i) g.Kv(i, k) = m(i, i);
  }
  return true;
}

// Works in a fixed order: sites first, then moments, constraints and atom types, which look the
// sites up by label or symbol, and the form factor index last. It needs the completed operators
// for multiplicities and occupancies.
bool atoms_and_moments(const MAGNETIC_SPACE_GROUP_TYPE& g, ATOM_LIST_TYPE& atoms) {
  auto& B = Mcif_Line_Buffers;
  const int32_t na = static_cast<int32_t>(B.sites.size());
  if (na == 0) {
    atoms.Num_Atoms = 0;
    return true;
  }
  Allocate_Atom_List(na, atoms);
  const auto& col = B.site_col;
  for (int32_t k = 1; k <= na; ++k) {
    ATOM_TYPE& a = atoms.Atoms(k);
    const Mcif_Row& row = B.sites[static_cast<size_t>(k - 1)];
    const auto w = words_of(row.text);
    const auto word = [&](size_t c) {
      const int32_t p = col[c];
      return p >= 1 && p <= static_cast<int32_t>(w.size()) ? w[static_cast<size_t>(p - 1)] : std::string();
    };
    a.Label = rt::fit(word(0), Atom_Label_Length);
    // A row has to reach the last column that is used and may not hold more values than the loop
    // has names. With x, y and z in columns 3 to 5 and no later column in use, 4 values are too
    // few.
    const int32_t widest = *std::max_element(col.begin(), col.end());
    const int32_t values = static_cast<int32_t>(w.size());
    if (values < widest || values > B.site_names)
      return fail(" => The site row of " + word(0) + " holds " + std::to_string(w.size()) + " values, the loop " +
                  std::to_string(values < widest ? widest : B.site_names) + ": " + adjusted(row.text) + line_ref(row.line));
    // A value the site needs: a number ("." keeps the default where it has one).
    const auto value = [&](size_t c, const char* what, float& v, float& sd, bool dot_default) {
      const std::string x = word(c);
      // A "." returns without touching v, so the caller must put the default there before the
      // call.
      if (dot_default && x == ".") return true;
      if (Cif_Number(x, v, sd)) return true;
      return fail(" => The " + std::string(what) + " '" + x + "' of site " + word(0) + " is not a number: " +
                  adjusted(row.text) + line_ref(row.line));
    };
    // A type symbol that is given supplies both the form factor symbol and the element; with "?",
    // "." or no column the element is worked out from the label.
    if (col[1] > 0 && word(1) != "?" && word(1) != ".") {
      a.Form_Symbol = rt::fit(word(1), Atom_Form_Symbol_Length);
      a.Chem_Symbol = rt::fit(chemical_symbol(word(1)), Atom_Chem_Symbol_Length);
    } else {
      a.Chem_Symbol = rt::fit(Element_Of_Label(word(0)), Atom_Chem_Symbol_Length);
      a.Form_Symbol = rt::fit(a.Chem_Symbol, Atom_Form_Symbol_Length);
    }
    for (int i = 1; i <= 3; ++i)
      if (!value(static_cast<size_t>(1 + i), "coordinate", a.X(i), a.X_Sigma(i), false)) return false;
    // A site given twice (a row repeated) would stand twice in the structure.
    for (int32_t j = 1; j < k; ++j) {
      // Label and all three coordinates must agree. Two atoms that share a position under
      // different labels, as on a mixed site, are both kept.
      const ATOM_TYPE& b = atoms.Atoms(j);
      if (b.Label == a.Label && b.X(1) == a.X(1) && b.X(2) == a.X(2) && b.X(3) == a.X(3))
        return fail(" => The site " + word(0) + " is given twice" + line_ref(row.line));
    }
    float v = 0.0f, s = 0.0f;
    // U comes first when the loop has both columns. The two are linked by B = 8 pi^2 U, so U =
    // 0.01 gives a B of about 0.79, and the uncertainty scales by the same factor.
    if (col[5] > 0) {
      if (!value(5, "U", v, s, true)) return false;
      a.Ueq = v;
      a.Biso = Eight_Pi2 * v;
      a.Biso_Sigma = Eight_Pi2 * s;
    } else if (col[6] > 0) {
      if (!value(6, "B", v, s, true)) return false;
      a.Biso = v;
      a.Biso_Sigma = s;
      a.Ueq = v / Eight_Pi2;
    } else {
      a.Ueq = a.Biso = a.Biso_Sigma = 0.0f;
    }
    a.U_Type = "u_ij";
    if (col[7] > 0) {
      // Set before the value is read, because a "." leaves it as it is and then means full
      // occupancy.
      a.Occ = 1.0f;
      if (!value(7, "occupancy", a.Occ, a.Occ_Sigma, true)) return false;
    } else {
      a.Occ = 1.0f;
      a.Occ_Sigma = 0.0f;
    }
    int32_t mult = 0;
    if (col[8] > 0) {
      // An unreadable multiplicity leaves the orbit's count.
      if (!integer_of(word(8), mult)) mult = 0;
    }
    // Without a usable multiplicity in the file it is counted from the site's orbit under the
    // magnetic operators. The images themselves are not needed here.
    if (mult <= 0) {
      std::vector<RealVec3> images;
      Point_Orbit_Mag(a.X, g, mult, images);
    }
    a.Mult = mult;
    // The stored occupancy includes the site symmetry: a full site of multiplicity 4 in a group of
    // 16 operators gets 1 * 4 / 16 = 0.25. The test avoids a division by zero.
    if (g.Multiplicity > 0) a.Occ = a.Occ * static_cast<float>(mult) / static_cast<float>(g.Multiplicity);
    if (col[9] > 0) {
      const std::string wy = adjusted(word(9));
      if (!wy.empty()) a.Wyckoff = wy.substr(0, 1);
    }
  }

  // Label and three components, plus one word for each optional column the walk noted; a row with
  // both has 6.
  const size_t expected = 4 + (B.modulus ? 1 : 0) + (B.symmform ? 1 : 0);
  for (size_t k = 0; k < B.moments.size(); ++k) {
    const Mcif_Row& row = B.moments[k];
    const auto w = words_of(row.text);
    if (w.size() != expected) {
      std::string number = std::to_string(k + 1);
      number = std::string(number.size() < 4 ? 4 - number.size() : 0, ' ') + number;
      return fail(" Error reading magnetic moment #" + number +
                           " -> 4-6 items expected in this line: 'Label mx my mz', read: " + rt::trim(row.text) +
                           line_ref(row.line));
    }
    const std::string label = rt::fit(w[0], 10);
    // The loop has no break, so the moment goes to all sites with this label. A label that matches
    // no site changes nothing.
    for (int32_t j = 1; j <= na; ++j) {
      ATOM_TYPE& a = atoms.Atoms(j);
      if (rt::trim(a.Label) != rt::trim(label)) continue;
      for (int i = 1; i <= 3; ++i)
        if (!Cif_Number(w[static_cast<size_t>(i)], a.Moment_Xyz(i), a.Moment_Xyz_Sigma(i)))
          return fail(" => The moment value '" + w[static_cast<size_t>(i)] + "' of " + w[0] +
                      " is not a number: " + adjusted(row.text) + line_ref(row.line));
      float s = 0.0f;
      if (!B.modulus) a.Moment = 99.0f;
      else if (!Cif_Number(w[4], a.Moment, s) && w[4] != "." && w[4] != "?")
        return fail(" => The moment modulus '" + w[4] + "' of " + w[0] + " is not a number: " + adjusted(row.text) + line_ref(row.line));
    }
  }

  for (const Mcif_Row& row : B.constraints) {
    const std::string& line = row.text;
    const std::string a0 = adjusted(line);
    const size_t b = a0.find(' ');
    const std::string label = rt::trim(rt::fit(a0.substr(0, b), 10));
    std::string rest = b == std::string::npos ? std::string() : adjusted(a0.substr(b));
    if (rest.find(',') == std::string::npos) {
      const auto w = words_of(rest);
      if (w.size() >= 3) {
        // The first two words, then the remainder.
        const size_t p = rest.find(w[1]) + w[1].size();
        rest = w[0] + "," + w[1] + "," + adjusted(rest.substr(p));
      }
    }
    {
      // Three components, none empty (mx,0,mz).
      const std::string parts = Remove_Blanks(rest);
      // The comma count is tested first, so front() and back() are not called on an empty text.
      if (std::count(parts.begin(), parts.end(), ',') != 2 || parts.front() == ',' || parts.back() == ',' ||
          parts.find(",,") != std::string::npos)
        return fail(" => The moment constraint of " + label + " cannot be read: " + a0 + line_ref(row.line));
    }
    // The m letters become blanks and are removed on the next step, so "mx,2mx,0" reaches the
    // matrix reader as "x,2x,0".
    for (char& c : rest)
      if (c == 'm') c = ' ';
    Matrix3 m{};
    Rows_From_Symbol(Remove_Blanks(rest), 'x', 'y', 'z', m);
    for (int32_t j = 1; j <= na; ++j) {
      ATOM_TYPE& a = atoms.Atoms(j);
      if (rt::trim(a.Label) != label) continue;
      // A copy of the old moment, because the components are overwritten one after another while
      // the later ones still need the first. With "mx,2mx,0" a moment of (1.5,0,0.2) becomes
      // (1.5,3,0).
      const RealVec3 old = a.Moment_Xyz;
      for (int i = 1; i <= 3; ++i) a.Moment_Xyz(i) = m(i, 1) * old(1) + m(i, 2) * old(2) + m(i, 3) * old(3);
      a.Info = rt::fit(line, Atom_Info_Length);
      a.Moment = 99.0f;
      // The constraint is applied to the first site with this label and to no other, unlike the
      // moments above.
      break;
    }
  }

  for (const Mcif_Row& row : B.types) {
    const auto w = words_of(row.text);
    // A row without a second word has no form factor symbol to give and is passed over.
    if (w.size() < 2) continue;
    for (int32_t j = 1; j <= na; ++j) {
      ATOM_TYPE& a = atoms.Atoms(j);
      // The first word is compared with the chemical symbol as it is written, including its case,
      // and all sites of that element take the row's second word.
      if (rt::trim(a.Chem_Symbol) != w[0]) continue;
      a.Form_Symbol = rt::fit(w[1], Atom_Form_Symbol_Length);
      if (w[1] != ".") a.Moment = 99.0f;
    }
  }

  // Filled before the loop, because the lookups of the form factor index depend on these tables.
  Fill_Magnetic_Form_Tables();
  for (int32_t j = 1; j <= na; ++j) {
    ATOM_TYPE& a = atoms.Atoms(j);
    const std::string code = rt::fit(Magnetic_Form_Symbol(rt::trim(a.Form_Symbol)), 4);
    const int32_t row = Magnetic_J0_Index(code);
    // The symbol is replaced by its magnetic code only when the table holds that code; otherwise
    // the site keeps its own symbol and index.
    if (row > 0) {
      a.Magnetic_Form_Index = row;
      a.Form_Symbol = code;
    }
  }
  return true;
}

// Declared ahead because Read_Magnetic_Cif calls it, while its body follows further down.
void Read_Mcif_Lines(const std::vector<std::string>& lines, const std::string& name, CELL_TYPE& cell,
                     MAGNETIC_SPACE_GROUP_TYPE& group, ATOM_LIST_TYPE& atoms);

}  // namespace

// The group, the atom list and the error state are cleared before the file is opened, so nothing
// from an earlier reading remains in them. The cell is not cleared: it keeps the caller's values
// when the file gives no cell or is refused before the cell is set up.
void Read_Magnetic_Cif(std::string_view file_name, CELL_TYPE& cell, MAGNETIC_SPACE_GROUP_TYPE& group,
                       ATOM_LIST_TYPE& atoms) {
  group = MAGNETIC_SPACE_GROUP_TYPE();
  Remove_Atom_List(atoms);
  Reset_IO_Formats_Error();
  const std::string name = rt::trim(file_name);
  int32_t n = 0;
  Count_File_Lines(name, n);
  if (n == 0) return io_detail::Set_File_Not_Read(name);
  // The lines are allocated at full count and width first, and Read_File_Lines then fills them.
  std::vector<std::string> raw(static_cast<size_t>(n), std::string(File_List_Line_Length, ' '));
  Read_File_Lines(name, n, raw);
  // Tabs, a byte-order mark and CR line ends are no text; lines left-adjusted.
  const std::vector<std::string> lines =
      io_detail::Cfl_Plain_Lines(Vector_View<const std::string>(raw.data(), n), n);

  auto& B = Mcif_Line_Buffers;
  // The flags for modulus and symmetry form are set to true by the walk but not set back there.
  // Without this reset, they would carry over from one file to the next and change the number of
  // words expected in a moment row.
  B.reset();
  Init_Magnetic_SpaceGroup(group);
  Read_Mcif_Lines(lines, name, cell, group, atoms);
  io_detail::Name_The_File(name, "CIF");
}

namespace {

// Runs the stages in the order in which they depend on each other: byte check, walk, cell,
// operators, completion, irreps and vectors, atoms. The first failure ends the reading with its
// message set.
void Read_Mcif_Lines(const std::vector<std::string>& lines, const std::string& name, CELL_TYPE& cell,
                     MAGNETIC_SPACE_GROUP_TYPE& group, ATOM_LIST_TYPE& atoms) {
  auto& B = Mcif_Line_Buffers;
  // Every line outside comments and text fields is text. A byte outside
  // UTF-8 in the value of a bibliographic item, which the reader never uses
  // (a journal's volume written in another code page), is read with a notice
  // naming its line.
  static constexpr std::array<std::string_view, 5> unused = {"_citation", "_journal", "_publ", "_audit", "_database"};
  bool text_field = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    // The flag turns at a line that begins with ';'. The opening line is skipped together with the
    // field, while the closing line has already turned the flag back and is checked like other
    // text.
    if (!l.empty() && l[0] == ';') text_field = !text_field;
    if (text_field || (!l.empty() && (l[0] == '#' || l[0] == '!'))) continue;
    const size_t at = no_text_byte(rt::trim(l));
    if (at == std::string::npos) continue;
    const auto c = static_cast<unsigned char>(l[at]);
    static const char* hex = "0123456789ABCDEF";
    // The high and the low four bits pick one digit each, so the byte 233 is shown as 0xE9.
    const std::string byte = std::string("0x") + hex[c >> 4] + hex[c & 15];
    const std::string name = rt::lower(l.substr(0, l.find(' ')));
    // The byte must stand behind the data name, in its value; an odd byte inside the name itself
    // is refused.
    const bool value_unused = std::any_of(unused.begin(), unused.end(), [&](std::string_view u) {
      return name.rfind(u, 0) == 0 && at > name.size();
    });
    // Control bytes are refused even in an unused value. The first notice is kept and later ones
    // are dropped, so the user sees the line where the trouble begins.
    if (c >= 0x80 && value_unused) {
      if (IO_Formats_Notice.empty())
        IO_Formats_Notice = " The value of " + name + " holds the byte " + byte + ", which is no UTF-8 text" +
                            line_ref(static_cast<int32_t>(i + 1));
      continue;
    }
    fail((c < 0x80 ? " The line holds the control byte " : " The line holds the byte ") + byte +
         (c < 0x80 ? "" : ", which is no UTF-8 text") + line_ref(static_cast<int32_t>(i + 1)));
    return;
  }
  if (!Walker(lines, group).walk()) return;

  if (group.Cell_Known) {
    Cell_Metrics_Setup({B.cell[0], B.cell[1], B.cell[2]}, {B.cell[3], B.cell[4], B.cell[5]}, cell);
    for (int i = 1; i <= 3; ++i) {
      // The buffer counts from 0 and these fields from 1: lengths sit at i - 1 and angles three
      // places further, at i + 2.
      cell.Length_Sigmas(i) = B.sigma[i - 1];
      cell.Angle_Sigmas(i) = B.sigma[i + 2];
    }
  }
  if (B.count_a == 0 && B.count_b == 0)
    return Set_IO_Formats_Error(" No symmetry operators have been provided in the MCIF file " + name);
  if (!operators(group)) return;
  // It works on the full list that operators() has just stored and gives no return value, so the
  // error state is tested next.
  Set_Mcif_Operators(group);
  // The completion judges the operator loop as a whole.
  if (IO_Formats_Error) {
    fail(rt::trim(IO_Formats_Error_Text) + rows_ref(B.ops));
    return;
  }
  // Comes after the completion, so irreps and vectors are not decoded for a group that has been
  // refused.
  if (!irreps_and_kvectors(group)) return;
  // After a failure the atom list is emptied, so the caller does not get one that is filled
  // halfway. The group and the cell keep what was read.
  if (!atoms_and_moments(group, atoms)) Remove_Atom_List(atoms);
}

}  // namespace

}  // namespace zorl
