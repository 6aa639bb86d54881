// Superspace reflections: sin(theta)/lambda with modulation vectors, systematic
// absences (lattice, operators, magnetic), multiplicities, equivalence tests
// and the generation of main and satellite reflections.
#include <algorithm>
#include <cmath>
#include <limits>

#include "crystlib/superspace/zorl_superspacegroups.h"

namespace zorl {

namespace {

// Rounds halves away from zero, in single precision.
int32_t round_half_away(float x) { return static_cast<int32_t>(std::lround(x)); }

// The n x n rotation block of operator i, each element rounded to an integer.
std::vector<int32_t> rotation_block(const SPG_TYPE& g, int32_t i, int32_t n) {
  // Elements are stored row by row, so row 2, column 3 of a 4 x 4 block is at index 6. The
  // function times reads the block with the same layout.
  std::vector<int32_t> r(static_cast<size_t>(n * n));
  for (int32_t a = 1; a <= n; ++a)
    for (int32_t b = 1; b <= n; ++b) r[static_cast<size_t>((a - 1) * n + b - 1)] = Rational_Nint(g.Op(i).Mat(a, b));
  return r;
}

// The row vector h R.
std::vector<int32_t> times(const std::vector<int32_t>& h, const std::vector<int32_t>& r) {
  // The length of h sets the matrix order, so r must hold h.size() squared elements. Element j
  // sums h over column j of R, which is the way indices transform, not coordinates.
  const int32_t n = static_cast<int32_t>(h.size());
  std::vector<int32_t> k(h.size(), 0);
  for (int32_t j = 0; j < n; ++j)
    for (int32_t l = 0; l < n; ++l) k[static_cast<size_t>(j)] += h[static_cast<size_t>(l)] * r[static_cast<size_t>(l * n + j)];
  return k;
}

std::vector<int32_t> negated(std::vector<int32_t> v) {
  for (auto& x : v) x = -x;
  return v;
}

// h . t with t the translation of operator i, summed in single precision.
float phase_of(const std::vector<int32_t>& h, const SPG_TYPE& g, int32_t i) {
  // Column D of the matrix is the translation, and h pairs with its rows from 1 upwards.
  const int32_t D = g.Op_Dimension;
  float x = 0.0f;
  for (size_t k = 0; k < h.size(); ++k) x += static_cast<float>(h[k]) * Rational_To_Real(g.Op(i).Mat(static_cast<int32_t>(k) + 1, D));
  return x;
}

int32_t dimension_of(const std::vector<int32_t>& h, const SPG_TYPE& g) {
  return std::min(static_cast<int32_t>(h.size()), g.Op_Dimension - 1);
}

}  // namespace

// ---- Absences ---------------------------------------------------------------------

bool MH_ABSENT_SSG(const std::vector<int32_t>& H, const SUPERSPACEGROUP_TYPE& SSG) {
  const int32_t n = dimension_of(H, SSG);
  // Types 1 and 3 are decided by the operators that keep H, type 4 by the anti-translations alone.
  // Type 2 is absent for any H, and an unknown type is reported as not absent.
  switch (SSG.MagType) {
    case 1:
    case 3: {
      if (SSG.Multiplicity < 1) return true;
      int32_t sum = 0;
      for (int32_t i = 1; i <= SSG.Multiplicity; ++i) {
        const std::vector<int32_t> r = rotation_block(SSG, i, n);
        if (times(H, r) != H) continue;
        // The rounded cosine weighs the operator's rotation: a phase of 0 gives m = 1, 1/2 gives
        // -1 and 1/4 gives 0. The reflection is absent when the weighted traces cancel to zero.
        const float x = phase_of(H, SSG, i);
        const float c = static_cast<float>(std::cos(2.0 * M_PI * static_cast<double>(x)));
        const int32_t m = round_half_away(c);
        // Trace of the integer matrix m R (its n diagonal elements).
        for (int32_t a = 0; a < n; ++a) sum += m * r[static_cast<size_t>(a * n + a)];
      }
      return sum == 0;
    }
    case 2:
      return true;
    case 4: {
      // One anti-translation with a half-integer phase is enough to make the reflection present.
      // For (0,0,1/2,0), l = 1 gives x = 0.5 and a cosine of -1, so it is present; l = 2 gives x =
      // 1 and leaves it absent. With no anti-translation the answer stays absent.
      bool absent = true;
      for (int32_t j = 1; j <= SSG.Num_aLat; ++j) {
        float x = 0.0f;
        for (int32_t k = 1; k <= n; ++k) x += static_cast<float>(H[static_cast<size_t>(k - 1)]) * Rational_To_Real(SSG.Anti_Translations(k, j));
        if (round_half_away(static_cast<float>(std::cos(2.0 * M_PI * static_cast<double>(x)))) == -1) absent = false;
      }
      return absent;
    }
    default:
      return false;
  }
}

void Absent_SSG_Reflection(const std::vector<int32_t>& H, const SUPERSPACEGROUP_TYPE& SSG, bool Magnetic,
                           SSG_ABSENCE& v) {
  v = SSG_ABSENCE{};
  const int32_t n = dimension_of(H, SSG);
  // Only the first centring vector is tried here. Other centring translations in the operator list
  // are met by the loop below, since an identity rotation keeps H unchanged. With (1/2,1/2,0,0), H
  // = (1,0,0,0) gives 2x = 1, which is odd, and the function returns before the operator tests.
  if (SSG.Num_Lat > 0) {
    float x = 0.0f;
    for (int32_t k = 1; k <= n; ++k)
      x += static_cast<float>(H[static_cast<size_t>(k - 1)]) * Rational_To_Real(SSG.Centring_Translations(k, 1));
    if (round_half_away(2.0f * x) % 2 != 0) {
      v = {1, 1, 1, 0};
      return;
    }
  }
  bool extinct = false;
  // An operator that keeps H but shifts its phase by a non-integer extinguishes the reflection,
  // and one is enough to stop the search. For -x,-y,z+1/2,t and H = (0,0,1,0) the phase is 0.5, so
  // it is extinct; l = 2 gives 1 and is not. The tolerance of 2.0E-4 absorbs single-precision
  // error in fractions such as 1/3.
  for (int32_t i = 1; i <= SSG.Multiplicity && !extinct; ++i) {
    if (times(H, rotation_block(SSG, i, n)) != H) continue;
    const float x = phase_of(H, SSG, i);
    extinct = std::fabs(x - static_cast<float>(round_half_away(x))) > 2.0E-4f;
  }
  if (extinct) {
    v.Nuclear_Absent = 1;
    if (SSG.MagType == 2 || !Magnetic) return;
    // Mag_Kind 1 marks a reflection whose nuclear part is extinct but whose magnetic part remains.
    // The last line of the function uses 2 when both remain and 0 when there is no magnetic part.
    if (MH_ABSENT_SSG(H, SSG))
      v.Magnetic_Absent = 1;
    else
      v.Mag_Kind = 1;
    return;
  }
  if (SSG.MagType == 2) return;
  v.Mag_Kind = MH_ABSENT_SSG(H, SSG) ? 0 : 2;
}

// ---- Reflection tests ---------------------------------------------------------------

bool Same_Int_Vector(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
  if (b.size() < a.size()) return false;  // b too short cannot hold every element of a
  // Only the elements of a are compared, so the order of the arguments matters: a = (1,0,0)
  // matches b = (1,0,0,2), but not the other way round.
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

bool SSG_Hkl_Equivalent(const std::vector<int32_t>& h, const std::vector<int32_t>& k, const SUPERSPACEGROUP_TYPE& g,
                        const bool* Friedel) {
  int32_t n = g.NumOps;
  // When Centred is not 1 the reduced set is followed by its inversion images, so twice NumOps
  // operators are tried, capped at Multiplicity. For one reduced operator and an inversion, n
  // becomes 2.
  if (g.Centred != 1) n = std::min(g.Multiplicity, 2 * g.NumOps);
  const int32_t dim = dimension_of(h, g);
  for (int32_t i = 1; i <= n; ++i) {
    const std::vector<int32_t> hr = times(h, rotation_block(g, i, dim));
    if (hr == k) return true;
    // A null Friedel counts as false, and then -h R is not accepted as equivalent.
    if (Friedel && *Friedel && negated(hr) == k) return true;
  }
  return false;
}

bool SSG_Hkl_Absent_Centring(const std::vector<int32_t>& h, const std::vector<RATIONAL>& t, int32_t count) {
  // The count serves only as a switch: below 1 there is no centring and nothing is absent. The
  // single vector t is tested, with the same odd 2x rule as in Absent_SSG_Reflection.
  if (count < 1) return false;
  float x = 0.0f;
  for (size_t i = 0; i < h.size() && i < t.size(); ++i) x += static_cast<float>(h[i]) * Rational_To_Real(t[i]);
  return round_half_away(2.0f * x) % 2 != 0;
}

bool SSG_Hkl_Absent(const std::vector<int32_t>& h, const SUPERSPACEGROUP_TYPE& g) {
  const int32_t dim = dimension_of(h, g);
  for (int32_t i = 1; i <= g.Multiplicity; ++i) {
    if (times(h, rotation_block(g, i, dim)) != h) continue;
    const float x = phase_of(h, g, i);
    if (std::fabs(x - static_cast<float>(round_half_away(x))) > 2.0E-4f) return true;
  }
  return false;
}

namespace {

// Distinct images of h under operators 2..NumOps, a vector and its negative counted once.
int32_t distinct_images(const std::vector<int32_t>& h, const SUPERSPACEGROUP_TYPE& g) {
  const int32_t dim = dimension_of(h, g);
  // Starting with h itself stands for operator 1, the identity, so the loop begins at 2. Under
  // -x,-y,z,t the vector (1,0,0,0) goes to its own negative and the count stays 1, while (1,0,1,0)
  // goes to (-1,0,1,0) and the count becomes 2.
  std::vector<std::vector<int32_t>> list{h};
  for (int32_t i = 2; i <= g.NumOps; ++i) {
    const std::vector<int32_t> k = times(h, rotation_block(g, i, dim));
    const std::vector<int32_t> mk = negated(k);
    if (std::find(list.begin(), list.end(), k) != list.end() || std::find(list.begin(), list.end(), mk) != list.end())
      continue;
    list.push_back(k);
  }
  return static_cast<int32_t>(list.size());
}

}  // namespace

int32_t SSG_Hkl_Mult(const std::vector<int32_t>& h, const SUPERSPACEGROUP_TYPE& g, bool Friedel) {
  const int32_t m = g.NumOps < 2 ? 1 : distinct_images(h, g);
  // Images were counted up to sign, so the factor 2 brings the negatives back when Friedel pairs
  // are wanted or the centre lies at the origin. SSG_Hkl_Multiplicity applies that factor without
  // a condition.
  return (Friedel || g.Centred == 2) ? 2 * m : m;
}

int32_t SSG_Hkl_Multiplicity(const std::vector<int32_t>& H, const SUPERSPACEGROUP_TYPE& SSG) {
  if (SSG.NumOps <= 1) return 2;
  return 2 * distinct_images(H, SSG);
}

// ---- sin(theta)/lambda ----------------------------------------------------------------

namespace {

float s_of(float q1, float q2, float q3, const CELL_TYPE& c) {
  const float v = c.GR(1, 1) * q1 * q1 + c.GR(2, 2) * q2 * q2 + c.GR(3, 3) * q3 * q3 + 2.0f * c.GR(1, 2) * q1 * q2 +
                  2.0f * c.GR(1, 3) * q1 * q3 + 2.0f * c.GR(2, 3) * q2 * q3;
  // The result is half the length of q. The clamp keeps a form that rounding has pushed slightly
  // below zero from giving a NaN.
  return 0.5f * std::sqrt(std::max(v, 0.0f));
}

}  // namespace

float Main_Reflection_S(const std::vector<int32_t>& H, const CELL_TYPE& Cell) {
  return s_of(static_cast<float>(H.at(0)), static_cast<float>(H.at(1)), static_cast<float>(H.at(2)), Cell);
}

float Superspace_Reflection_S(const std::vector<int32_t>& H, const CELL_TYPE& Cell, int32_t N_Kv,
                              const rt::Array<float, 2>* Kv) {
  float q[3] = {static_cast<float>(H.at(0)), static_cast<float>(H.at(1)), static_cast<float>(H.at(2))};
  // The sum stops at the shortest of N_Kv, the extra indices in H and the columns of Kv. With H =
  // (1,0,0,1) and a first column (0.3,0,0), q becomes (1.3,0,0). A null Kv leaves the main
  // reflection's value.
  if (Kv && N_Kv >= 1)
    for (int32_t i = 1; i <= N_Kv && 3 + i <= static_cast<int32_t>(H.size()) && i <= Kv->size(2); ++i)
      for (int32_t c = 0; c < 3; ++c) q[c] += static_cast<float>(H[static_cast<size_t>(2 + i)]) * (*Kv)(c + 1, i);
  return s_of(q[0], q[1], q[2], Cell);
}

// ---- Generation ---------------------------------------------------------------------------

namespace {

struct Candidate {
  std::vector<int32_t> h;
  float s = 0.0f;
  int32_t mag_kind = 0;
};

// Steps shared by the two generators: main reflections, satellites, origin
// removal and absences. The capacity bound leaves room for every main
// reflection and both signs of every coefficient set around each of them.
std::vector<Candidate> candidates(const CELL_TYPE& cell, float smax, bool magnetic, const KVECT_INFO_TYPE* kinfo,
                                  const SUPERSPACEGROUP_TYPE* ssg, const bool* magnetic_only, bool satellites,
                                  float origin_threshold) {
  const int32_t d = kinfo ? kinfo->N_Kv : 0;
  // An index cannot exceed twice the cell length times sin(theta)/lambda, and the 1 adds a margin:
  // a length of 5 with smax 0.5 gives hmax = 6. The exact cut is the test of s against smax in the
  // loop.
  const int32_t hmax = round_half_away(2.0f * cell.Lengths(1) * smax + 1.0f);
  const int32_t kmax = round_half_away(2.0f * cell.Lengths(2) * smax + 1.0f);
  const int32_t lmax = round_half_away(2.0f * cell.Lengths(3) * smax + 1.0f);
  std::vector<Candidate> list;
  if (smax < 0.0f) return list;
  const int64_t mains = static_cast<int64_t>(2 * hmax + 1) * (2 * kmax + 1) * (2 * lmax + 1);
  const int64_t capacity = mains * (1 + (kinfo ? 2 * std::max(kinfo->N_Qc, 0) : 0));
  // Satellites share one limit, the largest Sintl_Max. Starting from the lowest float means that
  // with no entries every satellite is rejected.
  float ssat = -std::numeric_limits<float>::max();
  if (kinfo)
    for (int32_t i = 1; i <= kinfo->Sintl_Max.size(); ++i) ssat = std::max(ssat, kinfo->Sintl_Max(i));
  int64_t origin = -1;
  for (int32_t h = -hmax; h <= hmax; ++h)
    for (int32_t k = -kmax; k <= kmax; ++k)
      for (int32_t l = -lmax; l <= lmax; ++l) {
        std::vector<int32_t> H(static_cast<size_t>(3 + d), 0);
        H[0] = h;
        H[1] = k;
        H[2] = l;
        const float s = Main_Reflection_S(H, cell);
        if (s > smax) continue;
        if (static_cast<int64_t>(list.size()) >= capacity) goto mains_done;
        list.push_back({H, s, 0});
        if (s < origin_threshold) origin = static_cast<int64_t>(list.size()) - 1;
      }
mains_done:
  if (kinfo && satellites) {
    // The number of main reflections is fixed before satellites are appended, so satellites do not
    // get satellites of their own. The list is read by index because push_back may move its
    // storage.
    const size_t m = list.size();
    const rt::Array<float, 2>* kv = kinfo->Kv.allocated() ? &kinfo->Kv : nullptr;
    for (int32_t j = 1; j <= kinfo->N_Qc; ++j)
      for (size_t n = 0; n < m; ++n)
        for (int sign : {-1, 1}) {
          std::vector<int32_t> H = list[n].h;
          for (int32_t i = 1; i <= d; ++i) H[static_cast<size_t>(2 + i)] = sign * kinfo->Q_Coeff(i, j);
          const float s = Superspace_Reflection_S(H, cell, d, kv);
          if (s > ssat) continue;
          if (static_cast<int64_t>(list.size()) >= capacity) goto satellites_done;
          list.push_back({H, s, 0});
        }
  }
satellites_done:
  // The origin can go only now, because its satellites (0,0,0,1) and (0,0,0,-1) were built from
  // it. Satellites were appended behind the main reflections, so the stored position still holds.
  if (origin >= 0) list.erase(list.begin() + origin);
  if (ssg) {
    std::vector<Candidate> kept;
    for (Candidate& c : list) {
      SSG_ABSENCE v;
      Absent_SSG_Reflection(c.h, *ssg, magnetic, v);
      if (v.Lattice_Absent == 1 || (v.Nuclear_Absent == 1 && v.Magnetic_Absent == 1)) continue;
      // A null magnetic_only means no such filter. When it is on, reflections without a magnetic
      // part are dropped even if their nuclear part is present.
      if (magnetic_only && *magnetic_only && v.Mag_Kind == 0) continue;
      c.mag_kind = v.Mag_Kind;
      kept.push_back(std::move(c));
    }
    list = std::move(kept);
  }
  return list;
}

void sort_by_s(std::vector<Candidate>& list) {
  const int32_t n = static_cast<int32_t>(list.size());
  if (n < 2) return;
  std::vector<float> s(list.size());
  for (size_t i = 0; i < list.size(); ++i) s[i] = list[i].s;
  std::vector<int32_t> index(list.size());
  SORT(s, n, index);
  std::vector<Candidate> sorted;
  sorted.reserve(list.size());
  // SORT gives positions counted from 1, hence the - 1. Elements are moved out, so a position must
  // not occur twice in index.
  for (int32_t i = 0; i < n; ++i) sorted.push_back(std::move(list[static_cast<size_t>(index[static_cast<size_t>(i)] - 1)]));
  list = std::move(sorted);
}

void merge_equivalents(std::vector<Candidate>& list, const SUPERSPACEGROUP_TYPE& g) {
  // The list must already be sorted by s: the search for partners of n stops at the first s more
  // than 1.0E-4 away. The operator count follows the rule of SSG_Hkl_Equivalent, and here a vector
  // and its negative are always merged.
  const int32_t nops = g.Centred == 1 ? g.NumOps : std::min(2 * g.NumOps, g.Multiplicity);
  const size_t count = list.size();
  std::vector<size_t> mark(count, 0);  // 0: not yet in a group, else first position + 1
  std::vector<std::pair<size_t, size_t>> groups;
  for (size_t n = 0; n < count; ++n) {
    if (mark[n] != 0) continue;
    mark[n] = n + 1;
    size_t last = n;
    const int32_t dim = dimension_of(list[n].h, g);
    for (size_t m = n + 1; m < count && std::fabs(list[m].s - list[n].s) <= 1.0E-4f; ++m) {
      if (mark[m] != 0) continue;
      for (int32_t i = 1; i <= nops; ++i) {
        const std::vector<int32_t> k = times(list[n].h, rotation_block(g, i, dim));
        if (k == list[m].h || negated(k) == list[m].h) {
          mark[m] = n + 1;
          last = m;
          break;
        }
      }
    }
    groups.emplace_back(n, last);
  }
  std::vector<Candidate> merged;
  for (const auto& [first, last] : groups) {
    size_t choice = first;
    int best = -1;
    // Members of other groups can lie between first and last, so the mark is checked again. The
    // member with the most positive indices represents the group; the strict comparison keeps the
    // earlier one on a tie, and best = -1 lets a vector with no positive index be chosen.
    for (size_t p = first; p <= last; ++p) {
      if (mark[p] != first + 1) continue;
      const int positive = static_cast<int>(std::count_if(list[p].h.begin(), list[p].h.end(), [](int32_t x) { return x > 0; }));
      if (positive > best) {
        best = positive;
        choice = p;
      }
    }
    Candidate c = list[choice];
    // Flipping the sign of the whole vector keeps it in the same group: (-1,2,0,1) becomes
    // (1,-2,0,-1).
    if (!c.h.empty() && c.h[0] < 0) c.h = negated(c.h);
    merged.push_back(std::move(c));
  }
  list = std::move(merged);
}

int32_t harmonic_of(const std::vector<int32_t>& H, const KVECT_INFO_TYPE* kinfo) {
  if (!kinfo) return 0;
  const int32_t d = kinfo->N_Kv;
  // Signs are ignored, since both signs of a coefficient set are generated. With sets 1 and 2 for
  // one modulation vector, (1,0,0,-2) is harmonic 2. The first matching set wins, and 0 means that
  // none matched.
  for (int32_t j = 1; j <= kinfo->N_Qc; ++j) {
    bool same = true;
    for (int32_t i = 1; i <= d && same; ++i)
      same = std::abs(H[static_cast<size_t>(2 + i)]) == std::abs(kinfo->Q_Coeff(i, j));
    if (same) return j;
  }
  return 0;
}

SREFLECT_TYPE record_of(const Candidate& c, const KVECT_INFO_TYPE* kinfo, const SUPERSPACEGROUP_TYPE* ssg) {
  SREFLECT_TYPE r;
  r.H.allocate(static_cast<int32_t>(c.h.size()));
  for (size_t i = 0; i < c.h.size(); ++i) r.H(static_cast<int32_t>(i) + 1) = c.h[i];
  r.Harmonic = harmonic_of(c.h, kinfo);
  r.S = c.s;
  r.Mult = ssg ? SSG_Hkl_Multiplicity(c.h, *ssg) : 1;
  r.Mag_Kind = c.mag_kind;
  return r;
}

}  // namespace

void Generate_Superspace_Reflections(const CELL_TYPE& Cell, float Smax, int32_t& NRef, std::vector<SREFLECT_TYPE>& Ref,
                                     bool Magnetic, const KVECT_INFO_TYPE* Kinfo, const SUPERSPACEGROUP_TYPE* SSG,
                                     SSG_Generation_Options options) {
  Ref.clear();
  std::vector<Candidate> list = candidates(Cell, Smax, Magnetic, Kinfo, SSG, options.magnetic_only, true, 1.0E-5f);
  // Merging forces the sort even if sorted order was not asked for, because merge_equivalents
  // relies on neighbours in s. Records are made last, so that multiplicities are computed only for
  // the reflections that remain.
  if (options.sorted || options.merge_equivalents) sort_by_s(list);
  if (SSG && options.merge_equivalents) merge_equivalents(list, *SSG);
  for (const Candidate& c : list) Ref.push_back(record_of(c, Kinfo, SSG));
  NRef = static_cast<int32_t>(Ref.size());
}

void Generate_Superspace_Reflection_List(const CELL_TYPE& Cell, float Smax, SREFLECT_LIST_TYPE& List, bool Magnetic,
                                         const KVECT_INFO_TYPE* Kinfo, bool Sorted, const SUPERSPACEGROUP_TYPE* SSG) {
  List.Ref.clear();
  const bool satellites = Kinfo && Kinfo->N_Kv >= 1;
  // Unlike Generate_Superspace_Reflections, this form has no magnetic-only filter and no merging,
  // uses a smaller origin threshold, and adds satellites only when there is at least one
  // modulation vector.
  std::vector<Candidate> list = candidates(Cell, Smax, Magnetic, Kinfo, SSG, nullptr, satellites, 1.0E-8f);
  if (Sorted) sort_by_s(list);
  for (const Candidate& c : list) List.Ref.push_back(record_of(c, Kinfo, SSG));
  List.NRef = static_cast<int32_t>(List.Ref.size());
}

}  // namespace zorl
