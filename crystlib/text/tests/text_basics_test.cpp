// Text basics: case, blanks, word sets, occurrences, file-name parts and the
// splitting of lines into words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/text.h"

namespace zorl {
namespace {

class TextBasics : public ::testing::Test {
 protected:
  // Split_Words records failures in a state shared by the whole module, so it is reset here to
  // keep an error left by one test out of the next.
  void SetUp() override { Str_Error_State.reset(); }
};

TEST_F(TextBasics, CaseConversionKeepsLengthAndOtherBytes) {
  // The two bytes after the z lie outside a-z, so they pass through unchanged.
  EXPECT_EQ(Upper_Case("ab1-z\xc3\xa9  "), "AB1-Z\xc3\xa9  ");
  // The characters @, [, ` and { are the direct neighbours of the two letter ranges, so a range
  // wrong by one would show here.
  EXPECT_EQ(Lower_Case("AbZ@[`{  "), "abz@[`{  ");
  std::string s = "MiXeD\t ";
  Upper_Case_In_Place(s);
  EXPECT_EQ(s, "MIXED\t ");
  Lower_Case_In_Place(s);
  EXPECT_EQ(s, "mixed\t ");
}

TEST_F(TextBasics, RemoveBlanks) {
  // Three letters remain, and four blanks fill the result up to 7.
  EXPECT_EQ(Remove_Blanks(" a b  c   "), "abc    ");  // length without trailing blanks: 7
  EXPECT_EQ(Remove_Blanks("    "), "");
  EXPECT_EQ(Remove_Blanks("a\tb"), "a\tb");  // a tab is no blank here
}

TEST_F(TextBasics, EqualWordSets) {
  using W = std::vector<std::string>;
  // Each word of the first array is looked for in the second, not the reverse. With these
  // arguments swapped, as in the next check, "b " is not found and the answer is false.
  EXPECT_TRUE(Equal_Word_Sets(W{"a ", "a "}, 2, W{"a ", "b "}, 2));  // repetitions not counted
  EXPECT_FALSE(Equal_Word_Sets(W{"a ", "b "}, 2, W{"a ", "a "}, 2));
  EXPECT_TRUE(Equal_Word_Sets(W{"b ", "a "}, 2, W{"a ", "b "}, 2));
  EXPECT_FALSE(Equal_Word_Sets(W{"a "}, 1, W{"a ", "b "}, 2));
  EXPECT_FALSE(Equal_Word_Sets(W{"a "}, 1, W{"a  "}, 1));  // different text lengths
  // Two counts of zero are equal whatever the arrays hold.
  EXPECT_TRUE(Equal_Word_Sets(W{"x "}, 0, W{"y "}, 0));
  EXPECT_FALSE(Equal_Word_Sets(W{"a "}, 3, W{"a "}, 3));  // counts beyond the arrays
}

TEST_F(TextBasics, OccurrencesAndLastParts) {
  // Matches do not overlap: they start at the first and third characters, and the single a left
  // over is no match.
  EXPECT_EQ(Count_Occurrences("aaaaa", "aa"), 2);
  // The pattern loses its trailing blanks first, so this counts plain semicolons.
  EXPECT_EQ(Count_Occurrences("a;b;c  ", ";  "), 2);
  EXPECT_EQ(Count_Occurrences("abc", "   "), 0);
  // The result is padded to the 7 characters of the trimmed text, not to the 9 passed in.
  EXPECT_EQ(Text_Before_Last("a.b.cif  ", "."), "a.b    ");
  // Without a match the trimmed text comes back with no padding.
  EXPECT_EQ(Text_Before_Last("abc  ", "x"), "abc");
  EXPECT_EQ(Text_Before_Last(".abc", "."), "    ");
  std::string r(10, '?');
  Text_After_Last("a::b::c", "::", r);
  // The last separator starts at character 5, and the result begins at character 6, the second
  // colon.
  EXPECT_EQ(r, ":c        ");  // the separator's remaining characters come first
  Text_After_Last("abc", "x", r);
  EXPECT_EQ(r, "abc       ");
  // A blank separator trims to nothing and gives a blank result, unlike one that is merely absent.
  Text_After_Last("abc", "  ", r);
  EXPECT_EQ(r, std::string(10, ' '));
}

TEST_F(TextBasics, FileNamePartsUseSlash) {
  std::string r(20, ' ');
  Directory_Part("/data/run1/x.dat", r);
  EXPECT_EQ(rt::trim(r), "/data/run1");
  // A name without a slash is returned whole, not blank.
  Directory_Part("x.dat", r);
  EXPECT_EQ(rt::trim(r), "x.dat");
  Directory_Part("/x.dat", r);
  EXPECT_EQ(rt::trim(r), "");
  // A name written on Windows is turned into this build's form first.
  Directory_Part(Path_From_File_Text("C:\\data\\x.dat"), r);
  EXPECT_EQ(rt::trim(r), "C:/data");
  File_Extension("a.b.cif", r);
  EXPECT_EQ(rt::trim(r), ".cif");
  File_Extension("a.b.cif", r, true);
  EXPECT_EQ(rt::trim(r), ".cif");
  File_Extension("a.b.cif", r, false);
  EXPECT_EQ(rt::trim(r), "cif");
  File_Extension("noext", r);
  EXPECT_EQ(r, std::string(20, ' '));
  std::string unsized;
  Directory_Part("/a/b", unsized);
  EXPECT_EQ(unsized, "/a");  // an output of length 0 takes the result whole
  std::string small(3, ' ');
  File_Extension("x.longext", small);
  EXPECT_EQ(small, ".lo");
}

TEST_F(TextBasics, CutFirstWord) {
  std::string line = "  ab cd     ";
  std::string word(10, ' ');
  int32_t rest = -1, length = -1;
  Cut_First_Word(line, &rest, &word, &length);
  EXPECT_EQ(word, "ab        ");
  EXPECT_EQ(length, 2);
  // The line keeps its 12 characters, so the remainder is followed by blanks.
  EXPECT_EQ(line, "cd          ");
  EXPECT_EQ(rest, 2);

  line = "onelongword";
  std::string w4(4, ' ');
  // With no blank in the line, the word takes all 11 characters and the line is left blank.
  Cut_First_Word(line, &rest, &w4, &length);
  EXPECT_EQ(w4, "onel");
  EXPECT_EQ(length, 11);  // may exceed the word's room
  EXPECT_EQ(line, std::string(11, ' '));
  EXPECT_EQ(rest, 0);

  line = "   ";
  Cut_First_Word(line, &rest, &word, &length);
  EXPECT_EQ(length, 0);
  // The word is blanked even when none is found, so the earlier "ab" does not survive.
  EXPECT_EQ(word, std::string(10, ' '));

  line = "a\tb c";  // only blanks separate words
  Cut_First_Word(line, &rest, &word, &length);
  EXPECT_EQ(rt::trim(word), "a\tb");
  EXPECT_EQ(rt::trim(line), "c");
  line = "x";
  Cut_First_Word(line);
  EXPECT_EQ(line, " ");
}

TEST_F(TextBasics, SplitWords) {
  std::vector<std::string> words(5, std::string(6, ' '));
  int32_t count = -1;
  Split_Words("a \"b c\" d", words, count);
  EXPECT_FALSE(Str_Error_State.error);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(words[0], "a     ");
  EXPECT_EQ(words[1], "b c   ");
  EXPECT_EQ(words[2], "d     ");

  Split_Words("\"  lead\"  x", words, count);
  EXPECT_EQ(count, 2);
  // Blanks after the opening quote belong to the word.
  EXPECT_EQ(words[0], "  lead");

  Split_Words("a \"\" b", words, count);  // an empty pair of quotes ends the split
  // The empty pair stops the loop like the end of the line, so no error is set and the b is not
  // read.
  EXPECT_FALSE(Str_Error_State.error);
  EXPECT_EQ(count, 1);

  Split_Words("a b \"c d", words, count);
  EXPECT_TRUE(Str_Error_State.error);
  EXPECT_EQ(rt::trim(Str_Error_State.message), "Non balanced quotes!");
  EXPECT_EQ(Str_Error_State.message.size(), 150u);
  // Words stored before the unclosed quote stay counted.
  EXPECT_EQ(count, 2);

  std::vector<std::string> two(2, std::string(4, ' '));
  Split_Words("w1 w2 w3", two, count);
  EXPECT_TRUE(Str_Error_State.error);
  EXPECT_EQ(rt::trim(Str_Error_State.message), "Dimension of DIRE exceeded");
  // The error comes with the third word, after both elements have been filled.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(two[1], "w2  ");

  Split_Words("ok", two, count);  // clears the state at its start
  EXPECT_FALSE(Str_Error_State.error);
  EXPECT_EQ(Str_Error_State.message, std::string(150, ' '));

  std::vector<std::string> unsized(2);
  Split_Words("alpha beta", unsized, count);
  // Elements of length 0 take their words whole.
  EXPECT_EQ(unsized[1], "beta");
}

TEST_F(TextBasics, ResetStrError) {
  Str_Error_State.set("x");
  Reset_Str_Error();
  EXPECT_FALSE(Str_Error_State.error);
  EXPECT_EQ(Str_Error_State.message, std::string(150, ' '));
}

}  // namespace
}  // namespace zorl
