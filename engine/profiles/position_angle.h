// The degrees per radian of the displacement terms of a constant-wavelength
// peak position.
#pragma once

namespace brovenix {

// 57.2958, not 180/pi in single precision (57.29578f): a constant-wavelength
// peak's position takes its SyCos and SySin terms with 2theta turned into
// radians by this shorter value, and every routine that places a peak, its
// window or the derivatives of those terms must take the same one.
inline constexpr float Position_Degrees_Per_Radian = 57.2958f;

}  // namespace brovenix
