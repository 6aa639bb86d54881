// The Agilent 34970A data-acquisition unit (unit 1 at GPIB 9): sends and
// reads with their waits, the error queue, the volts, thermocouple and
// channel configurations, averaged readings and the two-point resistance;
// and its simulator, which reads the cell through its channels.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "suite/crandel/bus/simulator_bus.h"

namespace crandel {

struct HP34970A_Type {
  int32_t Handle = -1;
  int64_t SendWait = 50, ReadWait = 50;
  int Nplc = 2;
  int ReadingsPerAverage = 6;
  int ReadingsUsed = 0;
  int CurrentUnit = 1;
  bool DialogVisible = false;
  std::vector<std::string> ReplyBox;
  void reset() { *this = HP34970A_Type{}; }
};
inline HP34970A_Type HP34970A;

bool HP34970ASend(int unit, const std::string& command, bool busy);
bool HP34970ARead(int unit, std::string& reply);
bool HP34970AQuery(int unit, const std::string& command, std::string& reply);
int HP34970AReadErrors(int unit);
void HP34970AConfigureVolts(int unit, int channel);
void HP34970AConfigureThermocouple(int unit, int channel);
void HP34970ASelectChannel(int unit, int channel);
bool HP34970AReadAverage(int unit, double& mean, double& deviation, double& time);
bool HP34970AReadAverageMicroVolts(int unit, double& mean, double& deviation, double& time);
bool HP34970AReadChannel(int channel, double& mean, double& deviation, double& time);
bool HP34970AReadChannelMicroVolts(int channel, double& mean, double& deviation, double& time);
double HP34970AMeasureResistance(int channel);

// The simulated unit: after "CONF:VOLT" a channel reads the cell's sample
// voltage (V), after "CONF:TEMP" the block in degC, after "CONF:RES" the
// sample's resistance; "READ?" gives TRIG:COUN readings.
class SimulatedAgilent34970A : public SimulatedInstrument {
 public:
  SimulatedAgilent34970A() : SimulatedInstrument("HEWLETT-PACKARD,34970A,SIM0001,SIMULATOR") {}
  std::optional<std::string> Respond(const std::string& command) override;
  std::string Mode = "VOLT";
  int Count = 1;
  std::deque<std::string> Replies;  // canned "READ?" replies, used first
};

}  // namespace crandel
