// Point lists and atom lists carried into another cell (Transform_Point_List,
// Change_Setting_SG with its orbit step Assign_Point_Orbits), the axis and
// angle of a rotation matrix and the rotation from three axis angles.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "crystlib/geometry_calc/zorl_geometry_calc.h"
#include "crystlib/math/zorl_angle_constants.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {
namespace {

// Carries fractional coordinates from one cell into another and sorts the results into symmetry
// orbits. Both conversions follow one pattern: invert the cell matrix, shift the old points by
// lattice translations, subtract the origin, apply the inverse, reduce into the cell and drop
// repeats. Transform_Point_List takes the new axes as rows, while Change_Setting_SG works
// internally with columns. The latter has Assign_Point_Orbits tag the images of one old atom at a
// time and keeps one atom per tag, which relies on tags numbered in order of first appearance. The
// two rotation routines stand apart from this path.
constexpr int Point_Label_Length = 20;

RealVec3 reduced(const RealVec3& v) {
  return RealVec3{Reduce_To_Cell(v(1)), Reduce_To_Cell(v(2)), Reduce_To_Cell(v(3))};
}

RealVec3 column(const rt::Array<float, 2>& a, int32_t j) { return RealVec3{a(1, j), a(2, j), a(3, j)}; }

void set_column(rt::Array<float, 2>& a, int32_t j, const RealVec3& v) {
  for (int32_t q = 1; q <= 3; ++q) a(q, j) = v(q);
}

// "<label>_<n>" without blanks in 20 characters; a label too long to leave
// room for "_" and the number is cut, so the number always fits.
std::string numbered_label(const std::string& label, int32_t n) {
  const std::string number = std::to_string(n);
  std::string stem = Remove_Blanks(rt::trim(label));
  stem = rt::trim(stem);
  // One character goes to "_" and the rest to the digits: number 12 leaves 17 for the stem. An
  // int32_t has at most 11 characters with its sign, so this unsigned difference cannot wrap.
  const size_t room = Point_Label_Length - 1 - number.size();
  if (stem.size() > room) stem.resize(room);
  return rt::fit(stem + "_" + number, Point_Label_Length);
}

}  // namespace

// Status 1 means M cannot be inverted and leaves the output untouched; status 2 keeps the points
// found so far. With M = diag(2, 1, 1), zero origin and a point "Fe" at x = 0.2, the shifts 0 and
// 1 along the first axis give Fe_1 at 0.1 and Fe_2 at 0.6; shift 2 gives 1.1, which repeats the
// first.
void Transform_Point_List(const RealMat3& M, const RealVec3& origin, const POINT_LIST_TYPE& input,
                          POINT_LIST_TYPE& output, int32_t& status) {
  status = 0;
  RealMat3 Minv{};
  int32_t ifail = 0;
  Invert_Real_Matrix3(M, Minv, ifail);
  if (ifail != 0) {
    status = 1;
    return;
  }
  // The translation box: the corners of the new cell in old coordinates.
  std::array<int32_t, 3> lo_box{}, hi_box{};
  for (int32_t j = 1; j <= 3; ++j) {
    const float corners[7] = {M(1, j),           M(2, j),           M(3, j),          M(1, j) + M(2, j),
                              M(1, j) + M(3, j), M(2, j) + M(3, j), M(1, j) + M(2, j) + M(3, j)};
    // The start values lie outside the expected corner range, so the first corner replaces both.
    // Clamping to 0 and 1 brings in the corner at the origin, missing from the list, and keeps at
    // least the shifts 0 and 1 on each axis.
    int32_t lo = 1000, hi = -1000;
    for (float c : corners) {
      if (c < static_cast<float>(lo)) lo = nint(std::min(c, 0.0f));
      if (c > static_cast<float>(hi)) hi = nint(std::max(c, 1.0f));
    }
    lo_box[static_cast<size_t>(j - 1)] = lo;
    hi_box[static_cast<size_t>(j - 1)] = hi;
  }
  // The caller sized the output; a full list ends the operation (status 2).
  const int32_t room = output.Coords.allocated() && output.Labels.allocated()
                           ? std::min(static_cast<int32_t>(output.Coords.size(2)),
                                      static_cast<int32_t>(output.Labels.size()))
                           : 0;
  int32_t count = 0;
  for (int32_t i = 1; i <= input.Num_Points; ++i) {
    const RealVec3 p = column(input.Coords, i);
    for (int32_t t1 = lo_box[0]; t1 <= hi_box[0]; ++t1)
      for (int32_t t2 = lo_box[1]; t2 <= hi_box[1]; ++t2)
        for (int32_t t3 = lo_box[2]; t3 <= hi_box[2]; ++t3) {
          const RealVec3 x{p(1) + static_cast<float>(t1) - origin(1), p(2) + static_cast<float>(t2) - origin(2),
                           p(3) + static_cast<float>(t3) - origin(3)};
          RealVec3 v{};
          // The rows of M are the new axes, so x = v M and the inverse multiplies from the right.
          // Swapping the indices of Minv would apply the transposed matrix.
          for (int32_t j = 1; j <= 3; ++j) v(j) = x(1) * Minv(1, j) + x(2) * Minv(2, j) + x(3) * Minv(3, j);
          v = reduced(v);
          bool duplicate = false;
          for (int32_t e = count; e >= 1 && !duplicate; --e) {
            const RealVec3 w = column(output.Coords, e);
            // The difference is tested against whole lattice vectors, so points meeting across a
            // cell face, such as 0.9999 and 0.0001, can count as one.
            duplicate = Is_Lattice_Vector(RealVec3{w(1) - v(1), w(2) - v(2), w(3) - v(3)}, "P");
          }
          if (duplicate) continue;
          // Tested after the duplicate check, so a list that is exactly full still succeeds when
          // the remaining images are all repeats.
          if (count >= room) {
            output.Num_Points = count;
            status = 2;
            return;
          }
          ++count;
          set_column(output.Coords, count, v);
          // The number is the index in the output list and runs on across input points; it does
          // not restart for each label.
          output.Labels(count) = numbered_label(input.Labels(i), count);
        }
  }
  output.Num_Points = count;
}

// The angle follows from trace = 1 + 2 cos(angle) and lies between 0 and 180 degrees; the sense of
// rotation is carried by the axis. The identity gives angle 0 and a zero axis, so callers must
// check the length before normalising.
void Axis_Angle_Of_Rotation(const RealMat3& M, RealVec3& axis, float& angle) {
  float c = (M(1, 1) - 1.0f + M(2, 2) + M(3, 3)) * 0.5f;
  // Rounding can push the cosine just past 1 or -1, where the arc cosine is undefined.
  if (c < -1.0f) c = -1.0f;
  if (c > 1.0f) c = 1.0f;
  angle = Acos_Deg(c);
  // At 180 degrees the matrix is symmetric and the differences used in the other branch vanish, so
  // the axis has to come from the diagonal. For diag(-1, -1, 1) this gives (0, 0, sqrt(2)).
  if (std::fabs(std::fabs(angle) - 180.0f) < 0.001f) {
    // A half-turn: M = 2 n n^T - I gives sqrt(2) n with n(1) >= 0.
    const float s12 = M(1, 2) < 0.0f ? -1.0f : 1.0f, s13 = M(1, 3) < 0.0f ? -1.0f : 1.0f;
    axis = RealVec3{std::sqrt(M(1, 1) + 1.0f), s12 * std::sqrt(M(2, 2) + 1.0f), s13 * std::sqrt(M(3, 3) + 1.0f)};
  } else {
    // -2 sin(angle) n: reversed and not normalised.
    axis = RealVec3{M(2, 3) - M(3, 2), M(3, 1) - M(1, 3), M(1, 2) - M(2, 1)};
  }
}

// The product Rx Ry Rz for angles in degrees: a column vector is turned about z first, then y,
// then x. Angles (0, 0, 90) give R(2, 1) = 1 and R(1, 2) = -1, taking x to y. The order matters,
// as rotations about different axes do not commute in general.
RealMat3 Rotation_Matrix_XYZ(const RealVec3& angles) {
  float s[3], c[3];
  for (int i = 0; i < 3; ++i) {
    const auto a = static_cast<float>(static_cast<double>(angles(i + 1)) * Radians_Per_Degree);
    s[i] = std::sin(a);
    c[i] = std::cos(a);
  }
  const float s1 = s[0], s2 = s[1], s3 = s[2], c1 = c[0], c2 = c[1], c3 = c[2];
  RealMat3 R{};
  R(1, 1) = c2 * c3;
  R(1, 2) = -c2 * s3;
  R(1, 3) = s2;
  R(2, 1) = c1 * s3 + s1 * s2 * c3;
  R(2, 2) = c1 * c3 - s1 * s2 * s3;
  R(2, 3) = -s1 * c2;
  R(3, 1) = s1 * s3 - c1 * s2 * c3;
  R(3, 2) = s1 * c3 + c1 * s2 * s3;
  R(3, 3) = c1 * c2;
  return R;
}

// Tag 0 means not yet assigned. Each untagged point opens the next orbit, and its images under the
// operators claim the untagged points they meet. Searching from that one point is enough when the
// operators form a complete group. Coordinates and operators must refer to the same cell; without
// operators every point gets its own orbit.
void Assign_Point_Orbits(const SPACE_GROUP_TYPE& group, POINT_LIST_TYPE& points) {
  if (points.Tags.allocated()) points.Tags = 0;
  const int32_t n = std::min(points.Num_Points, points.Tags.allocated() ? static_cast<int32_t>(points.Tags.size()) : 0);
  const int32_t nops = group.Ops.allocated() ? std::min(group.Multiplicity, static_cast<int32_t>(group.Ops.size())) : 0;
  int32_t orbit = 0;
  for (int32_t i = 1; i <= n; ++i) {
    if (points.Tags(i) != 0) continue;
    points.Tags(i) = ++orbit;
    const RealVec3 x = column(points.Coords, i);
    for (int32_t g = 1; g <= nops; ++g) {
      const RealVec3 y = reduced(Apply_Real_Op(group.Ops(g), x));
      for (int32_t j = 1; j <= n; ++j) {
        if (points.Tags(j) != 0) continue;
        const RealVec3 w = column(points.Coords, j);
        // The group's own lattice letter is used here, so points that differ by a centring
        // translation also belong together.
        if (Is_Lattice_Vector(RealVec3{w(1) - y(1), w(2) - y(2), w(3) - y(3)}, group.Lattice_Letter))
          points.Tags(j) = orbit;
      }
    }
  }
}

namespace {

// The debug listing of Change_Setting_SG, closed on every path.
class Setting_Debug {
 public:
  ~Setting_Debug() {
    if (unit_ > 0) rt::close(unit_);
  }
  bool open() {
    Get_Free_Unit(unit_);
    if (rt::open_ios(unit_, rt::Open{.file = "similar_debug.lis", .status = rt::Status::Replace,
                                     .action = rt::Action::Write}) != 0) {
      // Zero marks the listing as closed, so the destructor does not close a unit that was not
      // opened.
      unit_ = 0;
      return false;
    }
    rt::write_line(unit_, "  Debugging SIMILAR calculations  ");
    rt::write_line(unit_, "  ============================== ");
    rt::write_line(unit_, "");
    return true;
  }
  bool on() const { return unit_ > 0; }
  void position(int32_t index, const std::string& label, const RealVec3& old_x, const RealVec3& new_x) {
    if (on())
      rt::write(unit_, "(I4,A,A,A,3F8.4,A,3F8.4,A)", index, "  Atom: ", rt::fit(label, 20), " at (", old_x(1), old_x(2),
                old_x(3), ") trasform to (", new_x(1), new_x(2), new_x(3), ")");
  }
  void line(const std::string& text) {
    if (on()) rt::write_line(unit_, text);
  }

 private:
  int32_t unit_ = 0;
};

}  // namespace

// Here group must already describe the new setting, because its operators act on the transformed
// coordinates. One old atom can become several when its images are no longer all equivalent. The
// result is emptied first, so a failed inversion or working allocation does not leave old atoms in
// it.
void Change_Setting_SG(const SPACE_GROUP_TYPE& group, const ATOM_EQUIV_LIST_TYPE& old_atoms, const RealMat3& Mat,
                       const RealVec3& origin, ATOM_LIST_TYPE& result, std::optional<std::string_view> convention,
                       std::optional<bool> debug) {
  Remove_Atom_List(result);
  // "IT": the columns of Mat are the new basis vectors; otherwise its rows.
  const std::string_view conv = convention ? convention->substr(0, std::min<size_t>(2, convention->size())) : "";
  RealMat3 M{};
  for (int32_t i = 1; i <= 3; ++i)
    for (int32_t j = 1; j <= 3; ++j) M(i, j) = (conv == "IT" || conv == "it") ? Mat(i, j) : Mat(j, i);
  RealMat3 Minv{};
  int32_t ifail = 0;
  Invert_Real_Matrix3(M, Minv, ifail);
  if (ifail != 0) {
    Geom_Error_State.set("Inversion Matrix Failed on: Change_Setting_SG");
    return;
  }
  Setting_Debug listing;
  if (debug.has_value() && !listing.open()) {
    Geom_Error_State.set("Change_Setting_SG: the debug listing similar_debug.lis cannot be created");
    return;
  }
  // The volume of the new cell in units of the old one; the absolute value lets a change of
  // handedness through.
  const float a = std::fabs(Determinant_Real3(M));

  std::vector<RealVec3> translations;
  if (a > 1.0001f) {
    std::array<int32_t, 3> u{};
    for (int32_t c = 1; c <= 3; ++c) {
      const float largest = std::max({std::fabs(M(1, c)), std::fabs(M(2, c)), std::fabs(M(3, c))});
      // For diag(3, 1, 1) the upper shifts are 2, 1 and 1, giving 3 x 2 x 2 - 1 = 11 translations.
      // The zero shift is left out because the untranslated positions are stored separately.
      u[static_cast<size_t>(c - 1)] = std::max(nint(largest) - 1, 1);
    }
    for (int32_t i = 0; i <= u[0]; ++i)
      for (int32_t j = 0; j <= u[1]; ++j)
        for (int32_t k = 0; k <= u[2]; ++k)
          if (i != 0 || j != 0 || k != 0)
            translations.push_back(RealVec3{static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)});
  }

  const int32_t nat = std::max(old_atoms.Num_Atoms, 0);
  int32_t maxm = 0;
  for (int32_t k = 1; k <= nat; ++k) maxm = std::max(maxm, old_atoms.Atoms(k).Mult);
  const float nmax_real = static_cast<float>(2 * maxm) * a;
  // Compared before the cast, since converting a float beyond the int32_t range is undefined. A
  // largest multiplicity of 4 and a doubled cell give 16.
  const int32_t nmax = nmax_real < 2.0e9f ? static_cast<int32_t>(nmax_real) : std::numeric_limits<int32_t>::max();
  // Every old atom first stores all its positions, and with a new cell much
  // smaller than the old one nmax can fall below a multiplicity: the lists
  // hold at least the largest multiplicity per old atom.
  const int64_t per_atom = std::max(nmax, maxm);
  // Formed in 64 bits because the product can exceed int32_t. The working list needs this much
  // room, as every stored position could become an atom of its own.
  const int64_t wanted = static_cast<int64_t>(nat) * per_atom;
  POINT_LIST_TYPE points;
  ATOM_LIST_TYPE work;
  // Preset to failure, so an empty atom list or a size out of range, which skips the allocation,
  // ends in the same error.
  int32_t error = 1;
  if (wanted >= 1 && wanted <= std::numeric_limits<int32_t>::max()) Init_Point_List(static_cast<int32_t>(wanted), points, error);
  if (error != 0) {
    Geom_Error_State.set(" Error allocating PL for " + rt::write_string("(I8)", nmax) + " values");
    return;
  }
  int32_t status = 0;
  Allocate_Atom_List(static_cast<int32_t>(wanted), work, &status);
  if (status != 0) {
    Geom_Error_State.set(" Error allocating the working atom list of Change_Setting_SG for " +
                         rt::write_string("(I8)", static_cast<int32_t>(wanted)) + " atoms");
    return;
  }

  static const char* const letters = "abcdefghijklmnopqrstuvwxyz";
  int32_t c = 0;
  for (int32_t k = 1; k <= nat; ++k) {
    const ATOM_EQUIV_TYPE& atom = old_atoms.Atoms(k);
    const int32_t m = std::max(atom.Mult, 0);
    ++c;
    std::string base = m >= 1 ? rt::fit(atom.Labels(1), 20) : std::string(20, ' ');
    const size_t underscore = base.find('_');
    // Drops an earlier numbering: "Fe_3" becomes "Fe", the stem for the new labels.
    if (underscore != std::string::npos) base = rt::fit(base.substr(0, underscore), 20);
    points.Coords = 0.0f;
    points.Tags = 0;
    // Solves M p = x - origin, with the new axes in the columns of M.
    auto transformed = [&](const RealVec3& x) {
      const RealVec3 d{x(1) - origin(1), x(2) - origin(2), x(3) - origin(3)};
      RealVec3 p{};
      for (int32_t i = 1; i <= 3; ++i) p(i) = Minv(i, 1) * d(1) + Minv(i, 2) * d(2) + Minv(i, 3) * d(3);
      return p;
    };
    for (int32_t j = 1; j <= m; ++j) {
      const RealVec3 x = column(atom.X, j);
      const RealVec3 p = transformed(x);
      // Listed before reduction, so the debug output shows where the position really lands,
      // possibly outside the cell.
      listing.position(j, base, x, p);
      set_column(points.Coords, j, reduced(p));
    }
    int32_t n = m;
    if (a > 1.0f) {
      // Starting below nmax makes the equality test further down reliable and bounds the writes to
      // points; a list already at the limit takes no translated images.
      bool full = n >= nmax;
      for (int32_t jj = 1; jj <= m && !full; ++jj) {
        const RealVec3 x = column(atom.X, jj);
        for (const RealVec3& t : translations) {
          const RealVec3 y = reduced(transformed(RealVec3{x(1) + t(1), x(2) + t(2), x(3) + t(3)}));
          bool known = false;
          // No wrap-around: 0.9999 and 0.0001 count as far apart.
          for (int32_t q = 1; q <= n && !known; ++q)
            known = std::fabs(y(1) - points.Coords(1, q)) + std::fabs(y(2) - points.Coords(2, q)) +
                        std::fabs(y(3) - points.Coords(3, q)) <
                    0.002f;
          if (known) continue;
          set_column(points.Coords, ++n, y);
          listing.position(n, base, x, y);
          if (n == nmax) {
            // The break leaves only the loop over translations; the flag ends the loop over
            // positions as well.
            full = true;
            break;
          }
        }
      }
    }
    points.Num_Points = n;
    work.Atoms(c).Label = base;
    work.Atoms(c).X = column(points.Coords, 1);
    Assign_Point_Orbits(group, points);
    int32_t r = 0, s = 1;
    for (int32_t i = 2; i <= n; ++i) {
      // Orbits are numbered by first appearance, so a tag above s marks the first point of a new
      // orbit. Tags 1, 1, 2, 1, 3 for "Fe" yield Fe, Fea and Feb.
      if (points.Tags(i) <= s) continue;
      ++c;
      work.Atoms(c).X = column(points.Coords, i);
      work.Atoms(c).Label = rt::fit(rt::trim(base) + letters[r], 20);
      // After z the letters start again at a, so more than 26 extra orbits of one atom repeat
      // labels.
      r = (r + 1) % 26;
      ++s;
    }
  }

  // The final number of atoms is known only after every old atom has been split, hence the copy
  // from the working list.
  Allocate_Atom_List(c, result, &status);
  if (status != 0) {
    listing.line("  Error on Allocate_Atom_List for " + rt::write_string("(I4)", c) + " atoms");
    Geom_Error_State.set("  Error on Allocate_Atom_List for " + rt::write_string("(I4)", c) + " atoms");
    return;
  }
  for (int32_t i = 1; i <= result.Num_Atoms; ++i) {
    ATOM_TYPE& at = result.Atoms(i);
    at.Label = work.Atoms(i).Label;
    at.X = work.Atoms(i).X;
    int32_t count = 0;
    std::vector<RealVec3> images;
    Point_Orbit(at.X, group, count, images);
    at.Mult = count;
    // The occupancy is recomputed from the site alone: 4 images in a group of multiplicity 8 give
    // 0.5. The old atom's occupancy is not carried over.
    at.Occ = group.Multiplicity > 0 ? static_cast<float>(count) / static_cast<float>(group.Multiplicity) : 0.0f;
  }
}

}  // namespace zorl
