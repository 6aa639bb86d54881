// The parallel projection of the structure picture: the rotation matrix of
// three angles (about x, then y, then z: R = Rz Ry Rx), its angles back from
// a matrix, the view coordinates of every item and increments about the
// screen axes applied after the current rotation.
#pragma once
#include <string>
#include <vector>

#include "suite/selvane/picture_model.h"

namespace morvelan::selvane {

struct PictRotationType {
  Vec3 RotAngles{-80, -10, 0};  // degrees about x, y, z
  double RotStep = 1;           // degrees
  bool ShowRotationDiagnostics = false;  // -LADMouseRot
  std::vector<std::string> MatrixLines;      // the last matrix, "%10.7f %10.7f %10.7f" per row
  std::vector<std::string> DiagnosticLines;  // the last EulerFromMatrix when diagnostics are on
  void reset() { *this = PictRotationType(); }
};
inline PictRotationType PictRotation;

Mat3 RotationMatrix(const Vec3& angles);
Vec3 EulerFromMatrix(const Mat3& R);
// The chart's axis limits the axis arrows are placed in.
struct ChartLimits {
  double Xmin = 0, Xmax = 1, Ymin = 0, Ymax = 1;
};
// View coordinates of every item: rotated CartCentred; without a centred
// atom the axis arrows move to 90 % across and 15 % up the chart, with one
// every item is shifted so that it stands at (0, 0).
void RotatePicture(const Vec3& angles, TPictModel& m, const ChartLimits& limits);
// RotAngles := the angles of Rotation(D) x Rotation(RotAngles).
void ApplyScreenRotation(const Vec3& increment);
// A typed angle: into [-180, 180) and rounded.
double TypedAngle(double value);

}  // namespace morvelan::selvane
