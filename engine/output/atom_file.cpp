// Atom-coordinate file <code><nn>.atm of a phase for other programs: every
// position of the unit cell generated from the asymmetric unit by the
// phase's reduced operators, the inversion and the centring translations;
// for magnetic phases the propagation vectors and, per position, the moment
// Fourier components carried by the operator's magnetic matrix; for a
// conical spiral one position per atom in the frame of the phase's cell
// transformation, with its uniform and spiral moment components.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "crystlib/geometry/zorl_geometry_3d.h"
#include "crystlib/math/zorl_angle_constants.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "engine/output/output_driver.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/vector_transforms.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

constexpr int32_t Atom_File_Unit = 22;
constexpr int32_t Atom_File_Open_Action = 18;
// Distinct positions one atom can hold in the working table.
constexpr size_t Max_Images = 384;
constexpr float Same_Position = 0.0002f;

using Position = std::array<float, 3>;

bool same_position(const Position& a, const Position& b) {
  for (size_t i = 0; i < 3; ++i)
    if (std::abs(a[i] - b[i]) > Same_Position) return false;
  return true;
}

bool known(const std::vector<Position>& stored, const Position& x) {
  for (const Position& s : stored)
    if (same_position(s, x)) return true;
  return false;
}

// Into [0, 1) by whole-number steps; a value that then lies at 0.99999 or
// above is taken one lower (a small negative number just below 0).
float into_cell(float c) {
  c -= std::floor(c);
  if (c >= 0.99999f) c -= 1.0f;
  return c;
}

// The one-step reduction of the inversion and centring images.
float into_cell_once(float c) {
  if (c >= 0.99999f) c -= 1.0f;
  if (c < 0.0f) c += 1.0f;
  return c;
}

bool magnetic_phase(int32_t n) {
  const int32_t jbt = PHASE_SETTINGS.Jbt(n), jdi = PHASE_SETTINGS.Jdi(n);
  return jbt == 1 || jbt == -1 || jbt == 5 || jbt == -5 || ((jbt == 10 || jbt == -10) && jdi != 2);
}

// The operators of a magnetic phase: the whole group, each with the reduced
// operator whose moment assignment it shares (the same rotation up to the
// inversion).
struct Magnetic_Operator {
  const zorl::SYM_OPER_TYPE* op = nullptr;
  int32_t partner = 1;
};

std::vector<Magnetic_Operator> magnetic_operators(int32_t n) {
  const auto& group = PHASE_SETTINGS.PHASE_SPG(n);
  std::vector<Magnetic_Operator> list;
  if (!group.Ops.allocated()) return list;
  const int32_t reduced = std::min(group.Num_Reduced_Ops, static_cast<int32_t>(group.Ops.size()));
  const int32_t size = static_cast<int32_t>(group.Ops.size());
  const int32_t count = group.Multiplicity > 0 ? std::min(group.Multiplicity, size) : size;
  for (int32_t k = 1; k <= count; ++k) {
    Magnetic_Operator m{&group.Ops(k), 1};
    for (int32_t j = 1; j <= reduced; ++j) {
      bool same = true, opposite = true;
      for (int32_t a = 1; a <= 3; ++a)
        for (int32_t b = 1; b <= 3; ++b) {
          same = same && group.Ops(j).Rotation(a, b) == group.Ops(k).Rotation(a, b);
          opposite = opposite && group.Ops(j).Rotation(a, b) == -group.Ops(k).Rotation(a, b);
        }
      if (same || opposite) {
        m.partner = j;
        break;
      }
    }
    list.push_back(m);
  }
  return list;
}

// The moment matrix of an atom's magnetic-symmetry set for a reduced
// operator: the signed entry of the fixed rotation table (0 taken as 1);
// the identity when the atom has no set.
std::array<std::array<float, 3>, 3> moment_matrix(int32_t n, int32_t set, int32_t partner) {
  std::array<std::array<float, 3>, 3> m{};
  for (size_t i = 0; i < 3; ++i) m[i][i] = 1.0f;
  if (set < 1 || set > 8 || partner < 1 || partner > 384) return m;
  int32_t s = PHASE_SETTINGS.MagMatIndex(set, partner, n);
  if (s == 0) s = 1;
  if (std::abs(s) > 36) return m;
  const auto& r = zorl::Holohedry_Rotations(std::abs(s));
  const float sign = s < 0 ? -1.0f : 1.0f;
  for (int32_t i = 1; i <= 3; ++i)
    for (int32_t j = 1; j <= 3; ++j) m[static_cast<size_t>(i - 1)][static_cast<size_t>(j - 1)] = sign * static_cast<float>(r(i, j));
  return m;
}

// The propagation vector an atom's second magnetic code selects.
int32_t selected_vector(int32_t n, int32_t code) {
  if (code == 0) return 1;
  if (code > 0) return code;
  const int32_t nvk = PHASE_SETTINGS.Nvk(n);
  return rt::same(PHASE_SETTINGS.K_Augmented(n), "Y") ? std::abs(code) + nvk / 2 : std::abs(code) + 1;
}

class Image_Writer {
 public:
  explicit Image_Writer(const std::string& label) : label_(rt::trim(label)) {}
  const std::vector<Position>& stored() const { return stored_; }
  // Stores x and writes its line; nothing when the table is full.
  void add(const Position& x) {
    if (stored_.size() >= Max_Images) return;
    stored_.push_back(x);
    const std::string name = rt::fit(label_ + "_" + std::to_string(stored_.size()), 10);
    rt::write(Atom_File_Unit, "(A,1X,3F8.5)", name.substr(0, 8), x[0], x[1], x[2]);
  }

 private:
  std::string label_;
  std::vector<Position> stored_;
};

// The head lines shared by every atom file.
void Write_Head(int32_t n) {
  const int32_t u = Atom_File_Unit;
  rt::write(u, "(A,I3)", "TITLE  Atom coordinates of phase no:", n);
  std::array<float, 6> cell{};
  for (int32_t c = 1; c <= 6; ++c) cell[static_cast<size_t>(c - 1)] = PHASE_PATTERN_PARAMETERS.CELL_PAR(n, c, 1);
  rt::write(u, "(A,6F11.6)", "CELL ", cell);
  rt::write(u, "(A,A20)", "SPGR ", rt::fit(PHASE_SETTINGS.SPG_SYMBOL(n), 20));
}

// Opens the phase's file and writes the head; the number of propagation
// vectors a magnetic file lists (half of them for paired vectors, "Y").
int32_t Start_Atom_File(int32_t n) {
  OPEN_JOB_FILES(Atom_File_Open_Action, 1, n);
  Stop_On_Open_Error();
  Write_Head(n);
  const int32_t nvk = std::clamp(PHASE_SETTINGS.Nvk(n), 0, 24);
  return rt::same(PHASE_SETTINGS.K_Augmented(n), "Y") ? nvk / 2 : nvk;
}

// A magnetic phase (or any phase with Jdi -1): the propagation vectors, then
// every distinct image of each atom under the whole group with its moment
// carried by the operator's magnetic matrix and its phase moved by the
// whole-number shift that brought the image into the cell.
void Write_Magnetic_Atom_File(int32_t n, int32_t offset) {
  const auto& ph = PHASE_SETTINGS;
  const auto& at = ATOM_ARRAYS;
  const bool magnetic = magnetic_phase(n);
  const int32_t jdi = ph.Jdi(n), jbt = ph.Jbt(n);
  const int32_t nvk = Start_Atom_File(n);
  const int32_t u = Atom_File_Unit;
  auto vector = [&](int32_t j) {
    std::array<float, 3> k{};
    if (j >= 1 && j <= 24)
      for (int32_t c = 1; c <= 3; ++c) k[static_cast<size_t>(c - 1)] = ph.PVK(c, j, n);
    return k;
  };
  if (magnetic) {
    rt::write(u, "(A,I3)", "JBTV ", 1);
    rt::write(u, "(A,I3)", "VECK ", nvk);
    for (int32_t j = 1; j <= nvk; ++j) {
      const auto k = vector(j);
      rt::write(u, "(A,I1,1X,3F9.5,3X,A)", "Vk_", j, k[0], k[1], k[2], rt::fit("  MAG", 16));
    }
  }
  const auto ops = magnetic_operators(n);
  const bool only_magnetic = (jbt == 10 || jbt == -10) && (jdi == 1 || jdi == -1);
  for (int32_t a = offset + 1; a <= offset + ph.Nat(n); ++a) {
    if (only_magnetic && at.N_t(a) != 1 && at.N_t(a) != 3) continue;
    const Position x{at.ATOM_PAR(a, 1), at.ATOM_PAR(a, 2), at.ATOM_PAR(a, 3)};
    const int32_t set = at.Mag(a);
    std::vector<Position> stored;
    for (size_t k = 0; k < ops.size(); ++k) {
      const auto& r = ops[k].op->Rotation;
      const auto& t = ops[k].op->Translation;
      Position y{};
      std::array<float, 3> shift{};
      for (int32_t c = 1; c <= 3; ++c) {
        const float v = static_cast<float>(r(c, 1)) * x[0] + static_cast<float>(r(c, 2)) * x[1] +
                        static_cast<float>(r(c, 3)) * x[2] + t(c);
        const float w = into_cell(v);
        y[static_cast<size_t>(c - 1)] = w;
        shift[static_cast<size_t>(c - 1)] = std::round(w - v);
      }
      if (k > 0 && !stored.empty() && known(stored, y)) continue;
      if (stored.size() >= Max_Images) break;
      stored.push_back(y);
      const auto m = moment_matrix(n, set, ops[k].partner);
      std::array<float, 3> re{}, im{};
      for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j) {
          re[i] += m[i][j] * at.ATOM_PAR(a, 6 + static_cast<int32_t>(j));
          im[i] += m[i][j] * at.ATOM_PAR(a, 9 + static_cast<int32_t>(j));
        }
      const auto phase_for = [&](int32_t j) {
        const auto kv = vector(j);
        float phase = at.ATOM_PAR(a, 12) + shift[0] * kv[0] + shift[1] * kv[1] + shift[2] * kv[2];
        if (set >= 1 && set <= 8 && ops[k].partner <= 384) phase += ph.MagMatPhase(set, ops[k].partner, n);
        return phase;
      };
      const std::string label = rt::fit(at.ATOM_LABEL(a), 6), species = rt::fit(at.Typ(a), 4);
      if (jdi == -1) {
        const int32_t first = selected_vector(n, at.Vek(a));
        rt::write(u, "(A,A,1X,5F9.5,5X,A,/A,I3,1X,6F9.3,F9.5)", "ATOM ", label, y[0], y[1], y[2], at.ATOM_PAR(a, 4), 1.0f,
                  species, "MK_P ", first, re[0], re[1], re[2], im[0], im[1], im[2], phase_for(first));
        for (int32_t j = 1; j <= nvk; ++j)
          if (j != first)
            rt::write(u, "(A,I3,1X,6F9.3,F9.5)", "MK_P ", j, re[0], re[1], re[2], im[0], im[1], im[2], phase_for(j));
        continue;
      }
      // the refinement codes of slots 1 to 15 as stored, eight then seven
      std::array<float, 8> codes1{};
      std::array<float, 7> codes2{};
      for (int32_t c = 1; c <= 8; ++c) codes1[static_cast<size_t>(c - 1)] = at.ATOM_CODE(a, c);
      for (int32_t c = 9; c <= 15; ++c) codes2[static_cast<size_t>(c - 9)] = at.ATOM_CODE(a, c);
      rt::write(u, "(A,1X,A,I3,1X,I2,1X,5F8.5,3F8.3,/16X,8F8.2,/,6F8.3,F8.5,/,7F8.2)", label, species, at.Mag(a),
                at.Vek(a), y[0], y[1], y[2], at.ATOM_PAR(a, 4), 1.0f, re[0], re[1], re[2], codes1, im[0], im[1], im[2],
                at.ATOM_PAR(a, 13), at.ATOM_PAR(a, 14), at.ATOM_PAR(a, 15), phase_for(selected_vector(n, at.Vek(a))),
                codes2);
    }
  }
  rt::close(u);
}

// A conical spiral (Jbt 5, -5): every atom once, at x' = Q (x - p) with Q the
// transposed inverse of the phase's cell transformation P (P transposed
// first for Jdi -2) and p its origin; the moment of Mom turns on a cone of
// half-angle psi about the axis (Phi, Theta) of the first atom: Mom cos psi
// along the axis (seen at vector 0 when Irf is 0), Mom sin psi in the plane
// perpendicular to it as real and imaginary components, with MagPh.
void Write_Conical_Atom_File(int32_t n, int32_t offset) {
  const auto& ph = PHASE_SETTINGS;
  const auto& at = ATOM_ARRAYS;
  const bool with_axis_vector = PHASE_PATTERN_PARAMETERS.Irf(n, 1) == 0;
  RealMat3 P{};
  for (int32_t i = 1; i <= 3; ++i)
    for (int32_t j = 1; j <= 3; ++j) P(i, j) = ph.Jdi(n) == -2 ? ph.CELL_TRANSFORM(j, i, n) : ph.CELL_TRANSFORM(i, j, n);
  RealMat3 P_inverse{};
  int32_t singular = 0;
  zorl::Invert_Real_Matrix3(P, P_inverse, singular);
  if (singular != 0) {
    // coordinates through a singular transformation would mean nothing
    WRITE_MESSAGE(" => The cell transformation of phase " + std::to_string(n) +
                  " is singular: the atom file keeps the coordinates of the phase");
    P_inverse = RealMat3{};
    for (int32_t i = 1; i <= 3; ++i) P_inverse(i, i) = 1.0f;
  }
  RealVec3 origin{};
  for (int32_t i = 1; i <= 3; ++i) origin(i) = singular != 0 ? 0.0f : ph.CELL_ORIGIN(i, n);

  const int32_t nvk = Start_Atom_File(n);
  const int32_t u = Atom_File_Unit;
  rt::write(u, "(A,I3)", "JBTV ", 1);
  rt::write(u, "(A,I3)", "VECK ", with_axis_vector ? nvk + 1 : nvk);
  if (with_axis_vector) {
    rt::write(u, "(A,I1,1X,3F9.5)", "Vk_", 1, 0.0f, 0.0f, 0.0f);
    rt::write(u, "(A,I1,1X,3F9.5)", "Vk_", 2, ph.PVK(1, 1, n), ph.PVK(2, 1, n), ph.PVK(3, 1, n));
  } else {
    for (int32_t j = 1; j <= nvk; ++j)
      rt::write(u, "(A,I1,1X,3F9.5,3X,A)", "Vk_", j, ph.PVK(1, j, n), ph.PVK(2, j, n), ph.PVK(3, j, n),
                rt::fit("  MAG", 16));
  }
  const auto& cell = ph.PHASE_CELL(n);
  const int32_t first = offset + 1;
  const float phi0 = at.ATOM_PAR(first, 9), theta0 = at.ATOM_PAR(first, 10);
  for (int32_t a = offset + 1; a <= offset + ph.Nat(n); ++a) {
    RealVec3 x{};
    for (int32_t c = 1; c <= 3; ++c) x(c) = at.ATOM_PAR(a, c);
    MAT_TRANSPOSE_TIMES_DIFF(P_inverse, origin, x);
    const float mom = at.ATOM_PAR(a, 6), psi = at.ATOM_PAR(a, 7) * zorl::Radians_Per_Degree_F,
                phase = at.ATOM_PAR(a, 8);
    RealVec3 axis{}, re{}, im{};
    MOMENT_SPH_TO_CRYST(mom * std::cos(psi), phi0, theta0, cell.Orth_Cr_cel, cell.Lengths, axis);
    MOMENT_SPH_TO_CRYST(mom * std::sin(psi), phi0 + 180.0f, 90.0f - theta0, cell.Orth_Cr_cel, cell.Lengths, re);
    MOMENT_SPH_TO_CRYST(mom * std::sin(psi), phi0 - 90.0f, 90.0f, cell.Orth_Cr_cel, cell.Lengths, im);
    rt::write(u, "(A,A,1X,5F9.5,5X,A)", "ATOM ", rt::fit(at.ATOM_LABEL(a), 6), x(1), x(2), x(3), at.ATOM_PAR(a, 4), 1.0f,
              rt::fit(at.Typ(a), 4));
    if (with_axis_vector)
      rt::write(u, "(A,I3,1X,6F9.3,F9.5)", "MK_P ", 1, axis(1), axis(2), axis(3), 0.0f, 0.0f, 0.0f, 0.0f);
    const int32_t vector = with_axis_vector ? 2 : std::max(std::abs(at.Vek(a)), 1);
    rt::write(u, "(A,I3,1X,6F9.3,F9.5)", "MK_P ", vector, re(1), re(2), re(3), im(1), im(2), im(3), phase);
  }
  rt::close(u);
}

}  // namespace

void WRITE_ATOM_FILE(int32_t n, int32_t offset) {
  const auto& ph = PHASE_SETTINGS;
  const auto& at = ATOM_ARRAYS;
  const bool magnetic = magnetic_phase(n);
  if (magnetic && std::abs(ph.Jbt(n)) == 5) {
    Write_Conical_Atom_File(n, offset);
    return;
  }
  if (magnetic || ph.Jdi(n) == -1) {
    Write_Magnetic_Atom_File(n, offset);
    return;
  }
  zorl::Set_Lattice_Centring(rt::fit(ph.SPG_SYMBOL(n), 20));
  const bool primitive = zorl::Symmetry_State.Symmetry_Error || zorl::Current_Lattice.Num_Vectors <= 1;
  const int32_t centring = primitive ? 1 : zorl::Current_Lattice.Num_Vectors;
  std::vector<Position> translations;
  for (int32_t v = 2; v <= centring; ++v)
    translations.push_back(
        {zorl::Current_Lattice.Vectors(1, v), zorl::Current_Lattice.Vectors(2, v), zorl::Current_Lattice.Vectors(3, v)});

  Start_Atom_File(n);
  const int32_t u = Atom_File_Unit;

  const auto& group = ph.PHASE_SPG(n);
  const int32_t nops = group.Ops.allocated() ? std::min(group.Num_Reduced_Ops, static_cast<int32_t>(group.Ops.size())) : 0;
  const bool centric = ph.Cen(n) == 2;
  for (int32_t i = offset + 1; i <= offset + ph.Nat(n); ++i) {
    Image_Writer images(at.ATOM_LABEL(i));
    const Position x{at.ATOM_PAR(i, 1), at.ATOM_PAR(i, 2), at.ATOM_PAR(i, 3)};
    for (int32_t k = 1; k <= nops; ++k) {
      const auto& r = group.Ops(k).Rotation;
      const auto& t = group.Ops(k).Translation;
      Position y{};
      for (int a = 1; a <= 3; ++a)
        y[static_cast<size_t>(a - 1)] =
            into_cell(static_cast<float>(r(a, 1)) * x[0] + static_cast<float>(r(a, 2)) * x[1] +
                      static_cast<float>(r(a, 3)) * x[2] + t(a));
      // Images of different operators are compared only in a primitive
      // lattice; a centred lattice keeps them as they come.
      if (k > 1 && !images.stored().empty() && primitive && known(images.stored(), y)) continue;
      images.add(y);
    }
    const auto add_if_new = [&](Position y) {
      for (float& c : y) c = into_cell_once(c);
      if (!known(images.stored(), y)) images.add(y);
    };
    if (centric) {
      const std::vector<Position> so_far = images.stored();
      for (const Position& y : so_far) add_if_new({-y[0], -y[1], -y[2]});
    }
    if (!translations.empty()) {
      const std::vector<Position> so_far = images.stored();
      for (const Position& y : so_far)
        for (const Position& c : translations) add_if_new({y[0] + c[0], y[1] + c[1], y[2] + c[2]});
    }
  }
  rt::close(u);
}

}  // namespace brovenix
