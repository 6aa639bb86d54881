// Propagation-vector groups: equivalence of wave vectors, the little group
// G(k), the star of k and its cosets, the space group of G(k) and the report.
#include <algorithm>
#include <string>
#include <vector>

#include "crystlib/groups/zorl_propagation_vectors.h"
#include "crystlib/math/zorl_math_general.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace zorl {

namespace {

RealVec3 negated(const RealVec3& v) {
  RealVec3 w{};
  for (int i = 1; i <= 3; ++i) w(i) = -v(i);
  return w;
}

// Copies column s of the star table; s counts from 1, and arm 1 is the input vector k.
RealVec3 arm(const GROUP_K_TYPE& gk, int32_t s) {
  RealVec3 v{};
  for (int i = 1; i <= 3; ++i) v(i) = gk.Star_Arms(i, s);
  return v;
}

// The integer vector n satisfies the centring condition of the lattice letter.
bool lattice_condition(const IntVec3& n, std::string_view lattice) {
  // Only the first letter counts, in either case. An empty text becomes a blank and ends in the
  // default branch.
  const char letter = lattice.empty() ? ' ' : static_cast<char>(rt::upper(lattice.substr(0, 1))[0]);
  // Sums of rounded components; 64-bit so that huge components cannot overflow.
  const int64_t n1 = n(1), n2 = n(2), n3 = n(3);
  // These are the reflection conditions of the centred lattices. Under I, (1,1,0) has the even sum
  // 2 and passes while (1,0,0) fails; under R, (1,1,0) gives 0 and passes. A negative sum is no
  // problem, since only a zero remainder is asked for. An unknown letter makes no vector
  // equivalent, not even one to itself.
  switch (letter) {
    case 'P': return true;
    case 'A': return (n2 + n3) % 2 == 0;
    case 'B': return (n1 + n3) % 2 == 0;
    case 'C': return (n1 + n2) % 2 == 0;
    case 'I': return (n1 + n2 + n3) % 2 == 0;
    case 'F': return (n1 + n2) % 2 == 0 && (n1 + n3) % 2 == 0 && (n2 + n3) % 2 == 0;
    case 'R': return (-n1 + n2 + n3) % 3 == 0;
    default: return false;
  }
}

// Integrality is tested before rounding; otherwise a component of 0.5 would be rounded to an
// integer and could pass.
bool integral_and_centred(const RealVec3& d, std::string_view lattice) {
  if (!Is_Integral_Vector(d)) return false;
  IntVec3 n{};
  for (int i = 1; i <= 3; ++i) n(i) = nint(d(i));
  return lattice_condition(n, lattice);
}

// Text of operator j of the parent, trailing blanks removed.
std::string op_text(const SPACE_GROUP_TYPE& g, int32_t j) {
  // Yields an empty text for a number outside the list or a parent without texts, so callers can
  // pass unused zero entries.
  if (j < 1 || j > g.Multiplicity || !g.Op_Texts.allocated()) return {};
  return rt::trim(g.Op_Texts(j));
}

std::string i3(int32_t n) { return rt::write_string("(I3)", n); }
std::string three_reals(const RealVec3& v) { return rt::write_string("(3F8.4)", v(1), v(2), v(3)); }

}  // namespace

// k and -k differ by 2k, so that vector must belong to the reciprocal lattice. For k = (0.5,0,0)
// it is (1,0,0): accepted for P, refused for C because 1 + 0 is odd.
bool Is_K_Equiv_Minus_K(const RealVec3& k, std::string_view lattice) {
  RealVec3 twice{};
  for (int i = 1; i <= 3; ++i) twice(i) = 2.0f * k(i);
  return integral_and_centred(twice, lattice);
}

// Two vectors are equivalent when their difference is a reciprocal lattice vector. (0.75,0,0) and
// (-0.25,0,0) differ by (1,0,0), which is enough for P but not for I.
bool Is_K_Equivalent(const RealVec3& h, const RealVec3& k, std::string_view lattice) {
  RealVec3 d{};
  for (int i = 1; i <= 3; ++i) d(i) = h(i) - k(i);
  return integral_and_centred(d, lattice);
}

// Applies the parent's operators to k one by one. An image equivalent to k puts the operator into
// G(k), one equivalent to a known arm into that arm's coset, and any other image opens a new arm.
// Operator 1 is taken to be the identity, which is why the loops start at 2.
void Group_Of_K(const RealVec3& k, const SPACE_GROUP_TYPE& G, GROUP_K_TYPE& gk, std::optional<bool> extend) {
  gk = GROUP_K_TYPE{};
  gk.Parent_Group = G;
  gk.Op_Numbers(1) = 1;
  // Op_Numbers holds two lists: G(k) grows from the front, and the representative of arm s sits at
  // Max_Gk_Op_Numbers + 1 - s, growing backwards. Arm 1 therefore uses the last slot.
  gk.Op_Numbers(Max_Gk_Op_Numbers) = 1;
  gk.Cosets(1, 1) = 1;
  gk.Num_Arms = 1;
  gk.Num_Gk = 1;
  for (int i = 1; i <= 3; ++i) gk.Star_Arms(i, 1) = k(i);
  gk.Minus_K_Equivalent = true;

  const std::string& letter = G.Lattice_Letter;
  const int32_t nr = G.Num_Reduced_Ops;
  const RealVec3 minus_k = negated(k);
  // Operators that exist in the parent's list (an empty or odd record
  // examines fewer instead of reading past its list).
  auto rotation_of = [&](int32_t j) -> const IntMat3& { return G.Ops(j).Rotation; };
  const int32_t available = G.Ops.allocated() ? std::min<int32_t>(G.Multiplicity, G.Ops.size()) : 0;
  int32_t last;
  // Without an inversion in the parent, -k belongs to the star only if some operator produces it,
  // so the reduced operators are searched.
  if (G.Centre_Code == 1) {
    gk.Minus_K_In_Star = false;
    for (int32_t j = 2; j <= std::min(nr, available); ++j)
      if (Is_K_Equivalent(Int_Matrix_Times_Real3(k, rotation_of(j)), minus_k, letter)) gk.Minus_K_In_Star = true;
    gk.Minus_K_Equivalent = Is_K_Equivalent(minus_k, k, letter);
    last = nr;
  } else {
    // With an inversion -k is in the star at once. Operator nr + 1 opens the second half of the
    // list, and the scan covers both halves.
    gk.Minus_K_In_Star = true;
    gk.Minus_K_Equivalent = nr + 1 <= available
                                ? Is_K_Equivalent(Int_Matrix_Times_Real3(k, rotation_of(nr + 1)), k, letter)
                                : Is_K_Equivalent(minus_k, k, letter);
    last = 2 * nr;
  }
  last = std::min(last, available);

  // Starts at 1 because row 1 holds the representative. Column 1 is counted by Num_Gk instead.
  std::vector<int32_t> filled(Max_Star_Arms + 1, 1);  // rows used in each column of Cosets
  for (int32_t j = 2; j <= last; ++j) {
    const RealVec3 h = Int_Matrix_Times_Real3(k, rotation_of(j));
    if (Is_K_Equivalent(h, k, letter)) {
      if (gk.Num_Gk == Max_Star_Arms) continue;  // no room: a real space group never gets here
      ++gk.Num_Gk;
      gk.Op_Numbers(gk.Num_Gk) = j;
      gk.Cosets(gk.Num_Gk, 1) = j;
      continue;
    }
    int32_t found = 0;
    // Arm 1 cannot match here, since an image equivalent to k was handled above; a match is thus 2
    // or higher.
    for (int32_t s = 1; s <= gk.Num_Arms && !found; ++s)
      if (Is_K_Equivalent(h, arm(gk, s), letter)) found = s;
    if (found) {
      if (filled[found] == Max_Star_Arms) continue;
      gk.Cosets(++filled[found], found) = j;
    } else {
      if (gk.Num_Arms == Max_Star_Arms) continue;
      // For P and k = (0.25,0,0), an operator giving (-0.25,0,0) differs from k by 0.5, not an
      // integer, so it opens arm 2 and is stored in Cosets(1, 2) and the last slot but one of
      // Op_Numbers.
      ++gk.Num_Arms;
      for (int i = 1; i <= 3; ++i) gk.Star_Arms(i, gk.Num_Arms) = h(i);
      gk.Op_Numbers(Max_Gk_Op_Numbers + 1 - gk.Num_Arms) = j;
      gk.Cosets(1, gk.Num_Arms) = j;
    }
  }

  // The test asks whether extend was passed, not what it holds. Nothing is added when k is
  // equivalent to -k or when -k is not in the star.
  if (!extend || gk.Minus_K_Equivalent || !gk.Minus_K_In_Star) return;
  for (int32_t s = 2; s <= gk.Num_Arms; ++s) {
    if (!Is_K_Equivalent(arm(gk, s), minus_k, gk.Parent_Group.Lattice_Letter)) continue;
    // The coset leading to -k is appended behind G(k), up to its first zero entry, while Num_Gk
    // keeps its value. With four operators in each, the extension fills slots 5 to 8.
    for (int32_t i = 1; i <= Max_Star_Arms; ++i) {
      if (gk.Cosets(i, s) == 0) return;
      gk.Op_Numbers(gk.Num_Gk + i) = gk.Cosets(i, s);
    }
    return;
  }
}

// Every operator of G(k) goes to the generators. Stopping at the first
// operator beyond the reduced set (plus the inversion) would lose, for a
// centric parent whose G(k) holds a product with the inversion but not the
// inversion itself (a mirror without its two-fold axis), that operator and
// build a group smaller than G(k); handing over all of them closes to G(k)
// in every case, and redundant generators do no harm.
void SpaceGroup_Of_K(const GROUP_K_TYPE& gk, SPACE_GROUP_TYPE& result, std::optional<bool> extend) {
  // The result is cleared before the parent is read, so it must not be the Parent_Group of gk
  // itself.
  result = SPACE_GROUP_TYPE{};
  const SPACE_GROUP_TYPE& parent = gk.Parent_Group;
  std::vector<std::string> generators;
  generators.reserve(static_cast<size_t>(std::max(parent.Multiplicity, 0)) + 2);
  auto add = [&](int32_t j) {
    std::string text = op_text(parent, j);
    if (!text.empty()) generators.push_back(text);
  };
  for (int32_t i = 2; i <= gk.Num_Gk; ++i) add(gk.Op_Numbers(i));
  // The slots behind Num_Gk are filled by Group_Of_K when it was given extend as well; zero
  // entries are passed over.
  if (extend && !gk.Minus_K_Equivalent)
    for (int32_t i = gk.Num_Gk + 1; i <= 2 * gk.Num_Gk; ++i)
      if (gk.Op_Numbers(i) != 0) add(gk.Op_Numbers(i));
  const char letter = parent.Lattice_Letter.empty() ? ' ' : parent.Lattice_Letter[0];
  // Centring translations are generators of their own. F needs only two: (1/2,1/2,0) + (1/2,0,1/2)
  // is (0,1/2,1/2) up to a whole translation. R needs one, whose double is the other centring.
  switch (letter) {
    case 'A': generators.push_back("x,y+1/2,z+1/2"); break;
    case 'B': generators.push_back("x+1/2,y,z+1/2"); break;
    case 'C': generators.push_back("x+1/2,y+1/2,z"); break;
    case 'I': generators.push_back("x+1/2,y+1/2,z+1/2"); break;
    case 'R': generators.push_back("x+2/3,y+1/3,z+1/3"); break;
    case 'F':
      generators.push_back("x+1/2,y+1/2,z");
      generators.push_back("x+1/2,y,z+1/2");
      break;
    default: break;
  }
  Set_SpaceGroup(" ", result, &generators, static_cast<int32_t>(generators.size()), "GEN");
}

// Looks for an operator of G(k) that takes k1 to k2. The image is compared directly, without the
// lattice condition of Is_K_Equivalent, so vectors differing by a lattice vector are not matched
// through it.
bool Is_Equivalent_Under_Gk(const RealVec3& k1, const RealVec3& k2, const GROUP_K_TYPE& gk,
                            std::optional<bool> negative) {
  const SPACE_GROUP_TYPE& parent = gk.Parent_Group;
  // The sign change is tried only on request, when k is equivalent to -k and the parent's
  // Centre_Code is not 2.
  const bool also_negative = negative.value_or(false) && parent.Centre_Code != 2 && gk.Minus_K_Equivalent;
  for (int32_t i = 1; i <= gk.Num_Gk; ++i) {
    const int32_t j = gk.Op_Numbers(i);
    if (j < 1 || j > parent.Multiplicity || !parent.Ops.allocated()) continue;
    const RealVec3 v = Int_Matrix_Times_Real3(k1, parent.Ops(j).Rotation);
    if (Same_Real3(k2, v)) return true;
    if (also_negative && Same_Real3(k2, negated(v))) return true;
  }
  return false;
}

// Expects a gk filled by Group_Of_K and writes to unit 6 unless told otherwise.
void Write_Group_Of_K_Info(const GROUP_K_TYPE& gk, std::optional<int32_t> unit) {
  const int32_t lun = unit.value_or(6);
  const SPACE_GROUP_TYPE& parent = gk.Parent_Group;
  auto line = [&](const std::string& text) { rt::write(lun, "(A)", text); };

  int width = 0;
  for (int32_t j = 1; j <= parent.Multiplicity; ++j) width = std::max(width, static_cast<int>(op_text(parent, j).size()));
  const RealVec3 k = arm(gk, 1);
  // The second half of this range comes from the extension step of Group_Of_K, so the list of
  // numerals relies on gk having been built with extend.
  const int32_t n_ext = (!gk.Minus_K_Equivalent && gk.Minus_K_In_Star) ? 2 * gk.Num_Gk : gk.Num_Gk;

  line("");
  line("      PROPAGATION VECTOR GROUP INFORMATION");
  line("      ====================================");
  line("");
  line(" => The input propagation vector is: K=(" + three_reals(k) + " )");
  if (gk.Minus_K_Equivalent)
    line(" =>  K .. IS .. equivalent to -K, the extended little group is G(k) ");
  else if (gk.Minus_K_In_Star)
    line(" =>  K .. IS NOT .. equivalent to -K, the extended little group is G(k,-k) ");
  else
    line(" => -K .. IS NOT .. in the star of k, the extended little group is G(k,-k)=G(k) ");
  line(" => The operators following the k-vectors constitute the co-set decomposition G[Gk]");
  line("    The list of equivalent k-vectors are also given on the right of operators.     ");

  std::string numerals = " => Numerals of the extended little group operators:  {";
  if (n_ext < 2) {
    numerals += i3(gk.Op_Numbers(1)) + "}";
  } else {
    for (int32_t i = 1; i <= n_ext; ++i) {
      // True at i = 49, 97 and so on: the full line is written and the text starts afresh.
      if (i > 1 && (i - 1) % 48 == 0) {  // 48 numbers to a line
        line(numerals);
        numerals.clear();
      }
      numerals += i3(gk.Op_Numbers(i)) + (i < n_ext ? "," : " }");
    }
  }
  line(numerals);
  line(" => The star of K is formed by the following " + i3(gk.Num_Arms) + " vectors:");
  line("");

  for (int32_t s = 1; s <= gk.Num_Arms; ++s) {
    const RealVec3 a = arm(gk, s);
    // Both prefixes are 11 characters wide, which keeps the arms aligned.
    const std::string prefix = Is_K_Equivalent(a, negated(k), parent.Lattice_Letter) ? "  Eqv. -K: " : std::string(11, ' ');
    const std::string label = rt::fit("k_" + std::to_string(s), 4);
    const int32_t representative = gk.Op_Numbers(Max_Gk_Op_Numbers + 1 - s);
    line("");
    line(prefix + label + " = (" + three_reals(a) + " )    Op: (" + i3(representative) + ") " +
         op_text(parent, representative));
    // Row 1 was printed with the arm as its representative; the first zero ends the coset.
    for (int32_t row = 2; row <= Max_Star_Arms; ++row) {
      const int32_t j = gk.Cosets(row, s);
      if (j == 0) break;
      // The image is computed afresh from k, so it may differ from the printed arm by a lattice
      // vector.
      const RealVec3 image = (j >= 1 && j <= parent.Multiplicity) ? Int_Matrix_Times_Real3(k, parent.Ops(j).Rotation) : RealVec3{};
      line(std::string(49, ' ') + "Op: (" + i3(j) + ") " + rt::fit(op_text(parent, j), width) + "  -> ( " +
           three_reals(image) + " )");
    }
  }

  line("");
  line(" => G_k has the following symmetry operators: ");
  line("");
  for (int32_t i = 1; i <= gk.Num_Gk; ++i)
    line("    " + i3(i) + " SYMM(" + i3(gk.Op_Numbers(i)) + ") = " + op_text(parent, gk.Op_Numbers(i)));

  // Printed even when -k is in the star, which is why the advice in the text is conditional.
  if (!gk.Minus_K_Equivalent && parent.Centre_Code == 1) {
    line("");
    line(" => The original space group is non-centrosymmetric and K is not equivalent to -K");
    line("    If the vector k=-K does not appear within the arm of the K-vector, the propagation");
    line("    vector k=-K should be included in applications where final vector components have ");
    line("    to be real values.   ");
    line("");
  }
}

}  // namespace zorl
