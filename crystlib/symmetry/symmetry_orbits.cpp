// Orbits, multiplicities and site symmetry of points in space groups and
// magnetic space groups, and the lattice-vector tests they rest on.
#include "crystlib/symmetry/symmetry_internal.h"

namespace zorl {

using namespace symmetry_detail;

namespace {

constexpr float h = 0.5f, t1 = 1.0f / 3.0f, t2 = 2.0f / 3.0f;

// Wraps the three components in a view because Is_Integral_Vector takes a Vector_View; the lattice
// tests in these routines end in this check.
bool integral(const RealVec3& v) { return Is_Integral_Vector(Vector_View<const float>(v.data(), 3)); }

RealVec3 minus(const RealVec3& a, const RealVec3& b) {
  RealVec3 d{};
  for (int i = 1; i <= 3; ++i) d(i) = a(i) - b(i);
  return d;
}

// The letter of a lattice text compared blank-padded: a one-character
// letter, or '\0' when the text holds more.
char letter_of(std::string_view letter) {
  // A blank text also gives '\0', which Is_Lattice_Vector treats like 'P': only integral vectors
  // pass.
  const std::string t = rt::trim(letter);
  return t.size() == 1 ? t[0] : '\0';
}

// Saves the tolerance of the general-mathematics module, sets 0.001 for the
// multiplicity routines and restores it on leaving.
struct Multiplicity_Tolerance {
  // The member initializer runs before the constructor body, so the caller's tolerance is captured
  // before 0.001 replaces it.
  float saved = Get_Epsilon();
  Multiplicity_Tolerance() { Set_Epsilon(0.001f); }
  ~Multiplicity_Tolerance() { Set_Epsilon(saved); }
};

// Counts the images of x that differ modulo the lattice. Operator 1 is taken as the identity and
// represented by x itself, so the result is at least 1 even when multiplicity is 0.
int32_t count_images(const RealVec3& x, int32_t multiplicity, const auto& op, std::string_view letter) {
  std::vector<RealVec3> kept{x};
  for (int32_t j = 2; j <= multiplicity; ++j) {
    const RealVec3 y = reduce_into_cell(Apply_Real_Op(op(j), x));
    bool repeat = false;
    for (const RealVec3& k : kept)
      if (Is_Lattice_Vector(minus(k, y), letter)) {
        repeat = true;
        break;
      }
    if (!repeat) kept.push_back(y);
  }
  return static_cast<int32_t>(kept.size());
}

}  // namespace

// Computes R x + t without reducing into the cell; callers that want coordinates inside the cell
// reduce the result themselves.
RealVec3 Apply_Real_Op(const SYM_OPER_TYPE& op, const RealVec3& point) {
  RealVec3 y = times(op.Rotation, point);
  for (int i = 1; i <= 3; ++i) y(i) += op.Translation(i);
  return y;
}

// True when v is integral or differs from a centring vector of the letter by an integral vector. A
// letter without a case, such as 'P', accepts integral vectors only.
bool Is_Lattice_Vector(const RealVec3& v, std::string_view letter) {
  if (integral(v)) return true;
  // Testing c - v alone covers both signs, since each set contains its own negatives modulo 1: for
  // R, -(2/3, 1/3, 1/3) is equivalent to (1/3, 2/3, 2/3).
  static const std::vector<RealVec3> A{{{0, h, h}}}, B{{{h, 0, h}}}, C{{{h, h, 0}}}, I{{{h, h, h}}},
      R{{{t2, t1, t1}}, {{t1, t2, t2}}}, F{{{0, h, h}}, {{h, 0, h}}, {{h, h, 0}}};
  const std::vector<RealVec3>* list = nullptr;
  switch (letter_of(letter)) {
    case 'A': case 'a': list = &A; break;
    case 'B': case 'b': list = &B; break;
    case 'C': case 'c': list = &C; break;
    case 'I': case 'i': list = &I; break;
    case 'R': case 'r': list = &R; break;
    case 'F': case 'f': list = &F; break;
    // 'Z' takes its centring from the shared Current_Lattice, so the answer depends on the lattice
    // held there at the time of the call, not on any group passed by the caller.
    case 'Z':
      for (int32_t k = 2; k <= std::min(Current_Lattice.Num_Vectors, Max_Lattice_Vectors); ++k) {
        const RealVec3 c{{Current_Lattice.Vectors(1, k), Current_Lattice.Vectors(2, k), Current_Lattice.Vectors(3, k)}};
        if (integral(minus(c, v))) return true;
      }
      return false;
    default: return false;
  }
  for (const RealVec3& c : *list)
    if (integral(minus(c, v))) return true;
  return false;
}

// The return value must be read together with index: true with 0 means v is integral, true with i
// means it matches column i, and false also leaves 0. The count n is clamped to the columns
// present.
bool Is_Lattice_Vector_Of_List(const RealVec3& v, const rt::Array<float, 2>& list, int32_t n,
                               int32_t& index) {
  index = 0;
  if (integral(v)) return true;
  const int32_t m = list.allocated() ? std::min<int32_t>(n, static_cast<int32_t>(list.size(2))) : 0;
  for (int32_t i = 1; i <= m; ++i) {
    const RealVec3 c{{list(1, i), list(2, i), list(3, i)}};
    if (integral(minus(c, v))) {
      index = i;
      return true;
    }
  }
  return false;
}

// Names the centring from its non-trivial vectors: none gives P, more than three gives Z, and so
// does a single vector that matches no table row.
void Lattice_Letter_From_Vectors(int32_t n, const rt::Array<float, 2>& vectors, std::string& letter) {
  static constexpr int twelfths[6][3] = {{0, 6, 6}, {6, 0, 6}, {6, 6, 0}, {6, 6, 6}, {8, 4, 4}, {4, 8, 8}};
  if (n > 3) return assign_out(letter, "Z");
  if (n <= 0) return assign_out(letter, "P");
  bool flag[5] = {};  // A B C I R
  for (int32_t k = 1; k <= n && k <= vectors.size(2); ++k) {
    // Working in rounded twelfths makes halves and thirds exact integers, so 0.6667 becomes 8 and
    // 0.5 becomes 6. Nothing is reduced modulo 1, so components must already lie in the cell to
    // match.
    const int w[3] = {nint(12.0f * vectors(1, k)), nint(12.0f * vectors(2, k)), nint(12.0f * vectors(3, k))};
    int found = -1;
    for (int r = 0; r < 6 && found < 0; ++r)
      if (w[0] == twelfths[r][0] && w[1] == twelfths[r][1] && w[2] == twelfths[r][2]) found = r < 5 ? r : 4;
    if (found < 0) return assign_out(letter, "Z");
    flag[found] = true;
  }
  // Two face centrings imply the third: (0, 1/2, 1/2) + (1/2, 0, 1/2) equals (1/2, 1/2, 0) modulo
  // 1. Flags rather than a count keep a repeated vector from passing as F.
  if (static_cast<int>(flag[0]) + static_cast<int>(flag[1]) + static_cast<int>(flag[2]) >= 2)
    return assign_out(letter, "F");
  std::string l = "P";
  static constexpr const char* names[5] = {"A", "B", "C", "I", "R"};
  for (int r = 0; r < 5; ++r)
    if (flag[r]) l = names[r];
  assign_out(letter, l);
}

int32_t Position_Multiplicity(const RealVec3& x, const SPACE_GROUP_TYPE& group) {
  const Multiplicity_Tolerance tolerance;
  // The declared multiplicity is capped by the operators stored; with none allocated, only x
  // itself is counted.
  const int32_t m = group.Ops.allocated() ? std::min<int32_t>(group.Multiplicity, static_cast<int32_t>(group.Ops.size())) : 0;
  return count_images(x, m, [&](int32_t j) -> const SYM_OPER_TYPE& { return group.Ops(j); }, group.Lattice_Letter) *
         group.Num_Lattice_Points;
}

int32_t Position_Multiplicity_Mag(const RealVec3& x, const MAGNETIC_SPACE_GROUP_TYPE& group) {
  const Multiplicity_Tolerance tolerance;
  const int32_t m = group.Ops.allocated() ? std::min<int32_t>(group.Multiplicity, static_cast<int32_t>(group.Ops.size())) : 0;
  return count_images(x, m, [&](int32_t j) -> const SYM_OPER_TYPE& { return group.Ops(j); }, group.Lattice_Type) *
         group.Num_Lat;
}

// Site multiplicity over group multiplicity, so 4 positions under 8 operators give 0.5. A group
// with multiplicity 0 gives 0 instead of a division by zero.
float Position_Occupancy_Factor(const RealVec3& x, const SPACE_GROUP_TYPE& group) {
  const Multiplicity_Tolerance tolerance;
  const int32_t m = Position_Multiplicity(x, group);
  return group.Multiplicity > 0 ? static_cast<float>(m) / static_cast<float>(group.Multiplicity) : 0.0f;
}

namespace {

// Orbit of x over operators 2..multiplicity; a repeat differs from a kept
// image by a lattice vector of both letters.
void orbit(const RealVec3& x, int32_t multiplicity, const auto& op, std::string_view group_letter,
           std::string_view letter, bool unreduced, int32_t& count, std::vector<RealVec3>& images,
           std::vector<int32_t>* numbers) {
  // Sized for the largest possible orbit, with at least one entry so that images[0] exists.
  // Entries from count onward stay zero and are not images, so callers must stop at count.
  images.assign(static_cast<size_t>(std::max(multiplicity, 1)), RealVec3{});
  if (numbers) numbers->assign(images.size(), 0);
  images[0] = x;
  if (numbers) (*numbers)[0] = 1;
  count = 1;
  for (int32_t j = 2; j <= multiplicity; ++j) {
    RealVec3 y = Apply_Real_Op(op(j), x);
    if (!unreduced) y = reduce_into_cell(y);
    bool repeat = false;
    for (int32_t k = 0; k < count && !repeat; ++k) {
      const RealVec3 d = minus(images[static_cast<size_t>(k)], y);
      repeat = Is_Lattice_Vector(d, group_letter) && Is_Lattice_Vector(d, letter);
    }
    if (repeat) continue;
    images[static_cast<size_t>(count)] = y;
    if (numbers) (*numbers)[static_cast<size_t>(count)] = j;
    ++count;
  }
}

int32_t ops_of(const SPACE_GROUP_TYPE& g) {
  return g.Ops.allocated() ? std::min<int32_t>(g.Multiplicity, static_cast<int32_t>(g.Ops.size())) : 0;
}
int32_t ops_of(const MAGNETIC_SPACE_GROUP_TYPE& g) {
  return g.Ops.allocated() ? std::min<int32_t>(g.Multiplicity, static_cast<int32_t>(g.Ops.size())) : 0;
}

// Collects the operators that bring x back onto itself after a whole-cell shift s, i.e. R x + t +
// s = x. Shifts are the outer loops, so operator numbers come out grouped by shift, not ascending.
// Only shifts of -1, 0 and 1 per axis are tried.
void stabilizer(const RealVec3& x, int32_t multiplicity, const auto& op, float tolerance, int32_t& order,
                std::vector<int32_t>& numbers, std::vector<RealVec3>& shifts) {
  numbers.assign(static_cast<size_t>(std::max(multiplicity, 1)), 0);
  shifts.assign(numbers.size(), RealVec3{});
  // Entry 0 is the identity with zero shift, which is why the search starts at operator 2.
  numbers[0] = 1;
  order = 1;
  for (int s1 = -1; s1 <= 1; ++s1)
    for (int s2 = -1; s2 <= 1; ++s2)
      for (int s3 = -1; s3 <= 1; ++s3)
        for (int32_t j = 2; j <= multiplicity; ++j) {
          const RealVec3 y = Apply_Real_Op(op(j), x);
          const RealVec3 s{{static_cast<float>(s1), static_cast<float>(s2), static_cast<float>(s3)}};
          float d = 0.0f;
          // For x = (0.5, 0, 0) and an inversion, y - x is (-1, 0, 0), so the shift (1, 0, 0)
          // brings the sum to 0.
          for (int i = 1; i <= 3; ++i) d += std::fabs(y(i) - x(i) + s(i));
          // The bound on order keeps the writes below inside arrays sized by multiplicity.
          if (d > tolerance || order >= multiplicity) continue;
          numbers[static_cast<size_t>(order)] = j;
          shifts[static_cast<size_t>(order)] = s;
          ++order;
        }
}

}  // namespace

void Point_Orbit(const RealVec3& x, const SPACE_GROUP_TYPE& group, int32_t& count,
                 std::vector<RealVec3>& images, std::vector<int32_t>* op_numbers, Orbit_Options options) {
  // By default of "P", centring copies are listed as images of their own; group_lattice folds them
  // into one.
  const std::string_view letter = options.group_lattice ? std::string_view(group.Lattice_Letter) : "P";
  orbit(x, ops_of(group), [&](int32_t j) -> const SYM_OPER_TYPE& { return group.Ops(j); }, group.Lattice_Letter,
        letter, options.unreduced, count, images, op_numbers);
  // Moves coordinates from [0, 1) to [-0.5, 0.5), so 0.75 becomes -0.25 and 0.5 becomes -0.5. It
  // runs after the orbit is complete, so it cannot affect the search for repeats.
  if (options.shift)
    for (int32_t k = 0; k < count; ++k)
      for (int i = 1; i <= 3; ++i)
        if (images[static_cast<size_t>(k)](i) >= 0.5f) images[static_cast<size_t>(k)](i) -= 1.0f;
}

void Point_Orbit_Mag(const RealVec3& x, const MAGNETIC_SPACE_GROUP_TYPE& group, int32_t& count,
                     std::vector<RealVec3>& images, std::vector<int32_t>* op_numbers) {
  orbit(x, ops_of(group), [&](int32_t j) -> const SYM_OPER_TYPE& { return group.Ops(j); }, "P", "P", false, count,
        images, op_numbers);
}

// Each image carries the moment produced by the first operator that reaches it; later operators
// landing on the same position are dropped by orbit without comparing moments.
void Point_Moment_Orbit_Mag(const RealVec3& x, const RealVec3& moment, const MAGNETIC_SPACE_GROUP_TYPE& group,
                            int32_t& count, std::vector<RealVec3>& images, std::vector<RealVec3>& moments,
                            std::vector<int32_t>* op_numbers) {
  // Operator numbers are needed here to choose the moment rotation, even when the caller passes no
  // op_numbers.
  std::vector<int32_t> numbers;
  orbit(x, ops_of(group), [&](int32_t j) -> const SYM_OPER_TYPE& { return group.Ops(j); }, "P", "P", false, count,
        images, &numbers);
  moments.assign(images.size(), RealVec3{});
  moments[0] = moment;
  for (int32_t k = 1; k < count; ++k) {
    const int32_t j = numbers[static_cast<size_t>(k)];
    // An operator without a stored moment part leaves the moment unchanged.
    const bool has_mop = group.MOps.allocated() && j <= group.MOps.size();
    moments[static_cast<size_t>(k)] = has_mop ? times(group.MOps(j).Rotation, moment) : moment;
  }
  if (op_numbers) *op_numbers = numbers;
}

// Builds the full orbit, then splits it into classes connected by the operators in op_list. With
// four images and a list {1, 2} whose operator 2 swaps first with third and second with fourth,
// the classes are 1, 2, 1, 2.
void Point_Orbit_Split(const RealVec3& x, const SPACE_GROUP_TYPE& group, const std::vector<int32_t>& op_list,
                       int32_t& count, std::vector<RealVec3>& images, std::vector<int32_t>& classes,
                       Orbit_Options options) {
  const std::string letter = options.primitive ? std::string("P") : group.Lattice_Letter;
  const int32_t m = ops_of(group);
  orbit(x, m, [&](int32_t j) -> const SYM_OPER_TYPE& { return group.Ops(j); }, group.Lattice_Letter, letter,
        options.unreduced, count, images, nullptr);
  // Zero marks an image not yet classed. The vector may grow but never shrinks, so a larger caller
  // buffer keeps its size.
  classes.assign(std::max(classes.size(), images.size()), 0);
  int32_t c = 1;
  for (int32_t k0 = 0; k0 < count; ++k0) {
    if (classes[static_cast<size_t>(k0)] != 0) continue;
    // The starting image gets its number only from an operator that maps it onto itself, so the
    // list needs the identity. A zero ends the list early, and numbers outside 1..m are skipped.
    for (size_t e = 0; e < op_list.size() && static_cast<int32_t>(e) < m; ++e) {
      const int32_t g = op_list[e];
      if (g == 0) break;
      if (g < 1 || g > m) continue;
      RealVec3 y = Apply_Real_Op(group.Ops(g), images[static_cast<size_t>(k0)]);
      if (!options.unreduced) y = reduce_into_cell(y);
      for (int32_t k = 0; k < count; ++k) {
        if (classes[static_cast<size_t>(k)] != 0) continue;
        if (Is_Lattice_Vector(minus(images[static_cast<size_t>(k)], y), letter)) {
          classes[static_cast<size_t>(k)] = c;
          break;
        }
      }
    }
    ++c;
  }
}

// Shares its search with the magnetic variant; the two differ in group type and in the tolerance
// on the summed coordinate deviation.
void Site_Stabilizer(const RealVec3& x, const SPACE_GROUP_TYPE& group, int32_t& order,
                     std::vector<int32_t>& op_numbers, std::vector<RealVec3>& shifts) {
  stabilizer(x, ops_of(group), [&](int32_t j) -> const SYM_OPER_TYPE& { return group.Ops(j); }, Site_Eps, order,
             op_numbers, shifts);
}

void Site_Stabilizer_Mag(const RealVec3& x, const MAGNETIC_SPACE_GROUP_TYPE& group, int32_t& order,
                         std::vector<int32_t>& op_numbers, std::vector<RealVec3>& shifts) {
  stabilizer(x, ops_of(group), [&](int32_t j) -> const SYM_OPER_TYPE& { return group.Ops(j); }, Site_Eps_Mag,
             order, op_numbers, shifts);
}

}  // namespace zorl
