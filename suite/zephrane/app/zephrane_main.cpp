// The tight-binding program: foundation units, the Qt application with the
// suite's user-interface services, the main window and the loop.
#include <QApplication>

#include "suite/ui/qt_services.h"
#include "suite/zephrane/brantel_form.h"

int main(int argc, char** argv) {
  ui::DesktopProgram program(argc, argv);
  zephrane::TFormBrantel& form = zephrane::FormBrantel();
  form.OnFirstPaint = [&form, args = program.Arguments()] { form.FormPaint(args); };
  form.show();
  int rc = program.Run();
  zephrane::DestroyZephraneForms();
  return rc;
}
