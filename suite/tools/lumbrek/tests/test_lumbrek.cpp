// The text viewer headless: window fit, caret status, markup, the line
// limit and one viewer per file.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScreen>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "suite/common/messages.h"
#include "suite/tools/lumbrek/lumbrek_form.h"
#include "suite/tools/tests/save_check.h"
#include "suite/common/tests/test_helpers.h"
#include "suite/ui/tests/qt_leak_suppressions.h"
#include "suite/ui/tests/ui_test_app.h"

using namespace lumbrek;
namespace fs = std::filesystem;

namespace {

// Lines are numbered from 1 and end in CR LF; binary mode keeps those bytes as written. Two lines
// give "line1\r\nline2\r\n".
std::string WriteLines(const std::string& name, int n, const std::string& line = "line") {
  std::string p = ::testing::TempDir() + "/" + name;
  std::ofstream f(p, std::ios::binary);
  for (int i = 1; i <= n; ++i) f << line << i << "\r\n";
  return p;
}

class Lumbrek : public ::testing::Test {
protected:
  // The application must exist before any widget is made. Pending messages are dropped first so
  // that a test counts only its own, and DoCreate runs FormCreate, which sets the caption line and
  // Scale.
  void SetUp() override {
    ui_test::App();
    morvelan::ClearMessages();
    form = std::make_unique<TFormLumbrek1>();
    form->DoCreate();
  }
  void TearDown() override { morvelan::ClearMessages(); }
  // Selects n characters from p. KursorPos is called directly, as a caret set from code passes no
  // key or mouse event through the form's filter.
  void Caret(int p, int n = 0) {
    QTextCursor c = form->Memo1->textCursor();
    c.setPosition(p);
    c.setPosition(p + n, QTextCursor::KeepAnchor);
    form->Memo1->setTextCursor(c);
    form->KursorPos();
  }
  std::unique_ptr<TFormLumbrek1> form;
  // Answers dialogs and collects messages only while a test holds a PrompterScope on it.
  morvelan::ScriptedPrompter prompter;
};

}  // namespace

TEST_F(Lumbrek, WindowFitsTheText) {
  morvelan::PrompterScope scope(prompter);
  int h0 = form->height();
  ASSERT_TRUE(form->VypisSoubor(WriteLines("five.txt", 5)));
  // Five lines are below the limit of more than 10 from which the height is fitted.
  EXPECT_EQ(form->height(), h0) << "5 lines keep the height";
  EXPECT_EQ(form->Caption(), form->ProgramLine + " - " + ::testing::TempDir() + "/five.txt");
  ASSERT_TRUE(form->VypisSoubor(WriteLines("fifty.txt", 50)));
  QRect work = form->screen()->availableGeometry();
  // Repeats the form's own formula, so the test holds at any screen scale and on a screen too low
  // for 1072 pixels.
  EXPECT_EQ(form->height(), std::min(static_cast<int>(std::lround(50 * 21 * form->Scale)) + 22, work.height()));
  int w = form->width();
  // 400 wide letters go past the 1200 pixel limit, so the width fitted to the file before must
  // remain.
  ASSERT_TRUE(form->VypisSoubor(WriteLines("wide.txt", 3, std::string(400, 'W'))));
  EXPECT_EQ(form->width(), w) << "a line of 1200 pixels or more keeps the width";
  EXPECT_NE(form->StatusBar1->PanelText(5).find("Lines=3(3)"), std::string::npos);
  EXPECT_FALSE(form->VypisSoubor(::testing::TempDir() + "/missing.txt"));
  // A failed load returns before the form shows its messages, so the reason is still in the
  // collector.
  EXPECT_EQ(morvelan::PendingMessages().size(), 1u) << "the reason stays pending";
}

TEST_F(Lumbrek, CaretStatusAndMarkup) {
  morvelan::PrompterScope scope(prompter);
  std::string p = ::testing::TempDir() + "/tabs.txt";
  {
    std::ofstream f(p, std::ios::binary);
    // In the memo this becomes "\tA\nabc": tab at 0, A at 1, the line break at 2, abc from 3 to 5,
    // and the end at 6.
    f << "\tA\r\nabc\r\n";
  }
  ASSERT_TRUE(form->VypisSoubor(p));
  EXPECT_EQ(form->StatusBar1->PanelText(0), " Row=1 ");
  EXPECT_EQ(form->StatusBar1->PanelText(1), " Col=0 ");
  EXPECT_EQ(form->StatusBar1->PanelText(3), " TAB ");
  EXPECT_EQ(form->StatusBar1->PanelText(4), " 9 (0x09) ");
  Caret(1);
  EXPECT_EQ(form->StatusBar1->PanelText(4), " 65 (0x41) ");
  EXPECT_EQ(form->StatusBar1->PanelText(1), " Col=1 ");
  // Past the last character there is no code to show, hence 0, while the row is still that of the
  // last line.
  Caret(static_cast<int>(form->Memo1->toPlainText().size()));
  EXPECT_EQ(form->StatusBar1->PanelText(4), " 0 (0x00) ");
  EXPECT_EQ(form->StatusBar1->PanelText(0), " Row=2 ");

  form->miEdit1Click();
  EXPECT_TRUE(form->EditMode);
  EXPECT_FALSE(form->Memo1->isReadOnly());
  EXPECT_EQ(form->StatusBar1->PanelText(3), " -- ");
  Caret(3, 3);  // "abc"
  form->ToolButton3->click();
  EXPECT_EQ(form->Memo1->toPlainText().toStdString(), "\tA\n$_{abc}$");
  form->ToolButton1->setChecked(true);
  EXPECT_EQ(form->ToolButton1->text().toStdString(), " html ");
  // The TeX mark "$_{" has moved "abc" from 3 to 6. The HTML pair then lands inside the TeX pair.
  Caret(6, 3);
  form->ToolButton4->click();
  EXPECT_EQ(form->Memo1->toPlainText().toStdString(), "\tA\n$_{<sup>abc</sup>}$");
  Caret(0);
  form->ToolButton3->click();  // empty selection: the pair at the caret
  EXPECT_EQ(form->Memo1->toPlainText().toStdString(), "<sub></sub>\tA\n$_{<sup>abc</sup>}$");
  std::string out = ::testing::TempDir() + "/saved.txt";
  ASSERT_TRUE(form->SaveTextAs(out));
  std::ifstream f(out, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The memo's bare line breaks come out as CR LF, and the last line gets one too.
  EXPECT_EQ(all, "<sub></sub>\tA\r\n$_{<sup>abc</sup>}$\r\n");
}

TEST_F(Lumbrek, LoadStopsAtTheLineLimit) {
  morvelan::PrompterScope scope(prompter);
  // One line more than the limit proves that reading stops, not that the file ended.
  ASSERT_TRUE(form->VypisSoubor(WriteLines("many.txt", MaxLines + 1)));
  EXPECT_EQ(form->LinesRead, MaxLines);
  ASSERT_EQ(prompter.Messages().size(), 1u);
  // The message quotes the last line that was read, number 100000, not the one left out.
  EXPECT_EQ(prompter.Messages()[0], "ERROR\r\nnl=nlx:100000\r\nline100000");
}

TEST_F(Lumbrek, OneViewerPerFile) {
  // Long and with accented letters, so that a socket name made from the path itself would not fit;
  // it is split in two folders because a single name may hold only 255 bytes on common file
  // systems.
  std::string dir = ::testing::TempDir() + "/lumbrek dir \xC3\xA9\xC3\xB6\xC3\xBC " + std::string(150, 'x') + "/" + std::string(120, 'y');
  fs::create_directories(dir);
  std::string same = dir + "/the file \xC5\xA1.txt";
  {
    std::ofstream f(same, std::ios::binary);
    f << "text\r\n";
  }
  ASSERT_GE(same.size(), 300u);
  std::string other = WriteLines("other.txt", 2);
  morvelan::PrompterScope scope(prompter);
  // The close request arrives through the event loop, so events are processed until the condition
  // holds or three seconds have passed.
  auto wait = [](const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 3000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  };
  TFormLumbrek1 a, b, c;
  for (TFormLumbrek1* f : {&a, &b, &c}) {
    f->DoCreate();
    f->show();
  }
  a.FormPaint({same});
  c.FormPaint({other});
  // The order matters: b must come after a has begun to listen, and c, already listening for
  // another file, must not be reached by the request.
  b.FormPaint({same});
  wait([&] { return !a.isVisible(); });
  EXPECT_FALSE(a.isVisible()) << "the first viewer of the file closed";
  EXPECT_TRUE(b.isVisible());
  EXPECT_TRUE(c.isVisible()) << "a viewer of another file stays";
  EXPECT_NE(TFormLumbrek1::ViewerSocketName(same), TFormLumbrek1::ViewerSocketName(other));
}

namespace {

// Save As in edit mode, run as the user runs it (the save dialog answers a
// file): the file reads back as the text; a file that cannot be written
// (its folder gone, the disk full part-way) is named in a message at once
// and leaves no file, and the file saved before stays whole.
TEST_F(Lumbrek, SaveAsWritesTheTextOrNamesTheFailureAndLeavesNoFile) {
  morvelan::PrompterScope scope(prompter);
  const fs::path dir = fs::path(::testing::TempDir()) / "lumbrek_save";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The saved text takes 9 * 7 + 90 * 8 + 201 * 9 = 2592 bytes, far more than the 64 byte cut used
  // below.
  ASSERT_TRUE(form->VypisSoubor(WriteLines("to_save.txt", 300)));
  form->miEdit1Click();  // into edit mode
  ASSERT_TRUE(form->EditMode);
  // Queues the dialog's answer before the click that uses it. The form must be in edit mode
  // already, or the click would only switch the mode.
  auto saveAs = [&](const fs::path& file) {
    morvelan::FileDialogResult r;
    r.files = {file.string()};
    prompter.files.emplace_back(true, r);
    form->miEdit1Click();
  };
  const fs::path good = dir / "saved.txt";
  saveAs(good);
  std::string expected;
  for (int i = 1; i <= 300; ++i) expected += "line" + std::to_string(i) + "\r\n";
  ASSERT_EQ(testfiles::ReadAll(good.string()), expected);
  // The folder's contents after one good save; each failing case must leave exactly these names.
  const std::vector<std::string> before = save_check::NamesIn(dir);
  struct Case {
    const char* what;
    fs::path file;
    rlim_t cut;
  };
  // The first case writes over the good file and is cut after 64 bytes; the second has no size
  // limit but a folder that does not exist.
  const Case cases[] = {{"disk full", good, 64}, {"folder gone", dir / "gone" / "saved.txt", RLIM_INFINITY}};
  for (const Case& c : cases) {
    // Remembered so that a message from an earlier case cannot pass for this one's.
    const size_t said = prompter.Messages().size();
    save_check::WithFilesCutAt(c.cut, [&] { saveAs(c.file); });
    ASSERT_GT(prompter.Messages().size(), said) << c.what << ": nothing said";
    EXPECT_NE(prompter.Messages().back().find(c.file.string() + ": File access error #"), std::string::npos)
        << c.what << ": " << prompter.Messages().back();
    EXPECT_EQ(save_check::NamesIn(dir), before) << c.what << ": a file left";
  }
  // The cut save was aimed at this very file, so its old contents must have survived.
  EXPECT_EQ(testfiles::ReadAll(good.string()), expected);
  fs::remove_all(dir);
}

}  // namespace
