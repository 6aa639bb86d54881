// Species of a pattern from the atoms of its phases, the internal X-ray
// coefficients of user-named species, tabulated curves, and the refusals.
#include <fstream>

#include "engine/profiles/tests/profile_test_support.h"
#include "engine/run/atom_arrays.h"
#include "engine/structure_factors/scattering_tables.h"
#include "runtime/console.h"
#include "runtime/text.h"

namespace brovenix::testing {
namespace {

// Drives the species set-up through global arrays and reads the results back from them. Phase
// writes atom rows and phase settings, SET_SCATT_SPECIES turns the type codes into species slots
// and coefficients, and the tests compare slots, symbols and numbers. A set-up can append to
// species already in SCATT_TABLES, so the fixture resets the tables around each test and the
// refusal loops reset them between cases.
constexpr int32_t P = 1;

class Species : public Profile_Test {
 protected:
  void SetUp() override {
    Profile_Test::SetUp();
    ATOM_ARRAYS.reset();
    SCATT_TABLES.reset();
  }
  void TearDown() override {
    ATOM_ARRAYS.reset();
    SCATT_TABLES.reset();
    Profile_Test::TearDown();
  }
  // Phase k with atoms (label, Typ, N_t), appended after the earlier phases.
  static void Phase(int32_t k, int32_t jbt, const std::vector<std::tuple<std::string, std::string, int32_t>>& atoms) {
    // a0 counts the atoms of the phases before k, so lower phases must be filled first. After a
    // three-atom phase 1, the first atom of phase 2 goes to row 3 + 0 + 1 = 4.
    int32_t a0 = 0;
    for (int32_t j = 1; j < k; ++j) a0 += PHASE_SETTINGS.Nat(j);
    PHASE_SETTINGS.Nat(k) = static_cast<int32_t>(atoms.size());
    PHASE_SETTINGS.Jbt(k) = jbt;
    for (size_t i = 0; i < atoms.size(); ++i) {
      const int32_t a = a0 + static_cast<int32_t>(i) + 1;
      ATOM_ARRAYS.ATOM_LABEL(a) = rt::fit(std::get<0>(atoms[i]), 6);
      ATOM_ARRAYS.Typ(a) = rt::fit(std::get<1>(atoms[i]), 4);
      ATOM_ARRAYS.N_t(a) = std::get<2>(atoms[i]);
    }
  }
  static std::string Symbol(int32_t i) { return SCATT_TABLES.SPECIES_SYMBOL(i, P); }
};

TEST_F(Species, CurveInterpolation) {
  auto& t = SCATT_TABLES;
  t.CURVE_NPTS(1, P) = 3;
  const float xs[] = {100, 200, 400}, ys[] = {10, 8, 4};
  for (int32_t j = 1; j <= 3; ++j) {
    t.CURVE_X(j, 1, P) = xs[j - 1];
    t.SCATT_DATA(j, 1, P) = ys[j - 1];
  }
  struct Case {
    float x, y;
  };
  // Outside 100 to 400 the end ordinates hold; between points the value is linear: 10 + (50/100)(8
  // - 10) = 9 at 150, and 8 + (100/200)(4 - 8) = 6 at 300.
  for (const Case c : {Case{50, 10}, Case{100, 10}, Case{150, 9}, Case{200, 8}, Case{300, 6}, Case{400, 4},
                       Case{900, 4}}) {
    float v = -1;
    INTERP_SCATT_TABLE(P, c.x, 1, v);
    EXPECT_FLOAT_EQ(v, c.y) << c.x;
  }
  // A NaN abscissa leaves the output as the caller set it, which the -1 shows.
  float v = -1;
  INTERP_SCATT_TABLE(P, std::nanf(""), 1, v);
  EXPECT_EQ(v, -1.0f);
  // With one point there is no interval to interpolate in, so its ordinate serves even at 900.
  t.CURVE_NPTS(1, P) = 1;
  INTERP_SCATT_TABLE(P, 900, 1, v);
  EXPECT_EQ(v, 10.0f);
}

TEST_F(Species, XrayAndElectronSpecies) {
  // Letter case does not separate X-ray species: Fe+3 and FE+3 share slot 1, and O takes slot 2.
  Phase(1, 0, {{"Fe1", "Fe+3", 0}, {"Fe2", "FE+3", 0}, {"O1", "O", 0}});
  SET_SCATT_SPECIES(P, 1, 3, 0, 3, 0);
  EXPECT_EQ(SCATT_TABLES.SPECIES_COUNT(P), 2);
  EXPECT_EQ(Symbol(1), "fe+3");
  EXPECT_EQ(ATOM_ARRAYS.ATOM_SPECIES(1, 1, P), 1);
  EXPECT_EQ(ATOM_ARRAYS.ATOM_SPECIES(2, 1, P), 1);
  EXPECT_EQ(ATOM_ARRAYS.ATOM_SPECIES(3, 1, P), 2);
  // Row 11 holds the atomic number, 26 for iron.
  EXPECT_FLOAT_EQ(SCATT_TABLES.SCATT_DATA(11, 1, P), 26.0f);
  EXPECT_NE(SCATT_TABLES.DFPP(1, P), 0.0f);
  // A second phase appends; phase 1 starts the list again after the user species.
  Phase(2, 0, {{"Zn", "Zn", 0}});
  SET_SCATT_SPECIES(P, 2, 1, 0, 3, 0);
  EXPECT_EQ(SCATT_TABLES.SPECIES_COUNT(P), 3);
  SCATT_TABLES.SPECIES_SYMBOL(1, P) = "usr ";  // one user species in slot 1
  // The fourth argument counts the user species. With 1 the list restarts at slot 2, so iron moves
  // there from slot 1.
  SET_SCATT_SPECIES(P, 1, 3, 1, 3, 4);         // electrons
  EXPECT_EQ(ATOM_ARRAYS.ATOM_SPECIES(1, 1, P), 2);
  EXPECT_EQ(SCATT_TABLES.DFP(2, P), 0.0f);
  EXPECT_EQ(SCATT_TABLES.DFPP(2, P), 0.0f);
}

TEST_F(Species, NeutronAndMagneticSpecies) {
  Phase(1, 10, {{"Fe1", "Fe", 0}, {"Fe2", "FE", 0}, {"Fe3", "MFE3", 1}});
  SET_SCATT_SPECIES(P, 1, 3, 0, 3, 1);
  // Fe and FE: two species of one length; MFE3 takes FE as its nuclear species.
  EXPECT_EQ(ATOM_ARRAYS.ATOM_SPECIES(1, 1, P), 1);
  EXPECT_EQ(ATOM_ARRAYS.ATOM_SPECIES(2, 1, P), 2);
  EXPECT_EQ(ATOM_ARRAYS.ATOM_SPECIES(3, 1, P), 2);
  EXPECT_EQ(SCATT_TABLES.DFP(1, P), SCATT_TABLES.DFP(2, P));
  EXPECT_NEAR(SCATT_TABLES.DFP(1, P), 0.945, 1e-3);
  // The second index of ATOM_SPECIES separates the nuclear species (1) from the magnetic one (2).
  const int32_t m = ATOM_ARRAYS.ATOM_SPECIES(3, 2, P);
  ASSERT_GT(m, 0);
  EXPECT_EQ(Symbol(m), "MFE3");
  EXPECT_NE(SCATT_TABLES.SCATT_DATA(1, m, P), 0.0f);
  // A nuclear length does not vary with angle: it sits in DFP, and the curve coefficients stay
  // zero.
  for (int32_t j = 1; j <= 60; ++j) EXPECT_EQ(SCATT_TABLES.SCATT_DATA(j, 1, P), 0.0f);
}

TEST_F(Species, ObjectsWithUnknownSpeciesScatterWithUnitFactor) {
  // The type code names an object here, so the label supplies the species: Fe with ELLI gives "fe
  // ". The negative slot number tells such objects from atoms.
  Phase(1, 0, {{"Qx1", "SPHS", 0}, {"Fe", "ELLI", 0}});
  SET_SCATT_SPECIES(P, 1, 2, 0, 3, 0);
  EXPECT_EQ(ATOM_ARRAYS.ATOM_SPECIES(1, 1, P), -1);
  EXPECT_EQ(SCATT_TABLES.DFP(1, P), 1.0f);
  for (int32_t j = 1; j <= 11; ++j) EXPECT_EQ(SCATT_TABLES.SCATT_DATA(j, 1, P), 0.0f);
  EXPECT_EQ(ATOM_ARRAYS.ATOM_SPECIES(2, 1, P), -2);
  EXPECT_EQ(Symbol(2), "fe  ");
}

TEST_F(Species, RefusalsStopTheRunWithTheirMessages) {
  struct Case {
    std::vector<std::tuple<std::string, std::string, int32_t>> atoms;
    int32_t jtyp;
    std::string message;
  };
  // The list has 31 elements, one more than the 30 species allowed.
  std::vector<std::tuple<std::string, std::string, int32_t>> many;
  const char* elements[] = {"H", "He", "Li", "Be", "B", "C", "N", "O", "F", "Ne", "Na", "Mg", "Al", "Si", "P", "S",
                            "Cl", "Ar", "K", "Ca", "Sc", "Ti", "V", "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga"};
  for (const char* e : elements) many.emplace_back(e, e, 0);
  const Case cases[] = {
      {many, 0, " => Maximum number of chemical species: 30\n =>  Too many chemical species\n"},
      {{{"X1", "Xq", 0}}, 0, " => Scattering coefficients NOT FOUND for * Xq   *\n =>  Some scattering coefficients NOT FOUND\n"},
      {{{"X1", "Xq", 0}}, 1, " => Scattering length NOT FOUND for *Xq   *\n =>  Some scattering length NOT FOUND\n"},
  };
  for (const Case& c : cases) {
    SCATT_TABLES.reset();
    rt::ConsoleCapture console;
    Phase(1, 0, c.atoms);
    EXPECT_EQ(Stop_Status([&] { SET_SCATT_SPECIES(P, 1, static_cast<int32_t>(c.atoms.size()), 0, 3, c.jtyp); }), 1);
    EXPECT_EQ(console.out(), c.message);
  }
  // Values the tables do not hold stop the set-up with the library's message.
  for (int32_t jtyp : {0, 1}) {
    SCATT_TABLES.reset();
    rt::ConsoleCapture console;
    Phase(1, 0, {{"Po", "Po", 0}});
    EXPECT_EQ(Stop_Status([&] { SET_SCATT_SPECIES(P, 1, 1, 0, 3, jtyp); }), 1);
    const std::string out = console.out();
    EXPECT_NE(out.find(jtyp == 0 ? "po (Z = 84) are not available" : "PO is not known"), std::string::npos) << out;
  }
  SCATT_TABLES.reset();
  rt::ConsoleCapture console;
  SCATT_TABLES.SPECIES_SYMBOL(1, P) = "Xq  ";
  EXPECT_EQ(Stop_Status([] { FIND_SCATT_COEFF(1, P); }), 1);
  // The search takes its symbol from the slot itself and writes it back in lower case.
  SCATT_TABLES.SPECIES_SYMBOL(1, P) = "NA+1";
  FIND_SCATT_COEFF(1, P);
  EXPECT_EQ(Symbol(1), "na+1");
  EXPECT_FLOAT_EQ(SCATT_TABLES.SCATT_DATA(11, 1, P), 11.0f);
}

}  // namespace
}  // namespace brovenix::testing
