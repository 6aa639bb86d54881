// The second and third groups of atom slots at the end of a cycle: the
// anisotropic displacement parameters (betas, slots 13-18) or the rigid-body
// parameters (slots 9-15), then the form-factor parameters (slots 13-80) of
// the atoms that carry them, with their listings and summary lines.
#include "engine/refinement/end_of_cycle_blocks.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "crystlib/math/zorl_angle_constants.h"
#include "engine/refinement/refinement_cycle_state.h"
#include "engine/refinement/shift_limits.h"
#include "engine/refinement/u_eigen_analysis.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

// A form-factor parameter whose shift exceeds this (absolute) is held.
constexpr float Crazy_Shift = 10.0f;

// Returns at the first pattern with a nonzero flag, so the answer is false when every flag is zero
// or there are no patterns. UPDATE_ANISO_PARAMETERS relies on it to leave without moving or
// printing anything.
bool Any_Refined_Pattern() {
  for (int32_t k = 1; k <= RUN_ARRAYS.NPATT; ++k)
    if (PATTERN_SETTINGS.Pattern_Flag(k) != 0) return true;
  return false;
}

// Sigma and shift of atom slot (i, s) by the common rule, without moving it.
void Slot_Sigma_Shift(int32_t i, int32_t s, float relaxation, float& sigma, float& shift) {
  // The number ties the slot to its place in the solution VX and on the diagonal of RJAC. Zero
  // means the slot is not refined; both results are then cleared, because the callers pass work
  // cells that still hold the figures of the previous atom.
  const int32_t n = ATOM_ARRAYS.ATOM_NUM(i, s);
  if (n == 0) {
    sigma = shift = 0.0f;
    return;
  }
  const float m = ATOM_ARRAYS.ATOM_PAR_MULT(i, s);
  // The inner absolute value keeps the root real if the diagonal term is negative, the outer one
  // keeps sigma positive for a negative multiplier. The shift keeps its sign: with m = -0.5, a
  // diagonal of 0.04, VX = 0.1 and relaxation 0.8, sigma is 0.1 and shift is -0.04.
  sigma = std::fabs(m * std::sqrt(std::fabs(REFINED_PARAMETER_ARRAYS.RJAC(n, n))));
  shift = relaxation * m * REFINED_PARAMETER_ARRAYS.VX(n);
}

void Write_Lines(int unit, std::initializer_list<const char*> lines) {
  for (const char* l : lines) rt::write_line(unit, l);
}

}  // namespace

// Must run before the first slot of an end of cycle is moved: a mark left from the previous cycle
// would make Move_Atom_Slot and the form-factor block list a shift without applying it.
void Begin_Atom_Slot_Marks() {
  int32_t atoms = 0;
  // Atoms are numbered through all phases in one sequence, so the marks need the sum of the
  // counts; a negative count adds nothing.
  for (int32_t p = 1; p <= RUN_ARRAYS.Nph; ++p) atoms += std::max(PHASE_SETTINGS.Nat(p), 0);
  auto& moved = REFINEMENT_CYCLE_STATE.ATOM_SLOT_MOVED;
  moved.assign(static_cast<size_t>(atoms), std::array<bool, 80>{});
  REFINEMENT_CYCLE_STATE.KVEC_MOVED = {};
}

// Both indices start at 1 and are lowered here, so i and s must be at least 1 and s at most 80.
// The result refers to the stored mark itself, and writing through it sets the mark.
bool& Atom_Slot_Moved(int32_t i, int32_t s) {
  auto& moved = REFINEMENT_CYCLE_STATE.ATOM_SLOT_MOVED;
  // Atoms beyond the size set at the start of the cycle get fresh, unset marks. Growing can
  // relocate the table, so a reference obtained earlier must not be used after a call with a
  // larger atom number.
  if (static_cast<size_t>(i) > moved.size()) moved.resize(static_cast<size_t>(i), std::array<bool, 80>{});
  return moved[static_cast<size_t>(i - 1)][static_cast<size_t>(s - 1)];
}

// Slots 13-18 can be reached both by the anisotropic block and by the form-factor block in a phase
// of level 3 or 4. Without the mark the same shift would be added twice.
void Move_Atom_Slot(int32_t i, int32_t s, float relaxation, float& sigma, float& shift) {
  bool& moved = Atom_Slot_Moved(i, s);
  if (moved) {
    Slot_Sigma_Shift(i, s, relaxation, sigma, shift);
    return;
  }
  Apply_Refined_Shift(ATOM_ARRAYS.ATOM_PAR(i, s), ATOM_ARRAYS.ATOM_NUM(i, s), ATOM_ARRAYS.ATOM_PAR_MULT(i, s),
                      relaxation, sigma, shift);
  // Only a refined slot is marked. An unrefined one may be visited again at no cost, since its
  // number is still zero and it gets zero sigma and shift.
  moved = ATOM_ARRAYS.ATOM_NUM(i, s) != 0;
}

// Levels 1, 3 and 4, or a magnetic phase one of whose atoms (offset + 1 ..
// offset + Nat) carries a moment and betas (N_t 3), whatever its level; or a
// phase other than a rigid-body one with an atom of betas of its own (N_t 2
// or 3). An imaginary moment component raises a magnetic phase to level 2,
// and without the last rule the refined betas of its atoms without moment
// (N_t 2) would never move.
bool Aniso_Block_Applies(int32_t p, int32_t offset) {
  const auto& ph = PHASE_SETTINGS;
  const int32_t level = ph.PHASE_ANISO_LEVEL(p);
  if (level == 1 || level == 3 || level == 4) return true;
  // The sign of Jbt plays no part in the choice: -4 counts as a rigid-body phase just as 4 does.
  const int32_t j = std::abs(ph.Jbt(p));
  const bool magnetic = j == 1 || j == 5 || j == 10 || ph.MAGNETIC_ATOMS_FLAG(p);
  for (int32_t n = 1; n <= ph.Nat(p); ++n) {
    const int32_t nt = ATOM_ARRAYS.N_t(offset + n);
    // This test comes before the rigid-body exclusion of the next one. An atom of N_t 3 in a phase
    // with |Jbt| 4 therefore counts if the phase has its magnetic flag set, and does not
    // otherwise.
    if (nt == 3 && magnetic) return true;
    if ((nt == 2 || nt == 3) && j != 4) return true;
  }
  return false;
}

// The slots move whatever the two flags say; report and final_flag only choose what is printed.
// Sigma and shift live in the shared SHIFT_WORK, indexed by slot and not by atom, so each atom
// must be printed before the loop goes on to the next.
void UPDATE_ANISO_PARAMETERS(int32_t p, int32_t offset, bool report, bool final_flag) {
  if (!Aniso_Block_Applies(p, offset) || !Any_Refined_Pattern()) return;
  auto& a = ATOM_ARRAYS;
  auto& st = REFINEMENT_CYCLE_STATE;
  const bool rigid = std::abs(PHASE_SETTINGS.Jbt(p)) == 4;
  // The two ranges overlap in slots 13-15, which hold betas in an ordinary phase and rigid-body
  // parameters in a rigid-body one. The phase kind must therefore be settled before any slot is
  // moved or printed.
  const int32_t first = rigid ? 9 : 13, last = rigid ? 15 : 18;
  if (!rigid) {
    if (report)
      Write_Lines(Listing_Unit, {"",
                                 " Atom         B11      DB11      SB11       B22      DB22      SB22       B33      "
                                 "DB33      SB33",
                                 "              B12      DB12      SB12       B13      DB13      SB13       B23      "
                                 "DB23      SB23"});
    if (final_flag)
      Write_Lines(Summary_Unit, {"", " =>   Anisotropic Betas*1E04", "",
                                 " Name        B11     B22     B33     B12     B13     B23  ",
                                 "            sB11    sB22    sB33    sB12    sB13    sB23  ", ""});
  } else {
    if (report)
      Write_Lines(Listing_Unit, {"",
                                 " Atom        r9       dr9       sr9     the10      dt10      st10     phi11      "
                                 "dP11      sP11",
                                 "           Xo12      dX12      sX12      Yo13      dY13      sY13      Zo14      "
                                 "dZ14      sZ14",
                                 "          Chi15      dC15      sC15", ""});
    if (final_flag)
      Write_Lines(Summary_Unit, {"", " =>  Rigid Body parameters (internal coordinates, Xo,Yo,Zo and CHI_RGB):", "",
                                 " Name     r9     the10     phi11      Xo12      Yo13      Zo14     Chi15",
                                 "         sr9      sr10      sp11      sX12      sY13      sZ14      sC15", ""});
  }
  const auto& f = st.LISTING_FACTORS;
  for (int32_t n = 1; n <= PHASE_SETTINGS.Nat(p); ++n) {
    const int32_t i = offset + n;
    for (int32_t s = first; s <= last; ++s)
      Move_Atom_Slot(i, s, PATTERN_SETTINGS.R_an, st.SHIFT_WORK(2, s), st.SHIFT_WORK(1, s));
    const std::string label = rt::fit(a.ATOM_LABEL(i), 6);
    // Gives value, shift and sigma in the order of the listing's columns. Row 1 of SHIFT_WORK is
    // the shift and row 2 the sigma; one factor scales all three so that they stay in the same
    // unit.
    auto triple = [&](int32_t s, double k) {
      return std::vector<double>{a.ATOM_PAR(i, s) * k, st.SHIFT_WORK(1, s) * k, st.SHIFT_WORK(2, s) * k};
    };
    auto join = [](std::initializer_list<std::vector<double>> parts) {
      std::vector<double> v;
      for (const auto& q : parts) v.insert(v.end(), q.begin(), q.end());
      return v;
    };
    if (!rigid) {
      if (report) {
        rt::write(Listing_Unit, "(1X,A,9F10.6)", label, join({triple(13, 1), triple(14, 1), triple(15, 1)}));
        rt::write(Listing_Unit, "(7X,9F10.6)", join({triple(16, 1), triple(17, 1), triple(18, 1)}));
      }
      if (final_flag) {
        std::array<float, 6> betas{};
        std::vector<float> sig;
        for (int32_t s = 13; s <= 18; ++s) {
          // The scaled betas serve both the summary line and U_EIGEN_ANALYSIS, in slot order 11,
          // 22, 33, 12, 13, 23. A beta of 0.00123 is printed as 12.3.
          betas[static_cast<size_t>(s - 13)] = a.ATOM_PAR(i, s) * 10000.0f;
          sig.push_back(st.SHIFT_WORK(2, s) * 10000.0f);
        }
        rt::write(Summary_Unit, "(1X,A,1X,6F8.1)", label, std::vector<float>(betas.begin(), betas.end()));
        rt::write(Summary_Unit, "(8X,6F8.1)", sig);
        U_EIGEN_ANALYSIS(p, betas);
      }
      continue;
    }
    const int32_t kind = a.Mag(i);
    const bool degrees = a.Vek(i) >= 1;
    // An atom left out here has already been moved above; only its lines are dropped.
    if (degrees && (kind < 0 || kind > 3)) continue;
    // Which of slots 10 and 11 are angles: both in spherical coordinates,
    // phi only in cylindrical ones, neither in Cartesian ones.
    const double k10 = degrees && kind != 1 ? zorl::Degrees_Per_Radian : 1.0;
    // With degrees set, kinds 0 and 3 convert both slots, kind 2 converts slot 10 only and kind 1
    // neither. A slot 11 of 1.5708 radians is listed as 90.000 for kind 0 and as 1.571 for kind 1.
    const double k11 = degrees && (kind == 0 || kind == 3) ? zorl::Degrees_Per_Radian : 1.0;
    if (report) {
      if (!degrees) {
        rt::write(Listing_Unit, "(1X,A,9F10.6)", label, join({triple(9, 1), triple(10, 1), triple(11, 1)}));
        rt::write(Listing_Unit, "(7X,9F10.6)", join({triple(12, 1), triple(13, 1), triple(14, 1)}));
        rt::write(Listing_Unit, "(7X,3F10.6)", triple(15, 1));
      } else {
        rt::write(Listing_Unit, "(1X,A,3F10.6,6F10.3)", label, join({triple(9, 1), triple(10, k10), triple(11, k11)}));
        rt::write(Listing_Unit, "(7X,9F10.6)", join({triple(12, f[0]), triple(13, f[1]), triple(14, f[2])}));
        // Slot 15 is converted for every kind that gets here, even kind 1, whose slots 10 and 11
        // stay as stored.
        rt::write(Listing_Unit, "(7X,3F10.3)", triple(15, zorl::Degrees_Per_Radian));
      }
    }
    if (final_flag) {
      auto val = [&](int32_t s, double k) { return a.ATOM_PAR(i, s) * k; };
      auto sig = [&](int32_t s, double k) { return st.SHIFT_WORK(2, s) * k; };
      if (!degrees) {
        rt::write(Summary_Unit, "(1X,A,6(1X,F9.5))", label, val(9, 1), val(10, 1), val(11, 1), val(12, f[0]),
                  val(13, f[1]), val(14, f[2]));
        // The seventh value opens this second line and the seven sigmas follow it, which makes the
        // eight fields of the format.
        rt::write(Summary_Unit, "(7X,8(1X,F9.5))", val(15, f[3]), sig(9, 1), sig(10, 1), sig(11, 1), sig(12, f[0]),
                  sig(13, f[1]), sig(14, f[2]), sig(15, f[3]));
      } else {
        // Unlike the branch above, each value is followed at once by its own sigma, and the angles
        // take three decimals instead of five.
        rt::write(Summary_Unit, "(1X,A,2(1X,F9.5),4(1X,F9.3))", label, val(9, 1), sig(9, 1), val(10, k10),
                  sig(10, k10), val(11, k11), sig(11, k11));
        rt::write(Summary_Unit, "(7X,6(1X,F9.5),2(1X,F9.3))", val(12, f[0]), sig(12, f[0]), val(13, f[1]),
                  sig(13, f[1]), val(14, f[2]), sig(14, f[2]), val(15, zorl::Degrees_Per_Radian),
                  sig(15, zorl::Degrees_Per_Radian));
      }
    }
  }
}

// Works on the slots left unmarked by the earlier blocks, so it has to come after them if their
// shifts are to be the ones applied. It has its own move step, instead of Move_Atom_Slot, because
// the size of the shift must be checked before the value changes.
void UPDATE_FORM_FACTOR_PARAMETERS(int32_t p, int32_t offset, bool report, bool final_flag) {
  const int32_t level = PHASE_SETTINGS.PHASE_ANISO_LEVEL(p);
  if (level != 3 && level != 4) return;
  auto& a = ATOM_ARRAYS;
  auto& st = REFINEMENT_CYCLE_STATE;
  if (report)
    Write_Lines(Listing_Unit,
                {"", " =>", "", "", " Form-Factor Parameters and ADPs:", "", "",
                 " Atom      f1,3..     df1,3..     sf1,3..      f2,4..     df2,4..     sf2,4..", "",
                 " Atom      beta11    dbeta11    sbeta11   .... beta23    dbeta23      sbeta23", ""});
  if (final_flag)
    Write_Lines(Summary_Unit, {"", " =>Form-Factor Parameters and ADPs:", "",
                               "Atom        f1        f2        f3        f4        f5        f6        f7",
                               "           sf1       sf2       sf3       sf4       sf5       sf6       sf7",
                               "            f8        f9       f10       f11       f12       f13       f14",
                               "           sf8       sf9      sf10      sf11      sf12      sf13      sf14",
                               "         bet11     bet22     bet33     bet12     bet13     bet23",
                               "        sbet11    sbet22    sbet33    sbet12    sbet13    sbet23"});
  const bool rigid = std::abs(PHASE_SETTINGS.Jbt(p)) == 4;
  for (int32_t n = 1; n <= PHASE_SETTINGS.Nat(p); ++n) {
    const int32_t i = offset + n;
    // Slots 13-15 of such an atom are rigid-body parameters, so it is neither moved nor listed
    // here.
    if (rigid && a.N_t(i) < 4) continue;
    // The whole range is moved for each atom, whatever its species, although slots 51-80 are not
    // printed by this function.
    for (int32_t s = 13; s <= 80; ++s) {
      float& sigma = st.SHIFT_WORK(2, s);
      float& shift = st.SHIFT_WORK(1, s);
      bool& moved = Atom_Slot_Moved(i, s);
      // Done before the mark is tested, so that a slot moved earlier still has its sigma and shift
      // ready for the lines below.
      Slot_Sigma_Shift(i, s, PATTERN_SETTINGS.R_an, sigma, shift);
      // A slot an earlier block moved is listed with that block's shift.
      if (moved) continue;
      const int32_t v = a.ATOM_NUM(i, s);
      if (v == 0) continue;
      // The test is on the shift after relaxation and multiplier, in either direction. With
      // relaxation 0.5 and multiplier 1, a solution of 24 gives 12 and is held, while 20 gives
      // exactly 10 and passes.
      if (std::fabs(shift) > Crazy_Shift) {
        // These are references into SHIFT_WORK, so the zeros also reach the listing and the
        // record. The slot then goes through the rest of the step with a zero shift and is marked
        // like the others.
        shift = sigma = 0.0f;
        WRITE_MESSAGE(" Warning! A form-factor parameter is undergoing a crazy variation!");
        WRITE_MESSAGE(" Program is fixing such parameter to its previous value! ");
        Write_Lines(Listing_Unit, {"", " ----> Warning! Some form-factor parameter is undergoing a crazy variation!",
                                   "       Program is fixing such parameter to its previous value (s.d. unreliable)"});
      }
      const float m = a.ATOM_PAR_MULT(i, s);
      float& value = a.ATOM_PAR(i, s);
      // Limits are applied only when some are in use (Nre not zero) and the parameter number lies
      // within N_Refined; otherwise the shift is simply added.
      if (PATTERN_SETTINGS.Nre != 0 && v <= RUN_ARRAYS.N_Refined)
        SHIFT_IN_LIMITS(value, shift, m, v, st.N_OUT_LIMITS);
      else
        value += shift;
      // Comes after the move, so that the value recorded is the new one.
      Record_Refined_Shift(v, m, value, sigma, shift);
      moved = true;
    }
    const std::string label = rt::fit(a.ATOM_LABEL(i), 6);
    auto triples = [&](int32_t from, int32_t to) {
      std::vector<float> v;
      for (int32_t s = from; s <= to; ++s)
        v.insert(v.end(), {a.ATOM_PAR(i, s), st.SHIFT_WORK(1, s), st.SHIFT_WORK(2, s)});
      return v;
    };
    auto values = [&](int32_t from, int32_t to) {
      std::vector<float> v;
      for (int32_t s = from; s <= to; ++s) v.push_back(a.ATOM_PAR(i, s));
      return v;
    };
    auto sigmas = [&](int32_t from, int32_t to) {
      std::vector<float> v;
      for (int32_t s = from; s <= to; ++s) v.push_back(st.SHIFT_WORK(2, s));
      return v;
    };
    if (report) {
      for (int32_t line = 1; line <= 10; ++line) {
        const int32_t s = 13 + 2 * (line - 1);
        if (line == 1)
          rt::write(Listing_Unit, "(1X,A,6F12.6)", label, triples(s, s + 1));
        else
          rt::write(Listing_Unit, "(7X,6F12.6)", triples(s, s + 1));
        if (line == 7) rt::write_line(Listing_Unit, "");
      }
      rt::write_line(Listing_Unit, "");
    }
    if (final_flag) {
      // The summary counts from slot 19, its f1, to slot 32, its f14; betas in slots 13-18 are
      // printed separately further down.
      rt::write(Summary_Unit, "(1X,A,7(1X,F9.5))", label, values(19, 25));
      rt::write(Summary_Unit, "(7X,7(1X,F9.5))", sigmas(19, 25));
      rt::write(Summary_Unit, "(7X,7(1X,F9.5))", values(26, 32));
      rt::write(Summary_Unit, "(7X,7(1X,F9.5))", sigmas(26, 32));
      rt::write_line(Summary_Unit, "");
    }
    const std::string species = a.Typ(i);
    const bool mult = rt::same(species, "MULT");
    if (mult) {
      if (report) {
        for (int32_t s = 33; s <= 50; s += 2) rt::write(Listing_Unit, "(5X,6F12.6)", triples(s, s + 1));
        rt::write_line(Listing_Unit, "");
      }
      if (final_flag) {
        for (int32_t s : {33, 40, 47}) {
          // Rows of seven start at 33, 40 and 47; the last is cut at slot 50 and has four values.
          const int32_t to = std::min(s + 6, 50);
          rt::write(Summary_Unit, "(5X,7(1X,F9.5))", values(s, to));
          rt::write(Summary_Unit, "(5X,7(1X,F9.5))", sigmas(s, to));
        }
        rt::write_line(Summary_Unit, "");
      }
    }
    // For these atoms slots 13-18 are betas, printed here as stored, without the factor 10000 used
    // by the anisotropic block.
    if (a.N_t(i) == 5) {
      if (report) {
        rt::write(Listing_Unit, "(1X,A,6F12.6)", label, triples(13, 14));
        rt::write(Listing_Unit, "(7X,6F12.6)", triples(15, 16));
        rt::write(Listing_Unit, "(7X,6F12.6)", triples(17, 18));
        rt::write_line(Listing_Unit, "");
      }
      if (final_flag) {
        rt::write(Summary_Unit, "(1X,A,6(1X,F9.5))", label, values(13, 18));
        rt::write(Summary_Unit, "(5X,6(1X,F9.5))", sigmas(13, 18));
        rt::write_line(Summary_Unit, "");
      }
    }
    const bool orbital = mult || rt::same(species, "DIPO") || rt::same(species, "DISP") ||
                         rt::same(species, "QUAD") || rt::same(species, "HXAP");
    if (!orbital) continue;
    // A MULT atom adds slots 19 and 21, the other species listed above take slot 19 alone.
    const float moment = mult ? a.ATOM_PAR(i, 19) + a.ATOM_PAR(i, 21) : a.ATOM_PAR(i, 19);
    // The two sigmas are added directly, not in quadrature: 0.03 and 0.04 give 0.07.
    const float moment_sigma = mult ? st.SHIFT_WORK(2, 19) + st.SHIFT_WORK(2, 21) : st.SHIFT_WORK(2, 19);
    for (int unit : {Listing_Unit, Summary_Unit}) {
      // The listing follows report and the summary follows final_flag, so the same line can go to
      // one, both or neither.
      if (unit == Listing_Unit ? !report : !final_flag) continue;
      rt::write(unit, "(8X,A,F10.4,A,F10.4,A)", "Magnetic Moment: ", moment, " (+/- ", moment_sigma,
                ") Bohr magnetons");
      rt::write_line(unit, "");
    }
  }
}

}  // namespace brovenix
