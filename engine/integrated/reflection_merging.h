// Data reduction of reflections: equivalents under the Laue class of a phase
// (its rotations with Friedel's law) become one unique reflection, the
// weighted mean of its members' values (weights 1/sigma^2) with the sigma of
// that mean. The listing "<code>.mrg" shows each set of equivalents, the
// unique reflections and the internal R-factors; the Fourier file of Fou 5
// and the magnetic phases' integrated intensities (MAG_MERGE) are merged.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"

namespace brovenix {

// One reflection read: indices, propagation-vector number (0 none; negative
// -k), domain code, value (F or F^2) with its sigma, and, on a Fourier line,
// Fcal and the phase in degrees at h.
struct Merge_Observation {
  std::array<int32_t, 3> h{};
  int32_t ivk = 0;
  int32_t code = 1;
  float value = 0.0f, sigma = 0.0f;
  float fcal = 0.0f, phase = 0.0f;
  float stl = 0.0f;
  float y = 1.0f, q = 0.0f;  // extinction and q of an integrated-intensity line, kept as read
};

// One unique reflection: its indices (and vector number), the weighted mean
// and its sigma, and the members' phases carried to h
// (phi(h R) = phi(h) - 360 h.t, phi(-h) = -phi(h)) combined as a weighted
// mean direction; members are indices into the observations in file order.
struct Merged_Reflection {
  std::array<int32_t, 3> h{};
  int32_t ivk = 0, code = 1;
  double value = 0.0, sigma = 0.0;
  double phase = 0.0;
  float y = 1.0f, q = 0.0f;  // of the first member
  std::vector<size_t> members;
  std::vector<double> member_phase;  // each member's phase carried to h
};

// The statistics of a merge: reflections read, independent (unique) and
// equivalent (members of sets of more than one); over those sets
// Rint = sum |F - <F>| / sum F and Rw = sqrt(sum w (F - <F>)^2 / sum w F^2);
// the average sigma of the unique reflections. All 0 without such sets.
struct Merge_Statistics {
  int32_t read = 0, independent = 0, equivalent = 0, sets = 0;
  double rint = 0.0, rw = 0.0, mean_sigma = 0.0;
};

struct Merge_Result {
  std::vector<Merged_Reflection> unique;  // in the order of their first member
  Merge_Statistics statistics;
};

// Merges reflections with integral indices (ivk ignored): each goes to its
// representative under the group's Laue class, where phases are carried.
// Members of a set with no positive sigma among them are averaged plainly;
// otherwise a member without a positive sigma has no weight.
Merge_Result Merge_Equivalent_Reflections(const std::vector<Merge_Observation>& obs, const zorl::SPACE_GROUP_TYPE& group);
// Merges reflections h + k(ivk) of a magnetic phase whose scattering
// vectors are equivalent and whose domain codes agree; a set keeps the
// indices and vector number of its first member. vectors(1..3, v) is k_v.
Merge_Result Merge_Equivalent_Scattering_Vectors(const std::vector<Merge_Observation>& obs,
                                                 const zorl::SPACE_GROUP_TYPE& group,
                                                 const std::vector<std::array<float, 3>>& vectors);

// The edit descriptor of a 14-column real of the Fourier file (Fou 5) and of
// its merged copy: F14.6, or ES14.6 for a value F14.6 cannot hold (a
// measured absence's sigma(F) runs to millions), which the reader's F14.6
// takes back.
std::string Fourier_Field(float value);

// Reads back the Fourier file on the unit (the layout of Fou 5: 3I4 and
// 5F14.6, Fcal, phase, Fobs, sigma(F), sin(theta)/lambda), merges the
// reflections with the symmetry of the phase, writes the listing
// "<code>.mrg" and replaces the file by the unique reflections (3I4,3F14.6:
// Fobs, its sigma and the phase). The unit is closed. A line that cannot be
// read stops the run naming the file and the line.
void MERGE_REFLECTIONS(int32_t unit, int32_t phase);

// Merges the integrated intensities of a magnetic phase in the pattern and
// writes "<code>_ph<phase>_pat<pattern>_merged.int" in the reader's layout
// (F^2 with sigma(F^2)) and the listing "<code>.mrg". Unused lines (code 0)
// and the lines of an overlap group are copied unmerged. result: the
// number of reflections of the merged file.
void MERGE_REFLECTIONS_K(int32_t pattern, int32_t phase, int32_t& result);

// The listing is replaced by the first merge of a run and appended to by
// the others; the output driver resets this at the start of its output.
struct Merge_Listing_State_Type {
  bool started = false;
  void reset() { started = false; }
};
inline Merge_Listing_State_Type Merge_Listing_State;

}  // namespace brovenix
