// The simulators of a cell's instruments (simulators.h).
#include "suite/crandel/bus/simulators.h"

#include <cmath>
#include <cstring>

#include "suite/crandel/bus/ieee_bus.h"
#include "suite/crandel/instruments/agilent34970a.h"
#include "suite/crandel/instruments/cryomagnet.h"
#include "suite/crandel/instruments/buffered_voltmeter.h"
#include "suite/crandel/instruments/hp34401a.h"
#include "suite/crandel/instruments/keithley2400.h"
#include "suite/crandel/instruments/lakeshore.h"

namespace crandel {

uint16_t ModbusCrc(const std::string& bytes) {
  uint16_t crc = 0xFFFF;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
  }
  return crc;
}

namespace {

std::string with_crc(std::string frame) {
  const uint16_t crc = ModbusCrc(frame);
  frame += static_cast<char>(crc & 0xFF);
  frame += static_cast<char>(crc >> 8);
  return frame;
}

int word(const std::string& s, size_t at) {
  return (static_cast<unsigned char>(s[at]) << 8) | static_cast<unsigned char>(s[at + 1]);
}

}  // namespace

SimulatedModbusController::SimulatedModbusController(int identity, int pvRegister) : PvRegister(pvRegister) {
  SetRegister(122, identity);
}

int SimulatedModbusController::Register(int number) const {
  for (const auto& [n, v] : Registers)
    if (n == number) return v;
  return 0;
}

void SimulatedModbusController::SetRegister(int number, int value) {
  for (auto& [n, v] : Registers)
    if (n == number) {
      v = value & 0xFFFF;
      return;
    }
  Registers.emplace_back(number, value & 0xFFFF);
}

float SimulatedModbusController::FloatRegister(int number) const {
  for (const auto& [n, v] : Floats)
    if (n == number) return v;
  return 0;
}

void SimulatedModbusController::SetFloat(int number, float value) {
  for (auto& [n, v] : Floats)
    if (n == number) {
      v = value;
      return;
    }
  Floats.emplace_back(number, value);
}

namespace {

void put_float(std::string& s, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((bits >> shift) & 0xFF);
}

float float_at(const std::string& s, size_t at) {
  uint32_t bits = 0;
  for (size_t k = 0; k < 4; ++k) bits = (bits << 8) | static_cast<unsigned char>(s[at + k]);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

}  // namespace

std::string SimulatedModbusController::Answer(const std::string& request) {
  if (request.size() < 8) return "";
  const std::string body = request.substr(0, request.size() - 2);
  if (with_crc(body) != request || static_cast<unsigned char>(request[0]) != SlaveAddress) return "";
  if (Cell) {
    const double celsius = Cell->BlockTemperature() - 273.15;
    if (PvRegister > 22000) SetFloat(PvRegister, static_cast<float>(celsius));
    else SetRegister(PvRegister, static_cast<int>(std::lround(celsius * 10)));
  }
  const int function = static_cast<unsigned char>(request[1]);
  const int first = word(request, 2);
  std::string reply = request.substr(0, 2);
  if (function == 3) {
    const int count = word(request, 4);
    if (first > 22000) {
      if (count != 2) return "";
      reply += static_cast<char>(4);
      put_float(reply, FloatRegister(first));
      return with_crc(reply);
    }
    if (count < 1 || count > 125) return "";
    reply += static_cast<char>(2 * count);
    for (int k = 0; k < count; ++k) {
      const int v = Register(first + k);
      reply += static_cast<char>(v >> 8);
      reply += static_cast<char>(v & 0xFF);
    }
    return with_crc(reply);
  }
  if (function == 6) {
    SetRegister(first, word(request, 4));
    return request;  // the echo of a single write
  }
  if (function == 16 && request.size() >= 9) {
    const int count = word(request, 4);
    const size_t bytes = static_cast<unsigned char>(request[6]);
    if (bytes != static_cast<size_t>(2 * count) || request.size() != 9 + bytes) return "";
    if (first > 22000) {
      if (count != 2) return "";
      SetFloat(first, float_at(request, 7));
    } else {
      for (int k = 0; k < count; ++k) SetRegister(first + k, word(request, 7 + 2 * static_cast<size_t>(k)));
    }
    return with_crc(request.substr(0, 6));
  }
  return "";
}

SimulatedInstrument* SimulatorSet::At(int32_t address) {
  for (auto& s : Instruments)
    if (s && s->Address == address) return s.get();
  return TM600 && TM600->Address == address ? TM600.get() : nullptr;
}

namespace {

// One line per instrument: its simulator. The identities are the simulators'
// own texts; a driver that brings a richer simulator replaces its line.
std::unique_ptr<SimulatedInstrument> make_instrument(int device) {
  if (device == Dev_CS4) return std::make_unique<SimulatedCS4>();
  if (device == Dev_HP34401A) return std::make_unique<SimulatedHP34401A>();
  if (device == Dev_Keithley2400) return std::make_unique<SimulatedKeithley2400>();
  if (device == Dev_Keithley2182A)
    return std::make_unique<SimulatedBufferedVoltmeter>(Family2182A(), "KEITHLEY INSTRUMENTS INC.,MODEL 2182A,SIM0001,SIMULATOR");
  if (device == Dev_Keithley2001)
    return std::make_unique<SimulatedBufferedVoltmeter>(Family2001(), "KEITHLEY INSTRUMENTS INC.,MODEL 2001,SIM0001,SIMULATOR");
  if (device == Dev_Agilent34970A) return std::make_unique<SimulatedAgilent34970A>();
  if (device == Dev_LakeShore336) return std::make_unique<SimulatedLakeShore>("LSCI,MODEL336,SIM0001,SIMULATOR", 1);
  if (device == Dev_LakeShore331) return std::make_unique<SimulatedLakeShore>("LSCI,MODEL331S,SIM0001,SIMULATOR", 2);
  static const char* const identities[Device_Slots] = {
      "KEITHLEY INSTRUMENTS INC.,MODEL 2001,SIM0001,SIMULATOR",
      "KEITHLEY INSTRUMENTS INC.,MODEL 2400,SIM0001,SIMULATOR",
      "KEITHLEY INSTRUMENTS INC.,MODEL 2182A,SIM0001,SIMULATOR",
      "HEWLETT-PACKARD,34970A,SIM0001,SIMULATOR",
      "LSCI,MODEL336,SIM0001,SIMULATOR",
      "LSCI,MODEL331S,SIM0001,SIMULATOR",
      "", "", "", "",
      "HEWLETT-PACKARD,34401A,SIM0001,SIMULATOR",
      ""};
  return std::make_unique<SimulatedInstrument>(identities[device]);
}

}  // namespace

std::unique_ptr<SimulatorSet> InstallSimulators(const CrandelState& state, const CellModelParameters& model) {
  auto set = std::make_unique<SimulatorSet>();
  CellModelParameters p = model;
  p.ThermocoupleType = state.ThermocoupleType;
  set->Model = std::make_unique<CellModel>(p);
  for (int device = 0; device < Device_Slots; ++device) {
    const int32_t address = Default_Gpib_Address[static_cast<size_t>(device)];
    if (!state.DeviceUsed[static_cast<size_t>(device)] || address == 0) continue;
    auto& s = set->Instruments[static_cast<size_t>(device)];
    s = make_instrument(device);
    s->Address = address;
    s->Cell = set->Model.get();
    set->Bus.Attach(address, s.get());
  }
  if (state.DeviceUsed[Dev_CS4]) {
    set->TM600 = std::make_unique<SimulatedTM600>();
    set->TM600->Address = TM600_Address;
    set->TM600->Cell = set->Model.get();
    set->Bus.Attach(TM600_Address, set->TM600.get());
  }
  if (state.DeviceUsed[Dev_Eurotherm]) {
    auto controller = std::make_unique<SimulatedModbusController>();
    controller->Cell = set->Model.get();
    SerialPorts.Simulated[Eurotherm_Port] = controller.get();
    set->SerialDevices.push_back(std::move(controller));
  }
  if (state.DeviceUsed[Dev_K8055]) {
    set->Board = std::make_unique<SimulatedBoard>(set->Model.get());
    K8055.Backend = set->Board.get();
  }
  IeeeBus.Backend = &set->Bus;
  return set;
}

void UninstallSimulators(SimulatorSet& set) {
  if (IeeeBus.Backend == &set.Bus) IeeeBus.Backend = nullptr;
  if (set.Board && K8055.Backend == set.Board.get()) K8055.Backend = nullptr;
  for (auto it = SerialPorts.Simulated.begin(); it != SerialPorts.Simulated.end();) {
    bool ours = false;
    for (const auto& d : set.SerialDevices) ours = ours || it->second == d.get();
    it = ours ? SerialPorts.Simulated.erase(it) : std::next(it);
  }
}

}  // namespace crandel
