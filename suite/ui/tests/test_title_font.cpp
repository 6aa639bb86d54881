// The window managers' title fonts read from their settings texts.
#include <gtest/gtest.h>

#include "suite/ui/title_font.h"

namespace {

TEST(TitleFont, OpenboxActiveWindowFont) {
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
    std::vector<std::string> texts;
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

}  // namespace
