// The annealing parameter map: places of a parameter with their multipliers,
// atom places before phase places, the halved domain shift, the ranked
// solutions and the best one put back.
#include "engine/annealing/annealing_parameters.h"

#include "engine/annealing/configuration_files.h"
#include "engine/integrated/tests/nacl_crystal_test_support.h"

namespace brovenix::testing {
namespace {

class Parameter_Map : public Nacl_Crystal_Test {
 protected:
  void SetUp() override {
    Nacl_Crystal_Test::SetUp();
    SEARCH_SOLUTIONS.reset();
    RUN_ARRAYS.N_Refined = 4;
    auto& R = REFINED_PARAMETER_ARRAYS;
    ASSERT_TRUE(R.IANA.allocated() && R.SOLUC.allocated() && R.ILI.allocated());
    for (int32_t q = 1; q <= 4; ++q) R.NUMPAR(q) = 1;
  }
  static void Code(int32_t atom, int32_t slot, int32_t q, float mult) {
    ATOM_ARRAYS.ATOM_NUM(atom, slot) = q;
    ATOM_ARRAYS.ATOM_PAR_MULT(atom, slot) = mult;
  }
  static float& X(int32_t atom, int32_t slot) { return ATOM_ARRAYS.ATOM_PAR(atom, slot); }
};

TEST_F(Parameter_Map, ShiftAndSetFollowTheMultipliers) {
  Code(1, 1, 1, 1.0f), Code(2, 2, 1, -1.0f), Code(2, 3, 1, 0.5f);
  REFINED_PARAMETER_ARRAYS.ILI(1) = 1;
  BUILD_SA_OCCURRENCES(1, 1, 0, 2, 1);
  ASSERT_EQ(SA_OCCURRENCES.list[0].kind, SA_Kind::Atom);
  float d = 0.1f;
  bool halved = true;
  SHIFT_SA_PARAMETER(1, d, halved);
  EXPECT_FALSE(halved);
  EXPECT_FLOAT_EQ(X(1, 1), 0.1f);
  EXPECT_FLOAT_EQ(X(2, 2), 0.4f);
  EXPECT_FLOAT_EQ(X(2, 3), 0.55f);
  d = -0.1f;
  SHIFT_SA_PARAMETER(1, d, halved);  // undone
  EXPECT_NEAR(X(2, 3), 0.5f, 1e-7f);
  // set to y: the first place takes y whatever its multiplier, the others move
  SET_SA_PARAMETER(1, 1, 0, 2, 1, 0.3f);
  EXPECT_FLOAT_EQ(X(1, 1), 0.3f);
  EXPECT_NEAR(X(2, 2), 0.2f, 1e-7f);
  EXPECT_NEAR(X(2, 3), 0.65f, 1e-7f);
  GET_SA_VALUES(1, 1, 0, 2);
  EXPECT_FLOAT_EQ(REFINED_PARAMETER_ARRAYS.DVX(1), 0.3f);  // the first place's value
}

TEST_F(Parameter_Map, AtomPlacesHidePhasePlacesAndUnknownNumbersDoNothing) {
  Code(2, 4, 2, 1.0f);
  PHASE_PATTERN_PARAMETERS.PHASE_PAR_NUM(1, 1, 1) = 2;
  PHASE_PATTERN_PARAMETERS.PHASE_PAR_MULT(1, 1, 1) = 1.0f;
  PHASE_PATTERN_PARAMETERS.PHASE_PAR_NUM(1, 2, 1) = 3;
  PHASE_PATTERN_PARAMETERS.PHASE_PAR_MULT(1, 2, 1) = 1.0f;
  auto& R = REFINED_PARAMETER_ARRAYS;
  R.ILI(1) = 2, R.ILI(2) = 3, R.ILI(3) = 4;
  BUILD_SA_OCCURRENCES(1, 1, 0, 2, 3);
  EXPECT_EQ(SA_OCCURRENCES.list[0].kind, SA_Kind::Atom);
  EXPECT_EQ(SA_OCCURRENCES.list[0].places.size(), 1u);
  EXPECT_EQ(SA_OCCURRENCES.list[1].kind, SA_Kind::Phase);
  EXPECT_EQ(SA_OCCURRENCES.list[2].kind, SA_Kind::None);
  float d = 0.5f;
  bool halved = false;
  SHIFT_SA_PARAMETER(1, d, halved);
  EXPECT_FLOAT_EQ(X(2, 4), 1.5f);
  EXPECT_FLOAT_EQ(PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 1, 1), 1.0f);  // the scale is not moved
  SHIFT_SA_PARAMETER(3, d, halved);  // no places: nothing changes
  EXPECT_FLOAT_EQ(X(2, 4), 1.5f);
}

TEST_F(Parameter_Map, DomainShiftIsHalvedUntilTheDependentPopulationFits) {
  auto& ps = PHASE_SETTINGS;
  ps.Mag_Domain_Set(1) = 1;
  ps.MD_N_Domains(1) = 2;
  ps.Pop_MagD(1, 1) = 0.8f, ps.Pop_MagD(2, 1) = 0.2f;
  ps.Pop_MagD_ParNum(1, 1) = 3.0f, ps.Pop_MagD_Code(1, 1) = 1.0f;
  REFINED_PARAMETER_ARRAYS.ILI(1) = 3;
  BUILD_SA_OCCURRENCES(1, 1, 0, 2, 1);
  ASSERT_EQ(SA_OCCURRENCES.list[0].kind, SA_Kind::Domain);
  float d = 0.8f;
  bool halved = false;
  SHIFT_SA_PARAMETER(1, d, halved);  // 0.2 - 0.8 < 0: halved to 0.4, then 0.2
  EXPECT_TRUE(halved);
  EXPECT_FLOAT_EQ(d, 0.2f);
  EXPECT_NEAR(ps.Pop_MagD(1, 1), 1.0f, 1e-6f);
  EXPECT_NEAR(ps.Pop_MagD(2, 1), 0.0f, 1e-6f);
  d = -d;
  SHIFT_SA_PARAMETER(1, d, halved);
  EXPECT_FALSE(halved);
  EXPECT_NEAR(ps.Pop_MagD(1, 1), 0.8f, 1e-6f);
  // a dependent population already outside [0, 1]: nothing moves
  ps.Pop_MagD(2, 1) = -0.5f;
  d = 0.1f;
  SHIFT_SA_PARAMETER(1, d, halved);
  EXPECT_FLOAT_EQ(d, 0.0f);
  EXPECT_FLOAT_EQ(ps.Pop_MagD(2, 1), -0.5f);
}

TEST_F(Parameter_Map, RankedSolutionsAndTheBestPutBack) {
  PATTERN_SETTINGS.Nsolu = 3;
  Code(1, 4, 1, 1.0f), Code(2, 4, 1, 2.0f);
  auto& R = REFINED_PARAMETER_ARRAYS;
  auto& rf = SEARCH_SOLUTIONS.RF2_SOL;
  for (int32_t k = 1; k <= 3; ++k) rf(k) = 9.9999e34f;
  X(1, 4) = 1.0f;
  STORE_SA_SOLUTION(1, 1, 0, 2, 1, 30.0f);
  X(1, 4) = 2.0f;
  STORE_SA_SOLUTION(1, 1, 0, 2, 1, 20.0f);
  X(1, 4) = 3.0f;
  STORE_SA_SOLUTION(1, 1, 0, 2, 1, 10.0f);
  X(1, 4) = 4.0f;
  STORE_SA_SOLUTION(1, 1, 0, 2, 1, 5.0f);  // the entry of cost 30 drops out
  EXPECT_FLOAT_EQ(rf(1), 5.0f);
  EXPECT_FLOAT_EQ(rf(3), 20.0f);
  EXPECT_FLOAT_EQ(R.SOLUC(1, 1), 4.0f);
  EXPECT_FLOAT_EQ(R.SOLUC(1, 3), 2.0f);
  // the best put back: the first place takes it, the second moves by 2 x shift
  X(1, 4) = 0.0f, X(2, 4) = 1.0f;
  R.SOLUC(1, 1) = 0.5f;
  APPLY_SA_BEST(1, 1, 0, 2);
  EXPECT_FLOAT_EQ(X(1, 4), 0.5f);
  EXPECT_FLOAT_EQ(X(2, 4), 2.0f);
}

}  // namespace
}  // namespace brovenix::testing
