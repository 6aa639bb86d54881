// Text, number, file-name and formatting helpers of the utility unit.
#include "suite/common/unit_pom.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "suite/common/file_io.h"
#include "suite/common/pascal_format.h"

namespace morvelan {

// ------------------------------------------------------------------ numbers

void DecimalPoint(std::string& s) {
  // The locale's separator is always '.' or ',' here; both read as '.'.
  for (char& c : s)
    if (c == ',') c = '.';
}

namespace {

// Pascal's Val of a real: [sign] digits [. digits] [e [sign] digits], at
// least one mantissa digit, nothing else. Returns 0 or the 1-based position
// of the first character that does not fit.
int ScanReal(const std::string& s) {
  // One index walks through the text, so the position returned is always i + 1. "12a" gives 3, and
  // a text that breaks off, such as "1.5e", gives 5, one behind its end. A comma does not fit
  // here; ValDecimal turns it into a point first.
  size_t i = 0, n = s.size();
  if (n == 0) return 1;
  if (s[i] == '+' || s[i] == '-') ++i;
  size_t digits = 0;
  while (i < n && s[i] >= '0' && s[i] <= '9') { ++i; ++digits; }
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && s[i] >= '0' && s[i] <= '9') { ++i; ++digits; }
  }
  // Digits on both sides of the point count together: "5." and ".5" pass, while "." alone fails at
  // position 2.
  if (digits == 0) return static_cast<int>(i) + 1;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t ed = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') { ++i; ++ed; }
    if (ed == 0) return static_cast<int>(i) + 1;
  }
  return i == n ? 0 : static_cast<int>(i) + 1;
}

// True when a number text that passed ScanReal lies below 1 in magnitude
// (so a value out of range there is an underflow, read as 0, and one not
// below 1 an overflow).
bool BelowOne(const std::string& s) {
  // point counts the digits before the decimal point and first is the index of the first nonzero
  // digit, both counted without the point itself.
  long point = 0, first = -1, count = 0, exponent = 0;
  size_t i = 0;
  bool seenPoint = false;
  for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
    if (s[i] == '.') {
      seenPoint = true;
    } else if (s[i] >= '0' && s[i] <= '9') {
      if (first < 0 && s[i] != '0') first = count;
      ++count;
      if (!seenPoint) ++point;
    }
  }
  if (first < 0) return true;  // all zeros
  if (i < s.size()) {
    ++i;
    bool negative = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    // Without the cap an exponent of many digits would overflow the sum; 100000000 is still far
    // beyond anything a double can hold.
    for (; i < s.size(); ++i) exponent = std::min(exponent * 10 + (s[i] - '0'), 100000000L);  // held far from overflow
    if (negative) exponent = -exponent;
  }
  // The power of ten just above the value decides. "0.05" has point 1 and first 2, so 1 - 2 = -1
  // and it is below 1; "1" gives 1 - 0 = 1 and is not; "12e-400" gives 2 - 0 - 400.
  return point - first + exponent <= 0;
}

}  // namespace

// On failure v is 0. Blanks and commas are refused here, so callers with such texts go through
// StrToRealPlain.
bool PlainTextToReal(const std::string& s, double& v) {
  v = 0;
  // This check also keeps out "inf" and "nan", which from_chars would take, and makes sure that
  // s[0] below exists.
  if (ScanReal(s) != 0) return false;
  // from_chars reads the same text in every locale; it takes no '+'.
  const char* b = s.data() + (s[0] == '+' ? 1 : 0);
  const char* e = s.data() + s.size();
  double x = 0;
  auto r = std::from_chars(b, e, x, std::chars_format::general);
  // from_chars reports the same error for too large and too small. "1e400" is refused, while
  // "1e-400" is read as 0 and keeps its sign.
  if (r.ec == std::errc::result_out_of_range) {
    if (!BelowOne(s)) return false;
    x = s[0] == '-' ? -0.0 : 0.0;
  } else if (r.ec != std::errc() || r.ptr != e) {
    return false;
  }
  if (!std::isfinite(x)) return false;
  v = x;
  return true;
}

// The caller's text is changed: its commas are points afterwards, also on failure. errorPos is 0
// on success, the position of the first misfit, or 1 when the form is right but the number is too
// large.
bool ValDecimal(std::string& s, double& v, int& errorPos) {
  DecimalPoint(s);
  v = 0;
  errorPos = ScanReal(s);
  if (errorPos != 0) return false;
  if (!PlainTextToReal(s, v)) {
    errorPos = 1;
    return false;
  }
  return true;
}

bool StrToIntOk(const std::string& text, int& v) {
  v = 0;
  // Blanks inside the number go as well, so "1 000" reads as 1000.
  std::string s = DelBlanks(text);
  if (s.empty()) return false;
  size_t i = 0;
  bool neg = false;
  if (s[0] == '+' || s[0] == '-') { neg = s[0] == '-'; ++i; }
  if (i >= s.size()) return false;
  long long x = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    x = x * 10 + (s[i] - '0');
    // Checked after each digit, so x cannot overflow however long the text is. 2147483648 itself
    // must pass here, because with a minus sign it is INT_MIN; the range check after the loop
    // refuses it without one.
    if (x > 2147483648LL) return false;
  }
  if (neg) x = -x;
  if (x > INT_MAX || x < INT_MIN) return false;
  v = static_cast<int>(x);
  return true;
}

bool StrToRealPlain(const std::string& text, double& v) {
  std::string s = DelBlanks(text);
  int pos = 0;
  return ValDecimal(s, v, pos);
}

// Reads a number or one operation on two numbers, such as "1/4" or "2*1.5". The operator is
// replaced by a bar, the text is cut there, and both halves are read as plain numbers. v is 0 on
// failure.
bool StrToRealOk(const std::string& text, double& v) {
  v = 0;
  std::string s = DelBlanks(text);
  if (s.empty()) return false;
  // After this no lower-case ASCII letter is left in the text, so the marks m and p set below
  // cannot be confused with letters of the input.
  s = UpperCase(s);
  // Exponent signs are no operators.
  for (size_t i = 0; i + 1 < s.size(); ++i)
    if (s[i] == 'E' && (s[i + 1] == '-' || s[i + 1] == '+')) s[i + 1] = s[i + 1] == '-' ? 'm' : 'p';
  int count = 0;
  char op = 0;
  for (char o : {'/', '*', '+', '-'}) {
    size_t p = s.find(o);  // only the first occurrence is examined
    // An operator has to follow a digit; otherwise it is a sign. In "3*-2" the star counts and the
    // minus does not, which gives 3 * -2 = -6.
    if (p != std::string::npos && p >= 1 && s[p - 1] >= '0' && s[p - 1] <= '9') {
      ++count;
      op = o;
      s[p] = '|';
    }
  }
  // The exponent signs must be back before the halves are read: "1-2E-3" is now "1|2E-3".
  for (size_t i = 0; i + 1 < s.size(); ++i)
    if (s[i] == 'E' && (s[i + 1] == 'm' || s[i + 1] == 'p')) s[i + 1] = s[i + 1] == 'm' ? '-' : '+';
  if (count == 0) return StrToRealPlain(s, v);
  // Two different operators are refused, so there is no question of precedence. In "1-2-3" just
  // the first minus is marked, and the second half "2-3" then fails as a plain number.
  if (count > 1) return false;
  std::string b;
  CutTail(s, b, '|');
  double x = 0, y = 0;
  if (!StrToRealPlain(s, x) || !StrToRealPlain(b, y)) return false;
  double r = 0;
  switch (op) {
    case '/':
      if (y == 0) return false;
      r = x / y;
      break;
    case '*': r = x * y; break;
    case '+': r = x + y; break;
    default: r = x - y; break;
  }
  // Two finite numbers can still give an infinite result, as 1e300*1e300 does.
  if (!std::isfinite(r)) return false;
  v = r;
  return true;
}

// The second number may be absent and is then 0; words after it are not looked at. "1,5 2/4" gives
// 1.5 and 0.5. Results go out after both words have been read, so a failure leaves both at 0.
bool StrToTwoReals(const std::string& text, double& a, double& b) {
  a = b = 0;
  std::string s = CompactSpaces(text);
  std::string w1, w2;
  CutHead(s, w1, ' ');
  CutHead(s, w2, ' ');
  double x = 0, y = 0;
  if (!StrToRealOk(w1, x)) return false;
  if (!w2.empty() && !StrToRealOk(w2, y)) return false;
  a = x;
  b = y;
  return true;
}

// Reads a value with its error in units of the last decimal: "1,234(5)" gives 1.234 and 0.005,
// "12(3)" gives 12 and 3. Without brackets, or with empty ones, the error is 0.
bool StrToValueEsd(const std::string& text, double& value, double& esd) {
  value = esd = 0;
  std::string s = DelBlanks(text);
  DecimalPoint(s);
  std::string u;
  CutTail(s, u, '(');
  DeleteChars(u, ")");
  double v = 0;
  bool okv = StrToRealOk(s, v);
  if (u.empty()) {
    value = v;
    return okv;
  }
  double e = 0;
  if (!StrToRealOk(u, e)) return false;
  size_t dot = s.find('.');
  int decimals = dot == std::string::npos ? 0 : static_cast<int>(s.size() - dot - 1);
  // The digits in brackets count in the last decimal place of the value, so three decimals scale 5
  // to 0.005.
  if (decimals > 0) e = std::pow(10.0, -decimals) * std::fabs(e);
  if (!okv) return false;
  value = v;
  esd = e;
  return true;
}

// The item is removed from s even when it is no number, so a caller that goes on after a failure
// stands at the next item.
bool CutReal(std::string& s, double& v, char sep) {
  std::string item;
  CutHead(s, item, sep);
  return StrToRealOk(item, v);
}

bool CutInt(std::string& s, int& v, char sep) {
  std::string item;
  CutHead(s, item, sep);
  return StrToIntOk(item, v);
}

// The inverse of StrToValueEsd: the error is written as whole units of the last decimal shown. An
// error that is zero, negative or not finite leaves just the value.
std::string ValueEsdText(double value, double esd, int maxDecimals) {
  if (!(esd > 0) || !std::isfinite(esd)) return GeneralText(value);
  // The decimals that show the first digit of the error: for 0.05 the logarithm is about -1.3, its
  // floor -2, so d = 2 and the error reads 5. Errors of 1 and above get no decimals.
  int d = std::max(0, static_cast<int>(-std::floor(std::log10(esd))));
  if (d > maxDecimals) d = maxDecimals;
  double u = std::round(esd * std::pow(10.0, d));
  // A leading 1 alone would be too coarse, so one more decimal is taken: 1.2344 with error 0.0123
  // goes from (1) to 1.234(12).
  if (u < 2 && d < maxDecimals) {
    ++d;
    u = std::round(esd * std::pow(10.0, d));
  }
  // When maxDecimals holds d back, the error can round to 0; it is shown as 1 rather than as no
  // error at all.
  if (u < 1) u = 1;
  // the esd digits as a whole number of any size (a cast to 64 bits fails above 9.2e18)
  return FixedText(value, 0, d) + "(" + FixedText(u, 0, 0) + ")";
}

// ------------------------------------------------------------- text editing

std::string DelBlanks(const std::string& s) {
  // Blanks and tabs go everywhere, also between characters; line ends stay.
  std::string r;
  r.reserve(s.size());
  for (char c : s)
    if (c != ' ' && c != '\t') r.push_back(c);
  return r;
}

void DelBlanksInPlace(std::string& s) { s = DelBlanks(s); }

std::string CompactSpaces(const std::string& s) {
  std::string r;
  r.reserve(s.size());
  for (char c : s) {
    // The cast matters: where char is signed, the bytes of UTF-8 letters are negative and would be
    // taken for control characters.
    char d = static_cast<unsigned char>(c) < 32 ? ' ' : c;
    if (d == ' ' && !r.empty() && r.back() == ' ') continue;
    r.push_back(d);
  }
  // Runs are already single blanks, so at most one is left at each end.
  if (!r.empty() && r.front() == ' ') r.erase(0, 1);
  if (!r.empty() && r.back() == ' ') r.pop_back();
  return r;
}

void DeleteChars(std::string& s, const std::string& chars) {
  s.erase(std::remove_if(s.begin(), s.end(), [&](char c) { return chars.find(c) != std::string::npos; }),
          s.end());
}

std::string DigitsOnly(const std::string& s) {
  std::string r;
  for (char c : s)
    if (c >= '0' && c <= '9') r.push_back(c);
  return r;
}

void DelBadFileChars(std::string& s) {
  DeleteChars(s, "*?/\\:<>|\"");
  DeleteChars(s, ";#$%@+'");
  // The low and the two high double quotation marks (0x84, 0x93, 0x94 of
  // code page 1250) in Unicode.
  for (const char* q : {"\xE2\x80\x9E", "\xE2\x80\x9C", "\xE2\x80\x9D"}) {
    // Each of these marks takes three bytes in UTF-8, and all three must go, or a broken character
    // would stay in the name.
    size_t p;
    while ((p = s.find(q)) != std::string::npos) s.erase(p, 3);
  }
}

// Meant for a single name, not a path, since slashes are deleted: "a/b c" becomes "ab_c".
std::string SafeFileName(const std::string& text) {
  std::string s = text;
  DelBadFileChars(s);
  for (char& c : s)
    if (c == ' ') c = '_';
  return s;
}

std::string TrimRightSpaces(const std::string& s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

// The result has exactly n bytes, so longer text is cut. PadRight and PadLeft leave longer text
// whole.
std::string PadTo(const std::string& s, int n) {
  if (n <= 0) return std::string();
  std::string r = s;
  r.resize(static_cast<size_t>(n), ' ');
  return r;
}

std::string PadRight(const std::string& s, int n) {
  std::string r = s;
  if (n > 0 && r.size() < static_cast<size_t>(n)) r.resize(static_cast<size_t>(n), ' ');
  return r;
}

std::string PadLeft(const std::string& s, int n) {
  if (n <= 0 || s.size() >= static_cast<size_t>(n)) return s;
  return std::string(static_cast<size_t>(n) - s.size(), ' ') + s;
}

void PadZeros(std::string& s, int length) {
  if (length > 0 && s.size() < static_cast<size_t>(length)) s.insert(0, static_cast<size_t>(length) - s.size(), '0');
}

// Unlike CompactSpaces this drops line ends without a blank in their place and keeps runs of
// blanks.
std::string StripControlChars(const std::string& s) {
  std::string r;
  r.reserve(s.size());
  for (char c : s) {
    if (c == '\t') r.push_back(' ');
    else if (static_cast<unsigned char>(c) >= 32) r.push_back(c);
  }
  return r;
}

// Cuts to at most n bytes without splitting a character. Bytes of the form 10xxxxxx continue a
// character, so the cut moves back to its first byte: a two-byte letter behind "a", cut at 2,
// leaves "a".
std::string CutUtf8(const std::string& s, size_t n) {
  if (s.size() <= n) return s;
  size_t k = n;
  while (k > 0 && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;
  return s.substr(0, k);
}

int CountSpaces(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), ' ')); }

// A minus sign also separates numbers: "10-20" becomes "10 -20". Commas become decimal points, so
// they do not separate.
std::string PrepareNumberList(const std::string& text) {
  std::string s;
  for (char c : text) {
    if (c == '-') s += " -";
    else s.push_back(c);
  }
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    // The blank just put before each minus has also split exponents: "1e-5" is now "1e -5" and is
    // joined again here. The index skips the blank and the minus, which has already been added.
    if ((s[i] == 'e' || s[i] == 'E') && i + 2 < s.size() && s[i + 1] == ' ' && s[i + 2] == '-') {
      r.push_back(s[i]);
      r.push_back('-');
      i += 2;
    } else {
      r.push_back(s[i]);
    }
  }
  DecimalPoint(r);
  return CompactSpaces(r);
}

std::string CleanNumberText(const std::string& text) {
  std::string s = text;
  DecimalPoint(s);
  return CompactSpaces(s);
}

// Positions count from 1 and 0 means not found, which is also the answer for an empty search text
// or a start outside s.
int PosFrom(const std::string& sub, const std::string& s, int start) {
  if (start < 1 || s.size() < sub.size() || sub.empty()) return 0;
  if (static_cast<size_t>(start) > s.size()) return 0;
  size_t p = s.find(sub, static_cast<size_t>(start - 1));
  return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

int Pos(const std::string& sub, const std::string& s) { return PosFrom(sub, s, 1); }

// An index below 1 is moved to 1 without shortening count: Copy("abc", 0, 2) is "ab". A count past
// the end takes what is there.
std::string Copy(const std::string& s, int index, int count) {
  if (index < 1) index = 1;
  if (count <= 0 || static_cast<size_t>(index) > s.size()) return std::string();
  return s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

// ASCII letters alone are changed, so UTF-8 letters pass through untouched in any locale.
std::string UpperCase(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

std::string LowerCase(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

bool StartsWith(const std::string& s, const std::string& head) {
  return s.size() >= head.size() && s.compare(0, head.size(), head) == 0;
}

bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// ------------------------------------------------------------ cutting items

void CutHead(std::string& s, std::string& item, char sep) {
  // Without a separator the whole text is the last item and s becomes empty, which can end a loop
  // over the items.
  size_t p = s.find(sep);
  if (p == std::string::npos) {
    item = s;
    s.clear();
  } else {
    item = s.substr(0, p);
    s.erase(0, p + 1);
  }
}

std::vector<std::string> SplitItems(const std::string& s, char sep) {
  std::vector<std::string> items;
  // Empty items between separators are kept, but a separator at the end adds none: "a,,b" gives
  // three items, "a," one and an empty text none.
  for (size_t start = 0; start < s.size();) {
    size_t end = s.find(sep, start);
    if (end == std::string::npos) end = s.size();
    items.push_back(s.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

void CutFixed(std::string& s, std::string& head, int n) {
  size_t k = n > 0 ? std::min(s.size(), static_cast<size_t>(n)) : 0;
  head = s.substr(0, k);
  s.erase(0, k);
}

void CutTail(std::string& s, std::string& item, char sep) {
  // The cut is at the first separator, so the tail may contain more of them. Without one s stays
  // whole and item is empty, the opposite of CutHead.
  size_t p = s.find(sep);
  if (p == std::string::npos) {
    item.clear();
  } else {
    item = s.substr(p + 1);
    s.resize(p);
  }
}

namespace {

// Reads the quoted item at the start of s (which begins with the quote);
// `rest` receives what follows the closing quote and one separator behind it.
void SplitQuoted(const std::string& s, char sep, char quote, std::string& item, std::string& rest) {
  item.clear();
  size_t i = 1;
  bool closed = false;
  while (i < s.size()) {
    if (s[i] == quote) {
      // Two quotes in a row stand for one in the text and do not end it: 'a''b',c gives a'b, with
      // c as the rest.
      if (i + 1 < s.size() && s[i + 1] == quote) {
        item.push_back(quote);
        i += 2;
        continue;
      }
      closed = true;
      ++i;
      break;
    }
    item.push_back(s[i++]);
  }
  // Without a closing quote everything up to the end belongs to the item and nothing is left over.
  rest = closed ? s.substr(i) : std::string();
  if (!rest.empty() && rest[0] == sep) rest.erase(0, 1);
}

}  // namespace

void CutHeadQuoted(std::string& s, std::string& item, char sep, char quote) {
  // Quotes count just at the very start; a separator inside them then belongs to the item.
  if (s.empty() || s[0] != quote) return CutHead(s, item, sep);
  std::string rest;
  SplitQuoted(s, sep, quote, item, rest);
  s = rest;
}

void CutTailQuoted(std::string& s, std::string& item, char sep, char quote) {
  if (s.empty() || s[0] != quote) return CutTail(s, item, sep);
  std::string head;
  SplitQuoted(s, sep, quote, head, item);
  // What stays in s is the head without its quotes, so a second call would no longer see it as
  // quoted.
  s = head;
}

namespace {
std::string Unquote(const std::string& s, char quote) {
  if (s.find(quote) == std::string::npos) return s;
  // A quote somewhere behind the start gives an empty text, while text without any quote comes
  // back unchanged.
  if (s[0] != quote) return std::string();
  std::string item, rest;
  SplitQuoted(s, '\0', quote, item, rest);
  return item;
}
}  // namespace

std::string UnquoteText(const std::string& s) { return Unquote(s, '\''); }
std::string UnquoteDouble(const std::string& s) { return Unquote(s, '"'); }

// Takes either kind of quote, whichever comes first. Text that does not start with one stays as it
// is, inner apostrophes included, and an empty pair of quotes is returned with its quotes.
std::string UnquoteValue(const std::string& s) {
  if (s.empty() || (s[0] != '\'' && s[0] != '"')) return s;
  std::string item, rest;
  SplitQuoted(s, '\0', s[0], item, rest);
  return item.empty() ? s : item;
}

// --------------------------------------------------------------- file names

std::string JoinPath(const std::string& dirText, const std::string& nameText) {
  std::string dir = NativePath(dirText), name = NativePath(nameText);
  // Noted before the slashes at the end are removed, since "/" would otherwise become empty and
  // the name would turn into a relative one.
  bool root = !dir.empty() && dir.find_first_not_of('/') == std::string::npos;
  while (!dir.empty() && dir.back() == '/') dir.pop_back();
  if (!name.empty() && name[0] == '/') return name;  // an absolute name stands as given
  if (root) return "/" + name;
  if (dir.empty()) return name;
  return dir + "/" + name;
}

void SplitFilePath(const std::string& pathText, std::string& dir, std::string& name, std::string& ext) {
  std::string path = NativePath(pathText);
  if (!path.empty() && path.back() == '/') path.pop_back();
  size_t slash = path.rfind('/');
  // dir keeps its last slash and ext its dot, so dir + name + ext gives the path again. The last
  // dot counts: "a.tar.gz" has the extension ".gz".
  dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = file.rfind('.');
  if (dot == std::string::npos) {
    name = file;
    ext.clear();
  } else {
    name = file.substr(0, dot);
    ext = file.substr(dot);
  }
}

std::string FileNameOnly(const std::string& path) {
  std::string d, n, e;
  SplitFilePath(path, d, n, e);
  return n;
}

std::string ExtractFileExt(const std::string& path) {
  std::string p = NativePath(path);
  size_t slash = p.rfind('/');
  size_t dot = p.rfind('.');
  // A dot before the last slash belongs to a folder: "run.1/data" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  return p.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  std::string p = NativePath(path);
  size_t slash = p.rfind('/');
  size_t dot = p.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) p.resize(dot);
  return p + ext;
}

std::string ExpandFileName(const std::string& pathText) {
  std::string path = NativePath(pathText);
  if (path.empty()) return path;
  if (path[0] != '/') {
    std::vector<char> buf(4096);
    if (getcwd(buf.data(), buf.size())) path = std::string(buf.data()) + "/" + path;
  }
  std::vector<std::string> parts;
  size_t i = 0;
  // Works on the text alone: the file system is not asked and links are not followed. "/a/b/../c"
  // becomes "/a/c", and ".." at the root is dropped. Empty parts from double slashes vanish.
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string r;
  for (const auto& p : parts) r += "/" + p;
  return r.empty() ? "/" : r;
}

// --------------------------------------------------------------- formatting

std::string VersionText(const std::string& program, const std::string& date, const std::string& suffix) {
  // Expects the date as dd.mm.yyyy and turns it round: "15.03.2021" gives V210315.
  return FormatText("%s V%s%s%s%s", program, Copy(date, 9, 2), Copy(date, 4, 2), Copy(date, 1, 2), suffix);
}

namespace {

struct DateParts {
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, ms = 0, dow = 0;
};

DateParts DecodeDateTime(double t) {
  DateParts p;
  // Values that are not finite or lie outside the range keep the initial date, which is day 0,
  // before any cast could overflow.
  if (!std::isfinite(t) || std::fabs(t) > 3.0e6) return p;
  double whole = std::trunc(t);
  // The time of day is taken from the size of the fraction, also for negative t: -1.25 is day -1
  // at 06:00.
  int64_t ms = static_cast<int64_t>(std::llround(std::fabs(t - whole) * 86400000.0));
  int64_t days = static_cast<int64_t>(whole);
  // Rounding can fill up the whole day, as for 0.9999999999; that is midnight of the next day, not
  // 24:00.
  if (ms >= 86400000) {
    ms -= 86400000;
    days += t < 0 ? -1 : 1;
  }
  p.hour = static_cast<int>(ms / 3600000);
  p.minute = static_cast<int>(ms / 60000 % 60);
  p.second = static_cast<int>(ms / 1000 % 60);
  p.ms = static_cast<int>(ms % 1000);
  // days since 1899-12-30 -> civil date (days from 1970-01-01 is days - 25569)
  int64_t z = days - 25569 + 719468;
  // The calendar repeats after 400 years or 146097 days. The correction for negative z makes the
  // division round down, as the steps below need a day number within the block that is not
  // negative.
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  // Years run from 1 March here, so the leap day is the last of its year. For t = 25569 the block
  // is 4, the day in it 135080 and the year in it 369, which leaves day 306: 1 January 1970.
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  p.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  p.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February still belong to the year that began in March, hence the extra one.
  p.year = static_cast<int>(y + (p.month <= 2));
  // Day 25569 gives 11 % 7 = 4, a Thursday. The 11 is 4 + 7, which keeps the sum positive for
  // earlier days.
  p.dow = static_cast<int>(((days - 25569) % 7 + 11) % 7);  // 0 = Sunday
  return p;
}

std::string TwoDigits(int v) { return FormatText("%.2d", v); }

}  // namespace

std::string FormatDateTime(const std::string& fmt, double t) {
  static const char* kMonths[] = {"January", "February", "March", "April", "May", "June", "July",
                                  "August", "September", "October", "November", "December"};
  static const char* kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  DateParts p = DecodeDateTime(t);
  std::string out;
  bool lastWasHour = false;
  size_t i = 0, n = fmt.size();
  // Counts how often the letter is repeated from position i, in either case; this length chooses
  // the form, as with d, dd, ddd and dddd.
  auto run = [&](char c) {
    size_t k = i;
    while (k < n && (fmt[k] | 0x20) == c) ++k;
    return k - i;
  };
  while (i < n) {
    char c = fmt[i];
    char l = static_cast<char>(c | 0x20);
    if (c == '\'' || c == '"') {
      size_t j = fmt.find(c, i + 1);
      if (j == std::string::npos) j = n;
      out += fmt.substr(i + 1, j - i - 1);
      i = j + 1;
      continue;
    }
    size_t r = (l >= 'a' && l <= 'z') ? run(l) : 0;
    switch (r ? l : 0) {
      case 'y': out += r <= 2 ? TwoDigits(p.year % 100) : FormatText("%.4d", p.year); break;
      case 'm':
        // After an hour m means minutes, otherwise the month: "h:mm" against "d.m.yyyy". Three or
        // more letters are a month name in any case.
        if (lastWasHour && r <= 2) out += r == 2 ? TwoDigits(p.minute) : std::to_string(p.minute);
        else if (r == 1) out += std::to_string(p.month);
        else if (r == 2) out += TwoDigits(p.month);
        else if (r == 3) out += std::string(kMonths[p.month - 1]).substr(0, 3);
        else out += kMonths[p.month - 1];
        break;
      case 'd':
        if (r == 1) out += std::to_string(p.day);
        else if (r == 2) out += TwoDigits(p.day);
        else if (r == 3) out += std::string(kDays[p.dow]).substr(0, 3);
        else out += kDays[p.dow];
        break;
      case 'h': out += r >= 2 ? TwoDigits(p.hour) : std::to_string(p.hour); break;
      case 'n': out += r >= 2 ? TwoDigits(p.minute) : std::to_string(p.minute); break;
      case 's': out += r >= 2 ? TwoDigits(p.second) : std::to_string(p.second); break;
      case 'z': out += r >= 3 ? FormatText("%.3d", p.ms) : std::to_string(p.ms); break;
      default:
        out.push_back(c);
        // Letters without a meaning are copied one by one, so that each keeps its own case.
        r = 1;
        break;
    }
    // Punctuation leaves the mark alone, so the colon in "h:mm" does not break the link between
    // hour and minutes; the next letter field clears it.
    if (l == 'h') lastWasHour = true;
    else if (l >= 'a' && l <= 'z') lastWasHour = false;
    i += r;
  }
  return out;
}

std::string DurationFormat(const std::string& fmt, double days) {
  double a = std::fabs(days);
  std::string s = FormatDateTime(fmt, a);
  if (a >= 1 && std::isfinite(a)) {
    int64_t ms = static_cast<int64_t>(std::llround(a * 86400000.0));
    // The clock text drops whole days, so everything before the first colon is replaced by the
    // total hours: 1.5 days gives 12:00:00 and then 36:00:00. The format must therefore begin with
    // the hours.
    size_t colon = s.find(':');
    if (colon != std::string::npos)
      s = FormatText("%d:%s", static_cast<int64_t>(ms / 3600000), s.substr(colon + 1));
  }
  return days < 0 ? "-" + s : s;
}

std::string DurationText(double days) { return DurationFormat("h:nn:ss", days); }
std::string DurationTextHM(double days) { return DurationFormat("h:nn", days); }
std::string DateTimeText(double dateTime) { return FormatDateTime("d.m.yyyy h:nn:ss", dateTime); }

std::string DurationSecondsText(double days) {
  double a = std::fabs(days);
  // Values that are not finite or reach 1e7 days are shown as 0.000s, as the cast would not be
  // defined for them. Half a day gives 43200.000s.
  int64_t ms = std::isfinite(a) && a < 1e7 ? static_cast<int64_t>(std::llround(a * 86400000.0)) : 0;
  std::string s = FormatText("%d.%ss", ms / 1000, FormatText("%.3d", ms % 1000));
  return days < 0 ? "-" + s : s;
}

std::string ShiftStateText(unsigned state) {
  std::string s;
  const char letters[] = "SACLRMD";
  for (int i = 0; i < 7; ++i)
    if (state & (1u << i)) s.push_back(letters[i]);
  return s;
}

// ------------------------------------------------------- numeric helpers

int64_t PascalRound(double x) {
  if (!std::isfinite(x) || std::fabs(x) >= 9.2e18) return 0;
  // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The
  // bound above lies just below the 64-bit limit, so the cast is defined.
  return static_cast<int64_t>(std::nearbyint(x));
}

int RoundInt(double x) {
  int64_t r = PascalRound(x);
  if (r > INT_MAX) return INT_MAX;
  if (r < INT_MIN) return INT_MIN;
  return static_cast<int>(r);
}

// Note the order z, y, x of the inputs. theta is measured from the z axis, 0 to 180 degrees, and
// phi from x towards y. At the origin there is no direction: both angles are 0 and the result is
// false.
bool CartesianToSpherical(double& r, double& theta, double& phi, double z, double y, double x) {
  constexpr double deg = 180 / 3.14159265358979323846;
  r = std::sqrt(x * x + y * y + z * z);
  if (r == 0) {
    theta = phi = 0;
    return false;
  }
  if (x == 0) phi = y < 0 ? -90 : 90;
  else phi = std::atan2(y, x) * deg;
  // Rounding could carry z / r slightly past 1, where acos gives no number.
  theta = std::acos(std::max(-1.0, std::min(1.0, z / r))) * deg;
  return true;
}

void WrapAngle(double& angle, double hi, double lo) {
  double p = hi - lo;
  if (!(p > 0)) return;
  // Takes off whole turns, so the result lies from lo up to but not including hi: for 0 to 360,
  // 370 becomes 10, -30 becomes 330 and 360 becomes 0.
  angle -= p * std::floor((angle - lo) / p);
}

double RoundDec(double x, int n) {
  double f = std::pow(10.0, n);
  double y = x * f;
  // Numbers too large for a 64-bit integer come back unchanged instead of as the 0 that
  // PascalRound would give. A negative n rounds before the point: 1234 with n = -2 gives 1200.
  if (!std::isfinite(y) || std::fabs(y) >= 9.2e18) return x;
  return static_cast<double>(PascalRound(y)) / f;
}

double Round8(double x) {
  double y = x / 1e-8;
  if (!std::isfinite(y) || std::fabs(y) >= 9.2e18) return x;
  return static_cast<double>(PascalRound(y)) * 1e-8;
}

void SplitMantissa(double x, int& exponent, double& mantissa, int& roundedMantissa) {
  if (x == 0 || !std::isfinite(x)) {
    exponent = 1;
    mantissa = 0;
    roundedMantissa = 0;
    return;
  }
  exponent = static_cast<int>(std::floor(std::log10(std::fabs(x))));
  // 1234 gives exponent 3 and mantissa 1.234; -0.05 gives -2 and -5. The rounded mantissa can be
  // 10, as for 9.7, and the exponent is not raised for it.
  mantissa = x / std::pow(10.0, exponent);
  roundedMantissa = RoundInt(mantissa);
}

double LinInterp(double x1, double y1, double x2, double y2, double x) {
  // Two points at the same x have no slope; the mean of their y values avoids the division by
  // zero. Outside x1 to x2 the line is continued.
  if (x1 == x2) return (y1 + y2) / 2;
  return y1 + (x - x1) * (y2 - y1) / (x2 - x1);
}

double ClampBetween(double a, double b, double v) {
  // The limits may be given in either order.
  double lo = std::min(a, b), hi = std::max(a, b);
  return v < lo ? lo : (v > hi ? hi : v);
}

int ClampIntBetween(int a, int b, int v) {
  int lo = std::min(a, b), hi = std::max(a, b);
  return v < lo ? lo : (v > hi ? hi : v);
}

void SwapReals(double& a, double& b) { std::swap(a, b); }
double TanX(double x) { return std::sin(x) / std::cos(x); }
double CotX(double x) { return std::cos(x) / std::sin(x); }

std::string ReplaceChars(const std::string& s, const std::string& set, char by) {
  std::string r = s;
  for (char& c : r)
    if (set.find(c) != std::string::npos) c = by;
  return r;
}

void ReplaceAllText(std::string& s, const std::string& from, const std::string& to) {
  // An empty search text matches everywhere without moving on, so the loop would not end.
  if (from.empty()) return;
  size_t p = s.find(from);
  if (p == std::string::npos) return;
  std::string r;
  r.reserve(s.size());
  size_t done = 0;
  for (; p != std::string::npos; p = s.find(from, done)) {
    r.append(s, done, p - done);
    r += to;
    // The search goes on behind the replaced piece in the old text, so inserted text is not
    // searched again and replacing "a" by "aa" ends.
    done = p + from.size();
  }
  r.append(s, done, std::string::npos);
  s = std::move(r);
}

std::string ByteBits(int v) {
  if (v < 0 || v > 255) return std::string();
  std::string s;
  for (int b = 7; b >= 0; --b) s.push_back((v >> b) & 1 ? '1' : '0');
  return s;
}

// ------------------------------------------------------ words from files

std::string ReadField(TextFile& f, int n, const CharSet& start, const CharSet& cont) {
  // The sign of n chooses the way of reading. A positive n takes up to n characters as they come,
  // blanks included: 3 on "ab cd" gives "ab ". A negative n skips to the first start character and
  // reads a word of at most -n characters; 0 means a word of up to 255. The end of the line stops
  // both and is not consumed.
  std::string w;
  if (f.Eof()) return w;
  if (n == 0) n = -255;
  if (n > 0) {
    while (static_cast<int>(w.size()) < n && !f.Eoln()) w.push_back(static_cast<char>(f.Get()));
    return w;
  }
  int limit = -n;
  while (!f.Eoln() && !start(f.Peek())) f.Get();
  if (f.Eoln()) return w;
  w.push_back(static_cast<char>(f.Get()));
  // At the length limit the loop ends without looking at the next character, so the rest of a long
  // word is left for the next call.
  while (static_cast<int>(w.size()) < limit && !f.Eoln()) {
    int c = f.Peek();
    if (!cont(c)) {
      if (!start(c)) f.Get();  // the ending character is dropped unless it may start a word
      break;
    }
    w.push_back(static_cast<char>(f.Get()));
  }
  return w;
}

std::string ReadWord(TextFile& f, int n) {
  // Everything above the blank counts, bytes of UTF-8 letters too. As the same set starts and
  // continues a word, the one blank or tab that ends it is dropped.
  static const CharSet printable = CharSet::Range('!', 255);
  return ReadField(f, n, printable, printable);
}

}  // namespace morvelan
