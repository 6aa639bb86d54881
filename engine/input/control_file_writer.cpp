// WRITE_PCR: the frame of the written control file (choice of the file, the
// preparation of the stored values, the order of the sections).
#include "engine/input/control_file_writer.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "crystlib/text/zorl_text_utilities.h"
#include "engine/input/brovenix_codes.h"
#include "engine/input/control_file_phase.h"
#include "engine/input/input_value_ranges.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "engine/run/run_mode.h"
#include "runtime/held_files.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

PATTERN_SETTINGS_Type& S() { return PATTERN_SETTINGS; }

// The phase section: header, atoms, the blocks of every pattern the phase
// contributes to, then its propagation vectors and constraints.
void write_phase(int32_t unit, int32_t phase) {
  Write_Pcr_Phase_Header(unit, phase);
  Write_Pcr_Atom_Section(unit, phase);
  Copy_Integrated_Pattern_Cell();
  for (int32_t k = 1; k <= RUN_ARRAYS.NPATT; ++k) {
    if (PHASE_PATTERN_PARAMETERS.Phase_Contribution(phase, k) == 0) continue;
    if (Integrated_For_Phase(phase, k)) Write_Pcr_Integrated_Lines(unit, phase, k);
    else Write_Pcr_Profile_Lines(unit, phase, k);
    Write_Pcr_Cell_Lines(unit, phase, k);
    Write_Pcr_Peak_Shift(unit, phase, k);
    Write_Pcr_Platelet_Line(unit, phase);
    Write_Pcr_Size_Strain(unit, phase, k);
    Write_Pcr_Special_Reflections(unit, phase, k);
  }
  Write_Pcr_Phase_Closing(unit, phase);
}

void write_whole_file(int32_t unit) {
  Write_Pcr_Head(unit);
  Write_Pcr_Pattern_Blocks(unit);
  CONTROL_FILE_WRITER.FORM_FACTOR_OBJECT_COUNT = 0;
  CONTROL_FILE_WRITER.MULTIPOLE_RECORD_COUNT = 0;
  for (int32_t phase = 1; phase <= RUN_ARRAYS.Nph; ++phase) write_phase(unit, phase);
  Write_Pcr_Limits(unit);
  Write_Pcr_Closing_Blocks(unit);
}

}  // namespace

void Write_Pcr_Atom_Section(int32_t unit, int32_t phase) {
  if (PHASE_SETTINGS.Nat(phase) == 0) return;
  const int32_t jbt = PHASE_SETTINGS.Jbt(phase);
  if (Inline_Magnetic_Atoms(phase)) Write_Pcr_Magnetic_Atom_Lines(unit, phase);
  else if (jbt == 10 || jbt == -10 || jbt == -6) WRITE_MAGNETIC_ATOM_LINES(unit, phase);
  else if (jbt == 4 || jbt == -4) WRITE_RIGID_GROUP_LINES(unit, phase);
  else if (jbt == 7 || jbt == -7) Write_Pcr_Superspace_Atom_Lines(unit, phase);
  else WRITE_ATOM_LINES(unit, phase);  // 0, 2, -2 and 6
  if (jbt == 6 || jbt == -6) WRITE_SYMMETRY_MODES(unit, phase);
  Write_Pcr_Cell_Transformation(unit, phase);
}

namespace {

// The failed write the run time recorded since `before`: its reason in the
// system's words ("File too large"), or "" when none was recorded.
std::string new_write_failure(const std::optional<rt::Write_Failure>& before) {
  const auto failure = rt::last_write_failure();
  if (!failure) return {};
  if (before && before->file == failure->file && before->message == failure->message) return {};
  return failure->reason;
}

// The new text written to a scratch file and read back from it, every
// record that holds numbers kept; 0, or the iostat with the reason.
int write_new_text(std::vector<std::string>& text, std::string& why) {
  CONTROL_FILE_WRITER_Type& w = CONTROL_FILE_WRITER;
  const int unit = rt::free_unit();
  const int opened = unit < 0 ? rt::kIoBadUnit : rt::open_ios(unit, rt::Open{.status = rt::Status::Scratch});
  if (unit >= 0 && opened != 0) Stop_On_Temporary_Folder(opened);
  if (opened != 0) {
    why = "no free unit for the new text";
    return opened;
  }
  const auto before = rt::last_write_failure();
  w.Kept_Records.clear();
  w.Lines_Written = 0;
  w.Keeping = true;
  int ios = 0;
  try {
    write_whole_file(unit);
    rt::rewind(unit);
    std::string record;
    while (rt::read_line(unit, record) == 0) text.push_back(record);
    // A write that failed unseen (a full disk) leaves the text short.
    if (static_cast<int64_t>(text.size()) != w.Lines_Written) ios = rt::kIoBadUnit;
  } catch (const rt::Stop& stop) {
    ios = stop.status != 0 ? stop.status : rt::kIoBadUnit;
  }
  std::string scratch_failure;
  if (ios != 0) {
    // The scratch file has no name of the user's: the reason alone, never
    // the run time's message.
    why = new_write_failure(before);
    const auto failure = rt::last_write_failure();
    // A write to the scratch file that failed (a full temporary folder) is
    // that folder's, not the control file's.
    if (!why.empty() && failure && failure->file == rt::unit_file(unit)) scratch_failure = why;
    if (why.empty()) why = "the new text could not be written whole";
  }
  w.Keeping = false;
  rt::close(unit);
  if (!scratch_failure.empty()) Stop_On_Temporary_Folder(scratch_failure);
  return ios;
}

}  // namespace

namespace {

// A new text that could not be written: a <code>.new reports it and the run
// goes on; the control file read stays as it was and the run ends, as for
// any job file that cannot be written.
void write_failed(const std::string& target, bool as_new, const std::string& why) {
  if (!as_new) Job_File_Write_Failed(target, why);
  zorl::Line_Reader_State.status = 100;
  zorl::Line_Reader_State.message_count = 1;
  zorl::Line_Reader_State.message_lines(1) = rt::fit("Error opening file: " + target, 132);
  WRITE_MESSAGE_AND_LISTING("Error opening file: " + target);
  WRITE_MESSAGE_AND_LISTING(Job_File_Write_Failure(target, why));
}

void put_text(const CONTROL_FILE_WRITER_Type::Held_Text& held) {
  const auto writes = [&](int32_t unit) {
    for (const std::string& record : held.text) rt::write_line(unit, record);
  };
  const int ios = rt::write_file_whole(held.target, rt::Open{.action = rt::Action::Write}, writes);
  if (ios == 0) {
    CONTROL_FILE_WRITER.Written_File = held.target;
    return;
  }
  write_failed(held.target, held.as_new, Write_Reason(held.target, ios));
}

}  // namespace

namespace {

// The refined values of the background points and the ranged values of the
// blocks (Ranged_Block_Slots), as they stand, that
// the reader would refuse (one message each): written, they
// would make the next run stop at its reading.
std::vector<std::string> Refused_Profile_Values() {
  std::vector<std::string> refused;
  const PATTERN_SETTINGS_Type& s = S();
  const auto check = [&](std::string_view name, float v, const std::string& where, std::string_view item = {}) {
    const Input_Value_Range& range = Input_Value_Range_Of(name);
    if (!In_Input_Range(range, v))
      refused.push_back(" =>" + Out_Of_Range_Message(range, v, where, item) + " the reader refuses it");
  };
  for (int32_t k = 1; k <= RUN_ARRAYS.NPATT; ++k) {
    if (s.Cry != 0 || JOB_NAMES.INT_PATTERN(k)) continue;
    for (int32_t i = 1; i <= std::min(std::abs(s.Nba(k)), Max_Background_Points); ++i)
      check("Background", s.PATTERN_PARAMS(Background_Slot(i), k),
            "of point " + std::to_string(i) + " of pattern " + std::to_string(k));
  }
  // The ranged values of each block: a single-crystal block's scale factors
  // and extinction line, a powder block's profile values (each keeps other
  // values in the other's slots).
  for (int32_t ph = 1; ph <= RUN_ARRAYS.Nph; ++ph)
    for (int32_t k = 1; k <= RUN_ARRAYS.NPATT; ++k) {
      if (PHASE_PATTERN_PARAMETERS.Phase_Contribution(ph, k) == 0) continue;
      for (const Ranged_Slot& r : Ranged_Block_Slots(ph, k))
        check(r.range, PHASE_PATTERN_PARAMETERS.PHASE_PAR(ph, r.slot, k),
              "of phase " + std::to_string(ph) + " in pattern " + std::to_string(k), r.item);
    }
  return refused;
}

}  // namespace

void WRITE_PCR() {
  PATTERN_SETTINGS_Type& s = S();
  CONTROL_FILE_WRITER_Type& w = CONTROL_FILE_WRITER;
  w.Written_File.clear();
  w.Unfit_Values.clear();
  w.Held.reset();
  if (s.Pcr == 0) return;
  const std::string code = rt::trim(JOB_NAMES.CODFIL);
  std::string target = code + ".new";
  if (s.Pcr == 1) {
    // The control file is written anew under a temporary name and renamed
    // over the one read, never rewritten in place.
    target = rt::is_open(Control_File_Unit) ? rt::unit_file(Control_File_Unit) : code + ".pcr";
    rt::close(Control_File_Unit);
  }
  std::vector<std::string> text;
  std::string why;
  const int ios = write_new_text(text, why);
  bool as_new = s.Pcr != 1;
  if (ios != 0) {
    write_failed(target, as_new, why);
    return;
  }
  // The new text is read back before it replaces anything: a value that
  // it cannot hold keeps the control file as it was.
  w.Unfit_Values = Read_Back_Control_Text(text, w.Kept_Records);
  for (const std::string& refused : Refused_Propagation_Vectors()) w.Unfit_Values.push_back(refused);
  for (const std::string& refused : Refused_Atom_Values()) w.Unfit_Values.push_back(refused);
  for (const std::string& refused : Refused_Profile_Values()) w.Unfit_Values.push_back(refused);
  w.Kept_Records.clear();
  for (const std::string& value : w.Unfit_Values) WRITE_MESSAGE_AND_LISTING(value);
  if (!w.Unfit_Values.empty() && !as_new) {
    WRITE_MESSAGE_AND_LISTING(" => The control file " + target + " is kept as it was: the new values are in " + code + ".new");
    target = code + ".new";
    as_new = true;
  }
  if (const std::string kept = as_new ? std::string() : Control_File_Kept_Reason(target); !kept.empty()) {
    WRITE_MESSAGE_AND_LISTING(" => The control file " + target + " is kept as it was (" + kept +
                              "): the new values are in " + code + ".new");
    target = code + ".new";
    as_new = true;
  }
  CONTROL_FILE_WRITER_Type::Held_Text held{target, as_new, std::move(text)};
  if (w.Hold)
    w.Held = std::move(held);
  else
    put_text(held);
}

void Put_Held_Control_File() {
  std::optional<CONTROL_FILE_WRITER_Type::Held_Text> held = std::move(CONTROL_FILE_WRITER.Held);
  CONTROL_FILE_WRITER.Held.reset();
  if (held) put_text(*held);
}

}  // namespace brovenix
