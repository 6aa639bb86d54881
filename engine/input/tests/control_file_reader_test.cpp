// The control-file reader: both layouts from fixture files, and a table of
// single-line mutations with the status and message each must give.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input/control_file_lines.h"
#include "engine/input/control_file_phase.h"
#include "engine/input/control_file_reader.h"
#include "engine/input/control_file_writer.h"
#include "engine/input/input_value_ranges.h"
#include "engine/input/tests/input_test_support.h"
#include "engine/run/engine_error_state.h"
#include "engine/run/job_names.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/run_mode.h"
#include "engine/structure_factors/form_factor_fit.h"
#include "engine/structure_factors/scattering_tables.h"
#include "runtime/console.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix::testing {
namespace {

std::vector<std::string> fixture_lines(const std::string& name) {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/" + name);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

class Control_File_Test : public Codes_Folder_Test {
 protected:
  void SetUp() override {
    Codes_Folder_Test::SetUp();
    Run_Mode.reset();
    JOB_NAMES.reset();
    Engine_Error_State.reset();
    JOB_NAMES.CODFIL = rt::fit("job", Name_Length);
    JOB_NAMES.DATA_FILE(1) = rt::fit("data", Name_Length);
    std::ofstream("brovenix.dim") << "MaxPOINT = 2000 ! points\nMaxREFLX = 500 ! reflections\nMaxPARAM = 60 ! parameters\n"
                                  << "MaxOVERL = 100 ! overlaps\n";
  }
  void TearDown() override {
    DEALLOC_ARRAYS();
    Codes_Folder_Test::TearDown();
  }
  // Reads the lines as the control file (open on unit 1, as the run driver leaves it).
  void read(const std::vector<std::string>& lines) {
    std::ofstream out("job.pcr");
    for (const std::string& l : lines) out << l << "\n";
    out.close();
    rt::open(pcr::Control_Unit, rt::Open{.file = "job.pcr", .status = rt::Status::Old, .action = rt::Action::Read});
    rt::ConsoleCapture console;
    READ_PCR();
    rt::close(pcr::Control_Unit);
    output_ = console.out();
  }
  // Line k (from 1) of the reader's messages as written from the texts the reader must give.
  static std::string golden(int k) {
    std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/reader_messages.txt");
    std::string line;
    for (int i = 0; i < k; ++i) std::getline(in, line);
    return line + "\n";
  }
  static std::string messages() {
    std::string all;
    for (int k = 1; k <= zorl::Line_Reader_State.message_count; ++k) all += rt::trim(zorl::Line_Reader_State.message_lines(k)) + "\n";
    return all;
  }
  // The lines of an example job (relative to examples/) or, with
  // "fixture:", of a fixture of the tests; with "layered:", the example with
  // the c axis of its first phase a layer axis (a command block before its
  // phase line), whose z coordinates are lengths along it.
  static std::vector<std::string> job_lines(const std::string& job) {
    const bool layered = job.rfind("layered:", 0) == 0;
    const std::string examples = std::string(MORVELAN_TEST_SOURCE_DIR) + "/../../../examples/";
    const std::string path = job.rfind("fixture:", 0) == 0 ? std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/" + job.substr(8)
                             : layered                     ? examples + job.substr(8)
                                                           : examples + job;
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    if (layered) {
      const auto head = std::find_if(lines.begin(), lines.end(),
                                     [](const std::string& l) { return l.rfind("!Nat Dis Ang", 0) == 0; });
      if (head != lines.begin() && head != lines.end())
        lines.insert(head - 1, {"COMMANDS", "LAYER_C 1", "END COMMANDS"});
    }
    return lines;
  }
  // The line with its blank-separated item k (from 0) replaced by value;
  // "" when the line has no such item.
  static std::string with_item(const std::string& line, size_t k, const std::string& value) {
    std::istringstream words(line);
    std::vector<std::string> items;
    for (std::string w; words >> w;) items.push_back(w);
    if (k >= items.size()) return "";
    items[k] = value;
    std::string text = " ";
    for (const std::string& w : items) text += w + " ";
    return text;
  }
  // A fresh reader for the next case of a table.
  void fresh_case() {
    Codes_Test::TearDown();
    Codes_Test::SetUp();
    JOB_NAMES.CODFIL = rt::fit("job", Name_Length);
    JOB_NAMES.DATA_FILE(1) = rt::fit("data", Name_Length);
  }
  std::string output_;
};

TEST_F(Control_File_Test, SinglePatternLayout) {
  read(fixture_lines("single_pattern.pcr"));
  ASSERT_EQ(zorl::Line_Reader_State.status, 0) << messages();
  const PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  EXPECT_EQ(rt::trim(JOB_NAMES.JOB_TITLE), "Single-pattern job with every block of the frame");
  EXPECT_TRUE(s.Single_Pattern_Layout);
  EXPECT_FLOAT_EQ(s.Chi2_Previous, 12.34f);
  // The phase block: the cell becomes the coefficients of 1/d^2, codes as written.
  const PHASE_PATTERN_PARAMETERS_Type& q = PHASE_PATTERN_PARAMETERS;
  EXPECT_NEAR(q.PHASE_PAR(1, 6, 1), 1.0f / (5.6402f * 5.6402f), 1.0e-7f);
  EXPECT_NEAR(q.PHASE_PAR(1, 11, 1), 0.0f, 1.0e-9f);
  EXPECT_FLOAT_EQ(q.PHASE_CODE(1, 6, 1), 21.0f);
  EXPECT_FLOAT_EQ(q.PHASE_CODE(1, 1, 1), 11.0f);
  EXPECT_FLOAT_EQ(q.PHASE_PAR(1, 5, 1), 0.01f);
  EXPECT_FLOAT_EQ(q.CELL_PAR(1, 1, 1), 5.6402f);
  EXPECT_EQ(RUN_ARRAYS.NPATT, 1);
  EXPECT_EQ(RUN_ARRAYS.MaxPARAM, 60);
  EXPECT_EQ(RUN_ARRAYS.Nph, 1);
  EXPECT_EQ(s.Nba(1), 3);
  EXPECT_TRUE(s.BKG_INTERPOLATED(1));  // points joined by straight lines
  EXPECT_EQ(s.Opt, 0);  // Opt 2 leaves the switch off
  EXPECT_TRUE(s.Aut_Flag);
  EXPECT_EQ(s.NCY, 1);
  EXPECT_FLOAT_EQ(s.Eps, 0.01f);
  EXPECT_FLOAT_EQ(s.Thmax(1), 120.0f);
  EXPECT_FLOAT_EQ(s.muR(1), 0.5f);
  EXPECT_EQ(s.Iabscor(1), 4);
  EXPECT_FLOAT_EQ(s.muR2(1), 0.5f);  // ratio between 0 and 1: 2nd-muR takes muR
  EXPECT_FLOAT_EQ(s.Wdt(1), 3.0f);
  // Background points under "backgd": inside an excluded region (limits
  // included) kept, a small code refined, a larger one kept.
  EXPECT_FLOAT_EQ(s.PATTERN_CODES(14, 1), 0.0f);
  EXPECT_FLOAT_EQ(s.PATTERN_CODES(15, 1), 1.0f);
  EXPECT_FLOAT_EQ(s.PATTERN_CODES(16, 1), 0.06f);
  EXPECT_FLOAT_EQ(s.PATTERN_PARAMS(15, 1), 90.0f);
  EXPECT_FLOAT_EQ(s.HighT(1, 1), 10.0f);
  EXPECT_FLOAT_EQ(s.PATTERN_PARAMS(1, 1), 0.0123f);
  EXPECT_FLOAT_EQ(s.PATTERN_CODES(1, 1), 1.0f);  // "zero" in the VARY line
  EXPECT_EQ(RUN_ARRAYS.N_Refined, 2);
  EXPECT_EQ(REFINED_PARAMETER_ARRAYS.ILI(1), 1);
  EXPECT_FLOAT_EQ(REFINED_PARAMETER_ARRAYS.VLIM2(1), 1.0f);
  EXPECT_FLOAT_EQ(REFINED_PARAMETER_ARRAYS.LIM_DVX(1), 0.5f);
  EXPECT_FLOAT_EQ(REFINED_PARAMETER_ARRAYS.LIM_VX(1), 1.0f);
  EXPECT_EQ(REFINED_PARAMETER_ARRAYS.LIM_JPOUT(1), 0);
  EXPECT_FLOAT_EQ(REFINED_PARAMETER_ARRAYS.DVX(1), 0.0f);  // the cycle's array is not touched
  EXPECT_EQ(rt::trim(REFINED_PARAMETER_ARRAYS.NAMPAR(1)), "Zero");
  EXPECT_EQ(s.LinRestr_NCoeff(1), 2);  // two terms: the third pair of the line is ignored
  EXPECT_FLOAT_EQ(s.LinRestr_Coeff(2, 1), -1.0f);
  EXPECT_EQ(s.LinRestr_ParNum(2, 1), 2);
  EXPECT_EQ(s.LinRestr_ParNum(3, 1), 0);
  EXPECT_EQ(rt::trim(s.LinRestr_TempCond(1)), "T");
  EXPECT_FLOAT_EQ(s.PLOT_MIN(1), 15.0f);
  EXPECT_FLOAT_EQ(s.PLOT_MAX(1), 110.0f);
  EXPECT_EQ(s.Ls2(1), 4);
}

// A WGHT line keeps its six coefficients when the closing word is missing
// (unrefined); a line that cannot be read takes the defaults, and both say so.
TEST_F(Control_File_Test, WeightingLinesWithoutTheirWordOrUnreadable) {
  std::ofstream("data1.dat") << "x";
  std::ofstream("data2.int") << "x";
  struct Case {
    std::string line;
    int32_t refine;
    float a, f;
    std::string message;
  };
  const Case cases[] = {
      {"WGHT 0.1 0.2 0.3 0.4 0.5 0.6 refine", 1, 0.1f, 0.6f, ""},
      {"WGHT 0.1 0.2 0.3 0.4 0.5 0.6 fixed", 0, 0.1f, 0.6f, ""},
      {"WGHT 0.1 0.2 0.3 0.4 0.5 0.6", 0, 0.1f, 0.6f, "without \"refine\" or \"fixed\": its coefficients are kept fixed"},
      {"WGHT 0.1 0.2 x", 0, 0.2f, 1.0f / 3.0f, "cannot be read"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = fixture_lines("multi_pattern.pcr");
    for (std::string& l : lines)
      if (l.rfind("WGHT", 0) == 0) l = c.line;
    read(lines);
    ASSERT_EQ(zorl::Line_Reader_State.status, 0) << messages();
    const WGHT_Record& w = RUN_ARRAYS.WGHT(2);
    EXPECT_EQ(w.refine_flag, c.refine) << c.line;
    EXPECT_FLOAT_EQ(w.a, c.a) << c.line;
    EXPECT_FLOAT_EQ(w.f, c.f) << c.line;
    if (c.message.empty())
      EXPECT_EQ(output_.find("WGHT line"), std::string::npos) << output_;
    else
      EXPECT_NE(output_.find(" => WGHT line of pattern 2 " + c.message),
                std::string::npos)
          << output_;
    DEALLOC_ARRAYS();
  }
}

// Nba 1, a background read from a file: the line of the four transform
// values a, b, c, d and the line of their codes, as the writer writes them
// (an a below 1.0E-10 becomes 1).
TEST_F(Control_File_Test, BackgroundFromAFileReadsItsFourTransformValuesAndCodes) {
  for (const bool zero_scale : {false, true}) {
    std::vector<std::string> lines = fixture_lines("single_pattern.pcr");
    lines[3] = "   0   7   1   1   1   0   0   0   0   0   0   0   0   1   0   0   0   2   1";
    lines.erase(lines.begin() + 14, lines.begin() + 17);  // no background points
    lines.erase(lines.begin() + 10);                      // nor the VARY line
    const auto zero_line = std::find_if(lines.begin(), lines.end(),
                                        [](const std::string& l) { return l.find("MORE ->Patt#") != std::string::npos; });
    ASSERT_NE(zero_line, lines.end());
    lines.insert(zero_line + 2, {"!   Background Tranf_coefficients/codes for Pattern#  1",
                                 zero_scale ? "       0.00000       2.00000       0.01000      -0.10000"
                                            : "       1.50000       2.00000       0.01000      -0.10000",
                                 "      21.00000      31.00000       0.00000       0.00000"});
    read(lines);
    ASSERT_EQ(zorl::Line_Reader_State.status, 0) << messages();
    const PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
    EXPECT_EQ(s.Nba(1), 1);
    EXPECT_EQ(s.Nba_Sign(1), 1);
    EXPECT_FLOAT_EQ(s.PATTERN_PARAMS(14, 1), zero_scale ? 1.0f : 1.5f);
    EXPECT_FLOAT_EQ(s.PATTERN_PARAMS(15, 1), 2.0f);
    EXPECT_FLOAT_EQ(s.PATTERN_PARAMS(16, 1), 0.01f);
    EXPECT_FLOAT_EQ(s.PATTERN_PARAMS(17, 1), -0.1f);
    EXPECT_FLOAT_EQ(s.PATTERN_CODES(14, 1), 21.0f);
    EXPECT_FLOAT_EQ(s.PATTERN_CODES(15, 1), 31.0f);
    EXPECT_FLOAT_EQ(s.PATTERN_CODES(16, 1), 0.0f);
    EXPECT_EQ(RUN_ARRAYS.Nph, 1);
    TearDown();  // a fresh reader for the next case
    SetUp();
  }
}

// Nba -2, a Fourier-filtered background: the additional profiles are added
// with their coefficients, but a refinement code on one is refused.
TEST_F(Control_File_Test, FourierFilteredBackgroundRefusesRefinedProfileCoefficients) {
  for (const char* codes : {"  0 0", "  0 21"}) {
    std::vector<std::string> lines = fixture_lines("single_pattern.pcr");
    lines[3] = "   0   7   1  -2   1   0   0   0   0   0   0   0   0   1   0   0   0   2   1";
    lines.erase(lines.begin() + 14, lines.begin() + 17);  // no background points
    lines.erase(lines.begin() + 10);                      // nor the VARY line
    const auto zero_line = std::find_if(lines.begin(), lines.end(),
                                        [](const std::string& l) { return l.find("MORE ->Patt#") != std::string::npos; });
    ASSERT_NE(zero_line, lines.end());
    *(zero_line + 1) = "  0.01230    0.0 0.00000    0.0 0.00000    0.0 0.000000    0.00   2";
    lines.insert(zero_line + 2, {"  2 0.5 0.6", codes, "  300.0"});
    read(lines);
    const PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
    if (codes[4] == '0') {
      ASSERT_EQ(zorl::Line_Reader_State.status, 0) << messages();
      EXPECT_EQ(s.BKG_PROFILE_COUNT(1), 2);
      EXPECT_FLOAT_EQ(s.Fourier_Window(1), 300.0f);
    } else {
      EXPECT_NE(zorl::Line_Reader_State.status, 0);
      EXPECT_NE(messages().find(" Background profile 2 of pattern#   1: its coefficient cannot be refined with a "
                                "Fourier-filtered background (Nba=-2)"),
                std::string::npos)
          << messages();
    }
    TearDown();  // a fresh reader for the next case
    SetUp();
  }
}

// A time-of-flight pattern with a resolution file (Res 5) takes the bank
// angle TWOTH of the file, not the value of its zero line.
TEST_F(Control_File_Test, ResolutionFileBankAngleWins) {
  std::ofstream("data1.dat") << "x";
  std::ofstream("data2.dat") << "x";
  {
    std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/irf/tof_lookup.irf");
    std::ofstream("bank.irf") << in.rdbuf();
  }
  std::vector<std::string> lines = fixture_lines("multi_pattern.pcr");
  lines[7] = "   1   9   0   0   0   0   3   0   5   0   1   0   0   0";
  lines.insert(lines.begin() + 12, "bank.irf");
  read(lines);
  ASSERT_EQ(zorl::Line_Reader_State.status, 0) << messages();
  ASSERT_FALSE(Engine_Error_State.flag) << Engine_Error_State.message;
  const PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  EXPECT_FLOAT_EQ(s.TOF_2THETA(2), 145.0f);
  EXPECT_NEAR(s.PATTERN_PARAMS(9, 2), 2.0f * std::sin(72.5f * 0.017453292f), 1.0e-6f);
  EXPECT_FLOAT_EQ(s.PATTERN_CODES(9, 2), 0.0f);
}

TEST_F(Control_File_Test, MultiPatternLayout) {
  std::ofstream("data1.dat") << "x";
  std::ofstream("data2.int") << "x";
  read(fixture_lines("multi_pattern.pcr"));
  ASSERT_EQ(zorl::Line_Reader_State.status, 0) << messages();
  const PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  EXPECT_FALSE(s.Single_Pattern_Layout);
  EXPECT_EQ(RUN_ARRAYS.NPATT, 2);
  // The phase in both patterns: the second-wavelength widths of pattern 1 (its
  // Ratio is negative); the time-of-flight Voigt line of pattern 2 keeps only Pref1 and Pref2.
  const PHASE_PATTERN_PARAMETERS_Type& q = PHASE_PATTERN_PARAMETERS;
  EXPECT_FLOAT_EQ(q.PHASE_PAR(1, 43, 1), 0.02f);
  EXPECT_FLOAT_EQ(q.PHASE_PAR(1, 1, 2), 2.0f);
  EXPECT_FLOAT_EQ(q.PHASE_PAR(1, 47, 2), 1.0f);
  EXPECT_FLOAT_EQ(q.PHASE_PAR(1, 14, 2), 0.0f);
  EXPECT_FLOAT_EQ(q.PHASE_CODE(1, 37, 2), 0.0f);
  EXPECT_NEAR(q.PHASE_PAR(1, 8, 2), 1.0f / (5.6402f * 5.6402f), 1.0e-7f);
  EXPECT_FLOAT_EQ(s.W_PAT(1), 0.25f);
  EXPECT_FLOAT_EQ(s.W_PAT(2), 0.75f);
  EXPECT_EQ(s.Opt, 1);
  EXPECT_EQ(rt::trim(JOB_NAMES.DATA_FILE(1)), "data1");
  EXPECT_EQ(rt::trim(JOB_NAMES.DATA_EXT(1)), ".dat");
  EXPECT_EQ(rt::trim(JOB_NAMES.DATA_EXT(2)), ".int");  // only that file exists
  EXPECT_EQ(s.Nba(1), 5);
  EXPECT_EQ(s.Nba_Sign(1), -1);
  EXPECT_FALSE(s.BKG_INTERPOLATED(1));  // Chebychev coefficients, not points
  EXPECT_TRUE(s.Neutron_Data(2));
  EXPECT_FALSE(s.Neutron_Data(1));
  // Neutron (Debye-Scherrer) patterns take the perpendicular and parallel
  // displacement terms.
  EXPECT_TRUE(s.PERP_PAR_DISPLACEMENT(2));
  EXPECT_FALSE(s.PERP_PAR_DISPLACEMENT(1));
  EXPECT_EQ(RUN_ARRAYS.WGHT(2).refine_flag, 1);
  EXPECT_FLOAT_EQ(RUN_ARRAYS.WGHT(2).f, 0.6f);
  EXPECT_TRUE(s.UVW_LAMBDA2_ON(1));
  EXPECT_FLOAT_EQ(s.Ratio(1), 0.5f);
  EXPECT_EQ(s.Iabscor(1), 2);
  EXPECT_FLOAT_EQ(s.muR2(1), 0.2f);
  EXPECT_EQ(s.Prf(2), 3);  // time of flight
  EXPECT_FLOAT_EQ(s.Lambda1(2), 1.0f);
  EXPECT_FLOAT_EQ(s.Thmin(2), 1000.0f);
  EXPECT_EQ(RUN_ARRAYS.N_Refined, 7);
  // Chebychev background: two pairs, the comment line ends it.
  EXPECT_FLOAT_EQ(s.PATTERN_PARAMS(25, 1), 12.0f);
  EXPECT_FLOAT_EQ(s.PATTERN_PARAMS(26, 1), 0.0f);
  // The seven-word time-of-flight zero line; FIX zero; the bank angle.
  EXPECT_FLOAT_EQ(s.PATTERN_PARAMS(1, 2), -5.0f);
  EXPECT_FLOAT_EQ(s.PATTERN_CODES(1, 2), 0.0f);
  EXPECT_FLOAT_EQ(s.EFFECTIVE_DTT(1, 2), 6000.0f);
  EXPECT_FLOAT_EQ(s.TOF_2THETA(2), 90.0f);
  EXPECT_NEAR(s.PATTERN_PARAMS(9, 2), 1.41421f, 1.0e-5f);
  EXPECT_FLOAT_EQ(s.PATTERN_PARAMS(14, 2), 1.0f);
  EXPECT_FLOAT_EQ(s.PATTERN_CODES(14, 2), 1.0f);
}

// A range line of the multi-pattern layout holds Thmin, Step and Thmax alone
// or all five items: one without its Step would read Thmax as the step.
TEST_F(Control_File_Test, MultiPatternRangeLineThatLostAValueIsRefused) {
  std::ofstream("data1.dat") << "x";
  std::ofstream("data2.int") << "x";
  std::vector<std::string> lines = fixture_lines("multi_pattern.pcr");
  lines[25] = "  10.0 120.0 0.0 0.0";
  read(lines);
  EXPECT_EQ(zorl::Line_Reader_State.status, 100);
  EXPECT_NE(messages().find("Error reading line     26: it holds 4 items, its layout 3 or 5: a value is missing"),
            std::string::npos)
      << messages();
  lines[25] = "  10.0 0.02 120.0";
  fresh_case();
  read(lines);
  EXPECT_EQ(zorl::Line_Reader_State.status, 0) << messages();
  EXPECT_FLOAT_EQ(PATTERN_SETTINGS.Thmax(1), 120.0f);
}

// Each case replaces one line of the single-pattern fixture (0-based index).
// A contribution flag is 0 or 1: any other value is refused where it is read
// (a large one overflowed the test of which phases a pattern uses).
TEST_F(Control_File_Test, ContributionFlagOtherThanZeroOrOneIsRefused) {
  std::ofstream("data1.dat") << "x";
  std::ofstream("data2.int") << "x";
  std::vector<std::string> lines = fixture_lines("multi_pattern.pcr");
  ASSERT_EQ(lines[45], "  1  1");
  lines[45] = "  1  2147483647";
  read(lines);
  EXPECT_EQ(zorl::Line_Reader_State.status, 100);
  EXPECT_EQ(messages(), " The contribution of phase 1 to pattern  2 must be 0 or 1, not 2147483647 (line    46)\n");
}

TEST_F(Control_File_Test, MutationsGiveTheirStatusAndMessage) {
  struct Case {
    size_t line;
    const char* text;
    int status;
    const char* message;  // a part of the messages
    size_t line2 = 0;     // a second line changed with it (0: none)
    const char* text2 = "";
  };
  const std::string one_distance = "0 1 0 0.0 0.0 0.0 2 0 0 0 0 0.0 0 0 0", one_angle = "0 0 1 0.0 0.0 0.0 2 0 0 0 0 0.0 0 0 0";
  // The phase with one special reflection (More 1, Nsp_Ref 1), given with no
  // propagation vector or with one and its opposite (Nvk -1); the reflection
  // line (h k l nvk and five value-code pairs) follows the asymmetry codes,
  // and the phase's vector after it.
  const std::string more = "\n   0   0   0   0   0   0  1.0 0.0 0.0 0.0   0   1   0   0";
  const std::string one_special = "   0   0   0 0.0 0.0 0.0   2   0   0   0   0   0.0   0   0   1" + more,
                    paired_special = "   0   0   0 0.0 0.0 0.0   2   0   0   0   0   0.0  -1   0   1" + more;
  const std::string asy_codes = "  0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n", pairs = " 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0",
                    vector = "\n  0.0 0.0 0.5\n  0.0 0.0 0.0";
  const auto special = [&](const char* ivk, bool with_vector) {
    return asy_codes + "   2   0   0   " + ivk + pairs + (with_vector ? vector : "");
  };
  const std::string nvk1 = special("1", false), nvk0 = special("0", false), nvk_minus = special("-1", false),
                    paired2 = special("2", true), paired3 = special("3", true);
  const Case cases[] = {
      // Values that take the calculation to an infinity, and indices into the
      // tables a line names: refused with the line.
      {32, "1E30 0.0 0.0 0.0 0.0 0.0 0", 100,
       "The scale factor  0.100000E+31 of phase 1 in pattern  1 (line    33) lies beyond +/-1E12"},
      {32, "-1E15 0.0 0.0 0.0 0.0 0.0 0", 100, "The scale factor -0.100000E+16 of phase 1"},
      {32, "1E12 0.0 0.0 0.0 0.0 0.0 0", 0, ""},
      // cells that make no lattice
      {38, "0.0 5.6402 5.6402 90.0 90.0 90.0", 100, "The a 0.00000 in line    39 lies outside 0.1 to 9999:"},
      {38, "5.6402 -5.6402 5.6402 90.0 90.0 90.0", 100, "The b -5.64020 in line    39 lies outside 0.1 to 9999:"},
      {38, "1E20 5.6402 5.6402 90.0 90.0 90.0", 100, "The a 0.100000E+21 in line    39 lies outside 0.1 to 9999:"},
      {38, "5.6402 5.6402 5.6402 90.0 180.0 90.0", 100, "The beta 180.000 in line    39 lies outside 1 to 179:"},
      {38, "5.6402 5.6402 5.6402 90.0 200.0 90.0", 100, "The beta 200.000 in line    39 lies outside 1 to 179:"},
      // A cell line that lost c: the angles would move left, 90 taken for c.
      {38, "5.6402 5.6402 90.0 90.0 90.0", 100, "Error reading line     39: it holds 5 items, its layout 6: item 6 is missing"},
      {43, "A1 B1 0 0.5 0.5 0.5 2.5 0.1", 100,
       "Soft distance constraint#   1 of phase 1: rotation index 0 in line    44\n"
       "  (a rotation index is 1 to 36, or -36 to -1 for the rotation times -1)",
       28, one_distance.c_str()},
      {43, "A1 B1 37 0.5 0.5 0.5 2.5 0.1", 100, "rotation index 37 in line    44", 28, one_distance.c_str()},
      {43, "A1 B1 -2147483647 0.5 0.5 0.5 2.5 0.1", 100, "rotation index -2147483647 in line    44", 28,
       one_distance.c_str()},
      {43, "A1 B1 -36 0.5 0.5 0.5 2.5 0.1", 0, "", 28, one_distance.c_str()},
      {43, "A1 B1 C1 36 -37 0 0 0 0 0 0 90.0 0.1", 100,
       "Soft angle constraint#   1 of phase 1: rotation index -37 in line    44", 28, one_angle.c_str()},
      {43, "A1 B1 C1 0 1 0 0 0 0 0 0 90.0 0.1", 100, "Soft angle constraint#   1 of phase 1: rotation index 0 in line", 28,
       one_angle.c_str()},
      {3, "   0   7  17   3   1   0   0   0   0   0   0   0   0   1   0   0   0   0   1", 100, "Wrong number of phases"},
      {3, "   0   7   1 378   1   0   0   0   0   0   0   0   0   1   0   0   0   0   1", 100,
       "Number of backg. points/pattern: 378\n Maximum Number of backg. points/pattern: 377\n Too many background points"},
      {3, "   0   7   1   3  31   0   0   0   0   0   0   0   0   1   0   0   0   0   1", 100,
       "Number of excl. regions/pattern:   31\n  Maximum number of excl. regions/pattern:   30\n Too many excluded regions"},
      // An x axis the range and instrument lines have no layout for.
      {3, "   0   7   1   3   1   0   0   0   0   0   0   0   0   1   0  -1   0   0   1", 100,
       "The x axis of pattern  1 (Uni) must be 0 (2theta), 1 (TOF), 2 (energy) or 10 (Laue), not -1"},
      {3, "   0   7   1   3   1   0   0   0   0   0   0   0   0   1   0   3   0   0   1", 100, "(Laue), not 3"},
      {3, "   0   7   1   3   x   0", 7, "Please check your input file at line:"},
      {3, "Npatt 2", 7, "Please check your input file at line:"},
      {44, "    60     0.0000   1.0000    -0.5000  0  Zero", 0, ""},
      {44, "    61     0.0000   1.0000    -0.5000  0  Zero", 100, "Limits of parameter 61 given in line    45: parameters run from 1 to    60"},
      {46, "  Rest1  11  1.0  0.01  T", 100, "The NCoeff 11 in line    47 lies outside 0 to 10:"},
      {47, "  1.0 x", 100, "Error reading the  1 linear restraints#"},
      // A number beyond the single-precision reals, or NaN, is refused where
      // it is read instead of ending the run in NaN R-factors.
      {12, "  0  0.0005  1.00  1.00  3.5e38  1.00     10.0000   0.020000   120.0000   0.000   0.000", 100,
       "Error reading the items of line     13: a number that is not finite (beyond the range of its item)\n"
       " 0  0.0005  1.00  1.00  3.5e38"},
      {14, "   10.0000   -4e38     0.00", 100, "Error reading the items of line     15: a number that is not finite"},
      {38, "  5.6402 5.6402 1e39 90.0 90.0 90.0", 100, "Error reading the items of line     39: a number that is not finite"},
      // The count that sizes a single-crystal job's normal equations.
      {20, " 32767    !Number of refined parameters", 100,
       "Number of refined parameters:      32767 in line    21\n         Maximum (MaxPARAM):    60\n Wrong number of refined parameters"},
      {20, "    -1    !Number of refined parameters", 100, "Wrong number of refined parameters"},
      {20, "    60    !Number of refined parameters", 0, ""},
      // The pattern to plot names one of the job's patterns (0: the first).
      {50, "     15.000     110.000       2", 100,
       "The pattern to plot 2 in line    51 is not a pattern of this job (1 to  1)"},
      {50, "     15.000     110.000      -1", 100, "The pattern to plot -1 in line    51"},
      {50, "     15.000     110.000      81", 100, "The pattern to plot 81 in line    51"},
      {50, "     15.000     110.000       0", 0, ""},
      // A special reflection's propagation-vector number names a vector of
      // its phase (0 for H itself; with Nvk -1 the opposite is vector 2).
      {42, nvk1.c_str(), 100,
       "Special reflection#   1 of phase 1 in pattern  1: propagation-vector number 1 in line    45\n"
       "  (the phase has no propagation vector: 0 for H itself)",
       28, one_special.c_str()},
      {42, nvk_minus.c_str(), 100, "propagation-vector number -1 in line    45", 28, one_special.c_str()},
      {42, nvk0.c_str(), 0, "", 28, one_special.c_str()},
      {42, paired3.c_str(), 100, "propagation-vector number 3 in line    45\n  (the phase has propagation vectors 1 to  2",
       28, paired_special.c_str()},
      {42, paired2.c_str(), 0, "", 28, paired_special.c_str()},
  };
  for (const Case& c : cases) {
    fresh_case();
    std::vector<std::string> lines = fixture_lines("single_pattern.pcr");
    ASSERT_LT(c.line, lines.size());
    lines[c.line] = c.text;
    if (c.line2 > 0) lines[c.line2] = c.text2;
    read(lines);
    EXPECT_EQ(zorl::Line_Reader_State.status, c.status) << c.text << "\n" << messages();
    EXPECT_NE(messages().find(c.message), std::string::npos) << c.text << "\n" << messages();
  }
}

// The demo job: one X-ray phase of two atoms read end to end; the cell slots
// hold the coefficients of 1/d^2 (G*11 = 1/a^2 for the cube), codes as written.
TEST_F(Control_File_Test, DemoJobReadsWhole) {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/../../../examples/nacl/nacl.pcr");
  ASSERT_TRUE(in) << "the demo job cannot be read";
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  read(lines);
  ASSERT_EQ(zorl::Line_Reader_State.status, 0) << messages();
  const PHASE_PATTERN_PARAMETERS_Type& q = PHASE_PATTERN_PARAMETERS;
  for (int slot : {6, 7, 8}) EXPECT_NEAR(q.PHASE_PAR(1, slot, 1), 0.0314348f, 1.0e-7f) << slot;
  for (int slot : {9, 10, 11}) EXPECT_NEAR(q.PHASE_PAR(1, slot, 1), 0.0f, 1.0e-9f) << slot;
  EXPECT_FLOAT_EQ(q.PHASE_CODE(1, 1, 1), 21.0f);
  EXPECT_FLOAT_EQ(q.PHASE_CODE(1, 5, 1), 51.0f);
  EXPECT_EQ(PHASE_SETTINGS.Nat(1), 2);
  EXPECT_EQ(PHASE_SETTINGS.Nsym(1), 24);
  EXPECT_FLOAT_EQ(PHASE_SETTINGS.SF_FACTOR(1), 8.0f);
  EXPECT_EQ(rt::trim(ATOM_ARRAYS.ATOM_LABEL(2)), "Cl");
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(2, 1), 0.5f);
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_CODE(2, 4), 41.0f);
}

// Damaged lines of the demo job: an atom line that ends before its last value
// (a lost field: the values after it would shift into the wrong slots; the
// switches after the values may be left out, as the suite writes them) and a special-reflection count
// far beyond the phase's parameter slots (refused before it sizes anything).
TEST_F(Control_File_Test, DemoJobWithADamagedLineIsRefusedWithTheLine) {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/../../../examples/nacl/nacl.pcr");
  ASSERT_TRUE(in) << "the demo job cannot be read";
  std::vector<std::string> demo;
  for (std::string l; std::getline(in, l);) demo.push_back(l);
  struct Case {
    size_t line;  // from 0
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {31, "Na     NA+1   0.00000  0.00000  0.00000  1.00000",
       "Error reading the atom line     32: 6 items, but its values need 7\n Na     NA+1   0.00000  0.00000  0.00000"},
      {31, "Na     NA+1   0.00000  0.00000", "Error reading the atom line     32: 4 items, but its values need 7"},
      {31, "Na     NA+1   0.00000  0.00000  0.00000  1e39   0.02083   0   0   0    0",
       "Error reading the items of line     32: a number that is not finite"},
      {27, "   2   0   0 0.0 0.0 1.0   0   0   0   0   0         0.000   0   5   1\n"
           "   0   0   0   0   0   0  1.0 0.0 0.0 0.0   0   2147483647   0   0",
       "Too many special reflections for phase 1 in pattern  1\n Nsp_Ref: 2147483647 in line    29\n Maximum:   360"},
  };
  for (const Case& c : cases) {
    fresh_case();
    std::vector<std::string> lines = demo;
    lines[c.line] = c.text;
    read(lines);
    EXPECT_EQ(zorl::Line_Reader_State.status, 100) << c.text << "\n" << messages();
    EXPECT_NE(messages().find(c.message), std::string::npos) << c.text << "\n" << messages();
  }
  EXPECT_TRUE(Special_Reflection_Table.Index.empty());  // nothing was sized by the count
}

// A resolution value that is finite but beyond any instrument (1E38 for a
// conversion constant or a width of the look-up list) would make every width
// it enters infinite: refused with the file named.
TEST_F(Control_File_Test, ResolutionFileWithAnAbsurdValueIsRefused) {
  std::vector<std::string> irf;
  {
    std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/irf/tof_lookup.irf");
    for (std::string l; std::getline(in, l);) irf.push_back(l);
  }
  struct Case {
    size_t line;  // of the resolution file, from 0
    const char* text;
    const char* message;  // "" when the file reads
  };
  const Case cases[] = {
      {8, "D2TOF      1e38        -1.54000         0.50000        -9.20000",
       "The resolution file bank.irf of pattern 2 gives the value 0.100000E+39: no resolution value reaches 1E10"},
      {14, "         1.20000       2.2e15          3.00000         0.20000         0.03000         1.50000",
       "The resolution file bank.irf of pattern 2 gives the value 0.220000E+16"},
      {14, "         1.20000       2.2e9           3.00000         0.20000         0.03000         1.50000", ""},
  };
  for (const Case& c : cases) {
    std::ofstream("data1.dat") << "x";
    std::ofstream("data2.dat") << "x";
    std::vector<std::string> lines = irf;
    lines[c.line] = c.text;
    {
      std::ofstream out("bank.irf");
      for (const std::string& l : lines) out << l << "\n";
    }
    std::vector<std::string> pcr = fixture_lines("multi_pattern.pcr");
    pcr[7] = "   1   9   0   0   0   0   3   0   5   0   1   0   0   0";
    pcr.insert(pcr.begin() + 12, "bank.irf");
    read(pcr);
    ASSERT_FALSE(Engine_Error_State.flag) << Engine_Error_State.message;
    if (std::string(c.message).empty()) {
      EXPECT_EQ(zorl::Line_Reader_State.status, 0) << c.text << "\n" << messages();
    } else {
      EXPECT_EQ(zorl::Line_Reader_State.status, 100) << c.text << "\n" << messages();
      EXPECT_NE(messages().find(c.message), std::string::npos) << c.text << "\n" << messages();
    }
    TearDown();  // a fresh reader for the next case
    SetUp();
  }
}

// Values that the run cannot use, and the nearest ones it can: each example
// job with one line replaced either reads (message "") or is refused with
// the line named.
TEST_F(Control_File_Test, ValuesTheRunCannotUseAreRefusedWithTheLine) {
  struct Case {
    const char* job;  // example job, relative to examples/, or a fixture of the tests
    size_t line;      // from 0
    const char* text;
    const char* message;  // "" when the file reads
  };
  const Case cases[] = {
      // An atom line that lost a value: the first switch moved into Occ. Lines
      // with their values alone, with every switch, or in the suite's layout
      // (no Spc, every value with a decimal point) read as before.
      {"nacl/nacl.pcr", 31, "Na     NA+1   0.00000  0.00000  1.00000   0.02083   0   0   0    0",
       "Error reading the atom line     32: a value is missing, and the switches after it moved into the values"},
      {"nacl/nacl.pcr", 31, "Na     NA+1   0.00000  0.00000  0.00000  1.00000   1", ""},
      {"nacl/nacl.pcr", 31, "Na     NA+1   0.00000  0.00000  0.00000  1.00000   0.02083   0   0   0", ""},
      {"nacl/nacl.pcr", 31, "Na     NA+1   0  0  0  1  1   0   0   0    0", ""},
      // A coordinate from 2^23 on holds no fraction in single precision: the
      // one just below is taken (with the warning of a coordinate beyond 1.2).
      {"nacl/nacl.pcr", 31, "Na     NA+1   8388608.0  0.00000  0.00000  1.00000   0.02083   0   0   0    0",
       "The fractional coordinate  0.838861E+07 of atom Na (line    32) has no fractional part in single precision"},
      {"nacl/nacl.pcr", 33, "Cl     CL-1   0.50000  0.50000  -1E30  1.00000   0.02083   0   0   0    0",
       "The fractional coordinate -0.100000E+31 of atom Cl (line    34) has no fractional part in single precision"},
      {"nacl/nacl.pcr", 31, "Na     NA+1   8388607.0  0.00000  -8388607.0  1.00000   0.02083   0   0   0    0", ""},
      // An operator that reads as a singular matrix (a digit, a sign or a
      // letter lost) is no operator of any group, in every form of input.
      {"cr-helix/cr_helix.pcr", 37, "GENERATORS x1,x2,x,x4,1;-x1,-x2,-x3,-x4,1",
       "The operator x1,x2,x,x4,1 is not invertible"},
      {"cr-helix/cr_helix.pcr", 37, "GENERATORS x1,x2,x,x4,1;-x1,-x2,-x3,-x4,1", "\n in line     38: GENERATORS x1,x2,x,x4,1"},
      {"cr-helix/cr_helix.pcr", 37, "GENR x1,x2,x3,-x3",
       "is not invertible (its matrix is singular) from the generators: x1,x2,x3,-x3\n in line     38: GENR x1,x2,x3,-x3"},
      {"cr-helix/cr_helix.pcr", 37, "GENR -x1,-x2,-x3,-x4,1", ""},
      {"mn-af/mn_af.pcr", 60, "SYMM x,y,x", "Error reading the symmetry operator: SYMM x,y,x of phase  2 (line    61)"},
      {"mn-af/mn_af.pcr", 61, "MSYM u,v,u,0.0",
       "Error reading the symmetry operator: MSYM u,v,u,0.0 of phase  2 (line    62)\n  The operator is not invertible"},
      // The heights of additional background profiles (More 2): one for
      // each profile counted, each in the background's range.
      {"nacl/nacl.pcr", 20, "  0.00000   11.0 0.00000    0.0 0.00000    0.0 0.000000    0.00   2\n   2   0.5   3E38\n   0.0  0.0",
       "The height of profile 2 0.300000E+39 in line    22 lies outside -1E12 to 1E12:"},
      {"nacl/nacl.pcr", 20, "  0.00000   11.0 0.00000    0.0 0.00000    0.0 0.000000    0.00   2\n   2   0.5\n   0.0  0.0",
       "Error reading line     22: it holds 2 items, its layout 3: item 3 is missing"},
      {"nacl/nacl.pcr", 20, "  0.00000   11.0 0.00000    0.0 0.00000    0.0 0.000000    0.00   2\n   2   0.5  -1E12\n   0.0  0.0", ""},
      // Background points out of order; two at one place make a step.
      {"nacl/nacl.pcr", 14, "   10.0000   100.0     0.00",
       "The background points of pattern 1: point 2 at 10.0000 (line 15) is not above the point before it, at 20.0000"},
      {"nacl/nacl.pcr", 14, "   20.0000   120.0     0.00", ""},
      // The second wavelength counts only with a part of its own: with Ratio 0
      // a Lambda2 of 0 is taken, with Ratio 0.5 refused.
      {"nacl/nacl.pcr", 8, " 1.540560 0.000000  0.00000   40.000  8.0000  0.9100  0.0000  180.00    0.0000  0.0000", ""},
      {"nacl/nacl.pcr", 8, " 1.540560 0.000000  0.50000   40.000  8.0000  0.9100  0.0000  180.00    0.0000  0.0000",
       "The Lambda2 0.00000 in line     9 lies outside 0.001 to 99:"},
      // The cylinder absorption of Hewat's fit.
      {"nacl/nacl.pcr", 8, " 1.540560 1.544390  0.50000   40.000  8.0000  0.9100 90.0000  180.00    0.0000  0.0000",
       "The absorption muR   90.0000     of pattern  1 (line     9) lies beyond the cylinder correction of Hewat"},
      {"nacl/nacl.pcr", 8, " 1.540560 1.544390  0.50000   40.000  8.0000  0.9100  3.0000  180.00    0.0000  0.0000", ""},
      {"nacl/nacl.pcr", 8, " 1.540560 1.544390  0.50000   40.000  8.0000  0.9100 -90.000  180.00    0.0000  0.0000", ""},
      // The set of magnetic matrices an atom takes.
      {"fe-flip/fe_flip.pcr", 21, "Fe3  MPOL  9   0  0.00000 0.00000 0.00000 0.35000 0.020833  4   0",
       "The set of magnetic matrices Mag          9 of atom Fe3 (line    22) lies outside 0 to 8"},
      {"fe-flip/fe_flip.pcr", 21, "Fe3  MPOL  100   0  0.00000 0.00000 0.00000 0.35000 0.020833  4   0",
       "The set of magnetic matrices Mag        100 of atom Fe3 (line    22) lies outside 0 to 8"},
      {"fe-flip/fe_flip.pcr", 21, "Fe3  MPOL  8   0  0.00000 0.00000 0.00000 0.35000 0.020833  4   0", ""},
      // Limits: their order (any run), and the reach of a search's values.
      {"anneal-pnma/anneal_pnma.pcr", 42, "   4      1.0000      0.0000      0.1000   1  Z_P",
       "The limits of parameter 4 (line 43): the lower 1.00000 lies above the upper 0.00000"},
      {"anneal-pnma/anneal_pnma.pcr", 42, "   4      0.5000      0.5000      0.1000   1  Z_P", ""},
      {"fesi-mc/fesi_mc.pcr", 40, "   2      0.5000    8388608.      0.0000   0  x(Si)",
       "The upper limit 0.838861E+07 in line    41 lies outside -499999 to 499999:"},
      {"fesi-mc/fesi_mc.pcr", 40, "   2     -1000.0     1000.0      0.0000   0  x(Si)", ""},
      // The number of a limit line names a refined parameter.
      {"fesi-mc/fesi_mc.pcr", 40, "   0      0.5000      1.0000      0.0000   0  x(Si)",
       "Limits of parameter 0 given in line    41"},
      {"fesi-mc/fesi_mc.pcr", 40, "   -2147483648      0.5000      1.0000      0.0000   0  x(Si)",
       "Limits of parameter -2147483648 given in line    41"},
      {"fesi-mc/fesi_mc.pcr", 40, "   2147483647      0.5000      1.0000      0.0000   0  x(Si)",
       "Limits of parameter 2147483647 given in line    41"},
      // The annealing line as the writer writes it without a seed (the run
      // time's own), and one short of InitConf.
      {"anneal-pnma/anneal_pnma.pcr", 44, " 50.00000   0.9000  0.00100       80        5        0", ""},
      {"anneal-pnma/anneal_pnma.pcr", 44, " 50.00000   0.9000  0.00100       80        5",
       "Error reading line     45: it holds 5 items, its layout 6: item 6 is missing"},
      // Lines a user may end early hold their mandatory items alone or every
      // item the writer writes: a line between lost a value in the middle
      // (a relaxation factor, U, Shape1, the code of W, a member's code).
      {"nacl/nacl.pcr", 11, " 30  0.10  1.00  1.00  1.00     20.0000   0.020000   100.0000   0.000   0.000",
       "Error reading line     12: it holds 10 items, its layout 6, 9 or 11: a value is missing"},
      {"nacl/nacl.pcr", 11, " 30  0.10  1.00  1.00  1.00  1.00", ""},
      {"nacl/nacl.pcr", 11, " 30  0.10  1.00  1.00  1.00  1.00     20.0000   0.020000   100.0000", ""},
      {"nacl/nacl.pcr", 40, "  -0.010000   0.010000   0.000000   0.000000   0.000000   0.000000    0",
       "Error reading line     41: it holds 7 items, its layout 3 or 8: a value is missing"},
      {"nacl/nacl.pcr", 40, "   0.010000  -0.010000   0.010000", ""},
      {"nacl/nacl.pcr", 41, "      0.000      0.000      0.000      0.000      0.000      0.000",
       "Error reading line     42: it holds 6 items, its layout 3 or 7: a value is missing"},
      {"nacl/nacl.pcr", 37, "  0.0040   0.00000   0.00000   0.00000   0.00000       0",
       "Error reading line     38: it holds 6 items, its layout 1 or 7: a value is missing"},
      {"nacl/nacl.pcr", 37, "  0.0040", ""},
      {"rigid-so4/rigid_so4.pcr", 41, "     0.00     0.00   171.00     0.00     0.00     0.00     0.00",
       "Error reading line     42: it holds 7 items, its layout 5 or 8: a value is missing"},
      {"rigid-so4/rigid_so4.pcr", 41, "     0.00     0.00     0.00   171.00     0.00", ""},
      // A plain atom's codes line holds its five codes (older files a sixth).
      {"rigid-so4/rigid_so4.pcr", 33, "    21.00    31.00    41.00    51.00", "Error reading line     34: it holds 4 items"},
      {"rigid-so4/rigid_so4.pcr", 33, "    21.00    31.00    41.00    51.00     0.00", ""},
      // A propagation vector holds its three components; a modulation vector
      // its components alone or with its harmonics and limit.
      {"mn-af/mn_af.pcr", 83, "   0.0000000   0.5000000",
       "Error reading line     84: it holds 2 items"},
      {"cr-helix-sx/cr_helix_sx.pcr", 53, "   0.1000000   0.0000000   0.3000000   1",
       "Error reading line     54: it holds 4 items, its layout 3 or 5: a value is missing"},
      {"cr-helix-sx/cr_helix_sx.pcr", 53, "   0.1000000   0.0000000   0.3000000", ""},
      // Their codes lines hold the three codes.
      {"mn-af/mn_af.pcr", 84, "    0.000000    1.000000", "Error reading line     85: it holds 2 items"},
      {"cr-helix-sx/cr_helix_sx.pcr", 54, "    0.000000    0.000000", "Error reading line     55: it holds 2 items"},
      {"cr-helix-sx/cr_helix_sx.pcr", 54, "    0.000000    0.000000    0.000000", ""},
      // The further scale factors of a single-crystal block (Num_ScaleFact 7
      // brings Sc7 to Sc12): each a scale, the line whole or Sc7 alone.
      {"nacl-sx/nacl_sx.pcr", 27, " 10.0 0 0 0 0 0 7\n 11.0 0 0 0 0 0\n 1.0 1E13 0 0 0 0",
       "The Sc8 0.100000E+14 in line    30 lies outside -1E12 to 1E12:"},
      {"nacl-sx/nacl_sx.pcr", 27, " 10.0 0 0 0 0 0 7\n 11.0 0 0 0 0 0\n 1.0 0.5 0 0 0",
       "Error reading line     30: it holds 5 items, its layout 1 or 6: a value is missing"},
      {"nacl-sx/nacl_sx.pcr", 27, " 10.0 0 0 0 0 0 7\n 11.0 0 0 0 0 0\n 1.0 0.5 0 0 0 0.25", ""},
      {"nacl-sx/nacl_sx.pcr", 27, " 10.0 0 0 0 0 0 7\n 11.0 0 0 0 0 0\n 1.0", ""},
      // The preferred-orientation line: Pref1 and Pref2 alone, or with the
      // four asymmetry terms (a lost Pref2 moved Asy1 into it); its codes
      // line the same.
      {"nacl/nacl.pcr", 46, "  0.00000  0.00000  0.00000  0.00000  0.00000",
       "Error reading line     47: it holds 5 items, its layout 2 or 6: a value is missing"},
      {"nacl/nacl.pcr", 47, "     0.00     0.00     0.00",
       "Error reading line     48: it holds 3 items, its layout 2 or 6: a value is missing"},
      {"nacl/nacl.pcr", 46, "  0.00000  0.00000", ""},
      {"fixture:tof_pattern.pcr", 45, "  0.0 0.0 0.01 0.03 0.2 0.002 0.0",
       "Error reading line     46: it holds 7 items, its layout 2, 6 or 8: a value is missing"},
      {"fixture:tof_pattern.pcr", 45, "  0.0 0.0 0.01 0.03 0.2 0.002", ""},
      // A time-of-flight block names its values as its heads do.
      {"fixture:tof_pattern.pcr", 36, "  0.0 1E7 0.0 0.0 0.0 0.0 0.0 0",
       "The Sig-1 0.100000E+08 in line    37 lies outside -1E6 to 1E6:"},
      {"fixture:tof_pattern.pcr", 45, "  0.0 0.0 0.01 0.03 0.2 2E6 0.0 0.0",
       "The beta1 0.200000E+07 in line    46 lies outside -1E6 to 1E6:"},
      // Lines of values each followed by its code: whole pairs (an axis of
      // multi-axial preferred orientation, the additional pair).
      {"fixture:microstructure.pcr", 51, "  1.00  0.00  0.00      1.0000      0.6000    0.000",
       "Error reading line     52: it holds 6 items, its layout 3, 5 or 7: a value is missing"},
      {"fixture:microstructure.pcr", 51, "  1.00  0.00  0.00      1.0000    0.000", ""},
      {"fixture:microstructure.pcr", 51, "  1.00  0.00  0.00", ""},
      {"fixture:tof_pattern.pcr", 48, "  0.0 0.0 0.0", "Error reading line     49: it holds 3 items, its layout 2 or 4"},
      {"fixture:tof_pattern.pcr", 48, "  0.0", "Error reading line     49: it holds 1 item, its layout 2 or 4"},
      {"fixture:tof_pattern.pcr", 48, "  0.0 0.0", ""},
      // A peak-shift or selective-size condition: its integers (and reals)
      // alone, or with Shift-par/Size-par and its code.
      {"fixture:conditions.pcr", 54, "                   1      0      0      2      1     0.00500",
       "Error reading line     55: it holds 6 items, its layout 5 or 7: a value is missing"},
      {"fixture:conditions.pcr", 54, "                   1      0      0      2", "Error reading line     55: it holds 4 items"},
      {"fixture:conditions.pcr", 54, "                   1      0      0      2      1", ""},
      {"fixture:conditions.pcr", 58, "  0  0  0       1.00   1.00   0.00   2.00     0.10000     0.000",
       "Error reading line     59: it holds 9 items, its layout 8 or 10: a value is missing"},
      {"fixture:conditions.pcr", 58, "  0  0  0       1.00   1.00   0.00   2.00   0.00     0.10000",
       "Error reading line     59: it holds 9 items, its layout 8 or 10: a value is missing"},
      {"fixture:conditions.pcr", 58, "  0  0  0       1.00   1.00   0.00   2.00", "Error reading line     59: it holds 7 items"},
      {"fixture:conditions.pcr", 58, "  0  0  0       1.00   1.00   0.00   2.00   0.00", ""},
      // Internal lengths of a rigid group.
      {"rigid-so4/rigid_so4.pcr", 54, "    1000.0  109.471  240.000",
       "The internal coordinate   1000.00     A of the rigid-group atom S5 (line    55) lies outside -1000 to 1000 A"},
      {"rigid-so4/rigid_so4.pcr", 54, "    999.00  109.471  240.000", ""},
      // The angles of a rigid group as kept: DEG -1 has them written in
      // radians and kept in degrees, so a CHI of 200 (radians) is 11459
      // degrees; the members take their DEG from the head.
      {"rigid-so4/rigid_so4.pcr", 38, " 0 0 0 0.225 0.425 0.245 200.0 0.0 -1 0",
       "The CHI 11459.2 of atom S1 (line    39) lies outside -9999 to 9999:"},
      {"rigid-so4/rigid_so4.pcr", 38, " 0 0 0 0.225 0.425 0.245 0.2 0.0 -1 0",
       "The phi 13751.0 of atom S5 (line    55) lies outside -9999 to 9999:"},
      {"rigid-so4/rigid_so4.pcr", 36, "S1 S 0 0 0 1 1 1.0 9999.0 -9999.0 0", ""},
      // By the system of the internal coordinates: spherical (KIND 0) theta
      // and phi are angles, cylindrical (KIND 2) phi is and z is a length.
      {"rigid-so4/rigid_so4.pcr", 38, " 0 0 1500.0 0.225 0.425 0.245 11.0 0.0 1 0", ""},
      {"rigid-so4/rigid_so4.pcr", 38, " 0 0 0 0.225 0.425 0.245 11.0 0.0 1 2", ""},
      // KIND 3 is taken as spherical: r a length.
      {"rigid-so4/rigid_so4.pcr", 38, " 1500.0 0 0 0.225 0.425 0.245 11.0 0.0 1 3",
       "The internal coordinate   1500.00     A of the rigid-group atom S1 (line    39) lies outside -1000 to 1000 A"},
      {"rigid-so4/rigid_so4.pcr", 38, " 999.0 0 1500.0 0.225 0.425 0.245 11.0 0.0 1 3", ""},
      {"rigid-so4/rigid_so4.pcr", 38, " 0 -12000.0 0 0.225 0.425 0.245 11.0 0.0 1 2",
       "The phi -12000.0 of atom S1 (line    39) lies outside -9999 to 9999:"},
      {"rigid-so4/rigid_so4.pcr", 38, " 0 0 1500.0 0.225 0.425 0.245 11.0 0.0 1 2",
       "The internal coordinate   1500.00     A of the rigid-group atom S1 (line    39) lies outside -1000 to 1000 A"},
  };
  for (const Case& c : cases) {
    const std::string job = c.job;
    std::vector<std::string> lines;
    if (job.rfind("fixture:", 0) == 0) {
      lines = fixture_lines(job.substr(8));
    } else {
      std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/../../../examples/" + job);
      ASSERT_TRUE(in) << c.job;
      for (std::string l; std::getline(in, l);) lines.push_back(l);
    }
    ASSERT_LT(c.line, lines.size()) << c.job;
    lines[c.line] = c.text;
    fresh_case();
    read(lines);
    if (std::string(c.message).empty()) {
      EXPECT_EQ(zorl::Line_Reader_State.status, 0) << c.job << ": " << c.text << "\n" << messages();
    } else {
      EXPECT_EQ(zorl::Line_Reader_State.status, 100) << c.job << ": " << c.text << "\n" << messages();
      EXPECT_NE(messages().find(c.message), std::string::npos) << c.job << ": " << c.text << "\n" << messages();
    }
  }
}

// Every line of every example cut short of its last value: refused with the
// line's number (the values after a lost one would be read moved left),
// unless its layout lets the line end there. The lines that may end early
// are known by the head comment above them.
TEST_F(Control_File_Test, EveryLineShortOfItsLastValueIsRefusedWithItsNumber) {
  namespace fs = std::filesystem;
  struct Short_Form {
    const char* head;    // the start of the head comment above the line (or of the line), blanks squeezed
    const char* reason;  // why the layout lets the line end early
  };
  static const Short_Form short_forms[] = {
      {"Job Npr", "the job line: the switches left out read as 0"},
      {"ISwap", "a switch line: the switches left out read as 0"},
      {"Atom Typ", "an atom line ends in switches that may be left out (its values are checked), and its "
                   "codes line may hold the older files' extra code"},
      {"r/xc/rho", "a plain atom's codes line holds five codes, or six as older files write them"},
      {"2Theta/TOF/E(Kev) Background", "a background point's code may be left out (the points agree on their form)"},
      {"lambda1 Lambda2", "the wavelength line: older files end before 2nd-muR"},
      {"2Th1/TOF1", "the plot range: a line that does not hold it whole names no pattern and is passed over"},
      {"Scale Scale2", "a single-crystal scale line: the count of further scale factors may be left out"},
      {"T_ini Anneal", "the annealing line: the seed may be left out (the run time's own is taken)"},
      {"Lambda_min", "the Laue wavelength lines: the values after the range may be left out"},
      {"h k l nvk", "a reflection of its own: its later values and codes may be left out"},
      {"Amplitudes of Symmetry Modes", "a mode's code may be left out"},
      {"Data for PHASE", "a command line: the count of Q coefficients is refused with the keyword named"},
  };
  const auto squeeze = [](const std::string& text) {
    std::string out;
    for (const char c : text)
      if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
    return out;
  };
  const auto is_number = [](const std::string& w) {
    char* end = nullptr;
    std::strtod(w.c_str(), &end);
    return !w.empty() && end == w.c_str() + w.size();
  };
  const fs::path examples = fs::path(MORVELAN_TEST_SOURCE_DIR) / "../../../examples";
  std::vector<fs::path> jobs;
  for (const auto& entry : fs::recursive_directory_iterator(examples))
    if (entry.path().extension() == ".pcr") jobs.push_back(entry.path());
  std::sort(jobs.begin(), jobs.end());
  ASSERT_GT(jobs.size(), 20u);
  std::set<std::string> forms_used;
  size_t refused = 0;
  for (const fs::path& job : jobs) {
    // the job's data files beside its control file, as a run has them
    for (const auto& file : fs::directory_iterator(job.parent_path()))
      if (file.path().extension() != ".pcr")
        fs::copy_file(file.path(), file.path().filename(), fs::copy_options::overwrite_existing);
    std::vector<std::string> intact;
    {
      std::ifstream in(job);
      for (std::string l; std::getline(in, l);) intact.push_back(l);
    }
    fresh_case();
    read(intact);
    ASSERT_EQ(zorl::Line_Reader_State.status, 0) << job << "\n" << messages();
    const size_t read_lines = static_cast<size_t>(zorl::Line_Reader_State.line_count);
    std::string head;
    for (size_t k = 0; k < intact.size() && k < read_lines; ++k) {
      const std::string t = rt::trim(rt::adjustl(intact[k]));
      if (t.rfind("!", 0) == 0) {
        if (t.size() > 3 && t.rfind("!---", 0) != 0) head = squeeze(t.substr(1));
        continue;
      }
      // the last of a run of numbers (words before them, a label, stay; a
      // line whose numbers are followed by words ends in text)
      const std::string body = t.substr(0, t.find('!'));
      std::istringstream words(body);
      std::vector<std::string> items;
      for (std::string w; words >> w;) items.push_back(w);
      const auto first_number = std::find_if(items.begin(), items.end(), is_number);
      if (items.size() < 2 || first_number == items.end() || !std::all_of(first_number, items.end(), is_number)) continue;
      std::vector<std::string> lines = intact;
      lines[k] = body.substr(0, body.find_last_of(' ', body.find_last_not_of(' ')));
      fresh_case();
      read(lines);
      std::string said;
      for (const char c : messages())
        if (c != ' ') said += c;
      const bool named = said.find("line" + std::to_string(k + 1)) != std::string::npos;
      if (zorl::Line_Reader_State.status != 0 && named) {
        ++refused;
        continue;
      }
      const Short_Form* form = nullptr;
      for (const Short_Form& f : short_forms)
        if (head.rfind(squeeze(f.head), 0) == 0 || squeeze(t).rfind(f.head, 0) == 0) form = &f;
      EXPECT_NE(form, nullptr) << job.filename() << " line " << k + 1 << " (under \"" << head << "\"): " << lines[k]
                               << "\n" << messages();
      if (form) forms_used.insert(form->head);
    }
  }
  // every form listed is one an example has, and most lines are refused
  for (const Short_Form& f : short_forms) EXPECT_TRUE(forms_used.count(f.head)) << f.head;
  EXPECT_GT(refused, 300u);
}

// The fixture of the range table's size, strain and multi-axial cases: its
// lines read into the slots they stand for (Npr 7, Str 1 with the cubic
// strain model 14, the cubic size model 17, two axes of Nor 2).
TEST_F(Control_File_Test, MicrostructureAndMultiAxialLinesReadIntoTheirSlots) {
  std::ofstream("data1.dat") << "x";
  read(fixture_lines("microstructure.pcr"));
  ASSERT_EQ(zorl::Line_Reader_State.status, 0) << messages();
  const PHASE_PATTERN_PARAMETERS_Type& q = PHASE_PATTERN_PARAMETERS;
  const std::pair<int32_t, float> slots[] = {{41, 0.02f}, {42, 0.01f}, {85, 1.0f}, {86, 0.6f}, {87, 1.0f},
                                             {88, 0.4f},  {51, 0.1f},  {52, 0.0f}, {18, 0.5f}, {19, 0.2f}};
  for (const auto& [slot, value] : slots) EXPECT_FLOAT_EQ(q.PHASE_PAR(1, slot, 1), value) << "slot " << slot;
  EXPECT_EQ(PHASE_SETTINGS.naxes(1, 1), 2);
  EXPECT_FLOAT_EQ(q.PREF_ORIENT(1, 1, 2, 1), 1.0f);
  EXPECT_EQ(PHASE_SETTINGS.Strain_Model(1), 14);
  EXPECT_EQ(PHASE_SETTINGS.Size_Model(1), 17);
}

// Sc22 to Sc24 share slots 36 to 38 with items 2 to 4 of the x-Lambda/2
// line, which is read after them: in a block of 24 scale factors a
// hand-written line of zeros there must not replace the scale factors; in a
// block of fewer the slots are the line's.
TEST_F(Control_File_Test, ScaleFactorsTwentyTwoToTwentyFourOutliveTheLambdaHalfLine) {
  std::vector<std::string> job;
  {
    std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/../../../examples/nacl-sx/nacl_sx.pcr");
    ASSERT_TRUE(in);
    for (std::string l; std::getline(in, l);) job.push_back(l);
  }
  ASSERT_GE(job.size(), 38u);
  const std::string further = "\n 1 1 1 1 1 1\n 0 0 0 0 0 0\n 1 1 1 1 1 1\n 0 0 0 0 0 0\n 1 1 1 0.7 0.8 0.9";
  const struct {
    int32_t scales;
    float x_lambda_2;
    float slot36, code36, slot37;
  } cases[] = {{24, 0.0f, 0.7f, 21.0f, 0.8f}, {22, 0.3f, 0.7f, 21.0f, 0.0f}, {21, 0.3f, 0.3f, 0.0f, 0.0f}};
  for (const auto& c : cases) {
    std::vector<std::string> lines = job;
    lines[27] = " 10.0 0 0 0 0 0 " + std::to_string(c.scales) + "\n 11.0 0 0 0 0 0" + further;
    lines[28] = " 0 0 0 21.0 0 0";
    lines[36] = "  0.0 " + std::to_string(c.x_lambda_2) + " 0.0 0.0 0.0";
    fresh_case();
    read(lines);
    ASSERT_EQ(zorl::Line_Reader_State.status, 0) << c.scales << "\n" << messages();
    const PHASE_PATTERN_PARAMETERS_Type& q = PHASE_PATTERN_PARAMETERS;
    EXPECT_FLOAT_EQ(q.PHASE_PAR(1, 36, 1), c.slot36) << c.scales;
    EXPECT_FLOAT_EQ(q.PHASE_CODE(1, 36, 1), c.code36) << c.scales;
    EXPECT_FLOAT_EQ(q.PHASE_PAR(1, 37, 1), c.slot37) << c.scales;
    EXPECT_FLOAT_EQ(q.PHASE_PAR(1, 32, 1), 1.0f) << c.scales;
  }
}

// The fixtures of the range table's condition and constraint cases: the
// shift conditions (ModS -2), the shift axis (ModS 1), the selective-size
// conditions (Size-Model -2) and the soft constraints read into their places.
TEST_F(Control_File_Test, ConditionAndConstraintLinesReadIntoTheirPlaces) {
  std::ofstream("data1.dat") << "x";
  read(fixture_lines("conditions.pcr"));
  ASSERT_EQ(zorl::Line_Reader_State.status, 0) << messages();
  const PHASE_SETTINGS_Type& p = PHASE_SETTINGS;
  const PHASE_PATTERN_PARAMETERS_Type& q = PHASE_PATTERN_PARAMETERS;
  EXPECT_EQ(p.N_SHIFT_COND(1), 2);
  const int32_t shift_ints[2][5] = {{1, 0, 0, 2, 1}, {0, 0, 1, 2, 0}};
  for (int32_t n = 1; n <= 2; ++n)
    for (int32_t i = 1; i <= 5; ++i) EXPECT_EQ(p.SHIFT_COND(i, n, 1), shift_ints[n - 1][i - 1]) << n << " " << i;
  EXPECT_FLOAT_EQ(q.PHASE_PAR(1, 64, 1), 0.005f);
  EXPECT_FLOAT_EQ(q.PHASE_PAR(1, 65, 1), -0.002f);
  const float size_reals[2][5] = {{1, 1, 0, 2, 0}, {0, 0, 1, 3, 1}};
  for (int32_t n = 1; n <= 2; ++n)
    for (int32_t i = 1; i <= 5; ++i) EXPECT_FLOAT_EQ(p.SIZE_COND_REAL(i, n, 1), size_reals[n - 1][i - 1]) << n << " " << i;
  EXPECT_EQ(p.N_SIZE_COND(1), 0);
  EXPECT_FLOAT_EQ(q.PHASE_PAR(1, 51, 1), 0.1f);
  EXPECT_FLOAT_EQ(q.PHASE_PAR(1, 52, 1), 0.05f);
  EXPECT_EQ(p.DIST_ATOMS(1, 1, 1), 1);
  EXPECT_EQ(p.DIST_ATOMS(2, 1, 1), 2);
  EXPECT_FLOAT_EQ(p.DIST_VALUE(1, 1, 1), 2.8201f);
  EXPECT_FLOAT_EQ(p.ANGLE_VALUE(1, 1, 1), 90.0f);
  EXPECT_FLOAT_EQ(p.MOMENT_VALUE(2, 1, 1), 0.1f);
  fresh_case();
  std::ofstream("data1.dat") << "x";
  read(fixture_lines("shift_axis.pcr"));
  ASSERT_EQ(zorl::Line_Reader_State.status, 0) << messages();
  EXPECT_EQ(PHASE_SETTINGS.ModS(1), 1);
  EXPECT_FLOAT_EQ(PHASE_SETTINGS.SHIFT_DIR(3, 1), 1.0f);
}

// The range table's entries, each given its extremes in a copy of a job
// whose line holds it: the least and greatest 32-bit integer, or +/-1E30 and
// NaN and Inf written as words; a value just outside either limit; 0 where
// it lies outside. Each is refused with the number of its line. Every entry
// of the control file has its case here, so a new entry brings its own.
TEST_F(Control_File_Test, EveryRangeOfTheTableRefusesItsExtremesWithTheLine) {
  struct Field {
    const char* name;
    const char* job;  // relative to examples/, or a fixture of the tests
    size_t line;      // from 0
    size_t item;      // from 0, among the line's blank-separated words
  };
  const Field fields[] = {
      {"NPATT", "fixture:multi_pattern.pcr", 1, 1},  {"W_PAT", "fixture:multi_pattern.pcr", 2, 2},
      {"Nph", "nacl/nacl.pcr", 2, 2},                {"Nba", "nacl/nacl.pcr", 2, 3},
      {"Nex", "nacl/nacl.pcr", 2, 4},                {"Nsc", "nacl/nacl.pcr", 2, 5},
      {"Lambda1", "nacl/nacl.pcr", 8, 0},            {"Lambda2", "nacl/nacl.pcr", 8, 1},
      {"Ratio", "nacl/nacl.pcr", 8, 2},              {"Bkpos", "nacl/nacl.pcr", 8, 3},
      {"Wdt", "nacl/nacl.pcr", 8, 4},                {"Cthm", "nacl/nacl.pcr", 8, 5},
      {"muR", "nacl/nacl.pcr", 8, 6},                {"AsyLim", "nacl/nacl.pcr", 8, 7},
      {"Rpolarz", "nacl/nacl.pcr", 8, 8},            {"2nd-muR", "nacl/nacl.pcr", 8, 9},
      {"NCY", "nacl/nacl.pcr", 11, 0},               {"Eps", "nacl/nacl.pcr", 11, 1},
      {"R_at", "nacl/nacl.pcr", 11, 2},              {"R_an", "nacl/nacl.pcr", 11, 3},
      {"R_pr", "nacl/nacl.pcr", 11, 4},              {"R_gl", "nacl/nacl.pcr", 11, 5},
      {"Thmin", "nacl/nacl.pcr", 11, 6},             {"Step", "nacl/nacl.pcr", 11, 7},
      {"Thmax", "nacl/nacl.pcr", 11, 8},             {"PSD", "nacl/nacl.pcr", 11, 9},
      {"Sent0", "nacl/nacl.pcr", 11, 10},            {"Zero", "nacl/nacl.pcr", 20, 0},
      {"Nat", "nacl/nacl.pcr", 27, 0},               {"Dis", "nacl/nacl.pcr", 27, 1},
      {"Ang", "nacl/nacl.pcr", 27, 2},               {"ATZ", "nacl/nacl.pcr", 27, 11},
      {"Nvk", "nacl/nacl.pcr", 27, 12},              {"Mom", "nacl-own-peak/nacl_own_peak.pcr", 29, 4},
      {"Nsp_Ref", "nacl-own-peak/nacl_own_peak.pcr", 29, 11},
      // The coordinates of a layered phase (its atoms' coordinates of any
      // other phase meet the single-precision fraction check first, whose
      // cases are those of the values the run cannot use).
      {"Coordinate", "layered:nacl/nacl.pcr", 34, 4},   {"Coordinate", "layered:nacl/nacl.pcr", 36, 2},
      {"Biso", "nacl/nacl.pcr", 31, 5},              {"Occ", "nacl/nacl.pcr", 31, 6},
      {"Biso", "fe-flip/fe_flip.pcr", 21, 7},        {"Occ", "fe-flip/fe_flip.pcr", 21, 8},
      {"Background", "nacl/nacl.pcr", 13, 1},        {"Background", "nacl/nacl.pcr", 15, 1},
      // The transform of a background file: its scale and its shift.
      {"Background transform", "fixture:background_transform.pcr", 18, 0},
      {"Background transform", "fixture:background_transform.pcr", 18, 3},
      {"Shape1", "nacl/nacl.pcr", 37, 1},            {"Bov", "nacl/nacl.pcr", 37, 2},
      {"Str1", "nacl/nacl.pcr", 37, 3},              {"Str2", "nacl/nacl.pcr", 37, 4},
      {"Str3", "nacl/nacl.pcr", 37, 5},
      {"U", "nacl/nacl.pcr", 40, 0},                 {"V", "nacl/nacl.pcr", 40, 1},
      {"W", "nacl/nacl.pcr", 40, 2},                 {"X", "nacl/nacl.pcr", 40, 3},
      {"Y", "nacl/nacl.pcr", 40, 4},                 {"GauSiz", "nacl/nacl.pcr", 40, 5},
      {"LorSiz", "nacl/nacl.pcr", 40, 6},
      {"Scale", "nacl/nacl.pcr", 37, 0},             {"a", "nacl/nacl.pcr", 43, 0},
      {"b", "nacl/nacl.pcr", 43, 1},                 {"c", "nacl/nacl.pcr", 43, 2},
      {"alpha", "nacl/nacl.pcr", 43, 3},             {"beta", "nacl/nacl.pcr", 43, 4},
      {"gamma", "nacl/nacl.pcr", 43, 5},             {"Nconfg", "fesi-mc/fesi_mc.pcr", 42, 0},
      {"Switch", "nacl/nacl.pcr", 2, 0},             {"Switch", "nacl/nacl.pcr", 5, 9},
      {"Switch", "nacl/nacl.pcr", 27, 6},
      {"NCyclM", "anneal-pnma/anneal_pnma.pcr", 46, 0}, {"Nsolu", "anneal-pnma/anneal_pnma.pcr", 46, 1},
      {"Num_Ref", "anneal-pnma/anneal_pnma.pcr", 46, 2}, {"Nscalef", "fesi-mc/fesi_mc.pcr", 42, 3},
      // The single-crystal block: Sc1, Sc2, Sc6 and the count of its scale
      // line, the extinction line with its model.
      {"Scale", "nacl-sx/nacl_sx.pcr", 27, 0},       {"Scale", "nacl-sx/nacl_sx.pcr", 27, 1},
      {"Scale", "nacl-sx-half/nacl_sx_half.pcr", 27, 5}, {"Num_ScaleFact", "nacl-sx/nacl_sx.pcr", 27, 6},
      {"Ext1", "nacl-sx/nacl_sx.pcr", 30, 0},        {"Ext2", "nacl-sx/nacl_sx.pcr", 30, 1},
      {"Ext3", "nacl-sx/nacl_sx.pcr", 30, 2},        {"Ext4", "fe-flip/fe_flip.pcr", 32, 3},
      {"Ext5", "cr-helix-sx/cr_helix_sx.pcr", 44, 4}, {"Ext6", "cr-helix-sx/cr_helix_sx.pcr", 44, 5},
      {"Ext7", "nacl-sx-half/nacl_sx_half.pcr", 30, 6}, {"Switch", "nacl-sx/nacl_sx.pcr", 30, 7},
      // A propagation vector, and a modulation vector with its harmonics.
      {"Kx", "mn-af/mn_af.pcr", 83, 0},              {"Ky", "mn-af/mn_af.pcr", 83, 1},
      {"Kz", "mn-af/mn_af.pcr", 83, 2},              {"Kz", "cr-helix-sx/cr_helix_sx.pcr", 53, 2},
      {"nharm", "cr-helix-sx/cr_helix_sx.pcr", 53, 3}, {"sintl_lim", "cr-helix-sx/cr_helix_sx.pcr", 53, 4},
      {"Pref1", "nacl/nacl.pcr", 46, 0},             {"Pref2", "nacl/nacl.pcr", 46, 1},
      {"Asymmetry", "nacl/nacl.pcr", 46, 2},         {"Asymmetry", "nacl/nacl.pcr", 46, 5},
      {"Asymmetry", "fixture:tof_pattern.pcr", 45, 2}, {"Asymmetry", "fixture:tof_pattern.pcr", 45, 7},
      {"Additional pair", "fixture:tof_pattern.pcr", 48, 0}, {"Additional pair", "fixture:tof_pattern.pcr", 48, 2},
      {"Additional pair", "fixture:microstructure.pcr", 46, 7},
      {"Direction", "fixture:microstructure.pcr", 51, 1}, {"MD-r", "fixture:microstructure.pcr", 52, 3},
      {"Fraction", "fixture:microstructure.pcr", 51, 5}, {"Size", "fixture:microstructure.pcr", 54, 0},
      {"Size", "fixture:microstructure.pcr", 54, 5},   {"Strain", "fixture:microstructure.pcr", 57, 1},
      {"Strain", "fixture:microstructure.pcr", 60, 0},
      // The split profile's second half-width line, the phase zero shift,
      // the second wavelength's U, and the Laue-class peak shifts.
      {"Second half-width", "fixture:split_shifts.pcr", 45, 0}, {"Second half-width", "fixture:split_shifts.pcr", 45, 3},
      {"Zero_ph", "fixture:split_shifts.pcr", 54, 0},  {"SyCos_ph", "fixture:split_shifts.pcr", 54, 1},
      {"SySin_ph", "fixture:split_shifts.pcr", 54, 2}, {"U", "fixture:split_shifts.pcr", 57, 0},
      {"W", "fixture:split_shifts.pcr", 57, 2},        {"Shift", "fixture:split_shifts.pcr", 62, 0},
      {"Switch", "fixture:split_shifts.pcr", 62, 3},   {"Shift", "fixture:split_shifts.pcr", 65, 0},
      {"Shift", "fixture:split_shifts.pcr", 68, 5},
      // Anisotropic displacement values: the betas line of a nuclear atom,
      // and the second value line of a magnetic atom (beta11, beta33).
      {"Beta", "fixture:anisotropic_atoms.pcr", 33, 0}, {"Beta", "fixture:anisotropic_atoms.pcr", 33, 5},
      {"Beta", "mn-sx-sim/mn_sx_sim.pcr", 30, 3},      {"Beta", "mn-sx-sim/mn_sx_sim.pcr", 30, 5},
      // The closing blocks: limit lines of a least-squares job and of the
      // searches (limits, step, boundary switch), the annealing line and the
      // lines after it, a single-crystal simulation with its UB matrix, and
      // the linear restraints with their count on the output line.
      {"Limit", "fixture:single_pattern.pcr", 44, 1},  {"Limit", "fixture:single_pattern.pcr", 44, 2},
      {"Limit step", "fixture:single_pattern.pcr", 44, 3}, {"Switch", "fixture:single_pattern.pcr", 44, 4},
      {"Limit", "fesi-mc/fesi_mc.pcr", 40, 1},         {"Limit", "fesi-mc/fesi_mc.pcr", 40, 2},
      {"Limit", "anneal-pnma/anneal_pnma.pcr", 39, 2}, {"Limit step", "anneal-pnma/anneal_pnma.pcr", 42, 3},
      {"Switch", "anneal-pnma/anneal_pnma.pcr", 39, 4},
      {"T_ini", "anneal-pnma/anneal_pnma.pcr", 44, 0}, {"Anneal", "anneal-pnma/anneal_pnma.pcr", 44, 1},
      {"Accept", "anneal-pnma/anneal_pnma.pcr", 44, 2}, {"NumTemps", "anneal-pnma/anneal_pnma.pcr", 44, 3},
      {"NumThCyc", "anneal-pnma/anneal_pnma.pcr", 44, 4}, {"Switch", "anneal-pnma/anneal_pnma.pcr", 44, 5},
      {"Seed_Random", "anneal-pnma/anneal_pnma.pcr", 44, 6}, {"Switch", "anneal-pnma/anneal_pnma.pcr", 46, 4},
      {"Switch", "anneal-pnma/anneal_pnma.pcr", 48, 0}, {"Var-Real/Imag", "anneal-pnma/anneal_pnma.pcr", 48, 1},
      {"Lambda", "mn-sx-sim/mn_sx_sim.pcr", 49, 0},    {"Switch", "mn-sx-sim/mn_sx_sim.pcr", 49, 1},
      {"Switch", "mn-sx-sim/mn_sx_sim.pcr", 49, 2},    {"Polarp", "mn-sx-sim/mn_sx_sim.pcr", 49, 3},
      {"Polarm", "mn-sx-sim/mn_sx_sim.pcr", 49, 4},    {"Switch", "fixture:crystal_simulation_ub.pcr", 49, 5},
      {"UB", "fixture:crystal_simulation_ub.pcr", 51, 0}, {"UB", "fixture:crystal_simulation_ub.pcr", 53, 2},
      {"NLI", "fixture:single_pattern.pcr", 6, 8},     {"NLI", "fixture:multi_pattern.pcr", 13, 2},
      {"NCoeff", "fixture:single_pattern.pcr", 46, 1}, {"Restraint value", "fixture:single_pattern.pcr", 46, 2},
      {"Restraint sigma", "fixture:single_pattern.pcr", 46, 3},
      {"Restraint coefficient", "fixture:single_pattern.pcr", 47, 0},
      {"Restraint coefficient", "fixture:single_pattern.pcr", 47, 2},
      // The peak-shift switch of the phase lines of either layout.
      {"Sol", "fixture:split_shifts.pcr", 29, 3},      {"Sol", "fixture:multi_pattern_shifts.pcr", 45, 3},
      // Peak shifts along an axis (ModS 1) and by reflection conditions
      // (ModS -2: the integers and the shift of each); the selective-size
      // conditions (the sign integers, the reals n1 to n5, Size-par); the
      // soft distance, angle and moment constraints with their sigmas.
      {"Switch", "fixture:shift_axis.pcr", 51, 3},       {"Direction", "fixture:shift_axis.pcr", 53, 0},
      {"Direction", "fixture:shift_axis.pcr", 53, 2},    {"Switch", "fixture:conditions.pcr", 51, 3},
      {"Switch", "fixture:conditions.pcr", 54, 0},       {"Switch", "fixture:conditions.pcr", 55, 4},
      {"Shift", "fixture:conditions.pcr", 55, 5},        {"Switch", "fixture:conditions.pcr", 58, 0},
      {"Size condition", "fixture:conditions.pcr", 58, 3}, {"Size condition", "fixture:conditions.pcr", 59, 7},
      {"Size", "fixture:conditions.pcr", 59, 8},         {"Soft distance", "fixture:conditions.pcr", 61, 6},
      {"Distance sigma", "fixture:conditions.pcr", 61, 7}, {"Soft angle", "fixture:conditions.pcr", 63, 11},
      {"Angle sigma", "fixture:conditions.pcr", 63, 12}, {"Soft moment", "fixture:conditions.pcr", 65, 1},
      {"Moment sigma", "fixture:conditions.pcr", 65, 2},
      // A rigid group: its head's THETA, PHI (atom line), X0, Z0 and CHI
      // (second value line), a member's internal angles.
      {"Group angle", "rigid-so4/rigid_so4.pcr", 36, 8}, {"Group angle", "rigid-so4/rigid_so4.pcr", 36, 9},
      {"Coordinate", "rigid-so4/rigid_so4.pcr", 38, 3},  {"Coordinate", "rigid-so4/rigid_so4.pcr", 38, 5},
      {"Group angle", "rigid-so4/rigid_so4.pcr", 38, 6}, {"Group angle", "rigid-so4/rigid_so4.pcr", 46, 1},
      {"Group angle", "rigid-so4/rigid_so4.pcr", 46, 2},
      {"Switch", "rigid-so4/rigid_so4.pcr", 38, 8},      {"Switch", "rigid-so4/rigid_so4.pcr", 38, 9},
      // Its head's P6 (the option, atom line) and P16 (reference atoms).
      {"Group option", "rigid-so4/rigid_so4.pcr", 36, 7}, {"Group reference", "rigid-so4/rigid_so4.pcr", 38, 7},
      // The moment lines by the phase's description: components and MagPh of
      // a magnetic atom (both its lines) and of a crystal and magnetic atom,
      // basis-function coefficients (C1, and C7 where others hold beta11),
      // modulus and angles (Rm, Rphi, Itheta), the homogeneous moment and a
      // harmonic of superspace atoms, of components or of modulus and angles,
      // and a displacement wave.
      {"Moment", "mn-af/mn_af.pcr", 65, 11},           {"Moment", "mn-af/mn_af.pcr", 67, 0},
      {"MagPh", "mn-af/mn_af.pcr", 67, 6},
      {"Moment", "mn-af-combined/mn_af_combined.pcr", 39, 2}, {"MagPh", "mn-af-combined/mn_af_combined.pcr", 39, 6},
      {"Coefficient", "mn-af-basis/mn_af_basis.pcr", 67, 9}, {"Coefficient", "mn-af-basis/mn_af_basis.pcr", 69, 3},
      {"Moment", "fixture:chiral_spherical.pcr", 65, 9}, {"Moment angle", "fixture:chiral_spherical.pcr", 65, 10},
      {"Moment angle", "fixture:chiral_spherical.pcr", 67, 2},
      {"Moment", "mn-sdw/mn_sdw.pcr", 41, 3},          {"Moment", "mn-sdw/mn_sdw.pcr", 43, 1},
      {"Moment angle", "mn-sdw-spherical/mn_sdw_spherical.pcr", 41, 2},
      {"Moment", "mn-sdw-spherical/mn_sdw_spherical.pcr", 43, 1},
      {"Moment angle", "mn-sdw-spherical/mn_sdw_spherical.pcr", 43, 3},
      {"Displacement wave", "fixture:displacement_wave.pcr", 46, 3},
      // The x-Lambda/2 line of a single-crystal block, and the chiral fraction.
      {"x-Lambda/2", "nacl-sx/nacl_sx.pcr", 36, 0},    {"x-Lambda/2", "nacl-sx/nacl_sx.pcr", 36, 4},
      {"Chiral fraction", "fixture:chiral_spherical.pcr", 86, 0},
  };
  for (const Input_Value_Range& range : Input_Value_Ranges()) {
    if (range.source.find("control file") == std::string_view::npos) continue;
    const bool covered =
        std::any_of(std::begin(fields), std::end(fields), [&](const Field& f) { return f.name == range.name; });
    EXPECT_TRUE(covered) << range.name << " has no case in a job";
  }
  // "line" and the number, a colon and blanks between them allowed, no digit
  // after it (the line reader's own refusal of a word reads "at line:  9").
  const auto names_line = [](const std::string& text, size_t number) {
    const std::string digits = std::to_string(number);
    for (size_t at = text.find("line"); at != std::string::npos; at = text.find("line", at + 1)) {
      size_t k = at + 4;
      if (k < text.size() && text[k] == ':') ++k;
      while (k < text.size() && text[k] == ' ') ++k;
      if (text.compare(k, digits.size(), digits) == 0 &&
          (k + digits.size() == text.size() || !std::isdigit(static_cast<unsigned char>(text[k + digits.size()]))))
        return true;
    }
    return false;
  };
  const auto real_text = [](double v) {
    std::ostringstream o;
    o.precision(9);
    o << v;
    return o.str();
  };
  // The range's own refusal, its first message line: the item, the value
  // as read, the line and the limits ("The Nvk 25 in line    28 lies outside
  // -24 to 24:"), so that no earlier check of the line refused the value.
  // The counts of the job line, the zero shift, the scale, ATZ and the search
  // counts keep, for some of their values, the wording their readers gave
  // them before the table: their first line as worded there, the line named
  // in the message.
  const std::map<std::string_view, std::string> worded_apart = {
      {"NPATT", "Number of patterns:"},
      {"Nph", "Number of phases:"},
      {"Nba", "Number of backg. points/pattern:"},
      {"Nex", "Number of excl. regions/pattern:"},
      {"Zero", "The zero shift"},
      {"ATZ", "The ATZ"},
      {"Scale", "The scale factor"},
      {"Nconfg", "Nconfg:"},
      {"NCyclM", "NCyclM:"},
      {"Nsp_Ref", "Too many special reflections"}};
  const auto range_refusal = [&](const Input_Value_Range& range, const std::string& value, size_t line) {
    const std::string first = rt::trim(rt::adjustl(zorl::Line_Reader_State.message_lines(1)));
    if (const auto worded = worded_apart.find(range.name);
        worded != worded_apart.end() && first.rfind(worded->second, 0) == 0)
      return names_line(messages(), line);
    const double read_as = std::strtof(value.c_str(), nullptr);  // a real item is read in single precision
    const std::string shown = range.integer ? value : rt::trim(rt::adjustl(rt::write_string("(G14.6)", read_as)));
    const std::string limits = "lies outside " + Input_Range_Text(range) + ":";
    return first.rfind("The ", 0) == 0 && first.find(" " + shown + " ") != std::string::npos &&
           first.size() >= limits.size() && first.compare(first.size() - limits.size(), limits.size(), limits) == 0 &&
           names_line(first, line);
  };
  // Each job reads as it stands: a refusal below is the value's.
  std::set<std::string> jobs;
  for (const Field& f : fields) jobs.insert(f.job);
  for (const std::string& job : jobs) {
    fresh_case();
    std::ofstream("data1.dat") << "x";
    std::ofstream("data2.int") << "x";
    read(job_lines(job));
    EXPECT_EQ(zorl::Line_Reader_State.status, 0) << job << "\n" << messages();
  }
  for (const Field& f : fields) {
    const Input_Value_Range& range = Input_Value_Range_Of(f.name);
    std::vector<std::string> values;
    if (range.integer) {
      values = {"-2147483648", "2147483647", std::to_string(static_cast<int64_t>(range.lower) - 1),
                std::to_string(static_cast<int64_t>(range.upper) + 1)};
    } else {
      const double below = range.lower - std::max(0.01 * std::fabs(range.lower), 1.0e-4);
      const double above = range.upper + std::max(0.01 * std::fabs(range.upper), 1.0e-4);
      values = {"-1E30", "1E30", "NaN", "Inf", real_text(below), real_text(above)};
      if (range.lower > 0.0) values.push_back("0");
    }
    for (const std::string& value : values) {
      std::vector<std::string> lines = job_lines(f.job);
      ASSERT_LT(f.line, lines.size()) << f.job;
      lines[f.line] = with_item(lines[f.line], f.item, value);
      ASSERT_FALSE(lines[f.line].empty()) << f.name << ": no item " << f.item << " in line " << f.line + 1;
      fresh_case();
      std::ofstream("data1.dat") << "x";
      std::ofstream("data2.int") << "x";
      read(lines);
      EXPECT_NE(zorl::Line_Reader_State.status, 0) << f.name << " " << value << "\n" << messages();
      // A NaN or an infinity is no number to the line reader, which refuses
      // it first wherever it stands; a 32-bit extreme of an item that is a
      // switch of its line as well (NLI) meets the switches' range first;
      // any other value reaches the item's own range.
      if (value == "NaN" || value == "Inf")
        EXPECT_TRUE(names_line(messages(), f.line + 1))
            << f.name << " " << value << ": the refusal does not name line " << f.line + 1 << "\n" << messages();
      else
        EXPECT_TRUE(range_refusal(range, value, f.line + 1) ||
                    (value.size() >= 10 && range_refusal(Input_Value_Range_Of("Switch"), value, f.line + 1)))
            << f.name << " " << value << ": not refused by its range, naming line " << f.line + 1 << "\n" << messages();
    }
  }
}

// Limits narrower than the values' own fields allow, stated here apart from
// the table (the table's case above takes its values from the table, so a
// limit widened there again would pass it): the value just inside is taken,
// the one just outside refused with these limits. A rigid group head's P6
// (the option, whole and hundredths) and P16 (reference atoms), and the
// switch moves of an annealing job, none below 0.
TEST_F(Control_File_Test, NarrowedLimitsTakeTheValueJustInsideAndRefuseTheOneJustOutside) {
  struct Case {
    const char* job;
    size_t line, item;  // from 0
    const char *inside, *outside, *limits;
  };
  const Case cases[] = {
      {"rigid-so4/rigid_so4.pcr", 36, 7, "5.49", "5.5", "lies outside -5.49 to 5.49:"},
      {"rigid-so4/rigid_so4.pcr", 36, 7, "-5.49", "-5.5", "lies outside -5.49 to 5.49:"},
      {"rigid-so4/rigid_so4.pcr", 38, 7, "830", "830.1", "lies outside -830 to 830:"},
      {"rigid-so4/rigid_so4.pcr", 38, 7, "-830", "-830.1", "lies outside -830 to 830:"},
      {"anneal-pnma/anneal_pnma.pcr", 48, 1, "0", "-1", "lies outside 0 to 12:"},
      {"anneal-pnma/anneal_pnma.pcr", 48, 1, "12", "13", "lies outside 0 to 12:"},
  };
  for (const Case& c : cases) {
    for (const char* value : {c.inside, c.outside}) {
      std::vector<std::string> lines = job_lines(c.job);
      ASSERT_LT(c.line, lines.size()) << c.job;
      lines[c.line] = with_item(lines[c.line], c.item, value);
      ASSERT_FALSE(lines[c.line].empty()) << c.job << ": no item " << c.item << " in line " << c.line + 1;
      fresh_case();
      read(lines);
      const std::string first = rt::trim(rt::adjustl(zorl::Line_Reader_State.message_lines(1)));
      if (value == c.inside) {
        EXPECT_EQ(zorl::Line_Reader_State.status, 0) << c.job << " " << value << "\n" << messages();
      } else {
        EXPECT_NE(zorl::Line_Reader_State.status, 0) << c.job << " " << value;
        EXPECT_NE(first.find(c.limits), std::string::npos) << c.job << " " << value << "\n" << messages();
      }
    }
  }
}

// The closing blocks' values at either end of their ranges are written back
// as they were read (a limit, a flagged step written negative, the annealing
// line with and without its seed, Accept 0 with the chi-square flag, the UB
// matrix, the linear restraints, the grid search's Monte Carlo line): every
// value the reader takes is one it takes again from the writer.
TEST_F(Control_File_Test, ClosingBlockValuesAtTheEndsOfTheirRangesReadBackAsWritten) {
  struct Job {
    const char* job;  // relative to examples/, or a fixture
    size_t first;     // the first line of the closing blocks (from 0)
    const char* job_line = nullptr;  // in place of line 3, when given
  };
  const Job jobs[] = {
      {"anneal-pnma/anneal_pnma.pcr", 38},
      {"fesi-mc/fesi_mc.pcr", 38},
      // the grid search (Cry -2): the Monte Carlo line
      {"fesi-mc/fesi_mc.pcr", 38, "   1   0   1   0   0   0   0   0   0   0   0   0   0   2  -2   0   0   0   0"},
      {"fixture:single_pattern.pcr", 43},
      {"fixture:crystal_simulation_ub.pcr", 48}};
  struct Value {
    std::string name;
    std::function<double()> now;
    double set;
  };
  PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  for (const Job& j : jobs) {
    const std::string job = j.job;
    std::vector<std::string> lines = job.rfind("fixture:", 0) == 0 ? fixture_lines(job.substr(8)) : [&job] {
      std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/../../../examples/" + job);
      std::vector<std::string> l;
      for (std::string t; std::getline(in, t);) l.push_back(t);
      return l;
    }();
    if (j.job_line != nullptr) lines[2] = j.job_line;
    for (const bool upper : {false, true}) {
      fresh_case();
      std::ofstream("data1.dat") << "x";
      read(lines);
      ASSERT_EQ(zorl::Line_Reader_State.status, 0) << job << "\n" << messages();
      std::vector<Value> values;
      const auto end = [upper](std::string_view entry) {
        const Input_Value_Range& r = Input_Value_Range_Of(entry);
        return upper ? r.upper : r.lower;
      };
      const auto put_real = [&](const std::string& name, std::function<float&()> at, double v) {
        at() = static_cast<float>(v);
        values.push_back({name, [at] { return at(); }, static_cast<float>(v)});
      };
      const auto put_integer = [&](const std::string& name, std::function<int32_t&()> at, double v) {
        at() = static_cast<int32_t>(v);
        values.push_back({name, [at] { return at(); }, v});
      };
      REFINED_PARAMETER_ARRAYS_Type& R = REFINED_PARAMETER_ARRAYS;
      for (int32_t i = 1; i <= (s.Cry == 4 ? 0 : s.Nre); ++i) {
        const int32_t n = R.ILI(i);
        const std::string tag = "limit " + std::to_string(i);
        put_real(tag + " lower", [n]() -> float& { return REFINED_PARAMETER_ARRAYS.VLIM1(n); }, end("Limit"));
        put_real(tag + " upper", [n]() -> float& { return REFINED_PARAMETER_ARRAYS.VLIM2(n); }, end("Limit"));
        if (std::abs(s.Cry) < 3) continue;
        // the step's magnitude, written negative when flagged (the lower end)
        R.LIM_VX(i) = upper ? 0.0f : 1.0f;
        put_real(tag + " step", [i]() -> float& { return REFINED_PARAMETER_ARRAYS.LIM_DVX(i); },
                 Input_Value_Range_Of("Limit step").upper);
        put_integer(tag + " boundary", [i]() -> int32_t& { return REFINED_PARAMETER_ARRAYS.LIM_JPOUT(i); }, end("Switch"));
      }
      using F = std::function<float&()>;
      using I = std::function<int32_t&()>;
      if (std::abs(s.Cry) == 2) {
        put_integer("Nconfg", I([&s]() -> int32_t& { return s.Nconfg; }), end("Nconfg"));
        put_integer("Nscalef", I([&s]() -> int32_t& { return s.Nscalef; }), end("Nscalef"));
      }
      if (s.Cry == 3) {
        put_real("T_ini", F([&s]() -> float& { return s.T_ini; }), end("T_ini"));
        put_real("Anneal", F([&s]() -> float& { return s.Anneal; }), end("Anneal"));
        // its magnitude; the lower end 0 with the chi-square flag, written -0
        put_real("Accept", F([&s]() -> float& { return s.Accept; }), upper ? 100.0 : 0.0);
        s.SA_PROFILE_FLAG = !upper;
        values.push_back({"chi-square flag", [&s] { return s.SA_PROFILE_FLAG ? 1.0 : 0.0; }, upper ? 0.0 : 1.0});
        put_integer("NumTemps", I([&s]() -> int32_t& { return s.NumTemps; }), end("NumTemps"));
        put_integer("NumThCyc", I([&s]() -> int32_t& { return s.NumThCyc; }), end("NumThCyc"));
        put_integer("InitConf", I([&s]() -> int32_t& { return s.InitConf; }), end("Switch"));
        // the lower end without a seed (the writer's six-value line)
        s.Seed.fill(upper ? static_cast<int32_t>(end("Seed_Random")) : 0);
        values.push_back({"Seed_Random", [&s] { return s.Seed(8); }, upper ? end("Seed_Random") : 0.0});
        put_integer("NCyclM", I([&s]() -> int32_t& { return s.NCyclM; }), end("NCyclM"));
        put_integer("NAlgor", I([&s]() -> int32_t& { return s.NAlgor; }), end("Switch"));
        put_integer("ISwap", I([&s]() -> int32_t& { return s.ISwap; }), end("Switch"));
        put_integer("Var-Real/Imag", I([&s]() -> int32_t& { return s.Var_Real_Imag; }), end("Var-Real/Imag"));
      }
      if (std::abs(s.Cry) == 2 || s.Cry == 3) {
        put_integer("Nsolu", I([&s]() -> int32_t& { return s.Nsolu; }), end("Nsolu"));
        put_integer("Num_Ref", I([&s]() -> int32_t& { return s.Num_Ref; }), end("Num_Ref"));
      }
      if (s.Cry == 4) {
        put_real("Lambda", F([&s]() -> float& { return s.Lambda; }), end("Lambda"));
        put_real("Polarp", F([&s]() -> float& { return s.Polarp; }), end("Polarp"));
        put_real("Polarm", F([&s]() -> float& { return s.Polarm; }), end("Polarm"));
        for (int32_t r = 1; r <= 3; ++r)
          for (int32_t c = 1; c <= 3; ++c)
            put_real("UB" + std::to_string(r) + std::to_string(c), F([&s, r, c]() -> float& { return s.UB(r, c); }),
                     end("UB"));
      }
      for (int32_t t = 1; t <= s.NLI; ++t) {
        const std::string tag = "restraint " + std::to_string(t);
        // (above 1000000 the value names a parameter)
        put_real(tag + " value", F([&s, t]() -> float& { return s.LinRestr_Target(t); }), upper ? 999999.0 : end("Restraint value"));
        put_real(tag + " sigma", F([&s, t]() -> float& { return s.LinRestr_Sigma(t); }), end("Restraint sigma"));
        for (int32_t k = 1; k <= s.LinRestr_NCoeff(t); ++k)
          put_real(tag + " coefficient " + std::to_string(k), F([&s, k, t]() -> float& { return s.LinRestr_Coeff(k, t); }),
                   end("Restraint coefficient"));
      }
      ASSERT_FALSE(values.empty()) << job;
      rt::open(30, rt::Open{.file = "closing.txt", .status = rt::Status::Replace});
      Write_Pcr_Limits(30);
      Write_Pcr_Closing_Blocks(30);
      rt::close(30);
      std::vector<std::string> written(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(j.first));
      std::ifstream in("closing.txt");
      std::string text;
      for (std::string l; std::getline(in, l);) written.push_back(l), text += l + "\n";
      in.close();
      fresh_case();
      std::ofstream("data1.dat") << "x";
      read(written);
      ASSERT_EQ(zorl::Line_Reader_State.status, 0) << job << (upper ? " upper" : " lower") << "\n" << text << messages();
      for (const Value& v : values)
        EXPECT_EQ(v.now(), v.set) << job << (upper ? " upper " : " lower ") << v.name << "\n" << text;
    }
  }
}

// The annealing example with its phase described by basis functions (Isy -2):
// the line after "ISwap Var-Real/Imag" holds Var-Real/Imag selector numbers,
// each 1 to 12 (the switch moves pass over any other), as many as the count
// (the writer writes no more).
TEST_F(Control_File_Test, RealImaginarySwitchNamesSelectorsOneToTwelve) {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/../../../examples/anneal-pnma/anneal_pnma.pcr");
  ASSERT_TRUE(in);
  std::vector<std::string> job;
  for (std::string l; std::getline(in, l);) job.push_back(l);
  ASSERT_EQ(job.size(), 49u);
  job[17] = "   2   0   0 0.0 0.0 1.0   0   4  -2   0   0         0.000   0   0   0";
  job[19] = "P n m a\n   1     1     1     1     1\n  0\nSYMM x,y,z";
  struct Case {
    const char* lines;  // the ISwap line and the switch line
    const char* message;  // "" when the file reads
    std::vector<int32_t> read;
  };
  const Case cases[] = {
      {"       0       2\n       3      12", "", {3, 12}},
      {"       0      12\n  12 11 10 9 8 7 6 5 4 3 2 1", "", {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
      {"       0       2\n       3      13", "Real/Imag switch coefficient#  2: 13 in line    53\n  names no real/imaginary selector (1 to 12)", {}},
      {"       0       2\n       0       5", "Real/Imag switch coefficient#  1: 0 in line    53", {}},
      {"       0       1\n      -4", "Real/Imag switch coefficient#  1: -4 in line    53", {}},
      {"       0       3\n       3      12", "line     53: it holds 2 items, its layout 3: item 3 is missing", {}},
  };
  for (const Case& c : cases) {
    fresh_case();
    std::vector<std::string> lines = job;
    lines[48] = c.lines;
    read(lines);
    if (std::string(c.message).empty()) {
      ASSERT_EQ(zorl::Line_Reader_State.status, 0) << c.lines << "\n" << messages();
      for (size_t k = 0; k < c.read.size(); ++k)
        EXPECT_EQ(PATTERN_SETTINGS.Real_Imag_Switch(static_cast<int32_t>(k) + 1), c.read[k]) << c.lines;
    } else {
      EXPECT_EQ(zorl::Line_Reader_State.status, 100) << c.lines << "\n" << messages();
      EXPECT_NE(messages().find(c.message), std::string::npos) << c.lines << "\n" << messages();
    }
  }
}

// Additional scattering factors of a pattern: lines whose third number is at
// most 1e-6 are points of the tabulated form factor (kept by species in the
// pair table and, for the form-factor fit, in the pattern's column of the
// form-factor table); the first other line is the coefficient line.
TEST_F(Control_File_Test, TabulatedFormFactorReachesTheFormFactorFit) {
  // Fe points and the coefficients their 12-point fit gives (independent reference).
  std::ifstream ref(std::string(MORVELAN_TEST_SOURCE_DIR) + "/../../structure_factors/tests/data/form_factor_fit_reference.txt");
  ASSERT_TRUE(ref);
  std::vector<std::pair<float, float>> table;
  std::vector<float> fit12;
  for (std::string l; std::getline(ref, l);) {
    std::istringstream ls(l);
    std::string key;
    ls >> key;
    if (key == "table")
      for (std::string pt; ls >> pt;) {
        const auto comma = pt.find(',');
        table.emplace_back(std::stof(pt.substr(0, comma)), std::stof(pt.substr(comma + 1)));
      }
    int32_t n = 0;
    if (key == "fit" && (ls >> n) && n == 12)
      for (float v; ls >> v;) fit12.push_back(v);
  }
  ASSERT_EQ(table.size(), 12u);
  ASSERT_EQ(fit12.size(), 10u);
  auto block = [&](const std::string& species, const std::vector<std::pair<float, float>>& points) {
    std::vector<std::string> b{species + "  0.0  0.0  1"};
    for (const auto& [x, y] : points) b.push_back(rt::write_string("(2(1X,G16.9),A)", x, y, "  1.0E-7 0 0 0 0 0 0"));
    b.push_back("  11.0 0.5 7.2 5.1 3.3 0.2 1.1 20.0 1.2");
    return b;
  };
  const std::vector<std::pair<float, float>> two{{0.05f, 9.0f}, {0.15f, 8.0f}};
  // Case 0: two points, then Fe: the table is Fe's. Case 1: Fe, then two
  // points: the later block overwrites points 1 and 2 only.
  for (int order = 0; order < 2; ++order) {
    std::vector<std::string> lines = fixture_lines("single_pattern.pcr");
    lines[3] = "   0   7   1   3   1   2   0   0   0   0   0   0   0   1   0   0   0   2   1";
    const auto excluded = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("Excluded regions") != std::string::npos; });
    ASSERT_NE(excluded, lines.end());
    std::vector<std::string> blocks = block("Ox", order == 0 ? two : table);
    const std::vector<std::string> second = block("Fe", order == 0 ? table : two);
    blocks.insert(blocks.end(), second.begin(), second.end());
    lines.insert(excluded + 2, blocks.begin(), blocks.end());
    read(lines);
    ASSERT_EQ(zorl::Line_Reader_State.status, 0) << messages();
    const PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
    EXPECT_EQ(s.ADD_SCATT_NPAIRS(1, 1), order == 0 ? 2 : 12);
    EXPECT_EQ(s.ADD_SCATT_NPAIRS(2, 1), order == 0 ? 12 : 2);
    EXPECT_FLOAT_EQ(s.SPECIES_XRAY_COEFF(3, 2, 1), 7.2f);  // the coefficient line ends each block
    for (int32_t j = 1; j <= 12; ++j) {
      const auto& want = order == 1 && j <= 2 ? two[static_cast<size_t>(j - 1)] : table[static_cast<size_t>(j - 1)];
      EXPECT_EQ(PHASE_SETTINGS.FF_TABLE_S(j, 1), want.first) << order << " point " << j;
      EXPECT_EQ(PHASE_SETTINGS.FF_TABLE_F(j, 1), want.second) << order << " point " << j;
    }
    EXPECT_EQ(PHASE_SETTINGS.FF_TABLE_S(13, 1), 0.0f);
  }
  // The table as read in case 0 gives the reference coefficients of its species.
  TearDown();
  SetUp();
  std::vector<std::string> lines = fixture_lines("single_pattern.pcr");
  lines[3] = "   0   7   1   3   1   1   0   0   0   0   0   0   0   1   0   0   0   2   1";
  const auto excluded = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("Excluded regions") != std::string::npos; });
  const std::vector<std::string> fe = block("Fe", table);
  lines.insert(excluded + 2, fe.begin(), fe.end());
  read(lines);
  ASSERT_EQ(zorl::Line_Reader_State.status, 0) << messages();
  FIT_SCATT_COEFF(1, 12, 1);
  for (int32_t i = 1; i <= 10; ++i) {
    const float want = fit12[static_cast<size_t>(i - 1)];
    EXPECT_NEAR(SCATT_TABLES.SCATT_DATA(i, 1, 1), want, 1e-3f * std::max(1.0f, std::fabs(want))) << "slot " << i;
  }
}

// A single time-of-flight pattern with the back-to-back exponential profile:
// the instrument line without wavelengths, the seven-word zero line, and the
// exponential and Lorentzian lines of the phase block in their slots.
TEST_F(Control_File_Test, TimeOfFlightBackToBackJob) {
  read(fixture_lines("tof_pattern.pcr"));
  ASSERT_EQ(zorl::Line_Reader_State.status, 0) << messages();
  const PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  const PHASE_PATTERN_PARAMETERS_Type& q = PHASE_PATTERN_PARAMETERS;
  EXPECT_EQ(s.Uni(1), 1);
  EXPECT_EQ(s.Npr(1), 9);
  EXPECT_FLOAT_EQ(s.Wdt(1), 10.0f);  // not raised to 3 and kept
  EXPECT_FLOAT_EQ(s.Lambda1(1), 1.0f);
  EXPECT_FLOAT_EQ(s.Thmin(1), 9000.0f);
  EXPECT_FLOAT_EQ(s.Thmax(1), 17000.0f);
  EXPECT_FLOAT_EQ(s.EFFECTIVE_DTT(1, 1), 5000.0f);
  EXPECT_FLOAT_EQ(s.TOF_2THETA(1), 150.0f);
  EXPECT_NEAR(s.PATTERN_PARAMS(9, 1), 2.0f * std::sin(75.0f * 0.017453292f), 1.0e-6f);
  EXPECT_FLOAT_EQ(s.PATTERN_CODES(1, 1), 11.0f);
  EXPECT_EQ(q.Npr(1, 1), 9);
  const struct {
    int32_t slot;
    float value;
  } slots[] = {{1, 20.0f}, {4, 30.0f}, {47, 1.5f}, {14, 0.01f}, {35, 0.03f}, {36, 0.2f}, {37, 0.002f}};
  for (const auto& t : slots) EXPECT_FLOAT_EQ(q.PHASE_PAR(1, t.slot, 1), t.value) << t.slot;
  EXPECT_FLOAT_EQ(q.PHASE_CODE(1, 1, 1), 21.0f);
  EXPECT_EQ(RUN_ARRAYS.N_Refined, 2);
}

// A control file as the structure program's refinement-input dialog writes
// it (data format 9 chosen, pattern calculation): the engine takes the data
// format from the Ins column of the output-switch line.
TEST_F(Control_File_Test, StructureProgramDialogFileKeepsItsDataFormat) {
  read(fixture_lines("suite_dialog.pcr"));
  ASSERT_EQ(zorl::Line_Reader_State.status, 0) << messages();
  const PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  EXPECT_TRUE(s.Single_Pattern_Layout);
  EXPECT_EQ(s.Job(1), 2);
  EXPECT_EQ(s.Ins(1), 9);
  EXPECT_EQ(s.Prf(1), 3);
  EXPECT_EQ(s.Hkl(1), 1);
  EXPECT_EQ(ATOM_ARRAYS.ATOM_LABEL(1), "Cu1   ");
}

TEST_F(Control_File_Test, ShortJobLineReadsTheRestAsZero) {
  std::vector<std::string> lines = fixture_lines("single_pattern.pcr");
  lines[3] = "   0   7   1   3   1   0   0   0";
  lines.erase(lines.begin() + 43, lines.end());  // no limits (Nre 0 now) and no restraints (NLI 0)
  lines[6] = "   0   0   1   0   1   0   0   0   0   1   0   0   0   0   0   0   0";
  read(lines);
  ASSERT_EQ(zorl::Line_Reader_State.status, 0) << messages();
  EXPECT_EQ(PATTERN_SETTINGS.Nre, 0);
  EXPECT_FALSE(PATTERN_SETTINGS.Aut_Flag);
}

TEST_F(Control_File_Test, EmptyFileAndMissingDataFile) {
  read({});
  EXPECT_EQ(zorl::Line_Reader_State.status, -2);
  EXPECT_EQ(messages(), golden(1));

  std::ofstream("data1.dat") << "x";
  std::vector<std::string> lines = fixture_lines("multi_pattern.pcr");
  lines[11] = "data3.xy";
  read(lines);
  EXPECT_EQ(zorl::Line_Reader_State.status, 100);
  EXPECT_EQ(messages(), golden(2));
}

TEST_F(Control_File_Test, ConsoleDialogueAtEndOfInputTakesTheJobCode) {
  JOB_NAMES.DATA_FILE(1) = std::string(Name_Length, ' ');
  read(fixture_lines("single_pattern.pcr"));
  EXPECT_EQ(zorl::Line_Reader_State.status, 0) << messages();
  EXPECT_EQ(rt::trim(JOB_NAMES.DATA_FILE(1)), "job");
  EXPECT_NE(output_.find("==> Give the name of data file (yy for yy.dat)"), std::string::npos);
}

TEST_F(Control_File_Test, ResolutionFileThatCannotBeLoadedEndsTheReading) {
  std::vector<std::string> lines = fixture_lines("single_pattern.pcr");
  lines[3] = "   0   7   1   3   1   0   0   0   0   0   0   1   0   1   0   0   0   0   1";
  lines.insert(lines.begin() + 4, "inst.irf");
  std::ofstream("inst.irf") << "resolution\n";
  read(lines);
  EXPECT_EQ(zorl::Line_Reader_State.status, 0);
  EXPECT_TRUE(Engine_Error_State.flag);
  EXPECT_NE(Engine_Error_State.message.find("inst.irf"), std::string::npos);

  // Values of the file outside the ranges of the control file's own: the
  // file is refused with its line.
  const std::pair<const char*, const char*> absurd[] = {
      {"TOFRG 5000.0 1e15 95000.0", "line 2: The Step 0.100000E+16 of TOFRG 5000.0 1e15 95000.0 lies outside -1000 to 1000"},
      {"TTHRG 10.0 0.02 -1e30", "line 2: The Thmax -0.100000E+31"},
      {"WAVE 1e30", "line 2: The Lambda1 0.100000E+31"},
      {"WAVE 1.54 1.544 -2", "line 2: The Ratio -2.00000"},
      {"RPOLARZ 2", "line 2: The Rpolarz 2.00000"},
  };
  for (const auto& [text, message] : absurd) {
    std::ofstream("inst.irf") << "resolution\n" << text << "\n";
    fresh_case();
    Engine_Error_State.reset();
    read(lines);
    EXPECT_TRUE(Engine_Error_State.flag) << text;
    EXPECT_NE(Engine_Error_State.message.find(message), std::string::npos) << Engine_Error_State.message;
  }
  std::ofstream("inst.irf") << "resolution\nTOFRG 5000.0 4.0 95000.0\n";
  fresh_case();
  Engine_Error_State.reset();
  read(lines);
  EXPECT_FALSE(Engine_Error_State.message.find("lies outside") != std::string::npos) << Engine_Error_State.message;

  lines[4] = "missing.irf";
  Engine_Error_State.reset();
  read(lines);
  EXPECT_EQ(zorl::Line_Reader_State.status, 100);
  EXPECT_EQ(messages(), golden(3));
}

// The resolution file's wavelengths, Cthm and Rpolarz win over the wavelength
// line; what the file leaves out comes from the line.
TEST_F(Control_File_Test, ResolutionFileValuesWinOverTheWavelengthLine) {
  struct Case {
    const char* irf;
    float lambda1, lambda2, ratio, cthm, rpolarz;
  } cases[] = {
      {"title\nWAVE 1.54056 1.54439 0.5\nCTHM 0.7998\nRPOLARZ 0.0\nUVWIG 1 2 3\nEND\n", 1.54056f, 1.54439f, 0.5f, 0.7998f, 0.0f},
      {"title\nWAVE 1.2 1.2 0.2\nUVWIG 1 2 3\nEND\n", 1.2f, 1.2f, 0.2f, 0.91f, 0.75f},
      {"title\nRPOLARZ 0.0\nUVWIG 1 2 3\nEND\n", 2.0f, 2.1f, 0.3f, 0.91f, 0.0f},
      {"title\nUVWIG 1 2 3\nEND\n", 2.0f, 2.1f, 0.3f, 0.91f, 0.75f},
  };
  std::vector<std::string> lines = fixture_lines("single_pattern.pcr");
  lines[3] = "   0   7   1   3   1   0   0   0   0   0   0   1   0   1   0   0   0   2   1";
  lines.insert(lines.begin() + 4, "inst.irf");
  lines[10] = " 2.000000 2.100000  0.30000   40.000  2.0000  0.9100 -0.5000  180.00    0.7500  0.0000";
  for (const Case& c : cases) {
    std::ofstream("inst.irf") << c.irf;
    Engine_Error_State.reset();
    read(lines);
    ASSERT_EQ(zorl::Line_Reader_State.status, 0) << messages() << c.irf;
    ASSERT_FALSE(Engine_Error_State.flag) << Engine_Error_State.message;
    const PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
    EXPECT_FLOAT_EQ(s.Lambda1(1), c.lambda1) << c.irf;
    EXPECT_FLOAT_EQ(s.Lambda2(1), c.lambda2) << c.irf;
    EXPECT_FLOAT_EQ(s.Ratio(1), c.ratio) << c.irf;
    EXPECT_FLOAT_EQ(s.Cthm(1), c.cthm) << c.irf;
    EXPECT_FLOAT_EQ(s.Rpolarz(1), c.rpolarz) << c.irf;
    EXPECT_FLOAT_EQ(s.muR(1), 0.5f);  // the line's own items are stored as read
  }
  // Without a resolution file, flags left from an earlier problem do not count.
  lines = fixture_lines("single_pattern.pcr");
  lines[9] = " 2.000000 2.100000  0.30000   40.000  2.0000  0.9100 -0.5000  180.00    0.7500  0.0000";
  read(lines);
  ASSERT_EQ(zorl::Line_Reader_State.status, 0) << messages();
  EXPECT_FLOAT_EQ(PATTERN_SETTINGS.Lambda1(1), 2.0f);
  EXPECT_FLOAT_EQ(PATTERN_SETTINGS.Rpolarz(1), 0.75f);
}

TEST_F(Control_File_Test, DebugListingAndSequentialOutputs) {
  std::vector<std::string> lines = fixture_lines("single_pattern.pcr");
  lines[0] = "  Title asking for the PRINT_PCR listing";
  Run_Mode.SEQ_MODE = 1;
  read(lines);
  ASSERT_EQ(zorl::Line_Reader_State.status, 0) << messages();
  EXPECT_EQ(rt::trim(JOB_NAMES.JOB_TITLE), "  Title asking for the PRINT_PCR listing");  // leading blanks kept
  const std::string listing = Read_File("debug_PCR.lst");
  EXPECT_EQ(listing.substr(0, listing.find('\n')), "  Title asking for the PRINT_PCR listing");
  EXPECT_NE(listing.find(rt::trim(rt::adjustl(lines[3])) + "\n"), std::string::npos);
  EXPECT_NE(listing.find("Pattern to plot"), std::string::npos);
  EXPECT_EQ(PATTERN_SETTINGS.Rpa, -2);
  EXPECT_EQ(PATTERN_SETTINGS.Pcr, 1);
  EXPECT_EQ(PATTERN_SETTINGS.Sho, 1);
  EXPECT_EQ(PATTERN_SETTINGS.Ioc(1), 1);
}

TEST_F(Control_File_Test, EnergyDispersiveInstrumentLines) {
  std::vector<std::string> lines = fixture_lines("single_pattern.pcr");
  lines[3] = "   0   7   1   3   1   0   0   0   0   0   0   0   0   1   0   2   0   0   1";
  lines[9] = "  0.0 10.0 0";
  // Zero line with MORE 3: the microabsorption line and two additional background profiles.
  lines[22] = "  0.0 0.0 0.0 0.0 0.0 0.0 0.2 0.0 3";
  lines.insert(lines.begin() + 23, {"  0.1 0.0 0.2 0.0 0.3 0.0", "  2 0.5 0.6", "  1 0", "! Codes of the profile files",
                                    "  prof1 prof2"});
  read(lines);
  ASSERT_EQ(zorl::Line_Reader_State.status, 0) << messages();
  const PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  EXPECT_NEAR(s.EFFECTIVE_DTT(1, 1), 61.992f, 1.0e-3f);
  EXPECT_NEAR(s.PATTERN_PARAMS(2, 1), 61.992f, 1.0e-3f);
  EXPECT_NEAR(s.TOF_2THETA(1), 11.4783f, 1.0e-3f);
  EXPECT_FLOAT_EQ(s.PATTERN_PARAMS(10, 1), 0.1f);
  EXPECT_FLOAT_EQ(s.PATTERN_PARAMS(12, 1), 0.3f);
  EXPECT_EQ(s.BKG_PROFILE_COUNT(1), 2);
  EXPECT_FLOAT_EQ(s.PATTERN_PARAMS(392, 1), 0.6f);
  EXPECT_FLOAT_EQ(s.PATTERN_CODES(391, 1), 1.0f);
  EXPECT_EQ(rt::trim(s.BKG_PROFILE_FILES(2, 1)), "prof2");
  EXPECT_FLOAT_EQ(s.Bkpos(1), 55.0f);  // 0 given: half the range
  EXPECT_FLOAT_EQ(s.Lambda1(1), 1.0f);
}


}  // namespace
}  // namespace brovenix::testing
