// Euler angles and orientation matrices of ZORL_GEOMETRY_CALC: elementary
// rotations, the phi-theta-chi matrix and its inverse, diffractometer angles,
// the frame of three points and the rotation between two vectors.
#include <algorithm>
#include <cmath>

#include "crystlib/geometry_calc/zorl_geometry_calc.h"
#include "crystlib/math/zorl_angle_constants.h"

namespace zorl {

namespace {

constexpr float pi_f = 3.1415927f;

bool in_degrees(const std::optional<std::string_view>& code) {
  return code && !code->empty() && ((*code)[0] == 'D' || (*code)[0] == 'd');
}
float to_radians(float x, const std::optional<std::string_view>& code) {
  return in_degrees(code) ? static_cast<float>(x * Radians_Per_Degree) : x;
}
float from_radians(float x, const std::optional<std::string_view>& code) {
  return in_degrees(code) ? static_cast<float>(x * Degrees_Per_Radian) : x;
}

RealMat3 rows3(float a11, float a12, float a13, float a21, float a22, float a23, float a31, float a32, float a33) {
  RealMat3 m{};
  m(1, 1) = a11, m(1, 2) = a12, m(1, 3) = a13;
  m(2, 1) = a21, m(2, 2) = a22, m(2, 3) = a23;
  m(3, 1) = a31, m(3, 2) = a32, m(3, 3) = a33;
  return m;
}

// sum |M^T M - I| within 5.0E-5; otherwise the error with the message.
bool orthogonal_or_error(const RealMat3& M, const char* message) {
  float sum = 0.0f;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      const float g = M(1, i) * M(1, j) + M(2, i) * M(2, j) + M(3, i) * M(3, j);
      sum += std::fabs(g - (i == j ? 1.0f : 0.0f));
    }
  if (!(sum <= 5.0E-5f)) {
    Geom_Error_State.set(message);
    return false;
  }
  return true;
}

float dot3(const RealVec3& a, const RealVec3& b) { return a(1) * b(1) + a(2) * b(2) + a(3) * b(3); }
float norm3(const RealVec3& a) { return std::sqrt(dot3(a, a)); }
RealVec3 transformed_difference(const RealMat3& T, const RealVec3& a, const RealVec3& b) {
  const RealVec3 d{{a(1) - b(1), a(2) - b(2), a(3) - b(3)}};
  RealVec3 w{};
  for (int i = 1; i <= 3; ++i) w(i) = T(i, 1) * d(1) + T(i, 2) * d(2) + T(i, 3) * d(3);
  return w;
}
RealVec3 unit3(const RealVec3& a, float length) { return RealVec3{{a(1) / length, a(2) / length, a(3) / length}}; }

int largest_component(const RealVec3& a) {
  int j = 1;
  for (int i = 2; i <= 3; ++i)
    if (std::fabs(a(i)) > std::fabs(a(j))) j = i;
  return j;
}

}  // namespace

RealMat3 Rotation_Matrix_X(float angle, std::optional<std::string_view> code) {
  const float a = to_radians(angle, code), c = std::cos(a), s = std::sin(a);
  return rows3(1, 0, 0, 0, c, -s, 0, s, c);
}
RealMat3 Rotation_Matrix_Y(float angle, std::optional<std::string_view> code) {
  const float a = to_radians(angle, code), c = std::cos(a), s = std::sin(a);
  return rows3(c, 0, s, 0, 1, 0, -s, 0, c);
}
RealMat3 Rotation_Matrix_Z(float angle, std::optional<std::string_view> code) {
  const float a = to_radians(angle, code), c = std::cos(a), s = std::sin(a);
  return rows3(c, -s, 0, s, c, 0, 0, 0, 1);
}

RealMat3 Matrix_PhiTheChi(float phi, float theta, float chi, std::optional<std::string_view> code) {
  const float p = to_radians(phi, code), t = to_radians(theta, code), x = to_radians(chi, code);
  const float cp = std::cos(p), sp = std::sin(p), ct = std::cos(t), st = std::sin(t), cc = std::cos(x),
              sc = std::sin(x);
  return rows3(cp * ct * cc - sp * sc, -cp * ct * sc - sp * cc, cp * st,  //
               sp * ct * cc + cp * sc, -sp * ct * sc + cp * cc, sp * st,  //
               -st * cc, st * sc, ct);
}

void Get_PhiTheChi(const RealMat3& M, float& phi, float& theta, float& chi, std::optional<std::string_view> code) {
  if (!orthogonal_or_error(M, " Error in Get_PhiTheChi ... the input matrix is not orthogonal! ")) return;
  // theta from both of its sines and its cosine, so it keeps its precision
  // near 0 and 180 degrees. Near those poles phi and chi are ill-defined
  // apart but their sum (near 0) or difference (near 180) is not: chi is
  // taken from the upper-left block, which holds (1 + cos theta) times the
  // rotation by phi + chi and (1 - cos theta) times the one by chi - phi, so
  // the angles always give the matrix back and a z rotation keeps its sign.
  const float r = std::hypot(M(1, 3), M(2, 3));
  const float t = std::atan2(r, M(3, 3));
  const float p = r <= 1.0E-6f ? 0.0f : std::atan2(M(2, 3), M(1, 3));
  float x = M(3, 3) >= 0.0f ? std::atan2(M(2, 1) - M(1, 2), M(1, 1) + M(2, 2)) - p
                            : std::atan2(M(1, 2) + M(2, 1), M(2, 2) - M(1, 1)) + p;
  if (x > pi_f) x -= 2.0f * pi_f;
  if (x <= -pi_f) x += 2.0f * pi_f;
  phi = from_radians(p, code);
  theta = from_radians(t, code);
  chi = from_radians(x, code);
}

void Get_OmegaChiPhi(const RealMat3& M, float& omega, float& chi, float& phi, std::optional<std::string_view> code) {
  if (!orthogonal_or_error(M, " Error in Get_OmegaChiPhi ... the input matrix is not orthogonal! ")) return;
  float o, c, p;
  if (std::fabs(M(3, 3) - 1.0f) < 1.0E-5f) {
    o = 0.0f, c = 0.0f, p = std::atan2(M(1, 2), M(1, 1));
  } else if (std::fabs(M(3, 3) + 1.0f) < 1.0E-5f) {
    o = 0.0f, c = pi_f, p = std::atan2(-M(1, 2), M(1, 1));
  } else {
    o = std::atan2(-M(2, 3), M(1, 3));
    c = std::atan2(std::sqrt(M(3, 1) * M(3, 1) + M(3, 2) * M(3, 2)), M(3, 3));
    p = std::atan2(-M(3, 2), -M(3, 1));
  }
  omega = from_radians(o, code);
  chi = from_radians(c, code);
  phi = from_radians(p, code);
}

void Get_Frame_Euler_Angles(const RealVec3& x1, const RealVec3& x2, const RealVec3& x0, const RealMat3& T,
                            float& phi, float& theta, float& chi, RealMat3* frame,
                            std::optional<std::string_view> code) {
  // Coincident or collinear points define no frame: refused before any
  // division, so no NaN reaches a molecule's or a rigid body's orientation.
  const RealVec3 dz = transformed_difference(T, x1, x0), dp = transformed_difference(T, x2, x0);
  const float lz = norm3(dz), lp = norm3(dp);
  RealVec3 y{};
  float ly = 0.0f;
  if (lz > 1.0E-5f && lp > 1.0E-5f) {
    y = Cross_Product_Real3(unit3(dz, lz), unit3(dp, lp));
    ly = norm3(y);
  }
  if (!(ly > 1.0E-5f)) {
    Geom_Error_State.set("Get_Frame_Euler_Angles: the three points are coincident or collinear");
    return;
  }
  const RealVec3 z = unit3(dz, lz);
  y = unit3(y, ly);
  const RealVec3 x = Cross_Product_Real3(y, z);
  RealMat3 F{};
  for (int i = 1; i <= 3; ++i) {
    F(i, 1) = x(i);
    F(i, 2) = y(i);
    F(i, 3) = z(i);
  }
  float p = phi, t = theta, c = chi;
  Get_PhiTheChi(F, p, t, c, code);
  if (frame) *frame = F;
  phi = p, theta = t, chi = c;
}

void Rotation_Between_Vectors(const RealVec3& u, const RealVec3& v, RealMat3& R, RealVec3* axis, float* angle) {
  if (angle) *angle = 0.0f;
  if (axis) *axis = RealVec3{};
  const int j = largest_component(u), k = largest_component(v);
  bool parallel = false;
  if (j == k) {
    if (std::fabs(v(k)) <= 1.0E-5f) {
      parallel = true;
    } else {
      const float ratio = u(j) / v(j);
      parallel = true;
      for (int i = 1; i <= 3; ++i)
        if (std::fabs(u(i) - ratio * v(i)) > 1.0E-5f) parallel = false;
    }
  }
  if (parallel) {
    const float s = u(j) * v(j) < 0.0f ? -1.0f : 1.0f;
    R = rows3(s, 0, 0, 0, s, 0, 0, 0, s);
    return;
  }
  const RealVec3 n = Cross_Product_Real3(u, v);
  const float w = Acos_Deg(dot3(u, v) / norm3(u) / norm3(v));
  R = Rotation_Matrix_Axis_Angle(n, w);
  if (axis) *axis = n;
  if (angle) *angle = w;
}

}  // namespace zorl
