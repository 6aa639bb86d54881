// SHELX instruction and result files: the instruction readers, the atom
// lines with their number conventions (a coordinate or occupation plus 10 is
// fixed, an occupation of 10m + p ties it to free variable m, a negative U
// rides on the atom before) and the structure reader.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "crystlib/formats/zorl_io_formats_shelx.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "crystlib/formats/io_formats_internal.h"
#include "crystlib/scattering/zorl_scattering_chemical_tables.h"
#include "runtime/text.h"

namespace zorl {
namespace {

using namespace io_detail;

constexpr int32_t Max_Operator_Texts = 192;
constexpr int Operator_Text_Length = 60;
constexpr int Symm_Text_Length = 80;
// Only the first 80 characters of an atom line count; its words are at most 30.
constexpr int Atom_Line_Length = 80;
constexpr int Atom_Word_Length = 30;
// The isotropic U of an atom line that gives none (Angstrom squared).
constexpr float Default_Uiso = 0.05f;
constexpr size_t Sfac_Coefficients = 14;

// The numbers after `keyword` (room of n_room).
int32_t key_numbers(Text_Lines lines, int32_t& first, int32_t last, std::string_view keyword, std::vector<float>& v,
                    size_t room) {
  v.assign(room, 0.0f);
  std::vector<int32_t> iv(room, 0);
  std::string text(File_List_Line_Length, ' ');
  int32_t n = 0;
  Read_Key_Values(lines, first, last, keyword, text, Vector_View<float>(v), Vector_View<int32_t>(iv), &n);
  return n;
}



// ---------------------------------------------------------------------------
// Instructions as SHELX reads them
// ---------------------------------------------------------------------------

// One instruction or atom: the words of its line and of its continuation
// lines, and the line it begins on.
struct Shelx_Line {
  std::string name;  // first word, upper case
  std::vector<std::string> words;
  std::string text;  // after the first word (TITL, SYMM)
  int32_t line = 0;
  int32_t last_line = 0;             // of its last continuation (line when none)
  std::vector<int32_t> word_lines;  // the line of each word
};

// The instruction names SHELX knows: a line that begins with one is never an atom.
bool known_instruction(const std::string& name) {
  static const std::vector<std::string_view> names = {
      "ABIN", "ACTA", "AFIX", "ANIS", "ANSC", "ANSR", "BASF", "BIND", "BLOC", "BOND", "BUMP", "CELL", "CGLS", "CHIV",
      "CONF", "CONN", "DAMP", "DANG", "DEFS", "DELU", "DFIX", "DISP", "EADP", "EGEN", "END",  "EQIV", "ESEL", "EXTI",
      "EXYZ", "FEND", "FIND", "FLAP", "FLAT", "FMAP", "FRAG", "FREE", "FVAR", "GRID", "HFIX", "HKLF", "HOPE", "HTAB",
      "INIT", "ISOR", "L.S.", "LATT", "LAUE", "LIST", "MERG", "MOLE", "MORE", "MOVE", "MPLA", "NCSY", "NEUT", "OMIT",
      "PART", "PATT", "PHAN", "PLAN", "PRIG", "PSEE", "REM",  "RESI", "RIGU", "RTAB", "SADI", "SAME", "SFAC", "SHEL",
      "SIMU", "SIZE", "SPEC", "STIR", "SUMP", "SWAT", "SYMM", "TEMP", "TEXP", "TIME", "TITL", "TREF", "TWIN", "TWST",
      "UNIT", "WGHT", "WIGL", "WPDB", "XNPD", "ZERR", "BEDE", "LONE", "SPIN", "DSUL", "POLY", "ESD",  "MIND",
      "NTRY", "PATS", "SEED", "SKIP", "WEED", "TEST", "PREJ", "RESO", "MINL", "TANG", "FRES", "VECT", "PLOP",
      "ELEC", "MUST"};
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<std::string> blank_words(const std::string& text) {
  std::vector<std::string> out;
  size_t p = 0;
  while (p < text.size()) {
    while (p < text.size() && text[p] == ' ') ++p;
    const size_t q = std::min(text.find(' ', p), text.size());
    if (q > p) out.push_back(text.substr(p, q - p));
    p = q;
  }
  return out;
}

std::string line_ref(int32_t line) { return " (line " + std::to_string(line) + ")"; }

// A byte below the blank (a tab and a line end aside) or DEL: no text
// program writes one into an instruction, so the line is damaged.
bool control_byte_free(const std::string& text, int32_t line) {
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b != 0x7f) continue;
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", b);
    Set_IO_Formats_Error(" => The line holds the control byte " + std::string(hex) + line_ref(line));
    return false;
  }
  return true;
}

// The instructions of lines first..last by the SHELX rules: a tab is a
// blank, only the first 80 characters count, REM lines and what follows
// "!" are comments, "=" continues the instruction on the next line (what
// follows it is a comment), and nothing after HKLF or END is read (HKLF
// ends the instructions: atoms after it are no part of the structure).
// ended tells whether the lines end as a whole file does, at HKLF or END.
// False with the error set on a control byte.
bool shelx_lines(Text_Lines lines, int32_t first, int32_t last, std::vector<Shelx_Line>& out, bool& ended) {
  out.clear();
  ended = false;
  last = std::min(last, lines.size());
  const auto clean = [&](int32_t i) {
    std::string l(lines(i));
    // a UTF-8 byte-order mark, which editors put before the first line, is no text
    if (i == 1 && l.rfind("\xEF\xBB\xBF", 0) == 0) l.erase(0, 3);
    l = rt::fit(l, Atom_Line_Length);
    for (char& c : l)
      if (c == '\t' || c == '\r') c = ' ';
    return l;
  };
  for (int32_t i = std::max(first, 1); i <= last; ++i) {
    std::string l = clean(i);
    const std::vector<std::string> head = blank_words(l);
    if (head.empty()) continue;
    Shelx_Line s;
    s.line = i;
    s.name = rt::upper(head[0].substr(0, std::min<size_t>(4, head[0].size())));
    if (s.name.rfind("REM", 0) == 0) continue;
    if (s.name == "TITL") {
      s.words = head;
      const size_t at = l.find_first_not_of(' ');
      s.text = rt::trim(rt::adjustl(l.substr(std::min(l.size(), at + head[0].size()))));
      out.push_back(std::move(s));
      continue;
    }
    std::string joined;
    for (;;) {
      const size_t bang = l.find('!');
      if (bang != std::string::npos) l.erase(bang);
      const size_t eq = l.find('=');
      if (eq != std::string::npos) l.erase(eq);
      if (!control_byte_free(l, i)) return false;
      joined += " " + l;
      s.word_lines.resize(blank_words(joined).size(), i);
      s.last_line = i;
      if (eq == std::string::npos || i >= last) break;
      l = clean(++i);
    }
    s.words = blank_words(joined);
    if (s.words.empty()) continue;
    const size_t at = joined.find(s.words[0]) + s.words[0].size();
    s.text = rt::trim(rt::adjustl(joined.substr(at)));
    const bool end = s.name == "END" || s.name == "HKLF";
    out.push_back(std::move(s));
    if (end) {
      ended = true;
      return true;
    }
  }
  return true;
}

// An operator as SHELX writes it: three components separated by commas,
// each a signed sum of terms, a term being X, Y or Z (either case), a
// number (0.5) or a fraction (1/2), blanks anywhere between. The operator
// reader is lenient (it reads "/2+Y" as Y), so a damaged text is refused
// here before it can lose a translation.
bool operator_syntax(const std::string& text) {
  size_t p = 0, components = 0;
  const auto blanks = [&]() {
    while (p < text.size() && text[p] == ' ') ++p;
  };
  const auto digits = [&]() {
    const size_t start = p;
    while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p]))) ++p;
    return p > start;
  };
  const auto number = [&]() {
    const bool whole = digits();
    if (p < text.size() && text[p] == '.') {
      ++p;
      return digits() || whole;
    }
    return whole;
  };
  for (;;) {
    ++components;
    bool term_expected = true, first_term = true;
    for (;;) {
      blanks();
      if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
        ++p;
        term_expected = true;
        blanks();
      } else if (!first_term) {
        break;
      }
      if (!term_expected) break;
      if (p < text.size() && std::string_view("xyzXYZ").find(text[p]) != std::string_view::npos) {
        ++p;
      } else if (number()) {
        if (p < text.size() && text[p] == '/') {
          ++p;
          if (!digits()) return false;
        }
      } else {
        return false;
      }
      term_expected = false;
      first_term = false;
    }
    blanks();
    if (p == text.size()) return components == 3;
    if (text[p] != ',') return false;
    ++p;
  }
}

// An element of an SFAC list: one or two letters that name an element,
// a charge (2+) allowed after them.
bool sfac_element_word(const std::string& word) {
  size_t k = 0;
  while (k < word.size() && std::isalpha(static_cast<unsigned char>(word[k]))) ++k;
  if (k == 0 || k > 2) return false;
  size_t j = k;
  while (j < word.size() && std::isdigit(static_cast<unsigned char>(word[j]))) ++j;
  if (j < word.size() && (word[j] == '+' || word[j] == '-')) ++j;
  return j == word.size() && (j == k || word[j - 1] == '+' || word[j - 1] == '-');
}

// A plain number (no deviation, no "?"); false for anything else.
bool shelx_number(const std::string& word, float& value) {
  float sigma = 0.0f;
  return Cif_Number(word, value, sigma) && word.find('(') == std::string::npos;
}

// The lines of an instruction, or of one of its words.
std::string line_ref(const Shelx_Line& s) {
  if (s.last_line <= s.line) return line_ref(s.line);
  return " (lines " + std::to_string(s.line) + " to " + std::to_string(s.last_line) + ")";
}
std::string word_ref(const Shelx_Line& s, size_t k) {
  return line_ref(k < s.word_lines.size() ? s.word_lines[k] : s.line);
}

// The numbers after the name; false with the error set when one is no number.
bool numbers_of(const Shelx_Line& s, std::vector<float>& v) {
  v.clear();
  for (size_t k = 1; k < s.words.size(); ++k) {
    float x = 0.0f;
    if (!shelx_number(s.words[k], x)) {
      Set_IO_Formats_Error(" => The value '" + s.words[k] + "' of " + s.words[0] + " is not a number" + word_ref(s, k));
      return false;
    }
    v.push_back(x);
  }
  return true;
}

// A refinable value coded as 10m + p (|p| < 5): m = 0 the value itself,
// m = +-1 p fixed, m > 1 p times free variable m, m < -1 p times (free
// variable -m minus 1). False with the error set for a free variable that
// FVAR did not give.
bool decoded(float coded, const std::vector<float>& fv, const Shelx_Line& s, float& value) {
  if (!(std::abs(coded) < 1.0e6f)) {
    Set_IO_Formats_Error(" => A value of " + s.words[0] + " is beyond any SHELX code" + line_ref(s));
    return false;
  }
  const long m = std::lround(coded / 10.0f);
  const float p = coded - 10.0f * static_cast<float>(m);
  if (m == 0) value = coded;
  else if (m == 1 || m == -1) value = p;
  else {
    const size_t k = static_cast<size_t>(std::labs(m));
    if (k > fv.size()) {
      Set_IO_Formats_Error(" => Free variable " + std::to_string(k) + " is used but FVAR does not give it" + line_ref(s));
      return false;
    }
    value = m > 0 ? p * fv[k - 1] : p * (fv[k - 1] - 1.0f);
  }
  return true;
}

// The element of an SFAC word: its letters, the first upper case.
std::string sfac_element(const std::string& word) {
  std::string e;
  for (const char c : word) {
    if (!std::isalpha(static_cast<unsigned char>(c)) || e.size() == 2) break;
    e += e.empty() ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                   : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return e;
}

// The atoms of instructions (lines of known instructions passed over), with
// the SHELX codes decoded; false with the error set.
bool shelx_atoms(const std::vector<Shelx_Line>& input, const std::vector<float>& fv,
                 const std::vector<std::string>& sfac, std::vector<ATOM_TYPE>& work) {
  work.clear();
  // PART n sof: a site occupation given with the part holds for every atom
  // up to the next PART and overrides the atom lines' (PART 1 41 and PART 2
  // -41 make a two-part disorder of fv(4) and 1 - fv(4)); none (or 0)
  // leaves the atom lines' own.
  bool part_sof = false;
  float part_occ = 0.0f;
  // The atom lines between FRAG and FEND give the shape of a fragment that
  // AFIX fits to the structure's atoms: they are no atoms of the structure.
  bool fragment = false;
  for (const Shelx_Line& s : input) {
    if (s.name == "FRAG" || s.name == "FEND") {
      fragment = s.name == "FRAG";
      continue;
    }
    if (fragment) continue;
    if (s.name == "PART") {
      std::vector<float> v;
      if (!numbers_of(s, v)) return false;
      part_sof = v.size() >= 2 && v[1] != 0.0f;
      if (part_sof && !decoded(v[1], fv, s, part_occ)) return false;
      continue;
    }
    if (known_instruction(s.name)) continue;
    // Every other line is an atom, as SHELX reads it: a name that begins
    // with a letter, a whole scattering-type number, the coordinates and
    // what follows them.
    const size_t n = s.words.size();
    if (!std::isalpha(static_cast<unsigned char>(s.words[0][0]))) {
      Set_IO_Formats_Error(" => '" + s.words[0] + "' begins neither an instruction nor an atom" + word_ref(s, 0));
      return false;
    }
    if (n < 5 || (n > 8 && n != 12)) {
      Set_IO_Formats_Error(" => The atom line " + s.words[0] + " holds " + std::to_string(n) +
                           " words, not 5, 6, 7, 8 or 12" + line_ref(s));
      return false;
    }
    const std::string& second = s.words[1];
    const size_t sign = second[0] == '-' || second[0] == '+' ? 1 : 0;
    if (second.size() == sign || second.find_first_not_of("0123456789", sign) != std::string::npos) {
      Set_IO_Formats_Error(" => The scattering type '" + second + "' of " + s.words[0] + " is not a whole number" +
                           word_ref(s, 1));
      return false;
    }
    const float type_number = static_cast<float>(std::atof(second.c_str()));
    std::vector<float> v;
    if (!numbers_of(s, v)) return false;
    const long type = std::lround(type_number);
    if (type < 0 || type > static_cast<long>(sfac.size())) {
      Set_IO_Formats_Error(" => The atom " + s.words[0] + " names scattering type " + s.words[1] + " of " +
                           std::to_string(sfac.size()) + " given by SFAC" + word_ref(s, 1));
      return false;
    }
    ATOM_TYPE& a = work.emplace_back();
    a.Label = rt::fit(n == 5 ? s.words[0].substr(0, std::min<size_t>(4, s.words[0].size())) : s.words[0],
                      Atom_Label_Length);
    // Type 0 (a template without SFAC) leaves the species blank.
    if (type >= 1) a.Chem_Symbol = rt::fit(sfac[static_cast<size_t>(type - 1)], 2);
    for (int k = 1; k <= 3; ++k)
      if (!decoded(v[static_cast<size_t>(k)], fv, s, a.X(k))) return false;
    // What the line leaves out takes the values SHELX gives it: sof 11
    // (occupancy 1, fixed) and U 0.05.
    a.Occ = 1.0f;
    if (n >= 6 && !decoded(v[4], fv, s, a.Occ)) return false;
    if (part_sof) a.Occ = part_occ;
    if (n <= 8) {
      a.Ueq = Default_Uiso;
      a.Displacement_Type = "isotr";
    }
    // Eight words: U followed by the peak height that structure-solution
    // programs write after it, which is no part of the atom.
    if (n == 7 || n == 8) {
      // A negative U between -5 and -0.5 rides on the atom before.
      if (v[5] < 0.0f && v[5] > -5.0f) a.Ueq = v[5];
      else if (!decoded(v[5], fv, s, a.Ueq)) return false;
    }
    if (n == 12) {
      // U11 U22 U33 U23 U13 U12 as written; the list holds U11 U22 U33 U12 U13 U23.
      static constexpr std::array<int, 6> slot = {1, 2, 3, 6, 5, 4};
      for (size_t k = 0; k < 6; ++k)
        if (!decoded(v[5 + k], fv, s, a.U(slot[k]))) return false;
      a.Displacement_Type = "aniso";
    }
    a.U_Type = "u_ij";
  }
  return true;
}

// The values of the atoms that need the cell: the equivalent U of an
// anisotropic atom, and the U of a riding atom from the one before.
void cell_values(const CELL_TYPE& cell, std::vector<ATOM_TYPE>& work) {
  for (size_t k = 0; k < work.size(); ++k) {
    ATOM_TYPE& a = work[k];
    if (rt::trim(a.Displacement_Type) == "aniso") {
      a.Ueq = U_Equivalent(cell, a.U);
      a.Biso = Eight_Pi2 * a.Ueq;
    } else if (a.Ueq < 0.0f) {
      const float t = -a.Ueq;
      if (t < 0.5f || t > 5.0f || k == 0) continue;
      for (size_t j = k; j-- > 0;) {
        if (work[j].Chem_Symbol == "H " || work[j].Chem_Symbol == "h ") continue;
        a.Ueq = t * work[j].Ueq;
        a.Biso = Eight_Pi2 * a.Ueq;
        break;
      }
    }
  }
}

void store_atoms(const std::vector<ATOM_TYPE>& work, ATOM_LIST_TYPE& atoms) {
  if (work.empty()) return;
  Allocate_Atom_List(static_cast<int32_t>(work.size()), atoms);
  for (size_t k = 0; k < work.size(); ++k) atoms.Atoms(static_cast<int32_t>(k + 1)) = work[k];
  atoms.Num_Atoms = static_cast<int32_t>(work.size());
}

}  // namespace

void Read_Shelx_Cell(Text_Lines lines, int32_t& first, int32_t last, RealVec6& cell, RealVec6* sigmas, float* lambda,
                     int32_t* z) {
  cell = RealVec6{};
  if (sigmas) *sigmas = RealVec6{};
  if (lambda) *lambda = 0.0f;
  if (z) *z = 0;
  std::vector<float> v;
  if (key_numbers(lines, first, last, "CELL", v, 10) == 7) {
    if (lambda) *lambda = v[0];
    for (int i = 1; i <= 6; ++i) cell(i) = v[static_cast<size_t>(i)];
  }
  if (key_numbers(lines, first, last, "ZERR", v, 10) == 7) {
    if (z) *z = static_cast<int32_t>(v[0]);
    if (sigmas)
      for (int i = 1; i <= 6; ++i) (*sigmas)(i) = v[static_cast<size_t>(i)];
  }
}

void Read_Shelx_Content(Text_Lines lines, int32_t& first, int32_t last, int32_t& count, Vector_View<std::string> symbols,
                        std::optional<Vector_View<float>> amounts) {
  count = 0;
  for (int32_t i = 1; i <= symbols.size(); ++i) symbols(i) = std::string(symbols(i).size(), ' ');
  if (amounts)
    for (int32_t i = 1; i <= amounts->size(); ++i) (*amounts)(i) = 0.0f;
  std::string text(File_List_Line_Length, ' ');
  Read_Key_Text(lines, first, last, "SFAC", text);
  if (rt::len_trim(text) > 0) Split_Words(text, symbols, count);
  if (!amounts) return;
  std::vector<float> v;
  if (key_numbers(lines, first, last, "UNIT", v, Shelx_Max_Numbers) >= 1)
    for (int32_t i = 1; i <= std::min(amounts->size(), Shelx_Max_Numbers); ++i) (*amounts)(i) = v[static_cast<size_t>(i - 1)];
}

void Read_Shelx_Fvar(Text_Lines lines, int32_t& first, int32_t last, int32_t& count, Vector_View<float> values) {
  count = 1;
  for (int32_t i = 1; i <= values.size(); ++i) values(i) = 1.0f;
  std::vector<float> v;
  const int32_t n = key_numbers(lines, first, last, "FVAR", v, Shelx_Max_Numbers);
  if (n < 1) return;
  count = n;
  for (int32_t i = 1; i <= std::min(values.size(), Shelx_Max_Numbers); ++i) values(i) = v[static_cast<size_t>(i - 1)];
}

void Read_Shelx_Latt(Text_Lines lines, int32_t& first, int32_t last, int32_t& lattice) {
  lattice = 1;
  std::vector<float> v;
  if (key_numbers(lines, first, last, "LATT", v, 2) == 1) lattice = static_cast<int32_t>(v[0]);
}

void Read_Shelx_Symm(Text_Lines lines, int32_t& first, int32_t last, int32_t& count, Vector_View<std::string> operators) {
  count = 0;
  for (int32_t i = 1; i <= operators.size(); ++i) operators(i) = std::string(operators(i).size(), ' ');
  std::string text(Symm_Text_Length, ' ');
  for (;;) {
    Read_Key_Text(lines, first, last, "SYMM", text);
    if (rt::len_trim(text) == 0) return;
    if (count < operators.size()) {
      std::string& op = operators(++count);
      op = op.empty() ? rt::trim(text) : rt::fit(text, static_cast<int>(op.size()));
    }
    ++first;
  }
}

void Read_Shelx_Title(Text_Lines lines, int32_t& first, int32_t last, std::string& title) {
  Read_Key_Text(lines, first, last, "TITL", title);
}

void Read_Shelx_Atoms(Text_Lines lines, int32_t first, int32_t last, int32_t nfree, Vector_View<const float> free_values,
                      Vector_View<const std::string> sfac, const CELL_TYPE& cell, ATOM_LIST_TYPE& atoms) {
  Remove_Atom_List(atoms);
  std::vector<float> fv;
  for (int32_t m = 1; m <= std::min(nfree, free_values.size()); ++m) fv.push_back(free_values(m));
  std::vector<std::string> types;
  for (int32_t k = 1; k <= sfac.size(); ++k) types.push_back(rt::fit(sfac_element(rt::trim(sfac(k))), 2));
  std::vector<Shelx_Line> input;
  bool ended = false;
  std::vector<ATOM_TYPE> work;
  if (!shelx_lines(lines, first, last, input, ended) || !shelx_atoms(input, fv, types, work)) return;
  cell_values(cell, work);
  store_atoms(work, atoms);
}

void Read_Shelx_Structure(Text_Lines lines, int32_t nlines, CELL_TYPE& cell, SPACE_GROUP_TYPE& group,
                          ATOM_LIST_TYPE& atoms, std::optional<std::string_view> frame) {
  group = SPACE_GROUP_TYPE();
  Remove_Atom_List(atoms);
  nlines = std::min(nlines, lines.size());
  std::vector<Shelx_Line> input;
  bool ended = false;
  if (!shelx_lines(lines, 1, nlines, input, ended)) return;
  // A SHELX file ends with HKLF and END: without them it was cut short, and
  // what is lost (atoms, LATT, SYMM) would leave no trace in what is read.
  if (!ended)
    return Set_IO_Formats_Error(" => The file is cut short: it ends without HKLF or END" + line_ref(nlines));

  std::vector<float> values, sigmas(7, 0.0f), fv;
  std::vector<std::string> sfac, ops;
  bool have_cell = false;
  int32_t lattice = 1, cell_line = 0, symmetry_line = 0;
  for (const Shelx_Line& s : input) {
    std::vector<float> v;
    if (s.name == "CELL" || s.name == "ZERR") {
      if (!numbers_of(s, v)) return;
      if (v.size() != 7)
        return Set_IO_Formats_Error(" => " + s.name + " needs 7 numbers, the line holds " + std::to_string(v.size()) +
                                    line_ref(s));
      if (s.name == "CELL") {
        values = v;
        have_cell = true;
        cell_line = s.line;
      } else {
        sigmas = v;
      }
    } else if (s.name == "LATT") {
      if (!numbers_of(s, v)) return;
      const long l = v.size() == 1 && std::abs(v[0]) <= 7.0f ? std::lround(v[0]) : 0;
      if (v.size() != 1 || l == 0 || std::labs(l) > 7 || static_cast<float>(l) != v[0])
        return Set_IO_Formats_Error(" => LATT needs one lattice number from -7 to 7 (0 excluded)" + line_ref(s));
      lattice = static_cast<int32_t>(l);
      symmetry_line = s.line;
    } else if (s.name == "SYMM") {
      if (!operator_syntax(s.text))
        return Set_IO_Formats_Error(" => The operator '" + s.text + "' is no operator of X, Y and Z" + line_ref(s));
      IntMat3 r{};
      RealVec3 t{};
      Read_Symmetry_Op(s.text, 1, r, &t);
      if (Symmetry_Error) {
        const std::string message = rt::trim(Symmetry_Error_Message);
        Reset_Symmetry_Error();
        return Set_IO_Formats_Error(" => The operator '" + s.text + "' cannot be read" + line_ref(s) + ":" + message);
      }
      ops.push_back(s.text);
      symmetry_line = s.line;
    } else if (s.name == "SFAC") {
      // Element names, or one element with its 14 explicit coefficients
      // (a1 b1 a2 b2 a3 b3 a4 b4 c f' f" mu r wt).
      float x = 0.0f;
      const bool coefficients = s.words.size() > 2 && shelx_number(s.words[2], x);
      if (coefficients) {
        // The label's numbers: the line without its SFAC word.
        Shelx_Line numbers = s;
        numbers.words.erase(numbers.words.begin());
        if (!numbers.word_lines.empty()) numbers.word_lines.erase(numbers.word_lines.begin());
        if (!numbers_of(numbers, v)) return;
        if (v.size() != Sfac_Coefficients)
          return Set_IO_Formats_Error(" => SFAC " + s.words[1] + " holds " + std::to_string(v.size()) +
                                      " coefficients, not 14" + line_ref(s));
      }
      for (size_t k = 1; k < (coefficients ? 2 : s.words.size()); ++k) {
        const std::string e = sfac_element(s.words[k]);
        if (!sfac_element_word(s.words[k]) || Atomic_Number_Of(e) == 0)
          return Set_IO_Formats_Error(" => SFAC names no element in '" + s.words[k] + "'" + line_ref(s));
        sfac.push_back(rt::fit(e, 2));
      }
    } else if (s.name == "FVAR") {
      if (!numbers_of(s, v)) return;
      fv.insert(fv.end(), v.begin(), v.end());
    }
  }
  // Every line is read before the cell is set up, so that a damaged line
  // (a CELL line among them) is named as such.
  std::vector<ATOM_TYPE> work;
  if (!shelx_atoms(input, fv, sfac, work)) return;
  if (!have_cell) return Set_IO_Formats_Error(" => The file gives no CELL instruction (lines 1 to " + std::to_string(nlines) + ")");
  for (int i = 1; i <= 3; ++i)
    if (values[static_cast<size_t>(i)] <= 0.0f || values[static_cast<size_t>(i + 3)] <= 0.0f ||
        values[static_cast<size_t>(i + 3)] >= 180.0f)
      return Set_IO_Formats_Error(" => CELL holds no cell" + line_ref(cell_line));
  Cell_Metrics_Setup({values[1], values[2], values[3]}, {values[4], values[5], values[6]}, cell, frame.value_or("A"),
                     RealVec3{sigmas[1], sigmas[2], sigmas[3]}, RealVec3{sigmas[4], sigmas[5], sigmas[6]});

  if (lattice > 0) ops.emplace_back("-X,-Y,-Z");
  static const std::vector<std::vector<std::string>> centrings = {
      {},
      {},
      {"X+1/2,Y+1/2,Z+1/2"},
      {"X+2/3,Y+1/3,Z+1/3", "X+1/3,Y+2/3,Z+2/3"},
      {"X,Y+1/2,Z+1/2", "X+1/2,Y,Z+1/2", "X+1/2,Y+1/2,Z"},
      {"X,Y+1/2,Z+1/2"},
      {"X+1/2,Y,Z+1/2"},
      {"X+1/2,Y+1/2,Z"}};
  for (const auto& t : centrings[static_cast<size_t>(std::abs(lattice))]) ops.push_back(t);
  // P1 has no generator but the identity.
  if (ops.empty()) ops.emplace_back("X,Y,Z");
  Reset_Symmetry_Error();
  Set_SpaceGroup(" ", group, &ops, static_cast<int32_t>(ops.size()), "gen");
  if (group.Multiplicity < 1 || Symmetry_Error) {
    const std::string message = rt::trim(Symmetry_Error_Message);
    Reset_Symmetry_Error();
    group = SPACE_GROUP_TYPE();
    return Set_IO_Formats_Error(" => The space group of the LATT and SYMM lines cannot be built" +
                                line_ref(symmetry_line) + ":" + message);
  }

  cell_values(cell, work);
  store_atoms(work, atoms);
  for (int32_t k = 1; k <= atoms.Num_Atoms; ++k) {
    ATOM_TYPE& a = atoms.Atoms(k);
    a.Mult = Position_Multiplicity(a.X, group);
    if (rt::trim(a.Displacement_Type) == "isotr") {
      a.Biso = Eight_Pi2 * a.Ueq;
    } else if (rt::trim(a.Displacement_Type) == "aniso") {
      a.Ueq = U_Equivalent(cell, a.U);
      a.Biso = Eight_Pi2 * a.Ueq;
      if (rt::trim(a.U_Type) == "u_ij") a.U = Beta_From_U(a.U, cell);
      else if (rt::trim(a.U_Type) == "b_ij") a.U = B_To_Beta(a.U, cell);
      a.U_Type = "beta";
    }
  }
}

}  // namespace zorl
