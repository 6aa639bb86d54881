// UPDATE_PATTERN_GLOBALS (see end_of_cycle.h): the 400 global slots of every
// refined pattern moved by the solution, the microabsorption guards, the
// working wavelength and conversion constants for the next cycle, and the
// pattern's report (zero, wavelength, microabsorption, background, abscissa
// constants) followed by its R-factors.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/listing/pattern_statistics.h"
#include "engine/refinement/end_of_cycle.h"
#include "engine/refinement/refinement_cycle_state.h"
#include "engine/refinement/shift_limits.h"
#include "engine/run/background_slots.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

// Slots of the pattern constants held by the resolution data (IRF_PARAMS).
constexpr int32_t Irf_Dtt1 = 22, Irf_Dtt2 = 23, Irf_Dtt_1overd = 24, Irf_Dtt1t = 25, Irf_Dtt2t = 26;

// A view of one pattern: value, number and multiplier read column k of PATTERN_SETTINGS, while
// shift and sigma read SHIFT_WORK, which has no pattern index. Update_Slots passes SHIFT_WORK on
// again for each pattern, so shifts and sigmas belong to pattern k only from its own Update_Slots
// until that of the next pattern.
struct Globals {
  int32_t k;
  // Returns a reference although the method is const: the guards and the background limits write
  // through it straight into the settings the next cycle starts from.
  float& value(int32_t s) const { return PATTERN_SETTINGS.PATTERN_PARAMS(s, k); }
  // Zero marks a slot that is not refined; the reports and the wavelength update below test it
  // that way.
  int32_t number(int32_t s) const { return PATTERN_SETTINGS.PATTERN_PAR_NUM(s, k); }
  // The decoded code word of a global slot is its multiplier.
  float& multiplier(int32_t s) const { return PATTERN_SETTINGS.PATTERN_CODES(s, k); }
  float shift(int32_t s) const { return REFINEMENT_CYCLE_STATE.SHIFT_WORK(1, s); }
  // Writable, unlike shift, because Background_Report overwrites the sigma of a coefficient it has
  // put back to zero.
  float& sigma(int32_t s) const { return REFINEMENT_CYCLE_STATE.SHIFT_WORK(2, s); }
  // Lays the slots out as value, shift, sigma, value, shift, sigma and so on, the order in which a
  // listing format with three fields per row uses them up. Both ends are included, and last <
  // first gives an empty vector. The numbers are copies, so a guard that changes a slot has to run
  // before this call.
  std::vector<float> triples(int32_t first, int32_t last) const {
    std::vector<float> v;
    for (int32_t s = first; s <= last; ++s) v.insert(v.end(), {value(s), shift(s), sigma(s)});
    return v;
  }
  std::vector<float> pairs(int32_t first, int32_t last) const {
    std::vector<float> v;
    for (int32_t s = first; s <= last; ++s) v.insert(v.end(), {value(s), sigma(s)});
    return v;
  }
  // Values alone, with sigmas as the matching second row, for outputs that put one kind of number
  // on each line instead of alternating them as pairs does.
  std::vector<float> values(int32_t first, int32_t last) const {
    std::vector<float> v;
    for (int32_t s = first; s <= last; ++s) v.push_back(value(s));
    return v;
  }
  std::vector<float> sigmas(int32_t first, int32_t last) const {
    std::vector<float> v;
    for (int32_t s = first; s <= last; ++s) v.push_back(sigma(s));
    return v;
  }
};

// Has to run before any report or guard of the pattern, since those read the moved values and the
// shift and sigma rows handed over here.
void Update_Slots(const Globals& g) {
  auto& st = REFINEMENT_CYCLE_STATE;
  // Goes over all slots, refined or not, and leaves it to the parameter number passed along to
  // tell them apart. Mind the argument order: row 2 (sigma) comes before row 1 (shift).
  for (int32_t s = 1; s <= Max_Pattern_Slots; ++s)
    Apply_Refined_Shift(g.value(s), g.number(s), g.multiplier(s), PATTERN_SETTINGS.R_gl, st.SHIFT_WORK(2, s),
                        st.SHIFT_WORK(1, s));
}

// Masks out bit 2 of More, so 1 and 3 qualify (3 & ~2 = 1) while 0 and 2 do not (2 & ~2 = 0). That
// bit selects the user-given profiles in Background_Report, and the value 3 turns on both.
bool Microabsorption(const Globals& g) { return (PATTERN_SETTINGS.More(g.k) & ~2) == 1; }

// Changes the parameters whether or not report is set; report governs only the closing table. The
// warnings go out in every cycle in which a guard acts.
void Microabsorption_Guards(const Globals& g, bool report) {
  // Takes the recorded shift off again, which relies on SHIFT_WORK still holding this pattern's
  // shifts. With P0 = 1.2 after a shift of 0.3, the value returns to 0.9 and a multiplier of 1.0
  // becomes 0.5. The halving stays in PATTERN_CODES, so a second trip would leave 0.25.
  if (g.value(10) > 1.0f) {
    g.value(10) -= g.shift(10);
    g.multiplier(10) *= 0.5f;
    WRITE_MESSAGE(" Warning! Microabsorption parameter P0 > 1, fixed to previous value !");
    rt::write(Listing_Unit, "(/,A,/,A)", " ----> Warning! Microabsorption parameter P0 >1 !",
              "       Program is fixing P0 to previous value (s.d. unreliable)");
  }
  // The comparison is strict: a parameter of exactly zero is accepted, and so is a NaN, for which
  // value < 0 is false. Slot 10 is tested here as restored by the guard above, not as first moved.
  for (int32_t s = 10; s <= 12; ++s) {
    if (!(g.value(s) < 0.0f)) continue;
    g.value(s) -= g.shift(s);
    g.multiplier(s) *= 0.5f;
    WRITE_MESSAGE(" Warning! Some microabsorption parameter < 0");
    WRITE_MESSAGE(" Program is fixing such parameters to previous values! ");
    rt::write(Listing_Unit, "(/,A,/,A)", " ----> Warning! Some microabsorption parameter is negative!",
              "    Program is fixing such parameters to previous values (s.d. unreliables)");
    break;
  }
  // Comes after both guards so that the table shows the restored values; the shift column still
  // shows the shift that was taken back.
  if (report)
    rt::write(Listing_Unit, "(/,A,/,3(1X,3F12.5,/))", " => Microabsorption parameters ==> ", g.triples(10, 12));
}

// The format holds six numbers to a record, so callers pass at most six values with each
// five-character key.
void Rpa_Values(const std::string& key, const std::vector<float>& v) {
  rt::write(Rpa_Unit, "(A,6G12.4)", key, v);
}

// The background section of a powder pattern.
void Background_Report(const Globals& g, bool report, bool final_flag) {
  const auto& ps = PATTERN_SETTINGS;
  const int32_t k = g.k;
  // Joins the stored count and its separate sign into one selector: Nba = 4 with a negative
  // Nba_Sign gives -4, the cosine series, and Nba = 4 with a sign of zero or more stays 4. Zero is
  // the same with either sign.
  const int32_t nba = ps.Nba(k) * (ps.Nba_Sign(k) < 0 ? -1 : 1);
  const bool rpa = final_flag && ps.Rpa >= 1 && rt::is_open(Rpa_Unit);
  const int L = Listing_Unit, S = Summary_Unit;
  if (ps.BKG_REFINED(k)) {
    // The point count is capped before it becomes a slot number, so the range cannot run past the
    // last background point. The range is read as consecutive slots from that of point 1.
    const int32_t last = Background_Slot(std::min(ps.Nba(k), Max_Background_Points));
    if (report) rt::write(L, "(A,/,(5X,3G15.6))", " => Background Parameters (linear interpolation)  ==>",
                          g.triples(Background_Slot(1), last));
    if (final_flag)
      rt::write(S, "(A,/,(29X,2G15.6))", " => Background Parameters (linear interpolation)  ==>",
                        g.pairs(Background_Slot(1), last));
  }
  // Writes coefficients in blocks of six slots from 14: block j covers 14 + 6j to 19 + 6j. The
  // first block carries the heading and the rest follow without it. The listing and summary take
  // groups_listed blocks, the Rpa file its own count: the Chebychev call with 4 and 2 lists slots
  // 14 to 37 but sends 14 to 25 to the Rpa file.
  auto groups = [&](const char* listing_head, const char* summary_head, int32_t groups_listed, int32_t groups_rpa) {
    if (report) {
      rt::write(L, "(A,/,(5X,3G12.5))", listing_head, g.triples(14, 19));
      for (int32_t j = 1; j < groups_listed; ++j) rt::write(L, "(5X,3G12.5)", g.triples(14 + 6 * j, 19 + 6 * j));
    }
    if (final_flag) {
      rt::write(S, "(A,/,(29X,2G12.5))", summary_head, g.pairs(14, 19));
      for (int32_t j = 1; j < groups_listed; ++j) rt::write(S, "(29X,2G12.5)", g.pairs(14 + 6 * j, 19 + 6 * j));
      rt::write_line(S, " ");
    }
    if (rpa)
      for (int32_t j = 0; j < groups_rpa; ++j) {
        Rpa_Values("BACK ", g.values(14 + 6 * j, 19 + 6 * j));
        Rpa_Values("SIGM ", g.sigmas(14 + 6 * j, 19 + 6 * j));
      }
  };
  if (nba == 0 || nba == -1 || nba == -3) {
    // Selector -3 has twelve coefficients, slots 14 to 25; 0 and -1 have six, slots 14 to 19.
    const int32_t n = nba == -3 ? 2 : 1;
    groups(" => Background Polynomial Parameters ==>", " => Background Polynomial Parameters ==>", n, n);
    if (nba == -1) {
      std::vector<float> lst, sum;
      for (int32_t i = 1; i <= 6; ++i) {
        // Pairs slot 25 + i with slot 31 + i on one row, so the first row holds slots 26 and 32
        // and the sixth 31 and 37. The order must match the six-column heading and format below.
        lst.insert(lst.end(), {g.value(25 + i), g.shift(25 + i), g.sigma(25 + i), g.value(31 + i), g.shift(31 + i),
                               g.sigma(31 + i)});
        sum.insert(sum.end(), {g.value(25 + i), g.sigma(25 + i), g.value(31 + i), g.sigma(31 + i)});
      }
      if (report)
        rt::write(L, "(/,A,/,/,A,/,/,(3F10.4,2X,3F10.4))", " => Background Debye-Parameters ==>",
                  "     Bc       DBc       SBc           d       Dd        Sd", lst);
      if (final_flag) {
        rt::write(S, "(/,A,/,/,A,/,/,(2F10.4,2X,2F10.4))", " => Background Debye-Parameters ==>",
                  "      Bc        SBc            d       Sd", sum);
        rt::write_line(S, " ");
      }
      if (rpa) {
        Rpa_Values("BACQ ", g.values(26, 31));
        Rpa_Values("SIGM ", g.sigmas(26, 31));
        Rpa_Values("BACD ", g.values(32, 37));
        Rpa_Values("SIGM ", g.sigmas(32, 37));
      }
    }
  } else if (nba == -4) {
    groups(" =>  Cosine Fourier Background Parameters ==>", " => Cosine Fourier Background Parameters ==>", 3, 2);
  } else if (nba == -5) {
    groups(" =>  Chebychev Polynomials Background Parameters ==>", " => Chebychev Polynomials Background Parameters ==>",
           4, 2);
  }
  // The clamp keeps the range within slots 391 to 400, the last ten a pattern has; a larger count
  // would read beyond them.
  const int32_t profiles = std::clamp(ps.BKG_PROFILE_COUNT(k), 0, 10);
  if ((ps.More(k) == 2 || ps.More(k) == 3) && profiles > 0) {
    const char* head = " => Additional background coefficients (linear combination of user-given profiles)";
    if (report) rt::write(L, "(A,/,(5X,3F15.6))", head, g.triples(391, 390 + profiles));
    if (final_flag) rt::write(S, "(A,/,(29X,2F15.6))", head, g.pairs(391, 390 + profiles));
  }
  if (nba == 1) {
    // Coefficients out of their range are put back to zero each cycle, marked
    // by a sigma of 0.9999; what the update recorded stays.
    if (g.number(16) != 0 && std::fabs(g.value(16)) > 0.1f) {
      g.value(16) = 0.0f;
      g.sigma(16) = 0.9999f;
    }
    if (g.number(17) != 0 && std::fabs(g.value(17)) > 3.0f) {
      g.value(17) = 0.0f;
      g.sigma(17) = 0.9999f;
    }
    // Written after the limits above, so a coefficient that was put back appears as 0 with sigma
    // 0.9999 beside the shift that had moved it.
    if (report) rt::write(L, "(/,A,/,(10X,3F16.6))", " => Background transforming coefficients ==>", g.triples(14, 17));
    if (final_flag) {
      rt::write(S, "(/,A,/,/,A,/,/,4(F14.5),/,4(F14.5))", " => Background transforming coefficients  ==>",
                "         a/Sa          b/Sb          c/Sc          d/Sd ", g.values(14, 17), g.sigmas(14, 17));
      rt::write_line(S, " ");
    }
    if (rpa) {
      Rpa_Values("BACT ", g.values(14, 17));
      Rpa_Values("SIGM ", g.sigmas(14, 17));
    }
  }
}

// Besides reporting, sets the EFFECTIVE_DTT constants for Uni 1 and 2, so it must be called even
// when both flags are off. Any other Uni only prints its two shift parameters.
void Abscissa_Constants(const Globals& g, bool report, bool final_flag) {
  auto& ps = PATTERN_SETTINGS;
  const int32_t k = g.k;
  const int L = Listing_Unit, S = Summary_Unit;
  auto triple = [&](int32_t s) { return g.triples(s, s); };
  auto pair = [&](int32_t s) { return g.pairs(s, s); };
  if (ps.Uni(k) == 1) {
    const char* t1 = " => T.O.F.- dtt1       (    TOFo=dtt1*dsp     ):";
    const char* t2 = " => T.O.F.- dtt2       (TOF=TOFo+dtt2*dsp*dsp ):";
    const char* t3 = " => T.O.F.- dtt_1OverD (TOF=TOF+dtt_1overD/dsp):";
    if (report) {
      rt::write(L, "(/,A,3F10.2)", t1, triple(2));
      rt::write(L, "(A,3F10.2)", t2, triple(3));
      rt::write(L, "(A,3F10.2)", t3, triple(4));
    }
    if (final_flag) {
      rt::write(S, "(/,A,2F10.2)", t1, pair(2));
      rt::write(S, "(A,2F10.2)", t2, pair(3));
      rt::write(S, "(A,3F10.2)", t3, pair(4));
    }
    // Each working constant is the refined slot plus the constant from the resolution data. It is
    // built afresh from the moved slot each cycle, so nothing accumulates from one cycle to the
    // next.
    ps.EFFECTIVE_DTT(1, k) = g.value(2) + ps.IRF_PARAMS(Irf_Dtt1, k);
    ps.EFFECTIVE_DTT(2, k) = g.value(3) + ps.IRF_PARAMS(Irf_Dtt2, k);
    ps.EFFECTIVE_DTT(3, k) = g.value(4) + ps.IRF_PARAMS(Irf_Dtt_1overd, k);
    // Profile 10 lists slots 4 to 8, of which 5 and 6 also feed working constants 4 and 5. For
    // other profiles those two are left untouched.
    if (ps.Npr(k) == 10) {
      static constexpr const char* texts[] = {
          " => T.O.F.- Zero-Thermal component      :", " => T.O.F.- dtt1t(    TOFo=dtt1t*dsp   ):",
          " => T.O.F.- dtt2t(TOF= TOFo - dtt2t/dsp):", " => T.O.F.- X-cross-over (in 1/dsp)     :",
          " => T.O.F.- Width of cross-over in  dsp :"};
      for (int32_t j = 0; j < 5; ++j) {
        if (report) rt::write(L, "(A,3F10.4)", texts[j], triple(4 + j));
        if (final_flag) rt::write(S, "(A,2F10.4)", texts[j], pair(4 + j));
      }
      ps.EFFECTIVE_DTT(4, k) = g.value(5) + ps.IRF_PARAMS(Irf_Dtt1t, k);
      ps.EFFECTIVE_DTT(5, k) = g.value(6) + ps.IRF_PARAMS(Irf_Dtt2t, k);
    }
  } else if (ps.Uni(k) == 2) {
    const char* t1 = " => Energy-StE1 (       Eo=StE1*s       ):";
    const char* t2 = " => Energy-StE2 (E(Kev)=Eo(Kev)+StE2*s^2):";
    if (report) {
      rt::write(L, "(/,A,3F12.5)", t1, triple(2));
      rt::write(L, "(A,3F12.5)", t2, triple(3));
    }
    if (final_flag) {
      rt::write(S, "(/,A,2F12.5)", t1, pair(2));
      rt::write(S, "(A,2F12.5)", t2, pair(3));
    }
    ps.EFFECTIVE_DTT(1, k) = g.value(2) + ps.IRF_PARAMS(Irf_Dtt1, k);
    ps.EFFECTIVE_DTT(2, k) = g.value(3) + ps.IRF_PARAMS(Irf_Dtt2, k);
  } else {
    const char* t1 = ps.PERP_PAR_DISPLACEMENT(k) ? " => Cos(2theta)-shift parameter : " : " => Cos( theta)-shift parameter : ";
    const char* t2 = " => Sin(2theta)-shift parameter : ";
    if (report) {
      rt::write(L, "(/,A,3F8.4)", t1, triple(2));
      rt::write(L, "(A,3F8.4)", t2, triple(3));
    }
    if (final_flag) {
      rt::write(S, "(A,2F8.4)", t1, pair(2));
      rt::write(S, "(A,2F8.4)", t2, pair(3));
    }
  }
}

// Values, shifts and sigmas of six slots each, as rows " Values: ",
// " Shifts: ", " Sigmas: " (the first after an empty line).
void Six_Slot_Rows(const Globals& g, int32_t first) {
  // Collects by kind rather than by slot, because each printed row holds six numbers of the same
  // kind; triples would alternate them.
  std::vector<float> v, d, s;
  for (int32_t j = first; j < first + 6; ++j) {
    v.push_back(g.value(j));
    d.push_back(g.shift(j));
    s.push_back(g.sigma(j));
  }
  rt::write(Listing_Unit, "(/,A,6F12.5)", " Values: ", v);
  rt::write(Listing_Unit, "(A,6F12.5)", " Shifts: ", d);
  rt::write(Listing_Unit, "(A,6F12.5)", " Sigmas: ", s);
}

// The global parameters of a pattern of single-crystal data: incident
// spectrum, absorption and detector efficiency (the slots already moved).
void Single_Crystal_Globals_Report(const Globals& g, bool report, bool final_flag) {
  const auto& ps = PATTERN_SETTINGS;
  const int32_t k = g.k;
  // The slots have another layout here than in a powder pattern: 1 to 12 detector efficiency, 13
  // to 40 absorption, 41 onward incident spectrum. Each selector decides which of these ranges is
  // printed.
  const int32_t spectrum = ps.Inc_Spect(k), absorption = ps.Abs_Model(k), efficiency = ps.Det_Eff(k);
  if (spectrum == 0 && absorption == 0 && efficiency == 0) {
    const char* none = " => Information about Monochromatic multiphasic single crystals: NO GLOBAL PARAMETERS";
    if (report) rt::write_line(Listing_Unit, none);
    if (final_flag) rt::write_line(Summary_Unit, none);
  } else if (report) {
    rt::write(Listing_Unit, "(A,/)", " => Global parameters of Laue pattern");
    if (final_flag) rt::write(Summary_Unit, "(A,/)", " => Global parameters of Laue pattern");
  }
  // From here on report is required even for the summary: final_flag only adds summary lines to
  // those of the listing.
  if (!report) return;
  if (spectrum == 1) {
    const char* head = " => Chebychev coefficients for modelling the incident spectrum (up to 60 values) ";
    rt::write_line(Listing_Unit, head);
    rt::write(Listing_Unit, "((1X,3F12.5,/))", g.triples(41, 100));
    if (final_flag) {
      rt::write_line(Summary_Unit, head);
      rt::write(Summary_Unit, "((1X,2F12.5,/))", g.pairs(41, 100));
    }
  } else if (spectrum != 0 && spectrum != 2) {
    // Any selector other than 0, 1 and 2 is itself the number of histogram points. With 500 the
    // cut gives 360, whose last flux is slot 40 + 360 = 400; a negative one prints the headings
    // and no rows.
    const char* head = " =>  Histogram coefficients for interpolating the incident spectrum ";
    rt::write_line(Listing_Unit, head);
    rt::write_line(Listing_Unit, "    Wavelength       Flux          Shift          Sigma ");
    if (final_flag) rt::write_line(Summary_Unit, head);
    // The histogram's fluxes are the global slots 41 onward and its
    // wavelengths the abscissa table: a count beyond the 400 slots is cut.
    const int32_t points = std::min(spectrum, 360);
    for (int32_t i = 1; i <= points; ++i) {
      const float lambda = ps.BKG_POS(i, k);
      rt::write(Listing_Unit, "(4F15.5)", lambda, g.value(40 + i), g.shift(40 + i), g.sigma(40 + i));
      if (final_flag) rt::write(Summary_Unit, "(3F15.5,/)", lambda, g.value(40 + i), g.sigma(40 + i));
    }
  }
  if (absorption == 1) {
    rt::write_line(Listing_Unit, " => Coefficients for modelling the absorption correction");
    rt::write_line(Listing_Unit, " ->  A, B, C, D coefficients (exponential) ");
    rt::write(Listing_Unit, "(4F12.5)", g.values(13, 16));
    rt::write_line(Listing_Unit, " -> Absorption Chebychev coefficients for horizontal variable ");
    Six_Slot_Rows(g, 17);
    Six_Slot_Rows(g, 23);
    rt::write_line(Listing_Unit, " -> Absorption Chebychev coefficients for vertical variable ");
    Six_Slot_Rows(g, 29);
    Six_Slot_Rows(g, 35);
    rt::write_line(Listing_Unit, " ");
  } else if (absorption == 2) {
    rt::write_line(Listing_Unit, " ");
    rt::write_line(Listing_Unit, " -> Absorption Coefficients for pseudo-spherical correction ");
    rt::write(Listing_Unit, "(A,6F12.5)", " Values: ", g.values(13, 18));
    std::vector<float> d;
    for (int32_t j = 13; j <= 18; ++j) d.push_back(g.shift(j));
    rt::write(Listing_Unit, "(A,6F12.5)", " Shifts: ", d);
    rt::write(Listing_Unit, "(A,6F12.5)", " Sigmas: ", g.sigmas(13, 18));
  }
  if (efficiency == 1) {
    rt::write_line(Listing_Unit, " ");
    rt::write_line(Listing_Unit, " -> Detector Efficiency correction coefficients ");
    if (ps.Job(k) == 0 || ps.Job(k) == 2)
      rt::write_line(Listing_Unit, "    The First coefficient is the synchrotron polarisation: rho ");
    Six_Slot_Rows(g, 1);
    Six_Slot_Rows(g, 7);
  }
}

}  // namespace

void UPDATE_PATTERN_GLOBALS(int32_t cycle, bool report, bool final_flag, std::function<void()>* last_rfactors) {
  auto& ps = PATTERN_SETTINGS;
  // The R-factor report of the pattern before, made when the next pattern
  // starts (or left to the caller after the last).
  std::function<void()> pending;
  for (int32_t k = 1; k <= RUN_ARRAYS.NPATT; ++k) {
    // A pattern skipped here or on the next line keeps its slots as they were, and a pending
    // R-factor report waits for the next pattern that is processed.
    if (ps.Pattern_Flag(k) == 0) continue;
    if (JOB_NAMES.INT_PATTERN(k) && ps.Uni(k) != 10) continue;
    // Runs before Update_Slots touches the next pattern. The exchange empties pending as it runs
    // it; otherwise a single-crystal pattern, which sets no new report, would leave the old one to
    // be written twice.
    if (pending) std::exchange(pending, {})();
    const Globals g{k};
    Update_Slots(g);
    if (report) rt::write(Listing_Unit, "(/,A,I3,/)", " ==> GLOBAL PARAMETERS FOR PATTERN#", k);
    if (final_flag) rt::write(Summary_Unit, "(/,A,I3,/)", " ==> GLOBAL PARAMETERS FOR PATTERN#", k);
    // Has to branch off before the wavelength code: slots 9 and 13 hold efficiency and absorption
    // coefficients in such a pattern and would be taken for a wavelength and a ratio.
    if (ps.Uni(k) == 10) {
      // A single-crystal pattern has no zero point, background or R-factors.
      Single_Crystal_Globals_Report(g, report, final_flag);
      continue;
    }
    // Only a refined and positive wavelength is taken over, and it then replaces both Lambda1 and
    // Lambda2. Zero, a negative value or a NaN leaves the earlier pair in force.
    if (g.number(9) != 0 && g.value(9) > 0.0f) {
      ps.Lambda1(k) = g.value(9);
      ps.Lambda2(k) = g.value(9);
    }
    if (g.number(13) != 0 && g.value(13) > 0.0f) ps.Ratio(k) = g.value(13);
    if (report) {
      rt::write(Listing_Unit, "(/,' => Zero-point: ',3F10.4)", g.triples(1, 1));
      if (g.number(9) != 0) rt::write(Listing_Unit, "(A,3F10.6)", " => Refined wavelength: ", g.triples(9, 9));
      if (g.number(13) != 0)
        rt::write(Listing_Unit, "(A,3F10.6)", " => Refined ratio(Lamba2/Lambda1): ", g.triples(13, 13));
    }
    const bool micro = Microabsorption(g);
    // Placed ahead of the summary and Rpa output so that these print the parameters as the guards
    // leave them.
    if (micro) Microabsorption_Guards(g, report);
    if (final_flag) {
      rt::write(Summary_Unit, "(/,' => Zero-point: ',2F10.4)", g.pairs(1, 1));
      if (g.number(9) != 0) rt::write(Summary_Unit, "(A,2F10.6)", " => Refined wavelength: ", g.pairs(9, 9));
      if (g.number(13) != 0)
        rt::write(Summary_Unit, "(A,2F10.6)", " => Refined ratio(Lamba2/Lambda1): ", g.pairs(13, 13));
      if (micro) rt::write(Summary_Unit, "(/,A,/,3(29X,2F12.5,/))", " => Microabsorption parameters ==> ", g.pairs(10, 12));
      if (ps.Rpa >= 1 && rt::is_open(Rpa_Unit)) {
        rt::write(Rpa_Unit, "(A,2F10.5)", "ZERO ", g.pairs(1, 1));
        if (g.number(9) != 0) rt::write(Rpa_Unit, "(A,2F10.5)", "LAMB ", g.pairs(9, 9));
        if (micro) rt::write(Rpa_Unit, "(A,6F10.5)", "MICR ", g.pairs(10, 12));
      }
    }
    // Called in every cycle, reported or not, because it also puts the transforming coefficients
    // back within their limits.
    Background_Report(g, report, final_flag);
    Abscissa_Constants(g, report, final_flag);
    // Captures by value, since the report may run after this iteration, or after the function has
    // returned. METHOD_LABEL is the exception: it is read when the report runs.
    pending = [k, report, final_flag, cycle] {
      WRITE_RFACTORS(k, report, final_flag, cycle, REFINEMENT_CYCLE_STATE.METHOD_LABEL);
    };
  }
  // Without a place to hand it to, the last report is written at once. Otherwise the caller owns
  // it and must test it before calling: it is empty when no pattern was processed or the last one
  // processed was a single-crystal pattern.
  if (!last_rfactors) {
    if (pending) pending();
  } else {
    *last_rfactors = std::move(pending);
  }
}

}  // namespace brovenix
