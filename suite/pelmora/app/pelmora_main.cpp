// The spin-Seebeck evaluation program: foundation units, the Qt application
// with the suite's user-interface services, the main window and the loop.
#include <QApplication>

#include "suite/pelmora/pelmora_form.h"
#include "suite/ui/qt_services.h"

int main(int argc, char** argv) {
  ui::DesktopProgram program(argc, argv);
  pelmora::TFormSSE form;
  form.OnFirstPaint = [&form, args = program.Arguments()] { form.FormPaint(args); };
  form.show();
  return program.Run();
}
