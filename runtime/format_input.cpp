// Formatted input (a FORMAT walked over input records) and list-directed
// input (values separated by blanks, commas or record ends; r*value, r*
// nulls, empty values between commas, / ends the read, quoted texts), with
// gfortran's iostat values and messages.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "runtime/format.h"
#include "runtime/format_parse.h"
#include "runtime/text.h"

namespace rt {

namespace detail {
thread_local std::string g_iomsg;
int set_iomsg(int ios, std::string msg) {
  g_iomsg = std::move(msg);
  return ios;
}
}  // namespace detail

const std::string& iomsg() { return detail::g_iomsg; }

namespace detail {
namespace {

using IK = InItem::Kind;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
char up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Integer text (blanks already handled): [sign] digits in the base.
// Returns 0, kIoBadValue or kIoOverflow.
int parse_integer(std::string_view t, int base, const InItem& it, int64_t& out) {
  size_t p = 0;
  bool negative = false;
  if (p < t.size() && (t[p] == '+' || t[p] == '-')) negative = t[p++] == '-';
  if (p >= t.size()) return t.empty() ? (out = 0, 0) : kIoBadValue;
  uint64_t mag = 0;
  const uint64_t limit = it.kind == IK::Int32 ? (negative ? 2147483648ULL : 2147483647ULL)
                                              : (negative ? 9223372036854775808ULL : 9223372036854775807ULL);
  for (; p < t.size(); ++p) {
    char c = up(t[p]);
    int dgt;
    if (is_digit(c)) dgt = c - '0';
    else if (c >= 'A' && c <= 'F') dgt = c - 'A' + 10;
    else return kIoBadValue;
    if (dgt >= base) return kIoBadValue;
    // Digits are taken from the left, so an overflow is met before any
    // later bad character (as gfortran reports it).
    if (mag > (limit - static_cast<uint64_t>(dgt)) / static_cast<uint64_t>(base)) return kIoOverflow;
    mag = mag * static_cast<uint64_t>(base) + static_cast<uint64_t>(dgt);
  }
  out = negative ? static_cast<int64_t>(~mag + 1) : static_cast<int64_t>(mag);
  return 0;
}

void store_int(const InItem& it, int64_t v) {
  if (it.kind == IK::Int32) *static_cast<int32_t*>(it.p) = static_cast<int32_t>(v);
  else *static_cast<int64_t*>(it.p) = v;
}

// Real text without blanks. d >= 0 is the implied decimal count of a
// formatted field without a point (and k its scale factor); d < 0 for
// list-directed input.
int parse_real(std::string_view t, int d, int k, const InItem& it) {
  bool single = it.kind == IK::Real32;
  auto store = [&](double v, float f) {
    if (single) *static_cast<float*>(it.p) = f;
    else *static_cast<double*>(it.p) = v;
    return 0;
  };
  // An empty field, or one holding only a sign, reads as +0.
  if (t.empty() || (d >= 0 && t.find_first_not_of("+-") == std::string_view::npos && t.size() == 1))
    return store(0.0, 0.0f);
  size_t p = 0;
  bool negative = false;
  if (t[p] == '+' || t[p] == '-') negative = t[p++] == '-';
  // Infinity and NaN.
  if (p < t.size() && (up(t[p]) == 'I' || up(t[p]) == 'N')) {
    std::string rest = upper(t.substr(p));
    if (rest == "INF" || rest == "INFINITY") {
      double v = negative ? -HUGE_VAL : HUGE_VAL;
      return store(v, static_cast<float>(v));
    }
    if (rest.rfind("NAN", 0) == 0 && (rest.size() == 3 || (rest[3] == '(' && rest.back() == ')')))
      return store(std::nan(""), std::nanf(""));
    return kIoBadValue;
  }
  std::string mant;
  int frac = 0;
  bool point = false, any = false;
  for (; p < t.size(); ++p) {
    char c = t[p];
    if (is_digit(c)) {
      any = true;
      if (!(mant.empty() && c == '0')) mant += c;
      if (point) ++frac;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // In a formatted field the digits may be missing altogether ("+", ".",
  // "-.e5"): the value is zero, as gfortran reads it.
  if (!any && d < 0) return kIoBadValue;
  long expo = 0;
  bool has_exp = false;
  if (p < t.size()) {
    char c = up(t[p]);
    if (c == 'E' || c == 'D' || c == 'Q') {
      ++p;
      if (p >= t.size()) return kIoBadValue;
    } else if (c != '+' && c != '-') {
      return kIoBadValue;
    }
    has_exp = true;
    bool eneg = false;
    if (p < t.size() && (t[p] == '+' || t[p] == '-')) eneg = t[p++] == '-';
    if (p >= t.size()) return kIoBadValue;
    for (; p < t.size(); ++p) {
      if (!is_digit(t[p])) return kIoBadValue;
      if (expo < 100000) expo = expo * 10 + (t[p] - '0');
    }
    if (eneg) expo = -expo;
    // gfortran refuses an exponent beyond four digits in a formatted field.
    if (d >= 0 && (expo > 9999 || expo < -9999)) return kIoBadValue;
  }
  if (!point && d >= 0) frac = d;
  long scale = expo - frac - ((!has_exp && d >= 0) ? k : 0);
  if (mant.empty()) {
    double z = negative ? -0.0 : 0.0;
    return store(z, static_cast<float>(z));
  }
  std::string num = (negative ? "-" : "") + mant + "e" + std::to_string(scale);
  if (single) {
    float f = std::strtof(num.c_str(), nullptr);
    return store(f, f);
  }
  double v = std::strtod(num.c_str(), nullptr);
  return store(v, static_cast<float>(v));
}

// Logical text: blanks, optional '.', then T or F; the rest is ignored.
int parse_logical(std::string_view t, const InItem& it) {
  size_t p = 0;
  while (p < t.size() && t[p] == ' ') ++p;
  if (p < t.size() && t[p] == '.') ++p;
  if (p >= t.size()) return kIoBadValue;
  char c = up(t[p]);
  if (c != 'T' && c != 'F') return kIoBadValue;
  *static_cast<bool*>(it.p) = c == 'T';
  return 0;
}

// Text into a std::string or a declared-length text.
void store_text(const InItem& it, std::string_view v, bool formatted_a) {
  std::string& s = *static_cast<std::string*>(it.p);
  if (it.kind == IK::FixedText) {
    // Aw with w > len keeps the rightmost len characters.
    if (formatted_a && v.size() > static_cast<size_t>(it.len)) v = v.substr(v.size() - static_cast<size_t>(it.len));
    s = fit(v, it.len);
  } else {
    s.assign(v);
  }
}

bool is_real(const InItem& it) { return it.kind == IK::Real32 || it.kind == IK::Real64; }
bool is_int(const InItem& it) { return it.kind == IK::Int32 || it.kind == IK::Int64; }
bool is_text(const InItem& it) { return it.kind == IK::Text || it.kind == IK::FixedText; }

const char* type_name(const InItem& it) {
  if (is_int(it)) return "INTEGER";
  if (is_real(it)) return "REAL";
  if (it.kind == IK::Logical) return "LOGICAL";
  return "CHARACTER";
}

// ---------------- formatted input ----------------

class FormattedReader {
 public:
  FormattedReader(const Format& f, RecordSource& src, const InList& items)
      : f_(f), src_(src), items_(items.items()) {}

  int run() {
    if (f_.error.empty()) {
      // Every READ starts with a record, even one without items.
      int ios = src_.next(rec_);
      if (ios) return eof_or(ios);
    }
    return walk_format(f_, st_, *this);
  }

  // The handler of walk_format.
  bool more() const { return next_ < items_.size(); }
  size_t done() const { return next_; }
  int data(const FNode& n) {
    int ios = edit(n, items_[next_]);
    if (ios == 0) ++next_;
    return ios;
  }
  int literal(const FNode&) { return set_iomsg(kIoFormat, "Constant not allowed in format for READ"); }
  int record() { return new_record(); }
  int fail(const std::string& msg) { return set_iomsg(kIoFormat, msg); }

 private:
  int eof_or(int ios) {
    if (ios == kIoEnd && g_iomsg.empty()) set_iomsg(ios, "End of file");
    return ios;
  }
  int new_record() {
    int ios = src_.next(rec_);
    st_.pos = 0;
    return ios ? eof_or(ios) : 0;
  }

  // The next w characters of the record, blank-padded past its end.
  std::string_view take(int w) {
    field_.clear();
    size_t from = st_.pos;
    if (from < rec_.size()) field_.assign(rec_, from, static_cast<size_t>(w));
    field_in_record_ = field_.size();
    field_.resize(static_cast<size_t>(w), ' ');
    st_.pos += static_cast<size_t>(w);
    return field_;
  }

  // Blanks of a numeric field: ignored (BN), or zeros (BZ) after the first
  // non-blank. Under BZ only blanks of the record count: a field running
  // past the end of the record is not filled with zeros (" 12" read with
  // BZ,I6 from a record of three characters is 12, from " 12   " 12000).
  // An exponent needs a digit: "1.5-" and "1.5e-" are refused, under BZ
  // "1.5-   " holds the exponent -000.
  std::string numeric(std::string_view f) const {
    std::string t;
    // A sign alone stays alone (BZ does not turn "- " into "-0").
    size_t nb = f.find_first_not_of(" \t");
    if (nb != std::string_view::npos && (f[nb] == '+' || f[nb] == '-') &&
        f.find_first_not_of(" \t", nb + 1) == std::string_view::npos)
      return std::string(1, f[nb]);
    bool started = false;
    for (size_t k = 0; k < f.size(); ++k) {
      char c = f[k];
      if (c == ' ') {
        if (st_.blank_zero && started && k < field_in_record_) t += '0';
      } else if (c == '\t') {
        continue;
      } else {
        started = true;
        t += c;
      }
    }
    return t;
  }

  int bad(const FNode& n, const InItem& it, int code) {
    (void)n;
    std::string what = code == kIoOverflow ? "Value overflowed during " : "Bad value during ";
    if (is_int(it)) what += "integer read";
    else if (is_real(it)) what += "floating point read";
    else what += "logical read";
    return set_iomsg(code, what + " (item " + std::to_string(next_ + 1) + ", field '" + field_ + "')");
  }

  int mismatch(const char* expected, const InItem& it) {
    return set_iomsg(kIoFormat, std::string("Expected ") + expected + " for item " + std::to_string(next_ + 1) +
                                    " in formatted transfer, got " + type_name(it));
  }

  int edit(const FNode& n, const InItem& it) {
    switch (n.kind) {
      case FNode::kI:
      case FNode::kB:
      case FNode::kO:
      case FNode::kZ: {
        if (!is_int(it)) return mismatch("INTEGER", it);
        int base = n.kind == FNode::kI ? 10 : n.kind == FNode::kB ? 2 : n.kind == FNode::kO ? 8 : 16;
        if (n.w == 0) return set_iomsg(kIoFormat, "Positive width required in format for READ");
        int64_t v = 0;
        int rc = parse_integer(numeric(take(n.w)), base, it, v);
        if (rc) return bad(n, it, rc);
        store_int(it, v);
        return 0;
      }
      case FNode::kF:
      case FNode::kE:
      case FNode::kD:
      case FNode::kES:
      case FNode::kEN:
        if (!is_real(it)) return mismatch("REAL", it);
        return real(n, it);
      case FNode::kG:
        if (n.w == 0) return set_iomsg(kIoFormat, "Positive width required in format for READ");
        if (is_real(it)) return real(n, it);
        if (is_int(it)) {
          int64_t v = 0;
          int rc = parse_integer(numeric(take(n.w)), 10, it, v);
          if (rc) return bad(n, it, rc);
          store_int(it, v);
          return 0;
        }
        if (it.kind == IK::Logical) {
          if (parse_logical(take(n.w), it)) return bad(n, it, kIoBadValue);
          return 0;
        }
        store_text(it, take(n.w), true);
        return 0;
      case FNode::kL:
        if (it.kind != IK::Logical) return mismatch("LOGICAL", it);
        if (parse_logical(take(n.w), it)) return bad(n, it, kIoBadValue);
        return 0;
      case FNode::kA:
        if (!is_text(it)) return mismatch("CHARACTER", it);
        if (n.w > 0) {
          store_text(it, take(n.w), true);
        } else if (it.kind == IK::FixedText) {
          store_text(it, take(it.len), true);
        } else {
          // A std::string without a declared length takes the rest of the record.
          std::string_view rest = st_.pos < rec_.size() ? std::string_view(rec_).substr(st_.pos) : std::string_view();
          store_text(it, rest, true);
          st_.pos = std::max(st_.pos, rec_.size());
        }
        return 0;
      default:
        return 0;
    }
  }

  int real(const FNode& n, const InItem& it) {
    if (n.w == 0) return set_iomsg(kIoFormat, "Positive width required in format for READ");
    std::string t = numeric(take(n.w));
    if (parse_real(t, n.d < 0 ? 0 : n.d, st_.scale, it)) return bad(n, it, kIoBadValue);
    return 0;
  }

  const Format& f_;
  RecordSource& src_;
  std::span<const InItem> items_;
  size_t next_ = 0;
  std::string rec_;
  std::string field_;
  size_t field_in_record_ = 0;  // characters of field_ taken from the record
  EditState st_;
};

// ---------------- list-directed input ----------------

class ListReader {
 public:
  ListReader(RecordSource& src, const InList& items) : src_(src), items_(items.items()) {}

  int run() {
    int ios = src_.next(rec_);
    if (ios) return end_or(ios);
    pos_ = 0;
    for (next_ = 0; next_ < items_.size(); ++next_) {
      const InItem& it = items_[next_];
      if (repeat_left_ == 0) {
        int rc = next_value(it);
        if (rc == kSlash) return 0;
        if (rc) return rc;
      }
      else if (!repeat_null_ && type_class(it) != repeat_class_)
        // A repeated value serves items of one type only (gfortran).
        return set_iomsg(kIoBadValue, std::string("Read type ") + type_class(it) + " where " + repeat_class_ +
                                          " was expected for item " + std::to_string(next_ + 1));
      --repeat_left_;
      if (!repeat_null_) {
        repeat_class_ = type_class(it);
        int rc = convert(it);
        if (rc) return rc;
      }
    }
    // A text left open at the end of the input ended the read's last value:
    // the read succeeds and the next one meets the end of the file.
    if (input_ended_) src_.keep_end_for_next_read();
    return 0;
  }

 private:
  static constexpr int kSlash = -100;
  // The largest repeat count r* that gfortran takes.
  static constexpr long kMaxRepeat = 200000000;

  int end_or(int ios) {
    if (ios == kIoEnd) return set_iomsg(kIoEnd, "End of file");
    return ios;
  }

  // Characters of the input: the record, then a record end (acting as a
  // blank), then the next record.
  bool at_eor() const { return pos_ >= rec_.size(); }
  // At the end of the input the record is emptied, so that nothing of a
  // record already read is ever read again.
  int next_record() {
    pos_ = 0;
    int ios = input_ended_ ? kIoEnd : src_.next(rec_);
    if (ios) {
      rec_.clear();
      if (ios == kIoEnd) input_ended_ = true;
      return end_or(ios);
    }
    return 0;
  }

  static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

  // Skips blanks and record ends up to the next non-blank character.
  int skip_blanks() {
    while (true) {
      while (!at_eor() && is_blank(rec_[pos_])) ++pos_;
      if (!at_eor()) return 0;
      int ios = next_record();
      if (ios) return ios;
    }
  }

  // After a value: blanks, then at most one comma (a slash or a record end
  // is left for the next value to see).
  void eat_separator() {
    while (!at_eor() && is_blank(rec_[pos_])) ++pos_;
    if (!at_eor() && rec_[pos_] == ',') ++pos_;
    else blank_separated_ = true;
  }

  // Reads the next value (or null, or repeat) for item it into value_.
  int next_value(const InItem& it) {
    int ios = skip_blanks();
    if (ios) return ios;
    char c = rec_[pos_];
    if (c == ',' && blank_separated_) {
      // Blanks or a record end before a comma are one separator with it.
      ++pos_;
      blank_separated_ = false;
      if ((ios = skip_blanks())) return ios;
      c = rec_[pos_];
    }
    blank_separated_ = false;
    if (c == '/') return kSlash;
    if (c == ',') {
      ++pos_;
      repeat_left_ = 1;
      repeat_null_ = true;
      return 0;
    }
    repeat_left_ = 1;
    repeat_null_ = false;
    quoted_ = false;
    // A repeat count r* ahead of a value (or of nothing: r nulls).
    size_t q = pos_;
    while (q < rec_.size() && is_digit(rec_[q])) ++q;
    if (q > pos_ && q < rec_.size() && rec_[q] == '*') {
      long r = 0;
      for (size_t k = pos_; k < q; ++k) r = std::min(r * 10 + (rec_[k] - '0'), kMaxRepeat + 1);
      if (r == 0) return set_iomsg(kIoBadValue, "Zero repeat count in item " + std::to_string(next_ + 1) + " of list input");
      if (r > kMaxRepeat)
        return set_iomsg(kIoBadValue, "Repeat count overflow in item " + std::to_string(next_ + 1) + " of list input");
      repeat_left_ = static_cast<size_t>(r);
      pos_ = q + 1;
      if (at_eor() || is_blank(rec_[pos_]) || rec_[pos_] == ',' || rec_[pos_] == '/') {
        repeat_null_ = true;
        eat_separator();
        return 0;
      }
    }
    c = rec_[pos_];
    if ((c == '\'' || c == '"') && is_text(it)) return quoted(c);
    size_t start = pos_;
    while (!at_eor() && !is_blank(rec_[pos_]) && rec_[pos_] != ',' && rec_[pos_] != '/') ++pos_;
    value_.assign(rec_, start, pos_ - start);
    eat_separator();
    return 0;
  }

  // A quoted text; a doubled quote stands for one; it may run over records.
  // A separator (or the record end) must follow the closing quote.
  int quoted(char q) {
    quoted_ = true;
    ++pos_;
    value_.clear();
    while (true) {
      if (at_eor()) {
        // A text left open at the end of the input ends there as a value;
        // an item after it meets the end of the file.
        int ios = next_record();
        if (ios == kIoEnd) {
          g_iomsg.clear();
          return 0;
        }
        if (ios) return ios;
        continue;
      }
      char c = rec_[pos_++];
      if (c == q) {
        if (!at_eor() && rec_[pos_] == q) {
          value_ += q;
          ++pos_;
          continue;
        }
        break;
      }
      value_ += c;
    }
    if (!at_eor() && !is_blank(rec_[pos_]) && rec_[pos_] != ',' && rec_[pos_] != '/')
      return set_iomsg(kIoBadValue, "Bad character after a quoted text in item " + std::to_string(next_ + 1) + " of list input");
    eat_separator();
    return 0;
  }

  int convert(const InItem& it) {
    std::string item = std::to_string(next_ + 1);
    if (is_int(it)) {
      int64_t v = 0;
      int rc = value_.empty() ? kIoBadValue : parse_integer(value_, 10, it, v);
      if (rc == kIoOverflow) return set_iomsg(kIoBadValue, "Integer overflow while reading item " + item);
      if (rc) return set_iomsg(rc, "Bad integer for item " + item + " in list input");
      store_int(it, v);
    } else if (is_real(it)) {
      if (value_.empty() || parse_real(value_, -1, 0, it))
        return set_iomsg(kIoBadValue, "Bad real number in item " + item + " of list input");
    } else if (it.kind == IK::Logical) {
      if (parse_logical(value_, it)) return set_iomsg(kIoBadValue, "Bad logical value while reading item " + item);
    } else {
      store_text(it, value_, false);
    }
    return 0;
  }

  RecordSource& src_;
  std::span<const InItem> items_;
  size_t next_ = 0;
  std::string rec_;
  size_t pos_ = 0;
  std::string value_;
  size_t repeat_left_ = 0;
  bool repeat_null_ = false;
  bool quoted_ = false;
  bool input_ended_ = false;  // the end of the input was met
  bool blank_separated_ = false;  // the last value ended at blanks or a record end
  const char* repeat_class_ = "";  // type of the item that took a repeated value

  // gfortran matches the kind too: a repeated INTEGER(8) value does not
  // serve an INTEGER(4) item.
  static const char* type_class(const InItem& it) {
    switch (it.kind) {
      case IK::Int32: return "INTEGER(4)";
      case IK::Int64: return "INTEGER(8)";
      case IK::Real32: return "REAL(4)";
      case IK::Real64: return "REAL(8)";
      case IK::Logical: return "LOGICAL";
      default: return "CHARACTER";
    }
  }
};

}  // namespace

int format_input(std::string_view fmt, RecordSource& src, const InList& items) {
  g_iomsg.clear();
  return FormattedReader(get_format(fmt), src, items).run();
}

int list_input(RecordSource& src, const InList& items) {
  g_iomsg.clear();
  return ListReader(src, items).run();
}

}  // namespace detail
}  // namespace rt
