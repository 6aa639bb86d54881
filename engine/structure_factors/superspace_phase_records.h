// The superspace records of the phases: each phase's superspace group, its
// modulation vectors and its superspace reflection list. The phase settings
// point at these records (PHASE_SSG, PHASE_KVECT, PHASE_SREFLECT).
#pragma once

#include <array>

#include "crystlib/superspace/zorl_superspacegroups.h"
#include "engine/run/phase_settings.h"

namespace brovenix {

struct ESSGROUP_TYPE : zorl::ESSGROUP_TYPE {};
struct KVECT_INFO_TYPE : zorl::KVECT_INFO_TYPE {};
struct SREFLECT_LIST_TYPE : zorl::SREFLECT_LIST_TYPE {};

// One record of each kind per phase (index 0 is phase 1).
struct Superspace_Phase_Store_Type {
  std::array<ESSGROUP_TYPE, Max_Phases> Group{};
  std::array<KVECT_INFO_TYPE, Max_Phases> Kinfo{};
  std::array<SREFLECT_LIST_TYPE, Max_Phases> Reflections{};
  void reset() {
    for (auto& g : Group) g = ESSGROUP_TYPE{};
    for (auto& k : Kinfo) k = KVECT_INFO_TYPE{};
    for (auto& r : Reflections) r = SREFLECT_LIST_TYPE{};
  }
};
inline Superspace_Phase_Store_Type Superspace_Phase_Store;

}  // namespace brovenix
