// The range table of the values read from the engine's input files: its
// entries are sound ranges that hold none of the types' extremes, their
// reasons fit a message line, and the lookup finds them by name.
#include "engine/input/input_value_ranges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>

namespace brovenix::testing {
namespace {

TEST(Input_Value_Ranges_Test, EveryEntryIsARangeWithoutTheExtremesOfItsType) {
  std::set<std::string_view> names;
  for (const Input_Value_Range& r : Input_Value_Ranges()) {
    SCOPED_TRACE(std::string(r.name));
    EXPECT_TRUE(names.insert(r.name).second) << "named twice";
    EXPECT_LT(r.lower, r.upper);
    EXPECT_FALSE(r.reason.empty());
    // After two blanks on a message line of 132 characters.
    EXPECT_LE(r.reason.size(), 130u);
    EXPECT_LE(Out_Of_Range_Message(r, -2147483648.0, "of pattern 80 in line 123456").size(), 132u);
    EXPECT_EQ(Find_Input_Value_Range(r.name), &r);
    EXPECT_TRUE(In_Input_Range(r, r.lower));
    EXPECT_TRUE(In_Input_Range(r, r.upper));
    if (!r.integer) {  // as a single-precision item reads them
      EXPECT_TRUE(In_Input_Range(r, static_cast<float>(r.lower)));
      EXPECT_TRUE(In_Input_Range(r, static_cast<float>(r.upper)));
    }
    EXPECT_FALSE(In_Input_Range(r, std::numeric_limits<double>::quiet_NaN()));
    if (r.integer) {
      EXPECT_EQ(r.lower, std::floor(r.lower));
      EXPECT_EQ(r.upper, std::floor(r.upper));
      EXPECT_FALSE(In_Input_Range(r, std::numeric_limits<int32_t>::min()));
      EXPECT_FALSE(In_Input_Range(r, std::numeric_limits<int32_t>::max()));
    } else {
      EXPECT_FALSE(In_Input_Range(r, -1.0e30));
      EXPECT_FALSE(In_Input_Range(r, 1.0e30));
      EXPECT_FALSE(In_Input_Range(r, std::numeric_limits<double>::infinity()));
    }
  }
}

TEST(Input_Value_Ranges_Test, LookupAndTheTextsOfTheLimits) {
  EXPECT_EQ(Find_Input_Value_Range("no such value"), nullptr);
  EXPECT_THROW(Input_Value_Range_Of("no such value"), std::logic_error);
  EXPECT_EQ(Input_Range_Text(Input_Value_Range_Of("Zero")), "-1E6 to 1E6");
  EXPECT_EQ(Input_Range_Text(Input_Value_Range_Of("R_at")), "0 to 2");
  EXPECT_EQ(Input_Range_Text(Input_Value_Range_Of("Lambda1")), "0.001 to 99");
  EXPECT_EQ(Input_Range_Text(Input_Value_Range_Of("Nvk")), "-24 to 24");
  EXPECT_TRUE(In_Input_Range("R_gl", 2.0));
  EXPECT_FALSE(In_Input_Range("R_gl", 2.0001));
  EXPECT_EQ(Out_Of_Range_Message(Input_Value_Range_Of("Nvk"), -2147483648.0, "in line    17"),
            " The Nvk -2147483648 in line    17 lies outside -24 to 24:");
  EXPECT_EQ(Out_Of_Range_Message(Input_Value_Range_Of("R_at"), 32768.0, "in line    12"),
            " The R_at 32768.0 in line    12 lies outside 0 to 2:");
}

}  // namespace
}  // namespace brovenix::testing
