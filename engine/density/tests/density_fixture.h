// Fixture records of the density tests: one phase with its cell and space
// group and orbital atoms filled directly into the engine's stores.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "engine/density/mag_density.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_names.h"
#include "engine/run/phase_settings.h"
#include "runtime/text.h"

namespace brovenix::density_test {

inline zorl::RealVec3 vec3(float x, float y, float z) {
  zorl::RealVec3 v{};
  v(1) = x;
  v(2) = y;
  v(3) = z;
  return v;
}

// Every store the map reads back to its initial value, and phase 1 given a
// cell (angles 90 unless given) and a space group.
inline void set_phase(int32_t phase, float a, float b, float c, const std::string& group,
                      float alpha = 90.0f, float beta = 90.0f, float gamma = 90.0f) {
  zorl::Cell_Metrics_Setup(vec3(a, b, c), vec3(alpha, beta, gamma), PHASE_SETTINGS.PHASE_CELL(phase));
  zorl::Set_SpaceGroup(group, PHASE_SETTINGS.PHASE_SPG(phase));
}

inline void reset_stores() {
  ATOM_ARRAYS.reset();
  PHASE_SETTINGS.reset();
  JOB_NAMES.reset();
  MAG_DENSITY.reset();
}

// Adds atom a with its own orbital record (identity local frame unless a
// frame is given by rows): label, code, position, site occupancy, the
// orbital parameters in control-file order and the record's integers.
inline void set_atom(int32_t a, const std::string& label, const std::string& code, std::array<float, 3> x, float occ,
                     std::vector<float> params, std::vector<int32_t> integers,
                     std::array<float, 9> frame = {1, 0, 0, 0, 1, 0, 0, 0, 1}) {
  ATOM_ARRAYS.ATOM_LABEL(a) = rt::fit(label, 6);
  ATOM_ARRAYS.Typ(a) = rt::fit(code, 4);
  for (int q = 1; q <= 3; ++q) ATOM_ARRAYS.ATOM_PAR(a, q) = x[static_cast<size_t>(q - 1)];
  ATOM_ARRAYS.ATOM_PAR(a, 5) = occ;
  for (size_t k = 0; k < params.size(); ++k) ATOM_ARRAYS.ATOM_PAR(a, 19 + static_cast<int32_t>(k)) = params[k];
  const int32_t r = ++ATOM_ARRAYS.N_ORBITAL_RECORD;
  ATOM_ARRAYS.ORBITAL_INDEX(a) = r;
  Orbital_Record& record = ATOM_ARRAYS.ORBITAL_RECORD(r);
  for (size_t k = 0; k < integers.size(); ++k) record.Integers(static_cast<int>(k) + 1) = integers[k];
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) record.Rotation(i, j) = frame[static_cast<size_t>(3 * (i - 1) + (j - 1))];
}

inline std::string read_text(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

inline std::string data_file(const std::string& name) { return std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/" + name; }

}  // namespace brovenix::density_test
