// Text basics of ZORL_TEXT_UTILITIES: case, blanks, words, quoted words,
// file-name parts, free unit numbers and the module's error state.
#include "crystlib/text/zorl_text_utilities.h"
#include <algorithm>

#include "crystlib/text/text_internal.h"
#include "runtime/text.h"

namespace zorl {

using text_detail::assign_field;

// The message goes back to a full field of blanks, not to an empty string, so its length stays the
// same after a reset.
void Str_Error_State_Type::clear() {
  error = false;
  message.assign(message_length, ' ');
}

// Short texts are padded to the length, but longer ones are returned whole: rt::fit, which would
// cut them, is called just for the short case.
std::string Message_Field(std::string_view text, int length) {
  return static_cast<int>(text.size()) < length ? rt::fit(text, length) : std::string(text);
}

// A later call replaces the earlier message, so the state holds the latest error.
void Str_Error_State_Type::set(std::string_view text) {
  error = true;
  message = Message_Field(text, message_length);
}

void Reset_Str_Error() { Str_Error_State.clear(); }

namespace {

// Letters a-z / A-Z only; the scan stops at the last non-blank character.
void shift_case(std::string& text, char from_first, char from_last, int delta) {
  // Stopping at the last non-blank character loses nothing, since a blank is in neither letter
  // range.
  const int n = rt::len_trim(text);
  for (int i = 0; i < n; ++i) {
    const char c = text[i];
    if (c >= from_first && c <= from_last) text[i] = static_cast<char>(c + delta);
  }
}

}  // namespace

std::string Upper_Case(std::string_view text) {
  std::string s(text);
  Upper_Case_In_Place(s);
  return s;
}

std::string Lower_Case(std::string_view text) {
  std::string s(text);
  Lower_Case_In_Place(s);
  return s;
}

void Upper_Case_In_Place(std::string& text) { shift_case(text, 'a', 'z', -32); }
void Lower_Case_In_Place(std::string& text) { shift_case(text, 'A', 'Z', 32); }

std::string Remove_Blanks(std::string_view text) {
  const int n = rt::len_trim(text);
  std::string out;
  out.reserve(n);
  for (int i = 0; i < n; ++i)
    if (text[i] != ' ') out.push_back(text[i]);
  // Padding back to n keeps the length of the text without its trailing blanks: "a b" becomes "ab
  // ".
  out.resize(n, ' ');
  return out;
}

bool Equal_Word_Sets(Vector_View<const std::string> words1, int32_t count1,
                     Vector_View<const std::string> words2, int32_t count2) {
  if (count1 != count2) return false;
  // Arrays of texts of different declared lengths are never equal sets.
  if (!words1.empty() && !words2.empty() && words1(1).size() != words2(1).size()) return false;
  // This comes before the size check and the element accesses, so a count of zero or less needs no
  // elements in either array.
  if (count1 <= 0) return true;
  // The loops index the arrays from 1 up to the counts, so larger counts must be turned away
  // first.
  if (count1 > words1.size() || count2 > words2.size()) return false;
  for (int32_t i = 1; i <= count1; ++i) {
    bool found = false;
    for (int32_t j = 1; j <= count2 && !found; ++j) found = rt::same(words1(i), words2(j));
    if (!found) return false;
  }
  return true;
}

int32_t Count_Occurrences(std::string_view text, std::string_view pattern) {
  const std::string p = rt::trim(pattern);
  // An empty pattern would match at every position and advance the search by nothing, so the loop
  // below would not end.
  if (p.empty()) return 0;
  const std::string t = rt::trim(text);
  int32_t count = 0;
  for (std::size_t at = t.find(p); at != std::string::npos; at = t.find(p, at + p.size())) ++count;
  return count;
}

std::string Text_Before_Last(std::string_view text, std::string_view pattern) {
  const std::string t = rt::trim(text);
  const std::string p = rt::trim(pattern);
  // The third argument asks for the last match; positions count from 1, and 0 means no match.
  const int c = p.empty() ? 0 : rt::index(t, p, true);
  if (c == 0) return t;
  return rt::fit(t.substr(0, c - 1), static_cast<int>(t.size()));
}

void Text_After_Last(std::string_view text, std::string_view separator, std::string& result) {
  const std::string s = rt::trim(separator);
  // Since c counts from 1 while substr counts from 0, substr(c) starts one character after the
  // separator's first. A one-character separator is dropped whole, a longer one leaves its tail.
  const int c = s.empty() ? 0 : rt::index(text, s, true);
  if (s.empty())
    assign_field(result, "");
  else
    assign_field(result, c == 0 ? text : text.substr(c));
}

void Directory_Part(std::string_view path, std::string& result) {
  const int c = rt::index(path, "/", true);
  assign_field(result, c == 0 ? path : path.substr(0, c - 1));  // c = 1 gives a blank result
}

void File_Extension(std::string_view name, std::string& result, std::optional<bool> keep_dot) {
  const int c = rt::index(name, ".", true);
  const bool dot = !keep_dot.has_value() || *keep_dot;
  // In "a.b.cif" the last dot gives c = 4: substr(3) is ".cif" and substr(4) is "cif".
  assign_field(result, c == 0 ? std::string_view() : name.substr(dot ? c - 1 : c));
}

std::string Path_From_File_Text(std::string_view name) {
  std::string s(name);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// Takes the first blank-delimited word off the line, which keeps its length. Each of the three
// pointers may be null when that output is not wanted.
void Cut_First_Word(std::string& line, int32_t* rest_length, std::string* word,
                    int32_t* word_length) {
  // The outputs are cleared first, so the early return for a blank line leaves no old values in
  // them.
  if (rest_length) *rest_length = 0;
  if (word_length) *word_length = 0;
  if (word) std::fill(word->begin(), word->end(), ' ');
  line = rt::adjustl(line);
  if (rt::len_trim(line) == 0) return;
  const int len = static_cast<int>(line.size());
  const int b = rt::index(line, " ");
  std::string found;
  // No blank was found, so the word fills the whole line and nothing remains.
  if (len == 1 || b == 0) {
    found = line;
    line.assign(len, ' ');
  } else {
    // For "ab cd" the blank is at b = 3: the word is the first two characters, and the rest " cd"
    // is shifted left and padded back to 5.
    found = line.substr(0, b - 1);
    line = rt::adjustl(line.substr(b - 1));
    line.resize(len, ' ');
  }
  // The length is taken before the word is cut to its field, so a caller can tell from it that
  // characters were lost.
  if (word_length) *word_length = static_cast<int32_t>(found.size());
  if (word) assign_field(*word, found);
  line = rt::adjustl(line);
  if (rest_length) *rest_length = rt::len_trim(line);
}

// Takes words off a working copy until nothing is left or an error is set. On return, count is the
// number of elements stored, also after an error.
void Split_Words(std::string_view line, Vector_View<std::string> words, int32_t& count) {
  Str_Error_State.clear();
  count = 0;
  const int32_t room = words.size();
  std::string copy(line);
  while (true) {
    copy = rt::adjustl(copy);
    std::string word;
    int32_t length = 0;
    // A quote counts as an opening one just at the start of a word; inside a word such as a"b it
    // is an ordinary character.
    if (!copy.empty() && copy[0] == '"') {
      // The search skips the opening quote, so q is counted from the character after it. For "b c"
      // in quotes q is 4: the word is the 3 characters from index 1, and the rest starts at index
      // 5.
      const int q = rt::index(std::string_view(copy).substr(1), "\"");
      if (q == 0) {
        Str_Error_State.set("Non balanced quotes!");
        return;
      }
      word = copy.substr(1, q - 1);
      // Trailing blanks inside the quotes are not counted, so a quoted text of blanks alone has
      // length 0 and ends the split.
      length = rt::len_trim(word);
      copy = rt::fit(std::string_view(copy).substr(q + 1), static_cast<int>(copy.size()));
    } else {
      // The word is cut as long as the line, so no part of it is lost before storing.
      word.assign(copy.size(), ' ');
      Cut_First_Word(copy, nullptr, &word, &length);
    }
    if (length == 0) return;
    // Room is tested once a further word has been found, so a line with exactly as many words as
    // elements is no error.
    if (count >= room) {
      Str_Error_State.set("Dimension of DIRE exceeded");
      return;
    }
    ++count;
    assign_field(words(count), std::string_view(word).substr(0, length));
  }
}

}  // namespace zorl
