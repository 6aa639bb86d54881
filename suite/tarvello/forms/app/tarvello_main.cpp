// The diffractogram program: foundation units, the Qt application with the
// suite's user-interface services, the windows in their order, the loop.
#include <QApplication>
#include <clocale>

#include "suite/common/system_helpers.h"
#include "suite/tarvello/forms/tarvello_forms.h"
#include "suite/tarvello/forms/tarvelloform.h"
#include "suite/ui/qt_services.h"

int main(int argc, char** argv) {
  morvelan::StartSuiteUnits();
  QApplication app(argc, argv);
  ui::InstallUiServices();
  // The QApplication switched number formatting to the user's locale, under
  // which the foundation would read "2.5" as 2; the suite's numbers use C.
  std::setlocale(LC_NUMERIC, "C");
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  morvelan::tarvello::forms::TTarvelloForm* form = morvelan::tarvello::forms::CreateTarvelloForms(args);
  form->show();
  int rc = app.exec();
  morvelan::tarvello::forms::DestroyTarvelloForms();
  return rc;
}
