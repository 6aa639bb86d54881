// WRITE_OUT: the listing of the run's conditions, section by section in the
// listing's fixed order: the pattern-level sections and the data stage; of
// each phase its head, data, atoms, content, parameters per pattern,
// propagation vectors, constraints and reflections; then the limits, the
// parameter names, the end of the preliminary calculations, the final checks
// and the calculation modes.
#include "engine/listing/listing_writer.h"

#include <cmath>

#include "crystlib/math/zorl_math_general.h"
#include "crystlib/scattering/zorl_scattering_chemical_tables.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "engine/input/brovenix_codes.h"
#include "engine/run/build_variant_tables.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"

namespace brovenix {

void WRITE_OUT() {
  WRITE_OUT_MOD.NUM_PROFILE_READ = false;
  zorl::Fill_Chemical_Table();
  zorl::Fill_Anomalous_Table();
  zorl::Fill_Xray_Form_Table();
  Fill_Magnetic_Form_Tables_Of_Build();
  MOD_CODES();
  RESTORE_CODES();

  Write_Pattern_Conditions();
  Write_Output_Options();
  Write_Instrument_Settings();
  Write_Data_Stage();
  Write_Linear_Restraints();
  Read_Background_Profiles();
  Initial_Background();

  for (int32_t p = 1; p <= RUN_ARRAYS.Nph; ++p) {
    Write_Phase_Head(p);
    Write_Phase_Data(p);
    WRITE_OUT_MOD.ATOM_OFFSET(p) = Atom_Offset_Of(p);
    const int32_t ajbt = std::abs(PHASE_SETTINGS.Jbt(p));
    if (Phase_Has_Atoms(p)) Write_Initial_Atom_Parameters(p);
    Write_Multiple_Cell_Transformation(p);
    WRITE_OUT_MOD.ATZ_GIVEN(p) = false;  // no phase keeps the choice of an earlier problem
    if (PHASE_SETTINGS.Jbt(p) == 0 || ajbt == 1 || ajbt == 4 || ajbt == 6 || ajbt == 10) Write_Cell_Content(p);
    zorl::Reset_Epsilon();
    for (int32_t n = 1; n <= RUN_ARRAYS.NPATT; ++n)
      if (PHASE_PATTERN_PARAMETERS.Phase_Contribution(p, n) != 0) Write_Phase_Pattern_Parameters(p, n);
    Write_Propagation_Vectors(p);
    Write_Phase_Constraints(p);
    Write_Phase_Reflections(p);
  }
  Laue_Lambda_Statistics();
  MOD_CODES();
  if (zorl::Line_Reader_State.status > 0) {
    WRITE_MESSAGE(" => W A R N I N G : error after modifying codes! ");
    return;
  }
  FLAG_UNREFINED_PHASES();
  Write_Parameter_Limits();
  Write_Search_Settings();
  Write_Parameter_Names();
  End_Of_Preliminary_Calculations();
  if (Any_Pattern_Calculation()) return;
  Final_Checks();
  SET_CALC_MODES();
}

}  // namespace brovenix
