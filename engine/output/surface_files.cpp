// Apparent-size and strain surfaces of a phase: the refined broadening model
// evaluated along every direction of the upper half sphere on a 1-degree grid
// (<code>_size_<n>.siz, <code>_strain_<n>.str), and the same surface as a solid
// 61^3 voxel picture (<root>.bin, <root>.vts, <root>.ggrid). Single precision,
// as the broadening routines work.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "crystlib/atoms/zorl_atoms.h"
#include "crystlib/atoms/zorl_grid_export.h"
#include "crystlib/geometry/zorl_geometry_3d.h"
#include "crystlib/math/zorl_math_general.h"
#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry_settings.h"
#include "engine/run/job_files.h"
#include "engine/output/cif_internal.h"
#include "engine/output/output_driver.h"
#include "engine/profiles/microstructure_broadening.h"
#include "engine/profiles/tch_widths.h"
#include "engine/run/job_names.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "runtime/text.h"
#include "runtime/units.h"
#include "runtime/teams.h"

namespace brovenix {

namespace {

namespace ps = profile_slot;
// Time-of-flight slots of the isotropic strain terms.
constexpr int32_t Tof_Sig1 = 4, Tof_Gam1 = 47, Tof_LStr = 49;
// Together with pi this turns a pseudo-Voigt width into an integral breadth: the factor kf below
// is eta/pi + (1-eta)/Sqrt_Pi_Ln2, about 0.4697 for a pure Gaussian (eta 0) and 0.3183 for a pure
// Lorentzian (eta 1).
constexpr float Sqrt_Pi_Ln2 = 2.1289341f;  // sqrt(pi / ln 2)
constexpr float Pi = 3.14159265f;
constexpr float Deta_Factor = -0.15140873f;  // 1/pi - 1/sqrt(pi/ln 2): dk/d eta
// An odd count puts the middle voxel, index 31, exactly at the centre of the solid.
constexpr int32_t Diagram_Points = 61;

// A model parameter as the text files list it. The blank name of 20 characters keeps the column
// width when the slot has no refined parameter.
struct Parameter {
  float value = 0.0f, sigma = 0.0f;
  std::string name = std::string(20, ' ');
};

// Slot value, sigma and name. The parameter number k gives the sigma and indexes the name table,
// so the name is read only when k lies in 1..MaxPARAM and the table is allocated.
Parameter parameter(int32_t n, int32_t slot, int32_t p) {
  const auto& pp = PHASE_PATTERN_PARAMETERS;
  Parameter r;
  r.value = pp.PHASE_PAR(n, slot, p);
  const int32_t k = pp.PHASE_PAR_NUM(n, slot, p);
  r.sigma = cif::Sigma_Of(k);
  const auto& names = REFINED_PARAMETER_ARRAYS.NAMPAR;
  if (k >= 1 && names.allocated() && k <= RUN_ARRAYS.MaxPARAM) r.name = rt::fit(names(k), 20);
  return r;
}

// The count parameters of the anisotropic model from slot first on.
std::vector<Parameter> model_parameters(int32_t n, int32_t p, int32_t first, int32_t count) {
  std::vector<Parameter> list;
  for (int32_t j = 0; j < count; ++j) list.push_back(parameter(n, first + j, p));
  return list;
}

void write_model_parameters(int32_t u, const std::vector<Parameter>& list) {
  for (size_t j = 0; j < list.size(); ++j) {
    const Parameter& q = list[j];
    rt::write(u, "(A,I2,A,F12.6,A,F12.6,A)", "             P(", static_cast<int32_t>(j + 1), ")  : ", q.value, "   +/-",
              q.sigma, "    " + q.name);
  }
}

// R = GD . Orth_Cr_cel turns Cartesian components into products with a, b, c.
zorl::RealMat3 cartesian_to_reciprocal(int32_t n) {
  const auto& cell = PHASE_SETTINGS.PHASE_CELL(n);
  zorl::RealMat3 r{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      // Each element is a row of GD times a column of Orth_Cr_cel; the order of the factors
      // matters, because direction() applies the result to Cartesian column vectors.
      float s = 0.0f;
      for (int q = 1; q <= 3; ++q) s += cell.GD(i, q) * cell.Orth_Cr_cel(q, j);
      r(i, j) = s;
    }
  return r;
}

void write_head_cell_and_matrix_tail(int32_t u, const zorl::RealMat3& r, const char* columns) {
  rt::write(u, "(/,A)", "    Matrix converting Cartesian to Reciprocal components : ");
  for (int i = 1; i <= 3; ++i) rt::write(u, "(5X,3F14.6)", r(i, 1), r(i, 2), r(i, 3));
  rt::write(u, "(/,A)", columns);
  rt::write(u, "(A)", " " + std::string(92, '-'));
}

void write_cell(int32_t u, int32_t n, int32_t p) {
  const auto& c = PHASE_PATTERN_PARAMETERS.CELL_PAR;
  rt::write(u, "(A)", " => Unit cell parameters: ");
  rt::write(u, "(6F10.4)", c(n, 1, p), c(n, 2, p), c(n, 3, p), c(n, 4, p), c(n, 5, p), c(n, 6, p));
}

// Six consecutive slots from Cell_A on, read from PHASE_PAR, while write_cell prints the cell from
// CELL_PAR. The sweeps build it once, since it does not change with direction.
Reciprocal_Metric metric_of(int32_t n, int32_t p) {
  Reciprocal_Metric m{};
  for (int32_t c = 0; c < 6; ++c) m[static_cast<size_t>(c)] = PHASE_PATTERN_PARAMETERS.PHASE_PAR(n, ps::Cell_A + c, p);
  return m;
}

// H, eta and their variances from the two widths and their sigmas.
void pseudo_voigt_with_variances(float hg, float shg, float hl, float shl, float& h, float& eta, float& vh,
                                 float& veta) {
  // With both widths practically zero the outputs stay 0 and the profile routines are not called.
  // The callers cope with that: H = 0 gives the size limit in GEN_SIZEF and a strain of 0 in
  // GEN_STRAINF.
  h = eta = vh = veta = 0.0f;
  if (std::abs(hl) + std::abs(hg) < 1.0e-6f) return;
  TCH_PV(hg, hl, h, eta);
  float dh_dhg = 0.0f, dh_dhl = 0.0f, de_dhg = 0.0f, de_dhl = 0.0f;
  TCH_PV_DERIV(hg, hl, h, dh_dhg, dh_dhl, de_dhg, de_dhl);
  // The two widths count as independent, so their squared contributions add without a covariance
  // term.
  vh = (dh_dhg * shg) * (dh_dhg * shg) + (dh_dhl * shl) * (dh_dhl * shl);
  veta = (de_dhg * shg) * (de_dhg * shg) + (de_dhl * shl) * (de_dhl * shl);
}

// Sum of (derivative times sigma) squared, without correlations. Sigmas are stored from index 0 in
// the order of the model slots and must match the order of the derivatives; the size model fills 9
// and the strain model 15, and the remaining zeros add nothing.
float propagated_variance(const Broadening_Derivs& d, const std::array<float, 21>& sigma) {
  float v = 0.0f;
  for (size_t i = 0; i < 21; ++i) v += (d[i] * sigma[i]) * (d[i] * sigma[i]);
  return v;
}

// Divides the grid by 1.05 times its largest value when that is positive.
void normalise(std::vector<float>& grid, float largest) {
  if (largest <= 0.0f) return;
  // The extra 5 percent keeps the solid off the cube faces: the largest value becomes 1/1.05,
  // about 0.952, while the voxel cube reaches from -1 to 1 on each axis.
  const float f = 1.05f * largest;
  const int64_t count = static_cast<int64_t>(grid.size());
#pragma omp parallel for schedule(static) num_threads(rt::Region_Team(double(count), rt::Operations_Per_Thread, count))
  for (int64_t i = 0; i < count; ++i) grid[static_cast<size_t>(i)] /= f;
}

std::string phase_text(int32_t n) { return std::to_string(n); }

// One direction of the sweep: the unit vector and its reciprocal components.
struct Direction {
  // hc, kc, lc are the Cartesian unit vector; h, k, l are the same direction after the matrix,
  // generally not integers.
  float hc, kc, lc, h, k, l;
};

// Angles are in degrees, theta from the Cartesian z axis and phi from x. At theta 0 every phi
// gives the same vector (0, 0, 1).
Direction direction(const zorl::RealMat3& r, float theta, float phi) {
  Direction d{};
  d.hc = zorl::Sin_Deg(theta) * zorl::Cos_Deg(phi);
  d.kc = zorl::Sin_Deg(theta) * zorl::Sin_Deg(phi);
  d.lc = zorl::Cos_Deg(theta);
  d.h = r(1, 1) * d.hc + r(1, 2) * d.kc + r(1, 3) * d.lc;
  d.k = r(2, 1) * d.hc + r(2, 2) * d.kc + r(2, 3) * d.lc;
  d.l = r(3, 1) * d.hc + r(3, 2) * d.kc + r(3, 3) * d.lc;
  return d;
}

void write_direction(int32_t u, float theta, float phi, float value, float sigma, const Direction& d) {
  rt::write(u, "(2F8.2,2F10.4,3F8.3,6X,3F9.5)", theta, phi, value, sigma, d.h, d.k, d.l, d.hc, d.kc, d.lc);
}

void open_text(int32_t u, const std::string& file) {
  rt::open(u, rt::Open{.file = file, .status = rt::Status::Unknown, .action = rt::Action::Write});
}

}  // namespace

// Writes the size table while sweeping the half sphere, then hands the scaled grid to
// WRITE_DIAGRAM_FILE under the same root. Sizes above smax are cut to smax, which also bounds the
// scale of the picture.
void GEN_SIZEF(int32_t n, int32_t p, float smax) {
  const std::string root = rt::trim(JOB_NAMES.CODFIL) + "_size_" + phase_text(n);
  int32_t u = 0;
  zorl::Get_Free_Unit(u);
  open_text(u, root + ".siz");
  const Parameter ig = parameter(n, ps::GauSiz, p), y = parameter(n, ps::Y, p);
  const std::vector<Parameter> sp = model_parameters(n, p, ps::Size1, 9);
  std::array<float, 21> sigma{};
  for (size_t j = 0; j < sp.size(); ++j) sigma[j] = sp[j].sigma;
  const zorl::RealMat3 r = cartesian_to_reciprocal(n);
  rt::write(u, "(A)", "  FILE containing size/correlation length (Angstroms) along any direction in space");
  rt::write(u, "(A)", "  " + std::string(80, '-'));
  rt::write(u, "(A)", "  ");
  write_cell(u, n, p);
  rt::write(u, "(A)", " => Size parameters:  ");
  rt::write(u, "(2(A,F10.6))", "        Isotropic   Gaussian size parameter: ", ig.value, "   +/-", ig.sigma);
  rt::write(u, "(2(A,F10.6))", "        Isotropic Lorentzian size parameter: ", y.value, "   +/-", y.sigma);
  rt::write(u, "(A)", "    Anisotropic size parameters  : ");
  write_model_parameters(u, sp);
  write_head_cell_and_matrix_tail(
      u, r, "  Theta     Phi    Size       Sigma      h       k       l             Hc       Kc       Lc");

  // The Gaussian slot holds a squared width, so its sigma is halved and divided by the root: 0.04
  // with sigma 0.004 gives hg = 0.2 and shg = 0.01. A root near zero gets sigma 0 instead of a
  // division by zero.
  const float hg = std::sqrt(ig.value);
  const float shg = hg > 1.0e-9f ? 0.5f * ig.sigma / hg : 0.0f;
  // The width H is in degrees and the integral breadth is H/(2 kf), so the factor is half of
  // pi/180. Dividing by the wavelength here makes x below the reciprocal of the size.
  const float c = 0.008726646f / PATTERN_SETTINGS.Lambda1(p);  // pi/360 over the wavelength
  const Reciprocal_Metric metric = metric_of(n, p);
  // The index it + 91*ip reaches 90 + 91*360 = 32850, so the grid needs at least 32851 values.
  std::vector<float> grid(Surface_Grid_Size, 0.0f);
  // The 10.0 is used only if the sweep meets a negative width before any valid one. The value
  // carries over from one theta row to the next.
  float previous = 10.0f, largest = 0.0f;
  for (int32_t it = 0; it <= 90; ++it) {
    // Phi 360 repeats phi 0 on purpose of the lookup: the voxel loop rounds to whole degrees, so
    // 359.7 asks for column 360.
    for (int32_t ip = 0; ip <= 360; ++ip) {
      const float theta = static_cast<float>(it), phi = static_cast<float>(ip);
      const Direction d = direction(r, theta, phi);
      float haniso = 0.0f;
      Broadening_Derivs deriv{};
      SIZE_BROADENING(p, 1, 1, d.h, d.k, d.l, n, haniso, 1.0f, metric, &deriv);
      // A negative anisotropic width has no meaning as a size: the previous
      // direction's width stands in for it.
      if (haniso < 0.0f)
        haniso = previous;
      else
        previous = haniso;
      // Lorentzian widths add linearly, so the isotropic term is simply added to the anisotropic
      // one; their sigmas combine in quadrature.
      const float hl = haniso + y.value;
      const float shl = std::sqrt(propagated_variance(deriv, sigma) + y.sigma * y.sigma);
      float h = 0.0f, eta = 0.0f, vh = 0.0f, veta = 0.0f;
      pseudo_voigt_with_variances(hg, shg, hl, shl, h, eta, vh, veta);
      const float kf = eta / Pi + (1.0f - eta) / Sqrt_Pi_Ln2;
      const float x = c * h / kf;
      // Below x = 1e-5, a size above 100000, the size is taken as 99999 with sigma 0. This also
      // avoids dividing by h when there is no broadening.
      float size = 99999.0f, sd = 0.0f;
      if (x >= 1.0e-5f) {
        size = 1.0f / x;
        // Derivatives of size = kf/(c H): a is the one for H without its minus sign, which the
        // squaring removes, and b is the one for eta.
        const float a = kf / (c * h * h), b = Deta_Factor / (c * h);
        sd = std::sqrt(vh * a * a + veta * b * b);
      }
      if (size > smax) size = sd = smax;
      write_direction(u, theta, phi, size, sd, d);
      grid[static_cast<size_t>(it + 91 * ip)] = size;
      largest = std::max(largest, size);
    }
  }
  rt::close(u);
  // The table is already written in real units; only the grid for the picture is scaled.
  normalise(grid, largest);
  WRITE_DIAGRAM_FILE(n, grid, root, "size");
}

// Same sweep as GEN_SIZEF, with the isotropic slots and the scale factors chosen by Uni. The
// factor g scales the Gaussian width and kk the final strain; for a Uni other than 0 or 1 both
// stay 0, and so do the strains.
void GEN_STRAINF(int32_t n, int32_t p) {
  const std::string root = rt::trim(JOB_NAMES.CODFIL) + "_strain_" + phase_text(n);
  const int32_t uni = PATTERN_SETTINGS.Uni(p);
  Parameter gs, ls;
  float kk = 0.0f, g = 0.0f;
  if (uni == 0) {
    gs = parameter(n, ps::U, p);
    ls = parameter(n, ps::X, p);
    kk = 21.816616f;
    g = 1.0f;
  } else {
    const Parameter gam = parameter(n, Tof_Gam1, p), lstr = parameter(n, Tof_LStr, p);
    ls.value = gam.value + lstr.value;
    const auto& pp = PHASE_PATTERN_PARAMETERS;
    // The summed value takes its sigma from the Tof_LStr slot when that slot has a parameter
    // number, otherwise from the Tof_Gam1 slot.
    ls.sigma = pp.PHASE_PAR_NUM(n, Tof_LStr, p) != 0 ? lstr.sigma : gam.sigma;
    if (uni == 1) {
      gs = parameter(n, Tof_Sig1, p);
      kk = 1250.0f;
      g = 2.35482f;
    }
  }
  const Parameter xi = parameter(n, ps::LorStr, p);
  const std::vector<Parameter> sp = model_parameters(n, p, ps::Strain1, 15);
  std::array<float, 21> sigma{};
  for (size_t j = 0; j < sp.size(); ++j) sigma[j] = sp[j].sigma;
  const zorl::RealMat3 r = cartesian_to_reciprocal(n);
  int32_t u = 0;
  zorl::Get_Free_Unit(u);
  open_text(u, root + ".str");
  rt::write(u, "(A)", "  FILE containing strain along any direction in space");
  rt::write(u, "(A)", "  " + std::string(51, '-'));
  rt::write(u, "(A)", "  ");
  write_cell(u, n, p);
  rt::write(u, "(A)", " => Strain parameters:  ");
  rt::write(u, "(2(A,F10.6))", "        Isotropic   Gaussian strain: ", gs.value, "   +/-", gs.sigma);
  rt::write(u, "(2(A,F10.6))", "        Isotropic Lorentzian strain: ", ls.value, "   +/-", ls.sigma);
  rt::write(u, "(2(A,F10.6))", "    Anisotropic mixing parameter Xi: ", xi.value, "   +/-", xi.sigma);
  rt::write(u, "(A)", "    Anisotropic strain parameters  : ");
  write_model_parameters(u, sp);
  write_head_cell_and_matrix_tail(
      u, r, "  Theta     Phi    Strain      Sigma     h       k       l            Hc       Kc       Lc");

  const Reciprocal_Metric metric = metric_of(n, p);
  const float x = xi.value, sx = xi.sigma;
  std::vector<float> grid(Surface_Grid_Size, 0.0f);
  float largest = 0.0f;
  for (int32_t it = 0; it <= 90; ++it) {
    for (int32_t ip = 0; ip <= 360; ++ip) {
      const float theta = static_cast<float>(it), phi = static_cast<float>(ip);
      const Direction d = direction(r, theta, phi);
      float z = 0.0f;
      Broadening_Derivs deriv{};
      STRAIN(p, 1, d.h, d.k, d.l, n, z, 1.0f, metric, &deriv);
      // Z is a squared width that Xi divides: the share x of its root goes to the Lorentzian part
      // and 1-x to the Gaussian. With Z = 4, x = 0.25, ls = 0.1, gs = 0 and g = 1, hl is 0.6 and
      // hg is 1.5.
      const float hl = std::sqrt(std::abs(z)) * x + ls.value;
      const float v = propagated_variance(deriv, sigma);
      const float w = z > 0.0f ? 0.25f * v / z : 0.0f;  // variance of sqrt(Z)
      const float hg = g * std::sqrt(std::abs(z * (1.0f - x) * (1.0f - x) + gs.value));
      const float shl = std::sqrt(z * sx * sx + ls.sigma * ls.sigma + x * x * w);
      const float shg =
          hg > 0.0f ? 0.5f * g *
                          std::sqrt((4.0f * z * z * sx * sx + w * (1.0f - x) * (1.0f - x)) * (1.0f - x) * (1.0f - x) +
                                    gs.sigma * gs.sigma) /
                          hg
                    : 0.0f;
      float h = 0.0f, eta = 0.0f, vh = 0.0f, veta = 0.0f;
      pseudo_voigt_with_variances(hg, shg, hl, shl, h, eta, vh, veta);
      const float kf = eta / Pi + (1.0f - eta) / Sqrt_Pi_Ln2;
      const float strain = kk * h / kf;
      // Derivatives of kk H/kf with respect to H and eta; the sign of b is dropped because only
      // its square is used.
      const float a = kk / kf, b = Deta_Factor * kk * h / (kf * kf);
      const float sd = std::sqrt(a * a * vh + b * b * veta);
      write_direction(u, theta, phi, strain, sd, d);
      // Theta runs fastest, as in GEN_SIZEF. WRITE_DIAGRAM_FILE reads with the same formula, so
      // the three places must change together.
      grid[static_cast<size_t>(it + 91 * ip)] = strain;
      largest = std::max(largest, strain);
    }
  }
  rt::close(u);
  normalise(grid, largest);
  WRITE_DIAGRAM_FILE(n, grid, root, "strain");
}

// Expects the surface already scaled by normalise, since its radii are compared with distances in
// a cube from -1 to 1. The phase number serves only to fetch the space group for the .bin file.
void WRITE_DIAGRAM_FILE(int32_t n, const std::vector<float>& surface, const std::string& root_in,
                        const std::string& kind) {
  const std::string root = rt::trim(root_in);
  const int32_t nx = Diagram_Points, ny = Diagram_Points, nz = Diagram_Points;
  zorl::CELL_TYPE cell;
  // The picture lives in a cubic 5 by 5 by 5 cell, not the phase's own, and one placeholder atom
  // fills the atom list that the .bin file carries.
  zorl::Cell_Metrics_Setup({5.0f, 5.0f, 5.0f}, {90.0f, 90.0f, 90.0f}, cell, "A");
  zorl::ATOM_LIST_TYPE atoms;
  zorl::Allocate_Atom_List(1, atoms);
  atoms.Atoms(1).Label = rt::fit("Fedum", zorl::Atom_Label_Length);
  atoms.Atoms(1).Chem_Symbol = rt::fit("Fe", zorl::Atom_Chem_Symbol_Length);
  atoms.Atoms(1).Form_Symbol = rt::fit("Fe", zorl::Atom_Form_Symbol_Length);
  // Any kind other than "size" gets the strain title. The padding to 80 characters fixes the
  // length of the first item in the .bin file.
  const std::string title = rt::fit(rt::same(kind, "size") ? "Average-Size Diagram" : " Micro-Strain Diagram", 80);

  rt::Array<float, 3> grid;
  grid.allocate({1, nx}, {1, ny}, {1, nz});
  std::vector<float> voxels;
  voxels.reserve(static_cast<size_t>(nx) * ny * nz);
  // Maps index 1..count to -1..1: for 61 points, 1 gives -1, 31 gives 0 and 61 gives 1.
  const auto at = [](int32_t i, int32_t count) {
    return -1.0f + static_cast<float>(i - 1) * 2.0f / static_cast<float>(count - 1);
  };
  // The nesting fixes the order of voxels, with k running fastest. The grid is filled by subscript
  // and does not depend on it, but swapping the loops would reorder the .bin data.
  for (int32_t i = 1; i <= nx; ++i)
    for (int32_t j = 1; j <= ny; ++j)
      for (int32_t k = 1; k <= nz; ++k) {
        float rr = 0.0f, theta = 0.0f, phi = 0.0f;
        zorl::Cartesian_To_Spherical_Coords(zorl::RealVec3{at(i, nx), at(j, ny), at(k, nz)}, rr, theta, phi, "D");
        if (theta > 90.0f) theta = 180.0f - theta;  // the lower half mirrors the upper half
        // Brings phi into 0..360 so that the rounded angle is a valid column of the surface.
        if (phi < 0.0f) phi += 360.0f;
        const int32_t t = static_cast<int32_t>(std::lround(theta)), f = static_cast<int32_t>(std::lround(phi));
        // Voxels up to the surface get 20 and those beyond it 0. Direction (45, 90) reads element
        // 45 + 91*90 = 8235; if that holds 0.9, a voxel at distance 0.5 is inside and one at 0.95
        // outside.
        const float value = rr > surface[static_cast<size_t>(t + 91 * f)] ? 0.0f : 20.0f;
        grid(i, j, k) = value;
        voxels.push_back(value);
      }

  const std::string file = root + ".bin";
  // Spacing as a fraction of the cell edge, 1/60, to go with the ranges 0 to 1 rather than the -1
  // to 1 used for the distances.
  const float step = 1.0f / static_cast<float>(nx - 1);
  const std::array<int32_t, 9> zeros{};
  const std::array<int32_t, 3> size{nx, ny, nz};
  const std::array<float, 6> ranges{0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f};
  const std::array<float, 3> steps{step, step, step};
  Write_Job_File_Whole(
      file,
      [&](int unit) {
        rt::write_unformatted(unit, title, std::string("04.06"));
        zorl::Write_Cell_Unformatted(cell, unit);
        zorl::Write_SpaceGroup_Unformatted(PHASE_SETTINGS.PHASE_SPG(n), unit);
        zorl::Write_Atom_List_Unformatted(atoms, unit);
        for (int q = 0; q < 4; ++q) rt::write_unformatted(unit, std::string(150, ' '));
        // The items go out as raw values, so their order and the integer or float type of each
        // literal are part of the file layout; turning 2.0f into 2 would change the bytes.
        rt::write_unformatted(unit, zeros, int32_t{0}, 2.0f, 2.0f, 0.0f, 0.0f, 0.0f, int32_t{1}, 0.0f, 1.0f, 2.0f,
                              int32_t{0}, size, 0.0f, 20.0f, ranges, steps, 5.0f, 0.0f);
        rt::write_unformatted(unit, voxels);
      },
      {.form = rt::Form::Unformatted, .access = rt::Access::Stream});
  // Both grid writers take the subscripted array and the same root, so all picture files show the
  // same solid.
  zorl::Write_Vtk_Grid(grid, cell, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, root);
  zorl::Write_Binary_Grid(grid, cell, rt::fit(JOB_NAMES.JOB_TITLE, 150), root, "G");
}

}  // namespace brovenix
