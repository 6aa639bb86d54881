// The model's editors and grid texts, and the model file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "suite/common/messages.h"
#include "suite/zephrane/tb_model.h"
#include "suite/zephrane/tb_model_file.h"

using namespace zephrane;

namespace {

// The names are fixed, so a test that writes the same name twice overwrites its own earlier file.
std::string TempPath(const std::string& name) { return ::testing::TempDir() + "/" + name; }

// Binary mode keeps "\r\n" exactly as given on every platform. The stream closes on return, so the
// reader called next finds the whole text.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

// Model and the message list are globals shared by all tests. Both are emptied beforehand so that
// counts and exact message texts depend on the test alone, and the messages again afterwards so
// that none reach a later suite.
class ModelTest : public ::testing::Test {
protected:
  void SetUp() override {
    Model.reset();
    morvelan::ClearMessages();
  }
  void TearDown() override { morvelan::ClearMessages(); }
};

}  // namespace

TEST_F(ModelTest, EditorsMirrorAndShowTheIntegrals) {
  Model.OrbitalCount = 2;
  OneOrbitalEdits one;
  one.label = "d xy";
  one.alpha = "-1.25";
  one.betaPX = "0.5";
  one.betaPY = "abc";  // unparsable: 0
  one.plotX = "0.25";
  one.plotY = "x";  // unparsable: the position stays
  // Set before the edits are applied, so that the unparsable plotY can be seen to leave 0.75 in
  // place, where an unparsable integral becomes 0.
  Model.OrbitalY[1] = 0.75;
  // The index counts from 0 and the stored kind from 1, with the phase as its sign: index 3 with
  // minus set is stored as -(3 + 1) = -4.
  one.shapeIndex = 3;
  one.minus = true;
  EXPECT_EQ(ApplyOneOrbital(Model, 1, one), "dxy");
  EXPECT_EQ(Model.OrbitalLabel[1], "dxy");
  EXPECT_EQ(Model.Beta(1, 1, 0, 0, 0), -1.25);
  EXPECT_EQ(Model.Beta(1, 1, 1, 0, 0), 0.5);
  // Only the +x integral was entered. Within one orbital the -x neighbour must carry the same
  // value, so the editor writes both.
  EXPECT_EQ(Model.Beta(1, 1, -1, 0, 0), 0.5);
  EXPECT_EQ(Model.Beta(1, 1, 0, 1, 0), 0);
  EXPECT_EQ(Model.OrbitalX[1], 0.25);
  EXPECT_EQ(Model.OrbitalY[1], 0.75);
  EXPECT_EQ(Model.OrbitalKind[1], -4);
  EXPECT_EQ(DiagonalCellText(Model, 1), "X:0.5;");
  EXPECT_EQ(AlphaCellText(Model, 1), "-1.25");
  OneOrbitalEdits back = OneOrbitalFields(Model, 1);
  EXPECT_EQ(back.shapeIndex, 3);
  EXPECT_TRUE(back.minus);
  EXPECT_EQ(back.betaPX, "0.5");

  PairEdits pair;
  pair.beta0 = "0.2";
  // The edits go to pair 1, 2 and are mirrored into pair 2, 1 with the direction reversed: mx =
  // 0.1 lands at +x of 2, 1 and px = 0.3 at its -x.
  pair.mx = "0.1";
  pair.px = "0.3";
  pair.pz = "-1";
  ApplyPair(Model, 1, 2, pair);
  EXPECT_EQ(Model.Beta(2, 1, 1, 0, 0), 0.1);
  EXPECT_EQ(Model.Beta(2, 1, -1, 0, 0), 0.3);
  EXPECT_EQ(Model.Beta(2, 1, 0, 0, -1), -1);
  EXPECT_EQ(Model.Beta(2, 1, 0, 0, 0), 0.2);
  // Each axis shows the minus direction first, then the plus; an axis with both at 0 is left out,
  // as Y is here. Seen from orbital 2 the two values of an axis change places.
  EXPECT_EQ(PairCellText(Model, 1, 2), "0.2;X:0.1,0.3;Z:0,-1;");
  EXPECT_EQ(PairCellText(Model, 2, 1), "0.2;X:0.3,0.1;Z:-1,0;");
  EXPECT_EQ(PairFields(Model, 2, 1).px, "0.1");
  EXPECT_EQ(DiagonalCellText(Model, 2), "");
  EXPECT_EQ(OrbitalPlaceText(Model, 1), "dxy: X=0.25 Y=0.75");

  ClearModel(Model);
  EXPECT_EQ(Model.Beta(1, 2, 0, 0, 1), 0);
  EXPECT_EQ(Model.OrbitalKind[1], 1);
  EXPECT_EQ(Model.OrbitalX[1], 0);
  EXPECT_EQ(Model.OrbitalLabel[1], "dxy") << "labels stay";
}

TEST_F(ModelTest, FileWrittenAndReadBack) {
  ClearModel(Model);
  Model.OrbitalCount = 3;
  const char* labels[] = {"", "s", "px", "py"};
  for (int i = 1; i <= 3; ++i) Model.OrbitalLabel[static_cast<size_t>(i)] = labels[i];
  // The file keeps three decimals, so this value comes back as -1.235 and not as it was set.
  Model.Beta(1, 1, 0, 0, 0) = -1.23456;
  Model.Beta(1, 1, 1, 0, 0) = Model.Beta(1, 1, -1, 0, 0) = 0.5;
  Model.OrbitalKind[2] = -2;
  Model.OrbitalX[2] = 0.5;
  Model.Beta(1, 2, 0, 0, 0) = 0.25;
  Model.Beta(1, 2, 1, 0, 0) = 0.125;
  // Direct assignment mirrors nothing, so the reversed half of the pair is set by hand: +x from 1
  // to 2 is -x from 2 to 1. The writer gives each half its own _beta record, and pairs without
  // integrals get none.
  Model.Beta(2, 1, 0, 0, 0) = 0.25;
  Model.Beta(2, 1, -1, 0, 0) = 0.125;
  std::string text = ModelFileText(Model, "test model");
  EXPECT_EQ(text,
            "test model\r\n"
            "_alfa      s  -1.235  tok=1 tox=0.000 toy=0.000 taa,-1,0,0=0.500 taa,1,0,0=0.500 \r\n"
            "_alfa     px   0.000  tok=-2 tox=0.500 toy=0.000 \r\n"
            "_alfa     py   0.000  tok=1 tox=0.000 toy=0.000 \r\n"
            "_beta      s     px   0.250 tab,1,0,0=0.125 \r\n"
            "_beta     px      s   0.250 tab,-1,0,0=0.125 \r\n");
  std::string path = TempPath("model.tba");
  ASSERT_TRUE(WriteModelFile(Model, "test model", path));
  // Emptied so that the values checked below can only come from the file.
  Model.reset();
  std::string header;
  ASSERT_EQ(ReadModelFile(Model, header, path), 0);
  EXPECT_EQ(header, "test model");
  EXPECT_EQ(Model.OrbitalCount, 3);
  EXPECT_EQ(Model.OrbitalLabel[2], "px");
  EXPECT_DOUBLE_EQ(Model.Beta(1, 1, 0, 0, 0), -1.235);
  EXPECT_EQ(Model.Beta(1, 1, -1, 0, 0), 0.5);
  EXPECT_EQ(Model.OrbitalKind[2], -2);
  EXPECT_EQ(Model.OrbitalX[2], 0.5);
  EXPECT_EQ(Model.Beta(2, 1, -1, 0, 0), 0.125);
  EXPECT_TRUE(morvelan::PendingMessages().empty());

  // A missing file leaves the model and reports.
  EXPECT_EQ(ReadModelFile(Model, header, TempPath("none.tba")), -1);
  EXPECT_EQ(Model.OrbitalCount, 3);
  EXPECT_EQ(morvelan::PendingMessages().size(), 1u);
}

// A damaged record of 300,000 terms is split in one pass, its terms read
// as on any record (the last one of a pair wins).
TEST_F(ModelTest, ARecordOfManyTermsIsReadLikeAnyOther) {
  std::string path = TempPath("long.tba");
  std::string record = "_beta a a 0.5";
  // Even k gives the +y term and odd k the +x term, 150,000 of each, which makes a line of more
  // than four million characters.
  for (int k = 0; k < 300000; ++k) record += k % 2 ? " tab,1,0,0=0.25" : " tab,0,1,0=0.125";
  WriteText(path, "header\r\n_alfa a 1.0 tok=1 tox=0 toy=0\r\n" + record + "\r\n");
  std::string header;
  ASSERT_EQ(ReadModelFile(Model, header, path), 0);
  EXPECT_EQ(Model.OrbitalCount, 1);
  EXPECT_EQ(Model.Beta(1, 1, 1, 0, 0), 0.25);
  EXPECT_EQ(Model.Beta(1, 1, 0, 1, 0), 0.125);
}

// The kind word: the eleven shapes in either phase are taken; a kind
// beyond them, or none, reads as 0 (no picture) and the editor shows no shape.
TEST_F(ModelTest, KindsOfTheFile) {
  struct Case {
    std::string word;
    int kind;
  };
  // 11 and -11 are the last kinds taken and 12 the first refused. -2147483648 is the lowest 32-bit
  // int, whose absolute value does not fit the type, so a range check must not rely on negating
  // it.
  for (const Case& c : {Case{"tok=11", 11}, Case{"tok=-11", -11}, Case{"tok=12", 0}, Case{"tok=-2147483648", 0},
                        Case{"tok=x", 0}}) {
    std::string path = TempPath("kind.tba");
    WriteText(path, "header\r\n_alfa a 1.0 " + c.word + " tox=0.25 toy=0.5\r\n");
    std::string header;
    ASSERT_EQ(ReadModelFile(Model, header, path), 0);
    EXPECT_EQ(Model.OrbitalKind[1], c.kind) << c.word;
    // A refused kind must not disturb the words after it: toy is still read.
    EXPECT_EQ(Model.OrbitalY[1], 0.5) << c.word;
    const OneOrbitalEdits e = OneOrbitalFields(Model, 1);
    // Kind 11 gives index 10, and kind 0 gives -1, which selects no shape.
    EXPECT_EQ(e.shapeIndex, std::abs(c.kind) - 1) << c.word;
  }
}

TEST_F(ModelTest, ReaderOrderBlanksAndBadRecords) {
  std::string path = TempPath("odd.tba");
  // The _beta record comes before the _alfa records of its labels. Orbitals are numbered by first
  // mention, so a is 1 and b is 2 although b's own record comes first. The unknown term xyz,1 and
  // the line without a key are passed over without a message.
  std::string text = "header\r\n"
                     "_beta a b 0.5 tab,1,0,0=0.25 xyz,1 \r\n"
                     "_alfa b 2.0 tok= -2 tox=0.1 toy=0.2\r\n"
                     "_alfa a 1.0 tok=3 tox=0 toy=0 taa,2,0,0=0.5 taa,0,1,0=0.75\r\n"
                     "other line\r\n";
  for (int k = 1; k <= 20; ++k) text += "_alfa o" + std::to_string(k) + " 1 tok=1 tox=0 toy=0\r\n";
  WriteText(path, text);
  std::string header;
  // Refused records do not change the result code; they show only in the messages.
  ASSERT_EQ(ReadModelFile(Model, header, path), 0);
  EXPECT_EQ(Model.OrbitalCount, 20);
  EXPECT_EQ(Model.OrbitalLabel[1], "a");
  EXPECT_EQ(Model.OrbitalLabel[2], "b");
  EXPECT_EQ(Model.Beta(1, 2, 0, 0, 0), 0.5);
  EXPECT_EQ(Model.Beta(1, 2, 1, 0, 0), 0.25);
  EXPECT_EQ(Model.Beta(2, 2, 0, 0, 0), 2.0);
  EXPECT_EQ(Model.OrbitalKind[2], -2) << "\"= \" reads as \"=\"";
  EXPECT_DOUBLE_EQ(Model.OrbitalY[2], 0.2);
  // This term follows the refused taa,2,0,0 on the same line, so one bad term does not discard the
  // rest of its record.
  EXPECT_EQ(Model.Beta(1, 1, 0, 1, 0), 0.75);
  EXPECT_EQ(Model.OrbitalLabel[20], "o18");
  // The term outside the neighbours and the labels beyond 20 are reported.
  EXPECT_EQ(morvelan::MessageCollector.text,
            "Reading errors: \r\n"
            "Line 4: _alfa a 1.0 tok=3 tox=0 toy=0 taa,2,0,0=0.5 taa,0,1,0=0.75\r\n\r\n"
            "Line 24: _alfa o19 1 tok=1 tox=0 toy=0\r\n\r\n"
            "Line 25: _alfa o20 1 tok=1 tox=0 toy=0\r\n");

  // Messages pending from before the reading stay outside its head line,
  // and a good file adds none.
  morvelan::ClearMessages();
  morvelan::AddMessage("start-up warning");
  WriteText(path, "header\r\n_alfa a 1.0 tok=1 tox=0 toy=0\r\n");
  ASSERT_EQ(ReadModelFile(Model, header, path), 0);
  EXPECT_EQ(morvelan::MessageCollector.text, "start-up warning");
  WriteText(path, "header\r\n_alfa a 1.0 tok=1 tox=0 toy=0 taa,2,0,0=1\r\n");
  ASSERT_EQ(ReadModelFile(Model, header, path), 0);
  EXPECT_EQ(morvelan::MessageCollector.text,
            "start-up warning\r\nReading errors: \r\nLine 2: _alfa a 1.0 tok=1 tox=0 toy=0 taa,2,0,0=1\r\n");

  // Only a header: no orbitals.
  WriteText(path, "just a header\r\n");
  morvelan::ClearMessages();
  ASSERT_EQ(ReadModelFile(Model, header, path), 0);
  // The previous read left one orbital, so the count of 0 also shows that a read replaces the old
  // model.
  EXPECT_EQ(Model.OrbitalCount, 0);
  EXPECT_TRUE(morvelan::PendingMessages().empty());
}
