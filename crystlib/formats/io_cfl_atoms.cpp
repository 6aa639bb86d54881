// ATOM lines of CFL text (label, species, x y z [Biso Occ moment charge],
// "Moment:" components, "#" comment) and the U_IJ / B_IJ / BETA line that
// may follow one; the range readers into an atom list or a point list.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>

#include "crystlib/formats/zorl_io_formats_cfl.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/text.h"

namespace zorl {
namespace {

// Ten places for the parameter and the moment parts; further numbers are
// not stored.
constexpr int32_t Value_Room = 10;
// The parameter text is read from a working line of this length.
constexpr int Parameter_Line_Length = 180;

std::string label20(const ATOM_TYPE& atom) { return rt::fit(atom.Label, 20); }

// The one-digit integer at 1-based position p of s; a blank or any other
// character reads 0 (ok tells whether it was a digit).
int32_t digit_at(const std::string& s, int p, bool* ok = nullptr) {
  const char c = p >= 1 && static_cast<size_t>(p) <= s.size() ? s[static_cast<size_t>(p - 1)] : ' ';
  const bool digit = std::isdigit(static_cast<unsigned char>(c)) != 0;
  if (ok) *ok = digit;
  return digit ? c - '0' : 0;
}

// The charge written in a species text: K+1, K1+, Fe+3, Fe3+ (or with "-").
int32_t charge_of_species(const std::string& s) {
  int at = rt::index(s, "+");
  int sign = 1;
  if (at == 0) {
    at = rt::index(s, "-");
    sign = -1;
  }
  if (at == 0) return 0;
  switch (at) {
    case 2: return sign * digit_at(s, 3);
    case 3: {
      bool ok = false;
      const int32_t d = digit_at(s, 2, &ok);
      return sign * (ok ? d : digit_at(s, 4));
    }
    case 4: return sign * digit_at(s, 3);
    default: return 0;
  }
}

// Values and deviations of "key text" through the keyword reader.
int32_t read_values(const std::string& key, const std::string& text, std::array<float, Value_Room>& v,
                    std::array<float, Value_Room>& s) {
  const std::string line = rt::fit(key + " " + rt::trim(text), Parameter_Line_Length);
  const std::string lines[1] = {line};
  int32_t n = 0, first = 1;
  Read_Key_Values_Sigma(Text_Lines(lines, 1), first, 1, key, v, s, n);
  return n;
}

// What Read_Atom_Line does, on a working atom; true when the line was read.
bool read_atom(std::string& line, ATOM_TYPE& atom) {
  Reset_IO_Formats_Error();
  Init_Atom(atom);
  if (const int h = rt::index(line, "#"); h > 0) {
    atom.Info = rt::fit(line.substr(static_cast<size_t>(h)), Atom_Info_Length);
    line = line.substr(0, static_cast<size_t>(h - 1));
  }
  std::string moment(40, ' ');
  if (const size_t m = line.find("Moment:"); m != std::string::npos) {
    moment = rt::fit(line.substr(m + 7), 40);
    line = line.substr(0, m);
  }
  // The words are cut into fields of 4 (keyword) and 5 characters.
  std::string keyword(4, ' '), label(5, ' '), s(5, ' ');
  Cut_First_Word(line, nullptr, &keyword);
  if (rt::upper(keyword) != "ATOM") {
    Set_IO_Formats_Error(" Error reading the ATOM keyword");
    return false;
  }
  Cut_First_Word(line, nullptr, &label);
  atom.Label = rt::fit(label, Atom_Label_Length);
  Cut_First_Word(line, nullptr, &s);
  const bool magnetic = rt::len_trim(moment) > 0;
  if (magnetic) {
    const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    if (first != 'M' && first != 'J') {
      Set_IO_Formats_Error(" Error reading the magnetic form factor of ATOM: " + rt::trim(atom.Label));
      return false;
    }
    atom.Chem_Symbol = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(s[1])))) +
                       static_cast<char>(std::tolower(static_cast<unsigned char>(s[2])));
  } else if (std::string_view("0123456789+-").find(s[1]) != std::string_view::npos) {
    atom.Chem_Symbol = rt::fit(std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])))), 2);
  } else {
    atom.Chem_Symbol = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])))) +
                       static_cast<char>(std::tolower(static_cast<unsigned char>(s[1])));
  }
  atom.Form_Symbol = rt::fit(s, 4);
  std::array<float, Value_Room> v{}, sd{};
  const int32_t n = read_values("atm", line, v, sd);
  if (n == 0) {
    Set_IO_Formats_Error("Error reading parameters of atom:" + label20(atom));
    return false;
  }
  if (n < 3) {
    Set_IO_Formats_Error("Error reading Coordinates of atom:" + label20(atom));
    return false;
  }
  for (int32_t k = 1; k <= 3; ++k) {
    atom.X(k) = v[static_cast<size_t>(k - 1)];
    atom.X_Sigma(k) = sd[static_cast<size_t>(k - 1)];
  }
  if (n >= 4) atom.Biso = v[3], atom.Biso_Sigma = sd[3];
  if (n >= 5) atom.Occ = v[4], atom.Occ_Sigma = sd[4];
  if (n >= 6) atom.Moment = v[5];
  if (n >= 7) atom.Charge = v[6];
  if (std::fabs(atom.Charge) < 1.0e-5f) atom.Charge = static_cast<float>(charge_of_species(s));
  if (!magnetic) return true;
  std::array<float, Value_Room> m{}, ms{};
  if (read_values("mom", moment, m, ms) < 3) {
    Set_IO_Formats_Error("Error reading magnetic moment components of atom:" + label20(atom));
    return false;
  }
  for (int32_t k = 1; k <= 3; ++k) {
    atom.Moment_Xyz(k) = m[static_cast<size_t>(k - 1)];
    atom.Moment_Xyz_Sigma(k) = ms[static_cast<size_t>(k - 1)];
  }
  if (atom.Moment < 0.001f)
    atom.Moment = std::max({std::fabs(m[0]), std::fabs(m[1]), std::fabs(m[2])});
  return true;
}

// First four characters of a line after left adjustment, upper-cased.
std::string head4(const std::string& line) { return rt::upper(rt::fit(rt::adjustl(line), 4)); }

// The keyword must begin in column 1 for the range readers.
bool atom_line(const std::string& line) { return rt::upper(rt::fit(line, 4)) == "ATOM"; }

}  // namespace

void Read_Atom_Line(std::string& line, ATOM_TYPE& atom) { read_atom(line, atom); }

void Read_Aniso_Line(std::string& line, ATOM_TYPE& atom, std::string_view convention) {
  Reset_IO_Formats_Error();
  atom.U_Type = rt::fit(convention, Atom_U_Type_Length);
  std::string rest = rt::adjustl(line);
  Cut_First_Word(rest);
  const std::string text = rt::fit("Uval " + rest, static_cast<int>(std::max<size_t>(line.size(), 5)));
  const std::string lines[1] = {text};
  std::array<float, 7> v{}, s{};
  int32_t n = 0, first = 1;
  Read_Key_Values_Sigma(Text_Lines(lines, 1), first, 1, "Uval", v, s, n);
  if (n != 6) {
    Set_IO_Formats_Error("  Error reading the anisotropic thermal parameters of atom:" + label20(atom));
    return;
  }
  for (int32_t k = 1; k <= 6; ++k) {
    atom.U(k) = v[static_cast<size_t>(k - 1)];
    atom.U_Sigma(k) = s[static_cast<size_t>(k - 1)];
  }
  atom.Displacement_Type = "aniso";
}

void Read_Atom_With_Aniso(Text_Lines lines, int32_t first, int32_t last, ATOM_LIST_TYPE& list) {
  const int32_t total = lines.size();
  const int32_t room = list.Atoms.allocated() ? static_cast<int32_t>(list.Atoms.size()) : 0;
  int32_t count = 0;
  last = std::min(last, total);
  int32_t i = std::max(first, 1);
  while (i <= last) {
    if (!atom_line(lines(i))) {
      ++i;
      continue;
    }
    std::string line = rt::adjustl(lines(i));
    ATOM_TYPE atom;
    if (!read_atom(line, atom)) {
      ++i;
      continue;
    }
    ++i;
    bool keep = true;
    if (i <= total) {
      static constexpr std::array<std::pair<const char*, const char*>, 3> kinds{
          {{"U_IJ", "u_ij"}, {"B_IJ", "b_ij"}, {"BETA", "beta"}}};
      const std::string h = head4(lines(i));
      for (const auto& [key, convention] : kinds) {
        if (h != key) continue;
        std::string next = rt::adjustl(lines(i));
        Read_Aniso_Line(next, atom, convention);
        keep = !IO_Formats_Error;
        break;
      }
    }
    if (!keep) continue;
    // A list sized for fewer ATOM lines than the range holds keeps what fits.
    if (count >= room) {
      Set_IO_Formats_Error(" The atom list has no room for the atom: " + rt::trim(atom.Label));
      break;
    }
    list.Atoms(++count) = atom;
  }
  list.Num_Atoms = count;
}

void Read_Atom_Points(Text_Lines lines, int32_t first, int32_t last, POINT_LIST_TYPE& points) {
  const int32_t room = points.Labels.allocated() && points.Coords.allocated()
                           ? static_cast<int32_t>(std::min(points.Labels.size(), points.Coords.size(2)))
                           : 0;
  int32_t count = 0;
  for (int32_t i = std::max(first, 1); i <= std::min(last, lines.size()); ++i) {
    if (!atom_line(lines(i))) continue;
    std::string line = rt::adjustl(lines(i));
    ATOM_TYPE atom;
    if (!read_atom(line, atom)) continue;
    if (count >= room) {
      Set_IO_Formats_Error(" The point list has no room for the atom: " + rt::trim(atom.Label));
      break;
    }
    ++count;
    points.Labels(count) = rt::fit(atom.Label, 20);
    if (points.Tags.allocated() && count <= points.Tags.ubound(1)) points.Tags(count) = 0;
    for (int32_t k = 1; k <= 3; ++k) points.Coords(k, count) = atom.X(k);
  }
  points.Num_Points = count;
}

}  // namespace zorl
