// Magnetic structure factors of magnetic phases, reflection by reflection:
// the frame every description of the moments shares (reflection set-up, atom
// selection, form factor and scalar factor of an atom, operator sums, the
// squared magnetic interaction vector, Mhv and the derivative protocol), the
// selection of the member by the phase kind, and the member for moments given
// by their Fourier coefficients (MAG_SF_KVEC and its annealing form).
// Work storage is per call; the once-per-evaluation preparation guarded by
// MomentsReady runs in the named critical section mag_sf_gather, so the
// reflection loops of the profile calculation may be parallel.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace brovenix {

// The optional arguments of the least-squares members, in their order:
// chirality switch (second chirality domain), domain matrix T (by columns),
// domain translation t, domain mode character ('T': T acts on the indices)
// and a propagation-vector number replacing IHKL(reflection, pattern).
struct Mag_SF_Options {
  bool chirality = false;
  std::optional<std::array<int32_t, 9>> domain_matrix{};
  std::optional<std::array<float, 3>> domain_translation{};
  char mode = ' ';
  std::optional<int32_t> kref{};
  // Output of the members that offer it (the multi-helix): the magnetic
  // interaction vector, Re x, Im x, Re y, Im y, Re z, Im z along unit vectors
  // parallel to a, b, c, times the centring factor like Mhv.
  std::array<float, 6>* interaction_vector = nullptr;
};

// Fourier-coefficient moments (Jbt 1, -1 and the magnetic part of 10, -10).
// result: the squared magnetic interaction vector times SF_FACTOR_SQ.
void MAG_SF_KVEC(int32_t pattern, int32_t refl, int32_t phase, int32_t nsym, int32_t nat, int32_t a0, int32_t cen,
                 const std::array<float, 3>& h, float s2, float& result, const Mag_SF_Options& opt = {});

// The annealing form: no derivatives; the form factor of each atom is read
// from column 2 of SF_TERMS at row (pos - refl) * nat + atom of the phase.
void MAG_SF_KVEC_SA(int32_t pattern, int32_t pos, int32_t refl, int32_t phase, int32_t nsym, int32_t nat, int32_t a0,
                    int32_t cen, const std::array<float, 3>& h, float s2, float& result, const Mag_SF_Options& opt = {});

// Moments given by coefficients of basis vectors of representations (Isy -2).
void MAG_SF_BASIS(int32_t pattern, int32_t refl, int32_t phase, int32_t nsym, int32_t nat, int32_t a0, int32_t cen,
                  const std::array<float, 3>& h, float s2, float& result, const Mag_SF_Options& opt = {});
// The annealing form: no derivatives; the form factor of each atom from
// column 2 of SF_TERMS at row (pos - refl) * nat + atom of the phase; the
// completing-inversion rules of |Jbt| 10 and 15; a domain translation moves
// the positions.
void MAG_SF_BASIS_SA(int32_t pattern, int32_t pos, int32_t refl, int32_t phase, int32_t nsym, int32_t nat, int32_t a0,
                     int32_t cen, const std::array<float, 3>& h, float s2, float& result, const Mag_SF_Options& opt = {});
// Multi-helices (Hel 2): amplitudes Mr, Mi along the first two axes of the
// frame Rz(Phi) Ry(Theta) Rz(Chi), with the factor 1/2 of the helix.
void MAG_SF_HELIX(int32_t pattern, int32_t refl, int32_t phase, int32_t nsym, int32_t nat, int32_t a0, int32_t cen,
                  const std::array<float, 3>& h, float s2, float& result, const Mag_SF_Options& opt = {});
// Conical spirals (Jbt 5, -5): H_int is H less the reflection's propagation
// vector; nsym and cen are not used. Mhv is not written.
void MAG_SF_CONICAL(int32_t pattern, int32_t refl, int32_t phase, int32_t nsym, int32_t nat, int32_t a0, int32_t cen,
                    const std::array<float, 3>& h, float s2, float& result, const Mag_SF_Options& opt = {});
// A phase given by symmetry-mode amplitudes (Jbt -6): the nuclear and the
// magnetic result of one reflection in one pass over the atoms, whose
// positions, occupancies and moments the displacive, occupational and
// magnetic modes make, and the operators of the phase's magnetic space group.
// nuclear: the Friedel mean (or |F|^2 for single integrated reflections), 0
// when IHKL is neither 0 nor 2 or the phase is MAG_ONLY; magnetic: the squared
// interaction vector, 0 when IHKL is 0 (no centring factor applies: the sums
// run over every operator). A value whose slot is not refined passes its
// derivative to the refined amplitudes that move it. A domain matrix acting
// on the indices (mode 'T') turns them; any other mode turns the magnetic
// matrices; a translation moves the positions.
void MAG_SF_MODES(int32_t pattern, int32_t refl, int32_t phase, int32_t nat, int32_t a0, int32_t cen,
                  const std::array<float, 3>& h, float s2, float& nuclear, float& magnetic,
                  const Mag_SF_Options& opt = {});
// The annealing form: amplitudes from the phase's slots 97 + m of pattern 1,
// f and <j0> from columns 1 and 2 of SF_TERMS at row (pos - refl) * nat +
// atom; no f'', no phase angle, no derivatives.
void MAG_SF_MODES_SA(int32_t pattern, int32_t pos, int32_t refl, int32_t phase, int32_t nat, int32_t a0, int32_t cen,
                     const std::array<float, 3>& h, float s2, float& nuclear, float& magnetic,
                     const Mag_SF_Options& opt = {});

// The member a magnetic reflection of the phase goes to, by Jbt, Hel and Isy:
// Hel 2 the multi-helix, else Isy -2 the basis vectors, else the Fourier
// coefficients (Jbt 1, -1, 10, -10); Jbt 5, -5 the conical spiral; -6 the
// symmetry modes, whose result is the nuclear plus the magnetic part, the
// magnetic part kept in FMAG. Any other kind stops the run as not available.
void Magnetic_Structure_Factor(int32_t pattern, int32_t refl, int32_t phase, int32_t nsym, int32_t nat, int32_t a0,
                               int32_t cen, const std::array<float, 3>& h, float s2, float& result,
                               const Mag_SF_Options& opt = {});

// Mhv(i, refl, pattern), i = 1 .. 6: the stored magnetic structure-factor
// vector of a reflection, N (Re x, Im x, Re y, Im y, Re z, Im z) along a, b,
// c, in single precision. The store keeps them as three 8-byte elements per
// reflection, element c holding component c as a single-precision complex
// (real part in its first four bytes): the six reals lie in memory in the
// order above. Every writer (the magnetic members and the crystal-and-
// magnetic structure factor) and every reader goes through these two.
float Mhv_Value(int32_t i, int32_t refl, int32_t pattern);
void Set_Mhv_Value(int32_t i, int32_t refl, int32_t pattern, float v);

namespace mag_sf {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<std::array<double, 3>, 3>;  // m[row][column]

// Scattering constant per Bohr magneton; half of it for a crystal-plus-magnetic
// phase treated as centric.
constexpr double C_Mag = 0.269542;
constexpr double C_Mag_Centric = 0.134771;

// One reflection as every member sees it (set-up steps 1 to 7).
struct Reflection {
  int32_t pattern = 0, refl = 0, phase = 0, nsym = 0, nat = 0, a0 = 0, cen = 1, jbt = 0;
  Vec3 h{};                     // H, or H.T in mode 'T'
  double s2 = 0;
  int32_t kref = 0;             // propagation-vector number
  double e = 1;                 // coefficient factor
  int32_t sigma = -1;           // sign of the magnetic phases
  int32_t p = 1;                // chirality sign
  Vec3 len{}, cosang{};         // a, b, c and cos(alpha), cos(beta), cos(gamma) of (phase, pattern)
  Vec3 q{};                     // h/a, k/b, l/c
  std::vector<Vec3> hr;         // H.R_i, operator i at i - 1
  std::vector<double> ht;       // H.t_i
  std::optional<Mat3> T;        // domain matrix
  std::optional<Vec3> t;        // domain translation
  bool mode_T = false;
  bool derivs = false;          // derivatives due
  double c_mag = C_Mag;
};

// Steps 1 to 7. kvec_doubling: the Fourier-coefficient member's rule for
// |Jbt| 10 with a time-reversed completing inversion (Nsym doubled, Cen 1,
// e = 0.5); otherwise annealing: that rule with Cen 1 only, for |Jbt| 10 and 15.
// Returns false when nothing can be evaluated (s2 <= 0).
bool Setup_Reflection(Reflection& r, int32_t pattern, int32_t refl, int32_t phase, int32_t nsym, int32_t nat,
                      int32_t a0, int32_t cen, const std::array<float, 3>& h, float s2, const Mag_SF_Options& opt,
                      bool kvec_doubling, bool with_derivs);

// The atom's magnetic scattering takes part in this reflection (its kind N_t, Vek).
bool Atom_Takes_Part(const Reflection& r, int32_t atom);

// Magnetic form factor of the atom: the tabulated curve at 2000 s or the seven
// coefficients A a B b C c D. An atom without a magnetic species stops the run.
double Form_Factor(const Reflection& r, int32_t atom);

// C_mag * f * exp(-Biso s2), the scalar factor W without the occupancy.
double Scalar_Factor_Without_Occupancy(const Reflection& r, int32_t atom, double form_factor);

// A_j and B_j of an atom with its magnetic phase, and when asked their
// derivatives with respect to the stored x, y, z of the atom.
struct Operator_Sums {
  Mat3 A{}, B{}, S{};  // S: the sine sum, kept for Cen 2 as well
  std::array<Mat3, 3> dA{}, dB{};
};
void Sum_Operators(const Reflection& r, int32_t atom, double mag_phase, bool position_derivs, Operator_Sums& s);

// The contribution W e (A R + p sigma B I, B R - p sigma A I) of an atom with
// operator sums A, B and the real and imaginary vectors R, I (the imaginary
// part only for Cen 1).
void Contribution(const Reflection& r, double w, const Mat3& a, const Mat3& b, const Vec3& re, const Vec3& im, Vec3& cr,
                  Vec3& ci);

// The squared interaction vector |M|^2 - (q.M)^2 / (4 s2) of (MR, MI) and its
// gradients g_R, g_I (g_I = 0 for Cen 2).
double Interaction(const Reflection& r, const Vec3& mr, const Vec3& mi, Vec3* g_r = nullptr, Vec3* g_i = nullptr);

// The member's result, Centring_Factor_Sq times the squared interaction
// vector, with its gradients; the structure-factor vector stored in Mhv.
double Result_And_Mhv(const Reflection& r, const Vec3& mr, const Vec3& mi, Vec3& g_r, Vec3& g_i);

// How the operator sums of an atom turn with its magnetic phase: the phase
// angle carries 2 pi sigma MagPh, so dA = -2 pi sigma Cen S and dB = 2 pi sigma A
// (0 for Cen 2).
void Magnetic_Phase_Turn(const Reflection& r, const Operator_Sums& s, Mat3& da, Mat3& db);

// The six reals N (MRx, MIx, MRy, MIy, MRz, MIz) of a reflection (Mhv_Value
// 1 .. 6); Mhv_Component(c) is component c as (Mhv_Value(2c - 1), Mhv_Value(2c)).
void Store_Mhv(const Reflection& r, const Vec3& mr, const Vec3& mi);
void Clear_Mhv(int32_t refl, int32_t pattern);
std::complex<float> Mhv_Component(int32_t refl, int32_t pattern, int32_t c);

// DERIV(n) += multiplier(slot) * SF_FACTOR_SQ * (g_R.dMR + g_I.dMI) for the
// atom's slot when it is refined.
void Add_Derivative(const Reflection& r, int32_t atom, int32_t slot, const Vec3& g_r, const Vec3& g_i, const Vec3& dmr,
                    const Vec3& dmi);

// Once per evaluation of the phase (MomentsReady clear): refined MagPh values
// reduced to x - trunc(x), then the member's own per-phase work (fill: the
// multi-helix vectors), then the flag set. Serialised between threads.
void Prepare_Phase(int32_t phase, int32_t nat, int32_t a0, const std::function<void()>& fill = {});

Vec3 Times(const Mat3& m, const Vec3& v);

// Column (1 f, 2 <j0>) of the annealing table of scattering terms for atom
// `atom` (1 .. nat of the phase) of reflection refl in the block from pos; a
// row outside the table stops the run.
double Table_Term(int32_t pos, int32_t refl, int32_t nat, int32_t atom, int32_t column);

}  // namespace mag_sf

}  // namespace brovenix
