// Control files for the reader tests, written by the control-file writer:
// the header of `nph` phases, then each phase block from a structure.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "suite/structure/pcr_records.h"
#include "suite/structure/pcr_writer.h"

namespace morvelan::test {

struct PcrFileWriter {
  tpcrhead header;
  TPcrJob job;
  // The default header (upper limit 100) with nph phases.
  void Header(const std::string& path, int nph) {
    InitPcrJob(job);
    InitPcrDefaults(header, job, 100);
    header.Nph = nph;
    ASSERT_TRUE(WritePcrHeader(path, header));
  }
  // Phase p from a generated structure; zValue > 0 goes into the title.
  void Phase(const std::string& path, int p, tvzd& v, double zValue = 0) {
    InitPcrJobForVzd(job, header, v);
    job.ZValue = zValue;
    ASSERT_TRUE(WritePcrPhase(path, p, job, header, v));
  }
};

}  // namespace morvelan::test
