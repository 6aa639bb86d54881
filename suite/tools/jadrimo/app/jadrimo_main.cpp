// The transport program: foundation units, the Qt application with the
// suite's user-interface services, the main window, the loop.
#include <QApplication>

#include "suite/tools/jadrimo/jadrimo_forms.h"
#include "suite/ui/qt_services.h"

int main(int argc, char** argv) {
  ui::DesktopProgram program(argc, argv);
  jadrimo::TForm1 form(program.Arguments());
  form.show();
  int rc = program.Run();
  // Errors 4 to 6 close the program: scripts see them in the exit status.
  return rc != 0 ? rc : form.state.Fatal ? 1 : 0;
}
