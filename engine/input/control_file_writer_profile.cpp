// The profile block of a phase in a pattern as the control-file writer
// writes it: scale, shape, strain and size terms and the peak widths; the
// cell, preferred-orientation and asymmetry lines, the phase's own zero
// shifts, the multi-axial preferred orientation, the second-wavelength widths,
// the additional pair and the platelet-needle line.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/control_file_phase.h"
#include "engine/input/control_file_writer.h"
#include "engine/input/control_file_writer_support.h"
#include "engine/profiles/cw_pattern_profile.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

using namespace pcr_writer;

namespace {


// IRF_PARAMS slots of the resolution file's instrumental values.
constexpr int32_t Irf_Sig2 = 1, Irf_Sig1 = 2, Irf_Sig0 = 3, Irf_SigQ = 4, Irf_Gam2 = 5, Irf_Gam1 = 6, Irf_Gam0 = 7,
                  Irf_Alph0 = 8, Irf_Alph1 = 9, Irf_Beta0 = 11, Irf_Beta1 = 12, Irf_BetaQ = 13,
                  Irf_Alph0t = 14, Irf_Alph1t = 15, Irf_Beta0t = 16, Irf_Beta1t = 17;

// Binds one phase and one pattern so that the writers below can name a value by its slot number
// alone. Nothing is cached: each accessor reads the run arrays when it is called, so a change to
// them shows up in the next line written.
struct Slots {
  int32_t ph, pat;
  float v(int32_t s) const { return PP().PHASE_PAR(ph, s, pat); }
  float c(int32_t s) const { return PP().PHASE_CODE(ph, s, pat); }
  float irf(int32_t s) const { return S().IRF_PARAMS(s, pat); }
  int32_t npr() const { return PP().Npr(ph, pat); }
  int32_t uni() const { return S().Uni(pat); }
  // The result keeps the order of the list passed in, and that order becomes the column order of
  // the line; reordering a list therefore moves numbers under other headings.
  std::vector<float> values(std::initializer_list<int32_t> slots) const {
    std::vector<float> out;
    for (int32_t s : slots) out.push_back(v(s));
    return out;
  }
  std::vector<float> codes(std::initializer_list<int32_t> slots) const {
    std::vector<float> out;
    for (int32_t s : slots) out.push_back(c(s));
    return out;
  }
};

// One slot list feeds both lines, so each refinement code stands in the same column as its value.
// The two formats must have equal field widths and as many fields as there are slots.
void pair_lines(int32_t unit, const Slots& b, std::initializer_list<int32_t> slots, const char* value_format,
                const char* code_format) {
  pcr_writer::write(unit, value_format, b.values(slots));
  pcr_writer::write(unit, code_format, b.codes(slots));
}

}  // namespace

// Decides between the two block layouts, and is shared by the slot list and the cell writer so
// that both take the same branch. With Cry 0 the phase's Irf alone decides (4 or -4 gives true, 2
// gives false); with Cry 1 an Irf of 2 gives true as well.
bool Integrated_For_Phase(int32_t phase, int32_t pattern) {
  const int32_t irf = PP().Irf(phase, pattern);
  // Every block of a job whose Cry is not 0 is a single-crystal one (the
  // reader gives each such phase Irf 4 unless Cry is 4), also the block of a
  // profile-matching phase whose Irf became 2 since.
  return irf == 4 || irf == -4 || S().Cry != 0;
}

namespace {

// The ranged slots of a single-crystal block: its scale factors (Sc22 to
// Sc24 only where the block has 19 or more: else slots 36 to 38 hold items
// of the x-Lambda/2 line alone), the extinction line and the x-Lambda/2 line.
std::vector<Ranged_Slot> crystal_block_slots(int32_t phase, int32_t pattern) {
  // The number of scale factors decides what slots 36 to 38 stand for: with 18 they are left out
  // of the scale part, with 19 they come in as Sc22 to Sc24.
  const int32_t scales = Crystal_Block_Scale_Factors(phase, pattern);
  std::vector<Ranged_Slot> slots;
  for (const Ranged_Slot& r : Ranged_Crystal_Slots)
    if (scales >= 19 || r.slot < 36 || r.slot > 38) slots.push_back(r);
  // The x-Lambda/2 items lie in consecutive slots from Lambda_Half_Slot, in table order. They are
  // appended without looking for duplicates, so a slot may be listed under two items.
  for (size_t i = 0; i < std::size(X_Lambda_Half_Items); ++i)
    slots.push_back({X_Lambda_Half_Items[i], "x-Lambda/2", Lambda_Half_Slot + static_cast<int32_t>(i)});
  return slots;
}

// Builds the list in two stages: first the slots that this phase and pattern hold are collected,
// then one pass over the finished list renames them to suit the layout. Slots added later than
// that pass would keep the item name they came with. A single-crystal block returns at once and
// takes no part in the renaming.
std::vector<Ranged_Slot> layout_slots(int32_t phase, int32_t pattern) {
  if (Integrated_For_Phase(phase, pattern)) return crystal_block_slots(phase, pattern);
  std::vector<Ranged_Slot> slots(std::begin(Ranged_Profile_Slots), std::end(Ranged_Profile_Slots));
  // This test and the one for the peak-shift lines further down exclude each other for slots 38
  // and 39: they are alphQ and betaQ for a time-of-flight phase without shift lines, and Shift1
  // and Shift2 for a phase that has them.
  const bool tof = S().Uni(pattern) == 1;
  const int32_t npr = PP().Npr(phase, pattern);
  if (tof && !Phase_Has_Peak_Shift_Lines(phase))
    for (const Ranged_Slot& r : {Ranged_Slot{"alphQ", "Asymmetry", 38}, Ranged_Slot{"betaQ", "Asymmetry", 39}})
      slots.push_back(r);
  // The lines a block holds by its pattern and phase: the second half-width
  // line, the second wavelength's U V W, the phase zero shift and the
  // peak-shift lines.
  const auto add = [&](std::initializer_list<Ranged_Slot> more) { slots.insert(slots.end(), more); };
  // Time of flight takes precedence over Npr 11 in the choice of names. Both kinds use the same
  // run of slots from First_Second_Width_Slot, as the block writer does with slots 46 to 50.
  if (tof || npr == 11)
    for (size_t i = 0; i < std::size(Split_Width_Heads); ++i)
      slots.push_back({tof ? Lorentzian_Width_Heads[i] : Split_Width_Heads[i], "Second half-width",
                       First_Second_Width_Slot + static_cast<int32_t>(i)});
  if (S().UVW_LAMBDA2_ON(pattern)) add({{"U2", "U", 43}, {"V2", "V", 44}, {"W2", "W", 45}});
  if (P().Ph_Shift(phase, pattern) != 0) add({{"Zero_ph", "Zero_ph", 95}, {"SyCos_ph", "SyCos_ph", 96}, {"SySin_ph", "SySin_ph", 97}});
  if (Phase_Has_Peak_Shift_Lines(phase)) {
    add({{"Shift1", "Shift", 38}, {"Shift2", "Shift", 39}, {"Shift3", "Shift", 40}});
    const int32_t mods = P().ModS(phase);
    const bool laue = mods == -102 || (mods >= 101 && mods <= 114);
    // The last shift term follows from ModS: -2 gives 63 + 2 = 65 and -10 gives 73, one slot more
    // for each step down. The Laue models run to Last_Shift_Slot, and any other value gives 0,
    // which leaves the loop below without a term.
    const int32_t last = laue ? Last_Shift_Slot : mods <= -2 && mods >= -10 ? 63 - mods : 0;
    for (int32_t s = First_Shift_Slot; s <= last; ++s) slots.push_back({Shift_Term_Name(s, laue), "Shift", s});
  }
  // The names the writer heads the values with in this block's layout.
  const bool absorption = S().Job(pattern) < 0, lengths = npr == 7 || npr == 12;
  // A selective-size model keeps the Size-par of its conditions in slots 51 on.
  static constexpr std::string_view size_pars[] = {"Size-par1", "Size-par2", "Size-par3", "Size-par4", "Size-par5",
                                                   "Size-par6", "Size-par7", "Size-par8", "Size-par9"};
  // A selective-size model is coded as minus its number of conditions: -4 means four, so slots 51
  // to 54 become Size-par1 to Size-par4. The limit of -9 also keeps the index into size_pars
  // within its nine names, as slot 59 gives index 8.
  const int32_t size_model = P().Size_Model(phase), conditions = size_model <= -2 && size_model >= -9 ? -size_model : 0;
  // The tests run in order and a later one overwrites an earlier one, so slots 41 and 42 end with
  // the names set last, even where the time-of-flight table has a head for them. Just the item
  // name changes; the slot number and the group stay.
  for (Ranged_Slot& r : slots) {
    if (r.slot >= 51 && r.slot <= 50 + conditions) r.item = size_pars[r.slot - 51];
    if (const std::string_view head = tof ? Time_Of_Flight_Head(r.slot, npr) : ""; !head.empty()) r.item = head;
    // A negative Job is tested before Npr: with Npr 7 and a negative Job the pair is named ABSCOR1
    // and ABSCOR2, not S_L and D_L.
    if (r.slot == 41) r.item = absorption ? "ABSCOR1" : lengths ? "S_L" : "Shp1";
    if (r.slot == 42) r.item = absorption ? "ABSCOR2" : lengths ? "D_L" : "Shp2";
  }
  return slots;
}

}  // namespace

std::vector<Ranged_Slot> Ranged_Block_Slots(int32_t phase, int32_t pattern) {
  // The chiral fraction is added after layout_slots has returned, so the renaming pass cannot
  // touch it and it is listed for single-crystal blocks too. An entry for the same slot under
  // another name may already be in the list; callers must not take slot numbers as unique keys.
  std::vector<Ranged_Slot> slots = layout_slots(phase, pattern);
  // The chiral fraction, read after the phase's blocks, shares slot 39 of
  // every variant.
  if (P().Chiral_Fraction_On(phase)) slots.push_back({"Chiral fraction", "Chiral fraction", Chiral_Fraction_Slot});
  return slots;
}

// Writes the first part of a profile block in one of two layouts, chosen by the pattern's Uni. The
// layout for Uni other than 1 ends with its own return, and the rest of the function is for time
// of flight. Slot numbers are shared but their headings are not: slot 17 is Shape1 in one layout
// and Extinc in the other.
void Write_Pcr_Profile_Lines(int32_t unit, int32_t phase, int32_t pattern) {
  const Slots b{phase, pattern};
  PHASE_SETTINGS_Type& p = P();
  const int32_t str = p.Str(phase), strain_model = p.Strain_Model(phase), size_model = p.Size_Model(phase);
  // Strain terms of a model written elsewhere, and the Lorentzian size of a
  // size model that uses slot 51 for its own values, go out as 0.
  const bool strain_kept = str == 0 || str == 3 || (str == 1 && strain_model == 0);
  // The gap from -2 to -9 is the range in which layout_slots names slots 51 on as Size-par. Models
  // above 14 are left out as well: with 15, the LorSiz value and its code are both written as 0
  // while the model number 15 still ends the line.
  const bool size_kept = (size_model >= -1 && size_model <= 14) || size_model <= -10;
  // Value and code pass through the same test, so a strain term that goes out as 0 never keeps a
  // refinement code. With Str 1 and Strain_Model 2 all three terms and their codes become 0, but
  // the strain model itself is still written.
  auto strain = [&](int32_t s, bool code) { return strain_kept ? (code ? b.c(s) : b.v(s)) : 0.0f; };
  const float lorsiz = size_kept ? b.v(51) : 0.0f, lorsiz_code = size_kept ? b.c(51) : 0.0f;

  pcr_writer::write(unit, "(A,I3,A,I3)", "!-------> Profile Parameters for Pattern # ", pattern, "  ----> Phase # ", phase);
  if (b.uni() != 1) {
    line(unit, std::string("!  Scale          Shape1      Bov      Str1") + "      Str2      Str3   Strain-Model");
    pcr_writer::write(unit, "(G14.7,5(F10.5),I8)", b.v(1), b.v(17), b.v(2), strain(18, false), strain(19, false),
                      strain(20, false), strain_model);
    pcr_writer::write(unit, "(F14.5,5(F10.3))", b.c(1), b.c(17), b.c(2), strain(18, true), strain(19, true), strain(20, true));
    // The choice of heading does not alter the numbers: slots 3, 4, 5, 15 and 16 are written
    // either way. With Npr 11 they are the left-hand widths, and the right-hand ones follow in a
    // further pair of lines.
    if (b.npr() != 11)
      line(unit, std::string("!       U         V          W           X   ") + "       Y        GauSiz   LorSiz Size-Model");
    else
      line(unit, std::string("!       Ul        Vl         Wl          Xl  ") + "       Y        GauSiz    LorSiz Size-Model");
    pcr_writer::write(unit, "(7(F11.6),I5)", b.v(3), b.v(4), b.v(5), b.v(15), b.v(16), b.v(34), lorsiz, size_model);
    pcr_writer::write(unit, "(7(F11.3))", b.c(3), b.c(4), b.c(5), b.c(15), b.c(16), b.c(34), lorsiz_code);
    // Slots 46 to 50 go out here for Npr 11 alone, whereas the time-of-flight layout writes them
    // for every Npr, under the Gam headings.
    if (b.npr() == 11) {
      line(unit, "!       Ur        Vr         Wr        Etar0       Xr   ");
      pair_lines(unit, b, {46, 47, 48, 49, 50}, "(5(F11.6))", "(5(F11.2))");
    }
    return;
  }
  line(unit, std::string("!  Scale         Extinc      Bov     Str1") + "     Str2     Str3    Strain-Model");
  pcr_writer::write(unit, "(G14.7,5(F9.4),I8)", b.v(1), b.v(17), b.v(2), strain(18, false), strain(19, false),
                    strain(20, false), strain_model);
  pcr_writer::write(unit, "(F14.5,5(F9.2))", b.c(1), b.c(17), b.c(2), strain(18, true), strain(19, true), strain(20, true));
  // Npr 10 changes the headings, not the slots: 15, 16, 34 and 51 stand under Xt, Yt, Z1 and Z0
  // instead of Sig-Q, G-Strain, G-Size and Z0.
  if (b.npr() == 10)
    line(unit, std::string("!     Sig-2      Sig-1      Sig-0        Xt  ") + "       Yt         Z1      Z0      Size-Model");
  else
    line(unit, "!      Sig-2       Sig-1       Sig-0       Sig-Q     G-Strain     G-Size        Z0  Size-Model");
  const int32_t res = S().Res(pattern);
  const bool listed = S().IRF_SIG_GAM_LIST(pattern) != 0;
  const char* shifts_text = " <- Instr. par. + shifts. Only shifts are refined";
  // The slots hold shifts from the resolution file's values, so the sum is shown for information
  // on a line that starts with "!" like the headings. With an instrumental Sig-1 of 10 and a slot
  // value of 0.5 that line shows 10.5 and the value line below it 0.5. Writing the sum as the
  // value would add the instrumental part twice.
  if (res != 0) {
    // An interpolated list has no single coefficients to add to, so it is tested first and a
    // sentence replaces the sums. Otherwise Res 7 adds a fourth sum, for Sig-Q in slot 15.
    if (listed)
      line(unit, "!  Instrumental Sigma interpolated from list in IRF file (Only sample contribution is refined)");
    else if (res == 7)
      pcr_writer::write(unit, "(A,F10.3,3(F11.3),A)", "!", b.irf(Irf_Sig2) + b.v(3), b.irf(Irf_Sig1) + b.v(4),
                        b.irf(Irf_Sig0) + b.v(5), b.irf(Irf_SigQ) + b.v(15), shifts_text);
    else
      pcr_writer::write(unit, "(A,F10.3,2(F11.3),A)", "!", b.irf(Irf_Sig2) + b.v(3), b.irf(Irf_Sig1) + b.v(4),
                        b.irf(Irf_Sig0) + b.v(5), shifts_text);
  }
  pcr_writer::write(unit, "(7(F12.4),I4)", b.v(3), b.v(4), b.v(5), b.v(15), b.v(16), b.v(34), lorsiz, size_model);
  pcr_writer::write(unit, "(7(F12.2))", b.c(3), b.c(4), b.c(5), b.c(15), b.c(16), b.c(34), lorsiz_code);
  line(unit, "!      Gam-2       Gam-1       Gam-0        LStr        LSiz");
  // The same scheme as for the sigmas, but limited to slots 46 to 48: LStr and LSiz in slots 49
  // and 50 get no instrumental part.
  if (res != 0) {
    if (listed)
      line(unit, "!  Instrumental Gamma interpolated from list in IRF file (Only sample contribution is refined)");
    else
      pcr_writer::write(unit, "(A,F9.3,2(F10.3),A)", "!", b.irf(Irf_Gam2) + b.v(46), b.irf(Irf_Gam1) + b.v(47),
                        b.irf(Irf_Gam0) + b.v(48), shifts_text);
  }
  pair_lines(unit, b, {46, 47, 48, 49, 50}, "(5(F12.4))", "(5(F12.2))");
}

// Continues the block after the profile lines. For a phase that Integrated_For_Phase accepts, the
// cell, orientation, asymmetry and zero-shift lines are all skipped, since
// Write_Pcr_Integrated_Lines has its own cell lines; the second-wavelength widths and the
// additional pair are still considered.
void Write_Pcr_Cell_Lines(int32_t unit, int32_t phase, int32_t pattern) {
  const Slots b{phase, pattern};
  PHASE_SETTINGS_Type& p = P();
  PHASE_PATTERN_PARAMETERS_Type& q = PP();
  const bool integrated = Integrated_For_Phase(phase, pattern);
  if (!integrated) {
    line(unit, std::string("!     a          b         c        alpha") + "      beta       gamma      #Cell Info");
    // The cell values come from CELL_PAR, while their codes come from slots 6 to 11 of the phase
    // codes. Those slots are therefore taken in both layouts, which is why scale factors and
    // domain fractions jump over them.
    pcr_writer::write(unit, "(6(F11.6),3X,A)", q.CELL_PAR(phase, 1, pattern), q.CELL_PAR(phase, 2, pattern),
                      q.CELL_PAR(phase, 3, pattern), q.CELL_PAR(phase, 4, pattern), q.CELL_PAR(phase, 5, pattern),
                      q.CELL_PAR(phase, 6, pattern), rt::trim(p.CELL_INFO_TEXT(phase)));
    pcr_writer::write(unit, "(6(F11.5))", b.codes({6, 7, 8, 9, 10, 11}));
    if (b.uni() != 1) {
      // Npr 7 carries S_L and D_L of slots 41 and 42 on this same line, so the choice of the
      // additional pair at the end of the function gives it no shape pair outside time of flight.
      if (b.npr() != 7) {
        line(unit, "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4  ");
        pair_lines(unit, b, {12, 13, 14, 35, 36, 37}, "(6(F9.5))", "(6(F9.2))");
      } else {
        line(unit, "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L");
        pair_lines(unit, b, {12, 13, 14, 35, 36, 37, 41, 42}, "(8(F9.5))", "(8(F9.2))");
      }
    } else {
      if (b.npr() == 13)
        line(unit, "!      Pref1      Pref2        alph0       beta0       alph1       Kappa");
      else if (b.npr() == 7)
        line(unit, "!      Pref1      Pref2        <Not yet used parameters for TOF Voigt>");
      else
        line(unit, "!      Pref1      Pref2        alph0       beta0       alph1       beta1      alphQ     betaQ");
      const int32_t res = S().Res(pattern);
      const char* shifts_text = " <- Only shifts are refined";
      // Which instrumental term belongs to a slot depends on Npr: slots 36 and 37 are added to
      // alpha1 and beta1 in general, but to beta1 and betaQ for Npr 7. As with the widths, the
      // sums are informative and the plain shifts follow.
      if (res != 0) {
        if (S().IRF_ALPHA_BETA_LIST(pattern) != 0)
          line(unit, "!  Instrumental alpha & beta interpolated from list in IRF file (Only shifts can be refined)");
        else if (b.npr() != 7)
          // Slot 38 is Shift1 where the phase's shift model reads it: alphQ is
          // then the resolution file's alone, as the peak shape takes it.
          pcr_writer::write(unit, "(A,6(F12.6),A)", "!  Instr. par. + shifts:", b.irf(Irf_Alph0) + b.v(14),
                            b.irf(Irf_Beta0) + b.v(35), b.irf(Irf_Alph1) + b.v(36), b.irf(Irf_Beta1) + b.v(37),
                            Tof_Term(phase, 38, pattern), b.irf(Irf_BetaQ) + b.v(39), shifts_text);
        else
          pcr_writer::write(unit, "(A,4(F12.6),A)", "!  Instr. par. + shifts:", b.irf(Irf_Alph0) + b.v(14),
                            b.irf(Irf_Beta0) + b.v(35), b.irf(Irf_Beta1) + b.v(36), b.irf(Irf_BetaQ) + b.v(37), shifts_text);
      }
      // All eight slots are written for every Npr, also where the heading above names fewer
      // columns.
      pair_lines(unit, b, {12, 13, 14, 35, 36, 37, 38, 39}, "(8(F12.6))", "(8(F12.2))");
      // Npr 10 has a second set of alpha and beta terms in slots 60 to 63. Their sums depend on
      // Res alone, not on the alpha and beta list flag tested above.
      if (b.npr() == 10) {
        line(unit, "!     alph0t      beta0t      alph1t      beta1t");
        if (res != 0)
          pcr_writer::write(unit, "(A,4(F12.6),A)", "!  Instr. par. + shifts:", b.irf(Irf_Alph0t) + b.v(60),
                            b.irf(Irf_Beta0t) + b.v(61), b.irf(Irf_Alph1t) + b.v(62), b.irf(Irf_Beta1t) + b.v(63),
                            shifts_text);
        pair_lines(unit, b, {60, 61, 62, 63}, "(4(F12.6))", "(4(F12.2))");
      }
    }
    if (p.Ph_Shift(phase, pattern) != 0) {
      line(unit, "!      Zero_ph      SyCos_ph      SySin_ph ");
      pair_lines(unit, b, {95, 96, 97}, "(3(F14.6))", "(3(F14.6))");
    }
    const int32_t nor = S().Nor(pattern);
    if (nor >= 2) {
      const int32_t naxes = p.naxes(phase, pattern);
      if (nor == 2) {
        line(unit, "!  March-Dollase multi-axial model for preferred orientation (naxes)");
        pcr_writer::write(unit, "(I6)", naxes);
      } else if (nor == 3) {
        line(unit, "!  March-Dollase-Wright multi-axial model for preferred orientation (naxes, N_Int_steps)");
        pcr_writer::write(unit, "(2(I6))", naxes, p.N_Int_steps(phase, pattern));
      }
      line(unit, "!    Pref-hkl           MD-r   Code(MD-r)    Fraction  Code(Fract.)");
      // Each axis takes two slots, 83 + 2i for the March-Dollase value and 84 + 2i for the
      // fraction: axis 1 uses 85 and 86, axis 5 uses 93 and 94. The limit of five matters because
      // a sixth axis would run into slots 95 and 96, which hold the phase zero shifts.
      for (int32_t i = 1; i <= std::min(naxes, 5); ++i)
        pcr_writer::write(unit, "(3(F6.2),2(F12.4,F9.3))", q.PREF_ORIENT(phase, 1, i, pattern), q.PREF_ORIENT(phase, 2, i, pattern),
                          q.PREF_ORIENT(phase, 3, i, pattern), b.v(83 + 2 * i), b.c(83 + 2 * i), b.v(84 + 2 * i),
                          b.c(84 + 2 * i));
    }
  }
  if (S().UVW_LAMBDA2_ON(pattern)) {
    line(unit, "!Additional U,V,W parameters for Lambda2");
    pcr_writer::write(unit, "(3(F11.6),A)", b.v(43), b.v(44), b.v(45), "   <--  U2,V2,W2 for lambda(2) ");
    pcr_writer::write(unit, "(3(F11.6))", b.c(43), b.c(44), b.c(45));
  }
  // The additional pair of slots 41 and 42. A time-of-flight block always
  // carries it (the reader takes the line), so a time-of-flight phase without
  // another pair writes the shape pair.
  enum class Pair { None, Absorption, Shape, Asymmetry };
  // Npr and Job pick the pair first, and the time-of-flight fallback acts only if that leaves
  // none. Npr 9 with a positive Job gives Shape, Npr 12 gives Asymmetry, and Npr 7 with a positive
  // Job gives nothing, unless the pattern is time of flight, when it becomes Shape.
  const int32_t npr = b.npr();
  Pair pair = Pair::None;
  if (npr == 4 || npr == 7 || npr >= 8) {
    if (S().Job(pattern) < 0) pair = Pair::Absorption;
    else if (npr == 12) pair = Pair::Asymmetry;
    else if (npr != 7) pair = Pair::Shape;
  }
  if (pair == Pair::None && b.uni() == 1) pair = Pair::Shape;
  const char* shape_text = "            Shape: Shp1 CShp1 & Shp2 CShp2";
  switch (pair) {
    case Pair::Absorption: line(unit, "!Absorption correction parameters"); break;
    case Pair::Shape: line(unit, "!Additional shape parameters"); break;
    case Pair::Asymmetry: line(unit, "!Additional asymmetry parameters (S_L, D_L)"); break;
    case Pair::None: return;
  }
  // Unlike the other lines of the block, this one puts each code directly after its value, so
  // pair_lines does not fit here. The slots are 41 and 42 whatever the pair is called.
  pcr_writer::write(unit, "(2(F10.5,F8.2),A)", b.v(41), b.c(41), b.v(42), b.c(42),
                    pair == Pair::Absorption ? "            ABS: ABSCOR1  ABSCOR2" : shape_text);
}

// Takes no pattern because the size direction belongs to the phase. Size models other than 1 and
// -1 write nothing. SIZE_DIR is indexed by component first and phase second, the reverse of the
// cell and slot arrays.
void Write_Pcr_Platelet_Line(int32_t unit, int32_t phase) {
  PHASE_SETTINGS_Type& p = P();
  if (p.Size_Model(phase) != 1 && p.Size_Model(phase) != -1) return;
  pcr_writer::write(unit, "(3(F8.4),12X,A)", p.SIZE_DIR(1, phase), p.SIZE_DIR(2, phase), p.SIZE_DIR(3, phase),
                    " Platelet-Needle vector (Size)");
}

}  // namespace brovenix

namespace brovenix {

namespace {

// The slot of domain fraction k (1 to 23; the last fraction of a set is
// computed, never read from its slot).
int32_t fraction_slot(int32_t k) {
  // Slot 1 is the scale factor, so fractions 1 to 4 start at slot 2. Fraction 5 jumps to 12
  // because slots 6 to 11 carry the cell codes, and fraction 21 goes to 36 because slot 35 begins
  // the x-Lambda/2 line. The argument is not checked, so callers must keep to 1 to 23.
  if (k <= 4) return k + 1;
  if (k == 5) return 12;
  if (k <= 20) return k + 14;  // 6-11 in 20-25, 12-17 in 26-31, 18-20 in 32-34
  return k + 15;               // 21-23 in 36-38
}

// Each name fills twelve characters, the width of the F12.6 fields below it. The first group can
// use a one-digit number because it ends at domain 6 at the latest; later groups need two digits.
std::string domain_head(int32_t first, int32_t last) {
  std::string head = first == 1 ? "!    Scale   " : "!";
  for (int32_t k = first; k <= last; ++k)
    head += first == 1 ? rt::write_string("(A,I1)", "        Dom", k) : rt::write_string("(A,I2)", "       Dom", k);
  return rt::trim(head);
}

// Writes n fractions but only n - 1 codes for them, since the last one follows from the others.
// The upper limit of 24 is the 23 fractions with a slot plus the computed one; outside 1 to 24
// just the heading is written.
void domain_table(int32_t unit, const Slots& b, int32_t n) {
  line(unit, "!  Scale Factor + Domain Fractions ");
  if (n < 1 || n > 24) return;
  // One element more than n lets the index be the domain number itself; element 0 is unused.
  std::vector<float> fraction(static_cast<size_t>(n) + 1, 0.0f);
  float sum = 0.0f;
  // Stores and sums in one step. For three domains with 0.5 and 0.3 the third becomes 0.2; for a
  // single domain the loop does not run and its fraction is 1.
  for (int32_t k = 1; k < n; ++k) sum += fraction[static_cast<size_t>(k)] = b.v(fraction_slot(k));
  fraction[static_cast<size_t>(n)] = 1.0f - sum;
  auto fractions = [&](int32_t first, int32_t last) {
    return std::vector<float>(fraction.begin() + first, fraction.begin() + last + 1);
  };
  // Up to six domains fit on one line after the scale factor. Three domains take the codes of
  // slots 1, 2 and 3, the scale and two fractions. Six need their own list, because the sixth code
  // is in slot 12 and counting on to 6 would fetch a cell code.
  if (n <= 6) {
    line(unit, domain_head(1, n));
    pcr_writer::write(unit, "(1X,G12.4,6F12.6)", b.v(1), fractions(1, n));
    if (n == 6) pcr_writer::write(unit, "(1X,6F12.2)", b.codes({1, 2, 3, 4, 5, 12}));
    else {
      std::vector<float> codes;
      for (int32_t s = 1; s <= n; ++s) codes.push_back(b.c(s));
      pcr_writer::write(unit, "(1X,6F12.2)", codes);
    }
    return;
  }
  line(unit, domain_head(1, 5));
  pcr_writer::write(unit, "(1X,G12.4,5F12.6)", b.v(1), fractions(1, 5));
  pcr_writer::write(unit, "(1X,6F12.2)", b.codes({1, 2, 3, 4, 5, 12}));
  // Further groups of six domains: 6-11 (codes 20-25), 12-17 (26-31), 18-23
  // (32, 33, 34, 36, 37, 38); the last group of the set holds up to seven.
  struct Group {
    int32_t first;
    std::vector<int32_t> code_slots;
  };
  const Group groups[] = {{6, {20, 21, 22, 23, 24, 25}}, {12, {26, 27, 28, 29, 30, 31}}, {18, {32, 33, 34, 36, 37, 38}}};
  for (const Group& g : groups) {
    if (n < g.first) break;
    // The last group may take seven fractions, so that a computed fraction does not need a line of
    // its own. With n = 12 the first group writes 6 to 12 and the loop ends; with n = 13 it writes
    // 6 to 11, and the next group writes 12 and 13.
    const bool last_group = n <= g.first + 6;
    const int32_t last = last_group ? n : g.first + 5;
    line(unit, domain_head(g.first, last));
    pcr_writer::write(unit, last_group ? "(1X,7F12.6)" : "(1X,6F12.6)", fractions(g.first, last));
    std::vector<float> codes;
    // The computed fraction has no code, hence n - first: 13 domains give one code, slot 26, in
    // the group from 12. The group from 18 writes all six codes whatever n is.
    const size_t count = g.first == 18 ? 6 : static_cast<size_t>(std::min(6, n - g.first));
    for (size_t i = 0; i < count; ++i) codes.push_back(b.c(g.code_slots[i]));
    pcr_writer::write(unit, "(1X,6F12.2)", codes);
    if (last_group) break;
  }
}

}  // namespace

// Copies the cell of phase 1 from its first pattern that is not integrated into its first
// integrated one; further integrated patterns keep theirs. It changes the run arrays, so it has to
// run before the lines that print that cell.
void Copy_Integrated_Pattern_Cell() {
  PHASE_PATTERN_PARAMETERS_Type& q = PP();
  if (S().Cry == 4) return;
  int32_t v = 0, w = 0;
  for (int32_t k = 1; k <= RUN_ARRAYS.NPATT; ++k) {
    // Irf is tested directly instead of through Integrated_For_Phase, which answers true for every
    // pattern once Cry is not 0 and would leave no source pattern to copy from.
    const bool integrated = q.Irf(1, k) == 4 || q.Irf(1, k) == -4;
    if (integrated && v == 0) v = k;
    if (!integrated && w == 0) w = k;
  }
  if (v == 0 || w == 0) return;
  for (int32_t i = 1; i <= 6; ++i) q.CELL_PAR(1, i, v) = q.CELL_PAR(1, i, w);
}

// Writes a single-crystal block in fixed order: scale factors or domain fractions, extinction,
// cell, then the x-Lambda/2 line. Domains and scale factors exclude each other because they use
// the same slots.
void Write_Pcr_Integrated_Lines(int32_t unit, int32_t phase, int32_t pattern) {
  const Slots b{phase, pattern};
  PHASE_SETTINGS_Type& p = P();
  PHASE_PATTERN_PARAMETERS_Type& q = PP();
  pcr_writer::write(unit, "(A,I3)", "!-------> Scale, Extinction and  Cell Parameters for Pattern #", pattern);
  if (p.N_Domains(phase) != 0) {
    domain_table(unit, b, p.N_Domains(phase));
  } else {
    line(unit, "!  Scale Factors ");
    const int32_t nscale = p.Num_ScaleFact(phase, pattern);
    // A count of 0 still writes the first six scale factors, but leaves the count and its heading
    // off the line.
    if (nscale == 0) {
      line(unit, "!   Sc1        Sc2         Sc3         Sc4         Sc5         Sc6");
      pair_lines(unit, b, {1, 2, 3, 4, 5, 12}, "(6G12.4)", "(6F12.2)");
    } else {
      line(unit, "!   Sc1        Sc2         Sc3         Sc4         Sc5         Sc6   Num_ScaleFact");
      pcr_writer::write(unit, "(6G12.4,I6)", b.values({1, 2, 3, 4, 5, 12}), nscale);
      pcr_writer::write(unit, "(6F12.2)", b.codes({1, 2, 3, 4, 5, 12}));
      // The rows add up and each is written in full: a count of 14 gives three rows, so Sc15 to
      // Sc18 go out as well.
      if (nscale >= 7) {
        line(unit, "!   Sc7        Sc8         Sc9         Sc10        Sc11        Sc12  ");
        pair_lines(unit, b, {20, 21, 22, 23, 24, 25}, "(6G12.4)", "(6F12.2)");
      }
      if (nscale >= 13) {
        line(unit, "!   Sc13       Sc14        Sc15        Sc16        Sc17        Sc18  ");
        pair_lines(unit, b, {26, 27, 28, 29, 30, 31}, "(6G12.4)", "(6F12.2)");
      }
      // The row passes over slot 35, which opens the x-Lambda/2 line. Slots 36 to 38 appear both
      // here and on that line, so a value stored in one of them shows in both places. The limit of
      // 19 must agree with the one in crystal_block_slots.
      if (nscale >= 19) {
        line(unit, "!   Sc19       Sc20        Sc21        Sc22        Sc23        Sc24  ");
        pair_lines(unit, b, {32, 33, 34, 36, 37, 38}, "(6G12.4)", "(6F12.2)");
      }
    }
  }
  line(unit, "!  Extinction Parameters ");
  line(unit, std::string("! Ext1       Ext2       Ext3       Ext4") + "       Ext5       Ext6       Ext7   Ext-Model");
  // Slots 13 to 19 are the extinction terms in this block, while the profile layouts use the same
  // numbers for asymmetry, widths, shape and strain. A slot can be interpreted only together with
  // the kind of block.
  pcr_writer::write(unit, "(7G11.4,I4)", b.values({13, 14, 15, 16, 17, 18, 19}), p.Ext_Model(phase));
  pcr_writer::write(unit, "(7F11.2)", b.codes({13, 14, 15, 16, 17, 18, 19}));
  line(unit, std::string("!     a          b         c        alpha") + "      beta       gamma      #Cell Info");
  pcr_writer::write(unit, "(6F11.6,3X,A)", q.CELL_PAR(phase, 1, pattern), q.CELL_PAR(phase, 2, pattern),
                    q.CELL_PAR(phase, 3, pattern), q.CELL_PAR(phase, 4, pattern), q.CELL_PAR(phase, 5, pattern),
                    q.CELL_PAR(phase, 6, pattern), rt::trim(p.CELL_INFO_TEXT(phase)));
  pcr_writer::write(unit, "(6F11.5)", b.codes({6, 7, 8, 9, 10, 11}));
  line(unit, "! x-Lambda/2  +          Not yet used parameters");
  pair_lines(unit, b, {35, 36, 37, 38, 39}, "(5F12.5)", "(5F12.2)");
}

}  // namespace brovenix
