// Keyword readers over a 1-based array of blank-padded lines, and
// Replace_Substring.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/array.h"
#include "runtime/text.h"

namespace zorl {
namespace {

// The lines as the file loader leaves them: an rt::Array(1:n) of 40-character texts.
rt::Array<std::string, 1> padded(std::initializer_list<const char*> lines) {
  rt::Array<std::string, 1> a(static_cast<int>(lines.size()));
  int i = 1;
  for (const char* l : lines) a(i++) = rt::fit(l, 40);
  return a;
}

class Keywords : public ::testing::Test {
 protected:
  void SetUp() override { Str_Error_State.reset(); }
  std::string text_ = std::string(40, '?');
  std::vector<float> vet_ = std::vector<float>(5, 9.0f), vs_ = std::vector<float>(5, 9.0f);
  std::vector<int32_t> ivet_ = std::vector<int32_t>(5, 9);
  int32_t nv_ = -1;
};

TEST_F(Keywords, CommentLinesAndTheCommentCharacter) {
  const auto lines = padded({"! cell 1 2 3", "#cell 4 5 6", "CELL 7 8 9"});
  int32_t first = 1;
  Read_Key_Text(lines, first, 3, "cell", text_, '#');
  EXPECT_EQ(first, 3);
  EXPECT_EQ(rt::trim(text_), "7 8 9");
  first = 1;
  Read_Key_Text(lines, first, 3, "cell", text_);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(rt::trim(text_), "4 5 6");
  EXPECT_EQ(text_.size(), 40u);
}

TEST_F(Keywords, KeyAnywhereInTheLineAndItsDeclaredLength) {
  auto lines = padded({"  SPGR  P 63/m m c"});
  int32_t first = 1;
  Read_Key_Text(lines, first, 1, "spgr", text_);
  EXPECT_EQ(rt::trim(text_), "P 63/m m c");
  lines = padded({"myspgr P 1"});
  Read_Key_Text(lines, first, 1, "SPGR", text_);
  EXPECT_EQ(rt::trim(text_), "P 1");
  // A keyword given with a trailing blank needs a blank after it in the line.
  lines = padded({"cellx 1", "cell 2"});
  first = 1;
  Read_Key_Text(lines, first, 2, "cell ", text_);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(rt::trim(text_), "2");
  // The key inside a longer word: the rest follows that whole word.
  lines = padded({"_cell_length_a 5.43"});
  first = 1;
  Read_Key_Text(lines, first, 1, "cell", text_);
  EXPECT_EQ(rt::trim(text_), "5.43");
}

TEST_F(Keywords, RangeLimits) {
  const auto lines = padded({"a 1", "b 2", "c 3", "d 4"});
  int32_t first = 2;
  Read_Key_Text(lines, first, 3, "c", text_);
  EXPECT_EQ(first, 3);  // in the last line of the range
  first = 1;
  Read_Key_Text(lines, first, 3, "d", text_);
  EXPECT_EQ(first, 1);  // line last + 1 is not searched
  EXPECT_EQ(text_, std::string(40, ' '));
  first = 5;
  Read_Key_Text(lines, first, 99, "a", text_);
  EXPECT_EQ(first, 5);
  first = 1;
  Read_Key_Text(lines, first, 99, "d", text_);  // last beyond the array: stops at its end
  EXPECT_EQ(first, 4);
  first = -3;
  Read_Key_Text(lines, first, 2, "a", text_);
  EXPECT_EQ(first, 1);
}

TEST_F(Keywords, ReadKeyValues) {
  const auto lines = padded({"title My sample", "cell 5.43 5.43 7.1 90 90 120", "empty", "bad 1 x"});
  int32_t first = 1;
  Read_Key_Values(lines, first, 4, "CELL", text_, vet_, ivet_, &nv_);
  EXPECT_EQ(first, 2);
  ASSERT_EQ(nv_, 5);  // no more than the arrays hold
  EXPECT_FLOAT_EQ(vet_[0], 5.43f);
  EXPECT_EQ(ivet_[2], 7);
  EXPECT_EQ(rt::trim(text_), "5.43 5.43 7.1 90 90 120");

  first = 1;
  Read_Key_Values(lines, first, 4, "empty", text_, vet_, ivet_, &nv_);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(nv_, 0);
  EXPECT_EQ(vet_[0], 0.0f);

  first = 1;
  Read_Key_Values(lines, first, 4, "bad", text_, vet_, ivet_, &nv_);
  EXPECT_EQ(first, 4);  // moves whatever GETNUM reports
  EXPECT_TRUE(Str_Error_State.error);
  EXPECT_EQ(nv_, 1);

  first = 1;
  Read_Key_Values(lines, first, 4, "title", text_);  // text only
  EXPECT_EQ(rt::trim(text_), "My sample");

  first = 1;
  Read_Key_Values(lines, first, 4, "missing", text_, vet_, ivet_, &nv_);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(nv_, 0);
  EXPECT_EQ(ivet_[0], 0);
  EXPECT_EQ(text_, std::string(40, ' '));
}

TEST_F(Keywords, ReadKeyTextValues) {
  const auto lines = padded({"zerr 4 0.001 0.002", "bad 1 x"});
  int32_t first = 1;
  std::string text(20, ' ');
  Read_Key_Text_Values(lines, first, 2, "ZERR", vet_, ivet_, nv_, std::nullopt, &text);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(nv_, 3);
  EXPECT_FLOAT_EQ(vet_[2], 0.002f);
  EXPECT_EQ(rt::trim(text), "4 0.001 0.002");
  first = 2;
  Read_Key_Text_Values(lines, first, 2, "zerr", vet_, ivet_, nv_);
  EXPECT_EQ(first, 2);  // not found from line 2
  EXPECT_EQ(nv_, 0);
  first = 1;
  Read_Key_Text_Values(lines, first, 2, "bad", vet_, ivet_, nv_, std::nullopt, &text);
  EXPECT_EQ(first, 1);  // GETNUM failed: first stays
  EXPECT_TRUE(Str_Error_State.error);
  EXPECT_EQ(rt::trim(text), "1 x");
}

TEST_F(Keywords, ReadKeyValuesSigma) {
  const auto lines = padded({"_cell_length_a 5.4307(2)", "_cell_length_b", "_cell_angle 90 120.5(3)"});
  int32_t first = 1;
  Read_Key_Values_Sigma(lines, first, 3, "_cell_length_a", vet_, vs_, nv_);
  EXPECT_EQ(first, 1);
  ASSERT_EQ(nv_, 1);
  EXPECT_FLOAT_EQ(vet_[0], 5.4307f);
  EXPECT_FLOAT_EQ(vs_[0], 0.0002f);
  EXPECT_EQ(vet_[1], 0.0f);

  Read_Key_Values_Sigma(lines, first, 3, "_cell_angle", vet_, vs_, nv_);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(nv_, 2);
  EXPECT_FLOAT_EQ(vs_[1], 0.3f);

  first = 1;
  Read_Key_Values_Sigma(lines, first, 3, "_cell_length_b", vet_, vs_, nv_);
  EXPECT_EQ(first, 1);  // nothing after the keyword: "Blank line", first stays
  EXPECT_EQ(rt::trim(Str_Error_State.message), "Blank line");

  Str_Error_State.set("earlier");
  Read_Key_Values_Sigma(lines, first, 3, "nothere", vet_, vs_, nv_);
  EXPECT_EQ(rt::trim(Str_Error_State.message), "earlier");  // untouched when not found
  EXPECT_EQ(nv_, 0);
}

TEST_F(Keywords, HostileLinesAndLongLines) {
  rt::Array<std::string, 1> lines(3);
  lines(1) = std::string(10000, 'k');
  lines(2) = std::string("\x01\xff key \x80\x81 1.5(3)") + std::string(9000, ' ');
  lines(3) = "";
  int32_t first = 1;
  Read_Key_Values_Sigma(lines, first, 3, "key", vet_, vs_, nv_);
  EXPECT_TRUE(Str_Error_State.error);  // the bytes after the key are not a number
  first = 1;
  Read_Key_Text(lines, first, 3, "key", text_);
  EXPECT_EQ(first, 2);
  first = 1;
  Read_Key_Text(lines, first, 3, std::string(20000, 'k'), text_);
  EXPECT_EQ(first, 1);
}

TEST_F(Keywords, ReplaceSubstring) {
  std::string message = "x";
  std::string text = rt::fit("a;b;c", 20);
  Replace_Substring(text, ";", ", ", message);
  EXPECT_EQ(text, rt::fit("a, b, c", 20));
  EXPECT_EQ(message, " ");
  text = rt::fit("a;b;c", 20);
  Replace_Substring(text, ";", ";;", message);  // the replacement holds the separator
  EXPECT_EQ(text, rt::fit("a;;b;;c", 20));
  text = rt::fit("abc", 10);
  Replace_Substring(text, ";", ";;", message);
  EXPECT_EQ(text, rt::fit("abc", 10));
  text = rt::fit("a  ;b", 10);
  Replace_Substring(text, ";", "-", message);
  EXPECT_EQ(text, rt::fit("a  -b", 10));
  // Pieces longer than 1024 characters are cut, with the warning.
  text = std::string(1500, 'a') + ";b";
  std::string wide_message(80, ' ');
  Replace_Substring(text, ";", ";;", wide_message);
  EXPECT_EQ(rt::trim(wide_message),
            " => Warning! ... string too long to be fetch into the splitted_string");
  EXPECT_EQ(rt::trim(text), std::string(1024, 'a') + ";;b");
  // Replacements that keep forming new occurrences still end.
  text = rt::fit("ab", 30);
  Replace_Substring(text, "ab", "bab", message);
  text = rt::fit("aab", 30);
  Replace_Substring(text, "ab", "ba", message);
  EXPECT_EQ(rt::trim(text), "baa");
}

}  // namespace
}  // namespace zorl
