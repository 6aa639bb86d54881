// FORMAT string parser and the per-thread cache of parsed formats.
#include "runtime/format_parse.h"

#include <memory>
#include <unordered_map>

#include "runtime/format.h"

namespace rt::detail {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Changes only a to z and ignores the locale, so descriptors match in either case while quotes,
// digits and punctuation pass through unaltered.
char up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Recursive descent over one format text: list() walks the items of a parenthesised group and
// item() calls back into list() for a nested one. The result is a flat node vector, not a tree. An
// instance serves one run(), which moves the nodes out. The text is only viewed, so it must
// outlive the parser.
class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  Format run() {
    Format f;
    skip();
    if (p_ >= s_.size() || s_[p_] != '(') {
      fail("Missing initial left parenthesis in format");
    } else {
      ++p_;
      // list() consumes the matching right parenthesis, so the outer pair leaves no nodes.
      // Anything after it is not examined.
      list(1);
    }
    if (err_.empty()) {
      FNode end;
      end.kind = FNode::kEnd;
      nodes_.push_back(end);
      link(f);
    }
    f.error = err_;
    // Nodes are handed over only on success. A failed format carries its message and an empty node
    // list, so a half-built group never gets out.
    if (f.error.empty()) f.nodes = std::move(nodes_);
    return f;
  }

 private:
  void fail(const std::string& msg) {
    // The first failure wins. Callers may therefore go on and call fail() again after number() has
    // already reported a value that is too large.
    if (!err_.empty()) return;
    err_ = msg + " at position " + std::to_string(p_ + 1) + " of format '" + std::string(s_) + "'";
  }
  void skip() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t')) ++p_;
  }
  // Leaves p_ on the character it returns, which is why callers can read s_[p_] for the original
  // case or step over it with ++p_.
  char peek() {
    skip();
    return p_ < s_.size() ? up(s_[p_]) : '\0';
  }
  // Unsigned integer (blanks inside are insignificant); -1 when none.
  int number() {
    skip();
    if (p_ >= s_.size() || !is_digit(s_[p_])) return -1;
    long v = 0;
    while (true) {
      // Skipping blanks between digits means a blank does not separate items: "I5 2X" reads as I52
      // followed by X, so a comma is needed there.
      skip();
      if (p_ >= s_.size() || !is_digit(s_[p_])) break;
      v = v * 10 + (s_[p_] - '0');
      // Checked after each digit, so v stays far below overflow and the cast to int is exact.
      if (v > 1000000) {
        fail("Value too large in format");
        return -1;
      }
      ++p_;
    }
    return static_cast<int>(v);
  }

  void push(FNode n) { nodes_.push_back(std::move(n)); }

  void list(int depth) {
    while (err_.empty()) {
      char c = peek();
      if (c == '\0') {
        fail("Unexpected end of format string");
        return;
      }
      if (c == ')') {
        ++p_;
        return;
      }
      // Commas are merely stepped over, so they are optional between items and repeated ones are
      // accepted.
      if (c == ',') {
        ++p_;
        continue;
      }
      // Each call either consumes input or sets err_, which is what makes this loop end.
      item(depth);
    }
  }

  void literal(char q) {
    ++p_;
    std::string t;
    while (true) {
      if (p_ >= s_.size()) {
        fail("Unterminated character constant in format");
        return;
      }
      char c = s_[p_++];
      if (c == q) {
        // A doubled delimiter stands for one: 'don''t' yields don't. Blanks are kept because this
        // loop reads s_ directly and not through peek().
        if (p_ < s_.size() && s_[p_] == q) {
          t += q;
          ++p_;
          continue;
        }
        break;
      }
      t += c;
    }
    FNode n;
    n.kind = FNode::kLit;
    n.text = std::move(t);
    push(std::move(n));
  }

  void item(int depth) {
    char c = peek();
    if (c == '\'' || c == '"') {
      literal(s_[p_]);
      return;
    }
    // -1 means no count was written, which must stay distinct from an explicit 0: 0P is valid, and
    // 0X is accepted with n = 0, but 0I5 is refused.
    int r = -1;
    bool negative = false;
    if (c == '-' || c == '+') {
      negative = c == '-';
      ++p_;
      r = number();
      if (r < 0 || peek() != 'P') {
        fail("Expected P edit descriptor after a signed scale factor in format");
        return;
      }
    } else if (is_digit(c)) {
      r = number();
    }
    c = peek();
    FNode n;
    // Must come before the zero check, since P takes the number as a scale factor and not as a
    // repeat: -2P gives n = -2.
    if (r >= 0 && c == 'P') {
      ++p_;
      n.kind = FNode::kP;
      n.n = negative ? -r : r;
      push(n);
      return;
    }
    if (r == 0 && c != 'X') {
      fail("Zero repeat count in format");
      return;
    }
    if (c == 'X') {
      ++p_;
      n.kind = FNode::kX;
      n.n = r < 0 ? 1 : r;
      push(n);
      return;
    }
    if (c == 'H') {
      if (r <= 0) {
        fail("Missing count for H edit descriptor in format");
        return;
      }
      ++p_;
      // The r characters after H are taken raw, with blanks and case kept: 5HAb, c gives "Ab, c".
      // The bound is tested first because substr() would quietly shorten the text.
      if (p_ + static_cast<size_t>(r) > s_.size()) {
        fail("Unexpected end of format string");
        return;
      }
      n.kind = FNode::kLit;
      n.text = std::string(s_.substr(p_, static_cast<size_t>(r)));
      p_ += static_cast<size_t>(r);
      push(n);
      return;
    }
    if (c == '(') {
      // run() starts at depth 1, so 64 levels including the outer pair are accepted. The limit
      // bounds the recursion between list() and item().
      if (depth >= 64) {
        fail("Format nesting too deep");
        return;
      }
      ++p_;
      n.kind = FNode::kOpen;
      n.repeat = r < 0 ? 1 : r;
      push(n);
      list(depth + 1);
      FNode close;
      close.kind = FNode::kClose;
      // Pushed even if list() failed. That does no harm, since link() is skipped and the nodes are
      // dropped once err_ is set.
      push(close);
      return;
    }
    if (c == '/') {
      ++p_;
      n.kind = FNode::kSlash;
      n.repeat = r < 0 ? 1 : r;
      push(n);
      return;
    }
    // Groups and slashes have already returned, so a count left over here must precede a letter;
    // "3:" is refused.
    if (r >= 0 && !(c >= 'A' && c <= 'Z')) {
      fail(c == '\0' ? "Unexpected end of format string" : std::string("Unexpected element '") + s_[p_] + "' in format");
      return;
    }
    n.repeat = r < 0 ? 1 : r;
    if (c == ':') {
      ++p_;
      n.kind = FNode::kColon;
      push(n);
      return;
    }
    if (c == '$' || c == '\\') {
      ++p_;
      n.kind = FNode::kDollar;
      push(n);
      return;
    }
    if (!(c >= 'A' && c <= 'Z')) {
      fail(std::string("Unexpected element '") + s_[p_] + "' in format");
      return;
    }
    ++p_;
    // Looks past blanks, so "E S" is read as ES.
    char c2 = peek();
    switch (c) {
      case 'I': n.kind = FNode::kI; break;
      case 'O': n.kind = FNode::kO; break;
      case 'Z': n.kind = FNode::kZ; break;
      case 'F': n.kind = FNode::kF; break;
      case 'D': n.kind = FNode::kD; break;
      case 'G': n.kind = FNode::kG; break;
      case 'L': n.kind = FNode::kL; break;
      case 'A': n.kind = FNode::kA; break;
      case 'B':
        if (c2 == 'N' || c2 == 'Z') {
          ++p_;
          n.kind = c2 == 'N' ? FNode::kBN : FNode::kBZ;
          push(n);
          return;
        }
        n.kind = FNode::kB;
        break;
      case 'E':
        if (c2 == 'N' || c2 == 'S') {
          ++p_;
          n.kind = c2 == 'N' ? FNode::kEN : FNode::kES;
        } else {
          n.kind = FNode::kE;
        }
        break;
      case 'S':
        if (c2 == 'P' || c2 == 'S') {
          ++p_;
          n.kind = c2 == 'P' ? FNode::kSP : FNode::kSS;
        } else {
          n.kind = FNode::kS;
        }
        push(n);
        return;
      case 'T': {
        if (c2 == 'L' || c2 == 'R') {
          ++p_;
          n.kind = c2 == 'L' ? FNode::kTL : FNode::kTR;
        } else {
          n.kind = FNode::kT;
        }
        int v = number();
        // T needs a column of at least 1, while TL0 and TR0 are accepted.
        if (v < 0 || (n.kind == FNode::kT && v == 0)) {
          fail("Positive width required with T edit descriptor in format");
          return;
        }
        n.n = v;
        n.repeat = 1;
        push(n);
        return;
      }
      default:
        --p_;
        fail(std::string("Unexpected element '") + s_[p_] + "' in format");
        return;
    }
    data_widths(n);
    if (err_.empty()) push(n);
  }

  // Reads w, then .d, then Ee where the kind allows it: E12.4E3 gives w = 12, d = 4, e = 3. A
  // missing width is stored as -1, and the switch decides which kinds may leave it so.
  void data_widths(FNode& n) {
    n.w = number();
    if (peek() == '.') {
      ++p_;
      n.d = number();
      if (n.d < 0) {
        fail("Nonnegative width required after period in format");
        return;
      }
      if ((n.kind == FNode::kE || n.kind == FNode::kES || n.kind == FNode::kEN || n.kind == FNode::kD ||
           n.kind == FNode::kG) &&
          peek() == 'E') {
        ++p_;
        n.e = number();
        if (n.e < 0) {
          fail("Nonnegative exponent width required in format");
          return;
        }
      }
    }
    switch (n.kind) {
      case FNode::kI: case FNode::kB: case FNode::kO: case FNode::kZ:
        // Width 0 skips the digits check, so I0.3 passes while I5.7 fails.
        if (n.w < 0) fail("Nonnegative width required in format");
        else if (n.w > 0 && n.d > n.w) fail("Minimum digits exceeds field width in format");
        break;
      case FNode::kF:
        if (n.w < 0) fail("Nonnegative width required in format");
        else if (n.d < 0) fail("Period required in format");
        break;
      case FNode::kE: case FNode::kES: case FNode::kEN: case FNode::kD:
        if (n.w < 0) fail("Nonnegative width required in format");
        else if (n.d < 0) fail("Period required in format");
        break;
      case FNode::kG:
        // Gw without .d serves integer, logical and text items; a real item
        // refuses it when it is written.
        if (n.w < 0) fail("Nonnegative width required in format");
        break;
      case FNode::kL:
        if (n.w <= 0) fail("Positive width required in format");
        break;
      case FNode::kA:
        // Only an explicit 0 is refused; a bare A keeps w = -1.
        if (n.w == 0) fail("Positive width required in format");
        break;
      default:
        break;
    }
  }

  // Pairs the parentheses and finds where format reversion restarts: the
  // group closed by the last right parenthesis at the outer level, or the
  // whole format when it has no group.
  void link(Format& f) {
    std::vector<int> stack;
    int last_top_open = -1;
    for (int k = 0; k < static_cast<int>(nodes_.size()); ++k) {
      FNode& n = nodes_[static_cast<size_t>(k)];
      if (is_data(n.kind)) f.has_data = true;
      if (n.kind == FNode::kOpen) {
        stack.push_back(k);
      } else if (n.kind == FNode::kClose) {
        // The stack cannot be empty here, because item() pushes kOpen and kClose in pairs and
        // link() runs only after a parse without errors.
        int o = stack.back();
        stack.pop_back();
        n.match = o;
        nodes_[static_cast<size_t>(o)].match = k;
        // An empty stack means the group just closed was outermost, and later ones overwrite
        // earlier ones. For (I5,2(F6.2),A) the nodes are I, open, F, close, A, end, so 1 and 3 are
        // matched and reversion is 1.
        if (stack.empty()) last_top_open = o;
      }
    }
    f.reversion = last_top_open < 0 ? 0 : last_top_open;
  }

  std::string_view s_;
  size_t p_ = 0;
  std::vector<FNode> nodes_;
  std::string err_;
};

// With is_transparent on both the hash and the equality, find() takes the string_view directly and
// a cache hit builds no std::string.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
struct TextEq {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
};

}  // namespace

// Failed parses are cached too, with their error text. The cache owns the result, so the reference
// holds only until a later call on the same thread empties the cache.
const Format& get_format(std::string_view fmt) {
  // Per thread, so parallel writers need no lock; formats built at run time
  // (with a count in them) could grow the cache, so it is bounded.
  thread_local std::unordered_map<std::string, std::unique_ptr<Format>, TextHash, TextEq> cache;
  // The format of the last call, compared as text: a file written line by
  // line (a profile's points, a list of reflections) asks for one format
  // thousands of times in a row, and a comparison costs less than a hash.
  thread_local std::string last_text;
  thread_local const Format* last = nullptr;
  if (last != nullptr && fmt == last_text) return *last;
  auto it = cache.find(fmt);
  if (it == cache.end()) {
    // Clearing also destroys the format that last points to, so last must be set again below
    // before it is next read.
    if (cache.size() > 4096) cache.clear();
    auto f = std::make_unique<Format>(Parser(fmt).run());
    it = cache.emplace(std::string(fmt), std::move(f)).first;
  }
  last_text.assign(fmt);
  last = it->second.get();
  return *last;
}

}  // namespace rt::detail

namespace rt {
// Returns a copy of the message, empty when the format is valid. The parse stays cached for a
// following get_format() on this thread.
std::string check_format(std::string_view fmt) { return detail::get_format(fmt).error; }
}  // namespace rt
