// The simulators of a cell's instruments, installed together: the cell
// model, one simulated instrument per GPIB instrument in use at its default
// address on the simulator bus, the simulated serial devices and the
// simulated board. Tests install them through their bench; the program
// installs them on the real clock when QGPIB.ini names no hardware backend.
// Each instrument's simulator is made by the factory of its line in
// simulators.cpp (a driver that brings its own simulator replaces its line).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "suite/crandel/bus/cell_model.h"
#include "suite/crandel/bus/comm_port.h"
#include "suite/crandel/bus/simulator_bus.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/instruments/k8055.h"

namespace crandel {

// Default GPIB addresses of the instruments, indexed as DeviceNames; 0 for
// an instrument that is not on the bus.
constexpr std::array<int32_t, Device_Slots> Default_Gpib_Address = {16, 24, 7, 9, 13, 12, 0, 0, 0, 0, 14, 4};
constexpr int32_t TM600_Address = 1;  // the magnet's temperature monitor, with the CS-4
inline const std::string Eurotherm_Port = "COM2";

// A Modbus RTU controller on the serial simulator (slave 3): holding
// registers read (function 3) and written (16, also 6); a number above 22000
// holds an IEEE float in two registers; a frame with a bad CRC or another
// slave's address gets no answer. Register 122 holds the model's identity
// code; the process-value register follows the cell's block temperature in
// degrees Celsius (tenths in a 16-bit register, the value in a float one).
class SimulatedModbusController : public SimulatedSerialDevice {
 public:
  explicit SimulatedModbusController(int identity = 8800, int pvRegister = 1);
  std::string Answer(const std::string& request) override;
  std::vector<std::pair<int, int>> Registers;    // number, value (16 bits)
  std::vector<std::pair<int, float>> Floats;     // number above 22000, value
  int SlaveAddress = 3;
  int PvRegister = 1;
  CellModel* Cell = nullptr;
  int Register(int number) const;
  void SetRegister(int number, int value);
  float FloatRegister(int number) const;
  void SetFloat(int number, float value);
};
// The Modbus CRC of a frame (low byte first on the line).
uint16_t ModbusCrc(const std::string& bytes);

struct SimulatorSet {
  std::unique_ptr<CellModel> Model;
  SimulatorBus Bus;
  std::array<std::unique_ptr<SimulatedInstrument>, Device_Slots> Instruments;  // by device index
  std::unique_ptr<SimulatedInstrument> TM600;
  std::vector<std::unique_ptr<SimulatedSerialDevice>> SerialDevices;
  std::unique_ptr<SimulatedBoard> Board;  // the K8055, when the cell uses it
  SimulatedInstrument* At(int32_t address);
};

// Makes the simulators for the state's cell and instruments and installs
// them: the bus backend, the serial ports' simulated devices. The caller
// keeps the set alive while it is installed and calls UninstallSimulators.
std::unique_ptr<SimulatorSet> InstallSimulators(const CrandelState& state, const CellModelParameters& model);
void UninstallSimulators(SimulatorSet& set);

}  // namespace crandel
