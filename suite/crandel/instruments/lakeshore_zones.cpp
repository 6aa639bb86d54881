// PID zones and temperature curves (lakeshore_zones.h).
#include "suite/crandel/instruments/lakeshore_zones.h"

#include <algorithm>
#include <sstream>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/control/crandel_state.h"

namespace crandel {

namespace {

// Moves PID zones and temperature curves between text files and a controller. For writing, the
// user picks a file, a reader checks it into the global LakeZones and asks for confirmation, and
// the commands are sent from there. For reading, the user confirms first, then the controller is
// queried item by item and the answers go to a file in the data directory; zones pass through
// LakeZones on the way, curve points do not. A file starts with one header line, and zones and
// points count from 1.
const std::string CrLf = "\r\n";

// An empty string counts as blank too, since nothing other than white space is found in it.
bool blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

// The lines after the header, without the trailing blank ones.
bool read_lines(const std::string& path, std::string& header, std::vector<std::string>& lines) {
  // Returns false only if the file cannot be opened. An empty file gives an empty header and no
  // lines, which the two readers then reject because their count stays 0.
  morvelan::TextFile f;
  if (morvelan::OpenTextFile(f, path, 1) != 0) return false;
  header = f.Eof() ? "" : f.ReadLine();
  while (!f.Eof()) lines.push_back(f.ReadLine());
  while (!lines.empty() && blank(lines.back())) lines.pop_back();
  return true;
}

bool ask(const std::string& text) {
  return morvelan::GetPrompter().MessageDlg(text, morvelan::mtConfirmation, morvelan::mbYesNo) == morvelan::mrYes;
}

void inform(const std::string& text) {
  morvelan::GetPrompter().MessageDlg(text, morvelan::mtInformation, morvelan::mbOK);
}

// Returns false when the user cancels or no file comes back, and path is then left as it was. Only
// the first chosen file is used.
bool choose_file(const char* filter, const char* ext, std::string& path) {
  morvelan::FileDialogRequest r;
  r.filter = filter;
  r.filterIndex = 1;
  r.defaultExt = ext;
  morvelan::FileDialogResult result;
  if (!morvelan::GetPrompter().OpenFileDialog(r, result) || result.files.empty()) return false;
  path = result.files.front();
  return true;
}

// Guards the range of both numbers before a ZONE command is built. Zones run from 1 to
// Lake_Max_Zones.
bool zone_args_ok(int loop, int zone) { return (loop == 1 || loop == 2) && zone >= 1 && zone <= Lake_Max_Zones; }

}  // namespace

// Loads a zone file into LakeZones and returns true if it may be used. With confirm false the
// question is skipped. Count is reset first, so a file that cannot be opened leaves no zones
// behind; after a "no" from the user the zones stay loaded and only the result is false.
bool ReadZoneFile(const std::string& path, bool confirm) {
  LakeZones.Count = 0;
  std::string header;
  std::vector<std::string> lines;
  if (!read_lines(path, header, lines)) return false;
  for (const std::string& line : lines) {
    // Surplus lines are reported but do not spoil the file: the first Lake_Max_Zones zones are
    // kept.
    if (LakeZones.Count == Lake_Max_Zones) {
      morvelan::AddMessage(morvelan::FormatText("Too many PID zones, maximum is %d", Lake_Max_Zones));
      break;
    }
    // Five numbers in free format; the rest of the line is skipped.
    std::istringstream in(line);
    std::string f[5];
    LakeZone z;
    for (std::string& w : f) in >> w;
    // The columns are bound, heater range, P, I, D, as WriteZoneFile writes them. "20 2 50 20 0"
    // means a bound of 20 K, range 2, P=50, I=20 and D=0. The ZONE command has the range after the
    // PID values, so the two orders must not be mixed up.
    if (!morvelan::StrToRealOk(f[0], z.Bound) || !morvelan::StrToIntOk(f[1], z.Range) ||
        !morvelan::StrToRealOk(f[2], z.P) || !morvelan::StrToRealOk(f[3], z.I) || !morvelan::StrToRealOk(f[4], z.D)) {
      // A zone the file does not hold whole: nothing of the file is used.
      morvelan::AddMessage(morvelan::FormatText("%s: Invalid numeric format", path));
      LakeZones.Count = 0;
      morvelan::ShowMessages();
      return false;
    }
    LakeZones.Zones[static_cast<size_t>(++LakeZones.Count)] = z;
  }
  morvelan::ShowMessages();
  if (LakeZones.Count == 0) return false;
  std::string text = morvelan::FormatText("Set PID for zones?%s%s%s", CrLf, header, CrLf);
  for (int i = 1; i <= LakeZones.Count; ++i) {
    const LakeZone& z = LakeZones.Zones[static_cast<size_t>(i)];
    text += morvelan::FormatText("%s Zone=%2.2d  T=%3.0f  PID=", "", i, z.Bound);
    for (double v : {z.P, z.I, z.D}) text += morvelan::FormatText("%s %6.1f", "", v);
    text += morvelan::FormatText("%s  Heater=%d  Ramp=%3.1f %s", "", z.Range, LakeZones.ZoneRamp, CrLf);
  }
  return !confirm || ask(text);
}

// Writes all Lake_Max_Zones zones whatever Count says, so LakeZonesRead has to fill every slot
// first. The date takes the place of the header line that ReadZoneFile skips. The table for the
// user is shown only once the file is committed.
bool WriteZoneFile(const std::string& path, bool show) {
  std::string display = "Zone\tT\tHeater\tP\tI\tD";
  std::string file = morvelan::DateTimeText(morvelan::Now());
  for (int i = 1; i <= Lake_Max_Zones; ++i) {
    const LakeZone& z = LakeZones.Zones[static_cast<size_t>(i)];
    display += morvelan::FormatText("%s%d\t%1.0f\t%d\t%3.1f\t%3.1f\t%3.1f\t%s", CrLf, i, z.Bound, z.Range, z.P, z.I, z.D, z.Rest);
    file += CrLf + morvelan::FormatText(" %4.0f  %4d %6.1f %6.1f %6.1f", z.Bound, z.Range, z.P, z.I, z.D);
  }
  morvelan::OutFile f;
  if (morvelan::OpenTextFileOut(f, path, 2, 1) != 0) return false;
  f.WriteLine(file, "\r\n");
  if (!f.Commit()) return false;
  if (show) inform(morvelan::FormatText("%s%sSaved to %s", display, CrLf, path));
  return true;
}

bool ReadCurveFile(const std::string& path, std::string& header) {
  // Clearing both columns matters beyond tidiness: LakeCurveWrite sends every point up to
  // Lake_Curve_Points, so the places after the last file line must hold 0 and not remains of an
  // earlier curve.
  LakeZones.CurveS.fill(0);
  LakeZones.CurveT.fill(0);
  int& n = LakeZones.CurveCount;
  n = 0;
  std::vector<std::string> lines;
  if (!read_lines(path, header, lines)) return false;
  for (const std::string& line : lines) {
    if (n == Lake_Curve_Max_Read) {
      morvelan::AddMessage(morvelan::FormatText("Too many points, maximum is %d", Lake_Curve_Max_Read));
      break;
    }
    std::string rest = morvelan::CompactSpaces(line), first;
    morvelan::CutHead(rest, first, ' ');
    ++n;
    // A number that cannot be read becomes 0 and the point is kept. In a column of three or more
    // points such a 0 usually breaks the order and is caught by the check below.
    if (!morvelan::StrToRealOk(first, LakeZones.CurveS[static_cast<size_t>(n)])) LakeZones.CurveS[static_cast<size_t>(n)] = 0;
    if (!morvelan::StrToRealOk(rest, LakeZones.CurveT[static_cast<size_t>(n)])) LakeZones.CurveT[static_cast<size_t>(n)] = 0;
  }
  // Both columns strictly rising or strictly falling.
  for (int i = 1; n >= 3 && i <= n - 2; ++i) {
    auto monotonic = [i](const std::array<double, Lake_Curve_Points + 1>& v) {
      const size_t k = static_cast<size_t>(i);
      // Two neighbouring steps must have the same sign. 300, 290, 280 gives 10 * 10 > 0 and
      // passes; 300, 290, 295 gives 10 * -5 and fails, and two equal values give 0 and fail as
      // well. One failure rejects the whole curve. The columns may run in opposite directions, as
      // each is checked alone.
      return (v[k] - v[k + 1]) * (v[k + 1] - v[k + 2]) > 0;
    };
    if (!monotonic(LakeZones.CurveS) || !monotonic(LakeZones.CurveT)) {
      morvelan::AddMessage(morvelan::FormatText("Curve inc/dec error %d-%d", i, i + 2));
      n = 0;
      break;
    }
  }
  morvelan::ShowMessages();
  if (n == 0) return false;
  std::string text = morvelan::FormatText("Set temperature curve?%s%s%s", CrLf, header, CrLf);
  // The question shows only the ends of the curve. With 50 points k is 10, giving points 1-10 and
  // 41-50; with 8 points k is 3, giving 1-3 and 6-8.
  const int k = n > 20 ? 10 : n / 2 - 1;
  auto point = [&](int i) {
    text += morvelan::FormatText("%s%3d: %8.5f  %7.4f%s", "", i, LakeZones.CurveS[static_cast<size_t>(i)],
                                 LakeZones.CurveT[static_cast<size_t>(i)], CrLf);
  };
  for (int i = 1; i <= k; ++i) point(i);
  text += morvelan::FormatText("%s .....   ...... %s", "", CrLf);
  for (int i = n - k + 1; i <= n; ++i) point(i);
  return ask(text);
}

// Queries one zone and takes the reply apart from left to right, so the order of the cuts is the
// order of the fields. A field that cannot be read becomes 0 and the result is still true; false
// means only that loop or zone is out of range, and then nothing is sent.
bool LakeReadZone(LakeShore_Type& c, int loop, int zone, LakeZone& out) {
  out = LakeZone{};
  if (!zone_args_ok(loop, zone)) return false;
  std::string reply;
  LakeSend(c, morvelan::FormatText("ZONE? %d,%d", loop, zone));
  LakeRead(c, reply);
  std::string item;
  auto real = [&](double& v) {
    morvelan::CutHead(reply, item, ',');
    if (!morvelan::StrToRealOk(item, v)) v = 0;
  };
  real(out.Bound);
  real(out.P);
  real(out.I);
  real(out.D);
  morvelan::CutHead(reply, item, ',');  // the manual output
  morvelan::CutHead(reply, item, ',');
  if (!morvelan::StrToIntOk(item, out.Range)) out.Range = 0;
  // What follows the range on a 336 is kept as text for the table in WriteZoneFile. It is not
  // stored in the zone file.
  if (!c.Is331) out.Rest = reply;
  return true;
}

// Values outside the limits are clamped, not refused, while a bad loop or zone sends nothing. Loop
// 1, zone 3, bound 20, PID 50/20/0, range 2 and ramp 1 give "ZONE
// 1,3,20,50.00,20.00,0.00,0,2,1,1.0".
void Lake336SetZone(int loop, int zone, double p, double i, double d, int range, double ramp, double bound) {
  if (!zone_args_ok(loop, zone)) return;
  p = morvelan::ClampBetween(0.1, 1000, p);
  i = morvelan::ClampBetween(0, 1000, i);
  d = morvelan::ClampBetween(0, 200, d);
  Lake336Send(morvelan::FormatText("ZONE %d,%d,%1.0f,%3.2f,%3.2f,%3.2f,%d,%d,%d,%3.1f", loop, zone, bound, p, i, d, 0,
                                   std::clamp(range, 0, 3), 1, ramp));
}

// Has the same limits as the 336 version, but the command ends with the range: the example there
// becomes "ZONE 1,3,20,50.00,20.00,0.00,0,2".
void Lake331SetZone(int loop, int zone, double p, double i, double d, int range, double bound) {
  if (!zone_args_ok(loop, zone)) return;
  p = morvelan::ClampBetween(0.1, 1000, p);
  i = morvelan::ClampBetween(0, 1000, i);
  d = morvelan::ClampBetween(0, 200, d);
  Lake331Send(morvelan::FormatText("ZONE %d,%d,%1.0f,%3.2f,%3.2f,%3.2f,0,%d", loop, zone, bound, p, i, d,
                                   std::clamp(range, 0, 3)));
}

void LakeZonesWrite(LakeShore_Type& c, int loop) {
  std::string path;
  if (!choose_file("LakeShore PID (*.lakepid)|*.lakepid", "lakepid", path) || !ReadZoneFile(path, true)) return;
  morvelan::ProcessMessages();
  for (int i = 1; i <= LakeZones.Count; ++i) {
    const LakeZone& z = LakeZones.Zones[static_cast<size_t>(i)];
    if (c.Is331) Lake331SetZone(loop, i, z.P, z.I, z.D, z.Range, z.Bound);
    else Lake336SetZone(loop, i, z.P, z.I, z.D, z.Range, LakeZones.ZoneRamp, z.Bound);
  }
}

void LakeZonesRead(LakeShore_Type& c, int loop) {
  if (!ask(morvelan::FormatText("Read zones for loop %d from LakeShore to file?", loop))) return;
  const std::string path = morvelan::JoinPath(
      Program_State.DataDirectory, morvelan::FormatText(c.Is331 ? "Lake331Loop%d.lakepid" : "Lake336Loop%d.lakepid", loop));
  for (int i = 1; i <= Lake_Max_Zones; ++i) {
    // The first failure ends the read before the file is touched, so an existing file is not
    // replaced by a partial set. The zones read until then do stay in LakeZones.
    if (!LakeReadZone(c, loop, i, LakeZones.Zones[static_cast<size_t>(i)])) {
      morvelan::AddMessage(morvelan::FormatText("Error reading PID zones: %d", i));
      morvelan::ShowMessages();
      return;
    }
  }
  WriteZoneFile(path, true);
  morvelan::ShowMessages();
}

void LakeCurveWrite(LakeShore_Type& c, int curve, char input, int format, std::string& header,
                    const std::function<void(const std::string&)>& progress) {
  // Curves up to 20 are never overwritten, and the 331 ends at 41. The check comes before the file
  // choice, so the user is not asked in vain.
  if (curve <= 20 || (c.Is331 && curve > 41)) return;
  std::string path, file_header;
  if (!choose_file("LakeShore T-curve (*.laketsc)|*.laketsc", "laketsc", path) || !ReadCurveFile(path, file_header)) return;
  morvelan::ProcessMessages();
  const auto& s = LakeZones.CurveS;
  const auto& t = LakeZones.CurveT;
  // The sign comes from the first two points, which is enough since both columns are monotonic.
  // Sensor values 1.0 and 1.1 with 300 K and 290 K give -0.1 * 10 < 0 and so 1, a negative
  // coefficient; columns running the same way give 2.
  const int coefficient = (s[1] - s[2]) * (t[1] - t[2]) >= 0 ? 2 : 1;
  double highest = 0;
  for (int i = 1; i <= LakeZones.CurveCount; ++i) highest = std::max(highest, t[static_cast<size_t>(i)]);
  std::string name = morvelan::CompactSpaces(file_header), rest;
  morvelan::CutTail(name, rest, ' ');
  name = name.substr(0, 15);
  if (name.empty()) name = morvelan::FormatText("USER%2.2d", curve);
  // The serial number is derived from the curve number, so curve 21 gets 0001, and the temperature
  // limit lies 10 K above the highest point. header must be complete before the loop, because the
  // progress callback may display it.
  header = morvelan::FormatText("CRVHDR %d,%s,%4.4d,%d,%3.1f,%d", curve, name, curve - 20, format, highest + 10, coefficient);
  LakeSend(c, header);
  // Goes on to Lake_Curve_Points and not just to CurveCount. The zero pairs after the last real
  // point overwrite points that a longer earlier curve left in the controller.
  for (int i = 1; i <= Lake_Curve_Points; ++i) {
    if (progress) progress(morvelan::FormatText("%d", i));
    LakeSend(c, morvelan::FormatText("CRVPT %d,%d,%6.5f,%5.4f", curve, i, s[static_cast<size_t>(i)], t[static_cast<size_t>(i)]));
    morvelan::ProcessMessages();
  }
  // Both controllers then take the new curve on the chosen input.
  LakeSend(c, morvelan::FormatText("INCRV %s,%d", std::string(1, input), curve));
}

// Asks for the points one by one and writes the usable ones below a date line, in the form
// ReadCurveFile takes. The file is committed only after the last query, and "Saved" appears only
// if that succeeds.
void LakeCurveRead(LakeShore_Type& c, int curve, const std::function<void(const std::string&)>& progress) {
  if (!ask(morvelan::FormatText("Read T-curve %d from LakeShore to file?", curve))) return;
  const std::string path = morvelan::JoinPath(
      Program_State.DataDirectory,
      morvelan::FormatText(c.Is331 ? "Lake331Tcurve%2.2d.laketsc" : "Lake336Tcurve%2.2d.laketsc", curve));
  morvelan::OutFile f;
  if (morvelan::OpenTextFileOut(f, path, 2, 1) != 0) return;
  f.WriteLine(morvelan::DateTimeText(morvelan::Now()), "\r\n");
  for (int i = 1; i <= Lake_Curve_Max_Read; ++i) {
    std::string reply;
    LakeSend(c, morvelan::FormatText("CRVPT? %d,%d", curve, i));
    LakeRead(c, reply);
    const size_t comma = reply.find(',');
    // The comma becomes two spaces, giving the columns of the file: "1.20000,300.000" is written
    // as "1.20000  300.000". Splitting a compacted copy leaves the temperature in copy and the
    // line to be written unchanged.
    if (comma != std::string::npos) reply.replace(comma, 1, "  ");
    std::string copy = morvelan::CompactSpaces(reply), first;
    morvelan::CutHead(copy, first, ' ');
    double temperature = 0;
    // Unused points report a temperature of 0 and are left out, so the zero tail sent by
    // LakeCurveWrite does not return in the file. The loop continues past them and shows "---" as
    // progress.
    const bool valid = morvelan::StrToRealOk(copy, temperature) && temperature > 0;
    if (valid) f.WriteLine(reply, "\r\n");
    if (progress) progress(valid ? morvelan::FormatText("%d %3.2f", i, temperature) : morvelan::FormatText("%d ---", i));
    morvelan::ProcessMessages();
  }
  if (f.Commit()) inform(morvelan::FormatText("Saved to %s", path));
}

}  // namespace crandel
