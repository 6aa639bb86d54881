// Single-crystal jobs run by the built executable: a negative F^2 in
// single-crystal data, and automatic site constraints on a special position
// whose coordinates are tied to each other.
#include <cmath>
#include <map>

#include "engine/app/tests/driver_test_support.h"

namespace brovenix {
namespace {

using testing::Driver_Folder_Test;
using testing::Run_Brovenix;
using testing::Final_Parameters;
using testing::Refined;
using testing::Changed;

using Single_Crystal_Job = Driver_Folder_Test;

// The NaCl single-crystal example with its 2 0 0 line negated refines to the
// values of the job without that line: single-crystal F^2 form no overlap
// groups, so the negative observation is excluded alone (its calculated value
// once went into the next reflection's equations), and the listing and the
// console say so.
TEST_F(Single_Crystal_Job, NegativeSquaredStructureFactorIsExcludedAlone) {
  const std::filesystem::path example = std::filesystem::path(MORVELAN_EXAMPLES_DIR) / "nacl-sx";
  const std::string control = Read_File((example / "nacl_sx.pcr").string());
  const std::string data = Read_File((example / "nacl_sx.int").string());
  const std::string line = "   2   0   0     711.382      20.460   1\n";
  std::map<std::string, std::map<std::string, Refined>> results;
  for (const std::string job : {"without", "negated"}) {
    std::filesystem::create_directory(job);
    std::filesystem::current_path(job);
    Write_File("nacl_sx.pcr", control);
    Write_File("nacl_sx.int", Changed(data, line, job == "without" ? "" : "   2   0   0    -711.382      20.460   1\n"));
    EXPECT_EQ(Run_Brovenix({"nacl_sx"}), 0) << job << Read_File("out.txt");
    const std::string listing = Read_File("nacl_sx.out");
    results[job] = Final_Parameters(listing);
    const std::string note = " => Negative observations excluded from the fit:     1";
    EXPECT_EQ(listing.find(note) != std::string::npos, job == "negated") << job;
    EXPECT_EQ(Read_File("out.txt").find(note) != std::string::npos, job == "negated") << job;
    std::filesystem::current_path("..");
  }
  ASSERT_EQ(results["without"].size(), 4u);
  for (const auto& [name, r] : results["without"]) {
    SCOPED_TRACE(name);
    ASSERT_EQ(results["negated"].count(name), 1u);
    EXPECT_NEAR(results["negated"][name].value, r.value, 1e-4 * std::fabs(r.value) + 1e-6);
    EXPECT_NEAR(results["negated"][name].sigma, r.sigma, 1e-3 * r.sigma + 1e-6);
  }
}

// The NaCl single-crystal example with its scale fixed 1E7 times too high and
// only the extinction refined: the isotropic extinction runs away (every
// reflection would be extinct) beyond the range the control file is read
// with. The run ends abnormally naming it, on the console and the listing,
// and the control file stays as it was, with no .new beside it.
TEST_F(Single_Crystal_Job, ARefinedExtinctionRunningAwayEndsTheRunAndKeepsTheControlFile) {
  const std::filesystem::path example = std::filesystem::path(MORVELAN_EXAMPLES_DIR) / "nacl-sx";
  std::string control = Read_File((example / "nacl_sx.pcr").string());
  control = Changed(control, "     4    !Number of refined parameters", "     1    !Number of refined parameters");
  control = Changed(control, "  10.0000    0.00000", "  1.0E8      0.00000");
  control = Changed(control, "    11.00000     0.000", "     0.00000     0.000");
  control = Changed(control, "    41.000      0.000", "    11.000      0.000");
  control = Changed(control, "0.00     0.00     0.00    21.00", "0.00     0.00     0.00     0.00");
  control = Changed(control, "0.00     0.00     0.00    31.00", "0.00     0.00     0.00     0.00");
  Write_File("nacl_sx.pcr", control);
  Write_File("nacl_sx.int", Read_File((example / "nacl_sx.int").string()));
  EXPECT_EQ(Run_Brovenix({"nacl_sx"}), 1);
  const std::string named = "of phase 1 in pattern 1 (refined) lies outside -1E6 to 1E6:";
  const std::string out = Read_File("out.txt");
  EXPECT_NE(out.find(" => The Ext1 "), std::string::npos) << out;
  EXPECT_NE(out.find(named), std::string::npos) << out;
  EXPECT_NE(out.find("Abnormal end: the results cannot be taken, the control file is kept as it was"), std::string::npos);
  EXPECT_EQ(out.find("Normal end"), std::string::npos);
  EXPECT_NE(Read_File("nacl_sx.out").find(named), std::string::npos);
  EXPECT_EQ(Read_File("nacl_sx.pcr"), control);
  EXPECT_FALSE(std::filesystem::exists("nacl_sx.new"));
}

// An atom on 6h of P 63/m m c refined with the automatic constraints (Aut 1)
// from codes on x and y: y is tied to x, at (x, 2x, 1/4) as at (x, -x, 1/4)
// (where y once stayed free beside x and the normal matrix was singular), and
// the refinement converges to the x of intensities the engine simulated.
TEST_F(Single_Crystal_Job, AutomaticConstraintsTieYToXOnSixH) {
  const std::string head =
      "Hexagonal crystal, single-crystal intensities\n"
      "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
      "   1   0   1   0   0   0   0   0   0   0   0   0   0   0   <CRY>   0   0   0   <AUT>\n"
      "!\n"
      "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
      "   0   0   1   0   1   0   0   0   0   0   0   0   0   0   0   0   0\n"
      "!\n"
      "!NCY  Eps  R_at  R_an  R_pr  R_gl\n"
      " <NCY>  0.01  1.00  1.00  1.00  1.00\n"
      "!\n"
      "   <NPR>    !Number of refined parameters\n"
      "!-------------------------------------------------------------------------------\n"
      "!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00\n"
      "!-------------------------------------------------------------------------------\n"
      "Ni3Sn\n"
      "!\n"
      "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n"
      "   2   0   0 0.0 0.0 1.0   0   4   0   0   0         0.000   0   0   0\n"
      "!\n"
      "P 63/m m c               <--Space group symbol\n"
      "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n"
      "Ni     NI     <XNI>  <YNI>  0.25000  0.50000   0.250000   0   0   0    0\n"
      "                <CNI>      0.00     0.00      0.00\n"
      "Sn     SN     0.33333  0.66667  0.25000  0.40000   0.083333   0   0   0    0\n"
      "                 0.00     0.00     0.00     0.00      0.00\n"
      "!-------> Profile Parameters for Pattern #  1\n"
      "!  Scale        Scale2   Scale3    Scale4    Scale5   Scale6   Nscale\n"
      "  10.0000    0.00000   0.00000   0.00000   0.00000   0.00000     1\n"
      "    <CSC>     0.000     0.000     0.000     0.000     0.000\n"
      "!  Ext1      Ext2      Ext3      Ext4      Ext5      Ext6      Ext7   Ext-Model\n"
      "   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000    0\n"
      "     0.000      0.000     0.000     0.000     0.000     0.000     0.000\n"
      "!     a          b         c        alpha      beta       gamma      #Cell Info\n"
      "   5.290000   5.290000   4.240000  90.000000  90.000000  120.000000\n"
      "    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000\n"
      "!  Lambda/2 fraction and four further values\n"
      "  0.00000  0.00000  0.00000  0.00000  0.00000\n"
      "     0.00     0.00     0.00     0.00     0.00\n";
  const auto job = [&](const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string text = head;
    for (const auto& [from, to] : fields) text = Changed(text, from, to);
    return text;
  };
  const double x = 0.1683;
  // the data: the intensities of the true structure, simulated (Cry 4)
  Write_File("hex_sim.pcr", job({{"<CRY>", "4"}, {"<AUT>", "0"}, {"<NCY>", "1"}, {"<NPR>", "0"}, {"<XNI>", "0.16830"},
                                 {"<YNI>", "0.33660"}, {"<CNI>", "0.00     0.00"}, {"<CSC>", "0.00000"}}) +
                                "!  Lambda  Itypdata  iPow  polarp  polarm  UB_mat\n"
                                "  1.0000       0       0   0.00000   0.00000    0\n");
  ASSERT_EQ(Run_Brovenix({"hex_sim"}), 0) << Read_File("out.txt");
  const std::string data = Read_File("hex_sim.int");
  ASSERT_GT(data.size(), 1000u);
  struct Start {
    const char* x;
    const char* y;
    double tie;  // y / x
  };
  for (const Start start : {Start{"0.16000", "0.32000", 2.0}, Start{"0.16000", "-0.16000", -1.0}}) {
    SCOPED_TRACE(std::string("start ") + start.x + ", " + start.y);
    Write_File("hex_ref.int", data);
    Write_File("hex_ref.pcr", job({{"<CRY>", "1"}, {"<AUT>", "1"}, {"<NCY>", "30"}, {"<NPR>", "3"}, {"<XNI>", start.x},
                                   {"<YNI>", start.y}, {"<CNI>", "11.00    21.00"}, {"<CSC>", "31.00000"}}));
    ASSERT_EQ(Run_Brovenix({"hex_ref"}), 0) << Read_File("out.txt");
    const std::map<std::string, Refined> refined = Final_Parameters(Read_File("hex_ref.out"));
    ASSERT_EQ(refined.count("X_Ni"), 1u);
    EXPECT_EQ(refined.count("Y_Ni"), 0u) << "y refined beside x";
    EXPECT_NEAR(refined.at("X_Ni").value, x, 1e-4);
    EXPECT_NEAR(refined.at("Scale1").value, 10.0, 1e-2);
    // the new control file keeps the atom on its site: y follows x
    std::istringstream pcr(Read_File("hex_ref.pcr"));
    std::string line;
    while (std::getline(pcr, line) && line.rfind("Ni ", 0) != 0) {
    }
    std::istringstream atom(line);
    std::string label, type;
    double ax = 0.0, ay = 0.0;
    atom >> label >> type >> ax >> ay;
    EXPECT_NEAR(ax, x, 1e-4) << line;
    EXPECT_NEAR(ay, start.tie * ax, 1e-4) << line;
  }
}

}  // namespace
}  // namespace brovenix
