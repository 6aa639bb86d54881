// The pattern operations walk every per-pattern array of the store registry:
// a resize keeps every kept pattern's slices in every array sized by the
// pattern count; a deletion moves the later patterns down in every
// per-pattern store and clears the slot left over; a copy duplicates every
// per-pattern array and changes nothing else; refusals and failures leave the
// problem as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/run/job_names.h"
#include "engine/run/pattern_arrays.h"
#include "engine/run/pattern_operations.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/run/tests/run_test_support.h"
#include "engine/run/tests/store_walk_support.h"
#include "runtime/console.h"

namespace brovenix {
namespace {

using testing::Expect_Refusal;
using testing::Expect_Unchanged;
using testing::Fields_Where;
using testing::Lines_Of;
using testing::Marked_Problem;
using testing::Take_Snapshots;

class Pattern_Operations : public testing::Store_Walk_Test {};

std::vector<const Store_Field*> sized_arrays() {
  return Fields_Where([](const Store_Field& f) { return f.sized_by_patterns(); });
}
std::vector<const Store_Field*> slot_fields() {
  return Fields_Where([](const Store_Field& f) { return f.pattern_dim != 0 && !f.sized_by_patterns(); });
}
std::vector<const Store_Field*> other_fields() {
  return Fields_Where([](const Store_Field& f) { return f.pattern_dim == 0; });
}

// Every array sized by the pattern count has extent new_n (VAR max(2, new_n))
// and its slice j equals old slice source(f, j) (0: a new slice, not compared);
// nothing lies beyond.
template <class Source>
void Expect_Resized(const std::vector<testing::Snapshot>& then, int32_t new_n, Source source, const std::string& what) {
  for (const testing::Snapshot& s : then) {
    const Store_Field& f = *s.field;
    if (!f.sized_by_patterns()) continue;
    const int32_t extent = f.extents.ends_with("NPATT2") ? std::max(2, new_n) : new_n;
    for (int32_t j = 1; j <= extent; ++j)
      if (source(f, j) != 0) { EXPECT_TRUE(s.same(f.pattern_dim, source(f, j), j)) << what << ": " << f.name << " slice " << j; }
    EXPECT_FALSE(s.same(f.pattern_dim, 1, extent + 1)) << what << ": " << f.name << " has more than " << extent << " slices";
  }
}

TEST_F(Pattern_Operations, Resize_Keeps_Every_Slice_Of_Every_Kept_Pattern) {
  struct Case {
    int32_t n;       // patterns on entry
    int32_t remove;  // pattern removed; 0 for an increase
  };
  for (const Case c : {Case{3, 1}, Case{3, 2}, Case{3, 3}, Case{2, 1}, Case{2, 2}, Case{1, 0}, Case{2, 0}, Case{79, 0}}) {
    testing::Reset_Problem();
    Marked_Problem(c.n);
    POINT_ARRAYS.KR(6, c.n) = (int64_t{1} << 40) + 3;  // beyond 32 bits
    const auto then = Take_Snapshots(sized_arrays());
    const auto stores = Take_Snapshots(slot_fields());
    const int32_t memory = RUN_ARRAYS.ALLOCATED_MEMORY;
    const std::string what = "n=" + std::to_string(c.n) + " remove=" + std::to_string(c.remove);
    if (c.remove != 0) {
      ASSERT_TRUE(DECREASE_PATTERNS(c.remove)) << what;
      const int32_t m = c.n - 1;
      Expect_Resized(then, m, [&](const Store_Field&, int32_t j) { return j > m ? j : (j < c.remove ? j : j + 1); }, what);
      // 121 bytes per reflection and 24 (28 while VAR loses a column) per point.
      EXPECT_EQ(memory - RUN_ARRAYS.ALLOCATED_MEMORY, 121 * 4 + (c.n > 2 ? 28 : 24) * 6) << what;
    } else {
      ASSERT_TRUE(INCREASE_PATTERNS()) << what;
      const int32_t m = c.n + 1;
      // VAR of a single pattern keeps its second column.
      Expect_Resized(then, m, [&](const Store_Field& f, int32_t j) {
        return j <= c.n || (f.name == "VAR" && j == 2) ? j : 0;
      }, what);
      EXPECT_EQ(RUN_ARRAYS.ALLOCATED_MEMORY - memory, 121 * 4 + (c.n > 1 ? 28 : 24) * 6) << what;
      if (c.n > 1) { EXPECT_EQ(POINT_ARRAYS.VAR(6, m), 0.0f) << what; }  // the new slice holds nothing yet
      EXPECT_EQ(REFLECTION_ARRAYS.REFS(4, 6, m), 0.0f) << what;
      EXPECT_EQ(POINT_ARRAYS.KR(6, c.n), (int64_t{1} << 40) + 3) << what;
    }
    EXPECT_EQ(RUN_ARRAYS.NPATT, c.n) << what;
    Expect_Unchanged(stores, what + ", the pattern-slot stores");
  }
}

TEST_F(Pattern_Operations, Removing_Pattern_1_Of_2_Keeps_Two_Var_Columns_Both_The_Old_Second) {
  Marked_Problem(2);
  ASSERT_TRUE(DECREASE_PATTERNS(1));
  ASSERT_EQ(POINT_ARRAYS.VAR.size(2), 2);
  ASSERT_EQ(POINT_ARRAYS.Y.size(2), 1);
  EXPECT_EQ(POINT_ARRAYS.VAR(1, 1), 2.0f);
  EXPECT_EQ(POINT_ARRAYS.VAR(1, 2), 2.0f);
  EXPECT_EQ(POINT_ARRAYS.Y(1, 1), 2.0f);
  EXPECT_EQ(RUN_ARRAYS.WGHT(1).a, 2.0f);  // the weighting record moves with its pattern
  EXPECT_EQ(RUN_ARRAYS.WGHT.size(), 1);
}

TEST_F(Pattern_Operations, Resize_Refusals_Change_Nothing) {
  struct Case {
    int32_t n;
    bool increase;
    int32_t remove;
    const char* message;
  };
  for (const Case c : {Case{1, false, 1, " => Error decreasing the number of Patterns. You have 0 Patterns to delete!"},
                       Case{80, true, 0, " => Error increasing the number of Patterns. You have the maximum possible!"},
                       Case{3, false, 4, " => Error decreasing the number of Patterns. There is no Pattern number 4"},
                       Case{3, false, 0, " => Error decreasing the number of Patterns. There is no Pattern number 0"}}) {
    testing::Reset_Problem();
    Marked_Problem(c.n);
    const int32_t memory = RUN_ARRAYS.ALLOCATED_MEMORY;
    Expect_Refusal([&] { return c.increase ? INCREASE_PATTERNS() : DECREASE_PATTERNS(c.remove); }, c.message);
    EXPECT_EQ(RUN_ARRAYS.ALLOCATED_MEMORY, memory);
  }
}

// Every new array is obtained before an old one is given up: a failure at
// any array keeps every pattern's data, the storage count and the memory count.
TEST_F(Pattern_Operations, A_Resize_That_Cannot_Get_Its_Memory_Keeps_Every_Array) {
  for (const bool byte_cap : {true, false}) {
    for (const bool increase : {true, false}) {
      testing::Reset_Problem();
      Marked_Problem(2);
      Allocate_Run_Array(POINT_ARRAYS.KR, "KR", 8, 0, {1000, 2});  // the largest array: its new allocation fails
      if (byte_cap)
        RUN_ARRAYS.Byte_Cap = RUN_ARRAYS.Array_Bytes + 100;
      else
        rt::set_allocation_cap(4000);  // below KR's 1000 x 1 (or 3) x 8 bytes, above every other array
      const auto then = Take_Snapshots(Fields_Where([](const Store_Field&) { return true; }));
      const int64_t bytes = RUN_ARRAYS.Array_Bytes;
      const int32_t memory = RUN_ARRAYS.ALLOCATED_MEMORY;
      rt::ConsoleCapture console;
      EXPECT_FALSE(increase ? INCREASE_PATTERNS() : DELETE_PATTERN(1));
      EXPECT_EQ(Lines_Of(console.out()), std::vector<std::string>{" => Error allocating Temporal Arrays"});
      Expect_Unchanged(then, byte_cap ? "byte cap" : "allocation cap");
      EXPECT_EQ(RUN_ARRAYS.Array_Bytes, bytes);
      EXPECT_EQ(RUN_ARRAYS.ALLOCATED_MEMORY, memory);
      rt::set_allocation_cap(SIZE_MAX);
    }
  }
}

TEST_F(Pattern_Operations, Delete_Moves_Later_Patterns_Down_And_Leaves_The_Last_Slot_Unwritten) {
  struct Case {
    int32_t n, remove;
  };
  for (const Case c : {Case{3, 1}, Case{3, 2}, Case{3, 3}, Case{80, 1}}) {
    testing::Reset_Problem();
    Marked_Problem(c.n);
    JOB_NAMES.DATA_FILE(c.n) = std::string(512, 'd');  // a name of full width moves whole
    const auto then = Take_Snapshots(slot_fields());
    const auto sized = Take_Snapshots(sized_arrays());
    const auto others = Take_Snapshots(other_fields());
    const std::string what = "n=" + std::to_string(c.n) + " remove=" + std::to_string(c.remove);
    const auto code_left_over = REFLECTION_ARRAYS.Code_ph(4, c.n);
    ASSERT_TRUE(DELETE_PATTERN(c.remove)) << what;
    for (const testing::Snapshot& s : then) {
      const int d = s.field->pattern_dim;
      for (int32_t j = 1; j < c.n; ++j)
        EXPECT_TRUE(s.same(d, j < c.remove ? j : j + 1, j)) << what << ": " << s.field->name << " slot " << j;
      for (int32_t j = c.n + 1; j <= 80; ++j) EXPECT_TRUE(s.same(d, j, j)) << what << ": " << s.field->name << " slot " << j;
      // The slot left over is not written: it keeps its old contents.
      EXPECT_TRUE(s.same(d, c.n, c.n)) << what << ": " << s.field->name << " slot left over";
    }
    const int32_t m = c.n - 1;
    Expect_Resized(sized, m, [&](const Store_Field&, int32_t j) { return j > m ? j : (j < c.remove ? j : j + 1); }, what);
    Expect_Unchanged(others, what);
    EXPECT_EQ(REFLECTION_ARRAYS.Code_ph(4, c.n), code_left_over) << what;
    EXPECT_EQ(RUN_ARRAYS.NPATT, c.n);
    if (c.remove < c.n) { EXPECT_EQ(JOB_NAMES.DATA_FILE(c.n - 1), std::string(512, 'd')) << what; }
  }
}

TEST_F(Pattern_Operations, Delete_Refusals_Change_Nothing) {
  struct Case {
    int32_t n, remove;
    const char* message;
  };
  for (const Case c : {Case{1, 1, " => Error decreasing the number of Patterns. You have 0 Patterns to delete!"},
                       Case{3, 4, " => Error deleting the Pattern. There is no Pattern number 4"},
                       Case{3, -1, " => Error deleting the Pattern. There is no Pattern number -1"}}) {
    testing::Reset_Problem();
    Marked_Problem(c.n);
    Expect_Refusal([&] { return DELETE_PATTERN(c.remove); }, c.message);
  }
}

TEST_F(Pattern_Operations, Copy_Duplicates_Every_Per_Pattern_Array_And_Nothing_Else) {
  struct Case {
    int32_t n, source;
  };
  for (const Case c : {Case{3, 2}, Case{1, 1}, Case{79, 5}, Case{4, 4}}) {
    testing::Reset_Problem();
    Marked_Problem(c.n);
    JOB_NAMES.DATA_FILE(c.source) = std::string(512, 'd');
    const auto then = Take_Snapshots(slot_fields());
    const auto sized = Take_Snapshots(sized_arrays());
    const auto others = Take_Snapshots(other_fields());
    const std::string what = "n=" + std::to_string(c.n) + " source=" + std::to_string(c.source);
    ASSERT_TRUE(COPY_PATTERN(c.source)) << what;
    const int32_t m = c.n + 1;
    for (const testing::Snapshot& s : then)
      for (int32_t j = 1; j <= 80; ++j)
        EXPECT_TRUE(s.same(s.field->pattern_dim, j == m ? c.source : j, j)) << what << ": " << s.field->name << " slot " << j;
    // VAR of a single pattern: its column 2 now holds the copy of column 1.
    Expect_Resized(sized, m, [&](const Store_Field&, int32_t j) { return j == m ? c.source : j; }, what);
    Expect_Unchanged(others, what);
    EXPECT_EQ(RUN_ARRAYS.NPATT, c.n);
    EXPECT_EQ(JOB_NAMES.DATA_FILE(m), std::string(512, 'd')) << what;
  }
}

TEST_F(Pattern_Operations, A_Second_Copy_Without_Raising_The_Count_Overwrites_The_Same_Slot) {
  Marked_Problem(2);
  ASSERT_TRUE(COPY_PATTERN(1));
  ASSERT_TRUE(COPY_PATTERN(2));
  EXPECT_EQ(POINT_ARRAYS.Y.size(2), 3);
  EXPECT_EQ(POINT_ARRAYS.Y(1, 3), 2.0f);
  EXPECT_EQ(PATTERN_SETTINGS.Job(3), 2);
}

TEST_F(Pattern_Operations, Copy_Refusals_Change_Nothing) {
  struct Case {
    int32_t n, source;
    const char* message;
  };
  for (const Case c :
       {Case{80, 1, " => Error copying the Pattern. You already have the maximum number of patterns allowed!"},
        Case{80, 81, " => Error copying the Pattern. You already have the maximum number of patterns allowed!"},
        Case{3, 4, " => Error copying the Pattern. There is no Pattern number 4"},
        Case{3, 0, " => Error copying the Pattern. There is no Pattern number 0"}}) {
    testing::Reset_Problem();
    Marked_Problem(c.n);
    Expect_Refusal([&] { return COPY_PATTERN(c.source); }, c.message);
  }
}

// The older build holds 50 patterns: the 51st is refused with the same messages.
TEST_F(Pattern_Operations, Older_Build_Refuses_A_51st_Pattern) {
  testing::Reset_Problem();
  Marked_Problem(50);
  Run_Mode.BROVENIX32 = true;
  Expect_Refusal([] { return INCREASE_PATTERNS(); },
                 " => Error increasing the number of Patterns. You have the maximum possible!");
  Expect_Refusal([] { return COPY_PATTERN(1); },
                 " => Error copying the Pattern. You already have the maximum number of patterns allowed!");
  testing::Reset_Problem();
  Marked_Problem(49);
  Run_Mode.BROVENIX32 = true;
  EXPECT_TRUE(INCREASE_PATTERNS());
  Run_Mode.reset();  // the store fixture does not reset the run mode
}

// The walks reach every array with a pattern index: the thirty arrays and
// WGHT, Mhv, FMAG and the background profiles by resizing, every 80-slot table by
// moving (the phases' values in each pattern and the job's names among them).
TEST_F(Pattern_Operations, Walk_Every_Array_With_A_Pattern_Index) {
  std::vector<std::string> sized, slots;
  for (const Store_Field* f : sized_arrays()) sized.push_back(f->name);
  for (const Store_Field* f : slot_fields()) slots.push_back(f->name);
  for (const auto name : Pattern_Array_Names) EXPECT_NE(std::ranges::find(sized, name), sized.end()) << name;
  for (const char* name : {"WGHT", "Mhv", "BKG_PROFILE"}) EXPECT_NE(std::ranges::find(sized, name), sized.end()) << name;
  for (const char* name : {"FMAG"}) EXPECT_NE(std::ranges::find(sized, name), sized.end()) << name;
  EXPECT_EQ(sized.size(), 34u);
  for (const char* name : {"DATA_FILE", "DATA_EXT", "IRF_FILE", "INT_PATTERN", "Job", "PHASE_PAR", "ATOM_SPECIES",
                           "Ph_Shift", "HKL_FILE", "Code_ph"})
    EXPECT_NE(std::ranges::find(slots, name), slots.end()) << name;
  for (const Store_Field& f : Store_Registry())
    if (f.per_pattern() && f.kind != Field_Kind::Scalar) { EXPECT_NE(f.pattern_dim, 0) << f.name; }
}

}  // namespace
}  // namespace brovenix
