// The resolution-file reader: the time-of-flight look-up file as the engine's
// output driver writes it, a constant-wavelength file by formula, the widths
// and list values of a reflection, and the files it refuses.
#include "engine/input/instrumental_resolution.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/input/tests/input_test_support.h"
#include "engine/run/engine_error_state.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "engine/run/reflection_arrays.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

class Resolution_Test : public testing::Codes_Folder_Test {
 protected:
  void SetUp() override {
    Codes_Folder_Test::SetUp();
    Engine_Error_State.reset();
    Job_Files_State.reset();
    REFLECTION_ARRAYS.reset();
    auto& r = REFLECTION_ARRAYS;
    for (auto* a : {&r.GGI, &r.CCI, &r.ALFI, &r.BETI, &r.SL_I}) a->allocate(5, 1);
  }
  void TearDown() override {
    REFLECTION_ARRAYS.reset();
    Engine_Error_State.reset();
    Codes_Folder_Test::TearDown();
  }
  // Reads file `name` as pattern 1's resolution file of kind res.
  static void Read(const std::string& name, int32_t res, int32_t uni) {
    PATTERN_SETTINGS.Res(1) = res;
    PATTERN_SETTINGS.Uni(1) = uni;
    JOB_NAMES.IRF_FILE(1) = rt::fit(name, Name_Length);
    READ_IRF(1);
  }
  static std::string Fixture(const std::string& name) {
    return std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/irf/" + name;
  }
  static float irf(int32_t slot) { return PATTERN_SETTINGS.IRF_PARAMS(slot, 1); }
};

TEST_F(Resolution_Test, TimeOfFlightLookUpFileAsTheEngineWritesIt) {
  Read(Fixture("tof_lookup.irf"), 5, 1);
  ASSERT_FALSE(Engine_Error_State.flag) << Engine_Error_State.message;
  const auto& s = PATTERN_SETTINGS;
  EXPECT_FLOAT_EQ(s.Thmin(1), 5000.0f);
  EXPECT_FLOAT_EQ(s.Step(1), 4.0f);
  EXPECT_FLOAT_EQ(s.Thmax(1), 95000.0f);
  EXPECT_FLOAT_EQ(irf(22), 7476.91f);  // Dtt1_i
  EXPECT_FLOAT_EQ(irf(23), -1.54f);    // Dtt2_i
  EXPECT_FLOAT_EQ(irf(24), 0.5f);      // Dtt_1overd_i
  EXPECT_FLOAT_EQ(irf(18), -9.2f);     // Zero_i
  EXPECT_FLOAT_EQ(s.TOF_2THETA(1), 145.0f);
  EXPECT_EQ(s.IRF_LIST_NPTS(1), 3);
  EXPECT_EQ(s.IRF_SIG_GAM_LIST(1), 1);
  EXPECT_EQ(s.IRF_ALPHA_BETA_LIST(1), 1);
  EXPECT_FLOAT_EQ(s.IRF_LIST(2, 3, 1), 600.0f);
  EXPECT_FALSE(rt::is_open(13));

  // between entries: linear; outside the list: its first or last entry
  const auto& r = REFLECTION_ARRAYS;
  IRF_WIDTHS(1, 1, 1, 1.0f, 1.0f, 1.0f, 1.0f);
  EXPECT_FLOAT_EQ(r.GGI(1, 1), 160.0f);
  EXPECT_FLOAT_EQ(r.CCI(1, 1), 2.5f);
  EXPECT_FLOAT_EQ(r.ALFI(1, 1), 0.25f);
  EXPECT_FLOAT_EQ(r.BETI(1, 1), 0.035f);
  EXPECT_FLOAT_EQ(r.SL_I(1, 1), 0.75f);
  struct Case {
    float d, ggi, shift;
  };
  for (const Case& c : {Case{0.1f, 100.0f, 0.0f}, Case{0.8f, 100.0f, 0.0f}, Case{2.0f, 600.0f, -2.0f},
                        Case{9.0f, 600.0f, -2.0f}, Case{1.6f, 410.0f, -0.25f}}) {
    IRF_TABLE_INTERP(1, 2, c.d);
    EXPECT_FLOAT_EQ(r.GGI(2, 1), c.ggi) << c.d;
    EXPECT_FLOAT_EQ(r.SL_I(2, 1), c.shift) << c.d;
  }
}

TEST_F(Resolution_Test, ConstantWavelengthFileByFormula) {
  Read(Fixture("cw_formula.irf"), 1, 0);
  ASSERT_FALSE(Engine_Error_State.flag) << Engine_Error_State.message;
  const auto& s = PATTERN_SETTINGS;
  EXPECT_TRUE(s.IRF_LAMBDA_GIVEN(1));
  EXPECT_TRUE(s.IRF_CTHM_GIVEN(1));
  EXPECT_TRUE(s.IRF_RPOLARZ_GIVEN(1));  // given as 0: still given
  EXPECT_FLOAT_EQ(s.Lambda1(1), 1.54056f);
  EXPECT_FLOAT_EQ(s.Lambda2(1), 1.54439f);
  EXPECT_FLOAT_EQ(s.Ratio(1), 0.5f);
  EXPECT_FLOAT_EQ(s.Cthm(1), 0.7998f);
  EXPECT_FLOAT_EQ(s.PSD(1), 12.5f);
  EXPECT_FLOAT_EQ(s.Sent0(1), 3.0f);
  EXPECT_FLOAT_EQ(s.Thmax(1), 120.0f);
  EXPECT_EQ(s.IRF_LIST_NPTS(1), 0);

  const float t = 0.4f, c = 0.9f;
  IRF_WIDTHS(1, 2, 3, 40.0f, t * t, t, c);
  EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.GGI(3, 1), 0.004f * t * t - 0.003f * t + 0.002f + 0.0001f / (c * c));
  EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.CCI(3, 1), 0.01f * t + 0.02f / c + 0.0005f);

  // a second reading starts from nothing: a file without wavelengths clears the flag
  std::ofstream("plain.irf") << "title\nUVWIG 1 2 3\nEND\n";
  Read("plain.irf", 1, 0);
  ASSERT_FALSE(Engine_Error_State.flag) << Engine_Error_State.message;
  EXPECT_FALSE(s.IRF_LAMBDA_GIVEN(1));
  EXPECT_FALSE(s.IRF_CTHM_GIVEN(1));
  EXPECT_FLOAT_EQ(irf(4), 0.0f);  // IG not given
}

TEST_F(Resolution_Test, CountedListsAndTheWritersCountLine) {
  std::ofstream("list.irf") << "title\n! 2theta HG^2 HL\nLIST_TTH_HG2_HL 3\n10 0.01 0.02\n! a comment\n"
                               "50 0.03 0.04\n100 0.07 0.05\nEND\n";
  Read("list.irf", 2, 0);
  ASSERT_FALSE(Engine_Error_State.flag) << Engine_Error_State.message;
  EXPECT_EQ(PATTERN_SETTINGS.IRF_ALPHA_BETA_LIST(1), 0);
  IRF_WIDTHS(1, 1, 4, 75.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.GGI(4, 1), 0.05f);
  EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.CCI(4, 1), 0.045f);
  EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.SL_I(4, 1), 0.0f);  // no shift column in this list

  // a count moved up with the writer's count line left in place
  std::ofstream("list.irf") << "title\nLIST_SIG_GAM_ALF_BET_SHIFT 2\n1 2 3 4 5 6\n2 2 3 4 5 6\n"
                               "NPOINTS     2   <- Remove this line and put NPOINTS in the item LIST_SIG_GAM_ALF_BET\nEND\n";
  Read("list.irf", 5, 1);
  EXPECT_FALSE(Engine_Error_State.flag) << Engine_Error_State.message;
  EXPECT_EQ(PATTERN_SETTINGS.IRF_LIST_NPTS(1), 2);
}

TEST_F(Resolution_Test, FilesThatCannotBeLoaded) {
  struct Case {
    const char* text;  // nullptr: no file at all
    int32_t res, uni;
    const char* why;
  };
  const Case cases[] = {
      {nullptr, 1, 0, "Error opening Instrumental Resolution File: bad.irf"},
      {"", 1, 0, "the file is empty"},
      {"title only\n", 1, 0, "the file gives no resolution"},
      {"t\nUVWIG 1 2 3\n", 3, 0, "resolution kind 3 is not available"},
      {"t\nSIGMA 1 2 3\n", 5, 0, "resolution kind 5 is for time-of-flight patterns"},
      {"t\nUVWIG 1 2 3\n", 1, 1, "resolution kind 1 is not for time-of-flight patterns"},
      {"t\nFOO 1\n", 1, 0, "line 2: unknown keyword FOO"},
      {"t\nUVWIG 1 x 3\n", 1, 0, "line 2: UVWIG: value 2 (\"x\") is not a number"},
      {"t\nUVWIG 1 2\n", 1, 0, "line 2: too few numbers after UVWIG"},
      // before, a decimal comma made two numbers of one: CTHM 0,91 read as 0,
      // the W and IG of UVWIG shifted
      {"t\nCTHM 0,91\n", 1, 0, "line 2: CTHM: value 1 (\"0,91\") holds a decimal comma"},
      {"t\nUVWIG 0.004 -0.004 0,004 0.0\n", 1, 0, "line 2: UVWIG: value 3 (\"0,004\") holds a decimal comma"},
      {"t\nCTHM 0.91 0.5\n", 1, 0, "line 2: more numbers after CTHM than its 1 (a decimal comma?)"},
      {"t\nCTHM / 0.91\n", 1, 0, "line 2: CTHM: a \"/\" among the numbers"},
      {"t\nCTHM 1e39\n", 1, 0, "line 2: CTHM: value 1 (\"1e39\") is not a finite number"},
      {"t\nWAVE\n", 1, 0, "WAVE needs a wavelength"},
      {"t\nLIST_SIG_GAM_ALF_BET_SHIFT 3\n1 2 3 4 5 6\n2 2 3 4 5 6\n", 5, 1,
       "line 4: the look-up list ends after 2 of the 3 lines it announces"},
      {"t\nLIST_SIG_GAM_ALF_BET_SHIFT NPOINTS\n1 2 3 4 5 6\n", 5, 1, "the look-up list ends without its NPOINTS line"},
      {"t\nLIST_SIG_GAM_ALF_BET_SHIFT 2\n1 2 3 4 5 6\n1 2 3 4 5 6\n", 5, 1, "abscissae increasing"},
      {"t\nLIST_SIG_GAM_ALF_BET_SHIFT 2\n1 2 3 4 5\n2 2 3 4 5 6\n", 5, 1, "needs exactly 6 numbers"},
      // a decimal comma: one number more than the columns, the others shifted
      {"t\nLIST_TTH_HG2_HL 2\n10 0,01 0.02\n20 0.01 0.02\n", 2, 0, "line 3: a list line needs exactly 3 numbers"},
      {"t\nLIST_SIG_GAM_ALF_BET_SHIFT 0\n", 5, 1, "between 1 and 3000"},
      {"t\nLIST_SIG_GAM_ALF_BET_SHIFT 99999999\n", 5, 1, "between 1 and 3000"},
      {"t\nLIST_SIG_GAM_ALF_BET_SHIFT NPOINTS\n1 2 3 4 5 6\nNPOINTS 2\n", 5, 1, "NPOINTS does not give"},
      {"t\nLIST_SIG_GAM_ALF_BET_SHIFT 1\n1 2 3 4 5 6\nNPOINTS 2\n", 5, 1, "NPOINTS does not give"},
      {"t\nNPOINTS 2\n", 5, 1, "unknown keyword NPOINTS"},
      {"t\nLIST_TTH_HG2_HL 1\n10 1 1\n", 5, 1, "a time-of-flight list is LIST_SIG_GAM_ALF_BET_SHIFT"},
      {"t\nUVWIG 1 2 3\n", 2, 0, "resolution kind 2 needs the list"},
      {"t\nLIST_TTH_HG2_HL 1\n10 1 1\nLIST_TTH_HG2_HL 1\n10 1 1\n", 2, 0, "a second look-up list"},
      {"\x01\x02\xff\xfe binary\n\xff\xfe\x7f\x01\n", 1, 0, "unknown keyword"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove("bad.irf");
    if (c.text) std::ofstream("bad.irf", std::ios::binary) << c.text;
    Engine_Error_State.reset();
    PATTERN_SETTINGS.IRF_PARAMS(1, 1) = 9.0f;
    Read("bad.irf", c.res, c.uni);
    EXPECT_TRUE(Engine_Error_State.flag) << (c.text ? c.text : "(no file)");
    EXPECT_NE(Engine_Error_State.message.find(c.why), std::string::npos) << Engine_Error_State.message;
    if (c.text) { EXPECT_NE(Engine_Error_State.message.find("bad.irf cannot be loaded"), std::string::npos); }
    // nothing half-read stays behind, and the unit is free again
    EXPECT_EQ(PATTERN_SETTINGS.IRF_PARAMS(1, 1), 0.0f);
    EXPECT_EQ(PATTERN_SETTINGS.IRF_LIST_NPTS(1), 0);
    EXPECT_FALSE(rt::is_open(13));
  }
  Engine_Error_State.reset();
  READ_IRF(81);
  EXPECT_EQ(rt::trim(Engine_Error_State.message),
            "The external instrumental function can be given only for 80 patterns!");
}

// The values of a resolution file that the run writes into the control file
// it writes back (the incidence angle and low-angle limit of PSD, CTHM, the
// bank angle TWOTH) keep the ranges the control file is read with: a PSD of
// 181 was taken, written, and refused by the next run; a CTHM of 1E10 ran to
// an R-factor of millions. Their ends are taken.
TEST_F(Resolution_Test, ValuesWrittenIntoTheControlFileKeepItsRanges) {
  struct Case {
    const char* text;
    int32_t res, uni;
    const char* why;  // "" when the file loads
  };
  const Case cases[] = {
      {"t\nUVWIG 1 2 3\nPSD 181.0 3.0\n", 1, 0, "line 3: The PSD 181.000 of PSD 181.0 3.0 lies outside -180 to 180"},
      {"t\nUVWIG 1 2 3\nPSD 1E10\n", 1, 0, "The PSD 0.100000E+11 of PSD 1E10 lies outside -180 to 180"},
      {"t\nUVWIG 1 2 3\nPSD 12.5 -181\n", 1, 0, "The Sent0 -181.000 of PSD 12.5 -181 lies outside -180 to 180"},
      {"t\nUVWIG 1 2 3\nPSD -180 180\n", 1, 0, ""},
      {"t\nUVWIG 1 2 3\nCTHM 1E10\n", 1, 0, "The Cthm 0.100000E+11 of CTHM 1E10 lies outside 0 to 1"},
      {"t\nUVWIG 1 2 3\nCTHM -0.1\n", 1, 0, "The Cthm -0.100000 of CTHM -0.1 lies outside 0 to 1"},
      {"t\nUVWIG 1 2 3\nCTHM 1.0\n", 1, 0, ""},
      {"t\nUVWIG 1 2 3\nCTHM 0\n", 1, 0, ""},
      {"t\nTWOTH 180.5\nSIGMA 1 2 3\n", 5, 1, "The TwoThetaBank 180.500 of TWOTH 180.5 lies outside 0 to 180"},
      {"t\nTWOTH -90\nSIGMA 1 2 3\n", 5, 1, "The TwoThetaBank -90.0000 of TWOTH -90 lies outside 0 to 180"},
      {"t\nTWOTH 180\nSIGMA 1 2 3\n", 5, 1, ""},
      {"t\nTWOTH 145.0\nSIGMA 1 2 3\n", 5, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::ofstream("ranged.irf", std::ios::binary) << c.text;
    Engine_Error_State.reset();
    Read("ranged.irf", c.res, c.uni);
    if (*c.why == '\0') {
      EXPECT_FALSE(Engine_Error_State.flag) << Engine_Error_State.message;
    } else {
      EXPECT_TRUE(Engine_Error_State.flag);
      EXPECT_NE(Engine_Error_State.message.find(c.why), std::string::npos) << Engine_Error_State.message;
    }
  }
}

TEST_F(Resolution_Test, ListingOfTheResolution) {
  rt::open(Listing_Unit, rt::Open{.file = "job.out", .status = rt::Status::Replace});
  Read(Fixture("tof_lookup.irf"), 5, 1);
  ASSERT_FALSE(Engine_Error_State.flag);
  WRITE_RESOLUTION(1);
  rt::close(Listing_Unit);
  const std::string out = Read_File("job.out");
  EXPECT_NE(out.find(" => Resolution kind (Res):  5"), std::string::npos) << out;
  EXPECT_NE(out.find(" => Look-up list of      3 lines from      0.80000 to      2.00000"), std::string::npos) << out;
  EXPECT_NE(out.find("7476.910"), std::string::npos) << out;
}

}  // namespace
}  // namespace brovenix
