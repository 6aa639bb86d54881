// The card search dialog, the alias dialog and the search-results window
// driven through their widgets, headless.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <filesystem>

#include "suite/common/tests/card_catalogue_builder.h"
#include "suite/tarvello/findpdf.h"
#include "suite/tarvello/forms/aliasdlg.h"
#include "suite/tarvello/forms/findpdfdlg.h"
#include "suite/tarvello/forms/seadlg.h"
#include "suite/tarvello/seaunit.h"
#include "suite/tarvello/tarvelloalias.h"
#include "suite/tarvello/tarvellopdf.h"
#include "suite/ui/qt_text.h"
#include "../../tests/tarvello_test_helpers.h"
#include "forms_fixture.h"

namespace {

using namespace morvelan;
using namespace morvelan::tarvello;
namespace fs = std::filesystem;

// Drives the card dialogs by typing and clicking in their widgets, then checks both the widget
// texts and the global state behind them. That state is shared by the whole process, so it is
// cleared around each test and the dialogs are destroyed afterwards. A dialog that blocks in its
// modal loop is operated from a zero-delay timer queued before the call. Tests that search or
// match cards first build a small catalogue on disk and open it.
class CardFormsTest : public tarvello_forms_test::FormsFixture {
protected:
  void SetUp() override {
    FormsFixture::SetUp();
    PdfCatalogue.reset();
    SeaWindow.reset();
    ResetSeaGrid();
    FindPdfDlg.reset();
    AliasList.reset();
    dir_ = tarvello_test::TestFolder("cardforms");
  }
  // The dialogs are destroyed before the state they work on is reset, and the base fixture comes
  // last, the reverse of SetUp.
  void TearDown() override {
    forms::DestroyFindPDFDlg();
    forms::DestroySeaDlg();
    forms::DestroyAliasDlg();
    PdfCatalogue.reset();
    SeaWindow.reset();
    FindPdfDlg.reset();
    FormsFixture::TearDown();
  }
  void Catalogue() {
    std::vector<cardbuilder::Card> cards;
    // The second card is the one at 30 degrees, where the scan of the results-window test has its
    // peak, so a match must move it ahead of the first.
    const double twoTheta[] = {31, 30, 32};
    for (int i = 0; i < 3; ++i) {
      cardbuilder::Card c;
      c.number = 100001 + i;
      c.formula = i == 2 ? "CuO" : "FeO";
      // A line is stored as 4096/d rounded to 16 bits: 30 degrees gives d = 2.976 and the value
      // 1376.
      c.lines = {{static_cast<int16_t>(std::lround(4096 / TwoThetaToD(1.54056, twoTheta[i]))), 250, ""}};
      cards.push_back(c);
    }
    OpenPdfCatalogue(cardbuilder::Build((dir_ / "forms").string(), 3, cards));
    ASSERT_TRUE(PdfCatalogue.File.Ready);
  }
  fs::path dir_;
};

TEST_F(CardFormsTest, SearchDialogFields) {
  forms::TFindPDFDlg& d = forms::FindPDFDlg();
  // Of the two symbols typed only "Xx" is no element: "feO" is split into Fe and O, hence the
  // count 2.
  QTest::keyClicks(d.EditAll, "feO, Xx");
  d.CheckBtn->click();
  EXPECT_EQ(ui::S(d.EditAll->text()), "Fe O ");
  EXPECT_EQ(ui::S(d.LabelAll->text()), "2");
  EXPECT_EQ(ui::S(d.LabelTotal->text()), "2");
  EXPECT_FALSE(d.CheckBtn->isEnabled());
  QTest::keyClicks(d.EditAny, "*");
  EXPECT_TRUE(d.CheckBtn->isEnabled());
  EXPECT_EQ(ui::S(d.ComboBoxQuality->currentText()), "Questionable");
  // Pairs of d and intensity; d is shown with four decimals and 80.4 is rounded to "80".
  SearchRefLines = {{{3.34, 100}, {2.45, 80.4}, {0, 0}, {0, 0}}};
  d.Button1->click();
  EXPECT_EQ(ui::S(d.EditD[0]->text()), "3.3400");
  EXPECT_EQ(ui::S(d.EditIntensity[1]->text()), "80");
  EXPECT_TRUE(d.CheckBoxUseD->isChecked());
  SearchRefLines = {};
  // A click into the name field acts as "File Name"; "Clear" empties it.
  {
    ScriptedPrompter p;
    PrompterScope scope(p);
    FileDialogResult chosen;
    chosen.files = {"/lists/Fe_O.lst"};
    p.files.push_back({true, chosen});
    QTest::mouseClick(d.EditFileName, Qt::LeftButton);
    ASSERT_EQ(p.calls.size(), 1u);
    EXPECT_EQ(p.calls[0].request.filter, "PDF List file (*.lst)|*.lst");
    EXPECT_EQ(ui::S(d.EditFileName->text()), "/lists/Fe_O.lst");
    d.ClearBtn->click();
    EXPECT_EQ(ui::S(d.EditFileName->text()), "");
  }
  // Marquel hides "Ref".
  FindPdfDlg.RefVisible = false;
  // The flag reaches the button only through this call. isHidden is asked because isVisible is
  // false anyway while the dialog is not shown.
  d.FromLogic();
  EXPECT_TRUE(d.Button1->isHidden());
}

TEST_F(CardFormsTest, FindClosesWithOkWhenCardsAreFound) {
  Catalogue();
  forms::TFindPDFDlg& d = forms::FindPDFDlg();
  // Queued before Proved, which blocks; the timer fires once the modal loop runs.
  QTimer::singleShot(0, &d, [&d] {
    d.EditAll->setText("Fe O");
    d.FindBtn->click();
  });
  EXPECT_TRUE(d.Proved(PdfCatalogue.File));
  EXPECT_EQ(ui::S(d.windowTitle()), "Search PDF - forms.cat (3)");
  EXPECT_EQ(d.Memo1->Lines.All(), (std::vector<std::string>{"010-0002   FeO", "010-0001   FeO"}));
  EXPECT_EQ(ui::S(d.LabelFound->text()), "Found: 2");
  // Nothing found: the dialog stays open until "Cancel".
  QTimer::singleShot(0, &d, [&d] {
    d.EditAll->setText("Zn");
    d.FindBtn->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.Memo1->Lines.All(), std::vector<std::string>{"0 phases found"});
    d.CancelBtn->click();
  });
  EXPECT_FALSE(d.Proved(PdfCatalogue.File));
}

TEST_F(CardFormsTest, AliasDialogAnswersTheSelectedLines) {
  AliasList.Add("zeta\t005-0490");
  AliasList.Add("quartz\t046-1045");
  forms::TAliasDlg& d = forms::AliasDlg();
  // The hook is set when the dialog is made, so the dialog has to be created before this check.
  ASSERT_TRUE(ShowAliasDialog);
  QTimer::singleShot(0, &d, [&d] {
    ASSERT_EQ(d.ListBoxAlias->count(), 2);
    d.ListBoxAlias->item(1)->setSelected(true);
    d.ListBoxAlias->item(0)->setSelected(true);
    d.OKBtn->click();
  });
  EXPECT_EQ(ShowAliasDialog(), (std::vector<std::string>{"quartz\t046-1045", "zeta\t005-0490"}));
  QTimer::singleShot(0, &d, [&d] {
    d.ListBoxAlias->item(0)->setSelected(true);
    d.CancelBtn->click();
  });
  EXPECT_TRUE(ShowAliasDialog().empty());
  // Widened by the program's font ratio above 1, never narrowed below it.
  const auto shared = ShowAliasDialog;  // each dialog made takes the hook
  {
    // 320 x 1.5 = 480, while 0.8 would give 256 and is held at 320.
    forms::TAliasDlg wide(nullptr, 1.5), narrow(nullptr, 0.8);
    EXPECT_EQ(wide.width(), 480);
    EXPECT_EQ(narrow.width(), 320);
  }
  ShowAliasDialog = shared;
}

TEST_F(CardFormsTest, ResultsWindowMatchAndButtons) {
  Catalogue();
  std::vector<double> x, y;
  for (int i = 0; i <= 500; ++i) {
    // 501 points from 25 to 35 degrees; the peak of 1010 is at i = 250.
    x.push_back(25 + 0.02 * i);
    y.push_back(10 + 1000 * std::exp(-std::pow((x.back() - 30) / 0.1, 2)));
  }
  const int xrd = tarvello_test::StoreXrd("obs", x, y);
  Tarvello.Slots.XrdSlots[xrd].Step = 0.02;
  // The same wavelength as in the catalogue, so the 30 degree card falls on the peak.
  Tarvello.Slots.XrdSlots[xrd].Alpha1 = 1.54056;
  forms::TSeaDlg& d = forms::SeaDlg();
  for (int i = 1; i <= 3; ++i) AddSeaCardRow("010-000" + std::to_string(i));
  // The rows must exist before this call, which completes them from the catalogue and returns
  // their count.
  ASSERT_EQ(tarvello::TSeaDlg::DoplnSeaDlg(), 3);
  tarvello::TSeaDlg::FormShow();
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(ui::S(d.windowTitle()), "PDF List (3)");
  EXPECT_EQ(d.StringGrid1->Cell(6, 3), "CuO");
  EXPECT_EQ(d.StringGrid1->Cell(4, 0), "M1");
  // During the run the panels are disabled and the button reads "STOP".
  std::vector<std::string> during;
  SetProcessMessagesHook([&] {
    during.push_back(ui::S(d.MatchBtn->text()) + (d.AcceptBtn->isEnabled() || d.SaveBtn->isEnabled() ? " open" : " shut"));
  });
  d.MatchBtn->click();
  // Removed at once because the hook holds references to locals of this test.
  SetProcessMessagesHook(nullptr);
  ASSERT_GE(during.size(), 3u);
  EXPECT_EQ(during[2], "STOP shut");
  EXPECT_EQ(ui::S(d.MatchBtn->text()), "Match");
  EXPECT_TRUE(d.SaveBtn->isEnabled());
  // Sorted by the match: this card was in row 2, row 0 being the header.
  EXPECT_EQ(d.StringGrid1->Cell(1, 1), "010-0002");
  EXPECT_FALSE(d.StringGrid1->Cell(4, 3).empty());
  int bg = 0;
  // A counter replaces the real operation, so only the button's connection is tested.
  Tarvello.Ops.BackgroundAndSubtract = [&] { ++bg; };
  d.BgBtn->click();
  EXPECT_EQ(bg, 1);
  const int before = Tarvello.Slots.PntCount;
  d.AcceptBtn->click();
  EXPECT_EQ(Tarvello.Slots.PntCount, before + 1);
  d.close();
  EXPECT_EQ(Tarvello.Slots.PntCount, before);  // the card shown last is closed with the window
}

}  // namespace
