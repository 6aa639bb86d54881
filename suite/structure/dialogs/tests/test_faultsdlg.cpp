// The stacking-fault dialog offscreen: the "Cell" block against lines
// written from its formats, the slices of z and the z-shift, the layer
// blocks of all layers, P1flts without empty sites, the spin coupling, the
// radiation of negative jobs and the save through the chooser.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/common/pascal_format.h"
#include "suite/structure/dialogs/faultsdlg.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/pcr_records.h"
#include "suite/structure/space_group_files.h"
#include "suite/structure/dialogs/tests/dialog_test_support.h"
#include "suite/structure/tests/structure_test_support.h"
#include "suite/ui/tests/ui_test_app.h"

using namespace morvelan;

namespace {

class FaultsDlgTest : public test::DialogTest {
protected:
  void SetUp() override {
    DialogTest::SetUp();
    owned = std::make_unique<ui::TFaultsDlg>();
  }
  void TearDown() override {
    owned.reset();
    DialogTest::TearDown();
  }
  // A structure in slot 0, generated.
  tvzd& Structure(const std::string& group, const std::vector<std::pair<std::string, Vec3>>& atoms) {
    tvzd& v = vzdp[0];
    ClearVzd(v);
    v.Title = "Layers";
    v.SpaceGroup = group;
    v.CellLen = {4, 4, 9};
    v.CellAng = {90, 90, 120};
    for (const auto& [label, xyz] : atoms) test::AddAtom(v, label, xyz);
    EXPECT_TRUE(GenerateNeighbours(v, vzdgen()));
    return v;
  }
  std::vector<std::string> Lines() const { return dlg().Memo1->Lines.All(); }
  // The lines of the layer blocks: " LAYER n" and the atom lines.
  std::vector<std::string> LayerAndAtomLines() const {
    std::vector<std::string> r;
    for (const std::string& l : Lines())
      if (l.rfind(" LAYER", 0) == 0 || l.rfind(" Atom ", 0) == 0) r.push_back(l);
    return r;
  }
  std::unique_ptr<ui::TFaultsDlg> owned;
  ui::TFaultsDlg& dlg() const { return *owned; }
};

// The label as the structure keeps it, padded to four characters.
std::string AtomLine(const char* label, int number, double x, double y, double z, double biso, double occ) {
  return " Atom " + FormatText("%4.4s %8d  ", label, number) + FormatText("%9.6f ", x) + FormatText("%9.6f ", y) +
         FormatText("%9.6f ", z) + FormatText("%7.4f %10.6f ", biso, occ);
}

TEST_F(FaultsDlgTest, CellBlockOfANeutronHeader) {
  tvzd& v = Structure("P1", {{"Fe1", {0.1, 0.2, 0.3}}});
  tpcrhead& h = PcrState.PcrHeader;
  h.Job = 1;
  h.Lambda1 = 1.5;
  h.Lambda2 = 1.5;
  h.Ratio = 0;
  h.Zero = 0.0123;
  h.Sycos = -0.002;
  PcrState.PcrJob.U = 0.1;
  PcrState.PcrJob.V = -0.2;
  PcrState.PcrJob.W = 0.3;
  dlg().CellClick();
  const std::vector<std::string> expected = {
      " TITLE",
      " Layers",
      "",
      " INSTRUMENTAL AND SIZE BROADENING",
      "!Type Of Radiation",
      " Radiation      Neutron",
      "!                  lambda1   lambda2     ratio",
      " Wavelength         1.5000    1.5000    0.0000",
      "!instrumental aberrations       zero     sycos     sysin",
      " Aberrations                  0.0123   -0.0020    0.0000",
      "                               0.000     0.000     0.000",
      "!instr. broadening             U         V         W         X        Dg        Dl",
      " Pseudo-Voigt             0.1000   -0.2000    0.3000    0.0000      6000      6000  Trim",
      "                           0.000     0.000     0.000     0.000         0         0",
      "",
      " STRUCTURAL",
      " SPGR      " + v.GroupName.str(),
      "!          a         b         c          alpha     beta     gamma",
      " Avercell  4.000000  4.000000  9.000000   90.0000   90.0000  120.0000",
      "!          a         b         c          gamma",
      " Cell      4.000000  4.000000  9.000000  120.0000",
      "             0.000     0.000     0.000     0.000",
      "",
  };
  std::vector<std::string> got = Lines();
  // The text ends with an empty line, which a memo keeps as the last line or drops.
  if (got.size() + 1 == expected.size()) got.push_back("");
  EXPECT_EQ(got, expected);
  // The radiation of every job: negative jobs are time-of-flight neutron jobs.
  const std::pair<int, int> jobs[] = {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {-1, 1}, {-3, 1}};
  for (const auto& [job, radiation] : jobs) EXPECT_EQ(ui::FaultRadiation(job), radiation) << job;
  h.Job = -3;
  dlg().CellClick();
  EXPECT_EQ(Lines()[5], " Radiation      Neutron");
  h.Job = 2;
  dlg().CellClick();
  EXPECT_EQ(Lines()[5], " Radiation      X-Ray");
}

TEST_F(FaultsDlgTest, SlicesOfZAndTheZShift) {
  tvzd& v = Structure("P1", {{"Fe1", {0.1, 0.2, 0.5}}});
  v.Biso[1] = 0.5;
  // The dialog shows modally until Cancel.
  QTimer::singleShot(0, dlg().CancelBtn, [this] { dlg().CancelBtn->click(); });
  EXPECT_FALSE(dlg().Proved(v, "x.flts1"));
  EXPECT_EQ(dlg().FaultsFileName, "x.flts1");
  ASSERT_EQ(dlg().ListBox1->count(), 1);
  EXPECT_EQ(dlg().ListBox1->item(0)->text().toStdString(),
            FormatText("%4s %8.5f %8.5f %8.5f %8.4f %4d", v.Label[1].str(), 0.1, 0.2, 0.5, 1.0, 1));
  dlg().ListBox1->setCurrentRow(0);
  // With 2 layers z = 0.5 lies in layer 2 and is written from its bottom.
  dlg().SpinEdit1->SetValue(1);
  dlg().AtomClick();
  EXPECT_TRUE(Lines().empty());
  dlg().SpinEdit1->SetValue(2);
  dlg().AtomClick();
  ASSERT_EQ(Lines().size(), 3u);
  EXPECT_EQ(Lines()[1], AtomLine("Fe1 ", 1, 0.1, 0.2, 0.0, 0.5, 1.0));
  EXPECT_EQ(Lines()[2], std::string(21, ' ') + "     0.00      0.00      0.00    0.00       0.00 ");
  dlg().cbShiftZ->setChecked(false);
  dlg().AtomClick();
  EXPECT_EQ(Lines()[4], AtomLine("Fe1 ", 2, 0.1, 0.2, 0.5, 0.5, 1.0));
  EXPECT_EQ(dlg().FaultAtomCount, 2);
  dlg().ClearFaults();
  EXPECT_EQ(dlg().FaultAtomCount, 0);
  EXPECT_TRUE(Lines().empty());
}

TEST_F(FaultsDlgTest, LayerZeroWritesEveryLayerInOrder) {
  // P31: z, z + 1/3, z + 2/3 - one position in each third of the cell.
  tvzd& v = Structure("P31", {{"Fe1", {0.1, 0.2, 0.1}}, {"O1", {0.3, 0.3, 0.05}}});
  ASSERT_EQ(v.SymOpCount, 3);
  dlg().ListAtoms(v);
  dlg().SpinEdit2->SetValue(3);
  dlg().SpinEdit2Change();
  dlg().SpinEdit1->SetValue(0);
  dlg().LayerClick();
  const std::vector<std::string> l = Lines();
  EXPECT_NE(std::find(l.begin(), l.end(), " Nlayers  3"), l.end());
  const std::vector<std::string> blocks = LayerAndAtomLines();
  ASSERT_EQ(blocks.size(), 9u);  // three layers, each with Fe1 once and O1 once
  for (int m = 0; m < 3; ++m) {
    EXPECT_EQ(blocks[3 * m], FormatText(" LAYER %d", m + 1));
    EXPECT_EQ(blocks[3 * m + 1].substr(0, 10), " Atom Fe1 ");
    EXPECT_EQ(blocks[3 * m + 2].substr(0, 10), " Atom O1  ");
  }
  EXPECT_EQ(dlg().FaultLayerCount, 3);
  EXPECT_EQ(l.back().empty() ? l[l.size() - 6] : l[l.size() - 5], " STACKING");
}

TEST_F(FaultsDlgTest, P1fltsLeavesOutEmptySites) {
  tvzd& v = Structure("P1", {{"Fe1", {0.1, 0.2, 0.3}}, {"Va1", {0.5, 0.5, 0.5}}, {"O1", {0.6, 0.7, 0.8}}});
  v.Occupancy[2] = 0;
  dlg().P1fltsClick();
  const std::vector<std::string> blocks = LayerAndAtomLines();
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0], " LAYER 1");
  EXPECT_EQ(blocks[1], AtomLine("Fe1 ", 1, 0.1, 0.2, 0.3, 0, 1));
  EXPECT_EQ(blocks[2], AtomLine("O1  ", 2, 0.6, 0.7, 0.8, 0, 1));
  const std::vector<std::string> l = Lines();
  EXPECT_EQ(l[0], " TITLE");
  EXPECT_NE(std::find(l.begin(), l.end(), " Powder   5.0 150.0 0.02"), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), " Replace_Files"), l.end());
}

TEST_F(FaultsDlgTest, SpinCouplingCopyAndSave) {
  dlg().SpinEdit2->SetValue(5);
  dlg().SpinEdit2Change();
  dlg().SpinEdit1->SetValue(4);
  dlg().SpinEdit2->SetValue(3);
  dlg().SpinEdit2Change();
  EXPECT_EQ(dlg().SpinEdit1->Value(), 3);
  EXPECT_EQ(dlg().SpinEdit1->MaxValue(), 3);
  // The arrows of the layer count act at once, without leaving the edit.
  dlg().SpinEdit2->stepBy(2);
  EXPECT_EQ(dlg().SpinEdit1->MaxValue(), 5);
  dlg().SpinEdit1->SetValue(5);
  dlg().SpinEdit2->stepBy(-1);
  EXPECT_EQ(dlg().SpinEdit1->Value(), 4);
  Structure("P1", {{"Fe1", {0.1, 0.2, 0.3}}});
  dlg().CellClick();
  dlg().BtnCopyClick();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), dlg().Memo1->Lines.Text());
  ScriptedPrompter prompter;
  PrompterScope scope(prompter);
  // A cancelled chooser writes nothing.
  EXPECT_FALSE(dlg().Uloz());
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].request.defaultExt, "flts1");
  EXPECT_EQ(prompter.calls[0].request.filter, "Faults-1 files|*.flts1|Faults files|*.flts|All files|*.*|");
  FileDialogResult chosen;
  chosen.files = {Path("out.flts1")};
  prompter.files.push_back({true, chosen});
  ASSERT_TRUE(dlg().Uloz());
  EXPECT_EQ(dlg().FaultsFileName, Path("out.flts1"));
  std::ifstream in(Path("out.flts1"), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::string expected;
  for (const std::string& line : dlg().Memo1->Lines.All()) expected += line + "\r\n";
  EXPECT_EQ(s.str(), expected);
  EXPECT_EQ(s.str().substr(0, 8), " TITLE\r\n");
  // Save into a folder that is gone: the box names the file at once, the
  // file written before stays, nothing is made.
  const std::string gone = Path("gone/out.flts1");
  chosen.files = {gone};
  prompter.files.push_back({true, chosen});
  ClearMessages();
  dlg().btnSave->click();
  ASSERT_FALSE(prompter.Messages().empty());
  EXPECT_NE(prompter.Messages().back().find(gone), std::string::npos) << prompter.Messages().back();
  EXPECT_FALSE(std::filesystem::exists(Path("gone")));
  EXPECT_EQ(morvelan::test::ReadLines(Path("out.flts1")).size(), dlg().Memo1->Lines.All().size());
}

}  // namespace
