// The fields of the written control file: numbers laid out by the writer's
// formats, widened where a format cannot hold them, and the read-back of the
// whole new text before it replaces the old file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "crystlib/text/zorl_text_utilities.h"
#include "engine/input/control_file_writer.h"
#include "engine/input/control_file_writer_support.h"
#include "runtime/format.h"
#include "runtime/format_parse.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace pcr_writer {

namespace {

using rt::detail::FNode;
using Item_Kind = rt::OutItem::Kind;

// The most columns a field is widened by: far more than any finite number
// of the writer's kinds needs.
constexpr int max_widening = 40;

bool numeric_descriptor(FNode::Kind k) {
  return k == FNode::kI || k == FNode::kF || k == FNode::kE || k == FNode::kES || k == FNode::kEN ||
         k == FNode::kD || k == FNode::kG;
}

std::string descriptor(const FNode& n, int w) {
  std::string s;
  switch (n.kind) {
    case FNode::kI: s = "I"; break;
    case FNode::kB: s = "B"; break;
    case FNode::kO: s = "O"; break;
    case FNode::kZ: s = "Z"; break;
    case FNode::kF: s = "F"; break;
    case FNode::kE: s = "E"; break;
    case FNode::kEN: s = "EN"; break;
    case FNode::kES: s = "ES"; break;
    case FNode::kD: s = "D"; break;
    case FNode::kG: s = "G"; break;
    case FNode::kL: s = "L"; break;
    default: s = "A"; break;
  }
  if (w >= 0) s += std::to_string(w);
  if (n.d >= 0) s += "." + std::to_string(n.d);
  if (n.e >= 0) s += "E" + std::to_string(n.e);
  return s;
}

// Walks the writer's format as the run time's output does and lays out the
// records itself, one field at a time, so that a field can be given the
// room its number needs.
class Fitter {
 public:
  explicit Fitter(const rt::OutList& items) : items_(items.items()) {}

  rt::detail::EditState st;
  std::vector<std::string> lines;
  std::vector<std::vector<std::string>> numbers;  // per record
  std::vector<std::string> kinds;                 // per record: 'I', 'F' or 'N' (no finite number)
  bool failed = false;

  bool more() const { return next_ < items_.size(); }
  size_t done() const { return next_; }
  int data(const FNode& n) {
    const rt::OutItem& it = items_[next_++];
    std::string text = field(n, n.w, it);
    const bool integer = it.kind == Item_Kind::Int32 || it.kind == Item_Kind::Int64;
    const bool real = it.kind == Item_Kind::Real32 || it.kind == Item_Kind::Real64;
    if (numeric_descriptor(n.kind) && (integer || real)) {
      const bool finite = integer || std::isfinite(it.r);
      if (finite && n.w > 0)
        for (int w = n.w + 1; needs_room(text) && w <= n.w + max_widening; ++w) text = field(n, w, it);
      // A number of a minimal-width field that would touch its neighbour.
      if (finite && !text.empty() && text[0] != ' ' && touches()) text.insert(0, 1, ' ');
      const size_t first = text.find_first_not_of(' ');
      if (first != std::string::npos) {
        const size_t at = st.pos;
        numbers_.push_back(text.substr(first, text.find_last_not_of(' ') + 1 - first));
        spans_.push_back({at + first, at + first + numbers_.back().size()});
        kinds_ += !finite ? 'N' : integer ? 'I' : 'F';
      }
      put(text);
      number_end_ = st.pos;
      return 0;
    }
    put(text);
    return 0;
  }
  int literal(const FNode& n) {
    put(n.text);
    return 0;
  }
  int record() {
    end_record();
    st.pos = 0;
    return 0;
  }
  int fail(const std::string&) {
    failed = true;
    return 1;
  }
  void end_record() {
    if (comment()) {
      numbers_.clear();
      kinds_.clear();
    }
    drop_numbers_in_words();
    lines.push_back(std::move(rec_));
    numbers.push_back(std::move(numbers_));
    kinds.push_back(std::move(kinds_));
    rec_.clear();
    number_end_ = 0;
    numbers_.clear();
    spans_.clear();
    kinds_.clear();
  }

 private:
  std::string field(const FNode& n, int w, const rt::OutItem& it) const {
    std::string fmt = "(";
    if (st.plus) fmt += "SP,";
    if (st.scale != 0) fmt += std::to_string(st.scale) + "P,";
    fmt += descriptor(n, w) + ")";
    rt::OutList one;
    one.push(it);
    return rt::detail::format_output(fmt, one).lines.front();
  }
  // A number that a text touches on either side is part of a word by design
  // (a tag such as "Dcos-Dsin-3:") and is not read back as a number; one
  // that touches only numbers stays, so that a merge is found.
  void drop_numbers_in_words() {
    std::vector<std::string> kept;
    std::string kinds;
    for (size_t j = 0; j < numbers_.size(); ++j) {
      const auto [first, last] = spans_[j];
      const bool after_number = j > 0 && spans_[j - 1].second == first;
      const bool before_number = j + 1 < numbers_.size() && spans_[j + 1].first == last;
      const bool open_before = first == 0 || rec_[first - 1] == ' ' || after_number;
      const bool open_after = last >= rec_.size() || rec_[last] == ' ' || before_number;
      if (!open_before || !open_after) continue;
      kept.push_back(numbers_[j]);
      kinds += kinds_[j];
    }
    numbers_ = std::move(kept);
    kinds_ = std::move(kinds);
  }
  // The field would start right after the last digit of the number before
  // it, in a line that the reader takes (comment lines are not read back).
  // A number right after a text is part of a word by design ("Dcos-Dsin-3:"),
  // but the colon closes such a tag: the reader needs a blank after it.
  bool touches() const {
    return !comment() && st.pos > 0 && st.pos <= rec_.size() && rec_[st.pos - 1] != ' ' &&
           (st.pos == number_end_ || rec_[st.pos - 1] == ':');
  }
  bool comment() const {
    const size_t first = rec_.find_first_not_of(' ');
    return first != std::string::npos && rec_[first] == '!';
  }
  bool needs_room(const std::string& text) const {
    if (text.find('*') != std::string::npos) return true;
    return !text.empty() && text[0] != ' ' && touches();
  }
  void put(std::string_view t) {
    size_t& pos = st.pos;
    if (pos > rec_.size()) rec_.append(pos - rec_.size(), ' ');
    const size_t over = std::min(t.size(), rec_.size() - pos);
    rec_.replace(pos, over, t.data(), over);
    if (over < t.size()) rec_.append(t.data() + over, t.size() - over);
    pos += t.size();
  }

  const std::span<const rt::OutItem> items_;
  size_t next_ = 0;
  std::string rec_;
  size_t number_end_ = 0;  // the column after the last number written (0: none)
  std::vector<std::string> numbers_;
  std::vector<std::pair<size_t, size_t>> spans_;  // the columns of each number's digits
  std::string kinds_;
};

// Formats whose layout depends on more than the order of the fields (tabs
// back and forth, non-advancing output) are left to the run time as written.
bool plain_layout(const rt::detail::Format& f) {
  if (!f.error.empty()) return false;
  for (const FNode& n : f.nodes)
    if (n.kind == FNode::kT || n.kind == FNode::kTL || n.kind == FNode::kDollar) return false;
  return true;
}

}  // namespace

std::vector<std::string> fitted_lines(std::string_view fmt, const rt::OutList& items, bool keep_for_read_back) {
  const rt::detail::Format& f = rt::detail::get_format(fmt);
  if (!plain_layout(f)) return rt::detail::format_output(fmt, items).lines;
  Fitter h(items);
  if (rt::detail::walk_format(f, h.st, h) != 0 || h.failed)
    return rt::detail::format_output(fmt, items).lines;  // the run time's own message for a bad format
  h.end_record();
  CONTROL_FILE_WRITER_Type& w = CONTROL_FILE_WRITER;
  if (keep_for_read_back && w.Keeping)
    for (size_t r = 0; r < h.lines.size(); ++r)
      if (!h.numbers[r].empty()) w.Kept_Records.push_back({h.lines[r], h.numbers[r], h.kinds[r]});
  return std::move(h.lines);
}

std::string Fitting_Decimals_Field(float value, int least, int most, int width) {
  std::string field;
  for (int d = least; d <= most; ++d) {
    const int digits = std::snprintf(nullptr, 0, "%.*f", d, static_cast<double>(value));
    field = "F" + std::to_string(std::max(width, digits)) + "." + std::to_string(d);
    const std::string text = rt::write_string("(" + field + ")", value);
    if (text.find('*') == std::string::npos && std::strtof(text.c_str(), nullptr) == value) break;
  }
  return field;
}

void fitted_write(int32_t unit, std::string_view fmt, const rt::OutList& items) {
  for (const std::string& record : fitted_lines(fmt, items, true)) line(unit, record);
}

}  // namespace pcr_writer

namespace {

std::vector<std::string> blank_separated(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// The line reader takes the word as one item of the kind written.
bool reader_takes(const std::string& word, char kind) {
  if (kind == 'N') return false;
  zorl::Line_Reader_State_Type saved = zorl::Line_Reader_State;
  std::string text = word;
  std::string format;
  zorl::Read_Line_Items(0, text, kind == 'I' ? "I" : "F", format);
  bool ok = zorl::Line_Reader_State.status == 0;
  zorl::Line_Reader_State = saved;
  if (!ok) return false;
  if (kind == 'I') {
    int32_t n = 0;
    return rt::read_ios(text, format, n) == 0;
  }
  float x = 0.0f;
  return rt::read_ios(text, format, x) == 0 && std::isfinite(x);
}

std::string unfit_line(size_t line_number, const std::string& value, const std::string& why) {
  return " => The value " + value + " in line " + std::to_string(line_number) + " of the new control file " + why;
}

}  // namespace

std::vector<std::string> Read_Back_Control_Text(const std::vector<std::string>& text,
                                                const std::vector<CONTROL_FILE_WRITER_Type::Written_Numbers>& kept) {
  std::vector<std::string> unfit;
  // The reader's verdict depends on the word and its kind alone (its state is
  // put back after each word), and a control file repeats most of its words
  // (codes, zeros): each is read once.
  std::unordered_map<std::string, bool> verdicts[2];  // F, I
  const auto takes = [&](const std::string& word, char kind) {
    if (kind == 'N') return false;
    std::unordered_map<std::string, bool>& seen = verdicts[kind == 'I' ? 1 : 0];
    const auto found = seen.find(word);
    if (found != seen.end()) return found->second;
    const bool ok = reader_takes(word, kind);
    seen.emplace(word, ok);
    return ok;
  };
  size_t next = 0;
  for (size_t i = 0; i < text.size() && next < kept.size(); ++i) {
    const CONTROL_FILE_WRITER_Type::Written_Numbers& k = kept[next];
    if (text[i] != k.record) continue;
    ++next;
    const std::vector<std::string> words = blank_separated(text[i]);
    size_t w = 0;
    for (size_t j = 0; j < k.numbers.size(); ++j) {
      const std::string& want = k.numbers[j];
      size_t at = w;
      while (at < words.size() && words[at] != want) ++at;
      if (at == words.size()) {
        unfit.push_back(unfit_line(i + 1, want, "runs into the field beside it"));
        continue;
      }
      w = at + 1;
      if (!takes(want, j < k.kinds.size() ? k.kinds[j] : 'F'))
        unfit.push_back(unfit_line(i + 1, want, "is no number the reader takes back"));
    }
  }
  if (next < kept.size()) unfit.push_back(" => The new control file lost the line: " + rt::trim(rt::adjustl(kept[next].record)));
  return unfit;
}

}  // namespace brovenix
