// The reflections contributing to each point (see point_contributions.h).
#include "engine/refinement/point_contributions.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/math/zorl_math_general.h"
#include "engine/input/reflection_generation.h"
#include "engine/profiles/background_point.h"
#include "engine/profiles/position_angle.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/structure_factors/superspace_structure_factor.h"
#include "runtime/format.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

// Tells of the overlap on the screen and in the listing, then ends the run. The advice goes out
// before STOP_MESSAGE, since nothing after the stop would be written. The caller passes last -
// first as overlap.
void Excessive_Overlap(int32_t p, int32_t j, int32_t overlap) {
  WRITE_MESSAGE(" Excessive peak overlap! (see *.OUT)");
  rt::write(Listing_Unit, "(A,I3)", " => Excessive peak overlap for pattern ", p);
  rt::write(Listing_Unit, "(2(A,I5),A)", "    at the ", j, "th step there are ", overlap, " reflections");
  rt::write(Listing_Unit, "(A)", " => Solutions: ");
  rt::write(Listing_Unit, "(A,F8.3)", "    Decrease the value of *WDT* which is now ", PATTERN_SETTINGS.Wdt(p));
  rt::write(Listing_Unit, "(A)", "    Perhaps the FWHM parameters give too broad peaks");
  rt::write(Listing_Unit, "(A)", "    Change the starting values of FWHM parameters!");
  rt::write(Listing_Unit, "(A)", "    The maximun allowed number of reflections contributing");
  rt::write(Listing_Unit, "(A,I6)", "    to a single point is: ", RUN_ARRAYS.MaxOVERL);
  STOP_MESSAGE(" Excessive peak overlap", 1);
}

// A row of a superspace phase: its 3+d indices from the phase's superspace
// list (entry IHKL); d of 1 to 3 takes the columns M, N, P.
void Write_Superspace_Row(int32_t p, int32_t f, int32_t ph, int32_t column, bool header) {
  // d is filled in by SSG_Listed_Entry and must come back as 1 to 3, because d - 1 indexes extra
  // and d picks the branch below.
  int32_t d = 0;
  const zorl::SREFLECT_TYPE& e = SSG_Listed_Entry(p, f, ph, d);
  static const char* const extra[3] = {"   M", "   M   N", "   M   N   P"};
  if (header)
    rt::write(Listing_Unit, "(A,/)",
              std::string("   No.  Code       H   K   L") + extra[d - 1] +
                  "    Phase      Hw           2THETA/TOF    jLpAbs  d-spacing   tof_alfa  tof_beta");
  // The count of I4 fields follows d: with d = 2 it is 5I4, for H(1) to H(5). Each branch below
  // must hand over exactly that many indices, or the later values would fall under the wrong
  // fields.
  const std::string format = "(1X,2I6,3X," + std::to_string(3 + d) + "I4,i8,6F12.3)";
  const auto& r = REFLECTION_ARRAYS;
  const auto& H = e.H;
  const auto refs = [&](int32_t c) { return r.REFS(f, c, p); };
  if (d == 1)
    rt::write(Listing_Unit, format, f, column, H(1), H(2), H(3), H(4), ph, refs(1), refs(2), refs(3), refs(4), refs(5),
              refs(6));
  else if (d == 2)
    rt::write(Listing_Unit, format, f, column, H(1), H(2), H(3), H(4), H(5), ph, refs(1), refs(2), refs(3), refs(4),
              refs(5), refs(6));
  else
    rt::write(Listing_Unit, format, f, column, H(1), H(2), H(3), H(4), H(5), H(6), ph, refs(1), refs(2), refs(3),
              refs(4), refs(5), refs(6));
}

// The reflection list (Ls3): a header before reflections 1, 101, 201, ...
// of the kind of the reflection that starts the block.
void Write_Reflection_List(int32_t p, int32_t nr) {
  static const char* const plain_header =
      "   No.  Code       H   K   L  Phase      Hw           2THETA/TOF    jLpAbs  d-spacing   tof_alfa  tof_beta";
  static const char* const vector_header =
      "   No.  Code       H   K   L  IVK   Phase      Hw           2THETA/TOF    jLpAbs  d-spacing   tof_alfa  "
      "tof_beta";
  auto& refl = REFLECTION_ARRAYS;
  for (int32_t f = 1; f <= nr; ++f) {
    const int32_t code = refl.IREFS(f, p);
    const int32_t ph = Reflection_Code_Phase(code);
    // Checked before the settings of ph are read, so that a code whose phase number lies outside 1
    // to Nph never indexes them; such a row is written in the plain layout.
    const bool known = ph >= 1 && ph <= RUN_ARRAYS.Nph;
    const int32_t a = code < 0 ? -code : code;
    // The low three bytes hold h, k and l, each offset by 128, and the three bits above them the
    // column. For h, k, l = 1, 0, 2 the bytes are 129, 128, 130, so a is 8487042 with column 0.
    // The sign belongs to the phase number only, hence the absolute value.
    const int32_t l = a % 256 - 128, k = a / 256 % 256 - 128, h = a / 65536 % 256 - 128, column = a / (1 << 24) % 8;
    if (known && PHASE_SETTINGS.SUPERSPACE_PHASE(ph)) {
      Write_Superspace_Row(p, f, ph, column, (f - 1) % 100 == 0);
      continue;
    }
    const bool vectors = known && PHASE_SETTINGS.Nvk(ph) != 0;
    if ((f - 1) % 100 == 0) rt::write(Listing_Unit, "(A,/)", vectors ? vector_header : plain_header);
    const float r1 = refl.REFS(f, 1, p), r2 = refl.REFS(f, 2, p), r3 = refl.REFS(f, 3, p), r4 = refl.REFS(f, 4, p),
                r5 = refl.REFS(f, 5, p), r6 = refl.REFS(f, 6, p);
    if (vectors)
      rt::write(Listing_Unit, "(1X,2I6,3X,4I4,I8,6F12.3)", f, column, h, k, l, refl.IHKL(f, p), ph, r1, r2, r3, r4, r5,
                r6);
    else
      rt::write(Listing_Unit, "(1X,2I6,3X,3I4,I6,6F12.3)", f, column, h, k, l, ph, r1, r2, r3, r4, r5, r6);
  }
}

// The point list (Ls2 = 1): range, column header and one line per point.
void Write_Point_List(int32_t p, int32_t np, const std::vector<int32_t>& first, const std::vector<int32_t>& last) {
  const auto& s = PATTERN_SETTINGS;
  static const char* const units[5] = {"  2theta  ", " T.O.F. us", "Energy Kev", "  Q-value ", "  S-value "};
  const int32_t uni = s.Uni(p);
  // An abscissa kind without an entry gets ten blanks, as wide as the A10 field, so the columns
  // stay in line.
  const std::string unit = (uni >= 0 && uni <= 4) ? units[uni] : std::string(10, ' ');
  auto& pt = POINT_ARRAYS;
  if (s.CONSTANT_STEP(p) != 0)
    rt::write(Listing_Unit, "(/,A,F15.6,A,F15.6,A,F11.6,A,A10)", " Pattern from ", s.Thmin(p), " to", pt.TXV(np, p),
              " in steps of ", s.Step(p), " ", unit);
  else
    rt::write(Listing_Unit, "(/,A,F15.6,A,F15.6,A,1X,A10)", "Pattern from ", pt.TXV(1, p), " to ", pt.TXV(np, p),
              " in", unit);
  rt::write(Listing_Unit, "(A,A10,A,A)", "   ", unit, "       Ytotal         Backg",
            "         Ynet      Variance    K11    K21 ");
  // first and last come here after the exclusions and the change to the first point were made: an
  // excluded point prints 0 and 1, a point no window reached 0 and 0.
  for (int32_t j = 1; j <= np; ++j) {
    const float bkg = BKG_AT_POINT(j, p);
    rt::write(Listing_Unit, "(1X,F12.3,3F14.2,F12.3,2I7)", pt.TXV(j, p), pt.Y(j, p), bkg, pt.Y(j, p) - bkg,
              pt.VAR(j, p), first[static_cast<size_t>(j)], last[static_cast<size_t>(j)]);
  }
}

}  // namespace

// With a constant step this gives the nearest point, counted from 1: for Thmin 10, Step 0.1 and x
// = 10.24, 2.4 + 1.5 = 3.9 gives point 3, at 10.2. An x off the pattern gives an index below 1 or
// above np there, so callers must clamp the result.
int32_t Point_Index(int32_t p, int32_t np, float x) {
  const auto& s = PATTERN_SETTINGS;
  if (s.CONSTANT_STEP(p) != 0) return zorl::int_part((x - s.Thmin(p)) / s.Step(p) + 1.5f);
  return zorl::Locate_In_Table(zorl::Vector_View<const float>(&POINT_ARRAYS.TXV(1, p), np), np, x);
}

// The phase stands above the low 27 bits, which hold the indices and the column. Codes from zero
// up give phases 0 to 15 directly; a negative code gives 8 plus the size of the quotient, so -(1
// << 27) - 5 has q = -1 and phase 9.
int32_t Reflection_Code_Phase(int32_t code) {
  const int32_t q = code / (1 << 27);  // truncated toward zero
  return q >= 0 ? q : 8 - q;
}

// Finds, for each point, the first and last reflection whose window covers it and stores the pair
// in KR. The pair stands for a whole run of the list, so reflections must be in order of position;
// a reflection inside the run counts even where its own window misses the point.
void ORDER_POINT_CONTRIBUTIONS(int32_t p, int32_t np) {
  auto& s = PATTERN_SETTINGS;
  auto& pp = PHASE_PATTERN_PARAMETERS;
  auto& refl = REFLECTION_ARRAYS;
  const int32_t nph = RUN_ARRAYS.Nph;
  int32_t nr = 0;
  for (int32_t ph = 1; ph <= nph; ++ph) nr += pp.NREF_PHASE(ph, p);
  WRITE_MESSAGE_VALUES(" Ordering reflections contributing to each point for pattern:", p, 0.0f, 1);
  // Must come before the list is written and the windows are found, as both use a reflection's
  // place in the list as its number. A single phase is taken in the order it already has.
  if (nph >= 2) SORT_REFLECTIONS(p, RUN_ARRAYS.MaxREFLX, 1000);

  // Entry 0 is unused, so that j counts from 1 as in the point arrays. A first of 0 means that no
  // reflection has reached the point.
  std::vector<int32_t> first(static_cast<size_t>(np) + 1, 0), last(static_cast<size_t>(np) + 1, 0);
  if (s.Ls3(p) != 0 && nr > 0) {
    Write_Reflection_List(p, nr);
    rt::flush(Listing_Unit);
  }
  const int32_t uni = s.Uni(p);
  const float wdt = s.Wdt(p);
  // Stays 0 for abscissa kinds other than 0, 1 and 2.
  float shift = 0.0f;
  for (int32_t f = 1; f <= nr; ++f) {
    const int32_t ph = Reflection_Code_Phase(refl.IREFS(f, p));
    const float hw = refl.REFS(f, 1, p), pos = refl.REFS(f, 2, p), d = refl.REFS(f, 4, p);
    const bool known = ph >= 1 && ph <= nph;  // a code of no phase gets no phase corrections
    const int32_t npr = known ? pp.Npr(ph, p) : 0;
    auto phase_slot = [&](int32_t slot) { return known ? pp.PHASE_PAR(ph, slot, p) : 0.0f; };
    float left = wdt * hw;
    // Kind 11 has its own width on the right of the peak, HALFL, so its window may be lopsided.
    float right = npr == 11 ? wdt * refl.HALFL(f, p) : wdt * hw;
    if (uni == 0) {
      // The window follows the peak's own position: the phase's terms only
      // with its Ph_Shift switch, SyCos with cos 2theta for the patterns of
      // perpendicular and parallel displacement.
      const float theta = pos * 0.5f / Position_Degrees_Per_Radian, two_theta = pos / Position_Degrees_Per_Radian;
      const bool own = known && PHASE_SETTINGS.Ph_Shift(ph, p) != 0;
      const auto own_slot = [&](int32_t slot) { return own ? phase_slot(slot) : 0.0f; };
      const float cs = s.PERP_PAR_DISPLACEMENT(p) ? std::cos(two_theta) : std::cos(theta);
      shift = (s.PATTERN_PARAMS(1, p) + own_slot(95)) + (s.PATTERN_PARAMS(2, p) + own_slot(96)) * cs +
              (s.PATTERN_PARAMS(3, p) + own_slot(97)) * std::sin(two_theta);
    } else if (uni == 1) {
      if (npr == 7) {
        left = right = wdt * (hw + 0.1f * hw);
      } else {
        // A fixed amount is added to the width before scaling: with wdt = 8 and hw = 20 the window
        // runs 200 to the left and 208 to the right, where kind 7 would take 176 on both sides.
        left = wdt * (hw + 5.0f);
        right = wdt * (hw + 6.0f);
      }
      // d divides here and in the next branch, so it must not be zero.
      shift = s.PATTERN_PARAMS(1, p) + s.IRF_PARAMS(18, p) + s.EFFECTIVE_DTT(2, p) * d * d +
              s.EFFECTIVE_DTT(3, p) / d;
    } else if (uni == 2) {
      shift = s.PATTERN_PARAMS(1, p) + s.EFFECTIVE_DTT(2, p) / (d * d);
    }
    const int32_t lo = std::min(std::max(Point_Index(p, np, pos - left + shift), 1), np);
    // Capped at np only: an end below 1 leaves hi under lo, and the loop marks nothing.
    const int32_t hi = std::min(Point_Index(p, np, pos + right + shift), np);
    for (int32_t j = lo; j <= hi; ++j) {
      // f rises, so last is overwritten and first kept: a point reached by reflections 3, 4 and 5
      // ends with 3 and 5.
      last[static_cast<size_t>(j)] = f;
      if (first[static_cast<size_t>(j)] == 0) first[static_cast<size_t>(j)] = f;
    }
  }

  const float x0 = POINT_ARRAYS.TXV(1, p);
  for (int32_t r = 1; r <= s.Nex(p); ++r) {
    const float a = s.LowT(r, p), b = s.HighT(r, p);
    // A region that ends at or before the first point excludes nothing.
    if (!(x0 < b)) continue;
    const int32_t from = std::max(Point_Index(p, np, a), 1);
    const int32_t to = std::min(Point_Index(p, np, b), np);
    for (int32_t j = from; j <= to; ++j) {
      // The pair 0, 1 sets an excluded point apart from the 0, 0 of an unreached one. This has to
      // follow the window loop, which would otherwise fill the pair again.
      first[static_cast<size_t>(j)] = 0;
      last[static_cast<size_t>(j)] = 1;
    }
    // Regions after one that reaches the last point are not read, which relies on their standing
    // in rising order.
    if (to == np) break;
  }

  // Only one point changes, the earliest whose first is above 1: firsts of 0, 0, 4, 4 become 0, 0,
  // 1, 4. Its run then starts at reflection 1, which also raises its overlap in the check below.
  for (int32_t j = 1; j <= np; ++j)
    if (first[static_cast<size_t>(j)] > 1) {
      first[static_cast<size_t>(j)] = 1;
      break;
    }

  const int64_t maxr = RUN_ARRAYS.MaxREFLX;
  for (int32_t j = 1; j <= np; ++j)
    POINT_ARRAYS.KR(j, p) = Pack_KR(first[static_cast<size_t>(j)], last[static_cast<size_t>(j)], maxr);
  if (s.Ls2(p) == 1) {
    Write_Point_List(p, np, first, last);
    rt::flush(Listing_Unit);
  }

  // The limit is on last - first, so a point may be reached by MaxOVERL + 1
  // reflections: the overlap ring of the point loop has that many slots
  // (Overlap_Slot).
  for (int32_t j = 1; j <= np; ++j) {
    // Reflections 3 to 5 give 2 here. Unreached points give 0 and excluded ones 1.
    const int32_t overlap = last[static_cast<size_t>(j)] - first[static_cast<size_t>(j)];
    if (overlap > RUN_ARRAYS.MaxOVERL) Excessive_Overlap(p, j, overlap);
  }

  // Passes over unreached and excluded points; j is tested first, so KR is not read beyond np. The
  // run also stops when the exclusions cover every point that had reflections.
  int32_t j = 1;
  while (j <= np && (POINT_ARRAYS.KR(j, p) == 0 || POINT_ARRAYS.KR(j, p) == maxr)) ++j;
  if (j > np) STOP_MESSAGE(" NO REFLECTIONS FOUND -> Check your input data", 1);

  const int32_t f = first[static_cast<size_t>(j)];
  // Slot 14 acts on a peak only up to AsyLim (see Window_Of and Window_Loop), so it has nothing to
  // work on when the first reflection already lies beyond. Only the slot of phase 1 is looked at.
  if (uni == 0 && f >= 1 && refl.REFS(f, 2, p) >= s.AsyLim(p) && pp.PHASE_PAR_NUM(1, 14, p) != 0) {
    rt::write(Listing_Unit, "(A)", " => Asymmetry parameters usage invalid !!");
    WRITE_MESSAGE(" Asymmetry parameters usage invalid !! ... Check RLIM or diminish WDT!");
    STOP_MESSAGE(" Asymmetry parameters usage invalid !!", 1);
  }
  for (int32_t ph = 1; ph <= nph; ++ph) {
    // Stops when slot 13 has a parameter number while slots 12 and 13 are both zero within 1.0e-7;
    // a starting value of 0.1 in either one passes.
    if (std::fabs(pp.PHASE_PAR(ph, 12, p)) <= 1.0e-7f && std::fabs(pp.PHASE_PAR(ph, 13, p)) <= 1.0e-7f &&
        pp.PHASE_PAR_NUM(ph, 13, p) != 0) {
      rt::write(Listing_Unit, "(A)", " => Preferred orientation usage invalid !!");
      WRITE_MESSAGE(" Preferred orientation usage invalid !!");
      STOP_MESSAGE(" Preferred orientation usage invalid !!", 1);
    }
  }
}

}  // namespace brovenix
