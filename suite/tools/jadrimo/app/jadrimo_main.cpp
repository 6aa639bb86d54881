// The transport program: foundation units, the Qt application with the
// suite's user-interface services, the main window, the loop.
#include <QApplication>
#include <clocale>

#include "suite/common/system_helpers.h"
#include "suite/tools/jadrimo/jadrimo_forms.h"
#include "suite/ui/qt_services.h"

int main(int argc, char** argv) {
  morvelan::StartSuiteUnits();
  QApplication app(argc, argv);
  ui::InstallUiServices();
  std::setlocale(LC_NUMERIC, "C");
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  jadrimo::TForm1 form(args);
  form.show();
  int rc = app.exec();
  // Errors 4 to 6 close the program: scripts see them in the exit status.
  return rc != 0 ? rc : form.state.Fatal ? 1 : 0;
}
