// Instrument connection and initialisation of Crandel: ConnectDevices opens
// (or closes) every instrument the cell uses and shows the result on the
// instrument labels; InitDevices sends each open instrument its
// initialisation sequence; ResetDevices; the desired-gradient law of a
// measurement program.
#pragma once

#include <string>

namespace crandel {

struct CrandelState;

struct Connection_Type {
  bool InitAlways = false;  // "-initalways"
  bool GradientLawLog = true;
  double GradientLow = 1.0, GradientHigh = 1.0;         // K
  double GradientTempLow = 3.0, GradientTempHigh = 300.0;  // K
  double GradientIntercept = 1.0, GradientSlope = 0.0;
  bool ProgressShown = false;  // the per-instrument progress steps of the pass
  void reset() { *this = Connection_Type{}; }
};
inline Connection_Type Connection;

void ConnectDevices(bool connect);
bool InitDevices();
void ResetDevices();

bool InitK8055(bool show);
bool InitVoltsNanoKeit(bool show);
bool InitVoltsMultKeit(bool show);
bool InitAgilent34970A(bool show);
bool InitKeithley2400(bool show);
bool InitLakeShore336(bool show);
bool InitLakeShore331(bool show);
bool InitEurotherm(bool show);
bool InitHP34401A(bool show);
bool InitCryoMagnet(bool show);
void NanoKeitSetupBuffer();
void MultKeitSetupBuffer();
// The range index of a range reply over a meter's table (1..5; 1 when no
// entry equals the value).
int RangeIndexOfReply(const std::string& reply, const double* ranges);

void GradientLawSetup();
double DesiredGradient(double kelvin);

// The backends in use, for the measurement log and the caption:
// "GPIB: simulator, serial COM2: simulator, USB board: simulator".
std::string BackendText();
// Sets the drivers' re-initialisation hooks and the program's InitDevices hook.
void InstallConnectionHooks(CrandelState& state);

}  // namespace crandel
