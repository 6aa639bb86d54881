// Atom-coordinate file <code><nn>.atm of a phase for other programs: every
// position of the unit cell generated from the asymmetric unit by the
// phase's reduced operators, the inversion and the centring translations.
// The magnetic description (propagation vectors and moment components of
// magnetic phases) is not written yet: such a phase stops the run.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "engine/output/output_driver.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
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

}  // namespace

void WRITE_ATOM_FILE(int32_t n, int32_t offset) {
  const auto& ph = PHASE_SETTINGS;
  const auto& at = ATOM_ARRAYS;
  if (magnetic_phase(n) || ph.Jdi(n) == -1)
    Stop_Step_Not_Available("The magnetic description in the atom file (WRITE_ATOM_FILE)");
  zorl::Set_Lattice_Centring(rt::fit(ph.SPG_SYMBOL(n), 20));
  const bool primitive = zorl::Symmetry_State.Symmetry_Error || zorl::Current_Lattice.Num_Vectors <= 1;
  const int32_t centring = primitive ? 1 : zorl::Current_Lattice.Num_Vectors;
  std::vector<Position> translations;
  for (int32_t v = 2; v <= centring; ++v)
    translations.push_back(
        {zorl::Current_Lattice.Vectors(1, v), zorl::Current_Lattice.Vectors(2, v), zorl::Current_Lattice.Vectors(3, v)});

  OPEN_JOB_FILES(Atom_File_Open_Action, 1, n);
  Stop_On_Open_Error();
  const int32_t u = Atom_File_Unit;
  rt::write(u, "(A,I3)", "TITLE  Atom coordinates of phase no:", n);
  std::array<float, 6> cell{};
  for (int32_t c = 1; c <= 6; ++c) cell[static_cast<size_t>(c - 1)] = PHASE_PATTERN_PARAMETERS.CELL_PAR(n, c, 1);
  rt::write(u, "(A,6F11.6)", "CELL ", cell);
  rt::write(u, "(A,A20)", "SPGR ", rt::fit(ph.SPG_SYMBOL(n), 20));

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
