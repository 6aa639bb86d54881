// Helpers shared by the implementation files of ZORL_CRYSTAL_METRICS.
#pragma once

#include <string>
#include <string_view>

#include "crystlib/metrics/zorl_crystal_metrics.h"

namespace zorl::metrics_detail {

// Cosines and sines of the three angles (degrees), and the determinant factor
// D = 1 - ca^2 - cb^2 - cg^2 + 2 ca cb cg of the cell (det GD = a^2 b^2 c^2 D).
struct Angle_Trig {
  float ca, cb, cg, sa, sb, sg;
  float D() const { return 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg; }
};
Angle_Trig angle_trig(const RealVec3& angles);

// A frame-code text as the frame routines read it: upper-cased,
// left-adjusted, cut to two characters, trailing blanks removed.
std::string frame_code_text(std::string_view text);

// A new cell (frame "CA", no sigmas) from the metric G.
void cell_from_metric_setup(const RealMat3& G, CELL_TYPE& cell);

// M G M^T, and M^T G M.
RealMat3 rows_metric(const RealMat3& M, const RealMat3& G);
RealMat3 columns_metric(const RealMat3& M, const RealMat3& G);

RealMat3 matmul(const RealMat3& a, const RealMat3& b);
RealMat3 transpose(const RealMat3& a);
RealVec3 matvec(const RealMat3& m, const RealVec3& v);
float dot(const RealVec3& a, const RealVec3& b);
float norm(const RealVec3& a);
RealVec3 column(const RealMat3& m, int j);

}  // namespace zorl::metrics_detail
