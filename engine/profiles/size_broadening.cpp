// Anisotropic size broadening: quadratic form, platelets and needles, hkl
// classes and conditions, and the harmonic models.
#include <cmath>
#include <algorithm>
#include <cstdlib>

#include "engine/profiles/broadening_harmonics.h"
#include "engine/profiles/microstructure_broadening.h"
#include "engine/profiles/profiles_internal.h"
#include "engine/profiles/tch_widths.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/reflection_arrays.h"

namespace brovenix {

// The test is whether v = n4 m + n5 for some integer m. With n4 = 3 and n5 = 1, v = -2 gives diff
// -3 and holds, while v = 3 gives 2 and fails. Only a zero remainder counts, so the signs of v and
// n4 do not matter.
bool Hkl_Condition_Holds(int32_t v, int32_t n4, int32_t n5) {
  // 64 bits: v - n5 of two extreme integers does not overflow.
  const int64_t diff = static_cast<int64_t>(v) - n5;
  // A zero n4 has to be settled before the remainder below, which would divide by zero.
  if (n4 == 0) return n5 == 0 && v == 0;
  if (n4 == n5 && v == 0) return true;
  return diff % n4 == 0;
}

namespace detail_profiles {

float Direction_Cosine(float h, float k, float l, float q, const Reciprocal_Metric& g, float s1, float s2, float s3,
                       float ss) {
  // With s equal to (h, k, l) the sum becomes g[0] h^2 + ... + g[3] kl + g[4] hl + g[5] hk: the
  // last three elements already hold the doubled cross terms, hence the halves. The quotient is a
  // cosine only if q and ss come from this same metric.
  const float hs = g[0] * h * s1 + g[1] * k * s2 + g[2] * l * s3 + 0.5f * g[3] * (k * s3 + l * s2) +
                   0.5f * g[4] * (h * s3 + l * s1) + 0.5f * g[5] * (h * s2 + k * s1);
  const float den = q * ss;
  return den > 0.0f ? hs / std::sqrt(den) : 0.0f;
}

int32_t Conditions_Examined(int32_t model, int32_t empty, int32_t capacity) {
  // For model -5 with 2 empty conditions the count is 3; a capacity of 2 cuts it to 2.
  int32_t count = std::abs(model) - empty;
  if (count < 1) return 0;
  return count < capacity ? count : capacity;
}

float Uniaxial_Factor(int32_t model, float h, float k, float l, float q, const Reciprocal_Metric& g, float s1,
                      float s2, float s3, float ss) {
  const float cosphi = Direction_Cosine(h, k, l, q, g, s1, s2, s3, ss);
  // Rounding can leave cosphi just above 1, and fabs keeps the root from becoming NaN. A direction
  // of no length has cosphi 0, so it gives 0 for a positive model and 1 for a negative one.
  return model > 0 ? std::fabs(cosphi) : std::sqrt(std::fabs(1.0f - cosphi * cosphi));
}

}  // namespace detail_profiles

namespace {

int32_t Sign_Of(int32_t x) { return (x > 0) - (x < 0); }

// The remainder of a negative odd index is -1, so the test is against 0, not 1.
bool Odd(int32_t x) { return (x % 2) != 0; }

// Whether the class of size models 2 .. 14 and -14 broadens (h, k, l).
bool Class_Broadened(int32_t model, int32_t h, int32_t k, int32_t l, int32_t satellite) {
  switch (model) {
    case 2: return h == 0 && k == 0 && l != 0;
    case 3: return h == 0 && k != 0 && l == 0;
    case 4: return h != 0 && k == 0 && l == 0;
    case 5: return h != 0 && k != 0 && l == 0;
    case 6: return h != 0 && k == 0 && l != 0;
    case 7: return h == 0 && k != 0 && l != 0;
    case 8: return satellite != 0;
    case 9: return Odd(h) && Odd(k);
    case 10: return !Odd(h + l) && k == 0;
    case 11: return h != k;
    case 12: return Odd(h);
    case 13: return !Odd(h) && Odd(k);
    case 14: return (Odd(h) || Odd(k)) && Odd(l);
    // Mixed parity: (1, 0, 0) is broadened, (1, 1, 1) and (2, 0, 0) are not.
    case -14: return !(Odd(h) == Odd(k) && Odd(k) == Odd(l));
    default: return false;
  }
}

}  // namespace

// The first branch that fits the phase sets size and returns, so the order of the tests decides.
// Size is linear in the Size coefficients in each branch, so the derivative for Size_j is simply
// its multiplier, independent of the coefficient's value.
void SIZE_BROADENING(int32_t n, int32_t reflection, int32_t c, float h, float k, float l, int32_t ph, float& size,
                     float q, const Reciprocal_Metric& metric, Broadening_Derivs* deriv) {
  using namespace detail_profiles;
  // Cleared before any return, so coefficients that the chosen model does not use keep a zero
  // derivative.
  if (deriv) deriv->fill(0.0f);
  size = 0.0f;
  const PATTERN_SETTINGS_Type& pt = PATTERN_SETTINGS;
  float t = 0.0f;
  // Any other Uni leaves t at 0, and size and its derivatives then vanish.
  switch (pt.Uni(n)) {
    case 0: t = 0.036475625f * (c == 2 ? pt.Lambda2(n) : pt.Lambda1(n)); break;  // 0.360/pi^2
    case 1: t = 6.3661975e-4f * pt.EFFECTIVE_DTT(1, n); break;                     // (2/pi) 1e-3
    case 2: t = 6.3661975e-4f * pt.PATTERN_PARAMS(2, n); break;                    // refined StE1
    default: break;
  }
  std::array<float, 10> s{};  // s[j] = Size_j
  for (int32_t j = 1; j <= 9; ++j)
    s[static_cast<size_t>(j)] = PHASE_PATTERN_PARAMETERS.PHASE_PAR(ph, profile_slot::Size1 + j - 1, n);
  auto entry = [&](int32_t j, float value) {
    if (deriv) (*deriv)[static_cast<size_t>(j - 1)] = value;
  };
  // The class and condition tests need whole indices; the quadratic, uniaxial and harmonic models
  // use the unrounded h, k, l.
  const int32_t ih = static_cast<int32_t>(std::lround(h));
  const int32_t ik = static_cast<int32_t>(std::lround(k));
  const int32_t il = static_cast<int32_t>(std::lround(l));
  const int32_t model = PHASE_SETTINGS.Size_Model(ph);
  const int32_t str = PHASE_SETTINGS.Str(ph);

  // Tested first, so Str 2 or 3 overrides whatever Size_Model says. q must be nonzero here. For
  // (1, 1, 0) the size is t/q (Size_1 + Size_2 + 2 Size_6).
  if (str == 2 || str == 3 || model == 30) {
    const float f = t / q;
    const std::array<float, 6> terms = {h * h, k * k, l * l, 2 * k * l, 2 * h * l, 2 * h * k};
    for (int32_t j = 1; j <= 6; ++j) {
      size += f * s[static_cast<size_t>(j)] * terms[static_cast<size_t>(j - 1)];
      entry(j, f * terms[static_cast<size_t>(j - 1)]);
    }
    return;
  }
  if (model == 0) return;
  if (model == 1 || model == -1) {
    const auto& dir = PHASE_SETTINGS.SIZE_DIR;
    const float factor = Uniaxial_Factor(model, h, k, l, q, metric, dir(1, ph), dir(2, ph), dir(3, ph), dir(4, ph));
    size = s[1] * t * factor;
    entry(1, t * factor);
    return;
  }
  if ((model >= 2 && model <= 14) || model == -14) {
    if (Class_Broadened(model, ih, ik, il, REFLECTION_ARRAYS.IHKL(reflection, n))) {
      size = s[1] * t;
      entry(1, t);
    }
    return;
  }
  if (model >= 15 && model <= 22) {
    Harmonic_Values f{};
    const int32_t nf =
        Harmonic_Functions(Size_Harmonic_Set(model), Broadening_Direction(h, k, l, q, PHASE_SETTINGS.PHASE_CELL(ph)), f);
    for (int32_t j = 1; j <= nf; ++j) {
      size += t * s[static_cast<size_t>(j)] * f[static_cast<size_t>(j - 1)];
      entry(j, t * f[static_cast<size_t>(j - 1)]);
    }
    return;
  }
  if (model <= -2 && model >= -9) {
    const auto& ci = PHASE_SETTINGS.SIZE_COND_INT;
    const auto& cr = PHASE_SETTINGS.SIZE_COND_REAL;
    const int32_t listed = std::min(PHASE_SETTINGS.N_SIZE_COND(ph), 10);
    int32_t empty = 0;
    for (int32_t i = 1; i <= listed; ++i)
      if (cr(1, i, ph) == 0.0f && cr(2, i, ph) == 0.0f && cr(3, i, ph) == 0.0f) ++empty;
    // Only the leading entries are examined, so empty conditions belong after the filled ones.
    const int32_t examined = Conditions_Examined(model, empty, listed);
    // Each index is coded by sign and place: (1, 0, -2) gives 1, 0, -3. A condition applies when
    // its three codes match exactly, or to every reflection when they are all 0.
    const int32_t sh = Sign_Of(ih), sk = 2 * Sign_Of(ik), sl = 3 * Sign_Of(il);
    for (int32_t i = 1; i <= examined; ++i) {
      const int32_t p1 = ci(1, i, ph), p2 = ci(2, i, ph), p3 = ci(3, i, ph);
      const bool applies = (p1 == 0 && p2 == 0 && p3 == 0) || (p1 == sh && p2 == sk && p3 == sl);
      if (!applies) continue;
      const double sum = static_cast<double>(cr(1, i, ph)) * ih + static_cast<double>(cr(2, i, ph)) * ik +
                         static_cast<double>(cr(3, i, ph)) * il;
      const int32_t v = static_cast<int32_t>(std::lround(sum));
      const int32_t n4 = static_cast<int32_t>(std::lround(cr(4, i, ph)));
      const int32_t n5 = static_cast<int32_t>(std::lround(cr(5, i, ph)));
      // The first condition that holds wins, and its number picks the Size coefficient. The model
      // is at least -9 here, so i stays within the nine coefficients although ten conditions may
      // be listed. If none holds, size stays 0.
      if (Hkl_Condition_Holds(v, n4, n5)) {
        size = s[static_cast<size_t>(i)] * t;
        entry(i, t);
        return;
      }
    }
    return;
  }
  // -10 .. -13 and every other model: isotropic.
  size = s[1] * t;
  entry(1, t);
}

}  // namespace brovenix
