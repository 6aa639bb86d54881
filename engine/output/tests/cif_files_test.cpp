// The CIF family: the full, simple and powder-pattern CIFs read back by a
// second reader (python3-gemmi, data/read_cif_with_gemmi.py) give the cell,
// atoms, displacements, occupancies and standard deviations that the
// refinement left; the lines the layouts fix (dates, titles, data names,
// hexagonal cells, type symbols, mode deviations) as written; the file names
// of the job's family and its VESTA file.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "engine/output/cif_files.h"
#include "engine/output/program_input_files.h"
#include "engine/output/tests/output_test_support.h"
#include "engine/output/vesta_file.h"
#include "engine/structure_factors/scattering_tables.h"
#include "engine/run/run_clock.h"
#include "engine/run/run_mode.h"

namespace brovenix::testing {
namespace {

constexpr double Eight_Pi2 = 78.95683520871486;

bool Gemmi_Installed() {
  static const bool installed = Python({"-c", "import gemmi"});
  return installed;
}

// gemmi's lines for a CIF; false when gemmi cannot read the file.
bool Gemmi_Lines(const std::string& file, std::vector<std::string>& lines) {
  const std::string script = std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/read_cif_with_gemmi.py";
  if (!Python({script, file, file + ".gemmi"})) return false;
  std::ifstream in(file + ".gemmi");
  lines.clear();
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return true;
}

// The fields of gemmi's line that begins with key (and, for atoms, label).
std::vector<std::string> Fields(const std::vector<std::string>& lines, const std::string& key) {
  for (const auto& l : lines)
    if (l.rfind(key + " ", 0) == 0) {
      std::istringstream in(l.substr(key.size()));
      std::vector<std::string> f;
      for (std::string w; in >> w;) f.push_back(w);
      return f;
    }
  return {};
}

#define REQUIRE_GEMMI(file, lines)                                                     \
  if (!Gemmi_Installed()) {                                                            \
    if (std::getenv("CI")) FAIL() << "python3-gemmi is not installed";                 \
    GTEST_SKIP() << "python3-gemmi not installed (scripts/deps/engine-output.txt)";   \
  }                                                                                    \
  ASSERT_TRUE(Gemmi_Lines(file, lines)) << "gemmi cannot read " << (file)

// NaCl in F m -3 m refined for pattern 1: a refined (parameter 1), Na with
// a refined Biso (parameter 2) and occupancy (parameter 3), Cl anisotropic
// with refined beta11 (parameter 4); the file's date fixed.
class Cif_Files : public Output_Test {
 protected:
  void SetUp() override {
    Output_Test::SetUp();
    CIF_OUTPUT_STATE.reset();
    auto& ph = PHASE_SETTINGS;
    auto& A = ATOM_ARRAYS;
    auto& pp = PHASE_PATTERN_PARAMETERS;
    auto& R = REFINED_PARAMETER_ARRAYS;
    Run_Clock.DATE_TIME_TEXT = rt::fit("    Date: 05/03/2019  Time: 10:11:12.345", 70);
    JOB_NAMES.JOB_TITLE = rt::fit("NaCl test", Title_Length);
    zorl::Set_SpaceGroup("F m -3 m", ph.PHASE_SPG(1));
    zorl::Cell_Metrics_Setup({5.6402f, 5.6402f, 5.6402f}, {90.0f, 90.0f, 90.0f}, ph.PHASE_CELL(1));
    ph.PHASE_NAME(1) = rt::fit("NaCl rock salt", 164);
    ph.Laue(1) = 14;
    ph.Nat(1) = 2;
    ph.OCC_NORM(1) = 1.0f;
    ph.PHASE_ANISO_LEVEL(1) = 1;
    for (int32_t j = 1; j <= 3; ++j) pp.CELL_PARNUM(1, j, 1) = 1;
    pp.CELL_VOLUME(1, 1, 1) = 179.425f;
    pp.CELL_VOLUME(2, 1, 1) = 0.0009f;  // sigma 0.03
    R.VALX(1) = 5.64023f;
    R.SVALX(1) = 0.00012f;
    const char* labels[] = {"Na", "Cl"};
    const char* types[] = {"NA+1", "CL-1"};
    for (int32_t k = 1; k <= 2; ++k) {
      A.ATOM_LABEL(k) = rt::fit(labels[k - 1], 6);
      A.Typ(k) = rt::fit(types[k - 1], 4);
      A.SITE_MULT(k) = 4;
      A.ATOM_PAR(k, 5) = 4.0f / 192.0f;
      for (int32_t c = 1; c <= 3; ++c) A.ATOM_PAR(2, c) = 0.5f;
    }
    SCATT_TABLES.reset();
    for (int32_t k = 1; k <= 2; ++k) {
      A.ATOM_SPECIES(k, 1, 1) = k;
      SCATT_TABLES.SPECIES_SYMBOL(k, 1) = rt::fit(k == 1 ? "NA" : "CL", 4);
      FIND_SCATT_COEFF(k, 1);
    }
    A.N_t(1) = 0;
    A.ATOM_PAR(1, 4) = 1.2f;
    A.ATOM_NUM(1, 4) = 2;
    R.VALX(2) = 1.25f;
    R.SVALX(2) = 0.04f;
    A.ATOM_NUM(1, 5) = 3;
    R.SVALX(3) = 0.0004f;
    A.N_t(2) = 2;
    for (int32_t i = 13; i <= 15; ++i) A.ATOM_PAR(2, i) = 0.005f;
    A.ATOM_NUM(2, 13) = 4;
    R.SVALX(4) = 0.0002f;
  }

  // U from a beta of the cubic cell: beta / (2 pi^2 a*^2).
  static double U_Of_Beta(double beta) { return beta * 5.6402 * 5.6402 / 19.739208; }
};

TEST_F(Cif_Files, FullCifReadsBackTheRefinedCellAndAtoms) {
  WRITE_CIF_TEMPLATE("job.cif", 1, 1);
  EXPECT_FALSE(rt::is_open(Cif_Output_Unit));
  std::vector<std::string> g;
  REQUIRE_GEMMI("job.cif", g);
  EXPECT_EQ(g[0], "block global");
  EXPECT_EQ(g[1], "block NaCl");
  const auto cell = Fields(g, "cell");
  ASSERT_EQ(cell.size(), 14u);
  for (int j = 0; j < 3; ++j) {
    EXPECT_NEAR(std::stod(cell[2 * j]), 5.64023, 1e-6);
    EXPECT_NEAR(std::stod(cell[2 * j + 1]), 0.00012, 1e-9);
  }
  EXPECT_EQ(cell[6], "90");
  EXPECT_EQ(cell[7], "0");
  EXPECT_NEAR(std::stod(cell[12]), 179.43, 1e-9);
  EXPECT_NEAR(std::stod(cell[13]), 0.03, 1e-9);
  EXPECT_EQ(Fields(g, "group"), (std::vector<std::string>{"F_m_-3_m"}));
  EXPECT_EQ(Fields(g, "operators"), (std::vector<std::string>{"192"}));
  // label x sx y sy z sz U sU occ socc adp type
  const auto na = Fields(g, "atom Na"), cl = Fields(g, "atom Cl");
  ASSERT_EQ(na.size(), 12u);
  EXPECT_NEAR(std::stod(na[6]), 1.25 / Eight_Pi2, 5e-5);
  EXPECT_NEAR(std::stod(na[7]), 0.04 / Eight_Pi2, 5e-5);
  EXPECT_NEAR(std::stod(na[8]), 1.0, 1e-4);
  EXPECT_NEAR(std::stod(na[9]), 0.0004 * 48.0, 1e-3);  // the deviation divided by f = 4/192
  EXPECT_EQ(na[10], "Uiso");
  EXPECT_EQ(na[11], "Na+1");
  ASSERT_EQ(cl.size(), 12u);
  EXPECT_NEAR(std::stod(cl[0]), 0.5, 1e-9);
  EXPECT_NEAR(std::stod(cl[6]), U_Of_Beta(0.005), 5e-5);
  EXPECT_EQ(cl[10], "Uani");
  const auto aniso = Fields(g, "aniso Cl");
  ASSERT_EQ(aniso.size(), 12u);
  EXPECT_NEAR(std::stod(aniso[0]), U_Of_Beta(0.005), 5e-5);
  EXPECT_NEAR(std::stod(aniso[1]), U_Of_Beta(0.0002), 5e-5);
  EXPECT_EQ(aniso[3], "0");  // beta22 fixed
  EXPECT_TRUE(Fields(g, "aniso Na").empty());
  // Powder form: the reliability items are there, with the phase's reflections.
  EXPECT_EQ(Fields(g, "item _refine_ls_number_reflns"), (std::vector<std::string>{"1", "0"}));
  EXPECT_EQ(Fields(g, "item _pd_meas_number_of_points"), (std::vector<std::string>{"2001", "0"}));
}

TEST_F(Cif_Files, FullCifLinesTheLayoutFixes) {
  auto& s = PATTERN_SETTINGS;
  s.PATTERN_PARAMS(1, 1) = 0.02f;
  s.Thmin(1) = 10.0f;
  WRITE_CIF_TEMPLATE("job.cif", 1, 1);
  const auto lines = Lines("job.cif");
  for (const char* l : {"#      Date: 05/03/2019  Time: 10:11:12.345", "_audit_creation_date  05/03/2019  ",
                        "_audit_creation_method  \"Brovenix Suite\"", "; 'NaCl test'", "data_NaCl ",
                        "_cell_length_a                       5.64023(12)",
                        "_cell_length_b                       5.64023(12)", "_cell_volume                         179.43(3)",
                        "_refine_ls_number_reflns                     1", "_pd_proc_2theta_range_min                9.9800",
                        "# 6. POWDER SPECIMEN AND CRYSTAL DATA", "_pd_meas_number_of_points         2001",
                        "_pd_meas_2theta_range_min         10.00000",
                        "_diffrn_radiation_type     'X-ray' ", "_computing_structure_refinement      BROVENIX"})
    EXPECT_TRUE(Has_Line(lines, l)) << l;
  // Laboratory X-rays: no wavelength in the radiation lines, one in section 8.
  EXPECT_FALSE(Has_Line(lines, "_diffrn_radiation_wavelength           1.54056"));
  EXPECT_TRUE(Has_Line(lines, "_pd_proc_wavelength                    1.540560"));
  EXPECT_EQ(lines.back(), "# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ");
  // Two patterns: the title from its fifth character; single-crystal form
  // for integrated intensities.
  Reset_Output_Problem();
  Small_Problem(2);
  JOB_NAMES.JOB_TITLE = rt::fit("LaB6 test", Title_Length);
  JOB_NAMES.INT_PATTERN(2) = true;
  PHASE_PATTERN_PARAMETERS.Jtyp(1, 2) = 1;
  PATTERN_SETTINGS.Lambda1(2) = 1.594f;
  WRITE_CIF_TEMPLATE("job_2.cif", 1, 2);
  const auto two = Lines("job_2.cif");
  EXPECT_TRUE(Has_Line(two, "; ' test'"));
  EXPECT_TRUE(Has_Line(two, "# 6. CRYSTAL DATA"));
  EXPECT_TRUE(Has_Line(two, "_diffrn_radiation_wavelength           1.59400"));
  EXPECT_TRUE(Has_Line(two, "_refine_ls_number_reflns             ?"));
  EXPECT_TRUE(Has_Line(two, "_computing_data_reduction            'DATARED (ZORL-v.1)'"));
  EXPECT_FALSE(Has_Line(two, "# 6. POWDER SPECIMEN AND CRYSTAL DATA"));
}

// The older build's full and powder CIFs: its May 2011 banner without date
// or audit lines, the items its dictionary lacked marked, phase blocks that
// never open with data_global, names cut at 30 characters as stored, plain
// types, Uiso for N_t 0 alone (a fixed Biso without Bov) and the cell taken
// from its refined parameter whatever the job.
TEST_F(Cif_Files, OlderBuildFullAndPowderCif) {
  struct Older_Build {
    Older_Build() { Run_Mode.BROVENIX32 = true; }
    ~Older_Build() { Run_Mode.BROVENIX32 = false; }
  } older;
  auto& A = ATOM_ARRAYS;
  PATTERN_SETTINGS.Job(1) = 2;  // a job whose cell the current build takes as stored
  PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 2, 1) = 0.3f;  // Bov
  A.ATOM_NUM(1, 4) = 0;                                 // Na: fixed Biso 1.2
  RUN_ARRAYS.Nph = 2;
  PHASE_SETTINGS.PHASE_NAME(2) = rt::fit("  second phase with a name longer than thirty", 164);
  zorl::Set_SpaceGroup("P 1", PHASE_SETTINGS.PHASE_SPG(2));
  zorl::Cell_Metrics_Setup({4.0f, 5.0f, 6.0f}, {90.0f, 90.0f, 90.0f}, PHASE_SETTINGS.PHASE_CELL(2));
  WRITE_CIF_TEMPLATE("job.cif", 2, 1);
  auto lines = Lines("job.cif");
  ASSERT_GT(lines.size(), 20u);
  EXPECT_EQ(lines[1], "###      Brovenix-generated CIF output file  (version: May 2011)           ###");
  // Header lines 17 to 19 become one blank line; the global block has no audit lines.
  EXPECT_EQ(lines[15], "# Improvements will be progressively added as needed.");
  const std::vector<std::string> next(lines.begin() + 16, lines.begin() + 22);
  EXPECT_EQ(next, (std::vector<std::string>{" ", "#" + std::string(77, '='), " data_global", "#" + std::string(77, '='),
                                            " ", "# PROCESSING SUMMARY (IUCr Office Use Only)"}));
  for (const char* l : {"_diffrn_detector_area_resol_mean     ? # Not in version 2.0.1",
                        "    _atom_site_adp_type              # Not in version 2.0.1",
                        "    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'",
                        "_cell_length_a                       5.64023(12)",
                        // Na: N_t 0 with a fixed Biso: 1.2 / 8 pi^2, without Bov; Cl anisotropic.
                        " Na  0.00000  0.00000  0.00000  0.01520  1.000(19) Uiso NA+1  "})
    EXPECT_TRUE(Has_Line(lines, l)) << l;
  EXPECT_EQ(Count_Lines(lines, "data_global"), 0);
  EXPECT_EQ(Count_Lines(lines, " data_global"), 1);
  EXPECT_TRUE(Has_Line(lines, "data_NaCl rock salt                "));
  EXPECT_TRUE(Has_Line(lines, "data_  second phase with a name lon"));
  for (const auto& l : lines) {
    EXPECT_EQ(l.find("_audit_creation"), std::string::npos) << l;
    EXPECT_EQ(l.find("Date:"), std::string::npos) << l;
  }
  // An atom with N_t 4 gets "." and no U value.
  A.N_t(1) = 4;
  WRITE_CIF_TEMPLATE("job.cif", 2, 1);
  EXPECT_TRUE(Has_Line(Lines("job.cif"), " Na  0.00000  0.00000  0.00000  1.000(19) . NA+1  "));
  // The single-crystal form marks its items.
  PATTERN_SETTINGS.Cry = 1;
  WRITE_CIF_TEMPLATE("job.cif", 1, 1);
  lines = Lines("job.cif");
  for (const char* l : {"_diffrn_reflns_theta_full            ?   # Not in version 2.0.1",
                        "_diffrn_measured_fraction_theta_max  ?   # Not in version 2.0.1",
                        "_diffrn_measured_fraction_theta_full ?   # Not in version 2.0.1",
                        "_reflns_number_gt                    ?  # Not in version 2.0.1",
                        "_reflns_threshold_expression         ?  # Not in version 2.0.1",
                        "_refine_ls_R_factor_gt               ?   # Not in version 2.0.1",
                        "_refine_ls_wR_factor_ref             ?   # Not in version 2.0.1",
                        "_refine_ls_goodness_of_fit_ref       ?   # Not in version 2.0.1",
                        "_refine_ls_shift/su_max              ?   # Not in version 2.0.1",
                        "_refine_ls_shift/su_mean             ?   # Not in version 2.0.1"})
    EXPECT_TRUE(Has_Line(lines, l)) << l;
  // The powder CIF has no date line and no audit lines.
  JOB_NAMES.DATA_FILE(1) = rt::fit("pattern", Name_Length);
  PATTERN_SETTINGS.Cry = 0;
  WRITE_POWDER_CIF("pattern_prof.cif", 1);
  rt::close(Cif_Output_Unit);
  const auto powder = Lines("pattern_prof.cif");
  const std::string rule47 = "#" + std::string(46, '=');
  ASSERT_GE(powder.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(powder.begin(), powder.begin() + 8),
            (std::vector<std::string>{" ", rule47, "# Powder diffraction pattern number   1", rule47, " ", "data_pattern", " ",
                                      "_pd_block_id    pattern"}));
}

TEST_F(Cif_Files, HexagonalCellTypeSymbolsAndOverallDisplacement) {
  auto& ph = PHASE_SETTINGS;
  auto& A = ATOM_ARRAYS;
  ph.Laue(1) = 11;
  auto& pp = PHASE_PATTERN_PARAMETERS;
  pp.CELL_PAR(1, 6, 1) = 120.0f;
  pp.CELL_PARNUM(1, 4, 1) = pp.CELL_PARNUM(1, 6, 1) = 1;  // ignored for the angles
  ph.PHASE_NAME(1) = rt::fit("  LaB6 standard", 164);
  ph.Jbt(1) = -10;
  ph.Nat(1) = 4;
  const char* labels[] = {"Fe1", "Fe2", "O1", "Cu1"};
  const char* types[] = {"MFE3", "MFE3", "QUAD", "QUAD"};
  const int32_t kinds[] = {1, 0, 0, 0};
  for (int32_t k = 1; k <= 4; ++k) {
    A.ATOM_LABEL(k) = rt::fit(labels[k - 1], 6);
    A.Typ(k) = rt::fit(types[k - 1], 4);
    A.N_t(k) = kinds[k - 1];
    A.SITE_MULT(k) = 192;
    A.ATOM_PAR(k, 5) = 1.0f;
    A.ATOM_PAR(k, 4) = 0.5f;
    A.ATOM_NUM(k, 4) = A.ATOM_NUM(k, 5) = 0;
    for (int32_t c = 1; c <= 3; ++c) A.ATOM_PAR(k, c) = 0.0f;
  }
  pp.PHASE_PAR(1, 2, 1) = 0.3f;  // Bov
  WRITE_CIF_TEMPLATE("job.cif", 1, 1);
  std::vector<std::string> g;
  REQUIRE_GEMMI("job.cif", g);
  EXPECT_EQ(g[1], "block LaB6");
  const auto cell = Fields(g, "cell");
  ASSERT_EQ(cell.size(), 14u);
  EXPECT_EQ(cell[0], cell[2]);
  EXPECT_EQ(cell[1], cell[3]);
  EXPECT_EQ(cell[7], "0");
  EXPECT_EQ(cell[10], "120");
  EXPECT_EQ(cell[11], "0");
  const std::map<std::string, std::string> symbols{{"Fe1", "Fe"}, {"Fe2", "MfE3"}, {"O1", "O"}, {"Cu1", "Cu"}};
  for (const auto& [label, symbol] : symbols) {
    const auto f = Fields(g, "atom " + label);
    ASSERT_EQ(f.size(), 12u) << label;
    EXPECT_EQ(f[11], symbol) << label;
    // A fixed Biso takes the phase's overall displacement parameter.
    EXPECT_NEAR(std::stod(f[6]), 0.8 / Eight_Pi2, 5e-6) << label;
  }
  const auto lines = Lines("job.cif");
  EXPECT_TRUE(Has_Line(lines, "data_LaB6 "));
  EXPECT_TRUE(Has_Line(lines, "_cell_angle_gamma                    120.000"));
  // Anisotropic level set but no atom with N_t 2 or 3: one row of unknowns.
  EXPECT_TRUE(Has_Line(lines, "? ? ? ? ? ? ? ?"));
  // The simple CIF leaves the overall parameter out.
  WRITE_SIMPLE_CIF("job_parent.cif", 1, 1);
  REQUIRE_GEMMI("job_parent.cif", g);
  EXPECT_NEAR(std::stod(Fields(g, "atom O1")[6]), 0.5 / Eight_Pi2, 5e-6);
  // A symmetry-mode job writes its parent structure before any other CIF
  // has set the occupancy normaliser (0 until then, which gave INF): the
  // simple CIF sets it. Fe1 and Fe2 share the first site, each full.
  ph.OCC_NORM(1) = 0.0f;
  WRITE_SIMPLE_CIF("job_parent.cif", 1, 1);
  REQUIRE_GEMMI("job_parent.cif", g);
  for (const char* label : {"Fe1", "O1"}) EXPECT_NEAR(std::stod(Fields(g, std::string("atom ") + label)[8]), 0.5, 1e-5) << label;
}

TEST_F(Cif_Files, SymmetryModePhaseTakesItsDeviationsFromTheModes) {
  auto& ph = PHASE_SETTINGS;
  auto& R = REFINED_PARAMETER_ARRAYS;
  ph.Jbt(1) = 6;
  ph.N_vector_modes(1) = 3;
  ph.VECTOR_MODES.allocate(3, 1);
  ph.SCALAR_MODES.allocate(1, 1);
  const float components[] = {0.0003f, 0.0008f, 0.0f};
  for (int32_t e = 1; e <= 3; ++e) {
    auto& m = ph.VECTOR_MODES(e, 1);
    m.Nm = e;
    m.Atm = rt::fit(e == 3 ? "Cl" : "Na", 6);
    m.Coeff = 1.0f;
    m.Vector(1) = components[e - 1];
    m.Vector(2) = 0.0f;
    m.Vector(3) = 0.0f;
    ph.Mode_Amplitude_Code(e, 1) = 10 + e;
    R.SVALX(10 + e) = 1.0f;
  }
  // One occupational mode after the three displacive ones.
  ph.N_amplitudes(1) = 3;
  ph.Has_Occupational_Modes(1) = true;
  ph.N_scalar_modes(1) = 1;
  ph.SCALAR_MODES(1, 1).Nm = 1;
  ph.SCALAR_MODES(1, 1).Atm = rt::fit("Na", 6);
  ph.SCALAR_MODES(1, 1).Occ_funct = 0.5f;
  ph.Mode_Amplitude_Code(4, 1) = 15;
  R.SVALX(15) = 0.02f;
  // No species of the phase to list: the atom-type loop gets one row of
  // unknown values, so that the file stays a CIF.
  ATOM_ARRAYS.ATOM_SPECIES(1, 1, 1) = ATOM_ARRAYS.ATOM_SPECIES(2, 1, 1) = 0;
  ATOM_ARRAYS.ATOM_PAR(1, 1) = 0.1234f;
  ATOM_ARRAYS.SITE_MULT(1) = 192;
  ATOM_ARRAYS.ATOM_PAR(1, 5) = 1.0f;
  WRITE_CIF_TEMPLATE("job.cif", 1, 1);
  std::vector<std::string> g;
  REQUIRE_GEMMI("job.cif", g);
  const auto na = Fields(g, "atom Na"), cl = Fields(g, "atom Cl");
  ASSERT_EQ(na.size(), 12u);
  // sqrt(0.0003^2 + 0.0008^2) = 0.00085: four decimals and "(9)".
  EXPECT_EQ(na[0], "0.1234");
  EXPECT_EQ(na[1], "0.0009");
  EXPECT_EQ(na[3], "0");  // y: no mode moves it
  EXPECT_NEAR(std::stod(na[9]), 0.01, 1e-9);
  ASSERT_EQ(cl.size(), 12u);
  EXPECT_EQ(cl[1], "0");  // a mode whose component is 0
  EXPECT_TRUE(Has_Line(Lines("job.cif"), "? ? ? ? ? ? ? ? ? ? ? ? ?"));
}

// A monoclinic phase read from its control file by the reader, with one
// atom whose six betas are refined: the single-crystal instruction file
// gives the U values that gemmi reads from the CIF, to the printed digits.
TEST(Shelx_And_Cif, BetaRefinedAtomHasTheSameUInBothFiles) {
  struct Folder : Output_Test {
    void TestBody() override {}
    using Output_Test::SetUp;
    using Output_Test::TearDown;
  } job;
  job.SetUp();
  Reset_Output_Problem();
  SCATT_TABLES.reset();
  CIF_OUTPUT_STATE.reset();
  std::filesystem::copy_file(std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/mono_betas.pcr", "mono.pcr");
  std::filesystem::copy_file(std::string(MORVELAN_SOURCE_DIR) + "/examples/nacl-sx/nacl_sx.int", "mono.int");
  Read_Job_Control_File("mono");
  ASSERT_EQ(ATOM_ARRAYS.N_t(2), 2);
  Run_Clock.DATE_TIME_TEXT = rt::fit("    Date: 05/03/2019  Time: 10:11:12.345", 70);
  WRITE_SHELX_TEMPLATE(1);
  WRITE_CIF_TEMPLATE("mono.cif", 1, 1);
  std::vector<std::string> g;
  REQUIRE_GEMMI("mono.cif", g);
  // CIF order U11 U22 U33 U12 U13 U23; the instruction file's U11 U22 on the
  // atom line, U33 U23 U13 U12 on its continuation line.
  const auto aniso = Fields(g, "aniso O");
  ASSERT_EQ(aniso.size(), 12u);
  std::ifstream in("mono.ins");
  std::vector<std::string> ins;
  for (std::string l; std::getline(in, l);) ins.push_back(l);
  const auto at = std::find_if(ins.begin(), ins.end(), [](const std::string& l) { return l.rfind("O ", 0) == 0; });
  ASSERT_NE(at, ins.end());
  ASSERT_NE(at + 1, ins.end());
  ASSERT_NE(at->find(" = "), std::string::npos) << *at;
  std::istringstream first(at->substr(10)), second(*(at + 1));
  double x, y, z, sof, u11, u22, u33, u23, u13, u12;
  first >> x >> y >> z >> sof >> u11 >> u22;
  second >> u33 >> u23 >> u13 >> u12;
  ASSERT_TRUE(first && second) << *at << "\n" << *(at + 1);
  EXPECT_NEAR(x, 0.12, 1e-9);
  const double shelx[6] = {u11, u22, u33, u12, u13, u23};
  for (int i = 0; i < 6; ++i) {
    const double cif = std::stod(aniso[2 * i]);
    EXPECT_NE(cif, 0.0) << i;
    // The CIF prints one to five decimals by its deviation, the instruction file five.
    EXPECT_NEAR(shelx[i], cif, 0.5e-5 + 0.5 * std::stod(aniso[2 * i + 1])) << "U" << i;
  }
  job.TearDown();
}

TEST_F(Cif_Files, PowderCifPointsAndReflections) {
  auto& s = PATTERN_SETTINGS;
  auto& R = REFLECTION_ARRAYS;
  JOB_NAMES.DATA_FILE(1) = rt::fit("pattern", Name_Length);
  // Points 1..100 excluded (20.00 to 20.99), the limits included.
  s.Nex(1) = 1;
  s.LowT(1, 1) = 20.0f;
  s.HighT(1, 1) = 20.99f;
  // A second-wavelength reflection and a satellite of k = (0 0 1/2).
  PHASE_PATTERN_PARAMETERS.NREF_PHASE(1, 1) = 3;
  int32_t word = 0;
  Pack_Irefs(2, 0, 0, 2, 1, word);
  R.IREFS(2, 1) = word;
  R.REFS(2, 2, 1) = 30.1f;
  Pack_Irefs(0, 0, 1, 1, 1, word);
  R.IREFS(3, 1) = word;
  R.REFS(3, 2, 1) = 31.0f;
  R.REFS(3, 4, 1) = 2.0f;
  R.IHKL(3, 1) = 1;
  PHASE_SETTINGS.Nvk(1) = 1;
  PHASE_SETTINGS.PVK(3, 1, 1) = 0.5f;
  R.FHASEN(1, 1) = 3.14159265f;
  R.FOBS(1, 1) = 98.5f;
  WRITE_POWDER_CIF("pattern_prof.cif", 1);
  EXPECT_TRUE(rt::is_open(Cif_Output_Unit));  // left open
  rt::flush(Cif_Output_Unit);
  std::vector<std::string> g;
  REQUIRE_GEMMI("pattern_prof.cif", g);
  EXPECT_EQ(g[0], "block pattern");
  EXPECT_EQ(Fields(g, "points"), (std::vector<std::string>{"1901"}));
  EXPECT_EQ(Fields(g, "item _pd_proc_number_of_points"), (std::vector<std::string>{"1901", "0"}));
  const auto point = Fields(g, "point");
  ASSERT_EQ(point.size(), 7u);
  EXPECT_EQ(point[0], "101");
  EXPECT_EQ(Fields(g, "reflections"), (std::vector<std::string>{"2"}));
  const auto lines = Lines("pattern_prof.cif");
  EXPECT_TRUE(Has_Line(lines, "# Powder diffraction pattern number   1"));
  EXPECT_TRUE(Has_Line(lines, "_pd_proc_number_of_points   1901"));
  EXPECT_TRUE(Has_Line(lines, "   2   0   0  6  1  o         98.5000      100.0000  180.00   2.82010"));
  EXPECT_TRUE(Has_Line(lines, "   0.00   0.00   1.50  0  1  o          0.0000        0.0000    0.00   2.00000"));
  // A second call for the same name while the file is open appends.
  WRITE_POWDER_CIF("pattern_prof.cif", 1);
  rt::flush(Cif_Output_Unit);
  EXPECT_EQ(Count_Lines(Lines("pattern_prof.cif"), "# Powder diffraction pattern number   1"), 2);
  rt::close(Cif_Output_Unit);
}

TEST_F(Cif_Files, FamilyOfTheJobAndItsVestaFile) {
  Reset_Output_Problem();
  Small_Problem(2);
  CIF_OUTPUT_STATE.reset();
  zorl::Set_SpaceGroup("F m -3 m", PHASE_SETTINGS.PHASE_SPG(1));
  PATTERN_SETTINGS.Rpa = -1;
  JOB_NAMES.DATA_FILE(2) = rt::fit("second", Name_Length);
  PATTERN_SETTINGS.Pattern_To_Plot = 2;
  Write_Cif_Family();
  for (const char* f : {"job_1.cif", "job_2.cif", "pattern_prof.cif", "second_prof.cif", "job.vesta"})
    EXPECT_TRUE(std::filesystem::exists(f)) << f;
  const auto vesta = Lines("job.vesta");
  const std::vector<std::string> head{"#VESTA_FORMAT_VERSION 3.1.9", " ", " ", "CRYSTAL", "TITLE", "   pattern",
                                      " ", "IMPORT_STRUCTURE", "job_2.cif", " ", "IMPORT_DENSITY 1",
                                      "+1.000000E+000 job_2.pgrid", " ", "BOUND",
                                      "    -0.1      1.1      -0.1      1.1      -0.1     1.1 ",
                                      "  0   0   0   0  0", "SBOND", "  0 0 0 0", " ", "STYLE", "MODEL   2  1  0",
                                      "SURFS   0  1  1", "SECTS  96  0", "POLYS  0"};
  EXPECT_EQ(vesta, head);
  // Integrated-intensity jobs: the full CIF of pattern 1 only.
  std::filesystem::remove("job_1.cif");
  PATTERN_SETTINGS.Cry = 1;
  Write_Cif_Family();
  EXPECT_TRUE(std::filesystem::exists("job.cif"));
  EXPECT_FALSE(std::filesystem::exists("job_1.cif"));
}

TEST_F(Cif_Files, VestaFileOfAPhaseWithBondsAndPolyhedra) {
  auto& ph = PHASE_SETTINGS;
  auto& A = ATOM_ARRAYS;
  JOB_NAMES.JOB_TITLE = rt::fit("COMM Spinel", Title_Length);
  ph.CELL_INFO_TEXT(1) = rt::fit("box -0.2 1.2 -0.2 1.2 0 1", 80);
  ph.Nat(1) = 2;
  A.ATOM_INFO_TEXT(1) = rt::fit("CONN Fe O 0.0 2.2 POLY Fe", 80);
  A.ATOM_INFO_TEXT(2) = rt::fit("CONN O O 0.0 2.9", 80);
  WRITE_VESTA(Vesta_Request{.phase_mark = true, .phase = 12, .structure = "job12.mcif", .vector_scale = 0.75f});
  const auto lines = Lines("job12.vesta");
  const std::vector<std::string> expected{"#VESTA_FORMAT_VERSION 3.1.9", " ", " ", "CRYSTAL", "TITLE", "   Spinel",
                                          " ", "IMPORT_STRUCTURE", "job12.mcif", " ", "BOUND",
                                          " -0.2 1.2 -0.2 1.2 0 1" + std::string(55, ' '), "  0   0   0   0  0",
                                          "SBOND", "  1  Fe  O   0.0 2.2 POLY Fe  0  1  1  0  1",
                                          "  2  O   O   0.0 2.9  0  1  0  0  1", "  0 0 0 0", " ", "STYLE",
                                          "MODEL   2  1  0", "SURFS   0  1  1", "SECTS  96  0", "POLYS  1",
                                          "VECTS     0.75000"};
  EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace brovenix::testing
