// Structure files of each phase after the run, and the structure-viewer file
// (".zuv") read by the makers' 3-D viewer: header, cell, box, view and
// background lines, atoms with their drawing options, bonds, connectivity and
// polyhedra. The colour table of the drawing options is below.
#include <algorithm>
#include <cmath>
#include <array>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/output/cfl_bond_valence.h"
#include "engine/output/magnetic_cif_p1.h"
#include "engine/output/magnetic_cif_ssg.h"
#include "engine/output/vesta_file.h"
#include "engine/output/output_driver.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "engine/run/run_mode.h"
#include "engine/structure_factors/nuclear_structure_factor.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

PHASE_SETTINGS_Type& PH() { return PHASE_SETTINGS; }

// Colour names of the drawing options and their red, green and blue fractions.
struct Colour {
  const char* name;
  float red, green, blue;
};
constexpr std::array<Colour, 20> Colours = {{
    {"BLACK", 0.00f, 0.00f, 0.00f},    {"WHITE", 1.00f, 1.00f, 1.00f},     {"YELLOW", 1.00f, 1.00f, 0.00f},
    {"RED", 1.00f, 0.00f, 0.00f},      {"GREEN", 0.00f, 1.00f, 0.00f},     {"BLUE", 0.00f, 0.00f, 1.00f},
    {"GREY", 0.50f, 0.50f, 0.50f},     {"VIOLET", 0.90f, 0.50f, 0.90f},    {"CYAN", 0.00f, 1.00f, 1.00f},
    {"BROWN", 0.54f, 0.27f, 0.07f},    {"DARKGREEN", 0.00f, 0.39f, 0.00f}, {"SEAGREEN", 0.18f, 0.54f, 0.34f},
    {"ORANGE", 1.00f, 0.64f, 0.00f},   {"SALMON", 0.97f, 0.50f, 0.44f},    {"PINK", 1.00f, 0.75f, 0.79f},
    {"DEEPPINK", 1.00f, 0.08f, 0.57f}, {"MAGENTA", 1.00f, 0.00f, 1.00f},   {"PURPLE", 0.63f, 0.12f, 0.94f},
    {"GOLD", 1.00f, 0.84f, 0.00f},     {"SKYBLUE", 0.00f, 1.00f, 1.00f},
}};

constexpr size_t Work_Length = 132;
const char* const Banner = "!   FILE for Brovenix Studio: generated automatically by Brovenix ";
const char* const Default_Box = "BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15 ";

// Position (1-based, 0 when absent) of a text in another.
size_t find(const std::string& text, const char* what) { return static_cast<size_t>(rt::index(text, what)); }

// Text positions i..j (1-based, inclusive); empty when j < i.
std::string segment(const std::string& text, size_t i, size_t j) {
  if (j < i || i > text.size()) return {};
  return text.substr(i - 1, std::min(j, text.size()) - i + 1);
}

// The generator lines of a phase whose stored symmetry lines are generators
// (Isy -1): each line without its keyword and blanks, the inversion, and the
// centring translations of the lattice letter.
void write_generators(int32_t n, int32_t u) {
  for (int32_t k = 1; k <= std::min(PH().N_SYM_LINES(n), 7680); ++k) {
    const std::string line = rt::adjustl(PH().SYM_LINES(k, n));
    if (find(line, "MSYM") > 0) continue;
    const size_t blank = line.find(' ');
    std::string rest = blank == std::string::npos ? std::string() : line.substr(blank);
    rest.erase(std::remove(rest.begin(), rest.end(), ' '), rest.end());
    rt::write_line(u, "GENR " + rest);
  }
  if (PH().Cen(n) == 2) rt::write_line(u, "GENR -x,-y,-z");
  switch (rt::fit(PH().SPG_SYMBOL(n), 1)[0]) {
    case 'A': rt::write_line(u, "GENR x,y+1/2,z+1/2"); break;
    case 'B': rt::write_line(u, "GENR x+1/2,y,z+1/2"); break;
    case 'C': rt::write_line(u, "GENR x+1/2,y+1/2,z"); break;
    case 'F':
      rt::write_line(u, "GENR x+1/2,y+1/2,z");
      rt::write_line(u, "GENR x+1/2,y,z+1/2");
      break;
    case 'I': rt::write_line(u, "GENR x+1/2,y+1/2,z+1/2"); break;
    case 'R':
      rt::write_line(u, "GENR x+2/3,y+1/3,z+1/3");
      rt::write_line(u, "GENR x+1/3 ,y+2/3,z+2/3");
      break;
    default: break;
  }
}

// The symmetry heading of mode 0 and -1 (a space-group line) or of mode -10
// (generators, the Shubnikov group's operators or the space-group line).
void write_symmetry(int32_t n, int32_t u, int32_t mode) {
  const std::string symbol = rt::fit(PH().SPG_SYMBOL(n), 20);
  if (mode == -1 && PH().Cen(n) != 2) {
    rt::write(u, "(A,A)", "SPACEG ", symbol.substr(0, 1) + " 1");
  } else if (mode == -10 && PH().Isy(n) == -1) {
    write_generators(n, u);
  } else if (mode == -10 && PH().Isy(n) == 2) {
    const auto& group = PH().PHASE_SPG(n);
    rt::write_line(u, "!Symmetry Operators of the Shubnikov Group: " +
                          rt::trim(rt::fit(PH().PHASE_MAG_GROUP(n).BNS_Symbol, 34)));
    for (int32_t k = 1; k <= group.Multiplicity && group.Op_Texts.allocated() && k <= group.Op_Texts.ubound(); ++k)
      rt::write_line(u, "SYMM  " + rt::trim(rt::fit(group.Op_Texts(k), 50)));
  } else {
    rt::write(u, "(A,A)", "SPACEG ", symbol);
  }
}

// Header, cell, box, view and background lines of a crystal structure.
void write_header(int32_t n, int32_t u, int32_t mode) {
  const std::string name = rt::fit(PH().PHASE_NAME(n), 164);
  const std::string name132 = rt::fit(name, Work_Length);
  const std::string upper = rt::upper(name132);
  std::string view, background;
  for (const char* keyword : {"ROTAX", "VIEW", "SVIEW", "ROTXYZ"})
    if (const size_t p = find(upper, keyword); p > 0) view = rt::fit(name.substr(p - 1), Work_Length);
  if (!rt::trim(view).empty()) {
    if (const size_t q = find(view, "BKG"); q > 0) {
      background = view.substr(q + 2);
      view = view.substr(0, q - 1);
    }
  } else if (const size_t q = find(upper, "BKG"); q > 0) {
    background = upper.substr(q + 2);
  }
  rt::write_line(u, Banner);
  if (mode == -10)
    rt::write_line(u, "!Title: " + rt::trim(name));
  else
    rt::write(u, "(A,A)", "!Title: ", name);
  write_symmetry(n, u, mode);
  Write_Cell_And_Box(n, u);
  if (!rt::trim(view).empty()) rt::write_line(u, rt::trim(view));
  if (!rt::trim(background).empty()) {
    size_t position = 0;
    if (const int32_t k = Find_Colour(rt::fit(background, Work_Length), position); k > 0) background = Colour_Fields(k);
    rt::write_line(u, "BKG " + rt::trim(background));
  }
}

// Atom lines, then the bond, connectivity and polyhedron lines; magnetic
// atoms (type 1 or 3) take their symbol from the magnetic form-factor name
// when asked, and colours are tried from number highest down.
void write_atoms(int32_t n, int32_t offset, int32_t u, bool magnetic_symbols, bool moved, int32_t highest = 20) {
  const auto& A = ATOM_ARRAYS;
  const int32_t nat = PH().Nat(n);
  if (moved) Prepare_Mode_Positions(n, nat, offset);
  auto coordinate = [&](int32_t i, int32_t c) { return moved ? MODE_POSITION_TABLES.POSITION(c, i) : A.ATOM_PAR(i, c); };
  for (int32_t i = offset + 1; i <= offset + nat; ++i) {
    const std::string info = rt::fit(A.ATOM_INFO_TEXT(i), 80);
    const std::string upper = rt::upper(info);
    const size_t h = find(upper, "#");
    size_t e = 81;
    for (const char* keyword : {"POLY", "CONN", "BOND"})
      if (const size_t q = find(upper, keyword); q > 0) e = q;
    const std::string options = Drawing_Options(segment(info, h + 1, e - 1), highest);
    const bool magnetic = magnetic_symbols && (A.N_type(i) == 1 || A.N_type(i) == 3);
    rt::write(u, "(A,A,2X,A,2X,3F10.5,A,A)", "ATOM ", rt::fit(A.ATOM_LABEL(i), 6), Chemical_Symbol(A.Typ(i), magnetic),
              coordinate(i, 1), coordinate(i, 2), coordinate(i, 3), "  ", rt::trim(options));
  }
  for (int32_t i = offset + 1; i <= offset + nat; ++i) {
    const std::string info = rt::fit(A.ATOM_INFO_TEXT(i), 80);
    if (rt::trim(info).empty()) continue;
    const std::string upper = rt::upper(info);
    for (const char* keyword : {"BOND", "CONN", "POLY"})
      if (const size_t q = find(upper, keyword); q > 0) rt::write_line(u, info.substr(q - 1));
  }
}

}  // namespace

void Write_Atom_Lines(int32_t n, int32_t offset, int32_t u, int32_t highest) {
  write_atoms(n, offset, u, true, false, highest);
}

// Cell line and box line from the text after "#" of the cell line.
void Write_Cell_And_Box(int32_t n, int32_t u, bool trim_box) {
  const std::string info = rt::fit(PH().CELL_INFO_TEXT(n), 80);
  const std::string info_upper = rt::upper(info);
  const size_t b = find(info_upper, "BOX"), m = find(info_upper, "MULTCELL"), h = find(info_upper, "#");
  std::string display = " DISPLAY MULTIPLE", box = Default_Box;
  if (b > 0) {
    display = segment(info, h + 1, b - 1);
    box = m > 0 ? segment(info, b, m - 1) : segment(info, b, 80);
  } else if (h > 0) {
    display = m > 0 ? segment(info, h + 1, m - 1) : segment(info, h + 1, 80);
  }
  std::array<float, 6> cell{};
  for (int32_t c = 1; c <= 6; ++c) cell[static_cast<size_t>(c - 1)] = PHASE_PATTERN_PARAMETERS.CELL_PAR(n, c, 1);
  rt::write(u, "(A,3F12.6,3F9.4,2X,A)", "CELL ", cell, display);
  rt::write_line(u, trim_box && b > 0 ? rt::trim(box) : box);
}

std::string Chemical_Symbol(const std::string& species, bool magnetic) {
  const std::string field = rt::fit(species, 4);
  std::string s = magnetic ? field.substr(1, 2) : field.substr(0, 2);
  s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  s[1] = std::isdigit(static_cast<unsigned char>(s[1])) ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(s[1])));
  return s + "  ";
}

std::string Drawing_Options(const std::string& text, int32_t highest) {
  std::string options = rt::fit(text, Work_Length);
  if (find(rt::upper(options), "COLOR") > 0) {
    size_t position = 0;
    if (const int32_t k = Find_Colour(rt::upper(options), position, highest); k > 0)
      options = options.substr(0, position - 1) + Colour_Fields(k);
  }
  return options;
}

bool Magnetic_Group_Phase(int32_t n) {
  const int32_t jbt = std::abs(PH().Jbt(n)), jvi = std::abs(PH().Jvi(n));
  return (jbt == 10 && PH().Isy(n) == 2) || (jbt == 2 && jvi == 10) || PH().Jbt(n) == -6 || PH().SUPERSPACE_PHASE(n);
}

namespace {

// A name found where it ends a longer name of the table (BLUE in SKYBLUE,
// GREEN in DARKGREEN) is that longer colour, not this one; with the whole
// table tried the longer name is always met first, but a search that leaves
// SKYBLUE out must not read it as BLUE.
bool Tail_Of_Longer_Name(const std::string& text, size_t p, const std::string& name) {
  for (const Colour& c : Colours) {
    const std::string longer = c.name;
    if (longer.size() <= name.size() || longer.compare(longer.size() - name.size(), name.size(), name) != 0) continue;
    const size_t head = longer.size() - name.size();
    if (p >= head && text.compare(p - head, longer.size(), longer) == 0) return true;
  }
  return false;
}

}  // namespace

int32_t Find_Colour(const std::string& text, size_t& position, int32_t highest) {
  for (int32_t k = std::min(highest, 20); k >= 1; --k) {
    const std::string word = Colours[static_cast<size_t>(k - 1)].name, name = rt::fit(word, 9);
    for (size_t p = text.find(name); p != std::string::npos; p = text.find(name, p + 1))
      if (!Tail_Of_Longer_Name(text, p, word)) {
        position = p + 1;
        return k;
      }
  }
  position = 0;
  return 0;
}

std::string Colour_Fields(int32_t k) {
  const Colour& c = Colours[static_cast<size_t>(k - 1)];
  return rt::write_string("(4F5.2)", c.red, c.green, c.blue, 1.0f);
}

void WRITE_ZUV(int32_t phase, int32_t atom_offset, int32_t unit, int32_t mode) {
  auto magnetic_block = [&] {
    if (Zuv_Stand_Ins.magnetic_block)
      Zuv_Stand_Ins.magnetic_block(phase, atom_offset, unit, mode);
    else
      WRITE_ZUV_MAGNETIC_BLOCK(phase, atom_offset, unit, mode);
  };
  if (mode >= 1) {
    magnetic_block();
    return;
  }
  write_header(phase, unit, mode);
  // The crystal structure of a magnetic symmetry-mode phase: the parent
  // positions moved by the displacive modes' current amplitudes.
  if (mode != -1) write_atoms(phase, atom_offset, unit, mode == -10, mode == -10 && PH().Jbt(phase) == -6);
  if (mode != 0) magnetic_block();
}

std::string Magnetic_Cif_Base(int32_t n) {
  if (Run_Mode.SEQ_MODE == 0) return rt::trim(JOB_NAMES.CODFIL) + std::to_string(n);
  const std::string data = rt::trim(JOB_NAMES.DATA_FILE(1));
  const size_t folder = data.find_last_of("/\\");
  return (folder == std::string::npos ? data : data.substr(folder + 1)) + "_" + std::to_string(n);
}

namespace {

// The "MULTCELL" numbers of a phase's cell remark, absent without the
// keyword; numbers that cannot be read give 1, 1, 1, or nothing when strict.
std::optional<std::array<int32_t, 3>> Multcell_Of(int32_t n, bool strict = false) {
  const std::string text = rt::fit(PH().CELL_INFO_TEXT(n), 80);
  const size_t at = find(rt::upper(text), "MULTCELL");
  if (at == 0) return std::nullopt;
  std::array<int32_t, 3> m{1, 1, 1};
  if (rt::read_list_ios(text.substr(at + 7), m[0], m[1], m[2]) != 0 || m[0] < 1 || m[1] < 1 || m[2] < 1) {
    if (strict) return std::nullopt;
    m = {1, 1, 1};
  }
  return m;
}

// The first earlier phase whose name holds "magph" followed by n (one digit
// and a blank, or two digits), 0 when none.
int32_t Magnetic_Host_Of(int32_t n) {
  const std::string marker = n < 10 ? "magph" + std::to_string(n) + " " : "magph" + std::to_string(n);
  for (int32_t m = 1; m < n; ++m)
    if (find(rt::fit(PH().PHASE_NAME(m), 164) + " ", marker.c_str()) > 0) return m;
  return 0;
}

// The VESTA file and the magnetic CIF of a phase with a magnetic space group.
// The older build writes neither.
void Write_Magnetic_Group_Cif(int32_t n, int32_t offset) {
  if (Run_Mode.BROVENIX32) return;
  if (PH().Jbt(n) == -10) EXPUT_MOD.Spherical_Moment_Seen = true;
  // The arrows are scaled by the largest moment: the modulus alone for
  // moments given in spherical form. A symmetry-mode phase has its moments
  // from the magnetic modes in its moment table (one row per magnetic atom),
  // not in the atoms' moment slots.
  float largest = 0.0f;
  const bool modes = PH().Jbt(n) == -6;
  int32_t magnetic = 0;
  for (int32_t k = offset + 1; k <= offset + PH().Nat(n); ++k) {
    if (ATOM_ARRAYS.N_t(k) != 1 && ATOM_ARRAYS.N_t(k) != 3) continue;
    ++magnetic;
    if (modes) {
      if (magnetic <= 48)  // the rows of the table
        for (int32_t c = 1; c <= 3; ++c) largest = std::max(largest, std::fabs(PH().Mom_Cryst(c, magnetic, n)));
      continue;
    }
    // slot 12 holding 2 marks a moment given in spherical form (modulus, phi, theta)
    if (std::fabs(ATOM_ARRAYS.ATOM_PAR(k, 12) - 2.0f) < 1.0e-4f) EXPUT_MOD.Spherical_Moment_Seen = true;
    const int32_t components = EXPUT_MOD.Spherical_Moment_Seen ? 1 : 3;
    for (int32_t c = 1; c <= components; ++c) largest = std::max(largest, std::fabs(ATOM_ARRAYS.ATOM_PAR(k, 5 + c)));
  }
  const float scale = largest < 1.0e-5f ? 1.0f : 1.5f / largest;
  const std::string base = Magnetic_Cif_Base(n);
  if (RUN_ARRAYS.NPATT == 1)
    WRITE_VESTA(Vesta_Request{.phase_mark = true, .phase = n, .structure = base + ".mcif", .vector_scale = scale});
  else
    WRITE_VESTA(Vesta_Request{.phase_mark = true, .phase = n, .vector_scale = scale});
  EXPUT_MOD.MCIF_Written = true;
  WRITE_MCIF(base + ".mcif", n, 1);
}

}  // namespace

void Write_Structure_Files(int32_t p) {
  // every refined pattern rewrites the same files; the last one wins
  const int32_t nph = RUN_ARRAYS.Nph;
  const std::string code = rt::trim(JOB_NAMES.CODFIL);
  for (int32_t n = 1, offset = 0; n <= nph; offset += PH().Nat(n), ++n) {
    const int32_t jbt = std::abs(PH().Jbt(n));
    if (PH().SUPERSPACE_PHASE(n)) {
      // A superspace phase gets its superspace magnetic CIF and the magnetic
      // cell in P1 (with the MULTCELL numbers only when they read).
      if (jbt != 2 && jbt != 3) {
        if (!Run_Mode.BROVENIX32) WRITE_MCIF_SSG(code + "_ssg" + std::to_string(n) + ".mcif", n, p);
        WRITE_MCIF_P1(n, offset, Multcell_Of(n, true));
      }
      if (PH().Jdi(n) == 3 || PH().Jdi(n) == 4) WRITE_CFL_AND_BVS(n);
      continue;
    }
    if (Magnetic_Group_Phase(n)) {
      Write_Magnetic_Group_Cif(n, offset);
    } else if ((jbt == 1 || jbt == 5 || jbt == 10) && PH().Nvk(n) <= 2) {
      WRITE_MCIF_P1(n, offset, Multcell_Of(n));
    }
    // The drawing-program file stands in place of the viewer file.
    if (PH().Jvi(n) == 1 || PH().Jvi(n) == 2) {
      WRITE_SCH_FILE(n);
    } else if (jbt != 2 && jbt != 3) {
      const bool magnetic = jbt == 1 || jbt == 5;
      // A magnetic phase drawn on the structure of an earlier phase whose
      // name holds "magph" and its number is appended to that file.
      const int32_t host = magnetic ? Magnetic_Host_Of(n) : 0;
      if (host > 0) {
        WRITE_ZUV(n, offset, Structure_File_Unit_Base + host, host);
      } else {
        const int32_t u = Structure_File_Unit_Base + n;
        const int32_t mode = magnetic ? -1 : (jbt == 10 || PH().Jbt(n) == -6) ? -10 : 0;
        // Written whole: the viewer never sees a half-written file.
        rt::open(u, rt::Open{.file = code + std::to_string(n) + ".zuv", .status = rt::Status::Replace,
                             .action = rt::Action::Write, .whole = true});
        WRITE_ZUV(n, offset, u, mode);
      }
    }
    if (PH().Jdi(n) == 3 || PH().Jdi(n) == 4) WRITE_CFL_AND_BVS(n);
  }
  for (int32_t n = 1; n <= nph; ++n) rt::close(Structure_File_Unit_Base + n);
}

}  // namespace brovenix
