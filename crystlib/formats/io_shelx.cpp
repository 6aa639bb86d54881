// SHELX instruction and result files: the instruction readers, the atom
// lines with their number conventions (a coordinate or occupation plus 10 is
// fixed, an occupation of 10m + p ties it to free variable m, a negative U
// rides on the atom before) and the structure reader.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/formats/zorl_io_formats_shelx.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "crystlib/formats/io_formats_internal.h"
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

// A word that GETNUM reads as exactly one number.
bool one_number(const std::string& word, float& value) {
  std::array<float, 2> v{};
  std::array<int32_t, 2> iv{};
  int32_t n = 0;
  GETNUM(word, v, iv, n);
  if (n != 1 || Str_Error_State.error) return false;
  value = v[0];
  return true;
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
  last = std::min(last, lines.size());
  std::vector<ATOM_TYPE> work;
  std::array<std::string, Shelx_Max_Numbers> w;
  for (int32_t i = std::max(first, 1); i <= last; ++i) {
    const std::string line = rt::fit(lines(i), Atom_Line_Length);
    if (rt::len_trim(line) == 0) continue;
    w.fill(std::string(Atom_Word_Length, ' '));
    int32_t n = 0;
    Split_Words(line, w, n);
    if (n < 5 || n > 9) continue;
    // The number words the line's kind reads: 2..5, 2..6, 2..7 or 2..8.
    const int32_t numbers = n == 5 ? 5 : n == 6 ? 6 : n == 9 ? 8 : 7;
    std::array<float, 9> v{};
    bool atom = true;
    for (int32_t k = 2; k <= numbers && atom; ++k) atom = one_number(rt::trim(w[static_cast<size_t>(k - 1)]), v[static_cast<size_t>(k)]);
    if (!atom) continue;
    std::array<float, 4> rest{};
    if (n == 9) {
      // The continuation line holds U33, U23, U13, U12; without one the line is no atom.
      if (i + 1 > last) continue;
      std::array<int32_t, 4> irest{};
      int32_t m = 0;
      GETNUM(rt::fit(lines(i + 1), Atom_Line_Length), rest, irest, m);
      if (m != 4 || Str_Error_State.error) continue;
    }
    ATOM_TYPE& a = work.emplace_back();
    const std::string label = rt::trim(w[0]);
    a.Label = rt::fit(n == 5 ? label.substr(0, std::min<size_t>(4, label.size())) : label, Atom_Label_Length);
    const int32_t type = static_cast<int32_t>(v[2]);
    // A type number with no SFAC entry leaves the species blank.
    if (type >= 1 && type <= sfac.size()) {
      const std::string s = rt::fit(sfac(type), 2);
      a.Chem_Symbol = std::string{static_cast<char>(std::toupper(static_cast<unsigned char>(s[0]))),
                                  static_cast<char>(std::tolower(static_cast<unsigned char>(s[1])))};
    }
    for (int k = 1; k <= 3; ++k) a.X(k) = v[static_cast<size_t>(k + 2)];
    if (n >= 6) a.Occ = v[6];
    if (n == 7 || n == 8) {
      a.Ueq = v[7];
      a.Displacement_Type = "isotr";
    }
    if (n == 9) {
      a.U(1) = v[7];
      a.U(2) = v[8];
      a.U(3) = rest[0];
      a.U(6) = rest[1];
      a.U(5) = rest[2];
      a.U(4) = rest[3];
      a.Displacement_Type = "aniso";
    }
    a.U_Type = "u_ij";
  }

  for (size_t k = 0; k < work.size(); ++k) {
    ATOM_TYPE& a = work[k];
    for (int i = 1; i <= 3; ++i)
      if (a.X(i) >= 10.0f) a.X(i) -= 10.0f;
    float& s = a.Occ;
    const float as = std::abs(s);
    if (s > 10.0f && s <= 20.0f) {
      s -= 10.0f;
    } else if (s > 20.0f || s < -10.0f) {
      // Free variable 1 is the overall scale and never ties an occupation.
      for (int32_t m = 2; m <= std::min(nfree, free_values.size()); ++m)
        if (10.0f * m < as && as < 10.0f * (m + 1)) {
          const float p = as - 10.0f * m, fv = free_values(m);
          s = s > 0.0f ? fv * p : (fv - 1.0f) * p;
          break;
        }
    }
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

  if (work.empty()) return;
  Allocate_Atom_List(static_cast<int32_t>(work.size()), atoms);
  for (size_t k = 0; k < work.size(); ++k) atoms.Atoms(static_cast<int32_t>(k + 1)) = work[k];
  atoms.Num_Atoms = static_cast<int32_t>(work.size());
}

void Read_Shelx_Structure(Text_Lines lines, int32_t nlines, CELL_TYPE& cell, SPACE_GROUP_TYPE& group,
                          ATOM_LIST_TYPE& atoms, std::optional<std::string_view> frame) {
  group = SPACE_GROUP_TYPE();
  Remove_Atom_List(atoms);
  nlines = std::min(nlines, lines.size());
  int32_t first = 1;

  RealVec6 values{}, sigmas{};
  Read_Shelx_Cell(lines, first, nlines, values, &sigmas);
  Cell_Metrics_Setup({values(1), values(2), values(3)}, {values(4), values(5), values(6)}, cell, frame.value_or("A"),
                     RealVec3{sigmas(1), sigmas(2), sigmas(3)}, RealVec3{sigmas(4), sigmas(5), sigmas(6)});

  int32_t lattice = 1;
  Read_Shelx_Latt(lines, first, nlines, lattice);
  std::vector<std::string> ops(Max_Operator_Texts, std::string(Operator_Text_Length, ' '));
  int32_t nops = 0;
  Read_Shelx_Symm(lines, first, nlines, nops, ops);
  ops.resize(static_cast<size_t>(nops));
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
  const int32_t magnitude = std::abs(lattice);
  if (magnitude < static_cast<int32_t>(centrings.size()))
    for (const auto& t : centrings[static_cast<size_t>(magnitude)]) ops.push_back(t);
  // P1 has no generator but the identity.
  if (ops.empty()) ops.emplace_back("X,Y,Z");
  Set_SpaceGroup(" ", group, &ops, static_cast<int32_t>(ops.size()), "gen");

  std::array<std::string, Shelx_Max_Numbers> sfac;
  sfac.fill(std::string(2, ' '));
  std::string text(File_List_Line_Length, ' ');
  Read_Key_Text(lines, first, nlines, "SFAC", text);
  int32_t ntypes = 0;
  if (rt::len_trim(text) > 0) Split_Words(text, sfac, ntypes);

  std::array<float, Shelx_Max_Numbers> fv{};
  int32_t nfree = 1;
  Read_Shelx_Fvar(lines, first, nlines, nfree, fv);

  Read_Shelx_Atoms(lines, first, nlines, nfree, fv, sfac, cell, atoms);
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
