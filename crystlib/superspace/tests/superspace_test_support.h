// Small builders shared by the superspace tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "crystlib/superspace/zorl_superspacegroups.h"

namespace zorl::test {

inline RealVec3 at(float a, float b, float c) {
  RealVec3 v{};
  v(1) = a;
  v(2) = b;
  v(3) = c;
  return v;
}

// A group from one keyword line ("GENERATORS ...", "SPGR ...").
inline SUPERSPACEGROUP_TYPE group_of(const std::string& line) {
  SSG_Error_State.reset();
  SUPERSPACEGROUP_TYPE g;
  Readn_set_SuperSpace_Group("nowhere", {line}, g);
  EXPECT_FALSE(SSG_Error_State.error) << SSG_Error_State.message;
  return g;
}

}  // namespace zorl::test
