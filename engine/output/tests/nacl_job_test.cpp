// The NaCl example job run by the built engine from its control file to its
// result files: the profile file equals the committed golden file (which the
// suite's profile reader also reads), and the structure-viewer file, the
// rewritten control file and the listing blocks of the output stage are there.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace {

// The test program is in the build folder's tests folder, the engine in its
// bin folder.
const std::filesystem::path Executable =
    std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "brovenix";

std::string Read_File(const std::filesystem::path& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the engine on the job in folder (stdin /dev/null, output to run.txt).
int Run_Engine(const std::filesystem::path& folder, const std::string& code) {
  const std::string exe = Executable.string();
  std::vector<char*> argv{const_cast<char*>(exe.c_str()), const_cast<char*>(code.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const std::string out = (folder / "run.txt").string();
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

// A fresh folder for a job with the control and data files <code>.pcr and
// <code>.dat copied from source.
std::filesystem::path Job_Folder(const std::string& name, const std::filesystem::path& source, const std::string& code) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("engineoutput_" + name + "_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  for (const char* ext : {".pcr", ".dat"}) std::filesystem::copy_file(source / (code + ext), folder / (code + ext));
  return folder;
}

// The NaCl example in a fresh folder with the first items of its
// output-flag line (Ipr .. Ana, four columns each) replaced by flags.
std::filesystem::path Nacl_With_Flags(const std::string& name, const std::string& flags) {
  const std::filesystem::path folder =
      Job_Folder(name, std::filesystem::path(MORVELAN_SOURCE_DIR) / "examples" / "nacl", "nacl");
  std::string pcr = Read_File(folder / "nacl.pcr");
  const std::string old =
      std::string("   0   0   1   0   1   0   0   0   0   1   0   0   0   0   0   0   0").substr(0, flags.size());
  const size_t at = pcr.find(old);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) pcr.replace(at, old.size(), flags);
  std::ofstream(folder / "nacl.pcr") << pcr;
  return folder;
}

TEST(Nacl_Job, RunsToItsResultFiles) {
  ASSERT_TRUE(std::filesystem::exists(Executable)) << Executable;
  const std::filesystem::path folder =
      Job_Folder("nacl", std::filesystem::path(MORVELAN_SOURCE_DIR) / "examples" / "nacl", "nacl");

  ASSERT_EQ(Run_Engine(folder, "nacl"), 0) << Read_File(folder / "run.txt");
  // Regenerate with scripts/references/make-nacl-profile-golden after a change that
  // moves the refined profile on purpose.
  EXPECT_EQ(Read_File(folder / "nacl.prf"),
            Read_File(std::filesystem::path(MORVELAN_TEST_SOURCE_DIR) / "golden" / "nacl.prf"));
  const std::string zuv = Read_File(folder / "nacl1.zuv");
  EXPECT_NE(zuv.find("\nATOM Na      Na       0.00000   0.00000   0.00000"), std::string::npos) << zuv;
  EXPECT_NE(zuv.find("\nATOM Cl      Cl       0.50000   0.50000   0.50000"), std::string::npos) << zuv;
  // The chi-square went down: the control file is rewritten in place.
  EXPECT_NE(Read_File(folder / "nacl.pcr").find("! Current global Chi2 (Bragg contrib.) ="), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder / "nacl.new"));
  const std::string out = Read_File(folder / "nacl.out");
  for (const char* line : {"\n Pattern#  1 Phase No.:   1 Phase name: NaCl                          \n",
                           "\n     BRAGG R-Factors and weight fractions for Pattern #  1\n",
                           "\n      SYMBOLIC NAMES AND FINAL VALUES AND SIGMA OF REFINED PARAMETERS:\n",
                           "\n    NSOL    =       10 Max.num. of solutions to be stored in Montecarlo searchs   \n"})
    EXPECT_NE(out.find(line), std::string::npos) << line;
  std::filesystem::remove_all(folder);
}

// With Hkl 1 the job writes its reflection list nacl.hkl; it equals the
// committed file, which the suite's reflection-list reader also reads.
TEST(Nacl_Job, WritesItsReflectionList) {
  ASSERT_TRUE(std::filesystem::exists(Executable)) << Executable;
  const std::filesystem::path folder =
      Nacl_With_Flags("nacl_hkl", "   0   0   1   0   1   0   0   0   0   1   0   0   0   1");
  ASSERT_EQ(Run_Engine(folder, "nacl"), 0) << Read_File(folder / "run.txt");
  // Regenerated with the profile by scripts/references/make-nacl-profile-golden.
  EXPECT_EQ(Read_File(folder / "nacl.hkl"),
            Read_File(std::filesystem::path(MORVELAN_TEST_SOURCE_DIR) / "golden" / "nacl.hkl"));
  std::filesystem::remove_all(folder);
}

}  // namespace

// A neutron time-of-flight job (synthetic NaCl pattern, back-to-back
// exponentials with pseudo-Voigt, resolution kind 0) runs through the output
// stage to the normal end and leaves the numerical resolution file: one bank
// with a line for each listed reflection, widths and coefficients as the
// profile parameters give them (sigma^2 = Sig-1 d^2, gamma = Gam-1 d,
// alpha = alpha0 + alpha1 / d, beta = beta0 + beta1 / d^4).
TEST(Nacl_Job, TimeOfFlightJobWritesItsResolutionFile) {
  ASSERT_TRUE(std::filesystem::exists(Executable)) << Executable;
  const std::filesystem::path folder =
      Job_Folder("nacl_tof", std::filesystem::path(MORVELAN_TEST_SOURCE_DIR) / "data", "nacl_tof");

  ASSERT_EQ(Run_Engine(folder, "nacl_tof"), 0) << Read_File(folder / "run.txt");
  const std::string irf = Read_File(folder / "TOF_irf_file.irf");
  for (const char* line :
       {"  Instrumental Resolution Parameters for TOF (numerical look-up table)\n"
        "! To be used with functions NPROF=9 in Brovenix (Res=5)\n"
        "! ----------------------------------------------------  Bank 1\n",
        "\nTOFRG    9000.00000       4.00000   17000.00000\n",
        "\nTWOTH     150.000\n",
        "\nLIST_SIG_GAM_ALF_BET_SHIFT    NPOINTS <- Put here the number of points by editing NPOINTS below\n"
        "         1.70058        86.75964         2.55088         0.12761         0.03024         0.00000\n"
        "         1.99411       119.29448         2.99117         0.11030         0.03013         0.00000\n"
        "         2.82010       238.58897         4.23015         0.08092         0.03003         0.00000\n"
        "         3.25637       318.11859         4.88456         0.07142         0.03002         0.00000\n"
        "NPOINTS     4   <- Remove this line and put NPOINTS in the item LIST_SIG_GAM_ALF_BET\n"
        "END\n"})
    EXPECT_NE(irf.find(line), std::string::npos) << line << "\nin\n" << irf;
  // Dtt1 as refined (fixed here) and the refined zero.
  EXPECT_NE(irf.find("\nD2TOF      5000.00000         0.00000         0.00000 "), std::string::npos) << irf;
  EXPECT_NE(Read_File(folder / "nacl_tof.out").find("  d-hkl  TOF_alpha  TOF_beta     CORR\n"), std::string::npos);
  std::filesystem::remove_all(folder);
}

// The NaCl X-ray job with a Thompson-Cox-Hastings profile and a resolution
// file (Res = 1) runs to the normal end and leaves its microstructure file:
// a line for every listed reflection and the averages. Only U is refined,
// and a strain broadening of the form U tan^2(theta) gives the same maximum
// strain in every direction: no size, one strain with no spread.
TEST(Nacl_Job, ResolutionFileJobWritesItsMicrostructureFile) {
  ASSERT_TRUE(std::filesystem::exists(Executable)) << Executable;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("engineoutput_nacl_tch_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::filesystem::path data = std::filesystem::path(MORVELAN_TEST_SOURCE_DIR) / "data";
  std::filesystem::copy_file(data / "nacl_tch.pcr", folder / "nacl_tch.pcr");
  std::filesystem::copy_file(data / "nacl_tch.irf", folder / "nacl_tch.irf");
  std::filesystem::copy_file(std::filesystem::path(MORVELAN_SOURCE_DIR) / "examples" / "nacl" / "nacl.dat",
                             folder / "nacl_tch.dat");

  ASSERT_EQ(Run_Engine(folder, "nacl_tch"), 0) << Read_File(folder / "run.txt");
  std::istringstream mic(Read_File(folder / "nacl_tch1.mic"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(mic, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 51u + 11u + 6u) << mic.str();
  EXPECT_EQ(lines[0], "!  MICRO-STRUCTURAL ANALYSIS FROM BROVENIX (still under development!)");
  std::vector<float> strains;
  for (size_t i = 51; i < 62; ++i) {
    EXPECT_EQ(lines[i].substr(90, 10), "  99999.00") << lines[i];
    strains.push_back(std::stof(lines[i].substr(100, 10)));
  }
  for (float s : strains) EXPECT_NEAR(s, strains[0], 2.0e-4f);
  EXPECT_GT(strains[0], 0.0f);
  EXPECT_EQ(lines[63], "  Average apparent size cannot be calculated (no size broadening)! ");
  EXPECT_EQ(lines[67].substr(0, 62), "  Average maximum strain and standard deviation (anisotropy): ");
  EXPECT_NEAR(std::stof(lines[67].substr(62, 9)), strains[0], 2.0e-4f);
  std::filesystem::remove_all(folder);
}

// The NaCl job asking for its CIF family (Rpa = -1) runs to its end; the
// full and powder-pattern CIFs read back with gemmi, and the displacement
// parameters of the atom sites are the refined Biso values of the rewritten
// control file over 8 pi^2.
TEST(Nacl_Job, CifFamilyReadsBackTheRefinedStructure) {
  ASSERT_TRUE(std::filesystem::exists(Executable)) << Executable;
  const std::filesystem::path folder = Nacl_With_Flags("nacl_cif", "   0   0   1   0   1   0   0   0   0   1   0  -1");
  ASSERT_EQ(Run_Engine(folder, "nacl"), 0) << Read_File(folder / "run.txt");
  for (const char* f : {"nacl.cif", "nacl_prof.cif", "nacl.vesta"})
    EXPECT_TRUE(std::filesystem::exists(folder / f)) << f;
  const std::string gemmi = (folder / "gemmi.txt").string();
  const std::string script = std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/read_cif_with_gemmi.py";
  const std::string python = "/usr/bin/python3", cif = (folder / "nacl.cif").string();
  std::vector<char*> argv{const_cast<char*>(python.c_str()), const_cast<char*>(script.c_str()),
                          const_cast<char*>(cif.c_str()), const_cast<char*>(gemmi.c_str()), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WEXITSTATUS(status) != 0 && !std::getenv("CI")) GTEST_SKIP() << "python3-gemmi not installed";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  std::istringstream read(Read_File(gemmi));
  std::map<std::string, double> u;
  for (std::string line; std::getline(read, line);) {
    std::istringstream in(line);
    std::string kind, label;
    double v[10] = {};
    in >> kind >> label;
    if (kind != "atom") continue;
    for (double& x : v) in >> x;
    u[label] = v[6];
  }
  // The refined Biso of each atom in the rewritten control file.
  std::istringstream control(Read_File(folder / "nacl.pcr"));
  int found = 0;
  for (std::string line; std::getline(control, line);) {
    std::istringstream in(line);
    std::string label, type;
    double x = 0, y = 0, z = 0, biso = 0;
    if (!(in >> label >> type >> x >> y >> z >> biso) || (label != "Na" && label != "Cl")) continue;
    ASSERT_EQ(u.count(label), 1u) << Read_File(gemmi);
    EXPECT_NEAR(u[label], biso / 78.95683520871486, 5e-5) << label;
    ++found;
  }
  EXPECT_EQ(found, 2);
  std::filesystem::remove_all(folder);
}

// The NaCl job with Ipr = 3 and Ls1 = 2: the contribution file of its only
// phase, background included, is the calculated profile that the .calc file
// holds, point by point (to the rounding of the two files).
TEST(Nacl_Job, PhaseContributionOfTheOnlyPhaseIsTheCalculatedProfile) {
  ASSERT_TRUE(std::filesystem::exists(Executable)) << Executable;
  const std::filesystem::path folder = Nacl_With_Flags("nacl_sub", "   3   0   1   0   1   2   0   0   0   1   0   0");
  ASSERT_EQ(Run_Engine(folder, "nacl"), 0) << Read_File(folder / "run.txt");
  const auto numbers = [](const std::string& text, int skip) {
    std::istringstream in(text);
    std::string line;
    for (int k = 0; k < skip; ++k) std::getline(in, line);
    std::vector<double> v;
    for (double x = 0; in >> x;) v.push_back(x);
    return v;
  };
  const std::vector<double> sub = numbers(Read_File(folder / "nacl1.sub"), 1);
  const std::vector<double> calc = numbers(Read_File(folder / "nacl.calc"), 3);
  ASSERT_EQ(sub.size(), 4001u);
  ASSERT_EQ(calc.size(), sub.size());
  double worst = 0.0;
  for (size_t i = 0; i < sub.size(); ++i) worst = std::max(worst, std::abs(sub[i] - calc[i]));
  EXPECT_LT(worst, 1.0);
  std::filesystem::remove_all(folder);
}

// An ATZ of 2 or more given on the phase line is the one the weight fractions
// use and the new control file keeps; a smaller one is replaced by the value
// from the refined atoms (four NaCl in the cell, the occupations 0.02083 of
// 1/48 give f^2 = 0.99968).
TEST(Nacl_Job, GivenAtzIsKeptForTheWeightFractionsAndTheNewControlFile) {
  ASSERT_TRUE(std::filesystem::exists(Executable)) << Executable;
  const double calculated = 4.0 * (22.98977 + 35.453) * 0.99968;
  struct Case {
    const char* atz;
    double want;
  } const cases[] = {{"5000.000", 5000.0}, {"   2.000", 2.0}, {"   1.500", calculated}, {"   0.000", calculated}};
  for (const auto& c : cases) {
    const std::filesystem::path folder =
        Job_Folder("nacl_atz", std::filesystem::path(MORVELAN_SOURCE_DIR) / "examples" / "nacl", "nacl");
    std::string pcr = Read_File(folder / "nacl.pcr");
    const std::string old = "   0   0   0   0   0         0.000   0   5   0";
    const size_t at = pcr.find(old);
    ASSERT_NE(at, std::string::npos);
    pcr.replace(at, old.size(), std::string("   0   0   0   0   0      ") + c.atz + "   0   5   0");
    std::ofstream(folder / "nacl.pcr") << pcr;
    ASSERT_EQ(Run_Engine(folder, "nacl"), 0) << Read_File(folder / "run.txt");
    // " => Rf-factor= ... ATZ: <value>   Brindley: ..." of the summary
    const std::string sum = Read_File(folder / "nacl.sum");
    const size_t s = sum.find("ATZ:");
    ASSERT_NE(s, std::string::npos) << c.atz;
    EXPECT_NEAR(std::stod(sum.substr(s + 4, 16)), c.want, 0.01 * c.want) << c.atz << " in the summary";
    // the phase line of the new control file: Nat Dis Ang Jbt Isy Str Furth ATZ Nvk More
    const std::string rewritten = Read_File(folder / "nacl.pcr");
    const size_t head = rewritten.find("!Nat Dis Ang Jbt Isy Str Furth");
    ASSERT_NE(head, std::string::npos) << c.atz;
    std::istringstream line(rewritten.substr(rewritten.find('\n', head) + 1));
    std::vector<double> items(10);
    for (double& x : items) line >> x;
    EXPECT_NEAR(items[7], c.want, 0.01 * c.want) << c.atz << " in the new control file";
    std::filesystem::remove_all(folder);
  }
}
