// Finding the magnetic database: the engine home from BROVENIX and the
// failures that stop before anything is allocated.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "crystlib/groups/zorl_magnetic_database.h"
#include "runtime/text.h"

namespace {

using namespace zorl;

// Drives Read_Magnetic_Database into its early failures and checks that the data block stays
// unallocated. The environment and the module's flags are both process-wide, so the fixture saves
// BROVENIX and resets the module before each test, then restores the variable and resets again. An
// unset variable is remembered apart from an empty one, because they are put back by different
// calls.
class DatabaseHome : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = getenv("BROVENIX");
    had_ = old != nullptr;
    if (had_) old_ = old;
    Reset_Magnetic_Database_Module();
  }
  void TearDown() override {
    if (had_)
      setenv("BROVENIX", old_.c_str(), 1);
    else
      unsetenv("BROVENIX");
    Reset_Magnetic_Database_Module();
  }
  bool had_ = false;
  std::string old_;
};

TEST_F(DatabaseHome, MissingOrBlankVariableGivesTheThreeLineMessage) {
  const std::string expected = std::string(" => The BROVENIX environment variable is not defined! ") + "\r\n" +
                               "    This is needed for localizing the data base: magnetic_data.txt\r\n" +
                               "    that should be within the %BROVENIX%/Databases directory";
  ASSERT_EQ(expected.size(), 184u);
  // The null entry stands for an unset variable; four blanks must count as undefined just like an
  // empty value.
  for (const char* value : {static_cast<const char*>(nullptr), "", "    "}) {
    if (value)
      setenv("BROVENIX", value, 1);
    else
      unsetenv("BROVENIX");
    Read_Magnetic_Database();
    EXPECT_TRUE(Magnetic_Db_Error);
    EXPECT_EQ(Magnetic_Db_Error_Message, rt::fit(expected, 256));
    EXPECT_FALSE(Magnetic_Db_Loaded);
  }
}

TEST_F(DatabaseHome, MissingFileGivesTheOpeningErrorWithThePathAndAllocatesNothing) {
  const std::string home = ::testing::TempDir() + "no_engine_home_here";
  // Both spellings must give the same file path, while Magnetic_Db_Home keeps the value as given,
  // final slash included.
  for (const std::string& value : {home, home + "/"}) {
    setenv("BROVENIX", value.c_str(), 1);
    Read_Magnetic_Database();
    EXPECT_TRUE(Magnetic_Db_Error);
    const std::string path = home + "/Databases/magnetic_data.txt";
    EXPECT_EQ(rt::trim(Magnetic_Db_Error_Message), "     Error opening the data base: " + path);
    EXPECT_EQ(rt::trim(Magnetic_Db_Path), path) << "a home ending in / gets no second one";
    EXPECT_EQ(rt::trim(Magnetic_Db_Home), value);
    EXPECT_FALSE(Magnetic_Db_Loaded);
  }
}

TEST_F(DatabaseHome, RemoveBeforeAnyLoadDoesNothing) {
  Remove_Magnetic_Database();
  EXPECT_FALSE(Magnetic_Db_Loaded);
  // Mag_Type stands in for the whole block here.
  EXPECT_FALSE(MAGNETIC_DATABASE.Mag_Type.allocated());
}

}  // namespace
