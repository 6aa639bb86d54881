// The control-file writer: fixtures read, written, read and written again
// (the two writes equal byte for byte, the two later reads the same state),
// the head and pattern blocks against golden text, the choice of the file,
// failed writes that keep the original, and the stepping of sequential
// data-file names.
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/input/control_file_lines.h"
#include "engine/input/control_file_reader.h"
#include "engine/input/control_file_writer.h"
#include "engine/input/control_file_writer_support.h"
#include "engine/input/control_file_phase.h"
#include "engine/input/tests/control_file_test_support.h"
#include "engine/input/tests/control_file_writer_fixture.h"
#include "engine/input/tests/input_test_support.h"
#include "engine/run/engine_error_state.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_names.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/run_mode.h"
#include "engine/run/sequential_settings.h"
#include "engine/structure_factors/superspace_phase_records.h"
#include "runtime/console.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix::testing {
namespace {

class Control_File_Writer_Test : public Control_File_Writer_Fixture {
 protected:
  // Writes the control file over the one read (Pcr 1), as the end of a run
  // does; the console's text is returned.
  static std::string rewrite_control_file() {
    PATTERN_SETTINGS.Pcr = 1;
    std::string text;
    {
      rt::ConsoleCapture console;
      WRITE_PCR();
      text = console.out();
    }
    rt::close(pcr::Control_Unit);
    return text;
  }
  // Names of the fields that differ from a snapshot.
  static std::vector<std::string> changed_fields(const std::vector<Slice_Compare>& then) {
    std::vector<std::string> changed;
    const auto& registry = Store_Registry();
    for (size_t i = 0; i < registry.size(); ++i)
      if (then[i] && !then[i](0, 0, 0)) changed.push_back(registry[i].group + "." + registry[i].name);
    return changed;
  }
  // Value and code word of phase slot n of a phase in a pattern (pattern 1 by default).
  static void slot_in(int32_t phase, int32_t pattern, int32_t n, float value, float code = 0.0f) {
    PHASE_PATTERN_PARAMETERS.PHASE_PAR(phase, n, pattern) = value;
    PHASE_PATTERN_PARAMETERS.PHASE_CODE(phase, n, pattern) = code;
  }
  static void slot(int32_t phase, int32_t n, float value, float code = 0.0f) { slot_in(phase, 1, n, value, code); }
  static std::vector<Slice_Compare> snapshot() {
    std::vector<Slice_Compare> s;
    for (const Store_Field& f : Store_Registry()) s.push_back(f.snapshot ? f.snapshot() : Slice_Compare{});
    return s;
  }
};

// Read, write, read, write, read: the writes agree byte for byte and the
// later reads give the same state, for every fixture and a set of variants
// that reach the other pattern blocks.
struct Round_Trip_Case {
  const char* name;
  std::vector<std::pair<std::string, std::string>> replace;  // line text -> new text
  std::vector<std::string> written{};  // lines the first write must hold
  std::vector<std::string> absent{};   // texts it must not hold
};

std::string apply(std::string text, const Round_Trip_Case& c) {
  for (const auto& [from, to] : c.replace) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  return text;
}

TEST_F(Control_File_Writer_Test, FixturesReadBackToTheSameState) {
  const std::vector<Round_Trip_Case> cases = {
      {"fixtures/single_pattern.pcr", {}},
      {"fixtures/multi_pattern.pcr", {}},
      // The peak-shift lines of a phase, by its Sol: 1 in either layout
      // (the single-pattern one with a Laue-class model, the multi-pattern
      // one in both patterns), and 0 without them.
      {"fixtures/split_shifts.pcr", {},
       {"!Jvi Jdi Hel Sol Mom Ter  N_Domains\n   0   0   0   1   0   0      0", "!   Shift1    Shift2    Shift3    ModS",
        "   0.01000   0.00000   0.00000     103"}},
      {"fixtures/multi_pattern_shifts.pcr", {},
       {"   0.01000   0.00000   0.00000       0", "   0.02000   0.00000   0.00000       0"}},
      {"fixtures/split_shifts.pcr",
       {{"   0   0   0   1   0   0  1.0000", "   0   0   0   0   0   0  1.0000"},
        {"!   Shift1    Shift2    Shift3    ModS\n   0.01000   0.00000   0.00000     103\n      0.00      0.00      0.00\n"
         "!   D2_200      D2_020      D2_002    (Laue:mmm)\n     0.00100     0.00000     0.00000\n"
         "        0.00        0.00        0.00\n"
         "!   D4_400      D4_040      D4_004      D4_220      D4_202      D4_022\n"
         "     0.00000     0.00000     0.00000     0.00000     0.00000     0.00200\n"
         "        0.00        0.00        0.00        0.00        0.00        0.00\n",
         ""}},
       {"!Jvi Jdi Hel Sol Mom Ter  N_Domains\n   0   0   0   0   0   0      0"},
       {"Shift1"}},
      // A crystal-structure phase with atoms: betas (N_t 2 and 3), comments,
      // and its multiple-cell transformation.
      {"fixtures/single_pattern.pcr",
       {{"   0   0   0 0.0 0.0 0.0   2   0   0   0   0   0.0   0   0   0",
         "   3   0   0 0.0 0.0 0.0   0   0   0   0   0   0.0   0   0   1\n   0   2   0   0   0   0  1.0  0.0  0.0  0.0"
         "    0      0      0      0"},
        {"P 21/c\n",
         "P 21/c\n!Atom Typ X Y Z Biso Occ In Fin N_t Spc\n"
         "Fe1   FE    0.1 0.2 0.3 0.5 1.0 0 0 2 0  # iron site\n  0.0 0.0 0.0 0.0 0.0\n"
         "  0.001 0.002 0.003 0.0 0.0 0.0\n  0.0 0.0 0.0 0.0 0.0 0.0\n"
         "Fe2   FE    0.6 0.7 0.8 0.5 1.0 0 0 3 0\n  0.0 0.0 0.0 0.0 0.0\n"
         "  0.002 0.002 0.003 0.0 0.0 0.0\n  0.0 0.0 0.0 0.0 0.0 0.0\n"
         "O1    O     0.25 0.35 0.15 0.3 0.5 0 0 0 0\n  11.0 0.0 0.0 0.0 0.0\n"
         "! Multiple Cell Transformation\n 2.0 0.0 0.0 0.5\n 0.0 1.0 0.0 0.0\n 0.0 0.0 1.0 0.25\n"}}},
      // A nuclear and magnetic phase (Jbt 10): moments and betas (N_t 3), a
      // d-orbital atom with its exponents, local frame and betas (N_t 5).
      {"fixtures/single_pattern.pcr",
       {{"   0   0   0 0.0 0.0 0.0   2   0   0   0   0   0.0   0   0   0",
         "   2   0   0 0.0 0.0 0.0  10   0   0   0   0   0.0   0   0   0"},
        {"P 21/c\n",
         "P 21/c\n!Atom Typ Mag Vek X Y Z Biso Occ N_t Spc\n"
         "Fe1   FE        1  0  0.1 0.2 0.3 0.5 1.0 3 0  # moment\n  0.0 0.0 0.0 0.0 0.0\n"
         "  1.5 0.5 0.0 0.0 0.0 0.0 0.25\n  31.0 0.0 0.0 0.0 0.0 0.0 0.0\n"
         "  0.001 0.002 0.003 0.0 0.0 0.0\n  0.0 0.0 0.0 0.0 0.0 0.0 0.0\n"
         "Cu1   QUAD      1  0  0.6 0.7 0.8 0.5 1.0 5 0\n  0.0 0.0 0.0 0.0 0.0\n"
         "  1.0 0.1 0.2 0.3 0.4 0.5 0.6\n  0.0 0.0 0.0 0.0 0.0 0.0 0.0\n"
         "  0.7 0.8 0.9 5.5\n  0.0 0.0 0.0 41.0\n"
         "  3 1\n 30.0 0.0 0.0 1.0\n"
         "  0.002 0.002 0.003 0.0 0.0 0.0\n  0.0 0.0 0.0 0.0 0.0 0.0\n"}},
       {"Fe1    FE        1  0    0.10000   0.20000   0.30000   0.50000   1.00000    3    0  # moment",
        "     1.50000   0.50000   0.00000   0.00000   0.00000   0.00000   0.25000 <-MagPar",
        "   0.70000   0.80000   0.90000   5.50000",
        "! Exponent(n) & Radial Model :", "  3  1", " 30.0000    0.0000  0.0000  1.0000",
        "   0.00200   0.00200   0.00300   0.00000   0.00000   0.00000 <-Betas"}},
      // A crystal-structure mode phase (Jbt 6): atoms, polarisation vectors,
      // occupational functions, amplitudes with their bound and switches.
      {"fixtures/single_pattern.pcr",
       {{"   0   0   0 0.0 0.0 0.0   2   0   0   0   0   0.0   0   0   0", "   2   0   0 0.0 0.0 0.0   6   0   0   0   0   0.0   0   0   0"},
        {"P 21/c\n",
         "P 21/c\n!Atom Typ X Y Z Biso Occ In Fin N_t Spc\nO1 O 0.1 0.2 0.3 0.5 1.0 0 0 0 0\n  0 0 0 0 0\n"
         "Fe1 FE 0.25 0.35 0.15 0.3 0.5 0 0 2 0\n  0 0 0 0 0\n  0.001 0.002 0.003 0 0 0\n  0 0 0 0 0 0\n"
         "V_MODES 2\n   1  O1   GM1+  0.1 0 0 1.0\n   2  Fe1  GM4-  0 0.2 0 0.5\n"
         "O_MODES 1\n   1  O1   GM1+  0.25\nA_MODES 2 1 0\nMax_Amplitude 0.3\n A1_GM1+ 0.01 31.0\n A2_GM4- -0.02 0.0\n"
         "OA_MODES 1\n OA1_GM1+ 0.3 0.0\n"}},
       {"V_MODES    2", "   2  Fe1     GM4-            0.000000  0.200000  0.000000    0.500000", "O_MODES    1",
        "A_MODES    2     1 0", "Max_Amplitude    0.3000", "      A1_GM1+             0.010000     31.000000",
        "OA_MODES    1"}},
      // A crystal and magnetic mode phase (Jbt -6): magnetic basis vectors and
      // amplitudes with their own bound; three amplitudes all switched off.
      {"fixtures/single_pattern.pcr",
       {{"   0   0   0 0.0 0.0 0.0   2   0   0   0   0   0.0   0   0   0", "   2   0   0 0.0 0.0 0.0  -6   0   0   0   0   0.0   0   0   0"},
        {"P 21/c\n",
         "P 21/c\n!Atom Typ Mag Vek X Y Z Biso Occ N_t Spc\nO1 O 0 0 0.1 0.2 0.3 0.5 1.0 0 0\n  0 0 0 0 0\n"
         "Mn1 MN 1 0 0.6 0.7 0.8 0.5 1.0 1 0\n  0 0 0 0 0\n  1.0 0 0 0 0 0 0.0\n  0 0 0 0 0 0 0\n"
         "V_MODES 1\n   1  O1   GM1+  0.1 0 0 1.0\nM_MODES 1\n   1  Mn1  mGM2+  0 0 1 2.0\n"
         "A_MODES 3 -4\n a1 0 0\n a2 0 0\n a3 0 0\nMA_MODES 1\nMax_Amplitude 5.0\n ma1 0.5 0.0\n"}},
       {"M_MODES    1", "A_MODES    3       -1   -1   -1", "MA_MODES    1", "Max_Amplitude    5.0000",
        "      ma1                     0.500000          0.000000"}},
      // A rigid-group phase (Jbt 4): a free atom with betas, a group head with
      // angles in degrees and two members.
      {"fixtures/single_pattern.pcr",
       {{"   0   0   0 0.0 0.0 0.0   2   0   0   0   0   0.0   0   0   0", "   4   0   0 0.0 0.0 0.0   4   0   0   0   0   0.0   0   0   0"},
        {"P 21/c\n",
         "P 21/c\n!Atom Typ x y z B Occ P6 THETA PHI Spc\n"
         "Ow O 0.1 0.2 0.3 0.5 1.0 2 0 0 0\n  0 0 0 0 0 0\n  0.001 0.002 0.003 0 0 0\n  0 0 0 0 0 0\n"
         "C1 C 0.1 0.2 0.3 0.5 1.0 0 10.0 20.0 0 # head\n  0 0 0 0 0 0 0 0\n  1.5 109.5 60.0 0.1 0.2 0.3 30.0 0 1 0\n"
         "  0 0 0 0 0 0 0\n"
         "H2 H 0 0 0 0.5 1.0 1 0 0 0\n  0 0 0 0 0 0 0 0\n  1.0 109.5 120.0\n  0 0 0\n"
         "C10 C 0 0 0 0.5 1.0 1 2 0 0\n  0 0 0 0 0\n  1.2 100.0 -60.0\n  0 0 0\n"}},
       {"!    r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI    P16:SAT   DEG  KIND",
        "      0.00100  0.00200  0.00300  0.00000  0.00000  0.00000",
        "      1.50000  109.500   60.000  0.10000  0.20000  0.30000   30.000    0.000     1     0",
        "      1.00000  109.500  120.000"}},
      // A title beginning with "COMM" keeps the single-pattern layout; an
      // earlier temperature suffix is cut.
      {"fixtures/single_pattern.pcr",
       {{"Single-pattern job with every block of the frame", "COMM single layout kept  TSample:   300.00 K"}}},
      // Microabsorption, Debye-like background, Fourier-filtered background.
      {"fixtures/single_pattern.pcr",
       {{"Single-pattern job with every block of the frame", "COMM single layout"},
        {"  0.01230    0.0 0.00000    0.0 0.00000    0.0 0.000000    0.00   0",
         "  0.01230    0.0 0.00000    0.0 0.00000    0.0 0.000000    0.00   1\n 0.5 21.0 0.1 0.0 0.2 0.0"}}},
      {"fixtures/multi_pattern.pcr",
       {{"   0   7  -5   0   0   0   0   0   0   0   0   0   0   0",
         "   0   7  -1   0   0   0   0   0   0   0   0   0   0   0"},
        {" 7 8 9 10 11 12\n 0 0 0 0 0 0\n", " 7 8 9 10 11 12\n 0 0 0 0 0 0\n 1 1 1 1 1 1\n 0 0 0 0 0 0\n"}}},
      {"fixtures/multi_pattern.pcr",
       {{"   0   7  -5   0   0   0   0   0   0   0   0   0   0   0",
         "   0   7  -2   0   0   0   0   0   0   0   0   0   0   0"},
        {"!  Chebychev coefficients -> Patt#  1\n 1 2 3 4 5 6\n 0 0 0 0 0 0\n 7 8 9 10 11 12\n 0 0 0 0 0 0\n", "  25.0\n"}}},
      // Tables of additional scattering factors: a set of type 2 has none, and
      // one of 59 pairs ends without its end line (the reader stops there).
      {"fixtures/multi_pattern.pcr",
       {{"   0   7  -5   0   0   0   0   0   0   0   0   0   0   0",
         "   0   7  -5   0  -2   0   0   0   0   0   0   0   0   0"},
        {"       7    !Number", "!\nSi   0.25513 0.32491 2\nCu1  0.0 0.0 1\n 0.00 29.0\n 0.01 28.9\n 0.02 28.8\n 0.03 28.7\n 0.04 28.6\n 0.05 28.5\n 0.06 28.4\n 0.07 28.3\n 0.08 28.2\n 0.09 28.1\n 0.10 28.0\n 0.11 27.9\n 0.12 27.8\n 0.13 27.7\n 0.14 27.6\n 0.15 27.5\n 0.16 27.4\n 0.17 27.3\n 0.18 27.2\n 0.19 27.1\n 0.20 27.0\n 0.21 26.9\n 0.22 26.8\n 0.23 26.7\n 0.24 26.6\n 0.25 26.5\n 0.26 26.4\n 0.27 26.3\n 0.28 26.2\n 0.29 26.1\n 0.30 26.0\n 0.31 25.9\n 0.32 25.8\n 0.33 25.7\n 0.34 25.6\n 0.35 25.5\n 0.36 25.4\n 0.37 25.3\n 0.38 25.2\n 0.39 25.1\n 0.40 25.0\n 0.41 24.9\n 0.42 24.8\n 0.43 24.7\n 0.44 24.6\n 0.45 24.5\n 0.46 24.4\n 0.47 24.3\n 0.48 24.2\n 0.49 24.1\n 0.50 24.0\n 0.51 23.9\n 0.52 23.8\n 0.53 23.7\n 0.54 23.6\n 0.55 23.5\n 0.56 23.4\n 0.57 23.3\n 0.58 23.2\n       7    !Number"}},
       {"Si      0.25513    0.32491   2", "   0.580     23.20000"}},
      // Time-of-flight pattern with Dtt_1overd and an X-ray table of a scattering factor.
      {"fixtures/multi_pattern.pcr",
       {{"   0   7  -5   0   0   0   0   0   0   0   0   0   0   0",
         "   0   7  -5   0  -1   0   0   0   0   0   0   0   0   0"},
        {"       7    !Number", "!\nCu1  0.0 0.0 1\n 0.0 29.0\n 0.5 20.0\n -100.0\n       7    !Number"},
        {"  -5.0 31.0 6000.0 0.0 -1.5 0.0 90.0", "  -5.0 31.0 6000.0 0.0 -1.5 0.0 0.25 0.0 90.0"}}},
  };
  for (const Round_Trip_Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.replace.empty() ? "" : " (variant)"));
    const std::string text = apply(Source_File(c.name), c);
    std::ofstream("job.pcr", std::ios::binary) << text;
    read_control_file();
    if (HasFatalFailure()) return;
    write_control_file();
    const std::string write1 = Read_File("job.pcr");
    for (const std::string& l : c.written) EXPECT_NE(write1.find("\n" + l + "\n"), std::string::npos) << l;
    for (const std::string& l : c.absent) EXPECT_EQ(write1.find(l), std::string::npos) << l;
    EXPECT_FALSE(std::filesystem::exists("job.new"));
    read_control_file();
    if (HasFatalFailure()) return;
    const std::vector<Slice_Compare> read2 = snapshot();
    write_control_file();
    const std::string write2 = Read_File("job.pcr");
    EXPECT_EQ(write1, write2);
    read_control_file();
    if (HasFatalFailure()) return;
    EXPECT_EQ(changed_fields(read2), std::vector<std::string>{});
    rt::close(pcr::Control_Unit);
  }
}

// Blocks where the writer's layout and the reader's masks differ: what the
// first read took must survive a write and a second read.
TEST_F(Control_File_Writer_Test, WrittenBlocksKeepWhatTheReaderTook) {
  const std::string job = "   0   7   1   3   1   0   0   0   0   0   0   0   0   1   0   0   0   2   1";
  const std::string zero_line = "  0.01230    0.0 0.00000    0.0 0.00000    0.0 0.000000    0.00   0";
  const std::string phase_line = "   0   0   0 0.0 0.0 0.0   2   0   0   0   0   0.0   0   0   0";
  const std::string scale = "  1.0  0.0  0.0  0.0  0.0  0.0  0\n";
  const std::string pref_codes = "  0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n!  Limits";
  const PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  const auto v = [](int32_t slot) { return PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, slot, 1); };
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> replace;
    std::function<void()> check;
  };
  const std::vector<Case> cases = {
      {"six interpolated background points, one refined",
       {{job, "   0   7   1  -6   1   0   0   0   0   0   0   0   0   1   0   0   0   2   1"},
        {"VARY backgd zero", "VARY zero"},
        {"   60.0000    80.0     0.06\n",
         "   60.0000    80.0     1.00\n   70.0 75.0 0.0\n   90.0 70.0 0.0\n  110.0 65.0 0.0\n"}},
       [&] {
         EXPECT_EQ(s.Nba(1), 6);
         EXPECT_FLOAT_EQ(s.BKG_POS(6, 1), 110.0f);
         EXPECT_FLOAT_EQ(PATTERN_SETTINGS.PATTERN_PARAMS(19, 1), 65.0f);
         EXPECT_NE(PATTERN_SETTINGS.PATTERN_CODES(16, 1), 0.0f);  // the refined point keeps a code
         EXPECT_EQ(PATTERN_SETTINGS.PATTERN_CODES(17, 1), 0.0f);
         EXPECT_TRUE(s.BKG_REFINED(1));
       }},
      {"six interpolated background points, none refined",
       {{job, "   0   7   1  -6   1   0   0   0   0   0   0   0   0   1   0   0   0   2   1"},
        {"VARY backgd zero", "VARY zero"},
        // no code on any point's line: the writer's form when none is refined
        {"   10.0000   100.0     0.00\n   30.0000    90.0     0.03\n   60.0000    80.0     0.06\n",
         "   10.0000   100.0\n   30.0000    90.0\n   60.0000    80.0\n   70.0 75.0\n   90.0 70.0\n  110.0 65.0\n"}},
       [&] {
         EXPECT_FLOAT_EQ(s.BKG_POS(6, 1), 110.0f);
         EXPECT_FLOAT_EQ(PATTERN_SETTINGS.PATTERN_PARAMS(15, 1), 90.0f);
         for (int32_t i = 14; i <= 19; ++i) EXPECT_EQ(PATTERN_SETTINGS.PATTERN_CODES(i, 1), 0.0f) << i;
         EXPECT_FALSE(s.BKG_REFINED(1));
       }},
      {"background-profile file codes on one line",
       {{zero_line, zero_line.substr(0, zero_line.size() - 1) + "2\n 2 0.5 0.25\n 0.0 0.0\n"
                        "! Codes of files containing additional background profiles\n bkga bkgb"}},
       [&] {
         EXPECT_EQ(s.BKG_PROFILE_COUNT(1), 2);
         EXPECT_EQ(rt::trim(s.BKG_PROFILE_FILES(1, 1)), "bkga");
         EXPECT_EQ(rt::trim(s.BKG_PROFILE_FILES(2, 1)), "bkgb");
         EXPECT_FLOAT_EQ(PATTERN_SETTINGS.PATTERN_PARAMS(392, 1), 0.25f);
       }},
      {"background-profile file codes one per line",
       {{zero_line, zero_line.substr(0, zero_line.size() - 1) + "2\n 2 0.5 0.25\n 0.0 0.0\n"
                        "! Codes of files containing additional background profiles\n    bkga  \n    bkgb  "}},
       [&] {
         EXPECT_EQ(rt::trim(s.BKG_PROFILE_FILES(1, 1)), "bkga");
         EXPECT_EQ(rt::trim(s.BKG_PROFILE_FILES(2, 1)), "bkgb");
         EXPECT_FLOAT_EQ(PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 1, 1), 1.0f);  // the phase block still in step
       }},
      {"harmonic strain of Laue class 2/m",
       {{phase_line, "   0   0   0 0.0 0.0 0.0   2   0   0   4   0   0.0   0   0   0"},
        {scale, "  1.0  0.0  0.0  0.0  0.0  0.0  1\n"},
        {pref_codes, "  0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n 0.1 0.2 0.3 0.4 0.5\n 0 0 0 0 0\n 0.6\n 0\n  0.7 0.0\n!  Limits"}},
       [&] {
         EXPECT_EQ(PHASE_SETTINGS.Strain_Model(1), 1);
         EXPECT_FLOAT_EQ(v(18), 0.1f);
         EXPECT_FLOAT_EQ(v(22), 0.5f);
         EXPECT_FLOAT_EQ(v(23), 0.6f);
         EXPECT_FLOAT_EQ(v(33), 0.7f);
         EXPECT_EQ(rt::trim(JOB_NAMES.JOB_TITLE).substr(0, 6), "Single");  // the rest of the file in step
       }},
      {"single-layout time of flight",
       {{job, "   0   9   1   3   1   0   0   0   0   0   0   0   0   1   0   1   0   2   1"},
        {" 1.540560 1.544390  0.50000   40.000  2.0000  0.9100 -0.5000  180.00    0.0000  0.0000", "  40.0 8.0 0"},
        {"     10.0000   0.020000   120.0000   0.000   0.000", "   1000.0 5.0 20000.0"},
        {zero_line, "  -5.0 0.0 6000.0 0.0 -1.5 0.0 0.25 0.0 90.0"},
        {"  0.01 -0.01 0.01 0.0 0.05 0.0 0.0 0\n  0.0 0.0 0.0 0.0 0.0 0.0 0.0\n",
         "  0.0 10.0 0.0 0.0 0.0 0.0 0.0 0\n  0.0 0.0 0.0 0.0 0.0 0.0 0.0\n  0.0 1.0 0.0 0.0 0.0\n  0.0 0.0 0.0 0.0 0.0\n"},
        {"  0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n  0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n",
         "  0.0 0.0 0.3 0.3 0.3 0.3 0.3 0.3\n  0.0 0.0 1.0 1.0 1.0 1.0 1.0 1.0\n  0.0 0.0 0.0 0.0\n"}},
       [&] {
         EXPECT_EQ(s.Uni(1), 1);
         EXPECT_FLOAT_EQ(s.Thmin(1), 1000.0f);
         EXPECT_FLOAT_EQ(s.Step(1), 5.0f);
         EXPECT_FLOAT_EQ(s.Thmax(1), 20000.0f);
         EXPECT_FLOAT_EQ(s.BKG_POS(3, 1), 60.0f);
         EXPECT_FLOAT_EQ(PATTERN_SETTINGS.PATTERN_PARAMS(2, 1), 6000.0f);
         EXPECT_FLOAT_EQ(v(4), 10.0f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Round_Trip_Case variant;
    variant.name = c.what;
    variant.replace = c.replace;
    const std::string text = (apply)(Source_File("fixtures/single_pattern.pcr"), variant);
    std::ofstream("job.pcr", std::ios::binary) << text;
    read_control_file();
    if (HasFatalFailure()) return;
    c.check();
    write_control_file();
    read_control_file();
    if (HasFatalFailure()) return;
    c.check();
    rt::close(pcr::Control_Unit);
  }
}

// A soft constraint's sigma sets its weight. One the usual decimals cannot
// hold (0.001 written as 0.00 read back as the least sigma, 1E-4) is written
// with the digits it needs and reads back as given, as does one wider than
// its field; the soft lines of a file that held the usual decimals keep their
// text.
TEST_F(Control_File_Writer_Test, SoftConstraintSigmasReadBackAsGiven) {
  const std::string distance = "Na     Cl       1    0.00000    0.00000    0.00000    2.82010    0.01000";
  const std::string angle = "Na     Cl     Na       1   1 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000  90.00 0.50";
  const std::string angle_as_written = "Na     Cl     Na       1   1  0.0000 0.0000 0.0000  0.0000 0.0000 0.0000  90.00 0.50";
  const std::string moment = "Na       0.000 0.10000";
  struct Case {
    const char* distance_sigma;
    const char* angle_sigma;
    const char* moment_sigma;
  };
  const Case cases[] = {
      {"0.01000", "0.50", "0.10000"},
      {"0.000004", "0.001", "0.00123"},
      {"0.0000123456", "0.0125", "0.0123456"},
      {"99.5", "150.25", "12.5"},
  };
  const PHASE_SETTINGS_Type& p = PHASE_SETTINGS;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.distance_sigma) + " " + c.angle_sigma + " " + c.moment_sigma);
    const auto with = [](const std::string& line, const std::string& usual, const char* sigma) {
      return line.substr(0, line.size() - usual.size()) + sigma;
    };
    const Round_Trip_Case variant{"soft sigmas",
                                  {{distance, with(distance, "0.01000", c.distance_sigma)},
                                   {angle, with(angle_as_written, "0.50", c.angle_sigma)},
                                   {moment, with(moment, "0.10000", c.moment_sigma)}}};
    std::ofstream("job.pcr", std::ios::binary) << apply(Source_File("fixtures/conditions.pcr"), variant);
    const auto check = [&] {
      EXPECT_EQ(p.DIST_VALUE(2, 1, 1), std::strtof(c.distance_sigma, nullptr));
      EXPECT_EQ(p.ANGLE_VALUE(2, 1, 1), std::strtof(c.angle_sigma, nullptr));
      EXPECT_EQ(p.MOMENT_VALUE(2, 1, 1), std::strtof(c.moment_sigma, nullptr));
      EXPECT_FLOAT_EQ(p.ANGLE_VALUE(1, 1, 1), 90.0f);  // the angle before its sigma
      EXPECT_FLOAT_EQ(p.DIST_VALUE(1, 1, 1), 2.8201f);
    };
    read_control_file();
    if (HasFatalFailure()) return;
    check();
    write_control_file();
    EXPECT_FALSE(std::filesystem::exists("job.new"));
    const std::string written = Read_File("job.pcr");
    if (&c == &cases[0]) {
      for (const std::string& l : {distance, angle_as_written, moment}) EXPECT_NE(written.find("\n" + l), std::string::npos) << l;
    }
    read_control_file();
    if (HasFatalFailure()) return;
    check();
    rt::close(pcr::Control_Unit);
  }
}

// An integrated-intensity pattern has no background points or excluded
// regions on reading, so none are written for it.
TEST_F(Control_File_Writer_Test, IntegratedPatternHasNoBackgroundPoints) {
  PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  RUN_ARRAYS.NPATT = 2;
  s.Single_Pattern_Layout = false;
  for (int32_t k = 1; k <= 2; ++k) {
    s.Nba(k) = 2;
    s.Nex(k) = 1;
    s.More(k) = 0;
    s.BKG_POS(1, k) = 11.0f * k;
    s.BKG_POS(2, k) = 22.0f * k;
  }
  JOB_NAMES.INT_PATTERN(2) = true;
  rt::open(30, rt::Open{.file = "blocks.txt", .status = rt::Status::Replace});
  Write_Pcr_Pattern_Blocks(30);
  rt::close(30);
  const std::string text = Read_File("blocks.txt");
  EXPECT_NE(text.find("Background  for Pattern#  1"), std::string::npos) << text;
  EXPECT_NE(text.find("for Pattern#  1\n"), std::string::npos);
  EXPECT_EQ(text.find("for Pattern#  2"), std::string::npos) << text;
  EXPECT_EQ(text.find("44.0000"), std::string::npos) << text;
}

TEST_F(Control_File_Writer_Test, LayoutOfTheFirstWrite) {
  std::ofstream("job.pcr", std::ios::binary) << Source_File("fixtures/single_pattern.pcr");
  read_control_file();
  write_control_file();
  const std::string text = Read_File("job.pcr");
  // Without "COMM" in front of the title the file takes the multi-pattern layout.
  EXPECT_NE(text.find("NPATT      1       1 <- Flags for patterns (1:refined, 0: excluded)\nW_PAT   1.000\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("! Files => DAT-file:"), std::string::npos);
  EXPECT_NE(text.find("! Current global Chi2 (Bragg contrib.) =      12.50    \n"), std::string::npos);
  // The negative muR read is written negative again.
  EXPECT_NE(text.find(" 0.9100 -0.5000  180.00"), std::string::npos) << text;
  EXPECT_FALSE(PATTERN_SETTINGS.Single_Pattern_Layout);
}

// The head and pattern blocks of a single-pattern "COMM" job set up by hand.
TEST_F(Control_File_Writer_Test, HeadAndPatternBlocksMatchGoldenText) {
  PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  RUN_ARRAYS.NPATT = 1;
  RUN_ARRAYS.Nph = 0;
  RUN_ARRAYS.N_Refined = 3;
  JOB_NAMES.JOB_TITLE = rt::fit("COMM Test title  TSample:  10.00 K", Title_Length);
  JOB_NAMES.DATA_EXT(1) = rt::fit(".dat", Extension_Length);
  CONTROL_FILE_WRITER.Global_Chi2 = 2.5f;
  s.Single_Pattern_Layout = true;
  s.TSample(1) = 293.0f;
  s.Job(1) = 0;
  s.Npr(1) = 7;
  s.Nba(1) = 5;
  s.Nba_Sign(1) = -1;
  s.Nex(1) = 1;
  s.LowT(1, 1) = 0.0f;
  s.HighT(1, 1) = 10.0f;
  s.Iwg(1) = 3;
  RUN_ARRAYS.WGHT.allocate(rt::Bounds(1, 1));
  RUN_ARRAYS.WGHT(1) = {1, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
  s.Opt = 1;
  s.Aut_Flag = true;
  s.Ioc(1) = 1;
  s.Pcr = 2;
  s.Ls2(1) = 4;
  s.Prf(1) = 1;
  s.Rpa = -3;
  s.Lambda1(1) = 1.54056f;
  s.Lambda2(1) = 1.54439f;
  s.Ratio(1) = 0.5f;
  s.UVW_LAMBDA2_ON(1) = true;
  s.Bkpos(1) = 40.0f;
  s.Wdt(1) = 8.0f;
  s.Cthm(1) = 0.91f;
  s.muR(1) = 0.5f;
  s.Iabscor(1) = 4;
  s.AsyLim(1) = 180.0f;
  s.VARY_GIVEN(1) = true;
  s.VARY_LINE(1) = rt::fit("VARY backgd zero", Name_Length);
  s.NCY = 5;
  s.Eps = 0.1f;
  s.R_at = s.R_an = s.R_pr = s.R_gl = 1.0f;
  s.Thmin(1) = 10.0f;
  s.Step(1) = 0.02f;
  s.Thmax(1) = 120.0f;
  s.PATTERN_PARAMS(1, 1) = 0.0123f;
  s.PATTERN_CODES(1, 1) = 11.0f;
  s.More(1) = 1;
  s.PATTERN_PARAMS(10, 1) = 0.5f;
  s.PATTERN_CODES(10, 1) = 21.0f;
  s.PATTERN_PARAMS(14, 1) = 100.0f;
  s.PATTERN_CODES(14, 1) = 31.0f;
  WRITE_PCR();
  EXPECT_EQ(CONTROL_FILE_WRITER.Written_File, "job.new");
  EXPECT_EQ(Read_File("job.new"), Source_File("golden/pcr_writer_head.txt"));
  // Left changed in the state: the signs put back, the suffix cut, the layout kept.
  EXPECT_EQ(s.Nba(1), -5);
  EXPECT_FLOAT_EQ(s.Ratio(1), -0.5f);
  EXPECT_FLOAT_EQ(s.muR(1), -0.5f);
  EXPECT_EQ(rt::trim(JOB_NAMES.JOB_TITLE), "COMM Test title");
  EXPECT_TRUE(s.Single_Pattern_Layout);
  EXPECT_EQ(s.Pcr, 2);
}

// Phase headers set up by hand: a profile-matching phase with MAGDOM command
// lines, a negative Nvk and a bond-valence request; a magnetic phase with its
// operators and magnetic matrices; a magnetic phase whose symmetry is given
// by its time-reversal line.
TEST_F(Control_File_Writer_Test, PhaseHeadersMatchGoldenText) {
  PHASE_SETTINGS_Type& p = PHASE_SETTINGS;
  PHASE_PATTERN_PARAMETERS_Type& q = PHASE_PATTERN_PARAMETERS;
  RUN_ARRAYS.NPATT = 2;
  RUN_ARRAYS.Nph = 3;
  PATTERN_SETTINGS.Single_Pattern_Layout = false;
  PATTERN_SETTINGS.Pattern_Flag(1) = PATTERN_SETTINGS.Pattern_Flag(2) = 1;
  const char* names[] = {"Phase A", "Phase B", "Phase C"};
  for (int32_t ph = 1; ph <= 3; ++ph) {
    p.PHASE_NAME(ph) = rt::fit(names[ph - 1], 164);
    p.K_Augmented(ph) = "N";
    p.SPG_SYMBOL(ph) = rt::fit(ph == 2 ? "P -1" : "P 21/c", 20);
  }
  // Phase 1.
  p.Jbt(1) = 2;
  p.Nvk(1) = 3;
  p.K_Augmented(1) = "Y";
  p.More(1) = 1;
  p.Jdi(1) = 3;
  p.N_Domains(1) = 3;
  p.BV_Max_dst(1) = 3.0f;
  p.BV_Max_ang_dst(1) = 2.5f;
  p.BV_Text(1) = "BVS";
  p.BV_Tol(1) = 20.0f;
  p.N_cations(1) = 2;
  p.N_anions(1) = 1;
  p.Cation_Names(1, 1) = "CU+2";
  p.Cation_Names(2, 1) = "ZN+2";
  p.Anion_Names(1, 1) = "O-2 ";
  p.N_CMD_LINES(1) = 4;
  p.CMD_LINES(1, 1) = rt::fit("MAGDOM  dom1: 1.0 0.0", 132);
  p.CMD_LINES(2, 1) = rt::fit("FIX xyz", 132);
  p.CMD_LINES(3, 1) = rt::fit("magdom  dom2:", 132);
  p.CMD_LINES(4, 1) = rt::fit("MAGDOM  dom3: 9 9 9", 132);
  p.Mag_Domain_Set(1) = 1;
  p.MD_N_Domains(1) = 3;
  p.MD_Twin(1) = true;
  const float pops[] = {0.5f, 0.3f, 0.2f};
  for (int32_t d = 1; d <= 3; ++d) {
    p.Pop_MagD(d, 1) = pops[d - 1];
    p.Pop_MagD_Code(d, 1) = 10.0f * d + 1.0f;
  }
  for (int32_t k = 1; k <= 2; ++k) {
    q.Phase_Contribution(1, k) = 1;
    q.PREF_ORIENT(1, 3, 1, k) = 1.0f;
    q.Brind(1, k) = 1.0f;
  }
  q.Irf(1, 1) = 0;
  q.Irf(1, 2) = 2;
  q.Npr(1, 1) = 7;
  q.Npr(1, 2) = 5;
  q.R_BRAGG(1, 1) = 12.5f;
  q.R_BRAGG(1, 2) = 7.25f;
  // Phase 2.
  p.Jbt(2) = 10;
  p.Isy(2) = 1;
  p.Nsym(2) = 2;
  p.Cen(2) = 1;
  p.Laue(2) = 1;
  p.MagMat(2) = 1;
  q.Phase_Contribution(2, 1) = 1;
  q.Npr(2, 1) = 7;
  q.Jtyp(2, 1) = 1;
  q.R_BRAGG(2, 1) = 3.0f;
  zorl::SPACE_GROUP_TYPE& g = p.PHASE_SPG(2);
  g.Ops.allocate(rt::Bounds(1, 2));
  g.Ops(1).Rotation = zorl::IntMat3{};
  g.Ops(2).Rotation = zorl::IntMat3{};
  for (int32_t i = 1; i <= 3; ++i) {
    g.Ops(1).Rotation(i, i) = 1;
    g.Ops(2).Rotation(i, i) = -1;
  }
  g.Ops(2).Translation(1) = 0.5f;
  p.MagMatIndex(1, 1, 2) = 1;
  p.MagMatIndex(1, 2, 2) = -2;  // minus the two-fold rotation about z
  p.MagMatPhase(1, 2, 2) = 0.25f;
  // Phase 3.
  p.Jbt(3) = 10;
  p.MAG_GROUP_FLAG(3) = true;
  p.Nsym(3) = 4;
  p.Cen(3) = 1;
  const int32_t reversal[] = {1, -1, 1, -1, 1};
  for (int32_t k = 1; k <= 5; ++k) p.Time_Reversal(k, 3) = reversal[k - 1];

  rt::open(30, rt::Open{.file = "phases.txt", .status = rt::Status::Replace});
  for (int32_t ph = 1; ph <= 3; ++ph) Write_Pcr_Phase_Header(30, ph);
  rt::close(30);
  EXPECT_EQ(Read_File("phases.txt"), Source_File("golden/pcr_writer_phase_header.txt"));
  // Left changed: Irf of the profile-matching phase, the last domain code, the MAGDOM lines.
  EXPECT_EQ(q.Irf(1, 1), 2);
  EXPECT_FLOAT_EQ(p.Pop_MagD_Code(3, 1), 0.0f);
  EXPECT_EQ(rt::trim(p.CMD_LINES(3, 1)), "magdom  dom2:   0.30000   21.00    TWIN");
}

// Blocks of integrated-intensity patterns: three domains (the last fraction
// completes the sum), scale factors of a Num_ScaleFact 8 phase, eight domains.
TEST_F(Control_File_Writer_Test, IntegratedIntensityBlocksMatchGoldenText) {
  PHASE_SETTINGS_Type& p = PHASE_SETTINGS;
  PHASE_PATTERN_PARAMETERS_Type& q = PHASE_PATTERN_PARAMETERS;
  RUN_ARRAYS.NPATT = 1;
  RUN_ARRAYS.Nph = 3;
  for (int32_t ph = 1; ph <= 3; ++ph) {
    q.Irf(ph, 1) = ph == 2 ? -4 : 4;
    q.Phase_Contribution(ph, 1) = 1;
  }
  p.N_Domains(1) = 3;
  slot(1, 1, 2.5f, 11.0f);
  slot(1, 2, 0.5f, 21.0f);
  slot(1, 3, 0.3f, 31.0f);
  slot(1, 4, 0.9f, 99.0f);  // beyond the set: neither value nor code written
  slot(1, 13, 0.1f, 41.0f);
  p.Ext_Model(1) = 1;
  for (int32_t i = 1; i <= 6; ++i) q.CELL_PAR(1, i, 1) = i <= 3 ? 5.0f : 90.0f;
  p.CELL_INFO_TEXT(1) = rt::fit("#info", 80);
  p.Num_ScaleFact(2, 1) = 8;
  slot(2, 1, 1.0f);
  p.N_Domains(3) = 8;
  slot(3, 1, 1.0f);
  for (int32_t s : {2, 3, 4, 5, 12, 20, 21}) slot(3, s, 0.1f);
  rt::open(30, rt::Open{.file = "integrated.txt", .status = rt::Status::Replace});
  for (int32_t ph = 1; ph <= 3; ++ph) Write_Pcr_Integrated_Lines(30, ph, 1);
  rt::close(30);
  EXPECT_EQ(Read_File("integrated.txt"), Source_File("golden/pcr_writer_integrated.txt"));
}

// Profile lines: constant wavelength with Npr 11, a strain model written
// elsewhere and a size model using slot 51 (both written as 0); time of flight
// with the resolution file's sigma and gamma shown as sums.
TEST_F(Control_File_Writer_Test, ProfileLinesMatchGoldenText) {
  PHASE_SETTINGS_Type& p = PHASE_SETTINGS;
  PHASE_PATTERN_PARAMETERS_Type& q = PHASE_PATTERN_PARAMETERS;
  PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  RUN_ARRAYS.NPATT = 2;
  RUN_ARRAYS.Nph = 2;
  q.Npr(1, 1) = 11;
  p.Str(1) = 2;
  p.Size_Model(1) = 15;
  slot_in(1, 1, 1, 1.5f, 11.0f);
  slot_in(1, 1, 17, 0.5f);
  slot_in(1, 1, 18, 0.3f, 21.0f);
  slot_in(1, 1, 3, 0.01f);
  slot_in(1, 1, 51, 0.2f, 31.0f);
  slot_in(1, 1, 46, 0.001f);
  s.Uni(2) = 1;
  s.Res(2) = 7;
  q.Npr(2, 2) = 9;
  p.Size_Model(2) = -12;
  slot_in(2, 2, 1, 0.001f);
  for (int32_t n : {3, 4, 5, 15}) slot_in(2, 2, n, 0.5f);
  slot_in(2, 2, 51, 0.25f, 51.0f);
  for (int32_t i = 1; i <= 4; ++i) s.IRF_PARAMS(i, 2) = static_cast<float>(i);
  rt::open(30, rt::Open{.file = "profile.txt", .status = rt::Status::Replace});
  Write_Pcr_Profile_Lines(30, 1, 1);
  Write_Pcr_Profile_Lines(30, 2, 2);
  rt::close(30);
  EXPECT_EQ(Read_File("profile.txt"), Source_File("golden/pcr_writer_profile.txt"));
}

// The time-of-flight alpha-beta comment shows each term as the peak shape
// takes it: instrumental alphQ plus slot 38, or alphQ alone where the
// phase's shift model reads slot 38 as Shift1.
TEST_F(Control_File_Writer_Test, TofAlphaBetaSumsKeepShift1OutOfAlphQ) {
  PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  RUN_ARRAYS.NPATT = 1;
  RUN_ARRAYS.Nph = 1;
  s.Uni(1) = 1;
  s.Res(1) = 1;
  PHASE_PATTERN_PARAMETERS.Npr(1, 1) = 9;
  s.IRF_PARAMS(10, 1) = 0.02f;  // alphQ
  s.IRF_PARAMS(13, 1) = 0.03f;  // betaQ
  slot(1, 38, 0.5f);
  slot(1, 39, 0.25f);
  const struct {
    int32_t mods;
    float alphq;
  } cases[] = {{0, 0.52f}, {1, 0.02f}, {-1, 0.02f}, {2, 0.02f}, {103, 0.52f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mods);
    PHASE_SETTINGS.ModS(1) = c.mods;
    rt::open(30, rt::Open{.file = "cell.txt", .status = rt::Status::Replace});
    Write_Pcr_Cell_Lines(30, 1, 1);
    rt::close(30);
    std::istringstream in(Read_File("cell.txt"));
    const std::string head = "!  Instr. par. + shifts:";
    std::string line;
    while (std::getline(in, line) && line.rfind(head, 0) != 0) {
    }
    ASSERT_EQ(line.rfind(head, 0), 0u);
    std::istringstream sums(line.substr(head.size()));
    std::vector<float> v(6);
    for (float& x : v) sums >> x;
    ASSERT_TRUE(sums);
    EXPECT_FLOAT_EQ(v[4], c.alphq);
    EXPECT_FLOAT_EQ(v[5], 0.28f);  // betaQ + slot 39 in every case
  }
}

// The closing blocks of a phase and of the file: two propagation vectors of a
// phase whose opposite vectors were appended, the chiral fraction, moment
// constraints (a condition not beginning with "T" blanked), limits in the
// annealing form (a negative step of at least 0.001), the annealing block
// with its seed and negative acceptance, a restraint whose target names a
// refined parameter, and the plot range.
TEST_F(Control_File_Writer_Test, ClosingBlocksMatchGoldenText) {
  PHASE_SETTINGS_Type& p = PHASE_SETTINGS;
  PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  REFINED_PARAMETER_ARRAYS_Type& R = REFINED_PARAMETER_ARRAYS;
  RUN_ARRAYS.NPATT = 1;
  RUN_ARRAYS.Nph = 1;
  p.Nvk(1) = 4;
  p.K_Augmented(1) = "Y";
  p.PVK(1, 1, 1) = 0.5f;
  p.PVK_CODE(1, 1, 1) = 11.0f;
  p.PVK(2, 2, 1) = 0.25f;
  p.Chiral_Fraction_On(1) = true;
  PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 39, 1) = 0.75f;
  PHASE_PATTERN_PARAMETERS.PHASE_CODE(1, 39, 1) = 21.0f;
  p.Mom(1) = 2;
  p.MOMENT_LABELS(1, 1) = "Fe1   ";
  p.MOMENT_VALUE(1, 1, 1) = 3.5f;
  p.MOMENT_VALUE(2, 1, 1) = 0.1f;
  p.MOMENT_WORD(1, 1) = rt::fit("T<300", 14);
  p.MOMENT_LABELS(2, 1) = "Fe2   ";
  p.MOMENT_VALUE(1, 2, 1) = 2.0f;
  p.MOMENT_VALUE(2, 2, 1) = 0.05f;
  p.MOMENT_WORD(2, 1) = rt::fit("t<300", 14);
  s.Cry = 3;
  s.Nre = 2;
  for (auto* a : {&R.LIM_DVX, &R.LIM_VX}) a->allocate(rt::Bounds(1, 2));
  R.LIM_JPOUT.allocate(rt::Bounds(1, 2));
  R.ILI.allocate(rt::Bounds(1, 2));
  for (auto* a : {&R.VLIM1, &R.VLIM2}) a->allocate(rt::Bounds(1, 10));
  R.NAMPAR.allocate(rt::Bounds(1, 10));
  R.ILI(1) = 1;
  R.ILI(2) = 2;
  R.VLIM1(1) = 0.0f;
  R.VLIM2(1) = 1.0f;
  R.LIM_DVX(1) = 0.0005f;
  R.LIM_VX(1) = 1.0f;  // given negative
  R.LIM_JPOUT(1) = 0;
  R.VLIM1(2) = -1.0f;
  R.VLIM2(2) = 2.0f;
  R.LIM_DVX(2) = 0.2f;
  R.LIM_VX(2) = 0.0f;
  R.LIM_JPOUT(2) = 1;
  R.NAMPAR(1) = rt::fit("Zero", 50);
  R.NAMPAR(2) = rt::fit("Scale", 50);
  s.T_ini = 5.0f;
  s.Anneal = 0.9f;
  s.Accept = 0.5f;
  s.SA_PROFILE_FLAG = true;
  s.NumTemps = 10;
  s.NumThCyc = 20;
  s.InitConf = 1;
  s.Seed(1) = 12345;
  s.NCyclM = 7;
  s.Nsolu = 1;
  s.NAlgor = 2;
  s.NLI = 1;
  s.LinRestr_Name(1) = rt::fit("Rest1", 14);
  s.LinRestr_NCoeff(1) = 2;
  s.LinRestr_Target(1) = 1000002.0f;
  s.LinRestr_Sigma(1) = 0.01f;
  s.LinRestr_TempCond(1) = rt::fit("x", 14);
  s.LinRestr_Calc(1) = 1.25f;
  s.LinRestr_Coeff(1, 1) = 1.0f;
  s.LinRestr_ParNum(1, 1) = 1;
  s.LinRestr_Coeff(2, 1) = -1.0f;
  s.LinRestr_ParNum(2, 1) = 2;
  R.VALX(2) = 4.5f;
  s.Pattern_To_Plot = 1;
  s.Ls2(1) = 4;
  s.PLOT_MIN(1) = 15.0f;
  s.PLOT_MAX(1) = 110.0f;
  rt::open(30, rt::Open{.file = "closing.txt", .status = rt::Status::Replace});
  Write_Pcr_Phase_Closing(30, 1);
  Write_Pcr_Limits(30);
  Write_Pcr_Closing_Blocks(30);
  rt::close(30);
  EXPECT_EQ(Read_File("closing.txt"), Source_File("golden/pcr_writer_closing.txt"));
  // Left changed: the signs put back, the conditions blanked.
  EXPECT_FLOAT_EQ(s.Accept, -0.5f);
  EXPECT_FLOAT_EQ(R.LIM_DVX(1), -0.001f);
  EXPECT_EQ(rt::trim(p.MOMENT_WORD(2, 1)), "");
  EXPECT_EQ(rt::trim(s.LinRestr_TempCond(1)), "");
}

// The modulation vector of a superspace phase keeps its harmonic count and
// sin(theta)/lambda limit on its line, as the reader takes it back.
TEST_F(Control_File_Writer_Test, ModulationVectorLineOfASuperspacePhase) {
  PHASE_SETTINGS_Type& p = PHASE_SETTINGS;
  p.SUPERSPACE_PHASE(1) = true;
  p.Nvk(1) = 1;
  p.PVK(3, 1, 1) = 0.3f;
  p.PVK_CODE(3, 1, 1) = 21.0f;
  KVECT_INFO_TYPE& k = Superspace_Phase_Store.Kinfo[0];
  zorl::Init_Kvect_Info(1, 1, k);
  k.Nharm(1) = 2;
  k.Sintl_Max(1) = 0.55f;
  p.PHASE_KVECT(1) = &k;
  rt::open(30, rt::Open{.file = "vectors.txt", .status = rt::Status::Replace});
  Write_Pcr_Phase_Closing(30, 1);
  rt::close(30);
  EXPECT_EQ(Read_File("vectors.txt"),
            "! Propagation vectors: \n"
            "   0.0000000   0.0000000   0.3000000      2    0.5500  <-- Propagation Vector, nharm, sintl_lim  1\n"
            "    0.000000    0.000000   21.000000\n");
  p.PHASE_KVECT(1) = nullptr;
  Superspace_Phase_Store.reset();
}

// Size and strain blocks: two selective-size conditions, the S_hkl table of
// 2/m (codes of its first line with six decimals) and the Lorentzian strain;
// a negative harmonic size model (same table as its absolute value), the
// generalised size and twelve additional strain parameters of Str 3 and the
// TLS parameters of a rigid-body phase.
TEST_F(Control_File_Writer_Test, SizeAndStrainBlocksMatchGoldenText) {
  PHASE_SETTINGS_Type& p = PHASE_SETTINGS;
  PHASE_PATTERN_PARAMETERS_Type& q = PHASE_PATTERN_PARAMETERS;
  p.Size_Model(1) = -2;
  p.Str(1) = 1;
  p.Strain_Model(1) = 2;
  q.Npr(1, 1) = 7;
  p.SIZE_COND_INT(1, 1, 1) = 1;
  p.SIZE_COND_REAL(1, 1, 1) = 1.0f;
  p.SIZE_COND_REAL(4, 1, 1) = 2.0f;
  slot(1, 51, 100.0f, 31.0f);
  slot(1, 18, 0.5f, 41.0f);
  slot(1, 33, 0.1f, 51.0f);
  p.Size_Model(2) = -15;
  p.Str(2) = 3;
  q.Npr(2, 1) = 5;
  p.Jbt(2) = 4;
  p.Furth(2) = 1;
  p.PAR_NAMES(98, 2) = rt::fit("T11", 14);
  slot(2, 51, 1.5f);
  slot(2, 98, 0.25f, 61.0f);
  rt::open(30, rt::Open{.file = "size.txt", .status = rt::Status::Replace});
  Write_Pcr_Size_Strain(30, 1, 1);
  Write_Pcr_Size_Strain(30, 2, 1);
  rt::close(30);
  EXPECT_EQ(Read_File("size.txt"), Source_File("golden/pcr_writer_size_strain.txt"));
}

// Peak-shift lines: two selective shift conditions, the m3 coefficient table
// (one second-order and two fourth-order values), a shift axis; a phase
// without shift parameters writes nothing.
TEST_F(Control_File_Writer_Test, PeakShiftLinesMatchGoldenText) {
  PHASE_SETTINGS_Type& p = PHASE_SETTINGS;
  for (int32_t ph = 1; ph <= 3; ++ph) p.Sol(ph) = 1;
  p.ModS(1) = -2;
  slot(1, 38, 0.1f, 11.0f);
  const int32_t condition[] = {1, 0, 0, 2, 1};
  for (int32_t i = 1; i <= 5; ++i) p.SHIFT_COND(i, 1, 1) = condition[i - 1];
  slot(1, 64, 0.5f, 21.0f);
  p.ModS(2) = 113;
  slot(2, 64, 0.25f, 31.0f);
  slot(2, 71, 0.75f, 41.0f);
  p.ModS(3) = -1;
  p.SHIFT_DIR(3, 3) = 1.0f;
  p.ModS(4) = 113;  // Sol 0
  rt::open(30, rt::Open{.file = "shift.txt", .status = rt::Status::Replace});
  for (int32_t ph = 1; ph <= 4; ++ph) Write_Pcr_Peak_Shift(30, ph, 1);
  rt::close(30);
  EXPECT_EQ(Read_File("shift.txt"), Source_File("golden/pcr_writer_peak_shift.txt"));
}

// Magnetic atom lines of a Jbt 1 phase: four lines per atom, z multiplied by
// c in a LAYER_C phase.
TEST_F(Control_File_Writer_Test, MagneticAtomLinesMatchGoldenText) {
  PHASE_SETTINGS_Type& p = PHASE_SETTINGS;
  ATOM_ARRAYS_Type& at = ATOM_ARRAYS;
  RUN_ARRAYS.Nph = 1;
  p.Jbt(1) = 1;
  p.Nat(1) = 1;
  p.LAYER_AXIS(1) = 3;
  p.PHASE_CELL(1).Lengths(3) = 10.0f;
  at.ATOM_LABEL(1) = rt::fit("Mn1", 6);
  at.Typ(1) = "MN  ";
  at.Mag(1) = 1;
  at.Vek(1) = 1;
  const float values[] = {0.1f, 0.2f, 0.05f, 0.3f, 1.0f, 2.0f};
  for (int32_t s = 1; s <= 6; ++s) at.ATOM_PAR(1, s) = values[s - 1];
  at.ATOM_CODE(1, 6) = 11.0f;
  for (int32_t s = 13; s <= 15; ++s) at.ATOM_PAR(1, s) = 0.001f;
  at.ATOM_PAR(1, 12) = 0.25f;
  ASSERT_TRUE(Inline_Magnetic_Atoms(1));
  rt::open(30, rt::Open{.file = "magnetic.txt", .status = rt::Status::Replace});
  Write_Pcr_Magnetic_Atom_Lines(30, 1);
  rt::close(30);
  EXPECT_EQ(Read_File("magnetic.txt"), Source_File("golden/pcr_writer_magnetic_atoms.txt"));
}

// Superspace atoms (their phases cannot be read whole by this build: the
// superspace group reader is missing) written and read back atom by atom:
// the same values and codes, harmonics and displacement harmonics included.
TEST_F(Control_File_Writer_Test, SuperspaceAtomLinesReadBack) {
  PHASE_SETTINGS_Type& p = PHASE_SETTINGS;
  ATOM_ARRAYS_Type& at = ATOM_ARRAYS;
  RUN_ARRAYS.Nph = 1;
  p.Nat(1) = 3;
  const std::string six = "  0.1 0.2 -0.3 0.4 0.5 0.6", codes = "  11 0 0 0 0 21";
  const std::vector<std::string> lines = {
      "Fe1 FE  2 0.1 0.2 0.3 0.5 1.0 3 0 # moment", "  0 0 0 0 0", "  M0: 1.0 2.0 3.0", "  31 0 0",
      "  H1:" + six, codes, "  H2:" + six, codes, "  B:" + six, codes,
      "Fe2 FE -3 0.6 0.7 0.8 0.5 1.0 -3 0", "  0 0 0 0 0", "  M0: 1.0 2.0 3.0", "  0 0 0",
      "  H1:" + six, codes, "  H2:" + six, codes, "  H3:" + six, codes,
      "  D1:" + six, codes, "  D2:" + six, codes, "  D3:" + six, codes,
      "O1 O 0 0.25 0.25 0.25 0.5 1.0 0 0", "  0 0 0 0 0"};
  for (int32_t jbt : {7, -7}) {
    SCOPED_TRACE(jbt);
    at.reset();
    p.Jbt(1) = jbt;
    Open_Control_File(lines);
    READ_ATOMS(1, 3);
    ASSERT_EQ(zorl::Line_Reader_State.status, 0) << Reader_Messages();
    const ATOM_ARRAYS_Type first = at;
    rt::close(pcr::Control_Unit);
    rt::open(30, rt::Open{.file = "ssg.txt", .status = rt::Status::Replace});
    Write_Pcr_Superspace_Atom_Lines(30, 1);
    rt::close(30);
    const std::string text = Read_File("ssg.txt");
    EXPECT_NE(text.find(jbt == 7 ? "Mcosx" : "Rcos"), std::string::npos);
    EXPECT_NE(text.find("Ucosx"), std::string::npos);  // Fe2 has displacement harmonics
    EXPECT_NE(text.find("   Dcos-Dsin-3:     0.10000"), std::string::npos) << text;
    at.reset();
    rt::open(pcr::Control_Unit, rt::Open{.file = "ssg.txt", .status = rt::Status::Old, .action = rt::Action::Read});
    zorl::Line_Reader_State.reset();
    READ_ATOMS(1, 3);
    ASSERT_EQ(zorl::Line_Reader_State.status, 0) << Reader_Messages() << text;
    for (int32_t a = 1; a <= 3; ++a) {
      EXPECT_EQ(at.Mag(a), first.Mag(a));
      EXPECT_EQ(at.N_t(a), first.N_t(a));
      EXPECT_EQ(at.ATOM_INFO_TEXT(a), first.ATOM_INFO_TEXT(a));
      for (int32_t s = 1; s <= 80; ++s) {
        EXPECT_FLOAT_EQ(at.ATOM_PAR(a, s), first.ATOM_PAR(a, s)) << a << " " << s;
        EXPECT_FLOAT_EQ(at.ATOM_CODE(a, s), first.ATOM_CODE(a, s)) << a << " " << s;
      }
    }
    rt::close(pcr::Control_Unit);
  }
}

// The single-mode switches written on the A_MODES line read back as they
// were, whatever form the line takes.
TEST_F(Control_File_Writer_Test, ModeSwitchesReadBack) {
  PHASE_SETTINGS_Type& p = PHASE_SETTINGS;
  struct Case {
    int n;
    std::vector<int> flags;
    const char* written;  // the values after the count
  };
  const Case cases[] = {
      {5, {1, 1, 1, 1, 1}, "    5"},   {5, {0, 0, 0, 0, 0}, "   -5"},   {4, {1, 0, 1, 1}, " 1 0 1 1"},
      {5, {-1, -1, -1, -1, -1}, "-3"}, {3, {-1, -1, -1}, "   -1   -1   -1"}, {2, {2, 0}, " 2"},
      {4, {1, -1, 0, -1}, "    1   -1    0   -1"}, {0, {}, "    0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    p.reset();
    RUN_ARRAYS.Nph = 1;
    p.Jbt(1) = 6;
    p.N_vector_modes(1) = 0;
    p.N_amplitudes(1) = c.n;
    for (int k = 1; k <= 830; ++k) p.Single_Mode_Switch(k, 1) = k <= c.n ? c.flags[static_cast<size_t>(k - 1)] : 0;
    if (c.n == 0) p.Single_Mode_Switch(1, 1) = -3;
    rt::open(30, rt::Open{.file = "modes.txt", .status = rt::Status::Replace});
    WRITE_SYMMETRY_MODES(30, 1);
    rt::close(30);
    const std::string text = Read_File("modes.txt");
    EXPECT_NE(text.find("A_MODES " + rt::write_string("(I4)", c.n) + "    " + c.written + "\n"), std::string::npos)
        << text;
    // The block read back after a phase's atoms (none here).
    p.Nat(1) = 0;
    p.N_vector_modes(1) = 1;
    std::string block = text;
    block.replace(block.find("V_MODES    0"), 12, "V_MODES    1\n   1  O1   GM1+  0.1 0 0 1.0");
    std::vector<std::string> lines;
    std::istringstream in(block);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    Open_Control_File(lines);
    READ_ATOMS(1, 0);
    ASSERT_EQ(zorl::Line_Reader_State.status, 0) << Reader_Messages() << text;
    EXPECT_TRUE(Next_Line_Is_Marker());
    for (int k = 1; k <= c.n; ++k) EXPECT_EQ(p.Single_Mode_Switch(k, 1), c.flags[static_cast<size_t>(k - 1)]) << k;
    rt::close(pcr::Control_Unit);
  }
}

// Rigid-group angles held in radians are written in degrees, once; the
// annealing limits of those angles with them.
TEST_F(Control_File_Writer_Test, RigidGroupAnglesInRadiansWrittenInDegrees) {
  PHASE_SETTINGS_Type& p = PHASE_SETTINGS;
  ATOM_ARRAYS_Type& at = ATOM_ARRAYS;
  RUN_ARRAYS.Nph = 1;
  p.Jbt(1) = 4;
  p.Nat(1) = 1;
  at.ATOM_LABEL(1) = rt::fit("C1", 6);
  at.Typ(1) = "C   ";
  at.Vek(1) = 1;  // DEG
  at.Mag(1) = 0;  // KIND spherical
  at.ATOM_PAR(1, 7) = 0.5f;
  at.ATOM_PAR(1, 10) = 1.0f;
  at.ATOM_PAR(1, 15) = 0.25f;
  p.Rigid_Angles_In_Radians(1) = true;
  for (int round = 1; round <= 2; ++round) {
    rt::open(30, rt::Open{.file = "rigid.txt", .status = rt::Status::Replace});
    WRITE_RIGID_GROUP_LINES(30, 1);
    rt::close(30);
    EXPECT_NEAR(at.ATOM_PAR(1, 7), 28.6479f, 1.0e-3f) << round;
    EXPECT_NEAR(at.ATOM_PAR(1, 10), 57.2958f, 1.0e-3f) << round;
    EXPECT_NEAR(at.ATOM_PAR(1, 15), 14.3239f, 1.0e-3f) << round;
    EXPECT_FALSE(p.Rigid_Angles_In_Radians(1));
    EXPECT_NE(Read_File("rigid.txt").find("   28.648"), std::string::npos) << Read_File("rigid.txt");
  }
}

// The block of a Laue pattern: two intensity files, the FIX line, a histogram
// spectrum of three points, pseudo-spherical absorption and the detector
// efficiency with the polarisation comment of an X-ray pattern.
TEST_F(Control_File_Writer_Test, LaueBlockMatchesGoldenText) {
  PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  s.Uni(1) = 10;
  s.Laue_Sets(1) = 2;
  s.Inc_Spect(1) = 3;
  s.Abs_Model(1) = 2;
  s.Det_Eff(1) = 1;
  s.Thmin(1) = 0.05f;
  s.Thmax(1) = 0.6f;
  s.SinTL_Step(1) = 0.01f;
  s.Intensity_Files(1, 1) = rt::fit("a.int", 80);
  s.Intensity_Files(2, 1) = rt::fit("b.int", 80);
  s.FIX_GIVEN(1) = true;
  s.FIX_LINE(1) = rt::fit("FIX flux", Name_Length);
  for (int32_t i = 1; i <= 3; ++i) {
    s.BKG_POS(i, 1) = static_cast<float>(i);
    s.PATTERN_PARAMS(40 + i, 1) = 10.0f * static_cast<float>(i);
  }
  s.PATTERN_PARAMS(1, 1) = 0.5f;
  rt::open(30, rt::Open{.file = "laue.txt", .status = rt::Status::Replace});
  Write_Pcr_Laue_Block(30, 1);
  rt::close(30);
  EXPECT_EQ(Read_File("laue.txt"), Source_File("golden/pcr_writer_laue.txt"));
}

// The Laue block read, written and read again gives the same pattern
// settings, for each kind of spectrum and absorption model.
TEST_F(Control_File_Writer_Test, LaueBlockReadsBack) {
  for (const char* f : {"a.hkl", "b.hkl", "flux.dat"}) std::ofstream(f) << "x\n";
  const std::string six = "1 2 3 4 5 6";
  const std::vector<std::vector<std::string>> blocks = {
      {"  2 3 2 1 0.05 0.8 0.0", "a.hkl", "b.hkl", "VARY flux_2 eff_4 multiphase", "1.0 100.0 0.0", "2.0 200.0 21.0",
       "3.0 300.0 0.0", "0.1 0.2 0.3 0.4 0.5 0.6", "11.0 0 0 0 0 0", "0.5 0 0 0 0 0", "0 0 0 0 0 0.25"},
      {"  1 1 1 0 0.05 0.8 0.02", "a.hkl", "FIX abs_2", "0.5 3.0 1.0", six, six, six, six, six, six, six, six, six, six,
       "0.1 0.2 0.3 0.4", "0 31.0 0 0", six, six, six, six},
      {"  1 2 0 0 0.05 0.8 0.02", "a.hkl", "W_HISTOGRAM   flux.dat"},
  };
  for (size_t b = 0; b < blocks.size(); ++b) {
    SCOPED_TRACE(b);
    PATTERN_SETTINGS.reset();
    Open_Control_File(blocks[b]);
    READ_LAUE_BLOCK(1);
    ASSERT_EQ(zorl::Line_Reader_State.status, 0) << Reader_Messages();
    ASSERT_TRUE(Next_Line_Is_Marker());
    rt::close(pcr::Control_Unit);
    PATTERN_SETTINGS.Uni(1) = 10;
    const std::vector<Slice_Compare> first = snapshot();
    rt::open(30, rt::Open{.file = "laue.txt", .status = rt::Status::Replace});
    Write_Pcr_Laue_Block(30, 1);
    rt::close(30);
    const std::string text = Read_File("laue.txt");
    PATTERN_SETTINGS.reset();
    PATTERN_SETTINGS.Uni(1) = 10;
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    Open_Control_File(lines);
    READ_LAUE_BLOCK(1);
    ASSERT_EQ(zorl::Line_Reader_State.status, 0) << Reader_Messages() << text;
    // Only comment lines may be left before the marker.
    std::string rest;
    while (rt::read_line(pcr::Control_Unit, rest) == 0 && !rest.empty() && rest[0] == '!') {
    }
    EXPECT_EQ(rt::trim(rest), Marker_Line) << text;
    rt::close(pcr::Control_Unit);
    EXPECT_EQ(changed_fields(first), std::vector<std::string>{}) << text;
  }
}

// A powder pattern and an integrated pattern of the first phase: the
// integrated one takes the cell of the powder pattern.
TEST_F(Control_File_Writer_Test, IntegratedPatternTakesThePowderCell) {
  PHASE_PATTERN_PARAMETERS_Type& q = PHASE_PATTERN_PARAMETERS;
  RUN_ARRAYS.NPATT = 3;
  q.Irf(1, 1) = 4;
  q.Irf(1, 2) = 0;
  q.Irf(1, 3) = 1;
  q.CELL_PAR(1, 1, 2) = 4.0f;
  q.CELL_PAR(1, 1, 3) = 6.0f;
  Copy_Integrated_Pattern_Cell();
  EXPECT_FLOAT_EQ(q.CELL_PAR(1, 1, 1), 4.0f);
  q.CELL_PAR(1, 1, 1) = 1.0f;
  PATTERN_SETTINGS.Cry = 4;  // every pattern integrated: no copy
  Copy_Integrated_Pattern_Cell();
  EXPECT_FLOAT_EQ(q.CELL_PAR(1, 1, 1), 1.0f);
}

// A Jbt 2 phase without Irf for a pattern turns automatic numbering off and
// the refined-parameter count to 0; a title without temperature is written alone.
TEST_F(Control_File_Writer_Test, AutOffForJbt2PhaseWithoutIrf) {
  RUN_ARRAYS.NPATT = 2;
  RUN_ARRAYS.Nph = 1;
  RUN_ARRAYS.N_Refined = 9;
  PHASE_SETTINGS.Jbt(1) = 2;
  PHASE_PATTERN_PARAMETERS.Irf(1, 1) = 1;
  PHASE_PATTERN_PARAMETERS.Irf(1, 2) = 0;
  PATTERN_SETTINGS.Aut_Flag = true;
  PATTERN_SETTINGS.Pcr = 3;
  PATTERN_SETTINGS.Cry = 1;
  JOB_NAMES.JOB_TITLE = rt::fit("Title", Title_Length);
  WRITE_PCR();
  const std::string text = Read_File("job.new");
  EXPECT_EQ(text.rfind("Title\nNPATT ", 0), 0u) << text;
  EXPECT_NE(text.find("!Nph Dum Ias Nre Cry Opt Aut\n   1   0   0   0   1   0   0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n       0    !Number of refined parameters\n"), std::string::npos) << text;
  EXPECT_EQ(RUN_ARRAYS.N_Refined, 0);
}

// Pcr 1 replaces the control file read (a longer old file loses its tail),
// Pcr 2 writes <code>.new and leaves it as read, Pcr 0 writes nothing.
TEST_F(Control_File_Writer_Test, PcrChoosesTheFile) {
  const std::string original = Source_File("fixtures/single_pattern.pcr");
  for (int32_t pcr : {0, 1, 2}) {
    SCOPED_TRACE(pcr);
    std::filesystem::remove("job.new");
    std::ofstream("job.pcr", std::ios::binary) << original << std::string(20000, '!') << "\n";
    read_control_file();
    PATTERN_SETTINGS.Pcr = pcr;
    write_control_file();
    const std::string pcr_text = Read_File("job.pcr");
    if (pcr == 1) {
      EXPECT_EQ(pcr_text.find("!!!!!!!!!!"), std::string::npos);
      EXPECT_NE(pcr_text.find("!Mat Pcr NLI Rpa Sym Sho\n   0   1"), std::string::npos) << pcr_text;
      EXPECT_FALSE(std::filesystem::exists("job.new"));
    } else {
      EXPECT_EQ(pcr_text, original + std::string(20000, '!') + "\n");
      EXPECT_EQ(std::filesystem::exists("job.new"), pcr == 2);
    }
    if (pcr == 2) {
      EXPECT_NE(Read_File("job.new").find("!Mat Pcr NLI Rpa Sym Sho\n   0   2"), std::string::npos);
    }
  }
}

// Writes that fail (here: a file-size limit of 256 bytes, a folder in the
// control file's place) leave the control file byte for byte; the run ends
// (exit 1) with the file and the system's reason, as a failed write of any
// job file does, never the run time's text. A <code>.new that cannot be
// written is reported and the run goes on.
TEST_F(Control_File_Writer_Test, FailedWriteKeepsTheOriginal) {
  const std::string original = Source_File("fixtures/single_pattern.pcr");
  std::ofstream("job.pcr", std::ios::binary) << original;
  // The stop's status and what the writer said.
  const auto write_stopped = [] {
    int status = 0;
    rt::ConsoleCapture console;
    try {
      WRITE_PCR();
    } catch (const rt::Stop& stop) {
      status = stop.status;
    }
    return std::make_pair(status, console.out());
  };
  const auto no_temporaries_left = [] {
    for (const auto& entry : std::filesystem::directory_iterator("."))
      EXPECT_EQ(entry.path().filename().string().find("job.pcr."), std::string::npos) << entry.path();
  };
  read_control_file();
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 256;
  auto* previous = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  auto [status, console_text] = write_stopped();
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  // The new text's scratch file is the first to pass the limit: the
  // temporary folder is named, never the control file.
  EXPECT_EQ(status, 1);
  EXPECT_EQ(console_text, " => The temporary folder " + rt::temporary_folder() + " (TMPDIR) cannot be used: " +
                              std::strerror(EFBIG) + "\n");
  EXPECT_EQ(Read_File("job.pcr"), original);
  no_temporaries_left();

  // The new text made, the control file's own write fails: a folder has
  // taken its name since it was read.
  read_control_file();
  std::filesystem::rename("job.pcr", "kept.pcr");
  std::filesystem::create_directory("job.pcr");
  std::tie(status, console_text) = write_stopped();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(console_text, " => Error writing the file job.pcr: Is a directory\n");
  EXPECT_TRUE(std::filesystem::is_empty("job.pcr"));
  std::filesystem::remove("job.pcr");
  std::filesystem::rename("kept.pcr", "job.pcr");
  EXPECT_EQ(Read_File("job.pcr"), original);
  no_temporaries_left();

  // <code>.new in a folder that does not exist.
  JOB_NAMES.CODFIL = rt::fit("no_such_folder/job", Name_Length);
  PATTERN_SETTINGS.Pcr = 2;
  {
    rt::ConsoleCapture console;
    WRITE_PCR();
    console_text = console.out();
  }
  EXPECT_EQ(zorl::Line_Reader_State.status, 100);
  EXPECT_EQ(rt::trim(zorl::Line_Reader_State.message_lines(1)), "Error opening file: no_such_folder/job.new");
  EXPECT_NE(console_text.find(" => Error opening file: no_such_folder/job.new\n"
                              " => Error writing the file no_such_folder/job.new: No such file or directory\n"),
            std::string::npos)
      << console_text;
  EXPECT_EQ(Read_File("job.pcr"), original);
}

TEST_F(Control_File_Writer_Test, SequentialNamesStepToTheNextFile) {
  std::ofstream("run_010.dat") << "x";
  std::ofstream("run_012.dat") << "x";
  std::ofstream("run_003.dat") << "x";
  struct Case {
    const char* name;
    bool up;
    int32_t last;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"run_009", true, 20, "run_010"},
      {"run_010", true, 20, "run_012"},   // 011 missing: the next that exists
      {"run_010", true, 11, "run_010"},   // beyond the series' last number: unchanged
      {"run_999", true, -1, "run_999"},   // no wider number
      {"run_012", true, -1, "run_012"},   // none exists above
      {"run_005", false, 0, "run_003"},
      {"run_002", false, 0, "run_002"},   // never below 0
      {"run_abc", true, 20, "run_abc"},   // no number to step
      {"run", true, 20, "run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Step_Sequential_Name(c.name, ".dat", c.up, c.last), c.expected);
  }
}

}  // namespace
}  // namespace brovenix::testing

namespace brovenix::testing {
namespace {

// A number that its field cannot hold, or that would touch the number before
// it, is written in a field widened just enough for its digits and a blank;
// a line that fits is laid out exactly as the format says.
TEST(Control_File_Writer_Fields, NumbersAreWidenedOnlyWhenTheyDoNotFit) {
  struct Case {
    const char* name;
    std::vector<std::string> got;
    std::vector<std::string> want;
  };
  const std::vector<float> biso = {0.0f, 0.0f, 0.0f, 12.0f, 1.0f};
  const Case cases[] = {
      {"magnetic Biso of 12 in 4F8.5", pcr_writer::fitted_lines("(4F8.5,F9.5)", rt::detail::out_list(biso), false),
       {" 0.00000 0.00000 0.00000 12.00000  1.00000"}},
      {"refined Biso of 396 in F9.5", pcr_writer::fitted_lines("(2F9.5)", rt::detail::out_list(0.0f, 396.25f), false),
       {"  0.00000 396.25000"}},
      {"Cthm 999 in F8.4 after F8.4", pcr_writer::fitted_lines("(2F8.4)", rt::detail::out_list(8.0f, 999.0f), false),
       {"  8.0000 999.0000"}},
      {"asterisks of a large value", pcr_writer::fitted_lines("(F6.2,I3)", rt::detail::out_list(123456.5f, 5), false),
       {"123456.50  5"}},
      {"negative value touching its neighbour", pcr_writer::fitted_lines("(2F8.5)", rt::detail::out_list(0.5f, -0.25f), false),
       {" 0.50000 -0.25000"}},
      {"integer that outgrows I3 after F8.4", pcr_writer::fitted_lines("(F8.4,I3)", rt::detail::out_list(1.0f, 1234), false),
       {"  1.0000 1234"}},
      {"two records, the second widened",
       pcr_writer::fitted_lines("(2I4,/,2I2)", rt::detail::out_list(1, 2, 3, 456), false), {"   1   2", " 3 456"}},
      // A number right after a text is part of a word; comment lines are not read.
      {"number after a text", pcr_writer::fitted_lines("(A,I1,A)", rt::detail::out_list("   Dcos-Dsin-", 3, ":"), false),
       {"   Dcos-Dsin-3:"}},
      // ... but a value that fills its field after the colon of a tag is moved off it
      {"value filling its field after a tag",
       pcr_writer::fitted_lines("(A,I1,A,2F12.5)", rt::detail::out_list("   Mcos-Msin-", 1, ":", -20158.5f, 0.0f), false),
       {"   Mcos-Msin-1: -20158.50000     0.00000"}},
      {"comment line", pcr_writer::fitted_lines("(A,2I2)", rt::detail::out_list("! Patt#", 10, 11), false),
       {"! Patt#1011"}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
  // What fits is the run time's own layout, groups, reversion and X included.
  const std::vector<float> v = {1.5f, -2.25f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};
  EXPECT_EQ(pcr_writer::fitted_lines("(2X,3(F9.4,1X),/,(4F10.2))", rt::detail::out_list(v), false),
            rt::write_lines("(2X,3(F9.4,1X),/,(4F10.2))", v));
  EXPECT_EQ(pcr_writer::write_string("(A,G14.4,I5)", "x", 1.0e30f, 7), rt::write_string("(A,G14.4,I5)", "x", 1.0e30f, 7));
  // Kept for the read-back: the numbers that stand as words, not the number of a tag.
  CONTROL_FILE_WRITER.reset();
  CONTROL_FILE_WRITER.Keeping = true;
  pcr_writer::fitted_lines("(A,I1,A,2F8.3,I3)", rt::detail::out_list("   Mcos-Msin-", 1, ":", 3.0f, -2.0f, 12), true);
  ASSERT_EQ(CONTROL_FILE_WRITER.Kept_Records.size(), 1u);
  EXPECT_EQ(CONTROL_FILE_WRITER.Kept_Records[0].record, "   Mcos-Msin-1:   3.000  -2.000 12");
  EXPECT_EQ(CONTROL_FILE_WRITER.Kept_Records[0].numbers, (std::vector<std::string>{"3.000", "-2.000", "12"}));
  EXPECT_EQ(CONTROL_FILE_WRITER.Kept_Records[0].kinds, "FFI");
  CONTROL_FILE_WRITER.reset();
}

// The read-back finds what the reader cannot take back: a number that is no
// number, one that ran into its neighbour, a record that went missing.
TEST(Control_File_Writer_Fields, ReadBackNamesTheValuesThatDoNotReadBack) {
  using Kept = CONTROL_FILE_WRITER_Type::Written_Numbers;
  const std::vector<Kept> kept = {{"  0.50000      NaN", {"0.50000", "NaN"}, "FN"},
                                  {"   1   2", {"1", "2"}, "II"},
                                  {" 0.000012.00000", {"0.00000", "12.00000"}, "FF"}};
  const std::vector<std::string> text = {"title", "  0.50000      NaN", "!", "   1   2", " 0.000012.00000"};
  EXPECT_EQ(Read_Back_Control_Text(text, kept),
            (std::vector<std::string>{" => The value NaN in line 2 of the new control file is no number the reader takes back",
                                      " => The value 0.00000 in line 5 of the new control file runs into the field beside it",
                                      " => The value 12.00000 in line 5 of the new control file runs into the field beside it"}));
  // A word repeated is judged again as the kind of each place, and named at each place it fails.
  const std::vector<Kept> repeated = {{"   2.5   2.5   2.5 NaN", {"2.5", "2.5", "2.5", "NaN"}, "FIFF"},
                                      {"  NaN   2.5", {"NaN", "2.5"}, "FI"}};
  EXPECT_EQ(Read_Back_Control_Text({"   2.5   2.5   2.5 NaN", "  NaN   2.5"}, repeated),
            (std::vector<std::string>{" => The value 2.5 in line 1 of the new control file is no number the reader takes back",
                                      " => The value NaN in line 1 of the new control file is no number the reader takes back",
                                      " => The value NaN in line 2 of the new control file is no number the reader takes back",
                                      " => The value 2.5 in line 2 of the new control file is no number the reader takes back"}));
  EXPECT_EQ(Read_Back_Control_Text({"title", "   1   2"}, {kept[1]}), std::vector<std::string>{});
  EXPECT_EQ(Read_Back_Control_Text({"title"}, {kept[1]}),
            std::vector<std::string>{" => The new control file lost the line: 1   2"});
}

// A value that the new text cannot hold, or that the reader would refuse
// as it stands, keeps the control file as it was: the new text goes to
// <code>.new and the console names the value. A value that only outgrew its
// field is widened and the file is replaced.
TEST_F(Control_File_Writer_Test, UnfitValueKeepsTheControlFileAndWritesNew) {
  const std::string tof = "fixtures/tof_pattern.pcr", rigid = "../../../examples/rigid-so4/rigid_so4.pcr";
  const std::string split = "fixtures/split_shifts.pcr", aniso = "fixtures/anisotropic_atoms.pcr";
  const std::string conditions = "fixtures/conditions.pcr";
  struct Case {
    std::string file;
    int32_t atom, slot;  // atom 0: a slot of phase 1 in pattern 1
    float value;
    std::string refusal;  // "" when the file is replaced
  };
  const Case cases[] = {
      {tof, 1, 4, 396.25f, ""},
      {tof, 1, 4, std::numeric_limits<float>::quiet_NaN(), "The value NaN in line"},
      {tof, 1, 1, 1.5f, ""},
      {tof, 1, 1, -8388607.0f, ""},
      {tof, 1, 1, 8388608.0f, "has no fractional part in single precision: the reader refuses it"},
      {tof, 1, 3, -2.3e11f, "has no fractional part in single precision: the reader refuses it"},
      {tof, 1, 4, 999.0f, ""},
      {tof, 1, 4, 1500.0f, "The Biso 1500.00 of atom"},
      {tof, 1, 5, -2000.0f, "lies outside -999 to 9999: the reader refuses it"},
      // The distance of the last oxygen of the rigid SO4 group.
      {rigid, 7, 9, 999.0f, ""},
      {rigid, 7, 9, 2000.0f, "of the rigid-group atom S5 of phase 1 lies outside -1000 to 1000 A: the reader refuses it"},
      // The group head S1 (atom 3): its orientation and origin; the member
      // S3 (atom 5): its internal theta (spherical coordinates).
      {rigid, 3, 7, 9999.0f, ""},
      {rigid, 3, 8, -12000.0f, "The PHI -12000.0 of atom S1 of phase 1 lies outside -9999 to 9999: the reader refuses it"},
      {rigid, 3, 15, 20000.0f, "The CHI 20000.0 of atom S1 of phase 1 lies outside -9999 to 9999: the reader refuses it"},
      {rigid, 3, 13, 1500.0f, ""},
      {rigid, 3, 14, 8388608.0f, "The Z0 0.838861E+07 of atom S1 of phase 1 lies outside -8388607 to 8388607"},
      // The head's option and reference atoms.
      {rigid, 3, 6, -5.49f, ""},
      {rigid, 3, 6, 6.0f, "The P6 6.00000 of atom S1 of phase 1 lies outside -5.49 to 5.49: the reader refuses it"},
      {rigid, 3, 16, 830.0f, ""},
      {rigid, 3, 16, 831.0f, "The P16 831.000 of atom S1 of phase 1 lies outside -830 to 830: the reader refuses it"},
      {rigid, 5, 10, -9999.0f, ""},
      {rigid, 5, 10, 10000.0f, "The theta 10000.0 of atom S3 of phase 1 lies outside -9999 to 9999: the reader refuses it"},
      // Profile values of the block, named as its layout heads them: alph0
      // (in the slot of Asy1), alphQ (a peak shift where the phase has a
      // shift model), Sig-1 (V), and the shape pair.
      {tof, 0, 14, 999.0f, ""},
      {tof, 0, 14, -2.0e6f, "The alph0 -0.200000E+07 of phase 1 in pattern 1 lies outside -1E6 to 1E6"},
      {tof, 0, 38, 2.0e6f, "The alphQ 0.200000E+07 of phase 1 in pattern 1 lies outside -1E6 to 1E6"},
      {tof, 0, 4, 2.0e6f, "The Sig-1 0.200000E+07 of phase 1 in pattern 1 lies outside -1E6 to 1E6"},
      {tof, 0, 41, 1500.0f, "The Shp1 1500.00 of phase 1 in pattern 1 lies outside -1000 to 1000"},
      // The lines a block holds by its layout: the second half-width line
      // (Gam-2 of time of flight, Etar0 of a split profile), the second
      // wavelength's U V W, the phase zero shift and the peak shifts.
      {tof, 0, 46, 2.0e6f, "The Gam-2 0.200000E+07 of phase 1 in pattern 1 lies outside -1E6 to 1E6"},
      {split, 0, 49, -2.0e6f, "The Etar0 -0.200000E+07 of phase 1 in pattern 1 lies outside -1E6 to 1E6"},
      {split, 0, 44, 2.0e6f, "The V2 0.200000E+07 of phase 1 in pattern 1 lies outside -1E6 to 1E6"},
      {split, 0, 96, 2.0e6f, "The SyCos_ph 0.200000E+07 of phase 1 in pattern 1 lies outside -1E6 to 1E6"},
      {split, 0, 38, 2.0e6f, "The Shift1 0.200000E+07 of phase 1 in pattern 1 lies outside -1E6 to 1E6"},
      {split, 0, 75, 999.0f, ""},
      {split, 0, 75, -2.0e6f, "The D4_Shf6 -0.200000E+07 of phase 1 in pattern 1 lies outside -1E6 to 1E6"},
      // The Size-par of a selective-size condition, and a peak-shift condition's shift.
      {conditions, 0, 52, 0.25f, ""},
      {conditions, 0, 52, 2.0e6f, "The Size-par2 0.200000E+07 of phase 1 in pattern 1 lies outside -1E6 to 1E6"},
      {conditions, 0, 65, -2.0e6f, "The Shf2 -0.200000E+07 of phase 1 in pattern 1 lies outside -1E6 to 1E6"},
      // The anisotropic values of an atom, named as its betas line heads them.
      {aniso, 1, 13, 999.0f, ""},
      {aniso, 1, 13, 1500.0f, "The beta11 1500.00 of atom Na of phase 1 lies outside -99 to 999: the reader refuses it"},
      {aniso, 1, 18, -200.0f, "The beta23 -200.000 of atom Na of phase 1 lies outside -99 to 999: the reader refuses it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.file << " atom " << c.atom << " slot " << c.slot << " value " << c.value);
    const std::string original = Source_File(c.file);
    ASSERT_FALSE(original.empty());
    std::filesystem::remove("job.new");
    std::ofstream("job.pcr", std::ios::binary) << original;
    read_control_file();
    ASSERT_GE(PHASE_SETTINGS.Nat(1), c.atom);
    const auto value = [&]() -> float& {
      return c.atom == 0 ? PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, c.slot, 1) : ATOM_ARRAYS.ATOM_PAR(c.atom, c.slot);
    };
    value() = c.value;
    const std::string console_text = rewrite_control_file();
    if (!c.refusal.empty()) {
      EXPECT_EQ(Read_File("job.pcr"), original);
      EXPECT_EQ(CONTROL_FILE_WRITER.Written_File, "job.new");
      if (std::isnan(c.value)) {
        EXPECT_NE(Read_File("job.new").find("      NaN"), std::string::npos);
      }
      EXPECT_NE(console_text.find(c.refusal), std::string::npos) << console_text;
      EXPECT_NE(console_text.find("The control file job.pcr is kept as it was: the new values are in job.new"),
                std::string::npos)
          << console_text;
    } else {
      EXPECT_FALSE(std::filesystem::exists("job.new"));
      EXPECT_EQ(CONTROL_FILE_WRITER.Unfit_Values, std::vector<std::string>{}) << console_text;
      read_control_file();
      EXPECT_EQ(zorl::Line_Reader_State.status, 0) << Read_File("job.pcr");
      EXPECT_EQ(value(), c.value) << Read_File("job.pcr");
      rt::close(pcr::Control_Unit);
    }
  }
}

// A profile-matching phase (Jbt 2) of a single-crystal job: read with its
// single-crystal block and Irf 4, its Irf becomes 2 in the run's final checks
// and in the writer. Its block is still written as the single-crystal one the
// reader reads back (scale, extinction, the lambda/2 line), and its values are
// checked against that block's ranges before they are written.
TEST_F(Control_File_Writer_Test, AProfileMatchingPhaseOfASingleCrystalJobKeepsItsCrystalBlock) {
  std::string original = Source_File("../../../examples/nacl-sx/nacl_sx.pcr");
  const std::string phase_line = "   2   0   0 0.0 0.0 1.0   0   4";
  ASSERT_NE(original.find(phase_line), std::string::npos);
  original.replace(original.find(phase_line), phase_line.size(), "   2   0   0 0.0 0.0 1.0   2   4");
  for (const float ext1 : {1.0f, 2.0e6f}) {
    SCOPED_TRACE(ext1);
    std::filesystem::remove("job.new");
    std::ofstream("job.pcr", std::ios::binary) << original;
    read_control_file();
    ASSERT_EQ(PATTERN_SETTINGS.Cry, 1);
    PHASE_PATTERN_PARAMETERS.Irf(1, 1) = 2;
    PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 13, 1) = ext1;
    std::vector<float> held;
    for (int32_t s = 1; s <= 19; ++s) held.push_back(PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, s, 1));
    const std::string console_text = rewrite_control_file();
    if (ext1 > 1.0e6f) {
      EXPECT_EQ(Read_File("job.pcr"), original);
      EXPECT_EQ(CONTROL_FILE_WRITER.Written_File, "job.new");
      EXPECT_NE(console_text.find("The Ext1 0.200000E+07 of phase 1 in pattern 1 lies outside -1E6 to 1E6"),
                std::string::npos)
          << console_text;
      continue;
    }
    const std::string written = Read_File("job.pcr");
    EXPECT_NE(written.find("! Ext1       Ext2"), std::string::npos) << written;
    EXPECT_EQ(written.find("Shape1"), std::string::npos) << written;
    read_control_file();
    for (int32_t s = 1; s <= 19; ++s)
      EXPECT_EQ(PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, s, 1), held[static_cast<size_t>(s - 1)]) << "slot " << s;
    rt::close(pcr::Control_Unit);
  }
}

// The same for a value of a single-crystal block or a propagation vector:
// one the reader would refuse keeps the control file and goes to .new, one
// inside its range is written and read back as it is.
TEST_F(Control_File_Writer_Test, UnfitCrystalOrVectorValueKeepsTheControlFile) {
  const std::string sx = "../../../examples/nacl-sx/nacl_sx.pcr", af = "../../../examples/mn-af/mn_af.pcr";
  const auto slot = [](int32_t s) { return [s]() -> float& { return PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, s, 1); }; };
  const auto kz = []() -> float& { return PHASE_SETTINGS.PVK(3, 1, 2); };  // the magnetic phase
  // The magnetic atom (Mn, atom 3 of phase 2) of the antiferromagnet: with
  // moment components, with basis-function coefficients, with modulus and
  // angles (and the phase's chiral fraction).
  const std::string basis = "../../../examples/mn-af-basis/mn_af_basis.pcr", chiral = "fixtures/chiral_spherical.pcr";
  const auto mn = [](int32_t s) { return [s]() -> float& { return ATOM_ARRAYS.ATOM_PAR(3, s); }; };
  const auto fraction = []() -> float& { return PHASE_PATTERN_PARAMETERS.PHASE_PAR(2, Chiral_Fraction_Slot, 1); };
  const struct {
    std::string file;
    std::function<float&()> value_of;
    float value;
    std::string refusal;  // "" when the file is replaced
  } cases[] = {
      {sx, slot(13), 5000.0f, ""},
      {sx, slot(13), 2.0e6f, "The Ext1 0.200000E+07 of phase 1 in pattern 1 lies outside -1E6 to 1E6: the reader refuses it"},
      {sx, slot(19), -3.0e6f, "The Ext7 -0.300000E+07 of phase 1 in pattern 1 lies outside"},
      {sx, slot(3), 5.0e12f, "The Sc3 0.500000E+13 of phase 1 in pattern 1 lies outside -1E12 to 1E12"},
      {af, kz, 1.5f, ""},  // still equivalent to -K
      {af, kz, 20.0f, "The Kz 20.0000 of propagation vector 1 of phase 2 lies outside -10 to 10: the reader refuses it"},
      // The x-Lambda/2 line: items 2 to 4 are not Sc22 to Sc24 in a block of
      // fewer scale factors, and take the line's range.
      {sx, slot(35), 5000.0f, ""},
      {sx, slot(35), 2.0e6f, "The x-Lambda/2 0.200000E+07 of phase 1 in pattern 1 lies outside -1E6 to 1E6: the reader refuses it"},
      {sx, slot(37), -2.0e6f, "The item 3 of the x-Lambda/2 line -0.200000E+07 of phase 1 in pattern 1 lies outside -1E6 to 1E6"},
      {af, mn(8), -9999.0f, ""},
      {af, mn(8), 15000.0f, "The Rz 15000.0 of atom Mn of phase 2 lies outside -9999 to 9999: the reader refuses it"},
      {af, mn(12), -150.0f, "The MagPh -150.000 of atom Mn of phase 2 lies outside -99 to 99: the reader refuses it"},
      {basis, mn(13), -9999.0f, ""},  // C7, where other descriptions hold beta11 (at least -99)
      {basis, mn(13), 15000.0f, "The C7 15000.0 of atom Mn of phase 2 lies outside -9999 to 9999: the reader refuses it"},
      {chiral, mn(7), -3600.0f, ""},
      {chiral, mn(7), 4000.0f, "The Rphi 4000.00 of atom Mn of phase 2 lies outside -3600 to 3600: the reader refuses it"},
      {chiral, fraction, 2.0f, ""},
      {chiral, fraction, -1.5f, "The Chiral fraction -1.50000 of phase 2 in pattern 1 lies outside -1 to 2: the reader refuses it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.file << " value " << c.value);
    const std::string original = Source_File(c.file);
    ASSERT_FALSE(original.empty());
    std::filesystem::remove("job.new");
    std::ofstream("job.pcr", std::ios::binary) << original;
    read_control_file();
    c.value_of() = c.value;
    PATTERN_SETTINGS.Pcr = 1;
    rt::ConsoleCapture console;
    WRITE_PCR();
    rt::close(pcr::Control_Unit);
    if (c.refusal.empty()) {
      EXPECT_FALSE(std::filesystem::exists("job.new"));
      read_control_file();
      EXPECT_EQ(c.value_of(), c.value) << Read_File("job.pcr");
      rt::close(pcr::Control_Unit);
      continue;
    }
    EXPECT_EQ(Read_File("job.pcr"), original);
    EXPECT_EQ(CONTROL_FILE_WRITER.Written_File, "job.new");
    EXPECT_NE(console.out().find(c.refusal), std::string::npos) << console.out();
  }
}

}  // namespace
}  // namespace brovenix::testing
