// The profile block of a phase in every pattern it contributes to: scale,
// half-width, cell, preferred orientation and asymmetry, peak-shift, size and
// strain lines, further parameters, the block's closing (cell regularised,
// reciprocal-metric coefficients in slots 6 to 11) and special reflections;
// then the phase's propagation vectors and chiral fractions.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "crystlib/groups/zorl_propagation_vectors.h"
#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "engine/input/brovenix_codes.h"
#include "engine/input/brovenix_init.h"
#include "engine/input/control_file_lines.h"
#include "engine/input/control_file_phase.h"
#include "engine/input/control_file_phase_support.h"
#include "engine/input/control_file_writer.h"
#include "engine/input/reflection_generation.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "engine/structure_factors/superspace_phase_records.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

using namespace pcr;

namespace {

PHASE_SETTINGS_Type& P() { return PHASE_SETTINGS; }
PATTERN_SETTINGS_Type& S() { return PATTERN_SETTINGS; }

// The block of one phase in one pattern.
struct Block {
  int32_t ph = 0, pat = 0;
  bool crystal = false;  // the single-crystal variant
  mutable int32_t cell_line = 0;  // the cell line's number, for the messages of the block's closing
  float& v(int32_t slot) const { return PHASE_PATTERN_PARAMETERS.PHASE_PAR(ph, slot, pat); }
  float& c(int32_t slot) const { return PHASE_PATTERN_PARAMETERS.PHASE_CODE(ph, slot, pat); }
  int32_t npr() const { return PHASE_PATTERN_PARAMETERS.Npr(ph, pat); }
  int32_t irf() const { return PHASE_PATTERN_PARAMETERS.Irf(ph, pat); }
  int32_t uni() const { return S().Uni(pat); }
};

// The range of a value of a line: the entry of the table and, where the
// entry covers several values, the value's name as the writer heads it; an
// empty entry checks nothing.
struct Ranged {
  std::string_view range, item = {};
};

// The values of the last item line against their ranges, in order.
bool values_in_range(const std::vector<float>& x, std::span<const Ranged> ranges) {
  for (size_t i = 0; i < std::min(x.size(), ranges.size()); ++i)
    if (!ranges[i].range.empty() && !In_Range_As(ranges[i].range, ranges[i].item, x[i])) return false;
  return true;
}

// Every value of a line against one entry.
std::vector<Ranged> all_in(std::string_view range, size_t n) { return std::vector<Ranged>(n, Ranged{range}); }

// A value line of reals into the slots (each value in its range, where
// given), then (unless codes is false) the codes line of the same mask into
// the codes of the same slots. With counts, both lines hold one of those
// item counts or more (Read_Items_Counts); else they may end anywhere.
bool value_line(const Block& b, const std::vector<int32_t>& slots, bool codes = true, size_t mask_length = 0,
                std::span<const Ranged> ranges = {}, const std::vector<size_t>& counts = {}) {
  const std::string mask(std::max(slots.size(), mask_length), 'f');
  const auto read = [&](std::vector<float>& x) {
    return counts.empty() ? Read_Items_Short(mask, x) : Read_Items_Counts(counts, mask, x);
  };
  std::vector<float> x(mask.size(), 0.0f);
  if (!read(x)) return false;
  if (!values_in_range(x, ranges)) return false;
  for (size_t i = 0; i < slots.size(); ++i) b.v(slots[i]) = x[i];
  if (!codes) return true;
  std::fill(x.begin(), x.end(), 0.0f);
  if (!read(x)) return false;
  for (size_t i = 0; i < slots.size(); ++i) b.c(slots[i]) = x[i];
  return true;
}

// A value line of a size or strain model: every value a coefficient.
bool model_line(const Block& b, const std::vector<int32_t>& slots, std::string_view range) {
  return value_line(b, slots, true, 0, all_in(range, slots.size()));
}

std::vector<int32_t> run(int32_t first, int32_t last) {
  std::vector<int32_t> s;
  for (int32_t k = first; k <= last; ++k) s.push_back(k);
  return s;
}

// A scale factor beyond its range (1E30 typed in its place) takes the
// calculated profile and the chi-square to an infinity.
bool scale_sound(const Block& b) {
  const float scale = b.v(1);
  if (In_Input_Range("Scale", scale)) return true;
  Fail({" The scale factor" + rt::write_string("(G14.6)", scale) + " of phase" + Phase_Tag2(b.ph) + " in pattern" +
        Pattern_Tag(b.pat) + " (line" + rt::write_string("(I6)", zorl::Line_Reader_State.line_count) +
        ") lies beyond +/-1E12"});
  return false;
}

// A further scale-factor line of a single-crystal block (Sc<first> on) and
// its codes: the first scale alone, or the six the writer writes.
bool further_scale_line(const Block& b, int32_t first, const std::vector<int32_t>& slots) {
  std::vector<float> x(6, 0.0f);
  if (!Read_Items_Counts({1, 6}, "ffffff", x)) return false;
  for (size_t i = 0; i < 6; ++i)
    if (!In_Range_As("Scale", "Sc" + std::to_string(first + static_cast<int32_t>(i)), x[i])) return false;
  for (size_t i = 0; i < 6; ++i) b.v(slots[i]) = x[i];
  std::fill(x.begin(), x.end(), 0.0f);
  if (!Read_Items_Counts({1, 6}, "ffffff", x)) return false;
  for (size_t i = 0; i < 6; ++i) b.c(slots[i]) = x[i];
  return true;
}

// Steps 1 to 4: scale, further scale factors, half-width or extinction lines.
bool read_scale_and_widths(const Block& b) {
  PHASE_SETTINGS_Type& p = P();
  const int32_t ph = b.ph, pat = b.pat;
  if (b.crystal) {
    p.Strain_Model(ph) = 0;
    std::vector<float> x(7, 0.0f);
    int32_t nscale = p.Num_ScaleFact(ph, pat);
    const bool domains = p.N_Domains(ph) != 0;
    // The scale alone, or every scale factor (Num_ScaleFact may be left out).
    if (domains ? !Read_Items_Counts({1, 6}, "ffffff", x[0], x[1], x[2], x[3], x[4], x[5])
                : !Read_Items_Counts({1, 6}, "ffffffi", x[0], x[1], x[2], x[3], x[4], x[5], nscale))
      return false;
    const std::vector<int32_t> slots = {1, 2, 3, 4, 5, 12};
    for (size_t i = 0; i < 6; ++i) b.v(slots[i]) = x[i];
    if (!scale_sound(b) || !Items_In_Range("Scale", "- Sc2 Sc3 Sc4 Sc5 Sc6", x[0], x[1], x[2], x[3], x[4], x[5]) ||
        (!domains && !In_Range("Num_ScaleFact", nscale)))
      return false;
    p.Num_ScaleFact(ph, pat) = nscale;
    std::vector<float> codes(6, 0.0f);
    if (!Read_Items_Counts({1, 6}, "ffffff", codes)) return false;
    for (size_t i = 0; i < 6; ++i) b.c(slots[i]) = codes[i];
  } else {
    std::vector<float> x(6, 0.0f);
    // The scale alone, or the whole line as the writer writes it: with the
    // Strain-Model switch last, a line short of a value in the middle would
    // read the switch as Str3.
    if (!Read_Items_Counts({1, 7}, "ffffffi", x[0], x[1], x[2], x[3], x[4], x[5], p.Strain_Model(ph))) return false;
    static constexpr std::string_view names[] = {"Shape1", "Bov", "Str1", "Str2", "Str3"};
    for (size_t i = 0; i < 5; ++i)
      if (!In_Range_As(names[i], i == 0 && b.uni() == 1 ? Time_Of_Flight_Head(17, b.npr()) : "", x[i + 1])) return false;
    const std::vector<int32_t> slots = {1, 17, 2, 18, 19, 20};
    for (size_t i = 0; i < 6; ++i) b.v(slots[i]) = x[i];
    if (!scale_sound(b)) return false;
    if (b.npr() < 4 || (b.npr() == 7 && b.uni() != 1)) {
      b.v(17) = 0.0f;
      for (int32_t s = 17; s <= 20; ++s) b.c(s) = 0.0f;
    }
    if (b.npr() == 5 && b.v(17) < 1.0e-5f) b.v(17) = 1.0e-5f;
    std::vector<float> codes(6, 0.0f);
    if (!Read_Items_Counts({1, 6}, "ffffff", codes)) return false;
    for (size_t i = 0; i < 6; ++i) b.c(slots[i]) = codes[i];
    if (b.npr() < 4)
      for (int32_t s = 17; s <= 20; ++s) b.c(s) = 0.0f;
  }
  // Only single-crystal blocks have further scale factors: in a powder block
  // slot 20 holds Str3, and the writer puts no such lines there.
  if (const int32_t n = Crystal_Block_Scale_Factors(ph, pat); b.crystal && n >= 7) {
    if (!further_scale_line(b, 7, run(20, 25))) return false;
    if (n >= 13 && !further_scale_line(b, 13, run(26, 31))) return false;
    if (n >= 19 && !further_scale_line(b, 19, {32, 33, 34, 36, 37, 38})) return false;
  }
  if ((p.Jbt(ph) == 2 || p.Jbt(ph) == -2) && b.uni() == 1) b.v(17) = b.c(17) = 0.0f;
  if (b.crystal) {
    p.Size_Model(ph) = 0;
    std::vector<float> x(7, 0.0f);
    if (!Read_Items_Counts({1, 8}, "fffffffi", x[0], x[1], x[2], x[3], x[4], x[5], x[6], p.Ext_Model(ph))) return false;
    static constexpr std::string_view names[] = {"Ext1", "Ext2", "Ext3", "Ext4", "Ext5", "Ext6", "Ext7"};
    for (size_t i = 0; i < 7; ++i)
      if (!In_Range(names[i], x[i])) return false;
    if (!In_Range_As("Switch", "Ext-Model", p.Ext_Model(ph))) return false;
    for (int32_t s = 13; s <= 19; ++s) b.v(s) = x[static_cast<size_t>(s - 13)];
    std::fill(x.begin(), x.end(), 0.0f);
    if (!Read_Items_Counts({1, 7}, "fffffff", x)) return false;
    for (int32_t s = 13; s <= 19; ++s) b.c(s) = x[static_cast<size_t>(s - 13)];
    if (std::fabs(b.c(13)) > 0.001f && p.Ext_Model(ph) == 0) p.Ext_Model(ph) = 1;
  } else {
    const std::vector<int32_t> slots = {3, 4, 5, 15, 16, 34, 51};
    std::vector<float> x(7, 0.0f);
    // U V W alone, or the whole line as the writer writes it (Size-Model
    // last: a line without U would read it as LorSiz).
    if (!Read_Items_Counts({3, 8}, "fffffffi", x[0], x[1], x[2], x[3], x[4], x[5], x[6], p.Size_Model(ph))) return false;
    if (!Size_Model_Known(p.Size_Model(ph))) {
      Fail({" The Size-Model " + std::to_string(p.Size_Model(ph)) + " in line" +
                rt::write_string("(I6)", zorl::Line_Reader_State.line_count) + " names no size model:",
            "  " + std::string(Size_Model_Reason), " " + rt::trim(Last_Item_Line)});
      return false;
    }
    static constexpr std::string_view names[] = {"U", "V", "W", "X", "Y", "GauSiz", "LorSiz"};
    // Time of flight heads the same values by its own names.
    for (size_t i = 0; i < 7; ++i)
      if (!In_Range_As(names[i], b.uni() != 1 ? "" : Time_Of_Flight_Head(slots[i], b.npr()), x[i])) return false;
    float sum = 0.0f;
    for (size_t i = 0; i < 7; ++i) {
      b.v(slots[i]) = x[i];
      sum += std::fabs(x[i]);
    }
    if (sum < 1.0e-6f && S().Res(pat) == 0) {
      Fail({" Zero half-width parameters for phase" + Phase_Tag2(ph) + " and NO resolution-file provided! ",
            " Please provide a resolution file (Res/=0) or give appropriate values for U,V,W,X,Y .."});
      return false;
    }
    std::fill(x.begin(), x.end(), 0.0f);
    if (!Read_Items_Counts({3, 7}, "fffffff", x)) return false;
    for (size_t i = 0; i < 7; ++i) b.c(slots[i]) = x[i];
  }
  if (b.irf() != 4 && b.irf() != -4 && (b.npr() == 11 || b.uni() == 1)) {
    // Named as the writer heads the line: the right-hand side of a split
    // profile, or the Lorentzian widths of time of flight.
    std::vector<Ranged> heads;
    for (size_t i = 0; i < std::size(Split_Width_Heads); ++i)
      heads.push_back({"Second half-width", b.uni() == 1 ? Lorentzian_Width_Heads[i] : Split_Width_Heads[i]});
    return value_line(b, run(First_Second_Width_Slot, First_Second_Width_Slot + 4), true, 0, heads);
  }
  return true;
}

// A reflection file of the phase may hold a better cell.
void check_cell_in_hkl_file(const Block& b) {
  const std::string name = rt::trim(std::as_const(P()).HKL_FILE(b.ph, b.pat));
  if (name.empty()) return;
  std::string line;
  if (!Hkl_File_Line_After_Phase(name, std::max(1, P().HKL_PHASE(b.ph)), "checking cell parameters", line))
    return;  // a file ending there gives no cell
  const size_t at = line.find("CELL:");
  if (at == std::string::npos) return;
  float cell[6] = {};
  if (rt::read_list_ios(line.substr(at + 5), cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]) != 0) return;
  float diff = 0.0f;
  for (int32_t k = 0; k < 6; ++k) diff += std::fabs(cell[k] - b.v(6 + k));
  if (diff > 4.0f)
    for (int32_t k = 0; k < 6; ++k) b.v(6 + k) = cell[k];
}

// Step 5: the cell line, the reflection-file check and the VARY and FIX keywords.
// The cell line holds all six values: one left out would be read with the
// values after it moved left (an angle of 90 taken for c) and a 0 at the end.
bool read_cell(const Block& b) {
  std::string line;
  if (!Read_Items_Line("ffffff", line)) return false;
  b.cell_line = zorl::Line_Reader_State.line_count;
  if (!Items_Present("ffffff", 6, line)) return false;
  if (rt::read_ios(line, Last_Item_Format, b.v(6), b.v(7), b.v(8), b.v(9), b.v(10), b.v(11)) != 0) {
    Fail({" Error reading the cell line " + rt::write_string("(I6)", zorl::Line_Reader_State.line_count)});
    return false;
  }
  if (!Finite_Items(line, b.v(6), b.v(7), b.v(8), b.v(9), b.v(10), b.v(11))) return false;
  if (!In_Range("a", b.v(6)) || !In_Range("b", b.v(7)) || !In_Range("c", b.v(8)) ||
      !In_Range("alpha", b.v(9)) || !In_Range("beta", b.v(10)) || !In_Range("gamma", b.v(11)))
    return false;
  const size_t hash = line.find('#');
  if (hash != std::string::npos && b.pat == 1) P().CELL_INFO_TEXT(b.ph) = rt::fit(line.substr(hash), 80);
  if (P().Jbt(b.ph) == 3 || P().Jbt(b.ph) == -3) check_cell_in_hkl_file(b);
  // Its codes line too: a code lost in the middle would refine the next
  // cell value in its place.
  std::vector<float> codes(6, 0.0f);
  if (!Read_Items_Counts({6}, "ffffff", codes)) return false;
  for (int32_t k = 0; k < 6; ++k) b.c(6 + k) = codes[static_cast<size_t>(k)];
  struct Key {
    const char* word;
    int32_t first, last;
    bool uni0_only, vary_needs_aut;
  };
  static const Key keys[] = {{"Scale_Factors", 1, 1, false, false}, {"Boveralls", 2, 2, false, false},
                             {"Ysize", 16, 16, true, false},        {"Gsize", 34, 34, true, false},
                             {"Xstrain", 15, 15, true, false},      {"Ustrain", 3, 3, true, false},
                             {"Cells", 6, 11, false, true}};
  const std::string vary = S().VARY_LINE(b.pat), fix = S().FIX_LINE(b.pat);
  for (const Key& k : keys) {
    if (k.uni0_only && b.uni() != 0) continue;
    if (vary.find(k.word) != std::string::npos && (!k.vary_needs_aut || S().Aut_Flag))
      for (int32_t s = k.first; s <= k.last; ++s)
        if (std::fabs(b.c(s)) < 1.0e-5f) b.c(s) = 1.0f;
  }
  for (const Key& k : keys) {
    if (k.uni0_only && b.uni() != 0) continue;
    if (fix.find(k.word) != std::string::npos)
      for (int32_t s = k.first; s <= k.last; ++s) b.c(s) = 0.0f;
  }
  if (b.crystal)
    for (int32_t s = 6; s <= 11; ++s) b.c(s) = 0.0f;
  return true;
}

// Steps 6 to 12.
bool read_orientation_and_shape(const Block& b) {
  PHASE_PATTERN_PARAMETERS_Type& q = PHASE_PATTERN_PARAMETERS;
  if (b.crystal) {
    // x-Lambda/2 and four values kept as read.
    static constexpr std::string_view L = "x-Lambda/2";
    static constexpr Ranged lambda_half[] = {{L}, {L, X_Lambda_Half_Items[1]}, {L, X_Lambda_Half_Items[2]},
                                             {L, X_Lambda_Half_Items[3]}, {L, X_Lambda_Half_Items[4]}};
    // Items 2 to 4 share slots 36 to 38 with Sc22 to Sc24: in a block that
    // has those scale factors the scale line holds them, and a value kept as
    // read here (a hand-written 0 of an unused item) must not replace one.
    // The writer writes the slot on both lines, so a written file reads the
    // same either way.
    const int32_t scales = Crystal_Block_Scale_Factors(b.ph, b.pat);
    float scale[3], code[3];
    for (int32_t i = 0; i < 3; ++i) scale[i] = b.v(36 + i), code[i] = b.c(36 + i);
    // The fraction alone or with the four values, and the codes the same.
    if (!value_line(b, run(35, 39), true, 0, lambda_half, {1, 5})) return false;
    for (int32_t i = 0; i < 3 && 22 + i <= scales; ++i) b.v(36 + i) = scale[i], b.c(36 + i) = code[i];
  } else {
    // The preferred orientation and the asymmetry terms, named as the
    // writer heads them.
    static constexpr std::string_view A = "Asymmetry";
    static constexpr Ranged constant_wavelength[] = {{"Pref1"}, {"Pref2"}, {A, "Asy1"}, {A, "Asy2"},
                                                     {A, "Asy3"}, {A, "Asy4"}, {"Additional pair", "S_L"},
                                                     {"Additional pair", "D_L"}};
    static constexpr Ranged time_of_flight[] = {{"Pref1"},     {"Pref2"},     {A, "alph0"}, {A, "beta0"},
                                                {A, "alph1"}, {A, "beta1"}, {A, "alphQ"}, {A, "betaQ"}};
    static constexpr Ranged time_of_flight_t[] = {{A, "alph0t"}, {A, "beta0t"}, {A, "alph1t"}, {A, "beta1t"}};
    const std::span<const Ranged> heads = b.uni() == 1 ? time_of_flight : constant_wavelength;
    // Pref1 and Pref2 alone, or with the asymmetry terms (and the pair after
    // them): a line between lost a value in the middle, and the values after
    // it would be read moved left.
    const std::vector<size_t> counts = {2, 6, 8};
    if (b.npr() == 7) {
      if (!value_line(b, {12, 13, 14, 35, 36, 37, 41, 42}, true, 0, heads, counts)) return false;
      if (b.uni() == 1)
        for (int32_t s : {14, 35, 36, 37, 41, 42}) b.v(s) = b.c(s) = 0.0f;
    } else if (b.uni() != 1) {
      if (!value_line(b, {12, 13, 14, 35, 36, 37}, true, 0, heads, {2, 6})) return false;
    } else {
      if (!value_line(b, {12, 13, 14, 35, 36, 37, 38, 39}, true, 0, heads, counts)) return false;
    }
    if (b.uni() == 1 && b.npr() == 10 && !value_line(b, run(60, 63), true, 6, time_of_flight_t)) return false;
    static constexpr Ranged phase_shift[] = {{"Zero_ph"}, {"SyCos_ph"}, {"SySin_ph"}};
    if (P().Ph_Shift(b.ph, b.pat) != 0 && !value_line(b, {95, 96, 97}, true, 0, phase_shift)) return false;
    const int32_t nor = S().Nor(b.pat);
    if (nor == 0) {
      // A fixed 1.0 is the no-orientation value of March-Dollase left over
      // from a Nor 1 job: here no orientation is 0. Any other fixed value is
      // the user's (a refined one fixed afterwards, a simulated one) and kept.
      if (std::fabs(b.v(12) - 1.0f) < 1.0e-5f && std::fabs(b.c(12)) < 1.0e-4f) b.v(12) = 0.0f;
    } else if (nor == 1) {
      if (b.v(12) < 1.0e-5f) b.v(12) = 1.0f;
    } else if (nor == 2 || nor == 3) {
      int32_t& naxes = P().naxes(b.ph, b.pat);
      int32_t& steps = P().N_Int_steps(b.ph, b.pat);
      if (!Read_Items_Short("ii", naxes, steps)) return false;
      if (steps == 0 && nor == 3) steps = 20;
      if (naxes > 5) {
        zorl::Line_Reader_State.status = -2;
        zorl::Line_Reader_State.message_count = 1;
        zorl::Line_Reader_State.message_lines(1) = rt::fit("  Maximum 5 preferred orientation directions", 132);
        return false;
      }
      for (int32_t n = 1; n <= naxes; ++n) {
        // The direction alone, or with whole pairs of a value and its code: a
        // line that lost an item in the middle would read a code as a value.
        if (!Read_Items_Counts({3, 5, 7}, "fffffff", q.PREF_ORIENT(b.ph, 1, n, b.pat), q.PREF_ORIENT(b.ph, 2, n, b.pat),
                               q.PREF_ORIENT(b.ph, 3, n, b.pat), b.v(83 + 2 * n), b.c(83 + 2 * n), b.v(84 + 2 * n),
                               b.c(84 + 2 * n)) ||
            !Items_In_Range("Direction", "h k l", q.PREF_ORIENT(b.ph, 1, n, b.pat), q.PREF_ORIENT(b.ph, 2, n, b.pat),
                            q.PREF_ORIENT(b.ph, 3, n, b.pat)) ||
            !In_Range_As("MD-r", "MD-r", b.v(83 + 2 * n)) || !In_Range_As("Fraction", "Fraction", b.v(84 + 2 * n)))
          return false;
        if (b.v(83 + 2 * n) < 1.0e-5f) b.v(83 + 2 * n) = 1.0f;
      }
      if (naxes >= 1) b.c(84 + 2 * naxes) = 0.0f;
    }
  }
  static constexpr Ranged second_wavelength[] = {{"U", "U2"}, {"V", "V2"}, {"W", "W2"}};
  if (S().UVW_LAMBDA2_ON(b.pat) && !value_line(b, {43, 44, 45}, true, 0, second_wavelength)) return false;
  if (b.npr() == 4 || b.npr() >= 8 || b.uni() == 1) {
    // Each value is followed by its code: the first pair or both, since a
    // line that lost an item in the middle would read a code as a value. The
    // pair is named as the writer heads it.
    const bool absorption = S().Job(b.pat) < 0, asymmetry = b.npr() == 12;
    if (!Read_Items_Counts({2, 4}, "ffff", b.v(41), b.c(41), b.v(42), b.c(42)) ||
        !Items_In_Range("Additional pair", absorption ? "ABSCOR1 - ABSCOR2" : asymmetry ? "S_L - D_L" : "Shp1 - Shp2",
                        b.v(41), b.c(41), b.v(42)))
      return false;
  }
  return true;
}

// Step 13: the peak-shift lines.
bool read_shift_lines(const Block& b) {
  PHASE_SETTINGS_Type& p = P();
  const int32_t ph = b.ph;
  if (!Read_Items_Short("fffi", b.v(38), b.v(39), b.v(40), p.ModS(ph)) ||
      !Items_In_Range("Shift", "Shift1 Shift2 Shift3", b.v(38), b.v(39), b.v(40)) ||
      !In_Range_As("Switch", "ModS", p.ModS(ph)))
    return false;
  if (!Read_Items_Short("fff", b.c(38), b.c(39), b.c(40))) return false;
  const int32_t mods = p.ModS(ph);
  if (mods == 1 || mods == -1)
    return Read_Items_Short("fff", p.SHIFT_DIR(1, ph), p.SHIFT_DIR(2, ph), p.SHIFT_DIR(3, ph)) &&
           Items_In_Range("Direction", "h k l", p.SHIFT_DIR(1, ph), p.SHIFT_DIR(2, ph), p.SHIFT_DIR(3, ph));
  if (mods <= -2 && mods >= -10) {
    p.N_SHIFT_COND(ph) = -mods;
    for (int32_t n = 1; n <= -mods; ++n) {
      auto& sc = p.SHIFT_COND;
      // The five integers of the condition, then Shift-par and its code,
      // which a user may leave out together (a lost middle value would move
      // the ones after it left).
      if (!Read_Items_Counts({5, 7}, "iiiiiff", sc(1, n, ph), sc(2, n, ph), sc(3, n, ph), sc(4, n, ph), sc(5, n, ph), b.v(63 + n),
                            b.c(63 + n)) ||
          !Items_In_Range("Switch", "n1 n2 n3 n4 n5", sc(1, n, ph), sc(2, n, ph), sc(3, n, ph), sc(4, n, ph),
                          sc(5, n, ph)) ||
          !In_Range_As("Shift", "Shift-par", b.v(63 + n)))
        return false;
    }
    return true;
  }
  if ((mods <= -11 && mods >= -101) || mods < -102) {
    Fail({" Too many shift conditions! "});
    return false;
  }
  // Laue-class models: D2 coefficients from slot 64, D4 from slot 70.
  std::vector<int32_t> d2, d4;  // the lengths of the lines
  switch (mods) {
    case 101: d2 = {6}; d4 = {5, 5, 5}; break;
    case 102: case -102: d2 = {4}; d4 = {5, 4}; break;
    case 103: d2 = {3}; d4 = {6}; break;
    case 104: case 105: case 106: case 107: d2 = {2}; d4 = {4}; break;
    case 108: case 109: case 110: case 111: case 112: d2 = {2}; d4 = {3}; break;
    case 113: case 114: d2 = {1}; d4 = {2}; break;
    default: return true;
  }
  // Each coefficient named by its slot, as the refined parameters name it.
  const auto coefficients = [&](int32_t first, const std::vector<int32_t>& lengths) {
    int32_t slot = first;
    for (int32_t n : lengths) {
      std::vector<Ranged> ranges;
      for (int32_t s = slot; s < slot + n; ++s) ranges.push_back({"Shift", Shift_Term_Name(s, true)});
      if (!value_line(b, run(slot, slot + n - 1), true, 0, ranges)) return false;
      slot += n;
    }
    return true;
  };
  return coefficients(64, d2) && coefficients(70, d4);
}

// Steps 14 to 16: size and strain lines.
bool read_size_strain(const Block& b) {
  PHASE_SETTINGS_Type& p = P();
  const int32_t ph = b.ph, str = p.Str(ph), size = p.Size_Model(ph), strain = p.Strain_Model(ph);
  if (str < 2 || str == 4) {
    if (size == 1 || size == -1) {
      if (!Read_Items_Short("fff", p.SIZE_DIR(1, ph), p.SIZE_DIR(2, ph), p.SIZE_DIR(3, ph)) ||
          !Items_In_Range("Direction", "h k l", p.SIZE_DIR(1, ph), p.SIZE_DIR(2, ph), p.SIZE_DIR(3, ph)))
        return false;
    } else if (size <= -2 && size >= -9) {
      p.N_SIZE_COND(ph) = 0;
      for (int32_t n = 1; n <= -size; ++n) {
        auto& ci = p.SIZE_COND_INT;
        auto& cr = p.SIZE_COND_REAL;
        // The integers pick reflections by the signs of h, k and l (0 0 0:
        // every reflection); the reals n1 to n3 multiply the indices, n4 and
        // n5 are the modulus and remainder, each taken as its nearest integer.
        // Size-par and its code may be left out together.
        if (!Read_Items_Counts({8, 10}, "iiifffffff", ci(1, n, ph), ci(2, n, ph), ci(3, n, ph), cr(1, n, ph), cr(2, n, ph),
                        cr(3, n, ph), cr(4, n, ph), cr(5, n, ph), b.v(50 + n), b.c(50 + n)) ||
            !Items_In_Range("Switch", "hkl-cond1 hkl-cond2 hkl-cond3", ci(1, n, ph), ci(2, n, ph), ci(3, n, ph)) ||
            !Items_In_Range("Size condition", "n1 n2 n3 n4 n5", cr(1, n, ph), cr(2, n, ph), cr(3, n, ph),
                            cr(4, n, ph), cr(5, n, ph)) ||
            !In_Range_As("Size", "Size-par", b.v(50 + n)))
          return false;
        if (cr(1, n, ph) == 0.0f && cr(2, n, ph) == 0.0f && cr(3, n, ph) == 0.0f) ++p.N_SIZE_COND(ph);
      }
    } else if ((size >= 15 && size != 30) || size <= -15) {
      if (!model_line(b, run(51, 56), "Size")) return false;
      const int32_t a = std::abs(size);
      if ((a == 15 || a == 16 || a == 21) && !model_line(b, run(57, 59), "Size")) return false;
    }
    if (str == 0) {
      if (strain == 7) {
        if (!Read_Items_Short("fff", p.STRAIN_DIR(1, ph), p.STRAIN_DIR(2, ph), p.STRAIN_DIR(3, ph)) ||
            !Items_In_Range("Direction", "h k l", p.STRAIN_DIR(1, ph), p.STRAIN_DIR(2, ph), p.STRAIN_DIR(3, ph)))
          return false;
      } else if (strain >= 9) {
        if (!model_line(b, run(21, 25), "Strain")) return false;
      }
    }
  }
  if ((str == 2 || size == 30) && !model_line(b, run(51, 56), "Size")) return false;
  if (str == 1 || str == -1 || str == 4) {
    if (strain == 0) {
      if (!model_line(b, run(21, 26), "Strain") || !model_line(b, run(27, 32), "Strain")) return false;
    } else {
      if (str == -1 && !model_line(b, run(51, 56), "Size")) return false;
      std::vector<int32_t> lines;  // value lines of the model, with their mask lengths
      const bool y = str == 4;
      switch (strain) {
        case -2: case 2: lines = {5, 4}; break;
        case 1: lines = y ? std::vector<int32_t>{5, 5} : std::vector<int32_t>{5, 5, 5}; break;
        case 3: lines = {6}; break;
        case 4: case 5: case 6: case 7: lines = y ? std::vector<int32_t>{4, 4} : std::vector<int32_t>{4}; break;
        case 8: case 9: case 10: case 11: case 12:
          lines = y ? std::vector<int32_t>{4, 4} : std::vector<int32_t>{3};
          break;
        case 13: case 14: lines = {5}; break;
        default: break;
      }
      int32_t slot = 18;
      for (int32_t n : lines) {
        if (!model_line(b, run(slot, slot + n - 1), "Strain")) return false;
        slot += n;
      }
    }
  } else if (str == 3) {
    if (!model_line(b, run(51, 56), "Size") || !model_line(b, run(21, 26), "Strain") ||
        !model_line(b, run(27, 32), "Strain"))
      return false;
  }
  if (strain != 0 && b.npr() >= 7)
    return Read_Items_Short("ff", b.v(33), b.c(33)) && In_Range_As("Strain", "Lorentzian strain", b.v(33));
  return true;
}

// Step 17: the named further parameters of a rigid-body phase.
bool read_further_parameters(const Block& b) {
  PHASE_SETTINGS_Type& p = P();
  const int32_t furth = p.Furth(b.ph);
  if (furth < 0 || 97 + furth > Max_Phase_Slots) {
    Fail({" Too many further parameters for phase" + Phase_Tag2(b.ph)});
    return false;
  }
  for (int32_t n = 1; n <= furth; ++n) {
    std::string name(9, ' ');
    if (!Read_Items_Short("9ff", rt::chars(name, 9), b.v(97 + n), b.c(97 + n))) return false;
    p.PAR_NAMES(97 + n, b.ph) = rt::fit(name, 14);
  }
  p.Last_Named_Slot(b.ph) = 97 + furth;
  return true;
}

float squared_length(const rt::FArray<float, 3, 3>& q, float h, float k, float l) {
  return q(1, 1) * h * h + q(2, 2) * k * k + q(3, 3) * l * l + q(2, 3) * k * l + q(1, 3) * h * l + q(1, 2) * h * k;
}

// Step 18: the cell regularised, the coefficients A to F, the squared lengths.
bool close_block(const Block& b) {
  PHASE_SETTINGS_Type& p = P();
  PHASE_PATTERN_PARAMETERS_Type& q = PHASE_PATTERN_PARAMETERS;
  const int32_t ph = b.ph, pat = b.pat;
  zorl::Metrics_Error_State.clear();
  Init_Phase_Cell_Slots(ph, pat);
  if (zorl::Metrics_Error_State.error) {
    Fail({" Error in the cell of phase" + Phase_Tag2(ph) + " for pattern" + Pattern_Tag(pat) + " (line" +
              rt::write_string("(I6)", b.cell_line) + ")",
          " " + rt::trim(zorl::Metrics_Error_State.message)});
    return false;
  }
  const int32_t jbt = std::abs(p.Jbt(ph)), laue = p.Laue(ph);
  if ((jbt == 1 || jbt == 5 || jbt == 10 || jbt == 15) && (laue < 8 || laue > 12) &&
      std::fabs(q.CELL_PAR(ph, 4, pat) - 90.0f) + std::fabs(q.CELL_PAR(ph, 5, pat) - 90.0f) +
              std::fabs(q.CELL_PAR(ph, 6, pat) - 120.0f) <
          0.001f &&
      std::fabs(b.c(11)) > 0.5f)
    p.Laue(ph) = 10;
  const rt::FArray<float, 3, 3>& form = BROVENIX_INIT.Quadratic_Form;
  auto length = [&form](auto&& h, auto&& k, auto&& l) { return squared_length(form, h, k, l); };
  q.PREF_ORIENT(ph, 4, 1, pat) =
      length(q.PREF_ORIENT(ph, 1, 1, pat), q.PREF_ORIENT(ph, 2, 1, pat), q.PREF_ORIENT(ph, 3, 1, pat));
  for (auto* dir : {&p.STRAIN_DIR, &p.SIZE_DIR, &p.SHIFT_DIR}) (*dir)(4, ph) = length((*dir)(1, ph), (*dir)(2, ph), (*dir)(3, ph));
  if (S().Nor(pat) == 2 || S().Nor(pat) == 3)
    for (int32_t n = 1; n <= std::min(p.naxes(ph, pat), 5); ++n)
      q.PREF_ORIENT(ph, 4, n, pat) =
          length(q.PREF_ORIENT(ph, 1, n, pat), q.PREF_ORIENT(ph, 2, n, pat), q.PREF_ORIENT(ph, 3, n, pat));
  return true;
}

// The fourth index of an ordinary phase's special reflection is matched with
// the IHKL of its rows: a number no row has would match nothing, and the
// reflection's corrections would be refined with no reflection to act on.
// IHKL is the propagation vector's number (0 for H itself; the opposites added
// for a negative Nvk count after the phase's own) or, in a Shubnikov group,
// the reflection's kind.
bool special_vector_sound(int32_t ph, int32_t pat, int32_t j, int32_t ivk) {
  const PHASE_SETTINGS_Type& p = P();
  const bool shubnikov = Shubnikov_Phase(ph);
  const int32_t top = shubnikov ? 2 : Vectors_With_Opposites(p.Nvk(ph), rt::same(p.K_Augmented(ph), "Y"));
  if (ivk >= 0 && ivk <= top) return true;
  Fail({" Special reflection#" + rt::write_string("(I4)", j) + " of phase" + Phase_Tag2(ph) + " in pattern" + Pattern_Tag(pat) +
            ": propagation-vector number " + std::to_string(ivk) + " in line" +
            rt::write_string("(I6)", zorl::Line_Reader_State.line_count),
        shubnikov ? std::string("  (in a Shubnikov group it is the reflection's kind: 0 nuclear, 1 magnetic, 2 both)")
        : top == 0 ? std::string("  (the phase has no propagation vector: 0 for H itself)")
                   : rt::write_string("(A,I3,A)", "  (the phase has propagation vectors 1 to", top, ", and 0 for H itself)")});
  return false;
}

// Step 19: the special reflections of the phase in the pattern.
bool read_special_reflections(const Block& b) {
  PHASE_SETTINGS_Type& p = P();
  const int32_t ph = b.ph, pat = b.pat, nsp = PHASE_PATTERN_PARAMETERS.Nsp_Ref(ph, pat);
  if (nsp == 0) return true;
  // h, k, l and the propagation-vector number, or the d satellite indices
  // of a superspace phase.
  const int32_t d = p.SUPERSPACE_PHASE(ph) ? p.Nvk(ph) : 1;
  if (d < 1 || d > 3) {
    Fail({" Special reflections of a superspace phase need 1 to 3 modulation vectors. Phase" + Phase_Tag2(ph) +
          " has" + rt::write_string("(I3)", d)});
    return false;
  }
  // The count is checked against the phase's parameter slots before it
  // sizes the table: a typing error must not allocate gigabytes.
  int64_t e = 0;
  for (int32_t q = 1; q < ph; ++q) e += std::max(0, PHASE_PATTERN_PARAMETERS.Nsp_Ref(q, pat));
  const int32_t f = p.Last_Named_Slot(ph);
  Special_Reflection_Table_Type& t = Special_Reflection_Table;
  if (nsp < 0 || f + 5 * (e + nsp) > Max_Phase_Slots || nsp > t.rows(nsp)) {
    Fail({" Too many special reflections for phase" + Phase_Tag2(ph) + " in pattern" + Pattern_Tag(pat)});
    return false;
  }
  const std::string mask = std::string(static_cast<size_t>(3 + d), 'i') + std::string(10, 'f');
  for (int32_t j = 1; j <= nsp; ++j) {
    int32_t* row = &t.Index[t.at(1, j, ph, pat)];
    std::vector<int32_t> indices(static_cast<size_t>(3 + d), 0);
    const int32_t s = f + 5 * static_cast<int32_t>(e + j - 1);
    if (!Read_Items_Short(mask, indices, b.v(s + 1), b.c(s + 1), b.v(s + 2), b.c(s + 2), b.v(s + 3), b.c(s + 3), b.v(s + 4),
                    b.c(s + 4), b.v(s + 5), b.c(s + 5)))
      return false;
    if (!p.SUPERSPACE_PHASE(ph) && !special_vector_sound(ph, pat, j, indices[3])) return false;
    std::fill_n(row, Special_Reflection_Table_Type::Columns, 0);
    std::copy(indices.begin(), indices.end(), row);
  }
  return true;
}

// The first command line of the phase that holds the keyword (looked for in
// the first 80 characters, lower-cased); 0 when none does.
int32_t command_line_with(int32_t ph, const std::string& keyword, size_t& end) {
  const PHASE_SETTINGS_Type& p = P();
  for (int32_t i = 1; i <= std::min(p.N_CMD_LINES(ph), 20); ++i) {
    const std::string line = rt::lower(p.CMD_LINES(i, ph).substr(0, 80));
    const size_t at = line.find(keyword);
    if (at == std::string::npos) continue;
    end = at + keyword.size();
    return i;
  }
  return 0;
}

std::string vector_tag(int32_t n) { return "of propagation vector " + std::to_string(n); }

// The components of vector n of the phase as its line gives them.
bool vector_in_range(int32_t ph, int32_t n) {
  for (int32_t c = 1; c <= 3; ++c)
    if (!In_Range_Of_Line(Propagation_Vector_Components[c - 1], P().PVK(c, n, ph), Last_Item_Line, vector_tag(n)))
      return false;
  return true;
}

// The modulation vectors of a superspace phase, with their harmonics, their
// sin(theta)/lambda limits and the Q coefficients of its command lines, into
// the phase's record that the structure factor reads.
void read_modulation_vectors(int32_t ph) {
  PHASE_SETTINGS_Type& p = P();
  const int32_t nvk = p.Nvk(ph);
  KVECT_INFO_TYPE& kinfo = Superspace_Phase_Store.Kinfo.at(static_cast<size_t>(ph - 1));
  p.PHASE_KVECT(ph) = &kinfo;
  size_t end = 0;
  const int32_t nqc_line = command_line_with(ph, "n_qc", end);
  int32_t nqc = 0;
  const std::string count =
      nqc_line == 0 ? std::string() : p.CMD_LINES(nqc_line, ph).substr(std::min(end + 1, p.CMD_LINES(nqc_line, ph).size()));
  // Without the count the moment waves of the phase cannot be told apart (a
  // keyword without its number would read as 0).
  if (nqc_line == 0 || rt::trim(count).empty() || rt::read_list_ios(count, nqc) != 0 || nqc < 0) {
    Fail({" The superspace phase" + Phase_Tag2(ph) + " needs the number of Q coefficients in its command lines (N_QC n)"});
    return;
  }
  // The count is checked against the command lines before it sizes the
  // phase's record (N_QC 2147483647 would ask for gigabytes).
  const int32_t q_line = nqc > 0 ? command_line_with(ph, "q_coeff", end) : 0;
  if (nqc > 0 && (q_line == 0 || static_cast<int64_t>(q_line) + nqc > std::min(p.N_CMD_LINES(ph), 20))) {
    Fail({" The superspace phase" + Phase_Tag2(ph) + " needs " + std::to_string(nqc) +
          " command lines of Q coefficients after Q_COEFF"});
    return;
  }
  zorl::Init_Kvect_Info(nvk, nqc, kinfo);
  if (nqc > 0) {
    std::vector<int32_t> column(static_cast<size_t>(nvk), 0);
    for (int32_t i = 1; i <= nqc; ++i) {
      if (rt::read_list_ios(p.CMD_LINES(q_line + i, ph), column) != 0) {
        Fail({" Error reading the Q coefficients of the superspace phase" + Phase_Tag2(ph) + ": " +
              rt::trim(p.CMD_LINES(q_line + i, ph))});
        return;
      }
      for (int32_t n = 1; n <= nvk; ++n) kinfo.Q_Coeff(n, i) = column[static_cast<size_t>(n - 1)];
    }
  }
  for (int32_t n = 1; n <= nvk; ++n) {
    int32_t skip_i = 0;
    float skip_f = 0.0f;
    // The vector alone, or with its harmonics and limit as the writer writes
    // them: a line of four lost a value in the middle.
    if (!Read_Items_Counts({3, 5}, "fffif", p.PVK(1, n, ph), p.PVK(2, n, ph), p.PVK(3, n, ph), kinfo.Nharm(n),
                           kinfo.Sintl_Max(n)) ||
        !vector_in_range(ph, n) || !In_Range_Of_Line("nharm", kinfo.Nharm(n), Last_Item_Line, vector_tag(n)) ||
        !In_Range_Of_Line("sintl_lim", kinfo.Sintl_Max(n), Last_Item_Line, vector_tag(n)))
      return;
    // The three codes alone or with the two of the values line: a codes line
    // short of one would leave a component refined or fixed against the
    // user's line.
    if (!Read_Items_Counts({3, 5}, "fffif", p.PVK_CODE(1, n, ph), p.PVK_CODE(2, n, ph), p.PVK_CODE(3, n, ph), skip_i, skip_f))
      return;
  }
  for (int32_t n = 1; n <= nvk; ++n)
    for (int32_t c = 1; c <= 3; ++c) kinfo.Kv(c, n) = p.PVK(c, n, ph);
  p.SSG_NK(ph) = nvk;
  p.N_Harmonics(ph) = nqc;  // one moment wave per Q-coefficient column
  for (int32_t n = 1; n <= std::min(nvk, 3); ++n) {
    p.SSG_NHARM(n, ph) = kinfo.Nharm(n);
    p.SSG_SINTL_LIM(n, ph) = kinfo.Sintl_Max(n);
  }
}

// After the last pattern: propagation vectors, chiral fractions, Irf of magnetic phases.
void read_propagation_vectors(int32_t ph) {
  PHASE_SETTINGS_Type& p = P();
  const int32_t nvk = p.Nvk(ph);
  if (nvk > 24) {
    Fail({" Too many propagation vectors (at most 24) in phase" + Phase_Tag2(ph)});
    return;
  }
  if (p.SUPERSPACE_PHASE(ph)) {
    read_modulation_vectors(ph);
    return;
  }
  for (int32_t n = 1; n <= nvk; ++n) {
    // All three components: one left out would be read with the others
    // moved left and a 0 in the last.
    if (!Read_Items("fff", p.PVK(1, n, ph), p.PVK(2, n, ph), p.PVK(3, n, ph)) || !vector_in_range(ph, n)) return;
    if (!Read_Items("fff", p.PVK_CODE(1, n, ph), p.PVK_CODE(2, n, ph), p.PVK_CODE(3, n, ph))) return;
  }
  if (nvk < 1) return;
  const int32_t jbt = p.Jbt(ph);
  if (jbt != 1 && jbt != -1) return;
  p.Chiral_Fraction_On(ph) = false;
  const bool chiral = Some_K_Not_Equivalent_To_Minus_K(ph);
  if (chiral && nvk == 1 && p.K_Augmented(ph) != "Y") {
    zorl::Line_Reader_State.status = -2;
    zorl::Line_Reader_State.message_count = 1;
    zorl::Line_Reader_State.message_lines(1) =
        rt::fit("  K is not equivalent to -K and you have provided only a single vector: put Nvk=-1!", 132);
    return;
  }
  if (chiral) {
    std::string line;
    if (rt::read_line(Control_Unit, line) == 0) {
      if (line.find("Chiral") != std::string::npos) {
        zorl::Advance_Line_Count(1);
        p.Chiral_Fraction_On(ph) = true;
        for (int32_t k = 1; k <= RUN_ARRAYS.NPATT; ++k)
          if (!Read_Items_Short("ff", PHASE_PATTERN_PARAMETERS.PHASE_PAR(ph, 39, k),
                          PHASE_PATTERN_PARAMETERS.PHASE_CODE(ph, 39, k)) ||
              !In_Range("Chiral fraction", PHASE_PATTERN_PARAMETERS.PHASE_PAR(ph, 39, k)))
            return;
      } else {
        rt::backspace(Control_Unit);
      }
    }
  }
  for (int32_t k = 1; k <= RUN_ARRAYS.NPATT; ++k)
    if (PHASE_PATTERN_PARAMETERS.Irf(ph, k) == 0) PHASE_PATTERN_PARAMETERS.Irf(ph, k) = -1;
}

}  // namespace

bool Some_K_Not_Equivalent_To_Minus_K(int32_t ph) {
  const PHASE_SETTINGS_Type& p = PHASE_SETTINGS;
  const std::string letter = rt::trim(p.PHASE_SPG(ph).Lattice_Letter);
  for (int32_t n = 1; n <= std::min(p.Nvk(ph), 24); ++n)
    if (!zorl::Is_K_Equiv_Minus_K(zorl::RealVec3{p.PVK(1, n, ph), p.PVK(2, n, ph), p.PVK(3, n, ph)}, letter)) return true;
  return false;
}

int32_t Special_Reflection_Table_Type::rows(int32_t wanted) {
  if (Index.empty()) {
    Rows = std::max(200, wanted);
    Phases = std::max(1, RUN_ARRAYS.Nph);
    Patterns = std::max(1, RUN_ARRAYS.NPATT);
    Index.assign(static_cast<size_t>(Columns) * Rows * Phases * Patterns, 0);
  }
  return Rows;
}

size_t Special_Reflection_Table_Type::at(int32_t column, int32_t row, int32_t phase, int32_t pattern) const {
  return static_cast<size_t>(column - 1) +
         static_cast<size_t>(Columns) * (static_cast<size_t>(row - 1) +
              static_cast<size_t>(Rows) * (static_cast<size_t>(phase - 1) + static_cast<size_t>(Phases) * (pattern - 1)));
}

bool Phase_Has_Peak_Shift_Lines(int32_t phase) { return PHASE_SETTINGS.Sol(phase) == 1; }

int32_t Crystal_Block_Scale_Factors(int32_t phase, int32_t pattern) {
  const int32_t irf = PHASE_PATTERN_PARAMETERS.Irf(phase, pattern);
  return std::max(PHASE_SETTINGS.Num_ScaleFact(phase, pattern),
                  irf == 4 || irf == -4 ? PHASE_SETTINGS.N_Domains(phase) : 0);
}

void READ_PHASE_PROFILE(int32_t ph) {
  for (int32_t pat = 1; pat <= std::min(RUN_ARRAYS.NPATT, Max_Patterns); ++pat) {
    if (PHASE_PATTERN_PARAMETERS.Phase_Contribution(ph, pat) == 0) continue;
    Block b;
    b.ph = ph;
    b.pat = pat;
    b.crystal = Integrated_For_Phase(ph, pat);
    if (!read_scale_and_widths(b)) return;
    if (!read_cell(b) || !read_orientation_and_shape(b)) return;
    if (Phase_Has_Peak_Shift_Lines(ph) && !read_shift_lines(b)) return;
    if (!read_size_strain(b)) return;
    if (P().Furth(ph) != 0 && (P().Jbt(ph) == 4 || P().Jbt(ph) == -4) && !read_further_parameters(b)) return;
    if (!close_block(b)) return;
    // The item masks of the special reflections depend on the number of modulation vectors.
    if (P().SUPERSPACE_PHASE(ph)) Superspace_Phase_Store.Kinfo.at(static_cast<size_t>(ph - 1)).N_Kv = P().Nvk(ph);
    if (!read_special_reflections(b)) return;
  }
  read_propagation_vectors(ph);
}

}  // namespace brovenix
