// The reading loop of Crandel: reading mode (one reading cycle after
// another with a pause between), the stop command and its question, the
// reading and run-state texts, the fill-graphs switch, the sample labels
// and window of the main window, and the reading window's layout for the
// cell type.
#pragma once

#include <string>

namespace crandel {

struct ReadingLoop_Type {
  int ReadingInterval = 1000;  // ms
  bool ReadButtonEnabled = true;
  bool StartEnabled = true, StopEnabled = false;
  bool FillGraphsChecked = false;
  bool DisplaysOff = false;  // the instruments' front displays switched off ("DMe")
  void reset() { *this = ReadingLoop_Type{}; }
};
inline ReadingLoop_Type ReadingLoopState;

void ReadingLoop();
void WaitReadingInterval();
void StopReading();
void ShowReadStatus(const std::string& text);
// Stores the flag, shows it on the "DMe" button and switches the
// instruments' displays off (a blank) or back on.
void SetDisplaysOff(bool off);
void ShowRunState(int kind);
void SetStatusPanel(int panel, const std::string& text);
void ToggleFillGraphs();
void ShowSampleLabels();
void ShowSampleWindow(bool clear);
void SetProgramReady(bool flag);
void AppendMertepSeparator();
// The " READ " button: stop while reading, else start.
void ReadButtonClick();

// The reading window laid out for the cell: the cell's instrument channels
// and rows installed, every active flag cleared, Vsum flagged for HT-BULK,
// the flags carried into every stability set in use; then the view lays
// out its lines.
void LayoutStabWindow();

// Sets the hooks of the drivers that this part answers.
struct CrandelState;
void InstallReadingLoopHooks(CrandelState& state);

}  // namespace crandel
