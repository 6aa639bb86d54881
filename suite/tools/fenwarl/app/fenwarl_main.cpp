// The band-structure program: foundation units, the Qt application with the
// suite's user-interface services, the main window, the loop.
#include <QApplication>

#include "suite/tools/fenwarl/fenwarl_forms.h"
#include "suite/ui/qt_services.h"

int main(int argc, char** argv) {
  ui::DesktopProgram program(argc, argv);
  auto* form = new fenwarl::TForm1(program.Arguments());
  form->setAttribute(Qt::WA_DeleteOnClose);
  form->show();
  return program.Run();
}
