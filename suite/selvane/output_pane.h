// The output pane's conventions (head line, clearing, saving) and the value
// texts of the structure grids.
#pragma once
#include <string>

namespace ui { class TMemo; }

namespace morvelan::selvane {

// "=== %s ===" filled with '=' to 40 characters (nothing added when longer).
std::string OutputHead(const std::string& name);
// The value with `decimals` decimals in width decimals + 3, a blank and the
// uncertainty in units of the last decimal in parentheses.
std::string GridValueEsd(int decimals, double value, double esd);

// Every output command starts with BeginOutput and ends with EndOutput:
// with ClearOutput on the pane is emptied first, otherwise a head line with
// the structure's file name (without folder and extension) is appended.
class TOutputPane {
public:
  explicit TOutputPane(ui::TMemo& memo) : memo_(memo) {}
  void BeginOutput(bool clearOutput, const std::string& structureFileName);
  void EndOutput(bool clearOutput);
  // "Clear output?" with Yes and No; Yes empties the pane.
  void ConfirmClearOutput();
  // Every line followed by a line end; false when it could not be written.
  bool SaveOutputText(const std::string& fileName) const;

private:
  ui::TMemo& memo_;
};

}  // namespace morvelan::selvane
