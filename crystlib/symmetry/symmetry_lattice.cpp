// Lattice centring: the module's current lattice set from a letter or from
// vectors, the lattice and centre of a complete operator list, and the
// closure of a list of centring vectors with the letter it describes.
#include "crystlib/symmetry/symmetry_internal.h"

namespace zorl {

using namespace symmetry_detail;

namespace {

constexpr float third = 1.0f / 3.0f;
constexpr float two_thirds = 2.0f / 3.0f;

// Centring vectors (besides the null one) of the standard lattices.
struct Standard_Lattice {
  char letter;
  int index;
  int count;  // null vector included
  // Only the first count - 1 rows are copied; the rest stay zero. 'P' needs no row, 'F' fills all
  // three.
  float v[3][3];
};
constexpr Standard_Lattice standard_lattices[7] = {
    {'P', 1, 1, {}},
    {'A', 2, 2, {{0.0f, 0.5f, 0.5f}}},
    {'B', 3, 2, {{0.5f, 0.0f, 0.5f}}},
    {'C', 4, 2, {{0.5f, 0.5f, 0.0f}}},
    {'I', 5, 2, {{0.5f, 0.5f, 0.5f}}},
    {'R', 6, 3, {{two_thirds, third, third}, {third, two_thirds, two_thirds}}},
    {'F', 7, 4, {{0.5f, 0.5f, 0.0f}, {0.5f, 0.0f, 0.5f}, {0.0f, 0.5f, 0.5f}}},
};

// The letter of a lattice symbol: the first character that is neither a
// blank nor "-"; without one, the letter of the last scan.
char scan_letter(std::string_view symbol) {
  for (char c : symbol)
    if (c != ' ' && c != '-') {
      // The letter is remembered before anyone has tested it, so a wrong one also becomes the
      // fallback for a later symbol made of blanks and "-" only.
      Symmetry_State.Last_Lattice_Letter = c;
      return c;
    }
  return Symmetry_State.Last_Lattice_Letter;
}

void start_lattice() {
  // Column 1 holds the null vector in every lattice. The setters begin with this and then fill
  // columns from 2 on, so a symbol that is refused leaves a lattice with the null vector alone.
  Current_Lattice.Num_Vectors = 1;
  for (int i = 1; i <= 3; ++i) Current_Lattice.Vectors(i, 1) = 0.0f;
}

// Stores a standard lattice; false when the letter is not one.
bool set_standard(char c) {
  // The cast to unsigned char comes first because toupper is undefined for negative values other
  // than EOF, which a plain char can hold.
  const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const Standard_Lattice& l : standard_lattices) {
    if (l.letter != u) continue;
    Current_Lattice.Letter = std::string(1, u);
    Current_Lattice.Index = l.index;
    Current_Lattice.Num_Vectors = l.count;
    // Column k takes row k - 2, since column 1 is the null vector: for 'R' column 2 becomes (2/3,
    // 1/3, 1/3) and column 3 becomes (1/3, 2/3, 2/3).
    for (int k = 2; k <= l.count; ++k)
      for (int i = 1; i <= 3; ++i) Current_Lattice.Vectors(i, k) = l.v[k - 2][i - 1];
    return true;
  }
  return false;
}

}  // namespace

// Takes standard letters in either case. X and Z end in an error here because a letter alone says
// nothing about their vectors; those go through Set_Lattice_Centring.
void Set_Lattice_Letter(std::string_view symbol) {
  Reset_Symmetry_Error();
  const char c = scan_letter(symbol);
  start_lattice();
  if (set_standard(c)) return;
  Current_Lattice.Letter = std::string(1, c);
  if (c == 'X' || c == 'x' || c == 'Z' || c == 'z')
    Set_Symmetry_Error("Unconventional Lattice Symbol Z needs centring vectors");
  else
    Set_Symmetry_Error(std::string("Wrong Lattice Symbol ") + c);
}

// A standard letter wins: count and vectors are then ignored and the table supplies the centring.
// The given vectors matter only for X or Z, and both of these are stored under the letter "Z" with
// index 8.
void Set_Lattice_Centring(std::string_view symbol, std::optional<int32_t> count,
                          const rt::Array<float, 2>* vectors) {
  Reset_Symmetry_Error();
  const char c = scan_letter(symbol);
  start_lattice();
  if (set_standard(c)) return;
  if (c == 'X' || c == 'x' || c == 'Z' || c == 'z') {
    // Count, pointer and allocated storage must all be present, or the call ends in the error
    // below. The count is then limited by the columns that exist: 5 with a three-column array
    // keeps 3, and a negative count becomes 0.
    if (count && vectors && vectors->allocated()) {
      // The table holds 192 vectors: at most 191 given ones are kept.
      const int32_t n = std::clamp<int32_t>(*count, 0, std::min<int32_t>(Max_Lattice_Vectors - 1,
                                                                          static_cast<int32_t>(vectors->size(2))));
      Current_Lattice.Letter = "Z";
      Current_Lattice.Index = 8;
      // Num_Vectors includes the null vector, so given vector k lands in column k + 1.
      Current_Lattice.Num_Vectors = n + 1;
      for (int32_t k = 1; k <= n; ++k)
        for (int i = 1; i <= 3; ++i) Current_Lattice.Vectors(i, k + 1) = (*vectors)(i, k);
      return;
    }
    Current_Lattice.Letter = std::string(1, c);
    Set_Symmetry_Error("Unconventional Lattice Symbol Z needs centring vectors");
    return;
  }
  Current_Lattice.Letter = std::string(1, c);
  Set_Symmetry_Error(std::string("Wrong Lattice Symbol ") + c);
}

namespace {

// Derives lattice, centre and crystal system from a complete operator list. Without an explicit
// text the letter comes from comparing the pure translations with the standard ones; with a text
// only their presence counts, giving 'P' or 'Z', and the text's own letter is not kept. Besides
// its output arguments it changes Current_Lattice, through Set_Lattice_Centring.
void complete_fixed(int32_t& crystal_system, int32_t& centre_code, int32_t& lattice_index,
                    int32_t n, const Rotation_List& rotations, const Translation_List& translations,
                    std::string& lattice_symbol, RealVec3& centre, std::string& lattice_letter,
                    bool explicit_text, char text_letter) {
  static constexpr int standard[6][3] = {{0, 6, 6}, {6, 0, 6}, {6, 6, 0},
                                         {6, 6, 6}, {8, 4, 4}, {4, 8, 8}};
  // Caps n by the shorter list, so that the k - 1 indexing below stays inside both.
  n = std::min<int32_t>(n, static_cast<int32_t>(std::min(rotations.size(), translations.size())));
  crystal_system = 0;
  centre_code = 1;
  lattice_index = 0;
  centre = RealVec3{};
  lattice_symbol = "  ";
  char letter = explicit_text ? text_letter : ' ';
  std::vector<RealVec3> pure;
  if (letter == ' ') {
    bool flag[7] = {};  // A B C I R F Z
    for (int32_t k = 1; k <= n; ++k) {
      if (!is_identity(rotations[k - 1])) continue;
      const RealVec3& t = translations[k - 1];
      const int w[3] = {nint(12.0f * t(1)), nint(12.0f * t(2)), nint(12.0f * t(3))};
      // Null means every component rounds to 0 twelfths, that is, lies within about 1/24 of zero.
      // This drops the identity operator itself.
      if (w[0] == 0 && w[1] == 0 && w[2] == 0) continue;
      pure.push_back(t);
      bool matched = false;
      for (int r = 0; r < 6 && !matched; ++r)
        if (w[0] == standard[r][0] && w[1] == standard[r][1] && w[2] == standard[r][2]) {
          // Rows 4 and 5 are the two R vectors and share flag 4.
          flag[r < 5 ? r : 4] = true;
          matched = true;
        }
      if (!matched) flag[6] = true;
    }
    // Two different face centrings imply the third: (0, 1/2, 1/2) + (1/2, 0, 1/2) = (1/2, 1/2, 1),
    // which is (1/2, 1/2, 0) in the cell. Two of the three flags therefore already mean F, and the
    // single-face flags are cleared.
    if (static_cast<int>(flag[0]) + static_cast<int>(flag[1]) + static_cast<int>(flag[2]) >= 2) {
      flag[0] = flag[1] = flag[2] = flag[3] = false;
      flag[5] = true;
    } else {
      // P is only the starting value; the loop below replaces it as soon as one flag is set.
      letter = 'P';
      lattice_index = 1;
    }
    static constexpr char letters[7] = {'A', 'B', 'C', 'I', 'R', 'F', 'Z'};
    for (int r = 0; r < 7; ++r)
      if (flag[r]) {
        letter = letters[r];
        lattice_index = r + 2;
      }
  } else if (n < 2) {
    letter = 'P';
    lattice_index = 1;
  } else {
    // Starts at the second operator, so the first one must be the plain identity. Translations are
    // collected here without a null test.
    for (int32_t k = 2; k <= n; ++k)
      if (is_identity(rotations[k - 1])) pure.push_back(translations[k - 1]);
    letter = pure.empty() ? 'P' : 'Z';
    lattice_index = pure.empty() ? 1 : 8;
  }
  lattice_letter = rt::fit(std::string(1, letter), std::max<int>(1, static_cast<int>(lattice_letter.size())));
  if (letter == ' ') {
    Set_Symmetry_Error(" Lattice Type couldn't be determined");
    return;
  }
  // The array gets at least one column even when there is no pure translation; the count passed on
  // with it is still 0 then.
  rt::Array<float, 2> list(3, std::max<int>(1, static_cast<int>(pure.size())));
  for (size_t k = 0; k < pure.size(); ++k)
    for (int i = 1; i <= 3; ++i) list(i, static_cast<rt::index_t>(k + 1)) = pure[k](i);
  // For a standard letter the setter uses its own table and ignores the list; for 'Z' the
  // collected translations become the centring vectors.
  Set_Lattice_Centring(std::string(1, letter), static_cast<int32_t>(pure.size()), &list);
  for (int32_t k = 1; k <= n; ++k) {
    // An inversion with translation t maps x to t - x and so leaves t/2 in place: t = (1/2, 0, 0)
    // puts the centre at (1/4, 0, 0), with code 0. A null translation means a centre at the
    // origin, code 2. Code 1, set at the start, remains when no inversion occurs.
    if (!is_minus_identity(rotations[k - 1])) continue;
    const RealVec3& t = translations[k - 1];
    if (nint(12.0f * t(1)) == 0 && nint(12.0f * t(2)) == 0 && nint(12.0f * t(3)) == 0) {
      centre_code = 2;
    } else {
      centre_code = 0;
      for (int i = 1; i <= 3; ++i) centre(i) = 0.5f * t(i);
    }
  }
  std::string family(1, ' ');
  Rotation_List rots(rotations.begin(), rotations.begin() + n);
  Crystal_System_From_Rotations(n, rots, crystal_system, family);
  // The index minus 1 is a valid position because each path above sets lattice_index to a value
  // from 1 to 8 together with the letter.
  lattice_symbol = family.substr(0, 1) + Lattice_Letters[static_cast<size_t>(lattice_index - 1)];
}

}  // namespace

void Complete_Fixed_Group(int32_t& crystal_system, int32_t& centre_code, int32_t& lattice_index,
                          int32_t n, const Rotation_List& rotations,
                          const Translation_List& translations, std::string& lattice_symbol,
                          RealVec3& centre, std::string& lattice_letter,
                          std::optional<std::string_view> lattice_text) {
  // Only the first character is looked at. A missing or empty text, or one that starts with a
  // blank, asks for the letter to be worked out from the operators.
  const char c = lattice_text && !lattice_text->empty() ? (*lattice_text)[0] : ' ';
  complete_fixed(crystal_system, centre_code, lattice_index, n, rotations, translations,
                 lattice_symbol, centre, lattice_letter, c != ' ', c);
}

void Complete_Fixed_Group_Z(int32_t& crystal_system, int32_t& centre_code, int32_t& lattice_index,
                            int32_t n, const Rotation_List& rotations,
                            const Translation_List& translations, std::string& lattice_symbol,
                            RealVec3& centre, std::string& lattice_letter) {
  // Behaves as with a non-blank lattice text: every pure translation is a
  // centring vector of an explicit (Z) lattice.
  complete_fixed(crystal_system, centre_code, lattice_index, n, rotations, translations,
                 lattice_symbol, centre, lattice_letter, true, 'Z');
}

namespace {

// Applied to the sum of three absolute differences, so the components share it: a deviation of
// 0.0003 in each is already too much.
constexpr float vector_tol = 0.0006f;
// Equals 1 - vector_tol: a reduced component above it is taken as a whole cell edge that rounding
// left just below 1.
constexpr float lattice_bound = 0.9994f;

float abs_sum(const float* v) { return std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2]); }
bool matches(const float* a, const float* b) {
  return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]) < vector_tol;
}
// Largest rounded reciprocal of the components, used as the highest multiple of the vector worth
// trying: (0, 1/2, 1/2) gives 2, and the R vectors give 3. Components within the tolerance count
// as 0, which also avoids dividing by zero.
int multiple_bound(const float* v) {
  int b = 0;
  bool first = true;
  for (int i = 0; i < 3; ++i) {
    const int value = std::fabs(v[i]) > vector_tol ? nint(1.0f / v[i]) : 0;
    b = first ? value : std::max(b, value);
    first = false;
  }
  return b;
}

}  // namespace

// Rewrites count and vectors in place: duplicates and null vectors go, and sums missing from the
// list are added. The caller's column count is the upper limit, so the array should be wider than
// the input: given A and B, a third column is needed for C before the list can be recognised as F.
void Get_Lattice_Type_From_Centring(int32_t& count, rt::Array<float, 2>& vectors,
                                    std::string& letter) {
  assign_out(letter, "P");
  if (count == 0) return;
  const int32_t capacity = vectors.allocated() ? static_cast<int32_t>(vectors.size(2)) : 0;
  const int32_t n0 = std::clamp<int32_t>(count, 0, capacity);
  std::vector<std::array<float, 3>> list(static_cast<size_t>(n0));
  for (int32_t k = 1; k <= n0; ++k)
    for (int i = 1; i <= 3; ++i) list[k - 1][i - 1] = vectors(i, k);
  // Duplicates (a vector with a plain sum below the tolerance removes none).
  std::vector<std::array<float, 3>> copy = list;
  if (n0 >= 2) {
    for (int32_t i = 0; i + 1 < n0; ++i) {
      if (copy[i][0] + copy[i][1] + copy[i][2] < vector_tol) continue;
      // Duplicates are zeroed rather than erased, so the indices of both loops stay valid; the
      // next step drops them along with null vectors that were given.
      for (int32_t j = i + 1; j < n0; ++j)
        if (matches(copy[i].data(), copy[j].data())) copy[j] = {0.0f, 0.0f, 0.0f};
    }
  }
  list.clear();
  for (const auto& v : copy)
    if (abs_sum(v.data()) >= vector_tol) list.push_back(v);
  // Closure under p a + q b reduced into the cell, in passes.
  bool full = false;
  // A pass that adds nothing ends the loop. It must end, since the list can only grow and never
  // beyond capacity.
  for (;;) {
    const size_t start_count = list.size();
    for (size_t i = 0; i < start_count && !full; ++i) {
      const size_t count_at_i = list.size();
      // Starting at j = i pairs a vector with itself too, which brings in its own multiples: twice
      // (1/3, 2/3, 2/3) reduces to (2/3, 1/3, 1/3).
      for (size_t j = i; j < count_at_i && !full; ++j) {
        // Copies, not references: the push_back below may move the list's storage while a and b
        // are still in use.
        const std::array<float, 3> a = list[i], b = list[j];
        const int ba = multiple_bound(a.data()), bb = multiple_bound(b.data());
        for (int p = 0; p <= ba && !full; ++p)
          for (int q = 0; q <= bb && !full; ++q) {
            RealVec3 w{};
            for (int k = 0; k < 3; ++k)
              w(k + 1) = static_cast<float>(p) * a[k] + static_cast<float>(q) * b[k];
            w = reduce_into_cell(w);
            const float wv[3] = {w(1), w(2), w(3)};
            if (abs_sum(wv) < vector_tol) continue;
            // Such a component stands for 0, so keeping the vector would add a near copy of one
            // that has 0 there.
            if (wv[0] > lattice_bound || wv[1] > lattice_bound || wv[2] > lattice_bound) continue;
            bool known = false;
            for (const auto& v : list)
              if (matches(v.data(), wv)) {
                known = true;
                break;
              }
            if (known) continue;
            // The caller's list cannot take more: the closure stops there.
            if (static_cast<int32_t>(list.size()) >= capacity) {
              full = true;
              break;
            }
            list.push_back({wv[0], wv[1], wv[2]});
          }
      }
    }
    if (full || list.size() == start_count) break;
  }
  // Writing back cannot overrun the array: the list starts with at most capacity vectors, and one
  // is added only while it holds fewer.
  count = static_cast<int32_t>(list.size());
  for (int32_t k = 1; k <= count; ++k)
    for (int i = 1; i <= 3; ++i) vectors(i, k) = list[k - 1][i - 1];
  const float I[3] = {0.5f, 0.5f, 0.5f}, A[3] = {0.0f, 0.5f, 0.5f}, B[3] = {0.5f, 0.0f, 0.5f},
              C[3] = {0.5f, 0.5f, 0.0f}, R1[3] = {two_thirds, third, third},
              R2[3] = {third, two_thirds, two_thirds};
  if (count == 1) {
    const float* v = list[0].data();
    if (matches(v, I)) assign_out(letter, "I");
    else if (matches(v, A)) assign_out(letter, "A");
    else if (matches(v, B)) assign_out(letter, "B");
    else if (matches(v, C)) assign_out(letter, "C");
  } else if (count == 2) {
    // Duplicates are gone by now, so two vectors that both pass are one of each, in either order.
    // The F test below relies on the same.
    auto is_r = [&](const float* v) { return matches(v, R1) || matches(v, R2); };
    if (is_r(list[0].data()) && is_r(list[1].data())) assign_out(letter, "R");
  } else if (count == 3) {
    auto is_f = [&](const float* v) { return matches(v, A) || matches(v, B) || matches(v, C); };
    if (is_f(list[0].data()) && is_f(list[1].data()) && is_f(list[2].data())) assign_out(letter, "F");
  } else if (count >= 4) {
    assign_out(letter, "Z");
  }
  // A list of null vectors only names no centring: it stays "P", as an
  // empty list does (a "Z" without vectors is a lattice no setter accepts).
}

}  // namespace zorl
