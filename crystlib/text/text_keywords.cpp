// Keyword readers of ZORL_TEXT_UTILITIES over a file held in memory as a
// 1-based array of blank-padded lines: what follows a keyword as text,
// numbers, or numbers with standard deviations; and Replace_Substring.
#include <algorithm>
#include <optional>
#include <vector>

#include "crystlib/text/text_internal.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/text.h"

namespace zorl {

using text_detail::assign_field;

namespace {

struct Key_Hit {
  int32_t line = 0;  // the found line
  std::string rest;  // what follows the keyword's word, left-adjusted
};

// The search common to the four readers: lines first .. min(last, size),
// comment lines ("!" or the comment character first) skipped, the key found
// anywhere in the lower-case line.
std::optional<Key_Hit> find_key(Vector_View<const std::string> lines, int32_t first, int32_t last,
                                std::string_view keyword, std::optional<char> comment) {
  const char comment_char = comment.value_or(' ');
  const int32_t stop = std::min(last, lines.size());
  const std::string key = rt::lower(rt::adjustl(keyword));
  for (int32_t i = std::max(first, 1); i <= stop; ++i) {
    const std::string line = rt::adjustl(lines(i));
    if (rt::len_trim(line) == 0 || line[0] == '!' || line[0] == comment_char) continue;
    const int k = rt::index(rt::lower(line), key);
    if (k == 0) continue;
    Key_Hit hit;
    hit.line = i;
    hit.rest = line.substr(k - 1);
    Cut_First_Word(hit.rest);
    return hit;
  }
  return std::nullopt;
}

template <class T>
void fill_zero(Vector_View<T> v) {
  for (int32_t i = 1; i <= v.size(); ++i) v(i) = T{};
}

}  // namespace

void Read_Key_Text(Vector_View<const std::string> lines, int32_t& first, int32_t last,
                   std::string_view keyword, std::string& text, std::optional<char> comment) {
  assign_field(text, "");
  const auto hit = find_key(lines, first, last, keyword, comment);
  if (!hit) return;
  assign_field(text, hit->rest);
  first = hit->line;
}

void Read_Key_Values(Vector_View<const std::string> lines, int32_t& first, int32_t last,
                     std::string_view keyword, std::string& text,
                     std::optional<Vector_View<float>> vet, std::optional<Vector_View<int32_t>> ivet,
                     int32_t* nv, std::optional<char> comment) {
  const bool numbers = vet && ivet && nv;
  assign_field(text, "");
  if (numbers) {
    fill_zero(*vet);
    fill_zero(*ivet);
    *nv = 0;
  }
  const auto hit = find_key(lines, first, last, keyword, comment);
  if (!hit) return;
  assign_field(text, hit->rest);
  first = hit->line;
  if (numbers && rt::len_trim(hit->rest) > 0) {
    GETNUM(hit->rest, *vet, *ivet, *nv);
    if (*nv <= 0) {
      fill_zero(*vet);
      fill_zero(*ivet);
    }
  }
}

void Read_Key_Text_Values(Vector_View<const std::string> lines, int32_t& first, int32_t last,
                          std::string_view keyword, Vector_View<float> vet,
                          Vector_View<int32_t> ivet, int32_t& nv, std::optional<char> comment,
                          std::string* text) {
  fill_zero(vet);
  fill_zero(ivet);
  nv = 0;
  const auto hit = find_key(lines, first, last, keyword, comment);
  if (!hit) return;
  GETNUM(hit->rest, vet, ivet, nv);
  if (text) assign_field(*text, hit->rest);
  if (!Str_Error_State.error) first = hit->line;
}

void Read_Key_Values_Sigma(Vector_View<const std::string> lines, int32_t& first, int32_t last,
                           std::string_view keyword, Vector_View<float> vet, Vector_View<float> vs,
                           int32_t& nv, std::optional<char> comment) {
  fill_zero(vet);
  fill_zero(vs);
  nv = 0;
  const auto hit = find_key(lines, first, last, keyword, comment);
  if (!hit) return;
  Get_Numbers_Sigma(hit->rest, vet, vs, nv);
  if (!Str_Error_State.error) first = hit->line;
}

void Replace_Substring(std::string& text, std::string_view separator, std::string_view replacement,
                       std::string& message) {
  constexpr std::size_t slot = 1024;
  assign_field(message, "");
  if (separator.empty()) return;  // nothing to look for
  const int length = static_cast<int>(text.size());
  if (replacement.find(separator) == std::string_view::npos) {
    // Each replacement is followed by the rest of the text without its
    // trailing blanks; the text keeps its length. A text that keeps
    // changing without end (new occurrences formed at the joins) is stopped
    // after as many rounds as it has characters.
    for (int round = 0; round <= length + 1; ++round) {
      const std::size_t at = text.find(separator);
      if (at == std::string::npos) break;
      const std::string next = text.substr(0, at) + std::string(replacement) +
                               rt::trim(std::string_view(text).substr(at + separator.size()));
      text = length > 0 ? rt::fit(next, length) : next;
    }
    return;
  }
  std::vector<std::size_t> starts;
  for (std::size_t at = text.find(separator); at != std::string::npos;
       at = text.find(separator, at + separator.size()))
    starts.push_back(at);
  if (starts.empty()) return;
  bool cut = false;
  for (std::size_t i = 1; i < starts.size(); ++i)
    if (starts[i] - starts[i - 1] > slot) cut = true;
  std::string out;
  std::size_t begin = 0;
  const std::string joint = rt::trim(replacement);
  for (std::size_t i = 0; i <= starts.size(); ++i) {
    const std::size_t end = i < starts.size() ? starts[i] : text.size();
    std::string piece = text.substr(begin, end - begin);
    if (piece.size() > slot) {
      piece.resize(slot);
      cut = true;
    }
    out += rt::trim(piece);
    if (i < starts.size()) {
      out += joint;
      begin = starts[i] + separator.size();
    }
  }
  if (cut) assign_field(message, " => Warning! ... string too long to be fetch into the splitted_string");
  text = length > 0 ? rt::fit(out, length) : out;
}

}  // namespace zorl
