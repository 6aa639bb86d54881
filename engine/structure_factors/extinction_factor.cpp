// EXTINCTION_FACTOR (see extinction_factor.h).
#include "engine/structure_factors/extinction_factor.h"

#include <cmath>

namespace brovenix {

void EXTINCTION_FACTOR(float x, const Extinction_Record& r, float p1, float p2, int32_t kind, float& y, float* dy_dp1,
                       float* dy_dp2, float* dy_dx) {
  // The outputs start at "no correction", so the early returns below leave y = 1 and zero
  // derivatives.
  if (dy_dp1) *dy_dp1 = 0.0f;
  if (dy_dp2) *dy_dp2 = 0.0f;
  if (dy_dx) *dy_dx = 0.0f;
  y = 1.0f;
  if (r.q == 0.0f) return;
  const float h = 1.5f * p1 / r.q, l = 1.5f * p2;
  float hb = 0.0f, dhb_dh = 0.0f, dhb_dp2 = 0.0f;  // h b and its derivatives
  if (kind == 1 && p2 != 0.0f) {
    const float u = h * h / (2.0f * p2 * p2);
    const float b = 1.0f / std::sqrt(1.0f + u);
    hb = h * b;
    dhb_dh = b * b * b;
    dhb_dp2 = b * b * b * h * h * h / (2.0f * p2 * p2 * p2);
  } else if (kind == 2 && l + h != 0.0f) {
    hb = h * l / (l + h);
    dhb_dh = l * l / ((l + h) * (l + h));
    dhb_dp2 = 1.5f * h * h / ((l + h) * (l + h));
  }
  const float k = r.t * x / 1.5f;
  const float X = k * hb;
  const float den = 1.0f + r.B * X;
  if (den == 0.0f) return;
  const float S = 1.0f + 2.0f * X + r.A * X * X / den;
  // Written as a negation so that a NaN also keeps y = 1.
  if (!(S > 0.0f)) return;
  y = 1.0f / std::sqrt(S);
  // Derivative of S by X; the slopes below follow from it by the chain rule through X = k hb.
  const float dS = 2.0f + r.A * X * (2.0f + r.B * X) / (den * den);
  const float dy_dX = -0.5f * y / S * dS;
  if (dy_dp1) *dy_dp1 = dy_dX * k * dhb_dh * 1.5f / r.q;
  if (dy_dp2) *dy_dp2 = dy_dX * k * dhb_dp2;
  if (dy_dx) *dy_dx = dy_dX * r.t * hb / 1.5f;
}

}  // namespace brovenix
