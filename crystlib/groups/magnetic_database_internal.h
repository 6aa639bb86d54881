// Shared by the text reader and the binary cache of the magnetic database:
// the arrays of one description (BNS or OG) taken together, the limit checks
// on the counts read, and the module error setter.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "crystlib/groups/zorl_magnetic_database.h"

namespace zorl::magdb {

// The arrays that the BNS and the OG description each have of their own;
// the operator count is shared (the reader refuses an OG count that differs).
struct Description {
  rt::Array<int32_t, 1>& lattice_count;
  rt::Array<int32_t, 3>& lattice_vector;
  rt::Array<int32_t, 2>& lattice_denominator;
  rt::Array<int32_t, 2>& op_point;
  rt::Array<int32_t, 3>& op_translation;
  rt::Array<int32_t, 2>& op_denominator;
  rt::Array<int32_t, 2>& op_time_reversal;
  rt::Array<int32_t, 4>& wyckoff_translation;
  rt::Array<int32_t, 3>& wyckoff_denominator;
  rt::Array<int32_t, 5>& wyckoff_xyz;
  rt::Array<int32_t, 5>& wyckoff_moment;
  rt::Array<int32_t, 1>& wyckoff_count;
  rt::Array<int32_t, 2>& wyckoff_pos_count;
  rt::Array<int32_t, 2>& wyckoff_multiplicity;
  rt::Array<std::string, 2>& wyckoff_letter;
  const char* name;  // "BNS" or "OG", for messages
};
Description bns_description();
Description og_description();

// The n values a(1, trailing...) .. a(n, trailing...) in storage order: the
// first index (or, for a matrix (:, :, ...), the first two, n = 9) runs.
template <class T, int Rank, class... I>
std::span<T> values(rt::Array<T, Rank>& a, size_t n, I... trailing) {
  if constexpr (sizeof...(I) == Rank - 1)
    return {&a(1, trailing...), n};
  else
    return {&a(1, 1, trailing...), n};
}
template <int Rank, class... I>
std::span<int32_t> matrix9(rt::Array<int32_t, Rank>& a, I... trailing) {
  return values(a, 9, trailing...);
}
template <int Rank, class... I>
std::span<int32_t> vector3(rt::Array<int32_t, Rank>& a, I... trailing) {
  return values(a, 3, trailing...);
}

// Sets Magnetic_Db_Error and the message (cut or padded to 256 characters).
void set_error(std::string_view text);

// Count checks: false (with the module error set) when n lies outside 0..limit.
bool count_fits(int32_t n, int32_t limit, int32_t group, std::string_view what);
// Point-operator numbers of an operator list: 1..48 on any axes, 1..24 for the
// groups on hexagonal axes (BNS numbers 143 to 194). False with the error set.
bool points_fit(const Description& d, int32_t group);

// Denominators of the operators, lattice translations and Wyckoff positions
// of a description (counts already read), and of the OG-to-BNS origin: a zero
// would put infinities and NaNs into every report. False with the error set.
bool denominators_fit(const Description& d, int32_t group);
bool og_bns_denominator_fits(int32_t group);

// Each site of a description holds its listed positions once per lattice
// translation beyond the three unit ones (multiplicity = positions x (lattice
// count - 2)); the group builders size their operator lists by it. False with
// the error set. A cache written while the OG sites overwrote the BNS ones
// fails this check and is refused instead of being read as valid.
bool multiplicities_fit(const Description& d, int32_t group);

// The OG description of a type-4 group lists as many operators as the BNS one.
bool og_operator_count_fits(int32_t n, int32_t group);

// Messages of a misnumbered point-operator table.
inline constexpr std::string_view Nonhex_Numbering_Message = "Error in numbering of nonhexagonal point operators";
inline constexpr std::string_view Hex_Numbering_Message = "Error in numbering of hexagonal point operators";

}  // namespace zorl::magdb
