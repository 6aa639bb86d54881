// ZORL_PROPAGATION_VECTORS: how a space group acts on a propagation vector k
// (reciprocal-lattice units of the conventional cell): equivalence of k and
// -k, the little group G(k), the star of k with the coset decomposition of G
// with respect to G(k), the extension to G(k,-k), the space group of G(k) and
// the report of all of it.
//
// The image of k under an operator is the row vector k times its integer
// rotation (translations play no part). Two vectors are equivalent for a
// lattice letter when their difference is integral (within the general
// single-precision tolerance of the math module) and satisfies the letter's
// centring condition; a letter other than P, A, B, C, I, F, R (upper or
// lower case) makes every test false.
//
// The module keeps no state of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "crystlib/geometry/zorl_geometry_3d.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "runtime/array.h"

namespace zorl {

inline constexpr int Max_Star_Arms = 48;      // arms of a star; operators per coset
inline constexpr int Max_Gk_Op_Numbers = 192; // length of Op_Numbers

struct GROUP_K_TYPE {
  SPACE_GROUP_TYPE Parent_Group;  // copy of G
  int32_t Num_Gk = 0;             // operators of G(k)
  bool Minus_K_Equivalent = false;
  bool Minus_K_In_Star = false;
  // 1..Num_Gk: the operators of G(k) (positions in the parent's list),
  // identity first; after them, with the extension, the operators sending k
  // onto -k; entry 193 - s: the representative of arm s (192 holds 1).
  rt::FArray<int32_t, Max_Gk_Op_Numbers> Op_Numbers{};
  // Column s: the operators sending k onto arm s, representative first.
  rt::FArray<int32_t, Max_Star_Arms, Max_Star_Arms> Cosets{};
  int32_t Num_Arms = 0;
  rt::FArray<float, 3, Max_Star_Arms> Star_Arms{};  // arm s = k R of its representative, not reduced
};

// 2k integral and satisfying the lattice letter's condition.
bool Is_K_Equiv_Minus_K(const RealVec3& k, std::string_view lattice);
// h - k integral and satisfying the lattice letter's condition.
bool Is_K_Equivalent(const RealVec3& h, const RealVec3& k, std::string_view lattice);

// Little group, star and cosets of k in G. extend: when given (its value is
// not examined), the operators sending k onto -k follow G(k) in Op_Numbers.
// Never fails. Operators that a parent with more than 48 operators per
// coset or more than 48 arms would add beyond the record are left out.
void Group_Of_K(const RealVec3& k, const SPACE_GROUP_TYPE& G, GROUP_K_TYPE& gk,
                std::optional<bool> extend = std::nullopt);

// The space group of G(k) (with extend given and k not equivalent to -k, of
// G(k,-k)), built by Set_SpaceGroup from the operators' texts and the
// parent's centring; errors stay in the symmetry module's state. Every
// operator of G(k) is handed over as a generator (see the .cpp).
void SpaceGroup_Of_K(const GROUP_K_TYPE& gk, SPACE_GROUP_TYPE& result, std::optional<bool> extend = std::nullopt);

// k2 = k1 R for an operator R of G(k) within 0.0002 (no lattice vector added);
// with negative given and true, a parent not centric at the origin and k
// equivalent to -k, also k2 = -k1 R.
bool Is_Equivalent_Under_Gk(const RealVec3& k1, const RealVec3& k2, const GROUP_K_TYPE& gk,
                            std::optional<bool> negative = std::nullopt);

// The report of gk on unit (the console, unit 6, when not given).
void Write_Group_Of_K_Info(const GROUP_K_TYPE& gk, std::optional<int32_t> unit = std::nullopt);

}  // namespace zorl
