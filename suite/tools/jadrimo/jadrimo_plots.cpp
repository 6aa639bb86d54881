// Jadrimo's plots as series data (against energy or carrier number at one
// temperature, against temperature at the doping level), the exported
// tables, observed data and the two-current combination of spin channels.
#include <cerrno>
#include <cmath>
#include <cstring>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/tools/jadrimo/jadrimo.h"
#include "suite/ui/qchartu.h"

namespace jadrimo {

using namespace morvelan;

namespace {
constexpr double RydbergInEv = 13.60600845;
const int ZtColumns[7] = {5, 6, 7, 8, 11, 12, 13};

// Colour position p (1-based) of the 20 built-in colours; positions above
// 20 (halltens) repeat them.
uint32_t PositionColor(int p) { return ui::SeriesColorTable[(p - 1) % 20]; }

void EraseFirstNoCase(std::string& s, const std::string& what) {
  size_t p = UpperCase(s).find(UpperCase(what));
  if (p != std::string::npos) s.erase(p, what.size());
}
}  // namespace

std::string StripAxisTags(const std::string& text) {
  std::string s = text;
  for (const char* tag : {" [YR]", " [YL]"})
    for (size_t p = UpperCase(s).find(tag); p != std::string::npos; p = UpperCase(s).find(tag)) s.erase(p, 5);
  return s;
}

std::string Jadrimo::SeriesBaseTitle(int k) const {
  if (k < 4 || k > MaxColumns || seriesIndex[k] < 0) return title[k];
  std::string t = series[seriesIndex[k]].title;
  EraseFirstNoCase(t, " [YR]");
  EraseFirstNoCase(t, " [YL]");
  return t;
}

void Jadrimo::BuildSeries() {
  const bool efVisible = series.empty() ? true : series[0].visible;
  series.clear();
  int position = 1;
  PlotSeriesData ef;
  ef.title = "E_F";
  ef.right = true;
  ef.visible = efVisible;
  ef.color = PositionColor(position);
  ef.hollow = false;
  series.push_back(ef);
  PlotSeriesData obs;
  obs.title = "OBS";
  obs.color = PositionColor(position);
  obs.hollow = false;
  obs.visible = !observed.empty() && PlotMode == 2;
  if (obs.visible) obs.points = observed;
  series.push_back(obs);
  seriesIndex.fill(-1);
  bool hollow = true;
  for (int k = 4; k <= C; ++k) {
    ++position;
    PlotSeriesData s;
    s.color = PositionColor(position);
    s.right = rightAxis[k];
    s.title = title[k] + (rightAxis[k] ? " [YR]" : "");
    s.visible = selected[k];
    s.hollow = hollow;
    seriesIndex[k] = static_cast<int>(series.size());
    series.push_back(s);
    if (kind == "condtens" && k - 3 == 9) {
      position = 1;
      hollow = false;
    }
  }
}

void Jadrimo::PlotAgainstEnergy(int i) {
  if (i < 1 || i > nT()) return;
  PlotMode = 1;
  BuildSeries();
  series[0].title = "N[e(-),h(+)]";
  const TemperatureRows& r = temps[i - 1];
  for (int j = 1; j <= r.Rows(); ++j) {
    const double x = ENDown ? r.N[j] : (r.EF[j] - r.EF[0]) * RydbergInEv;
    if (r.Nok[j]) series[0].points.emplace_back(x, r.N[j]);
    for (int k = 4; k <= C; ++k)
      if (r.ok[4][j]) series[seriesIndex[k]].points.emplace_back(x, r.value[k][j]);
  }
}

void Jadrimo::PlotAgainstTemperature(int row) {
  PlotMode = 2;
  BuildSeries();
  series[0].title = "E_F";
  for (const TemperatureRows& r : temps)
    if (row < static_cast<int>(r.EF.size()) && r.EFok[row]) series[0].points.emplace_back(r.T, r.EF[row]);
  for (int k = 4; k <= C; ++k)
    for (const TemperatureRows& r : temps)
      if (row < static_cast<int>(r.EF.size()) && r.ok[4][row]) series[seriesIndex[k]].points.emplace_back(r.T, r.value[k][row]);
  Panels[1] = FormatText("NT:%d", NT);
  Panels[2] = FormatText("N0:%6.3f", N0);
}

void Jadrimo::ApplyLegendChecks() {
  for (int k = 4; k <= MaxColumns; ++k) previous[k] = selected[k];
  for (int k = 4; k <= C; ++k) {
    if (seriesIndex[k] < 0) continue;
    PlotSeriesData& s = series[seriesIndex[k]];
    selected[k] = s.visible;
    if (s.visible && !previous[k]) {
      s.right = YRDown;
      rightAxis[k] = YRDown;
    }
    std::string base = SeriesBaseTitle(k);
    s.title = base + (s.visible && s.right ? " [YR]" : "");
  }
}

std::string Jadrimo::ZtFileName(const std::string& transportFile) const {
  const char* tag = kind == "trace" ? "bto_tra" : kind == "condtens" ? "bto_con" : kind == "halltens" ? "bto_hal" : "bto_iem";
  std::string suffix = PlotMode == 1 ? std::string("_ZT_T") : FormatText("_ZT_EF%4.4d", std::abs(DopingSpin));
  return ChangeFileExt(transportFile, std::string(".") + tag + suffix);
}

bool Jadrimo::SaveTable(const std::string& chosenName) {
  std::string name = chosenName;
  if (name.empty()) {
    name = ZtFileName(FileName);
  } else if (DopingSpin != 0) {
    name = FormatText("%s_%s", name, FormatText("%s%4.4d", DopingSpin > 0 ? "h" : "e", DopingSpin));
  }
  if (series.empty()) return false;
  OutFile out;
  if (out.Open(name) != 0) {
    AddMessage(FormatText("Cannot write %s: %s", name, std::strerror(errno)));
    return false;
  }
  const int sel = SelectedTemperature;
  if (PlotMode == 1)
    out.WriteLine(FormatText("T[K]: %4.2f", sel >= 1 && sel <= nT() ? temps[sel - 1].T : 0.0));
  else
    out.WriteLine(FormatText("Ne at E_F: %5.3f", N0));
  std::vector<int> cols;
  for (int k = 4; k <= C; ++k)
    if (selected[k] && seriesIndex[k] >= 0) cols.push_back(k);
  const PlotSeriesData& ef = series[0];
  std::string head = FormatText("%12s ", PlotMode == 2 ? "T(K)" : ENDown ? "N" : "E_F(Ry)");
  if (ef.visible) head += FormatText(" %12s ", ef.title);
  for (int k : cols) head += FormatText(" %15s ", series[seriesIndex[k]].title);
  out.WriteLine(StripAxisTags(head));
  for (size_t p = 0; p < ef.points.size(); ++p) {
    std::string line = FormatText(PlotMode == 1 ? "%12.6f " : "%12.2f ", ef.points[p].first);
    if (ef.visible) line += FormatText(" %12.6f ", ef.points[p].second);
    for (int k : cols) {
      const auto& pts = series[seriesIndex[k]].points;
      line += FormatText(" %15.6f ", p < pts.size() ? pts[p].second : 0.0);
    }
    out.WriteLine(line);
  }
  if (!out.Commit()) {
    AddMessage(FormatText("Cannot write %s: %s", name, std::strerror(errno)));
    return false;
  }
  LastSaved = name;
  std::string dir, file, ext;
  SplitFilePath(name, dir, file, ext);
  Panels[7] = FormatText("Saved in %s", file + ext);
  return true;
}

void Jadrimo::SelectZtColumns() {
  for (int k = 4; k <= MaxColumns; ++k) {
    savedSelected[k] = selected[k];
    selected[k] = false;
  }
  for (int k : ZtColumns) selected[k] = true;
  defaultZtHeader = CompactSpaces(FormatText("%s %s %s %s %s %s %s %s %s", "T(K)", "E_F", FindColumnSet("trace")->title[5],
                                             FindColumnSet("trace")->title[6], FindColumnSet("trace")->title[7],
                                             FindColumnSet("trace")->title[8], "ZT_DFT", FindColumnSet("trace")->title[12],
                                             "Lor_rel"));
  for (int k = 4; k <= MaxColumns; ++k)
    if (seriesIndex[k] >= 0) series[seriesIndex[k]].visible = selected[k];
}

void Jadrimo::RestoreChecked() {
  for (int k = 4; k <= MaxColumns; ++k) {
    selected[k] = savedSelected[k];
    if (seriesIndex[k] >= 0) series[seriesIndex[k]].visible = selected[k];
  }
}

bool Jadrimo::ReadObserved(const std::string& fileName) {
  TextFile f;
  if (f.Open(fileName) != 0) return false;
  observed.clear();
  if (series.size() > 1) series[1].points.clear();
  while (!f.Eof()) {
    std::string s = CompactSpaces(f.ReadLine()), a, b;
    if (s.empty() && f.Eof()) break;
    CutHead(s, a, ' ');
    CutHead(s, b, ' ');
    double x = 0, y = 0;
    const bool okX = StrToRealOk(a, x), okY = StrToRealOk(b, y);
    if (observed.size() < 1000) observed.emplace_back(x, y);
    if (okX && okY && series.size() > 1) series[1].points.emplace_back(x, y);
  }
  if (series.size() > 1) series[1].visible = true;
  return true;
}

bool Jadrimo::SpinZtNames(std::string& up, std::string& dn, std::string& both) const {
  if (kind != "trace") {
    AddMessage(FormatText("File extensions %s <> %s", kind, "trace"));
    return false;
  }
  std::string u, d, b;
  if (SpinPartnerNames(u, d, b) == 0) {
    AddMessage(FormatText("%s and %s not found", "_up", "_dn"));
    return false;
  }
  up = ZtFileName(u);
  dn = ZtFileName(d);
  both = ZtFileName(b);
  return true;
}

bool Jadrimo::SpinZtFilesExist() const {
  std::string up, dn, both;
  return SpinZtNames(up, dn, both) && FileExists(up) && FileExists(dn);
}

bool Jadrimo::CombineSpinChannels() {
  std::string upName, dnName, bothName;
  if (!SpinZtNames(upName, dnName, bothName) || !FileExists(upName) || !FileExists(dnName)) return false;
  UpDnEnabled = false;
  TextFile up, dn;
  if (up.Open(upName) != 0) {
    AddMessage(FormatText("%s: not found", upName));
    return false;
  }
  if (dn.Open(dnName) != 0) {
    AddMessage(FormatText("%s: not found", dnName));
    return false;
  }
  auto dropMinus = [](std::string s) {
    size_t p = s.find('-');
    if (p != std::string::npos) s.erase(p, 1);
    return s;
  };
  const std::string up1 = up.ReadLine(), dn1 = dn.ReadLine();
  if (dropMinus(up1) != dropMinus(dn1)) {
    AddMessage(FormatText("Doping: %s <> %s", dropMinus(up1), dropMinus(dn1)));
    return false;
  }
  const std::string up2 = up.ReadLine(), dn2 = dn.ReadLine();
  if (up2 != dn2) {
    AddMessage(FormatText("Headers:%s%s <> %s%s", LineBreak, up2, LineBreak, dn2));
    return false;
  }
  if (CompactSpaces(dn2) != defaultZtHeader) {
    AddMessage(FormatText("Default Headers:%s%s <> %s%s", LineBreak, defaultZtHeader, LineBreak, CompactSpaces(dn2)));
    return false;
  }
  OutFile out;
  if (out.Open(bothName) != 0) {
    AddMessage(FormatText("%s: File access error #%d", bothName, 5));
    return false;
  }
  out.WriteLine(up1);
  out.WriteLine(up2);
  const ColumnSet& trace = *FindColumnSet("trace");
  do {
    std::string a = CompactSpaces(up.ReadLine()), b = CompactSpaces(dn.ReadLine());
    double u[10] = {}, d[10] = {};
    for (int i = 1; i <= 9; ++i) {
      std::string w;
      CutHead(a, w, ' ');
      StrToRealOk(w, u[i]);
      CutHead(b, w, ' ');
      StrToRealOk(w, d[i]);
    }
    const double sa = u[4], sb = d[4];
    if (sa * sb == 0) continue;
    const double s = sa + sb;
    auto weighted = [&](int i) { return (u[i] * sa + d[i] * sb) / s; };
    const double T = u[1], E = weighted(2), S = weighted(3), X5 = weighted(5);
    const double sigma = (sa * sa + sb * sb) / s;
    const double L9 = (u[9] * sa * sa + d[9] * sb * sb) / (s * s);
    const double sSI = S / trace.scale[5], sigmaSI = sigma / trace.scale[6];
    const double PF = sSI * sSI * sigmaSI * trace.scale[12];
    // The electronic thermal conductivity is the sixth field (k_e/t), the
    // conductivity-weighted mean of the channels, in SI units.
    const double K = weighted(6) / trace.scale[8];
    const double ZT = K != 0 ? T * sSI * sSI * sigmaSI / K * trace.scale[11] : 0.0;
    // Written under the heads T, E_F, S, s/t, R_H, k_e/t, ZT_DFT, PF/t, Lor_rel.
    out.WriteLine(FormatText("%12.2f %12.6f %15.6f %15.6f %15.6f %15.6f %15.6f %15.6f %15.6f", T, E, S, sigma, X5,
                             K * trace.scale[8], ZT, PF, L9));
  } while (!up.Eof() && !dn.Eof());
  if (!out.Commit()) {
    AddMessage(FormatText("Cannot write %s: %s", bothName, std::strerror(errno)));
    return false;
  }
  std::string dir, file, ext;
  SplitFilePath(bothName, dir, file, ext);
  Panels[7] = FormatText("Saved in %s", file + ext);
  return true;
}

}  // namespace jadrimo
