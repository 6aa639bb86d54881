// Bond-valence sums: species and work occupancies, the d0/B0 table from the
// built-in rows (a pair this build does not hold is named, or taken from the
// caller's lines), and the report of an Fe3+ octahedron worked by hand.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "crystlib/bondvalence/zorl_bond_valence_data.h"
#include "crystlib/bondvalence/zorl_bvs_energy_calc.h"
#include "crystlib/geometry_calc/zorl_geometry_calc.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {
namespace {

namespace fs = std::filesystem;

struct Atom_Spec {
  const char* label;
  const char* symbol;
  float charge;
  int32_t mult;
  float occ;
};

void Fill(ATOMS_CONF_LIST_TYPE& A, const std::vector<Atom_Spec>& atoms) {
  Allocate_Atoms_Conf_List(static_cast<int32_t>(atoms.size()), A);
  for (size_t i = 0; i < atoms.size(); ++i) {
    ATOM_TYPE& a = A.Atom(static_cast<int32_t>(i + 1));
    a.Label = rt::fit(atoms[i].label, 20);
    a.Chem_Symbol = rt::fit(atoms[i].symbol, 2);
    a.Charge = atoms[i].charge;
    a.Mult = atoms[i].mult;
    a.Occ = atoms[i].occ;
  }
}

class Bvs_Calc : public ::testing::Test {
 protected:
  void SetUp() override { Reset_BVS_Error(); }
  void TearDown() override {
    Deallocate_Coordination_Table();
    reset_bond_valence_data();
    Reset_BVS_Error();
  }
  ATOMS_CONF_LIST_TYPE A;
};

TEST_F(Bvs_Calc, SpeciesNumbersRadiiAndWorkOccupancies) {
  Fill(A, {{"Fe1", "Fe", 3.0f, 8, 1.0f}, {"O1", "O", -2.0f, 4, 0.5f}, {"Ca1", "Ca", 2.5f, 8, 1.0f}, {"O2", "O", -2.0f, 8, 1.0f}});
  Set_Species_List(A, 8, 15.0f);
  ASSERT_FALSE(BVS_Error_State.error) << BVS_Error_State.message;
  ASSERT_EQ(A.N_Species, 3);  // 2.5 rounds to 3: CA+3
  EXPECT_EQ(A.N_Cations, 2);
  EXPECT_EQ(A.Species(1), "CA+3");
  EXPECT_EQ(A.Species(2), "FE+3");
  EXPECT_EQ(A.Species(3), "O-2 ");
  EXPECT_EQ(A.Atom(2).Index(1), 3);
  EXPECT_EQ(A.Atom(4).Index(1), 3);
  EXPECT_FLOAT_EQ(A.Radius_Tol, 15.0f);
  EXPECT_FLOAT_EQ(A.Radius(3), 1.40f);
  EXPECT_FLOAT_EQ(A.Radius(1), 0.8f);  // no ionic radius for Ca 3+
  EXPECT_FLOAT_EQ(A.Atom(2).Free_Vars(1), 1.0f);  // occupancy 0.5 on a site of half the multiplicity
  EXPECT_FLOAT_EQ(A.Total_Atoms, 8 + 4 + 8 + 8);

  Fill(A, {{"Fe1", "Fe", 3.0f, 8, 1.0f}, {"Xx1", "O", 0.4f, 8, 1.0f}});
  Set_Species_List(A);
  EXPECT_TRUE(BVS_Error_State.error);
  EXPECT_EQ(rt::trim(BVS_Error_State.message), " The Atom Xx1                 has not charge");
}

TEST_F(Bvs_Calc, PairsFromTheBuiltInRowsOrFromUserLines) {
  Fill(A, {{"Fe1", "Fe", 3.0f, 1, 1.0f}, {"Al1", "Al", 3.0f, 1, 1.0f}, {"O1", "O", -2.0f, 1, 1.0f}});
  Set_Species_List(A);
  Set_BVS_Table(A);
  ASSERT_FALSE(BVS_Error_State.error) << BVS_Error_State.message;
  EXPECT_FLOAT_EQ(BVS_D0(2, 3), 1.759f);  // FE+3 with O-2
  EXPECT_FLOAT_EQ(BVS_D0(3, 2), 1.759f);
  EXPECT_FLOAT_EQ(BVS_B0(2, 3), 0.37f);
  EXPECT_EQ(BVS_Ref_Index(2, 3), 1);
  EXPECT_FLOAT_EQ(BVS_D0(1, 2), 0.0f);  // cation-cation pairs keep the defaults
  EXPECT_FLOAT_EQ(BVS_B0(1, 2), 0.37f);
  EXPECT_FALSE(BVS_Param_Table.allocated());

  EXPECT_FALSE(BVS_Derived(2, 3));

  // Pairs the set fills without printing them, each taken from the
  // accumulated table's row (Na+ Cl-, Li+ F-, Fe2+ S2-, Pt2+ Cl-).
  struct Built_In {
    const char* cation;
    float charge;
    const char* anion;
    float anion_charge;
    float d0;
    int ref;
  };
  const Built_In built_in[] = {{"Na", 1.0f, "Cl", -1.0f, 2.15f, 2},
                               {"Li", 1.0f, "F", -1.0f, 1.36f, 1},
                               {"Fe", 2.0f, "S", -2.0f, 2.12f, 5},
                               {"Pt", 2.0f, "Cl", -1.0f, 2.05f, 2}};
  for (const Built_In& c : built_in) {
    SCOPED_TRACE(std::string(c.cation) + " " + c.anion);
    Reset_BVS_Error();
    Fill(A, {{c.cation, c.cation, c.charge, 1, 1.0f}, {c.anion, c.anion, c.anion_charge, 1, 1.0f}});
    Set_Species_List(A);
    Set_BVS_Table(A);
    ASSERT_FALSE(BVS_Error_State.error) << BVS_Error_State.message;
    EXPECT_FLOAT_EQ(BVS_D0(1, 2), c.d0);
    EXPECT_FLOAT_EQ(BVS_B0(1, 2), 0.37f);
    EXPECT_EQ(BVS_Ref_Index(1, 2), c.ref);
    EXPECT_FALSE(BVS_Derived(1, 2));
  }
  // Ag2+ with O2-: the published file has no row and the stated counts leave
  // it open whether the set fills it: named, not estimated.
  Fill(A, {{"Ag", "Ag", 2.0f, 1, 1.0f}, {"O", "O", -2.0f, 1, 1.0f}});
  Set_Species_List(A);
  Set_BVS_Table(A);
  EXPECT_TRUE(BVS_Error_State.error);
  EXPECT_EQ(rt::trim(BVS_Error_State.message), rt::trim(Missing_BV_Parameters_Message("bond-valence", "AG+2", "O-2")));
  // The caller's line gives them (species in either order and case).
  Reset_BVS_Error();
  const std::vector<std::string> lines = {"o-2 ag+2 1.83 0.37"};
  Set_BVS_Table(A, 1, lines);
  ASSERT_FALSE(BVS_Error_State.error) << BVS_Error_State.message;
  EXPECT_FLOAT_EQ(BVS_D0(1, 2), 1.83f);
  EXPECT_EQ(BVS_Ref_Index(2, 1), 0);
  EXPECT_FALSE(BVS_Derived(1, 2));
  // A user line replaces a derived pair and clears its mark (Li+ with O2-
  // marked as derived in the built-in rows).
  Fill(A, {{"Li", "Li", 1.0f, 1, 1.0f}, {"O", "O", -2.0f, 1, 1.0f}});
  Set_Species_List(A);
  Set_BVS_Table(A, std::nullopt, {}, false, [] {
    Fill_BVS_Param_Table();
    BVS_Param_Table(BVS_Param_Index("LI+1")).Derived(BV_Anion_Index("O-2")) = true;
  });
  ASSERT_TRUE(BVS_Derived(2, 1));
  const std::vector<std::string> lio = {"LI+1 O-2 1.50"};
  Set_User_BVS_Params(A, 1, lio);
  EXPECT_FLOAT_EQ(BVS_D0(1, 2), 1.50f);
  EXPECT_FALSE(BVS_Derived(2, 1));
  Fill(A, {{"Pt", "Pt", 2.0f, 1, 1.0f}, {"Cl", "Cl", -1.0f, 1, 1.0f}});
  Set_Species_List(A);

  struct Case {
    const char* line;
    const char* message;
  } bad[] = {{"NA+1 2.0", "Cation-Anion D0,b parameters must be provided"},
             {"K+1 CL-1 2.0", "The given Cation or Anion cannot be found in the atom list"},
             {"CL-1 CL-1 2.0", "One of the given cations is not found in the atom list"}};
  for (const Case& c : bad) {
    Reset_BVS_Error();
    const std::vector<std::string> one = {c.line};
    Set_User_BVS_Params(A, 1, one);
    EXPECT_EQ(rt::trim(BVS_Error_State.message), c.message) << c.line;
  }
}

TEST_F(Bvs_Calc, ReportOfAnOctahedronWorkedByHand) {
  // Fe3+ with six O2- at 2.01 A (d0 1.759, B0 0.37): s = 0.507 each, sum
  // 3.045, r1 0.045, %dev 1.488, S 0.500, predicted 2.0155 A. The O atom
  // has no neighbour in the table and gets the warning.
  Fill(A, {{"Fe1", "Fe", 3.0f, 1, 1.0f}, {"O1", "O", -2.0f, 1, 1.0f}});
  Set_Species_List(A);
  Set_BVS_Table(A);
  ASSERT_FALSE(BVS_Error_State.error) << BVS_Error_State.message;
  int32_t max = 0;
  Allocate_Coordination_Table(2, 6, 3.0f, max);
  Coordination_Table.Neighbour_Count(1) = 6;
  for (int32_t n = 1; n <= 6; ++n) {
    Coordination_Table.Neighbour_Atom(n, 1) = 2;
    Coordination_Table.Neighbour_Dist(n, 1) = 2.01f;
    Coordination_Table.Neighbour_Sigma(n, 1) = 0.001f;
  }
  const fs::path dir = fs::temp_directory_path() / ("zorl_bvs_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string info;
  auto listing = [&](std::vector<std::string>& out, std::vector<std::string>& sum) {
    const int32_t lun = 81;
    rt::open(lun, rt::Open{.file = (dir / "fe.dis").string(), .status = rt::Status::Replace});
    Calc_BVS(A, lun, std::nullopt, {}, (dir / "fe").string(), &info);
    rt::close(lun);
    std::ifstream f1(dir / "fe.dis"), f2(dir / "fe_sum.bvs");
    for (std::string l; std::getline(f1, l);) out.push_back(l);
    for (std::string l; std::getline(f2, l);) sum.push_back(l);
  };
  std::vector<std::string> out, sum, derived_out, derived_sum;
  listing(out, sum);
  // The same pair marked as given by the estimating rule: named as derived,
  // with the warning under the pairs.
  BVS_Derived(1, 2) = BVS_Derived(2, 1) = true;
  listing(derived_out, derived_sum);
  fs::remove_all(dir);
  auto has = [](const std::vector<std::string>& v, const std::string& t) {
    return std::find(v.begin(), v.end(), t) != v.end();
  };
  EXPECT_TRUE(has(derived_out, "   Type  1: FE+3 with type  2: O-2  d0= 1.759    B0= 0.370   => Reference: " +
                                   std::string(BV_Derived_Reference())));
  EXPECT_TRUE(has(derived_out, " => Warning!  1 pair(s) above have derived, not published, d0 (Reference: Derived):"));
  EXPECT_FALSE(has(out, " => Warning!  1 pair(s) above have derived, not published, d0 (Reference: Derived):"));
  EXPECT_TRUE(has(out, "   Type  1: FE+3 with type  2: O-2  d0= 1.759    B0= 0.370   => Reference: " + BV_Reference_Text(1)));
  EXPECT_TRUE(has(out, " (Fe1 )-(O1  ) :  2.0100(  10)   0.507(  1)"));
  EXPECT_TRUE(has(out, " Coordination number:     6      Eff.Coor. number:  6.00  for atom: Fe1 "));
  EXPECT_TRUE(has(out, " Average distance  :  2.0100(   4)  Distortion:     0.000 xE-04"));
  EXPECT_TRUE(has(out, " Predicted distance:  2.0155        Single bond-valence S= 0.500"));
  EXPECT_TRUE(has(out, "                                         Sums:    3.045(  3)"));
  EXPECT_TRUE(has(out, " Deviation from the Valence Sum Rule (r1,%dev):   0.045   1.488"));
  EXPECT_TRUE(has(out, " Deviation from the Equal Valence Rule    (r2):   0.000"));
  EXPECT_TRUE(has(out, "  => Warning!! atom: O1                   is non-coordinated"));
  // GII over both atoms of the list: 100 sqrt(0.0447^2 / 2).
  EXPECT_TRUE(has(out, " =>  Old Global Instability Index (  GII=SQRT{SUM{|BVS-abs(q)|^2}/Num_Atoms} ) =   3.16 /100"));
  ASSERT_GE(sum.size(), 4u);
  EXPECT_EQ(sum[3], "    Fe1       6.00  2.0100(   4)         0.000       3.000       3.045(  3)");
  EXPECT_EQ(info, " Normalized   GII(c):    3.16");
}

// A neighbour table that could not be allocated (or one too small for the
// atoms) gives the error, not a report that calls every atom non-coordinated,
// and no summary file.
TEST_F(Bvs_Calc, NoNeighbourTableIsAFailureNotANonCoordinatedListing) {
  Fill(A, {{"Fe1", "Fe", 3.0f, 1, 1.0f}, {"O1", "O", -2.0f, 1, 1.0f}});
  Set_Species_List(A);
  Set_BVS_Table(A);
  ASSERT_FALSE(BVS_Error_State.error) << BVS_Error_State.message;
  const fs::path dir = fs::temp_directory_path() / ("zorl_bvs_none_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::function<void()> tables[] = {
      [] {
        int32_t max = 7;
        Allocate_Coordination_Table(2, 6, std::nanf(""), max);
        Reset_Geom_Error();
      },
      [] {
        int32_t max = 0;
        Allocate_Coordination_Table(1, 6, 3.0f, max);
      },
  };
  for (const auto& table : tables) {
    table();
    const int32_t lun = 82;
    rt::open(lun, rt::Open{.file = (dir / "fe.dis").string(), .status = rt::Status::Replace});
    Calc_BVS(A, lun, std::nullopt, {}, (dir / "fe").string());
    rt::close(lun);
    EXPECT_TRUE(BVS_Error_State.error);
    EXPECT_EQ(rt::trim(BVS_Error_State.message), " => Bond valences not calculated: no neighbour table for the 2 atoms");
    std::ifstream f(dir / "fe.dis");
    for (std::string l; std::getline(f, l);) EXPECT_EQ(l.find("non-coordinated"), std::string::npos) << l;
    EXPECT_FALSE(fs::exists(dir / "fe_sum.bvs"));
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zorl
