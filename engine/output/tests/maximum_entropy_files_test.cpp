// The maximum-entropy data set and condition file of a phase.
#include <algorithm>
#include <cmath>

#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "engine/input/intensity_corrections.h"
#include "engine/input/reflection_generation.h"
#include "engine/output/maximum_entropy_files.h"
#include "engine/output/tests/output_test_support.h"
#include "engine/structure_factors/scattering_tables.h"

namespace brovenix::testing {
namespace {

// NaCl in F m -3 m: Na at 4a and Cl at 4b, full sites (occupancy parameter
// 4/192, normaliser 1), species from the internal X-ray table with f' = 0.
class Maximum_Entropy_Files : public Output_Test {
 protected:
  // The phase is laid over the state left by the base set-up, so that call comes first. One
  // reflection, an X-ray pattern and full sites are the common starting point; each test then
  // changes only what it checks.
  void SetUp() override {
    Output_Test::SetUp();
    SCATT_TABLES.reset();
    auto& ph = PHASE_SETTINGS;
    auto& A = ATOM_ARRAYS;
    zorl::Set_SpaceGroup("F m -3 m", ph.PHASE_SPG(1));
    ph.Nat(1) = 2;
    ph.OCC_NORM(1) = 1.0f;
    const char* symbols[] = {"NA", "CL"};
    for (int32_t j = 1; j <= 2; ++j) {
      // Fraction 4/192 times the 192 general positions of F m -3 m gives 4 atoms per cell, the
      // figure behind every cell total in these tests.
      A.ATOM_PAR(j, 5) = 4.0f / 192.0f;
      A.SITE_MULT(j) = 4;
      A.ATOM_SPECIES(j, 1, 1) = j;
      SCATT_TABLES.SPECIES_SYMBOL(j, 1) = rt::fit(symbols[j - 1], 4);
      // The call receives only the species and pattern indices, so the symbol must already be in
      // the table when it runs.
      FIND_SCATT_COEFF(j, 1);
    }
    PATTERN_SETTINGS.Job(1) = 0;
    PHASE_PATTERN_PARAMETERS.NREF_PHASE(1, 1) = 1;
  }

  // Writes the head of the data set and closes the unit, which WRITE_MEM_FILE leaves open for the
  // reflection records. The result stays -1 if no unit was obtained; otherwise it is the number of
  // a unit already closed, useful only for testing its sign.
  static int32_t Mem(int32_t phase = 1) {
    int32_t unit = -1;
    WRITE_MEM_FILE(phase, 1, unit);
    if (unit > 0) rt::close(unit);
    return unit;
  }
};

TEST_F(Maximum_Entropy_Files, XrayDataSet) {
  // The upper-case keyword COMM is cut from the title but the blank after it stays, hence the
  // expected " NaCl".
  JOB_NAMES.JOB_TITLE = rt::fit("COMM NaCl", Title_Length);
  ASSERT_GT(Mem(), 0);
  const std::vector<std::string> expected = {
      "# Title ( up to 70 character )",
      " NaCl",
      "#        a         b         c     alpha      beta     gamma",
      "   5.64020   5.64020   5.64020  90.00000  90.00000  90.00000",
      "# P.O. correction (not necessary for NEUTRON)",
      "# When TORAYA & MARUMO type function is used, add P option.",
      "# IPTYP : -1 = No Correction, 0 = Plate Like, 1 = Needle Like",
      "#          POP1           POP2  IPTYP  JPH  JPK  JPL",
      "      0.0000000      0.0000000     -1    0    0    0     P",
      "# SPG  ORG   NX   NY   NZ    <- Only standard settings are admissible",
      "  225    1  128  128  128",
      "# Total number of electrons per unit cell (for Xrays)",
      "# F(000)      lambda",
      "       112     0.001",
      "# NREF1",
      "      1",
      "#  h   k   l      Fo(R)          Fo(I)        sigma(F)",
  };
  // The whole file is compared, so it also proves that no reflection record follows the column
  // heading. F(000) is 4 x 11 + 4 x 17 = 112 electrons.
  EXPECT_EQ(Lines("job_dys_01.mem"), expected);
}

TEST_F(Maximum_Entropy_Files, OriginDivisionsAndNames) {
  auto& pp = PHASE_PATTERN_PARAMETERS;
  zorl::Set_SpaceGroup("F d -3 m", PHASE_SETTINGS.PHASE_SPG(1));
  // Each axis gets its own number of divisions, even in a cubic group: 3.10 and 3.14 give 124,
  // while 3.15 gives 128. The second number of that line is the origin choice, 2 for F d -3 m
  // against 1 for F m -3 m.
  pp.CELL_PAR(1, 1, 1) = 3.1f;
  pp.CELL_PAR(1, 2, 1) = 3.15f;
  pp.CELL_PAR(1, 3, 1) = 3.14f;
  JOB_NAMES.JOB_TITLE = rt::fit("comm lower case", Title_Length);
  Mem();
  const auto mem = Lines("job_dys_01.mem");
  // Lower-case "comm" is not taken as the keyword, so the title is written whole.
  EXPECT_EQ(mem[1], "comm lower case");
  EXPECT_EQ(mem[10], "  227    2  124  128  124");
  // Phase 12 of job abc.
  JOB_NAMES.CODFIL = rt::fit("abc", Name_Length);
  PHASE_SETTINGS.PHASE_SPG(12) = PHASE_SETTINGS.PHASE_SPG(1);
  for (int32_t p = 1; p <= 11; ++p) PHASE_SETTINGS.Nat(p) = 0;
  PHASE_SETTINGS.Nat(12) = 0;
  Mem(12);
  WRITE_MEM_PRF(12, 1);
  EXPECT_TRUE(std::filesystem::exists("abc_dys_12.mem"));
  const auto prf = Lines("abc_dys_12.prf");
  ASSERT_EQ(prf.size(), 75u);
  EXPECT_EQ(prf[3], "abc_dys_12.mem");
  EXPECT_EQ(prf[7], "abc_dys_12_eps.raw");
}

TEST_F(Maximum_Entropy_Files, NeutronTotalsAndConditionFile) {
  // Neutron pattern: the constant term is the scattering length; H is negative.
  PATTERN_SETTINGS.Job(1) = 1;
  // Clears the X-ray coefficients that SetUp loaded, so that only DFP contributes to the totals.
  for (int32_t s = 1; s <= 2; ++s)
    for (int32_t v = 1; v <= 9; ++v) SCATT_TABLES.SCATT_DATA(v, s, 1) = 0.0f;
  SCATT_TABLES.DFP(1, 1) = 0.363f;
  SCATT_TABLES.DFP(2, 1) = -0.374f;
  Mem();
  EXPECT_EQ(Lines("job_dys_01.mem")[11], "# Total scattering amplitude in 1e-8 cm (for neutrons)");
  // Positive and negative contributions are summed apart: 4 x 0.363 = 1.452 and 4 x (-0.374) =
  // -1.496.
  EXPECT_EQ(Lines("job_dys_01.mem")[13], "     1.452    -1.496     0.001");
  WRITE_MEM_PRF(1, 1);
  const auto prf = Lines("job_dys_01.prf");
  ASSERT_EQ(prf.size(), 75u);
  EXPECT_EQ(prf[0], "$PREFERENCES");
  // This entry is 1 because one scattering length is negative.
  EXPECT_EQ(prf[14], " 1");
  EXPECT_EQ(prf[30], "");
  EXPECT_EQ(prf[40], "0.001 0");
  EXPECT_EQ(prf[43], "   0.050");
  EXPECT_EQ(prf[62], "2000");
  EXPECT_EQ(prf[69], "  1  0  0  0  0  0  0  0");
  EXPECT_EQ(prf[74], " 0");
  // All lengths positive: type 0.
  SCATT_TABLES.DFP(2, 1) = 0.958f;
  // The condition file is formed from the current tables without a new data set, and it replaces
  // the earlier file instead of being appended to it.
  WRITE_MEM_PRF(1, 1);
  EXPECT_EQ(Lines("job_dys_01.prf")[14], " 0");
}

TEST_F(Maximum_Entropy_Files, ReflectionCountLeavesOutExcludedAndSecondWavelength) {
  auto& r = REFLECTION_ARRAYS;
  auto& pp = PHASE_PATTERN_PARAMETERS;
  RUN_ARRAYS.Nph = 10;
  // Rows: phase 1 at 30 (counted), phase 1 at 45 (excluded region 44-46),
  // phase 1 second wavelength, phase 10 at 31 (another phase), phase 10 at 32.
  struct Row {
    int32_t code, phase;
    float pos;
  };
  // Phase 10 repeats the pattern of phase 1: 31.0 is counted, 45.5 lies in the excluded region and
  // 32.0 belongs to the second wavelength. Were its rows taken for phase 1, that count would be 2
  // instead of 1.
  const Row rows[] = {{1, 1, 30.0f}, {1, 1, 45.0f}, {2, 1, 30.1f}, {1, 10, 31.0f}, {1, 10, 45.5f}, {2, 10, 32.0f}};
  for (int32_t i = 1; i <= 6; ++i) {
    int32_t word = 0;
    // The row number serves as the third index, so each packed word is distinct.
    ASSERT_TRUE(Pack_Irefs(1, 1, i, rows[i - 1].code, rows[i - 1].phase, word));
    r.IREFS(i, 1) = word;
    r.REFS(i, 2, 1) = rows[i - 1].pos;
    r.REFS(i, 4, 1) = 2.0f;
  }
  // The stored numbers include the excluded and second-wavelength rows, so the 1 expected below
  // can come only from going through the reflections.
  pp.NREF_PHASE(1, 1) = 3;
  pp.NREF_PHASE(10, 1) = 3;
  PATTERN_SETTINGS.Nex(1) = 1;
  PATTERN_SETTINGS.LowT(1, 1) = 44.0f;
  PATTERN_SETTINGS.HighT(1, 1) = 46.0f;
  // SetUp gives a space group to phase 1 only.
  PHASE_SETTINGS.PHASE_SPG(10) = PHASE_SETTINGS.PHASE_SPG(1);
  for (int32_t p = 2; p <= 10; ++p) PHASE_SETTINGS.Nat(p) = 0;
  Mem(1);
  EXPECT_EQ(Lines("job_dys_01.mem")[15], "      1");
  Mem(10);
  EXPECT_EQ(Lines("job_dys_10.mem")[15], "      1");
  // A zero shift moves the excluded reflection out of the region.
  PATTERN_SETTINGS.PATTERN_PARAMS(1, 1) = 1.5f;
  Mem(1);
  // Whichever sign the shift of 1.5 takes, 45 lands at 43.5 or 46.5, outside 44 to 46. The
  // second-wavelength row is still left out, hence 2 and not 3.
  EXPECT_EQ(Lines("job_dys_01.mem")[15], "      2");
  // Integrated intensities: the stored number.
  pp.Irf(1, 1) = 4;
  Mem(1);
  // Here NREF_PHASE is written as it stands, with no row left out.
  EXPECT_EQ(Lines("job_dys_01.mem")[15], "      3");
}

TEST_F(Maximum_Entropy_Files, CellContentText) {
  float positive = 0.0f, negative = 0.0f;
  std::string text;
  CELL_SCATTERING_CONTENT(1, 1, positive, negative, &text);
  // Species symbols stored in capitals are written with a lower-case second letter, followed by
  // the atoms per cell.
  EXPECT_EQ(text, "  Na4  Cl4");
  EXPECT_NEAR(positive, 112.0f, 0.05f);
  EXPECT_EQ(negative, 0.0f);
}

TEST_F(Maximum_Entropy_Files, TofLorentzCurveAndFactor) {
  auto& s = PATTERN_SETTINGS;
  // With d = 2 the factor is 0.5 x 4 x 16 = 32, and the third argument, the position, has no
  // effect until a curve is chosen.
  s.TOF_CORR_C(1) = 4.0f;
  // Neither form: 0.5 C d^4.
  EXPECT_FLOAT_EQ(TOF_LORENTZ_FACTOR(1, 2.0f, 123.0f), 32.0f);
  // Polynomial 1 + 2x + 3x^2.
  s.TOF_CORR_POLY(1) = true;
  s.TOF_CORR_NPTS(1) = 3;
  s.TOF_CORR_Y(1, 1) = 1.0f;
  s.TOF_CORR_Y(2, 1) = 2.0f;
  s.TOF_CORR_Y(3, 1) = 3.0f;
  // At x = 2 the polynomial gives 1 + 4 + 12 = 17, which then multiplies the 32.
  EXPECT_FLOAT_EQ(TOF_LORENTZ_CURVE(1, 2.0f), 17.0f);
  EXPECT_FLOAT_EQ(TOF_LORENTZ_FACTOR(1, 2.0f, 2.0f), 32.0f * 17.0f);
  // Table (1000, 2), (2000, 4), (3000, 10): below the first point it extends
  // the first interval, at and beyond the last it keeps the last value.
  s.TOF_CORR_POLY(1) = false;
  // The table uses the same count and the same TOF_CORR_Y as the polynomial, so the coefficients
  // are overwritten by ordinates below.
  s.TOF_CORR_TABLE(1) = true;
  const float x[] = {1000.0f, 2000.0f, 3000.0f}, y[] = {2.0f, 4.0f, 10.0f};
  for (int32_t k = 1; k <= 3; ++k) {
    s.TOF_CORR_X(k, 1) = x[k - 1];
    s.TOF_CORR_Y(k, 1) = y[k - 1];
  }
  const std::pair<float, float> cases[] = {{1500.0f, 3.0f}, {2000.0f, 4.0f}, {2500.0f, 7.0f}, {500.0f, 1.0f},
                                           {3000.0f, 10.0f}, {5000.0f, 10.0f}};
  // Between points the curve is linear: 2500 is halfway from 4 to 10, giving 7. At 500 the first
  // slope, 2 per 1000, carries 2 down to 1.
  for (const auto& [at, value] : cases) EXPECT_FLOAT_EQ(TOF_LORENTZ_CURVE(1, at), value) << at;
  EXPECT_FLOAT_EQ(TOF_LORENTZ_FACTOR(1, 2.0f, 2500.0f), 32.0f * 7.0f);
}

TEST_F(Maximum_Entropy_Files, UnwritableFolderStopsTheRun) {
  // The folder does not exist, so opening either file must fail.
  JOB_NAMES.CODFIL = rt::fit("missing/job", Name_Length);
  for (int which = 0; which < 2; ++which) {
    try {
      if (which == 0) Mem();
      else WRITE_MEM_PRF(1, 1);
      ADD_FAILURE() << "no stop";
    } catch (const rt::Stop& stop) {
      EXPECT_NE(stop.status, 0);
    }
    // The stop interrupts the writer, so all units are closed before the next round. The log is
    // reopened for appending, because both error messages are looked for in it after the loop.
    rt::close_all_units();
    rt::open(Log_Unit, rt::Open{.file = "job.log", .status = rt::Status::Unknown, .position = rt::Position::Append});
  }
  const auto log = Lines("job.log");
  for (const char* name : {"missing/job_dys_01.mem Unit:", "missing/job_dys_01.prf Unit:"})
    EXPECT_NE(std::find_if(log.begin(), log.end(),
                           [&](const std::string& l) { return l.find(std::string(" => Error opening file: ") + name) != std::string::npos; }),
              log.end())
        << name;
}

TEST_F(Maximum_Entropy_Files, NoFreeUnitSkipsTheFiles) {
  // Scratch files occupy units until Get_Free_Unit returns a negative number; the size limit ends
  // the loop if that never happens.
  std::vector<int32_t> taken;
  for (;;) {
    int32_t u = -1;
    zorl::Get_Free_Unit(u);
    if (u < 0) break;
    rt::open(u, rt::Open{.status = rt::Status::Scratch});
    taken.push_back(u);
    ASSERT_LT(taken.size(), 100000u);
  }
  // Unlike a failed opening, the lack of a unit does not stop the run: both writers return without
  // creating a file.
  EXPECT_EQ(Mem(), -1);
  WRITE_MEM_PRF(1, 1);
  for (const int32_t u : taken) rt::close(u);
  EXPECT_FALSE(std::filesystem::exists("job_dys_01.mem"));
  EXPECT_FALSE(std::filesystem::exists("job_dys_01.prf"));
  const auto log = Lines("job.log");
  // One message is expected from each of the two writers.
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.find("No free unit") != std::string::npos; }), 2);
}

}  // namespace
}  // namespace brovenix::testing
