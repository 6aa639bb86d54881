// The phase CFL file and its distance run on a NaCl phase: the file's lines
// (refined values with their deviations, Jdi 4 without distance and
// restraint instructions), the distance listing with and without the
// restraints template, the geometry CIF for Rpa -1, bond valences of a
// sulphide pair (named with its source), and a bond-valence request whose pair
// this build does not hold, which ends that run with its message while the
// run goes on.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/bondvalence/zorl_bond_valence_data.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "engine/output/cfl_bond_valence.h"
#include "engine/output/tests/output_test_support.h"

namespace brovenix::testing {
namespace {

class Cfl_Bond_Valence : public Output_Test {
 protected:
  void SetUp() override {
    Output_Test::SetUp();
    auto& ph = PHASE_SETTINGS;
    zorl::Cell_Metrics_Setup(zorl::RealVec3{5.64f, 5.64f, 5.64f}, zorl::RealVec3{90, 90, 90}, ph.PHASE_CELL(1));
    zorl::Set_SpaceGroup("F m -3 m", ph.PHASE_SPG(1));
    ph.Nat(1) = 2;
    ph.BV_Max_dst(1) = 3.0f;
    ph.BV_Max_ang_dst(1) = 3.0f;
    ph.BV_Tol(1) = 20.0f;
    ph.BV_Text(1) = "   ";
    const char* labels[2] = {"Na", "Cl"};
    const char* types[2] = {"NA+1", "CL-1"};
    for (int32_t i = 1; i <= 2; ++i) {
      auto& a = ATOM_ARRAYS;
      a.ATOM_LABEL(i) = rt::fit(labels[i - 1], 6);
      a.Typ(i) = rt::fit(types[i - 1], 4);
      for (int32_t c = 1; c <= 3; ++c) a.ATOM_PAR(i, c) = i == 1 ? 0.0f : 0.5f;
      a.ATOM_PAR(i, 4) = 1.2f;
      a.ATOM_PAR(i, 5) = 1.0f / 48.0f;
      a.Spc(i) = i;
    }
    // The Biso of Na refined as parameter 1 with sigma 0.036.
    ATOM_ARRAYS.ATOM_NUM(1, 4) = 1;
    REFINED_PARAMETER_ARRAYS.SVALX(1) = 0.036f;
  }
  static std::vector<std::string> Lines_Of(const std::string& name) {
    std::vector<std::string> lines;
    std::istringstream in(Read_File(name));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // A distance run (Jdi 3) that asks for the bond valences of one pair.
  static void Ask_Bond_Valences(const char* cation, const char* anion) {
    auto& ph = PHASE_SETTINGS;
    ph.Jdi(1) = 3;
    ph.BV_Text(1) = "BVS";
    ph.N_cations(1) = 1;
    ph.N_anions(1) = 1;
    ph.Cation_Names(1, 1) = cation;
    ph.Anion_Names(1, 1) = anion;
  }
  static bool Has(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
};

TEST_F(Cfl_Bond_Valence, FileLinesDistancesAndGeometryFiles) {
  PHASE_SETTINGS.Jdi(1) = 3;
  PATTERN_SETTINGS.Rpa = -1;
  WRITE_CFL_AND_BVS(1);
  const auto cfl = Lines_Of("job_1.cfl");
  ASSERT_GE(cfl.size(), 16u);
  EXPECT_EQ(cfl[1], "Title  CFL-file generated from Brovenix for phase: Test phase");
  EXPECT_EQ(cfl[5], "SpGR  F m -3 m");
  EXPECT_EQ(cfl[8], "Atom Na     NA+1  0.00000       0.00000       0.00000       1.20(4)       0.02083");
  EXPECT_EQ(cfl[12], "DISTANCE");
  EXPECT_EQ(cfl[14], "DMAX   3.0000  3.0000");
  const auto dis = Lines_Of("job_1.dis");
  EXPECT_TRUE(Has(dis, "                      ====== PROGRAM VELKAN ======"));
  EXPECT_TRUE(Has(dis, "         Atom Cl     CL-1  0.50000       0.50000       0.50000       1.20000       0.02083"));
  EXPECT_TRUE(Has(dis, "    Distances less than  3.0000  to atom:  Na     0.0000  0.0000  0.0000"));
  EXPECT_TRUE(std::filesystem::exists("ZORL_Restraints_1.tpcr"));
  EXPECT_TRUE(Has(Lines_Of("job_1_dis.cif"), "   _geom_bond_distance"));
  EXPECT_FALSE(rt::is_open(Distance_Listing_Unit));
  EXPECT_FALSE(rt::is_open(Distance_Cif_Unit));
}

TEST_F(Cfl_Bond_Valence, DistancesOnlyWithoutInstructionsOrFiles) {
  PHASE_SETTINGS.Jdi(1) = 4;
  WRITE_CFL_AND_BVS(1);
  const auto cfl = Lines_Of("job_1.cfl");
  EXPECT_FALSE(Has(cfl, "DISTANCE"));
  EXPECT_FALSE(Has(cfl, "RESTRAINTS"));
  EXPECT_FALSE(std::filesystem::exists("ZORL_Restraints_1.tpcr"));
  EXPECT_FALSE(std::filesystem::exists("job_1_dis.cif"));
  const auto dis = Lines_Of("job_1.dis");
  EXPECT_TRUE(Has(dis, " => Content of the Brovenix generated CFL file: "));
  EXPECT_FALSE(Has(dis, "Distances less than"));
}

TEST_F(Cfl_Bond_Valence, BondValencesOfAPublishedSulphidePair) {
  // AG+1 with S-2 (rock salt): the accumulated table's row of Brown and
  // Altermatt, named with its source; nothing is derived.
  ATOM_ARRAYS.Typ(1) = "AG+1";
  ATOM_ARRAYS.Typ(2) = "S-2 ";
  Ask_Bond_Valences("AG+1", "S-2");
  WRITE_CFL_AND_BVS(1);
  const auto dis = Lines_Of("job_1.dis");
  EXPECT_TRUE(Has(dis, " with type  2: S-2  d0= 2.119    B0= 0.370   => Reference: " + zorl::BV_Reference_Text(1)));
  EXPECT_FALSE(Has(dis, " => Warning!  1 pair(s) above have derived, not published, d0 (Reference: Derived):"));
  EXPECT_TRUE(std::filesystem::exists("job_1_sum.bvs"));
  EXPECT_NE(dis.back(), " => PROGRAM VELKAN finished in error!");
}

TEST_F(Cfl_Bond_Valence, BondValencesOfAPairThisBuildDoesNotHold) {
  auto& ph = PHASE_SETTINGS;
  // CU+1 with AS-3: the set fills the pair, no published row gives its
  // values and the rule is not used where the source is named: absent.
  ATOM_ARRAYS.Typ(1) = "CU+1";
  ATOM_ARRAYS.Typ(2) = "AS-3";
  Ask_Bond_Valences("CU+1", "AS-3");
  WRITE_CFL_AND_BVS(1);
  const auto dis = Lines_Of("job_1.dis");
  EXPECT_TRUE(Has(dis, " Built-in bond-valence parameters of CU+1 with AS-3 are not available in this build"));
  EXPECT_EQ(dis.back(), " => PROGRAM VELKAN finished in error!");
  EXPECT_FALSE(std::filesystem::exists("job_1_sum.bvs"));
  // A file that cannot be read back is reported in the listing.
  std::filesystem::create_directory("job_2.cfl");
  ph.Nat(2) = 0;
  ph.Jbt(2) = 6;  // the mode writer's file is read back, not written here
  WRITE_CFL_AND_BVS(2);
  rt::flush(Listing_Unit);
  const auto listing = Lines_Of("job.out");
  EXPECT_TRUE(Has(listing, " => PROGRAM VELKAN finished in error!"));
  EXPECT_TRUE(Has(listing, " => The file job_2.cfl contains nothing"));
  // A file the reader refuses is named once, behind one arrow.
  std::ofstream("job_3.cfl") << "Title damaged\nCell 5.64 5.64\nSpgr F m -3 m\nAtom Na NA+1 0 0 0\n";
  ph.Nat(3) = 0;
  ph.Jbt(3) = 6;
  WRITE_CFL_AND_BVS(3);
  rt::flush(Listing_Unit);
  const auto named = Lines_Of("job.out");
  EXPECT_NE(std::find(named.begin(), named.end(), " => job_3.cfl: Bad Cell Parameters... (line 2)"), named.end());
}

// Cation sums of published structures with the built-in parameters: within
// 10 % of the formal valence (Si-O 1.624 and Mg-O 1.693 of the accumulated
// table; the estimating rule gave Si 5.1 in quartz).
TEST_F(Cfl_Bond_Valence, CationSumsOfPublishedOxides) {
  struct Site {
    const char* label;
    const char* type;
    float x, y, z, occ;  // occupancy: site over general multiplicity
  };
  struct Structure {
    const char* name;
    float a, b, c, alpha, beta, gamma;
    const char* group;
    std::vector<Site> sites;
    const char* cation;
    float valence;
  };
  const Structure structures[] = {
      {"quartz", 4.9134f, 4.9134f, 5.4052f, 90, 90, 120, "P 32 2 1",
       {{"Si", "SI+4", 0.4697f, 0.0f, 2.0f / 3.0f, 0.5f}, {"O", "O-2", 0.4135f, 0.2669f, 0.7858f, 1.0f}}, "Si", 4.0f},
      {"periclase", 4.2112f, 4.2112f, 4.2112f, 90, 90, 90, "F m -3 m",
       {{"Mg", "MG+2", 0, 0, 0, 1.0f / 48.0f}, {"O", "O-2", 0.5f, 0.5f, 0.5f, 1.0f / 48.0f}}, "Mg", 2.0f},
      {"corundum", 4.7589f, 4.7589f, 12.991f, 90, 90, 120, "R -3 c",
       {{"Al", "AL+3", 0, 0, 0.35216f, 1.0f / 3.0f}, {"O", "O-2", 0.30624f, 0, 0.25f, 0.5f}}, "Al", 3.0f},
      {"rutile", 4.5937f, 4.5937f, 2.9587f, 90, 90, 90, "P 42/m n m",
       {{"Ti", "TI+4", 0, 0, 0, 0.125f}, {"O", "O-2", 0.30478f, 0.30478f, 0, 0.25f}}, "Ti", 4.0f},
      {"CaTiO3", 5.3796f, 5.4423f, 7.6401f, 90, 90, 90, "P b n m",
       {{"Ca", "CA+2", 0.9934f, 0.0349f, 0.25f, 0.5f},
        {"Ti", "TI+4", 0, 0.5f, 0, 0.5f},
        {"Oa", "O-2", 0.0711f, 0.4842f, 0.25f, 0.5f},  // labels with digits would read as charges
        {"Ob", "O-2", 0.7109f, 0.2884f, 0.0372f, 1.0f}},
       "Ca", 2.0f},
  };
  for (const Structure& st : structures) {
    SCOPED_TRACE(st.name);
    auto& ph = PHASE_SETTINGS;
    zorl::Cell_Metrics_Setup(zorl::RealVec3{st.a, st.b, st.c}, zorl::RealVec3{st.alpha, st.beta, st.gamma},
                             ph.PHASE_CELL(1));
    zorl::Set_SpaceGroup(st.group, ph.PHASE_SPG(1));
    ph.Nat(1) = static_cast<int32_t>(st.sites.size());
    for (int32_t i = 1; i <= ph.Nat(1); ++i) {
      const Site& site = st.sites[static_cast<size_t>(i - 1)];
      auto& a = ATOM_ARRAYS;
      a.ATOM_LABEL(i) = rt::fit(site.label, 6);
      a.Typ(i) = rt::fit(site.type, 4);
      a.ATOM_PAR(i, 1) = site.x;
      a.ATOM_PAR(i, 2) = site.y;
      a.ATOM_PAR(i, 3) = site.z;
      a.ATOM_PAR(i, 4) = 0.5f;
      a.ATOM_PAR(i, 5) = site.occ;
      // The species: the first site of the same type.
      a.Spc(i) = i;
      for (int32_t j = 1; j < i; ++j)
        if (std::string(st.sites[static_cast<size_t>(j - 1)].type) == site.type) {
          a.Spc(i) = a.Spc(j);
          break;
        }
    }
    ATOM_ARRAYS.ATOM_NUM(1, 4) = 0;
    Ask_Bond_Valences(st.sites[0].type, "O-2");
    if (std::string(st.sites[1].type) != "O-2") {  // CaTiO3: both cations
      ph.N_cations(1) = 2;
      ph.Cation_Names(2, 1) = st.sites[1].type;
    }
    ph.BV_Max_dst(1) = 3.2f;
    ph.BV_Max_ang_dst(1) = 3.2f;
    WRITE_CFL_AND_BVS(1);
    const auto sums = Lines_Of("job_1_sum.bvs");
    bool found = false;
    for (const std::string& line : sums) {
      std::istringstream w(line);
      std::string label;
      w >> label;
      if (label != st.cation) continue;
      // Valence and sum follow the distortion: the last two numbers before "(".
      const size_t open = line.rfind('(');
      ASSERT_NE(open, std::string::npos) << line;
      std::istringstream v(line.substr(open - 24, 24));
      float valence = 0.0f, sum = 0.0f;
      v >> valence >> sum;
      EXPECT_FLOAT_EQ(valence, st.valence) << line;
      EXPECT_NEAR(sum, st.valence, 0.1f * st.valence) << line;
      found = true;
    }
    EXPECT_TRUE(found) << "no sum line for " << st.cation << ": " << Lines_Of("job_1.dis").back();
  }
}

}  // namespace
}  // namespace brovenix::testing
