// Helpers shared by the size and shift models of this folder.
#pragma once

#include <cstdint>

#include "engine/profiles/microstructure_broadening.h"

namespace brovenix::detail_profiles {

// cos phi between the reciprocal vector (h, k, l) and the direction s (its
// squared reciprocal length ss) under the reciprocal metric g; 0 for a
// direction or vector of no length.
float Direction_Cosine(float h, float k, float l, float q, const Reciprocal_Metric& g, float s1, float s2, float s3,
                       float ss);

// Conditions examined for a condition model: |model| less the empty ones of
// the list (none when below 1), never more than the list holds (conditions
// that were never read are not examined).
int32_t Conditions_Examined(int32_t model, int32_t empty, int32_t capacity);

// The factor of the uniaxial models: |cos phi| for a positive model, sin phi
// for a negative one, phi between (h, k, l) and the direction (s1, s2, s3).
float Uniaxial_Factor(int32_t model, float h, float k, float l, float q, const Reciprocal_Metric& g, float s1,
                      float s2, float s3, float ss);

}  // namespace brovenix::detail_profiles
