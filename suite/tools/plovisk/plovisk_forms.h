// Plovisk's windows: the main window TForm1 (a frame holding the graph,
// text and file windows, tool bar, menus and nine status panels) over the
// program state of plovisk.h; the graph window TFormG with the chart, the
// text window TFormT with the file's text, tables and column lists, and the
// file window TFormF with the folder, the file list and the dated list view.
#pragma once
#include <QMdiArea>
#include <functional>
#include <string>
#include <vector>

#include "suite/tools/plovisk/plovisk.h"
#include "suite/ui/chart.h"
#include "suite/ui/forms.h"
#include "suite/ui/widgets.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QMdiSubWindow;
class QPrinter;
class QPushButton;
class QToolBar;
class QToolButton;
class QTreeWidget;

namespace plovisk {

class TForm1;

// The least client heights the windows are designed with: the text window
// 250, the graph and file windows (side by side below it) 300.
constexpr int Text_Least_Height = 250, Lower_Least_Height = 300;
struct TextLowerHeights {
  int Text, Lower;
};
// The least heights of the text window and of the two windows below it in
// `room` pixels of client height: the designed ones where they fit; in a
// shorter frame (an 800 x 600 screen leaves about 420) shared in the
// designed proportion, none below its content's least (`textLeast`,
// `lowerLeast`), the text window giving up height first where a content's
// least asks more than its share.
TextLowerHeights ShareWindowHeights(int room, int textLeast, int lowerLeast);

class TFormG : public ui::TForm {
  Q_OBJECT
public:
  explicit TFormG(TForm1* main);
  ui::TChart* Chart1;
  std::string ClickedText;  // the last clicked point's text
private:
  TForm1* main_;
};

class TFormT : public ui::TForm {
  Q_OBJECT
public:
  explicit TFormT(TForm1* main);
  QGroupBox* GroupBox2;
  ui::TMemo* Memo1;
  ui::TMemo* Memo2;
  ui::TMemo* Memo3;
  ui::TStringGrid* StringGrid1;
  ui::TStringGrid* StringGrid2;
  QListWidget* ListBoxX;
  QListWidget* ListBoxY;
  QListWidget* ListBoxCesty;
  bool eventFilter(QObject* o, QEvent* e) override;
private:
  void ColumnClicked(bool x, int row);
  TForm1* main_;
};

class TFormF : public ui::TForm {
  Q_OBJECT
public:
  explicit TFormF(TForm1* main);
  QGroupBox* GroupBox1;
  QComboBox* DriveComboBox1;
  QListWidget* DirectoryListBox1;  // ".." and the subfolders
  QLabel* Label1;
  QComboBox* FilterComboBox1;
  QPushButton* Button1;
  QListWidget* FileListBox1;
  QTreeWidget* ListView1;
  QLabel* lbN;
  std::string Folder() const { return folder_; }
  void SetFolder(const std::string& folder);
  void ShowFolder();
  std::string Mask() const { return mask_; }
  void SetMask(const std::string& mask);
  std::string Filter() const { return filter_; }
  void AskFilter();  // "E"
  void SortByColumn(int column);
  int SortKey() const { return sortKey_; }
  void OpenSelectedFile();
  bool eventFilter(QObject* o, QEvent* e) override;
private:
  void FillLists();
  std::vector<std::vector<std::string>> rows_;  // name, type, date
  std::string folder_, mask_ = "*.*", filter_ = "*.*|*.*|*.txt|*.txt";
  int sortKey_ = 1;
  int downIndex_ = -1, upIndex_ = -1;
  bool opening_ = false;
  TForm1* main_;
};

class TForm1 : public ui::TForm {
  Q_OBJECT
public:
  explicit TForm1(const std::vector<std::string>& args);
  ~TForm1() override;
  Plovisk state;
  QMdiArea* MdiArea;
  QToolBar* ToolBar1;
  QToolButton *ToolButton1, *ToolButton2, *ToolButton4, *ToolButton6, *ToolButton9, *ToolButton11, *ToolButton12;
  QCheckBox *CheckBox1, *CheckBox2, *CheckBox3, *CheckBox4, *CheckBox5, *cbTestDate;
  ui::TStatusBar* StatusBar1;
  TFormG* FormG;
  TFormT* FormT;
  TFormF* FormF;
  QMdiSubWindow *SubG, *SubT, *SubF;
  // "Print resolution" (0..100): 0 prints at the printer's resolution, higher
  // values print the chart more like the window (larger fonts and lines).
  int PrintResolution = 0;
  double ScreenScale = 1;

  // Copies the state into the windows (chart, tables, lists, panels).
  void Refresh();
  bool ZobrazSouborF(bool shiftAdds, double yOffset, double yScale, double xOffset, double xScale);
  void OpenFile(const std::string& path, bool shiftAdds);
  void SetShiftState(bool shift);
  void ArrangeWindows(bool maximise);
  void ScaleToScreen();
  void ShowAxisRanges();
  // After a zoom, its undo or a resize: the left axis's labelled step for
  // the range shown and the reflection ticks at their height on screen.
  void AxesChanged();
  void SetPointsShown(bool on);
  std::string PrintChart(const std::string& choice, int copies);
  bool PrintToPdf(const std::string& fileName);
  void StartUp();  // the first paint's work
  void SeriesClicked(int series, int index);

  // menu commands
  void MenuOpen();
  void MenuSave();
  void MenuPrint();
  void MenuSaveColumns(ExportLayout layout);
  void MenuDerivation();
  void MenuPrintResolution();
  void MenuHardCopy();
  void MenuAbout();

private:
  void BuildMenus();
  void BuildToolBar();
  void ReadOptions();
  void SyncChart();
  void SyncText();
  void SyncPanels();
  void UpdateLeftIncrement();
  bool WithoutSelectionMark(const std::function<bool()>& draw);
  void SetTickHeights();
  bool eventFilter(QObject* o, QEvent* e) override;
  // The child windows follow the frame's size after an arrangement (the
  // start's maximising ends after it, under a window manager) until the
  // user takes one of them by its frame.
  bool arrangeFollows_ = false, arranging_ = false;
  std::vector<std::string> args_;
  // The left axis's span when it last scaled itself to the curves: a zoomed
  // chart draws the ticks that many times shorter in its units as it spans
  // less, so that they keep their height on screen.
  double fullLeftSpan_ = 0;
  int textVersion_ = -1;
  bool syncing_ = false;
  bool legendChosen_ = false;  // the user pressed " Legend "
};

// The program's windows: created in the order main, graph, text, files.
TForm1* CreatePloviskForms(const std::vector<std::string>& args);
void DestroyPloviskForms();

}  // namespace plovisk
