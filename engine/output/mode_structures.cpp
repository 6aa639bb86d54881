// The structures of a symmetry-mode phase (see mode_structures.h). Positions
// are parent + sum of Coeff x V x amplitude over the polarisation vectors of
// the atom; everything in single precision as the refinement holds it.
#include "engine/output/mode_structures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "crystlib/text/zorl_text_utilities.h"
#include "engine/output/cfl_bond_valence.h"
#include "engine/output/output_driver.h"
#include "engine/output/vesta_file.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

using Vec = std::array<float, 3>;
const char* const Rule = "   =======================================================================";
const char* const Blue = "   0   0 255";

// Positions count from 1, as rt::index returns them. A position of 0 or past the end gives an
// empty text instead of the exception substr would throw.
std::string from(const std::string& s, int32_t i) {
  return i >= 1 && static_cast<size_t>(i) <= s.size() ? s.substr(static_cast<size_t>(i - 1)) : std::string();
}

std::string num_std(float value, float sigma) { return Cfl_Value_Text(value, sigma); }

// The unit number comes back in u and the caller must close it. An existing file of the same name
// is overwritten.
void open_new(int32_t& u, const std::string& name) {
  zorl::Get_Free_Unit(u);
  rt::open(u, rt::Open{.file = name, .status = rt::Status::Replace, .action = rt::Action::Write});
}

// What the writer needs of the phase, gathered once.
struct Mode_Phase {
  int32_t n = 0, nat = 0, first = 0;  // atoms first+1 .. first+nat
  int32_t namp = 0;
  bool magnetic = false;  // carries a magnetic space group
  // Stays 0 when the table holds nothing but zeros, which arrow_block tests before dividing by it.
  float mmax = 0.0f;      // largest moment component of the phase's moment table
  std::vector<Vec> parent;
  // The text is in the (3I4) form of viewer_part, so it can be compared directly with Blue.
  std::vector<std::string> colour;  // per atom, 12 characters
  std::string code;

  // Amplitude k of the phase sits in parameter slot 97 + k. A number outside the slots reads as 0,
  // so a record with such a mode number adds no shift instead of reading past the array.
  float amplitude(int32_t k) const {
    return k >= 1 && k <= Max_Phase_Slots - 97 ? PHASE_PATTERN_PARAMETERS.PHASE_PAR(n, 97 + k, 1) : 0.0f;
  }
  // Number of the refined parameter behind amplitude k. The callers take 0 as not refined, and an
  // amplitude number out of range gives the same 0.
  int32_t par(int32_t k) const {
    return k >= 1 && k <= Max_Phase_Slots - 97 ? PHASE_PATTERN_PARAMETERS.PHASE_PAR_NUM(n, 97 + k, 1) : 0;
  }
  // Beyond the 830 entries of the table the answer is -1, which mode_structures reads as a mode
  // without a viewer file.
  int32_t selector(int32_t k) const { return k >= 1 && k <= 830 ? PHASE_SETTINGS.Single_Mode_Switch(k, n) : -1; }
  std::string name(int32_t k) const {
    return k >= 1 && k <= Max_Phase_Slots - 97 ? rt::fit(PHASE_SETTINGS.PAR_NAMES(97 + k, n), 14) : std::string(14, ' ');
  }
  // Upper bound for the record loops. It is 0 when the table is not allocated or has no column for
  // this phase, and never exceeds the rows present, so record(i) needs no check of its own for i
  // from 1 to this count.
  int32_t records() const {
    const auto& vm = PHASE_SETTINGS.VECTOR_MODES;
    if (!vm.allocated() || n < vm.lbound(2) || n > vm.ubound(2)) return 0;
    return std::min(PHASE_SETTINGS.N_vector_modes(n), static_cast<int32_t>(vm.ubound(1)));
  }
  const Vector_Mode_Record& record(int32_t i) const { return PHASE_SETTINGS.VECTOR_MODES(i, n); }
  // Cut or padded to 6 characters. Mode records are matched to atoms by this text, so their labels
  // must be fitted to the same width before comparing.
  std::string label(int32_t w) const { return rt::fit(ATOM_ARRAYS.ATOM_LABEL(first + w), 6); }
};

float sigma_of(int32_t p) { return Refined_Parameter_Sigma(p); }

// The atom's position from the records that pass the filter.
template <class Filter>
Vec position(const Mode_Phase& m, int32_t w, Filter take) {
  // Starts from the saved parent position, not from the atom arrays, so the order in which single
  // structures are built has no influence on them.
  Vec x = m.parent[static_cast<size_t>(w - 1)];
  const std::string lab = m.label(w);
  for (int32_t i = 1; i <= m.records(); ++i) {
    const Vector_Mode_Record& r = m.record(i);
    if (rt::fit(r.Atm, 6) != lab || !take(r)) continue;
    // With Coeff 0.5, a vector component of 1 and an amplitude of 0.02, the coordinate moves by
    // 0.01. Several records of one atom add up.
    for (int32_t c = 0; c < 3; ++c) x[static_cast<size_t>(c)] += r.Coeff * r.Vector(c + 1) * m.amplitude(r.Nm);
  }
  return x;
}

Vec displacement(const Mode_Phase& m, int32_t w, const Vec& x) {
  const Vec& x0 = m.parent[static_cast<size_t>(w - 1)];
  return {x[0] - x0[0], x[1] - x0[1], x[2] - x0[2]};
}

// Length of a fractional shift by the quadratic form d.GD.d. With GD(1,1) = 25, a shift of (0.01,
// 0, 0) gives sqrt(0.0025) = 0.05.
float distance(int32_t n, const Vec& d) {
  const auto& gd = PHASE_SETTINGS.PHASE_CELL(n).GD;
  float s = 0.0f;
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t j = 0; j < 3; ++j) s += d[static_cast<size_t>(i)] * gd(i + 1, j + 1) * d[static_cast<size_t>(j)];
  // In a skewed cell the cross terms can cancel to a tiny negative sum by rounding; the bound at 0
  // keeps the root from becoming NaN.
  return std::sqrt(std::max(s, 0.0f));
}

// The species text of a single structure: magnetic atoms by their chemical symbol.
std::string species(int32_t g) {
  // Types 1 and 3 are the ones arrow_block gives a moment. The two tests must stay alike, or the
  // symbol and the moment arrow of an atom would disagree.
  const int32_t t = ATOM_ARRAYS.N_type(g);
  return t == 1 || t == 3 ? Chemical_Symbol(ATOM_ARRAYS.Typ(g), true) : rt::fit(ATOM_ARRAYS.Typ(g), 4);
}

std::string atom_text(const Mode_Phase& m, int32_t w, const Vec& x) {
  std::string t = "Atom " + m.label(w) + " " + species(m.first + w);
  // The text is brought to 16, 28 and 40 characters before each coordinate, so x, y and z start in
  // columns 17, 29 and 41 whatever the length of the value before. The sigma of 0 is passed
  // because single structures carry no deviations.
  for (int32_t i = 0; i < 3; ++i) t = rt::fit(t, 16 + 12 * i) + num_std(x[static_cast<size_t>(i)], 0.0f);
  return t;
}

std::string displacement_fields(int32_t n, const Vec& d) {
  return rt::write_string("(3F10.5,F12.5)", d[0], d[1], d[2], distance(n, d));
}

// The drawing part of an atom's instructions for the viewer file, a colour
// name replaced by its fractions; the atom's colour text follows it.
std::string viewer_part(const std::string& info, std::string& colour) {
  // The search runs on the upper-case copy, while the part is cut from r at the same positions and
  // so keeps its own letter case.
  const std::string r = rt::fit(info, 80), u = rt::upper(r);
  const int32_t h = rt::index(u, "#");
  // End of the part, taken from the first of the three keywords found in the order listed. For "#
  // color red BOND" the # is at 1 and BOND at 13, so columns 2 to 12 remain. Without a # the part
  // starts at column 1, and without a keyword it runs to the end.
  int32_t e = 0;
  for (const char* key : {"BOND", "CONN", "POLY"})
    if (e == 0) e = rt::index(u, key);
  // The part is held in a field of 80: a colour name at its end is followed by blanks.
  std::string part = rt::fit(e > 0 ? rt::sub(r, h + 1, e - 1) : from(r, h + 1), 80);
  std::string up = rt::upper(part);
  if (rt::index(up, "COLOR") > 0) {
    size_t q = 0;
    // SKYBLUE is not offered here.
    const int32_t k = Find_Colour(up, q, 19);
    if (k > 0) {
      const std::string fields = Colour_Fields(k);
      // The name and whatever followed it give way to the numeric fields.
      part = part.substr(0, q - 1) + fields;
      std::array<float, 4> f{};
      rt::read(fields, "(4F5.2)", f[0], f[1], f[2], f[3]);
      // Fractions 1.00, 0.50 and 0.00 become " 255 128   0", as 127.5 rounds away from zero. When
      // no colour is found this assignment is not reached, and the caller's default stays in
      // force.
      colour = rt::write_string("(3I4)", static_cast<int32_t>(std::lround(255 * f[0])),
                                static_cast<int32_t>(std::lround(255 * f[1])), static_cast<int32_t>(std::lround(255 * f[2])));
    }
  }
  return part;
}

// Entry k of each list belongs to the same operator, and arrow_block walks them with one index.
// Any change must keep their lengths equal.
struct Operators {
  std::vector<std::string> symm, msym, mag;  // mag: moment operators, magnetic groups only
};

// Number of operator texts of a magnetic phase: the full group, as far as
// the stored texts reach.
int32_t magnetic_operator_count(int32_t n) {
  const auto& g = PHASE_SETTINGS.PHASE_SPG(n);
  // Without stored texts the count is 0, so Op_Texts is not touched.
  return std::min(g.Multiplicity, g.Op_Texts.allocated() ? static_cast<int32_t>(g.Op_Texts.ubound(1)) : 0);
}

Operators operator_texts(int32_t n, bool magnetic) {
  const auto& g = PHASE_SETTINGS.PHASE_SPG(n);
  // With 4 reduced operators a Centre_Code of 1 gives 4 texts and any other code 8. The count is
  // then held to the texts stored, and for a magnetic phase replaced by that of the full group.
  int32_t count = (g.Centre_Code == 1 ? 1 : 2) * g.Num_Reduced_Ops;
  if (count == 0) count = 2 * g.Num_Reduced_Ops;
  count = std::min(count, g.Op_Texts.allocated() ? static_cast<int32_t>(g.Op_Texts.ubound(1)) : 0);
  if (magnetic) count = magnetic_operator_count(n);
  const auto& mg = PHASE_SETTINGS.PHASE_MAG_GROUP(n);
  const int32_t moment_texts = mg.MOp_Symbols.allocated() ? static_cast<int32_t>(mg.MOp_Symbols.ubound(1)) : 0;
  Operators o;
  for (int32_t k = 1; k <= count; ++k) {
    const std::string op = rt::fit(g.Op_Texts(k), 50);
    o.symm.push_back(rt::fit("SYMM " + op, 80));
    o.msym.push_back(rt::fit("MSYM " + Mode_Rotation_Text(op) + ", 0.0", 80));
    if (magnetic) {
      // A missing moment text still produces an entry, with an empty operator, so that mag stays
      // as long as symm.
      const std::string mop = k <= moment_texts ? rt::trim(rt::fit(mg.MOp_Symbols(k), 40)) : std::string();
      o.mag.push_back(rt::fit("MSYM " + mop + ", 0.0", 80));
    }
  }
  return o;
}

// The group part of a structure file head of a magnetic phase: its name and
// every operator.
void shubnikov_head(int32_t u, int32_t n) {
  const auto& g = PHASE_SETTINGS.PHASE_SPG(n);
  rt::write(u, "(A)", "! Symmetry operators of the Shubnikov Group " +
                          rt::trim(rt::fit(PHASE_SETTINGS.PHASE_MAG_GROUP(n).BNS_Symbol, 34)));
  for (int32_t k = 1; k <= magnetic_operator_count(n); ++k)
    rt::write(u, "(A)", "SYMM  " + rt::trim(rt::fit(g.Op_Texts(k), 50)));
}

void viewer_head(int32_t u, int32_t n, bool magnetic, const std::string& title) {
  const auto& ph = PHASE_SETTINGS;
  const auto& cell = ph.PHASE_CELL(n);
  rt::write(u, "(A)", title);
  // A magnetic phase spells out its operators, where the others name their space group symbol.
  if (magnetic) {
    shubnikov_head(u, n);
    rt::write(u, "(A)", "!");
  } else {
    rt::write(u, "(A)", rt::fit("SPACEG " + rt::fit(ph.SPG_SYMBOL(n), 20), 80));
  }
  rt::write(u, "(A)",
            rt::fit("CELL " + rt::write_string("(3F11.5,3F11.4)", cell.Lengths(1), cell.Lengths(2), cell.Lengths(3),
                                               cell.Angles(1), cell.Angles(2), cell.Angles(3)),
                    80));
  rt::write(u, "(A)", "box -0.29 1.29  -0.31 1.31 -0.25 1.25");
}

// Bond, connectivity and polyhedron instructions of the phase's atoms.
void viewer_instructions(int32_t u, const Mode_Phase& m) {
  for (int32_t w = 1; w <= m.nat; ++w) {
    const std::string r = rt::fit(ATOM_ARRAYS.ATOM_INFO_TEXT(m.first + w), 80);
    if (rt::trim(r).empty()) continue;
    const std::string up = rt::upper(r);
    // Each keyword present gives a line of its own, running from the keyword to the end of the
    // text.
    for (const char* key : {"BOND", "CONN", "POLY"})
      if (const int32_t q = rt::index(up, key); q > 0) rt::write(u, "(A)", from(r, q));
  }
}

// The arrow block of a viewer file; the VESTA records grow with it when asked.
void arrow_block(int32_t u, const Mode_Phase& m, const Operators& ops, const std::vector<Vec>& arrows, float scale,
                 std::vector<std::string>* vectors, std::vector<std::string>* styles) {
  rt::write(u, "(A)", "arrow_disp");
  rt::write(u, "(A)", "{");
  // The operators of a magnetic phase are those of the full group, so the lattice is given as P
  // and no centring is applied a second time.
  rt::write(u, "(A)", m.magnetic ? std::string("LATTICE  P")
                                   : "LATTICE " + rt::fit(PHASE_SETTINGS.PHASE_SPG(m.n).Lattice_Letter, 1));
  rt::write(u, "(A)", "K   0.0   0.0   0.0");
  for (size_t k = 0; k < ops.symm.size(); ++k) {
    rt::write(u, "(A)", ops.symm[k]);
    rt::write(u, "(A)", ops.msym[k]);
    if (m.magnetic) rt::write(u, "(A)", ops.mag[k]);
  }
  int32_t magnetic_atoms = 0;
  for (int32_t w = 1; w <= m.nat; ++w) {
    const Vec& x0 = m.parent[static_cast<size_t>(w - 1)];
    const Vec& a = arrows[static_cast<size_t>(w - 1)];
    const std::string head = rt::fit("MATOM " + m.label(w) + " " + species(m.first + w), 17) +
                             rt::write_string("(3F10.5)", x0[0], x0[1], x0[2]);
    rt::write(u, "(A,F8.4)", rt::trim(head) + "   Scale ", scale);
    rt::write(u, "(A,3F10.5,A)", "SKP    1   1     ", a[0], a[1], a[2], "  0.00000  0.00000  0.00000    0.00000");
    // Both lists are filled together: a caller that passes vectors must pass styles too.
    if (vectors) {
      // The number runs on through displacements and moments alike. If the first atom is magnetic,
      // its displacement is 1, its moment 2, and the next atom's displacement 3. The style record
      // repeats the number to stay paired with its vector.
      const int32_t c = static_cast<int32_t>(vectors->size()) + 1;
      // The atom number w goes last because WRITE_MODE_VESTA takes it from the end of the record.
      vectors->push_back(rt::write_string("(I3,3F10.5,2I3)", c, a[0], a[1], a[2], 1, w));
      styles->push_back(rt::write_string("(I3,F7.3,A,I3)", c, 0.3f, m.colour[static_cast<size_t>(w - 1)], 2));
    }
    if (!m.magnetic) continue;
    const int32_t t = ATOM_ARRAYS.N_type(m.first + w);
    // Such an atom still gets a second SKP line, of zeros, so that each atom of a magnetic phase
    // has two. It does not advance the moment counter.
    if (t != 1 && t != 3) {
      rt::write(u, "(A)", "SKP    1   2        0.00000   0.00000   0.00000  0.00000  0.00000  0.00000    0.00000");
      continue;
    }
    // The j-th magnetic atom carries moment j of the table; a table of zeros
    // draws no moment instead of dividing by zero.
    const int32_t j = ++magnetic_atoms;
    Vec mo{};
    // The table holds 48 moments per phase, so later magnetic atoms keep a zero moment. Dividing
    // by the largest component brings the values between -1 and 1: with mmax = 4, a component of
    // -2 is written as -0.5.
    if (j <= 48 && m.mmax > 0.0f)
      for (int32_t c = 0; c < 3; ++c) mo[static_cast<size_t>(c)] = PHASE_SETTINGS.Mom_Cryst(c + 1, j, m.n) / m.mmax;
    rt::write(u, "(A,3F10.5,A)", "SKP    1   2     ", mo[0], mo[1], mo[2], "  0.00000  0.00000  0.00000    0.00000");
    if (vectors) {
      const int32_t c = static_cast<int32_t>(vectors->size()) + 1;
      vectors->push_back(rt::write_string("(I3,3F10.5,2I3)", c, mo[0], mo[1], mo[2], 0, w));
      const std::string& colour = m.colour[static_cast<size_t>(w - 1)];
      // An atom left with the default blue gets a red moment, since its displacement arrow is
      // already blue. An atom with another colour uses it for both.
      styles->push_back(rt::write_string("(I3,F7.3,A,I3)", c, 0.4f, colour == Blue ? std::string(" 255   0   0") : colour, 1));
    }
  }
  rt::write(u, "(A)", "}");
}

// One single structure (a representation or a mode): listing block, viewer
// file when wanted, and the arrows with their scale.
struct Single {
  std::string title;        // the viewer file's first line
  std::string file;         // empty: no viewer file
  // When false, the viewer file shows the displaced atoms and no arrows. The flag has no effect
  // without a file name.
  bool arrows = false;      // parent positions with arrows
  std::vector<std::string>* vectors = nullptr;
  std::vector<std::string>* styles = nullptr;
  // A result, not a setting: single_structure fills it, so it is read after that call.
  float scale = 0.0f;
};

// Builds one structure from the records the filter accepts. The listing is written in every case;
// the viewer file, its instructions and the arrows depend on s. The atom arrays are not changed,
// so this can be repeated for any number of modes.
template <class Filter>
void single_structure(const Mode_Phase& m, const Operators& ops, Single& s, Filter take) {
  int32_t u = 0;
  if (!s.file.empty()) {
    open_new(u, s.file);
    viewer_head(u, m.n, m.magnetic, s.title);
  }
  rt::write(Listing_Unit, "(A)",
            "                         X           Y           Z           dx         dy        dz       Dist(A)");
  std::vector<Vec> arrows;
  float largest = 0.0f;
  for (int32_t w = 1; w <= m.nat; ++w) {
    const Vec x = position(m, w, take);
    const Vec d = displacement(m, w, x);
    // Arrows must start at the parent atoms, so the printed coordinates are the parent's then,
    // while the shift columns of the listing still show the displacement.
    const std::string text = atom_text(m, w, s.arrows ? m.parent[static_cast<size_t>(w - 1)] : x);
    if (u != 0) {
      std::string colour = Blue;
      const std::string part = viewer_part(ATOM_ARRAYS.ATOM_INFO_TEXT(m.first + w), colour);
      rt::write(u, "(A)", rt::trim(text) + "  " + rt::trim(part));
    }
    rt::write(Listing_Unit, "(5X,A)", rt::trim(rt::fit(text, 51) + displacement_fields(m.n, d)));
    Vec a{};
    for (int32_t i = 0; i < 3; ++i) {
      // The fractional shift is multiplied by the matching cell parameter and by 10, which makes
      // components along unequal axes comparable. With a parameter of 5, a shift of 0.01 becomes
      // 0.5.
      a[static_cast<size_t>(i)] = 10.0f * d[static_cast<size_t>(i)] * PHASE_PATTERN_PARAMETERS.CELL_PAR(m.n, i + 1, 1);
      largest = std::max(largest, std::fabs(a[static_cast<size_t>(i)]));
    }
    arrows.push_back(a);
  }
  // A structure that moves nothing has no arrows to scale.
  s.scale = largest > 0.0f ? 1.2f / largest : 0.0f;
  if (u == 0) return;
  viewer_instructions(u, m);
  if (s.arrows) arrow_block(u, m, ops, arrows, s.scale, s.vectors, s.styles);
  rt::close(u);
}

std::string digits(int32_t v) { return std::to_string(v); }

void irrep_structures(const Mode_Phase& m, const Operators& ops) {
  const int32_t s1 = m.selector(1);
  // Representations in order of first appearance.
  std::vector<std::string> irreps;
  for (int32_t i = 1; i <= m.records(); ++i) {
    // Fitted to 12 characters here and in both later comparisons; a different width in one of them
    // would lose records.
    const std::string r = rt::fit(m.record(i).Irrep, 12);
    if (std::find(irreps.begin(), irreps.end(), r) == irreps.end()) irreps.push_back(r);
  }
  // Global amplitudes: each mode counted under the first representation listing it.
  std::set<int32_t> counted;
  for (const std::string& irrep : irreps) {
    float s_1 = 0.0f, s_2 = 0.0f;
    for (int32_t i = 1; i <= m.records(); ++i) {
      const Vector_Mode_Record& r = m.record(i);
      // The name is tested first, so a mode is entered in the set only under a representation that
      // lists it. A mode usually has several records, and the set makes its amplitude enter the
      // sum once.
      if (rt::fit(r.Irrep, 12) != irrep || !counted.insert(r.Nm).second) continue;
      const int32_t p = m.par(r.Nm);
      const auto& ra = REFINED_PARAMETER_ARRAYS;
      // The parameter number is checked against the value array. If it has no entry there, the
      // phase's own amplitude is used with a deviation of 0.
      const bool refined = p >= 1 && ra.VALX.allocated() && p <= ra.VALX.ubound(1);
      const float v = refined ? ra.VALX(p) : m.amplitude(r.Nm);
      const float sv = refined ? sigma_of(p) : 0.0f;
      s_1 += v * v;
      s_2 += (v * sv) * (v * sv);
    }
    const float ga = std::sqrt(s_1);
    // Error propagation for the root of a sum of squares, without correlations. Amplitudes 0.03
    // and 0.04, each with sigma 0.001, give 0.05 and sqrt(25e-10) / 0.05 = 0.001. Near zero
    // amplitude the division is avoided.
    const float sga = ga > 0.000001f ? std::sqrt(s_2) / ga : s_2;

    std::vector<std::string> vectors, styles;
    Single s;
    s.title = "!Title: Structure corresponding to the single Irreducible representation:" + rt::trim(irrep);
    s.file = m.code + "_" + digits(m.n) + "_Irrep_" + rt::trim(irrep) + ".zuv";
    // Selector 2 draws arrows on the parent structure and -2 displaces the atoms. With -2 the two
    // lists stay empty, and the VESTA file has no vectors.
    s.arrows = s1 == 2;
    s.vectors = &vectors;
    s.styles = &styles;
    rt::write(Listing_Unit, "(/,A)",
              " => Structure corresponding to the single Irreducible representation:" + rt::trim(irrep));
    single_structure(m, ops, s, [&](const Vector_Mode_Record& r) { return rt::fit(r.Irrep, 12) == irrep; });
    const std::string line = "   => Global Amplitude of Representation " + irrep + " : " + num_std(ga, sga);
    rt::write(Listing_Unit, "(/,A)", line);
    rt::write(Summary_Unit, "(A)", line);
    rt::write_line(Listing_Unit, "");
    // Has to follow single_structure, which fills the lists and the scale. Phase 1 is passed as 0
    // and gets no number in its file name, whereas the .zuv name carries the phase number in each
    // case.
    WRITE_MODE_VESTA(m.code + "_Irrep_" + rt::trim(irrep), vectors, styles, s.scale, m.n >= 2 ? m.n : 0);
  }
  rt::write(Summary_Unit, "(A)", " ");
}

void mode_structures(const Mode_Phase& m, const Operators& ops) {
  for (int32_t k = 1; k <= m.namp; ++k) {
    const int32_t sk = m.selector(k);
    Single s;
    const std::string name = rt::trim(m.name(k));
    s.title = rt::write_string("(A,I3,A,F10.5)", "!Title: Structure corresponding to the single mode #", k,
                               " with amplitude " + name + " :", m.amplitude(k));
    // A negative selector leaves the mode in the listing alone. 0 writes displaced atoms and 1
    // arrows. No vector lists are attached, so single modes produce no VESTA file.
    if (sk >= 0) s.file = m.code + "_" + digits(m.n) + "_mode_" + digits(k) + ".zuv";
    s.arrows = sk == 1;
    rt::write(Listing_Unit, "(/,A,I3,A,F10.5)", " => Structure corresponding to the single mode #", k,
              " with amplitude " + name + " :", m.amplitude(k));
    single_structure(m, ops, s, [k](const Vector_Mode_Record& r) { return r.Nm == k; });
    rt::write_line(Listing_Unit, "");
  }
}

// The final structure with all modes; the atom arrays take it.
void final_structure(const Mode_Phase& m, int32_t cfl) {
  auto& at = ATOM_ARRAYS;
  const auto& ph = PHASE_SETTINGS;
  rt::write(Listing_Unit, "(/,A)", " => Final Complete Structure with contribution of all modes ");
  rt::write(Listing_Unit, "(A)",
            "                           X             Y             Z           Biso           Occ             dx"
            "        dy        dz       Dist(A)");
  rt::write(Summary_Unit, "(/,A)",
            "                           X             Y             Z           Biso           Occ     ");
  const bool occ_modes = ph.Has_Occupational_Modes(m.n);
  const auto& sm = ph.SCALAR_MODES;
  // Stays 0 when the phase has no occupational modes or the table does not reach it, and the loop
  // below then does nothing.
  const int32_t scalar_records =
      occ_modes && sm.allocated() && m.n <= sm.ubound(2) ? std::min(ph.N_scalar_modes(m.n), static_cast<int32_t>(sm.ubound(1))) : 0;
  // Occupancy amplitudes are stored after the displacement and magnetic ones. With 6 and 3 of
  // those the base is 9, so scalar mode 1 is amplitude 10, in slot 107.
  const int32_t occ_base = std::max(m.namp, 0) + std::max(ph.N_mag_amplitudes(m.n), 0);
  std::vector<std::string> lines;
  for (int32_t w = 1; w <= m.nat; ++w) {
    const int32_t g = m.first + w;
    const std::string lab = m.label(w);
    Vec x = m.parent[static_cast<size_t>(w - 1)], var{};
    for (int32_t i = 1; i <= m.records(); ++i) {
      const Vector_Mode_Record& r = m.record(i);
      if (rt::fit(r.Atm, 6) != lab) continue;
      const int32_t p = m.par(r.Nm);
      for (int32_t c = 0; c < 3; ++c) {
        const float wgt = r.Coeff * r.Vector(c + 1);
        x[static_cast<size_t>(c)] += wgt * m.amplitude(r.Nm);
        // Variances of the contributions are added, without covariances. A weight of 0.5 and a
        // sigma of 0.002 contribute 0.001 squared. Amplitudes that are not refined contribute
        // nothing.
        if (p != 0) var[static_cast<size_t>(c)] += (wgt * sigma_of(p)) * (wgt * sigma_of(p));
      }
    }
    float occ = at.ATOM_PAR(g, 5), socc = sigma_of(at.ATOM_NUM(g, 5));
    // The stored occupancy is the starting value to which the modes add. Its own deviation is then
    // replaced by the one from the modes, which is 0 for an atom no scalar record names.
    if (occ_modes) {
      float v = 0.0f;
      for (int32_t i = 1; i <= scalar_records; ++i) {
        const Scalar_Mode_Record& r = sm(i, m.n);
        if (rt::fit(r.Atm, 6) != lab) continue;
        occ += r.Occ_funct * m.amplitude(occ_base + r.Nm);
        if (const int32_t p = m.par(occ_base + r.Nm); p != 0) v += (r.Occ_funct * sigma_of(p)) * (r.Occ_funct * sigma_of(p));
      }
      socc = std::sqrt(v);
    }
    const Vec sx{std::sqrt(var[0]), std::sqrt(var[1]), std::sqrt(var[2])};
    const std::string t = Cfl_Atom_Line(m.n, g, x, sx, at.ATOM_PAR(g, 4), sigma_of(at.ATOM_NUM(g, 4)), occ, socc);
    rt::write(Summary_Unit, "(5X,A)", rt::trim(t));
    rt::write(Listing_Unit, "(5X,A)", rt::trim(rt::fit(t, 88) + displacement_fields(m.n, displacement(m, w, x))));
    // Kept until the loop ends, because the heading of the atom list goes into the CFL file first.
    lines.push_back(rt::trim(t));
    // From here on the arrays hold the distorted structure. The parent survives just in m.parent,
    // so anything that needs it must run earlier.
    for (int32_t c = 0; c < 3; ++c) at.ATOM_PAR(g, c + 1) = x[static_cast<size_t>(c)];
    if (occ_modes) at.ATOM_PAR(g, 5) = occ;
  }
  rt::write_line(Summary_Unit, "");
  rt::write_line(Listing_Unit, "");
  rt::write(cfl, "(A)", "!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]");
  for (const std::string& l : lines) rt::write(cfl, "(A)", l);
}

}  // namespace

void WRITE_MODE_VESTA(const std::string& base, const std::vector<std::string>& vectors,
                      const std::vector<std::string>& styles, float scale, int32_t phase) {
  const auto& ph = PHASE_SETTINGS;
  const std::string root = rt::trim(base);
  int32_t u = 0;
  // With phase 2 and base "a_Irrep_R" the file is a_Irrep_R2.vesta; with phase 0 it is
  // a_Irrep_R.vesta.
  open_new(u, root + (phase >= 1 ? digits(phase) : std::string()) + ".vesta");
  const auto line = [u](const std::string& t) { rt::write(u, "(A)", t); };
  for (const char* t : {"#VESTA_FORMAT_VERSION 3.1.9", " ", " ", "CRYSTAL", "TITLE"}) line(t);
  line("  Symmetry Modes: " + root);
  line(" ");
  line("IMPORT_STRUCTURE");
  // The structure is imported by name, not written here, so the parent CIF must lie beside this
  // file when it is opened.
  line(rt::trim(JOB_NAMES.CODFIL) + "_parent.cif");
  for (const char* t : {" ", "IMPORT_DENSITY 1", " ", "BOUND"}) line(t);
  const std::string cell = rt::fit(ph.CELL_INFO_TEXT(1), 80), up = rt::upper(cell);
  if (const int32_t b = rt::index(up, "BOX"); b > 0) {
    const int32_t mc = rt::index(up, "MULTCELL");
    // The limits end before MULTCELL if that word follows BOX, otherwise at column 80. In "BOX 0 1
    // 0 1 0 1 MULTCELL 2 2 1" BOX is at 1 and MULTCELL at 17, so columns 4 to 16 are copied.
    const int32_t end = mc > b + 3 ? mc - 1 : 80;
    line(rt::sub(cell, b + 3, std::max(end, b + 3)));
  } else {
    line("    -0.1      1.1      -0.1      1.1      -0.1     1.1 ");
  }
  line("  0   0   0   0  0");
  line("SBOND");
  // The result is needed for the POLYS line near the end, but the rules have to be written at this
  // place in the file.
  const int32_t polys = Write_Vesta_Bond_Rules(u);
  for (const char* t : {" ", "VECTR"}) line(t);
  for (const std::string& v : vectors) {
    // The record up to its last blank; the atom number after it.
    const std::string r = rt::trim(v);
    const size_t last = r.rfind(' ');
    // A record ending in "  1  5" is split at its last blank: the line keeps everything up to the
    // 1, and the 5 opens the next line as the atom number. The line of zeros after it closes this
    // vector.
    line(rt::trim(r.substr(0, last == std::string::npos ? 0 : last)));
    int32_t atom = 0;
    rt::read_list_ios(last == std::string::npos ? r : r.substr(last), atom);
    rt::write(u, "(I3,A)", atom, "  0  0  0  0");
    line("  0  0  0  0  0");
  }
  for (const char* t : {"  0  0  0  0  0", " ", "VECTT"}) line(t);
  for (const std::string& s : styles) line(rt::trim(s));
  for (const char* t : {"  0  0  0  0  0", " ", "STYLE", "MODEL   2  1  0", "SURFS   0  1  1", "SECTS  96  0"}) line(t);
  rt::write(u, "(A,I1)", "POLYS  ", polys);
  // 0 when the representation moves no atom, as single_structure then has nothing to scale.
  rt::write(u, "(A,F10.5)", "VECTS  ", scale);
  rt::close(u);
}

std::string Mode_Rotation_Text(const std::string& op) {
  std::string t = rt::fit(op, 40);
  for (char& c : t) {
    // A minus sign cannot be dropped here, since it may belong to a letter as in -z. Characters
    // not named in this chain, such as 0 or capital letters, pass unchanged.
    if (c == '+' || c == '/' || (c >= '1' && c <= '9')) c = ' ';
    else if (c == 'x') c = 'u';
    else if (c == 'y') c = 'v';
    else if (c == 'z') c = 'w';
  }
  // Blanks go before the signs are checked, so that a minus left by a translation stands directly
  // before its comma. "x-1/2,y,-z" becomes "u-,v,-w" here and "u,v,-w" after the last loop.
  std::string s;
  for (char c : t)
    if (c != ' ') s += c;
  std::string r;
  for (size_t i = 0; i < s.size(); ++i)
    if (!(s[i] == '-' && (i + 1 == s.size() || s[i + 1] == ','))) r += s[i];
  return r;
}

// Call once per phase and run: the parent is read from the atom arrays and the final structure is
// put back there, so a second call would add the mode shifts again.
void WRITE_MODE_STRUCTURES(int32_t n, int32_t nat) {
  const auto& ph = PHASE_SETTINGS;
  Mode_Phase m;
  m.n = n;
  m.magnetic = Magnetic_Group_Phase(n);
  for (int32_t j = 1; j <= 48; ++j)
    for (int32_t c = 1; c <= 3; ++c) m.mmax = std::max(m.mmax, std::fabs(ph.Mom_Cryst(c, j, n)));
  m.nat = std::max(nat, 0);
  // Atoms of all phases lie one after another in the arrays. With 5 and 3 atoms in phases 1 and 2,
  // phase 3 has first = 8 and begins at atom 9.
  for (int32_t q = 1; q < n; ++q) m.first += ph.Nat(q);
  // Keeps the mode loop within the slots that follow the first 97, even if the stored count is
  // negative or too large.
  m.namp = std::clamp(ph.N_amplitudes(n), 0, Max_Phase_Slots - 97);
  m.code = rt::trim(JOB_NAMES.CODFIL);
  for (int32_t w = 1; w <= m.nat; ++w) {
    const int32_t g = m.first + w;
    m.parent.push_back({ATOM_ARRAYS.ATOM_PAR(g, 1), ATOM_ARRAYS.ATOM_PAR(g, 2), ATOM_ARRAYS.ATOM_PAR(g, 3)});
    std::string colour = Blue;
    // Called for the colour alone; the returned text is not needed. An atom without a colour name
    // keeps blue.
    viewer_part(ATOM_ARRAYS.ATOM_INFO_TEXT(g), colour);
    m.colour.push_back(colour);
  }

  rt::write(Listing_Unit, "(/,A)", Rule);
  rt::write(Listing_Unit, "(A,I3)", "   === FINAL ATOMS POSITIONS CALCULATED FROM SYMMETRY MODES FOR PHASE: ", n);
  rt::write(Listing_Unit, "(A)", "   ===    Preceded by the structures corresponding to single modes     ===");
  rt::write(Listing_Unit, "(A,/)", Rule);
  rt::write(Summary_Unit, "(/,A)", Rule);
  rt::write(Summary_Unit, "(A,I3)", "   === FINAL ATOMS POSITIONS CALCULATED FROM SYMMETRY MODES FOR PHASE: ", n);
  rt::write(Summary_Unit, "(A,/)", Rule);

  int32_t cfl = 0;
  // The unit stays open while the single structures are written, as final_structure adds the atom
  // lines after this head and the closing instructions follow those.
  open_new(cfl, m.code + "_" + digits(n) + ".cfl");
  const auto& cell = ph.PHASE_CELL(n);
  rt::write(cfl, "(A)", "!");
  rt::write(cfl, "(A)", "Title " + rt::trim(" CFL-file generated from Brovenix for phase: " + rt::fit(ph.PHASE_NAME(n), 164)));
  std::string cell_line = "CELL";
  for (int32_t i = 1; i <= 3; ++i) cell_line += " " + num_std(cell.Lengths(i), cell.Length_Sigmas(i));
  for (int32_t i = 1; i <= 3; ++i) cell_line += " " + num_std(cell.Angles(i), cell.Angle_Sigmas(i));
  rt::write(cfl, "(A)", cell_line);
  rt::write(cfl, "(A)", "!");
  if (m.magnetic) shubnikov_head(cfl, n);
  else rt::write(cfl, "(A)", "SpGR  " + rt::trim(rt::fit(ph.SPG_SYMBOL(n), 20)));
  rt::write(cfl, "(A)", "!");
  const Operators ops = operator_texts(n, m.magnetic);

  if (m.nat >= 1) {
    // The selector of mode 1 decides for the whole phase: 2 or -2 gives one structure per
    // representation, -1, 0 or 1 one per mode. Larger values skip both and leave the final
    // structure alone.
    const int32_t s1 = std::abs(m.selector(1));
    if (s1 == 2) irrep_structures(m, ops);
    else if (s1 <= 1) mode_structures(m, ops);
  }
  // Runs for any selector, because later writers depend on the positions it stores. With no atoms
  // it writes just the headings.
  final_structure(m, cfl);

  rt::write(cfl, "(A)", "!");
  rt::write(cfl, "(A)", "!   Velkan instructions ");
  if (ph.Jdi(n) != 4) {
    rt::write(cfl, "(A)", "DISTANCE ");
    rt::write(cfl, "(A)", "RESTRAINTS ");
  }
  rt::write(cfl, "(A,2F8.4)", "DMAX ", ph.BV_Max_dst(n), ph.BV_Max_ang_dst(n));
  rt::write(cfl, "(A,F8.4)", "TOL  ", ph.BV_Tol(n));
  rt::close(cfl);
}

}  // namespace brovenix
