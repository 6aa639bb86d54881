// The cell record: its set-up from cell parameters, the crystal-to-Cartesian
// matrices of the five Cartesian frames, the volume and its uncertainty, and
// the small metric helpers on bare cell parameters.
#include <cmath>

#include "crystlib/math/zorl_angle_constants.h"
#include "crystlib/metrics/metrics_internal.h"
#include "runtime/text.h"

namespace zorl {

namespace metrics_detail {

// The initializer relies on the member order of Angle_Trig: three cosines, then three sines, for
// alpha, beta and gamma in degrees.
Angle_Trig angle_trig(const RealVec3& angles) {
  return {Cos_Deg(angles(1)), Cos_Deg(angles(2)), Cos_Deg(angles(3)),
          Sin_Deg(angles(1)), Sin_Deg(angles(2)), Sin_Deg(angles(3))};
}

// Left-justifies before cutting to two characters, so leading blanks do not use up the width. The
// final trim leaves a one-letter code at length 1, which Get_Cryst_Orthog_Matrix tests: " a" gives
// "A".
std::string frame_code_text(std::string_view text) {
  return rt::trim(rt::fit(rt::upper(rt::adjustl(text)), 2));
}

RealMat3 matmul(const RealMat3& a, const RealMat3& b) {
  RealMat3 c{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      float s = 0.0f;
      for (int k = 1; k <= 3; ++k) s += a(i, k) * b(k, j);
      c(i, j) = s;
    }
  return c;
}

RealMat3 transpose(const RealMat3& a) {
  RealMat3 t{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) t(i, j) = a(j, i);
  return t;
}

RealVec3 matvec(const RealMat3& m, const RealVec3& v) {
  RealVec3 w{};
  for (int i = 1; i <= 3; ++i) w(i) = m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3);
  return w;
}

float dot(const RealVec3& a, const RealVec3& b) { return a(1) * b(1) + a(2) * b(2) + a(3) * b(3); }

float norm(const RealVec3& a) { return std::sqrt(dot(a, a)); }

RealVec3 column(const RealMat3& m, int j) { return RealVec3{{m(1, j), m(2, j), m(3, j)}}; }

// Element (i, j) is row i of M times G times row j of M. With new basis vectors written as rows in
// the old basis, this is the metric tensor of the new basis.
RealMat3 rows_metric(const RealMat3& M, const RealMat3& G) { return matmul(matmul(M, G), transpose(M)); }

// The counterpart for new basis vectors stored as columns; mixing up the two gives a wrong metric
// unless M is symmetric.
RealMat3 columns_metric(const RealMat3& M, const RealMat3& G) { return matmul(matmul(transpose(M), G), M); }

// Goes through the six cell parameters, so the record is rebuilt with the default frame CA and
// with zero uncertainties and flags. A negative diagonal term of G becomes a NaN length, which
// Cell_Metrics_Setup refuses.
void cell_from_metric_setup(const RealMat3& G, CELL_TYPE& cell) {
  RealVec6 p{};
  Cell_From_Metric(G, p);
  Cell_Metrics_Setup(RealVec3{{p(1), p(2), p(3)}}, RealVec3{{p(4), p(5), p(6)}}, cell);
}

}  // namespace metrics_detail

using namespace metrics_detail;

namespace {

// Compared with the sum of three absolute uncertainties, for lengths and for angles in degrees
// alike.
constexpr float angle_sigma_limit = 1.0E-5f;
constexpr double deg_to_rad = Radians_Per_Degree;

// Cosines of the reciprocal angles from the direct ones.
struct Recip_Cosines {
  float cas, cbs, cgs;
};
// Divides by products of sines, so no angle may be 0 or 180 degrees. For 90, 90, 120 the last
// cosine is (0 * 0 + 0.5) / (1 * 1) = 0.5, a reciprocal gamma of 60 degrees.
Recip_Cosines recip_cosines(const Angle_Trig& t) {
  return {(t.cb * t.cg - t.ca) / (t.sb * t.sg), (t.ca * t.cg - t.cb) / (t.sa * t.sg),
          (t.ca * t.cb - t.cg) / (t.sa * t.sb)};
}

// sin x* from cos x*; a cosine pushed beyond 1 by rounding gives 0, not NaN.
float sine_from_cosine(float c) { return std::sqrt(std::fmax(0.0f, 1.0f - c * c)); }

// Holds the dot products of the basis vectors. It serves the direct cell and, given reciprocal
// lengths and angles, the reciprocal cell too.
RealMat3 metric_from(const RealVec3& l, const Angle_Trig& t) {
  RealMat3 g{};
  g(1, 1) = l(1) * l(1);
  g(2, 2) = l(2) * l(2);
  g(3, 3) = l(3) * l(3);
  g(1, 2) = g(2, 1) = l(1) * l(2) * t.cg;
  g(1, 3) = g(3, 1) = l(1) * l(3) * t.cb;
  g(2, 3) = g(3, 2) = l(2) * l(3) * t.ca;
  return g;
}

// Basis vectors go in as columns, so that the matrix times a vector of crystal components gives
// Cartesian components.
void set_columns(RealMat3& m, const RealVec3& a, const RealVec3& b, const RealVec3& c) {
  for (int i = 1; i <= 3; ++i) {
    m(i, 1) = a(i);
    m(i, 2) = b(i);
    m(i, 3) = c(i);
  }
}

// Step 8 of the set-up: the volume uncertainty from relative length errors
// and the angle terms (divided by D, not D^2).
float volume_sigma(const RealVec3& l, const Angle_Trig& t, const RealVec3& sl, const RealVec3& sa, float volume) {
  const float s_len = std::fabs(sl(1)) + std::fabs(sl(2)) + std::fabs(sl(3));
  const float s_ang = std::fabs(sa(1)) + std::fabs(sa(2)) + std::fabs(sa(3));
  if (s_len < angle_sigma_limit && s_ang < angle_sigma_limit) return 0.0f;
  const float D = t.D();
  // A record of bad parameters has no volume to carry an uncertainty.
  if (!(D > 0.0f) || !(volume > 0.0f) || !(l(1) > 0.0f && l(2) > 0.0f && l(3) > 0.0f)) return 0.0f;
  // Sum of squared relative length errors. With a = 10, an error of 0.01 on a and no others, P is
  // 1.0E-6, and a volume of 1000 gets an uncertainty of 1.
  float P = (sl(1) / l(1)) * (sl(1) / l(1)) + (sl(2) / l(2)) * (sl(2) / l(2)) + (sl(3) / l(3)) * (sl(3) / l(3));
  if (s_ang > angle_sigma_limit) {
    const float c[3] = {t.ca, t.cb, t.cg};
    const float s[3] = {t.sa, t.sb, t.sg};
    for (int x = 0; x < 3; ++x) {
      // Cyclic indices pair an angle with the other two: x = 1 (beta) takes y = 2 (gamma) and z =
      // 0 (alpha).
      const int y = (x + 1) % 3, z = (x + 2) % 3;
      const double f = (sa(x + 1) * deg_to_rad) * (sa(x + 1) * deg_to_rad) / static_cast<double>(D);
      const float g = c[x] - c[y] * c[z];
      P += static_cast<float>(f * s[x] * s[x] * g * g);
    }
  }
  return std::sqrt(P) * volume;
}

bool finite3(const RealVec3& v) { return std::isfinite(v(1)) && std::isfinite(v(2)) && std::isfinite(v(3)); }

bool finite_mat(const RealMat3& m) {
  for (float v : m)
    if (!std::isfinite(v)) return false;
  return true;
}

// A cell angle lies strictly between 0 and 180 degrees; outside, its cosine
// repeats that of an angle inside (190 acts as 170, 270 as 90) and would give
// a plausible but wrong cell.
bool angles_in_range(const RealVec3& a) {
  // The negated form also refuses NaN, for which both comparisons are false.
  for (int i = 1; i <= 3; ++i)
    if (!(a(i) > 0.0f && a(i) < 180.0f)) return false;
  return true;
}

// Every derived field finite and the volumes positive: lengths near the
// single-precision limit (1e13 cubed overflows) are refused, not stored as
// an infinite volume and a NaN reciprocal cell.
bool derived_sound(const CELL_TYPE& w) {
  return std::isfinite(w.Volume) && w.Volume > 0.0f && std::isfinite(w.Recip_Volume) && w.Recip_Volume > 0.0f &&
         std::isfinite(w.Volume_Sigma) && finite3(w.Recip_Lengths) && finite3(w.Recip_Angles) && finite_mat(w.GD) &&
         finite_mat(w.GR) && finite_mat(w.Cr_Orth_cel) && finite_mat(w.Orth_Cr_cel) && finite_mat(w.BL_M) &&
         finite_mat(w.BL_Minv);
}

// Everything that the set-up derives from the parameters, zeroed.
void zero_derived(CELL_TYPE& cell) {
  // Lengths, angles, their uncertainties and flags, and CarType are left alone, so a refused
  // record still shows what was asked for.
  cell.Recip_Lengths = {};
  cell.Recip_Angles = {};
  cell.GD = {};
  cell.GR = {};
  cell.Cr_Orth_cel = {};
  cell.Orth_Cr_cel = {};
  cell.BL_M = {};
  cell.BL_Minv = {};
  cell.Volume = 0.0f;
  cell.Volume_Sigma = 0.0f;
  cell.Recip_Volume = 0.0f;
}

// Callers must return right after this, and must pass the caller's record, not the working copy,
// for the zeros to be seen.
void fail_bad_cell(CELL_TYPE& cell) {
  zero_derived(cell);
  Metrics_Error_State.set(std::string(Bad_Cell_Message));
}

}  // namespace

// Cell_Metrics_Setup calls this first, so an earlier message is lost once a new set-up starts.
void Init_Metrics_Error() { Metrics_Error_State.clear(); }

// Builds the crystal-to-Cartesian matrix without checking lengths or angles. An unknown two-letter
// code sets the error message and falls back to CA; an empty code or a single letter other than A
// or B falls back silently. Longer text is judged by its first two letters.
void Get_Cryst_Orthog_Matrix(const RealVec3& lengths, const RealVec3& angles, RealMat3& matrix,
                             std::optional<std::string_view> CarType) {
  std::string code = "CA";
  if (CarType) {
    const std::string t = frame_code_text(*CarType);
    if (t.size() == 2) {
      if (t == "CA" || t == "AC" || t == "BC" || t == "BA" || t == "CB") {
        code = t;
      } else {
        Metrics_Error_State.set("Invalid CarType in call to Get_Cryst_Orthog_Matrix. Reset to default");
      }
    } else if (t == "A") {
      code = "AC";
    } else if (t == "B") {
      code = "BC";
    }
  }
  const Angle_Trig t = angle_trig(angles);
  const Recip_Cosines r = recip_cosines(t);
  const float a = lengths(1), b = lengths(2), c = lengths(3);
  RealVec3 va{}, vb{}, vc{};
  // c lies along z and b in the yz plane, which puts the reciprocal a axis along x.
  if (code == "CA") {
    const float sgs = sine_from_cosine(r.cgs);
    va = {{a * t.sb * sgs, -a * t.sb * r.cgs, a * t.cb}};
    vb = {{0.0f, b * t.sa, b * t.ca}};
    vc = {{0.0f, 0.0f, c}};
  } else if (code == "AC") {
    // a lies along x and b in the xy plane, with reciprocal c along z. For b = 10 and gamma = 120,
    // vb is (-5, 8.66, 0).
    const float sas = sine_from_cosine(r.cas);
    va = {{a, 0.0f, 0.0f}};
    vb = {{b * t.cg, b * t.sg, 0.0f}};
    vc = {{c * t.cb, -c * t.sb * r.cas, c * t.sb * sas}};
  } else if (code == "BC") {
    // b lies along y and a in the xy plane, with reciprocal c along z.
    const float sbs = sine_from_cosine(r.cbs);
    va = {{a * t.sg, a * t.cg, 0.0f}};
    vb = {{0.0f, b, 0.0f}};
    vc = {{-c * t.sa * r.cbs, c * t.ca, c * t.sa * sbs}};
  } else if (code == "BA") {
    // b lies along y and c in the yz plane, with reciprocal a along x.
    const float sbs = sine_from_cosine(r.cbs);
    va = {{a * t.sg * sbs, a * t.cg, -a * t.sg * r.cbs}};
    vb = {{0.0f, b, 0.0f}};
    vc = {{0.0f, c * t.ca, c * t.sa}};
  } else {  // "CB"
    // c lies along z and a in the xz plane, with reciprocal b along y.
    const float sgs = sine_from_cosine(r.cgs);
    va = {{a * t.sb, 0.0f, a * t.cb}};
    vb = {{-b * t.sa * r.cgs, b * t.sa * sgs, b * t.ca}};
    vc = {{0.0f, 0.0f, c}};
  }
  set_columns(matrix, va, vb, vc);
}

// Stores the parameters in cell, refuses impossible ones, then derives the rest in a working copy
// that replaces cell at the end. Callers should look at the error state afterwards: a refused cell
// has zero volume and matrices, whereas an unknown frame code leaves a message beside a complete
// cell.
void Cell_Metrics_Setup(const RealVec3& lengths, const RealVec3& angles, CELL_TYPE& cell,
                        std::optional<std::string_view> CarType, std::optional<RealVec3> length_sigmas,
                        std::optional<RealVec3> angle_sigmas) {
  Init_Metrics_Error();

  // Uncertainties count only as a pair; if one set is missing, the other is dropped too. Existing
  // flags survive only when both are given.
  if (length_sigmas && angle_sigmas) {
    cell.Length_Sigmas = *length_sigmas;
    cell.Angle_Sigmas = *angle_sigmas;
  } else {
    cell.Length_Sigmas = {};
    cell.Angle_Sigmas = {};
    cell.Length_Flags = {};
    cell.Angle_Flags = {};
  }

  for (int i = 1; i <= 3; ++i) {
    cell.Lengths(i) = lengths(i);
    // A zero angle means "not given": a right angle. A negative angle is no
    // such shorthand and is kept, to be refused below.
    cell.Angles(i) = (angles(i) >= 0.0f && angles(i) < 1.0E-5f) ? 90.0f : angles(i);
  }
  cell.CarType = CarType ? rt::fit(*CarType, 2) : std::string("CA");

  // Parameters that cannot form a cell are refused before anything is
  // divided by a length, a sine or the volume, so the record never holds a
  // NaN or an infinity: non-finite values are stored as 0.
  const RealVec3& l = cell.Lengths;
  // Uses the stored angles, in which a zero has already become 90; the raw argument would bring in
  // a zero sine.
  const Angle_Trig t = angle_trig(cell.Angles);
  // D is the squared volume of a cell with unit edges and the same angles. Angles that cannot
  // close give D <= 0: for 60, 60, 150 it is about -0.68, although each angle is in range.
  const float D = t.D();
  if (!finite3(l) || !finite3(cell.Angles) || !(l(1) > 0.0f && l(2) > 0.0f && l(3) > 0.0f) ||
      !angles_in_range(cell.Angles) || !(D > 0.0f)) {
    for (int i = 1; i <= 3; ++i) {
      if (!std::isfinite(cell.Lengths(i))) cell.Lengths(i) = 0.0f;
      if (!std::isfinite(cell.Angles(i))) cell.Angles(i) = 0.0f;
    }
    fail_bad_cell(cell);
    return;
  }

  CELL_TYPE w = cell;  // derived values are committed only when all are sound
  // For a = b = 4, c = 6 and gamma = 120, D is 0.75 and the volume 96 * 0.866 = 83.1.
  w.Volume = l(1) * l(2) * l(3) * std::sqrt(std::fabs(D));
  w.Recip_Volume = 1.0f / w.Volume;
  // Reciprocal lengths carry no factor of 2 pi. In the same example the first is 4 * 6 / 83.1 =
  // 0.289 and the third 1/6.
  w.Recip_Lengths(1) = l(2) * l(3) * t.sa / w.Volume;
  w.Recip_Lengths(2) = l(3) * l(1) * t.sb / w.Volume;
  w.Recip_Lengths(3) = l(1) * l(2) * t.sg / w.Volume;
  const Recip_Cosines r = recip_cosines(t);
  w.Recip_Angles(1) = Acos_Deg(r.cas);
  w.Recip_Angles(2) = Acos_Deg(r.cbs);
  w.Recip_Angles(3) = Acos_Deg(r.cgs);

  if (CarType)
    Get_Cryst_Orthog_Matrix(l, w.Angles, w.Cr_Orth_cel, *CarType);
  else
    Get_Cryst_Orthog_Matrix(l, w.Angles, w.Cr_Orth_cel);

  int32_t ifail = 0;
  Invert_Real_Matrix3(w.Cr_Orth_cel, w.Orth_Cr_cel, ifail);
  // The working copy is dropped here, and the zeros and the message go to the caller's record.
  if (ifail != 0 || !std::isfinite(w.Recip_Volume)) {
    fail_bad_cell(cell);
    return;
  }

  // Needs the volume computed above, since it scales the relative error.
  w.Volume_Sigma = volume_sigma(l, t, w.Length_Sigmas, w.Angle_Sigmas, w.Volume);
  w.GD = metric_from(l, t);
  // The same formula on reciprocal parameters gives the inverse of GD, apart from rounding.
  w.GR = metric_from(w.Recip_Lengths, angle_trig(w.Recip_Angles));

  if (w.CarType == "CA") {
    // The rows of Orth_Cr_cel are the reciprocal vectors in the Cartesian frame, so its transpose
    // has them as columns. The inverse then follows by transposing Cr_Orth_cel, with no second
    // inversion.
    w.BL_M = transpose(w.Orth_Cr_cel);
    w.BL_Minv = transpose(w.Cr_Orth_cel);
  } else {
    const Angle_Trig rt_ = angle_trig(w.Recip_Angles);
    const RealVec3& rl = w.Recip_Lengths;
    w.BL_M = {};
    // Upper triangular: the first reciprocal axis lies along x, the second in the xy plane. The
    // last column mixes reciprocal terms with the direct alpha and c, so both sets must be ready.
    w.BL_M(1, 1) = rl(1);
    w.BL_M(1, 2) = rl(2) * rt_.cg;
    w.BL_M(1, 3) = rl(3) * rt_.cb;
    w.BL_M(2, 2) = rl(2) * rt_.sg;
    w.BL_M(2, 3) = -rl(3) * rt_.sb * t.ca;
    w.BL_M(3, 3) = 1.0f / l(3);
    Invert_Real_Matrix3(w.BL_M, w.BL_Minv, ifail);
    if (ifail != 0) {
      fail_bad_cell(cell);
      return;
    }
  }
  // Last check before the commit; it catches overflow in fields that earlier tests did not look
  // at.
  if (!derived_sound(w)) {
    fail_bad_cell(cell);
    return;
  }
  cell = w;
}

// Recomputes from the stored parameters and uncertainties without reading or updating
// cell.Volume_Sigma. A refused record has zero volume and gives 0.
float Get_Volume_Sigma(const CELL_TYPE& cell) {
  return volume_sigma(cell.Lengths, angle_trig(cell.Angles), cell.Length_Sigmas, cell.Angle_Sigmas, cell.Volume);
}

// Takes angles as they are: the zero-means-90 shorthand of Cell_Metrics_Setup does not apply here.
RealMat3 Metric_Tensor_Of_Cell(const RealVec3& lengths, const RealVec3& angles) {
  return metric_from(lengths, angle_trig(angles));
}

// Impossible angles make D negative and the result NaN; the error state is not touched.
float Volume_Of_Cell(const RealVec3& lengths, const RealVec3& angles) {
  return lengths(1) * lengths(2) * lengths(3) * std::sqrt(angle_trig(angles).D());
}

// Inverts metric_from: lengths from the diagonal, angles from the other terms. With a = b = 4 and
// G(1, 2) = -8, the cosine is -8 / 16 = -0.5 and gamma is 120. The diagonal must be positive,
// because the lengths are divisors.
void Cell_From_Metric(const RealMat3& G, RealVec6& cellpar, float* volume) {
  const float a = std::sqrt(G(1, 1)), b = std::sqrt(G(2, 2)), c = std::sqrt(G(3, 3));
  cellpar = {{a, b, c, Acos_Deg(G(2, 3) / (b * c)), Acos_Deg(G(1, 3) / (a * c)), Acos_Deg(G(1, 2) / (a * b))}};
  // The determinant of a metric tensor is the squared volume. A null pointer skips this step.
  if (volume) {
    float det = 0.0f;
    Matrix_Determinant(G, 3, det);
    *volume = std::sqrt(std::fabs(det));
  }
}

// Works on bare parameters with no checks, so a zero volume leads to division by zero. Inputs are
// read before the outputs are written, so the same vectors may serve as both.
void Reciprocal_Cell_Parameters(const RealVec3& lengths, const RealVec3& angles, RealVec3& recip_lengths,
                                RealVec3& recip_angles, float& volume, float& recip_volume) {
  const Angle_Trig t = angle_trig(angles);
  const float a = lengths(1), b = lengths(2), c = lengths(3);
  volume = a * b * c * std::sqrt(std::fabs(t.D()));
  recip_volume = 1.0f / volume;
  recip_lengths = {{b * c * t.sa / volume, c * a * t.sb / volume, a * b * t.sg / volume}};
  const Recip_Cosines r = recip_cosines(t);
  recip_angles = {{Acos_Deg(r.cas), Acos_Deg(r.cbs), Acos_Deg(r.cgs)}};
}

// Adds absolute contributions in quadrature, one per parameter. For a cube of edge 10 with an
// error of 0.01 on a alone, ta is 0.01 * 10 * 10 * 1 = 1, and so is the result.
void Volume_And_Sigma(const RealVec3& lengths, const RealVec3& angles, const RealVec3& length_sigmas,
                      const RealVec3& angle_sigmas, float& volume, float& volume_sigma) {
  const Angle_Trig t = angle_trig(angles);
  const float a = lengths(1), b = lengths(2), c = lengths(3);
  const float v = std::sqrt(t.D());
  volume = a * b * c * v;
  const RealVec3& sl = length_sigmas;
  const RealVec3& sa = angle_sigmas;
  // The volume is already set at this point, so exact parameters still return it.
  if (std::fabs(sl(1)) + std::fabs(sl(2)) + std::fabs(sl(3)) < angle_sigma_limit &&
      std::fabs(sa(1)) + std::fabs(sa(2)) + std::fabs(sa(3)) < angle_sigma_limit) {
    volume_sigma = 0.0f;
    return;
  }
  const float ta = sl(1) * b * c * v, tb = sl(2) * a * c * v, tc = sl(3) * a * b * v;
  const double abc = static_cast<double>(a) * b * c;
  // Derivative of the volume with respect to alpha, times its uncertainty; the derivative is per
  // radian, hence the conversion. At right angles the first factor vanishes and angle errors add
  // nothing.
  const double tal = (t.ca - t.cb * t.cg) * (sa(1) * deg_to_rad) * abc * t.sa / v;
  const double tbe = (t.cb - t.ca * t.cg) * (sa(2) * deg_to_rad) * abc * t.sb / v;
  const double tga = (t.cg - t.ca * t.cb) * (sa(3) * deg_to_rad) * abc * t.sg / v;
  volume_sigma = std::sqrt(ta * ta + tb * tb + tc * tc + static_cast<float>(tal * tal + tbe * tbe + tga * tga));
}

}  // namespace zorl
