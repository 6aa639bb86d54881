// Every reader over damaged input: empty files, random bytes, real files cut
// at many places, a huge line without a line end. Under the sanitizers a
// read past a buffer fails here; every reader must end with a result code
// and at most 80001 points.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "card_catalogue_builder.h"
#include "suite/common/konstant.h"
#include "suite/common/pdf_unit.h"
#include "suite/common/pnt_unit.h"
#include "suite/common/xrd_files.h"
#include "test_helpers.h"

using namespace morvelan;

namespace {

struct Reader {
  const char* name;
  std::function<int(const std::string&)> read;
};

const std::vector<Reader>& Readers() {
  static const std::vector<Reader> r = {
      {"xy", ReadXy},
      {"xrd", ReadXrdLab},
      {"uxd", ReadUxd},
      {"raw", ReadRaw},
      {"xrdml", ReadXrdml},
      {"brml", [](const std::string& p) { return ReadBrml(p, 0); }},
      {"ras", ReadRas},
      {"asc", ReadAsc},
      {"dat", [](const std::string& p) { return ReadDat(p, 1); }},
      {"da5", [](const std::string& p) { return ReadDat(p, 5); }},
      {"d20", ReadD20},
      {"prf1", [](const std::string& p) { return ReadPrf(p, 1); }},
      {"prf2", [](const std::string& p) { return ReadPrf(p, 2); }},
      {"jana", [](const std::string& p) { return ReadJanaPrf(p, 1, 2); }},
      {"janahkl", [](const std::string& p) { return ReadJanaHkl(p, 1); }},
      {"uxp", [](const std::string& p) { return ReadUxp(p, 1); }},
      {"hkl", ReadHkl},
      {"pnd", [](const std::string& p) {
         static tpatt card;
         return ReadPnd(p, card);
       }},
  };
  return r;
}

// Real files whose cuts join the damaged inputs.
const char* const RealFiles[] = {"inas_layer_radial_002_004.ras", "simpack_xrd_AlGaAs.xrdml"};

std::vector<std::string> DamagedInputs() {
  std::vector<std::string> in = {"", "\n", "\r\r\r", std::string(1, '\0'), "_COUNT\n", "*RAS_DATA_START\n",
                                 "RAW1.01", "RAW ", "<counts unit=\"counts\">", "999\n999\n", "_DATA\n"};
  std::mt19937 rng(12345);
  for (int k = 0; k < 4; ++k) {
    std::string s(4096, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xFF);
    in.push_back(s);
  }
  in.push_back(std::string(2 << 20, '7'));  // one long line of digits, no line end
  for (const char* real : RealFiles) {
    std::string text = testfiles::ReadAll(testfiles::RealFile(real));
    for (size_t cut : {size_t(1), size_t(17), text.size() / 7, text.size() / 3, text.size() / 2, text.size() - 3})
      in.push_back(text.substr(0, cut));
  }
  return in;
}

}  // namespace

TEST(HostileFiles, EveryReaderEndsCleanly) {
  for (const char* real : RealFiles) REQUIRE_REAL_FILE(real);
  auto inputs = DamagedInputs();
  for (size_t i = 0; i < inputs.size(); ++i) {
    std::string p = testfiles::Write("hostile", "f" + std::to_string(i) + ".bin", inputs[i]);
    for (const auto& r : Readers()) {
      int result = r.read(p);
      EXPECT_GE(result, 0) << r.name << " " << i;
      EXPECT_LE(result, 2) << r.name << " " << i;
      EXPECT_LE(WorkXrd.H.N, MaxXrdPoints) << r.name << " " << i;
      EXPECT_LE(WorkPnt.H.N, MaxPntLines) << r.name << " " << i;
    }
    ClearMessages();
  }
}

TEST(HostileFiles, DevicesAreNotRead) {
  // a device never ends: it is refused like a folder
  for (const auto& r : Readers()) EXPECT_EQ(r.read("/dev/zero"), 2) << r.name;
  ClearMessages();
}

TEST(HostileFiles, CatalogueWithWildOffsetsAndCounts) {
  std::string dir = testfiles::Folder("hostilecat");
  std::string cat = cardbuilder::Build(dir + "/c", 1, {});
  // index entries pointing anywhere, count bytes of any size
  cardbuilder::Bytes b;
  b.Text("Catalogue");
  b.b.resize(76, 0);
  std::mt19937 rng(7);
  for (int k = 1; k <= 50; ++k) {
    b.I32(k);
    b.I32(static_cast<int32_t>(rng()));
    b.I32(static_cast<int32_t>(rng() % 64));
  }
  b.Save(cat);
  cardbuilder::Bytes dat;
  for (int k = 0; k < 64; ++k) dat.Byte(static_cast<uint8_t>(rng()));
  dat.Save(dir + "/c.dat");
  tPDFfile pdf;
  AssignPdf(cat, pdf);
  ASSERT_TRUE(pdf.Ready);
  tpatt card;
  for (int pos = 0; pos <= pdf.Count + 1; ++pos)
    for (int mode = 0; mode <= 2; ++mode) ReadPattAt(pos, mode, card, pdf);
  for (int32_t n : {0, 1, 25, 50, 51, -3}) {
    int p = FindPattIndex(n, pdf);
    EXPECT_LE(std::abs(p), pdf.Count);
  }
  EXPECT_LE(card.N, 255);
  ClearMessages();
}

// Numbers each of which is finite can still overflow once a reader combines
// them (a count times its factor, an angle from two drive positions): the
// pattern then holds no infinity and no NaN.
TEST(HostileFiles, OverflowingValuesStayOutOfThePattern) {
  ClearMessages();
  std::string ras = "*RAS_DATA_START\n*RAS_HEADER_START\n*MEAS_SCAN_AXIS_X \"2-theta\"\n*RAS_INT_START\n"
                    "10.00 100 1\n10.01 1e300 1e300\n10.02 300 1\n*RAS_INT_END\n*RAS_DATA_END\n";
  std::string p = testfiles::Write("overflow", "o.ras", ras);
  ASSERT_EQ(ReadRas(p), ReadWithWarnings);
  EXPECT_EQ(testfiles::TakeMessages(), std::vector<std::string>{p + ": Warning: 1 intensities out of range set to 0"});
  ASSERT_EQ(WorkXrd.H.N, 3);
  EXPECT_EQ(WorkXrd.Y[1], 100);
  EXPECT_EQ(WorkXrd.Y[2], 0);
  EXPECT_EQ(WorkXrd.Y[3], 300);
  // a theta drive starts at theta - 2theta/2, here beyond the largest real
  std::string uxd = "_DRIVE='THETA'\n_THETA=1.5e308\n_2THETA=-1.5e308\n_START=0\n_STEPSIZE=0.02\n_COUNT\n1 2 3\n";
  p = testfiles::Write("overflow", "o.uxd", uxd);
  EXPECT_EQ(ReadUxd(p), ReadFailed);
  EXPECT_EQ(testfiles::TakeMessages(), std::vector<std::string>{p + ": Error: point 1: 2-theta out of range"});
  EXPECT_EQ(WorkXrd.H.N, 0);
  // a later block counted for a far shorter time scales its counts past the largest real
  uxd = "_STEPTIME=1e300\n_START=10\n_STEPSIZE=0.02\n_COUNT\n5 6\n_STEPTIME=1e-300\n_START=20\n_STEPSIZE=0.02\n_COUNT\n7 8\n";
  p = testfiles::Write("overflow", "t.uxd", uxd);
  EXPECT_EQ(ReadUxd(p), ReadWithWarnings);
  EXPECT_EQ(testfiles::TakeMessages(), std::vector<std::string>{p + ": Warning: 2 intensities out of range set to 0"});
  ASSERT_EQ(WorkXrd.H.N, 4);
  for (int i = 1; i <= 4; ++i) EXPECT_TRUE(std::isfinite(WorkXrd.Y[i])) << i;
  EXPECT_EQ(WorkXrd.Y[2], 6);
}
