// The structure program: foundation units, the Qt application with the
// suite's user-interface services, and the start-up of the main window.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "suite/common/system_helpers.h"
#include "suite/structure/vzd_record.h"
#include "suite/selvane/main_form.h"
#include "suite/ui/qt_services.h"

int main(int argc, char** argv) {
  ui::DesktopProgram program(argc, argv);
  // A fatal condition of the structure units ("no free vzdp") ends the
  // program after its message, always with a failure status.
  morvelan::SetProgramEndHook([](int status) {
    QApplication::closeAllWindows();
    std::fflush(nullptr);
    std::exit(status != 0 ? status : 1);
  });
  return morvelan::selvane::RunSelvane(program.App(), program.Arguments());
}
