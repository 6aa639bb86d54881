// The magnetic block of the structure-viewer file: propagation vectors,
// magnetic symmetry and, per magnetic atom, its position and the Fourier
// coefficient of its moment along the crystal axes, for every way the
// control file describes moments (components, spherical, multi-helix, basis
// functions, conical spiral, symmetry-mode moments).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "crystlib/math/zorl_math_general.h"
#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/rational/zorl_rational_arithmetic.h"
#include "crystlib/superspace/zorl_rational_groups.h"
#include "crystlib/superspace/zorl_superspacegroups.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "engine/output/magnetic_cif_ssg.h"
#include "engine/output/output_driver.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/vector_transforms.h"
#include "engine/structure_factors/magnetic_descriptions.h"
#include "engine/structure_factors/moment_symbol.h"
#include "engine/structure_factors/superspace_phase_records.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

using V3 = std::array<float, 3>;
PHASE_SETTINGS_Type& PH() { return PHASE_SETTINGS; }
ATOM_ARRAYS_Type& AT() { return ATOM_ARRAYS; }

std::string No_Blanks(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  return s;
}

// Group and options texts of an atom (the group text carries over from the
// last atom that set one).
void Atom_Texts(int32_t a, std::string& group, std::string& options, int32_t highest_colour = 20) {
  // The text is brought to 80 characters, so the value 81 used further down stands for one past
  // its end. Positions from rt::index count from 1, and 0 means not found.
  const std::string info = rt::fit(AT().ATOM_INFO_TEXT(a), 80);
  const std::string upper = rt::upper(info);
  // With the word ENVELOP present, everything from that word to the end becomes the group text and
  // the atom gets no drawing options. On the other path the group is left untouched, which is why
  // callers keep one string across their atom loop.
  const size_t w = static_cast<size_t>(rt::index(upper, "ENVELOP"));
  if (w > 0) {
    group = info.substr(w - 1);
    options.clear();
    return;
  }
  // The options run from just after the # up to just before BOND, or before CONN when there is no
  // BOND, or to the end. In "# COLOR RED CONN" the # is at 1 and CONN at 13, so characters 2 to 12
  // are passed on. Without a # the text is taken from its start.
  const size_t h = static_cast<size_t>(rt::index(upper, "#"));
  size_t e = static_cast<size_t>(rt::index(upper, "BOND"));
  if (e == 0) e = static_cast<size_t>(rt::index(upper, "CONN"));
  if (e == 0) e = 81;
  // The test on e also protects the unsigned subtraction: with the bond word before the # or right
  // after it, e - 1 - h would wrap or give nothing, so an empty text is passed instead.
  options = Drawing_Options(e > h + 1 ? info.substr(h, e - 1 - h) : std::string(), highest_colour);
}

// Writes one SKP record: k is the position of the propagation vector among the K lines written
// earlier, so callers must number it in that same order. The options follow after two blanks, or
// nothing follows when they are blank. The narrow form uses nine columns per component instead of
// ten.
void Moment_Line(int32_t u, int32_t k, int32_t second, const V3& r, const V3& i, float phase, const std::string& options,
                 bool narrow = false) {
  const std::string tail = rt::trim(options).empty() ? std::string() : "  " + rt::trim(options);
  rt::write(u, narrow ? "(A,2I3,3F9.5,2X,3F9.5,2X,F9.5,A)" : "(A,2I3,3F10.5,2X,3F10.5,2X,F9.5,A)",
            "SKP" + std::string(9, ' '), k, second, r[0], r[1], r[2], i[0], i[1], i[2], phase, tail);
}

// Writes the MATOM record that the SKP records of the same atom must follow. The symbol is held to
// four columns, and narrow changes the width of the coordinates alone.
void Atom_Line(int32_t u, const std::string& name, const std::string& symbol, const V3& x, const std::string& group,
               bool narrow) {
  rt::write(u, narrow ? "(A,A,2X,A,2X,3F9.5,A)" : "(A,A,2X,A,2X,3F10.5,A)", "MATOM ", name, rt::fit(symbol, 4), x[0],
            x[1], x[2], "  SCALE 1.0 GROUP " + rt::trim(group));
}

void Identity_Pair(int32_t u) {
  rt::write_line(u, "SYMM  x,y,z");
  rt::write_line(u, "MSYM  u,v,w,0.0");
}

// The stored lines (cut to 132 characters when asked), then for a
// centrosymmetric phase the inversion partners of the SYMM lines (rotation
// negated, translation kept) unless only the stored lines are wanted.
void Stored_Lines(int32_t n, int32_t u, bool inversions = true, bool cut = false) {
  const int32_t lines = std::min(PH().N_SYM_LINES(n), 7680);
  for (int32_t k = 1; k <= lines; ++k) {
    const std::string line = rt::adjustl(cut ? rt::fit(PH().SYM_LINES(k, n), 132) : PH().SYM_LINES(k, n));
    // The keyword is split off at the first blank and the remainder loses its blanks, so "SYMM  x,
    // y, z" comes out as "SYMM x,y,z". A line without a blank is all keyword.
    const size_t blank = line.find(' ');
    const std::string key = line.substr(0, std::min(blank, line.size()));
    const std::string rest = blank == std::string::npos ? std::string() : No_Blanks(line.substr(blank));
    rt::write_line(u, rt::trim(key + " " + rest));
  }
  if (PH().Cen(n) != 2 || !inversions) return;
  for (int32_t k = 1; k <= lines; ++k) {
    const std::string line = rt::adjustl(PH().SYM_LINES(k, n));
    if (rt::upper(line.substr(0, std::min<size_t>(4, line.size()))) != "SYMM") continue;
    zorl::IntMat3 rot{};
    zorl::RealVec3 t{};
    // The error flag is shared state, so it is cleared before each parse; otherwise one unreadable
    // line would also drop the partners of the lines after it. Reading starts at position 5,
    // behind the keyword, and a line that fails to parse gets no partner.
    zorl::Reset_Symmetry_Error();
    zorl::Read_Symmetry_Op(line, 5, rot, &t);
    if (zorl::Symmetry_Error) continue;
    for (int32_t i = 1; i <= 3; ++i)
      for (int32_t j = 1; j <= 3; ++j) rot(i, j) = -rot(i, j);
    rt::write_line(u, "SYMM " + No_Blanks(zorl::Op_Symbol_From_Matrix(rot, t)));
  }
}

void Shubnikov_Pairs(int32_t n, int32_t u) {
  const auto& g = PH().PHASE_MAG_GROUP(n);
  // The count is held to the shorter of the two symbol lists as well as the multiplicity, because
  // each step reads both. If either list is not allocated the count is 0 and no operator is
  // written.
  const int32_t nops = g.Op_Symbols.allocated() && g.MOp_Symbols.allocated()
                           ? std::min({g.Multiplicity, static_cast<int32_t>(g.Op_Symbols.ubound(1)),
                                       static_cast<int32_t>(g.MOp_Symbols.ubound(1))})
                           : 0;
  for (int32_t k = 1; k <= nops; ++k) {
    rt::write_line(u, "SYMM  " + rt::trim(rt::fit(g.Op_Symbols(k), 40)));
    rt::write_line(u, "MSYM  " + rt::trim(rt::fit(g.MOp_Symbols(k), 40)) + ",0.0");
  }
}

// The space group's operators with their moment operators under the time
// inversions of the phase, then for a centrosymmetric group the inversion
// partners under t(i) t(N + 1).
void Group_Pairs(int32_t n, int32_t u) {
  const auto& g = PH().PHASE_SPG(n);
  const int32_t nsym = std::min(PH().Nsym(n), 384);
  const int32_t count = g.Centre_Code == 2 ? 2 * nsym : nsym;
  // Both the operators and their texts are read at index k, so the loop stops at the shorter list;
  // an unallocated list gives 0 and an empty loop.
  const int32_t available = std::min(g.Ops.allocated() ? static_cast<int32_t>(g.Ops.ubound(1)) : 0,
                                     g.Op_Texts.allocated() ? static_cast<int32_t>(g.Op_Texts.ubound(1)) : 0);
  for (int32_t k = 1; k <= std::min(count, available); ++k) {
    // The inversion partners are taken to follow the first nsym operators in the same order. With
    // nsym = 4 in a centrosymmetric group, k = 6 is the partner of operator 2 and has the time
    // inversion t(2) t(5).
    const int32_t i = k <= nsym ? k : k - nsym;
    const int32_t t = k <= nsym ? PH().Time_Reversal(i, n) : PH().Time_Reversal(i, n) * PH().Time_Reversal(nsym + 1, n);
    std::string symbol;
    MAG_OPER_SYMBOL(g.Ops(k).Rotation, t, symbol);
    rt::write_line(u, "SYMM " + rt::fit(g.Op_Texts(k), 50));
    rt::write_line(u, "MSYM " + rt::trim(symbol) + ",0.0");
  }
}

// The matrix and the lengths of the phase's cell, which together bring a vector to components
// along the crystal axes. The two functions below apply them in different orders.
struct Frame {
  zorl::RealMat3 m{};
  zorl::RealVec3 l{};
};

// L * (M v)
V3 Crystal(const Frame& f, const V3& v) {
  V3 r{};
  for (int32_t i = 1; i <= 3; ++i) {
    // The row sum is kept in double and becomes a float after the length factor.
    double x = 0;
    for (int32_t j = 1; j <= 3; ++j) x += f.m(i, j) * v[static_cast<size_t>(j - 1)];
    r[static_cast<size_t>(i - 1)] = static_cast<float>(f.l(i) * x);
  }
  return r;
}

// M (L * v): the cell lengths enter before the matrix.
V3 Crystal_Lengths_First(const Frame& f, const V3& v) {
  // Row i is the sum of m(i,j) l(j) v(j), whereas Crystal gives l(i) times the sum of m(i,j) v(j).
  // The two agree for equal cell lengths or a diagonal matrix but not in general, so they can't be
  // exchanged.
  V3 r{};
  for (int32_t i = 1; i <= 3; ++i)
    for (int32_t j = 1; j <= 3; ++j)
      r[static_cast<size_t>(i - 1)] += static_cast<float>(f.m(i, j) * f.l(j)) * v[static_cast<size_t>(j - 1)];
  return r;
}

// The Fourier coefficient R, I of atom a along the crystal axes: the
// multi-helix rule (Hel 2), the spherical rule when spherical, else the
// components as stored.
void Fourier_Coefficients(int32_t n, int32_t a, const Frame& f, bool spherical, V3& R, V3& I) {
  auto P = [&](int32_t s) { return AT().ATOM_PAR(a, s); };
  if (PH().Hel(n) == 2) {
    // Slots 8 to 10 fix the two helix axes; slot 6 scales the first for the real part and slot 7
    // the second for the imaginary part. This rule comes first, so it overrides the spherical
    // flag.
    V3 uu{}, vv{};
    Helix_Axes(P(8), P(9), P(10), uu, vv);
    R = Crystal(f, {P(6) * uu[0], P(6) * uu[1], P(6) * uu[2]});
    I = Crystal(f, {P(7) * vv[0], P(7) * vv[1], P(7) * vv[2]});
  } else if (spherical) {
    zorl::RealVec3 r{}, i{};
    // Slots 6 to 8 hold modulus and angles of the real part, slots 9 to 11 those of the imaginary
    // part; each triple is converted by itself.
    MOMENT_SPH_TO_CRYST(P(6), P(7), P(8), f.m, f.l, r);
    MOMENT_SPH_TO_CRYST(P(9), P(10), P(11), f.m, f.l, i);
    R = {r(1), r(2), r(3)};
    I = {i(1), i(2), i(3)};
  } else {
    R = {P(6), P(7), P(8)};
    I = {P(9), P(10), P(11)};
  }
}

// The complex moment of atom a under operator s from its basis-function
// coefficients C1..C9 (slots 6-11, 13-15) and representation g.
void Basis_Moment(int32_t n, int32_t a, int32_t g, int32_t s, V3& re, V3& im) {
  // Slot 12 is passed over because it holds the phase, which the callers write in the SKP record
  // separately.
  const int32_t cslots[9] = {6, 7, 8, 9, 10, 11, 13, 14, 15};
  re = {};
  im = {};
  // A representation number outside 1 to 9 leaves the moment at zero rather than reading beyond
  // the basis tables, and at most nine coefficients are used.
  for (int32_t b = 1; b <= std::min(PH().N_Bas(n), 9) && g >= 1 && g <= 9; ++b) {
    const float c = AT().ATOM_PAR(a, cslots[b - 1]);
    const bool imaginary = PH().Ci_Imag_Flag(b, n) == 1;
    for (int32_t k = 1; k <= 3; ++k) {
      // For c = 2, B = 1 and B' = 0.5 a real coefficient adds 2 to the real and 1 to the imaginary
      // part; an imaginary one adds -1 and 2.
      const float rb = PH().BASR(k, b, g, s), ib = PH().BASI(k, b, g, s);
      // c (B + i B') with c real, or i c (B + i B') = c (-B' + i B)
      re[static_cast<size_t>(k - 1)] += imaginary ? -c * ib : c * rb;
      im[static_cast<size_t>(k - 1)] += imaginary ? c * rb : c * ib;
    }
  }
}

}  // namespace

// Writes the whole block between braces to the open unit u. The phase's atoms are those at offset
// + 1 to offset + Nat(n), so offset must be the number of atoms in the phases before it. The mode
// decides where the symmetry operators come from, which atoms are taken, how the moments are read
// and the column widths.
void WRITE_ZUV_MAGNETIC_BLOCK(int32_t n, int32_t offset, int32_t u, int32_t mode) {
  const int32_t jbt = PH().Jbt(n), ajbt = std::abs(jbt), isy = PH().Isy(n), nvk = PH().Nvk(n);
  const bool conical = ajbt == 5;
  const int32_t irf = PHASE_PATTERN_PARAMETERS.Irf(n, 1);
  const zorl::CELL_TYPE& cell = PH().PHASE_CELL(n);
  const Frame f{cell.Orth_Cr_cel, cell.Lengths};
  const std::string zero_vector = "K     0.00000   0.00000   0.00000";
  rt::write_line(u, " ");
  rt::write_line(u, "{");
  const std::string symbol = rt::adjustl(rt::fit(PH().SPG_SYMBOL(n), 20));
  if (Magnetic_Group_Phase(n) && !conical)
    rt::write_line(u, "LATTICE  P");
  else
    rt::write_line(u, "LATTICE " + symbol.substr(0, 1));
  auto k_line = [&](int32_t k) {
    rt::write(u, "(A,3F10.5)", "K  ", PH().PVK(1, k, n), PH().PVK(2, k, n), PH().PVK(3, k, n));
  };
  // The order of the K lines fixes the numbers in the SKP records below. For a conical phase with
  // Irf 0 the zero vector is number 1 and the propagation vector number 2; otherwise the
  // propagation vector itself is number 1.
  if (conical) {
    if (irf == 0) rt::write_line(u, zero_vector);
    k_line(1);
  } else if (nvk == 0) {
    rt::write_line(u, zero_vector);
  } else {
    // For an augmented list the first half alone is written, so four stored vectors give two K
    // lines. At most 24 lines are written.
    const int32_t count = rt::same(PH().K_Augmented(n), "Y") ? nvk / 2 : nvk;
    for (int32_t k = 1; k <= std::min(count, 24); ++k) k_line(k);
  }
  const bool stored = PH().N_SYM_LINES(n) > 0;
  // The order of these tests matters: in mode -10 an Isy of 2 is kept away from the stored lines
  // and takes the operators of the magnetic group, even when stored lines exist. The space group's
  // own operators are used when the first time inversion is 1, and the identity is the last
  // resort.
  if (conical) {
    Identity_Pair(u);
  } else if (mode != -10) {
    if (stored && isy != -2) Stored_Lines(n, u);
    else Identity_Pair(u);
  } else if (stored && isy != -2 && isy != 2) {
    Stored_Lines(n, u);
  } else if (isy == 2) {
    Shubnikov_Pairs(n, u);
  } else if (PH().Time_Reversal(1, n) == 1) {
    Group_Pairs(n, u);
  } else {
    Identity_Pair(u);
  }

  std::string group, options;
  const int32_t nat = PH().Nat(n);
  const bool narrow_mode = mode == -1;
  if (conical) {
    V3 e1{}, e2{}, e3{};
    for (int32_t j = 1; j <= nat; ++j) {
      const int32_t a = offset + j;
      auto P = [&](int32_t s) { return AT().ATOM_PAR(a, s); };
      // The cone axes come from slots 9 and 10 of the first atom and serve all atoms of the phase,
      // so those slots are not read for later atoms.
      if (j == 1) Cone_Frame(P(9), P(10), e1, e2, e3);
      Atom_Texts(a, group, options);
      // The moment in slot 6 is split by the cone angle in slot 7: a moment of 4 at 30 degrees
      // gives 2 across the cone axis (along e1 and e2) and about 3.464 along it (e3).
      const float sn = P(6) * zorl::Sin_Deg(P(7)), cs = P(6) * zorl::Cos_Deg(P(7));
      V3 R = Crystal_Lengths_First(f, e1), I = Crystal_Lengths_First(f, e2), A = Crystal_Lengths_First(f, e3);
      for (size_t k = 0; k < 3; ++k) {
        R[k] *= sn;
        I[k] *= sn;
        A[k] *= cs;
      }
      const V3 x{P(1), P(2), P(3)};
      // The phase, in fractions of a turn, is k.x plus the two phases in slots 8 and 12. For k =
      // (0, 0, 0.25), z = 0.5 and slots of 0.1 and 0 it is 0.125 + 0.1 = 0.225.
      const float phase = PH().PVK(1, 1, n) * x[0] + PH().PVK(2, 1, n) * x[1] + PH().PVK(3, 1, n) * x[2] + P(8) + P(12);
      Atom_Line(u, rt::fit(AT().ATOM_LABEL(a), 6), Chemical_Symbol(AT().Typ(a), true), x, group, mode >= 1);
      // With the zero vector listed, the constant part along the cone axis goes on vector 1
      // without a phase and the rotating part on vector 2. Otherwise the rotating part is written
      // alone, on vector 1.
      if (irf == 0) {
        Moment_Line(u, 1, 1, A, {0, 0, 0}, 0.0f, options);
        Moment_Line(u, 2, 1, R, I, phase, mode == -1 ? std::string() : options);
      } else {
        Moment_Line(u, 1, 1, R, I, phase, options, mode >= 1);
      }
    }
  } else if (isy == -2) {
    const int32_t base = First_Irrep_Of(n);
    const auto& ops = PH().PHASE_SPG(n).Ops;
    const int32_t nsym = std::min(PH().Nsym(n), ops.allocated() ? static_cast<int32_t>(ops.ubound(1)) : 0);
    for (int32_t j = 1; j <= nat; ++j) {
      const int32_t a = offset + j, nt = AT().N_t(a);
      if (nt == 0 || nt == 2) continue;
      Atom_Texts(a, group, options);
      // The atom's Mag counts from the first representation of this phase, so base must be added
      // before the basis tables are read.
      const int32_t g = base + AT().Mag(a);
      // Each operator has its own basis functions and hence its own moment, so the atom is written
      // once per operator at R x + t. The position is not brought back into the cell.
      for (int32_t s = 1; s <= std::min(nsym, 384); ++s) {
        V3 x{};
        for (int32_t i = 1; i <= 3; ++i) {
          float v = ops(s).Translation(i);
          for (int32_t k = 1; k <= 3; ++k) v += static_cast<float>(ops(s).Rotation(i, k)) * AT().ATOM_PAR(a, k);
          x[static_cast<size_t>(i - 1)] = v;
        }
        V3 re{}, im{};
        Basis_Moment(n, a, g, s, re, im);
        // The operator number is appended to keep the images apart: label Fe1 under operator 3
        // becomes Fe1_3, because the blanks of the I3 field are removed.
        const std::string name =
            rt::fit(No_Blanks(rt::trim(AT().ATOM_LABEL(a)) + "_" + rt::write_string("(I3)", s)), 15);
        Atom_Line(u, name, Chemical_Symbol(AT().Typ(a), true), x, group, narrow_mode);
        Moment_Line(u, AT().Vek(a) == 0 ? 1 : std::abs(AT().Vek(a)), 1, re, im, AT().ATOM_PAR(a, 12), options);
      }
    }
  } else {
    int32_t written = 0;
    for (int32_t j = 1; j <= nat; ++j) {
      const int32_t a = offset + j;
      if (mode == -10 && !(AT().N_t(a) == 1 || AT().N_t(a) == 3)) continue;
      // Counted after the filter above, because Mom_Cryst is indexed by the magnetic atoms taken
      // so far and not by j. Beyond the 48th atom the moment written from that table stays zero.
      ++written;
      auto P = [&](int32_t s) { return AT().ATOM_PAR(a, s); };
      const V3 x{P(1), P(2), P(3)};
      Atom_Texts(a, group, options);
      V3 R{}, I{};
      if (jbt == -6 && mode == -10 && PH().Hel(n) != 2) {
        if (written <= 48) R = {PH().Mom_Cryst(1, written, n), PH().Mom_Cryst(2, written, n), PH().Mom_Cryst(3, written, n)};
      } else {
        // Which Jbt means spherical depends on the mode: -1 outside mode -10, and -10 within it.
        // In the other cases the slots are read as components, unless the helix rule applies.
        Fourier_Coefficients(n, a, f, (jbt == -1 && mode != -10) || (jbt == -10 && mode == -10), R, I);
      }
      // An atom at the place of an earlier one gets no MATOM record, just a further SKP record
      // behind the lines already written. Atoms that share a site must therefore stand one after
      // another in the list. Offsets of 0.0004 in two coordinates add up to 0.0008 and still count
      // as the same place.
      bool repeated = false;
      for (int32_t q = 1; q < j && !repeated; ++q) {
        const int32_t b = offset + q;
        repeated = std::fabs(x[0] - AT().ATOM_PAR(b, 1)) + std::fabs(x[1] - AT().ATOM_PAR(b, 2)) +
                       std::fabs(x[2] - AT().ATOM_PAR(b, 3)) <
                   0.001f;
      }
      if (!repeated) Atom_Line(u, rt::fit(AT().ATOM_LABEL(a), 6), Chemical_Symbol(AT().Typ(a), true), x, group, false);
      Moment_Line(u, AT().Vek(a) == 0 ? 1 : std::abs(AT().Vek(a)), AT().Mag(a), R, I, P(12), options);
    }
  }
  rt::write_line(u, "}");
}

namespace {

// The 3-D part of a superspace operator text x1,x2,x3,x4,...: the text before
// its third comma.
std::string Three_D_Part(const std::string& text) {
  // For "x1,x2,x3+1/2,x4,1" this returns "x1,x2,x3+1/2". A text with fewer than three commas is
  // returned whole.
  size_t at = std::string::npos, from = 0;
  for (int32_t c = 0; c < 3; ++c) {
    at = text.find(',', from);
    if (at == std::string::npos) break;
    from = at + 1;
  }
  return rt::trim(at == std::string::npos ? text : text.substr(0, at));
}

// The average moment or one wave part of atom a from slot s along the crystal
// axes: as written for Jbt 7, else modulus, azimuth and polar angle.
V3 Wave_Part(int32_t n, int32_t a, int32_t s, const Frame& f) {
  const V3 v{AT().ATOM_PAR(a, s), AT().ATOM_PAR(a, s + 1), AT().ATOM_PAR(a, s + 2)};
  if (PH().Jbt(n) == 7) return v;
  zorl::RealVec3 r{};
  MOMENT_SPH_TO_CRYST(v[0], v[1], v[2], f.m, f.l, r);
  return {r(1), r(2), r(3)};
}

}  // namespace

// The Fourier coefficient of wave h of an atom under a superspace operator
// {R, R_M, R_I | t, t_I}: the image's wave is the wave g with Q_h = s Q_g R_I
// (s = +1, or -1 for the opposite vector, which conjugates it), and the image
// at x' = R x + t has the moment of the atom at internal coordinate
// J (k.x' - R_M x - t_I) (J the inverse of R_I), which puts the phase
// psi = -2 pi s Q_g.(R_M x + t_I) on the wave. With the rotated parts
// c = Q C_h, d = Q S_h the image's cosine and sine parts on wave g are
// c cos psi + d sin psi and s (d cos psi - c sin psi).
void WRITE_SUPERSPACE_ZUV(int32_t n, int32_t offset, int32_t u) {
  const zorl::ESSGROUP_TYPE* group = PH().PHASE_SSG(n);
  const zorl::KVECT_INFO_TYPE* kinfo = PH().PHASE_KVECT(n);
  // The return after the message keeps the null group from being used below should the call come
  // back.
  if (group == nullptr) {
    STOP_MESSAGE(" => The superspace group of phase " + std::to_string(n) + " was not set up", 1);
    return;
  }
  // An operator matrix has three space rows, d internal rows and a last one, with the translations
  // in column D. One modulation vector gives D = 5, internal row 4 and translations in column 5.
  // The limit of three also fits the fixed arrays for the internal part below.
  const int32_t D = group->Op_Dimension, d = kinfo != nullptr ? kinfo->N_Kv : 0;
  if (d < 0 || d > 3 || D != 4 + d) {
    STOP_MESSAGE(" => The structure-viewer file of phase " + std::to_string(n) + " needs 0 to 3 modulation vectors", 1);
    return;
  }
  const int32_t nk = kinfo != nullptr ? kinfo->N_Qc : 0;
  const zorl::CELL_TYPE& cell = PH().PHASE_CELL(n);
  const Frame f{cell.Orth_Cr_cel, cell.Lengths};
  const int32_t nops = std::min(group->Multiplicity, group->Op.allocated() ? static_cast<int32_t>(group->Op.ubound(1)) : 0);

  rt::write_line(u, "!   FILE for Brovenix Studio: generated automatically by Brovenix ");
  rt::write_line(u, "!Title: " + rt::trim(rt::fit(PH().PHASE_NAME(n), 164)));
  rt::write_line(u, "!Symmetry Operators of the 3D part of SuperSpace Group: " + rt::trim(rt::fit(group->SSG_Symbol, 34)));
  std::vector<std::string> parts;
  for (int32_t k = 1; k <= nops; ++k) {
    const std::string part = Three_D_Part(Superspace_Operator_Text(*group, k));
    // Operators that differ just in their internal part share the same 3-D text, so it is written
    // once, at its first appearance.
    if (std::find(parts.begin(), parts.end(), part) != parts.end()) continue;
    parts.push_back(part);
    rt::write_line(u, "SYMM  " + part);
  }
  Write_Cell_And_Box(n, u, true);
  Write_Atom_Lines(n, offset, u, 19);

  rt::write_line(u, " ");
  rt::write_line(u, "{");
  if (Magnetic_Group_Phase(n))
    rt::write_line(u, "LATTICE  P");
  else
    rt::write_line(u, "LATTICE " + rt::adjustl(rt::fit(PH().SPG_SYMBOL(n), 20)).substr(0, 1));
  // The zero vector carries the average moment as number 1, which puts wave i on number i + 1.
  rt::write_line(u, "K     0.00000   0.00000   0.00000");
  // Dereferences kinfo without a test: when it is null nk is 0, and the loops that call this are
  // then empty.
  auto coefficient = [&](int32_t j, int32_t i) { return kinfo->Q_Coeff(j, i); };
  for (int32_t i = 1; i <= nk; ++i) {
    // Wave i has the vector sum over j of Q(j,i) k_j; a single k = (0, 0, 0.3) with coefficient 2
    // gives (0, 0, 0.6).
    V3 K{};
    for (int32_t j = 1; j <= d; ++j)
      for (int32_t c = 1; c <= 3; ++c) K[static_cast<size_t>(c - 1)] += static_cast<float>(coefficient(j, i)) * PH().PVK(c, j, n);
    rt::write(u, "(A,3F10.5)", "K  ", K[0], K[1], K[2]);
  }
  // The identity is enough here because the loop below writes the images of each atom under the
  // group's operators itself.
  Identity_Pair(u);

  // The atoms hold six waves (slots 21 to 56); further waves have none.
  const int32_t held = std::min(nk, 6);
  std::string group_text, options;
  for (int32_t j = 1; j <= PH().Nat(n); ++j) {
    const int32_t a = offset + j;
    if (AT().N_t(a) != 1 && AT().N_t(a) != 3) continue;
    Atom_Texts(a, group_text, options, 19);
    const std::string symbol = Chemical_Symbol(AT().Typ(a), true);
    const V3 x{AT().ATOM_PAR(a, 1), AT().ATOM_PAR(a, 2), AT().ATOM_PAR(a, 3)};
    const V3 m0 = Wave_Part(n, a, 6, f);
    std::vector<V3> C(static_cast<size_t>(held)), S(static_cast<size_t>(held));
    for (int32_t h = 1; h <= held; ++h) {
      // Each wave takes six slots, cosine part first: wave 1 uses 21 to 23 and 24 to 26, wave 2
      // uses 27 to 29 and 30 to 32.
      C[static_cast<size_t>(h - 1)] = Wave_Part(n, a, 21 + 6 * (h - 1), f);
      S[static_cast<size_t>(h - 1)] = Wave_Part(n, a, 24 + 6 * (h - 1), f);
    }
    std::vector<V3> generated;
    for (int32_t g = 1; g <= nops; ++g) {
      const zorl::SYMM_OPER_TYPE& o = group->Op(g);
      zorl::IntMat3 E{};
      const V3 p = Superspace_Image(o, D, x, E);
      // The first operator that reaches a position decides the moment written there; later ones
      // that land within 0.001 of it are skipped.
      const bool repeated = std::any_of(generated.begin(), generated.end(), [&](const V3& q) {
        return std::fabs(p[0] - q[0]) + std::fabs(p[1] - q[1]) + std::fabs(p[2] - q[2]) < 0.001f;
      });
      if (repeated) continue;
      generated.push_back(p);
      // A moment is an axial vector, so an improper rotation adds a factor -1, and time inversion
      // adds another. For the plain inversion Det = -1 and E = -1 cancel, which leaves the moment
      // unchanged.
      const int32_t sign = o.Det * o.Time_Inv;
      auto turn = [&](const V3& v) {
        V3 r{};
        for (int32_t i = 1; i <= 3; ++i)
          for (int32_t c = 1; c <= 3; ++c)
            r[static_cast<size_t>(i - 1)] += static_cast<float>(sign * E(i, c)) * v[static_cast<size_t>(c - 1)];
        return r;
      };
      // Internal part of the operator: R_I, and R_M x + t_I of the atom.
      std::array<std::array<int32_t, 3>, 3> RI{};
      std::array<double, 3> shift{};
      for (int32_t r = 0; r < d; ++r) {
        // The translation may be a fraction and is converted to a real, while the matrix entries
        // are integers and are rounded to them.
        shift[static_cast<size_t>(r)] = zorl::Rational_To_Real(o.Mat(4 + r, D));
        for (int32_t c = 0; c < 3; ++c)
          shift[static_cast<size_t>(r)] += zorl::Rational_Nint(o.Mat(4 + r, 1 + c)) * x[static_cast<size_t>(c)];
        for (int32_t c = 0; c < d; ++c) RI[static_cast<size_t>(r)][static_cast<size_t>(c)] = zorl::Rational_Nint(o.Mat(4 + r, 4 + c));
      }
      // Sized by nk and not by the waves held, since a target may be any wave of the list. Both
      // start at zero and are added to, so two source waves with one target are summed.
      std::vector<V3> Rw(static_cast<size_t>(nk)), Iw(static_cast<size_t>(nk));
      for (int32_t h = 1; h <= held; ++h) {
        // The wave g and sign s with Q_h = s Q_g R_I; a wave that the
        // operator maps outside the phase's list stays on its own line.
        int32_t target = h, s = 1;
        bool found = false;
        // With one modulation vector and R_I = -1, wave 1 gives v = -1: the sign +1 fails and -1
        // matches, so the target is wave 1 itself with s = -1. The comparison is exact because the
        // coefficients are integers.
        for (int32_t q = 1; q <= nk && !found; ++q)
          for (int32_t sg : {1, -1}) {
            bool equal = true;
            for (int32_t c = 0; c < d && equal; ++c) {
              int32_t v = 0;
              for (int32_t r = 0; r < d; ++r) v += coefficient(r + 1, q) * RI[static_cast<size_t>(r)][static_cast<size_t>(c)];
              equal = sg * v == coefficient(c + 1, h);
            }
            if (equal) {
              target = q;
              s = sg;
              found = true;
              break;
            }
          }
        double arg = 0.0;
        for (int32_t r = 0; r < d; ++r) arg += coefficient(r + 1, target) * shift[static_cast<size_t>(r)];
        // For Q_g = 1, s = 1, x = 0 and t_I = 1/2 the phase is -pi, which reverses both parts of
        // the wave.
        const double psi = -6.283185307179586 * s * arg;
        const float cp = static_cast<float>(std::cos(psi)), sp = static_cast<float>(std::sin(psi));
        const V3 c = turn(C[static_cast<size_t>(h - 1)]), dd = turn(S[static_cast<size_t>(h - 1)]);
        V3& R = Rw[static_cast<size_t>(target - 1)];
        V3& I = Iw[static_cast<size_t>(target - 1)];
        for (size_t k = 0; k < 3; ++k) {
          R[k] += c[k] * cp + dd[k] * sp;
          I[k] += static_cast<float>(s) * (dd[k] * cp - c[k] * sp);
        }
      }
      Atom_Line(u, rt::fit(AT().ATOM_LABEL(a), 6), symbol, p, group_text, false);
      Moment_Line(u, 1, 1, turn(m0), {0, 0, 0}, 0.0f, options);
      // The phase column is 0 because psi is already worked into the two parts. Every wave of the
      // list gets its record, also one whose parts are zero, so the numbers stay in step with the
      // K lines.
      for (int32_t i = 1; i <= nk; ++i)
        Moment_Line(u, i + 1, 1, Rw[static_cast<size_t>(i - 1)], Iw[static_cast<size_t>(i - 1)], 0.0f, options);
    }
  }
  rt::write_line(u, "}");
}


// Writes one complete viewer file per magnetic domain of phase n, with the moments turned by the
// domain's matrix. Nothing is written when the set number is outside 1 to 3, when the set is
// marked as a twin or when it has no domains; at most 24 domains are handled.
void WRITE_DOMAIN_ZUV(int32_t n) {
  const int32_t set = PH().Mag_Domain_Set(n);
  if (set < 1 || set > 3) return;
  const int32_t domains = std::min(PH().MD_N_Domains(set), 24);
  if (PH().MD_Twin(set) || domains == 0) return;
  // The atoms of all phases lie one after another in the atom arrays, so the phase starts after
  // the atoms of those before it.
  int32_t offset = 0;
  for (int32_t q = 1; q < n; ++q) offset += PH().Nat(q);
  const int32_t isy = PH().Isy(n), nvk = PH().Nvk(n), jbt = PH().Jbt(n);
  const bool moved = PH().MD_Translation(set);
  const zorl::CELL_TYPE& cell = PH().PHASE_CELL(n);
  const Frame f{cell.Orth_Cr_cel, cell.Lengths};
  const std::string code = rt::trim(JOB_NAMES.CODFIL);
  for (int32_t d = 1; d <= domains; ++d) {
    // Applies the domain's matrix to components along the crystal axes. Rows (0 -1 0), (1 0 0), (0
    // 0 1) turn (1, 0, 0) into (0, 1, 0).
    auto turn = [&](const V3& v) {
      V3 r{};
      for (int32_t i = 1; i <= 3; ++i)
        for (int32_t j = 1; j <= 3; ++j)
          r[static_cast<size_t>(i - 1)] += static_cast<float>(PH().MD_Matrix(i, j, d, set)) * v[static_cast<size_t>(j - 1)];
      return r;
    };
    // Each domain takes a free unit and closes it at the end of its pass, so one file is open at a
    // time here. An existing file of the same name is replaced.
    const int32_t u = rt::free_unit();
    rt::open(u, rt::Open{.file = code + "_ph" + std::to_string(n) + "_dom" + std::to_string(d) + ".zuv",
                         .status = rt::Status::Replace, .action = rt::Action::Write});
    rt::write(u, "(A,I2)", "!   FILE for Brovenix Studio: Magnetic Domain #", d);
    rt::write(u, "(A,A)", "!Title: ", rt::fit(PH().PHASE_NAME(n), 164));
    rt::write(u, "(A,A)", "SPACEG ", rt::fit(PH().SPG_SYMBOL(n), 20));
    Write_Cell_And_Box(n, u);
    rt::write_line(u, " ");
    rt::write_line(u, "{");
    rt::write_line(u, "LATTICE " + rt::fit(PH().SPG_SYMBOL(n), 20).substr(0, 1));
    if (nvk == 0) {
      rt::write_line(u, "K     0.00000   0.00000   0.00000");
    } else {
      const int32_t count = rt::same(PH().K_Augmented(n), "Y") ? nvk / 2 : nvk;
      for (int32_t k = 1; k <= std::min(count, 24); ++k)
        rt::write(u, "(A,3F10.5)", "K  ", PH().PVK(1, k, n), PH().PVK(2, k, n), PH().PVK(3, k, n));
    }
    if (isy == -2 || PH().N_SYM_LINES(n) <= 0)
      Identity_Pair(u);
    else
      Stored_Lines(n, u, false, true);
    // Declared inside the domain loop so that each file starts with an empty group text and takes
    // nothing over from the last atom of the previous file.
    std::string group, options;
    const auto& ops = PH().PHASE_SPG(n).Ops;
    const int32_t nsym = std::min(PH().Nsym(n), ops.allocated() ? static_cast<int32_t>(ops.ubound(1)) : 0);
    for (int32_t j = 1; j <= PH().Nat(n); ++j) {
      const int32_t a = offset + j;
      if (isy == -2 && (AT().N_t(a) == 0 || AT().N_t(a) == 2)) continue;
      auto P = [&](int32_t s) { return AT().ATOM_PAR(a, s); };
      V3 x{P(1), P(2), P(3)};
      // Positions are turned and shifted just for sets that have domain translations; the moments
      // are turned in either case.
      if (moved) {
        x = turn(x);
        for (int32_t i = 1; i <= 3; ++i) x[static_cast<size_t>(i - 1)] += PH().MD_Trans(i, d, set);
      }
      // The colour table without its last name: SKYBLUE is not known here.
      Atom_Texts(a, group, options, 19);
      const std::string symbol = Chemical_Symbol(AT().Typ(a), true);
      const int32_t k = AT().Vek(a) == 0 ? 1 : std::abs(AT().Vek(a));
      if (isy == -2) {
        const int32_t g = First_Irrep_Of(n) + AT().Mag(a);
        for (int32_t s = 1; s <= std::min(nsym, 384); ++s) {
          V3 r{};
          for (int32_t i = 1; i <= 3; ++i) {
            float v = ops(s).Translation(i);
            // The operator acts on x after the domain's move, so the images follow the moved atom,
            // while the moment is built for operator s first and turned when it is written.
            for (int32_t c = 1; c <= 3; ++c) v += static_cast<float>(ops(s).Rotation(i, c)) * x[static_cast<size_t>(c - 1)];
            r[static_cast<size_t>(i - 1)] = v;
          }
          V3 re{}, im{};
          Basis_Moment(n, a, g, s, re, im);
          const std::string name = rt::fit(No_Blanks(rt::trim(AT().ATOM_LABEL(a)) + "_" + rt::write_string("(I3)", s)), 15);
          Atom_Line(u, name, symbol, r, group, true);
          Moment_Line(u, k, 1, turn(re), turn(im), P(12), options, true);
        }
        continue;
      }
      V3 R{}, I{};
      // Both Jbt values that mean spherical are accepted here, since this writer has no mode to
      // tell them apart. The conversion to crystal axes must come before turn, which works on such
      // components.
      Fourier_Coefficients(n, a, f, jbt == -1 || jbt == -10, R, I);
      Atom_Line(u, rt::fit(AT().ATOM_LABEL(a), 6), symbol, x, group, true);
      Moment_Line(u, k, AT().Mag(a), turn(R), turn(I), P(12), options, true);
    }
    rt::write_line(u, "}");
    rt::close(u);
  }
}

}  // namespace brovenix
