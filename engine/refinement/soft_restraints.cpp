/*
 * Turns distance, angle and moment restraints into weighted observations and adds them to the
 * least-squares sums RJAC and VX, then reports the fit of the distances and angles. For each
 * phase, ADD_SOFT_RESTRAINTS gets a calculated value with its gradients, forms target minus
 * calculated, and passes both through Add_Atom to the refined slots. Each kind's statistics
 * collect in a Tally and go to SOFT_RESTRAINT_RESULTS, which RESTRAINT_REPORTS reads later, so the
 * adding must come before the report. RJAC and VX are only added to, so they must be set up for
 * the cycle beforehand.
 */
#include "engine/refinement/soft_restraints.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "crystlib/math/zorl_angle_constants.h"
#include "crystlib/math/zorl_math_general.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "engine/listing/listing_writer.h"
#include "engine/refinement/refinement_cycle_state.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

// Cell lengths and the metric of unit vectors along the axes, from the
// phase's cell as refined in the first pattern.
struct Metric {
  // Lengths stay out of G: a fractional difference is first multiplied by L, while moment
  // components go into Dot without that factor.
  Vec3f L{};
  float G[3][3]{};
  explicit Metric(int32_t k) {
    const auto& c = PHASE_PATTERN_PARAMETERS.CELL_PAR;
    for (int32_t i = 0; i < 3; ++i) L[static_cast<size_t>(i)] = c(k, i + 1, 1);
    const float ca = zorl::Cos_Deg(c(k, 4, 1)), cb = zorl::Cos_Deg(c(k, 5, 1)), cg = zorl::Cos_Deg(c(k, 6, 1));
    // The diagonal is 1 because L carries the lengths; the angle between axes 2 and 3 sits at
    // [1][2]. With gamma = 120 and the other angles 90, the vector (1, 1, 0) has squared length 1
    // + 1 - 2 * 0.5 = 1.
    const float g[3][3] = {{1.0f, cg, cb}, {cg, 1.0f, ca}, {cb, ca, 1.0f}};
    std::copy(&g[0][0], &g[0][0] + 9, &G[0][0]);
  }
  Vec3f Times(const Vec3f& u) const {
    Vec3f r{};
    for (size_t i = 0; i < 3; ++i) r[i] = G[i][0] * u[0] + G[i][1] * u[1] + G[i][2] * u[2];
    return r;
  }
  float Dot(const Vec3f& u, const Vec3f& v) const {
    const Vec3f gv = Times(v);
    return u[0] * gv[0] + u[1] * gv[1] + u[2] * gv[2];
  }
};

// s Rot x + t for a signed index of the table of 36 rotations.
Vec3f Image(const Vec3f& x, int32_t signed_index, const float* t) {
  // The clamp keeps the table index valid, so 0 selects entry 1 and anything beyond 36 selects
  // entry 36. Back must clamp the same way, or the gradient would belong to another rotation.
  const int32_t idx = std::clamp(std::abs(signed_index), 1, 36);
  // The sign inverts the rotated vector only; the translation is added afterwards with its own
  // sign.
  const float s = signed_index < 0 ? -1.0f : 1.0f;
  const zorl::IntMat3 m = zorl::Holohedry_Rotations(idx);
  Vec3f r{};
  for (int32_t i = 1; i <= 3; ++i)
    r[static_cast<size_t>(i - 1)] =
        s * (static_cast<float>(m(i, 1)) * x[0] + static_cast<float>(m(i, 2)) * x[1] + static_cast<float>(m(i, 3)) * x[2]) +
        t[i - 1];
  return r;
}

// Maps a derivative by the image's coordinates to the atom's own: sign *
// s * sum_i g_i Rot_ij.
Vec3f Back(const Vec3f& g, int32_t signed_index, float sign) {
  const int32_t idx = std::clamp(std::abs(signed_index), 1, 36);
  // A negative index flips the caller's sign once more, so index -3 with sign -1 gives s = +1. The
  // translation is constant and has no part in a derivative.
  const float s = signed_index < 0 ? -sign : sign;
  const zorl::IntMat3 m = zorl::Holohedry_Rotations(idx);
  Vec3f r{};
  // The sum runs over the rows of m, that is, it applies the transpose of the matrix used in
  // Image, as the chain rule requires.
  for (int32_t j = 1; j <= 3; ++j)
    r[static_cast<size_t>(j - 1)] = s * (g[0] * static_cast<float>(m(1, j)) + g[1] * static_cast<float>(m(2, j)) +
                                         g[2] * static_cast<float>(m(3, j)));
  return r;
}

Vec3f Coordinates(int32_t atom) {
  const auto& a = ATOM_ARRAYS;
  return {a.ATOM_PAR(atom, 1), a.ATOM_PAR(atom, 2), a.ATOM_PAR(atom, 3)};
}

// The atom's refined slots among first..first+2 with derivative g (scaled by
// 1/scale) into VX and RJAC.
void Add_Atom(int32_t atom, int32_t first, const Vec3f& g, float w, float r, float scale) {
  // Gauss-Newton terms for one atom, whose result does not depend on which gradient scaling the
  // caller uses. With g = 20, scale = 2, multiplier 1 and r = 0.1, VX gains w * 1 and RJAC gains w
  // * 100, so this restraint alone would ask for a shift of 0.01, which times the slope of 10
  // closes the gap of 0.1.
  const auto& a = ATOM_ARRAYS;
  auto& R = REFINED_PARAMETER_ARRAYS;
  const int32_t np = RUN_ARRAYS.N_Refined;
  for (int32_t c = 0; c < 3; ++c) {
    const int32_t nc = a.ATOM_NUM(atom, first + c);
    // A slot numbered below 1 or above N_Refined is not refined in this run and would index
    // outside the active part of the sums.
    if (nc < 1 || nc > np) continue;
    const float dc = a.ATOM_PAR_MULT(atom, first + c) * g[static_cast<size_t>(c)];
    R.VX(nc) += w * r * dc / scale;
    // The full 3 by 3 loop fills both triangles. When two slots share one parameter number, their
    // products all land on the same diagonal element, giving the square of the summed derivative.
    for (int32_t d = 0; d < 3; ++d) {
      const int32_t nd = a.ATOM_NUM(atom, first + d);
      if (nd < 1 || nd > np) continue;
      R.RJAC(nc, nd) += w * dc * a.ATOM_PAR_MULT(atom, first + d) * g[static_cast<size_t>(d)] / (scale * scale);
    }
  }
}

// Running sums for one kind of restraint in one phase; the weights passed in already contain chi2.
struct Tally {
  int32_t n = 0;
  float wr2 = 0.0f, r2 = 0.0f;
  void Add(float w, float r) { ++n, wr2 += w * r * r, r2 += r * r; }
  void Store(int32_t kind, int32_t k) const {
    auto& s = SOFT_RESTRAINT_RESULTS;
    // Stored for every phase, even with n = 0, so that zeros replace the figures of an earlier
    // cycle.
    s.N(kind, k) = n;
    s.Q(kind, k) = n > 0 ? wr2 / static_cast<float>(n) : 0.0f;
    s.R(kind, k) = n > 0 ? std::sqrt(r2 / static_cast<float>(n)) : 0.0f;
  }
};

void Warn(const char* kind, int32_t j) {
  WRITE_MESSAGE(rt::fit(std::string(" => Warning ") + kind + " constraint: " + rt::write_string("(I3)", j) + " not applied!", 80));
}

}  // namespace

float RESTRAINT_DISTANCE(const Vec3f& x1, const Vec3f& x2, int32_t j, int32_t k, Vec3f& g1, Vec3f& g2) {
  const auto& p = PHASE_SETTINGS;
  const Metric m(k);
  const float t[3] = {p.DIST_TRANS(1, j, k), p.DIST_TRANS(2, j, k), p.DIST_TRANS(3, j, k)};
  const Vec3f x2i = Image(x2, p.DIST_ROT(j, k), t);
  Vec3f d{};
  for (size_t i = 0; i < 3; ++i) d[i] = m.L[i] * (x1[i] - x2i[i]);
  const float D = std::sqrt(m.Dot(d, d));
  const Vec3f gd = m.Times(d);
  // Leaving out the division by D gives D times the derivative, and Add_Atom divides by D later.
  // On an orthogonal cell with a = 10, x1 = 0.30 and an image at 0.10 give d = 2, D = 2 and g1 =
  // 20, hence a true slope of 10 per unit of x.
  for (size_t i = 0; i < 3; ++i) g1[i] = m.L[i] * gd[i];
  // The image enters d with a minus sign, hence -1.
  g2 = Back(g1, p.DIST_ROT(j, k), -1.0f);
  return D;
}

float RESTRAINT_ANGLE(const Vec3f& x1, const Vec3f& x2, const Vec3f& x3, int32_t j, int32_t k, Vec3f& d1, Vec3f& d2,
                      Vec3f& d3) {
  const auto& p = PHASE_SETTINGS;
  const Metric m(k);
  const float t2[3] = {p.ANGLE_TRANS(1, 1, j, k), p.ANGLE_TRANS(2, 1, j, k), p.ANGLE_TRANS(3, 1, j, k)};
  const float t3[3] = {p.ANGLE_TRANS(1, 2, j, k), p.ANGLE_TRANS(2, 2, j, k), p.ANGLE_TRANS(3, 2, j, k)};
  const int32_t rot2 = p.ANGLE_ROT(1, j, k), rot3 = p.ANGLE_ROT(2, j, k);
  const Vec3f y2 = Image(x2, rot2, t2), y3 = Image(x3, rot3, t3);
  Vec3f u{}, v{};
  // Both vectors start at the image of atom 2, the vertex; atom 1 is used as given, without an
  // image.
  for (size_t i = 0; i < 3; ++i) u[i] = m.L[i] * (x1[i] - y2[i]), v[i] = m.L[i] * (y3[i] - y2[i]);
  const float uu = m.Dot(u, u), vv = m.Dot(v, v), nu = std::sqrt(uu), nv = std::sqrt(vv);
  const float c = m.Dot(u, v) / (nu * nv);
  const float theta = zorl::Acos_Deg(c);
  // exact derivatives of the angle in degrees: d theta = -(180/pi) dc / sin
  const float k_deg = -zorl::Degrees_Per_Radian_F / std::sqrt(std::fabs(1.0f - c * c));
  const Vec3f gu = m.Times(u), gv = m.Times(v);
  Vec3f e{}, f{}, h{};
  for (size_t i = 0; i < 3; ++i) {
    const float du = gv[i] / (nu * nv) - c * gu[i] / uu;  // dc/du_i
    const float dv = gu[i] / (nu * nv) - c * gv[i] / vv;  // dc/dv_i
    e[i] = m.L[i] * k_deg * du;
    f[i] = m.L[i] * k_deg * dv;
    // Atom 2 enters both u and v with a minus sign, so its gradient is the sum of the two; the
    // minus is applied by Back below.
    h[i] = m.L[i] * k_deg * (du + dv);
  }
  d1 = e;
  d3 = Back(f, rot3, 1.0f);
  d2 = Back(h, rot2, -1.0f);
  return theta;
}

void ADD_SOFT_RESTRAINTS(float chi2) {
  auto& p = PHASE_SETTINGS;
  auto& res = SOFT_RESTRAINT_RESULTS;
  const auto& a = ATOM_ARRAYS;
  int32_t offset = 0;
  // The step adds Nat of the phase just finished before k moves on, so offset is the number of
  // atoms in the preceding phases.
  for (int32_t k = 1; k <= RUN_ARRAYS.Nph; offset += p.Nat(k), ++k) {
    Tally dist, ang, mom;
    // The cap of 500 matches the size of Dcalc; the angle and moment loops below carry the same
    // cap.
    for (int32_t j = 1; j <= std::min(p.N_DIST_RESTRAINTS(k), 500); ++j) {
      const int32_t a1 = p.DIST_ATOMS(1, j, k), a2 = p.DIST_ATOMS(2, j, k);
      if (a1 == 0 || a2 == 0) {
        Warn("distance", j);
        continue;
      }
      // Scaling by chi2 sets the restraint against the pattern's sums: chi2 = 4 and sigma = 0.02
      // give w = 10000.
      const float sigma = p.DIST_VALUE(2, j, k), w = chi2 / (sigma * sigma);
      Vec3f g1{}, g2{};
      const float D = RESTRAINT_DISTANCE(Coordinates(a1), Coordinates(a2), j, k, g1, g2);
      const float r = p.DIST_VALUE(1, j, k) - D;
      // Counted whether or not the atoms have refined coordinates, so the statistics also cover
      // restraints that add nothing to the sums.
      dist.Add(w, r);
      res.Dcalc(j, k) = D;
      Add_Atom(a1, 1, g1, w, r, D);
      Add_Atom(a2, 1, g2, w, r, D);
    }
    for (int32_t j = 1; j <= std::min(p.N_ANGLE_RESTRAINTS(k), 500); ++j) {
      const int32_t a1 = p.ANGLE_ATOMS(1, j, k), a2 = p.ANGLE_ATOMS(2, j, k), a3 = p.ANGLE_ATOMS(3, j, k);
      if (a1 == 0 || a2 == 0 || a3 == 0) {
        Warn("angle", j);
        continue;
      }
      const float sigma = p.ANGLE_VALUE(2, j, k), w = chi2 / (sigma * sigma);
      Vec3f d1{}, d2{}, d3{};
      const float theta = RESTRAINT_ANGLE(Coordinates(a1), Coordinates(a2), Coordinates(a3), j, k, d1, d2, d3);
      const float r = p.ANGLE_VALUE(1, j, k) - theta;
      ang.Add(w, r);
      res.Ang_calc(j, k) = theta;
      // RESTRAINT_ANGLE returns complete derivatives in degrees, so the scale is 1, unlike the
      // distances.
      Add_Atom(a1, 1, d1, w, r, 1.0f);
      Add_Atom(a2, 1, d2, w, r, 1.0f);
      Add_Atom(a3, 1, d3, w, r, 1.0f);
    }
    const int32_t nmom = std::min(p.Mom(k), 500);
    if (nmom > 0) {
      const Metric m(k);
      const int32_t jbt = p.Jbt(k);
      for (int32_t at = offset + 1; at <= offset + p.Nat(k); ++at) {
        if (a.N_t(at) == 0 || a.N_t(at) == 2) continue;
        // Moments are matched by label, not by atom number, so one restraint acts on, and is
        // counted for, every matching atom of the phase.
        for (int32_t j = 1; j <= nmom; ++j) {
          // the listing of the run's conditions judged the restraint's
          // temperature condition once, against the first pattern's sample
          if (WRITE_OUT_MOD.MOMENT_NOT_APPLIED(j, k) != 0 || rt::fit(p.MOMENT_LABELS(j, k), 6) != rt::fit(a.ATOM_LABEL(at), 6)) continue;
          const float sigma = p.MOMENT_VALUE(2, j, k), w = chi2 / (sigma * sigma);
          if (jbt == 1 || jbt == 10) {
            const Vec3f M{a.ATOM_PAR(at, 6), a.ATOM_PAR(at, 7), a.ATOM_PAR(at, 8)};
            const float size = std::sqrt(m.Dot(M, M));
            const float r = p.MOMENT_VALUE(1, j, k) - size;
            mom.Add(w, r);
            // Times(M) is size times the derivative of size by the components, the same form as
            // for distances, so size is the scale that removes the factor.
            Add_Atom(at, 6, m.Times(M), w, r, size);
          } else {
            // For other kinds slot 6 is compared with the target directly; its derivative is just
            // the multiplier, and only a diagonal element is added.
            const float r = p.MOMENT_VALUE(1, j, k) - a.ATOM_PAR(at, 6);
            mom.Add(w, r);
            const int32_t n = a.ATOM_NUM(at, 6);
            if (n >= 1 && n <= RUN_ARRAYS.N_Refined) {
              const float mult = a.ATOM_PAR_MULT(at, 6);
              REFINED_PARAMETER_ARRAYS.VX(n) += w * mult * r;
              REFINED_PARAMETER_ARRAYS.RJAC(n, n) += w * mult * mult;
            }
          }
        }
      }
    }
    dist.Store(1, k);
    ang.Store(2, k);
    mom.Store(3, k);
  }
}

namespace {

// One kind's report (1 distances, 2 angles) of phase p to one unit.
void Write_Restraint_Report(int unit, int32_t p, int32_t kind) {
  const auto& ph = PHASE_SETTINGS;
  const auto& res = SOFT_RESTRAINT_RESULTS;
  const auto& st = REFINEMENT_CYCLE_STATE;
  const bool dist = kind == 1;
  // count covers the listed restraints and n those applied in the last cycle, so n can be smaller
  // when some were skipped; the skipped ones are still printed below.
  const int32_t count = std::min(dist ? ph.Dis(p) : ph.Ang(p), 500), n = res.N(kind, p);
  const float sm = res.Q(kind, p) * st.Current_Chi2 * static_cast<float>(n);
  // with no Bragg point in the patterns (S2 = 0) the ratio is shown as 0
  const float sm_s2 = st.Total_S2 != 0.0f ? sm / st.Total_S2 : 0.0f;
  rt::write(unit, "(/,A,/)",
            std::string(dist ? " => Distance  restraints:      Dobs     Dcalc  diff/sigma"
                             : " => Angle restraints:       Ang_obs  Ang_calc  diff/sigma    "));
  for (int32_t i = 1; i <= count; ++i) {
    if (dist) {
      const float obs = ph.DIST_VALUE(1, i, p), calc = res.Dcalc(i, p);
      rt::write(unit, "(5A,2F10.5,F12.5)", "    (", rt::fit(ph.DIST_LABELS(1, i, p), 6), " - ",
                rt::fit(ph.DIST_LABELS(2, i, p), 6), "):       ", obs, calc, (obs - calc) / ph.DIST_VALUE(2, i, p));
    } else {
      const float obs = ph.ANGLE_VALUE(1, i, p), calc = res.Ang_calc(i, p);
      rt::write(unit, "(7A,2F10.2,F12.5)", "    (", rt::fit(ph.ANGLE_LABELS(1, i, p), 6), " - ",
                rt::fit(ph.ANGLE_LABELS(2, i, p), 6), " - ", rt::fit(ph.ANGLE_LABELS(3, i, p), 6), "):", obs, calc,
                (obs - calc) / ph.ANGLE_VALUE(2, i, p));
    }
  }
  rt::write(unit, "(/,A)", std::string(dist ? " => Restraints(dist):" : " => Restraints(Angles):"));
  rt::write(unit, "(A,I3,A,G12.3,4X,A,F12.5)",
            dist ? "         Sum{W(Dobs-Dcal)**2}/" : "         Sum{W(Angobs-Angcal)**2}/", n, " =", res.Q(kind, p),
            " SM/S2 =", sm_s2);
  rt::write(unit, "(A,G12.3)", dist ? "    SM= Chi2*Sum{W(Dobs-Dcal)**2} =" : "    SM= Chi2*Sum{W(Angobs-Angcal)**2} =", sm);
  rt::write(unit, "(A,G12.3)", dist ? "    S2=      Sum{w(yobs-ycal)**2} =" : "    S2=      Sum{w(yobs-ycal)**2}     =",
            st.Total_S2);
  rt::write(unit, "(A,I3,A,F10.4)", dist ? "   Rms=Sqrt{Sum[Dobs-Dcal]**2/" : "   Rms=Sqrt{Sum[Angobs-Angcal]**2/", n, "}=",
            res.R(kind, p));
}

}  // namespace

void RESTRAINT_REPORTS(int32_t p, bool report, bool final_flag) {
  // Moments, kind 3, have stored statistics but are not reported here. Both flags may be set, and
  // the same report then goes to both units.
  for (int32_t kind : {1, 2}) {
    if ((kind == 1 ? PHASE_SETTINGS.Dis(p) : PHASE_SETTINGS.Ang(p)) == 0) continue;
    if (report) Write_Restraint_Report(Listing_Unit, p, kind);
    if (final_flag) Write_Restraint_Report(Summary_Unit, p, kind);
  }
}

}  // namespace brovenix
