// The names module: the five name builders against the names the engine
// gives each slot, the refined-parameter names of NAMPAR, the catalogue and
// the parser (every catalogue name of two control files reads back to its slot).
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/input/brovenix_codes.h"
#include "engine/input/control_file_lines.h"
#include "engine/input/control_file_reader.h"
#include "engine/input/parameter_names.h"
#include "engine/input/tests/input_test_support.h"
#include "engine/run/engine_error_state.h"
#include "engine/run/job_names.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/run_mode.h"
#include "runtime/console.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix::testing {
namespace {

// Shared fixture for the name tests: SetUp gives NAMPAR 100 entries that read "old", so a test can
// tell a name the engine left alone ("old") from one it blanked (""). The builders read the global
// arrays directly, so each test sets the settings, labels and codes it needs before it calls them.
class Names_Test : public Codes_Test {
 protected:
  void SetUp() override {
    Codes_Test::SetUp();
    PARAM_NAME_CATALOGUE.reset();
    REFINED_PARAMETER_ARRAYS.NAMPAR.allocate(100);
    for (int m = 1; m <= 100; ++m) REFINED_PARAMETER_ARRAYS.NAMPAR(m) = rt::fit("old", Param_Name_Length);
  }
  // The catalogue and the refined-parameter arrays are released before the base class tears down
  // its own state, so an allocation or a name from one test cannot show up in the next.
  void TearDown() override {
    PARAM_NAME_CATALOGUE.reset();
    REFINED_PARAMETER_ARRAYS.reset();
    Codes_Test::TearDown();
  }
  static std::string nampar(int m) { return rt::trim(REFINED_PARAMETER_ARRAYS.NAMPAR(m)); }
  // Labels are fitted to 6 characters, so "ABCDEF" in the atom cases fills the field and shorter
  // labels are padded. The expected names hold no padding: "Fe1" gives Biso_Fe1_ph1, and a blank
  // label leaves two underscores together, as in X__ph3.
  static void label(int atom, const std::string& text) { ATOM_ARRAYS.ATOM_LABEL(atom) = rt::fit(text, 6); }
};

// A builder's output: 50 characters, blank after the name.
template <class F>
std::string built(F&& build) {
  // The buffer starts full of 'x', so a builder that does not blank the rest of the field fails:
  // "Scale_ph1_pat1" takes 14 of the 50 characters, and the other 36 must come back as blanks for
  // the trimmed text to match.
  std::string name(Param_Name_Length, 'x');
  build(name);
  EXPECT_EQ(name.size(), static_cast<size_t>(Param_Name_Length));
  return rt::trim(name);
}

// The slot meanings depend on Uni and, for slot 4 with Uni 1, on Npr. Background names start at
// slot 14, so slot 113 is Bck_99 (113 - 14). With Uni 10 the ranges change: slots 1 to 11 are
// DEff, 12 to 39 are Abs numbered from 0, and flux starts at 40, so slot 400 is flux 360. Slot 0
// is GLB_unknown with Uni 0 but blank with Uni 10.
TEST_F(Names_Test, PatternNames) {
  struct Case {
    int uni, npr, slot, pattern;
    const char* name;
  };
  const Case cases[] = {
      {0, 0, 1, 9, "Zero_pat9"},          {0, 0, 1, 10, "Zero_pat10"},        {0, 0, 2, 1, "SyCos_pat1"},
      {1, 0, 2, 1, "Dtt1_pat1"},          {2, 0, 2, 1, "Dtt1_pat1"},          {0, 0, 3, 1, "SySin_pat1"},
      {1, 0, 3, 1, "Dtt2_pat1"},          {0, 0, 9, 1, "Lambda_pat1"},        {1, 0, 9, 1, "TOF_2Theta_pat1"},
      {1, 9, 4, 1, "Dtt_1overD_pat1"},    {1, 7, 4, 1, "Dtt_1overD_pat1"},    {1, 10, 4, 1, "Ztherm_pat1"},
      {1, 13, 4, 1, "Ztherm_pat1"},       {1, 0, 5, 1, "Dtt1t_pat1"},         {1, 0, 6, 1, "Dtt2t_pat1"},
      {0, 0, 7, 1, "Xcross_pat1"},        {0, 0, 8, 1, "Wcross_pat1"},        {0, 0, 10, 1, "P0_mabs_pat1"},
      {0, 0, 11, 1, "Cp_mabs_pat1"},      {0, 0, 12, 1, "Tau_mabs_pat1"},     {0, 0, 13, 1, "Lambda_rat_pat1"},
      {0, 0, 14, 1, "Bck_0_pat1"},        {0, 0, 23, 1, "Bck_9_pat1"},        {0, 0, 24, 1, "Bck_10_pat1"},
      {0, 0, 113, 1, "Bck_99_pat1"},      {0, 0, 114, 1, "Bck_100_pat1"},     {0, 0, 14, 3, "Bck_0_pat3"},
      {0, 0, 400, 80, "Bck_386_pat80"},   {0, 0, 0, 2, "GLB_unknown_pat2"},   {10, 0, 0, 1, ""},
      {10, 0, 1, 1, "Laue_DEff_1_pat1"},  {10, 0, 11, 1, "Laue_DEff_11_pat1"}, {10, 0, 12, 1, "Laue_Abs_0_pat1"},
      {10, 0, 13, 1, "Laue_Abs_1_pat1"},  {10, 0, 39, 1, "Laue_Abs_27_pat1"}, {10, 0, 40, 1, "Laue_flux_0_pat1"},
      {10, 0, 140, 1, "Laue_flux_100_pat1"}, {10, 0, 41, 12, "Laue_flux_1_pat12"}, {10, 0, 39, 10, "Laue_Abs_27_pat10"},
      {10, 9, 4, 1, "Laue_DEff_4_pat1"},  {10, 0, 400, 80, "Laue_flux_360_pat80"},
  };
  for (const Case& c : cases) {
    // Uni and Npr are written for the pattern of the case itself, because the settings stay in
    // place from one case to the next and the builder looks them up by pattern number.
    PATTERN_SETTINGS.Uni(c.pattern) = c.uni;
    PATTERN_SETTINGS.Npr(c.pattern) = c.npr;
    EXPECT_EQ(built([&](std::string& n) { PATTERN_PARAM_NAME(c.slot, c.pattern, n); }), c.name)
        << "slot " << c.slot << " uni " << c.uni << " npr " << c.npr;
  }
}

// The format text has to match the digits of both numbers, or the printed name would hold blanks
// or asterisks. Index 100 with pattern 1 needs i3 and i1, and zero counts as one digit. The result
// is 12 characters long with a trailing blank, which the exact comparison checks too.
TEST(Index_Pair_Format, WidthsFollowTheDigitCounts) {
  struct Case {
    int i, p;
    const char* format;
  };
  for (const Case& c : {Case{1, 1, "(a,i1,a,i1) "}, Case{9, 10, "(a,i1,a,i2) "}, Case{10, 9, "(a,i2,a,i1) "},
                        Case{99, 80, "(a,i2,a,i2) "}, Case{100, 1, "(a,i3,a,i1) "}, Case{360, 12, "(a,i3,a,i2) "},
                        Case{0, 3, "(a,i1,a,i1) "}, Case{0, 11, "(a,i1,a,i2) "}}) {
    std::string f;
    INDEX_PAIR_FORMAT(c.i, c.p, f);
    EXPECT_EQ(f, c.format) << c.i << " " << c.p;
  }
}

// The name of an atom slot depends on the Jbt, Isy and Hel of its phase and on the atom's own Mag
// and parameter 12: with Jbt -6, slot 6 is Rx when that parameter is 1.0 and Rmom when it is 1.5.
// With Mag 0, slots from 19 on are form factors, numbered slot - 18. With Mag 4, harmonics take
// six slots each from 21: slot 33 gives (33 - 21) / 6 + 1 = 3, and slot 45, past the fourth
// harmonic, is blank.
TEST_F(Names_Test, AtomNames) {
  struct Case {
    int jbt, isy, hel;
    float slot12;
    int mag;
    const char* label;
    int phase, slot;
    const char* name;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, "Fe1", 1, 4, "Biso_Fe1_ph1"},
      {0, 0, 0, 0, 0, "Fe1", 9, 4, "Biso_Fe1_ph9"},
      {0, 0, 0, 0, 0, "Fe1", 10, 4, "Biso_Fe1_ph10"},
      {0, 0, 0, 0, 0, "ABCDEF", 16, 1, "X_ABCDEF_ph16"},
      {0, 0, 0, 0, 0, "", 3, 1, "X__ph3"},
      {0, 0, 0, 0, 0, "O1", 2, 1, "X_O1_ph2"},
      {0, 0, 0, 0, 0, "O1", 2, 5, "Occ_O1_ph2"},
      {0, 0, 0, 0, 0, "O1", 2, 16, "bet12_O1_ph2"},
      {0, 0, 0, 0, 0, "O1", 2, 18, "bet23_O1_ph2"},
      {7, -2, 0, 0, 0, "M", 1, 6, "C1_M_ph1"},
      {7, -2, 0, 0, 0, "M", 1, 12, "X_RGB_M_ph1"},
      {1, -2, 0, 0, 0, "M", 1, 12, "Mphas_M_ph1"},
      {1, -2, 0, 0, 0, "M", 1, 13, "C7_M_ph1"},
      {-1, 0, 2, 0, 0, "M", 1, 10, "HThet_M_ph1"},
      {-1, 0, 2, 0, 0, "M", 1, 11, "IThet_M_ph1"},
      {0, -2, 2, 0, 0, "M", 1, 6, "C1_M_ph1"},
      {1, 0, 0, 0, 0, "M", 1, 9, "Ix_M_ph1"},
      {10, 0, 0, 0, 0, "M", 1, 8, "Rz_M_ph1"},
      {-10, 0, 0, 0, 0, "M", 1, 9, "Imon_M_ph1"},
      {-6, 0, 0, 1.0f, 0, "M", 1, 6, "Rx_M_ph1"},
      {-6, 0, 0, 1.5f, 0, "M", 1, 6, "Rmom_M_ph1"},
      {-6, 0, 0, 1.5f, 0, "M", 1, 8, "RThet_M_ph1"},
      {-6, 0, 0, 1.5f, 0, "M", 1, 9, "Dm_In_M_ph1"},
      {-4, 0, 0, 0, 0, "M", 1, 7, "ThRGB_M_ph1"},
      {-4, 0, 0, 0, 0, "M", 1, 13, "Y_RGB_M_ph1"},
      {4, 0, 0, 0, 0, "M", 1, 15, "ChRGB_M_ph1"},
      {5, 0, 0, 0, 0, "M", 1, 6, "Rmom_M_ph1"},
      {5, 0, 0, 0, 0, "M", 1, 8, "Mphas_M_ph1"},
      {5, 0, 0, 0, 0, "M", 1, 10, "ThCon_M_ph1"},
      {5, 0, 0, 0, 0, "M", 1, 11, "PhiIn_M_ph1"},
      {5, 0, 0, 0, 0, "M", 1, 12, "X_RGB_M_ph1"},
      {-5, 0, 0, 0, 0, "M", 1, 8, "PhRGB_M_ph1"},
      {-7, 0, 0, 0, 0, "M", 1, 6, "Mom_M_ph1"},
      {-7, 0, 0, 0, 0, "M", 1, 8, "MTheta_M_ph1"},
      {0, 0, 0, 0, 0, "M", 1, 19, "FF1_M_ph1"},
      {0, 0, 0, 0, 0, "M", 1, 27, "FF9_M_ph1"},
      {0, 0, 0, 0, 0, "M", 1, 28, "FF10_M_ph1"},
      {0, 0, 0, 0, 0, "M", 1, 80, "FF62_M_ph1"},
      {7, 0, 0, 0, 2, "Mn1", 12, 19, ""},
      {7, 0, 0, 0, 2, "Mn1", 12, 20, ""},
      {7, 0, 0, 0, 4, "Mn1", 1, 21, "Mcos_x[1]_Mn1_ph1"},
      {7, 0, 0, 0, 4, "Mn1", 1, 44, "Msin_z[4]_Mn1_ph1"},
      {7, 0, 0, 0, 4, "Mn1", 1, 45, ""},
      {-7, 0, 0, 0, 4, "Mn1", 12, 33, "MomCos[3]_Mn1_ph12"},
      {-7, 0, 0, 0, 4, "Mn1", 1, 26, "MThetaSin[1]_Mn1_ph1"},
      // Displacement harmonics from slot 41, where the reader puts them.
      {7, 0, 0, 0, -2, "Mn1", 1, 41, "Ucos_x[1]_Mn1_ph1"},
      {7, 0, 0, 0, -4, "Mn1", 1, 64, "Usin_z[4]_Mn1_ph1"},
      {-7, 0, 0, 0, -2, "Mn1", 1, 46, "UThetaSin[1]_Mn1_ph1"},
      {-7, 0, 0, 0, -2, "Mn1", 1, 40, "MPhiCos[4]_Mn1_ph1"},
      {7, 0, 0, 0, -2, "Mn1", 1, 65, ""},
      {7, 0, 0, 0, -2, "Mn1", 1, 69, ""},
      {0, 0, 0, 0, 0, "M", 1, 0, ""},
  };
  for (const Case& c : cases) {
    // Atom 3 serves for each case whatever the phase, since the builder is handed the atom and the
    // phase separately. The five settings and the label are rewritten every time, so no case
    // inherits a value from the one before.
    PHASE_SETTINGS.Jbt(c.phase) = c.jbt;
    PHASE_SETTINGS.Isy(c.phase) = c.isy;
    PHASE_SETTINGS.Hel(c.phase) = c.hel;
    ATOM_ARRAYS.ATOM_PAR(3, 12) = c.slot12;
    ATOM_ARRAYS.Mag(3) = c.mag;
    label(3, c.label);
    EXPECT_EQ(built([&](std::string& n) { ATOM_PARAM_NAME(3, c.slot, c.phase, n); }), c.name)
        << "slot " << c.slot << " jbt " << c.jbt;
  }
}

// Slot meanings here follow Uni, Irf, Npr, N_Domains and ModS together. With Irf 4 and no domains
// the extra scales skip the slots that keep another use: slot 33 is Scale20, slot 35 stays
// x-Lamb1_2, and slot 36 is Scale22. With 3 domains those slots become Dom_x, numbered one lower
// since slot 1 remains Scale: slot 38 goes from Scale24 to Dom_x23.
TEST_F(Names_Test, PhaseNames) {
  struct Case {
    int uni, irf, npr, domains, mods, slot;
    const char* name;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 1, "Scale"},     {0, 0, 0, 0, 0, 2, "Bover"},     {0, 4, 0, 0, 0, 1, "Scale1"},
      {0, 4, 0, 0, 0, 2, "Scale2"},    {0, 4, 0, 0, 0, 12, "Scale6"},   {0, 4, 0, 0, 0, 22, "Scale9"},
      {0, 4, 0, 0, 0, 23, "Scale10"},  {0, 4, 0, 0, 0, 32, "Scale19"},  {0, 4, 0, 0, 0, 33, "Scale20"},
      {0, 4, 0, 0, 0, 36, "Scale22"},  {0, 4, 0, 0, 0, 38, "Scale24"},  {0, 4, 0, 3, 0, 1, "Scale"},
      {0, 4, 0, 3, 0, 2, "Dom_x1"},    {0, 4, 0, 3, 0, 12, "Dom_x5"},   {0, 4, 0, 3, 0, 20, "Dom_x6"},
      {0, 4, 0, 3, 0, 23, "Dom_x9"},   {0, 4, 0, 3, 0, 24, "Dom_x10"},  {0, 4, 0, 3, 0, 38, "Dom_x23"},
      {0, 4, 0, 0, 0, 6, "Cell_A"},    {0, 4, 0, 0, 0, 13, "Ext1"},     {0, 4, 0, 0, 0, 19, "Ext7"},
      {0, 4, 0, 0, 0, 39, "Chir_frac"}, {0, 4, 0, 0, 0, 40, ""},        {0, 4, 0, 0, 0, 35, "x-Lamb1_2"},
      {1, 4, 0, 0, 0, 35, "Beta0"},    {0, 4, 7, 0, 0, 41, "SL_asym"},  {1, 0, 0, 0, 0, 3, "Sig-2"},
      {1, 0, 0, 0, 0, 34, "Z1"},       {1, 0, 0, 0, 0, 38, "AlphaQ"},   {1, 0, 0, 0, 0, 39, "BetaQ"},
      {1, 0, 0, 0, 0, 40, "BetaQ"},    {1, 0, 0, 0, 0, 51, "Z0"},       {1, 0, 0, 0, 0, 17, "ExtTOF"},
      {1, 0, 0, 0, 0, 46, "Gam-2"},    {0, 0, 11, 0, 0, 3, "U-left"},   {0, 0, 5, 0, 0, 3, "U-Cagl"},
      {0, 0, 11, 0, 0, 16, "Y-left"},  {0, 0, 0, 0, 0, 15, "X-tan"},    {0, 0, 5, 0, 0, 17, "EtaPV"},
      {0, 0, 12, 0, 0, 17, "EtaPV"},   {0, 0, 6, 0, 0, 17, "MPears"},   {0, 0, 7, 0, 0, 17, ""},
      {0, 0, 7, 0, 0, 41, "SL_asym"},  {0, 0, 12, 0, 0, 42, "DL_asym"}, {0, 0, 5, 0, 0, 41, "Shp1"},
      {0, 0, 0, 0, 0, 38, "Shift1"},   {0, 0, 0, 0, 0, 40, "Shift3"},   {2, 0, 0, 0, 0, 3, ""},
      {2, 0, 0, 0, 0, 15, ""},         {2, 0, 5, 0, 0, 17, ""},         {2, 0, 0, 0, 0, 14, "Asym1"},
      {2, 0, 0, 0, 0, 34, "G-Size"},   {2, 0, 0, 0, 0, 51, "L-Size"},   {0, 0, 0, 0, 0, 20, "Strain3"},
      {0, 0, 0, 0, 0, 26, "Strain9"},  {0, 0, 0, 0, 0, 27, "Strain10"}, {0, 0, 0, 0, 0, 32, "Strain15"},
      {0, 0, 0, 0, 0, 52, "Size2"},    {0, 0, 0, 0, 0, 59, "Size9"},    {0, 0, 0, 0, 0, 49, "EtaRght0"},
      {0, 0, 0, 0, 0, 63, "Beta1t"},   {0, 0, 0, 0, 0, 64, "Shf1"},     {0, 0, 0, 0, 101, 64, "D2_Shf1"},
      {0, 0, 0, 0, -102, 64, "D2_Shf1"}, {0, 0, 0, 0, 1, 70, "Shf7"},   {0, 0, 0, 0, 105, 70, "D4_Shf1"},
      {0, 0, 0, 0, 0, 84, "Shf21"},    {0, 0, 0, 0, 105, 84, "D4_Shf15"}, {0, 0, 0, 0, 0, 85, "PO_MDol_1"},
      {0, 0, 0, 0, 0, 86, "PO_Frac_1"}, {0, 0, 0, 0, 0, 94, "PO_Frac_5"}, {0, 0, 0, 0, 0, 93, "PO_MDol_5"},
      {0, 0, 0, 0, 0, 96, "phSyCos"},  {0, 0, 0, 0, 0, 0, "PAR_unknown"}, {0, 0, 0, 0, 0, -3, "PAR_unknown"},
  };
  for (const Case& c : cases) {
    PATTERN_SETTINGS.Uni(1) = c.uni;
    PHASE_PATTERN_PARAMETERS.Irf(1, 1) = c.irf;
    PHASE_PATTERN_PARAMETERS.Npr(1, 1) = c.npr;
    PHASE_SETTINGS.N_Domains(1) = c.domains;
    PHASE_SETTINGS.ModS(1) = c.mods;
    // A slot without a name must come back wholly blank, with no phase and pattern suffix, whereas
    // PAR_unknown for a slot below 1 does carry the suffix. The empty expected string stands for
    // the first case.
    const std::string want = *c.name ? std::string(c.name) + "_ph1_pat1" : "";
    EXPECT_EQ(built([&](std::string& n) { PHASE_PARAM_NAME(1, c.slot, 1, n); }), want)
        << "slot " << c.slot << " uni " << c.uni << " irf " << c.irf << " npr " << c.npr;
  }
  EXPECT_EQ(built([](std::string& n) { PHASE_PARAM_NAME(2, 95, 3, n); }), "phZero_ph2_pat3");
  EXPECT_EQ(built([](std::string& n) { PHASE_PARAM_NAME(12, 1, 80, n); }), "Scale_ph12_pat80");
}

// Each special reflection takes five slots in the order DHG2, DHLo, Shft, DUS1, DYG2. With no
// named further parameters they start at slot 98, so reflection 2 starts at 103. The further
// parameters share this range and push the reflections upwards.
TEST_F(Names_Test, FurtherParametersAndSpecialReflections) {
  PHASE_PATTERN_PARAMETERS.Nsp_Ref(1, 1) = 2;
  auto name = [](int slot) { return built([&](std::string& n) { PHASE_PARAM_NAME(1, slot, 1, n); }); };
  EXPECT_EQ(name(98), "DHG2_ref1_ph1_pat1");
  EXPECT_EQ(name(99), "DHLo_ref1_ph1_pat1");
  EXPECT_EQ(name(100), "Shft_ref1_ph1_pat1");
  EXPECT_EQ(name(101), "DUS1_ref1_ph1_pat1");
  EXPECT_EQ(name(102), "DYG2_ref1_ph1_pat1");
  EXPECT_EQ(name(103), "DHG2_ref2_ph1_pat1");
  EXPECT_EQ(name(107), "DYG2_ref2_ph1_pat1");
  PHASE_PATTERN_PARAMETERS.Nsp_Ref(1, 1) = 0;
  EXPECT_EQ(name(98), "");
  // Three further parameters with stored names in slots 98 to 100.
  PHASE_SETTINGS.Furth(1) = 3;
  // The reflections start one slot after Last_Named_Slot, here 101. "Rot_angle_long" is exactly 14
  // characters, so it fills the stored field without being cut.
  PHASE_SETTINGS.Last_Named_Slot(1) = 100;
  PHASE_SETTINGS.PAR_NAMES(98, 1) = rt::fit("Tx", 14);
  PHASE_SETTINGS.PAR_NAMES(99, 1) = rt::fit("Tz", 14);
  PHASE_SETTINGS.PAR_NAMES(100, 1) = rt::fit("Rot_angle_long", 14);
  PHASE_PATTERN_PARAMETERS.Nsp_Ref(1, 1) = 1;
  EXPECT_EQ(name(99), "Tz_ph1_pat1");
  EXPECT_EQ(name(100), "Rot_angle_long_ph1_pat1");
  EXPECT_EQ(name(101), "DHG2_ref1_ph1_pat1");
  // Clearing Furth alone blanks slot 99 but leaves DHG2 of reflection 1 at slot 101: the start of
  // the reflections follows Last_Named_Slot, not the count of further parameters.
  PHASE_SETTINGS.Furth(1) = 0;
  EXPECT_EQ(name(99), "");
  EXPECT_EQ(name(101), "DHG2_ref1_ph1_pat1");
}

// A vector component outside 1 to 3, or a domain kind that is neither 1 nor 2, still gives a
// visible name with "unknown" and the vector or domain number, not a blank. Two-digit numbers
// check that the index and phase widths are chosen separately.
TEST_F(Names_Test, VectorAndDomainNames) {
  auto k = [](int ph, int v, int c) { return built([&](std::string& n) { KVECT_PARAM_NAME(ph, v, c, n); }); };
  auto d = [](int ph, int kind, int dom) { return built([&](std::string& n) { DOMAIN_PARAM_NAME(ph, kind, dom, n); }); };
  EXPECT_EQ(k(1, 1, 1), "Kx_1_ph1");
  EXPECT_EQ(k(10, 12, 3), "Kz_12_ph10");
  EXPECT_EQ(k(16, 9, 2), "Ky_9_ph16");
  EXPECT_EQ(k(3, 1, 2), "Ky_1_ph3");
  EXPECT_EQ(k(5, 2, 0), "PVK_unknown2_ph5");
  EXPECT_EQ(k(5, 2, 4), "PVK_unknown2_ph5");
  EXPECT_EQ(d(2, 1, 1), "Pop_MagD_1_ph2");
  EXPECT_EQ(d(1, 1, 2), "Pop_MagD_2_ph1");
  EXPECT_EQ(d(2, 2, 10), "Pop_Chir_MagD_10_ph2");
  EXPECT_EQ(d(16, 2, 12), "Pop_Chir_MagD_12_ph16");
  EXPECT_EQ(d(11, 3, 4), "PMagD_unknown4_ph11");
}

// A name too short for its text keeps what fits and ends in the marker where
// blanks leave room for it.
TEST_F(Names_Test, NameThatDoesNotFitIsMarked) {
  // A string that already has a length keeps it: 12 characters hold "Scale_ph1_pa" out of
  // "Scale_ph1_pat1".
  std::string name(12, ' ');
  PHASE_PARAM_NAME(1, 1, 1, name);
  EXPECT_EQ(name, "Scale_ph1_pa");
  label(1, "O1");
  std::string short_name(6, ' ');
  ATOM_PARAM_NAME(1, 4, 1, short_name);
  EXPECT_EQ(short_name, "Biso_O");
  // An empty string is the exception to keeping the caller's length: the builder gives it the full
  // Param_Name_Length and pads the name with blanks.
  std::string empty;
  PATTERN_PARAM_NAME(1, 1, empty);
  EXPECT_EQ(empty, rt::fit("Zero_pat1", Param_Name_Length));
}

// A problem of two phases (atoms 1-2 and 3) and one pattern, codes encoded.
class Param_Name_Test : public Names_Test {
 protected:
  void SetUp() override {
    Names_Test::SetUp();
    RUN_ARRAYS.Nph = 2;
    PHASE_SETTINGS.Nat(1) = 2;
    PHASE_SETTINGS.Nat(2) = 1;
    label(1, "Fe1");
    label(2, "O1");
    label(3, "Fe2");
    PATTERN_SETTINGS.Uni(1) = 0;
  }
};

// The first slot met with a positive multiplier names a parameter: the one
// whose value the end of cycle records for it. A parameter whose slots all
// have negative multipliers takes the name of its first slot.
TEST_F(Param_Name_Test, FirstSlotMetNamesTheParameter) {
  // A code word holds ten times the parameter number plus the multiplier, with the sign belonging
  // to the multiplier: 71 is parameter 7 with multiplier 1, 20.5 is parameter 2 with 0.5, and -21
  // is parameter 2 with a negative multiplier. Both atoms 2 and 3 carry 71; the one in phase 1 is
  // met first, so the name is Occ_O1_ph1.
  ATOM_ARRAYS.ATOM_CODE(3, 5) = 71.0f;  // phase 2 comes after phase 1
  ATOM_ARRAYS.ATOM_CODE(2, 5) = 71.0f;
  ATOM_ARRAYS.ATOM_CODE(1, 1) = -21.0f;  // a negative multiplier records no value
  PATTERN_SETTINGS.PATTERN_CODES(1, 1) = 20.5f;  // the magnitude does not matter
  ATOM_ARRAYS.ATOM_CODE(1, 2) = -81.0f;  // negative multipliers only
  ATOM_ARRAYS.ATOM_CODE(2, 2) = -81.0f;
  ATOM_ARRAYS.ATOM_CODE(3, 1) = 5.0f;  // number 0: passed over
  ATOM_ARRAYS.ATOM_CODE(3, 4) = 121.0f;  // beyond n: passed over
  PHASE_PATTERN_PARAMETERS.PHASE_CODE(2, 1, 1) = 11.0f;
  // Parameters 3 and 4 fix the order of the walk. Parameter 3 sits on this nameless slot and on
  // Bck_0 of the pattern and ends up blank, so phase-in-pattern slots come before pattern slots.
  // Parameter 4 sits on a vector component and on Cell_A and becomes Ky_1_ph2, so vectors come
  // before phase-in-pattern slots.
  PHASE_PATTERN_PARAMETERS.PHASE_CODE(1, 17, 1) = 31.0f;  // a slot with no name: blank, and taken
  PATTERN_SETTINGS.PATTERN_CODES(14, 1) = 31.0f;
  PHASE_SETTINGS.Nvk(2) = 1;
  PHASE_SETTINGS.PVK_CODE(2, 1, 2) = 41.0f;
  PHASE_PATTERN_PARAMETERS.PHASE_CODE(2, 6, 1) = 41.0f;
  PARAM_NAME(10);
  EXPECT_EQ(nampar(7), "Occ_O1_ph1");
  EXPECT_EQ(nampar(2), "Zero_pat1");
  EXPECT_EQ(nampar(8), "Y_Fe1_ph1");
  EXPECT_EQ(nampar(1), "Scale_ph2_pat1");
  EXPECT_EQ(nampar(3), "");
  EXPECT_EQ(nampar(4), "Ky_1_ph2");
  EXPECT_EQ(nampar(5), "old");  // no slot carries it
  EXPECT_EQ(nampar(12), "old");  // beyond n
  // With n = 0 nothing is renamed, and the names from the previous call stay as they were.
  PARAM_NAME(0);
  EXPECT_EQ(nampar(7), "Occ_O1_ph1");
}

TEST_F(Param_Name_Test, DecodedNumbersAndDomainSets) {
  BROVENIX_CODES.Codes_Decoded = true;
  // Read as an undecoded code word, 1.0 would mean parameter 0 and be passed over. With
  // Codes_Decoded set, the number 3 in ATOM_NUM decides instead, so this slot must still name
  // parameter 3.
  ATOM_ARRAYS.ATOM_CODE(1, 4) = 1.0f;  // a multiplier now: the stored number counts
  ATOM_ARRAYS.ATOM_NUM(1, 4) = 3;
  // Domain populations are stored by domain and domain set, not by phase: (2, 1) is domain 2 of
  // set 1, and MD_N_Domains(1) gives that set two domains. The phase in the name comes from
  // whichever phase points to the set, so until Mag_Domain_Set(2) = 1 these numbers name nothing.
  PHASE_SETTINGS.Pop_MagD_ParNum(2, 1) = 2.0f;
  PHASE_SETTINGS.Pop_Chir_MagD_ParNum(2, 1) = 1.0f;
  PHASE_SETTINGS.MD_N_Domains(1) = 2;
  PARAM_NAME(5);
  EXPECT_EQ(nampar(3), "Biso_Fe1_ph1");
  EXPECT_EQ(nampar(1), "old");  // no phase has the domain set
  PHASE_SETTINGS.Mag_Domain_Set(2) = 1;
  PARAM_NAME(5);
  EXPECT_EQ(nampar(2), "Pop_MagD_2_ph2");
  EXPECT_EQ(nampar(1), "Pop_Chir_MagD_2_ph2");
}

TEST_F(Param_Name_Test, ThermalCrossOverNameFollowsTheProfileFunction) {
  // Without phases only the pattern slots are walked, so slot 4 is the sole holder of the
  // parameter and its name can be checked alone.
  RUN_ARRAYS.Nph = 0;
  PATTERN_SETTINGS.Uni(1) = 1;
  PATTERN_SETTINGS.PATTERN_CODES(4, 1) = 11.0f;
  // Npr 13 gives Dtt_1overD here, through PARAM_NAME, while PatternNames expects Ztherm for the
  // same Npr when PATTERN_PARAM_NAME is called directly. A change to the Npr test in one path has
  // to be checked against both expectations.
  for (auto [npr, name] : {std::pair{9, "Dtt_1overD_pat1"}, {7, "Dtt_1overD_pat1"}, {10, "Ztherm_pat1"},
                           {13, "Dtt_1overD_pat1"}}) {
    PATTERN_SETTINGS.Npr(1) = npr;
    PARAM_NAME(1);
    EXPECT_EQ(nampar(1), name) << npr;
  }
  // Two patterns, only the second with Npr 10: each keeps its own name.
  RUN_ARRAYS.NPATT = 2;
  PATTERN_SETTINGS.Npr(1) = 13;
  PATTERN_SETTINGS.Uni(2) = 1;
  PATTERN_SETTINGS.Npr(2) = 10;
  PATTERN_SETTINGS.PATTERN_CODES(4, 2) = 21.0f;
  PARAM_NAME(2);
  EXPECT_EQ(nampar(1), "Dtt_1overD_pat1");
  EXPECT_EQ(nampar(2), "Ztherm_pat2");
}

TEST_F(Param_Name_Test, PatternSlotOfSecondPattern) {
  RUN_ARRAYS.Nph = 0;
  RUN_ARRAYS.NPATT = 2;
  PATTERN_SETTINGS.PATTERN_CODES(1, 2) = 11.0f;
  PARAM_NAME(1);
  EXPECT_EQ(nampar(1), "Zero_pat2");
}

// The demo job read whole: every refined parameter named after the slot that
// its code in the control file numbers.
class Fixture_Names_Test : public Codes_Folder_Test {
 protected:
  void SetUp() override {
    Codes_Folder_Test::SetUp();
    Run_Mode.reset();
    JOB_NAMES.reset();
    Engine_Error_State.reset();
    PARAM_NAME_CATALOGUE.reset();
    JOB_NAMES.CODFIL = rt::fit("job", Name_Length);
    JOB_NAMES.DATA_FILE(1) = rt::fit("data", Name_Length);
    std::ofstream("brovenix.dim") << "MaxPOINT = 2000 ! points\nMaxREFLX = 500 ! reflections\nMaxPARAM = 60 ! parameters\n"
                                  << "MaxOVERL = 100 ! overlaps\n";
  }
  void TearDown() override {
    PARAM_NAME_CATALOGUE.reset();
    DEALLOC_ARRAYS();
    Codes_Folder_Test::TearDown();
  }
  // Makes the given control file the current job in the test folder and reads it. The ASSERT
  // checks return from this helper only, so a failure is recorded but the calling test goes on. A
  // second call overwrites job.pcr, which lets one test loop over several control files.
  void read(const std::string& path) {
    std::ifstream in(std::string(MORVELAN_SOURCE_DIR) + "/" + path);
    ASSERT_TRUE(in) << path;
    std::ofstream("data1.dat") << "x";  // the data files that the multi-pattern job names
    std::ofstream("data2.int") << "x";
    std::ofstream out("job.pcr");
    for (std::string l; std::getline(in, l);) out << l << "\n";
    // The copy must be closed before the engine opens it, or lines still held in the stream buffer
    // would be absent from the file.
    out.close();
    rt::open(pcr::Control_Unit, rt::Open{.file = "job.pcr", .status = rt::Status::Old, .action = rt::Action::Read});
    rt::ConsoleCapture console;
    READ_PCR();
    rt::close(pcr::Control_Unit);
    ASSERT_EQ(zorl::Line_Reader_State.status, 0) << path;
  }
};

TEST_F(Fixture_Names_Test, DemoJobRefinedParameterNames) {
  read("examples/nacl/nacl.pcr");
  // MOD_CODES turns the code words into separate parameter numbers and multipliers. The names are
  // therefore checked twice, once in this decoded state and once after RESTORE_CODES, and both
  // ways of finding a slot's parameter number must agree.
  MOD_CODES();
  ASSERT_EQ(zorl::Line_Reader_State.status, 0);
  ASSERT_EQ(RUN_ARRAYS.N_Refined, 5);
  PARAM_NAME(RUN_ARRAYS.N_Refined);
  const char* want[] = {"Zero_pat1", "Scale_ph1_pat1", "Biso_Na_ph1", "Biso_Cl_ph1", "W-Cagl_ph1_pat1"};
  for (int m = 1; m <= 5; ++m) EXPECT_EQ(rt::trim(REFINED_PARAMETER_ARRAYS.NAMPAR(m)), want[m - 1]) << m;
  // The same names from the code words as written.
  RESTORE_CODES();
  PARAM_NAME(RUN_ARRAYS.N_Refined);
  for (int m = 1; m <= 5; ++m) EXPECT_EQ(rt::trim(REFINED_PARAMETER_ARRAYS.NAMPAR(m)), want[m - 1]) << m;
}

// Every name of the catalogue of a control file reads back to the slot it
// was built from (blank names, and the second of two slots with one name,
// aside).
TEST_F(Fixture_Names_Test, CatalogueNamesParseBackToTheirSlots) {
  for (const char* path : {"examples/nacl/nacl.pcr", "engine/input/tests/fixtures/multi_pattern.pcr"}) {
    SCOPED_TRACE(path);
    read(path);
    int32_t count = 0;
    ALL_PARAM_NAMES(count);
    // Each phase in each pattern adds 1800 entries, so even the smallest job passes this bound.
    ASSERT_GT(count, 1800);
    // Walk the catalogue in its order, with the identity each entry was built from.
    std::vector<Param_Identity> expected;
    const int npatt = RUN_ARRAYS.NPATT, nph = RUN_ARRAYS.Nph;
    // The walk repeats the order of ALL_PARAM_NAMES: pattern slots first, then for each phase its
    // atoms followed by its vectors, and last the phase-in-pattern slots with the pattern as the
    // outer loop. An identity reads kind, slot, atom, vector, phase, pattern, with kinds 1
    // pattern, 2 atom, 3 phase in pattern and 4 vector. A change in the catalogue order must be
    // repeated here.
    for (int p = 1; p <= npatt; ++p)
      for (int j = 1; j <= PARAM_NAME_CATALOGUE.Pattern_Slots[p - 1]; ++j) expected.push_back({1, j, 0, 0, 0, p});
    // Atoms are numbered through the whole job, so this running count turns a phase's own atoms
    // into their global indices.
    int before = 0;
    for (int ph = 1; ph <= nph; ++ph) {
      for (int a = before + 1; a <= before + PHASE_SETTINGS.Nat(ph); ++a) {
        const int nt = ATOM_ARRAYS.N_t(a);
        const int L = nt == 0 ? (std::abs(PHASE_SETTINGS.Jbt(ph)) == 4 ? 15 : 5) : nt == 1 ? 12 : nt <= 3 ? 18 : 32;
        for (int s = 1; s <= L; ++s) expected.push_back({2, s, a, 0, ph, 0});
      }
      before += PHASE_SETTINGS.Nat(ph);
      for (int k = 1; k <= PHASE_SETTINGS.Nvk(ph); ++k)
        for (int c = 1; c <= 3; ++c) expected.push_back({4, c, 0, k, ph, 0});
    }
    for (int p = 1; p <= npatt; ++p)
      for (int ph = 1; ph <= nph; ++ph)
        for (int j = 1; j <= Max_Phase_Slots; ++j) expected.push_back({3, j, 0, 0, ph, p});
    ASSERT_EQ(static_cast<size_t>(count), expected.size());
    std::set<std::string> seen;
    int parsed = 0;
    for (int e = 1; e <= count; ++e) {
      const std::string name = rt::trim(PARAM_NAME_CATALOGUE.Names(e));
      // A repeated name can only parse back to one slot, and the parser gives the first: with Uni
      // 1, for instance, slots 39 and 40 are both BetaQ. The insert also records the names that
      // are checked.
      if (name.empty() || !seen.insert(name).second) continue;
      Param_Identity id;
      int32_t status = -7;
      PARSE_PARAM_NAME(name, id, status);
      EXPECT_EQ(status, 0) << name;
      EXPECT_EQ(id, expected[static_cast<size_t>(e - 1)]) << name;
      ++parsed;
    }
    // Guards against a loop that passes because it skipped nearly everything as blank or repeated.
    EXPECT_GT(parsed, 100);
  }
}

// The count is 19 pattern slots, 2 atoms of 5 slots and 1800 phase-in-pattern slots, 1829
// together, while the array itself is allocated larger. Na therefore takes entries 20 to 24 and Cl
// 25 to 29. With Jbt 4 each atom has 15 slots, which adds 20 entries and puts slot 15 of Na at 19
// + 15 = 34.
TEST_F(Names_Test, CatalogueOfPowderProblem) {
  RUN_ARRAYS.Nph = 1;
  PHASE_SETTINGS.Nat(1) = 2;
  label(1, "Na");
  label(2, "Cl");
  int32_t count = -1;
  ALL_PARAM_NAMES(count);
  EXPECT_EQ(PARAM_NAME_CATALOGUE.Names.size(), 1883);
  ASSERT_EQ(count, 1829);
  auto entry = [](int e) { return rt::trim(PARAM_NAME_CATALOGUE.Names(e)); };
  EXPECT_EQ(entry(1), "Zero_pat1");
  EXPECT_EQ(entry(19), "Bck_5_pat1");
  EXPECT_EQ(entry(20), "X_Na_ph1");
  EXPECT_EQ(entry(29), "Occ_Cl_ph1");
  EXPECT_EQ(entry(30), "Scale_ph1_pat1");
  EXPECT_EQ(entry(1829), "");  // slot 1800: no rule names it
  PHASE_SETTINGS.Jbt(1) = 4;
  ALL_PARAM_NAMES(count);
  EXPECT_EQ(count, 1829 + 20);
  EXPECT_EQ(entry(34), "ChRGB_Na_ph1");
}

// The first 13 pattern slots are always listed, and the background adds to them: Nba 10 gives 23,
// -3 gives 25, -1 and -4 give 31, and 1, -2 and -5 add none. Nba holds the magnitude, with its
// sign kept in Nba_Sign. The atom slots follow N_t: 5 for 0, 12 for 1, 18 for 2 and 3, 32 for 4
// and 5, and none for 6.
TEST_F(Names_Test, CatalogueCounts) {
  struct Case {
    int nba, nba_sign, n_t, pattern_names, atom_names;
  };
  RUN_ARRAYS.Nph = 1;
  PHASE_SETTINGS.Nat(1) = 1;
  for (const Case& c : {Case{10, 1, 1, 23, 12}, Case{1, 1, 3, 13, 18}, Case{2, -1, 5, 13, 32}, Case{4, -1, 6, 31, 0},
                        Case{1, -1, 2, 31, 18}, Case{3, -1, 4, 25, 32}, Case{5, -1, 0, 13, 5}}) {
    PATTERN_SETTINGS.Nba(1) = c.nba;
    PATTERN_SETTINGS.Nba_Sign(1) = c.nba_sign;
    ATOM_ARRAYS.N_t(1) = c.n_t;
    int32_t count = 0;
    ALL_PARAM_NAMES(count);
    EXPECT_EQ(PARAM_NAME_CATALOGUE.Pattern_Slots[0], c.pattern_names) << c.nba * c.nba_sign;
    EXPECT_EQ(count, c.pattern_names + c.atom_names + 1800) << c.nba * c.nba_sign << " N_t " << c.n_t;
  }
}

TEST_F(Names_Test, CatalogueOfSingleCrystalProblemAndVectors) {
  RUN_ARRAYS.Nph = 2;
  PHASE_SETTINGS.Nat(1) = 1;
  PHASE_SETTINGS.Nat(2) = 1;
  PHASE_SETTINGS.Nvk(1) = 2;  // no vector names with single-crystal data
  // With Cry = 1 the catalogue has no pattern or vector names and just 19 slots for each phase: 2
  // atoms x 5 + 2 phases x 19 = 48. The labels are never set, hence the double underscore in
  // X__ph1.
  PATTERN_SETTINGS.Cry = 1;
  int32_t count = 0;
  ALL_PARAM_NAMES(count);
  EXPECT_EQ(count, 48);
  EXPECT_EQ(rt::trim(PARAM_NAME_CATALOGUE.Names(1)), "X__ph1");
  EXPECT_EQ(rt::trim(PARAM_NAME_CATALOGUE.Names(6)), "X__ph2");
  EXPECT_EQ(rt::trim(PARAM_NAME_CATALOGUE.Names(11)), "Scale_ph1_pat1");
  EXPECT_EQ(rt::trim(PARAM_NAME_CATALOGUE.Names(48)), "Strain2_ph2_pat1");
  // Powder data, a phase whose Nvk was given negative: all its vectors are
  // named and the phase-in-pattern names still all fit.
  PATTERN_SETTINGS.Cry = 0;
  RUN_ARRAYS.Nph = 1;
  PHASE_SETTINGS.Nvk(1) = 4;
  PHASE_SETTINGS.K_Augmented(1) = "Y";
  ALL_PARAM_NAMES(count);
  // Four vectors of three components add 12 names after the 19 pattern and 5 atom names, so Kz_4
  // is entry 36 and the phase-in-pattern names start at entry 37.
  EXPECT_EQ(count, 19 + 5 + 12 + 1800);
  EXPECT_EQ(rt::trim(PARAM_NAME_CATALOGUE.Names(19 + 5 + 12)), "Kz_4_ph1");
  EXPECT_EQ(rt::trim(PARAM_NAME_CATALOGUE.Names(count - 1800 + 6)), "Cell_A_ph1_pat1");
  // A catalogue beyond the memory cap is not allocated.
  RUN_ARRAYS.Byte_Cap = 1000;
  // The previous call left an allocated catalogue, so this also checks that a refused request
  // releases the old one and sets the count to 0, not leaving stale names behind.
  ALL_PARAM_NAMES(count);
  EXPECT_EQ(count, 0);
  EXPECT_NE(PARAM_NAME_CATALOGUE.Alloc_Status, 0);
  EXPECT_FALSE(PARAM_NAME_CATALOGUE.Names.allocated());
}

TEST_F(Names_Test, ParserReadsNames) {
  RUN_ARRAYS.Nph = 3;
  RUN_ARRAYS.NPATT = 2;
  PHASE_SETTINGS.Nat(1) = 5;
  PHASE_SETTINGS.Nat(2) = 2;
  // Atoms 1 to 5 belong to phase 1 and 6 to 7 to phase 2, and a label is looked up only inside the
  // phase of the name, so Fe1 is not found in phase 3. The label "Y" makes X_Y, Y_Fe1 and X_RGB_Y
  // check that the parser separates a parameter prefix from the label correctly.
  label(6, "Fe1");
  label(7, "Y");
  label(1, "O1");
  label(2, "O");
  PHASE_SETTINGS.Furth(1) = 2;
  PHASE_SETTINGS.Last_Named_Slot(1) = 99;
  PHASE_SETTINGS.PAR_NAMES(99, 1) = rt::fit("Tz", 14);
  // Phase 3 never sets Last_Named_Slot, yet Tz at slot 99 must still be found from its Furth of 2.
  // The stored name is matched without regard to case (TZ works), but the _ph and _pat suffix must
  // be in lower case.
  PHASE_SETTINGS.Furth(3) = 2;
  PHASE_SETTINGS.PAR_NAMES(99, 3) = rt::fit("Tz", 14);
  PHASE_SETTINGS.Furth(2) = 1;
  PHASE_SETTINGS.Last_Named_Slot(2) = 98;
  PHASE_SETTINGS.PAR_NAMES(98, 2) = rt::fit("Scale_extra", 14);
  // Only phase 2 in pattern 1 has special reflections, so DUS1_ref1 fails in pattern 2. Its last
  // named slot is 98, so they start at 99: Shft of reflection 3 is 99 + 2 x 5 + 2 = 111, accepted
  // although Nsp_Ref is 1.
  PHASE_PATTERN_PARAMETERS.Nsp_Ref(2, 1) = 1;
  struct Case {
    const char* name;
    Param_Identity id;
    int status;
  };
  const Case cases[] = {
      {"Zero_pat3", {1, 1, 0, 0, 0, 3}, 0},
      {" Zero_pat1", {1, 1, 0, 0, 0, 1}, 0},
      {"Bck_12_pat2", {1, 26, 0, 0, 0, 2}, 0},
      {"Tau_mabs_pat1", {1, 12, 0, 0, 0, 1}, 0},
      {"Dtt1t_pat1", {1, 5, 0, 0, 0, 1}, 0},
      {"Dtt2_pat1", {1, 3, 0, 0, 0, 1}, 0},
      {"Lambda_rat_pat4", {1, 13, 0, 0, 0, 4}, 0},
      {"Lambda_pat4", {1, 9, 0, 0, 0, 4}, 0},
      {"Dtt_1overD_pat1", {1, 4, 0, 0, 0, 1}, 0},
      {"Zero_pat", {1, 1, 0, 0, 0, 0}, -1},
      {"Foo_pat1", {}, 1},
      {"GLB_unknown_pat1", {}, 1},
      {"Laue_flux_3_pat1", {}, 1},
      {"Occ_Fe1_ph2", {2, 5, 6, 0, 2, 0}, 0},
      {"X_Y_ph2", {2, 1, 7, 0, 2, 0}, 0},
      {"Y_Fe1_ph2", {2, 2, 6, 0, 2, 0}, 0},
      {"X_RGB_Y_ph2", {2, 12, 7, 0, 2, 0}, 0},
      {"FF3_O1_ph1", {2, 21, 1, 0, 1, 0}, 0},
      {"Biso_O_ph1", {2, 4, 2, 0, 1, 0}, 0},
      {"Biso_O1_ph1", {2, 4, 1, 0, 1, 0}, 0},
      {"Occ_Zn_ph2", {}, 1},
      {"Occ_Fe1_ph9", {}, 1},
      {"Occ_Fe1_ph3", {}, 1},
      {"Pop_MagD_1_ph1", {}, 1},
      {"Kx_2_ph1", {4, 1, 0, 2, 1, 0}, 0},
      {"Kz_10_ph3", {4, 3, 0, 10, 3, 0}, 0},
      {"Bover_ph1_pat1", {3, 2, 0, 0, 1, 1}, 0},
      {"Cell_C_ph2_pat1", {3, 8, 0, 0, 2, 1}, 0},
      {"Scale10_ph1_pat1", {3, 23, 0, 0, 1, 1}, 0},
      {"Scale_ph1_pat1", {3, 1, 0, 0, 1, 1}, 0},
      {"Strain12_ph1_pat3", {3, 29, 0, 0, 1, 3}, 0},
      {"Beta0t_ph1_pat1", {3, 61, 0, 0, 1, 1}, 0},
      {"Shf5_ph2_pat1", {3, 68, 0, 0, 2, 1}, 0},
      {"D4_Shf2_ph2_pat1", {3, 71, 0, 0, 2, 1}, 0},
      {"PO_Frac_2_ph1_pat1", {3, 88, 0, 0, 1, 1}, 0},
      {"PO_MDol_5_ph1_pat1", {3, 93, 0, 0, 1, 1}, 0},
      {"Tz_ph1_pat1", {3, 99, 0, 0, 1, 1}, 0},
      {"TZ_ph1_pat1", {3, 99, 0, 0, 1, 1}, 0},
      {"Tz_ph3_pat1", {3, 99, 0, 0, 3, 1}, 0},
      {"Scale_extra_ph2_pat1", {3, 98, 0, 0, 2, 1}, 0},
      {"DUS1_ref1_ph2_pat1", {3, 102, 0, 0, 2, 1}, 0},
      {"DYG2_ref2_ph2_pat1", {3, 108, 0, 0, 2, 1}, 0},
      {"DHG2_ref1_ph2_pat1", {3, 99, 0, 0, 2, 1}, 0},
      {"Shft_ref3_ph2_pat1", {3, 111, 0, 0, 2, 1}, 0},
      {"DUS1_ref1_ph2_pat2", {}, 1},
      {"PAR_unknown_ph1_pat1", {}, 1},
      {"Tz_PH1_PAT1", {}, 1},
      {"", {}, 1},
  };
  for (const Case& c : cases) {
    // The nines and the -7 are values the parser must overwrite even when it fails. An unknown
    // name gives an empty identity and status 1; "Zero_pat", which lacks its pattern number, keeps
    // kind and slot, has pattern 0 and gives status -1.
    Param_Identity id{9, 9, 9, 9, 9, 9};
    int32_t status = -7;
    PARSE_PARAM_NAME(c.name, id, status);
    EXPECT_EQ(id, c.id) << c.name;
    EXPECT_EQ(status, c.status) << c.name;
  }
}

}  // namespace
}  // namespace brovenix::testing
