// Numbers under a user's locale with a decimal comma: a QApplication created
// under de_DE.UTF-8 puts that locale in force, and the foundation's number
// reading and writing, its readers and the settings file must still take
// "2.5" as two and a half. The locale comes from the build folder
// (scripts/generate.d/german-locale), found through LOCPATH.
#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <string>

#include "suite/common/file_io.h"
#include "suite/common/ini_file.h"
#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/common/xrd_files.h"
#include "suite/ui/qt_services.h"
#include "ui_test_app.h"

using namespace morvelan;

namespace {

// Sets an environment variable for the test's span and puts it back after.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }

private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// The German locale in force as a QApplication sets it, the C locale back
// afterwards (other tests of this process expect it).
class GermanLocale : public ::testing::Test {
protected:
  void SetUp() override {
    previous_ = std::setlocale(LC_ALL, nullptr);
    if (QCoreApplication::instance() == nullptr) {
      ui_test::App();  // its construction takes the locale from LC_ALL
    } else {
      std::setlocale(LC_ALL, "");  // what the construction did in this process
    }
    if (std::localeconv()->decimal_point != std::string(",")) {
      const char* ci = std::getenv("CI");
      std::string hint = "the de_DE.UTF-8 locale was not found in " + std::string(SUITE_UI_LOCALE_DIR) +
                         " (run scripts/generate.d/german-locale on the build folder)";
      if (ci && std::string(ci) == "true") FAIL() << hint;
      GTEST_SKIP() << hint;
    }
    // the trap is armed: the C library itself now stops at the point
    ASSERT_EQ(std::strtod("2.5", nullptr), 2.0);
  }
  void TearDown() override {
    std::setlocale(LC_ALL, previous_.c_str());
    ClearMessages();
  }
  static std::string Write(const std::string& name, const std::string& text) {
    std::string p = ::testing::TempDir() + "/locale_" + name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

private:
  ScopedEnv locpath_{"LOCPATH", SUITE_UI_LOCALE_DIR};
  ScopedEnv lcAll_{"LC_ALL", "de_DE.UTF-8"};
  std::string previous_;
};

}  // namespace

TEST_F(GermanLocale, NumberTextsReadAndWriteAlike) {
  double v = 0;
  EXPECT_TRUE(StrToRealPlain("2.5", v));
  EXPECT_EQ(v, 2.5);
  EXPECT_TRUE(StrToRealOk("0.004", v));
  EXPECT_EQ(v, 0.004);
  EXPECT_TRUE(StrToRealOk("1.5e-3*2", v));
  EXPECT_EQ(v, 0.003);
  EXPECT_TRUE(StrToRealPlain("2,5", v));  // the lenient reader's decimal comma stays
  EXPECT_EQ(v, 2.5);
  EXPECT_EQ(GeneralText(2.5), "2.5");
  EXPECT_EQ(FormatText("%8.3f|%g|%e", 0.004, 2.5, 1234.5), "   0.004|2.5|1.23450000000000E+003");
  EXPECT_EQ(FormatArg("2.5").AsReal(), 2.5);
  EXPECT_EQ(ValueEsdText(1.2345, 0.0005), "1.2345(5)");
  std::string p = Write("words.txt", "2.5 0.004\n");
  TextFile f;
  ASSERT_EQ(f.Open(p), 0);
  ASSERT_TRUE(f.ReadReal(v));
  EXPECT_EQ(v, 2.5);
  ASSERT_TRUE(f.ReadReal(v));
  EXPECT_EQ(v, 0.004);
}

TEST_F(GermanLocale, SettingsFileFloats) {
  std::string p = Write("settings.ini", "[Chart]\nZoom=2.5\nStep=0,004\n");
  TIniFile ini(p);
  EXPECT_EQ(ini.ReadFloat("Chart", "Zoom", 0), 2.5);
  EXPECT_EQ(ini.ReadFloat("Chart", "Step", 0), 0.004);
  ASSERT_TRUE(ini.WriteFloat("Chart", "Width", 0.125));
  EXPECT_EQ(TIniFile(p).ReadString("Chart", "Width", ""), "0.125");
}

TEST_F(GermanLocale, ReadersTakeDecimalPoints) {
  ASSERT_EQ(ReadXy(Write("a.xy", "s\n10.5 200.25\n10.75 0.5\n")), ReadOk);
  ASSERT_EQ(WorkXrd.H.N, 2);
  EXPECT_DOUBLE_EQ(WorkXrd.X[2], 10.75);
  EXPECT_EQ(WorkXrd.Y[1], 200.25);
  ASSERT_EQ(ReadUxd(Write("a.uxd", "_START=10.5\n_STEPSIZE=0.25\n_STEPTIME=1.5\n_COUNT\n1.5 2\n")), ReadOk);
  EXPECT_EQ(WorkXrd.H.StepTime, 1.5);
  ASSERT_EQ(WorkXrd.H.N, 2);
  EXPECT_DOUBLE_EQ(WorkXrd.X[2], 10.75);
  EXPECT_EQ(WorkXrd.Y[1], 1.5);
  ASSERT_EQ(ReadXrdml(Write("a.xrdml",
                            "<xrdMeasurements>\n<xrdMeasurement>\n<kAlpha1 unit=\"Angstrom\">1.540598</kAlpha1>\n"
                            "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>65.46</startPosition>\n"
                            "<endPosition>65.5</endPosition>\n</positions>\n"
                            "<commonCountingTime unit=\"seconds\">0.50</commonCountingTime>\n"
                            "<counts unit=\"counts\">1 2 3</counts>\n</xrdMeasurement>\n</xrdMeasurements>\n")),
            ReadOk);
  EXPECT_EQ(WorkXrd.H.Alpha1, 1.540598);
  EXPECT_EQ(WorkXrd.H.StepTime, 0.5);
  EXPECT_DOUBLE_EQ(WorkXrd.X[1], 65.46);
  EXPECT_DOUBLE_EQ(WorkXrd.X[3], 65.5);
  ASSERT_EQ(ReadAsc(Write("a.asc", "*TYPE = Raw\n*SCAN_MODE = 2THETA\n*START = 10.5\n*STOP = 10.54\n*STEP = 0.02\n"
                                   "*COUNT = 3\n1.5, 2, 3\n*END\n*EOF\n")),
            ReadOk);
  EXPECT_DOUBLE_EQ(WorkXrd.X[3], 10.54);
  EXPECT_EQ(WorkXrd.Y[1], 1.5);
  EXPECT_TRUE(PendingMessages().empty());
}

// The desktop programs' start-up gives the C library its number rules back,
// so code outside the foundation that prints or parses with it is safe too.
TEST_F(GermanLocale, StartUpRestoresCNumbers) {
  ASSERT_TRUE(ui::InstallUiServices());
  EXPECT_EQ(std::strtod("2.5", nullptr), 2.5);
  EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), "C");
  EXPECT_EQ(std::string(std::setlocale(LC_CTYPE, nullptr)), "de_DE.UTF-8");  // the rest stays the user's
  ui::UninstallUiServices();
}
