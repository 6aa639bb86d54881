// The graph program: foundation units, the Qt application with the suite's
// user-interface services, the windows, the loop.
#include <QApplication>

#include "suite/tools/plovisk/plovisk_forms.h"
#include "suite/ui/qt_services.h"

int main(int argc, char** argv) {
  ui::DesktopProgram program(argc, argv);
  plovisk::TForm1* form = plovisk::CreatePloviskForms(program.Arguments());
  form->show();
  int rc = program.Run();
  plovisk::DestroyPloviskForms();
  return rc;
}
