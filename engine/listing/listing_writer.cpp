// WRITE_OUT: the listing of the run's conditions, section by section in the
// listing's fixed order. The pattern-level sections and the data stage are
// built; the global linear restraints and the per-phase part (heads, atoms,
// reflections, parameter names, final checks and calculation modes) stop the
// run with the not-available message until they are built.
#include "engine/listing/listing_writer.h"

#include "crystlib/scattering/zorl_scattering_chemical_tables.h"
#include "engine/input/brovenix_codes.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"

namespace brovenix {

void WRITE_OUT() {
  WRITE_OUT_MOD.NUM_PROFILE_READ = false;
  zorl::Fill_Chemical_Table();
  zorl::Fill_Anomalous_Table();
  zorl::Fill_Xray_Form_Table();
  zorl::Fill_Magnetic_Form_Tables();
  MOD_CODES();
  RESTORE_CODES();

  Write_Pattern_Conditions();
  Write_Output_Options();
  Write_Instrument_Settings();
  Write_Data_Stage();
  if (PATTERN_SETTINGS.NLI >= 1) Stop_Step_Not_Available("Listing the global linear restraints (WRITE_OUT)");
  Read_Background_Profiles();
  Initial_Background();
  Stop_Step_Not_Available(
      "Listing the phases, their reflections, the parameter names and the final checks (WRITE_OUT)");
}

}  // namespace brovenix
