// SYMM_CODE_CONSTRAINTS: the code words of every phase made to follow the
// user's VARY, FIX, FIX_, SAME keywords and the symmetry of cells and sites,
// the opposite propagation vectors of phases with a negative Nvk, and the
// d-spacing limits DLIM and MDLI. Works on code words as read, before decoding.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "crystlib/math/zorl_math_general.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "engine/input/brovenix_codes.h"
#include "engine/input/brovenix_init.h"
#include "engine/input/moment_constraint_services.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

constexpr int Max_Labels = 48;
constexpr size_t Npos = std::string::npos;

// The label prefixes of VARY and FIX command lines, in list order.
constexpr std::string_view Label_Prefixes[] = {"xyz_", "x_", "y_", " z_", "b_"};
// The enumerators index Label_Prefixes and the label lists of Phase_Keywords, so both must stay in
// the same order; N_Label_Lists is the number of lists. The leading blank of " z_" keeps that
// prefix from matching inside "xyz_".
enum Label_List { L_xyz, L_x, L_y, L_z, L_b, N_Label_Lists };

// Work data of one phase.
struct Phase_Keywords {
  // The flags and multipliers come from the phase name line first and from the command lines after
  // it; a multiplier counts where its vary flag is set.
  bool vary_xyz = false, vary_mom = false, vary_mcos = false, vary_b = false, vary_cell = false;
  float mult_xyz = 0.0f, mult_mom = 0.0f, mult_mcos = 0.0f, mult_b = 0.0f;
  bool fix_xyz = false, fix_mom = false, fix_mcos = false, fix_b = false, fix_cell = false;
  std::vector<std::string> vary_labels[N_Label_Lists];
  std::vector<std::string> fix_labels[N_Label_Lists];
  std::vector<std::string> species;  // FIX_ (4 characters each)
  std::vector<std::string> same;     // SAME words (12 characters each)
  // same_numbers[k] belongs to the pair same[2k], same[2k + 1]: a species and a value.
  std::vector<int32_t> same_numbers; // one per pair
};

// A reference to the run-wide counter, so a number taken by one helper is at once seen by the
// others and cannot be handed out twice.
int32_t& highest() { return BROVENIX_CODES.HIGHEST_CODE_NUMBER; }
// Takes the next parameter number and gives it multiplier 1: with h = 7 the result is 81,
// parameter 8, and h becomes 8.
float new_code(int32_t& h) { return 10.0f * static_cast<float>(++h) + 1.0f; }
// True for a code word of zero, one that no parameter refines yet. The VARY keywords fill such
// slots alone, so codes the user wrote stay as they are.
bool is_free(float c) { return std::fabs(c) < 0.001f; }

// First integer and real read in free format from text; false when they do not read.
bool read_int_real(std::string_view text, int32_t& n, float& x) {
  return rt::read_list_ios(text, n, x) == 0;
}

// A multiplier read in free format from text; 1.0 when none can be read.
float read_multiplier(std::string_view text) {
  float m = 0.0f;
  if (rt::read_list_ios(text, m) != 0 || !std::isfinite(m)) return 1.0f;
  return m;
}

// A start beyond the end gives an empty string, where substr would throw; keywords near the end of
// a line lead to such starts.
std::string from(const std::string& s, size_t pos) { return pos < s.size() ? s.substr(pos) : std::string(); }

// DLIM or MDLI occurrences of a line: the first at first (0-based), each
// further one searched from the fifth column after the previous one's first
// letter. Pattern numbers outside 1..80 are refused: the limit table has 80
// patterns.
void read_limits(const std::string& line, size_t first, std::string_view key, int32_t p, bool magnetic) {
  // A first of Npos skips the loop, so callers can pass the result of find directly. The continue
  // statements below still advance to the next occurrence, so one refused limit does not hide
  // those after it.
  for (size_t at = first; at != Npos; at = line.find(key, at + 4)) {
    int32_t n = 0;
    float d = 0.0f;
    const std::string_view what = magnetic ? "mag_dlim" : "dlim";
    // The text starts five columns after the first letter of the key: "DLIM 2 1.5" is read from "2
    // 1.5" and sets the limit of pattern 2 to 1.5.
    if (!read_int_real(from(line, at + 5), n, d)) {
      WRITE_MESSAGE(magnetic ? " => W A R N I N G: Mag_Dlim not applied!" : " => W A R N I N G: Dlim not applied!");
      continue;
    }
    WRITE_MESSAGE(rt::write_string("(A,I3,F8.3)", " Values of n_pat and " + std::string(what) + ": ", n, d));
    if (n < 1 || n > Max_Patterns) {
      WRITE_MESSAGE(magnetic ? " => W A R N I N G: Mag_Dlim not applied! (pattern number outside 1 to 80)"
                             : " => W A R N I N G: Dlim not applied! (pattern number outside 1 to 80)");
      continue;
    }
    (magnetic ? PHASE_SETTINGS.dmin_mag : PHASE_SETTINGS.dlim)(p, n) = d;
  }
}

// The label after a prefix: 6 characters cut before their first blank; all
// blanks when the 6 hold no blank or begin with one.
std::string label_after(const std::string& line, size_t pos) {
  std::string six = rt::fit(from(line, pos), 6);
  const size_t blank = six.find(' ');
  if (blank == Npos || blank == 0) return std::string(6, ' ');
  return rt::fit(six.substr(0, blank), 6);
}

// Every occurrence of each label prefix adds a label to its list; a list
// holds 48 labels, a further one is refused with a message.
void collect_labels(const std::string& line, std::vector<std::string> (&lists)[N_Label_Lists]) {
  for (int k = 0; k < N_Label_Lists; ++k) {
    const std::string_view prefix = Label_Prefixes[k];
    // Stepping on by one column finds several prefixes on one line: "x_Fe1 x_O2" adds Fe1 and O2
    // to the same list.
    for (size_t at = line.find(prefix); at != Npos; at = line.find(prefix, at + 1)) {
      const std::string label = label_after(line, at + prefix.size());
      if (static_cast<int>(lists[k].size()) >= Max_Labels) {
        WRITE_MESSAGE(" => W A R N I N G: more than 48 labels after " + std::string(rt::trim(prefix)) +
                      " in the phase's commands; not applied: " + rt::trim(label));
        continue;
      }
      lists[k].push_back(label);
    }
  }
}

bool in_list(const std::vector<std::string>& list, const std::string& label) {
  return std::find(list.begin(), list.end(), label) != list.end();
}

// The VARY keywords of a region [begin, end) of the phase name line; the
// multipliers are read from the second character after the keyword to the
// end of the line.
void phase_line_vary(const std::string& line, size_t begin, size_t end, Phase_Keywords& w) {
  // Keywords are looked for inside the region, but the multiplier is read from the full line, so
  // begin is added to turn a region column into a line column. In "VARY xyz 0.5" with begin 0, xyz
  // stands at 5 and the read starts at 9, on "0.5".
  const std::string region = line.substr(begin, end - begin);
  auto keyword = [&](std::string_view key, bool& flag, float& mult) {
    const size_t at = region.find(key);
    if (at == Npos) return;
    flag = true;
    mult = read_multiplier(from(line, begin + at + key.size() + 1));
  };
  keyword("xyz", w.vary_xyz, w.mult_xyz);
  keyword("mxmymz", w.vary_mom, w.mult_mom);
  keyword("McosMsin", w.vary_mcos, w.mult_mcos);
  keyword("b", w.vary_b, w.mult_b);
  if (region.find("cell") != Npos) w.vary_cell = true;
}

// The region runs to the end of the line, so a keyword anywhere after FIX counts as fixed.
void phase_line_fix(const std::string& line, size_t begin, Phase_Keywords& w) {
  const std::string region = from(line, begin);
  w.fix_xyz = w.fix_xyz || region.find("xyz") != Npos;
  w.fix_mom = w.fix_mom || region.find("mxmymz") != Npos;
  w.fix_mcos = w.fix_mcos || region.find("McosMsin") != Npos;
  w.fix_b = w.fix_b || region.find('b') != Npos;
  w.fix_cell = w.fix_cell || region.find("cell") != Npos;
}

// A VARY command line: a keyword counts when the character after its first
// occurrence is not "_".
void command_vary(const std::string& line, Phase_Keywords& w) {
  // The underscore test separates a keyword for the whole phase from a label: "xyz 0.5" varies the
  // coordinates of the phase's atoms, while "xyz_Fe1" is left to collect_labels. A keyword found
  // here replaces the multiplier the phase name line gave.
  auto keyword = [&](std::string_view key, size_t skip, bool& flag, float& mult) {
    const size_t at = line.find(key);
    if (at == Npos || (at + key.size() < line.size() && line[at + key.size()] == '_')) return;
    flag = true;
    mult = read_multiplier(from(line, at + key.size() + skip));
  };
  keyword("xyz", 1, w.vary_xyz, w.mult_xyz);
  keyword("mxmymz", 0, w.vary_mom, w.mult_mom);
  keyword("McosMsin", 0, w.vary_mcos, w.mult_mcos);
  keyword("b", 1, w.vary_b, w.mult_b);
  if (line.find("cell") != Npos) w.vary_cell = true;
  collect_labels(line, w.vary_labels);
}

// Moments and their waves have no keyword here; fix_mom and fix_mcos are set from the phase name
// line in phase_line_fix.
void command_fix(const std::string& line, Phase_Keywords& w) {
  auto keyword = [&](std::string_view key, bool& flag) {
    const size_t at = line.find(key);
    if (at != Npos && !(at + key.size() < line.size() && line[at + key.size()] == '_')) flag = true;
  };
  keyword("xyz", w.fix_xyz);
  keyword("b", w.fix_b);
  if (line.find("cell") != Npos) w.fix_cell = true;
  collect_labels(line, w.fix_labels);
}

std::vector<std::string> split_words(const std::string& text, int capacity, int width) {
  // The words are allocated with their full width before the split, and the count is held to the
  // capacity, so the resize can shorten the list but not lengthen it.
  std::vector<std::string> words(static_cast<size_t>(capacity), std::string(static_cast<size_t>(width), ' '));
  int32_t count = 0;
  zorl::Split_Words(text, words, count);
  words.resize(static_cast<size_t>(std::clamp(count, 0, capacity)));
  return words;
}

// The cell codes of the phase in every pattern.
void cell_constraints(int32_t p, const Phase_Keywords& w) {
  // The codes are kept per pattern, so a bare code of the same phase receives a new number in each
  // pattern and the cells refine independently.
  const int32_t npatt = std::clamp(RUN_ARRAYS.NPATT, 0, Max_Patterns);
  int32_t& h = highest();
  for (int32_t n = 1; n <= npatt; ++n) {
    // Cell parameter k = 1..6 (a, b, c, alpha, beta, gamma) lives in slot 5 + k, that is slots 6
    // to 11.
    auto code = [&](int k) -> float& { return PHASE_PATTERN_PARAMETERS.PHASE_CODE(p, 5 + k, n); };
    constexpr int a = 1, alpha = 4;
    if (w.vary_cell)
      for (int k = 1; k <= 6; ++k)
        if (is_free(code(k))) code(k) = 1.0f;
    // FIX is applied after VARY and so wins when both name the cell.
    if (w.fix_cell)
      for (int k = 1; k <= 6; ++k) code(k) = 0.0f;
    // A bare code is a multiplier without a parameter number, such as 1.0. It has to be numbered
    // before the ties below copy it, or the tied parameters would share no number.
    auto number_if_bare = [&](int k) {
      if (Code_Word_Number(code(k)) == 0 && std::fabs(code(k)) >= 0.01f) code(k) = new_code(h);
    };
    number_if_bare(a);
    const Cell_Ties t = Laue_Cell_Ties(PHASE_SETTINGS.Laue(p), PHASE_SETTINGS.PHASE_SPG(p).Setting_Choice);
    // Rhombohedral axes: the angles share alpha's number.
    if (PHASE_SETTINGS.Laue(p) == 6 || PHASE_SETTINGS.Laue(p) == 7) number_if_bare(alpha);
    // A tied parameter takes the whole code word of its source: if b is tied to a and a holds 81,
    // b becomes 81 too. A right angle is cleared whatever the user or VARY asked for.
    for (int k = 1; k <= 6; ++k) {
      if (t.right_angle[static_cast<size_t>(k)]) code(k) = 0.0f;
      else if (const int32_t f = t.from[static_cast<size_t>(k)]; f != 0) code(k) = code(f);
    }
  }
}

// The N_t values whose displacement is refined as six betas in slots 13 to 18, in place of the
// Biso in slot 4.
bool anisotropic(int32_t nt) { return nt == 2 || nt == 3 || nt == 5; }
// The N_t values for which the moment slots 6 to 8 and the wave slots from 21 on are treated.
bool magnetic(int32_t nt) { return nt == 1 || nt == 3; }

// The order decides which request wins: VARY fills empty codes, FIX_ clears a species, SAME sets
// its common Biso, the FIX keywords clear codes, and the symmetry constraints come last because
// they tie whatever codes are left.
void atom_constraints(int32_t p, int32_t first, int32_t i, const Phase_Keywords& w, int32_t debug_unit) {
  ATOM_ARRAYS_Type& A = ATOM_ARRAYS;
  PHASE_SETTINGS_Type& P = PHASE_SETTINGS;
  int32_t& h = highest();
  auto code = [&](int s) -> float& { return A.ATOM_CODE(i, s); };
  // Betas from Biso for atoms given as -2, -3 or -5.
  if (A.N_t(i) == -2 || A.N_t(i) == -3 || A.N_t(i) == -5) {
    rt::FArray<float, 6> betas{}, codes{};
    BISO_TO_BETAS(p, A.ATOM_PAR(i, 4), code(4), betas, codes);
    for (int k = 1; k <= 6; ++k) {
      A.ATOM_PAR(i, 12 + k) = betas(k);
      code(12 + k) = codes(k);
    }
    // The displacement has moved into the betas, so Biso and its code are cleared, and the sign
    // change of N_t makes the tests below see an ordinary anisotropic atom.
    A.ATOM_PAR(i, 4) = 0.0f;
    code(4) = 0.0f;
    A.N_t(i) = -A.N_t(i);
  }
  const int32_t nt = A.N_t(i);
  const std::string& label = A.ATOM_LABEL(i);
  auto vary_b = [&] {
    // Six separate numbers are given out first; get_atombet_ctr merges them later. With h = 30 the
    // codes are 311 to 361, and a site under the rule "aac000" ends with 311, 311, 331, 0, 0, 0.
    // The numbers dropped are not reused.
    if (anisotropic(nt)) {
      for (int s = 13; s <= 18; ++s)
        if (is_free(code(s))) code(s) = new_code(h);
    } else if (is_free(code(4))) {
      code(4) = new_code(h);
    }
  };
  if (w.vary_b) vary_b();
  if (in_list(w.vary_labels[L_b], label)) vary_b();
  // A mixed site: the first earlier atom of the phase on the same position
  // with the same kind gives its position and displacement codes.
  for (int32_t j = i - 1; j >= first; --j) {
    const float xi[3] = {A.ATOM_PAR(i, 1), A.ATOM_PAR(i, 2), A.ATOM_PAR(i, 3)};
    const float xj[3] = {A.ATOM_PAR(j, 1), A.ATOM_PAR(j, 2), A.ATOM_PAR(j, 3)};
    if (!zorl::Equal_Real_Vectors(xi, xj, 3) || A.N_t(j) != nt) continue;
    for (int s = 1; s <= 3; ++s) {
      // The coordinates match within a tolerance; copying them makes the shared position
      // identical, not just close.
      A.ATOM_PAR(i, s) = A.ATOM_PAR(j, s);
      code(s) = A.ATOM_CODE(j, s);
    }
    if (nt == 0) code(4) = A.ATOM_CODE(j, 4);
    else
      for (int s = 13; s <= 18; ++s) code(s) = A.ATOM_CODE(j, s);
    // The copied codes are final: returning here keeps the keywords and constraints below from
    // giving this atom numbers of its own, which would separate the shared site.
    return;
  }
  const zorl::RealVec3 x{A.ATOM_PAR(i, 1), A.ATOM_PAR(i, 2), A.ATOM_PAR(i, 3)};
  const std::vector<float> rv = zorl::Reduce_Into_Cell(std::vector<float>{x(1), x(2), x(3)});
  const zorl::RealVec3 r{rv[0], rv[1], rv[2]};
  Site_Stabilizer_List stab;
  const bool superspace = P.SUPERSPACE_PHASE(p);
  if (superspace) SSG_OPER_REAL(r, p, stab);
  else zorl::Site_Stabilizer(r, P.PHASE_SPG(p), stab.count, stab.ops, stab.shifts);
  // The count is cut to the shorter of the two lists, because the constraint routines index both
  // up to it.
  stab.count = std::min<int32_t>(stab.count, static_cast<int32_t>(std::min(stab.ops.size(), stab.shifts.size())));
  // Works on empty codes alone, so the label keywords, which come first with multiplier 1, take
  // precedence over the multiplier of the phase-wide keyword.
  auto set_free = [&](int s, float m) {
    if (is_free(code(s))) code(s) = m;
  };
  if (in_list(w.vary_labels[L_xyz], label))
    for (int s = 1; s <= 3; ++s) set_free(s, 1.0f);
  if (in_list(w.vary_labels[L_x], label)) set_free(1, 1.0f);
  if (in_list(w.vary_labels[L_y], label)) set_free(2, 1.0f);
  if (in_list(w.vary_labels[L_z], label)) set_free(3, 1.0f);
  if (w.vary_xyz)
    for (int s = 1; s <= 3; ++s) set_free(s, w.mult_xyz);
  // A harmonic takes six slots from 21 on; the limit of 4 keeps the last one at 20 + 24 = 44.
  const int32_t harmonics = std::clamp(P.N_Harmonics(p), 0, 4);
  if (w.vary_mom && magnetic(nt))
    for (int s = 6; s <= 8; ++s) set_free(s, w.mult_mom);
  if (w.vary_mcos && magnetic(nt))
    for (int s = 21; s <= 20 + 6 * harmonics; ++s) set_free(s, w.mult_mcos);
  const std::string species = rt::fit(A.Typ(i), 4);
  if (std::find(w.species.begin(), w.species.end(), species) != w.species.end())
    for (int s = 1; s <= Max_Atom_Slots; ++s) code(s) = 0.0f;
  // Goes through whole pairs, so a last species without a value is ignored.
  for (size_t k = 1; 2 * k <= w.same.size(); ++k) {
    if (rt::fit(w.same[2 * k - 2], 4) != species) continue;
    float v = 0.0f;
    // A negative value also sets the common Biso: the pair "O -0.4" gives every atom of species O
    // that gets here a Biso of 0.4. Other values leave Biso alone; in both cases the atoms share
    // one parameter number.
    if (rt::read_list_ios(w.same[2 * k - 1], v) == 0 && v < 0.0f) A.ATOM_PAR(i, 4) = std::fabs(v);
    code(4) = 10.0f * static_cast<float>(w.same_numbers[k - 1]) + 1.0f;
    break;
  }
  if (in_list(w.fix_labels[L_xyz], label))
    for (int s = 1; s <= 3; ++s) code(s) = 0.0f;
  if (in_list(w.fix_labels[L_x], label)) code(1) = 0.0f;
  if (in_list(w.fix_labels[L_y], label)) code(2) = 0.0f;
  if (in_list(w.fix_labels[L_z], label)) code(3) = 0.0f;
  if (in_list(w.fix_labels[L_b], label)) {
    if (anisotropic(nt))
      for (int s = 13; s <= 18; ++s) code(s) = 0.0f;
    else
      code(4) = 0.0f;
  }
  if (w.fix_xyz)
    for (int s = 1; s <= 3; ++s) code(s) = 0.0f;
  if (w.fix_mom)
    for (int s = 6; s <= 8; ++s) code(s) = 0.0f;
  if (w.fix_mcos)
    for (int s = 20; s <= 44; ++s) code(s) = 0.0f;
  if (w.fix_b) {
    code(4) = 0.0f;
    if (anisotropic(nt))
      for (int s = 13; s <= 18; ++s) code(s) = 0.0f;
  }
  // Runs for codes typed by the user as well as for those from keywords. With h = 12 and codes 1,
  // 1, 1 on a site whose symmetry exchanges x and y, the numbers 13, 14 and 15 are taken and the
  // codes become 131, 131, 151.
  zorl::RealVec3 pc{code(1), code(2), code(3)};
  Get_atompos_ctr(x, P.PHASE_SPG(p), h, pc, &stab, debug_unit);
  for (int s = 1; s <= 3; ++s) code(s) = pc(s);
  if (anisotropic(nt)) {
    rt::FArray<float, 6> betas{}, codes{};
    for (int k = 1; k <= 6; ++k) {
      betas(k) = A.ATOM_PAR(i, 12 + k);
      codes(k) = code(12 + k);
    }
    // The values are copied back along with the codes, since the site symmetry may change both.
    // When the six codes are zero the routine returns early and the betas stay as read.
    get_atombet_ctr(x, betas, P.PHASE_SPG(p), h, codes, &stab, debug_unit);
    for (int k = 1; k <= 6; ++k) {
      A.ATOM_PAR(i, 12 + k) = betas(k);
      code(12 + k) = codes(k);
    }
  }
  if (magnetic(nt) && P.SYMMETRY_BLOCK(p)) {
    const int32_t jbt = P.Jbt(p);
    // mom and mc are written back below in any case; if neither constraint routine is called, the
    // moment and its codes return unchanged.
    zorl::RealVec3 mom{A.ATOM_PAR(i, 6), A.ATOM_PAR(i, 7), A.ATOM_PAR(i, 8)};
    zorl::RealVec3 mc{code(6), code(7), code(8)};
    if (superspace && w.vary_mcos && w.vary_mom && jbt != -7) {
      SSG_MOMENT_CONSTRAINTS(x, mom, mc, p, h, stab, debug_unit);
      // the atom's slots 21 on are not adjacent in storage: work arrays of the waves
      std::vector<float> values(static_cast<size_t>(6 * harmonics)), codes(values.size());
      for (int32_t s = 0; s < 6 * harmonics; ++s) {
        values[static_cast<size_t>(s)] = A.ATOM_PAR(i, 21 + s);
        codes[static_cast<size_t>(s)] = code(21 + s);
      }
      SSG_FOURIER_CONSTRAINTS(x, p, values, codes, h, stab, debug_unit);
      // Values and codes both go back into the atom's slots, in the order they were gathered.
      for (int32_t s = 0; s < 6 * harmonics; ++s) {
        A.ATOM_PAR(i, 21 + s) = values[static_cast<size_t>(s)];
        code(21 + s) = codes[static_cast<size_t>(s)];
      }
    } else if (!superspace && jbt != -10 && w.vary_mom) {
      Get_Moment_Constraints(x, mom, P.PHASE_MAG_GROUP(p), h, mc, &stab, debug_unit);
    }
    for (int s = 1; s <= 3; ++s) {
      A.ATOM_PAR(i, 5 + s) = mom(s);
      code(5 + s) = mc(s);
    }
  }
}

void write_debug_head(int32_t unit) {
  const std::string dashes = "    " + std::string(65, '-');
  rt::write_line(unit, dashes);
  rt::write_line(unit, "    Debug symmetry constraints on PCR-file: " + rt::trim(JOB_NAMES.CODFIL) + ".pcr");
  rt::write_line(unit, dashes);
}

void write_debug_phase_head(int32_t unit, int32_t p) {
  const zorl::SPACE_GROUP_TYPE& g = PHASE_SETTINGS.PHASE_SPG(p);
  rt::write_line(unit, "");
  rt::write_line(unit, "");
  rt::write(unit, "(A,I4,4X,A)", "    Space Group        of phase: ", p, rt::fit(g.HM_Symbol, 20));
  rt::write(unit, "(A,I4,A,I3)", "    Space Group number of phase: ", p, " -> ", g.Number);
  rt::write(unit, "(2A)", "    Hall Symbol of Space Group : ", rt::fit(g.Hall_Symbol, 16));
  // Printed before the cell is treated; set against the two later Maximum_Lcode lines, it shows
  // how many numbers the cell and the atoms used.
  rt::write(unit, "(A,I4)", "    Maximum_Lcode before CELL_const: ", highest());
}

// Opposite vectors and the DLIM of the phase name are handled whatever Aut_Flag is. The keywords
// of the name line and of the command lines are then gathered in one Phase_Keywords before any
// cell or atom code is touched, so a command line acts on the whole phase wherever it stands.
void phase_constraints(int32_t p, int32_t debug_unit) {
  PHASE_SETTINGS_Type& P = PHASE_SETTINGS;
  int32_t& h = highest();
  const bool aut = PATTERN_SETTINGS.Aut_Flag;
  // Opposite propagation vectors of a phase given with a negative Nvk.
  if (rt::trim(P.K_Augmented(p)) == "Y") {
    const int32_t nvk = std::max(0, P.Nvk(p));
    // The opposites are stored behind the given vectors, so twice the number must fit; otherwise
    // the phase keeps its vectors as given.
    if (2 * nvk > Max_Propagation_Vectors) {
      WRITE_MESSAGE(" => W A R N I N G: no room for the opposite propagation vectors (at most 24 vectors)");
    } else {
      for (int32_t k = 1; k <= nvk; ++k)
        for (int i = 1; i <= 3; ++i) {
          // By reference: the number given here must be in the stored code before its negative is
          // copied. With h = 4 a bare code 1.0 becomes 51 and the opposite vector gets -51, so one
          // parameter moves k and -k in opposite directions.
          float& c = P.PVK_CODE(i, k, p);
          if (Code_Word_Number(c) == 0 && std::fabs(c) > 1.0e-4f && aut) {
            c = std::copysign(std::fabs(c) + 10.0f * static_cast<float>(h + 1), c);
            ++h;
          }
          P.PVK(i, nvk + k, p) = -P.PVK(i, k, p);
          P.PVK_CODE(i, nvk + k, p) = -c;
        }
      P.Nvk(p) = 2 * nvk;
    }
  }
  if (debug_unit > 0) write_debug_phase_head(debug_unit, p);
  const std::string name = rt::fit(P.PHASE_NAME(p), 164);
  read_limits(name, name.find("DLIM"), "DLIM", p, false);
  // Without Aut_Flag the phase ends here: its command lines are not read, and the cell and atom
  // codes stay as typed.
  if (!aut) return;

  Phase_Keywords w;
  const size_t v = name.find("VARY"), f = name.find("FIX");
  // With both keywords present, VARY covers the text up to FIX; if FIX comes first, the rest of
  // the line belongs to FIX and no VARY keyword is taken from it.
  if (v != Npos) {
    if (f == Npos) phase_line_vary(name, v, name.size(), w);
    else if (f >= v) phase_line_vary(name, v, f + 1, w);
  }
  if (f != Npos) phase_line_fix(name, f, w);
  if (debug_unit > 0) {
    const int vi = v == Npos ? 0 : static_cast<int>(v) + 1, fi = f == Npos ? 0 : static_cast<int>(f) + 1;
    rt::write(debug_unit, "(A,2I3,A)", " => Positions of VARY and FIX: ", vi, fi, "  " + rt::trim(name));
    // Column of a keyword counted from the column of VARY or FIX (0 when absent).
    auto position_line = [&](size_t start, std::string_view key, std::string_view tail) {
      const int at = rt::index(from(name, start), key);
      rt::write(debug_unit, "(A,I3,A)", " => " + rt::trim(name), at, tail);
    };
    if (v != Npos) position_line(v, " xyz", " <-- Position of xyz");
    if (f != Npos) {
      position_line(f, " mxmymz", " <-- Position of mxmymz");
      position_line(f, " McosMsin", " <-- Position of McosMsin");
    }
  }

  const int32_t ncmd = std::clamp(P.N_CMD_LINES(p), 0, 20);
  for (int32_t l = 1; l <= ncmd; ++l) {
    // Shifting the text left puts the keyword in the first four columns, and the fixed width of
    // 132 keeps the substr starts below within the line.
    const std::string line = rt::fit(rt::adjustl(P.CMD_LINES(l, p)), 132);
    const std::string key = line.substr(0, 4);
    if (key == "DLIM") {
      read_limits(line, 0, "DLIM", p, false);
    } else if (key == "MDLI") {
      read_limits(line, 0, "MDLI", p, true);
    } else if (key == "VARY") {
      command_vary(line, w);
    } else if (key == "FIX_") {
      // The assignment replaces the list, so a later FIX_ line of the phase supersedes an earlier
      // one; SAME lines behave alike.
      w.species = split_words(line.substr(7), 10, 4);
    } else if (key == "SAME") {
      w.same = split_words(line.substr(9), 20, 12);
      std::string& stored = P.CMD_LINES(l, p);
      const size_t last = stored.find_last_not_of(' ');
      // The words were split from a copy, so atom_constraints still sees the minus signs; the
      // stored command line loses them and no longer asks for Biso to be set.
      if (last != Npos) std::replace(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(last) + 1, '-', ' ');
      const int32_t pairs = static_cast<int32_t>(w.same.size()) / 2;
      w.same_numbers.clear();
      // The numbers are reserved now, before the cell and the atoms take theirs: with h = 20 and
      // two pairs, the pairs get 21 and 22 and counting goes on from 22.
      for (int32_t k = 1; k <= pairs; ++k) w.same_numbers.push_back(h + k);
      h += pairs;
    } else if (line.substr(0, 4) == "FIX ") {
      command_fix(line, w);
    }
  }
  if (debug_unit > 0) {
    rt::write(debug_unit, "(A,F8.4)", "    Multiplier for      xyz: ", w.mult_xyz);
    rt::write(debug_unit, "(A,F8.4)", "    Multiplier for        b: ", w.mult_b);
    rt::write(debug_unit, "(A,F8.4)", "    Multiplier for   mxmymz: ", w.mult_mom);
    rt::write(debug_unit, "(A,F8.4)", "    Multiplier for McosMsin: ", w.mult_mcos);
  }
  cell_constraints(p, w);
  if (debug_unit > 0) rt::write(debug_unit, "(A,I4)", "    Maximum_Lcode  after CELL_const: ", h);
  const int32_t jbt = P.Jbt(p);
  // For other values of Jbt the cell has been constrained, but the atom codes stay as they were
  // read.
  if (!(jbt == 0 || std::abs(jbt) == 6 || std::abs(jbt) == 7 || std::abs(jbt) == 10)) return;
  zorl::Set_Lattice_Centring(P.PHASE_SPG(p).Lattice_Letter);
  // Atoms of successive phases follow one another in the arrays: with 5 and 3 atoms in phases 1
  // and 2, phase 3 starts at atom 9. The limits keep the range within Max_Atoms when the counts
  // add up to more.
  int32_t before = 0;
  for (int32_t q = 1; q < p; ++q) before += std::max(0, P.Nat(q));
  before = std::min(before, Max_Atoms);
  const int32_t nat = std::clamp(P.Nat(p), 0, Max_Atoms - before);
  for (int32_t i = before + 1; i <= before + nat; ++i) atom_constraints(p, before + 1, i, w, debug_unit);
  if (debug_unit > 0) rt::write(debug_unit, "(A,I4)", "    Maximum_Lcode after Get_atompos_ctr/get_atombet_ctr: ", h);
}

}  // namespace

void SYMM_CODE_CONSTRAINTS(bool debug) {
  int32_t h = 0;
  // The counter is set before any phase is treated, since every new code number continues from it.
  BROVENIX_CODES.HIGHEST_CODE_NUMBER = GET_CODE_MAX(h);
  // This tolerance belongs to the library and not to a call, so it is set for the whole pass and
  // put back once the phases are done.
  zorl::Set_Epsilon(0.001f);
  // Unit 0 stands for no debug output; the helpers test for a unit above 0 before they write.
  int32_t unit = 0;
  if (debug) {
    unit = rt::free_unit();
    rt::open(unit, rt::Open{.file = rt::trim(JOB_NAMES.CODFIL) + "_debug.inf", .status = rt::Status::Replace});
    write_debug_head(unit);
  }
  const int32_t nph = std::clamp(RUN_ARRAYS.Nph, 0, Max_Phases);
  // The phases share one counter, so the numbers given to a phase continue from those of the phase
  // before it.
  for (int32_t p = 1; p <= nph; ++p) phase_constraints(p, unit);
  zorl::Reset_Epsilon();
  if (unit > 0) rt::close(unit);
}

}  // namespace brovenix
