// The diffractogram program: foundation units, the Qt application with the
// suite's user-interface services, the windows in their order, the loop.
#include <QApplication>

#include "suite/tarvello/forms/tarvello_forms.h"
#include "suite/tarvello/forms/tarvelloform.h"
#include "suite/ui/qt_services.h"

int main(int argc, char** argv) {
  ui::DesktopProgram program(argc, argv);
  morvelan::tarvello::forms::TTarvelloForm* form =
      morvelan::tarvello::forms::CreateTarvelloForms(program.Arguments());
  form->show();
  int rc = program.Run();
  morvelan::tarvello::forms::DestroyTarvelloForms();
  return rc;
}
