// The text viewer: the window with the file of the command line.
#include <QApplication>

#include "suite/tools/lumbrek/lumbrek_form.h"
#include "suite/ui/qt_services.h"

int main(int argc, char** argv) {
  ui::DesktopProgram program(argc, argv);
  lumbrek::TFormLumbrek1 form;
  form.DoCreate();
  form.OnFirstPaint = [&form, args = program.Arguments()] { form.FormPaint(args); };
  form.show();
  return program.Run();
}
