// The parsed form of a FORMAT string, shared by the output and input engines.
// Internal to the runtime library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rt::detail {

struct FNode {
  enum Kind : uint8_t {
    kLit, kI, kB, kO, kZ, kF, kE, kEN, kES, kD, kG, kL, kA,
    kX, kT, kTL, kTR, kSlash, kColon, kP, kS, kSP, kSS, kBN, kBZ, kDollar,
    kOpen, kClose, kEnd
  };
  Kind kind = kEnd;
  int repeat = 1;
  int w = -1;  // width; -1 when not given
  int d = -1;  // digits after the point, or the .m of I/B/O/Z; -1 when not given
  int e = -1;  // exponent digits of Ew.dEe / Gw.dEe; -1 when not given
  int n = 0;   // count of X/T/TL/TR, the k of kP
  int match = -1;  // partner of kOpen / kClose
  std::string text;  // kLit
};

struct Format {
  std::vector<FNode> nodes;  // without the outer parentheses, ended by kEnd
  int reversion = 0;         // node where format reversion restarts
  bool has_data = false;     // holds at least one data edit descriptor
  std::string error;         // parse error ("" when well formed)
};

// Parsed once per thread and cached (formats are few and reused).
const Format& get_format(std::string_view fmt);

inline bool is_data(FNode::Kind k) { return k >= FNode::kI && k <= FNode::kA; }

}  // namespace rt::detail

namespace rt::detail {

// What the edit descriptors other than data set while a format is walked.
struct EditState {
  size_t pos = 0;           // column of the record (0-based)
  int scale = 0;            // kP
  bool plus = false;        // SP
  bool blank_zero = false;  // BZ
  bool advance = true;      // false after $
};

// Walks a format over the items the way both transfer directions do: groups
// and their repeat counts, reversion to the last outer group when items
// remain at the end, termination at the first data descriptor (or colon)
// without an item. The handler supplies:
//   bool more()                    items remain
//   size_t done()                  items transferred so far
//   int data(const FNode&)         transfer one item (0 or an iostat)
//   int literal(const FNode&)      a character constant
//   int record()                   end the record / start the next one
//   int fail(const std::string&)   a format that cannot be used
// Returns 0 or the first non-zero result.
template <class H>
int walk_format(const Format& f, EditState& st, H& h) {
  if (!f.error.empty()) return h.fail(f.error);
  if (h.more() && !f.has_data) return h.fail("Insufficient data descriptors in format after reversion");
  struct Level {
    int open;
    int left;
  };
  std::vector<Level> stack;
  size_t at_reversion = static_cast<size_t>(-1);
  int ip = 0, rc = 0;
  while (true) {
    const FNode& n = f.nodes[static_cast<size_t>(ip)];
    switch (n.kind) {
      case FNode::kOpen:
        stack.push_back({ip, n.repeat});
        break;
      case FNode::kClose:
        if (--stack.back().left > 0) {
          ip = stack.back().open;
        } else {
          stack.pop_back();
        }
        break;
      case FNode::kEnd:
        if (!h.more()) return 0;
        if (h.done() == at_reversion) return h.fail("Insufficient data descriptors in format after reversion");
        at_reversion = h.done();
        if ((rc = h.record())) return rc;
        stack.clear();
        ip = f.reversion;
        continue;
      case FNode::kColon:
        if (!h.more()) return 0;
        break;
      case FNode::kSlash:
        for (int r = 0; r < n.repeat; ++r)
          if ((rc = h.record())) return rc;
        break;
      case FNode::kLit:
        if ((rc = h.literal(n))) return rc;
        break;
      case FNode::kX:
      case FNode::kTR:
        st.pos += static_cast<size_t>(n.n);
        break;
      case FNode::kT:
        st.pos = static_cast<size_t>(n.n - 1);
        break;
      case FNode::kTL:
        st.pos = st.pos > static_cast<size_t>(n.n) ? st.pos - static_cast<size_t>(n.n) : 0;
        break;
      case FNode::kP: st.scale = n.n; break;
      case FNode::kSP: st.plus = true; break;
      case FNode::kS:
      case FNode::kSS: st.plus = false; break;
      case FNode::kBN: st.blank_zero = false; break;
      case FNode::kBZ: st.blank_zero = true; break;
      case FNode::kDollar: st.advance = false; break;
      default:  // data edit descriptors
        for (int r = 0; r < n.repeat; ++r) {
          if (!h.more()) return 0;
          if ((rc = h.data(n))) return rc;
        }
        break;
    }
    ++ip;
  }
}

// "%.*f" of a finite x >= 0 (no sign: the caller writes it) into buf, as
// std::to_chars gives it: the text and a NUL; its length, or -1 when cap is
// too small.
int print_fixed_form(char* buf, size_t cap, int precision, double ax);

}  // namespace rt::detail
