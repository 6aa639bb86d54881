// The transport program's logic: column sets, the transport-file reader
// (fields, temperatures, inverse masses, derived trace columns, companion
// files) and the doping level against numpy.interp.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "suite/common/messages.h"
#include "suite/common/unit_pom.h"
#include "suite/tools/jadrimo/jadrimo.h"
#include "suite/tools/tests/save_check.h"

namespace {

using namespace jadrimo;
namespace fs = std::filesystem;

class JadrimoTest : public ::testing::Test {
protected:
  void SetUp() override {
    morvelan::ClearMessages();
    morvelan::SetPrompter(&prompter);
    dir = fs::temp_directory_path() / ("jadrimo_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    morvelan::SetPrompter(nullptr);
    fs::remove_all(dir);
    morvelan::ClearMessages();
  }
  std::string Write(const std::string& name, const std::string& text) {
    std::string p = (dir / name).string();
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  bool Load(Jadrimo& j, const std::string& path) { return j.SetupColumns(path) && j.ReadTransportFile(path); }
  morvelan::ScriptedPrompter prompter;
  fs::path dir;
};

TEST_F(JadrimoTest, ColumnSetsByKind) {
  Jadrimo j;
  ASSERT_TRUE(j.SetupColumns("a.condtens"));
  EXPECT_EQ(j.C, 21);
  EXPECT_TRUE(j.selected[4] && j.rightAxis[4] && j.selected[13] && !j.rightAxis[13]);
  EXPECT_EQ(j.title[4], "s/t[1/Ohm\u00B7m\u00B7fs]_xx");
  EXPECT_EQ(j.scale[13], 1e6);
  ASSERT_TRUE(j.SetupColumns("a.halltens"));
  EXPECT_FALSE(j.selected[4]);  // nothing of condtens stays selected
  EXPECT_TRUE(j.selected[9]);
  EXPECT_EQ(j.title[9], "RH[m3/C]_xyz");
  EXPECT_EQ(j.title[30], "RH[m3/C]_zzz");
  ASSERT_TRUE(j.SetupColumns("b.invmass"));
  EXPECT_EQ(j.title[4], "eff.mass_xx");
  EXPECT_EQ(j.title[12], "eff.mass_zz");
  ASSERT_TRUE(j.SetupColumns("c.TRACE"));
  EXPECT_EQ(j.kind, "trace");
  EXPECT_DOUBLE_EQ(j.scale[13], 40933203.20473654);
  EXPECT_TRUE(j.selected[5] && j.selected[11] && j.rightAxis[11]);
  EXPECT_FALSE(j.Fatal);
  EXPECT_FALSE(j.SetupColumns("d.xyz"));
  EXPECT_TRUE(j.Fatal);
  EXPECT_EQ(prompter.Messages().back(), "Error #6: Unknown file extension");
}

TEST_F(JadrimoTest, TransportFieldsKeepTheirExponents) {
  struct Case {
    std::string text;
    bool ok;
    double value;
  };
  const std::vector<Case> cases = {{"-1.5-05", true, -1.5e-05}, {"1.5-05", true, 1.5e-05},   {"1.25-105", true, 1.25e-105},
                                   {"1.0E-3", true, 0.001},     {"-0.5", true, -0.5},        {"2.5+03", true, 2500},
                                   {"abc", false, 0},           {"1.0E-3x", false, 0}};
  for (const Case& c : cases) {
    double v = 0;
    EXPECT_EQ(ParseTransportField(c.text, v), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(v, c.value) << c.text;
  }
  // Outside the reader the foundation's rule stands: "5-3" is 2.
  double v = 0;
  ASSERT_TRUE(morvelan::StrToRealOk("5-3", v));
  EXPECT_EQ(v, 2);
}

TEST_F(JadrimoTest, ReaderTemperaturesBlankLinesAndCompanions) {
  Write("t.intrans", "a\nb\n0.55 more\n");
  std::string trace = "header\n"
                      "0.5 300 -1 1 1e-4 1e18 1e-9 1e13 1 1\n"
                      "0.5 300.0000001 -1 1 1e-4 1e18 1e-9 1e13 1 1\n"
                      "0.5 300.00001 -1 1 1e-4 1e18 1e-9 1e13 1 1\n"
                      "\n"
                      "0.6 300 1 1 0 1e18 1e-9 1e13 1 1\n"
                      "0.6 0 2 1 1e-4 1e18 1e-9 1e13 1 1\n";
  Jadrimo j;
  ASSERT_TRUE(Load(j, Write("t.trace", trace)));
  EXPECT_EQ(j.FermiEnergy, 0.55);
  ASSERT_EQ(j.nT(), 3);  // 300 (3 rows), 300.00001 (1), 0 (1)
  EXPECT_EQ(j.temps[0].Rows(), 3);
  EXPECT_EQ(j.Panels[6], "Ne,min:-1.000 Ne,max:2.000");
  // The blank line (data line 4): one message per data column 4..10, in one dialog.
  std::vector<std::string> shown = prompter.Messages();
  ASSERT_GE(shown.size(), 2u);
  std::string blank;
  for (int k = 4; k <= 10; ++k) blank += std::string(k > 4 ? "\r\n" : "") + "4: ";
  EXPECT_EQ(shown[0], blank);
  EXPECT_EQ(shown[1], "T0:1 T300:3 ");  // row counts that differ from the last
  // Derived columns of row 1 (S 1e-4, s 1e18, RH 1e-9, k0 1e13, T 300).
  const TemperatureRows& r = j.temps[0];
  const double S = 1e-4, s = 1e18, T = 300, k0 = 1e13, L0 = LorenzNumber;
  EXPECT_DOUBLE_EQ(r.value[12][1], S * S * s * 1e-12);
  EXPECT_DOUBLE_EQ(r.value[15][1], (k0 - S * S * s * T) * 1e-15);
  EXPECT_DOUBLE_EQ(r.value[14][1], L0 * s * T * 1e-15);
  EXPECT_DOUBLE_EQ(r.value[16][1], s * 1e-9 * T * 1e-15);
  EXPECT_DOUBLE_EQ(r.value[13][1], k0 / (s * T) / L0);
  EXPECT_DOUBLE_EQ(r.value[11][1], S * S / L0);
  // S = 0: ZT 0 with its flag cleared, the row kept.
  EXPECT_EQ(r.value[11][3], 0);
  EXPECT_EQ(r.ok[11][3], 0);
  EXPECT_EQ(r.ok[4][3], 1);
  // T = 0: the Lorenz ratio is invalid, column 15 is k0.
  const TemperatureRows& z = j.temps[2];
  EXPECT_EQ(z.T, 0);
  EXPECT_EQ(z.ok[13][1], 0);
  EXPECT_DOUBLE_EQ(z.value[15][1], k0 * 1e-15);
  EXPECT_EQ(z.value[11][1], 0);
  EXPECT_TRUE(j.DerivedTracePresent);

  Write("two.intrans", "a\nb\n");
  Jadrimo k;
  ASSERT_TRUE(Load(k, Write("two.trace", "h\n0.5 300 1 1 1 1 1 1 1 1\n")));
  EXPECT_EQ(k.FermiEnergy, 0);
  Jadrimo m;
  EXPECT_FALSE(Load(m, (dir / "missing.trace").string()));
  EXPECT_EQ(m.Panels[7], "Cannot open " + (dir / "missing.intrans").string() + "; use EF=0");
}

TEST_F(JadrimoTest, InverseMassesBecomeMassesAndTheVolumeScalesN) {
  Write("m.outputtrans", "junk\n  VOLUME:  \t 1000.0 \n");
  Jadrimo j;
  ASSERT_TRUE(Load(j, Write("m.invmass", "h\n0.5 300 2 0.005 0 0 0 -0.005 0 0 0 0.02\n")));
  const TemperatureRows& r = j.temps[0];
  EXPECT_DOUBLE_EQ(j.Volume, 1000.0 * Bohr3ToCm3);
  EXPECT_DOUBLE_EQ(r.N[1], 2 * j.Volume);
  EXPECT_EQ(r.value[4][1], 100);
  EXPECT_EQ(r.value[8][1], -100);
  EXPECT_EQ(r.value[12][1], 50);
  EXPECT_EQ(j.Panels[3], "V[A3]:148.18");
}

TEST_F(JadrimoTest, TooManyTemperaturesStopsTheRead) {
  std::string text = "h\n";
  for (int t = 1; t <= 181; ++t) text += "0.5 " + std::to_string(t) + " 1 1 1 1 1 1 1 1\n";
  Jadrimo j;
  EXPECT_FALSE(Load(j, Write("many.trace", text)));
  EXPECT_TRUE(j.Fatal);
  EXPECT_EQ(prompter.Messages().back(), "Error #4: Too many temperatures");
}

TEST_F(JadrimoTest, DopingLevelEqualsNumpyInterp) {
  fs::copy_file(std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/doping.trace", dir / "doping.trace");
  Jadrimo j;
  ASSERT_TRUE(Load(j, (dir / "doping.trace").string()));
  ASSERT_EQ(j.nT(), 3);
  j.N0 = 0.25;
  j.ComputeDopingLevel();
  EXPECT_EQ(j.NT, 3);
  std::ifstream ref(std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/doping_reference.txt");
  std::string line;
  std::getline(ref, line);
  for (int i = 0; i < 3; ++i) {
    double t = 0, ef = 0;
    ref >> t >> ef;
    EXPECT_EQ(j.temps[i].T, t);
    EXPECT_NEAR(j.temps[i].EF[0], ef, 1e-12);
    for (int k = 4; k <= 10; ++k) {
      double v = 0;
      ref >> v;
      EXPECT_NEAR(j.temps[i].value[k][0], v, 1e-9 * std::max(1.0, std::fabs(v))) << t << " " << k;
    }
  }
}

TEST_F(JadrimoTest, DopingCrossingsAndStatusColour) {
  auto table = [&](const std::vector<double>& n) {
    std::string text = "h\n";
    for (size_t i = 0; i < n.size(); ++i)
      text += std::to_string(0.5 + 0.01 * i) + " 300 " + std::to_string(n[i]) + " 1 1 1 1 1 1 1\n";
    return Write("x.trace", text);
  };
  Jadrimo a;
  ASSERT_TRUE(Load(a, table({-0.2, -0.1, 0.1, 0.2})));
  a.ComputeDopingLevel();
  EXPECT_DOUBLE_EQ(a.temps[0].EF[0], (0.51 + 0.52) / 2);
  Jadrimo b;
  ASSERT_TRUE(Load(b, table({0.5, -0.5, 0.5})));
  b.ComputeDopingLevel();
  EXPECT_DOUBLE_EQ(b.temps[0].EF[0], (0.51 + 0.52) / 2);  // the last crossing
  b.N0 = 5;
  b.ComputeDopingLevel();
  EXPECT_EQ(b.NT, 0);
  EXPECT_EQ(b.temps[0].T, -300);
  b.N0 = 0;
  b.ComputeDopingLevel();
  EXPECT_EQ(b.temps[0].T, 300);

  // E_F 0.5508 at the doping level against 0.55 keeps the colour; 0.552 not.
  Write("x.intrans", "a\nb\n0.55\n");
  for (auto [ef, colour] : {std::pair{0.5508, 0u}, std::pair{0.552, LightRed}}) {
    Jadrimo c;
    std::string text = "h\n" + std::to_string(ef - 0.001) + " 300 -1 1 1 1 1 1 1 1\n" + std::to_string(ef + 0.001) +
                       " 300 1 1 1 1 1 1 1 1\n";
    ASSERT_TRUE(Load(c, Write("x.trace", text)));
    c.ComputeDopingLevel();
    EXPECT_NEAR(c.ComparedEF, ef, 1e-12);
    EXPECT_EQ(c.StatusColor, colour) << ef;
  }
}

TEST_F(JadrimoTest, SpinPartners) {
  std::string up = Write("Bi_up.trace", "h\n0.5 300 1 1 1 1 1 1 1 1\n");
  Write("Bi_dn.trace", "h\n");
  Jadrimo j;
  ASSERT_TRUE(Load(j, up));
  std::string u, d, both;
  EXPECT_EQ(j.SpinPartnerNames(u, d, both), 1);
  EXPECT_EQ(both, (dir / "Bi_up&dn.trace").string());
  EXPECT_TRUE(j.UpDnEnabled);
  Write("Bi_up&dn.trace", "h\n");
  EXPECT_FALSE(j.PartnerAvailable());
}

}  // namespace

namespace {

// Two temperatures, two rows each with N = -1 and 1 and equal data fields.
class JadrimoExportTest : public JadrimoTest {
protected:
  std::string Bi2Te3() {
    std::string text = "header\n";
    for (const char* ef : {"0.5", "0.6"})
      for (const char* t : {"300", "400"})
        text += std::string(ef) + " " + t + (std::string(ef) == "0.5" ? " -1" : " 1") + " 1 1e-4 1e18 1e-9 1e13 1 1\n";
    return Write("Bi2Te3.trace", text);
  }
  // The table loaded, doped with 0.25 holes, plotted against temperature.
  bool HoleDopedTemperaturePlot(Jadrimo& j) {
    if (!Load(j, Bi2Te3())) return false;
    j.DopingSpin = 25;
    j.N0 = 0.25;
    j.ComputeDopingLevel();
    j.PlotAgainstTemperature(0);
    return true;
  }
  static std::string Golden(const std::string& name) {
    std::ifstream f(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/" + name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
};

TEST_F(JadrimoExportTest, ZtTableOfTheTemperaturePlot) {
  Jadrimo j;
  ASSERT_TRUE(Load(j, Bi2Te3()));
  j.DopingSpin = -50;
  j.N0 = -0.5;
  j.ComputeDopingLevel();
  j.PlotAgainstTemperature(0);
  const auto before = j.selected;
  j.SelectZtColumns();
  ASSERT_TRUE(j.SaveTable(""));
  j.RestoreChecked();
  EXPECT_EQ(j.selected, before);
  EXPECT_EQ(j.LastSaved, (dir / "Bi2Te3.bto_tra_ZT_EF0050").string());
  EXPECT_EQ(ReadFile(j.LastSaved), Golden("Bi2Te3.bto_tra_ZT_EF0050"));
  EXPECT_EQ(j.Panels[7], "Saved in Bi2Te3.bto_tra_ZT_EF0050");
  // From the energy plot the name ends in _ZT_T and line 1 names T.
  j.PlotAgainstEnergy(1);
  ASSERT_TRUE(j.SaveTable(""));
  EXPECT_EQ(j.LastSaved, (dir / "Bi2Te3.bto_tra_ZT_T").string());
  EXPECT_EQ(ReadFile(j.LastSaved).substr(0, 15), "T[K]: 300.00\n  ");
}

TEST_F(JadrimoExportTest, SaveCheckedNamesAndHiddenEF) {
  Jadrimo j;
  ASSERT_TRUE(HoleDopedTemperaturePlot(j));
  j.series[0].visible = false;  // "E_F" hidden through the legend
  std::string chosen = (dir / "checked").string();
  ASSERT_TRUE(j.SaveTable(chosen));
  EXPECT_EQ(j.LastSaved, chosen + "_h0025");
  EXPECT_EQ(ReadFile(j.LastSaved), Golden("checked_h0025.dat"));
  j.DopingSpin = 0;
  ASSERT_TRUE(j.SaveTable(chosen));
  EXPECT_EQ(j.LastSaved, chosen);
  j.DopingSpin = -50;
  ASSERT_TRUE(j.SaveTable(chosen));
  EXPECT_EQ(j.LastSaved, chosen + "_e-0050");
}

TEST_F(JadrimoExportTest, CondtensColoursAndLegendAxis) {
  Jadrimo c;
  ASSERT_TRUE(c.SetupColumns("x.condtens"));
  c.BuildSeries();
  const PlotSeriesData& sxx = c.series[c.seriesIndex[4]];
  const PlotSeriesData& Sxx = c.series[c.seriesIndex[13]];
  EXPECT_EQ(sxx.color, Sxx.color);
  EXPECT_TRUE(sxx.hollow);
  EXPECT_FALSE(Sxx.hollow);
  Jadrimo t;
  ASSERT_TRUE(t.SetupColumns("x.trace"));
  t.BuildSeries();
  EXPECT_EQ(t.series[t.seriesIndex[11]].title, "ZT_DFT [YR]");
  t.YRDown = true;
  t.series[t.seriesIndex[10]].visible = true;  // "chi" ticked in the legend
  t.ApplyLegendChecks();
  EXPECT_EQ(t.series[t.seriesIndex[10]].title, "chi[m3/mol] [YR]");
  t.series[t.seriesIndex[10]].visible = false;
  t.ApplyLegendChecks();
  t.YRDown = false;
  t.series[t.seriesIndex[10]].visible = true;
  t.ApplyLegendChecks();
  EXPECT_EQ(t.series[t.seriesIndex[10]].title, "chi[m3/mol]");
  EXPECT_FALSE(t.rightAxis[10]);
}

TEST_F(JadrimoExportTest, SpinChannelsCombine) {
  const std::string head = "        T(K)           E_F            S[uV]";
  auto table = [&](const std::string& name, const std::string& doping, const std::string& h,
                   const std::vector<std::string>& rows) {
    std::string text = "Ne at E_F: " + doping + "\n" + h + "\n";
    for (const auto& r : rows) text += r + "\n";
    Write(name, text);
  };
  Write("X_up.trace", "h\n0.5 300 1 1 1 1 1 1 1 1\n");
  Jadrimo j;
  ASSERT_TRUE(Load(j, (dir / "X_up.trace").string()));
  j.DopingSpin = 5;
  j.PlotAgainstTemperature(0);
  std::string up, dn, both;
  ASSERT_TRUE(j.SpinZtNames(up, dn, both));
  EXPECT_EQ(both, (dir / "X_up&dn.bto_tra_ZT_EF0005").string());
  const std::string row = "300.00 0.55 100 2000 1.5 0.02 0.4 0.02 1.2";
  table("X_up.bto_tra_ZT_EF0005", "-0.050", head, {row, row});
  table("X_dn.bto_tra_ZT_EF0005", "0.050", head, {row});
  // Without a ZT selection the default header is empty: stopped there.
  EXPECT_FALSE(j.CombineSpinChannels());
  EXPECT_EQ(morvelan::MessageCollector.text.substr(0, 18), "Default Headers:\r\n");
  morvelan::ClearMessages();
  j.SelectZtColumns();
  const std::string zt = "T(K) E_F S[uV] s/t[1/Ohm\u00B7m\u00B7fs] R_H[mm3/C] k_e/t[W/K\u00B7m\u00B7fs] ZT_DFT "
                         "PF/t[mW/K2\u00B7m\u00B7fs] Lor_rel";
  EXPECT_EQ(j.defaultZtHeader, zt);
  table("X_up.bto_tra_ZT_EF0005", "-0.050", zt, {row, row});
  table("X_dn.bto_tra_ZT_EF0005", "0.050", zt, {row});
  ASSERT_TRUE(j.CombineSpinChannels()) << morvelan::MessageCollector.text;
  std::string out = ReadFile(both);
  std::istringstream lines(out);
  std::string l1, l2, r1, r2;
  std::getline(lines, l1);
  std::getline(lines, l2);
  std::getline(lines, r1);
  EXPECT_FALSE(std::getline(lines, r2));  // the shorter input ends it
  EXPECT_EQ(l1, "Ne at E_F: -0.050");
  std::istringstream v(r1);
  double T, E, S, sigma, X5, K, ZT, PF, L9;
  v >> T >> E >> S >> sigma >> X5 >> K >> ZT >> PF >> L9;
  EXPECT_EQ(T, 300);
  EXPECT_DOUBLE_EQ(E, 0.55);
  EXPECT_DOUBLE_EQ(S, 100);
  EXPECT_DOUBLE_EQ(sigma, 2000);
  EXPECT_DOUBLE_EQ(X5, 1.5);
  EXPECT_DOUBLE_EQ(K, 0.02);  // the channel's k_e/t
  EXPECT_DOUBLE_EQ(L9, 0.6);
  // PF from S and sigma in SI units: (1e-4)^2 * 2e18 * 1e-12.
  EXPECT_DOUBLE_EQ(PF, 0.02);
  // A header mismatch.
  table("X_dn.bto_tra_ZT_EF0005", "0.050", zt + " x", {row});
  EXPECT_FALSE(j.CombineSpinChannels());
  EXPECT_EQ(morvelan::MessageCollector.text, "Headers:\r\n" + zt + " <> \r\n" + zt + " x");
}

}  // namespace

namespace {

TEST_F(JadrimoTest, CommandLineInTwoPasses) {
  std::string x = Write("X.trace", "h\n0.5 300 -1 1 1e-4 1e18 1e-9 1e13 1 1\n0.6 300 1 1 1e-4 1e18 1e-9 1e13 1 1\n");
  Jadrimo j;
  EXPECT_FALSE(j.StartUp({x, "-ne", "0.25", "-zt"}));
  EXPECT_EQ(j.DopingSpin, 25);
  EXPECT_EQ(j.N0, 0.25);
  EXPECT_TRUE(j.selected[13] && j.selected[7]);
  EXPECT_EQ(j.NT, 1);
  EXPECT_EQ(j.series[0].points.size(), 1u);
  EXPECT_EQ(Jadrimo::VersionLine, "Jadrimo V250515lamlor");
  // "-ne 0.25 X.trace": the first argument is taken as the file: error 6.
  Jadrimo k;
  EXPECT_TRUE(k.StartUp({"-ne", "0.25", x}));
  EXPECT_TRUE(k.Fatal);
  EXPECT_EQ(prompter.Messages().back(), "Error #6: Unknown file extension");
  Jadrimo m;
  EXPECT_TRUE(m.StartUp({Write("X.xyz", "")}));
  // A negative value after "ne" is consumed by it; "ex" closes.
  Jadrimo n;
  EXPECT_TRUE(n.StartUp({x, "-NE", "-0.5", "-ex"}));
  EXPECT_FALSE(n.Fatal);
  EXPECT_EQ(n.DopingSpin, -50);
}

}  // namespace

namespace {

// A table that cannot be written, into a folder that is gone or onto a
// disk that fills part-way, is named with the reason and leaves no file:
// the table written before stays whole. (What the tables hold, read back,
// the tests above compare with their golden files.)
TEST_F(JadrimoExportTest, AFailedTableIsNamedAndLeavesNoFile) {
  Jadrimo j;
  ASSERT_TRUE(HoleDopedTemperaturePlot(j));
  const std::string chosen = (dir / "checked").string();
  ASSERT_TRUE(j.SaveTable(chosen));
  const std::string written = ReadFile(chosen + "_h0025");
  const std::vector<std::string> before = save_check::NamesIn(dir);
  struct Case {
    const char* what;
    std::string chosen, file, reason;
    rlim_t cut;
  };
  const Case cases[] = {
      {"disk full", chosen, chosen + "_h0025", "File too large", 16},
      {"folder gone", (dir / "gone" / "checked").string(), (dir / "gone" / "checked_h0025").string(),
       "No such file or directory", RLIM_INFINITY},
  };
  for (const Case& c : cases) {
    morvelan::ClearMessages();
    bool saved = true;
    save_check::WithFilesCutAt(c.cut, [&] { saved = j.SaveTable(c.chosen); });
    EXPECT_FALSE(saved) << c.what;
    EXPECT_EQ(morvelan::MessageCollector.text.substr(0, morvelan::MessageCollector.text.find_last_not_of("\r\n") + 1),
              "Cannot write " + c.file + ": " + c.reason)
        << c.what;
    EXPECT_EQ(save_check::NamesIn(dir), before) << c.what << ": a file left";
  }
  EXPECT_EQ(ReadFile(chosen + "_h0025"), written);
  morvelan::ClearMessages();
}

}  // namespace
