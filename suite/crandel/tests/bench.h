// The test bench: the one way every Crandel test starts its simulators, in
// this process. For a cell type and switches it installs a virtual clock (its
// step a parameter: 1 ms where a test asserts waits, more for runs of virtual
// hours, since every clock read advances it), a scripted prompter, a
// recording view, a fresh program state through ConfigureCell, the suite
// root, settings, temporary and data folders in a temporary folder, the
// synthetic thermocouple and diode tables in the parameters folder, and the
// simulators of the cell's instruments. On exit every module's state is
// reset and the folders and hooks it replaced are restored.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/common/suite_clock.h"
#include "suite/common/system_helpers.h"
#include "suite/crandel/bus/cell_model.h"
#include "suite/crandel/bus/comm_port.h"
#include "suite/crandel/bus/ieee_bus.h"
#include "suite/crandel/bus/simulators.h"
#include "suite/crandel/control/crandel_settings.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/control/crandel_view.h"
#include "suite/crandel/control/channels.h"
#include "suite/crandel/control/timed_question.h"
#include "suite/crandel/files/data_files.h"
#include "suite/crandel/files/measurement_log.h"
#include "suite/crandel/instruments/agilent34970a.h"
#include "suite/crandel/instruments/buffered_voltmeter.h"
#include "suite/crandel/instruments/cryomagnet.h"
#include "suite/crandel/instruments/eurotherm.h"
#include "suite/crandel/instruments/hp34401a.h"
#include "suite/crandel/instruments/keithley2400.h"
#include "suite/crandel/instruments/lakeshore.h"
#include "suite/crandel/instruments/lakeshore_zones.h"
#include "suite/crandel/measurement/diffusivity.h"
#include "suite/crandel/measurement/diffusivity_run.h"
#include "suite/crandel/measurement/thermocouple_tables.h"

namespace crandel {

// A view that records every write: item, text and colour, in order.
class RecorderView : public CrandelView {
 public:
  struct Entry {
    std::string item, text;
    Colour colour;
  };
  std::vector<Entry> Entries;
  void Write(const std::string& item, const std::string& text, Colour colour) override {
    Entries.push_back({item, text, colour});
  }
  // The texts written to one item, in order.
  std::vector<std::string> Texts(const std::string& item) const {
    std::vector<std::string> out;
    for (const Entry& e : Entries)
      if (e.item == item) out.push_back(e.text);
    return out;
  }
};

class CrandelBench {
 public:
  explicit CrandelBench(const std::vector<std::string>& switches = {}, int64_t clockStepMs = 1,
                        const CellModelParameters& model = CellModelParameters{})
      : Clock(clockStepMs), clock_scope_(Clock), prompter_scope_(Prompter) {
    namespace fs = std::filesystem;
    // The older bench's exit would reset this one's modules.
    if (alive_++ > 0) ADD_FAILURE() << "a second CrandelBench while one is alive";
    saved_ini_ = morvelan::MorvIni;
    saved_sys_ = morvelan::SysVar;
    saved_paths_ = morvelan::SuitePaths;
    reset_modules();
    std::string pattern = (fs::temp_directory_path() / "crandel_bench_XXXXXX").string();
    Root = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
    for (const char* sub : {"Morvelan/Exe", "settings", "tmp", "data"}) fs::create_directories(Root / sub);
    morvelan::SuitePaths.SuiteRoot = (Root / "Morvelan").string();
    morvelan::DeriveSuiteDirs();
    morvelan::MorvIni.derived = true;
    morvelan::SysVar.WinDir = (Root / "settings").string();
    morvelan::SysVar.TempDir = (Root / "tmp").string();
    morvelan::SysVar.SysDir = (Root / "settings").string();
    ConfigureCell(Program_State, switches);
    Program_State.InstanceName = "crandel_bench_";  // no process has this name
    Program_State.DataDirectory = (Root / "data").string();
    Program_State.IniFolder = Program_State.ParametersFolder = morvelan::MorvIni.MorvIniDir;
    WriteSyntheticTables(Program_State.ParametersFolder);
    Sim = InstallSimulators(Program_State, model);
    SetView(&View);
  }
  ~CrandelBench() {
    SetView(nullptr);
    if (Sim) UninstallSimulators(*Sim);
    Sim.reset();
    reset_modules();
    morvelan::MorvIni = saved_ini_;
    morvelan::SysVar = saved_sys_;
    morvelan::SuitePaths = saved_paths_;
    std::error_code ec;
    if (!Root.empty()) std::filesystem::remove_all(Root, ec);
    --alive_;
  }
  CrandelBench(const CrandelBench&) = delete;
  CrandelBench& operator=(const CrandelBench&) = delete;

  CrandelState& State() { return Program_State; }
  CellModel& Model() { return *Sim->Model; }

  morvelan::VirtualClock Clock;
  morvelan::ScriptedPrompter Prompter;
  RecorderView View;
  std::filesystem::path Root;
  std::unique_ptr<SimulatorSet> Sim;

 private:
  static void reset_modules() {
    Program_State.reset();
    DiffusSeries.reset();
    DiffusRun.reset();
    Lake336Log.reset();
    IeeeBus.reset();
    SerialPorts.reset();
    MeasurementLog.reset();
    HeldRecords.reset();
    TOtazkaDlg.reset();
    Thermocouples.reset();
    Settings.reset();
    K8055.reset();
    Refrigerator.reset();
    CryoMagnet.reset();
    EuroClosePort();
    Eurotherm.reset();
    ResetLakeShores();
    LakeZones.reset();
    HP34401A.reset();
    HP34970A.reset();
    SourKeit.reset();
    NanoKeit.reset();
    MultKeit.reset();
    Heater.reset();
    morvelan::MessageCollector.reset();
    ResetChannelModules();
  }
  inline static int alive_ = 0;
  morvelan::ClockScope clock_scope_;
  morvelan::PrompterScope prompter_scope_;
  morvelan::MorvIniType saved_ini_;
  morvelan::TSysVar saved_sys_;
  morvelan::SuitePathsType saved_paths_;
};

}  // namespace crandel
