// The card-catalogue program: the Qt application with the suite's
// user-interface services, the windows, the loop.
#include "suite/tools/marquel/marquel_forms.h"
#include "suite/ui/qt_services.h"

int main(int argc, char** argv) {
  ui::DesktopProgram program(argc, argv);
  marquel::TForm1* form = marquel::CreateMarquelForms(program.Arguments());
  form->show();
  int rc = program.Run();
  marquel::DestroyMarquelForms();
  return rc;
}
