// Structure views of the annealing run ("simann.zuv" of a symmetry-mode
// phase and the magnetic frames of <code>.snl). The colour table of the
// viewer lines is the one below.
#include "engine/annealing/annealing_views.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "crystlib/geometry/zorl_geometry_3d.h"
#include "crystlib/math/zorl_angle_constants.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/store_registry.h"
#include "engine/run/vector_transforms.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

// Names stay in upper case because they are compared with upper-cased text, and none is longer
// than the nine characters that Extra_Text pads them to. The components run from 0 to 1.
struct Colour {
  const char* name;
  float r, g, b;
};
// Searched in this order, so DARKGREEN is found before GREEN.
constexpr std::array<Colour, 19> Colours = {{{"GOLD", 1.00f, 0.84f, 0.00f},     {"PURPLE", 0.63f, 0.12f, 0.94f},
                                             {"MAGENTA", 1.00f, 0.00f, 1.00f},  {"DEEPPINK", 1.00f, 0.08f, 0.57f},
                                             {"PINK", 1.00f, 0.75f, 0.79f},     {"SALMON", 0.97f, 0.50f, 0.44f},
                                             {"ORANGE", 1.00f, 0.64f, 0.00f},   {"SEAGREEN", 0.18f, 0.54f, 0.34f},
                                             {"DARKGREEN", 0.00f, 0.39f, 0.00f}, {"BROWN", 0.54f, 0.27f, 0.07f},
                                             {"CYAN", 0.00f, 1.00f, 1.00f},     {"VIOLET", 0.90f, 0.50f, 0.90f},
                                             {"GREY", 0.50f, 0.50f, 0.50f},     {"BLUE", 0.00f, 0.00f, 1.00f},
                                             {"GREEN", 0.00f, 1.00f, 0.00f},    {"RED", 1.00f, 0.00f, 0.00f},
                                             {"YELLOW", 1.00f, 1.00f, 0.00f},   {"WHITE", 1.00f, 1.00f, 1.00f},
                                             {"BLACK", 0.00f, 0.00f, 0.00f}}};

// 1-based position of sub in s, 0 when absent.
size_t Find(const std::string& s, const std::string& sub) {
  const size_t p = s.find(sub);
  return p == std::string::npos ? 0 : p + 1;
}

// The extra text of an atom line: from after "#" (or the start) up to the
// first of BOND, CONN, POLY (or the end), with its colour name turned into
// red, green, blue and 1.0.
std::string Extra_Text(const std::string& stored) {
  // The upper-case copy serves only for searching. Positions found in it are applied to the
  // unchanged text, so both must keep the same 80-column length.
  const std::string text = rt::fit(stored, 80), upper = zorl::Upper_Case(text);
  const size_t hash = Find(upper, "#");
  // One past the last column, so a text without a keyword is taken up to column 80.
  size_t end = 81;
  for (const char* word : {"BOND", "CONN", "POLY"})
    if (const size_t p = Find(upper, word)) {
      end = p;
      break;
    }
  // Both bounds are 1-based and end is exclusive: "#" in column 1 and BOND in column 12 give start
  // 2, end 12 and ten characters. A keyword left of the "#" makes start reach or pass end, which
  // yields an empty text instead of a wrapped length.
  const size_t start = hash ? hash + 1 : 1;
  std::string extra = start < end ? text.substr(start - 1, end - start) : std::string();
  // Searched afresh, since positions in the full line do not hold for the cut-out piece.
  const std::string up = zorl::Upper_Case(extra);
  if (Find(up, "COLOR"))
    for (const Colour& c : Colours) {
      // With the padding a name matches only when blanks fill it up to nine characters, so RED
      // needs six blanks after it. The end of a longer name still matches, as PINK does in
      // DEEPPINK, hence the longer name must come first in the table.
      const std::string padded = rt::fit(c.name, 9);
      if (const size_t p = Find(up, padded)) {
        // Whatever followed the colour name is dropped. RED leaves the text before it plus " 1.00
        // 0.00 0.00 1.00".
        extra = extra.substr(0, p - 1) + rt::write_string("(4F5.2)", c.r, c.g, c.b, 1.0f);
        break;
      }
    }
  return extra;
}

std::string Number_Text(float x) {
  std::string t;
  zorl::SetNum_Std(x, 0.0f, t);
  return rt::trim(t);
}

// Brings each coordinate into [0, 1), returning the translation added.
zorl::RealVec3 Into_Cell(zorl::RealVec3& r) {
  // The translation is kept because the callers turn it into a phase shift through the propagation
  // vector: 1.25 becomes 0.25 with t = -1, and -0.30 becomes 0.70 with t = +1. The upper limit
  // just below 1 sends a rounded 0.999995 to about 0, so that it compares equal to an atom at 0.
  zorl::RealVec3 t{};
  for (int32_t c = 1; c <= 3; ++c) {
    while (r(c) < 0.0f) r(c) += 1.0f, t(c) += 1.0f;
    while (r(c) >= 0.99999f) r(c) -= 1.0f, t(c) -= 1.0f;
  }
  return t;
}

// The operators of a phase's frames, built on its first frame.
struct Frame_Operators {
  // R and T run in parallel, operator i at index i - 1: first the reduced operators of the group,
  // then, for Cen = 2, their inverted partners in the same order.
  std::vector<zorl::RealMat3> R;
  std::vector<zorl::RealVec3> T;
};
// Indexed directly by phase number 1 to 16. The contents outlive a call, so later frames reuse
// them without rebuilding.
std::array<Frame_Operators, 17> Frame_Ops;

// The sign of the stored index carries the sign of the matrix: -5 gives minus rotation 5. Index 0,
// or one beyond 36 in size, gives the zero matrix.
zorl::RealMat3 Moment_Matrix(int32_t set, int32_t op, int32_t phase) {
  zorl::RealMat3 m{};
  const int32_t n = PHASE_SETTINGS.MagMatIndex(set, op, phase);
  if (n == 0 || std::abs(n) > 36) return m;
  const auto& rot = zorl::Holohedry_Rotations(std::abs(n));
  for (int32_t i = 1; i <= 3; ++i)
    for (int32_t c = 1; c <= 3; ++c) m(i, c) = static_cast<float>((n < 0 ? -1 : 1) * rot(i, c));
  return m;
}

}  // namespace

// Reads the model without changing it: mode displacements are added to a local coordinate only.
// Cell and amplitudes come from pattern 1, and a phase without atoms writes nothing.
void WRITE_SA_STRUCTURE(int32_t phase, int32_t unit) {
  const auto& ps = PHASE_SETTINGS;
  const auto& at = ATOM_ARRAYS;
  const int32_t nat = ps.Nat(phase);
  if (nat <= 0) return;
  int32_t a0 = 0;
  // Atoms of all phases share one list. With 4 and 6 atoms in phases 1 and 2, phase 3 starts after
  // offset 10.
  for (int32_t q = 1; q < phase; ++q) a0 += ps.Nat(q);
  const auto& pp = PHASE_PATTERN_PARAMETERS;
  rt::write(unit, "(A)", std::string("!Title: Current Structure output by Simulated Annealing"));
  rt::write(unit, "(A)", rt::trim("SPACEG " + rt::fit(ps.PHASE_SPG(phase).HM_Symbol, 20)));
  rt::write(unit, "(A)", rt::trim(rt::write_string("(A,3F12.5,3F12.3)", "CELL ", pp.CELL_PAR(phase, 1, 1), pp.CELL_PAR(phase, 2, 1),
                                                   pp.CELL_PAR(phase, 3, 1), pp.CELL_PAR(phase, 4, 1), pp.CELL_PAR(phase, 5, 1),
                                                   pp.CELL_PAR(phase, 6, 1))));
  rt::write(unit, "(A)", std::string("box -0.29 1.29  -0.31 1.31 -0.25 1.25"));
  const auto& vm = ps.VECTOR_MODES;
  // Without mode records for this phase the count becomes 0 and the atoms go out at their
  // undisplaced positions.
  const bool held = vm.allocated() && phase >= vm.lbound(2) && phase <= vm.ubound(2);
  const int32_t records = held ? std::min(ps.N_vector_modes(phase), static_cast<int32_t>(vm.ubound(1))) : 0;
  for (int32_t i = 1; i <= nat; ++i) {
    const int32_t a = a0 + i;
    std::string line = "Atom " + rt::fit(at.ATOM_LABEL(a), 6) + " ";
    line = rt::fit(line, 12) + rt::fit(at.Typ(a), 4);
    for (int32_t c = 1; c <= 3; ++c) {
      float x = at.ATOM_PAR(a, c);
      for (int32_t r = 1; r <= records; ++r) {
        const Vector_Mode_Record& rec = vm(r, phase);
        // Records are tied to atoms by label, not by number. The test on Nm keeps slot 97 + Nm
        // inside the parameter array; Nm = 3 reads the amplitude in slot 100.
        if (rec.Atm != at.ATOM_LABEL(a) || rec.Nm < 1 || rec.Nm > Max_Phase_Slots - 97) continue;
        // Contributions of several modes add up: coefficient 2, vector component 0.01 and
        // amplitude 0.5 move the coordinate by 0.01.
        x += rec.Coeff * rec.Vector(c) * pp.PHASE_PAR(phase, 97 + rec.Nm, 1);
      }
      const size_t column = static_cast<size_t>(16 + 12 * (c - 1));  // columns 17, 29, 41
      line = rt::fit(line, column) + Number_Text(x);
    }
    rt::write(unit, "(A)", rt::trim(rt::trim(line) + "  " + rt::trim(Extra_Text(at.ATOM_INFO_TEXT(a)))));
  }
  // A second pass, so that the instructions follow the complete atom list. Each one is copied from
  // its keyword onwards in its original case.
  for (int32_t i = 1; i <= nat; ++i) {
    const std::string text = rt::fit(at.ATOM_INFO_TEXT(a0 + i), 80);
    if (rt::trim(text).empty()) continue;
    const std::string upper = zorl::Upper_Case(text);
    for (const char* word : {"BOND", "CONN", "POLY"})
      if (const size_t p = Find(upper, word)) rt::write(unit, "(A)", rt::trim(text.substr(p - 1)));
  }
}

// Operators and header are made on the first call for a phase and reused afterwards, so the
// operator count stays the same from frame to frame until the header flag is reset.
void WRITE_SA_MAG_FRAME(int32_t phase, int32_t a0, int32_t unit) {
  auto& ps = PHASE_SETTINGS;
  auto& at = ATOM_ARRAYS;
  if (phase < 1 || phase > 16) return;
  const zorl::SPACE_GROUP_TYPE& g = ps.PHASE_SPG(phase);
  const int32_t n = g.Ops.allocated() ? std::min(g.Num_Reduced_Ops, static_cast<int32_t>(g.Ops.ubound(1))) : 0;
  const int32_t jbt = ps.Jbt(phase);
  Frame_Operators& F = Frame_Ops[static_cast<size_t>(phase)];
  if (!ANNEALING_VIEWS.Header_Written[phase]) {
    // Emptied first, because the operators are appended and a header written again after a reset
    // would otherwise double the list.
    F = {};
    for (int32_t j = 1; j <= n; ++j) {
      zorl::RealMat3 R{};
      for (int32_t r = 1; r <= 3; ++r)
        for (int32_t c = 1; c <= 3; ++c) R(r, c) = static_cast<float>(g.Ops(j).Rotation(r, c));
      F.R.push_back(R);
      F.T.push_back(g.Ops(j).Translation);
    }
    // Operator n + j is the inverse image of operator j through the origin, with rotation and
    // translation both negated; 4 reduced operators become 8.
    if (ps.Cen(phase) == 2) {
      for (int32_t j = 1; j <= n; ++j) {
        zorl::RealMat3 R = F.R[static_cast<size_t>(j - 1)];
        zorl::RealVec3 T = F.T[static_cast<size_t>(j - 1)];
        for (int32_t r = 1; r <= 3; ++r) {
          T(r) = -T(r);
          for (int32_t c = 1; c <= 3; ++c) R(r, c) = -R(r, c);
        }
        F.R.push_back(R);
        F.T.push_back(T);
        // the inverted operators take the magnetic matrices of their partners
        for (int32_t a = a0 + 1; a <= a0 + ps.Nat(phase); ++a)
          if (const int32_t w = at.Mag(a); w >= 1 && w <= 8 && n + j <= 384) {
            ps.MagMatIndex(w, n + j, phase) = ps.MagMatIndex(w, j, phase);
            ps.MagMatPhase(w, n + j, phase) = ps.MagMatPhase(w, j, phase);
          }
      }
    }
    // For Jbt 5 the list shrinks to the identity, so each atom is written once. The same fallback
    // serves a group without operators, which keeps the list from being empty.
    if (jbt == 5 || F.R.empty()) {
      zorl::RealMat3 I{};
      for (int32_t r = 1; r <= 3; ++r) I(r, r) = 1.0f;
      F.R.assign(1, I);
      F.T.assign(1, zorl::RealVec3{});
    }
    const int32_t L = static_cast<int32_t>(F.R.size());
    ANNEALING_VIEWS.Operator_Count[phase] = L;
    // The first number is the length of the operator list, the second the count of SYMM lines that
    // follow. A centred group with 4 reduced operators gives 8 and 4.
    rt::write(unit, "(A,2I3)", std::string("MULT "), L, n);
    for (int32_t i = 1; i <= n; ++i) rt::write(unit, "(A,A)", std::string("SYMM "), rt::fit(g.Op_Texts(i), 50));
    ANNEALING_VIEWS.Header_Written[phase] = true;
  }
  const int32_t L = ANNEALING_VIEWS.Operator_Count[phase];
  rt::write(unit, "(A,I3)", std::string("   "), L);
  const zorl::CELL_TYPE& cell = ps.PHASE_CELL(phase);
  const bool conical = std::abs(jbt) == 5;
  const bool spherical = jbt == -1 || jbt == -10 || jbt == -15;
  const int32_t nvk = ps.Nvk(phase);
  const bool paired = rt::same(ps.K_Augmented(phase), "Y");
  for (int32_t a = a0 + 1; a <= a0 + ps.Nat(phase); ++a) {
    if (at.N_t(a) != 1) continue;
    zorl::RealVec3 r{}, re{}, im{}, u{}, v{}, axis{}, f{};
    for (int32_t c = 1; c <= 3; ++c) r(c) = at.ATOM_PAR(a, c);
    int32_t q = 1;
    if (conical) {
      const int32_t first = a0 + 1;
      const float phi0 = at.ATOM_PAR(first, 9), theta0 = at.ATOM_PAR(first, 10), gamma = cell.Angles(3);
      // The angles of the phase's first atom set one axis for all its atoms. u and v are
      // perpendicular to that axis and to each other, with the atom's own moment as length: for
      // both angles 0 the axis is z, u points along -x and v along -y.
      MOMENT_SPH_TO_CRYST_G(at.ATOM_PAR(a, 6), phi0 + 180.0f, 90.0f - theta0, gamma, u);
      MOMENT_SPH_TO_CRYST_G(at.ATOM_PAR(a, 6), phi0 - 90.0f, 90.0f, gamma, v);
      MOMENT_SPH_TO_CRYST_G(1.0f, phi0, theta0, gamma, axis);
      // Component along the axis: a moment of 3 at 60 degrees gives 1.5.
      const float along = std::cos(at.ATOM_PAR(a, 7) * zorl::Radians_Per_Degree_F) * at.ATOM_PAR(a, 6);
      for (int32_t c = 1; c <= 3; ++c) f(c) = along * axis(c);
    } else {
      const zorl::RealVec3 t0 = Into_Cell(r);
      const int32_t vek = at.Vek(a);
      q = std::abs(vek);
      // A negative Vek selects the partner vector. In a paired list the partners fill the second
      // half, so Vek -2 with 6 vectors gives 2 + 3 = 5; otherwise it is the next vector, -1 giving
      // 2.
      if (vek < 0) q += paired ? nvk / 2 : 1;
      if (vek == 0) q = 1;
      if (q >= 1 && q <= 24)
        for (int32_t c = 1; c <= 3; ++c) at.ATOM_PAR(a, 12) += t0(c) * ps.PVK(c, q, phase);
      for (int32_t c = 1; c <= 3; ++c) re(c) = at.ATOM_PAR(a, 5 + c), im(c) = at.ATOM_PAR(a, 8 + c);
      if (spherical) {
        // Here the slots hold spherical components, so the values just copied are replaced by
        // their crystal-axis equivalents.
        MOMENT_SPH_TO_CRYST(at.ATOM_PAR(a, 6), at.ATOM_PAR(a, 7), at.ATOM_PAR(a, 8), cell.Orth_Cr_cel, cell.Lengths, re);
        MOMENT_SPH_TO_CRYST(at.ATOM_PAR(a, 9), at.ATOM_PAR(a, 10), at.ATOM_PAR(a, 11), cell.Orth_Cr_cel, cell.Lengths, im);
      }
    }
    // Keeps the index into PVK within 1 to 24, falling back to vector 1.
    const int32_t kq = q >= 1 && q <= 24 ? q : 1;
    std::vector<zorl::RealVec3> written;
    for (int32_t i = 1; i <= L && i <= static_cast<int32_t>(F.R.size()); ++i) {
      zorl::RealVec3 p{};
      AFFINE_APPLY(F.R[static_cast<size_t>(i - 1)], r, p, F.T[static_cast<size_t>(i - 1)], 1);
      const zorl::RealVec3 t = Into_Cell(p);
      bool seen = false;
      // An atom on a special position is reached by several operators; only the first image is
      // written, with that operator's moment and phase. Both positions are already in the cell, so
      // images differing by a lattice translation match.
      for (const zorl::RealVec3& w : written)
        if (std::fabs(w(1) - p(1)) + std::fabs(w(2) - p(2)) + std::fabs(w(3) - p(3)) < 3.0e-4f) seen = true;
      if (seen) continue;
      written.push_back(p);
      float E = 0.0f;
      if (nvk != 0)
        for (int32_t c = 1; c <= 3; ++c) E += t(c) * ps.PVK(c, kq, phase);
      E += at.ATOM_PAR(a, 12);
      zorl::RealVec3 out_re = re, out_im = im;
      if (conical) {
        float rk = 0.0f;
        for (int32_t c = 1; c <= 3; ++c) rk += p(c) * ps.PVK(c, kq, phase);
        // The position used for k.r is the one after the move into the cell. Moment matrices play
        // no part here, so all images share u and v.
        E = at.ATOM_PAR(a, 8) + E - rk;
        out_re = u, out_im = v;
      } else if (const int32_t w = at.Mag(a); w != 0 && w >= 1 && w <= 8) {
        // The operator number i must index the same order in the matrix store as in F. Atoms whose
        // Mag is outside 1 to 8 keep their moment unrotated.
        const zorl::RealMat3 M = Moment_Matrix(w, i, phase);
        E += ps.MagMatPhase(w, i, phase);
        AFFINE_APPLY(M, re, out_re, zorl::RealVec3{}, 0);
        AFFINE_APPLY(M, im, out_im, zorl::RealVec3{}, 0);
      }
      const std::string label = rt::fit(at.ATOM_LABEL(a), 6), species = rt::fit(at.Typ(a), 4);
      if (conical) {
        rt::write(unit, "(A,A,1X,3F12.5,5X,A)", std::string("ATOM "), label, p(1), p(2), p(3), species);
        // The constant axial part gets a line of its own with zero imaginary part and phase, ahead
        // of the rotating part.
        if (PHASE_PATTERN_PARAMETERS.Irf(phase, 1) == 0)
          rt::write(unit, "(A,5X,6F12.5,F9.5)", std::string("Sk_j "), f(1), f(2), f(3), 0.0f, 0.0f, 0.0f, 0.0f);
        rt::write(unit, "(A,5X,6F12.5,F9.5)", std::string("Sk_j "), out_re(1), out_re(2), out_re(3), out_im(1), out_im(2),
                  out_im(3), E);
      } else {
        // Entries with Vek beyond 1 in size add only their Sk_j lines, without an ATOM line.
        if (std::abs(at.Vek(a)) < 2)
          rt::write(unit, "(A,A,1X,3F12.5,5X,A)", std::string("ATOM "), label, p(1), p(2), p(3), species);
        rt::write(unit, "(A,5X,6F12.5,F9.5)", std::string("Sk_j "), out_re(1), out_re(2), out_re(3), out_im(1), out_im(2),
                  out_im(3), E);
      }
    }
  }
}

}  // namespace brovenix
