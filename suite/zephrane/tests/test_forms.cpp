// The main window and the "Eigen Values" window headless: the editors, the
// orbital count, New, the command line, a calculation and a matrix file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QMouseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <cmath>
#include <set>
#include <memory>
#include <functional>
#include <filesystem>

#include "suite/common/messages.h"
#include "suite/ui/tests/qt_leak_suppressions.h"
#include "suite/ui/tests/ui_test_app.h"
#include "suite/zephrane/band_dlg.h"
#include "suite/zephrane/brantel_form.h"
#include "suite/zephrane/eigen_dlg.h"
#include "suite/zephrane/eigen_window.h"
#include "suite/zephrane/hamiltonian.h"
#include "suite/zephrane/jacobi.h"
#include "suite/zephrane/tb_model.h"
#include "suite/zephrane/tb_model_file.h"
#include "suite/zephrane/zephrane_state.h"

using namespace zephrane;

namespace {

void Type(QLineEdit* e, const char* text) {
  e->clear();
  QTest::keyClicks(e, text);
}

class Forms : public ::testing::Test {
protected:
  void SetUp() override {
    ui_test::App();
    Model.reset();
    Jacobi.reset();
    Zephrane.reset();
    morvelan::ClearMessages();
    form = &FormBrantel();
    form->FormPaint({});
  }
  void TearDown() override {
    DestroyZephraneForms();
    morvelan::ClearMessages();
  }
  TFormBrantel* form = nullptr;
};

}  // namespace

TEST_F(Forms, StartWithThreeEmptyOrbitals) {
  EXPECT_EQ(Model.OrbitalCount, 3);
  EXPECT_EQ(form->sgInputOverlap->RowCount(), 4);
  EXPECT_EQ(form->sgInputOverlap->ColCount(), 6);
  EXPECT_EQ(form->sgEigen->Cell(4, 0), "checksum");
  EXPECT_EQ(form->sgInputOverlap->Cell(0, 0), "  Hij");
  EXPECT_TRUE(form->cbAutoCalc->isChecked());
  EXPECT_EQ(Zephrane.ProgramLine, "Zephrane V241127(tba)");
  EXPECT_EQ(form->seNorb->MaxValue(), 20);
}

TEST_F(Forms, EditorsStoreMirrorAndShow) {
  // An empty model: every level 0, each kept vector still of weight 1.
  form->btnCalcKpointClick();
  EXPECT_EQ(form->sgEigen->Cell(4, 1), "SUM=1.000000");
  form->sgInputOverlapSelectCell(1, 1);
  EXPECT_FALSE(form->gbInAlfa->isHidden());
  EXPECT_TRUE(form->gbInBetaGen->isHidden());
  Type(form->Edit1, "d xy");
  Type(form->EditAlfa, "-1");
  Type(form->EditABetaPX, "0.5");
  form->btnUpdateAlpha->click();
  EXPECT_EQ(Model.OrbitalLabel[1], "dxy");
  EXPECT_EQ(form->sgInputOverlap->Cell(1, 1), "dxy");
  EXPECT_EQ(form->sgInputOverlap->Cell(3, 0), "dxy");
  EXPECT_EQ(form->sgHamMat->Cell(0, 1), "dxy");
  EXPECT_EQ(Model.Beta(1, 1, 1, 0, 0), 0.5);
  EXPECT_EQ(Model.Beta(1, 1, -1, 0, 0), 0.5);
  EXPECT_EQ(form->sgInputOverlap->Cell(3, 1), "X:0.5;");
  EXPECT_EQ(form->sgInputOverlap->Cell(2, 1), "-1");

  form->sgInputOverlapSelectCell(4, 1);  // orbitals 1 and 2
  EXPECT_TRUE(form->gbInAlfa->isHidden());
  EXPECT_FALSE(form->gbInBetaGen->isHidden());
  Type(form->EditGenBetaMX, "0.1");
  Type(form->EditGenBetaPX, "0.3");
  form->btnUpdateBetaGen->click();
  EXPECT_EQ(Model.Beta(2, 1, 1, 0, 0), 0.1);
  EXPECT_EQ(Model.Beta(2, 1, -1, 0, 0), 0.3);
  EXPECT_EQ(form->sgInputOverlap->Cell(4, 1), "0;X:0.1,0.3;");
  EXPECT_EQ(form->sgInputOverlap->Cell(3, 2), "0;X:0.3,0.1;");
  EXPECT_EQ(form->lbOrb1->text().toStdString(), "dxy: X=0.00 Y=0.00");

  // The automatic calculation ran: a converged solution sums to 1.
  form->btnCalcKpointClick();
  EXPECT_EQ(form->sgEigen->Cell(4, 1), "SUM=1.000000");
  EXPECT_EQ(form->sgEigen->Cell(1, 4), "SUM=1.000000");
  EXPECT_EQ(form->lbkx->text().toStdString(), "kx=0.00");
}

TEST_F(Forms, CountChangesKeepIntegralsAndNewKeepsLabels) {
  form->SetOrbitalCount(5);
  Model.Beta(4, 5, 0, 0, 0) = 0.7;
  Model.Beta(5, 4, 0, 0, 0) = 0.7;
  Model.OrbitalLabel[1] = "s";
  form->SetOrbitalCount(3);
  form->SetOrbitalCount(5);
  form->btnCalcKpointClick();
  EXPECT_EQ(Jacobi.HamReal[4][5], 0.7) << "H(k) uses the integrals entered before";
  EXPECT_EQ(form->sgInputOverlap->Cell(7, 4), "") << "their cells stay empty";
  form->seNorb->SetText("25");  // out of range: the count follows, the edit warns
  EXPECT_EQ(Model.OrbitalCount, 3) << "an invalid text gives the default";
  form->miNew1Click();
  EXPECT_EQ(Model.OrbitalCount, 3);
  EXPECT_EQ(Model.OrbitalLabel[1], "s");
  EXPECT_EQ(Model.Beta(4, 5, 0, 0, 0), 0);
  EXPECT_EQ(form->sgInputOverlap->Cell(1, 1), "");
  EXPECT_EQ(form->Caption(), Zephrane.ProgramLine);
  // Closing releases a paused run and asks it to stop.
  Zephrane.Paused = true;
  form->close();
  EXPECT_FALSE(Zephrane.Paused);
  EXPECT_TRUE(Zephrane.StopRequested);
}

TEST_F(Forms, CommandLineModelAndMatrixFile) {
  std::string model = ::testing::TempDir() + "/cmd.TBA";
  {
    std::ofstream f(model, std::ios::binary);
    f << "two orbitals\r\n_alfa s 1.0 tok=1 tox=0 toy=0 taa,1,0,0=0.5 taa,-1,0,0=0.5\r\n"
         "_alfa p -1.0 tok=2 tox=0.5 toy=0\r\n_beta s p 0.25\r\n_beta p s 0.25\r\n";
  }
  DestroyZephraneForms();
  Zephrane.reset();
  form = &FormBrantel();
  form->FormPaint({"-x", model});
  EXPECT_EQ(Model.OrbitalCount, 2);
  EXPECT_EQ(form->edHeader->text().toStdString(), "two orbitals");
  EXPECT_EQ(form->sgInputOverlap->Cell(1, 2), "p");
  EXPECT_EQ(form->sgInputOverlap->Cell(3, 2), "0.25;");
  EXPECT_EQ(form->Caption(), Zephrane.ProgramLine + " - " + model);
  EXPECT_EQ(Zephrane.ModelFileName, model);
  // The model's picture is drawn behind the band chart, which stays in front.
  EXPECT_FALSE(BandDlg().cbCells->isChecked());
  EXPECT_FALSE(BandDlg().Chart1->isHidden());
  EXPECT_GT(BandDlg().Chart3->SeriesCount(), 0);

  std::string matrix = ::testing::TempDir() + "/words.tbm";
  {
    std::ofstream f(matrix, std::ios::binary);
    f << "\r\na 1 b 2\r\n";
  }
  TEigenDlg& dlg = EigenDlg();
  ASSERT_TRUE(dlg.OpenMatrix(matrix));
  EXPECT_EQ(dlg.sgJacobiA->Cell(1, 1), "1");
  EXPECT_EQ(dlg.sgJacobiA->Cell(2, 1), "2");
  dlg.btnIterationClick();
  EXPECT_FALSE(dlg.Memo1->Lines.All().empty());
  EXPECT_EQ(dlg.LabelA->text().toStdString(), " 1 ");
}

namespace {

std::vector<int> Widths(ui::TStringGrid* g) {
  std::vector<int> w;
  for (int c = 0; c < g->ColCount(); ++c) w.push_back(g->ColWidth(c));
  return w;
}

}  // namespace

// "col. sizing": one column sized by hand gives its width to every column
// from the start column on; sgJacobiR2 follows sgJacobiR1; the overlap grid
// of the main window keeps its first two columns; unticked, nothing follows.
TEST_F(Forms, ColumnSizingGivesOneWidthToTheColumns) {
  TEigenDlg& dlg = EigenDlg();
  dlg.resize(800, 800);
  dlg.show();
  for (ui::TStringGrid* g : {dlg.sgJacobiA, dlg.sgJacobiR1, dlg.sgJacobiR2}) g->SetColCount(4);
  const int d = dlg.sgJacobiA->horizontalHeader()->defaultSectionSize();
  EXPECT_EQ(dlg.StoredWidthA, d);
  // A drag on the fixed row's edge of column 2, as the user sizes it.
  const QRect cell = dlg.sgJacobiA->visualRect(dlg.sgJacobiA->model()->index(0, 2));
  const QPoint edge(cell.right() + 1, cell.center().y()), to = edge + QPoint(25, 0);
  QTest::mousePress(dlg.sgJacobiA->viewport(), Qt::LeftButton, {}, edge);
  QMouseEvent move(QEvent::MouseMove, QPointF(to), dlg.sgJacobiA->viewport()->mapToGlobal(QPointF(to)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(dlg.sgJacobiA->viewport(), &move);
  QTest::mouseRelease(dlg.sgJacobiA->viewport(), Qt::LeftButton, {}, to);
  EXPECT_EQ(Widths(dlg.sgJacobiA), (std::vector<int>{d, d + 25, d + 25, d + 25}));
  EXPECT_EQ(dlg.StoredWidthA, d + 25);

  dlg.sgJacobiR1->SetColWidth(3, 40);
  dlg.GridMouseUp(dlg.sgJacobiR1);
  EXPECT_EQ(Widths(dlg.sgJacobiR1), (std::vector<int>{d, 40, 40, 40}));
  EXPECT_EQ(Widths(dlg.sgJacobiR2), (std::vector<int>{d, 40, 40, 40}));
  EXPECT_EQ(dlg.StoredWidthR2, 40);

  dlg.cbColSizing->setChecked(false);
  dlg.sgJacobiA->SetColWidth(1, 30);
  dlg.GridMouseUp(dlg.sgJacobiA);
  EXPECT_EQ(Widths(dlg.sgJacobiA), (std::vector<int>{d, 30, d + 25, d + 25}));

  dlg.cbColSizing->setChecked(true);
  ui::TStringGrid* overlap = form->sgInputOverlap;
  overlap->SetColCount(6);
  overlap->SetColWidth(4, 55);
  // Any release on the grid applies the rule (here below its rows).
  QTest::mouseClick(overlap->viewport(), Qt::LeftButton, {}, QPoint(5, overlap->viewport()->height() - 3));
  const std::vector<int> w = Widths(overlap);
  EXPECT_EQ(w[1], 70);
  EXPECT_EQ(w[2], 40);
  EXPECT_EQ((std::vector<int>(w.begin() + 3, w.end())), (std::vector<int>{55, 55, 55}));
}


// The three commands that write a file (the model's Save As, the matrix's
// Save, Save Eigv), run as the user runs them: the file written reads back
// with the program's own reader; a folder that is gone, or a name taken by
// a folder, is named in a message box at once, and no file, whole or half,
// is left.
TEST_F(Forms, SaveCommandsWriteWhatReadsBackAndNameAFailure) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "zephrane_saves";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  {
    std::ofstream f(dir / "in.tba", std::ios::binary);
    f << "two orbitals\r\n_alfa s 1.0 tok=1 tox=0 toy=0 taa,1,0,0=0.5 taa,-1,0,0=0.5\r\n"
         "_alfa p -1.0 tok=2 tox=0.5 toy=0\r\n_beta s p 0.25\r\n_beta p s 0.25\r\n";
    std::ofstream m(dir / "in.tbm", std::ios::binary);
    m << "\r\n1 0.5\r\n0.5\t2\r\n";
  }
  ASSERT_TRUE(form->ReadModel((dir / "in.tba").string()));
  TEigenDlg& eigen = EigenDlg();
  ASSERT_TRUE(eigen.OpenMatrix((dir / "in.tbm").string()));
  eigen.btnIterationClick();
  const double lowest = Jacobi.EigenValue[Jacobi.JacobiOrder];
  struct Command {
    const char* name;
    std::function<void()> run;
    std::function<bool(const std::string&)> readsBack;
  };
  const std::vector<Command> commands = {
      {"model.tba", [this] { form->miSave1Click(); },
       [](const std::string& path) {
         auto m = std::make_unique<TbModelType>();
         std::string header;
         return ReadModelFile(*m, header, path) == 0 && header == "two orbitals" && m->OrbitalCount == 2 &&
                m->OrbitalLabel[2] == "p" && m->Beta(1, 2, 0, 0, 0) == 0.25;
       }},
      {"matrix.tbm", [&eigen] { eigen.btnSaveA->click(); },
       [](const std::string& path) {
         morvelan::TGridCells a;
         return ReadMatrixFile(path, a) == 0 && Jacobi.JacobiOrder == 4 && Jacobi.HamReal[2][1] == 0.5 &&
                Jacobi.HamReal[2][2] == 2;
       }},
      {"vectors.txt", [&eigen] { eigen.btnSaveEigv->click(); },
       [lowest](const std::string& path) {
         std::ifstream f(path);
         std::vector<std::string> lines;
         for (std::string l; std::getline(f, l);) lines.push_back(l.substr(0, l.find('\r')));
         // An empty line, then a line of each kept eigenvalue and its vector
         // and one of the imaginary parts.
         return lines.size() == 5 && lines[0].empty() && lines[2].rfind("Im\t", 0) == 0 &&
                std::fabs(std::stod(lines[1]) - lowest) < 1e-6;
       }},
  };
  auto entries = [&dir] {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
  };
  for (const Command& c : commands) {
    SCOPED_TRACE(c.name);
    const std::string good = (dir / c.name).string(), gone = (dir / "gone" / c.name).string(),
                      taken = (dir / ("taken_" + std::string(c.name))).string();
    std::filesystem::create_directory(taken);
    for (const std::string& path : {good, gone, taken}) {
      morvelan::ScriptedPrompter prompter;
      morvelan::PrompterScope scope(prompter);
      morvelan::FileDialogResult answer;
      answer.files = {path};
      prompter.files = {{true, answer}};
      const std::set<std::string> before = entries();
      c.run();
      if (path == good) {
        EXPECT_TRUE(prompter.Messages().empty()) << ::testing::PrintToString(prompter.Messages());
        EXPECT_TRUE(c.readsBack(path));
      } else {
        ASSERT_EQ(prompter.Messages().size(), 1u) << path;
        EXPECT_NE(prompter.Messages()[0].find(path), std::string::npos) << prompter.Messages()[0];
        EXPECT_FALSE(std::filesystem::exists(gone));
        EXPECT_TRUE(std::filesystem::is_directory(taken));
        EXPECT_EQ(entries(), before) << "nothing left beside the name";
      }
      morvelan::ClearMessages();
    }
  }
}
