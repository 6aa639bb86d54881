// The 54 run-time arrays: shapes, count shares, release, the annealing shape
// of Y, and failed allocations (through the byte cap).
#include "engine/run/tests/run_test_support.h"
#include "runtime/console.h"

namespace brovenix {
namespace {

using testing::Lines_Of;
using testing::Run_Folder_Test;
using testing::Stop_Status_Of;

class Run_Arrays : public Run_Folder_Test {
 protected:
  static void Set_Dimensions(int32_t p, int32_t r, int32_t q, int32_t o, int32_t n) {
    RUN_ARRAYS.MaxPOINT = p;
    RUN_ARRAYS.MaxREFLX = r;
    RUN_ARRAYS.MaxPARAM = q;
    RUN_ARRAYS.MaxOVERL = o;
    RUN_ARRAYS.NPATT = n;
  }
  // Allocation state of one array from each group and of the last in order.
  static std::vector<bool> Some_Allocated() {
    return {REFINED_PARAMETER_ARRAYS.NAMPAR.allocated(), REFINED_PARAMETER_ARRAYS.RJAC.allocated(),
            OVERLAP_ARRAYS.DERSTO.allocated(),           REFLECTION_ARRAYS.Mhv.allocated(),
            RUN_ARRAYS.WGHT.allocated(),                 POINT_ARRAYS.IWW.allocated()};
  }
};

TEST_F(Run_Arrays, CountSharesOfTheDefaultDimensions) {
  Set_Dimensions(70000, 20000, 800, 2024, 1);
  ALLOC_ARRAYS();
  EXPECT_EQ(RUN_ARRAYS.ALLOCATED_MEMORY - Fixed_Data_Memory, 17128313);
  Set_Dimensions(70000, 20000, 500, 2024, 1);
  ALLOC_ARRAYS();  // without a release in between: the same shapes, the count of this problem
  EXPECT_EQ(RUN_ARRAYS.ALLOCATED_MEMORY - Fixed_Data_Memory, 13106813);
}

TEST_F(Run_Arrays, OlderBuildHasNoAuxiliaryReflectionArray) {
  Set_Dimensions(70000, 20000, 500, 2024, 1);
  ALLOC_ARRAYS();
  const int32_t with_aux = RUN_ARRAYS.ALLOCATED_MEMORY;
  EXPECT_TRUE(REFLECTION_ARRAYS.Aux_Arr.allocated());
  DEALLOC_ARRAYS();
  Run_Mode.BROVENIX32 = true;
  ALLOC_ARRAYS();
  EXPECT_FALSE(REFLECTION_ARRAYS.Aux_Arr.allocated());
  EXPECT_TRUE(REFLECTION_ARRAYS.Mhv.allocated());
  EXPECT_LT(RUN_ARRAYS.ALLOCATED_MEMORY, with_aux);
  DEALLOC_ARRAYS();
}

TEST_F(Run_Arrays, ShapesOfEveryGroup) {
  for (int32_t n : {1, 3}) {
    Set_Dimensions(50, 30, 7, 5, n);
    ALLOC_ARRAYS();
    const auto& A = REFINED_PARAMETER_ARRAYS;
    EXPECT_EQ(A.NAMPAR.size(), 7);
    EXPECT_EQ(A.VALX.lbound(1), 0);
    EXPECT_EQ(A.SVALX.ubound(1), 7);
    EXPECT_EQ(A.RJAC.size(1), 7);
    EXPECT_EQ(A.RJAC.size(2), 7);
    EXPECT_EQ(A.SOLUC.size(2), 10);
    EXPECT_EQ(OVERLAP_ARRAYS.DERSTO.lbound(1), 0);  // the ring has MaxOVERL + 1 slots
    EXPECT_EQ(OVERLAP_ARRAYS.DERSTO.ubound(1), 5);
    EXPECT_EQ(OVERLAP_ARRAYS.DERSTO.size(2), 7);
    const auto& F = REFLECTION_ARRAYS;
    EXPECT_EQ(F.FF.size(1), 30);
    EXPECT_EQ(F.FF.size(2), n);
    EXPECT_EQ(F.Code_ph.size(2), 80);
    EXPECT_EQ(F.Aux_Arr.size(1), 4);
    EXPECT_EQ(F.Aux_Arr.size(2), 30);
    EXPECT_EQ(F.REFS.size(2), 6);
    EXPECT_EQ(F.REFS.size(3), n);
    EXPECT_EQ(F.Mhv.size(1), 3);
    EXPECT_EQ(F.Mhv.size(3), n);
    EXPECT_EQ(RUN_ARRAYS.WGHT.size(), n);
    const auto& T = POINT_ARRAYS;
    EXPECT_EQ(T.Y.size(2), n);
    EXPECT_EQ(T.VAR.size(2), std::max(2, n));
    EXPECT_EQ(T.KR.size(1), 50);
  }
}

TEST_F(Run_Arrays, ZeroAndNegativeDimensionsGiveEmptyArrays) {
  Set_Dimensions(0, -4, 0, 0, 1);
  ALLOC_ARRAYS();
  EXPECT_EQ(RUN_ARRAYS.ALLOCATED_MEMORY, Fixed_Data_Memory + 25);  // only WGHT counts
  EXPECT_TRUE(REFLECTION_ARRAYS.FF.allocated());
  EXPECT_EQ(REFLECTION_ARRAYS.FF.size(), 0);
  EXPECT_EQ(REFINED_PARAMETER_ARRAYS.VALX.size(), 1);  // VALX(0:0)
}

TEST_F(Run_Arrays, ReleaseOfAllAndOfNone) {
  rt::ConsoleCapture console;
  DEALLOC_ARRAYS();
  Set_Dimensions(10, 10, 10, 10, 2);
  ALLOC_ARRAYS();
  EXPECT_EQ(Some_Allocated(), std::vector<bool>(6, true));
  const int32_t count = RUN_ARRAYS.ALLOCATED_MEMORY;
  DEALLOC_ARRAYS();
  DEALLOC_ARRAYS();
  EXPECT_EQ(Some_Allocated(), std::vector<bool>(6, false));
  EXPECT_EQ(RUN_ARRAYS.Array_Bytes, 0);
  EXPECT_EQ(RUN_ARRAYS.ALLOCATED_MEMORY, count);
  EXPECT_EQ(console.out(), "");
}

TEST_F(Run_Arrays, AnnealingProfileHasTwoColumns) {
  Set_Dimensions(1000, 10, 10, 10, 3);
  ALLOC_ARRAYS();
  const int32_t before = RUN_ARRAYS.ALLOCATED_MEMORY;
  ALLOC_SIMANNEAL();
  EXPECT_EQ(POINT_ARRAYS.Y.size(1), 1000);
  EXPECT_EQ(POINT_ARRAYS.Y.size(2), 2);
  EXPECT_EQ(RUN_ARRAYS.ALLOCATED_MEMORY, before - 12 * 1000);
}

TEST_F(Run_Arrays, FailedAllocationReportsTheArrayAndTheCountBeforeIt) {
  rt::ConsoleCapture console;
  Set_Dimensions(70000, 20000, 800, 2024, 1);
  // Room for rows 1 to 14 (69 x 800 bytes of shares, 32 x 800 + 8 more of
  // storage), not for the 800 x 800 reals of RJAC.
  RUN_ARRAYS.Byte_Cap = 1000000;
  EXPECT_EQ(Stop_Status_Of([] { ALLOC_ARRAYS(); }), 1);
  EXPECT_EQ(console.out(), testing::Golden("alloc_error_rjac.txt"));
  EXPECT_EQ(Some_Allocated(), std::vector<bool>(6, false));
  EXPECT_FALSE(REFINED_PARAMETER_ARRAYS.SVALX.allocated());
  EXPECT_EQ(RUN_ARRAYS.Array_Bytes, 0);
}

TEST_F(Run_Arrays, TheCapMeetsTheArraysThatGrowWithTheParameters) {
  // Point and reflection arrays of a large pattern fit in 400 MB; the
  // parameter arrays grow with MaxPARAM squared (RJAC) and with MaxOVERL x
  // MaxPARAM (DERSTO).
  RUN_ARRAYS.Byte_Cap = 400LL << 20;
  struct Case {
    int32_t q, o;
    const char* failing;  // nullptr: everything fits
  };
  for (const Case& c : {Case{2000, 2024, nullptr}, Case{12000, 10, "RJAC"}, Case{5000, 20000, "DERSTO"}}) {
    rt::ConsoleCapture console;
    Set_Dimensions(200000, 50000, c.q, c.o, 1);
    const int status = Stop_Status_Of([] { ALLOC_ARRAYS(); });
    if (!c.failing) {
      EXPECT_EQ(status, -1);
      EXPECT_EQ(console.out(), "");
    } else {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(Lines_Of(console.out()).at(0), std::string(" => Error allocating ") + c.failing);
    }
    DEALLOC_ARRAYS();
  }
  Set_Dimensions(10, 10, 10, 10, 1);
  ALLOC_ARRAYS();
  RUN_ARRAYS.MaxPOINT = 100000000;  // two columns of Y beyond the cap
  rt::ConsoleCapture console;
  EXPECT_EQ(Stop_Status_Of([] { ALLOC_SIMANNEAL(); }), 1);
  EXPECT_EQ(Lines_Of(console.out()).at(0), " => Error allocating Y_SimAnneal");
}

TEST_F(Run_Arrays, EachProblemIsSizedFromTheDimensionFileOrRefusedBeforeAllocation) {
  Set_Dimensions(10, 10, 10, 10, 1);
  ALLOC_ARRAYS();
  Write_File("brovenix.dim", "MaxPOINT = 3000 !\nMaxREFLX = 200 !\nMaxPARAM = 40 !\nMaxOVERL = 30 !\n");
  RUN_ARRAYS.NPATT = 2;
  Size_Problem_Arrays();
  EXPECT_EQ(POINT_ARRAYS.Y.size(1), 3000);
  EXPECT_EQ(POINT_ARRAYS.Y.size(2), 2);
  EXPECT_EQ(REFINED_PARAMETER_ARRAYS.RJAC.size(), 40 * 40);
  EXPECT_EQ(OVERLAP_ARRAYS.DERSTO.size(), 31 * 40);
  // What the refusal weighs is what the allocation takes.
  EXPECT_EQ(Run_Array_Needs_Of_Dimensions().bytes, RUN_ARRAYS.Array_Bytes);
  // The next problem's dimensions are too large: the previous arrays are
  // released and nothing of the new ones is allocated.
  Write_File("brovenix.dim", "MaxPOINT = 3000 !\nMaxREFLX = 200 !\nMaxPARAM = 50000 !\nMaxOVERL = 30 !\n");
  rt::ConsoleCapture console;
  EXPECT_EQ(Stop_Status_Of([] { Size_Problem_Arrays(); }), 1);
  EXPECT_EQ(Some_Allocated(), std::vector<bool>(6, false));
  EXPECT_EQ(RUN_ARRAYS.Array_Bytes, 0);
  EXPECT_EQ(Lines_Of(console.out()).size(), 2u);
}

}  // namespace
}  // namespace brovenix
