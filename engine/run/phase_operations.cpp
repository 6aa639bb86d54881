// Copying and deleting phases of a problem in memory. Every per-phase and
// per-atom array is found through the store registry, whatever the position
// of its phase or atom index, so no store is forgotten. Space-group records
// are copied by assignment, which gives the target its own centring vectors,
// operators and operator texts.
#include "engine/run/phase_operations.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "engine/run/store_registry.h"

namespace brovenix {

namespace {

std::vector<const Store_Field*> phase_fields() {
  std::vector<const Store_Field*> out;
  for (const Store_Field& f : Store_Registry())
    if (f.phase_dim != 0) out.push_back(&f);
  return out;
}

std::vector<const Store_Field*> atom_fields() {
  std::vector<const Store_Field*> out;
  for (const Store_Field& f : Store_Registry())
    if (f.atom_dim != 0) out.push_back(&f);
  return out;
}

// Atoms of phases 1 to k (the atoms of phase k end in this slot), or -1 when
// a count of those phases is negative or the sum passes the 830 atom slots:
// such counts would index past the atom stores.
int32_t atoms_up_to(int32_t k) {
  int32_t s = 0;
  for (int32_t i = 1; i <= k; ++i) {
    const int32_t nat = PHASE_SETTINGS.Nat(i);
    if (nat < 0 || nat > Max_Atoms - s) return -1;
    s += nat;
  }
  return s;
}

bool is_phase(int32_t iph, int32_t nph) { return iph >= 1 && iph <= nph; }

}  // namespace

bool COPY_PHASE(int32_t iph) {
  const int32_t nph = RUN_ARRAYS.Nph;
  if (nph > Max_Phases - 1) {
    WRITE_MESSAGE(" => Error copying the Phase. You already have the maximum number of phases allowed!");
    return false;
  }
  if (!is_phase(iph, nph)) {
    WRITE_MESSAGE(" => Error copying the Phase. There is no Phase number " + std::to_string(iph));
    return false;
  }
  const int32_t s = atoms_up_to(nph);
  if (s < 0) {
    WRITE_MESSAGE(" => Error copying the Phase. The atom counts of the phases do not fit the atom slots!");
    return false;
  }
  const int32_t nat = PHASE_SETTINGS.Nat(iph);
  if (s + nat > Max_Atoms) {
    WRITE_MESSAGE(" => Error copying the Phase. The maximum number of atoms allowed was superada!");
    return false;
  }
  const int32_t a = atoms_up_to(iph - 1);  // the source atoms follow slot a
  const int32_t n = nph + 1;
  for (const Store_Field* f : phase_fields()) f->copy_slice(f->phase_dim, iph, n);
  for (const Store_Field* f : atom_fields())
    for (int32_t i = 1; i <= nat; ++i) f->copy_slice(f->atom_dim, a + i, s + i);
  return true;
}

bool DELETE_PHASE(int32_t iph) {
  if (RUN_ARRAYS.Nph == 0) {
    WRITE_MESSAGE(" => Error deleting Phase. None phase is defined at the moment!");
    return false;
  }
  const int32_t nph = std::min(RUN_ARRAYS.Nph, Max_Phases);
  if (!is_phase(iph, nph)) {
    WRITE_MESSAGE(" => Error deleting Phase. There is no Phase number " + std::to_string(iph));
    return false;
  }
  if (atoms_up_to(nph) < 0) {
    WRITE_MESSAGE(" => Error deleting Phase. The atom counts of the phases do not fit the atom slots!");
    return false;
  }
  // Taken before Nat itself moves.
  const int32_t first = atoms_up_to(iph - 1);
  const int32_t nat = PHASE_SETTINGS.Nat(iph);
  const int32_t last = first + nat;
  for (const Store_Field* f : phase_fields()) {
    // Slot Nph is not written: it keeps its old contents (a duplicate of the
    // new last phase, or the deleted phase itself) until something overwrites it.
    for (int32_t j = iph; j < nph; ++j) f->copy_slice(f->phase_dim, j + 1, j);
  }
  if (nat > 0) {
    for (const Store_Field* f : atom_fields()) {
      for (int32_t i = 1; i <= Max_Atoms - last; ++i) f->copy_slice(f->atom_dim, last + i, first + i);
      for (int32_t k = Max_Atoms - nat + 1; k <= Max_Atoms; ++k) f->reset_slice(f->atom_dim, k);
    }
  }
  return true;
}

}  // namespace brovenix
