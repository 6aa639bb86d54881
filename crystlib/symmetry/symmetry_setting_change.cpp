// Changes of setting: a magnetic space group in a new cell, a space group in
// a non-conventional setting (real rotations), the similar group generated
// from the transformed operators, the generalised symbol of a generator
// list, the copy back to integer rotations and the products g times an
// operator. A change of setting is the matrix P whose columns are the new
// axes and the origin p: x' = P^-1 (x - p), (R, t) -> (P^-1 R P, P^-1 (t + (R - I) p)).
#include <cmath>

#include "crystlib/symmetry/symmetry_internal.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry_settings.h"
#include "runtime/format.h"

namespace zorl {

using namespace symmetry_detail;

namespace {

// Compared with sums over three components: a translation reduced into the cell whose components
// add up to less than this counts as zero, and two translations closer than this count as the
// same.
constexpr float Centring_Eps = 0.0002f;
// Upper limit of the list and also the column count of the array handed to
// Get_Lattice_Type_From_Centring, so the two must change together.
constexpr int32_t Max_Centring = 192;

RealMat3 mat_mul(const RealMat3& a, const RealMat3& b) {
  RealMat3 c{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      for (int k = 1; k <= 3; ++k) c(i, j) += a(i, k) * b(k, j);
  return c;
}
RealVec3 mat_vec(const RealMat3& a, const RealVec3& v) {
  RealVec3 w{};
  for (int i = 1; i <= 3; ++i)
    for (int k = 1; k <= 3; ++k) w(i) += a(i, k) * v(k);
  return w;
}
RealMat3 transposed(const RealMat3& a) {
  RealMat3 t{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) t(i, j) = a(j, i);
  return t;
}
// Uses the shared Math_Tolerance.eps, so changing that tolerance also changes which transformed
// operators count as duplicates, and with it the operator counts found below.
bool same_matrix(const RealMat3& a, const RealMat3& b) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      if (std::fabs(a(i, j) - b(i, j)) > Math_Tolerance.eps) return false;
  return true;
}
bool same_vector(const RealVec3& a, const RealVec3& b) {
  for (int i = 1; i <= 3; ++i)
    if (std::fabs(a(i) - b(i)) > Math_Tolerance.eps) return false;
  return true;
}
// Signed, so it tests for zero only where no component is negative: (0.5,-0.5,0) would add up to
// 0. Callers reduce the vector into the cell first.
float component_sum(const RealVec3& v) { return v(1) + v(2) + v(3); }
float distance_sum(const RealVec3& a, const RealVec3& b) {
  return std::fabs(a(1) - b(1)) + std::fabs(a(2) - b(2)) + std::fabs(a(3) - b(3));
}
// The image (R - I) p + t of a translation under the origin shift p.
RealVec3 shifted_translation(const IntMat3& r, const RealVec3& t, const RealVec3& p) {
  // For an inversion with t = 0 and p = (1/4,0,0) the x component is -1/4 + 0 - 1/4 = -1/2. The
  // result is still in the old axes; callers apply the inverse matrix and reduce it into the cell,
  // where it becomes 1/2 if the axes are unchanged.
  RealVec3 w = times(r, p);
  for (int i = 1; i <= 3; ++i) w(i) += t(i) - p(i);
  return w;
}
RealVec3 column(const RealMat3& a, int j) {
  RealVec3 v{};
  for (int i = 1; i <= 3; ++i) v(i) = a(i, j);
  return v;
}

// Lattice translations of the new cell: images of the old centring vectors
// and of the old unit translations, and for a larger cell the images of the
// old lattice points inside it, until d - 1 new ones are found.
struct Centring_List {
  std::vector<RealVec3> v;
  // Beyond the limit a vector is dropped silently, and duplicates are not checked here.
  void add(const RealVec3& w) {
    if (static_cast<int32_t>(v.size()) < Max_Centring) v.push_back(w);
  }
};
Centring_List candidate_centring(const RealMat3& q, const rt::Array<float, 2>* old, int32_t num_old,
                                 float d) {
  Centring_List list;
  // Column 1 is the zero translation and is skipped. With num_old at 0 or 1 the loop does not run,
  // so old is not read when the group has no allocated vectors.
  for (int32_t k = 2; k <= num_old; ++k) {
    RealVec3 c{};
    for (int i = 1; i <= 3; ++i) c(i) = (*old)(i, k);
    const RealVec3 w = reduce_into_cell(mat_vec(q, c));
    // An old centring vector can become a whole translation of the new cell, for instance when a
    // centred cell is reduced to a primitive one; it then reduces to zero and is no centring any
    // more.
    if (component_sum(w) >= Centring_Eps) list.add(w);
  }
  for (int j = 1; j <= 3; ++j) {
    // Column j of the inverse matrix is the old unit translation j in new coordinates. If the a
    // axis is doubled, column 1 is (1/2,0,0), a centring of the new cell.
    const RealVec3 w = reduce_into_cell(column(q, j));
    if (component_sum(w) >= Centring_Eps) list.add(w);
  }
  if (d > 1.0f) {
    const int n = static_cast<int>(std::lround(d));
    // A cell n times larger holds at most n - 1 further points per old one, so the search stops
    // there. Often it ends earlier for lack of new points: with a doubled, n = 2 and the list
    // already has (1/2,0,0), so target is 2, but each trial point reduces to zero or to that
    // vector.
    const size_t target = list.v.size() + static_cast<size_t>(n - 1);
    for (int i = 0; i < n && list.v.size() < target; ++i)
      for (int j = 0; j < n && list.v.size() < target; ++j)
        for (int k = 0; k < n && list.v.size() < target; ++k) {
          if (i == 0 && j == 0 && k == 0) continue;
          RealVec3 ijk{};
          ijk(1) = static_cast<float>(i);
          ijk(2) = static_cast<float>(j);
          ijk(3) = static_cast<float>(k);
          const RealVec3 w = reduce_into_cell(mat_vec(q, ijk));
          if (component_sum(w) < Centring_Eps) continue;
          bool known = false;
          for (const RealVec3& u : list.v) known = known || distance_sum(u, w) < Centring_Eps;
          if (!known) list.add(w);
          if (static_cast<int32_t>(list.v.size()) >= Max_Centring) return list;
        }
  }
  return list;
}

// Cleans and names the list, makes it the module's current lattice and
// returns the letter; the list is rewritten with its final count. With
// keep_all, one to three translations that form no conventional centring
// (which the naming calls P) are kept as an explicit Z lattice instead of
// being dropped, so that no lattice translation of the new cell is lost.
// Cleans and closes the list (Get_Lattice_Type_From_Centring), rewrites it
// with its final count, leaves it also in vectors (3 x 192) and returns the
// lattice letter.
std::string close_centring(Centring_List& list, rt::Array<float, 2>& vectors) {
  int32_t count = static_cast<int32_t>(list.v.size());
  vectors = rt::Array<float, 2>(3, Max_Centring);
  for (int32_t k = 1; k <= count; ++k)
    for (int i = 1; i <= 3; ++i) vectors(i, k) = list.v[static_cast<size_t>(k - 1)](i);
  std::string letter;
  // Count and vectors go in and come back changed, which is why the count is clamped and the list
  // resized and refilled from the array afterwards.
  Get_Lattice_Type_From_Centring(count, vectors, letter);
  count = std::clamp<int32_t>(count, 0, Max_Centring);
  list.v.resize(static_cast<size_t>(count));
  for (int32_t k = 1; k <= count; ++k)
    for (int i = 1; i <= 3; ++i) list.v[static_cast<size_t>(k - 1)](i) = vectors(i, k);
  return rt::fit(letter, 1);
}

std::string settle_lattice(Centring_List& list, bool keep_all = false) {
  rt::Array<float, 2> vectors;
  std::string letter = close_centring(list, vectors);
  const int32_t count = static_cast<int32_t>(list.v.size());
  if (keep_all && letter == "P" && count > 0) letter = "Z";
  // Replaces the module's current lattice, a shared state. Setting_Change_NonConv reads the number
  // of lattice points and the lattice index from it after this call, so no other lattice may be
  // set in between. The count passed leaves out the zero translation.
  Set_Lattice_Centring(letter, count, &vectors);
  return letter;
}

// Joins a setting text and its volume factor, as in "<setting> -> det:   2.0000". The result is
// fitted to 80 characters, so with a long setting the factor at the end is what gets cut.
std::string det_text(std::string_view text, float value) {
  return rt::fit(rt::trim(rt::adjustl(text)) + " -> det: " + rt::write_string("(F8.4)", value), 80);
}

}  // namespace

// ---------------------------------------------------------------------------
// Magnetic space group in a new setting
// ---------------------------------------------------------------------------

void Setting_Change_MagGroup(std::string_view setting, const MAGNETIC_SPACE_GROUP_TYPE& in,
                             MAGNETIC_SPACE_GROUP_TYPE& out, std::optional<bool> inverse) {
  // Clears out first, so it must not be the same object as in. The work then runs from the text to
  // the matrix, its inverse, the new lattice, the transformed operators and the derived fields. An
  // error returns at once, leaving out empty or only partly filled, so callers have to check the
  // error state.
  out = MAGNETIC_SPACE_GROUP_TYPE{};
  Reset_Symmetry_Error();
  if (rt::trim(setting).empty()) {
    Set_Symmetry_Error(" => The string containing the setting change is empty!");
    return;
  }
  RealMat3 m{};
  RealVec3 p{};
  Setting_From_Text(setting, m, p, "abc;");
  if (Str_Error_State.error) {
    // A text the setting reader cannot read defines no transformation.
    Set_Symmetry_Error(" => Wrong setting! " + rt::trim(Str_Error_State.message));
    return;
  }
  const float d = Determinant_Real3(m);
  // A negative determinant would change the handedness of the axes. A determinant of 0 passes here
  // and is left to the inversion, whose flag is tested before 1 / d is formed.
  if (d < 0.0f) {
    Set_Symmetry_Error(" => The transformation matrix should have a positive determinant!");
    return;
  }
  // The reader gives the new axes as rows; pm holds them as columns, the form the operator
  // formulas need, and a is its inverse.
  RealMat3 pm = transposed(m), a{}, m_inverse{};
  int32_t ifail = 0;
  Invert_Real_Matrix3(pm, a, ifail);
  if (ifail != 0) {
    Set_Symmetry_Error(" => Wrong setting! Inversion Matrix Failed in Setting_Change_MagGroup!");
    return;
  }
  // The flag is ignored because m is the transpose of pm, which has just been inverted
  // successfully.
  int32_t ignored = 0;
  Invert_Real_Matrix3(m, m_inverse, ignored);
  // Origin of the reverse transformation, -P^-1 p. With the a axis doubled and p = (1/2,0,0) it is
  // (-1/4,0,0).
  RealVec3 q = mat_vec(a, p);
  for (int i = 1; i <= 3; ++i) q(i) = -q(i);
  std::string rows_text;
  Linear_Symbol_From_Row(m_inverse, rows_text, 'a', 'b', 'c');
  std::string origin_text;
  Translation_To_Text(q, origin_text);
  origin_text = rt::trim(origin_text);
  const std::string inverse_text =
      rt::fit(rt::trim(rows_text) + ";" + origin_text.substr(1, origin_text.size() - 2), 120);

  // An absent flag and false apply the same transformation; false additionally records the written
  // setting as From_Standard.
  if (!inverse.has_value()) {
    out.To_Standard = det_text(inverse_text, 1.0f / d);
  } else if (!*inverse) {
    out.To_Standard = det_text(inverse_text, 1.0f / d);
    out.From_Standard = det_text(setting, d);
  }
  // The volume factor of the transformation actually applied: with the
  // direction flag true that is the inverse of the written one, so the
  // lattice search and the expected multiplicity use 1/d (with d itself the
  // two would agree only for d = 1, and a group taken to a larger cell could
  // not be brought back).
  float d_applied = d;
  if (inverse.value_or(false)) {
    // Matrix and origin must be exchanged together: the code below uses a as the inverse of pm and
    // p as the origin that goes with it, whichever direction was asked for.
    std::swap(pm, a);
    std::swap(p, q);
    out.From_Standard = det_text(inverse_text, 1.0f / d);
    out.To_Standard = det_text(setting, d);
    d_applied = 1.0f / d;
  }

  Centring_List list = candidate_centring(a, &in.Latt, in.Latt.allocated() ? in.Num_Lat : 0, d_applied);
  out.Mag_Point_Group = in.Mag_Point_Group;
  // The operator count scales with the cell volume: 8 operators give 16 for a factor of 2 and 4
  // for 1/2. The number found later must match this exactly.
  const int32_t expected = static_cast<int32_t>(std::lround(d_applied * static_cast<float>(in.Multiplicity)));
  out.Multiplicity = expected;
  const std::string letter = settle_lattice(list);
  out.Lattice_Type = rt::fit(letter, 3);
  out.Lattice_Symbol = rt::fit(letter, 4);
  // One more than the list for the zero translation, which has column 1; the list's vectors follow
  // from column 2.
  out.Num_Lat = static_cast<int32_t>(list.v.size()) + 1;
  out.Latt.allocate(3, out.Num_Lat);
  for (int32_t k = 2; k <= out.Num_Lat; ++k)
    for (int i = 1; i <= 3; ++i) out.Latt(i, k) = list.v[static_cast<size_t>(k - 2)](i);

  // An operator before rounding: rotations stay real until the set is complete, so duplicates are
  // found within the tolerance. Reversal is the phase rounded to an integer, negative for time
  // reversal.
  struct Work_Op {
    RealMat3 r;
    RealVec3 t;
    int reversal;
  };
  std::vector<Work_Op> ops;
  const size_t room = static_cast<size_t>(std::max(expected, 0));
  bool overflow = false;
  // Drops an operator that is already there, which happens when the cell shrinks and old centring
  // copies coincide. A new one beyond the expected count sets overflow, which stops the loops and
  // ends in the error below.
  auto add = [&](const Work_Op& w) {
    for (size_t k = ops.size(); k-- > 0;)
      if (same_matrix(ops[k].r, w.r) && same_vector(ops[k].t, w.t) && ops[k].reversal == w.reversal) return;
    if (ops.size() >= room) {
      overflow = true;
      return;
    }
    ops.push_back(w);
  };
  for (int32_t k = 1; k <= in.Multiplicity && !overflow; ++k) {
    const SYM_OPER_TYPE& op = in.Ops(k);
    const int reversal = static_cast<int>(std::lround(in.MOps(k).Phase));
    // The first operator is taken over without transformation, which holds because the list starts
    // with the identity, the same in any cell.
    if (k == 1) {
      if (room == 0) {
        overflow = true;
        break;
      }
      ops.push_back({real_of(op.Rotation), op.Translation, reversal});
      continue;
    }
    add({mat_mul(mat_mul(a, real_of(op.Rotation)), pm),
         reduce_into_cell(mat_vec(a, shifted_translation(op.Rotation, op.Translation, p))), reversal});
  }
  // Fixes the number of operators before copies are added, so the loop does not run over its own
  // results.
  const size_t k0 = ops.size();
  if (!overflow && static_cast<int32_t>(list.v.size()) >= in.Num_Lat) {
    // The operators of the old centrings already came in with in.Ops, so only vectors after the
    // first Num_Lat - 1 are combined here. This relies on candidate_centring placing the images of
    // the old centrings at the front of the list.
    for (size_t c = static_cast<size_t>(std::max(in.Num_Lat - 1, 0)); c < list.v.size() && !overflow; ++c)
      for (size_t k = 0; k < k0 && !overflow; ++k) {
        RealVec3 t = ops[k].t;
        for (int i = 1; i <= 3; ++i) t(i) += list.v[c](i);
        add({ops[k].r, reduce_into_cell(t), ops[k].reversal});
      }
  }
  if (overflow || static_cast<int32_t>(ops.size()) != expected) {
    Set_Symmetry_Error(" => Error! The total multiplicity has not been recovered");
    return;
  }

  out.Ops.allocate(expected);
  out.MOps.allocate(expected);
  out.Op_Symbols.allocate(expected);
  out.MOp_Symbols.allocate(expected);
  std::vector<RealVec3> anti;
  for (int32_t i = 1; i <= expected; ++i) {
    const Work_Op& w = ops[static_cast<size_t>(i - 1)];
    const IntMat3 r = nearest_int(w.r);
    out.Ops(i).Rotation = r;
    out.Ops(i).Translation = w.t;
    // Magnetic moments are axial vectors, so their matrix is the rotation times its determinant,
    // and times -1 under time reversal. A mirror diag(1,1,-1) without reversal has determinant -1
    // and acts on moments as diag(-1,-1,1).
    const int32_t det = static_cast<int32_t>(std::lround(Determinant_Real3(w.r)));
    for (int a1 = 1; a1 <= 3; ++a1)
      for (int a2 = 1; a2 <= 3; ++a2) out.MOps(i).Rotation(a1, a2) = det * w.reversal * r(a1, a2);
    out.MOps(i).Phase = static_cast<float>(w.reversal);
    // The identity combined with time reversal is an anti-translation; its translation goes into
    // the aLatt list, which has no zero entry at the front.
    if (r == identity3() && w.reversal == -1) anti.push_back(w.t);
  }
  out.Num_aLat = static_cast<int32_t>(anti.size());
  out.aLatt.allocate(3, out.Num_aLat);
  for (int32_t k = 1; k <= out.Num_aLat; ++k)
    for (int i = 1; i <= 3; ++i) out.aLatt(i, k) = anti[static_cast<size_t>(k - 1)](i);

  out.Shubnikov_Number = in.Shubnikov_Number;
  out.BNS_Number = in.BNS_Number;
  out.OG_Number = in.OG_Number;
  out.BNS_Symbol = in.BNS_Symbol;
  out.OG_Symbol = in.OG_Symbol;
  out.MagType = in.MagType;
  out.Parent_Number = in.Parent_Number;
  out.Parent_Symbol = in.Parent_Symbol;
  out.Mx_Form = in.Mx_Form;
  out.Crystal_System = in.Crystal_System;
  // The reduced set excludes centring, so the change of cell leaves its size as it was.
  out.NumOps = in.NumOps;
  out.Standard_Setting = false;

  out.Centred = 0;
  int32_t last_inversion = 0;
  for (int32_t i = 1; i <= expected; ++i) {
    // Only an inversion without time reversal makes the group centrosymmetric. One with zero
    // translation settles the matter as 2 and ends the search; otherwise the value stays 1 and the
    // last inversion found supplies the centre.
    if (!(out.Ops(i).Rotation == negated(identity3()) && out.MOps(i).Phase > 0.0f)) continue;
    if (out.Centred == 0) out.Centred = 1;
    last_inversion = i;
    const RealVec3& t = out.Ops(i).Translation;
    if (std::fabs(t(1)) + std::fabs(t(2)) + std::fabs(t(3)) < 0.001f) {
      out.Centred = 2;
      break;
    }
  }
  if (out.Centred == 0) {
    out.Centre = rt::fit("Non-Centrosymmetric", 80);
  } else if (out.Centred == 1) {
    out.Centre = rt::fit("Centrosymmetric, -1 not @the origin ", 80);
    // The inversion x -> t - x leaves the point t / 2 fixed, so a translation of (1/2,0,0) puts
    // the centre at (1/4,0,0).
    for (int i = 1; i <= 3; ++i) out.Centre_coord(i) = 0.5f * out.Ops(last_inversion).Translation(i);
  } else {
    out.Centre = rt::fit("Centrosymmetric, -1@the origin ", 80);
  }

  for (int32_t i = 1; i <= expected; ++i) {
    std::string text(132, ' ');
    if (out.Mx_Form) {
      Mag_Op_Symbol(out.Ops(i).Rotation, out.MOps(i).Rotation, out.Ops(i).Translation, text, true);
      // In this form the first two words of the text are the operator and its magnetic part;
      // further words are ignored, and a text of one word leaves the magnetic part blank.
      const std::string words = rt::trim(text);
      const size_t b1 = words.find(' ');
      const size_t b2 = b1 == std::string::npos ? std::string::npos : words.find(' ', b1 + 1);
      out.Op_Symbols(i) = rt::fit(words.substr(0, b1), 40);
      out.MOp_Symbols(i) =
          rt::fit(b1 == std::string::npos ? std::string() : words.substr(b1 + 1, b2 - b1 - 1), 40);
    } else {
      Mag_Op_Symbol(out.Ops(i).Rotation, out.MOps(i).Rotation, out.Ops(i).Translation, text);
      // In this form both parts stand in one pair of parentheses separated by a semicolon. The
      // text must contain all three marks, since the lengths of the pieces are computed from their
      // positions.
      const size_t open = text.find('('), semi = text.find(';'), close = text.rfind(')');
      out.Op_Symbols(i) = rt::fit(text.substr(open + 1, semi - open - 1), 40);
      out.MOp_Symbols(i) = rt::fit(text.substr(semi + 1, close - semi - 1), 40);
    }
  }
}

// ---------------------------------------------------------------------------
// Generalised symbol and non-conventional settings
// ---------------------------------------------------------------------------

NS_SPACE_GROUP_TYPE::NS_SPACE_GROUP_TYPE()
    : HM_Symbol(SG_HM_Length, ' '),
      Hall_Symbol(SG_Hall_Length, ' '),
      Gen_Hall_Symbol(SG_Gen_Hall_Length, ' '),
      Crystal_System(SG_Crystal_System_Length, ' '),
      Laue_Class(SG_Class_Length, ' '),
      Point_Group(SG_Class_Length, ' '),
      Setting_Choice(SG_Class_Length, ' '),
      Setting_Type(SG_Setting_Type_Length, ' '),
      Lattice_Letter(1, ' '),
      Lattice_Symbol(2, ' '),
      Centring_Text(SG_Bravais_Length, ' '),
      Centre_Text(SG_Centrosymmetry_Length, ' ') {}

// Works in two ways. If the first entry contains a lattice letter, the symbol starts with it and
// the operators begin at the second entry; otherwise all entries are operators and the lattice is
// derived from the pure translations among them. Element symbols follow, and an inversion centre
// off the origin closes the symbol. Operator texts must be in lower case, as a capital Z would be
// taken for a lattice letter.
void Symbol_From_Generators(const std::vector<std::string>& gen, int32_t ngen, std::string& symb) {
  std::string result, centre;
  std::string letter = "P";
  const int32_t n_entries = std::clamp<int32_t>(ngen, 0, static_cast<int32_t>(gen.size()));
  const std::string first = n_entries >= 1 ? gen[0] : std::string();
  // The forms with a minus sign are tried first, since a search for "I" would also succeed on "-I"
  // and lose the sign.
  for (const char* s : {"-I", "-A", "-B", "-C", "-R", "-F", "-Z", "-P"})
    if (result.empty() && first.find(s) != std::string::npos) result = s;
  for (const char* s : {"I", "A", "B", "C", "R", "F", "P", "Z"})
    if (result.empty() && first.find(s) != std::string::npos) result = s;
  const bool mode1 = result.empty();
  if (!mode1) letter = result.substr(result.size() - 1);
  // At most 24 operators are taken, as the working tables hold.
  std::vector<IntMat3> rotations;
  std::vector<RealVec3> translations;
  for (int32_t k = mode1 ? 1 : 2; k <= n_entries && rotations.size() < 24; ++k) {
    IntMat3 r{};
    RealVec3 t{};
    Read_Symmetry_Op(gen[static_cast<size_t>(k - 1)], 1, r, &t, false);
    rotations.push_back(r);
    translations.push_back(t);
  }
  if (mode1) {
    Centring_List centring;
    for (size_t m = 0; m < rotations.size(); ++m)
      if (rotations[m] == identity3()) {
        // Pure translations become centring vectors. Setting the rotation to zero marks the entry
        // as used, so the loop over elements passes over it.
        centring.add(translations[m]);
        rotations[m] = IntMat3{};
      }
    if (!centring.v.empty()) {
      rt::Array<float, 2> vectors;
      letter = close_centring(centring, vectors);
    }
  }
  bool found = false;
  // Only the first inversion defines the centre. At the origin it turns the letter into "-P" and
  // the like; elsewhere half its translation is the centre, so t = (1/2,0,0) is written as -1 at
  // (1/4,0,0).
  for (size_t m = 0; m < rotations.size() && !found; ++m) {
    if (!(rotations[m] == negated(identity3()))) continue;
    found = true;
    rotations[m] = IntMat3{};
    const RealVec3& t = translations[m];
    if (std::fabs(t(1)) + std::fabs(t(2)) + std::fabs(t(3)) >= 0.0002f) {
      RealVec3 half{};
      for (int i = 1; i <= 3; ++i) half(i) = 0.5f * t(i);
      std::string text;
      Translation_To_Text(half, text);
      centre = "-1" + rt::trim(text);
      if (mode1) result = letter;
    } else {
      result = "-" + letter;
    }
  }
  if (!found && mode1) result = letter;
  for (size_t m = 0; m < rotations.size(); ++m) {
    if (rotations[m] == IntMat3{}) continue;
    std::string element(80, ' ');
    Symmetry_Element_Symbol(rotations[m], translations[m], element);
    std::string e;
    const std::string trimmed = rt::trim(element);
    if (trimmed.empty()) {
      e = "0[]";
    } else if (const size_t close = trimmed.find(')'); close != std::string::npos) {
      // Keeps the symbol up to its screw or glide part and drops the location, the plus sign and
      // the blanks: "4+ (0,0,1/4) 0,0,z" becomes "4(0,0,1/4)". Without parentheses only the first
      // word stays, so "3+ 0,0,z" becomes "3".
      e = trimmed.substr(0, close + 1);
      if (const size_t plus = e.find('+'); plus != std::string::npos) e.erase(plus, 1);
      e = Remove_Blanks(e);
    } else {
      e = trimmed.substr(0, trimmed.find(' '));
      if (const size_t plus = e.find('+'); plus != std::string::npos) e.erase(plus, 1);
    }
    if (!e.empty()) result = rt::trim(result) + " " + e;
  }
  result = rt::trim(result) + " " + rt::trim(centre);
  assign_out(symb, rt::trim(result));
}

// Builds the group in three blocks: the reduced operators, their products with the inversion
// centre, and copies of both for each centring vector. Later indices depend on this order.
// Rotations stay real, since the new axes may give fractional elements. If the matrix cannot be
// inverted, ns keeps its empty default state.
void Setting_Change_NonConv(const RealMat3& mat, const RealVec3& origin, const SPACE_GROUP_TYPE& g,
                            NS_SPACE_GROUP_TYPE& ns, std::optional<std::string_view> opt) {
  ns = NS_SPACE_GROUP_TYPE{};
  Reset_Symmetry_Error();
  std::string setting(180, ' ');
  Setting_Change_Text(mat, origin, setting, opt);
  const std::string symbol = Remove_Blanks(g.HM_Symbol);
  // The option tells whether mat holds the new axes as columns; otherwise they are rows and are
  // transposed. From here on p has them as columns, while the determinant is the same either way.
  const RealMat3 p = it_columns(opt) ? mat : transposed(mat);
  const float d = Determinant_Real3(mat);
  setting = rt::trim(setting) + " det:" + " " + rt::write_string("(F6.2)", d);
  // Only the matrix counts here: a pure origin shift still leaves the Hermann-Mauguin symbol
  // without the "From:" mark.
  bool identity_p = true;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      if (std::fabs(p(i, j) - (i == j ? 1.0f : 0.0f)) > Math_Tolerance.eps) identity_p = false;
  RealMat3 q{};
  int32_t ifail = 0;
  Invert_Real_Matrix3(p, q, ifail);
  if (ifail != 0) {
    Set_Symmetry_Error("Inversion Matrix Failed on: Setting_Change_NonConv");
    return;
  }
  Centring_List list =
      candidate_centring(q, &g.Lattice_Vectors, g.Lattice_Vectors.allocated() ? g.Num_Lattice_Points : 0, d);
  const std::string letter = settle_lattice(list, true);
  ns.Lattice_Letter = letter;
  // Keeps the first letter of the old symbol and replaces the centring, so "mC" with the new
  // letter P becomes "mP".
  ns.Lattice_Symbol = rt::fit(rt::fit(g.Lattice_Symbol, 1) + letter, 2);

  std::vector<NS_SYM_OPER_TYPE> reduced;
  // Operator 1 is the identity and is unchanged by any transformation, so it is copied directly.
  if (g.Multiplicity >= 1) reduced.push_back({real_of(g.Ops(1).Rotation), g.Ops(1).Translation});
  for (int32_t k = 2; k <= g.Num_Reduced_Ops; ++k) {
    const RealMat3 r = mat_mul(mat_mul(q, real_of(g.Ops(k).Rotation)), p);
    bool known = false;
    // Only rotations are compared: the reduced set holds one operator per rotation, and those
    // differing by a centring are generated below.
    for (const NS_SYM_OPER_TYPE& o : reduced) known = known || same_matrix(o.Rotation, r);
    if (known) continue;
    reduced.push_back(
        {r, reduce_into_cell(mat_vec(q, shifted_translation(g.Ops(k).Rotation, g.Ops(k).Translation, origin)))});
  }
  const int32_t r_count = static_cast<int32_t>(reduced.size());
  ns.Centre_Kind = g.Centre_Code;
  ns.Centre_Coords = g.Centre_At;
  if (g.Centre_Code != 1 && g.Num_Reduced_Ops + 1 <= g.Multiplicity) {
    // In a centrosymmetric group the inversion stands directly after the reduced operators.
    const SYM_OPER_TYPE& inv = g.Ops(g.Num_Reduced_Ops + 1);
    const RealVec3 u = reduce_into_cell(mat_vec(q, shifted_translation(inv.Rotation, inv.Translation, origin)));
    // An origin shift can move the centre onto the origin or away from it, so its kind is decided
    // again. With the axes unchanged, an inversion at the origin and a shift of (1/4,0,0) give u =
    // (1/2,0,0), hence kind 0 with the centre at (1/4,0,0).
    if (std::fabs(u(1)) + std::fabs(u(2)) + std::fabs(u(3)) > 0.0006f) {
      ns.Centre_Kind = 0;
      for (int i = 1; i <= 3; ++i) ns.Centre_Coords(i) = 0.5f * u(i);
    } else {
      ns.Centre_Kind = 2;
      ns.Centre_Coords = RealVec3{};
    }
  }
  const int32_t f = ns.Centre_Kind == 1 ? 1 : 2;
  const int32_t lattice_points = Current_Lattice.Num_Vectors;
  // The lattice point count includes the zero translation: 2 points, 4 reduced operators and a
  // centre give 2 * 4 * 2 = 16. The loops below fill exactly this many entries.
  ns.Multiplicity = lattice_points * r_count * f;
  ns.Num_Reduced_Ops = r_count;
  ns.Operators.allocate(ns.Multiplicity);
  ns.Operator_Texts.allocate(ns.Multiplicity);
  for (int32_t i = 1; i <= r_count; ++i) ns.Operators(i) = reduced[static_cast<size_t>(i - 1)];
  ns.Num_Centring = lattice_points;
  ns.Centring_Vectors = current_lattice_vectors(lattice_points);
  ns.Crystal_System = g.Crystal_System;
  ns.Laue_Class = g.Laue_Class;
  ns.Point_Group = g.Point_Group;
  ns.Num_Generators = g.Num_Generators;
  ns.Number = g.Number;
  ns.Setting_Type = rt::fit(setting, SG_Setting_Type_Length);
  ns.Centring_Text = g.Bravais_Text;
  if (Current_Lattice.Index >= 1 && Current_Lattice.Index <= 8)
    ns.Centring_Text = rt::fit(Bravais_Texts[Current_Lattice.Index - 1], SG_Bravais_Length);
  if (ns.Centre_Kind != 1) {
    std::string text;
    Translation_To_Text(ns.Centre_Coords, text);
    ns.Centre_Text = rt::fit("Centric, -1 at " + rt::trim(text), SG_Centrosymmetry_Length);
  } else {
    ns.Centre_Text = rt::fit("Acentric", SG_Centrosymmetry_Length);
  }
  int32_t m = r_count;
  if (ns.Centre_Kind != 1) {
    for (int32_t i = 1; i <= r_count; ++i) {
      NS_SYM_OPER_TYPE o;
      for (int a1 = 1; a1 <= 3; ++a1)
        for (int a2 = 1; a2 <= 3; ++a2) o.Rotation(a1, a2) = -ns.Operators(i).Rotation(a1, a2);
      // Inversion through c is x -> 2c - x, so its product with (R, t) is (-R, 2c - t). For c =
      // (1/4,0,0) and t = (1/2,0,0) the x translation becomes 1/2 - 1/2 = 0.
      for (int c = 1; c <= 3; ++c) o.Translation(c) = 2.0f * ns.Centre_Coords(c) - ns.Operators(i).Translation(c);
      o.Translation = reduce_into_cell(o.Translation);
      ns.Operators(r_count + i) = o;
    }
    m = 2 * r_count;
  }
  int32_t next = m;
  // Starts at 2 because the first block already stands for the zero translation. The copy of
  // operator i under vector j lands at (j - 1) * m + i.
  for (int32_t j = 2; j <= lattice_points; ++j)
    for (int32_t i = 1; i <= m; ++i) {
      NS_SYM_OPER_TYPE o = ns.Operators(i);
      for (int c = 1; c <= 3; ++c) o.Translation(c) += ns.Centring_Vectors(c, j);
      o.Translation = reduce_into_cell(o.Translation);
      ns.Operators(++next) = o;
    }
  for (int32_t i = 1; i <= ns.Multiplicity; ++i)
    ns.Operator_Texts(i) =
        rt::fit(Op_Symbol_From_Real_Matrix(ns.Operators(i).Rotation, ns.Operators(i).Translation), SG_Op_Text_Length);
  ns.Hall_Symbol = rt::fit("From:" + rt::trim(g.Hall_Symbol), SG_Hall_Length);
  if (identity_p)
    ns.HM_Symbol = rt::fit(symbol, SG_HM_Length);
  else if (ns.Number == 0)
    ns.HM_Symbol = rt::fit("From:" + symbol, SG_HM_Length);
  else
    ns.HM_Symbol = rt::fit("From:" + rt::trim(g.HM_Symbol), SG_HM_Length);

  std::vector<std::string> generators;
  if (ns.Centre_Kind == 0) {
    generators.push_back(ns.Lattice_Letter);
    // Operator r_count + 1 is the identity multiplied by the centre, the inversion itself, from
    // which Symbol_From_Generators derives the closing "-1" with its position. A centre at the
    // origin needs only the minus sign before the letter.
    if (r_count + 1 <= ns.Multiplicity) generators.push_back(ns.Operator_Texts(r_count + 1));
  } else if (ns.Centre_Kind == 1) {
    generators.push_back(ns.Lattice_Letter);
  } else {
    generators.push_back("-" + ns.Lattice_Letter);
  }
  if (r_count >= 1 && r_count <= 3) {
    if (ns.Multiplicity >= 2) generators.push_back(ns.Operator_Texts(2));
  } else if (r_count >= 4) {
    generators.push_back(ns.Operator_Texts(2));
    generators.push_back(ns.Operator_Texts(3));
  }
  Symbol_From_Generators(generators, static_cast<int32_t>(generators.size()), ns.Gen_Hall_Symbol);
}

// ---------------------------------------------------------------------------
// Copy to integer rotations, products with the group's operators
// ---------------------------------------------------------------------------

void Copy_NS_SpaceGroup(const NS_SPACE_GROUP_TYPE& s, SPACE_GROUP_TYPE& t) {
  // The whole group is checked before anything is copied, so a refusal leaves t empty. The
  // operator texts are taken over, not rebuilt; the asymmetric unit and the Wyckoff positions have
  // no counterpart in the copy and keep their defaults.
  t = SPACE_GROUP_TYPE{};
  Reset_Symmetry_Error();
  for (int32_t k = 1; k <= s.Multiplicity && s.Operators.allocated(); ++k)
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) {
        // Elements within 0.005 of 0 or of magnitude 0.995 and above pass.
        const float r = 100.0f * std::fabs(s.Operators(k).Rotation(i, j));
        if (r > 0.5f && r < 99.5f) {
          Set_Symmetry_Error("No copy was possible for SpgN to Spg ");
          return;
        }
      }
  t.Number = s.Number;
  t.HM_Symbol = s.HM_Symbol;
  t.Hall_Symbol = s.Hall_Symbol;
  t.Gen_Hall_Symbol = s.Gen_Hall_Symbol;
  t.Crystal_System = s.Crystal_System;
  t.Laue_Class = s.Laue_Class;
  t.Point_Group = s.Point_Group;
  t.Setting_Choice = s.Setting_Choice;
  t.Setting_Type = s.Setting_Type;
  t.Lattice_Letter = s.Lattice_Letter;
  t.Lattice_Symbol = s.Lattice_Symbol;
  t.Num_Lattice_Points = s.Num_Centring;
  if (s.Centring_Vectors.allocated()) t.Lattice_Vectors = s.Centring_Vectors;
  t.Bravais_Text = s.Centring_Text;
  t.Centrosymmetry = s.Centre_Text;
  t.Centre_Code = s.Centre_Kind;
  t.Centre_At = s.Centre_Coords;
  t.Num_Reduced_Ops = s.Num_Reduced_Ops;
  t.Multiplicity = s.Multiplicity;
  t.Num_Generators = s.Num_Generators;
  const int32_t n = std::max(s.Multiplicity, 0);
  if (s.Operator_Texts.allocated()) {
    t.Op_Texts.allocate(n);
    for (int32_t k = 1; k <= n; ++k) t.Op_Texts(k) = rt::fit(s.Operator_Texts(k), SG_Op_Text_Length);
  }
  t.Ops.allocate(n);
  for (int32_t k = 1; k <= n && s.Operators.allocated(); ++k) {
    // Rounding changes an element by little, since the check above has refused values such as 0.5;
    // 0.996 becomes 1.
    t.Ops(k).Rotation = nearest_int(s.Operators(k).Rotation);
    t.Ops(k).Translation = s.Operators(k).Translation;
  }
}

// Lists op and its products with the group's operators, without repeats and without those
// differing only by a centring. The size of texts sets how many can be returned; once it is full,
// further products are ignored and count stays there.
void Get_Op_Product_Symbols(const SPACE_GROUP_TYPE& g, std::string_view op, int32_t& count,
                            std::vector<std::string>& texts) {
  for (std::string& s : texts) s = std::string(s.size(), ' ');
  count = 0;
  if (rt::trim(op).empty()) return;
  const size_t room = texts.size();
  auto put = [&](const std::string& text) {
    if (static_cast<size_t>(count) >= room) return;
    std::string& entry = texts[static_cast<size_t>(count++)];
    // An entry with a length keeps it, and the text is cut or padded to fit; an empty one takes
    // the whole text. Entries cut short would no longer match in the comparison for duplicates, so
    // they need room for a full operator text.
    entry = entry.empty() ? text : rt::fit(text, static_cast<int>(entry.size()));
  };
  put(rt::adjustl(op).substr(0, static_cast<size_t>(rt::len_trim(rt::adjustl(op)))));
  IntMat3 r{};
  RealVec3 t{};
  Read_Symmetry_Op(op, 1, r, &t, false);
  Symmetry_Error = false;
  if (g.Num_Lattice_Points < 1) return;
  // The operators without centring stand first, so this is the number to multiply by. The test
  // before it keeps the division away from zero.
  const int32_t m = g.Multiplicity / g.Num_Lattice_Points;
  auto known = [&](const std::string& text) {
    for (int32_t k = 0; k < count; ++k)
      if (rt::trim(texts[static_cast<size_t>(k)]) == rt::trim(text)) return true;
    return false;
  };
  // Operator 1 is the identity, whose product is op itself, already stored as the first entry.
  for (int32_t k = 2; k <= m; ++k) {
    const RealMat3 rp = real_of(product(g.Ops(k).Rotation, r));
    RealVec3 tp = times(g.Ops(k).Rotation, t);
    for (int i = 1; i <= 3; ++i) tp(i) += g.Ops(k).Translation(i);
    tp = reduce_into_cell(tp);
    const std::string text = rt::fit(Op_Symbol_From_Real_Matrix(rp, tp), 40);
    if (known(text)) continue;
    bool found = false;
    // A product that equals a stored one after adding a centring vector is the same operation
    // modulo the lattice and is not listed again.
    for (int32_t c = 2; c <= g.Num_Lattice_Points && !found; ++c) {
      RealVec3 tc = tp;
      for (int i = 1; i <= 3; ++i) tc(i) += g.Lattice_Vectors(i, c);
      found = known(Op_Symbol_From_Real_Matrix(rp, reduce_into_cell(tc)));
    }
    if (!found) put(rt::trim(text));
  }
}

// ---------------------------------------------------------------------------
// Similar space group
// ---------------------------------------------------------------------------

namespace {

// Range of translation components an operator may have to be kept in similar_SG. The window {0.5,
// 0.5} accepts only 0 and exactly 1/2, as the comparison has no tolerance; {0, 1} accepts whatever
// has been reduced into the cell.
struct Translation_Window {
  double lower;
  double upper;
  // A component passes when it is at most 0 or inside [lower, upper].
  bool passes(double c) const { return c <= 0.0 || (lower <= c && c <= upper); }
};

constexpr float One_Sixth = 1.0f / 6.0f;
constexpr float Five_Sixths = 5.0f / 6.0f;

// First choice, from the old group's crystal system name. The centring letter matters only for
// orthorhombic groups, where F also allows quarters; an unknown name gets the window for halves.
Translation_Window window_by_system_text(const std::string& system, char letter) {
  const std::string s = rt::trim(system);
  if (s == "Triclinic") return {0.0, 1.0};
  if (s == "Monoclinic") return {0.5, 0.5};
  if (s == "Orthorhombic") return letter == 'F' ? Translation_Window{0.25, 0.75} : Translation_Window{0.5, 0.5};
  if (s == "Tetragonal" || s == "Cubic") return {0.25, 0.75};
  if (s == "Rhombohedral" || s == "Hexagonal" || s == "Trigonal") return {One_Sixth, Five_Sixths};
  return {0.5, 0.5};
}

// Second choice, from the system number found for the surviving rotations. Unlike the choice by
// name, an unlisted number accepts any reduced translation, which also covers the triclinic case.
Translation_Window window_by_system_number(int32_t system, char letter) {
  switch (system) {
    case 2: return {0.5, 0.5};
    case 3: return letter == 'F' ? Translation_Window{0.25, 0.75} : Translation_Window{0.5, 0.5};
    case 4:
    case 7: return {0.25, 0.75};
    case 5:
    case 6: return {static_cast<double>(One_Sixth), static_cast<double>(Five_Sixths)};
    default: return {0.0, 1.0};
  }
}

// The first two components are compared in single precision, the third in
// double precision, as the window's copies are held.
bool passes_window(const Translation_Window& w, const RealVec3& t) {
  const Translation_Window single{static_cast<float>(w.lower), static_cast<float>(w.upper)};
  return single.passes(static_cast<float>(t(1))) && single.passes(static_cast<float>(t(2))) &&
         w.passes(static_cast<double>(t(3)));
}

}  // namespace

// Derives a group in the new cell: transformed operators that still fit are collected as
// generators, filtered twice by their translations, and handed to Set_SpaceGroup. Operators that
// do not fit are left out, so the result can have less symmetry than g. A refused transformation
// sets the error and leaves sg empty.
void similar_SG(const RealMat3& mat, const RealVec3& origin, const SPACE_GROUP_TYPE& g, SPACE_GROUP_TYPE& sg,
                std::optional<std::string_view> opt, std::optional<std::string_view> lattice) {
  sg = SPACE_GROUP_TYPE{};
  Symmetry_Error = false;
  std::string setting(80, ' ');
  Setting_Change_Text(mat, origin, setting, opt);
  const std::string old_symbol = Remove_Blanks(g.HM_Symbol);
  const RealMat3 p = it_columns(opt) ? mat : transposed(mat);
  // Refused before any work: the centring search and the operator windows
  // grow with the determinant.
  // (A cell of a centred lattice reduced to its primitive cell divides the
  // volume by the number of centring vectors.)
  const double det = Determinant_Real3(mat);
  auto whole = [](double v) {
    return std::isfinite(v) && std::abs(v - std::nearbyint(v)) <= 1.0e-3 && std::nearbyint(v) >= 1.0 &&
           std::nearbyint(v) <= Max_Similar_Determinant;
  };
  // Written as !(det > 0.0) so that a NaN is refused too, and placed first so that 1 / det is
  // formed only for a positive value. A factor of 3 or 1/3 passes; 1.5 fails both ways.
  if (!(det > 0.0) || !(whole(det) || whole(1.0 / det))) {
    Set_Symmetry_Error(" similar_SG: the transformation must multiply or divide the cell volume by a whole number from 1 to " +
                       std::to_string(Max_Similar_Determinant));
    return;
  }
  // A cell made smaller gets 0, which keeps candidate_centring from searching for additional
  // lattice points: a determinant of 1/2 gives 0, one of 3 gives 3.
  const int32_t n_det = whole(det) ? static_cast<int32_t>(std::nearbyint(det)) : 0;
  RealMat3 q{};
  int32_t ifail = 0;
  Invert_Real_Matrix3(p, q, ifail);
  if (ifail != 0) {
    Set_Symmetry_Error("Inversion Matrix Failed on: similar_SG");
    return;
  }
  char letter = 'P';
  if (lattice) {
    // A lattice given by the caller replaces the search altogether; only its first character
    // counts, and an empty one adds no centring generators.
    letter = lattice->empty() ? ' ' : (*lattice)[0];
  } else {
    Centring_List list = candidate_centring(
        q, &g.Lattice_Vectors, g.Lattice_Vectors.allocated() ? g.Num_Lattice_Points : 0, static_cast<float>(n_det));
    rt::Array<float, 2> vectors;
    letter = close_centring(list, vectors)[0];
    if (letter == 'Z') {
      std::string conventional;
      Centring_Letter_From_Vectors(static_cast<int32_t>(list.v.size()), vectors, conventional);
      letter = rt::fit(conventional, 1)[0];
    }
  }
  std::vector<std::string> generators;
  switch (letter) {
    case 'A': generators = {"x,y+1/2,z+1/2"}; break;
    case 'B': generators = {"x+1/2,y,z+1/2"}; break;
    case 'C': generators = {"x+1/2,y+1/2,z"}; break;
    // Two vectors are enough for F: (1/2,1/2,0) + (1/2,0,1/2) gives the third, (0,1/2,1/2), modulo
    // 1. Likewise twice (2/3,1/3,1/3) gives the second vector of R, (1/3,2/3,2/3).
    case 'F': generators = {"x+1/2,y+1/2,z", "x+1/2,y,z+1/2"}; break;
    case 'I': generators = {"x+1/2,y+1/2,z+1/2"}; break;
    case 'R': generators = {"x+2/3,y+1/3,z+1/3"}; break;
    default: break;
  }
  const Translation_Window first = window_by_system_text(g.Crystal_System, letter);
  for (int32_t k = 2; k <= g.Num_Reduced_Ops; ++k) {
    const RealMat3 r = mat_mul(mat_mul(q, real_of(g.Ops(k).Rotation)), p);
    const IntMat3 ri = nearest_int(r);
    // An operator is usable only if its rotation maps the new cell's lattice with integer elements
    // of -1, 0 or 1; others are skipped and lower the symmetry.
    bool usable = Is_Integral_Matrix(r);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) usable = usable && std::abs(ri(i, j)) <= 1;
    if (!usable) continue;
    const RealVec3 t =
        reduce_into_cell(mat_vec(q, shifted_translation(g.Ops(k).Rotation, g.Ops(k).Translation, origin)));
    if (!passes_window(first, t)) continue;
    if (generators.size() < 60) generators.push_back(rt::fit(Op_Symbol_From_Matrix(ri, t), 40));
  }
  Rotation_List rotations;
  for (const std::string& s : generators) {
    IntMat3 r{};
    Read_Symmetry_Op(s, 1, r, nullptr, false);
    rotations.push_back(r);
  }
  int32_t system = 1;
  std::string family;
  // The system is determined again from the rotations that survived, since losing some can lower
  // it, and it then decides the second window and the form of the operators kept.
  Crystal_System_From_Rotations(static_cast<int32_t>(rotations.size()), rotations, system, family);
  const Translation_Window second = window_by_system_number(system, letter);
  std::vector<std::string> kept;
  for (const std::string& s : generators) {
    IntMat3 r{};
    RealVec3 t{};
    Read_Symmetry_Op(s, 1, r, &t, false);
    bool keep = passes_window(second, t);
    if (keep) {
      const std::string text = rt::fit(s, 80);
      // Splits the text at its commas into three rows. For systems 1 to 3 each row may contain
      // only its own axis, so "-x,y+1/2,-z" stays and "y,x,z" goes. For 4 to 6 the first two rows
      // may mix x and y, but z stays apart. System 7 has no such limit.
      const size_t i1 = text.find(','), i2 = text.rfind(',');
      const std::string f1 = text.substr(0, i1 + 1), f2 = text.substr(i1, i2 - i1 + 1), f3 = text.substr(i2);
      auto has = [](const std::string& f, const char* letters) { return f.find_first_of(letters) != std::string::npos; };
      if (system >= 1 && system <= 3)
        keep = !has(f1, "yz") && !has(f2, "xz") && !has(f3, "xy");
      else if (system >= 4 && system <= 6)
        keep = !has(text.substr(0, i2 + 1), "z") && !has(f3, "xy");
    }
    if (keep) kept.push_back(s);
  }
  generators = kept;
  if (g.Centre_Code != 1 && g.Num_Reduced_Ops + 1 <= g.Multiplicity) {
    const SYM_OPER_TYPE& inv = g.Ops(g.Num_Reduced_Ops + 1);
    RealVec3 t = reduce_into_cell(mat_vec(q, shifted_translation(inv.Rotation, inv.Translation, origin)));
    // An inversion whose translation is a centring vector of the new lattice is equivalent to one
    // at the origin, so it is moved there: with letter I, (1/2,1/2,1/2) becomes zero.
    if (Is_Lattice_Vector(t, std::string(1, letter))) t = RealVec3{};
    if (passes_window(second, t)) generators.push_back(rt::fit(Op_Symbol_From_Matrix(inv.Rotation, t), 40));
  }
  int32_t n = static_cast<int32_t>(generators.size());
  // Builds the group and looks for a pure translation, symbol starting with 't', that does not
  // belong to its lattice. If there is one, the last generator is dropped and the group rebuilt
  // from an empty sg. The inversion was added last and so goes first. Counting n down to 0
  // guarantees an end.
  for (;;) {
    sg = SPACE_GROUP_TYPE{};
    Set_SpaceGroup(" ", sg, &generators, n, "GEN");
    bool foreign = false;
    for (int32_t k = 1; k <= sg.Multiplicity && !foreign; ++k) {
      std::string element(80, ' ');
      Symmetry_Element_Symbol(sg.Ops(k).Rotation, sg.Ops(k).Translation, element);
      foreign = rt::adjustl(element)[0] == 't' && !Is_Lattice_Vector(sg.Ops(k).Translation, sg.Lattice_Letter);
    }
    if (!foreign || n == 0) break;
    --n;
  }
  sg.HM_Symbol = rt::fit(lattice ? "From(" + old_symbol + ") Lat:" + std::string(*lattice)
                                 : "From(" + old_symbol + ")",
                         SG_HM_Length);
  Identify_Setting_From_Operators(sg);
  // Assigned after Identify_Setting_From_Operators, so the transformation text is what the field
  // finally holds.
  sg.Setting_Type = rt::fit(setting, SG_Setting_Type_Length);
}

}  // namespace zorl
