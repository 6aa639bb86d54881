// Fixed-width text helpers (see text.h).
#include "runtime/text.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace rt {

std::string fit(std::string_view s, int n) {
  // A negative n must stop here, since the casts below would turn it into a huge size.
  if (n <= 0) return {};
  std::string r(s.substr(0, static_cast<size_t>(n)));
  // The substr above already cut a longer text, so this only ever adds blanks: fit("abc", 5) gives
  // "abc  ".
  r.resize(static_cast<size_t>(n), ' ');
  return r;
}

int len_trim(std::string_view s) {
  size_t n = s.size();
  // Eight blanks at a time: the texts of fixed-length fields (a name of 80,
  // a format of 1,024 characters) mostly end in long runs of them.
  constexpr uint64_t Eight_Blanks = 0x2020202020202020ULL;
  // Compares whole words from the end; memcpy avoids an unaligned read, and byte order is
  // irrelevant because all eight bytes are equal. "AB" plus 14 blanks drops from 16 to 8, breaks
  // on the word holding "AB", and the byte loop below finishes at 2.
  for (uint64_t word = 0; n >= 8; n -= 8) {
    std::memcpy(&word, s.data() + n - 8, sizeof word);
    if (word != Eight_Blanks) break;
  }
  while (n > 0 && s[n - 1] == ' ') --n;
  return static_cast<int>(n);
}

std::string trim(std::string_view s) { return std::string(s.substr(0, static_cast<size_t>(len_trim(s)))); }

std::string adjustl(std::string_view s) {
  size_t k = 0;
  while (k < s.size() && s[k] == ' ') ++k;
  std::string r(s.substr(k));
  r.append(k, ' ');
  return r;
}

std::string adjustr(std::string_view s) {
  size_t n = static_cast<size_t>(len_trim(s));
  std::string r(s.size() - n, ' ');
  r.append(s.substr(0, n));
  return r;
}

int compare(std::string_view a, std::string_view b) {
  size_t n = a.size() > b.size() ? a.size() : b.size();
  for (size_t k = 0; k < n; ++k) {
    // Without the unsigned cast, bytes above 127 would sort before a blank where char is signed.
    // The padding takes part in the order: "AB" is greater than "AB\t", as blank (32) exceeds tab
    // (9).
    unsigned char ca = k < a.size() ? static_cast<unsigned char>(a[k]) : ' ';
    unsigned char cb = k < b.size() ? static_cast<unsigned char>(b[k]) : ' ';
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

bool same(std::string_view a, std::string_view b) { return compare(a, b) == 0; }

int index(std::string_view s, std::string_view sub, bool back) {
  size_t p = back ? s.rfind(sub) : s.find(sub);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

int scan(std::string_view s, std::string_view set, bool back) {
  size_t p = back ? s.find_last_of(set) : s.find_first_of(set);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

int verify(std::string_view s, std::string_view set, bool back) {
  size_t p = back ? s.find_last_not_of(set) : s.find_first_not_of(set);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

std::string sub(std::string_view s, int i, int j) {
  // Tested before the start, so an empty range such as sub(s, 0, -1) returns an empty text instead
  // of throwing.
  if (j < i) return {};
  if (i < 1) throw std::out_of_range("rt::sub: substring start " + std::to_string(i) + " is below 1");
  std::string r;
  r.reserve(static_cast<size_t>(j - i + 1));
  size_t from = static_cast<size_t>(i - 1);
  // substr throws when its start lies past the end, hence the guard. sub("abc", 3, 5) appends "c"
  // and the resize adds two blanks.
  if (from < s.size()) r.append(s.substr(from, static_cast<size_t>(j - i + 1)));
  r.resize(static_cast<size_t>(j - i + 1), ' ');
  return r;
}

char char_at(std::string_view s, int i) {
  if (i < 1) throw std::out_of_range("rt::char_at: position " + std::to_string(i) + " is below 1");
  return static_cast<size_t>(i) <= s.size() ? s[static_cast<size_t>(i - 1)] : ' ';
}

void set_sub(std::string& s, int i, int j, std::string_view t) {
  if (j < i) return;
  if (i < 1) throw std::out_of_range("rt::set_sub: substring start " + std::to_string(i) + " is below 1");
  // Grows but never shortens s, and makes the replace below start inside it: writing "xyz" to 4:5
  // of "ab" gives "ab xy".
  if (s.size() < static_cast<size_t>(j)) s.resize(static_cast<size_t>(j), ' ');
  std::string slot = fit(t, j - i + 1);
  s.replace(static_cast<size_t>(i - 1), slot.size(), slot);
}

std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

std::string repeat(std::string_view s, int n) {
  std::string r;
  // Also keeps a negative count out of the size computed for reserve.
  if (n <= 0) return r;
  r.reserve(s.size() * static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) r.append(s);
  return r;
}

}  // namespace rt
