// UPDATE_PROFILE_PARAMETERS (see end_of_cycle.h): the profile slots of one
// phase in one pattern moved by the solution with their guards, the cell
// rebuilt from the refined metric coefficients (angles within 2.0E-5 degree
// of 90 or 120 snapped to them), and the pair's listing, summary and
// refined-parameter file lines.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "crystlib/math/zorl_angle_constants.h"
#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "engine/input/control_file_phase.h"
#include "engine/refinement/cell_from_metric.h"
#include "engine/refinement/end_of_cycle.h"
#include "engine/refinement/end_of_cycle_blocks.h"
#include "engine/refinement/refinement_cycle_state.h"
#include "engine/refinement/shift_limits.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

// Moves the refinable slots of one phase in one pattern by the cycle's solution, then reports
// them. UPDATE_PROFILE_PARAMETERS drives the work through a Pair, a small handle whose accessors
// reach the shared parameter tables. Update_Slots must run first: it fills SLOT_SHIFT, SLOT_SIGMA
// and cell_recorded, which the cell update and the listings read. Those two shift and sigma arrays
// have no phase or pattern index, so they describe the current pair only, and its output must be
// written before the next pair is updated. The listing takes value, shift and sigma under report;
// the summary takes value and sigma under final_flag.
constexpr float Deg_To_Rad = zorl::Radians_Per_Degree_F;

// The pair being updated and its new cell with the cell's sigmas.
// cell_recorded: the pair's metric slot recorded its parameter (the first
// quantity with m > 0), so the parameter's value is this pair's cell.
struct Pair {
  // Aggregate initialisation takes the pattern first, while the table accessors below take the
  // phase first. Both are int32_t, so a swapped pair compiles without complaint.
  int32_t pat, ph;
  // Zero until Update_Cell fills them, so Cell_Items gives real numbers only after that call.
  std::array<float, 6> cell{}, cell_sigma{}, cell_shift{};
  std::array<bool, 6> cell_recorded{};
  // The reference leads into the shared table, so assigning through it changes the parameter
  // itself, even from a const Pair.
  float& value(int32_t s) const { return PHASE_PATTERN_PARAMETERS.PHASE_PAR(ph, s, pat); }
  int32_t number(int32_t s) const { return PHASE_PATTERN_PARAMETERS.PHASE_PAR_NUM(ph, s, pat); }
  // A guard halves the multiplier; while decoded the code word holds it too.
  void halve(int32_t s) const {
    PHASE_PATTERN_PARAMETERS.PHASE_PAR_MULT(ph, s, pat) *= 0.5f;
    PHASE_PATTERN_PARAMETERS.PHASE_CODE(ph, s, pat) *= 0.5f;
  }
  float shift(int32_t s) const { return REFINEMENT_CYCLE_STATE.SLOT_SHIFT(s); }
  float sigma(int32_t s) const { return REFINEMENT_CYCLE_STATE.SLOT_SIGMA(s); }
};

// Writes to the listing whatever the report flag says, so a guard that fires leaves a trace in
// cycles that print no parameter listing.
void Guard_Message(std::string_view text) {
  WRITE_MESSAGE(text);
  rt::write_line(Listing_Unit, std::string(text));
}

// A guard of the slot loop, on the plain-addition branch only.
void Slot_Loop_Guards(const Pair& q, int32_t s) {
  auto& st = REFINEMENT_CYCLE_STATE;
  const int32_t npr = PHASE_PATTERN_PARAMETERS.Npr(q.ph, q.pat);
  const auto& ps = PATTERN_SETTINGS;
  // Halving the multiplier makes the same solution move this slot half as far next time.
  // SLOT_SHIFT is left alone, so the listing still shows the shift that drove the value negative,
  // next to the replaced value and sigma.
  auto fix = [&](float value, float sigma, std::string_view text) {
    q.value(s) = value;
    q.halve(s);
    st.SLOT_SIGMA(s) = sigma;
    Guard_Message(text);
  };
  // These shape tests come before the Uni return below, so they apply to every pattern type; the
  // guards after that return are for Uni 1 only.
  if (npr == 7 || npr == 4) {
    if (s == 15 && q.value(s) < 0.0f)
      fix(0.0001f, 1.0f, " WARNING, parameter X < 0, fixed to 0.0001: Multiplier divided by 2");
    if (s == 33 && q.value(s) < 0.0f)
      fix(0.00001f, 1.0f, " WARNING, parameter L_Aniso_Strain < 0, fixed to 0.00001: Multiplier divided by 2");
    if (s == 16 && q.value(s) < 0.0f)
      fix(0.0001f, 1.0f, " WARNING, parameter Y < 0, fixed to 0.0001: Multiplier divided by 2");
  }
  if (ps.Uni(q.pat) != 1) return;
  if (ps.Iabscor(q.pat) == 4 && s == 41 && q.value(s) < 0.0f)
    fix(0.0001f, 1.0f, " WARNING, Absorption parameter < 0, fixed to 0.0001: Multiplier divided by 2");
  if (ps.Res(q.pat) == 0) {
    // Subtracting the shift restores the previous value only because this branch moved the slot by
    // plain addition. For example, 0.3 with a shift of -0.5 becomes -0.2, and -0.2 - (-0.5) gives
    // 0.3 again, up to rounding. The sigma is set to 0 because the slot has in effect not moved.
    if (s == 47 && q.value(s) < 0.0f)
      fix(q.value(s) - st.SLOT_SHIFT(s), 0.0f,
          " WARNING, Lorentzian gamma-1 < 0, fixed to previous value: Multiplier divided by 2");
    if (s == 4 && q.value(s) < 0.0f)
      fix(q.value(s) - st.SLOT_SHIFT(s), 0.0f,
          " WARNING, Gaussian sigma-1 < 0, fixed to previous value: Multiplier divided by 2");
  }
}

void Update_Slots(Pair& q) {
  auto& st = REFINEMENT_CYCLE_STATE;
  auto& pp = PHASE_PATTERN_PARAMETERS;
  // Most of the slots are not refined: their shift and sigma are zero and
  // nothing else happens to them, so they are cleared here without the full
  // update (which does the same for a slot with no parameter number).
  const int32_t* number = &pp.PHASE_PAR_NUM(q.ph, 1, q.pat);
  const ptrdiff_t stride = &pp.PHASE_PAR_NUM(q.ph, 2, q.pat) - number;
  // Unlike the parameter numbers, these two arrays are walked with step 1, which relies on their
  // slots being contiguous.
  float* slot_sigma = &st.SLOT_SIGMA(1);
  float* slot_shift = &st.SLOT_SHIFT(1);
  for (int32_t s = 1; s <= Max_Phase_Slots; ++s) {
    const int32_t n = number[(s - 1) * stride];
    if (n == 0) {
      // Clearing is required, not just tidy: the arrays still hold the values of the pair updated
      // before, and the listings print shift and sigma for unrefined slots too.
      slot_sigma[s - 1] = 0.0f;
      slot_shift[s - 1] = 0.0f;
      continue;
    }
    // Copied before the guards run, because a guard halves the stored multiplier. The recording
    // below needs the multiplier that produced this shift.
    const float m = pp.PHASE_PAR_MULT(q.ph, s, q.pat);
    float sigma = 0.0f, shift = 0.0f;
    const bool plain = Apply_Refined_Shift(q.value(s), n, m, PATTERN_SETTINGS.R_pr, sigma, shift, false);
    st.SLOT_SIGMA(s) = sigma;
    st.SLOT_SHIFT(s) = shift;
    // The shift and sigma must already be in the slot arrays here, since the guards read the one
    // and may replace the other.
    if (plain) Slot_Loop_Guards(q, s);
    // Recording follows the guards, and value and sigma are read back from the tables, so a slot
    // reset by a guard is recorded with its reset value and sigma.
    const bool recorded = Record_Refined_Shift(n, m, q.value(s), st.SLOT_SIGMA(s), shift);
    // Slots 6 to 11 are the six metric coefficients and map to entries 0 to 5; slot 8, for
    // instance, sets entry 2. An unrefined coefficient never gets here and keeps its initial
    // false, so Update_Cell leaves its parameter alone.
    if (s >= 6 && s <= 11) q.cell_recorded[static_cast<size_t>(s - 6)] = recorded;
  }
}

// Guards after the slot loop: they test the new values however they moved.
void After_Loop_Guards(const Pair& q) {
  // The parameters were recorded during the slot loop, so a reset made here changes the slot and
  // its multiplier but not the recorded value, nor the shift and sigma that are listed. Slots that
  // are not refined are tested as well.
  const auto& ps = PATTERN_SETTINGS;
  const char* fixing_scale = " Program is fixing SCALE to 1.E-10 and dividing by 2 the multiplier of shifts";
  const char* scale_line = " WARNING, Scale factor <0, fixed to 1.E-10: Multiplier divided by 2";
  if (std::abs(PHASE_PATTERN_PARAMETERS.Irf(q.ph, q.pat)) == 4) {
    // For |Irf| 4 all these slots are treated as scale factors. Slots 6 to 11 are missing because
    // they hold the metric coefficients, which is why the sixth scale sits in slot 12 and the
    // message below reports slot 12 as number 6. Other slots are reported by their own number.
    static constexpr int32_t scale_slots[] = {1, 2, 3, 4, 5, 12, 20, 21, 22, 23, 24, 25,
                                              26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};
    for (int32_t s : scale_slots) {
      if (!(q.value(s) < 0.0f)) continue;
      // A tiny positive number rather than zero keeps the scale positive while being negligible in
      // size.
      q.value(s) = 1.0e-10f;
      q.halve(s);
      WRITE_MESSAGE_VALUES(" WARNING, Negative Scale factor number:", s == 12 ? 6 : s, 0.0f, 1);
      WRITE_MESSAGE(fixing_scale);
      rt::write_line(Listing_Unit, scale_line);
    }
    // The remaining guards must not run for such a phase: several of the slots they give a meaning
    // to, such as slot 12, are scale factors here.
    return;
  }
  if (q.value(1) < 0.0f) {
    q.value(1) = 1.0e-10f;
    q.halve(1);
    WRITE_MESSAGE_VALUES(" WARNING, Negative Scale factor for phase:", q.ph, 0.0f, 1);
    WRITE_MESSAGE(fixing_scale);
    rt::write_line(Listing_Unit, scale_line);
  }
  if (ps.Uni(q.pat) == 1) {
    if (q.value(17) < 0.0f) {
      q.value(17) = 0.0001f;
      q.halve(17);
      WRITE_MESSAGE_VALUES(" WARNING, Negative Extinction for phase:", q.ph, 0.0f, 1);
      WRITE_MESSAGE(" Program is fixing Extinction to 0.0001 and dividing by 2 the multiplier of shifts");
      rt::write_line(Listing_Unit, " WARNING, Extinction <0, fixed to 0.0001: Multiplier divided by 2");
    }
    // The slot loop has already reset a refined absorption that went negative by plain addition,
    // so this test catches the values that reached it in another way. Both guards use the same
    // replacement, and 0.0001 is not negative, so one event does not halve the multiplier twice.
    if (ps.Iabscor(q.pat) == 4 && q.value(41) < 0.0f) {
      q.value(41) = 0.0001f;
      q.halve(41);
      WRITE_MESSAGE(" WARNING, Absorption parameter < 0, fixed to 0.0001: Multiplier divided by 2");
      rt::write_line(Listing_Unit, " WARNING, Absorption <0, fixed to 0.0001: Multiplier divided by 2");
    }
  }
  // Together with the next test this holds slot 13 within 0 to 1. At most one of the two can fire,
  // as each resets the value to a limit that the other accepts.
  if (q.value(13) < 0.0f) {
    q.value(13) = 0.0f;
    q.halve(13);
    Guard_Message(" WARNING, Pref. Or. parameter < 0, fixed to 0.0: Multiplier divided by 2");
  }
  if (q.value(13) > 1.0f) {
    q.value(13) = 1.0f;
    q.halve(13);
    Guard_Message(" WARNING, Fraction Pref. Or. parameter > 1, fixed to 1.0: Multiplier divided by 2");
  }
  // Slot 12 is bounded only when Nor is 1; with any other setting a negative value is left as it
  // is. The reset goes to 1.0, not to the nearest allowed value.
  if (ps.Nor(q.pat) == 1 && q.value(12) < 0.0f) {
    q.value(12) = 1.0f;
    q.halve(12);
    Guard_Message(" WARNING, M-D Pref. Or. parameter < 0, fixed to 1.0: Multiplier divided by 2");
  }
}

float Snapped_Angle(float angle) {
  if (std::fabs(angle - 90.0f) < 2.0e-5f) angle = 90.0f;
  if (std::fabs(angle - 120.0f) < 2.0e-5f) angle = 120.0f;
  return angle;
}

void Update_Cell(Pair& q) {
  auto& pp = PHASE_PATTERN_PARAMETERS;
  auto& st = REFINEMENT_CYCLE_STATE;
  auto& r = REFINED_PARAMETER_ARRAYS;
  Metric_Covariance k{};
  // Needs the metric coefficients already moved by Update_Slots. The cell lengths and angles are
  // derived from them and are not themselves refined.
  CELL_FROM_METRIC(q.pat, q.ph, k, q.cell);
  // Snapping comes before the shifts, the recorded values and the volume are computed, so all of
  // them use the same angles.
  for (int32_t j = 3; j < 6; ++j) q.cell[static_cast<size_t>(j)] = Snapped_Angle(q.cell[static_cast<size_t>(j)]);
  for (int32_t j = 0; j < 6; ++j) {
    const size_t u = static_cast<size_t>(j);
    // The diagonal of k is taken as the sigma itself, with no square root; the volume variance
    // below squares it.
    q.cell_sigma[u] = k[u][u];
    // The old cell must be read before CELL_PAR is overwritten two lines further down, otherwise
    // every shift would come out as zero.
    q.cell_shift[u] = q.cell[u] - pp.CELL_PAR(q.ph, j + 1, q.pat);
    // Slots 6 to 11 held shifts of metric coefficients until now; from here on they hold the
    // shifts of the cell lengths and angles.
    st.SLOT_SHIFT(6 + j) = q.cell_shift[u];
    pp.CELL_PAR(q.ph, j + 1, q.pat) = q.cell[u];
  }
  const int32_t laue = PHASE_SETTINGS.Laue(q.ph);
  // For these Laue classes only the first and third cell quantities are recorded as parameters,
  // and the angle sigmas of the stored cell are set to zero further down.
  const bool hexagonal = laue >= 8 && laue <= 12;
  for (int32_t j = 0; j < 6; ++j) {
    if (hexagonal && j != 0 && j != 2) continue;
    const int32_t n = q.number(6 + j);
    // A metric coefficient shared with another cell (a supercell tied with
    // its multiplier) keeps the cell of the pair that recorded it: the one
    // the parameter is named after.
    if (n < 1 || n > RUN_ARRAYS.MaxPARAM || !q.cell_recorded[static_cast<size_t>(j)]) continue;
    // Replaces the metric coefficient recorded by the slot loop with the cell length or angle, so
    // this has to come after Update_Slots.
    r.VALX(n) = q.cell[static_cast<size_t>(j)];
    r.SVALX(n) = q.cell_sigma[static_cast<size_t>(j)];
  }
  const auto& c = q.cell;
  const float ca = std::cos(static_cast<double>(c[3]) * Deg_To_Rad), cb = std::cos(static_cast<double>(c[4]) * Deg_To_Rad),
              cg = std::cos(static_cast<double>(c[5]) * Deg_To_Rad);
  // The bracket can fall slightly below zero by rounding, or clearly so for angles that form no
  // cell; the limit at zero then gives a volume of 0 instead of a NaN. With angles of 90, 90 and
  // 120 the bracket is 1 - 0.25 = 0.75.
  const float v = c[0] * c[1] * c[2] * std::sqrt(std::max(0.0f, 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg));
  pp.CELL_VOLUME(1, q.ph, q.pat) = v;
  // Sums the squared relative sigmas of the three lengths; the angles do not contribute. For a 10
  // x 10 x 10 cell with sigmas of 0.01, rel is 3.0E-6 and the variance stored below is 1000 * 1000
  // * 3.0E-6 = 3, a sigma of about 1.7. A zero length is skipped to avoid the division.
  float rel = 0.0f;
  for (int32_t j = 0; j < 3; ++j) {
    const size_t u = static_cast<size_t>(j);
    if (c[u] != 0.0f) rel += q.cell_sigma[u] * q.cell_sigma[u] / (c[u] * c[u]);
  }
  pp.CELL_VOLUME(2, q.ph, q.pat) = v * v * rel;
  // The third entry is not a volume term: it keeps the variance of slot 1, the scale factor. It
  // must be read while SLOT_SIGMA still belongs to this pair.
  pp.CELL_VOLUME(3, q.ph, q.pat) = st.SLOT_SIGMA(1) * st.SLOT_SIGMA(1);

  zorl::RealVec3 lengths{}, angles{};
  for (int32_t i = 1; i <= 3; ++i) {
    lengths(i) = c[static_cast<size_t>(i - 1)];
    // The vectors count from 1 and the cell array from 0, so i + 2 picks entries 3 to 5, the
    // angles.
    angles(i) = c[static_cast<size_t>(i + 2)];
  }
  // A set of coefficients that forms no cell (a diverging refinement) keeps
  // the phase's previous cell record rather than a zeroed one, which would
  // leave the structure-factor routines without a metric.
  zorl::CELL_TYPE cell;
  zorl::Cell_Metrics_Setup(lengths, angles, cell, "A");
  if (zorl::Metrics_Error_State.error) {
    WRITE_MESSAGE_VALUES(" WARNING, the refined metric gives no cell for phase:", q.ph, 0.0f, 1);
    rt::write(Listing_Unit, "(A,I3)", " WARNING, the refined metric gives no cell for phase:", q.ph);
    return;
  }
  // The sigmas are added after the setup call, which receives only lengths and angles, and before
  // the record is copied into the phase.
  for (int32_t i = 1; i <= 3; ++i) {
    cell.Length_Sigmas(i) = q.cell_sigma[static_cast<size_t>(i - 1)];
    cell.Angle_Sigmas(i) = hexagonal ? 0.0f : q.cell_sigma[static_cast<size_t>(i + 2)];
  }
  PHASE_SETTINGS.PHASE_CELL(q.ph) = cell;
}

// (value, shift, sigma) of the slots, in order.
std::vector<float> Triples(const Pair& q, std::initializer_list<int32_t> slots) {
  std::vector<float> v;
  for (int32_t s : slots) v.insert(v.end(), {q.value(s), q.shift(s), q.sigma(s)});
  return v;
}
std::vector<float> Pairs(const Pair& q, std::initializer_list<int32_t> slots) {
  std::vector<float> v;
  for (int32_t s : slots) v.insert(v.end(), {q.value(s), q.sigma(s)});
  return v;
}
// Six groups of three numbers with the shift, for the listing, or of two without it, for the
// summary. The numbers come from the Pair rather than from slots 6 to 11, which hold metric
// coefficients.
std::vector<float> Cell_Items(const Pair& q, bool with_shift) {
  std::vector<float> v;
  for (size_t j = 0; j < 6; ++j) {
    v.push_back(q.cell[j]);
    if (with_shift) v.push_back(q.cell_shift[j]);
    v.push_back(q.cell_sigma[j]);
  }
  return v;
}
// Appends the parts strictly from left to right, which the layouts depend on, since they match
// values to headings by position alone.
template <class... V>
std::vector<float> Join(const V&... parts) {
  std::vector<float> v;
  (v.insert(v.end(), parts.begin(), parts.end()), ...);
  return v;
}

// One layout string and one value vector are built side by side. The strain block has to be added
// to both or to neither; in only one of them, it would put the size parameters under the wrong
// heading.
void Listing_CW(const Pair& q, bool strain) {
  std::string layout = strain ? "(/' => Overall scale factor: ',3F16.9/' => Eta(p-Voigt) or m(Pearson VII): ',3F10.6/"
                              : "(/' => Overall scale factor: ',3F16.9/' => Eta(p-Voigt) or m(Pearson VII): ',3F12.6/";
  layout += "' => Overall tem. factor: ',3f12.6/";
  layout += "' => Halfwidth parameters: ',/,3(5X,3F12.6,/),";
  layout += "' => Cell parameters: ',/,6(4x,3F12.6,/),";
  layout += "' => Preferred orientation: ',/,2(5X,3F12.6,/),";
  layout += "' => Asymmetry parameters: ',/,4(5X,3F12.6,/),";
  layout += "' => X and Y parameters: ',/,2(5X,3F12.6,/),";
  if (strain) layout += "' => Strain parameters: ',/,3(5x,3F12.6,/),";
  layout += "' => Size   parameters (G,L): ',2(/5x,3F12.6) )";
  std::vector<float> v = Join(Triples(q, {1, 17, 2, 3, 4, 5}), Cell_Items(q, true), Triples(q, {12, 13, 14, 35, 36, 37, 15, 16}));
  if (strain) v = Join(v, Triples(q, {18, 19, 20}));
  v = Join(v, Triples(q, {34, 51}));
  rt::write(Listing_Unit, layout, v);
}

// The slots are the same storage as in the constant-wavelength listing but are read differently:
// slot 17 is the extinction here and the Eta or m shape parameter there, and slot 15 is Sig-Q
// instead of X.
void Listing_TOF(const Pair& q) {
  const int u = Listing_Unit;
  const int32_t npr = PHASE_PATTERN_PARAMETERS.Npr(q.ph, q.pat);
  rt::write(u, "(/,A,3F16.9)", " => Overall scale factor       : ", Triples(q, {1}));
  rt::write(u, "(A,3F12.6)", " => T.O.F. Extinction parameter: ", Triples(q, {17}));
  rt::write(u, "(A,3F12.6)", " => Overall temperature  factor: ", Triples(q, {2}));
  rt::write(u, "(A,/,3(5X,3F12.6,/))", " => T.O.F. Gaussian variances Sig-2, Sig-1, Sig-0: ", Triples(q, {3, 4, 5}));
  rt::write(u, "(A,3F12.6)", " => T.O.F. Gaussian variance Sig-Q: ", Triples(q, {15}));
  rt::write(u, "(A,3F12.5)", " => T.O.F. Gaussian Size (Z1)  : ", Triples(q, {34}));
  rt::write(u, "(A,/,3(5X,3F12.6,/))", " => T.O.F. Lorentzian FWHM Gam-2, Gam-1, Gam-0: ", Triples(q, {46, 47, 48}));
  rt::write(u, "(A,/,2(5X,3F12.6,/))", " => T.O.F. Lorentzian strain and size parameters (LStr,LSiz): ",
            Triples(q, {49, 50}));
  rt::write(u, "(A,/,6(4X,3F12.6,/))", " => Direct cell parameters: ", Cell_Items(q, true));
  rt::write(u, "(A,/,2(5X,3F12.6,/))", " => Preferred orientation parameters: ", Triples(q, {12, 13}));
  rt::write(u, "(A,/,4(4X,3F12.6,/))",
            npr == 7 ? " => T.O.F. Peak shape parameters for TOF_pV (unused): "
                     : " => T.O.F. Peak shape parameter a0,b0,a1,b1/kappa: ",
            Triples(q, {14, 35, 36, 37}));
  rt::write(u, "(A,/,3(5X,3F12.6,/))", " => Strain parameters s2,s1,s0: ", Triples(q, {18, 19, 20}));
  rt::write(u, "(A,/,2(5X,3F12.6,/))", " => Size parameters Z1, Z0: ", Triples(q, {34, 51}));
}

void Summary_Profile(const Pair& q, bool strain) {
  const int u = Summary_Unit;
  const int32_t npr = PHASE_PATTERN_PARAMETERS.Npr(q.ph, q.pat);
  // This layout has no cell lines, because the caller writes the cell block just before calling.
  if (PATTERN_SETTINGS.Uni(q.pat) != 1) {
    std::string layout = "(' => overall scale factor : ',2F16.9/,' => Eta(p-v) or m(p-vii) : ',2F10.5/,";
    layout += "' => Overall tem. factor  : ',2F10.5/,";
    layout += "' => Halfwidth parameters : ',2F10.5/2(27X,2F10.5,/),";
    layout += "' => Preferred orientation: ',2F10.5/27X,2F10.5/,";
    layout += "' => Asymmetry parameters : ',2F10.5/3(27X,2F10.5,/),";
    layout += "' => X and y parameters   : ',2F10.5/27X,2F10.5/,";
    if (strain) layout += "' => Strain parameters    : ',2F10.5/2(27X,2F10.5,/),";
    layout += "' => Size parameters (G,L): ',2F10.5/27X,2F10.5)";
    std::vector<float> v = Pairs(q, {1, 17, 2, 3, 4, 5, 12, 13, 14, 35, 36, 37, 15, 16});
    if (strain) v = Join(v, Pairs(q, {18, 19, 20}));
    rt::write(u, layout, Join(v, Pairs(q, {34, 51})));
    return;
  }
  rt::write(u, "(/,A,2F16.9)", " => Overall scale factor       : ", Pairs(q, {1}));
  rt::write(u, "(A,2F12.6)", " => T.O.F. Extinction parameter: ", Pairs(q, {17}));
  rt::write(u, "(A,2F12.6)", " => Overall temperature  factor: ", Pairs(q, {2}));
  rt::write(u, "(A,/,3(5X,2F12.6,/))", " => T.O.F. Gaussian variances Sig-2, Sig-1, Sig-0: ", Pairs(q, {3, 4, 5}));
  rt::write(u, "(A,2F12.6)", " => T.O.F. Gaussian variance Sig-Q: ", Pairs(q, {15}));
  rt::write(u, "(A,2F12.5)", " => T.O.F. Gaussian Size (Z1)  : ", Pairs(q, {34}));
  rt::write(u, "(A,/,3(5X,2F12.6,/))", " => T.O.F. Lorentzian FWHM Gam-2, Gam-1, Gam-0: ", Pairs(q, {46, 47, 48}));
  rt::write(u, "(A,/,2(5X,2F12.6,/))", " => T.O.F. Lorentzian strain and size parameters (LStr,LSiz): ",
            Pairs(q, {49, 50}));
  rt::write(u, "(A,/,6(4X,2F12.6,/))", " => Direct cell parameters: ", Cell_Items(q, false));
  rt::write(u, "(A,/,2(5X,2F12.6,/))", " => Preferred orientation parameters: ", Pairs(q, {12, 13}));
  // Only this combination prints slots 38 and 39; the other branches stop at slot 37.
  if (strain && npr == 9)
    rt::write(u, "(A,/,6(4X,2F12.6,/))", " => T.O.F. Peak shape parameter alpha0,beta0,beta1,alphaQ,betaQ: ",
              Pairs(q, {14, 35, 36, 37, 38, 39}));
  else if (npr == 7)
    rt::write(u, "(A,/,4(4X,2F12.6,/))",
              strain ? " => T.O.F. Peak shape parameter for TOF_pV (unused): "
                     : " => T.O.F. Peak shape parameters for TOF_pV (unused): ",
              Pairs(q, {14, 35, 36, 37}));
  else
    rt::write(u, "(A,/,4(4X,2F12.6,/))",
              strain ? " => T.O.F. Peak shape parameter a0,b0,a1,b1/kappa,a: "
                     : " => T.O.F. Peak shape parameter a0,b0,a1,b1/kappa: ",
              Pairs(q, {14, 35, 36, 37}));
  rt::write(u, "(A,/,3(5X,2F12.6,/))", " => Strain parameters s2,s1,s0: ", Pairs(q, {18, 19, 20}));
  rt::write(u, "(A,/,2(5X,2F12.6,/))", " => Size parameters Z1, Z0: ", Pairs(q, {34, 51}));
}

// Second-wavelength widths and the absorption or further shape parameters.
// A phase of integrated intensities in the pattern (|Irf| 4) has neither.
void Second_Wavelength_And_Shape(const Pair& q, bool report, bool final_flag) {
  const auto& ps = PATTERN_SETTINGS;
  if (std::abs(PHASE_PATTERN_PARAMETERS.Irf(q.ph, q.pat)) == 4) return;
  const int32_t npr = PHASE_PATTERN_PARAMETERS.Npr(q.ph, q.pat);
  const bool lambda2 = ps.UVW_LAMBDA2_ON(q.pat);
  // Slots 41 and 42 are printed only for these profile numbers. For Uni 1 they are headed as
  // absorption, otherwise as shape parameters.
  const bool shape = npr == 4 || npr > 6;
  const bool tof = ps.Uni(q.pat) == 1;
  if (report) {
    if (lambda2) rt::write(Listing_Unit, "(A,3(/,5X,3F8.5))", " => U,V,W for Lambda(2): ", Triples(q, {43, 44, 45}));
    if (shape)
      rt::write(Listing_Unit, "(A,2(/,5X,3F10.6))",
                tof ? " => Absorption parameters: "
                    : (npr == 7 ? " => Further shape parameters (S_L and D_L): " : " => Further shape parameters : "),
                Triples(q, {41, 42}));
  }
  if (final_flag) {
    if (lambda2) rt::write(Summary_Unit, "(A,/,3(27X,2F10.5,/),/)", " => U,V,W for Lambda(2)  : ", Pairs(q, {43, 44, 45}));
    if (shape)
      rt::write(Summary_Unit, "(/,A,/,2(27X,2F10.5,/),/)",
                tof ? " => Absorption parameters: " : " => Add. shape parameters: ", Pairs(q, {41, 42}));
  }
}

// The further parameters of a phase in pattern 1 (slots 97 + m): TLS
// parameters of a rigid-body phase or symmetry-mode amplitudes, moved with
// the other slots. Amplitudes are held within Max_Amplitude (displacive
// modes) or the magnetic bound (the modes after them) before they are
// listed; the recorded VALX keeps the unclamped value.
void Further_Parameters(const Pair& q, bool report, bool final_flag) {
  auto& ph = PHASE_SETTINGS;
  // The limit keeps slot 97 + m within Max_Phase_Slots, however many further parameters the phase
  // declares.
  const int32_t furth = std::min(ph.Furth(q.ph), Max_Phase_Slots - 97);
  if (q.pat != 1 || furth < 1) return;
  const int32_t jbt = std::abs(ph.Jbt(q.ph));
  const bool modes = jbt == 6;
  if (jbt == 4) {
    if (report)
      rt::write(Listing_Unit, "(/,/,A,/,A)", " => TLS parameters ==>",
                "     Name            Value         Shift         Sigma");
    if (final_flag)
      rt::write(Summary_Unit, "(/,A,/,A)", " => TLS parameters  ==>", "        Name               Value         Sigma");
  } else if (modes) {
    if (report)
      rt::write(Listing_Unit, "(/,/,A,/,A)", " => Amplitudes of symmetry modes ==>",
                "        Name             Value         Shift         Sigma");
    if (final_flag)
      rt::write(Summary_Unit, "(/,A,/,A)", " => Amplitudes of symmetry modes  ==>",
                "          Name            Value         Sigma");
  }
  const int32_t displacive = ph.N_amplitudes(q.ph);
  for (int32_t m = 1; m <= furth; ++m) {
    const int32_t s = 97 + m;
    float& value = q.value(s);
    // Only mode amplitudes have bounds and a magnetic part; TLS parameters
    // are listed as they moved.
    if (modes) {
      if (m <= displacive && ph.Max_Amplitude_Given(q.ph)) {
        const float bound = ph.Max_Amplitude(q.ph);
        // The value is a reference into the slot table, so the clamp changes the stored amplitude,
        // while the shift listed beside it is still the full one. std::clamp needs a bound that is
        // not negative.
        value = std::clamp(value, -bound, bound);
      } else if (m > displacive && ph.Max_Mag_Amplitude_Given(q.ph)) {
        const float bound = ph.Max_Mag_Amplitude(q.ph);
        value = std::clamp(value, -bound, bound);
      }
      ph.Mode_Amplitude(m, q.ph) = value;
      // Magnetic modes are numbered directly after the displacive ones, so their heading is
      // written once, ahead of the first of them. With 4 displacive modes that is at m = 5; with
      // none, at m = 1.
      if (m == displacive + 1) {
        const char* head = " => Amplitudes of magnetic symmetry modes ==>";
        if (report) rt::write(Listing_Unit, "(/,A,/)", head);
        if (final_flag) rt::write(Summary_Unit, "(/,A,/)", head);
      }
    }
    const std::string name = rt::fit(ph.PAR_NAMES(s, q.ph), 14);
    if (report) rt::write(Listing_Unit, "(4X,A,3F14.6)", name, value, q.shift(s), q.sigma(s));
    if (final_flag) {
      const float sigma = q.sigma(s);
      // A zero amplitude with a zero sigma is no candidate (the ratio is undefined).
      const bool nullify = value != 0.0f ? sigma / std::fabs(value) > 1.2f : sigma > 0.0f;
      const std::string note = rt::fit(nullify ? " => Amplitude candidate to be nullified" : "", 50);
      rt::write(Summary_Unit, "(5X,A,2F14.6,A)", name, value, sigma, note);
    }
  }
  if (final_flag) rt::write(Summary_Unit, "(/,A)", " ");
  // The mode-built positions follow the new amplitudes.
  if (modes) ph.ModesApplied(q.ph) = 0;
}

// The special reflections of the pair (listing only): indices, then value
// and sigma of each of their five slots, which follow the slots of the
// lower-numbered phases' special reflections in the same pattern.
void Special_Reflections_Listing(const Pair& q) {
  const auto& pp = PHASE_PATTERN_PARAMETERS;
  const int32_t nsp = pp.Nsp_Ref(q.ph, q.pat);
  const Special_Reflection_Table_Type& t = Special_Reflection_Table;
  if (nsp <= 0 || t.Index.empty() || q.ph > t.Phases || q.pat > t.Patterns) return;
  // h, k, l and the propagation-vector number, or the 1 to 3 modulation
  // indices of a superspace phase (the control-file reader refuses more).
  const int32_t d = PHASE_SETTINGS.SUPERSPACE_PHASE(q.ph) ? PHASE_SETTINGS.Nvk(q.ph) : 0;
  if (d < 0 || d > 3 || 3 + d > Special_Reflection_Table_Type::Columns) return;
  // The number of indices must agree with the layout that d selects in Write_Special_Reflections:
  // four for d = 0 and d = 1, five for d = 2 and six for d = 3.
  const int32_t fields = d >= 1 ? 3 + d : 4;
  int32_t before = 0;
  // Negative counts are taken as zero so that they cannot pull the slot position backwards.
  for (int32_t p = 1; p < q.ph; ++p) before += std::max(0, pp.Nsp_Ref(p, q.pat));
  const int32_t base = PHASE_SETTINGS.Last_Named_Slot(q.ph);
  std::vector<Special_Reflection_Row> rows;
  for (int32_t k = 1; k <= std::min(nsp, t.Rows); ++k) {
    // Each reflection takes five slots in a row. If base were 100 and the lower phases had 2
    // reflections, the first one here would start at 100 + 5 * 2 + 1 = 111 and end at 115.
    const int32_t first = base + 5 * (before + k - 1) + 1;
    // Stops at the first reflection whose five slots would not all fit, so no partial row is
    // listed.
    if (first + 4 > Max_Phase_Slots) break;
    Special_Reflection_Row r;
    // Reads the indices through a pointer, which relies on the columns of one reflection lying
    // next to each other in the table.
    const int32_t* index = &t.Index[t.at(1, k, q.ph, q.pat)];
    r.indices.assign(index, index + fields);
    for (int32_t s = first; s <= first + 4; ++s) {
      r.values.push_back(q.value(s));
      r.values.push_back(q.sigma(s));
    }
    rows.push_back(std::move(r));
  }
  Write_Special_Reflections(Listing_Unit, d, PATTERN_SETTINGS.Uni(q.pat) == 1, rows);
}

}  // namespace

void Write_Special_Reflections(int32_t unit, int32_t d, bool tof, const std::vector<Special_Reflection_Row>& rows) {
  static const char* const heads[] = {
      "   h   k   l  nvk      D-HG^2      Sigma       D-HL       Sigma       Shift       Sigma",
      "   h   k   l   m      D-HG^2      Sigma       D-HL       Sigma       Shift       Sigma",
      "   h   k   l   m   n      D-HG^2      Sigma       D-HL       Sigma       Shift       Sigma",
      "   h   k   l   m   n   p      D-HG^2      Sigma       D-HL       Sigma       Shift       Sigma"};
  static const char* const layouts[][2] = {{"(3i4,i5,10f12.5)", "(3i4,i5,2f12.3,8f12.5)"},
                                           {"(4i4,10f12.5)", "(4i4,2f12.3,8f12.5)"},
                                           {"(5i4,10f12.5)", "(5i4,2f12.3,8f12.5)"},
                                           {"(6i4,10f12.5)", "(6i4,2f12.3,8f12.5)"}};
  // The range test must come before d is used to index the two tables of four entries. With no
  // rows the heading is left out as well.
  if (rows.empty() || d < 0 || d > 3) return;
  rt::write(unit, "(/,/,A,/,A,A)", " => Parameters of special reflections selected by the user:", heads[d],
            "     Del_U/sig1    Sigma     Del_Y/gam2    Sigma");
  // The second layout of each pair, for time of flight, prints the first value and its sigma with
  // three decimals instead of five. Each row needs ten values, a value and a sigma for each of
  // five slots.
  for (const Special_Reflection_Row& r : rows) rt::write(unit, layouts[d][tof ? 1 : 0], r.indices, r.values);
}

void UPDATE_PROFILE_PARAMETERS(int32_t pat, int32_t ph, bool report, bool final_flag) {
  Pair q{pat, ph};
  const auto& pp = PHASE_PATTERN_PARAMETERS;
  const auto& ps = PATTERN_SETTINGS;
  Update_Slots(q);
  // Runs before the profile heading is written, so the further parameters form a block of their
  // own ahead of it.
  Further_Parameters(q, report, final_flag);
  const char* head = pp.Irf(ph, pat) == 4 ? " ==> SCALE, EXTINCTION, CELL PARAMETERS FOR PATTERN#"
                                          : " ==> PROFILE PARAMETERS FOR PATTERN#";
  if (report) rt::write(Listing_Unit, "(/,A,I3)", head, pat);
  if (final_flag) rt::write(Summary_Unit, "(/,A,I3)", head, pat);
  // Has to precede the listings so that they print the guarded values and not the negative ones.
  After_Loop_Guards(q);
  const bool vectors = PHASE_SETTINGS.Nvk(ph) != 0;
  if (vectors) UPDATE_PROPAGATION_VECTORS(ph);
  // Everything below that prints the cell takes it from q, so no cell output may move above this
  // call.
  Update_Cell(q);

  const bool strain = PHASE_SETTINGS.Str(ph) == 0;
  const int32_t npr = pp.Npr(ph, pat);
  // Integrated intensities have no peak shape: their profile block is
  // written only with a strain model, and their own block follows it.
  const bool integrated = std::abs(pp.Irf(ph, pat)) == 4;
  if (report && !(integrated && strain)) {
    if (ps.Uni(pat) == 1) Listing_TOF(q);
    else Listing_CW(q, strain);
    // Slots 46 to 50 are printed under the split profile heading only for profile 11; the
    // time-of-flight listing shows the same slots as Lorentzian widths, strain and size.
    if (npr == 11 && strain)
      rt::write(Listing_Unit, "(' => SPLIT PV PARAMS. (UR,VR,WR,ET0R,XR): ',5(/5X,3F12.6))", Triples(q, {46, 47, 48, 49, 50}));
  }
  if (integrated) INTEGRATED_INTENSITY_REPORT(pat, ph, report, final_flag);
  if (vectors && report) PROPAGATION_VECTORS_LISTING(ph);
  if (final_flag && !integrated) {
    rt::write(Summary_Unit, "(/,A)", " => Cell parameters      :");
    // Twelve numbers go through a group for two, so the group is reused and each length or angle
    // gets its own line with its sigma.
    rt::write(Summary_Unit, "(1(27X,2F10.5))", Cell_Items(q, false));
    rt::write_line(Summary_Unit, " ");
    // Evaluated once and used for both blocks below, so the cell lines and the profile lines of a
    // pair are either both written or both left out.
    const bool rpa = ps.Rpa > 0 && rt::is_open(Rpa_Unit);
    if (rpa) {
      rt::write(Rpa_Unit, "(A,6F10.5)", "CELL ", std::vector<float>(q.cell.begin(), q.cell.end()));
      rt::write(Rpa_Unit, "(A,6F10.5)", "SIGM ", std::vector<float>(q.cell_sigma.begin(), q.cell_sigma.end()));
      rt::write(Rpa_Unit, "(A,I5)", "NNVK ", PHASE_SETTINGS.Nvk(ph));
    }
    if (vectors) PROPAGATION_VECTORS_SUMMARY(ph);
    Summary_Profile(q, strain);
    if (npr == 11 && strain)
      rt::write(Summary_Unit, "(' => Split PV parameters (Ur,Vr,Wr,ETAr0,Xr): ',5(/27X,2F10.5) )",
                Pairs(q, {46, 47, 48, 49, 50}));
    if (rpa) {
      // The slot order follows the tags of the layout: 1 for SCAL, 17 for SHAP, 2 for BOVE, 3 to 5
      // for HUVW, then PREF, ASYM and XYPA.
      std::vector<float> v = Pairs(q, {1, 17, 2, 3, 4, 5, 12, 13, 14, 35, 36, 37, 15, 16});
      if (strain) v = Join(v, Pairs(q, {18, 19, 20, 34, 51}));
      rt::write(Rpa_Unit,
                "('SCAL ',2F14.9/, 'SHAP ',2F9.5/,'BOVE ',2F9.4/, 'HUVW ',6F9.4/, 'PREF ',4F9.4/, 'ASYM ',8F9.4/,"
                "'XYPA ',4F9.4/, 'STRA ',6F9.4/,'SIZE ',4F9.4)",
                v);
    }
  }
  Second_Wavelength_And_Shape(q, report, final_flag);
  STRAIN_SIZE_SHIFT_REPORTS(pat, ph, report, final_flag);
  if (report) Special_Reflections_Listing(q);
}

}  // namespace brovenix
