// The installer: the window with the command line, the working folder and
// the user's home folder.
#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "suite/tools/setupmorvelan/setup_form.h"
#include "suite/tools/setupmorvelan/setup_logic.h"
#include "suite/ui/qt_services.h"

int main(int argc, char** argv) {
  // "--lay" and "--unlay" work without a window (scripts/lay-suite-root).
  const int status = setupmorvelan::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (status >= 0) return status;
  ui::DesktopProgram program(argc, argv);
  setupmorvelan::TForm1 form;
  const char* home = std::getenv("HOME");
  form.FormCreate(program.Arguments(), std::filesystem::current_path().string(), home ? home : "/");
  form.show();
  return program.Run();
}
