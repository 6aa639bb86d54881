// The settings file: the first save against the keys and defaults of the
// tables (golden), refusals value by value, items of lists, keys read only
// for some cells or instruments, the cell type's defaults replaced by the
// file, and a save that cannot be written.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "suite/common/unit_pom.h"
#include "suite/crandel/control/crandel_settings.h"
#include "suite/crandel/instruments/buffered_voltmeter.h"
#include "suite/crandel/tests/bench.h"

namespace crandel {
namespace {

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

class Settings_Test : public ::testing::Test {
 protected:
  void start(const std::vector<std::string>& switches) {
    bench.reset();  // one bench at a time: the old one's exit resets the modules
    bench = std::make_unique<CrandelBench>(switches);
    Settings.reset();
    ApplyCellDefaults();
  }
  void TearDown() override {
    Settings.reset();
    bench.reset();
  }
  void write(const std::string& text) { std::ofstream(Settings.OptionsFile, std::ios::binary) << text; }
  std::unique_ptr<CrandelBench> bench;
};

TEST_F(Settings_Test, FirstSaveWritesEveryKeyOfTheTables) {
  start({});
  EXPECT_EQ(Settings.OptionsFile, morvelan::JoinPath(morvelan::MorvIni.MorvIniDir, "Crandel.ini"));
  ASSERT_TRUE(SaveOptions(Settings.OptionsFile));
  std::vector<std::string> want = lines_of(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/options_first_save.txt");
  for (std::string& line : want) {
    if (line == "Data_directory=<DATA>") line = "Data_directory=" + bench->State().DataDirectory;
    if (line == "Parameters_directory=<PARAMETERS>") line = "Parameters_directory=" + bench->State().ParametersFolder;
  }
  EXPECT_EQ(lines_of(Settings.OptionsFile), want);
  EXPECT_EQ(Settings.Caption, "Options - " + Settings.OptionsFile);
  // Read back unchanged.
  const CrandelSettings_Type before = Settings;
  LoadOptions(Settings.OptionsFile);
  EXPECT_EQ(Settings.ResBands[4].UpperOhm, before.ResBands[4].UpperOhm);
  EXPECT_EQ(Settings.Minimum_time_between, 1.5);
}

TEST_F(Settings_Test, RefusedValuesKeepTheSetting) {
  start({});
  Settings.ResBands[3].Range = 5;
  Settings.GraphSet = {0, 1, 1, 1, 1, 1, 1};
  int nano_defaults = 0, mult_defaults = 0;
  bench->State().Hooks.NanoKeitSetDefaults = [&] { ++nano_defaults; };
  bench->State().Hooks.MultKeitSetDefaults = [&] { ++mult_defaults; };
  write("[CryoMagnet]\nCritical temperature[K]=2\n"
        "[Thermal_Gradient]\nMinimal_Gradient[K]=0,25\nRepeat_Gradient=x\n"
        "[Temperature_Stability]\nMinimum_time_between[sec]=0\n"
        "[High2pRes]\n2pRes_Range=1;2;9;4;\n2pRes[Ohm]=0.5;2e5;;1e13;\n2pRes_Ntrig=1;800;10\n"
        "[Refrigerator]\nCritical_Magnetic_Field[T]=-0.5\n"
        "[Voltmeters]\nNanovoltmeter_DefaultTRIG=50\nMultimeter_DefaultNPLC=4\n"
        "[Graphs_of_Readings]\nSet=3;7;x;5;40;9;\n");
  LoadOptions(Settings.OptionsFile);
  EXPECT_EQ(Settings.Critical_Temperature, 3.7);
  EXPECT_EQ(Settings.Minimal_Gradient, 0.25);  // a comma works as the decimal separator
  EXPECT_EQ(Settings.Repeat_Gradient, 3);
  EXPECT_EQ(Settings.Minimum_time_between, 1.5);
  const std::array<int, 5> ranges{0, 1, 2, 5, 4};
  for (size_t k = 1; k <= 4; ++k) {
    EXPECT_EQ(Settings.ResBands[k].Range, ranges[k]) << k;
    EXPECT_EQ(Settings.TwoPointRanges[k], ranges[k]) << k;
  }
  EXPECT_EQ(Settings.ResBands[1].UpperOhm, 1e4);  // 0.5 below 1
  EXPECT_EQ(Settings.ResBands[2].UpperOhm, 2e5);
  EXPECT_EQ(Settings.ResBands[3].UpperOhm, 3e7);  // empty item
  EXPECT_EQ(Settings.ResBands[4].UpperOhm, 3e9);  // above 1e12
  EXPECT_EQ(Settings.ResBands[1].Ntrig, 10);
  EXPECT_EQ(Settings.ResBands[2].Ntrig, 800);
  EXPECT_EQ(Settings.Critical_Magnetic_Field, -0.5);  // the file's value as read
  EXPECT_EQ(Settings.Nanovoltmeter_DefaultTRIG, 50);
  EXPECT_EQ(Settings.Multimeter_DefaultNPLC, 4);
  EXPECT_EQ(nano_defaults, 1);
  EXPECT_EQ(mult_defaults, 1);
  EXPECT_EQ(Settings.GraphSet, (std::array<int, 7>{0, 3, 7, 1, 5, 1, 9}));
  EXPECT_EQ(bench->View.Texts("GraphQuantity3"), std::vector<std::string>{});
  EXPECT_EQ(bench->View.Texts("GraphQuantity6"), std::vector<std::string>{"9"});
  EXPECT_EQ(GraphSetText(), "3;7;1;5;1;9;");
}

// The file's voltmeter defaults reach the instruments, clamped to each
// family's limits (2..800 readings; NPLC 1..50 on the 2182A, 1..10 on the
// 2001), and the settings keep the clamped values.
TEST_F(Settings_Test, VoltmeterDefaultsReachTheInstruments) {
  const struct {
    std::string file;
    int nano_trig, nano_nplc, mult_trig, mult_nplc;
  } cases[] = {
      {"[Voltmeters]\nNanovoltmeter_DefaultTRIG=40\nNanovoltmeter_DefaultNPLC=5\n"
       "Multimeter_DefaultTRIG=20\nMultimeter_DefaultNPLC=3\n",
       40, 5, 20, 3},
      {"[Voltmeters]\nNanovoltmeter_DefaultTRIG=900\nNanovoltmeter_DefaultNPLC=0\n"
       "Multimeter_DefaultTRIG=1\nMultimeter_DefaultNPLC=12\n",
       800, 1, 2, 10},
  };
  for (const auto& c : cases) {
    start({"-MeasCell_LTSSEFilm"});  // a cell with both the 2182A and the 2001
    write(c.file);
    LoadOptions(Settings.OptionsFile);
    EXPECT_EQ(NanoKeit.DefaultTrig, c.nano_trig) << c.file;
    EXPECT_EQ(NanoKeit.DefaultNplc, c.nano_nplc) << c.file;
    EXPECT_EQ(NanoKeit.BurstTrig, c.nano_trig) << c.file;
    EXPECT_EQ(MultKeit.DefaultTrig, c.mult_trig) << c.file;
    EXPECT_EQ(MultKeit.DefaultNplc, c.mult_nplc) << c.file;
    EXPECT_EQ(MultKeit.BurstNplc, c.mult_nplc) << c.file;
    EXPECT_EQ(Settings.Nanovoltmeter_DefaultTRIG, c.nano_trig) << c.file;
    EXPECT_EQ(Settings.Multimeter_DefaultNPLC, c.mult_nplc) << c.file;
    EXPECT_FALSE(bench->View.Texts("LabelNanoTrigNplc").empty());
    EXPECT_FALSE(bench->View.Texts("LabelMultTrigNplc").empty());
  }
}

TEST_F(Settings_Test, KeysReadOnlyForSomeCells) {
  struct Case {
    std::vector<std::string> switches;
    std::string file;
    bool nano_open;
    int channel;
    double tmax;
    bool first_enabled;
    int nano_trig;
  };
  const std::string voltmeters = "[Voltmeters]\nNanovoltmeter_DefaultTRIG=50\n";
  for (const Case& c : {
           // LT-BULK: the key chooses nanoV when the nanovoltmeter is open; missing means deltV.
           Case{{}, "[Advanced]\ndeltaV_measured_by_NanoVoltMeter=1\n" + voltmeters, true, Channel_NanoV, 350, true, 50},
           Case{{}, "[Advanced]\ndeltaV_measured_by_NanoVoltMeter=1\n", false, Channel_DeltV, 350, true, 10},
           Case{{}, "[Advanced]\nSave_diffusivity=1\n", true, Channel_DeltV, 350, true, 10},
           // LT-FILM: ignored (deltV); no 2182A, its keys unread.
           Case{{"-MeasCell_LTSebFilm"}, "[Advanced]\ndeltaV_measured_by_NanoVoltMeter=1\n" + voltmeters, true,
                Channel_DeltV, 350, true, 10},
           // LT-SSE: nanoV by the cell, whatever the key.
           Case{{"-MeasCell_LTSSEFilm"}, "[Advanced]\ndeltaV_measured_by_NanoVoltMeter=0\n", true, Channel_NanoV, 350,
                false, 10},
           // HT-BULK: the file replaces the cell's 1000 K; the first diffusivity series stays off.
           Case{{"-MeasCell_HTSebBulk"},
                "[Temperature_Program]\nMeasurement_temperature_Maximum[K]=800\n[Diffusivity]\nDiffusivity_First_Enabled=1\n" +
                    voltmeters,
                true, Channel_DeltV, 800, false, 10},
       }) {
    start(c.switches);
    bench->State().Hooks.NanoVoltmeterOpen = [&] { return c.nano_open; };
    UpdateSeebeckVoltageChannel();
    write(c.file);
    LoadOptions(Settings.OptionsFile);
    EXPECT_EQ(Settings.SeebeckVoltageChannel, c.channel) << c.file;
    EXPECT_EQ(Settings.Measurement_temperature_Maximum, c.tmax) << c.file;
    EXPECT_EQ(Settings.Diffusivity_First_Enabled, c.first_enabled) << c.file;
    EXPECT_EQ(Settings.Nanovoltmeter_DefaultTRIG, c.nano_trig) << c.file;
  }
  EXPECT_EQ(Settings.Measurement_temperature_Minimum, 270);
  EXPECT_EQ(bench->State().ThermocoupleType, 0);
}

TEST_F(Settings_Test, MissingFileChangesNothingAndUnwritableFileFails) {
  start({});
  LoadOptions(Settings.OptionsFile);  // no file yet
  EXPECT_TRUE(Settings.Caption.empty());
  const std::string path = (bench->Root / "no_such_folder" / "Crandel.ini").string();
  EXPECT_FALSE(SaveOptions(path));
  ASSERT_EQ(bench->Prompter.Messages().size(), 1u);
  EXPECT_EQ(bench->Prompter.Messages()[0], "Unable to write to " + path);
  ShowCoolMagLabel();
  EXPECT_EQ(bench->View.Texts("LabelCoolMag").back(), " Refrigerator Max.Mag.Field[T]: 0.80");
}

}  // namespace
}  // namespace crandel
