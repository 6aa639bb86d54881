// The five name builders: pattern, atom, phase-in-pattern, propagation-vector
// and magnetic-domain slots. Each turns a slot and the settings of its
// pattern, phase or atom into the engine's printable name.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/input/parameter_names.h"
#include "engine/input/parameter_names_support.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace brovenix {

namespace names {

// Turns slot numbers into printable names by choosing a stem from the settings of the pattern,
// phase or atom and adding suffixes such as _ph1 or _pat2. Each public builder takes the length
// from the incoming string before overwriting it, picks the stem, and hands the full text to
// Store_Name, which fits it to that length. Indices are checked before the settings arrays are
// read, and an index out of range reads as setting 0. The counting helpers in names also bound the
// loops of PARAM_NAME and ALL_PARAM_NAMES, so changing them changes which slots get named.
int32_t name_length(const std::string& name) {
  return name.empty() ? Param_Name_Length : static_cast<int32_t>(name.size());
}

// Writes text into name at exactly length characters, padded with blanks or cut. With
// mark_overflow false a long text is simply cut.
void Store_Name(std::string& name, int32_t length, std::string_view text, bool mark_overflow) {
  std::string out = rt::fit(text, length);
  // Trailing blanks do not count towards the length, so a text that is merely padded past the
  // limit is not taken as too long.
  if (mark_overflow && static_cast<int32_t>(rt::len_trim(text)) > length)
    out = rt::fit(rt::trim(out) + " ..?", length);
  name = out;
}

// The settings arrays are indexed from 1, so these two tests must pass before a pattern or phase
// number is used as an index.
bool pattern_ok(int32_t p) { return p >= 1 && p <= Max_Patterns; }
bool phase_ok(int32_t p) { return p >= 1 && p <= Max_Phases; }
int32_t problem_patterns() { return std::clamp(RUN_ARRAYS.NPATT, 0, Max_Patterns); }
int32_t problem_phases() { return std::clamp(RUN_ARRAYS.Nph, 0, Max_Phases); }
// Gives the offset of a phase's first atom in the global atom list. Negative counts add nothing
// and the running sum stops at Max_Atoms: counts of 3, -1 and 4 put phase 3 after 3 atoms.
int32_t atoms_before(int32_t p) {
  int32_t n = 0;
  for (int32_t q = 1; q < p; ++q) n = std::min(Max_Atoms, n + std::max(0, PHASE_SETTINGS.Nat(q)));
  return n;
}
// The upper limit is the room left after the earlier phases, so offset plus count never passes
// Max_Atoms. It cannot go below zero because atoms_before is capped, which std::clamp needs for
// valid bounds.
int32_t atoms_of(int32_t p) { return std::clamp(PHASE_SETTINGS.Nat(p), 0, Max_Atoms - atoms_before(p)); }

}  // namespace names

namespace {

using names::pattern_ok;
using names::phase_ok;

std::string dec(int64_t n) { return std::to_string(n); }

}  // namespace

void INDEX_PAIR_FORMAT(int32_t i, int32_t pattern, std::string& format) {
  // The widths match the digits so that no blanks appear inside the name: i = 15 with pattern 2
  // gives (a,i2,a,i1), padded with one blank to 12 characters.
  const char first = i >= 100 ? '3' : i >= 10 ? '2' : '1';
  const char second = pattern >= 10 ? '2' : '1';
  format = rt::fit(std::string("(a,i") + first + ",a,i" + second + ")", 12);
}

void PATTERN_PARAM_NAME(int32_t slot, int32_t pattern, std::string& name) {
  const int32_t length = names::name_length(name);
  name.assign(static_cast<size_t>(length), ' ');
  // A pattern out of range reads as Uni 0 and so takes the names of that case.
  const int32_t uni = pattern_ok(pattern) ? PATTERN_SETTINGS.Uni(pattern) : 0;
  const int32_t npr = pattern_ok(pattern) ? PATTERN_SETTINGS.Npr(pattern) : 0;
  const std::string pat = "_pat" + dec(pattern);
  // These patterns use their own three families of numbered names, and a slot of zero or less
  // leaves the name blank. In the other patterns such a slot becomes GLB_unknown.
  if (uni == 10) {
    if (slot <= 0) return;
    std::string_view base = "Laue_flux_";
    int32_t i = slot - 40;
    // Slots 1 to 11 keep their own number, slots 12 to 39 count from 0, and slots from 40 on also
    // count from 0. Slot 15 of pattern 2 becomes Laue_Abs_3_pat2, and slot 40 becomes
    // Laue_flux_0_pat2.
    if (slot <= 11) {
      base = "Laue_DEff_";
      i = slot;
    } else if (slot <= 39) {
      base = "Laue_Abs_";
      i = slot - 12;
    }
    std::string format;
    INDEX_PAIR_FORMAT(i, pattern, format);
    names::Store_Name(name, length, rt::write_string(rt::trim(format), base, i, "_pat", pattern), true);
    return;
  }
  std::string text;
  switch (slot) {
    case 1: text = "Zero"; break;
    case 2: text = uni == 0 ? "SyCos" : "Dtt1"; break;
    case 3: text = uni == 0 ? "SySin" : "Dtt2"; break;
    // PARAM_NAME later replaces a leading Ztherm by Dtt_1overD when Npr is not 10. It looks for
    // that exact six-letter stem, so a new spelling here has to be carried over there.
    case 4: text = (npr == 7 || npr == 9) ? "Dtt_1overD" : "Ztherm"; break;
    case 5: text = "Dtt1t"; break;
    case 6: text = "Dtt2t"; break;
    case 7: text = "Xcross"; break;
    case 8: text = "Wcross"; break;
    case 9: text = uni == 0 ? "Lambda" : "TOF_2Theta"; break;
    case 10: text = "P0_mabs"; break;
    case 11: text = "Cp_mabs"; break;
    case 12: text = "Tau_mabs"; break;
    case 13: text = "Lambda_rat"; break;
    // Background numbering starts at 0, so slot 14 is Bck_0 and slot 20 is Bck_6.
    default: text = slot >= 14 ? "Bck_" + dec(slot - 14) : "GLB_unknown"; break;
  }
  names::Store_Name(name, length, text + pat, true);
}

namespace {

// Table 2 of the atom names: slots 6 to 15 by the phase's kind; slots 6 to 11
// compare Jbt with its sign, slots 12 to 15 by its absolute value.
std::string_view atom_kind_prefix(int32_t slot, int32_t jbt, float slot12_value) {
  // The enumerators are the column numbers of the table below, so their order and the order of the
  // table's columns must change together.
  enum Column { One, MinusOne, Five, MinusSix, Seven, MinusSeven, Four, Other };
  auto column_of = [](int32_t j) {
    switch (j) {
      case 1: case 10: return One;
      case -1: case -10: return MinusOne;
      case 5: return Five;
      case -6: return MinusSix;
      case 7: return Seven;
      case -7: return MinusSeven;
      case 4: case -4: return Four;
      default: return Other;
    }
  };
  // Rows are slots 6 to 11 and columns follow Column. Slot 9 with Jbt 5 reads row 3, column 2, and
  // gives PhCon_.
  static constexpr std::string_view table[6][8] = {
      {"Rx_", "Rmom_", "Rmom_", "Rx_", "Mx_", "Mom_", "Rmom_", "Rmom_"},
      {"Ry_", "RPhi_", "RPhi_", "Ry_", "My_", "Mphi_", "ThRGB_", "ThRGB_"},
      {"Rz_", "RThet_", "Mphas_", "Rz_", "Mz_", "MTheta_", "PhRGB_", "PhRGB_"},
      {"Ix_", "Imon_", "PhCon_", "Dm_In_", "Dm_In_", "Dm_In_", "Dm_In_", "Dm_In_"},
      {"Iy_", "IPhi_", "ThCon_", "TheIn_", "TheIn_", "TheIn_", "TheIn_", "TheIn_"},
      {"Iz_", "IThet_", "PhiIn_", "PhiIn_", "PhiIn_", "PhiIn_", "PhiIn_", "PhiIn_"}};
  static constexpr std::string_view spherical[3] = {"Rmom_", "RPhi_", "RThet_"};
  if (slot <= 11) {
    // Only slots 6 to 8 switch; slots 9 to 11 stay in the Jbt -6 column. Slot 7 is RPhi_ when slot
    // 12 holds 2 and Ry_ when it holds 1.
    const Column c = column_of(jbt);
    // Jbt -6 describes a moment in spherical coordinates when slot 12 holds more than 1.
    if (c == MinusSix && slot <= 8 && slot12_value > 1.0f) return spherical[slot - 6];
    return table[slot - 6][c];
  }
  // Widening before taking the absolute value keeps the most negative 32-bit Jbt from overflowing.
  const int64_t a = std::abs(static_cast<int64_t>(jbt));
  const bool four = a == 4;
  switch (slot) {
    case 12: return (a == 1 || a == 10) ? "Mphas_" : "X_RGB_";
    case 13: return four ? "Y_RGB_" : "bet11_";
    case 14: return four ? "Z_RGB_" : "bet22_";
    // The caller sends only slots 6 to 15 here, so this case is slot 15.
    default: return four ? "ChRGB_" : "bet33_";
  }
}

// Modulation-wave prefix of an atom of a superspace phase (Jbt 7 or -7), or
// "" for a slot without a name. The moment harmonics lie from slot 21 on, six
// slots each; an atom with displacement harmonics (negative Max_Qcoeff, held
// in Mag) has them from slot 41 on, where the reader stores them, so its
// moment names end at slot 40.
std::string modulation_prefix(int32_t slot, int32_t jbt, int32_t max_qcoeff) {
  static constexpr std::string_view moment7[6] = {"Mcos_x", "Mcos_y", "Mcos_z", "Msin_x", "Msin_y", "Msin_z"};
  static constexpr std::string_view displ7[6] = {"Ucos_x", "Ucos_y", "Ucos_z", "Usin_x", "Usin_y", "Usin_z"};
  static constexpr std::string_view moment_m7[6] = {"MomCos", "MPhiCos", "MThetaCos",
                                                    "MomSin", "MPhiSin", "MThetaSin"};
  static constexpr std::string_view displ_m7[6] = {"UmodCos", "UPhiCos", "UThetaCos",
                                                   "UmodSin", "UPhiSin", "UThetaSin"};
  // The sign of max_qcoeff decides who owns slots 41 to 44: the first displacement wave when it is
  // negative, otherwise the last four moment components of wave 4.
  const bool displacements = max_qcoeff < 0;
  int32_t k;
  const std::string_view* stems;
  if (displacements && slot >= 41 && slot <= 64) {
    k = slot - 41;
    stems = jbt == 7 ? displ7 : displ_m7;
  } else if (slot >= 21 && slot <= (displacements ? 40 : 44)) {
    k = slot - 21;
    stems = jbt == 7 ? moment7 : moment_m7;
  } else {
    return "";
  }
  // The remainder picks the component and the quotient the wave. Slot 27 with Jbt 7 has k = 6,
  // hence component 0 of wave 2, Mcos_x[2]_.
  return std::string(stems[k % 6]) + "[" + dec(k / 6 + 1) + "]_";
}

}  // namespace

void ATOM_PARAM_NAME(int32_t atom, int32_t slot, int32_t phase, std::string& name) {
  const int32_t length = names::name_length(name);
  name.assign(static_cast<size_t>(length), ' ');
  // The name is already blank at this point, so a slot below 1 returns as a blank name.
  if (slot < 1) return;
  const bool atom_ok = atom >= 1 && atom <= Max_Atoms;
  const int32_t jbt = phase_ok(phase) ? PHASE_SETTINGS.Jbt(phase) : 0;
  const int32_t isy = phase_ok(phase) ? PHASE_SETTINGS.Isy(phase) : 0;
  const int32_t hel = phase_ok(phase) ? PHASE_SETTINGS.Hel(phase) : 0;
  std::string prefix;
  static constexpr std::string_view table1[] = {"X_", "Y_", "Z_", "Biso_", "Occ_"};
  static constexpr std::string_view betas[] = {"bet12_", "bet13_", "bet23_"};
  // The order of these tests matters: slots 16 to 18 are taken out before the test for 15 or less,
  // which leaves exactly slots 6 to 15 for the phase-dependent stems.
  if (slot <= 5) {
    prefix = table1[slot - 1];
  } else if (slot >= 16 && slot <= 18) {
    prefix = betas[slot - 16];
  } else if (slot <= 15) {
    // The empty entry stands at slot 12, which the Isy test skips. It keeps the index slot - 6
    // right for the later ones, so slot 13 is C7_.
    static constexpr std::string_view coeffs[] = {"C1_", "C2_", "C3_", "C4_", "C5_", "C6_", "", "C7_", "C8_", "C9_"};
    static constexpr std::string_view helix[] = {"Mr_", "Mi_", "HChi_", "HPhi_", "HThet_"};
    // Isy -2 wins over Hel 2. Slot 12 under Isy -2, and slots 11 to 15 under Hel 2 alone, fall
    // through to the stems chosen by Jbt.
    if (isy == -2 && slot != 12) prefix = coeffs[slot - 6];
    else if (hel == 2 && slot <= 10) prefix = helix[slot - 6];
    else prefix = atom_kind_prefix(slot, jbt, atom_ok ? ATOM_ARRAYS.ATOM_PAR(atom, 12) : 0.0f);
  } else if (jbt == 7 || jbt == -7) {
    // An atom out of range passes 0, which is not negative, and so gets the moment names without
    // displacements.
    prefix = modulation_prefix(slot, jbt, atom_ok ? ATOM_ARRAYS.Mag(atom) : 0);
    // Slots 19 and 20, and slots past the last wave, have no stem; returning here leaves the name
    // blank instead of storing a bare label and phase.
    if (prefix.empty()) return;
  } else {
    // Numbering starts after the 18 fixed slots, so slot 19 is FF1_.
    prefix = "FF" + dec(slot - 18) + "_";
  }
  // Trimming the label lets the phase suffix follow it directly, as in X_Fe1_ph1. An atom out of
  // range gets an empty label.
  const std::string label = atom_ok ? rt::trim(ATOM_ARRAYS.ATOM_LABEL(atom)) : std::string();
  names::Store_Name(name, length, prefix + label + "_ph" + dec(phase), true);
}

namespace {

// Slots 1 to 63 of a phase in a pattern ("" where no rule names the slot).
std::string profile_base(int32_t slot, int32_t uni, int32_t irf, int32_t npr, bool domains) {
  auto numbered = [](std::string_view base, int32_t n) { return std::string(base) + dec(n); };
  // Only slots up to 40 have their own meaning for Irf 4; slots 41 to 63 go on to the general
  // names below.
  if (irf == 4 && slot <= 40) {
    // Scale factors (or one scale and the domain fractions), extinction,
    // x-Lambda/2 and the chiral fraction of integrated-intensity data.
    auto scale_or_domain = [&](int32_t scale_n, int32_t domain_n) {
      // The scale factors lie in separate blocks of slots but are numbered without a gap: slots 1
      // to 5 are 1 to 5, slot 12 is 6, slots 20 to 34 are 7 to 21 and slots 36 to 38 are 22 to 24.
      // With domains, slot 1 remains the one scale, so each domain number is one lower than the
      // scale number of the same slot.
      return domains ? numbered("Dom_x", domain_n) : numbered("Scale", scale_n);
    };
    if (slot == 1) return domains ? std::string("Scale") : std::string("Scale1");
    if (slot <= 5) return scale_or_domain(slot, slot - 1);
    if (slot <= 11) return std::string("Cell_") + static_cast<char>('A' + slot - 6);
    if (slot == 12) return scale_or_domain(6, 5);
    if (slot <= 19) return numbered("Ext", slot - 12);
    if (slot <= 34) return scale_or_domain(slot - 13, slot - 14);
    if (slot == 35) return uni == 1 ? "Beta0" : "x-Lamb1_2";
    if (slot <= 38) return scale_or_domain(slot - 14, slot - 15);
    if (slot == 39) return "Chir_frac";
    return "";
  }
  // A Uni that is neither 0 nor 1 makes both flags false. Slots that test both then return an
  // empty stem and stay unnamed, while slots that test only tof take the second name.
  const bool tof = uni == 1, cw = uni == 0;
  const bool npr11 = npr == 11;
  switch (slot) {
    case 1: return "Scale";
    case 2: return "Bover";
    case 3: return tof ? "Sig-2" : cw ? (npr11 ? "U-left" : "U-Cagl") : "";
    case 4: return tof ? "Sig-1" : cw ? (npr11 ? "V-left" : "V-Cagl") : "";
    case 5: return tof ? "Sig-0" : cw ? (npr11 ? "W-left" : "W-Cagl") : "";
    case 12: return "Or1";
    case 13: return "Or2";
    case 14: return tof ? "Alpha0" : "Asym1";
    case 15: return tof ? "Sig-Q" : cw ? (npr11 ? "X-left" : "X-tan") : "";
    case 16: return tof ? "G-Str" : cw ? (npr11 ? "Y-left" : "Y-cos") : "";
    case 17:
      if (tof) return "ExtTOF";
      if (!cw) return "";
      // Slot 17 has a stem here for Npr 5, 6 and 12 only; any other Npr leaves it unnamed.
      return (npr == 5 || npr == 12) ? "EtaPV" : npr == 6 ? "MPears" : "";
    case 33: return "LorStr";
    case 34: return tof ? "Z1" : "G-Size";
    case 35: return tof ? "Beta0" : "Asym2";
    case 36: return tof ? "Alpha1" : "Asym3";
    case 37: return tof ? "Beta1" : "Asym4";
    case 38: return tof ? "AlphaQ" : "Shift1";
    case 39: return tof ? "BetaQ" : "Shift2";
    case 40: return tof ? "BetaQ" : "Shift3";
    case 41: return tof ? "TOF_Abs1" : (npr == 7 || npr == 12) ? "SL_asym" : "Shp1";
    case 42: return tof ? "TOF_Abs2" : (npr == 7 || npr == 12) ? "DL_asym" : "Shp2";
    case 43: return "U-Lam2";
    case 44: return "V-Lam2";
    case 45: return "W-Lam2";
    case 46: return tof ? "Gam-2" : "U-Rght";
    case 47: return tof ? "Gam-1" : "V-Rght";
    case 48: return tof ? "Gam-0" : "W-Rght";
    case 49: return tof ? "LStr" : "EtaRght0";
    case 50: return tof ? "LSiz" : "X-Rght";
    case 51: return tof ? "Z0" : "L-Size";
    case 60: return "Alph0t";
    case 61: return "Beta0t";
    case 62: return "Alph1t";
    case 63: return "Beta1t";
    default: break;
  }
  if (slot >= 6 && slot <= 11) return std::string("Cell_") + static_cast<char>('A' + slot - 6);
  if (slot >= 18 && slot <= 32) return numbered("Strain", slot - 17);
  // Nothing is checked here: the caller limits slot to 1 to 63 and the cases above take all the
  // others. Slot 52 gives Size2 and slot 59 gives Size9.
  return numbered("Size", slot - 50);  // slots 52 to 59
}

}  // namespace

void PHASE_PARAM_NAME(int32_t phase, int32_t slot, int32_t pattern, std::string& name) {
  const int32_t length = names::name_length(name);
  name.assign(static_cast<size_t>(length), ' ');
  // Arrays indexed by both phase and pattern are read only when both numbers are in range.
  const bool ok = phase_ok(phase) && pattern_ok(pattern);
  const std::string suffix = "_ph" + dec(phase) + "_pat" + dec(pattern);
  const PHASE_SETTINGS_Type& P = PHASE_SETTINGS;
  const PHASE_PATTERN_PARAMETERS_Type& H = PHASE_PATTERN_PARAMETERS;
  std::string base;
  // The own zero-shift names, the time-of-flight names of slots 38 to 40 and
  // the stored names are cut at the name's length without the marker.
  bool mark = true;
  if (slot < 1) {
    base = "PAR_unknown";
  } else if (slot <= 63) {
    const int32_t uni = pattern_ok(pattern) ? PATTERN_SETTINGS.Uni(pattern) : 0;
    // With a bad phase or pattern, Irf and Npr are passed as 0, so the general names apply and not
    // those of Irf 4.
    base = profile_base(slot, uni, ok ? H.Irf(phase, pattern) : 0, ok ? H.Npr(phase, pattern) : 0,
                        phase_ok(phase) && P.N_Domains(phase) != 0);
    mark = !(slot >= 38 && slot <= 40 && pattern_ok(pattern) && PATTERN_SETTINGS.Uni(pattern) == 1);
  } else if (slot <= 84) {
    const int64_t mods = phase_ok(phase) ? std::abs(static_cast<int64_t>(P.ModS(phase))) : 0;
    // Below 100 the 21 slots form one series, Shf1 to Shf21. From 100 on they split into D2_Shf1
    // to D2_Shf6 for slots 64 to 69 and D4_Shf1 to D4_Shf15 for slots 70 to 84.
    if (mods < 100) base = "Shf" + dec(slot - 63);
    else if (slot <= 69) base = "D2_Shf" + dec(slot - 63);
    else base = "D4_Shf" + dec(slot - 69);
  } else if (slot <= 94) {
    const int32_t d = slot - 84;
    // The slots alternate in pairs: 85 is PO_MDol_1, 86 is PO_Frac_1, and 94 ends the series with
    // PO_Frac_5.
    base = d % 2 == 1 ? "PO_MDol_" + dec((d + 1) / 2) : "PO_Frac_" + dec(d / 2);
  } else if (slot <= 97) {
    static constexpr std::string_view own[] = {"phZero", "phSyCos", "phSySin"};
    base = own[slot - 95];
    mark = false;
  } else if (phase_ok(phase)) {
    const int32_t last = P.Last_Named_Slot(phase);
    const int64_t d = static_cast<int64_t>(slot) - last;
    // Stored names cover the slots up to Last_Named_Slot, and the generated ones start just after
    // it. A slot that meets neither condition keeps an empty base.
    if (P.Furth(phase) >= 1 && slot <= last && slot <= Max_Phase_Slots) {
      base = rt::trim(P.PAR_NAMES(slot, phase));
      mark = false;
    } else if (pattern_ok(pattern) && H.Nsp_Ref(phase, pattern) >= 1 && d >= 1) {
      static constexpr std::string_view refs[] = {"DYG2_ref", "DHG2_ref", "DHLo_ref", "Shft_ref", "DUS1_ref"};
      // The remainder is taken from d itself, so each group of five starts at DHG2_ref and ends
      // with DYG2_ref, the entry at index 0. With last = 100, slot 101 is DHG2_ref1, slot 105 is
      // DYG2_ref1 and slot 106 is DHG2_ref2.
      base = std::string(refs[d % 5]) + dec((d - 1) / 5 + 1);
    }
  }
  // An empty stem, including a stored name that is all blanks, leaves the whole name blank, since
  // the suffix alone would look like a name.
  if (base.empty()) return;
  names::Store_Name(name, length, base + suffix, mark);
}

namespace {

// prefix, m, "_ph", phase through the run-time format whose integer widths
// follow the numbers (1 or 2 digits).
void write_indexed_name(std::string_view prefix, int32_t m, int32_t phase, std::string& name) {
  const int32_t length = names::name_length(name);
  name.assign(static_cast<size_t>(length), ' ');
  // The two widths are chosen separately, so m = 12 in phase 3 uses (a,i2,a,i1) and leaves no
  // blank inside the name.
  const std::string format =
      std::string("(a,i") + (m > 9 ? '2' : '1') + ",a,i" + (phase > 9 ? '2' : '1') + ")";
  names::Store_Name(name, length, rt::write_string(format, prefix, m, "_ph", phase), true);
}

}  // namespace

void KVECT_PARAM_NAME(int32_t phase, int32_t k, int32_t component, std::string& name) {
  static constexpr std::string_view prefixes[] = {"Kx_", "Ky_", "Kz_"};
  // A component outside 1 to 3 still yields a numbered name, with PVK_unknown as its stem.
  // Component 2 of vector 1 in phase 3 is Ky_1_ph3.
  const std::string_view prefix = component >= 1 && component <= 3 ? prefixes[component - 1] : "PVK_unknown";
  write_indexed_name(prefix, k, phase, name);
}

void DOMAIN_PARAM_NAME(int32_t phase, int32_t kind, int32_t d, std::string& name) {
  // Domain 2 of phase 1 gives Pop_MagD_2_ph1 for kind 1 and Pop_Chir_MagD_2_ph1 for kind 2; any
  // other kind takes the unknown stem.
  const std::string_view prefix = kind == 1 ? "Pop_MagD_" : kind == 2 ? "Pop_Chir_MagD_" : "PMagD_unknown";
  write_indexed_name(prefix, d, phase, name);
}

}  // namespace brovenix
