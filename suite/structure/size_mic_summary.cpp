// The phase and microstructure summary ("Fract Mic" output).
#include "suite/structure/size_mic_summary.h"

#include "suite/common/file_io.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/pcr_reader.h"
#include "suite/structure/pcr_records.h"
#include "suite/structure/vzd_record.h"

namespace morvelan {

// Reads phases 1 to 8 of the file in turn into one borrowed record and one job block, and formats
// each as a line. The record is cleared before each read, so nothing of the phase before stays in
// it. The loop ends at the first phase that fails to read or comes back under another number, and
// the lines gathered so far remain.
void SizeMicSummary(const std::string& fileName, std::string& text) {
  text.clear();
  VzdSlot slot;
  tvzd& v = slot.Record();
  TPcrJob job;
  tpcrhead header;
  for (int n = 1; n <= 8; ++n) {
    ClearVzd(v);
    int phase = n;
    if (ReadPcrPhase(-1, fileName, phase, v, job, header) >= 2 || phase != n) break;
    GenerateNeighbours(v, VzdGen(slot.Index()));
    std::string line = FormatText("%4.1fmol%% ", 100 * job.Fract);
    line += FormatText("%s ", PadTo(v.Formula.str(), 30));
    line += FormatText("a=%6.3f b=%6.3f c=%6.3f ", v.CellLen[0], v.CellLen[1], v.CellLen[2]);
    static const char* const angleFormats[3] = {"al=%6.2f ", "be=%6.2f ", "ga=%6.2f "};
    for (int k = 0; k < 3; ++k)
      if (v.CellAng[k] != 90) line += FormatText(angleFormats[k], v.CellAng[k]);
    line += FormatText("%8s; ", DelBlanks(v.GroupName.str()));
    line += FormatText("%s ", v.Title.str());
    std::string mic = ChangeFileExt(fileName, FormatText("%d.mic", n));
    // Phase 1 alone falls back from the numbered name to the plain .mic name; later phases have no
    // second choice.
    if (n == 1 && !FileExists(mic)) mic = ChangeFileExt(fileName, ".mic");
    double size = 0, strain = 0;
    ReadMicSizeStrain(mic, size, strain);
    if (size > 0) line += FormatText("| Grain size(nm): %2.0f", size);
    line += FormatText(" (Z:%5.3f %5.3f %5.3f)", -v.FormulaUnits, job.ATZ, job.ZValue);
    text += line + "\r\n";
  }
}

}  // namespace morvelan
