// drossel: one engine control file for a list of structure files.
#include <QApplication>

#include "suite/batch/drossel/drossel_form.h"
#include "suite/ui/qt_services.h"

int main(int argc, char** argv) {
  ui::DesktopProgram program(argc, argv);
  drossel::TForm1 form;
  form.DoCreate();
  form.show();
  return program.Run();
}
