// The soft distance, angle and moment constraints of a phase, with the
// distance and angle constraints bound to the phase's atoms by label.
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/input/control_file_lines.h"
#include "engine/input/control_file_phase.h"
#include "engine/input/control_file_phase_support.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/phase_settings.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace brovenix {

using namespace pcr;

namespace {

constexpr int32_t Max_Soft_Constraints = 500;

bool check_count(int32_t ph, int32_t n, const char* kind) {
  if (n <= Max_Soft_Constraints) return true;
  Fail({std::string(" Too many soft ") + kind + " constraints (at most 500) in phase: " + Phase_Tag3(ph)});
  return false;
}

// A rotation index names a row of the table of 36 rotations (negative: that
// rotation times -1); any other number names no operation, and the
// refinement would take the nearest row in its place.
bool rotation_sound(int32_t rotation, int32_t ph, const char* kind, int32_t k) {
  if (rotation != 0 && std::abs(rotation) <= 36) return true;
  Fail({std::string(" Soft ") + kind + " constraint#" + rt::write_string("(I4)", k) + " of phase" + Phase_Tag2(ph) +
            ": rotation index " + std::to_string(rotation) + " in line" +
            rt::write_string("(I6)", zorl::Line_Reader_State.line_count),
        "  (a rotation index is 1 to 36, or -36 to -1 for the rotation times -1)"});
  return false;
}

// A constraint's value and its sigma inside their ranges, else refused with
// the constraint and its line.
bool values_in_range(std::string_view value_name, float value, std::string_view sigma_name, float sigma, int32_t ph,
                     int32_t k) {
  const std::string of = "of constraint " + std::to_string(k) + " of phase " + std::to_string(ph);
  return In_Range_Of_Line(value_name, value, Last_Item_Line, of) && In_Range_Of_Line(sigma_name, sigma, Last_Item_Line, of);
}

// The atoms of the phase in order bind the labels of each constraint that has
// not yet found all of them; a label that matches no atom leaves its index.
template <int N, class Labels, class Atoms>
void bind_labels(int32_t ph, int32_t count, Labels& labels, Atoms& atoms) {
  int32_t offset = 0;
  for (int32_t q = 1; q < ph; ++q) offset += PHASE_SETTINGS.Nat(q);
  std::vector<int> found(static_cast<size_t>(count) * N, 0);
  for (int32_t k = 1; k <= PHASE_SETTINGS.Nat(ph); ++k) {
    const std::string& label = ATOM_ARRAYS.ATOM_LABEL(offset + k);
    for (int32_t c = 1; c <= count; ++c) {
      int* f = &found[static_cast<size_t>(c - 1) * N];
      bool complete = true;
      for (int i = 0; i < N; ++i) complete = complete && f[i];
      if (complete) continue;
      for (int i = 1; i <= N; ++i) {
        if (!rt::same(rt::fit(label, 6), rt::fit(labels(i, c, ph), 6))) continue;
        atoms(i, c, ph) = offset + k;
        f[i - 1] = 1;
      }
    }
  }
}

}  // namespace

void READ_SOFT_RESTRAINTS(int32_t ph) {
  PHASE_SETTINGS_Type& p = PHASE_SETTINGS;
  const int32_t dis = p.Dis(ph), ang = p.Ang(ph), mom = p.Mom(ph);
  if (!check_count(ph, dis, "distance") || !check_count(ph, ang, "angle") || !check_count(ph, mom, "moment")) return;
  for (int32_t k = 1; k <= dis; ++k) {
    std::string l1(6, ' '), l2(6, ' ');
    float& sigma = p.DIST_VALUE(2, k, ph);
    if (!Read_Items("66ifffff", rt::chars(l1, 6), rt::chars(l2, 6), p.DIST_ROT(k, ph), p.DIST_TRANS(1, k, ph),
                    p.DIST_TRANS(2, k, ph), p.DIST_TRANS(3, k, ph), p.DIST_VALUE(1, k, ph), sigma) ||
        !rotation_sound(p.DIST_ROT(k, ph), ph, "distance", k) ||
        !values_in_range("Soft distance", p.DIST_VALUE(1, k, ph), "Distance sigma", sigma, ph, k))
      return;
    if (sigma < 1.0e-8f) sigma = 1.0e-5f;
    p.DIST_LABELS(1, k, ph) = rt::fit(l1, 6);
    p.DIST_LABELS(2, k, ph) = rt::fit(l2, 6);
  }
  if (dis > 0) {
    p.N_DIST_RESTRAINTS(ph) = dis;
    bind_labels<2>(ph, dis, p.DIST_LABELS, p.DIST_ATOMS);
  }
  for (int32_t k = 1; k <= ang; ++k) {
    std::string l1(4, ' '), l2(4, ' '), l3(4, ' ');
    float& sigma = p.ANGLE_VALUE(2, k, ph);
    auto& t = p.ANGLE_TRANS;
    if (!Read_Items("444iiffffffff", rt::chars(l1, 4), rt::chars(l2, 4), rt::chars(l3, 4), p.ANGLE_ROT(1, k, ph),
                    p.ANGLE_ROT(2, k, ph), t(1, 1, k, ph), t(2, 1, k, ph), t(3, 1, k, ph), t(1, 2, k, ph),
                    t(2, 2, k, ph), t(3, 2, k, ph), p.ANGLE_VALUE(1, k, ph), sigma) ||
        !rotation_sound(p.ANGLE_ROT(1, k, ph), ph, "angle", k) || !rotation_sound(p.ANGLE_ROT(2, k, ph), ph, "angle", k) ||
        !values_in_range("Soft angle", p.ANGLE_VALUE(1, k, ph), "Angle sigma", sigma, ph, k))
      return;
    if (sigma < 1.0e-7f) sigma = 1.0e-4f;
    p.ANGLE_LABELS(1, k, ph) = rt::fit(l1, 6);
    p.ANGLE_LABELS(2, k, ph) = rt::fit(l2, 6);
    p.ANGLE_LABELS(3, k, ph) = rt::fit(l3, 6);
  }
  if (ang > 0) {
    p.N_ANGLE_RESTRAINTS(ph) = ang;
    bind_labels<3>(ph, ang, p.ANGLE_LABELS, p.ANGLE_ATOMS);
  }
  for (int32_t k = 1; k <= mom; ++k) {
    std::string label(6, ' '), word(14, ' ');
    if (!Read_Items("6ffe", rt::chars(label, 6), p.MOMENT_VALUE(1, k, ph), p.MOMENT_VALUE(2, k, ph),
                    rt::chars(word, 14)) ||
        !values_in_range("Soft moment", p.MOMENT_VALUE(1, k, ph), "Moment sigma", p.MOMENT_VALUE(2, k, ph), ph, k))
      return;
    p.MOMENT_LABELS(k, ph) = rt::fit(label, 6);
    p.MOMENT_WORD(k, ph) = rt::fit(word, 14);
  }
}

}  // namespace brovenix
