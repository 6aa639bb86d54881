// The reflections contributing to each point (see point_contributions.h).
#include "engine/refinement/point_contributions.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "crystlib/math/zorl_math_general.h"
#include "engine/input/reflection_generation.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/point_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

// Nearest point of an abscissa counted from 1 (constant step), else the
// point at or below it in the abscissa table.
int32_t Point_Index(int32_t p, int32_t np, float x) {
  const auto& s = PATTERN_SETTINGS;
  if (s.CONSTANT_STEP(p) != 0) return static_cast<int32_t>((x - s.Thmin(p)) / s.Step(p) + 1.5f);
  return zorl::Locate_In_Table(zorl::Vector_View<const float>(&POINT_ARRAYS.TXV(1, p), np), np, x);
}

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

}  // namespace

int32_t Reflection_Code_Phase(int32_t code) {
  const int32_t q = code / (1 << 27);  // truncated toward zero
  return q >= 0 ? q : 8 - q;
}

void ORDER_POINT_CONTRIBUTIONS(int32_t p, int32_t np) {
  auto& s = PATTERN_SETTINGS;
  auto& pp = PHASE_PATTERN_PARAMETERS;
  auto& refl = REFLECTION_ARRAYS;
  const int32_t nph = RUN_ARRAYS.Nph;
  int32_t nr = 0;
  for (int32_t ph = 1; ph <= nph; ++ph) nr += pp.NREF_PHASE(ph, p);
  WRITE_MESSAGE_VALUES(" Ordering reflections contributing to each point for pattern:", p, 0.0f, 1);
  if (nph >= 2) SORT_REFLECTIONS(p, RUN_ARRAYS.MaxREFLX, 1000);

  std::vector<int32_t> first(static_cast<size_t>(np) + 1, 0), last(static_cast<size_t>(np) + 1, 0);
  const int32_t uni = s.Uni(p);
  const float wdt = s.Wdt(p);
  float shift = 0.0f;
  for (int32_t f = 1; f <= nr; ++f) {
    const int32_t ph = Reflection_Code_Phase(refl.IREFS(f, p));
    const float hw = refl.REFS(f, 1, p), pos = refl.REFS(f, 2, p), d = refl.REFS(f, 4, p);
    const bool known = ph >= 1 && ph <= nph;  // a code of no phase gets no phase corrections
    const int32_t npr = known ? pp.Npr(ph, p) : 0;
    auto phase_slot = [&](int32_t slot) { return known ? pp.PHASE_PAR(ph, slot, p) : 0.0f; };
    float left = wdt * hw;
    float right = npr == 11 ? wdt * refl.HALFL(f, p) : wdt * hw;
    if (uni == 0) {
      const float theta = pos * 0.5f / 57.2958f, two_theta = pos / 57.2958f;
      shift = (s.PATTERN_PARAMS(1, p) + phase_slot(95)) +
              (s.PATTERN_PARAMS(2, p) + phase_slot(96)) * std::cos(theta) +
              (s.PATTERN_PARAMS(3, p) + phase_slot(97)) * std::sin(two_theta);
    } else if (uni == 1) {
      if (npr == 7) {
        left = right = wdt * (hw + 0.1f * hw);
      } else {
        left = wdt * (hw + 5.0f);
        right = wdt * (hw + 6.0f);
      }
      shift = s.PATTERN_PARAMS(1, p) + s.IRF_PARAMS(18, p) + s.EFFECTIVE_DTT(2, p) * d * d +
              s.EFFECTIVE_DTT(3, p) / d;
    } else if (uni == 2) {
      shift = s.PATTERN_PARAMS(1, p) + s.EFFECTIVE_DTT(2, p) / (d * d);
    }
    const int32_t lo = std::min(std::max(Point_Index(p, np, pos - left + shift), 1), np);
    const int32_t hi = std::min(Point_Index(p, np, pos + right + shift), np);
    for (int32_t j = lo; j <= hi; ++j) {
      last[static_cast<size_t>(j)] = f;
      if (first[static_cast<size_t>(j)] == 0) first[static_cast<size_t>(j)] = f;
    }
  }

  const float x0 = POINT_ARRAYS.TXV(1, p);
  for (int32_t r = 1; r <= s.Nex(p); ++r) {
    const float a = s.LowT(r, p), b = s.HighT(r, p);
    if (!(x0 < b)) continue;
    const int32_t from = std::max(Point_Index(p, np, a), 1);
    const int32_t to = std::min(Point_Index(p, np, b), np);
    for (int32_t j = from; j <= to; ++j) {
      first[static_cast<size_t>(j)] = 0;
      last[static_cast<size_t>(j)] = 1;
    }
    if (to == np) break;
  }

  for (int32_t j = 1; j <= np; ++j)
    if (first[static_cast<size_t>(j)] > 1) {
      first[static_cast<size_t>(j)] = 1;
      break;
    }

  const int64_t maxr = RUN_ARRAYS.MaxREFLX;
  for (int32_t j = 1; j <= np; ++j)
    POINT_ARRAYS.KR(j, p) = Pack_KR(first[static_cast<size_t>(j)], last[static_cast<size_t>(j)], maxr);

  for (int32_t j = 1; j <= np; ++j) {
    const int32_t overlap = last[static_cast<size_t>(j)] - first[static_cast<size_t>(j)];
    if (overlap > RUN_ARRAYS.MaxOVERL) Excessive_Overlap(p, j, overlap);
  }

  int32_t j = 1;
  while (j <= np && (POINT_ARRAYS.KR(j, p) == 0 || POINT_ARRAYS.KR(j, p) == maxr)) ++j;
  if (j > np) STOP_MESSAGE(" NO REFLECTIONS FOUND -> Check your input data", 1);

  const int32_t f = first[static_cast<size_t>(j)];
  if (uni == 0 && f >= 1 && refl.REFS(f, 2, p) >= s.AsyLim(p) && pp.PHASE_PAR_NUM(1, 14, p) != 0) {
    rt::write(Listing_Unit, "(A)", " => Asymmetry parameters usage invalid !!");
    WRITE_MESSAGE(" Asymmetry parameters usage invalid !! ... Check RLIM or diminish WDT!");
    STOP_MESSAGE(" Asymmetry parameters usage invalid !!", 1);
  }
  for (int32_t ph = 1; ph <= nph; ++ph) {
    if (std::fabs(pp.PHASE_PAR(ph, 12, p)) <= 1.0e-7f && std::fabs(pp.PHASE_PAR(ph, 13, p)) <= 1.0e-7f &&
        pp.PHASE_PAR_NUM(ph, 13, p) != 0) {
      rt::write(Listing_Unit, "(A)", " => Preferred orientation usage invalid !!");
      WRITE_MESSAGE(" Preferred orientation usage invalid !!");
      STOP_MESSAGE(" Preferred orientation usage invalid !!", 1);
    }
  }
}

}  // namespace brovenix
