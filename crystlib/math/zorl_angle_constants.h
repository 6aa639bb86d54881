// The library's conversions between degrees and radians, in double precision
// and as the nearest single-precision values, for every module to share.
#pragma once

#include <numbers>

namespace zorl {

inline constexpr double Degrees_Per_Radian = 57.29577951308232;     // 180/pi
inline constexpr double Radians_Per_Degree = 0.017453292519943295;  // pi/180
// The nearest floats (57.29578f, 0.017453292f): single-precision code
// multiplies by these, never by a shorter decimal.
inline constexpr float Degrees_Per_Radian_F = static_cast<float>(Degrees_Per_Radian);
inline constexpr float Radians_Per_Degree_F = static_cast<float>(Radians_Per_Degree);

static_assert(Degrees_Per_Radian == 180.0 / std::numbers::pi && Radians_Per_Degree == std::numbers::pi / 180.0);
static_assert(Degrees_Per_Radian_F == 57.29578f && Radians_Per_Degree_F == 0.017453292f);
// Other spellings of the same values, each equal bit for bit: pi to twenty
// decimals over 180, the double's decimals read as a float, a float pi over
// 180, and twice the float of 180/pi.
static_assert(3.14159265358979323846 / 180.0 == Radians_Per_Degree);
static_assert(0.017453292519943295f == Radians_Per_Degree_F && 3.14159265358979f / 180.0f == Radians_Per_Degree_F);
static_assert(2.0f * Degrees_Per_Radian_F == 114.59156f);

}  // namespace zorl
