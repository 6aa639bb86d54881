// Nuclear structure factor with anomalous dispersion, Friedel averaging and
// the derivatives of the intensity with respect to the atom parameters.
#include "engine/structure_factors/nuclear_structure_factor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <type_traits>
#include <vector>

#include "engine/run/atom_arrays.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "runtime/text.h"
#include "engine/run/run_arrays.h"
#include "engine/structure_factors/object_form_factors.h"
#include "engine/structure_factors/phase_factors.h"
#include "engine/structure_factors/scattering_tables.h"
#include "engine/structure_factors/structure_factor_internal.h"

namespace brovenix {

namespace {

using detail_sf::Two_Pi;
constexpr float Mott_Bethe = 0.023934f;
constexpr int32_t Deriv_Slots = 80;  // x y z Biso Occ (1-5), the six betas (13-18), object slots (19-80)

constexpr int32_t Last_Atom_Slot = 18;  // the slots of an atom that is not a scattering object

// The per-atom sums of one call and their derivatives by slot, the four of a
// slot side by side and the slots in order: the sums of an atom that is not
// a scattering object (its slots up to Last_Atom_Slot) lie in the record's
// first bytes, and a call writes every one of them that it reads.
struct Atom_Sums {
  float c = 0, cs = 0, s = 0, ss = 0;  // Ck, C*k, Sk, S*k
  float fk = 0, gk = 0;                // Fk, Gk
  float dfk_docc = 0, dgk_docc = 0;    // dFk/dOcc, dGk/dOcc
  std::array<std::array<float, 4>, Deriv_Slots + 1> d{};  // by slot: dCk, dC*k, dSk, dS*k
  float& dc(size_t slot) { return d[slot][0]; }
  float& dcs(size_t slot) { return d[slot][1]; }
  float& ds(size_t slot) { return d[slot][2]; }
  float& dss(size_t slot) { return d[slot][3]; }
  float dc(size_t slot) const { return d[slot][0]; }
  float dcs(size_t slot) const { return d[slot][1]; }
  float ds(size_t slot) const { return d[slot][2]; }
  float dss(size_t slot) const { return d[slot][3]; }
};

// Four floats side by side: a record's four sums of a slot (C, C*, S, S*),
// or one value of four atoms.
typedef float Four_Sums __attribute__((vector_size(16)));
static_assert(sizeof(Four_Sums) == sizeof(std::array<float, 4>));

// The atoms' codes held by the innermost Held_Atom_Codes alive (none: null).
const Held_Atom_Codes* held_codes = nullptr;

// An atom's codes (slot after slot from num, step apart) refine a slot past
// Last_Atom_Slot, up to Deriv_Slots.
bool Codes_Past_Own_Slots(const int32_t* num, ptrdiff_t step) {
  int32_t codes = 0;
#pragma GCC unroll 8
  for (int32_t slot = Last_Atom_Slot + 1; slot <= Deriv_Slots; ++slot) codes |= num[(slot - 1) * step];
  return codes != 0;
}

// Atom a, of those codes, refines a slot past Last_Atom_Slot: as held, else
// from the codes.
bool Refines_Past_Own_Slots(int32_t a, const int32_t* num, ptrdiff_t step) {
  if (held_codes)
    if (const int known = held_codes->Past_Own(a); known >= 0) return known != 0;
  return Codes_Past_Own_Slots(num, step);
}

// An atom's own slots: the coordinates, Biso, the occupancy and the betas.
constexpr std::array<int32_t, 11> Own_Slots = {1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18};

}  // namespace

Held_Atom_Codes::Held_Atom_Codes(int32_t first, int32_t last)
    : outer_(held_codes), first_(std::max(first, 1)), last_(last) {
  const ATOM_ARRAYS_Type& at = ATOM_ARRAYS;
  last_ = std::min(last_, static_cast<int32_t>(at.ATOM_NUM.ubound(1)));
  if (last_ >= first_) {
    past_own_.resize(static_cast<size_t>(last_ - first_ + 1));
    own_codes_.resize(static_cast<size_t>(last_ - first_ + 1));
  }
  for (int32_t a = first_; a <= last_; ++a) {
    const int32_t* const num = &at.ATOM_NUM(a, 1);
    const ptrdiff_t step = &at.ATOM_NUM(a, 2) - num;
    past_own_[static_cast<size_t>(a - first_)] = Codes_Past_Own_Slots(num, step) ? 1 : 0;
    std::vector<Own_Code>& own = own_codes_[static_cast<size_t>(a - first_)];
    for (const int32_t slot : Own_Slots)
      if (const int32_t par = num[(slot - 1) * step]; par >= 1) own.push_back({slot, par});
  }
  held_codes = this;
}

Held_Atom_Codes::~Held_Atom_Codes() { held_codes = outer_; }

namespace detail_sf {

// Scattering factor f and f'' of atom a in pattern j.
void Atom_Scattering_Factor(int32_t a, int32_t j, int32_t k, float s2, bool no_deriv, float& f, float& fpp) {
  const int32_t l = ATOM_ARRAYS.ATOM_SPECIES(a, 1, j);
  const SCATT_TABLES_Type& t = SCATT_TABLES;
  f = 1.0f;
  fpp = 0.0f;
  // A scattering object scatters through its form factor alone (f = 1).
  if (l >= 1) {
    f = detail_sf::Species_Factor(l, j, s2);
    const int32_t nsc = PATTERN_SETTINGS.Nsc(j);
    const bool curve = nsc < 0 && l <= -nsc && t.CURVE_NPTS(l, j) > 0;
    if (!curve && std::abs(PHASE_PATTERN_PARAMETERS.Jtyp(k, j)) == 4) {
      const auto& d = t.SCATT_DATA;
      if (s2 > 1e-10f) {
        f = Mott_Bethe * (d(11, l, j) - f) / s2;
      } else {
        // The forward limit of the Mott-Bethe formula for Z = f(0): sum of a_i b_i.
        f = Mott_Bethe * (d(1, l, j) * d(2, l, j) + d(3, l, j) * d(4, l, j) + d(5, l, j) * d(6, l, j) +
                          d(7, l, j) * d(8, l, j));
      }
    }
    fpp = t.DFPP(l, j);
  }
  if (no_deriv) fpp = 0.0f;
}

namespace {
// The tabulated curve of species l when it has one (a user-supplied species
// of a pattern with negative Nsc): true with its value, the output preset.
bool Curve_Value(int32_t l, int32_t j, float s2, float preset, float& v) {
  const int32_t nsc = PATTERN_SETTINGS.Nsc(j);
  if (!(nsc < 0 && l <= -nsc && SCATT_TABLES.CURVE_NPTS(l, j) > 0)) return false;
  v = preset;
  INTERP_SCATT_TABLE(j, 2000.0f * std::sqrt(s2), l, v);
  return true;
}

// Sum of the n Gaussian terms A exp(-a s2) held in pairs from position 1.
float Gaussian_Terms(int32_t l, int32_t j, float s2, int32_t n) {
  const float* const d = &SCATT_TABLES.SCATT_DATA(1, l, j);  // the species' values, one after another
  float sum = 0.0f;
  for (int32_t i = 0; i < n; ++i) sum += d[2 * i] * std::exp(-d[2 * i + 1] * s2);
  return sum;
}
}  // namespace

float Species_Factor(int32_t l, int32_t j, float s2) {
  float v;
  if (Curve_Value(l, j, s2, 1.0f, v)) return v + SCATT_TABLES.DFP(l, j);
  return Gaussian_Terms(l, j, s2, 4) + SCATT_TABLES.SCATT_DATA(9, l, j) + SCATT_TABLES.DFP(l, j);
}

float J0_Factor(int32_t l, int32_t j, float s2) {
  float v;
  if (Curve_Value(l, j, s2, 0.0f, v)) return v;
  return Gaussian_Terms(l, j, s2, 3) + SCATT_TABLES.SCATT_DATA(7, l, j);
}

}  // namespace detail_sf

namespace {

// The sum of NUC_SF. positions: the atoms' coordinates in place of slots 1-3
// (symmetry-mode phases); coordinate_sink: receives the derivative D of every
// coordinate that is not refined by itself, for the modes to take.
using Coordinate_Sink = std::function<void(int32_t a, int32_t component, double d)>;

// Starts on a cache line, so that its loops fall on the lines the same way
// in every build: code before it moving it by 16 or 48 bytes made thpp's
// refinement on one thread some 3 % slower (117.3 against 120.5 ms).
[[gnu::aligned(64)]]
void Nuclear_Sum(int32_t j, int32_t r, int32_t k, int32_t nops, int32_t nat, int32_t a0, int32_t cen,
                 const std::array<float, 3>& h, float s2, float& intensity, bool no_deriv,
                 const std::vector<std::array<float, 3>>* positions, const Coordinate_Sink* coordinate_sink) {
  const PHASE_SETTINGS_Type& ps = PHASE_SETTINGS;
  const ATOM_ARRAYS_Type& at = ATOM_ARRAYS;
  const float mk = static_cast<float>(ps.SF_FACTOR_SQ(k));
  const float nk = ps.SF_FACTOR(k);
  const bool derivs = !no_deriv && RUN_ARRAYS.N_Refined != 0 && std::abs(PATTERN_SETTINGS.Cry) < 2 &&
                      !ps.NO_DERIV_PHASE(k);
  // The thread's own derivative row when a team computes reflections, else
  // DERIV. A row of no parameters (a team's values alone, as in the trial
  // before the first cycle) takes none of the derivatives: their sums are
  // not made unless the symmetry modes take the coordinates' (the objects'
  // form factors are worked out as they would be).
  const Deriv_Row& own = This_Thread_Deriv_Row();
  const bool deriv_sums = derivs && !(own.row != nullptr && own.size == 0 && coordinate_sink == nullptr);
  const bool acentric = cen == 1;
  const auto& ops = ps.PHASE_SPG(k).Ops;
  // The atoms' sums, kept from call to call on each thread: a fresh
  // vector's allocation and its clearing, four short blocks an atom, took a
  // fifth of the sum's time for a small structure. A scattering object's
  // record is cleared in one block; an atom that is not one writes every
  // sum of its own slots (those it reads) as it makes them. The object
  // slots of a record are cleared whenever an object's sums were or will be
  // in them, so they read as zero for every other atom.
  static thread_local std::vector<Atom_Sums> kept;
  static thread_local std::vector<uint8_t> object_slots_used;
  const size_t atoms = static_cast<size_t>(std::max(nat, 0));
  if (kept.size() < atoms) kept.resize(atoms), object_slots_used.resize(atoms, 0);
  static_assert(std::is_trivially_copyable_v<Atom_Sums>);
  Atom_Sums* const sums = kept.data();
  // the atoms' species one after another (the first index runs fastest)
  const int32_t* const species_of = atoms > 0 ? &at.ATOM_SPECIES(a0 + 1, 1, j) : nullptr;
  const ptrdiff_t species_step = atoms > 1 ? &at.ATOM_SPECIES(a0 + 2, 1, j) - species_of : 0;
  for (size_t w = 0; w < atoms; ++w) {
    const bool object = species_of[static_cast<ptrdiff_t>(w) * species_step] < 0;
    if (object || object_slots_used[w] != 0) std::memset(static_cast<void*>(&sums[w]), 0, sizeof(Atom_Sums));
    object_slots_used[w] = object ? 1 : 0;
  }
  // The atoms' operators: all nops, or 1 and In+1 .. Fin (1 .. Fin when In
  // is 1, none when Fin is below In), never past the group's operator list.
  struct Op_Range {
    int32_t in, last;
    bool all;
  };
  const ptrdiff_t listed = std::max<ptrdiff_t>(ops.ubound(1), 0);
  const auto op_range = [&](int32_t a) -> Op_Range {
    const int32_t in = at.In(a), fin = at.Fin(a);
    const bool all = in == 0 || fin == 0;
    const int32_t last = all ? nops : fin < in ? 0 : fin;
    return {in, static_cast<int32_t>(std::min<ptrdiff_t>(last, listed)), all};
  };
  auto for_each_op = [&](int32_t a, auto&& body) {
    const Op_Range range = op_range(a);
    for (int32_t op = 1; op <= range.last; ++op) {
      if (!range.all && range.in != 1 && op != 1 && op <= range.in) continue;
      body(op);
    }
  };
  // Each operator's rotated indices and the terms of its translation are
  // the same for every atom: taken once per reflection for every operator
  // an atom reaches, before the atoms' loops, so that those loops make no
  // call (made there as the loops first reached an operator, with room made
  // for them, they kept the loops' values out of registers).
  struct Op_Terms {
    float hp[3], ht[3];
  };
  static thread_local std::vector<Op_Terms> op_terms;
  int32_t reach = 0;
  bool every_atom_all = true;  // every atom takes all the operators (each the same ones)
  for (int32_t w = 1; w <= nat; ++w) {
    const Op_Range range = op_range(a0 + w);
    reach = std::max(reach, range.last);
    every_atom_all = every_atom_all && range.all;
  }
  if (op_terms.size() < static_cast<size_t>(reach)) op_terms.resize(static_cast<size_t>(reach));
  for (int32_t o = 1; o <= reach; ++o) {
    const auto& R = ops(o).Rotation;
    const auto& t = ops(o).Translation;
    Op_Terms& m = op_terms[static_cast<size_t>(o - 1)];
    for (int c = 1; c <= 3; ++c) m.hp[c - 1] = h[0] * R(1, c) + h[1] * R(2, c) + h[2] * R(3, c);
    m.ht[0] = h[0] * t(1);
    m.ht[1] = h[1] * t(2);
    m.ht[2] = h[2] * t(3);
  }
  const Op_Terms* const reached = op_terms.data();
  const auto terms_of = [reached](int32_t op) __attribute__((always_inline)) -> const Op_Terms& {
    return reached[op - 1];
  };
  double p1 = 0, p2 = 0, p3 = 0, p4 = 0, q1 = 0, q2 = 0, q3 = 0, q4 = 0;
  struct Species_Value {
    int32_t species;
    float f, fpp;
  };
  constexpr int32_t Species_Kept = 16;
  Species_Value species_values[Species_Kept];
  int32_t species_known = 0;
  // the object form factor's derivatives of one operator, cleared when the
  // first scattering object of the call needs them
  Object_Derivs obj_re, obj_im;
  bool obj_cleared = false;

  // The terms' phases and their anisotropic factors' exponents (laid out
  // as below), taken through their sines, cosines and exponentials all at
  // once: the same values as one call for each.
  // Room for every atom's every operator (an atom takes at most each
  // operator of the group's list) is made first, so that the terms are
  // written in place; whether an atom is isotropic is kept for the sums.
  static thread_local std::vector<float> phases, phase_cos, phase_sin, exponents, factors;
  static thread_local std::vector<uint8_t> isotropic_atoms;
  const size_t room = atoms * static_cast<size_t>(std::max<ptrdiff_t>(ops.ubound(1), 0));
  if (phases.size() < room) phases.resize(room), exponents.resize(room);
  if (isotropic_atoms.size() < atoms) isotropic_atoms.resize(atoms);
  size_t n_phases = 0, n_exponents = 0;
  // A term's anisotropic exponent and phase, of one atom (floats) or of
  // four side by side (vectors of four): the same products and sums in
  // either, in the same order.
  const auto exponent_of = [](const auto& b, const float* hp) __attribute__((always_inline)) {
    return -(b[0] * hp[0] * hp[0] + b[1] * hp[1] * hp[1] + b[2] * hp[2] * hp[2] + 2.0f * b[3] * hp[0] * hp[1] +
             2.0f * b[4] * hp[0] * hp[2] + 2.0f * b[5] * hp[1] * hp[2]);
  };
  const auto phase_of = [](const auto& x0, const auto& x1, const auto& x2, const Op_Terms& t)
                            __attribute__((always_inline)) {
    return Two_Pi * (t.hp[0] * x0 + t.hp[1] * x1 + t.hp[2] * x2 + t.ht[0] + t.ht[1] + t.ht[2]);
  };
  // When every atom takes every operator (the same ones) and its
  // coordinates are its own, held one atom after another, the terms lie
  // operator after operator, an operator's atom after atom, and every atom
  // has exponents (an isotropic atom's are never read): four atoms' terms
  // of an operator are then made side by side, each lane with the
  // products and sums of one atom's, in their order. Otherwise they lie
  // atom after atom, each atom's in the order of its operators.
  const bool side_by_side = every_atom_all && positions == nullptr && nat > 1 &&
                            &at.ATOM_PAR(a0 + 2, 1) - &at.ATOM_PAR(a0 + 1, 1) == 1;
  for (int32_t w = 1; w <= nat; ++w) {
    const int32_t a = a0 + w;
    const std::array<float, 6> b = {at.ATOM_PAR(a, 13), at.ATOM_PAR(a, 14), at.ATOM_PAR(a, 15),
                                    at.ATOM_PAR(a, 16), at.ATOM_PAR(a, 17), at.ATOM_PAR(a, 18)};
    // Without anisotropic terms the factor is exp(-0), exactly 1, for every operator.
    const bool isotropic = b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 0 && b[4] == 0 && b[5] == 0;
    isotropic_atoms[static_cast<size_t>(w - 1)] = isotropic ? 1 : 0;
    if (side_by_side) continue;
    const std::array<float, 3> x = positions ? (*positions)[static_cast<size_t>(w - 1)]
                                             : std::array<float, 3>{at.ATOM_PAR(a, 1), at.ATOM_PAR(a, 2), at.ATOM_PAR(a, 3)};
    for_each_op(a, [&](int32_t op) {
      const Op_Terms& terms = terms_of(op);
      if (!isotropic) exponents[n_exponents++] = exponent_of(b, terms.hp);
      phases[n_phases++] = phase_of(x[0], x[1], x[2], terms);
    });
  }
  if (side_by_side) {
    // the atoms' values of a slot, one after another
    const auto slot_of = [&](int32_t slot) { return &at.ATOM_PAR(a0 + 1, slot); };
    const float *const x0 = slot_of(1), *const x1 = slot_of(2), *const x2 = slot_of(3);
    const float* const b[6] = {slot_of(13), slot_of(14), slot_of(15), slot_of(16), slot_of(17), slot_of(18)};
    for (int32_t op = 1; op <= reach; ++op) {  // every atom's operators
      const Op_Terms& terms = terms_of(op);
      const float* const hp = terms.hp;
      float* const e = &exponents[static_cast<size_t>(op - 1) * atoms];
      float* const ph = &phases[static_cast<size_t>(op - 1) * atoms];
      size_t w = 0;
      const auto four = [&](const float* v) {
        Four_Sums l;
        std::memcpy(&l, v + w, sizeof l);
        return l;
      };
      for (; w + 4 <= atoms; w += 4) {
        const std::array<Four_Sums, 6> bw = {four(b[0]), four(b[1]), four(b[2]), four(b[3]), four(b[4]), four(b[5])};
        const Four_Sums ew = exponent_of(bw, hp), pw = phase_of(four(x0), four(x1), four(x2), terms);
        std::memcpy(e + w, &ew, sizeof ew);
        std::memcpy(ph + w, &pw, sizeof pw);
      }
      for (; w < atoms; ++w) {
        e[w] = exponent_of(std::array<float, 6>{b[0][w], b[1][w], b[2][w], b[3][w], b[4][w], b[5][w]}, hp);
        ph[w] = phase_of(x0[w], x1[w], x2[w], terms);
      }
    }
    n_phases = n_exponents = atoms * static_cast<size_t>(reach);
  }
  if (phase_cos.size() < n_phases) phase_cos.resize(n_phases), phase_sin.resize(n_phases);
  if (factors.size() < n_exponents) factors.resize(n_exponents);
  Sin_Cos_All(n_phases, phases.data(), phase_sin.data(), phase_cos.data());
  Exp_All(n_exponents, exponents.data(), factors.data());
  // where atom after atom takes its terms and exponents (side by side: the
  // atom's first, then an operator's count of atoms on)
  size_t next_term = 0, next_factor = 0;
  const size_t term_step = side_by_side ? atoms : 1;

  for (int32_t w = 1; w <= nat; ++w) {
    const int32_t a = a0 + w;
    Atom_Sums& as = sums[w - 1];
    const float biso = at.ATOM_PAR(a, 4), occ = at.ATOM_PAR(a, 5);
    // exp(-0) is 1 exactly: an atom without an isotropic term takes it as it is
    const float tiso = biso == 0.0f ? 1.0f : std::exp(-biso * s2);
    const int32_t species = species_of[(w - 1) * species_step];
    // The scattering factor is the species' at this s2: worked out once a
    // call for each species (a structure has many atoms of a few species).
    float f, fpp;
    Species_Value* known = nullptr;
    for (int32_t q = 0; q < species_known && !known; ++q)
      if (species_values[q].species == species) known = &species_values[q];
    if (known) {
      f = known->f, fpp = known->fpp;
    } else {
      detail_sf::Atom_Scattering_Factor(a, j, k, s2, no_deriv, f, fpp);
      if (species_known < Species_Kept) species_values[species_known++] = {species, f, fpp};
    }
    const bool object = species < 0;
    const bool harmonic = object && rt::fit(at.Typ(a), 4) == "SASH";
    const bool isotropic = isotropic_atoms[static_cast<size_t>(w - 1)] != 0;
    size_t term = side_by_side ? static_cast<size_t>(w - 1) : next_term;
    size_t factor = side_by_side ? static_cast<size_t>(w - 1) : next_factor;
    const size_t factor_step = side_by_side ? atoms : isotropic ? 0 : 1;
    // The betas' derivatives (slots 13-18) are taken only for an atom with
    // anisotropic terms (N_t 2 or more).
    const bool beta_derivs = at.N_t(a) >= 2;
    if (!object) {
      // The sums of an atom that is not a scattering object (its form
      // factor 1 + 0i), the four of a slot side by side in a vector and
      // held in registers over the atom's operators: kept in the atom's
      // record, every term took a load and a store of each sum, and with
      // the record's clearing that was a third of the structure factor's
      // time. Each lane takes the products and sums that one sum at a time
      // would, in the operators' order (a - (-x) y is a + x y exactly), and
      // in a centric group the sine lanes take zeros, which leave their +0
      // as it is.
      Four_Sums sum{}, by_xyz[3]{}, by_beta[6]{};
      for_each_op(a, [&](int32_t op) {
        const float* const hp = terms_of(op).hp;
        const float ta = isotropic ? 1.0f : factors[factor];
        factor += factor_step;
        const float re = 1.0f, im = 0.0f;
        const float cp = phase_cos[term], sp = phase_sin[term];
        term += term_step;
        const float tc = cp * ta * re, tcs = cp * ta * im, tsn = sp * ta * re, tss = sp * ta * im;
        const Four_Sums t = acentric ? Four_Sums{tc, tcs, tsn, tss} : Four_Sums{tc, tcs, 0.0f, 0.0f};
        sum += t;
        if (!deriv_sums) return;
        // the terms' derivatives by the phase (2 pi x their sines and cosines), negated
        const Four_Sums by_phase = acentric ? Four_Sums{Two_Pi * tsn, Two_Pi * tss, -(Two_Pi * tc), -(Two_Pi * tcs)}
                                            : Four_Sums{Two_Pi * tsn, Two_Pi * tss, 0.0f, 0.0f};
#pragma GCC unroll 3
        for (int c = 0; c < 3; ++c) by_xyz[c] -= by_phase * hp[c];
        if (!beta_derivs) return;
        const float q[6] = {hp[0] * hp[0],     hp[1] * hp[1],     hp[2] * hp[2],
                            2 * hp[0] * hp[1], 2 * hp[0] * hp[2], 2 * hp[1] * hp[2]};
#pragma GCC unroll 6
        for (int m = 0; m < 6; ++m) by_beta[m] -= t * q[m];
      });
      // Every sum the derivatives read (slots 6 to 12 are never refined;
      // the isotropic term's and the occupancy's take no terms here).
      static_assert(offsetof(Atom_Sums, ss) == offsetof(Atom_Sums, c) + 3 * sizeof(float));
      std::memcpy(reinterpret_cast<char*>(&as) + offsetof(Atom_Sums, c), &sum, sizeof sum);
      const Four_Sums none{};
#pragma GCC unroll 3
      for (int c = 0; c < 3; ++c) std::memcpy(as.d[static_cast<size_t>(c + 1)].data(), &by_xyz[c], sizeof sum);
      for (size_t slot : {4, 5}) std::memcpy(as.d[slot].data(), &none, sizeof none);
#pragma GCC unroll 6
      for (int m = 0; m < 6; ++m) std::memcpy(as.d[static_cast<size_t>(13 + m)].data(), &by_beta[m], sizeof sum);
    } else {
      // A scattering object: its form factor's value and derivatives, an
      // operator at a time.
      for_each_op(a, [&](int32_t op) {
        const float* const hp = terms_of(op).hp;
        const float ta = isotropic ? 1.0f : factors[factor];
        factor += factor_step;
        float re = 1.0f, im = 0.0f;
        if (!obj_cleared) obj_re.fill(0.0f), obj_im.fill(0.0f), obj_cleared = true;
        Object_Derivs* dre = derivs ? &obj_re : nullptr;
        Object_Derivs* dim = derivs ? &obj_im : nullptr;
        const std::array<float, 3> hpa = {hp[0], hp[1], hp[2]};
        if (harmonic) OBJECT_HARMONIC_FF(j, k, species, a, s2, hpa, re, im, dre, dim);
        else OBJECT_FORM_FACTOR(j, k, species, a, s2, hpa, re, im, dre, dim);
        const float cp = phase_cos[term], sp = phase_sin[term];
        term += term_step;
        const float tc = cp * ta * re, tcs = cp * ta * im, tsn = sp * ta * re, tss = sp * ta * im;
        as.c += tc;
        as.cs += tcs;
        if (acentric) {
          as.s += tsn;
          as.ss += tss;
        }
        if (!deriv_sums) return;
        for (int c = 0; c < 3; ++c) {
          const size_t slot = static_cast<size_t>(c + 1);
          as.dc(slot) -= Two_Pi * tsn * hp[c];
          as.dcs(slot) -= Two_Pi * tss * hp[c];
          if (acentric) {
            as.ds(slot) += Two_Pi * tc * hp[c];
            as.dss(slot) += Two_Pi * tcs * hp[c];
          }
        }
        if (at.N_t(a) >= 2)
          for (size_t slot = 19; slot <= 80; ++slot) {
            as.dc(slot) += cp * ta * obj_re[slot];
            as.dcs(slot) += cp * ta * obj_im[slot];
            if (acentric) {
              as.ds(slot) += sp * ta * obj_re[slot];
              as.dss(slot) += sp * ta * obj_im[slot];
            }
          }
        if (!beta_derivs) return;
        const float q[6] = {hp[0] * hp[0],     hp[1] * hp[1],     hp[2] * hp[2],
                            2 * hp[0] * hp[1], 2 * hp[0] * hp[2], 2 * hp[1] * hp[2]};
        for (int m = 0; m < 6; ++m) {
          const size_t slot = static_cast<size_t>(13 + m);
          as.dc(slot) -= tc * q[m];
          as.dcs(slot) -= tcs * q[m];
          if (acentric) {
            as.ds(slot) -= tsn * q[m];
            as.dss(slot) -= tss * q[m];
          }
        }
      });
    }
    next_term = term, next_factor = factor;
    as.fk = f * occ * tiso;
    as.gk = fpp * occ * tiso;
    // dFk/dOcc formed directly, so a zero occupancy has a derivative too.
    as.dfk_docc = f * tiso;
    as.dgk_docc = fpp * tiso;
    p1 += as.fk * as.c;
    p4 += as.gk * as.cs;
    q1 += as.gk * as.c;
    q4 += as.fk * as.cs;
    if (acentric) {
      p2 += as.fk * as.ss;
      p3 += as.gk * as.s;
      q2 += as.gk * as.ss;
      q3 += as.fk * as.s;
    }
  }

  double a_part = p1 - p2 - p3 - p4, b_part = q1 - q2 + q3 + q4;
  const int32_t irf = PHASE_PATTERN_PARAMETERS.Irf(k, j);
  auto& asfa = REFLECTION_ARRAYS.ASFA;
  auto& bsfa = REFLECTION_ARRAYS.BSFA;
  if (irf == 3 || irf == -4) {
    const double sa = asfa(r, j) / nk, sb = bsfa(r, j) / nk;
    a_part += sa;
    p1 += sa;
    b_part += sb;
    q1 += sb;
  } else {
    asfa(r, j) = static_cast<float>(nk * a_part);
    bsfa(r, j) = static_cast<float>(nk * b_part);
  }
  const bool single = std::abs(irf) == 4 && std::abs(ps.INT_DATA_KIND(k, j)) < 2;
  double v;
  if (single) {
    v = a_part * a_part + b_part * b_part;
  } else {
    v = p1 * p1 + p2 * p2 + p3 * p3 + p4 * p4 + q1 * q1 + q2 * q2 + q3 * q3 + q4 * q4 +
        2 * (p2 * p3 - p1 * p4 + q1 * q4 - q2 * q3);
  }
  const int32_t rpa = PATTERN_SETTINGS.Rpa;
  if (PATTERN_SETTINGS.Fou(j) != 0 || rpa == -5 || rpa == -4 || rpa == -1) {
    float phase = static_cast<float>(std::atan2(b_part, a_part));
    if (phase < 0.0f) phase += Two_Pi;
    REFLECTION_ARRAYS.FHASEN(r, j) = phase;
  }
  intensity = mk * static_cast<float>(v);
  if (!deriv_sums) return;

  auto& deriv = REFINED_PARAMETER_ARRAYS.DERIV;
  const int32_t top = own.row ? own.size : deriv.allocated() ? deriv.ubound(1) : 0;
  float* const row = own.row ? own.row : top > 0 ? &deriv(1) : nullptr;
  // 2 mk (exact in double) once a reflection: written in the derivative,
  // the compiler widened and doubled mk again for every refined slot
  const double twice_mk = 2.0 * mk;
  for (int32_t w = 1; w <= nat; ++w) {
    const int32_t a = a0 + w;
    const Atom_Sums& as = sums[w - 1];
    // The atom's codes and multipliers slot after slot.
    const int32_t* const num = &at.ATOM_NUM(a, 1);
    const ptrdiff_t step = &at.ATOM_NUM(a, 2) - num;
    int32_t last_slot = at.N_t(a) < 2 ? 5 : Deriv_Slots;
    // An atom that is not a scattering object has no sums past
    // Last_Atom_Slot: its slots there are looked at only when one of them is
    // refined (their derivatives are then the zeros they are).
    if (last_slot > Last_Atom_Slot && species_of[(w - 1) * species_step] >= 0 &&
        !Refines_Past_Own_Slots(a, num, step))
      last_slot = Last_Atom_Slot;
    // Only the isotropic term and the occupancy move Fk and Gk: the other
    // slots' terms in dFk and dGk are products of zero, which change a
    // derivative's sign when it is zero and nothing else while the atom's
    // sums are finite numbers, and a zero goes into the row as a zero of
    // either sign. Those slots leave them out, and in a centric group the
    // sine sums' terms too, which are zeros there (never added to).
    const bool finite_sums = std::isfinite(as.c) && std::isfinite(as.cs) && std::isfinite(as.s) && std::isfinite(as.ss);
    // Fk and Gk held apart from the record, so that the stores into the
    // row, which the compiler cannot tell from it, do not reload them
    const float fk = as.fk, gk = as.gk;
    // The derivative of the intensity by the atom's slot, worked out in
    // place in both loops below (called, it cost more than the held codes
    // spare). plain is std::true_type where the slot is known to be
    // neither the isotropic term nor the occupancy and the sums to be
    // finite, which leaves the tests of them out.
    const auto derivative = [&](int32_t slot, auto plain) __attribute__((always_inline)) {
      constexpr bool known_plain = decltype(plain)::value;
      const size_t si = static_cast<size_t>(slot);
      float dfk = 0, dgk = 0;
      if constexpr (!known_plain) {
        if (slot == 4) {
          dfk = -s2 * fk;
          dgk = -s2 * gk;
        } else if (slot == 5) {
          dfk = as.dfk_docc;
          dgk = as.dgk_docc;
        }
      }
      const bool moves_factors = !known_plain && (slot == 4 || slot == 5 || !finite_sums);
      if (single) {
        double da, db;  // each summed in single precision, as written
        if (!moves_factors && !acentric) {
          da = fk * as.dc(si) - gk * as.dcs(si);
          db = gk * as.dc(si) + fk * as.dcs(si);
        } else if (!moves_factors) {
          da = fk * (as.dc(si) - as.dss(si)) - gk * (as.ds(si) + as.dcs(si));
          db = gk * (as.dc(si) - as.dss(si)) + fk * (as.ds(si) + as.dcs(si));
        } else {
          da = fk * (as.dc(si) - as.dss(si)) - gk * (as.ds(si) + as.dcs(si)) + dfk * (as.c - as.ss) -
               dgk * (as.s + as.cs);
          db = gk * (as.dc(si) - as.dss(si)) + fk * (as.ds(si) + as.dcs(si)) + dgk * (as.c - as.ss) +
               dfk * (as.s + as.cs);
        }
        return twice_mk * (a_part * da + b_part * db);
      }
      // The derivative of the Friedel mean itself, its cross terms
      // included: they vary whenever an object's form factor has an
      // imaginary part (with Im = 0 they are 0 and stay 0).
      const double dp1 = dfk * as.c + fk * as.dc(si), dp2 = dfk * as.ss + fk * as.dss(si);
      const double dp3 = dgk * as.s + gk * as.ds(si), dp4 = dgk * as.cs + gk * as.dcs(si);
      const double dq1 = dgk * as.c + gk * as.dc(si), dq2 = dgk * as.ss + gk * as.dss(si);
      const double dq3 = dfk * as.s + fk * as.ds(si), dq4 = dfk * as.cs + fk * as.dcs(si);
      return twice_mk *
             (p1 * dp1 + p2 * dp2 + p3 * dp3 + p4 * dp4 + q1 * dq1 + q2 * dq2 + q3 * dq3 + q4 * dq4 + dp2 * p3 +
              p2 * dp3 - dp1 * p4 - p1 * dp4 + dq1 * q4 + q1 * dq4 - dq2 * q3 - q2 * dq3);
    };
    // With the atom's codes held (and no coordinate going to the symmetry
    // modes) only its refined own slots are visited, in the order of the
    // slots: looking up every slot's code, refined or not, took some thirty
    // per cent of the derivatives' time for a structure of anisotropic atoms.
    const std::vector<Held_Atom_Codes::Own_Code>* const codes =
        held_codes && coordinate_sink == nullptr && last_slot <= Last_Atom_Slot ? held_codes->Own_Codes(a) : nullptr;
    if (codes) {
      // The codes in the slots' order, in runs, so that with finite sums
      // the coordinates' and the betas' derivatives are taken without a
      // test of the slot: the coordinates, the isotropic term and the
      // occupancy, then the betas, which an atom takes only when last_slot
      // is past them (here it is Last_Atom_Slot then, and 5 otherwise).
      const Held_Atom_Codes::Own_Code* c = codes->data();
      const Held_Atom_Codes::Own_Code* const end = c + codes->size();
      const auto add = [&](const Held_Atom_Codes::Own_Code& code, double d) __attribute__((always_inline)) {
        if (code.par <= top) row[code.par - 1] += at.ATOM_PAR_MULT(a, code.slot) * static_cast<float>(d);
      };
      // the codes up to slot through, with the tests left out or not
      const auto run = [&](int32_t through, auto plain) __attribute__((always_inline)) {
        for (; c != end && c->slot <= through; ++c) add(*c, derivative(c->slot, plain));
      };
      constexpr int32_t every = std::numeric_limits<int32_t>::max();  // a bound the compiler drops
      if (finite_sums) run(3, std::true_type{});
      run(5, std::false_type{});
      if (last_slot < 13) continue;
      if (finite_sums) run(every, std::true_type{});
      run(every, std::false_type{});
      continue;
    }
    for (int32_t slot = 1; slot <= last_slot; ++slot) {
      if (slot > 5 && slot < 13) continue;
      const int32_t par = num[(slot - 1) * step];
      const bool to_modes = par == 0 && slot <= 3 && coordinate_sink;
      if (par == 0 && !to_modes) continue;
      const double d = derivative(slot, std::false_type{});
      if (to_modes) {
        (*coordinate_sink)(a, slot, d);
        continue;
      }
      // The slot moves by multiplier x the parameter's shift.
      if (par >= 1 && par <= top) row[par - 1] += at.ATOM_PAR_MULT(a, slot) * static_cast<float>(d);
    }
  }
}

}  // namespace

Deriv_Row& This_Thread_Deriv_Row() {
  static thread_local Deriv_Row own;
  return own;
}

bool Names_Atom(const std::string& atm, int32_t a) {
  return rt::fit(atm, 6) == rt::fit(ATOM_ARRAYS.ATOM_LABEL(a), 6);
}

void Prepare_Mode_Positions(int32_t k, int32_t nat, int32_t a0) {
  MODE_POSITION_TABLES_Type& t = MODE_POSITION_TABLES;
  const PHASE_SETTINGS_Type& ps = PHASE_SETTINGS;
  // Records of the phase, never past the array the reader allocated.
  auto records_of = [k](const auto& table, int32_t count) {
    const bool held = table.allocated() && k >= table.lbound(2) && k <= table.ubound(2);
    return held ? std::clamp(count, 0, static_cast<int32_t>(table.ubound(1))) : 0;
  };
  const int32_t vectors = records_of(ps.VECTOR_MODES, ps.N_vector_modes(k));
  const int32_t scalars = records_of(ps.SCALAR_MODES, ps.N_scalar_modes(k));
  const int32_t counted = std::min(ps.N_amplitudes(k), Max_Phase_Slots);
  // Occupational amplitudes follow the displacive and the magnetic ones.
  const int32_t occ_first = ps.N_amplitudes(k) + (ps.Jbt(k) == -6 ? ps.N_mag_amplitudes(k) : 0);
  for (int32_t w = 1; w <= nat; ++w) {
    const int32_t a = a0 + w;
    auto& steps = t.DISPLACEMENTS[static_cast<size_t>(a - 1)];
    steps.clear();
    for (int32_t c = 1; c <= 3; ++c) t.POSITION(c, a) = ATOM_ARRAYS.ATOM_PAR(a, c);
    for (int32_t i = 1; i <= vectors; ++i) {
      const Vector_Mode_Record& rec = ps.VECTOR_MODES(i, k);
      if (!Names_Atom(rec.Atm, a)) continue;
      // A vector moves its atom by a displacive amplitude only: the slots
      // after them hold the magnetic and occupational amplitudes (a phase of
      // magnetic modes alone lists vectors under "A_MODES 0").
      const int32_t m = rec.Nm;
      if (m < 1 || m > counted) continue;
      for (int32_t c = 1; c <= 3; ++c) {
        const float wgt = rec.Coeff * rec.Vector(c);
        t.POSITION(c, a) += ps.Mode_Amplitude(m, k) * wgt;
        if (ps.Mode_Amplitude_Code(m, k) != 0) steps.push_back({m, c, wgt});
      }
    }
    auto& occ_steps = t.OCCUPANCY_STEPS[static_cast<size_t>(a - 1)];
    occ_steps.clear();
    t.OCCUPANCY(a) = ATOM_ARRAYS.ATOM_PAR(a, 5);
    for (int32_t i = 1; i <= scalars; ++i) {
      const Scalar_Mode_Record& rec = ps.SCALAR_MODES(i, k);
      if (!Names_Atom(rec.Atm, a)) continue;
      const int32_t m = occ_first + rec.Nm;
      if (rec.Nm < 1 || m > Max_Phase_Slots) continue;
      t.OCCUPANCY(a) += ps.Mode_Amplitude(m, k) * rec.Occ_funct;
      if (ps.Mode_Amplitude_Code(m, k) != 0) occ_steps.push_back({m, 0, rec.Occ_funct});
    }
  }
  PHASE_SETTINGS.ModesApplied(k) = 1;
}

void Pass_To_Mode_Amplitudes(int32_t k, const std::vector<Mode_Displacement>& steps, int32_t component, double d) {
  auto& deriv = REFINED_PARAMETER_ARRAYS.DERIV;
  for (const Mode_Displacement& step : steps) {
    if (step.component != component) continue;
    const int32_t q = PHASE_SETTINGS.Mode_Amplitude_Code(step.mode, k);
    const double mult = PHASE_SETTINGS.Mode_Amplitude_Mult(step.mode, k);
    if (q >= 1 && q <= deriv.ubound(1)) deriv(q) += static_cast<float>(mult * step.weight * d);
  }
}

void NUC_SF(int32_t j, int32_t r, int32_t k, int32_t nops, int32_t nat, int32_t a0, int32_t cen,
            const std::array<float, 3>& h, float s2, float& intensity, bool no_deriv) {
  Nuclear_Sum(j, r, k, nops, nat, a0, cen, h, s2, intensity, no_deriv, nullptr, nullptr);
}

void NUC_SF_MODES(int32_t j, int32_t r, int32_t k, int32_t nops, int32_t nat, int32_t a0, int32_t cen,
                  const std::array<float, 3>& h, float s2, float& intensity, bool no_deriv) {
  if (PHASE_SETTINGS.ModesApplied(k) == 0) Prepare_Mode_Positions(k, nat, a0);
  std::vector<std::array<float, 3>> positions(static_cast<size_t>(std::max(nat, 0)));
  for (int32_t w = 1; w <= nat; ++w)
    for (int32_t c = 1; c <= 3; ++c)
      positions[static_cast<size_t>(w - 1)][static_cast<size_t>(c - 1)] = MODE_POSITION_TABLES.POSITION(c, a0 + w);
  const Coordinate_Sink to_modes = [&](int32_t a, int32_t component, double d) {
    Pass_To_Mode_Amplitudes(k, MODE_POSITION_TABLES.DISPLACEMENTS[static_cast<size_t>(a - 1)], component, d);
  };
  Nuclear_Sum(j, r, k, nops, nat, a0, cen, h, s2, intensity, no_deriv, &positions, &to_modes);
}

}  // namespace brovenix
