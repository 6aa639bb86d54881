// The chemical-element table and its look-ups.
#include <gtest/gtest.h>

#include <string>

#include "crystlib/scattering/zorl_scattering_chemical_tables.h"

namespace {

using namespace zorl;

struct ChemicalTable : ::testing::Test {
  void TearDown() override { Remove_Chemical_Table(); }
};

TEST_F(ChemicalTable, OrderSymbolsAndUnits) {
  Fill_Chemical_Table();
  ASSERT_EQ(Chemical_Table.size(), 108);
  for (int z = 1; z <= 108; ++z) {
    const auto& e = Chemical_Table(z);
    EXPECT_EQ(e.Z, z);
    ASSERT_EQ(e.Symb.size(), 2u);
    EXPECT_TRUE(e.Symb[0] >= 'A' && e.Symb[0] <= 'Z') << e.Symb;
    EXPECT_TRUE(e.Symb[1] == ' ' || (e.Symb[1] >= 'A' && e.Symb[1] <= 'Z')) << e.Symb;
    ASSERT_TRUE(e.AtWe) << e.Symb;
    EXPECT_GT(*e.AtWe, 0.9f * z) << e.Symb;
  }
  EXPECT_EQ(Chemical_Table(1).Symb, "H ");
  EXPECT_EQ(Chemical_Table(2).Symb, "HE");
  EXPECT_EQ(Chemical_Table(26).Symb, "FE");
  EXPECT_EQ(Chemical_Table(108).Symb, "HS");
  // Neutron coherent lengths in 1e-12 cm (the sources give fm).
  EXPECT_FLOAT_EQ(Chemical_Table(1).SctF.value(), -0.3739f);
  EXPECT_FLOAT_EQ(Chemical_Table(26).SctF.value(), 0.945f);
  EXPECT_FLOAT_EQ(Chemical_Table(8).SctF.value(), 0.5803f);
  EXPECT_FLOAT_EQ(Chemical_Table(92).SctF.value(), 0.8417f);
  EXPECT_FLOAT_EQ(Chemical_Table(23).SctF.value(), -0.03824f);  // vanadium: small, but known
}

TEST_F(ChemicalTable, AbsentValuesAreEmptyNotZero) {
  Fill_Chemical_Table();
  // No neutron length is known for polonium, plutonium or the elements above Cm.
  for (int z : {84, 85, 86, 87, 89, 94, 97, 98, 103, 108}) EXPECT_FALSE(Chemical_Table(z).SctF) << z;
  for (int z : {88, 91, 93, 95, 96}) EXPECT_TRUE(Chemical_Table(z).SctF) << z;
  // Deuterium has no row of its own (rows are elements): "D" is no element.
  float bd = 5.0f;
  std::string dmsg;
  EXPECT_FALSE(Neutron_Scattering_Length_Of("D", bd, dmsg));
  EXPECT_EQ(bd, 5.0f);
  float b = 5.0f;
  std::string msg;
  EXPECT_FALSE(Neutron_Scattering_Length_Of("Po", b, msg));
  EXPECT_EQ(b, 5.0f);
  EXPECT_NE(msg.find("PO"), std::string::npos) << msg;
  EXPECT_FALSE(Neutron_Scattering_Length_Of("Xx", b, msg));
  EXPECT_NE(msg.find("XX"), std::string::npos) << msg;
  ASSERT_TRUE(Neutron_Scattering_Length_Of("Fe3+", b, msg)) << msg;
  EXPECT_FLOAT_EQ(b, 0.945f);
}

TEST(AtomicNumberOf, NormalisesTheSymbol) {
  struct Case {
    const char* species;
    const char* symbol;
    int z;
  } cases[] = {{"Fe3+", "Fe", 26}, {"O2-", "O ", 8},  {"  cu", "Cu", 29}, {"FE", "Fe", 26}, {"H.", "H ", 1},
               {"C", "C ", 6},     {"Xx", "Xx", -5}, {"ze", "Ze", -5},   {"hs", "Hs", 108}};
  for (const auto& c : cases) {
    std::string sym;
    int32_t z = -5;
    Atomic_Number_Of(c.species, sym, &z);
    EXPECT_EQ(sym, c.symbol) << c.species;
    EXPECT_EQ(z, c.z) << c.species;  // left unchanged when not an element
  }
  std::string sym;
  Atomic_Number_Of("Mn", sym);  // without the number the table is not needed
  EXPECT_EQ(sym, "Mn");
  Remove_Chemical_Table();
}

TEST(ChemicalLookUps, RadiiAndWeights) {
  Remove_Chemical_Table();
  // The look-ups fill the table on first use.
  EXPECT_FLOAT_EQ(Covalent_Radius_Of("O-2"), 0.66f);
  EXPECT_TRUE(Chemical_Table.allocated());
  EXPECT_FLOAT_EQ(Covalent_Radius_Of("Fe1"), 1.32f);
  EXPECT_FLOAT_EQ(Covalent_Radius_Of("c"), 0.76f);
  EXPECT_FLOAT_EQ(Covalent_Radius_Of("Qq"), 1.4f);  // not an element
  EXPECT_FLOAT_EQ(Covalent_Radius_Of("Hs"), Chemical_Table(108).RCov.value());
  EXPECT_FLOAT_EQ(Atomic_Weight_Of("Fe"), 55.847f);
  EXPECT_FLOAT_EQ(Atomic_Weight_Of("o"), 15.999f);
  EXPECT_EQ(Atomic_Weight_Of("Qq"), 0.0f);
  EXPECT_FLOAT_EQ(Ionic_Radius_Of("Mg", 2), Chemical_Table(12).Ionic_Radii(1));
  EXPECT_GT(Ionic_Radius_Of("Fe", 3), 0.3f);
  EXPECT_EQ(Ionic_Radius_Of("Fe", 9), 0.0f);
  EXPECT_EQ(Ionic_Radius_Of("Qq", 2), 0.0f);
  EXPECT_EQ(Ionic_Radius_Of("O", -2), 0.0f);  // cation states only
  // At most five states, all positive, none with a zero radius.
  for (int z = 1; z <= 108; ++z)
    for (int k = 1; k <= 5; ++k) {
      const auto& e = Chemical_Table(z);
      if (e.Oxid_Stat(k) == 0) continue;
      EXPECT_GT(e.Oxid_Stat(k), 0) << e.Symb;
      EXPECT_GT(e.Ionic_Radii(k), 0.0f) << e.Symb;
    }
  Remove_Chemical_Table();
}

}  // namespace
