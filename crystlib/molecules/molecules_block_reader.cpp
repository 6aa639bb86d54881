// The reader of MOLE and MOLEX molecule blocks of keyword structure files,
// in its two forms: from an open file unit and from lines held in memory.
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "crystlib/molecules/molecules_internal.h"
#include "crystlib/molecules/zorl_molecular_crystals.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {

namespace {

// Lines are read as 150 characters: the rest of a longer line is ignored.
constexpr int Block_Line_Length = 150;
// Words of an instruction or placement line, and their length.
constexpr int Block_Words = 10;
constexpr int Block_Word_Length = 20;
// Numbers GETNUM returns from one line.
constexpr int Block_Numbers = 10;

using molecule_detail::fail;

// Where the lines of a block come from.
class Block_Source {
 public:
  explicit Block_Source(int32_t unit) : unit_(unit) {}
  Block_Source(Vector_View<const std::string> lines, int32_t& position, int32_t last)
      : lines_(lines), position_(&position), last_(last) {}

  bool file_form() const { return position_ == nullptr; }

  // The next record, cut at 150 characters, leading blanks removed; false at
  // the end of the file (or a read error) or past line last.
  bool next_raw(std::string& line) {
    std::string text;
    if (file_form()) {
      if (rt::read_line(unit_, text) != 0) return false;
    } else {
      const int32_t next = *position_ + 1;
      // A line past the end of the array is past the lines that may be read.
      if (next > last_ || next > lines_.size()) {
        *position_ = last_ + 1;
        return false;
      }
      *position_ = next;
      text = lines_(next);
    }
    if (text.size() > static_cast<size_t>(Block_Line_Length)) text.resize(Block_Line_Length);
    line = rt::adjustl(text);
    return true;
  }

  // The next line that is not a comment line, with its comment cut.
  bool next(std::string& line) {
    while (next_raw(line)) {
      if (!line.empty() && line[0] == '!') continue;
      cut_comment(line);
      return true;
    }
    return false;
  }

  static void cut_comment(std::string& line) {
    const size_t bang = line.find('!');
    if (bang != std::string::npos) line.resize(bang);
  }

 private:
  int32_t unit_ = -1;
  Vector_View<const std::string> lines_;
  int32_t* position_ = nullptr;
  int32_t last_ = 0;
};

// The numbers of a line; `whole` is false when a word is no number (GETNUM
// stops there, and the numbers after it would take their defaults). A plus
// sign before a number is legal (the number reader takes it).
struct Numbers {
  std::array<float, Block_Numbers> real{};
  std::array<int32_t, Block_Numbers> integer{};
  int32_t count = 0;
  bool whole = true;
  explicit Numbers(std::string_view text) {
    GETNUM(text, real, integer, count);
    whole = !Str_Error_State.error;
  }
};

struct Words {
  std::array<std::string, Block_Words> word;
  int32_t count = 0;
  explicit Words(std::string_view text) {
    word.fill(std::string(Block_Word_Length, ' '));
    Split_Words(text, word, count);
  }
};

// A whole word read as an integer: digits with an optional sign, in range.
bool read_integer(std::string_view text, int64_t& value) {
  const std::string trimmed = rt::trim(text);
  std::string_view word = trimmed;
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  if (word.empty()) return false;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  return ec == std::errc() && end == word.data() + word.size();
}

std::string trimmed_name(const MOLECULE_TYPE& M) { return rt::trim(M.Molecule_Name); }

// Reads a line of exactly `wanted` numbers into values (1-based slots of the
// record). False (error set with message + name) otherwise.
template <class Store>
bool read_numbers_line(Block_Source& source, const MOLECULE_TYPE& M, int32_t wanted, std::string_view message,
                       Store store) {
  std::string line;
  if (!source.next(line)) {
    fail("Error reading Molecule information! ");
    return false;
  }
  const Numbers n(line);
  if (n.count != wanted || !n.whole) {
    fail(std::string(message) + trimmed_name(M));
    return false;
  }
  for (int32_t k = 0; k < wanted; ++k) store(k + 1, n.real[k]);
  return true;
}

// The placement, codes and tensor lines of a MOLEX block.
bool read_placement(Block_Source& source, MOLECULE_TYPE& M) {
  const std::string position_message = "Error reading the position and angles of the molecule: ";
  std::string line;
  if (!source.next(line)) {
    fail("Error reading Molecule information! ");
    return false;
  }
  const Words w(line);
  if (w.count != 8) {
    fail(position_message + trimmed_name(M));
    return false;
  }
  const std::string sep = "   ";
  const Numbers centre(rt::trim(w.word[0]) + sep + rt::trim(w.word[1]) + sep + rt::trim(w.word[2]));
  if (centre.count != 3) {
    fail(position_message + trimmed_name(M));
    return false;
  }
  for (int d = 1; d <= 3; ++d) M.Centre(d) = centre.real[d - 1];
  const Numbers angles(rt::trim(w.word[3]) + sep + rt::trim(w.word[4]) + sep + rt::trim(w.word[5]));
  if (angles.count != 3) {
    fail(position_message + trimmed_name(M));
    return false;
  }
  for (int d = 1; d <= 3; ++d) M.Orientation(d) = angles.real[d - 1];
  M.Orientation_Type = rt::upper(w.word[6].substr(0, 1));
  M.TLS_Type = rt::upper(w.word[7].substr(0, 3));

  if (!read_numbers_line(source, M, 6, position_message, [&](int k, float v) {
        if (k <= 3)
          M.Centre_Codes(k) = v;
        else
          M.Orientation_Codes(k - 3) = v;
      }))
    return false;

  M.In_Crystal = true;
  if (M.Orientation_Type != "E") M.Orientation_Type = "P";
  Set_Euler_Matrix(M.Orientation_Type, M.Orientation(1), M.Orientation(2), M.Orientation(3), M.Euler_Matrix);
  M.Euler_Set = true;

  if (M.TLS_Type[0] == 'T') {
    if (!read_numbers_line(source, M, 6, "Error reading the tensor T of the molecule: ",
                           [&](int k, float v) { M.T_Tensor(k) = v; }))
      return false;
    if (!read_numbers_line(source, M, 6, "Error reading the codes of tensor T of the molecule: ",
                           [&](int k, float v) { M.T_Codes(k) = v; }))
      return false;
  }
  if (M.TLS_Type[1] == 'L') {
    if (!read_numbers_line(source, M, 6, "Error reading the tensor L of the molecule: ",
                           [&](int k, float v) { M.L_Tensor(k) = v; }))
      return false;
    if (!read_numbers_line(source, M, 6, "Error reading the codes of the tensor L of the molecule: ",
                           [&](int k, float v) { M.L_Codes(k) = v; }))
      return false;
  }
  if (M.TLS_Type[2] == 'S') {
    // Row by row: S11 S12 S13 S21 ...
    auto row_major = [](int k, rt::FArray<float, 3, 3>& s, float v) { s((k - 1) / 3 + 1, (k - 1) % 3 + 1) = v; };
    if (!read_numbers_line(source, M, 9, "Error reading the tensor S of the molecule: ",
                           [&](int k, float v) { row_major(k, M.S_Tensor, v); }))
      return false;
    if (!read_numbers_line(source, M, 9, "Error reading the code of tensor S of the molecule: ",
                           [&](int k, float v) { row_major(k, M.S_Codes, v); }))
      return false;
  }
  return true;
}

// Atom i of the block.
bool read_atom(Block_Source& source, MOLECULE_TYPE& M, int32_t i) {
  std::string line;
  if (!source.next(line)) {
    fail("Error reading Molecule information! ");
    return false;
  }
  std::string name(Molecule_Atom_Name_Length, ' '), species(Molecule_Atom_Species_Length, ' ');
  Cut_First_Word(line, nullptr, &name);
  Cut_First_Word(line, nullptr, &species);
  M.Atom_Name(i) = name;
  M.Atom_Species(i) = species;

  std::string rest = rt::trim(line);
  bool vary = false;
  {
    const size_t blank = rest.rfind(' ');
    const std::string last_word = blank == std::string::npos ? rest : rest.substr(blank + 1);
    if (rt::upper(last_word.substr(0, 4)) == "VARY") {
      if (blank == std::string::npos) {
        fail("Error reading Molecule information (II)! ");
        return false;
      }
      vary = true;
      rest = rt::trim(rest.substr(0, blank));
    }
  }

  const Numbers n(rest);
  // An atom line names its atom (a name that is a number is a codes line in
  // its place), gives a species that begins with a letter (a frame line in
  // its place has a number there) and names no atom of the block twice (a
  // line repeated).
  const std::string atom_name = rt::trim(name);
  bool named_before = false;
  for (int32_t j = 1; j < i && !atom_name.empty(); ++j) named_before = named_before || rt::trim(M.Atom_Name(j)) == atom_name;
  const bool number_name =
      !atom_name.empty() && (std::isdigit(static_cast<unsigned char>(atom_name[0])) || atom_name[0] == '-' ||
                             atom_name[0] == '+' || atom_name[0] == '.');
  const std::string kind = rt::trim(species);
  const bool species_ok = kind.empty() || std::isalpha(static_cast<unsigned char>(kind[0]));
  if (n.count > 8 || !n.whole || number_name || named_before || !species_ok) {
    fail("Error reading the atoms in the molecule: " + trimmed_name(M));
    return false;
  }
  for (int d = 1; d <= 3; ++d) {
    M.Coor(d, i) = d <= n.count ? n.real[d - 1] : 0.0f;
    M.Ref_Atoms(d, i) = d + 3 <= n.count ? n.integer[d + 2] : 0;
  }
  M.Biso(i) = n.count >= 7 ? n.real[6] : 0.5f;
  M.Occ(i) = n.count >= 8 ? n.real[7] : 1.0f;

  // The reference atoms as read decide the test; atom 2 of a Z-matrix
  // refers to atom 1 when it names none.
  const int32_t n1 = M.Ref_Atoms(1, i), n2 = M.Ref_Atoms(2, i), n3 = M.Ref_Atoms(3, i);
  const bool zero = n1 == 0 || n2 == 0 || n3 == 0;
  const bool wrong = n1 >= i || n2 >= i || n3 >= i || (i == 3 && (n1 == 0 || n2 == 0)) || (i >= 4 && zero);
  if (M.Coordinates_Type == "Z") {
    if (i == 2 && n1 == 0 && n2 == 0 && n3 == 0) M.Ref_Atoms(1, i) = 1;
    if (source.file_form()) {
      if (M.Coor(3, i) > 180.0f) M.Coor(3, i) -= 360.0f;
      if (M.Coor(3, i) < -180.0f) M.Coor(3, i) += 360.0f;
    }
    if (wrong) {
      fail("The Z-matrix connectivity is wrong: " + rest);
      return false;
    }
  } else if (wrong) {
    M.Connectivity_Ok = false;
  }

  for (int d = 1; d <= 3; ++d) M.Coor_Codes(d, i) = 0.0f;
  M.Biso_Codes(i) = 0.0f;
  M.Occ_Codes(i) = 0.0f;
  if (!vary) return true;
  const std::string codes_message = "Error reading the refinement codes of atoms in the molecule: ";
  if (!source.next(line)) {
    fail(codes_message + trimmed_name(M));
    return false;
  }
  const Numbers c(line);
  if ((c.count != 3 && c.count != 5) || !c.whole) {
    fail(codes_message + trimmed_name(M));
    return false;
  }
  for (int d = 1; d <= 3; ++d) M.Coor_Codes(d, i) = c.real[d - 1];
  if (c.count == 5) {
    M.Biso_Codes(i) = c.real[3];
    M.Occ_Codes(i) = c.real[4];
  }
  return true;
}

void read_block(Block_Source& source, MOLECULE_TYPE& M) {
  Reset_Molecule_Error();
  Init_Molecule(M);

  std::string line;
  for (;;) {
    if (!source.next_raw(line)) {
      fail(source.file_form() ? "Molecule not found in file! " : "Not found Molecule");
      return;
    }
    if (rt::upper(line.substr(0, 4)) == "MOLE") break;
  }
  const bool molex = rt::upper(line.substr(0, 5)) == "MOLEX";
  Block_Source::cut_comment(line);
  const Words w(line);
  if (w.count != 4) {
    fail(source.file_form() ? "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found in file! "
                            : "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found! ");
    return;
  }
  // Every per-atom array is sized by this count before any atom is read: a
  // count beyond what any block may hold is refused here. A block cut short
  // is read as far as it goes and then reported as such.
  int64_t count = 0;
  if (!read_integer(w.word[1], count) || count < 1 || count > Molecule_Max_Block_Atoms) {
    fail("Error reading the number of atoms in a molecule: " + rt::trim(line));
    return;
  }
  Init_Molecule(M, static_cast<int32_t>(count));
  M.Molecule_Name = rt::fit(rt::trim(w.word[2]), Molecule_Name_Length);
  const std::string kind = rt::upper(w.word[3].substr(0, 1));
  if (kind != "C" && kind != "F" && kind != "S" && kind != "Z") {
    fail("Coordinates Type for Molecule Unknown! ");
    return;
  }
  M.Coordinates_Type = kind;

  if (molex && !read_placement(source, M)) return;

  M.Connectivity_Ok = true;
  for (int32_t i = 1; i <= M.N_Atoms; ++i)
    if (!read_atom(source, M, i)) return;
}

}  // namespace

void Read_Molecule(int32_t unit, MOLECULE_TYPE& M) {
  Block_Source source(unit);
  read_block(source, M);
}

void Read_Molecule(Vector_View<const std::string> lines, int32_t& first, int32_t last, MOLECULE_TYPE& M) {
  // The search starts at line first (line 1 at the earliest).
  int32_t position = (first < 1 ? 1 : first) - 1;
  Block_Source source(lines, position, last);
  read_block(source, M);
  first = position;
}

}  // namespace zorl
