// The window managers' title fonts read from their settings texts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "suite/ui/title_font.h"

namespace {

// Feeds settings texts to the title font readers for Openbox, IceWM and Fluxbox and compares the
// family, point size and boldness they return. Each reader gives an optional, so a test asserts
// that it holds a value before looking inside. The readers work on strings alone; only the Fluxbox
// style path lookup needs a real folder on disk.
TEST(TitleFont, OpenboxActiveWindowFont) {
  // The inactive font stands first with other values (serif, 20, normal), so taking the first font
  // element would fail here. The XML comment between size and weight must not hide the bold that
  // follows.
  const std::string rc = R"(<openbox_config><theme><name>Clearlooks</name>
  <font place="InactiveWindow"><name>serif</name><size>20</size><weight>normal</weight></font>
  <font place="ActiveWindow">
    <name>sans</name>
    <size>8</size>
    <!-- font size in points -->
    <weight>bold</weight>
    <slant>normal</slant>
  </font></theme></openbox_config>)";
  const std::optional<ui::TitleFontSetting> f = ui::OpenboxTitleFont(rc);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->family, "sans");
  EXPECT_EQ(f->points, 8);
  EXPECT_TRUE(f->bold);
  EXPECT_FALSE(ui::OpenboxTitleFont("<openbox_config><theme/></openbox_config>"));
  EXPECT_FALSE(ui::OpenboxTitleFont(R"(<font place="ActiveWindow"><name>sans</name></font>)")) << "no size";
}

TEST(TitleFont, IcewmSettingsInTheirOrderAndTheStatedDefault) {
  const std::string shipped = "# TitleFontName=\"-misc-dejavu sans-medium-r-normal--12-*\"\n"
                              "# TitleFontNameXft=\"DejaVu Sans:size=12\"\n";
  const struct {
    // Earlier texts win: in the second row sans-serif 10 beats the shipped DejaVu Sans 12, while
    // an empty text falls through to the next.
    std::vector<std::string> texts;
    // Lets a commented-out assignment count when no text has an active one. The first row's texts
    // give DejaVu Sans 12 with it and nothing without it.
    bool statedDefault;
    const char* family;
    double points;
    bool bold;
  } cases[] = {
      {{"", shipped}, true, "DejaVu Sans", 12, false},
      {{"TitleFontNameXft=\"sans-serif:size=10:bold\"\n", shipped}, true, "sans-serif", 10, true},
      {{"x=1\n  TitleFontNameXft = \"Liberation Sans-9:weight=bold\"\n", shipped}, true, "Liberation Sans", 9, true},
      {{"", "TitleFontNameXft=\"Sans:size=11\"\n", shipped}, true, "Sans", 11, false},
  };
  for (const auto& c : cases) {
    const std::optional<ui::TitleFontSetting> f = ui::IcewmTitleFont(c.texts, c.statedDefault);
    ASSERT_TRUE(f) << c.family;
    EXPECT_EQ(f->family, c.family);
    EXPECT_EQ(f->points, c.points) << c.family;
    EXPECT_EQ(f->bold, c.bold) << c.family;
  }
  EXPECT_FALSE(ui::IcewmTitleFont({"", shipped}, false)) << "a comment is no setting";
  EXPECT_FALSE(ui::IcewmTitleFont({"TitleFontNameXft=\"\"\n"}, true));
}

// fluxbox: the init file names the style (a folder keeps it in theme.cfg);
// the style's window.font, else its every-font resource, the overlay first.
TEST(TitleFont, FluxboxStyleWindowFont) {
  const std::string style = "! the style\n*font:\t\t\tsans-8\nwindow.title.height: 18\n";
  const struct {
    // The overlay comes before the style. Keys match in any case, and within one text window.font
    // beats *font, so the second row gives 9, not 8.
    std::vector<std::string> styles;
    const char* family;
    double points;
    bool bold;
  } cases[] = {
      {{"", style}, "sans", 8, false},
      {{"", style + "Window.Font: DejaVu Sans-9:bold|shadow\n"}, "DejaVu Sans", 9, true},
      {{"window.font: Liberation Sans-10\n", style + "window.font: sans-12\n"}, "Liberation Sans", 10, false},
      {{"*.font: serif-7\n", style}, "serif", 7, false},
  };
  for (const auto& c : cases) {
    const std::optional<ui::TitleFontSetting> f = ui::FluxboxTitleFont(c.styles);
    ASSERT_TRUE(f) << c.family;
    EXPECT_EQ(f->family, c.family);
    EXPECT_EQ(f->points, c.points) << c.family;
    EXPECT_EQ(f->bold, c.bold) << c.family;
  }
  EXPECT_FALSE(ui::FluxboxTitleFont({"window.font: -*-helvetica-bold-r-*-*-12-*\n"})) << "an X core font";
  EXPECT_FALSE(ui::FluxboxTitleFont({"# *font: sans-8\nwindow.title.height: 18\n"})) << "a comment is no setting";

  const std::string dir = testing::TempDir() + "fluxbox-style-" + std::to_string(::getpid());
  // Fails if the folder already exists, so the lookup below sees only the theme.cfg written here.
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  { std::ofstream(dir + "/theme.cfg") << style; }
  EXPECT_EQ(ui::FluxboxStyleFile("session.styleFile:\t" + dir + "\n", "/h"), dir + "/theme.cfg");
  // The second argument is the home folder that replaces the tilde.
  EXPECT_EQ(ui::FluxboxStyleFile("session.styleFile: ~/.fluxbox/styles/mine\n", "/h"), "/h/.fluxbox/styles/mine");
  EXPECT_EQ(ui::FluxboxStyleFile("session.keyFile: ~/.fluxbox/keys\n", "/h"), "");
  // The file goes first, since rmdir removes only an empty folder.
  std::remove((dir + "/theme.cfg").c_str());
  ::rmdir(dir.c_str());
}

}  // namespace
