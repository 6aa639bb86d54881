// Jadrimo's column sets, transport-file reader and doping level.
#include "suite/tools/jadrimo/jadrimo.h"

#include <cctype>
#include <cmath>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"

namespace jadrimo {

using namespace morvelan;

namespace {

// Reads a transport file into one table per temperature and interpolates in each table at the
// carrier number N0. SetupColumns must run first: it picks the column set by file extension and
// fixes F, C and the scales, which ReadTransportFile uses to split and scale each row.
// ComputeDopingLevel then fills slot 0 of each temperature from the rows above it. A full table or
// an unknown extension sets Fatal, on which StartUp and OpenTransportFile tell the caller to
// close; a file that cannot be opened is only reported.
const char* const Components2[9] = {"xx", "xy", "xz", "yx", "yy", "yz", "zx", "zy", "zz"};

struct Sets {
  ColumnSet trace, condtens, halltens, invmass;
};

// InitColumnTables: the titles and scales of the four kinds.
Sets BuildSets() {
  Sets s;
  ColumnSet& t = s.trace;
  // F is the last column taken from the file and C the last one in the set: for "trace" 4 to 10
  // are read, and 11 to 16 are computed in ReadTransportFile.
  t.F = 10;
  t.C = 16;
  const char* traceTitles[17] = {"",
                                 "Ef[Ry]",
                                 "T[K]",
                                 "N",
                                 "DOS(Ef)",
                                 "S[uV]",
                                 "s/t[1/Ohm\u00B7m\u00B7fs]",
                                 "R_H[mm3/C]",
                                 "k_e/t[W/K\u00B7m\u00B7fs]",
                                 "C[J/mol\u00B7K]",
                                 "chi[m3/mol]",
                                 "ZT_DFT",
                                 "PF/t[mW/K2\u00B7m\u00B7fs]",
                                 "Lor_rel",
                                 "klo/t[W/K\u00B7m\u00B7fs]",
                                 "kze/t[W/K\u00B7m\u00B7fs]",
                                 "mob/t[m2/V/s2\u00B7fs]"};
  t.scale.fill(1);
  for (int k = 1; k <= 16; ++k) t.title[k] = traceTitles[k];
  // File values are multiplied by these factors to reach the unit in the title: 2e-4 in column 5
  // becomes 200 under "S[uV]".
  t.scale[5] = 1e6;
  t.scale[6] = 1e-15;
  t.scale[7] = 1e9;
  t.scale[8] = 1e-15;
  t.scale[12] = 1e-12;
  t.scale[13] = 1 / LorenzNumber;
  t.scale[14] = t.scale[15] = t.scale[16] = 1e-15;
  t.leftDefaults = {5};
  t.rightDefaults = {11};
  for (ColumnSet* c : {&s.condtens, &s.halltens, &s.invmass}) {
    c->scale.fill(1);
    c->title[1] = "Ef[Ry]";
    c->title[2] = "T[K]";
    c->title[3] = "N";
  }
  ColumnSet& c = s.condtens;
  c.F = c.C = 21;
  for (int i = 0; i < 9; ++i) {
    c.title[4 + i] = FormatText("%s_%s", t.title[6], Components2[i]);
    c.title[13 + i] = FormatText("%s_%s", t.title[5], Components2[i]);
    c.title[22 + i] = FormatText("%s_%s", "kap0[W/K\u00B7m\u00B7s]", Components2[i]);
    c.scale[4 + i] = c.scale[22 + i] = t.scale[6];
    c.scale[13 + i] = t.scale[5];
  }
  // These are xx, yy and zz of each tensor: nine components lie in a row, with the diagonal ones
  // four apart.
  c.rightDefaults = {4, 8, 12};
  c.leftDefaults = {13, 17, 21};
  ColumnSet& h = s.halltens;
  h.F = h.C = 30;
  const char xyz[3] = {'x', 'y', 'z'};
  for (int i = 0; i < 27; ++i) {
    // i is split into three base-3 digits, the last running fastest: i = 5 is 0, 1, 2 and puts
    // "xyz" in column 9.
    std::string comp = {xyz[i / 9], xyz[(i / 3) % 3], xyz[i % 3]};
    h.title[4 + i] = FormatText("%s_%s", "RH[m3/C]", comp);
    h.scale[4 + i] = t.scale[7];
  }
  // The six components whose three letters all differ, from xyz (9) to zyx (25).
  h.leftDefaults = {9, 11, 15, 19, 23, 25};
  ColumnSet& m = s.invmass;
  m.F = m.C = 12;
  for (int i = 0; i < 9; ++i) m.title[4 + i] = FormatText("%s_%s", "eff.mass", Components2[i]);
  m.leftDefaults = {4, 8, 12};
  return s;
}

// Built at the first call and kept until the program ends, so the pointers from FindColumnSet stay
// valid.
const Sets& ColumnSets() {
  static const Sets sets = BuildSets();
  return sets;
}

// A mantissa directly followed by a sign and digits, without "E".
bool LostExponentForm(const std::string& s) {
  size_t i = 0, n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  // "1.25-105" gets past this test; "1.5E-05" stops at its "E" and "1.5" ends before a second
  // sign, so both are left to StrToRealOk.
  if (digits == 0 || i >= n || (s[i] != '+' && s[i] != '-')) return false;
  ++i;
  size_t exp = 0;
  while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++exp;
  return exp > 0 && i == n;
}

}  // namespace

const ColumnSet* FindColumnSet(const std::string& kind) {
  const Sets& s = ColumnSets();
  if (kind == "trace") return &s.trace;
  if (kind == "condtens") return &s.condtens;
  if (kind == "halltens") return &s.halltens;
  if (kind == "invmass") return &s.invmass;
  return nullptr;
}

bool ParseExponentReal(const std::string& text, double& value) {
  std::string s = text;
  // The search starts at the second character so that a leading sign stays with the mantissa:
  // "-1.25-105" becomes "-1.25E-105".
  size_t p = s.find('-', 1);
  if (p != std::string::npos) s.insert(p, "E");
  p = s.find('+', 1);
  if (p != std::string::npos) s.insert(p, "E");
  return StrToRealOk(s, value);
}

bool ParseTransportField(const std::string& text, double& value) {
  // "1.5-05" would read as the difference 1.5 - 5: these files never hold
  // sums, so the lost-exponent form is read as an exponent first.
  if (LostExponentForm(text) && ParseExponentReal(text, value)) return true;
  if (StrToRealOk(text, value)) return true;
  if (text.find('E') != std::string::npos) return false;
  return ParseExponentReal(text, value);
}

Jadrimo::Jadrimo() { seriesIndex.fill(-1); }

void Jadrimo::TakeExtension(const std::string& fileName) {
  std::string ext = ExtractFileExt(fileName);
  kind = ext.empty() ? std::string() : LowerCase(ext.substr(1));
}

void Jadrimo::ReportError(int code) {
  const char* text = code == 4 ? "Error #%d: Too many temperatures"
                     : code == 5 ? "Error #%d: Too many E_F"
                                 : "Error #%d: Unknown file extension";
  AddMessage(FormatText(text, code));
  ShowMessages();
  Fatal = true;
}

// On an unknown extension F, C, titles and scales keep the previous set's values, though kind has
// changed and the selection is already cleared.
bool Jadrimo::SetupColumns(const std::string& fileName) {
  TakeExtension(fileName);
  defaultZtHeader.clear();
  for (int k = 4; k <= MaxColumns; ++k) selected[k] = rightAxis[k] = false;
  const ColumnSet* set = FindColumnSet(kind);
  if (!set) {
    ReportError(6);
    return false;
  }
  F = set->F;
  C = set->C;
  for (int k = 1; k <= C; ++k) {
    title[k] = set->title[k];
    scale[k] = set->scale[k];
  }
  for (int k : set->leftDefaults) selected[k] = true;
  for (int k : set->rightDefaults) selected[k] = rightAxis[k] = true;
  return true;
}

void Jadrimo::ClearTable() {
  temps.clear();
  FermiEnergy = ComparedEF = 0;
}

// A row joins the entry whose T lies within 1e-6 of its own, or opens a new one. index returns
// that entry counted from 1, so that the caller can add derived columns; a false return has
// already set Fatal.
bool Jadrimo::StoreRow(double ef, double t, double n, const std::array<double, MaxColumns + 1>& col, int& index) {
  index = 0;
  for (int i = 1; i <= nT(); ++i)
    if (std::fabs(temps[i - 1].T - t) < 1e-6) index = i;  // the last match counts
  if (index == 0) {
    if (nT() >= MaxTemperatures) {
      ReportError(4);
      return false;
    }
    TemperatureRows r;
    r.T = t;
    // Slot 0 is set aside for the doping level, so file rows start at 1.
    r.EF.assign(1, 0.0);
    r.N.assign(1, 0.0);
    r.EFok.assign(1, 0);
    r.Nok.assign(1, 0);
    for (int k = 4; k <= MaxColumns; ++k) r.value[k].assign(1, 0.0), r.ok[k].assign(1, 0);
    temps.push_back(std::move(r));
    index = nT();
    Panels[0] = FormatText("N:%d", nT());
    ProcessMessages();
  }
  TemperatureRows& r = temps[index - 1];
  if (r.Rows() >= MaxRows) {
    ReportError(5);
    return false;
  }
  r.EF.push_back(ef);
  r.EFok.push_back(1);
  r.N.push_back(n);
  r.Nok.push_back(1);
  // Columns above F get an entry too, marked not ok, so that all vectors of a temperature keep one
  // length and share the row index.
  for (int k = 4; k <= MaxColumns; ++k) {
    r.value[k].push_back(k <= F ? col[k] * scale[k] : 0.0);
    r.ok[k].push_back(k <= F ? 1 : 0);
  }
  return true;
}

// False means either a file that cannot be opened or a full table; only the second sets Fatal. The
// old table is lost in both cases, since it is cleared before the file is opened.
bool Jadrimo::ReadTransportFile(const std::string& fileName) {
  ChartTitle = fileName + " ";
  ClearTable();
  FileName = fileName;
  TakeExtension(fileName);
  // Fermi energy from the third line of the .intrans file.
  const std::string intrans = ChangeFileExt(fileName, ".intrans");
  {
    TextFile f;
    if (f.Open(intrans) == 0) {
      f.ReadLine();
      f.ReadLine();
      std::string third = CompactSpaces(f.ReadLine()), word;
      CutHead(third, word, ' ');
      if (!StrToRealOk(word, FermiEnergy)) FermiEnergy = 0;
    } else {
      Panels[7] = FormatText("Cannot open %s; use EF=0", intrans);
    }
  }
  Panels[4] = FormatText("Ef:%8.6f", FermiEnergy);
  Volume = 0;
  if (kind == "invmass") {
    TextFile f;
    if (f.Open(ChangeFileExt(fileName, ".outputtrans")) == 0) {
      while (!f.Eof()) {
        std::string s = f.ReadLine();
        if (s.find("VOLUME:") == std::string::npos) continue;
        DelBlanksInPlace(s);
        DeleteChars(s, "\t");
        std::string head;
        CutHead(s, head, ':');
        double v = 0;
        // A value of 1000 becomes 1.4818e-22 and is shown as 148.18 in the panel.
        if (StrToRealOk(s, v)) Volume = v * Bohr3ToCm3;
        break;
      }
    }
  }
  if (Volume == 0) Volume = 1e-22;
  Panels[3] = FormatText("V[A3]:%4.2f", Volume * 1e24);
  ProcessMessages();
  TextFile f;
  if (int err = f.Open(fileName); err != 0) {
    AddMessage(err == 2 ? FormatText("%s: not found", fileName) : FormatText("%s: File access error #%d", fileName, err));
    ShowMessages();
    return false;
  }
  DerivedTracePresent = false;
  int blocks = 1, line = 0, rows = 0;
  NeMin = NeMax = 0;
  double previousT = 0;
  std::string rest;
  f.ReadLine();  // header
  while (!f.Eof()) {
    std::string s = CompactSpaces(f.ReadLine());
    ++line;
    const double lastT = previousT;
    std::string w1, w2, w3;
    CutHead(s, w1, ' ');
    CutHead(s, w2, ' ');
    CutHead(s, w3, ' ');
    double ef = 0, t = 0, n = 0;
    bool good = StrToRealOk(w1, ef) & StrToRealOk(w2, t) & StrToRealOk(w3, n);
    std::array<double, MaxColumns + 1> col{};
    for (int k = 4; k <= F; ++k) {
      std::string w;
      CutHead(s, w, ' ');
      // One bad field drops the whole row, but the remaining columns are still parsed so that each
      // bad one among them is listed. The line number counts from the first line after the header.
      if (!ParseTransportField(w, col[k])) {
        good = false;
        AddMessage(FormatText("%d: %s", line, w));
      }
    }
    rest = s;
    if (!good) continue;
    previousT = t;
    if (kind == "invmass") {
      n *= Volume;
      for (int k : {4, 8, 12}) {
        double x = col[k];
        // Diagonal values are inverted and held to 100 in size: 2 gives 0.5, 0.005 gives 100 and
        // -0.005 gives -100. This also keeps zero out of the division.
        col[k] = x > 0.01 || x < -0.01 ? 1 / x : x >= 0 ? 100 : -100;
      }
    }
    // A fall in temperature starts a new block: 100, 200, 300, 100 makes two. Dropped rows do not
    // take part, as they leave previousT alone.
    if (t < lastT) ++blocks;
    ++rows;
    if (rows % 100 == 0) {
      Panels[5] = FormatText("R:%d E:%d", rows, blocks);
      ProcessMessages();
    }
    if (rows == 1) NeMin = NeMax = n;
    NeMin = std::min(NeMin, n);
    NeMax = std::max(NeMax, n);
    int i = 0;
    if (!StoreRow(ef, t, n, col, i)) {
      f.Close();
      return false;
    }
    if (kind == "trace") {
      TemperatureRows& r = temps[i - 1];
      const int j = r.Rows();
      // These come from col and are not yet scaled; put applies the scale of the column it fills.
      // StoreRow has already pushed row j, so the derived values overwrite its zeros.
      const double S = col[5], sg = col[6], RH = col[7], k0 = col[8];
      auto put = [&](int k, double v, bool ok) {
        r.value[k][j] = ok ? v * scale[k] : 0.0;
        r.ok[k][j] = ok ? 1 : 0;
      };
      DerivedTracePresent = true;
      const double pf = S * S * sg;
      put(12, pf, true);
      put(15, std::max(0.0, k0 - S * S * sg * t), true);
      put(14, LorenzNumber * sg * t, true);
      put(16, sg * RH * t, true);
      put(13, sg * t != 0 ? k0 / (sg * t) : 0.0, sg * t != 0);
      const double wf = LorenzNumber * sg * t;
      const bool zt = wf > 1e-18 && std::fabs(S) > 1e-6;
      // sg and t cancel, leaving S * S / LorenzNumber: S = 2e-4 gives about 1.64. The limits on wf
      // and S keep the division away from zero.
      r.value[11][j] = zt ? pf * t / wf : 0.0;
      r.ok[11][j] = zt ? 1 : 0;
    }
  }
  f.Close();
  Panels[5] = FormatText("R:%d E:%d", rows, blocks);
  Panels[0] = FormatText("N:%d", nT());
  Panels[6] = FormatText("Ne,min:%5.3f Ne,max:%5.3f", NeMin, NeMax);
  ShowMessages();
  if (nT() > 0) {
    std::string text = rest + FormatText("T%1.0f:%d ", temps.back().T, temps.back().Rows());
    bool differs = false;
    // Only temperatures whose row count differs from the last one's are listed; with equal counts
    // no dialog appears.
    for (int i = 1; i < nT(); ++i)
      if (temps[i - 1].Rows() != temps.back().Rows()) {
        text += FormatText("T%1.0f:%d ", temps[i - 1].T, temps[i - 1].Rows());
        differs = true;
      }
    if (differs) GetPrompter().MessageDlg(text, mtInformation, mbOK);
  }
  ProcessMessages();
  UpDnEnabled = PartnerAvailable();
  return true;
}

int Jadrimo::SpinPartnerNames(std::string& up, std::string& dn, std::string& both) const {
  up.clear(), dn.clear(), both.clear();
  if (kind != "trace") return 0;
  const std::string base = FileName.substr(0, FileName.size() - ExtractFileExt(FileName).size());
  size_t pu = base.find("_up"), pd = base.find("_dn");
  if (pu == std::string::npos && pd == std::string::npos) return 0;
  // "_dn" wins when both markers occur. "a_dn.trace" yields "a_up.trace", "a_dn.trace" and
  // "a_up&dn.trace" by replacing the three characters at p.
  const int which = pd != std::string::npos ? 2 : 1;
  const size_t p = which == 2 ? pd : pu;
  auto with = [&](const char* marker) { return base.substr(0, p) + marker + base.substr(p + 3) + ".trace"; };
  up = with("_up");
  dn = with("_dn");
  both = with("_up&dn");
  return which;
}

bool Jadrimo::PartnerAvailable() const {
  std::string up, dn, both;
  if (SpinPartnerNames(up, dn, both) == 0) return false;
  return FileExists(up) && FileExists(dn) && !FileExists(both);
}

void Jadrimo::ComputeDopingLevel() {
  NT = 0;
  for (TemperatureRows& r : temps) {
    // An earlier run may have left T negative as its "not found" mark, so the sign is restored
    // before the new search.
    r.T = std::fabs(r.T);
    const int n = r.Rows();
    r.N[0] = 0;
    r.EF[0] = 0;
    r.EFok[0] = 0;
    for (int k = 4; k <= C; ++k) r.value[k][0] = 0, r.ok[k][0] = 0;
    int c = 0;
    for (int j = 1; j <= n - 1; ++j)
      if ((r.N[j] - N0) * (r.N[j + 1] - N0) < 0) c = j;
    if (c > 0) {
      ++NT;
      const double w1 = std::fabs(r.N[c] - N0), w2 = std::fabs(r.N[c + 1] - N0), m = w1 + w2;
      if (m > 0) {
        // Each row is weighted by the other row's distance from N0: with N0 = 0.02 between N =
        // 0.05 and -0.05, w1 is 0.03 and w2 is 0.07, so EF values of 0.50 and 0.51 give 0.503.
        r.EF[0] = (w2 * r.EF[c] + w1 * r.EF[c + 1]) / m;
        r.EFok[0] = 1;
        for (int k = 4; k <= C; ++k) {
          r.value[k][0] = (w2 * r.value[k][c] + w1 * r.value[k][c + 1]) / m;
          r.ok[k][0] = 1;
        }
      }
    } else {
      r.T = -r.T;
    }
  }
  // The "E_F" series holds the temperatures with a doping level, in order.
  std::vector<std::pair<double, double>> efSeries;
  for (const TemperatureRows& r : temps)
    if (r.T >= 0 && r.EFok[0]) efSeries.emplace_back(r.T, r.EF[0]);
  ComparedText.clear();
  if (!efSeries.empty()) {
    // Here SelectedTemperature counts among the temperatures that have a doping level, not among
    // all of temps.
    int p = ClampIntBetween(1, static_cast<int>(efSeries.size()), SelectedTemperature);
    ComparedEF = efSeries[p - 1].second;
    ComparedText = FormatText("Ef(%1.0fK)=%8.6f", efSeries[p - 1].first, ComparedEF);
  }
  PlotAgainstTemperature(0);
  Panels[4] = FormatText("Ef:%8.6f %s", FermiEnergy, ComparedText);
  if (FermiEnergy > 0) StatusColor = std::fabs(FermiEnergy - ComparedEF) > 0.001 ? LightRed : 0;
}

const std::string Jadrimo::VersionLine = VersionText("Jadrimo", "15.05.2025", "lamlor");

bool Jadrimo::OpenTransportFile(const std::string& fileName) {
  if (!SetupColumns(fileName)) return false;
  if (ReadTransportFile(fileName)) ComputeDopingLevel();
  // A file that could not be opened still gives true, because Fatal stays false and the program
  // can go on.
  return !Fatal;
}

bool Jadrimo::StartUp(const std::vector<std::string>& args) {
  FileName.clear();
  kind.clear();
  N0 = NeMin = NeMax = 0;
  std::string file;
  // First pass: any argument that is no switch makes the first argument
  // the transport file.
  for (const std::string& a : args)
    if (a.empty() || a[0] != '-') {
      file = args[0];
      // This has to come before the switches are read, since "-zt" acts only once kind is "trace".
      if (!SetupColumns(file)) return true;
      break;
    }
  bool ex = false, ud = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() < 2 || a[0] != '-') continue;
    const std::string name = LowerCase(a.substr(1));
    if (name == "ex") ex = true;
    if (name == "ud") ud = true;
    if (name == "zt" && kind == "trace") SelectZtColumns();
    if (name == "ne" && i + 1 < args.size()) {
      double v = 0;
      if (StrToRealOk(args[i + 1], v)) {
        N0 = v;
        DopingSpin = static_cast<int>(PascalRound(v * 100));
      }
      // The number is stepped over so that a negative one is not taken for a switch.
      ++i;
    }
  }
  BuildSeries();
  if (Fatal) return true;
  if (!file.empty() && ReadTransportFile(file)) ComputeDopingLevel();
  ShowMessages();
  if (Fatal) return true;
  if (ud) CombineSpinChannels();
  // "-ex" asks for closing only after the read, the doping level and any spin sum are done.
  return ex;
}

}  // namespace jadrimo
