// A magnetic space group read from lines held in memory: the explicit
// operator block of control files, the four-line form that names a group of
// the magnetic database, and the SHUBNIKOV keyword line of CFL files.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/formats/zorl_io_formats.h"
#include "crystlib/geometry/zorl_geometry_3d.h"
#include "crystlib/math/zorl_math_general.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry_settings.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace zorl {

namespace {

constexpr int Line_Length = 180;

// Line k of the caller's list as the reader sees it: cut or padded to 180.
std::string line_at(const std::vector<std::string>& lines, int32_t k) {
  if (k < 1 || k > static_cast<int32_t>(lines.size())) return std::string(Line_Length, ' ');
  return rt::fit(lines[static_cast<size_t>(k - 1)], Line_Length);
}

// Characters i..j (1-based, both included) of a text; empty when j < i.
std::string chars(const std::string& text, int i, int j) {
  i = std::max(i, 1);
  j = std::min(j, static_cast<int>(text.size()));
  return j < i ? std::string() : text.substr(static_cast<size_t>(i - 1), static_cast<size_t>(j - i + 1));
}

std::string lower(std::string text) { return Lower_Case(text); }

// The error with line k of the caller's list that it stands on, so that a
// caller reading the lines from a file can name the file's line.
void fail_at_line(int32_t k, const std::string& text) {
  Set_IO_Formats_Error(text);
  IO_Formats_Error_State.IO_Formats_Error_Line = k;
}

// ---------------------------------------------------------------------------
// Keyword form: "SHUBNIKOV <group> setting: <transformation> ! ..."
// ---------------------------------------------------------------------------

void read_keyword_form(const std::vector<std::string>& lines, int32_t first, int32_t last,
                       MAGNETIC_SPACE_GROUP_TYPE& group, std::optional<std::string_view> notation) {
  for (int32_t k = first; k <= last; ++k) {
    const std::string line = rt::adjustl(line_at(lines, k));
    const std::string low = lower(line);
    const int e = rt::index(low, "shubnikov");
    if (e == 0) continue;
    const int s = rt::index(low, "setting:");
    // The symbol is left-adjusted: a blank after the keyword is how the line
    // is written, and the database compares symbols exactly.
    std::string symbol = s > e + 9 ? rt::trim(rt::adjustl(chars(line, e + 9, s - 1))) : std::string();
    symbol = rt::fit(symbol, 40);
    std::string setting = "a,b,c;0,0,0";
    if (s > 0) {
      // Up to a comment mark, or to the end of a line without one.
      const int bang = rt::index(line, "!");
      setting = bang > s + 8 ? chars(line, s + 8, bang - 1) : bang == 0 ? chars(line, s + 8, Line_Length) : "";
    }
    setting = rt::fit(setting, Line_Length);
    if (notation && rt::index(*notation, "mx") > 0)
      Set_Magnetic_Group_From_Database(symbol, setting, group, std::nullopt, true, false, true);
    else
      Set_Magnetic_Group_From_Database(symbol, setting, group, std::nullopt, std::nullopt, false, true);
    return;
  }
  Set_IO_Formats_Error(" Error reading the keyword SHUBNIKOV: the keyword is not found! ");
}

// ---------------------------------------------------------------------------
// Database form: four labelled lines naming a group of the database.
// ---------------------------------------------------------------------------

void read_database_form(const std::vector<std::string>& lines, int32_t first, MAGNETIC_SPACE_GROUP_TYPE& group) {
  const std::string l1 = rt::adjustl(line_at(lines, first));
  if (rt::index(l1, "Magnetic Space") == 0) {
    Set_IO_Formats_Error(" The Magnetic Space Group symbol is not provided in the PCR/CFL file! ");
    return;
  }
  const std::string symbol = l1.substr(0, l1.find(' '));
  const std::string l2 = rt::adjustl(line_at(lines, first + 1));
  if (rt::index(l2, "Transform to standard:") == 0) {
    Set_IO_Formats_Error(" The transformation to standard is needed even if it is: a,b,c;0,0,0 ");
    return;
  }
  std::string setting;
  if (const int m = rt::index(l2, "<--"); m > 0) {
    setting = chars(l2, 23, m - 1);
  } else {
    const std::string rest = rt::adjustl(chars(l2, 23, Line_Length));
    setting = rest.substr(0, rest.find(' '));
  }
  // The parent line. The engine's own writers and the superspace reader spell
  // the label "Parent Space Group:"; both spellings are taken. A parent line
  // without a symbol (the superspace reader's empty template) names no parent:
  // the transformation alone would be taken for the parent's symbol.
  std::string parent_symbol, parent;
  const std::string l3 = rt::adjustl(line_at(lines, first + 2));
  const int label = std::max(rt::index(l3, "Parent space group:"), rt::index(l3, "Parent Space Group:"));
  const int t = rt::index(l3, "IT_number:");
  if (label > 0 && t > 0) {
    const int m = rt::index(l3, "<--");
    parent_symbol = rt::trim(rt::adjustl(chars(l3, label + 19, t - 1)));
    const std::string number = m > t + 10 ? chars(l3, t + 10, m - 1) : chars(l3, t + 10, m == 0 ? Line_Length : 0);
    parent = parent_symbol + " " + rt::trim(rt::adjustl(number));
  }
  const std::string l4 = rt::adjustl(line_at(lines, first + 3));
  if (const int i = rt::index(l4, "Transform from Parent:"); i > 0 && !parent_symbol.empty()) {
    const int m = rt::index(l4, "<--");
    const std::string transformation = m >= 24 ? chars(l4, 23, m - 1) : m == 0 ? chars(l4, i + 22, Line_Length) : "";
    parent = rt::trim(parent) + "  " + rt::trim(rt::adjustl(transformation));
  }
  // Left-adjusted: the blanks after the label would otherwise send the
  // standard setting through a setting change, which keeps neither the
  // standard-setting mark nor the transformation from the parent.
  setting = rt::adjustl(setting);
  if (!parent_symbol.empty())
    Set_Magnetic_Group_From_Database(symbol, rt::fit(setting, Line_Length), group, std::string_view(parent),
                                     std::nullopt, false, true);
  else
    Set_Magnetic_Group_From_Database(symbol, rt::fit(setting, Line_Length), group, std::nullopt, std::nullopt,
                                     false, true);
}

// ---------------------------------------------------------------------------
// Explicit form: header, counts, centring and anti-centring vectors, operators.
// ---------------------------------------------------------------------------

bool read_vector_lines(const std::vector<std::string>& lines, int32_t& k, int32_t last, int32_t count,
                       rt::Array<float, 2>& vectors, int32_t first_column, const char* what) {
  for (int32_t c = 0; c < count; ++c) {
    ++k;
    const std::string line = k <= last ? line_at(lines, k) : std::string();
    float v[3] = {0, 0, 0};
    if (k > last || rt::read_list_ios(line, v[0], v[1], v[2]) != 0) {
      fail_at_line(k <= last ? k : 0, std::string(" Error reading the ") + what + " in line: " + rt::trim(line));
      return false;
    }
    for (int i = 1; i <= 3; ++i) vectors(i, first_column + c) = v[i - 1];
  }
  return true;
}

RealVec3 reduced(const RealVec3& t) {
  const std::vector<float> r = Reduce_Into_Cell(std::vector<float>{t(1), t(2), t(3)});
  return RealVec3{r[0], r[1], r[2]};
}

void read_explicit_form(const std::vector<std::string>& lines, int32_t first, int32_t last,
                        MAGNETIC_SPACE_GROUP_TYPE& g, std::optional<std::string_view> notation) {
  const std::string head = rt::adjustl(line_at(lines, first));
  const int p = rt::index(head, "Magnetic Space");
  if (p == 0) {
    Set_IO_Formats_Error(" The Magnetic Space Group symbol is not provided in the PCR file! ");
    return;
  }
  const std::string no_operators = " The number of symmetry operators is not provided in the PCR file! ";
  const int g_at = rt::index(head, "number:");
  g.BNS_Symbol = rt::fit(rt::trim(chars(head, 1, (g_at > 0 ? g_at : p - 3) - 1)), 34);
  g.BNS_Number = rt::fit(g_at > 0 && p - g_at >= 11 ? rt::trim(chars(head, g_at + 7, p - 4)) : "", 15);
  if (last < first + 1) {
    Set_IO_Formats_Error(no_operators);
    return;
  }

  // Header scan up to the counts.
  int32_t n_op = 0, cen = 0, n_c = 0, n_a = 0, k = first + 1;
  bool counts = false;
  for (; k <= last; ++k) {
    const std::string line = rt::adjustl(line_at(lines, k));
    if (const int i = rt::index(line, "Transform to standard:"); i > 0)
      g.To_Standard = rt::fit(rt::adjustl(chars(line, i + 22, Line_Length)), 80);
    if (const int f = rt::index(line, "Parent Space Group:"); f > 0) {
      if (const int t = rt::index(line, "IT_number:"); t > 0) {
        g.Parent_Symbol = rt::fit(rt::adjustl(chars(line, f + 19, t - 1)), 20);
        // The label without its number reads as the parent group 0 (a blank
        // text is read as no values at all).
        const std::string text = chars(line, t + 10, Line_Length);
        int32_t number = 0;
        if (rt::trim(text).empty() || rt::read_list_ios(text, number) != 0) {
          fail_at_line(k, " Error reading the number of the parent group in line: " + rt::trim(line_at(lines, k)));
          return;
        }
        g.Parent_Number = number;
      } else {
        g.Parent_Symbol = rt::fit(rt::adjustl(chars(line, f + 19, Line_Length)), 20);
      }
    }
    if (const int i = rt::index(line, "Transform from Parent:"); i > 0)
      g.From_Parent = rt::fit(rt::adjustl(chars(line, i + 22, Line_Length)), 80);
    if (rt::index(line, "N_Clat") > 0) {
      const std::string numbers = k + 1 <= last ? line_at(lines, k + 1) : std::string();
      if (k + 1 > last || rt::read_list_ios(numbers, n_op, cen, n_c, n_a) != 0) {
        fail_at_line(k + 1 <= last ? k + 1 : 0, " Error reading the numbers of operators and centring vectors in line: " +
                             rt::trim(numbers));
        return;
      }
      counts = true;
      k += 2;  // reading goes on after the line of numbers
      break;
    }
  }
  if (!counts || n_op == 0) {
    Set_IO_Formats_Error(no_operators);
    return;
  }
  // Codes beyond 2 and negative counts describe no group this reader can complete.
  if (n_op < 0 || n_c < 0 || n_a < 0 || cen > 2) {
    Set_IO_Formats_Error(" Wrong numbers of operators, centring code or centring vectors in the PCR file: " +
                         std::to_string(n_op) + " " + std::to_string(cen) + " " + std::to_string(n_c) + " " +
                         std::to_string(n_a));
    return;
  }

  // Sizes.
  g.Num_aLat = 0;
  g.Num_Lat = n_c + 1;
  g.Latt.allocate(3, g.Num_Lat);
  g.Latt.fill(0.0f);
  if (n_a >= 1) {
    g.aLatt.allocate(3, n_a);
    g.aLatt.fill(0.0f);
    g.Num_aLat = n_a;
    g.MagType = 4;
  }
  g.Centred = cen >= 2 ? cen : 1;
  g.NumOps = n_op;
  g.Multiplicity = g.Centred * n_op * (g.Num_Lat + g.Num_aLat);
  g.Op_Symbols.allocate(g.Multiplicity);
  g.Ops.allocate(g.Multiplicity);
  g.MOp_Symbols.allocate(g.Multiplicity);
  g.MOps.allocate(g.Multiplicity);
  for (int32_t m = 1; m <= g.Multiplicity; ++m) {
    g.Op_Symbols(m) = std::string(40, ' ');
    g.MOp_Symbols(m) = std::string(40, ' ');
  }

  // Centring and anti-centring vectors ("Anti-Centring vectors" also holds
  // "Centring vectors": the centring block comes first).
  // The block of count vectors after the first line from the current one that
  // holds label, into columns first_column.. of vectors.
  auto vector_block = [&](const std::string& label, int32_t count, rt::Array<float, 2>& vectors,
                          int32_t first_column, const char* what) {
    if (count < 1) return true;
    int32_t j = k;
    while (j <= last && rt::index(line_at(lines, j), label) == 0) ++j;
    if (j > last) {
      Set_IO_Formats_Error(" '" + label + "' line is not provided in the PCR file! ");
      return false;
    }
    if (!read_vector_lines(lines, j, last, count, vectors, first_column, what)) return false;
    k = j + 1;
    return true;
  };
  if (!vector_block("Centring vectors", n_c, g.Latt, 2, "centring vector")) return;
  if (!vector_block("Anti-Centring vectors", n_a, g.aLatt, 1, "anti-centring vector")) return;

  // The form of the operator lines, fixed by the first one.
  auto before_comment = [](const std::string& text) {
    const int bang = rt::index(text, "!");
    return bang >= 2 ? text.substr(0, static_cast<size_t>(bang - 1)) : text;
  };
  while (k <= last && rt::adjustl(line_at(lines, k)).front() == '!') ++k;
  int32_t words_per_line = 0;
  bool uvw = false, mxyz = false;
  if (k <= last) {
    const std::string line = rt::adjustl(line_at(lines, k));
    const std::string text = before_comment(line);
    std::vector<std::string> words(10, std::string(40, ' '));
    Split_Words(text, Vector_View<std::string>(words.data(), 10), words_per_line);
    if (words_per_line < 2 || words_per_line > 4) {
      fail_at_line(k, " Error in Shubnikov operator: " + rt::trim(text));
      return;
    }
    uvw = text.find_first_of("uU") != std::string::npos;
    mxyz = text.find("mx") != std::string::npos || text.find("MX") != std::string::npos;
  }
  // The control file's caller asks for u,v,w texts whatever the lines use.
  const bool letters_mxyz = mxyz && !notation.has_value();
  g.Mx_Form = letters_mxyz;

  // The time inversion after an operator's comma: +1 or -1, nothing else (it
  // multiplies the moment rotation, which a large value would overflow).
  const auto time_inversion = [](const std::string& text, int32_t& tr) {
    return rt::read_list_ios(text, tr) == 0 && (tr == 1 || tr == -1);
  };
  int32_t op = 0;
  for (; k <= last; ++k) {
    const std::string stored = line_at(lines, k);
    const std::string line = rt::adjustl(stored);
    if (line.front() == '!') continue;
    std::string text = before_comment(line);
    {
      std::string label_dropped = text;
      Cut_First_Word(label_dropped);
      text = rt::adjustl(label_dropped);
    }
    if (++op > n_op) break;
    float phase = 0.0f;
    std::string moment_text;
    std::vector<std::string> words(10, std::string(40, ' '));
    int32_t count = 0;
    Split_Words(text, Vector_View<std::string>(words.data(), 10), count);
    if (words_per_line == 2) {
      const std::string t = rt::trim(text);
      const size_t comma = t.rfind(',');
      g.Op_Symbols(op) = rt::fit(comma == std::string::npos ? t : t.substr(0, comma), 40);
      int32_t tr = 0;
      if (comma == std::string::npos || !time_inversion(t.substr(comma + 1), tr)) {
        fail_at_line(k, " Error reading the time inversion in line: " + rt::trim(stored));
        return;
      }
      phase = static_cast<float>(tr);
    } else {
      g.Op_Symbols(op) = rt::fit(words[0], 40);
      moment_text = rt::trim(words[1]);
      if (words_per_line == 4) {
        int32_t tr = 0;
        if (rt::read_list_ios(words[2], tr) != 0) {
          fail_at_line(k, " Error reading the time inversion in line: " + rt::trim(stored));
          return;
        }
        phase = static_cast<float>(tr);
      }
    }
    SYM_OPER_TYPE& o = g.Ops(op);
    MSYM_OPER_TYPE& mo = g.MOps(op);
    // A damaged operator (a letter that is no coordinate, a translation
    // 1/NaN, a singular rotation y,y,y) would be kept as a wrong operator.
    Read_Symmetry_Op(rt::trim(g.Op_Symbols(op)), 1, o.Rotation, &o.Translation, true);
    if (Symmetry_Error) {
      fail_at_line(k, " Error in Shubnikov operator: " + rt::trim(stored) + " " + rt::trim(Symmetry_Error_Message));
      return;
    }
    float ignored = 0.0f;
    // A line of two words has no moment part (a "u" or "mx" may stand in its
    // label): its moment rotation follows from the time inversion.
    if ((uvw || mxyz) && words_per_line >= 3) {
      std::string m = moment_text;
      if (mxyz)
        for (char& c : m) {
          if (c == 'm' || c == 'M') c = ' ';
          else if (c == 'x' || c == 'X') c = 'u';
          else if (c == 'y' || c == 'Y') c = 'v';
          else if (c == 'z' || c == 'Z') c = 'w';
        }
      // A moment part that does not read (a letter lost or mistyped) or
      // reads as a singular matrix would turn every moment at the site by
      // the wrong rotation.
      Read_Uvw_Rotation(rt::trim(Remove_Blanks(m)) + ",0.0", mo.Rotation, ignored, true);
      if (Symmetry_Error) {
        fail_at_line(k, " Error in the moment part of Shubnikov operator: " + rt::trim(stored) + " " +
                             rt::trim(Symmetry_Error_Message));
        return;
      }
    } else {
      const int32_t factor = Determinant_Int3(o.Rotation) * static_cast<int32_t>(std::lround(phase));
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) mo.Rotation(i, j) = factor * o.Rotation(i, j);
    }
    std::string work(256, ' ');
    int32_t time_reversal = 0;
    if (letters_mxyz) {
      Mag_Op_Symbol(o.Rotation, mo.Rotation, o.Translation, work, true, &time_reversal);
      std::string rest = rt::adjustl(work);
      rest = rt::adjustl(rest.substr(rest.find(' ')));
      g.MOp_Symbols(op) = rt::fit(rest.substr(0, rest.find(' ')), 40);
    } else {
      Mag_Op_Symbol(o.Rotation, mo.Rotation, o.Translation, work, std::nullopt, &time_reversal);
      const size_t semicolon = work.find(';'), close = work.find(')');
      g.MOp_Symbols(op) = rt::fit(work.substr(semicolon + 1, close - semicolon - 1), 40);
    }
    mo.Phase = static_cast<float>(time_reversal);
  }
  if (op < n_op) {
    // Operators without a line would stay undefined, and so would every copy
    // the completion makes of them.
    Set_IO_Formats_Error(" Only " + std::to_string(std::max(op, 0)) + " of the " + std::to_string(n_op) +
                         " symmetry operators are given in the PCR file! ");
    return;
  }

  // Completion: inversion, centring copies, anti-translated copies.
  auto set_texts = [&](int32_t m) {
    g.Op_Symbols(m) = rt::fit(Op_Symbol_From_Matrix(g.Ops(m).Rotation, g.Ops(m).Translation), 40);
    g.MOp_Symbols(m) =
        rt::fit(Magnetic_Symbol_From_Xyz(rt::fit(Op_Symbol_From_Matrix(g.MOps(m).Rotation, RealVec3{}), 40), g.Mx_Form),
                40);
  };
  int32_t F = n_op;
  if (cen == 2) {
    for (int32_t m = 1; m <= F; ++m) {
      SYM_OPER_TYPE& o = g.Ops(F + m);
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) o.Rotation(i, j) = -g.Ops(m).Rotation(i, j);
      o.Translation = reduced(RealVec3{-g.Ops(m).Translation(1), -g.Ops(m).Translation(2), -g.Ops(m).Translation(3)});
      g.MOps(F + m) = g.MOps(m);
      set_texts(F + m);
    }
    F *= 2;
  }
  int32_t next = F;
  for (int32_t c = 2; c <= g.Num_Lat; ++c) {
    for (int32_t m = 1; m <= F; ++m) {
      SYM_OPER_TYPE& o = g.Ops(++next);
      o.Rotation = g.Ops(m).Rotation;
      o.Translation = reduced(RealVec3{g.Ops(m).Translation(1) + g.Latt(1, c), g.Ops(m).Translation(2) + g.Latt(2, c),
                                       g.Ops(m).Translation(3) + g.Latt(3, c)});
      g.MOps(next) = g.MOps(m);
      set_texts(next);
    }
  }
  for (int32_t c = 1; c <= g.Num_aLat; ++c) {
    for (int32_t m = 1; m <= F; ++m) {
      SYM_OPER_TYPE& o = g.Ops(++next);
      o.Rotation = g.Ops(m).Rotation;
      o.Translation = reduced(RealVec3{g.Ops(m).Translation(1) + g.aLatt(1, c),
                                       g.Ops(m).Translation(2) + g.aLatt(2, c),
                                       g.Ops(m).Translation(3) + g.aLatt(3, c)});
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) g.MOps(next).Rotation(i, j) = -g.MOps(m).Rotation(i, j);
      g.MOps(next).Phase = -g.MOps(m).Phase;
      set_texts(next);
    }
  }
}

}  // namespace

void Readn_Set_Magnetic_Space_Group(const std::vector<std::string>& lines, int32_t first, int32_t last,
                                    MAGNETIC_SPACE_GROUP_TYPE& group, std::string_view mode,
                                    std::optional<std::string_view> notation) {
  group = MAGNETIC_SPACE_GROUP_TYPE{};
  Init_Magnetic_SpaceGroup(group);
  std::string form = rt::fit(Lower_Case(rt::adjustl(std::string(mode))), 8);
  last = std::min(last, static_cast<int32_t>(lines.size()));
  first = std::max(first, 1);
  // A block in the database form is recognised whatever the caller says.
  if (rt::trim(form) != "database") {
    bool standard = false, nonmagnetic = false;
    for (int32_t k = first; k <= last && !(standard && nonmagnetic); ++k) {
      const std::string low = lower(rt::adjustl(line_at(lines, k)));
      standard = standard || rt::index(low, "transform to standard:") > 0;
      nonmagnetic = nonmagnetic || rt::index(low, "<--nonmagnetic") > 0;
    }
    if (standard && nonmagnetic) form = rt::fit("database", 8);
  }
  const std::string f = rt::trim(form);
  if (f == "pcr") {
    read_explicit_form(lines, first, last, group, notation);
    // the block names no crystal system: the proper parts of its rotations
    // (each once, whether the inversion is listed or added) give it
    if (!IO_Formats_Error && group.Multiplicity >= 1 && rt::len_trim(group.Crystal_System) == 0) {
      Rotation_List rotations;
      for (int32_t m = 1; m <= group.Multiplicity; ++m) {
        IntMat3 r = group.Ops(m).Rotation;
        if (Determinant_Int3(r) < 0)
          for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) r(i, j) = -r(i, j);
        if (std::find(rotations.begin(), rotations.end(), r) == rotations.end()) rotations.push_back(r);
      }
      int32_t code = 0;
      std::string letter;
      Crystal_System_From_Rotations(static_cast<int32_t>(rotations.size()), rotations, code, letter);
      group.Crystal_System = rt::fit(Crystal_System_Name(code), 12);
    }
  }
  else if (f == "cfl")
    read_keyword_form(lines, first, last, group, notation);
  else if (f == "database")
    read_database_form(lines, first, group);
}

}  // namespace zorl
