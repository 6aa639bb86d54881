// Space group from generators: lattice and inversion are separated from the
// generators, the rest is closed in a table of 24 augmented integer
// operators with translations in twelfths. Also the crystal system of a set
// of rotations.
#include "crystlib/symmetry/symmetry_internal.h"

namespace zorl {

using namespace symmetry_detail;

namespace symmetry_detail {

namespace {
// The product applies b first: rotation Ra Rb and translation ta + Ra tb, taken modulo 12 so that
// exact comparison of entries works.
Twelfths_Op multiply(const Twelfths_Op& a, const Twelfths_Op& b) {
  Twelfths_Op p;
  p.r = product(a.r, b.r);
  for (int i = 1; i <= 3; ++i) {
    int v = a.t[i - 1];
    for (int k = 1; k <= 3; ++k) v += a.r(i, k) * b.t[k - 1];
    p.t[i - 1] = mod12(v);
  }
  return p;
}
}  // namespace

bool Operator_Table::reduce(int t[3]) const {
  bool applied = false;
  auto pair = [&](int a, int b) {
    if (t[a] >= 6 && t[b] >= 6) {
      t[a] %= 6;
      t[b] %= 6;
      return true;
    }
    return false;
  };
  // The numbers are those of lattice_index in Get_SO_From_Generators: 2 to 7 for A, B, C, I, R, F
  // and 8 for another centring. P falls to the default and leaves t untouched.
  switch (lattice) {
    case 2:
      return pair(1, 2) && t[1] == 0 && t[2] == 0;
    case 3:
      return pair(0, 2) && t[0] == 0 && t[2] == 0;
    case 4:
      return pair(0, 1) && t[0] == 0 && t[1] == 0;
    case 5:
      if (t[0] >= 6 && t[1] >= 6 && t[2] >= 6) {
        for (int i = 0; i < 3; ++i) t[i] %= 6;
        applied = true;
      }
      break;
    case 6:
      // The centring vector is subtracted: reducing t2 "modulo 4" would take
      // 8 from a component of 8..11 and leave a translation that is no
      // longer equivalent (x+2/3,y+1/3,z from -x+y+2/3,y+1/3,z+5/6 in R 3 c).
      if (t[0] >= 8) {
        if (t[1] >= 4 && t[2] >= 4) {
          t[0] -= 8;
          t[1] -= 4;
          t[2] -= 4;
          applied = true;
        }
      } else if (t[0] >= 4 && t[1] >= 8 && t[2] >= 8) {
        t[0] -= 4;
        t[1] -= 8;
        t[2] -= 8;
        applied = true;
      }
      break;
    case 7:
      // At most one F vector is taken off, so the outcome is not unique: (6,6,6) becomes (6,0,0),
      // while the equivalent (0,6,0) stays as it is. This is why callers also need equivalent().
      if (t[1] >= 6 && t[2] >= 6) {
        t[1] %= 6;
        t[2] %= 6;
        applied = true;
      } else if (t[1] >= 6 && t[0] >= 6) {
        t[0] %= 6;
        t[1] %= 6;
        applied = true;
      } else if (t[1] < 6 && t[0] >= 6 && t[2] >= 6) {
        t[0] %= 6;
        t[2] %= 6;
        applied = true;
      }
      break;
    case 8:
      for (int m : z_moduli) {
        // A modulus of 0 would make the remainder below undefined.
        if (m <= 0) continue;
        if (t[0] >= m && t[1] >= m && t[2] >= m) {
          for (int i = 0; i < 3; ++i) t[i] %= m;
          applied = true;
        }
      }
      break;
    default:
      return false;
  }
  return applied && t[0] == 0 && t[1] == 0 && t[2] == 0;
}

// Two operators with the same rotation are the same operator of the group
// when their translations differ by a centring vector: s (twelfths, 0..11)
// is the null vector or one of the lattice's centring vectors. (A test on
// single components, such as "s2 = 0 and s3 = 0" for A or "two components
// 0" for F, also accepts differences like (6,0,0) or (0,6,0) that are no
// lattice vectors, and the table then loses or repeats operators.)
bool Operator_Table::equivalent(const int s[3]) const {
  const bool zero = s[0] == 0 && s[1] == 0 && s[2] == 0;
  auto is = [&](int a, int b, int c) { return s[0] == a && s[1] == b && s[2] == c; };
  switch (lattice) {
    case 2: return zero || is(0, 6, 6);
    case 3: return zero || is(6, 0, 6);
    case 4: return zero || is(6, 6, 0);
    case 5: return zero || is(6, 6, 6);
    case 6: return zero || is(8, 4, 4) || is(4, 8, 8);
    case 7: return zero || is(6, 6, 0) || is(6, 0, 6) || is(0, 6, 6);
    case 8:
      if (zero) return true;
      for (int m : z_moduli)
        if (s[0] == m && s[1] == m && s[2] == m) return true;
      return false;
    // For P even the null vector gives false; the callers have already compared whole entries by
    // then, so a zero difference does not get this far.
    default:
      return false;
  }
}

// Adds the missing powers of entries first to last (counted from 1) and returns false when the
// table is full. It uses lattice and z_moduli, which must be set before.
bool Operator_Table::add_powers(int first, int last) {
  for (int g = first; g <= last; ++g) {
    // A copy, not a reference: push_back below may move the entries.
    const Twelfths_Op w = entries[static_cast<size_t>(g - 1)];
    const int type = Get_Rotation_Type(w.r);
    // The order of the rotation part. -3 needs 6, since its third power is the inversion; for the
    // other types except -1 it is the absolute value. The power of full order has the identity as
    // rotation, so the loop stops one before it.
    const int order = type == -1 ? 2 : (type == -3 ? 6 : std::abs(type));
    Twelfths_Op p;
    p.r = identity3();
    for (int k = 1; k < order; ++k) {
      p = multiply(p, w);
      bool known = false;
      for (const Twelfths_Op& e : entries)
        if (e == p) {
          known = true;
          break;
        }
      if (known) continue;
      // A power whose translation reduces to nothing is not entered here. close() forms the
      // products again and ignores this return value, so the operator can still enter the table
      // there.
      if (reduce(p.t)) continue;
      // A power that differs from an entry by a centring vector is that
      // entry again (the reduction above does not always bring it to the
      // same translation).
      for (const Twelfths_Op& e : entries) {
        if (!(e.r == p.r)) continue;
        const int d[3] = {mod12(p.t[0] - e.t[0]), mod12(p.t[1] - e.t[1]), mod12(p.t[2] - e.t[2])};
        if (equivalent(d)) {
          known = true;
          break;
        }
      }
      if (known) continue;
      if (static_cast<int>(entries.size()) >= capacity) return false;
      entries.push_back(p);
    }
  }
  return true;
}

// The vectors grow if needed but never shrink; elements beyond the returned number keep their old
// contents, so callers must go by that number.
int32_t Operator_Table::copy_out(std::vector<IntMat3>& rotations, std::vector<RealVec3>& translations) const {
  const size_t n = entries.size();
  if (rotations.size() < n) rotations.resize(n);
  if (translations.size() < n) translations.resize(n);
  for (size_t k = 0; k < n; ++k) {
    rotations[k] = entries[k].r;
    for (int i = 1; i <= 3; ++i) translations[k](i) = static_cast<float>(entries[k].t[i - 1]) / 12.0f;
  }
  return static_cast<int32_t>(n);
}

// Multiplies the entries pairwise until a whole pass adds nothing. False means that the table
// filled up first, as happens when the generators do not close into a group that fits.
bool Operator_Table::close() {
  if (entries.size() <= 1) return true;
  for (;;) {
    // The size is fixed for the pass; operators appended during it are multiplied in the next one.
    const size_t size = entries.size();
    for (size_t i = 0; i < size; ++i) {
      for (size_t j = i; j < size; ++j) {
        Twelfths_Op p = multiply(entries[i], entries[j]);
        reduce(p.t);
        bool rejected = false;
        for (const Twelfths_Op& e : entries) {
          if (e == p) {
            rejected = true;
            break;
          }
          // Only an entry with the same rotation can be the same operator up to a centring vector.
          if (!(e.r == p.r)) continue;
          int s[3];
          for (int k = 0; k < 3; ++k) s[k] = mod12(p.t[k] - e.t[k]);
          if (equivalent(s)) {
            rejected = true;
            break;
          }
        }
        if (rejected) continue;
        if (static_cast<int>(entries.size()) >= capacity) return false;
        entries.push_back(p);
      }
    }
    if (entries.size() == size) return true;
  }
}

}  // namespace symmetry_detail

// Classifies by the number of axes of each type, taking R and -R as one. The list must therefore
// hold one operator of each such pair: all eight of mmm would count 6 twofold axes and mirrors
// instead of 3 and end as code 1. On an unknown rotation, code and letter are left unchanged.
void Crystal_System_From_Rotations(int32_t n, const Rotation_List& rotations, int32_t& code,
                                   std::string& letter) {
  if (n < 1) {
    code = 1;
    assign_out(letter, "a");
    return;
  }
  int count[13] = {};  // index type + 6
  n = std::min<int32_t>(n, static_cast<int32_t>(rotations.size()));
  for (int32_t k = 0; k < n; ++k) {
    const IntMat3& r = rotations[static_cast<size_t>(k)];
    // Trace and determinant together fix the type: trace 1 with determinant 1 is a fourfold
    // rotation, trace 1 with determinant -1 a mirror.
    const int t = r(1, 1) + r(2, 2) + r(3, 3);
    const int d = Determinant_Int3(r);
    int type = 0;
    if (d == 1) {
      static constexpr int proper[7] = {0, 0, 2, 3, 4, 6, 1};  // t = -3..3
      if (t >= -3 && t <= 3) type = proper[t + 3];
    } else if (d == -1) {
      static constexpr int improper[7] = {-1, -6, -4, -3, -2, 0, 0};
      if (t >= -3 && t <= 3) type = improper[t + 3];
    }
    if (type == 0) {
      Set_Symmetry_Error(" Axes rotation wrong");
      return;
    }
    ++count[type + 6];
  }
  auto c = [&](int type) { return count[type + 6]; };
  // The order of the tests matters, because higher systems also contain the axes of lower ones.
  // Point group 6 has two threefold rotations and one twofold, and 4 has one twofold, so they
  // would pass for codes 5 and 2 if tested later.
  if (c(3) + c(-3) == 8) {
    code = 7;
    assign_out(letter, "c");
  } else if (c(6) + c(-6) == 2) {
    code = 6;
    assign_out(letter, "h");
  } else if (c(3) + c(-3) == 2) {
    code = 5;
    assign_out(letter, "h");
  } else if (c(4) + c(-4) == 2) {
    code = 4;
    assign_out(letter, "t");
  } else if (c(2) + c(-2) == 3) {
    code = 3;
    assign_out(letter, "o");
  } else if (c(2) + c(-2) == 1) {
    code = 2;
    assign_out(letter, "m");
  } else {
    code = 1;
    assign_out(letter, "a");
  }
}

// Only the rotation parts of the texts count; n may exceed the number of texts, and an empty list
// gives code 1.
void Crystal_System_From_Symbols(int32_t n, const std::vector<std::string>& texts, int32_t& code,
                                 std::string& letter) {
  Rotation_List rotations;
  for (int32_t k = 0; k < n && k < static_cast<int32_t>(texts.size()); ++k) {
    IntMat3 r{};
    Read_Symmetry_Op(texts[static_cast<size_t>(k)], 1, r);
    rotations.push_back(r);
  }
  Crystal_System_From_Rotations(static_cast<int32_t>(rotations.size()), rotations, code, letter);
}

namespace {
// Rounds to the nearest twelfth without reducing modulo 1; callers do that where they need it.
void twelfths(const RealVec3& t, int w[3]) {
  for (int i = 0; i < 3; ++i) w[i] = nint(12.0f * t(i + 1));
}
}  // namespace

// On entry count, rotations and translations hold the generators; on return they hold the
// operators, so the generators are lost. centre_code becomes 1 without an inversion, 2 with one at
// the origin and 0 with one elsewhere, at centre. After an error the outputs are only partly
// filled, so the error state must be checked first.
void Get_SO_From_Generators(int32_t& crystal_system, int32_t& centre_code, int32_t& lattice_index,
                            int32_t& count, Rotation_List& rotations,
                            Translation_List& translations, std::string& bravais,
                            RealVec3& centre, int32_t& num_generators, std::string& lattice_letter,
                            int32_t* centring_count, rt::Array<float, 2>* centring_vectors) {
  static constexpr int standard[6][3] = {{0, 6, 6}, {6, 0, 6}, {6, 6, 0},
                                         {6, 6, 6}, {8, 4, 4}, {4, 8, 8}};
  if (centring_vectors && centring_vectors->allocated()) centring_vectors->deallocate();
  crystal_system = 0;
  lattice_index = 0;
  centre_code = 1;
  centre = RealVec3{};
  assign_out(bravais, "");
  assign_out(lattice_letter, "");
  Current_Lattice.Num_Vectors = 0;
  Current_Lattice.Vectors = {};
  // Both lists get room for a full table. Added rotations are zero matrices, which the later steps
  // pass over.
  if (rotations.size() < static_cast<size_t>(Operator_Table::capacity))
    rotations.resize(Operator_Table::capacity);
  if (translations.size() < rotations.size()) translations.resize(rotations.size());
  const int32_t n = std::clamp<int32_t>(count, 0, static_cast<int32_t>(rotations.size()));
  // Translations are taken modulo 1 and must be whole twelfths: the
  // operator table counts in twelfths, and any other fraction ("y+1/42")
  // would be rounded into a different group.
  for (int32_t i = 0; i < n; ++i)
    for (int k = 1; k <= 3; ++k) {
      const double t = translations[static_cast<size_t>(i)](k);
      // Reduces to [0, 1), so -1/4 becomes 3/4 and is stored as 9/12. A value that is not finite
      // gives -1 and is refused; so is 1/24, half a twelfth.
      const double r = std::isfinite(t) ? t - std::floor(t) : -1.0;
      if (r < 0.0 || std::abs(12.0 * r - std::nearbyint(12.0 * r)) > 12.0 * Symmetry_Eps) {
        Set_Symmetry_Error(" Generator " + std::to_string(i + 1) +
                           ": a translation that is no multiple of 1/12 cannot be handled");
        return;
      }
      translations[static_cast<size_t>(i)](k) = static_cast<float>(std::nearbyint(12.0 * r) / 12.0);
    }
  const IntMat3 I = identity3(), minus_I = negated(I);
  // A zero matrix marks a slot as used up. Nothing is shifted before step 6, so indices stay valid
  // while the steps take generators out.
  auto del = [&](int32_t i) {
    rotations[static_cast<size_t>(i)] = IntMat3{};
    translations[static_cast<size_t>(i)] = RealVec3{};
  };
  // Identities and inversions are left for steps 3 and 5, including those that this pairing itself
  // creates.
  auto skip = [&](int32_t i) {
    const IntMat3& r = rotations[static_cast<size_t>(i)];
    return is_zero(r) || r == I || r == minus_I;
  };
  // Step 2: pairs with equal or opposite rotations.
  for (int32_t i = 0; i < n; ++i) {
    if (skip(i)) continue;
    for (int32_t j = i + 1; j < n; ++j) {
      if (skip(j) || skip(i)) continue;
      int ti[3], tj[3];
      twelfths(translations[static_cast<size_t>(i)], ti);
      twelfths(translations[static_cast<size_t>(j)], tj);
      // Two generators with the same rotation leave the pure translation
      // (R, ti)(R, tj)^-1 = (I, ti - tj) (the sum ti + tj names a wrong
      // lattice unless the translations are halves of lattice vectors); with
      // opposite rotations they leave the inversion (R, ti)(-R, tj)^-1 =
      // (-I, ti + tj), also when ti = tj.)
      const IntMat3& ri = rotations[static_cast<size_t>(i)];
      IntMat3& rj = rotations[static_cast<size_t>(j)];
      int v[3];
      if (rj == ri) {
        // The pair (R, (6,6,0)) and (R, 0), for example, leaves the C centring vector (6,6,0) in
        // slot j; a null difference means a plain duplicate.
        for (int k = 0; k < 3; ++k) v[k] = mod12(ti[k] - tj[k]);
        if (v[0] == 0 && v[1] == 0 && v[2] == 0) {
          del(j);
        } else {
          rj = I;
          translations[static_cast<size_t>(j)] = RealVec3{{v[0] / 12.0f, v[1] / 12.0f, v[2] / 12.0f}};
        }
      } else if (rj == negated(ri)) {
        // -x,y+1/2,-z+1/2 and x,-y+1/2,z+1/2 both have the translation (0,6,6). Their sum
        // (0,12,12) is null modulo 12, so slot j becomes the inversion at the origin.
        for (int k = 0; k < 3; ++k) v[k] = mod12(ti[k] + tj[k]);
        rj = minus_I;
        translations[static_cast<size_t>(j)] = RealVec3{{v[0] / 12.0f, v[1] / 12.0f, v[2] / 12.0f}};
      }
    }
  }
  // Step 3: pure translations.
  bool mark[8] = {true, false, false, false, false, false, false, false};  // P A B C I R F Z
  rt::Array<float, 2> list(3, Max_Lattice_Vectors);
  int32_t found = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (!(rotations[static_cast<size_t>(i)] == I)) continue;
    int w[3];
    twelfths(translations[static_cast<size_t>(i)], w);
    if (w[0] != 0 || w[1] != 0 || w[2] != 0) {
      if (found < Max_Lattice_Vectors) {
        ++found;
        for (int k = 1; k <= 3; ++k) list(k, found) = translations[static_cast<size_t>(i)](k);
      }
      bool matched = false;
      for (int r = 0; r < 6 && !matched; ++r)
        if (w[0] == standard[r][0] && w[1] == standard[r][1] && w[2] == standard[r][2]) {
          // Both R vectors set the same mark; the other rows are one less than their mark.
          mark[r < 5 ? r + 1 : 5] = true;
          matched = true;
        }
      if (!matched) mark[7] = true;
    }
    // Null translations, plain identities, are removed here as well.
    del(i);
  }
  // Step 4: the lattice.
  if (static_cast<int>(mark[1]) + static_cast<int>(mark[2]) + static_cast<int>(mark[3]) >= 2) {
    mark[6] = true;
    mark[0] = mark[1] = mark[2] = mark[3] = mark[4] = false;
  }
  // R together with another centring fits none of the standard lattices and becomes Z, which then
  // clears all other marks.
  if (mark[5] && (mark[6] || mark[4] || mark[1] || mark[2] || mark[3])) mark[7] = true;
  if (mark[7])
    for (int k = 0; k < 7; ++k) mark[k] = false;
  static constexpr float h = 0.5f, t1 = 1.0f / 3.0f, t2 = 2.0f / 3.0f;
  static const std::vector<std::vector<RealVec3>> standard_vectors = {
      {},
      {RealVec3{{0, h, h}}},
      {RealVec3{{h, 0, h}}},
      {RealVec3{{h, h, 0}}},
      {RealVec3{{h, h, h}}},
      {RealVec3{{t2, t1, t1}}, RealVec3{{t1, t2, t2}}},
      {RealVec3{{h, h, 0}}, RealVec3{{h, 0, h}}, RealVec3{{0, h, h}}}};
  std::string letter = " ";
  int32_t ncentring = 0;
  Operator_Table table;
  // The last marked kind wins, which is how a centring replaces the P mark that is still set.
  for (int kind = 0; kind < 8; ++kind) {
    if (!mark[kind]) continue;
    lattice_index = kind + 1;
    if (kind < 7) {
      letter = std::string(1, Lattice_Letters[static_cast<size_t>(kind)]);
      const auto& v = standard_vectors[static_cast<size_t>(kind)];
      ncentring = static_cast<int32_t>(v.size());
      // The complete standard set replaces the vectors found, so one R generator (2/3,1/3,1/3) is
      // enough to obtain both R vectors.
      for (int32_t k = 1; k <= ncentring; ++k)
        for (int i = 1; i <= 3; ++i) list(i, k) = v[static_cast<size_t>(k - 1)](i);
    } else {
      // Here the vectors stay exactly as the generators gave them.
      ncentring = found;
      letter = " ";
      Get_Lattice_Type_From_Centring(ncentring, list, letter);
      letter = rt::fit(letter, 1);
      table.z_moduli.clear();
      // The largest component in twelfths serves reduce() and equivalent() as the modulus:
      // (1/4,1/4,1/4) gives 3.
      for (int32_t k = 1; k <= ncentring; ++k)
        table.z_moduli.push_back(std::max({nint(12.0f * list(1, k)), nint(12.0f * list(2, k)),
                                           nint(12.0f * list(3, k))}));
    }
  }
  // The table must know its lattice before steps 8 and 9, which compare translations modulo the
  // centring.
  table.lattice = lattice_index;
  assign_out(lattice_letter, letter);
  if (centring_count && centring_vectors) {
    *centring_count = ncentring;
    centring_vectors->allocate(3, ncentring);
    for (int32_t k = 1; k <= ncentring; ++k)
      for (int i = 1; i <= 3; ++i) (*centring_vectors)(i, k) = list(i, k);
  }
  if (rt::trim(letter).empty()) {
    Set_Symmetry_Error(" Lattice Type couldn't be determined");
    return;
  }
  Set_Lattice_Centring(letter, ncentring, &list);
  // Step 5: the inversion.
  for (int32_t i = 0; i < n; ++i) {
    if (!(rotations[static_cast<size_t>(i)] == minus_I)) continue;
    int w[3];
    twelfths(translations[static_cast<size_t>(i)], w);
    // An inversion at the origin takes precedence over one elsewhere. For the latter the centre is
    // half the translation: -x+1/2,-y+1/2,-z gives (1/4,1/4,0).
    if (w[0] == 0 && w[1] == 0 && w[2] == 0) {
      centre_code = 2;
    } else if (centre_code != 2) {
      centre_code = 0;
      for (int k = 1; k <= 3; ++k) centre(k) = 0.5f * translations[static_cast<size_t>(i)](k);
    }
    del(i);
  }
  // Step 6: compaction.
  int32_t m = 0;
  // Moves the remaining generators to the front in their order; m never passes i, so no generator
  // is overwritten before it is read.
  for (int32_t i = 0; i < n; ++i) {
    if (is_zero(rotations[static_cast<size_t>(i)])) continue;
    rotations[static_cast<size_t>(m)] = rotations[static_cast<size_t>(i)];
    translations[static_cast<size_t>(m)] = translations[static_cast<size_t>(i)];
    ++m;
  }
  for (int32_t i = m; i < n; ++i) del(i);
  // Counts only what is left after lattice translations, inversions and duplicates have been taken
  // out.
  num_generators = m;
  // Step 7: the operator table.
  if (m + 1 > Operator_Table::capacity) {
    Set_Symmetry_Error(" Dimension of Table exceeded (I)");
    return;
  }
  Twelfths_Op e;
  e.r = I;
  // The identity is entry 1, so the generators are entries 2 to m + 1, the range given to
  // add_powers.
  table.entries.push_back(e);
  for (int32_t k = 0; k < m; ++k) {
    Twelfths_Op g;
    g.r = rotations[static_cast<size_t>(k)];
    int w[3];
    twelfths(translations[static_cast<size_t>(k)], w);
    for (int i = 0; i < 3; ++i) g.t[i] = mod12(w[i] + 48);
    table.entries.push_back(g);
  }
  // Steps 8 and 9: powers and closure.
  if (!table.add_powers(2, m + 1)) {
    Set_Symmetry_Error(" Dimension of Table exceeded (I)");
    return;
  }
  if (!table.close()) {
    Set_Symmetry_Error(" Dimension of Table exceeded (II): " + rt::adjustr(rt::fit("25", 5)));
    return;
  }
  // Step 10: the result.
  const int32_t total = table.copy_out(rotations, translations);
  count = total;
  for (int32_t k = 0; k < total; ++k) {
    // The inversion can also arise from the closure: the third power of -3 is one. An inversion
    // given as a generator was removed in step 5 and is carried by centre_code alone.
    if (!(rotations[static_cast<size_t>(k)] == minus_I)) continue;
    count = total / 2;
    // The reduced set keeps one operator of each pair R, -R (the first in
    // table order), so the inversion images that Set_SpaceGroup appends
    // repeat none of them.
    const Rotation_List all_r(rotations.begin(), rotations.begin() + total);
    // Copies are needed because the kept operators overwrite the front of both lists, while the
    // translation of entry k is still read below.
    const Translation_List all_t(translations.begin(), translations.begin() + total);
    int32_t kept = 0;
    // For a single generator -3 the table has 6 entries. The identity, -3 and its square stay; the
    // third, fourth and fifth powers are their opposites and drop out, so count = 3.
    for (int32_t e = 0; e < total && kept < count; ++e) {
      bool pair_kept = false;
      for (int32_t q = 0; q < kept && !pair_kept; ++q)
        pair_kept = rotations[static_cast<size_t>(q)] == negated(all_r[static_cast<size_t>(e)]);
      if (pair_kept) continue;
      rotations[static_cast<size_t>(kept)] = all_r[static_cast<size_t>(e)];
      translations[static_cast<size_t>(kept)] = all_t[static_cast<size_t>(e)];
      ++kept;
    }
    // A centre found in step 5 is kept; the table is consulted only if there was none.
    if (centre_code == 1) {
      const int* t = table.entries[static_cast<size_t>(k)].t;
      if (t[0] == 0 && t[1] == 0 && t[2] == 0) {
        centre_code = 2;
      } else {
        centre_code = 0;
        for (int i = 1; i <= 3; ++i) centre(i) = 0.5f * all_t[static_cast<size_t>(k)](i);
      }
    }
    break;
  }
  // Step 11: crystal system and Bravais symbol.
  std::string family(1, ' ');
  // The reduced set is what this count of axes expects. The family letter and the lattice letter
  // then form the symbol, such as "mC" for code 2 with a C lattice.
  Crystal_System_From_Rotations(count, rotations, crystal_system, family);
  assign_out(bravais, std::string(1, family[0]) + Lattice_Letters[static_cast<size_t>(lattice_index - 1)]);
}

}  // namespace zorl
