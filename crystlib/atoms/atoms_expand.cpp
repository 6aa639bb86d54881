// Expansion of an atom list over the operators of a space group: every
// distinct position of every active atom in the unit cell.
#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "crystlib/atoms/zorl_atoms.h"
#include "runtime/text.h"

namespace zorl {

namespace {

// x - floor(x): [0, 1); a value that rounds up to 1 becomes 0.
float into_cell(float x) {
  float r = x - std::floor(x);
  return r >= 1.0f ? 0.0f : r;
}

// Every component of a - b lies within the tolerance of an integer.
bool same_site(const RealVec3& a, const RealVec3& b) {
  for (int i = 1; i <= 3; ++i) {
    const float d = a(i) - b(i);
    if (!(std::fabs(d - std::round(d)) <= Expand_Atom_Tolerance)) return false;
  }
  return true;
}

std::string image_label(const std::string& label, int32_t n) {
  const std::string suffix = "_" + std::to_string(n);
  const int room = Atom_Label_Length - static_cast<int>(suffix.size());
  return rt::fit(rt::sub(rt::trim(label), 1, std::min(room, rt::len_trim(label))) + suffix, Atom_Label_Length);
}

}  // namespace

void Expand_Atom_List(const SPACE_GROUP_TYPE& group, const ATOM_LIST_TYPE& list_in, ATOM_LIST_TYPE& list_out,
                      bool all_ops) {
  // The operators to apply: all of them, or the reduced set and, for a
  // centrosymmetric group, the next block (their products with -1), which is
  // where Set_SpaceGroup stores them. Never more than the group holds.
  const int32_t held = group.Ops.allocated() ? static_cast<int32_t>(group.Ops.size()) : 0;
  int32_t nops = std::min(group.Multiplicity, held);
  if (!all_ops) {
    const bool centric = group.Centre_Code != 1;
    nops = std::min(nops, group.Num_Reduced_Ops * (centric ? 2 : 1));
  }
  if (nops <= 0) {
    Atoms_Error_State.set(" The space group has no operators: the atom list cannot be expanded");
    Remove_Atom_List(list_out);
    return;
  }

  const int32_t n_in =
      list_in.Atoms.allocated() ? std::min(list_in.Num_Atoms, static_cast<int32_t>(list_in.Atoms.size())) : 0;
  std::vector<ATOM_TYPE> images;
  std::vector<RealVec3> sites;
  try {
    for (int32_t i = 1; i <= n_in; ++i) {
      const ATOM_TYPE& atom = list_in.Atoms(i);
      if (!atom.Active) continue;
      sites.clear();
      for (int32_t k = 1; k <= nops; ++k) {
        const SYM_OPER_TYPE& op = group.Ops(k);
        RealVec3 x{};
        for (int r = 1; r <= 3; ++r) {
          float v = op.Translation(r);
          for (int c = 1; c <= 3; ++c) v += static_cast<float>(op.Rotation(r, c)) * atom.X(c);
          x(r) = into_cell(v);
        }
        if (std::any_of(sites.begin(), sites.end(), [&](const RealVec3& s) { return same_site(s, x); })) continue;
        sites.push_back(x);
        ATOM_TYPE image = atom;
        image.X = x;
        image.Active = true;
        image.Mult = 1;
        image.Label = image_label(atom.Label, static_cast<int32_t>(sites.size()));
        images.push_back(std::move(image));
      }
    }
  } catch (const std::bad_alloc&) {
    Atoms_Error_State.set(" Not enough memory to expand the atom list");
    Remove_Atom_List(list_out);
    return;
  }

  ATOM_LIST_TYPE out;
  int32_t status = 0;
  Allocate_Atom_List(static_cast<int32_t>(images.size()), out, &status);
  if (status != 0) {
    Atoms_Error_State.set(" Not enough memory to expand the atom list");
    Remove_Atom_List(list_out);
    return;
  }
  for (size_t j = 0; j < images.size(); ++j) out.Atoms(static_cast<int32_t>(j + 1)) = std::move(images[j]);
  list_out = std::move(out);
}

}  // namespace zorl
