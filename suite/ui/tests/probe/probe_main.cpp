// A small desktop program for the whole-program test of the scripted
// prompter: it asks a question, asks for a number in the shared number
// dialog, shows the collected messages and prints what it got.
#include <QApplication>
#include <cstdio>

#include "suite/common/messages.h"
#include "suite/ui/dialogs.h"
#include "suite/ui/qt_services.h"
#include "../qt_leak_suppressions.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (!ui::InstallUiServices()) return 3;
  using namespace morvelan;
  if (GetPrompter().MessageDlg("Start the measurement?", mtConfirmation, mbYesNo) != mrYes) return 1;
  ui::TInCisloDlg& d = ui::InCisloDlg();
  d.SetCaption("Cycles");
  d.SpinEdit1->SetMinValue(1);
  d.SpinEdit1->SetMaxValue(50);
  d.SpinEdit1->SetValue(5);
  int cycles = d.ShowModal() == mrOk ? ui::SpinEditValue(d.SpinEdit1, 5) : 0;
  AddMessage("probe: " + std::to_string(cycles) + " cycles");
  ShowMessages();
  std::printf("cycles=%d\n", cycles);
  return 0;
}
