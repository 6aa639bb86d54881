// ostrevan: structure collections loaded into a phase list, with exports,
// patterns through the engine and powder-diffraction cards.
#include <QApplication>

#include "suite/batch/ostrevan/ostrevan_form.h"
#include "suite/ui/qt_services.h"

int main(int argc, char** argv) {
  ui::DesktopProgram program(argc, argv);
  ostrevan::TForm1 form;
  form.Arguments = program.Arguments();
  form.DoCreate();
  form.show();
  return program.Run();
}
