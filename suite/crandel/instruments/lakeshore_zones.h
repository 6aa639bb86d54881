// PID zones and user temperature curves of the Lake Shore controllers: the
// zone table and its ".lakepid" file, the zone commands, the curve table and
// its ".laketsc" file with its checks, and the uploads and downloads the
// dialogs' " Zones " and " T curve " groups run (all questions and file
// choices through the prompter).
#pragma once

#include <array>
#include <functional>
#include <string>

#include "suite/crandel/instruments/lakeshore.h"

namespace crandel {

constexpr int Lake_Max_Zones = 10;
constexpr int Lake_Curve_Points = 200, Lake_Curve_Max_Read = 199;

struct LakeZone {
  double Bound = 0;  // upper temperature, K
  int Range = 0;
  double P = 0, I = 0, D = 0;
  std::string Rest;  // the 336's input and rate fields as it sent them
};

struct LakeZones_Type {
  int Count = 0;
  std::array<LakeZone, Lake_Max_Zones + 1> Zones{};  // 1..10
  double ZoneRamp = 1.0;                              // K/min, sent with every 336 zone
  std::array<double, Lake_Curve_Points + 1> CurveS{}, CurveT{};  // 1..200
  int CurveCount = 0;
  void reset() { *this = LakeZones_Type{}; }
};
inline LakeZones_Type LakeZones;

bool ReadZoneFile(const std::string& path, bool confirm);
bool WriteZoneFile(const std::string& path, bool show);
bool ReadCurveFile(const std::string& path, std::string& header);

bool LakeReadZone(LakeShore_Type& c, int loop, int zone, LakeZone& out);
void Lake336SetZone(int loop, int zone, double p, double i, double d, int range, double ramp, double bound);
void Lake331SetZone(int loop, int zone, double p, double i, double d, int range, double bound);

// The dialogs' actions.
void LakeZonesWrite(LakeShore_Type& c, int loop);
void LakeZonesRead(LakeShore_Type& c, int loop);
// format: 1 mV/K, 2 V/K, 3 Ohm/K, 4 LogOhm/K. The CRVHDR text goes to `header`.
// `progress` gets the point being sent ("%d"), or the point read with its
// temperature ("%d %3.2f", "%d ---" for a point not written): the dialogs
// show it on the button.
void LakeCurveWrite(LakeShore_Type& c, int curve, char input, int format, std::string& header,
                    const std::function<void(const std::string&)>& progress = nullptr);
void LakeCurveRead(LakeShore_Type& c, int curve, const std::function<void(const std::string&)>& progress = nullptr);

}  // namespace crandel
