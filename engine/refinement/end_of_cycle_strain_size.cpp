// The anisotropic strain, size-broadening and peak-shift slots of a phase
// in a pattern as listed at the end of a cycle (the slots were moved with
// the other profile slots; nothing here changes a value), and the check,
// completion and listing of the multi-axial preferred orientation.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/refinement/end_of_cycle.h"
#include "engine/refinement/end_of_cycle_blocks.h"
#include "engine/refinement/refinement_cycle_state.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "runtime/format.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

// Prints the strain, size, shift and preferred-orientation slots of one phase in one pattern,
// choosing each group by the phase's model settings. STRAIN_SIZE_SHIFT_REPORTS builds one Slots
// view and passes it to the group printers in turn; report sends lines to the listing, final_flag
// to the summary and, for some strain rows, to the .rpa unit. Slots reads values live by phase and
// pattern, but shifts and sigmas from cycle arrays indexed by slot alone, so the call must come
// while those arrays still belong to this phase and pattern. Multi_Axial_Preferred_Orientation is
// the one step that also writes parameters, and it does so whatever the flags say.
struct Slots {
  int32_t pat, ph;
  float value(int32_t s) const { return PHASE_PATTERN_PARAMETERS.PHASE_PAR(ph, s, pat); }
  float shift(int32_t s) const { return REFINEMENT_CYCLE_STATE.SLOT_SHIFT(s); }
  float sigma(int32_t s) const { return REFINEMENT_CYCLE_STATE.SLOT_SIGMA(s); }
  // Interleaves the figures slot by slot: triples(21, 2) gives value, shift, sigma of 21, then
  // value, shift, sigma of 22. The listing formats are built from groups of three to match, so
  // this order cannot change without changing them.
  std::vector<float> triples(int32_t first, int32_t count) const {
    std::vector<float> v;
    for (int32_t s = first; s < first + count; ++s) v.insert(v.end(), {value(s), shift(s), sigma(s)});
    return v;
  }
  // Used together with sigmas over the same range: the summary and .rpa formats print a line of
  // values and then a line of sigmas, so both calls need the same first slot and count.
  std::vector<float> values(int32_t first, int32_t count) const {
    std::vector<float> v;
    for (int32_t s = first; s < first + count; ++s) v.push_back(value(s));
    return v;
  }
  std::vector<float> sigmas(int32_t first, int32_t count) const {
    std::vector<float> v;
    for (int32_t s = first; s < first + count; ++s) v.push_back(sigma(s));
    return v;
  }
};

// Wraps a repeated group as a format: Repeat("(3F12.6,1X)", 5) gives "(5(3F12.6,1X))". Callers
// insert "1X," at position 1, just after the opening parenthesis, to get "(1X,5(3F12.6,1X))".
std::string Repeat(const char* group, int32_t n) { return "(" + std::to_string(n) + group + ")"; }

// One row of coefficients: its listing header, its first slot and count.
struct Coefficient_Row {
  const char* listing;
  // Null in the rows built by Shift_Rows, whose coefficients are written to the listing alone.
  // Code that prints this header must take its rows from Shkl_Rows, where it is set in every row.
  const char* summary;
  // The number of names in the headers has to agree with count, and the names must follow slot
  // order, since the figures are printed under them by position.
  int32_t first, count;
};

// Quartic-form strain coefficients S_HKL by Strain-Model (Laue class).
std::vector<Coefficient_Row> Shkl_Rows(int32_t model) {
  const char* row1_wide =
      " =>           S_400                      S_040                      S_004                      S_220"
      "                        S_202 ";
  const char* row1_sum5 = " =>    S_400       S_040       S_004       S_220       S_202 ";
  switch (model) {
    case 1:
      return {{row1_wide, row1_sum5, 18, 5},
              {" =>           S_022                      S_211                      S_121                      S_112"
               "                        S_310",
               " =>    S_022       S_211       S_121       S_112       S_310", 23, 5},
              {" =>           S_301                      S_130                      S_103                      S_013"
               "                        S_031",
               " =>    S_301       S_130       S_103       S_013       S_031", 28, 5}};
    case 2:
      return {{" =>           S_400                      S_040                      S_004                      S_220"
               "                      S_202 ",
               row1_sum5, 18, 5},
              {" =>           S_022                      S_121                      S_301                      S_103",
               " =>    S_022       S_121       S_301       S_103", 23, 4}};
    case -2:
      return {{row1_wide, row1_sum5, 18, 5},
              {" =>           S_022                      S_112                      S_310                      S_130",
               " =>    S_022       S_112       S_310       S_130", 23, 4}};
    case 3:
      return {{" =>            S_400                       S_040                       S_004                       S_220"
               "                         S_202                       S_022",
               " =>    S_400       S_040       S_004       S_220       S_202       S_022", 18, 6}};
    case 4:
    case 5:
      return {{" =>             S_400                        S_004                        S_220                        S_202",
               " =>    S_400       S_004       S_220       S_202", 18, 4}};
    case 6:
    case 7:
      return {{" =>             S_400                        S_004                        S_112                        S_211",
               " =>    S_400       S_004       S_112       S_211", 18, 4}};
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
      return {{" =>             S_400                        S_004                        S_112",
               " =>    S_400       S_004       S_112", 18, 3}};
    case 13:
    case 14:
      return {{" =>             S_400                        S_220", " =>    S_400       S_220", 18, 2}};
    default:
      // A model without a table gives no rows, so the caller prints its heading and no
      // coefficients.
      return {};
  }
}

// Quadratic (D2) and quartic (D4) shift coefficients by ModS.
std::vector<Coefficient_Row> Shift_Rows(int32_t mods) {
  const char* d4_first =
      " =>        D4_400                   D4_040                   D4_004                   D4_220                     D4_202 ";
  switch (mods) {
    case 101:
      return {{" =>        D2_200              D2_020              D2_002              D2_011              D2_101"
               "              D2_110",
               nullptr, 64, 6},
              {d4_first, nullptr, 70, 5},
              {" =>        D4_022                   D4_211                   D4_121                   D4_112"
               "                     D4_310",
               nullptr, 75, 5},
              {" =>        D4_301                   D4_130                   D4_103                   D4_013"
               "                     D4_031",
               nullptr, 80, 5}};
    case 102:
      return {{" =>        D2_200              D2_020              D2_002              D2_101", nullptr, 64, 4},
              {d4_first, nullptr, 70, 5},
              {" =>        D4_022                   D4_121                   D4_301                   D4_103", nullptr, 75,
               4}};
    case -102:
      return {{" =>        D2_200              D2_020              D2_002              D2_110", nullptr, 64, 4},
              {d4_first, nullptr, 70, 5},
              {" =>        D4_022                   D4_112                   D4_310                   D4_130", nullptr, 75,
               4}};
    case 103:
      return {{" =>        D2_200              D2_020              D2_002", nullptr, 64, 3},
              {d4_first, nullptr, 70, 5},
              {" =>        D4_022                 ", nullptr, 75, 1}};
    case 104:
    case 105:
      return {{" =>        D2_200              D2_002", nullptr, 64, 2},
              {" =>        D4_400                   D4_004                   D4_220                     D4_202 ", nullptr,
               70, 4}};
    case 106:
    case 107:
      return {{" =>        D2_200              D2_002", nullptr, 64, 2},
              {" =>        D4_400                   D4_004                   D4_112                    D4_211 ", nullptr,
               70, 4}};
    case 108:
    case 109:
    case 110:
    case 111:
    case 112:
      return {{" =>        D2_200              D2_002", nullptr, 64, 2},
              {" =>        D4_400                   D4_004                   D4_112", nullptr, 70, 3}};
    case 113:
    case 114:
      return {{" =>        D2_200", nullptr, 64, 1}, {" =>        D4_400                   D4_220", nullptr, 70, 2}};
    default:
      return {};
  }
}

// Additional strain parameters (Str 0, Strain-Model above 8).
void Additional_Strain(const Slots& q, bool report, bool final_flag) {
  if (report) {
    rt::write(Listing_Unit, "(/,/,A,/,/)", " => Additional strain parameters:");
    rt::write(Listing_Unit, "(1X,5(3F8.2,1X))", q.triples(21, 5));
    rt::write(Listing_Unit, "(/,/)");
  }
  if (final_flag) {
    rt::write(Summary_Unit, "(/,A,/)", " => Additional strain parameters ==>");
    rt::write(Summary_Unit, "(5F10.5,/,5F10.5)", q.values(21, 5), q.sigmas(21, 5));
  }
}

// Size parameters of reflection classes, quadratic form or harmonics.
void Size_Conditions_And_Forms(const Slots& q, bool report, bool final_flag) {
  const int32_t model = PHASE_SETTINGS.Size_Model(q.ph);
  // A negative model is minus the number of hkl-conditions, each with one size parameter: -3 lists
  // conditions 1 to 3 with slots 51 to 53, and -9 reaches slot 59. Models from -1 to 14, and those
  // below -9, print nothing here.
  if (model >= -9 && model <= -2) {
    const char* head = " => Size-broadening parameters + hkl-conditions:";
    if (report) rt::write(Listing_Unit, "(/,A)", head);
    if (final_flag) rt::write(Summary_Unit, "(/,A)", head);
    for (int32_t k = 1; k <= -model; ++k) {
      // Items 1 to 3 multiply H, K and L, item 4 is the right-hand side in n and item 5 the term
      // after "+/-". They are settings, so they print without shift or sigma.
      auto c = [&](int32_t j) { return PHASE_SETTINGS.SIZE_COND_REAL(j, k, q.ph); };
      const int32_t s = 50 + k;
      if (report)
        rt::write(Listing_Unit, "(3X,5(F6.2,A),3F12.5)", c(1), " H + ", c(2), " K + ", c(3), " L = ", c(4), " n +/- ",
                  c(5), "   Size-param:", q.triples(s, 1));
      if (final_flag)
        rt::write(Summary_Unit, "(3X,5(F6.2,A),2F12.5)", c(1), " H + ", c(2), " K + ", c(3), " L = ", c(4), " n +/- ",
                  c(5), "   Size-param:", q.value(s), q.sigma(s));
    }
  } else if (model > 14) {
    const char* head = model == 30 ? " => Quadratic form coefficients (size): h2  k2  l2  2hk  2hl  2kl"
                                   : " => Spherical Harmonics coeff.(size):";
    if (report) {
      rt::write(Listing_Unit, "(/,A)", head);
      rt::write(Listing_Unit, "(3(/,3(1X,3F14.6)))", q.triples(51, 9));
    }
    if (final_flag) {
      std::vector<float> pairs;
      // Value and sigma are paired slot by slot here because the format below puts three pairs on
      // each of three lines, unlike the other summary blocks, which print a line of values above a
      // line of sigmas.
      for (int32_t s = 51; s <= 59; ++s) pairs.insert(pairs.end(), {q.value(s), q.sigma(s)});
      rt::write(Summary_Unit, "(/,A)", head);
      rt::write(Summary_Unit, "(3(/,3(1X,2F11.5)))", pairs);
    }
  }
}

// Generalized strain models (Str 1 or 3) and spherical-harmonics strain (Str 4).
void Strain_Coefficients(const Slots& q, bool report, bool final_flag) {
  const int32_t str = PHASE_SETTINGS.Str(q.ph);
  const int32_t model = PHASE_SETTINGS.Strain_Model(q.ph);
  // The .rpa lines need the final pass, the Rpa setting and an open unit. Testing is_open here
  // lets the writes below go ahead without checking the unit again.
  const bool rpa = final_flag && PATTERN_SETTINGS.Rpa >= 1 && rt::is_open(Rpa_Unit);
  // A nonzero model under Str 1 or 3 selects named S_HKL rows for a Laue class. With model 0 the
  // same Str values fall through to the unnamed ten-slot listing below, and Str 4 goes there
  // whatever its model is.
  if ((str == 1 || str == 3) && model != 0) {
    const auto rows = Shkl_Rows(model);
    if (report) {
      rt::write(Listing_Unit, "(/,A,/)", " => Generalized S_HKL strain parameters:");
      for (const auto& r : rows) {
        rt::write_line(Listing_Unit, r.listing);
        // For a row of four this builds "(1X,4(3F12.6,1X))", twelve figures for four slots, so the
        // format follows the row's count.
        rt::write(Listing_Unit, Repeat("(3F12.6,1X)", r.count).insert(1, "1X,"), q.triples(r.first, r.count));
      }
    }
    if (final_flag) {
      rt::write(Summary_Unit, "(/,A,/)", " => Generalized S_HKL strain parameters ==>");
      for (size_t j = 0; j < rows.size(); ++j) {
        const auto& r = rows[j];
        const std::string n = std::to_string(r.count);
        // The triclinic class prints its first row's sigmas and its second
        // row's values with five decimals.
        const char* v_edit = model == 1 && j == 1 ? "F12.5" : "F12.6";
        const char* s_edit = model == 1 && j == 0 ? "F12.5" : "F12.6";
        rt::write_line(Summary_Unit, r.summary);
        // With n equal to 5 the format becomes "(5F12.6,/,5F12.6)": the values fill the first line
        // and the sigmas the second. The .rpa lines below carry the same figures behind the tags
        // GSTR and SIGM, always with six decimals.
        rt::write(Summary_Unit, "(" + n + v_edit + ",/," + n + s_edit + ")", q.values(r.first, r.count),
                  q.sigmas(r.first, r.count));
        if (rpa)
          rt::write(Rpa_Unit, "(A," + n + "F12.6,/,A," + n + "F12.6)", "GSTR ", q.values(r.first, r.count), "SIGM ",
                    q.sigmas(r.first, r.count));
      }
    }
  } else if (str == 1 || str == 3 || str == 4) {
    // Both parametrizations share slots 18 to 27, printed as two blocks of five. They differ in
    // headings and number widths, and the harmonics are not written to the .rpa unit.
    const bool harmonics = str == 4;
    const char* triple_format = harmonics ? "(1X,5(3F12.6,1X))" : "(1X,5(3F8.2,1X))";
    const char* pair_format = harmonics ? "(5F12.6,/,5F12.6)" : "(5F10.5,/,5F10.5)";
    if (report) {
      rt::write(Listing_Unit, "(/,/,A,/,/)",
                harmonics ? " => Spherical harmonics strain parameters:" : " => Generalized strain parameters:");
      rt::write(Listing_Unit, triple_format, q.triples(18, 5));
      rt::write(Listing_Unit, "(/,/)");
      rt::write(Listing_Unit, triple_format, q.triples(23, 5));
    }
    if (final_flag) {
      rt::write(Summary_Unit, "(/,A,/)",
                harmonics ? " => Spherical harmonics strain parameters ==>" : " => Generalized strain parameters ==>");
      rt::write(Summary_Unit, pair_format, q.values(18, 5), q.sigmas(18, 5));
      rt::write(Summary_Unit, pair_format, q.values(23, 5), q.sigmas(23, 5));
      rt::write_line(Summary_Unit, " ");
      if (rpa && !harmonics)
        for (int32_t first : {18, 23})
          rt::write(Rpa_Unit, "(A,5F10.5,/,A,5F10.5)", "GSTR ", q.values(first, 5), "SIGM ", q.sigmas(first, 5));
    }
  }
}

// Depends on a nonzero strain model and a profile number Npr above 6, not on Str, so it can follow
// either of the strain listings above. The parameter is the single slot 33.
void Strain_Mixing(const Slots& q, bool report, bool final_flag) {
  if (PHASE_SETTINGS.Strain_Model(q.ph) == 0 || PHASE_PATTERN_PARAMETERS.Npr(q.ph, q.pat) <= 6) return;
  const char* head = " =>   Lorentzian-Anisotropic-Strain Mixing Parameter";
  if (report) {
    rt::write(Listing_Unit, "(/,A)", head);
    rt::write(Listing_Unit, "(5X,3F12.6)", q.triples(33, 1));
  }
  if (final_flag) {
    rt::write(Summary_Unit, "(/,A)", head);
    rt::write(Summary_Unit, "(5X,2F12.6)", q.value(33), q.sigma(33));
  }
}

// Str 3 selects both strain and size, so such a phase is listed here as well as by
// Strain_Coefficients. Slots 51 to 56 also belong to the range that Size_Conditions_And_Forms
// prints, which is selected by Size_Model independently of Str.
void Generalized_Size(const Slots& q, bool report, bool final_flag) {
  const int32_t str = PHASE_SETTINGS.Str(q.ph);
  if (str != 2 && str != 3) return;
  const char* head = " => Generalized size parameters ==>";
  if (report) {
    rt::write(Listing_Unit, "(/,/,A,/,/)", head);
    rt::write(Listing_Unit, "(2X,9F12.4,/,2X,9F12.4)", q.triples(51, 6));
  }
  if (final_flag) {
    rt::write(Summary_Unit, "(/,A,/)", head);
    rt::write(Summary_Unit, "(6F12.6,/,6F12.6)", q.values(51, 6), q.sigmas(51, 6));
    rt::write_line(Summary_Unit, " ");
  }
}

// Multi-axial March-Dollase model (Nor 2 or 3): an r outside [0, 3] or a
// fraction outside [0, 1] goes back to its value before the shift with its
// multiplier halved; the last fraction is what the others leave of 1, and
// when that is negative every fraction becomes 1/naxes.
void Multi_Axial_Preferred_Orientation(const Slots& q, bool report, bool final_flag) {
  auto& table = REFINEMENT_CYCLE_STATE.MD_AXIS_TABLE;
  auto& pp = PHASE_PATTERN_PARAMETERS;
  // The slot layout holds five axes (slot 95 starts the phase shifts).
  const int32_t naxes = std::min(PHASE_SETTINGS.naxes(q.ph, q.pat), 5);
  // Undoes the last shift of one slot. The value is read live from PHASE_PAR, so an r moved by 0.5
  // to 3.2 returns to 2.7; a second call for the same slot in the same cycle would subtract the
  // shift again. The messages go to the listing even when report is false.
  auto put_back = [&](int32_t s, const char* text) {
    WRITE_MESSAGE(text);
    rt::write_line(Listing_Unit, text);
    pp.PHASE_PAR(q.ph, s, q.pat) = q.value(s) - q.shift(s);
    pp.PHASE_PAR_MULT(q.ph, s, q.pat) *= 0.5f;
    pp.PHASE_CODE(q.ph, s, q.pat) *= 0.5f;
  };
  for (int32_t i = 1; i <= naxes; ++i) {
    // Each axis owns two neighbouring slots, r first and its fraction second: axis 1 has 85 and
    // 86, axis 5 has 93 and 94.
    const int32_t r = 83 + 2 * i, f = 84 + 2 * i;
    auto& row = table[static_cast<size_t>(i - 1)];
    // The order is sigma of r, r, fraction, sigma of fraction. The printing loop below picks
    // entries 1, 0, 2, 3 to put each value before its sigma, so a change of order must be made in
    // both places. The table is part of the shared cycle state and keeps its rows after the call.
    row = {q.sigma(r), q.value(r), q.value(f), q.sigma(f)};
    if (row[1] < 0.0f || row[1] > 3.0f)
      put_back(r, " WARNING, March-Dollase parameter diverging, fixed to previous value: Multiplier divided by 2");
    if (row[2] < 0.0f || row[2] > 1.0f)
      put_back(f, " WARNING, Multi-axial MD fraction parameter diverging, fixed to previous value: Multiplier divided by 2");
  }
  if (naxes >= 1) {
    // Sums the fractions of all axes but the last. With three axes at 0.5 and 0.3 the sum is 0.8,
    // and the last becomes 0.2 in slot 90. With one axis the loop does not run and its fraction is
    // 1, so the last fraction is derived rather than free.
    float d = 0.0f;
    for (int32_t i = 1; i < naxes; ++i) d += table[static_cast<size_t>(i - 1)][2];
    const float last = 1.0f - d;
    table[static_cast<size_t>(naxes - 1)][2] = last;
    pp.PHASE_PAR(q.ph, 84 + 2 * naxes, q.pat) = last;
    // Happens when the other fractions exceed 1 in total: 0.7 and 0.6 leave -0.3, and with three
    // axes each stored fraction becomes 1/3. The enclosing test keeps naxes at 1 or more, so the
    // division is defined.
    if (last < 0.0f) {
      const char* text = " WARNING, Inconsistent Multi-axial MD fraction parameters, fixing all to 1.0/naxes";
      WRITE_MESSAGE(text);
      rt::write_line(Listing_Unit, text);
      for (int32_t i = 1; i <= naxes; ++i) pp.PHASE_PAR(q.ph, 84 + 2 * i, q.pat) = 1.0f / static_cast<float>(naxes);
    }
  }
  for (int unit : {Listing_Unit, Summary_Unit}) {
    // The listing obeys report and the summary obeys final_flag. The flags silence the table only;
    // the checks above have already run and may have changed parameters.
    if (unit == Listing_Unit ? !report : !final_flag) continue;
    rt::write(unit, "(/,/,A)", " =>  March-Dollase multi-axial model for preferred orientation ");
    rt::write(unit, "(A,I5)", "     Number of Preferred Orientation Directions: ", PHASE_SETTINGS.naxes(q.ph, q.pat));
    if (PATTERN_SETTINGS.Nor(q.pat) == 3)
      rt::write(unit, "(A,I5)", "     Number of Steps for Integration of cones around (hkl): ",
                PHASE_SETTINGS.N_Int_steps(q.ph, q.pat));
    rt::write_line(unit, "     Pref-hkl         March-Dollase(r)          Fraction  ");
    for (int32_t i = 1; i <= naxes; ++i) {
      const auto& row = table[static_cast<size_t>(i - 1)];
      rt::write(unit, "(3F6.2,2(F12.4,F9.4))", pp.PREF_ORIENT(q.ph, 1, i, q.pat), pp.PREF_ORIENT(q.ph, 2, i, q.pat),
                pp.PREF_ORIENT(q.ph, 3, i, q.pat), row[1], row[0], row[2], row[3]);
    }
  }
}

// Slots 95 to 97 hold the three shifts in the order of the labels, so label j goes with slot 95 +
// j. They start right after the last fraction slot, 94.
void Phase_Shifts(const Slots& q, bool report, bool final_flag) {
  if (PHASE_SETTINGS.Ph_Shift(q.ph, q.pat) != 0) {
    const char* head = " =>  Phase-dependent shift parameters ";
    const char* labels[3] = {"       Zero_Ph: ", "      SyCos_Ph: ", "      SySin_Ph: "};
    if (report) {
      rt::write(Listing_Unit, "(/,/,A)", head);
      for (int32_t j = 0; j < 3; ++j) rt::write(Listing_Unit, "(A,3F14.6)", labels[j], q.triples(95 + j, 1));
    }
    if (final_flag) {
      rt::write(Summary_Unit, "(/,/,A)", head);
      for (int32_t j = 0; j < 3; ++j) rt::write(Summary_Unit, "(A,2F14.6)", labels[j], q.value(95 + j), q.sigma(95 + j));
    }
  }
}

void Additional_Shifts(const Slots& q, bool report, bool final_flag) {
  if (PHASE_SETTINGS.Sol(q.ph) == 0) return;
  const int32_t mods = PHASE_SETTINGS.ModS(q.ph);
  const char* head = " => Additional Shift Parameters";
  // Condition k has its parameter in slot 63 + k, so ModS -4 uses slots 64 to 67 and -10 reaches
  // 73. These are the same slots that Shift_Rows reads as D2 and D4 coefficients; the sign and
  // size of ModS decide which meaning holds. The shifts argument adds the shift column for the
  // listing.
  auto condition_line = [&](int unit, int32_t k, bool shifts) {
    auto c = [&](int32_t j) { return PHASE_SETTINGS.SHIFT_COND(j, k, q.ph); };
    const int32_t s = 63 + k;
    if (shifts)
      rt::write(unit, "(3X,5(I3,A),3F12.5)", c(1), "H + ", c(2), "K + ", c(3), "L = ", c(4), "n +/- ", c(5),
                "   Shift-param:", q.triples(s, 1));
    else
      rt::write(unit, "(3X,5(I3,A),2F12.5)", c(1), "H + ", c(2), "K + ", c(3), "L = ", c(4), "n +/- ", c(5),
                "   Shift-param:", q.value(s), q.sigma(s));
  };
  if (report) {
    rt::write(Listing_Unit, "(/,/,A,/)", head);
    // ModS 1 and 2 use slots 38 to 40, apart from the range starting at 64. Values from -10 to -2
    // are a negated count of conditions, and the rest are looked up in Shift_Rows, which may
    // return no rows.
    if (mods == 1 || mods == 2) {
      rt::write_line(Listing_Unit, "    Shift1   delta   Sigma   Shift2   delta   Sigma   Shift3   delta   Sigma ");
      rt::write(Listing_Unit, "(1X,5(3F8.4,1X))", q.triples(38, 3));
    } else if (mods >= -10 && mods <= -2) {
      for (int32_t k = 1; k <= -mods; ++k) condition_line(Listing_Unit, k, true);
    } else {
      const auto rows = Shift_Rows(mods);
      for (size_t j = 0; j < rows.size(); ++j) {
        const auto& r = rows[j];
        rt::write_line(Listing_Unit, r.listing);
        // Six triples at F7.3 take 1 + 6 * 22 = 133 columns, against 151 at F8.4, so the longest
        // row, the six D2 terms of class 101, gets the narrower edit.
        const char* group = mods == 101 && j == 0 ? "(3F7.3,1X)" : "(3F8.4,1X)";
        rt::write(Listing_Unit, Repeat(group, r.count).insert(1, "1X,"), q.triples(r.first, r.count));
      }
    }
    rt::write(Listing_Unit, "(/,/)");
  }
  if (final_flag) {
    rt::write(Summary_Unit, "(/,A,/)", head);
    if (mods == 1 || mods == 2) {
      rt::write(Summary_Unit, "(22X,A)", " Shift1    Shift2    Shift3");
      rt::write(Summary_Unit, "(22X,3F10.5,/,22X,3F10.5)", q.values(38, 3), q.sigmas(38, 3));
    } else if (mods >= -10 && mods <= -2) {
      for (int32_t k = 1; k <= -mods; ++k) condition_line(Summary_Unit, k, false);
    }
  }
}

}  // namespace

// The order of the calls is the order of the blocks in the output. Each printer tests its own
// settings except the two guarded here, Multi_Axial_Preferred_Orientation and Additional_Strain,
// which must not be called without these tests: the first would overwrite a fraction slot for a
// phase that uses another model.
void STRAIN_SIZE_SHIFT_REPORTS(int32_t pat, int32_t ph, bool report, bool final_flag) {
  const Slots q{pat, ph};
  Phase_Shifts(q, report, final_flag);
  const int32_t nor = PATTERN_SETTINGS.Nor(pat);
  if (nor == 2 || nor == 3) Multi_Axial_Preferred_Orientation(q, report, final_flag);
  if (PHASE_SETTINGS.Str(ph) == 0 && PHASE_SETTINGS.Strain_Model(ph) > 8) Additional_Strain(q, report, final_flag);
  Size_Conditions_And_Forms(q, report, final_flag);
  Strain_Coefficients(q, report, final_flag);
  Strain_Mixing(q, report, final_flag);
  Generalized_Size(q, report, final_flag);
  Additional_Shifts(q, report, final_flag);
}

}  // namespace brovenix
