// Whether a list-directed line holds more values than a layout reads: the
// check behind the data readers that refuse a number split by a decimal comma.
#include <gtest/gtest.h>

#include "runtime/list_values.h"

namespace {

TEST(List_Values, MoreValuesThanTheLayoutAreSeenAsTheReadSeparatesThem) {
  struct Case {
    const char* text;
    size_t columns;
    bool more;
  };
  const Case cases[] = {
      {"1 2 3", 3, false},
      {"1 2 3", 2, true},
      {"  1,2 , 3  ", 3, false},     // commas and blanks are one separator
      {"1 0 1 10,5 1 0", 6, true},   // a decimal comma: one number became two
      {"1 0 1 10.5 1 0", 6, false},
      {"1 2 3,", 3, false},          // a trailing comma opens no value
      {"1 2 3 /", 3, false},         // a slash ends the values
      {"1 2 3 / 4 5", 3, false},
      {"1 2 3 ,,", 3, false},        // a null is no value
      {"2*5 1", 3, false},           // r*value counts r
      {"2*5 1", 2, true},
      {"'a b' 2", 2, false},         // a quoted text with a blank is one value
      {"1 2 3 x", 3, true},
      {"", 0, false},
      {"   ", 0, false},
      {"7", 0, true},
  };
  for (const Case& c : cases) EXPECT_EQ(rt::list_has_more_values(c.text, c.columns), c.more) << '"' << c.text << "\" " << c.columns;
}

}  // namespace
